// The host programs as users meet them: one table of cases, each a folder arranged as a
// user would have it, a run of kveldar-headless with keys on standard input, and then the
// exit status, the line on standard error, every file the folder holds afterwards and
// whether the WAD changed.
#include "support/headless_run.h"
#include "support/screen_text.h"
#include "support/wad_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace headless_run;
using namespace wad_image;

namespace {

// The first case reads a DOOM II WAD from this path, as the Debian package installs it, so that
// case needs the file present on the machine running the tests.
constexpr const char *debian_doom2_wad = "/usr/share/games/doom/freedoom2.wad";

// Appends the names of screens 1 to `screens`, built with an empty folder so that they match the
// relative names tree() gives, then sorts the list so it compares equal to tree()'s sorted output.
// For example, with_screens({"doom1.wad"}, 2) adds the names of screens 1 and 2 beside doom1.wad.
std::vector<std::string> with_screens(std::vector<std::string> names, int screens) {
    for (int n = 1; n <= screens; ++n) {
        names.push_back(screen(fs::path(), n).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A PWAD of E1M1 alone, with Freedoom's map lumps.
Bytes one_map_pwad() {
    // Builds the PWAD from the E1M1 marker and the ten entries after it, eleven lumps in all, each
    // copied from the Freedoom bytes at its filepos and size. The result is a WAD that holds one
    // map and none of the title lumps.
    const Bytes &wad = freedoom();
    const Directory directory = read_directory(wad);
    const long marker = directory.find("E1M1");
    std::vector<Lump> lumps;
    for (long i = marker; i < marker + 11; ++i) {
        const wad::LumpEntry &entry = directory.entries[static_cast<size_t>(i)];
        lumps.push_back({name_of(entry), Bytes(wad.begin() + entry.filepos,
                                               wad.begin() + entry.filepos + entry.size)});
    }
    return make_wad(lumps);
}

// Reads the PNG and asks screen_text whether the text starts at column 0 of any row from 0 to 24.
// It returns at the first row that matches.
bool shows_anywhere(const fs::path &png, const std::string &text) {
    const Png image = read_png(png);
    for (int row = 0; row < 25; ++row) {
        if (screen_text::shows_text(image.pixels.data(), 0, row, text)) {
            return true;
        }
    }
    return false;
}

// Every name in the folder and its subfolders, as "sub/name".
std::vector<std::string> tree(const fs::path &dir) {
    // Folders appear here as well as files, as "wads" does beside "wads/DOOM.WAD". Sorting lets
    // the result compare directly with HostCase::after.
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        names.push_back(fs::relative(entry.path(), dir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Setting 6 at the menu, then Enter at the two waits of the closing screens.
const std::string setting_6_keys = "6\n\n\n";

// Makes the folder as the user has it.
using Arrange = std::function<void(const fs::path &dir)>;
// Looks further at the folder and the run, afterwards.
using Check = std::function<void(const fs::path &dir, const Ran &run)>;

// One row of the table. The loop below arranges the folder, runs the program and compares each of
// these fields. The helpers rewrites, refuses and answers fill the common shapes positionally, in
// the order of the fields.
struct HostCase {
    std::string what;
    std::vector<std::string> args;
    Arrange arrange;
    // Expected exit status of the run.
    int status;
    // Standard error exactly; $PROGRAM stands for the program's name and $DIR for the
    // folder's full path.
    std::string err;
    std::string wad;                // the WAD's path in the folder
    bool wad_changes;               // otherwise it stays byte for byte
    std::vector<std::string> after; // every file in the folder afterwards
    // An empty check is skipped by the loop.
    Check check = {};
    std::string keys = setting_6_keys;
    // Passed to run() as is, so that permission modes hold for the run.
    bool unprivileged = false;
    bool window_too = false;     // kveldar answers the same, with no display needed
    std::string prelude = {};    // shell commands before the program's
    bool wad_may_change = false; // the WAD is then checked by `check` alone

    // The same case with other keys.
    HostCase typing(const std::string &other_keys) const {
        // A copy is returned, so a call can be chained onto a case built in the table's
        // initializer.
        HostCase c = *this;
        c.keys = other_keys;
        return c;
    }
    // The same case as user nobody (see run).
    HostCase unprivileged_user() const {
        HostCase c = *this;
        c.unprivileged = true;
        return c;
    }
};

// Callers make any subfolder in name, such as "wads/", before they put a file in it.
void put(const fs::path &dir, const std::string &name, const Bytes &bytes) {
    write_file(dir / name, bytes);
}

// Replaces every $PROGRAM first, then every $DIR. The search resumes after the inserted value, so
// a value that contains its own key is not replaced again. For example, "$PROGRAM: no WAD in $DIR"
// with "kveldar" and "/tmp/x" becomes "kveldar: no WAD in /tmp/x".
std::string filled(std::string text, const std::string &program, const fs::path &dir) {
    for (const auto &[key, value] :
         {std::pair<std::string, std::string>{"$PROGRAM", program}, {"$DIR", dir.string()}}) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            text.replace(at, key.size(), value);
            at += value.size();
        }
    }
    return text;
}

// The answers cases that end with status 2 append this after their first line.
const std::string usage_error_tail =
    "Usage: $PROGRAM [--pwad[=FILE]] [PATH]\n"
    "       $PROGRAM --report[=json] [--pictures DIR] [--pwad[=FILE]] [PATH]\n"
    "Try '$PROGRAM --help' for more.\n";

// A whole run: status 0, nothing on standard error, the WAD rewritten, and beside the
// files named (the backup among them) the four screens.
HostCase rewrites(const std::string &what, const std::vector<std::string> &args,
                  const Arrange &arrange, const std::string &wad,
                  const std::vector<std::string> &files, const Check &check = {}) {
    // Fields in declaration order: status 0, empty standard error, wad_changes true and four
    // screens. Keys, privileges and the prelude keep their defaults.
    return {what, args, arrange, 0, "", wad, true, with_screens(files, 4), check};
}

// A refusal before the maps are written: status 1, the line err on standard error, the WAD
// as it was, and beside the files named the first screen alone.
HostCase refuses(const std::string &what, const std::vector<std::string> &args,
                 const Arrange &arrange, const std::string &err, const std::string &wad,
                 const std::vector<std::string> &files, const Check &check = {}) {
    // Refusals leave the WAD unchanged and write only the first screen.
    return {what, args, arrange, 1, err, wad, false, with_screens(files, 1), check};
}

// The command line answered before the folder is looked at, beside doom1.wad: status and
// standard error as given, nothing written, the WAD as it was; kveldar answers the same.
HostCase answers(const std::string &what, const std::vector<std::string> &args, int status,
                 const std::string &err, const Check &check = {}) {
    // This arrange does not capture, so it fits the default-argument helper. window_too makes the
    // loop run the windowed program as well, when it is built.
    const Arrange just_wad = [](const fs::path &d) { put(d, "doom1.wad", freedoom()); };
    HostCase c = {what, args, just_wad, status, err, "doom1.wad", false, {"doom1.wad"}, check};
    c.window_too = true;
    return c;
}

} // namespace

TEST(HostCases, WhatUsersMeet) {
    const Bytes &free1 = freedoom();
    // The KVELDAR.BAK that the untouched Freedoom WAD should produce. Cases compare against it,
    // edit it and derive byte counts from its size.
    const Bytes backup = backup_of(free1);
    const Bytes one_map = one_map_pwad();
    auto just_wad = [&](const fs::path &d) { put(d, "doom1.wad", free1); };
    const std::string foreign_backup_err =
        "$PROGRAM: KVELDAR.BAK does not match the maps of doom1.wad (it may belong to another "
        "WAD, or the maps were edited since it was made); nothing was changed; move it away to "
        "start afresh from the maps as they are now\n";
    const std::vector<HostCase> cases = {
        // WADs and backups as users have them.
        refuses(
            "a DOOM II WAD", {},
            [](const fs::path &d) { put(d, "doom.wad", read_file(debian_doom2_wad)); },
            "$PROGRAM: doom.wad holds no map E1M1 to E1M9 (it may be a DOOM II WAD); nothing "
            "was changed\n",
            "doom.wad", {"doom.wad"},
            [](const fs::path &d, const Ran &r) {
                // The refusal is also drawn on the first screen.
                EXPECT_TRUE(shows_anywhere(screen(d, 1), "Error: this WAD holds no map E1M1 to "
                                                         "E1M9 (it may be a DOOM II WAD)."));
                EXPECT_EQ(r.out,
                          ""); // its title lumps are all there, and the maps are not searched
            }),
        rewrites(
            "a PWAD of E1M1 only", {}, [&](const fs::path &d) { put(d, "doom1.wad", one_map); },
            "doom1.wad", {"KVELDAR.BAK", "doom1.wad"},
            [](const fs::path &d, const Ran &) {
                // The third screen lists every map from E1M2 to E1M9 as skipped, since the PWAD
                // holds E1M1 alone.
                EXPECT_TRUE(shows_anywhere(
                    screen(d, 3),
                    "Not in this WAD, skipped: E1M2 E1M3 E1M4 E1M5 E1M6 E1M7 E1M8 E1M9"));
            }),
        rewrites("DOOM1.WAD in capitals", {},
                 [&](const fs::path &d) { put(d, "DOOM1.WAD", free1); }, "DOOM1.WAD",
                 {"DOOM1.WAD", "KVELDAR.BAK"}),
        rewrites("Doom.Wad as a DOS user copies it", {},
                 [&](const fs::path &d) { put(d, "Doom.Wad", free1); }, "Doom.Wad",
                 {"Doom.Wad", "KVELDAR.BAK"}),
        rewrites("Doom.Wad, and Doom1.wad before it", {},
                 [&](const fs::path &d) {
                     // Both names are present, and only Doom1.wad is expected to change, so doom1
                     // is taken before doom.
                     put(d, "Doom.Wad", free1);
                     put(d, "Doom1.wad", one_map);
                 },
                 "Doom1.wad", {"Doom.Wad", "Doom1.wad", "KVELDAR.BAK"}),
        rewrites(
            "a backup named kveldar.bak is the backup", {},
            [&](const fs::path &d) {
                // Makes the WAD differ from the backup: in each 10-byte record of every THINGS
                // lump, the 16-bit field at byte 6 gets 3003. A trailing part of fewer than 10
                // bytes is left alone.
                Bytes six = free1;
                for (const auto &[offset, size] : things_lumps(six)) {
                    for (uint32_t k = 0; k + 10 <= size; k += 10) {
                        put16(six, offset + k + 6, 3003);
                    }
                }
                put(d, "doom1.wad", six);
                // The lowercase name is taken as the backup. The expected files name no
                // KVELDAR.BAK, so none is made beside it, and setting 0 must bring the Freedoom
                // bytes back from it.
                put(d, "kveldar.bak", backup);
            },
            "doom1.wad", {"doom1.wad", "kveldar.bak"},
            [&](const fs::path &d, const Ran &) {
                EXPECT_TRUE(read_file(d / "doom1.wad") == free1) << "not restored from kveldar.bak";
            })
            .typing("0\n\n\n"),
        rewrites(
            "an empty backup", {},
            [&](const fs::path &d) {
                // An empty backup is not a refusal: it is replaced by a full one equal to backup.
                put(d, "doom1.wad", free1);
                put(d, "KVELDAR.BAK", {});
            },
            "doom1.wad", {"KVELDAR.BAK", "doom1.wad"},
            [&](const fs::path &d, const Ran &) {
                EXPECT_TRUE(read_file(d / "KVELDAR.BAK") == backup);
            }),
        refuses(
            "a backup of the wrong size", {},
            [&](const fs::path &d) {
                // Ten bytes short. The message quotes both sizes, so with a 1000-byte backup it
                // would read "it holds 990 bytes, the maps need 1000".
                put(d, "doom1.wad", free1);
                put(d, "KVELDAR.BAK", Bytes(backup.begin(), backup.end() - 10));
            },
            "$PROGRAM: KVELDAR.BAK does not fit doom1.wad: it holds " +
                std::to_string(backup.size() - 10) + " bytes, the maps need " +
                std::to_string(backup.size()) +
                "; it may belong to another WAD or be cut short; nothing was changed\n",
            "doom1.wad", {"KVELDAR.BAK", "doom1.wad"},
            [&](const fs::path &d, const Ran &) {
                // The short backup is left as it was.
                EXPECT_EQ(read_file(d / "KVELDAR.BAK").size(), backup.size() - 10);
                EXPECT_TRUE(shows_anywhere(screen(d, 1),
                                           "of this WAD need " + std::to_string(backup.size()) +
                                               ". It may belong to another WAD or be cut short."));
            }),
        refuses(
            "a backup with one record's x changed", {},
            [&](const fs::path &d) {
                // Bumps byte 5000, the first byte of the 501st 10-byte record, so the size still
                // fits but the contents no longer match the maps.
                put(d, "doom1.wad", free1);
                Bytes edited = backup;
                ++edited[10 * 500];
                put(d, "KVELDAR.BAK", edited);
            },
            foreign_backup_err, "doom1.wad", {"KVELDAR.BAK", "doom1.wad"},
            [&](const fs::path &d, const Ran &) {
                // The edited backup must stay as the user had it.
                EXPECT_FALSE(read_file(d / "KVELDAR.BAK") == backup) << "the backup was rewritten";
                EXPECT_TRUE(shows_anywhere(screen(d, 1), "move KVELDAR.BAK away and run KVELDAR "
                                                         "again."));
            }),
        refuses("a backup from another WAD of the same map sizes", {},
                [&](const fs::path &d) {
                    put(d, "doom1.wad", free1);
                    // The same records in another order in every map, as another edit of the maps
                    // would have them.
                    Bytes other = backup;
                    // `from` walks the backup one THINGS lump at a time. This relies on the backup
                    // holding the records of each lump in directory order.
                    size_t from = 0;
                    for (const auto &[offset, size] : things_lumps(free1)) {
                        const size_t records = size / 10;
                        // Reverses each lump's records within its own span, swapping k with
                        // records-1-k. With 5 records, 0 swaps with 4 and 1 with 3, and 2 stays.
                        // Sizes are unchanged, so only the contents check can tell the backup is
                        // foreign.
                        for (size_t k = 0; k < records / 2; ++k) {
                            std::swap_ranges(other.begin() + static_cast<long>(from + 10 * k),
                                             other.begin() + static_cast<long>(from + 10 * k + 10),
                                             other.begin() +
                                                 static_cast<long>(from + 10 * (records - 1 - k)));
                        }
                        // Advances by whole records only, the same floor of size/10 as above.
                        from += 10 * records;
                    }
                    put(d, "KVELDAR.BAK", other);
                },
                foreign_backup_err, "doom1.wad", {"KVELDAR.BAK", "doom1.wad"}),
        refuses(
            "a folder named KVELDAR.$$$ beside the WAD", {},
            [&](const fs::path &d) {
                put(d, "doom1.wad", free1);
                // A folder takes the name of the file the program opens while making the backup,
                // so the backup can't be made and the run stops before any change.
                fs::create_directory(d / "KVELDAR.$$$");
            },
            "$PROGRAM: opening KVELDAR.$$$ failed: Is a directory; KVELDAR.BAK could not be made, "
            "nothing was changed\n",
            "doom1.wad", {"KVELDAR.$$$", "doom1.wad"},
            [&](const fs::path &d, const Ran &) {
                // The same failure, as the first screen words it.
                EXPECT_TRUE(shows_anywhere(screen(d, 1), "Error opening KVELDAR.$$$: Is a "
                                                         "directory."));
            }),
        {"a WAD write that fails (a file size limit far below the WAD's)",
         {},
         just_wad,
         1,
         "$PROGRAM: writing doom1.wad failed: File too large; run again to restore the maps "
         "from KVELDAR.BAK\n",
         "doom1.wad",
         false,
         with_screens({"KVELDAR.BAK", "doom1.wad"}, 3),
         [&](const fs::path &d, const Ran &) {
             // A failed write may leave the WAD partly written, so wad_may_change skips the byte
             // check. Instead, a second run with no prelude, so no size limit, and setting 0 must
             // exit 0 and restore the Freedoom bytes from KVELDAR.BAK.
             EXPECT_EQ(run(KVELDAR_HEADLESS, d, {}, "0\n").status, 0);
             EXPECT_TRUE(read_file(d / "doom1.wad") == free1) << "setting 0 did not restore it";
         },
         setting_6_keys,
         false,
         false,
         "trap '' XFSZ; ulimit -f 200;",
         true},
        refuses("no WAD in the folder named: no search elsewhere", {"."},
                [](const fs::path &d) { put(d, "doom2.wad", {1}); },
                "$PROGRAM: no WAD in $DIR (looked for doom1.wad, then doom.wad, in any letter "
                "case)\n",
                "doom2.wad", {"doom2.wad"}),
        refuses("a read-only WAD", {},
                [&](const fs::path &d) {
                    put(d, "doom1.wad", free1);
                    // The WAD becomes mode 0444. The case runs as nobody, because a privileged
                    // user could still open the file for writing.
                    fs::permissions(d / "doom1.wad", fs::perms::owner_read | fs::perms::group_read |
                                                         fs::perms::others_read);
                },
                "$PROGRAM: cannot open doom1.wad for reading and writing: Permission denied\n",
                "doom1.wad", {"doom1.wad"})
            .unprivileged_user(),
        HostCase{"a folder that cannot be written",
                 {},
                 [&](const fs::path &d) {
                     put(d, "doom1.wad", free1);
                     // The WAD itself stays writable, so the refusal comes from the folder.
                     fs::permissions(d / "doom1.wad", fs::perms::all);
                     // The folder becomes r-x for all. No new name can be made in it, so both the
                     // temporary file and screen-01.png fail and two lines reach standard error.
                     // The loop gives full rights back after the case.
                     fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
                 },
                 1,
                 "$PROGRAM: opening KVELDAR.$$$ failed: Permission denied; KVELDAR.BAK could not "
                 "be made, nothing was changed\n"
                 "$PROGRAM: cannot write screen-01.png: Permission denied\n",
                 "doom1.wad",
                 false,
                 {"doom1.wad"}}
            .unprivileged_user(),

        // PATH, options and usage errors.
        rewrites(
            "a WAD file named as an argument", {"wads/freedoom1.wad"},
            [&](const fs::path &d) {
                // The named WAD sits in a subfolder. Its backup must go beside it, and the
                // doom1.wad in the current folder must stay as it was.
                fs::create_directory(d / "wads");
                put(d, "wads/freedoom1.wad", free1);
                put(d, "doom1.wad", one_map); // not the one
            },
            "wads/freedoom1.wad", {"doom1.wad", "wads", "wads/KVELDAR.BAK", "wads/freedoom1.wad"},
            [&](const fs::path &d, const Ran &) {
                // The decoy in the current folder is untouched.
                EXPECT_TRUE(read_file(d / "doom1.wad") == one_map);
                EXPECT_TRUE(read_file(d / "wads/KVELDAR.BAK") == backup);
            }),
        refuses("a WAD file named as an argument that is not there", {"wads/freedoom1.wad"},
                [&](const fs::path &d) { put(d, "doom1.wad", one_map); },
                "$PROGRAM: cannot open wads/freedoom1.wad: No such file or directory\n",
                "doom1.wad", {"doom1.wad"}),
        rewrites("a folder named as an argument", {"wads/"},
                 [&](const fs::path &d) {
                     // A folder given with a trailing slash is searched like the current one, and
                     // the capitalised DOOM.WAD is found there.
                     fs::create_directory(d / "wads");
                     put(d, "wads/DOOM.WAD", free1);
                 },
                 "wads/DOOM.WAD", {"wads", "wads/DOOM.WAD", "wads/KVELDAR.BAK"}),
        answers("--help", {"--help"}, 0, "",
                [](const fs::path &, const Ran &r) {
                    // rfind with position 0 tests that the help text on standard output starts
                    // with "Usage: ".
                    EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
                    EXPECT_NE(r.out.find("  --version  show the version and exit\n"),
                              std::string::npos);
                }),
        answers("--version", {"--version"}, 0, "",
                [](const fs::path &, const Ran &r) {
                    // Everything from the first space onwards is compared. The word before it is
                    // left out because it differs between the two programs this case runs.
                    EXPECT_EQ(r.out.substr(r.out.find(' ')),
                              std::string(" ") + KVELDAR_VERSION + "\n");
                }),
        answers("an unknown option", {"--frobnicate"}, 2,
                "$PROGRAM: unknown option: --frobnicate\n" + usage_error_tail),
        answers("a second path", {"doom1.wad", "doom.wad"}, 2,
                "$PROGRAM: a second PATH: doom.wad\n" + usage_error_tail),
        answers("pictures without a report", {"--pictures", "maps"}, 2,
                "$PROGRAM: only with --report: --pictures\n" + usage_error_tail),
        rewrites("a path after --", {"--", "-x.wad"},
                 [&](const fs::path &d) { put(d, "-x.wad", free1); }, "-x.wad",
                 {"-x.wad", "KVELDAR.BAK"}),

        // Keys that end, and screens of an earlier run.
        rewrites("the keys end after the maps were written", {}, just_wad, "doom1.wad",
                 {"KVELDAR.BAK", "doom1.wad"},
                 [](const fs::path &d, const Ran &) {
                     // Keys that run out after the maps are written still end with status 0, and
                     // the fourth screen is a complete PNG 720 pixels wide.
                     EXPECT_EQ(read_png(screen(d, 4)).width, 720) << "the closing screen, written";
                 })
            .typing("6\n"),
        HostCase{"the keys end in the number entry",
                 {},
                 just_wad,
                 130,
                 "$PROGRAM: the keys ended at a key wait before the maps were written; stopped, "
                 "the WAD was not changed\n",
                 "doom1.wad",
                 false,
                 with_screens({"KVELDAR.BAK", "doom1.wad"}, 2)}
            .typing("6"),
        HostCase{"Ctrl-C in the keys",
                 {},
                 just_wad,
                 130,
                 "",
                 "doom1.wad",
                 false,
                 with_screens({"KVELDAR.BAK", "doom1.wad"}, 2)}
            .typing("6\x03"),
        {"screens of an earlier run",
         {},
         [&](const fs::path &d) {
             // Screen-like names from an earlier run. Afterwards screen-02.png, screen-04.png and
             // screen-100.png are gone, screen-01.png is this run's own, and the names differing
             // in case, padding or suffix stay.
             for (const char *name : {"screen-01.png", "screen-02.png", "screen-04.png",
                                      "screen-100.png", "screen-1.png", "screen-007.png",
                                      "Screen-03.png", "screen-05.png.txt", "screen-06.PNG"}) {
                 put(d, name, {'o', 'l', 'd'});
             }
         },
         1,
         "$PROGRAM: no WAD in $DIR (looked for doom1.wad, then doom.wad, in any letter case), "
         "nor doom.wad, doom1.wad or freedoom1.wad where DOOM engines look (see --help)\n",
         "screen-1.png",
         false,
         {"Screen-03.png", "screen-007.png", "screen-01.png", "screen-05.png.txt", "screen-06.PNG",
          "screen-1.png"},
         [](const fs::path &d, const Ran &) {
             // The old three-byte screen-01.png was replaced by a real image.
             EXPECT_EQ(read_png(screen(d, 1)).width, 320) << "this run's own screen";
         }},
    };

    // Every case gets its own folder under this root.
    const fs::path root = scratch();
    for (size_t i = 0; i < cases.size(); ++i) {
        const HostCase &c = cases[i];
        // Each case runs with kveldar-headless, and with the windowed program too when it is built
        // and the case sets window_too.
        std::vector<std::pair<std::string, std::string>> programs = {
            {"kveldar-headless", KVELDAR_HEADLESS}};
#ifdef KVELDAR_WINDOW
        if (c.window_too) {
            programs.push_back({"kveldar", KVELDAR_WINDOW});
        }
#endif
        for (const auto &[name, program] : programs) {
            // The name carries the case index and the program, for example "3-kveldar", so the two
            // programs never share a folder.
            const fs::path dir = root / (std::to_string(i) + "-" + name);
            fs::create_directories(dir);
            // Full rights, so that a case run as nobody can still write in its folder.
            fs::permissions(dir, fs::perms::all);
            c.arrange(dir);
            const std::string what = c.what + " (" + name + ")";
            // Read before the run so that any change can be detected. c.wad must therefore exist
            // after arrange, which is why the earlier-run case names a file that stays.
            const Bytes before = read_file(dir / c.wad);
            const Ran r = run(program, dir, c.args, c.keys, c.unprivileged, c.prelude);
            EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
            // $DIR expects the full path with links resolved, so the folder is canonicalized
            // before filling.
            EXPECT_EQ(r.err, filled(c.err, name, fs::canonical(dir))) << what;
            EXPECT_EQ(tree(dir), c.after) << what;
            // Cases whose WAD may be partly written leave this check to their own `check`.
            if (!c.wad_may_change) {
                EXPECT_EQ(read_file(dir / c.wad) != before, c.wad_changes)
                    << what << (c.wad_changes ? ": the WAD is unchanged" : ": the WAD changed");
            }
            if (c.check) {
                c.check(dir, r);
            }
            // Gives the folder back its full rights after a case that took them away.
            fs::permissions(dir, fs::perms::all);
        }
    }
}

// Given no PATH in a folder without a WAD: where the run finds one, where its add-on goes,
// and that the WAD it found is only read. Each row is a machine of scratch folders ($M: the
// current folder here/, home/, the folders the variables name) set up through the
// variables the search reads, run as user nobody so that read-only folders hold; each is
// checked by exit status, standard error, every file of the machine afterwards, each WAD's
// bytes and mode, and the add-on against the one --pwad writes beside a copy of the WAD.
TEST(HostCases, AWadWhereEnginesLookIsOnlyReadAndItsAddonGoesToThePlayersFolder) {
    // The root and the reference folder get full rights so that runs as nobody can write there.
    const fs::path root = scratch();
    fs::permissions(root, fs::perms::all);
    const fs::path reference = root / "reference";
    fs::create_directories(reference);
    fs::permissions(reference, fs::perms::all);
    put(reference, "doom1.wad", freedoom());
    // The add-on that --pwad writes beside a plain copy of the WAD, run as nobody. Each row's
    // add-on must equal it byte for byte.
    const Ran made = run(KVELDAR_HEADLESS, reference, {"--pwad"}, setting_6_keys, true);
    ASSERT_EQ(made.status, 0) << made.err;
    const Bytes addon = read_file(reference / "KVELDAR.WAD");
    ASSERT_GT(addon.size(), 4u);
    // The first four bytes must read "PWAD".
    ASSERT_EQ(std::string(addon.begin(), addon.begin() + 4), "PWAD");

    // One machine: the WADs and files to place, the shell variables the search reads, and the
    // expected outcome.
    struct Row {
        std::string what;
        std::string variables;         // shell commands after HOME=$M/home XDG_DATA_DIRS=$M/system
        std::vector<std::string> wads; // the Freedoom WAD copied under these names in $M
        std::string changed;           // the WAD changed in place, or ""
        // Expected exit status of the run in here/.
        int status;
        std::string err;                // $PROGRAM: the program's name, $M: the machine
        int screens;                    // screen-NN.png files in here/
        std::vector<std::string> after; // every other file of the machine afterwards
        std::string keys = setting_6_keys;
        std::vector<std::string> small_files = {}; // other files in the way
        bool addon_before = false; // the add-on of setting 6 in ~/.local/share/games/doom
    };
    const std::string home_addon = "home/.local/share/games/doom/KVELDAR.WAD";
    // In the rows that leave `variables` empty, only the prelude's HOME and XDG_DATA_DIRS guide
    // the search. The setting-0 row starts with the add-on already in home and must end without
    // it.
    const std::vector<Row> rows = {
        {"DOOMWADDIR, the WAD in capitals: the add-on in ~/.local/share/games/doom, made",
         "export DOOMWADDIR=$M/wads",
         {"wads/DOOM.WAD"},
         "",
         0,
         "",
         4,
         {home_addon, "wads/DOOM.WAD"}},
        {"DOOMWADPATH with two folders, the second holds it; the add-on in XDG_DATA_HOME",
         "export DOOMWADPATH=$M/a:$M/b XDG_DATA_HOME=$M/data",
         {"a/doom2.wad", "b/freedoom1.wad"},
         "",
         0,
         "",
         4,
         {"a/doom2.wad", "b/freedoom1.wad", "data/games/doom/KVELDAR.WAD"}},
        {"XDG_DATA_HOME/games/doom holds it: the add-on beside it",
         "export XDG_DATA_HOME=$M/data",
         {"data/games/doom/Doom1.wad"},
         "",
         0,
         "",
         4,
         {"data/games/doom/Doom1.wad", "data/games/doom/KVELDAR.WAD"}},
        {"XDG_DATA_DIRS: a read-only system folder, as a menu start finds Debian's WAD",
         "",
         {"system/games/doom/freedoom1.wad"},
         "",
         0,
         "",
         4,
         {home_addon, "system/games/doom/freedoom1.wad"}},
        {"setting 0 removes the add-on from the player's folder",
         "",
         {"system/games/doom/freedoom1.wad"},
         "",
         0,
         "",
         4,
         {"system/games/doom/freedoom1.wad"},
         "0\n\n\n",
         {},
         true},
        {"a WAD here is changed in place, as ever, and nothing is searched",
         "export DOOMWADDIR=$M/wads",
         {"here/doom1.wad", "wads/doom.wad"},
         "here/doom1.wad",
         0,
         "",
         4,
         {"here/KVELDAR.BAK", "here/doom1.wad", "wads/doom.wad"}},
        {"no WAD anywhere",
         "export DOOMWADPATH=$M/a",
         {"a/freedoom2.wad"},
         "",
         1,
         "$PROGRAM: no WAD in $M/here (looked for doom1.wad, then doom.wad, in any letter "
         "case), nor doom.wad, doom1.wad or freedoom1.wad where DOOM engines look (see "
         "--help)\n",
         1,
         {"a/freedoom2.wad"}},
        {"no HOME and no XDG_DATA_HOME: no folder for the add-on, nothing started",
         "export DOOMWADDIR=$M/wads; unset HOME",
         {"wads/doom.wad"},
         "",
         1,
         "$PROGRAM: no folder of yours for the add-on of $M/wads/doom.wad: HOME is not set\n",
         0,
         {"wads/doom.wad"}},
        {"a file in the way of the add-on's folder",
         "export DOOMWADDIR=$M/wads XDG_DATA_HOME=$M/file",
         {"wads/doom.wad"},
         "",
         1,
         "$PROGRAM: cannot make the folder $M/file/games/doom for the add-on: Not a directory\n",
         0,
         {"file", "wads/doom.wad"},
         setting_6_keys,
         {"file"}},
    };

    // Every file of the machine but the screens, as "folder/name".
    const auto files_of = [](const fs::path &machine) {
        // Only regular files are listed, so folders do not appear as they do in tree(). Screens in
        // here/ and anything under here.io/ are left out, because screens are counted separately.
        std::vector<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(machine)) {
            const std::string name = fs::relative(entry.path(), machine).string();
            if (entry.is_regular_file() && name.rfind("here/screen-", 0) != 0 &&
                name.rfind("here.io/", 0) != 0) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // Each machine is named by its row index under the shared root.
        const fs::path machine = root / std::to_string(i);
        fs::create_directories(machine / "here");
        fs::create_directories(machine / "home");
        // Every WAD is a full Freedoom copy, so "changed" below means differing from freedoom().
        for (const std::string &wad : row.wads) {
            fs::create_directories((machine / wad).parent_path());
            put(machine, wad, freedoom());
        }
        for (const std::string &name : row.small_files) {
            // A one-byte file where a folder is expected, as with XDG_DATA_HOME=$M/file.
            put(machine, name, {'x'});
        }
        if (row.addon_before) {
            // For the setting-0 row: the add-on setting 6 would have left in the player's folder.
            fs::create_directories((machine / home_addon).parent_path());
            put(machine, home_addon, addon);
        }
        // Folders get rwx and files 0666 for everyone, so user nobody can work anywhere in the
        // machine. The iterator does not visit the machine folder itself, hence the line after the
        // loop.
        for (const auto &entry : fs::recursive_directory_iterator(machine)) {
            fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666));
        }
        fs::permissions(machine, fs::perms::all);
        // What a package installs: read-only for the player.
        if (fs::exists(machine / "system")) {
            // The system tree becomes 0555 for folders and 0444 for files, after the blanket modes
            // above, so nobody can't write there.
            for (const auto &entry : fs::recursive_directory_iterator(machine / "system")) {
                fs::permissions(entry.path(),
                                entry.is_directory() ? fs::perms(0555) : fs::perms(0444));
            }
        }
        // Modes are recorded after all changes, and each WAD must keep its mode through the run.
        std::map<std::string, fs::perms> modes;
        for (const std::string &wad : row.wads) {
            modes[wad] = fs::status(machine / wad).permissions();
        }
        std::string variables = row.variables;
        // For the shell, $M becomes the quoted machine path.
        for (size_t at = variables.find("$M"); at != std::string::npos;
             at = variables.find("$M", at)) {
            variables.replace(at, 2, quoted(machine.string()));
        }
        // The prelude first unsets the search variables inherited from the test's own environment.
        // It then points HOME and XDG_DATA_DIRS into the machine, and last runs the row's
        // commands, which may override those or unset HOME.
        const std::string prelude = "unset DOOMWADDIR DOOMWADPATH XDG_DATA_HOME; export HOME=" +
                                    quoted((machine / "home").string()) +
                                    " XDG_DATA_DIRS=" + quoted((machine / "system").string()) +
                                    "; " + (variables.empty() ? "" : variables + ";");
        // The run happens in here/ with no PATH, as nobody, with the row's keys.
        const Ran r = run(KVELDAR_HEADLESS, machine / "here", {}, row.keys, true, prelude);

        // In the expected message, $M becomes the plain, unquoted path, since that is how the
        // program prints it.
        std::string err = row.err;
        for (size_t at = err.find("$M"); at != std::string::npos; at = err.find("$M", at)) {
            err.replace(at, 2, machine.string());
        }
        EXPECT_EQ(r.status, row.status) << row.what << "\n" << r.err;
        EXPECT_EQ(r.err, filled(err, "kveldar-headless", machine)) << row.what;
        EXPECT_EQ(files_of(machine), row.after) << row.what;
        int screens = 0;
        // Counts screens from 1 upwards until the first one missing.
        while (fs::exists(screen(machine / "here", screens + 1))) {
            ++screens;
        }
        EXPECT_EQ(screens, row.screens) << row.what;
        for (const std::string &wad : row.wads) {
            // A WAD may differ from Freedoom only if it is the row's `changed` one; every other
            // WAD is only read.
            EXPECT_EQ(read_file(machine / wad) != freedoom(), wad == row.changed)
                << row.what << ": " << wad;
            EXPECT_EQ(fs::status(machine / wad).permissions(), modes[wad])
                << row.what << ": " << wad;
        }
        for (const std::string &name : row.after) {
            // Every add-on the machine ends with, wherever it lies, must equal the reference
            // add-on.
            if (fs::path(name).filename() == "KVELDAR.WAD") {
                EXPECT_TRUE(read_file(machine / name) == addon)
                    << row.what << ": " << name << " is not the add-on --pwad writes";
            }
        }
        for (const auto &entry : fs::recursive_directory_iterator(machine)) {
            // Adds owner rights to every entry, undoing the read-only system tree.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
    }
}

// The closing lines name the add-on's folder, --report run the same way reads the add-on
// there, and a DOOM engine finds it there by name from any folder: Chocolate Doom given
// -file KVELDAR.WAD loads the one in ~/.local/share/games/doom, over the WAD it finds where
// kveldar found it.
TEST(HostCases, TheClosingLinesNameTheAddonsFolderWhereAnEngineFindsIt) {
    // Only the system folder holds a WAD, so with no PATH the search finds it through
    // XDG_DATA_DIRS.
    const fs::path root = scratch();
    // A short home, so that the folder fits on one line of the screen.
    const fs::path home = fs::path("/tmp") / ("kveldar-home-" + std::to_string(getpid()));
    // Clears any folder left under the same name before making it afresh.
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_directories(root / "here");
    fs::create_directories(root / "elsewhere");
    fs::create_directories(root / "system/games/doom");
    put(root, "system/games/doom/freedoom1.wad", freedoom());
    // The same environment as the machines above, here with the short home.
    const std::string prelude =
        "unset DOOMWADDIR DOOMWADPATH XDG_DATA_HOME; export HOME=" + quoted(home.string()) +
        " XDG_DATA_DIRS=" + quoted((root / "system").string()) + ";";
    // The report before the run: the WAD's own objects, and no folder made for it.
    const Ran before = run(KVELDAR_HEADLESS, root / "here", {"--report=json"}, "", false, prelude);
    // Before any run, the report carries no "addon" key and makes no ~/.local.
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(before.out.find("\"addon\""), std::string::npos) << before.out;
    EXPECT_FALSE(fs::exists(home / ".local"));

    // The real run, with setting 6.
    const Ran r = run(KVELDAR_HEADLESS, root / "here", {}, setting_6_keys, false, prelude);
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path folder = home / ".local/share/games/doom";
    EXPECT_TRUE(fs::exists(folder / "KVELDAR.WAD"));
    // The third screen names the add-on's folder in full.
    EXPECT_TRUE(shows_anywhere(screen(root / "here", 3), "It is in " + folder.string()));

    // The report after it: the add-on's objects now, as --report --pwad gives them beside a
    // copy of the WAD and its add-on.
    fs::create_directories(root / "copy");
    put(root / "copy", "doom1.wad", freedoom());
    fs::copy_file(folder / "KVELDAR.WAD", root / "copy/KVELDAR.WAD");
    const Ran after = run(KVELDAR_HEADLESS, root / "here", {"--report=json"}, "", false, prelude);
    // Run without the prelude, so only the copy folder counts.
    const Ran expected = run(KVELDAR_HEADLESS, root / "copy", {"--report=json", "--pwad"}, "");
    EXPECT_EQ(after.status, 0) << after.err;
    // The report from here/ now includes the add-on found in home, and must equal the reference's
    // output byte for byte.
    EXPECT_NE(after.out.find("\"addon\":true"), std::string::npos) << after.out;
    EXPECT_EQ(after.out, expected.out);

    const fs::path engine = "/usr/games/chocolate-doom";
    // The engine part runs only where the engine is installed.
    if (fs::exists(engine)) {
        // The demo that is not there ends the engine right after it has loaded its WADs.
        const Ran played =
            run(engine.string(), root / "elsewhere",
                {"-iwad", "freedoom1.wad", "-file", "KVELDAR.WAD", "-nosound", "-nomusic",
                 "-playdemo", "no-such-demo"},
                "", false, prelude + " export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy;");
        // The engine's standard output must list the system WAD, then the add-on from home, on
        // consecutive " adding " lines.
        EXPECT_NE(played.out.find(" adding " + (root / "system/games/doom/freedoom1.wad").string() +
                                  "\n adding " + (folder / "KVELDAR.WAD").string() + "\n"),
                  std::string::npos)
            << played.out << played.err;
    }
    // The home lies outside the scratch root, so it is removed here.
    fs::remove_all(home);
}
