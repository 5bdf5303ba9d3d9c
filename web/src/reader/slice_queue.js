// The slices a reader has been asked for, in the order it reads them: a
// slice the run waits for first, then those it will want next.
//
// A request: {first, fresh, ahead}: first, a slice the run waits for, or
// null; fresh, that first was not asked for before; ahead, slices it will
// want next, not asked for before.
export class SliceQueue {
  constructor() {
    this.queue = [];
  }

  ask({ first, fresh, ahead }) {
    if (first !== null) {
      const at = this.queue.indexOf(first);
      if (at >= 0) this.queue.splice(at, 1);
      // A slice asked for earlier and no longer queued is on its way.
      if (at >= 0 || fresh) this.queue.unshift(first);
    }
    for (const index of ahead) this.queue.push(index);
  }

  // The next slice to read, or undefined.
  next() {
    return this.queue.shift();
  }
}
