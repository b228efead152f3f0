// The host programs' side of the file layer: the folder the core's file names are looked
// up in, the letter case of the names found there, and the last open that failed.
// POSIX (platform/posix/files.cpp) and Windows (platform/windows/files.cpp) implement it, over
// what folder.cpp keeps for both (the folder, path_of, the last failure); paths are UTF-8 on
// both.
#pragma once

#include "platform/host/iwad_search.h"

namespace host_files {

// The longest path, in bytes, the layer and its callers work with.
constexpr int path_max = 4096;

// Where the last name in path begins: after its last folder separator ('/'; on Windows
// '\\' too, and the ':' after a drive letter), or path itself when it has none.
const char *last_name(const char *path);

// Whether path names an existing folder. When it does not, *error is ENOTDIR for anything
// else that exists, or the errno value that says why nothing is there.
bool is_folder(const char *path, int *error);

// Makes the folder path (its parent must exist). False, with the errno value that says why
// in *error, when it cannot.
bool make_folder(const char *path, int *error);

// Makes the folder path and every folder above it that is missing, as mkdir -p does; true
// when path is a folder already. False, with the errno value that says why in *error, when
// a part of it is a file or cannot be made (the folders made before it stay).
bool make_folders(const char *path, int *error);

// The current folder's full path, for messages; "." when the system cannot say.
const char *current_folder();

// The folder the core's names ("doom1.wad", "KVELDAR.BAK", ...) refer to; "." at start.
// Returns false, keeping the folder as it was, for a path too long to work with.
bool set_folder(const char *path);
const char *folder();

// Where an add-on run's files go: the core's name for the add-on (name) then stands for
// path itself, and its temporary name (temp_name) for that name in path's folder; the
// other names stay in folder(). Both are taken as given, without a search for another
// letter case. Returns false, changing nothing, for a path too long to work with or one
// that names no file (empty, or ending in a separator). The names must outlive the layer's
// use of them.
bool set_addon_path(const char *path, const char *name, const char *temp_name);

// The path a core name stands for now: the folder joined with the name as it is spelled
// on disk. The name exactly as the core spells it is taken first; otherwise, among the
// folder's entries that match it in any letter case, the first in byte order (so upper
// case before lower case: "DOOM1.WAD", "Doom1.wad", "dOOM1.wad", "doom1.WAD"). With no such
// entry, the name as given (a new file is created under the core's spelling). The result
// stays valid until the next call.
const char *path_of(const char *name);

// The last open that failed with a reason: its path and the system's words for the
// reason. Opening a file that does not exist is not recorded, so that the reason why
// an existing file could not be opened outlives the search for the next name. nullptr when
// nothing has failed.
struct Failure {
    const char *path;
    const char *reason;
};
const Failure *last_failure();

// Looks for a DOOM IWAD where this system's DOOM engines look (iwad_search::find, with the
// environment and, on Windows, the store installs the registry names). Returns whether one
// was found, its folder and its name as spelled there in *found.
bool find_iwad(iwad_search::Found *found);

// The folder of the player's own where the add-on of a WAD that find_iwad found in
// wad_folder goes, where an engine's -file finds it, into out (path_max bytes); made
// (mkdir -p) when missing if make. POSIX: $XDG_DATA_HOME/games/doom, else
// ~/.local/share/games/doom. Windows: wad_folder when a file can be made there, else
// %LOCALAPPDATA%\kveldar. False when it cannot be made, with its path in out and the errno
// value that says why in *error, or, when the environment names no such folder (no HOME),
// with out empty.
bool addon_folder_for(const char *wad_folder, bool make, char *out, int *error);

} // namespace host_files
