// The program's work on the WAD: the backup file KVELDAR.BAK and the two passes over the
// THINGS lumps of E1M1..E1M9, with their progress line.
#pragma once

#include "platform/platform.h"

#include <stdint.h>

namespace episode {

constexpr uint32_t things_buffer_bytes = 10000; // 1000 records (wad::ThingRecord)
constexpr int16_t map_count = 9;

extern uint8_t things_buffer[things_buffer_bytes];
extern platform::Stream *backup_file;
extern int16_t last_progress;

// The maps ensure_backup found without a marker or without a THINGS lump after it: bit
// j - 1 for map j. Those maps are skipped by every pass.
extern uint16_t missing_maps;

// When ensure_backup refuses KVELDAR.BAK for its size: the bytes the file has, and the
// bytes the records of this WAD's maps need.
extern uint32_t backup_bytes_found;
extern uint32_t backup_bytes_needed;

// Why a run stops before it is done. Whatever the reason, the user is told on screen.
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
};

// The file operation behind a Status, for the messages: the file as the program names it
// ("KVELDAR.BAK", "KVELDAR.$$$", wad::wad_name), what failed and the system's reason
// (platform::reason_text). file is nullptr when the run did not stop on a failed file
// operation (a refusal, or a backup that ended early).
struct FileFailure {
    const char *file;
    platform::Failed failed;
    int32_t reason;
};
extern FileFailure file_failure;

// Lump index of map j's (1..9) THINGS lump, the first at or after its E1Mj marker, or -1.
// On success current_entry holds that lump's entry.
int16_t locate_things(int16_t j);

// locate_things without the lump search's not-found lines, for checks where a missing map is
// an answer.
int16_t check_things(int16_t j);

// Checks the nine THINGS lumps without a word on the console and without writing: a missing
// one goes to missing_maps; every other must hold at most 1000 records and lie inside the
// WAD, clear of its header, its directory and the other maps' lumps. *total_records is the
// sum of their whole records. Status::ok, no_maps, things_too_big or things_misplaced.
Status check_maps(uint32_t *total_records);

// Opens an existing KVELDAR.BAK for reading, as backup_file at its start, when its size
// fits total_records; writes nothing. *found is false, and nothing is open, when there is
// no KVELDAR.BAK or an empty one. Status::backup_unreadable or backup_mismatch (with
// backup_bytes_found and backup_bytes_needed) when it cannot serve.
Status open_backup_if_any(uint32_t total_records, bool *found);

// Checks the nine THINGS lumps (quietly: a missing one goes to missing_maps), creates
// KVELDAR.BAK from them when it does not exist or is empty while the maps have records,
// and leaves backup_file open for reading at its start. A new backup is written to a
// temporary file, flushed to the disk, renamed into place and its folder flushed, so that
// it is on the disk before the WAD's first byte changes. An existing backup must hold, for
// every record, the x, y, angle and flags that the WAD's record in the same place has (a
// run changes only types). Anything but Status::ok means the WAD was not written and no
// backup stream is open.
Status ensure_backup();

// Writes the backed-up records into the nine THINGS lumps, then closes backup_file. Stops
// at the first failed read or write, before anything read is written.
Status restore_pass();

// Rewrites every record of the nine THINGS lumps for choice (-1, 1..6).
Status transform_pass(int16_t choice);

// Shows "NNN? Done." for record k of record_count in map j, when the number changed.
void show_progress(int16_t j, uint32_t k, uint32_t record_count);

} // namespace episode
