// WAD access.
//
// A WAD file starts with a 12-byte header: four identification bytes, the number of
// directory entries and the file offset of the directory, both 32-bit little-endian. The
// directory is an array of 16-byte entries (lump offset, lump size, an 8-byte NUL-padded
// name) that may lie anywhere in the file, as may the lumps themselves. No copy of the
// directory is kept: every search reads it again through the stream, one entry at a
// time, from one seek.
#include "wad/wad.h"

#include "wad/bytes.h"

namespace wad {

platform::Stream *wad_file;
WadHeader wad_header;
LumpEntry current_entry;

namespace {

// Reads the entry at the stream's position into current_entry. A short read (a directory
// cut off by the end of the file) leaves current_entry as it was and returns false.
bool read_entry() {
    uint8_t raw[entry_bytes];
    if (platform::read(wad_file, raw, entry_bytes) != entry_bytes) {
        return false;
    }
    current_entry.filepos = bytes::u32(raw, 0);
    current_entry.size = bytes::u32(raw, 4);
    for (int i = 0; i < 8; ++i) {
        current_entry.name[i] = raw[8 + i];
    }
    return true;
}

uint32_t entry_offset(int16_t index) {
    return wad_header.infotableofs + entry_bytes * static_cast<uint32_t>(index);
}

bool is_entry(int16_t index) {
    return wad_file != nullptr && index >= 0 && static_cast<uint32_t>(index) < wad_header.numlumps;
}

} // namespace

int16_t open_wad() {
    wad_file = platform::open("doom1.wad", platform::OpenMode::update);
    if (wad_file == nullptr) {
        wad_file = platform::open("doom.wad", platform::OpenMode::update);
    }
    if (wad_file == nullptr) {
        return 1;
    }
    // Any file is taken as a WAD; a short one leaves the missing fields zero, so that
    // every search comes up empty.
    uint8_t raw[header_bytes] = {};
    platform::seek(wad_file, 0);
    platform::read(wad_file, raw, header_bytes);
    for (int i = 0; i < 4; ++i) {
        wad_header.identification[i] = raw[i];
    }
    wad_header.numlumps = bytes::u32(raw, 4);
    wad_header.infotableofs = bytes::u32(raw, 8);
    return 0;
}

int16_t find_lump_from(int16_t start, const char *name) {
    int len = 0;
    while (name[len] != 0) {
        ++len;
    }
    if (start >= 0 && wad_file != nullptr && len <= 8) {
        platform::seek(wad_file, entry_offset(start));
        // The index is 16-bit: past 32767 it turns negative and the search ends there.
        for (int16_t i = start; i >= 0 && static_cast<uint32_t>(i) < wad_header.numlumps;
             i = static_cast<int16_t>(i + 1)) {
            if (!read_entry()) {
                break; // the rest of the directory lies past the end of the file
            }
            int k = 0;
            while (k < len && current_entry.name[k] == static_cast<uint8_t>(name[k])) {
                ++k;
            }
            if (k == len) {
                return i;
            }
        }
    }
    platform::console_write("Error, not found.\n");
    return not_found;
}

int16_t find_lump(const char *name) {
    return find_lump_from(0, name);
}

bool seek_lump(int16_t index) {
    if (!is_entry(index)) {
        return false;
    }
    platform::seek(wad_file, entry_offset(index));
    if (!read_entry()) {
        return false;
    }
    platform::seek(wad_file, current_entry.filepos);
    return true;
}

int16_t read_lump(int16_t index, uint8_t *buffer, uint32_t capacity) {
    if (!seek_lump(index)) {
        return 1;
    }
    const uint32_t n = current_entry.size < capacity ? current_entry.size : capacity;
    for (uint32_t i = 0; i < n; ++i) {
        buffer[i] = static_cast<uint8_t>(platform::read_byte(wad_file));
    }
    return 0;
}

int16_t write_lump(int16_t index, const uint8_t *buffer, uint32_t capacity) {
    if (!seek_lump(index) || current_entry.size > capacity) {
        return 1;
    }
    bool ok = true;
    for (uint32_t i = 0; i < current_entry.size; ++i) {
        ok = platform::write_byte(wad_file, buffer[i]) && ok;
    }
    return ok ? 0 : 1;
}

int16_t close_wad() {
    if (wad_file == nullptr) {
        return 0;
    }
    const bool ok = platform::close(wad_file);
    wad_file = nullptr;
    return ok ? 0 : 1;
}

} // namespace wad
