// The rooms drawn two ways: the map, each room where gamemap --map places
// it by its exits, shown first, and the graph that Graphviz lays out from
// gamemap --rooms. The buttons "Map" and "Graph" show one of them; the
// choice holds for the files opened after. The map is shown at its own
// size, or a little smaller where that makes it fit its box's width, and
// "−" and "+" make it smaller and larger; it never shrinks with the screen.
export const kViews = {
  map: { box: document.getElementById('room-map'), button: document.getElementById('view-map') },
  graph: { box: document.getElementById('room-graph'), button: document.getElementById('view-graph') },
};
const kZooms = [0.25, 0.35, 0.5, 0.7, 1, 1.4, 2];
const kWhole = kZooms.indexOf(1);
// The smallest share a map is first drawn at, to fit its box.
const kLeastFitted = kZooms.indexOf(0.7);
const zoomControls = document.getElementById('map-zoom');
const zoomOut = document.getElementById('zoom-out');
const zoomIn = document.getElementById('zoom-in');
const zoomLevel = document.getElementById('zoom-level');

let shown = 'map';
let zoom = kWhole;
let changed = () => {};

export function viewShown() {
  return shown;
}

// changed(view) runs after each change of the view shown.
export function watchViews(callback) {
  changed = callback;
}

export function showView(view) {
  shown = view;
  for (const [name, { box, button }] of Object.entries(kViews)) {
    box.hidden = name !== view;
    button.setAttribute('aria-pressed', String(name === view));
  }
  offerZoom();
  changed(view);
}

const mapDrawn = () => kViews.map.box.querySelector('.map-box svg');

function offerZoom() {
  zoomControls.hidden = shown !== 'map' || !mapDrawn();
  zoomOut.disabled = zoom === 0;
  zoomIn.disabled = zoom === kZooms.length - 1;
  zoomLevel.textContent = `${Math.round(kZooms[zoom] * 100)}%`;
}

// Graphviz gives the SVG's size in points (4/3 of a CSS pixel).
const ownWidth = (svg) => (parseFloat(svg.getAttribute('width')) * 4) / 3;

// The map drawn anew (or none): at its own size, or at the largest share
// down to kLeastFitted at which it fits its box's width.
export function mapShown() {
  const svg = mapDrawn();
  let fitted = kWhole;
  if (svg) {
    const room = svg.parentElement.clientWidth;
    while (fitted > kLeastFitted && ownWidth(svg) * kZooms[fitted] > room) --fitted;
    if (ownWidth(svg) * kZooms[fitted] > room) fitted = kWhole;
  }
  zoomTo(fitted);
}

// The map at share kZooms[k] of its size, the middle of what its box shows
// kept in the middle.
function zoomTo(k) {
  zoom = Math.max(0, Math.min(kZooms.length - 1, k));
  const svg = mapDrawn();
  if (svg) {
    const scroller = svg.parentElement;
    const middle = (scroll, client, whole) => (scroll + client / 2) / whole;
    const across = middle(scroller.scrollLeft, scroller.clientWidth, scroller.scrollWidth);
    const down = middle(scroller.scrollTop, scroller.clientHeight, scroller.scrollHeight);
    for (const side of ['width', 'height'])
      svg.style[side] = `${parseFloat(svg.getAttribute(side)) * kZooms[zoom]}pt`;
    scroller.scrollLeft = across * scroller.scrollWidth - scroller.clientWidth / 2;
    scroller.scrollTop = down * scroller.scrollHeight - scroller.clientHeight / 2;
  }
  offerZoom();
}

for (const name of Object.keys(kViews)) kViews[name].button.onclick = () => showView(name);
zoomOut.onclick = () => zoomTo(zoom - 1);
zoomIn.onclick = () => zoomTo(zoom + 1);
showView(shown);
