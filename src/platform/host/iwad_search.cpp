// The IWAD search of DOOM engines over an Environment; see iwad_search.h for the order.
#include "platform/host/iwad_search.h"

#include <stdio.h>
#include <string.h>

namespace iwad_search {

const char *const names[name_count] = {"doom.wad", "doom1.wad", "freedoom1.wad"};

namespace {

bool is_windows(const Environment &environment) {
    return environment.system == System::windows;
}

bool is_separator(const Environment &environment, char c) {
    return c == '/' || (is_windows(environment) && c == '\\');
}

// Whether path[end - 1] closes a folder path that takes no separator after it: a root ("/",
// "C:\") or a drive ("C:").
bool ends_open(const Environment &environment, const char *path, size_t end) {
    return is_separator(environment, path[end - 1]) ||
           (is_windows(environment) && path[end - 1] == ':');
}

bool same_letters(const char *a, const char *b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Joins the first length bytes of folder, without the separators at their end that name
// nothing more, and tail (a relative path, '/' between its names, or "") into out, in the
// system's spelling. False for an empty folder or a path longer than size.
bool join(const Environment &environment, const char *folder, size_t length, const char *tail,
          char *out, size_t size) {
    while (length > 1 && is_separator(environment, folder[length - 1]) &&
           !(is_windows(environment) && folder[length - 2] == ':')) {
        --length;
    }
    if (length == 0) {
        return false;
    }
    const char *between = tail[0] == 0 || ends_open(environment, folder, length) ? ""
                          : is_windows(environment)                              ? "\\"
                                                                                 : "/";
    const int n = snprintf(out, size, "%.*s%s%s", static_cast<int>(length), folder, between, tail);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        return false;
    }
    if (is_windows(environment)) {
        for (char *c = out + length; *c != 0; ++c) {
            *c = *c == '/' ? '\\' : *c;
        }
    }
    return true;
}

// Whether folder holds one of the names (in their order, any letter case); *found is filled
// when it does.
bool look_in(const Environment &environment, const char *folder, Found *found) {
    char spelled[name_max];
    for (const char *name : names) {
        if (environment.find_file(folder, name, spelled, environment.context)) {
            snprintf(found->folder, sizeof found->folder, "%s", folder);
            snprintf(found->name, sizeof found->name, "%s", spelled);
            return true;
        }
    }
    return false;
}

// look_in for the folder given by the first length bytes of folder joined with tail.
bool look_in_joined(const Environment &environment, const char *folder, size_t length,
                    const char *tail, Found *found) {
    char path[path_max];
    return join(environment, folder, length, tail, path, sizeof path) &&
           look_in(environment, path, found);
}

// An entry of DOOMWADDIR or DOOMWADPATH (length bytes): a folder, or the WAD itself when its
// last name is one of the names and it has a folder part, as engines take it.
bool look_at_entry(const Environment &environment, const char *entry, size_t length, Found *found) {
    size_t start = length;
    while (start > 0 && !is_separator(environment, entry[start - 1]) &&
           !(is_windows(environment) && start == 2 && entry[1] == ':')) {
        --start;
    }
    const size_t last_length = length - start;
    if (start > 0) {
        for (const char *name : names) {
            if (strlen(name) != last_length || !same_letters(entry + start, name, last_length)) {
                continue;
            }
            char folder[path_max];
            char spelled[name_max];
            if (join(environment, entry, start, "", folder, sizeof folder) &&
                environment.find_file(folder, name, spelled, environment.context)) {
                snprintf(found->folder, sizeof found->folder, "%s", folder);
                snprintf(found->name, sizeof found->name, "%s", spelled);
                return true;
            }
        }
    }
    return look_in_joined(environment, entry, length, "", found);
}

// Calls look for each entry of list (separated by separator; empty ones skipped) until one
// finds the WAD.
template <typename Look> bool each_entry(const char *list, char separator, Look look) {
    while (list != nullptr && *list != 0) {
        const char *end = strchr(list, separator);
        const size_t length = end != nullptr ? static_cast<size_t>(end - list) : strlen(list);
        if (length > 0 && look(list, length)) {
            return true;
        }
        list = end != nullptr ? end + 1 : nullptr;
    }
    return false;
}

bool set(const char *value) {
    return value != nullptr && value[0] != 0;
}

// Relative paths in the XDG variables are ignored, as freedesktop.org's base directory rules say.
bool absolute(const char *value) {
    return value != nullptr && value[0] == '/';
}

// The player's data folder joined with tail: $XDG_DATA_HOME/tail, else
// $HOME/.local/share/tail. False when neither gives an absolute folder, or out is too small.
bool data_home(const Environment &environment, const char *tail, char *out, size_t size) {
    const char *data = environment.variable("XDG_DATA_HOME", environment.context);
    if (absolute(data)) {
        return join(environment, data, strlen(data), tail, out, size);
    }
    const char *home = environment.variable("HOME", environment.context);
    char local_tail[path_max];
    snprintf(local_tail, sizeof local_tail, ".local/share/%s", tail);
    return absolute(home) && join(environment, home, strlen(home), local_tail, out, size);
}

} // namespace

bool find(const Environment &environment, Found *found) {
    const char list_separator = is_windows(environment) ? ';' : ':';
    const auto entry = [&](const char *start, size_t length) {
        return look_at_entry(environment, start, length, found);
    };
    const char *wad_dir = environment.variable("DOOMWADDIR", environment.context);
    if (set(wad_dir) && entry(wad_dir, strlen(wad_dir))) {
        return true;
    }
    if (each_entry(environment.variable("DOOMWADPATH", environment.context), list_separator,
                   entry)) {
        return true;
    }
    if (is_windows(environment)) {
        for (size_t i = 0; i < environment.store_folder_count; ++i) {
            if (look_in(environment, environment.store_folders[i], found)) {
                return true;
            }
        }
        return false;
    }
    char path[path_max];
    if (data_home(environment, "games/doom", path, sizeof path) &&
        look_in(environment, path, found)) {
        return true;
    }
    const char *data_dirs = environment.variable("XDG_DATA_DIRS", environment.context);
    if (!set(data_dirs)) {
        data_dirs = "/usr/local/share:/usr/share";
    }
    // Each tail over all the folders before the next tail, as engines order them.
    static const char *const tails[] = {"games/doom", "doom", "games/doom3bfg/base/wads"};
    for (const char *tail : tails) {
        if (each_entry(data_dirs, ':', [&](const char *start, size_t length) {
                return start[0] == '/' && look_in_joined(environment, start, length, tail, found);
            })) {
            return true;
        }
    }
    return false;
}

bool addon_folder(const Environment &environment, char *out, size_t size) {
    return data_home(environment, "games/doom", out, size);
}

} // namespace iwad_search
