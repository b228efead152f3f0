// The host programs' command line and their failure lines on standard error.
#include "programs/host_program.h"

#include "episode/episode.h"
#include "main/failure_texts.h"
#include "main/sequence.h"
#include "platform/backend.h"
#include "platform/host/files.h"
#include "platform/platform.h"
#include "programs/report_program.h"
#include "wad/wad.h"

#include <errno.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#ifndef KVELDAR_VERSION
#error "the build defines KVELDAR_VERSION"
#endif

namespace host_program {

namespace {

const char *given_file; // the WAD the user named, when PATH was a file

// Given no PATH, in a folder without a WAD: whether the search for one where DOOM engines
// look ran, and what it found (use_path).
bool searched;
bool found_by_search;
iwad_search::Found found;

// Whether the run is an add-on run: its WAD is opened for reading only.
bool addon_run;

#ifdef _WIN32
constexpr char separator = '\\';
// The variable that names the player's own folder for an add-on the WAD's folder cannot take.
constexpr const char *home_variable = "%LOCALAPPDATA%";
#else
constexpr char separator = '/';
constexpr const char *home_variable = "HOME";
#endif

// Where a WAD is looked for when none is named and none is here, for --help.
#ifdef _WIN32
const char search_help[] =
    "Without PATH, in a folder with neither doom1.wad nor doom.wad, the WAD is looked\n"
    "for where DOOM engines look: doom.wad, doom1.wad or freedoom1.wad in\n"
    "%DOOMWADDIR%, the folders of %DOOMWADPATH%, then the Steam, GOG.com and CD\n"
    "installs of DOOM. Such a WAD is only read: the add-on KVELDAR.WAD goes beside it\n"
    "where you may write, else to %LOCALAPPDATA%\\kveldar; the closing lines name the\n"
    "folder.\n";
#else
const char search_help[] =
    "Without PATH, in a folder with neither doom1.wad nor doom.wad, the WAD is looked\n"
    "for where DOOM engines look: doom.wad, doom1.wad or freedoom1.wad in\n"
    "$DOOMWADDIR, the folders of $DOOMWADPATH, ~/.local/share/games/doom (or the one\n"
    "in $XDG_DATA_HOME), /usr/local/share/games/doom, /usr/share/games/doom,\n"
    "/usr/local/share/doom and /usr/share/doom (or those in $XDG_DATA_DIRS). Such a\n"
    "WAD is only read: the add-on KVELDAR.WAD goes to ~/.local/share/games/doom (or\n"
    "the one in $XDG_DATA_HOME), where engines find it:\n"
    "  chocolate-doom -iwad freedoom1.wad -file KVELDAR.WAD\n";
#endif

void print_usage(std::FILE *out, const char *program) {
    std::fprintf(out,
                 "Usage: %s [--pwad[=FILE]] [PATH]\n"
                 "       %s --report[=json] [--pictures DIR] [--pwad[=FILE]] [PATH]\n",
                 program, program);
}

// The folder the WAD was looked for in, for messages: the current one by its full path.
const char *folder_for_messages() {
    if (std::strcmp(host_files::folder(), ".") == 0) {
        return host_files::current_folder();
    }
    return host_files::folder();
}

// The WAD's path as the file layer found it; the name that failed when none opened.
const char *wad_path() {
    return host_files::path_of(wad::wad_name != nullptr ? wad::wad_name : "doom1.wad");
}

// Reads argv: no argument or one PATH runs; --help (-h) and --version answer; --report
// (--report=text, --report=json), with --pictures DIR (--pictures=DIR) beside it, asks for
// the report; "--" ends the options; anything else that starts with "-", or a second PATH,
// is a usage error.
Request parse(int argc, char **argv) {
    Request request = {
        Request::Action::run, nullptr, nullptr, nullptr, false, nullptr, false, nullptr};
    bool options_ended = false;
    bool report = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const Request wrong = {
            Request::Action::usage_error, nullptr, nullptr, arg, false, nullptr, false, nullptr};
        if (!options_ended && std::strcmp(arg, "--") == 0) {
            options_ended = true;
        } else if (!options_ended &&
                   (std::strcmp(arg, "--report") == 0 || std::strcmp(arg, "--report=text") == 0 ||
                    std::strcmp(arg, "--report=json") == 0)) {
            report = true;
            request.json = std::strcmp(arg, "--report=json") == 0;
        } else if (!options_ended && std::strcmp(arg, "--pictures") == 0) {
            if (i + 1 == argc) {
                Request missing = wrong;
                missing.problem = "option needs a folder";
                return missing;
            }
            request.pictures = argv[++i];
        } else if (!options_ended && std::strncmp(arg, "--pictures=", 11) == 0) {
            request.pictures = arg + 11;
        } else if (!options_ended && std::strcmp(arg, "--pwad") == 0) {
            request.addon = true;
            request.addon_path = nullptr;
        } else if (!options_ended && std::strncmp(arg, "--pwad=", 7) == 0) {
            if (arg[7] == 0) {
                Request missing = wrong;
                missing.problem = "option needs a file";
                return missing;
            }
            request.addon = true;
            request.addon_path = arg + 7;
        } else if (!options_ended &&
                   (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            return {
                Request::Action::help, nullptr, nullptr, nullptr, false, nullptr, false, nullptr};
        } else if (!options_ended && std::strcmp(arg, "--version") == 0) {
            return {Request::Action::version,
                    nullptr,
                    nullptr,
                    nullptr,
                    false,
                    nullptr,
                    false,
                    nullptr};
        } else if (!options_ended && arg[0] == '-') {
            Request unknown = wrong;
            unknown.problem = "unknown option";
            return unknown;
        } else if (request.path != nullptr) {
            Request second = wrong;
            second.problem = "a second PATH";
            return second;
        } else {
            request.path = arg;
        }
    }
    if (request.pictures != nullptr && !report) {
        Request alone = {Request::Action::usage_error,
                         nullptr,
                         "only with --report",
                         "--pictures",
                         false,
                         nullptr,
                         false,
                         nullptr};
        return alone;
    }
    if (report) {
        request.action = Request::Action::report;
    }
    return request;
}

// Answers a request that is not Action::run: usage on standard output for --help, the
// version for --version (both give 0), a line naming the problem and the usage on
// standard error for a usage error (2). keys_line says where the program takes its keys.
int answer(const char *program, const Request &request, const char *keys_line) {
    switch (request.action) {
    case Request::Action::help:
        print_usage(stdout, program);
        std::printf(
            "Rewrites the objects of maps E1M1 to E1M9 in a DOOM WAD, in place: harder\n"
            "(settings 1 to 6) or easier (-1). The first run saves the original objects in\n"
            "KVELDAR.BAK; every run restores them first, and setting 0 only restores.\n"
            "\n"
            "  PATH       the WAD to change, whatever its name (KVELDAR.BAK goes beside it),\n"
            "             or a folder to look in for doom1.wad, then doom.wad, in any letter\n"
            "             case; without PATH, the current folder\n"
            "  --report, --report=text\n"
            "             print what each map held (KVELDAR.BAK, else the WAD) and holds now,\n"
            "             counted as met on Ultra-Violence in single player; changes nothing\n"
            "  --report=json  the same as one JSON object (described in KVELDAR.DOC)\n"
            "  --pictures DIR, --pictures=DIR\n"
            "             with --report, also draw each map as DIR/E1M1.png ... (DIR and the\n"
            "             folders above it made when missing): the objects as first saved\n"
            "             on the left, as now on the right\n"
            "  --pwad     leave the WAD as it is and write the changed maps as an add-on,\n"
            "             KVELDAR.WAD in the current folder, for DOOM's -file: play it with\n"
            "             e.g. chocolate-doom -iwad WAD -file KVELDAR.WAD; setting 0 removes\n"
            "             it; with --report, the add-on's objects are the ones now\n"
            "  --pwad=FILE  the same, with the add-on written as FILE (a folder: in it)\n"
            "  --         ends the options: what follows is PATH, even if it begins with -\n"
            "  -h, --help show this help and exit\n"
            "  --version  show the version and exit\n"
            "\n"
            "%s"
            "\n"
            "Settings, typed at the prompt: 0 restores the original objects; 1 makes every\n"
            "ordinary object a monster; 2 to 6 do as 1 and move the monsters 1 to 5 rungs\n"
            "up the ladder former human, former sergeant, imp, demon, spectre, baron of\n"
            "hell; -1 turns the monsters of the ladder into barrels.\n"
            "\n"
            "%s\n"
            "Exit status: 0 done, 1 no WAD or the run refused or failed (a line on standard\n"
            "error says why), 2 wrong arguments, 130 stopped by a break at a key wait.\n"
            "The manual is KVELDAR.DOC, beside the program (installed: share/doc/kveldar/).\n",
            search_help, keys_line);
        return 0;
    case Request::Action::version:
        std::printf("%s %s\n", program, KVELDAR_VERSION);
        return 0;
    case Request::Action::usage_error:
        std::fprintf(stderr, "%s: %s: %s\n", program, request.problem, request.word);
        print_usage(stderr, program);
        std::fprintf(stderr, "Try '%s --help' for more.\n", program);
        return 2;
    case Request::Action::run:
    case Request::Action::report:
        break;
    }
    return 0;
}

} // namespace

int run(const char *program, int argc, char **argv, const char *keys_line, bool (*start)()) {
    const Request request = parse(argc, argv);
    if (request.action == Request::Action::report) {
        return report_program::run(program, request);
    }
    if (request.action != Request::Action::run) {
        return answer(program, request, keys_line);
    }
    const char *wad_name = nullptr;
    if (!use_path(program, request.path, &wad_name)) {
        return sequence::exit_failed;
    }
    sequence::Addon addon = {request.addon, nullptr, nullptr};
    if (found_elsewhere() && !request.addon && !use_found_addon(program, &addon)) {
        return sequence::exit_failed;
    }
    if (!start()) {
        return sequence::exit_failed;
    }
    if (request.addon && !use_addon_path(program, request, &addon.name)) {
        return sequence::exit_failed;
    }
    addon_run = addon.wanted;
    const episode::Outcome outcome = sequence::run(wad_name, addon);
    explain(program, outcome);
    const int status = sequence::exit_status(outcome);
    platform::backend::end(status, "");
    return status;
}

bool use_path(const char *program, const char *path, const char **wad_name) {
    *wad_name = nullptr;
    given_file = nullptr;
    searched = false;
    found_by_search = false;
    if (path == nullptr) {
        // The current folder's own names first, as ever: a WAD there is the player's to
        // change in place.
        if (platform::file_exists("doom1.wad") || platform::file_exists("doom.wad")) {
            return true;
        }
        searched = true;
        if (!host_files::find_iwad(&found)) {
            return true; // the run then says where it looked
        }
        if (!host_files::set_folder(found.folder)) {
            std::fprintf(stderr, "%s: %s: %s\n", program, found.folder,
                         std::strerror(ENAMETOOLONG));
            return false;
        }
        *wad_name = found.name;
        found_by_search = true;
        return true;
    }
    int error = 0;
    if (host_files::is_folder(path, &error)) {
        if (!host_files::set_folder(path)) {
            std::fprintf(stderr, "%s: %s: %s\n", program, path, std::strerror(ENAMETOOLONG));
            return false;
        }
        return true;
    }
    // A file: its folder (with the separator, which set_folder takes off where it may) and
    // its name.
    static char folder[host_files::path_max];
    const char *name = host_files::last_name(path);
    const size_t folder_length = static_cast<size_t>(name - path);
    if (folder_length == 0) {
        std::strcpy(folder, ".");
    } else if (folder_length < sizeof folder) {
        std::memcpy(folder, path, folder_length);
        folder[folder_length] = 0;
    } else {
        folder[0] = 0;
    }
    if (name[0] == 0 || folder[0] == 0 || !host_files::set_folder(folder)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, path,
                     std::strerror(name[0] == 0 ? error : ENAMETOOLONG));
        return false;
    }
    *wad_name = name;
    given_file = path;
    return true;
}

bool found_elsewhere() {
    return found_by_search;
}

bool use_found_addon(const char *program, sequence::Addon *addon, bool report) {
    static char folder[host_files::path_max];
    static char path[host_files::path_max];
    int error = 0;
    if (!host_files::addon_folder_for(found.folder, !report, folder, &error)) {
        if (report) {
            return false;
        }
        if (folder[0] == 0) {
            std::fprintf(stderr, "%s: no folder of yours for the add-on of %s%c%s: %s is not set\n",
                         program, found.folder, separator, found.name, home_variable);
        } else {
            std::fprintf(stderr, "%s: cannot make the folder %s for the add-on: %s\n", program,
                         folder, std::strerror(error));
        }
        return false;
    }
    const char between[2] = {folder[std::strlen(folder) - 1] == separator ? '\0' : separator, '\0'};
    const int n = std::snprintf(path, sizeof path, "%s%s%s", folder, between, episode::addon_name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path ||
        !host_files::set_addon_path(path, episode::addon_name, episode::addon_temp_name)) {
        if (!report) {
            std::fprintf(stderr, "%s: %s: %s\n", program, folder, std::strerror(ENAMETOOLONG));
        }
        return false;
    }
    // The folder on a line of its own: with the add-on's name after it, a Windows path would
    // run past the screen's 80 columns.
    *addon = {true, nullptr, folder};
    return true;
}

bool use_addon_path(const char *program, const Request &request, const char **shown) {
    *shown = nullptr;
    if (!request.addon) {
        return true;
    }
    const char *path = request.addon_path != nullptr ? request.addon_path : episode::addon_name;
    static char in_folder[host_files::path_max];
    int error = 0;
    if (host_files::is_folder(path, &error)) {
        const size_t length = std::strlen(path);
        const bool ends_open = length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
        const int n = std::snprintf(in_folder, sizeof in_folder, "%s%s%s", path,
                                    ends_open ? "" : "/", episode::addon_name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof in_folder) {
            in_folder[0] = 0;
        }
        path = in_folder;
    }
    if (path[0] == 0 ||
        !host_files::set_addon_path(path, episode::addon_name, episode::addon_temp_name)) {
        std::fprintf(stderr, "%s: %s: %s\n", program,
                     request.addon_path != nullptr ? request.addon_path : path,
                     path[0] == 0 ? std::strerror(ENAMETOOLONG) : "not a file name");
        return false;
    }
    *shown = request.addon_path != nullptr ? path : nullptr;
    return true;
}

void explain(const char *program, const episode::Outcome &outcome) {
    if (outcome.ok()) {
        return;
    }
    episode::Outcome told = outcome;
    failure_texts::Names names = {};
    // The paths, each in a room of its own: path_of's result lasts until its next call.
    char file[host_files::path_max];
    char wad[host_files::path_max];
    char backup[host_files::path_max];
    if (outcome.status == episode::Status::no_wad) {
        // The screen says only that no WAD opened; the terminal can say which and why.
        const host_files::Failure *why = host_files::last_failure();
        if (why != nullptr) {
            // An add-on run opens its WAD for reading only, as the report does.
            told.status =
                addon_run ? episode::Status::report_not_opened : episode::Status::wad_not_opened;
            names.file = why->path;
            names.reason = why->reason;
        } else if (given_file != nullptr) {
            told.status = episode::Status::wad_not_found;
            names.file = given_file;
            names.reason = std::strerror(ENOENT);
        } else {
            told.status = searched ? episode::Status::no_wad_anywhere : episode::Status::no_wad;
            names.file = folder_for_messages();
        }
    } else {
        if (outcome.file_failure.file != nullptr) {
            std::snprintf(file, sizeof file, "%s", host_files::path_of(outcome.file_failure.file));
            names.file = file;
        }
        std::snprintf(wad, sizeof wad, "%s", wad_path());
        std::snprintf(backup, sizeof backup, "%s", host_files::path_of(episode::backup_name));
        names.wad = wad;
        names.backup = backup;
    }
    say(program, told, names);
}

void say(const char *program, const episode::Outcome &outcome, const failure_texts::Names &names) {
    char line[2 * host_files::path_max + 512];
    failure_texts::words(line, line + sizeof line - 1, outcome, names, false);
    std::fprintf(stderr, "%s: %s\n", program, line);
}

} // namespace host_program
