// The on-disk records the program reads and writes, byte by byte: the WAD header, the
// lump directory entry, the THINGS record (also the record of KVELDAR.BAK), the picture
// header and its posts, and the flat. Every integer in a WAD is little-endian.
//
// Records are decoded from byte arrays field by field, never by laying a struct over the
// bytes: the compiler is free to pad a struct, and reading lump bytes through another
// type is undefined behaviour. Each record names the offset of every field from the
// record's first byte (`..._at`) and its own length (`bytes`).
#pragma once

#include <stdint.h>

namespace wad {

// ---- Little-endian fields ------------------------------------------------------------
// `at` counts bytes from p; the caller keeps at + width within its array.

inline uint16_t read_u16(const uint8_t *p, uint32_t at) {
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

inline int16_t read_s16(const uint8_t *p, uint32_t at) {
    return static_cast<int16_t>(read_u16(p, at));
}

inline uint32_t read_u32(const uint8_t *p, uint32_t at) {
    return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
           (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}

inline void write_u16(uint8_t *p, uint32_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void write_u32(uint8_t *p, uint32_t at, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) {
        p[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// ---- WAD header: 12 bytes at file offset 0 --------------------------------------------

struct WadHeader {
    static constexpr uint32_t identification_at = 0; // 4 ASCII bytes, "IWAD" or "PWAD"
    static constexpr uint32_t numlumps_at = 4;       // 32-bit: directory entries
    static constexpr uint32_t infotableofs_at = 8;   // 32-bit: file offset of the directory
    static constexpr uint32_t bytes = 12;

    uint8_t identification[4];
    uint32_t numlumps;
    uint32_t infotableofs;

    static WadHeader decode(const uint8_t *raw) {
        WadHeader h;
        for (uint32_t i = 0; i < 4; ++i) {
            h.identification[i] = raw[identification_at + i];
        }
        h.numlumps = read_u32(raw, numlumps_at);
        h.infotableofs = read_u32(raw, infotableofs_at);
        return h;
    }

    void encode(uint8_t *raw) const {
        for (uint32_t i = 0; i < 4; ++i) {
            raw[identification_at + i] = identification[i];
        }
        write_u32(raw, numlumps_at, numlumps);
        write_u32(raw, infotableofs_at, infotableofs);
    }
};

// ---- Directory entry: 16 bytes; entry i at infotableofs + 16 * i -----------------------

struct LumpEntry {
    static constexpr uint32_t filepos_at = 0; // 32-bit: file offset of the lump's first byte
    static constexpr uint32_t size_at = 4;    // 32-bit: length of the lump in bytes
    static constexpr uint32_t name_at = 8;    // ASCII, NUL-padded; 8 characters have no NUL
    static constexpr uint32_t name_bytes = 8;
    static constexpr uint32_t bytes = 16;

    uint32_t filepos;
    uint32_t size;
    uint8_t name[name_bytes];

    static LumpEntry decode(const uint8_t *raw) {
        LumpEntry e;
        e.filepos = read_u32(raw, filepos_at);
        e.size = read_u32(raw, size_at);
        for (uint32_t i = 0; i < name_bytes; ++i) {
            e.name[i] = raw[name_at + i];
        }
        return e;
    }

    void encode(uint8_t *raw) const {
        write_u32(raw, filepos_at, filepos);
        write_u32(raw, size_at, size);
        for (uint32_t i = 0; i < name_bytes; ++i) {
            raw[name_at + i] = name[i];
        }
    }
};

// ---- THINGS record: 10 bytes ----------------------------------------------------------
// A map's THINGS lump is a plain array of these, with no header; KVELDAR.BAK holds them
// as the WAD does. Only the type is ever changed.

class ThingRecord {
public:
    static constexpr uint32_t x_at = 0;     // 16-bit, signed
    static constexpr uint32_t y_at = 2;     // 16-bit, signed
    static constexpr uint32_t angle_at = 4; // 16-bit: degrees
    static constexpr uint32_t type_at = 6;  // 16-bit: DOOM's thing type number
    static constexpr uint32_t flags_at = 8; // 16-bit: skill levels and the like
    static constexpr uint32_t bytes = 10;

    // A view of the record whose first byte is record; it copies nothing.
    explicit ThingRecord(uint8_t *record) : raw(record) {}

    // Record k of an array of records.
    static ThingRecord at(uint8_t *records, uint32_t k) {
        return ThingRecord(records + k * bytes);
    }

    int16_t x() const {
        return read_s16(raw, x_at);
    }
    int16_t y() const {
        return read_s16(raw, y_at);
    }
    int16_t angle() const {
        return read_s16(raw, angle_at);
    }
    int16_t type() const {
        return read_s16(raw, type_at);
    }
    int16_t flags() const {
        return read_s16(raw, flags_at);
    }

    void set_type(int16_t type) {
        write_u16(raw, type_at, static_cast<uint16_t>(type));
    }

private:
    uint8_t *raw;
};

// ---- Map geometry: VERTEXES and LINEDEFS records -------------------------------------

struct Vertex {
    static constexpr uint32_t x_at = 0; // 16-bit, signed
    static constexpr uint32_t y_at = 2; // 16-bit, signed
    static constexpr uint32_t bytes = 4;
};

struct Linedef {
    static constexpr uint32_t v1_at = 0;          // 16-bit: index of the start vertex
    static constexpr uint32_t v2_at = 2;          // 16-bit: index of the end vertex
    static constexpr uint32_t flags_at = 4;       // 16-bit
    static constexpr uint32_t special_at = 6;     // 16-bit
    static constexpr uint32_t tag_at = 8;         // 16-bit
    static constexpr uint32_t right_side_at = 10; // 16-bit: sidedef index
    static constexpr uint32_t left_side_at = 12;  // 16-bit: sidedef index, no_side for a wall
    static constexpr uint32_t bytes = 14;
    static constexpr uint16_t no_side = 0xFFFF;
};

// ---- Picture lump ---------------------------------------------------------------------
// An 8-byte header, then one 32-bit offset per column counted from the lump's first byte,
// then the columns: each a run of posts, vertical runs of opaque pixels.

struct PatchHeader {
    static constexpr uint32_t width_at = 0;      // 16-bit, signed: number of columns
    static constexpr uint32_t height_at = 2;     // 16-bit, signed: number of rows
    static constexpr uint32_t leftoffset_at = 4; // 16-bit, signed; not used here
    static constexpr uint32_t topoffset_at = 6;  // 16-bit, signed; not used here
    static constexpr uint32_t bytes = 8;
    static constexpr uint32_t column_offset_bytes = 4; // the table follows the header

    int16_t width;
    int16_t height;
    int16_t leftoffset;
    int16_t topoffset;

    static PatchHeader decode(const uint8_t *raw) {
        PatchHeader h;
        h.width = read_s16(raw, width_at);
        h.height = read_s16(raw, height_at);
        h.leftoffset = read_s16(raw, leftoffset_at);
        h.topoffset = read_s16(raw, topoffset_at);
        return h;
    }

    void encode(uint8_t *raw) const {
        write_u16(raw, width_at, static_cast<uint16_t>(width));
        write_u16(raw, height_at, static_cast<uint16_t>(height));
        write_u16(raw, leftoffset_at, static_cast<uint16_t>(leftoffset));
        write_u16(raw, topoffset_at, static_cast<uint16_t>(topoffset));
    }
};

// One post: its top row, its pixel count, a spare byte, the pixels top to bottom and
// one more spare byte. The WAD's pictures end every column with a topdelta of 255.
struct Post {
    static constexpr uint32_t topdelta_at = 0; // 8-bit: canvas row of the first pixel
    static constexpr uint32_t length_at = 1;   // 8-bit: number of pixels
    static constexpr uint32_t pixels_at = 3;   // after one spare byte
    static constexpr uint32_t trailer_bytes = 1;
    static constexpr uint8_t end_of_column = 255;
};

// ---- Flat: 64 rows of 64 colour bytes, row-major --------------------------------------

constexpr int16_t flat_side = 64;
constexpr uint32_t flat_bytes = 64 * 64;

} // namespace wad
