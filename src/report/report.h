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
};

// How a report ended.
enum class Ended : uint8_t {
    done,
    no_wad,   // no WAD could be opened
    refused,  // a run would refuse these files, for Outcome::refusal
    too_long, // the report did not fit in capacity; out holds an empty text
    stopped,  // a hook returned false
};

struct Outcome {
    Ended ended;
    episode::Status refusal; // Status::ok unless the report was refused
};

// Opens the files for reading only, counts, writes the report into out, calls the hooks and
// closes every file it opened, whatever happens.
Outcome run(const Request &request);

} // namespace report
