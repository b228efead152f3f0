// The names of episode one's maps, and the thing table's order checked as it compiles.
#include "wad/doom.h"

namespace doom {

namespace {

// The monsters first, weakest first, and no type number twice.
constexpr bool table_in_order() {
    for (int t = 0; t < thing_count; ++t) {
        if ((things[t].kind == Kind::monster) != (t < monster_count) ||
            (t > 0 && t < monster_count && things[t].health < things[t - 1].health) ||
            find(things[t].number) != t) {
            return false;
        }
    }
    return true;
}
static_assert(table_in_order(), "the monsters first, weakest first, each type once");

} // namespace

void map_name(int16_t j, char *out) {
    out[0] = 'E';
    out[1] = '1';
    out[2] = 'M';
    out[3] = static_cast<char>('0' + j);
    out[4] = 0;
}

} // namespace doom
