/*
 * Fills printf formats into strings of any length, and pairs such a string with status 1 to make
 * the ending of a failed phase.
 */
#include "writer/ending.h"

#include <cstdarg>
#include <cstdio>

std::string format_message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the call that fills the text needs its own copy.
    va_list again;
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

Ending failure_ending(std::string_view invocation, const char* format, const char* arg)
{
    return Ending{1, format_message(format, std::string(invocation).c_str(), arg)};
}
