// The main sequence: title, welcome, backup, menu, number entry, the passes, the closing
// lines and the closing text screen.
#include "main/sequence.h"

#include "display/screen.h"
#include "display/title.h"
#include "episode/addon.h"
#include "episode/episode.h"
#include "episode/rules.h"
#include "main/failure_texts.h"
#include "platform/platform.h"
#include "wad/doom.h"
#include "wad/wad.h"

namespace sequence {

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

} // namespace

const char *skipped_maps_text(uint16_t missing_maps) {
    if (missing_maps == 0) {
        return "";
    }
    failure_texts::Fill fill = {};
    char *out =
        failure_texts::format(formatted, formatted_end, "\nNot in this WAD, skipped:", fill);
    char name[doom::map_name_bytes];
    fill.file = name;
    for (int16_t j = 1; j <= episode::map_count; ++j) {
        if ((missing_maps & (1u << (j - 1))) != 0) {
            doom::map_name(j, name);
            out = failure_texts::format(out, formatted_end, " %f", fill);
        }
    }
    return formatted;
}

const char *refusal_text(const episode::Outcome &outcome) {
    failure_texts::words(formatted, formatted_end, outcome, {}, true);
    return formatted;
}

namespace {

episode::Outcome refuse(const episode::Outcome &outcome) {
    display::draw_text(refusal_text(outcome));
    return outcome;
}

// Draws text with %f filled in by name, for the screen.
void draw_named(const char *text, const char *name) {
    failure_texts::Fill fill = {};
    fill.file = name;
    fill.for_screen = true;
    failure_texts::format(formatted, formatted_end, text, fill);
    display::draw_text(formatted);
}

// The line before the rewriting of a setting other than 0.
void draw_making(int16_t setting) {
    display::draw_text(setting == -1 ? "\nMaking them easy.\n" : "\nMaking them harder.\n");
}

// An add-on run's work once the choice is made: the add-on written for a setting, removed
// for 0 (*removed says whether there was one), and the WAD closed.
episode::Status addon_stage(int16_t setting, bool *removed, episode::Outcome &outcome) {
    episode::Status status;
    if (setting == 0) {
        status = episode::remove_addon(removed, outcome);
    } else {
        draw_making(setting);
        status = episode::write_addon(setting, outcome);
    }
    wad::close_wad(); // read only: nothing to lose on closing
    return status;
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

episode::Status work_stage(int16_t setting, episode::Outcome &outcome) {
    episode::Status status = episode::restore_pass(outcome);
    if (status == episode::Status::ok && setting != 0) {
        draw_making(setting);
        status = episode::transform_pass(setting, outcome);
    }
    // The run is done only once the maps are on the disk, before the closing lines say so:
    // a lost write shows up at the latest here.
    const bool committed = status != episode::Status::ok || wad::commit_wad() == 0;
    const bool closed = wad::close_wad() == 0;
    if (status == episode::Status::ok && !(committed && closed)) {
        const platform::StreamError error = wad::wad_error();
        outcome.file_failure = {wad::wad_name, error.failed, error.reason};
        status = outcome.status = episode::Status::wad_write_failed;
    }
    return status;
}

episode::Outcome run(const char *wad_name, const Addon &addon) {
    episode::Outcome outcome = {};
    episode::running_rank = 1;
    display::set_video_mode(platform::mode_graphics);

    if (wad::open_wad(wad_name,
                      addon.wanted ? platform::OpenMode::read : platform::OpenMode::update) == 1) {
        outcome.status = episode::Status::no_wad;
        return refuse(outcome);
    }

    display::prefetch_title();
    display::load_title_palette();
    display::draw_title();
    platform::show_now();

    display::draw_text("Welcome to DOOM VARKSHADE\", this program will make DOOM even harder!\n");

    if ((addon.wanted ? episode::prepare_addon(outcome) : episode::ensure_backup(outcome)) !=
        episode::Status::ok) {
        wad::close_wad();
        return refuse(outcome);
    }

    for (const char *text : menu_texts) {
        display::draw_text(text);
    }
    const int16_t choice = clamp_choice(display::read_number());

    if (choice == 6) {
        display::draw_text(
            "\nIf you even TRY to tell me that you can beat DOOM without cheating\n");
        display::draw_text("on THIS setting, you are a liar.\n");
    } else {
        display::draw_text("\nChanging Levels.\n");
    }
    const char *addon_shown = addon.name != nullptr ? addon.name : episode::addon_name;
    bool removed = false;
    if (!addon.wanted) {
        display::draw_text("Restoring original objects.\n");
    }

    if ((addon.wanted ? addon_stage(choice, &removed, outcome) : work_stage(choice, outcome)) !=
        episode::Status::ok) {
        return refuse(outcome);
    }
    outcome.maps_written = true;
    platform::maps_written();

    // No line feed of its own: "Completed" follows on the next row.
    display::draw_text(skipped_maps_text(outcome.missing_maps));
    if (addon.wanted && choice == 0) {
        draw_named(removed ? "\n%f removed.\n" : "\nThere was no %f to remove.\n", addon_shown);
    }
    display::draw_text("\nCompleted. Have fun!\n");
    if (addon.wanted && choice != 0) {
        draw_named("Play it with: DOOM -file %f\n", addon_shown);
        if (addon.folder != nullptr) {
            draw_named("It is in %f\n", addon.folder);
        }
    }
    display::text_row = 24;
    display::draw_text("Read KVELDAR.DOC for the settings and how to undo them.\n");
    platform::read_key();
    display::show_closing_screen();
    return outcome;
}

} // namespace sequence
