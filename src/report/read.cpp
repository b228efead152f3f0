// The report's reading of the WAD and KVELDAR.BAK.
//
// KVELDAR.BAK holds the whole records of each map that has a marker and a THINGS lump, in
// map order, so map j's saved records begin after those of the maps before it; the file
// is used only when its size is what this WAD's maps need, as a run would use it.
#include "report/read.h"

#include "episode/addon.h"

#include "wad/wad.h"

namespace report {

namespace {

using wad::ThingRecord;

// Where each map's records begin in KVELDAR.BAK, and how many whole records it has.
uint32_t backup_offset[episode::map_count];
uint32_t record_count[episode::map_count];
uint16_t missing_maps;        // as the check of the maps found them: bit j - 1 for map j
platform::Stream *addon_file; // the add-on, when it gives the now side
episode::AddonMaps addon_maps;

// Opens KVELDAR.WAD, when there is one, as addon_file; an add-on this program did not
// write, or one that cannot be read, is the refusal a run would make.
void open_addon(episode::Outcome &outcome) {
    if (!platform::file_exists(episode::addon_name)) {
        return;
    }
    addon_file = platform::open(episode::addon_name, platform::OpenMode::read);
    if (addon_file == nullptr) {
        episode::failed(outcome, episode::Status::addon_unreadable, episode::addon_name,
                        platform::Failed::open);
        return;
    }
    bool ours = false;
    if (!episode::read_addon(addon_file, &ours, &addon_maps)) {
        episode::failed(outcome, episode::Status::addon_unreadable, episode::addon_name,
                        platform::stream_error(addon_file));
    } else if (!ours) {
        episode::failed(outcome, episode::Status::addon_foreign, episode::addon_name,
                        {platform::Failed::nothing, 0});
    }
}

} // namespace

int16_t open(const char *wad_name, bool addon, episode::Outcome &outcome, bool *backup_found) {
    *backup_found = false;
    addon_file = nullptr;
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
    if (addon && outcome.ok()) {
        open_addon(outcome);
    }
    return 0;
}

bool reads_addon() {
    return addon_file != nullptr;
}

bool has_map(int16_t j) {
    return j >= 1 && j <= episode::map_count && (missing_maps & (1u << (j - 1))) == 0;
}

bool read_records(int16_t j, Side side, uint8_t *buffer, uint32_t *count_read) {
    *count_read = 0;
    if (!has_map(j)) {
        return false;
    }
    uint32_t n = record_count[j - 1];
    uint32_t bytes = n * ThingRecord::bytes;
    const wad::LumpEntry &added = addon_maps.things[j - 1];
    if (side == now && addon_file != nullptr && added.filepos != 0) { // the add-on has map j
        n = added.size / ThingRecord::bytes;
        n = n < episode::things_buffer_bytes / ThingRecord::bytes
                ? n
                : episode::things_buffer_bytes / ThingRecord::bytes;
        bytes = n * ThingRecord::bytes;
        if (!platform::seek(addon_file, added.filepos) ||
            platform::read(addon_file, buffer, bytes) != bytes) {
            return false;
        }
    } else if (side == before && episode::backup_file != nullptr) { // KVELDAR.BAK fitted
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
    if (addon_file != nullptr) {
        platform::close(addon_file);
        addon_file = nullptr;
    }
    addon_maps = {};
    if (episode::backup_file != nullptr) {
        platform::close(episode::backup_file);
        episode::backup_file = nullptr;
    }
    wad::close_wad();
}

} // namespace report
