// The report's writing: the counts as aligned text (a block per map, "before -> now", the
// episode's totals last) or as one JSON object.
#pragma once

#include <stdint.h>

namespace report {

// Each writes the report of maps and episode_totals (after tally; backup_found: the before
// side is KVELDAR.BAK's) into out, with its NUL. Returns the length; 0, with out an empty
// text, when it does not fit in capacity. text_capacity always suffices.
constexpr uint32_t text_capacity = 65536;
// addon: an add-on (KVELDAR.WAD) gave the now side, said in the text's second line and as
// "addon":true in the JSON (left out otherwise).
uint32_t write_text(char *out, uint32_t capacity, bool backup_found, bool addon = false);
uint32_t write_json(char *out, uint32_t capacity, bool backup_found, bool addon = false);

} // namespace report
