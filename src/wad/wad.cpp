// WAD access.
//
// A WAD file starts with a 12-byte header: four identification bytes, the number of
// directory entries and the file offset of the directory, both 32-bit little-endian. The
// directory is an array of 16-byte entries (lump offset, lump size, an 8-byte NUL-padded
// name) that may lie anywhere in the file, as may the lumps themselves (the layouts are in
// wad/formats.h). No copy of the directory is kept: every search reads it again through the
// stream from one seek, a block of entries at a time, and gives back the index it stops at;
// whoever wants the lump's place or size reads that one entry (lump_entry).
#include "wad/wad.h"

namespace wad {

platform::Stream *wad_file;
const char *wad_name;
WadHeader wad_header;

namespace {

platform::StreamError closing_error; // what close_wad met

constexpr uint32_t search_block_entries = 32;

// Whether the name field of an entry begins with the len characters of name.
bool name_begins_with(const uint8_t *field, const char *name, int len) {
    int k = 0;
    while (k < len && field[k] == static_cast<uint8_t>(name[k])) {
        ++k;
    }
    return k == len;
}

// The first of the entries from entry up to end whose name begins with the letter first,
// or end. Most entries of a search end here, so the loop is kept to the bare test.
const uint8_t *with_first_letter(const uint8_t *entry, const uint8_t *end, uint8_t first) {
    while (entry != end && entry[LumpEntry::name_at] != first) {
        entry += LumpEntry::bytes;
    }
    return entry;
}

uint32_t entry_offset(int16_t index) {
    return wad_header.infotableofs + LumpEntry::bytes * static_cast<uint32_t>(index);
}

// Copies n bytes from the stream's position into buffer. Bytes past the end of the file
// read as 255, the end-of-file code cut to a byte. Returns how many the file supplied.
uint32_t read_here(uint8_t *buffer, uint32_t n) {
    const uint32_t got = platform::read(wad_file, buffer, n);
    for (uint32_t i = got; i < n; ++i) {
        buffer[i] = static_cast<uint8_t>(platform::end_of_file);
    }
    return got;
}

bool is_entry(int16_t index) {
    return wad_file != nullptr && index >= 0 && static_cast<uint32_t>(index) < wad_header.numlumps;
}

} // namespace

int16_t open_wad(const char *name, platform::OpenMode mode) {
    const char *const searched[] = {"doom1.wad", "doom.wad"};
    const char *const *names = name != nullptr ? &name : searched;
    const int count = name != nullptr ? 1 : 2;
    wad_file = nullptr;
    wad_name = nullptr;
    closing_error = {platform::Failed::nothing, 0};
    for (int i = 0; i < count && wad_file == nullptr; ++i) {
        wad_file = platform::open(names[i], mode);
        wad_name = names[i];
    }
    if (wad_file == nullptr) {
        wad_name = nullptr;
        return 1;
    }
    // Any file is taken as a WAD; a short one leaves the missing fields zero, so that
    // every search comes up empty.
    uint8_t raw[WadHeader::bytes] = {};
    platform::seek(wad_file, 0);
    platform::read(wad_file, raw, WadHeader::bytes);
    wad_header = WadHeader::decode(raw);
    return 0;
}

int16_t check_lump_from(int16_t start, const char *name, LumpEntry *found) {
    int len = 0;
    while (name[len] != 0) {
        ++len;
    }
    if (start >= 0 && wad_file != nullptr && len <= static_cast<int>(LumpEntry::name_bytes)) {
        platform::seek(wad_file, entry_offset(start));
        uint8_t block[search_block_entries * LumpEntry::bytes];
        const uint8_t first = static_cast<uint8_t>(name[0]);
        // The index is 16-bit: past 32767 it turns negative and the search ends there.
        uint32_t i = static_cast<uint32_t>(start);
        const uint32_t end = wad_header.numlumps < 32768u ? wad_header.numlumps : 32768u;
        while (i < end) {
            const uint32_t want = end - i < search_block_entries ? end - i : search_block_entries;
            const uint32_t got =
                platform::read(wad_file, block, want * LumpEntry::bytes) / LumpEntry::bytes;
            const uint8_t *const block_end = block + got * LumpEntry::bytes;
            for (const uint8_t *entry = block;; entry += LumpEntry::bytes) {
                if (len > 0) {
                    entry = with_first_letter(entry, block_end, first); // an empty name matches any
                }
                if (entry == block_end) {
                    break;
                }
                if (name_begins_with(entry + LumpEntry::name_at, name, len)) {
                    if (found != nullptr) {
                        *found = LumpEntry::decode(entry);
                    }
                    return static_cast<int16_t>(i + (entry - block) / LumpEntry::bytes);
                }
            }
            i += got;
            if (got < want) {
                break; // the rest of the directory lies past the end of the file
            }
        }
    }
    return not_found;
}

int16_t check_lump(const char *name) {
    return check_lump_from(0, name);
}

int16_t find_lump_from(int16_t start, const char *name, LumpEntry *found) {
    const int16_t index = check_lump_from(start, name, found);
    if (index == not_found && wad_error().failed == platform::Failed::nothing) {
        platform::console_write("Error, not found.\n");
    }
    return index;
}

int16_t find_lump(const char *name) {
    return find_lump_from(0, name);
}

bool lump_entry(int16_t index, LumpEntry *entry) {
    if (!is_entry(index)) {
        return false;
    }
    uint8_t raw[LumpEntry::bytes];
    platform::seek(wad_file, entry_offset(index));
    if (platform::read(wad_file, raw, LumpEntry::bytes) != LumpEntry::bytes) {
        return false; // a directory cut off by the end of the file, or a failed read
    }
    *entry = LumpEntry::decode(raw);
    return true;
}

uint32_t lump_length(int16_t index) {
    LumpEntry entry;
    return lump_entry(index, &entry) ? entry.size : 0;
}

bool seek_lump(int16_t index) {
    LumpEntry entry;
    if (!lump_entry(index, &entry)) {
        return false;
    }
    platform::seek(wad_file, entry.filepos);
    return true;
}

uint32_t read_next(uint8_t *buffer, uint32_t n) {
    return read_here(buffer, n);
}

void prefetch_lump(int16_t index) {
    LumpEntry entry;
    if (lump_entry(index, &entry)) {
        platform::prefetch(wad_file, entry.filepos, entry.size);
    }
}

int16_t read_lump(int16_t index, uint8_t *buffer, uint32_t capacity) {
    LumpEntry entry;
    if (!lump_entry(index, &entry)) {
        return 1;
    }
    platform::seek(wad_file, entry.filepos);
    read_here(buffer, entry.size < capacity ? entry.size : capacity);
    return wad_error().failed == platform::Failed::nothing ? 0 : 1;
}

uint32_t read_lump_part(int16_t index, uint32_t at, uint8_t *buffer, uint32_t n) {
    LumpEntry entry;
    if (!lump_entry(index, &entry)) {
        return 0;
    }
    if (at > 0xFFFFFFFFu - entry.filepos) {
        // Beyond the 32-bit file offsets: no file has bytes there.
        for (uint32_t i = 0; i < n; ++i) {
            buffer[i] = 0xFF;
        }
        return 0;
    }
    platform::seek(wad_file, entry.filepos + at);
    return read_here(buffer, n);
}

int16_t write_lump(int16_t index, const uint8_t *buffer, uint32_t capacity) {
    LumpEntry entry;
    if (!lump_entry(index, &entry) || entry.size > capacity) {
        return 1;
    }
    platform::seek(wad_file, entry.filepos);
    return platform::write(wad_file, buffer, entry.size) == entry.size ? 0 : 1;
}

bool wad_size(uint32_t *bytes) {
    return wad_file != nullptr && platform::size(wad_file, bytes);
}

int16_t commit_wad() {
    return wad_file != nullptr && platform::commit(wad_file) ? 0 : 1;
}

int16_t close_wad() {
    if (wad_file == nullptr) {
        return 0;
    }
    const bool ok = platform::close(wad_file, &closing_error);
    wad_file = nullptr;
    return ok ? 0 : 1;
}

platform::StreamError wad_error() {
    return wad_file != nullptr ? platform::stream_error(wad_file) : closing_error;
}

} // namespace wad
