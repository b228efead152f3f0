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

using namespace headless_run;
using namespace wad_image;

namespace {

constexpr const char *debian_doom2_wad = "/usr/share/games/doom/freedoom2.wad";

struct Ran {
    int status;
    std::string out, err;
};

std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs program in dir with args and keys, without a display. Its standard streams are files
// beside dir, so that the folder holds only what the program leaves. unprivileged: as user
// nobody when the test runs as root, so that file permissions hold.
Ran run(const std::string &program, const fs::path &dir, const std::vector<std::string> &args,
        const std::string &keys, bool unprivileged = false, const std::string &prelude = "") {
    const fs::path io = dir.string() + ".io";
    fs::create_directories(io);
    write_file(io / "keys", Bytes(keys.begin(), keys.end()));
    std::string command =
        "cd " + quoted(dir.string()) + " && " + prelude + " env -u DISPLAY -u WAYLAND_DISPLAY ";
    if (unprivileged && geteuid() == 0) {
        command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    command += quoted(program);
    for (const std::string &arg : args) {
        command += " " + quoted(arg);
    }
    command += " < " + quoted((io / "keys").string()) + " > " + quoted((io / "out").string()) +
               " 2> " + quoted((io / "err").string());
    const int raw = std::system(command.c_str());
    const Bytes out = read_file(io / "out"), err = read_file(io / "err");
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
}

std::vector<std::string> with_screens(std::vector<std::string> names, int screens) {
    for (int n = 1; n <= screens; ++n) {
        names.push_back(screen(fs::path(), n).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A PWAD of E1M1 alone, with Freedoom's map lumps.
Bytes one_map_pwad() {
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

struct HostCase {
    std::string what;
    std::vector<std::string> args;
    Arrange arrange;
    int status;
    // Standard error exactly; $PROGRAM stands for the program's name and $DIR for the
    // folder's full path.
    std::string err;
    std::string wad;                // the WAD's path in the folder
    bool wad_changes;               // otherwise it stays byte for byte
    std::vector<std::string> after; // every file in the folder afterwards
    Check check = {};
    std::string keys = setting_6_keys;
    bool unprivileged = false;
    bool window_too = false;     // kveldar answers the same, with no display needed
    std::string prelude = {};    // shell commands before the program's
    bool wad_may_change = false; // the WAD is then checked by `check` alone

    // The same case with other keys.
    HostCase typing(const std::string &other_keys) const {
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

void put(const fs::path &dir, const std::string &name, const Bytes &bytes) {
    write_file(dir / name, bytes);
}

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

const std::string usage_error_tail =
    "Usage: $PROGRAM [--pwad[=FILE]] [PATH]\n"
    "       $PROGRAM --report[=json] [--pictures DIR] [--pwad[=FILE]] [PATH]\n"
    "Try '$PROGRAM --help' for more.\n";

// A whole run: status 0, nothing on standard error, the WAD rewritten, and beside the
// files named (the backup among them) the four screens.
HostCase rewrites(const std::string &what, const std::vector<std::string> &args,
                  const Arrange &arrange, const std::string &wad,
                  const std::vector<std::string> &files, const Check &check = {}) {
    return {what, args, arrange, 0, "", wad, true, with_screens(files, 4), check};
}

// A refusal before the maps are written: status 1, the line err on standard error, the WAD
// as it was, and beside the files named the first screen alone.
HostCase refuses(const std::string &what, const std::vector<std::string> &args,
                 const Arrange &arrange, const std::string &err, const std::string &wad,
                 const std::vector<std::string> &files, const Check &check = {}) {
    return {what, args, arrange, 1, err, wad, false, with_screens(files, 1), check};
}

// The command line answered before the folder is looked at, beside doom1.wad: status and
// standard error as given, nothing written, the WAD as it was; kveldar answers the same.
HostCase answers(const std::string &what, const std::vector<std::string> &args, int status,
                 const std::string &err, const Check &check = {}) {
    const Arrange just_wad = [](const fs::path &d) { put(d, "doom1.wad", freedoom()); };
    HostCase c = {what, args, just_wad, status, err, "doom1.wad", false, {"doom1.wad"}, check};
    c.window_too = true;
    return c;
}

} // namespace

TEST(HostCases, WhatUsersMeet) {
    const Bytes &free1 = freedoom();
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
                EXPECT_TRUE(shows_anywhere(screen(d, 1), "Error: this WAD holds no map E1M1 to "
                                                         "E1M9 (it may be a DOOM II WAD)."));
                EXPECT_EQ(r.out,
                          ""); // its title lumps are all there, and the maps are not searched
            }),
        rewrites(
            "a PWAD of E1M1 only", {}, [&](const fs::path &d) { put(d, "doom1.wad", one_map); },
            "doom1.wad", {"KVELDAR.BAK", "doom1.wad"},
            [](const fs::path &d, const Ran &) {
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
                     put(d, "Doom.Wad", free1);
                     put(d, "Doom1.wad", one_map);
                 },
                 "Doom1.wad", {"Doom.Wad", "Doom1.wad", "KVELDAR.BAK"}),
        rewrites(
            "a backup named kveldar.bak is the backup", {},
            [&](const fs::path &d) {
                Bytes six = free1;
                for (const auto &[offset, size] : things_lumps(six)) {
                    for (uint32_t k = 0; k + 10 <= size; k += 10) {
                        put16(six, offset + k + 6, 3003);
                    }
                }
                put(d, "doom1.wad", six);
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
                put(d, "doom1.wad", free1);
                put(d, "KVELDAR.BAK", Bytes(backup.begin(), backup.end() - 10));
            },
            "$PROGRAM: KVELDAR.BAK does not fit doom1.wad: it holds " +
                std::to_string(backup.size() - 10) + " bytes, the maps need " +
                std::to_string(backup.size()) +
                "; it may belong to another WAD or be cut short; nothing was changed\n",
            "doom1.wad", {"KVELDAR.BAK", "doom1.wad"},
            [&](const fs::path &d, const Ran &) {
                EXPECT_EQ(read_file(d / "KVELDAR.BAK").size(), backup.size() - 10);
                EXPECT_TRUE(shows_anywhere(screen(d, 1),
                                           "of this WAD need " + std::to_string(backup.size()) +
                                               ". It may belong to another WAD or be cut short."));
            }),
        refuses(
            "a backup with one record's x changed", {},
            [&](const fs::path &d) {
                put(d, "doom1.wad", free1);
                Bytes edited = backup;
                ++edited[10 * 500];
                put(d, "KVELDAR.BAK", edited);
            },
            foreign_backup_err, "doom1.wad", {"KVELDAR.BAK", "doom1.wad"},
            [&](const fs::path &d, const Ran &) {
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
                    size_t from = 0;
                    for (const auto &[offset, size] : things_lumps(free1)) {
                        const size_t records = size / 10;
                        for (size_t k = 0; k < records / 2; ++k) {
                            std::swap_ranges(other.begin() + static_cast<long>(from + 10 * k),
                                             other.begin() + static_cast<long>(from + 10 * k + 10),
                                             other.begin() +
                                                 static_cast<long>(from + 10 * (records - 1 - k)));
                        }
                        from += 10 * records;
                    }
                    put(d, "KVELDAR.BAK", other);
                },
                foreign_backup_err, "doom1.wad", {"KVELDAR.BAK", "doom1.wad"}),
        refuses(
            "a folder named KVELDAR.$$$ beside the WAD", {},
            [&](const fs::path &d) {
                put(d, "doom1.wad", free1);
                fs::create_directory(d / "KVELDAR.$$$");
            },
            "$PROGRAM: opening KVELDAR.$$$ failed: Is a directory; KVELDAR.BAK could not be made, "
            "nothing was changed\n",
            "doom1.wad", {"KVELDAR.$$$", "doom1.wad"},
            [&](const fs::path &d, const Ran &) {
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
             EXPECT_EQ(run(KVELDAR_HEADLESS, d, {}, "0\n").status, 0);
             EXPECT_TRUE(read_file(d / "doom1.wad") == free1) << "setting 0 did not restore it";
         },
         setting_6_keys,
         false,
         false,
         "trap '' XFSZ; ulimit -f 200;",
         true},
        refuses("no WAD", {}, [](const fs::path &d) { put(d, "doom2.wad", {1}); },
                "$PROGRAM: no WAD in $DIR (looked for doom1.wad, then doom.wad, in any letter "
                "case)\n",
                "doom2.wad", {"doom2.wad"}),
        refuses("a read-only WAD", {},
                [&](const fs::path &d) {
                    put(d, "doom1.wad", free1);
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
                     fs::permissions(d / "doom1.wad", fs::perms::all);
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
                fs::create_directory(d / "wads");
                put(d, "wads/freedoom1.wad", free1);
                put(d, "doom1.wad", one_map); // not the one
            },
            "wads/freedoom1.wad", {"doom1.wad", "wads", "wads/KVELDAR.BAK", "wads/freedoom1.wad"},
            [&](const fs::path &d, const Ran &) {
                EXPECT_TRUE(read_file(d / "doom1.wad") == one_map);
                EXPECT_TRUE(read_file(d / "wads/KVELDAR.BAK") == backup);
            }),
        refuses("a WAD file named as an argument that is not there", {"wads/freedoom1.wad"},
                [&](const fs::path &d) { put(d, "doom1.wad", one_map); },
                "$PROGRAM: cannot open wads/freedoom1.wad: No such file or directory\n",
                "doom1.wad", {"doom1.wad"}),
        rewrites("a folder named as an argument", {"wads/"},
                 [&](const fs::path &d) {
                     fs::create_directory(d / "wads");
                     put(d, "wads/DOOM.WAD", free1);
                 },
                 "wads/DOOM.WAD", {"wads", "wads/DOOM.WAD", "wads/KVELDAR.BAK"}),
        answers("--help", {"--help"}, 0, "",
                [](const fs::path &, const Ran &r) {
                    EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
                    EXPECT_NE(r.out.find("  --version  show the version and exit\n"),
                              std::string::npos);
                }),
        answers("--version", {"--version"}, 0, "",
                [](const fs::path &, const Ran &r) {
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
             for (const char *name : {"screen-01.png", "screen-02.png", "screen-04.png",
                                      "screen-100.png", "screen-1.png", "screen-007.png",
                                      "Screen-03.png", "screen-05.png.txt", "screen-06.PNG"}) {
                 put(d, name, {'o', 'l', 'd'});
             }
         },
         1,
         "$PROGRAM: no WAD in $DIR (looked for doom1.wad, then doom.wad, in any letter case)\n",
         "screen-1.png",
         false,
         {"Screen-03.png", "screen-007.png", "screen-01.png", "screen-05.png.txt", "screen-06.PNG",
          "screen-1.png"},
         [](const fs::path &d, const Ran &) {
             EXPECT_EQ(read_png(screen(d, 1)).width, 320) << "this run's own screen";
         }},
    };

    const fs::path root = scratch();
    for (size_t i = 0; i < cases.size(); ++i) {
        const HostCase &c = cases[i];
        std::vector<std::pair<std::string, std::string>> programs = {
            {"kveldar-headless", KVELDAR_HEADLESS}};
#ifdef KVELDAR_WINDOW
        if (c.window_too) {
            programs.push_back({"kveldar", KVELDAR_WINDOW});
        }
#endif
        for (const auto &[name, program] : programs) {
            const fs::path dir = root / (std::to_string(i) + "-" + name);
            fs::create_directories(dir);
            fs::permissions(dir, fs::perms::all);
            c.arrange(dir);
            const std::string what = c.what + " (" + name + ")";
            const Bytes before = read_file(dir / c.wad);
            const Ran r = run(program, dir, c.args, c.keys, c.unprivileged, c.prelude);
            EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
            EXPECT_EQ(r.err, filled(c.err, name, fs::canonical(dir))) << what;
            EXPECT_EQ(tree(dir), c.after) << what;
            if (!c.wad_may_change) {
                EXPECT_EQ(read_file(dir / c.wad) != before, c.wad_changes)
                    << what << (c.wad_changes ? ": the WAD is unchanged" : ": the WAD changed");
            }
            if (c.check) {
                c.check(dir, r);
            }
            fs::permissions(dir, fs::perms::all);
        }
    }
}
