// The web page for real: the built folder served by a plain static server (python3 -m
// http.server, from a subfolder), Debian's Chromium driven headless by playwright-core.
//
// 1. A copy of the Freedoom WAD through the page's file input; the title on the canvas is
//    the headless program's first screen, blown up as the page scales. Keys typed: 7,
//    Backspace, Up (0 then 72), 5, Enter, and Enter at both closing waits. The closing
//    screen matches the headless one, and the downloaded WAD is byte for byte what
//    kveldar-headless leaves for the same keys.
// 2. A second visit with the changed WAD: setting 0 restores the original from the backup
//    the first visit kept in the browser.
// 2b. A KVELDAR.BAK given by hand, where the browser kept one the page made from maps that
//    were already changed: loaded before the changed WAD is chosen, and after, it restores
//    the original with setting 0 and is what the browser keeps for that WAD afterwards. A
//    KVELDAR.BAK of another WAD given by hand, before or after the WAD, is refused with the
//    run's words and not kept.
// 3. The WAD dropped on the page, and Ctrl+C at the menu: the run stops, nothing is offered.
// 4. A browser that keeps nothing (IndexedDB refused, as in some private windows): the page
//    says so before a file is chosen and offers KVELDAR.BAK at the menu, before any change.
//    On a second such visit that backup, loaded by hand beside the changed WAD, restores
//    the original with setting 0. The run the loaded backup replaced no longer writes to
//    the page's console; the run on screen does.
// 5. A DOOM II WAD: the program's own refusal on the canvas, in the screen's text and in the
//    status line, nothing offered.
// 6. A phone: no keyboard, the keypad shows (it does not with a keyboard and a mouse); 5,
//    Backspace, minus, 1 and Enter tapped give the same WAD as the keys of visit 1 (both
//    are setting -1).
// 7. The user's own folder (the folder picker answered by a folder of the page's private
//    file system holding the Freedoom WAD as DOOM.WAD): setting 3 changes DOOM.WAD in place
//    to kveldar-headless's bytes and KVELDAR.BAK appears beside it, the same as
//    kveldar-headless's; the next visit offers the folder again, and setting 0 there
//    restores DOOM.WAD. Ctrl+C while the first run writes KVELDAR.BAK leaves no trace of it.
//    With kveldar-headless's changed WAD and KVELDAR.BAK placed there,
//    Ctrl+C at the menu, and Ctrl+C while setting 0's changes are written into the WAD,
//    leave both as they were; then setting 0 restores the original from that KVELDAR.BAK.
//    After every run below the screen, and on loading a WAD with a kept backup, the report:
//    nine pictures of maps, pixel for pixel kveldar-headless --pictures's, and tables equal
//    to kveldar-headless --report=json on the same files; a click on a picture makes it
//    bigger, and none of it covers the screen.
// 8. A WAD padded to 320 MB (sparse, after its directory): setting 3 gives a download
//    equal to kveldar-headless's result on the same padded WAD.
// 9. The add-on, chosen with the keyboard (the radio buttons): chosen at the menu of a run
//    in place, the run starts again for an add-on, the focus left on the choice. On the
//    changed WAD with the backup the browser keeps for it, setting 3 offers KVELDAR.WAD
//    alone, byte for byte kveldar-headless --pwad's on the original (the objects start from
//    the backup), and the report's now side is the add-on's. In the folder: Ctrl+C while
//    KVELDAR.WAD is written leaves none; setting 3 writes kveldar-headless --pwad's
//    KVELDAR.WAD beside DOOM.WAD, which stays as it was, and no KVELDAR.BAK; setting 6
//    replaces it with --pwad's of 6; setting 0 removes it; a KVELDAR.WAD of someone else's
//    is refused in the program's words and left alone.
// No visit may log an error in the console.
//
//   node web_test.mjs WEB_DIR KVELDAR_HEADLESS FREEDOOM_WAD DOOM2_WAD SCRATCH_DIR DRIVER_DIR CHROMIUM
//
// DRIVER_DIR holds the node_modules that npm ci made from tests/web/package-lock.json.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import {
    fail, keptBackupDigests, launch, otherWadsBackup, readPng, runHeadless, serve, shortBackupRefused, stepTimeoutMs,
    waitForScreen,
} from './driver.mjs';

const [webDir, headless, freedoomWad, doom2Wad, scratch, driverDir, chromiumPath] = process.argv
    .slice(2)
    .map((a) => path.resolve(a));

async function status(page) {
    return page.locator('#status').textContent();
}

async function offeredNames(page) {
    return page.locator('#offers a').evaluateAll((links) => links.map((a) => a.download));
}

// Opens the page in a new tab, as a new visit, watching its console.
// A browser that refuses storage: opening a database fails, as in a private window that
// allows none.
function refuseStorage() {
    IDBFactory.prototype.open = () => {
        throw new DOMException('storage is not allowed here', 'InvalidStateError');
    };
}

// Keeps the options each run of the program was started with, in window.kveldarRuns (not
// the report's instances, which start without main); a run's options say takesKeys once its
// program is there (the page drops keys before).
function recordRuns() {
    window.kveldarRuns = [];
    let create;
    Object.defineProperty(window, 'createKveldar', {
        configurable: true,
        get: () => (options) => {
            if (!options.noInitialRun) {
                window.kveldarRuns.push(options);
                const initialized = options.onRuntimeInitialized;
                options.onRuntimeInitialized = () => {
                    initialized();
                    options.takesKeys = true;
                };
            }
            return create(options);
        },
        set: (made) => {
            create = made;
        },
    });
}

async function visit(context, url, errors, ...inits) {
    const page = await context.newPage();
    for (const init of inits) {
        await page.addInitScript(init);
    }
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(`console: ${message.text()}`);
        }
    });
    page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
    await page.goto(url);
    return page;
}

// Drops a file on the page as a file manager would; the file comes from the test's server.
async function dropFile(page, address, name) {
    await page.evaluate(
        async ({ from, as }) => {
            const blob = await (await fetch(from)).blob();
            const transfer = new DataTransfer();
            transfer.items.add(new File([blob], as));
            const options = { dataTransfer: transfer, bubbles: true, cancelable: true };
            document.body.dispatchEvent(new DragEvent('dragover', options));
            document.body.dispatchEvent(new DragEvent('drop', options));
        },
        { from: address, as: name },
    );
}

// Does what starts a new run on a page that showed one before (recordRuns), and waits until
// that run's program takes keys. The screen is no sign of it: the run before may have left
// the same picture there, and keys typed before the program is there are dropped.
async function startRun(page, action) {
    const before = await page.evaluate(() => window.kveldarRuns.length);
    await action();
    await page.waitForFunction(
        (count) => window.kveldarRuns.length > count && window.kveldarRuns.at(-1).takesKeys === true,
        before,
        { timeout: stepTimeoutMs },
    );
}

async function chooseWad(page, file) {
    await page.locator('#wad-input').setInputFiles(file);
}

async function download(page, name, into) {
    const [saved] = await Promise.all([
        page.waitForEvent('download', { timeout: stepTimeoutMs }),
        page.locator('#offers a', { hasText: name }).first().click(),
    ]);
    if (saved.suggestedFilename() !== name) {
        fail(`the download is named ${saved.suggestedFilename()}, not ${name}`);
    }
    const file = path.join(into, name);
    await saved.saveAs(file);
    return file;
}

// Types setting 0 and answers the closing waits; returns the WAD then offered, saved in into.
async function restoreWithZero(page, closing, into) {
    await page.locator('#screen').press('0');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await waitForScreen(page, closing, 'the closing screen after setting 0');
    await page.keyboard.press('Enter');
    fs.mkdirSync(into, { recursive: true });
    return download(page, 'Freedoom Phase 1.WAD', into);
}

function sameFile(a, b) {
    const size = fs.statSync(a).size;
    if (size !== fs.statSync(b).size) {
        return false;
    }
    // A chunk at a time: the padded WAD is hundreds of MB.
    const [fa, fb] = [fs.openSync(a, 'r'), fs.openSync(b, 'r')];
    const [ba, bb] = [Buffer.alloc(1 << 22), Buffer.alloc(1 << 22)];
    try {
        for (let at = 0; at < size; at += ba.length) {
            const n = fs.readSync(fa, ba, 0, ba.length, at);
            if (fs.readSync(fb, bb, 0, bb.length, at) !== n || !ba.subarray(0, n).equals(bb.subarray(0, n))) {
                return false;
            }
        }
        return true;
    } finally {
        fs.closeSync(fa);
        fs.closeSync(fb);
    }
}

function sha256(file) {
    return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

async function keptBackups(page, clear = false) {
    return page.evaluate(keptBackupDigests, clear);
}

async function expectKept(page, expected, what) {
    let kept = [];
    for (const end = Date.now() + stepTimeoutMs; Date.now() < end; await page.waitForTimeout(100)) {
        kept = await keptBackups(page);
        if (JSON.stringify(kept) === JSON.stringify(expected)) {
            return;
        }
    }
    fail(`${what}: the browser keeps the backups ${JSON.stringify(kept)}, not ${JSON.stringify(expected)}`);
}

async function expectBackupRefused(page, what) {
    const words = shortBackupRefused;
    await page.waitForFunction((w) => document.getElementById('status').textContent.startsWith(w), words,
                               { timeout: stepTimeoutMs }).catch(async () =>
        fail(`${what}: the status says "${await status(page)}", not "${words}..."`));
}

// The page's private file system stands in for the user's DOOM folder: the folder picker
// answers with its folder "doom". Once window.breakOnWrite is set, the next write of a
// whole file (KVELDAR.BAK), or with breakOnWrite 'position' the next write at a position
// (the WAD's changes going into its file), is preceded by Ctrl+C on the screen.
function pickPrivateFolder() {
    window.showDirectoryPicker = async () =>
        (await navigator.storage.getDirectory()).getDirectoryHandle('doom', { create: true });
    const write = FileSystemWritableFileStream.prototype.write;
    FileSystemWritableFileStream.prototype.write = function (data) {
        if (window.breakOnWrite && (data.position !== undefined) === (window.breakOnWrite === 'position')) {
            window.breakOnWrite = false;
            const ctrlC = { key: 'c', code: 'KeyC', ctrlKey: true, bubbles: true };
            document.getElementById('screen').dispatchEvent(new KeyboardEvent('keydown', ctrlC));
        }
        return write.call(this, data);
    };
}

// Makes the folder "doom" hold exactly these files: name -> address on the test's server.
async function fillFolder(page, files) {
    await page.evaluate(async (wanted) => {
        const root = await navigator.storage.getDirectory();
        await root.removeEntry('doom', { recursive: true }).catch(() => {});
        const folder = await root.getDirectoryHandle('doom', { create: true });
        for (const [name, from] of Object.entries(wanted)) {
            const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
            await writable.write(await (await fetch(from)).blob());
            await writable.close();
        }
    }, files);
}

// The files of the folder "doom": name -> SHA-256 in hex. A file that goes or changes
// while it is read (a writable's swap file, being aborted) shows as "changing".
async function folderDigests(page) {
    return page.evaluate(async () => {
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('doom');
        const digests = {};
        for await (const [name, handle] of folder.entries()) {
            let bytes;
            try {
                bytes = await (await handle.getFile()).arrayBuffer();
            } catch (e) {
                digests[name] = `changing (${e.name})`;
                continue;
            }
            digests[name] = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
                .map((b) => b.toString(16).padStart(2, '0'))
                .join('');
        }
        return digests;
    });
}

// Waits until the folder "doom" holds exactly the expected files (name -> SHA-256): a
// stopped run's writable may still be going away when the page says it stopped.
async function expectFolder(page, expected, what) {
    const shown = (d) =>
        Object.entries(d).sort().map(([name, digest]) => `${name} ${digest.slice(0, 12)}`).join(', ');
    let holds = '';
    for (const end = Date.now() + stepTimeoutMs; Date.now() < end; await page.waitForTimeout(100)) {
        try {
            holds = shown(await folderDigests(page));
        } catch (e) {
            holds = e.message; // the folder's listing changed while it was read
        }
        if (holds === shown(expected)) {
            return;
        }
    }
    fail(`${what}: the folder holds ${holds}, not ${shown(expected)}`);
}

// Types a setting and answers the closing waits; resolves once the page says it is done.
// sameClosing false: the closing screen is not compared.
async function runSetting(page, setting, closing, what, sameClosing = true) {
    await page.locator('#screen').press(setting);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    if (sameClosing) {
        await waitForScreen(page, closing, `the closing screen ${what}`);
    }
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /^Done/.test(document.getElementById('status').textContent));
}

// The report below the screen, for the files in dir (doom1.wad and KVELDAR.BAK, as the
// page's files stand): nine pictures, each with lines and marks on it and pixel for pixel
// kveldar-headless --pictures's, and every map's table and the episode's equal to
// kveldar-headless --report=json's; nothing of it over the screen. bigger: also click
// E1M1's picture, which then spans the report's width.
// args: more options for kveldar-headless's report (--pwad).
async function checkReport(page, dir, what, bigger = false, args = []) {
    const json = JSON.parse(execFileSync(headless, ['--report=json', ...args], { cwd: dir, encoding: 'utf8' }));
    const pictures = `${dir}-pictures`;
    fs.rmSync(pictures, { recursive: true, force: true });
    execFileSync(headless, ['--report', '--pictures', pictures, ...args], { cwd: dir });
    const pictureHash = (rgba) => crypto.createHash('sha256').update(rgba).digest('hex');
    const rows = (sides) => {
        const table = {};
        for (const name of Object.keys(sides.before.monsters)) {
            table[`monster:${name}`] = [sides.before.monsters[name], sides.now.monsters[name]];
        }
        for (const key of ['monster_total', 'hit_points', 'items', 'weapons', 'keys', 'player_starts',
                           'deathmatch_starts', 'teleport_destinations', 'barrels', 'other']) {
            table[key] = [sides.before[key], sides.now[key]];
        }
        return table;
    };
    const expected = {};
    const expectedPictures = {};
    for (const map of json.maps) {
        expected[map.map] = rows(map);
        const png = readPng(path.join(pictures, `${map.map}.png`));
        expectedPictures[map.map] = `${png.width}x${png.height} ${pictureHash(Buffer.from(png.rgba, 'base64'))}`;
    }
    expected['E1M1-E1M9'] = rows(json.episode);
    await page.waitForFunction(
        () => !document.getElementById('report').hidden &&
            document.querySelectorAll('#report figure.map canvas').length === 9,
        null, { timeout: stepTimeoutMs });
    const shown = await page.evaluate(async () => {
        const maps = {};
        for (const figure of document.querySelectorAll('#report figure.map')) {
            const table = {};
            for (const tr of figure.querySelectorAll('tr[data-key]')) {
                table[tr.dataset.key] = [...tr.querySelectorAll('td')].map((td) => Number(td.textContent));
            }
            const canvas = figure.querySelector('canvas');
            const colours = new Set();
            let picture = null;
            if (canvas) {
                const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
                for (let i = 0; i < rgba.length; i += 4) {
                    colours.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
                }
                const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', rgba));
                picture = `${canvas.width}x${canvas.height} ` +
                    [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
            }
            maps[figure.dataset.map] = { table, colours: colours.size, picture };
        }
        const screen = document.getElementById('screen').getBoundingClientRect();
        const report = document.getElementById('report').getBoundingClientRect();
        return { maps, overlap: report.top < screen.bottom };
    });
    for (const [map, table] of Object.entries(expected)) {
        if (!shown.maps[map] || JSON.stringify(shown.maps[map].table) !== JSON.stringify(table)) {
            fail(`${what}: the report's table of ${map} is ${JSON.stringify(shown.maps[map])}, ` +
                 `not kveldar-headless's ${JSON.stringify(table)}`);
        }
        // Background, the two kinds of lines, and marks.
        if (map !== 'E1M1-E1M9' && shown.maps[map].colours < 4) {
            fail(`${what}: the picture of ${map} has only ${shown.maps[map].colours} colours`);
        }
        if (map !== 'E1M1-E1M9' && shown.maps[map].picture !== expectedPictures[map]) {
            fail(`${what}: the picture of ${map} (${shown.maps[map].picture}) is not ` +
                 `kveldar-headless --pictures's (${expectedPictures[map]})`);
        }
    }
    if (shown.overlap) {
        fail(`${what}: the report reaches over the screen`);
    }
    if (bigger) {
        const picture = page.locator('#report figure[data-map="E1M1"] button.picture');
        const before = (await picture.boundingBox()).width;
        await picture.click();
        const after = (await picture.boundingBox()).width;
        if (!(after > before) || (await picture.getAttribute('aria-pressed')) !== 'true') {
            fail(`${what}: a click on E1M1's picture left it ${after} wide (${before} before)`);
        }
        await picture.click();
    }
    console.log(`${what}: the report shows nine maps, drawn and counted as kveldar-headless does`);
}

// Chooses the way to write with the keyboard alone: Tab to the radio group, an arrow key.
async function chooseWay(page, way) {
    for (let presses = 0; presses < 40; ++presses) {
        if (await page.evaluate(() => document.activeElement && document.activeElement.name === 'way')) {
            break;
        }
        await page.keyboard.press('Tab');
    }
    for (let presses = 0; presses < 3; ++presses) {
        if (await page.evaluate((w) => document.activeElement.value === w && document.activeElement.checked, way)) {
            return;
        }
        await page.keyboard.press('ArrowRight');
    }
    fail(`the keyboard did not choose "${way}"`);
}

// 9. The add-on, picked and in the folder.
async function addonRuns(context, url, errors, { title, changed, handBackup, original }) {
    const made = {};
    for (const setting of ['3', '6']) {
        const dir = path.join(scratch, `headless-addon-${setting}`);
        const screens = runHeadless(headless, dir, freedoomWad, `${setting}\r\r\r`, 0, ['--pwad']);
        made[setting] = { dir, file: path.join(dir, 'KVELDAR.WAD'), closing: readPng(screens.at(-1)) };
        if (sha256(path.join(dir, 'doom1.wad')) !== original) {
            fail('kveldar-headless --pwad changed the WAD');
        }
    }

    // Picked: the changed WAD of the first visit, with the backup the browser keeps for it.
    let page = await visit(context, url, errors, recordRuns);
    await expectKept(page, [sha256(handBackup)], 'before the add-on');
    await startRun(page, () => chooseWad(page, changed));
    await waitForScreen(page, title, 'the title before the add-on is chosen');
    await startRun(page, () => chooseWay(page, 'addon'));
    if (!(await page.evaluate(() => document.activeElement.value === 'addon'))) {
        fail('choosing the add-on at the menu took the focus from the choice');
    }
    await page.waitForFunction(() => /for an add-on: type/.test(document.getElementById('status').textContent));
    await waitForScreen(page, title, 'the title of the add-on run');
    const changedBefore = sha256(changed);
    await runSetting(page, '3', made['3'].closing, 'of the picked add-on');
    if (JSON.stringify(await offeredNames(page)) !== '["KVELDAR.WAD"]') {
        fail(`the add-on run offered ${await offeredNames(page)}, not KVELDAR.WAD alone`);
    }
    const addon = await download(page, 'KVELDAR.WAD', fs.mkdtempSync(path.join(scratch, 'addon-download-')));
    if (!sameFile(addon, made['3'].file)) {
        fail('the KVELDAR.WAD offered is not kveldar-headless --pwad\'s');
    }
    if (sha256(changed) !== changedBefore) {
        fail('the add-on run changed the picked WAD');
    }
    // The report over the same files: the changed WAD, the kept backup, the add-on.
    const reportDir = path.join(scratch, 'addon-picked');
    fs.mkdirSync(reportDir, { recursive: true });
    fs.copyFileSync(changed, path.join(reportDir, 'doom1.wad'));
    fs.copyFileSync(handBackup, path.join(reportDir, 'KVELDAR.BAK'));
    fs.copyFileSync(made['3'].file, path.join(reportDir, 'KVELDAR.WAD'));
    await checkReport(page, reportDir, 'after the picked add-on', false, ['--pwad']);
    console.log(`picked add-on: "${await status(page)}"; KVELDAR.WAD is kveldar-headless --pwad's`);
    await page.close();

    // In the folder.
    page = await visit(context, url, errors, pickPrivateFolder, recordRuns);
    await fillFolder(page, { 'DOOM.WAD': '/files/freedoom1.wad' });
    await chooseWay(page, 'addon');
    await startRun(page, () => page.locator('#folder-button').click());
    await waitForScreen(page, title, 'the title of the add-on in the folder');
    await page.evaluate(() => {
        window.breakOnWrite = 'file';
    });
    await page.locator('#screen').press('3');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /Ctrl\+C/.test(document.getElementById('status').textContent));
    if (await page.evaluate(() => window.breakOnWrite)) {
        fail('KVELDAR.WAD was never written, so Ctrl+C did not come while it was');
    }
    await expectFolder(page, { 'DOOM.WAD': original }, 'after Ctrl+C while KVELDAR.WAD was written');
    console.log(`folder add-on: Ctrl+C while KVELDAR.WAD is written: "${await status(page)}"`);
    for (const setting of ['3', '6']) {
        await startRun(page, () => page.locator('#again-button').click());
        await waitForScreen(page, title, `the title before the add-on of ${setting}`);
        await runSetting(page, setting, made[setting].closing, `of the add-on of ${setting} in the folder`);
        await expectFolder(page, { 'DOOM.WAD': original, 'KVELDAR.WAD': sha256(made[setting].file) },
                           `after the add-on of ${setting} in the folder`);
    }
    await checkReport(page, made['6'].dir, 'after the add-on in the folder', false, ['--pwad']);
    console.log(`folder add-on: "${await status(page)}"; KVELDAR.WAD is kveldar-headless --pwad's, DOOM.WAD as it was`);
    await startRun(page, () => page.locator('#again-button').click());
    await waitForScreen(page, title, 'the title before the add-on is removed');
    await runSetting(page, '0', null, 'of setting 0 for the add-on', false);
    await expectFolder(page, { 'DOOM.WAD': original }, 'after setting 0 removed the add-on');
    console.log(`folder add-on, setting 0: "${await status(page)}"`);

    // Someone else's KVELDAR.WAD.
    await fillFolder(page, { 'DOOM.WAD': '/files/freedoom1.wad', 'KVELDAR.WAD': '/files/freedoom1.wad' });
    await page.locator('#again-button').click();
    const foreign = 'Error: KVELDAR.WAD was not made by KVELDAR: it was left alone.';
    await page.waitForFunction((w) => document.getElementById('status').textContent.includes(w), foreign)
        .catch(async () => fail(`someone else's KVELDAR.WAD: the status says "${await status(page)}"`));
    await expectFolder(page, { 'DOOM.WAD': original, 'KVELDAR.WAD': original }, 'after someone else\'s KVELDAR.WAD');
    console.log(`folder add-on, someone else's KVELDAR.WAD: "${await status(page)}"`);
    await page.close();
}

async function main() {
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(scratch, { recursive: true });

    // The WAD under a name of the user's own, in the user's letter case.
    const userDir = path.join(scratch, 'user');
    fs.mkdirSync(userDir);
    const userWad = path.join(userDir, 'Freedoom Phase 1.WAD');
    fs.copyFileSync(freedoomWad, userWad);

    const expected = path.join(scratch, 'headless');
    const screens = runHeadless(headless, expected, freedoomWad, '7\b\0H5\r\r\r');
    const title = readPng(screens[0]);
    const closing = readPng(screens[screens.length - 1]);

    const { server, url } = await serve(webDir, path.join(scratch, 'site'));
    fs.mkdirSync(path.join(scratch, 'site', 'files'));
    fs.copyFileSync(freedoomWad, path.join(scratch, 'site', 'files', 'freedoom1.wad'));
    const context = await launch(driverDir, chromiumPath, path.join(scratch, 'profile'));
    const errors = [];
    try {
        // 1. The first visit.
        let page = await visit(context, url, errors);
        await chooseWad(page, userWad);
        const shown = await waitForScreen(page, title, 'the title');
        console.log(`title: canvas ${shown.width}x${shown.height} in a ${shown.boxWidth}x${shown.boxHeight} box`);
        if (Math.abs(shown.boxWidth * 3 - shown.boxHeight * 4) > 4) {
            fail('the screen is not shown at 4:3');
        }
        await page.locator('#screen').press('7');
        await page.keyboard.press('Backspace');
        await page.keyboard.press('ArrowUp');
        await page.keyboard.type('5');
        await page.keyboard.press('Enter');
        await page.keyboard.press('Enter');
        await waitForScreen(page, closing, 'the closing screen');
        await page.keyboard.press('Enter');
        const changed = await download(page, 'Freedoom Phase 1.WAD', scratch);
        if (!sameFile(changed, path.join(expected, 'doom1.wad'))) {
            fail('the downloaded WAD differs from what kveldar-headless leaves');
        }
        const backup = await download(page, 'KVELDAR.BAK', scratch);
        if (!sameFile(backup, path.join(expected, 'KVELDAR.BAK'))) {
            fail('the downloaded KVELDAR.BAK differs from kveldar-headless\'s');
        }
        console.log('first visit: the changed WAD and KVELDAR.BAK are kveldar-headless\'s');
        await checkReport(page, expected, 'after the first run', true);
        if (await page.locator('#keypad').isVisible()) {
            fail('the keypad shows beside a keyboard');
        }
        // The screens send the user to KVELDAR.DOC: one click away, shown as a page.
        const [manual] = await Promise.all([
            context.waitForEvent('page'),
            page.locator('a', { hasText: 'KVELDAR.DOC' }).click(),
        ]);
        await manual.waitForLoadState();
        const doc = fs.readFileSync(new URL('../../KVELDAR.DOC', import.meta.url), 'latin1');
        if ((await manual.title()) !== 'KVELDAR.DOC' ||
            (await manual.locator('pre').textContent()) !== doc.replace(/\r\n/g, '\n')) {
            fail('the page\'s link does not show KVELDAR.DOC as it is');
        }
        await manual.close();
        await page.close();

        // 2. The second visit: the changed WAD, setting 0.
        page = await visit(context, url, errors);
        await chooseWad(page, changed);
        await waitForScreen(page, title, 'the title on the second visit');
        await checkReport(page, expected, 'on loading the changed WAD with its kept backup');
        const restored = await restoreWithZero(page, closing, path.join(scratch, 'second'));
        if (!sameFile(restored, freedoomWad)) {
            fail('setting 0 on the second visit did not restore the original WAD');
        }
        console.log('second visit: setting 0 restored the original from the kept backup');
        await page.close();

        // 2b. A KVELDAR.BAK given by hand over one the browser made from changed maps.
        const sixth = path.join(scratch, 'headless-6');
        runHeadless(headless, sixth, freedoomWad, '6\r\r\r');
        const handDir = path.join(scratch, 'hand');
        fs.mkdirSync(handDir);
        const changedSix = path.join(handDir, 'Freedoom Phase 1.WAD');
        fs.copyFileSync(path.join(sixth, 'doom1.wad'), changedSix);
        const handBackup = path.join(handDir, 'KVELDAR.BAK');
        fs.copyFileSync(path.join(sixth, 'KVELDAR.BAK'), handBackup);
        const otherBackup = otherWadsBackup(handBackup, path.join(scratch, 'other'));
        for (const backupFirst of [true, false]) {
            const order = backupFirst ? 'KVELDAR.BAK, then the WAD' : 'the WAD, then KVELDAR.BAK';
            page = await visit(context, url, errors, recordRuns);
            await keptBackups(page, true);
            // The page keeps a backup of the changed maps, as when the WAD is chosen alone.
            await startRun(page, () => chooseWad(page, changedSix));
            await waitForScreen(page, title, 'the title of the changed WAD alone');
            const made = await keptBackups(page);
            if (made.length !== 1 || made[0] === sha256(handBackup)) {
                fail(`the changed WAD alone left the backups ${JSON.stringify(made)} in the browser`);
            }
            if (backupFirst) {
                await page.close();
                page = await visit(context, url, errors, recordRuns);
                await page.locator('#backup-input').setInputFiles(handBackup);
                await page.waitForFunction(() => /now choose the WAD/.test(document.getElementById('status').textContent));
                await startRun(page, () => chooseWad(page, changedSix));
            } else {
                await startRun(page, () => page.locator('#backup-input').setInputFiles(handBackup));
            }
            await page.waitForFunction(() =>
                /KVELDAR.BAK you loaded: type/.test(document.getElementById('status').textContent));
            await expectKept(page, [sha256(handBackup)], `${order}, before any setting`);
            await waitForScreen(page, title, `the title with ${order}`);
            const fromHand = await restoreWithZero(page, closing, path.join(scratch, `hand-${backupFirst}`));
            if (!sameFile(fromHand, freedoomWad)) {
                fail(`${order}: setting 0 did not restore the original WAD`);
            }
            await expectKept(page, [sha256(handBackup)], `${order}, after setting 0`);
            // Another WAD's KVELDAR.BAK, given now: the run on screen stays, nothing is kept.
            if (backupFirst) {
                await page.locator('#backup-input').setInputFiles(otherBackup);
            } else {
                await page.close();
                page = await visit(context, url, errors, recordRuns);
                await page.locator('#backup-input').setInputFiles(otherBackup);
                await page.waitForFunction(() => /now choose the WAD/.test(document.getElementById('status').textContent));
                await startRun(page, () => chooseWad(page, changedSix));
            }
            await expectBackupRefused(page, `another WAD's KVELDAR.BAK (${order})`);
            await expectKept(page, [sha256(handBackup)], `after another WAD's KVELDAR.BAK (${order})`);
            console.log(`${order}: setting 0 restored the original, the browser keeps the one given; ` +
                        `another WAD's: "${await status(page)}"`);
            await page.close();
        }

        // 3. Dropped on the page, then Ctrl+C at the menu.
        page = await visit(context, url, errors);
        await dropFile(page, '/files/freedoom1.wad', 'DOOM1.WAD');
        await waitForScreen(page, title, 'the title of a dropped WAD');
        await page.locator('#screen').press('Control+c');
        await page.waitForFunction(() => /Ctrl\+C/.test(document.getElementById('status').textContent));
        await page.keyboard.press('Enter'); // nothing may happen now
        if ((await offeredNames(page)).length !== 0) {
            fail(`Ctrl+C left something to download: ${await offeredNames(page)}`);
        }
        console.log(`Ctrl+C: "${await status(page)}", nothing offered`);
        await page.close();

        // 4. A browser that keeps nothing.
        page = await visit(context, url, errors, refuseStorage);
        await page.locator('#storage-note').waitFor({ state: 'visible', timeout: stepTimeoutMs });
        await chooseWad(page, userWad);
        await waitForScreen(page, title, 'the title without storage');
        fs.mkdirSync(path.join(scratch, 'private'));
        const handKept = await download(page, 'KVELDAR.BAK', path.join(scratch, 'private'));
        if (!sameFile(handKept, path.join(expected, 'KVELDAR.BAK'))) {
            fail('without storage, the KVELDAR.BAK offered at the menu is not kveldar-headless\'s');
        }
        await page.close();
        page = await visit(context, url, errors, refuseStorage, recordRuns);
        await chooseWad(page, changed);
        // The run of the WAD alone starts before the backup replaces it.
        await waitForScreen(page, title, 'the title before the backup is loaded');
        await startRun(page, () => page.locator('#backup-input').setInputFiles(handKept));
        // The run started again with the backup, and the page says so.
        await page.waitForFunction(() =>
            /KVELDAR.BAK you loaded/.test(document.getElementById('status').textContent));
        await waitForScreen(page, title, 'the title with the backup loaded by hand');
        const shownConsole = await page.evaluate(() => {
            const runs = window.kveldarRuns;
            runs[runs.length - 2].printErr('from the replaced run');
            runs[runs.length - 1].printErr('from the run on screen');
            return document.getElementById('console').textContent;
        });
        if (shownConsole.includes('replaced') || !shownConsole.includes('on screen')) {
            fail(`the page's console after both runs wrote to it: "${shownConsole}"`);
        }
        const byHand = await restoreWithZero(page, closing, path.join(scratch, 'private'));
        if (!sameFile(byHand, freedoomWad)) {
            fail('the backup loaded by hand did not restore the original WAD');
        }
        console.log('without storage: KVELDAR.BAK offered at the menu; loaded by hand, it restores');
        await page.close();

        // 5. A DOOM II WAD.
        const refusal = runHeadless(headless, path.join(scratch, 'doom2'), doom2Wad, '\r', 1);
        page = await visit(context, url, errors);
        await chooseWad(page, doom2Wad);
        await waitForScreen(page, readPng(refusal[refusal.length - 1]), 'the refusal of a DOOM II WAD');
        await page.waitForFunction(() =>
            /no map E1M1 to E1M9.*Nothing to download/.test(document.getElementById('status').textContent));
        if ((await offeredNames(page)).length !== 0) {
            fail(`a refused WAD left something to download: ${await offeredNames(page)}`);
        }
        const words = await page.locator('#screen-words').textContent();
        if (!/Error: this WAD holds no map E1M1 to E1M9/.test(words)) {
            fail(`the screen's text lacks the refusal: "${words}"`);
        }
        console.log(`DOOM II WAD: "${await status(page)}", nothing offered`);
        await page.close();

        // 7. The user's own folder.
        const third = path.join(scratch, 'headless-3');
        const thirdScreens = runHeadless(headless, third, freedoomWad, '3\r\r\r');
        const thirdClosing = readPng(thirdScreens[thirdScreens.length - 1]);
        fs.copyFileSync(path.join(third, 'doom1.wad'), path.join(scratch, 'site', 'files', 'changed.wad'));
        fs.copyFileSync(path.join(third, 'KVELDAR.BAK'), path.join(scratch, 'site', 'files', 'KVELDAR.BAK'));
        const original = sha256(freedoomWad);
        const changedInPlace = sha256(path.join(third, 'doom1.wad'));
        const headlessBackup = sha256(path.join(third, 'KVELDAR.BAK'));

        page = await visit(context, url, errors, pickPrivateFolder, recordRuns);
        // A folder without a WAD: the program's own words for it, as the host programs
        // write them, and nothing made there.
        await fillFolder(page, { 'readme.txt': '/files/KVELDAR.BAK' });
        await page.locator('#folder-button').click();
        const noWad = 'No WAD in doom (looked for doom1.wad, then doom.wad, in any letter case): ' +
            'open the folder your DOOM WAD is in.';
        await page.waitForFunction((words) => document.getElementById('status').textContent === words,
                                   noWad, { timeout: stepTimeoutMs }).catch(async () =>
            fail(`a folder without a WAD: the status says "${await status(page)}", not "${noWad}"`));
        await expectFolder(page, { 'readme.txt': headlessBackup }, 'after a run in a folder without a WAD');
        console.log(`folder without a WAD: "${await status(page)}"`);
        await fillFolder(page, { 'DOOM.WAD': '/files/freedoom1.wad' });
        await page.evaluate(() => {
            window.breakOnWrite = 'file';
        });
        await page.locator('#folder-button').click();
        await page.waitForFunction(() => /Ctrl\+C/.test(document.getElementById('status').textContent));
        if (await page.evaluate(() => window.breakOnWrite)) {
            fail('KVELDAR.BAK was never written, so Ctrl+C did not come while it was');
        }
        await expectFolder(page, { 'DOOM.WAD': original }, 'after Ctrl+C while KVELDAR.BAK was written');
        console.log(`folder: Ctrl+C while KVELDAR.BAK is written: "${await status(page)}"`);
        await startRun(page, () => page.locator('#folder-button').click());
        await waitForScreen(page, title, 'the title in the folder');
        await runSetting(page, '3', thirdClosing, 'in the folder');
        await expectFolder(page, { 'DOOM.WAD': changedInPlace, 'KVELDAR.BAK': headlessBackup },
                     'after setting 3 in the folder');
        if ((await offeredNames(page)).length !== 0) {
            fail(`the folder's run offered downloads: ${await offeredNames(page)}`);
        }
        console.log(`folder: "${await status(page)}"; DOOM.WAD and KVELDAR.BAK are kveldar-headless's`);
        await checkReport(page, third, 'after setting 3 in the folder');
        await page.close();

        page = await visit(context, url, errors, pickPrivateFolder, recordRuns);
        await startRun(page, () => page.locator('#again-button', { hasText: 'Open doom again' }).click());
        await waitForScreen(page, title, 'the title in the remembered folder');
        await runSetting(page, '0', thirdClosing, 'after setting 0 in the folder');
        await expectFolder(page, { 'DOOM.WAD': original, 'KVELDAR.BAK': headlessBackup },
                     'after setting 0 on the next visit');
        console.log('folder, next visit: the folder offered again; setting 0 restored DOOM.WAD');

        await fillFolder(page, { 'DOOM.WAD': '/files/changed.wad', 'KVELDAR.BAK': '/files/KVELDAR.BAK' });
        await startRun(page, () => page.locator('#again-button').click());
        await waitForScreen(page, title, 'the title beside kveldar-headless\'s files');
        await page.locator('#screen').press('Control+c');
        await page.waitForFunction(() => /Ctrl\+C/.test(document.getElementById('status').textContent));
        await expectFolder(page, { 'DOOM.WAD': changedInPlace, 'KVELDAR.BAK': headlessBackup },
                     'after Ctrl+C');
        await startRun(page, () => page.locator('#again-button').click());
        await waitForScreen(page, title, 'the title before Ctrl+C while the WAD is written');
        await page.evaluate(() => {
            window.breakOnWrite = 'position';
        });
        await page.locator('#screen').press('0');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => /Ctrl\+C/.test(document.getElementById('status').textContent));
        if (await page.evaluate(() => window.breakOnWrite)) {
            fail('the WAD was never written, so Ctrl+C did not come while it was');
        }
        await expectFolder(page, { 'DOOM.WAD': changedInPlace, 'KVELDAR.BAK': headlessBackup },
                     'after Ctrl+C while the WAD was written');
        console.log(`folder: Ctrl+C while the WAD is written: "${await status(page)}"`);
        await startRun(page, () => page.locator('#again-button').click());
        await waitForScreen(page, title, 'the title after Ctrl+C');
        await runSetting(page, '0', thirdClosing, 'with kveldar-headless\'s KVELDAR.BAK');
        await expectFolder(page, { 'DOOM.WAD': original, 'KVELDAR.BAK': headlessBackup },
                     'after setting 0 with kveldar-headless\'s KVELDAR.BAK');
        console.log('folder: Ctrl+C left both files; kveldar-headless\'s KVELDAR.BAK restores the WAD');
        await page.close();

        // 8. A WAD padded to 320 MB, kept sparse on disk.
        const paddedBytes = 320 * 1024 * 1024;
        const padded = path.join(scratch, 'padded', 'doom1.wad');
        const paddedUser = path.join(scratch, 'padded-user', 'padded.wad');
        for (const file of [padded, paddedUser]) {
            fs.mkdirSync(path.dirname(file), { recursive: true });
            fs.copyFileSync(freedoomWad, file);
            fs.truncateSync(file, paddedBytes);
        }
        execFileSync(headless, [padded], {
            cwd: path.dirname(padded),
            input: '3\r\r\r',
            stdio: ['pipe', 'ignore', 'ignore'],
        });
        page = await visit(context, url, errors);
        await chooseWad(page, paddedUser);
        await waitForScreen(page, title, 'the title of the padded WAD');
        await runSetting(page, '3', thirdClosing, 'of the padded WAD');
        const [saved] = await Promise.all([
            page.waitForEvent('download', { timeout: stepTimeoutMs }),
            page.locator('#offers a', { hasText: 'padded.wad' }).first().click(),
        ]);
        const paddedDownload = await saved.path();
        if (!sameFile(paddedDownload, padded)) {
            fail('the padded WAD\'s download differs from kveldar-headless\'s result');
        }
        await saved.delete();
        console.log('padded WAD: the download is kveldar-headless\'s result');
        await page.close();

        await addonRuns(context, url, errors, { title, changed, handBackup, original });
    } finally {
        await context.close();
    }

    // 6. A phone.
    const phone = await launch(driverDir, chromiumPath, path.join(scratch, 'phone-profile'), true);
    try {
        const page = await visit(phone, url, errors);
        await chooseWad(page, userWad);
        await waitForScreen(page, title, 'the title on a phone');
        for (const key of ['5', '\u232b', '-', '1', 'Enter', 'Enter']) {
            await page.locator('#keypad button', { hasText: key }).first().tap();
        }
        await waitForScreen(page, closing, 'the closing screen on a phone');
        await page.locator('#keypad button', { hasText: 'Enter' }).tap();
        const tapped = await download(page, 'Freedoom Phase 1.WAD', path.join(scratch, 'phone'));
        if (!sameFile(tapped, path.join(expected, 'doom1.wad'))) {
            fail('the keypad\'s keys did not give the WAD of the same setting typed');
        }
        console.log('phone: the keypad\'s keys give the same WAD');
        await checkReport(page, expected, 'on a phone', true);
    } finally {
        await phone.close();
        server.kill();
    }
    if (errors.length > 0) {
        fail(`the browser reported errors:\n${errors.join('\n')}`);
    }
    console.log('web page test passed');
}

main().catch((e) => {
    console.error(e.stack);
    process.exit(1);
});
