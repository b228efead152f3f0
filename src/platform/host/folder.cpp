// The folder of the host file layer and its last failure, the same on every system; see
// folder.h for what each system's file layer adds.
#include "platform/host/folder.h"

#include "platform/host/files.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace host_files {

namespace {

char folder_path[path_max] = ".";

// The add-on's folder and file name, and the core's two names for them.
char addon_folder[path_max];
char addon_file[path_max];
const char *addon_core_name;
const char *addon_core_temp_name;

bool same(const char *a, const char *b) {
    return b != nullptr && strcmp(a, b) == 0;
}

char failed_path[path_max];
char failed_reason[256];
Failure failure = {nullptr, nullptr};

} // namespace

void record_failure(const char *path, const char *reason) {
    snprintf(failed_path, sizeof failed_path, "%s", path);
    snprintf(failed_reason, sizeof failed_reason, "%s", reason);
    failure = {failed_path, failed_reason};
}

bool set_folder(const char *path) {
    const size_t length = strlen(path);
    if (length + 1 > sizeof folder_path - folder_name_room) {
        return false;
    }
    const size_t kept = folder_length(path, length);
    memcpy(folder_path, path, kept);
    folder_path[kept] = 0;
    return true;
}

const char *folder() {
    return folder_path;
}

bool set_addon_path(const char *path, const char *name, const char *temp_name) {
    const char *file = last_name(path);
    const size_t length = static_cast<size_t>(file - path);
    if (file[0] == 0 || strlen(file) >= sizeof addon_file ||
        length + 1 > sizeof addon_folder - folder_name_room) {
        return false;
    }
    if (length == 0) {
        strcpy(addon_folder, ".");
    } else {
        const size_t kept = folder_length(path, length);
        memcpy(addon_folder, path, kept);
        addon_folder[kept] = 0;
    }
    strcpy(addon_file, file);
    addon_core_name = name;
    addon_core_temp_name = temp_name;
    return true;
}

const char *folder_of(const char **name, bool *exact) {
    *exact = same(*name, addon_core_name) || same(*name, addon_core_temp_name);
    if (same(*name, addon_core_name)) {
        *name = addon_file;
    }
    return *exact ? addon_folder : folder_path;
}

const char *path_of(const char *name) {
    static char path[path_max];
    if (!resolve(name, path)) {
        snprintf(path, sizeof path, "%s", name);
    }
    return path;
}

bool make_folders(const char *path, int *error) {
    char partial[path_max];
    const size_t length = strlen(path);
    if (length >= sizeof partial) {
        *error = ENAMETOOLONG;
        return false;
    }
    memcpy(partial, path, length + 1);
    // Each folder on the way down, ending where a name ends; a root ("/", "C:\\"), a drive
    // ("C:") and the empty names of "//" are there already or nothing to make.
    for (size_t end = 1; end <= length; ++end) {
        if ((end < length && !is_separator(path[end])) || is_separator(path[end - 1])) {
            continue;
        }
        partial[end] = 0;
        int why = 0;
        const bool there = is_folder(partial, &why) ||
                           (why == ENOENT && (make_folder(partial, &why) ||
                                              (why == EEXIST && is_folder(partial, &why))));
        partial[end] = path[end];
        if (!there) {
            *error = why;
            return false;
        }
    }
    *error = 0;
    return true;
}

const Failure *last_failure() {
    return failure.path != nullptr ? &failure : nullptr;
}

} // namespace host_files
