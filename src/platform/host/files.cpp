// Unbuffered files for the host backends, over POSIX file descriptors.
#include "platform/backend.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::backend {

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
    return mode == OpenMode::write ? -2 - fd : fd; // remember files made for writing
}

namespace {

int descriptor(Handle handle) {
    return handle < -1 ? -2 - handle : handle;
}

} // namespace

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
    bool ok = true;
    if (handle < -1) {
        ok = fsync(descriptor(handle)) == 0; // a new file must be on disk before its rename
    }
    return ::close(descriptor(handle)) == 0 && ok;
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
