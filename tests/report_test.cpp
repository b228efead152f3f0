// The report and the map pictures on the fake platform's in-memory files.
#include "report/map_picture.h"
#include "report/report.h"

#include "support/fake_platform.h"
#include "support/wad_image.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wad_image;
using wad::Linedef;
using wad::ThingRecord;
using wad::Vertex;

namespace {

struct Thing {
    int16_t x, y, type, flags;
};

Bytes things_of(const std::vector<Thing> &list) {
    Bytes out(ThingRecord::bytes * list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        const size_t at = ThingRecord::bytes * k;
        put16(out, at + ThingRecord::x_at, static_cast<uint16_t>(list[k].x));
        put16(out, at + ThingRecord::y_at, static_cast<uint16_t>(list[k].y));
        put16(out, at + ThingRecord::type_at, static_cast<uint16_t>(list[k].type));
        put16(out, at + ThingRecord::flags_at, static_cast<uint16_t>(list[k].flags));
    }
    return out;
}

Bytes vertexes(const std::vector<std::pair<int16_t, int16_t>> &points) {
    Bytes out(Vertex::bytes * points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        put16(out, Vertex::bytes * k + Vertex::x_at, static_cast<uint16_t>(points[k].first));
        put16(out, Vertex::bytes * k + Vertex::y_at, static_cast<uint16_t>(points[k].second));
    }
    return out;
}

struct Line {
    uint16_t v1, v2;
    bool two_sided;
};

Bytes linedefs(const std::vector<Line> &lines) {
    Bytes out(Linedef::bytes * lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        const size_t at = Linedef::bytes * k;
        put16(out, at + Linedef::v1_at, lines[k].v1);
        put16(out, at + Linedef::v2_at, lines[k].v2);
        put16(out, at + Linedef::left_side_at, lines[k].two_sided ? 1 : Linedef::no_side);
    }
    return out;
}

// A square room of 256 units, split by a two-sided line at x = 128.
const Bytes room_vertexes =
    vertexes({{0, 0}, {256, 0}, {256, 256}, {0, 256}, {128, 0}, {128, 256}});
const Bytes room_lines =
    linedefs({{0, 1, false}, {1, 2, false}, {2, 3, false}, {3, 0, false}, {4, 5, true}});

// Map E1M1 only, with these lumps after its marker.
std::vector<Lump> one_map(const Bytes &things, const Bytes &lines, const Bytes &points) {
    return {{"E1M1", {}},         {"THINGS", things},
            {"LINEDEFS", lines},  {"SIDEDEFS", Bytes(60)},
            {"VERTEXES", points}, {"SECTORS", Bytes(26)}};
}

void open_report(const std::vector<Lump> &lumps) {
    fake::files["doom1.wad"].bytes = make_wad(lumps);
    episode::Status status = episode::Status::ok;
    ASSERT_EQ(report::open(nullptr, &status), 0);
    ASSERT_EQ(status, episode::Status::ok);
}

} // namespace

TEST(Report, KindsAndWhatAPlayerMeetsOnUltraViolence) {
    struct Case {
        int16_t type, flags;
        doom::Kind kind;
        bool counted;
    };
    const Case cases[] = {
        {3004, 7, doom::Kind::monster, true},
        {3003, 4, doom::Kind::monster, true},
        {3001, 3, doom::Kind::monster, false},  // easy and medium skills only
        {3001, 23, doom::Kind::monster, false}, // multiplayer only
        {2012, 7, doom::Kind::item, true},
        {8, 7, doom::Kind::item, true}, // backpack
        {2001, 4, doom::Kind::weapon, true},
        {13, 7, doom::Kind::key, true},
        {40, 7, doom::Kind::key, true},
        {1, 0, doom::Kind::player_start, true}, // starts count whatever their flags
        {4, 16, doom::Kind::player_start, true},
        {11, 16, doom::Kind::deathmatch_start, true},
        {14, 7, doom::Kind::teleport_destination, true},
        {2035, 7, doom::Kind::barrel, true},
        {48, 7, doom::Kind::other, true}, // a tall techno column
        {-1, 7, doom::Kind::other, true},
    };
    for (const Case &c : cases) {
        const int thing = doom::find(c.type);
        EXPECT_EQ(doom::kind_of(c.type), c.kind) << c.type;
        EXPECT_EQ(thing >= 0 && thing < doom::monster_count, c.kind == doom::Kind::monster)
            << c.type;
        EXPECT_EQ(report::counted(c.type, c.flags), c.counted) << c.type << " " << c.flags;
    }
    // Every type the rules can make is a monster with DOOM's spawn health.
    const std::pair<int16_t, uint32_t> ladder[] = {{3004, 20},  {9, 30},   {3001, 60},
                                                   {3002, 150}, {58, 150}, {3003, 1000}};
    for (const auto &[type, health] : ladder) {
        const int m = doom::find(type);
        ASSERT_EQ(doom::kind_of(type), doom::Kind::monster);
        EXPECT_EQ(doom::things[m].health, health) << type;
    }
}

TEST(Report, CountsBothSidesAndTheEpisode) {
    // Before: two imps and a medikit; now: a baron where one imp was, a demon for the
    // medikit. One imp is there on easy skills only; a missing map is left out.
    const Bytes was =
        things_of({{0, 0, 3001, 7}, {9, 9, 3001, 7}, {5, 5, 2012, 7}, {1, 1, 3001, 3}});
    const Bytes is =
        things_of({{0, 0, 3003, 7}, {9, 9, 3001, 7}, {5, 5, 3002, 7}, {1, 1, 3001, 3}});
    std::vector<Lump> lumps = one_map(is, room_lines, room_vertexes);
    lumps.push_back({"E1M3", {}});
    lumps.push_back({"THINGS", things_of({{0, 0, 1, 7}})});
    fake::files["KVELDAR.BAK"].bytes = was;
    fake::files["KVELDAR.BAK"].bytes.insert(fake::files["KVELDAR.BAK"].bytes.end(),
                                            lumps.back().data.begin(), lumps.back().data.end());
    open_report(lumps);
    ASSERT_TRUE(report::backup_found);
    ASSERT_EQ(report::tally(), episode::Status::ok);
    const report::Tally &before = report::maps[0].side[report::before];
    const report::Tally &now = report::maps[0].side[report::now];
    EXPECT_EQ(before.of_kind[int(doom::Kind::monster)], 2u);
    EXPECT_EQ(before.hit_points, 120u);
    EXPECT_EQ(before.of_kind[int(doom::Kind::item)], 1u);
    EXPECT_EQ(now.of_kind[int(doom::Kind::monster)], 3u);
    EXPECT_EQ(now.hit_points, 1000u + 60 + 150);
    EXPECT_EQ(now.of_kind[int(doom::Kind::item)], 0u);
    EXPECT_FALSE(report::maps[1].present);
    EXPECT_TRUE(report::maps[2].present);
    EXPECT_EQ(report::episode_totals[report::now].of_kind[int(doom::Kind::player_start)], 1u);
    EXPECT_EQ(report::episode_totals[report::now].hit_points, 1210u);
    report::close();
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(Report, RefusesWhatARunWouldRefuseAndWritesNothing) {
    fake::files["doom1.wad"].bytes = make_wad(one_map(things_of({{0, 0, 1, 7}}), {}, {}));
    fake::files["KVELDAR.BAK"].bytes = Bytes(15);
    const auto files = fake::files;
    episode::Status status = episode::Status::ok;
    ASSERT_EQ(report::open(nullptr, &status), 0);
    EXPECT_EQ(status, episode::Status::backup_mismatch);
    report::close();

    fake::files["doom1.wad"].bytes = make_wad({{"MAP01", {}}, {"THINGS", Bytes(10)}});
    ASSERT_EQ(report::open(nullptr, &status), 0);
    EXPECT_EQ(status, episode::Status::no_maps);
    report::close();
    fake::files["doom1.wad"].bytes = files.at("doom1.wad").bytes;
    EXPECT_EQ(fake::files.size(), files.size());
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes, files.at("KVELDAR.BAK").bytes);
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(MapPicture, SquareRoomWithItsObjectsOnBothSides) {
    // The imp was a baron when first saved; the shotgun guy is not there on Ultra-Violence.
    const Bytes now =
        things_of({{64, 64, 1, 7}, {192, 192, 3001, 7}, {64, 192, 5, 7}, {192, 64, 9, 3}});
    Bytes was = now;
    put16(was, ThingRecord::bytes + ThingRecord::type_at, 3003);
    fake::files["KVELDAR.BAK"].bytes = was;
    open_report(one_map(now, room_lines, room_vertexes));
    ASSERT_EQ(report::draw_map(1), nullptr);

    // The room is 256 units each way; the picture's side has 228 rows between its margins
    // and 308 columns: 227 / 256 a unit, centred across.
    std::vector<uint8_t> expected(report::picture_width * report::picture_height,
                                  report::background);
    const auto at = [&](int left, int x, int y) -> uint8_t & {
        return expected[y * report::picture_width + left + x];
    };
    const auto px = [](int x) { return 46 + x * 227 / 256; };
    const auto py = [](int y) { return 6 + (256 - y) * 227 / 256; };
    const int sides[2] = {0, report::half_width + report::half_gap};
    for (int y = 0; y < report::picture_height; ++y) {
        for (int x = 0; x < report::half_gap; ++x) {
            at(report::half_width, x, y) = report::divider;
        }
    }
    for (const int left : sides) {
        for (int y = py(256); y <= py(0); ++y) {
            at(left, px(128), y) = report::line_two_sided;
            at(left, px(0), y) = at(left, px(256), y) = report::line_one_sided;
        }
        for (int x = px(0); x <= px(256); ++x) {
            at(left, x, py(0)) = at(left, x, py(256)) = report::line_one_sided;
        }
        for (int d = -2; d <= 2; ++d) { // the player start's cross, the key's frame
            at(left, px(64) + d, py(64) + d) = at(left, px(64) + d, py(64) - d) =
                report::player_start_mark;
            for (int e : {-2, 2}) {
                at(left, px(64) + d, py(192) + e) = at(left, px(64) + e, py(192) + d) =
                    report::key_blue;
            }
        }
        for (int dy = -1; dy <= 1; ++dy) { // the monster's square
            for (int dx = -1; dx <= 1; ++dx) {
                at(left, px(192) + dx, py(192) + dy) =
                    left == 0 ? report::monster_boss : report::monster_weak;
            }
        }
    }
    ASSERT_EQ(
        std::vector<uint8_t>(report::map_picture, report::map_picture + sizeof report::map_picture),
        expected);
    report::close();
}

TEST(MapPicture, DamagedOrMissingLumpsSkipTheMap) {
    Bytes far_vertex = room_lines;
    put16(far_vertex, Linedef::bytes * 2 + Linedef::v2_at, 6); // the room has vertices 0..5
    struct Case {
        const char *what;
        std::vector<Lump> lumps;
        int16_t map;
    };
    std::vector<Case> cases = {
        {"no map", one_map({}, room_lines, room_vertexes), 2},
        {"no lines", one_map({}, {}, room_vertexes), 1},
        {"a vertex too many", one_map({}, far_vertex, room_vertexes), 1},
        {"no VERTEXES", {{"E1M1", {}}, {"THINGS", {}}, {"LINEDEFS", room_lines}}, 1},
        {"VERTEXES of the next map",
         {{"E1M1", {}},
          {"LINEDEFS", room_lines},
          {"E1M2", {}},
          {"THINGS", {}},
          {"A", {}},
          {"B", {}},
          {"C", {}},
          {"D", {}},
          {"E", {}},
          {"F", {}},
          {"G", {}},
          {"VERTEXES", room_vertexes}},
         1},
    };
    for (Case &c : cases) {
        fake::reset();
        open_report(c.lumps);
        EXPECT_NE(report::draw_map(c.map), nullptr) << c.what;
        for (uint8_t pixel : report::map_picture) {
            ASSERT_EQ(pixel, report::background) << c.what;
        }
        report::close();
    }
    // LINEDEFS that run past the end of the file.
    fake::reset();
    Bytes wad = make_wad(one_map({}, room_lines, room_vertexes));
    const Directory directory = read_directory(wad);
    set_entry_field(wad, static_cast<size_t>(directory.find("LINEDEFS")), wad::LumpEntry::size_at,
                    14 * 4000);
    fake::files["doom1.wad"].bytes = wad;
    episode::Status status = episode::Status::ok;
    ASSERT_EQ(report::open(nullptr, &status), 0);
    EXPECT_NE(report::draw_map(1), nullptr);
    report::close();
}
