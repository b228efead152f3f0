// The headless backend: keys from standard input, screens written as PNG files.
//
// Each time the program waits for a key, and once at its end, the screen is written to
// screen-01.png, screen-02.png, ... if it changed since the last one written: the
// graphics screen as a 320x200 indexed PNG whose palette is the DAC, the text screen as
// the 720x400 picture a VGA shows (blinking cells in their visible phase).
//
// The end of the keys is a break, as Ctrl-C is, until the program says that its work is
// done; from then on it answers the closing waits, so that a script's last key need not be
// typed and the last screen is still written.

#include "platform/backend.h"
#include "platform/host/adapter.h"
#include "platform/host/png.h"
#include "platform/keys.h"
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

adapter::Screen last_written;
int screens_written;
keys::Decoder key_decoder;
bool end_of_input_is_a_key; // once the maps are written

bool write_screen(const char *path) {
    const adapter::Picture picture = adapter::picture(true);
    return png_file::write_indexed(path, picture.width, picture.height, picture.pixels,
                                   picture.palette, picture.colours);
}

void write_if_changed() {
    const adapter::Screen &screen = adapter::screen;
    if (screens_written > 0 && std::memcmp(&screen, &last_written, sizeof screen) == 0) {
        return;
    }
    char path[32];
    std::snprintf(path, sizeof path, "screen-%02d.png", ++screens_written);
    errno = 0;
    if (!write_screen(path)) {
        std::fprintf(stderr, "kveldar-headless: cannot write %s%s%s\n", path,
                     errno != 0 ? ": " : "", errno != 0 ? std::strerror(errno) : "");
    }
    last_written = screen;
}

int read_input_byte() {
    const int c = std::getchar();
    return c == EOF ? keys::no_more_bytes : c;
}

} // namespace

void show_now() {}

void maps_written() {
    end_of_input_is_a_key = true;
}

uint8_t read_key() {
    write_if_changed();
    const keys::Key key = keys::next_key(key_decoder, read_input_byte);
    if (key.kind == keys::Kind::end_of_input && end_of_input_is_a_key) {
        return 13;
    }
    if (key.kind == keys::Kind::end_of_input) {
        std::fputs("kveldar-headless: the keys ended at a key wait before the maps were "
                   "written; stopped, the WAD was not changed\n",
                   stderr);
    }
    if (key.kind != keys::Kind::key) {
        std::exit(backend::break_status); // Ctrl-C, or the end of the keys acting as a break
    }
    return key.byte;
}

void bell() {
    std::putchar(7);
}

void text_hint(const char *, int16_t, int16_t) {}

void console_write(const char *text) {
    std::fputs(text, stdout);
}

} // namespace platform

namespace platform::backend {

namespace {

// Windows takes names in any letter case for the same file: an old SCREEN-08.PNG would be
// written over as screen-08.png, so it is an old screen there too.
#ifdef _WIN32
int compare_name(const char *a, const char *b, size_t n) {
    return _strnicmp(a, b, n);
}
#else
int compare_name(const char *a, const char *b, size_t n) {
    return std::strncmp(a, b, n);
}
#endif

// True for the names write_if_changed gives: "screen-", the number as %02d writes it (two
// digits, or more without a leading zero), ".png".
bool is_screen_name(const char *name) {
    if (compare_name(name, "screen-", 7) != 0) {
        return false;
    }
    const char *digits = name + 7;
    size_t n = 0;
    while (digits[n] >= '0' && digits[n] <= '9') {
        ++n;
    }
    return (n == 2 || (n > 2 && digits[0] != '0')) && compare_name(digits + n, ".png", 5) == 0;
}

} // namespace

bool start() {
    // The screens of an earlier run go, so that every screen-NN.png is this run's.
    DIR *dir = opendir(".");
    if (dir == nullptr) {
        return true;
    }
    while (const dirent *entry = readdir(dir)) {
        if (is_screen_name(entry->d_name)) {
            unlink(entry->d_name);
        }
    }
    closedir(dir);
    return true;
}

const char *start_failure() {
    return "";
}

void end(int, const char *) {
    write_if_changed();
}

} // namespace platform::backend
