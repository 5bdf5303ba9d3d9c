// Files past 2 and 4 GiB, sparse, made here and removed after: the page
// reads them at every offset as the programs do, so its text, map and the
// images it finds inside are the native ones.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { closeSync, ftruncateSync, openSync, readFileSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { choose, download, text, waitForRun, root } from './browser.js';
import { convertNative, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const GiB = 1024 ** 3;
let page, work, close;
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

// A file of size bytes, zeros but for each {at, bytes} of parts.
function sparseFile(name, size, parts) {
  const path = join(work.dir, name);
  const fd = openSync(path, 'w');
  ftruncateSync(fd, size);
  for (const { at, bytes } of parts) writeSync(fd, bytes, 0, bytes.length, at);
  closeSync(fd);
  return path;
}

// A whole engine-0 image: no items, one action, 32768 verbs and as many
// nouns of 65536 bytes each (2 GiB each), two rooms. Its marker at 412, its
// header words from 279; the noun table starts at 2,147,489,271 and the
// item locations end 5640 bytes past 4 GiB.
function vocabularyOf4GiB() {
  const head = Buffer.alloc(5607);
  head.write('NORT', 412, 'latin1');
  const words = { 1: 0, 2: 0, 3: 32767, 4: 1, 8: 65535, 10: 0 };
  for (const [entry, value] of Object.entries(words)) head.writeUInt16LE(value, 279 + 2 * (entry - 1));
  return sparseFile('vocabulary.gam', 4294972936, [{ at: 0, bytes: head }]);
}

async function mapsAsNative(image) {
  for (const args of [['--json'], []]) {
    const native = runNative('gamemap', args, image);
    assert.equal(native.status, 0, `gamemap ${args.join(' ')}`);
    if (args.length > 0) {
      assert.equal((await download(page, '#save-map-json')).bytes.toString('utf8'), native.out);
    } else {
      assert.ok(native.out.startsWith(await text(page, '#map-summary')));
      assert.ok(native.out.endsWith(`${await text(page, '#map-closing')}\n`));
    }
  }
}

test('a whole image of 4 GiB converts and maps as the programs do', async () => {
  const image = vocabularyOf4GiB();
  await choose(page, image);
  assert.equal(await waitForRun(page), 'done');
  const native = convertNative('', image);
  assert.equal(native.status, 0);
  assert.equal(Number(await text(page, '#ending-status')), native.status);
  assert.equal(await text(page, '#ending-message'), native.out);
  const saved = await download(page, '#save-text');
  assert.equal(saved.bytes.length, native.text.length);
  assert.equal(sha256(saved.bytes), sha256(native.text));
  console.log(`# the 4 GiB image's text: ${saved.bytes.length} bytes, sha256 ${sha256(saved.bytes)} ` +
              `(native ${native.text.length} bytes, ${sha256(native.text)})`);
  await mapsAsNative(image);
});

// The example image placed far inside files of zeros: past 2 GiB (a
// negative 32-bit position), past 4 GiB (a position that wraps).
const example = readFileSync(join(root, 'examples/lighthouse.gam'));
const insideRows = [
  { size: 3 * GiB, at: 2684354563 },
  { size: Math.floor(4.6 * GiB), at: 4.5 * GiB + 3 },
];

for (const row of insideRows) {
  test(`the example at ${row.at} in a file of ${row.size} bytes is found and converted`, async () => {
    const file = sparseFile('zeros.bin', row.size, [{ at: row.at, bytes: example }]);
    const scan = JSON.parse(runNative('gamemap', ['--scan', '--json'], file).out);
    const found = (Array.isArray(scan) ? scan[0] : scan).images;
    assert.deepEqual(found.map((image) => image.offset), [row.at]);
    await choose(page, file);
    assert.equal(await waitForRun(page), 'done');
    assert.equal(await text(page, '#inside-count'), `zeros.bin holds 1 game image.`);
    assert.equal(await page.$eval('#inside-table tbody th', (th) => th.textContent),
                 `${row.at} (0x${row.at.toString(16).toUpperCase()})`);
    // The image found is opened: the programs' results on the example
    // extracted under the same name.
    const name = `zeros@${row.at}.gam`;
    assert.equal(await text(page, '#file-name'), name);
    const extracted = join(work.dir, name);
    writeFileSync(extracted, example);
    const saved = await download(page, '#save-text');
    assert.deepEqual(saved.bytes, convertNative('', extracted).text);
    await mapsAsNative(extracted);
  });
}

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
