// The 4x8 bitmap font and the closing text screen: the program's fixed pictures.
#pragma once

#include <stdint.h>

namespace assets {

constexpr int font_glyph_count = 51; // 50 characters and the blank glyph of the zero byte
constexpr int font_glyph_bytes = 32; // 8 rows of 4 pixels, one byte each

// "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!$()-;:'\",.?/\\" and its terminating zero.
extern const char font_charset[font_glyph_count];

// Glyph g, pixel (gx, gy) is byte 32*g + 4*gy + gx: 0 no ink, 15 ink.
extern const uint8_t *const font_glyphs;

// 80x25 cells of character and attribute bytes, the layout of the text screen.
constexpr int closing_screen_bytes = 4000;
extern const uint8_t *const closing_screen_image;

} // namespace assets
