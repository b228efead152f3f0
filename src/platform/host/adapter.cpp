// The emulated VGA: its memory, its mode set and DAC, and the picture it makes.
#include "platform/host/adapter.h"

#include <string.h>

namespace adapter {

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

namespace {

// The text screen in 9x16 cells, colour numbers 0..15.
uint8_t text_pixels[text_pixel_width * text_pixel_height];

void blank_text() {
    for (int i = 0; i < platform::text_bytes; i += 2) {
        screen.text[i] = ' ';
        screen.text[i + 1] = 0x07;
    }
}

void render_text(bool blink_visible) {
    for (int row = 0; row < platform::text_rows; ++row) {
        for (int column = 0; column < platform::text_columns; ++column) {
            const uint8_t ch = screen.text[2 * (platform::text_columns * row + column)];
            const uint8_t attribute = screen.text[2 * (platform::text_columns * row + column) + 1];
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
                uint8_t *out = text_pixels + (16 * row + y) * text_pixel_width + 9 * column;
                for (int x = 0; x < 8; ++x) {
                    out[x] = (bits & (0x80 >> x)) ? foreground : background;
                }
                out[8] = (extend && (bits & 1)) ? foreground : background;
            }
        }
    }
}

} // namespace

Screen screen;

namespace {

[[maybe_unused]] const bool powered_on = (power_on(), true);

} // namespace

void power_on() {
    screen.mode = platform::mode_text;
    memset(screen.frame, 0, sizeof screen.frame);
    blank_text();
    default_palette(screen.dac);
}

bool has_blinking() {
    if (screen.mode != platform::mode_text) {
        return false;
    }
    for (int i = 1; i < platform::text_bytes; i += 2) {
        if (screen.text[i] & 0x80) {
            return true;
        }
    }
    return false;
}

Picture picture(bool blink_visible) {
    Picture p;
    if (screen.mode == platform::mode_graphics) {
        p.width = platform::screen_width;
        p.height = platform::screen_height;
        p.shown_height = 240;
        p.colours = 256;
        for (int i = 0; i < 3 * 256; ++i) {
            p.palette[i] = dac_to_8bit(screen.dac[i]);
        }
        p.pixels = screen.frame;
        return p;
    }
    p.width = text_pixel_width;
    p.height = text_pixel_height;
    p.shown_height = 540;
    p.colours = 16;
    memset(p.palette, 0, sizeof p.palette);
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            p.palette[3 * i + c] = dac_to_8bit(ega_colours[i][c]);
        }
    }
    render_text(blink_visible);
    p.pixels = text_pixels;
    return p;
}

} // namespace adapter

namespace platform {

// Mode 13h: the frame all colour 0. Mode 3: the text screen blank. Either way the DAC gets
// the default palette, as the BIOS loads it.
void set_mode(uint8_t mode) {
    adapter::power_on();
    adapter::screen.mode = mode;
}

uint8_t *frame_buffer() {
    return adapter::screen.frame;
}

uint8_t *text_buffer() {
    return adapter::screen.text;
}

void load_dac(uint8_t first, uint16_t count, const uint8_t *rgb) {
    for (uint32_t i = 0; i < 3u * count && 3u * first + i < sizeof adapter::screen.dac; ++i) {
        adapter::screen.dac[3 * first + i] = rgb[i] & 63;
    }
}

} // namespace platform
