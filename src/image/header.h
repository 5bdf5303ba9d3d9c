#pragma once

class ReadHandle;
struct GameImage;
struct Settings;

// Reads the eleven header words from handle's position into image.header.
// An engine-1 header may hold the skip marker anywhere among its words: it
// takes no entry, moves DATA_START 2 bytes on and sets clay. Engine 4
// stores its words in an order of its own.
void readheader(ReadHandle& handle, GameImage& image);

// Writes the header block (only its end line when headers is set), takes the
// header counts and shows them as progress lines.
void write_header_block(GameImage& image, const Settings& settings);
