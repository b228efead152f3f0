// The thing transformation rules.
#include "episode/rules.h"

#include "support/wad_image.h"
#include "wad/doom.h"

#include <gtest/gtest.h>

using namespace episode;

namespace {

// Type numbers taken from doom's table by name, so the tests do not spell them out.
constexpr int16_t weapon = doom::number(doom::shotgun), medikit = doom::number(doom::medikit),
                  health_bonus = doom::number(doom::health_bonus);

// Writes one THINGS record, transforms it in place with the given choice and running rank, checks
// that only the two type bytes changed, and returns the new type; rank is updated through the
// reference.
int16_t transform(int16_t type, int16_t choice, int16_t &rank) {
    wad_image::Bytes record = wad_image::things({type});
    const wad_image::Bytes before = record;
    transform_thing(wad::ThingRecord(record.data()), choice, rank);
    // Only the type field may change.
    for (size_t i = 0; i < record.size(); ++i) {
        if (i != wad::ThingRecord::type_at && i != wad::ThingRecord::type_at + 1) {
            EXPECT_EQ(record[i], before[i]) << "byte " << i;
        }
    }
    return wad_image::thing_type(record, 0);
}

} // namespace

// Starting from rank 1: the player start stays. The shotgun becomes monster_ladder[1] = 3004. 3004
// climbs one step to 9 and sets rank 2, so the medikit becomes 9. 3001 climbs to 3002 at rank 4,
// and 9 climbs to 3001 at rank 3.
TEST(TransformThing, WorkedSequenceUnderChoiceTwo) {
    struct Step {
        int16_t type, becomes, rank_after;
    };
    const Step steps[] = {
        {1, 1, 1},       {weapon, 3004, 1}, {3004, 9, 2}, {medikit, 9, 2},         {3001, 3002, 4},
        {2035, 3002, 4}, {5, 5, 4},         {9, 3001, 3}, {health_bonus, 3001, 3},
    };
    int16_t rank = 1;
    for (const Step &s : steps) {
        EXPECT_EQ(transform(s.type, 2, rank), s.becomes) << s.type;
        EXPECT_EQ(rank, s.rank_after) << s.type;
    }
}

// A monster moves choice - 1 steps up the ladder, stopping at 3003, e.g. 9 under choice 3 becomes
// 3002; rank becomes the ladder index of the result.
TEST(TransformThing, MonstersClimbByChoiceMinusOneCappedAtTheBaron) {
    const int16_t monsters[] = {3004, 9, 3001, 3002, 58, 3003};
    const int16_t expected[6][6] = {
        {3004, 9, 3001, 3002, 58, 3003},    {9, 3001, 3002, 58, 3003, 3003},
        {3001, 3002, 58, 3003, 3003, 3003}, {3002, 58, 3003, 3003, 3003, 3003},
        {58, 3003, 3003, 3003, 3003, 3003}, {3003, 3003, 3003, 3003, 3003, 3003},
    };
    for (int m = 0; m < 6; ++m) {
        for (int16_t choice = 1; choice <= 6; ++choice) {
            int16_t rank = 1;
            const int16_t becomes = transform(monsters[m], choice, rank);
            EXPECT_EQ(becomes, expected[m][choice - 1]) << monsters[m] << " choice " << choice;
            EXPECT_EQ(monster_ladder[rank], becomes);
        }
    }
}

// For every choice, an ordinary type, including 0, -1 and 32767, becomes monster_ladder[rank], and
// neither an ordinary nor a protected type changes rank.
TEST(TransformThing, OrdinaryObjectsTakeTheRunningRankAndProtectedStay) {
    const int16_t ordinary[] = {2035, 11, 14, 38, 39, 40, weapon, medikit, 0, -1, 32767};
    const int16_t protected_ones[] = {1, 2, 3, 4, 5, 6, 13};
    for (int16_t choice = 1; choice <= 6; ++choice) {
        for (int16_t rank = 1; rank <= 6; ++rank) {
            for (int16_t type : ordinary) {
                int16_t r = rank;
                EXPECT_EQ(transform(type, choice, r), monster_ladder[rank]) << type;
                EXPECT_EQ(r, rank);
            }
            for (int16_t type : protected_ones) {
                int16_t r = rank;
                EXPECT_EQ(transform(type, choice, r), type);
                EXPECT_EQ(r, rank);
            }
        }
    }
}

// Choice -1 turns the barrel and every ladder monster into barrel 2035 and leaves rank alone; any
// other type is kept.
TEST(TransformThing, EasyRuleMakesTheLadderBarrels) {
    const int16_t ladder[] = {2035, 3004, 9, 3001, 3002, 58, 3003};
    const int16_t others[] = {1, 5, 13, 11, weapon, medikit, health_bonus, 0};
    for (int16_t type : ladder) {
        int16_t rank = 3;
        EXPECT_EQ(transform(type, -1, rank), 2035);
        EXPECT_EQ(rank, 3);
    }
    for (int16_t type : others) {
        int16_t rank = 3;
        EXPECT_EQ(transform(type, -1, rank), type);
    }
}

// Rank is set from the most recent monster even when that lowers it, so the later shotgun becomes
// 3004.
TEST(TransformThing, RankFollowsTheLatestMonsterDownAsWellAsUp) {
    int16_t rank = 1;
    EXPECT_EQ(transform(3002, 1, rank), 3002);
    EXPECT_EQ(rank, 4);
    EXPECT_EQ(transform(3004, 1, rank), 3004);
    EXPECT_EQ(rank, 1);
    EXPECT_EQ(transform(weapon, 1, rank), 3004);
}
