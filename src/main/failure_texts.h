// The words for every way a run can fail, in one table: what the screen shows and the one
// line a host program writes on standard error. The texts hold placeholders that one
// formatter fills in from a Fill:
//   %v  what failed on the file, as a verb: "reading", "writing", "flushing to the disk", ...
//   %f  the file (or folder) concerned
//   %t  " to KVELDAR.BAK" when what failed was a rename, else nothing
//   %r  ": " and the system's reason, when it gave one, else nothing
//   %w  the WAD           %b  KVELDAR.BAK
//   %n  the bytes KVELDAR.BAK holds      %m  the bytes the WAD's maps need
//   %j  the number of the map concerned (1..9)
// KVELDAR.COM writes nothing on standard error and is built with
// KVELDAR_SCREEN_TEXTS_ONLY: its table holds no standard-error lines.
#pragma once

#include "episode/outcome.h"
#include "platform/platform.h"

#include <stdint.h>

namespace failure_texts {

using episode::Status;

// What the placeholders stand for; any may be nullptr (left out) when the text does not
// use it.
struct Fill {
    const char *file;
    platform::Failed failed;
    const char *reason;
    const char *wad;
    const char *backup;
    uint32_t found;
    uint32_t needed;
    uint32_t map;
    // For the screen: names and reasons from outside have what the font would take as
    // something else (control characters, and '"' and '?', drawn as + and %) as blanks.
    bool for_screen;
};

// Writes text with its placeholders filled in at out, keeping to end (the last place a
// terminating zero may go: what does not fit is left off); returns the zero's place, for
// appending more.
char *format(char *out, char *end, const char *text, const Fill &fill);

// The names the words for an outcome may hold, as the caller shows them; any may be
// nullptr. file: the file the failed operation was on, in place of the outcome's name for
// it (a host program gives its path), and for Status::no_wad the folder searched. reason:
// the system's words, in place of those for the outcome's reason code.
struct Names {
    const char *file;
    const char *reason;
    const char *wad;
    const char *backup;
};

// The one place that puts an outcome into words: writes them at out, keeping to end (see
// format): the screen's words when for_screen (those for a run stopped on a failed file
// operation when the outcome names one and the failure has such words, else the general
// ones; empty for Status::ok and for the failures only a host program meets), else the
// host's line on standard error, without the program's name (not in KVELDAR.COM, whose
// table has no such lines). Returns the terminating zero's place.
char *words(char *out, char *end, const episode::Outcome &outcome, const Names &names,
            bool for_screen);

} // namespace failure_texts
