// The program against interruptions and broken input: runs cut short at many points of
// their writes, a table of malformed WADs, and files that are not what they should be.
// Run under the sanitizer build too, where any report fails the run.
#include "support/headless_run.h"
#include "support/screen_text.h"
#include "support/wad_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace headless_run;
using namespace wad_image;

namespace {

// The keys of a first run: setting 6 and then three newlines. bytes_written measures a run with
// them and cut_first_run cuts one.
const std::string first_keys = "6\n\n\n";

// Runs the cut build with only a report asked for, so the run goes to its end. The count comes
// from the file "report" it writes. The run also changes the files in dir: on the original WAD it
// leaves setting 6 behind, which the crash test then reads back as after_six.
long long bytes_written(const fs::path &dir, const std::string &keys) {
    const Outcome run = run_in(dir, keys, "KVELDAR_CUT_REPORT=report", KVELDAR_HEADLESS_CUT);
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes report = read_file(dir / "report");
    // The report is text. atoll reads its leading decimal digits and gives 0 if there are none.
    return std::atoll(std::string(report.begin(), report.end()).c_str());
}

// Cut points spread over [0, total], with the edges of the backup's bytes.
std::vector<long long> cut_points(long long total, long long backup_bytes) {
    // Fixed points at the very start of the writes, so that a cut before any byte and a cut after
    // only a few are both tried.
    std::vector<long long> points = {0, 1, 9, 10, 11};
    // Thirty-nine evenly spaced points; multiplying before dividing keeps precision. For example,
    // a total of 4000 gives 100, 200, … 3900.
    for (int i = 1; i < 40; ++i) {
        points.push_back(total * i / 40);
    }
    // Only a run that writes a backup passes a nonzero size; the later run passes 0. The three
    // points straddle the last byte of the backup, where it becomes whole.
    if (backup_bytes > 0) {
        points.insert(points.end(), {backup_bytes - 1, backup_bytes, backup_bytes + 1});
    }
    // The total itself is never a point, so every cut stops at least one byte short. Duplicate
    // points, possible for small totals, are just run twice.
    points.push_back(total - 1);
    return points;
}

// After the cut, KVELDAR.BAK is whole if the cut came after its last byte and absent
// otherwise, and setting 0 gives the WAD back byte for byte.
void expect_recovery(const fs::path &dir, const Bytes &original, const Bytes &backup,
                     bool backup_done, const std::string &what) {
    // The backup must exist exactly when the cut came after its last byte. A leftover from an
    // earlier cut would fail this, which is why cut_first_run clears it.
    ASSERT_EQ(fs::exists(dir / "KVELDAR.BAK"), backup_done) << what;
    if (backup_done) {
        ASSERT_EQ(read_file(dir / "KVELDAR.BAK"), backup) << what << ": a partial backup";
    }
    // A normal run without a cut variable, asking for setting 0.
    const Outcome restore = run_in(dir, "0\n\n\n");
    ASSERT_EQ(restore.status, 0) << what << ": " << restore.err;
    ASSERT_TRUE(read_file(dir / "doom1.wad") == original) << what << ": not restored";
}

// A first run (no backup yet) with setting 6, cut after `cut` bytes of its writes.
void cut_first_run(const fs::path &dir, const Bytes &original, const Bytes &backup, long long cut) {
    const std::string what = "first run cut at " + std::to_string(cut);
    // Clears what an earlier cut or restore left, so that each cut starts as a true first run with
    // no backup and no temporary file.
    fs::remove(dir / "KVELDAR.BAK");
    fs::remove(dir / "KVELDAR.$$$");
    // Rewritten each time, because the previous restore or cut may have left other bytes in it.
    write_file(dir / "doom1.wad", original);
    const Outcome run = run_in(dir, first_keys, "KVELDAR_CUT_AFTER_BYTES=" + std::to_string(cut),
                               KVELDAR_HEADLESS_CUT);
    // A run stopped by a cut is expected to exit with 99; any other status means the cut point was
    // never reached or the run failed on its own.
    ASSERT_EQ(run.status, 99) << what << ": " << run.err;
    // The backup is written before the WAD, and renamed into place once complete.
    expect_recovery(dir, original, backup, cut >= static_cast<long long>(backup.size()), what);
}

// A small WAD with every title lump and nine maps; each case below breaks one thing.
std::vector<Lump> good_lumps() {
    // Each byte is i % 64, so every palette byte has a known, nonzero-varied value.
    Bytes playpal(14 * 768);
    for (size_t i = 0; i < playpal.size(); ++i) {
        playpal[i] = static_cast<uint8_t>(i % 64);
    }
    std::vector<Lump> lumps = {
        {"PLAYPAL", playpal},
        {"FLOOR4_8", flat(100)},
        {"DEM1_1", flat(101)},
        {"DEM1_2", flat(102)},
        {"DEM1_3", flat(103)},
        {"DEM1_4", flat(104)},
        {"SHTGD0", solid_picture(60, 40, 110)},
        {"M_DOOM", solid_picture(120, 30, 111)},
        {"M_NMARE", solid_picture(80, 10, 112)},
        {"BOSSE8", solid_picture(30, 50, 113)},
        {"BOSSF1", solid_picture(30, 50, 114)},
    };
    // Nine lists of thing types, one per map, given to maps() in order.
    const std::vector<Lump> episode = maps(
        {things({1, 2001, 3001}), things({3004, 2035}), things({9}), things({3002, 5}),
         things({58}), things({3003}), things({2001, 2002}), things({6, 3004}), things({13, 9})});
    lumps.insert(lumps.end(), episode.begin(), episode.end());
    return lumps;
}

// The small WAD with nine larger maps: a few hundred records each, of every kind (one
// map's lump with bytes past its last whole record), spread over the file with other lumps
// between them, so that the maps go to the file in several writes.
Bytes nine_map_wad() {
    // Twelve kinds. Since 7 and 12 share no factor, (k * 7 + j) % 12 walks through all twelve as k
    // rises. For j = 1, k = 0, 1, 2 give indices 1, 8, 3: 2001, 58, 2035.
    const int16_t kinds[] = {3004, 2001, 9, 2035, 1, 3001, 2012, 3002, 58, 13, 3003, 2014};
    std::vector<Lump> lumps;
    for (const Lump &lump : good_lumps()) {
        // rfind(…, 0) == 0 tests for a prefix. This drops the small maps' marker, THINGS and
        // LINEDEFS lumps and keeps the title lumps.
        if (lump.name.rfind("E1M", 0) != 0 && lump.name != "THINGS" && lump.name != "LINEDEFS") {
            lumps.push_back(lump);
        }
    }
    for (int j = 1; j <= 9; ++j) {
        std::vector<int16_t> types;
        // Between 157 records (j = 1) and 453 (j = 9).
        for (int k = 0; k < 120 + 37 * j; ++k) {
            types.push_back(kinds[(k * 7 + j) % 12]);
        }
        Bytes records = things(types);
        // Three bytes past the last whole record in one map only.
        if (j == 4) {
            records.insert(records.end(), {0xC1, 0xC2, 0xC3});
        }
        lumps.push_back({"E1M" + std::to_string(j), {}});
        lumps.push_back({"THINGS", records});
        // 6000 bytes between one map's THINGS and the next, so the THINGS lumps are not next to
        // each other in the file.
        lumps.push_back({"LINEDEFS", Bytes(6000, static_cast<uint8_t>(0xA0 + j))});
    }
    return make_wad(lumps);
}

} // namespace

TEST(CrashPoints, EveryCutFirstOrLaterRunIsRecoveredBySettingZero) {
    const fs::path dir = scratch();
    const Bytes original = nine_map_wad();
    const Bytes backup = backup_of(original);

    // How much a first run and a later run write.
    write_file(dir / "doom1.wad", original);
    // Leaves the WAD at setting 6 with its backup beside it. The later run below is measured from
    // exactly that state, so after_six must be read between the two.
    const long long first_total = bytes_written(dir, first_keys);
    const Bytes after_six = read_file(dir / "doom1.wad");
    const long long later_total = bytes_written(dir, "3\n\n\n");
    // The backup must be only part of a first run's writes, or no cut point would fall among the
    // map writes.
    ASSERT_GT(first_total, static_cast<long long>(backup.size()));

    // A first run: cut while the backup is made, or the maps restored, transformed or closed.
    for (long long cut : cut_points(first_total, static_cast<long long>(backup.size()))) {
        cut_first_run(dir, original, backup, cut);
    }
    // A first run ended between the finished temporary file and its rename.
    fs::remove(dir / "KVELDAR.BAK");
    write_file(dir / "doom1.wad", original);
    // The cut lands after the temporary file is complete but before its rename. The expected
    // absence of KVELDAR.BAK below shows the finished temporary file never counts as a backup.
    ASSERT_EQ(run_in(dir, first_keys, "KVELDAR_CUT_AT_RENAME=1", KVELDAR_HEADLESS_CUT).status, 99);
    expect_recovery(dir, original, backup, false, "first run cut at the rename");

    // A later run: the backup exists, the WAD holds setting 6, setting 3 is cut.
    for (long long cut : cut_points(later_total, 0)) {
        const std::string what = "later run cut at " + std::to_string(cut);
        // Only the WAD is reset. KVELDAR.BAK is not removed here, so each later run finds the
        // backup left in dir.
        write_file(dir / "doom1.wad", after_six);
        const Outcome run = run_in(dir, "3\n\n\n", "KVELDAR_CUT_AFTER_BYTES=" + std::to_string(cut),
                                   KVELDAR_HEADLESS_CUT);
        ASSERT_EQ(run.status, 99) << what << ": " << run.err;
        expect_recovery(dir, original, backup, true, what);
    }
}

TEST(CrashPoints, AFreedoomRunCutAmidItsMapWritesIsRecovered) {
    const fs::path dir = scratch();
    const Bytes &original = freedoom();
    const Bytes backup = backup_of(original);
    write_file(dir / "doom1.wad", original);
    // Only the total is wanted; cut_first_run rewrites the original WAD before its own run.
    const long long first_total = bytes_written(dir, first_keys);
    const long long backup_bytes = static_cast<long long>(backup.size());
    ASSERT_GT(first_total, backup_bytes);
    // Halfway through the writes after the backup. For example, a backup of 1000 bytes and a total
    // of 5000 cut at 3000.
    cut_first_run(dir, original, backup, backup_bytes + (first_total - backup_bytes) / 2);
}

namespace {

// The first lump of that name wins, so "THINGS" names the first map's. A name not present gives 0,
// the first lump.
size_t index_of(const std::vector<Lump> &lumps, const std::string &name) {
    for (size_t i = 0; i < lumps.size(); ++i) {
        if (lumps[i].name == name) {
            return i;
        }
    }
    return 0;
}

// The list is taken by value, so the caller's lumps stay as they were.
Bytes with_lump(std::vector<Lump> lumps, const std::string &name, const Bytes &data) {
    lumps[index_of(lumps, name)].data = data;
    return make_wad(lumps);
}

Bytes without(std::vector<Lump> lumps, const std::string &name) {
    lumps.erase(lumps.begin() + static_cast<long>(index_of(lumps, name)));
    return make_wad(lumps);
}

// The WAD with one directory field of lump `name` set to value.
Bytes with_field(const std::string &name, uint32_t field_at, uint32_t value) {
    const std::vector<Lump> lumps = good_lumps();
    Bytes wad = make_wad(lumps);
    // The entry index is the lump's index in the list given to make_wad.
    set_entry_field(wad, index_of(lumps, name), field_at, value);
    return wad;
}

// The WAD with the 32-bit header field at byte `at` set to value.
Bytes with_header_field(uint32_t at, uint32_t value) {
    Bytes wad = make_wad(good_lumps());
    put32(wad, at, value);
    return wad;
}

// The WAD with the 32-bit field at byte `at` of picture `name` set to value.
Bytes with_picture_field(const std::string &name, size_t at, uint32_t value) {
    std::vector<Lump> lumps = good_lumps();
    // Edits a copy of the picture's bytes and rebuilds the whole WAD with it.
    Bytes data = lumps[index_of(lumps, name)].data;
    put32(data, at, value);
    return with_lump(lumps, name, data);
}

} // namespace

TEST(MalformedWads, NoCrashAClearOutcomeAndRefusalsChangeNothing) {
    enum Expect { runs, refused };
    // One malformed input and whether the run must go on or be refused.
    struct Case {
        std::string what;
        std::function<Bytes()> wad;
        Expect expect;
        // with_backup, not the backup's size, decides whether the file is written, so an empty
        // KVELDAR.BAK can be tried.
        Bytes backup = {}; // written as KVELDAR.BAK when not empty
        bool with_backup = false;
    };
    const Bytes good = make_wad(good_lumps());
    const std::vector<Lump> lumps = good_lumps();
    // Byte offsets of fields within a directory entry, for with_field.
    constexpr uint32_t filepos = wad::LumpEntry::filepos_at, size = wad::LumpEntry::size_at;
    std::vector<Case> cases = {
        // Without a single map of the nine the run is refused.
        {"an empty file", [] { return Bytes{}; }, refused},
        {"a header only", [] { return Bytes{'I', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}; },
         refused},
        {"a directory offset past the end",
         [] { return with_header_field(wad::WadHeader::infotableofs_at, 0x7FFFFFF0u); }, refused},
        {"numlumps past the end of the file",
         [] { return with_header_field(wad::WadHeader::numlumps_at, 0xFFFFFFFFu); }, runs},
        {"a directory cut short",
         [&] { return Bytes(good.begin(), good.end() - wad::LumpEntry::bytes * 10 - 7); }, runs},
        {"a title lump past the end", [] { return with_field("M_DOOM", filepos, 0x7FFFFFF0u); },
         runs},
        {"a flat lump partly past the end",
         [&] { return with_field("DEM1_2", filepos, static_cast<uint32_t>(good.size() - 100)); },
         runs},
        {"a negative flat size", [] { return with_field("FLOOR4_8", size, 0xFFFFFFF0u); }, runs},
        {"a huge PLAYPAL size", [] { return with_field("PLAYPAL", size, 0x7FFFFFFFu); }, runs},
        {"a huge THINGS size", [] { return with_field("THINGS", size, 0xFFFFFFF0u); }, refused},
        {"a THINGS lump past the end", [] { return with_field("THINGS", filepos, 0x7FFFFFF0u); },
         refused},
        {"40000 entries, the maps beyond 32767",
         [] {
             // Forty thousand empty lumps put the map entries past index 32767.
             std::vector<Lump> many(40000, Lump{"FILL", {}});
             const std::vector<Lump> episode = maps({things({3001})});
             many.insert(many.end(), episode.begin(), episode.end());
             return make_wad(many);
         },
         refused},
        {"duplicate map names",
         [&] {
             // A second set of maps appended after the good WAD's nine.
             std::vector<Lump> l = lumps;
             const std::vector<Lump> again = maps({things({3004, 3004})});
             l.insert(l.end(), again.begin(), again.end());
             return make_wad(l);
         },
         runs},
        {"no map at all",
         [] {
             // A WAD with a palette and nothing else.
             return make_wad({{"PLAYPAL", Bytes(768 * 8, 1)}});
         },
         refused},
        {"maps E1M5 to E1M9 missing",
         [] {
             // Only four maps.
             return make_wad(maps({things({3001}), things({3002}), things({9}), things({58})}));
         },
         runs},
        {"every title lump missing",
         [] {
             return make_wad(maps({things({3001, 2001})}));
         },
         runs},
        {"SHTGD0 missing", [&] { return without(lumps, "SHTGD0"); }, runs},
        {"a picture with bad column offsets",
         [] { return with_picture_field("M_DOOM", wad::PatchHeader::bytes, 0xFFFF0000u); }, runs},
        {"a picture whose posts run past its end",
         [&] {
             // The picture's bytes are cut to 30, so its posts point past its end.
             Bytes data = solid_picture(4, 50, 9);
             data.resize(30);
             return with_lump(lumps, "BOSSE8", data);
         },
         runs},
        {"a picture of width 0", [&] { return with_lump(lumps, "M_NMARE", picture(0, 5, {})); },
         runs},
        {"a picture of width 321",
         [&] {
             Bytes data = solid_picture(2, 5, 7);
             // The header's width is set to 321 while the picture holds only 2 columns of data.
             put16(data, wad::PatchHeader::width_at, 321);
             return with_lump(lumps, "BOSSF1", data);
         },
         runs},
        {"a picture shorter than its header",
         [&] {
             return with_lump(lumps, "SHTGD0", Bytes{60, 0, 40});
         },
         runs},
        {"PLAYPAL short", [&] { return with_lump(lumps, "PLAYPAL", Bytes(1000, 30)); }, runs},
        {"PLAYPAL oversized", [&] { return with_lump(lumps, "PLAYPAL", Bytes(20000, 30)); }, runs},
        {"THINGS of 0 bytes", [&] { return with_lump(lumps, "THINGS", {}); }, runs},
        {"THINGS of 7 bytes", [&] { return with_lump(lumps, "THINGS", Bytes(7, 0x55)); }, runs},
        {"THINGS of 10001 bytes", [&] { return with_lump(lumps, "THINGS", Bytes(10001, 0)); },
         refused},
        {"THINGS of 20000 bytes", [&] { return with_lump(lumps, "THINGS", Bytes(20000, 0)); },
         refused},
        {"THINGS over the directory",
         [&] {
             // The first THINGS lump is pointed at directory entry 3, so its bytes are read from
             // the directory itself.
             Bytes w = good;
             set_entry_field(w, index_of(lumps, "THINGS"), wad::LumpEntry::filepos_at,
                             static_cast<uint32_t>(entry_at(w, 3)));
             return w;
         },
         refused},
    };
    // The size a correct backup of the good WAD has; the cases below are 10 bytes short, 1 byte
    // over, and another WAD's.
    const size_t records = backup_of(good).size();
    cases.push_back(
        {"a backup too short", [&] { return good; }, refused, Bytes(records - 10, 0), true});
    cases.push_back(
        {"a backup too long", [&] { return good; }, refused, Bytes(records + 1, 0), true});
    cases.push_back(
        {"a backup from another WAD", [&] { return good; }, refused, backup_of(freedoom()), true});
    // An empty backup is the one backup case expected to run.
    cases.push_back({"an empty backup", [&] { return good; }, runs, Bytes{}, true});

    const fs::path dir = scratch();
    for (const Case &c : cases) {
        // A backup written for an earlier case must not carry over into this one.
        fs::remove(dir / "KVELDAR.BAK");
        const Bytes wad = c.wad();
        write_file(dir / "doom1.wad", wad);
        if (c.with_backup) {
            write_file(dir / "KVELDAR.BAK", c.backup);
        }
        const Outcome run = run_in(dir, "4\n\n\n");
        // No sanitizer report, nothing unexpected: a refusal's one line, or nothing.
        if (c.expect == refused) {
            // A refusal is exactly one line on stderr with this start and this end. The length
            // check keeps the two compares inside the string.
            const std::string start = "kveldar-headless: ", end = "; nothing was changed\n";
            EXPECT_TRUE(run.err.size() > start.size() + end.size() &&
                        run.err.compare(0, start.size(), start) == 0 &&
                        run.err.compare(run.err.size() - end.size(), end.size(), end) == 0 &&
                        std::count(run.err.begin(), run.err.end(), '\n') == 1)
                << c.what << ": " << run.err;
        } else {
            EXPECT_EQ(run.err, "") << c.what;
        }
        // Screens are numbered from 1, so the last one is screen(dir, run.screens).
        ASSERT_GE(run.screens, 1) << c.what;
        const Png last = read_png(screen(dir, run.screens));
        if (c.expect == refused) {
            EXPECT_EQ(run.status, 1) << c.what;
            EXPECT_TRUE(read_file(dir / "doom1.wad") == wad) << c.what << ": changed";
            // Width 320 here against 720 below tells the error screen from the closing screen.
            EXPECT_EQ(last.width, 320) << c.what << ": the error stays on the graphics screen";
            bool said = false;
            // Any of the 25 text rows may hold the line; the loop stops at the first row that
            // shows it.
            for (int row = 0; row < 25 && !said; ++row) {
                said = screen_text::shows_text(last.pixels.data(), 0, row, "Nothing was changed.");
            }
            EXPECT_TRUE(said) << c.what;
        } else {
            EXPECT_EQ(run.status, 0) << c.what;
            EXPECT_EQ(last.width, 720) << c.what << ": ends on the closing screen";
            // The run may change bytes but never the WAD's size.
            EXPECT_EQ(read_file(dir / "doom1.wad").size(), wad.size()) << c.what;
            // And setting 0 gives back what was there.
            EXPECT_EQ(run_in(dir, "0\n\n\n").status, 0) << c.what;
            EXPECT_TRUE(read_file(dir / "doom1.wad") == wad) << c.what << ": not restored";
        }
    }
}

namespace {

// Runs kveldar-headless as an unprivileged user when this test runs as root, so that file
// permissions hold.
std::string as_user() {
    // Under root, file permissions would not refuse anything, so the run drops to uid and gid
    // 65534 with no supplementary groups.
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
}

} // namespace

TEST(OddFiles, AReadOnlyDoom1IsPassedOverForAWritableDoom) {
    const fs::path dir = scratch();
    const Bytes good = make_wad(good_lumps());
    write_file(dir / "doom1.wad", good);
    write_file(dir / "doom.wad", good);
    // The folder is opened to all, so the unprivileged user can make the backup and temporary
    // files in it.
    fs::permissions(dir, fs::perms::all);
    // doom1.wad is read-only for everyone. It must come back unchanged while doom.wad is changed
    // instead.
    fs::permissions(dir / "doom1.wad",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir / "doom.wad", fs::perms::all);
    const Outcome run = run_in(dir, "6\n\n\n", as_user());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(read_file(dir / "doom1.wad") == good);
    EXPECT_FALSE(read_file(dir / "doom.wad") == good);
}

TEST(OddFiles, DirectoriesAndSpecialFilesAreNoWads) {
    const fs::path dir = scratch();
    fs::create_directory(dir / "doom1.wad");
    // A directory under one name and a FIFO under the other: neither may be opened as a WAD, and
    // the run ends with status 1.
    mkfifo((dir / "doom.wad").c_str(), 0666);
    Outcome run = run_in(dir, "3\n\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(screen_text::shows_text(read_png(screen(dir, 1)).pixels.data(), 0, 0,
                                        "Error opening .WAD file."));

    fs::remove(dir / "doom.wad");
    // A symlink to /dev/zero must be refused the same way.
    fs::create_symlink("/dev/zero", dir / "doom.wad");
    run = run_in(dir, "3\n\n\n");
    EXPECT_EQ(run.status, 1);
}

TEST(OddFiles, ABackupThatCannotBeReadRefusesTheRun) {
    const fs::path dir = scratch();
    const Bytes good = make_wad(good_lumps());
    write_file(dir / "doom1.wad", good);
    fs::create_directory(dir / "KVELDAR.BAK"); // exists, but no file to read
    Outcome run = run_in(dir, "3\n\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(read_file(dir / "doom1.wad") == good);
    fs::remove(dir / "KVELDAR.BAK");

    // A correct backup this time. Only its permissions keep it from being read.
    write_file(dir / "KVELDAR.BAK", backup_of(good));
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "doom1.wad", fs::perms::all);
    fs::permissions(dir / "KVELDAR.BAK", fs::perms::none);
    // As root, the missing permissions would not stop the read, so the run goes as the
    // unprivileged user.
    run = run_in(dir, "3\n\n\n", as_user());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(read_file(dir / "doom1.wad") == good);
    const Png shown = read_png(screen(dir, 1));
    // The error and the refusal line are on rows 2 and 3 of the first screen.
    EXPECT_TRUE(screen_text::shows_text(shown.pixels.data(), 0, 2,
                                        "Error opening KVELDAR.BAK: Permission denied."));
    EXPECT_TRUE(screen_text::shows_text(shown.pixels.data(), 0, 3, "Nothing was changed."));
    EXPECT_EQ(run.err, "kveldar-headless: opening KVELDAR.BAK failed: Permission denied; "
                       "nothing was changed\n");
}
