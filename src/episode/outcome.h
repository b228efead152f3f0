// How a run ends: the one value the program's run (and the report) gives back to its
// caller. The code that meets a failure fills it in; the callers read it, and the words for
// it are made from it in one place (main/failure_texts.h).
#pragma once

#include "platform/platform.h"

#include <stdint.h>

namespace episode {

// Every way a run can stop short, and ok. The failure texts are a table indexed by it, so
// a new kind needs its words before the program compiles.
enum class Status : uint8_t {
    ok,
    no_maps,            // none of E1M1..E1M9 has a marker and a THINGS lump
    things_too_big,     // a THINGS lump holds more than 1000 records
    things_misplaced,   // a THINGS lump runs past the end of the WAD or over other data
    backup_unreadable,  // KVELDAR.BAK exists but cannot be opened or read
    backup_read_failed, // KVELDAR.BAK failed part way through the restore pass
    backup_mismatch,    // KVELDAR.BAK is not the size this WAD's maps need
    backup_not_created, // KVELDAR.BAK could not be written
    wad_write_failed,   // bytes did not reach the WAD (or its disk) during the passes
    backup_foreign,     // KVELDAR.BAK's records are not this WAD's (other than in type)
    wad_unreadable,     // a read of the WAD failed before anything was written
    wad_read_failed,    // a read of the WAD failed during the passes
    map_damaged,        // (add-on) a map's ten lumps are not whole, in order, in the WAD
    addon_foreign,      // (add-on) KVELDAR.WAD is there and holds more than such maps
    addon_unreadable,   // (add-on) the KVELDAR.WAD there could not be read to check it
    addon_not_written,  // (add-on) the new KVELDAR.WAD did not reach the disk
    addon_not_removed,  // (add-on) setting 0 could not remove KVELDAR.WAD
    no_wad,             // no WAD could be opened: none found in the folder searched
    wad_not_found,      // (host) the WAD named on the command line is not there
    wad_not_opened,     // (host) the WAD is there but did not open for reading and writing
    no_wad_anywhere,    // (host) no WAD here, nor where DOOM engines look for one
    report_not_opened,  // (host) the report's WAD did not open for reading
    report_too_long,    // the report did not fit in the room given for it
    report_stopped,     // the report's caller stopped it (and has said why)
    count               // not a status: how many there are
};

// The file operation a run stopped on: the file as the program names it ("KVELDAR.BAK",
// "KVELDAR.$$$", the WAD's name), what failed and the system's reason (platform::reason_text).
// file is nullptr when the run did not stop on a failed file operation (a refusal, or a
// backup that ended early).
struct FileFailure {
    const char *file;
    platform::Failed failed;
    int32_t reason;
};

struct Outcome {
    Status status;
    FileFailure file_failure;
    // Status::backup_mismatch: the bytes KVELDAR.BAK holds and the bytes the records of
    // this WAD's maps need.
    uint32_t backup_bytes_found;
    uint32_t backup_bytes_needed;
    // The maps without a marker or without a THINGS lump after it, skipped by every pass:
    // bit j - 1 for map j.
    uint16_t missing_maps;
    // Status::map_damaged: the map (1..9).
    uint8_t map;
    // The passes are over and the WAD is on the disk (for an add-on run: the add-on is
    // written or removed).
    bool maps_written;

    bool ok() const {
        return status == Status::ok;
    }
};

// For the code that meets a failure.
// A run refused: the outcome says why; returns status, for the caller to pass on.
inline Status refused(Outcome &outcome, Status status) {
    outcome.status = status;
    return status;
}

// A run stopped by a failed operation on file.
inline Status failed(Outcome &outcome, Status status, const char *file,
                     platform::StreamError error) {
    outcome.file_failure = {file, error.failed, error.reason};
    return refused(outcome, status);
}

// The same for an operation on a name, with the reason it just failed for.
inline Status failed(Outcome &outcome, Status status, const char *file, platform::Failed what) {
    return failed(outcome, status, file, {what, platform::file_reason()});
}

} // namespace episode
