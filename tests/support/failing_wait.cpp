// Preloaded into the window program (LD_PRELOAD) by the window test: SDL's event waits fail
// as they do when the event queue is gone, with the reason in SDL_GetError.
#include <SDL.h>

extern "C" {

int SDL_WaitEvent(SDL_Event *) {
    SDL_SetError("the event queue is gone (test)");
    return 0;
}

int SDL_WaitEventTimeout(SDL_Event *, int) {
    SDL_SetError("the event queue is gone (test)");
    return 0;
}
}
