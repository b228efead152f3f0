// The title screen.
#include "display/title.h"

#include "display/picture.h"
#include "display/screen.h"
#include "wad/wad.h"

namespace display {

uint8_t playpal_buffer[playpal_buffer_bytes];

namespace {

constexpr uint32_t palette_bytes = 768;
constexpr uint32_t title_palette = 7; // PLAYPAL holds 14 palettes of 768 bytes
using wad::flat_side;

bool palette_loaded;

bool read_flat(const char *name) {
    return wad::read_lump(wad::find_lump(name), lump_buffer, lump_buffer_bytes) == 0;
}

constexpr char palette_lump[] = "PLAYPAL";
constexpr char floor_flat[] = "FLOOR4_8";

struct FlatPlace {
    const char *name;
    int16_t x, y;
};

// The four DEM1 flats form one 128x128 square over x 96..223, y 63..190.
constexpr FlatPlace centre_flats[] = {
    {"DEM1_1", 96, 63},
    {"DEM1_2", 160, 63},
    {"DEM1_3", 96, 127},
    {"DEM1_4", 160, 127},
};

enum class Anchor : uint8_t {
    bottom_centre, // centred, bottom row on screen row 199
    centre_at_110, // centred, top at 110
    centre_at_176, // centred, top at 176
    left_at_20,    // left at 20, bottom row on 189
    right_at_299,  // right column on 299, bottom row on 189
};

struct PicturePlace {
    const char *name;
    Anchor anchor;
};

constexpr PicturePlace pictures[] = {
    {"SHTGD0", Anchor::bottom_centre},  {"M_DOOM", Anchor::centre_at_110},
    {"M_NMARE", Anchor::centre_at_176}, {"BOSSE8", Anchor::left_at_20},
    {"BOSSF1", Anchor::right_at_299},
};

void place_picture(Anchor anchor, int16_t w, int16_t h) {
    const int16_t centred = static_cast<int16_t>(160 - w / 2);
    switch (anchor) {
    case Anchor::bottom_centre:
        blit_canvas(centred, static_cast<int16_t>(200 - h));
        break;
    case Anchor::centre_at_110:
        blit_canvas(centred, 110);
        break;
    case Anchor::centre_at_176:
        blit_canvas(centred, 176);
        break;
    case Anchor::left_at_20:
        blit_canvas(20, static_cast<int16_t>(190 - h));
        break;
    case Anchor::right_at_299:
        blit_canvas(static_cast<int16_t>(300 - w), static_cast<int16_t>(190 - h));
        break;
    }
}

} // namespace

void prefetch_title() {
    wad::prefetch_lump(wad::check_lump(palette_lump));
    wad::prefetch_lump(wad::check_lump(floor_flat));
    for (const FlatPlace &flat : centre_flats) {
        wad::prefetch_lump(wad::check_lump(flat.name));
    }
    for (const PicturePlace &picture : pictures) {
        wad::prefetch_lump(wad::check_lump(picture.name));
    }
}

void load_title_palette() {
    if (wad::read_lump(wad::find_lump(palette_lump), playpal_buffer, playpal_buffer_bytes) != 0) {
        return;
    }
    // A PLAYPAL shorter than eight palettes leaves the missing bytes zero.
    const uint8_t *source = playpal_buffer + title_palette * palette_bytes;
    for (uint32_t i = 0; i < palette_bytes; ++i) {
        palette_buffer[i] = source[i];
    }
    palette_buffer[765] = palette_buffer[766] = palette_buffer[767] = 0;
    load_dac(palette_buffer);
    palette_loaded = true;
}

void draw_title() {
    if (palette_loaded) {
        load_dac(palette_buffer);
    }
    if (read_flat(floor_flat)) {
        // Four rows of five tiles; the last row shows only its top eight lines.
        for (int16_t r = 0; r < 4; ++r) {
            for (int16_t c = 0; c < 5; ++c) {
                draw_flat(static_cast<int16_t>(flat_side * c), static_cast<int16_t>(flat_side * r));
            }
        }
    }
    for (const FlatPlace &flat : centre_flats) {
        if (read_flat(flat.name)) {
            draw_flat(flat.x, flat.y);
        }
    }
    for (const PicturePlace &picture : pictures) {
        if (decode_patch(wad::find_lump(picture.name)) == 0) {
            place_picture(picture.anchor, patch_width, patch_height);
        }
    }
    text_column = 59;
    text_row = 23;
    draw_text("QIRN");
    text_column = 0;
    text_row = 0;
}

} // namespace display
