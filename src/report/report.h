// What each map held and holds: the objects of E1M1..E1M9 as KVELDAR.BAK saved them (the
// WAD's own while there is no backup yet) and as the WAD holds them now, counted as a
// player meets them on Ultra-Violence in single player, with the monsters' hit points; and
// the same as aligned text or as one JSON object. A report only reads: it changes no file,
// writes no backup and draws nothing on the screen.
#pragma once

#include "episode/episode.h"

#include <stdint.h>

namespace report {

// The two sides of every count: as first saved, and as the WAD holds them now.
enum Side : uint8_t { before = 0, now = 1 };
constexpr int sides = 2;

// A monster: its thing type, its spawn health as DOOM defines it, its common name.
struct Monster {
    int16_t type;
    uint16_t hit_points;
    const char *name;
};
constexpr int monster_kinds = 19;
extern const Monster monsters[monster_kinds]; // weakest first, by hit points

// What an object is, for the counts and for its mark on the map's picture.
enum class Kind : uint8_t {
    monster,
    item, // what a player picks up that is no weapon and no key: health, armour, ammunition,
          // power-ups
    weapon,
    key,
    player_start,
    deathmatch_start,
    teleport_destination,
    barrel,
    other, // decorations, and types DOOM does not know
};
constexpr int kind_count = 9;

// The kind of a thing type; for a monster, *monster is its index in monsters (else -1).
Kind kind_of(int16_t type, int *monster);

// Whether a record is there for a player on Ultra-Violence in single player: flag bit 2
// (4, skills 4 and 5) set and bit 4 (16, multiplayer only) clear. Player starts and
// deathmatch starts count whatever their flags, as DOOM reads them before looking at any.
bool counted(int16_t type, int16_t flags);

struct Tally {
    uint32_t monster[monster_kinds]; // by index in monsters
    uint32_t of_kind[kind_count];    // by Kind
    uint32_t hit_points;             // the monsters' spawn health, summed
};

struct MapReport {
    bool present; // the WAD has the map's marker and a THINGS lump after it
    Tally side[sides];
};

extern MapReport maps[episode::map_count]; // E1M1..E1M9
extern Tally episode_totals[sides];
// Whether KVELDAR.BAK was found and gave the before side; false: the WAD's own.
extern bool backup_found;

// Opens the WAD for reading only (doom1.wad, else doom.wad, or wad_name), checks its maps
// as a run would, and opens KVELDAR.BAK when there is one that fits. Returns 1 when no WAD
// could be opened, else 0 with *outcome the refusal a run would make (Status::ok when it
// would not refuse). Whatever it returns, close() ends it.
int16_t open(const char *wad_name, episode::Outcome *outcome);

// Counts every map's objects on both sides into maps and episode_totals. Returns
// Status::ok, or backup_read_failed when KVELDAR.BAK could not be read to its end.
episode::Status tally();

// Map j's (1..9) records of one side into buffer (episode::things_buffer_bytes of room),
// *count the number of whole records. False when the map is missing or its records
// could not be read.
bool read_records(int16_t j, Side side, uint8_t *buffer, uint32_t *count);

// Closes the WAD and the backup.
void close();

// The report as aligned text (a block per map, "before -> now", the episode's totals last)
// or as one JSON object, written into out with its NUL. Returns the length, or 0 when it
// does not fit in capacity. text_capacity always suffices.
constexpr uint32_t text_capacity = 65536;
uint32_t write_text(char *out, uint32_t capacity);
uint32_t write_json(char *out, uint32_t capacity);

} // namespace report
