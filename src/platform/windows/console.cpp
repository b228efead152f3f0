// The Windows programs' command line and console.
#include "platform/windows/console.h"

#include "platform/backend.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

namespace windows_console {

namespace {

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

void (*break_handler)(); // the program's own way to take a break, or nullptr

BOOL WINAPI on_console_break(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (break_handler != nullptr) {
            break_handler();
            return TRUE;
        }
        restore_code_page();
        ExitProcess(platform::backend::break_status);
    case CTRL_CLOSE_EVENT:
        restore_code_page();
        ExitProcess(platform::backend::break_status);
    default:
        return FALSE;
    }
}

// Standard output and error when they had nowhere to go (a double-click in Explorer): kept
// in temporary files, deleted when closed, and shown in a message box at the end.
bool kept[2];

bool keep_in_temporary_file(FILE *stream) {
    wchar_t folder[MAX_PATH], name[MAX_PATH];
    return GetTempPathW(MAX_PATH, folder) != 0 && GetTempFileNameW(folder, L"kvl", 0, name) != 0 &&
           _wfreopen(name, L"w+D", stream) != nullptr;
}

void show_kept_lines() {
    char text[4096];
    size_t n = 0;
    FILE *const streams[2] = {stdout, stderr};
    for (int i = 0; i < 2; ++i) {
        if (kept[i]) {
            fflush(streams[i]);
            rewind(streams[i]);
            n += fread(text + n, 1, sizeof text - 1 - n, streams[i]);
        }
    }
    text[n] = 0;
    wchar_t wide[4096];
    if (n > 0 && windows_text::to_wide(text, wide, sizeof wide / sizeof wide[0])) {
        MessageBoxW(nullptr, wide, L"kveldar", MB_OK | MB_ICONERROR);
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

void attach_parent_console(void (*on_break)()) {
    const bool out_free = !has_place(STD_OUTPUT_HANDLE);
    const bool err_free = !has_place(STD_ERROR_HANDLE);
    if (!out_free && !err_free) {
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        kept[0] = out_free && keep_in_temporary_file(stdout);
        kept[1] = err_free && keep_in_temporary_file(stderr);
        if (kept[0] || kept[1]) {
            atexit(show_kept_lines);
        }
        return;
    }
    if (out_free) {
        freopen("CONOUT$", "w", stdout);
    }
    if (err_free) {
        freopen("CONOUT$", "w", stderr);
    }
    console_output_in_utf8();
    break_handler = on_break;
    SetConsoleCtrlHandler(on_console_break, TRUE);
}

} // namespace windows_console
