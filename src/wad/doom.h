// DOOM's facts, each written once: the thing types a map's THINGS records name (their
// number, their common name, their spawn health and what kind of object they are), as
// linuxdoom's info.c holds them, and the names of episode one's maps. The rules, the report,
// the map pictures and the tests all read them from here.
//
// The table is constexpr so that a reader that needs only a few numbers (the rules in
// KVELDAR.COM) takes them at compile time and carries no name nor health of its own.
#pragma once

#include <stdint.h>

namespace doom {

// What an object is: for the report's counts, the pictures' marks and the rules' ladder.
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
    other, // decorations, and types this table does not know
};
constexpr int kind_count = 9;

struct ThingInfo {
    int16_t number;  // the type in a THINGS record (linuxdoom's doomednum)
    uint16_t health; // spawn health of what can be shot (monsters, the barrel), else 0
    Kind kind;
    const char *name; // as the report names it
};

// The thing types, as indices into things (as linuxdoom's mobjtype_t indexes mobjinfo).
// The monsters come first, weakest first by spawn health.
enum Thing : uint8_t {
    zombieman,
    shotgun_guy,
    wolfenstein_ss,
    imp,
    heavy_weapon_dude,
    lost_soul,
    commander_keen,
    demon,
    spectre,
    revenant,
    cacodemon,
    pain_elemental,
    hell_knight,
    arachnotron,
    mancubus,
    arch_vile,
    baron_of_hell,
    spider_mastermind,
    cyberdemon,
    barrel,
    player_1_start,
    player_2_start,
    player_3_start,
    player_4_start,
    deathmatch_start,
    teleport_landing,
    blue_keycard,
    yellow_keycard,
    red_keycard,
    red_skull_key,
    yellow_skull_key,
    blue_skull_key,
    shotgun,
    super_shotgun,
    chaingun,
    rocket_launcher,
    plasma_gun,
    chainsaw,
    bfg_9000,
    clip,
    box_of_bullets,
    shells,
    box_of_shells,
    rocket,
    box_of_rockets,
    energy_cell,
    energy_cell_pack,
    backpack,
    stimpack,
    medikit,
    health_bonus,
    armor_bonus,
    green_armor,
    blue_armor,
    soulsphere,
    invulnerability,
    berserk,
    partial_invisibility,
    radiation_suit,
    computer_map,
    light_amplification_visor,
    megasphere,
    thing_count,
};

constexpr int monster_count = barrel; // things[0..monster_count - 1] are the monsters

inline constexpr ThingInfo things[thing_count] = {
    {3004, 20, Kind::monster, "zombieman"},
    {9, 30, Kind::monster, "shotgun guy"},
    {84, 50, Kind::monster, "wolfenstein ss"},
    {3001, 60, Kind::monster, "imp"},
    {65, 70, Kind::monster, "heavy weapon dude"},
    {3006, 100, Kind::monster, "lost soul"},
    {72, 100, Kind::monster, "commander keen"},
    {3002, 150, Kind::monster, "demon"},
    {58, 150, Kind::monster, "spectre"},
    {66, 300, Kind::monster, "revenant"},
    {3005, 400, Kind::monster, "cacodemon"},
    {71, 400, Kind::monster, "pain elemental"},
    {69, 500, Kind::monster, "hell knight"},
    {68, 500, Kind::monster, "arachnotron"},
    {67, 600, Kind::monster, "mancubus"},
    {64, 700, Kind::monster, "arch-vile"},
    {3003, 1000, Kind::monster, "baron of hell"},
    {7, 3000, Kind::monster, "spider mastermind"},
    {16, 4000, Kind::monster, "cyberdemon"},
    {2035, 20, Kind::barrel, "barrel"},
    {1, 0, Kind::player_start, "player 1 start"},
    {2, 0, Kind::player_start, "player 2 start"},
    {3, 0, Kind::player_start, "player 3 start"},
    {4, 0, Kind::player_start, "player 4 start"},
    {11, 0, Kind::deathmatch_start, "deathmatch start"},
    {14, 0, Kind::teleport_destination, "teleport landing"},
    {5, 0, Kind::key, "blue keycard"},
    {6, 0, Kind::key, "yellow keycard"},
    {13, 0, Kind::key, "red keycard"},
    {38, 0, Kind::key, "red skull key"},
    {39, 0, Kind::key, "yellow skull key"},
    {40, 0, Kind::key, "blue skull key"},
    {2001, 0, Kind::weapon, "shotgun"},
    {82, 0, Kind::weapon, "super shotgun"},
    {2002, 0, Kind::weapon, "chaingun"},
    {2003, 0, Kind::weapon, "rocket launcher"},
    {2004, 0, Kind::weapon, "plasma gun"},
    {2005, 0, Kind::weapon, "chainsaw"},
    {2006, 0, Kind::weapon, "bfg 9000"},
    {2007, 0, Kind::item, "clip"},
    {2048, 0, Kind::item, "box of bullets"},
    {2008, 0, Kind::item, "shells"},
    {2049, 0, Kind::item, "box of shells"},
    {2010, 0, Kind::item, "rocket"},
    {2046, 0, Kind::item, "box of rockets"},
    {2047, 0, Kind::item, "energy cell"},
    {17, 0, Kind::item, "energy cell pack"},
    {8, 0, Kind::item, "backpack"},
    {2011, 0, Kind::item, "stimpack"},
    {2012, 0, Kind::item, "medikit"},
    {2014, 0, Kind::item, "health bonus"},
    {2015, 0, Kind::item, "armor bonus"},
    {2018, 0, Kind::item, "green armor"},
    {2019, 0, Kind::item, "blue armor"},
    {2013, 0, Kind::item, "soulsphere"},
    {2022, 0, Kind::item, "invulnerability"},
    {2023, 0, Kind::item, "berserk"},
    {2024, 0, Kind::item, "partial invisibility"},
    {2025, 0, Kind::item, "radiation suit"},
    {2026, 0, Kind::item, "computer map"},
    {2045, 0, Kind::item, "light amplification visor"},
    {83, 0, Kind::item, "megasphere"},
};

// The type number of a thing, for tables built at compile time.
constexpr int16_t number(Thing thing) {
    return things[thing].number;
}

// The index in things of the type number, or -1 for a type the table does not know.
constexpr int find(int16_t number) {
    for (int t = 0; t < thing_count; ++t) {
        if (things[t].number == number) {
            return t;
        }
    }
    return -1;
}

// The kind of a type number; Kind::other for a type the table does not know.
constexpr Kind kind_of(int16_t number) {
    const int t = find(number);
    return t < 0 ? Kind::other : things[t].kind;
}

// The name of map j (1..9) of episode one, "E1M1".."E1M9", with its NUL: 5 bytes.
constexpr int map_name_bytes = 5;
void map_name(int16_t j, char *out);

} // namespace doom
