#pragma once

#include <cstdint>

class ReadHandle;

// Engine 2's packed action record, as read: a leading word, a count byte
// (first-group count in bits 0 to 4, second-group count in bits 5 to 7),
// then the words of both groups. Only five and two words are read whatever
// the counts say; nothing is passed over, so the words beyond are read as
// what comes next. A slot the counts leave empty holds 0.
struct PackedAction {
    static constexpr int kFirstGroupSlots = 5;
    static constexpr int kSecondGroupSlots = 2;
    int leading = 0;
    int first[kFirstGroupSlots] = {};
    int second[kSecondGroupSlots] = {};
    // The bytes the record takes when the file holds all of it: the leading
    // word, the count byte and the words read.
    int stored_size = 3;
};

PackedAction read_packed_action(ReadHandle& handle);

// Moves the handle over count records as read_packed_action reads them,
// reading only their count bytes; false when one of them meets the end of
// the file (the handle is then where that one starts or beyond).
bool skip_packed_actions(ReadHandle& handle, std::int64_t count);
