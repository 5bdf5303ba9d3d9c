// The rooms' map in the page: shown first, its DOT byte for byte what the
// native gamemap --map prints on the same image, drawn by Graphviz with
// the positions gamemap pins; a click on a room opens its panel as the
// list does; "Map" and "Graph" switch the view, and the downloads save the
// view shown. On a phone's screen and a wide one the map keeps its size
// and scrolls in its box; screenshots of each go to build/web/shots/.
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
// Clicks room's node in the view shown; the panel's first line after.
async function clickRoom(view, room) {
  const nodes = await page.$$(`#room-${view} .node`);
  for (const node of nodes) {
    if ((await node.$eval('title', (t) => t.textContent)) === `r${room}`) {
      await node.click();
      return;
    }
  }
  throw new Error(`no node of room ${room} in the ${view}`);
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
    // Every room of the room JSON is on the map, drawn where gamemap pins it.
    const rooms = JSON.parse(runNative('gamemap', ['--rooms', '--json'], image).out).rooms;
    assert.deepEqual(await shownRooms('map'), rooms.map((room) => `r${room.room}`));
    assert.deepEqual(await shownRooms('map'), dotRooms(native.out));
    const svg = await download(page, '#save-svg');
    assert.equal(svg.name, `${game.file}.map.svg`);
    assert.equal(svg.bytes.toString('utf8'), viz.renderString(native.out, { format: 'svg', engine: 'nop2' }));

    // A room chosen on the map: its panel, as the list opens it.
    const chosen = rooms[Math.min(2, rooms.length - 1)];
    await clickRoom('map', chosen.room);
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
    assert.deepEqual(await page.$$eval('#room-graph .node.selected title', (ts) => ts.map((t) => t.textContent)),
                     [`r${chosen.room}`]);
    const graph = runNative('gamemap', ['--rooms'], image).out;
    const graphSvg = await download(page, '#save-svg');
    assert.equal(graphSvg.name, `${game.file}.svg`);
    assert.equal(graphSvg.bytes.toString('utf8'), viz.renderString(graph, { format: 'svg' }));
    assert.equal((await download(page, '#save-dot')).bytes.toString('utf8'), graph);
    const other = rooms[0];
    await clickRoom('graph', other.room);
    assert.match(await text(page, '#room-panel'), new RegExp(`^Room ${other.room}in the file`));
    // And back: the map shows the room chosen on the graph.
    await page.click('#view-map');
    assert.deepEqual(await page.$$eval('#room-map .node.selected title', (ts) => ts.map((t) => t.textContent)),
                     [`r${other.room}`]);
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
      assert.ok(Math.abs(at.shownWidth - at.ownWidth) < 1, `${game.name}: the map is shrunk to ${at.shownWidth} of ${at.ownWidth}`);
      assert.equal(at.box.scrollWidth > at.box.clientWidth, at.ownWidth > at.box.clientWidth,
                   `${game.name}: the box scrolls where the map is wider`);
      if (size.narrow) assert.ok(at.mapBottom <= at.panelTop, `${game.name}: the map stands above the panel`);
      await page.screenshot({ path: join(shots, `map-${game.file}-${size.width}x${size.height}.png`), fullPage: true });
    }
  });
}

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
