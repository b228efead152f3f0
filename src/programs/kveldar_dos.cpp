// KVELDAR.COM: the program on DOS. The start-up code (src/platform/dos/startup.S) enters
// unreal mode, clears the program's memory and calls kveldar_main; the status it returns
// goes back to DOS as the exit code.
#include "main/sequence.h"
#include "platform/backend.h"

#include <stdint.h>

// The command line as DOS left it in the PSP at 80h (the linker script places the name):
// its length, then the text, ended by a carriage return.
extern "C" const uint8_t psp_command_tail[128];

namespace {

// Whether the command line holds the switch /word (word in capitals, any case typed).
bool has_switch(const char *word) {
    const uint8_t length = psp_command_tail[0] < 127 ? psp_command_tail[0] : 127;
    for (uint8_t i = 1; i <= length; ++i) {
        uint8_t k = 0;
        while (word[k] != 0 && i + k < length &&
               (psp_command_tail[i + 1 + k] & 0xDF) == (static_cast<uint8_t>(word[k]) & 0xDF)) {
            ++k;
        }
        if (psp_command_tail[i] == '/' && word[k] == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int kveldar_main() {
    if (has_switch("?")) {
        platform::console_write(
            "KVELDAR [/PWAD]\r\n\r\n"
            "Changes the objects of E1M1 to E1M9 in DOOM1.WAD or DOOM.WAD.\r\n"
            "  /PWAD  leave the WAD as it is: write the changed maps to KVELDAR.WAD\r\n"
            "         beside it, and play with DOOM -file KVELDAR.WAD (registered and\r\n"
            "         Ultimate DOOM; the shareware version refuses -file). Setting 0\r\n"
            "         removes KVELDAR.WAD.\r\n");
        return sequence::exit_ok;
    }
    platform::backend::start();
    const sequence::Addon addon = {has_switch("PWAD"), nullptr, nullptr};
    const int status = sequence::exit_status(sequence::run(nullptr, addon));
    platform::backend::end(status, "");
    return status;
}
