#pragma once

// A game image described in text, one directive a line, for the bundled
// example and the fuzz corpus. '#' starts a comment. Numbers are decimal or
// 0x hex; texts are in double quotes with the escapes \" \\ \n \r \t \0 and
// \xHH.
//
//   engine 0                  marker "NORT"      (marker "" for none)
//   wordlength 4              entry 5 7          (header entry 5 is 7)
//   skipmarker 1              (engine 1: a skip marker before header word 1)
//   action 150 4 0 0 0 0 300 0
//   packed 298 0x43 5 16 256 150 1
//   word "GO" "ROPE"
//   room 0 0 0 1 0 0 "A sign says \"GO AWAY\""
//   message "The bell rings"
//   item 1 "Old rope"
//   trailing "\xff"           size 9000

#include <string>

#include "image_builder.h"

namespace image {

// Throws std::invalid_argument naming the line that is wrong.
Game parse_recipe(const std::string& text);

}  // namespace image
