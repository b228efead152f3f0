// The screen and the text console: VGA mode switches, clipped pixel writes, the DAC, text
// in the 4x8 font at a text cursor, the entry field, number entry and the closing text
// screen. Every pixel the program draws goes through plot_pixel or, a row at a time,
// plot_row, every text through draw_text.
#pragma once

#include <stdint.h>

namespace display {

// Text cursor in 4x8 cells of an 80x25 grid. Nothing keeps it inside the grid; callers
// place text by setting it.
extern int16_t text_column;
extern int16_t text_row;

// 256 RGB triples, one byte per component, as handed to the DAC.
extern uint8_t palette_buffer[768];

// BIOS mode set: 0x13 for the 320x200 graphics screen, 3 for 80x25 text.
void set_video_mode(int16_t mode);

// Writes the low byte of colour at (x, y); positions off the 320x200 screen are dropped.
void plot_pixel(int16_t colour, int16_t x, int16_t y);

// Writes count pixels to row y from column x on, each as plot_pixel would (pixels off the
// screen are dropped); pixels equal to see_through are left out, none when it is -1.
void plot_row(const uint8_t *pixels, int16_t count, int16_t x, int16_t y, int16_t see_through = -1);

// Sends all 256 triples of palette to the DAC, unscaled (the DAC keeps the low six bits).
void load_dac(const uint8_t *palette);

// Position 0..50 of the low byte of c in the font's character set (50 for the zero byte),
// or -1. Lower case is not found.
int16_t glyph_index(int16_t c);

// Draws a zero-terminated text at the cursor and moves the cursor on: one cell per
// character, "\n" to column 0 of the next row, "\r" to column 0, "\b" one cell back, byte
// 219 paints the cell black, byte 7 rings the bell. Lower case draws as upper case. No
// wrapping and no scrolling.
void draw_text(const char *text);

// An entry field of limit - 1 cells at the cursor: echoes keys, takes backspace, ends on
// Enter or when full, and leaves the cursor at the start of the next row. Writes at most
// limit bytes into buffer, the last a zero. Returns 0.
int16_t read_line(int16_t limit, char *buffer);

// Reads up to six characters with read_line and turns them into a 16-bit signed number
// (no digit checks, wrapping arithmetic). Returns -1 for an empty line, and for "-"
// followed by exactly one character.
int16_t read_number();

// Writes value in decimal, zero-terminated, into the end of text and returns where the
// digits start (text + 10 - their count): the numbers in the progress line, the map names,
// the failure texts and the report.
char *decimal_text(uint32_t value, char (&text)[11]);

// Switches to text mode, shows the closing screen, waits for a key.
void show_closing_screen();

} // namespace display
