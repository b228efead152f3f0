// The page in Debian's Firefox ESR, which offers no folder access: the page says it offers
// the pick-a-WAD flow, and setting 3 typed on a copy of the Freedoom WAD chosen in the file
// input offers a download whose bytes are what kveldar-headless leaves for the same keys.
// Firefox is driven through its own WebDriver BiDi server (--remote-debugging-port), over
// Node's WebSocket: no driver to download, nothing leaves the machine.
//
//   node --experimental-websocket firefox_test.mjs WEB_DIR KVELDAR_HEADLESS FREEDOOM_WAD SCRATCH_DIR FIREFOX
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { canvasShows, fail, readPng, runHeadless, serve, stepTimeoutMs } from './driver.mjs';

const [webDir, headless, freedoomWad, scratch, firefoxPath] = process.argv.slice(2).map((a) => path.resolve(a));

// Starts Firefox headless on a fresh profile; resolves with the process and the address of
// its BiDi server once it says it listens.
// Downloads go into downloads without a question.
function startFirefox(profile, downloads) {
    fs.rmSync(profile, { recursive: true, force: true });
    fs.mkdirSync(profile, { recursive: true });
    // Nothing on a first start that would reach the network or wait for the user.
    const prefs = {
        'browser.shell.checkDefaultBrowser': false,
        'browser.startup.homepage_override.mstone': 'ignore',
        'browser.aboutwelcome.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'toolkit.telemetry.reportingpolicy.firstRun': false,
        'app.update.disabledForTesting': true,
        'network.captive-portal-service.enabled': false,
        'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false,
        'extensions.update.enabled': false,
        'browser.download.folderList': 2,
        'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
    };
    fs.writeFileSync(path.join(profile, 'user.js'),
                     Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    const firefox = spawn(firefoxPath, ['--headless', '--no-remote', '--profile', profile,
                                        '--remote-debugging-port', '0', 'about:blank'], {
        stdio: ['ignore', 'ignore', 'pipe'],
        env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1' },
    });
    return new Promise((resolve, reject) => {
        let said = '';
        const timer = setTimeout(() => reject(new Error(`Firefox did not start its BiDi server:\n${said}`)), 60000);
        firefox.stderr.on('data', (chunk) => {
            said += chunk;
            const address = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(said);
            if (address) {
                clearTimeout(timer);
                resolve({ firefox, address: address[1] });
            }
        });
        firefox.on('exit', (status) => reject(new Error(`Firefox ended (${status}):\n${said}`)));
    });
}

// A BiDi session: send(method, params) resolves with the command's result.
async function session(address) {
    const socket = new WebSocket(`${address}/session`);
    await new Promise((resolve, reject) => {
        socket.onopen = resolve;
        socket.onerror = () => reject(new Error(`cannot reach ${address}`));
    });
    let next = 0;
    const waiting = new Map();
    socket.onmessage = (message) => {
        const answer = JSON.parse(message.data);
        const call = waiting.get(answer.id);
        if (call) {
            waiting.delete(answer.id);
            if (answer.type === 'error') {
                call.reject(new Error(`${call.method}: ${answer.error}: ${answer.message}`));
            } else {
                call.resolve(answer.result);
            }
        }
    };
    const send = (method, params) =>
        new Promise((resolve, reject) => {
            const id = ++next;
            waiting.set(id, { resolve, reject, method });
            socket.send(JSON.stringify({ id, method, params }));
        });
    await send('session.new', { capabilities: {} });
    return { send, close: () => socket.close() };
}

async function main() {
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(scratch, { recursive: true });
    const expected = path.join(scratch, 'headless');
    const screens = runHeadless(headless, expected, freedoomWad, '3\r\r\r');
    const title = readPng(screens[0]);
    const closing = readPng(screens[screens.length - 1]);
    const wanted = crypto.createHash('sha256').update(fs.readFileSync(path.join(expected, 'doom1.wad'))).digest('hex');
    const userWad = path.join(scratch, 'Freedoom Phase 1.WAD');
    fs.copyFileSync(freedoomWad, userWad);

    const { server, url } = await serve(webDir, path.join(scratch, 'site'));
    const downloads = path.join(scratch, 'downloads');
    fs.mkdirSync(downloads);
    const { firefox, address } = await startFirefox(path.join(scratch, 'profile'), downloads);
    let bidi = null;
    try {
        bidi = await session(address);
        const { contexts } = await bidi.send('browsingContext.getTree', {});
        const context = contexts[0].context;
        const evaluate = async (expression) => {
            const { result, exceptionDetails } = await bidi.send('script.evaluate', {
                expression, target: { context }, awaitPromise: true, resultOwnership: 'root',
            });
            if (exceptionDetails) {
                fail(`${expression}: ${exceptionDetails.text}`);
            }
            return result;
        };
        // Polls a JavaScript expression in the page until it is true.
        const waitFor = async (expression, what) => {
            for (const end = Date.now() + stepTimeoutMs; Date.now() < end; ) {
                if ((await evaluate(expression)).value === true) {
                    return;
                }
                await new Promise((resolve) => setTimeout(resolve, 100));
            }
            fail(`Firefox never showed ${what}`);
        };
        const shows = (picture) => `(${canvasShows})(${JSON.stringify(picture)}) !== false`;
        const press = (...keys) => bidi.send('input.performActions', {
            context,
            actions: [{ type: 'key', id: 'keyboard', actions: keys.flatMap((value) => [
                { type: 'keyDown', value }, { type: 'keyUp', value }]) }],
        });
        const enter = '\uE007';

        await bidi.send('browsingContext.navigate', { context, url, wait: 'complete' });
        await waitFor(`!document.getElementById('pick-flow').hidden &&
                       document.getElementById('folder-flow').hidden &&
                       document.getElementById('folder-button').hidden`, 'that it offers the pick-a-WAD flow');
        const input = await evaluate(`document.getElementById('wad-input')`);
        await bidi.send('input.setFiles', { context, element: { sharedId: input.sharedId }, files: [userWad] });
        await waitFor(shows(title), 'the title');
        await press('3', enter, enter);
        await waitFor(shows(closing), 'the closing screen');
        await press(enter);
        await waitFor(`/^Done/.test(document.getElementById('status').textContent)`, 'that it is done');
        // The page's own words forbid it fetching its blob: addresses, so the offer is
        // clicked as a user would and the file compared once Firefox has saved it.
        await evaluate(`document.querySelector('#offers a').click()`);
        const saved = path.join(downloads, 'Freedoom Phase 1.WAD');
        const size = fs.statSync(path.join(expected, 'doom1.wad')).size;
        for (const end = Date.now() + stepTimeoutMs; Date.now() < end; ) {
            const names = fs.readdirSync(downloads);
            if (names.includes(path.basename(saved)) && !names.some((n) => n.endsWith('.part')) &&
                fs.statSync(saved).size === size) {
                break;
            }
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
        if (!fs.existsSync(saved) ||
            crypto.createHash('sha256').update(fs.readFileSync(saved)).digest('hex') !== wanted) {
            fail(`Firefox saved ${fs.readdirSync(downloads)}, not kveldar-headless's WAD as ${path.basename(saved)}`);
        }
        console.log('Firefox: the pick-a-WAD flow; setting 3 offers kveldar-headless\'s WAD');
        await bidi.send('browser.close', {}).catch(() => {});
    } finally {
        if (bidi) {
            bidi.close();
        }
        firefox.kill();
        server.kill();
    }
    console.log('Firefox test passed');
}

main().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
