// The folder of the host file layer and its last failure, the same on every system; see
// folder.h for what each system's file layer adds.
#include "platform/host/folder.h"

#include "platform/host/files.h"

#include <stdio.h>
#include <string.h>

namespace host_files {

namespace {

char folder_path[path_max] = ".";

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

const char *path_of(const char *name) {
    static char path[path_max];
    if (!resolve(name, path)) {
        snprintf(path, sizeof path, "%s", name);
    }
    return path;
}

const Failure *last_failure() {
    return failure.path != nullptr ? &failure : nullptr;
}

} // namespace host_files
