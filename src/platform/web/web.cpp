// The web page backend: the core runs as WebAssembly, the page's script (page.js) owns the
// canvas, the keyboard and the files.
//
// The core draws into plain memory (frame and text buffers, DAC registers), rendered here
// to RGBA and handed to the page whenever the core waits for a key or asks to show its
// work. A key wait suspends the WebAssembly stack (Asyncify) until the page has a key, so
// the tab stays alive and nothing spins. Files live in the page as byte arrays: the WAD
// the user chose and KVELDAR.BAK from the browser's storage; nothing goes to a server.
#include "platform/web/web.h"

#include "platform/backend.h"
#include "platform/host/vga.h"
#include "platform/platform.h"

#include <emscripten.h>

#include <string.h>

namespace {

uint8_t mode = platform::mode_text;
uint8_t frame[platform::frame_bytes];
uint8_t text[platform::text_bytes];
uint8_t dac[3 * platform::dac_entries];

// The picture handed to the page, RGBA: the 320x200 screen, or the 720x400 text screen in
// its hidden (0) and visible (1) blink phases.
uint8_t picture[2][vga::text_pixel_width * vga::text_pixel_height * 4];

void blank_text() {
    for (int i = 0; i < platform::text_bytes; i += 2) {
        text[i] = ' ';
        text[i + 1] = 0x07;
    }
}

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

EM_JS(void, page_console, (const char *message), {
    Module.page.console(UTF8ToString(message));
});

EM_JS(void, page_bell, (), {
    Module.page.bell();
});

EM_JS(int, page_open, (const char *name, int mode), {
    return Module.page.files.open(UTF8ToString(name), mode);
});

EM_JS(int, page_read, (int handle, uint32_t offset, uint8_t *dst, uint32_t n), {
    return Module.page.files.read(handle, offset >>> 0, HEAPU8.subarray(dst, dst + n));
});

EM_JS(int, page_write, (int handle, uint32_t offset, const uint8_t *src, uint32_t n), {
    return Module.page.files.write(handle, offset >>> 0, HEAPU8.subarray(src, src + n));
});

EM_JS(double, page_size, (int handle), {
    return Module.page.files.size(handle);
});

EM_JS(bool, page_close, (int handle), {
    return Module.page.files.close(handle);
});

EM_JS(bool, page_exists, (const char *name), {
    return Module.page.files.exists(UTF8ToString(name));
});

EM_JS(bool, page_rename, (const char *from, const char *to), {
    return Module.page.files.rename(UTF8ToString(from), UTF8ToString(to));
});

EM_JS(bool, page_remove, (const char *name), {
    return Module.page.files.remove(UTF8ToString(name));
});

EM_JS(void, page_end, (int status), {
    Module.page.end(status);
});
// clang-format on

void render() {
    if (mode == platform::mode_graphics) {
        uint8_t colours[256][3];
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) {
                colours[i][c] = vga::dac_to_8bit(dac[3 * i + c]);
            }
        }
        uint8_t *out = picture[1];
        for (int i = 0; i < platform::frame_bytes; ++i, out += 4) {
            const uint8_t *rgb = colours[frame[i]];
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out[3] = 255;
        }
        page_show(picture[1], picture[1], platform::screen_width, platform::screen_height, 240,
                  false);
        return;
    }
    static uint8_t indices[vga::text_pixel_width * vga::text_pixel_height];
    uint8_t rgb[16 * 3];
    vga::text_palette(rgb);
    for (int visible = 0; visible < 2; ++visible) {
        vga::render_text(text, visible != 0, indices);
        uint8_t *out = picture[visible];
        for (int i = 0; i < vga::text_pixel_width * vga::text_pixel_height; ++i, out += 4) {
            memcpy(out, rgb + 3 * indices[i], 3);
            out[3] = 255;
        }
    }
    page_show(picture[0], picture[1], vga::text_pixel_width, vga::text_pixel_height, 540,
              vga::has_blinking(text));
}

} // namespace

namespace web {

void end(int status) {
    render();
    page_end(status);
}

} // namespace web

namespace platform {

void set_mode(uint8_t new_mode) {
    mode = new_mode;
    memset(frame, 0, sizeof frame);
    blank_text();
    vga::default_palette(dac);
}

uint8_t *frame_buffer() {
    return frame;
}

uint8_t *text_buffer() {
    return text;
}

void load_dac(uint8_t first, uint16_t count, const uint8_t *rgb) {
    for (uint32_t i = 0; i < 3u * count && 3u * first + i < sizeof dac; ++i) {
        dac[3 * first + i] = rgb[i] & 63;
    }
}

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

void console_write(const char *message) {
    page_console(message);
}

namespace backend {

Handle raw_open(const char *name, OpenMode open_mode) {
    return page_open(name, static_cast<int>(open_mode));
}

int32_t raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n) {
    return page_read(handle, offset, static_cast<uint8_t *>(dst), n);
}

int32_t raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    return page_write(handle, offset, static_cast<const uint8_t *>(src), n);
}

bool raw_size(Handle handle, uint32_t *bytes) {
    const double length = page_size(handle);
    if (length < 0 || length > 4294967295.0) {
        return false;
    }
    *bytes = static_cast<uint32_t>(length);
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

bool raw_remove(const char *name) {
    return page_remove(name);
}

} // namespace backend

} // namespace platform
