// What every host window does the same way, over a small system part (sdl/, windows/)
// that supplies only its system's calls: the window opened at 960x720, or a smaller
// multiple of 320x240 where the screen has less room; the adapter's picture turned into
// 32-bit pixels and scaled to 4:3 (host/scale.h); the picture shown whenever the core waits
// for a key, and while it works whenever the core asks (show_now), at most every 50 ms;
// waits that sleep until an event, with a timeout only for the text blink, which redraws
// just the blinking cells; the queue of PC key bytes; a break taken at the next key wait;
// a graphics screen held after the run until a key or a close, as a DOS screen stays.
//
// This file defines the port's video, key and start/end calls (platform.h, backend.h) for
// a window program; the system part defines the rest of the port (bell, console_write)
// and the calls in host_window::system below. A new window system is one file of those.
//
// Plain C++ without SDL, Windows or emscripten headers, as the adapter is.
#pragma once

#include "platform/host/key_table.h"
#include "platform/host/scale.h"

#include <stdint.h>

namespace host_window {

// The window's client area before the screen's room is asked.
constexpr int default_width = 960;
constexpr int default_height = 720;
// While the core works, show_now presents at most this often: what a person can see.
constexpr uint32_t work_refresh_ms = 50;

// The size a window opens at, for a screen whose room for the client area is
// room_width x room_height (0 x 0 when the system cannot say): the default, or the
// largest smaller multiple of 320x240 that fits, never below 320x240.
void start_size(int room_width, int room_height, int *width, int *height);

// ---- What the system part calls -------------------------------------------------------

// A key-down, through the key table: its bytes queued, a break asked, or full screen
// switched.
void key_down(const key_table::PcKey &key);
// A typed character (a text event): its byte queued where code page 437 has it.
void typed(uint32_t code_point);
// A text event's UTF-8 characters, queued as typed() would each.
void typed_text(const char *utf8);
// The window was closed, or the user asked for a break: the program ends at its next key
// wait, never in the middle of the core's work on the files.
void close();
// The window needs its picture again (resized, uncovered).
void exposed();

// ---- What the system part supplies ----------------------------------------------------
namespace system {

// Where each colour channel of a 32-bit pixel goes; `opaque` is set in every pixel (the
// alpha bits of a format that has them).
struct Format {
    uint8_t red_shift, green_shift, blue_shift;
    uint32_t opaque;
};

// Pixels to draw the window's picture in: width x height, pixel (x, y) the 32-bit pixel at
// pixels + y * pitch + 4 * x. They keep what was last drawn until the window changes size.
struct Canvas {
    void *pixels;
    int pitch;
    int width, height;
    Format format;
};

// Readies the window system; *room_width x *room_height is the room the screen has for
// a window's client area, 0 x 0 when it cannot say. False when no window can be shown
// here (failure() then says why).
bool start(int *room_width, int *room_height);
// Opens the window with a client area of width x height. False on failure.
bool open(int width, int height);
// The system's words for the last start, open or wait that failed.
const char *failure();

// The window's pixels, to draw in until show(). False when there are none now (nothing is
// shown then).
bool canvas(Canvas *out);
// Shows what was drawn: the whole canvas when count is 0, else the `count` rectangles.
void show(const scale::Rect *changed, int count);
void toggle_full_screen();

// Milliseconds from some start; wraps around.
uint32_t ticks();

enum class Waited { event, timed_out, failed };
// Sleeps until an event comes and takes it in, calling the functions above for what it
// is; waits at most timeout_ms when that is not negative.
Waited wait(int timeout_ms);
// Takes in what has come meanwhile, without waiting, so that the system does not think
// the program hangs while the core works.
void take_events();

} // namespace system

} // namespace host_window
