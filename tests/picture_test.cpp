// Flats, pictures and the title, on built lumps in the fake file system.
#include "display/picture.h"

#include "display/screen.h"
#include "display/title.h"
#include "platform/host/adapter.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/wad_image.h"
#include "wad/wad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace display;
using namespace wad_image;

namespace {

void open_lumps(const std::vector<Lump> &lumps) {
    fake::files["doom1.wad"].bytes = make_wad(lumps);
    ASSERT_EQ(wad::open_wad(), 0);
}

uint8_t canvas_at(int row, int column) {
    return canvas[row * 320 + column];
}

// A picture lump with its header's width and height set apart from its columns.
Bytes with_size(Bytes picture_lump, int16_t width, int16_t height) {
    put16(picture_lump, wad::PatchHeader::width_at, static_cast<uint16_t>(width));
    put16(picture_lump, wad::PatchHeader::height_at, static_cast<uint16_t>(height));
    return picture_lump;
}

} // namespace

TEST(DecodePatch, RejectedSizesLeaveCanvasAndBufferAlone) {
    const Bytes one_column = picture(1, 4, {{{0, {7, 7}}}});
    const int16_t sizes[][2] = {{0, 4}, {-1, 4}, {321, 4}, {1, 0}, {1, -5}, {1, 201}};
    for (const auto &size : sizes) {
        open_lumps({{"PIC", with_size(one_column, size[0], size[1])}});
        std::memset(canvas, 33, sizeof canvas);
        std::memset(lump_buffer, 44, sizeof lump_buffer);
        EXPECT_EQ(decode_patch(0), 1) << size[0] << "x" << size[1];
        EXPECT_EQ(patch_width, size[0]); // stored before the check
        EXPECT_EQ(patch_height, size[1]);
        for (uint8_t v : canvas) {
            ASSERT_EQ(v, 33);
        }
        for (uint8_t v : lump_buffer) {
            ASSERT_EQ(v, 44);
        }
        wad::close_wad();
    }
}

TEST(DecodePatch, FullScreenPictureIsAccepted) {
    std::vector<std::vector<Post>> columns(320, std::vector<Post>{{0, Bytes(20, 9)}});
    columns[319] = {{0, {12}}, {180, Bytes(19, 13)}};
    open_lumps({{"PIC", picture(320, 200, columns)}});
    ASSERT_EQ(decode_patch(0), 0);
    EXPECT_EQ(canvas_at(0, 0), 9);
    EXPECT_EQ(canvas_at(0, 319), 12);
    EXPECT_EQ(canvas_at(198, 319), 13);
}

TEST(DecodePatch, HeightOneDrawsNothing) {
    open_lumps({{"PIC", picture(2, 1, {{{0, {5}}}, {{0, {6}}}})}});
    std::memset(canvas, 0, sizeof canvas);
    ASSERT_EQ(decode_patch(0), 0);
    for (int row = 0; row < 200; ++row) {
        EXPECT_EQ(canvas_at(row, 0), 255);
        EXPECT_EQ(canvas_at(row, 1), 255);
    }
}

TEST(DecodePatch, PostsAndTheLastRow) {
    // Height 10, so the last row is 9.
    open_lumps({{"PIC", picture(5, 10,
                                {
                                    {{9, {21}}},                // starts on the last row
                                    {{7, {22, 22}}},            // reaches the last row
                                    {{0, {23, 23}}, {4, {24}}}, // short post: the next is read
                                    {{0, {25, 25, 25, 25, 25, 25, 25, 25}}, {9, {26}}},
                                    {{6, {27, 27, 27, 27, 27, 27}}}, // runs past the picture
                                })}});
    std::memset(canvas, 0, sizeof canvas);
    ASSERT_EQ(decode_patch(0), 0);
    EXPECT_EQ(canvas_at(9, 0), 255);
    EXPECT_EQ(canvas_at(7, 1), 22);
    EXPECT_EQ(canvas_at(8, 1), 22);
    EXPECT_EQ(canvas_at(1, 2), 23);
    EXPECT_EQ(canvas_at(4, 2), 24);
    EXPECT_EQ(canvas_at(7, 3), 25);  // ends on row 7 = height - 3: the next post is read...
    EXPECT_EQ(canvas_at(9, 3), 255); // ...and starts on the last row, so it is not drawn
    EXPECT_EQ(canvas_at(11, 4), 27); // pixels past the last row still land in the canvas
    EXPECT_EQ(canvas_at(12, 4), 255);
    EXPECT_EQ(canvas_at(150, 4), 255);
    EXPECT_EQ(canvas_at(0, 5), 0); // columns from width on keep what they had
}

TEST(DecodePatch, ALongPostEndsTheColumn) {
    // Height 10: a post whose last pixel is on row 8 = height - 2 ends the column, so the
    // post after it, which would paint row 5, is not read.
    open_lumps({{"PIC", picture(1, 10, {{{0, Bytes(9, 30)}, {5, {31}}}})}});
    ASSERT_EQ(decode_patch(0), 0);
    EXPECT_EQ(canvas_at(5, 0), 30);
    EXPECT_EQ(canvas_at(8, 0), 30);
    EXPECT_EQ(canvas_at(9, 0), 255);
}

namespace {

// A one-column picture whose column data is `data`, the column starting at its first byte.
Bytes one_column(int16_t height, const Bytes &data) {
    Bytes lump = picture(1, height, {{}});
    lump.pop_back(); // the column's end marker: the column is `data` alone
    lump.insert(lump.end(), data.begin(), data.end());
    return lump;
}

} // namespace

TEST(DecodePatch, MalformedColumnsStayInBounds) {
    struct Case {
        const char *what;
        Bytes lump;
        int16_t result;
        std::vector<std::pair<int, uint8_t>> column0; // (row, value) in canvas column 0
    };
    Bytes bad_offsets = picture(2, 50, {{{0, {1}}}, {{0, {2}}}});
    put32(bad_offsets, wad::PatchHeader::bytes, 0xFFFFFFF0u); // before the column data
    put32(bad_offsets, wad::PatchHeader::bytes + 4, 70000);   // past the column data
    Bytes huge = picture(1, 200, {{{0, {3}}}});
    huge.resize(80000, 0);
    const Case cases[] = {
        {"offsets outside the data", bad_offsets, 0, {{0, 255}, {1, 255}}},
        {"a column that never ends", one_column(200, Bytes(3000, 0)), 0, {{0, 255}}},
        {"a post past the data", one_column(200, {0, 250, 0, 1, 2}), 0, {{0, 1}, {1, 2}, {2, 255}}},
        {"a post past canvas row 199",
         picture(1, 200, {{{190, Bytes(60, 8)}}}),
         0,
         {{189, 255}, {190, 8}, {199, 8}}},
        {"column data over 64000 bytes", huge, 0, {{0, 3}, {1, 255}}},
        {"a lump shorter than its column table", Bytes{4, 0, 4, 0, 0, 0, 0, 0, 12, 0}, 1, {}},
        {"a lump shorter than its header", Bytes{1, 0}, 1, {}},
    };
    for (const Case &c : cases) {
        open_lumps({{"PIC", c.lump}});
        EXPECT_EQ(decode_patch(0), c.result) << c.what;
        for (const auto &[row, value] : c.column0) {
            EXPECT_EQ(canvas_at(row, 0), value) << c.what << ", row " << row;
        }
        if (c.result == 0) {
            blit_canvas(0, 0);
        }
        wad::close_wad();
    }
}

TEST(DecodePatch, MissingOrOutsideLumpsAreSkipped) {
    open_lumps({{"PIC", picture(1, 4, {{{0, {7}}}})}});
    std::memset(canvas, 33, sizeof canvas);
    EXPECT_EQ(decode_patch(-1), 1);
    EXPECT_EQ(decode_patch(1), 1);
    EXPECT_EQ(canvas_at(0, 0), 33);
    wad::close_wad();

    Bytes image = make_wad({{"PIC", picture(1, 4, {{{0, {7}}}})}});
    set_entry_field(image, 0, wad::LumpEntry::filepos_at,
                    static_cast<uint32_t>(image.size() + 100)); // past the end
    fake::files["doom1.wad"].bytes = image;
    ASSERT_EQ(wad::open_wad(), 0);
    EXPECT_EQ(decode_patch(0), 1);
}

TEST(DrawFlat, DrawsEveryColourAndClips) {
    std::memset(lump_buffer, 255, 4096);
    lump_buffer[0] = 7;
    draw_flat(256, 192);
    EXPECT_EQ(fake::pixel(256, 192), 7);
    EXPECT_EQ(fake::pixel(319, 199), 255); // colour 255 is drawn in flats
    EXPECT_EQ(fake::pixel(255, 192), 0);
    EXPECT_EQ(fake::pixel(256, 191), 0);
}

TEST(BlitCanvas, LeavesOutColour255) {
    open_lumps({{"PIC", picture(2, 3, {{{0, {5, 255, 6}}}, {{1, {7}}}})}});
    ASSERT_EQ(decode_patch(0), 0);
    std::memset(fake::frame, 40, sizeof fake::frame);
    blit_canvas(318, 198);
    EXPECT_EQ(fake::pixel(318, 198), 5);
    EXPECT_EQ(fake::pixel(318, 199), 40); // a pixel of colour 255 is never drawn
    EXPECT_EQ(fake::pixel(319, 198), 40); // transparent above the post
    EXPECT_EQ(fake::pixel(319, 199), 7);
}

namespace {

// A title WAD: a palette whose palette 7 is recognisable, the floor, the four DEM1 flats
// and five pictures of distinct sizes and colours.
std::vector<Lump> title_lumps() {
    Bytes playpal(14 * 768);
    for (size_t i = 0; i < playpal.size(); ++i) {
        playpal[i] = static_cast<uint8_t>(i / 768 * 10 + i % 7);
    }
    const auto solid = solid_picture;
    return {
        {"PLAYPAL", playpal},           {"FLOOR4_8", flat(11)},
        {"DEM1_1", flat(21)},           {"DEM1_2", flat(22)},
        {"DEM1_3", flat(23)},           {"DEM1_4", flat(24)},
        {"SHTGD0", solid(255, 30, 31)}, {"M_DOOM", solid(100, 120, 32)},
        {"M_NMARE", solid(40, 10, 33)}, {"BOSSE8", solid(30, 50, 34)},
        {"BOSSF1", solid(20, 40, 35)},
    };
}

} // namespace

TEST(Title, PaletteSevenWithBlackLastEntry) {
    open_lumps(title_lumps());
    load_title_palette();
    EXPECT_EQ(palette_buffer[0], 70); // bytes copied unscaled
    EXPECT_EQ(palette_buffer[5], 70 + 5);
    EXPECT_EQ(palette_buffer[764], (7 * 768 + 764) % 7 + 70);
    EXPECT_EQ(palette_buffer[765], 0);
    EXPECT_EQ(palette_buffer[767], 0);
    EXPECT_EQ(fake::dac[5], (70 + 5) & 63); // the DAC keeps the low six bits
    EXPECT_EQ(fake::dac[767], 0);
}

TEST(Title, ShortPlaypalLeavesZerosAndAnOversizedOneIsCut) {
    Bytes short_palette(7 * 768 + 6, 50);
    open_lumps({{"PLAYPAL", short_palette}});
    load_title_palette();
    EXPECT_EQ(palette_buffer[5], 50);
    EXPECT_EQ(palette_buffer[6], 0);
    wad::close_wad();

    open_lumps({{"PLAYPAL", Bytes(20000, 9)}});
    load_title_palette();
    EXPECT_EQ(palette_buffer[0], 9);
}

TEST(Title, ElementsArePlacedByTheirSizes) {
    open_lumps(title_lumps());
    fake::mode = 0x13;
    load_title_palette();
    draw_title();
    EXPECT_EQ(text_column, 0);
    EXPECT_EQ(text_row, 0);
    EXPECT_EQ(fake::pixel(0, 0), 11);     // floor
    EXPECT_EQ(fake::pixel(319, 199), 11); // the tiles reach every corner
    EXPECT_EQ(fake::pixel(96, 63), 21);   // the DEM1 square starts on row 63
    EXPECT_EQ(fake::pixel(223, 63), 22);
    EXPECT_EQ(fake::pixel(100, 127), 23);
    EXPECT_EQ(fake::pixel(223, 127), 24);
    EXPECT_EQ(fake::pixel(96, 62), 11);
    // SHTGD0 255 wide: x from 160 - 127 = 33, bottom row on 199.
    EXPECT_EQ(fake::pixel(33, 195), 31);
    EXPECT_EQ(fake::pixel(32, 195), 11);
    EXPECT_EQ(fake::pixel(60, 170), 31);
    EXPECT_EQ(fake::pixel(60, 169), 11);
    // M_DOOM 100x120 at (110, 110), cut at the bottom; M_NMARE 40x10 at (140, 176).
    EXPECT_EQ(fake::pixel(110, 110), 32);
    EXPECT_EQ(fake::pixel(209, 165), 32);
    EXPECT_EQ(fake::pixel(140, 176), 33);
    EXPECT_EQ(fake::pixel(179, 185), 33);
    EXPECT_EQ(fake::pixel(210, 110), 22);
    // BOSSE8 30x50 at (20, 140); BOSSF1 20x40 at (280, 150).
    EXPECT_EQ(fake::pixel(20, 140), 34);
    EXPECT_EQ(fake::pixel(49, 189), 34);
    EXPECT_EQ(fake::pixel(280, 150), 35);
    EXPECT_EQ(fake::pixel(299, 189), 35);
    EXPECT_EQ(fake::pixel(300, 189), 11);
    EXPECT_TRUE(screen_text::shows_text(fake::frame, 59, 23, "QIRN"));
}

TEST(Title, MissingAndBrokenElementsAreSkipped) {
    std::vector<Lump> lumps = title_lumps();
    lumps.erase(lumps.begin() + 1);                  // no FLOOR4_8
    lumps[5].data = with_size(lumps[5].data, 0, 30); // SHTGD0 rejected
    open_lumps(lumps);
    load_title_palette();
    draw_title();
    EXPECT_EQ(fake::pixel(0, 0), 0);      // no floor
    EXPECT_EQ(fake::pixel(33, 199), 0);   // no SHTGD0
    EXPECT_EQ(fake::pixel(110, 110), 32); // the pictures after it still come
    EXPECT_EQ(fake::pixel(280, 150), 35);
    EXPECT_TRUE(screen_text::shows_text(fake::frame, 59, 23, "QIRN"));
    EXPECT_NE(fake::console.find("Error, not found.\n"), std::string::npos);
}

TEST(Title, WithoutPlaypalTheDefaultPaletteStays) {
    platform::set_mode(platform::mode_graphics);
    uint8_t defaults[768];
    adapter::default_palette(defaults);
    open_lumps({{"FLOOR4_8", flat(11)}});
    load_title_palette();
    draw_title();
    EXPECT_EQ(std::memcmp(fake::dac, defaults, sizeof defaults), 0);
}

TEST(Title, TheFloorCoversEveryPixel) {
    open_lumps({{"FLOOR4_8", flat(11)}});
    draw_title();
    // Everything is floor but the "QIRN" cells (column 59, row 23) and their shadows.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (x >= 236 && x <= 252 && y >= 184 && y <= 192) {
                continue;
            }
            ASSERT_EQ(fake::pixel(x, y), 11) << x << "," << y;
        }
    }
}

TEST(Title, LargePicturesAreCutAtTheScreenEdges) {
    struct Case {
        const char *name;
        int16_t w, h;
        int visible_left, visible_right, visible_top, visible_bottom;
    };
    const Case cases[] = {
        {"SHTGD0", 320, 190, 0, 319, 10, 199},    // the full width, bottom row on 199
        {"M_DOOM", 100, 120, 110, 209, 110, 199}, // cut at the bottom
        {"M_NMARE", 41, 30, 140, 180, 176, 199},  // 41 / 2 = 20
        {"BOSSE8", 310, 195, 20, 319, 0, 189},    // cut at the top and the right
        {"BOSSF1", 310, 195, 0, 299, 0, 189},     // cut at the top and the left
    };
    for (const Case &c : cases) {
        open_lumps({{c.name, solid_picture(c.w, c.h, 77)}});
        std::memset(fake::frame, 0, sizeof fake::frame);
        draw_title();
        int left = 320, right = -1, top = 200, bottom = -1;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (fake::pixel(x, y) == 77) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_EQ(left, c.visible_left) << c.name;
        EXPECT_EQ(right, c.visible_right) << c.name;
        EXPECT_EQ(top, c.visible_top) << c.name;
        EXPECT_EQ(bottom, c.visible_bottom) << c.name;
        wad::close_wad();
    }
}
