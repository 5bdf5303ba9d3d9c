// One room as gamemap's room JSON gives it: its whole text, its exits with
// the rooms they lead to, and the items that start there.
import { appendAll, replaceAll } from './long_list.js';

const panel = document.getElementById('room-panel');

export function clearRoom() {
  panel.replaceChildren();
}

// select(number) chooses another room, for the exits' buttons.
export function showRoom(rooms, number, select) {
  const room = rooms.rooms.find((r) => r.room === number);
  if (!room) return clearRoom();
  const parts = [heading(`Room ${room.room}`), line(room.state)];
  if (room.text !== null) {
    const text = document.createElement('pre');
    text.className = 'room-text';
    text.textContent = room.text;
    parts.push(text);
  }
  parts.push(heading('Exits'), items(room.exits, (exit) => {
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'link';
    go.textContent = `room ${exit.room}`;
    go.onclick = () => select(exit.room);
    return [`${exit.direction}: `, go];
  }));
  parts.push(heading('Items'), items(room.items, (item) => [item.text]));
  replaceAll(panel, parts);
}

function heading(words) {
  const h = document.createElement('h3');
  h.textContent = words;
  return h;
}

function line(words) {
  const p = document.createElement('p');
  p.textContent = words;
  return p;
}

function items(values, content) {
  if (values.length === 0) return line('none');
  const list = document.createElement('ul');
  replaceAll(list, values.map((value) => {
    const item = document.createElement('li');
    appendAll(item, content(value));
    return item;
  }));
  return list;
}
