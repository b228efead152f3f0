// The web page's size, how soon the title and menu are on the canvas after a WAD is chosen,
// and what the page then holds in memory, for the Freedoom WAD and for the same WAD padded
// to 400 MB (sparse, after its directory, made here): over several fresh visits, from the
// file input's change event to the drawing of the screen the program then waits on (the
// title with its menu), and to the start of the animation frame after that drawing, as the
// page's own clock (performance.now) tells. Each visit gives the page a second after
// loading before the file is chosen, as no user picks a file faster, and the page is left
// alone until long after its title: the canvas is compared with kveldar-headless's title
// only then. Memory, at the menu after a garbage collection: the JavaScript heap and its
// array buffers' backing stores (DevTools' Runtime.getHeapUsage), and the program's
// WebAssembly memory.
//
//   node bench/web_title.mjs WEB_DIR KVELDAR_HEADLESS FREEDOOM_WAD SCRATCH_DIR DRIVER_DIR CHROMIUM [RUNS]
import fs from 'node:fs';
import path from 'node:path';

import { launch, readPng, runHeadless, serve, waitForScreen } from '../tests/web/driver.mjs';

const args = process.argv.slice(2);
const [webDir, headless, freedoomWad, scratch, driverDir, chromiumPath] = args
    .slice(0, 6)
    .map((a) => path.resolve(a));
const runs = Number(args[6] || 10);
const paddedBytes = 400 * 1024 * 1024;
const settleMs = 2000; // far longer than the title takes

let pageBytes = 0;
for (const file of fs.readdirSync(webDir)) {
    const bytes = fs.statSync(path.join(webDir, file)).size;
    console.log(`${file}: ${bytes} bytes`);
    pageBytes += bytes;
}
console.log(`the page: ${pageBytes} bytes (${(pageBytes / 1024).toFixed(1)} KiB)`);

const screens = runHeadless(headless, path.join(scratch, 'headless'), freedoomWad, '3\r\r\r');
const title = readPng(screens[0]);
const padded = path.join(scratch, 'padded', 'padded.wad');
fs.mkdirSync(path.dirname(padded), { recursive: true });
fs.copyFileSync(freedoomWad, padded);
fs.truncateSync(padded, paddedBytes);

const { server, url } = await serve(webDir, path.join(scratch, 'site'));
const context = await launch(driverDir, chromiumPath, path.join(scratch, 'profile'));
// Notes when the file is chosen, every time the page draws onto its canvas, and the
// program's memory.
await context.addInitScript(() => {
    window.benchTimes = { chosen: 0, drawn: [], framed: [] };
    document.addEventListener(
        'change',
        () => {
            window.benchTimes.chosen = performance.now();
        },
        true,
    );
    const drawImage = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...rest) {
        drawImage.apply(this, rest);
        if (this.canvas.id === 'screen') {
            window.benchTimes.drawn.push(performance.now());
            requestAnimationFrame(() => window.benchTimes.framed.push(performance.now()));
        }
    };
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = async (...rest) => {
        const instance = await instantiate(...rest);
        window.benchMemory = Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory);
        return instance;
    };
});

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

async function measure(wad, what) {
    const times = [];
    const frameTimes = []; // to the start of the frame that shows it
    const heaps = [];
    const stores = [];
    let wasmBytes = 0;
    for (let i = 0; i < runs; ++i) {
        const page = await context.newPage();
        await page.goto(url);
        await page.waitForTimeout(1000); // a user takes longer than this to pick a file
        await page.locator('#wad-input').setInputFiles(wad);
        // Nothing from here may reach into the page until it has settled: a check of the
        // canvas is a task on the page's own thread, tens of milliseconds for a screen's
        // pixels, and would be timed with the page.
        await page.waitForTimeout(settleMs);
        await waitForScreen(page, title, 'the title');
        const { chosen, drawn, framed } = await page.evaluate(() => window.benchTimes);
        times.push(drawn[drawn.length - 1] - chosen);
        frameTimes.push(framed[framed.length - 1] - chosen);
        const devtools = await context.newCDPSession(page);
        await devtools.send('HeapProfiler.collectGarbage');
        const heap = await devtools.send('Runtime.getHeapUsage');
        heaps.push(heap.usedSize);
        stores.push(heap.backingStorageSize ?? NaN);
        wasmBytes = await page.evaluate(() => window.benchMemory.buffer.byteLength);
        await page.close();
    }
    console.log(`${what}: title and menu on the canvas after choosing it, ${runs} visits: ` +
                `median ${median(times).toFixed(0)} ms, fastest ${Math.min(...times).toFixed(0)} ms, ` +
                `slowest ${Math.max(...times).toFixed(0)} ms (to the frame that shows it: median ` +
                `${median(frameTimes).toFixed(0)} ms); at the menu the JS heap holds ` +
                `${mib(median(heaps))}, array buffers ${mib(median(stores))}, the program's ` +
                `WebAssembly memory ${mib(wasmBytes)}`);
}

try {
    await measure(freedoomWad, `the Freedoom WAD (${mib(fs.statSync(freedoomWad).size)})`);
    await measure(padded, `the same WAD padded to ${mib(paddedBytes)}`);
} finally {
    await context.close();
    server.kill();
    fs.rmSync(path.dirname(padded), { recursive: true, force: true });
}
