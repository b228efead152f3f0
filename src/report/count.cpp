// The report's counts, from each map's records of both sides.
#include "report/count.h"

#include "wad/formats.h"

namespace report {

// Each tally call rewrites both arrays; a map that is not present keeps an all-zero MapReport.
MapReport maps[episode::map_count];
Tally episode_totals[sides];

namespace {

using wad::ThingRecord;

// Flag bits of a THINGS record: 4 for skills 4 and 5, 16 for multiplayer only.
constexpr int16_t skills_4_and_5 = 4;
constexpr int16_t multiplayer_only = 16;

void add(Tally &sum, const Tally &t) {
    for (int m = 0; m < doom::monster_count; ++m) {
        sum.monster[m] += t.monster[m];
    }
    for (int k = 0; k < doom::kind_count; ++k) {
        sum.of_kind[k] += t.of_kind[k];
    }
    sum.hit_points += t.hit_points;
}

// A type doom::find does not know counts under Kind::other. Only monsters add to monster[] and
// hit_points.
void count(Tally &t, uint8_t *records, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        const ThingRecord record = ThingRecord::at(records, k);
        if (!counted(record.type(), record.flags())) {
            continue;
        }
        const int thing = doom::find(record.type());
        const doom::Kind kind = thing < 0 ? doom::Kind::other : doom::things[thing].kind;
        ++t.of_kind[static_cast<int>(kind)];
        if (kind == doom::Kind::monster) {
            ++t.monster[thing];
            t.hit_points += doom::things[thing].health;
        }
    }
}

} // namespace

// Example: flags 7 is counted and flags 20 (4 + 16) is not, while a player start with flags 0
// still counts.
bool counted(int16_t type, int16_t flags) {
    const doom::Kind kind = doom::kind_of(type);
    if (kind == doom::Kind::player_start || kind == doom::Kind::deathmatch_start) {
        return true;
    }
    return (flags & skills_4_and_5) != 0 && (flags & multiplayer_only) == 0;
}

episode::Status tally(bool backup_found) {
    // The totals are zeroed here and not on failure, so an early return leaves them holding only
    // the maps read so far.
    episode_totals[before] = episode_totals[now] = Tally{};
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        MapReport &map = maps[j - 1];
        map = MapReport{};
        map.present = has_map(j);
        if (!map.present) {
            continue;
        }
        for (int s = before; s <= now; ++s) {
            uint32_t n = 0;
            // The failure names the source the side was read from: KVELDAR.BAK for the before side
            // when it was found, the add-on for the now side when one is read, and the WAD's own
            // THINGS otherwise.
            if (!read_records(j, static_cast<Side>(s), episode::things_buffer, &n)) {
                return s == before && backup_found ? episode::Status::backup_read_failed
                       : s == now && reads_addon() ? episode::Status::addon_unreadable
                                                   : episode::Status::things_misplaced;
            }
            count(map.side[s], episode::things_buffer, n);
            add(episode_totals[s], map.side[s]);
        }
    }
    return episode::Status::ok;
}

} // namespace report
