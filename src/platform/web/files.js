// The page's files: the folder the program sees, and the browser's storage that keeps the
// backup between visits (IndexedDB).
//
// The program reads a WAD of any size without the page holding it: a file's bytes stay in
// the user's file (a Blob, read a slice at a time) and only what the program writes is
// kept, as changed ranges over it. Reads go through a small cache of blocks of fixed size,
// so the page's memory is the same for a WAD of 4 MB or 4 GB. In the user's own folder
// (File System Access) the changes reach the files through writable streams, which replace
// a file only when they are closed: a run stopped part way leaves each file as it was.
import { openRead, openWrite } from './program.js';

// The names the program gives its files (src/wad, src/episode), for the page's own dealings
// with them.
export const wadFileName = 'doom1.wad'; // the name the program looks for first
export const otherWadFileName = 'doom.wad'; // and then
export const backupFileName = 'KVELDAR.BAK';
export const addonFileName = 'KVELDAR.WAD'; // an add-on run's changed maps

// What page_read answers when the bytes are not in memory: the program then asks
// readLater, which suspends it (Asyncify) until they are.
export const readPending = -2;

const blockBytes = 64 * 1024;
const cachedBlocks = 32; // 2 MiB of any WAD in memory at most
const readAheadBlocks = 4; // a miss reads this many blocks in one slice
const prefetchBlocks = 4; // a prefetch reads at most this many

// One file as the program sees it: the bytes it had when the run started (base, a Blob)
// with the program's writes over them, as sorted, disjoint ranges { start, bytes }.
export class FileImage {
    constructor(base, disk = null) {
        this.base = base;
        this.disk = disk; // its FileSystemFileHandle in the user's folder, or null
        this.ranges = [];
        this.length = base.size;
        this.blocks = new Map(); // block number -> Uint8Array, oldest use first
        this.coming = new Map(); // block number -> the promise of its slice, while read
    }

    // Copies what the file holds at offset into `into` (all of it lies before the end);
    // false when the base's bytes are not in the cache.
    copy(offset, into) {
        const baseEnd = Math.min(offset + into.length, this.base.size);
        for (let at = offset; at < baseEnd; ) {
            const number = Math.floor(at / blockBytes);
            const block = this.blocks.get(number);
            if (!block) {
                return false;
            }
            this.blocks.delete(number); // now the newest
            this.blocks.set(number, block);
            const from = at - number * blockBytes;
            const n = Math.min(baseEnd - at, block.length - from);
            into.set(block.subarray(from, from + n), at - offset);
            at += n;
        }
        into.fill(0, Math.max(0, baseEnd - offset)); // past the base: zeros or a write
        this.overlay(offset, into);
        return true;
    }

    // Reads the base's blocks around offset..offset+n into the cache, then copies. Blocks
    // a prefetch is reading already are waited for instead.
    async load(offset, into) {
        const first = Math.floor(offset / blockBytes);
        const last = Math.floor((offset + into.length - 1) / blockBytes);
        const coming = new Set();
        for (let number = first; number <= last; ++number) {
            if (this.coming.has(number)) {
                coming.add(this.coming.get(number));
            }
        }
        if (coming.size > 0) {
            await Promise.all(coming);
            if (this.copy(offset, into)) {
                return;
            }
        }
        const end = Math.min(this.base.size, blockBytes * Math.max(last + 1, first + readAheadBlocks));
        const bytes = new Uint8Array(await this.base.slice(first * blockBytes, end).arrayBuffer());
        this.take(first, bytes);
        // The read is served from what came, whatever the cache kept of it.
        const within = offset - first * blockBytes;
        const n = Math.min(into.length, Math.max(0, bytes.length - within));
        into.set(bytes.subarray(within, within + n));
        into.fill(0, n);
        this.overlay(offset, into);
    }

    // Starts reading the base's blocks under offset..offset+n (at most prefetchBlocks of
    // them) that are neither in the cache nor on their way, a slice for each run of them;
    // the cache takes them as they come. A slice that cannot be read is left to the read
    // that needs its bytes, which tries again and says so.
    prefetch(offset, n) {
        const end = Math.min(offset + n, this.base.size);
        if (offset >= end) {
            return;
        }
        const first = Math.floor(offset / blockBytes);
        const last = Math.min(Math.floor((end - 1) / blockBytes), first + prefetchBlocks - 1);
        let run = -1; // the first block of the run of missing blocks, while in one
        for (let number = first; number <= last + 1; ++number) {
            const missing = number <= last && !this.blocks.has(number) && !this.coming.has(number);
            if (missing && run < 0) {
                run = number;
            } else if (!missing && run >= 0) {
                this.fetch(run, number);
                run = -1;
            }
        }
    }

    // Reads blocks first..end-1 in one slice into the cache, noted as coming meanwhile.
    fetch(first, end) {
        const reading = this.base
            .slice(first * blockBytes, Math.min(this.base.size, end * blockBytes))
            .arrayBuffer()
            .then((buffer) => this.take(first, new Uint8Array(buffer)), () => {})
            .finally(() => {
                for (let number = first; number < end; ++number) {
                    if (this.coming.get(number) === reading) {
                        this.coming.delete(number);
                    }
                }
            });
        for (let number = first; number < end; ++number) {
            this.coming.set(number, reading);
        }
    }

    // Puts bytes read from block first on into the cache, as its newest blocks.
    take(first, bytes) {
        for (let number = first; (number - first) * blockBytes < bytes.length; ++number) {
            const from = (number - first) * blockBytes;
            this.blocks.delete(number);
            this.blocks.set(number, bytes.slice(from, from + blockBytes));
            if (this.blocks.size > cachedBlocks) {
                this.blocks.delete(this.blocks.keys().next().value);
            }
        }
    }

    // A promise of up to n bytes at offset, fewer at the end; cached as the program's
    // reads are, so that what the page reads before a run is there for it.
    async bytesAt(offset, n) {
        const into = new Uint8Array(Math.min(n, Math.max(0, this.length - offset)));
        if (!this.copy(offset, into)) {
            await this.load(offset, into);
        }
        return into;
    }

    // Lays the program's writes over bytes read at offset.
    overlay(offset, into) {
        const end = offset + into.length;
        for (const { start, bytes } of this.ranges) {
            if (start >= end) {
                break;
            }
            const from = Math.max(start, offset);
            const to = Math.min(start + bytes.length, end);
            if (from < to) {
                into.set(bytes.subarray(from - start, to - start), from - offset);
            }
        }
    }

    // Keeps a write: merged with every range it overlaps or touches.
    write(offset, from) {
        const last = this.ranges[this.ranges.length - 1];
        if (last && offset === last.start + last.bytes.length) {
            this.append(last, from);
            return;
        }
        let start = offset;
        let end = offset + from.length;
        const kept = [];
        const merged = [];
        for (const range of this.ranges) {
            const rangeEnd = range.start + range.bytes.length;
            if (rangeEnd < start || range.start > end) {
                kept.push(range);
            } else {
                merged.push(range);
                start = Math.min(start, range.start);
                end = Math.max(end, rangeEnd);
            }
        }
        const bytes = new Uint8Array(end - start);
        for (const range of merged) {
            bytes.set(range.bytes, range.start - start);
        }
        bytes.set(from, offset - start);
        kept.push({ start, bytes });
        kept.sort((a, b) => a.start - b.start);
        this.ranges = kept;
        this.length = Math.max(this.length, end);
    }

    // A write just past the last range, as a file written front to back in the stream's
    // pieces of a few KB (the add-on, the backup): the range grows in a buffer of its own
    // that doubles when full, so that writing n bytes copies about n of them, not a merge
    // of everything written so far for every piece. The range's bytes stay a view of the
    // written length; no other part of the page keeps one.
    append(last, from) {
        const length = last.bytes.length + from.length;
        let bytes;
        if (last.bytes.byteOffset + length <= last.bytes.buffer.byteLength) {
            bytes = new Uint8Array(last.bytes.buffer, last.bytes.byteOffset, length);
        } else {
            bytes = new Uint8Array(new ArrayBuffer(Math.max(2 * length, 65536)), 0, length);
            bytes.set(last.bytes);
        }
        bytes.set(from, last.bytes.length);
        last.bytes = bytes;
        this.length = Math.max(this.length, last.start + length);
    }

    // The whole file as it now stands: a Blob of slices of the base and the written
    // ranges, no copy of the base.
    blob() {
        const parts = [];
        const unchanged = (from, to) => {
            if (from < Math.min(to, this.base.size)) {
                parts.push(this.base.slice(from, Math.min(to, this.base.size)));
            }
            if (to > Math.max(from, this.base.size)) {
                parts.push(new Uint8Array(to - Math.max(from, this.base.size))); // a gap reads as zeros
            }
        };
        let at = 0;
        for (const { start, bytes } of this.ranges) {
            unchanged(at, start);
            parts.push(bytes);
            at = start + bytes.length;
        }
        unchanged(at, this.length);
        return new Blob(parts, { type: 'application/octet-stream' });
    }
}

// The files of one run: names in any letter case, as on DOS. Handles are small numbers.
// live() turns false once the run is stopped or dropped: its calls that would wait then
// never end, so a program no longer on screen stops at its next one. folder, for a run in
// the user's own folder, is its FileSystemDirectoryHandle; without it the files live in
// the page only.
export class Files {
    constructor(live, folder = null) {
        this.entries = new Map(); // upper-case name -> { name, image }
        this.handles = [];
        this.live = live;
        this.folder = folder;
        this.changedInPlace = false; // a file of the user's folder has been changed
        this.replacedOrRemoved = new Map(); // name in the user's folder -> 'written' or 'removed'
        this.onRenamed = () => {};
    }

    // A file there when the run starts: its name as the user has it, its bytes (a Blob, or
    // a FileImage already read from) and, in the user's folder, its handle.
    put(name, blob, disk = null) {
        const image = blob instanceof FileImage ? blob : new FileImage(blob, disk);
        this.entries.set(name.toUpperCase(), { name, image });
    }

    // The file as it now stands, as a Blob, or null.
    blob(name) {
        const entry = this.entries.get(name.toUpperCase());
        return entry ? entry.image.blob() : null;
    }

    open(name, mode) {
        const key = name.toUpperCase();
        let entry = this.entries.get(key);
        if (mode === openWrite) {
            // Made anew in the page. The program writes only KVELDAR.BAK so, under another
            // name first: the user's folder gets it when it is renamed to its own.
            entry = { name: entry ? entry.name : name, image: new FileImage(new Blob([])) };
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

    // Bytes read at offset into `into`: their count (0 at the end), or readPending when
    // readLater must fetch them first.
    read(handle, offset, into) {
        const { image } = this.handles[handle].entry;
        const n = Math.min(into.length, Math.max(0, image.length - offset));
        return image.copy(offset, into.subarray(0, n)) ? n : readPending;
    }

    // The same read, from the user's file: a promise of the bytes read, or -1 when the file
    // cannot be read (changed or gone since it was chosen).
    async readLater(handle, offset, n) {
        await this.stillLive();
        const { image } = this.handles[handle].entry;
        const into = new Uint8Array(Math.min(n, Math.max(0, image.length - offset)));
        try {
            await image.load(offset, into);
        } catch (e) {
            return -1;
        }
        await this.stillLive();
        return into;
    }

    prefetch(handle, offset, n) {
        if (this.live()) {
            this.handles[handle].entry.image.prefetch(offset, n);
        }
    }

    write(handle, offset, from) {
        const { entry, mode } = this.handles[handle];
        if (mode === openRead) {
            return -1;
        }
        entry.image.write(offset, from);
        return from.length;
    }

    size(handle) {
        return this.handles[handle].entry.image.length;
    }

    // A promise of true when all written is kept. In the user's folder a file the program
    // changed in place (the WAD) gets its written ranges now, and only them.
    async close(handle) {
        const { entry, mode } = this.handles[handle];
        this.handles[handle] = null;
        const { image } = entry;
        if (!this.folder || mode === openRead || !image.disk || image.ranges.length === 0) {
            return true;
        }
        const stored = await this.store(image.disk, true, async (writable) => {
            for (const { start, bytes } of image.ranges) {
                await writable.write({ type: 'write', position: start, data: bytes });
            }
        });
        this.changedInPlace = this.changedInPlace || stored;
        return stored;
    }

    exists(name) {
        return this.entries.has(name.toUpperCase());
    }

    // Never over an existing file, as on DOS. In the user's folder the file is written
    // there under its new name first; the page's copy moves once that is done.
    async rename(from, to) {
        await this.stillLive();
        const entry = this.entries.get(from.toUpperCase());
        if (!entry || this.exists(to)) {
            return false;
        }
        if (this.folder) {
            const blob = entry.image.blob();
            let disk = null;
            try {
                disk = await this.folder.getFileHandle(to, { create: true });
            } catch (e) {
                return false;
            }
            if (!(await this.store(disk, false, (writable) => writable.write(blob)))) {
                // Not there before (exists said so): the empty file made for it goes too.
                await this.folder.removeEntry(to).catch(() => {});
                return false;
            }
            entry.image = new FileImage(blob, disk);
        }
        this.entries.delete(from.toUpperCase());
        this.entries.set(to.toUpperCase(), { name: to, image: entry.image });
        this.onRenamed(to);
        return true;
    }

    // Renames from over to (the add-on over the old one). In the user's folder the new bytes
    // go into to's own file (under the name it has there, in its letter case) through a
    // writable stream, which replaces the old bytes only once it closes with all of them: to
    // is the old file whole or the new one whole. The page's copy moves once that is done.
    async replace(from, to) {
        await this.stillLive();
        const entry = this.entries.get(from.toUpperCase());
        if (!entry) {
            return false;
        }
        const old = this.entries.get(to.toUpperCase());
        const name = old ? old.name : to;
        if (this.folder) {
            const blob = entry.image.blob();
            let disk = old ? old.image.disk : null;
            const made = !disk;
            if (made) {
                // A file of that name that came since the run looked is not the run's to
                // replace: it was never checked.
                if (await this.folder.getFileHandle(name).then(() => true, () => false)) {
                    return false;
                }
                try {
                    disk = await this.folder.getFileHandle(name, { create: true });
                } catch (e) {
                    return false;
                }
            }
            if (!(await this.store(disk, false, (writable) => writable.write(blob)))) {
                if (made) {
                    await this.folder.removeEntry(name).catch(() => {});
                }
                return false;
            }
            entry.image = new FileImage(blob, disk);
            this.replacedOrRemoved.set(name, 'written');
        }
        this.entries.delete(from.toUpperCase());
        this.entries.set(to.toUpperCase(), { name, image: entry.image });
        this.onRenamed(name);
        return true;
    }

    async remove(name) {
        await this.stillLive();
        const entry = this.entries.get(name.toUpperCase());
        if (!entry) {
            return false;
        }
        if (this.folder && entry.image.disk) {
            try {
                await this.folder.removeEntry(entry.name);
            } catch (e) {
                return false;
            }
            this.replacedOrRemoved.set(entry.name, 'removed');
        }
        return this.entries.delete(name.toUpperCase());
    }

    // Resolves while the run is live; a stopped run waits here for ever.
    stillLive() {
        return this.live() ? Promise.resolve() : new Promise(() => {});
    }

    // Writes a file of the user's folder through a writable stream, which replaces the file
    // only when it is closed; a run stopped meanwhile aborts it, and the file stays as it
    // was. keepExistingData: the stream starts from the file's bytes (written at positions
    // over them) rather than empty. True when the file was replaced.
    async store(disk, keepExistingData, writeAll) {
        let writable = null;
        try {
            writable = await disk.createWritable({ keepExistingData });
            await writeAll(writable);
            if (!this.live()) {
                await writable.abort();
                return false;
            }
            await writable.close();
            return true;
        } catch (e) {
            if (writable) {
                await writable.abort().catch(() => {});
            }
            return false;
        }
    }
}

// Finds the files the program looks for (names as it spells them) in a folder of the
// user's: upper-case name -> { name, handle }. Where names differ only in letter case,
// the program's spelling wins, else the first in code order, as the Linux program does.
export async function folderFiles(folder, names) {
    const found = new Map();
    for await (const [name, handle] of folder.entries()) {
        const key = name.toUpperCase();
        const spelled = names.find((n) => n.toUpperCase() === key);
        if (handle.kind !== 'file' || !spelled) {
            continue;
        }
        const best = found.get(key);
        if (!best || (best.name !== spelled && (name === spelled || name < best.name))) {
            found.set(key, { name, handle });
        }
    }
    return found;
}

// ---- The backup's keeping ---------------------------------------------------------------
// KVELDAR.BAK is kept per WAD under the WAD's header and directory, which stay the same
// when the program rewrites the maps: the changed WAD finds the backup made from the
// original. The record also holds those bytes, so a hash collision finds nothing.

const identityDirectoryBytes = 2 * 1024 * 1024;

// The WAD's 12-byte header and its directory (as far as the file holds it), read through
// the WAD's image (a FileImage), whose cache then holds them for the program.
export async function wadIdentity(image) {
    const header = await image.bytesAt(0, 12);
    if (header.length < 12) {
        return header;
    }
    const view = new DataView(header.buffer);
    const offset = view.getUint32(8, true);
    // A damaged header may claim a directory as large as the file: the identity stops at
    // 2 MiB of it (131072 lumps, far more than any WAD has), so the page never reads more.
    const end = Math.min(image.length, offset + 16 * view.getUint32(4, true), offset + identityDirectoryBytes);
    const directory = offset < end ? await image.bytesAt(offset, end - offset) : new Uint8Array(0);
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
            // Version 2 adds the folder of the last visit beside the backups.
            const opening = indexedDB.open('kveldar', 2);
            opening.onupgradeneeded = () => {
                for (const name of ['backups', 'folders']) {
                    if (!opening.result.objectStoreNames.contains(name)) {
                        opening.result.createObjectStore(name);
                    }
                }
            };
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

// The user's DOOM folder (its FileSystemDirectoryHandle) for the next visit, which then
// needs only the permission again. Not kept where the browser keeps nothing.
export async function rememberFolder(folder) {
    try {
        const database = await openStorage();
        const transaction = database.transaction('folders', 'readwrite');
        transaction.objectStore('folders').put(folder, 'last');
    } catch (e) {
        // Then the folder is chosen again next time.
    }
}

// The folder of an earlier visit, or null.
export async function rememberedFolder() {
    try {
        const database = await openStorage();
        const store = database.transaction('folders').objectStore('folders');
        return (await request(store.get('last'))) || null;
    } catch (e) {
        return null;
    }
}

// True once the browser has refused to keep anything for the page.
export function storageRefused() {
    return storage.refused;
}
