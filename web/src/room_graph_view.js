// The rooms drawn: gamemap's map and its graph, each DOT drawn as SVG by
// Graphviz (room_drawing.js), one of them shown at a time (room_views.js);
// a room chosen by a click on its node in either or from the list; the
// downloads of the DOT and the SVG of the view shown, and of the room JSON.
import { saveBlob, stem } from './save_file.js';
import { showRoom, clearRoom } from './room_panel.js';
import { graphWords, roomsRead, roomReasons } from './room_words.js';
import { ListWindow, appendAll } from './long_list.js';
import { draw, prepareGraphs } from './room_drawing.js';
import { kViews, viewShown, watchViews, mapShown } from './room_views.js';

export { prepareGraphs };

// Each view: the layout engine that draws its DOT, what it is called, and
// what its downloads' names add to the file's stem.
const kDrawn = {
  map: { engine: 'nop2', noun: 'map', suffix: '.map' },
  graph: { engine: 'dot', noun: 'graph', suffix: '' },
};

const section = document.getElementById('rooms');
const list = document.getElementById('room-list');
const picker = [list, document.querySelector('label[for="room-list"]')];
const readRooms = document.getElementById('read-rooms');
const saveDot = document.getElementById('save-dot');
const saveSvg = document.getElementById('save-svg');
const saveJson = document.getElementById('save-rooms-json');
let roomWindow = null;  // the ListWindow of the room list
// Counts the rooms shown, so that a drawing made for what is no longer shown
// (another file, or the same rooms shown again) is let go.
let shownRooms = 0;
// What the downloads of each view save: functions, or null where there is
// nothing to save (an SVG not drawn).
const noSaves = () => ({ map: { dot: null, svg: null }, graph: { dot: null, svg: null } });
let saves = noSaves();
let chosenRoom = null;

// The download buttons say and save what the view shown holds.
function offerSaves() {
  const view = viewShown();
  const { noun } = kDrawn[view];
  saveDot.textContent = `Download the ${noun} as DOT`;
  saveSvg.textContent = `Download the ${noun} as SVG`;
  const { dot, svg } = saves[view];
  saveDot.disabled = dot === null;
  saveDot.onclick = dot;
  saveSvg.disabled = svg === null;
  saveSvg.onclick = svg;
}

watchViews(() => {
  offerSaves();
  bringIntoView();
});

export function clearRooms() {
  ++shownRooms;
  if (roomWindow) roomWindow.hide();
  roomWindow = null;
  chosenRoom = null;
  saves = noSaves();
  section.hidden = true;
  for (const { box } of Object.values(kViews)) box.replaceChildren();
  mapShown();
  list.replaceChildren();
  list.disabled = true;
  readRooms.hidden = true;
  saveJson.disabled = true;
  clearRoom();
}

// The room JSON of a large image is read when asked for, with the button
// that asks.
export function offerRooms(read) {
  readRooms.hidden = false;
  readRooms.onclick = () => {
    readRooms.hidden = true;
    read();
  };
}

// drawings: {map, graph}, what `gamemap --map` and `gamemap --rooms`
// printed, each null for rooms too many to draw, whose DOT readDot(view)
// makes when it is downloaded (a promise of what gamemap printed). json:
// what `gamemap --rooms --json` printed, parsed in the worker
// (worker/room_json.js), null until the rooms are read. map: the JSON
// table map. A file of no engine that is no database text has no rooms to
// show: the section stays hidden.
export async function showRooms(drawings, json, fileName, map, readDot) {
  const shown = ++shownRooms;
  const rooms = json && json.status !== 2 ? json.rooms : null;
  const known = rooms || map;
  if (known && known.engine === null && known.kind === undefined) return;
  section.hidden = false;
  // gamemap gives no list ("rooms": null) where not one room was read.
  const listed = rooms ? rooms.rooms || [] : null;
  for (const part of picker) part.hidden = listed !== null && listed.length === 0;
  saveJson.disabled = !json;
  if (json) {
    saveJson.onclick = () => saveBlob(json.outBlob, `${stem(fileName)}.rooms.json`);
  }
  saves = noSaves();
  const made = Object.keys(kDrawn).map((view) =>
    showDrawing(view, drawings[view], { rooms, listed, json, fileName, map, readDot, shown }));
  offerSaves();
  await Promise.all(made);
  if (shown !== shownRooms) return;
  offerSaves();
  if (rooms) listRooms(rooms, listed, map, fileName);
}

// One view: what gamemap says of the rooms in words, then the drawing.
async function showDrawing(view, dot, { rooms, listed, json, fileName, map, readDot, shown }) {
  const { box } = kViews[view];
  const { engine, noun, suffix } = kDrawn[view];
  box.replaceChildren();
  const reasons = roomReasons(rooms, `${dot ? dot.err : ''}\n${json ? json.err : ''}`, fileName);
  // gamemap writes no room form where it refuses the file (status 2).
  const refused = [dot, json].some((run) => run && run.status === 2);
  if (!refused) reasons.refused = null;
  appendAll(box, graphWords({ ...roomsRead(rooms, map), drawn: dot !== null, ...reasons }).map(paragraph));

  const name = `${stem(fileName)}${suffix}`;
  const saveDotOf = (run) => saveBlob(new Blob([run.out], { type: 'text/vnd.graphviz' }), `${name}.dot`);
  saves[view].dot = dot ? () => saveDotOf(dot) : () => readDot(view).then(saveDotOf);
  if (dot === null || refused) return;
  const drawing = await draw(dot.out, engine, noun);
  if (shown !== shownRooms) return;
  if (drawing.svg === null) {
    box.append(paragraph(drawing.words));
    return;
  }
  saves[view].svg = () => saveBlob(new Blob([drawing.text], { type: 'image/svg+xml' }), `${name}.svg`);
  if (listed !== null && listed.length === 0) return;
  const svg = document.importNode(drawing.svg, true);
  if (view === 'graph') {
    box.append(svg);
    return;
  }
  // The map keeps its size, the box scrolling over it, so that on a narrow
  // screen its rooms stay readable rather than shrinking with the screen.
  const scroller = document.createElement('div');
  scroller.className = 'scroll-box map-box';
  scroller.append(svg);
  box.append(scroller);
  mapShown();
}

function listRooms(rooms, listed, map, fileName) {
  const select = (number) => {
    const k = find(number);
    if (k >= 0) roomWindow.show(k);
    list.value = String(number);
    chosenRoom = number;
    for (const node of roomNodes()) node.classList.toggle('selected', nodeRoom(node) === number);
    bringIntoView();
    showRoom(rooms, number, select, map, fileName);
  };
  // A text may hold a million rooms: the list shows a window of them.
  const find = (number) => {
    for (let low = 0, high = listed.length - 1; low <= high;) {
      const middle = (low + high) >> 1;
      if (listed[middle].room === number) return middle;
      if (listed[middle].room < number) low = middle + 1;
      else high = middle - 1;
    }
    return listed.findIndex((room) => room.room === number);
  };
  roomWindow = new ListWindow(list, list, {
    count: listed.length, noun: 'room', label: (k) => listed[k].room, find,
    make: (k) => {
      const room = listed[k];
      const option = document.createElement('option');
      option.value = String(room.room);
      option.textContent = room.text === null ? `${room.room} (${room.state})` : `${room.room}: ${shortened(room.text)}`;
      return option;
    },
  });
  list.disabled = listed.length === 0;
  list.onchange = () => select(Number(list.value));
  for (const node of roomNodes()) {
    node.addEventListener('click', () => select(nodeRoom(node)));
  }
  if (listed.length > 0) select(listed[0].room);
}

// The nodes of rooms in both views (gamemap may add a node of its own, a
// note of what was not read, which is no room).
function* roomNodes(views = Object.values(kViews)) {
  for (const { box } of views) {
    for (const node of box.querySelectorAll('.node')) if (Number.isInteger(nodeRoom(node))) yield node;
  }
}

// gamemap names the node of room N "rN"; Graphviz keeps it as the title.
function nodeRoom(node) {
  const title = node.querySelector('title');
  return title && /^r\d+$/.test(title.textContent) ? Number(title.textContent.slice(1)) : NaN;
}

// The room chosen, where the map shown has scrolled it out of its box,
// brought back to the middle of the box.
function bringIntoView() {
  const scroller = kViews[viewShown()].box.querySelector('.map-box');
  if (!scroller || chosenRoom === null) return;
  for (const node of roomNodes([kViews[viewShown()]])) {
    if (nodeRoom(node) !== chosenRoom) continue;
    const outer = scroller.getBoundingClientRect();
    const inner = node.getBoundingClientRect();
    const left = inner.left - outer.left;
    const top = inner.top - outer.top;
    if (left < 0 || left + inner.width > scroller.clientWidth)
      scroller.scrollLeft += left - (scroller.clientWidth - inner.width) / 2;
    if (top < 0 || top + inner.height > scroller.clientHeight)
      scroller.scrollTop += top - (scroller.clientHeight - inner.height) / 2;
    return;
  }
}

// A list entry shows the start of a room's text, the panel more.
function shortened(words) {
  const line = words.slice(0, 61).split('\n')[0];
  return line.length > 60 ? `${line.slice(0, 59)}…` : line;
}

function paragraph(words) {
  const p = document.createElement('p');
  p.textContent = words;
  return p;
}
