// The page on long lists and long texts: a database text of 1,000,001
// rooms (its rooms read and the last one shown), a file of 200,000 images
// inside (scanned, the first opened), and images with one room text of
// 100 MiB (its rooms read) and of 4 MiB (that room chosen). For each, in a
// browser of its own: the tab's peak memory, the high-water mark of
// resident memory of its renderer process, where its workers run too (VmHWM
// in /proc), and the longest task of the main thread (the Long Tasks API).
// The inputs are those of the page's tests (web/tests/long_inputs.js).
//   node bench/page_lists.mjs   (after ./build.sh web and the native build)
import { readFileSync, readdirSync } from 'node:fs';
import { launch, openPage, choose, waitForRun } from '../web/tests/browser.js';
import { workDir } from '../web/tests/programs.js';
import { imagesInside, longRoom, manyRooms } from '../web/tests/long_inputs.js';

const work = workDir();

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
  await choose(page, manyRooms(work.dir, 1000000), { wait: false });
  await waitForRun(page, 240000);
  await page.click('#read-rooms');
  await waitForRun(page, 240000);
  await page.$eval('#rooms .list-window input', (input) => { input.value = '1000000'; });
  await page.click('#rooms .list-window button:last-child');
});
await measure('200,000 images inside', async (page) => {
  await choose(page, imagesInside(work.dir, 200000), { wait: false });
  await waitForRun(page, 240000);
});
await measure('a room text of 100 MiB', async (page) => {
  await choose(page, longRoom(work.dir, 'hundred', 100 << 20), { wait: false });
  await waitForRun(page, 240000);
  if (await page.$eval('#read-rooms', (button) => !button.hidden)) {
    await page.click('#read-rooms');
    await waitForRun(page, 240000);
  }
});
await measure('a room text of 4 MiB, its room chosen', async (page) => {
  await choose(page, longRoom(work.dir, 'four', 4 << 20), { wait: false });
  await waitForRun(page, 240000);
  await page.select('#room-list', '2');
  await page.waitForFunction(() => document.querySelector('#room-panel pre.room-text')?.textContent.startsWith('long'));
});
work.remove();
