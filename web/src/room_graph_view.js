// The room graph: gamemap's DOT drawn as SVG by Graphviz (@viz-js/viz), a
// room chosen by a click on its node or from the list, and the downloads of
// the DOT, the SVG and the room JSON.
import { instance } from '@viz-js/viz';
import { saveBlob, stem } from './save_file.js';
import { showRoom, clearRoom } from './room_panel.js';

// Past this many rooms a drawing says little, and Graphviz's layout would
// hold the page for seconds; the DOT download still holds the whole graph.
const kMostRoomsDrawn = 200;

const section = document.getElementById('rooms');
const graph = document.getElementById('room-graph');
const list = document.getElementById('room-list');
let viz = null;

export function clearRooms() {
  section.hidden = true;
  graph.replaceChildren();
  list.replaceChildren();
  clearRoom();
}

// dot, json: what `gamemap --rooms` and `gamemap --rooms --json` printed.
export async function showRooms(dot, json, fileName) {
  section.hidden = false;
  const rooms = json.status === 2 || json.out === '' ? null : JSON.parse(json.out);
  const roomList = rooms ? rooms.rooms : [];
  if (dot.err) graph.replaceChildren(paragraph(dot.err));

  document.getElementById('save-dot').onclick = () =>
    saveBlob(new Blob([dot.out], { type: 'text/vnd.graphviz' }), `${stem(fileName)}.dot`);
  document.getElementById('save-rooms-json').onclick = () =>
    saveBlob(new Blob([json.out], { type: 'application/json' }), `${stem(fileName)}.rooms.json`);
  const saveSvg = document.getElementById('save-svg');
  if (roomList.length > kMostRoomsDrawn) {
    graph.append(paragraph(`${roomList.length} rooms: too many to draw here; the DOT holds them all.`));
    saveSvg.disabled = true;
  } else {
    viz = viz || (await instance());
    const svgText = viz.renderString(dot.out, { format: 'svg' });
    saveSvg.disabled = false;
    saveSvg.onclick = () => saveBlob(new Blob([svgText], { type: 'image/svg+xml' }), `${stem(fileName)}.svg`);
    if (roomList.length > 0 || !rooms) {
      const svg = new DOMParser().parseFromString(svgText, 'image/svg+xml').documentElement;
      graph.append(document.importNode(svg, true));
    }
  }

  const select = (number) => {
    list.value = String(number);
    for (const node of graph.querySelectorAll('.node'))
      node.classList.toggle('selected', nodeRoom(node) === number);
    showRoom(rooms, number, select);
  };
  list.replaceChildren(...roomList.map((room) => {
    const option = document.createElement('option');
    option.value = String(room.room);
    option.textContent = room.text === null ? `${room.room} (${room.state})` : `${room.room}: ${shortened(room.text)}`;
    return option;
  }));
  list.disabled = roomList.length === 0;
  list.onchange = () => select(Number(list.value));
  for (const node of graph.querySelectorAll('.node')) {
    node.addEventListener('click', () => select(nodeRoom(node)));
  }
  if (roomList.length > 0) select(roomList[0].room);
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
