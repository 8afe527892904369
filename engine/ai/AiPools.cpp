/*
 * Describes the computer player's six record pools to the save, address and rewind code. The field
 * tables tie each record in memory to its classic saved form, and are registered when an address
 * is first translated. ai_pool_blocks reports where each pool lies now, and address translation,
 * the address range and the rewind sources all go through it. Saving writes a pool's records
 * followed by one 32-bit word, joined in a single block at the classic capacities and in two
 * blocks otherwise. A per-thread switch selects a shorter form that leaves out the untouched tail
 * of records, so a writer and its reader must run under the same setting.
 */
#include "ai/AiPools.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "ai/AiGuards.h"
#include "ai/AiScript.h"
#include "ai/AiTowns.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/compress.h"
#include "base/saved_values.h"
#include "base/state_regions.h"
#include "platform/little_endian.h"
#include "port/formats/port_formats.h"

// Name, layout, classic records, classic base, classic list heads, record count variable.
const AiPoolEntry kAiPools[kAiPoolCount] = {
    {"soldiers", 36, 1000, 0x6ACC50, 8, ai_unit_pool_capacity},
    {"guards", 37, 1000, 0x6B6908, 8, ai_unit_pool_capacity},
    {"workers", 38, 1000, 0x67F7B0, 8, ai_unit_pool_capacity},
    {"buildings", 39, 1000, 0x685578, 16, ai_unit_pool_capacity},
    {"towns", 40, 100, 0x690160, 16, ai_town_capacity},
    {"scripts", 41, 100, 0x6A1A18, 8, ai_town_capacity},
};

namespace {

// The classic layouts the six share their fields with (36..41 are listed as identical to these).
constexpr uint32_t kSoldierLayout  = 17;
constexpr uint32_t kGuardLayout    = 20;
constexpr uint32_t kWorkerLayout   = 23;
constexpr uint32_t kBuildingLayout = 25;
constexpr uint32_t kTownLayout     = 28;
constexpr uint32_t kThreadLayout   = 33;

// The saved offset is written by hand while the memory offset comes from offsetof, so members can
// move or pointers widen without changing saved data. The count is in saved bytes, which is why a
// pointer has 4 whatever its size in memory.
#define AI_FIELD(saved, type, member, kind, count)                           \
    SavedField {                                                             \
        saved, static_cast<uint32_t>(offsetof(type, member)), count, kind, 0 \
    }

// Saved bytes 9..11 belong to no field, as the one-byte kind is followed by a pointer at 12.
const SavedField kSoldierFields[] = {
    AI_FIELD(0, AiSoldier, link.next, kSavedPointer32, 4),
    AI_FIELD(4, AiSoldier, link.prev, kSavedPointer32, 4),
    AI_FIELD(8, AiSoldier, link.kind, kSavedRaw, 1),
    AI_FIELD(12, AiSoldier, unit, kSavedPointer32, 4),
    AI_FIELD(16, AiSoldier, captain, kSavedPointer32, 4),
};

// The classic post kept its places as 16-bit points.
const SavedField kGuardFields[] = {
    AI_FIELD(0, AiGuard, link.next, kSavedPointer32, 4), AI_FIELD(4, AiGuard, link.prev, kSavedPointer32, 4),
    AI_FIELD(8, AiGuard, link.kind, kSavedRaw, 1),       AI_FIELD(9, AiGuard, lost_count, kSavedRaw, 1),
    AI_FIELD(12, AiGuard, unit, kSavedPointer32, 4),     AI_FIELD(16, AiGuard, type, kSavedRaw, 2),
    AI_FIELD(20, AiGuard, post_x, kSavedSigned16, 2),    AI_FIELD(22, AiGuard, post_y, kSavedSigned16, 2),
    AI_FIELD(24, AiGuard, home_x, kSavedSigned16, 2),    AI_FIELD(26, AiGuard, home_y, kSavedSigned16, 2),
    AI_FIELD(28, AiGuard, rebuild_stamp, kSavedRaw, 4),
};

// The four single bytes at 8..11 fill one 32-bit word exactly, so a wider job, retries or
// countdown would run into the next field.
const SavedField kWorkerFields[] = {
    AI_FIELD(0, AiWorkerLink, link.next, kSavedPointer32, 4),
    AI_FIELD(4, AiWorkerLink, link.prev, kSavedPointer32, 4),
    AI_FIELD(8, AiWorkerLink, link.kind, kSavedRaw, 1),
    AI_FIELD(9, AiWorkerLink, job, kSavedRaw, 1),
    AI_FIELD(10, AiWorkerLink, retries, kSavedRaw, 1),
    AI_FIELD(11, AiWorkerLink, countdown, kSavedRaw, 1),
    AI_FIELD(12, AiWorkerLink, stamp, kSavedRaw, 4),
    AI_FIELD(16, AiWorkerLink, unit, kSavedPointer32, 4),
    AI_FIELD(20, AiWorkerLink, town, kSavedPointer32, 4),
};

// The slot kinds start at 9 and the unit pointer at 16, so kProductionSlots may not grow past 7 in
// this layout. The table also names five slot owners one by one, and a change in their number
// needs its own entries.
const SavedField kBuildingFields[] = {
    AI_FIELD(0, AiBuildingLink, link.next, kSavedPointer32, 4),
    AI_FIELD(4, AiBuildingLink, link.prev, kSavedPointer32, 4),
    AI_FIELD(8, AiBuildingLink, link.kind, kSavedRaw, 1),
    AI_FIELD(9, AiBuildingLink, slot_kinds, kSavedRaw, kProductionSlots),
    AI_FIELD(16, AiBuildingLink, unit, kSavedPointer32, 4),
    AI_FIELD(20, AiBuildingLink, town, kSavedPointer32, 4),
    AI_FIELD(24, AiBuildingLink, slot_owners[0], kSavedUnsigned32, 4),
    AI_FIELD(28, AiBuildingLink, slot_owners[1], kSavedUnsigned32, 4),
    AI_FIELD(32, AiBuildingLink, slot_owners[2], kSavedUnsigned32, 4),
    AI_FIELD(36, AiBuildingLink, slot_owners[3], kSavedUnsigned32, 4),
    AI_FIELD(40, AiBuildingLink, slot_owners[4], kSavedUnsigned32, 4),
};

// Saved offsets 8, 16 and 25 are left out because no member of the record stands for them. The
// tasks come last, four bytes each from offset 60, so their number sets where the fields end.
const SavedField kTownFields[] = {
    AI_FIELD(0, AiTown, next, kSavedPointer32, 4),
    AI_FIELD(4, AiTown, previous, kSavedPointer32, 4),
    AI_FIELD(12, AiTown, first_worker, kSavedPointer32, 4),
    AI_FIELD(20, AiTown, first_building, kSavedPointer32, 4),
    AI_FIELD(24, AiTown, player, kSavedRaw, 1),
    AI_FIELD(26, AiTown, worker_count, kSavedRaw, 1),
    AI_FIELD(27, AiTown, wanted_workers, kSavedRaw, 1),
    AI_FIELD(28, AiTown, resource_area, kSavedRaw, 1),
    AI_FIELD(29, AiTown, area_changed, kSavedRaw, 1),
    AI_FIELD(30, AiTown, danger_countdown, kSavedRaw, 1),
    AI_FIELD(31, AiTown, has_buildings, kSavedRaw, 1),
    AI_FIELD(32, AiTown, centre_x, kSavedSigned16, 2),
    AI_FIELD(34, AiTown, centre_y, kSavedSigned16, 2),
    AI_FIELD(36, AiTown, main_building, kSavedPointer32, 4),
    AI_FIELD(40, AiTown, repair_worker, kSavedPointer32, 4),
    AI_FIELD(44, AiTown, mineral_unit, kSavedPointer32, 4),
    AI_FIELD(48, AiTown, gas_sites[0], kSavedPointer32, 4),
    AI_FIELD(52, AiTown, gas_sites[1], kSavedPointer32, 4),
    AI_FIELD(56, AiTown, gas_sites[2], kSavedPointer32, 4),
    AI_FIELD(60, AiTown, tasks, kSavedRaw, 4 * kTownTaskCount),
};

// Thirteen fields of 4 bytes fill offsets 0..51 without a gap. Only next, prev and town are
// pointers needing translation; the rest are copied as they are.
const SavedField kThreadFields[] = {
    AI_FIELD(0, AiScriptThread, next, kSavedPointer32, 4),
    AI_FIELD(4, AiScriptThread, prev, kSavedPointer32, 4),
    AI_FIELD(8, AiScriptThread, position, kSavedRaw, 4),
    AI_FIELD(12, AiScriptThread, wait, kSavedRaw, 4),
    AI_FIELD(16, AiScriptThread, player, kSavedRaw, 4),
    AI_FIELD(20, AiScriptThread, area_left, kSavedRaw, 4),
    AI_FIELD(24, AiScriptThread, area_top, kSavedRaw, 4),
    AI_FIELD(28, AiScriptThread, area_right, kSavedRaw, 4),
    AI_FIELD(32, AiScriptThread, area_bottom, kSavedRaw, 4),
    AI_FIELD(36, AiScriptThread, centre_x, kSavedRaw, 4),
    AI_FIELD(40, AiScriptThread, centre_y, kSavedRaw, 4),
    AI_FIELD(44, AiScriptThread, town, kSavedPointer32, 4),
    AI_FIELD(48, AiScriptThread, flags, kSavedRaw, 4),
};

#undef AI_FIELD

// memory_size is the record's size in this program, and define_pool_layouts also uses it to tell
// whether the layout is already in place.
struct PoolLayout {
    uint32_t          layout;
    uint32_t          memory_size;
    const SavedField* fields;
    uint32_t          count;
};

// The field count is deduced from the array, so adding a row to a table can't leave a stale count
// behind.
template <typename Record, size_t N>
constexpr PoolLayout pool_layout(uint32_t layout, const SavedField (&fields)[N]) {
    return {layout, static_cast<uint32_t>(sizeof(Record)), fields, static_cast<uint32_t>(N)};
}

// The rows must keep the order of kAiPools, since define_pool_layouts pairs the two arrays by
// index.
const PoolLayout kPoolLayouts[kAiPoolCount] = {
    pool_layout<AiSoldier>(kSoldierLayout, kSoldierFields),
    pool_layout<AiGuard>(kGuardLayout, kGuardFields),
    pool_layout<AiWorkerLink>(kWorkerLayout, kWorkerFields),
    pool_layout<AiBuildingLink>(kBuildingLayout, kBuildingFields),
    pool_layout<AiTown>(kTownLayout, kTownFields),
    pool_layout<AiScriptThread>(kThreadLayout, kThreadFields),
};

// The layouts are defined the first time an address is translated (and again should anything have put
// other fields in their place): their memory form is this program's, so nobody else defines them.
void define_pool_layouts() {
    for (int i = 0; i < kAiPoolCount; ++i) {
        const PoolLayout& l = kPoolLayouts[i];
        // The question is asked under the pool's own number, the definition made under the shared
        // one: 36 is checked and 17 defined for soldiers. This works because the two are listed as
        // identical. A matching size skips the work on later calls.
        if (memory_record_size(kAiPools[i].layout) != l.memory_size) {
            define_saved_layout(l.layout, l.memory_size, l.fields, l.count);
        }
    }
}

template <typename Record>
AiPoolBlocks blocks_of(const Record* records, size_t room, const void* heads, size_t heads_size) {
    // A pool without records gets size 0, which callers take as nothing to search, yet its list
    // heads are still reported.
    return {reinterpret_cast<uintptr_t>(records), records == nullptr ? 0 : room * sizeof(Record),
            sizeof(Record), reinterpret_cast<uintptr_t>(heads), heads_size};
}

// The walk gives up one past the capacity, so a list that loops back on itself still ends. With
// capacity 1000 such a list returns 1001, a count no sound list can reach.
template <typename Record, typename Next>
int32_t count_free(const Record* head, int32_t capacity, Next next) {
    int32_t n = 0;
    for (const Record* r = head; r != nullptr && n <= capacity; r = next(r)) {
        ++n;
    }
    return n;
}

}  // namespace

// Workers, buildings, towns and scripts report the whole room of their arrays and not just the
// capacity in use, so an address in the unused part is still recognised. An unknown pool number
// gives an empty result whose zero sizes match no address.
AiPoolBlocks ai_pool_blocks(int pool) {
    switch (pool) {
        case kAiPoolSoldiers:
            return blocks_of(soldier_pool_records(), static_cast<size_t>(soldier_pool_capacity()),
                             soldier_free_head_slot(), sizeof(AiSoldier*));
        case kAiPoolGuards:
            return blocks_of(guard_pool_records(), static_cast<size_t>(guard_pool_capacity()),
                             guard_free_head_slot(), sizeof(AiGuard*));
        case kAiPoolWorkers:
            return blocks_of(ai_worker_links, kAiLinkRoom, town_free_workers_head(), sizeof(AiWorkerLink*));
        case kAiPoolBuildings:
            return blocks_of(ai_building_links, kAiLinkRoom, town_free_buildings_head(),
                             sizeof(AiBuildingLink*));
        case kAiPoolTowns:
            return blocks_of(ai_towns, kAiTownRoom, town_free_towns_head(), sizeof(AiTown*));
        case kAiPoolScripts:
            return blocks_of(ai_script_threads, kAiScriptThreadRoom, &ai_thread_free_list,
                             sizeof ai_thread_free_list);
        default:
            return {};
    }
}

// Soldiers and guards ask their own pools for the number, while the other four walk their free
// lists here. Those walks may return capacity + 1 for a damaged list.
int32_t ai_pool_free_count(int pool) {
    switch (pool) {
        case kAiPoolSoldiers:
            return soldier_pool_free();
        case kAiPoolGuards:
            return guard_pool_free();
        case kAiPoolWorkers:
            return count_free(*town_free_workers_head(), ai_unit_pool_capacity(),
                              [](const AiWorkerLink* w) { return next_worker(w); });
        case kAiPoolBuildings:
            return count_free(*town_free_buildings_head(), ai_unit_pool_capacity(),
                              [](const AiBuildingLink* b) { return next_building(b); });
        case kAiPoolTowns:
            return count_free(*town_free_towns_head(), ai_town_capacity(),
                              [](const AiTown* t) { return t->next; });
        case kAiPoolScripts:
            return count_free(ai_thread_free_list.head, ai_thread_capacity(),
                              [](const AiScriptThread* t) { return t->next; });
        default:
            return 0;
    }
}

namespace {

int write_records_and_word(const uint8_t* records, size_t size, uint32_t value, FILE* file) {
    uint8_t word[4];
    plat::write_le32(word, value);
    // The and-chain fixes the file order: records, then the word. A failed record block means the
    // word is not written, and null records write nothing.
    return records != nullptr && write_compressed_block(records, size, file) != 0 &&
                   write_compressed_block(word, sizeof word, file) != 0
               ? 1
               : 0;
}

// Held per thread, so a save running on one thread does not change the form another thread reads
// or writes.
thread_local bool pool_spans = false;

// Records first .. count - 1 of `size` bytes each as the pool's set-up makes them: the next record's number
// and the previous one's (0 where there is none), zeros after.
void make_fresh_records(uint8_t* records, size_t size, size_t first, size_t count) {
    std::memset(records + first * size, 0, (count - first) * size);
    // Record numbers start at 1 so that 0 can mean no neighbour. With count 1000, index 998 is
    // record 999 and gets next 1000 and previous 998; index 999 gets next 0 and previous 999.
    for (size_t i = first; i < count; ++i) {
        plat::write_le32(records + i * size, i + 1 < count ? static_cast<uint32_t>(i + 2) : 0);
        plat::write_le32(records + i * size + 4, static_cast<uint32_t>(i));
    }
}

// The records of the AiPoolSpans form: the bytes written and the record size, the records written, the rest
// made as fresh.
bool read_spanned_records(uint8_t* records, size_t size, FILE* file, size_t* kept) {
    uint32_t written = 0;
    uint32_t record  = 0;
    // The written size is checked against the buffer before any record is unpacked, so a damaged
    // count is refused while the records are still untouched.
    if (!read_saved_u32(file, &written) || !read_saved_u32(file, &record) || written > size) {
        return false;
    }
    // The record size matters only when a tail has to be made. It must hold the two 4-byte links
    // and divide both sizes evenly, or the made records would not line up with the read ones. A
    // full block passes with record size 0.
    if (written < size && (record < 8 || size % record != 0 || written % record != 0)) {
        return false;
    }
    // When no bytes were written the file holds no block at all, so reading one here would swallow
    // the word that follows.
    if (written != 0 && read_compressed_block(records, written, file) == 0) {
        return false;
    }
    // For example, 6000 written bytes of 40000 at 20 bytes a record keep 300 records and make the
    // other 1700.
    if (written < size) {
        make_fresh_records(records, record, written / record, size / record);
    }
    *kept = written;
    return true;
}

int read_records_and_word(uint8_t* records, size_t size, uint32_t* value, FILE* file,
                          size_t* kept = nullptr) {
    uint8_t word[4];
    if (records == nullptr || value == nullptr) {
        return 0;
    }
    // The plain form fills the whole buffer, so the kept size starts there and only the spanned
    // reader lowers it.
    size_t     held = size;
    const bool read = pool_spans ? read_spanned_records(records, size, file, &held)
                                 : read_compressed_block(records, size, file) != 0;
    if (kept != nullptr) {
        *kept = held;
    }
    // The value is set only once both blocks have been read. The records may already be partly
    // overwritten when this fails, so a caller must discard them on 0.
    if (!read || read_compressed_block(word, sizeof word, file) == 0) {
        return 0;
    }
    *value = plat::read_le32(word);
    return 1;
}

}  // namespace

int write_ai_pool(uint32_t layout, const uint8_t* records, uint32_t count, uint32_t value, FILE* file) {
    // The record size is widened before the multiplication, so a large pool can't wrap around in
    // 32 bits.
    return write_records_and_word(records, static_cast<size_t>(saved_record_size(layout)) * count, value,
                                  file);
}

// The thread's span switch decides which form is expected in the file.
int read_ai_pool(uint32_t layout, uint8_t* records, uint32_t count, uint32_t* value, FILE* file) {
    return read_records_and_word(records, static_cast<size_t>(saved_record_size(layout)) * count, value,
                                 file);
}

// Both capacities must match, because one flag picks the joined block layout for all the pools.
bool ai_pools_classic() {
    return ai_unit_pool_capacity() == 1000 && ai_town_capacity() == 100;
}

size_t AiFreshBound::read_count(size_t count) const {
    // At every capacity: nothing but the pools' own code writes their records (the memory-address map
    // serves no item inside them), so the records past the bound are as the set-up made them.
    return std::min(from, count);
}

// The previous setting is remembered, so nested scopes unwind correctly. The object must end on
// the thread that made it, as the switch belongs to that thread.
AiPoolSpans::AiPoolSpans(bool on) : before(pool_spans) {
    pool_spans = on;
}

AiPoolSpans::~AiPoolSpans() {
    pool_spans = before;
}

// At the classic capacities the block gets 4 extra bytes, because the word then travels in it
// behind the records.
AiPoolImageOut::AiPoolImageOut(size_t records_size, FILE* file_)
    : classic(ai_pools_classic()), spans(false), file(file_), block(records_size + (classic ? 4 : 0), file_) {
    // The state hash takes the blocks through its sink in their one form.
    spans = pool_spans && !classic && !block.sunk;
}

size_t AiPoolImageOut::records_in_run(size_t size, size_t left) const {
    // As many whole records as the run has room for, else a run of its own.
    size_t n = (block.room - block.used) / size;
    if (n == 0) {
        // At least one record is returned even if a single one is larger than a run, so a caller
        // looping over the records always moves on. The size must not be 0.
        n = std::max<size_t>(1, kCompressedRunRoom / size);
    }
    return std::min(n, left);
}

void AiPoolImageOut::take_fresh(size_t size, size_t first, size_t count) {
    // The tail can be left out only if the bytes taken so far end exactly where it begins, the
    // block was sized for count records of this size, and no tail was left out before. For 2000
    // records of 20 bytes with first at 300, the block shrinks from 40000 to 6000 bytes.
    if (spans && size != 0 && first < count && fresh_size == 0 && block.offset + block.used == first * size &&
        block.size == count * size) {
        // The block ends before them: a take after these records overruns it, and the image is refused.
        fresh_size = size;
        block.size = first * size;
        return;
    }
    as_records(size);
    if (block.record_size == size && block.take_fresh_records(first, count)) {
        return;
    }
    if (block.record_size == 0 && block.take_fresh_run(first, count, size)) {
        return;
    }
    // When the block takes neither shorter route, the records are written out in full. Their links
    // must equal those of make_fresh_records byte for byte, as the same pool can be read back from
    // either form.
    take_runs(size, first, count, [size, count](size_t at, size_t n, uint8_t* out) {
        std::memset(out, 0, n * size);
        for (size_t i = at; i < at + n; ++i, out += size) {
            plat::write_le32(out, i + 1 < count ? static_cast<uint32_t>(i + 2) : 0);
            plat::write_le32(out + 4, static_cast<uint32_t>(i));
        }
    });
}

int AiPoolImageOut::finish(uint32_t word) {
    if (classic) {
        // The word uses the 4 bytes reserved by the constructor and has to be taken before the
        // block is finished.
        plat::write_le32(block.take(4), word);
        return block.finish() != 0 ? 1 : 0;
    }
    uint8_t bytes[4];
    plat::write_le32(bytes, word);
    if (spans) {
        // The counts go ahead of the records' block, which is gathered and written only by finish.
        const size_t written = block.size;
        // The two counts come in the order read_spanned_records expects. fresh_size is 0 when no
        // tail was left out, which the reader accepts because the written size is then the full
        // size. An empty block is not written, but bytes taken into it or an overrun still make
        // the save fail.
        if (written > UINT32_MAX || !write_saved_u32(file, static_cast<uint32_t>(written)) ||
            !write_saved_u32(file, static_cast<uint32_t>(fresh_size)) ||
            (written != 0 && block.finish() == 0) || (written == 0 && (block.used != 0 || block.overrun))) {
            return 0;
        }
        return write_compressed_block(bytes, sizeof bytes, file) != 0 ? 1 : 0;
    }
    return block.finish() != 0 && write_compressed_block(bytes, sizeof bytes, file) != 0 ? 1 : 0;
}

// The image must be records_size + 4 bytes long, with the word little-endian at its end. No fresh
// tail is declared here, so the records are written in full even when spans are on.
int write_ai_pool_image(const uint8_t* image, size_t records_size, FILE* file) {
    if (image == nullptr) {
        return 0;
    }
    AiPoolImageOut out(records_size, file);
    out.block.bytes(image, records_size);
    return out.finish(plat::read_le32(image + records_size));
}

int read_ai_pool_image(uint8_t* image, size_t records_size, FILE* file, size_t* kept) {
    if (image == nullptr) {
        return 0;
    }
    // This is set ahead for the classic path, which returns without reporting a kept size itself.
    if (kept != nullptr) {
        *kept = records_size;
    }
    if (ai_pools_classic()) {
        return read_compressed_block(image, records_size + 4, file);
    }
    uint32_t value = 0;
    // The word is put behind the records only after a full read, so a failure leaves those last 4
    // bytes unchanged.
    if (read_records_and_word(image, records_size, &value, file, kept) == 0) {
        return 0;
    }
    plat::write_le32(image + records_size, value);
    return 1;
}

bool classic_address_in_ai_pools(uintptr_t address, uint64_t* classic) {
    define_pool_layouts();
    for (int i = 0; i < kAiPoolCount; ++i) {
        const AiPoolEntry& entry  = kAiPools[i];
        const AiPoolBlocks blocks = ai_pool_blocks(i);
        const uint64_t     saved  = saved_record_size(entry.layout);
        // In the classic memory map the list heads follow directly after the last record, hence
        // base plus record size times count. Subtracting before comparing avoids an overflow at
        // the top of the address range.
        if (blocks.heads_size != 0 && address >= blocks.heads && address - blocks.heads < blocks.heads_size) {
            *classic = entry.classic_base + saved * entry.classic_count + (address - blocks.heads);
            return true;
        }
        if (blocks.size == 0 || address < blocks.start || address - blocks.start >= blocks.size) {
            continue;
        }
        // The division uses the size in memory, while the classic address is rebuilt with the
        // saved size, since the two can differ.
        const uint64_t r = (address - blocks.start) / blocks.record_size;
        const uint64_t o = (address - blocks.start) % blocks.record_size;
        const int32_t  f = saved_field_offset(entry.layout, static_cast<uint32_t>(o));
        // A record past the classic count, or an offset with no saved field, has no classic
        // address. It gets a number made from pool, record and offset, which does not depend on
        // where the block lies. Soldier record 1000 at offset 8 gives 0x7200000003E80008.
        if (r < entry.classic_count && f >= 0) {
            *classic = entry.classic_base + saved * r + static_cast<uint64_t>(f);
        } else {
            *classic = o ^ ((r ^ ((static_cast<uint64_t>(i) ^ 0x720000) << 24)) << 16);
        }
        return true;
    }
    return false;
}

void ai_pools_range(uintptr_t* low, uintptr_t* high) {
    uintptr_t lo = UINTPTR_MAX;
    uintptr_t hi = 0;
    for (int i = 0; i < kAiPoolCount; ++i) {
        const AiPoolBlocks b = ai_pool_blocks(i);
        // Empty blocks are skipped, as a start of 0 would pull the low end down to 0. The range
        // runs up to but not including high, and an address inside it may still lie between pools.
        // With nothing to cover, both ends are 0.
        if (b.size != 0) {
            lo = std::min(lo, b.start);
            hi = std::max(hi, b.start + b.size);
        }
        if (b.heads_size != 0) {
            lo = std::min(lo, b.heads);
            hi = std::max(hi, b.heads + b.heads_size);
        }
    }
    *low  = lo == UINTPTR_MAX ? 0 : lo;
    *high = hi;
}

namespace {

// The pools are game state wherever their blocks lie now: rewinds copy each block and its list heads.
template <int Pool, bool Heads>
void pool_span(void** start, uint64_t* bytes) {
    // The block is looked up on each call, so a pool that has moved is still found. Pool and part
    // are template arguments because the registered function receives no context of its own.
    const AiPoolBlocks blocks = ai_pool_blocks(Pool);
    *start                    = reinterpret_cast<void*>(Heads ? blocks.heads : blocks.start);
    *bytes                    = Heads ? blocks.heads_size : blocks.size;
}

template <int... Pools>
bool register_pools(std::integer_sequence<int, Pools...>) {
    // The fold registers two sources for each pool, twelve in all, and stops at the first one
    // refused.
    return (
        (register_state_source(&pool_span<Pools, false>) && register_state_source(&pool_span<Pools, true>)) &&
        ...);
}

// Initialising this constant is what performs the registration, so it must stay even though
// nothing reads its value.
[[maybe_unused]] const bool pools_kept_as_game_state =
    register_pools(std::make_integer_sequence<int, kAiPoolCount>{});

}  // namespace
