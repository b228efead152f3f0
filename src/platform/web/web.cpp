// The web page backend: the core runs as WebAssembly, the page's scripts (page.js and the
// modules it loads) own the canvas, the keyboard and the files.
//
// The backend talks to the page only through the page_* functions below, each of which
// calls one member of the page object (Module.page). Their list, with what each takes and
// returns, is written down once in program.js (pageCalls and fileCalls), which also
// refuses a page object that lacks one: a call added or changed here is added or changed
// there.
//
// The core draws into the emulated adapter (host/adapter.h), whose picture is turned here
// into RGBA and handed to the page whenever the core waits for a key or asks to show its
// work. A key wait suspends the WebAssembly stack (Asyncify) until the page has a key, so
// the tab stays alive and nothing spins. Files are the page's (files.js): the WAD the user
// chose, read a slice at a time, with the program's writes kept as changed ranges over it,
// and KVELDAR.BAK; a read the page's cache cannot serve at once, and the calls that write
// to the user's folder, suspend the stack the same way. Nothing goes to a server.
#include "platform/backend.h"
#include "platform/host/adapter.h"
#include "platform/host/key_table.h"
#include "platform/platform.h"

#include <emscripten.h>

#include <string.h>

namespace {

// The picture handed to the page, RGBA: the 320x200 screen, or the 720x400 text screen in
// its hidden (0) and visible (1) blink phases.
uint8_t picture[2][adapter::text_pixel_width * adapter::text_pixel_height * 4];

// page_read's answer when the bytes are not in the page yet (files.js, readPending).
constexpr int read_pending = -2;

// clang-format off
EM_JS(void, page_show, (const uint8_t *hidden, const uint8_t *visible, int width, int height,
                        int shown_height, bool blinking), {
    Module.page.show(HEAPU8.subarray(hidden, hidden + width * height * 4),
                     HEAPU8.subarray(visible, visible + width * height * 4),
                     width, height, shown_height, blinking);
});

// Resolves with the next key byte. On a break the page ends the run itself and the
// promise never resolves: the core's stack stays suspended and is dropped with it.
EM_ASYNC_JS(int, page_next_key, (), {
    return await Module.page.nextKey();
});

// True when the page has not been painted for long enough that the user should see the
// screen now.
EM_JS(bool, page_paint_due, (), {
    return Module.page.paintDue();
});

// Lets the browser paint what page_show handed it.
EM_ASYNC_JS(void, page_paint, (), {
    await Module.page.paint();
});

// The bytes draw_text is about to draw from text cell (column, row) on, as they are (byte
// 219 erases a cell), for the page's text of the screen.
EM_JS(void, page_text, (const char *text, int column, int row), {
    Module.page.text(HEAPU8.subarray(text, HEAPU8.indexOf(0, text)), column, row);
});

// The text screen's cells, character and attribute bytes, 80 by 25.
EM_JS(void, page_text_screen, (const uint8_t *cells, int count), {
    Module.page.textScreen(HEAPU8.subarray(cells, cells + count));
});

EM_JS(void, page_console, (const char *message), {
    Module.page.console(UTF8ToString(message));
});

EM_JS(void, page_bell, (), {
    Module.page.bell();
});

EM_JS(int, page_open, (const char *name, int mode), {
    return Module.page.files.open(UTF8ToString(name), mode);
});

// Reads from what the page holds: the count, or read_pending when the bytes must come
// from the user's file first.
EM_JS(int, page_read, (int handle, uint32_t offset, uint8_t *dst, uint32_t n), {
    return Module.page.files.read(handle, offset >>> 0, HEAPU8.subarray(dst, dst + (n >>> 0)));
});

// The same read, suspended until the user's file has given the bytes.
EM_ASYNC_JS(int, page_read_later, (int handle, uint32_t offset, uint8_t *dst, uint32_t n), {
    const got = await Module.page.files.readLater(handle, offset >>> 0, n >>> 0);
    if (got === -1) {
        return -1;
    }
    HEAPU8.set(got, dst);
    return got.length;
});

// Starts reading bytes from the user's file that the program will read soon.
EM_JS(void, page_prefetch, (int handle, uint32_t offset, uint32_t n), {
    Module.page.files.prefetch(handle, offset >>> 0, n >>> 0);
});

EM_JS(int, page_write, (int handle, uint32_t offset, const uint8_t *src, uint32_t n), {
    return Module.page.files.write(handle, offset >>> 0, HEAPU8.subarray(src, src + (n >>> 0)));
});

EM_JS(double, page_size, (int handle), {
    return Module.page.files.size(handle);
});

// Suspended while the page writes the file's changes to the user's folder.
EM_ASYNC_JS(bool, page_close, (int handle), {
    return await Module.page.files.close(handle);
});

EM_JS(bool, page_exists, (const char *name), {
    return Module.page.files.exists(UTF8ToString(name));
});

EM_ASYNC_JS(bool, page_rename, (const char *from, const char *to), {
    return await Module.page.files.rename(UTF8ToString(from), UTF8ToString(to));
});

// Renames from over to: the old to stays whole until the new one is there whole.
EM_ASYNC_JS(bool, page_replace, (const char *from, const char *to), {
    return await Module.page.files.replace(UTF8ToString(from), UTF8ToString(to));
});

EM_ASYNC_JS(bool, page_remove, (const char *name), {
    return await Module.page.files.remove(UTF8ToString(name));
});

EM_JS(void, page_end, (int status, const char *refusal), {
    Module.page.end(status, UTF8ToString(refusal));
});
// clang-format on

// Hands the page the adapter's picture; the hidden blink phase only when something blinks.
void render() {
    const bool blinking = adapter::has_blinking();
    adapter::Picture shown = {};
    for (int visible = blinking ? 0 : 1; visible < 2; ++visible) {
        shown = adapter::picture(visible != 0);
        uint8_t *out = picture[visible];
        for (int i = 0; i < shown.width * shown.height; ++i, out += 4) {
            memcpy(out, shown.palette + 3 * shown.pixels[i], 3);
            out[3] = 255;
        }
    }
    page_show(picture[blinking ? 0 : 1], picture[1], shown.width, shown.height, shown.shown_height,
              blinking);
    // The text screen's words come from its cells: the core writes them there, not through
    // draw_text.
    if (adapter::screen.mode == platform::mode_text) {
        page_text_screen(adapter::screen.text, platform::text_bytes);
    }
}

// The page's keydown event for kveldar_key: its key and its code, UTF-8, each ending in a
// zero. Long enough for every name a browser gives.
char key_event[2][64];

} // namespace

// The page hands its keydown events to these (keyBytes in program.js), so that it keys the
// same bytes as the other backends from the one table; they are called between key waits
// as well as during them, and touch nothing but key_event.
extern "C" {

// Where the page writes the event's key (at the address) and code (64 bytes on).
EMSCRIPTEN_KEEPALIVE char *kveldar_key_event() {
    return key_event[0];
}

// What the event in key_event gives, modifiers as key_table's bits: -1 for a break,
// otherwise the count of key bytes (0 when the program takes nothing of it, and the page
// leaves the event to the browser) in bits 0..7, the first byte in bits 8..15, the second
// in bits 16..23.
EMSCRIPTEN_KEEPALIVE int kveldar_key(unsigned modifiers) {
    key_event[0][sizeof key_event[0] - 1] = 0;
    key_event[1][sizeof key_event[1] - 1] = 0;
    const key_table::PcKey key = key_table::from_dom(key_event[0], key_event[1], modifiers);
    switch (key.action) {
    case key_table::Action::break_run:
        return -1;
    case key_table::Action::key:
        return key.count | key.bytes[0] << 8 | key.bytes[1] << 16;
    case key_table::Action::none:
    case key_table::Action::full_screen:
        break;
    }
    return 0;
}

} // extern "C"

namespace platform::backend {

bool start() {
    return true;
}

const char *start_failure() {
    return "";
}

// The page shows the last screen, and offers the changed WAD only after status 0.
void end(int status, const char *refusal) {
    render();
    page_end(status, refusal);
}

} // namespace platform::backend

namespace platform {

void maps_written() {}

void show_now() {
    // The core calls this for every progress value; the page paints at most every 50 ms.
    if (page_paint_due()) {
        render();
        page_paint();
    }
}

uint8_t read_key() {
    render();
    return static_cast<uint8_t>(page_next_key());
}

void bell() {
    page_bell();
}

void text_hint(const char *text, int16_t column, int16_t row) {
    page_text(text, column, row);
}

void console_write(const char *message) {
    page_console(message);
}

namespace backend {

Handle raw_open(const char *name, OpenMode open_mode) {
    return page_open(name, static_cast<int>(open_mode));
}

bool raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n, uint32_t *got) {
    // Most reads are served at once from the page's cache; only a miss suspends the stack.
    uint8_t *into = static_cast<uint8_t *>(dst);
    int32_t count = page_read(handle, offset, into, n);
    if (count == read_pending) {
        count = page_read_later(handle, offset, into, n);
    }
    if (count < 0) {
        return false;
    }
    *got = static_cast<uint32_t>(count);
    return true;
}

void raw_prefetch(Handle handle, uint32_t offset, uint32_t n) {
    page_prefetch(handle, offset, n);
}

bool raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    return page_write(handle, offset, static_cast<const uint8_t *>(src), n) == static_cast<int>(n);
}

bool raw_size(Handle handle, uint32_t *bytes) {
    const double length = page_size(handle);
    if (length < 0 || length > 4294967295.0) {
        return false;
    }
    *bytes = static_cast<uint32_t>(length);
    return true;
}

// Nothing to do: the page keeps a file's changes until it is closed, and close (which the
// program always comes to before it renames a file or says it is done) waits while the page
// writes them to the user's folder or the browser's storage. Neither of those gives a way
// to wait for the disk beneath it.
bool raw_commit(Handle) {
    return true;
}

bool raw_close(Handle handle) {
    return page_close(handle);
}

bool raw_exists(const char *name) {
    return page_exists(name);
}

bool raw_rename(const char *from, const char *to) {
    return page_rename(from, to);
}

// Atomic: in the user's folder the new file goes into the old one's place through a writable
// stream, which replaces the old file only when it closes with all of the new one.
bool raw_replace(const char *from, const char *to) {
    return page_replace(from, to);
}

bool raw_commit_folder(const char *) {
    return true; // as raw_commit: the browser gives no way to wait for a folder's disk
}

bool raw_remove(const char *name) {
    return page_remove(name);
}

// The page says only whether a call worked, never why.
int32_t raw_error() {
    return 0;
}

const char *raw_error_text(int32_t) {
    return nullptr;
}

} // namespace backend

} // namespace platform
