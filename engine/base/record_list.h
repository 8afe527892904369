// The engine's intrusive record lists.
//
// Every object table (images, sprites, flingies, bullets, thingies, order records) keeps its records in
// doubly linked lists through their own prev and next fields, with a head and a tail. The classic link rule
// is part of the synchronised state and is kept exactly: a record joins a non-empty list right behind its
// head, never in front of it, so a freshly reset table of n records hands out record 0, then n - 1 down
// to 1, and a freed record is the next one handed out after the current head.
#pragma once

#include <algorithm>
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
