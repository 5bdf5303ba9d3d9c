// "Build an image" in the page: a database text built on the image open on
// the page, or on another chosen, is byte for byte the image that the
// native gamebuild builds, saved as the text's stem with .gam; a text that
// does not build shows gamebuild's fault and saves nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync, readdirSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { launch, openPage, choose, download, text, root } from './browser.js';
import { workDir } from './programs.js';

const build = process.env.GAMECONV_BUILD || join(root, 'build');
const example = join(root, 'examples/lighthouse.gam');
const work = workDir();
let chromium, page;

// The native gamebuild on the same files: its status and the image it wrote.
function buildNative(textFile, base) {
  const output = join(work.dir, 'native.gam');
  const result = spawnSync(join(build, 'gamebuild'), ['-f', textFile, '-b', base, '-o', output], { cwd: work.dir });
  return { status: result.status, err: result.stderr.toString(), image: existsSync(output) ? readFileSync(output) : null };
}

const original = readFileSync(join(root, 'examples/lighthouse.txt'), 'utf8');
const mended = join(work.dir, 'mended.txt');
writeFileSync(mended, original.replace('on a path of crushed shells', 'on a path of crushed white shells'));

before(async () => {
  chromium = await launch();
  page = await openPage(chromium.browser);
  await choose(page, example);
});
after(async () => {
  await chromium.close();
  work.remove();
});

test('a mended text built on the open image is what gamebuild builds, saved as its stem', async () => {
  const input = await page.$('#build-text');
  await input.uploadFile(mended);
  assert.equal(await text(page, '#build-base-name'), 'lighthouse.gam');
  const saved = await download(page, '#build-run');
  assert.equal(saved.name, 'mended.gam');
  const native = buildNative('mended.txt', example);
  assert.equal(native.status, 0);
  assert.deepEqual(saved.bytes, native.image);
  assert.equal(await text(page, '#build-status'), 'exit status 0');
  assert.match(await text(page, '#build-lines'), /^engine 0 \(Velmoran\), base \/base\/lighthouse\.gam\n/);
});

test('a base chosen apart wins over the open image', async () => {
  const other = join(work.dir, 'other.gam');
  const bytes = readFileSync(example);
  writeFileSync(other, Buffer.concat([bytes, Buffer.from('after the tables')]));
  await (await page.$('#build-base')).uploadFile(other);
  assert.equal(await text(page, '#build-base-name'), 'other.gam');
  const saved = await download(page, '#build-run');
  assert.deepEqual(saved.bytes, buildNative('mended.txt', other).image);
  assert.equal(saved.bytes.subarray(-16).toString(), 'after the tables');
});

test('a text that does not build shows the fault at its line and saves nothing', async () => {
  const bad = join(work.dir, 'bad.txt');
  const exits = ' 2 \n 0 \n 0 \n 0 \n 0 \n 0 \n"on a rocky';
  assert.ok(original.includes(exits));
  writeFileSync(bad, original.replace(exits, exits.replace(' 2 ', ' 300 ')));
  const native = buildNative('bad.txt', example);
  assert.equal(native.status, 1);
  assert.match(native.err, /^bad\.txt:\d+: an exit of 300 /);
  await (await page.$('#build-text')).uploadFile(bad);
  await page.click('#build-run');
  await page.waitForFunction(() => document.getElementById('build-status').textContent.startsWith('exit status'));
  assert.equal(await text(page, '#build-status'), 'exit status 1');
  assert.equal(await text(page, '#build-lines'), native.err);
  assert.deepEqual(readdirSync(page.downloads), []);
});
