#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/engines.h"
#include "image/game_image.h"

class ReadHandle;

// Where each table of a game image lies and whether the file holds it. The
// starts and ends are the ones the conversion uses: the same layout, the
// same reading through packed actions and texts, the same handle that stays
// at the end of the file when a read finds nothing there. So a table found
// by reading ends at the end of the file when the file cuts it, and the
// next table starts there.

enum class TableState {
    whole,   // every byte of it lies in the file
    cut,     // it begins inside the file and the end of the file cuts it
    beyond,  // it begins at or after the end of the file
    before,  // its computed start lies before the first byte of the file
};

const char* state_name(TableState state);

struct TableRow {
    const char* table;         // "marker", "header", "actions", ...
    std::int64_t start = 0;
    std::int64_t end = 0;      // one past its last byte; below start when
                               // the counts make its size negative
    std::int64_t entries = 0;  // as the counts ask, negative as computed
    std::int64_t intact = 0;   // entries that lie wholly in the file
    TableState state = TableState::whole;

    std::int64_t size() const { return end - start; }
};

struct TableMap {
    std::int64_t file_size = 0;  // from the image's first byte on
    // Where the image starts in its file, which it may lie inside (0 for a
    // file that is an image of its own), and the whole file's size. Every
    // offset of the map is counted from image_offset.
    std::int64_t image_offset = 0;
    std::int64_t container_size = 0;
    GameImage image;  // the engine, the header as read and the placed offsets
    // The marker and the header in file order, then the tables of the data
    // area in theirs, as far as the conversion gets.
    std::vector<TableRow> rows;
    std::int64_t trailing = 0;  // bytes after a whole item location table
    bool overlap = false;       // a table of negative size
    // The message (less the program's name) that a conversion ends with;
    // empty when it converts to the end with status 0.
    std::string conversion;
    // The failure at which the conversion stops before the last table, less
    // the program's name; empty when it writes every block. The conversion's
    // ending names the first cut table instead when a read met the end.
    std::string stop;

    // -1 when no engine is recognised; there are no rows then.
    int engine() const { return image.engine; }
    bool stops() const { return !stop.empty(); }
    // Every table whole and a conversion that ends with status 0.
    bool whole() const;
    // The row of that name; nullptr when the map does not reach it.
    const TableRow* row(const char* table) const;
};

// Maps the image on handle, a regular file. Work and rows are bounded by the
// file's size whatever its counts say: a table beyond the end is not read.
TableMap map_tables(ReadHandle& handle, const EngineTable& engines);
