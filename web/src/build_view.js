// "Build an image": a database text and a base image (the image open on the
// page, or another chosen) built by gamebuild in a worker of its own, and
// the image saved as STEM.gam, STEM the text's name. The page decides
// nothing: it shows what gamebuild printed.
import buildWorkerSource from 'build-worker-source';
import { saveBlob, stem } from './save_file.js';

const workerUrl = URL.createObjectURL(new Blob([buildWorkerSource], { type: 'text/javascript' }));

// openImage() gives the File open on the page, or null.
export function watchBuild(openImage) {
  const $ = (id) => document.getElementById(id);
  const textInput = $('build-text');
  const baseInput = $('build-base');
  const button = $('build-run');
  const status = $('build-status');
  const lines = $('build-lines');
  const baseName = () => (baseInput.files[0] || openImage() || { name: 'none' }).name;
  const update = () => {
    button.disabled = !textInput.files[0] || !(baseInput.files[0] || openImage());
    $('build-base-name').textContent = baseName();
  };
  textInput.addEventListener('change', update);
  baseInput.addEventListener('change', update);
  $('build').hidden = false;
  update();

  button.addEventListener('click', () => {
    const text = textInput.files[0];
    const base = baseInput.files[0] || openImage();
    button.disabled = true;
    status.textContent = 'Building…';
    lines.textContent = '';
    const worker = new Worker(workerUrl);
    worker.onmessage = ({ data }) => {
      worker.terminate();
      button.disabled = false;
      if (data.type === 'failed') {
        status.textContent = `The build stopped: ${data.message}`;
        return;
      }
      status.textContent = `exit status ${data.status}`;
      lines.textContent = data.out + data.err;
      if (data.image) saveBlob(new Blob([data.image]), `${stem(text.name)}.gam`);
    };
    worker.postMessage({ text, base, engine: 0 });
  });
  return update;
}
