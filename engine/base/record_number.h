// A record's number in a table by its byte offset from the table's first record.
#pragma once

#include <cstdint>

// record_number_in: the 1-based number of the record at `at` among first .. end - 1, 0 for null and for an
// address outside them. One unsigned comparison of the byte offset covers all three (a null address lies
// far below the records; an empty table has no bytes), where the state hash and the saved forms, which
// number several references of every record each frame, paid three compares and their branches.
template <typename Record>
inline uint64_t record_number_in(const Record* first, const Record* end, const void* at) {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(first);
    const uintptr_t bytes  = reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(first);
    return offset < bytes ? offset / sizeof(Record) + 1 : 0;
}
