#pragma once

// Pieces of expected database text, spelled out line form by line form.

#include <initializer_list>
#include <string>

#include "image_builder.h"

namespace expected {

inline std::string numbers(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values) text += " " + std::to_string(v) + " \n";
    return text;
}

inline std::string repeat(const std::string& line, int times)
{
    std::string text;
    for (int k = 0; k < times; ++k) text += line;
    return text;
}

inline std::string zeros(int lines)
{
    return repeat(" 0\n", lines);
}

inline std::string quoted(std::initializer_list<std::string> texts)
{
    std::string text;
    for (const auto& t : texts) text += "\"" + t + "\"\n";
    return text;
}

// The header block of a game whose header the image stores whole.
inline std::string header_block(const image::Game& game)
{
    std::string text;
    for (int entry : image::header_entries(game)) text += " " + std::to_string(entry) + " \n";
    return text + " \n";
}

// The comment block for the action count A.
inline std::string comments(int A)
{
    return repeat("\"\"\n", A + 1) + "\n";
}

}  // namespace expected
