/*
 * Hands the process's arguments and standard streams to run_gamemap, whose result becomes the exit
 * status.
 */
#include "gamemap/gamemap.h"
#include "platform/os.h"
#include "writer/output_sink.h"

int main(int argc, char** argv)
{
    // Comes before run_gamemap can write any output.
    os::keep_running_past_file_size_limit();
    os::Arguments arguments(argc, argv);
    OutputSink standard_output(os::standard_output(), false);
    OutputSink standard_error(os::standard_error(), false);
    return run_gamemap(arguments.count(), arguments.vector(), standard_output, standard_error);
}
