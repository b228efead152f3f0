// The backup file and the passes, on small built WADs in the fake file system.
#include "episode/episode.h"

#include "display/screen.h"
#include "episode/rules.h"
#include "main/sequence.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/wad_image.h"
#include "wad/wad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace wad_image;
using episode::Status;
using wad::ThingRecord;

namespace {

// Record types for the sample maps; 3001 and 3004 are also in the monster lists that the
// easy-setting tests check against.
constexpr int16_t weapon = 2001, imp = 3001, trooper = 3004;

// Nine maps with a few records each, counts 3, 0, 5, 1, 2, 4, 1, 3, 12: 31 in all.
std::vector<Bytes> sample_things() {
    // With the records 10 bytes each, the 31 records make a 310-byte backup; the refusal cases
    // build their wrong-sized backups around that total.
    return {things({1, weapon, imp}),
            things({}),
            things({trooper, 2035, 5, 9, weapon}),
            things({3002}),
            things({58, weapon}),
            things({3003, 2, 13, 2014}),
            things({weapon}),
            things({9, 9, 2012}),
            things({3004, 3001, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 3002, 1})};
}

// Joins the lumps in the order given, which is the layout the backup is expected to have: each
// map's records back to back, E1M1 first, with no separators.
Bytes concat(const std::vector<Bytes> &parts) {
    Bytes out;
    for (const Bytes &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Puts the image in the fake file system as doom1.wad and opens it. running_rank is set back to 1
// because the passes carry it from map to map, so a value left over from an earlier run or test
// would change the types chosen.
void use_wad(const Bytes &image) {
    fake::files["doom1.wad"].bytes = image;
    ASSERT_EQ(wad::open_wad(), 0);
    episode::running_rank = 1;
}

// A reference into the fake file map, so it reflects every write to the WAD. It must not be used
// after fake::files is cleared or the entry erased.
Bytes &wad_bytes() {
    return fake::files["doom1.wad"].bytes;
}

// Runs a setting as the main sequence does after the menu: the backup, then its work stage.
Status apply(int16_t choice) {
    // Zeroed so nothing from an earlier call leaks into missing_maps or status.
    episode::Outcome outcome = {};
    const Status status = episode::ensure_backup(outcome);
    if (status != Status::ok) {
        wad::close_wad();
        return status;
    }
    return sequence::work_stage(choice, outcome);
}

// An outcome for the calls that fill one in.
episode::Outcome outcome;

} // namespace

// The expected numbers follow 11 * (map - 1) + 3 + k * 10 / count. For example, map 2 of 20 gives
// 14 at k = 0 and 23 at k = 19. A value is drawn only when it changes, so map 9 with 1000 records
// still draws just ten numbers.
TEST(ShowProgress, ShowsEachNewValueOnce) {
    struct Case {
        int16_t map;
        uint32_t count;
        std::vector<int> shown; // the numbers drawn while k runs 0..count-1
    };
    const Case cases[] = {
        {1, 10, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {2, 20, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {9, 10, {91, 92, 93, 94, 95, 96, 97, 98, 99, 100}},
        {1, 5, {3, 5, 7, 9, 11}},
        {5, 1, {47}},
        {9, 1000, {91, 92, 93, 94, 95, 96, 97, 98, 99, 100}},
    };
    for (const Case &c : cases) {
        // -1 is never a progress value, so the first call of each case always draws.
        episode::last_progress = -1;
        std::vector<int> shown;
        for (uint32_t k = 0; k < c.count; ++k) {
            // Clearing the frame and cursor before each call makes a non-empty row 0 mean that
            // this call drew something.
            std::memset(fake::frame, 0, sizeof fake::frame);
            display::text_column = display::text_row = 0;
            episode::show_progress(c.map, k, c.count);
            const std::string row = screen_text::row_text(fake::frame, 0);
            if (!row.empty()) {
                // Pads on the left to three characters: 3 becomes "  3" and 100 stays "100".
                std::string number = std::to_string(episode::last_progress + 3);
                number.insert(0, 3 - number.size(), ' ');
                EXPECT_EQ(row, screen_text::as_drawn(number + "? Done."));
                EXPECT_EQ(display::text_column, 0); // the closing "\r"
                shown.push_back(episode::last_progress + 3);
            }
        }
        EXPECT_EQ(shown, c.shown) << "map " << c.map << " of " << c.count;
    }
}

// Map 1, record 0 of 10 gives 3, drawn with two leading spaces.
TEST(ShowProgress, NumbersArePaddedToThreeCharacters) {
    episode::last_progress = -1;
    episode::show_progress(1, 0, 10);
    EXPECT_EQ(screen_text::row_text(fake::frame, 0), screen_text::as_drawn("  3? Done."));
}

TEST(Passes, FirstRunSavesWholeRecordsInMapOrder) {
    const std::vector<Bytes> records = sample_things();
    use_wad(make_wad(maps(records)));
    const Bytes original = wad_bytes();
    ASSERT_EQ(episode::ensure_backup(outcome), Status::ok);
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes, concat(records));
    // The backup is written under the temporary name and then renamed, so a finished backup leaves
    // no KVELDAR.$$$.
    EXPECT_EQ(fake::files.count("KVELDAR.$$$"), 0u);
    ASSERT_NE(episode::backup_file, nullptr);
    // Reading a byte moves the position, so the next line seeks back to 0 so that restore_pass
    // starts at the first record.
    EXPECT_EQ(fake::read_byte(episode::backup_file), records[0][0]); // open at its start
    platform::seek(episode::backup_file, 0);

    // On a first run the backup holds the WAD's own records, so writing them back leaves the WAD
    // byte for byte as it was. restore_pass also closes the backup stream.
    ASSERT_EQ(episode::restore_pass(outcome), Status::ok);
    EXPECT_EQ(episode::backup_file, nullptr);
    EXPECT_EQ(wad::close_wad(), 0);
    EXPECT_EQ(wad_bytes(), original);
    EXPECT_EQ(fake::open_handles(), 0);
    // E1M9 has 12 records, so the line ends on 100 (drawn over the numbers before it).
    EXPECT_TRUE(screen_text::shows_text(fake::frame, 0, 0, "100? Done."));
}

TEST(Passes, EverySettingChangesTypesOnlyAndZeroRestores) {
    const std::vector<Bytes> records = sample_things();
    const Bytes original = make_wad(maps(records));
    use_wad(original);
    ASSERT_EQ(apply(6), Status::ok);
    // A copy taken now, to check later that later runs leave the backup as the first run made it.
    const Bytes backup = fake::files["KVELDAR.BAK"].bytes;
    ASSERT_EQ(backup, concat(records));

    // Only type fields differ, and the whole file keeps its size.
    const Bytes &six = wad_bytes();
    ASSERT_EQ(six.size(), original.size());
    // Marks the two bytes of each record's type field; every other byte of the file must match the
    // original.
    std::vector<bool> type_byte(original.size());
    for (const auto &[offset, size] : things_lumps(original)) {
        for (uint32_t k = 0; k + ThingRecord::bytes <= size; k += ThingRecord::bytes) {
            type_byte[offset + k + ThingRecord::type_at] = true;
            type_byte[offset + k + ThingRecord::type_at + 1] = true;
        }
    }
    for (size_t i = 0; i < original.size(); ++i) {
        if (!type_byte[i]) {
            ASSERT_EQ(six[i], original[i]) << "byte " << i;
        }
    }

    // Setting 3 after 6 equals setting 3 on the untouched WAD; 0 brings it all back.
    use_wad(wad_bytes());
    ASSERT_EQ(apply(3), Status::ok);
    const Bytes three_after_six = wad_bytes();
    // Dropping every file, backup included, makes the next apply(3) a first run on the untouched
    // WAD.
    fake::files.clear();
    use_wad(original);
    ASSERT_EQ(apply(3), Status::ok);
    EXPECT_EQ(wad_bytes(), three_after_six);
    use_wad(wad_bytes());
    ASSERT_EQ(apply(0), Status::ok);
    EXPECT_EQ(wad_bytes(), original);
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes, backup); // never rewritten
}

// E1M1 holds a weapon and an imp; E1M2 holds weapon, 2035, trooper, weapon. The rank left by E1M1
// decides E1M2's types.
TEST(Passes, RunningRankCarriesIntoTheNextMap) {
    use_wad(make_wad(maps({things({weapon, imp}), things({weapon, 2035, trooper, weapon})})));
    ASSERT_EQ(apply(2), Status::ok);
    wad::open_wad();
    uint8_t buffer[40];
    // E1M2's THINGS is the first THINGS after its marker; 40 bytes are its four records.
    wad::read_lump(wad::find_lump_from(wad::find_lump("E1M2"), "THINGS"), buffer, sizeof buffer);
    const Bytes m2(buffer, buffer + 40);
    EXPECT_EQ(thing_type(m2, 0), 3002); // the imp of E1M1 became a demon (rank 4)
    EXPECT_EQ(thing_type(m2, 1), 3002);
    EXPECT_EQ(thing_type(m2, 2), 9);
    EXPECT_EQ(thing_type(m2, 3), 9);
}

TEST(Passes, EasySettingLeavesNoMonster) {
    use_wad(make_wad(maps(sample_things())));
    ASSERT_EQ(apply(-1), Status::ok);
    wad::open_wad();
    for (int16_t j = 1; j <= 9; ++j) {
        wad::LumpEntry entry;
        // locate_things fills entry with the lump's directory record; count drops any trailing
        // partial record.
        const int16_t index = episode::locate_things(j, &entry);
        const uint32_t count = entry.size / ThingRecord::bytes;
        wad::read_lump(index, episode::things_buffer, sizeof episode::things_buffer);
        const Bytes lump(episode::things_buffer,
                         episode::things_buffer + ThingRecord::bytes * count);
        // Only the count whole records are compared; the rest of things_buffer may hold bytes from
        // an earlier read.
        for (uint32_t k = 0; k < count; ++k) {
            const int16_t type = thing_type(lump, k);
            for (int16_t monster : {3004, 9, 3001, 3002, 58, 3003}) {
                EXPECT_NE(type, monster);
            }
        }
    }
}

TEST(Passes, ARemovedBackupIsMadeAgainFromTheRewrittenMaps) {
    use_wad(make_wad(maps(sample_things())));
    ASSERT_EQ(apply(4), Status::ok);
    const Bytes four = wad_bytes();
    // Without a backup the next run makes a new one from the maps as setting 4 left them. Setting
    // 0 then brings back those maps, not the original ones.
    fake::files.erase("KVELDAR.BAK");
    use_wad(four);
    ASSERT_EQ(apply(1), Status::ok);
    use_wad(wad_bytes());
    ASSERT_EQ(apply(0), Status::ok);
    EXPECT_EQ(wad_bytes(), four);
}

namespace {

// Counts whole lines; resuming one past each hit finds every later one.
size_t not_found_lines(const std::string &console) {
    size_t n = 0;
    for (size_t at = console.find("Error, not found.\n"); at != std::string::npos;
         at = console.find("Error, not found.\n", at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

TEST(Passes, MissingMapsAreSkippedEverywhere) {
    std::vector<Lump> lumps = maps({things({imp, weapon}), things({weapon}), things({9})});
    // Each map is three lumps, so elements 3 to 5 are E1M2's marker, THINGS and the lump after it.
    lumps.erase(lumps.begin() + 3, lumps.begin() + 6); // drop E1M2 and its lumps
    lumps.push_back({"E1M5", {}});                     // a marker without THINGS after it
    const Bytes original = make_wad(lumps);
    use_wad(original);
    // The check before the menu is silent; making the backup searches the nine maps and
    // reports each miss, marker and THINGS, as do the passes after the menu.
    ASSERT_EQ(episode::ensure_backup(outcome), Status::ok);
    // Bit j - 1 stands for map j: 0x1FA has bits 1 and 3 to 8 set.
    EXPECT_EQ(outcome.missing_maps, 0x1FA);         // E1M2 and E1M4..E1M9
    // Six maps without a marker give two lines each, which is 12, plus one for E1M5's THINGS,
    // making 13.
    EXPECT_EQ(not_found_lines(fake::console), 13u); // 6 maps without a marker, E1M5's THINGS
    fake::console.clear();
    ASSERT_EQ(episode::restore_pass(outcome), Status::ok);
    ASSERT_EQ(episode::transform_pass(3, outcome), Status::ok);
    // Each of the two passes prints the same 13 lines.
    EXPECT_EQ(not_found_lines(fake::console), 26u);
    ASSERT_EQ(wad::close_wad(), 0);
    // Only the maps that are there contribute records: E1M1's two records and E1M3's one.
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes, concat({things({imp, weapon}), things({9})}));
    // A later run, with the backup there, searches only in the passes.
    use_wad(wad_bytes());
    fake::console.clear();
    ASSERT_EQ(apply(0), Status::ok);
    // The backup check prints nothing, and setting 0 gives one pass's worth of lines.
    EXPECT_EQ(not_found_lines(fake::console), 13u);
    EXPECT_EQ(wad_bytes(), original);
}

TEST(Passes, AnEmptyBackupIsReplacedByARealOne) {
    const std::vector<Bytes> records = sample_things();
    const Bytes original = make_wad(maps(records));
    use_wad(original);
    // A zero-length backup where the maps hold 31 records does not fit, so the run replaces it
    // instead of refusing.
    fake::files["KVELDAR.BAK"].bytes = {};
    ASSERT_EQ(apply(6), Status::ok);
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes, concat(records));
    EXPECT_EQ(fake::files.count("KVELDAR.$$$"), 0u);
    use_wad(wad_bytes());
    ASSERT_EQ(apply(0), Status::ok);
    EXPECT_EQ(wad_bytes(), original);

    // Maps without a single record need an empty backup, and an empty one fits them.
    fake::files.clear();
    // Two maps with no records need zero bytes, so the empty file already fits and is kept.
    use_wad(make_wad(maps({things({}), things({})})));
    fake::files["KVELDAR.BAK"].bytes = {};
    ASSERT_EQ(apply(6), Status::ok);
    EXPECT_TRUE(fake::files["KVELDAR.BAK"].bytes.empty());
}

TEST(Passes, AnEmptyThingsLumpIsNeverRefusedForItsOffset) {
    // E1M1's THINGS is empty and says it starts far past the end of the file; E1M3's is
    // empty and says it starts inside E1M2's records.
    const std::vector<Bytes> records = {things({}), things({imp, weapon, 9}), things({})};
    Bytes image = make_wad(maps(records));
    // The directory sits at the end: nine entries of 16 bytes for three maps of three lumps each.
    // The first field of an entry is its filepos.
    const size_t directory = image.size() - 16 * 9;
    put32(image, directory + 16, 0x7FFFFFF0u);
    put32(image, directory + 16 * 7, 12 + 14 + 5);
    use_wad(image);
    ASSERT_EQ(apply(4), Status::ok);
    // The empty lumps add nothing, so only E1M2's records are saved, wherever the other lumps
    // claim to start.
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes, records[1]);
    use_wad(wad_bytes());
    ASSERT_EQ(apply(0), Status::ok);
    // Setting 0 must give back the whole image, the edited directory entries included.
    EXPECT_EQ(wad_bytes(), image);
}

TEST(Passes, TrailingBytesOfAnOddSizedLumpKeepWhatTheWadHolds) {
    // E1M1 fills things_buffer with 5 records first; E1M2 has 2 records and 5 more bytes.
    Bytes odd = things({weapon, imp});
    // Two records and five more bytes make a 25-byte lump. The five bytes lie past the last whole
    // record.
    odd.insert(odd.end(), {0xB1, 0xB2, 0xB3, 0xB4, 0xB5});
    const Bytes original = make_wad(maps({things({1, 2, 3, 4, 5}), odd}));
    use_wad(original);
    ASSERT_EQ(apply(0), Status::ok);
    EXPECT_EQ(wad_bytes(), original);
    // 7 whole records of 10 bytes each; the five trailing bytes are not saved.
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes.size(), 70u);
    use_wad(wad_bytes());
    ASSERT_EQ(apply(5), Status::ok);
    const Bytes &now = wad_bytes();
    // The trailing bytes start 20 bytes into E1M2's THINGS, after its two records.
    const size_t tail = things_lumps(original)[1].first + 20;
    EXPECT_EQ(Bytes(now.begin() + tail, now.begin() + tail + 5),
              (Bytes{0xB1, 0xB2, 0xB3, 0xB4, 0xB5}));
}

// Each case sets up one defect and checks that ensure_backup refuses with the given status. It
// must leave every file as it was, add no file, keep the console empty and close every stream.
TEST(Refusals, NothingIsWrittenAndNoStreamStaysOpen) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        Status expected;
    };
    const Case cases[] = {
        {"a THINGS lump over 10000 bytes",
         [] {
             std::vector<Bytes> records = sample_things();
             // 10010 bytes is just over the 10000-byte limit named in the case.
             records[8] = Bytes(10010, 0);
             fake::files["doom1.wad"].bytes = make_wad(maps(records));
         },
         Status::things_too_big},
        {"a THINGS lump past the end of the file",
         [] {
             Bytes image = make_wad(maps(sample_things()));
             // E1M1's THINGS (entry 1) starts 10 bytes before the end, 30 bytes long.
             set_entry_field(image, 1, wad::LumpEntry::filepos_at,
                             static_cast<uint32_t>(image.size() - 10));
             fake::files["doom1.wad"].bytes = image;
         },
         Status::things_misplaced},
        {"a THINGS lump over the directory",
         [] {
             Bytes image = make_wad(maps(sample_things()));
             // Points E1M1's THINGS at the directory's entry 2, so the lump would overlap the
             // directory.
             set_entry_field(image, 1, wad::LumpEntry::filepos_at,
                             static_cast<uint32_t>(entry_at(image, 2)));
             fake::files["doom1.wad"].bytes = image;
         },
         Status::things_misplaced},
        {"a THINGS lump over the header",
         [] {
             Bytes image = make_wad(maps(sample_things()));
             // Offset 4 is inside the 12-byte WAD header.
             set_entry_field(image, 1, wad::LumpEntry::filepos_at, 4);
             fake::files["doom1.wad"].bytes = image;
         },
         Status::things_misplaced},
        {"two maps sharing one THINGS lump",
         [] {
             std::vector<Lump> lumps = maps(sample_things());
             // Element 3 is E1M2's marker and element 4 its THINGS. Without it, E1M2 and E1M3 both
             // find E1M3's lump.
             lumps.erase(lumps.begin() + 4); // E1M2's own THINGS: its search finds E1M3's
             fake::files["doom1.wad"].bytes = make_wad(lumps);
         },
         Status::things_misplaced},
        {"no map of the nine (a DOOM II WAD)",
         [] {
             fake::files["doom1.wad"].bytes =
                 make_wad({{"MAP01", {}}, {"THINGS", things({1, imp})}, {"E2M1", {}}});
         },
         Status::no_maps},
        {"a backup one record short",
         [] { fake::files["KVELDAR.BAK"].bytes = Bytes(ThingRecord::bytes * 30, 0); },
         Status::backup_mismatch},
        {"a backup one byte long",
         [] { fake::files["KVELDAR.BAK"].bytes = Bytes(ThingRecord::bytes * 31 + 1, 0); },
         Status::backup_mismatch},
        {"a backup with one record's flags changed",
         [] {
             Bytes backup = concat(sample_things());
             // Flipping one bit in record 17's flags keeps every size right, so the refusal is
             // backup_foreign rather than backup_mismatch.
             backup[ThingRecord::bytes * 17 + ThingRecord::flags_at] ^= 1;
             fake::files["KVELDAR.BAK"].bytes = backup;
         },
         Status::backup_foreign},
        {"a backup of the same sizes from other maps",
         [] {
             // Each map's records in reverse order, as another edit of the maps might
             // have them.
             Bytes other;
             for (const Bytes &map : sample_things()) {
                 // Copies each map's records last to first. Every map keeps its size, but the
                 // contents differ wherever a map has two or more records. Empty maps add nothing,
                 // since the loop does not run for them.
                 for (size_t k = map.size(); k > 0; k -= ThingRecord::bytes) {
                     other.insert(other.end(),
                                  map.end() - static_cast<long>(map.size() - k) -
                                      ThingRecord::bytes,
                                  map.end() - static_cast<long>(map.size() - k));
                 }
             }
             fake::files["KVELDAR.BAK"].bytes = other;
         },
         Status::backup_foreign},
        {"a backup that cannot be read",
         [] {
             fake::files["KVELDAR.BAK"].bytes = concat(sample_things());
             fake::failing_read = 1; // the first brings in the whole WAD, the next the backup
         },
         Status::backup_unreadable},
        {"a backup that cannot be opened",
         [] {
             // The right size for 31 records, but the file cannot be opened.
             fake::files["KVELDAR.BAK"].bytes = Bytes(ThingRecord::bytes * 31, 0);
             fake::unopenable.push_back("KVELDAR.BAK");
         },
         Status::backup_unreadable},
        {"a backup write that fails", [] { fake::writes_left = 25; }, Status::backup_not_created},
        {"a backup close that fails", [] { fake::fail_close = true; }, Status::backup_not_created},
        {"a rename that fails", [] { fake::fail_rename = true; }, Status::backup_not_created},
        {"a backup that cannot be flushed to the disk", [] { fake::fail_commit = true; },
         Status::backup_not_created},
        {"a backup that cannot be created", [] { fake::unopenable.push_back("KVELDAR.$$$"); },
         Status::backup_not_created},
    };
    for (const Case &c : cases) {
        fake::files.clear();
        fake::unopenable.clear();
        // Clears every injected failure so that one case's setting does not reach the next.
        fake::writes_left = fake::failing_read = -1;
        fake::raw_reads = 0;
        fake::fail_close = fake::fail_rename = fake::fail_commit = false;
        fake::files["doom1.wad"].bytes = make_wad(maps(sample_things()));
        c.arrange();
        // A copy of the files, compared byte for byte after the refusal.
        const std::map<std::string, fake::File> before = fake::files;
        ASSERT_EQ(wad::open_wad(), 0);
        episode::Outcome refused = {};
        EXPECT_EQ(episode::ensure_backup(refused), c.expected) << c.what;
        EXPECT_EQ(refused.status, c.expected) << c.what;
        EXPECT_EQ(fake::console, "") << c.what << ": the checks search quietly";
        EXPECT_EQ(episode::backup_file, nullptr) << c.what;
        EXPECT_EQ(wad::close_wad(), 0) << c.what;
        EXPECT_EQ(fake::open_handles(), 0) << c.what;
        // An equal count means no temporary file was left behind.
        EXPECT_EQ(fake::files.size(), before.size()) << c.what << ": a file was left behind";
        for (const auto &[name, file] : before) {
            EXPECT_EQ(fake::files[name].bytes, file.bytes) << c.what << ": " << name;
        }
    }
}

TEST(Refusals, AFailedWadWriteIsReported) {
    use_wad(make_wad(maps(sample_things())));
    ASSERT_EQ(episode::ensure_backup(outcome), Status::ok);
    // The backup is already made, so only the writes of the WAD are cut short.
    fake::writes_left = 3;
    // The stream buffers the lumps: the lost bytes show when it goes to the disk, at the
    // latest when the work stage closes the WAD.
    EXPECT_EQ(sequence::work_stage(0, outcome), Status::wad_write_failed);
    // Even on a failed write the work stage leaves the WAD closed and no handle open.
    EXPECT_EQ(wad::wad_file, nullptr);
    EXPECT_EQ(fake::open_handles(), 0);
}
