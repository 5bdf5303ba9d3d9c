// Whether the rooms of an image are read at once, beside its map: the room
// JSON holds every room's text and the texts of the items in it, which the
// page parses and lists. Room tables this small are read and listed in a
// moment however large the file around them; larger ones are read when
// asked for.
export const kRoomTablesAtOnce = 32 * 1024 * 1024;

// mapJson: what `gamemap --json` printed.
export function roomTablesSmall(mapJson) {
  let map;
  try {
    map = JSON.parse(mapJson);
  } catch {
    return true;
  }
  const bytes = (map.tables || [])
    .filter((row) => row.table === 'room texts' || row.table === 'item texts')
    .reduce((sum, row) => sum + Math.max(0, row.size), 0);
  return bytes <= kRoomTablesAtOnce;
}
