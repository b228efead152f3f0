// The test backend: the emulated adapter for the screen, scripted keys, recorded console
// output, and an in-memory file system that can be told to fail.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fake {

struct File {
    std::vector<uint8_t> bytes;
    bool read_only = false;
};

// Files by name, in the current directory.
extern std::map<std::string, File> files;

// Keys that read_key hands out, in order; when they run out, read_key ends the process
// with status 130, as a break does, or gives Enter when break_ends_process is false.
extern std::string keys;
extern bool break_ends_process;
extern size_t keys_read;

// The graphics screen as it stood at each key wait, and the mode then.
struct Wait {
    uint8_t mode;
    std::vector<uint8_t> frame;
};
extern std::vector<Wait> waits;

// The graphics screen at each show_now, and how many key waits came before it.
struct Show {
    size_t after_waits;
    std::vector<uint8_t> frame;
};
extern std::vector<Show> shows;

// Everything written to standard output, bells included.
extern std::string console;

// Whether the core has said that the maps are on the disk (platform::maps_written).
extern bool maps_written;

// The emulated adapter's memory, as the core left it (the adapter is the host backends').
extern uint8_t &mode;
extern uint8_t (&frame)[64000];
extern uint8_t (&text)[4000];
extern uint8_t (&dac)[768];

// Fault injection. A call that fails gives the reason io_error (its words: "disk error").
constexpr int32_t io_error = 5;
extern long writes_left; // bytes that may still be written; -1: no limit
extern bool fail_close;  // every close of a file opened for writing fails
extern bool fail_rename;
extern bool fail_commit;                    // every flush of a file's data to the disk fails
extern std::vector<std::string> unopenable; // names that refuse to open
// Raw reads and writes of any file so far, and the number of the one to fail (counting from
// 0, each failure once); -1: none.
extern long raw_reads, raw_writes;
extern long failing_read, failing_write;

// What reached the files, in order: "write NAME", "commit NAME", "rename FROM TO",
// "commit folder of NAME", "remove NAME", "close NAME".
extern std::vector<std::string> file_log;

// Every raw read of a file and every hint that one will come (raw_prefetch), in order, with
// the number of key waits before it.
struct Access {
    bool hint;
    std::string name;
    uint32_t offset, n;
    size_t after_waits;
};
extern std::vector<Access> accesses;

// Number of streams open now (raw handles not yet closed).
int open_handles();

// Everything back as at the start: no files, no keys, no faults, the adapter as after a
// power-on (mode 3, a blank text screen, the default palette).
void reset();

// reset, keeping the files there are now, for a run with these keys that answers every key
// wait past them with Enter (break_ends_process false), the raw read or write of that
// number failing (-1: none).
void reset_keeping_files(const std::string &keys, long failing_read = -1, long failing_write = -1);

uint8_t pixel(int x, int y);

// One byte through platform::read and write: read_byte gives 0..255, or
// platform::end_of_file; write_byte gives false when the byte was not taken.
int read_byte(platform::Stream *stream);
bool write_byte(platform::Stream *stream, uint8_t value);

} // namespace fake
