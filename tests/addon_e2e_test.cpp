// End to end: kveldar-headless --pwad on the Freedoom WAD in a read-only folder, the add-on
// against the in-place run of every setting, and the files it keeps.
#include "support/headless_run.h"
#include "support/wad_image.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

using namespace headless_run;
using namespace wad_image;

namespace {

// Runs kveldar-headless in dir with args and keys; as user nobody when the test runs as
// root, so that file permissions hold.
Ran run(const fs::path &dir, const std::vector<std::string> &args, const std::string &keys) {
    return headless_run::run(KVELDAR_HEADLESS, dir, args, keys, true);
}

const fs::perms read_only_file =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
const fs::perms read_only_folder =
    read_only_file | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

} // namespace

// The add-on of every setting holds the maps of the in-place run of that setting: THINGS
// as it writes them, the other nine lumps as the WAD has them. The WAD, in a read-only
// folder, keeps its bytes and mode, and nothing is written beside it; setting 0 removes the
// add-on; from KVELDAR.BAK beside a changed WAD, the add-on starts from the original objects.
TEST(AddonRun, EverySettingOnFreedoomHoldsWhatTheInPlaceRunWrites) {
    const fs::path root = scratch();
    const fs::path in_place = root / "in-place", iwad = root / "iwad", out = root / "out";
    fs::create_directories(in_place);
    fs::create_directories(iwad);
    fs::create_directories(out);
    fs::permissions(root, fs::perms::all);
    fs::permissions(in_place, fs::perms::all);
    fs::permissions(out, fs::perms::all);
    write_file(in_place / "doom1.wad", freedoom());
    fs::permissions(in_place / "doom1.wad", fs::perms::all);
    write_file(iwad / "doom1.wad", freedoom());
    fs::permissions(iwad / "doom1.wad", read_only_file);
    fs::permissions(iwad, read_only_folder);
    const auto original = map_lumps(freedoom());
    ASSERT_EQ(original.size(), 9u);

    std::map<int, std::map<std::string, std::vector<Bytes>>> written_in_place;
    for (int setting : {-1, 1, 2, 3, 4, 5, 6}) {
        const std::string what = "setting " + std::to_string(setting);
        const std::string keys = std::to_string(setting) + "\n\n\n";
        ASSERT_EQ(run(in_place, {}, keys).status, 0) << what;
        written_in_place[setting] = map_lumps(read_file(in_place / "doom1.wad"));

        const Ran ran = run(out, {"--pwad", (iwad / "doom1.wad").string()}, keys);
        ASSERT_EQ(ran.status, 0) << what << ": " << ran.err;
        EXPECT_EQ(ran.err, "") << what;
        const Bytes addon = read_file(out / "KVELDAR.WAD");
        const Directory directory = read_directory(addon);
        EXPECT_EQ(std::string(addon.begin(), addon.begin() + 4), "PWAD") << what;
        EXPECT_EQ(directory.entries.size(), 99u) << what << ": nothing but the nine maps";
        const auto maps = map_lumps(addon);
        ASSERT_EQ(maps.size(), 9u) << what;
        for (const auto &[name, lumps] : maps) {
            EXPECT_TRUE(lumps[0] == written_in_place[setting].at(name)[0]) << what << " " << name;
            for (size_t k = 1; k < 10; ++k) {
                EXPECT_TRUE(lumps[k] == original.at(name)[k]) << what << " " << name << " " << k;
            }
        }
    }
    EXPECT_TRUE(read_file(iwad / "doom1.wad") == freedoom());
    EXPECT_EQ(fs::status(iwad / "doom1.wad").permissions(), read_only_file);
    EXPECT_EQ(std::distance(fs::directory_iterator(iwad), fs::directory_iterator()), 1);

    // --report --pwad: the add-on's objects are the ones now, as the in-place WAD's at 6.
    const Ran in_place_report = run(in_place, {"--report=json"}, "");
    const Ran addon_report =
        run(out, {"--report=json", "--pwad", (iwad / "doom1.wad").string()}, "");
    ASSERT_EQ(addon_report.status, 0) << addon_report.err;
    EXPECT_EQ(addon_report.out.substr(0, addon_report.out.find("\"maps\"")),
              "{\"counted\":\"ultra-violence, single player\",\"backup\":false,\"addon\":true,");
    EXPECT_EQ(addon_report.out.substr(addon_report.out.find("\"maps\"")),
              in_place_report.out.substr(in_place_report.out.find("\"maps\"")));

    // The in-place WAD is at 6 now with its KVELDAR.BAK: an add-on of 3 made beside it holds
    // what 3 writes in place, and leaves the WAD and the backup as they are.
    const Bytes at_six = read_file(in_place / "doom1.wad");
    ASSERT_EQ(run(in_place, {"--pwad"}, "3\n\n\n").status, 0);
    const auto from_backup = map_lumps(read_file(in_place / "KVELDAR.WAD"));
    for (const auto &[name, lumps] : from_backup) {
        EXPECT_TRUE(lumps[0] == written_in_place[3].at(name)[0]) << name;
    }
    EXPECT_TRUE(read_file(in_place / "doom1.wad") == at_six);

    // Setting 0 removes the add-on, and then finds none.
    for (int time = 0; time < 2; ++time) {
        const Ran ran = run(out, {"--pwad", (iwad / "doom1.wad").string()}, "0\n\n\n");
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_FALSE(fs::exists(out / "KVELDAR.WAD"));
    }
    fs::permissions(iwad, fs::perms::all);
}

// --pwad=FILE writes FILE (in a folder: its KVELDAR.WAD); a foreign file there is kept and
// named; a usage error says what is wrong.
TEST(AddonRun, PwadFileNamesTheAddonAndAForeignOneIsKept) {
    const fs::path dir = scratch();
    fs::permissions(dir, fs::perms::all);
    const Bytes wad = make_wad(whole_maps({things({3004, 2035}), things({3001})}));
    write_file(dir / "doom1.wad", wad);
    fs::create_directories(dir / "adds");
    fs::permissions(dir / "adds", fs::perms::all);

    EXPECT_EQ(run(dir, {"--pwad=adds/mine.wad"}, "3\n\n\n").status, 0);
    EXPECT_TRUE(fs::exists(dir / "adds" / "mine.wad"));
    EXPECT_FALSE(fs::exists(dir / "adds" / "KVELDAR.$WD"));
    EXPECT_EQ(run(dir, {"--pwad=adds"}, "3\n\n\n").status, 0);
    EXPECT_TRUE(read_file(dir / "adds" / "KVELDAR.WAD") == read_file(dir / "adds" / "mine.wad"));
    EXPECT_FALSE(fs::exists(dir / "KVELDAR.BAK"));
    EXPECT_TRUE(read_file(dir / "doom1.wad") == wad);

    const Bytes foreign = {'n', 'o', 't', ' ', 'a', ' ', 'W', 'A', 'D'};
    write_file(dir / "adds" / "other.wad", foreign);
    for (const char *keys : {"3\n\n\n", "0\n\n\n", "report"}) {
        const Ran ran = keys == std::string("report")
                            ? run(dir, {"--report", "--pwad=adds/other.wad"}, "")
                            : run(dir, {"--pwad=adds/other.wad"}, keys);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, "kveldar-headless: adds/other.wad is not an add-on made by this "
                           "program (it holds more than the maps E1M1 to E1M9); it was left "
                           "alone and nothing was written; move it away and run again\n");
        EXPECT_TRUE(read_file(dir / "adds" / "other.wad") == foreign);
    }

    const Ran empty = run(dir, {"--pwad="}, "");
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err.substr(0, empty.err.find('\n')),
              "kveldar-headless: option needs a file: --pwad=");

    // A map that is not whole: refused, named, nothing written.
    std::vector<Lump> lumps = whole_maps({things({3004}), things({3001})});
    lumps.erase(lumps.begin() + 11 + 9);
    write_file(dir / "damaged.wad", make_wad(lumps));
    const Ran damaged = run(dir, {"--pwad=adds/d.wad", "damaged.wad"}, "3\n\n\n");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "kveldar-headless: map E1M2 of damaged.wad lacks some of its ten "
                           "lumps (THINGS to BLOCKMAP), or has them out of order or past the "
                           "end of the file; no add-on was written\n");
    EXPECT_FALSE(fs::exists(dir / "adds" / "d.wad"));
}

// A folder the add-on cannot be written to: the reason on standard error, nothing left.
TEST(AddonRun, AnUnwritableFolderIsNamedWithItsReason) {
    if (geteuid() != 0 && access("/", W_OK) == 0) {
        GTEST_SKIP() << "needs permissions that hold";
    }
    const fs::path dir = scratch();
    fs::permissions(dir, fs::perms::all);
    write_file(dir / "doom1.wad", make_wad(whole_maps({things({3004})})));
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", read_only_folder);
    const Ran ran = run(dir, {"--pwad=locked/KVELDAR.WAD"}, "3\n\n\n");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "kveldar-headless: opening locked/KVELDAR.$WD failed: Permission denied; "
                       "the add-on was not written, the WAD was not changed\n");
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
    fs::permissions(dir / "locked", fs::perms::all);
}
