/*
 * Reads or passes over records whose length shows only in their count byte, so the start of each
 * follows from the one before. Both functions cap the groups at the same slots, which keeps their
 * end positions equal.
 */
#include "image/packed_action.h"

#include <algorithm>

#include "image/read_handle.h"

PackedAction read_packed_action(ReadHandle& handle)
{
    PackedAction action;
    action.leading = handle.read_word();
    const int count = handle.read_byte();  // -1 at the end: counts 31 and 7
    // A count byte of 0x43 gives 3 and 2 words, so stored_size ends at 3 + 2 * 5 = 13.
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

bool skip_packed_actions(ReadHandle& handle, std::int64_t count)
{
    for (std::int64_t r = 0; r < count; ++r) {
        const std::int64_t start = handle.tell();
        handle.seek(start + 2);
        const int counts = handle.read_byte();
        if (counts < 0 && !handle.met_end()) {
            // A failed read: the records read as at the end, word by word.
            handle.seek(start);
            // Goes on from the failed record; those before it stay passed.
            for (; r < count; ++r) {
                read_packed_action(handle);
                if (handle.met_end()) return false;
            }
            return true;
        }
        if (counts < 0) return false;
        const int first = std::min(counts & 0x1F, PackedAction::kFirstGroupSlots);
        const int second = std::min((counts & 0xE0) >> 5, PackedAction::kSecondGroupSlots);
        const std::int64_t end = start + 3 + 2 * (first + second);
        // A seek beyond the end succeeds, so a record cut among its words shows only here; one
        // that ends exactly at the size is whole.
        if (end > handle.size()) return false;
        handle.seek(end);
    }
    return true;
}
