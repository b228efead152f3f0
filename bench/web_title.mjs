// The web page's size and how soon the title is on the canvas after the Freedoom WAD is
// chosen, over several fresh visits: from the file input's change event to the drawing
// of the screen the program then waits on (the title with its menu), as the page's own
// clock (performance.now) tells. Each visit gives the page a second after loading before the
// file is chosen, as no user picks a file faster.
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

let pageBytes = 0;
for (const file of fs.readdirSync(webDir)) {
    const bytes = fs.statSync(path.join(webDir, file)).size;
    console.log(`${file}: ${bytes} bytes`);
    pageBytes += bytes;
}
console.log(`the page: ${pageBytes} bytes (${(pageBytes / 1024).toFixed(1)} KiB)`);

const screens = runHeadless(headless, path.join(scratch, 'headless'), freedoomWad, '3\r\r\r');
const title = readPng(screens[0]);
const { server, url } = await serve(webDir, path.join(scratch, 'site'));
const context = await launch(driverDir, chromiumPath, path.join(scratch, 'profile'));
// Notes when the file is chosen and every time the page draws onto its canvas.
await context.addInitScript(() => {
    window.benchTimes = { chosen: 0, drawn: [] };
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
        }
    };
});
const times = [];
try {
    for (let i = 0; i < runs; ++i) {
        const page = await context.newPage();
        await page.goto(url);
        await page.waitForTimeout(1000); // a user takes longer than this to pick a file
        await page.locator('#wad-input').setInputFiles(freedoomWad);
        await waitForScreen(page, title, 'the title');
        const { chosen, drawn } = await page.evaluate(() => window.benchTimes);
        times.push(drawn[drawn.length - 1] - chosen);
        await page.close();
    }
} finally {
    await context.close();
    server.kill();
}
times.sort((a, b) => a - b);
console.log(`title on the canvas after choosing the WAD, ${runs} visits: ` +
            `median ${times[times.length >> 1].toFixed(0)} ms, ` +
            `fastest ${times[0].toFixed(0)} ms, slowest ${times[times.length - 1].toFixed(0)} ms`);
