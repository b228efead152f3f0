// Buffered file streams over a backend's unbuffered handles, shared by every backend.
//
// Each stream keeps one window of the file in its buffer: bytes base .. base+length-1 as
// they stand on disk with the stream's own changes applied, the changed span marked dirty.
// The cursor is base + cursor. A seek inside the window only moves the cursor, so a lump
// search that comes back to a directory already in the buffer reads no file at all.
#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

constexpr uint32_t stream_buffer_bytes = 8192;
constexpr int stream_slots = 4;

struct Stream {
    backend::Handle handle;
    OpenMode mode;
    StreamError error;             // the first failure; after it no byte moves
    uint32_t base;                 // file offset of buffer[0]
    uint32_t length;               // valid bytes in the buffer
    uint32_t cursor;               // position within the buffer, 0..length
    uint32_t dirty_from, dirty_to; // changed span of the buffer, empty when equal
    uint8_t buffer[stream_buffer_bytes];
};

namespace {

Stream slots[stream_slots];
bool slot_used[stream_slots];
int32_t last_file_reason;

bool has_failed(const Stream *s) {
    return s->error.failed != Failed::nothing;
}

// Keeps the first failure only: what fails after it follows from it.
void fail(Stream *s, Failed what) {
    if (!has_failed(s)) {
        s->error = {what, backend::raw_error()};
    }
}

// Writes the changed span to the file. A failed stream writes nothing more: its changed
// bytes are dropped, never tried again at a later flush or at close.
bool write_back(Stream *s) {
    if (s->dirty_from != s->dirty_to && !has_failed(s) &&
        !backend::raw_write(s->handle, s->base + s->dirty_from, s->buffer + s->dirty_from,
                            s->dirty_to - s->dirty_from)) {
        fail(s, Failed::write);
    }
    s->dirty_from = s->dirty_to = 0;
    return !has_failed(s);
}

// Moves the window so that it starts at the cursor and holds what the file has there.
// Returns false at the end of the file or on an error.
bool refill(Stream *s) {
    const bool written = write_back(s);
    s->base += s->cursor;
    s->cursor = 0;
    s->length = 0;
    if (!written || s->mode == OpenMode::write) {
        return false;
    }
    uint32_t got = 0;
    if (!backend::raw_read(s->handle, s->base, s->buffer, stream_buffer_bytes, &got)) {
        fail(s, Failed::read);
        return false;
    }
    s->length = got;
    return s->length > 0;
}

// Widens the changed span of the buffer to cover from..to-1.
void mark_dirty(Stream *s, uint32_t from, uint32_t to) {
    if (s->dirty_from == s->dirty_to) {
        s->dirty_from = from;
        s->dirty_to = to;
        return;
    }
    if (from < s->dirty_from) {
        s->dirty_from = from;
    }
    if (to > s->dirty_to) {
        s->dirty_to = to;
    }
}

// What a file operation without a stream gives back, keeping the reason of a failure.
bool file_result(bool ok) {
    if (!ok) {
        last_file_reason = backend::raw_error();
    }
    return ok;
}

} // namespace

Stream *open(const char *name, OpenMode mode) {
    int slot = 0;
    while (slot < stream_slots && slot_used[slot]) {
        ++slot;
    }
    if (slot == stream_slots) {
        return nullptr;
    }
    const backend::Handle handle = backend::raw_open(name, mode);
    if (!file_result(handle != backend::no_handle)) {
        return nullptr;
    }
    slot_used[slot] = true;
    Stream *s = &slots[slot];
    s->handle = handle;
    s->mode = mode;
    s->error = {Failed::nothing, 0};
    s->base = s->length = s->cursor = 0;
    s->dirty_from = s->dirty_to = 0;
    return s;
}

bool seek(Stream *s, uint32_t offset) {
    if (offset >= s->base && offset - s->base <= s->length) {
        s->cursor = offset - s->base;
        return true;
    }
    const bool ok = write_back(s);
    s->base = offset;
    s->cursor = s->length = 0;
    return ok;
}

uint32_t read(Stream *s, void *dst, uint32_t n) {
    uint8_t *out = static_cast<uint8_t *>(dst);
    uint32_t done = 0;
    while (done < n && !has_failed(s)) {
        if (s->cursor == s->length) {
            if (s->mode == OpenMode::write) {
                break;
            }
            if (n - done >= stream_buffer_bytes) {
                // A block as large as the buffer goes from the file straight to its place.
                const bool written = write_back(s);
                s->base += s->cursor;
                s->cursor = s->length = 0;
                uint32_t got = 0;
                if (!written) {
                    break;
                }
                if (!backend::raw_read(s->handle, s->base, out + done, n - done, &got)) {
                    fail(s, Failed::read);
                    break;
                }
                s->base += got;
                done += got;
                break;
            }
            if (!refill(s)) {
                break;
            }
        }
        uint32_t chunk = s->length - s->cursor;
        if (chunk > n - done) {
            chunk = n - done;
        }
        __builtin_memcpy(out + done, s->buffer + s->cursor, chunk);
        s->cursor += chunk;
        done += chunk;
    }
    return done;
}

void prefetch(Stream *s, uint32_t offset, uint32_t n) {
    if (!has_failed(s)) {
        backend::raw_prefetch(s->handle, offset, n);
    }
}

uint32_t write(Stream *s, const void *src, uint32_t n) {
    if (s->mode == OpenMode::read || has_failed(s)) {
        return 0;
    }
    const uint8_t *in = static_cast<const uint8_t *>(src);
    uint32_t done = 0;
    while (done < n) {
        if (s->cursor == stream_buffer_bytes) {
            if (!write_back(s)) {
                return done;
            }
            s->base += s->cursor;
            s->cursor = s->length = 0;
        }
        uint32_t chunk = stream_buffer_bytes - s->cursor;
        if (chunk > n - done) {
            chunk = n - done;
        }
        mark_dirty(s, s->cursor, s->cursor + chunk);
        __builtin_memcpy(s->buffer + s->cursor, in + done, chunk);
        s->cursor += chunk;
        if (s->cursor > s->length) {
            s->length = s->cursor;
        }
        done += chunk;
    }
    return n;
}

bool commit(Stream *s) {
    if (write_back(s) && !backend::raw_commit(s->handle)) {
        fail(s, Failed::flush);
    }
    return !has_failed(s);
}

StreamError stream_error(const Stream *s) {
    return s->error;
}

bool close(Stream *s, StreamError *error) {
    write_back(s);
    if (!backend::raw_close(s->handle)) {
        fail(s, Failed::close);
    }
    slot_used[s - slots] = false;
    if (error != nullptr) {
        *error = s->error;
    }
    return !has_failed(s);
}

bool size(Stream *s, uint32_t *bytes) {
    uint32_t on_disk = 0;
    if (!backend::raw_size(s->handle, &on_disk)) {
        return false;
    }
    const uint32_t buffered_end = s->base + s->length;
    *bytes = buffered_end > on_disk ? buffered_end : on_disk;
    return true;
}

bool file_exists(const char *name) {
    return backend::raw_exists(name);
}

bool rename_file(const char *from, const char *to) {
    return file_result(backend::raw_rename(from, to));
}

bool replace_file(const char *from, const char *to) {
    return file_result(backend::raw_replace(from, to));
}

bool remove_file(const char *name) {
    return file_result(backend::raw_remove(name));
}

bool commit_folder(const char *name) {
    return file_result(backend::raw_commit_folder(name));
}

int32_t file_reason() {
    return last_file_reason;
}

const char *reason_text(int32_t reason) {
    return reason != 0 ? backend::raw_error_text(reason) : nullptr;
}

} // namespace platform
