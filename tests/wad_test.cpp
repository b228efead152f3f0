// WAD access on the fake platform's in-memory files.
#include "wad/wad.h"

#include "support/fake_platform.h"
#include "support/wad_image.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wad_image;

namespace {

// Opens a WAD of these lumps as doom1.wad.
void open_lumps(const std::vector<Lump> &lumps) {
    // The helper replaces doom1.wad's contents in the fake file system, and open_wad with no name
    // picks that file up.
    fake::files["doom1.wad"].bytes = make_wad(lumps);
    ASSERT_EQ(wad::open_wad(), 0);
}

// The name in lump index's directory entry, or "?" when there is no such entry.
std::string entry_name(int16_t index) {
    wad::LumpEntry entry = {};
    if (!wad::lump_entry(index, &entry)) {
        return "?";
    }
    // strnlen caps the length at 8, because a name that fills all eight bytes has no terminating
    // NUL.
    return std::string(reinterpret_cast<const char *>(entry.name),
                       strnlen(reinterpret_cast<const char *>(entry.name), 8));
}

} // namespace

// Both files exist, and two lumps with D1LUMP at index 0 can only have come from doom1.wad's
// image.
TEST(OpenWad, PrefersDoom1OverDoom) {
    fake::files["doom.wad"].bytes = make_wad({{"DOOMLUMP", {1}}});
    fake::files["doom1.wad"].bytes = make_wad({{"D1LUMP", {1}}, {"X", {2}}});
    ASSERT_EQ(wad::open_wad(), 0);
    EXPECT_EQ(wad::wad_header.numlumps, 2u);
    EXPECT_EQ(wad::find_lump("D1LUMP"), 0);
}

// A read-only doom1.wad is passed over, even though it holds a valid WAD.
TEST(OpenWad, FallsBackToDoomWadWhenDoom1CannotBeWritten) {
    fake::files["doom1.wad"].bytes = make_wad({{"D1LUMP", {1}}});
    fake::files["doom1.wad"].read_only = true;
    fake::files["doom.wad"].bytes = make_wad({{"DOOMLUMP", {1}}});
    ASSERT_EQ(wad::open_wad(), 0);
    EXPECT_EQ(wad::find_lump("DOOMLUMP"), 0);
}

// With no files at all, open_wad returns 1, leaves both globals null and leaves no handle open.
TEST(OpenWad, FailsWithoutAWad) {
    EXPECT_EQ(wad::open_wad(), 1);
    EXPECT_EQ(wad::wad_file, nullptr);
    EXPECT_EQ(wad::wad_name, nullptr);
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(OpenWad, AGivenNameIsTheOnlyFileTried) {
    fake::files["doom1.wad"].bytes = make_wad({{"D1LUMP", {1}}});
    fake::files["freedoom1.wad"].bytes = make_wad({{"FREE", {1}}, {"X", {2}}});
    ASSERT_EQ(wad::open_wad("freedoom1.wad"), 0);
    EXPECT_STREQ(wad::wad_name, "freedoom1.wad");
    EXPECT_EQ(wad::wad_header.numlumps, 2u);
    EXPECT_EQ(wad::close_wad(), 0);
    EXPECT_STREQ(wad::wad_name, "freedoom1.wad"); // kept to name the file afterwards

    // A name that is given and fails does not fall back to doom1.wad, even though that file
    // exists.
    EXPECT_EQ(wad::open_wad("other.wad"), 1); // doom1.wad is no stand-in
    EXPECT_EQ(wad::wad_file, nullptr);
    ASSERT_EQ(wad::open_wad(), 0);
    EXPECT_STREQ(wad::wad_name, "doom1.wad");
}

// check_lump and check_lump_from return the same indices a find would, and the start index itself
// is searched. A negative start, or a start past the only THINGS, gives -1, and only the find_lump
// miss writes to the console.
TEST(CheckLump, FindsAsFindLumpDoesWithoutAWordOnTheConsole) {
    open_lumps({{"E1M1", {}}, {"THINGS", {1}}, {"E1M2", {}}});
    EXPECT_EQ(wad::check_lump("E1M2"), 2);
    EXPECT_EQ(wad::check_lump_from(1, "THINGS"), 1);
    EXPECT_EQ(wad::check_lump("E1M3"), -1);
    EXPECT_EQ(wad::check_lump_from(-1, "THINGS"), -1);
    EXPECT_EQ(wad::check_lump_from(2, "THINGS"), -1);
    EXPECT_EQ(fake::console, "");
    EXPECT_EQ(wad::find_lump("E1M3"), -1);
    EXPECT_EQ(fake::console, "Error, not found.\n");
}

// An empty file still opens, reading as a directory of no lumps.
TEST(OpenWad, AnEmptyFileFindsNothing) {
    fake::files["doom1.wad"].bytes = {};
    ASSERT_EQ(wad::open_wad(), 0);
    EXPECT_EQ(wad::wad_header.numlumps, 0u);
    EXPECT_EQ(wad::find_lump("E1M1"), -1);
    EXPECT_EQ(fake::console, "Error, not found.\n");
}

// A name matches any entry whose name begins with it. Only the lower-case search misses, so the
// console holds one message.
TEST(FindLump, PrefixMatchFirstEntryWins) {
    open_lumps({{"E1M10", {}}, {"E1M1", {}}, {"THINGS", {1}}, {"THINGS", {2}}, {"E1M2", {}}});
    EXPECT_EQ(wad::find_lump("E1M1"), 0); // "E1M10" begins with "E1M1"
    EXPECT_EQ(wad::find_lump("THINGS"), 2);
    EXPECT_EQ(wad::find_lump_from(1, "E1M1"), 1);
    EXPECT_EQ(wad::find_lump_from(2, "THINGS"), 2); // the start entry itself is compared
    EXPECT_EQ(wad::find_lump_from(3, "THINGS"), 3);
    EXPECT_EQ(entry_name(3), "THINGS");
    EXPECT_EQ(wad::lump_length(3), 1u);
    EXPECT_EQ(wad::find_lump("things"), -1); // case-sensitive
    EXPECT_EQ(wad::find_lump(""), 0);        // an empty name matches the first entry
    EXPECT_EQ(fake::console, "Error, not found.\n");
}

TEST(FindLump, FailedSearchSaysSo) {
    open_lumps({{"A", {}}, {"B", {}}, {"LAST", {1, 2, 3}}});
    EXPECT_EQ(wad::find_lump("MISSING"), -1);
    // The LAST lump's length, 3, is read from the directory even after a failed search.
    EXPECT_EQ(wad::lump_length(2), 3u);

    // A negative start reads nothing; a failed marker search followed by the THINGS
    // search says it twice in all.
    EXPECT_EQ(wad::find_lump_from(-1, "THINGS"), -1);
    EXPECT_EQ(fake::console, "Error, not found.\nError, not found.\n");
}

// Once the WAD's stream has failed, a search finds nothing because nothing can be read:
// the failure is what the run reports, and the console gets no "not found" for it.
TEST(FindLump, ASearchOnAFailedStreamSaysNothing) {
    // ONE is larger than the stream's buffer, so the directory lies outside its window.
    open_lumps({{"ONE", Bytes(20000, 1)}, {"TWO", {}}});
    // With no writes left, the 20000-byte write cannot complete and returns 1. From then on the
    // directory reads fail without a console message, and wad_error keeps the write failure.
    fake::writes_left = 0;
    const Bytes data(20000, 2);
    EXPECT_EQ(wad::write_lump(0, data.data(), 20000), 1);
    EXPECT_EQ(wad::find_lump("TWO"), -1);
    EXPECT_EQ(wad::find_lump("TWO"), -1);
    EXPECT_EQ(wad::wad_error().failed, platform::Failed::write);
    EXPECT_EQ(fake::console, "");
}

TEST(FindLump, DirectoryCutShortByTheEndOfTheFile) {
    Bytes image = make_wad({{"A", {}}, {"B", {}}, {"C", {}}});
    // The three real entries still end the file, so entries 0 to 2 are found while index 3 is read
    // as absent.
    put32(image, wad::WadHeader::numlumps_at, 1000); // the header claims 1000 entries
    fake::files["doom1.wad"].bytes = image;
    ASSERT_EQ(wad::open_wad(), 0);
    EXPECT_EQ(wad::find_lump("C"), 2);
    EXPECT_EQ(wad::find_lump("D"), -1);
    EXPECT_EQ(entry_name(2), "C");
    EXPECT_EQ(entry_name(3), "?"); // claimed, but past the end of the file
    EXPECT_EQ(wad::lump_length(3), 0u);
}

// The lumps from index 32768 on are never reached, because indices are int16_t and the largest
// such value is 32767.
TEST(FindLump, SearchesStopAtIndex32767) {
    std::vector<Lump> lumps(32770, Lump{"FILL", {}});
    lumps[32767].name = "EDGE";
    lumps[32768].name = "BEYOND";
    open_lumps(lumps);
    EXPECT_EQ(wad::find_lump("EDGE"), 32767);
    EXPECT_EQ(wad::find_lump("BEYOND"), -1);
}

// The 5000 lumps of 3 bytes put NEAREND's entry deep in the directory. The read asks for 8 bytes,
// but only the lump's 4 matter here.
TEST(Lumps, AnEntryNearTheEndOfALargeDirectory) {
    std::vector<Lump> lumps;
    for (int i = 0; i < 5000; ++i) {
        lumps.push_back({"L" + std::to_string(i), Bytes(3, static_cast<uint8_t>(i))});
    }
    lumps.push_back({"NEAREND", {10, 20, 30, 40}});
    lumps.push_back({"END", {1}});
    open_lumps(lumps);
    const int16_t index = wad::find_lump("NEAREND");
    ASSERT_EQ(index, 5000);
    uint8_t buffer[8] = {};
    EXPECT_EQ(wad::read_lump(index, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[3], 40);
    const uint8_t fresh[4] = {1, 2, 3, 4};
    EXPECT_EQ(wad::write_lump(index, fresh, sizeof fresh), 0);
    EXPECT_EQ(wad::close_wad(), 0);
    const Bytes &image = fake::files["doom1.wad"].bytes;
    const size_t at = read_directory(image).entries[5000].filepos;
    // The five bytes at NEAREND's position are the 4 new ones followed by END's byte 1, so the
    // write stopped at the lump's 4 bytes.
    EXPECT_EQ(Bytes(image.begin() + at, image.begin() + at + 5), (Bytes{1, 2, 3, 4, 1}));
}

// A read, then a write, then a search and a read again check that each call positions the stream
// itself. The final image equals a newly built WAD with only SECOND changed.
TEST(Lumps, WriteAfterReadAndSearchAfterWrite) {
    open_lumps({{"FIRST", {1, 2, 3}}, {"SECOND", {4, 5}}, {"THIRD", {6}}});
    uint8_t buffer[3];
    wad::read_lump(0, buffer, sizeof buffer);
    const uint8_t second[2] = {40, 50};
    EXPECT_EQ(wad::write_lump(1, second, sizeof second), 0);
    EXPECT_EQ(wad::find_lump("THIRD"), 2); // the directory reads right after a write
    uint8_t back[2];
    wad::read_lump(1, back, sizeof back);
    EXPECT_EQ(back[0], 40);
    EXPECT_EQ(back[1], 50);
    EXPECT_EQ(wad::close_wad(), 0);
    const Bytes expected = make_wad({{"FIRST", {1, 2, 3}}, {"SECOND", {40, 50}}, {"THIRD", {6}}});
    EXPECT_EQ(fake::files["doom1.wad"].bytes, expected);
}

// The read leaves the buffer untouched and the write puts nothing, yet both report success.
TEST(Lumps, SizeZeroIsReadAndWrittenAsNothing) {
    open_lumps({{"EMPTY", {}}, {"NEXT", {9}}});
    uint8_t buffer[2] = {7, 7};
    EXPECT_EQ(wad::read_lump(0, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(wad::write_lump(0, buffer, sizeof buffer), 0);
    // The stream stands at the empty lump's position, which is the next lump's first byte.
    EXPECT_EQ(fake::read_byte(wad::wad_file), 9);
}

// The indices are one below the directory, one past its only entry, and the largest int16_t. Each
// call fails, the buffer keeps its 5s, and the image is unchanged byte for byte.
TEST(Lumps, IndicesOutsideTheDirectoryMoveNothing) {
    open_lumps({{"ONLY", {1, 2}}});
    const Bytes before = fake::files["doom1.wad"].bytes;
    uint8_t buffer[4] = {5, 5, 5, 5};
    for (int16_t index : {int16_t(-1), int16_t(1), int16_t(32767)}) {
        EXPECT_EQ(wad::read_lump(index, buffer, sizeof buffer), 1);
        EXPECT_EQ(wad::write_lump(index, buffer, sizeof buffer), 1);
        EXPECT_FALSE(wad::seek_lump(index));
        EXPECT_EQ(entry_name(index), "?");
        EXPECT_EQ(wad::lump_length(index), 0u);
    }
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(wad::close_wad(), 0);
    EXPECT_EQ(fake::files["doom1.wad"].bytes, before);
}

// PASTEND's 8 bytes start 2 bytes before the end of the file, so its first 2 bytes are the last of
// the directory and the other 6 read as 255.
TEST(Lumps, ReadStopsAtTheBufferAndPastTheFileReads255) {
    Bytes image = make_wad({{"BIG", Bytes(6, 1)}, {"PASTEND", {}}});
    // PASTEND (entry 1) claims 8 bytes from 2 bytes before the end of the file.
    set_entry_field(image, 1, wad::LumpEntry::filepos_at, static_cast<uint32_t>(image.size() - 2));
    set_entry_field(image, 1, wad::LumpEntry::size_at, 8);
    fake::files["doom1.wad"].bytes = image;
    ASSERT_EQ(wad::open_wad(), 0);
    uint8_t buffer[5] = {};
    // Only 4 of BIG's 6 bytes are asked for, so buffer[4] keeps its 0.
    wad::read_lump(0, buffer, 4);
    EXPECT_EQ(buffer[3], 1);
    EXPECT_EQ(buffer[4], 0);
    uint8_t tail[8];
    wad::read_lump(1, tail, sizeof tail);
    EXPECT_EQ(tail[2], 255);
    EXPECT_EQ(tail[7], 255);
}

// BIG holds 6 bytes but only 4 are given, so the write is refused and the image is the same as it
// was built.
TEST(Lumps, WriteRefusesALumpLargerThanTheBuffer) {
    open_lumps({{"BIG", Bytes(6, 1)}});
    const uint8_t data[4] = {9, 9, 9, 9};
    EXPECT_EQ(wad::write_lump(0, data, sizeof data), 1);
    wad::close_wad();
    EXPECT_EQ(fake::files["doom1.wad"].bytes, make_wad({{"BIG", Bytes(6, 1)}}));
}

TEST(Lumps, AFailedWriteIsReported) {
    open_lumps({{"ONE", Bytes(3, 1)}});
    fake::writes_left = 0;
    const uint8_t data[3] = {2, 2, 2};
    // write_lump's result is not checked here, because a buffered write can fail later. What this
    // test requires is that close_wad reports it.
    wad::write_lump(0, data, sizeof data); // buffered: the failure shows on close at the latest
    EXPECT_EQ(wad::close_wad(), 1);
}

// The third entry is moved to the last byte of the file and claims 4 bytes, so only 1 of them
// exists.
TEST(Lumps, PartialReadsFromAnOffsetWithinTheLump) {
    Bytes image = make_wad({{"FIRST", {1, 2, 3, 4, 5}}, {"NEXT", {6, 7}}, {"PASTEND", {}}});
    set_entry_field(image, 2, wad::LumpEntry::filepos_at, static_cast<uint32_t>(image.size() - 1));
    set_entry_field(image, 2, wad::LumpEntry::size_at, 4);
    fake::files["doom1.wad"].bytes = image;
    ASSERT_EQ(wad::open_wad(), 0);
    struct Case {
        const char *what;
        int16_t index;
        uint32_t at, n;
        uint32_t supplied;
        Bytes stored; // the first n bytes of the buffer afterwards (it starts as 0xEE)
    };
    // The rows show that a read is bounded by n and not by the lump. Reading from offset 4 of
    // FIRST gives 5 and then NEXT's 6 and 7. Past the file, the 255s fill the buffer but do not
    // count as supplied. A bad index writes nothing, while an offset past 4 GB fills with 255 and
    // supplies 0.
    const Case cases[] = {
        {"the middle of a lump", 0, 1, 3, 3, {2, 3, 4}},
        {"nothing", 0, 2, 0, 0, {}},
        {"on past the lump's end: the caller's bound", 0, 4, 3, 3, {5, 6, 7}},
        {"past the end of the file", 2, 0, 3, 1, {image.back(), 255, 255}},
        {"no such lump", 3, 0, 2, 0, {0xEE, 0xEE}},
        {"a negative index", -1, 0, 2, 0, {0xEE, 0xEE}},
        {"an offset past 4 GB", 0, 0xFFFFFFF8u, 2, 0, {255, 255}},
    };
    for (const Case &c : cases) {
        uint8_t buffer[8];
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(wad::read_lump_part(c.index, c.at, buffer, c.n), c.supplied) << c.what;
        EXPECT_EQ(Bytes(buffer, buffer + c.n), c.stored) << c.what;
        EXPECT_EQ(buffer[c.n], 0xEE) << c.what << ": a byte past n was written";
    }
}

// Fields are little-endian: 02 01 00 00 is 0x102, and a filepos of 0x80000010 keeps its top bit as
// an unsigned value.
TEST(Formats, RecordsDecodeFromTheirBytes) {
    const uint8_t header[] = {'I', 'W', 'A', 'D', 0x02, 0x01, 0, 0, 0x78, 0x56, 0x34, 0x12};
    const wad::WadHeader h = wad::WadHeader::decode(header);
    EXPECT_EQ(h.numlumps, 0x102u);
    EXPECT_EQ(h.infotableofs, 0x12345678u);

    const uint8_t entry[] = {0x10, 0,   0,   0x80, 0xFF, 0xFF, 0xFF, 0xFF,
                             'T',  'H', 'I', 'N',  'G',  'S',  0,    0};
    const wad::LumpEntry e = wad::LumpEntry::decode(entry);
    EXPECT_EQ(e.filepos, 0x80000010u);
    EXPECT_EQ(e.size, 0xFFFFFFFFu);
    EXPECT_EQ(name_of(e), "THINGS");
    uint8_t again[16] = {};
    e.encode(again);
    EXPECT_EQ(Bytes(again, again + 16), Bytes(entry, entry + 16));

    // Reading the thing bytes: 0xFF38 is -200, 0x0140 is 320, 0x5A is 90, 0x0BB9 is 3001 and the
    // flags are 7. set_type(-2) then changes only the two type bytes, to FE FF.
    uint8_t thing[] = {0x38, 0xFF, 0x40, 0x01, 0x5A, 0x00, 0xB9, 0x0B, 0x07, 0x00};
    wad::ThingRecord record(thing);
    EXPECT_EQ(record.x(), -200);
    EXPECT_EQ(record.y(), 320);
    EXPECT_EQ(record.angle(), 90);
    EXPECT_EQ(record.type(), 3001);
    EXPECT_EQ(record.flags(), 7);
    record.set_type(-2);
    EXPECT_EQ(Bytes(thing, thing + 10),
              (Bytes{0x38, 0xFF, 0x40, 0x01, 0x5A, 0x00, 0xFE, 0xFF, 0x07, 0x00}));

    // In the patch header, 0x0140 is 320, 0xC8 is 200, 0xFFFB is the signed -5 and 3 is 3.
    const uint8_t patch[] = {0x40, 0x01, 0xC8, 0x00, 0xFB, 0xFF, 0x03, 0x00};
    const wad::PatchHeader p = wad::PatchHeader::decode(patch);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.leftoffset, -5);
    EXPECT_EQ(p.topoffset, 3);
}
