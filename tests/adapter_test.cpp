// The emulated adapter the host backends share: mode set, DAC, and the picture it makes.
#include "platform/host/adapter.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The colour number the text picture has at (x, y) of cell (column, row).
uint8_t cell_pixel(const adapter::Picture &p, int column, int row, int x, int y) {
    // Text cells are 9 pixels wide and 16 high, so with width 720, column 2, row 1, x 3, y 4 is
    // pixel (16 * 1 + 4) * 720 + 9 * 2 + 3 = 14421.
    return p.pixels[(16 * row + y) * p.width + 9 * column + x];
}

// The text buffer holds two bytes per cell, character then attribute, in rows of 80 cells; cell
// (79, 24) starts at byte 2 * (80 * 24 + 79) = 3998.
void put_cell(int column, int row, uint8_t ch, uint8_t attribute) {
    platform::text_buffer()[2 * (80 * row + column)] = ch;
    platform::text_buffer()[2 * (80 * row + column) + 1] = attribute;
}

} // namespace

TEST(Adapter, AModeSetClearsTheScreenAndLoadsTheDefaultPalette) {
    for (uint8_t mode : {platform::mode_graphics, platform::mode_text}) {
        // Filling both buffers with 9 and changing register 0 before the mode set shows that
        // set_mode clears them and reloads the palette rather than keeping what was there.
        std::memset(platform::frame_buffer(), 9, platform::frame_bytes);
        std::memset(platform::text_buffer(), 9, platform::text_bytes);
        const uint8_t grey[3] = {1, 2, 3};
        platform::load_dac(0, 1, grey);
        platform::set_mode(mode);
        EXPECT_EQ(adapter::screen.mode, mode);
        for (int i = 0; i < platform::frame_bytes; ++i) {
            ASSERT_EQ(platform::frame_buffer()[i], 0) << i;
        }
        for (int i = 0; i < platform::text_bytes; i += 2) {
            ASSERT_EQ(platform::text_buffer()[i], ' ') << i;
            ASSERT_EQ(platform::text_buffer()[i + 1], 0x07) << i;
        }
        // The same sample of registers is checked after each of the two modes, so both mode sets
        // load the same default table.
        const struct {
            int reg;
            uint8_t r, g, b;
        } registers[] = {
            {0, 0, 0, 0},   {1, 0, 0, 42},    {6, 42, 21, 0},    {15, 63, 63, 63},
            {16, 0, 0, 0},  {23, 24, 24, 24}, {31, 63, 63, 63},  {32, 0, 0, 63},
            {40, 63, 0, 0}, {104, 0, 0, 28},  {247, 11, 12, 16}, {255, 0, 0, 0},
        };
        for (const auto &r : registers) {
            EXPECT_EQ(adapter::screen.dac[3 * r.reg], r.r) << r.reg;
            EXPECT_EQ(adapter::screen.dac[3 * r.reg + 1], r.g) << r.reg;
            EXPECT_EQ(adapter::screen.dac[3 * r.reg + 2], r.b) << r.reg;
        }
    }
}

TEST(Adapter, TheDacKeepsSixBitsAndNoRegisterPastTheLast) {
    platform::set_mode(platform::mode_graphics);
    const uint8_t rgb[6] = {70, 255, 64, 1, 2, 3};
    platform::load_dac(255, 2, rgb); // the second triple has no register
    // Only the low six bits of each value are kept: 70 gives 6, 255 gives 63 and 64 gives 0.
    EXPECT_EQ(adapter::screen.dac[765], 70 & 63);
    EXPECT_EQ(adapter::screen.dac[766], 63);
    EXPECT_EQ(adapter::screen.dac[767], 0);
    EXPECT_EQ(adapter::screen.dac[0], 0); // nothing wrapped round to register 0
}

TEST(Adapter, TheGraphicsPictureIsTheFrameThroughTheDac) {
    platform::set_mode(platform::mode_graphics);
    const uint8_t rgb[12] = {0, 1, 31, 32, 62, 63, 0, 0, 0, 0, 0, 0};
    platform::load_dac(200, 2, rgb);
    platform::frame_buffer()[319] = 200;
    platform::frame_buffer()[199 * 320] = 201;
    // The argument is the blink phase; true is the phase in which blinking cells are drawn.
    // shown_height is larger than height: 200 rows show as 240 (ratio 1.2), and in text mode 400
    // show as 540 (1.35).
    const adapter::Picture p = adapter::picture(true);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.shown_height, 240);
    EXPECT_EQ(p.colours, 256);
    // The pixels hold colour numbers, not RGB values; the colour values are looked up through
    // palette.
    EXPECT_EQ(p.pixels[319], 200);
    EXPECT_EQ(p.pixels[199 * 320], 201);
    // (v * 255 + 31) / 63: 0, 1, 31, 32, 62, 63 give 0, 4, 125, 130, 251, 255.
    const uint8_t expected[6] = {0, 4, 125, 130, 251, 255};
    EXPECT_EQ(std::memcmp(p.palette + 3 * 200, expected, 6), 0);
}

TEST(Adapter, TheTextPictureDrawsGlyphsColoursAndBlink) {
    platform::set_mode(platform::mode_text);
    put_cell(2, 1, 'A', 0x1E);   // yellow on blue
    put_cell(3, 1, 0xC4, 0x0F);  // a horizontal line: its eighth column goes on to the ninth
    put_cell(4, 1, 'B', 0x0F);   // a letter does not
    put_cell(79, 24, 'X', 0xCA); // blinking light green on red
    EXPECT_TRUE(adapter::has_blinking());
    const adapter::Picture p = adapter::picture(true);
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 400);
    EXPECT_EQ(p.shown_height, 540);
    EXPECT_EQ(p.colours, 16);
    // The palette holds 8-bit components: entry 14 is 0xff, 0xff, 0x55.
    EXPECT_EQ(std::memcmp(p.palette + 3 * 14, "\xff\xff\x55", 3), 0);
    EXPECT_EQ(std::memcmp(p.palette + 3 * 6, "\xaa\x55\x00", 3), 0); // brown, not dark yellow
    for (int y = 0; y < 16; ++y) {
        // Each glyph is 16 bytes, one per row, with bit 0x80 as the leftmost of the eight drawn
        // columns.
        const uint8_t bits = adapter::cp437_glyphs[16 * 'A' + y];
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(cell_pixel(p, 2, 1, x, y), (bits & (0x80 >> x)) ? 14 : 1) << x << "," << y;
        }
        // The ninth column of a letter's cell is background, here colour 1 of attribute 0x1E.
        ASSERT_EQ(cell_pixel(p, 2, 1, 8, y), 1);
        const uint8_t line = adapter::cp437_glyphs[16 * 0xC4 + y];
        // For character 0xC4 the ninth column repeats the eighth, which is bit 0 of the glyph row.
        ASSERT_EQ(cell_pixel(p, 3, 1, 8, y), (line & 1) ? 15 : 0) << y;
        ASSERT_EQ(cell_pixel(p, 4, 1, 8, y), 0) << y;
    }
    // Attribute 0xCA splits as blink bit 0x80, background (0xCA >> 4) & 7 = 4, and foreground 0xA
    // = 10. The count only requires the glyph to show some foreground ink.
    int ink = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            ink += cell_pixel(p, 79, 24, x, y) == 10;
        }
    }
    EXPECT_GT(ink, 10);
    // In the hidden phase a blinking cell is all background.
    const adapter::Picture hidden = adapter::picture(false);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(cell_pixel(hidden, 79, 24, x, y), 4) << x << "," << y;
        }
    }
    // A cell without the blink bit is drawn the same way in both phases.
    EXPECT_EQ(cell_pixel(hidden, 2, 1, 0, 0), cell_pixel(p, 2, 1, 0, 0));
}
