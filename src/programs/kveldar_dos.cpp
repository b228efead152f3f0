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

// Whether the command line holds the switch /word (word in capitals, any case typed): the
// text after a '/' begins with word. The tail ends with a carriage return, which matches no
// letter, so a comparison stops there at the latest.
bool has_switch(const char *word) {
    for (uint8_t i = 1; i <= psp_command_tail[0] && i < 127; ++i) {
        const uint8_t *at = psp_command_tail + i;
        uint8_t k = 0;
        while (word[k] != 0 && i + k < 126 && (at[1 + k] & 0xDF) == (word[k] & 0xDF)) {
            ++k;
        }
        if (*at == '/' && word[k] == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int kveldar_main() {
    if (has_switch("?")) {
        platform::console_write("KVELDAR [/PWAD]\r\n"
                                "/PWAD  leave the WAD as it is, write KVELDAR.WAD beside it;\r\n"
                                "       play it with DOOM -file KVELDAR.WAD (not shareware)\r\n");
        return sequence::exit_ok;
    }
    platform::backend::start();
    const sequence::Addon addon = {has_switch("PWAD"), nullptr, nullptr};
    const int status = sequence::exit_status(sequence::run(nullptr, addon));
    platform::backend::end(status, "");
    return status;
}
