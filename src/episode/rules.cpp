// The thing transformation rules.
#include "episode/rules.h"

namespace episode {

const int16_t monster_ladder[ladder_size] = {
    2035, // explosive barrel
    3004, // former human
    9,    // former sergeant
    3001, // imp
    3002, // demon
    58,   // spectre
    3003, // baron of hell
};

const int16_t protected_types[ladder_size] = {
    1, 2, 3,  4, // player starts
    5, 6, 13,    // blue, yellow and red keycards
};

int16_t running_rank;

namespace {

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
        for (int16_t step = 1; step < choice; ++step) {
            if (rank < ladder_top) {
                ++rank;
            }
        }
    }
    record.set_type(monster_ladder[rank]);
}

} // namespace episode
