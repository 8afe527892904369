// Virtual memory in page units, in place of the Windows reserve/commit/protect calls: what the guard heap
// needs to put a block right in front of a page that faults on any access.
#pragma once

#include <cstddef>

namespace plat {

// The size of one memory page (4,096 on x86-64 Linux).
size_t page_size();

// Maps `usable_bytes` (a multiple of the page size) of fresh zeroed read-write memory followed by one page
// without any access. Returns the start of the usable part, or null when the system refuses.
void* map_guarded_pages(size_t usable_bytes);

// Gives the pages' memory back and makes them inaccessible, but keeps the address range reserved: any later
// access to them faults instead of landing in a block that reused the address.
bool decommit_pages(void* start, size_t bytes);

// Reserves `bytes` (a multiple of the page size) of address space without memory behind it: any access
// faults until commit_pages makes a part of it usable. Returns the start, or null when the system refuses.
void* reserve_pages(size_t bytes);
// Makes reserved pages readable and writable; the system gives them memory as they are first touched.
bool commit_pages(void* start, size_t bytes);
// Gives a reservation back whole.
bool release_pages(void* start, size_t bytes);

// Asks the system to back the whole 2 MB pages inside the range with large pages, those already in use too:
// a table far larger than the caches that is read in no particular order otherwise misses the address cache
// on nearly every record. Only advice: the bytes stay as they are, and a system that declines changes
// nothing but the speed.
void prefer_large_pages(void* start, size_t bytes);

// Makes the system heap keep what is freed for the next blocks instead of handing it back at once: a large
// tree (a document, a map's tables) that is freed and built again then reuses its pages rather than faulting
// fresh ones in, which costs more than building the tree. Blocks up to 32 MB come from the heap.
void keep_freed_memory();

// True when every byte of the range can be read without a fault. Costs a system call; meant for the rare
// check of memory that may not be mapped at all.
bool memory_is_readable(const void* start, size_t bytes);

}  // namespace plat
