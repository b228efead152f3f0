// The program from start to end: one straight sequence of stages with its dialogue.
#pragma once

#include "episode/episode.h"

#include <stdint.h>

namespace sequence {

constexpr int exit_ok = 0;
constexpr int exit_failed = 1; // no WAD, or the run was refused or failed

// The user's setting after clamping: -1 easy, 0 restore only, 1..6 harder.
extern int16_t choice;

// 7 and above become 6, -2 and below become 0.
int16_t clamp_choice(int16_t number);

// What the user reads when a run stops short: what went wrong and what became of the WAD,
// in characters the font draws. Empty for Status::ok.
const char *refusal_text(episode::Status status);

// The work on the WAD, once the backup is open and the choice made: the restore pass, then
// for a setting (the clamped choice) other than 0 the "Making them ..." line and the transform
// pass, then closing the WAD. Returns how it went; a write that reaches the WAD only on closing
// counts too.
episode::Status work_stage(int16_t setting);

// Runs the whole program; returns the exit status. The screen is left as the run ended:
// in text mode after a normal end, in graphics mode after a failure.
int run();

} // namespace sequence
