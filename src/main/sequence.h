// The program from start to end: one straight sequence of stages with its dialogue.
#pragma once

#include "episode/episode.h"

#include <stdint.h>

namespace sequence {

constexpr int exit_ok = 0;
constexpr int exit_failed = 1; // no WAD, or the run was refused or failed

// 7 and above become 6, -2 and below become 0.
int16_t clamp_choice(int16_t number);

// The exit status for how a run ended.
inline int exit_status(const episode::Outcome &outcome) {
    return outcome.ok() ? exit_ok : exit_failed;
}

// What the user reads when a run stops short: what went wrong and what became of the WAD,
// in characters the font draws (failure_texts::words). Empty for Status::ok.
const char *refusal_text(const episode::Outcome &outcome);

// The work on the WAD, once the backup is open and the choice made: the restore pass, then
// for a setting (the clamped choice) other than 0 the "Making them ..." line and the transform
// pass, then closing the WAD. Returns how it went; a write that reaches the WAD only on closing
// counts too. Returns Status::ok, or fills in outcome and returns its status.
episode::Status work_stage(int16_t setting, episode::Outcome &outcome);

// The line drawn before "Completed" when maps were skipped, naming them (missing_maps bit
// j - 1 for map j); empty when none was.
const char *skipped_maps_text(uint16_t missing_maps);

// An add-on run: the WAD is opened for reading only and the maps go to the add-on
// (episode/addon.h) instead. The closing lines say how to play it and where it is.
struct Addon {
    bool wanted;        // false: the WAD is changed in place
    const char *name;   // the add-on as the player names it to the engine; nullptr: KVELDAR.WAD
    const char *folder; // the folder it went to, for the closing lines; nullptr: not named
};

// Runs the whole program on doom1.wad, else doom.wad, or on wad_name when one is given,
// and returns how it ended (exit_status gives the program's status): in place, or for an
// add-on run the same title, menu and rules with the add-on written (setting 0: removed).
// A run stops at its first failure: it then only draws the words for it and closes its
// files. The screen is left as the run ended: in text mode after a normal end, in graphics
// mode after a failure.
episode::Outcome run(const char *wad_name = nullptr, const Addon &addon = {});

} // namespace sequence
