// The main sequence on the fake platform, from start to exit.
#include "main/sequence.h"

#include "assets/font.h"
#include "main/failure_texts.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/wad_image.h"
#include "wad/wad.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wad_image;
using screen_text::as_drawn;
using screen_text::row_text;

namespace {

// A WAD with two maps and no title lumps, so that the screen holds only text.
void small_wad() {
    // Two maps of three records each. Because no title lumps exist, the graphics screen holds only
    // text. These six records are what make a backup need 60 bytes in the refused-run case.
    // Without a given name, a run settles on doom1.wad, as the later checks of wad::wad_name show.
    fake::files["doom1.wad"].bytes =
        make_wad(maps({things({1, 2001, 3001}), things({3004, 2035, 5})}));
}

// Kept at namespace scope so that a test can read the status and byte counts after run_with
// returns. Each run overwrites it.
episode::Outcome last_outcome; // how the last run_with ended

// Runs the program with these keys; returns the exit status.
int run_with(const std::string &keys, const char *wad_name = nullptr) {
    // Rewinding the key position and clearing the waits lets every run index its waits from zero.
    // Keys the program never reads stay unread.
    fake::keys = keys;
    fake::keys_read = 0;
    fake::waits.clear();
    // A null name leaves the choice of WAD to the run. exit_status turns the outcome into the
    // value a test compares with exit_ok or exit_failed.
    last_outcome = sequence::run(wad_name);
    return sequence::exit_status(last_outcome);
}

// The text rows of the graphics screen at key wait `wait`, as drawn.
std::vector<std::string> rows_at(size_t wait) {
    // Reads the frame recorded at that wait, not the live one. at() throws on a missing wait, so
    // too few waits fail the test instead of reading past the list.
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) {
        // row_text reads 8-pixel text row `row` as the characters it shows.
        rows.push_back(row_text(fake::waits.at(wait).frame.data(), row));
    }
    return rows;
}

// The twelve menu rows as written. expect_rows passes them through as_drawn, so lower case here is
// compared as the upper case the font draws.
const std::vector<std::string> menu = {
    "Welcome to DOOM VARKSHADE\", this program will make DOOM even harder!",
    "",
    "Choose a skill level you want:",
    "",
    " 0. Restore original objects.",
    " 1. VARKSHADE\"1 : All objects are now enemys.",
    " 2. VARKSHADE\"2 : All objects are enemys, but harder.",
    " 3. VARKSHADE\"3 : Even harder.",
    " 4. VARKSHADE\"4 : A bit harder than that.",
    " 5. VARKSHADE\"5 : Almost all enemys are those Big Slime Throwing Demons.",
    " 6. VARKSHADE\"6 : All of em are those Big Slime Throwing Demons now.",
    "-1. MEEKLORN-99 : Makes all enemys turn into barrels.",
};

// `a` is taken by value, so the caller's vector stays as it was. The result is `a` followed by
// `b`.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Clamp, IntoMinusOneToSix) {
    // Values above 6 become 6, and -1 stays. Any other value below 0 becomes 0, so -2 gives 0, not
    // -1.
    const int16_t cases[][2] = {{7, 6},   {100, 6}, {32767, 6}, {6, 6},      {0, 0},
                                {-1, -1}, {-2, 0},  {-50, 0},   {-32768, 0}, {3, 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(sequence::clamp_choice(c[0]), c[1]) << c[0];
    }
}

TEST(Sequence, WithoutAWadShowsTheErrorAndFails) {
    // With no file at all, the run fails in graphics mode 0x13. It shows one error row, waits for
    // no key and leaves no file handle open.
    EXPECT_EQ(run_with(""), sequence::exit_failed);
    EXPECT_EQ(fake::mode, 0x13);
    EXPECT_EQ(row_text(fake::frame, 0), as_drawn("Error opening .WAD file."));
    EXPECT_EQ(row_text(fake::frame, 1), "");
    EXPECT_TRUE(fake::waits.empty());
    EXPECT_EQ(fake::open_handles(), 0);
}

// Compares the rows at a wait with the texts expected there. The progress line draws each
// number over the last, so its row is checked by its end, written as "*? Done.".
void expect_rows(const std::vector<std::string> &rows, const std::vector<std::string> &texts,
                 const std::string &what) {
    // Rows past the end of `texts` are expected empty.
    ASSERT_EQ(rows.size(), 25u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string text = i < texts.size() ? texts[i] : "";
        // A leading '*' compares only the row's end. For example, "*? Done." passes any row ending
        // in as_drawn("? Done."), whatever digits the overdrawn numbers left before it.
        if (!text.empty() && text[0] == '*') {
            const std::string end = as_drawn(text.substr(1));
            EXPECT_TRUE(rows[i].size() >= end.size() &&
                        rows[i].compare(rows[i].size() - end.size(), end.size(), end) == 0)
                << what << ", row " << i << ": " << rows[i];
        } else {
            EXPECT_EQ(rows[i], as_drawn(text)) << what << ", row " << i;
        }
    }
}

// The expected screen is the 12 menu rows, the prompt with the typed number on row 12, then
// after_prompt from row 13. 9 is above the range and gets the warning lines; -20 clamps to 0 and
// reads like 0. An empty entry gives -1, as read_number does for a bare Enter, and so does "-7".
TEST(Sequence, MenuPromptAndTheMessagesOfEachChoice) {
    // The WAD has E1M1 and E1M2 only: the line before "Completed" names the others.
    const std::string skipped = "Not in this WAD, skipped: E1M3 E1M4 E1M5 E1M6 E1M7 E1M8 E1M9";
    const std::string closing = "Completed. Have fun!";
    struct Case {
        std::string typed;
        std::vector<std::string> after_prompt;
    };
    const Case cases[] = {
        {"3",
         {"", "Changing Levels.", "Restoring original objects.", "*? Done.", "Making them harder.",
          "*? Done.", skipped, closing}},
        {"9",
         {"", "If you even TRY to tell me that you can beat DOOM without cheating",
          "on THIS setting, you are a liar.", "Restoring original objects.", "*? Done.",
          "Making them harder.", "*? Done.", skipped, closing}},
        {"0",
         {"", "Changing Levels.", "Restoring original objects.", "*? Done.", skipped, closing}},
        {"-20",
         {"", "Changing Levels.", "Restoring original objects.", "*? Done.", skipped, closing}},
        // "-" and one more character read as -1, whatever the character.
        {"-7",
         {"", "Changing Levels.", "Restoring original objects.", "*? Done.", "Making them easy.",
          "*? Done.", skipped, closing}},
        {"",
         {"", "Changing Levels.", "Restoring original objects.", "*? Done.", "Making them easy.",
          "*? Done.", skipped, closing}},
    };
    for (const Case &c : cases) {
        fake::files.clear();
        small_wad();
        // Enter ends the entry, and "x" and "y" answer the two closing waits. So the waits are the
        // typed keys, Enter and those two: for "3" that is 4.
        EXPECT_EQ(run_with(c.typed + "\rxy"), sequence::exit_ok) << c.typed;
        // The typed keys and Enter, the wait after the closing lines, the closing screen.
        ASSERT_EQ(fake::waits.size(), c.typed.size() + 3);
        std::vector<std::string> expected =
            plus(plus(menu, {"Enter a number : " + c.typed}), c.after_prompt);
        expected.resize(25);
        // Row 23 holds the title's text at column 59. Row 24 holds the last closing line.
        expected[23] = std::string(59, ' ') + "QIRN"; // the title's, drawn without its pictures
        expected[24] = "Read KVELDAR.DOC for the settings and how to undo them.";
        // The next-to-last wait is the one after the closing lines, still on the graphics screen.
        // The last wait is on the closing screen in text mode 3.
        expect_rows(rows_at(fake::waits.size() - 2), expected, "typed " + c.typed);
        EXPECT_EQ(fake::waits.back().mode, 3);
        EXPECT_EQ(fake::mode, 3);
        EXPECT_EQ(std::memcmp(fake::text, assets::closing_screen_image, 4000), 0);
        EXPECT_EQ(fake::open_handles(), 0);
    }
}

// 30 records in each of nine maps push the output far enough down that row 24 is reached by
// placement, not by the flow of lines.
TEST(Sequence, TheLastClosingLineIsOnRow24WhereverTheCursorStood) {
    // Nine maps of 30 records push the cursor well down before the closing lines.
    std::vector<Bytes> records(9, things(std::vector<int16_t>(30, 2001)));
    fake::files["doom1.wad"].bytes = make_wad(maps(records));
    EXPECT_EQ(run_with("6\rxy"), sequence::exit_ok);
    const std::vector<std::string> rows = rows_at(fake::waits.size() - 2);
    EXPECT_EQ(rows[24], as_drawn("Read KVELDAR.DOC for the settings and how to undo them."));
    // With all nine maps there, "Completed" follows the progress line directly.
    EXPECT_EQ(rows[19].substr(3), as_drawn("? Done."));
    EXPECT_EQ(rows[20], as_drawn("Completed. Have fun!"));
}

TEST(Sequence, AnExtendedKeySatisfiesBothClosingWaits) {
    small_wad();
    // The zero byte and the byte after it each end one closing wait. So "2", Enter and those two
    // make four bytes read in all.
    EXPECT_EQ(run_with(std::string("2\r\0H", 4)), sequence::exit_ok);
    EXPECT_EQ(fake::keys_read, 4u);
    EXPECT_EQ(fake::mode, 3);
}

TEST(Sequence, ARefusedRunSaysWhyAndFails) {
    // A 7-byte KVELDAR.BAK cannot match the 60 bytes these two maps need. The run refuses before
    // the menu, leaves the WAD's bytes as they were and records both sizes in the outcome.
    small_wad();
    fake::files["KVELDAR.BAK"].bytes = Bytes(7, 0);
    const Bytes before = fake::files["doom1.wad"].bytes;
    EXPECT_EQ(run_with("3\r"), sequence::exit_failed);
    EXPECT_TRUE(fake::waits.empty()); // refused before the menu
    EXPECT_EQ(fake::mode, 0x13);
    EXPECT_EQ(row_text(fake::frame, 2),
              as_drawn("Error: KVELDAR.BAK does not fit this WAD: it holds 7 bytes, the maps"));
    EXPECT_EQ(row_text(fake::frame, 3),
              as_drawn("of this WAD need 60. It may belong to another WAD or be cut short."));
    EXPECT_EQ(row_text(fake::frame, 4), as_drawn("Nothing was changed."));
    EXPECT_EQ(fake::files["doom1.wad"].bytes, before);
    EXPECT_EQ(fake::open_handles(), 0);
    EXPECT_EQ(last_outcome.status, episode::Status::backup_mismatch);
    EXPECT_EQ(last_outcome.backup_bytes_found, 7u);
    EXPECT_EQ(last_outcome.backup_bytes_needed, 60u);
    EXPECT_FALSE(last_outcome.maps_written);
    EXPECT_FALSE(fake::maps_written);
}

TEST(Sequence, AWadWithoutTheNineMapsIsRefusedBeforeTheBackupAndTheMenu) {
    // A WAD with every map and no title lumps: what the title's own searches print.
    std::vector<Bytes> nine(9, things({3001}));
    fake::files["doom1.wad"].bytes = make_wad(maps(nine));
    ASSERT_EQ(run_with("0\rxy"), sequence::exit_ok);
    const std::string title_console = fake::console;

    fake::reset();
    const Bytes doom2 = make_wad({{"MAP01", {}}, {"THINGS", things({1, 3001})}, {"MAP02", {}}});
    fake::files["doom1.wad"].bytes = doom2;
    EXPECT_EQ(run_with("3\r"), sequence::exit_failed);
    EXPECT_TRUE(fake::waits.empty());
    EXPECT_EQ(fake::mode, 0x13);
    EXPECT_EQ(row_text(fake::frame, 2),
              as_drawn("Error: this WAD holds no map E1M1 to E1M9 (it may be a DOOM II WAD)."));
    EXPECT_EQ(row_text(fake::frame, 3), as_drawn("Nothing was changed."));
    // Only the WAD remains, so the refusal came before any backup was made.
    EXPECT_EQ(fake::files.size(), 1u) << "no KVELDAR.BAK";
    EXPECT_EQ(fake::files["doom1.wad"].bytes, doom2);
    EXPECT_EQ(fake::console, title_console) << "the check searched aloud";
    EXPECT_EQ(last_outcome.status, episode::Status::no_maps);
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(Sequence, TheFailureReportSaysHowTheRunEnded) {
    EXPECT_EQ(run_with(""), sequence::exit_failed);
    EXPECT_EQ(last_outcome.status, episode::Status::no_wad);
    EXPECT_STREQ(wad::wad_name, nullptr);

    // The files from the first run are kept. The second run finds doom1.wad and writes its maps.
    small_wad();
    EXPECT_EQ(run_with("2\rxy"), sequence::exit_ok);
    EXPECT_EQ(last_outcome.status, episode::Status::ok);
    EXPECT_EQ(last_outcome.file_failure.file, nullptr);
    EXPECT_TRUE(last_outcome.maps_written);
    EXPECT_TRUE(fake::maps_written);
    EXPECT_STREQ(wad::wad_name, "doom1.wad");

    fake::files["given.wad"].bytes = fake::files["doom1.wad"].bytes;
    // A read-only WAD given by name ends as no_wad. Clearing maps_written first makes the later
    // check about this run alone.
    fake::files["given.wad"].read_only = true;
    fake::maps_written = false;
    EXPECT_EQ(run_with("2\rxy", "given.wad"), sequence::exit_failed);
    EXPECT_EQ(last_outcome.status, episode::Status::no_wad);
    EXPECT_FALSE(last_outcome.maps_written);
    EXPECT_FALSE(fake::maps_written);
}

TEST(Sequence, AFailedWadWriteIsNotReportedAsSuccess) {
    small_wad();
    // The backup is both maps' records in order. It matches the WAD, so the run gets past the
    // backup check and fails only when writing.
    Bytes backup = things({1, 2001, 3001});
    const Bytes second = things({3004, 2035, 5});
    backup.insert(backup.end(), second.begin(), second.end());
    fake::files["KVELDAR.BAK"].bytes = backup;
    // With no writes left, every write fails.
    fake::writes_left = 0; // the disk takes no byte more
    EXPECT_EQ(run_with("4\r"), sequence::exit_failed);
    EXPECT_EQ(fake::mode, 0x13);
    std::string shown;
    for (int row = 0; row < 25; ++row) {
        shown += row_text(fake::frame, row) + "\n";
    }
    // The three error rows are found in the joined screen text, each ended by a newline, so their
    // row numbers do not matter.
    EXPECT_NE(shown.find(as_drawn("Error writing doom1.wad: disk error.") + "\n" +
                         as_drawn("The maps may be half changed: run KVELDAR again to restore "
                                  "them") +
                         "\n" + as_drawn("from KVELDAR.BAK.")),
              std::string::npos)
        << shown;
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(Sequence, BothPassesShowTheSameProgressNumbers) {
    // Each pass draws its numbers over one another on one row; the same numbers leave the
    // same pixels.
    std::vector<Bytes> records;
    for (int j = 0; j < 9; ++j) {
        // The maps hold 0, 3, ..., 24 records, 108 in all, so the progress numbers change many
        // times within each pass.
        records.push_back(things(std::vector<int16_t>(static_cast<size_t>(j * 3), 2001)));
    }
    fake::files["doom1.wad"].bytes = make_wad(maps(records));
    ASSERT_EQ(run_with("3\rxy"), sequence::exit_ok);
    const std::vector<uint8_t> &frame = fake::waits.at(fake::waits.size() - 2).frame;
    // Row 12 holds the prompt, row 13 is empty, rows 14 and 15 hold "Changing Levels." and
    // "Restoring original objects.", and row 16 holds the first progress line. Row 17 holds
    // "Making them harder." and row 18 the second progress line.
    const int restore_row = 16, transform_row = 18; // below "Restoring..." and "Making..."
    ASSERT_EQ(row_text(frame.data(), restore_row + 1), as_drawn("Making them harder."));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The two progress bands must match pixel for pixel, which holds only if both passes
            // drew the same numbers in the same order.
            ASSERT_EQ(frame[(8 * restore_row + y) * 320 + x],
                      frame[(8 * transform_row + y) * 320 + x])
                << x << "," << y;
        }
    }
    // Both passes end at 100.
    EXPECT_TRUE(screen_text::shows_text(frame.data(), 0, restore_row, "100? Done."));
}

TEST(Sequence, TheTitleAndEachProgressValueAreShownWithoutAKeyWait) {
    std::vector<Bytes> records;
    for (int j = 0; j < 9; ++j) {
        records.push_back(things(std::vector<int16_t>(static_cast<size_t>(j * 3), 2001)));
    }
    fake::files["doom1.wad"].bytes = make_wad(maps(records));
    fake::shows.clear();
    ASSERT_EQ(run_with("3\rxy"), sequence::exit_ok);
    // The title, before the first key wait.
    ASSERT_FALSE(fake::shows.empty());
    // The first frame shown without a key wait is the title, shown before any key is read.
    EXPECT_EQ(fake::shows[0].after_waits, 0u);
    EXPECT_TRUE(screen_text::shows_text(fake::shows[0].frame.data(), 59, 23, "QIRN"));
    // Each pass's progress line (its numbers drawn over one another) changes from one show
    // to the next, and the last one shown stands on the screen at the closing wait.
    const int restore_row = 16, transform_row = 18;
    const std::vector<uint8_t> &closing = fake::waits.at(fake::waits.size() - 2).frame;
    // A text row's band is its 8 pixel rows of 320 bytes.
    auto band = [](const std::vector<uint8_t> &frame, int row) {
        return std::vector<uint8_t>(frame.begin() + 8 * row * 320,
                                    frame.begin() + 8 * (row + 1) * 320);
    };
    for (int row : {restore_row, transform_row}) {
        std::vector<std::vector<uint8_t>> shown;
        for (size_t i = 1; i < fake::shows.size(); ++i) {
            const std::vector<uint8_t> line = band(fake::shows[i].frame, row);
            // All-zero bands and repeats of the previous band are skipped, so only distinct
            // consecutive progress states are counted.
            if (line != std::vector<uint8_t>(line.size(), 0) &&
                (shown.empty() || line != shown.back())) {
                shown.push_back(line);
            }
        }
        EXPECT_GT(shown.size(), 9u) << row; // at least one value per map
        EXPECT_TRUE(!shown.empty() && shown.back() == band(closing, row)) << row;
    }
    for (size_t i = 1; i < fake::shows.size(); ++i) {
        // Every later show comes after exactly two waits, so none happens once the closing waits
        // begin.
        EXPECT_EQ(fake::shows[i].after_waits, 2u) << i; // after the number and its Enter
    }
}

// Every way to fail has words, on the screen where a run draws them and in the host's line
// on standard error, and they name what failed: the file a failed operation was on, else
// what the kind is about. A kind added without its case here fails the test.
TEST(FailureTexts, EveryFailureHasWordsThatNameWhatFailed) {
    using episode::Status;
    struct Case {
        Status status;
        const char *screen; // a word the screen's words hold (nullptr: the screen has none)
        const char *line;   // a word the host's line holds
        bool file_words;    // after a failed file operation, both name the file instead
    };
    const Case cases[] = {
        {Status::no_maps, "E1M1 to E1M9", "/games/doom1.wad", false},
        {Status::things_too_big, "1000 objects", "/games/doom1.wad", false},
        {Status::things_misplaced, "damaged", "/games/doom1.wad", false},
        {Status::backup_unreadable, "KVELDAR.BAK", "KVELDAR.BAK", true},
        {Status::backup_read_failed, "KVELDAR.BAK", "KVELDAR.BAK", true},
        {Status::backup_mismatch, "KVELDAR.BAK", "/games/KVELDAR.BAK", false},
        {Status::backup_not_created, "KVELDAR.BAK", "KVELDAR.BAK", true},
        {Status::wad_write_failed, "WAD", "WAD", true},
        {Status::backup_foreign, "KVELDAR.BAK", "/games/KVELDAR.BAK", false},
        {Status::wad_unreadable, "WAD", "WAD", true},
        {Status::wad_read_failed, "WAD", "WAD", true},
        {Status::map_damaged, "map E1M", "/games/doom1.wad", false},
        {Status::addon_foreign, "made by KVELDAR", "add-on", false},
        {Status::addon_unreadable, "add-on", "add-on", true},
        {Status::addon_not_written, "add-on", "add-on", true},
        {Status::addon_not_removed, "add-on", "add-on", true},
        {Status::no_wad, ".WAD", "/games", false},
        {Status::wad_not_found, ".WAD", "/games", false},
        {Status::wad_not_opened, ".WAD", "/games", false},
        {Status::no_wad_anywhere, ".WAD", "/games", false},
        {Status::report_not_opened, nullptr, "/games", false},
        {Status::report_too_long, nullptr, "report", false},
        {Status::report_stopped, nullptr, "report", false},
    };
    // The host's names for its line. The screen's words get empty names, so they hold no path.
    const failure_texts::Names host_names = {"/games", nullptr, "/games/doom1.wad",
                                             "/games/KVELDAR.BAK"};
    // Status 0 is left out, since a zeroed outcome gives no words, as the end of this test checks.
    // Each later status up to count must have a case, or the ASSERT stops the test.
    for (int k = 1; k < static_cast<int>(Status::count); ++k) {
        const Status status = static_cast<Status>(k);
        const Case *found = nullptr;
        for (const Case &c : cases) {
            // If a status is listed twice, the last entry wins.
            found = c.status == status ? &c : found;
        }
        ASSERT_NE(found, nullptr) << "no case for Status " << k;
        for (bool file_known : {false, true}) {
            episode::Outcome outcome = {};
            outcome.status = status;
            if (file_known) {
                // A failed write on WAD.$$$ stands for a failed file operation. Only cases with
                // file_words must then name that file instead of their own word.
                outcome.file_failure = {"WAD.$$$", platform::Failed::write, fake::io_error};
            }
            failure_texts::Names names = host_names;
            if (file_known) {
                names.file = "/games/WAD.$$$";
            }
            char screen[512];
            char line[512];
            // The end pointer is the last byte of the buffer, where the terminator may go. The
            // true flag asks for the screen's form.
            failure_texts::words(screen, screen + sizeof screen - 1, outcome, {}, true);
            failure_texts::words(line, line + sizeof line - 1, outcome, names, false);
            const std::string what = std::to_string(k) + (file_known ? " on a file" : "");
            const bool on_file = file_known && found->file_words;
            if (found->screen == nullptr) {
                EXPECT_STREQ(screen, "") << what;
            } else {
                EXPECT_NE(std::string(screen).find(on_file ? "WAD.$$$" : found->screen),
                          std::string::npos)
                    << what << ": " << screen;
            }
            EXPECT_NE(std::string(line).find(on_file ? "/games/WAD.$$$" : found->line),
                      std::string::npos)
                << what << ": " << line;
            if (on_file) {
                // The failure recorded is a write, so the host's line must say "writing".
                EXPECT_NE(std::string(line).find("writing"), std::string::npos) << line;
            }
        }
    }
    episode::Outcome ok = {};
    char text[16];
    // A zeroed outcome writes only the terminator, so 16 bytes are enough.
    failure_texts::words(text, text + sizeof text - 1, ok, host_names, true);
    EXPECT_STREQ(text, "");
}

// The formatter fills in the placeholders and keeps to its room.
TEST(FailureTexts, TheFormatterKeepsToItsRoom) {
    failure_texts::Fill fill = {};
    fill.file = "a\"b?c\td.wad";
    fill.failed = platform::Failed::rename;
    fill.reason = "Why?";
    char text[64];
    // For a rename, "%v" gives "renaming", "%t" gives " to KVELDAR.BAK" and "%r" gives ": " and
    // the reason. The file name is copied as it is.
    failure_texts::format(text, text + sizeof text - 1, "%v %f%t failed%r.", fill);
    EXPECT_STREQ(text, "renaming a\"b?c\td.wad to KVELDAR.BAK failed: Why?.");
    fill.for_screen = true;
    // For the screen, the quote, '?' and tab in the name and reason become spaces.
    failure_texts::format(text, text + sizeof text - 1, "%f%r", fill);
    EXPECT_STREQ(text, "a b c d.wad: Why ");
    char room[8];
    std::memset(room, 'x', sizeof room);
    // With room+5 as the end, five characters fit and the terminator goes at room[5]. The returned
    // end is room+5, and room[6] is left untouched.
    const char *end = failure_texts::format(room, room + 5, "%f", fill);
    EXPECT_EQ(end, room + 5);
    EXPECT_STREQ(room, "a b c");
    EXPECT_EQ(room[6], 'x');
}

TEST(Sequence, RefusalTextsUseOnlyWhatTheFontDraws) {
    using episode::Status;
    std::vector<std::string> texts;
    const Status statuses[] = {
        Status::no_maps,           Status::things_too_big,     Status::things_misplaced,
        Status::backup_unreadable, Status::backup_read_failed, Status::backup_not_created,
        Status::wad_write_failed,  Status::backup_foreign,     Status::wad_unreadable,
        Status::wad_read_failed,   Status::map_damaged,        Status::addon_foreign,
        Status::addon_unreadable,  Status::addon_not_written,  Status::addon_not_removed};
    // Without a failed file operation behind them, and with one of each kind.
    episode::Outcome outcome = {};
    // Each refusal status without a file failure, then each again with every kind of failed
    // operation.
    for (Status status : statuses) {
        outcome.status = status;
        texts.push_back(sequence::refusal_text(outcome));
    }
    for (platform::Failed failed :
         {platform::Failed::open, platform::Failed::read, platform::Failed::write,
          platform::Failed::flush, platform::Failed::close, platform::Failed::rename,
          platform::Failed::remove}) {
        outcome.file_failure = {"KVELDAR.$$$", failed, fake::io_error};
        for (Status status : statuses) {
            outcome.status = status;
            texts.push_back(sequence::refusal_text(outcome));
        }
    }
    outcome = {};
    // The widest sizes a backup can have and nine maps of 1000 records can need.
    outcome.status = Status::backup_mismatch;
    outcome.backup_bytes_found = 4294967295u;
    outcome.backup_bytes_needed = 90000;
    texts.push_back(sequence::refusal_text(outcome));
    EXPECT_NE(texts.back().find(" 4294967295 bytes"), std::string::npos);
    EXPECT_NE(texts.back().find(" 90000. "), std::string::npos);
    // One bit for each map E1M1 to E1M9. 0x1FF sets all nine, so all are named after a leading
    // newline.
    texts.push_back(sequence::skipped_maps_text(0x1FF));
    EXPECT_EQ(texts.back(),
              "\nNot in this WAD, skipped: E1M1 E1M2 E1M3 E1M4 E1M5 E1M6 E1M7 E1M8 E1M9");
    for (const std::string &text : texts) {
        ASSERT_FALSE(text.empty());
        size_t column = 0;
        for (char c : text) {
            if (c == '\n') {
                column = 0;
                continue;
            }
            // A character passes if it is a space or has a glyph. '"' and '?' are refused here
            // even though glyph_index finds them.
            const bool drawn =
                c == ' ' || (c != '"' && c != '?' && as_drawn(std::string(1, c)) != "");
            EXPECT_TRUE(drawn) << "'" << c << "' in: " << text;
            // Each line may hold at most 79 characters, since the column count after a character
            // must stay below 80.
            EXPECT_LT(++column, 80u) << text;
        }
    }
    // A zeroed outcome and an empty map mask both give empty text.
    EXPECT_STREQ(sequence::refusal_text(episode::Outcome{}), "");
    EXPECT_STREQ(sequence::skipped_maps_text(0), "");
}
