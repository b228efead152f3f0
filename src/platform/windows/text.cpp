// Text between UTF-8 and UTF-16, and the system's error messages.
#include "platform/windows/text.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace windows_text {

// Passing -1 converts and counts the NUL, so a nonzero n means the whole text and its terminator
// fit.
bool to_wide(const char *utf8, wchar_t *out, size_t room) {
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, static_cast<int>(room));
    if (n <= 0) {
        if (room > 0) {
            out[0] = 0;
        }
        return false;
    }
    return true;
}

bool to_utf8(const wchar_t *wide, char *out, size_t room) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, static_cast<int>(room), nullptr, nullptr);
    if (n <= 0) {
        if (room > 0) {
            out[0] = 0;
        }
        return false;
    }
    return true;
}

const char *error_text(unsigned long code) {
    // A static buffer, overwritten on each call.
    static char text[512];
    wchar_t wide[256];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), wide,
                                   sizeof wide / sizeof wide[0], nullptr);
    // A code without a system message gives text such as "Windows error 1234".
    if (n == 0 || !to_utf8(wide, text, sizeof text)) {
        snprintf(text, sizeof text, "Windows error %lu", code);
        return text;
    }
    // One line, without the line end and the full stop the messages close with.
    for (char *c = text; *c != 0; ++c) {
        // A closing CRLF becomes two spaces, which the loop below trims along with the full stop.
        if (*c == '\r' || *c == '\n') {
            *c = ' ';
        }
    }
    size_t length = strlen(text);
    // Removes every trailing space and dot, so "specified.  " ends as "specified".
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '.')) {
        text[--length] = 0;
    }
    return text;
}

} // namespace windows_text
