// Linked into kveldar-headless-cut: ends the process part way through its file writes, as
// a crash or a power cut would, to test that every such end can be recovered from.
//
//   KVELDAR_CUT_AFTER_BYTES=N  the write that would pass N bytes in all writes only what
//                              fits, then the process ends with status 99
//   KVELDAR_CUT_AT_RENAME=1    the process ends with status 99 instead of renaming
//   KVELDAR_CUT_REPORT=FILE    at the end, the number of bytes written goes to FILE
//
// The program's files are written with pwrite and renamed with renameat2, or link, or
// rename, whichever the file system takes (src/platform/host); these definitions take the
// place of the C library's.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

long long limit = -2; // -2: not read yet, -1: no cut
long long written;
bool cut_at_rename;

void read_settings() {
    if (limit != -2) {
        return;
    }
    const char *after = std::getenv("KVELDAR_CUT_AFTER_BYTES");
    limit = after != nullptr ? std::atoll(after) : -1;
    cut_at_rename = std::getenv("KVELDAR_CUT_AT_RENAME") != nullptr;
}

struct Report {
    ~Report() {
        if (const char *path = std::getenv("KVELDAR_CUT_REPORT")) {
            if (FILE *out = std::fopen(path, "w")) {
                std::fprintf(out, "%lld\n", written);
                std::fclose(out);
            }
        }
    }
} report;

} // namespace

extern "C" ssize_t pwrite(int fd, const void *buffer, size_t n, off_t offset) {
    using Pwrite = ssize_t (*)(int, const void *, size_t, off_t);
    static const Pwrite real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite"));
    read_settings();
    if (limit >= 0 && written + static_cast<long long>(n) > limit) {
        const size_t allowed = static_cast<size_t>(limit - written);
        if (allowed > 0) {
            real(fd, buffer, allowed, offset);
        }
        _exit(99);
    }
    written += static_cast<long long>(n);
    return real(fd, buffer, n, offset);
}

namespace {

void cut_if_asked() {
    read_settings();
    if (cut_at_rename) {
        _exit(99);
    }
}

template <typename Function> Function real_function(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char *from, const char *to) noexcept {
    static const auto real = real_function<int (*)(const char *, const char *)>("rename");
    cut_if_asked();
    return real(from, to);
}

extern "C" int renameat2(int from_dir, const char *from, int to_dir, const char *to,
                         unsigned int flags) noexcept {
    static const auto real =
        real_function<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    cut_if_asked();
    return real(from_dir, from, to_dir, to, flags);
}

extern "C" int link(const char *from, const char *to) noexcept {
    static const auto real = real_function<int (*)(const char *, const char *)>("link");
    cut_if_asked();
    return real(from, to);
}
