// kveldar in the browser: the page around the WebAssembly program (kveldar.js and
// kveldar.wasm, built from the same core as the other programs).
//
// The page owns what a PC would: the screen (a canvas, screen.js), the keyboard (PC key
// bytes, run.js), the files (the WAD the user chose, in memory, and KVELDAR.BAK) and the
// disk that keeps the backup between visits (IndexedDB, files.js). program.js holds the
// page's interface to the program; offers.js what the page says and offers below the
// screen. This module takes the files the user gives and starts the runs.
import { openStorage, storedBackup, wadIdentity } from './files.js';
import { clearConsole, clearOffers, say } from './offers.js';
import { compileProgram } from './program.js';
import { Run, backupFileName, setCurrent } from './run.js';
import { canvas } from './screen.js';

const $ = (id) => document.getElementById(id);
const touchOnly = window.matchMedia('(pointer: coarse)'); // the keypad shows then

// The chosen WAD, as the user gave it, and a backup loaded by hand for it.
let chosen = null; // { file }
let handBackup = null;

let runsStarted = 0; // a run started while the files of an older one were read wins

async function startRun() {
    const number = ++runsStarted;
    setCurrent(null);
    clearOffers();
    clearConsole();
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
    const what = handBackup ? `${file.name} with the ${backupFileName} you loaded` : file.name;
    say(touchOnly.matches ? `${what}: use the keys below the screen.`
                          : `${what}: type on the screen.`);
    canvas.focus();
    setCurrent(run);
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
    if (file.name.toUpperCase() === backupFileName) {
        loadBackup(file);
    } else {
        chooseWad(file);
    }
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

// Opened as a file, the page loads no program: served.js says so, and nothing here runs
// in the browsers that refuse modules from files. Ready the program and the storage while
// the user picks a file.
if (location.protocol !== 'file:') {
    compileProgram().catch((e) => say(`The program cannot be loaded: ${e.message}`));
    openStorage().catch(() => {});
}
