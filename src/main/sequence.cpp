// The main sequence: title, welcome, backup, menu, number entry, the passes, the closing
// lines and the closing text screen.
#include "main/sequence.h"

#include "display/screen.h"
#include "display/title.h"
#include "episode/episode.h"
#include "episode/rules.h"
#include "platform/platform.h"
#include "wad/wad.h"

namespace sequence {

int16_t choice;
bool maps_written;
Failure failure;

namespace {

// The font has no "+" and no "%": '"' draws a plus and '?' a percent sign.
const char *const menu_texts[] = {
    "\nChoose a skill level you want:\n\n",
    " 0. Restore original objects.\n",
    " 1. VARKSHADE\"1 : All objects are now enemys.\n",
    " 2. VARKSHADE\"2 : All objects are enemys, but harder.\n",
    " 3. VARKSHADE\"3 : Even harder.\n",
    " 4. VARKSHADE\"4 : A bit harder than that.\n",
    " 5. VARKSHADE\"5 : Almost all enemys are those Big Slime Throwing Demons.\n",
    " 6. VARKSHADE\"6 : All of em are those Big Slime Throwing Demons now.\n",
    "-1. MEEKLORN-99 : Makes all enemys turn into barrels.\n",
    "Enter a number : ",
};

// The text being formatted, kept to its room: what does not fit is left off.
char formatted[512];
char *const formatted_end = formatted + sizeof formatted - 1;

// Appends the decimal digits of value and a terminating zero; returns the zero's place.
char *put_decimal(char *out, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0 && out != formatted_end) {
        *out++ = digits[--n];
    }
    *out = 0;
    return out;
}

// Appends text and a terminating zero; returns the zero's place.
char *put_text(char *out, const char *text) {
    while (*text != 0 && out != formatted_end) {
        *out++ = *text++;
    }
    *out = 0;
    return out;
}

// Appends a name or a reason from outside, with what the font would take as something else
// (control characters, and '"' and '?', drawn as + and %) as blanks.
char *put_outside_text(char *out, const char *text) {
    for (; *text != 0 && out != formatted_end; ++text) {
        const uint8_t c = static_cast<uint8_t>(*text);
        *out++ = c < ' ' || c == '"' || c == '?' ? ' ' : *text;
    }
    *out = 0;
    return out;
}

const char *backup_mismatch_text() {
    char *out = put_text(formatted, "\nError: KVELDAR.BAK does not fit this WAD: it holds ");
    out = put_decimal(out, episode::backup_bytes_found);
    out = put_text(out, " bytes, the maps\nof this WAD need ");
    out = put_decimal(out, episode::backup_bytes_needed);
    put_text(out, ". It may belong to another WAD or be cut short.\n"
                  "Nothing was changed.\n");
    return formatted;
}

// "Error reading doom1.wad: the reason." and what became of the files, when the run
// stopped on a failed file operation; nullptr otherwise.
const char *file_failure_text(const char *outcome) {
    const episode::FileFailure &failure = episode::file_failure;
    if (failure.file == nullptr) {
        return nullptr;
    }
    char *out = put_text(formatted, "\nError ");
    out = put_text(out, failure_verb(failure.failed));
    out = put_text(out, " ");
    out = put_outside_text(out, failure.file);
    if (const char *reason = platform::reason_text(failure.reason)) {
        out = put_text(out, ": ");
        out = put_outside_text(out, reason);
    }
    out = put_text(out, ".\n");
    put_text(out, outcome);
    return formatted;
}

constexpr const char *nothing_changed = "Nothing was changed.\n";
constexpr const char *maybe_half_changed =
    "The maps may be half changed: run KVELDAR again to restore them\n"
    "from KVELDAR.BAK.\n";
constexpr const char *some_restored =
    "Some maps may be restored already; the others were left as they were.\n";

} // namespace

const char *failure_verb(platform::Failed failed) {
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

const char *skipped_maps_text(uint16_t missing_maps) {
    if (missing_maps == 0) {
        return "";
    }
    char *out = put_text(formatted, "\nNot in this WAD, skipped:");
    for (int j = 1; j <= episode::map_count; ++j) {
        if ((missing_maps & (1u << (j - 1))) != 0) {
            out = put_text(out, " E1M");
            *out++ = static_cast<char>('0' + j);
        }
    }
    *out = 0;
    return formatted;
}

const char *refusal_text(episode::Status status) {
    const char *text = nullptr;
    switch (status) {
    case episode::Status::no_maps:
        return "\nError: this WAD holds no map E1M1 to E1M9 (it may be a DOOM II WAD).\n"
               "Nothing was changed.\n";
    case episode::Status::things_too_big:
        return "\nError: a map holds more than 1000 objects.\n"
               "Nothing was changed.\n";
    case episode::Status::things_misplaced:
        return "\nError: the WAD file is damaged (map objects lie past its end,\n"
               "over its directory or over each other).\n"
               "Nothing was changed.\n";
    case episode::Status::backup_unreadable:
        text = file_failure_text(nothing_changed);
        return text != nullptr ? text
                               : "\nError: KVELDAR.BAK cannot be read.\n"
                                 "Nothing was changed.\n";
    case episode::Status::backup_read_failed:
        text = file_failure_text(some_restored);
        return text != nullptr ? text
                               : "\nError reading KVELDAR.BAK part way through.\n"
                                 "Some maps may be restored already; the others were left "
                                 "as they were.\n";
    case episode::Status::backup_mismatch:
        return backup_mismatch_text();
    case episode::Status::backup_foreign:
        return "\nError: KVELDAR.BAK does not match the maps of this WAD: it may belong\n"
               "to another WAD, or the maps were edited since it was made.\n"
               "Nothing was changed. To start afresh from the maps as they are now,\n"
               "move KVELDAR.BAK away and run KVELDAR again.\n";
    case episode::Status::backup_not_created:
        text = file_failure_text("KVELDAR.BAK could not be made, so nothing was changed.\n");
        return text != nullptr ? text
                               : "\nError: KVELDAR.BAK could not be written.\n"
                                 "Nothing was changed.\n";
    case episode::Status::wad_unreadable:
        text = file_failure_text(nothing_changed);
        return text != nullptr ? text : "\nError reading the WAD file.\nNothing was changed.\n";
    case episode::Status::wad_read_failed:
    case episode::Status::wad_write_failed:
        text = file_failure_text(maybe_half_changed);
        return text != nullptr ? text
                               : "\nError writing the WAD file. The maps may be half changed:\n"
                                 "run KVELDAR again to restore them from KVELDAR.BAK.\n";
    case episode::Status::ok:
        break;
    }
    return "";
}

namespace {

int refuse(episode::Status status) {
    failure.status = status;
    display::draw_text(refusal_text(status));
    return exit_failed;
}

} // namespace

int16_t clamp_choice(int16_t number) {
    if (number > 6) {
        number = 6;
    }
    if (number < -1) {
        number = 0;
    }
    return number;
}

episode::Status work_stage(int16_t setting) {
    episode::Status status = episode::restore_pass();
    if (status == episode::Status::ok && setting != 0) {
        display::draw_text(setting == -1 ? "\nMaking them easy.\n" : "\nMaking them harder.\n");
        status = episode::transform_pass(setting);
    }
    // The run is done only once the maps are on the disk, before the closing lines say so:
    // a lost write shows up at the latest here.
    const bool committed = status != episode::Status::ok || wad::commit_wad() == 0;
    const bool closed = wad::close_wad() == 0;
    if (status == episode::Status::ok && !(committed && closed)) {
        const platform::StreamError error = wad::wad_error();
        episode::file_failure = {wad::wad_name, error.failed, error.reason};
        status = episode::Status::wad_write_failed;
    }
    return status;
}

int run(const char *wad_name) {
    episode::running_rank = 1;
    maps_written = false;
    failure = {};
    episode::file_failure = {};
    display::set_video_mode(platform::mode_graphics);

    if (wad::open_wad(wad_name) == 1) {
        failure.no_wad = true;
        display::draw_text("Error opening .WAD file.\n");
        return exit_failed;
    }

    display::load_title_palette();
    display::draw_title();
    platform::show_now();

    display::draw_text("Welcome to DOOM VARKSHADE\", this program will make DOOM even harder!\n");

    episode::Status status = episode::ensure_backup();
    if (status != episode::Status::ok) {
        wad::close_wad();
        return refuse(status);
    }

    for (const char *text : menu_texts) {
        display::draw_text(text);
    }
    choice = clamp_choice(display::read_number());

    if (choice == 6) {
        display::draw_text(
            "\nIf you even TRY to tell me that you can beat DOOM without cheating\n");
        display::draw_text("on THIS setting, you are a liar.\n");
    } else {
        display::draw_text("\nChanging Levels.\n");
    }
    display::draw_text("Restoring original objects.\n");

    status = work_stage(choice);
    if (status != episode::Status::ok) {
        return refuse(status);
    }
    maps_written = true;

    // No line feed of its own: "Completed" follows on the next row.
    display::draw_text(skipped_maps_text(episode::missing_maps));
    display::draw_text("\nCompleted. Have fun!\n");
    display::text_row = 24;
    display::draw_text("Read KVELDAR.DOC for the settings and how to undo them.\n");
    platform::read_key();
    display::show_closing_screen();
    return exit_ok;
}

} // namespace sequence
