// How the page reads the File: in slices of kSliceBytes, whatever the read
// handles ask for, since each slice costs about the same whatever its size.
// The last kSlicesKept slices are kept, outside the module's memory: the
// conversion reads the room and the item texts twice, once to find the
// table after them and once to copy them, and a text table of up to 128 MiB
// is then read from the File once. Measured on a 256 MiB image, the page
// converts in 0.7 s with 8 MiB slices, 0.95 s with 4 MiB, and 0.6 s with
// 16 MiB, which would keep twice the memory for as many slices.
export const kSliceBytes = 8 * 1024 * 1024;
export const kSlicesKept = 16;
// Reading front to back, the run asks for the kSlicesAhead slices after the
// one it reads, so the readers read them while the run converts. A worker
// reads a File at a pace of its own, and kReaders of them read side by side
// about as many times faster.
export const kSlicesAhead = 3;
export const kReaders = 2;
