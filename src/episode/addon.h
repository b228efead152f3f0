// The add-on: a PWAD of the changed maps that a DOOM engine loads over the untouched WAD
// (-file KVELDAR.WAD), written in place of changing the WAD, which is then only read.
#pragma once

#include "episode/outcome.h"
#include "platform/platform.h"
#include "wad/formats.h"

#include <stdint.h>

namespace episode {

// A map's lumps after its marker, in the order DOOM reads them by position.
constexpr int16_t map_lump_count = 10;
extern const char *const map_lump_names[map_lump_count];

// The directory entries an add-on may hold: a marker and its ten lumps for each map.
constexpr uint32_t addon_max_entries = 9 * (1 + 10);

// The add-on's map j (1..9) THINGS entry as read_addon found it; size 0 when the add-on has
// no map j.
struct AddonMaps {
    wad::LumpEntry things[9];
};

// Reads the add-on open as stream and says whether this program could have written it: a
// PWAD whose directory, read whole, holds nothing but maps of E1M1..E1M9, each its marker
// and the ten lumps of map_lump_names in their order, each inside the file. *ours is false
// for anything else. With maps, each map's THINGS entry goes there. Returns false when a
// read failed (platform::stream_error says why).
bool read_addon(platform::Stream *stream, bool *ours, AddonMaps *maps = nullptr);

// Everything an add-on run checks before the menu, writing nothing: the maps as any run
// checks them (check_maps), each map's ten lumps whole, in DOOM's order and inside the WAD
// (else Status::map_damaged), KVELDAR.BAK when there is one, opened as backup_file and
// refused as a run refuses it, and an existing KVELDAR.WAD, which must be one this program
// wrote (else Status::addon_foreign or addon_unreadable). Anything but Status::ok leaves no
// backup stream open.
Status prepare_addon(Outcome &outcome);

// Writes KVELDAR.WAD for the setting (-1, 1..6): each map's marker and ten lumps, THINGS
// rewritten from the original records (backup_file's when open, else the WAD's), the
// others copied. It goes to a temporary file, flushed, then replaces the old add-on and the
// folder is flushed: on any failure the old add-on or none is left, never a part of one.
// Shows the progress line; closes backup_file. Status::ok, addon_not_written,
// addon_foreign (a foreign file took the name meanwhile), wad_unreadable or
// backup_unreadable.
Status write_addon(int16_t setting, Outcome &outcome);

// Setting 0: removes KVELDAR.WAD when it is one this program wrote; *removed says whether
// there was one. Closes backup_file. Status::ok, addon_foreign, addon_unreadable or
// addon_not_removed.
Status remove_addon(bool *removed, Outcome &outcome);

} // namespace episode
