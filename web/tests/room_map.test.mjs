// The rooms' map in the page: shown first, its DOT byte for byte what the
// native gamemap --map prints on the same image, drawn by Graphviz with
// the positions gamemap pins; a click on a room opens its panel as the
// list does; "Map" and "Graph" switch the view, and the downloads save the
// view shown. On a phone's screen and a wide one the map keeps its size
// (or is drawn a little smaller to fit) and scrolls in its box, "−" and
// "+" zoom it; screenshots of each go to build/web/shots/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { instance } from '@viz-js/viz';
import { choose, download, text, waitForRun, root } from './browser.js';
import { makeImageFrom, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';
import { gridGame, maze } from './room_games.js';

const shots = join(root, 'build/web/shots');
let page, work, close, viz;
before(async () => {
  ({ page, work, close } = await openPageAndFolder());
  viz = await instance();
  mkdirSync(shots, { recursive: true });
});
after(() => close());

const games = [
  { name: 'the example', file: 'lighthouse', image: () => join(root, 'examples/lighthouse.gam') },
  { name: 'the keep, a database text of 60 rooms on two floors', file: 'keep', image: () => join(root, 'examples/keep.txt') },
  {
    name: 'a grid game of 60 rooms on two levels', file: 'grid',
    image: () => makeImageFrom(gridGame({ rooms: 60, width: 7, height: 5, levels: 2, seed: 7 }), work.dir, 'grid.gam'),
  },
  { name: 'a maze of 30 rooms', file: 'maze', image: () => makeImageFrom(maze({ rooms: 30, seed: 3 }), work.dir, 'maze.gam') },
];

// The room nodes of a DOT that gamemap printed, in its order.
const dotRooms = (dot) => [...dot.matchAll(/^\s*(r\d+) \[/gm)].map((m) => m[1]);
const shownRooms = (view) => page.$$eval(`#room-${view} .node title`, (ts) =>
  ts.map((t) => t.textContent).filter((title) => /^r\d+$/.test(title)));
const viewState = () => page.evaluate(() => ({
  map: !document.getElementById('room-map').hidden,
  graph: !document.getElementById('room-graph').hidden,
  pressed: ['view-map', 'view-graph'].map((id) => document.getElementById(id).getAttribute('aria-pressed')),
  saves: ['save-dot', 'save-svg'].map((id) => document.getElementById(id).textContent),
}));
// Clicks the node of the first room of rooms (numbers) in view whose node
// a click at its middle reaches (on a crowded graph a line may cross it);
// that room.
async function clickRoom(view, rooms) {
  for (const room of rooms) {
    const node = await page.evaluateHandle((view, title) =>
      [...document.querySelectorAll(`#room-${view} .node`)].find((n) => n.querySelector('title').textContent === title),
    view, `r${room}`);
    if (!(await node.evaluate((n) => n !== undefined))) continue;
    await node.evaluate((n) => n.scrollIntoView({ block: 'center', inline: 'center' }));
    const reached = await node.evaluate((n) => {
      const r = n.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return hit !== null && hit.closest('.node') === n;
    });
    if (!reached) continue;
    await node.click();
    return room;
  }
  throw new Error(`no room of ${rooms} that a click reaches in the ${view}`);
}

for (const game of games) {
  test(`${game.name}: the map first, its DOT the native one, a room chosen on it, then the graph`, async () => {
    const image = game.image();
    await choose(page, image);
    assert.equal(await waitForRun(page), 'done');
    await page.click('#view-map');
    assert.deepEqual(await viewState(), {
      map: true, graph: false, pressed: ['true', 'false'],
      saves: ['Download the map as DOT', 'Download the map as SVG'],
    });
    const native = runNative('gamemap', ['--map'], image);
    assert.equal(native.status, 0, native.err);
    const dot = await download(page, '#save-dot');
    assert.equal(dot.name, `${game.file}.map.dot`);
    assert.equal(dot.bytes.toString('utf8'), native.out);
    // Every room of the room JSON and of the DOT is on the map (Graphviz
    // writes the nodes in an order of its own).
    const rooms = JSON.parse(runNative('gamemap', ['--rooms', '--json'], image).out).rooms;
    const byNumber = (titles) => [...titles].sort((a, b) => a.slice(1) - b.slice(1));
    const drawn = byNumber(await shownRooms('map'));
    assert.deepEqual(drawn, rooms.map((room) => `r${room.room}`));
    assert.deepEqual(drawn, byNumber(dotRooms(native.out)));
    const svg = await download(page, '#save-svg');
    assert.equal(svg.name, `${game.file}.map.svg`);
    assert.equal(svg.bytes.toString('utf8'), viz.renderString(native.out, { format: 'svg', engine: 'nop2' }));

    // A room chosen on the map: its panel, as the list opens it.
    const numbers = rooms.map((room) => room.room);
    const chosen = rooms.find((room) => room.room === numbers[Math.min(2, numbers.length - 1)]);
    assert.equal(await clickRoom('map', [chosen.room]), chosen.room);
    assert.equal(await page.$eval('#room-list', (s) => s.value), String(chosen.room));
    assert.match(await text(page, '#room-panel'), new RegExp(`^Room ${chosen.room}in the file`));
    assert.equal(await page.$eval('#room-panel pre.room-text', (pre) => pre.textContent), chosen.text);
    assert.deepEqual(await page.$$eval('#room-map .node.selected title', (ts) => ts.map((t) => t.textContent)),
                     [`r${chosen.room}`]);

    // The graph: the same room chosen there, the downloads its own.
    await page.click('#view-graph');
    assert.deepEqual(await viewState(), {
      map: false, graph: true, pressed: ['false', 'true'],
      saves: ['Download the graph as DOT', 'Download the graph as SVG'],
    });
    assert.equal(await page.$eval('#map-zoom', (z) => z.hidden), true, 'the map\'s zoom beside the graph');
    assert.deepEqual(await page.$$eval('#room-graph .node.selected title', (ts) => ts.map((t) => t.textContent)),
                     [`r${chosen.room}`]);
    const graph = runNative('gamemap', ['--rooms'], image).out;
    const graphSvg = await download(page, '#save-svg');
    assert.equal(graphSvg.name, `${game.file}.svg`);
    assert.equal(graphSvg.bytes.toString('utf8'), viz.renderString(graph, { format: 'svg' }));
    assert.equal((await download(page, '#save-dot')).bytes.toString('utf8'), graph);
    const other = await clickRoom('graph', numbers.filter((number) => number !== chosen.room));
    assert.match(await text(page, '#room-panel'), new RegExp(`^Room ${other}in the file`));
    // And back: the map shows the room chosen on the graph.
    await page.click('#view-map');
    assert.deepEqual(await page.$$eval('#room-map .node.selected title', (ts) => ts.map((t) => t.textContent)),
                     [`r${other}`]);
    assert.equal((await download(page, '#save-dot')).bytes.toString('utf8'), native.out);
  });
}

// Where the map and its box lie, and the map's own width (the SVG's width
// in points) against the width it is shown at.
const measure = () => page.evaluate(() => {
  const box = document.querySelector('#room-map .map-box');
  const svg = box.querySelector('svg');
  const r = box.getBoundingClientRect();
  return {
    viewport: document.documentElement.clientWidth,
    pageWidth: document.documentElement.scrollWidth,
    box: { left: r.left, right: r.right, scrollWidth: box.scrollWidth, clientWidth: box.clientWidth },
    ownWidth: parseFloat(svg.getAttribute('width')) * 4 / 3,
    shownWidth: svg.getBoundingClientRect().width,
    panelTop: document.getElementById('room-panel').getBoundingClientRect().top,
    mapBottom: r.bottom,
  };
});

// The shares of its size the map is drawn at, and the one shown.
const kZooms = [0.25, 0.35, 0.5, 0.7, 1, 1.4, 2];
const zoomShown = async () => Number((await text(page, '#zoom-level')).replace('%', '')) / 100;

for (const size of [{ width: 390, height: 844, narrow: true }, { width: 1280, height: 800, narrow: false }]) {
  test(`${size.width}x${size.height}: the maps keep their size and scroll in their box`, async () => {
    await page.setViewport({ width: size.width, height: size.height });
    for (const game of games) {
      await choose(page, game.image());
      assert.equal(await waitForRun(page), 'done');
      await page.click('#view-map');
      await page.select('#room-list', '1');
      const at = await measure();
      assert.equal(at.pageWidth, at.viewport, `${game.name}: the page scrolls sideways`);
      assert.ok(at.box.left >= 0 && at.box.right <= at.viewport, `${game.name}: the map's box runs off the screen`);
      // At its own size, or drawn smaller down to 70% to fit the box.
      const share = await zoomShown();
      assert.ok(Math.abs(at.shownWidth - at.ownWidth * share) < 1, `${game.name}: drawn at ${at.shownWidth} of ${at.ownWidth}`);
      assert.ok(share === 1 || (share >= 0.7 && at.shownWidth <= at.box.clientWidth), `${game.name}: drawn at ${share}`);
      assert.equal(at.box.scrollWidth > at.box.clientWidth, at.shownWidth > at.box.clientWidth + 0.5,
                   `${game.name}: the box scrolls where the map is wider`);
      if (size.narrow) assert.ok(at.mapBottom <= at.panelTop, `${game.name}: the map stands above the panel`);
      // "−" and "+" draw it smaller and larger, a step of each way and back.
      const k = kZooms.indexOf(share);
      for (const [button, step] of [['#zoom-out', k - 1], ['#zoom-in', k], ['#zoom-in', k + 1], ['#zoom-out', k]]) {
        await page.click(button);
        assert.equal(await zoomShown(), kZooms[step]);
        const zoomed = await measure();
        assert.ok(Math.abs(zoomed.shownWidth - at.ownWidth * kZooms[step]) < 1, `${game.name}: ${button} to ${kZooms[step]}`);
      }
      await page.select('#room-list', '1');
      // The rooms' section as the page shows it.
      await (await page.$('#rooms')).screenshot({ path: join(shots, `map-${game.file}-${size.width}x${size.height}.png`) });
    }
  });
}

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
