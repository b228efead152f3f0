// The page as an app, in Debian's Chromium driven by puppeteer-core:
//
// 1. Served from a subfolder, the page installs its service worker, and Chromium finds it
//    installable (its manifest, icons and worker) with no error in the console (its CSP
//    lets the manifest and the worker in).
// 2. Installed, it is what the file manager opens a .wad with: the WAD handed to the page's
//    launch queue comes up as if picked.
// 3. The server goes away. The page reloads from the worker's files and, with the keyboard
//    alone (Tab to the file input, the file chooser, the keys on the screen, Tab to the
//    download; a 7 typed and taken back with Backspace), runs setting 3 on the Freedoom WAD, whose download is kveldar-headless's
//    WAD; each control reached shows a focus ring. The screen's words are text in the page:
//    the accessibility tree holds the menu and the prompt after the title, with what was
//    typed, and the closing screen's words after the run. axe-core finds no violation on
//    the page before a file is chosen, or with the report shown. The way to write (the
//    WAD, or an add-on) is a group of two radio buttons, named as the page shows them, the
//    changed WAD checked.
// 4. A rebuilt release (a page file changed, the worker written anew as the build does):
//    the next visit shows the new page, and once its worker has kept the new files, the
//    page opens offline as the new release, the old release's files gone.
//
//   node app_test.mjs WEB_DIR KVELDAR_HEADLESS FREEDOOM_WAD SCRATCH_DIR DRIVER_DIR CHROMIUM SOURCE_DIR VERSION
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { canvasShows, fail, serve, settingThree, stepTimeoutMs } from './driver.mjs';

const args = process.argv.slice(2);
const [webDir, headless, freedoomWad, scratch, driverDir, chromiumPath, sourceDir] = args.map((a) => path.resolve(a));
const version = args[7];
const require = createRequire(path.join(driverDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// python3 -m http.server again on the port the first one had, over the same folder.
function serveAgain(site, port) {
    const server = spawn('python3', ['-u', '-m', 'http.server', String(port), '--bind', '127.0.0.1'], {
        cwd: site,
        stdio: ['ignore', 'pipe', 'ignore'],
    });
    return new Promise((resolve, reject) => {
        server.stdout.on('data', () => resolve(server));
        server.on('exit', (status) => reject(new Error(`http.server ended (${status})`)));
    });
}

function stop(server) {
    return new Promise((resolve) => {
        server.on('exit', resolve);
        server.kill();
    });
}

async function waitForScreen(page, picture, what) {
    await page.waitForFunction(canvasShows, { polling: 100, timeout: stepTimeoutMs }, picture)
        .catch((e) => fail(`the canvas never showed ${what}: ${e.message}`));
}

// The names and values in the accessibility tree, in its order, one per line.
async function accessibleText(page) {
    const lines = [];
    const walk = (node) => {
        if (node.name) {
            lines.push(node.name);
        }
        (node.children || []).forEach(walk);
    };
    walk(await page.accessibility.snapshot());
    return lines.join('\n');
}

async function expectAccessible(page, pattern, what) {
    for (const end = Date.now() + stepTimeoutMs; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
        if (pattern.test(await accessibleText(page))) {
            return;
        }
    }
    fail(`the accessibility tree lacks ${what}:\n${await accessibleText(page)}`);
}

async function expectNoViolations(page, what) {
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
        await page.evaluate(axeSource);
    }
    const violations = await page.evaluate(async () =>
        (await window.axe.run(document)).violations.map((v) =>
            `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
    if (violations.length > 0) {
        fail(`axe-core ${what}:\n${violations.join('\n')}`);
    }
    console.log(`axe-core ${what}: no violation`);
}

// Presses Tab until the element is focused; fails when focus never gets there. The element
// must then show a focus ring.
async function tabTo(page, selector) {
    for (let presses = 0; presses < 40; ++presses) {
        await page.keyboard.press('Tab');
        const ring = await page.evaluate((s) => {
            const element = document.querySelector(s);
            if (document.activeElement !== element) {
                return null;
            }
            const style = getComputedStyle(element);
            return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
        }, selector);
        if (ring === false) {
            fail(`${selector} has the focus but shows no focus ring`);
        }
        if (ring) {
            return;
        }
    }
    fail(`Tab never reached ${selector}`);
}

// The page's own release, as its worker names it, and whether the worker controls it.
async function workerState(page) {
    return page.evaluate(async () => ({
        controlled: navigator.serviceWorker.controller !== null,
        caches: await caches.keys(),
    }));
}

async function waitForCaches(page, release, what) {
    for (const end = Date.now() + stepTimeoutMs; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
        const state = await workerState(page);
        if (state.controlled && state.caches.length === 1 && state.caches[0].endsWith(` ${release}`)) {
            return;
        }
    }
    fail(`${what}: the worker keeps ${JSON.stringify((await workerState(page)).caches)}, not release ${release}`);
}

function releaseOf(site) {
    return /const release = '([^']+)'/.exec(fs.readFileSync(path.join(site, 'service-worker.js'), 'utf8'))[1];
}

async function main() {
    const { expected, title, closing } = settingThree(headless, scratch, freedoomWad);
    const wanted = sha256(fs.readFileSync(path.join(expected, 'doom1.wad')));
    const userWad = path.join(scratch, 'Freedoom Phase 1.WAD');
    fs.copyFileSync(freedoomWad, userWad);

    const site = path.join(scratch, 'site');
    let { server, url } = await serve(webDir, site);
    const port = new URL(url).port;
    fs.mkdirSync(path.join(site, 'files'));
    fs.copyFileSync(freedoomWad, path.join(site, 'files', 'freedoom1.wad'));
    const pageDir = path.join(site, 'kveldar');
    const downloads = path.join(scratch, 'downloads');
    fs.mkdirSync(downloads);

    const browser = await puppeteer.launch({
        executablePath: chromiumPath,
        headless: true,
        userDataDir: path.join(scratch, 'profile'),
        defaultViewport: { width: 1280, height: 960 },
        protocolTimeout: stepTimeoutMs,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'],
    });
    const errors = [];
    const newPage = async () => {
        const page = await browser.newPage();
        page.setDefaultTimeout(stepTimeoutMs);
        page.on('console', (message) => {
            // The offline reloads: Chromium says the worker answered for a server that
            // refused the connection; nothing else may be an error.
            if (message.type() === 'error' && !/ERR_CONNECTION_REFUSED/.test(message.text())) {
                errors.push(`console: ${message.text()}`);
            }
        });
        page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
        return page;
    };
    try {
        const session = await browser.target().createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

        // 1. The first visit: the worker, installability.
        let page = await newPage();
        await page.goto(url);
        const firstRelease = releaseOf(pageDir);
        await waitForCaches(page, firstRelease, 'the first visit');
        const cdp = await page.createCDPSession();
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        if (installabilityErrors.length > 0) {
            fail(`Chromium does not offer to install the page: ${JSON.stringify(installabilityErrors)}`);
        }
        const manifest = await cdp.send('Page.getAppManifest');
        if (manifest.errors.length > 0 || manifest.url !== new URL('manifest.webmanifest', url).href) {
            fail(`the manifest: ${JSON.stringify(manifest.errors)} at ${manifest.url}`);
        }
        console.log(`first visit: the worker keeps release ${firstRelease}; Chromium offers to install the page`);
        await expectNoViolations(page, 'before a file is chosen');
        const radios = [];
        const findRadios = (node, group) => {
            if (node.role === 'radio') {
                radios.push(`${group}/${node.name}${node.checked ? ' (checked)' : ''}`);
            }
            (node.children || []).forEach((child) => findRadios(child, node.role === 'group' ? node.name : group));
        };
        findRadios(await page.accessibility.snapshot({ interestingOnly: false }), '');
        const expectedRadios = ['Write:/the changed WAD (checked)',
                                'Write:/an add-on, KVELDAR.WAD (your WAD is only read)'];
        if (JSON.stringify(radios) !== JSON.stringify(expectedRadios)) {
            fail(`the way to write, in the accessibility tree: ${JSON.stringify(radios)}`);
        }
        await page.close();

        // 2. A WAD opened from the file manager by the installed page.
        page = await newPage();
        await page.evaluateOnNewDocument(() => {
            Object.defineProperty(window, 'launchQueue', {
                value: { setConsumer: (consumer) => { window.launchConsumer = consumer; } },
            });
        });
        await page.goto(url);
        await page.waitForFunction(() => typeof window.launchConsumer === 'function');
        await page.evaluate(async () => {
            const blob = await (await fetch('/files/freedoom1.wad')).blob();
            const handle = { kind: 'file', name: 'freedoom1.wad', getFile: async () => new File([blob], 'freedoom1.wad') };
            window.launchConsumer({ files: [handle] });
        });
        await waitForScreen(page, title, 'the title of a WAD from the launch queue');
        console.log('file manager: a .wad from the launch queue opens as if picked');
        await page.close();

        // 3. Offline, with the keyboard alone.
        await stop(server);
        page = await newPage();
        await page.goto(url);
        // The file chooser Space opens is answered over the DevTools protocol, its
        // interception on before the key.
        const chooser = await page.createCDPSession();
        await chooser.send('Page.enable');
        await chooser.send('Page.setInterceptFileChooserDialog', { enabled: true });
        const opened = new Promise((resolve) => chooser.once('Page.fileChooserOpened', resolve));
        await tabTo(page, '#wad-input');
        await page.keyboard.press('Space');
        const { backendNodeId } = await opened;
        await chooser.send('DOM.setFileInputFiles', { files: [userWad], backendNodeId });
        await waitForScreen(page, title, 'the title offline');
        await expectAccessible(page, /Welcome to DOOM VARKSHADE\+[\s\S]*Choose a skill level you want:[\s\S]*3\. VARKSHADE\+3 : Even harder\.[\s\S]*Enter a number :$/m,
                               'the welcome, the menu and the prompt');
        if (!(await page.evaluate(() => document.activeElement === document.getElementById('screen')))) {
            fail('the screen does not have the focus once the WAD is chosen');
        }
        // A key typed and taken back leaves nothing of it in the text.
        await page.keyboard.press('7');
        await expectAccessible(page, /Enter a number : 7$/m, 'the prompt with the 7 typed');
        await page.keyboard.press('Backspace');
        await page.keyboard.press('3');
        await expectAccessible(page, /Enter a number : 3$/m, 'the prompt with the 7 taken back and 3 typed');
        await page.keyboard.press('Enter');
        await page.keyboard.press('Enter');
        await waitForScreen(page, closing, 'the closing screen offline');
        await expectAccessible(page, /100% Done\.[\s\S]*Completed\. Have fun![\s\S]*Press any key to return to DOS/,
                               'the progress, the closing lines and the closing screen');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => /^Done/.test(document.getElementById('status').textContent));
        await tabTo(page, '#wad-offer');
        await page.keyboard.press('Enter');
        const saved = path.join(downloads, 'Freedoom Phase 1.WAD');
        for (const end = Date.now() + stepTimeoutMs; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
            if (fs.existsSync(saved) && !fs.readdirSync(downloads).some((n) => n.endsWith('.crdownload')) &&
                sha256(fs.readFileSync(saved)) === wanted) {
                break;
            }
        }
        if (!fs.existsSync(saved) || sha256(fs.readFileSync(saved)) !== wanted) {
            fail('offline, setting 3 did not give kveldar-headless\'s WAD');
        }
        console.log('offline: the page reloads from its worker; setting 3, by keyboard alone, gives kveldar-headless\'s WAD');
        await page.waitForFunction(() => document.querySelectorAll('#report figure.map table').length === 10);
        await expectNoViolations(page, 'with the report shown');
        await page.close();

        // 4. A rebuilt release.
        const index = path.join(pageDir, 'index.html');
        fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>kveldar</title>',
                                                                       '<title>kveldar rebuilt</title>'));
        execFileSync(process.execPath, [path.join(sourceDir, 'cmake', 'web_offline.mjs'),
                                        path.join(sourceDir, 'src', 'platform', 'web', 'service-worker.js'),
                                        pageDir, version]);
        const newRelease = releaseOf(pageDir);
        if (newRelease === firstRelease) {
            fail('the rebuilt page has the same release');
        }
        server = await serveAgain(site, port);
        page = await newPage();
        await page.goto(url);
        if ((await page.title()) !== 'kveldar rebuilt') {
            fail(`the visit after the rebuild shows "${await page.title()}"`);
        }
        await waitForCaches(page, newRelease, 'after the rebuild');
        await page.close();
        await stop(server);
        page = await newPage();
        await page.goto(url);
        if ((await page.title()) !== 'kveldar rebuilt') {
            fail(`offline after the rebuild the page is "${await page.title()}"`);
        }
        await page.locator('#wad-input').wait();
        const input = await page.$('#wad-input');
        await input.uploadFile(userWad);
        await waitForScreen(page, title, 'the title offline after the rebuild');
        console.log(`rebuilt: the next visit shows it; offline it is release ${newRelease}, the old one gone`);
        await page.close();
    } finally {
        await browser.close();
        server.kill();
    }
    if (errors.length > 0) {
        fail(`the browser reported errors:\n${errors.join('\n')}`);
    }
    console.log('web app test passed');
}

main().catch((e) => {
    console.error(e.stack);
    process.exit(1);
});
