/*
 * Hands output blocks to the page's onStream and turns words into an argv.
 */
#include "web/page_stream.h"

#include <emscripten/emscripten.h>

namespace {

// slice copies the bytes, so the page's array outlives the caller's buffer.
EM_JS(void, hand_to_page, (int stream, const char* data, std::size_t size), {
    Module.onStream(stream, HEAPU8.slice(data, data + size));
});

}  // namespace

bool PageStream::consume(const char* data, std::size_t size)
{
    hand_to_page(stream_, data, size);
    return true;
}

std::vector<char*> argument_vector(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}
