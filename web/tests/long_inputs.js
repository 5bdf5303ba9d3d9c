// The long inputs that the page's tests and bench/page_lists.mjs hold it to,
// each written into dir: many images inside one file, a database text of
// many rooms, an image with one long room text.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeImage } from './programs.js';

// count copies of a small game's start, 200 bytes apart: its engine's
// marker at 156 and counts of one word and room; each copy and the bytes
// after it make a whole image.
export function imagesInside(dir, count) {
  const period = Buffer.alloc(200);
  period.write('NORT', 156, 'latin1');
  for (const at of [27, 29, 37]) period.writeUInt16LE(1, at);  // W, R, L
  // Each marker reads as an engine-0 game whose tables run on through the
  // periods after it (its engine-3 reading has an action table of -2
  // entries, no game); the last marker's reads its counts from the zeros
  // after it, so that count images take count + 1 periods.
  const file = Buffer.alloc(100 + (count + 1) * 200 + 8000);
  for (let k = 0; k <= count; ++k) period.copy(file, 100 + k * 200);
  const path = join(dir, 'many.bin');
  writeFileSync(path, file);
  return path;
}

// A database text of rooms + 1 rooms, each leading north to the next.
export function manyRooms(dir, rooms) {
  const header = [0, 0, 0, 0, rooms, 0, 0, 0, 4, 0, 0, 0];
  const parts = [header.map((n) => ` ${n} \n`).join(''), '\n', ' 0 \n'.repeat(8), '\n', '"GO"\n"NORTH"\n', '\n'];
  for (let room = 0; room <= rooms; ++room) {
    parts.push(` ${room < rooms ? room + 1 : 0} \n`, ' 0 \n'.repeat(5), `"room ${room}"\n`);
  }
  parts.push('\n', '""\n', '\n', '"Lamp" 1 \n', '\n', '""\n');
  const path = join(dir, 'rooms.txt');
  writeFileSync(path, parts.join(''));
  return path;
}

// Three rooms: a hall, a short room and one (room 2 in gamemap's room
// JSON) whose text is of about length bytes, in lines.
export function longRoom(dir, name, length) {
  const line = 'lorem ipsum dolor sit amet\\n';
  const recipe = ['engine 0', 'wordlength 4', 'action 150 4 0 0 0 0 300 0', 'word "GO" "NORTH"',
                  'room 1 0 0 0 0 0 "hall"', 'room 2 0 0 0 0 0 "short"',
                  `room 0 1 0 0 0 0 "long ${line.repeat(Math.floor(length / 27))}"`,
                  'message "M"', 'item 2 "lamp"', ''].join('\n');
  const path = join(dir, `${name}.recipe`);
  writeFileSync(path, recipe);
  return makeImage(path, dir);
}
