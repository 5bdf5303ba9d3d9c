// The page's Content-Security-Policy lets run its own script alone, named
// by its hash: markup that would run script, were it ever let into the page,
// runs nothing; what the game's texts and a file's name hold is shown as
// text and runs nothing; and the workers, started from blob: URLs, still
// run, with the page opened from disk as its users open it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { choose, download, text, waitForRun, root, pagePath } from './browser.js';
import { makeImageFrom } from './programs.js';
import { openPageAndFolder } from './page_session.js';

let page, work, close;
before(async () => {
  ({ page, work, close } = await openPageAndFolder());
  // Every refusal of the policy is noted; a payload that runs sets
  // window.ran.
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (event) =>
      window.violations.push(event.violatedDirective));
  });
  await page.reload();
});
after(() => close());

const ran = () => page.evaluate(() => window.ran);

test("the policy names the page's one script by its hash, and allows no other", () => {
  const html = readFileSync(pagePath, 'utf8');
  const policy = html.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1];
  const scriptSrc = policy.split(';').map((part) => part.trim()).find((part) => part.startsWith('script-src '));
  const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.equal(scripts.length, 1);
  const hash = createHash('sha256').update(scripts[0], 'utf8').digest('base64');
  assert.deepEqual(scriptSrc.split(/\s+/).slice(1).sort(), [`'sha256-${hash}'`, "'wasm-unsafe-eval'"].sort());
});

// Markup as an injection would put it into the page.
const injected = [
  { shows: 'a script element', put: () => {
    const script = document.createElement('script');
    script.textContent = 'window.ran = "script"';
    document.body.append(script);
  } },
  { shows: 'an inline handler', put: () => {
    document.getElementById('room-panel').innerHTML = '<img src="data:," onerror="window.ran = \'handler\'">';
  } },
  { shows: 'a javascript: link', put: () => {
    const link = document.createElement('a');
    link.href = 'javascript:void (window.ran = "link")';
    document.body.append(link);
    link.click();
  } },
  { shows: 'a blob: script', put: () => {
    const script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob(['window.ran = "blob"'], { type: 'text/javascript' }));
    document.body.append(script);
  } },
];

for (const row of injected) {
  test(`${row.shows} put into the page runs nothing, and the policy says so`, async () => {
    await page.evaluate(() => { window.violations = []; delete window.ran; });
    await page.evaluate(row.put);
    await page.waitForFunction(() => window.violations.length > 0 || window.ran !== undefined);
    assert.equal(await ran(), undefined);
    assert.ok((await page.evaluate(() => window.violations)).every((d) => d.startsWith('script-src')));
  });
}

// Texts that would run script were they taken as markup, in every place
// the page shows a game's text.
const payloads = [
  '<script>window.ran = 1</script>',
  '<img src=x onerror="window.ran = 2">',
  '"><svg onload="window.ran = 3">',
  '\\"]; r9 [label=<<b onmouseover="window.ran = 4">b</b>>]; //',
  '</title><script>window.ran = 5</script>',
  'javascript:window.ran = 6',
];
const recipeText = (words) => words.replace(/\\/g, '\\\\').replace(/"/g, '\\"');

test('payloads in room texts, items, messages and a file name run nothing and are shown as text', async () => {
  const lines = ['engine 0', 'wordlength 4', 'action 150 4 0 0 0 0 300 0', 'word "GO" "NORTH"',
    'room 0 0 0 0 0 0 ""'];
  payloads.forEach((words, k) => {
    const north = k + 2 <= payloads.length ? k + 2 : 0;
    lines.push(`room ${north} 0 0 0 0 0 "${recipeText(words)}"`);
  });
  lines.push('message ""', ...payloads.map((words) => `message "${recipeText(words)}"`));
  payloads.forEach((words, k) => lines.push(`item ${k + 1} "${recipeText(words)}"`));
  const image = makeImageFrom(`${lines.join('\n')}\n`, work.dir, '<img src=x onerror=window.ran=7>.gam');
  await page.evaluate(() => { window.violations = []; delete window.ran; });
  await choose(page, image);
  assert.equal(await waitForRun(page), 'done');
  assert.equal(await text(page, '#file-name'), '<img src=x onerror=window.ran=7>.gam');
  // Every room of a payload is drawn (room 0, of no text and no exit, is
  // not), on the map and on the graph.
  for (const view of ['map', 'graph']) {
    await page.click(`#view-${view}`);
    const nodes = await page.$$(`#room-${view} .node`);
    assert.equal(nodes.length, payloads.length, view);
    for (const node of nodes) await node.hover();
  }
  for (const [k, words] of payloads.entries()) {
    await page.select('#room-list', String(k + 1));
    assert.equal(await text(page, '#room-panel .room-text'), words);
    assert.equal(await page.$eval('#room-panel ul:last-of-type li', (li) => li.textContent), words);
  }
  assert.equal(await ran(), undefined);
  assert.deepEqual(await page.evaluate(() => window.violations), []);
});

test('the workers start under the policy, from the page opened from disk', async () => {
  assert.ok(page.url().startsWith('file://'));
  await page.evaluate(() => { window.violations = []; delete window.ran; });
  await choose(page, join(root, 'examples/lighthouse.gam'));
  assert.equal(await waitForRun(page), 'done');
  assert.deepEqual((await download(page, '#save-text')).bytes, readFileSync(join(root, 'examples/lighthouse.txt')));
  assert.ok((await page.$$('#room-graph .node')).length > 0, 'Graphviz drew the graph');
  assert.deepEqual(await page.evaluate(() => window.violations), []);
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
