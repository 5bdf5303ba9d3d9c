#pragma once

class OutputSink;
class ReadHandle;

// Text strings of the game image end with a zero byte. Both functions read
// up to and including it, and return false when the end of the file comes
// first: the text then ends there, and the handle stays at the end.

// Copies the next text string by the text rule: every byte unchanged but the
// double quote, which becomes a grave accent; the zero byte is not written.
bool copy_text(ReadHandle& handle, OutputSink& out);

// Reads past the next text string, writing nothing.
bool skip_text(ReadHandle& handle);
