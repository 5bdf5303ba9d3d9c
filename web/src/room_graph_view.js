// The room graph: gamemap's DOT drawn as SVG by Graphviz (@viz-js/viz), a
// room chosen by a click on its node or from the list, and the downloads of
// the DOT, the SVG and the room JSON.
import { instance } from '@viz-js/viz';
import { saveBlob, stem } from './save_file.js';
import { showRoom, clearRoom } from './room_panel.js';
import { ListWindow } from './long_list.js';
// Past this many rooms a drawing says little, and Graphviz's layout would
// hold the page for seconds; the DOT download still holds the whole graph.
import { kMostRoomsDrawn } from './room_tables.js';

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

// dot, json: what `gamemap --rooms` and `gamemap --rooms --json` printed;
// json is null until the rooms are read, dot null for a graph too large to
// draw, whose DOT readDot() makes when it is downloaded (a promise of what
// gamemap printed). map: the JSON table map. A file of no engine that is no
// database text has no rooms to show: the section stays hidden.
export async function showRooms(dot, json, fileName, map, readDot) {
  const shown = ++shownRooms;
  const rooms = json && json.status !== 2 && json.out !== '' ? JSON.parse(json.out) : null;
  const known = rooms || map;
  if (known && known.engine === null && known.kind === undefined) return;
  section.hidden = false;
  const count = rooms ? rooms.rooms.length : (map && map.header ? map.header.R : 0);
  for (const part of picker) part.hidden = rooms !== null && rooms.rooms.length === 0;
  graph.replaceChildren();
  if (dot && dot.err) graph.append(paragraph(dot.err));

  const saveDot = (made) =>
    saveBlob(new Blob([made.out], { type: 'text/vnd.graphviz' }), `${stem(fileName)}.dot`);
  document.getElementById('save-dot').onclick = dot ? () => saveDot(dot) : () => readDot().then(saveDot);
  saveJson.disabled = !json;
  if (json) {
    saveJson.onclick = () =>
      saveBlob(new Blob([json.out], { type: 'application/json' }), `${stem(fileName)}.rooms.json`);
  }
  if (!dot || count > kMostRoomsDrawn) {
    graph.append(paragraph(`${count} rooms: too many to draw here; the DOT holds them all.`));
    saveSvg.disabled = true;
  } else {
    prepareGraphs();
    const svgText = (await viz).renderString(dot.out, { format: 'svg' });
    if (shown !== shownRooms) return;
    saveSvg.disabled = false;
    saveSvg.onclick = () => saveBlob(new Blob([svgText], { type: 'image/svg+xml' }), `${stem(fileName)}.svg`);
    if (count > 0) {
      const svg = new DOMParser().parseFromString(svgText, 'image/svg+xml').documentElement;
      graph.append(document.importNode(svg, true));
    }
  }
  if (rooms) listRooms(rooms);
}

function listRooms(rooms) {
  const select = (number) => {
    const k = find(number);
    if (k >= 0) roomWindow.show(k);
    list.value = String(number);
    for (const node of graph.querySelectorAll('.node'))
      node.classList.toggle('selected', nodeRoom(node) === number);
    showRoom(rooms, number, select);
  };
  // A text may hold a million rooms: the list shows a window of them.
  const entries = rooms.rooms;
  const find = (number) => {
    for (let low = 0, high = entries.length - 1; low <= high;) {
      const middle = (low + high) >> 1;
      if (entries[middle].room === number) return middle;
      if (entries[middle].room < number) low = middle + 1;
      else high = middle - 1;
    }
    return entries.findIndex((room) => room.room === number);
  };
  roomWindow = new ListWindow(list, list, {
    count: entries.length, noun: 'room', label: (k) => entries[k].room, find,
    make: (k) => {
      const room = entries[k];
      const option = document.createElement('option');
      option.value = String(room.room);
      option.textContent = room.text === null ? `${room.room} (${room.state})` : `${room.room}: ${shortened(room.text)}`;
      return option;
    },
  });
  list.disabled = rooms.rooms.length === 0;
  list.onchange = () => select(Number(list.value));
  for (const node of graph.querySelectorAll('.node')) {
    node.addEventListener('click', () => select(nodeRoom(node)));
  }
  if (rooms.rooms.length > 0) select(rooms.rooms[0].room);
}

// gamemap names the node of room N "rN"; Graphviz keeps it as the title.
function nodeRoom(node) {
  const title = node.querySelector('title');
  return title ? Number(title.textContent.slice(1)) : NaN;
}

// A list entry shows the start of a room's text; the panel shows it whole.
function shortened(words) {
  const line = words.split('\n')[0];
  return line.length > 60 ? `${line.slice(0, 59)}…` : line;
}

function paragraph(words) {
  const p = document.createElement('p');
  p.textContent = words;
  return p;
}
