// The report's text and JSON, into a bounded buffer.
#include "report/write.h"

#include "display/screen.h"
#include "report/count.h"
#include "wad/doom.h"

namespace report {

namespace {

using doom::Kind;

// Text into a bounded buffer.
struct Out {
    char *at;
    uint32_t length;
    uint32_t capacity; // room for the text and its NUL
    // Once a character has been dropped this stays set, so finish discards the whole text instead
    // of returning a cut-off one.
    bool overflow;

    void put(char c) {
        // One byte is always kept back for the NUL. With capacity 4, three characters fit and the
        // fourth sets overflow.
        if (length + 1 < capacity) {
            at[length++] = c;
        } else {
            overflow = true;
        }
    }
    void put(const char *text) {
        while (*text != 0) {
            put(*text++);
        }
    }
    // value right-aligned in at least width characters.
    void number(uint32_t value, int width = 0) {
        // There are 11 bytes because the largest uint32_t, 4294967295, has 10 digits.
        char digits[11];
        const char *text = display::decimal_text(value, digits);
        // pad starts at the digit count, the span from text to digits + 10. For example, 42 with
        // width 7 gets 5 spaces and then "42".
        for (int pad = static_cast<int>(digits + 10 - text); pad < width; ++pad) {
            put(' ');
        }
        put(text);
    }
    // text left-aligned in width characters.
    void padded(const char *text, int width) {
        // A text longer than width is written whole, with no padding; it is never cut.
        int n = 0;
        for (; text[n] != 0; ++n) {
            put(text[n]);
        }
        for (; n < width; ++n) {
            put(' ');
        }
    }
    uint32_t finish() {
        // With capacity 0 there is no byte to hold even the NUL. On overflow the buffer is
        // emptied, so a caller never sees a partial report.
        if (capacity == 0 || overflow) {
            if (capacity > 0) {
                at[0] = 0;
            }
            return 0;
        }
        // put keeps length below capacity, so the NUL always fits.
        at[length] = 0;
        return length;
    }
};

// The other counts, in the order the text and the JSON give them.
struct Line {
    Kind kind;
    const char *label; // the text's
    const char *key;   // the JSON's
};
// The order of these entries is the order of the rows after "monsters" and "hit points" in the
// text, and of the keys in each JSON side.
constexpr Line lines[] = {
    {Kind::item, "items", "items"},
    {Kind::weapon, "weapons", "weapons"},
    {Kind::key, "keys", "keys"},
    {Kind::player_start, "player starts", "player_starts"},
    {Kind::deathmatch_start, "deathmatch starts", "deathmatch_starts"},
    {Kind::teleport_destination, "teleport destinations", "teleport_destinations"},
    {Kind::barrel, "barrels", "barrels"},
    {Kind::other, "other objects", "other"},
};

uint32_t of(const Tally &t, Kind kind) {
    // of_kind is indexed by Kind's underlying value.
    return t.of_kind[static_cast<int>(kind)];
}

bool monster_shown(const Tally (&side)[sides], int m) {
    // A species is shown when either side has one. Species absent from both sides are left out,
    // and both JSON sides list the same keys.
    return side[before].monster[m] != 0 || side[now].monster[m] != 0;
}

constexpr int label_width = 24;
constexpr int number_width = 7;

// For example, "imp" 5 -> 3 prints two spaces, "imp" padded to 24, "      5", " -> ", then "
// 3".
void text_row(Out &out, const char *label, uint32_t was, uint32_t is) {
    out.put("  ");
    out.padded(label, label_width);
    out.number(was, number_width);
    out.put(" -> ");
    out.number(is, number_width);
    out.put('\n');
}

void text_block(Out &out, const char *title, const Tally (&side)[sides]) {
    // The title fills the row's two-space indent plus the label, and " " padded to one character
    // puts "before" flush right in the 7-wide was field. "    now" then lines up with the is
    // field.
    out.padded(title, label_width + 2);
    out.padded(" ", number_width - 6);
    out.put("before ->     now\n");
    for (int m = 0; m < doom::monster_count; ++m) {
        if (monster_shown(side, m)) {
            text_row(out, doom::things[m].name, side[before].monster[m], side[now].monster[m]);
        }
    }
    text_row(out, "monsters", of(side[before], Kind::monster), of(side[now], Kind::monster));
    text_row(out, "hit points", side[before].hit_points, side[now].hit_points);
    for (const Line &line : lines) {
        text_row(out, line.label, of(side[before], line.kind), of(side[now], line.kind));
    }
}

void json_side(Out &out, const Tally (&side)[sides], Side which) {
    const Tally &t = side[which];
    out.put("{\"monsters\":{");
    bool first = true;
    for (int m = 0; m < doom::monster_count; ++m) {
        if (monster_shown(side, m)) {
            // A leading comma is written before every key but the first. The table's names hold no
            // quote or backslash, so they go out unescaped.
            out.put(first ? "\"" : ",\"");
            out.put(doom::things[m].name);
            out.put("\":");
            out.number(t.monster[m]);
            first = false;
        }
    }
    // monster_total is the Kind::monster count of this side, not a sum of the keys listed above.
    out.put("},\"monster_total\":");
    out.number(of(t, Kind::monster));
    out.put(",\"hit_points\":");
    out.number(t.hit_points);
    for (const Line &line : lines) {
        out.put(",\"");
        out.put(line.key);
        out.put("\":");
        out.number(of(t, line.kind));
    }
    out.put('}');
}

void json_sides(Out &out, const Tally (&side)[sides]) {
    out.put("\"before\":");
    json_side(out, side, before);
    out.put(",\"now\":");
    json_side(out, side, now);
}

} // namespace

uint32_t write_text(char *text, uint32_t capacity, bool backup_found, bool addon) {
    Out out = {text, 0, capacity, false};
    out.put("Objects a player meets on Ultra-Violence in single player, before -> now\n");
    if (addon) {
        out.put(backup_found ? "before: as saved in KVELDAR.BAK; "
                             : "before: as the WAD holds them (there is no KVELDAR.BAK); ");
        out.put("now: as the add-on KVELDAR.WAD holds them\n");
    } else {
        out.put(backup_found
                    ? "before: as saved in KVELDAR.BAK; now: as the WAD holds them\n"
                    : "before and now: as the WAD holds them (there is no KVELDAR.BAK yet)\n");
    }
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        char name[doom::map_name_bytes];
        doom::map_name(j, name);
        out.put('\n');
        // maps is indexed from 0, so map j is maps[j - 1].
        if (!maps[j - 1].present) {
            out.put(name);
            out.put("  not in this WAD\n");
            continue;
        }
        text_block(out, name, maps[j - 1].side);
    }
    out.put('\n');
    // The episode's block comes last, after a blank line, and has the same shape as a map's.
    text_block(out, "E1M1-E1M9", episode_totals);
    return out.finish();
}

uint32_t write_json(char *text, uint32_t capacity, bool backup_found, bool addon) {
    Out out = {text, 0, capacity, false};
    out.put("{\"counted\":\"ultra-violence, single player\",\"backup\":");
    out.put(backup_found ? "true" : "false");
    // The key is left out entirely when there is no add-on, rather than written as false.
    if (addon) {
        out.put(",\"addon\":true");
    }
    out.put(",\"maps\":[");
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        char name[doom::map_name_bytes];
        doom::map_name(j, name);
        // Each map object but the first gets a comma in front.
        out.put(j > 1 ? ",{\"map\":\"" : "{\"map\":\"");
        out.put(name);
        out.put("\",\"present\":");
        // The comma after the value here separates "present" from the "before" that json_sides
        // writes next. A map that is not present still gets both sides.
        out.put(maps[j - 1].present ? "true," : "false,");
        json_sides(out, maps[j - 1].side);
        out.put('}');
    }
    out.put("],\"episode\":{");
    json_sides(out, episode_totals);
    // The two braces close the episode object and then the outer object.
    out.put("}}\n");
    return out.finish();
}

} // namespace report
