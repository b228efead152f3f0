// Unbuffered files for the Windows programs, over the wide (UTF-16) file API: the program
// carries paths as UTF-8 and turns them into UTF-16 at each call, so that any name a user
// has (C:\Spiele\DOOM – Édition spéciale\DOOM.WAD) opens.
//
// The file system ignores letter case already, so a name opens in whatever case it has on
// disk; path_of still asks the folder for the name as it is spelled there, for messages.
#include "platform/host/files.h"
#include "platform/host/folder.h"
#include "platform/windows/registry.h"
#include "platform/windows/text.h"

#include "platform/backend.h"

#include <windows.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace host_files {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

namespace {

// Joins a folder and a name into out (path_max bytes); false if it does not fit. In the
// current folder the name stands alone, as the user would write it; after a drive ("C:")
// or a root ("C:\") no separator is added.
bool join(const char *folder_path, const char *name, char *out) {
    const size_t length = strlen(folder_path);
    const bool here = strcmp(folder_path, ".") == 0;
    const bool ends_open =
        length > 0 && (is_separator(folder_path[length - 1]) || folder_path[length - 1] == ':');
    const int n = snprintf(out, path_max, "%s%s%s", here ? "" : folder_path,
                           here || ends_open ? "" : "\\", name);
    return n > 0 && n < path_max;
}

// The longest value of an environment variable, in UTF-16 units with its end.
constexpr DWORD variable_room = 32767;

// iwad_search's variable: the environment as UTF-8 (its ANSI copy would lose names beyond
// the code page).
const char *environment_variable(const char *name, const void *) {
    static wchar_t wide_name[64];
    static wchar_t wide[variable_room];
    static char value[variable_room * 3];
    if (!windows_text::to_wide(name, wide_name, 64)) {
        return nullptr;
    }
    const DWORD n = GetEnvironmentVariableW(wide_name, wide, variable_room);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return nullptr;
    }
    if (n >= variable_room || !windows_text::to_utf8(wide, value, sizeof value)) {
        return nullptr;
    }
    return value;
}

// iwad_search's find_file: the file system ignores letter case, so the one match it gives is
// the file, spelled as on disk; a folder of that name is none.
bool find_regular_file(const char *folder, const char *name, char *spelled, const void *) {
    char path[path_max];
    const size_t length = strlen(folder);
    const bool open_end =
        length > 0 && (is_separator(folder[length - 1]) || folder[length - 1] == ':');
    const int n = snprintf(path, sizeof path, "%s%s%s", folder, open_end ? "" : "\\", name);
    wchar_t wide[path_max];
    if (n <= 0 || n >= path_max || !windows_text::to_wide(path, wide, path_max)) {
        return false;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           windows_text::to_utf8(found.cFileName, spelled, iwad_search::name_max);
}

// Whether a file can be made in folder: one is made there and removed again.
bool can_write_in(const char *folder) {
    char path[path_max];
    const int n = snprintf(path, sizeof path, "%s\\kveldar-%lu.tmp", folder,
                           static_cast<unsigned long>(GetCurrentProcessId()));
    wchar_t wide[path_max];
    if (n <= 0 || n >= path_max || !windows_text::to_wide(path, wide, path_max)) {
        return false;
    }
    const HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

} // namespace

const size_t folder_name_room = MAX_PATH;

size_t folder_length(const char *path, size_t length) {
    // "wads\" names the same folder as "wads"; a root ("\", "C:\") keeps its separator.
    while (length > 1 && is_separator(path[length - 1]) && path[length - 2] != ':') {
        --length;
    }
    return length;
}

bool resolve(const char *name, char *out) {
    bool exact = false;
    const char *in = folder_of(&name, &exact);
    if (!join(in, name, out)) {
        return false;
    }
    // The core's names hold no wildcards; a name that did would not be searched for.
    if (exact || strpbrk(name, "*?") != nullptr) {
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
    return join(in, spelled, out) || join(in, name, out);
}

size_t root_length(const char *path) {
    size_t n = 0;
    // "\\?\" and "\\.\" before a path that the system is to take as it is.
    if (is_separator(path[0]) && is_separator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        is_separator(path[3])) {
        n = 4;
    } else if (is_separator(path[0]) && is_separator(path[1])) {
        // "\\server\share\": the share is the root.
        n = 2;
        for (int parts = 0; parts < 2 && path[n] != 0; ++parts) {
            while (path[n] != 0 && !is_separator(path[n])) {
                ++n;
            }
            while (is_separator(path[n])) {
                ++n;
            }
        }
        return n;
    }
    if (path[n] != 0 && path[n + 1] == ':') {
        n += 2; // a drive
    }
    while (is_separator(path[n])) {
        ++n;
    }
    return n;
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

bool make_folder(const char *path, int *error) {
    wchar_t wide[path_max];
    if (!windows_text::to_wide(path, wide, path_max)) {
        *error = ENAMETOOLONG;
        return false;
    }
    if (CreateDirectoryW(wide, nullptr)) {
        *error = 0;
        return true;
    }
    const DWORD code = GetLastError();
    *error = code == ERROR_ALREADY_EXISTS ? EEXIST : code == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return false;
}

bool find_iwad(iwad_search::Found *found) {
    static char stores[windows_registry::max_store_folders][path_max];
    const char *store_list[windows_registry::max_store_folders];
    const int count = windows_registry::store_folders(stores, windows_registry::max_store_folders);
    for (int i = 0; i < count; ++i) {
        store_list[i] = stores[i];
    }
    const iwad_search::Environment environment = {
        iwad_search::System::windows, environment_variable, find_regular_file, nullptr, store_list,
        static_cast<size_t>(count)};
    return iwad_search::find(environment, found);
}

bool addon_folder_for(const char *wad_folder, bool make, char *out, int *error) {
    // Beside the WAD where the player may write, which engines search for -file too; else a
    // folder of the player's own (a store's folder under Program Files is not).
    if (can_write_in(wad_folder)) {
        snprintf(out, path_max, "%s", wad_folder);
        *error = 0;
        return true;
    }
    const char *local = environment_variable("LOCALAPPDATA", nullptr);
    if (local == nullptr || local[0] == 0) {
        out[0] = 0;
        *error = ENOENT;
        return false;
    }
    const int n = snprintf(out, path_max, "%s\\kveldar", local);
    if (n <= 0 || n >= path_max) {
        *error = ENAMETOOLONG;
        return false;
    }
    *error = 0;
    return !make || make_folders(out, error);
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

// The open files by handle.
constexpr int max_open = 8;
HANDLE open_files[max_open];
bool slots_ready;

// The system's code for the last call here that failed.
DWORD last_error;

void ready_slots() {
    if (!slots_ready) {
        for (HANDLE &slot : open_files) {
            slot = INVALID_HANDLE_VALUE;
        }
        slots_ready = true;
    }
}

// Keeps the thread's last error as the reason of a failed call; returns false for the
// caller to pass on.
bool failed() {
    last_error = GetLastError();
    return false;
}

bool resolve_wide(const char *name, char *path, wchar_t *wide) {
    if (!host_files::resolve(name, path) ||
        !windows_text::to_wide(path, wide, host_files::path_max)) {
        last_error = ERROR_FILENAME_EXCED_RANGE;
        host_files::record_failure(name, windows_text::error_text(last_error));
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
        last_error = GetLastError();
        if (last_error != ERROR_FILE_NOT_FOUND && last_error != ERROR_PATH_NOT_FOUND) {
            host_files::record_failure(path, windows_text::error_text(last_error));
        }
        return no_handle;
    }
    // Only files on a disk: no devices (NUL, CON, COM1), no pipes.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        last_error = ERROR_BAD_FILE_TYPE;
        host_files::record_failure(path, "not a regular file");
        return no_handle;
    }
    for (Handle handle = 0; handle < max_open; ++handle) {
        if (open_files[handle] == INVALID_HANDLE_VALUE) {
            open_files[handle] = file;
            return handle;
        }
    }
    CloseHandle(file);
    last_error = ERROR_TOO_MANY_OPEN_FILES;
    host_files::record_failure(path, windows_text::error_text(last_error));
    return no_handle;
}

bool raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n, uint32_t *got) {
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD count = 0;
    if (!ReadFile(open_files[handle], dst, n, &count, &at)) {
        if (GetLastError() != ERROR_HANDLE_EOF) {
            return failed();
        }
        count = 0;
    }
    *got = count;
    return true;
}

// A read here costs a system call from the file cache; Windows reads ahead by itself.
void raw_prefetch(Handle, uint32_t, uint32_t) {}

bool raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    const char *bytes = static_cast<const char *>(src);
    uint32_t done = 0;
    while (done < n) {
        OVERLAPPED at = {};
        at.Offset = offset + done;
        DWORD put = 0;
        if (!WriteFile(open_files[handle], bytes + done, n - done, &put, &at)) {
            return failed();
        }
        if (put == 0) {
            last_error = ERROR_DISK_FULL;
            return false;
        }
        done += put;
    }
    return true;
}

bool raw_size(Handle handle, uint32_t *bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(open_files[handle], &size)) {
        return failed();
    }
    if (size.QuadPart > 0xFFFFFFFFll) {
        last_error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    *bytes = static_cast<uint32_t>(size.QuadPart);
    return true;
}

bool raw_commit(Handle handle) {
    return FlushFileBuffers(open_files[handle]) || failed();
}

bool raw_close(Handle handle) {
    const HANDLE file = open_files[handle];
    open_files[handle] = INVALID_HANDLE_VALUE;
    return CloseHandle(file) || failed();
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
    return MoveFileExW(from_wide, to_wide, MOVEFILE_WRITE_THROUGH) || failed();
}

bool raw_replace(const char *from, const char *to) {
    char from_path[host_files::path_max], to_path[host_files::path_max];
    wchar_t from_wide[host_files::path_max], to_wide[host_files::path_max];
    if (!resolve_wide(from, from_path, from_wide) || !resolve_wide(to, to_path, to_wide)) {
        return false;
    }
    // On one volume MoveFileExW replaces in one step of the file system (the name stands
    // for the old file or the new one); write-through returns once that is on the disk.
    return MoveFileExW(from_wide, to_wide, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed();
}

bool raw_commit_folder(const char *) {
    // The rename above returns only once its new name is on the disk (write-through); a
    // folder cannot be flushed on its own without the backup privilege.
    return true;
}

bool raw_remove(const char *name) {
    char path[host_files::path_max];
    wchar_t wide[host_files::path_max];
    if (!resolve_wide(name, path, wide)) {
        return false;
    }
    return DeleteFileW(wide) || failed();
}

int32_t raw_error() {
    return static_cast<int32_t>(last_error);
}

const char *raw_error_text(int32_t reason) {
    return windows_text::error_text(static_cast<unsigned long>(reason));
}

} // namespace platform::backend
