// WAD access: the one stream on the game's WAD file, its header, the lump directory and
// the lump contents. Lumps are found by name and overwritten in place with exactly their
// own size; the header, the directory and every lump's position never change.
#pragma once

#include "platform/platform.h"

#include <stdint.h>

namespace wad {

// The 12-byte header at offset 0: "IWAD"/"PWAD", entry count, directory offset.
struct WadHeader {
    uint8_t identification[4];
    uint32_t numlumps;
    uint32_t infotableofs;
};

// One 16-byte directory entry: where the lump starts, its length, its NUL-padded name.
struct LumpEntry {
    uint32_t filepos;
    uint32_t size;
    uint8_t name[8];
};

constexpr uint32_t header_bytes = 12;
constexpr uint32_t entry_bytes = 16;
constexpr int16_t not_found = -1;

extern platform::Stream *wad_file;
extern WadHeader wad_header;
// The entry last read from the directory; after a search that finds its lump, that
// lump's entry.
extern LumpEntry current_entry;

// Opens doom1.wad, else doom.wad, for update and reads the header. Returns 0 when a WAD is
// open, 1 when neither file could be opened.
int16_t open_wad();

// Lump index of the first entry at or after start whose name begins with name (at most 8
// characters, case-sensitive), or -1. A search that finds nothing, or starts at a negative
// index, writes "Error, not found.\n" to the console. Indices above 32767 are not reached.
int16_t find_lump_from(int16_t start, const char *name);
int16_t find_lump(const char *name);

// Loads entry `index` into current_entry and puts wad_file at the lump's first byte.
// Returns false, touching nothing, when index is no entry of the directory or the entry
// cannot be read.
bool seek_lump(int16_t index);

// Copies lump `index` into buffer, at most capacity bytes; bytes past the end of the file
// read as 255. Returns 0, or 1 when index is no lump (nothing is read).
int16_t read_lump(int16_t index, uint8_t *buffer, uint32_t capacity);

// Overwrites lump `index` with its own size in bytes from buffer. Returns 0; 1 when index
// is no lump or the lump is larger than capacity (nothing is written), or when a write
// failed.
int16_t write_lump(int16_t index, const uint8_t *buffer, uint32_t capacity);

// Closes wad_file. Returns 0, or 1 when bytes could not be written out.
int16_t close_wad();

} // namespace wad
