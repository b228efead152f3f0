// The page in Debian's Firefox ESR, which offers no folder access: the page says it offers
// the pick-a-WAD flow, and setting 3 typed on a copy of the Freedoom WAD chosen in the file
// input offers a download whose bytes are what kveldar-headless leaves for the same keys.
// Then a KVELDAR.BAK given by hand where Firefox kept one the page made from the changed
// maps, before the changed WAD and after it: setting 0 restores the original, and Firefox
// keeps the one given; another WAD's KVELDAR.BAK given by hand is refused in the run's
// words and not kept. Last the add-on, chosen with the keyboard: setting 3 on the WAD
// offers KVELDAR.WAD alone, byte for byte kveldar-headless --pwad's, and the WAD chosen
// stays as it was.
// Firefox is driven through its own WebDriver BiDi server (--remote-debugging-port), over
// Node's WebSocket: no driver to download, nothing leaves the machine.
//
//   node --experimental-websocket firefox_test.mjs WEB_DIR KVELDAR_HEADLESS FREEDOOM_WAD SCRATCH_DIR FIREFOX
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import {
    canvasShows, fail, keptBackupDigests, otherWadsBackup, runHeadless, serve, settingThree, shortBackupRefused,
    stepTimeoutMs,
} from './driver.mjs';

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
    const { expected, title, closing } = settingThree(headless, scratch, freedoomWad);
    const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
    const wanted = sha256(path.join(expected, 'doom1.wad'));
    const handBackup = path.join(expected, 'KVELDAR.BAK');
    const otherBackup = otherWadsBackup(handBackup, path.join(scratch, 'other'));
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
        // Clicks the offered WAD and waits until Firefox has saved it as name, size bytes.
        const downloadWad = async (name, size) => {
            await evaluate(`document.querySelector('#offers a').click()`);
            const saved = path.join(downloads, name);
            for (const end = Date.now() + stepTimeoutMs; Date.now() < end; ) {
                const names = fs.readdirSync(downloads);
                if (names.includes(name) && !names.some((n) => n.endsWith('.part')) && fs.statSync(saved).size === size) {
                    break;
                }
                await new Promise((resolve) => setTimeout(resolve, 100));
            }
            return saved;
        };
        const saved = await downloadWad('Freedoom Phase 1.WAD', fs.statSync(path.join(expected, 'doom1.wad')).size);
        if (!fs.existsSync(saved) || sha256(saved) !== wanted) {
            fail(`Firefox saved ${fs.readdirSync(downloads)}, not kveldar-headless's WAD as ${path.basename(saved)}`);
        }
        console.log('Firefox: the pick-a-WAD flow; setting 3 offers kveldar-headless\'s WAD');

        // A KVELDAR.BAK given by hand over the one the page made from the changed maps.
        const setFile = async (id, file) => {
            const element = await evaluate(`document.getElementById('${id}')`);
            await bidi.send('input.setFiles', { context, element: { sharedId: element.sharedId }, files: [file] });
        };
        const kept = async (forget = false) => JSON.parse((await evaluate(
            `(${keptBackupDigests})(${forget}).then(JSON.stringify)`)).value);
        const statusIs = (pattern) => `${pattern}.test(document.getElementById('status').textContent)`;
        const expectKept = async (what) => {
            for (const end = Date.now() + stepTimeoutMs; Date.now() < end; ) {
                if (JSON.stringify(await kept()) === JSON.stringify([sha256(handBackup)])) {
                    return;
                }
                await new Promise((resolve) => setTimeout(resolve, 100));
            }
            fail(`${what}: Firefox keeps the backups ${JSON.stringify(await kept())}, not the one given by hand`);
        };
        for (const backupFirst of [true, false]) {
            const order = backupFirst ? 'KVELDAR.BAK, then the WAD' : 'the WAD, then KVELDAR.BAK';
            const changed = path.join(scratch, `changed-${backupFirst ? 'a' : 'b'}.wad`);
            fs.copyFileSync(path.join(expected, 'doom1.wad'), changed);
            await bidi.send('browsingContext.navigate', { context, url, wait: 'complete' });
            await kept(true);
            await setFile('wad-input', changed);
            await waitFor(shows(title), 'the title of the changed WAD alone');
            await waitFor(`(${keptBackupDigests})(false).then((d) => d.length === 1 && d[0] !== '${sha256(handBackup)}')`,
                          'a backup made from the changed maps');
            if (backupFirst) {
                await bidi.send('browsingContext.navigate', { context, url, wait: 'complete' });
                await setFile('backup-input', handBackup);
                await waitFor(statusIs('/now choose the WAD/'), 'that it waits for the WAD');
                await setFile('wad-input', changed);
            } else {
                await setFile('backup-input', handBackup);
            }
            await waitFor(statusIs('/KVELDAR.BAK you loaded: type/'), `the run with ${order}`);
            await expectKept(`${order}, before any setting`);
            await waitFor(shows(title), `the title with ${order}`);
            await press('0', enter, enter);
            await waitFor(shows(closing), `the closing screen of setting 0 with ${order}`);
            await press(enter);
            await waitFor(statusIs('/^Done/'), `that setting 0 is done with ${order}`);
            const restored = await downloadWad(path.basename(changed), fs.statSync(freedoomWad).size);
            if (!fs.existsSync(restored) || sha256(restored) !== sha256(freedoomWad)) {
                fail(`${order}: setting 0 did not give back the original WAD`);
            }
            await expectKept(`${order}, after setting 0`);
            await setFile('backup-input', otherBackup);
            await waitFor(`document.getElementById('status').textContent.startsWith(${JSON.stringify(shortBackupRefused)})`,
                          `another WAD's KVELDAR.BAK refused (${order})`);
            await expectKept(`after another WAD's KVELDAR.BAK (${order})`);
            console.log(`Firefox, ${order}: setting 0 restored the original; Firefox keeps the one given, ` +
                        'not another WAD\'s');
        }
        // The add-on, chosen with Tab and an arrow key, on the user's WAD.
        const addonDir = path.join(scratch, 'headless-addon');
        runHeadless(headless, addonDir, freedoomWad, '3\r\r\r', 0, ['--pwad']);
        const addonFile = path.join(addonDir, 'KVELDAR.WAD');
        await bidi.send('browsingContext.navigate', { context, url, wait: 'complete' });
        await kept(true);
        const wayFocused = `document.activeElement && document.activeElement.name === 'way'`;
        for (let presses = 0; presses < 40 && !(await evaluate(wayFocused)).value; ++presses) {
            await press('\uE004'); // Tab
        }
        await press('\uE014'); // ArrowRight
        await waitFor(`document.querySelector('input[name="way"]:checked').value === 'addon' &&
                       document.activeElement.value === 'addon'`, 'the add-on chosen with the keyboard');
        const userBefore = sha256(userWad);
        await setFile('wad-input', userWad);
        await waitFor(statusIs('/for an add-on: type/'), 'the add-on run');
        await waitFor(shows(title), 'the title of the add-on run');
        await evaluate(`document.getElementById('screen').focus()`);
        await press('3', enter, enter);
        await waitFor(`document.getElementById('words-title') && /Play it with: DOOM -file KVELDAR\.WAD/.test(document.getElementById('screen-words').textContent)`,
                      'the closing lines of the add-on run');
        await press(enter);
        await waitFor(statusIs('/^Done/'), 'that the add-on run is done');
        if ((await evaluate(`[...document.querySelectorAll('#offers a')].map((a) => a.download).join()`)).value !== 'KVELDAR.WAD') {
            fail('the add-on run offered more than KVELDAR.WAD');
        }
        const addon = await downloadWad('KVELDAR.WAD', fs.statSync(addonFile).size);
        if (!fs.existsSync(addon) || sha256(addon) !== sha256(addonFile)) {
            fail('Firefox did not offer kveldar-headless --pwad\'s KVELDAR.WAD');
        }
        if (sha256(userWad) !== userBefore) {
            fail('the add-on run changed the WAD chosen');
        }
        console.log('Firefox: the add-on chosen with the keyboard; setting 3 offers kveldar-headless --pwad\'s KVELDAR.WAD');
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
