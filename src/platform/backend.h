// What a backend supplies beneath the shared buffered stream layer (stream.cpp): unbuffered
// file handles. Backends only; the core never includes this.
#pragma once

#include "platform/platform.h"

namespace platform::backend {

using Handle = int;
constexpr Handle no_handle = -1;

// Each call that can fail returns false on failure; raw_error then gives the reason.

// Opens name in the given mode; no_handle on failure. Only regular files open.
Handle raw_open(const char *name, OpenMode mode);
// Reads up to n bytes at offset into dst; *got is the count read, less than n only at the
// end of the file.
bool raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n, uint32_t *got);
// Writes all n bytes at offset; anything less is a failure.
bool raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n);
bool raw_size(Handle handle, uint32_t *bytes);
// Returns once the file's data is on the disk.
bool raw_commit(Handle handle);
bool raw_close(Handle handle);
bool raw_exists(const char *name);
// Renames without ever replacing an existing `to`, atomically: `to` exists whole or not.
bool raw_rename(const char *from, const char *to);
// Returns once the entries of the folder that holds name are on the disk.
bool raw_commit_folder(const char *name);
bool raw_remove(const char *name);

// The system's reason for the last call above that failed: errno on POSIX hosts, the DOS
// error code; 0 when there is none to give.
int32_t raw_error();
// Words for such a reason, or nullptr when there are none.
const char *raw_error_text(int32_t reason);

} // namespace platform::backend
