// The window scaling: where the picture goes, how high each of its rows is shown, and
// that drawing a box writes exactly the window pixels it names.
#include "platform/host/scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// How many window pixels each source pixel of an axis covers, blends counted by weight.
std::vector<double> shown_sizes(const scale::Axis &axis) {
    std::vector<double> sizes(static_cast<size_t>(axis.source_size));
    for (size_t i = 0; i < static_cast<size_t>(axis.shown_size); ++i) {
        sizes[axis.first[i]] += (256 - axis.weight[i]) / 256.0;
        sizes[axis.second[i]] += axis.weight[i] / 256.0;
    }
    return sizes;
}

} // namespace

TEST(Scale, PictureTakesTheLargest43BoxWholeWhereThatLosesLittle) {
    const struct {
        int window_width, window_height, width, shown_height;
        scale::Rect expected;
    } cases[] = {
        {960, 720, 320, 240, {0, 0, 960, 720}},       // the default window: 3x
        {1000, 720, 320, 240, {20, 0, 960, 720}},     // wider: bars left and right
        {1100, 800, 320, 240, {70, 40, 960, 720}},    // 3.33x fits, 3x loses a tenth
        {1900, 1000, 320, 240, {310, 20, 1280, 960}}, // 4.17x fits, 4x
        {700, 500, 320, 240, {30, 10, 640, 480}},
        {1919, 1079, 720, 540, {240, 0, 1438, 1079}}, // text: 1x would lose half
        {300, 200, 320, 240, {17, 0, 266, 200}},      // smaller than the picture
    };
    for (const auto &c : cases) {
        const scale::Rect r =
            scale::picture_rect(c.window_width, c.window_height, c.width, c.shown_height);
        EXPECT_EQ(r.x, c.expected.x) << c.window_width << "x" << c.window_height;
        EXPECT_EQ(r.y, c.expected.y) << c.window_width << "x" << c.window_height;
        EXPECT_EQ(r.width, c.expected.width) << c.window_width << "x" << c.window_height;
        EXPECT_EQ(r.height, c.expected.height) << c.window_width << "x" << c.window_height;
    }
}

// Every row of the picture shown the same height, to within `spread` of a pixel (straight
// nearest-neighbour scaling would be 0.4 off at 3.6 rows a row); at most one blended
// window row between two rows of the picture; none at an exact multiple.
TEST(Scale, RowsKeepTheirHeightWithOneBlendedRowAtMost) {
    const struct {
        int rows, shown;
        double spread;
    } cases[] = {
        {200, 720, 0.07},                 // the 320x200 screen in the default window
        {200, 1080, 0.07},                // full HD
        {400, 1080, 0.08},                // the text screen in full HD
        {320, 1000, 0.11},                // columns, across a 1000-pixel box
        {200, 240, 0.2},                  // the smallest factors blend more
        {400, 540, 0.3},   {200, 600, 0}, // exact multiples
        {320, 960, 0},     {720, 1440, 0}, {200, 200, 0},
    };
    for (const auto &c : cases) {
        scale::Axis axis;
        axis.plan(c.rows, c.shown);
        const double height = static_cast<double>(c.shown) / c.rows;
        const std::vector<double> sizes = shown_sizes(axis);
        for (size_t row = 0; row < sizes.size(); ++row) {
            EXPECT_NEAR(sizes[row], height, c.spread + 1e-9)
                << c.rows << " rows as " << c.shown << ": row " << row;
        }
        std::vector<int> blended(static_cast<size_t>(c.rows));
        for (size_t i = 0; i < static_cast<size_t>(c.shown); ++i) {
            if (axis.first[i] != axis.second[i] && axis.weight[i] != 0) {
                EXPECT_EQ(axis.second[i], axis.first[i] + 1) << "window row " << i;
                ++blended[axis.first[i]];
            } else if (c.spread == 0) {
                EXPECT_EQ(axis.first[i], i * c.rows / c.shown) << "window row " << i;
            }
        }
        for (size_t row = 0; row < blended.size(); ++row) {
            EXPECT_LE(blended[row], c.spread == 0 ? 0 : 1)
                << c.rows << " rows as " << c.shown << ": below row " << row;
        }
    }
}

TEST(Scale, DrawWritesTheBoxAndNothingElse) {
    // A 2x2 source shown 3x in a 10x8 window at (2, 1): window pixels 2..7 x 1..6.
    const uint32_t source[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    constexpr uint32_t untouched = 0xDEADBEEF;
    std::vector<uint32_t> window(10 * 8, untouched);
    scale::Scaler scaler;
    scaler.plan(2, 2, scale::Rect{2, 1, 6, 6});

    // Only the lower right source pixel: its 3x3 window pixels.
    const scale::Rect one = scaler.draw(source, 1, 1, 2, 2, window.data(), 10 * 4);
    EXPECT_EQ(one.x, 5);
    EXPECT_EQ(one.y, 4);
    EXPECT_EQ(one.width, 3);
    EXPECT_EQ(one.height, 3);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 5 && x < 8 && y >= 4 && y < 7;
            EXPECT_EQ(window[static_cast<size_t>(10 * y + x)], inside ? 0x44444444 : untouched)
                << x << "," << y;
        }
    }

    // The whole source: sharp 3x3 blocks, the border left alone.
    scaler.draw(source, 0, 0, 2, 2, window.data(), 10 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 8 && y >= 1 && y < 7;
            const uint32_t expected = inside ? source[2 * ((y - 1) / 3) + (x - 2) / 3] : untouched;
            EXPECT_EQ(window[static_cast<size_t>(10 * y + x)], expected) << x << "," << y;
        }
    }
}

TEST(Scale, BlendMixesEachByteByItsWeight) {
    // Two source columns shown as three window columns: the middle one lies half on each.
    const uint32_t source[2] = {0xFF000000, 0x00FF80FE};
    uint32_t window[3] = {};
    scale::Scaler scaler;
    scaler.plan(2, 1, scale::Rect{0, 0, 3, 1});
    scaler.draw(source, 0, 0, 2, 1, window, 3 * 4);
    EXPECT_EQ(window[0], source[0]);
    EXPECT_EQ(window[2], source[1]);
    const int w = scaler.across().weight[1];
    EXPECT_EQ(w, 128);
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (source[0] >> shift) & 0xFF;
        const int b = (source[1] >> shift) & 0xFF;
        EXPECT_EQ(static_cast<int>((window[1] >> shift) & 0xFF), (a * (256 - w) + b * w) >> 8)
            << "byte at bit " << shift;
    }
}
