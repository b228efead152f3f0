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

// Runs program in dir with args and keys. Its standard streams are files beside dir, so
// that the folder holds only what the program leaves. unprivileged: as user nobody when the
// test runs as root, so that file permissions hold.
Ran run(const std::string &program, const fs::path &dir, const std::vector<std::string> &args,
        const std::string &keys, bool unprivileged = false) {
    const fs::path io = dir.string() + ".io";
    fs::create_directories(io);
    write_file(io / "keys", Bytes(keys.begin(), keys.end()));
    std::string command = "cd " + quoted(dir.string()) + " && ";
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

std::vector<std::string> folder_content(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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

struct HostCase {
    std::string what;
    std::function<void(const fs::path &dir)> arrange; // the folder as the user has it
    std::string keys;
    int status;
    std::string wad;                // the WAD's name in the folder
    bool wad_changes;               // otherwise it stays byte for byte
    std::vector<std::string> after; // every file in the folder afterwards
    bool unprivileged = false;
    std::function<void(const fs::path &dir, const Ran &run)> check = {};
};

void put(const fs::path &dir, const std::string &name, const Bytes &bytes) {
    write_file(dir / name, bytes);
}

} // namespace

TEST(HostCases, WhatUsersMeet) {
    const Bytes &free1 = freedoom();
    const Bytes backup = backup_of(free1);
    const Bytes one_map = one_map_pwad();
    const std::string keys = "6\n\n\n";
    const std::vector<HostCase> cases = {
        {"a DOOM II WAD",
         [](const fs::path &d) { put(d, "doom.wad", read_file(debian_doom2_wad)); }, keys, 1,
         "doom.wad", false, with_screens({"doom.wad"}, 1), false,
         [](const fs::path &d, const Ran &r) {
             EXPECT_TRUE(shows_anywhere(screen(d, 1), "Error: this WAD holds no map E1M1 to "
                                                      "E1M9 (it may be a DOOM II WAD)."));
             EXPECT_EQ(r.out, ""); // its title lumps are all there, and the maps are not searched
         }},
        {"a PWAD of E1M1 only", [&](const fs::path &d) { put(d, "doom1.wad", one_map); }, keys, 0,
         "doom1.wad", true, with_screens({"KVELDAR.BAK", "doom1.wad"}, 4), false,
         [](const fs::path &d, const Ran &) {
             EXPECT_TRUE(shows_anywhere(
                 screen(d, 3),
                 "Not in this WAD, skipped: E1M2 E1M3 E1M4 E1M5 E1M6 E1M7 E1M8 E1M9"));
         }},
        {"DOOM1.WAD in capitals", [&](const fs::path &d) { put(d, "DOOM1.WAD", free1); }, keys, 0,
         "DOOM1.WAD", true, with_screens({"DOOM1.WAD", "KVELDAR.BAK"}, 4)},
        {"Doom.Wad, and Doom1.wad before it",
         [&](const fs::path &d) {
             put(d, "Doom.Wad", free1);
             put(d, "Doom1.wad", one_map);
         },
         keys, 0, "Doom1.wad", true, with_screens({"Doom.Wad", "Doom1.wad", "KVELDAR.BAK"}, 4)},
        {"a backup named kveldar.bak is the backup",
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
         "0\n\n\n", 0, "doom1.wad", true, with_screens({"doom1.wad", "kveldar.bak"}, 4), false,
         [&](const fs::path &d, const Ran &) {
             EXPECT_TRUE(read_file(d / "doom1.wad") == free1) << "not restored from kveldar.bak";
         }},
        {"an empty backup",
         [&](const fs::path &d) { put(d, "doom1.wad", free1), put(d, "KVELDAR.BAK", {}); }, keys, 0,
         "doom1.wad", true, with_screens({"KVELDAR.BAK", "doom1.wad"}, 4), false,
         [&](const fs::path &d, const Ran &) {
             EXPECT_TRUE(read_file(d / "KVELDAR.BAK") == backup);
         }},
        {"a backup of the wrong size",
         [&](const fs::path &d) {
             put(d, "doom1.wad", free1);
             put(d, "KVELDAR.BAK", Bytes(backup.begin(), backup.end() - 10));
         },
         keys, 1, "doom1.wad", false, with_screens({"KVELDAR.BAK", "doom1.wad"}, 1), false,
         [&](const fs::path &d, const Ran &) {
             EXPECT_EQ(read_file(d / "KVELDAR.BAK").size(), backup.size() - 10);
             EXPECT_TRUE(shows_anywhere(screen(d, 1),
                                        "of this WAD need " + std::to_string(backup.size()) +
                                            ". It may belong to another WAD or be cut short."));
         }},
        {"no WAD", [](const fs::path &d) { put(d, "doom2.wad", {1}); }, keys, 1, "doom2.wad", false,
         with_screens({"doom2.wad"}, 1)},
        {"a read-only WAD",
         [&](const fs::path &d) {
             put(d, "doom1.wad", free1);
             fs::permissions(d / "doom1.wad", fs::perms::owner_read | fs::perms::group_read |
                                                  fs::perms::others_read);
         },
         keys, 1, "doom1.wad", false, with_screens({"doom1.wad"}, 1), true},
        {"a folder that cannot be written",
         [&](const fs::path &d) {
             put(d, "doom1.wad", free1);
             fs::permissions(d / "doom1.wad", fs::perms::all);
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
         },
         keys,
         1,
         "doom1.wad",
         false,
         {"doom1.wad"},
         true},
    };

    const fs::path root = scratch();
    for (size_t i = 0; i < cases.size(); ++i) {
        const HostCase &c = cases[i];
        const fs::path dir = root / std::to_string(i);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all);
        c.arrange(dir);
        const Bytes before = read_file(dir / c.wad);
        const Ran r = run(KVELDAR_HEADLESS, dir, {}, c.keys, c.unprivileged);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_EQ(folder_content(dir), c.after) << c.what;
        if (c.wad_changes) {
            EXPECT_FALSE(read_file(dir / c.wad) == before) << c.what << ": the WAD is unchanged";
        } else {
            EXPECT_TRUE(read_file(dir / c.wad) == before) << c.what << ": the WAD changed";
        }
        if (c.check) {
            c.check(dir, r);
        }
        fs::permissions(dir, fs::perms::all);
    }
}
