// The report's reading of the WAD and KVELDAR.BAK.
//
// KVELDAR.BAK holds the whole records of each map that has a marker and a THINGS lump, in
// map order, so map j's saved records begin after those of the maps before it; the file
// is used only when its size is what this WAD's maps need, as a run would use it.
#include "report/read.h"

#include "wad/wad.h"

namespace report {

bool backup_found;

namespace {

using wad::ThingRecord;

// Where each map's records begin in KVELDAR.BAK, and how many whole records it has.
uint32_t backup_offset[episode::map_count];
uint32_t record_count[episode::map_count];

} // namespace

int16_t open(const char *wad_name, episode::Status *status) {
    *status = episode::Status::ok;
    backup_found = false;
    if (wad::open_wad(wad_name, platform::OpenMode::read) != 0) {
        return 1;
    }
    uint32_t total_records = 0;
    *status = episode::check_maps(&total_records);
    if (*status != episode::Status::ok) {
        return 0;
    }
    uint32_t offset = 0;
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        const bool present = episode::check_things(j) >= 0;
        record_count[j - 1] = present ? wad::current_entry.size / ThingRecord::bytes : 0;
        backup_offset[j - 1] = offset;
        offset += record_count[j - 1] * ThingRecord::bytes;
    }
    *status = episode::open_backup_if_any(total_records, &backup_found);
    return 0;
}

bool read_records(int16_t j, Side side, uint8_t *buffer, uint32_t *count_read) {
    *count_read = 0;
    if (j < 1 || j > episode::map_count || (episode::missing_maps & (1u << (j - 1))) != 0) {
        return false;
    }
    const uint32_t n = record_count[j - 1];
    const uint32_t bytes = n * ThingRecord::bytes;
    if (side == before && backup_found) {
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
