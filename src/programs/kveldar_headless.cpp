// kveldar-headless: the program with keys from standard input and its screens written as
// PNG files in the current directory.
#include "main/sequence.h"
#include "platform/backend.h"
#include "programs/host_program.h"
#ifdef _WIN32
#include "platform/windows/console.h"
#endif

namespace {

// Removes the screens of an earlier run, which never fails.
bool start() {
    platform::backend::start();
    return true;
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    windows_console::utf8_arguments(&argc, &argv);
    windows_console::start_console_program();
#endif
    return host_program::run(
        "kveldar-headless", argc, argv,
        "Keys come from standard input: a line end is Enter; the end of the input stops\n"
        "the program as Ctrl-C would until the maps are written, and after that answers\n"
        "the closing key waits. Each screen is written as screen-01.png, screen-02.png,\n"
        "... in the current folder; the screens of an earlier run are removed first.",
        start);
}
