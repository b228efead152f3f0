// Text between the program's UTF-8 and the UTF-16 of the Windows API, and the system's
// words for an error code.
#pragma once

#include <stddef.h>

namespace windows_text {

// Converts NUL-terminated UTF-8 into out (room for `room` wide characters, the NUL
// included). False, with out empty, for bytes that are not UTF-8 or a text too long.
bool to_wide(const char *utf8, wchar_t *out, size_t room);

// Converts NUL-terminated UTF-16 into out (room bytes, the NUL included). False, with out
// empty, when it does not fit.
bool to_utf8(const wchar_t *wide, char *out, size_t room);

// The system's message for a Win32 error code, as UTF-8 on one line without the closing
// full stop ("The system cannot find the file specified"). Valid until the next call.
const char *error_text(unsigned long code);

} // namespace windows_text
