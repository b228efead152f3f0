// How long the page takes to write a run's result into the user's folder, for the Freedoom
// WAD and for the same WAD padded to 400 MB (after its directory): from the Enter after the
// number (setting 3) to the last file written, a run in place (KVELDAR.BAK, then the WAD's
// changed ranges) beside an add-on run (KVELDAR.WAD), as the page's own clock
// (performance.now) tells. A file is written when its writable stream's close() resolves:
// only then does the browser put it in place of the old one. The folder is one of the
// page's private file system, handed to the page as the picked one (as the web test does),
// filled anew before each visit so that every run in place is a first run.
//
//   node bench/web_write.mjs WEB_DIR FREEDOOM_WAD SCRATCH_DIR DRIVER_DIR CHROMIUM [RUNS]
import fs from 'node:fs';
import path from 'node:path';

import { launch, serve, stepTimeoutMs } from '../tests/web/driver.mjs';

const args = process.argv.slice(2);
const [webDir, freedoomWad, scratch, driverDir, chromiumPath] = args.slice(0, 5).map((a) => path.resolve(a));
const runs = Number(args[5] || 5);
const paddedBytes = 400 * 1024 * 1024;

const { server, url } = await serve(webDir, path.join(scratch, 'site'));
const files = path.join(scratch, 'site', 'files');
fs.mkdirSync(files);
fs.copyFileSync(freedoomWad, path.join(files, 'freedoom.wad'));
fs.copyFileSync(freedoomWad, path.join(files, 'padded.wad'));
fs.truncateSync(path.join(files, 'padded.wad'), paddedBytes);

const context = await launch(driverDir, chromiumPath, path.join(scratch, 'profile'));
// The picked folder is "doom" of the private file system; the Enter after the number and
// each writable's close are noted.
await context.addInitScript(() => {
    window.showDirectoryPicker = async () =>
        (await navigator.storage.getDirectory()).getDirectoryHandle('doom', { create: true });
    window.benchTimes = { entered: 0, closed: [] };
    document.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && !window.benchTimes.entered) {
            window.benchTimes.entered = performance.now();
        }
    }, true);
    const close = FileSystemWritableFileStream.prototype.close;
    FileSystemWritableFileStream.prototype.close = async function (...rest) {
        const result = await close.apply(this, rest);
        window.benchTimes.closed.push(performance.now());
        return result;
    };
});

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// One visit: the folder holds the WAD as DOOM.WAD alone; the run types 3 and Enter and is
// timed to its last close (files: how many files it writes).
async function visit(wadAddress, addon, files) {
    const page = await context.newPage();
    await page.goto(url);
    await page.evaluate(async (from) => {
        const root = await navigator.storage.getDirectory();
        await root.removeEntry('doom', { recursive: true }).catch(() => {});
        const folder = await root.getDirectoryHandle('doom', { create: true });
        const writable = await (await folder.getFileHandle('DOOM.WAD', { create: true })).createWritable();
        await writable.write(await (await fetch(from)).blob());
        await writable.close();
        window.benchTimes.closed = [];
    }, wadAddress);
    if (addon) {
        await page.locator('input[name="way"][value="addon"]').check();
    }
    await page.locator('#folder-button').click();
    await page.waitForFunction(() => /type on the screen/.test(document.getElementById('status').textContent));
    await page.waitForTimeout(1000); // the title and menu long done
    await page.locator('#screen').press('3');
    await page.keyboard.press('Enter');
    // A light poll (a number read, no canvas), every half second.
    await page.waitForFunction((n) => window.benchTimes.closed.length >= n, files,
                               { polling: 500, timeout: stepTimeoutMs });
    const { entered, closed } = await page.evaluate(() => window.benchTimes);
    await page.close();
    return closed[closed.length - 1] - entered;
}

try {
    for (const [what, address] of [['the Freedoom WAD', '/files/freedoom.wad'],
                                   [`the same WAD padded to ${paddedBytes / 1048576} MiB`, '/files/padded.wad']]) {
        const inPlace = [];
        const addon = [];
        for (let i = 0; i < runs; ++i) {
            inPlace.push(await visit(address, false, 2));
            addon.push(await visit(address, true, 1));
        }
        const shown = (times) => `median ${median(times).toFixed(0)} ms (fastest ${Math.min(...times).toFixed(0)}, ` +
            `slowest ${Math.max(...times).toFixed(0)})`;
        console.log(`${what}, in the folder, from the Enter after setting 3 to the last file written, ` +
                    `${runs} visits each: the add-on (KVELDAR.WAD) ${shown(addon)}; in place ` +
                    `(KVELDAR.BAK and the WAD) ${shown(inPlace)}`);
    }
} finally {
    await context.close();
    server.kill();
    fs.rmSync(files, { recursive: true, force: true });
}
