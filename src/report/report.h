// What each map held and holds: the objects of E1M1..E1M9 as KVELDAR.BAK saved them (the
// WAD's own while there is no backup yet) and as the WAD holds them now, counted as a
// player meets them on Ultra-Violence in single player, with the monsters' hit points,
// written as aligned text or as one JSON object, and each map's picture. A report only
// reads: it changes no file, writes no backup and draws nothing on the screen.
//
// run is the one flow the host programs and the page follow; its parts are the reading
// (read.h), the counts (count.h), the writers (write.h) and the pictures (map_picture.h).
#pragma once

#include "report/count.h"
#include "report/read.h"
#include "report/write.h"

#include <stdint.h>

namespace report {

enum class Format : uint8_t { text, json };

// A report asked for, and where its parts go. Each hook gets context; a hook that returns
// false ends the report there (having said why itself).
struct Request {
    const char *wad_name; // nullptr: doom1.wad, else doom.wad
    Format format;
    char *out; // the report with its NUL, in capacity bytes
    uint32_t capacity;
    // Called once the report is in out, before any picture; nullptr: nothing to do.
    bool (*written)(const char *out, uint32_t length, void *context);
    // Called for each map j (1..9) after draw_map, with map_picture drawn or why the map was
    // not (skipped, else nullptr); nullptr: no pictures are drawn.
    bool (*picture)(int16_t j, const char *skipped, void *context);
    void *context;
    // The now side from the add-on (KVELDAR.WAD) for the maps it has, as an engine given it
    // with -file plays them; the WAD's own for the others, or all of them without one.
    bool addon;
};

// Opens the files for reading only, counts, writes the report into out, calls the hooks and
// closes every file it opened, whatever happens. Returns how it ended, as a run's outcome:
// Status::ok; no_wad; the refusal a run would make of these files, with what failed
// (an add-on's among them: addon_foreign, addon_unreadable);
// report_too_long (out holds an empty text); report_stopped (a hook returned false).
episode::Outcome run(const Request &request);

} // namespace report
