// The page's files: the folder the program sees (the WAD the user chose and KVELDAR.BAK,
// in memory), and the browser's storage that keeps the backup between visits (IndexedDB).
import { openRead, openWrite } from './program.js';

// A folder in memory: names in any letter case, as on DOS. Handles are small numbers;
// each open file keeps its bytes in a Uint8Array that grows by doubling.
export class Files {
    constructor() {
        this.entries = new Map(); // upper-case name -> { bytes, length }
        this.handles = [];
        this.onRenamed = () => {};
    }

    put(name, bytes) {
        this.entries.set(name.toUpperCase(), { bytes, length: bytes.length });
    }

    // A copy of the file's bytes, or null.
    get(name) {
        const entry = this.entries.get(name.toUpperCase());
        return entry ? entry.bytes.slice(0, entry.length) : null;
    }

    open(name, mode) {
        const key = name.toUpperCase();
        let entry = this.entries.get(key);
        if (mode === openWrite) {
            entry = { bytes: new Uint8Array(0), length: 0 };
            this.entries.set(key, entry);
        } else if (!entry) {
            return -1;
        }
        let handle = this.handles.indexOf(null);
        if (handle < 0) {
            handle = this.handles.length;
        }
        this.handles[handle] = { entry, mode };
        return handle;
    }

    read(handle, offset, into) {
        const { entry } = this.handles[handle];
        if (offset >= entry.length) {
            return 0;
        }
        const n = Math.min(into.length, entry.length - offset);
        into.set(entry.bytes.subarray(offset, offset + n));
        return n;
    }

    write(handle, offset, from) {
        const { entry, mode } = this.handles[handle];
        if (mode === openRead) {
            return -1;
        }
        const end = offset + from.length;
        if (end > entry.bytes.length) {
            const grown = new Uint8Array(Math.max(end, 2 * entry.bytes.length));
            grown.set(entry.bytes.subarray(0, entry.length));
            entry.bytes = grown;
        } else if (offset > entry.length) {
            entry.bytes.fill(0, entry.length, offset); // a gap reads as zeros
        }
        entry.bytes.set(from, offset);
        entry.length = Math.max(entry.length, end);
        return from.length;
    }

    size(handle) {
        return this.handles[handle].entry.length;
    }

    close(handle) {
        this.handles[handle] = null;
        return true;
    }

    exists(name) {
        return this.entries.has(name.toUpperCase());
    }

    rename(from, to) {
        const entry = this.entries.get(from.toUpperCase());
        if (!entry || this.exists(to)) {
            return false;
        }
        this.entries.delete(from.toUpperCase());
        this.entries.set(to.toUpperCase(), entry);
        this.onRenamed(to);
        return true;
    }

    remove(name) {
        return this.entries.delete(name.toUpperCase());
    }
}

// ---- The backup's keeping ---------------------------------------------------------------
// KVELDAR.BAK is kept per WAD under the WAD's header and directory, which stay the same
// when the program rewrites the maps: the changed WAD finds the backup made from the
// original. The record also holds those bytes, so a hash collision finds nothing.

// The WAD's 12-byte header and its directory (as far as the file holds it), read from
// the file by themselves so that the backup is looked up while the rest is read.
export async function wadIdentity(file) {
    const header = new Uint8Array(await file.slice(0, 12).arrayBuffer());
    if (header.length < 12) {
        return header;
    }
    const view = new DataView(header.buffer);
    const offset = view.getUint32(8, true);
    const end = Math.min(file.size, offset + 16 * view.getUint32(4, true));
    const directory =
        offset < end ? new Uint8Array(await file.slice(offset, end).arrayBuffer()) : new Uint8Array(0);
    const identity = new Uint8Array(header.length + directory.length);
    identity.set(header);
    identity.set(directory, header.length);
    return identity;
}

// A 53-bit hash (two 32-bit multiplicative lanes) as a key string.
function hashKey(bytes) {
    let h1 = 0xdeadbeef;
    let h2 = 0x41c6ce57;
    for (let i = 0; i < bytes.length; ++i) {
        h1 = Math.imul(h1 ^ bytes[i], 2654435761);
        h2 = Math.imul(h2 ^ bytes[i], 1597334677);
    }
    h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
    h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
    return `${bytes.length}-${(4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36)}`;
}

function sameBytes(a, b) {
    if (a.length !== b.length) {
        return false;
    }
    for (let i = 0; i < a.length; ++i) {
        if (a[i] !== b[i]) {
            return false;
        }
    }
    return true;
}

const storage = {
    refused: false,
    database: null, // a promise of the IDBDatabase
};

function request(r) {
    return new Promise((resolve, reject) => {
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
    });
}

export function openStorage() {
    if (!storage.database) {
        storage.database = new Promise((resolve, reject) => {
            if (!window.indexedDB) {
                reject(new Error('no IndexedDB'));
                return;
            }
            const opening = indexedDB.open('kveldar', 1);
            opening.onupgradeneeded = () => opening.result.createObjectStore('backups');
            opening.onsuccess = () => resolve(opening.result);
            opening.onerror = () => reject(opening.error);
            opening.onblocked = () => reject(new Error('storage blocked'));
        });
        storage.database.catch(() => refuseStorage());
    }
    return storage.database;
}

function refuseStorage() {
    if (!storage.refused) {
        storage.refused = true;
        document.getElementById('storage-note').hidden = false;
    }
}

export async function storedBackup(identity) {
    try {
        const database = await openStorage();
        const store = database.transaction('backups').objectStore('backups');
        const record = await request(store.get(hashKey(identity)));
        return record && sameBytes(record.identity, identity) ? record.backup : null;
    } catch (e) {
        return null;
    }
}

// Returns true when the backup is kept.
export async function keepBackup(identity, backup, wadName) {
    try {
        const database = await openStorage();
        const transaction = database.transaction('backups', 'readwrite');
        transaction
            .objectStore('backups')
            .put({ identity, backup, wadName, saved: Date.now() }, hashKey(identity));
        await new Promise((resolve, reject) => {
            transaction.oncomplete = resolve;
            transaction.onerror = () => reject(transaction.error);
            transaction.onabort = () => reject(transaction.error);
        });
        return true;
    } catch (e) {
        refuseStorage();
        return false;
    }
}

// True once the browser has refused to keep anything for the page.
export function storageRefused() {
    return storage.refused;
}
