// The headless backend's own calls, for its main.
#pragma once

namespace headless {

// Writes the screen to the next screen-NN.png when it changed since the last one written.
void write_screen_if_changed();

// From the moment *flag is true, the end of the input answers a key wait as Enter instead
// of ending the program with status 130. Ctrl-C (byte 3) stays a break.
void end_of_input_is_a_key_when(const bool *flag);

// Removes the files an earlier run wrote its screens to (screen-01.png, screen-02.png, ...)
// from the current folder; no other file.
void remove_old_screens();

} // namespace headless
