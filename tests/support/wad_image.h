// Small hand-built WADs and pictures for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wad_image {

using Bytes = std::vector<uint8_t>;

struct Lump {
    std::string name;
    Bytes data;
};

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

// A picture lump: width x height, the given columns of posts (each post: topdelta,
// pixels), each column ended by 255.
struct Post {
    uint8_t topdelta;
    Bytes pixels;
};
Bytes picture(int16_t width, int16_t height, const std::vector<std::vector<Post>> &columns);

// A 64x64 flat of one colour.
Bytes flat(uint8_t colour);

void put16(Bytes &b, size_t at, uint16_t v);
void put32(Bytes &b, size_t at, uint32_t v);

} // namespace wad_image
