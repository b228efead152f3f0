// The DOS backend: files, keyboard and console through INT 21h, the VGA through INT 10h
// and its memory at A0000h and B8000h.
//
// The program runs in unreal mode (startup.S): DS, ES and SS hold the program's segment
// with a 4 GB limit, so a pointer is a 32-bit offset from segment_base. DOS and the BIOS
// take buffers as segment:offset pairs; far() makes one, and a transfer moves at most
// 32 KB at a time so that it never leaves the 64 KB its segment spans.
#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/platform.h"

extern "C" uint32_t segment_base; // linear address of the program's segment (startup.S)

namespace {

constexpr uint16_t chunk_bytes = 0x8000;
constexpr int break_status = 130;

struct Far {
    uint16_t segment, offset;
};

Far far(const void *p) {
    const uint32_t linear = segment_base + reinterpret_cast<uint32_t>(p);
    return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)};
}

// The registers of one DOS call. Carry set means failure, with the error code in ax.
struct Call {
    uint16_t ax, bx, cx, dx;
    uint16_t ds;
    bool carry;
};

void int21(Call &c) {
    uint8_t carry = 0;
    uint16_t ax = c.ax, bx = c.bx, cx = c.cx, dx = c.dx;
    asm volatile("pushl %%ebp\n\t"
                 "pushl %%esi\n\t"
                 "pushl %%edi\n\t"
                 "pushw %%ds\n\t"
                 "movw %[ds], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds\n\t"
                 "popl %%edi\n\t"
                 "popl %%esi\n\t"
                 "popl %%ebp\n\t"
                 "setc %[carry]"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), [carry] "=m"(carry)
                 : [ds] "S"(c.ds)
                 : "memory", "cc");
    c.ax = ax;
    c.bx = bx;
    c.cx = cx;
    c.dx = dx;
    c.carry = carry != 0;
}

// A call whose buffer or name goes in DS:DX.
Call call_with(uint16_t ax, uint16_t bx, uint16_t cx, const void *buffer) {
    const Far f = far(buffer);
    Call c = {ax, bx, cx, f.offset, f.segment, false};
    int21(c);
    return c;
}

Call call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Call c = {ax, bx, cx, dx, 0, false};
    asm volatile("movw %%ds, %0" : "=r"(c.ds));
    int21(c);
    return c;
}

[[noreturn]] void exit_with(int status) {
    call(static_cast<uint16_t>(0x4C00 | (status & 0xFF)));
    for (;;) {
    }
}

uint8_t *linear(uint32_t address) {
    return reinterpret_cast<uint8_t *>(address - segment_base);
}

// Keys: typed at the console, or read from a redirected file through the key decoder.
bool keys_checked;
bool keys_from_file;
platform::keys::Decoder key_decoder;

// One byte of redirected standard input; no_more_bytes at its end or on an error.
int read_input_byte() {
    uint8_t byte = 0;
    const Call got = call_with(0x3F00, 0, 1, &byte);
    if (got.carry || got.ax == 0) {
        return platform::keys::no_more_bytes;
    }
    return byte;
}

} // namespace

namespace platform {

namespace {

void int10(uint16_t ax, uint16_t cx = 0) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+c"(cx)
                 :
                 : "ebx", "edx", "esi", "edi", "memory", "cc");
}

} // namespace

void set_mode(uint8_t mode) {
    int10(mode);
    if (mode == mode_text) {
        int10(0x0100, 0x2000); // no blinking cursor over the closing screen
    }
}

uint8_t *frame_buffer() {
    return linear(0xA0000);
}

uint8_t *text_buffer() {
    return linear(0xB8000);
}

void load_dac(uint8_t first, uint16_t count, const uint8_t *rgb) {
    const Far f = far(rgb);
    uint16_t ax = 0x1012, bx = first, cx = count, dx = f.offset, segment = f.segment;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%es\n\t"
                 "movw %[segment], %%es\n\t"
                 "int $0x10\n\t"
                 "popw %%es\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), [segment] "+S"(segment)
                 :
                 : "edi", "memory", "cc");
}

void show_now() {} // the VGA shows its memory as it is written

uint8_t read_key() {
    if (!keys_checked) {
        keys_checked = true;
        const Call info = call(0x4400, 0); // device information of standard input
        keys_from_file = !info.carry && (info.dx & 0x80) == 0;
    }
    if (!keys_from_file) {
        return static_cast<uint8_t>(call(0x0800).ax); // unechoed, Ctrl-C ends the program
    }
    const keys::Key key = keys::next_key(key_decoder, read_input_byte);
    if (key.kind != keys::Kind::key) {
        exit_with(break_status); // Ctrl-C, or the end of the keys acting as a break
    }
    return key.byte;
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
    bool commit_on_close;
    bool in_use;
};
OpenFile open_files[max_open];

bool seek_to(uint16_t dos_handle, uint32_t offset) {
    return !call(0x4200, dos_handle, static_cast<uint16_t>(offset >> 16),
                 static_cast<uint16_t>(offset))
                .carry;
}

} // namespace

Handle raw_open(const char *name, OpenMode mode) {
    Call c;
    if (mode == OpenMode::write) {
        c = call_with(0x3C00, 0, 0, name); // create or truncate, normal attributes
    } else {
        c = call_with(mode == OpenMode::update ? 0x3D02 : 0x3D00, 0, 0, name);
    }
    if (c.carry) {
        return no_handle;
    }
    const uint16_t dos_handle = c.ax;
    const Call info = call(0x4400, dos_handle);
    if (info.carry || (info.dx & 0x80) != 0) { // a device, not a file
        call(0x3E00, dos_handle);
        return no_handle;
    }
    for (Handle h = 0; h < max_open; ++h) {
        if (!open_files[h].in_use) {
            open_files[h] = {dos_handle, mode == OpenMode::write, true};
            return h;
        }
    }
    call(0x3E00, dos_handle);
    return no_handle;
}

int32_t raw_read(Handle handle, uint32_t offset, void *dst, uint32_t n) {
    const uint16_t h = open_files[handle].dos_handle;
    if (!seek_to(h, offset)) {
        return -1;
    }
    uint8_t *out = static_cast<uint8_t *>(dst);
    uint32_t done = 0;
    while (done < n) {
        const uint16_t want =
            n - done < chunk_bytes ? static_cast<uint16_t>(n - done) : chunk_bytes;
        const Call c = call_with(0x3F00, h, want, out + done);
        if (c.carry) {
            return -1;
        }
        done += c.ax;
        if (c.ax < want) {
            break;
        }
    }
    return static_cast<int32_t>(done);
}

int32_t raw_write(Handle handle, uint32_t offset, const void *src, uint32_t n) {
    const uint16_t h = open_files[handle].dos_handle;
    if (!seek_to(h, offset)) {
        return -1;
    }
    const uint8_t *in = static_cast<const uint8_t *>(src);
    uint32_t done = 0;
    // Never a write of 0 bytes: to DOS that means "cut the file here".
    while (done < n) {
        const uint16_t want =
            n - done < chunk_bytes ? static_cast<uint16_t>(n - done) : chunk_bytes;
        const Call c = call_with(0x4000, h, want, in + done);
        if (c.carry || c.ax != want) {
            return -1;
        }
        done += want;
    }
    return static_cast<int32_t>(done);
}

bool raw_size(Handle handle, uint32_t *bytes) {
    const Call c = call(0x4202, open_files[handle].dos_handle, 0, 0);
    if (c.carry) {
        return false;
    }
    *bytes = static_cast<uint32_t>(c.dx) << 16 | c.ax;
    return true;
}

bool raw_close(Handle handle) {
    OpenFile &file = open_files[handle];
    bool ok = true;
    if (file.commit_on_close) {
        call(0x6800, file.dos_handle); // commit to disk; DOS before 3.3 lacks it, harmlessly
    }
    ok = !call(0x3E00, file.dos_handle).carry;
    file.in_use = false;
    return ok;
}

bool raw_exists(const char *name) {
    return !call_with(0x4300, 0, 0, name).carry;
}

bool raw_rename(const char *from, const char *to) {
    // DS:DX the old name, ES:DI the new; DOS refuses to replace an existing file.
    const Far old_name = far(from);
    const Far new_name = far(to);
    uint16_t ax = 0x5600, dx = old_name.offset, di = new_name.offset;
    uint16_t old_segment = old_name.segment, new_segment = new_name.segment;
    uint8_t carry = 0;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %[new_segment], %%es\n\t"
                 "movw %[old_segment], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp\n\t"
                 "setc %[carry]"
                 : [carry] "=m"(carry), "+a"(ax), "+d"(dx),
                   "+D"(di), [old_segment] "+S"(old_segment), [new_segment] "+b"(new_segment)
                 :
                 : "ecx", "memory", "cc");
    return carry == 0;
}

bool raw_remove(const char *name) {
    return !call_with(0x4100, 0, 0, name).carry;
}

} // namespace backend

} // namespace platform
