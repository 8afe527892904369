#include "port/replay/port_state_hash.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/game/game_loop.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/base/port_log.h"
#include "port/base/port_workers.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_state_walks.h"

namespace {

// The domains are hashed in this order on the calling thread, and on the pool until their times are known.
constexpr int32_t kDomainOrder[kStateDomainCount] = {kDomainMap,     kDomainAi,      kDomainUnits,
                                                     kDomainSprites, kDomainObjects, kDomainPlayers};
constexpr char    kDumpLetters[kStateDomainCount] = {'U', 'O', 'P', 'M', 'S', 'A'};
constexpr size_t  kDumpNameLimit                  = 259;

// The walks the program has.
constexpr StateDomainWalker    kDefaultWalkers[kStateDomainCount] = {hash_units_domain,   hash_objects_domain,
                                                                     hash_players_domain, hash_map_domain,
                                                                     hash_sprites_domain, hash_ai_domain};
std::atomic<StateDomainWalker> walkers[kStateDomainCount]         = {kDefaultWalkers[0], kDefaultWalkers[1],
                                                                     kDefaultWalkers[2], kDefaultWalkers[3],
                                                                     kDefaultWalkers[4], kDefaultWalkers[5]};
std::atomic<bool>              missing_logged[kStateDomainCount];
PortWorkerPool*                hash_pool = nullptr;

// A small state is hashed on the calling thread: handing six domains and their chunks to the pool costs
// more than it saves below about this many words (a game of some 10,000 units), and a game that hashes
// every frame pays that each frame. The words of the last hash decide; the first hash of a process spreads.
constexpr uint64_t    kSpreadWords = 512 * 1024;
std::atomic<uint64_t> spread_words{kSpreadWords};
std::atomic<uint64_t> last_hash_words{UINT64_MAX};
// Each domain's time in the last hash, in nanoseconds: on the pool the longest starts first, on the calling
// thread (which takes the first piece at once while the workers wake), so that the last to finish is not one
// that started late.
std::atomic<uint64_t> last_domain_ns[kStateDomainCount];
// Whether the hash running now spreads its chunks over the pool; true outside hash_game_state, so that a
// walk called on its own spreads as before.
std::atomic<bool> spreading{true};
std::atomic<bool> reuse_kept{true};

struct HashStats {
    std::atomic<uint64_t> domain_ns[kStateDomainCount];
    std::atomic<uint64_t> domain_words[kStateDomainCount];
    std::atomic<uint64_t> total_us;
    std::atomic<uint64_t> calls;
};
HashStats stats;

uint64_t now_ns() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

inline void mix_lane(uint64_t* lane, uint64_t word) {
    uint64_t v = (*lane ^ word) * kStateHashMix;
    *lane      = v ^ (v >> 32);
}

// quads groups of four words, word j of each group into lane j: the lanes of as many mix_lane calls. Each
// lane is a chain of multiplications, so the time is the chain's latency: the loop carries each lane's
// product and takes the next word and the product's high half in parallel, (p ^ w) ^ (p >> 32), a step
// shorter than finishing the lane (p ^ (p >> 32)) before the next word is mixed in. The same values.
// The value as it stands: the compiler may not fold it into a longer expression, which it otherwise does
// with the xors below, regrouping them into the longer chain.
inline uint64_t as_computed(uint64_t v) {
#if defined(__GNUC__)
    asm("" : "+r"(v));
#endif
    return v;
}

template <typename Load>
void mix_quads(uint64_t lanes[4], size_t quads, Load load) {
    if (quads == 0) {
        return;
    }
    uint64_t p0 = (lanes[0] ^ load(0)) * kStateHashMix;
    uint64_t p1 = (lanes[1] ^ load(1)) * kStateHashMix;
    uint64_t p2 = (lanes[2] ^ load(2)) * kStateHashMix;
    uint64_t p3 = (lanes[3] ^ load(3)) * kStateHashMix;
    for (size_t q = 1; q < quads; ++q) {
        const size_t i = 4 * q;
        p0             = (as_computed(p0 ^ load(i)) ^ (p0 >> 32)) * kStateHashMix;
        p1             = (as_computed(p1 ^ load(i + 1)) ^ (p1 >> 32)) * kStateHashMix;
        p2             = (as_computed(p2 ^ load(i + 2)) ^ (p2 >> 32)) * kStateHashMix;
        p3             = (as_computed(p3 ^ load(i + 3)) ^ (p3 >> 32)) * kStateHashMix;
    }
    lanes[0] = p0 ^ (p0 >> 32);
    lanes[1] = p1 ^ (p1 >> 32);
    lanes[2] = p2 ^ (p2 >> 32);
    lanes[3] = p3 ^ (p3 >> 32);
}

// n words as they stand in memory written over the kept words: block by block, each compared whole with the
// words it replaces and copied only where it differs; the words past the last gathering's appended.
void kept_put_native(KeptWords* kept, const uint8_t* bytes, size_t n) {
    size_t i = 0;
    while (i < n && kept->at < kept->was) {
        const size_t at    = kept->at;
        const size_t block = at / kKeptBlockWords;
        const size_t piece = std::min({n - i, kept->was - at, (block + 1) * kKeptBlockWords - at});
        uint64_t*    to    = kept->words.data() + at;
        if (std::memcmp(to, bytes + 8 * i, 8 * piece) != 0) {
            std::memcpy(to, bytes + 8 * i, 8 * piece);
            kept->changed[block] = 1;
        }
        kept->at += piece;
        i += piece;
    }
    if (i < n) {
        kept->words.resize(kept->at + (n - i));
        std::memcpy(kept->words.data() + kept->at, bytes + 8 * i, 8 * (n - i));
        kept->at += n - i;
    }
}

// n little-endian words read straight from a byte block: a plain hasher mixes them four lanes at a time, a
// collector takes them in one append, a dumping hasher writes each as it is fed.
void feed_le_words(StateHasher* hasher, const uint8_t* bytes, size_t n) {
    size_t i = 0;
    if (hasher->kept != nullptr) {
        if constexpr (plat::kHostLittleEndian) {
            kept_put_native(hasher->kept, bytes, n);
        } else {
            for (; i < n; ++i) {
                kept_put(hasher->kept, plat::read_le64(bytes + 8 * i));
            }
        }
        return;
    }
    if (hasher->words != nullptr) {
        std::vector<uint64_t>& list  = *hasher->words;
        const size_t           start = list.size();
        if constexpr (plat::kHostLittleEndian) {
            // The words are the bytes as they stand: one copy, where a word at a time pays the sanitizer
            // build's check on every load and store of the largest parts (the computer players' pools).
            // Bytes on a word's boundary are appended as words, without first clearing the room.
            if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint64_t) == 0) {
                const auto* words = reinterpret_cast<const uint64_t*>(bytes);
                list.insert(list.end(), words, words + n);
            } else if (n != 0) {
                list.resize(start + n);
                std::memcpy(list.data() + start, bytes, 8 * n);
            }
            return;
        }
        list.resize(start + n);
        for (; i < n; ++i) {
            list[start + i] = plat::read_le64(bytes + 8 * i);
        }
        return;
    }
    if (hasher->dump == nullptr) {
        for (; i < n && hasher->count % 4 != 0; ++i) {
            mix_lane(&hasher->lanes[hasher->count % 4], plat::read_le64(bytes + 8 * i));
            ++hasher->count;
        }
        const size_t   quads = (n - i) / 4;
        const uint8_t* from  = bytes + 8 * i;
        mix_quads(hasher->lanes, quads, [from](size_t k) { return plat::read_le64(from + 8 * k); });
        hasher->count += 4 * quads;
        i += 4 * quads;
    }
    for (; i < n; ++i) {
        hasher_feed(hasher, plat::read_le64(bytes + 8 * i));
    }
}

int pool_size() {
    return hash_pool != nullptr ? hash_pool->size() : worker_count();
}

template <typename F>
void pool_run_jobs(int32_t count, F& work) {
    if (hash_pool != nullptr) {
        hash_pool->run_jobs(count, work);
    } else {
        run_jobs(count, work);
    }
}

template <typename F, typename G>
void pool_run_parallel(int32_t count, F& work, G& finish) {
    if (hash_pool != nullptr) {
        hash_pool->run_parallel(count, work, finish);
    } else {
        run_parallel(count, work, finish);
    }
}

// One domain walked into a hasher of its own; the time and words go to the statistics. `clock` is a reading
// of now_ns taken just before, and is the reading taken at the end after: domains hashed one after another
// share their readings, since a small state's whole hash takes only a few times as long as reading the
// clock a dozen times.
uint64_t hash_domain(int32_t domain, std::atomic<uint64_t>* words, uint64_t* clock) {
    const StateDomainWalker walk = walkers[domain].load(std::memory_order_acquire);
    if (walk == nullptr) {
        if (!missing_logged[domain].exchange(true)) {
            log_printf(replay_log(), "state hash: the %s domain has no walk registered; its hash is left 0",
                       state_domain_name(domain));
        }
        return 0;
    }
    const uint64_t start = *clock;
    StateHasher    hasher;
    hasher.seed = state_domain_seed(domain);
    walk(&hasher);
    *clock              = now_ns();
    const uint64_t took = *clock - start;
    last_domain_ns[domain].store(took, std::memory_order_relaxed);
    stats.domain_ns[domain].fetch_add(took, std::memory_order_relaxed);
    stats.domain_words[domain].fetch_add(hasher.count, std::memory_order_relaxed);
    words->fetch_add(hasher.count, std::memory_order_relaxed);
    return hasher_finish(&hasher);
}

// The domains by their time in the last hash, the longest first; the fixed order breaks ties (and orders the
// first hash, which has no times yet).
void longest_first(int32_t order[kStateDomainCount]) {
    uint64_t took[kStateDomainCount];
    for (int32_t place = 0; place < kStateDomainCount; ++place) {
        const int32_t  domain = kDomainOrder[place];
        const uint64_t t      = last_domain_ns[domain].load(std::memory_order_relaxed);
        int32_t        at     = place;
        // Insertion of six: stable, so that equal times keep the fixed order.
        for (; at > 0 && took[at - 1] < t; --at) {
            order[at] = order[at - 1];
            took[at]  = took[at - 1];
        }
        order[at] = domain;
        took[at]  = t;
    }
}

}  // namespace

void hasher_dump_word(StateHasher* hasher, uint64_t word) {
    uint8_t bytes[8];
    plat::write_le64(bytes, word);
    std::fwrite(bytes, 1, sizeof bytes, hasher->dump);
}

void kept_words_begin(KeptWords* kept, StateHasher* collector) {
    kept->was       = kept->words.size();
    kept->at        = 0;
    kept->next_span = 0;
    kept->changed.assign((kept->was + kKeptBlockWords - 1) / kKeptBlockWords, 0);
    kept->spans.clear();
    collector->words = &kept->words;
    collector->kept  = kept;
}

void kept_words_end(KeptWords* kept) {
    const size_t now    = kept->at;
    const size_t blocks = (now + kKeptBlockWords - 1) / kKeptBlockWords;
    kept->words.resize(now);
    kept->changed.resize(blocks, 1);  // a block past the last gathering's is new
    // The block in which the lengths part is another block than it was, if it is left at all.
    const size_t parted = std::min(now, kept->was) / kKeptBlockWords;
    if (now != kept->was && parted < blocks) {
        kept->changed[parted] = 1;
    }
    kept->last_spans.swap(kept->spans);
    kept->spans.clear();
}

bool hasher_kept_span(StateHasher* hasher, const uint64_t key[kKeptSpanKeyWords], size_t n) {
    KeptWords* kept = hasher->kept;
    if (kept == nullptr || n == 0) {
        return false;
    }
    KeptSpan span{kept->at, n, {}};
    std::copy(key, key + kKeptSpanKeyWords, span.key);
    kept->spans.push_back(span);
    const std::vector<KeptSpan>& last = kept->last_spans;
    while (kept->next_span < last.size() && last[kept->next_span].at < span.at) {
        ++kept->next_span;
    }
    // The words must also still be kept: nothing of this gathering wrote past its own place.
    if (kept->next_span < last.size() && span.at + n <= kept->was) {
        const KeptSpan& was = last[kept->next_span];
        if (was.at == span.at && was.words == n && std::equal(key, key + kKeptSpanKeyWords, was.key)) {
            ++kept->next_span;
            kept->at += n;
            return true;
        }
    }
    return false;
}

void hasher_feed_words(StateHasher* hasher, size_t n, const uint64_t* words) {
    size_t i = 0;
    if (hasher->kept != nullptr) {
        kept_put_native(hasher->kept, reinterpret_cast<const uint8_t*>(words), n);
        return;
    }
    if (hasher->words != nullptr) {
        hasher->words->insert(hasher->words->end(), words, words + n);
        return;
    }
    if (hasher->words == nullptr && hasher->dump == nullptr) {
        for (; i < n && hasher->count % 4 != 0; ++i) {
            hasher_feed(hasher, words[i]);
        }
        const size_t    quads = (n - i) / 4;
        const uint64_t* from  = words + i;
        mix_quads(hasher->lanes, quads, [from](size_t k) { return from[k]; });
        hasher->count += 4 * quads;
        i += 4 * quads;
    }
    for (; i < n; ++i) {
        hasher_feed(hasher, words[i]);
    }
}

void hasher_feed_le_words(StateHasher* hasher, const void* bytes, size_t n) {
    feed_le_words(hasher, static_cast<const uint8_t*>(bytes), n);
}

void hasher_feed_bytes(StateHasher* hasher, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    hasher_feed(hasher, length);
    const size_t whole = length / 8;
    feed_le_words(hasher, bytes, whole);
    const size_t at = whole * 8;
    if (at < length) {
        uint64_t word = 0;
        for (size_t i = 0; at + i < length; ++i) {
            word |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
        }
        hasher_feed(hasher, word);
    }
}

void hasher_feed_tile_flags(StateHasher* hasher, size_t n, const uint32_t* values) {
    constexpr uint32_t kShared = 0xBFFFFFFFu;
    if (hasher->words == nullptr && hasher->dump == nullptr) {
        // Masked as they are mixed: a large map's flags are its biggest table, and a copy of each block
        // first cost about as much as the mixing.
        size_t i = 0;
        for (; i < n && hasher->count % 4 != 0; ++i) {
            hasher_feed(hasher, values[i] & kShared);
        }
        const size_t    quads = (n - i) / 4;
        const uint32_t* from  = values + i;
        mix_quads(hasher->lanes, quads,
                  [from](size_t k) { return static_cast<uint64_t>(from[k] & kShared); });
        hasher->count += 4 * quads;
        i += 4 * quads;
        for (; i < n; ++i) {
            hasher_feed(hasher, values[i] & kShared);
        }
        return;
    }
    uint64_t block[64];
    size_t   at = 0;
    while (at < n) {
        const size_t take = n - at < 64 ? n - at : 64;
        for (size_t i = 0; i < take; ++i) {
            block[i] = values[at + i] & kShared;
        }
        hasher_feed_words(hasher, take, block);
        at += take;
    }
}

void hasher_feed_cells(StateHasher* hasher, size_t n, const void* cells, int32_t k) {
    const auto* bytes = static_cast<const uint8_t*>(cells);
    const auto  per   = static_cast<size_t>(k);
    for (size_t i = 0; i < n; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + (i / per) * 16 + (i % per) * 8, sizeof word);
        hasher_feed(hasher, word);
    }
}

uint64_t hasher_finish(const StateHasher* hasher) {
    uint64_t h = (hasher->lanes[0] ^ hasher->seed) * kStateHashMix;
    h          = (h ^ (h >> 32) ^ hasher->lanes[1]) * kStateHashMix;
    h          = (h ^ (h >> 32) ^ hasher->lanes[2]) * kStateHashMix;
    h          = (h ^ (h >> 32) ^ hasher->lanes[3]) * kStateHashMix;
    h          = (h ^ (h >> 32) ^ hasher->count) * kStateHashMix;
    return h ^ (h >> 32);
}

void hash_kept_walk(StateHasher* hasher, KeptHash* kept, void (*walk)(StateHasher* hasher)) {
    const bool fresh = hasher->count == 0 && hasher->lanes[0] == 0 && hasher->lanes[1] == 0 &&
                       hasher->lanes[2] == 0 && hasher->lanes[3] == 0;
    if (!fresh || hasher->dump != nullptr || hasher->words != nullptr || hasher->marks != nullptr ||
        hasher->kept != nullptr || !state_hash_reuse()) {
        walk(hasher);
        return;
    }
    std::lock_guard<std::mutex> hold(kept->lock);
    KeptWords&                  words = kept->kept;
    StateHasher                 collector;
    kept_words_begin(&words, &collector);
    walk(&collector);
    kept_words_end(&words);
    const size_t n      = words.words.size();
    const size_t blocks = words.changed.size();
    // The first block that differs, or that has no lanes kept for its start (the first hash has none).
    size_t first = 0;
    while (first < blocks && words.changed[first] == 0) {
        ++first;
    }
    if (kept->starts.size() < first + 1) {
        first = 0;
    }
    if (kept->starts.empty()) {
        kept->starts.push_back(KeptLanes{});
    }
    // Lanes kept at block b stand after b whole blocks, the count a multiple of four: the mixing goes on
    // from there as it would have run on.
    kept->starts.resize(blocks + 1);
    StateHasher mixer;
    std::copy(kept->starts[first].lanes, kept->starts[first].lanes + 4, mixer.lanes);
    mixer.count = static_cast<uint64_t>(first) * kKeptBlockWords;
    for (size_t b = first; b < blocks; ++b) {
        const size_t at = b * kKeptBlockWords;
        std::copy(mixer.lanes, mixer.lanes + 4, kept->starts[b].lanes);
        hasher_feed_words(&mixer, std::min(kKeptBlockWords, n - at), words.words.data() + at);
    }
    if (first < blocks) {
        std::copy(mixer.lanes, mixer.lanes + 4, kept->starts[blocks].lanes);
    }
    std::copy(kept->starts[blocks].lanes, kept->starts[blocks].lanes + 4, hasher->lanes);
    hasher->count = n;
}

void set_state_domain_walker(int32_t domain, StateDomainWalker walker) {
    if (static_cast<uint32_t>(domain) < static_cast<uint32_t>(kStateDomainCount)) {
        walkers[domain].store(walker, std::memory_order_release);
    }
}

void reset_state_domain_walkers() {
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        walkers[d].store(kDefaultWalkers[d], std::memory_order_release);
    }
}

StateDomainWalker state_domain_walker(int32_t domain) {
    return static_cast<uint32_t>(domain) < static_cast<uint32_t>(kStateDomainCount)
               ? walkers[domain].load(std::memory_order_acquire)
               : nullptr;
}

uint32_t state_hash_missing_domains() {
    uint32_t bits = 0;
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        if (walkers[d].load(std::memory_order_acquire) == nullptr) {
            bits |= 1u << d;
        }
    }
    return bits;
}

void use_state_hash_pool(PortWorkerPool* pool) {
    hash_pool = pool;
}

uint64_t set_state_hash_spread_words(uint64_t words) {
    return spread_words.exchange(words);
}

bool set_state_hash_reuse(bool reuse) {
    return reuse_kept.exchange(reuse);
}

bool state_hash_reuse() {
    return reuse_kept.load(std::memory_order_relaxed);
}

bool sync_serial_enabled() {
    static const bool serial = std::getenv("VANTRELL_SYNC_SERIAL") != nullptr;
    return serial;
}

uint64_t hash_game_state(PortStateHash* record) {
    const uint64_t start = now_ns();
    std::memset(record, 0, sizeof *record);
    record->frame        = frame_counter;
    record->random_seed  = get_random_state();
    record->random_calls = static_cast<uint32_t>(get_random_draw_count());
    record->version      = kStateHashVersion;
    std::atomic<uint64_t> words{0};
    const bool            spread =
        !sync_serial_enabled() && pool_size() >= 2 &&
        last_hash_words.load(std::memory_order_relaxed) >= spread_words.load(std::memory_order_relaxed);
    spreading.store(spread, std::memory_order_relaxed);
    take_walk_lists();
    uint64_t clock = now_ns();
    if (!spread) {
        for (const int32_t domain : kDomainOrder) {
            record->domains[domain] = hash_domain(domain, &words, &clock);
        }
    } else {
        int32_t order[kStateDomainCount];
        longest_first(order);
        auto job = [record, &words, &order](int32_t place) {
            const int32_t domain    = order[place];
            uint64_t      began     = now_ns();
            record->domains[domain] = hash_domain(domain, &words, &began);
        };
        pool_run_jobs(kStateDomainCount, job);
        clock = now_ns();
    }
    drop_walk_lists();
    spreading.store(true, std::memory_order_relaxed);
    last_hash_words.store(words.load(std::memory_order_relaxed), std::memory_order_relaxed);
    stats.calls.fetch_add(1, std::memory_order_relaxed);
    const uint64_t elapsed = clock / 1000 - start / 1000;
    return stats.total_us.fetch_add(elapsed, std::memory_order_relaxed) + elapsed;
}

uint64_t fold_state_hash(const PortStateHash& record) {
    uint64_t h = static_cast<uint64_t>(record.random_seed) ^ 0xCBF29CE484222325ull;
    for (const uint64_t domain : record.domains) {
        h = (h ^ domain) * 0x100000001B3ull;
    }
    return h;
}

uint64_t game_state_hash() {
    PortStateHash record;
    hash_game_state(&record);
    return fold_state_hash(record);
}

uint32_t state_hash_difference(const PortStateHash& a, const PortStateHash& b) {
    uint32_t bits = 0;
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        if (a.domains[d] != b.domains[d]) {
            bits |= 1u << d;
        }
    }
    if (a.random_seed != b.random_seed || a.random_calls != b.random_calls) {
        bits |= kStateRandomBit;
    }
    return bits;
}

char state_dump_letter(int32_t domain) {
    return domain >= 0 && domain < kStateDomainCount ? kDumpLetters[domain] : '?';
}

namespace {

// The tables the game was set up with, one "name value" a line: the words alone do not say how large the
// tables they were walked from are, and two games whose capacities differ part from their first frame.
std::string capacities_text() {
    const EngineCapacities& c = engine_capacities;
    char                    text[512];
    std::snprintf(text, sizeof text,
                  "units %d\nunit_finder_entries %d\nsprites %d\nimages %d\nbullets %d\nthingies %d\n"
                  "order_nodes %d\npath_records %d\nunit_id_bits %d\nai_unit_pool %d\nai_town_pool %d\n"
                  "position_shift %d\nposition_mask 0x%x\n",
                  c.units, c.unit_finder_entries, c.sprites, c.images, c.bullets, c.thingies, c.order_nodes,
                  c.path_records, c.unit_id_shift, c.ai_unit_pool, c.ai_town_pool, c.position_shift,
                  static_cast<unsigned>(c.position_mask));
    return text;
}

}  // namespace

bool dump_state_words(const char* path) {
    // The longest name of the dump decides whether any would be cut, before a file is written.
    const std::string capacities_name = std::string(path) + kDumpCapacitiesSuffix;
    if (capacities_name.size() > kDumpNameLimit) {
        log_printf(replay_log(), "state dump: the name %.40s... is longer than %zu characters", path,
                   kDumpNameLimit);
        return false;
    }
    for (int32_t domain = 0; domain < kStateDomainCount; ++domain) {
        // A cut name would write another file than the one asked for: refused instead.
        std::string       name       = std::string(path) + '.' + kDumpLetters[domain];
        const std::string index_name = name + kDumpIndexSuffix;
        if (index_name.size() > kDumpNameLimit) {
            log_printf(replay_log(), "state dump: the name %.40s... is longer than %zu characters", path,
                       kDumpNameLimit);
            return false;
        }
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (file == nullptr) {
            log_printf(replay_log(), "state dump: cannot write %s", name.c_str());
            return false;
        }
        std::vector<StateDumpMark> marks;
        const StateDomainWalker    walk = walkers[domain].load(std::memory_order_acquire);
        if (walk != nullptr) {
            StateHasher hasher;
            hasher.dump  = file;
            hasher.marks = &marks;
            walk(&hasher);
        }
        const bool written = std::ferror(file) == 0;
        if (std::fclose(file) != 0 || !written) {
            log_printf(replay_log(), "state dump: writing %s failed", name.c_str());
            return false;
        }
        std::vector<uint8_t> index(marks.size() * kDumpMarkBytes);
        for (size_t i = 0; i < marks.size(); ++i) {
            uint8_t* m = index.data() + i * kDumpMarkBytes;
            plat::write_le32(m, marks[i].table);
            plat::write_le32(m + 4, marks[i].slot);
            plat::write_le64(m + 8, marks[i].first_word);
            plat::write_le32(m + 16, marks[i].words);
            plat::write_le32(m + 20, marks[i].records);
        }
        std::string error;
        if (!plat::write_file_atomic(index_name, index.data(), index.size(), &error)) {
            log_printf(replay_log(), "state dump: writing %s failed: %s", index_name.c_str(), error.c_str());
            return false;
        }
    }
    std::string error;
    if (!plat::write_file_atomic(capacities_name, capacities_text(), &error)) {
        log_printf(replay_log(), "state dump: writing %s failed: %s", capacities_name.c_str(), error.c_str());
        return false;
    }
    return true;
}

double take_state_hash_stats(double domain_ms[kStateDomainCount], double domain_words[kStateDomainCount],
                             double* total_ms, double* calls) {
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        domain_ms[d]    = static_cast<double>(stats.domain_ns[d].exchange(0)) / 1e6;
        domain_words[d] = static_cast<double>(stats.domain_words[d].exchange(0));
    }
    *total_ms = static_cast<double>(stats.total_us.exchange(0)) / 1000.0;
    *calls    = static_cast<double>(stats.calls.exchange(0));
    return *total_ms;
}

void hash_in_chunks(StateHasher* hasher, int32_t count, int32_t chunk,
                    std::vector<std::vector<uint64_t>>* lists, StateChunkWalk walk, void* context) {
    if (count <= 0 || chunk <= 0) {
        return;
    }
    const int32_t chunks = (count + chunk - 1) / chunk;
    if (chunks < 2 || sync_serial_enabled() || hasher->dump != nullptr || hasher->words != nullptr ||
        pool_size() < 2 || !spreading.load(std::memory_order_relaxed)) {
        for (int32_t c = 0; c < chunks; ++c) {
            walk(hasher, c * chunk, c + 1 == chunks ? count : (c + 1) * chunk, context);
        }
        return;
    }
    if (lists->size() < static_cast<size_t>(chunks)) {
        lists->resize(static_cast<size_t>(chunks));
    }
    // The first chunk is walked straight into the hasher, which nothing else touches before its finish:
    // the later chunks' words are fed only after it, in order. Only they are collected and copied.
    auto work = [&](int32_t c) {
        if (c == 0) {
            walk(hasher, 0, chunk, context);
            return;
        }
        std::vector<uint64_t>& list = (*lists)[static_cast<size_t>(c)];
        list.clear();
        StateHasher collector;
        collector.words = &list;
        walk(&collector, c * chunk, c + 1 == chunks ? count : (c + 1) * chunk, context);
    };
    auto finish = [&](int32_t c) {
        if (c == 0) {
            return;
        }
        const std::vector<uint64_t>& list = (*lists)[static_cast<size_t>(c)];
        hasher_feed_words(hasher, list.size(), list.data());
    };
    pool_run_parallel(chunks, work, finish);
}
