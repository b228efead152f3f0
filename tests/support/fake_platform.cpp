// The test backend.
#include "support/fake_platform.h"

#include "platform/backend.h"
#include "platform/host/adapter.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fake {

std::map<std::string, File> files;
std::string keys;
size_t keys_read;
bool break_ends_process = true;
std::vector<Wait> waits;
std::vector<Show> shows;
std::string console;
bool maps_written;
// These references alias the emulated adapter's own fields, so tests read the adapter's memory
// directly. reset restores it through adapter::power_on.
uint8_t &mode = adapter::screen.mode;
uint8_t (&frame)[64000] = adapter::screen.frame;
uint8_t (&text)[4000] = adapter::screen.text;
uint8_t (&dac)[768] = adapter::screen.dac;
long writes_left = -1;
bool fail_close;
bool fail_rename;
bool fail_commit;
std::vector<std::string> unopenable;
long raw_reads, raw_writes;
long failing_read = -1, failing_write = -1;
std::vector<std::string> file_log;
std::vector<Access> accesses;

namespace {

// One entry per successful raw_open. A handle is its index in handles. Entries are only cleared by
// reset, so handle indices stay valid after close, which just clears in_use.
struct Open {
    std::string name;
    platform::OpenMode mode;
    bool in_use;
};

std::vector<Open> handles;

} // namespace

int open_handles() {
    return static_cast<int>(
        std::count_if(handles.begin(), handles.end(), [](const Open &o) { return o.in_use; }));
}

// Restores every global to its declared initial value, including the fault switches and counters,
// so one test's faults cannot reach the next.
void reset() {
    files.clear();
    keys.clear();
    keys_read = 0;
    break_ends_process = true;
    waits.clear();
    console.clear();
    maps_written = false;
    adapter::power_on();
    shows.clear();
    writes_left = -1;
    fail_close = fail_rename = fail_commit = false;
    unopenable.clear();
    handles.clear();
    raw_reads = raw_writes = 0;
    failing_read = failing_write = -1;
    file_log.clear();
    accesses.clear();
}

// The files are moved out before reset clears them and moved back afterwards. break_ends_process
// is false so that key waits past the script get Enter instead of ending the process.
void reset_keeping_files(const std::string &keys_given, long read_failing, long write_failing) {
    std::map<std::string, File> kept = std::move(files);
    reset();
    files = std::move(kept);
    break_ends_process = false;
    keys = keys_given;
    failing_read = read_failing;
    failing_write = write_failing;
}

uint8_t pixel(int x, int y) {
    // The frame is 320 bytes per row, so (10, 2) is byte 650.
    return frame[y * 320 + x];
}

int read_byte(platform::Stream *stream) {
    uint8_t byte = 0;
    return platform::read(stream, &byte, 1) == 1 ? byte : platform::end_of_file;
}

bool write_byte(platform::Stream *stream, uint8_t value) {
    return platform::write(stream, &value, 1) == 1;
}

} // namespace fake

namespace platform {

uint8_t read_key() {
    // The screen is recorded before the key is given, so waits also holds the final wait that
    // exits or gives Enter.
    fake::waits.push_back({fake::mode, std::vector<uint8_t>(fake::frame, fake::frame + 64000)});
    if (fake::keys_read == fake::keys.size()) {
        if (!fake::break_ends_process) {
            // 13 is the Enter answer for runs that must not end at the end of the script.
            return 13;
        }
        std::exit(platform::backend::break_status);
    }
    return static_cast<uint8_t>(fake::keys[fake::keys_read++]);
}

void bell() {
    fake::console += '\a';
}

void text_hint(const char *, int16_t, int16_t) {}

void console_write(const char *text) {
    fake::console += text;
}

void maps_written() {
    fake::maps_written = true;
}

void show_now() {
    // after_waits is the number of key waits so far, placing each shown frame between waits.
    fake::shows.push_back(
        {fake::waits.size(), std::vector<uint8_t>(fake::frame, fake::frame + 64000)});
}

namespace backend {

Handle raw_open(const char *name, OpenMode mode) {
    // Names in unopenable fail before any mode check.
    if (std::find(fake::unopenable.begin(), fake::unopenable.end(), name) !=
        fake::unopenable.end()) {
        return no_handle;
    }
    auto found = fake::files.find(name);
    // Write mode creates or empties the file unless it is read-only. Read and update need an
    // existing file, and update also refuses read-only files.
    if (mode == OpenMode::write) {
        if (found != fake::files.end() && found->second.read_only) {
            return no_handle;
        }
        fake::files[name].bytes.clear();
    } else if (found == fake::files.end() ||
               (mode == OpenMode::update && found->second.read_only)) {
        return no_handle;
    }
    fake::handles.push_back({name, mode, true});
    return static_cast<Handle>(fake::handles.size() - 1);
}

bool raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n, uint32_t *got) {
    // The counter advances on every call, the failing one included, so each failure number fires
    // once. A failed read is not logged in accesses.
    if (fake::raw_reads++ == fake::failing_read) {
        return false;
    }
    const std::string &name = fake::handles[handle].name;
    fake::accesses.push_back({false, name, offset, n, fake::waits.size()});
    const std::vector<uint8_t> &bytes = fake::files[name].bytes;
    *got = offset >= bytes.size()
               ? 0
               : std::min<uint32_t>(n, static_cast<uint32_t>(bytes.size() - offset));
    if (*got > 0) {
        std::memcpy(dst, bytes.data() + offset, *got);
    }
    return true;
}

void raw_prefetch(Handle handle, uint32_t offset, uint32_t n) {
    fake::accesses.push_back({true, fake::handles[handle].name, offset, n, fake::waits.size()});
}

bool raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    const std::string &name = fake::handles[handle].name;
    // The counter advances before the check, and a failing write returns before changing the file
    // or the log.
    if (fake::raw_writes++ == fake::failing_write) {
        return false;
    }
    std::vector<uint8_t> &bytes = fake::files[name].bytes;
    uint32_t allowed = n;
    // writes_left caps the bytes stored. With writes_left 2 and n 5, two bytes are stored,
    // writes_left drops to 0, and the call returns false.
    if (fake::writes_left >= 0) {
        allowed = std::min<uint32_t>(n, static_cast<uint32_t>(fake::writes_left));
        fake::writes_left -= allowed;
    }
    // Writing past the end grows the file; resize fills any gap with zero bytes.
    if (bytes.size() < offset + allowed) {
        bytes.resize(offset + allowed);
    }
    std::memcpy(bytes.data() + offset, src, allowed);
    fake::file_log.push_back("write " + name);
    return allowed == n;
}

// The size is that of the stored bytes only.
bool raw_size(Handle handle, uint32_t *size) {
    *size = static_cast<uint32_t>(fake::files[fake::handles[handle].name].bytes.size());
    return true;
}

bool raw_commit(Handle handle) {
    // The attempt is logged even when fail_commit makes it fail.
    fake::file_log.push_back("commit " + fake::handles[handle].name);
    return !fake::fail_commit;
}

bool raw_close(Handle handle) {
    // The handle is released whatever the result. fail_close fails only handles opened in write
    // mode.
    fake::handles[handle].in_use = false;
    fake::file_log.push_back("close " + fake::handles[handle].name);
    return !(fake::fail_close && fake::handles[handle].mode == OpenMode::write);
}

bool raw_exists(const char *name) {
    return fake::files.count(name) != 0;
}

bool raw_rename(const char *from, const char *to) {
    // Unlike raw_replace below, this refuses an existing target.
    if (fake::fail_rename || fake::files.count(to) != 0 || fake::files.count(from) == 0) {
        return false;
    }
    fake::files[to] = fake::files[from];
    fake::files.erase(from);
    fake::file_log.push_back(std::string("rename ") + from + " " + to);
    return true;
}

bool raw_replace(const char *from, const char *to) {
    if (fake::fail_rename || fake::files.count(from) == 0) {
        return false;
    }
    fake::files[to] = fake::files[from];
    fake::files.erase(from);
    fake::file_log.push_back(std::string("replace ") + from + " " + to);
    return true;
}

bool raw_commit_folder(const char *name) {
    fake::file_log.push_back(std::string("commit folder of ") + name);
    return !fake::fail_commit;
}

bool raw_remove(const char *name) {
    fake::file_log.push_back(std::string("remove ") + name);
    return fake::files.erase(name) != 0;
}

int32_t raw_error() {
    // Every failure reports the same reason, which raw_error_text turns into "disk error"; other
    // reasons get nullptr.
    return fake::io_error;
}

const char *raw_error_text(int32_t reason) {
    return reason == fake::io_error ? "disk error" : nullptr;
}

} // namespace backend

} // namespace platform
