// The store installs of DOOM as the registry names them; see registry.h.
#include "platform/windows/registry.h"

#include "platform/windows/text.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace windows_registry {

namespace {

// A string value under HKEY_LOCAL_MACHINE.
struct Value {
    const wchar_t *key;
    const wchar_t *name;
};

// The CD editions' uninstallers, whose command line ends in the install folder:
// "C:\DOOM\uninstl.exe /S C:\DOOM".
const Value uninstallers[] = {
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ultimate Doom for Windows 95",
     L"UninstallString"},
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Doom Shareware for Windows 95",
     L"UninstallString"},
};
const char uninstaller_words[] = "\\uninstl.exe /S ";

// Install folders, and the folders under them that hold the WADs.
const Value install_paths[] = {
    {L"Software\\Activision\\DOOM Collector's Edition\\v1.0", L"INSTALLPATH"},
    {L"Software\\GOG.com\\Games\\1435827232", L"PATH"}, // The Ultimate DOOM
    {L"Software\\GOG.com\\Games\\1135892318", L"PATH"}, // DOOM 3: BFG Edition
};
const char *const install_subfolders[] = {"", "\\Ultimate Doom", "\\base\\wads"};

// Steam's folder, and where its DOOM games keep their WADs.
const Value steam = {L"Software\\Valve\\Steam", L"InstallPath"};
const char *const steam_subfolders[] = {
    "\\steamapps\\common\\ultimate doom\\base",
    "\\steamapps\\common\\DOOM 3 BFG Edition\\base\\wads",
};

// Reads value in the registry view given (KEY_WOW64_32KEY or KEY_WOW64_64KEY) into out
// (path_max bytes, UTF-8). False when it is not there, is not a string or does not fit.
bool read(const Value &value, REGSAM view, char *out) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, value.key, 0, KEY_QUERY_VALUE | view, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    wchar_t wide[host_files::path_max];
    DWORD type = 0;
    DWORD size = sizeof wide - sizeof(wchar_t); // room for an end the value may lack
    const LONG status =
        RegQueryValueExW(key, value.name, nullptr, &type, reinterpret_cast<BYTE *>(wide), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return false;
    }
    wide[size / sizeof(wchar_t)] = 0;
    return windows_text::to_utf8(wide, out, host_files::path_max);
}

// The list store_folders fills.
struct List {
    char (*folders)[host_files::path_max];
    int max;
    int count;

    // Adds base (its first length bytes) with tail after it, unless it is empty, does not
    // fit or is in the list already.
    void add(const char *base, size_t length, const char *tail) {
        if (count == max || length == 0) {
            return;
        }
        char *slot = folders[count];
        const int n =
            snprintf(slot, host_files::path_max, "%.*s%s", static_cast<int>(length), base, tail);
        if (n <= 0 || n >= host_files::path_max) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (strcmp(folders[i], slot) == 0) {
                return;
            }
        }
        ++count;
    }
};

// The install folder's path without the separator at its end, which the tails bring.
size_t without_end(const char *path) {
    size_t length = strlen(path);
    while (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/')) {
        --length;
    }
    return length;
}

void add_view(List *list, REGSAM view) {
    char value[host_files::path_max];
    for (const Value &uninstaller : uninstallers) {
        if (read(uninstaller, view, value)) {
            const char *words = strstr(value, uninstaller_words);
            if (words != nullptr) {
                const char *folder = words + strlen(uninstaller_words);
                list->add(folder, without_end(folder), "");
            }
        }
    }
    for (const Value &install : install_paths) {
        if (read(install, view, value)) {
            for (const char *tail : install_subfolders) {
                list->add(value, without_end(value), tail);
            }
        }
    }
    if (read(steam, view, value)) {
        for (const char *tail : steam_subfolders) {
            list->add(value, without_end(value), tail);
        }
    }
}

} // namespace

int store_folders(char (*folders)[host_files::path_max], int max) {
    List list = {folders, max, 0};
    add_view(&list, KEY_WOW64_32KEY);
    add_view(&list, KEY_WOW64_64KEY);
    return list.count;
}

} // namespace windows_registry
