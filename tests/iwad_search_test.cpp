// The IWAD search over a table of environments: the variables set, the files each folder
// holds, and the WAD found (folder and name as spelled) or none; then the add-on's folder.
#include "platform/host/iwad_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Files = std::map<std::string, std::vector<std::string>>;

// A machine of the table: its variables and its folders.
struct Machine {
    // The names `variable` answers for; a name missing from this map reads as unset (nullptr),
    // unlike a name set to "", which rows such as the empty XDG_DATA_HOME rely on.
    std::map<std::string, std::string> variables;
    // Each folder, spelled as the search asks for it, mapped to its entries; a folder missing from
    // the map is treated like one with no entries, so find_file reports nothing for it.
    Files files;
    std::vector<std::string> asked; // the folders find_file was asked about, in order
};

// The search's lookup for a variable, given the Machine as context; the pointer returned is into
// the map's string, so it stays good only while that Machine and its map are unchanged.
const char *variable(const char *name, const void *context) {
    const Machine &machine = *static_cast<const Machine *>(context);
    const auto it = machine.variables.find(name);
    return it != machine.variables.end() ? it->second.c_str() : nullptr;
}

// Folds ASCII letters only: any other byte, including each byte of a UTF-8 sequence, passes
// unchanged, so such names match only their exact spelling.
std::string lower(std::string s) {
    for (char &c : s) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return s;
}

// As the file layers find a name: the exact spelling, else the first in byte order.
bool find_file(const char *folder, const char *name, char *spelled, const void *context) {
    // The Environment carries the context as const, yet each ask must be recorded; the Machines
    // passed in are non-const locals, so writing through the cast is defined.
    Machine &machine = *const_cast<Machine *>(static_cast<const Machine *>(context));
    // Recorded before the lookup, so folders that do not exist are counted among the asks too.
    machine.asked.push_back(folder);
    const auto it = machine.files.find(folder);
    if (it == machine.files.end()) {
        return false;
    }
    // An exact spelling replaces any case-folded matches gathered so far and ends the scan: with
    // {"doom1.wad", "Doom1.wad", "DOOM1.WAD"} and "doom1.wad" asked, the answer is "doom1.wad".
    std::vector<std::string> matches;
    for (const std::string &entry : it->second) {
        if (entry == name) {
            matches = {entry};
            break;
        }
        // Otherwise every entry equal under case folding is kept.
        if (lower(entry) == lower(name)) {
            matches.push_back(entry);
        }
    }
    if (matches.empty()) {
        return false;
    }
    // Byte order puts capitals first: "DOOM1.WAD" sorts before "Doom1.wad" because 'O' is 0x4F and
    // 'o' is 0x6F.
    std::sort(matches.begin(), matches.end());
    // The caller's buffer must hold name_max bytes; a longer entry would be cut to name_max - 1
    // bytes and a terminator.
    std::snprintf(spelled, iwad_search::name_max, "%s", matches.front().c_str());
    return true;
}

// One case of the table; its story is printed when its expectation fails.
struct Row {
    const char *story;
    iwad_search::System system;
    std::map<std::string, std::string> variables;
    Files files;
    // Given to the search as its list of store folders, in this order; only the Windows rows fill
    // it.
    std::vector<std::string> store_folders;
    std::string expected; // "folder|name", or "" for none found
};

using iwad_search::System;
constexpr System unix_like = System::unix_like;
constexpr System windows = System::windows;

// Every XDG folder the search asks about by default, holding a WAD each, so that a row shows
// which one wins.
const Files all_xdg = {{"/home/p/.local/share/games/doom", {}},
                       {"/usr/local/share/games/doom", {"Doom.wad"}},
                       {"/usr/share/games/doom", {"freedoom1.wad"}},
                       {"/usr/local/share/doom", {"doom1.wad"}},
                       {"/usr/share/doom", {"doom.wad"}}};

// A copy of files with each folder of more put in, replacing that folder's whole list:
// with(all_xdg, {{"/usr/local/share/games/doom", {}}}) empties that folder so the next one in the
// search's order wins.
Files with(Files files, const Files &more) {
    for (const auto &folder : more) {
        files[folder.first] = folder.second;
    }
    return files;
}

// Each expected folder is the spelling find_file was given, so rows such as "/wads/" expecting
// "/wads" and "C:\\wads\\" expecting "C:\\wads" show the trailing separator dropped.
const std::vector<Row> rows = {
    {"nothing set and nothing anywhere: none", unix_like, {}, {}, {}, ""},
    {"a WAD of another game or another name is not one",
     unix_like,
     {{"DOOMWADDIR", "/wads"}},
     {{"/wads", {"doom2.wad", "freedoom2.wad", "DOOM1.WAD.bak", "doom1"}}},
     {},
     ""},
    {"DOOMWADDIR, in another letter case, before everything else",
     unix_like,
     {{"DOOMWADDIR", "/wads"}, {"DOOMWADPATH", "/a"}, {"HOME", "/home/p"}},
     with(all_xdg, {{"/wads", {"DOOM1.WAD"}}, {"/a", {"doom.wad"}}}),
     {},
     "/wads|DOOM1.WAD"},
    {"in a folder, doom.wad before doom1.wad before freedoom1.wad",
     unix_like,
     {{"DOOMWADDIR", "/wads/"}},
     {{"/wads", {"freedoom1.wad", "doom1.wad", "dOOm.wAd"}}},
     {},
     "/wads|dOOm.wAd"},
    {"the exact spelling first, then the first other in byte order",
     unix_like,
     {{"DOOMWADDIR", "/wads"}},
     {{"/wads", {"doom1.wad", "Doom1.wad", "DOOM1.WAD"}}},
     {},
     "/wads|doom1.wad"},
    {"DOOMWADPATH: two folders, the second holds it",
     unix_like,
     {{"DOOMWADPATH", "/a:/b"}, {"HOME", "/home/p"}},
     with(all_xdg, {{"/a", {"doom2.wad"}}, {"/b", {"Freedoom1.WAD"}}}),
     {},
     "/b|Freedoom1.WAD"},
    {"DOOMWADPATH: the first folder that holds one wins, empty entries skipped",
     unix_like,
     {{"DOOMWADPATH", "::/a::/b:"}},
     {{"/a", {"freedoom1.wad"}}, {"/b", {"doom.wad"}}},
     {},
     "/a|freedoom1.wad"},
    {"DOOMWADPATH: an entry may name the WAD itself",
     unix_like,
     {{"DOOMWADPATH", "/nothing:/c/DOOM1.wad"}},
     {{"/c", {"doom1.WAD", "doom.wad"}}},
     {},
     "/c|doom1.WAD"},
    {"an entry naming a WAD that is not there is a folder to look in",
     unix_like,
     {{"DOOMWADDIR", "/c/doom.wad"}},
     {{"/c/doom.wad", {"freedoom1.wad"}}},
     {},
     "/c/doom.wad|freedoom1.wad"},
    {"XDG_DATA_HOME/games/doom after the DOOM variables, before XDG_DATA_DIRS",
     unix_like,
     {{"DOOMWADDIR", "/empty"}, {"XDG_DATA_HOME", "/data"}, {"HOME", "/home/p"}},
     with(all_xdg, {{"/data/games/doom", {"FREEDOOM1.WAD"}},
                    {"/home/p/.local/share/games/doom", {"doom.wad"}}}),
     {},
     "/data/games/doom|FREEDOOM1.WAD"},
    {"no XDG_DATA_HOME: ~/.local/share/games/doom",
     unix_like,
     {{"HOME", "/home/p"}, {"XDG_DATA_HOME", ""}},
     with(all_xdg, {{"/home/p/.local/share/games/doom", {"doom1.wad"}}}),
     {},
     "/home/p/.local/share/games/doom|doom1.wad"},
    {"a relative XDG_DATA_HOME is ignored",
     unix_like,
     {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "data"}},
     {{"data/games/doom", {"doom.wad"}}, {"/home/p/.local/share/games/doom", {"doom1.wad"}}},
     {},
     "/home/p/.local/share/games/doom|doom1.wad"},
    {"no XDG_DATA_DIRS: /usr/local/share/games/doom first",
     unix_like,
     {{"HOME", "/home/p"}},
     all_xdg,
     {},
     "/usr/local/share/games/doom|Doom.wad"},
    {"then /usr/share/games/doom, before the doom folders",
     unix_like,
     {},
     with(all_xdg, {{"/usr/local/share/games/doom", {}}}),
     {},
     "/usr/share/games/doom|freedoom1.wad"},
    {"then /usr/local/share/doom, /usr/share/doom",
     unix_like,
     {},
     with(all_xdg, {{"/usr/local/share/games/doom", {}}, {"/usr/share/games/doom", {}}}),
     {},
     "/usr/local/share/doom|doom1.wad"},
    {"XDG_DATA_DIRS: every folder's games/doom before any folder's doom",
     unix_like,
     {{"XDG_DATA_DIRS", "/opt/a/:relative:/opt/b"}},
     with(all_xdg, {{"/opt/a/doom", {"doom.wad"}},
                    {"/opt/b/games/doom", {"doom1.wad"}},
                    {"relative/games/doom", {"doom.wad"}}}),
     {},
     "/opt/b/games/doom|doom1.wad"},
    {"XDG_DATA_DIRS: the BFG Edition's folder last",
     unix_like,
     {{"XDG_DATA_DIRS", "/opt/a"}},
     {{"/opt/a/games/doom3bfg/base/wads", {"DOOM.WAD"}}},
     {},
     "/opt/a/games/doom3bfg/base/wads|DOOM.WAD"},
    {"Windows: DOOMWADDIR first",
     windows,
     {{"DOOMWADDIR", "C:\\wads\\"}, {"DOOMWADPATH", "D:\\a"}},
     {{"C:\\wads", {"DOOM1.WAD"}}, {"D:\\a", {"doom.wad"}}},
     {"E:\\Steam\\steamapps\\common\\ultimate doom\\base"},
     "C:\\wads|DOOM1.WAD"},
    {"Windows: DOOMWADPATH split at ';', the drive's ':' kept",
     windows,
     {{"DOOMWADPATH", "C:\\a;D:/b"}},
     {{"C:\\a", {}}, {"D:/b", {"freedoom1.wad"}}},
     {},
     "D:/b|freedoom1.wad"},
    {"Windows: an entry naming the WAD itself, on a drive's root",
     windows,
     {{"DOOMWADPATH", "C:\\DOOM.WAD"}},
     {{"C:\\", {"DOOM.WAD"}}},
     {},
     "C:\\|DOOM.WAD"},
    {"Windows: the store folders in their order, after the variables; no XDG folders",
     windows,
     {{"DOOMWADDIR", "C:\\empty"}, {"XDG_DATA_HOME", "/data"}, {"HOME", "/home/p"}},
     with(all_xdg, {{"/data/games/doom", {"doom.wad"}},
                    {"C:\\GOG Games\\DOOM", {}},
                    {"C:\\Steam\\steamapps\\common\\ultimate doom\\base", {"DOOM.WAD"}}}),
     {"C:\\GOG Games\\DOOM", "C:\\Steam\\steamapps\\common\\ultimate doom\\base"},
     "C:\\Steam\\steamapps\\common\\ultimate doom\\base|DOOM.WAD"},
    {"Windows: nothing in the variables or the store folders: none",
     windows,
     {},
     all_xdg,
     {"C:\\GOG Games\\DOOM"},
     ""},
};

// The Environment returned points at machine, at stores' array and at the strings of
// row.store_folders, so row, machine and stores must all outlive every use of it.
iwad_search::Environment environment_of(const Row &row, Machine *machine,
                                        std::vector<const char *> *stores) {
    machine->variables = row.variables;
    machine->files = row.files;
    for (const std::string &folder : row.store_folders) {
        stores->push_back(folder.c_str());
    }
    // With no store folders the count is 0, whatever the empty vector's data pointer is.
    return {row.system, variable, find_file, machine, stores->data(), stores->size()};
}

} // namespace

TEST(IwadSearch, FindsWhereEnginesLookInTheirOrder) {
    for (const Row &row : rows) {
        // A fresh Machine and store list for every row, so files and recorded asks of one row
        // never reach the next.
        Machine machine;
        std::vector<const char *> stores;
        const iwad_search::Environment environment = environment_of(row, &machine, &stores);
        iwad_search::Found found;
        // Zeroed so its bytes are defined; folder and name are read only when find reports a WAD.
        std::memset(&found, 0, sizeof found);
        const bool any = iwad_search::find(environment, &found);
        // Folder and name joined into one string so a row compares in a single check, with "" when
        // none was found.
        const std::string got = any ? std::string(found.folder) + "|" + found.name : "";
        EXPECT_EQ(got, row.expected) << row.story;
    }
}

TEST(IwadSearch, AsksAboutNoFolderOfTheOtherSystem) {
    // Given a Windows machine whose XDG variables are set, when nothing is found, then no
    // folder with '/' of the XDG list was asked about, and every store folder was.
    Machine machine;
    // No folder holds anything, so the search asks about every candidate before giving up.
    machine.variables = {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/p"}};
    const char *stores[] = {"C:\\a", "C:\\b"};
    const iwad_search::Environment environment = {windows,  variable, find_file,
                                                  &machine, stores,   2};
    iwad_search::Found found;
    EXPECT_FALSE(iwad_search::find(environment, &found));
    for (const std::string &folder : machine.asked) {
        EXPECT_TRUE(folder == "C:\\a" || folder == "C:\\b") << folder;
    }
    // Every ask was a store folder, so the count can only be each of the two folders asked once
    // per name the search tries.
    EXPECT_EQ(machine.asked.size(), 2u * iwad_search::name_count);
}

TEST(IwadSearch, TheAddonFolderIsThePlayersDataFolder) {
    // In order: the trailing '/' of XDG_DATA_HOME is dropped; HOME alone gives ~/.local/share;
    // HOME "/" gives no doubled '/'; a relative XDG_DATA_HOME falls back to HOME; a relative HOME
    // as well gives none; nothing set gives none.
    const struct {
        std::map<std::string, std::string> variables;
        const char *expected; // nullptr: none
    } cases[] = {
        {{{"XDG_DATA_HOME", "/data/"}, {"HOME", "/home/p"}}, "/data/games/doom"},
        {{{"HOME", "/home/p"}}, "/home/p/.local/share/games/doom"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/"}}, "/.local/share/games/doom"},
        {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/p"}}, "/home/p/.local/share/games/doom"},
        {{{"XDG_DATA_HOME", "data"}, {"HOME", "home"}}, nullptr},
        {{}, nullptr},
    };
    for (const auto &c : cases) {
        Machine machine;
        machine.variables = c.variables;
        const iwad_search::Environment environment = {unix_like, variable, find_file,
                                                      &machine,  nullptr,  0};
        // The buffer's own size is passed, so the limit checked is path_max.
        char out[iwad_search::path_max];
        const bool made = iwad_search::addon_folder(environment, out, sizeof out);
        EXPECT_EQ(made, c.expected != nullptr) << (made ? out : "(none)");
        // Tested only on success, since expected may be nullptr and EXPECT_STREQ would then
        // compare against nothing.
        if (made && c.expected != nullptr) {
            EXPECT_STREQ(out, c.expected);
        }
    }
    // A path that does not fit is refused, not cut.
    Machine machine;
    // The value alone is path_max + 1 bytes before "/games/doom" is added, so no result fits in
    // out; HOME is unset, leaving no other folder to use.
    machine.variables = {{"XDG_DATA_HOME", "/" + std::string(iwad_search::path_max, 'x')}};
    const iwad_search::Environment environment = {unix_like, variable, find_file,
                                                  &machine,  nullptr,  0};
    char out[iwad_search::path_max];
    EXPECT_FALSE(iwad_search::addon_folder(environment, out, sizeof out));
}
