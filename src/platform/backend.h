// The port: everything a backend supplies to run the program on a machine. A backend is a
// folder under src/platform/ (sdl/, headless/, web/, dos/, windows/) picked at link time;
// each program's main in src/programs/ wires one to the core. The core never includes this
// header: it sees the machine through platform.h alone.
//
// A backend defines:
//   - of platform.h, the machine as the core sees it:
//       video     set_mode, frame_buffer, text_buffer, load_dac, show_now. The emulated
//                 adapter (host/adapter.cpp) holds the first four in plain memory for every
//                 host backend, which then shows adapter::picture, scaled by host/scale.h.
//       keys      read_key. host/key_table.h turns a host's key events into the PC's key
//                 bytes; keys.h decodes keys from redirected input. A break ends the program
//                 at once with break_status.
//     A window backend takes show_now, read_key, start and end from host/window.h and
//     supplies only its window system's calls there.
//       console   bell, console_write.
//     Its streams and file calls are stream.cpp's, over the raw files below.
//   - start and end, around the core's run (below);
//   - the raw files (below).
#pragma once

#include "platform/platform.h"

namespace platform::backend {

// The exit status of a program stopped by a break: Ctrl-C, Ctrl-Break, a closed window, or
// keys from redirected input that end before the work is done.
constexpr int break_status = 130;

// ---- Start and end of a program -------------------------------------------------------

// Readies the machine before the core's run: opens the window, removes the screens an
// earlier run wrote. Returns false when the program cannot run here (no display);
// start_failure then says why, in the system's words.
bool start();
const char *start_failure();

// After the core's run ended with status (a break never gets here): what the machine does
// last. The window keeps a graphics screen up until a key or a close, as a DOS screen
// stays; kveldar-headless writes the last screen; the page shows it and offers the WAD
// after status 0, or shows refusal, the run's words for a refused WAD (empty otherwise).
void end(int status, const char *refusal);

// ---- Raw files ------------------------------------------------------------------------
// Unbuffered file handles, beneath the shared buffered streams (stream.cpp).

using Handle = int;
constexpr Handle no_handle = -1;

// Each call that can fail returns false on failure; raw_error then gives the reason.

// Opens name in the given mode; no_handle on failure. Only regular files open.
Handle raw_open(const char *name, OpenMode mode);
// Reads up to n bytes at offset into dst; *got is the count read, less than n only at the
// end of the file.
bool raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n, uint32_t *got);
// A hint that up to n bytes at offset will be read soon. A backend whose every read waits
// a while (the web page, which reads slices of the user's file) starts reading them now,
// beside the others; the rest ignore it. Nothing is read into the program by it, and it
// never fails: the read itself says whether the bytes could be had.
void raw_prefetch(Handle handle, uint32_t offset, uint32_t n);
// Writes all n bytes at offset; anything less is a failure.
bool raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n);
bool raw_size(Handle handle, uint32_t *bytes);
// Returns once the file's data is on the disk.
bool raw_commit(Handle handle);
bool raw_close(Handle handle);
bool raw_exists(const char *name);
// Renames without ever replacing an existing `to`, atomically: `to` exists whole or not.
bool raw_rename(const char *from, const char *to);
// Renames from to to, replacing an existing `to`: atomically where the system can (`to`
// is the old file whole or the new one whole), else by removing `to` first and then
// renaming (neither is there for a moment, never a part of one).
bool raw_replace(const char *from, const char *to);
// Returns once the entries of the folder that holds name are on the disk.
bool raw_commit_folder(const char *name);
bool raw_remove(const char *name);

// The system's reason for the last call above that failed: errno on POSIX hosts, the DOS
// error code; 0 when there is none to give.
int32_t raw_error();
// Words for such a reason, or nullptr when there are none.
const char *raw_error_text(int32_t reason);

} // namespace platform::backend
