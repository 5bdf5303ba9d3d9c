#pragma once

class OutputSink;

// One run of gamebuild: builds the image and returns the exit status (0
// built, 1 not built and nothing left behind, 2 a command line that does not
// read). -v's lines go to out, messages to err.
int run_gamebuild(int argc, char** argv, OutputSink& out, OutputSink& err);
