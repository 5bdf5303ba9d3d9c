// One room as gamemap's room JSON gives it: its whole text, its exits with
// the rooms they lead to, and the items that start there; a list that was
// not read, or read in part, says so (unread_lists.js).
// A long text shows its first part, which lays out in a moment, says how
// much more there is and saves whole.
import { unreadLists, unreadExits, listState } from './unread_lists.js';
import { saveBlob, stem } from './save_file.js';
import { kShownCharacters } from './room_tables.js';
import { appendAll, replaceAll } from './long_list.js';

const panel = document.getElementById('room-panel');

export function clearRoom() {
  panel.replaceChildren();
}

// select(number) chooses another room, for the exits' buttons; map: the
// JSON table map; fileName: the file's, to name a text saved.
export function showRoom(rooms, number, select, map, fileName) {
  const room = rooms.rooms.find((r) => r.room === number);
  if (!room) return clearRoom();
  const parts = [heading(`Room ${room.room}`), line(room.state)];
  if (room.text !== null) appendTo(parts, roomText(room, fileName));
  parts.push(heading('Exits'));
  appendTo(parts, items(listState(room.exits, unreadExits(room)), (exit) => {
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'link';
    go.textContent = `room ${exit.room}`;
    go.onclick = () => select(exit.room);
    return [`${exit.direction}: `, go];
  }));
  parts.push(heading('Items'));
  appendTo(parts, items(listState(room.items, unreadLists(rooms, map).items), (item) => [item.text]));
  replaceAll(panel, parts);
}

// A long text comes as its first part, its length and the whole as a Blob
// (worker/room_json.js).
function roomText(room, fileName) {
  const text = document.createElement('pre');
  text.className = 'room-text';
  text.textContent = room.text.slice(0, kShownCharacters);
  const length = room.textLength || room.text.length;
  if (length <= kShownCharacters) return [text];
  const whole = room.textWhole || new Blob([room.text], { type: 'text/plain' });
  const more = document.createElement('p');
  more.className = 'room-text-more';
  const save = document.createElement('button');
  save.type = 'button';
  save.textContent = 'Save the whole text';
  save.onclick = () => saveBlob(whole, `${stem(fileName)}-room-${room.room}.txt`);
  const count = (n) => n.toLocaleString('en');
  more.append(`The first ${count(kShownCharacters)} characters of ${count(length)}; ` +
              `${count(length - kShownCharacters)} more are not shown here. `, save);
  return [text, more];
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

// shown: what listState gives; the list, then the words.
function items(shown, content) {
  const parts = [];
  if (shown.values.length > 0) {
    const list = document.createElement('ul');
    for (const value of shown.values) {
      const item = document.createElement('li');
      appendAll(item, content(value));
      list.append(item);
    }
    parts.push(list);
  }
  if (shown.words !== null) parts.push(line(shown.words));
  return parts;
}

function appendTo(parts, more) {
  for (const part of more) parts.push(part);
}
