// Archives chosen: a zip, a .tar.gz and a .gz, each holding game images
// made from our recipes. The page shows each member as gamemap's summary
// of the archive gives it, the images inside as its scan finds them, and
// converts, maps and saves each image as the programs do the file that
// `gamemap --extract` writes of it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateRawSync, constants } from 'node:zlib';
import { choose, download, text, waitForRun, root } from './browser.js';
import { convertNative, makeImage, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';
import { noise } from './container.js';

const own = (name) => join(root, 'web/tests/images', `${name}.recipe`);

let page, work, close;
before(async () => {
  ({ page, work, close } = await openPageAndFolder());
  const dir = join(work.dir, 'members');
  mkdirSync(join(dir, 'disks'), { recursive: true });
  makeImage(join(root, 'examples/lighthouse.recipe'), dir, 'lighthouse.gam');
  makeImage(own('harbour'), dir, 'harbour.gam');
  const chapel = readFileSync(makeImage(own('chapel'), work.dir));
  // A disk with a game 5000 bytes in, among letters that start none.
  writeFileSync(join(dir, 'disks/side 1.dsk'), Buffer.concat([noise(5000, 7), chapel, noise(3000, 8)]));
  writeFileSync(join(dir, 'readme.txt'), 'Three games of our own.\n');
  const zip = (...args) => execFileSync('zip', ['-q', '-X', ...args], { cwd: dir });
  // One member stored, the others deflated.
  zip('-0', join(work.dir, 'games.zip'), 'harbour.gam');
  zip(join(work.dir, 'games.zip'), 'lighthouse.gam', 'disks/side 1.dsk', 'readme.txt');
  // A zip written as a stream from a stream: its one member ("-") has its
  // sizes after its data, where only its deflate stream's end tells where
  // it ends.
  writeFileSync(join(work.dir, 'piped.zip'), execFileSync('zip', ['-q', '-X', '-fz-', '-', '-'],
                                                           { input: readFileSync(join(dir, 'lighthouse.gam')) }));
  // The zip inside another, beside a member of the same stem as one of
  // its own.
  zip(join(work.dir, 'outer.zip'), 'lighthouse.gam');
  execFileSync('zip', ['-q', '-X', join(work.dir, 'outer.zip'), 'games.zip'], { cwd: work.dir });
  execFileSync('tar', ['-czf', join(work.dir, 'site.tar.gz'), 'disks', 'lighthouse.gam', 'readme.txt'], { cwd: dir });
  writeFileSync(join(work.dir, 'side 1.dsk.gz'), execFileSync('gzip', ['-9', '-n', '-c', join(dir, 'disks/side 1.dsk')]));
});
after(() => close());

const summaryCells = () => page.$$eval('#summary-table tbody tr', (trs) =>
  trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
const insideCells = () => page.$$eval('#inside-table tbody tr', (trs) =>
  trs.map((tr) => [...tr.children].slice(0, 4).map((cell) => cell.textContent)));

// The page's image against the programs on the file gamemap extracted.
async function matchesExtracted(file) {
  assert.equal(await text(page, '#file-name'), file.split('/').at(-1));
  // "--": the member "-" gives a name that starts as an option does.
  const native = convertNative('--', file);
  assert.equal(native.status, 0, 'the image converts');
  assert.equal(Number(await text(page, '#ending-status')), native.status);
  const saved = await download(page, '#save-text');
  assert.deepEqual(saved.bytes, native.text);
  assert.equal((await download(page, '#save-map-json')).bytes.toString('utf8'),
               runNative('gamemap', ['--json', '--'], file).out);
}

const kinds = [
  { kind: 'zip', name: 'games.zip', members: 4, images: 3 },
  { kind: 'zip of a stream', name: 'piped.zip', members: 1, images: 1 },
  { kind: 'zip inside a zip', name: 'outer.zip', members: 5, images: 4 },
  { kind: 'tar.gz', name: 'site.tar.gz', members: 3, images: 2 },
  { kind: 'gz', name: 'side 1.dsk.gz', members: 1, images: 1 },
];

for (const row of kinds) {
  test(`a ${row.kind}: its members as gamemap sums them up, its images as it finds and extracts them`, async () => {
    const archive = join(work.dir, row.name);
    const summary = runNative('gamemap', ['--summary', '--json'], archive).out;
    const members = JSON.parse(summary);
    const scan = JSON.parse(runNative('gamemap', ['--scan', '--json'], archive).out);
    const images = scan.flatMap((member) => member.images.map((image) => ({ ...image, member: member.member })));
    const extracted = join(work.dir, `${row.name}-extracted`);
    mkdirSync(extracted);
    const wrote = runNative('gamemap', ['--extract', extracted], archive).out.split('\n').filter(Boolean)
      .map((line) => join(extracted, line.slice('wrote '.length).split(': ')[0].split('/').at(-1)));
    assert.equal(members.length, row.members, 'the members gamemap reads');
    assert.equal(images.length, row.images, 'the images planted');
    assert.equal(wrote.length, row.images, 'the images extracted');

    await choose(page, archive);
    assert.equal(await waitForRun(page), 'done');
    const cells = await summaryCells();
    assert.deepEqual(cells.map((cells) => [cells[0], cells[1], cells[3]]),
                     members.map((member) => [member.member, String(member.size), member.state]));
    assert.equal((await download(page, '#save-summary-json')).bytes.toString('utf8'), summary);
    assert.deepEqual(await insideCells(), images.map((image) =>
      [`${image.offset} (0x${image.offset.toString(16).toUpperCase()})`, `${image.engine} (${image.name})`,
       `${image.extent} bytes`, `${image.class}, in ${image.member}`]));
    // The first image is opened; the others as their rows are chosen.
    await matchesExtracted(wrote[0]);
    for (let k = images.length - 1; k > 0; --k) {
      await page.click(`#inside-table tbody tr:nth-child(${k + 1}) button.link`);
      assert.equal(await waitForRun(page), 'done');
      await matchesExtracted(wrote[k]);
    }
    for (const [k, file] of wrote.entries()) {
      const saved = await download(page, `#inside-table tbody tr:nth-child(${k + 1}) button.save-image`);
      assert.equal(saved.name, file.split('/').at(-1));
      assert.deepEqual(saved.bytes, readFileSync(file));
    }
  });
}

test("a member's row opens its image; a member of no game image has no button", async () => {
  await choose(page, join(work.dir, 'games.zip'));
  assert.equal(await waitForRun(page), 'done');
  const buttons = await page.$$eval('#summary-table tbody tr th', (ths) => ths.map((th) => th.querySelector('button') !== null));
  assert.deepEqual(buttons, [true, true, true, false]);
  await page.click('#summary-table tbody tr:nth-child(3) button');
  assert.equal(await waitForRun(page), 'done');
  assert.equal(await text(page, '#file-name'), 'side 1@5000.gam');
  const opened = await page.$$eval('#inside-table tbody tr.opened td', (tds) => tds.map((td) => td.textContent));
  assert.equal(opened[2], 'whole, in disks/side 1.dsk');
});

// A gzip file whose deflated data turns to a block of no type after a game
// and 20000 bytes more: the member read as far as it inflates, the damage
// named where gamemap names it.
test('a gz whose deflated data is damaged: read up to the damage, named as gamemap names it', async () => {
  const archive = join(work.dir, 'damaged.gam.gz');
  const plain = Buffer.concat([readFileSync(join(work.dir, 'members/lighthouse.gam')), noise(20000, 9)]);
  const deflated = deflateRawSync(plain, { finishFlush: constants.Z_SYNC_FLUSH });
  const trailer = Buffer.alloc(8);
  trailer.writeUInt32LE(plain.length, 4);
  writeFileSync(archive, Buffer.concat([Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3]), deflated,
                                        Buffer.from([0x07, 0xff, 0xff]), trailer]));
  const summary = runNative('gamemap', ['--summary', '--json'], archive).out;
  const native = JSON.parse(summary);
  assert.equal(native.length, 2, 'the member, then the damage');
  assert.match(native[1].error, /deflated data that cannot be inflated/);
  await choose(page, archive);
  assert.equal(await waitForRun(page), 'done');
  assert.deepEqual((await summaryCells()).map((row) => [row[0], row[1], row[3], row[5]]), [
    ['damaged.gam', String(plain.length), native[0].state, 'status 0'],
    ['damaged.gam.gz', 'null', 'unreadable', native[1].error],
  ]);
  assert.equal((await download(page, '#save-summary-json')).bytes.toString('utf8'), summary);
  assert.equal(await text(page, '#file-name'), 'damaged@0.gam');
});

test('a zip cut short in its first member: one row, the cut named as gamemap names it', async () => {
  const archive = join(work.dir, 'cut.zip');
  writeFileSync(archive, readFileSync(join(work.dir, 'games.zip')).subarray(0, 20));
  const summary = runNative('gamemap', ['--summary', '--json'], archive).out;
  const native = JSON.parse(summary);
  await choose(page, archive);
  assert.equal(await waitForRun(page), 'done');
  assert.deepEqual((await summaryCells()).map((row) => [row[0], row[3], row[5]]),
                   [['cut.zip', 'unreadable', 'cut.zip: it is cut short at byte 20']]);
  assert.equal(native[0].error, 'cut.zip: it is cut short at byte 20');
  assert.equal((await download(page, '#save-summary-json')).bytes.toString('utf8'), summary);
  assert.equal(await text(page, '#inside-count'), 'cut.zip holds 0 game images.');
});

// The page's temporary folder holds what its module may: a member larger
// is named and not read by the forms that read at positions, in gamemap's
// words with the page's bound, while the scan, which reads a member as it
// is inflated, finds the image at its end and extracts it.
test("a member past the page's bound: named and not read, its image found by the scan all the same", async () => {
  const archive = join(work.dir, 'large.bin.gz');
  const image = readFileSync(join(work.dir, 'members/lighthouse.gam'));
  const zeros = 300 * 1024 * 1024;
  const gzip = spawnSync('sh', ['-c', `head -c ${zeros} /dev/zero | cat - "$0" | gzip -1 -n`,
                                join(work.dir, 'members/lighthouse.gam')], { maxBuffer: 1 << 30 });
  writeFileSync(archive, gzip.stdout);
  await choose(page, archive);
  assert.equal(await waitForRun(page), 'done');
  const cells = await summaryCells();
  assert.deepEqual(cells.map((row) => [row[0], row[3], row[5]]), [[
    'large.bin', 'unreadable', 'large.bin.gz: large.bin: it takes more than 268435456 bytes inflated, more than the free ' +
      'space of the temporary folder or 8589934592 bytes; not read',
  ]]);
  const found = JSON.parse(runNative('gamemap', ['--scan', '--json'], archive).out)[0].images;
  assert.deepEqual(found.map((one) => one.offset), [zeros]);
  assert.deepEqual(await insideCells(), [[`${zeros} (0x${zeros.toString(16).toUpperCase()})`, '0 (Velmoran)',
                                          `${image.length} bytes`, 'whole, in large.bin']]);
  assert.equal(await text(page, '#file-name'), `large@${zeros}.gam`);
  assert.deepEqual((await download(page, '#inside-table tbody tr:nth-child(1) button.save-image')).bytes, image);
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
