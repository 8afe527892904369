// The state hash: the whole simulation state of one frame condensed into six 64-bit hashes, one per domain,
// beside the frame and the synchronised random generator's state.
//
// Two copies that ran the same commands must hold the same state on the same frame; everything that
// compares copies (replay checks, saved games checked again, LAN seats, the lab, benchmarks) compares these
// records, and a mismatch names the domains that differ, not only that something does.
//
// A domain's hash is the finish of a four-lane multiply-xor hasher over the words its walk feeds. The walks
// feed the same words in the same order whether they run serially, on any number of pool workers, or while
// being dumped, so the hash never depends on how it was computed. Hashing reads the state only: it draws
// no random number and may run on any frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "port/formats/port_state_record.h"

// One entry of a dump's index: from word first_word on, the words are records of `table` (a walk's own
// table number) starting at `slot`; `records` records in each `words` words, or one record however long
// for words 0.
struct StateDumpMark {
    uint32_t table;
    uint32_t slot;
    uint64_t first_word;
    uint32_t words;
    uint32_t records;
};

// A collector's words kept from one gathering to the next and written over in place (kept_words_begin):
// each word fed is compared with the one it replaces, and each block of kKeptBlockWords words in which any
// differs, or whose length changed, is noted as changed, so that a reader digests again only those. A run
// of words that its maker can name by a key (hasher_kept_span) is not made again where the last gathering
// had the same key at the same place: its words stand as that gathering left them. Nothing kept is game
// state: a word is kept only as it was fed, and a span only stands for words equal to its key's.
inline constexpr size_t kKeptBlockWords   = 64;
inline constexpr size_t kKeptSpanKeyWords = 5;
struct KeptSpan {
    uint64_t at;
    uint64_t words;
    uint64_t key[kKeptSpanKeyWords];
};
struct KeptWords {
    std::vector<uint64_t> words;
    std::vector<uint8_t>  changed;        // per block, after kept_words_end
    std::vector<KeptSpan> spans;          // this gathering's
    std::vector<KeptSpan> last_spans;     // the last gathering's, in order
    size_t                at        = 0;  // the words fed in this gathering
    size_t                was       = 0;  // the words the last gathering left
    size_t                next_span = 0;  // the first of the last spans not passed
};

// One running hash. A word list makes it a collector (words are kept, not hashed), with kept words one
// that writes over its last gathering's (above); a dump file makes it a hasher that also writes every word
// fed as 8 little-endian bytes, and a mark list keeps where each record's words begin.
struct StateHasher {
    uint64_t                    seed  = 0;
    std::FILE*                  dump  = nullptr;
    std::vector<uint64_t>*      words = nullptr;
    std::vector<StateDumpMark>* marks = nullptr;
    KeptWords*                  kept  = nullptr;
    uint64_t                    count = 0;
    uint64_t                    lanes[4]{};
};

// kept_words_begin: the collector gathers into the kept words from their first word on; kept_words_end
// cuts them to the words fed and notes the blocks that changed (a new block among them) in `changed`.
void kept_words_begin(KeptWords* kept, StateHasher* collector);
void kept_words_end(KeptWords* kept);
// hasher_kept_span: the next n words are those the key names, whatever made it: true when they stand as
// the last gathering left them at this place under the same key, and are passed over (the caller feeds
// nothing); false when the caller must feed them now (any other hasher answers false).
bool hasher_kept_span(StateHasher* hasher, const uint64_t key[kKeptSpanKeyWords], size_t n);

inline void kept_put(KeptWords* kept, uint64_t word) {
    const size_t i = kept->at++;
    if (i < kept->was) {
        uint64_t& w = kept->words[i];
        if (w != word) {
            w                                  = word;
            kept->changed[i / kKeptBlockWords] = 1;
        }
    } else {
        kept->words.push_back(word);
    }
}

// A walk's words kept from one hash to the next with a hasher's lanes at the start of each of their blocks
// of kKeptBlockWords (and after the last word): the lanes after a run of words depend on those words alone,
// so where the words of a walk are those of the last hash up to block b, its hash goes on from the lanes
// kept at b and mixes only the words from there on; words all alike finish as the last hash did. A walk
// whose words stand still most frames (the players' tables) is then only gathered and compared. What is
// kept is no game state: lanes are used only for words equal to those they were mixed from.
struct KeptLanes {
    uint64_t lanes[4];
};
struct KeptHash {
    std::mutex             lock;
    KeptWords              kept;
    std::vector<KeptLanes> starts;  // per block of the kept words, and one more after them
};

// The seed of a domain's hasher.
inline constexpr uint64_t state_domain_seed(int32_t domain) {
    return 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(domain);
}

// The lanes' multiplier: the first of the MurmurHash3 64-bit finaliser.
inline constexpr uint64_t kStateHashMix = 0xFF51AFD7ED558CCDull;

// hasher_dump_word: the word as 8 little-endian bytes into the hasher's dump file.
void hasher_dump_word(StateHasher* hasher, uint64_t word);

// hasher_feed: one word. Inline, since the walks feed most of their words one at a time.
inline void hasher_feed(StateHasher* hasher, uint64_t word) {
    if (hasher->words != nullptr) {
        if (hasher->kept != nullptr) {
            kept_put(hasher->kept, word);
        } else {
            hasher->words->push_back(word);
        }
        return;
    }
    uint64_t&      lane  = hasher->lanes[hasher->count % 4];
    const uint64_t mixed = (lane ^ word) * kStateHashMix;
    lane                 = mixed ^ (mixed >> 32);
    ++hasher->count;
    if (hasher->dump != nullptr) {
        hasher_dump_word(hasher, word);
    }
}
// n words in order: the same result as n calls of hasher_feed, four lanes at a time where it can.
void hasher_feed_words(StateHasher* hasher, size_t n, const uint64_t* words);
// A byte block: its length as a word, its whole little-endian words, then the rest in a word's low bytes.
void hasher_feed_bytes(StateHasher* hasher, const void* data, size_t length);
// n little-endian words read from a byte range, in order: a block's words fed as they come (no length word).
void hasher_feed_le_words(StateHasher* hasher, const void* bytes, size_t n);
// n 32-bit tile flags, bit 30 (a display-only mark) cleared, each as one word; no length word.
void hasher_feed_tile_flags(StateHasher* hasher, size_t n, const uint32_t* values);
// n words taken from 16-byte cells: word i is word i mod k of cell i / k (k 1 or 2); no length word.
void     hasher_feed_cells(StateHasher* hasher, size_t n, const void* cells, int32_t k);
uint64_t hasher_finish(const StateHasher* hasher);
// hash_kept_walk: walk(hasher), the same words in the same order; a hasher that nothing was fed yet and that
// only mixes (no dump, word list or marks) gathers them over `kept` and mixes only the blocks from the first
// that differs from the last hash's on (nothing when none does).
void hash_kept_walk(StateHasher* hasher, KeptHash* kept, void (*walk)(StateHasher* hasher));

// hasher_mark: the word fed `ahead` words from now starts a record of `table` at `slot` (or, with words
// and records, a run of such records); noted only by a hasher that keeps marks, so walks mark freely. A
// collector counts its words by its list.
inline void hasher_mark(StateHasher* hasher, uint32_t table, uint32_t slot, uint32_t words = 0,
                        uint32_t records = 0, uint32_t ahead = 0) {
    if (hasher->marks != nullptr) {
        const uint64_t fed = hasher->kept != nullptr    ? hasher->kept->at
                             : hasher->words != nullptr ? hasher->words->size()
                                                        : hasher->count;
        hasher->marks->push_back(StateDumpMark{table, slot, fed + ahead, words, records});
    }
}

// A domain's walk: feeds every word of its part of the state to the hasher.
using StateDomainWalker = void (*)(StateHasher* hasher);
// The walk of a domain, set by the code that owns that part of the state; null while it has none. Tests
// set their own walks through this too.
void              set_state_domain_walker(int32_t domain, StateDomainWalker walker);
StateDomainWalker state_domain_walker(int32_t domain);
// reset_state_domain_walkers: every domain back to the program's own walk.
void reset_state_domain_walkers();
// state_hash_missing_domains: the report bits of the domains that have no walk. Their hashes are left 0
// and logged as missing: a missing walk never passes for an empty domain.
uint32_t state_hash_missing_domains();

class PortWorkerPool;
// use_state_hash_pool: the pool the hash runs its domains and chunks on; null (the start) is the program's.
void use_state_hash_pool(PortWorkerPool* pool);
// set_state_hash_spread_words: the words a hash must have fed for the next one to run on the pool (512 Ki
// at the start; 0 spreads every hash); answers the previous value.
uint64_t set_state_hash_spread_words(uint64_t words);

// set_state_hash_reuse: whether a hash goes on from what the last one kept (the start: on), or makes every
// word and every digest afresh (off), walking the players' tables plainly, every computer players' part
// and every block of the map's grids; answers the previous value. The hashes are the same either way: the
// switch is there for a check that plays a game both ways and compares every frame, since a reuse whose
// writers' mark was missed hashes wrong silently.
bool set_state_hash_reuse(bool reuse);
bool state_hash_reuse();

// Whether VANTRELL_SYNC_SERIAL is set (whatever its value), read once per process.
bool sync_serial_enabled();

// hash_game_state: fills the record for the current frame; answers the hashing time accumulated in the
// statistics since they were last taken, in microseconds (callers use the record). Its domains and chunks
// run on the pool only while the last hash fed at least the spread words (below): a smaller state is
// hashed faster on the calling thread alone. The record is the same either way.
uint64_t hash_game_state(PortStateHash* record);
// game_state_hash: the record folded into one value (FNV-1a over the domains, the random seed in the
// basis); the frame and the random call count do not enter it.
uint64_t game_state_hash();
uint64_t fold_state_hash(const PortStateHash& record);
// The report bits of the domains (and kStateRandomBit) in which two records differ.
uint32_t state_hash_difference(const PortStateHash& a, const PortStateHash& b);

// dump_state_words: every domain's words written to "<path>.<letter>" (U, O, P, M, S, A), in the order fed,
// and its index to "<path>.<letter>.index" (per mark: table and slot as 32-bit, first word as 64-bit, words
// and records as 32-bit, little-endian). False when a file cannot be made (the ones written before stay)
// or a name would not fit 259 characters. The capacities of the game's tables go to "<path>.capacities",
// one "name value" a line (units, sprites, images, bullets, thingies, order nodes, path records, ...).
bool                    dump_state_words(const char* path);
inline constexpr char   kDumpIndexSuffix[]      = ".index";
inline constexpr char   kDumpCapacitiesSuffix[] = ".capacities";
inline constexpr size_t kDumpMarkBytes          = 24;
// The file letter of a domain's dump ('?' for anything else).
char state_dump_letter(int32_t domain);

// take_state_hash_stats: per domain the milliseconds and words, the total milliseconds and the number of
// hashes since the last call; clears them. Answers the total milliseconds.
double take_state_hash_stats(double domain_ms[kStateDomainCount], double domain_words[kStateDomainCount],
                             double* total_ms, double* calls);

// A walk over a table of `count` records in chunks: with two or more chunks, no serial switch, a plain
// hasher and a pool of at least two, each chunk's words are collected on the pool and fed in chunk order;
// otherwise the chunks are walked one after another into the hasher itself. Either way the same words in
// the same order. walk(hasher, first, end) feeds records first .. end - 1. `lists` is the walker's own
// per-chunk word lists, kept between calls.
using StateChunkWalk = void (*)(StateHasher* hasher, int32_t first, int32_t end, void* context);
void hash_in_chunks(StateHasher* hasher, int32_t count, int32_t chunk,
                    std::vector<std::vector<uint64_t>>* lists, StateChunkWalk walk, void* context);
