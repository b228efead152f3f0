// The thing transformation rules.
#include "episode/rules.h"

#include "wad/doom.h"

namespace episode {

constexpr int16_t monster_ladder[ladder_size] = {
    doom::number(doom::barrel),        doom::number(doom::zombieman),
    doom::number(doom::shotgun_guy),   doom::number(doom::imp),
    doom::number(doom::demon),         doom::number(doom::spectre),
    doom::number(doom::baron_of_hell),
};

// Seven entries, the same length as the ladder: four player starts and three keycards.
constexpr int16_t protected_types[ladder_size] = {
    doom::number(doom::player_1_start), doom::number(doom::player_2_start),
    doom::number(doom::player_3_start), doom::number(doom::player_4_start),
    doom::number(doom::blue_keycard),   doom::number(doom::yellow_keycard),
    doom::number(doom::red_keycard),
};

int16_t running_rank;

namespace {

// The table's facts, checked as the program compiles: the barrel, then monsters weakest
// first; the protected types are player starts and keys.
constexpr bool ladder_climbs() {
    if (doom::kind_of(monster_ladder[0]) != doom::Kind::barrel) {
        return false;
    }
    // Health is compared only from rung 2 on, since the rung before rung 1 is the barrel, not a
    // monster.
    for (int k = 1; k < ladder_size; ++k) {
        const int t = doom::find(monster_ladder[k]);
        if (t < 0 || doom::things[t].kind != doom::Kind::monster ||
            (k > 1 &&
             doom::things[t].health < doom::things[doom::find(monster_ladder[k - 1])].health)) {
            return false;
        }
    }
    return true;
}
static_assert(ladder_climbs(), "the ladder is the barrel, then monsters weakest first");

constexpr bool protects_starts_and_keys() {
    for (const int16_t type : protected_types) {
        const doom::Kind kind = doom::kind_of(type);
        if (kind != doom::Kind::player_start && kind != doom::Kind::key) {
            return false;
        }
    }
    return true;
}
static_assert(protects_starts_and_keys(), "only player starts and keys are protected");

constexpr int16_t protected_category = -1;
constexpr int16_t ordinary_category = 0;

// -1 protected, 0 ordinary object (the barrel included), 1..6 the monster's rung.
int16_t category(int16_t type) {
    int16_t found = ordinary_category;
    for (int k = 0; k < ladder_size; ++k) {
        if (type == protected_types[k]) {
            found = protected_category;
        }
    }
    // Ladder matches are checked second; the barrel's rung 0 equals ordinary_category, so a barrel
    // counts as an ordinary object.
    for (int16_t k = 0; k < ladder_size; ++k) {
        if (type == monster_ladder[k]) {
            found = k;
        }
    }
    return found;
}

} // namespace

void transform_thing(wad::ThingRecord record, int16_t choice, int16_t &rank) {
    const int16_t type = record.type();
    // Every choice of 0 or below takes the easy rule; a barrel stays a barrel.
    if (choice <= 0) {
        for (int k = 0; k < ladder_size; ++k) {
            if (type == monster_ladder[k]) {
                record.set_type(monster_ladder[0]);
            }
        }
        return;
    }

    const int16_t found = category(type);
    if (found == protected_category) {
        return;
    }
    if (found > ordinary_category) {
        rank = found;
        // Climbs choice - 1 rungs, stopping at ladder_top: an imp (rung 3) at choice 3 becomes
        // rung 5, the spectre; a demon (rung 4) at choice 6 stops at 6.
        for (int16_t step = 1; step < choice; ++step) {
            if (rank < ladder_top) {
                ++rank;
            }
        }
    }
    // An ordinary object takes rank as the last monster left it, so before any monster it gets the
    // caller's starting rank.
    record.set_type(monster_ladder[rank]);
}

} // namespace episode
