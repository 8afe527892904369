// The script threads' part of the computer players' saved chunk.
//
// Links and towns are stored as 1-based pool indices (0 = none). Saving clears the fields of every free
// record, in memory too, exactly as the classic saver did: a record reused after a save no longer carries
// its old thread's mark and stop flags, and replays recorded across a save depend on that. Loading checks
// the whole pool before anything changes: every index inside the pool, both lists well linked and every
// record on exactly one of them; a damaged chunk fails and leaves the running threads as they were.
#include <cstring>
#include <vector>

#include <algorithm>

#include "ai/AiPools.h"
#include "ai/AiScript.h"
#include "ai/AiTowns.h"
#include "ai/SAI_Banker.h"
#include "base/compress.h"
#include "platform/little_endian.h"

namespace {

constexpr size_t   kSavedThreadSize   = 52;
constexpr uint32_t kVersionZeroOffset = 176;  // version-0 saves had script files 176 bytes shorter in front

uint32_t index_of(const AiScriptThread* thread) {
    return thread == nullptr ? 0 : static_cast<uint32_t>(ai_thread_index(thread)) + 1;
}

// A free record is saved cleared but for the flag bits a thread started in it keeps (the mark and the stop):
// whatever else it held is written afresh when it is taken again. Memory is left as it is, so a game that
// was saved goes on as one that was not, and a loaded one as both.
AiScriptThread saved_free_thread(const AiScriptThread& t) {
    AiScriptThread cleared{};
    cleared.next  = t.next;
    cleared.prev  = t.prev;
    cleared.flags = t.flags & (kAiThreadMark | kAiThreadStop);
    return cleared;
}

// Whether record i of a pool of `capacity` is as init_ai_thread_pool left it: linked to its neighbours in
// pool order, every field 0, free.
bool thread_as_set_up(int i, int capacity) {
    const AiScriptThread& t = ai_script_threads[i];
    return t.next == (i + 1 < capacity ? &ai_script_threads[i + 1] : nullptr) &&
           t.prev == (i > 0 ? &ai_script_threads[i - 1] : nullptr) && t.position == 0 && t.wait == 0 &&
           t.player == 0 && t.area_left == 0 && t.area_top == 0 && t.area_right == 0 && t.area_bottom == 0 &&
           t.centre_x == 0 && t.centre_y == 0 && t.town == nullptr && t.flags == 0 && !t.running;
}

void encode_thread(const AiScriptThread& t, uint8_t* out) {
    const uint32_t fields[13] = {
        index_of(t.next),
        index_of(t.prev),
        t.position,
        t.wait,
        t.player,
        static_cast<uint32_t>(t.area_left),
        static_cast<uint32_t>(t.area_top),
        static_cast<uint32_t>(t.area_right),
        static_cast<uint32_t>(t.area_bottom),
        static_cast<uint32_t>(t.centre_x),
        static_cast<uint32_t>(t.centre_y),
        t.town == nullptr ? 0 : static_cast<uint32_t>(town_index(t.town)) + 1,
        t.flags,
    };
    for (int i = 0; i < 13; ++i) {
        plat::write_le32(out + 4 * i, fields[i]);
    }
}

struct LoadedThread {
    uint32_t next, prev, position, wait, player;
    int32_t  area[4];
    int32_t  centre_x, centre_y;
    uint32_t town, flags;
};

// Walks one list from its head: true when every link stays inside the pool, each record's previous link
// names the record before it, and no record is met twice (marks holds which list took each record).
bool walk_list(const std::vector<LoadedThread>& loaded, uint32_t head, uint8_t list,
               std::vector<uint8_t>& marks) {
    uint32_t before = 0;
    for (uint32_t at = head; at != 0; at = loaded[at - 1].next) {
        if (at > loaded.size() || marks[at - 1] != 0 || loaded[at - 1].prev != before) {
            return false;
        }
        marks[at - 1] = list;
        before        = at;
    }
    return true;
}

}  // namespace

/*
==========
save_ai_threads
==========
*/
int save_ai_threads(FILE* file) {
    const int      capacity = ai_thread_capacity();
    AiPoolImageOut out(kSavedThreadSize * static_cast<size_t>(capacity), file);
    // Record by record: past the classic capacities the state hash takes the free threads that lie in pool
    // order as the set-up linked them by number rather than as their bytes.
    const size_t records = static_cast<size_t>(std::max(capacity, 0));
    const size_t written = std::min(static_cast<size_t>(std::max(ai_thread_written_end, 0)), records);
    out.take_records(kSavedThreadSize, written, [](size_t i, uint8_t* room) {
        const AiScriptThread& t = ai_script_threads[i];
        encode_thread(t.running ? t : saved_free_thread(t), room);
    });
    // The records the game never wrote, as the set-up linked them: the same bytes, unread.
    out.take_fresh(kSavedThreadSize, written, records);
    if (out.finish(index_of(ai_thread_free_list.head)) == 0) {
        return 0;
    }
    uint8_t heads[8];
    plat::write_le32(heads, 0);
    plat::write_le32(heads + 4, index_of(ai_thread_run_list.head));
    return write_compressed_block(heads, sizeof heads, file) != 0 ? 1 : 0;
}

/*
==========
load_ai_threads
==========
*/
int load_ai_threads(uint32_t version, FILE* file) {
    const int            capacity = ai_thread_capacity();
    std::vector<uint8_t> pool(kSavedThreadSize * static_cast<size_t>(capacity) + 4);
    if (read_ai_pool_image(pool.data(), pool.size() - 4, file) == 0) {
        return 0;
    }
    uint8_t heads[8];
    if (read_compressed_block(heads, sizeof heads, file) == 0) {
        return 0;
    }
    std::vector<LoadedThread> loaded(static_cast<size_t>(capacity));
    for (int i = 0; i < capacity; ++i) {
        const uint8_t* in = pool.data() + kSavedThreadSize * static_cast<size_t>(i);
        LoadedThread&  t  = loaded[static_cast<size_t>(i)];
        t.next            = plat::read_le32(in);
        t.prev            = plat::read_le32(in + 4);
        t.position        = plat::read_le32(in + 8);
        t.wait            = plat::read_le32(in + 12);
        t.player          = plat::read_le32(in + 16);
        for (int k = 0; k < 4; ++k) {
            t.area[k] = static_cast<int32_t>(plat::read_le32(in + 20 + 4 * k));
        }
        t.centre_x = static_cast<int32_t>(plat::read_le32(in + 36));
        t.centre_y = static_cast<int32_t>(plat::read_le32(in + 40));
        t.town     = plat::read_le32(in + 44);
        t.flags    = plat::read_le32(in + 48);
    }
    const uint32_t       free_head = plat::read_le32(pool.data() + pool.size() - 4);
    const uint32_t       run_head  = plat::read_le32(heads + 4);
    std::vector<uint8_t> marks(static_cast<size_t>(capacity), 0);
    if (free_head > static_cast<uint32_t>(capacity) || run_head > static_cast<uint32_t>(capacity) ||
        !walk_list(loaded, run_head, 1, marks) || !walk_list(loaded, free_head, 2, marks)) {
        log_ai_script("a saved game's script threads are not two well-linked lists of the pool; not loaded");
        return 0;
    }
    for (int i = 0; i < capacity; ++i) {
        if (marks[static_cast<size_t>(i)] == 0) {
            log_ai_script("a saved game's script thread %d is on neither list; not loaded", i + 1);
            return 0;
        }
        const uint32_t town = loaded[static_cast<size_t>(i)].town;
        if (marks[static_cast<size_t>(i)] == 1 && town != 0 &&
            (town > static_cast<uint32_t>(ai_town_capacity()) ||
             !town_is_live(town_from_index(static_cast<int>(town) - 1)))) {
            log_ai_script("a saved game's script thread %d drives town %u, which is not in play; not loaded",
                          i + 1, town);
            return 0;
        }
    }

    auto record_of = [](uint32_t index) { return index == 0 ? nullptr : &ai_script_threads[index - 1]; };
    for (int i = 0; i < capacity; ++i) {
        const LoadedThread& from = loaded[static_cast<size_t>(i)];
        AiScriptThread&     t    = ai_script_threads[i];
        t.next                   = record_of(from.next);
        t.prev                   = record_of(from.prev);
        t.running                = marks[static_cast<size_t>(i)] == 1;
        t.position               = from.position + (t.running && version == 0 ? kVersionZeroOffset : 0);
        t.wait                   = from.wait;
        t.player                 = from.player;
        t.area_left              = from.area[0];
        t.area_top               = from.area[1];
        t.area_right             = from.area[2];
        t.area_bottom            = from.area[3];
        t.centre_x               = from.centre_x;
        t.centre_y               = from.centre_y;
        t.town  = t.running && from.town != 0 ? town_from_index(static_cast<int>(from.town) - 1) : nullptr;
        t.flags = from.flags;
    }
    ai_thread_run_list  = {record_of(run_head), nullptr};
    ai_thread_free_list = {record_of(free_head), nullptr};
    for (AiScriptThread* t = ai_thread_run_list.head; t != nullptr; t = t->next) {
        ai_thread_run_list.tail = t;
    }
    for (AiScriptThread* t = ai_thread_free_list.head; t != nullptr; t = t->next) {
        ai_thread_free_list.tail = t;
    }
    // Every record was written from the save: the bound is below the last ones that came back as the
    // pool's set-up linked them.
    int end = capacity;
    while (end > 0 && thread_as_set_up(end - 1, capacity)) {
        --end;
    }
    ai_thread_written_end = end;
    return 1;
}
