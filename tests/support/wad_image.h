// Small hand-built WADs and pictures for the tests, and WAD images read back. Both sides
// use the program's own record layouts (wad/formats.h).
#pragma once

#include "wad/formats.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wad_image {

using Bytes = std::vector<uint8_t>;

struct Lump {
    std::string name;
    Bytes data;
};

// ---- Building ------------------------------------------------------------------------

// A PWAD: header, the lumps' data in order, then the directory.
Bytes make_wad(const std::vector<Lump> &lumps);

// THINGS records with these types; x, y, angle and flags are distinct per record so that a
// misplaced byte shows.
Bytes things(const std::vector<int16_t> &types);

// The type field of record k.
int16_t thing_type(const Bytes &lump, size_t k);

// The nine maps E1M1..E1M9, each a marker followed by THINGS and LINEDEFS, the THINGS of
// map j from things_of[j - 1].
std::vector<Lump> maps(const std::vector<Bytes> &things_of);

// The same with each map whole as DOOM reads it: the marker, then THINGS, LINEDEFS,
// SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS, REJECT and BLOCKMAP, the other nine
// of map j filled with bytes of their own (lump k of map j: 3 + k bytes of 16 j + k).
std::vector<Lump> whole_maps(const std::vector<Bytes> &things_of);

// A picture lump: width x height, the given columns of posts (each post: topdelta,
// pixels), each column ended by 255.
struct Post {
    uint8_t topdelta;
    Bytes pixels;
};
Bytes picture(int16_t width, int16_t height, const std::vector<std::vector<Post>> &columns);

// A width x height picture of one colour: every column one post from row 0.
Bytes solid_picture(int16_t width, int16_t height, uint8_t colour);

// A 64x64 flat of one colour.
Bytes flat(uint8_t colour);

// Little-endian fields written into b at `at`; b must already hold them.
void put16(Bytes &b, size_t at, uint16_t v);
void put32(Bytes &b, size_t at, uint32_t v);

// ---- Reading back --------------------------------------------------------------------

// The header and directory of a WAD image. Entries that would run past the image's end
// are left out.
struct Directory {
    wad::WadHeader header;
    std::vector<wad::LumpEntry> entries;

    // Index of the first entry named exactly `name` at or after `from`, or -1.
    long find(const std::string &name, size_t from = 0) const;
};
Directory read_directory(const Bytes &wad);

// An entry's name, without its NUL padding.
std::string name_of(const wad::LumpEntry &entry);

// Where directory entry i of the image lies: the header's directory offset + 16 i.
size_t entry_at(const Bytes &wad, size_t i);

// Overwrites one 32-bit field (wad::LumpEntry::filepos_at or size_at) of entry i.
void set_entry_field(Bytes &wad, size_t i, uint32_t field_at, uint32_t value);

// (filepos, size) of the THINGS lump of each of E1M1..E1M9 that the image has: the first
// THINGS entry after the map's marker.
std::vector<std::pair<uint32_t, uint32_t>> things_lumps(const Bytes &wad);

// Each of E1M1..E1M9's ten lumps after its marker, by the map's name (the maps the image
// has).
std::map<std::string, std::vector<Bytes>> map_lumps(const Bytes &wad);

// The records of the nine maps as KVELDAR.BAK holds them: each map's whole records in
// map order.
Bytes backup_of(const Bytes &wad);

// The Freedoom phase 1 WAD the tests run on (KVELDAR_FREEDOOM_WAD), read once.
const Bytes &freedoom();

} // namespace wad_image
