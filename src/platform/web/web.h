// The web page backend's own calls, for its entry point.
#pragma once

namespace web {

// Tells the page that the program ended with the given exit status, showing its last
// screen; why, in words, when it was refused (empty otherwise). The page offers the
// changed WAD only after status 0.
void end(int status, const char *refusal);

} // namespace web
