// make_image RECIPE IMAGE: builds the game image that a recipe describes.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "image_builder.h"
#include "recipe.h"

// Reads and parses the recipe and builds the whole image in memory before opening the output, so a
// recipe that throws leaves an existing image file untouched. The exit status is 2 for a wrong
// argument count, 1 for a caught exception and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_image RECIPE IMAGE\n";
        return 2;
    }
    try {
        std::ifstream recipe(argv[1], std::ios::binary);
        if (!recipe) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        std::stringstream text;
        text << recipe.rdbuf();
        std::string bytes = image::build_image(image::parse_recipe(text.str()));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test makes a failure to flush the last buffered bytes count too.
        out.close();
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "make_image: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
