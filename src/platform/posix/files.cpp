// Unbuffered files for the host backends, over POSIX file descriptors, in the folder the
// program works in and in the letter case the names have there. A failure's reason is its
// errno.
#include "platform/host/files.h"

#include "platform/backend.h"
#include "platform/host/folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h> // renameat2 and RENAME_NOREPLACE: glibc 2.28 and later
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host_files {

static_assert(path_max >= PATH_MAX, "paths the system takes fit the layer's buffers");

namespace {

// Joins a folder and a name into out (PATH_MAX bytes); false if it does not fit. In the
// current folder the name stands alone, as the user would write it.
bool join(const char *folder_path, const char *name, char *out) {
    const bool here = strcmp(folder_path, ".") == 0;
    const int n = snprintf(out, PATH_MAX, "%s%s%s", here ? "" : folder_path, here ? "" : "/", name);
    return n > 0 && n < PATH_MAX;
}

const char *environment_variable(const char *name, const void *) {
    return getenv(name);
}

// iwad_search's find_file: a regular file (or a link to one) of folder named name in any
// letter case, spelled as path_of would choose: exactly, else the first in byte order.
bool find_regular_file(const char *folder, const char *name, char *spelled, const void *) {
    DIR *dir = opendir(folder);
    if (dir == nullptr) {
        return false;
    }
    spelled[0] = 0;
    while (const dirent *entry = readdir(dir)) {
        const bool exact = strcmp(entry->d_name, name) == 0;
        if (strcasecmp(entry->d_name, name) != 0 || strcmp(spelled, name) == 0 ||
            (!exact && spelled[0] != 0 && strcmp(entry->d_name, spelled) > 0)) {
            continue;
        }
        char path[PATH_MAX];
        struct stat info;
        const int n = snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        if (n > 0 && n < PATH_MAX && stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
            snprintf(spelled, iwad_search::name_max, "%s", entry->d_name);
        }
    }
    closedir(dir);
    return spelled[0] != 0;
}

const iwad_search::Environment environment = {
    iwad_search::System::unix_like, environment_variable, find_regular_file, nullptr, nullptr, 0};

} // namespace

const size_t folder_name_room = NAME_MAX + 1;

bool is_separator(char c) {
    return c == '/';
}

size_t folder_length(const char *path, size_t length) {
    // "wads/" names the same folder as "wads"; its files read better without "//".
    while (length > 1 && path[length - 1] == '/') {
        --length;
    }
    return length;
}

bool resolve(const char *name, char *out) {
    struct stat info;
    bool exact = false;
    const char *in = folder_of(&name, &exact);
    if (!join(in, name, out)) {
        return false;
    }
    if (exact || lstat(out, &info) == 0) {
        return true;
    }
    DIR *dir = opendir(in);
    if (dir == nullptr) {
        return true;
    }
    char best[NAME_MAX + 1] = "";
    while (const dirent *entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) == 0 &&
            (best[0] == 0 || strcmp(entry->d_name, best) < 0)) {
            snprintf(best, sizeof best, "%s", entry->d_name);
        }
    }
    closedir(dir);
    return best[0] == 0 || join(in, best, out);
}

size_t root_length(const char *path) {
    size_t n = 0;
    while (path[n] == '/') {
        ++n;
    }
    return n;
}

const char *last_name(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool is_folder(const char *path, int *error) {
    struct stat info;
    if (stat(path, &info) != 0) {
        *error = errno;
        return false;
    }
    *error = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return *error == 0;
}

bool make_folder(const char *path, int *error) {
    *error = mkdir(path, 0777) == 0 ? 0 : errno;
    return *error == 0;
}

const char *current_folder() {
    static char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
}

bool find_iwad(iwad_search::Found *found) {
    return iwad_search::find(environment, found);
}

bool addon_folder_for(const char *, bool make, char *out, int *error) {
    *error = 0;
    if (!iwad_search::addon_folder(environment, out, path_max)) {
        out[0] = 0;
        *error = ENOENT;
        return false;
    }
    return !make || make_folders(out, error);
}

} // namespace host_files

namespace platform::backend {

namespace {

using host_files::record_failure;

// The descriptors of the open files, by handle.
constexpr int max_open = 8;
int open_files[max_open] = {-1, -1, -1, -1, -1, -1, -1, -1};

int last_error;

// Keeps errno as the reason of a failed call; returns false for the caller to pass on.
bool failed() {
    last_error = errno;
    return false;
}

} // namespace

Handle raw_open(const char *name, OpenMode mode) {
    char path[PATH_MAX];
    if (!host_files::resolve(name, path)) {
        last_error = ENAMETOOLONG;
        record_failure(name, strerror(last_error));
        return no_handle;
    }
    int flags = O_RDONLY;
    if (mode == OpenMode::write) {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    } else if (mode == OpenMode::update) {
        flags = O_RDWR;
    }
    // O_NONBLOCK keeps a FIFO from stalling the open; such files are refused below.
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        last_error = errno;
        if (errno != ENOENT) {
            record_failure(path, strerror(last_error));
        }
        return no_handle;
    }
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        last_error = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        record_failure(path, last_error == EINVAL ? "not a regular file" : strerror(last_error));
        return no_handle;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (Handle handle = 0; handle < max_open; ++handle) {
        if (open_files[handle] < 0) {
            open_files[handle] = fd;
            return handle;
        }
    }
    ::close(fd);
    last_error = EMFILE;
    record_failure(path, strerror(EMFILE));
    return no_handle;
}

bool raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n, uint32_t *got) {
    // pread may stop short of n before the end of the file (a signal, a pipe-like file
    // system); only 0 means the end.
    uint8_t *bytes = static_cast<uint8_t *>(dst);
    uint32_t done = 0;
    while (done < n) {
        const ssize_t part = pread(open_files[handle], bytes + done, n - done,
                                   static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            return failed();
        }
        if (part == 0) {
            break;
        }
        done += static_cast<uint32_t>(part);
    }
    *got = done;
    return true;
}

// A read here costs a system call from the page cache; the system reads ahead by itself.
void raw_prefetch(Handle, uint32_t, uint32_t) {}

bool raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    const uint8_t *bytes = static_cast<const uint8_t *>(src);
    uint32_t done = 0;
    while (done < n) {
        const ssize_t put = pwrite(open_files[handle], bytes + done, n - done,
                                   static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = ENOSPC;
            }
            return failed();
        }
        done += static_cast<uint32_t>(put);
    }
    return true;
}

bool raw_size(Handle handle, uint32_t *bytes) {
    struct stat info;
    if (fstat(open_files[handle], &info) != 0) {
        return failed();
    }
    if (info.st_size > 0xFFFFFFFFll) {
        last_error = EFBIG;
        return false;
    }
    *bytes = static_cast<uint32_t>(info.st_size);
    return true;
}

bool raw_commit(Handle handle) {
    return fsync(open_files[handle]) == 0 || failed();
}

bool raw_close(Handle handle) {
    const int fd = open_files[handle];
    open_files[handle] = -1;
    return ::close(fd) == 0 || failed();
}

bool raw_exists(const char *name) {
    char path[PATH_MAX];
    struct stat info;
    return host_files::resolve(name, path) && stat(path, &info) == 0;
}

bool raw_rename(const char *from, const char *to) {
    char from_path[PATH_MAX], to_path[PATH_MAX];
    if (!host_files::resolve(from, from_path) || !host_files::resolve(to, to_path)) {
        last_error = ENAMETOOLONG;
        return false;
    }
    // Never replace an existing file, in any letter case, as the DOS rename would not
    // either: resolve found one of another spelling, if there is.
    struct stat info;
    if (lstat(to_path, &info) == 0) {
        last_error = EEXIST;
        return false;
    }
    // The kernel's own no-replace rename is one step; where the file system refuses it, a
    // hard link (which fails on an existing name) then the removal of the old name; where
    // it has no hard links either (FAT, exFAT), a plain rename after the check above.
    if (renameat2(AT_FDCWD, from_path, AT_FDCWD, to_path, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return failed();
    }
    if (link(from_path, to_path) == 0) {
        return unlink(from_path) == 0 || failed();
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) {
        return failed();
    }
    return ::rename(from_path, to_path) == 0 || failed();
}

bool raw_replace(const char *from, const char *to) {
    char from_path[PATH_MAX], to_path[PATH_MAX];
    if (!host_files::resolve(from, from_path) || !host_files::resolve(to, to_path)) {
        last_error = ENAMETOOLONG;
        return false;
    }
    // POSIX's rename replaces in one step: the name stands for the old file or the new one.
    return ::rename(from_path, to_path) == 0 || failed();
}

bool raw_commit_folder(const char *name) {
    char path[PATH_MAX];
    if (!host_files::resolve(name, path)) {
        last_error = ENAMETOOLONG;
        return false;
    }
    char *slash = strrchr(path, '/');
    if (slash == path) {
        slash[1] = 0; // a file in the root folder
    } else if (slash != nullptr) {
        *slash = 0;
    } else {
        strcpy(path, ".");
    }
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failed();
    }
    // Some file systems cannot flush a folder on its own and say so with EINVAL: their
    // entries reach the disk with the files' data, and there is nothing more to wait for.
    const bool ok = fsync(fd) == 0 || errno == EINVAL || failed();
    ::close(fd);
    return ok;
}

bool raw_remove(const char *name) {
    char path[PATH_MAX];
    if (!host_files::resolve(name, path)) {
        last_error = ENAMETOOLONG;
        return false;
    }
    return unlink(path) == 0 || failed();
}

int32_t raw_error() {
    return last_error;
}

const char *raw_error_text(int32_t reason) {
    return strerror(reason);
}

} // namespace platform::backend
