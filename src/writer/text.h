#pragma once

class OutputSink;
class ReadHandle;

// Copies the next text string by the text rule: every byte unchanged but the
// double quote, which becomes a grave accent; the zero byte is read but not
// written. False when the end of the file cut the text short: it then ends
// there, and the handle stays at the end.
bool copy_text(ReadHandle& handle, OutputSink& out);
