// Reading back what draw_text put on the fake screen.
#include "support/screen_text.h"

#include "assets/font.h"

#include <cstring>

namespace screen_text {

namespace {

// Glyphs are searched from index 0 up to this bound, so every loop below leaves out the last glyph
// of the font table.
constexpr int glyphs = assets::font_glyph_count - 1; // the blank glyph of the zero byte never shows

// Each glyph takes 32 bytes, one byte per pixel, in 8 rows of 4, row by row, and any non-zero byte
// is ink. For example, glyph 2 at gx 1, gy 3 is byte 64 + 12 + 1 = 77.
bool ink(int g, int gx, int gy) {
    return assets::font_glyphs[32 * g + 4 * gy + gx] != 0;
}

// A cell is 4 by 8 pixels, so column c starts at x = 4c and 80 columns span the 320-pixel width.
// The match is checked both ways: every ink pixel must be lit, and every blank pixel must be
// unlit. Pixels off the 320x200 frame are skipped, so a cell cut by the edge is judged only on its
// visible part.
bool cell_is(const uint8_t *frame, int column, int row, int g) {
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 4; ++gx) {
            const int x = 4 * column + gx, y = 8 * row + gy;
            if (x < 0 || x >= 320 || y < 0 || y >= 200) {
                continue;
            }
            // Only the exact colour 194 + gy counts as lit, so ink drawn in any other colour reads
            // as unlit and makes the cell fail to match.
            const bool lit = frame[y * 320 + x] == 194 + gy;
            if (lit != ink(g, gx, gy)) {
                return false;
            }
        }
    }
    return true;
}

// The first glyph with the same shape as glyph g.
int canonical(int g) {
    // Because the scan runs upward from 0, the lowest index with identical bytes wins, and a glyph
    // with no earlier twin maps to itself.
    for (int h = 0; h < g; ++h) {
        if (std::memcmp(assets::font_glyphs + 32 * h, assets::font_glyphs + 32 * g, 32) == 0) {
            return h;
        }
    }
    return g;
}

// Lower case is folded to upper case first. The result is the first glyph whose character matches,
// or -1 when none does.
int glyph_of(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (int g = 0; g < glyphs; ++g) {
        if (assets::font_charset[g] == c) {
            return g;
        }
    }
    return -1;
}

} // namespace

std::string row_text(const uint8_t *frame, int row) {
    std::string out;
    for (int column = 0; column < 80; ++column) {
        char c = ' ';
        for (int g = 0; g < glyphs; ++g) {
            // Only the first glyph of each shape is tried, because its twins would match the same
            // pixels. A cell therefore reads as that first character, which is the same one
            // as_drawn gives.
            if (canonical(g) == g && cell_is(frame, column, row, g)) {
                c = assets::font_charset[g];
                break;
            }
        }
        out += c;
    }
    // Trailing spaces are dropped so that a row compares equal to as_drawn's output for the same
    // text.
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::string as_drawn(const std::string &s) {
    std::string out;
    for (char c : s) {
        const int g = glyph_of(c);
        out += g < 0 ? ' ' : assets::font_charset[canonical(g)];
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Character i is checked at cell column + i. A character without a glyph leaves its cell
// unchecked, and ink pixels that fall off the frame are not checked either.
bool shows_text(const uint8_t *frame, int column, int row, const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const int g = glyph_of(text[i]);
        if (g < 0) {
            continue;
        }
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 4; ++gx) {
                const int x = 4 * (column + static_cast<int>(i)) + gx, y = 8 * row + gy;
                if (ink(g, gx, gy) && x >= 0 && x < 320 && y >= 0 && y < 200 &&
                    frame[y * 320 + x] != 194 + gy) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace screen_text
