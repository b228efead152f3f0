// KVELDAR.COM: the program on DOS. The start-up code (src/platform/dos/startup.S) enters
// unreal mode, clears the program's memory and calls kveldar_main; the status it returns
// goes back to DOS as the exit code.
#include "main/sequence.h"
#include "platform/backend.h"

extern "C" int kveldar_main() {
    platform::backend::start();
    const int status = sequence::exit_status(sequence::run());
    platform::backend::end(status, "");
    return status;
}
