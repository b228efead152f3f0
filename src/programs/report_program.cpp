// The report on the host: text or JSON on standard output, pictures as indexed PNG files.
#include "programs/report_program.h"

#include "main/sequence.h"
#include "platform/host/files.h"
#include "platform/host/png.h"
#include "report/map_picture.h"
#include "report/report.h"
#include "wad/doom.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

namespace report_program {

namespace {

char text[report::text_capacity];

// What the report's hooks need.
struct Printing {
    const char *program;
    const char *pictures; // the folder for the pictures, or nullptr
};

// The folder for the pictures: made when missing, with the folders above it. False,
// having said why, when it cannot be used.
bool pictures_folder(const char *program, const char *dir) {
    int error = 0;
    if (host_files::make_folders(dir, &error)) {
        return true;
    }
    std::fprintf(stderr, "%s: %s: %s\n", program, dir, std::strerror(error));
    return false;
}

// The report on standard output; a folder for the pictures that cannot be had fails the
// report before it is printed.
bool print(const char *out, uint32_t length, void *context) {
    const Printing &printing = *static_cast<const Printing *>(context);
    if (printing.pictures != nullptr && !pictures_folder(printing.program, printing.pictures)) {
        return false;
    }
    std::fwrite(out, 1, length, stdout);
    std::fflush(stdout);
    return true;
}

// Writes map j's picture into the folder; a map that cannot be drawn is named and skipped.
bool write_picture(int16_t j, const char *skipped, void *context) {
    const Printing &printing = *static_cast<const Printing *>(context);
    char name[doom::map_name_bytes];
    doom::map_name(j, name);
    if (skipped != nullptr) {
        std::fprintf(stderr, "%s: %s %s; no picture of it\n", printing.program, name, skipped);
        return true;
    }
    char path[host_files::path_max];
    std::snprintf(path, sizeof path, "%s/%s.png", printing.pictures, name);
    if (!png_file::write_indexed(path, report::picture_width, report::picture_height,
                                 report::map_picture, report::picture_palette,
                                 report::colour_count)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", printing.program, path,
                     std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int run(const char *program, const host_program::Request &request) {
    const char *wad_name = nullptr;
    const char *shown = nullptr;
    if (!host_program::use_path(program, request.path, &wad_name) ||
        !host_program::use_addon_path(program, request, &shown)) {
        return sequence::exit_failed;
    }
    // A WAD found where DOOM engines look has its add-on where such a run puts it.
    sequence::Addon found_addon = {};
    const bool addon =
        request.addon || (host_program::found_elsewhere() &&
                          host_program::use_found_addon(program, &found_addon, true));
    Printing printing = {program, request.pictures};
    const report::Request asked = {
        wad_name,  request.json ? report::Format::json : report::Format::text,
        text,      sizeof text,
        print,     request.pictures != nullptr ? write_picture : nullptr,
        &printing, addon,
    };
    const episode::Outcome outcome = report::run(asked);
    const host_files::Failure *why = host_files::last_failure();
    if (outcome.status == episode::Status::no_wad && why != nullptr) {
        episode::Outcome not_opened = outcome;
        not_opened.status = episode::Status::report_not_opened;
        host_program::say(program, not_opened, {why->path, why->reason, nullptr, nullptr});
    } else if (outcome.status != episode::Status::report_stopped) { // a hook has said why
        host_program::explain(program, outcome);
    }
    return sequence::exit_status(outcome);
}

} // namespace report_program
