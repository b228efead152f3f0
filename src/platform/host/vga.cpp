// The VGA's default palette and the text screen as the adapter draws it.
#include "platform/host/vga.h"

namespace vga {

namespace {

// Registers 0..15: the 16 text colours.
constexpr uint8_t ega_colours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Registers 16..31: a grey ramp.
constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Registers 32..247: nine rings of 24 hues (blue, magenta, red, yellow, green, cyan and
// back), three intensities by three saturations. Each ring is drawn from five levels,
// from its lowest component to its highest.
constexpr uint8_t ring_levels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Which level each component takes around a ring.
constexpr uint8_t ring_red[24] = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                  4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t ring_green[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
                                    4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};
constexpr uint8_t ring_blue[24] = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};

} // namespace

void default_palette(uint8_t rgb[768]) {
    for (int i = 0; i < 768; ++i) {
        rgb[i] = 0; // registers 248..255 stay black
    }
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            rgb[3 * i + c] = ega_colours[i][c];
        }
        rgb[3 * (16 + i)] = rgb[3 * (16 + i) + 1] = rgb[3 * (16 + i) + 2] = greys[i];
    }
    for (int ring = 0; ring < 9; ++ring) {
        for (int h = 0; h < 24; ++h) {
            uint8_t *entry = rgb + 3 * (32 + 24 * ring + h);
            entry[0] = ring_levels[ring][ring_red[h]];
            entry[1] = ring_levels[ring][ring_green[h]];
            entry[2] = ring_levels[ring][ring_blue[h]];
        }
    }
}

void text_palette(uint8_t rgb[16 * 3]) {
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            rgb[3 * i + c] = dac_to_8bit(ega_colours[i][c]);
        }
    }
}

bool has_blinking(const uint8_t *cells) {
    for (int i = 1; i < 4000; i += 2) {
        if (cells[i] & 0x80) {
            return true;
        }
    }
    return false;
}

void render_text(const uint8_t *cells, bool blink_visible, uint8_t *pixels) {
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const uint8_t ch = cells[2 * (80 * row + column)];
            const uint8_t attribute = cells[2 * (80 * row + column) + 1];
            const uint8_t background = (attribute >> 4) & 7;
            uint8_t foreground = attribute & 15;
            if ((attribute & 0x80) && !blink_visible) {
                foreground = background;
            }
            // The line-drawing characters C0h..DFh carry their eighth column into the
            // ninth, so that horizontal lines join up.
            const bool extend = ch >= 0xC0 && ch <= 0xDF;
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = cp437_glyphs[16 * ch + y];
                uint8_t *out = pixels + (16 * row + y) * text_pixel_width + 9 * column;
                for (int x = 0; x < 8; ++x) {
                    out[x] = (bits & (0x80 >> x)) ? foreground : background;
                }
                out[8] = (extend && (bits & 1)) ? foreground : background;
            }
        }
    }
}

} // namespace vga
