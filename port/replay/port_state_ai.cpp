// The computer players' domain of the state hash: the AI chunk of saved games, uncompressed, part by part in
// the order it is saved (captains with the soldier pool, guard posts, the safe-route maps, towns with their
// worker and building pools, the AI records, the script threads, the resource areas). The saved form already
// names every reference by its table number and keeps the pools' free-list order, which is game state; so a
// game hashes alike in any process, after a load and after a rewind, and whatever a later change adds to the
// chunk is hashed with it. The parts reach the hash in runs of their blocks as each record is encoded
// (CompressedBlockOut), so no part is ever built whole: the words are those of the whole blocks.
//
// Each step's words are hashed as digests of their blocks of kAiStepBlockWords (port_state_walks.h), read
// again only where they changed.
//
// The AI records, the captains' arrays and the resource areas are fed otherwise: each AI record is encoded on
// its own with its request entries at and beyond the count cleared, because those entries are left over from
// served requests and the game never reads them; the captains as runs of records alike; the resource areas
// as the words of their saved block, made from the table (below).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include <stdio_ext.h>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiSoldierMoves.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/compress.h"
#include "engine/sprites/unit_links.h"
#include "platform/little_endian.h"
#include "port/base/port_log.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"

namespace {

using SavePart = int (*)(FILE* file);
using FeedPart = void (*)(StateHasher* hasher);

// The captains' arrays, read straight from the records: every player has one captain per region, most of
// them alike but for their region numbers, and encoding each into its saved form every frame cost more than
// the rest of the computer players' state. Per player from the last in play down, as the save writes them:
// whether it has captains, then each run of records whose forms differ only in their region numbers (its
// first index, its records, the step of their numbers and the first record's 52 bytes) and an end word;
// then the number of players.
void feed_captain_run(int32_t first, int32_t count, int32_t step, const uint8_t* form, void* context) {
    auto* hasher = static_cast<StateHasher*>(context);
    hasher_feed(hasher, static_cast<uint64_t>(first));
    hasher_feed(hasher, static_cast<uint64_t>(count));
    hasher_feed(hasher, static_cast<uint64_t>(step));
    hasher_feed_le_words(hasher, form, kSavedCaptainSize / 8);
    hasher_feed(hasher, plat::read_le32(form + kSavedCaptainSize / 8 * 8));
}

// A player's runs as they stood at the last read, when the collector still keeps them at this place: a
// stamp names one list of runs. The key's first word is no fresh run's (whose first word is below 8).
constexpr uint64_t kCaptainRunsSpan = 0xCA97'0000'0000'0001;
constexpr size_t   kCaptainRunWords = 3 + kSavedCaptainSize / 8 + 1;

bool pass_kept_captain_runs(int32_t runs, uint64_t stamp, void* context) {
    const uint64_t key[kKeptSpanKeyWords] = {kCaptainRunsSpan, stamp, static_cast<uint64_t>(runs), 0, 0};
    return hasher_kept_span(static_cast<StateHasher*>(context), key,
                            static_cast<size_t>(runs) * kCaptainRunWords);
}

void feed_captains(StateHasher* hasher) {
    static_assert(kSavedCaptainSize % 8 == 4);
    const int players = ai_players_in_play();
    for (int p = players - 1; p >= 0; --p) {
        hasher_mark(hasher, kWalkAiCaptains, static_cast<uint32_t>(p));
        const bool any = captain_array_of(p) != nullptr;
        hasher_feed(hasher, any ? 1 : 0);
        if (any) {
            if (state_hash_reuse()) {
                captain_form_runs(p, feed_captain_run, hasher, pass_kept_captain_runs);
            } else {
                // Every record read, without the links that the marks of the captains' writers keep.
                captain_form_runs_unkept(p, feed_captain_run, hasher);
            }
            hasher_feed(hasher, ~uint64_t{0});
        }
    }
    hasher_feed(hasher, static_cast<uint64_t>(players));
}

// What a part's words are made from, named by a few words that change whenever they do: while a part's key
// is the one of the last read, its words stand as that read made them and are not made again.
constexpr size_t kPartKeyWords = 3;
using PartKey                  = void (*)(uint64_t key[kPartKeyWords]);

// The safe-route maps: their writers' generation, the players in play and the bytes each map saves.
void safe_routes_key(uint64_t key[kPartKeyWords]) {
    key[0] = safe_routes_generation();
    key[1] = static_cast<uint64_t>(ai_players_in_play());
    key[2] = static_cast<uint64_t>(safe_route_map_room());
}

// What a part's words are made from, gathered whole as bytes by the part's own code: while they are the
// bytes the last read made the words from, the words stand as that read made them. Slower to gather than a
// key, but no writer needs to tell: the towns are written all over the computer players' code, and a
// forgotten mark would leave an older town's words standing.
using PartSources = void (*)(std::vector<uint8_t>* out);

struct AiPart {
    const char* name;
    SavePart    save;   // null for the AI records, fed one by one, and the resource areas, fed from the table
    FeedPart    after;  // what is fed straight from the records after the saved blocks, or null
    PartKey     key;    // null: made again every read, unless its sources stand
    PartSources sources;  // null: none gathered
};

// The walk's steps in the order they are fed; a dump's index names a saved part by its step.
constexpr AiPart kSteps[] = {
    {"captains", save_soldier_pool, feed_captains, nullptr, nullptr},
    {"guard posts", save_guards, nullptr, nullptr, nullptr},
    {"safe routes", save_safe_routes, nullptr, safe_routes_key, nullptr},
    {"towns", save_towns, nullptr, nullptr, towns_save_sources},
    {"records", nullptr, nullptr, nullptr, nullptr},
    {"script threads", save_ai_threads, nullptr, nullptr, nullptr},
    {"resource areas", nullptr, nullptr, nullptr, nullptr},
};
constexpr int32_t kRecordsStep       = 4;
constexpr int32_t kResourceAreasStep = 6;
constexpr int32_t kStepCount         = static_cast<int32_t>(std::size(kSteps));

// A block arrives in runs; fed as hasher_feed_bytes feeds the whole block: its length, its whole words,
// then its last bytes in a word's low bytes. A word cut between two runs is carried to the next.
//
// A pool of records past the classic capacities arrives record by record (PoolRecordsWritten,
// FreshPoolRecordsWritten), and most of a large pool is fresh: never taken, each record linked to its
// neighbours in index order. Its words are its length, the bytes of its records up to the last one that is
// not fresh (as the bytes of any block), and that record count: the fresh rest is named by the count alone.
// Whether the pool's save wrote a record as fresh or encoded it does not matter (a loaded pool knows no fresh
// records): an encoded record that is fresh waits, and is fed as its bytes only when a record that is not
// follows it.
constexpr size_t kNoRecord = SIZE_MAX;

struct BlockFeed {
    StateHasher* hasher;
    uint64_t     carry       = 0;
    size_t       carry_bytes = 0;
    size_t       waiting     = kNoRecord;  // the first of the fresh records not fed yet
};

void feed_carried(BlockFeed* feed, const uint8_t* bytes, size_t length) {
    while (feed->carry_bytes != 0 && length > 0) {
        feed->carry |= static_cast<uint64_t>(*bytes++) << (8 * feed->carry_bytes);
        --length;
        if (++feed->carry_bytes == 8) {
            hasher_feed(feed->hasher, feed->carry);
            feed->carry       = 0;
            feed->carry_bytes = 0;
        }
    }
    const size_t whole = length / 8;
    hasher_feed_le_words(feed->hasher, bytes, whole);
    for (size_t i = whole * 8; i < length; ++i) {
        feed->carry |= static_cast<uint64_t>(bytes[i]) << (8 * feed->carry_bytes++);
    }
}

void feed_last_carry(BlockFeed* feed) {
    if (feed->carry_bytes != 0) {
        hasher_feed(feed->hasher, feed->carry);
        feed->carry       = 0;
        feed->carry_bytes = 0;
    }
}

// Record i of a pool of count as the pool's set-up makes it (AiPoolImageOut::take_fresh's form).
void write_fresh_record(uint8_t* out, size_t i, size_t size, size_t count) {
    std::memset(out, 0, size);
    plat::write_le32(out, i + 1 < count ? static_cast<uint32_t>(i + 2) : 0);
    plat::write_le32(out + 4, static_cast<uint32_t>(i));
}

bool record_is_fresh(const uint8_t* record, size_t i, size_t size, size_t count) {
    if (plat::read_le32(record) != (i + 1 < count ? static_cast<uint32_t>(i + 2) : 0) ||
        plat::read_le32(record + 4) != static_cast<uint32_t>(i)) {
        return false;
    }
    // Word by word: a large pool's hash reads every record of it, most of them fresh.
    uint64_t any = 0;
    size_t   k   = 8;
    for (; k + 8 <= size; k += 8) {
        uint64_t word;
        std::memcpy(&word, record + k, 8);
        any |= word;
    }
    for (; k < size; ++k) {
        any |= record[k];
    }
    return any == 0;
}

void begin_records(BlockFeed* feed, size_t first, size_t size, size_t count) {
    if (first == 0) {
        hasher_feed(feed->hasher, size * count);
        feed->carry       = 0;
        feed->carry_bytes = 0;
        feed->waiting     = kNoRecord;
    }
}

// The waiting fresh records first .. end - 1 fed as their bytes, a record that is not fresh following them.
void feed_waiting(BlockFeed* feed, size_t end, size_t size, size_t count) {
    if (feed->waiting == kNoRecord) {
        return;
    }
    uint8_t record[kCompressedRunRoom];
    for (size_t i = feed->waiting; i < end; ++i) {
        write_fresh_record(record, i, size, count);
        feed_carried(feed, record, size);
    }
    feed->waiting = kNoRecord;
}

void end_records(BlockFeed* feed, size_t end, size_t count) {
    if (end == count) {
        feed_last_carry(feed);
        hasher_feed(feed->hasher, feed->waiting == kNoRecord ? count : feed->waiting);
        feed->waiting = kNoRecord;
    }
}

void feed_record_run(const PoolRecordsWritten& run, void*) {
    auto* const          feed  = static_cast<BlockFeed*>(run.sink_context);
    const uint8_t* const data  = run.data;
    const size_t         first = run.first, n = run.n, size = run.size, count = run.count;
    begin_records(feed, first, size, count);
    // Runs of records that are not fresh are fed in one piece each.
    size_t from = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!record_is_fresh(data + k * size, first + k, size, count)) {
            continue;
        }
        if (k > from) {
            feed_waiting(feed, first + from, size, count);
            feed_carried(feed, data + from * size, (k - from) * size);
        }
        if (feed->waiting == kNoRecord || k > from) {
            feed->waiting = first + k;
        }
        from = k + 1;
    }
    if (n > from) {
        feed_waiting(feed, first + from, size, count);
        feed_carried(feed, data + from * size, (n - from) * size);
    }
    end_records(feed, first + n, count);
}

void feed_fresh_records(const FreshPoolRecordsWritten& fresh, void*) {
    auto* feed = static_cast<BlockFeed*>(fresh.sink_context);
    begin_records(feed, fresh.first, fresh.size, fresh.count);
    if (feed->waiting == kNoRecord) {
        feed->waiting = fresh.first;
    }
    end_records(feed, fresh.first + fresh.n, fresh.count);
}

// Bytes from..from + length - 1 of a run of fresh records (record `first` on, of a pool of count records of
// size bytes), as write_fresh_record makes them.
void fresh_run_bytes(uint8_t* out, size_t from, size_t length, size_t first, size_t size, size_t count) {
    std::memset(out, 0, length);
    const size_t end = from + length;
    for (size_t r = from / size; r * size < end; ++r) {
        uint8_t      links[8];
        const size_t i = first + r;
        plat::write_le32(links, i + 1 < count ? static_cast<uint32_t>(i + 2) : 0);
        plat::write_le32(links + 4, static_cast<uint32_t>(i));
        for (size_t k = 0; k < sizeof links && k < size; ++k) {
            const size_t at = r * size + k;
            if (at >= from && at < end) {
                out[at - from] = links[k];
            }
        }
    }
}

// Fresh records inside a block of bytes (a classic pool's): the same words as their bytes fed by
// feed_block_run. Their whole words depend on nothing but the records' numbers, the pool and where the
// words start, so a collector that kept them from the last read at the same place passes over them
// unmade: most of a classic pool is never taken.
void feed_fresh_run(const FreshRecordsInBlockWritten& run, void*) {
    auto* const  feed   = static_cast<BlockFeed*>(run.sink_context);
    const size_t offset = run.offset, first = run.first, n = run.n, size = run.size, count = run.count,
                 block_size = run.block_size;
    if (offset == 0) {
        hasher_feed(feed->hasher, block_size);
        feed->carry       = 0;
        feed->carry_bytes = 0;
    }
    const size_t length = n * size;
    uint8_t      piece[kCompressedRunRoom];
    // The carried word's rest, then the whole words, then the last bytes carried, as feed_carried takes them.
    const size_t lead = std::min(length, feed->carry_bytes != 0 ? 8 - feed->carry_bytes : size_t{0});
    if (lead > 0) {
        fresh_run_bytes(piece, 0, lead, first, size, count);
        feed_carried(feed, piece, lead);
    }
    const size_t   words                  = (length - lead) / 8;
    const uint64_t key[kKeptSpanKeyWords] = {lead, first, n, size, count};
    if (words > 0 && !hasher_kept_span(feed->hasher, key, words)) {
        for (size_t w = 0; w < words;) {
            const size_t m = std::min(words - w, kCompressedRunRoom / 8);
            fresh_run_bytes(piece, lead + 8 * w, 8 * m, first, size, count);
            hasher_feed_le_words(feed->hasher, piece, m);
            w += m;
        }
    }
    const size_t done = lead + 8 * words;
    if (done < length) {
        fresh_run_bytes(piece, done, length - done, first, size, count);
        feed_carried(feed, piece, length - done);
    }
    if (offset + length == block_size) {
        feed_last_carry(feed);
    }
}

// Placed as the program starts, before any thread hashes: the lists are only read from then on.
[[maybe_unused]] const bool record_feed_placed =
    (pool_records_written.listen(PoolRecordsWrittenPlace::state_hash, feed_record_run),
     fresh_pool_records_written.listen(FreshPoolRecordsWrittenPlace::state_hash, feed_fresh_records),
     fresh_records_in_block_written.listen(FreshRecordsInBlockWrittenPlace::state_hash, feed_fresh_run),
     true);

void feed_block_run(const void* data, size_t length, size_t offset, size_t size, void* context) {
    auto*        feed  = static_cast<BlockFeed*>(context);
    const auto*  bytes = static_cast<const uint8_t*>(data);
    const size_t end   = offset + length;
    if (offset == 0) {
        hasher_feed(feed->hasher, size);
        feed->carry       = 0;
        feed->carry_bytes = 0;
    }
    while (feed->carry_bytes != 0 && length > 0) {
        feed->carry |= static_cast<uint64_t>(*bytes++) << (8 * feed->carry_bytes);
        --length;
        if (++feed->carry_bytes == 8) {
            hasher_feed(feed->hasher, feed->carry);
            feed->carry       = 0;
            feed->carry_bytes = 0;
        }
    }
    const size_t whole = length / 8;
    hasher_feed_le_words(feed->hasher, bytes, whole);
    for (size_t i = whole * 8; i < length; ++i) {
        feed->carry |= static_cast<uint64_t>(bytes[i]) << (8 * feed->carry_bytes++);
    }
    if (end == size && feed->carry_bytes != 0) {
        hasher_feed(feed->hasher, feed->carry);
        feed->carry       = 0;
        feed->carry_bytes = 0;
    }
}

// What a part writes outside its blocks, gathered in a stream each thread opens once and rewinds after every
// part: opening a stream per part cost more than the smaller parts' own records, and the parts write all
// their bytes in blocks, so the stream stays empty. Closed when the thread ends.
struct OutsideBytes {
    char*  bytes = nullptr;
    size_t size  = 0;
    FILE*  file  = nullptr;

    OutsideBytes()                               = default;
    OutsideBytes(const OutsideBytes&)            = delete;
    OutsideBytes& operator=(const OutsideBytes&) = delete;
    ~OutsideBytes() {
        if (file != nullptr) {
            std::fclose(file);
        }
        std::free(bytes);
    }
    FILE* stream() {
        if (file == nullptr) {
            file = open_memstream(&bytes, &size);
            // The thread's own stream, which no other thread reaches: the flush, check and rewind of every
            // part of every hash then take no lock each.
            if (file != nullptr) {
                __fsetlocking(file, FSETLOCKING_BYCALLER);
            }
        }
        return file;
    }
};
thread_local OutsideBytes outside_bytes;

// A saved part fed as it is saved: each of its compressed blocks as its uncompressed bytes (no implode), then
// whatever the part writes outside blocks. A part that cannot be written feeds the words of a failure (its
// number and all ones) after what it wrote, and says so: two copies that both fail still compare, and the
// failure is never taken for an empty part.
void feed_part(StateHasher* hasher, uint32_t number, const AiPart& part) {
    hasher_mark(hasher, kWalkAiParts, number);
    FILE*     file  = outside_bytes.stream();
    bool      saved = false;
    BlockFeed feed{hasher};
    if (file != nullptr) {
        set_compressed_block_sink(feed_block_run, &feed);
        set_compressed_records_told(CompressedRecordsTold::pools_and_runs);
        saved = part.save(file) == 1;
        set_compressed_records_told(CompressedRecordsTold::never);
        set_compressed_block_sink(nullptr, nullptr);
        // The flush brings the size up to the stream's position.
        saved = std::fflush(file) == 0 && std::ferror(file) == 0 && saved;
    }
    if (saved) {
        hasher_feed_bytes(hasher, outside_bytes.bytes, outside_bytes.size);
    } else {
        log_printf(replay_log(),
                   "state hash: the computer players' %s could not be written; hashed as a failure",
                   part.name);
        hasher_feed(hasher, number);
        hasher_feed(hasher, ~uint64_t{0});
    }
    if (file != nullptr) {
        std::rewind(file);  // the next part's bytes start at 0; clears an error too
    }
}

// An AI record's saved form is made from the record (its requests at and beyond the count cleared) and the
// ids its references have now, and most frames leave them all as they were: a gathering that kept the form's
// words from the last read passes over them, unmade, while the record's bytes and those ids are the ones
// they were made from. A stamp names each such source; the key's first word is no fresh run's.
constexpr uint64_t kAiRecordSpan  = 0xA1CE'0000'0000'0001;
constexpr size_t   kAiRecordWords = 1 + (kSavedAiPlayerSize + 7) / 8;
struct KeptAiRecord {
    AiPlayer record;                    // the record's bytes as they stood, cleared requests and all
    uint32_t ids[kAiRequestSlots + 1];  // each request's data id, then the lead unit's
    uint64_t stamp = 0;                 // 0: nothing made yet
};
// Read and written only under the records step's lock (walk_steps), by the gathering that keeps words.
std::vector<KeptAiRecord> kept_ai_records;
uint64_t                  ai_record_stamp = 0;

// Whether the words of the record stand as the last gathering kept them: only a gathering that keeps words
// asks.
bool ai_record_stands(StateHasher* hasher, int p, const AiPlayer& record) {
    uint32_t ids[kAiRequestSlots + 1] = {};
    for (int i = 0; i < record.request_count && i < kAiRequestSlots; ++i) {
        ids[i] = request_data_id(record.requests[i]);
    }
    ids[kAiRequestSlots] = static_cast<uint32_t>(unit_to_id(record.lead_unit));
    if (kept_ai_records.size() <= static_cast<size_t>(p)) {
        kept_ai_records.resize(static_cast<size_t>(p) + 1);
    }
    KeptAiRecord& kept = kept_ai_records[static_cast<size_t>(p)];
    // Byte for byte: equal bytes are equal fields, whatever the padding holds.
    if (kept.stamp == 0 || std::memcmp(&kept.record, &record, sizeof record) != 0 ||
        std::memcmp(kept.ids, ids, sizeof ids) != 0) {
        std::memcpy(static_cast<void*>(&kept.record), &record, sizeof record);
        std::memcpy(kept.ids, ids, sizeof ids);
        kept.stamp = ++ai_record_stamp;
    }
    const uint64_t key[kKeptSpanKeyWords] = {kAiRecordSpan, static_cast<uint64_t>(p), kept.stamp, 0, 0};
    return hasher_kept_span(hasher, key, kAiRecordWords);
}

void feed_ai_records(StateHasher* hasher) {
    const int players = ai_players_in_play();
    for (int p = 0; p < players; ++p) {
        const AiPlayer& live = *ai_player(p);
        hasher_mark(hasher, kWalkAiRecords, static_cast<uint32_t>(p));
        if (hasher->kept != nullptr && ai_record_stands(hasher, p, live)) {
            continue;
        }
        AiPlayer record = live;
        for (int i = record.request_count; i < kAiRequestSlots; ++i) {
            record.requests[i] = AiRequest{};
        }
        uint8_t form[kSavedAiPlayerSize];
        encode_ai_player(record, form);
        hasher_feed_bytes(hasher, form, sizeof form);
    }
}

// The resource areas' part, the words its save feeds (the block's length, the block's words, then the
// length of the nothing the part writes outside its block), made here from the table: the block is 250
// entries whatever the map has, and its entries change only at the recount every 450 frames, while the
// count and countdown of its last word change every frame. A gathering that kept the entries' words from
// the last read passes over them, unmade, while the entries are the ones they were made from.
constexpr uint64_t kResourceAreasSpan  = 0xA4EA'0000'0000'0001;
constexpr size_t   kResourceAreaWords  = kResourceAreaRoom * kSavedResourceAreaSize / 8;
constexpr size_t   kResourceAreasWords = kSavedResourceAreasSize / 8;
static_assert(kSavedResourceAreasSize % 8 == 0 && kResourceAreasWords == kResourceAreaWords + 1);
// Read and written only under the resource areas step's lock (walk_steps), by the gathering that keeps words.
ResourceArea kept_areas[kResourceAreaRoom];
uint64_t     kept_areas_stamp = 0;  // 0: nothing made yet

bool resource_areas_stand(StateHasher* hasher) {
    // Byte for byte: equal bytes are equal fields.
    static_assert(sizeof(ResourceArea) == 20, "no padding between the fields");
    if (kept_areas_stamp == 0 || std::memcmp(kept_areas, resource_areas.areas, sizeof kept_areas) != 0) {
        std::memcpy(kept_areas, resource_areas.areas, sizeof kept_areas);
        ++kept_areas_stamp;
    }
    const uint64_t key[kKeptSpanKeyWords] = {kResourceAreasSpan, kept_areas_stamp, 0, 0, 0};
    return hasher_kept_span(hasher, key, kResourceAreaWords);
}

void feed_resource_areas(StateHasher* hasher) {
    hasher_mark(hasher, kWalkAiParts, static_cast<uint32_t>(kResourceAreasStep));
    hasher_feed(hasher, kSavedResourceAreasSize);
    if (hasher->kept != nullptr && resource_areas_stand(hasher)) {
        // The block's last word, as ai_areas_encode ends it: the count, then the countdown, 32 bits each.
        hasher_feed(hasher, static_cast<uint64_t>(static_cast<uint32_t>(resource_areas.count)) |
                                static_cast<uint64_t>(static_cast<uint32_t>(resource_areas.countdown)) << 32);
    } else {
        uint8_t block[kSavedResourceAreasSize];
        ai_areas_encode(block);
        hasher_feed_le_words(hasher, block, kResourceAreasWords);
    }
    hasher_feed(hasher, 0);
}

// Step i's words, fed to the hasher as they are made.
void feed_step(StateHasher* hasher, int32_t i) {
    if (i == kRecordsStep) {
        feed_ai_records(hasher);
    } else if (i == kResourceAreasStep) {
        feed_resource_areas(hasher);
    } else {
        feed_part(hasher, static_cast<uint32_t>(i), kSteps[i]);
        if (kSteps[i].after != nullptr) {
            kSteps[i].after(hasher);
        }
    }
}

// Each step's words as of the last read and the digests of their blocks. Between two frames most of the
// computer players' state stands still: a step's words are gathered over the last read's (KeptWords), and
// only a block whose words changed is digested again. A kept digest is used only for words equal to those
// it was made from, so what is kept is no game state and needs no writer's mark.
struct KeptStep {
    std::mutex            lock;
    KeptWords             kept;
    std::vector<uint64_t> digests;
    bool                  keyed = false;  // the words were made under `key` (the part's)
    uint64_t              key[kPartKeyWords]{};
    bool                  sourced = false;  // the words were made from `sources` (the part's)
    std::vector<uint8_t>  sources;
};
KeptStep kept_steps[kStepCount];
// A step's sources as gathered now, swapped into the step's when they differ from its own.
thread_local std::vector<uint8_t> sources_now;

uint64_t step_block_digest(int32_t step, size_t block, const uint64_t* words, size_t n) {
    StateHasher digest;
    digest.seed = state_domain_seed(kDomainAi) ^ (static_cast<uint64_t>(step + 1) << 40) ^ block;
    hasher_feed_words(&digest, n, words);
    return hasher_finish(&digest);
}

// Steps first .. end - 1, each as its word count and its blocks' digests; the towns part, much the largest
// at a wide game's capacities, runs beside the others on the pool.
void walk_steps(StateHasher* hasher, int32_t first, int32_t end, void*) {
    static_assert(kAiStepBlockWords == kKeptBlockWords);
    for (int32_t i = first; i < end; ++i) {
        KeptStep&                   step = kept_steps[i];
        std::lock_guard<std::mutex> hold(step.lock);
        uint64_t                    key[kPartKeyWords]{};
        const bool                  keyed = kSteps[i].key != nullptr;
        if (keyed) {
            kSteps[i].key(key);
        }
        const bool reuse = state_hash_reuse();
        if (!reuse) {
            // Nothing of the last read is kept: every word is made and every block digested again.
            step.kept = KeptWords{};
        }
        bool stands = reuse && keyed && step.keyed && std::equal(key, key + kPartKeyWords, step.key);
        if (kSteps[i].sources != nullptr) {
            if (reuse) {
                kSteps[i].sources(&sources_now);
                stands = step.sourced && sources_now == step.sources;
                if (!stands) {
                    step.sources.swap(sources_now);
                }
            }
            step.sourced = reuse;
        }
        if (!stands) {
            StateHasher collector;
            kept_words_begin(&step.kept, &collector);
            feed_step(&collector, i);
            kept_words_end(&step.kept);
            const std::vector<uint64_t>& made   = step.kept.words;
            const size_t                 blocks = step.kept.changed.size();
            step.digests.resize(blocks);
            for (size_t b = 0; b < blocks; ++b) {
                if (step.kept.changed[b] != 0) {
                    const size_t at = b * kAiStepBlockWords;
                    step.digests[b] = step_block_digest(i, b, made.data() + at,
                                                        std::min(kAiStepBlockWords, made.size() - at));
                }
            }
            step.keyed = keyed;
            std::copy(key, key + kPartKeyWords, step.key);
        }
        const std::vector<uint64_t>& words = step.kept.words;
        hasher_mark(hasher, kWalkAiParts, static_cast<uint32_t>(i));
        hasher_feed(hasher, static_cast<uint64_t>(words.size()));
        hasher_feed_words(hasher, step.digests.size(), step.digests.data());
    }
}

std::vector<std::vector<uint64_t>> step_lists;

}  // namespace

void hash_ai_domain(StateHasher* hasher) {
    hash_in_chunks(hasher, kStepCount, 1, &step_lists, walk_steps, nullptr);
}

int32_t ai_domain_step_count() {
    return kStepCount;
}

void ai_domain_step_words(int32_t step, std::vector<uint64_t>* words, std::vector<StateDumpMark>* marks) {
    words->clear();
    if (step < 0 || step >= kStepCount) {
        return;
    }
    StateHasher collector;
    collector.words = words;
    collector.marks = marks;
    feed_step(&collector, step);
}
