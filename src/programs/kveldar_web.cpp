// The web page's program: the core on the page's canvas, keyboard and in-memory files; and
// the report on the same files, for the page to show below the screen.
#include "main/failure_texts.h"
#include "main/sequence.h"
#include "platform/backend.h"
#include "report/map_picture.h"
#include "report/report.h"

#include <emscripten.h>

#include <string.h>

namespace {

// clang-format off
// Whether the page asked for an add-on run (KVELDAR.WAD beside the WAD, which is only read)
// rather than the WAD changed in place.
EM_JS(bool, page_addon, (), {
    return Module.page.addon();
});
// clang-format on

} // namespace

int main() {
    platform::backend::start();
    const sequence::Addon addon = {page_addon(), nullptr, nullptr};
    const episode::Outcome outcome = sequence::run(nullptr, addon);
    // The refusal drawn on the canvas goes to the page's status line too, as text.
    platform::backend::end(sequence::exit_status(outcome), sequence::refusal_text(outcome));
    return 0;
}

namespace {

// What kveldar_report leaves for the page: the report as JSON (or the refusal a run would
// make, as text), and every map's picture with why a map was not drawn (empty when drawn).
char report_text[2 * report::text_capacity];
uint8_t pictures[episode::map_count][report::picture_width * report::picture_height];
const char *skipped[episode::map_count];

bool keep_picture(int16_t j, const char *why, void *) {
    skipped[j - 1] = why;
    memcpy(pictures[j - 1], report::map_picture, sizeof pictures[j - 1]);
    return true;
}

} // namespace

// The page's calls into the program for the report (written down in program.js, with the
// page's calls). The page starts an instance of the program without main for them.
extern "C" {

// Reports on the files the page gave the program, reading them only; addon (not 0): the now
// side from KVELDAR.WAD where it has a map, as the host programs' --report --pwad. Returns 0
// with the report in kveldar_report_text() and the pictures drawn; 1 when there is no WAD; 2
// with the refusal a run would make in kveldar_report_text(); 3 when the JSON did not fit.
EMSCRIPTEN_KEEPALIVE int kveldar_report(int addon) {
    report_text[0] = 0;
    const report::Request asked = {
        nullptr, report::Format::json, report_text, sizeof report_text,
        nullptr, keep_picture,         nullptr,     addon != 0,
    };
    const episode::Outcome outcome = report::run(asked);
    switch (outcome.status) {
    case episode::Status::ok:
    case episode::Status::report_stopped: // keep_picture never stops it
        return 0;
    case episode::Status::no_wad:
        return 1;
    case episode::Status::report_too_long:
        return 3;
    default:
        strncpy(report_text, sequence::refusal_text(outcome), sizeof report_text - 1);
        return 2;
    }
}

// The host programs' line for a folder without a WAD (the one table of failure texts), with
// folder in it, for the page's status line when the user's folder holds no WAD.
EMSCRIPTEN_KEEPALIVE const char *kveldar_no_wad_line(const char *folder) {
    static char line[256];
    episode::Outcome no_wad = {};
    no_wad.status = episode::Status::no_wad;
    failure_texts::words(line, line + sizeof line - 1, no_wad, {folder, nullptr, nullptr, nullptr},
                         false);
    return line;
}

EMSCRIPTEN_KEEPALIVE const char *kveldar_report_text() {
    return report_text;
}

// Map j's (1..9) picture: picture_width x picture_height palette indices, row by row.
EMSCRIPTEN_KEEPALIVE const uint8_t *kveldar_report_picture(int j) {
    return pictures[j - 1];
}

// Why map j has no picture, or an empty text when it has one.
EMSCRIPTEN_KEEPALIVE const char *kveldar_report_skipped(int j) {
    return skipped[j - 1] != nullptr ? skipped[j - 1] : "";
}

// The pictures' palette: colour_count RGB triples.
EMSCRIPTEN_KEEPALIVE const uint8_t *kveldar_report_palette() {
    return report::picture_palette;
}

// The pictures' size and the palette's count of colours.
EMSCRIPTEN_KEEPALIVE int kveldar_report_picture_width() {
    return report::picture_width;
}

EMSCRIPTEN_KEEPALIVE int kveldar_report_picture_height() {
    return report::picture_height;
}

EMSCRIPTEN_KEEPALIVE int kveldar_report_colour_count() {
    return report::colour_count;
}

} // extern "C"
