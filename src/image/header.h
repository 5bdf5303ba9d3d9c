#pragma once

class ReadHandle;
struct GameImage;

// Reads the eleven header words from where handle was positioned into
// image.header and takes the header counts from them; notes a header that
// the end of the file cuts. An engine-1 header may hold the skip marker
// anywhere among its words: it takes no entry, moves DATA_START 2 bytes on
// and sets clay. Engine 4 stores its words in an order of its own.
void readheader(ReadHandle& handle, GameImage& image);

// Sets the header counts I, A, W, R, L and M from image.header.
void take_counts(GameImage& image);
