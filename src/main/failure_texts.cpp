// The table of failure texts and the formatter that fills in their placeholders.
#include "main/failure_texts.h"

#include "display/screen.h"

namespace failure_texts {

namespace {

// A standard-error line of the table: left out of KVELDAR.COM, which has no standard error.
#ifdef KVELDAR_SCREEN_TEXTS_ONLY
#define HOST_LINE(text) nullptr
#else
// Every other build keeps each line as written, so one set of row initialisers serves both builds;
// in the screen-only build line() is not compiled and the null line pointers are never read.
#define HOST_LINE(text) text
#endif

// One failure's words. row_of finds a row by indexing with its status; the status field itself
// exists so that rows_in_order can check at compile time that each row sits at its Status's index.
struct Row {
    Status status;
    const char *screen;         // drawn on the screen ("" when nothing is)
    const char *screen_on_file; // instead, after a failed file operation; nullptr: the same
    const char *line;           // the host's line on standard error
    const char *line_on_file;   // instead, after a failed file operation; nullptr: the same
};

// A read of the WAD failing during the passes leaves the maps as a failed write does, so
// both say the same.
constexpr const char half_changed_screen[] =
    "\nError writing the WAD file. The maps may be half changed:\n"
    "run KVELDAR again to restore them from KVELDAR.BAK.\n";
// Chosen when the outcome names the failed file: with a failed write, file DOOM.WAD and reason
// "disk full", the first line reads "Error writing DOOM.WAD: disk full."
constexpr const char half_changed_screen_on_file[] =
    "\nError %v %f%r.\n"
    "The maps may be half changed: run KVELDAR again to restore them\n"
    "from KVELDAR.BAK.\n";
#ifndef KVELDAR_SCREEN_TEXTS_ONLY
constexpr const char half_changed_line[] =
    "writing the WAD failed; run again to restore the maps from KVELDAR.BAK";
// %t adds " to KVELDAR.BAK" only after a failed rename, so such a failure reads "renaming X to
// KVELDAR.BAK failed" instead of leaving the target out.
constexpr const char half_changed_line_on_file[] =
    "%v %f%t failed%r; run again to restore the maps from KVELDAR.BAK";
#endif

// The font has no "+" and no "%": the screen's texts use neither. One row for each Status,
// in its order.
constexpr Row rows[] = {
    {Status::ok, "", nullptr, HOST_LINE(""), nullptr},
    {Status::no_maps,
     "\nError: this WAD holds no map E1M1 to E1M9 (it may be a DOOM II WAD).\n"
     "Nothing was changed.\n",
     nullptr,
     HOST_LINE("%w holds no map E1M1 to E1M9 (it may be a DOOM II WAD); nothing was changed"),
     nullptr},
    {Status::things_too_big,
     "\nError: a map holds more than 1000 objects.\n"
     "Nothing was changed.\n",
     nullptr, HOST_LINE("a map of %w holds more than 1000 objects; nothing was changed"), nullptr},
    {Status::things_misplaced,
     "\nError: the WAD file is damaged (map objects lie past its end,\n"
     "over its directory or over each other).\n"
     "Nothing was changed.\n",
     nullptr,
     HOST_LINE("%w is damaged (map objects lie past its end, over its directory or over each "
               "other); nothing was changed"),
     nullptr},
    {Status::backup_unreadable,
     "\nError: KVELDAR.BAK cannot be read.\n"
     "Nothing was changed.\n",
     "\nError %v %f%r.\n"
     "Nothing was changed.\n",
     HOST_LINE("reading KVELDAR.BAK failed; nothing was changed"),
     HOST_LINE("%v %f%t failed%r; nothing was changed")},
    {Status::backup_read_failed,
     "\nError reading KVELDAR.BAK part way through.\n"
     "Some maps may be restored already; the others were left as they were.\n",
     "\nError %v %f%r.\n"
     "Some maps may be restored already; the others were left as they were.\n",
     HOST_LINE("reading KVELDAR.BAK failed part way through; some maps may be restored already"),
     HOST_LINE("%v %f%t failed%r; some maps may be restored already")},
    {Status::backup_mismatch,
     "\nError: KVELDAR.BAK does not fit this WAD: it holds %n bytes, the maps\n"
     "of this WAD need %m. It may belong to another WAD or be cut short.\n"
     "Nothing was changed.\n",
     nullptr,
     HOST_LINE("%b does not fit %w: it holds %n bytes, the maps need %m; it may belong to "
               "another WAD or be cut short; nothing was changed"),
     nullptr},
    {Status::backup_not_created,
     "\nError: KVELDAR.BAK could not be written.\n"
     "Nothing was changed.\n",
     "\nError %v %f%r.\n"
     "KVELDAR.BAK could not be made, so nothing was changed.\n",
     HOST_LINE("writing KVELDAR.BAK failed; KVELDAR.BAK could not be made, nothing was changed"),
     HOST_LINE("%v %f%t failed%r; KVELDAR.BAK could not be made, nothing was changed")},
    {Status::wad_write_failed, half_changed_screen, half_changed_screen_on_file,
     HOST_LINE(half_changed_line), HOST_LINE(half_changed_line_on_file)},
    {Status::backup_foreign,
     "\nError: KVELDAR.BAK does not match the maps of this WAD: it may belong\n"
     "to another WAD, or the maps were edited since it was made.\n"
     "Nothing was changed. To start afresh from the maps as they are now,\n"
     "move KVELDAR.BAK away and run KVELDAR again.\n",
     nullptr,
     HOST_LINE("%b does not match the maps of %w (it may belong to another WAD, or the maps "
               "were edited since it was made); nothing was changed; move it away to start "
               "afresh from the maps as they are now"),
     nullptr},
    {Status::wad_unreadable,
     "\nError reading the WAD file.\n"
     "Nothing was changed.\n",
     "\nError %v %f%r.\n"
     "Nothing was changed.\n",
     HOST_LINE("reading the WAD failed; nothing was changed"),
     HOST_LINE("%v %f%t failed%r; nothing was changed")},
    {Status::wad_read_failed, half_changed_screen, half_changed_screen_on_file,
     HOST_LINE(half_changed_line), HOST_LINE(half_changed_line_on_file)},
    {Status::map_damaged,
     "\nError: map E1M%j of this WAD is not whole (its ten lumps), so no\n"
     "add-on can be made of it. Nothing was written.\n",
     nullptr,
     HOST_LINE("map E1M%j of %w lacks some of its ten lumps (THINGS to BLOCKMAP), or has them "
               "out of order or past the end of the file; no add-on was written"),
     nullptr},
    {Status::addon_foreign, "\nError: %f was not made by KVELDAR: it was left alone.\n", nullptr,
     HOST_LINE("the add-on was not made by this program; nothing was written"),
     HOST_LINE("%f is not an add-on made by this program (it holds more than the maps E1M1 to "
               "E1M9); it was left alone and nothing was written; move it away and run again")},
    {Status::addon_unreadable, "\nError %v the add-on %f%r.\nNothing was changed.\n", nullptr,
     HOST_LINE("reading the add-on failed; nothing was changed"),
     HOST_LINE("%v %f failed%r; nothing was changed")},
    {Status::addon_not_written, "\nError %v %f%r.\nThe add-on was not written.\n", nullptr,
     HOST_LINE("writing the add-on failed; the WAD was not changed"),
     HOST_LINE("%v %f failed%r; the add-on was not written, the WAD was not changed")},
    {Status::addon_not_removed, "\nError %v %f%r.\nThe add-on may still be there.\n", nullptr,
     HOST_LINE("removing the add-on failed"),
     HOST_LINE("%v %f failed%r; the add-on may still be there")},
    {Status::no_wad, "Error opening .WAD file.\n", nullptr,
     HOST_LINE("no WAD in %f (looked for doom1.wad, then doom.wad, in any letter case)"), nullptr},
    {Status::wad_not_found, "Error opening .WAD file.\n", nullptr, HOST_LINE("cannot open %f%r"),
     nullptr},
    {Status::wad_not_opened, "Error opening .WAD file.\n", nullptr,
     HOST_LINE("cannot open %f for reading and writing%r"), nullptr},
    {Status::no_wad_anywhere, "Error opening .WAD file.\n", nullptr,
     HOST_LINE("no WAD in %f (looked for doom1.wad, then doom.wad, in any letter case), nor "
               "doom.wad, doom1.wad or freedoom1.wad where DOOM engines look (see --help)"),
     nullptr},
    {Status::report_not_opened, "", nullptr, HOST_LINE("cannot open %f for reading%r"), nullptr},
    {Status::report_too_long, "", nullptr, HOST_LINE("the report does not fit in its room"),
     nullptr},
    {Status::report_stopped, "", nullptr, HOST_LINE("the report was stopped part way"), nullptr},
};

#undef HOST_LINE

// Status::count is the number of statuses and not a status itself, so it sizes the table and
// bounds row_of's index.
constexpr int status_count = static_cast<int>(Status::count);
// A Status added without a row, or a row added without a Status, stops the build here.
static_assert(sizeof rows / sizeof rows[0] == status_count, "a row for every Status");

// Together with the size check, this proves rows[k] is the row for the Status of value k, which is
// what lets row_of index instead of search.
constexpr bool rows_in_order() {
    for (int k = 0; k < status_count; ++k) {
        if (static_cast<int>(rows[k].status) != k) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_order(), "the rows in the order of Status");

// A value at or past count falls back to row 0, the ok row. That row has empty screen words, so an
// out-of-range status yields empty text rather than a read past the table.
const Row &row_of(Status status) {
    const int k = static_cast<int>(status);
    return rows[k < status_count ? k : 0];
}

// Appends text; returns the place after it.
char *put_text(char *out, char *end, const char *text) {
    // Stops at end without writing there, so the terminating zero that format puts at out always
    // has its place.
    while (*text != 0 && out != end) {
        *out++ = *text++;
    }
    return out;
}

// Appends a name or a reason from outside, for the screen with what the font would take as
// something else as blanks.
char *put_outside_text(char *out, char *end, const char *text, bool for_screen) {
    // The host's line goes to standard error, not through the font, so outside text is copied
    // unchanged.
    if (!for_screen) {
        return put_text(out, end, text);
    }
    for (; *text != 0 && out != end; ++text) {
        const uint8_t c = static_cast<uint8_t>(*text);
        *out++ = c < ' ' || c == '"' || c == '?' ? ' ' : *text;
    }
    return out;
}

// Holds the ten digits of the largest uint32_t value, 4294967295, plus a terminating zero.
char *put_decimal(char *out, char *end, uint32_t value) {
    char digits[11];
    return put_text(out, end, display::decimal_text(value, digits));
}

// What a failed file operation was doing, as a verb: "opening", "reading", ...
const char *verb(platform::Failed failed) {
    // Failed::nothing falls through to "using", so a %v in a text still reads as a verb when no
    // operation was recorded.
    switch (failed) {
    case platform::Failed::open:
        return "opening";
    case platform::Failed::read:
        return "reading";
    case platform::Failed::write:
        return "writing";
    case platform::Failed::flush:
        return "flushing to the disk";
    case platform::Failed::close:
        return "closing";
    case platform::Failed::rename:
        return "renaming";
    case platform::Failed::remove:
        return "removing";
    case platform::Failed::nothing:
        break;
    }
    return "using";
}

// The screen's words for a failure: those for a run stopped on a failed file operation
// when file_known and the row has such words, else the general ones.
const char *screen(Status status, bool file_known) {
    // A row without on-file words (nullptr) uses its general words even when the file is known.
    const Row &row = row_of(status);
    return file_known && row.screen_on_file != nullptr ? row.screen_on_file : row.screen;
}

#ifndef KVELDAR_SCREEN_TEXTS_ONLY
// The host's line on standard error, chosen as screen() chooses.
const char *line(Status status, bool file_known) {
    const Row &row = row_of(status);
    return file_known && row.line_on_file != nullptr ? row.line_on_file : row.line;
}
#endif

} // namespace

// Walks text and copies it. A '%' with a letter after it is replaced by what that letter stands
// for. A '%' as the text's last character is copied as it is. An unknown letter is copied without
// its '%', so "%%" gives "%". The copying stops once out reaches end.
char *format(char *out, char *end, const char *text, const Fill &fill) {
    for (; *text != 0 && out != end; ++text) {
        if (*text != '%' || text[1] == 0) {
            *out++ = *text;
            continue;
        }
        const char *outside = nullptr;
        // The pre-increment moves past '%' onto the letter; the loop's ++text then steps past the
        // letter.
        switch (*++text) {
        case 'v':
            out = put_text(out, end, verb(fill.failed));
            break;
        case 'f':
            outside = fill.file;
            break;
        case 't':
            if (fill.failed == platform::Failed::rename) {
                out = put_text(out, end, " to KVELDAR.BAK");
            }
            break;
        case 'r':
            // With no reason, %r writes nothing at all, not even the ": ", so "Error %v %f%r."
            // ends with the file name.
            if (fill.reason != nullptr) {
                out = put_text(out, end, ": ");
                outside = fill.reason;
            }
            break;
        case 'w':
            outside = fill.wad;
            break;
        case 'b':
            outside = fill.backup;
            break;
        case 'n':
            out = put_decimal(out, end, fill.found);
            break;
        case 'j':
            out = put_decimal(out, end, fill.map);
            break;
        case 'm':
            out = put_decimal(out, end, fill.needed);
            break;
        default:
            *out++ = *text;
            break;
        }
        // The file, WAD, backup and reason come from outside the table, so only they go through
        // put_outside_text's screen filtering. A null one leaves its placeholder empty.
        if (outside != nullptr) {
            out = put_outside_text(out, end, outside, fill.for_screen);
        }
    }
    *out = 0;
    // Returning the zero's place lets callers such as skipped_maps_text pass it back as out to
    // append more text over that zero.
    return out;
}

// Gathers everything a placeholder may need into one Fill, picks the row's text for the status,
// and formats it. Fields a text does not use are simply ignored.
char *words(char *out, char *end, const episode::Outcome &outcome, const Names &names,
            bool for_screen) {
    const episode::FileFailure &failure = outcome.file_failure;
    // The choice of on-file words depends only on whether the outcome recorded a failed file, not
    // on names.file. A host's path therefore changes how the file is named, never which text is
    // used.
    const bool file_known = failure.file != nullptr;
    Fill fill = {};
    // names.file wins when given. For Status::no_wad it is the folder searched, which the no_wad
    // texts print through %f.
    fill.file = names.file != nullptr ? names.file : failure.file;
    fill.failed = failure.failed;
    // The caller's own words for the reason replace the platform's words for the outcome's code.
    // If neither gives words, %r adds nothing.
    fill.reason = names.reason != nullptr ? names.reason : platform::reason_text(failure.reason);
    fill.wad = names.wad;
    fill.backup = names.backup;
    fill.found = outcome.backup_bytes_found;
    fill.needed = outcome.backup_bytes_needed;
    fill.map = outcome.map;
    fill.for_screen = for_screen;
#ifdef KVELDAR_SCREEN_TEXTS_ONLY
    const char *text = screen(outcome.status, file_known);
#else
    // A host build picks the standard-error line unless for_screen is set. The screen-only build
    // has only the screen words, so it uses them whatever for_screen says.
    const char *text =
        for_screen ? screen(outcome.status, file_known) : line(outcome.status, file_known);
#endif
    return format(out, end, text, fill);
}

} // namespace failure_texts
