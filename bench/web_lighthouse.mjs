// Lighthouse on the built page, as a host would serve it: a small static server that
// compresses (gzip, or brotli when asked) and sends caching headers (the page and its
// service worker revalidated on each visit, the rest kept for a week). Runs Lighthouse's
// mobile (its default) and desktop settings on Debian's Chromium and prints, for each,
// the four category scores and the layout shift, as the median of RUNS runs. Goal: 100 in
// every category and a layout shift of 0; a figure, not a test.
//
//   node web_lighthouse.mjs WEB_DIR DRIVER_DIR CHROMIUM [RUNS]
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

const [webDir, driverDir, chromiumPath] = process.argv.slice(2, 5).map((a) => path.resolve(a));
const runs = Number(process.argv[5] || 3);
const require = createRequire(path.join(driverDir, 'package.json'));
const fromDriver = async (name, file) => import(pathToFileURL(path.join(path.dirname(require.resolve(`${name}/package.json`)), file)));
const lighthouse = (await fromDriver('lighthouse', 'core/index.js')).default;
const desktopConfig = (await fromDriver('lighthouse', 'core/config/desktop-config.js')).default;
const chromeLauncher = await fromDriver('chrome-launcher', 'dist/index.js');

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
};
const compressible = new Set(['.html', '.js', '.wasm', '.webmanifest', '.svg']);

// The folder under /kveldar/, as the web test serves it.
function serve() {
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        let name = decodeURIComponent(url.pathname.replace(/^\/kveldar\//, ''));
        if (!url.pathname.startsWith('/kveldar/') || name.includes('/') || name.startsWith('.')) {
            response.writeHead(404).end();
            return;
        }
        name = name || 'index.html';
        const file = path.join(webDir, name);
        if (!fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        const extension = path.extname(name);
        const headers = {
            'Content-Type': types[extension] || 'application/octet-stream',
            'Cache-Control': name === 'index.html' || name === 'service-worker.js' ? 'no-cache' : 'max-age=604800',
            Vary: 'Accept-Encoding',
        };
        let body = fs.readFileSync(file);
        const accepted = request.headers['accept-encoding'] || '';
        if (compressible.has(extension) && /\bbr\b/.test(accepted)) {
            body = zlib.brotliCompressSync(body);
            headers['Content-Encoding'] = 'br';
        } else if (compressible.has(extension) && /\bgzip\b/.test(accepted)) {
            body = zlib.gzipSync(body, { level: 9 });
            headers['Content-Encoding'] = 'gzip';
        }
        headers['Content-Length'] = body.length;
        response.writeHead(200, headers).end(body);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serve();
const url = `http://127.0.0.1:${server.address().port}/kveldar/`;
try {
    for (const [setting, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
        const results = [];
        for (let run = 0; run < runs; ++run) {
            // A fresh profile each time: a first visit, with no service worker yet.
            const chrome = await chromeLauncher.launch({
                chromePath: chromiumPath,
                chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run'],
            });
            try {
                const { lhr } = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error' }, config);
                results.push(lhr);
            } finally {
                await chrome.kill();
            }
        }
        const score = (id) => median(results.map((lhr) => Math.round(100 * lhr.categories[id].score)));
        const shift = median(results.map((lhr) => lhr.audits['cumulative-layout-shift'].numericValue));
        console.log(`${setting.padEnd(8)} performance ${score('performance')}, accessibility ` +
                    `${score('accessibility')}, best practices ${score('best-practices')}, SEO ${score('seo')}; ` +
                    `layout shift ${shift.toFixed(3)} (median of ${runs})`);
        for (const lhr of results.slice(0, 1)) {
            const failed = Object.values(lhr.audits)
                .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' &&
                               a.scoreDisplayMode !== 'manual' && a.scoreDisplayMode !== 'notApplicable')
                .map((a) => `${a.id} (${a.displayValue || a.score})`);
            if (failed.length > 0) {
                console.log(`         not passed in the first run: ${failed.join(', ')}`);
            }
        }
    }
} finally {
    server.close();
}
