// kveldar-headless: the program with keys from standard input and its screens written as
// PNG files in the current directory.
#include "main/sequence.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "programs/host_program.h"
#include "programs/report_program.h"
#ifdef _WIN32
#include "platform/windows/console.h"
#endif

int main(int argc, char **argv) {
    const char *const program = "kveldar-headless";
#ifdef _WIN32
    windows_console::utf8_arguments(&argc, &argv);
    windows_console::start_console_program();
#endif
    const host_program::Request request = host_program::parse(argc, argv);
    if (request.action == host_program::Request::Action::report) {
        return report_program::run(program, request);
    }
    if (request.action != host_program::Request::Action::run) {
        return host_program::answer(
            program, request,
            "Keys come from standard input: a line end is Enter; the end of the input stops\n"
            "the program as Ctrl-C would until the maps are written, and after that answers\n"
            "the closing key waits. Each screen is written as screen-01.png, screen-02.png,\n"
            "... in the current folder; the screens of an earlier run are removed first.");
    }
    const char *wad_name = nullptr;
    if (!host_program::use_path(program, request.path, &wad_name)) {
        return sequence::exit_failed;
    }
    platform::backend::start();
    headless::end_of_input_is_a_key_when(&sequence::maps_written);
    const int status = sequence::run(wad_name);
    host_program::explain(program, status);
    platform::backend::end(status, "");
    return status;
}
