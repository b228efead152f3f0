// The headless backend's own calls, for its main.
#pragma once

namespace headless {

// Writes the screen to the next screen-NN.png when it changed since the last one written.
void write_screen_if_changed();

} // namespace headless
