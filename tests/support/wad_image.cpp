// Small hand-built WADs and pictures for the tests, and WAD images read back.
#include "support/wad_image.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace wad_image {

using wad::LumpEntry;
using wad::PatchHeader;
using wad::ThingRecord;
using wad::WadHeader;

namespace {

// A field of `width` bytes at `at` must lie inside b: a test that writes past its image
// has a fault of its own.
void check_room(const Bytes &b, size_t at, size_t width) {
    // The check on `at` comes first so that b.size() - at cannot wrap below zero.
    if (at > b.size() || width > b.size() - at) {
        throw std::out_of_range("field outside the image");
    }
}

} // namespace

void put16(Bytes &b, size_t at, uint16_t v) {
    check_room(b, at, 2);
    wad::write_u16(b.data(), static_cast<uint32_t>(at), v);
}

void put32(Bytes &b, size_t at, uint32_t v) {
    check_room(b, at, 4);
    wad::write_u32(b.data(), static_cast<uint32_t>(at), v);
}

// Room for the header is reserved first, then each lump's data is appended in order. For two lumps
// of 3 and 2 bytes, they start at H and H + 3 and the directory at H + 5, where H is
// WadHeader::bytes.
Bytes make_wad(const std::vector<Lump> &lumps) {
    Bytes out(WadHeader::bytes);
    std::vector<uint32_t> offsets;
    for (const Lump &lump : lumps) {
        // The offset is taken before the insert, so it is the lump's first byte. An empty lump
        // therefore shares its offset with the lump after it.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), lump.data.begin(), lump.data.end());
    }
    // The header can only be written once all the data is in, because its directory offset is the
    // image size at this point.
    const WadHeader header = {{'P', 'W', 'A', 'D'},
                              static_cast<uint32_t>(lumps.size()),
                              static_cast<uint32_t>(out.size())};
    header.encode(out.data());
    for (size_t i = 0; i < lumps.size(); ++i) {
        LumpEntry entry = {offsets[i], static_cast<uint32_t>(lumps[i].data.size()), {}};
        // Names longer than LumpEntry::name_bytes are cut off, and shorter ones keep the zero
        // padding from the {} initialiser.
        for (size_t c = 0; c < LumpEntry::name_bytes && c < lumps[i].name.size(); ++c) {
            entry.name[c] = static_cast<uint8_t>(lumps[i].name[c]);
        }
        Bytes raw(LumpEntry::bytes);
        entry.encode(raw.data());
        out.insert(out.end(), raw.begin(), raw.end());
    }
    return out;
}

// For record k, x is 100 + k, y is -200 - k, angle is 45 times (k mod 8) and flags is 7 + k. For k
// = 2, y is -202 and is stored as the two's-complement 0xFF36.
Bytes things(const std::vector<int16_t> &types) {
    Bytes out(ThingRecord::bytes * types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        const size_t at = ThingRecord::bytes * k;
        put16(out, at + ThingRecord::x_at, static_cast<uint16_t>(100 + k));
        put16(out, at + ThingRecord::y_at, static_cast<uint16_t>(-200 - static_cast<int>(k)));
        put16(out, at + ThingRecord::angle_at, static_cast<uint16_t>(45 * (k % 8)));
        put16(out, at + ThingRecord::type_at, static_cast<uint16_t>(types[k]));
        put16(out, at + ThingRecord::flags_at, static_cast<uint16_t>(7 + k));
    }
    return out;
}

// check_room throws std::out_of_range when record k lies past the end of the lump.
int16_t thing_type(const Bytes &lump, size_t k) {
    const size_t at = ThingRecord::bytes * k + ThingRecord::type_at;
    check_room(lump, at, 2);
    return wad::read_s16(lump.data(), static_cast<uint32_t>(at));
}

// One map is built for each element of things_of, named E1M1 onward. Its LINEDEFS is 14 bytes of
// 0xA0 + j, so the maps differ from one another.
std::vector<Lump> maps(const std::vector<Bytes> &things_of) {
    std::vector<Lump> lumps;
    for (size_t j = 0; j < things_of.size(); ++j) {
        lumps.push_back({"E1M" + std::to_string(j + 1), {}});
        lumps.push_back({"THINGS", things_of[j]});
        lumps.push_back({"LINEDEFS", Bytes(14, static_cast<uint8_t>(0xA0 + j))});
    }
    return lumps;
}

std::vector<Lump> whole_maps(const std::vector<Bytes> &things_of) {
    static const char *const names[] = {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",    "SSECTORS",
                                        "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};
    std::vector<Lump> lumps;
    for (size_t j = 0; j < things_of.size(); ++j) {
        lumps.push_back({"E1M" + std::to_string(j + 1), {}});
        lumps.push_back({"THINGS", things_of[j]});
        for (size_t k = 0; k < 9; ++k) {
            // For the 0-based map j, lump k is 3 + k bytes of 16(j + 1) + k. For example, the
            // first map's SEGS (k = 3) is 6 bytes of 19.
            lumps.push_back({names[k], Bytes(3 + k, static_cast<uint8_t>(16 * (j + 1) + k))});
        }
    }
    return lumps;
}

// The offset table is sized before any column is appended, so each column's offset is simply the
// image size at the moment that column starts.
Bytes picture(int16_t width, int16_t height, const std::vector<std::vector<Post>> &columns) {
    Bytes out(PatchHeader::bytes + PatchHeader::column_offset_bytes * columns.size());
    const PatchHeader header = {width, height, 0, 0};
    header.encode(out.data());
    for (size_t j = 0; j < columns.size(); ++j) {
        put32(out, PatchHeader::bytes + PatchHeader::column_offset_bytes * j,
              static_cast<uint32_t>(out.size()));
        for (const Post &post : columns[j]) {
            out.push_back(post.topdelta);
            // A post's pixel count is a single byte, followed by a zero byte, the pixels, and a
            // closing zero byte.
            out.push_back(static_cast<uint8_t>(post.pixels.size()));
            out.push_back(0);
            out.insert(out.end(), post.pixels.begin(), post.pixels.end());
            out.push_back(0);
        }
        out.push_back(wad::Post::end_of_column);
    }
    return out;
}

Bytes solid_picture(int16_t width, int16_t height, uint8_t colour) {
    const std::vector<Post> column = {{0, Bytes(static_cast<size_t>(height), colour)}};
    return picture(width, height,
                   std::vector<std::vector<Post>>(static_cast<size_t>(width), column));
}

Bytes flat(uint8_t colour) {
    return Bytes(wad::flat_bytes, colour);
}

// The name must match exactly here, so "E1M1" does not match "E1M10".
long Directory::find(const std::string &name, size_t from) const {
    for (size_t i = from; i < entries.size(); ++i) {
        if (name_of(entries[i]) == name) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

Directory read_directory(const Bytes &wad) {
    // An image shorter than a header gives a zero header and no entries.
    Directory d{};
    if (wad.size() < WadHeader::bytes) {
        return d;
    }
    d.header = WadHeader::decode(wad.data());
    for (uint32_t i = 0; i < d.header.numlumps; ++i) {
        const size_t at = entry_at(wad, i);
        // The directory stops at the first entry that would run past the image, so header.numlumps
        // can be larger than entries.size().
        if (at > wad.size() || LumpEntry::bytes > wad.size() - at) {
            break;
        }
        d.entries.push_back(LumpEntry::decode(wad.data() + at));
    }
    return d;
}

std::string name_of(const LumpEntry &entry) {
    std::string name;
    for (size_t c = 0; c < LumpEntry::name_bytes && entry.name[c] != 0; ++c) {
        name += static_cast<char>(entry.name[c]);
    }
    return name;
}

// The offset is widened to size_t before the addition, so a large directory offset plus 16 i does
// not wrap in 32 bits. The call throws if the image is shorter than a header.
size_t entry_at(const Bytes &wad, size_t i) {
    check_room(wad, 0, WadHeader::bytes);
    return size_t{wad::read_u32(wad.data(), WadHeader::infotableofs_at)} + LumpEntry::bytes * i;
}

void set_entry_field(Bytes &wad, size_t i, uint32_t field_at, uint32_t value) {
    put32(wad, entry_at(wad, i) + field_at, value);
}

// The THINGS found for a map is the first one anywhere after its marker, even when it lies in a
// later map's block. Maps that have no marker are skipped, so fewer than nine pairs can come back.
std::vector<std::pair<uint32_t, uint32_t>> things_lumps(const Bytes &wad) {
    const Directory d = read_directory(wad);
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (int map = 1; map <= 9; ++map) {
        const long marker = d.find("E1M" + std::to_string(map));
        const long things = marker < 0 ? -1 : d.find("THINGS", static_cast<size_t>(marker) + 1);
        if (things >= 0) {
            found.push_back({d.entries[things].filepos, d.entries[things].size});
        }
    }
    return found;
}

Bytes backup_of(const Bytes &wad) {
    Bytes saved;
    for (const auto &[offset, size] : things_lumps(wad)) {
        // The size is rounded down to whole records, so a lump that holds two and a half records
        // keeps two.
        const size_t whole = size / ThingRecord::bytes * ThingRecord::bytes;
        saved.insert(saved.end(), wad.begin() + offset, wad.begin() + offset + whole);
    }
    return saved;
}

std::map<std::string, std::vector<Bytes>> map_lumps(const Bytes &wad) {
    const Directory directory = read_directory(wad);
    std::map<std::string, std::vector<Bytes>> maps;
    for (int j = 1; j <= 9; ++j) {
        const std::string name = "E1M" + std::to_string(j);
        const long marker = directory.find(name);
        // The ten entries right after the marker are taken by position, whatever their names. If
        // fewer than ten follow, entries.at throws std::out_of_range.
        for (long k = 1; marker >= 0 && k <= 10; ++k) {
            const wad::LumpEntry &entry = directory.entries.at(static_cast<size_t>(marker + k));
            maps[name].emplace_back(wad.begin() + entry.filepos,
                                    wad.begin() + entry.filepos + entry.size);
        }
    }
    return maps;
}

const Bytes &freedoom() {
    // The function-local static is read only on the first call. If the file cannot be opened, the
    // stream yields no bytes and the image is empty.
    static const Bytes bytes = [] {
        std::ifstream in(KVELDAR_FREEDOOM_WAD, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

} // namespace wad_image
