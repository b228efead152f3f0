// The web page backend's own calls, for its entry point.
//
// The backend talks to the page only through the page_* functions in web.cpp, each of
// which calls one member of the page object (Module.page). Their list, with what each
// takes and returns, is written down once in src/platform/web/program.js (pageCalls and
// fileCalls), which also refuses a page object that lacks one: a call added or changed
// here is added or changed there.
#pragma once

namespace web {

// Tells the page that the program ended with the given exit status, showing its last
// screen; why, in words, when it was refused (empty otherwise). The page offers the
// changed WAD only after status 0.
void end(int status, const char *refusal);

} // namespace web
