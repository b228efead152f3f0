// The page's interface to the WebAssembly program, written down once: every call web.cpp
// makes into the page (its page_* functions, which reach Module.page) and everything the
// page hands to the program's factory (createKveldar, from kveldar.js). web.cpp points
// here; a change on either side changes this table too.

// What web.cpp calls, by its C++ name, and the member of the page object that answers.
// Each run passes such an object to startProgram, which refuses one that lacks a member.
export const pageCalls = {
    // page_show(hidden, visible, width, height, shown_height, blinking): an RGBA picture,
    // width x height, in its hidden and visible blink phases (the same array when nothing
    // blinks); shown_height is the height of the picture's 4:3 box.
    page_show: 'show',
    // page_next_key() -> Promise of the next key byte (Asyncify suspends the program).
    // A promise that never resolves ends the program there: a stopped run.
    page_next_key: 'nextKey',
    // page_paint_due() -> true when the user should see the screen now.
    page_paint_due: 'paintDue',
    // page_paint() -> Promise, resolved once the browser has had the chance to paint.
    page_paint: 'paint',
    // page_text(bytes, column, row): the program is about to draw these bytes (a
    // Uint8Array, as draw_text takes them: "\n", "\r", "\b", 219 erases a cell) from text
    // cell (column, row) of the 80x25 grid of the graphics screen on.
    page_text: 'text',
    // page_text_screen(cells): the text screen shown, 80x25 cells of a character and an
    // attribute byte (Uint8Array).
    page_text_screen: 'textScreen',
    // page_console(text): the program's words for the console.
    page_console: 'console',
    // page_bell(): the PC speaker's beep.
    page_bell: 'bell',
    // page_end(status, refusal): the program ended with this exit status; refusal is its
    // words for a refused WAD, empty otherwise.
    page_end: 'end',
    // page_addon() -> true for an add-on run (kveldar_web.cpp's main asks it once): the
    // changed maps go to KVELDAR.WAD and the WAD is only read; false: the WAD changes.
    page_addon: 'addon',
};

// The files, under page.files: web.cpp's raw_* stream calls. Handles are small numbers;
// offsets and counts are bytes; mode is the core's OpenMode (0 read, 1 write, 2 update).
// The calls marked async return a promise, and the program's stack waits for it (Asyncify).
export const fileCalls = {
    page_open: 'open', // (name, mode) -> handle, or -1
    // (handle, offset, into: Uint8Array) -> bytes read, -1, or -2 (files.js's readPending)
    // when they are not in the page yet: the program then calls
    page_read: 'read',
    page_read_later: 'readLater', // async (handle, offset, n) -> the bytes (Uint8Array), or -1
    // (handle, offset, n): the program will read these bytes soon; the page starts
    // reading them from the user's file now, beside any other such reads, and returns.
    page_prefetch: 'prefetch',
    page_write: 'write', // (handle, offset, from: Uint8Array) -> bytes written, or -1
    page_size: 'size', // (handle) -> the file's length, or -1
    page_close: 'close', // async (handle) -> true when all written is kept
    page_exists: 'exists', // (name) -> true when the file exists
    page_rename: 'rename', // async (from, to) -> true when renamed (never over a file)
    // async (from, to) -> true when renamed over to, which stays as it was until then
    page_replace: 'replace',
    page_remove: 'remove', // async (name) -> true when removed
};

export const openRead = 0;
export const openWrite = 1;
export const openUpdate = 2;

function check(object, calls, where) {
    for (const [cppName, member] of Object.entries(calls)) {
        if (typeof object[member] !== 'function') {
            throw new Error(`${where}.${member} (for ${cppName}) is missing`);
        }
    }
}

let compiled = null; // a promise of the compiled WebAssembly module, made once

// Fetches and compiles kveldar.wasm, once for all runs.
export function compileProgram() {
    if (!compiled) {
        compiled = fetch(new URL('kveldar.wasm', document.baseURI))
            .then((response) => {
                if (!response.ok) {
                    throw new Error(`kveldar.wasm: ${response.status} ${response.statusText}`);
                }
                return response.arrayBuffer();
            })
            .then((bytes) => WebAssembly.compile(bytes));
    }
    return compiled;
}

// Emscripten's instantiateWasm: a new instance of the module compiled once; fail(why) is
// told when there is none.
function instantiateWith(fail) {
    return (imports, done) => {
        compileProgram()
            .then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
            .catch(fail);
        return {};
    };
}

// Starts a fresh instance of the program (its fixed globals at zero, as when a DOS program
// starts) on the page object. fail(why) is told when the program cannot start or aborts;
// print(text) gets what the C runtime itself writes; ready(program) gets the instance just
// before main is entered, for keyBytes. Resolves once main has been entered.
export function startProgram(page, { fail, print, ready }) {
    check(page, pageCalls, 'page');
    check(page.files, fileCalls, 'page.files');
    const program = {
        page,
        instantiateWasm: instantiateWith(fail),
        print,
        printErr: print,
        onAbort: fail,
        onRuntimeInitialized: () => ready(program),
    };
    return createKveldar(program);
}

const encoder = new TextEncoder();

// What the program's key table (web.cpp's kveldar_key, the same table as the window's)
// makes of a keydown: 'break', the PC key bytes, or null for a key the program does not
// take. Callable while the program waits for a key as well as while it works. The event's
// key and code go, UTF-8 and each ending in a zero, into the 64-byte halves of the buffer
// at kveldar_key_event(); the modifiers as the key table's bits: Ctrl 1, Alt 2, Meta 4,
// AltGr 8. kveldar_key gives -1 for a break, else the count of bytes in bits 0..7, the
// first byte in bits 8..15 and the second in bits 16..23.
export function keyBytes(program, event) {
    const at = program._kveldar_key_event();
    encoder.encodeInto(`${event.key}\0`, program.HEAPU8.subarray(at, at + 63));
    encoder.encodeInto(`${event.code}\0`, program.HEAPU8.subarray(at + 64, at + 127));
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const result = program._kveldar_key((event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) |
                                        (event.metaKey ? 4 : 0) | (altGraph ? 8 : 0));
    if (result < 0) {
        return 'break';
    }
    const count = result & 255;
    return count > 0 ? [(result >> 8) & 255, (result >> 16) & 255].slice(0, count) : null;
}

// The words the host programs use for a folder that holds no WAD (kveldar_web.cpp's
// kveldar_no_wad_line, from the program's one table of failure texts), with the folder's
// name in them; the page says them when the user's folder has no WAD.
export function noWadLine(program, folder) {
    return program.ccall('kveldar_no_wad_line', 'string', ['string'], [folder]);
}

// The report (kveldar_web.cpp): what each map held (KVELDAR.BAK, else the WAD) and holds
// now (the WAD's, or with addon KVELDAR.WAD's where it has the map), on the files alone.
// It runs in an instance of its own, started without main (noInitialRun), that reads
// through files (a Files, as page.files: fileCalls, opened for reading only) and draws
// nothing. The program's calls for it, by their C++ names:
//   kveldar_report(addon) -> 0 done, 1 no WAD, 2 refused (kveldar_report_text() says why as
//       the run would), 3 the report did not fit; async: it waits for the page's reads
//   kveldar_report_text() -> the report as JSON (the keys KVELDAR.DOC lists), or the refusal
//   kveldar_report_picture(j) -> map j's (1..9) picture, width x height palette indices
//   kveldar_report_skipped(j) -> why map j has no picture, or an empty text
//   kveldar_report_palette() -> colour_count RGB triples
//   kveldar_report_picture_width(), kveldar_report_picture_height(),
//   kveldar_report_colour_count()
// Resolves with { status, text, width, height, palette: Uint8Array, maps: [{ pixels:
// Uint8Array, skipped }] } (maps only for status 0), copied out of the instance.
export async function reportOn(files, addon = false) {
    check(files, fileCalls, 'files');
    let failed = null;
    const program = await createKveldar({
        page: { files },
        noInitialRun: true,
        instantiateWasm: instantiateWith((e) => {
            failed = e;
        }),
        print: () => {},
        printErr: () => {},
        onAbort: (why) => {
            failed = why;
        },
    });
    const status = await program.ccall('kveldar_report', 'number', ['number'], [addon ? 1 : 0], { async: true });
    if (failed) {
        throw new Error(String(failed));
    }
    const result = {
        status,
        text: program.UTF8ToString(program._kveldar_report_text()),
        width: program._kveldar_report_picture_width(),
        height: program._kveldar_report_picture_height(),
        maps: [],
    };
    const at = program._kveldar_report_palette();
    result.palette = program.HEAPU8.slice(at, at + 3 * program._kveldar_report_colour_count());
    if (status === 0) {
        for (let j = 1; j <= 9; ++j) {
            const pixels = program._kveldar_report_picture(j);
            result.maps.push({
                pixels: program.HEAPU8.slice(pixels, pixels + result.width * result.height),
                skipped: program.UTF8ToString(program._kveldar_report_skipped(j)),
            });
        }
    }
    return result;
}
