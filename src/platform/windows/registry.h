// Where the store and CD installs of DOOM put their WADs, as Windows DOOM engines find them
// in the registry (the keys Chocolate Doom's d_iwad.c reads), for the IWAD search.
#pragma once

#include "platform/host/files.h"

namespace windows_registry {

// The most folders store_folders gives.
constexpr int max_store_folders = 32;

// The folders, as UTF-8, of the installs of games with episode one that the registry names,
// in the order engines search them: the CD editions (their uninstaller's command line), the
// Collector's Edition and GOG.com's DOOM and DOOM 3: BFG Edition (their install path and its
// WAD folders), then Steam's DOOM and DOOM 3: BFG Edition; each in the registry's 32-bit
// view, where those installers write, then in its 64-bit view. Writes at most max into
// folders, each once; returns how many. Nothing installed: 0.
int store_folders(char (*folders)[host_files::path_max], int max);

} // namespace windows_registry
