// The SDL2 window backend: the VGA screen in a window, the keyboard as PC key bytes.
//
// The core draws into the emulated adapter (host/adapter.h); the window shows its picture
// whenever the core waits for a key, and while it works whenever the core asks (show_now),
// at most every 50 ms. The picture is shown at 4:3, as a VGA monitor stretches it, at a
// whole multiple of 320x240 where that fits the window.
//
// Pixels go straight to the window surface, scaled on the CPU (whole factors, then one
// linear pass; see host/scale.h): the whole picture when it changes, and only the blinking cells
// when the blink phase turns, so that a waiting window costs next to nothing even without
// a GPU.
#include "platform/backend.h"
#include "platform/host/adapter.h"
#include "platform/host/key_table.h"
#include "platform/host/scale.h"
#include "platform/platform.h"

#include <SDL.h>
#if KVELDAR_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int default_width = 960;
constexpr int default_height = 720;
constexpr Uint32 work_refresh_ms = 50; // how often show_now presents at most

SDL_Window *window;
// Where pixels are drawn when the window surface is not 32-bit: a copy blitted onto it.
SDL_Surface *shadow;

Uint32 last_present;

// The picture to show, in the drawing surface's pixel format: the 320x200 screen, or the
// 720x400 text screen in its hidden (0) and visible (1) blink phases.
Uint32 source[2][adapter::text_pixel_width * adapter::text_pixel_height];
int source_width, source_height;
int shown_height; // the 4:3 height the source is stretched to: 240 or 540
uint8_t source_mode = 0xFF;
uint8_t source_text[platform::text_bytes];
Uint32 source_format; // SDL pixel format the source was made for
bool shown_phase;

// Bytes of keys already pressed and not yet read: an extended key is two bytes.
uint8_t pending_keys[16];
int pending_count;

#if KVELDAR_X11
// SDL's X11 driver wakes its own event wait by sending an event to the window over a
// second connection. When the program ends right after a key, the window can be destroyed
// before the server has taken that event in; the server then answers BadWindow, and
// Xlib's default handler would turn the clean exit into status 1. That one error is
// harmless and ignored; every other goes on to the handler that was there before (SDL
// puts its own in front of this one and passes errors on to it).
XErrorHandler earlier_x_error_handler;

int on_x_error(Display *display, XErrorEvent *error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) {
        return 0;
    }
    return earlier_x_error_handler(display, error);
}
#endif

bool blink_visible() {
    return (SDL_GetTicks() / adapter::blink_phase_ms) % 2 == 0;
}

// Brings source[] up to date with the adapter, in the given pixel format.
void build_source(const SDL_PixelFormat *format) {
    if (adapter::screen.mode == platform::mode_text && source_mode == adapter::screen.mode &&
        source_format == format->format &&
        std::memcmp(source_text, adapter::screen.text, sizeof source_text) == 0) {
        return; // the text screen as last built
    }
    for (int visible = 0; visible < 2; ++visible) {
        const adapter::Picture p = adapter::picture(visible != 0);
        Uint32 colours[256];
        for (int i = 0; i < p.colours; ++i) {
            colours[i] =
                SDL_MapRGB(format, p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2]);
        }
        for (int i = 0; i < p.width * p.height; ++i) {
            source[visible][i] = colours[p.pixels[i]];
        }
        source_width = p.width;
        source_height = p.height;
        shown_height = p.shown_height;
    }
    std::memcpy(source_text, adapter::screen.text, sizeof source_text);
    source_mode = adapter::screen.mode;
    source_format = format->format;
}

scale::Scaler scaler;

// Scales the source box [sx0, sx1) x [sy0, sy1) of `pixels` into its place in the surface
// and gives the window rectangle it covered.
SDL_Rect scale_into(SDL_Surface *surface, const Uint32 *pixels, int sx0, int sy0, int sx1,
                    int sy1) {
    const scale::Rect r = scaler.draw(pixels, sx0, sy0, sx1, sy1, surface->pixels, surface->pitch);
    return SDL_Rect{r.x, r.y, r.width, r.height};
}

// True when pixels of this format are 32 bits with each colour in a byte of its own, as
// the scaling's blend needs.
bool bytewise_32bit(const SDL_PixelFormat *format) {
    return format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
           format->Bloss == 0 && format->Rshift % 8 == 0 && format->Gshift % 8 == 0 &&
           format->Bshift % 8 == 0;
}

// The surface to draw on: the window's own when the blend can work on its pixels, else the
// shadow.
SDL_Surface *drawing_surface(SDL_Surface *screen) {
    if (bytewise_32bit(screen->format)) {
        return screen;
    }
    if (shadow == nullptr || shadow->w != screen->w || shadow->h != screen->h) {
        SDL_FreeSurface(shadow);
        shadow =
            SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    return shadow;
}

void present() {
    SDL_Surface *screen = SDL_GetWindowSurface(window);
    SDL_Surface *surface = screen != nullptr ? drawing_surface(screen) : nullptr;
    if (surface == nullptr) {
        return;
    }
    build_source(surface->format);
    shown_phase = blink_visible();
    scaler.plan(source_width, source_height,
                scale::picture_rect(surface->w, surface->h, source_width, shown_height));
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_LockSurface(surface);
    scale_into(surface, source[shown_phase ? 1 : 0], 0, 0, source_width, source_height);
    SDL_UnlockSurface(surface);
    if (surface != screen) {
        SDL_BlitSurface(surface, nullptr, screen, nullptr);
    }
    SDL_UpdateWindowSurface(window);
    last_present = SDL_GetTicks();
}

bool same_place(const scale::Rect &a, const scale::Rect &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The blink phase turned: only the blinking cells change.
void show_blink() {
    SDL_Surface *screen = SDL_GetWindowSurface(window);
    if (screen == nullptr || !bytewise_32bit(screen->format) ||
        source_mode != adapter::screen.mode ||
        std::memcmp(source_text, adapter::screen.text, sizeof source_text) != 0 ||
        !same_place(scale::picture_rect(screen->w, screen->h, source_width, shown_height),
                    scaler.picture())) {
        present();
        return;
    }
    shown_phase = blink_visible();
    SDL_Rect changed[platform::text_columns * platform::text_rows];
    int count = 0;
    SDL_LockSurface(screen);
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
                changed[count++] = scale_into(screen, source[shown_phase ? 1 : 0], 9 * first,
                                              16 * row, 9 * column, 16 * row + 16);
            } else {
                ++column;
            }
        }
    }
    SDL_UnlockSurface(screen);
    SDL_UpdateWindowSurfaceRects(window, changed, count);
    last_present = SDL_GetTicks();
}

void push_key(uint8_t byte) {
    if (pending_count < static_cast<int>(sizeof pending_keys)) {
        pending_keys[pending_count++] = byte;
    }
}

[[noreturn]] void quit_as_break() {
    std::exit(platform::backend::break_status);
}

void on_text_input(const char *utf8) {
    pending_count += key_table::from_text(utf8, pending_keys + pending_count,
                                          static_cast<int>(sizeof pending_keys) - pending_count);
}

void on_key_down(const SDL_KeyboardEvent &event) {
    const key_table::PcKey key = key_table::from_sdl(event.keysym.sym, event.keysym.mod);
    switch (key.action) {
    case key_table::Action::full_screen: {
        const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
    }
    case key_table::Action::break_run:
        quit_as_break();
        break;
    case key_table::Action::key:
        for (int i = 0; i < key.count; ++i) {
            push_key(key.bytes[i]);
        }
        break;
    case key_table::Action::none:
        break;
    }
}

// A wait that failed would fail again at once: the program stops as at a break, saying why,
// rather than spin.
[[noreturn]] void wait_failed() {
    const char *reason = SDL_GetError();
    std::fprintf(stderr,
                 "kveldar: waiting for a key in the window failed (%s); stopped as by a break.\n",
                 reason[0] != '\0' ? reason : "no reason given");
    quit_as_break();
}

// Waits until at least one key byte is pending, showing the screen meanwhile. A close
// of the window ends the program as a break does.
void wait_for_key() {
    present();
    while (pending_count == 0) {
        SDL_Event event;
        SDL_ClearError();
        if (adapter::has_blinking()) {
            const Uint32 began = SDL_GetTicks();
            const Uint32 phase = adapter::blink_phase_ms - began % adapter::blink_phase_ms;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(phase)) == 0) {
                // No event: the blink phase turns, unless the wait gave up before its time.
                if (SDL_GetTicks() - began < phase) {
                    wait_failed();
                }
                show_blink();
                continue;
            }
        } else if (SDL_WaitEvent(&event) == 0) {
            wait_failed();
        }
        switch (event.type) {
        case SDL_QUIT:
            quit_as_break();
            break;
        case SDL_TEXTINPUT:
            on_text_input(event.text.text);
            break;
        case SDL_KEYDOWN:
            on_key_down(event.key);
            break;
        case SDL_WINDOWEVENT:
            present();
            break;
        default:
            break;
        }
    }
}

} // namespace

namespace platform::backend {

bool start() {
    // Without a Wayland session, asking Wayland only prints noise; X11 or the console's
    // KMS/DRM are what can show a window then.
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
    }
    // The window surface is drawn on the CPU; handing it to a GL renderer would only add a
    // texture upload to every update (and, without a GPU, a software GL).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#if KVELDAR_X11
    earlier_x_error_handler = XSetErrorHandler(on_x_error);
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    std::atexit(SDL_Quit);
    // With no display SDL falls back to drivers that show nothing; a window nobody can
    // see would wait for keys forever. Only asked for by name are they used.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("no video driver with a screen (only \"%s\")", driver);
        return false;
    }
    int width = default_width;
    int height = default_height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (width > 320 && (width > usable.w || height > usable.h)) {
            width -= 320;
            height -= 240;
        }
    }
    window = SDL_CreateWindow("kveldar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        return false;
    }
    SDL_StartTextInput();
    present();
    return true;
}

const char *start_failure() {
    return SDL_GetError();
}

void end(int, const char *) {
    if (adapter::screen.mode != platform::mode_graphics) {
        return;
    }
    // As a DOS screen keeps its picture after the program: until a key or a close.
    pending_count = 0;
    present();
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0 || event.type == SDL_QUIT || event.type == SDL_KEYDOWN) {
            return;
        }
        if (event.type == SDL_WINDOWEVENT) {
            present();
        }
    }
}

} // namespace platform::backend

namespace platform {

void show_now() {
    // The core may call this thousands of times; the window takes what a person can see,
    // and its events are taken in so that the system does not think it hangs.
    if (SDL_GetTicks() - last_present >= work_refresh_ms) {
        SDL_PumpEvents();
        present();
    }
}

uint8_t read_key() {
    if (pending_count == 0) {
        wait_for_key();
    }
    const uint8_t byte = pending_keys[0];
    --pending_count;
    std::memmove(pending_keys, pending_keys + 1, static_cast<size_t>(pending_count));
    return byte;
}

void bell() {
    std::putchar(7);
    std::fflush(stdout);
}

void text_hint(const char *, int16_t, int16_t) {}

void console_write(const char *message) {
    std::fputs(message, stdout);
}

} // namespace platform
