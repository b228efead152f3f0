// The report's reading: the WAD and KVELDAR.BAK opened for reading only, and each map's
// records of either side as first saved (KVELDAR.BAK, else the WAD's own while there is no
// backup yet) or as the WAD holds them now. Nothing here writes a file.
#pragma once

#include "episode/episode.h"

#include <stdint.h>

namespace report {

// The two sides of every count: as first saved, and as the WAD holds them now.
enum Side : uint8_t { before = 0, now = 1 };
constexpr int sides = 2;

// Opens the WAD for reading only (doom1.wad, else doom.wad, or wad_name), checks its maps
// as a run would, and opens KVELDAR.BAK when there is one that fits; *backup_found says
// whether one did, and then it gives the before side (else the WAD's own records do). With
// addon, an existing KVELDAR.WAD is opened too and must be one this program wrote: it gives
// the now side of the maps it has. Returns 1 when no WAD could be opened, else 0 with the
// refusal a run would make filled into outcome (nothing when it would not refuse).
// Whatever it returns, close() ends it.
int16_t open(const char *wad_name, bool addon, episode::Outcome &outcome, bool *backup_found);

// Whether an add-on is open and gives the now side of some map.
bool reads_addon();

// Whether map j (1..9) has its marker and a THINGS lump after it, as open found.
bool has_map(int16_t j);

// Map j's (1..9) records of one side into buffer (episode::things_buffer_bytes of room),
// *count the number of whole records (the add-on's own number on the now side it gives, at
// most 1000). False when the map is missing or its records
// could not be read.
bool read_records(int16_t j, Side side, uint8_t *buffer, uint32_t *count);

// Closes the WAD and the backup.
void close();

} // namespace report
