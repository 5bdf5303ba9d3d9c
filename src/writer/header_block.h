#pragma once

struct GameImage;
struct PhaseOutput;

// Writes the header block (only its end line when headers_only is set) and
// shows the header counts as progress lines, each right after its number.
void write_header_block(const GameImage& image, bool headers_only, const PhaseOutput& out);
