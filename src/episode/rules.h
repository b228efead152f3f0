// What each object becomes: the thing transformation rules.
//
// Harder settings (choice 1..6): protected objects (player starts, keycards) stay; every
// monster climbs monster_ladder by choice - 1 rungs, capped at the baron; every other
// object, barrels included, becomes the monster the last monster before it became
// (running_rank, carried across records and maps). Easy setting (-1): every type on the
// ladder becomes a barrel.
#pragma once

#include "wad/formats.h"

#include <stdint.h>

namespace episode {

constexpr int ladder_size = 7;
extern const int16_t monster_ladder[ladder_size];  // barrel, then monsters weakest first
extern const int16_t protected_types[ladder_size]; // player starts 1..4, keycards

constexpr int16_t ladder_top = 6;

// The ladder position that ordinary objects take: 1 at start, then the promoted rung of the
// latest monster. Set once by the main sequence, carried through all nine maps.
extern int16_t running_rank;

// Rewrites the type of one THINGS record for choice (-1 or 1..6); no other field is read or
// written. rank, the caller's running_rank (1..6), is read and updated under the harder
// rules.
void transform_thing(wad::ThingRecord record, int16_t choice, int16_t &rank);

} // namespace episode
