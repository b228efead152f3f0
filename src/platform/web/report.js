// The report below the screen: what each map of E1M1..E1M9 held (KVELDAR.BAK, else the
// WAD's own) and holds now (the WAD, or for an add-on run KVELDAR.WAD where it has the map,
// as the host programs' --report --pwad), as the program's report gives it (program.js, reportOn): a
// picture of each map, before on the left and now on the right, with its table beside it;
// a click or a tap on a picture shows it across the whole width. It only reads the files:
// a Files of its own over the files as they stand, opened for reading only.
import { Files, addonFileName, backupFileName, folderFiles } from './files.js';
import { reportOn } from './program.js';

const section = document.getElementById('report');
const list = document.getElementById('report-maps');
const note = document.getElementById('report-note');
const link = document.getElementById('report-link'); // below the status line

let reportsAsked = 0; // an older report finishing after a newer one was asked is dropped

export function clearReport() {
    ++reportsAsked;
    section.hidden = true;
    link.hidden = true;
    list.replaceChildren();
}

// The report on a picked WAD (a Blob as it now stands), its backup (a Blob, or null) and,
// for an add-on run, its add-on (a Blob, or null when there is none: the now side is then
// the WAD's; undefined for a run in place).
export function reportPicked(wadName, wad, backup, addon) {
    const files = new Files(() => true);
    files.put(wadName, wad);
    if (backup) {
        files.put(backupFileName, backup);
    }
    if (addon) {
        files.put(addonFileName, addon);
    }
    return show(files, addon !== undefined);
}

// The report on the user's folder, its files read anew from the disk; addon: for an add-on
// run, the now side from the KVELDAR.WAD there.
export async function reportFolder(folder, names, addon = false) {
    const number = ++reportsAsked;
    const files = new Files(() => true);
    try {
        for (const { name, handle } of (await folderFiles(folder, names)).values()) {
            files.put(name, await handle.getFile());
        }
    } catch (e) {
        return; // the folder cannot be read now: the run's own words say what happened
    }
    if (number === reportsAsked) {
        await show(files, addon);
    }
}

async function show(files, addon) {
    const number = ++reportsAsked;
    let report;
    try {
        report = await reportOn(files, addon);
    } catch (e) {
        return;
    }
    if (number !== reportsAsked) {
        return;
    }
    if (report.status !== 0) {
        // No WAD, or one a run refuses: the run says so on the screen and the status line.
        clearReport();
        return;
    }
    const data = JSON.parse(report.text);
    const now = data.addon ? 'as KVELDAR.WAD holds them, played on top of the WAD' : 'as the WAD holds them';
    note.textContent = data.backup
        ? `Before: the maps as KVELDAR.BAK saved them. Now: ${now}.`
        : data.addon ? `Before: the WAD's own maps. Now: ${now}.`
        : 'There is no KVELDAR.BAK yet: before and now are both the WAD\'s own maps.';
    const colours = rgbaColours(report.palette);
    const shown = data.maps.map((map, i) => mapFigure(map, report, report.maps[i], colours));
    shown.push(totalsFigure(data.episode));
    list.replaceChildren(...shown);
    section.hidden = false;
    link.hidden = false;
}

// The rows of a table: each monster by name, then the counts, as the host's text has them.
const counts = [
    ['monster_total', 'monsters'],
    ['hit_points', 'hit points'],
    ['items', 'items'],
    ['weapons', 'weapons'],
    ['keys', 'keys'],
    ['player_starts', 'player starts'],
    ['deathmatch_starts', 'deathmatch starts'],
    ['teleport_destinations', 'teleport destinations'],
    ['barrels', 'barrels'],
    ['other', 'other objects'],
];

function element(name, properties = {}, ...children) {
    const made = Object.assign(document.createElement(name), properties);
    made.append(...children);
    return made;
}

function table(sides) {
    const row = (key, label, before, now) => {
        const tr = element('tr', {}, element('th', { scope: 'row' }, label),
                           element('td', {}, String(before)), element('td', {}, String(now)));
        tr.dataset.key = key;
        tr.className = before !== now ? 'changed' : '';
        return tr;
    };
    const body = element('tbody');
    for (const name of Object.keys(sides.before.monsters)) {
        body.append(row(`monster:${name}`, name, sides.before.monsters[name],
                        sides.now.monsters[name]));
    }
    for (const [key, label] of counts) {
        body.append(row(key, label, sides.before[key], sides.now[key]));
    }
    const head = element('thead', {}, element('tr', {}, element('th', { scope: 'col' }, 'objects'),
                                              element('th', { scope: 'col' }, 'before'),
                                              element('th', { scope: 'col' }, 'now')));
    return element('table', {}, head, body);
}

// The palette's colours as the RGBA words of an ImageData seen as a Uint32Array (in this
// machine's byte order, which both views share).
function rgbaColours(palette) {
    const colours = new Uint32Array(palette.length / 3);
    const bytes = new Uint8Array(colours.buffer);
    for (let c = 0; c < colours.length; ++c) {
        bytes.set(palette.subarray(3 * c, 3 * c + 3), 4 * c);
        bytes[4 * c + 3] = 255;
    }
    return colours;
}

function mapFigure(map, report, drawn, colours) {
    const figure = element('figure', { className: 'map' });
    figure.dataset.map = map.map;
    const caption = element('figcaption', {}, map.map);
    if (!map.present) {
        figure.append(caption, element('p', {}, 'The WAD has no such map.'), table(map));
        return figure;
    }
    let picture;
    if (drawn.skipped) {
        picture = element('p', { className: 'skipped' }, `No picture: the map ${drawn.skipped}.`);
    } else {
        const canvas = element('canvas', { width: report.width, height: report.height });
        const rgba = new ImageData(report.width, report.height);
        const words = new Uint32Array(rgba.data.buffer);
        for (let i = 0; i < drawn.pixels.length; ++i) {
            words[i] = colours[drawn.pixels[i]];
        }
        canvas.getContext('2d').putImageData(rgba, 0, 0);
        // A button, so that a tap, a click, Enter and Space all show it bigger or smaller:
        // across the report's width, and on a narrow screen wider than it, to be scrolled.
        const button = element('button', {
            type: 'button',
            className: 'picture',
            title: 'Bigger or smaller',
        }, canvas);
        button.setAttribute('aria-label', `${map.map}: before on the left, now on the right; bigger or smaller`);
        button.setAttribute('aria-pressed', 'false');
        button.addEventListener('click', () => {
            button.setAttribute('aria-pressed', String(figure.classList.toggle('big')));
        });
        picture = element('div', { className: 'picture-box' }, button);
    }
    figure.append(caption, picture, table(map));
    return figure;
}

function totalsFigure(episode) {
    const figure = element('figure', { className: 'map totals' });
    figure.dataset.map = 'E1M1-E1M9';
    figure.append(element('figcaption', {}, 'E1M1-E1M9, all nine'), table(episode));
    return figure;
}
