// What a backend supplies beneath the shared buffered stream layer (stream.cpp): unbuffered
// file handles. Backends only; the core never includes this.
#pragma once

#include "platform/platform.h"

namespace platform::backend {

using Handle = int;
constexpr Handle no_handle = -1;

// Opens name in the given mode; no_handle on failure. Only regular files open.
Handle raw_open(const char *name, OpenMode mode);
// Reads up to n bytes at offset; returns the count read (0 at the end), or -1 on error.
int32_t raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n);
// Writes n bytes at offset; returns the count written, or -1 on error.
int32_t raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n);
bool raw_size(Handle handle, uint32_t *bytes);
// Closes the handle; for a file created for writing, its data reaches the disk first.
bool raw_close(Handle handle);
bool raw_exists(const char *name);
bool raw_rename(const char *from, const char *to);
bool raw_remove(const char *name);

} // namespace platform::backend
