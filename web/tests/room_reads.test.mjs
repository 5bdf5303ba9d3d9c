// What the page makes of rooms and lists not read (node alone), from the
// room JSON as gamemap gives it today (empty lists, the table map's states
// and the notes on standard error) and as it names what it did not read
// ("not read", "nothing to draw", null lists): the same words either way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { graphWords, roomsRead, roomReasons } from '../src/room_words.js';
import { unreadLists, unreadExits, listState } from '../src/unread_lists.js';

const room = (n, items = []) => ({ room: n, state: 'in the file', text: `room ${n}`, exits: [], items });
const imageMap = (R, states) => ({
  header: { R },
  tables: Object.entries(states).map(([table, state]) => ({ table, state, intact: state === 'whole' ? 4 : 0 })),
});
const textMap = (R, blocks, fault) => ({
  header: { R }, fault,
  blocks: blocks.map(([block, state, read]) => ({ block, state, read })),
});
const cutInMessages = imageMap(4, { messages: 'cut', 'item texts': 'beyond', 'item locations': 'beyond' });

const graphRows = [
  {
    shows: 'a text whose header counts more rooms than it holds, today',
    rooms: { rooms: [1, 2, 3, 4].map((n) => room(n)) }, map: textMap(2147483647, [['rooms', 'stops', 5]], {}),
    err: 'gamemap: t.txt:106: expected a number in the room block (room 5 of 2147483648, exit 1)\n', drawn: false,
    words: ['The reading stops at line 106: expected a number in the room block (room 5 of 2147483648, exit 1).',
            "4 rooms read of the 2147483647 that the header counts; the header's count is too many to draw here, " +
            'and the DOT holds the 4 rooms read.'],
  },
  {
    shows: 'the same, as gamemap names the rooms not read',
    rooms: { 'not read': { rooms: { read: 4, of: 2147483647 } }, rooms: [1, 2, 3, 4].map((n) => room(n)) },
    map: null, err: 'gamemap: t.txt:106: expected a number in the room block (room 5 of 2147483648, exit 1)\n',
    drawn: false,
    words: ['The reading stops at line 106: expected a number in the room block (room 5 of 2147483648, exit 1).',
            "4 rooms read of the 2147483647 that the header counts; the header's count is too many to draw here, " +
            'and the DOT holds the 4 rooms read.'],
  },
  {
    shows: 'an Ostrabane image, today',
    rooms: { rooms: [], carried: [], nowhere: [] }, map: imageMap(65535, {}),
    err: 'gamemap: o.gam: nothing to draw: cannot convert Ostrabane engine\n', drawn: false,
    words: ['Nothing to draw: cannot convert Ostrabane engine.',
            'Not one of the 65535 rooms that the header counts was read.'],
  },
  {
    shows: 'an Ostrabane image, as gamemap names it in its JSON',
    rooms: { 'nothing to draw': 'cannot convert Ostrabane engine', rooms: null, carried: null, nowhere: null },
    map: imageMap(65535, {}), err: '', drawn: false,
    words: ['Nothing to draw: cannot convert Ostrabane engine.',
            'Not one of the 65535 rooms that the header counts was read.'],
  },
  {
    shows: 'rooms of a graph too large, all read', rooms: { rooms: Array.from({ length: 300 }, (_, k) => room(k + 1)) },
    map: imageMap(300, {}), err: '', drawn: false,
    words: ['300 rooms: too many to draw here; the DOT holds them all.'],
  },
  {
    shows: 'rooms of a graph too large, not yet read', rooms: null, map: imageMap(640, {}), err: '', drawn: false,
    words: ['640 rooms: too many to draw here; the DOT holds them all.'],
  },
  {
    shows: 'a file whose rooms gamemap does not read, past its bound',
    rooms: null, map: imageMap(3, {}), drawn: true,
    err: 'gamemap: o.gam: too many rooms and items to draw: they take more than 128 MiB\n',
    words: ['No room is shown: too many rooms and items to draw: they take more than 128 MiB.'],
  },
  {
    shows: 'a graph drawn whole says nothing', rooms: { rooms: [1, 2].map((n) => room(n)) }, map: imageMap(2, {}),
    err: '', drawn: true, words: [],
  },
  {
    shows: 'a text holding values out of range: read whole, drawn, nothing said to stop',
    rooms: { rooms: [1, 2, 3, 4].map((n) => room(n)) }, map: textMap(4, [['rooms', 'whole', 4]], null),
    err: 'gamemap: t.txt:77: exit 1 of room 1 is 300, outside 0 to 255\n' +
         'gamemap: t.txt:78: exit 2 of room 1 is -3, outside 0 to 255\n', drawn: true, words: [],
  },
  {
    shows: 'rooms counted as read: those in the file, not those listed as not in it',
    rooms: { rooms: [...[1, 2, 3, 4].map((n) => room(n)),
                     ...[5, 6].map((n) => ({ room: n, state: 'not in the file', text: null, exits: null, items: null }))] },
    map: textMap(6, [['rooms', 'stops', 4]], { line: 90 }), err: '', drawn: true,
    words: ['4 rooms read of the 6 that the header counts, and drawn.'],
  },
];

for (const row of graphRows) {
  test(`the graph: ${row.shows}`, () => {
    const name = row.err.startsWith('gamemap: o.gam') ? 'o.gam' : 't.txt';
    const words = graphWords({ ...roomsRead(row.rooms, row.map), drawn: row.drawn, ...roomReasons(row.rooms, row.err, name) });
    assert.deepEqual(words, row.words);
  });
}

const itemRows = [
  { shows: 'items not read, today: an empty list and the tables beyond the end',
    rooms: { rooms: [room(1)] }, map: cutInMessages, items: [],
    shown: { values: [], words: 'not read: the file ends before the item texts' } },
  { shows: 'items not read, as gamemap gives them: null',
    rooms: { 'not read': { items: { read: 0, of: 4 } }, rooms: [room(1, null)] }, map: cutInMessages, items: null,
    shown: { values: [], words: 'not read: the file ends before the item texts' } },
  { shows: 'items read in part, named by gamemap alone',
    rooms: { 'not read': { items: { read: 2, of: 4 } }, rooms: [room(1, [{ text: 'lamp' }])] }, map: null,
    items: [{ text: 'lamp' }],
    shown: { values: [{ text: 'lamp' }], words: 'read in part: 2 of the 4 items were read' } },
  { shows: 'a text that stops before its item block',
    rooms: { rooms: [room(1)] }, map: textMap(1, [['rooms', 'whole', 2]], { line: 108 }), items: [],
    shown: { values: [], words: 'not read: the text stops before its items block' } },
  { shows: 'items read in part, told by the table map: the file ends inside the item texts after two',
    rooms: { rooms: [room(1, [{ text: 'lamp' }])] },
    map: { header: { R: 1 }, tables: [{ table: 'item texts', state: 'cut', intact: 2 },
                                      { table: 'item locations', state: 'whole', intact: 4 }] },
    items: [{ text: 'lamp' }], shown: { values: [{ text: 'lamp' }], words: 'read in part: the file ends inside the item texts' } },
  { shows: 'items read in part, told by the text map: the text stops inside its items block',
    rooms: { rooms: [room(1, [{ text: 'lamp' }])] },
    map: textMap(1, [['rooms', 'whole', 1], ['items', 'stops', 3]], { line: 120 }), items: [{ text: 'lamp' }],
    shown: { values: [{ text: 'lamp' }], words: 'read in part: the text stops inside its items block, before all the items' } },
  { shows: 'items read whole, and none in the room', rooms: { rooms: [room(1)] },
    map: imageMap(1, { 'item texts': 'whole', 'item locations': 'whole' }), items: [],
    shown: { values: [], words: 'none' } },
];

for (const row of itemRows) {
  test(`the items: ${row.shows}`, () => {
    assert.deepEqual(listState(row.items, unreadLists(row.rooms, row.map).items), row.shown);
  });
}

test("the exits: a room's are read with it", () => {
  assert.deepEqual(listState([], unreadExits(room(1))), { values: [], words: 'none' });
  const missing = { room: 7, state: 'not in the file', text: null, exits: null, items: null };
  assert.deepEqual(listState(missing.exits, unreadExits(missing)), { values: [], words: 'not read: the room is not in the file' });
  assert.deepEqual(listState([], unreadExits({ ...missing, exits: [] })), { values: [], words: 'not read: the room is not in the file' });
});
