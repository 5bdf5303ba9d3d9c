// Which lists of the room panel were not read, or read only in part, so
// that an empty list never stands for one that was not read. gamemap's
// room JSON gives null for a list of which nothing was read, and names the
// tables read in part ("not read"); the table map tells the same of a JSON
// that does not, by the states of the tables (of an image) or the block (of
// a text) that hold the items. A room's exits are read with it: a room not
// in the file has none read.

const kItems = { tables: ['item texts', 'item locations'], block: 'items', what: 'items' };

// rooms: the room JSON; map: the JSON table map. {items}: null when read
// whole, else {read: false} (nothing read) or {read: true} (in part), with
// why, the words that say why.
export function unreadLists(rooms, map) {
  const fromTables = fromMap(map, kItems);
  const notRead = rooms && rooms['not read'];
  if (fromTables || !(notRead && notRead.items)) return { items: fromTables };
  const { read, of } = notRead.items;
  return { items: { read: read > 0, why: `${read} of the ${of} items were read` } };
}

// What unreadLists says of a room's exits.
export function unreadExits(room) {
  return room.state === 'in the file' && room.exits !== null ? null : { read: false, why: `the room is ${room.state}` };
}

// The list of a room as the panel shows it: values (null: not read), and
// what unreadLists says of it. {values, words}: the entries to list (none
// when the list was not read) and the sentence to add, or null.
export function listState(values, unread) {
  if (values === null) return { values: [], words: `not read${unread ? `: ${unread.why}` : ''}` };
  if (!unread) return { values, words: values.length === 0 ? 'none' : null };
  if (!unread.read) return { values: [], words: `not read: ${unread.why}` };
  return { values, words: `read in part: ${unread.why}` };
}

function fromMap(map, { tables, block, what }) {
  if (!map) return null;
  if (map.tables) {
    const rows = map.tables.filter((row) => tables.includes(row.table));
    const worst = rows.find((row) => row.state === 'beyond' || row.state === 'before') ||
                  rows.find((row) => row.state === 'cut');
    if (!worst) return null;
    if (worst.state === 'beyond') return { read: false, why: `the file ends before the ${worst.table}` };
    if (worst.state === 'before') return { read: false, why: `the ${worst.table} would start before the file` };
    return { read: worst.intact > 0, why: `the file ends inside the ${worst.table}` };
  }
  if (map.blocks) {
    const row = map.blocks.find((b) => b.block === block);
    if (!row) return map.fault ? { read: false, why: `the text stops before its ${block} block` } : null;
    if (row.state !== 'stops') return null;
    return { read: row.read > 0, why: `the text stops inside its ${block} block, before all the ${what}` };
  }
  return null;
}
