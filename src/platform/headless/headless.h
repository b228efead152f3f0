// The headless backend's own call, for its main; the rest is the port (backend.h).
#pragma once

namespace headless {

// From the moment *flag is true, the end of the input answers a key wait as Enter instead
// of ending the program with the break status. Ctrl-C (byte 3) stays a break.
void end_of_input_is_a_key_when(const bool *flag);

} // namespace headless
