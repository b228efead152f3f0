// kveldar: the program in an SDL2 window.
#include "platform/backend.h"
#include "programs/host_program.h"

#include <cstdio>

namespace {

// Opens the window, or says why not and what to run instead.
bool open_window() {
    if (platform::backend::start()) {
        return true;
    }
    std::fprintf(stderr,
                 "kveldar: no display to open a window on (%s); run kveldar-headless "
                 "instead (keys from standard input, screens written as PNG files).\n",
                 platform::backend::start_failure());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    return host_program::run(
        "kveldar", argc, argv,
        "Keys come from the window: type the number and press Enter, then one key for\n"
        "the closing lines and one for the closing screen. Alt+Enter switches to full\n"
        "screen and back; Ctrl-C, Ctrl-Break or closing the window stops at a key wait.",
        open_window);
}
