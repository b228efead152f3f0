// The Win32 window backend: the VGA screen in a window drawn with GDI, the keyboard as PC
// key bytes through the one key table.
//
// The core draws into the emulated adapter (host/adapter.h); the window shows its picture
// whenever the core waits for a key, and while it works whenever the core asks (show_now),
// at most every 50 ms. The picture is shown at 4:3, as a VGA monitor stretches it, by the
// windows' one scaling rule (host/scale.h).
//
// A key wait sleeps in GetMessage; a text screen with blinking cells sets a timer for the
// blink phase, so a waiting window uses no CPU between the phases.
#include "platform/windows/window.h"

#include "platform/backend.h"
#include "platform/host/adapter.h"
#include "platform/host/key_table.h"
#include "platform/host/scale.h"
#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int default_width = 960;
constexpr int default_height = 720;
constexpr DWORD work_refresh_ms = 50; // how often show_now presents at most
constexpr UINT_PTR blink_timer = 1;
const wchar_t window_class[] = L"kveldar";

HWND window;
DWORD last_present;
bool blink_timer_set;

// Full screen: the window's style and place before it, to go back to.
bool full_screen;
LONG_PTR windowed_style;
WINDOWPLACEMENT windowed_place;

// The picture as 32-bit BGR pixels, and the window's client area drawn from it.
uint32_t source[adapter::text_pixel_width * adapter::text_pixel_height];
int source_width, source_height, shown_height;
uint32_t *client_pixels; // client_width x client_height, top row first
int client_width, client_height;

// Bytes of keys already pressed and not yet read: an extended key is two bytes.
uint8_t pending_keys[16];
int pending_count;

void push_key(uint8_t byte) {
    if (pending_count < static_cast<int>(sizeof pending_keys)) {
        pending_keys[pending_count++] = byte;
    }
}

// A break (Ctrl+C, Ctrl+Break, closing the window) ends the program at the next key wait,
// never in the middle of the core's work on the files.
bool break_asked;

void quit_as_break() {
    exit(platform::backend::break_status);
}

bool blink_visible() {
    return (GetTickCount() / adapter::blink_phase_ms) % 2 == 0;
}

scale::Scaler scaler;

// Brings source[] up to date with the adapter, in the given blink phase.
void build_source(bool visible) {
    const adapter::Picture p = adapter::picture(visible);
    uint32_t colours[256];
    for (int i = 0; i < p.colours; ++i) {
        colours[i] = static_cast<uint32_t>(p.palette[3 * i]) << 16 |
                     static_cast<uint32_t>(p.palette[3 * i + 1]) << 8 | p.palette[3 * i + 2];
    }
    for (int i = 0; i < p.width * p.height; ++i) {
        source[i] = colours[p.pixels[i]];
    }
    source_width = p.width;
    source_height = p.height;
    shown_height = p.shown_height;
}

// Draws the adapter's picture into client_pixels, black around it.
void render() {
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right > 0 ? client.right : 1;
    const int height = client.bottom > 0 ? client.bottom : 1;
    if (width != client_width || height != client_height) {
        free(client_pixels);
        client_pixels = static_cast<uint32_t *>(
            malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
        client_width = client_pixels != nullptr ? width : 0;
        client_height = client_pixels != nullptr ? height : 0;
    }
    if (client_pixels == nullptr) {
        return;
    }
    build_source(blink_visible());
    memset(client_pixels, 0, static_cast<size_t>(client_width) * client_height * 4);
    scaler.plan(source_width, source_height,
                scale::picture_rect(client_width, client_height, source_width, shown_height));
    scaler.draw(source, 0, 0, source_width, source_height, client_pixels, client_width * 4);
}

// A blinking text screen needs the window drawn again at each turn of the blink phase.
void keep_blink_timer() {
    const bool blinking = adapter::has_blinking();
    if (blinking && !blink_timer_set) {
        SetTimer(window, blink_timer, adapter::blink_phase_ms, nullptr);
    } else if (!blinking && blink_timer_set) {
        KillTimer(window, blink_timer);
    }
    blink_timer_set = blinking;
}

void present() {
    render();
    keep_blink_timer();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    last_present = GetTickCount();
}

void paint() {
    PAINTSTRUCT paint_info;
    const HDC dc = BeginPaint(window, &paint_info);
    if (client_pixels != nullptr) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = client_width;
        info.bmiHeader.biHeight = -client_height; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(client_width),
                          static_cast<DWORD>(client_height), 0, 0, 0,
                          static_cast<UINT>(client_height), client_pixels, &info, DIB_RGB_COLORS);
    }
    EndPaint(window, &paint_info);
}

void toggle_full_screen() {
    if (!full_screen) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        windowed_place.length = sizeof windowed_place;
        if (!GetWindowPlacement(window, &windowed_place) ||
            !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
            return;
        }
        windowed_style = GetWindowLongPtrW(window, GWL_STYLE);
        SetWindowLongPtrW(window, GWL_STYLE, windowed_style & ~WS_OVERLAPPEDWINDOW);
        SetWindowPos(window, HWND_TOP, monitor.rcMonitor.left, monitor.rcMonitor.top,
                     monitor.rcMonitor.right - monitor.rcMonitor.left,
                     monitor.rcMonitor.bottom - monitor.rcMonitor.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
        SetWindowLongPtrW(window, GWL_STYLE, windowed_style);
        SetWindowPlacement(window, &windowed_place);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    full_screen = !full_screen;
    present();
}

unsigned modifiers_held() {
    unsigned held = 0;
    if (GetKeyState(VK_CONTROL) < 0) {
        held |= key_table::ctrl;
    }
    if (GetKeyState(VK_MENU) < 0) {
        held |= key_table::alt;
    }
    return held;
}

// A key-down: true when the program took it.
bool on_key_down(WPARAM virtual_key, bool alt_held) {
    unsigned held = modifiers_held();
    if (alt_held) {
        held |= key_table::alt;
    }
    const key_table::PcKey key = key_table::from_windows(static_cast<uint32_t>(virtual_key), held);
    switch (key.action) {
    case key_table::Action::key:
        for (int i = 0; i < key.count; ++i) {
            push_key(key.bytes[i]);
        }
        return true;
    case key_table::Action::break_run:
        break_asked = true;
        return true;
    case key_table::Action::full_screen:
        toggle_full_screen();
        return true;
    case key_table::Action::none:
        break;
    }
    return false;
}

wchar_t high_surrogate;

void on_char(WPARAM unit) {
    uint32_t code_point = static_cast<uint32_t>(unit);
    if (code_point >= 0xD800 && code_point < 0xDC00) {
        high_surrogate = static_cast<wchar_t>(unit);
        return;
    }
    if (code_point >= 0xDC00 && code_point < 0xE000) {
        if (high_surrogate == 0) {
            return;
        }
        code_point = 0x10000 + ((high_surrogate - 0xD800u) << 10) + (code_point - 0xDC00);
    }
    high_surrogate = 0;
    uint8_t byte = 0;
    if (key_table::from_unicode(code_point, &byte)) {
        push_key(byte);
    }
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        break_asked = true;
        return 0;
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // paint() covers every pixel
    case WM_SIZE:
        if (window != nullptr) {
            present();
        }
        return 0;
    case WM_TIMER:
        if (wparam == blink_timer) {
            present();
        }
        return 0;
    case WM_KEYDOWN:
        if (on_key_down(wparam, false)) {
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
        // Alt held, or F10: Alt+Enter is full screen; Alt+F4 and the menu stay the system's.
        if (wparam != VK_F4 && on_key_down(wparam, (lparam & (1 << 29)) != 0)) {
            return 0;
        }
        break;
    case WM_SYSCHAR:
        if (wparam == '\r') {
            return 0; // Alt+Enter, taken at its key-down: no beep for a missing menu key
        }
        break;
    case WM_CHAR:
        on_char(wparam);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Takes the next message in, waiting for one when wait is true; false when none was there.
bool take_message(bool wait) {
    MSG msg;
    if (wait) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            break_asked = true; // WM_QUIT: the window is gone
            return false;
        }
    } else if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

} // namespace

namespace platform::backend {

namespace {

// Why start failed: the system's code, kept at the failure.
unsigned long start_error;

} // namespace

bool start() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.lpszClassName = window_class;
    if (RegisterClassExW(&wc) == 0) {
        start_error = GetLastError();
        return false;
    }
    // The default size, or a smaller multiple of 320x240 where the screen has less room.
    int width = default_width;
    int height = default_height;
    RECT work;
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        while (width > 320 &&
               (width > work.right - work.left - 32 || height > work.bottom - work.top - 64)) {
            width -= 320;
            height -= 240;
        }
    }
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    window = CreateWindowExW(0, window_class, L"kveldar", style, CW_USEDEFAULT, CW_USEDEFAULT,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                             instance, nullptr);
    if (window == nullptr) {
        start_error = GetLastError();
        return false;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    present();
    return true;
}

const char *start_failure() {
    return windows_text::error_text(start_error);
}

void end(int, const char *) {
    if (adapter::screen.mode != platform::mode_graphics) {
        return;
    }
    // As a DOS screen keeps its picture after the program: until a key or a close.
    pending_count = 0;
    present();
    while (pending_count == 0 && !break_asked) {
        take_message(true);
    }
}

} // namespace platform::backend

namespace windows_window {

void ask_break() {
    if (window != nullptr) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        exit(platform::backend::break_status);
    }
}

} // namespace windows_window

namespace platform {

void show_now() {
    // The core may call this thousands of times; the window takes what a person can see,
    // and its messages are taken in so that the system does not think it hangs.
    if (GetTickCount() - last_present >= work_refresh_ms) {
        while (take_message(false)) {
        }
        present();
    }
}

uint8_t read_key() {
    if (pending_count == 0 && !break_asked) {
        present();
        while (pending_count == 0 && !break_asked) {
            take_message(true);
        }
    }
    if (break_asked) {
        quit_as_break();
    }
    const uint8_t byte = pending_keys[0];
    --pending_count;
    memmove(pending_keys, pending_keys + 1, static_cast<size_t>(pending_count));
    return byte;
}

void bell() {
    MessageBeep(MB_OK);
}

void text_hint(const char *, int16_t, int16_t) {}

void console_write(const char *text) {
    fputs(text, stdout);
    fflush(stdout);
}

} // namespace platform
