// The Win32 window's own call, for kveldar.exe's main; the rest is the shared window's
// system calls (host/window.h) and the port (backend.h).
#pragma once

namespace windows_window {

// Asks for a break at the next key wait, as closing the window does. Safe from any thread.
void ask_break();

} // namespace windows_window
