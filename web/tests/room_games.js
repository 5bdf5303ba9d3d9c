// Recipes of games whose rooms stand on a grid, and of mazes, for the
// page's map to be held against gamemap's. Rooms are numbered from 1 (room
// 0 is the game's store, of no text and no exit); an exit to room 0 is none.
// The same seed makes the same game.

// The recipe's order of a room's exits, and a step of each on the grid
// ([east, north, up]).
const kDirections = ['n', 's', 'e', 'w', 'u', 'd'];
const kSteps = { n: [0, 1, 0], s: [0, -1, 0], e: [1, 0, 0], w: [-1, 0, 0], u: [0, 0, 1], d: [0, 0, -1] };
const kBack = { n: 's', s: 'n', e: 'w', w: 'e', u: 'd', d: 'u' };

function randoms(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1103515245 + 12345) >>> 0;
    return state / 2 ** 32;
  };
}

// rooms: [{text, exits: {direction: room}}], room 1 first.
function recipe(rooms) {
  const lines = ['engine 0', 'wordlength 4', 'action 150 4 0 0 0 0 300 0', 'word "GO" "NORTH"',
                 'room 0 0 0 0 0 0 ""'];
  for (const room of rooms) {
    const exits = kDirections.map((direction) => room.exits[direction] || 0);
    lines.push(`room ${exits.join(' ')} "${room.text}"`);
  }
  lines.push('message ""', 'item 1 "a brass lamp"');
  return `${lines.join('\n')}\n`;
}

// A random walk on a grid of width by height cells on each of levels
// levels: each room one step from a room placed before it, joined to it by
// exits both ways; then each two neighbours on a level not yet joined are
// joined with the chance loops, closing loops. Stairs (u and d) are taken
// a tenth as often as a step on the level.
export function gridGame({ rooms, width, height, levels, seed, loops = 0.3 }) {
  const next = randoms(seed);
  const cells = [[0, 0, 0]];
  const at = new Map([['0,0,0', 1]]);
  const exits = [null, {}];
  const key = ([x, y, z]) => `${x},${y},${z}`;
  const join = (a, direction, b) => {
    exits[a][direction] = b;
    exits[b][kBack[direction]] = a;
  };
  const weights = { n: 10, s: 10, e: 10, w: 10, u: 1, d: 1 };
  const pick = () => {
    let left = next() * 42;
    for (const direction of kDirections) if ((left -= weights[direction]) < 0) return direction;
    return 'd';
  };
  while (cells.length < rooms) {
    const from = Math.floor(next() * cells.length);
    const direction = pick();
    const [dx, dy, dz] = kSteps[direction];
    const [x, y, z] = cells[from];
    const cell = [x + dx, y + dy, z + dz];
    if (cell[0] < 0 || cell[0] >= width || cell[1] < 0 || cell[1] >= height || cell[2] < 0 || cell[2] >= levels) continue;
    if (at.has(key(cell))) continue;
    cells.push(cell);
    at.set(key(cell), cells.length);
    exits.push({});
    join(from + 1, direction, cells.length);
  }
  cells.forEach((cell, k) => {
    for (const direction of ['n', 'e']) {
      const [dx, dy] = kSteps[direction];
      const neighbour = at.get(key([cell[0] + dx, cell[1] + dy, cell[2]]));
      if (neighbour && !exits[k + 1][direction] && next() < loops) join(k + 1, direction, neighbour);
    }
  });
  return recipe(cells.map(([x, y, z], k) => ({ text: `a hall at ${x},${y}, level ${z}`, exits: exits[k + 1] })));
}

// rooms rooms, each exit of each leading with the chance exits to a room
// chosen at random.
export function maze({ rooms, seed, exits = 0.4 }) {
  const next = randoms(seed);
  return recipe(Array.from({ length: rooms }, (_, k) => {
    const ways = {};
    for (const direction of kDirections) if (next() < exits) ways[direction] = 1 + Math.floor(next() * rooms);
    return { text: `a twisting passage, number ${k + 1}`, exits: ways };
  }));
}
