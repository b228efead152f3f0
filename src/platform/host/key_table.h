// The one table of keys: what a host's key events (SDL keycodes, Windows virtual keys, the
// page's KeyboardEvent.key and .code) give as the PC's key bytes, as the BIOS keyboard
// would: a character as its byte (code page 437), Enter 13, Backspace 8, Tab 9, Esc 27,
// Ctrl+A..Z 1..26, and an extended key (arrows, Home, F1, ...) as 0 then its scan code.
//
// Plain C++ without SDL, Windows or emscripten headers: the host codes it needs are
// written here as numbers, so every host target builds it as it is. A backend hands each
// key event to the function for its kind and queues the bytes it gets.
//
// Named keys come from the key-down events; characters from the host's text events
// (SDL_TEXTINPUT, WM_CHAR) through from_text / from_unicode, which take printable
// characters only. So a key that makes both events (Enter gives VK_RETURN and then WM_CHAR
// 13) gives its byte once, from the key-down.
#pragma once

#include <stdint.h>

namespace key_table {

enum class Action : uint8_t {
    none,        // the program takes nothing of this event: leave it to the host
    key,         // bytes[0..count) are the PC's key bytes
    break_run,   // Ctrl+C or Ctrl+Break: end the run with platform::break_status
    full_screen, // Alt+Enter in a window: switch between window and full screen
};

struct PcKey {
    Action action;
    uint8_t count;    // 1 or 2 when action is Action::key, else 0
    uint8_t bytes[2]; // a plain key's byte, or 0 and the scan code of an extended key
};

// Modifier keys held, for from_windows and from_dom.
constexpr unsigned ctrl = 1;
constexpr unsigned alt = 2;
constexpr unsigned meta = 4;      // the Windows or Command key (the page only)
constexpr unsigned alt_graph = 8; // AltGr as the browser reports it (the page only)

// An SDL_KEYDOWN event: keysym.sym and keysym.mod as SDL gives them. Characters are not
// taken here but from SDL_TEXTINPUT (from_text).
PcKey from_sdl(int32_t keycode, uint16_t sdl_modifiers);

// A WM_KEYDOWN or WM_SYSKEYDOWN (Alt held) event's virtual key, with the modifiers held
// (ctrl, alt; from GetKeyState). Ctrl together with Alt is AltGr on the keyboards that
// have one: then only the character its WM_CHAR brings is taken. Characters are not taken
// here but from WM_CHAR (from_unicode; a pair of UTF-16 surrogates joined first).
PcKey from_windows(uint32_t virtual_key, unsigned modifiers);

// A keydown event on the page: its key and code (UTF-8), the modifiers held (ctrl, alt,
// meta, alt_graph). A character typed with Ctrl, Alt or Meta (not AltGr) stays the
// browser's shortcut, and so does Tab, which moves the focus. Alt+Enter is Enter: the page
// has no full screen of its own.
PcKey from_dom(const char *key, const char *code, unsigned modifiers);

// The byte of a typed character: ASCII as it is, others where code page 437 has them.
// Returns false for a control character (below 20h, or 7Fh) and for a character code page
// 437 lacks.
bool from_unicode(uint32_t code_point, uint8_t *byte);

// The bytes of the characters in a UTF-8 text (an SDL_TEXTINPUT event), at most room of
// them into out; characters from_unicode refuses are left out. Returns the count.
int from_text(const char *utf8, uint8_t *out, int room);

} // namespace key_table
