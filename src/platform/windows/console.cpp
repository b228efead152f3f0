// The Windows programs' command line and console.
#include "platform/windows/console.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

namespace windows_console {

namespace {

constexpr int break_status = 130;

UINT original_output_code_page;

void restore_code_page() {
    SetConsoleOutputCP(original_output_code_page);
}

// Lines written to a console are UTF-8, as the program's texts and paths are.
void console_output_in_utf8() {
    original_output_code_page = GetConsoleOutputCP();
    if (original_output_code_page != 0 && original_output_code_page != CP_UTF8 &&
        SetConsoleOutputCP(CP_UTF8)) {
        atexit(restore_code_page);
    }
}

BOOL WINAPI on_console_break(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        restore_code_page();
        ExitProcess(break_status);
    default:
        return FALSE;
    }
}

// True when the standard handle has somewhere to go (a file, a pipe, a console).
bool has_place(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void utf8_arguments(int *argc, char ***argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return;
    }
    // Kept for the whole run, as argv is.
    char **utf8 = new char *[static_cast<size_t>(count) + 1];
    for (int i = 0; i < count; ++i) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        utf8[i] = new char[bytes > 0 ? bytes : 1];
        if (!windows_text::to_utf8(wide[i], utf8[i], static_cast<size_t>(bytes > 0 ? bytes : 1))) {
            utf8[i][0] = 0;
        }
    }
    utf8[count] = nullptr;
    LocalFree(wide);
    *argc = count;
    *argv = utf8;
}

void start_console_program() {
    _setmode(_fileno(stdin), _O_BINARY);
    console_output_in_utf8();
    SetConsoleCtrlHandler(on_console_break, TRUE);
}

void attach_parent_console() {
    const bool out_free = !has_place(STD_OUTPUT_HANDLE);
    const bool err_free = !has_place(STD_ERROR_HANDLE);
    if ((!out_free && !err_free) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (out_free) {
        freopen("CONOUT$", "w", stdout);
    }
    if (err_free) {
        freopen("CONOUT$", "w", stderr);
    }
    console_output_in_utf8();
    SetConsoleCtrlHandler(on_console_break, TRUE);
}

} // namespace windows_console
