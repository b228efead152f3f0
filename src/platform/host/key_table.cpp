// The one table of keys: host key events to the PC's key bytes (see key_table.h).
#include "platform/host/key_table.h"

#include <string.h>

namespace key_table {

namespace {

// SDL2's keycodes (SDL_keycode.h): a key without a character is its scan code with bit 30
// set; the others are their character.
constexpr int32_t sdl_key(int32_t scan_code) {
    // Sets bit 30 on an SDL scan code, as SDL does for keys without a character: F1, scan code 58,
    // becomes 0x4000003A.
    return scan_code | 0x40000000;
}
constexpr int32_t sdlk_return = '\r';
constexpr int32_t sdlk_backspace = '\b';
constexpr int32_t sdlk_tab = '\t';
constexpr int32_t sdlk_escape = 0x1B;
constexpr int32_t sdlk_delete = 0x7F;
constexpr int32_t sdlk_a = 'a';
constexpr int32_t sdlk_c = 'c';
constexpr int32_t sdlk_z = 'z';
constexpr int32_t sdlk_f1 = sdl_key(58);
constexpr int32_t sdlk_f11 = sdl_key(68);
constexpr int32_t sdlk_f12 = sdl_key(69);
constexpr int32_t sdlk_pause = sdl_key(72);
constexpr int32_t sdlk_insert = sdl_key(73);
constexpr int32_t sdlk_home = sdl_key(74);
constexpr int32_t sdlk_pageup = sdl_key(75);
constexpr int32_t sdlk_end = sdl_key(77);
constexpr int32_t sdlk_pagedown = sdl_key(78);
constexpr int32_t sdlk_right = sdl_key(79);
constexpr int32_t sdlk_left = sdl_key(80);
constexpr int32_t sdlk_down = sdl_key(81);
constexpr int32_t sdlk_up = sdl_key(82);
constexpr int32_t sdlk_kp_enter = sdl_key(88);
constexpr int32_t sdlk_cancel = sdl_key(155);
// SDL_Keymod: left and right Ctrl, left and right Alt.
constexpr uint16_t sdl_kmod_ctrl = 0x0040 | 0x0080;
constexpr uint16_t sdl_kmod_alt = 0x0100 | 0x0200;

// Windows' virtual keys (WinUser.h); the letters are their capitals.
constexpr uint32_t vk_cancel = 0x03; // Ctrl+Break
constexpr uint32_t vk_back = 0x08;
constexpr uint32_t vk_tab = 0x09;
constexpr uint32_t vk_return = 0x0D;
constexpr uint32_t vk_pause = 0x13;
constexpr uint32_t vk_escape = 0x1B;
constexpr uint32_t vk_prior = 0x21; // Page Up
constexpr uint32_t vk_next = 0x22;  // Page Down
constexpr uint32_t vk_end = 0x23;
constexpr uint32_t vk_home = 0x24;
constexpr uint32_t vk_left = 0x25;
constexpr uint32_t vk_up = 0x26;
constexpr uint32_t vk_right = 0x27;
constexpr uint32_t vk_down = 0x28;
constexpr uint32_t vk_insert = 0x2D;
constexpr uint32_t vk_delete = 0x2E;
constexpr uint32_t vk_a = 'A';
constexpr uint32_t vk_c = 'C';
constexpr uint32_t vk_z = 'Z';
constexpr uint32_t vk_f1 = 0x70;
constexpr uint32_t vk_f11 = 0x7A;
constexpr uint32_t vk_f12 = 0x7B;

// A row with no Windows key; from_windows skips such rows, so virtual key 0 never matches one.
constexpr uint32_t no_windows = 0;

// The named keys: the PC's bytes (extended when the first is 0) and the key on each host.
// dom is nullptr where the page leaves the key to the browser.
struct Row {
    // When first is nonzero the PC gets that one byte; when it is 0 the key is extended and the PC
    // gets 0 then second (Home gives 0, 71).
    uint8_t first, second;
    int32_t sdl;
    uint32_t windows;
    const char *dom;
};

// Lookups take the first row that matches; Enter and keypad Enter both give byte 13.
constexpr Row rows[] = {
    {13, 0, sdlk_return, vk_return, "Enter"},
    {13, 0, sdlk_kp_enter, no_windows, nullptr}, // Windows and the page: the same key
    {8, 0, sdlk_backspace, vk_back, "Backspace"},
    {9, 0, sdlk_tab, vk_tab, nullptr}, // on the page Tab moves the focus
    {27, 0, sdlk_escape, vk_escape, "Escape"},
    {0, 71, sdlk_home, vk_home, "Home"},
    {0, 72, sdlk_up, vk_up, "ArrowUp"},
    {0, 73, sdlk_pageup, vk_prior, "PageUp"},
    {0, 75, sdlk_left, vk_left, "ArrowLeft"},
    {0, 77, sdlk_right, vk_right, "ArrowRight"},
    {0, 79, sdlk_end, vk_end, "End"},
    {0, 80, sdlk_down, vk_down, "ArrowDown"},
    {0, 81, sdlk_pagedown, vk_next, "PageDown"},
    {0, 82, sdlk_insert, vk_insert, "Insert"},
    {0, 83, sdlk_delete, vk_delete, "Delete"},
    {0, 59, sdlk_f1, vk_f1, "F1"},
    {0, 60, sdlk_f1 + 1, vk_f1 + 1, "F2"},
    {0, 61, sdlk_f1 + 2, vk_f1 + 2, "F3"},
    {0, 62, sdlk_f1 + 3, vk_f1 + 3, "F4"},
    {0, 63, sdlk_f1 + 4, vk_f1 + 4, "F5"},
    {0, 64, sdlk_f1 + 5, vk_f1 + 5, "F6"},
    {0, 65, sdlk_f1 + 6, vk_f1 + 6, "F7"},
    {0, 66, sdlk_f1 + 7, vk_f1 + 7, "F8"},
    {0, 67, sdlk_f1 + 8, vk_f1 + 8, "F9"},
    {0, 68, sdlk_f1 + 9, vk_f1 + 9, "F10"},
    {0, 133, sdlk_f11, vk_f11, "F11"},
    {0, 134, sdlk_f12, vk_f12, "F12"},
};

// Unicode of code page 437 characters 80h..FFh.
const char32_t cp437_upper[128 + 1] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

constexpr PcKey nothing = {Action::none, 0, {0, 0}};

PcKey action(Action what) {
    return PcKey{what, 0, {0, 0}};
}

PcKey key(uint8_t byte) {
    return PcKey{Action::key, 1, {byte, 0}};
}

// An extended key yields two bytes, {0, second}: F11 gives {0, 133}.
PcKey key(const Row &row) {
    if (row.first != 0) {
        return key(row.first);
    }
    return PcKey{Action::key, 2, {0, row.second}};
}

// Decodes one UTF-8 character at *p and moves past it. A malformed sequence gives what
// its bytes make and never reads past the terminating zero.
uint32_t next_code_point(const unsigned char *&p) {
    // The lead byte's high bits set how many continuation bytes follow: "é" is C3 A9, so code =
    // 0x03, extra = 1, then 0x03 << 6 | 0x29 = 0xE9.
    uint32_t code = *p++;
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
    // Stops at the first byte that is not 10xxxxxx, which includes the terminating zero, so a
    // short sequence ends early rather than overrunning; a stray continuation or ASCII byte comes
    // back as its own value.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) {
        code = code << 6 | (*p & 0x3F);
    }
    return code;
}

} // namespace

PcKey from_sdl(int32_t keycode, uint16_t sdl_modifiers) {
    // Alt+Enter on either Enter key toggles full screen, and is tested before the table so it
    // never gives byte 13.
    if ((sdl_modifiers & sdl_kmod_alt) && (keycode == sdlk_return || keycode == sdlk_kp_enter)) {
        return action(Action::full_screen);
    }
    if (sdl_modifiers & sdl_kmod_ctrl) {
        // Break is tested before the letters so that Ctrl+C is not sent as byte 3.
        if (keycode == sdlk_c || keycode == sdlk_pause || keycode == sdlk_cancel) {
            return action(Action::break_run);
        }
        // Ctrl with a letter gives its control byte: Ctrl+A is 1, Ctrl+Z is 26.
        if (keycode >= sdlk_a && keycode <= sdlk_z) {
            return key(static_cast<uint8_t>(keycode - sdlk_a + 1));
        }
    }
    for (const Row &row : rows) {
        if (row.sdl == keycode) {
            return key(row);
        }
    }
    return nothing;
}

PcKey from_windows(uint32_t virtual_key, unsigned modifiers) {
    // Ctrl and Alt held together are taken as AltGr, which then counts as neither: no full screen,
    // break or control byte.
    const bool alt_gr = (modifiers & ctrl) && (modifiers & alt);
    if ((modifiers & alt) && !alt_gr && virtual_key == vk_return) {
        return action(Action::full_screen);
    }
    if ((modifiers & ctrl) && !alt_gr) {
        if (virtual_key == vk_c || virtual_key == vk_pause || virtual_key == vk_cancel) {
            return action(Action::break_run);
        }
        if (virtual_key >= vk_a && virtual_key <= vk_z) {
            return key(static_cast<uint8_t>(virtual_key - vk_a + 1));
        }
    }
    for (const Row &row : rows) {
        // The no_windows test keeps the keypad Enter row, whose Windows key is 0, from matching a
        // virtual key of 0.
        if (row.windows == virtual_key && row.windows != no_windows) {
            return key(row);
        }
    }
    return nothing;
}

PcKey from_dom(const char *key_name, const char *code, unsigned modifiers) {
    // Break is accepted by the physical key (code "KeyC") or by the key name in either case;
    // unlike SDL and Windows, Ctrl with a letter gives no control byte here.
    if ((modifiers & ctrl) &&
        (strcmp(code, "KeyC") == 0 || strcmp(key_name, "c") == 0 || strcmp(key_name, "C") == 0 ||
         strcmp(key_name, "Pause") == 0 || strcmp(key_name, "Cancel") == 0)) {
        return action(Action::break_run);
    }
    for (const Row &row : rows) {
        if (row.dom != nullptr && strcmp(row.dom, key_name) == 0) {
            return key(row);
        }
    }
    // A character: key holds exactly one.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(key_name);
    // An empty key name has no character to send.
    if (*p == 0) {
        return nothing;
    }
    const uint32_t code_point = next_code_point(p);
    // A name longer than one character (a named key the table lacks) gives nothing, as does a
    // character typed with Ctrl, Alt or Meta unless AltGraph is also held.
    if (*p != 0 || ((modifiers & (ctrl | alt | meta)) && !(modifiers & alt_graph))) {
        return nothing;
    }
    uint8_t byte = 0;
    return from_unicode(code_point, &byte) ? key(byte) : nothing;
}

bool from_unicode(uint32_t code_point, uint8_t *byte) {
    // Control characters and DEL have no PC byte to stand for them as text.
    if (code_point < 0x20 || code_point == 0x7F) {
        return false;
    }
    // ASCII keeps its own byte; above it the code page is searched, first match wins: U+00E9 is
    // entry 2, so byte 0x82.
    if (code_point < 0x80) {
        *byte = static_cast<uint8_t>(code_point);
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (cp437_upper[i] == code_point) {
            *byte = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Writes at most room bytes; characters with no code page 437 byte are dropped and use no room,
// and text left when room runs out is not read. Returns the bytes written.
int from_text(const char *utf8, uint8_t *out, int room) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
    int count = 0;
    while (*p != 0 && count < room) {
        if (from_unicode(next_code_point(p), &out[count])) {
            ++count;
        }
    }
    return count;
}

} // namespace key_table
