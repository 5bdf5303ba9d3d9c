// Lists of any length in the page. A list spread into a call takes a slot
// of the stack for each entry and overflows past about a hundred thousand,
// so entries are appended in a loop; and a list longer than a window is
// shown a window at a time, its entries made as their window is shown, so
// that a list of a million costs the page a window's worth of elements.
// The count is said, the windows before and after are a click away, and
// any entry is reached by its number.
export const kWindowEntries = 1000;

// Puts nodes (any iterable) into parent after what it holds.
export function appendAll(parent, nodes) {
  const fragment = document.createDocumentFragment();
  for (const node of nodes) fragment.append(node);
  parent.append(fragment);
}

// Puts nodes into parent in place of what it holds.
export function replaceAll(parent, nodes) {
  parent.replaceChildren();
  appendAll(parent, nodes);
}

// holder: the element whose children are the entries shown; after: the
// element the window's controls follow. count: how many entries;
// make(k): entry k's element; noun: what an entry is ('image', 'room');
// label(k): the number an entry is reached by; find(number): the entry it
// names, or -1; size: the entries of a window.
export class ListWindow {
  constructor(holder, after, { count, make, noun, label = (k) => k + 1, find = (n) => n - 1,
                               size = kWindowEntries }) {
    Object.assign(this, { holder, count, make, noun, label, find, size });
    this.first = -1;
    this.controls = after.nextElementSibling?.classList.contains('list-window')
      ? after.nextElementSibling : makeControls(after);
    this.controls.hidden = count <= size;
    const [words, before, next, number, go] = this.controls.children;
    this.words = words;
    before.onclick = () => this.show(this.first - size);
    next.onclick = () => this.show(this.first + size);
    before.textContent = `Previous ${size}`;
    next.textContent = `Next ${size}`;
    number.setAttribute('aria-label', `${noun} number`);
    number.placeholder = `${noun} number`;
    const goTo = () => {
      const k = this.find(Number(number.value));
      if (number.value !== '' && k >= 0 && k < this.count) this.show(k);
    };
    go.onclick = goTo;
    number.onkeydown = (event) => event.key === 'Enter' && goTo();
    go.textContent = 'Go';
    this.buttons = { before, next };
    this.show(0);
  }

  // Shows the window that holds entry k.
  show(k) {
    const first = Math.max(0, Math.min(k, this.count - 1));
    const start = first - (first % this.size);
    if (start === this.first) return;
    this.first = start;
    const end = Math.min(this.count, start + this.size);
    const entries = [];
    for (let at = start; at < end; ++at) entries.push(this.make(at));
    replaceAll(this.holder, entries);
    this.words.textContent = this.count === 0 ? ''
      : `${this.noun}s ${this.label(start)} to ${this.label(end - 1)} of ${this.count}`;
    this.buttons.before.disabled = start === 0;
    this.buttons.next.disabled = end >= this.count;
  }

  // Hides the controls, with the list they served.
  hide() {
    this.controls.hidden = true;
  }
}

function makeControls(after) {
  const controls = document.createElement('p');
  controls.className = 'list-window';
  const words = document.createElement('span');
  const button = () => {
    const made = document.createElement('button');
    made.type = 'button';
    return made;
  };
  const number = document.createElement('input');
  number.type = 'number';
  number.min = '0';
  controls.append(words, button(), button(), number, button());
  after.after(controls);
  return controls;
}
