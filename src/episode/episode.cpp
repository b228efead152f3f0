// The backup file and the passes over the maps.
//
// KVELDAR.BAK has no header and no map markers: it is the THINGS records of E1M1, then
// those of E1M2, and so on to E1M9, each record's 10 bytes as the WAD held them when the
// file was made, and only whole records (a lump's trailing bytes past its last whole
// record are not saved). Where a map's records begin is known only from the record counts
// of the maps before it, so the file fits only the WAD it was made from; its size is
// checked against the WAD's maps before anything is written. A map that has no marker or
// no THINGS lump is skipped alike when the file is made, restored and transformed. An empty
// file cannot be the backup of maps that have records (a first run stopped before it wrote
// any, or a file made by hand), so it is replaced like a missing one.
#include "episode/episode.h"

#include "display/screen.h"
#include "episode/rules.h"
#include "wad/wad.h"

namespace episode {

uint8_t things_buffer[things_buffer_bytes];
platform::Stream *backup_file;
int16_t last_progress;
uint16_t missing_maps;
uint32_t backup_bytes_found;
uint32_t backup_bytes_needed;

namespace {

constexpr const char *backup_name = "KVELDAR.BAK";
// The backup is written here first and renamed only when complete, so that a run cut
// short never leaves a partial KVELDAR.BAK to restore from.
constexpr const char *backup_temp_name = "KVELDAR.$$$";

using wad::ThingRecord;

uint32_t record_count() {
    return wad::current_entry.size / ThingRecord::bytes;
}

// Appends the decimal digits of value, right-aligned in at least width characters.
char *put_number(char *out, int16_t value, int width) {
    char digits[6];
    int n = 0;
    int32_t v = value < 0 ? -static_cast<int32_t>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int length = n + (value < 0 ? 1 : 0);
    for (; length < width; ++length) {
        *out++ = ' ';
    }
    if (value < 0) {
        *out++ = '-';
    }
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

void map_name(int16_t j, char *out) {
    out[0] = 'E';
    out[1] = '1';
    out[2] = 'M';
    *put_number(out + 3, j, 1) = 0;
}

// locate_things without the lump search's not-found lines: the checks before the menu
// look, the passes report.
int16_t check_things(int16_t j) {
    char name[8];
    map_name(j, name);
    return wad::check_lump_from(wad::check_lump(name), "THINGS");
}

struct Span {
    uint32_t start, end; // bytes start..end-1 of the WAD file
};

bool overlap(const Span &a, const Span &b) {
    return a.start < b.end && b.start < a.end;
}

// Rewriting a THINGS lump must touch nothing but its own records: the lump has to lie
// inside the file, clear of the header, of the directory entries a search can read, and of
// every other map's THINGS lump. Otherwise restoring from the backup could not give the
// WAD back as it was. A lump of 0 bytes touches nothing, wherever its offset points.
Status check_maps(uint32_t *total_records) {
    *total_records = 0;
    missing_maps = 0;
    uint32_t file_bytes = 0;
    if (!wad::wad_size(&file_bytes)) {
        return Status::things_misplaced;
    }
    const Span header = {0, wad::WadHeader::bytes};
    Span directory = {0, 0};
    if (wad::wad_header.infotableofs < file_bytes) {
        const uint32_t searched =
            wad::wad_header.numlumps < 32768u ? wad::wad_header.numlumps : 32768u;
        const uint32_t room = file_bytes - wad::wad_header.infotableofs;
        directory.start = wad::wad_header.infotableofs;
        directory.end =
            directory.start +
            (wad::LumpEntry::bytes * searched < room ? wad::LumpEntry::bytes * searched : room);
    }
    Span claimed[map_count];
    int16_t claimed_count = 0;
    for (int16_t j = 1; j <= map_count; ++j) {
        if (check_things(j) < 0) {
            missing_maps = static_cast<uint16_t>(missing_maps | 1u << (j - 1));
            continue;
        }
        const wad::LumpEntry &lump = wad::current_entry;
        *total_records += record_count();
        if (lump.size == 0) {
            continue;
        }
        if (lump.size > things_buffer_bytes) {
            return Status::things_too_big;
        }
        if (lump.filepos > file_bytes || lump.size > file_bytes - lump.filepos) {
            return Status::things_misplaced;
        }
        const Span span = {lump.filepos, lump.filepos + lump.size};
        if (overlap(span, header) || overlap(span, directory)) {
            return Status::things_misplaced;
        }
        for (int16_t k = 0; k < claimed_count; ++k) {
            if (overlap(span, claimed[k])) {
                return Status::things_misplaced;
            }
        }
        claimed[claimed_count++] = span;
    }
    if (missing_maps == (1u << map_count) - 1) {
        return Status::no_maps;
    }
    return Status::ok;
}

// The first record after k whose progress value (10 * k / count) differs from record k's:
// between the two, show_progress would draw nothing.
uint32_t next_progress_record(uint32_t k, uint32_t count) {
    const uint32_t tenth = 10 * k / count + 1;
    return (tenth * count + 9) / 10;
}

// Opens the existing KVELDAR.BAK when its size fits. Sets *empty, and opens nothing, for
// an empty file where the maps have records.
Status open_existing_backup(uint32_t total_records, bool *empty) {
    *empty = false;
    backup_file = platform::open(backup_name, platform::OpenMode::read);
    if (backup_file == nullptr) {
        return Status::backup_unreadable;
    }
    uint32_t bytes = 0;
    const bool sized = platform::size(backup_file, &bytes);
    const uint32_t needed = total_records * ThingRecord::bytes;
    if (sized && bytes == needed) {
        return Status::ok;
    }
    platform::close(backup_file);
    backup_file = nullptr;
    if (sized && bytes == 0) {
        *empty = true;
        return Status::ok;
    }
    backup_bytes_found = bytes;
    backup_bytes_needed = needed;
    return Status::backup_mismatch;
}

// Writes the records to a temporary file and renames it to KVELDAR.BAK once it is whole;
// replacing removes the (empty) KVELDAR.BAK there first.
Status create_backup(bool replacing) {
    platform::Stream *out = platform::open(backup_temp_name, platform::OpenMode::write);
    if (out == nullptr) {
        return Status::backup_not_created;
    }
    bool ok = true;
    for (int16_t j = 1; j <= map_count && ok; ++j) {
        const int16_t things = locate_things(j);
        if (things < 0) {
            continue;
        }
        wad::read_lump(things, things_buffer, things_buffer_bytes);
        const uint32_t bytes = record_count() * ThingRecord::bytes;
        ok = platform::write(out, things_buffer, bytes) == bytes;
    }
    ok = platform::close(out) && ok;
    ok = ok && (!replacing || platform::remove_file(backup_name));
    if (!ok || !platform::rename_file(backup_temp_name, backup_name)) {
        platform::remove_file(backup_temp_name);
        return Status::backup_not_created;
    }
    backup_file = platform::open(backup_name, platform::OpenMode::read);
    return backup_file != nullptr ? Status::ok : Status::backup_unreadable;
}

} // namespace

int16_t locate_things(int16_t j) {
    char name[8];
    map_name(j, name);
    const int16_t marker = wad::find_lump(name);
    return wad::find_lump_from(marker, "THINGS");
}

Status ensure_backup() {
    uint32_t total_records = 0;
    const Status maps = check_maps(&total_records);
    if (maps != Status::ok) {
        return maps;
    }
    bool replacing = false;
    if (platform::file_exists(backup_name)) {
        const Status existing = open_existing_backup(total_records, &replacing);
        if (existing != Status::ok || !replacing) {
            return existing;
        }
    }
    return create_backup(replacing);
}

Status restore_pass() {
    Status status = Status::ok;
    last_progress = -1;
    for (int16_t j = 1; j <= map_count && status == Status::ok; ++j) {
        const int16_t things = locate_things(j);
        if (things < 0) {
            continue;
        }
        const uint32_t count = record_count();
        if (wad::current_entry.size % ThingRecord::bytes != 0) {
            // The backup holds whole records only; the bytes after them keep what the
            // WAD has, never what an earlier map left in the buffer.
            wad::read_lump(things, things_buffer, things_buffer_bytes);
        }
        const uint32_t got = platform::read(backup_file, things_buffer, count * ThingRecord::bytes);
        const uint32_t whole = got / ThingRecord::bytes;
        for (uint32_t k = 0, next = 0; k < count; ++k) {
            if (k == next) {
                show_progress(j, k, count);
                next = next_progress_record(k, count);
            }
            if (k >= whole) {
                status = Status::backup_read_failed; // record k could not be read
                break;
            }
        }
        if (status == Status::ok &&
            wad::write_lump(things, things_buffer, things_buffer_bytes) != 0) {
            status = Status::wad_write_failed;
        }
    }
    platform::close(backup_file);
    backup_file = nullptr;
    return status;
}

Status transform_pass(int16_t choice) {
    last_progress = -1;
    for (int16_t j = 1; j <= map_count; ++j) {
        const int16_t things = locate_things(j);
        if (things < 0) {
            continue;
        }
        wad::read_lump(things, things_buffer, things_buffer_bytes);
        const uint32_t count = record_count();
        for (uint32_t k = 0, next = 0; k < count; ++k) {
            if (k == next) {
                show_progress(j, k, count);
                next = next_progress_record(k, count);
            }
            transform_thing(ThingRecord::at(things_buffer, k), choice, running_rank);
        }
        if (wad::write_lump(things, things_buffer, things_buffer_bytes) != 0) {
            return Status::wad_write_failed;
        }
    }
    return Status::ok;
}

void show_progress(int16_t j, uint32_t k, uint32_t record_count) {
    const int32_t within_map = static_cast<int32_t>(10 * k) / static_cast<int32_t>(record_count);
    const int16_t map_start = static_cast<int16_t>((j - 1) * 100 / 9);
    const int32_t value = within_map + map_start;
    if (value == last_progress) {
        return;
    }
    last_progress = static_cast<int16_t>(value);
    char line[16];
    char *end = put_number(line, static_cast<int16_t>(last_progress + 3), 3);
    const char *tail = "? Done.\r";
    while (*tail != 0) {
        *end++ = *tail++;
    }
    *end = 0;
    display::draw_text(line);
    platform::show_now();
}

} // namespace episode
