// A list shown a window at a time (long_list.js), in the browser on a page
// of its own: the controls stand only where there is more than one window,
// Next and Previous are offered only where there is a window to go to, and
// a number that names no entry changes nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, root } from './browser.js';

const source = readFileSync(join(root, 'web/src/long_list.js'), 'utf8');
let chromium, page;
before(async () => {
  chromium = await launch();
  page = await openPage(chromium.browser, 'about:blank');
  await page.evaluate(async (text) => {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    window.longList = await import(url);
  }, source);
});
after(() => chromium.close());

// A list of count rooms in a fresh list, then each step: 'next', 'before'
// or a number typed and Go. What is shown after: the controls hidden or
// not, the window's words, the first and last entries and whether Previous
// and Next may be pressed.
function shown(count, steps = []) {
  return page.evaluate((count, steps) => {
    document.body.replaceChildren();
    const holder = document.createElement('ul');
    document.body.append(holder);
    const list = new window.longList.ListWindow(holder, holder, {
      count, noun: 'room', make: (k) => Object.assign(document.createElement('li'), { textContent: `room ${k + 1}` }),
    });
    const [, before, next, number, go] = list.controls.children;
    for (const step of steps) {
      if (step === 'next') next.click();
      else if (step === 'before') before.click();
      else {
        number.value = String(step);
        go.click();
      }
    }
    const entries = [...holder.children].map((li) => li.textContent);
    return { hidden: list.controls.hidden, words: list.controls.children[0].textContent, first: entries[0],
             last: entries.at(-1), entries: entries.length, before: !before.disabled, next: !next.disabled };
  }, count, steps);
}

const rows = [
  { shows: 'a list of exactly one window: no controls', count: 1000,
    sees: { hidden: true, first: 'room 1', last: 'room 1000', entries: 1000, before: false, next: false } },
  { shows: 'one entry more than a window: the controls', count: 1001,
    sees: { hidden: false, words: 'rooms 1 to 1000 of 1001', entries: 1000, before: false, next: true } },
  { shows: 'Next at the last window of a list of whole windows: not offered', count: 2000, steps: ['next'],
    sees: { words: 'rooms 1001 to 2000 of 2000', last: 'room 2000', before: true, next: false } },
  { shows: 'Next pressed at the last window: it stays', count: 2500, steps: ['next', 'next', 'next'],
    sees: { words: 'rooms 2001 to 2500 of 2500', first: 'room 2001', last: 'room 2500', entries: 500, next: false } },
  { shows: 'Previous at the first window: not offered, and it stays', count: 2500, steps: ['before'],
    sees: { words: 'rooms 1 to 1000 of 2500', before: false, next: true } },
  { shows: 'a window number past the end: nothing changes', count: 2500, steps: [2501],
    sees: { words: 'rooms 1 to 1000 of 2500', first: 'room 1' } },
  { shows: 'a number far past the end, from another window: it stays', count: 2500, steps: ['next', 999999],
    sees: { words: 'rooms 1001 to 2000 of 2500', first: 'room 1001' } },
  { shows: 'the last number: its window', count: 2500, steps: [2500],
    sees: { words: 'rooms 2001 to 2500 of 2500', last: 'room 2500', next: false } },
  { shows: 'number 0: nothing changes', count: 2500, steps: ['next', 0],
    sees: { words: 'rooms 1001 to 2000 of 2500' } },
];

for (const row of rows) {
  test(row.shows, async () => {
    const seen = await shown(row.count, row.steps);
    for (const [what, value] of Object.entries(row.sees)) assert.equal(seen[what], value, what);
  });
}

test('the page raised no error', () => {
  assert.deepEqual(page.errors, []);
});
