// The screen and the text console.
#include "display/screen.h"

#include "assets/font.h"
#include "platform/platform.h"

namespace display {

int16_t text_column;
int16_t text_row;
uint8_t palette_buffer[768];

namespace {

constexpr int16_t cell_width = 4;
constexpr int16_t cell_height = 8;
// Row gy of a glyph draws in colour 194 + gy, so row 0 is 194 and row 7 is 201.
constexpr int16_t ink_colour = 194; // glyph row 0; each row below is one entry further
constexpr int16_t shadow_colour = 0;
// draw_text paints a cell black on this byte, and read_line uses it to blank its entry field and a
// backspaced cell.
constexpr uint8_t erase_cell = 219;

// Keeps the low 16 bits as a signed value, so 32767 + 1 gives -32768, matching the 16-bit
// arithmetic the cursor and number code expect.
int16_t wrap16(int value) {
    return static_cast<int16_t>(value);
}

// Blanks all 32 pixels of the cursor's cell through plot_pixel, so an off-screen cell is clipped;
// the cursor is not moved.
void paint_cell_black() {
    for (int16_t gy = 0; gy < cell_height; ++gy) {
        for (int16_t gx = 0; gx < cell_width; ++gx) {
            plot_pixel(shadow_colour, wrap16(cell_width * text_column + gx),
                       wrap16(cell_height * text_row + gy));
        }
    }
}

// Ink first, then its shadow one pixel right and down, glyph row by glyph row: a later ink
// pixel covers an earlier shadow, and a shadow covers whatever lies under it.
void draw_glyph(int16_t g) {
    const uint8_t *glyph = assets::font_glyphs + assets::font_glyph_bytes * g;
    const int16_t left = wrap16(cell_width * text_column);
    const int16_t top = wrap16(cell_height * text_row);
    // The tests are strict because the shadow reaches one column and one row past the cell: at
    // column 79, left is 316 and 316 + 4 is not below 320, so the clipped path drops the shadow at
    // x 320.
    if (left >= 0 && left + cell_width < platform::screen_width && top >= 0 &&
        top + cell_height < platform::screen_height) {
        // The cell and its shadow lie on the screen: the same pixels without the clipping.
        // The four pixels of a row unrolled: on a 386 the loop's own count and jump cost
        // more than the test of a pixel.
        uint8_t *at = platform::frame_buffer() + top * platform::screen_width + left;
        for (int16_t gy = 0; gy < cell_height; ++gy, at += platform::screen_width) {
#pragma GCC unroll 4
            for (int16_t gx = 0; gx < cell_width; ++gx) {
                if (glyph[cell_width * gy + gx] != 0) {
                    at[gx] = static_cast<uint8_t>(ink_colour + gy);
                    // One row down and one column right of the ink pixel.
                    at[platform::screen_width + gx + 1] = shadow_colour;
                }
            }
        }
        return;
    }
    // The clipped path: each pixel goes through plot_pixel, which drops what lies off the screen.
    for (int16_t gy = 0; gy < cell_height; ++gy) {
        for (int16_t gx = 0; gx < cell_width; ++gx) {
            if (glyph[cell_width * gy + gx] == 0) {
                continue;
            }
            const int16_t x = wrap16(cell_width * text_column + gx);
            const int16_t y = wrap16(cell_height * text_row + gy);
            plot_pixel(wrap16(ink_colour + gy), x, y);
            plot_pixel(shadow_colour, wrap16(x + 1), wrap16(y + 1));
        }
    }
}

} // namespace

void set_video_mode(int16_t mode) {
    platform::set_mode(static_cast<uint8_t>(mode));
}

void plot_pixel(int16_t colour, int16_t x, int16_t y) {
    if (x < 0 || x >= platform::screen_width || y < 0 || y >= platform::screen_height) {
        return;
    }
    platform::frame_buffer()[y * platform::screen_width + x] = static_cast<uint8_t>(colour);
}

void plot_row(const uint8_t *pixels, int16_t count, int16_t x, int16_t y, int16_t see_through) {
    if (y < 0 || y >= platform::screen_height) {
        return;
    }
    // Columns left of 0 are skipped and the run is cut at 320: x = -5 gives first 5; x = 300 with
    // count 30 gives end 20.
    const int32_t first = x < 0 ? -x : 0;
    int32_t end = count;
    if (x + end > platform::screen_width) {
        end = platform::screen_width - x;
    }
    // Also catches x at or past 320 and a count of zero or less, where end is not above first.
    if (first >= end) {
        return;
    }
    uint8_t *row = platform::frame_buffer() + y * platform::screen_width;
    // Any negative see_through copies the visible run in one block; otherwise each byte is
    // compared, so a value above 255 never matches.
    if (see_through < 0) {
        __builtin_memcpy(row + x + first, pixels + first, static_cast<uint32_t>(end - first));
        return;
    }
    for (int32_t i = first; i < end; ++i) {
        if (pixels[i] != see_through) {
            row[x + i] = pixels[i];
        }
    }
}

void load_dac(const uint8_t *palette) {
    platform::load_dac(0, platform::dac_entries, palette);
}

// The table is built on the first call. Filling it from the last index down lets the earliest
// charset position win for a repeated byte. A byte the charset lacks keeps 0 and returns -1.
int16_t glyph_index(int16_t c) {
    // Each byte's glyph, plus one (0: none), the first of the character set that matches.
    static uint8_t glyph_of[256];
    static bool glyph_of_made;
    if (!glyph_of_made) {
        for (int16_t i = assets::font_glyph_count - 1; i >= 0; --i) {
            glyph_of[static_cast<uint8_t>(assets::font_charset[i])] = static_cast<uint8_t>(i + 1);
        }
        glyph_of_made = true;
    }
    return static_cast<int16_t>(glyph_of[static_cast<uint8_t>(c)] - 1);
}

void draw_text(const char *text) {
    platform::text_hint(text, text_column, text_row);
    int16_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    for (int16_t i = 0; i < length; ++i) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        // Only the glyph lookup sees upper case; the control switch below tests the original byte,
        // and a control byte matters only when the charset has no glyph for it.
        const uint8_t upper = (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 'a' + 'A') : b;
        const int16_t g = glyph_index(upper);
        if (g >= 0) {
            draw_glyph(g);
            text_column = wrap16(text_column + 1);
            continue;
        }
        switch (b) {
        case 7:
            platform::bell();
            break;
        case 8:
            text_column = wrap16(text_column - 1);
            break;
        case 10:
            text_column = 0;
            text_row = wrap16(text_row + 1);
            break;
        case 13:
            text_column = 0;
            break;
        case erase_cell:
            paint_cell_black();
            text_column = wrap16(text_column + 1);
            break;
        // An unknown byte leaves its cell untouched but still takes a column.
        default:
            text_column = wrap16(text_column + 1);
            break;
        }
    }
}

int16_t read_line(int16_t limit, char *buffer) {
    static const char erase[2] = {static_cast<char>(erase_cell), 0};
    static const char back_and_erase[4] = {'\b', static_cast<char>(erase_cell), '\b', 0};
    // Blanks the limit - 1 cells of the field, then returns the cursor to its start; limit 7 gives
    // six cells.
    for (int16_t i = 0; i < limit - 1; ++i) {
        draw_text(erase);
    }
    text_column = wrap16(text_column - (limit - 1));

    int16_t n = 0;
    for (;;) {
        if (n == limit - 1) {
            buffer[n] = 0;
            draw_text("\n");
            return 0;
        }
        const uint8_t k = platform::read_key();
        // Stored before the switch, so a dropped Ctrl-G or a backspace leaves a byte at n that the
        // next key overwrites.
        buffer[n] = static_cast<char>(k);
        switch (k) {
        case 7:
            // A typed Ctrl-G is dropped; the next key overwrites it.
            break;
        case 8:
            buffer[n] = ' ';
            // Net effect is n - 1. At n = 0 the clamp keeps n at 0 and draws nothing; otherwise
            // the cursor steps back and the cell is blanked.
            n = wrap16(n - 2);
            if (n < -1) {
                n = -1;
            } else {
                draw_text(back_and_erase);
            }
            ++n;
            break;
        case 13:
            buffer[n] = 0;
            draw_text("\n");
            return 0;
        case ' ':
            draw_text(erase);
            ++n;
            break;
        default: {
            const char one[2] = {static_cast<char>(k), 0};
            draw_text(one);
            ++n;
            break;
        }
        }
    }
}

// Digits are built backwards from text[10]; zero gives "0", and 4294967295 fills all ten places.
// For example, 305 starts at text + 7.
char *decimal_text(uint32_t value, char (&text)[11]) {
    char *at = text + 10;
    *at = 0;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return at;
}

int16_t read_number() {
    static char line[100];
    read_line(7, line);

    int16_t len = 0;
    while (line[len] != 0) {
        ++len;
    }
    if (len == 0) {
        return -1;
    }
    int16_t last = wrap16(len - 1);
    const bool negative = line[0] == '-';
    // The shift moves the terminator too. "-5" leaves last at 0 and returns -1; "-" alone leaves
    // last at -1, so the loop never runs and the result is 0.
    if (negative) {
        for (int16_t i = 1; i <= len; ++i) {
            line[i - 1] = line[i];
        }
        --last;
        if (last == 0) {
            return -1;
        }
    }
    // No digit test: any byte counts as its code minus '0', and the sums wrap in 16 bits.
    int16_t result = 0;
    // Each byte is scaled by 10 to the power of last - i through repeated multiplication: "123"
    // gives 100 + 20 + 3. "999999" wraps to 16959.
    for (int16_t i = 0; i <= last; ++i) {
        int16_t d = wrap16(static_cast<uint8_t>(line[i]) - '0');
        for (int16_t t = 0; t < last - i; ++t) {
            d = wrap16(d * 10);
        }
        result = wrap16(result + d);
    }
    return negative ? wrap16(-result) : result;
}

void show_closing_screen() {
    set_video_mode(platform::mode_text);
    uint8_t *cells = platform::text_buffer();
    // The image is copied byte for byte into text memory, then a key is awaited.
    for (int i = 0; i < assets::closing_screen_bytes; ++i) {
        cells[i] = assets::closing_screen_image[i];
    }
    platform::read_key();
}

} // namespace display
