// How far a run has read into the image, reported a few times a second at
// most: the furthest byte read, of the file's size.

const kInterval = 100;  // milliseconds between reports

export class ReadProgress {
  constructor(size, report) {
    this.size = size;
    this.report = report;
    this.start();
  }

  start() {
    this.furthest = 0;
    this.last = 0;
  }

  read(end) {
    if (end <= this.furthest) return;
    this.furthest = end;
    const now = performance.now();
    if (now - this.last < kInterval) return;
    this.last = now;
    this.report(this.size > 0 ? this.furthest / this.size : 1);
  }

  finish() {
    this.report(1);
  }
}
