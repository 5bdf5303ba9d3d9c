// "Build an image" in the page: a database text built on the image open on
// the page, or on another chosen, is byte for byte the image that the
// native gamebuild builds, saved as the text's stem with -built.gam, and
// gamebuild's words name the files as the reader knows them; a text that
// does not build shows gamebuild's fault and saves nothing; a file that
// changed, went or is too large for the page is said so in the page's own
// sentence; a database text open on the page is no base.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, copyFileSync, ftruncateSync, mkdirSync, openSync, readFileSync, rmSync, writeFileSync, existsSync,
  readdirSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { launch, openPage, choose, download, text, root, waitForRun } from './browser.js';
import { workDir } from './programs.js';

const build = process.env.GAMECONV_BUILD || join(root, 'build');
const example = join(root, 'examples/lighthouse.gam');
const work = workDir();
let chromium, page;

// The native gamebuild on the same files, named as the page names them, in
// their folder: its status, what it printed and the image it wrote.
function buildNative(textName, baseName, output = 'native.gam', cwd = work.dir) {
  rmSync(join(cwd, output), { force: true });
  const result = spawnSync(join(build, 'gamebuild'), ['-v', '-o', output, '-b', baseName, '--', textName],
                           { cwd, argv0: 'gamebuild' });
  const path = join(cwd, output);
  const image = existsSync(path) ? readFileSync(path) : null;
  rmSync(path, { force: true });
  return { status: result.status, out: result.stdout.toString(), err: result.stderr.toString(), image };
}

const original = readFileSync(join(root, 'examples/lighthouse.txt'), 'utf8');
const mendedText = original.replace('on a path of crushed shells', 'on a path of crushed white shells');
const mended = join(work.dir, 'mended.txt');
writeFileSync(mended, mendedText);
copyFileSync(example, join(work.dir, 'lighthouse.gam'));

// No message of the page names a folder of the module's own.
const kInternal = /\/base\/|\/built\/|\/work\/|NotReadableError|NotFoundError|RangeError/;

const kChanged = 'The file changed or can no longer be read: choose it again.';
const kMemory = 'The build stopped: it needs more memory than the page may give a program (256 MiB). ' +
  "On the command line, gamebuild does the same work with the machine's memory.";

async function chooseFiles(textPath, basePath = null) {
  await (await page.$('#build-text')).uploadFile(textPath);
  const base = await page.$('#build-base');
  if (basePath) await base.uploadFile(basePath);
  else await base.uploadFile();
}

// Build and wait for its end: the status and the lines shown.
async function runBuild() {
  await page.click('#build-run');
  await page.waitForFunction(() => document.getElementById('build-status').textContent !== 'Building…');
  return { status: await text(page, '#build-status'), lines: await text(page, '#build-lines') };
}

before(async () => {
  chromium = await launch();
  page = await openPage(chromium.browser);
  await choose(page, join(work.dir, 'lighthouse.gam'));
});
after(async () => {
  await chromium.close();
  work.remove();
});

test('a mended text built on the open image is what gamebuild builds, saved as its stem', async () => {
  await chooseFiles(mended);
  assert.equal(await text(page, '#build-base-name'), 'lighthouse.gam');
  const saved = await download(page, '#build-run');
  assert.equal(saved.name, 'mended-built.gam');
  const native = buildNative('mended.txt', 'lighthouse.gam', 'mended-built.gam');
  assert.equal(native.status, 0);
  assert.deepEqual(saved.bytes, native.image);
  assert.equal(await text(page, '#build-status'), 'exit status 0');
  assert.match(await text(page, '#build-lines'), /^engine 0 \(Velmoran\), base lighthouse\.gam\n/);
  assert.equal(await text(page, '#build-lines'), native.out);
});

// The image is saved as STEM-built.gam, STEM the text's; never under the
// base's own name, even when the text is named as the base. A name the
// text or the base holds already is told apart by the folder of its part.
const names = [
  { shows: 'a text of the base\'s stem', text: 'lighthouse.txt', base: 'lighthouse.gam', saved: 'lighthouse-built.gam',
    native: ['lighthouse.gam', 'lighthouse-built.gam'] },
  { shows: 'a text of no extension', text: 'notes', base: 'lighthouse.gam', saved: 'notes-built.gam',
    native: ['lighthouse.gam', 'notes-built.gam'] },
  { shows: 'a base of the name the image takes', text: 'mended.txt', base: 'mended-built.gam',
    saved: 'mended-built.gam', native: ['mended-built.gam', 'built/mended-built.gam'] },
  { shows: 'a base of the text\'s own name', text: 'same.gam', base: 'same.gam', saved: 'same-built.gam',
    native: ['base/same.gam', 'same-built.gam'] },
  { shows: 'a text and a base named as the base\'s folder', text: 'base', base: 'base', saved: 'base-built.gam',
    native: ['base_/base', 'base-built.gam'] },
];

for (const row of names) {
  test(`${row.shows}: saved as ${row.saved}, the files named as gamebuild names them`, async () => {
    const folder = join(work.dir, 'names');
    const laidOut = join(folder, 'native');
    rmSync(folder, { recursive: true, force: true });
    for (const part of ['text', 'base', 'native']) mkdirSync(join(folder, part), { recursive: true });
    for (const name of row.native) mkdirSync(dirname(join(laidOut, name)), { recursive: true });
    writeFileSync(join(folder, 'text', row.text), mendedText);
    copyFileSync(example, join(folder, 'base', row.base));
    await chooseFiles(join(folder, 'text', row.text), join(folder, 'base', row.base));
    const saved = await download(page, '#build-run');
    assert.equal(saved.name, row.saved);
    // gamebuild in a folder laid out as the page's.
    writeFileSync(join(laidOut, row.text), mendedText);
    copyFileSync(example, join(laidOut, row.native[0]));
    const native = buildNative(row.text, row.native[0], row.native[1], laidOut);
    assert.equal(native.status, 0, native.err);
    assert.deepEqual(saved.bytes, native.image);
    const lines = await text(page, '#build-lines');
    assert.equal(lines, native.out);
    assert.doesNotMatch(lines, kInternal);
  });
}

test('a base chosen apart wins over the open image', async () => {
  const other = join(work.dir, 'other.gam');
  const bytes = readFileSync(example);
  writeFileSync(other, Buffer.concat([bytes, Buffer.from('after the tables')]));
  await chooseFiles(mended, other);
  assert.equal(await text(page, '#build-base-name'), 'other.gam');
  const saved = await download(page, '#build-run');
  assert.deepEqual(saved.bytes, buildNative('mended.txt', 'other.gam').image);
  assert.equal(saved.bytes.subarray(-16).toString(), 'after the tables');
});

test('a text that does not build shows the fault at its line and saves nothing', async () => {
  const bad = join(work.dir, 'bad.txt');
  const exits = ' 2 \n 0 \n 0 \n 0 \n 0 \n 0 \n"on a rocky';
  assert.ok(original.includes(exits));
  writeFileSync(bad, original.replace(exits, exits.replace(' 2 ', ' 300 ')));
  const native = buildNative('bad.txt', 'lighthouse.gam');
  assert.equal(native.status, 1);
  assert.match(native.err, /^bad\.txt:\d+: an exit of 300 /);
  await chooseFiles(bad);
  const shown = await runBuild();
  assert.equal(shown.status, 'exit status 1');
  assert.equal(shown.lines, native.err);
  assert.deepEqual(readdirSync(page.downloads), []);
});

// A sparse file of size bytes, the text's head at its start.
function sparse(path, size, head) {
  const fd = openSync(path, 'w');
  ftruncateSync(fd, size);
  if (head) writeFileSync(fd, head);
  closeSync(fd);
}

// A text or a base that changed or went after it was chosen, or that is
// too large for the page (64 GiB, more than a buffer of the browser holds):
// the page's sentence, never the browser's words, and nothing saved.
const unreadable = [
  { shows: 'a text rewritten', which: 'text', change: (path) => writeFileSync(path, `${mendedText}\n`), says: kChanged },
  { shows: 'a text removed', which: 'text', change: (path) => rmSync(path), says: kChanged },
  { shows: 'a base cut short', which: 'base', change: (path) => writeFileSync(path, readFileSync(path).subarray(0, 1000)),
    says: kChanged },
  { shows: 'a base removed', which: 'base', change: (path) => rmSync(path), says: kChanged },
  { shows: 'a text of 64 GiB', which: 'text', make: (path) => sparse(path, 64 * 1024 ** 3, mendedText), says: kMemory },
  { shows: 'a base of 64 GiB', which: 'base', make: (path) => sparse(path, 64 * 1024 ** 3, readFileSync(example)),
    says: kMemory },
];

for (const [k, row] of unreadable.entries()) {
  test(`${row.shows}: "${row.says.slice(0, 40)}…", nothing saved`, async () => {
    const textPath = join(work.dir, `changing${k}.txt`);
    const basePath = join(work.dir, `changing${k}.gam`);
    writeFileSync(textPath, mendedText);
    copyFileSync(example, basePath);
    const path = row.which === 'text' ? textPath : basePath;
    if (row.make) row.make(path);
    await chooseFiles(textPath, basePath);
    if (row.change) row.change(path);
    const shown = await runBuild();
    assert.equal(shown.status, row.says, shown.lines);
    assert.equal(shown.lines, '');
    assert.deepEqual(readdirSync(page.downloads), []);
    rmSync(path, { force: true });
    // Chosen again, the files build.
    writeFileSync(textPath, mendedText);
    copyFileSync(example, basePath);
    await chooseFiles(textPath, basePath);
    assert.equal((await download(page, '#build-run')).name, `changing${k}-built.gam`);
  });
}

test('a database text open on the page is no base: none is offered', async () => {
  await choose(page, join(root, 'examples/lighthouse.txt'));
  await chooseFiles(mended);
  assert.equal(await text(page, '#build-base-name'), 'none');
  assert.equal(await page.$eval('#build-run', (button) => button.disabled), true);
  // A base chosen apart builds on it, and an image opened again is offered.
  await chooseFiles(mended, example);
  assert.equal(await page.$eval('#build-run', (button) => button.disabled), false);
  await chooseFiles(mended);
  await choose(page, example);
  assert.equal(await waitForRun(page), 'done');
  assert.equal(await text(page, '#build-base-name'), 'lighthouse.gam');
  assert.equal(await page.$eval('#build-run', (button) => button.disabled), false);
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
