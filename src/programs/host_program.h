// What kveldar and kveldar-headless share around the core's run: the command line
// (kveldar [PATH], --help, --version), pointing the file layer at the WAD the user named,
// and the one line on standard error that explains a failure.
#pragma once

#include "main/failure_texts.h"
#include "main/sequence.h"

namespace host_program {

// A host program's main after its system's own start-up: reads the command line, answers
// --help (keys_line says where the program takes its keys), --version and usage errors,
// prints the report for --report, points the file layer at PATH, then starts the backend
// with start, runs the core's sequence, explains a failure and ends the backend. start
// calls platform::backend::start; when the program cannot run here, it says why on standard
// error and returns false, and the exit status is sequence::exit_failed. Returns the exit
// status.
int run(const char *program, int argc, char **argv, const char *keys_line, bool (*start)());

// What a command line asks for.
struct Request {
    enum class Action { run, help, version, usage_error, report } action;
    const char *path;       // Action::run and report: the PATH given, or nullptr
    const char *problem;    // Action::usage_error: what is wrong, for the message
    const char *word;       // Action::usage_error: the argument it is about
    bool json;              // Action::report: --report=json
    const char *pictures;   // Action::report: the DIR of --pictures, or nullptr
    bool addon;             // Action::run and report: --pwad, the add-on instead of the WAD
    const char *addon_path; // --pwad=FILE: the FILE; nullptr: KVELDAR.WAD here
};

// Points the file layer's add-on names at the add-on the request names (--pwad=FILE, a
// folder's KVELDAR.WAD, or KVELDAR.WAD in the current folder); *shown is how the closing
// lines name it (nullptr: KVELDAR.WAD). Nothing for a request without --pwad. Returns
// false, having said why on standard error, when the path cannot be used.
bool use_addon_path(const char *program, const Request &request, const char **shown);

// Points the file layer at PATH: a folder is searched for doom1.wad, then doom.wad; any
// other path is the WAD itself, whatever its name, with KVELDAR.BAK beside it. Sets
// *wad_name to the name to open, or nullptr for the search. nullptr path: the current
// folder; when it holds neither name (in any letter case), the WAD found where DOOM engines
// look (host_files::find_iwad), in its folder, and found_elsewhere() is then true. Returns
// false, having said why on standard error, when the path cannot be used.
bool use_path(const char *program, const char *path, const char **wad_name);

// Whether use_path took the WAD from where DOOM engines look. Such a WAD is only read: its
// run makes the add-on (use_found_addon).
bool found_elsewhere();

// For a WAD found elsewhere, in a run without --pwad: points the file layer's add-on names
// at KVELDAR.WAD in the player's own folder for it (host_files::addon_folder_for, made when
// missing) and sets *addon to an add-on run whose closing lines name that folder. Returns
// false, having said why on standard error, when there is no such folder or it cannot be
// made. For a report (report true) the folder is not made and nothing is said: false then
// means that the report has no add-on to read.
bool use_found_addon(const char *program, sequence::Addon *addon, bool report = false);

// After a run (or a report) that failed: prints the one line that says why, starting with
// the program's name, with the paths as the user has them and the system's reason where
// one is known. Nothing for an outcome that is ok.
void explain(const char *program, const episode::Outcome &outcome);

// Prints the words of an outcome (failure_texts::words, the host's line) on standard error,
// after the program's name, with the names given.
void say(const char *program, const episode::Outcome &outcome, const failure_texts::Names &names);

} // namespace host_program
