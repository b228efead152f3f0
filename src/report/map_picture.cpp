// The map's picture: the lines once, copied under both sides, then each side's marks.
//
// A map's lumps follow its marker (THINGS, LINEDEFS, SIDEDEFS, VERTEXES, ...); the
// LINEDEFS and VERTEXES taken are the first at or after the marker, within the ten entries
// a map has. Every line's vertices are checked against the VERTEXES lump before anything
// is drawn, and the fitting takes the box of the vertices the lines use.
#include "report/map_picture.h"

#include "report/count.h"
#include "report/read.h"
#include "wad/doom.h"
#include "wad/wad.h"

#include <string.h>

namespace report {

const uint8_t picture_palette[colour_count * 3] = {
    0,   0,   0,   // background
    96,  96,  96,  // line_two_sided
    224, 224, 224, // line_one_sided
    48,  48,  72,  // divider
    255, 255, 0,   // monster_weak
    255, 144, 0,   // monster_medium
    255, 32,  32,  // monster_strong
    255, 0,   255, // monster_boss
    0,   192, 0,   // item_mark
    0,   208, 208, // weapon_mark
    64,  112, 255, // key_blue
    255, 216, 0,   // key_yellow
    255, 0,   0,   // key_red
    255, 255, 255, // player_start_mark
    160, 160, 255, // deathmatch_start_mark
    176, 64,  255, // teleport_mark
    144, 112, 48,  // barrel_mark
};

uint8_t map_picture[picture_width * picture_height];

namespace {

using doom::Kind;
using wad::Linedef;
using wad::Vertex;

constexpr uint32_t max_vertices = 65536; // a line's vertex index has 16 bits
uint8_t vertices[max_vertices * Vertex::bytes];
uint32_t vertex_count;

constexpr uint32_t block_lines = 512;
uint8_t line_block[block_lines * Linedef::bytes];

constexpr int16_t lumps_per_map = 10; // the entries after a marker that belong to its map

// The map's box and its fitting: pixel = offset + (coordinate - min) * num / den, y upwards.
struct Fit {
    int32_t min_x, max_x, min_y, max_y;
    int32_t num, den;
    int32_t offset_x, offset_y;
} fit;

int32_t floor_div(int32_t a, int32_t b) {
    const int32_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int32_t pixel_x(int32_t x) {
    return fit.offset_x + floor_div((x - fit.min_x) * fit.num, fit.den);
}

int32_t pixel_y(int32_t y) {
    return fit.offset_y + floor_div((fit.max_y - y) * fit.num, fit.den);
}

// A pixel of one side; left is 0 or the right side's first column. Off the side: nothing.
void plot(int32_t left, int32_t x, int32_t y, uint8_t colour) {
    if (x >= 0 && x < half_width && y >= 0 && y < picture_height) {
        map_picture[y * picture_width + left + x] = colour;
    }
}

void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
    const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int32_t dy = y1 > y0 ? y0 - y1 : y1 - y0; // -|dy|
    const int32_t sx = x0 < x1 ? 1 : -1;
    const int32_t sy = y0 < y1 ? 1 : -1;
    int32_t error = dx + dy;
    for (;;) {
        plot(0, x0, y0, colour);
        if (x0 == x1 && y0 == y1) {
            return;
        }
        const int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

int32_t vertex_x(uint16_t v) {
    return wad::read_s16(vertices, v * Vertex::bytes + Vertex::x_at);
}
int32_t vertex_y(uint16_t v) {
    return wad::read_s16(vertices, v * Vertex::bytes + Vertex::y_at);
}

// The map's lump `name`, the first at or after its marker and still among its own; -1.
int16_t map_lump(int16_t marker, const char *name) {
    const int16_t index = wad::check_lump_from(marker, name);
    return index > marker && index - marker <= lumps_per_map ? index : -1;
}

// Calls each(line record) for every whole record of the LINEDEFS lump. False when the
// lump could not be read whole.
template <typename Each> bool each_line(int16_t linedefs, uint32_t count, Each each) {
    for (uint32_t first = 0; first < count; first += block_lines) {
        const uint32_t n = count - first < block_lines ? count - first : block_lines;
        const uint32_t bytes = n * Linedef::bytes;
        if (wad::read_lump_part(linedefs, first * Linedef::bytes, line_block, bytes) != bytes) {
            return false;
        }
        for (uint32_t k = 0; k < n; ++k) {
            each(line_block + k * Linedef::bytes);
        }
    }
    return true;
}

// The colour and the shape of an object's mark; shapes are 5x5, one bit a pixel, row by row
// from the top, bit 4 the leftmost.
struct Mark {
    uint8_t colour;
    const uint8_t *rows;
};
constexpr uint8_t square[5] = {0x00, 0x0E, 0x0E, 0x0E, 0x00};
constexpr uint8_t plus[5] = {0x00, 0x04, 0x0E, 0x04, 0x00};
constexpr uint8_t frame[5] = {0x1F, 0x11, 0x11, 0x11, 0x1F};
constexpr uint8_t cross[5] = {0x11, 0x0A, 0x04, 0x0A, 0x11};
constexpr uint8_t ring[5] = {0x00, 0x0E, 0x0A, 0x0E, 0x00};

// The mark of a counted object of thing index t (doom::things), or false for none.
bool mark_of(int t, Mark *mark) {
    switch (doom::things[t].kind) {
    case Kind::monster: {
        const uint16_t hp = doom::things[t].health;
        mark->colour = hp < 100    ? monster_weak
                       : hp < 400  ? monster_medium
                       : hp < 1000 ? monster_strong
                                   : monster_boss;
        mark->rows = square;
        return true;
    }
    case Kind::item:
        *mark = {item_mark, plus};
        return true;
    case Kind::weapon:
        *mark = {weapon_mark, plus};
        return true;
    case Kind::key:
        *mark = {t == doom::blue_keycard || t == doom::blue_skull_key       ? key_blue
                 : t == doom::yellow_keycard || t == doom::yellow_skull_key ? key_yellow
                                                                            : key_red,
                 frame};
        return true;
    case Kind::player_start:
        *mark = {player_start_mark, cross};
        return true;
    case Kind::deathmatch_start:
        *mark = {deathmatch_start_mark, cross};
        return true;
    case Kind::teleport_destination:
        *mark = {teleport_mark, ring};
        return true;
    case Kind::barrel:
        *mark = {barrel_mark, square};
        return true;
    case Kind::other:
        break;
    }
    return false;
}

// The order marks are drawn in, so that monsters and keys stay on top.
constexpr Kind mark_order[] = {
    Kind::teleport_destination, Kind::barrel,       Kind::item,    Kind::weapon,
    Kind::deathmatch_start,     Kind::player_start, Kind::monster, Kind::key};

void draw_marks_of(int16_t j, Side side, int32_t left) {
    uint32_t n = 0;
    if (!read_records(j, side, episode::things_buffer, &n)) {
        return; // no THINGS: the lines alone
    }
    for (const Kind kind : mark_order) {
        for (uint32_t k = 0; k < n; ++k) {
            const wad::ThingRecord record = wad::ThingRecord::at(episode::things_buffer, k);
            const int t = doom::find(record.type());
            Mark mark;
            if (t < 0 || doom::things[t].kind != kind || !counted(record.type(), record.flags()) ||
                !mark_of(t, &mark)) {
                continue;
            }
            const int32_t x = pixel_x(record.x());
            const int32_t y = pixel_y(record.y());
            for (int32_t row = 0; row < 5; ++row) {
                for (int32_t column = 0; column < 5; ++column) {
                    if ((mark.rows[row] >> (4 - column)) & 1) {
                        plot(left, x + column - 2, y + row - 2, mark.colour);
                    }
                }
            }
        }
    }
}

} // namespace

const char *draw_map(int16_t j) {
    memset(map_picture, background, sizeof map_picture);
    char name[doom::map_name_bytes];
    doom::map_name(j, name);
    const int16_t marker = wad::check_lump(name);
    if (marker < 0) {
        return "is not in this WAD";
    }
    const int16_t linedefs = map_lump(marker, "LINEDEFS");
    const int16_t vertexes = map_lump(marker, "VERTEXES");
    if (linedefs < 0 || vertexes < 0) {
        return linedefs < 0 ? "has no LINEDEFS lump" : "has no VERTEXES lump";
    }
    wad::LumpEntry lump = {};
    if (!wad::lump_entry(vertexes, &lump)) {
        return "has a damaged VERTEXES lump";
    }
    const uint32_t vertex_bytes =
        lump.size < sizeof vertices ? lump.size - lump.size % Vertex::bytes : sizeof vertices;
    if (wad::read_lump_part(vertexes, 0, vertices, vertex_bytes) != vertex_bytes) {
        return "is damaged: its VERTEXES run past the end of the file";
    }
    vertex_count = vertex_bytes / Vertex::bytes;
    if (!wad::lump_entry(linedefs, &lump)) {
        return "has a damaged LINEDEFS lump";
    }
    const uint32_t line_count = lump.size / Linedef::bytes;
    if (line_count == 0) {
        return "has no lines";
    }

    // First pass: every vertex there, and the box around them.
    bool vertices_there = true;
    fit = {32767, -32768, 32767, -32768, 1, 1, 0, 0};
    const bool read = each_line(linedefs, line_count, [&](const uint8_t *record) {
        const uint16_t ends[2] = {wad::read_u16(record, Linedef::v1_at),
                                  wad::read_u16(record, Linedef::v2_at)};
        for (const uint16_t v : ends) {
            if (v >= vertex_count) {
                vertices_there = false;
                continue;
            }
            const int32_t x = vertex_x(v), y = vertex_y(v);
            fit.min_x = x < fit.min_x ? x : fit.min_x;
            fit.max_x = x > fit.max_x ? x : fit.max_x;
            fit.min_y = y < fit.min_y ? y : fit.min_y;
            fit.max_y = y > fit.max_y ? y : fit.max_y;
        }
    });
    if (!read) {
        return "is damaged: its LINEDEFS run past the end of the file";
    }
    if (!vertices_there) {
        return "is damaged: a line ends at a vertex its VERTEXES do not have";
    }

    // The same scale on both axes: the smaller of the two room-to-extent ratios.
    const int32_t room_x = half_width - 2 * picture_margin - 1;
    const int32_t room_y = picture_height - 2 * picture_margin - 1;
    const int32_t extent_x = fit.max_x - fit.min_x > 0 ? fit.max_x - fit.min_x : 1;
    const int32_t extent_y = fit.max_y - fit.min_y > 0 ? fit.max_y - fit.min_y : 1;
    if (room_x * extent_y <= room_y * extent_x) {
        fit.num = room_x;
        fit.den = extent_x;
    } else {
        fit.num = room_y;
        fit.den = extent_y;
    }
    fit.offset_x = picture_margin + (room_x - (fit.max_x - fit.min_x) * fit.num / fit.den) / 2;
    fit.offset_y = picture_margin + (room_y - (fit.max_y - fit.min_y) * fit.num / fit.den) / 2;

    // The lines on the left side, walls over the rest; then copied to the right side.
    constexpr bool passes[2] = {false, true};
    for (const bool walls : passes) {
        each_line(linedefs, line_count, [&](const uint8_t *record) {
            const bool wall = wad::read_u16(record, Linedef::left_side_at) == Linedef::no_side;
            if (wall != walls) {
                return;
            }
            const uint16_t v1 = wad::read_u16(record, Linedef::v1_at);
            const uint16_t v2 = wad::read_u16(record, Linedef::v2_at);
            line(pixel_x(vertex_x(v1)), pixel_y(vertex_y(v1)), pixel_x(vertex_x(v2)),
                 pixel_y(vertex_y(v2)), walls ? line_one_sided : line_two_sided);
        });
    }
    for (int32_t y = 0; y < picture_height; ++y) {
        uint8_t *row = map_picture + y * picture_width;
        memset(row + half_width, divider, half_gap);
        memcpy(row + half_width + half_gap, row, half_width);
    }
    draw_marks_of(j, before, 0);
    draw_marks_of(j, now, half_width + half_gap);
    return nullptr;
}

} // namespace report
