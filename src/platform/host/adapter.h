// The emulated VGA adapter that the host backends share (the window, kveldar-headless, the
// web page, the test fake): the video part of platform.h over plain memory, and the
// picture a VGA makes of it. A backend adds only how it shows that picture.
//
// Plain C++ over fixed memory, without libpng, POSIX or SDL, so that every host target
// (WebAssembly included) builds it as it is.
#pragma once

#include "platform/platform.h"

#include <stdint.h>

namespace adapter {

constexpr int text_pixel_width = 720;  // 80 cells of 9 pixels
constexpr int text_pixel_height = 400; // 25 cells of 16 pixels
// A blinking cell shows and hides for this long each: about two blinks a second, close to
// the VGA's 32 frames at 70 Hz.
constexpr int blink_phase_ms = 250;

// The code page 437 glyphs of an 8x16 console font, 16 bytes per character, bit 7 the
// leftmost pixel. Generated at build time.
extern const uint8_t cp437_glyphs[256 * 16];

// What the core has put into the adapter. platform::set_mode, frame_buffer, text_buffer
// and load_dac work on it. At the start it stands as after a power-on: mode 3, the text
// screen blank, the default palette in the DAC.
struct Screen {
    uint8_t mode;
    uint8_t frame[platform::frame_bytes];
    uint8_t text[platform::text_bytes];
    uint8_t dac[3 * platform::dac_entries]; // 6-bit components
};
extern Screen screen;

// Puts the adapter back into its power-on state (for tests that start over).
void power_on();

// The 256 registers a mode set loads into the DAC, 6-bit components.
void default_palette(uint8_t rgb[768]);

// A DAC component as a monitor shows it: the low six bits scaled to 0..255.
inline uint8_t dac_to_8bit(uint8_t v) {
    return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63);
}

// True when the text screen is up and any cell has the blink bit set.
bool has_blinking();

// The picture the adapter sends to the monitor: colour numbers, a byte a pixel, with the
// 8-bit RGB colour of each number. Mode 13h gives the 320x200 frame through the DAC; text
// mode the 720x400 cells in 9x16 glyphs and the 16 text colours, blinking cells with
// their foreground only when blink_visible. A monitor stretches either to 4:3:
// shown_height is the height that makes the picture 4:3 at its own width.
struct Picture {
    int width, height;
    int shown_height;
    int colours;              // 256 or 16
    uint8_t palette[3 * 256]; // 8-bit RGB of colours 0..colours-1
    const uint8_t *pixels;    // width*height colour numbers, row by row
};

// Renders the screen as it stands. The pixels stay valid until the next call.
Picture picture(bool blink_visible);

} // namespace adapter
