// What the page reads of the rooms with the map, from the JSON map.
// The room JSON holds every room's text and the texts of the items in it,
// which the page parses and lists: room tables this small are read and
// listed in a moment however large the file around them; larger ones are
// read when asked for. A graph of more rooms than kMostRoomsDrawn is not
// drawn, so its DOT, which only downloads, is made when it is downloaded.
export const kRoomTablesAtOnce = 32 * 1024 * 1024;
export const kMostRoomsDrawn = 200;
// The room panel lays out this much of a room's text, in a moment however
// long the text; the rest is saved whole (worker/room_json.js).
export const kShownCharacters = 32768;

// mapJson: what `gamemap --json` printed. {atOnce, drawn}: whether the room
// JSON and the DOT are made with the map.
export function roomPlan(mapJson) {
  let map;
  try {
    map = JSON.parse(mapJson);
  } catch {
    return { atOnce: true, drawn: true };
  }
  // A database text's map places its blocks by lines, not bytes: its size
  // bounds what its rooms and items hold.
  const bytes = map.kind === 'database text' ? map.size : (map.tables || [])
    .filter((row) => row.table === 'room texts' || row.table === 'item texts')
    .reduce((sum, row) => sum + Math.max(0, row.size), 0);
  const rooms = map.header ? map.header.R : 0;
  return { atOnce: bytes <= kRoomTablesAtOnce, drawn: !(rooms > kMostRoomsDrawn) };
}
