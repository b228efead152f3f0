// The SDL2 window backend's own calls, for its main.
#pragma once

namespace sdl_backend {

// Opens the window. Returns false, having said nothing, when there is no display.
bool start();

// Why start() failed, in SDL's words.
const char *failure();

// After the program ended: a graphics screen (an error) stays up until a key or a close.
void finish();

} // namespace sdl_backend
