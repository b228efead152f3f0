// The page's app icons: the project's icon (packaging/kveldar.svg, a 16x16 grid of one-colour
// rectangles) blown up sharp to each size browsers ask an installed app for, as PNG.
//
//   node web_icons.mjs ICON_SVG OUT_DIR SIZE...     writes OUT_DIR/icon-SIZE.png
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [svgFile, outDir, ...sizes] = process.argv.slice(2);
const svg = fs.readFileSync(svgFile, 'utf8');
const grid = Number(/viewBox="0 0 (\d+) \1"/.exec(svg)?.[1]);
const rects = [...svg.matchAll(/<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#([0-9a-f]{6})"\/>/g)];
if (!grid || rects.length === 0 || svg.split('<rect').length - 1 !== rects.length) {
    console.error(`web_icons.mjs: ${svgFile} is not a square grid of <rect x y width height fill="#rrggbb"/>`);
    process.exit(1);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) {
        c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, body) {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(type, 4, 'latin1');
    body.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
    return out;
}

for (const size of sizes.map(Number)) {
    if (!Number.isInteger(size) || size % grid !== 0) {
        console.error(`web_icons.mjs: ${size} is not a whole multiple of the icon's ${grid} pixels`);
        process.exit(1);
    }
    const scale = size / grid;
    const rgba = Buffer.alloc(size * size * 4); // transparent where the grid has nothing
    for (const [, x, y, width, height, colour] of rects) {
        const rgb = [0, 2, 4].map((i) => parseInt(colour.slice(i, i + 2), 16));
        for (let py = y * scale; py < (Number(y) + Number(height)) * scale; ++py) {
            for (let px = x * scale; px < (Number(x) + Number(width)) * scale; ++px) {
                rgba.set([...rgb, 255], 4 * (py * size + px));
            }
        }
    }
    // Each row starts with filter type 0.
    const raw = Buffer.alloc(size * (4 * size + 1));
    for (let row = 0; row < size; ++row) {
        rgba.copy(raw, row * (4 * size + 1) + 1, row * 4 * size, (row + 1) * 4 * size);
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA, no interlace
    fs.writeFileSync(path.join(outDir, `icon-${size}.png`), Buffer.concat([
        Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
        chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
        chunk('IEND', Buffer.alloc(0)),
    ]));
}
