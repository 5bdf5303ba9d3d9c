// The room graph: gamemap's DOT drawn as SVG by Graphviz (@viz-js/viz), a
// room chosen by a click on its node or from the list, and the downloads of
// the DOT, the SVG and the room JSON.
import { instance } from '@viz-js/viz';
import { saveBlob, stem } from './save_file.js';
import { showRoom, clearRoom } from './room_panel.js';
import { graphWords, roomsRead, roomReasons } from './room_words.js';
import { ListWindow, appendAll } from './long_list.js';

const section = document.getElementById('rooms');
const graph = document.getElementById('room-graph');
const list = document.getElementById('room-list');
const picker = [list, document.querySelector('label[for="room-list"]')];
const readRooms = document.getElementById('read-rooms');
const saveSvg = document.getElementById('save-svg');
const saveJson = document.getElementById('save-rooms-json');
let viz = null;
let roomWindow = null;  // the ListWindow of the room list
// Counts the rooms shown, so that a graph drawn for what is no longer shown
// (another file, or the same rooms shown again) is let go.
let shownRooms = 0;

// Graphviz compiles its module in about a second; done while the page waits
// for a file, a graph is drawn as soon as its DOT has come.
export function prepareGraphs() {
  viz = viz || instance();
}

export function clearRooms() {
  ++shownRooms;
  if (roomWindow) roomWindow.hide();
  roomWindow = null;
  section.hidden = true;
  graph.replaceChildren();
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

// dot, json: what `gamemap --rooms` and `gamemap --rooms --json` printed,
// the room JSON parsed in the worker (worker/room_json.js); json is null until the rooms are read, dot null for a graph too large to
// draw, whose DOT readDot() makes when it is downloaded (a promise of what
// gamemap printed). map: the JSON table map. A file of no engine that is no
// database text has no rooms to show: the section stays hidden.
export async function showRooms(dot, json, fileName, map, readDot) {
  const shown = ++shownRooms;
  const rooms = json && json.status !== 2 ? json.rooms : null;
  const known = rooms || map;
  if (known && known.engine === null && known.kind === undefined) return;
  section.hidden = false;
  // gamemap gives no list ("rooms": null) where not one room was read.
  const listed = rooms ? rooms.rooms || [] : null;
  for (const part of picker) part.hidden = listed !== null && listed.length === 0;
  graph.replaceChildren();
  const drawn = dot !== null;
  const reasons = roomReasons(rooms, `${dot ? dot.err : ''}\n${json ? json.err : ''}`, fileName);
  // gamemap writes no room form where it refuses the file (status 2).
  const refused = [dot, json].some((run) => run && run.status === 2);
  if (!refused) reasons.refused = null;
  const words = graphWords({ ...roomsRead(rooms, map), drawn, ...reasons });
  appendAll(graph, words.map(paragraph));

  const saveDot = (made) =>
    saveBlob(new Blob([made.out], { type: 'text/vnd.graphviz' }), `${stem(fileName)}.dot`);
  document.getElementById('save-dot').onclick = dot ? () => saveDot(dot) : () => readDot().then(saveDot);
  saveJson.disabled = !json;
  if (json) {
    saveJson.onclick = () => saveBlob(json.outBlob, `${stem(fileName)}.rooms.json`);
  }
  saveSvg.disabled = true;
  if (drawn && !refused) {
    const drawing = await draw(dot.out);
    if (shown !== shownRooms) return;
    if (drawing.svg === null) {
      graph.append(paragraph(drawing.words));
    } else {
      saveSvg.disabled = false;
      saveSvg.onclick = () => saveBlob(new Blob([drawing.text], { type: 'image/svg+xml' }), `${stem(fileName)}.svg`);
      if (listed === null || listed.length > 0) graph.append(document.importNode(drawing.svg, true));
    }
  }
  if (rooms) listRooms(rooms, listed, map, fileName);
}

// The DOT drawn by Graphviz: {text, svg}, the SVG as text and parsed; svg
// null, with words that say why, where Graphviz fails or makes an SVG that
// does not parse (a character that XML cannot hold, in a room's text), so
// that a parser's error is never shown as the drawing.
async function draw(dotText) {
  prepareGraphs();
  let text;
  try {
    text = (await viz).renderString(dotText, { format: 'svg' });
  } catch (error) {
    console.error(error);
    return { text: null, svg: null, words: 'Graphviz could not draw this graph; the DOT and the room list hold every room.' };
  }
  const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
  if (parsed.getElementsByTagName('parsererror').length > 0) {
    return { text, svg: null, words: 'The drawing cannot be shown: a room\'s text holds a character that an SVG ' +
             'cannot hold, so the SVG that Graphviz made does not parse. The DOT and the room list hold every room.' };
  }
  return { text, svg: parsed.documentElement };
}

function listRooms(rooms, listed, map, fileName) {
  const select = (number) => {
    const k = find(number);
    if (k >= 0) roomWindow.show(k);
    list.value = String(number);
    for (const node of graph.querySelectorAll('.node'))
      node.classList.toggle('selected', nodeRoom(node) === number);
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
  for (const node of graph.querySelectorAll('.node')) {
    node.addEventListener('click', () => select(nodeRoom(node)));
  }
  if (listed.length > 0) select(listed[0].room);
}

// gamemap names the node of room N "rN"; Graphviz keeps it as the title.
function nodeRoom(node) {
  const title = node.querySelector('title');
  return title ? Number(title.textContent.slice(1)) : NaN;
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
