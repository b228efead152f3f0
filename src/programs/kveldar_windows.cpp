// kveldar.exe: the program in a Win32 window.
#include "platform/backend.h"
#include "platform/windows/console.h"
#include "platform/windows/window.h"
#include "programs/host_program.h"

#include <cstdio>

namespace {

// Opens the window, or says why not.
bool open_window() {
    // start returns true once the window is open; otherwise start_failure's reason goes to
    // standard error and false tells host_program::run that no window could be had.
    if (platform::backend::start()) {
        return true;
    }
    std::fprintf(stderr, "kveldar: cannot open a window: %s\n", platform::backend::start_failure());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    // The arguments are turned into UTF-8 before host_program::run reads them, and the parent's
    // console is attached with ask_break handed over.
    windows_console::utf8_arguments(&argc, &argv);
    windows_console::attach_parent_console(windows_window::ask_break);
    return host_program::run(
        "kveldar", argc, argv,
        "Keys come from the window: type the number and press Enter, then one key for\n"
        "the closing lines and one for the closing screen. Alt+Enter switches to full\n"
        "screen and back; Ctrl+C, Ctrl+Break or closing the window stops at a key wait.",
        open_window);
}
