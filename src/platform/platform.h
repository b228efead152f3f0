// The machine as the core sees it: the VGA screen and DAC, the keyboard, the DOS console
// and buffered file streams. Each backend (SDL window, headless runner, test fake, DOS)
// supplies these functions; CMake picks one at link time. Nothing else of the machine is
// reachable from the core.
#pragma once

#include <stdint.h>

namespace platform {

constexpr uint8_t mode_graphics = 0x13; // 320x200, 256 colours
constexpr uint8_t mode_text = 0x03;     // 80x25 colour text

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr uint16_t frame_bytes = 64000;
constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr uint16_t text_bytes = 4000;
constexpr uint16_t dac_entries = 256;

// ---- Video ----------------------------------------------------------------------------

// BIOS mode set. Mode 13h: frame_buffer() all colour 0, the VGA default palette in the
// DAC. Mode 3: text_buffer() blank (spaces on light grey), 16 colours, blinking on.
void set_mode(uint8_t mode);

// The mode-13h screen, 64000 bytes, pixel (x, y) at y*320 + x. Bytes written show at once.
uint8_t *frame_buffer();

// The mode-3 screen, 4000 bytes: 80x25 cells of a code page 437 character byte followed by
// an attribute byte (bits 0-3 foreground, 4-6 background, 7 blink).
uint8_t *text_buffer();

// DAC block load: count RGB triples from rgb go to registers first..first+count-1. Each
// component keeps its low six bits (0..63); registers outside the block are left alone.
void load_dac(uint8_t first, uint16_t count, const uint8_t *rgb);

// Shows the screen as the core has drawn it so far. The core calls it where the user must
// see work go on without a key wait: after the title and on each progress value. Cheap
// enough to call often; a backend that shows its buffers as they are written (DOS) or
// only at key waits (headless) does nothing.
void show_now();

// The core's word that the maps are on the disk: the key waits from here on only hold the
// closing screens. kveldar-headless then takes the end of its input as a key rather than
// a break; the other backends need nothing.
void maps_written();

// ---- Keyboard and console -------------------------------------------------------------

// Waits for one key and returns it as one byte, unechoed. An extended key gives 0 on one
// call and its scan code on the next. A break (Ctrl-C, Ctrl-Break, a closed window, the end
// of redirected input) ends the program at once with status 130 and never returns.
uint8_t read_key();

// Sounds the bell: character 7 on standard output.
void bell();

// Writes text to standard output (the DOS console), unchanged.
void console_write(const char *text);

// ---- Files ----------------------------------------------------------------------------

// A buffered stream on one file. Bytes move through the stream's own buffer; a seek
// that lands inside the buffered window costs nothing.
struct Stream;

enum class OpenMode : uint8_t {
    read,   // "rb": an existing file, reading only
    write,  // "wb": created or truncated, writing only
    update, // "rb+": an existing file, reading and writing, no text translation
};

constexpr int end_of_file = -1;

// Returns the stream, or nullptr when the file cannot be opened in that mode.
Stream *open(const char *name, OpenMode mode);

// What failed on a stream or a file, for the messages. A failure's reason is the system's
// own code (errno on POSIX hosts, the DOS error code), 0 when it gave none; reason_text
// turns it into words.
enum class Failed : uint8_t {
    nothing,
    open,
    read,
    write,
    flush, // the data could not be made to reach the disk
    close,
    rename,
    remove,
};

struct StreamError {
    Failed failed;
    int32_t reason;
};

// Positions the stream at offset bytes from the start of the file. Returns false when
// pending writes could not be written or the stream has failed before.
bool seek(Stream *stream, uint32_t offset);

// Block transfers; each returns the number of bytes moved, less than n at the end of the
// file or on an error. A read that fails (as against one that meets the end of the file)
// or a write that fails leaves the stream failed: from then on it moves no more bytes in
// either direction, so a read that failed never becomes data and a write that failed is
// never tried again; stream_error says what failed and why.
uint32_t read(Stream *stream, void *dst, uint32_t n);
uint32_t write(Stream *stream, const void *src, uint32_t n);

// A hint that n bytes at offset will be read soon, so that where reads are slow to start
// they are under way together rather than one after another. Moves nothing, leaves the
// stream's position and buffer alone, and does nothing on a failed stream.
void prefetch(Stream *stream, uint32_t offset, uint32_t n);

// Writes buffered bytes to the file and waits until the file's data is on the disk (not
// only in the system's cache). Returns false if this or any earlier operation failed.
bool commit(Stream *stream);

// The stream's first failure, or Failed::nothing.
StreamError stream_error(const Stream *stream);

// Writes buffered bytes and closes; the stream is gone afterwards. Returns false if any
// operation on the stream or the close failed; then *error, when given, holds the first
// failure.
bool close(Stream *stream, StreamError *error = nullptr);

// The file's current length in bytes, buffered writes included; false if unknown.
bool size(Stream *stream, uint32_t *bytes);

// Plain file operations in the current directory. rename_file never replaces `to`, and
// `to` appears whole or not at all.
bool file_exists(const char *name);
bool rename_file(const char *from, const char *to);
bool remove_file(const char *name);

// Renames from to to, replacing a file named to that exists. Where the system has a
// rename that replaces in one step (POSIX, Windows), to is at every moment, power cuts
// included, the old file whole or the new one whole; where it has none (DOS), the old file
// is removed first, so that for a moment neither is there, never a part of either.
bool replace_file(const char *from, const char *to);

// Waits until the folder that holds name has its entries on the disk, so that a file
// renamed there stays renamed after a power cut.
bool commit_folder(const char *name);

// The reason why the last open, rename_file, remove_file or commit_folder that failed
// did (0 when the system gave none). Read it straight after the failure.
int32_t file_reason();

// The system's words for a reason, or nullptr for 0 and for a code it does not know.
const char *reason_text(int32_t reason);

} // namespace platform
