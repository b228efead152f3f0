// The program's work on the WAD: the backup file KVELDAR.BAK and the two passes over the
// THINGS lumps of E1M1..E1M9, with their progress line.
#pragma once

#include "episode/outcome.h"
#include "platform/platform.h"
#include "wad/formats.h"

#include <stdint.h>

namespace episode {

constexpr uint32_t things_buffer_bytes = 10000; // 1000 records (wad::ThingRecord)
constexpr int16_t map_count = 9;

extern uint8_t things_buffer[things_buffer_bytes];
extern platform::Stream *backup_file;
extern int16_t last_progress;

// The program's files beside the WAD. The backup is written to backup_temp_name first and
// renamed only when complete, so that a run cut short never leaves a partial KVELDAR.BAK
// to restore from.
constexpr const char *backup_name = "KVELDAR.BAK";
constexpr const char *backup_temp_name = "KVELDAR.$$$";
// An add-on run writes the add-on (episode/addon.h) instead: first to addon_temp_name, then
// renamed over addon_name. A host program may have both looked up in a folder of their own.
constexpr const char *addon_name = "KVELDAR.WAD";
constexpr const char *addon_temp_name = "KVELDAR.$WD";

// Lump index of map j's (1..9) THINGS lump, the first at or after its E1Mj marker, or -1;
// with lump, its directory entry (place and size) goes there when it is found.
int16_t locate_things(int16_t j, wad::LumpEntry *lump = nullptr);

// locate_things without the lump search's not-found lines, for checks where a missing map is
// an answer.
int16_t check_things(int16_t j, wad::LumpEntry *lump = nullptr);

// The functions below that can fail tell how it went as the run's outcome: each returns
// Status::ok, or fills in outcome (its status and what failed) and returns that status.

// Checks the nine THINGS lumps without a word on the console and without writing: a missing
// one goes to outcome.missing_maps; every other must hold at most 1000 records and lie
// inside the WAD, clear of its header, its directory and the other maps' lumps.
// *total_records is the sum of their whole records. Status::ok, no_maps, things_too_big,
// things_misplaced or wad_unreadable.
Status check_maps(uint32_t *total_records, Outcome &outcome);

// Opens an existing KVELDAR.BAK for reading, as backup_file at its start, when its size
// fits total_records; writes nothing. *found is false, and nothing is open, when there is
// no KVELDAR.BAK or an empty one. Status::backup_unreadable, backup_mismatch (with both
// sizes), backup_foreign or wad_unreadable when it cannot serve.
Status open_backup_if_any(uint32_t total_records, bool *found, Outcome &outcome);

// Checks the nine THINGS lumps (quietly: a missing one goes to outcome.missing_maps),
// creates KVELDAR.BAK from them when it does not exist or is empty while the maps have
// records, and leaves backup_file open for reading at its start. A new backup is written to
// a temporary file, flushed to the disk, renamed into place and its folder flushed, so that
// it is on the disk before the WAD's first byte changes. An existing backup must hold, for
// every record, the x, y, angle and flags that the WAD's record in the same place has (a
// run changes only types). Anything but Status::ok means the WAD was not written and no
// backup stream is open.
Status ensure_backup(Outcome &outcome);

// Writes the backed-up records into the nine THINGS lumps, then closes backup_file. Stops
// at the first failed read or write, before anything read is written.
Status restore_pass(Outcome &outcome);

// Rewrites every record of the nine THINGS lumps for choice (-1, 1..6).
Status transform_pass(int16_t choice, Outcome &outcome);

// Shows "NNN? Done." for record k of record_count in map j, when the number changed.
void show_progress(int16_t j, uint32_t k, uint32_t record_count);

} // namespace episode
