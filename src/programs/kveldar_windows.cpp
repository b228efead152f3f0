// kveldar.exe: the program in a Win32 window.
#include "main/sequence.h"
#include "platform/backend.h"
#include "platform/windows/console.h"
#include "platform/windows/window.h"
#include "programs/host_program.h"
#include "programs/report_program.h"

#include <cstdio>

int main(int argc, char **argv) {
    const char *const program = "kveldar";
    windows_console::utf8_arguments(&argc, &argv);
    windows_console::attach_parent_console(windows_window::ask_break);
    const host_program::Request request = host_program::parse(argc, argv);
    if (request.action == host_program::Request::Action::report) {
        return report_program::run(program, request);
    }
    if (request.action != host_program::Request::Action::run) {
        return host_program::answer(
            program, request,
            "Keys come from the window: type the number and press Enter, then one key for\n"
            "the closing lines and one for the closing screen. Alt+Enter switches to full\n"
            "screen and back; Ctrl+C, Ctrl+Break or closing the window stops at a key wait.");
    }
    const char *wad_name = nullptr;
    if (!host_program::use_path(program, request.path, &wad_name)) {
        return sequence::exit_failed;
    }
    if (!platform::backend::start()) {
        std::fprintf(stderr, "kveldar: cannot open a window: %s\n",
                     platform::backend::start_failure());
        return sequence::exit_failed;
    }
    const int status = sequence::run(wad_name);
    host_program::explain(program, status);
    platform::backend::end(status, "");
    return status;
}
