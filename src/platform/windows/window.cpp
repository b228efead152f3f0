// The Win32 window: the system's calls for the shared host window (host/window.h), which
// does the rest, drawn with GDI, and the bell and console of the port.
//
// A wait sleeps in GetMessage, or in MsgWaitForMultipleObjectsEx when a blinking text
// screen needs the window woken at the next turn of the blink phase.
#include "platform/windows/window.h"

#include "platform/backend.h"
#include "platform/host/key_table.h"
#include "platform/host/window.h"
#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const wchar_t window_class[] = L"kveldar";

HWND window;

// Full screen: the window's style and place before it, to go back to.
bool full_screen;
LONG_PTR windowed_style;
WINDOWPLACEMENT windowed_place;

// The window's client area as 32-bit BGRX pixels, top row first.
uint32_t *client_pixels;
int client_width, client_height;

// Why the last start, open or wait failed: the system's code, kept at the failure.
unsigned long last_error;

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
    if (key.action == key_table::Action::none) {
        return false;
    }
    host_window::key_down(key);
    return true;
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
    host_window::typed(code_point);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        host_window::close();
        return 0;
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // paint() covers every pixel
    case WM_SIZE:
        if (window != nullptr) {
            host_window::exposed();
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

// Hands a message taken from the queue to the window.
void dispatch(const MSG &msg) {
    if (msg.message == WM_QUIT) {
        host_window::close(); // the window is gone
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace

namespace host_window::system {

bool start(int *room_width, int *room_height) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.lpszClassName = window_class;
    if (RegisterClassExW(&wc) == 0) {
        last_error = GetLastError();
        return false;
    }
    // The work area less room for the window's frame and title.
    RECT work;
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        *room_width = work.right - work.left - 32;
        *room_height = work.bottom - work.top - 64;
    }
    return true;
}

bool open(int width, int height) {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    window = CreateWindowExW(0, window_class, L"kveldar", style, CW_USEDEFAULT, CW_USEDEFAULT,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        last_error = GetLastError();
        return false;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    return true;
}

const char *failure() {
    return windows_text::error_text(last_error);
}

bool canvas(Canvas *out) {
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
        return false;
    }
    *out =
        Canvas{client_pixels, client_width * 4, client_width, client_height, Format{16, 8, 0, 0}};
    return true;
}

void show(const scale::Rect *changed, int count) {
    if (count == 0) {
        InvalidateRect(window, nullptr, FALSE);
    }
    for (int i = 0; i < count; ++i) {
        const RECT r = {changed[i].x, changed[i].y, changed[i].x + changed[i].width,
                        changed[i].y + changed[i].height};
        InvalidateRect(window, &r, FALSE);
    }
    UpdateWindow(window);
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
    host_window::exposed();
}

uint32_t ticks() {
    return GetTickCount();
}

Waited wait(int timeout_ms) {
    MSG msg;
    if (timeout_ms < 0) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) {
            last_error = GetLastError();
            return Waited::failed;
        }
        dispatch(msg);
        return Waited::event;
    }
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const DWORD woke = MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeout_ms),
                                                       QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_TIMEOUT) {
            return Waited::timed_out;
        }
        if (woke == WAIT_FAILED) {
            last_error = GetLastError();
            return Waited::failed;
        }
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            return Waited::event; // a message sent to the window, handled by the peek
        }
    }
    dispatch(msg);
    return Waited::event;
}

void take_events() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        dispatch(msg);
    }
}

} // namespace host_window::system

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

void bell() {
    MessageBeep(MB_OK);
}

void console_write(const char *text) {
    fputs(text, stdout);
    fflush(stdout);
}

} // namespace platform
