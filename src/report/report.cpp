// The report's one flow: read, count, write, draw, close.
#include "report/report.h"

#include "report/map_picture.h"

namespace report {

namespace {

// Everything but the closing.
episode::Status steps(const Request &request, episode::Outcome &outcome) {
    // open sets this when KVELDAR.BAK fits the WAD; tally and both writers then take the before
    // side from the backup rather than the WAD.
    bool backup_found = false;
    // A nonzero return means no WAD could be opened, so there is nothing to count; run still calls
    // close afterwards.
    if (open(request.wad_name, request.addon, outcome, &backup_found) != 0) {
        return outcome.status = episode::Status::no_wad;
    }
    // open puts a refusal in outcome when a run would refuse these files; tally is skipped then,
    // and the check below returns that status.
    if (outcome.ok()) {
        outcome.status = tally(backup_found);
    }
    if (!outcome.ok()) {
        return outcome.status;
    }
    const uint32_t length =
        request.format == Format::json
            ? write_json(request.out, request.capacity, backup_found, reads_addon())
            : write_text(request.out, request.capacity, backup_found, reads_addon());
    // A length of 0 means the report overflowed capacity; out then holds an empty text.
    if (length == 0) {
        return outcome.status = episode::Status::report_too_long;
    }
    if (request.written != nullptr && !request.written(request.out, length, request.context)) {
        return outcome.status = episode::Status::report_stopped;
    }
    // Maps are drawn in order 1..9, and the first hook that returns false ends the report.
    if (request.picture != nullptr) {
        for (int16_t j = 1; j <= episode::map_count; ++j) {
            if (!request.picture(j, draw_map(j), request.context)) {
                return outcome.status = episode::Status::report_stopped;
            }
        }
    }
    return episode::Status::ok;
}

} // namespace

episode::Outcome run(const Request &request) {
    episode::Outcome outcome = {};
    // The status travels in outcome, so the return value is not needed. close runs after every
    // path out of steps, because open's contract has close end it even when open fails.
    steps(request, outcome);
    close();
    return outcome;
}

} // namespace report
