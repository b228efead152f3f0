// The title screen, composed from the WAD's own palette, flats and pictures.
#pragma once

#include <stdint.h>

namespace display {

constexpr uint32_t playpal_buffer_bytes = 14848;
extern uint8_t playpal_buffer[playpal_buffer_bytes];

// Asks for every lump the title reads (wad::prefetch_lump) at once, before
// load_title_palette and draw_title read them one after another.
void prefetch_title();

// Takes palette 7 of PLAYPAL into palette_buffer (entry 255 black) and loads the DAC.
// Without a PLAYPAL lump the VGA default palette stays, so that the text stays readable.
void load_title_palette();

// Draws the title: the floor tiles, the square of four DEM1 flats, five pictures and
// "QIRN". Any element whose lump is missing or broken is left out. Leaves the text
// cursor at 0, 0.
void draw_title();

} // namespace display
