// Drawing the WAD's images: flats (raw 64x64 blocks) and pictures (columns of posts).
#pragma once

#include <stdint.h>

namespace display {

constexpr uint32_t lump_buffer_bytes = 64000;
constexpr uint8_t transparent = 255;

// A flat copied in by the caller, or the column data of the picture being decoded.
extern uint8_t lump_buffer[lump_buffer_bytes];
// 320x200 staging image for pictures; 255 marks a transparent pixel.
extern uint8_t canvas[320 * 200];
// Size of the last picture header read, stored before its dimensions are checked.
extern int16_t patch_width;
extern int16_t patch_height;

// Reads n bytes of lump `index`, from byte `at` of the lump on, into lump_buffer; bytes
// past the end of the file read as 255. At most the buffer's 64000 bytes are read. Only
// decode_patch calls it.
void read_wad_bytes(int16_t index, uint32_t at, uint32_t n);

// Decodes picture lump `index` into the top-left of canvas. Returns 0 when decoded; 1
// when the picture is skipped: no such lump, a header or column table that cannot be
// read, or a size outside 1..320 by 1..200. A skipped picture leaves canvas and
// lump_buffer as they were.
int16_t decode_patch(int16_t index);

// Draws the 64x64 flat in lump_buffer with its top-left corner at (x, y), every colour
// drawn, clipped at the screen's edges.
void draw_flat(int16_t x, int16_t y);

// Draws the last decoded picture at (x0, y0), leaving out colour 255. Only after
// decode_patch returned 0.
void blit_canvas(int16_t x0, int16_t y0);

} // namespace display
