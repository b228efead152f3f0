// The program from start to end: one straight sequence of stages with its dialogue.
#pragma once

#include "episode/episode.h"

#include <stdint.h>

namespace sequence {

constexpr int exit_ok = 0;
constexpr int exit_failed = 1; // no WAD, or the run was refused or failed

// The user's setting after clamping: -1 easy, 0 restore only, 1..6 harder.
extern int16_t choice;

// True from the moment the passes are over and the WAD is closed: the key waits after
// that only hold the closing screens.
extern bool maps_written;

// Why the run ended short, for a host program that also explains it on its terminal; all
// zero after a run that did its work or was stopped by a break. For
// Status::backup_mismatch, episode::backup_bytes_found and backup_bytes_needed hold the
// two sizes; wad::wad_name names the WAD that was opened.
struct Failure {
    bool no_wad;            // no WAD could be opened ("Error opening .WAD file.")
    episode::Status status; // the refusal or error drawn on the screen
};
extern Failure failure;

// 7 and above become 6, -2 and below become 0.
int16_t clamp_choice(int16_t number);

// What the user reads when a run stops short: what went wrong and what became of the WAD,
// in characters the font draws. Empty for Status::ok. The text for backup_mismatch holds
// episode::backup_bytes_found and backup_bytes_needed; a failed file operation
// (episode::file_failure) is named with its file and reason.
const char *refusal_text(episode::Status status);

// The work on the WAD, once the backup is open and the choice made: the restore pass, then
// for a setting (the clamped choice) other than 0 the "Making them ..." line and the transform
// pass, then closing the WAD. Returns how it went; a write that reaches the WAD only on closing
// counts too.
episode::Status work_stage(int16_t setting);

// The line drawn before "Completed" when maps were skipped, naming them (missing_maps bit
// j - 1 for map j); empty when none was.
const char *skipped_maps_text(uint16_t missing_maps);

// Runs the whole program on doom1.wad, else doom.wad, or on wad_name when one is given;
// returns the exit status. The screen is left as the run ended: in text mode after a
// normal end, in graphics mode after a failure.
int run(const char *wad_name = nullptr);

} // namespace sequence
