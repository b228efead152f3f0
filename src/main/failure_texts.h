// The words for every way a run can fail, in one table: what the screen shows and the one
// line a host program writes on standard error. The texts hold placeholders that one
// formatter fills in from a Fill:
//   %v  what failed on the file, as a verb: "reading", "writing", "flushing to the disk", ...
//   %f  the file (or folder) concerned
//   %t  " to KVELDAR.BAK" when what failed was a rename, else nothing
//   %r  ": " and the system's reason, when it gave one, else nothing
//   %w  the WAD           %b  KVELDAR.BAK
//   %n  the bytes KVELDAR.BAK holds      %m  the bytes the WAD's maps need
// KVELDAR.COM writes nothing on standard error and is built with
// KVELDAR_SCREEN_TEXTS_ONLY: its table holds no standard-error lines.
#pragma once

#include "episode/episode.h"
#include "platform/platform.h"

#include <stdint.h>

namespace failure_texts {

// A failure with words of its own: a run refused or failed with an episode::Status (the same
// numbers, so key() is a cast), then the ways no WAD could be opened.
enum class Key : uint8_t {
    none, // episode::Status::ok: the screen says nothing, a host line only that it failed
    no_maps,
    things_too_big,
    things_misplaced,
    backup_unreadable,
    backup_read_failed,
    backup_mismatch,
    backup_not_created,
    wad_write_failed,
    backup_foreign,
    wad_unreadable,
    wad_read_failed,
    no_wad,            // no WAD could be opened: none found in the folder searched
    wad_not_found,     // (host) the WAD named on the command line is not there
    wad_not_opened,    // (host) the WAD is there but did not open for reading and writing
    report_not_opened, // (host) the report's WAD did not open for reading
};
static_assert(static_cast<uint8_t>(Key::wad_read_failed) ==
                      static_cast<uint8_t>(episode::Status::wad_read_failed) &&
                  static_cast<uint8_t>(Key::backup_foreign) ==
                      static_cast<uint8_t>(episode::Status::backup_foreign),
              "Key starts with episode::Status, in its order");

constexpr Key key(episode::Status status) {
    return static_cast<Key>(status);
}

// The screen's words for a failure: those for a run stopped on a failed file operation
// when file_known and the failure has such words, else the general ones. Empty when the
// screen has none.
const char *screen(Key key, bool file_known);

// The host's standard-error line for a failure (without the program's name), chosen as
// screen() chooses. Not in KVELDAR.COM.
const char *line(Key key, bool file_known);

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
    // For the screen: names and reasons from outside have what the font would take as
    // something else (control characters, and '"' and '?', drawn as + and %) as blanks.
    bool for_screen;
};

// Writes text with its placeholders filled in at out, keeping to end (the last place a
// terminating zero may go: what does not fit is left off); returns the zero's place, for
// appending more.
char *format(char *out, char *end, const char *text, const Fill &fill);

// What a failed file operation was doing, as a verb: "opening", "reading", ...
const char *verb(platform::Failed failed);

} // namespace failure_texts
