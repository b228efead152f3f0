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
// 3. Ctrl+C at the menu: the run stops and nothing is offered.
// No visit may log an error in the console.
//
//   node web_test.mjs WEB_DIR KVELDAR_HEADLESS FREEDOOM_WAD SCRATCH_DIR DRIVER_DIR CHROMIUM
//
// DRIVER_DIR holds the node_modules that npm ci made from tests/web/package-lock.json.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const [webDir, headless, freedoomWad, scratch, driverDir, chromiumPath] = process.argv
    .slice(2)
    .map((a) => path.resolve(a));
const { chromium } = createRequire(path.join(driverDir, 'package.json'))('playwright-core');
const stepTimeoutMs = 20000;

function fail(message) {
    throw new Error(message);
}

// ---- The headless program's answer -------------------------------------------------------

// Runs kveldar-headless on a copy of the WAD with the given key bytes, in dir.
function runHeadless(dir, wad, keys) {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    fs.copyFileSync(wad, path.join(dir, 'doom1.wad'));
    try {
        execFileSync(headless, [], { cwd: dir, input: Buffer.from(keys, 'binary'), stdio: ['pipe', 'ignore', 'ignore'] });
    } catch (e) {
        fail(`kveldar-headless failed: ${e.message}`);
    }
    return dir;
}

// Decodes the 8-bit indexed PNGs kveldar-headless writes into { width, height, rgba }.
function readPng(file) {
    const bytes = fs.readFileSync(file);
    let width = 0;
    let height = 0;
    let palette = null;
    const data = [];
    for (let at = 8; at < bytes.length; ) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[9] !== 3) {
                fail(`${file}: not an 8-bit indexed PNG`);
            }
        } else if (type === 'PLTE') {
            palette = body;
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const indices = new Uint8Array(width * height);
    const previous = new Uint8Array(width);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (width + 1)];
        const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
        const out = indices.subarray(y * width, (y + 1) * width);
        for (let x = 0; x < width; ++x) {
            const a = x > 0 ? out[x - 1] : 0;
            const b = y > 0 ? previous[x] : 0;
            const c = x > 0 && y > 0 ? previous[x - 1] : 0;
            let predicted = 0;
            if (filter === 1) predicted = a;
            else if (filter === 2) predicted = b;
            else if (filter === 3) predicted = (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - b);
                const pc = Math.abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[x] = (line[x] + predicted) & 255;
        }
        previous.set(out);
    }
    const rgba = new Uint8Array(4 * width * height);
    for (let i = 0; i < width * height; ++i) {
        rgba.set(palette.subarray(3 * indices[i], 3 * indices[i] + 3), 4 * i);
        rgba[4 * i + 3] = 255;
    }
    return { width, height, rgba: Buffer.from(rgba).toString('base64') };
}

// ---- The page -----------------------------------------------------------------------------

// Serves the folder below a subfolder of its own with python3 -m http.server; resolves
// with the page's address.
function serve(siteDir) {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'], {
        cwd: siteDir,
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    return new Promise((resolve, reject) => {
        let said = '';
        server.stdout.on('data', (chunk) => {
            said += chunk;
            const port = /port (\d+)/.exec(said);
            if (port) {
                resolve({ server, url: `http://127.0.0.1:${port[1]}/kveldar/` });
            }
        });
        server.on('exit', (status) => reject(new Error(`http.server ended (${status})`)));
    });
}

// Waits until the canvas shows the picture: each of its pixels is the picture's pixel
// blown up by the canvas's whole factors. Returns the canvas's size and its box on the page.
async function waitForScreen(page, picture, what) {
    try {
        const handle = await page.waitForFunction(
            ({ width, height, rgba }) => {
                const canvas = document.getElementById('screen');
                if (canvas.width % width !== 0 || canvas.height % height !== 0) {
                    return false;
                }
                const across = canvas.width / width;
                const down = canvas.height / height;
                const expected = Uint8Array.from(atob(rgba), (c) => c.charCodeAt(0));
                const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
                for (let y = 0; y < canvas.height; ++y) {
                    for (let x = 0; x < canvas.width; ++x) {
                        const at = 4 * (y * canvas.width + x);
                        const from = 4 * (Math.floor(y / down) * width + Math.floor(x / across));
                        for (let c = 0; c < 4; ++c) {
                            if (shown[at + c] !== expected[from + c]) {
                                return false;
                            }
                        }
                    }
                }
                const box = canvas.getBoundingClientRect();
                return { width: canvas.width, height: canvas.height, boxWidth: box.width, boxHeight: box.height };
            },
            picture,
            { polling: 100, timeout: stepTimeoutMs },
        );
        return await handle.jsonValue();
    } catch (e) {
        fail(`the canvas never showed ${what}: ${e.message}`);
    }
}

async function status(page) {
    return page.locator('#status').textContent();
}

async function offeredNames(page) {
    return page.locator('#offers a').evaluateAll((links) => links.map((a) => a.download));
}

// Opens the page in a new tab, as a new visit, watching its console.
async function visit(context, url, errors) {
    const page = await context.newPage();
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(`console: ${message.text()}`);
        }
    });
    page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
    await page.goto(url);
    return page;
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

function sameFile(a, b) {
    return fs.readFileSync(a).equals(fs.readFileSync(b));
}

async function main() {
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(scratch, { recursive: true });

    // The WAD under a name of the user's own, in the user's letter case.
    const userDir = path.join(scratch, 'user');
    fs.mkdirSync(userDir);
    const userWad = path.join(userDir, 'Freedoom Phase 1.WAD');
    fs.copyFileSync(freedoomWad, userWad);

    const keys = '7\b\0H5\r\r\r';
    const expected = runHeadless(path.join(scratch, 'headless'), freedoomWad, keys);
    const screens = fs.readdirSync(expected).filter((f) => f.startsWith('screen-')).sort();
    const title = readPng(path.join(expected, screens[0]));
    const closing = readPng(path.join(expected, screens[screens.length - 1]));

    const site = path.join(scratch, 'site');
    fs.cpSync(webDir, path.join(site, 'kveldar'), { recursive: true });
    const { server, url } = await serve(site);
    const context = await chromium.launchPersistentContext(path.join(scratch, 'profile'), {
        executablePath: chromiumPath,
        headless: true,
        acceptDownloads: true,
        viewport: { width: 1280, height: 960 },
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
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
        await page.close();

        // 2. The second visit: the changed WAD, setting 0.
        page = await visit(context, url, errors);
        await chooseWad(page, changed);
        await waitForScreen(page, title, 'the title on the second visit');
        await page.locator('#screen').press('0');
        await page.keyboard.press('Enter');
        await page.keyboard.press('Enter');
        await waitForScreen(page, closing, 'the closing screen on the second visit');
        await page.keyboard.press('Enter');
        fs.mkdirSync(path.join(scratch, 'second'));
        const restored = await download(page, 'Freedoom Phase 1.WAD', path.join(scratch, 'second'));
        if (!sameFile(restored, freedoomWad)) {
            fail('setting 0 on the second visit did not restore the original WAD');
        }
        console.log('second visit: setting 0 restored the original from the kept backup');
        await page.close();

        // 3. Ctrl+C at the menu.
        page = await visit(context, url, errors);
        await chooseWad(page, userWad);
        await waitForScreen(page, title, 'the title before Ctrl+C');
        await page.locator('#screen').press('Control+c');
        await page.waitForFunction(() => /Ctrl\+C/.test(document.getElementById('status').textContent));
        await page.keyboard.press('Enter'); // nothing may happen now
        if ((await offeredNames(page)).length !== 0) {
            fail(`Ctrl+C left something to download: ${await offeredNames(page)}`);
        }
        console.log(`Ctrl+C: "${await status(page)}", nothing offered`);
        await page.close();
    } finally {
        await context.close();
        server.kill();
    }
    if (errors.length > 0) {
        fail(`the browser reported errors:\n${errors.join('\n')}`);
    }
    console.log('web page test passed');
}

main().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
