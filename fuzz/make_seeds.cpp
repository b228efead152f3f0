// Writes the seed corpus of the fuzz targets: small valid and broken inputs.
//
//   make_seeds OUT_DIR     (writes OUT_DIR/<target>/<name>)
#include "support/wad_image.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace wad_image;

namespace {

// Set once in main from the command line; every seed is written under it.
fs::path out;

// Each seed is one file in a subdirectory named after its target. The subdirectory is created as
// needed, and an existing file of the same name is truncated.
void seed(const std::string &target, const std::string &name, const Bytes &bytes) {
    fs::create_directories(out / target);
    std::ofstream file(out / target / name, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// fuzz_run and fuzz_addon read the first byte modulo 8 as an index into {"-1", "0", …, "6"}. So 4
// selects "3", 7 selects "6" and 0 selects "-1".
Bytes with_setting(char setting, const Bytes &wad) {
    Bytes input{static_cast<uint8_t>(setting)};
    input.insert(input.end(), wad.begin(), wad.end());
    return input;
}

// One THINGS lump for each of the nine maps. fuzz_backup's built-in WAD uses the same objects.
std::vector<Bytes> episode_things() {
    return {things({1, 2001, 3001}), things({}),         things({3004, 2035, 5, 9}),
            things({3002}),          things({58, 2001}), things({3003, 2, 13}),
            things({2001}),          things({9, 9}),     things({3004, 3001, 2002})};
}

Bytes small_picture() {
    return picture(3, 4, {{{0, {1, 2, 3, 4}}}, {{1, {5}}, {3, {6}}}, {{2, {255, 7}}}});
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        return 2;
    }
    out = argv[1];

    // The palette lump is eight 768-byte palettes with every byte 20.
    std::vector<Lump> title = {{"PLAYPAL", Bytes(768 * 8, 20)},
                               {"FLOOR4_8", flat(3)},
                               {"DEM1_1", flat(4)},
                               {"SHTGD0", small_picture()},
                               {"M_DOOM", small_picture()}};
    std::vector<Lump> full = maps(episode_things());
    // The title lumps come before the map lumps in the directory.
    full.insert(full.begin(), title.begin(), title.end());
    seed("fuzz_run", "episode-and-title", with_setting(4, make_wad(full)));
    seed("fuzz_run", "episode-easy", with_setting(0, make_wad(maps(episode_things()))));
    Bytes odd = things({3001, 2001});
    // One extra byte, so this THINGS lump's length is not a multiple of the record size.
    odd.push_back(7);
    seed("fuzz_run", "odd-sized-things", with_setting(7, make_wad(maps({odd, things({9})}))));
    // A 12-byte header, "IWAD" with zero lumps and the directory at offset 12, stored
    // little-endian.
    seed("fuzz_run", "header-only",
         with_setting(3, Bytes{'I', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
    // The setting byte 2 selects "1", and the WAD is empty.
    seed("fuzz_run", "empty", Bytes{2});

    seed("fuzz_title", "picture", small_picture());
    seed("fuzz_title", "flat", flat(9));
    seed("fuzz_title", "tall-picture", picture(1, 200, {{{0, Bytes(199, 8)}, {150, {9}}}}));

    Bytes backup;
    // The nine maps' THINGS bytes laid end to end, the content a backup of this episode holds in
    // the "matching" seed.
    for (const Bytes &t : episode_things()) {
        backup.insert(backup.end(), t.begin(), t.end());
    }
    seed("fuzz_backup", "matching", backup);
    // The same backup cut 10 bytes short.
    seed("fuzz_backup", "short", Bytes(backup.begin(), backup.end() - 10));
    seed("fuzz_backup", "empty", {});

    // Nine square rooms around their objects, with KVELDAR.BAK in front (its length first).
    Bytes room_vertexes(4 * wad::Vertex::bytes), room_lines(4 * wad::Linedef::bytes);
    const int16_t corners[4][2] = {{0, -400}, {400, -400}, {400, 0}, {0, 0}};
    for (uint16_t k = 0; k < 4; ++k) {
        put16(room_vertexes, k * wad::Vertex::bytes + wad::Vertex::x_at,
              static_cast<uint16_t>(corners[k][0]));
        put16(room_vertexes, k * wad::Vertex::bytes + wad::Vertex::y_at,
              static_cast<uint16_t>(corners[k][1]));
        put16(room_lines, k * wad::Linedef::bytes + wad::Linedef::v1_at, k);
        put16(room_lines, k * wad::Linedef::bytes + wad::Linedef::v2_at, (k + 1) % 4);
        put16(room_lines, k * wad::Linedef::bytes + wad::Linedef::left_side_at,
              k == 0 ? 0 : wad::Linedef::no_side);
    }
    std::vector<Lump> rooms;
    for (size_t j = 0; j < 9; ++j) {
        rooms.push_back({"E1M" + std::to_string(j + 1), {}});
        rooms.push_back({"THINGS", episode_things()[j]});
        rooms.push_back({"LINEDEFS", room_lines});
        rooms.push_back({"VERTEXES", room_vertexes});
    }
    // A two-byte little-endian length, as fuzz_report reads it. A backup of 65536 bytes or more
    // would have its length cut to the low 16 bits.
    Bytes with_backup = {static_cast<uint8_t>(backup.size()),
                         static_cast<uint8_t>(backup.size() >> 8)};
    with_backup.insert(with_backup.end(), backup.begin(), backup.end());
    const Bytes rooms_wad = make_wad(rooms);
    with_backup.insert(with_backup.end(), rooms_wad.begin(), rooms_wad.end());
    seed("fuzz_report", "rooms-with-backup", with_backup);
    Bytes without_backup = {0, 0};
    without_backup.insert(without_backup.end(), rooms_wad.begin(), rooms_wad.end());
    seed("fuzz_report", "rooms", without_backup);
    // A lambda called in place builds the input: a zero length, so no backup, followed by a WAD
    // with THINGS but no lines.
    seed("fuzz_report", "episode-without-lines", [] {
        Bytes input = {0, 0};
        const Bytes wad = make_wad(maps(episode_things()));
        input.insert(input.end(), wad.begin(), wad.end());
        return input;
    }());

    // The add-on run: whole maps, with no add-on, a foreign one, and maps damaged.
    const auto with_addon = [](char setting, const Bytes &addon, const Bytes &wad) {
        // The setting byte comes first, then the add-on's length in two little-endian bytes, then
        // the add-on, then the WAD, as fuzz_addon splits it.
        Bytes input = {static_cast<uint8_t>(setting), static_cast<uint8_t>(addon.size()),
                       static_cast<uint8_t>(addon.size() >> 8)};
        input.insert(input.end(), addon.begin(), addon.end());
        input.insert(input.end(), wad.begin(), wad.end());
        return input;
    };
    const std::vector<Lump> whole = whole_maps(episode_things());
    seed("fuzz_addon", "whole-maps", with_addon(7, {}, make_wad(whole)));
    seed("fuzz_addon", "foreign-addon", with_addon(4, Bytes{'P', 'W', 'A', 'D'}, make_wad(whole)));
    seed("fuzz_addon", "remove",
         with_addon(1, make_wad(whole_maps({things({1})})), make_wad(whole)));
    std::vector<Lump> damaged = whole;
    // Removes the lump at index 50, then grows the lump now at index 69 to 40000 bytes. The second
    // index is counted after the removal.
    damaged.erase(damaged.begin() + 11 * 4 + 6);
    damaged[11 * 6 + 3].data.resize(40000);
    seed("fuzz_addon", "damaged-maps", with_addon(0, {}, make_wad(damaged)));

    // Byte 13 is Enter and byte 8 is backspace. Byte 0 followed by 'H' is the two-byte code of the
    // up arrow.
    seed("fuzz_keys", "three", Bytes{'3', 13});
    seed("fuzz_keys", "minus-twelve", Bytes{'-', '1', '2', 13});
    seed("fuzz_keys", "backspace", Bytes{'1', '2', 8, '3', 13});
    seed("fuzz_keys", "up-arrow", Bytes{0, 'H', '5', 13});
    // No Enter is typed, so the fake platform's Enter past the end of the script ends the entry.
    seed("fuzz_keys", "six", Bytes{'9', '9', '9', '9', '9', '9'});
    return 0;
}
