// Graphviz (@viz-js/viz) in the page: a DOT that gamemap printed drawn as
// SVG, by the layout engine its view names ("dot" for the graph, "nop2"
// for the map, whose every room gamemap has placed).
import { instance } from '@viz-js/viz';

let viz = null;

// Graphviz compiles its module in about a second; done while the page waits
// for a file, a drawing is made as soon as its DOT has come.
export function prepareGraphs() {
  viz = viz || instance();
}

// {text, svg}: the SVG as text and parsed; svg null, with words that say
// why, where Graphviz fails or makes an SVG that does not parse (a
// character that XML cannot hold, in a room's text), so that a parser's
// error is never shown as the drawing. noun: what is drawn, "graph" or
// "map", for the words.
export async function draw(dotText, engine, noun) {
  prepareGraphs();
  let text;
  try {
    text = (await viz).renderString(dotText, { format: 'svg', engine });
  } catch (error) {
    console.error(error);
    return { text: null, svg: null, words: `Graphviz could not draw this ${noun}; the DOT and the room list hold every room.` };
  }
  const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
  if (parsed.getElementsByTagName('parsererror').length > 0) {
    return { text, svg: null, words: 'The drawing cannot be shown: a room\'s text holds a character that an SVG ' +
             'cannot hold, so the SVG that Graphviz made does not parse. The DOT and the room list hold every room.' };
  }
  return { text, svg: parsed.documentElement };
}
