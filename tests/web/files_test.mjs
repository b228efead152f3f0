// The page's image of a user's file (files.js's FileImage) in Node: reads through its block
// cache, reads asked for ahead (prefetch), and the program's writes laid over the file,
// against a file that counts the slices read from it and can be told to fail them.
//
//   node files_test.mjs
import assert from 'node:assert/strict';
import test from 'node:test';

import { FileImage } from '../../src/platform/web/files.js';

const block = 64 * 1024; // files.js's block

// A file of `size` bytes (byte i is i mod 251) with only what the page uses of a Blob:
// size, and slice(from, to).arrayBuffer(). Each slice read is noted in `slices` as
// [from, to]; failing(from) says whether a slice from there fails this time.
class CountingFile {
    constructor(size, failing = () => false) {
        this.size = size;
        this.slices = [];
        this.failing = failing;
    }

    slice(from, to) {
        return {
            arrayBuffer: async () => {
                this.slices.push([from, to]);
                if (this.failing(from)) {
                    throw new Error('NotReadableError');
                }
                return Uint8Array.from({ length: to - from }, (_, i) => (from + i) % 251).buffer;
            },
        };
    }
}

const expected = (offset, n) => Uint8Array.from({ length: n }, (_, i) => (offset + i) % 251);

test('reads asked for ahead are read together, one slice for each, and waited for, not read again', async () => {
    const file = new CountingFile(40 * block);
    const image = new FileImage(file);
    const lumps = [[3 * block + 100, 5000], [20 * block + block - 10, 30], [35 * block, 4096]];
    for (const [offset, n] of lumps) {
        image.prefetch(offset, n);
    }
    // The reads come before any slice has arrived.
    const reads = await Promise.all(lumps.map(([offset, n]) => image.bytesAt(offset, n)));
    lumps.forEach(([offset, n], i) => assert.deepEqual(reads[i], expected(offset, n)));
    assert.deepEqual(file.slices, [[3 * block, 4 * block], [20 * block, 22 * block], [35 * block, 36 * block]]);
});

test('a prefetch reads at most four blocks, and none that are cached, coming or past the end', async () => {
    const file = new CountingFile(10 * block + 7);
    const image = new FileImage(file);
    image.prefetch(0, 10 * block);
    image.prefetch(block, 10); // coming already
    image.prefetch(10 * block + 7, 100); // at the end
    image.prefetch(5 * block, 0); // nothing
    await image.bytesAt(0, 1);
    image.prefetch(2 * block, 3 * block); // blocks 2 and 3 are cached: only block 4
    image.prefetch(9 * block, 2 * block); // the last block, cut at the end
    await Promise.all([image.bytesAt(4 * block, 1), image.bytesAt(10 * block, 7)]);
    assert.deepEqual(file.slices, [[0, 4 * block], [4 * block, 5 * block], [9 * block, 10 * block + 7]]);
});

test('a prefetch that fails leaves its bytes to the read, which reads them again or fails', async () => {
    let failures = 1;
    const file = new CountingFile(8 * block, () => failures-- > 0);
    const image = new FileImage(file);
    image.prefetch(2 * block, 100);
    assert.deepEqual(await image.bytesAt(2 * block, 100), expected(2 * block, 100));
    assert.equal(file.slices.length, 2);

    const gone = new FileImage(new CountingFile(8 * block, () => true));
    gone.prefetch(0, 100);
    await assert.rejects(gone.bytesAt(0, 100));
});

test('the program\'s writes lie over the bytes a prefetch brought', async () => {
    const image = new FileImage(new CountingFile(4 * block));
    image.write(block + 10, Uint8Array.of(1, 2, 3));
    image.prefetch(block, 100);
    const bytes = await image.bytesAt(block, 100);
    const want = expected(block, 100);
    want.set([1, 2, 3], 10);
    assert.deepEqual(bytes, want);
});

test('a file written front to back in pieces, then written over and past its end, holds every write', async () => {
    const image = new FileImage(new CountingFile(0));
    const want = new Uint8Array(300000);
    for (let at = 0, piece = 1; at < 200000; at += 8192, ++piece) {
        const bytes = new Uint8Array(Math.min(8192, 200000 - at)).fill(piece);
        image.write(at, bytes);
        want.set(bytes, at);
    }
    const over = Uint8Array.from({ length: 70000 }, (_, i) => i % 7);
    image.write(150000, over); // across the end of what was written
    want.set(over, 150000);
    image.write(250000, Uint8Array.of(9)); // past it, a gap of zeros between
    want[250000] = 9;
    image.write(220000, Uint8Array.of(8)); // onto the end of the first range again
    want[220000] = 8;
    assert.equal(image.length, 250001);
    assert.deepEqual(new Uint8Array(await image.blob().arrayBuffer()), want.subarray(0, 250001));
    assert.deepEqual(await image.bytesAt(100000, 200000), want.subarray(100000, 250001));
});
