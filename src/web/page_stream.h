#pragma once

// What the page's entry points share: the streams that hand a run's output
// to the worker as it comes, and the argument vector of a command line.

#include <cstddef>
#include <string>
#include <vector>

#include "writer/output_sink.h"

// Standard output (1), standard error (2) and gameconv's ending messages (3)
// as the worker receives them.
class PageStream : public BlockConsumer {
public:
    explicit PageStream(int stream) : stream_(stream) {}
    bool consume(const char* data, std::size_t size) override;

private:
    int stream_;
};

// The words as an argument vector, ended by a null pointer; valid while
// words lives.
std::vector<char*> argument_vector(std::vector<std::string>& words);
