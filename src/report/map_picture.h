// A map's picture, as the automap draws it: its LINEDEFS between their VERTEXES, walls
// (one-sided lines) bright and the other lines dim, fitted into the picture with the same
// scale on both axes and centred; the objects a player meets on Ultra-Violence in single
// player as marks coloured by kind. The objects as first saved on the left, as the WAD
// holds them now on the right, the same lines under both. An indexed picture with its own
// small palette, for the host's PNG files and the page.
#pragma once

#include <stdint.h>

namespace report {

constexpr int half_width = 320; // one side of the picture
constexpr int picture_height = 240;
constexpr int half_gap = 8; // the divider between the two sides
constexpr int picture_width = 2 * half_width + half_gap;
constexpr int picture_margin = 6; // left free around the map on each side

// The palette's entries.
enum Colour : uint8_t {
    background,
    line_two_sided,
    line_one_sided,
    divider,
    monster_weak,   // under 100 hit points
    monster_medium, // 100 to 399
    monster_strong, // 400 to 999
    monster_boss,   // 1000 and more
    item_mark,
    weapon_mark,
    key_blue,
    key_yellow,
    key_red,
    player_start_mark,
    deathmatch_start_mark,
    teleport_mark,
    barrel_mark,
    colour_count,
};

extern const uint8_t picture_palette[colour_count * 3]; // 8-bit RGB triples

// The picture: picture_width x picture_height palette indices, row by row.
extern uint8_t map_picture[picture_width * picture_height];

// Draws map j (1..9) into map_picture, after report::open (and with the WAD and backup
// still open). Returns nullptr when drawn, or why the map was skipped ("has no LINEDEFS",
// ...), the picture then all background.
const char *draw_map(int16_t j);

} // namespace report
