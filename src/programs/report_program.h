// The host programs' --report: what each map held and holds, as text or JSON on standard
// output, and with --pictures a PNG per map. Reads the WAD and KVELDAR.BAK, changes neither.
#pragma once

#include "programs/host_program.h"

namespace report_program {

// Runs the report the request asks for (Action::report). Returns the exit status: 0 when
// the report was printed (maps whose pictures could not be drawn are named on standard
// error), 1 when there is no WAD or a run would refuse it (the line on standard error says
// why) or a picture could not be written.
int run(const char *program, const host_program::Request &request);

} // namespace report_program
