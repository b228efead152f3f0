// The report's counts: every map's objects on both sides, as a player meets them on
// Ultra-Violence in single player, by monster and by kind (doom::things), with the
// monsters' hit points; and the episode's totals.
#pragma once

#include "report/read.h"
#include "wad/doom.h"

#include <stdint.h>

namespace report {

// Whether a record is there for a player on Ultra-Violence in single player: flag bit 2
// (4, skills 4 and 5) set and bit 4 (16, multiplayer only) clear. Player starts and
// deathmatch starts count whatever their flags, as DOOM reads them before looking at any.
bool counted(int16_t type, int16_t flags);

struct Tally {
    uint32_t monster[doom::monster_count]; // by index in doom::things
    uint32_t of_kind[doom::kind_count];    // by doom::Kind
    uint32_t hit_points;                   // the monsters' spawn health, summed
};

struct MapReport {
    bool present; // the WAD has the map's marker and a THINGS lump after it
    Tally side[sides];
};

extern MapReport maps[episode::map_count]; // E1M1..E1M9
extern Tally episode_totals[sides];

// Counts every map's objects on both sides into maps and episode_totals, after open (which
// said whether KVELDAR.BAK gives the before side: backup_found). Returns Status::ok, or
// backup_read_failed when KVELDAR.BAK could not be read to its end.
episode::Status tally(bool backup_found);

} // namespace report
