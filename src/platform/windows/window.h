// The Win32 window backend's own calls, for kveldar.exe's main.
#pragma once

namespace windows_window {

// Opens the window, titled with the program's name. False when it cannot.
bool start();

// Asks for a break at the next key wait, as closing the window does. Safe from any thread.
void ask_break();

// After the run: a graphics screen stays up, as on a DOS machine, until a key or a close.
void finish();

} // namespace windows_window
