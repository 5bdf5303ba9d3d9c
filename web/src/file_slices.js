// How the page reads the File: in slices of kSliceBytes, whatever the read
// handles ask for, since each slice costs about the same whatever its size.
// Measured on a 256 MiB image, the page converts in 0.7 s with 8 MiB slices,
// 0.95 s with 4 MiB, and 0.6 s with 16 MiB, which would keep twice the
// memory for as many slices.
export const kSliceBytes = 8 * 1024 * 1024;
// Reader workers read the File, slice k by reader k modulo their number: a
// worker reads a File at a pace of its own, and several read side by side
// about as many times faster. Four feed the runs that go on side by side
// (the conversion, the table map, the rooms) a third faster than two; more
// gain nothing measurable. Fewer on a machine of few cores.
export function readerCount(cores) {
  return Math.max(2, Math.min(4, Math.floor((cores || 4) / 2)));
}

// The readers keep what they read, so that the runs and the conversion's
// second pass over a text table take each slice from the File once.

// Each run holds the last kSlicesHeld slices it read and, reading front to
// back, asks for the kSlicesAhead after the one it reads, so the readers
// read them while the run converts.
export const kSlicesHeld = 4;
export const kSlicesAhead = 3;

// The readers keep, all together, an eighth of the machine's memory as the
// browser tells it, 128 MiB where it tells nothing, and at most 1 GiB; no
// more slices than the File has. The count is each reader's.
const kLeastKeptBytes = 128 * 1024 * 1024;
const kMostKeptBytes = 1024 * 1024 * 1024;
export function keptBytesBound(deviceMemoryGiB) {
  if (!(deviceMemoryGiB > 0)) return kLeastKeptBytes;
  return Math.min(kMostKeptBytes, Math.max(kLeastKeptBytes, (deviceMemoryGiB * 1024 ** 3) / 8));
}

export function keptSlices(fileSize, deviceMemoryGiB, readers) {
  const mine = Math.ceil(Math.ceil(fileSize / kSliceBytes) / readers);
  return Math.min(mine, Math.floor(keptBytesBound(deviceMemoryGiB) / (kSliceBytes * readers)));
}

// The most bytes of the File that the readers keep.
export function keptBytes(fileSize, deviceMemoryGiB, readers) {
  const count = Math.min(Math.ceil(fileSize / kSliceBytes), readers * keptSlices(fileSize, deviceMemoryGiB, readers));
  return Math.min(fileSize, count * kSliceBytes);
}
