// The DOS backend: files, keyboard and console through INT 21h, the VGA through INT 10h
// and its memory at A0000h and B8000h, and the way out of the program.
//
// DOS and the BIOS take buffers as segment:offset pairs (interrupt.h); a transfer moves at
// most 32 KB at a time so that it never leaves the 64 KB its segment spans.
#include "platform/backend.h"
#include "platform/dos/interrupt.h"
#include "platform/keys.h"
#include "platform/platform.h"

using platform::backend::break_status;
using platform::dos::far;
using platform::dos::Far;
using platform::dos::Registers;

namespace {

constexpr uint16_t chunk_bytes = 0x8000;
constexpr uint8_t control_c = 3;
constexpr uint8_t last_text_row = 24;

// A DOS call with the given registers and ds on the program's segment.
Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r = platform::dos::registers(ax, bx, cx, dx);
    platform::dos::int21(r);
    return r;
}

// A DOS call whose buffer or name goes in DS:DX.
Registers call_with(uint16_t ax, uint16_t bx, uint16_t cx, const void *buffer) {
    const Far f = far(buffer);
    Registers r = platform::dos::registers(ax, bx, cx, f.offset);
    r.ds = f.segment;
    platform::dos::int21(r);
    return r;
}

Registers video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r = platform::dos::registers(ax, bx, cx, dx);
    platform::dos::int10(r);
    return r;
}

// The screen as the program left it: in text mode, the cursor shape to show again at the
// end (it is hidden over the closing screen).
bool in_text_mode;
uint16_t cursor_shape;

// Keys: typed at the console, or read from a redirected file through the key decoder.
bool keys_checked;
bool keys_from_file;
bool scan_code_next; // a console key of 0 was read: the next byte is its scan code
bool waiting_for_key;
bool break_pending;
platform::keys::Decoder key_decoder;

// One byte of redirected standard input; no_more_bytes at its end or on an error.
int read_input_byte() {
    uint8_t byte = 0;
    const Registers got = call_with(0x3F00, 0, 1, &byte);
    if (got.carry() || got.ax == 0) {
        return platform::keys::no_more_bytes;
    }
    return byte;
}

} // namespace

namespace platform::backend {

// KVELDAR.COM's start is startup.S's (unreal mode, the program's memory cleared) and its
// end the status it hands back to DOS: nothing more to do around the run.
bool start() {
    return true;
}

const char *start_failure() {
    return "";
}

void end(int, const char *) {}

} // namespace platform::backend

// Ends the program with status (startup.S calls it with what kveldar_main returned). After
// the closing text screen the cursor is shown again on the last row, so that the DOS
// prompt comes below the picture rather than over its top left.
extern "C" [[noreturn]] void dos_exit(int status) {
    if (in_text_mode) {
        video(0x0200, 0, 0, static_cast<uint16_t>(last_text_row << 8)); // page 0, column 0
        video(0x0100, 0, cursor_shape);
    }
    call(static_cast<uint16_t>(0x4C00 | (status & 0xFF)));
    for (;;) {
    }
}

// DOS's break handler (INT 23h, through startup.S): DOS calls it when it sees Ctrl-C or
// Ctrl-Break, at a console read and, with BREAK ON, at any call. At a key wait the break
// ends the program at once, as a break does on every platform. In the middle of the work
// (writing the WAD or the backup) it is kept for the next key wait, so that a break never
// leaves the maps half written; the handler returns and DOS goes on with its call.
extern "C" void dos_break() {
    if (waiting_for_key) {
        dos_exit(break_status);
    }
    break_pending = true;
}

namespace platform {

void set_mode(uint8_t mode) {
    video(mode);
    in_text_mode = mode == mode_text;
    if (in_text_mode) {
        cursor_shape = video(0x0300).cx;
        video(0x0100, 0, 0x2000); // no blinking cursor over the closing screen
    }
}

uint8_t *frame_buffer() {
    return dos::linear(0xA0000);
}

uint8_t *text_buffer() {
    return dos::linear(0xB8000);
}

void load_dac(uint8_t first, uint16_t count, const uint8_t *rgb) {
    const Far f = far(rgb);
    Registers r = dos::registers(0x1012, first, count, f.offset);
    r.es = f.segment;
    dos::int10(r);
}

void show_now() {} // the VGA shows its memory as it is written

void maps_written() {}

uint8_t read_key() {
    if (break_pending) {
        dos_exit(break_status);
    }
    if (!keys_checked) {
        keys_checked = true;
        const Registers info = call(0x4400, 0); // device information of standard input
        keys_from_file = !info.carry() && (info.dx & 0x80) == 0;
    }
    if (keys_from_file) {
        const keys::Key key = keys::next_key(key_decoder, read_input_byte);
        if (key.kind != keys::Kind::key) {
            dos_exit(break_status); // Ctrl-C, or the end of the keys acting as a break
        }
        return key.byte;
    }
    // Unechoed, with DOS's break check. Some DOS versions (DOSBox among them) hand over
    // Ctrl-C as byte 3 instead of calling the break handler: the same break.
    waiting_for_key = true;
    const uint8_t byte = static_cast<uint8_t>(call(0x0800).ax);
    waiting_for_key = false;
    const bool scan_code = scan_code_next;
    scan_code_next = byte == 0 && !scan_code;
    if (byte == control_c && !scan_code) {
        dos_exit(break_status);
    }
    return byte;
}

void bell() {
    console_write("\a");
}

void console_write(const char *text) {
    uint16_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    call_with(0x4000, 1, length, text);
}

namespace backend {

namespace {

constexpr int max_open = 8;
struct OpenFile {
    uint16_t dos_handle;
    bool in_use;
};
OpenFile open_files[max_open];

// DOS's error code of the last call that failed (with the carry flag, in AX).
uint16_t last_error;
constexpr uint16_t error_disk_full = 0x27; // a write that DOS cut short without an error

// Whether a call worked; keeps the error code when it did not.
bool succeeded(const Registers &r) {
    if (r.carry()) {
        last_error = r.ax;
    }
    return !r.carry();
}

bool seek_to(uint16_t dos_handle, uint32_t offset) {
    return succeeded(call(0x4200, dos_handle, static_cast<uint16_t>(offset >> 16),
                          static_cast<uint16_t>(offset)));
}

// Reads (function 3Fh) into buffer or writes (40h) from it n bytes at offset, a chunk a
// call; *moved is the count DOS moved, less than n only where a call moved less than it
// was given: the end of the file for a read, a full disk for a write. Never a write of 0
// bytes: to DOS that means "cut the file here".
bool transfer(uint16_t function, Handle handle, uint32_t offset, const void *buffer, uint32_t n,
              uint32_t *moved) {
    const uint16_t h = open_files[handle].dos_handle;
    if (!seek_to(h, offset)) {
        return false;
    }
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    uint32_t done = 0;
    while (done < n) {
        const uint16_t want =
            n - done < chunk_bytes ? static_cast<uint16_t>(n - done) : chunk_bytes;
        const Registers c = call_with(function, h, want, bytes + done);
        if (!succeeded(c)) {
            return false;
        }
        done += c.ax;
        if (c.ax < want) {
            break;
        }
    }
    *moved = done;
    return true;
}

// DOS 3.30 and later commit a file with function 68h; earlier ones ignore it. 0 until
// asked, then 1 with it, 2 without.
uint8_t commit_call;

bool has_commit_call() {
    if (commit_call == 0) {
        const Registers version = call(0x3000);
        const uint8_t major = static_cast<uint8_t>(version.ax);
        const uint8_t minor = static_cast<uint8_t>(version.ax >> 8);
        commit_call = major > 3 || (major == 3 && minor >= 30) ? 1 : 2;
    }
    return commit_call == 1;
}

} // namespace

Handle raw_open(const char *name, OpenMode mode) {
    Registers c;
    if (mode == OpenMode::write) {
        c = call_with(0x3C00, 0, 0, name); // create or truncate, normal attributes
    } else {
        c = call_with(mode == OpenMode::update ? 0x3D02 : 0x3D00, 0, 0, name);
    }
    if (!succeeded(c)) {
        return no_handle;
    }
    const uint16_t dos_handle = c.ax;
    const Registers info = call(0x4400, dos_handle);
    if (info.carry() || (info.dx & 0x80) != 0) { // a device, not a file
        call(0x3E00, dos_handle);
        last_error = 5; // access denied, as DOS says for a directory
        return no_handle;
    }
    for (Handle h = 0; h < max_open; ++h) {
        if (!open_files[h].in_use) {
            open_files[h] = {dos_handle, true};
            return h;
        }
    }
    call(0x3E00, dos_handle);
    last_error = 4; // too many open files
    return no_handle;
}

bool raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n, uint32_t *got) {
    return transfer(0x3F00, handle, offset, dst, n, got);
}

// DOS reads a sector as soon as it is asked for: nothing to start early.
void raw_prefetch(Handle, uint32_t, uint32_t) {}

bool raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    uint32_t put;
    if (!transfer(0x4000, handle, offset, src, n, &put)) {
        return false;
    }
    if (put != n) {
        last_error = error_disk_full;
        return false;
    }
    return true;
}

bool raw_size(Handle handle, uint32_t *bytes) {
    const Registers c = call(0x4202, open_files[handle].dos_handle, 0, 0);
    if (!succeeded(c)) {
        return false;
    }
    *bytes = static_cast<uint32_t>(c.dx) << 16 | c.ax;
    return true;
}

bool raw_commit(Handle handle) {
    const uint16_t h = open_files[handle].dos_handle;
    if (has_commit_call()) {
        return succeeded(call(0x6800, h));
    }
    // Before DOS 3.30: closing a duplicate of the handle writes the file's buffers and its
    // directory entry, and leaves the file open.
    const Registers copy = call(0x4500, h);
    return succeeded(copy) && succeeded(call(0x3E00, copy.ax));
}

bool raw_close(Handle handle) {
    OpenFile &file = open_files[handle];
    file.in_use = false;
    return succeeded(call(0x3E00, file.dos_handle));
}

bool raw_exists(const char *name) {
    return !call_with(0x4300, 0, 0, name).carry();
}

bool raw_rename(const char *from, const char *to) {
    // DS:DX the old name, ES:DI the new; DOS refuses to replace an existing file, and
    // changes the one directory entry in place.
    const Far new_name = far(to);
    const Far old_name = far(from);
    Registers r = dos::registers(0x5600, 0, 0, old_name.offset);
    r.ds = old_name.segment;
    r.es = new_name.segment;
    r.di = new_name.offset;
    dos::int21(r);
    return succeeded(r);
}

bool raw_replace(const char *from, const char *to) {
    // DOS has no rename that replaces: the old file goes first (a missing one is no
    // failure), then the rename, each a directory entry changed in place.
    if (!raw_remove(to) && last_error != 2) {
        return false;
    }
    return raw_rename(from, to);
}

bool raw_commit_folder(const char *) {
    // DOS keeps no folder apart from its sectors: a disk reset writes every buffer DOS
    // holds, the renamed directory entry's sector among them.
    call(0x0D00);
    return true;
}

bool raw_remove(const char *name) {
    return succeeded(call_with(0x4100, 0, 0, name));
}

int32_t raw_error() {
    return last_error;
}

const char *raw_error_text(int32_t reason) {
    switch (reason) {
    case 2:
        return "file not found";
    case 3:
        return "path not found";
    case 4:
        return "too many open files";
    case 5:
        return "access denied";
    case 6:
        return "invalid handle";
    case 0x13:
        return "disk write-protected";
    case 0x15:
        return "drive not ready";
    case 0x17:
        return "data error";
    case 0x19:
        return "seek error";
    case 0x1B:
        return "sector not found";
    case 0x1D:
        return "write fault";
    case 0x1E:
        return "read fault";
    case 0x1F:
        return "general failure";
    case 0x20:
        return "sharing violation";
    case 0x21:
        return "lock violation";
    case error_disk_full:
        return "disk full";
    default:
        return nullptr;
    }
}

} // namespace backend

} // namespace platform
