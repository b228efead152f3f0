// kveldar in the browser: the page around the WebAssembly program (kveldar.js and
// kveldar.wasm, built from the same core as the other programs).
//
// The page owns what a PC would: the screen (a canvas, screen.js), the keyboard (PC key
// bytes, run.js), the files (the WAD the user chose, in memory, and KVELDAR.BAK) and the
// disk that keeps the backup between visits (IndexedDB, files.js). program.js holds the
// page's interface to the program; offers.js what the page says and offers below the
// screen. This module takes the files the user gives and starts the runs.
import {
    FileImage, Files, folderFiles, keepBackup, openStorage, rememberFolder, rememberedFolder, storedBackup, wadIdentity,
} from './files.js';
import { clearConsole, clearOffers, say } from './offers.js';
import { compileProgram, reportOn } from './program.js';
import { clearReport, reportFolder, reportPicked } from './report.js';
import {
    Run, addonFileName, backupFileName, current, folderFileNames, otherWadFileName, setCurrent, wadFileName,
} from './run.js';
import { canvas } from './screen.js';
import { clearWords } from './words.js';

const $ = (id) => document.getElementById(id);
const touchOnly = window.matchMedia('(pointer: coarse)'); // the keypad shows then

// The chosen WAD, as the user gave it, and a backup loaded by hand: it stays for every WAD
// chosen after it that it fits, whichever of the two came first.
let chosen = null; // { file }
let handBackup = null; // KVELDAR.BAK's bytes

let runsStarted = 0; // a run started while the files of an older one were read wins

// Whether the runs make an add-on (KVELDAR.WAD, the WAD only read) rather than change the
// WAD: the radio buttons above the screen.
function addonWanted() {
    return document.querySelector('input[name="way"]:checked').value === 'addon';
}

// Drops the run on screen for a new one; resolves with a check that says whether this new
// one is still the newest once its files are read.
function newRun() {
    const number = ++runsStarted;
    setCurrent(null);
    clearReport();
    clearOffers();
    clearConsole();
    clearWords();
    return () => number === runsStarted;
}

// focus: the keys go to the screen now (not when the user is choosing the way to write).
async function begin(run, what, before = '', focus = true) {
    const way = run.place.addon ? ', for an add-on' : '';
    say(`${before}${what}${way}: ${touchOnly.matches ? 'use the keys below the screen' : 'type on the screen'}.`);
    if (focus) {
        canvas.focus();
    }
    setCurrent(run);
    try {
        await run.start();
    } catch (e) {
        run.fail(e);
    }
}

// The program's own check of a backup beside a WAD (an instance without main reads both
// as a run would, writing nothing): null when the backup fits the WAD's maps, else the
// run's words for why not. A WAD the program refuses on its own is not the backup's fault:
// its run says so.
async function backupRefusal(image, backup) {
    const check = async (withBackup) => {
        const files = new Files(() => true);
        files.put(wadFileName, image);
        if (withBackup) {
            files.put(backupFileName, new Blob([backup]));
        }
        return reportOn(files);
    };
    const report = await check(true);
    if (report.status === 0 || report.status === 3) {
        // An empty KVELDAR.BAK is one a run replaces with a backup made from the maps as
        // they are: it cannot stand for the player's originals.
        return report.status === 0 && !JSON.parse(report.text).backup ? `${backupFileName} is empty.` : null;
    }
    if (report.status === 2 && (await check(false)).status === 0) {
        return report.text.trim().replace(/\s+/g, ' ');
    }
    return null;
}

// A run on the picked WAD: only its header and directory are read now (they find the
// backup kept for it); the program reads the rest as it goes. A backup given by hand is
// checked against the WAD first: one that fits replaces the one kept for that WAD (a host
// run would use the KVELDAR.BAK beside it); one that does not is dropped, and said.
// checked: the backup given by hand was just checked against this WAD; focus: as begin's.
async function startRun(checked = false, focus = true) {
    const newest = newRun();
    const { file } = chosen;
    const image = new FileImage(file);
    let identity;
    let backup;
    let before = '';
    try {
        identity = await wadIdentity(image);
        if (handBackup) {
            const refusal = checked ? null : await backupRefusal(image, handBackup);
            if (!newest()) {
                return;
            }
            if (refusal) {
                before = `${refusal} The ${backupFileName} you loaded is not used or kept. `;
                handBackup = null;
            } else {
                await keepBackup(identity, handBackup, file.name);
            }
        }
        backup = handBackup || (await storedBackup(identity));
    } catch (e) {
        say(`${file.name} cannot be read: ${e.message}`);
        return;
    }
    if (!newest()) {
        return;
    }
    const addon = addonWanted();
    const run = new Run({ wad: image, name: file.name, identity, backup, addon });
    if (backup) {
        // What the maps were and are, from the WAD as the user has it (not the run's copy),
        // once the title and menu are up.
        run.atMenu.then(() => reportPicked(wadFileName, file, new Blob([backup]), addon ? null : undefined));
    }
    await begin(run, handBackup ? `${file.name} with the ${backupFileName} you loaded` : file.name, before,
                focus);
}

// A run in the user's own DOOM folder, which it may change (permission granted); focus: as
// begin's.
async function startFolderRun(folder, focus = true) {
    const newest = newRun();
    let found;
    try {
        const listed = await folderFiles(folder, folderFileNames);
        found = await Promise.all([...listed.values()].map(async ({ name, handle }) => ({
            name,
            handle,
            file: await handle.getFile(),
        })));
    } catch (e) {
        say(`Your folder ${folder.name} cannot be read: ${e.message}`);
        return;
    }
    const wad = [wadFileName, otherWadFileName]
        .map((name) => found.find((f) => f.name.toUpperCase() === name.toUpperCase()))
        .find((f) => f);
    if (wad) {
        // Its header and directory are read now, as for a picked WAD, into the cache the
        // program reads from; a WAD too short for them is the program's to refuse.
        wad.file = new FileImage(wad.file, wad.handle);
        await wadIdentity(wad.file).catch(() => {});
    }
    if (!newest()) {
        return;
    }
    const addon = addonWanted();
    const run = new Run({ folder, name: folder.name, wadName: wad ? wad.name : null, found, addon });
    // The report at the menu when there is something to compare: a backup, or an add-on.
    const compared = addon ? [backupFileName, addonFileName] : [backupFileName];
    if (wad && found.some((f) => compared.includes(f.name.toUpperCase()))) {
        run.atMenu.then(() => reportFolder(folder, folderFileNames, addon));
    }
    await begin(run, wad ? `${wad.name} in ${folder.name}` : folder.name, '', focus);
}

function chooseWad(file) {
    chosen = { file };
    startRun();
}

async function loadBackup(file) {
    let bytes;
    try {
        bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
        say(`${file.name} cannot be read: ${e.message}`);
        return;
    }
    if (!chosen) {
        handBackup = bytes;
        say(`${backupFileName} loaded; now choose the WAD it belongs to.`);
        return;
    }
    // The same WAD again, now with this backup beside it, if it fits; one that does not
    // leaves the run on screen alone.
    const wad = chosen;
    let refusal;
    try {
        refusal = await backupRefusal(new FileImage(wad.file), bytes);
    } catch (e) {
        say(`${wad.file.name} cannot be read: ${e.message}`);
        return;
    }
    if (wad !== chosen) {
        return; // another WAD was chosen meanwhile
    }
    if (refusal) {
        say(`${refusal} The ${backupFileName} you loaded is not used or kept.`);
        return;
    }
    handBackup = bytes;
    startRun(true);
}

function takeFile(file) {
    if (file.name.toUpperCase() === backupFileName) {
        loadBackup(file);
    } else {
        chooseWad(file);
    }
}

// ---- The user's own folder -----------------------------------------------------------
// Where the browser lets a page change files in a folder the user opens (File System
// Access: Chrome, Edge and Opera on a computer), kveldar works there as the DOS program
// does in its directory.

const folderAccess = 'showDirectoryPicker' in window;

// Asks for the right to change the folder's files (a browser prompt the first time, and
// on a visit after a remembered one), then runs there. Called on a click or a drop.
async function openFolder(folder) {
    const mode = { mode: 'readwrite' };
    try {
        if ((await folder.queryPermission(mode)) !== 'granted' &&
            (await folder.requestPermission(mode)) !== 'granted') {
            say(`kveldar may not change the files in ${folder.name}: nothing was done.`);
            return;
        }
    } catch (e) {
        say(`Click "Open your DOOM folder" to let kveldar change the files in ${folder.name}.`);
        return;
    }
    rememberFolder(folder);
    showAgain(folder);
    await startFolderRun(folder);
}

async function pickFolder() {
    let folder;
    try {
        folder = await window.showDirectoryPicker({ id: 'kveldar', mode: 'readwrite' });
    } catch (e) {
        return; // the user closed the picker
    }
    await openFolder(folder);
}

// The button for the folder of the last visit.
let againFolder = null;
function showAgain(folder) {
    againFolder = folder;
    $('again-button').textContent = `Open ${folder.name} again`;
    $('again-button').hidden = false;
}

// ---- The way to write ---------------------------------------------------------------
// A run that has not yet taken a setting starts again in the way now chosen, its files
// read anew; the focus stays on the choice, so that a keyboard or a screen reader user
// hears what they chose and goes on from there. Later the choice is for the next run.
for (const radio of document.querySelectorAll('input[name="way"]')) {
    radio.addEventListener('change', () => {
        if (!current || !current.beforeSetting()) {
            return;
        }
        if (current.place.folder) {
            startFolderRun(current.place.folder, false);
        } else if (chosen) {
            startRun(true, false);
        }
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
    // A folder dropped is opened as if picked, where the browser can change its files.
    const item = event.dataTransfer.items[0];
    if (folderAccess && item && item.kind === 'file' && item.getAsFileSystemHandle) {
        const file = item.getAsFile();
        item.getAsFileSystemHandle().then((handle) => {
            if (handle && handle.kind === 'directory') {
                openFolder(handle);
            } else if (file) {
                takeFile(file);
            }
        }, () => file && takeFile(file));
        return;
    }
    const file = event.dataTransfer.files[0];
    if (file) {
        takeFile(file);
    }
});

$('folder-button').addEventListener('click', pickFolder);
$('again-button').addEventListener('click', () => againFolder && openFolder(againFolder));

// ---- The installed app --------------------------------------------------------------
// Installed (the manifest), the page is what the file manager opens a .wad with: the WAD
// comes as if picked.
if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async ({ files }) => {
        if (files && files.length > 0) {
            try {
                takeFile(await files[0].getFile());
            } catch (e) {
                say(`${files[0].name} cannot be read: ${e.message}`);
            }
        }
    });
}

// Opened as a file, the page loads no program: served.js says so, and nothing here runs
// in the browsers that refuse modules from files. Ready the program and the storage while
// the user picks a file.
if (location.protocol !== 'file:') {
    compileProgram().catch((e) => say(`The program cannot be loaded: ${e.message}`));
    // The page's files, kept for the next visit without the network (service-worker.js),
    // once this one has what it needs.
    if ('serviceWorker' in navigator) {
        window.addEventListener('load', () => {
            navigator.serviceWorker.register('service-worker.js').catch(() => {});
        });
    }
    openStorage().catch(() => {});
    $(folderAccess ? 'folder-flow' : 'pick-flow').hidden = false;
    if (folderAccess) {
        $('folder-button').hidden = false;
        rememberedFolder().then((folder) => folder && !againFolder && showAgain(folder));
    }
}
