// The add-on run on the fake platform: what KVELDAR.WAD holds, the maps it refuses, the
// files it keeps, and a disk that fails at any read or write.
#include "episode/addon.h"

#include "display/screen.h"
#include "episode/episode.h"
#include "main/sequence.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/wad_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace wad_image;

namespace {

episode::Outcome last_outcome;

// An add-on run with the files there are now and these keys (Enter for every key wait past
// them), the raw read or write of that number failing. Returns the exit status.
int run(const std::string &keys, long failing_read = -1, long failing_write = -1) {
    fake::reset_keeping_files(keys, failing_read, failing_write);
    display::text_column = display::text_row = 0;
    last_outcome = sequence::run(nullptr, {true, nullptr, nullptr});
    return sequence::exit_status(last_outcome);
}

// The names of a WAD image's directory, in order.
std::vector<std::string> names_of(const Bytes &wad) {
    std::vector<std::string> names;
    for (const wad::LumpEntry &entry : read_directory(wad).entries) {
        names.push_back(name_of(entry));
    }
    return names;
}

const std::vector<std::string> ten = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                      "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};

// The graphics screen's rows as the run left them, or at its last key wait in graphics
// mode when it ended on the closing text screen.
std::string screen_rows() {
    const uint8_t *frame = fake::frame;
    for (const fake::Wait &wait : fake::waits) {
        frame = fake::mode == platform::mode_text && wait.mode == platform::mode_graphics
                    ? wait.frame.data()
                    : frame;
    }
    std::string rows;
    for (int row = 0; row < 25; ++row) {
        rows += screen_text::row_text(frame, row) + "\n";
    }
    return rows;
}

} // namespace

// Two maps whole, E1M3 with a lump too few: the maps the WAD has go in whole, THINGS as
// the in-place run would write them, the rest byte for byte; the WAD is only read.
TEST(Addon, HoldsEachMapWholeWithItsObjectsChanged) {
    std::vector<Lump> lumps = whole_maps({things({3004, 2035, 1, 9}), things({3001, 2015})});
    const Bytes wad = make_wad(lumps);
    fake::files = {{"doom1.wad", {wad, true}}};
    ASSERT_EQ(run("6\r"), sequence::exit_ok) << static_cast<int>(last_outcome.status);
    ASSERT_EQ(fake::files.count("KVELDAR.WAD"), 1u);
    EXPECT_EQ(fake::files.count("KVELDAR.BAK"), 0u);
    EXPECT_EQ(fake::files.count("KVELDAR.$WD"), 0u);
    EXPECT_TRUE(fake::files["doom1.wad"].bytes == wad);
    const Bytes addon = fake::files["KVELDAR.WAD"].bytes;
    EXPECT_EQ(std::string(addon.begin(), addon.begin() + 4), "PWAD");
    std::vector<std::string> expected_names;
    for (const char *map : {"E1M1", "E1M2"}) {
        expected_names.push_back(map);
        expected_names.insert(expected_names.end(), ten.begin(), ten.end());
    }
    EXPECT_EQ(names_of(addon), expected_names);

    // The in-place run of the same setting on a copy.
    fake::files = {{"doom1.wad", {wad, false}}};
    {
        std::map<std::string, fake::File> files = std::move(fake::files);
        fake::reset();
        fake::files = std::move(files);
        fake::break_ends_process = false;
        fake::keys = "6\r";
        ASSERT_TRUE(sequence::run().ok());
    }
    const auto in_place = map_lumps(fake::files["doom1.wad"].bytes);
    const auto original = map_lumps(wad);
    const auto written = map_lumps(addon);
    ASSERT_EQ(written.size(), 2u);
    for (const auto &[name, lumps_of_map] : written) {
        EXPECT_TRUE(lumps_of_map[0] == in_place.at(name)[0]) << name;
        EXPECT_FALSE(lumps_of_map[0] == original.at(name)[0]) << name;
        for (size_t k = 1; k < 10; ++k) {
            EXPECT_TRUE(lumps_of_map[k] == original.at(name)[k]) << name << " " << ten[k];
        }
    }
}

TEST(Addon, TheFileGoesToDiskBeforeItReplacesTheOldOne) {
    fake::files = {{"doom1.wad", {make_wad(whole_maps({things({3004})})), true}}};
    ASSERT_EQ(run("3\r"), sequence::exit_ok);
    ASSERT_EQ(run("4\r"), sequence::exit_ok) << static_cast<int>(last_outcome.status);
    std::vector<std::string> order;
    for (const std::string &entry : fake::file_log) {
        if (entry.find("KVELDAR") != std::string::npos && entry.rfind("write", 0) != 0) {
            order.push_back(entry);
        }
    }
    const std::vector<std::string> expected = {
        "close KVELDAR.WAD", // checked before the menu, and again before it is replaced
        "commit KVELDAR.$WD",          "close KVELDAR.$WD",
        "close KVELDAR.WAD",           "replace KVELDAR.$WD KVELDAR.WAD",
        "commit folder of KVELDAR.WAD"};
    EXPECT_EQ(order, expected);
}

// Maps an engine could not read whole are refused before the menu, naming the map, and
// nothing is written; so is a map whose ten lumps run past the end of the WAD.
TEST(Addon, AMapThatIsNotWholeIsRefused) {
    struct Case {
        const char *what;
        void (*damage)(std::vector<Lump> &lumps);
    };
    const Case cases[] = {
        {"E1M2 without REJECT", [](std::vector<Lump> &l) { l.erase(l.begin() + 11 + 9); }},
        {"E1M2 with NODES and SEGS swapped",
         [](std::vector<Lump> &l) { std::swap(l[11 + 5], l[11 + 7]); }},
        {"E1M2 with a lump between",
         [](std::vector<Lump> &l) {
             l.insert(l.begin() + 11 + 3, Lump{"DEMO1", Bytes(4, 1)});
         }},
        {"E1M2's marker is E1M2X", [](std::vector<Lump> &l) { l[11].name = "E1M2X"; }},
    };
    for (const Case &c : cases) {
        std::vector<Lump> lumps = whole_maps({things({3004}), things({3001}), things({9})});
        c.damage(lumps);
        fake::files = {{"doom1.wad", {make_wad(lumps), true}}};
        EXPECT_EQ(run("3\r"), sequence::exit_failed) << c.what;
        EXPECT_EQ(last_outcome.status, episode::Status::map_damaged) << c.what;
        EXPECT_EQ(last_outcome.map, 2) << c.what;
        EXPECT_EQ(fake::keys_read, 0u) << c.what << ": refused before the menu";
        EXPECT_EQ(fake::files.size(), 1u) << c.what;
        EXPECT_NE(screen_rows().find(screen_text::as_drawn("map E1M2 of this WAD is not whole")),
                  std::string::npos)
            << screen_rows();
    }
    // A lump that runs past the end of the file.
    Bytes wad = make_wad(whole_maps({things({3004}), things({3001})}));
    const long blockmap = read_directory(wad).find("BLOCKMAP", 12);
    set_entry_field(wad, static_cast<size_t>(blockmap), wad::LumpEntry::size_at, 1000000);
    fake::files = {{"doom1.wad", {wad, true}}};
    EXPECT_EQ(run("3\r"), sequence::exit_failed);
    EXPECT_EQ(last_outcome.status, episode::Status::map_damaged);
    EXPECT_EQ(last_outcome.map, 2);
}

// A file named KVELDAR.WAD that this program could not have written is left alone, for any
// setting; one it wrote is replaced, or removed by setting 0.
TEST(Addon, OnlyAnAddonOfThisProgramIsReplacedOrRemoved) {
    const Bytes wad = make_wad(whole_maps({things({3004}), things({3001})}));
    fake::files = {{"doom1.wad", {wad, true}}};
    ASSERT_EQ(run("3\r"), sequence::exit_ok);
    const Bytes ours = fake::files["KVELDAR.WAD"].bytes;

    std::vector<Lump> with_demo = whole_maps({things({3004})});
    with_demo.push_back({"DEMO1", Bytes(4, 1)});
    Bytes iwad = ours;
    iwad[0] = 'I';
    Bytes short_directory = ours;
    short_directory.resize(wad::WadHeader::bytes + 5 * wad::LumpEntry::bytes);
    Bytes eleven_and_one = make_wad(whole_maps({things({1})}));
    const std::pair<const char *, Bytes> foreign[] = {
        {"empty", {}},
        {"text", Bytes{'h', 'i', '\n'}},
        {"an IWAD", iwad},
        {"a map and a demo", make_wad(with_demo)},
        {"a directory cut short", short_directory},
        {"a map without its BLOCKMAP",
         [] {
             std::vector<Lump> l = whole_maps({things({1})});
             l.pop_back();
             return make_wad(l);
         }()},
    };
    for (const auto &[what, bytes] : foreign) {
        for (const char *keys : {"3\r", "0\r"}) {
            fake::files = {{"doom1.wad", {wad, true}}, {"KVELDAR.WAD", {bytes, false}}};
            EXPECT_EQ(run(keys), sequence::exit_failed) << what;
            EXPECT_EQ(last_outcome.status, episode::Status::addon_foreign) << what;
            EXPECT_TRUE(fake::files["KVELDAR.WAD"].bytes == bytes) << what;
            EXPECT_EQ(fake::files.size(), 2u) << what;
            EXPECT_NE(
                screen_rows().find(screen_text::as_drawn("KVELDAR.WAD was not made by KVELDAR")),
                std::string::npos)
                << screen_rows();
        }
    }
    // Ours (also one of a WAD with other maps): replaced, then removed.
    fake::files = {{"doom1.wad", {wad, true}}, {"KVELDAR.WAD", {eleven_and_one, false}}};
    ASSERT_EQ(run("3\r"), sequence::exit_ok);
    EXPECT_TRUE(fake::files["KVELDAR.WAD"].bytes == ours);
    ASSERT_EQ(run("0\r"), sequence::exit_ok);
    EXPECT_EQ(fake::files.count("KVELDAR.WAD"), 0u);
    EXPECT_NE(screen_rows().find(screen_text::as_drawn("KVELDAR.WAD removed")), std::string::npos)
        << screen_rows();
    ASSERT_EQ(run("0\r"), sequence::exit_ok);
    EXPECT_NE(screen_rows().find(screen_text::as_drawn("There was no KVELDAR.WAD to remove.")),
              std::string::npos)
        << screen_rows();
    EXPECT_EQ(fake::files.size(), 1u);
}

// KVELDAR.BAK beside the WAD gives the original objects, checked as a run checks it.
TEST(Addon, StartsFromKveldarBakAndRefusesOneThatDoesNotFit) {
    const Bytes wad = make_wad(whole_maps({things({3004, 1}), things({3001})}));
    fake::files = {{"doom1.wad", {wad, false}}};
    fake::keys = "6\r";
    fake::break_ends_process = false;
    ASSERT_TRUE(sequence::run().ok()); // in place: WAD at 6, KVELDAR.BAK made
    const Bytes at_six = fake::files["doom1.wad"].bytes;
    const Bytes backup = fake::files["KVELDAR.BAK"].bytes;
    ASSERT_EQ(run("3\r"), sequence::exit_ok);
    const Bytes from_backup = fake::files["KVELDAR.WAD"].bytes;
    EXPECT_TRUE(fake::files["doom1.wad"].bytes == at_six);
    EXPECT_TRUE(fake::files["KVELDAR.BAK"].bytes == backup);
    fake::files = {{"doom1.wad", {wad, true}}};
    ASSERT_EQ(run("3\r"), sequence::exit_ok);
    EXPECT_TRUE(fake::files["KVELDAR.WAD"].bytes == from_backup);

    fake::files = {{"doom1.wad", {wad, true}}, {"KVELDAR.BAK", {Bytes(7, 0), false}}};
    EXPECT_EQ(run("3\r"), sequence::exit_failed);
    EXPECT_EQ(last_outcome.status, episode::Status::backup_mismatch);
    EXPECT_EQ(fake::files.count("KVELDAR.WAD"), 0u);
}

// With any one read or write failing, the run stops with status 1 and leaves the add-on
// there was (or none) and never a part of one; the WAD is never touched.
TEST(FailingDisk, AnAddonRunLeavesTheOldAddonOrNone) {
    const Bytes &original = freedoom();
    ASSERT_FALSE(original.empty()) << KVELDAR_FREEDOOM_WAD;
    fake::files = {{"doom1.wad", {original, true}}};
    ASSERT_EQ(run("6\r"), sequence::exit_ok);
    const Bytes old_addon = fake::files["KVELDAR.WAD"].bytes;
    const std::map<std::string, fake::File> first = {{"doom1.wad", {original, true}}};
    const std::map<std::string, fake::File> later = fake::files;
    for (const auto &[name, files] : {std::pair{"first run", first}, {"later run", later}}) {
        fake::files = files;
        ASSERT_EQ(run("3\r"), sequence::exit_ok) << name;
        const long reads = fake::raw_reads, writes = fake::raw_writes;
        ASSERT_GT(writes, 100) << name; // the 2.6 MB in blocks
        for (long n = 0; n < reads + writes; ++n) {
            const bool reading = n < reads;
            const std::string what = std::string(name) + (reading ? ", read " : ", write ") +
                                     std::to_string(reading ? n : n - reads) + " failing";
            fake::files = files;
            EXPECT_EQ(run("3\r", reading ? n : -1, reading ? -1 : n - reads), sequence::exit_failed)
                << what;
            EXPECT_EQ(fake::open_handles(), 0) << what;
            EXPECT_NE(last_outcome.file_failure.file, nullptr) << what;
            EXPECT_EQ(last_outcome.file_failure.reason, fake::io_error) << what;
            EXPECT_EQ(fake::files.count("KVELDAR.$WD"), 0u) << what;
            EXPECT_EQ(fake::files.count("KVELDAR.BAK"), 0u) << what;
            EXPECT_TRUE(fake::files["doom1.wad"].bytes == original) << what;
            if (files.count("KVELDAR.WAD") != 0) {
                EXPECT_TRUE(fake::files["KVELDAR.WAD"].bytes == old_addon) << what;
            } else {
                EXPECT_EQ(fake::files.count("KVELDAR.WAD"), 0u) << what;
            }
        }
        // The last steps failing.
        for (bool *fault : {&fake::fail_rename, &fake::fail_commit, &fake::fail_close}) {
            fake::files = files;
            std::map<std::string, fake::File> kept = std::move(fake::files);
            fake::reset();
            fake::files = std::move(kept);
            *fault = true;
            fake::break_ends_process = false;
            fake::keys = "3\r";
            last_outcome = sequence::run(nullptr, {true, nullptr, nullptr});
            EXPECT_EQ(last_outcome.status, episode::Status::addon_not_written) << name;
            EXPECT_EQ(fake::files.count("KVELDAR.$WD"), 0u) << name;
            if (files.count("KVELDAR.WAD") != 0) {
                EXPECT_TRUE(fake::files["KVELDAR.WAD"].bytes == old_addon) << name;
            } else {
                EXPECT_EQ(fake::files.count("KVELDAR.WAD"), 0u) << name;
            }
            *fault = false;
        }
    }
}
