// Writes the page's service worker for the page's folder as it stands: the worker's source
// (src/platform/web/service-worker.js) with the release and every file of the folder in it.
// The release is the version and a digest of all the files, so that any rebuild that
// changes a file is a new release the browsers fetch anew.
//
//   node web_offline.mjs WORKER_SOURCE WEB_DIR VERSION     writes WEB_DIR/service-worker.js
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [source, webDir, version] = process.argv.slice(2);
const worker = 'service-worker.js';
const files = fs.readdirSync(webDir, { withFileTypes: true })
    .filter((entry) => entry.isFile() && entry.name !== worker && !entry.name.startsWith('.'))
    .map((entry) => entry.name)
    .sort();
const digest = crypto.createHash('sha256');
for (const name of files) {
    digest.update(`${name}\0`).update(fs.readFileSync(path.join(webDir, name)));
}
const text = fs.readFileSync(source, 'utf8');
if (!text.includes("'@RELEASE@'") || !text.includes("['@FILES@']")) {
    console.error(`web_offline.mjs: ${source} has no '@RELEASE@' and ['@FILES@'] to fill in`);
    process.exit(1);
}
fs.writeFileSync(path.join(webDir, worker), text
    .replace("'@RELEASE@'", JSON.stringify(`${version}-${digest.digest('hex').slice(0, 16)}`).replaceAll('"', "'"))
    .replace("['@FILES@']", `[${files.map((name) => `'${name}'`).join(', ')}]`));
