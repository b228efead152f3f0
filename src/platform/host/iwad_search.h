// Where DOOM engines look for an IWAD when none is named and none is in the current folder,
// in the order Chocolate Doom looks (its manual's IWAD SEARCH PATHS, its d_iwad.c), and the
// folder of the player's own where an add-on for such a WAD goes. A pure function of the
// environment and of what the folders hold, both asked through the Environment, so that a
// table of environments tests it without touching the machine; each system's file layer
// (files.h: find_iwad, addon_folder_for) supplies the real ones.
#pragma once

#include <stddef.h>

namespace iwad_search {

// The longest path, in bytes, the search works with (host_files::path_max).
constexpr size_t path_max = 4096;
// The longest name of a folder's entry, in bytes, with its end.
constexpr size_t name_max = 256;

// Whose habits the search follows: ':' between a list's folders and '/' in paths, with the
// XDG folders; or ';' and '\\', with the folders of the store installs.
enum class System { unix_like, windows };

// What the search reads of the machine.
struct Environment {
    System system;
    // The value of the environment variable name, or nullptr when it is not set. The value
    // need last only until the next call.
    const char *(*variable)(const char *name, const void *context);
    // Whether folder holds a file named name in any letter case: if so, its name as spelled
    // on disk goes into spelled (name_max bytes). False when there is none, or the folder
    // cannot be read.
    bool (*find_file)(const char *folder, const char *name, char *spelled, const void *context);
    const void *context;
    // Windows: the folders the store installs' registry entries point to, in the order they
    // are searched (windows/registry.h); not read on other systems.
    const char *const *store_folders;
    size_t store_folder_count;
};

// The names DOOM engines know for the IWADs of games with episode one, in the order each
// folder is searched: DOOM, the shareware DOOM, Freedoom: Phase 1. Letter case is free.
constexpr int name_count = 3;
extern const char *const names[name_count];

// A WAD the search found: its folder as the environment spells it (without a separator at
// its end) and its name as spelled there.
struct Found {
    char folder[path_max];
    char name[name_max];
};

// Looks through the folders in the engines' order and, in each, for the names in theirs;
// the first hit wins. Unix: DOOMWADDIR; the folders of DOOMWADPATH; $XDG_DATA_HOME/games/doom
// (~/.local/share/games/doom when XDG_DATA_HOME is unset or empty); each of XDG_DATA_DIRS
// (/usr/local/share:/usr/share when unset or empty) with /games/doom, then each with /doom,
// then each with /games/doom3bfg/base/wads. Windows: DOOMWADDIR, DOOMWADPATH, then the store
// folders. An entry of DOOMWADDIR or DOOMWADPATH may name the WAD itself rather than its
// folder, when its last name is one of the names above. Relative XDG folders are ignored, as
// freedesktop.org's base directory rules say. Returns whether one was found, in *found.
bool find(const Environment &environment, Found *found);

// The folder of the player's own where the add-on of a WAD found by find goes on Unix, and
// where an engine's -file finds it by name, since engines search it for WADs:
// $XDG_DATA_HOME/games/doom, else $HOME/.local/share/games/doom. False when neither
// variable gives an absolute folder, or the path is longer than size.
bool addon_folder(const Environment &environment, char *out, size_t size);

} // namespace iwad_search
