// The headless backend: keys from standard input, screens written as PNG files.
//
// Each time the program waits for a key, and once at its end, the screen is written to
// screen-01.png, screen-02.png, ... if it changed since the last one written: the
// graphics screen as a 320x200 indexed PNG whose palette is the DAC, the text screen as
// the 720x400 picture a VGA shows (blinking cells in their visible phase).
#include "platform/headless/headless.h"

#include "platform/backend.h"
#include "platform/host/png.h"
#include "platform/host/vga.h"
#include "platform/keys.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

struct Screen {
    uint8_t mode;
    uint8_t frame[frame_bytes];
    uint8_t text[text_bytes];
    uint8_t dac[3 * dac_entries];
};

Screen screen = {mode_text, {}, {}, {}};
Screen last_written;
int screens_written;
keys::Decoder key_decoder;

void blank_text() {
    for (int i = 0; i < text_bytes; i += 2) {
        screen.text[i] = ' ';
        screen.text[i + 1] = 0x07;
    }
}

bool write_screen(const char *path) {
    if (screen.mode == mode_graphics) {
        uint8_t rgb[3 * dac_entries];
        for (int i = 0; i < 3 * dac_entries; ++i) {
            rgb[i] = vga::dac_to_8bit(screen.dac[i]);
        }
        return png_file::write_indexed(path, screen_width, screen_height, screen.frame, rgb,
                                       dac_entries);
    }
    static uint8_t pixels[vga::text_pixel_width * vga::text_pixel_height];
    uint8_t rgb[16 * 3];
    vga::text_palette(rgb);
    vga::render_text(screen.text, true, pixels);
    return png_file::write_indexed(path, vga::text_pixel_width, vga::text_pixel_height, pixels, rgb,
                                   16);
}

void write_if_changed() {
    if (screens_written > 0 && std::memcmp(&screen, &last_written, sizeof screen) == 0) {
        return;
    }
    char path[32];
    std::snprintf(path, sizeof path, "screen-%02d.png", ++screens_written);
    if (!write_screen(path)) {
        std::fprintf(stderr, "kveldar-headless: cannot write %s\n", path);
    }
    last_written = screen;
}

int read_input_byte() {
    const int c = std::getchar();
    return c == EOF ? keys::no_more_bytes : c;
}

} // namespace

void set_mode(uint8_t mode) {
    screen.mode = mode;
    std::memset(screen.frame, 0, sizeof screen.frame);
    blank_text();
    vga::default_palette(screen.dac);
}

uint8_t *frame_buffer() {
    return screen.frame;
}

uint8_t *text_buffer() {
    return screen.text;
}

void load_dac(uint8_t first, uint16_t count, const uint8_t *rgb) {
    for (uint32_t i = 0; i < 3u * count && 3u * first + i < sizeof screen.dac; ++i) {
        screen.dac[3 * first + i] = rgb[i] & 63;
    }
}

void show_now() {}

uint8_t read_key() {
    write_if_changed();
    const keys::Key key = keys::next_key(key_decoder, read_input_byte);
    if (key.kind != keys::Kind::key) {
        std::exit(130); // Ctrl-C, or the end of the keys acting as a break
    }
    return key.byte;
}

void bell() {
    std::putchar(7);
}

void console_write(const char *text) {
    std::fputs(text, stdout);
}

} // namespace platform

namespace headless {

void write_screen_if_changed() {
    platform::write_if_changed();
}

} // namespace headless
