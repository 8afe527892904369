#include "port/replay/port_state_walks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

#include "engine/base/record_number.h"
#include "engine/game/game_eud.h"
#include "engine/game/victory_state.h"
#include "engine/map/Creep.h"
#include "engine/map/Gamemap.h"
#include "engine/map/mapload.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/COrder.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/save/CUnitRefs.h"
#include "engine/units/tech/TechState.h"
#include "engine/units/tech/research_bits.h"
#include "engine/world/map_state.h"
#include "platform/little_endian.h"
#include "port/base/port_rules.h"
#include "port/data/port_rich_bases.h"
#include "port/data/port_statuses.h"
#include "port/formats/port_formats.h"
#include "port/game/port_vision.h"
#include "port/replay/port_saved_scripts.h"
#include "port/replay/port_state_hash.h"
#include "port/svc/svc_modes.h"

namespace {

constexpr uint32_t kUnitSavedLayout = 4;
constexpr int32_t  kWalkChunk       = 512;
constexpr uint64_t kListSeparator   = 0xFFFFFFFFu;
constexpr uint64_t kLinkOutside     = 0xFFFFFFFEu;

// The local player's notice bytes inside the unit's saved form (its run from the order queue count on).
constexpr size_t kSavedCounterRun = 132;
static_assert(offsetof(CUnit, attack_notify_timer) - offsetof(CUnit, order_queue_count) ==
              135 - kSavedCounterRun);
static_assert(offsetof(CUnit, last_event_timer) - offsetof(CUnit, order_queue_count) ==
              138 - kSavedCounterRun);
static_assert(offsetof(CUnit, last_event_colour) - offsetof(CUnit, order_queue_count) ==
              139 - kSavedCounterRun);

// The 0-based slot of a unit record of the table (records 1 .. capacity), or -1 for null and for a pointer
// outside them. The table's bounds are taken once, for a walk that asks of many units while its stores into
// byte marks could otherwise alias them; record_number_in's one comparison answers every case.
struct UnitSlots {
    const CUnit* first = nullptr;  // record 1
    const CUnit* end   = nullptr;

    int64_t operator()(const CUnit* unit) const {
        return static_cast<int64_t>(record_number_in(first, end, unit)) - 1;
    }
};

UnitSlots unit_slots() {
    if (unit_table.records == nullptr || unit_table.capacity <= 0) {
        return {};
    }
    return {unit_table.records + 1, unit_table.records + 1 + unit_table.capacity};
}

int64_t unit_slot(const CUnit* unit) {
    return unit_slots()(unit);
}

thread_local std::vector<uint8_t> record_buffer;

// Words gathered in a block of the walk's own and fed as one run: a record of a few words costs no call
// into the hasher each. The same words in the same order as feeding them one by one; a hasher that keeps
// marks takes the block before each mark, so that the marks count the words fed so far.
class WordBlock {
public:
    explicit WordBlock(StateHasher* hasher) : hasher_(hasher) {}
    ~WordBlock() { flush(); }
    WordBlock(const WordBlock&)            = delete;
    WordBlock& operator=(const WordBlock&) = delete;

    void word(uint64_t w) {
        if (n_ == kRoom) {
            flush();
        }
        words_[n_++] = w;
    }
    // room: the next n words (at most the block's room) to be written by the caller before anything else,
    // for a record of a few words at the cost of one check.
    uint64_t* room(size_t n) {
        if (n_ + n > kRoom) {
            flush();
        }
        uint64_t* at = words_ + n_;
        n_ += n;
        return at;
    }
    // As hasher_feed_bytes: the length, the whole little-endian words, the rest in a word's low bytes.
    void bytes(const void* data, size_t length) {
        const size_t words = (length + 7) / 8 + 1;
        if (n_ + words > kRoom) {
            flush();
            if (words > kRoom) {
                hasher_feed_bytes(hasher_, data, length);
                return;
            }
        }
        const auto*  p     = static_cast<const uint8_t*>(data);
        const size_t whole = length / 8;
        words_[n_++]       = length;
        for (size_t i = 0; i < whole; ++i) {
            words_[n_++] = plat::read_le64(p + 8 * i);
        }
        if (whole * 8 < length) {
            uint64_t tail = 0;
            for (size_t i = whole * 8; i < length; ++i) {
                tail |= static_cast<uint64_t>(p[i]) << (8 * (i - whole * 8));
            }
            words_[n_++] = tail;
        }
    }
    // open_bytes: room for a byte block of `length` (at most 8 KiB) at the block's end, fed as bytes() feeds
    // it; the caller writes its `length` bytes there, then calls close_bytes before anything else. A record
    // written in place is read back only when the block is full, long after its stores, where a form built
    // on the stack and read at once as words stalled on every word (the loads wait for the stores of
    // another width).
    uint8_t* open_bytes(size_t length) {
        const size_t words = (length + 7) / 8;
        if (n_ + 1 + words > kRoom) {
            flush();
        }
        words_[n_] = length;
        if (words != 0) {
            words_[n_ + words] = 0;
        }
        open_ = n_ + 1;
        n_ += 1 + words;
        return reinterpret_cast<uint8_t*>(words_ + open_);
    }
    void close_bytes() {
        if constexpr (!plat::kHostLittleEndian) {
            for (size_t i = open_; i < n_; ++i) {
                words_[i] = plat::read_le64(reinterpret_cast<const uint8_t*>(words_ + i));
            }
        }
    }
    void mark(uint32_t table, uint32_t slot, uint32_t words = 0, uint32_t records = 0, uint32_t ahead = 0) {
        if (hasher_->marks != nullptr) {
            flush();
            hasher_mark(hasher_, table, slot, words, records, ahead);
        }
    }
    void flush() {
        if (n_ != 0) {
            hasher_feed_words(hasher_, n_, words_);
            n_ = 0;
        }
    }

private:
    static constexpr size_t kRoom = 1024;
    StateHasher*            hasher_;
    size_t                  n_    = 0;
    size_t                  open_ = 0;
    uint64_t                words_[kRoom];
};

// The units on the lists of one walk: a byte per slot of the table, set for the listed ones, and those
// slots in increasing order. Between walks only the slots set last time are cleared: a mod's table has
// room for the largest game's units, and clearing or reading every slot of it each frame cost more than
// the few listed units' records.
struct ListedUnits {
    std::vector<uint8_t>       marks;
    std::unique_ptr<int32_t[]> slots;  // room for every slot of the table and one more
    size_t                     room  = 0;
    size_t                     count = 0;
    // The slots the last sort took, in the order the lists gave them, and as it ordered them: most frames the
    // lists name the same units in the same order, and the sort would give the same slots again.
    std::vector<int32_t> last_found;
    std::vector<int32_t> last_ordered;

    const int32_t* begin() const { return slots.get(); }
    const int32_t* end() const { return slots.get() + count; }
};

// The listed units and the per-chunk word lists of the units walk, kept between hashes.
ListedUnits        listed_units;
const ListedUnits* units_listed = &listed_units;  // the lists the units walk running now reads

// A large table's units name one another all over it (list neighbours, targets, carriers), and the id of
// each reference needs the generation of the record it names: read from the records, that is a cache miss
// per reference. From this many listed units on, and when they are not too sparse in the table, the walk
// reads the generations from a copy made in one pass over the table first.
constexpr size_t     kGenerationCopyUnits  = 4096;
constexpr size_t     kGenerationCopySparse = 16;  // at most this many slots per listed unit
std::vector<uint8_t> unit_generations;
const uint8_t*       walk_generations = nullptr;

// The copy in force on the thread while a chunk of the units walk runs.
struct GenerationCopyScope {
    GenerationCopyScope() { set_unit_generation_copy(walk_generations); }
    ~GenerationCopyScope() { set_unit_generation_copy(nullptr); }
    GenerationCopyScope(const GenerationCopyScope&)            = delete;
    GenerationCopyScope& operator=(const GenerationCopyScope&) = delete;
};

const uint8_t* copy_unit_generations(const ListedUnits& listed) {
    const size_t units    = listed.count;
    const auto   capacity = static_cast<size_t>(unit_table.capacity);
    if (units < kGenerationCopyUnits || units * kGenerationCopySparse < capacity ||
        unit_table.records == nullptr) {
        return nullptr;
    }
    unit_generations.resize(capacity + 1);
    unit_generations[0] = 0;
    for (size_t i = 1; i <= capacity; ++i) {
        unit_generations[i] = unit_table.records[i].generation;
    }
    return unit_generations.data();
}
std::vector<std::vector<uint64_t>> unit_chunk_lists;

}  // namespace

int32_t state_walk_slots() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

namespace {

// order_listed_slots: the listed slots, found in the order of the lists, in increasing order. A few among
// many slots are sorted (or ordered as the last sort ordered them, when the lists found the same slots in the
// same order); many are taken again from the marks, eight at a time (a group of eight without a
// listed one costs one test, and every slot of a group is written while the place moves on past the listed
// ones only, so a full group costs no branch per slot).
void order_listed_slots(ListedUnits* listed) {
    const size_t slots = listed->marks.size();
    const size_t n     = listed->count;
    int32_t*     at    = listed->slots.get();
    if (n < 2) {
        return;
    }
    // Sorting costs about n log n steps, the marks' scan slots / 8 groups and a few steps per listed unit.
    if (n * static_cast<size_t>(std::bit_width(n)) * 24 <= slots) {
        if (listed->last_found.size() == n && std::equal(at, at + n, listed->last_found.begin())) {
            std::copy(listed->last_ordered.begin(), listed->last_ordered.end(), at);
            return;
        }
        listed->last_found.assign(at, at + n);
        std::sort(at, at + n);
        listed->last_ordered.assign(at, at + n);
        return;
    }
    const uint8_t* marks = listed->marks.data();
    const auto     end   = static_cast<int32_t>(slots);
    int32_t        s     = 0;
    for (; s + 8 <= end; s += 8) {
        uint64_t eight;
        std::memcpy(&eight, marks + s, sizeof eight);
        if (eight == 0) {
            continue;
        }
        for (int32_t k = 0; k < 8; ++k) {
            *at = s + k;
            at += marks[s + k] != 0 ? 1 : 0;
        }
    }
    for (; s < end; ++s) {
        *at = s;
        at += marks[s] != 0 ? 1 : 0;
    }
}

// The lists' words (with words) and the listed slots, as mark_listed_units defines them; with sprites, each
// listed slot's sprite at its slot (the other entries are left as they were). The walk reads each listed
// unit's links, and its sprite field lies beside them: taken here, the sprites walk reads one dense table
// where it would read a line of each unit again, long after the units walk pushed them out of the caches.
void walk_unit_lists(ListedUnits* listed, std::vector<uint64_t>* words,
                     std::vector<const CSprite*>* sprites = nullptr) {
    const int32_t capacity = unit_table.capacity;
    const auto    slots    = static_cast<size_t>(capacity > 0 ? capacity : 0);
    if (listed->marks.size() != slots) {
        listed->marks.assign(slots, 0);
    } else {
        for (const int32_t s : *listed) {
            listed->marks[static_cast<size_t>(s)] = 0;
        }
    }
    // One entry past the table's: a slot is written before it is known to be new.
    if (listed->room < slots + 1) {
        listed->slots = std::make_unique_for_overwrite<int32_t[]>(slots + 1);
        listed->room  = slots + 1;
    }
    listed->count = 0;
    if (sprites != nullptr) {
        sprites->resize(slots);
    }
    if (words != nullptr) {
        words->clear();
    }
    uint8_t*        marks    = listed->marks.data();
    int32_t*        found    = listed->slots.get();
    size_t          count    = 0;
    const UnitSlots slot_of  = unit_slots();
    const CUnit*    heads[4] = {first_visible_unit(), first_dead_unit(), first_hidden_unit(),
                                first_revealer_unit()};
    for (const CUnit* head : heads) {
        if (words != nullptr) {
            words->push_back(kListSeparator);
        }
        // A list can never hold more units than the table, so a damaged loop ends too.
        int64_t steps = 0;
        for (const CUnit* u = head; u != nullptr && steps <= capacity; u = u->next, ++steps) {
            const int64_t s = slot_of(u);
            if (s < 0) {
                // The classic walk fed the address's distance here; an address differs between processes.
                if (words != nullptr) {
                    words->push_back(kLinkOutside);
                }
                break;
            }
            if (words != nullptr) {
                words->push_back(static_cast<uint64_t>(s));
            }
            // A slot is found once however often the lists (or a damaged loop) name it, so that the found
            // slots never outnumber the table's.
            found[count] = static_cast<int32_t>(s);
            count += marks[s] == 0 ? 1 : 0;
            marks[s]          = 1;
            const int64_t sub = slot_of(u->subunit);
            if (sub >= 0) {
                found[count] = static_cast<int32_t>(sub);
                count += marks[sub] == 0 ? 1 : 0;
                marks[sub] = 1;
            }
            if (sprites != nullptr) {
                (*sprites)[static_cast<size_t>(s)] = u->sprite;
                if (sub >= 0) {
                    (*sprites)[static_cast<size_t>(sub)] = u->subunit->sprite;
                }
            }
        }
    }
    listed->count = count;
    order_listed_slots(listed);
}

// The unit lists walked once by the hash running now, for both walks that need them (the units' and the
// sprites'); a walk run on its own walks them itself.
bool                               lists_taken = false;
ListedUnits                        taken_listed;
std::vector<const CSprite*>        taken_sprites;
std::vector<uint64_t>              taken_list_words;
thread_local std::vector<uint64_t> list_words;

}  // namespace

void mark_listed_units(std::vector<uint8_t>* listed, StateHasher* hasher) {
    ListedUnits walked;
    walk_unit_lists(&walked, hasher != nullptr ? &list_words : nullptr);
    if (hasher != nullptr) {
        hasher_feed_words(hasher, list_words.size(), list_words.data());
    }
    *listed = std::move(walked.marks);
}

namespace {

// Whether the unit layout is the one write_saved_unit and write_unit_as_saved write; otherwise the table's
// own walk packs it.
bool unit_form_is_fixed() {
    return saved_record_size(kUnitSavedLayout) == kUnitSavedSize &&
           record_extras_size(kUnitSavedLayout) == kUnitSavedExtras;
}

// What each unit type gives a unit's saved form, asked once a type in each walk of the units: a table per
// thread (the chunks run on the pool), an entry standing while its stamp is the walk's. The types' tables
// do not change while a hash runs.
std::atomic<uint32_t> units_walk_stamp{0};
struct TypeFormEntry {
    UnitTypeSavedForm form;
    uint32_t          stamp;
};
thread_local std::vector<TypeFormEntry> type_forms;

// What a walk of many units reads once: the stamp naming the walk whose type forms count, the thread's table
// of them (a row for every type of the tables, found once by a walk's chunk: each reach of a thread's own
// variable costs a check that it is made) and the tables the forms read.
struct UnitsWalk {
    uint32_t              stamp;
    TypeFormEntry*        forms;
    const UnitFormTables& tables;

    UnitTypeSavedForm form_of(int type) const {
        // A type past every table (a record a memory-address map wrote) is asked on its own, without a row.
        if (type < 0 || type >= kUnitTypeRoom) {
            return unit_type_saved_form(type);
        }
        TypeFormEntry& entry = forms[type];
        if (entry.stamp != stamp) {
            entry.form  = unit_type_saved_form(type);
            entry.stamp = stamp;
        }
        return entry.form;
    }
};

TypeFormEntry* thread_type_forms() {
    if (type_forms.size() < static_cast<size_t>(kUnitTypeRoom)) {
        type_forms.resize(static_cast<size_t>(kUnitTypeRoom), TypeFormEntry{UnitTypeSavedForm{}, 0});
    }
    return type_forms.data();
}

// `form` is the walk's own record, reused from unit to unit: every field is written each time. The fixed
// layout's bytes are written straight from the unit into the block, from what the walk read once (without a
// walk, each unit's type and the tables are asked anew).
void hash_unit_form(WordBlock& block, StateHasher* hasher, const CUnit* unit, bool fixed, SavedUnit& form,
                    const UnitsWalk* walk = nullptr) {
    if (fixed) {
        uint8_t* bytes = block.open_bytes(kUnitSavedSize + kUnitSavedExtras);
        if (walk != nullptr) {
            write_unit_as_saved(unit, true, bytes, walk->form_of(unit->unit_type), walk->tables);
        } else {
            write_unit_as_saved(unit, true, bytes);
        }
        bytes[135] = 0;
        bytes[138] = 0;
        bytes[139] = 0;
        block.close_bytes();
        return;
    }
    fill_saved_unit(unit, true, &form);
    block.flush();
    const uint32_t saved  = saved_record_size(kUnitSavedLayout);
    const uint32_t extras = record_extras_size(kUnitSavedLayout);
    record_buffer.assign(saved + extras, 0);
    const SavedUnitTypes types = saved_unit_types();
    uint8_t*             end   = pack_saved_record(kUnitSavedLayout, &form, record_buffer.data(), types);
    write_record_extras(kUnitSavedLayout, &form, 1, end, record_buffer.data() + record_buffer.size(), types);
    record_buffer[135] = 0;
    record_buffer[138] = 0;
    record_buffer[139] = 0;
    hasher_feed_bytes(hasher, record_buffer.data(), record_buffer.size());
}

bool     unit_form_fixed = false;
uint32_t walk_stamp      = 0;  // the units walk running now

}  // namespace

uint32_t unit_saved_form(const SavedUnit& form, uint8_t* out) {
    if (!unit_form_is_fixed()) {
        return 0;
    }
    write_saved_unit(form, out);
    return kUnitSavedSize + kUnitSavedExtras;
}

void hash_unit_record(StateHasher* hasher, const CUnit* unit) {
    WordBlock block(hasher);
    SavedUnit form{};
    hash_unit_form(block, hasher, unit, unit_form_is_fixed(), form);
}

void hash_units_domain(StateHasher* hasher) {
    // A layout nobody defined would hash every unit as zeros: the walk stops instead.
    if (!define_unit_layouts()) {
        return;
    }
    unit_form_fixed = unit_form_is_fixed();
    // Every unit's saved form carries its four finder positions; the walk changes none of them.
    finder_keep_positions();
    if (lists_taken) {
        hasher_feed_words(hasher, taken_list_words.size(), taken_list_words.data());
        units_listed = &taken_listed;
    } else {
        walk_unit_lists(&listed_units, &list_words);
        hasher_feed_words(hasher, list_words.size(), list_words.data());
        units_listed = &listed_units;
    }
    walk_generations = copy_unit_generations(*units_listed);
    // Never 0, which stands for no walk.
    uint32_t stamp = units_walk_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
    if (stamp == 0) {
        stamp = units_walk_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    walk_stamp = stamp;
    hash_in_chunks(
        hasher, static_cast<int32_t>(units_listed->count), kWalkChunk, &unit_chunk_lists,
        [](StateHasher* h, int32_t first, int32_t end, void*) {
            const GenerationCopyScope generations;
            const UnitFormTables      tables = unit_form_tables();
            const UnitsWalk           walk{walk_stamp, thread_type_forms(), tables};
            WordBlock                 block(h);
            SavedUnit                 form{};
            // Read once: the unit's stores into the block could otherwise change them for all the compiler
            // knows.
            const bool     marks   = h->marks != nullptr;
            const bool     fixed   = unit_form_fixed;
            const CUnit*   records = unit_table.records;
            const int32_t* slots   = units_listed->begin();
            for (int32_t k = first; k < end; ++k) {
                const int32_t s = slots[k];
                if (marks) {
                    block.mark(kWalkUnits, static_cast<uint32_t>(s + 1));
                }
                block.word(static_cast<uint64_t>(s));
                hash_unit_form(block, h, &records[s + 1], fixed, form, &walk);
            }
        },
        nullptr);
    walk_generations = nullptr;
    hasher_mark(hasher, kWalkPlayerUnitHeads, 0, 1, 1);
    for (int32_t p = 0; p < state_walk_slots(); ++p) {
        const int64_t s = unit_slot(first_player_unit(p));
        hasher_feed(hasher, s >= 0 ? static_cast<uint64_t>(s) : kListSeparator);
    }
    // A game of rich bases: which units are rich and which carry a rich load. A game without them feeds
    // nothing, so its hashes stay those of the game before rich bases existed.
    if (const uint8_t* rich = rich_flags_for_hash()) {
        const size_t entries =
            std::min(kRichFlagEntries, static_cast<size_t>(std::max(unit_table.capacity, 0)) + 1);
        hasher_feed_bytes(hasher, rich, entries);
    }
}

namespace {

// Each vision grid's blocks' digests, as of the last read: a grid of the largest map is 16 MiB, and between
// the vision frames only the few blocks of the tiles a unit's sight or a reveal wrote change. The grid's
// changed blocks (port_vision.h) say which to read again; every writer of the grids and every rewind
// sets them, so a block not set holds what its digest was made from.
struct GridDigests {
    std::vector<uint64_t> digests;
    size_t                tiles = 0;  // the tiles and the words per tile they were made for; 0: none yet
    int32_t               words = 0;
    // The cells the digests were made from: a unit that stands still sees the same tiles at every vision
    // frame, and most blocks its sight marks hold what they held; comparing a block's cells costs a fraction
    // of digesting them again.
    std::vector<VisionMask128> cells;
};
GridDigests grid_digests[2];
std::mutex  grid_digests_lock;

// The digest of block b's tiles (the block's cells, as many words of each as the game's slots need).
uint64_t grid_block_digest(const VisionMask128* grid, size_t tiles, int32_t words, size_t b) {
    const size_t first = b * kGridBlockTiles;
    const size_t count = std::min<size_t>(tiles - first, kGridBlockTiles);
    StateHasher  digest;
    digest.seed = state_domain_seed(kDomainMap) ^ (static_cast<uint64_t>(b) << 20);
    if (words == 2) {
        hasher_feed_le_words(&digest, grid + first, 2 * count);
    } else {
        hasher_feed_cells(&digest, count, grid + first, 1);
    }
    return hasher_finish(&digest);
}

// A grid as its tile count, its words per tile and its blocks' digests, one word each.
void hash_vision_grid(StateHasher* hasher, int32_t which, const VisionMask128* grid, size_t tiles,
                      uint32_t table) {
    const int32_t               words = (state_walk_slots() + 63) / 64;
    const size_t                tiled = std::min<size_t>(tiles, kVisionGridTiles);
    const size_t                count = (tiled + kGridBlockTiles - 1) / kGridBlockTiles;
    std::lock_guard<std::mutex> hold(grid_digests_lock);
    GridDigests&                kept    = grid_digests[which];
    uint8_t*                    changed = extended_grid_changed_blocks(which);
    const bool                  renew   = kept.tiles != tiled || kept.words != words || !state_hash_reuse();
    kept.digests.resize(count);
    if (renew) {
        kept.cells.assign(grid, grid + tiled);
    }
    for (size_t b = 0; b < count; ++b) {
        if (!renew && changed[b] == 0) {
            continue;
        }
        if (!renew) {
            // The block's cells against those its digest was made from; taken only where any differs.
            const size_t   first = b * kGridBlockTiles;
            const size_t   bytes = std::min<size_t>(tiled - first, kGridBlockTiles) * sizeof(VisionMask128);
            VisionMask128* was   = kept.cells.data() + first;
            if (std::memcmp(was, grid + first, bytes) == 0) {
                continue;
            }
            std::memcpy(was, grid + first, bytes);
        }
        kept.digests[b] = grid_block_digest(grid, tiled, words, b);
    }
    // Blocks past the map's tiles are read again once a map takes them in.
    std::fill_n(changed, count, uint8_t{0});
    kept.tiles = tiled;
    kept.words = words;
    hasher_feed(hasher, tiled);
    hasher_feed(hasher, static_cast<uint64_t>(words));
    hasher_mark(hasher, table, 0, 1, 1);
    hasher_feed_words(hasher, count, kept.digests.data());
}

// The units' extension masks, run by run of the entries that hold any bit, found inside the extent that
// bounds them: each run's first entry and length, then its watcher, blind and detection masks entry by
// entry. The classic bytes beside them are in each listed unit's record.
void hash_unit_vision_masks(StateHasher* hasher) {
    const UnitVisionTables t     = unit_vision_tables();
    const int32_t          room  = std::clamp(unit_table.capacity + 1, 0, kVisionUnitRoom);
    const auto             empty = [&t](int32_t place) {
        return !t.watcher[place].any() && !t.blind[place].any() && !t.visibility[place].any();
    };
    hasher_feed(hasher, static_cast<uint64_t>(room));
    WordBlock block(hasher);
    for_each_used_run(unit_vision_extent(), room, empty, [&block, &t](int32_t first, int32_t end) {
        block.word(static_cast<uint64_t>(first));
        block.word(static_cast<uint64_t>(end - first));
        for (int32_t place = first; place < end; ++place) {
            block.mark(kWalkUnitMasks, static_cast<uint32_t>(place), 6, 1);
            uint64_t* w = block.room(6);
            w[0]        = t.watcher[place].low;
            w[1]        = t.watcher[place].high;
            w[2]        = t.blind[place].low;
            w[3]        = t.blind[place].high;
            w[4]        = t.visibility[place].low;
            w[5]        = t.visibility[place].high;
        }
    });
    block.word(~uint64_t{0});
}

// The map's grids' blocks' digests, as of the last read, kept as the vision grids' are: between the vision
// frames (every hundredth) only the tiles a building, creep or a reveal wrote change, and a large map's
// grids are some 8 MiB. map_grid_written_blocks (map_state.h) says which blocks to read again; every
// writer of the grids, a load and a rewind mark them.
struct MapGridDigests {
    std::vector<uint64_t> digests;
    const void*           data   = nullptr;  // what they were made from; another place or size renews them
    int32_t               width  = 0;
    int32_t               height = 0;
    // The grid's bytes the digests were made from: most blocks a writer marks hold the bytes they held (a
    // unit that leaves a tile and one that takes it write the same flags back), and comparing a block's
    // bytes costs a fraction of digesting its words again.
    std::vector<uint8_t> bytes;
};
MapGridDigests map_grid_digests[kMapGridCount];
std::mutex     map_grid_digests_lock;

// The digest of block (bx, by): its rows' tiles in order, each row's part as the flat walk fed the grid
// (the tile flags without their display-only bit, as words; 16-bit values as a byte block).
uint64_t map_block_digest(int32_t grid, const void* data, int32_t width, int32_t height, int32_t bx,
                          int32_t by) {
    const int32_t left = bx * kMapBlockSide;
    const int32_t top  = by * kMapBlockSide;
    const int32_t cols = std::min(kMapBlockSide, width - left);
    const int32_t rows = std::min(kMapBlockSide, height - top);
    StateHasher   digest;
    digest.seed = state_domain_seed(kDomainMap) ^ (static_cast<uint64_t>(grid + 1) << 40) ^
                  (static_cast<uint64_t>(by) << 20) ^ static_cast<uint64_t>(bx);
    for (int32_t row = top; row < top + rows; ++row) {
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(left);
        if (grid == kMapGridFlags) {
            hasher_feed_tile_flags(&digest, static_cast<size_t>(cols),
                                   static_cast<const uint32_t*>(data) + at);
        } else {
            hasher_feed_bytes(&digest, static_cast<const uint16_t*>(data) + at,
                              2 * static_cast<size_t>(cols));
        }
    }
    return hasher_finish(&digest);
}

// A grid of the map's size as its width, its height and its blocks' digests, row of blocks by row.
void hash_map_grid(StateHasher* hasher, int32_t grid, const void* data, uint32_t table) {
    const int32_t               width   = map_size.width_tiles;
    const int32_t               height  = map_size.height_tiles;
    const int32_t               per_row = (width + kMapBlockSide - 1) / kMapBlockSide;
    const int32_t               blocks  = per_row * ((height + kMapBlockSide - 1) / kMapBlockSide);
    std::lock_guard<std::mutex> hold(map_grid_digests_lock);
    MapGridDigests&             kept    = map_grid_digests[grid];
    uint8_t*                    written = map_grid_written_blocks(grid);
    const bool                  renew =
        kept.data != data || kept.width != width || kept.height != height || !state_hash_reuse();
    const size_t cell   = grid == kMapGridFlags ? 4 : 2;
    const auto*  source = static_cast<const uint8_t*>(data);
    const size_t row    = static_cast<size_t>(width) * cell;
    kept.digests.resize(static_cast<size_t>(blocks));
    if (renew) {
        kept.bytes.assign(source, source + row * static_cast<size_t>(height));
    }
    for (int32_t b = 0; b < blocks; ++b) {
        if (!renew && written[b] == 0) {
            continue;
        }
        const int32_t bx = b % per_row;
        const int32_t by = b / per_row;
        if (!renew) {
            // The block's rows against the bytes its digest was made from; any that differ are taken.
            const size_t left = static_cast<size_t>(bx) * kMapBlockSide * cell;
            const size_t length =
                static_cast<size_t>(std::min(kMapBlockSide, width - bx * kMapBlockSide)) * cell;
            const int32_t top     = by * kMapBlockSide;
            const int32_t end     = std::min(height, top + kMapBlockSide);
            bool          changed = false;
            for (int32_t y = top; y < end; ++y) {
                const size_t at = static_cast<size_t>(y) * row + left;
                if (std::memcmp(kept.bytes.data() + at, source + at, length) != 0) {
                    std::memcpy(kept.bytes.data() + at, source + at, length);
                    changed = true;
                }
            }
            if (!changed) {
                continue;
            }
        }
        kept.digests[static_cast<size_t>(b)] = map_block_digest(grid, data, width, height, bx, by);
    }
    std::fill_n(written, kMapBlocksMax, uint8_t{0});
    kept.data   = data;
    kept.width  = width;
    kept.height = height;
    hasher_feed(hasher, static_cast<uint64_t>(width));
    hasher_feed(hasher, static_cast<uint64_t>(height));
    hasher_mark(hasher, table, 0, 1, 1);
    hasher_feed_words(hasher, kept.digests.size(), kept.digests.data());
}

// Whether a grid of `size` entries covers the map's tiles in blocks that its written marks can number: a
// grid of another shape (none yet, or a test's) is walked flat.
bool map_grid_in_blocks(size_t size) {
    const size_t tiles   = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
    const size_t per_row = (map_size.width_tiles + kMapBlockSide - 1u) / kMapBlockSide;
    const size_t blocks  = per_row * ((map_size.height_tiles + kMapBlockSide - 1u) / kMapBlockSide);
    return tiles != 0 && size >= tiles && blocks <= static_cast<size_t>(kMapBlocksMax);
}

}  // namespace

void hash_map_domain(StateHasher* hasher) {
    const size_t tiles = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
    if (map_grid_in_blocks(map_tile_flags.size())) {
        hasher_feed(hasher, 1);
        hash_map_grid(hasher, kMapGridFlags, map_tile_flags.data(), kWalkTileFlags);
    } else {
        const size_t flags = tiles < map_tile_flags.size() ? tiles : map_tile_flags.size();
        hasher_feed(hasher, 0);
        hasher_mark(hasher, kWalkTileFlags, 0, 1, 1);
        hasher_feed_tile_flags(hasher, flags, map_tile_flags.data());
    }
    if (map_grid_in_blocks(map_tile_grid.size())) {
        hasher_feed(hasher, 1);
        hash_map_grid(hasher, kMapGridTiles, map_tile_grid.data(), kWalkTiles);
    } else {
        const size_t ids = tiles < map_tile_grid.size() ? tiles : map_tile_grid.size();
        hasher_feed(hasher, 0);
        hasher_mark(hasher, kWalkTiles, 0, 1, 4, 1);
        hasher_feed_bytes(hasher, map_tile_grid.data(), ids * 2);
    }
    size_t          creep_bytes = 0;
    const uint16_t* creep       = get_creep_tile_grid(&creep_bytes);
    if (creep == nullptr) {
        hasher_feed(hasher, 0);
    } else if (creep_bytes == 2 * tiles && map_grid_in_blocks(tiles)) {
        hasher_feed(hasher, 1);
        hash_map_grid(hasher, kMapGridCreep, creep, kWalkCreep);
    } else {
        hasher_feed(hasher, 2);
        hasher_mark(hasher, kWalkCreep, 0, 1, 4, 1);
        hasher_feed_bytes(hasher, creep, creep_bytes);
    }
    if (!extended_players_enabled) {
        return;
    }
    if (const VisionMask128* fog = extended_fog_grid(); fog != nullptr) {
        hash_vision_grid(hasher, 0, fog, tiles, kWalkFog);
    }
    if (const VisionMask128* unexplored = extended_unexplored_grid(); unexplored != nullptr) {
        hash_vision_grid(hasher, 1, unexplored, tiles, kWalkUnexplored);
    }
    hash_unit_vision_masks(hasher);
    const int32_t slots = state_walk_slots();
    const int32_t words = (slots + 63) / 64;
    if (slots > 32) {
        for (int32_t p = 0; p < slots; ++p) {
            const VisionMask128 mask = get_shared_vision_mask(p);
            hasher_mark(hasher, kWalkSharedVision, static_cast<uint32_t>(p));
            hasher_feed(hasher, static_cast<uint64_t>(8 * words));
            hasher_feed_cells(hasher, static_cast<size_t>(words), &mask, words);
        }
    }
}

// --- objects and sprites ------------------------------------------------------------------------------

namespace {

// A record's hash form, field by field: values little-endian at their own widths, references as the
// 1-based numbers of the records they name (0 for none), never an address or a padding byte. The bytes go
// into the thread's own buffer, which only grows, so a record costs no allocation once it has grown; one
// form at a time per thread.
class RecordForm {
public:
    RecordForm() : data_(buffer_.data()), capacity_(buffer_.size()) {}
    void u8(uint32_t v) { *room(1) = static_cast<uint8_t>(v); }
    void u16(uint32_t v) { plat::write_le16(room(2), static_cast<uint16_t>(v)); }
    void u32(uint32_t v) { plat::write_le32(room(4), v); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void bytes(const uint8_t* p, size_t n) {
        if (n != 0) {
            std::memcpy(room(n), p, n);
        }
    }
    void           feed(StateHasher* hasher) const { hasher_feed_bytes(hasher, data_, size_); }
    void           feed(WordBlock& block) const { block.bytes(data_, size_); }
    const uint8_t* data() const { return data_; }
    size_t         size() const { return size_; }

private:
    uint8_t* room(size_t n) {
        if (size_ + n > capacity_) {
            grow(size_ + n);
        }
        uint8_t* at = data_ + size_;
        size_ += n;
        return at;
    }
    void grow(size_t needed) {
        size_t capacity = capacity_ < 1024 ? 1024 : capacity_;
        while (capacity < needed) {
            capacity *= 2;
        }
        buffer_.resize(capacity);
        data_     = buffer_.data();
        capacity_ = capacity;
    }

    static thread_local std::vector<uint8_t> buffer_;
    uint8_t*                                 data_;
    size_t                                   size_ = 0;
    size_t                                   capacity_;
};
thread_local std::vector<uint8_t> RecordForm::buffer_;

// The hash form of a record of `length` bytes of fixed fields, written in place into the block: the same
// words as a RecordForm of those fields, without its shared buffer. The fields must fill exactly `length`
// bytes.
class FixedForm {
public:
    FixedForm(WordBlock& block, size_t length) : block_(block), bytes_(block.open_bytes(length)) {}
    ~FixedForm() { block_.close_bytes(); }
    FixedForm(const FixedForm&)            = delete;
    FixedForm& operator=(const FixedForm&) = delete;

    void u8(uint32_t v) { bytes_[size_++] = static_cast<uint8_t>(v); }
    void u16(uint32_t v) {
        plat::write_le16(bytes_ + size_, static_cast<uint16_t>(v));
        size_ += 2;
    }
    void u32(uint32_t v) {
        plat::write_le32(bytes_ + size_, v);
        size_ += 4;
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }

private:
    WordBlock& block_;
    uint8_t*   bytes_;
    size_t     size_ = 0;
};

// The mover fields that bullets and the flingy share, after their list links.
void append_mover(RecordForm& f, const CFlingy& m) {
    f.i32(m.hit_points);
    f.u32(static_cast<uint32_t>(sprite_index(m.sprite)));
    f.i32(m.move_target_x);
    f.i32(m.move_target_y);
    f.u32(unit_index(m.move_target_unit));
    f.i32(m.next_waypoint_x);
    f.i32(m.next_waypoint_y);
    f.i32(m.target_waypoint_x);
    f.i32(m.target_waypoint_y);
    f.u8(m.movement_flags);
    f.u8(m.facing);
    f.u8(m.turn_rate);
    f.u8(m.movement_direction);
    f.u16(m.flingy_id);
    f.u8(m.reserved);
    f.u8(m.movement_control);
    for (const int32_t v : {m.x, m.y, m.exact_x, m.exact_y, m.top_speed, m.current_speed, m.wanted_speed,
                            m.velocity_x, m.velocity_y}) {
        f.i32(v);
    }
    f.u16(m.acceleration);
    f.u8(m.velocity_direction);
    f.u8(m.wanted_direction);
}

// The bytes of a bullet's hash form: its three links, four unit references and plain fields.
size_t bullet_form_bytes() {
    static const size_t bytes = [] {
        CBullet probe{};
        size_t  n = 7 * 4;
        visit_plain_bullet_fields(probe, [&n](auto& field) { n += sizeof field <= 2 ? sizeof field : 4; });
        return n;
    }();
    return bytes;
}

void hash_bullet(WordBlock& hasher, const CBullet& b) {
    FixedForm f(hasher, bullet_form_bytes());
    f.u32(bullet_number(b.prev));
    f.u32(bullet_number(b.next));
    f.u32(static_cast<uint32_t>(sprite_index(b.sprite)));
    // A free record's unit references are what its last bullet left: a new bullet sets every one of them,
    // and a saved game keeps none of them.
    const bool free = b.sprite == nullptr;
    for (const CUnit* unit : {b.move_target_unit, b.target_unit, b.source_unit, b.previous_target}) {
        f.u32(free ? 0 : unit_index(unit));
    }
    visit_plain_bullet_fields(const_cast<CBullet&>(b), [&f](auto& field) {
        if constexpr (sizeof field == 1) {
            f.u8(static_cast<uint32_t>(field));
        } else if constexpr (sizeof field == 2) {
            f.u16(static_cast<uint32_t>(field));
        } else {
            f.u32(static_cast<uint32_t>(field));
        }
    });
}

// An order node's words: every node of the pool is fed, free ones too. Its form is 25 bytes, the fields
// little-endian at their widths: the links (0, 4), order (8), reserved byte (10), type (11), target point
// (13, 17) and unit (21); fed as that byte block's length and words, the words put together in registers.
// The pool's and the unit table's places come from the caller, read once for all the nodes it feeds.
constexpr size_t kOrderNodeWords = 5;
void order_node_words(uint64_t* words, const COrder& o, const COrder* orders, const CUnit* units) {
    const uint64_t x      = static_cast<uint32_t>(o.target_x);
    const uint64_t y      = static_cast<uint32_t>(o.target_y);
    const uint64_t target = unit_index_in(units, o.target_unit);
    words[0]              = 25;
    words[1] = order_index_in(orders, o.prev) | static_cast<uint64_t>(order_index_in(orders, o.next)) << 32;
    words[2] = o.order_id | static_cast<uint64_t>(o.reserved) << 16 |
               static_cast<uint64_t>(o.unit_type) << 24 | (x & 0xFFFFFF) << 40;
    words[3] = x >> 24 | y << 8 | (target & 0xFFFFFF) << 40;
    words[4] = target >> 24;
}

// The bullet and order tables are handed out from the top (record 0, then capacity - 1 down) and take their
// records back behind the free list's head, so a game writes a few records at the top of a table sized for
// the largest one, and the others stay as the table's set-up left them. A walk feeds the table's capacity,
// the first record from 1 on whose hash form is not its set-up's and the records from there on with record
// 0; the records below that bound are the set-up's, named by it. The table keeps its own bound below which
// no record was written since the set-up: the walk asks the records from there on, so that the bound it
// feeds depends on the records alone, not on how far the game's writes once reached.
template <typename AsReset>
int32_t first_written_record(int32_t untouched_end, int32_t capacity, AsReset as_reset) {
    // A hash made afresh reads every record, the table's bound standing for nothing.
    int32_t i = std::max(std::min(state_hash_reuse() ? untouched_end : 1, capacity), 1);
    while (i < capacity && as_reset(i)) {
        ++i;
    }
    return std::max(std::min(i, capacity), 1);
}

// A bullet record whose hash form is the set-up's: its set-up links, no sprite (so that its unit references
// are not fed) and every plain field 0.
bool bullet_form_as_reset(const CBullet* records, int32_t capacity, int32_t i) {
    const CBullet& b = records[i];
    if (b.prev != reset_link_prev<CBullet>(records, capacity, i) ||
        b.next != reset_link_next<CBullet>(records, capacity, i) || b.sprite != nullptr) {
        return false;
    }
    bool zero = true;
    visit_plain_bullet_fields(const_cast<CBullet&>(b), [&zero](auto& field) { zero = zero && field == 0; });
    return zero;
}

// An order node whose every field is its set-up's.
bool order_form_as_reset(const COrder* records, int32_t capacity, int32_t i) {
    const COrder& o = records[i];
    return o.prev == reset_link_prev<COrder>(records, capacity, i) &&
           o.next == reset_link_next<COrder>(records, capacity, i) && o.order_id == 0 && o.reserved == 0 &&
           o.unit_type == 0 && o.target_x == 0 && o.target_y == 0 && o.target_unit == nullptr;
}

// The walked records of a table: record 0, then first .. capacity - 1; walk position k is record
// written_record(k).
struct WrittenRecords {
    int32_t capacity = 0;
    int32_t first    = 1;

    int32_t count() const { return capacity <= 0 ? 0 : 1 + capacity - first; }
    int32_t record(int32_t k) const { return k == 0 ? 0 : first + k - 1; }
};

WrittenRecords written_bullets() {
    WrittenRecords r;
    if (bullet_table.records == nullptr) {
        return r;
    }
    r.capacity = bullet_table.capacity;
    r.first    = first_written_record(bullet_table.untouched_end, r.capacity, [](int32_t i) {
        return bullet_form_as_reset(bullet_table.records, bullet_table.capacity, i);
    });
    return r;
}

WrittenRecords written_orders() {
    WrittenRecords r;
    if (order_pool.records == nullptr) {
        return r;
    }
    r.capacity = order_pool.capacity;
    r.first    = first_written_record(order_pool.untouched_end, r.capacity, [](int32_t i) {
        return order_form_as_reset(order_pool.records, order_pool.capacity, i);
    });
    return r;
}

void feed_written_bound(StateHasher* hasher, uint32_t table, const WrittenRecords& r) {
    hasher_mark(hasher, table, 0, 1, 1);
    hasher_feed(hasher, static_cast<uint64_t>(std::max(r.capacity, 0)));
    hasher_feed(hasher, static_cast<uint64_t>(r.first));
}

// The pool's nodes first .. end - 1, each its index and its words. A hasher that keeps marks gets one before
// each node; any other takes the nodes' words a block's room at a time.
void hash_order_nodes(StateHasher* hasher, int32_t first, int32_t end) {
    const COrder* orders = order_pool.records;
    const CUnit*  units  = unit_table.records;
    if (orders == nullptr) {
        return;  // no pool, no nodes
    }
    WordBlock block(hasher);
    if (hasher->marks != nullptr) {
        for (int32_t i = first; i < end; ++i) {
            block.mark(kWalkOrderNodes, static_cast<uint32_t>(i));
            uint64_t* words = block.room(1 + kOrderNodeWords);
            words[0]        = static_cast<uint64_t>(i);
            order_node_words(words + 1, orders[i], orders, units);
        }
        return;
    }
    constexpr int32_t kNodesPerRoom = 128;
    for (int32_t i = first; i < end;) {
        const int32_t n     = std::min(kNodesPerRoom, end - i);
        uint64_t*     words = block.room(static_cast<size_t>(n) * (1 + kOrderNodeWords));
        for (const int32_t stop = i + n; i < stop; ++i, words += 1 + kOrderNodeWords) {
            words[0] = static_cast<uint64_t>(i);
            order_node_words(words + 1, orders[i], orders, units);
        }
    }
}

// Walk positions first .. end - 1 of the written order nodes: record 0 on its own, the rest a run.
void hash_written_orders(StateHasher* hasher, int32_t first, int32_t end, const WrittenRecords& r) {
    if (first == 0 && end > 0) {
        hash_order_nodes(hasher, 0, 1);
        first = 1;
    }
    if (first < end) {
        hash_order_nodes(hasher, r.record(first), r.record(end - 1) + 1);
    }
}

void hash_thingy(WordBlock& hasher, const CThingy& t) {
    FixedForm f(hasher, 16);
    f.u32(thingy_index(thingy_table, t.prev));
    f.u32(thingy_index(thingy_table, t.next));
    f.i32(t.hit_points);
    f.u32(static_cast<uint32_t>(sprite_index(t.sprite)));
}

bool is_target_marker(const CThingy& t) {
    return target_marker.thingy == &t;
}

// The records of a bullet or thingy table a walk visits, in table order. Of their thousands of records only
// those holding a sprite are hashed, and a record holds one only while its table's active list has it: it is
// freed only once its sprite is gone, and a loaded game lists by the sprite. So the walk marks the active
// list's records and visits those, in place of reading every record's sprite field.
struct RecordSlots {
    std::vector<uint64_t> in_use;  // a bit per record, all clear between walks
    std::vector<int32_t>  slots;
};

// Every record of the table, in order.
void all_slots(RecordSlots* out, int32_t capacity) {
    out->slots.resize(static_cast<size_t>(capacity > 0 ? capacity : 0));
    for (int32_t i = 0; i < capacity; ++i) {
        out->slots[static_cast<size_t>(i)] = i;
    }
}

// The slots of the active list's records, in order. A memory-address map's triggers reach the tables by
// address, and a list that leaves the table, or comes back to a record it had, is not the engine's own:
// then every record is read as it stands.
//
// The tables have room for the largest game (some 77,000 thingies) while a game lists a few dozen records:
// the bits are read and cleared only over the words between the lowest and the highest listed record, so
// that clearing and reading every bit of the table each frame does not cost more than the records walked.
template <typename Record>
void take_active_slots(RecordSlots* out, const Record* records, int32_t capacity, const Record* head) {
    out->slots.clear();
    if (records == nullptr || capacity <= 0) {
        return;
    }
    if (eud_mode()) {
        all_slots(out, capacity);
        return;
    }
    const size_t words = (static_cast<size_t>(capacity) + 63) / 64;
    if (out->in_use.size() != words) {
        out->in_use.assign(words, 0);
    }
    uint64_t* bits  = out->in_use.data();
    size_t    low   = words;  // the words set: low .. high - 1
    size_t    high  = 0;
    bool      owned = true;
    for (const Record* r = head; r != nullptr; r = r->next) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(r) - reinterpret_cast<uintptr_t>(records);
        const uintptr_t i  = at / sizeof(Record);
        if (at % sizeof(Record) != 0 || i >= static_cast<uintptr_t>(capacity) ||
            (bits[i >> 6] >> (i & 63) & 1) != 0) {
            owned = false;
            break;
        }
        const size_t w = static_cast<size_t>(i >> 6);
        bits[w] |= uint64_t{1} << (i & 63);
        low  = std::min(low, w);
        high = std::max(high, w + 1);
    }
    for (size_t w = low; w < high; ++w) {
        for (uint64_t word = bits[w]; word != 0 && owned; word &= word - 1) {
            out->slots.push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(word))));
        }
        bits[w] = 0;
    }
    if (!owned) {
        all_slots(out, capacity);
    }
}

RecordSlots object_thingy_slots;
RecordSlots sprite_bullet_slots;
RecordSlots sprite_thingy_slots;
// The thingies' active records as the hash running now took them once for both walks that read them (the
// objects' and the sprites'), which may run at once: each only reads them.
RecordSlots taken_thingy_slots;

// The thingies' active slots for a walk: the hash's own when it took them, else the walk's, taken now.
const RecordSlots* thingy_slots_for(RecordSlots* own) {
    if (lists_taken) {
        return &taken_thingy_slots;
    }
    take_active_slots(own, thingy_table.records, thingy_table.capacity, thingy_table.active_list.head);
    return own;
}

std::vector<std::vector<uint64_t>> bullet_lists;
std::vector<std::vector<uint64_t>> order_lists;
std::vector<std::vector<uint64_t>> thingy_lists;
std::vector<std::vector<uint64_t>> sprite_unit_lists;
std::vector<std::vector<uint64_t>> sprite_bullet_lists;
std::vector<std::vector<uint64_t>> sprite_thingy_lists;
ListedUnits                        sprite_listed_units;
const ListedUnits*                 sprites_listed = &sprite_listed_units;
// The listed slots' sprites as the lists' walk took them, null when the sprites walk runs on its own.
const CSprite* const* sprites_taken = nullptr;

// How many units ahead the sprites walk asks for a unit's sprite field.
constexpr int32_t kSpriteFieldAhead = 16;

// The image and sprite tables as a walk finds them: it changes neither, so their numbers are taken inline.
struct SpriteTables {
    ImageNumbers  images  = image_numbers();
    SpriteRecords sprites = sprite_records();
};

// The next image of a sprite's list that is not one of the sprites' own feedback images (those live in
// fixed pools outside the table and change with the local selection), following `prev` or `next`.
const CImage* table_image_after(const CImage* image, bool forward, const ImageNumbers& images) {
    for (const CImage* i = forward ? image->next : image->prev; i != nullptr;
         i               = forward ? i->next : i->prev) {
        if (images(i) != 0) {
            return i;
        }
    }
    return nullptr;
}

// Images of the selection circles and health bars (ids 561 to 580) are the local player's view.
constexpr int kViewImageFirst = 561;
constexpr int kViewImageLast  = 580;

// The draw function as every copy of a game has it. Below 8 copies differ by whether a cloaked image is
// drawn for their viewer (the seen forms 5..7 of 2..4, or a burrowed unit's 0 and 3): what counts is whether
// it is the plain one (the cloak's progress is in the update routine). A hallucination is tinted (16) on its
// owner's copy alone. The render routine follows the draw function, so it is taken from this one too.
uint8_t shared_draw_function(uint8_t draw_function) {
    if (draw_function < 8) {
        return draw_function == 1 ? 1 : 0;
    }
    return draw_function == 16 ? 0 : draw_function;
}

// An image's form is 41 bytes, the fields little-endian at their widths: its neighbours in the table (0, 4),
// id (8), shared draw function (10), direction (11), flags less the redraw mark (12), offsets (14, 15),
// script header, position and return (16, 20, 24), animation and wait (28, 29), frame set and frame (30,
// 32), whether it has frames (34), render and update routines (35, 36) and sprite (37). Fed as that byte
// block's length and words, the words put together in registers.
void hash_image(WordBlock& block, const CImage& image, const ImageNumbers& images) {
    const uint64_t prev   = static_cast<uint32_t>(images(table_image_after(&image, false, images)));
    const uint64_t next   = static_cast<uint32_t>(images(table_image_after(&image, true, images)));
    const uint8_t  shared = shared_draw_function(image.draw_function);
    // The map position, screen place and frame bounds follow from the sprite and the frame when drawn.
    const uint64_t render = static_cast<uint8_t>(image.render_routine - 2 * (image.draw_function - shared));
    const uint64_t sprite = static_cast<uint32_t>(sprite_index(image.sprite));
    const uint64_t flags  = static_cast<uint16_t>(image.flags & ~kImageRedraw);
    uint64_t*      words  = block.room(7);
    words[0]              = 41;
    words[1]              = prev | next << 32;
    words[2]              = image.image_id | static_cast<uint64_t>(shared) << 16 |
               static_cast<uint64_t>(image.direction) << 24 | flags << 32 |
               static_cast<uint64_t>(static_cast<uint8_t>(image.x_offset)) << 48 |
               static_cast<uint64_t>(static_cast<uint8_t>(image.y_offset)) << 56;
    words[3] = image.script.header | static_cast<uint64_t>(image.script.pc) << 32;
    words[4] = image.script.return_address | static_cast<uint64_t>(image.script.animation) << 32 |
               static_cast<uint64_t>(image.script.wait) << 40 | static_cast<uint64_t>(image.frameset) << 48;
    words[5] = image.frame | static_cast<uint64_t>(image.grp != nullptr ? 1 : 0) << 16 | render << 24 |
               static_cast<uint64_t>(image.update_routine) << 32 | (sprite & 0xFFFFFF) << 40;
    words[6] = sprite >> 24;
}

void sprite_words(WordBlock& block, const CSprite* sprite, const SpriteTables& tables);

}  // namespace

void hash_sprite(StateHasher* hasher, const CSprite* sprite) {
    WordBlock block(hasher);
    sprite_words(block, sprite, SpriteTables{});
}

namespace {

void sprite_words(WordBlock& hasher, const CSprite* sprite, const SpriteTables& tables) {
    if (sprite == nullptr || !tables.sprites.holds(sprite)) {
        hasher.word(0);
        return;
    }
    uint64_t* words = hasher.room(4);
    // The sprite by what and where it is: its slot, type, owner and place.
    words[0] = (static_cast<uint64_t>(sprite_index(sprite)) << 32) | sprite->sprite_id |
               (static_cast<uint64_t>(sprite->player) << 16);
    words[1] =
        (static_cast<uint64_t>(static_cast<uint32_t>(sprite->y)) << 32) | static_cast<uint32_t>(sprite->x);
    // The selection index and timer and the flag bits 0 and 3 are the local selection's.
    words[2] = sprite->visibility | (static_cast<uint64_t>(sprite->elevation) << 8) |
               (static_cast<uint64_t>(sprite->flags & 0xF6) << 16) |
               (static_cast<uint64_t>(sprite->width) << 24) | (static_cast<uint64_t>(sprite->height) << 32);
    words[3] = static_cast<uint64_t>(tables.images(sprite->primary));
    if (extended_players_enabled) {
        const VisionMask128 mask = get_sprite_vision_mask(sprite);
        hasher.word(mask.low);
        if (state_walk_slots() > 64) {
            hasher.word(mask.high);
        }
    }
    const auto capacity = static_cast<int32_t>(tables.images.count);
    int32_t    steps    = 0;
    for (const CImage* image = sprite->first_image; image != nullptr && steps < capacity;
         image               = image->next, ++steps) {
        const bool in_table = tables.images(image) != 0;
        if (!in_table || (image->image_id >= kViewImageFirst && image->image_id <= kViewImageLast)) {
            continue;
        }
        hash_image(hasher, *image, tables.images);
    }
}

}  // namespace

void hash_status_records(StateHasher* hasher) {
    static constexpr PortUnitStatuses kEmpty{};
    const PortUnitStatuses* const     records = status_unit_records();
    const auto                        empty   = [records](int32_t place) {
        return std::memcmp(&records[place], &kEmpty, sizeof kEmpty) == 0;
    };
    // As the scripts' records: the places that hold anything, run by run, found inside the extent that
    // bounds them, so that the words depend on the records alone.
    hasher_mark(hasher, kWalkStatuses, 0);
    hasher_feed(hasher, static_cast<uint64_t>(std::max(status_unit_capacity, 0)));
    for_each_used_run(status_units_extent, status_unit_capacity, empty,
                      [hasher, records](int32_t first, int32_t end) {
                          hasher_feed(hasher, static_cast<uint64_t>(first));
                          hasher_feed_bytes(hasher, records + first,
                                            static_cast<size_t>(end - first) * sizeof(PortUnitStatuses));
                      });
    hasher_feed(hasher, ~uint64_t{0});
}

void hash_objects_domain(StateHasher* hasher) {
    WrittenRecords bullets = written_bullets();
    feed_written_bound(hasher, kWalkBulletsWritten, bullets);
    hash_in_chunks(
        hasher, bullets.count(), kWalkChunk, &bullet_lists,
        [](StateHasher* h, int32_t first, int32_t end, void* context) {
            // Free records too: a new bullet takes over its record's speed and heading, and the free
            // list's order decides which record it gets.
            const auto& r = *static_cast<const WrittenRecords*>(context);
            WordBlock   block(h);
            for (int32_t k = first; k < end; ++k) {
                const int32_t i = r.record(k);
                block.mark(kWalkBullets, static_cast<uint32_t>(i));
                block.word(static_cast<uint64_t>(i));
                hash_bullet(block, bullet_table.records[i]);
            }
        },
        &bullets);
    // Free nodes too: the order in which they are handed out is state.
    WrittenRecords orders = written_orders();
    feed_written_bound(hasher, kWalkOrderNodesWritten, orders);
    hash_in_chunks(
        hasher, orders.count(), kWalkChunk, &order_lists,
        [](StateHasher* h, int32_t first, int32_t end, void* context) {
            hash_written_orders(h, first, end, *static_cast<const WrittenRecords*>(context));
        },
        &orders);
    const RecordSlots* thingies = thingy_slots_for(&object_thingy_slots);
    hash_in_chunks(
        hasher, static_cast<int32_t>(thingies->slots.size()), kWalkChunk, &thingy_lists,
        [](StateHasher* h, int32_t first, int32_t end, void* context) {
            WordBlock      block(h);
            const int32_t* slots = static_cast<const RecordSlots*>(context)->slots.data();
            for (int32_t k = first; k < end; ++k) {
                const int32_t  i = slots[k];
                const CThingy& t = thingy_table.records[i];
                if (t.sprite != nullptr && !is_target_marker(t)) {
                    block.mark(kWalkThingies, static_cast<uint32_t>(i));
                    block.word(static_cast<uint64_t>(i));
                    hash_thingy(block, t);
                }
            }
        },
        const_cast<RecordSlots*>(thingies));
    const CFlingy& flingy = flingy_table.records[0];
    if (flingy.sprite != nullptr) {
        hasher_mark(hasher, kWalkFlingy, 0);
        hasher_feed(hasher, 0);
        RecordForm f;
        f.u32(flingy.prev != nullptr ? 1 : 0);
        f.u32(flingy.next != nullptr ? 1 : 0);
        append_mover(f, flingy);
        f.feed(hasher);
    }
    // What the mod's scripts keep lasts across frames like any object of the game: a copy whose scripts
    // went another way shows here before any unit moves differently.
    hash_script_state(hasher);
    // So do the statuses on units, while a mod's tables of them are live.
    if (mod_rules_on != 0 && status_tables().live) {
        hash_status_records(hasher);
    }
}

void hash_sprites_domain(StateHasher* hasher) {
    if (lists_taken) {
        sprites_listed = &taken_listed;
        sprites_taken  = taken_sprites.data();
    } else {
        walk_unit_lists(&sprite_listed_units, nullptr);
        sprites_listed = &sprite_listed_units;
        sprites_taken  = nullptr;
    }
    hash_in_chunks(
        hasher, static_cast<int32_t>(sprites_listed->count), kWalkChunk, &sprite_unit_lists,
        [](StateHasher* h, int32_t first, int32_t end, void*) {
            WordBlock          block(h);
            const SpriteTables tables;
            const CUnit*       units  = unit_table.records;
            const int32_t*     slots  = sprites_listed->begin();
            const auto         begin  = static_cast<size_t>(first);
            const auto         end_at = static_cast<size_t>(end);
            if (sprites_taken != nullptr) {
                for (size_t k = begin; k < end_at; ++k) {
                    const int32_t s = slots[k];
                    block.mark(kWalkUnitSprites, static_cast<uint32_t>(s + 1));
                    sprite_words(block, sprites_taken[s], tables);
                }
                return;
            }
            for (size_t k = begin; k < end_at; ++k) {
                // Only a unit's sprite field is read, a record apart: too far for the processor to see a
                // stream, so the field is asked for some listed units ahead.
                if (k + kSpriteFieldAhead < end_at) {
                    __builtin_prefetch(&units[slots[k + kSpriteFieldAhead] + 1].sprite);
                }
                const int32_t s = slots[k];
                block.mark(kWalkUnitSprites, static_cast<uint32_t>(s + 1));
                sprite_words(block, units[s + 1].sprite, tables);
            }
        },
        nullptr);
    take_active_slots(&sprite_bullet_slots, bullet_table.records, bullet_table.capacity,
                      bullet_table.active_list.head);
    hash_in_chunks(
        hasher, static_cast<int32_t>(sprite_bullet_slots.slots.size()), kWalkChunk, &sprite_bullet_lists,
        [](StateHasher* h, int32_t first, int32_t end, void* context) {
            WordBlock          block(h);
            const SpriteTables tables;
            const int32_t*     slots = static_cast<const RecordSlots*>(context)->slots.data();
            for (int32_t k = first; k < end; ++k) {
                const int32_t i = slots[k];
                if (bullet_table.records[i].sprite != nullptr) {
                    block.mark(kWalkBulletSprites, static_cast<uint32_t>(i));
                    sprite_words(block, bullet_table.records[i].sprite, tables);
                }
            }
        },
        &sprite_bullet_slots);
    const RecordSlots* thingies = thingy_slots_for(&sprite_thingy_slots);
    hash_in_chunks(
        hasher, static_cast<int32_t>(thingies->slots.size()), kWalkChunk, &sprite_thingy_lists,
        [](StateHasher* h, int32_t first, int32_t end, void* context) {
            WordBlock          block(h);
            const SpriteTables tables;
            const int32_t*     slots = static_cast<const RecordSlots*>(context)->slots.data();
            for (int32_t k = first; k < end; ++k) {
                const int32_t  i = slots[k];
                const CThingy& t = thingy_table.records[i];
                if (t.sprite != nullptr && !is_target_marker(t)) {
                    block.mark(kWalkThingySprites, static_cast<uint32_t>(i));
                    sprite_words(block, t.sprite, tables);
                }
            }
        },
        const_cast<RecordSlots*>(thingies));
}

void take_walk_lists() {
    walk_unit_lists(&taken_listed, &taken_list_words, &taken_sprites);
    take_active_slots(&taken_thingy_slots, thingy_table.records, thingy_table.capacity,
                      thingy_table.active_list.head);
    lists_taken = true;
}

void drop_walk_lists() {
    lists_taken = false;
}

// --- players ------------------------------------------------------------------------------------------

namespace {

// The players' tables are numbered in the order they are fed; a dump's index names them by that number.
thread_local uint32_t player_table_number = 0;

void feed_block(StateHasher* hasher, const void* data, size_t bytes) {
    hasher_mark(hasher, kWalkPlayerTables, player_table_number++);
    hasher_feed_bytes(hasher, bytes == 0 ? nullptr : data, bytes);
}

void feed_form(StateHasher* hasher, const RecordForm& form) {
    feed_block(hasher, form.data(), form.size());
}

// The extended slots' rows of a per-player byte table whose rows the accessor gives.
void feed_extended_rows(StateHasher* hasher, int32_t slots, uint8_t* (*row_of)(int), size_t bytes) {
    RecordForm f;
    for (int32_t p = kClassicPlayerSlots; p < slots; ++p) {
        f.bytes(row_of(p), bytes);
    }
    feed_form(hasher, f);
}

// The extended slots' part of a 12-slot table: slots 12 .. slots - 1, none (a single 0 word) otherwise.
size_t extended_count(int32_t slots, int32_t classic) {
    return slots > classic ? static_cast<size_t>(slots - classic) : 0;
}

}  // namespace

void hash_player_rows(StateHasher* hasher, const uint32_t* table, int32_t rows, int32_t stride,
                      int32_t width) {
    // On a little-endian machine the values' form is their bytes as they stand: rows that fill their stride
    // are one block of the table, and other rows are copied whole (an extended players' game has some
    // 50,000 values in these tables).
    const bool native = plat::kHostLittleEndian && table != nullptr && width > 0 && rows > 0;
    if (native && stride == width) {
        feed_block(hasher, table, static_cast<size_t>(rows) * static_cast<size_t>(width) * 4);
        return;
    }
    RecordForm f;
    if (width > 0) {
        for (int32_t r = 0; r < rows; ++r) {
            const uint32_t* row = table != nullptr ? table + static_cast<size_t>(r) * stride : nullptr;
            if (native) {
                f.bytes(reinterpret_cast<const uint8_t*>(row), static_cast<size_t>(width) * 4);
                continue;
            }
            for (int32_t c = 0; c < width; ++c) {
                // A table that was never touched holds only zeros.
                f.u32(row != nullptr ? row[c] : 0);
            }
        }
    }
    feed_form(hasher, f);
}

void hash_alliances(StateHasher* hasher) {
    feed_block(hasher, player_alliances, sizeof player_alliances);
    if (!extended_players_enabled) {
        return;
    }
    const int32_t slots = state_walk_slots();
    RecordForm    f;
    for (int32_t p = 0; p < slots; ++p) {
        for (int32_t q = 0; q < slots; ++q) {
            f.u8(*player_alliance_entry(p, q));
        }
    }
    feed_form(hasher, f);
}

namespace {

// The players' research as the last gathering that kept words read it, and a stamp naming each such reading:
// most frames research nothing, and the words of some hundred values a player then pass over unmade while
// the records they were made from stand.
constexpr uint64_t              kResearchSpan = 0x7EC4'0000'0000'0001;
std::mutex                      research_lock;
std::vector<ExtendedTechRecord> research_now;  // this walk's, under the lock
std::vector<ExtendedTechRecord> research_kept;
uint64_t                        research_stamp = 0;

bool research_stands(StateHasher* hasher) {
    const size_t slots = research_now.size();
    if (research_stamp == 0 || research_kept.size() != slots ||
        std::memcmp(research_kept.data(), research_now.data(), slots * sizeof(ExtendedTechRecord)) != 0) {
        research_kept = research_now;
        ++research_stamp;
    }
    constexpr size_t kWordsPerSlot =
        kClassicTechTable + kExpansionTechs + kClassicUpgradeTable + kExpansionUpgrades;
    const uint64_t key[kKeptSpanKeyWords] = {kResearchSpan, research_stamp, slots, 0, 0};
    return hasher_kept_span(hasher, key, slots * kWordsPerSlot);
}

void walk_players_tables(StateHasher* hasher) {
    player_table_number    = 0;
    const bool    extended = extended_players_enabled;
    const int32_t slots    = state_walk_slots();
    const size_t  ext12    = extended_count(slots, kClassicPlayerSlots);
    const size_t  ext8     = extended_count(slots, 8);
    const struct {
        const int32_t* classic;
        int32_t* (*extension)();
    } resources[4] = {{player_minerals, extended_minerals_table},
                      {player_gas, extended_gas_table},
                      {player_gas_total, extended_gas_total_table},
                      {player_minerals_total, extended_minerals_total_table}};
    for (const auto& r : resources) {
        feed_block(hasher, r.classic, kClassicPlayerSlots * 4);
        if (extended) {
            feed_block(hasher, r.extension(), ext12 * 4);
        }
    }
    const auto width12 = static_cast<int32_t>(ext12);
    feed_block(hasher, player_score_rows, sizeof player_score_rows);
    if (extended) {
        hash_player_rows(hasher, extended_score_table(), kScoreRows, 53, width12);
    }
    feed_block(hasher, player_unit_counts, sizeof player_unit_counts);
    if (extended) {
        hash_player_rows(hasher, extended_unit_count_table(), kCountTableRows, 53, width12);
    }
    const int32_t types = unit_type_count();
    if (types > kFirstModUnitType) {
        for (int32_t t = 0; t < 4; ++t) {
            const uint32_t* mod = mod_unit_count_table();
            hash_player_rows(
                hasher,
                mod != nullptr ? mod + static_cast<size_t>(t) * kModUnitTypes * kMaxPlayerSlots : nullptr,
                types - kFirstModUnitType, kMaxPlayerSlots, slots);
        }
    }
    hash_alliances(hasher);
    const auto feed_vision = [hasher](int32_t first, int32_t end) {
        RecordForm f;
        for (int32_t p = first; p < end; ++p) {
            f.u32(*player_vision_entry(p));
        }
        feed_form(hasher, f);
    };
    feed_vision(0, kClassicPlayerSlots);
    if (extended) {
        feed_vision(kClassicPlayerSlots, slots);
    }
    feed_block(hasher, unit_availability, sizeof unit_availability);
    if (extended) {
        feed_block(hasher, extended_unit_availability_table(), ext12 * kClassicUnitTypes);
    }
    feed_block(hasher, tech_research_bits, sizeof tech_research_bits);
    if (extended) {
        feed_extended_rows(hasher, slots, tech_research_bits_of, kTechBitBytes);
    }
    feed_block(hasher, upgrade_research_bits, sizeof upgrade_research_bits);
    if (extended) {
        feed_extended_rows(hasher, slots, upgrade_research_bits_of, kUpgradeBitBytes);
    }
    // The game's results and each pass's outcomes, then who takes part and who waits: the end of a game
    // and the triggers' waits read them.
    for (const uint8_t* bytes : {victory_state.game_outcomes, victory_state.pass_outcomes,
                                 victory_state.participants, victory_state.wait_active}) {
        feed_block(hasher, bytes, 8);
        if (extended) {
            feed_block(hasher, bytes + 8, ext8);
        }
    }
    RecordForm waits;
    for (int32_t p = 0; p < (extended ? slots : 8); ++p) {
        waits.u32(victory_state.wait_remaining[p]);
    }
    feed_form(hasher, waits);
    feed_block(hasher, start_locations, sizeof start_locations);
    if (extended) {
        feed_block(hasher, extended_start_locations(), ext8 * sizeof(MapPoint16));
    }
    // A word each, some hundred a player: gathered in a block rather than fed one by one.
    std::lock_guard<std::mutex> hold(research_lock);
    const bool                  kept = hasher->kept != nullptr;
    research_now.resize(static_cast<size_t>(slots));
    for (int32_t p = 0; p < slots; ++p) {
        research_now[static_cast<size_t>(p)] = player_research_state(p);
    }
    if (kept && research_stands(hasher)) {
        return;
    }
    WordBlock block(hasher);
    for (int32_t p = 0; p < slots; ++p) {
        block.mark(kWalkPlayerResearch, static_cast<uint32_t>(p));
        // Tech 44 and upgrade 61 stand for none and are never fed.
        const ExtendedTechRecord& r = research_now[static_cast<size_t>(p)];
        for (int32_t k = 0; k < kClassicTechTable + kExpansionTechs; ++k) {
            block.word((static_cast<uint64_t>(r.researched[k]) << 8) | r.available[k]);
        }
        for (int32_t k = 0; k < kClassicUpgradeTable + kExpansionUpgrades; ++k) {
            block.word((static_cast<uint64_t>(r.maximum[k]) << 8) | r.level[k]);
        }
    }
}

// Most frames leave every table of the players as it was: the words are gathered and compared, and mixed
// again only from the first block that changed.
KeptHash players_kept;

}  // namespace

void hash_players_domain(StateHasher* hasher) {
    hash_kept_walk(hasher, &players_kept, walk_players_tables);
}

const char* state_walk_table_name(uint32_t table) {
    static constexpr const char* kNames[] = {
        "?",
        "unit list",
        "unit",
        "player's first unit",
        "tile flags",
        "tile",
        "creep tile",
        "fog tile",
        "unexplored tile",
        "unit vision masks",
        "shared vision",
        "bullet",
        "order node",
        "thingy",
        "flingy",
        "unit's sprite",
        "bullet's sprite",
        "thingy's sprite",
        "player table",
        "player's research",
        "computer players' part",
        "computer player's record",
        "scripts' state",
        "statuses on units",
        "bullets' written bound",
        "order nodes' written bound",
        "computer players' captains",
    };
    static_assert(std::size(kNames) == kWalkAiCaptains + 1);
    if (table == 0 || table >= std::size(kNames)) {
        return "table";
    }
    return kNames[table];
}
