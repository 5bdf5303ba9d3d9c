// The room JSON on its way to the page: parsed here rather than on the
// page's thread, which a parse of a room text of many MiB would hold. A room
// text longer than the panel shows goes as its first part, its length and a
// Blob of the whole; the JSON itself as a Blob of gamemap's bytes.
import { kShownCharacters } from '../room_tables.js';

// parts: gamemap's standard output in chunks; text: a function that joins
// them into one string. {rooms, outBlob}: rooms null when the output is no
// JSON (a run that printed none).
export function roomJson(parts, text) {
  const outBlob = new Blob(parts, { type: 'application/json' });
  let rooms = null;
  try {
    rooms = JSON.parse(text(parts));
  } catch {
    return { rooms, outBlob };
  }
  for (const room of rooms.rooms || []) {
    if (typeof room.text !== 'string' || room.text.length <= kShownCharacters) continue;
    room.textLength = room.text.length;
    room.textWhole = new Blob([room.text], { type: 'text/plain' });
    room.text = room.text.slice(0, kShownCharacters);
  }
  return { rooms, outBlob };
}
