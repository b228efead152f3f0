// Small hand-built WADs and pictures for the tests.
#include "support/wad_image.h"

namespace wad_image {

void put16(Bytes &b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

Bytes make_wad(const std::vector<Lump> &lumps) {
    Bytes out(12);
    out[0] = 'P';
    out[1] = 'W';
    out[2] = 'A';
    out[3] = 'D';
    std::vector<uint32_t> offsets;
    for (const Lump &lump : lumps) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), lump.data.begin(), lump.data.end());
    }
    const uint32_t directory = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < lumps.size(); ++i) {
        Bytes entry(16);
        put32(entry, 0, offsets[i]);
        put32(entry, 4, static_cast<uint32_t>(lumps[i].data.size()));
        for (size_t c = 0; c < 8 && c < lumps[i].name.size(); ++c) {
            entry[8 + c] = static_cast<uint8_t>(lumps[i].name[c]);
        }
        out.insert(out.end(), entry.begin(), entry.end());
    }
    put32(out, 4, static_cast<uint32_t>(lumps.size()));
    put32(out, 8, directory);
    return out;
}

Bytes things(const std::vector<int16_t> &types) {
    Bytes out(10 * types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        put16(out, 10 * k, static_cast<uint16_t>(100 + k));
        put16(out, 10 * k + 2, static_cast<uint16_t>(-200 - static_cast<int>(k)));
        put16(out, 10 * k + 4, static_cast<uint16_t>(45 * (k % 8)));
        put16(out, 10 * k + 6, static_cast<uint16_t>(types[k]));
        put16(out, 10 * k + 8, static_cast<uint16_t>(7 + k));
    }
    return out;
}

int16_t thing_type(const Bytes &lump, size_t k) {
    return static_cast<int16_t>(lump[10 * k + 6] | lump[10 * k + 7] << 8);
}

std::vector<Lump> maps(const std::vector<Bytes> &things_of) {
    std::vector<Lump> lumps;
    for (size_t j = 0; j < things_of.size(); ++j) {
        lumps.push_back({"E1M" + std::to_string(j + 1), {}});
        lumps.push_back({"THINGS", things_of[j]});
        lumps.push_back({"LINEDEFS", Bytes(14, static_cast<uint8_t>(0xA0 + j))});
    }
    return lumps;
}

Bytes picture(int16_t width, int16_t height, const std::vector<std::vector<Post>> &columns) {
    Bytes out(8 + 4 * columns.size());
    put16(out, 0, static_cast<uint16_t>(width));
    put16(out, 2, static_cast<uint16_t>(height));
    for (size_t j = 0; j < columns.size(); ++j) {
        put32(out, 8 + 4 * j, static_cast<uint32_t>(out.size()));
        for (const Post &post : columns[j]) {
            out.push_back(post.topdelta);
            out.push_back(static_cast<uint8_t>(post.pixels.size()));
            out.push_back(0);
            out.insert(out.end(), post.pixels.begin(), post.pixels.end());
            out.push_back(0);
        }
        out.push_back(255);
    }
    return out;
}

Bytes flat(uint8_t colour) {
    return Bytes(4096, colour);
}

} // namespace wad_image
