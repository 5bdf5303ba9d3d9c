// The page on long lists and long texts: a database text of 1,000,001
// rooms (its rooms read and the last one shown), a file of 200,000 images
// inside (scanned, the first opened), and images with one room text of
// 100 MiB (its rooms read) and of 4 MiB (that room chosen). For each, in a browser of its own: the tab's peak
// memory, the high-water mark of resident memory of its renderer process,
// where its workers run too (VmHWM in /proc), and the longest task of the
// main thread (the Long Tasks API).
//   node bench/page_lists.mjs   (after ./build.sh web and the native build)
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, choose, waitForRun } from '../web/tests/browser.js';
import { makeImage, workDir } from '../web/tests/programs.js';

const work = workDir();

function manyRooms(rooms) {
  const header = [0, 0, 0, 0, rooms, 0, 0, 0, 4, 0, 0, 0];
  const parts = [header.map((n) => ` ${n} \n`).join(''), '\n', ' 0 \n'.repeat(8), '\n', '"GO"\n"NORTH"\n', '\n'];
  for (let room = 0; room <= rooms; ++room)
    parts.push(` ${room < rooms ? room + 1 : 0} \n`, ' 0 \n'.repeat(5), `"room ${room}"\n`);
  parts.push('\n', '""\n', '\n', '"Lamp" 1 \n', '\n', '""\n');
  const path = join(work.dir, 'rooms.txt');
  writeFileSync(path, parts.join(''));
  return path;
}

function imagesInside(count) {
  const period = Buffer.alloc(200);
  period.write('NORT', 156, 'latin1');
  for (const at of [27, 29, 37]) period.writeUInt16LE(1, at);
  // Each marker reads as an engine-0 game whose tables run on through the
  // periods after it (its engine-3 reading has an action table of -2
  // entries, no game); the last marker's reads its counts from the zeros
  // after it, so that count images take count + 1 periods.
  const file = Buffer.alloc(100 + (count + 1) * 200 + 8000);
  for (let k = 0; k <= count; ++k) period.copy(file, 100 + k * 200);
  const path = join(work.dir, 'many.bin');
  writeFileSync(path, file);
  return path;
}

// Three rooms, one of whose texts is of about length bytes, in lines.
function longRoom(name, length) {
  const line = 'lorem ipsum dolor sit amet\\n';
  const recipe = ['engine 0', 'wordlength 4', 'action 150 4 0 0 0 0 300 0', 'word "GO" "NORTH"',
                  'room 1 0 0 0 0 0 "hall"', 'room 2 0 0 0 0 0 "short"',
                  `room 0 1 0 0 0 0 "long ${line.repeat(Math.floor(length / 27))}"`,
                  'message "M"', 'item 2 "lamp"', ''].join('\n');
  const path = join(work.dir, `${name}.recipe`);
  writeFileSync(path, recipe);
  return makeImage(path, work.dir);
}

// The renderer processes under the browser's.
function renderers(pid) {
  const children = (parent) => readdirSync('/proc').filter((name) => /^\d+$/.test(name)).filter((name) => {
    try {
      return readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ')[1] === String(parent);
    } catch {
      return false;
    }
  });
  const all = [];
  const walk = (parent) => children(parent).forEach((child) => { all.push(child); walk(child); });
  walk(pid);
  return all.filter((p) => readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('--type=renderer'));
}
const highWater = (p) => Number(readFileSync(`/proc/${p}/status`, 'utf8').match(/VmHWM:\s+(\d+) kB/)[1]) * 1024;

async function measure(name, steps) {
  const chromium = await launch();
  const page = await openPage(chromium.browser);
  await page.evaluateOnNewDocument(() => {
    window.longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longest = Math.max(window.longest, entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.reload();
  await page.waitForFunction(() => 'workersReady' in document.body.dataset);
  const started = Date.now();
  await steps(page);
  const seconds = (Date.now() - started) / 1000;
  const longest = await page.evaluate(() => window.longest);
  const peak = Math.max(...renderers(chromium.browser.process().pid).map(highWater));
  console.log(`${name}: ${seconds.toFixed(1)} s, peak ${(peak / 2 ** 20).toFixed(0)} MiB, ` +
              `longest main-thread task ${longest.toFixed(0)} ms`);
  await chromium.close();
}

await measure('1,000,001-room database text', async (page) => {
  await choose(page, manyRooms(1000000), { wait: false });
  await waitForRun(page, 240000);
  await page.click('#read-rooms');
  await waitForRun(page, 240000);
  await page.$eval('#rooms .list-window input', (input) => { input.value = '1000000'; });
  await page.click('#rooms .list-window button:last-child');
});
await measure('200,000 images inside', async (page) => {
  await choose(page, imagesInside(200000), { wait: false });
  await waitForRun(page, 240000);
});
await measure('a room text of 100 MiB', async (page) => {
  await choose(page, longRoom('hundred', 100 << 20), { wait: false });
  await waitForRun(page, 240000);
  if (await page.$eval('#read-rooms', (button) => !button.hidden)) {
    await page.click('#read-rooms');
    await waitForRun(page, 240000);
  }
});
await measure('a room text of 4 MiB, its room chosen', async (page) => {
  await choose(page, longRoom('four', 4 << 20), { wait: false });
  await waitForRun(page, 240000);
  await page.select('#room-list', '2');
  await page.waitForFunction(() => document.querySelector('#room-panel pre.room-text')?.textContent.startsWith('long'));
});
work.remove();
