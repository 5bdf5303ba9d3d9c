# cmake -DSOURCE=<file> -DOUTPUT=<file> [-DVERSION=<version>] -P windows_text.cmake
# A text file for the Windows zip: @VERSION@ filled in, every line ended
# with CR LF, the line end of Windows.
cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE}" text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
