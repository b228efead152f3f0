// End to end: kveldar-headless --report on the Freedoom WAD and on built WADs, its counts
// against counts made here from the records, its text against its JSON.
#include "support/headless_run.h"
#include "support/wad_image.h"
#include "wad/doom.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

using namespace headless_run;
using wad::ThingRecord;

namespace {

// ---- A small JSON reader, enough for the report ---------------------------------------

struct Json {
    // One struct stands for any JSON value, and `type` says which members hold it: `value` holds a
    // number, or 1 or 0 for a boolean; `text` holds a string; `items` holds an array; `fields` and
    // `order` hold an object.
    enum Type { null, boolean, number, string, array, object } type = null;
    double value = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    // `fields` is sorted by key, so this keeps the written order for tests that walk an object's
    // keys in the report's own order.
    std::vector<std::string> order; // the object's keys as written

    // A missing key, or a lookup on a value that is not an object, returns one shared null Json.
    // Chains like side["monsters"][name] therefore never throw, and a missing number reads as 0
    // with type null.
    const Json &operator[](const std::string &key) const {
        static const Json none;
        const auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
};

// A recursive-descent reader over `s`, which is held by reference and must outlive the reader;
// `at` is the cursor. Errors are recorded as gtest failures rather than thrown, so a malformed
// report fails the test while parsing goes on.
struct JsonReader {
    const std::string &s;
    size_t at = 0;

    void space() {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) {
            ++at;
        }
    }
    // Skips whitespace, then consumes `c` only if it comes next. Callers use it both to require a
    // character (wrapped in EXPECT_TRUE) and to skip an optional comma.
    bool take(char c) {
        space();
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Reads a quoted string with no escape handling. A backslash is recorded as a failure but is
    // still copied.
    std::string quoted() {
        std::string out;
        EXPECT_TRUE(take('"'));
        while (at < s.size() && s[at] != '"') {
            EXPECT_NE(s[at], '\\') << "the report has no escapes";
            out += s[at++];
        }
        // Steps over the closing quote. On text with no closing quote, `at` ends one past
        // s.size(), and every later `at < s.size()` check stops there.
        ++at;
        return out;
    }
    // Dispatches on the first non-space character. Commas are optional here, so "[1 2]" reads as
    // two items.
    Json value() {
        Json v;
        space();
        if (at >= s.size()) {
            ADD_FAILURE() << "JSON ends early";
        } else if (s[at] == '{') {
            v.type = Json::object;
            ++at;
            // The end-of-text check stops a truncated object from looping forever once take('}')
            // can no longer succeed.
            while (!take('}') && at < s.size()) {
                const std::string key = quoted();
                EXPECT_TRUE(take(':'));
                // A repeated key is recorded as a failure, and its later value replaces the
                // earlier one.
                EXPECT_EQ(v.fields.count(key), 0u) << key;
                v.order.push_back(key);
                v.fields[key] = value();
                take(',');
            }
        } else if (s[at] == '[') {
            v.type = Json::array;
            ++at;
            while (!take(']') && at < s.size()) {
                v.items.push_back(value());
                take(',');
            }
        } else if (s[at] == '"') {
            v.type = Json::string;
            v.text = quoted();
        } else if (s.compare(at, 4, "true") == 0 || s.compare(at, 5, "false") == 0) {
            v.type = Json::boolean;
            v.value = s[at] == 't';
            at += s[at] == 't' ? 4 : 5;
        } else {
            v.type = Json::number;
            size_t used = 0;
            // `used` is the number of characters the number took, so `at` moves past exactly
            // those.
            v.value = std::stod(s.substr(at), &used);
            at += used;
        }
        return v;
    }
};

// The text must hold one value with nothing but whitespace after it, so a trailing newline passes.
Json parse_json(const std::string &text) {
    JsonReader reader{text};
    Json v = reader.value();
    reader.space();
    EXPECT_EQ(reader.at, text.size()) << "one object, nothing after it";
    return v;
}

// ---- Counting here, from the records ---------------------------------------------------

struct Counts {
    // Keyed by the table's monster names; only names actually seen appear.
    std::map<std::string, uint32_t> monsters;
    // Every counter is preset to zero, so a category with no things is still compared against the
    // report.
    std::map<std::string, uint32_t> other; // by the JSON's keys
};

// `records` is `n` packed THINGS records of ThingRecord::bytes each.
Counts count_records(const uint8_t *records, size_t n) {
    Counts c;
    for (const char *key :
         {"monster_total", "hit_points", "items", "weapons", "keys", "player_starts",
          "deathmatch_starts", "teleport_destinations", "barrels", "other"}) {
        c.other[key] = 0;
    }
    for (size_t k = 0; k < n; ++k) {
        const uint8_t *r = records + ThingRecord::bytes * k;
        const int16_t type = wad::read_s16(r, ThingRecord::type_at);
        const int16_t flags = wad::read_s16(r, ThingRecord::flags_at);
        // Player and deathmatch starts are counted before the flags test, so they count whatever
        // their flags are.
        if (type >= 1 && type <= 4) {
            ++c.other["player_starts"];
            continue;
        }
        if (type == 11) {
            ++c.other["deathmatch_starts"];
            continue;
        }
        if ((flags & 4) == 0 || (flags & 16) != 0) {
            continue; // not on Ultra-Violence in single player
        }
        // The kinds, names and spawn health from the program's table of thing types.
        const int thing = doom::find(type);
        // A type missing from the table (find returns a negative index) counts as "other". So does
        // any kind the switch does not list.
        switch (thing < 0 ? doom::Kind::other : doom::things[thing].kind) {
        case doom::Kind::monster:
            ++c.monsters[doom::things[thing].name];
            ++c.other["monster_total"];
            // Sums spawn health per placed monster; for example, two monsters of health 20 add 40.
            c.other["hit_points"] += doom::things[thing].health;
            break;
        case doom::Kind::item:
            ++c.other["items"];
            break;
        case doom::Kind::weapon:
            ++c.other["weapons"];
            break;
        case doom::Kind::key:
            ++c.other["keys"];
            break;
        case doom::Kind::teleport_destination:
            ++c.other["teleport_destinations"];
            break;
        case doom::Kind::barrel:
            ++c.other["barrels"];
            break;
        default:
            ++c.other["other"];
            break;
        }
    }
    return c;
}

// Compares in both directions. Every local counter and monster name is checked against the JSON
// side, then every monster name in the JSON is checked back, so a name that the records never
// produce must read 0. A key missing from the JSON reads as 0.
void expect_side(const Json &side, const Counts &counts, const std::string &what) {
    for (const auto &[key, value] : counts.other) {
        EXPECT_EQ(side[key].value, value) << what << " " << key;
    }
    for (const auto &[name, value] : counts.monsters) {
        EXPECT_EQ(side["monsters"][name].value, value) << what << " " << name;
    }
    for (const auto &[name, value] : side["monsters"].fields) {
        const auto it = counts.monsters.find(name);
        EXPECT_EQ(value.value, it == counts.monsters.end() ? 0u : it->second)
            << what << " " << name;
    }
}

// ---- Running the report -----------------------------------------------------------------

fs::path scratch_root; // the test's scratch folder

// A WAD folder in a fresh scratch folder.
fs::path wad_folder() {
    // Remembered so that run_args writes its out and err files beside the WAD folder rather than
    // inside it.
    scratch_root = scratch();
    fs::create_directories(scratch_root / "wad");
    return scratch_root / "wad";
}

// Runs kveldar-headless with args in dir (standard input empty); its output goes to files in
// the test's scratch folder, which holds dir.
Outcome run_args(const fs::path &dir, const std::string &args) {
    // Keeping the output files outside `dir` stops them from showing up in folder_bytes snapshots
    // of `dir`.
    const fs::path outputs = scratch_root;
    // Standard input comes from /dev/null, so any prompt sees end of input at once.
    // KVELDAR_HEADLESS is pasted in as a string literal.
    const std::string command = "cd '" + dir.string() + "' && '" KVELDAR_HEADLESS "' " + args +
                                " < /dev/null > '" + (outputs / "out").string() + "' 2> '" +
                                (outputs / "err").string() + "'";
    const int raw = std::system(command.c_str());
    // A process that did not exit normally, such as one killed by a signal, gets status -1.
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}, {}, 0};
    const Bytes out = read_file(outputs / "out");
    run.out.assign(out.begin(), out.end());
    const Bytes err = read_file(outputs / "err");
    run.err.assign(err.begin(), err.end());
    return run;
}

// A filename-to-contents snapshot of one folder level. Comparing two snapshots catches added,
// removed or changed files.
std::map<std::string, Bytes> folder_bytes(const fs::path &dir) {
    std::map<std::string, Bytes> files;
    for (const auto &entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

// The text's rows by block title: label -> (before, now).
std::map<std::string, std::map<std::string, std::pair<uint32_t, uint32_t>>>
text_blocks(const std::string &text) {
    // A block's title is the first word of a line containing "before ->     now". Rows are lines
    // that start with two spaces and contain " -> ". Rows seen before any title go under "".
    std::map<std::string, std::map<std::string, std::pair<uint32_t, uint32_t>>> blocks;
    std::string block;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // When there is no final newline, the last line is still read, and `start` reaching the
        // end stops the loop.
        start = end == std::string::npos ? text.size() : end + 1;
        const size_t arrow = line.find(" -> ");
        if (line.rfind("  ", 0) == 0 && arrow != std::string::npos) {
            size_t label_end = arrow;
            // The label ends where the digits before the arrow begin. For "  hit points   120 ->
            // 300", the label is "hit points" once trailing spaces are trimmed, with before 120
            // and now 300.
            while (std::isdigit(static_cast<unsigned char>(line[label_end - 1]))) {
                --label_end;
            }
            std::string label = line.substr(2, label_end - 2);
            label.erase(label.find_last_not_of(' ') + 1);
            blocks[block][label] = {std::stoul(line.substr(label_end, arrow - label_end)),
                                    std::stoul(line.substr(arrow + 4))};
        } else if (line.find("before ->     now") != std::string::npos) {
            block = line.substr(0, line.find(' '));
        }
    }
    return blocks;
}

// The JSON's key for a text row.
std::string key_of(const std::string &label) {
    // Three labels differ from their keys. Every other label maps by turning spaces into
    // underscores, so "player starts" becomes "player_starts".
    static const std::map<std::string, std::string> named = {
        {"monsters", "monster_total"}, {"hit points", "hit_points"}, {"other objects", "other"}};
    if (named.count(label) != 0) {
        return named.at(label);
    }
    std::string key = label;
    for (char &c : key) {
        c = c == ' ' ? '_' : c;
    }
    return key;
}

void expect_text_matches(const std::map<std::string, std::pair<uint32_t, uint32_t>> &rows,
                         const Json &sides, const std::string &what) {
    size_t rows_seen = 0;
    for (const char *side : {"before", "now"}) {
        const Json &j = sides[side];
        // One row is expected per monster name plus one per side key other than "monsters" itself,
        // which is why 1 is subtracted. The check runs for both sides.
        EXPECT_EQ(j["monsters"].fields.size() + j.fields.size() - 1, rows.size()) << what;
    }
    for (const auto &[label, values] : rows) {
        // A label is treated as a monster when the before side's monsters object has it; otherwise
        // key_of maps it to a counter.
        const bool monster = sides["before"]["monsters"].fields.count(label) != 0;
        const Json &before =
            monster ? sides["before"]["monsters"][label] : sides["before"][key_of(label)];
        const Json &now = monster ? sides["now"]["monsters"][label] : sides["now"][key_of(label)];
        // ASSERT returns from this helper, so a label the JSON lacks ends the row checks for this
        // block.
        ASSERT_EQ(before.type, Json::number) << what << " " << label;
        EXPECT_EQ(before.value, values.first) << what << " " << label;
        EXPECT_EQ(now.value, values.second) << what << " " << label;
        ++rows_seen;
    }
    // A parse that found only a few rows, or none, fails here instead of passing vacuously.
    EXPECT_GT(rows_seen, 10u) << what;
}

} // namespace

// Applies setting 3 through a normal run, then deletes everything but the WAD and its backup, so
// the snapshot holds only those two files.
TEST(HeadlessReport, FreedoomAfterSetting3CountsWhatTheRecordsHoldAndChangesNothing) {
    const fs::path dir = wad_folder();
    write_file(dir / "doom1.wad", freedoom());
    ASSERT_EQ(run_in(dir, "3\r\n\n\n").status, 0);
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != "doom1.wad" && entry.path().filename() != "KVELDAR.BAK") {
            fs::remove(entry.path());
        }
    }
    const auto files = folder_bytes(dir);
    const Bytes &wad = files.at("doom1.wad");
    const Bytes &backup = files.at("KVELDAR.BAK");

    // The JSON run names the folder from its parent, and the text run is started inside it, so
    // both ways of finding the WAD are exercised.
    const Outcome json_run = run_args(dir.parent_path(), "--report=json wad");
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    EXPECT_EQ(json_run.err, "");
    const Outcome text_run = run_args(dir, "--report");
    ASSERT_EQ(text_run.status, 0) << text_run.err;
    EXPECT_EQ(folder_bytes(dir), files) << "a report changed the folder";

    const Json report = parse_json(json_run.out);
    EXPECT_EQ(report["backup"].value, 1);
    EXPECT_EQ(report["counted"].text, "ultra-violence, single player");
    ASSERT_EQ(report["maps"].items.size(), 9u);
    const auto lumps = wad_image::things_lumps(wad);
    ASSERT_EQ(lumps.size(), 9u);
    // The backup is read as each map's original records back to back in map order. `saved` is
    // where the next map's records start.
    size_t saved = 0;
    Counts all_before, all_now;
    const auto blocks = text_blocks(text_run.out);
    for (size_t j = 0; j < 9; ++j) {
        const std::string name = "E1M" + std::to_string(j + 1);
        const Json &map = report["maps"].items[j];
        EXPECT_EQ(map["map"].text, name);
        EXPECT_EQ(map["present"].value, 1);
        // The record count comes from the current lump size, so the backup slice is assumed to
        // hold the same number of records.
        const size_t n = lumps[j].second / ThingRecord::bytes;
        expect_side(map["before"], count_records(backup.data() + saved, n), name + " before");
        expect_side(map["now"], count_records(wad.data() + lumps[j].first, n), name + " now");
        saved += n * ThingRecord::bytes;
        ASSERT_EQ(blocks.count(name), 1u) << name;
        expect_text_matches(blocks.at(name), map, name);
    }
    const Counts episode_before = count_records(backup.data(), backup.size() / ThingRecord::bytes);
    expect_side(report["episode"]["before"], episode_before, "episode before");
    ASSERT_EQ(blocks.count("E1M1-E1M9"), 1u);
    expect_text_matches(blocks.at("E1M1-E1M9"), report["episode"], "episode");
    // Setting 3 leaves no former human below an imp, except before the first monster.
    EXPECT_GT(report["episode"]["now"]["hit_points"].value,
              2 * report["episode"]["before"]["hit_points"].value);
}

TEST(HeadlessReport, WithoutABackupBothSidesAreTheWadsAndPicturesAreWritten) {
    const fs::path dir = wad_folder();
    write_file(dir / "doom1.wad", freedoom());
    const Outcome run = run_args(dir, "--report=json --pictures ../pictures");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(dir / "KVELDAR.BAK"));
    const Json report = parse_json(run.out);
    EXPECT_EQ(report["backup"].value, 0);
    for (const Json &map : report["maps"].items) {
        // "monsters" is skipped because it is an object, and its `value` would read 0 on both
        // sides.
        for (const std::string &key : map["now"].order) {
            if (key != "monsters") {
                EXPECT_EQ(map["before"][key].value, map["now"][key].value) << key;
            }
        }
        const Png png = read_png(dir.parent_path() / "pictures" / (map["map"].text + ".png"));
        // Two 320-pixel halves side by side, with pixel x of the left half matching pixel x + 328
        // on the right.
        ASSERT_EQ(png.width, 648);
        ASSERT_EQ(png.height, 240);
        // Both sides the same; walls on them.
        size_t walls = 0;
        for (int y = 0; y < png.height; ++y) {
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(png.pixels[y * 648 + x], png.pixels[y * 648 + 328 + x]);
                walls += png.pixels[y * 648 + x] == 2;
            }
        }
        // Counts left-half pixels of value 2 and requires more than 500.
        EXPECT_GT(walls, 500u) << map["map"].text;
    }
}

TEST(HeadlessReport, RefusesAsTheRunWouldWithTheSameLineAndStatus) {
    std::vector<Bytes> things_of(9, wad_image::things({3004, 2012, 1}));
    const Bytes episode = wad_image::make_wad(wad_image::maps(things_of));
    struct Case {
        const char *what;
        Bytes wad;
        Bytes backup; // empty: none
    };
    // Each case must make the report end with status 1, print nothing to standard output, and
    // write the same error text as a plain run.
    const Case cases[] = {
        {"a backup that does not fit", episode, Bytes(40)},
        {"no maps", wad_image::make_wad({{"MAP01", {}}, {"THINGS", Bytes(10)}}), {}},
    };
    for (const Case &c : cases) {
        const fs::path dir = wad_folder();
        write_file(dir / "doom1.wad", c.wad);
        if (!c.backup.empty()) {
            write_file(dir / "KVELDAR.BAK", c.backup);
        }
        const auto files = folder_bytes(dir);
        for (const char *args : {"--report", "--report=json", "--report --pictures ../pictures"}) {
            const Outcome report = run_args(dir, args);
            EXPECT_EQ(report.status, 1) << c.what << " " << args;
            EXPECT_EQ(report.out, "") << c.what << " " << args;
            // A plain run with no arguments gives the reference status and error text.
            const Outcome run = run_args(dir, "");
            EXPECT_EQ(run.status, 1) << c.what;
            EXPECT_EQ(report.err, run.err) << c.what << " " << args;
            // Any PNG written into the folder is removed before the snapshot compare, so only
            // other changes fail it.
            for (const auto &entry : fs::directory_iterator(dir)) {
                if (entry.path().extension() == ".png") {
                    fs::remove(entry.path());
                }
            }
            EXPECT_EQ(folder_bytes(dir), files) << c.what;
        }
    }
}

TEST(HeadlessReport, PicturesGoIntoANewFolderWithItsParentsOrFailBeforeTheReport) {
    const fs::path dir = wad_folder();
    write_file(dir / "doom1.wad", freedoom());
    // The doubled and trailing slashes, together with three folders that do not exist yet, test
    // that parent folders are created.
    const Outcome made = run_args(dir, "--report --pictures=../new/maps//of/e1/");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_NE(made.out, "");
    for (int j = 1; j <= 9; ++j) {
        const fs::path png =
            dir.parent_path() / "new/maps/of/e1" / ("E1M" + std::to_string(j) + ".png");
        EXPECT_EQ(read_png(png).width, 648) << png;
    }
    // A file where a folder of the path should be: one line, no report, status 1.
    write_file(dir.parent_path() / "taken", Bytes{'x'});
    for (const char *args :
         {"--report --pictures ../taken/maps", "--report=json --pictures ../taken"}) {
        const Outcome refused = run_args(dir, args);
        EXPECT_EQ(refused.status, 1) << args;
        EXPECT_EQ(refused.out, "") << args;
        // The expected path is the argument from "../" onward, for example "../taken/maps".
        const std::string folder = std::string(args).substr(std::string(args).find("../"));
        EXPECT_EQ(refused.err, "kveldar-headless: " + folder + ": Not a directory\n") << args;
    }
}
