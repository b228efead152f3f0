// The part of the host file layer (files.h) that is the same on every system: the folder
// the core's names are looked up in, path_of over it, and the last open that failed. The
// system's own file layers (platform/posix/files.cpp, platform/windows/files.cpp) supply what
// differs: how a name is found in the folder and how a folder path ends.
#pragma once

#include <stddef.h>

namespace host_files {

// Keeps a failed open for last_failure: its path and the system's words for the reason.
void record_failure(const char *path, const char *reason);

// ---- Supplied by each system's file layer ---------------------------------------------

// Whether c separates the names of a path ('/'; on Windows '\\' too).
bool is_separator(char c);

// The room set_folder keeps after a folder's path for a separator and the longest name.
extern const size_t folder_name_room;

// The length of the folder path (length bytes) without the separators at its end that name
// nothing more ("wads/" is the same folder as "wads"); a root keeps the one it needs.
size_t folder_length(const char *path, size_t length);

// How many bytes at the start of path name a root that is never made ("/"; on Windows
// "C:\", "\\server\share\" and "\\?\C:\" too): make_folders starts after them.
size_t root_length(const char *path);

// Whether c separates the folders of a path ('/'; on Windows '\\' too).
bool is_separator(char c);

// Joins folder() and name into out (path_max bytes) as path_of describes, in the letter case
// found on disk; the add-on's names (set_addon_path) in their own folder as set. False
// only when the path is too long.
bool resolve(const char *name, char *out);

// ---- For the system's file layers -----------------------------------------------------

// The folder name lies in: the add-on's folder for its two names once set_addon_path was
// called (then *name becomes the add-on's own name for the core's, and *exact is true:
// no search for another letter case), else folder().
const char *folder_of(const char **name, bool *exact);

} // namespace host_files
