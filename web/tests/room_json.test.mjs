// The room JSON as the worker hands it to the page (node alone): parsed,
// each room text longer than the panel shows cut to its first part with its
// length and the whole as a Blob, and gamemap's bytes kept whole.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { roomJson } from '../src/worker/room_json.js';
import { kShownCharacters } from '../src/room_tables.js';

const join = (parts) => Buffer.concat(parts).toString('utf8');
// gamemap's output in chunks of size bytes, as the module writes it.
const chunks = (text, size) => {
  const bytes = Buffer.from(text, 'utf8');
  const parts = [];
  for (let at = 0; at < bytes.length; at += size) parts.push(new Uint8Array(bytes.subarray(at, at + size)));
  return parts;
};

const long = `long ${'é'.repeat(kShownCharacters * 3)}`;
const rows = [
  { shows: 'a long text and a short one', texts: [long, 'short'], cut: [true, false] },
  { shows: 'a text of exactly the shown length', texts: ['x'.repeat(kShownCharacters)], cut: [false] },
  { shows: 'a room with no text', texts: [null], cut: [false] },
];

for (const row of rows) {
  test(row.shows, async () => {
    const json = JSON.stringify({
      file: 'g.gam', rooms: row.texts.map((text, k) => ({ room: k + 1, state: 'in the file', text, exits: [], items: [] })),
    }, null, 1);
    const { rooms, outBlob } = roomJson(chunks(json, 4096), join);
    assert.equal(Buffer.from(await outBlob.arrayBuffer()).toString('utf8'), json, "gamemap's bytes");
    for (const [k, text] of row.texts.entries()) {
      const room = rooms.rooms[k];
      if (!row.cut[k]) {
        assert.equal(room.text, text);
        assert.equal(room.textWhole, undefined);
        continue;
      }
      assert.equal(room.text, text.slice(0, kShownCharacters));
      assert.equal(room.textLength, text.length);
      assert.equal(await room.textWhole.text(), text);
    }
  });
}

test('an output that is no JSON gives no rooms, and its bytes', async () => {
  const { rooms, outBlob } = roomJson(chunks('', 10), join);
  assert.equal(rooms, null);
  assert.equal(outBlob.size, 0);
});
