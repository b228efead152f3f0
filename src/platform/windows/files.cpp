// Unbuffered files for the Windows programs, over the wide (UTF-16) file API: the program
// carries paths as UTF-8 and turns them into UTF-16 at each call, so that any name a user
// has (C:\Spiele\DOOM – Édition spéciale\DOOM.WAD) opens.
//
// The file system ignores letter case already, so a name opens in whatever case it has on
// disk; path_of still asks the folder for the name as it is spelled there, for messages.
#include "platform/host/files.h"
#include "platform/windows/text.h"

#include "platform/backend.h"

#include <windows.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace host_files {

namespace {

char folder_path[path_max] = ".";

char failed_path[path_max];
char failed_reason[256];
Failure failure = {nullptr, nullptr};

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Joins the folder and a name into out (path_max bytes); false if it does not fit. In the
// current folder the name stands alone, as the user would write it; after a drive ("C:")
// or a root ("C:\") no separator is added.
bool join(const char *name, char *out) {
    const size_t length = strlen(folder_path);
    const bool here = strcmp(folder_path, ".") == 0;
    const bool ends_open =
        length > 0 && (is_separator(folder_path[length - 1]) || folder_path[length - 1] == ':');
    const int n = snprintf(out, path_max, "%s%s%s", here ? "" : folder_path,
                           here || ends_open ? "" : "\\", name);
    return n > 0 && n < path_max;
}

void record_failure(const char *path, const char *reason) {
    snprintf(failed_path, sizeof failed_path, "%s", path);
    snprintf(failed_reason, sizeof failed_reason, "%s", reason);
    failure = {failed_path, failed_reason};
}

// The system's words for the last error of the current thread, as a failure of path.
void record_last_error(const char *path) {
    record_failure(path, windows_text::error_text(GetLastError()));
}

// Resolves name into out as path_of describes. False only when the path is too long.
bool resolve(const char *name, char *out) {
    if (!join(name, out)) {
        return false;
    }
    // The core's names hold no wildcards; a name that did would not be searched for.
    if (strpbrk(name, "*?") != nullptr) {
        return true;
    }
    wchar_t wide[path_max];
    WIN32_FIND_DATAW found;
    if (!windows_text::to_wide(out, wide, path_max)) {
        return true;
    }
    HANDLE search = FindFirstFileW(wide, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return true;
    }
    FindClose(search);
    char spelled[path_max];
    if (!windows_text::to_utf8(found.cFileName, spelled, sizeof spelled)) {
        return true;
    }
    return join(spelled, out) || join(name, out);
}

} // namespace

bool set_folder(const char *path) {
    if (strlen(path) + 1 > sizeof folder_path - 260) {
        return false;
    }
    snprintf(folder_path, sizeof folder_path, "%s", path);
    // "wads\" names the same folder as "wads"; a root ("\", "C:\") keeps its separator.
    for (size_t n = strlen(folder_path);
         n > 1 && is_separator(folder_path[n - 1]) && folder_path[n - 2] != ':'; --n) {
        folder_path[n - 1] = 0;
    }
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

const char *last_name(const char *path) {
    const char *name = path;
    for (const char *c = path; *c != 0; ++c) {
        if (is_separator(*c) || (*c == ':' && c == path + 1)) {
            name = c + 1;
        }
    }
    return name;
}

bool is_folder(const char *path, int *error) {
    wchar_t wide[path_max];
    if (!windows_text::to_wide(path, wide, path_max)) {
        *error = ENOENT;
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        *error = code == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return false;
    }
    *error = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
    return *error == 0;
}

const char *current_folder() {
    static char cwd[path_max];
    wchar_t wide[path_max];
    const DWORD n = GetCurrentDirectoryW(path_max, wide);
    if (n == 0 || n >= static_cast<DWORD>(path_max) ||
        !windows_text::to_utf8(wide, cwd, sizeof cwd)) {
        return ".";
    }
    return cwd;
}

} // namespace host_files

namespace platform::backend {

namespace {

// Open files by handle. A file made for writing has its data flushed to the disk on close,
// so that a backup renamed into place afterwards is whole even after a crash of the
// machine. The path is kept for the failures to name.
struct OpenFile {
    HANDLE file;
    bool flush_on_close;
    char path[host_files::path_max];
};

constexpr int max_open = 8;
OpenFile open_files[max_open];
bool slots_ready;

void ready_slots() {
    if (!slots_ready) {
        for (OpenFile &slot : open_files) {
            slot.file = INVALID_HANDLE_VALUE;
        }
        slots_ready = true;
    }
}

bool resolve_wide(const char *name, char *path, wchar_t *wide) {
    if (!host_files::resolve(name, path) ||
        !windows_text::to_wide(path, wide, host_files::path_max)) {
        host_files::record_failure(name, windows_text::error_text(ERROR_FILENAME_EXCED_RANGE));
        return false;
    }
    return true;
}

} // namespace

Handle raw_open(const char *name, OpenMode mode) {
    ready_slots();
    char path[host_files::path_max];
    wchar_t wide[host_files::path_max];
    if (!resolve_wide(name, path, wide)) {
        return no_handle;
    }
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode == OpenMode::write) {
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
    } else if (mode == OpenMode::update) {
        access = GENERIC_READ | GENERIC_WRITE;
    }
    // Others may read, write, rename or remove it meanwhile, as on POSIX systems.
    const HANDLE file =
        CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            host_files::record_failure(path, windows_text::error_text(code));
        }
        return no_handle;
    }
    // Only files on a disk: no devices (NUL, CON, COM1), no pipes.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        host_files::record_failure(path, "not a regular file");
        return no_handle;
    }
    for (Handle handle = 0; handle < max_open; ++handle) {
        if (open_files[handle].file == INVALID_HANDLE_VALUE) {
            open_files[handle].file = file;
            open_files[handle].flush_on_close = mode == OpenMode::write;
            snprintf(open_files[handle].path, sizeof open_files[handle].path, "%s", path);
            return handle;
        }
    }
    CloseHandle(file);
    host_files::record_failure(path, windows_text::error_text(ERROR_TOO_MANY_OPEN_FILES));
    return no_handle;
}

int32_t raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n) {
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD got = 0;
    if (!ReadFile(open_files[handle].file, dst, n, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        host_files::record_last_error(open_files[handle].path);
        return -1;
    }
    return static_cast<int32_t>(got);
}

int32_t raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    const char *bytes = static_cast<const char *>(src);
    uint32_t done = 0;
    while (done < n) {
        OVERLAPPED at = {};
        at.Offset = offset + done;
        DWORD put = 0;
        if (!WriteFile(open_files[handle].file, bytes + done, n - done, &put, &at) || put == 0) {
            host_files::record_failure(open_files[handle].path,
                                       windows_text::error_text(put == 0 && GetLastError() == 0
                                                                    ? ERROR_DISK_FULL
                                                                    : GetLastError()));
            return -1;
        }
        done += put;
    }
    return static_cast<int32_t>(done);
}

bool raw_size(Handle handle, uint32_t *bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(open_files[handle].file, &size) || size.QuadPart > 0xFFFFFFFFll) {
        return false;
    }
    *bytes = static_cast<uint32_t>(size.QuadPart);
    return true;
}

bool raw_close(Handle handle) {
    OpenFile &file = open_files[handle];
    bool ok = !file.flush_on_close || FlushFileBuffers(file.file);
    if (!ok) {
        host_files::record_last_error(file.path);
    }
    if (!CloseHandle(file.file)) {
        host_files::record_last_error(file.path);
        ok = false;
    }
    file.file = INVALID_HANDLE_VALUE;
    file.flush_on_close = false;
    return ok;
}

bool raw_exists(const char *name) {
    char path[host_files::path_max];
    wchar_t wide[host_files::path_max];
    return host_files::resolve(name, path) &&
           windows_text::to_wide(path, wide, host_files::path_max) &&
           GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

bool raw_rename(const char *from, const char *to) {
    char from_path[host_files::path_max], to_path[host_files::path_max];
    wchar_t from_wide[host_files::path_max], to_wide[host_files::path_max];
    if (!resolve_wide(from, from_path, from_wide) || !resolve_wide(to, to_path, to_wide)) {
        return false;
    }
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced; write-through
    // returns only once the new name is on the disk.
    if (!MoveFileExW(from_wide, to_wide, MOVEFILE_WRITE_THROUGH)) {
        host_files::record_last_error(to_path);
        return false;
    }
    return true;
}

bool raw_remove(const char *name) {
    char path[host_files::path_max];
    wchar_t wide[host_files::path_max];
    if (!resolve_wide(name, path, wide)) {
        return false;
    }
    if (!DeleteFileW(wide)) {
        host_files::record_last_error(path);
        return false;
    }
    return true;
}

} // namespace platform::backend
