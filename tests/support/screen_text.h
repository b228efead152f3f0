// Reading back what draw_text put on the fake screen.
#pragma once

#include <cstdint>
#include <string>

namespace screen_text {

// The text of cell row `row` (80 cells) as drawn: each cell whose ink pixels form a glyph
// exactly gives that glyph's character, others a space. Trailing spaces are dropped.
std::string row_text(const uint8_t *frame, int row);

// What s looks like once drawn: upper case, characters without a glyph as spaces, and
// shapes the font shares shown by their first character ("0" as "O", "V" as "U").
std::string as_drawn(const std::string &s);

// True when every ink pixel of text, drawn at cell (column, row), is on the screen in
// its ramp colour. Ignores what lies around the glyphs, so it reads text over a picture.
bool shows_text(const uint8_t *frame, int column, int row, const std::string &text);

} // namespace screen_text
