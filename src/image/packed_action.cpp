#include "image/packed_action.h"

#include "image/read_handle.h"

PackedAction read_packed_action(ReadHandle& handle)
{
    PackedAction action;
    action.leading = handle.read_word();
    const int count = handle.read_byte();  // -1 at the end: counts 31 and 7
    const int first = count & 0x1F;
    const int second = (count & 0xE0) >> 5;
    for (int k = 0; k < PackedAction::kFirstGroupSlots && k < first; ++k) {
        action.first[k] = handle.read_word();
        action.stored_size += 2;
    }
    for (int k = 0; k < PackedAction::kSecondGroupSlots && k < second; ++k) {
        action.second[k] = handle.read_word();
        action.stored_size += 2;
    }
    return action;
}
