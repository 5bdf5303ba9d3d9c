// The page works opened straight from disk and from a static server, and
// makes no request beyond itself either way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, choose, download, text, pagePath, root } from './browser.js';

let chromium, server, served;
before(async () => {
  chromium = await launch();
  // Serves the page and nothing else; every other path is a 404.
  server = createServer((request, response) => {
    if (request.url === '/gameconv.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(readFileSync(pagePath));
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  served = `http://127.0.0.1:${server.address().port}/gameconv.html`;
});
after(async () => {
  await chromium.close();
  server.close();
});

const rows = [
  { shows: 'opened from file://', url: () => pathToFileURL(pagePath).href },
  { shows: 'served from 127.0.0.1', url: () => served },
];

for (const row of rows) {
  test(row.shows, async () => {
    const page = await openPage(chromium.browser, row.url());
    await choose(page, join(root, 'examples/lighthouse.gam'));
    assert.equal(await text(page, '#file-engine'), '0 (Velmoran)');
    assert.equal((await page.$$('#room-graph .node')).length, 4);
    const saved = await download(page, '#save-text');
    assert.deepEqual(saved.bytes, readFileSync(join(root, 'examples/lighthouse.txt')));
    assert.deepEqual(page.requests, []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
