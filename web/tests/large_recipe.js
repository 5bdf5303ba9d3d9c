// The recipe of a large engine-0 game: count rooms, messages and items whose
// texts are length bytes of printable letters, the same for the same counts.
// Written as bytes: a string built a letter at a time would take minutes.
export function largeRecipe(count, length) {
  const letters = Buffer.from('abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ.,;:!?0123456789');
  const head = Buffer.from('engine 0\nwordlength 4\naction 150 4 0 0 0 0 300 0\nword "GO" "NORTH"\n');
  const prefixes = [];
  for (let n = 0; n < count; ++n) prefixes.push('room 1 2 3 4 5 6 ');
  for (let n = 0; n < count; ++n) prefixes.push('message ');
  for (let n = 0; n < count; ++n) prefixes.push(`item ${n % 256} `);
  const total = head.length + prefixes.reduce((sum, p) => sum + p.length + length + 3, 0);
  const recipe = Buffer.alloc(total);
  let at = head.copy(recipe, 0);
  let seed = 1;
  for (const prefix of prefixes) {
    at += recipe.write(prefix, at, 'latin1');
    recipe[at++] = 0x22;
    for (let i = 0; i < length; ++i) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      recipe[at++] = letters[(seed >>> 16) % letters.length];
    }
    recipe[at++] = 0x22;
    recipe[at++] = 0x0a;
  }
  return recipe;
}
