#pragma once

class OutputSink;

// Runs gamemap for the argument vector, with standard output and standard
// error as given, and returns the exit status: 0 the map of a whole image,
// 1 the map of a damaged image or of one that cannot be converted, 2 a bad
// command line, an image that cannot be read or an output that cannot be
// written. Nothing here ends the process.
int run_gamemap(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error);
