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
// any, or a file made by hand), so it is replaced like a missing one. Since a run changes
// nothing but the type of a record, every record of the right backup has the x, y, angle
// and flags of the WAD's record in its place; one that differs shows a backup made from
// another WAD, or from these maps before they were edited, and is refused.
#include "episode/episode.h"

#include "display/screen.h"
#include "episode/rules.h"
#include "wad/doom.h"
#include "wad/wad.h"

namespace episode {

uint8_t things_buffer[things_buffer_bytes];
platform::Stream *backup_file;
int16_t last_progress;

namespace {

using wad::ThingRecord;

bool wad_failed() {
    return wad::wad_error().failed != platform::Failed::nothing;
}

// A failure of the WAD's stream during the passes: a read or a write (a write comes to
// light at a seek, since the stream writes its buffer when it moves on).
Status wad_fault(Outcome &outcome) {
    const platform::StreamError error = wad::wad_error();
    return failed(outcome,
                  error.failed == platform::Failed::read ? Status::wad_read_failed
                                                         : Status::wad_write_failed,
                  wad::wad_name, error);
}

// Appends the decimal digits of value, right-aligned in at least width characters.
char *put_number(char *out, int16_t value, int width) {
    char digits[11];
    const char *text = display::decimal_text(
        static_cast<uint32_t>(value < 0 ? -static_cast<int32_t>(value) : value), digits);
    int length = static_cast<int>(digits + 10 - text) + (value < 0 ? 1 : 0);
    for (; length < width; ++length) {
        *out++ = ' ';
    }
    if (value < 0) {
        *out++ = '-';
    }
    while (*text != 0) {
        *out++ = *text++;
    }
    return out;
}

struct Span {
    uint32_t start, end; // bytes start..end-1 of the WAD file
};

bool overlap(const Span &a, const Span &b) {
    return a.start < b.end && b.start < a.end;
}

} // namespace

// Rewriting a THINGS lump must touch nothing but its own records: the lump has to lie
// inside the file, clear of the header, of the directory entries a search can read, and of
// every other map's THINGS lump. Otherwise restoring from the backup could not give the
// WAD back as it was. A lump of 0 bytes touches nothing, wherever its offset points.
Status check_maps(uint32_t *total_records, Outcome &outcome) {
    *total_records = 0;
    outcome.missing_maps = 0;
    uint32_t file_bytes = 0;
    if (!wad::wad_size(&file_bytes)) {
        return refused(outcome, Status::things_misplaced);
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
        wad::LumpEntry lump;
        const int16_t things = check_things(j, &lump);
        if (things < 0) {
            outcome.missing_maps = static_cast<uint16_t>(outcome.missing_maps | 1u << (j - 1));
            continue;
        }
        *total_records += lump.size / ThingRecord::bytes;
        if (lump.size == 0) {
            continue;
        }
        if (lump.size > things_buffer_bytes) {
            return refused(outcome, Status::things_too_big);
        }
        if (lump.filepos > file_bytes || lump.size > file_bytes - lump.filepos) {
            return refused(outcome, Status::things_misplaced);
        }
        const Span span = {lump.filepos, lump.filepos + lump.size};
        if (overlap(span, header) || overlap(span, directory)) {
            return refused(outcome, Status::things_misplaced);
        }
        for (int16_t k = 0; k < claimed_count; ++k) {
            if (overlap(span, claimed[k])) {
                return refused(outcome, Status::things_misplaced);
            }
        }
        claimed[claimed_count++] = span;
        wad::prefetch_lump(things); // the backup's making or check reads it next
    }
    if (wad_failed()) {
        // Read before the maps were searched (the header) or during the searches: a map
        // may look missing only because its entry could not be read.
        return failed(outcome, Status::wad_unreadable, wad::wad_name, wad::wad_error());
    }
    if (outcome.missing_maps == (1u << map_count) - 1) {
        return refused(outcome, Status::no_maps);
    }
    return Status::ok;
}

namespace {

// The first record after k whose progress value (10 * k / count) differs from record k's:
// between the two, show_progress would draw nothing.
uint32_t next_progress_record(uint32_t k, uint32_t count) {
    const uint32_t tenth = 10 * k / count + 1;
    return (tenth * count + 9) / 10;
}

// Whether the records at backup_file's position have, record by record, the x, y, angle
// and flags of the count records in things_buffer. Sets *read_failed when the backup
// could not supply them.
bool backup_matches(uint32_t count, bool *read_failed) {
    constexpr uint32_t block_records = 50;
    uint8_t block[block_records * ThingRecord::bytes];
    for (uint32_t k = 0; k < count; k += block_records) {
        const uint32_t n = count - k < block_records ? count - k : block_records;
        if (platform::read(backup_file, block, n * ThingRecord::bytes) != n * ThingRecord::bytes) {
            *read_failed = true;
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const ThingRecord saved = ThingRecord::at(block, i);
            const ThingRecord now = ThingRecord::at(things_buffer, k + i);
            if (saved.x() != now.x() || saved.y() != now.y() || saved.angle() != now.angle() ||
                saved.flags() != now.flags()) {
                return false;
            }
        }
    }
    return true;
}

// Compares every record of the open backup with the WAD's, then puts the backup back at
// its start.
Status check_backup_records(Outcome &outcome) {
    bool read_failed = false;
    for (int16_t j = 1; j <= map_count; ++j) {
        wad::LumpEntry lump;
        const int16_t things = check_things(j, &lump);
        if (things < 0 && !wad_failed()) {
            continue;
        }
        if (things < 0 || wad::read_lump(things, things_buffer, things_buffer_bytes) != 0) {
            return failed(outcome, Status::wad_unreadable, wad::wad_name, wad::wad_error());
        }
        if (!backup_matches(lump.size / ThingRecord::bytes, &read_failed)) {
            if (read_failed) {
                return failed(outcome, Status::backup_unreadable, backup_name,
                              platform::stream_error(backup_file));
            }
            return refused(outcome, Status::backup_foreign);
        }
    }
    return platform::seek(backup_file, 0) ? Status::ok
                                          : refused(outcome, Status::backup_unreadable);
}

// Opens the existing KVELDAR.BAK when it fits this WAD: its size, then its records. Sets
// *empty, and opens nothing, for an empty file where the maps have records.
Status open_existing_backup(uint32_t total_records, bool *empty, Outcome &outcome) {
    *empty = false;
    backup_file = platform::open(backup_name, platform::OpenMode::read);
    if (backup_file == nullptr) {
        return failed(outcome, Status::backup_unreadable, backup_name, platform::Failed::open);
    }
    uint32_t bytes = 0;
    const bool sized = platform::size(backup_file, &bytes);
    const uint32_t needed = total_records * ThingRecord::bytes;
    const bool fits = sized && bytes == needed;
    const Status records = fits ? check_backup_records(outcome) : Status::backup_mismatch;
    if (records == Status::ok) {
        return records;
    }
    platform::close(backup_file);
    backup_file = nullptr;
    if (fits) {
        return records; // they did not match, or could not be read
    }
    if (sized && bytes == 0) {
        *empty = true;
        return Status::ok;
    }
    outcome.backup_bytes_found = bytes;
    outcome.backup_bytes_needed = needed;
    return refused(outcome, Status::backup_mismatch);
}

// Writes the records to a temporary file, puts its data on the disk and renames it to
// KVELDAR.BAK, then puts the folder's new entry on the disk too: after a power cut at any
// moment the WAD has not been changed yet, or KVELDAR.BAK is whole and in place. Replacing
// removes the (empty) KVELDAR.BAK there first.
Status create_backup(bool replacing, Outcome &outcome) {
    platform::Stream *out = platform::open(backup_temp_name, platform::OpenMode::write);
    if (out == nullptr) {
        return failed(outcome, Status::backup_not_created, backup_temp_name,
                      platform::Failed::open);
    }
    Status status = Status::ok;
    for (int16_t j = 1; j <= map_count && status == Status::ok; ++j) {
        wad::LumpEntry lump;
        const int16_t things = locate_things(j, &lump);
        const uint32_t size = lump.size;
        if (things < 0 && !wad_failed()) {
            continue;
        }
        if (things < 0 || wad::read_lump(things, things_buffer, things_buffer_bytes) != 0) {
            status = failed(outcome, Status::wad_unreadable, wad::wad_name, wad::wad_error());
            break;
        }
        const uint32_t bytes = size - size % ThingRecord::bytes;
        if (platform::write(out, things_buffer, bytes) != bytes) {
            status = failed(outcome, Status::backup_not_created, backup_temp_name,
                            platform::stream_error(out));
        }
    }
    if (status == Status::ok && !platform::commit(out)) {
        status = failed(outcome, Status::backup_not_created, backup_temp_name,
                        platform::stream_error(out));
    }
    platform::StreamError closing = {platform::Failed::nothing, 0};
    if (!platform::close(out, &closing) && status == Status::ok) {
        status = failed(outcome, Status::backup_not_created, backup_temp_name, closing);
    }
    if (status == Status::ok && replacing && !platform::remove_file(backup_name)) {
        status = failed(outcome, Status::backup_not_created, backup_name, platform::Failed::remove);
    }
    if (status == Status::ok && !platform::rename_file(backup_temp_name, backup_name)) {
        status =
            failed(outcome, Status::backup_not_created, backup_temp_name, platform::Failed::rename);
    }
    if (status != Status::ok) {
        platform::remove_file(backup_temp_name);
        return status;
    }
    if (!platform::commit_folder(backup_name)) {
        return failed(outcome, Status::backup_not_created, backup_name, platform::Failed::flush);
    }
    backup_file = platform::open(backup_name, platform::OpenMode::read);
    if (backup_file == nullptr) {
        return failed(outcome, Status::backup_unreadable, backup_name, platform::Failed::open);
    }
    return Status::ok;
}

} // namespace

Status open_backup_if_any(uint32_t total_records, bool *found, Outcome &outcome) {
    *found = false;
    if (!platform::file_exists(backup_name)) {
        return Status::ok;
    }
    bool empty = false;
    const Status existing = open_existing_backup(total_records, &empty, outcome);
    *found = existing == Status::ok && !empty;
    return existing;
}

int16_t check_things(int16_t j, wad::LumpEntry *lump) {
    char name[doom::map_name_bytes];
    doom::map_name(j, name);
    return wad::check_lump_from(wad::check_lump(name), "THINGS", lump);
}

int16_t locate_things(int16_t j, wad::LumpEntry *lump) {
    char name[doom::map_name_bytes];
    doom::map_name(j, name);
    const int16_t marker = wad::find_lump(name);
    return wad::find_lump_from(marker, "THINGS", lump);
}

Status ensure_backup(Outcome &outcome) {
    uint32_t total_records = 0;
    bool found = false;
    Status status = check_maps(&total_records, outcome);
    if (status == Status::ok) {
        status = open_backup_if_any(total_records, &found, outcome);
    }
    if (status != Status::ok || found) {
        return status;
    }
    // No backup yet, or an empty one to replace.
    return create_backup(platform::file_exists(backup_name), outcome);
}

Status restore_pass(Outcome &outcome) {
    Status status = Status::ok;
    last_progress = -1;
    for (int16_t j = 1; j <= map_count && status == Status::ok; ++j) {
        wad::LumpEntry lump;
        const int16_t things = locate_things(j, &lump);
        const uint32_t size = lump.size;
        if (things < 0) {
            if (wad_failed()) {
                status = wad_fault(outcome);
            }
            continue;
        }
        const uint32_t count = size / ThingRecord::bytes;
        // The backup holds whole records only; the bytes after them keep what the WAD has,
        // never what an earlier map left in the buffer.
        if (size % ThingRecord::bytes != 0 &&
            wad::read_lump(things, things_buffer, things_buffer_bytes) != 0) {
            status = wad_fault(outcome);
            break;
        }
        const uint32_t got = platform::read(backup_file, things_buffer, count * ThingRecord::bytes);
        const uint32_t whole = got / ThingRecord::bytes;
        for (uint32_t k = 0, next = 0; k < count; ++k) {
            if (k == next) {
                show_progress(j, k, count);
                next = next_progress_record(k, count);
            }
            if (k >= whole) {
                // Record k could not be read: a failed read, or a file cut short since it
                // was checked.
                const platform::StreamError error = platform::stream_error(backup_file);
                status = error.failed != platform::Failed::nothing
                             ? failed(outcome, Status::backup_read_failed, backup_name, error)
                             : refused(outcome, Status::backup_read_failed);
                break;
            }
        }
        if (status == Status::ok &&
            wad::write_lump(things, things_buffer, things_buffer_bytes) != 0) {
            status = wad_fault(outcome);
        }
    }
    platform::close(backup_file);
    backup_file = nullptr;
    return status;
}

Status transform_pass(int16_t choice, Outcome &outcome) {
    last_progress = -1;
    for (int16_t j = 1; j <= map_count; ++j) {
        wad::LumpEntry lump;
        const int16_t things = locate_things(j, &lump);
        const uint32_t size = lump.size;
        if (things < 0 && !wad_failed()) {
            continue;
        }
        if (things < 0 || wad::read_lump(things, things_buffer, things_buffer_bytes) != 0) {
            return wad_fault(outcome);
        }
        const uint32_t count = size / ThingRecord::bytes;
        for (uint32_t k = 0, next = 0; k < count; ++k) {
            if (k == next) {
                show_progress(j, k, count);
                next = next_progress_record(k, count);
            }
            transform_thing(ThingRecord::at(things_buffer, k), choice, running_rank);
        }
        if (wad::write_lump(things, things_buffer, things_buffer_bytes) != 0) {
            return wad_fault(outcome);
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
