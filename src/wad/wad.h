// WAD access: the one stream on the game's WAD file, its header, the lump directory and
// the lump contents. Lumps are found by name and overwritten in place with exactly their
// own size; the header, the directory and every lump's position never change.
#pragma once

#include "platform/platform.h"
#include "wad/formats.h"

#include <stdint.h>

namespace wad {

constexpr int16_t not_found = -1;

// The one stream on the WAD. Only this module reads or writes it; the rest of the program
// goes through the functions below.
extern platform::Stream *wad_file;
// The name open_wad opened ("doom1.wad", "doom.wad" or the one given), kept after
// close_wad so that a failure can name the file; nullptr when nothing opened.
extern const char *wad_name;
extern WadHeader wad_header;

// Opens doom1.wad, else doom.wad, for update (or in the mode given) and reads the header;
// with a name, that file only. Returns 0 when a WAD is open, 1 when no file could be opened.
int16_t open_wad(const char *name = nullptr, platform::OpenMode mode = platform::OpenMode::update);

// Lump index of the first entry at or after start whose name begins with name (at most 8
// characters, case-sensitive), or -1; with found, the lump's entry (its place, size and
// name) goes there when it is found. A search that finds nothing, or starts at a negative
// index, writes "Error, not found.\n" to the console; one on a WAD whose stream has failed
// says nothing, since the failure (wad_error), not the directory, is the answer. Indices
// above 32767 are not reached.
int16_t find_lump_from(int16_t start, const char *name, LumpEntry *found = nullptr);
int16_t find_lump(const char *name);

// The same searches without a word on the console, for checks where a miss is an answer.
int16_t check_lump_from(int16_t start, const char *name, LumpEntry *found = nullptr);
int16_t check_lump(const char *name);

// Reads the directory entry of lump `index` (its place, size and name) into *entry.
// Returns false, leaving *entry alone, when index is no entry of the directory or the
// entry cannot be read.
bool lump_entry(int16_t index, LumpEntry *entry);

// The size in bytes of lump `index`, as its directory entry gives it; 0 when index is no
// entry or the entry cannot be read.
uint32_t lump_length(int16_t index);

// Puts wad_file at the first byte of lump `index`. Returns false, touching nothing, when
// index is no entry of the directory or the entry cannot be read.
bool seek_lump(int16_t index);

// Copies the next n bytes of the WAD from where the stream stands (after seek_lump, or
// where the last read_next ended) into buffer: a lump in blocks, the stream reading on
// rather than coming back to the directory each time. Bytes past the end of the file read
// as 255. Returns how many the file supplied.
uint32_t read_next(uint8_t *buffer, uint32_t n);

// A hint that lump `index` will be read soon (platform::prefetch); nothing for an index
// that is no entry.
void prefetch_lump(int16_t index);

// Copies lump `index` into buffer, at most capacity bytes; bytes past the end of the file
// read as 255. Returns 0, or 1 when index is no lump (nothing is read) or a read failed
// (wad_error says why; the buffer then holds nothing to use).
int16_t read_lump(int16_t index, uint8_t *buffer, uint32_t capacity);

// Copies n bytes of lump `index`, from byte `at` of the lump on, into buffer; n is the
// caller's bound (its buffer's room), and is not cut at the lump's size. Bytes past the
// end of the file read as 255. Returns
// how many of the n bytes the file supplied: n, fewer where the file ends, 0 when index
// is no lump (then nothing is stored).
uint32_t read_lump_part(int16_t index, uint32_t at, uint8_t *buffer, uint32_t n);

// Overwrites lump `index` with its own size in bytes from buffer. Returns 0; 1 when index
// is no lump or the lump is larger than capacity (nothing is written), or when a write
// failed.
int16_t write_lump(int16_t index, const uint8_t *buffer, uint32_t capacity);

// The WAD file's length in bytes, writes not yet flushed included. Returns false when it
// is unknown or no WAD is open.
bool wad_size(uint32_t *bytes);

// Writes out what the stream holds and waits until the WAD's data is on the disk. Returns
// 0, or 1 when that or an earlier transfer failed.
int16_t commit_wad();

// Closes wad_file. Returns 0, or 1 when bytes could not be written out.
int16_t close_wad();

// The first failure of a transfer on the WAD, while it is open and after close_wad (until
// the next open_wad): a failed read or write makes every later one fail too, so that no
// read that failed becomes data. Failed::nothing when all went well. A search or a read
// that meets a failure gives "not found" or 1 like a miss: callers tell the two apart by
// this.
platform::StreamError wad_error();

} // namespace wad
