// Drawing the WAD's images.
//
// A picture lump is DOOM's column-and-post format. It starts with an 8-byte header
// (width, height, left and top offsets, signed 16-bit) and a table of `width` 32-bit
// offsets, counted from the start of the lump, one per column. A column is a run of
// posts: a top row (topdelta), a pixel count, a spare byte, the pixels top to bottom and
// one more spare byte. The WAD's pictures end each column with a topdelta of 255. (The
// layouts are in wad/formats.h.)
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
#include "wad/formats.h"
#include "wad/wad.h"

namespace display {

uint8_t lump_buffer[lump_buffer_bytes];
uint8_t canvas[320 * 200];
int16_t patch_width;
int16_t patch_height;

namespace {

using wad::flat_side;
using wad::PatchHeader;
using wad::Post;

constexpr int canvas_width = 320;
constexpr int canvas_height = 200;

int32_t column_table[canvas_width];

// Decodes column j, whose posts start at `start` in the `available` bytes of lump_buffer,
// into the column, which holds only transparent pixels.
void decode_column(int16_t j, int32_t start, int32_t available) {
    if (start < 0 || start >= available) {
        return;
    }
    const uint8_t *data = lump_buffer + start;
    const uint32_t end = static_cast<uint32_t>(available - start);
    const int last_row = patch_height - 1;
    uint32_t post = 0; // the first byte of the post
    int row = 0;
    // Every post moves on by at least four bytes, so the loop ends with the data at the
    // latest.
    while (row < last_row && post + Post::topdelta_at < end) {
        row = data[post + Post::topdelta_at];
        if (row >= last_row || post + Post::length_at >= end) {
            break;
        }
        const uint32_t count = data[post + Post::length_at];
        const uint32_t p = post + Post::pixels_at;
        // The pixels the data holds, and of them those on the canvas's rows.
        const uint32_t room = p < end ? end - p : 0;
        const uint32_t present = count < room ? count : room;
        const uint32_t shown =
            present < static_cast<uint32_t>(canvas_height - row) ? present : canvas_height - row;
        uint8_t *to = canvas + row * canvas_width + j;
        for (uint32_t i = 0; i < shown; ++i, to += canvas_width) {
            *to = data[p + i];
        }
        if (present < count) {
            return; // the column runs past the data read
        }
        row += static_cast<int>(count);
        post = p + count + Post::trailer_bytes;
    }
}

} // namespace

void read_wad_bytes(int16_t index, uint32_t at, uint32_t n) {
    if (n > lump_buffer_bytes) {
        n = lump_buffer_bytes;
    }
    wad::read_lump_part(index, at, lump_buffer, n);
}

int16_t decode_patch(int16_t index) {
    uint8_t raw_header[PatchHeader::bytes];
    if (wad::read_lump_part(index, 0, raw_header, PatchHeader::bytes) != PatchHeader::bytes) {
        return 1; // no such lump, or it lies past the end of the file
    }
    const PatchHeader header = PatchHeader::decode(raw_header);
    patch_width = header.width;
    patch_height = header.height;
    if (patch_width < 1 || patch_height < 1 || patch_width > canvas_width ||
        patch_height > canvas_height) {
        return 1;
    }

    const uint32_t table_bytes = PatchHeader::column_offset_bytes * patch_width;
    const uint32_t data_at = PatchHeader::bytes + table_bytes; // where the columns begin
    const uint32_t lump_size = wad::lump_length(index);
    // A lump shorter than its own column table, or longer than a signed 32-bit count of
    // bytes, is no picture.
    uint8_t raw[PatchHeader::column_offset_bytes * canvas_width];
    if (lump_size > 0x7FFFFFFFu || lump_size < data_at ||
        wad::read_lump_part(index, PatchHeader::bytes, raw, table_bytes) != table_bytes) {
        return 1;
    }
    for (int16_t j = 0; j < patch_width; ++j) {
        column_table[j] = static_cast<int32_t>(
            wad::read_u32(raw, PatchHeader::column_offset_bytes * j) - data_at);
    }

    const uint32_t remaining = lump_size - data_at;
    const int32_t available =
        static_cast<int32_t>(remaining < lump_buffer_bytes ? remaining : lump_buffer_bytes);
    read_wad_bytes(index, data_at, static_cast<uint32_t>(available));
    for (int row = 0; row < canvas_height; ++row) {
        __builtin_memset(canvas + row * canvas_width, transparent,
                         static_cast<uint32_t>(patch_width));
    }
    for (int16_t j = 0; j < patch_width; ++j) {
        decode_column(j, column_table[j], available);
    }
    return 0;
}

void draw_flat(int16_t x, int16_t y) {
    for (int16_t r = 0; r < flat_side; ++r) {
        plot_row(lump_buffer + r * flat_side, flat_side, x, static_cast<int16_t>(y + r));
    }
}

void blit_canvas(int16_t x0, int16_t y0) {
    for (int16_t r = 0; r < patch_height; ++r) {
        plot_row(canvas + r * canvas_width, patch_width, x0, static_cast<int16_t>(y0 + r),
                 transparent);
    }
}

} // namespace display
