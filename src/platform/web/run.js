// The run: one start of the program on the page, its keys and what it leaves. Each run is
// a fresh instance of the program, so its fixed globals start at zero as they do when a
// DOS program starts.
import {
    Files, addonFileName, backupFileName, keepBackup, otherWadFileName, storageRefused, wadFileName,
} from './files.js';
import { clearOffers, offer, say, writeConsole } from './offers.js';
import { keyBytes, noWadLine, startProgram } from './program.js';
import { reportFolder, reportPicked } from './report.js';
import { canvas, paint, paintDue, resetPaintClock, show } from './screen.js';
import { drawText, showTextScreen } from './words.js';

export { addonFileName, backupFileName, otherWadFileName, wadFileName };
// What the program looks for in the user's folder.
export const folderFileNames = [wadFileName, otherWadFileName, backupFileName, addonFileName];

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

export let current = null; // the run on screen

export class Run {
    // place: where the files are. Picked: { wad (a FileImage of the File), name (its
    // name), identity, backup (KVELDAR.BAK's bytes, or null) }; the program sees the WAD as
    // doom1.wad and the changed one is offered for download. In the user's folder: { folder
    // (its handle), name (the folder's), wadName, found: [{ name, file (a Blob or a
    // FileImage), handle }] }; the files there change in place. Either with addon: true for
    // an add-on run, which only reads the WAD and makes KVELDAR.WAD (offered for download,
    // or written into the folder).
    constructor(place) {
        this.place = place;
        this.program = null; // the program's instance, once it runs
        this.keys = [];
        this.waiting = null;
        this.ended = false;
        this.entered = false; // an Enter was typed: the setting is taken (the menu's first)
        // Settles once the program first waits for a key (at its menu): what the page does
        // beside the run (the report) waits for it, so as not to slow the title. A run that
        // ends before has its report from finish().
        this.atMenu = new Promise((resolve) => {
            this.reachedMenu = resolve;
        });
        this.files = new Files(() => this.live(), place.folder);
        if (place.folder) {
            for (const { name, file, handle } of place.found) {
                this.files.put(name, file, handle);
            }
        } else {
            this.files.put(wadFileName, place.wad);
            if (place.backup) {
                this.files.put(backupFileName, new Blob([place.backup]));
            }
            this.files.onRenamed = (name) => {
                if (name.toUpperCase() === backupFileName) {
                    this.backupMade();
                }
            };
        }
    }

    // A run stopped by Ctrl+C or dropped for a newer one may be working still (Ctrl+C
    // comes in while the screen is shown during the passes): it no longer reaches the
    // screen, and its next wait never ends, so it stops there at once.
    live() {
        return this === current && !this.ended;
    }

    async start() {
        const live = () => this.live();
        const page = {
            show: (...picture) => live() && show(...picture),
            paintDue,
            paint: () => (live() ? paint() : new Promise(() => {})),
            nextKey: () => (live() ? this.nextKey() : new Promise(() => {})),
            text: (bytes, column, row) => live() && drawText(bytes, column, row),
            textScreen: (cells) => live() && showTextScreen(cells),
            console: (text) => live() && writeConsole(text),
            bell: () => live() && bell(),
            addon: () => Boolean(this.place.addon),
            files: this.files,
            end: (status, refusal) => this.finish(status, refusal),
        };
        resetPaintClock();
        await startProgram(page, {
            fail: (why) => this.fail(why),
            print: (text) => live() && writeConsole(`${text}\n`),
            ready: (program) => {
                this.program = program;
            },
        });
    }

    nextKey() {
        this.reachedMenu();
        if (this.keys.length > 0) {
            return Promise.resolve(this.keys.shift());
        }
        return new Promise((resolve) => {
            this.waiting = resolve;
        });
    }

    // True while the run on screen has taken no setting yet: at its title and menu.
    beforeSetting() {
        return this.live() && !this.entered;
    }

    push(byte) {
        if (this.ended) {
            return;
        }
        this.entered = this.entered || byte === 13;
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
        this.finish('break');
    }

    // The picked WAD's backup, as it now stands.
    async backupBytes() {
        const backup = this.files.blob(backupFileName);
        return backup ? new Uint8Array(await backup.arrayBuffer()) : null;
    }

    // The program made KVELDAR.BAK from the picked WAD: keep it before anything changes.
    async backupMade() {
        const backup = await this.backupBytes();
        if (!this.live()) {
            return; // dropped for a newer run, maybe one with a backup given by hand
        }
        const kept = await keepBackup(this.place.identity, backup, this.place.name);
        if (!kept && this.live()) {
            offer('backup-offer', backup, backupFileName, `Download ${backupFileName}`);
            say(`This browser keeps nothing for this page, so keep ${backupFileName} ` +
                'yourself (download it now) to undo the changes later.');
        }
    }

    fail(why) {
        if (this === current && !this.ended) {
            writeConsole(`${why}\n`);
        }
        this.finish('broken');
    }

    // status: the program's exit status, 'broken', or 'break' for Ctrl+C; refusal:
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
        // The report, on the files as the run left them: in the user's folder as they are
        // on the disk now, else the page's copy of the WAD, its backup and the add-on.
        const { addon } = this.place;
        if (this.place.folder) {
            reportFolder(this.place.folder, folderFileNames, addon);
        } else {
            reportPicked(wadFileName, this.files.blob(wadFileName), this.files.blob(backupFileName),
                         addon ? this.files.blob(addonFileName) : undefined);
        }
        if (this.place.folder) {
            this.finishInFolder(status, refusal);
            return;
        }
        if (addon) {
            this.finishAddon(status, refusal);
            return;
        }
        if (status !== 0) {
            clearOffers();
            if (status === 'break') {
                say('Stopped with Ctrl+C. Nothing to download.');
            } else if (status === 'broken') {
                say('The program failed. Nothing to download.');
            } else {
                // The words are the program's, written for a WAD changed in place; here
                // only the copy in the page was touched.
                say(`${words(refusal)} Nothing to download: your own file stays as it was.`);
            }
            return;
        }
        const backup = await this.backupBytes();
        if (backup) {
            await keepBackup(this.place.identity, backup, this.place.name);
        }
        const { name } = this.place;
        offer('wad-offer', this.files.blob(wadFileName), name, `Download ${name}`);
        if (backup) {
            offer('backup-offer', backup, backupFileName, `Download ${backupFileName}`);
        }
        say(`Done. Download ${name} and put it in place of your WAD` +
            (storageRefused() ? `; keep ${backupFileName} beside it to undo later.` : '.'));
    }

    // An add-on run on a picked WAD: the user's WAD was only read; KVELDAR.WAD is offered.
    finishAddon(status, refusal) {
        clearOffers();
        const addon = this.files.blob(addonFileName);
        if (status === 'break') {
            say('Stopped with Ctrl+C. Nothing to download.');
        } else if (status === 'broken') {
            say('The program failed. Nothing to download.');
        } else if (status !== 0) {
            say(`${words(refusal)} Nothing to download: your own file stays as it was.`);
        } else if (!addon) {
            // Setting 0: the page holds no add-on to remove; the user's own is theirs to delete.
            say(`Nothing to download: to undo an add-on, delete your ${addonFileName} (or play ` +
                'without it). Your WAD stays as it was.');
        } else {
            offer('addon-offer', addon, addonFileName, `Download ${addonFileName}`);
            say(`Done. Download ${addonFileName} and put it beside ${this.place.name}, which ` +
                `stays as it was: play with your DOOM engine's -file ${addonFileName} on top of ` +
                `it. To undo, delete ${addonFileName} or play without it.`);
        }
    }

    // The files were the user's own: say what became of them.
    finishInFolder(status, refusal) {
        const { name, wadName } = this.place;
        const changed = this.files.changedInPlace;
        let left = !wadName ? 'nothing was changed.'
            : changed ? `${wadName} was already written.` : `${wadName} is as it was.`;
        if (wadName && this.place.addon) {
            const done = [...this.files.replacedOrRemoved].map(([file, how]) => ` ${file} was already ${how}.`);
            left = `${wadName} is as it was.${done.join('') || ` So is any ${addonFileName}.`}`;
        }
        if (!wadName && this.program && status !== 'broken') {
            // The program ran and found no WAD: its own words for that, which the host
            // programs write too.
            const line = noWadLine(this.program, name);
            say(`${line[0].toUpperCase()}${line.slice(1)}: open the folder your DOOM WAD is in.`);
        } else if (status === 0 && this.place.addon) {
            const addon = this.files.entries.get(addonFileName);
            say(addon
                ? `Done: ${addon.name} in ${name} holds the changed maps, and ${wadName} is as it ` +
                  `was. Play with your DOOM engine's -file ${addonFileName} on top of ${wadName}; ` +
                  'setting 0 here removes it.'
                : `Done: there is no ${addonFileName} in ${name} now, and ${wadName} is as it was.`);
        } else if (status === 0) {
            say(`Done: ${wadName} in ${name} is changed, and ${backupFileName} is beside it ` +
                '(setting 0 restores the maps).');
        } else if (status === 'break') {
            say(`Stopped with Ctrl+C: ${left}`);
        } else if (status === 'broken') {
            say(`The program failed: ${left}`);
        } else {
            say(words(refusal));
        }
    }
}

// The program's words for a refused run, on one line.
function words(refusal) {
    return refusal.trim().replace(/\s+/g, ' ') || 'The WAD was refused.';
}

// ---- Keys ---------------------------------------------------------------------------
// The program's own key table makes the bytes (keyBytes), the same as the window's.

canvas.addEventListener('keydown', (event) => {
    if (!current || current.ended || !current.program) {
        return;
    }
    const bytes = keyBytes(current.program, event);
    if (bytes === 'break') {
        event.preventDefault();
        current.break();
    } else if (bytes) {
        event.preventDefault();
        bytes.forEach((byte) => current.push(byte));
    }
});

// Where the keys go must be plain: the screen shows a ring when it has the focus, and
// a line below says what to do while a run waits without it.
const focusHint = document.getElementById('focus-hint');
export function updateFocusHint() {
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


// Makes run the one on screen; the one before it is dropped (nothing it does is offered
// any more).
export function setCurrent(run) {
    if (current) {
        current.ended = true;
    }
    current = run;
    updateFocusHint();
}
