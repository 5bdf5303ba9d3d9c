// What one reader holds for the runs it serves: the slices each run has
// asked for and not yet been sent, the order they are read in, and the
// slices kept once read, the least used let go first, so that a slice that
// several runs ask for, or one run again, is read from the File once. Each
// run is sent a copy of its own.
//
// The requests are those of slice_queue.js, from each run.
import { SliceQueue } from './slice_queue.js';

export class SliceStore {
  // keep: how many slices to keep. send(run, index, result): result is
  // {bytes}, an ArrayBuffer for the run alone, or {failure} when the slice
  // could not be read.
  constructor(keep, send) {
    this.keep = keep;
    this.send = send;
    this.queue = new SliceQueue();
    this.kept = new Map();    // index -> ArrayBuffer, the last used last
    this.wanted = new Map();  // index -> the runs it is to be sent to; while queued
  }

  ask(run, { first, fresh, ahead }) {
    // Asked for before and waited for no longer: on its way to the run.
    if (first !== null && (fresh || this.wanted.get(first)?.has(run))) this.want(run, first, true);
    for (const index of ahead) this.want(run, index, false);
  }

  want(run, index, first) {
    const bytes = this.kept.get(index);
    if (bytes) {
      this.kept.delete(index);
      this.kept.set(index, bytes);
      this.send(run, index, { bytes: bytes.slice(0) });
    } else if (this.wanted.has(index)) {
      this.wanted.get(index).add(run);
      if (first) this.queue.ask({ first: index, fresh: false, ahead: [] });
    } else {
      this.wanted.set(index, new Set([run]));
      this.queue.ask(first ? { first: index, fresh: true, ahead: [] } : { first: null, fresh: true, ahead: [index] });
    }
  }

  // Reads the next slice asked for, read(index) giving {bytes} or {failure},
  // and sends it to every run that asked for it; false when none is asked for.
  readNext(read) {
    const index = this.queue.next();
    if (index === undefined) return false;
    const result = read(index);
    const runs = [...this.wanted.get(index)];
    this.wanted.delete(index);
    const keeping = result.bytes !== undefined && this.keep > 0;
    if (keeping) {
      this.kept.set(index, result.bytes);
      if (this.kept.size > this.keep) this.kept.delete(this.kept.keys().next().value);
    }
    runs.forEach((run, k) => {
      const own = result.bytes !== undefined && (keeping || k < runs.length - 1);
      this.send(run, index, own ? { bytes: result.bytes.slice(0) } : result);
    });
    return true;
  }
}
