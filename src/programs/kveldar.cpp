// kveldar: the program in an SDL2 window.
#include "main/sequence.h"
#include "platform/sdl/sdl.h"

#include <cstdio>

int main(int, char **) {
    if (!sdl_backend::start()) {
        std::fprintf(stderr,
                     "kveldar: no display to open a window on (%s); run kveldar-headless "
                     "instead (keys from standard input, screens written as PNG files).\n",
                     sdl_backend::failure());
        return 1;
    }
    const int status = sequence::run();
    sdl_backend::finish();
    return status;
}
