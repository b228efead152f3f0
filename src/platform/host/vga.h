// What a VGA shows, for the backends that draw it themselves: the default palette, the
// 6-bit to 8-bit colour conversion, and the 80x25 text screen rendered in 9x16 cells.
#pragma once

#include <stdint.h>

namespace vga {

constexpr int text_pixel_width = 720;  // 80 cells of 9 pixels
constexpr int text_pixel_height = 400; // 25 cells of 16 pixels
// A blinking cell shows and hides for this long each: about two blinks a second, close to
// the VGA's 32 frames at 70 Hz.
constexpr int blink_phase_ms = 250;

// The code page 437 glyphs of an 8x16 console font, 16 bytes per character, bit 7 the
// leftmost pixel. Generated at build time.
extern const uint8_t cp437_glyphs[256 * 16];

// The 256 registers a mode set loads into the DAC, 6-bit components.
void default_palette(uint8_t rgb[768]);

// A DAC component as a monitor shows it: the low six bits scaled to 0..255.
inline uint8_t dac_to_8bit(uint8_t v) {
    return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63);
}

// The 16 text colours, 8-bit RGB.
void text_palette(uint8_t rgb[16 * 3]);

// True when any cell has the blink bit set.
bool has_blinking(const uint8_t *cells);

// Renders 80x25 cells into 720x400 colour numbers 0..15, a byte each. Blinking cells show
// their foreground only when blink_visible.
void render_text(const uint8_t *cells, bool blink_visible, uint8_t *pixels);

} // namespace vga
