// What the room graph says in words: how many rooms were read of those the
// header counts, and why nothing or only part of them is drawn. Whether to
// draw is decided on the header's count (room_tables.js); the words are on
// the rooms read.

// err: gamemap's standard error on a room job. A run that draws nothing
// notes "gamemap: NAME: nothing to draw: REASON"; a text whose reading
// stops, "gamemap: NAME:LINE: MESSAGE"; one that writes no room form at
// all, "gamemap: NAME: MESSAGE"; a value of a text outside its field's
// range, "gamemap: NAME:LINE: ... is V, outside A to B...", which stops no
// reading (the map names it). {nothing, stop, refused}: the reason, where
// the reading stopped ("line 106: ...") and why there is no room form, or
// null.
export function roomNotes(err, fileName) {
  const notes = { nothing: null, stop: null, refused: null };
  for (const whole of (err || '').split('\n')) {
    const line = whole.replace(/^[^:]*: /, '');
    if (!line.startsWith(fileName)) continue;
    const rest = line.slice(fileName.length);
    const nothing = rest.match(/^: nothing to draw: (.*)$/);
    const stop = rest.match(/^:(\d+): (.*)$/);
    const refused = rest.match(/^: (.*)$/);
    if (nothing) notes.nothing = nothing[1];
    else if (stop && / is -?\d+, outside -?\d+ to \d+/.test(stop[2])) continue;
    else if (stop) notes.stop = notes.stop || `line ${stop[1]}: ${stop[2]}`;
    else if (refused) notes.refused = refused[1];
  }
  return notes;
}

// rooms: the room JSON, null until it has come; map: the JSON table map.
// {counted, read}: the rooms the header counts and those read (null until
// the room JSON has come). gamemap names what it did not read where it
// knows; otherwise the rooms in the file are those read.
export function roomsRead(rooms, map) {
  const notRead = rooms && rooms['not read'] && rooms['not read'].rooms;
  if (notRead) return { counted: notRead.of, read: notRead.read };
  const counted = map && map.header ? map.header.R : null;
  if (!rooms) return { counted, read: null };
  return { counted, read: (rooms.rooms || []).filter((room) => room.state === 'in the file').length };
}

// Why nothing or part is drawn: gamemap's own member where it gives one,
// otherwise its note on the room jobs' standard error, err.
export function roomReasons(rooms, err, fileName) {
  const noted = roomNotes(err, fileName);
  if (rooms && typeof rooms['nothing to draw'] === 'string') noted.nothing = rooms['nothing to draw'];
  return noted;
}

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// counted: the rooms the header counts (null when it is not known); read:
// the rooms read, null until the room JSON has come; drawn: whether the
// graph is drawn; nothing, stop, refused: as roomNotes gives them. The sentences to
// show, where the reading stopped first; none when everything counted is
// drawn.
export function graphWords({ counted, read, drawn, nothing, stop, refused = null }) {
  const words = stop ? [`The reading stops at ${stop}.`] : [];
  if (refused !== null && nothing === null && read === null) {
    words.push(`No room is shown: ${refused}.`);
    return words;
  }
  if (nothing !== null) {
    words.push(`Nothing to draw: ${nothing}.`);
    if (counted > 0 && read === 0) words.push(`Not one of the ${counted} rooms that the header counts was read.`);
    return words;
  }
  const part = read !== null && counted !== null && read < counted;
  const rooms = (n) => plural(n, 'room', 'rooms');
  if (!drawn && !part) {
    words.push(`${read === null ? counted : read} rooms: too many to draw here; the DOT holds them all.`);
  } else if (!drawn) {
    words.push(`${rooms(read)} read of the ${counted} that the header counts; the header's count is too many ` +
               `to draw here, and the DOT holds the ${rooms(read)} read.`);
  } else if (part) {
    words.push(`${rooms(read)} read of the ${counted} that the header counts, and drawn.`);
  }
  return words;
}
