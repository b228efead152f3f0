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

// One THINGS record as the tests write it; the fields are signed so a type such as -1 can be
// written and still reach the report as an unknown type.
struct Thing {
    int16_t x, y, type, flags;
};

// Packs each Thing into a record of ThingRecord::bytes at the offsets ThingRecord names; casting
// to uint16_t keeps the two's complement bits, so -1 is stored as 0xFFFF. An empty list gives an
// empty lump.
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

// Packs each point into a record of Vertex::bytes; the k-th pair becomes vertex index k, which is
// the number a Line refers to.
Bytes vertexes(const std::vector<std::pair<int16_t, int16_t>> &points) {
    Bytes out(Vertex::bytes * points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        put16(out, Vertex::bytes * k + Vertex::x_at, static_cast<uint16_t>(points[k].first));
        put16(out, Vertex::bytes * k + Vertex::y_at, static_cast<uint16_t>(points[k].second));
    }
    return out;
}

// A linedef reduced to what the map picture reads: its two vertex indices and whether a second
// side exists.
struct Line {
    uint16_t v1, v2;
    bool two_sided;
};

// Builds LINEDEFS records whose other fields stay zero; a two-sided line gets left side 1 and a
// one-sided line gets Linedef::no_side, which is what makes the picture draw it as line_two_sided
// or line_one_sided.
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
// Four one-sided walls, vertex 0 to 1 to 2 to 3 and back to 0, plus the two-sided split from
// vertex 4 (128, 0) to vertex 5 (128, 256).
const Bytes room_lines =
    linedefs({{0, 1, false}, {1, 2, false}, {2, 3, false}, {3, 0, false}, {4, 5, true}});

// Map E1M1 only, with these lumps after its marker.
std::vector<Lump> one_map(const Bytes &things, const Bytes &lines, const Bytes &points) {
    // The marker lump is empty, and SIDEDEFS and SECTORS are zero-filled lumps of fixed sizes;
    // only THINGS, LINEDEFS and VERTEXES carry what these tests check.
    return {{"E1M1", {}},         {"THINGS", things},
            {"LINEDEFS", lines},  {"SIDEDEFS", Bytes(60)},
            {"VERTEXES", points}, {"SECTORS", Bytes(26)}};
}

// Filled through report::open's last argument; the tests read it after open_report and pass it on
// to tally and the writers.
bool backup_found; // what the last open_report's open said

// Makes doom1.wad from the lumps and opens the report. A failed ASSERT here returns only from this
// helper, so the calling test carries on after a failure here.
void open_report(const std::vector<Lump> &lumps) {
    fake::files["doom1.wad"].bytes = make_wad(lumps);
    episode::Outcome outcome = {};
    ASSERT_EQ(report::open(nullptr, false, outcome, &backup_found), 0);
    ASSERT_EQ(outcome.status, episode::Status::ok);
}

// E1M1 and E1M3, E1M2 and E1M4..E1M9 missing, with a KVELDAR.BAK: on E1M1 a baron, demons
// and an imp where two imps, a medikit, a shotgun and a column were first saved; E1M3 the
// same on both sides.
void open_small_episode() {
    // The saved E1M1: the flags-3 imp is left out on Ultra-Violence, so the count is 2 imps, 120
    // hit points (2 x 60), medikit 2012 as 1 item, shotgun 2001 as 1 weapon, key 5, player start 1
    // and column 48 as 1 other object.
    const Bytes was = things_of({{0, 0, 3001, 7},
                                 {9, 9, 3001, 7},
                                 {5, 5, 2012, 7},
                                 {1, 1, 3001, 3},
                                 {2, 2, 2001, 7},
                                 {3, 3, 5, 7},
                                 {4, 4, 1, 0},
                                 {6, 6, 48, 7}});
    // Same positions and flags as the saved E1M1 and only the types changed: a baron (1000), three
    // demons (3 x 150) and the counted imp (60) give 5 monsters and 1510 hit points.
    const Bytes is = things_of({{0, 0, 3003, 7},
                                {9, 9, 3001, 7},
                                {5, 5, 3002, 7},
                                {1, 1, 3001, 3},
                                {2, 2, 3002, 7},
                                {3, 3, 5, 7},
                                {4, 4, 1, 0},
                                {6, 6, 3002, 7}});
    // E1M3 is the same on both sides: player start, shotgun guy (30 hit points), barrel, teleport
    // destination and a deathmatch start whose flags are 16, which still counts.
    const Bytes third =
        things_of({{0, 0, 1, 7}, {1, 1, 9, 7}, {2, 2, 2035, 7}, {3, 3, 14, 7}, {4, 4, 11, 16}});
    std::vector<Lump> lumps = one_map(is, room_lines, room_vertexes);
    lumps.push_back({"E1M3", {}});
    lumps.push_back({"THINGS", third});
    // The backup is the present maps' THINGS back to back, E1M1's and then E1M3's; the episode
    // totals add them, so 120 + 30 = 150 before and 1510 + 30 = 1540 now.
    Bytes backup = was;
    backup.insert(backup.end(), third.begin(), third.end());
    fake::files["KVELDAR.BAK"].bytes = backup;
    open_report(lumps);
}

// Its text: labels padded, numbers right-aligned under "before" and "now".
const std::string small_episode_text =
    "Objects a player meets on Ultra-Violence in single player, before -> now\n"
    "before: as saved in KVELDAR.BAK; now: as the WAD holds them\n"
    "\n"
    "E1M1                       before ->     now\n"
    "  imp                           2 ->       1\n"
    "  demon                         0 ->       3\n"
    "  baron of hell                 0 ->       1\n"
    "  monsters                      2 ->       5\n"
    "  hit points                  120 ->    1510\n"
    "  items                         1 ->       0\n"
    "  weapons                       1 ->       0\n"
    "  keys                          1 ->       1\n"
    "  player starts                 1 ->       1\n"
    "  deathmatch starts             0 ->       0\n"
    "  teleport destinations         0 ->       0\n"
    "  barrels                       0 ->       0\n"
    "  other objects                 1 ->       0\n"
    "\n"
    "E1M2  not in this WAD\n"
    "\n"
    "E1M3                       before ->     now\n"
    "  shotgun guy                   1 ->       1\n"
    "  monsters                      1 ->       1\n"
    "  hit points                   30 ->      30\n"
    "  items                         0 ->       0\n"
    "  weapons                       0 ->       0\n"
    "  keys                          0 ->       0\n"
    "  player starts                 1 ->       1\n"
    "  deathmatch starts             1 ->       1\n"
    "  teleport destinations         1 ->       1\n"
    "  barrels                       1 ->       1\n"
    "  other objects                 0 ->       0\n"
    "\n"
    "E1M4  not in this WAD\n"
    "\n"
    "E1M5  not in this WAD\n"
    "\n"
    "E1M6  not in this WAD\n"
    "\n"
    "E1M7  not in this WAD\n"
    "\n"
    "E1M8  not in this WAD\n"
    "\n"
    "E1M9  not in this WAD\n"
    "\n"
    "E1M1-E1M9                  before ->     now\n"
    "  shotgun guy                   1 ->       1\n"
    "  imp                           2 ->       1\n"
    "  demon                         0 ->       3\n"
    "  baron of hell                 0 ->       1\n"
    "  monsters                      3 ->       6\n"
    "  hit points                  150 ->    1540\n"
    "  items                         1 ->       0\n"
    "  weapons                       1 ->       0\n"
    "  keys                          1 ->       1\n"
    "  player starts                 2 ->       2\n"
    "  deathmatch starts             1 ->       1\n"
    "  teleport destinations         1 ->       1\n"
    "  barrels                       1 ->       1\n"
    "  other objects                 1 ->       0\n";

} // namespace

// Checks, for each type and flags pair, the kind, whether the type has a monster index, and
// whether it counts on Ultra-Violence in single player.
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
    // doom::find gives an index into doom::things. The second check holds only if the monsters
    // take indices 0 to monster_count - 1 and any other type gets an index outside that range, -1
    // included.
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

// Covers the tally itself, one side per map plus the episode totals, apart from any text output.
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
    // The backup is the saved E1M1 followed by the E1M3 THINGS just pushed, so its size matches
    // the two present maps.
    fake::files["KVELDAR.BAK"].bytes = was;
    fake::files["KVELDAR.BAK"].bytes.insert(fake::files["KVELDAR.BAK"].bytes.end(),
                                            lumps.back().data.begin(), lumps.back().data.end());
    open_report(lumps);
    ASSERT_TRUE(backup_found);
    ASSERT_EQ(report::tally(backup_found), episode::Status::ok);
    // maps is indexed from E1M1 as 0, and side by report::before or report::now.
    const report::Tally &before = report::maps[0].side[report::before];
    const report::Tally &now = report::maps[0].side[report::now];
    EXPECT_EQ(before.of_kind[int(doom::Kind::monster)], 2u);
    EXPECT_EQ(before.hit_points, 120u);
    EXPECT_EQ(before.of_kind[int(doom::Kind::item)], 1u);
    EXPECT_EQ(now.of_kind[int(doom::Kind::monster)], 3u);
    // Baron 1000 + imp 60 + demon 150; the flags-3 imp is not counted, so 3 monsters, not 4.
    EXPECT_EQ(now.hit_points, 1000u + 60 + 150);
    EXPECT_EQ(now.of_kind[int(doom::Kind::item)], 0u);
    // maps[1] is E1M2, which has no marker in this WAD; E1M3 follows it as maps[2].
    EXPECT_FALSE(report::maps[1].present);
    EXPECT_TRUE(report::maps[2].present);
    EXPECT_EQ(report::episode_totals[report::now].of_kind[int(doom::Kind::player_start)], 1u);
    // E1M1's 1210 plus E1M3's 0, because E1M3 holds only a player start, which adds no hit points.
    EXPECT_EQ(report::episode_totals[report::now].hit_points, 1210u);
    report::close();
    // close has to release every handle that open and tally took on the fake platform.
    EXPECT_EQ(fake::open_handles(), 0);
}

// Refusal still returns 0 from open; the reason is carried in outcome.status.
TEST(Report, RefusesWhatARunWouldRefuseAndWritesNothing) {
    fake::files["doom1.wad"].bytes = make_wad(one_map(things_of({{0, 0, 1, 7}}), {}, {}));
    // A 15-byte backup against one map with one record: 10 bytes are needed, so the sizes differ
    // and the status is backup_mismatch.
    fake::files["KVELDAR.BAK"].bytes = Bytes(15);
    // A copy of every fake file, so the test can show afterwards that neither refusal created or
    // changed a file.
    const auto files = fake::files;
    episode::Outcome outcome = {};
    bool found = false;
    ASSERT_EQ(report::open(nullptr, false, outcome, &found), 0);
    EXPECT_EQ(outcome.status, episode::Status::backup_mismatch);
    EXPECT_FALSE(found);
    EXPECT_EQ(outcome.backup_bytes_found, 15u);
    EXPECT_EQ(outcome.backup_bytes_needed, 10u);
    report::close();

    // The map has a MAP01 marker and no E1Mx marker, which gives no_maps.
    fake::files["doom1.wad"].bytes = make_wad({{"MAP01", {}}, {"THINGS", Bytes(10)}});
    outcome = {};
    ASSERT_EQ(report::open(nullptr, false, outcome, &found), 0);
    EXPECT_EQ(outcome.status, episode::Status::no_maps);
    report::close();
    // Only doom1.wad was replaced by the test itself; once it is restored, the file count and the
    // untouched backup show that the report wrote nothing.
    fake::files["doom1.wad"].bytes = files.at("doom1.wad").bytes;
    EXPECT_EQ(fake::files.size(), files.size());
    EXPECT_EQ(fake::files["KVELDAR.BAK"].bytes, files.at("KVELDAR.BAK").bytes);
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(ReportText, AlignedWithTheMissingMapsAndNothingWhenItDoesNotFit) {
    open_small_episode();
    ASSERT_TRUE(backup_found);
    ASSERT_EQ(report::tally(backup_found), episode::Status::ok);
    // The reference JSON from one full write; its length sets the capacities of the JSON cases.
    static char json[report::text_capacity];
    const uint32_t json_length = report::write_json(json, sizeof json, backup_found);
    ASSERT_GT(json_length, 0u);
    const uint32_t text_length = static_cast<uint32_t>(small_episode_text.size());
    struct Case {
        const char *what;
        report::Format format;
        uint32_t capacity;
        bool fits;
    };
    // A fitting write needs one byte more than its length for the NUL. At exactly the length, the
    // writer returns 0 and leaves an empty text.
    const Case cases[] = {
        {"text, room to spare", report::Format::text, report::text_capacity, true},
        {"text, room for its NUL", report::Format::text, text_length + 1, true},
        {"text, one byte short", report::Format::text, text_length, false},
        {"text, one byte", report::Format::text, 1, false},
        {"text, no room", report::Format::text, 0, false},
        {"JSON, room for its NUL", report::Format::json, json_length + 1, true},
        {"JSON, one byte short", report::Format::json, json_length, false},
    };
    for (const Case &c : cases) {
        // Guard bytes after the capacity: a writer never goes past it.
        std::vector<char> out(c.capacity + 16, '#');
        const bool json_format = c.format == report::Format::json;
        const uint32_t length = json_format
                                    ? report::write_json(out.data(), c.capacity, backup_found)
                                    : report::write_text(out.data(), c.capacity, backup_found);
        if (c.fits) {
            EXPECT_EQ(std::string(out.data()), json_format ? std::string(json) : small_episode_text)
                << c.what;
            EXPECT_EQ(length, json_format ? json_length : text_length) << c.what;
        } else {
            EXPECT_EQ(length, 0u) << c.what;
            // At capacity 0 even the first byte is a guard byte, so there is no empty text to
            // check.
            if (c.capacity > 0) {
                EXPECT_EQ(out[0], 0) << c.what << ": an empty text";
            }
        }
        // The 16 bytes that start at the capacity must all still be '#'.
        EXPECT_EQ(std::string(out.data() + c.capacity, 16), std::string(16, '#')) << c.what;
    }
    report::close();
}

TEST(ReportFlow, EachEndCallsTheHooksItShouldAndClosesEveryFile) {
    // What the hooks saw: the report written, then each map's picture or why not.
    struct Seen {
        std::string written;
        std::vector<std::string> pictures;
        int stop_at; // the call that returns false: 1 the report, 2.. the maps; 0 none
        int calls;
    };
    // Both hooks share one counter: call 1 is the report and calls 2 to 10 are E1M1 to E1M9. The
    // hook whose call number equals stop_at returns false, and stop_at 0 never matches.
    const auto written = [](const char *out, uint32_t length, void *context) {
        Seen &seen = *static_cast<Seen *>(context);
        EXPECT_EQ(strlen(out), length);
        seen.written = out;
        return ++seen.calls != seen.stop_at;
    };
    // skipped is nullptr for a map that was drawn; otherwise it is the reason the map was passed
    // over, recorded after the map's name.
    const auto picture = [](int16_t j, const char *skipped, void *context) {
        Seen &seen = *static_cast<Seen *>(context);
        seen.pictures.push_back("E1M" + std::to_string(j) + " " +
                                (skipped != nullptr ? skipped : "drawn"));
        return ++seen.calls != seen.stop_at;
    };
    // E1M3 has a THINGS lump only, so its picture is skipped for want of LINEDEFS.
    const std::vector<std::string> every_map = {"E1M1 drawn",
                                                "E1M2 is not in this WAD",
                                                "E1M3 has no LINEDEFS lump",
                                                "E1M4 is not in this WAD",
                                                "E1M5 is not in this WAD",
                                                "E1M6 is not in this WAD",
                                                "E1M7 is not in this WAD",
                                                "E1M8 is not in this WAD",
                                                "E1M9 is not in this WAD"};
    struct Case {
        const char *what;
        const char *backup; // nullptr: the small episode's
        uint32_t capacity;
        int stop_at;
        episode::Status status;
        bool written;
        size_t pictures;
    };
    // With stop_at 3, the report (call 1) and E1M1 (call 2) pass and E1M2 (call 3) stops the run,
    // which leaves two pictures. At capacity 100 the text does not fit, so no hook is called.
    const Case cases[] = {
        {"done", nullptr, report::text_capacity, 0, episode::Status::ok, true, 9},
        {"too long", nullptr, 100, 0, episode::Status::report_too_long, false, 0},
        {"stopped after the report", nullptr, report::text_capacity, 1,
         episode::Status::report_stopped, true, 0},
        {"stopped at E1M2", nullptr, report::text_capacity, 3, episode::Status::report_stopped,
         true, 2},
        {"refused", "a backup of another size", report::text_capacity, 0,
         episode::Status::backup_mismatch, false, 0},
        {"no WAD", "", report::text_capacity, 0, episode::Status::no_wad, false, 0},
    };
    for (const Case &c : cases) {
        // Each case starts from fresh fake files, builds the small episode, and closes again so
        // that run opens the files itself.
        fake::reset();
        open_small_episode();
        report::close();
        // The backup field: nullptr keeps the small episode's backup, a non-empty string replaces
        // the backup's bytes with its own, and an empty string removes the WAD instead.
        if (c.backup != nullptr && c.backup[0] != 0) {
            fake::files["KVELDAR.BAK"].bytes = Bytes(c.backup, c.backup + strlen(c.backup));
        } else if (c.backup != nullptr) {
            fake::files.erase("doom1.wad");
        }
        Seen seen = {"", {}, c.stop_at, 0};
        std::vector<char> out(c.capacity);
        const report::Request asked = {
            nullptr, report::Format::text, out.data(), c.capacity, written, picture, &seen, false};
        const episode::Outcome outcome = report::run(asked);
        EXPECT_EQ(outcome.status, c.status) << c.what;
        EXPECT_EQ(seen.written, c.written ? small_episode_text : "") << c.what;
        EXPECT_EQ(seen.pictures,
                  std::vector<std::string>(every_map.begin(), every_map.begin() + c.pictures))
            << c.what;
        // Whatever way the run ends, none of its files may stay open.
        EXPECT_EQ(fake::open_handles(), 0) << c.what;
    }
}

// The left half is expected to show the backup and the right half the WAD, so the monster colour
// differs between the two halves.
TEST(MapPicture, SquareRoomWithItsObjectsOnBothSides) {
    // The imp was a baron when first saved; the shotgun guy is not there on Ultra-Violence.
    const Bytes now =
        things_of({{64, 64, 1, 7}, {192, 192, 3001, 7}, {64, 192, 5, 7}, {192, 64, 9, 3}});
    Bytes was = now;
    // Record 1 is the imp at (192, 192); in the backup its type becomes 3003, making it a baron
    // before and an imp now.
    put16(was, ThingRecord::bytes + ThingRecord::type_at, 3003);
    fake::files["KVELDAR.BAK"].bytes = was;
    open_report(one_map(now, room_lines, room_vertexes));
    // nullptr means the map was drawn; a string would give the reason it was skipped.
    ASSERT_EQ(report::draw_map(1), nullptr);

    // The room is 256 units each way; the picture's side has 228 rows between its margins
    // and 308 columns: 227 / 256 a unit, centred across.
    std::vector<uint8_t> expected(report::picture_width * report::picture_height,
                                  report::background);
    // Addresses a pixel of one half: row y, column left + x.
    const auto at = [&](int left, int x, int y) -> uint8_t & {
        return expected[y * report::picture_width + left + x];
    };
    // Map x to picture column, e.g. x = 128 gives 46 + 29056 / 256 = 46 + 113 = 159; x = 0 gives
    // 46 and x = 256 gives 273.
    const auto px = [](int x) { return 46 + x * 227 / 256; };
    // y is flipped so that north is up: y = 256 gives row 6 and y = 0 gives row 233.
    const auto py = [](int y) { return 6 + (256 - y) * 227 / 256; };
    // Column offsets of the backup half and the WAD half; the divider gap lies between them.
    const int sides[2] = {0, report::half_width + report::half_gap};
    // The divider fills every row of the half_gap columns that start at half_width.
    for (int y = 0; y < report::picture_height; ++y) {
        for (int x = 0; x < report::half_gap; ++x) {
            at(report::half_width, x, y) = report::divider;
        }
    }
    for (const int left : sides) {
        // The split at x = 128 and the west and east walls run the full height between the north
        // and south walls.
        for (int y = py(256); y <= py(0); ++y) {
            at(left, px(128), y) = report::line_two_sided;
            at(left, px(0), y) = at(left, px(256), y) = report::line_one_sided;
        }
        for (int x = px(0); x <= px(256); ++x) {
            at(left, x, py(0)) = at(left, x, py(256)) = report::line_one_sided;
        }
        // Player start at (64, 64): a 5x5 diagonal cross. Blue key at (64, 192): the outline of a
        // 5x5 square.
        for (int d = -2; d <= 2; ++d) { // the player start's cross, the key's frame
            at(left, px(64) + d, py(64) + d) = at(left, px(64) + d, py(64) - d) =
                report::player_start_mark;
            for (int e : {-2, 2}) {
                at(left, px(64) + d, py(192) + e) = at(left, px(64) + e, py(192) + d) =
                    report::key_blue;
            }
        }
        // A 3x3 square at (192, 192); the type-9 thing at (192, 64) has flags 3 and is absent from
        // both halves.
        for (int dy = -1; dy <= 1; ++dy) { // the monster's square
            for (int dx = -1; dx <= 1; ++dx) {
                at(left, px(192) + dx, py(192) + dy) =
                    left == 0 ? report::monster_boss : report::monster_weak;
            }
        }
    }
    // The whole picture buffer is compared, so any stray pixel fails the test.
    ASSERT_EQ(
        std::vector<uint8_t>(report::map_picture, report::map_picture + sizeof report::map_picture),
        expected);
    report::close();
}

TEST(MapPicture, DamagedOrMissingLumpsSkipTheMap) {
    Bytes far_vertex = room_lines;
    // Linedef 2's second vertex becomes 6, one past the room's six vertices.
    put16(far_vertex, Linedef::bytes * 2 + Linedef::v2_at, 6); // the room has vertices 0..5
    struct Case {
        const char *what;
        std::vector<Lump> lumps;
        int16_t map;
    };
    // In the last case E1M1 has no VERTEXES before the E1M2 marker, so the VERTEXES that belongs
    // to E1M2 must not be borrowed.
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
        // Each damaged case returns a reason and leaves every pixel as background.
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
    // The directory claims 14 * 4000 bytes for LINEDEFS, past the end of the file. open still
    // succeeds, but draw_map must refuse the map.
    set_entry_field(wad, static_cast<size_t>(directory.find("LINEDEFS")), wad::LumpEntry::size_at,
                    14 * 4000);
    fake::files["doom1.wad"].bytes = wad;
    episode::Outcome outcome = {};
    bool found = false;
    ASSERT_EQ(report::open(nullptr, false, outcome, &found), 0);
    EXPECT_NE(report::draw_map(1), nullptr);
    report::close();
}
