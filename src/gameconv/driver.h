#pragma once

class OutputSink;

// Runs one whole conversion for the argument vector, with standard output
// and standard error as given, and returns the exit status. Everything the
// run writes has been flushed by then; nothing here ends the process.
int run_conversion(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error);

// The same run with the ending's message lines written to messages instead
// of standard output, for a front end that shows them apart from the
// progress lines.
int run_conversion(int argc, char** argv, OutputSink& standard_output, OutputSink& standard_error,
                   OutputSink& messages);
