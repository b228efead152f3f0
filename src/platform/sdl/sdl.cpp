// The SDL2 window: SDL's calls for the shared host window (host/window.h), which does the
// rest, and the bell and console of the port.
//
// Pixels go straight to the window surface, scaled on the CPU, so that a waiting window
// costs next to nothing even without a GPU.
#include "platform/backend.h"
#include "platform/host/key_table.h"
#include "platform/host/window.h"
#include "platform/platform.h"

#include <SDL.h>
#if KVELDAR_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Window *window;
// Where pixels are drawn when the window surface is not 32-bit: a copy blitted onto it.
SDL_Surface *shadow;
// The surface the canvas of the moment lies on, and the window's own.
SDL_Surface *drawn;
SDL_Surface *screen;

#if KVELDAR_X11
// SDL's X11 driver wakes its own event wait by sending an event to the window over a
// second connection. When the program ends right after a key, the window can be destroyed
// before the server has taken that event in; the server then answers BadWindow, and
// Xlib's default handler would turn the clean exit into status 1. That one error is
// harmless and ignored; every other goes on to the handler that was there before (SDL
// puts its own in front of this one and passes errors on to it).
XErrorHandler earlier_x_error_handler;

int on_x_error(Display *display, XErrorEvent *error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) {
        return 0;
    }
    return earlier_x_error_handler(display, error);
}
#endif

// True when pixels of this format are 32 bits with each colour in a byte of its own, as
// the scaling's blend needs.
bool bytewise_32bit(const SDL_PixelFormat *format) {
    return format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
           format->Bloss == 0 && format->Rshift % 8 == 0 && format->Gshift % 8 == 0 &&
           format->Bshift % 8 == 0;
}

// The surface to draw on: the window's own when the blend can work on its pixels, else the
// shadow.
SDL_Surface *drawing_surface(SDL_Surface *window_surface) {
    if (bytewise_32bit(window_surface->format)) {
        return window_surface;
    }
    if (shadow == nullptr || shadow->w != window_surface->w || shadow->h != window_surface->h) {
        SDL_FreeSurface(shadow);
        shadow = SDL_CreateRGBSurfaceWithFormat(0, window_surface->w, window_surface->h, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
    }
    return shadow;
}

} // namespace

namespace host_window::system {

bool start(int *room_width, int *room_height) {
    // Without a Wayland session, asking Wayland only prints noise; X11 or the console's
    // KMS/DRM are what can show a window then.
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
    }
    // The window surface is drawn on the CPU; handing it to a GL renderer would only add a
    // texture upload to every update (and, without a GPU, a software GL).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#if KVELDAR_X11
    earlier_x_error_handler = XSetErrorHandler(on_x_error);
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    std::atexit(SDL_Quit);
    // With no display SDL falls back to drivers that show nothing; a window nobody can
    // see would wait for keys forever. Only asked for by name are they used.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("no video driver with a screen (only \"%s\")", driver);
        return false;
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        *room_width = usable.w;
        *room_height = usable.h;
    }
    return true;
}

bool open(int width, int height) {
    window = SDL_CreateWindow("kveldar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        return false;
    }
    SDL_StartTextInput();
    return true;
}

const char *failure() {
    return SDL_GetError();
}

bool canvas(Canvas *out) {
    screen = SDL_GetWindowSurface(window);
    drawn = screen != nullptr ? drawing_surface(screen) : nullptr;
    if (drawn == nullptr) {
        return false;
    }
    SDL_LockSurface(drawn);
    const SDL_PixelFormat *format = drawn->format;
    // As SDL_MapRGB makes a colour of a format without a palette.
    *out = Canvas{drawn->pixels, drawn->pitch, drawn->w, drawn->h,
                  Format{format->Rshift, format->Gshift, format->Bshift, format->Amask}};
    return true;
}

void show(const scale::Rect *changed, int count) {
    SDL_UnlockSurface(drawn);
    if (count == 0) {
        if (drawn != screen) {
            SDL_BlitSurface(drawn, nullptr, screen, nullptr);
        }
        SDL_UpdateWindowSurface(window);
        return;
    }
    SDL_Rect rects[platform::text_columns * platform::text_rows];
    if (count > static_cast<int>(sizeof rects / sizeof rects[0])) {
        count = static_cast<int>(sizeof rects / sizeof rects[0]);
    }
    for (int i = 0; i < count; ++i) {
        rects[i] = SDL_Rect{changed[i].x, changed[i].y, changed[i].width, changed[i].height};
        if (drawn != screen) {
            SDL_Rect place = rects[i];
            SDL_BlitSurface(drawn, &rects[i], screen, &place);
        }
    }
    SDL_UpdateWindowSurfaceRects(window, rects, count);
}

void toggle_full_screen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

uint32_t ticks() {
    return SDL_GetTicks();
}

Waited wait(int timeout_ms) {
    SDL_Event event;
    SDL_ClearError();
    if (timeout_ms >= 0) {
        const Uint32 began = SDL_GetTicks();
        if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) {
            // No event: the time is up, unless the wait gave up before it.
            return SDL_GetTicks() - began < static_cast<Uint32>(timeout_ms) ? Waited::failed
                                                                            : Waited::timed_out;
        }
    } else if (SDL_WaitEvent(&event) == 0) {
        return Waited::failed;
    }
    switch (event.type) {
    case SDL_QUIT:
        host_window::close();
        break;
    case SDL_TEXTINPUT:
        host_window::typed_text(event.text.text);
        break;
    case SDL_KEYDOWN:
        host_window::key_down(key_table::from_sdl(event.key.keysym.sym, event.key.keysym.mod));
        break;
    case SDL_WINDOWEVENT:
        host_window::exposed();
        break;
    default:
        break;
    }
    return Waited::event;
}

void take_events() {
    SDL_PumpEvents();
}

} // namespace host_window::system

namespace platform {

void bell() {
    std::putchar(7);
    std::fflush(stdout);
}

void console_write(const char *message) {
    std::fputs(message, stdout);
}

} // namespace platform
