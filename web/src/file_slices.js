// How the worker reads the File: in slices of kSliceBytes, whatever the
// read handles ask for, since each slice costs about the same whatever its
// size. The last kSlicesKept slices are kept, outside the module's memory.
export const kSliceBytes = 4 * 1024 * 1024;
export const kSlicesKept = 8;
