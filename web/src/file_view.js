// The chosen file's name and size, and the engine as gamemap's JSON map
// names it, or for a database text its kind and line ends.

const section = document.getElementById('file');

export function showFile(file) {
  section.hidden = false;
  document.getElementById('file-name').textContent = file.name;
  document.getElementById('file-size').textContent = `${file.size} bytes`;
  document.getElementById('file-engine').textContent = '';
  document.getElementById('file-engine-term').textContent = 'engine';
  document.getElementById('file-heading').textContent = 'Image';
}

// A database text is mapped by its blocks and has no engine or conversion.
export function isDatabaseText(map) {
  return Boolean(map && map.kind === 'database text');
}

export function showEngine(map) {
  const engine = map.engine;
  if (isDatabaseText(map)) {
    document.getElementById('file-heading').textContent = 'Database text';
    document.getElementById('file-engine-term').textContent = 'kind';
    document.getElementById('file-engine').textContent = `${map.kind}, ${map['line ends']} line ends`;
    return;
  }
  document.getElementById('file-engine').textContent =
    engine ? `${engine.number} (${engine.name})` : 'none';
}
