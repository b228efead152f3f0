// The report on the host: text or JSON on standard output, pictures as indexed PNG files.
#include "programs/report_program.h"

#include "main/sequence.h"
#include "platform/host/files.h"
#include "platform/host/png.h"
#include "report/map_picture.h"
#include "report/report.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

namespace report_program {

namespace {

char text[report::text_capacity];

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

// Draws and writes every map's picture; a map that cannot be drawn is named and skipped.
bool write_pictures(const char *program, const char *dir) {
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        const char *why = report::draw_map(j);
        if (why != nullptr) {
            std::fprintf(stderr, "%s: E1M%d %s; no picture of it\n", program, j, why);
            continue;
        }
        char path[host_files::path_max];
        std::snprintf(path, sizeof path, "%s/E1M%d.png", dir, j);
        if (!png_file::write_indexed(path, report::picture_width, report::picture_height,
                                     report::map_picture, report::picture_palette,
                                     report::colour_count)) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path, std::strerror(errno));
            return false;
        }
    }
    return true;
}

} // namespace

int run(const char *program, const host_program::Request &request) {
    const char *wad_name = nullptr;
    if (!host_program::use_path(program, request.path, &wad_name)) {
        return sequence::exit_failed;
    }
    episode::Status status = episode::Status::ok;
    if (report::open(wad_name, &status) != 0) {
        const host_files::Failure *why = host_files::last_failure();
        if (why != nullptr) {
            failure_texts::Fill fill = {};
            fill.file = why->path;
            fill.reason = why->reason;
            host_program::say(program, failure_texts::Key::report_not_opened, false, fill);
        } else {
            sequence::failure = {true, episode::Status::ok};
            host_program::explain(program, sequence::exit_failed);
        }
        report::close();
        return sequence::exit_failed;
    }
    if (status == episode::Status::ok) {
        status = report::tally();
    }
    if (status != episode::Status::ok) {
        // The refusal a run would make, in the run's words.
        report::close();
        sequence::failure = {false, status};
        host_program::explain(program, sequence::exit_failed);
        return sequence::exit_failed;
    }
    // A folder that cannot be had fails the report before it is printed.
    if (request.pictures != nullptr && !pictures_folder(program, request.pictures)) {
        report::close();
        return sequence::exit_failed;
    }
    const uint32_t length = request.json ? report::write_json(text, sizeof text)
                                         : report::write_text(text, sizeof text);
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
    const bool pictures_ok =
        request.pictures == nullptr || write_pictures(program, request.pictures);
    report::close();
    return pictures_ok ? sequence::exit_ok : sequence::exit_failed;
}

} // namespace report_program
