// The add-on: KVELDAR.WAD, a PWAD of E1M1..E1M9 as the WAD has them but for the objects.
//
// DOOM finds a map's lumps by their place after its marker, not by their names, so an
// engine given the add-on with -file takes the marker and the ten entries after it from the
// add-on, all of them: each map goes in whole, its THINGS rewritten, the rest copied byte
// for byte. A map whose ten entries after the marker are not those lumps in that order, or
// that runs past the end of the WAD, cannot be copied whole, and the run is refused rather
// than write a map the engine would read wrongly or that holds bytes the WAD does not have
// (an engine would not play it from the WAD either). The file is laid out front to back:
// the header, the directory (every size is known from the WAD's directory) and the lumps,
// so it is written in one sequential pass through the stream.
#include "episode/addon.h"

#include "episode/episode.h"
#include "episode/rules.h"
#include "wad/doom.h"
#include "wad/wad.h"

namespace episode {

const char *const map_lump_names[map_lump_count] = {
    "THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
    "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP",
};

namespace {

using wad::LumpEntry;
using wad::ThingRecord;

// Whether an entry's 8-byte name field holds exactly name, NUL-padded.
bool name_is(const uint8_t *field, const char *name) {
    bool ended = false;
    for (uint32_t k = 0; k < LumpEntry::name_bytes; ++k) {
        ended = ended || name[k] == 0;
        if (field[k] != (ended ? 0 : static_cast<uint8_t>(name[k]))) {
            return false;
        }
    }
    return true;
}

// The map (1..9) whose marker the name field holds, or 0.
int16_t marker_map(const uint8_t *field) {
    char name[LumpEntry::name_bytes + 1] = {};
    const int16_t j = static_cast<int16_t>(field[3] - '0');
    if (j < 1 || j > map_count) {
        return 0;
    }
    doom::map_name(j, name);
    return name_is(field, name) ? j : 0;
}

bool wad_failed() {
    return wad::wad_error().failed != platform::Failed::nothing;
}

bool present(const Outcome &outcome, int16_t j) {
    return (outcome.missing_maps & (1u << (j - 1))) == 0;
}

// The index of map j's marker in the WAD (the one check_maps went by).
int16_t marker_of(int16_t j) {
    char name[doom::map_name_bytes];
    doom::map_name(j, name);
    return wad::check_lump(name);
}

Status wad_unreadable(Outcome &outcome) {
    return failed(outcome, Status::wad_unreadable, wad::wad_name, wad::wad_error());
}

Status not_written(Outcome &outcome, platform::Stream *out) {
    return failed(outcome, Status::addon_not_written, addon_temp_name, platform::stream_error(out));
}

void close_backup() {
    if (backup_file != nullptr) {
        platform::close(backup_file);
        backup_file = nullptr;
    }
}

// KVELDAR.WAD as it stands: *there says whether a file has the name; Status::ok when there
// is none or it is one of this program's, else the refusal.
Status check_existing(bool *there, Outcome &outcome) {
    *there = platform::file_exists(addon_name);
    if (!*there) {
        return Status::ok;
    }
    platform::Stream *stream = platform::open(addon_name, platform::OpenMode::read);
    if (stream == nullptr) {
        return failed(outcome, Status::addon_unreadable, addon_name, platform::Failed::open);
    }
    bool ours = false;
    const bool read = read_addon(stream, &ours);
    const platform::StreamError error = platform::stream_error(stream);
    platform::close(stream);
    if (!read) {
        return failed(outcome, Status::addon_unreadable, addon_name, error);
    }
    return ours
               ? Status::ok
               : failed(outcome, Status::addon_foreign, addon_name, {platform::Failed::nothing, 0});
}

// The original records of the THINGS lump (entry) into things_buffer: backup_file's when
// it is open, then the bytes after the last whole record from the WAD; else the WAD's own.
Status original_things(int16_t things, const LumpEntry &entry, Outcome &outcome) {
    uint32_t whole = 0;
    if (backup_file != nullptr) {
        whole = entry.size - entry.size % ThingRecord::bytes;
        if (platform::read(backup_file, things_buffer, whole) != whole) {
            return failed(outcome, Status::backup_unreadable, backup_name,
                          platform::stream_error(backup_file));
        }
    }
    const uint32_t rest = entry.size - whole;
    if (wad::read_lump_part(things, whole, things_buffer + whole, rest) != rest || wad_failed()) {
        return wad_unreadable(outcome);
    }
    return Status::ok;
}

// What a walk over the maps' lumps does with each.
enum class Pass : uint8_t {
    check,     // each map's marker and ten lumps in DOOM's order, inside the WAD
    directory, // their entries, with their places in the add-on
    lumps,     // THINGS rewritten with the progress line, the others copied
};

// Walks the marker and the ten lumps of each map the WAD has, doing pass: for check, with
// the lumps short of the 32-bit offsets a WAD has (lumps that share bytes could add up past
// them); for lumps, with THINGS from original_things rewritten for setting, the others
// copied from the WAD a block at a time through things_buffer.
Status walk(Pass pass, int16_t setting, platform::Stream *out, Outcome &outcome) {
    uint32_t file_bytes = 0;
    if (!wad::wad_size(&file_bytes)) {
        return wad_unreadable(outcome);
    }
    uint32_t entries = 0;
    for (int16_t j = 1; j <= map_count; ++j) {
        entries += present(outcome, j) ? 1 + map_lump_count : 0;
    }
    uint32_t place = wad::WadHeader::bytes + entries * LumpEntry::bytes;
    last_progress = -1;
    for (int16_t j = 1; j <= map_count; ++j) {
        const int16_t marker = marker_of(j);
        for (int16_t k = 0; k <= map_lump_count && present(outcome, j); ++k) {
            const int16_t index = static_cast<int16_t>(marker + k);
            LumpEntry entry;
            const bool read = marker <= 32767 - k && wad::lump_entry(index, &entry);
            if (wad_failed()) {
                return wad_unreadable(outcome);
            }
            // The marker found by its name's first letters must be the map's alone; the
            // THINGS lump must fit the buffer still (the WAD could change since the check).
            if (!read ||
                (k == 0 ? marker_map(entry.name) != j
                        : !name_is(entry.name, map_lump_names[k - 1])) ||
                (entry.size != 0 &&
                 (entry.filepos > file_bytes || entry.size > file_bytes - entry.filepos)) ||
                entry.size > 0xF0000000u - place || (k == 1 && entry.size > things_buffer_bytes)) {
                outcome.map = static_cast<uint8_t>(j);
                return refused(outcome, Status::map_damaged);
            }
            if (k == 0) {
                entry.size = 0; // a marker holds nothing, wherever the WAD's points
            }
            uint8_t raw[LumpEntry::bytes];
            if (pass == Pass::directory) {
                entry.filepos = place;
                entry.encode(raw);
                if (platform::write(out, raw, LumpEntry::bytes) != LumpEntry::bytes) {
                    return not_written(outcome, out);
                }
            }
            place += entry.size;
            if (pass != Pass::lumps) {
                continue;
            }
            if (k == 1) {
                const Status status = original_things(index, entry, outcome);
                if (status != Status::ok) {
                    return status;
                }
                const uint32_t count = entry.size / ThingRecord::bytes;
                for (uint32_t r = 0; r < count; ++r) {
                    show_progress(j, r, count);
                    transform_thing(ThingRecord::at(things_buffer, r), setting, running_rank);
                }
            } else {
                wad::seek_lump(index);
            }
            for (uint32_t done = 0, n = 0; done < entry.size; done += n) {
                n = entry.size - done < things_buffer_bytes ? entry.size - done
                                                            : things_buffer_bytes;
                if (k > 1 && (wad::read_next(things_buffer, n) != n || wad_failed())) {
                    return wad_unreadable(outcome);
                }
                if (platform::write(out, things_buffer, n) != n) {
                    return not_written(outcome, out);
                }
            }
        }
    }
    return Status::ok;
}

} // namespace

bool read_addon(platform::Stream *stream, bool *ours, AddonMaps *maps) {
    *ours = false;
    uint8_t raw[LumpEntry::bytes];
    platform::seek(stream, 0);
    const bool header_read =
        platform::read(stream, raw, wad::WadHeader::bytes) == wad::WadHeader::bytes;
    const wad::WadHeader header = wad::WadHeader::decode(raw);
    constexpr uint32_t pwad = 0x44415750; // "PWAD" as a little-endian number
    bool fits =
        header_read && wad::read_u32(raw, 0) == pwad && header.numlumps <= addon_max_entries &&
        header.numlumps % (1 + map_lump_count) == 0 && platform::seek(stream, header.infotableofs);
    int16_t j = 0;
    for (uint32_t i = 0; fits && i < header.numlumps; ++i) {
        const uint32_t k = i % (1 + map_lump_count);
        fits = platform::read(stream, raw, LumpEntry::bytes) == LumpEntry::bytes;
        j = k == 0 ? marker_map(raw + LumpEntry::name_at) : j;
        fits =
            fits && j != 0 && (k == 0 || name_is(raw + LumpEntry::name_at, map_lump_names[k - 1]));
        if (fits && k == 1 && maps != nullptr) {
            maps->things[j - 1] = LumpEntry::decode(raw);
        }
    }
    *ours = fits;
    return platform::stream_error(stream).failed == platform::Failed::nothing;
}

Status prepare_addon(Outcome &outcome) {
    uint32_t total_records = 0;
    bool found = false;
    bool there = false;
    Status status = check_maps(&total_records, outcome);
    if (status == Status::ok) {
        status = walk(Pass::check, 0, nullptr, outcome);
    }
    if (status == Status::ok) {
        status = open_backup_if_any(total_records, &found, outcome);
    }
    if (status == Status::ok) {
        status = check_existing(&there, outcome);
    }
    if (status != Status::ok) {
        close_backup();
    }
    return status;
}

Status write_addon(int16_t setting, Outcome &outcome) {
    platform::Stream *out = platform::open(addon_temp_name, platform::OpenMode::write);
    if (out == nullptr) {
        close_backup();
        return failed(outcome, Status::addon_not_written, addon_temp_name, platform::Failed::open);
    }
    uint8_t raw[wad::WadHeader::bytes];
    uint32_t entries = 0;
    for (int16_t j = 1; j <= map_count; ++j) {
        entries += present(outcome, j) ? 1 + map_lump_count : 0;
    }
    const wad::WadHeader header = {{'P', 'W', 'A', 'D'}, entries, wad::WadHeader::bytes};
    header.encode(raw);
    Status status = platform::write(out, raw, wad::WadHeader::bytes) == wad::WadHeader::bytes
                        ? walk(Pass::directory, setting, out, outcome)
                        : not_written(outcome, out);
    if (status == Status::ok) {
        status = walk(Pass::lumps, setting, out, outcome);
    }
    close_backup();
    if (status == Status::ok && !platform::commit(out)) {
        status = not_written(outcome, out);
    }
    platform::StreamError closing = {platform::Failed::nothing, 0};
    if (!platform::close(out, &closing) && status == Status::ok) {
        status = failed(outcome, Status::addon_not_written, addon_temp_name, closing);
    }
    // Checked again: the name is replaced only while it holds an add-on of this program,
    // or nothing.
    bool there = false;
    if (status == Status::ok) {
        status = check_existing(&there, outcome);
    }
    if (status == Status::ok && !platform::replace_file(addon_temp_name, addon_name)) {
        status =
            failed(outcome, Status::addon_not_written, addon_temp_name, platform::Failed::rename);
    }
    if (status != Status::ok) {
        platform::remove_file(addon_temp_name);
        return status;
    }
    return platform::commit_folder(addon_name)
               ? Status::ok
               : failed(outcome, Status::addon_not_written, addon_name, platform::Failed::flush);
}

Status remove_addon(bool *removed, Outcome &outcome) {
    close_backup();
    *removed = false;
    bool there = false;
    Status status = check_existing(&there, outcome);
    if (status != Status::ok || !there) {
        return status;
    }
    if (!platform::remove_file(addon_name)) {
        return failed(outcome, Status::addon_not_removed, addon_name, platform::Failed::remove);
    }
    *removed = true;
    return platform::commit_folder(addon_name)
               ? Status::ok
               : failed(outcome, Status::addon_not_removed, addon_name, platform::Failed::flush);
}

} // namespace episode
