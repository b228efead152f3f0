// Unbuffered files for the host backends, over POSIX file descriptors.
#include "platform/backend.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::backend {

namespace {

// Open files by handle. A file made for writing is synced to the disk on close, so that a
// backup renamed into place afterwards is whole even after a crash of the machine.
struct OpenFile {
    int fd;
    bool sync_on_close;
};

constexpr int max_open = 8;
OpenFile open_files[max_open] = {{-1, false}, {-1, false}, {-1, false}, {-1, false},
                                 {-1, false}, {-1, false}, {-1, false}, {-1, false}};

int descriptor(Handle handle) {
    return open_files[handle].fd;
}

} // namespace

Handle raw_open(const char *name, OpenMode mode) {
    int flags = O_RDONLY;
    if (mode == OpenMode::write) {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    } else if (mode == OpenMode::update) {
        flags = O_RDWR;
    }
    // O_NONBLOCK keeps a FIFO from stalling the open; such files are refused below.
    const int fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return no_handle;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return no_handle;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (Handle handle = 0; handle < max_open; ++handle) {
        if (open_files[handle].fd < 0) {
            open_files[handle] = {fd, mode == OpenMode::write};
            return handle;
        }
    }
    ::close(fd);
    return no_handle;
}

int32_t raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n) {
    const ssize_t got = pread(descriptor(handle), dst, n, static_cast<off_t>(offset));
    return got < 0 ? -1 : static_cast<int32_t>(got);
}

int32_t raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    const char *bytes = static_cast<const char *>(src);
    uint32_t done = 0;
    while (done < n) {
        const ssize_t put =
            pwrite(descriptor(handle), bytes + done, n - done, static_cast<off_t>(offset + done));
        if (put <= 0) {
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
    ok = ::close(file.fd) == 0 && ok;
    file = {-1, false};
    return ok;
}

bool raw_exists(const char *name) {
    struct stat info;
    return stat(name, &info) == 0;
}

bool raw_rename(const char *from, const char *to) {
    // Never replace an existing file, as the DOS rename would not either.
    if (raw_exists(to)) {
        return false;
    }
    return ::rename(from, to) == 0;
}

bool raw_remove(const char *name) {
    return unlink(name) == 0;
}

} // namespace platform::backend
