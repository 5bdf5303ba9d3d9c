// The rooms drawn two ways: the map, each room where gamemap --map places
// it by its exits, shown first, and the graph that Graphviz lays out from
// gamemap --rooms. The buttons "Map" and "Graph" show one of them; the
// choice holds for the files opened after.
export const kViews = {
  map: { box: document.getElementById('room-map'), button: document.getElementById('view-map') },
  graph: { box: document.getElementById('room-graph'), button: document.getElementById('view-graph') },
};

let shown = 'map';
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
  changed(view);
}

for (const name of Object.keys(kViews)) kViews[name].button.onclick = () => showView(name);
showView(shown);
