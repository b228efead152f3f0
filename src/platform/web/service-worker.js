// The page's service worker: it keeps the page's own files so that, after one visit, the
// page opens and runs with the network gone. The build writes the release and the files
// into the copy beside the page (cmake/web_offline.mjs); a new release is a new worker,
// which keeps its files whole under a name of its own before it replaces the old ones.
//
// Only the page's own files pass through it: the player's WAD and KVELDAR.BAK are never
// fetched (the page reads them from the file the player gave, and keeps the backup in
// IndexedDB), and nothing here reads or writes them. Nothing is kept from a fetch either:
// what the worker serves offline is always one release's files, as installed.
//
// While the server answers, the page and its files come from it, as without a worker (a
// new release shows on the next visit); a page the server did not answer comes from the
// kept files, and so do all its files, never a mix of two releases.
'use strict';

const release = '@RELEASE@';
const files = ['@FILES@']; // relative to the worker's folder; index.html stands for the folder
const scope = self.registration.scope; // the folder the page was unpacked into
const cacheName = `kveldar ${scope} ${release}`;
const index = new URL('index.html', scope).href;
const own = new Set(files.map((name) => new URL(name, scope).href));

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(cacheName);
        // All or nothing: a file that does not come leaves no worker installed.
        await cache.addAll(files.map((name) => new Request(new URL(name, scope), { cache: 'reload' })));
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        // Other releases of the page in this folder; a copy in another folder keeps its own.
        for (const name of await caches.keys()) {
            if (name.startsWith(`kveldar ${scope} `) && name !== cacheName) {
                await caches.delete(name);
            }
        }
        await self.clients.claim();
    })());
});

// The page's file a request asks for, or null for anything else.
function ownFile(request) {
    if (request.method !== 'GET') {
        return null;
    }
    const url = new URL(request.url);
    url.search = '';
    url.hash = '';
    if (url.href === scope) {
        return index;
    }
    return own.has(url.href) ? url.href : null;
}

// The clients (pages) that came from the kept files, not from the server. A worker that
// was stopped in between forgets them: their files then come from the server first.
const offlineClients = new Set();

async function kept(file) {
    const cache = await caches.open(cacheName);
    return cache.match(file);
}

async function serverFirst(request, file) {
    try {
        return await fetch(request);
    } catch (e) {
        const answer = await kept(file);
        if (!answer) {
            throw e;
        }
        return answer;
    }
}

self.addEventListener('fetch', (event) => {
    const file = ownFile(event.request);
    if (!file) {
        return; // not the page's: the browser fetches it as without a worker
    }
    if (event.request.mode === 'navigate') {
        event.respondWith((async () => {
            try {
                const answer = await fetch(event.request);
                offlineClients.delete(event.resultingClientId);
                return answer;
            } catch (e) {
                const answer = await kept(file);
                if (!answer) {
                    throw e;
                }
                offlineClients.add(event.resultingClientId);
                return answer;
            }
        })());
        return;
    }
    if (offlineClients.has(event.clientId)) {
        event.respondWith((async () => (await kept(file)) || fetch(event.request))());
    } else {
        event.respondWith(serverFirst(event.request, file));
    }
});
