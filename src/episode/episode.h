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
    backup_unreadable,  // KVELDAR.BAK exists but cannot be opened
    backup_read_failed, // KVELDAR.BAK failed part way through the restore pass
    backup_mismatch,    // KVELDAR.BAK is not the size this WAD's maps need
    backup_not_created, // KVELDAR.BAK could not be written
    wad_write_failed,   // bytes did not reach the WAD
};

// Lump index of map j's (1..9) THINGS lump, the first at or after its E1Mj marker, or -1.
// On success current_entry holds that lump's entry.
int16_t locate_things(int16_t j);

// Checks the nine THINGS lumps (quietly: a missing one goes to missing_maps), creates
// KVELDAR.BAK from them when it does not exist or is empty while the maps have records (by
// way of a temporary file renamed into place once complete), and leaves backup_file open
// for reading at its start. Anything but Status::ok means nothing was written and no
// backup stream is open.
Status ensure_backup();

// Writes the backed-up records into the nine THINGS lumps, then closes backup_file.
Status restore_pass();

// Rewrites every record of the nine THINGS lumps for choice (-1, 1..6).
Status transform_pass(int16_t choice);

// Shows "NNN? Done." for record k of record_count in map j, when the number changed.
void show_progress(int16_t j, uint32_t k, uint32_t record_count);

} // namespace episode
