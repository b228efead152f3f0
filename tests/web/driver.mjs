// What the web test and the web benchmark share: kveldar-headless's answer for some keys,
// its PNG screens, the page served by a plain static server, Debian's Chromium driven by
// playwright-core, and a wait for the canvas to show a given screen.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

// How long one step may take: generous, for a machine busy with other work (a parallel
// test run); a step that never comes still fails well inside the test's time limit.
export const stepTimeoutMs = 60000;

export function fail(message) {
    throw new Error(message);
}

// Runs kveldar-headless on a copy of the WAD (as doom1.wad) with the given key bytes and
// options (args), in a fresh dir, and checks its exit status. Returns the screens it wrote,
// oldest first.
export function runHeadless(headless, dir, wad, keys, expectedStatus = 0, args = []) {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    fs.copyFileSync(wad, path.join(dir, 'doom1.wad'));
    let status = 0;
    try {
        execFileSync(headless, args, {
            cwd: dir,
            input: Buffer.from(keys, 'binary'),
            stdio: ['pipe', 'ignore', 'ignore'],
        });
    } catch (e) {
        status = e.status;
    }
    if (status !== expectedStatus) {
        fail(`kveldar-headless ended with status ${status}, not ${expectedStatus}`);
    }
    return fs
        .readdirSync(dir)
        .filter((f) => /^screen-\d+\.png$/.test(f))
        .sort()
        .map((f) => path.join(dir, f));
}

// Empties the scratch folder and runs kveldar-headless there on the WAD with setting 3 (and
// the closing keys). Returns its folder (doom1.wad and KVELDAR.BAK as it left them) and its
// title and closing screens (readPng).
export function settingThree(headless, scratch, wad) {
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(scratch, { recursive: true });
    const expected = path.join(scratch, 'headless');
    const screens = runHeadless(headless, expected, wad, '3\r\r\r');
    return { expected, title: readPng(screens[0]), closing: readPng(screens[screens.length - 1]) };
}

// Decodes an 8-bit indexed PNG (as kveldar-headless writes them) into
// { width, height, rgba } with the RGBA bytes in base64, ready to hand to the page.
export function readPng(file) {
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
            if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) {
                fail(`${file}: not an 8-bit indexed PNG without interlacing`);
            }
        } else if (type === 'PLTE') {
            palette = body;
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    // Each row starts with its filter type; the filters predict a byte from its left (a),
    // upper (b) and upper-left (c) neighbours.
    const raw = zlib.inflateSync(Buffer.concat(data));
    const indices = new Uint8Array(width * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (width + 1)];
        const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
        const out = indices.subarray(y * width, (y + 1) * width);
        const above = y > 0 ? indices.subarray((y - 1) * width, y * width) : new Uint8Array(width);
        for (let x = 0; x < width; ++x) {
            const a = x > 0 ? out[x - 1] : 0;
            const b = above[x];
            const c = x > 0 ? above[x - 1] : 0;
            let predicted = 0;
            if (filter === 1) {
                predicted = a;
            } else if (filter === 2) {
                predicted = b;
            } else if (filter === 3) {
                predicted = (a + b) >> 1;
            } else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - b);
                const pc = Math.abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[x] = (line[x] + predicted) & 255;
        }
    }
    const rgba = new Uint8Array(4 * width * height);
    for (let i = 0; i < width * height; ++i) {
        rgba.set(palette.subarray(3 * indices[i], 3 * indices[i] + 3), 4 * i);
        rgba[4 * i + 3] = 255;
    }
    return { width, height, rgba: Buffer.from(rgba).toString('base64') };
}

// Copies the page's folder into site/kveldar/ and serves site/ with python3 -m
// http.server, as a user would: the page lives in a subfolder. Resolves with the server
// process and the page's address.
export async function serve(webDir, site) {
    fs.rmSync(site, { recursive: true, force: true });
    fs.cpSync(webDir, path.join(site, 'kveldar'), { recursive: true });
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'], {
        cwd: site,
        stdio: ['ignore', 'pipe', 'ignore'],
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

// Starts Debian's Chromium headless on a fresh profile, with a keyboard and a mouse, or
// as a phone with a touch screen and nothing else (touch: true); playwright-core comes
// from the node_modules that npm ci made in driverDir.
export async function launch(driverDir, chromiumPath, profile, touch = false) {
    const { chromium } = createRequire(path.join(driverDir, 'package.json'))('playwright-core');
    fs.rmSync(profile, { recursive: true, force: true });
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: chromiumPath,
        headless: true,
        acceptDownloads: true,
        timeout: stepTimeoutMs,
        viewport: touch ? { width: 390, height: 800 } : { width: 1280, height: 960 },
        hasTouch: touch,
        isMobile: touch,
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
        ],
    });
    // Every wait and action without a limit of its own gets the same generous one.
    context.setDefaultTimeout(stepTimeoutMs);
    return context;
}

// True when the page's canvas shows the picture: each of its pixels is the picture's pixel
// blown up by the canvas's whole factors; then the canvas's size and its box on the page.
// Runs in the page (any browser), so it refers to nothing outside itself.
export function canvasShows({ width, height, rgba }) {
    const canvas = document.getElementById('screen');
    if (canvas.width % width !== 0 || canvas.height % height !== 0) {
        return false;
    }
    const across = canvas.width / width;
    const down = canvas.height / height;
    const expected = Uint8Array.from(atob(rgba), (c) => c.charCodeAt(0));
    const context = canvas.getContext('2d');
    const shown = context.getImageData(0, 0, canvas.width, canvas.height).data;
    for (let y = 0; y < canvas.height; ++y) {
        const row = Math.floor(y / down) * width;
        for (let x = 0; x < canvas.width; ++x) {
            const at = 4 * (y * canvas.width + x);
            const from = 4 * (row + Math.floor(x / across));
            for (let c = 0; c < 4; ++c) {
                if (shown[at + c] !== expected[from + c]) {
                    return false;
                }
            }
        }
    }
    const box = canvas.getBoundingClientRect();
    return { width: canvas.width, height: canvas.height, boxWidth: box.width, boxHeight: box.height };
}

// Waits until the canvas shows the picture (canvasShows). Returns the canvas's size and
// its box on the page.
export async function waitForScreen(page, picture, what) {
    try {
        const handle = await page.waitForFunction(canvasShows, picture, { polling: 100, timeout: stepTimeoutMs });
        return await handle.jsonValue();
    } catch (e) {
        return fail(`the canvas never showed ${what}: ${e.message}`);
    }
}

// The backups the browser keeps for the page (IndexedDB), as SHA-256 in hex; forget: clear
// them first. Runs in the page (any browser).
export async function keptBackupDigests(forget) {
    const database = await new Promise((resolve, reject) => {
        const opening = indexedDB.open('kveldar', 2);
        opening.onsuccess = () => resolve(opening.result);
        opening.onerror = () => reject(opening.error);
    });
    const store = database.transaction('backups', 'readwrite').objectStore('backups');
    if (forget) {
        store.clear();
    }
    const records = await new Promise((resolve, reject) => {
        const reading = store.getAll();
        reading.onsuccess = () => resolve(reading.result);
        reading.onerror = () => reject(reading.error);
    });
    database.close();
    const hex = (digest) => [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
    return Promise.all(records.map(async ({ backup }) => hex(await crypto.subtle.digest('SHA-256', backup))));
}

// A KVELDAR.BAK of another WAD, made in dir from the Freedoom WAD's: one record fewer. The
// page refuses it, given by hand, in the run's own words (as the screen has them, on one
// line): shortBackupRefused.
export function otherWadsBackup(backup, dir) {
    fs.mkdirSync(dir, { recursive: true });
    const other = path.join(dir, 'KVELDAR.BAK');
    fs.writeFileSync(other, fs.readFileSync(backup).subarray(10));
    return other;
}

export const shortBackupRefused = 'Error: KVELDAR.BAK does not fit this WAD: it holds 36140 bytes, the ' +
    'maps of this WAD need 36150. It may belong to another WAD or be cut short. Nothing was changed. ' +
    'The KVELDAR.BAK you loaded is not used or kept.';
