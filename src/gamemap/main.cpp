/*
 * Keeps the sinks for descriptors 1 and 2 alive until run_gamemap returns.
 */
#include "gamemap/gamemap.h"
#include "writer/output_sink.h"

int main(int argc, char** argv)
{
    OutputSink standard_output(1, false);
    OutputSink standard_error(2, false);
    return run_gamemap(argc, argv, standard_output, standard_error);
}
