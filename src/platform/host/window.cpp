// What every host window does the same way (see window.h); the system part supplies the
// window, its pixels and its events.
#include "platform/host/window.h"

#include "platform/backend.h"
#include "platform/host/adapter.h"
#include "platform/platform.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace host_window {

namespace {

uint32_t last_present;

// The picture to show, in the canvas's pixel format: the 320x200 screen, or the 720x400
// text screen in its hidden (0) and visible (1) blink phases.
uint32_t source[2][adapter::text_pixel_width * adapter::text_pixel_height];
int source_width, source_height;
int shown_height; // the 4:3 height the source is stretched to: 240 or 540
uint8_t source_mode = 0xFF;
uint8_t source_text[platform::text_bytes];
system::Format source_format; // the format the source was made for
bool shown_phase;

scale::Scaler scaler;

// Bytes of keys already pressed and not yet read: an extended key is two bytes.
uint8_t pending_keys[16];
int pending_count;

bool break_asked;

[[noreturn]] void quit_as_break() {
    exit(platform::backend::break_status);
}

bool same_format(const system::Format &a, const system::Format &b) {
    return a.red_shift == b.red_shift && a.green_shift == b.green_shift &&
           a.blue_shift == b.blue_shift && a.opaque == b.opaque;
}

bool same_place(const scale::Rect &a, const scale::Rect &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool blink_visible() {
    return (system::ticks() / adapter::blink_phase_ms) % 2 == 0;
}

// Brings source[] up to date with the adapter, in the given pixel format.
void build_source(const system::Format &format) {
    if (adapter::screen.mode == platform::mode_text && source_mode == adapter::screen.mode &&
        same_format(source_format, format) &&
        memcmp(source_text, adapter::screen.text, sizeof source_text) == 0) {
        return; // the text screen as last built
    }
    for (int visible = 0; visible < 2; ++visible) {
        const adapter::Picture p = adapter::picture(visible != 0);
        uint32_t colours[256];
        for (int i = 0; i < p.colours; ++i) {
            colours[i] = format.opaque |
                         static_cast<uint32_t>(p.palette[3 * i]) << format.red_shift |
                         static_cast<uint32_t>(p.palette[3 * i + 1]) << format.green_shift |
                         static_cast<uint32_t>(p.palette[3 * i + 2]) << format.blue_shift;
        }
        for (int i = 0; i < p.width * p.height; ++i) {
            source[visible][i] = colours[p.pixels[i]];
        }
        source_width = p.width;
        source_height = p.height;
        shown_height = p.shown_height;
    }
    memcpy(source_text, adapter::screen.text, sizeof source_text);
    source_mode = adapter::screen.mode;
    source_format = format;
}

// Draws the whole picture on the canvas, black around it.
void draw_whole(const system::Canvas &canvas) {
    build_source(canvas.format);
    shown_phase = blink_visible();
    scaler.plan(source_width, source_height,
                scale::picture_rect(canvas.width, canvas.height, source_width, shown_height));
    for (int y = 0; y < canvas.height; ++y) {
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(canvas.pixels) +
                                                     static_cast<ptrdiff_t>(y) * canvas.pitch);
        for (int x = 0; x < canvas.width; ++x) {
            row[x] = canvas.format.opaque;
        }
    }
    scaler.draw(source[shown_phase ? 1 : 0], 0, 0, source_width, source_height, canvas.pixels,
                canvas.pitch);
}

void present() {
    system::Canvas canvas;
    if (!system::canvas(&canvas)) {
        return;
    }
    draw_whole(canvas);
    system::show(nullptr, 0);
    last_present = system::ticks();
}

// The blink phase turned: only the blinking cells change, unless the screen or the window
// did too.
void show_blink() {
    system::Canvas canvas;
    if (!system::canvas(&canvas)) {
        return;
    }
    if (source_mode != adapter::screen.mode || !same_format(source_format, canvas.format) ||
        memcmp(source_text, adapter::screen.text, sizeof source_text) != 0 ||
        !same_place(scale::picture_rect(canvas.width, canvas.height, source_width, shown_height),
                    scaler.picture())) {
        draw_whole(canvas);
        system::show(nullptr, 0);
        last_present = system::ticks();
        return;
    }
    shown_phase = blink_visible();
    scale::Rect changed[platform::text_columns * platform::text_rows];
    int count = 0;
    // One rectangle for each run of blinking cells in a row.
    for (int row = 0; row < platform::text_rows; ++row) {
        int column = 0;
        while (column < platform::text_columns) {
            const int first = column;
            while (column < platform::text_columns &&
                   (adapter::screen.text[2 * (platform::text_columns * row + column) + 1] & 0x80)) {
                ++column;
            }
            if (column > first) {
                changed[count++] =
                    scaler.draw(source[shown_phase ? 1 : 0], 9 * first, 16 * row, 9 * column,
                                16 * row + 16, canvas.pixels, canvas.pitch);
            } else {
                ++column;
            }
        }
    }
    system::show(changed, count);
    last_present = system::ticks();
}

// A wait that failed would fail again at once: the program stops as at a break, saying why,
// rather than spin.
[[noreturn]] void wait_failed() {
    const char *reason = system::failure();
    fprintf(stderr,
            "kveldar: waiting for a key in the window failed (%s); stopped as by a break.\n",
            reason != nullptr && reason[0] != '\0' ? reason : "no reason given");
    quit_as_break();
}

// Waits until at least one key byte is pending or a break is asked, showing the screen
// meanwhile. A blinking text screen wakes the wait at each turn of the blink phase; any
// other sleeps until an event.
void wait_for_key() {
    present();
    while (pending_count == 0 && !break_asked) {
        if (adapter::has_blinking()) {
            const uint32_t phase =
                adapter::blink_phase_ms - system::ticks() % adapter::blink_phase_ms;
            const system::Waited waited = system::wait(static_cast<int>(phase));
            if (waited == system::Waited::timed_out) {
                show_blink();
            } else if (waited == system::Waited::failed) {
                wait_failed();
            }
        } else if (system::wait(-1) == system::Waited::failed) {
            wait_failed();
        }
    }
}

} // namespace

void start_size(int room_width, int room_height, int *width, int *height) {
    *width = default_width;
    *height = default_height;
    if (room_width <= 0 || room_height <= 0) {
        return;
    }
    while (*width > 320 && (*width > room_width || *height > room_height)) {
        *width -= 320;
        *height -= 240;
    }
}

void key_down(const key_table::PcKey &key) {
    switch (key.action) {
    case key_table::Action::key:
        // An extended key goes in whole or not at all: a lone 0 would take the next key's
        // byte for its scan code.
        if (pending_count + key.count <= static_cast<int>(sizeof pending_keys)) {
            for (int i = 0; i < key.count; ++i) {
                pending_keys[pending_count++] = key.bytes[i];
            }
        }
        break;
    case key_table::Action::break_run:
        break_asked = true;
        break;
    case key_table::Action::full_screen:
        system::toggle_full_screen();
        break;
    case key_table::Action::none:
        break;
    }
}

void typed(uint32_t code_point) {
    uint8_t byte = 0;
    if (pending_count < static_cast<int>(sizeof pending_keys) &&
        key_table::from_unicode(code_point, &byte)) {
        pending_keys[pending_count++] = byte;
    }
}

void typed_text(const char *utf8) {
    pending_count += key_table::from_text(utf8, pending_keys + pending_count,
                                          static_cast<int>(sizeof pending_keys) - pending_count);
}

void close() {
    break_asked = true;
}

void exposed() {
    present();
}

} // namespace host_window

namespace platform::backend {

bool start() {
    int room_width = 0;
    int room_height = 0;
    if (!host_window::system::start(&room_width, &room_height)) {
        return false;
    }
    int width = 0;
    int height = 0;
    host_window::start_size(room_width, room_height, &width, &height);
    if (!host_window::system::open(width, height)) {
        return false;
    }
    host_window::present();
    return true;
}

const char *start_failure() {
    return host_window::system::failure();
}

void end(int, const char *) {
    using namespace host_window;
    if (adapter::screen.mode != platform::mode_graphics) {
        return;
    }
    // As a DOS screen keeps its picture after the program: until a key or a close.
    pending_count = 0;
    present();
    while (pending_count == 0 && !break_asked) {
        if (system::wait(-1) == system::Waited::failed) {
            return;
        }
    }
}

} // namespace platform::backend

namespace platform {

void maps_written() {}

void text_hint(const char *, int16_t, int16_t) {}

void show_now() {
    // The core may call this thousands of times; the window takes what a person can see,
    // and its events are taken in so that the system does not think it hangs.
    if (host_window::system::ticks() - host_window::last_present >= host_window::work_refresh_ms) {
        host_window::system::take_events();
        host_window::present();
    }
}

uint8_t read_key() {
    using namespace host_window;
    if (pending_count == 0 && !break_asked) {
        wait_for_key();
    }
    if (break_asked) {
        quit_as_break();
    }
    const uint8_t byte = pending_keys[0];
    --pending_count;
    memmove(pending_keys, pending_keys + 1, static_cast<size_t>(pending_count));
    return byte;
}

} // namespace platform
