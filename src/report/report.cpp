// The report: the two sides of every map's objects, counted, and written as text or JSON.
//
// KVELDAR.BAK holds the whole records of each map that has a marker and a THINGS lump, in
// map order, so map j's saved records begin after those of the maps before it; the file
// is used only when its size is what this WAD's maps need, as a run would use it.
#include "report/report.h"

#include "display/screen.h"
#include "wad/wad.h"

namespace report {

const Monster monsters[monster_kinds] = {
    {3004, 20, "zombieman"},     {9, 30, "shotgun guy"},        {84, 50, "wolfenstein ss"},
    {3001, 60, "imp"},           {65, 70, "heavy weapon dude"}, {3006, 100, "lost soul"},
    {72, 100, "commander keen"}, {3002, 150, "demon"},          {58, 150, "spectre"},
    {66, 300, "revenant"},       {3005, 400, "cacodemon"},      {71, 400, "pain elemental"},
    {69, 500, "hell knight"},    {68, 500, "arachnotron"},      {67, 600, "mancubus"},
    {64, 700, "arch-vile"},      {3003, 1000, "baron of hell"}, {7, 3000, "spider mastermind"},
    {16, 4000, "cyberdemon"},
};

MapReport maps[episode::map_count];
Tally episode_totals[sides];
bool backup_found;

namespace {

using wad::ThingRecord;

constexpr int16_t items[] = {
    2007, 2048, 2008, 2049, 2010, 2046, 2047, 17, 8, // ammunition, backpack
    2011, 2012, 2014, 2015, 2018, 2019,              // health, armour
    2013, 2022, 2023, 2024, 2025, 2026, 2045, 83,    // power-ups
};
constexpr int16_t weapons[] = {2001, 82, 2002, 2003, 2004, 2005, 2006};
constexpr int16_t keys[] = {5, 6, 13, 38, 39, 40};

constexpr int16_t skills_4_and_5 = 4;
constexpr int16_t multiplayer_only = 16;

// Where each map's records begin in KVELDAR.BAK, and how many whole records it has.
uint32_t backup_offset[episode::map_count];
uint32_t record_count[episode::map_count];
uint16_t missing_maps; // as the check of the maps found them: bit j - 1 for map j

template <int n> bool among(const int16_t (&list)[n], int16_t type) {
    for (int i = 0; i < n; ++i) {
        if (list[i] == type) {
            return true;
        }
    }
    return false;
}

// ---- Text into a bounded buffer ------------------------------------------------------

struct Out {
    char *at;
    uint32_t length;
    uint32_t capacity; // room for the text and its NUL
    bool overflow;

    void put(char c) {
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
        char digits[11];
        const char *text = display::decimal_text(value, digits);
        for (int pad = static_cast<int>(digits + 10 - text); pad < width; ++pad) {
            put(' ');
        }
        put(text);
    }
    // text left-aligned in width characters.
    void padded(const char *text, int width) {
        int n = 0;
        for (; text[n] != 0; ++n) {
            put(text[n]);
        }
        for (; n < width; ++n) {
            put(' ');
        }
    }
    uint32_t finish() {
        if (capacity == 0 || overflow) {
            if (capacity > 0) {
                at[0] = 0;
            }
            return 0;
        }
        at[length] = 0;
        return length;
    }
};

void map_name(int16_t j, char *out) {
    out[0] = 'E';
    out[1] = '1';
    out[2] = 'M';
    out[3] = static_cast<char>('0' + j);
    out[4] = 0;
}

// The other counts, in the order the text and the JSON give them.
struct Line {
    Kind kind;
    const char *label; // the text's
    const char *key;   // the JSON's
};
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
    return t.of_kind[static_cast<int>(kind)];
}

bool monster_shown(const Tally (&side)[sides], int m) {
    return side[before].monster[m] != 0 || side[now].monster[m] != 0;
}

constexpr int label_width = 24;
constexpr int number_width = 7;

void text_row(Out &out, const char *label, uint32_t was, uint32_t is) {
    out.put("  ");
    out.padded(label, label_width);
    out.number(was, number_width);
    out.put(" -> ");
    out.number(is, number_width);
    out.put('\n');
}

void text_block(Out &out, const char *title, const Tally (&side)[sides]) {
    out.padded(title, label_width + 2);
    out.padded(" ", number_width - 6);
    out.put("before ->     now\n");
    for (int m = 0; m < monster_kinds; ++m) {
        if (monster_shown(side, m)) {
            text_row(out, monsters[m].name, side[before].monster[m], side[now].monster[m]);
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
    for (int m = 0; m < monster_kinds; ++m) {
        if (monster_shown(side, m)) {
            out.put(first ? "\"" : ",\"");
            out.put(monsters[m].name);
            out.put("\":");
            out.number(t.monster[m]);
            first = false;
        }
    }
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

void add(Tally &sum, const Tally &t) {
    for (int m = 0; m < monster_kinds; ++m) {
        sum.monster[m] += t.monster[m];
    }
    for (int k = 0; k < kind_count; ++k) {
        sum.of_kind[k] += t.of_kind[k];
    }
    sum.hit_points += t.hit_points;
}

void count(Tally &t, uint8_t *records, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        const ThingRecord record = ThingRecord::at(records, k);
        if (!counted(record.type(), record.flags())) {
            continue;
        }
        int m = -1;
        const Kind kind = kind_of(record.type(), &m);
        ++t.of_kind[static_cast<int>(kind)];
        if (m >= 0) {
            ++t.monster[m];
            t.hit_points += monsters[m].hit_points;
        }
    }
}

} // namespace

Kind kind_of(int16_t type, int *monster) {
    *monster = -1;
    for (int m = 0; m < monster_kinds; ++m) {
        if (monsters[m].type == type) {
            *monster = m;
            return Kind::monster;
        }
    }
    if (type >= 1 && type <= 4) {
        return Kind::player_start;
    }
    switch (type) {
    case 11:
        return Kind::deathmatch_start;
    case 14:
        return Kind::teleport_destination;
    case 2035:
        return Kind::barrel;
    default:
        break;
    }
    if (among(keys, type)) {
        return Kind::key;
    }
    if (among(weapons, type)) {
        return Kind::weapon;
    }
    if (among(items, type)) {
        return Kind::item;
    }
    return Kind::other;
}

bool counted(int16_t type, int16_t flags) {
    int m = 0;
    const Kind kind = kind_of(type, &m);
    if (kind == Kind::player_start || kind == Kind::deathmatch_start) {
        return true;
    }
    return (flags & skills_4_and_5) != 0 && (flags & multiplayer_only) == 0;
}

int16_t open(const char *wad_name, episode::Outcome *outcome) {
    *outcome = {};
    backup_found = false;
    if (wad::open_wad(wad_name, platform::OpenMode::read) != 0) {
        return 1;
    }
    uint32_t total_records = 0;
    const episode::Status checked = episode::check_maps(&total_records, *outcome);
    missing_maps = outcome->missing_maps;
    if (checked != episode::Status::ok) {
        return 0;
    }
    uint32_t offset = 0;
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        wad::LumpEntry lump = {};
        episode::check_things(j, &lump);
        record_count[j - 1] = lump.size / ThingRecord::bytes;
        backup_offset[j - 1] = offset;
        offset += record_count[j - 1] * ThingRecord::bytes;
    }
    episode::open_backup_if_any(total_records, &backup_found, *outcome);
    return 0;
}

bool read_records(int16_t j, Side side, uint8_t *buffer, uint32_t *count_read) {
    *count_read = 0;
    if (j < 1 || j > episode::map_count || (missing_maps & (1u << (j - 1))) != 0) {
        return false;
    }
    const uint32_t n = record_count[j - 1];
    const uint32_t bytes = n * ThingRecord::bytes;
    if (side == before && backup_found) {
        if (!platform::seek(episode::backup_file, backup_offset[j - 1]) ||
            platform::read(episode::backup_file, buffer, bytes) != bytes) {
            return false;
        }
    } else {
        const int16_t things = episode::check_things(j);
        if (things < 0 || wad::read_lump_part(things, 0, buffer, bytes) != bytes) {
            return false;
        }
    }
    *count_read = n;
    return true;
}

episode::Status tally() {
    episode_totals[before] = episode_totals[now] = Tally{};
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        MapReport &map = maps[j - 1];
        map = MapReport{};
        map.present = (missing_maps & (1u << (j - 1))) == 0;
        if (!map.present) {
            continue;
        }
        for (int s = before; s <= now; ++s) {
            uint32_t n = 0;
            if (!read_records(j, static_cast<Side>(s), episode::things_buffer, &n)) {
                return s == before && backup_found ? episode::Status::backup_read_failed
                                                   : episode::Status::things_misplaced;
            }
            count(map.side[s], episode::things_buffer, n);
            add(episode_totals[s], map.side[s]);
        }
    }
    return episode::Status::ok;
}

void close() {
    if (episode::backup_file != nullptr) {
        platform::close(episode::backup_file);
        episode::backup_file = nullptr;
    }
    wad::close_wad();
}

uint32_t write_text(char *text, uint32_t capacity) {
    Out out = {text, 0, capacity, false};
    out.put("Objects a player meets on Ultra-Violence in single player, before -> now\n");
    out.put(backup_found ? "before: as saved in KVELDAR.BAK; now: as the WAD holds them\n"
                         : "before and now: as the WAD holds them (there is no KVELDAR.BAK yet)\n");
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        char name[5];
        map_name(j, name);
        out.put('\n');
        if (!maps[j - 1].present) {
            out.put(name);
            out.put("  not in this WAD\n");
            continue;
        }
        text_block(out, name, maps[j - 1].side);
    }
    out.put('\n');
    text_block(out, "E1M1-E1M9", episode_totals);
    return out.finish();
}

uint32_t write_json(char *text, uint32_t capacity) {
    Out out = {text, 0, capacity, false};
    out.put("{\"counted\":\"ultra-violence, single player\",\"backup\":");
    out.put(backup_found ? "true" : "false");
    out.put(",\"maps\":[");
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        char name[5];
        map_name(j, name);
        out.put(j > 1 ? ",{\"map\":\"" : "{\"map\":\"");
        out.put(name);
        out.put("\",\"present\":");
        out.put(maps[j - 1].present ? "true," : "false,");
        json_sides(out, maps[j - 1].side);
        out.put('}');
    }
    out.put("],\"episode\":{");
    json_sides(out, episode_totals);
    out.put("}}\n");
    return out.finish();
}

} // namespace report
