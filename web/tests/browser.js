// Debian's chromium, headless, driven through puppeteer-core: the page
// opened from disk or from a static server, files chosen, downloads caught.
import puppeteer from 'puppeteer-core';
import { mkdtemp, readdir, readFile, rm, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { execFileSync } from 'node:child_process';

export const root = resolve(new URL('../..', import.meta.url).pathname);
export const pagePath = join(root, 'build/web/gameconv.html');

// GAMECONV_CHROMIUM names the browser; otherwise chromium on PATH.
function chromiumPath() {
  if (process.env.GAMECONV_CHROMIUM) return process.env.GAMECONV_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH; set GAMECONV_CHROMIUM');
}

export async function launch() {
  const profile = await mkdtemp(join(tmpdir(), 'gameconv-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // The sandbox cannot start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), args, headless: true, ignoreDefaultArgs: false, pipe: true,
  });
  return {
    browser,
    async close() {
      await browser.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A page on url; every request it makes beyond the page itself, blob: and
// data: is collected in page.requests.
export async function openPage(browser, url = pathToFileURL(pagePath).href) {
  const page = await browser.newPage();
  page.requests = [];
  page.errors = [];
  page.on('request', (request) => {
    const address = request.url();
    if (address !== url && !address.startsWith('blob:') && !address.startsWith('data:'))
      page.requests.push(address);
  });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.downloads = await mkdtemp(join(tmpdir(), 'gameconv-downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: page.downloads, eventsEnabled: true,
  });
  await page.goto(url);
  return page;
}

// Chooses the file, or the files of a list, through the file button's input
// and waits for the run's end.
export async function choose(page, path, { wait = true } = {}) {
  const input = await page.$('#file-input');
  await input.uploadFile(...[path].flat());
  if (wait) await waitForRun(page);
}

export async function waitForRun(page, timeout = 120000) {
  await page.waitForFunction(() => {
    const state = document.getElementById('run-state').dataset.state;
    return state && state !== 'running';
  }, { timeout });
  return page.$eval('#run-state', (e) => e.dataset.state);
}

// Clicks the button and returns the bytes of the file it downloads.
export async function download(page, selector, timeout = 120000) {
  const before = new Set(await readdir(page.downloads));
  await page.click(selector);
  const deadline = Date.now() + timeout;
  for (;;) {
    const names = (await readdir(page.downloads)).filter((n) => !before.has(n));
    const done = names.find((n) => !n.endsWith('.crdownload'));
    if (done) {
      const path = join(page.downloads, done);
      // The file appears before its last bytes; its size settles.
      let size = -1;
      while (size !== (await stat(path)).size) {
        size = (await stat(path)).size;
        await new Promise((r) => setTimeout(r, 50));
      }
      const bytes = await readFile(path);
      await rm(path);
      return { name: done, bytes };
    }
    if (Date.now() > deadline) throw new Error(`no download from ${selector}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
export { existsSync };
