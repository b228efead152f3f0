// The report's one flow: read, count, write, draw, close.
#include "report/report.h"

#include "report/map_picture.h"

namespace report {

namespace {

// Everything but the closing.
Outcome steps(const Request &request) {
    episode::Status status = episode::Status::ok;
    if (open(request.wad_name, &status) != 0) {
        return {Ended::no_wad, episode::Status::ok};
    }
    if (status == episode::Status::ok) {
        status = tally();
    }
    if (status != episode::Status::ok) {
        return {Ended::refused, status};
    }
    const uint32_t length = request.format == Format::json
                                ? write_json(request.out, request.capacity)
                                : write_text(request.out, request.capacity);
    if (length == 0) {
        return {Ended::too_long, episode::Status::ok};
    }
    if (request.written != nullptr && !request.written(request.out, length, request.context)) {
        return {Ended::stopped, episode::Status::ok};
    }
    if (request.picture != nullptr) {
        for (int16_t j = 1; j <= episode::map_count; ++j) {
            if (!request.picture(j, draw_map(j), request.context)) {
                return {Ended::stopped, episode::Status::ok};
            }
        }
    }
    return {Ended::done, episode::Status::ok};
}

} // namespace

Outcome run(const Request &request) {
    const Outcome outcome = steps(request);
    close();
    return outcome;
}

} // namespace report
