// The key table: each host's key events give the same PC key bytes.
#include "platform/host/key_table.h"

#include <gtest/gtest.h>

#include <string>

#if KVELDAR_TEST_SDL
#include <SDL.h>
#endif

namespace {

// "13", "0 72" (an extended key), "break", "full screen" or "none".
std::string describe(const key_table::PcKey &key) {
    switch (key.action) {
    case key_table::Action::none:
        return "none";
    case key_table::Action::break_run:
        return "break";
    case key_table::Action::full_screen:
        return "full screen";
    case key_table::Action::key:
        break;
    }
    std::string bytes;
    for (int i = 0; i < key.count; ++i) {
        bytes += (i > 0 ? " " : "") + std::to_string(key.bytes[i]);
    }
    return bytes;
}

using key_table::alt;
using key_table::alt_graph;
using key_table::ctrl;
using key_table::meta;

} // namespace

#if KVELDAR_TEST_SDL
// With SDL's own constants, so that a wrong number in the table shows too.
TEST(KeyTable, SdlKeysGiveThePcBytes) {
    const struct {
        SDL_Keycode keycode;
        Uint16 modifiers;
        const char *expected;
    } cases[] = {
        {SDLK_RETURN, 0, "13"},
        {SDLK_KP_ENTER, KMOD_LSHIFT, "13"},
        {SDLK_BACKSPACE, 0, "8"},
        {SDLK_TAB, 0, "9"},
        {SDLK_ESCAPE, 0, "27"},
        {SDLK_HOME, 0, "0 71"},
        {SDLK_UP, 0, "0 72"},
        {SDLK_PAGEUP, 0, "0 73"},
        {SDLK_LEFT, 0, "0 75"},
        {SDLK_RIGHT, 0, "0 77"},
        {SDLK_END, 0, "0 79"},
        {SDLK_DOWN, KMOD_LCTRL, "0 80"},
        {SDLK_PAGEDOWN, 0, "0 81"},
        {SDLK_INSERT, 0, "0 82"},
        {SDLK_DELETE, 0, "0 83"},
        {SDLK_F1, 0, "0 59"},
        {SDLK_F5, 0, "0 63"},
        {SDLK_F10, 0, "0 68"},
        {SDLK_F11, 0, "0 133"},
        {SDLK_F12, 0, "0 134"},
        {SDLK_a, KMOD_LCTRL, "1"},
        {SDLK_z, KMOD_RCTRL, "26"},
        {SDLK_c, KMOD_LCTRL, "break"},
        {SDLK_c, KMOD_RCTRL | KMOD_LSHIFT, "break"},
        {SDLK_PAUSE, KMOD_RCTRL, "break"},
        {SDLK_CANCEL, KMOD_LCTRL, "break"},
        {SDLK_RETURN, KMOD_LALT, "full screen"},
        {SDLK_KP_ENTER, KMOD_RALT, "full screen"},
        // Characters come with SDL_TEXTINPUT, not here.
        {SDLK_a, 0, "none"},
        {SDLK_c, 0, "none"},
        {SDLK_5, KMOD_LSHIFT, "none"},
        {SDLK_PAUSE, 0, "none"},
        {SDLK_LCTRL, KMOD_LCTRL, "none"},
        {SDLK_F13, 0, "none"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describe(key_table::from_sdl(c.keycode, c.modifiers)), c.expected)
            << "keycode " << c.keycode << " with modifiers " << c.modifiers;
    }
}
#endif

TEST(KeyTable, WindowsVirtualKeysGiveThePcBytes) {
    // Virtual-key codes as WinUser.h defines them.
    const struct {
        uint32_t virtual_key;
        unsigned modifiers;
        const char *expected;
    } cases[] = {
        {0x0D /* VK_RETURN */, 0, "13"},
        {0x08 /* VK_BACK */, 0, "8"},
        {0x09 /* VK_TAB */, 0, "9"},
        {0x1B /* VK_ESCAPE */, 0, "27"},
        {0x24 /* VK_HOME */, 0, "0 71"},
        {0x26 /* VK_UP */, 0, "0 72"},
        {0x21 /* VK_PRIOR */, 0, "0 73"},
        {0x25 /* VK_LEFT */, 0, "0 75"},
        {0x27 /* VK_RIGHT */, 0, "0 77"},
        {0x23 /* VK_END */, 0, "0 79"},
        {0x28 /* VK_DOWN */, ctrl, "0 80"},
        {0x22 /* VK_NEXT */, 0, "0 81"},
        {0x2D /* VK_INSERT */, 0, "0 82"},
        {0x2E /* VK_DELETE */, 0, "0 83"},
        {0x70 /* VK_F1 */, 0, "0 59"},
        {0x79 /* VK_F10 */, 0, "0 68"},
        {0x7A /* VK_F11 */, 0, "0 133"},
        {0x7B /* VK_F12 */, 0, "0 134"},
        {'A', ctrl, "1"},
        {'Z', ctrl, "26"},
        {'C', ctrl, "break"},
        {0x13 /* VK_PAUSE */, ctrl, "break"},
        {0x03 /* VK_CANCEL: Ctrl+Break */, ctrl, "break"},
        {0x0D /* VK_RETURN */, alt, "full screen"},
        // AltGr is Ctrl+Alt: its character comes with WM_CHAR.
        {'Q', ctrl | alt, "none"},
        {'C', ctrl | alt, "none"},
        {0x0D /* VK_RETURN */, ctrl | alt, "13"},
        // Characters come with WM_CHAR, not here.
        {'A', 0, "none"},
        {'5', 0, "none"},
        {0x10 /* VK_SHIFT */, 0, "none"},
        {0x00, 0, "none"},
        {0x7C /* VK_F13 */, 0, "none"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describe(key_table::from_windows(c.virtual_key, c.modifiers)), c.expected)
            << "virtual key " << c.virtual_key << " with modifiers " << c.modifiers;
    }
}

TEST(KeyTable, PageKeysGiveThePcBytes) {
    const struct {
        const char *key, *code;
        unsigned modifiers;
        const char *expected;
    } cases[] = {
        {"Enter", "Enter", 0, "13"},
        {"Enter", "NumpadEnter", alt, "13"},
        {"Backspace", "Backspace", 0, "8"},
        {"Escape", "Escape", 0, "27"},
        {"Home", "Home", 0, "0 71"},
        {"ArrowUp", "ArrowUp", 0, "0 72"},
        {"PageUp", "PageUp", 0, "0 73"},
        {"ArrowLeft", "ArrowLeft", 0, "0 75"},
        {"ArrowRight", "ArrowRight", 0, "0 77"},
        {"End", "End", 0, "0 79"},
        {"ArrowDown", "ArrowDown", ctrl, "0 80"},
        {"PageDown", "PageDown", 0, "0 81"},
        {"Insert", "Insert", 0, "0 82"},
        {"Delete", "Delete", 0, "0 83"},
        {"F1", "F1", 0, "0 59"},
        {"F10", "F10", 0, "0 68"},
        {"F11", "F11", 0, "0 133"},
        {"F12", "F12", 0, "0 134"},
        {"5", "Digit5", 0, "53"},
        {" ", "Space", 0, "32"},
        {"A", "KeyA", 0, "65"},
        {"é", "Digit2", 0, "130"},
        {"ß", "Minus", 0, "225"},
        {"\u00A0", "Space", 0, "255"},
        {"@", "KeyQ", ctrl | alt | alt_graph, "64"},
        {"c", "KeyC", ctrl, "break"},
        {"C", "KeyC", ctrl, "break"},
        {"с", "KeyC", ctrl, "break"}, // a Cyrillic layout: the key's place decides
        {"Pause", "Pause", ctrl, "break"},
        {"Cancel", "Pause", ctrl, "break"},
        // Left to the browser: shortcuts, the focus, keys the program does not know.
        {"a", "KeyA", ctrl, "none"},
        {"r", "KeyR", meta, "none"},
        {"x", "KeyX", alt, "none"},
        {"c", "KeyC", 0, "99"},
        {"Tab", "Tab", 0, "none"},
        {"€", "KeyE", ctrl | alt | alt_graph, "none"}, // not in code page 437
        {"Dead", "BracketLeft", 0, "none"},
        {"Shift", "ShiftLeft", 0, "none"},
        {"Unidentified", "", 0, "none"},
        {"", "", 0, "none"},
        {"F13", "F13", 0, "none"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describe(key_table::from_dom(c.key, c.code, c.modifiers)), c.expected)
            << "key \"" << c.key << "\" code \"" << c.code << "\" with modifiers " << c.modifiers;
    }
}

TEST(KeyTable, TextGivesCodePage437Bytes) {
    uint8_t out[8] = {};
    // Control characters and characters code page 437 lacks are left out.
    const int count = key_table::from_text("aé€\x01\x7f░ÿ\u00A0", out, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(count)),
              "a\x82\xb0\x98\xff");
    // No more than there is room for.
    EXPECT_EQ(key_table::from_text("abc", out, 2), 2);
    EXPECT_EQ(key_table::from_text("", out, 2), 0);
    // A sequence cut short ends with the text.
    EXPECT_EQ(key_table::from_text("\xC3", out, 2), 0);
    EXPECT_EQ(key_table::from_text("a\xE2\x96", out, 2), 1);
}
