// The report's reading of the WAD and KVELDAR.BAK.
//
// KVELDAR.BAK holds the whole records of each map that has a marker and a THINGS lump, in
// map order, so map j's saved records begin after those of the maps before it; the file
// is used only when its size is what this WAD's maps need, as a run would use it.
#include "report/read.h"

#include "wad/wad.h"

namespace report {

namespace {

using wad::ThingRecord;

// Where each map's records begin in KVELDAR.BAK, and how many whole records it has.
uint32_t backup_offset[episode::map_count];
uint32_t record_count[episode::map_count];
uint16_t missing_maps; // as the check of the maps found them: bit j - 1 for map j

} // namespace

int16_t open(const char *wad_name, episode::Outcome &outcome, bool *backup_found) {
    *backup_found = false;
    if (wad::open_wad(wad_name, platform::OpenMode::read) != 0) {
        return 1;
    }
    uint32_t total_records = 0;
    const episode::Status checked = episode::check_maps(&total_records, outcome);
    missing_maps = outcome.missing_maps;
    if (checked != episode::Status::ok) {
        return 0;
    }
    uint32_t offset = 0;
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        wad::LumpEntry lump = {};
        episode::check_things(j, &lump);
        record_count[j - 1] = lump.size / ThingRecord::bytes;
        backup_offset[j - 1] = offset;
        offset += record_count[j - 1] * ThingRecord::bytes;
    }
    episode::open_backup_if_any(total_records, backup_found, outcome);
    return 0;
}

bool has_map(int16_t j) {
    return j >= 1 && j <= episode::map_count && (missing_maps & (1u << (j - 1))) == 0;
}

bool read_records(int16_t j, Side side, uint8_t *buffer, uint32_t *count_read) {
    *count_read = 0;
    if (!has_map(j)) {
        return false;
    }
    const uint32_t n = record_count[j - 1];
    const uint32_t bytes = n * ThingRecord::bytes;
    if (side == before && episode::backup_file != nullptr) { // KVELDAR.BAK fitted
        if (!platform::seek(episode::backup_file, backup_offset[j - 1]) ||
            platform::read(episode::backup_file, buffer, bytes) != bytes) {
            return false;
        }
    } else {
        const int16_t things = episode::check_things(j);
        if (things < 0 || wad::read_lump_part(things, 0, buffer, bytes) != bytes) {
            return false;
        }
    }
    *count_read = n;
    return true;
}

void close() {
    if (episode::backup_file != nullptr) {
        platform::close(episode::backup_file);
        episode::backup_file = nullptr;
    }
    wad::close_wad();
}

} // namespace report
