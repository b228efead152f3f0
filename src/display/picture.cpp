// Drawing the WAD's images.
//
// A picture lump is DOOM's column-and-post format. It starts with an 8-byte header
// (width, height, left and top offsets, signed 16-bit) and a table of `width` 32-bit
// offsets, counted from the start of the lump, one per column. A column is a run of
// posts: a top row (topdelta), a pixel count, a spare byte, the pixels top to bottom and
// one more spare byte. The WAD's pictures end each column with a topdelta of 255.
//
// The decoder reads the column data, everything after the offset table, into lump_buffer
// in one go and rebases the offsets onto it. A column ends at the first topdelta on or
// below the picture's last row, or when a post has brought the row that far; pixels that
// run past the picture's height still land in the canvas (rows the blit never shows). The
// WAD is outside input, so every byte taken from lump_buffer and every canvas write is
// checked against its bounds: a column that points or runs outside the data read ends
// there, and rows from 200 on are dropped.
#include "display/picture.h"

#include "display/screen.h"
#include "platform/platform.h"
#include "wad/bytes.h"
#include "wad/wad.h"

namespace display {

uint8_t lump_buffer[lump_buffer_bytes];
uint8_t canvas[320 * 200];
int16_t patch_width;
int16_t patch_height;

namespace {

constexpr int canvas_width = 320;
constexpr int canvas_height = 200;
constexpr int header_bytes = 8;
constexpr int flat_side = 64;

int32_t column_table[canvas_width];

// Decodes column j, whose posts start at `start` in the `available` bytes of lump_buffer.
void decode_column(int16_t j, int32_t start, int32_t available) {
    for (int row = 0; row < canvas_height; ++row) {
        canvas[row * canvas_width + j] = transparent;
    }
    if (start < 0 || start >= available) {
        return;
    }
    const uint8_t *data = lump_buffer + start;
    const int32_t end = available - start;
    const int last_row = patch_height - 1;
    int32_t p = 0;
    int row = 0;
    // p grows by at least three every post, so the loop ends with the data at the latest.
    while (row < last_row && p < end) {
        row = data[p++];
        if (row >= last_row || p >= end) {
            break;
        }
        const int count = data[p];
        p += 2;
        for (int i = 0; i < count; ++i, ++row, ++p) {
            if (p >= end) {
                return;
            }
            if (row < canvas_height) {
                canvas[row * canvas_width + j] = data[p];
            }
        }
        ++p;
    }
}

} // namespace

void read_wad_bytes(uint32_t n) {
    if (n > lump_buffer_bytes) {
        n = lump_buffer_bytes;
    }
    for (uint32_t i = 0; i < n; ++i) {
        lump_buffer[i] = static_cast<uint8_t>(platform::read_byte(wad::wad_file));
    }
}

int16_t decode_patch(int16_t index) {
    if (!wad::seek_lump(index)) {
        return 1;
    }
    int32_t remaining = static_cast<int32_t>(wad::current_entry.size);
    uint8_t header[header_bytes];
    if (platform::read(wad::wad_file, header, header_bytes) != header_bytes) {
        return 1; // the lump lies past the end of the file
    }
    patch_width = bytes::s16(header, 0);
    patch_height = bytes::s16(header, 2);
    remaining -= header_bytes;
    if (patch_width < 1 || patch_height < 1 || patch_width > canvas_width ||
        patch_height > canvas_height) {
        return 1;
    }

    const int32_t table_bytes = 4 * patch_width;
    uint8_t raw[4 * canvas_width];
    if (remaining < table_bytes ||
        platform::read(wad::wad_file, raw, static_cast<uint32_t>(table_bytes)) !=
            static_cast<uint32_t>(table_bytes)) {
        return 1; // the lump is shorter than its own column table
    }
    remaining -= table_bytes;
    for (int16_t j = 0; j < patch_width; ++j) {
        column_table[j] = static_cast<int32_t>(bytes::u32(raw, 4 * j) -
                                               static_cast<uint32_t>(header_bytes + table_bytes));
    }

    const int32_t available =
        remaining < static_cast<int32_t>(lump_buffer_bytes) ? remaining : lump_buffer_bytes;
    read_wad_bytes(static_cast<uint32_t>(available));
    for (int16_t j = 0; j < patch_width; ++j) {
        decode_column(j, column_table[j], available);
    }
    return 0;
}

void draw_flat(int16_t x, int16_t y) {
    for (int16_t r = 0; r < flat_side; ++r) {
        for (int16_t c = 0; c < flat_side; ++c) {
            plot_pixel(lump_buffer[r * flat_side + c], static_cast<int16_t>(x + c),
                       static_cast<int16_t>(y + r));
        }
    }
}

void blit_canvas(int16_t x0, int16_t y0) {
    for (int16_t r = 0; r < patch_height; ++r) {
        for (int16_t c = 0; c < patch_width; ++c) {
            const uint8_t v = canvas[r * canvas_width + c];
            if (v != transparent) {
                plot_pixel(v, static_cast<int16_t>(x0 + c), static_cast<int16_t>(y0 + r));
            }
        }
    }
}

} // namespace display
