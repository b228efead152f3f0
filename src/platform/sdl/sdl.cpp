// The SDL2 window backend: the VGA screen in a window, the keyboard as PC key bytes.
//
// The core draws into plain memory (frame and text buffers, DAC registers); the window
// shows them whenever the core waits for a key, and at least every 50 ms while it works
// (through the stream layer's busy hook). The 320x200 screen is shown at 4:3, as a VGA
// monitor stretches it, scaled by whole numbers where that fits the window.
#include "platform/sdl/sdl.h"

#include "platform/backend.h"
#include "platform/host/vga.h"
#include "platform/platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int default_width = 960;
constexpr int default_height = 720;
constexpr Uint32 busy_refresh_ms = 50;
constexpr int break_status = 130;

SDL_Window *window;
SDL_Renderer *renderer;
SDL_Texture *graphics_texture;
// The text screen in both blink phases, rendered again only when the cells change.
SDL_Texture *text_textures[2];
uint8_t text_rendered[platform::text_bytes];
bool text_textures_valid;

uint8_t mode = platform::mode_text;
uint8_t frame[platform::frame_bytes];
uint8_t text[platform::text_bytes];
uint8_t dac[3 * platform::dac_entries];

Uint32 last_present;

// Bytes of keys already pressed and not yet read: an extended key is two bytes.
uint8_t pending_keys[16];
int pending_count;

// Unicode of code page 437 characters 80h..FFh, for text typed outside ASCII.
const char32_t cp437_upper[128 + 1] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

void blank_text() {
    for (int i = 0; i < platform::text_bytes; i += 2) {
        text[i] = ' ';
        text[i + 1] = 0x07;
    }
}

// Where the picture goes in the window: 4:3, by a whole factor when that loses little.
SDL_Rect picture_rect(int logical_width, int logical_height) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    double scale = static_cast<double>(width) / logical_width;
    if (static_cast<double>(height) / logical_height < scale) {
        scale = static_cast<double>(height) / logical_height;
    }
    const int whole = static_cast<int>(scale);
    if (whole >= 1 && whole / scale >= 0.8) {
        scale = whole;
    }
    SDL_Rect rect;
    rect.w = static_cast<int>(logical_width * scale);
    rect.h = static_cast<int>(logical_height * scale);
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
}

bool blink_visible() {
    return (SDL_GetTicks() / vga::blink_phase_ms) % 2 == 0;
}

void render_text_textures() {
    static uint8_t indices[vga::text_pixel_width * vga::text_pixel_height];
    uint8_t rgb[16 * 3];
    vga::text_palette(rgb);
    for (int visible = 0; visible < 2; ++visible) {
        void *pixels = nullptr;
        int pitch = 0;
        vga::render_text(text, visible != 0, indices);
        if (SDL_LockTexture(text_textures[visible], nullptr, &pixels, &pitch) != 0) {
            continue;
        }
        for (int y = 0; y < vga::text_pixel_height; ++y) {
            Uint32 *row = reinterpret_cast<Uint32 *>(static_cast<uint8_t *>(pixels) + y * pitch);
            for (int x = 0; x < vga::text_pixel_width; ++x) {
                const uint8_t *c = rgb + 3 * indices[y * vga::text_pixel_width + x];
                row[x] = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
            }
        }
        SDL_UnlockTexture(text_textures[visible]);
    }
    std::memcpy(text_rendered, text, sizeof text);
    text_textures_valid = true;
}

void present() {
    void *pixels = nullptr;
    int pitch = 0;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (mode == platform::mode_graphics) {
        Uint32 colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = 0xFF000000u | vga::dac_to_8bit(dac[3 * i]) << 16 |
                         vga::dac_to_8bit(dac[3 * i + 1]) << 8 | vga::dac_to_8bit(dac[3 * i + 2]);
        }
        if (SDL_LockTexture(graphics_texture, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < platform::screen_height; ++y) {
                Uint32 *row =
                    reinterpret_cast<Uint32 *>(static_cast<uint8_t *>(pixels) + y * pitch);
                for (int x = 0; x < platform::screen_width; ++x) {
                    row[x] = colours[frame[y * platform::screen_width + x]];
                }
            }
            SDL_UnlockTexture(graphics_texture);
        }
        const SDL_Rect rect = picture_rect(320, 240);
        SDL_RenderCopy(renderer, graphics_texture, nullptr, &rect);
    } else {
        if (!text_textures_valid || std::memcmp(text_rendered, text, sizeof text) != 0) {
            render_text_textures();
        }
        const SDL_Rect rect = picture_rect(720, 540);
        SDL_RenderCopy(renderer, text_textures[blink_visible() ? 1 : 0], nullptr, &rect);
    }
    SDL_RenderPresent(renderer);
    last_present = SDL_GetTicks();
}

void push_key(uint8_t byte) {
    if (pending_count < static_cast<int>(sizeof pending_keys)) {
        pending_keys[pending_count++] = byte;
    }
}

void push_extended(uint8_t scan_code) {
    push_key(0);
    push_key(scan_code);
}

void quit_as_break() {
    std::exit(break_status);
}

void on_text_input(const char *utf8) {
    // Decode UTF-8; ASCII goes through as it is, the rest only where code page 437 has it.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
    while (*p != 0) {
        char32_t code = *p;
        int extra = 0;
        if (code >= 0xF0) {
            code &= 0x07;
            extra = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            extra = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            extra = 1;
        }
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) {
            code = code << 6 | (*p & 0x3F);
        }
        if (code < 0x80) {
            push_key(static_cast<uint8_t>(code));
            continue;
        }
        for (int i = 0; i < 128; ++i) {
            if (cp437_upper[i] == code) {
                push_key(static_cast<uint8_t>(0x80 + i));
                break;
            }
        }
    }
}

void on_key_down(const SDL_KeyboardEvent &key) {
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mods = key.keysym.mod;
    if ((mods & KMOD_ALT) && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
        const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (mods & KMOD_CTRL) {
        if (sym == SDLK_c || sym == SDLK_PAUSE || sym == SDLK_CANCEL) {
            quit_as_break();
        }
        if (sym >= SDLK_a && sym <= SDLK_z) {
            push_key(static_cast<uint8_t>(sym - SDLK_a + 1));
            return;
        }
    }
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        push_key(13);
        break;
    case SDLK_BACKSPACE:
        push_key(8);
        break;
    case SDLK_TAB:
        push_key(9);
        break;
    case SDLK_ESCAPE:
        push_key(27);
        break;
    case SDLK_HOME:
        push_extended(71);
        break;
    case SDLK_UP:
        push_extended(72);
        break;
    case SDLK_PAGEUP:
        push_extended(73);
        break;
    case SDLK_LEFT:
        push_extended(75);
        break;
    case SDLK_RIGHT:
        push_extended(77);
        break;
    case SDLK_END:
        push_extended(79);
        break;
    case SDLK_DOWN:
        push_extended(80);
        break;
    case SDLK_PAGEDOWN:
        push_extended(81);
        break;
    case SDLK_INSERT:
        push_extended(82);
        break;
    case SDLK_DELETE:
        push_extended(83);
        break;
    case SDLK_F11:
        push_extended(133);
        break;
    case SDLK_F12:
        push_extended(134);
        break;
    default:
        if (sym >= SDLK_F1 && sym <= SDLK_F10) {
            push_extended(static_cast<uint8_t>(59 + (sym - SDLK_F1)));
        }
        break;
    }
}

// Waits until at least one key byte is pending, showing the screen meanwhile. A close
// of the window ends the program as a break does.
void wait_for_key() {
    present();
    while (pending_count == 0) {
        SDL_Event event;
        bool got = false;
        if (mode == platform::mode_text && vga::has_blinking(text)) {
            const Uint32 phase = vga::blink_phase_ms - SDL_GetTicks() % vga::blink_phase_ms;
            got = SDL_WaitEventTimeout(&event, static_cast<int>(phase)) != 0;
        } else {
            got = SDL_WaitEvent(&event) != 0;
        }
        if (!got) {
            present(); // the blink phase turned
            continue;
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

namespace sdl_backend {

bool start() {
    // Without a Wayland session, asking Wayland only prints noise; X11 or the console's
    // KMS/DRM are what can show a window then.
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
    }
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
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    graphics_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, 320, 200);
    for (SDL_Texture *&texture : text_textures) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    vga::text_pixel_width, vga::text_pixel_height);
        if (texture == nullptr) {
            return false;
        }
    }
    if (graphics_texture == nullptr) {
        return false;
    }
    SDL_StartTextInput();
    blank_text();
    vga::default_palette(dac);
    present();
    return true;
}

const char *failure() {
    return SDL_GetError();
}

void finish() {
    if (mode != platform::mode_graphics) {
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

} // namespace sdl_backend

namespace platform {

void set_mode(uint8_t new_mode) {
    mode = new_mode;
    std::memset(frame, 0, sizeof frame);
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

void console_write(const char *message) {
    std::fputs(message, stdout);
}

namespace backend {

void busy() {
    if (SDL_GetTicks() - last_present >= busy_refresh_ms) {
        SDL_PumpEvents();
        present();
    }
}

} // namespace backend

} // namespace platform
