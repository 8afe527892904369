// The engine's intrusive record lists.
//
// Every object table (images, sprites, flingies, bullets, thingies, order records) keeps its records in
// doubly linked lists through their own prev and next fields, with a head and a tail. The classic link rule
// is part of the synchronised state and is kept exactly: a record joins a non-empty list right behind its
// head, never in front of it, so a freshly reset table of n records hands out record 0, then n - 1 down
// to 1, and a freed record is the next one handed out after the current head.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename Record>
struct RecordList {
    Record* head = nullptr;
    Record* tail = nullptr;
};

// record_joined_list, record_left_list: a table that must know which of its lists holds a record declares
// overloads of these for its own record type (the unit table does); every other table takes these.
template <typename Record>
void record_joined_list(RecordList<Record>&, Record*) {}
template <typename Record>
void record_left_list(RecordList<Record>&, Record*) {}
// record_links_written: called for every record whose links a list operation below writes, the record it
// links or unlinks and its neighbours; a table that keeps a bound on the records it has written since its
// reset declares an overload for its record type (the bullets and the order records do).
template <typename Record>
void record_links_written(Record*) {}

/*
==========
reset_link_prev / reset_link_next

The links record i of a table of n has after the table's reset linked records 0 .. n - 1 behind the head
in turn: record 0 heads the list, followed by n - 1 down to 1.
==========
*/
template <typename Record>
const Record* reset_link_prev(const Record* records, int n, int i) {
    if (i <= 0) {
        return nullptr;
    }
    return i == n - 1 ? &records[0] : &records[i + 1];
}
template <typename Record>
const Record* reset_link_next(const Record* records, int n, int i) {
    if (i == 0) {
        return n > 1 ? &records[n - 1] : nullptr;
    }
    return i == 1 ? nullptr : &records[i - 1];
}

/*
==========
set_reset_records

Records 0 and from .. n - 1 of a table of n set as its reset leaves them: every byte 0 but the free-list
links of reset_link_prev and reset_link_next. A table whose records below `from` still hold the reset's bytes
is set again from there; from 0 sets every record.
==========
*/
template <typename Record>
void set_reset_records(Record* records, int n, int from) {
    for (int i = 0; i < n; i = i == 0 ? std::max(from, 1) : i + 1) {
        Record& r = records[i];
        std::memset(static_cast<void*>(&r), 0, sizeof(Record));
        r.prev = const_cast<Record*>(reset_link_prev<Record>(records, n, i));
        r.next = const_cast<Record*>(reset_link_next<Record>(records, n, i));
    }
}

// bytes_are_zero: whether the n bytes at p are all zero, as a reset leaves a record's bytes past its links:
// every byte equal to the next and the first zero, in one comparison for the whole run.
inline bool bytes_are_zero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return n == 0 || (b[0] == 0 && std::memcmp(b, b + 1, n - 1) == 0);
}

/*
==========
UntouchedSpan

Records begin .. end - 1 of a table still hold what its reset left in them. A table hands its records out
from both ends of its reset free list (the head's side from the top down, the tail's side from 1 up), so a
game writes a few records at either end and its next reset sets again only those. A write inside the span
cuts it at the nearer end: the records between count as written, which costs the reset a little more and is
never wrong.
==========
*/
struct UntouchedSpan {
    int32_t begin = 0;
    int32_t end   = 0;
};

inline void note_span_written(UntouchedSpan& span, int64_t i) {
    if (i < span.begin || i >= span.end) {
        return;
    }
    if (i - span.begin < span.end - i) {
        span.begin = static_cast<int32_t>(i + 1);
    } else {
        span.end = static_cast<int32_t>(i);
    }
}

// note_span_pointer: as note_span_written for a record given by its place; one outside records .. records +
// count is ignored.
template <typename Record>
void note_span_pointer(UntouchedSpan& span, const Record* records, int64_t count, const Record* record) {
    if (record == nullptr || records == nullptr) {
        return;
    }
    const auto      at = reinterpret_cast<uintptr_t>(record) - reinterpret_cast<uintptr_t>(records);
    const uintptr_t i  = at / sizeof(Record);
    if (i < static_cast<uintptr_t>(count)) {
        note_span_written(span, static_cast<int64_t>(i));
    }
}

// find_untouched_span: the first run of records from 1 on of a table of n that hold their reset's bytes,
// as_reset(i) saying which; a load, which writes records of its own, finds its span this way.
template <typename AsReset>
UntouchedSpan find_untouched_span(int32_t n, AsReset as_reset) {
    int32_t begin = 1;
    while (begin < n && !as_reset(begin)) {
        ++begin;
    }
    int32_t end = begin;
    while (end < n && as_reset(end)) {
        ++end;
    }
    return begin < end ? UntouchedSpan{begin, end} : UntouchedSpan{};
}

// set_outside_span: set_reset_records for a table whose records inside the span still hold the reset's
// bytes: records 0, 1 .. begin - 1 and end .. n - 1 are set again, with set_one(i).
template <typename SetOne>
void set_outside_span(int32_t n, UntouchedSpan span, SetOne set_one) {
    const int32_t begin = std::clamp(span.begin, 1, std::max(n, 1));
    const int32_t end   = span.begin < span.end ? std::clamp(span.end, begin, std::max(n, 1)) : begin;
    for (int32_t i = 0; i < n; i = i + 1 == begin ? end : i + 1) {
        set_one(i);
    }
}

/*
==========
free_list_is

Whether the list (any record list with a head and a tail) runs through records[order[0]], records[order[1]],
... in that order and no further, every record's links naming its neighbours in it: what linking the records
of `order` in turn would leave. The indexes are taken as checked to lie within the table.
==========
*/
template <typename List, typename Record, typename Indexes>
bool free_list_is(const List& list, const Record* records, const Indexes& order) {
    const Record* before = nullptr;
    const Record* at     = list.head;
    for (const auto index : order) {
        const Record* r = &records[index];
        if (at != r || r->prev != before) {
            return false;
        }
        before = r;
        at     = r->next;
    }
    return at == nullptr && list.tail == before;
}

/*
==========
list_link_behind_head

Links a record (whose links are clear) into the list: as head and tail when the list is empty, otherwise in
second place, becoming the tail when the head was the tail.
==========
*/
template <typename Record>
void list_link_behind_head(RecordList<Record>& list, Record* record) {
    record_links_written(record);
    if (list.head == nullptr) {
        record->prev = nullptr;
        record->next = nullptr;
        list.head    = record;
        list.tail    = record;
        record_joined_list(list, record);
        return;
    }
    record->prev = list.head;
    record->next = list.head->next;
    record_links_written(list.head);
    if (list.head->next != nullptr) {
        record_links_written(list.head->next);
        list.head->next->prev = record;
    }
    list.head->next = record;
    if (list.tail == list.head) {
        list.tail = record;
    }
    record_joined_list(list, record);
}

/*
==========
list_append

Links a record at the end of the list (used where a list is rebuilt in table order).
==========
*/
template <typename Record>
void list_append(RecordList<Record>& list, Record* record) {
    record_links_written(record);
    record->next = nullptr;
    record->prev = list.tail;
    if (list.tail != nullptr) {
        record_links_written(list.tail);
        list.tail->next = record;
    } else {
        list.head = record;
    }
    list.tail = record;
    record_joined_list(list, record);
}

/*
==========
list_unlink

Removes a record from the list it is in: its neighbours are joined, head and tail move when it was one of
them, and its links are cleared.
==========
*/
template <typename Record>
void list_unlink(RecordList<Record>& list, Record* record) {
    record_links_written(record);
    if (record->prev != nullptr) {
        record_links_written(record->prev);
        record->prev->next = record->next;
    }
    if (record->next != nullptr) {
        record_links_written(record->next);
        record->next->prev = record->prev;
    }
    if (list.head == record) {
        list.head = record->next;
    }
    if (list.tail == record) {
        list.tail = record->prev;
    }
    record->prev = nullptr;
    record->next = nullptr;
    record_left_list(list, record);
}
