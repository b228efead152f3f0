// kveldar in the browser: the page around the WebAssembly program (kveldar.js and
// kveldar.wasm, built from the same core as the other programs).
//
// The page owns what a PC would: the screen (a canvas), the keyboard (PC key bytes), the
// files (the WAD the user chose, in memory, and KVELDAR.BAK) and the disk that keeps the
// backup between visits (IndexedDB). Each run is a fresh instance of the program, so its
// fixed globals start at zero as they do when a DOS program starts.
'use strict';

(() => {
    const wadFileName = 'doom1.wad'; // the name the program looks for first
    const backupFileName = 'KVELDAR.BAK';
    const breakStatus = 130;
    const paintEveryMs = 50; // how often the screen is shown while the program works
    const blinkPhaseMs = 250; // as the window: about two blinks a second

    const $ = (id) => document.getElementById(id);
    const canvas = $('screen');
    const screenBox = $('screen-box');
    const statusLine = $('status');
    const consoleLines = $('console');
    const offers = $('offers');
    const storageNote = $('storage-note');
    const touchOnly = window.matchMedia('(pointer: coarse)'); // the keypad shows then

    // ---- Files ------------------------------------------------------------------------
    // A folder in memory: names in any letter case, as on DOS. Handles are small numbers;
    // each open file keeps its bytes in a Uint8Array that grows by doubling.

    const openRead = 0;
    const openWrite = 1;
    const openUpdate = 2;

    class Files {
        constructor() {
            this.entries = new Map(); // upper-case name -> { bytes, length }
            this.handles = [];
            this.onRenamed = () => {};
        }

        put(name, bytes) {
            this.entries.set(name.toUpperCase(), { bytes, length: bytes.length });
        }

        // A copy of the file's bytes, or null.
        get(name) {
            const entry = this.entries.get(name.toUpperCase());
            return entry ? entry.bytes.slice(0, entry.length) : null;
        }

        open(name, mode) {
            const key = name.toUpperCase();
            let entry = this.entries.get(key);
            if (mode === openWrite) {
                entry = { bytes: new Uint8Array(0), length: 0 };
                this.entries.set(key, entry);
            } else if (!entry) {
                return -1;
            }
            let handle = this.handles.indexOf(null);
            if (handle < 0) {
                handle = this.handles.length;
            }
            this.handles[handle] = { entry, mode };
            return handle;
        }

        read(handle, offset, into) {
            const { entry } = this.handles[handle];
            if (offset >= entry.length) {
                return 0;
            }
            const n = Math.min(into.length, entry.length - offset);
            into.set(entry.bytes.subarray(offset, offset + n));
            return n;
        }

        write(handle, offset, from) {
            const { entry, mode } = this.handles[handle];
            if (mode === openRead) {
                return -1;
            }
            const end = offset + from.length;
            if (end > entry.bytes.length) {
                const grown = new Uint8Array(Math.max(end, 2 * entry.bytes.length));
                grown.set(entry.bytes.subarray(0, entry.length));
                entry.bytes = grown;
            } else if (offset > entry.length) {
                entry.bytes.fill(0, entry.length, offset); // a gap reads as zeros
            }
            entry.bytes.set(from, offset);
            entry.length = Math.max(entry.length, end);
            return from.length;
        }

        size(handle) {
            return this.handles[handle].entry.length;
        }

        close(handle) {
            this.handles[handle] = null;
            return true;
        }

        exists(name) {
            return this.entries.has(name.toUpperCase());
        }

        rename(from, to) {
            const entry = this.entries.get(from.toUpperCase());
            if (!entry || this.exists(to)) {
                return false;
            }
            this.entries.delete(from.toUpperCase());
            this.entries.set(to.toUpperCase(), entry);
            this.onRenamed(to);
            return true;
        }

        remove(name) {
            return this.entries.delete(name.toUpperCase());
        }
    }

    // ---- Screen -----------------------------------------------------------------------
    // The program hands over RGBA pictures: 320x200, or 720x400 text in both blink
    // phases. As in the window, the picture is blown up sharp into the canvas, on each axis
    // by the first whole factor that reaches its 4:3 box on the page, and the browser's one
    // smooth pass brings the canvas down to the box: every row and column keeps the same
    // size, and where the box is an exact multiple nothing is smoothed at all.

    const screen = {
        width: 0,
        height: 0,
        shownHeight: 0, // 4:3 height for the width: 240 for 320, 540 for 720
        phases: [null, null], // ImageData: hidden, visible
        blinking: false,
        source: document.createElement('canvas'),
        shownPhase: -1,
        blinkTimer: 0,
        lastPaint: 0,
    };

    function blinkVisible() {
        return Math.floor(performance.now() / blinkPhaseMs) % 2 === 0;
    }

    function show(hidden, visible, width, height, shownHeight, blinking) {
        if (screen.width !== width || screen.height !== height) {
            screen.width = width;
            screen.height = height;
            screen.source.width = width;
            screen.source.height = height;
            screen.phases = [new ImageData(width, height), new ImageData(width, height)];
        }
        screen.shownHeight = shownHeight;
        screen.phases[0].data.set(hidden);
        screen.phases[1].data.set(visible);
        screen.blinking = blinking;
        layout();
    }

    // Sizes the canvas for the box it sits in and draws the picture into it.
    // Before the first picture the empty screen takes the same 4:3 box.
    function layout() {
        const width = screen.width || 320;
        const shownHeight = screen.shownHeight || 240;
        const boxWidth = screenBox.clientWidth;
        const boxHeight = screenBox.clientHeight;
        let cssWidth = boxWidth;
        let cssHeight = (boxWidth * shownHeight) / width;
        if (cssHeight > boxHeight) {
            cssHeight = boxHeight;
            cssWidth = (boxHeight * width) / shownHeight;
        }
        // Whole device pixels, so that an exact multiple stays exact.
        const ratio = window.devicePixelRatio || 1;
        const deviceWidth = Math.floor(cssWidth * ratio + 0.01);
        const deviceHeight = Math.floor(cssHeight * ratio + 0.01);
        cssWidth = deviceWidth / ratio;
        cssHeight = deviceHeight / ratio;
        canvas.style.width = `${cssWidth}px`;
        canvas.style.height = `${cssHeight}px`;
        if (screen.width === 0) {
            return;
        }
        const across = Math.max(1, Math.ceil(deviceWidth / screen.width));
        const down = Math.max(1, Math.ceil(deviceHeight / screen.height));
        if (canvas.width !== screen.width * across || canvas.height !== screen.height * down) {
            canvas.width = screen.width * across;
            canvas.height = screen.height * down;
        }
        screen.shownPhase = -1;
        draw();
    }

    function draw() {
        const phase = !screen.blinking || blinkVisible() ? 1 : 0;
        if (phase !== screen.shownPhase) {
            screen.source.getContext('2d').putImageData(screen.phases[phase], 0, 0);
            const context = canvas.getContext('2d');
            context.imageSmoothingEnabled = false;
            context.drawImage(screen.source, 0, 0, canvas.width, canvas.height);
            screen.shownPhase = phase;
        }
        clearTimeout(screen.blinkTimer);
        if (screen.blinking) {
            const untilTurn = blinkPhaseMs - (performance.now() % blinkPhaseMs);
            screen.blinkTimer = setTimeout(draw, untilTurn + 1);
        }
    }

    new ResizeObserver(layout).observe(screenBox);

    function paintDue() {
        return performance.now() - screen.lastPaint >= paintEveryMs;
    }

    // Resolves once the browser has had the chance to paint; in a hidden tab, where no
    // frames come, soon anyway.
    function paint() {
        screen.lastPaint = performance.now();
        return new Promise((resolve) => {
            const timer = setTimeout(resolve, 100);
            requestAnimationFrame(() =>
                setTimeout(() => {
                    clearTimeout(timer);
                    resolve();
                }, 0),
            );
        });
    }

    // ---- The backup's keeping ---------------------------------------------------------
    // KVELDAR.BAK is kept per WAD under the WAD's header and directory, which stay the
    // same when the program rewrites the maps: the changed WAD finds the backup made from
    // the original. The record also holds those bytes, so a hash collision finds nothing.

    // The WAD's 12-byte header and its directory (as far as the file holds it), read from
    // the file by themselves so that the backup is looked up while the rest is read.
    async function wadIdentity(file) {
        const header = new Uint8Array(await file.slice(0, 12).arrayBuffer());
        if (header.length < 12) {
            return header;
        }
        const view = new DataView(header.buffer);
        const offset = view.getUint32(8, true);
        const end = Math.min(file.size, offset + 16 * view.getUint32(4, true));
        const directory =
            offset < end ? new Uint8Array(await file.slice(offset, end).arrayBuffer()) : new Uint8Array(0);
        const identity = new Uint8Array(header.length + directory.length);
        identity.set(header);
        identity.set(directory, header.length);
        return identity;
    }

    // A 53-bit hash (two 32-bit multiplicative lanes) as a key string.
    function hashKey(bytes) {
        let h1 = 0xdeadbeef;
        let h2 = 0x41c6ce57;
        for (let i = 0; i < bytes.length; ++i) {
            h1 = Math.imul(h1 ^ bytes[i], 2654435761);
            h2 = Math.imul(h2 ^ bytes[i], 1597334677);
        }
        h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
        h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
        return `${bytes.length}-${(4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36)}`;
    }

    function sameBytes(a, b) {
        if (a.length !== b.length) {
            return false;
        }
        for (let i = 0; i < a.length; ++i) {
            if (a[i] !== b[i]) {
                return false;
            }
        }
        return true;
    }

    const storage = {
        refused: false,
        database: null, // a promise of the IDBDatabase
    };

    function request(r) {
        return new Promise((resolve, reject) => {
            r.onsuccess = () => resolve(r.result);
            r.onerror = () => reject(r.error);
        });
    }

    function openStorage() {
        if (!storage.database) {
            storage.database = new Promise((resolve, reject) => {
                if (!window.indexedDB) {
                    reject(new Error('no IndexedDB'));
                    return;
                }
                const opening = indexedDB.open('kveldar', 1);
                opening.onupgradeneeded = () => opening.result.createObjectStore('backups');
                opening.onsuccess = () => resolve(opening.result);
                opening.onerror = () => reject(opening.error);
                opening.onblocked = () => reject(new Error('storage blocked'));
            });
            storage.database.catch(() => refuseStorage());
        }
        return storage.database;
    }

    function refuseStorage() {
        if (!storage.refused) {
            storage.refused = true;
            storageNote.hidden = false;
        }
    }

    async function storedBackup(identity) {
        try {
            const database = await openStorage();
            const store = database.transaction('backups').objectStore('backups');
            const record = await request(store.get(hashKey(identity)));
            return record && sameBytes(record.identity, identity) ? record.backup : null;
        } catch (e) {
            return null;
        }
    }

    // Returns true when the backup is kept.
    async function keepBackup(identity, backup, wadName) {
        try {
            const database = await openStorage();
            const transaction = database.transaction('backups', 'readwrite');
            transaction
                .objectStore('backups')
                .put({ identity, backup, wadName, saved: Date.now() }, hashKey(identity));
            await new Promise((resolve, reject) => {
                transaction.oncomplete = resolve;
                transaction.onerror = () => reject(transaction.error);
                transaction.onabort = () => reject(transaction.error);
            });
            return true;
        } catch (e) {
            refuseStorage();
            return false;
        }
    }

    // ---- Offers -------------------------------------------------------------------------

    function clearOffers() {
        for (const link of offers.querySelectorAll('a')) {
            URL.revokeObjectURL(link.href);
        }
        offers.replaceChildren();
    }

    function offer(id, bytes, name, label) {
        const old = $(id);
        if (old) {
            URL.revokeObjectURL(old.href);
            old.remove();
        }
        const link = document.createElement('a');
        link.id = id;
        link.className = 'offer';
        link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        link.download = name;
        link.textContent = label;
        offers.append(link);
    }

    // ---- The program ------------------------------------------------------------------

    let compiled = null; // a promise of the compiled WebAssembly module, made once

    function compileProgram() {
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

    // The bell: a short square-wave beep, as a PC speaker gives. Browsers let a page make
    // sound only after the user has pressed something, which is always so when it rings.
    let audio = null;
    function bell() {
        try {
            audio = audio || new AudioContext();
            const tone = audio.createOscillator();
            const level = audio.createGain();
            tone.type = 'square';
            tone.frequency.value = 800;
            level.gain.value = 0.05;
            tone.connect(level).connect(audio.destination);
            tone.start();
            tone.stop(audio.currentTime + 0.12);
        } catch (e) {
            // No sound to be had: the screen says all the bell would.
        }
    }

    function say(text) {
        statusLine.textContent = text;
    }

    function writeConsole(text) {
        // As a DOS console: the last lines stay, older ones scroll away.
        const lines = (consoleLines.textContent + text).split('\n');
        consoleLines.textContent = lines.slice(-6).join('\n');
        consoleLines.hidden = consoleLines.textContent.trim() === '';
    }

    let current = null; // the run on screen

    class Run {
        // wad: { name, bytes, identity }; backup: the bytes of KVELDAR.BAK, or null.
        constructor(wad, backup) {
            this.wad = wad;
            this.keys = [];
            this.waiting = null;
            this.ended = false;
            this.files = new Files();
            this.files.put(wadFileName, wad.bytes);
            if (backup) {
                this.files.put(backupFileName, backup);
            }
            this.files.onRenamed = (name) => {
                if (name.toUpperCase() === backupFileName) {
                    this.backupMade();
                }
            };
        }

        async start() {
            // A run stopped by Ctrl+C or dropped for a newer one may be working still (Ctrl+C
            // comes in while the screen is shown during the passes): it no longer reaches the
            // screen, and its next wait never ends, so it stops there at once.
            const live = () => this === current && !this.ended;
            const page = {
                show: (...picture) => live() && show(...picture),
                paintDue,
                paint: () => (live() ? paint() : new Promise(() => {})),
                nextKey: () => (live() ? this.nextKey() : new Promise(() => {})),
                console: (text) => live() && writeConsole(text),
                bell: () => live() && bell(),
                files: this.files,
                end: (status, refusal) => this.finish(status, refusal),
            };
            screen.lastPaint = performance.now();
            await createKveldar({
                page,
                instantiateWasm: (imports, done) => {
                    compileProgram()
                        .then((module) =>
                            WebAssembly.instantiate(module, imports).then((instance) =>
                                done(instance, module),
                            ),
                        )
                        .catch((e) => this.fail(e));
                    return {};
                },
                print: (text) => writeConsole(`${text}\n`),
                printErr: (text) => writeConsole(`${text}\n`),
                onAbort: (what) => this.fail(what),
            });
        }

        nextKey() {
            if (this.keys.length > 0) {
                return Promise.resolve(this.keys.shift());
            }
            return new Promise((resolve) => {
                this.waiting = resolve;
            });
        }

        push(byte) {
            if (this.ended) {
                return;
            }
            if (this.waiting) {
                const resolve = this.waiting;
                this.waiting = null;
                resolve(byte);
            } else if (this.keys.length < 64) {
                this.keys.push(byte);
            }
        }

        // Ctrl+C: the program ends at once, as the others do. Its suspended stack is
        // never resumed and goes with this run.
        break() {
            this.waiting = null;
            this.keys = [];
            this.finish(breakStatus);
        }

        // The program made KVELDAR.BAK from this WAD: keep it before anything changes.
        async backupMade() {
            const backup = this.files.get(backupFileName);
            const kept = await keepBackup(this.wad.identity, backup, this.wad.name);
            if (!kept && this === current && !this.ended) {
                offer('backup-offer', backup, backupFileName, `Download ${backupFileName}`);
                say(`This browser keeps nothing for this page, so keep ${backupFileName} ` +
                    'yourself (download it now) to undo the changes later.');
            }
        }

        fail(why) {
            writeConsole(`${why}\n`);
            this.finish('broken');
        }

        // status: the program's exit status, 'broken', or breakStatus for Ctrl+C; refusal:
        // the program's words for a refused run.
        async finish(status, refusal = '') {
            if (this.ended) {
                return;
            }
            this.ended = true;
            if (this !== current) {
                return;
            }
            updateFocusHint();
            if (status !== 0) {
                clearOffers();
                if (status === breakStatus) {
                    say('Stopped with Ctrl+C. Nothing to download.');
                } else if (status === 'broken') {
                    say('The program failed. Nothing to download.');
                } else {
                    // The words are the program's, written for a WAD changed in place; here
                    // only the copy in the page was touched.
                    const words = refusal.trim().replace(/\s+/g, ' ') || 'The WAD was refused.';
                    say(`${words} Nothing to download: your own file stays as it was.`);
                }
                return;
            }
            const backup = this.files.get(backupFileName);
            if (backup) {
                await keepBackup(this.wad.identity, backup, this.wad.name);
            }
            offer('wad-offer', this.files.get(wadFileName), this.wad.name,
                  `Download ${this.wad.name}`);
            if (backup) {
                offer('backup-offer', backup, backupFileName, `Download ${backupFileName}`);
            }
            say(`Done. Download ${this.wad.name} and put it in place of your WAD` +
                (storage.refused ? `; keep ${backupFileName} beside it to undo later.` : '.'));
        }
    }

    // The chosen WAD, as the user gave it, and a backup loaded by hand for it.
    let chosen = null; // { file, identity }
    let handBackup = null;

    let runsStarted = 0; // a run started while the files of an older one were read wins

    async function startRun() {
        const number = ++runsStarted;
        if (current) {
            current.ended = true; // dropped: nothing it does is offered any more
            current = null;
        }
        clearOffers();
        consoleLines.textContent = '';
        consoleLines.hidden = true;
        const { file } = chosen;
        let bytes;
        let identity;
        let backup;
        try {
            [bytes, { identity, backup }] = await Promise.all([
                file.arrayBuffer().then((buffer) => new Uint8Array(buffer)),
                wadIdentity(file).then(async (id) => ({
                    identity: id,
                    backup: handBackup || (await storedBackup(id)),
                })),
            ]);
        } catch (e) {
            say(`${file.name} cannot be read: ${e.message}`);
            return;
        }
        if (number !== runsStarted) {
            return;
        }
        const run = new Run({ name: file.name, bytes, identity }, backup);
        current = run;
        const what = handBackup ? `${file.name} with the ${backupFileName} you loaded` : file.name;
        say(touchOnly.matches ? `${what}: use the keys below the screen.`
                              : `${what}: type on the screen.`);
        canvas.focus();
        updateFocusHint();
        try {
            await run.start();
        } catch (e) {
            run.fail(e);
        }
    }

    function chooseWad(file) {
        chosen = { file };
        handBackup = null;
        startRun();
    }

    async function loadBackup(file) {
        handBackup = new Uint8Array(await file.arrayBuffer());
        if (chosen) {
            startRun(); // the same WAD again, now with this backup beside it
        } else {
            say(`${backupFileName} loaded; now choose the WAD it belongs to.`);
        }
    }

    function takeFile(file) {
        if (location.protocol === 'file:') {
            return; // said at the start: nothing can run here
        }
        if (file.name.toUpperCase() === backupFileName) {
            loadBackup(file);
        } else {
            chooseWad(file);
        }
    }

    // ---- Keys ---------------------------------------------------------------------------
    // The same bytes as the window gives: ASCII as typed, code page 437 for the rest it
    // has, extended keys as 0 and then the scan code.

    const plainKeys = { Enter: 13, Backspace: 8, Escape: 27 };
    const extendedKeys = {
        Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79,
        ArrowDown: 80, PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62,
        F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133, F12: 134,
    };
    const cp437Upper =
        'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
        '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

    // The key's bytes, or null for a key the program does not take.
    function keyBytes(event) {
        if (event.key in plainKeys) {
            return [plainKeys[event.key]];
        }
        if (event.key in extendedKeys) {
            return [0, extendedKeys[event.key]];
        }
        const typed = [...event.key];
        const altGraph = event.getModifierState && event.getModifierState('AltGraph');
        if (typed.length !== 1 || ((event.ctrlKey || event.metaKey || event.altKey) && !altGraph)) {
            return null;
        }
        const code = typed[0].codePointAt(0);
        if (code < 0x80) {
            return [code];
        }
        const upper = [...cp437Upper].indexOf(typed[0]);
        return upper >= 0 ? [0x80 + upper] : null;
    }

    function isBreak(event) {
        return event.ctrlKey && (event.code === 'KeyC' || event.key === 'c' || event.key === 'C' ||
                                 event.key === 'Pause' || event.key === 'Cancel');
    }

    canvas.addEventListener('keydown', (event) => {
        if (!current || current.ended) {
            return;
        }
        if (isBreak(event)) {
            event.preventDefault();
            current.break();
            return;
        }
        const bytes = keyBytes(event);
        if (bytes) {
            event.preventDefault();
            bytes.forEach((byte) => current.push(byte));
        }
    });

    // Where the keys go must be plain: the screen shows a ring when it has the focus, and
    // a line below says what to do while a run waits without it.
    const focusHint = $('focus-hint');
    function updateFocusHint() {
        focusHint.hidden = !current || current.ended || document.activeElement === canvas;
    }
    canvas.addEventListener('focus', updateFocusHint);
    canvas.addEventListener('blur', updateFocusHint);

    // The on-screen keypad, for touch screens without a keyboard.
    for (const button of document.querySelectorAll('#keypad button')) {
        button.addEventListener('click', () => {
            if (current && !current.ended) {
                current.push(Number(button.dataset.key));
            }
            canvas.focus();
        });
    }

    // ---- Choosing files -----------------------------------------------------------------

    $('wad-input').addEventListener('change', (event) => {
        const file = event.target.files[0];
        event.target.value = '';
        if (file) {
            chooseWad(file);
        }
    });

    $('backup-input').addEventListener('change', (event) => {
        const file = event.target.files[0];
        event.target.value = '';
        if (file) {
            loadBackup(file);
        }
    });

    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dropping');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dropping');
        const file = event.dataTransfer.files[0];
        if (file) {
            takeFile(file);
        }
    });

    // Ready the program and the storage while the user picks a file.
    if (location.protocol === 'file:') {
        say('Browsers load no program into a page opened as a file: serve this folder ' +
            '(python3 -m http.server in it) and open http://localhost:8000/.');
        $('wad-input').disabled = true;
        $('backup-input').disabled = true;
        return;
    }
    compileProgram().catch((e) => say(`The program cannot be loaded: ${e.message}`));
    openStorage().catch(() => {});
})();
