// Unbuffered files for the host backends, over POSIX file descriptors, in the folder the
// program works in and in the letter case the names have there.
#include "platform/host/files.h"

#include "platform/backend.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host_files {

static_assert(path_max >= PATH_MAX, "paths the system takes fit the layer's buffers");

namespace {

char folder_path[PATH_MAX] = ".";

char failed_path[PATH_MAX];
char failed_reason[128];
Failure failure = {nullptr, nullptr};

// Joins the folder and a name into out (PATH_MAX bytes); false if it does not fit. In the
// current folder the name stands alone, as the user would write it.
bool join(const char *name, char *out) {
    const bool here = strcmp(folder_path, ".") == 0;
    const int n = snprintf(out, PATH_MAX, "%s%s%s", here ? "" : folder_path, here ? "" : "/", name);
    return n > 0 && n < PATH_MAX;
}

// Resolves name into out as path_of describes. False only when the path is too long.
bool resolve(const char *name, char *out) {
    struct stat info;
    if (!join(name, out)) {
        return false;
    }
    if (lstat(out, &info) == 0) {
        return true;
    }
    DIR *dir = opendir(folder_path);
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
    return best[0] == 0 || join(best, out);
}

void record_failure(const char *path, const char *reason) {
    snprintf(failed_path, sizeof failed_path, "%s", path);
    snprintf(failed_reason, sizeof failed_reason, "%s", reason);
    failure = {failed_path, failed_reason};
}

} // namespace

bool set_folder(const char *path) {
    if (strlen(path) + 1 > sizeof folder_path - NAME_MAX - 1) {
        return false;
    }
    snprintf(folder_path, sizeof folder_path, "%s", path);
    // "wads/" names the same folder as "wads"; its files read better without "//".
    for (size_t n = strlen(folder_path); n > 1 && folder_path[n - 1] == '/'; --n) {
        folder_path[n - 1] = 0;
    }
    return true;
}

const char *folder() {
    return folder_path;
}

const char *path_of(const char *name) {
    static char path[PATH_MAX];
    if (!resolve(name, path)) {
        snprintf(path, sizeof path, "%s", name);
    }
    return path;
}

const Failure *last_failure() {
    return failure.path != nullptr ? &failure : nullptr;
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

const char *current_folder() {
    static char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
}

} // namespace host_files

namespace platform::backend {

namespace {

using host_files::record_failure;

// Open files by handle. A file made for writing is synced to the disk on close, so that a
// backup renamed into place afterwards is whole even after a crash of the machine. The
// path is kept for the failures to name.
struct OpenFile {
    int fd;
    bool sync_on_close;
    char path[PATH_MAX];
};

constexpr int max_open = 8;
OpenFile open_files[max_open] = {{-1, false, ""}, {-1, false, ""}, {-1, false, ""},
                                 {-1, false, ""}, {-1, false, ""}, {-1, false, ""},
                                 {-1, false, ""}, {-1, false, ""}};

int descriptor(Handle handle) {
    return open_files[handle].fd;
}

void record_errno(const char *path) {
    record_failure(path, strerror(errno));
}

} // namespace

Handle raw_open(const char *name, OpenMode mode) {
    char path[PATH_MAX];
    if (!host_files::resolve(name, path)) {
        record_failure(name, strerror(ENAMETOOLONG));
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
        if (errno != ENOENT) {
            record_errno(path);
        }
        return no_handle;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        record_failure(path, "not a regular file");
        return no_handle;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (Handle handle = 0; handle < max_open; ++handle) {
        if (open_files[handle].fd < 0) {
            open_files[handle].fd = fd;
            open_files[handle].sync_on_close = mode == OpenMode::write;
            snprintf(open_files[handle].path, PATH_MAX, "%s", path);
            return handle;
        }
    }
    ::close(fd);
    record_failure(path, strerror(EMFILE));
    return no_handle;
}

int32_t raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n) {
    const ssize_t got = pread(descriptor(handle), dst, n, static_cast<off_t>(offset));
    if (got < 0) {
        record_errno(open_files[handle].path);
        return -1;
    }
    return static_cast<int32_t>(got);
}

int32_t raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    const char *bytes = static_cast<const char *>(src);
    uint32_t done = 0;
    while (done < n) {
        const ssize_t put =
            pwrite(descriptor(handle), bytes + done, n - done, static_cast<off_t>(offset + done));
        if (put <= 0) {
            if (put == 0) {
                errno = ENOSPC;
            }
            record_errno(open_files[handle].path);
            return -1;
        }
        done += static_cast<uint32_t>(put);
    }
    return static_cast<int32_t>(done);
}

bool raw_size(Handle handle, uint32_t *bytes) {
    struct stat info;
    if (fstat(descriptor(handle), &info) != 0 || info.st_size > 0xFFFFFFFFll) {
        return false;
    }
    *bytes = static_cast<uint32_t>(info.st_size);
    return true;
}

bool raw_close(Handle handle) {
    OpenFile &file = open_files[handle];
    bool ok = !file.sync_on_close || fsync(file.fd) == 0;
    if (!ok) {
        record_errno(file.path);
    }
    if (::close(file.fd) != 0) {
        record_errno(file.path);
        ok = false;
    }
    file.fd = -1;
    file.sync_on_close = false;
    return ok;
}

bool raw_exists(const char *name) {
    char path[PATH_MAX];
    struct stat info;
    return host_files::resolve(name, path) && stat(path, &info) == 0;
}

bool raw_rename(const char *from, const char *to) {
    char from_path[PATH_MAX], to_path[PATH_MAX];
    if (!host_files::resolve(from, from_path) || !host_files::resolve(to, to_path)) {
        record_failure(to, strerror(ENAMETOOLONG));
        return false;
    }
    // Never replace an existing file, in any letter case, as the DOS rename would not
    // either.
    struct stat info;
    if (lstat(to_path, &info) == 0) {
        record_failure(to_path, strerror(EEXIST));
        return false;
    }
    if (::rename(from_path, to_path) != 0) {
        record_errno(to_path);
        return false;
    }
    return true;
}

bool raw_remove(const char *name) {
    char path[PATH_MAX];
    if (!host_files::resolve(name, path)) {
        return false;
    }
    if (unlink(path) != 0) {
        record_errno(path);
        return false;
    }
    return true;
}

} // namespace platform::backend
