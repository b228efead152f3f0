// End to end: kveldar-headless in scratch folders, on a copy of the Freedoom WAD and on
// built WADs, checked through the files and screens it leaves.
#include "support/headless_run.h"
#include "support/screen_text.h"
#include "support/wad_image.h"

#include <gtest/gtest.h>

#include <map>

using namespace headless_run;
using screen_text::shows_text;
using wad::ThingRecord;
using wad_image::backup_of;
using wad_image::things_lumps;

namespace {

// The type of the THINGS record that starts at byte `at` of a WAD image.
int16_t type_at(const Bytes &wad, size_t at) {
    return wad::read_s16(wad.data(), static_cast<uint32_t>(at + ThingRecord::type_at));
}

// Checks that `after` differs from `before` only in the type fields of the nine THINGS
// lumps, and that protected objects kept their types.
void expect_only_types_changed(const Bytes &before, const Bytes &after, const std::string &what) {
    ASSERT_EQ(before.size(), after.size()) << what;
    std::vector<bool> may_change(before.size(), false);
    for (const auto &[offset, size] : things_lumps(before)) {
        for (uint32_t k = 0; k + ThingRecord::bytes <= size; k += ThingRecord::bytes) {
            may_change[offset + k + ThingRecord::type_at] = true;
            may_change[offset + k + ThingRecord::type_at + 1] = true;
            const int16_t type = type_at(before, offset + k);
            if ((type >= 1 && type <= 6) || type == 13) {
                EXPECT_EQ(type_at(after, offset + k), type) << what;
            }
        }
    }
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i] && !may_change[i]) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0u) << what << ": bytes outside the type fields changed";
}

} // namespace

TEST(Headless, WithoutAWadShowsTheErrorAndEndsWithStatusOne) {
    const fs::path dir = scratch();
    const Outcome run = run_in(dir, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.screens, 1);
    const Png png = read_png(screen(dir, 1));
    EXPECT_EQ(png.width, 320);
    EXPECT_TRUE(shows_text(png.pixels.data(), 0, 0, "Error opening .WAD file."));
    EXPECT_EQ(run.out, "");
}

TEST(Headless, FreedoomTitleMenuClosingLinesAndTextScreen) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    const Outcome run = run_in(dir, "3\r\n\r\n\r\n"); // CR LF is one Enter
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ""); // every lump was found
    ASSERT_EQ(run.screens, 4);

    // The first screen: the title under the welcome text and the menu, in palette 7.
    const Png first = read_png(screen(dir, 1));
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 200);
    EXPECT_TRUE(
        shows_text(first.pixels.data(), 0, 0,
                   "Welcome to DOOM VARKSHADE\", this program will make DOOM even harder!"));
    EXPECT_TRUE(shows_text(first.pixels.data(), 0, 12, "Enter a number : "));
    EXPECT_TRUE(shows_text(first.pixels.data(), 59, 23, "QIRN"));
    const Bytes &wad = freedoom();
    const wad_image::Directory directory = wad_image::read_directory(wad);
    const long playpal_index = directory.find("PLAYPAL");
    ASSERT_GE(playpal_index, 0);
    const uint32_t playpal = directory.entries[playpal_index].filepos;
    ASSERT_EQ(first.palette.size(), 768u);
    for (int i = 0; i < 765; ++i) {
        const uint8_t v = wad[playpal + 5376 + i] & 63;
        ASSERT_EQ(first.palette[i], (v * 255 + 31) / 63) << "component " << i;
    }
    EXPECT_EQ(first.palette[765] + first.palette[766] + first.palette[767], 0);
    std::map<uint8_t, int> colours;
    for (uint8_t p : first.pixels) {
        ++colours[p];
    }
    EXPECT_GT(colours.size(), 50u) << "the title is a picture, not a plain screen";

    const Png closing = read_png(screen(dir, 3));
    EXPECT_TRUE(shows_text(closing.pixels.data(), 0, 24,
                           "Read KVELDAR.DOC for the settings and how to undo them."));
    const Png text = read_png(screen(dir, 4));
    EXPECT_EQ(text.width, 720);
    EXPECT_EQ(text.height, 400);
    EXPECT_EQ(text.palette.size(), 48u);
}

TEST(Headless, EndOfInputActsAsABreak) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    const Outcome run = run_in(dir, "");
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.screens, 1); // the menu, written at the wait; nothing after the break
    EXPECT_TRUE(fs::exists(dir / "KVELDAR.BAK"));
    EXPECT_EQ(read_file(dir / "doom1.wad"), freedoom());
}

TEST(Headless, CtrlCInTheInputActsAsABreak) {
    // Given the keys of a whole run with Ctrl-C (byte 3) typed after the number, the run
    // ends there: nothing after it is read and the WAD stays as it was.
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    const Outcome run = run_in(dir, "3\x03\r\r\r");
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(read_file(dir / "doom1.wad"), freedoom());
}

TEST(Headless, EverySettingOnFreedoomAndZeroAfterEach) {
    const fs::path dir = scratch();
    const Bytes &original = freedoom();
    write_file(dir / "doom1.wad", original);
    std::map<int, Bytes> results;
    for (int setting : {-1, 1, 2, 3, 4, 5, 6}) {
        const std::string what = "setting " + std::to_string(setting);
        ASSERT_EQ(run_in(dir, std::to_string(setting) + "\n\n\n").status, 0) << what;
        results[setting] = read_file(dir / "doom1.wad");
        expect_only_types_changed(original, results[setting], what);
        EXPECT_NE(results[setting], original) << what;
        ASSERT_EQ(run_in(dir, "0\n\n\n").status, 0) << what;
        EXPECT_EQ(read_file(dir / "doom1.wad"), original) << "0 after " << what;
    }
    // The backup holds the whole records of the nine maps, in order.
    EXPECT_EQ(read_file(dir / "KVELDAR.BAK"), backup_of(original));

    // Easy: no monster left, only barrels where monsters stood.
    for (const auto &[offset, size] : things_lumps(original)) {
        for (uint32_t k = 0; k + ThingRecord::bytes <= size; k += ThingRecord::bytes) {
            const int16_t type = type_at(results[-1], offset + k);
            for (int16_t monster : {3004, 9, 3001, 3002, 58, 3003}) {
                EXPECT_NE(type, monster);
            }
        }
    }
    // Settings do not build on each other: 3 after 6 equals 3 on the untouched WAD.
    ASSERT_EQ(run_in(dir, "6\n\n\n").status, 0);
    ASSERT_EQ(run_in(dir, "3\n\n\n").status, 0);
    EXPECT_EQ(read_file(dir / "doom1.wad"), results[3]);
}

TEST(Headless, ARefusedRunLeavesTheWadAsItWas) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    write_file(dir / "KVELDAR.BAK", Bytes(1234, 0));
    const Outcome run = run_in(dir, "3\n\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir / "doom1.wad"), freedoom());
    EXPECT_EQ(read_file(dir / "KVELDAR.BAK"), Bytes(1234, 0));
    ASSERT_EQ(run.screens, 1);
    const Png png = read_png(screen(dir, 1));
    uint32_t needed = 0;
    for (const auto &[offset, size] : things_lumps(freedoom())) {
        needed += size / 10 * 10;
    }
    EXPECT_TRUE(
        shows_text(png.pixels.data(), 0, 2,
                   "Error: KVELDAR.BAK does not fit this WAD: it holds 1234 bytes, the maps"));
    EXPECT_TRUE(shows_text(png.pixels.data(), 0, 3,
                           "of this WAD need " + std::to_string(needed) +
                               ". It may belong to another WAD or be cut short."));
}
