#include "ai/AiGuards.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ai/AiLevel.h"
#include "ai/AiPools.h"
#include "ai/AiRequests.h"
#include "ai/AiTowns.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/compress.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "platform/little_endian.h"
#include "platform/threads.h"
#include "port/svc/svc_modes.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr uint8_t  kUnitsDatTownBuilding = 0x2;  // units.dat AI flag: the type joins its town's buildings
constexpr uint8_t  kMostLosses           = 100;
constexpr uint32_t kWaitAfterLoss        = 300;  // game seconds
constexpr int32_t  kFramesPerSecond      = 15;   // build times are in frames; the wait counts seconds
constexpr uint32_t kWaitExtra            = 5;

// The per-player list heads: the classic 8, then the extended 57 that snapshots copy once extended players
// are on.
AiGuard*       classic_heads[kAiClassicPlayers]   = {};
AiGuard*       extended_heads[kAiExtendedPlayers] = {};
plat::InitOnce extended_heads_once;

std::vector<AiGuard> pool;
AiGuard*             free_head = nullptr;
// From which record on every one is as fresh_records made it.
AiFreshBound fresh;

AiGuard*& head_of(int player) {
    if (player < kAiClassicPlayers) {
        return classic_heads[player];
    }
    extended_heads_once.run([] { register_state_region(extended_heads, sizeof extended_heads); });
    return extended_heads[player - kAiClassicPlayers];
}

bool player_in_play(int player) {
    return player >= 0 && player < ai_players_in_play();
}

bool in_pool(const void* record) {
    const AiGuard* g = static_cast<const AiGuard*>(record);
    return !pool.empty() && g >= pool.data() && g < pool.data() + pool.size();
}

AiGuard* prev_guard(const AiGuard* g) {
    return reinterpret_cast<AiGuard*>(g->link.prev);
}

AiUnitRecord* link_of(AiGuard* g) {
    return g != nullptr ? &g->link : nullptr;
}

// fresh_record_count: the records of a fresh pool, the live capacity. fresh_records: such a pool, every
// record free in index order (the free list's head is the first record).
size_t fresh_record_count() {
    return static_cast<size_t>(std::clamp(ai_unit_pool_capacity(), 1, kGuardPoolRoom));
}

std::vector<AiGuard> fresh_records() {
    std::vector<AiGuard> records(fresh_record_count());
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].link.next = i + 1 < records.size() ? &records[i + 1].link : nullptr;
        records[i].link.prev = i > 0 ? &records[i - 1].link : nullptr;
    }
    return records;
}

void reset_pool() {
    pool      = fresh_records();
    free_head = pool.data();
    fresh.made();
}

// take_record: a free record pushed at the head of the player's list as an empty post; null when the pool
// is empty.
AiGuard* take_record(int player, int type, int32_t x, int32_t y) {
    if (pool.empty()) {
        reset_pool();
    }
    AiGuard* g = free_head;
    if (g == nullptr || !player_in_play(player)) {
        return nullptr;
    }
    fresh.taken(static_cast<size_t>(g - pool.data()));
    free_head = next_guard(g);
    if (free_head != nullptr) {
        free_head->link.prev = nullptr;
    }
    AiGuard*& head = head_of(player);
    *g             = AiGuard{};
    g->link.kind   = kAiLinkGuard;
    g->link.next   = link_of(head);
    g->type        = static_cast<uint16_t>(type);
    g->post_x      = x;
    g->post_y      = y;
    g->home_x      = x;
    g->home_y      = y;
    if (head != nullptr) {
        head->link.prev = &g->link;
    }
    head = g;
    return g;
}

// free_record: out of the player's list, cleared and pushed on the free list; a unit still linked to it
// loses its AI link.
void free_record(int player, AiGuard* g) {
    AiGuard* next = next_guard(g);
    AiGuard* prev = prev_guard(g);
    if (prev != nullptr) {
        prev->link.next = g->link.next;
    } else if (head_of(player) == g) {
        head_of(player) = next;
    }
    if (next != nullptr) {
        next->link.prev = g->link.prev;
    }
    if (g->unit != nullptr && g->unit->ai == &g->link) {
        g->unit->ai = nullptr;
    }
    *g           = AiGuard{};
    g->link.next = link_of(free_head);
    if (free_head != nullptr) {
        free_head->link.prev = &g->link;
    }
    free_head = g;
}

bool is_hallucination(const CUnit* u) {
    return (u->status & kUnitHallucination) != 0;
}

int normal_guard_type(int type) {
    return type == 30 ? 5 : type;
}

// The build time a post waits on, with what a morph's base takes first.
int32_t post_build_frames(int type) {
    auto frames = [](int t) { return static_cast<int32_t>(units_dat.build_time[t]); };
    switch (type) {
        case 30:
            return frames(5);
        case 44:
        case 62:
            return frames(type) + frames(43);
        case 63:
            return frames(63) + frames(61);
        case 68:
            return frames(68) + frames(67);
        case 103:
            return frames(103) + frames(38);
        default:
            return type >= 0 && type < kUnitTypeRoom ? frames(type) : 0;
    }
}

bool home_clear(int player, const AiGuard* g) {
    return ai_region_is_clear(player, region_at(g->home_x, g->home_y));
}

// A unit of the type that an army can spare: it serves a captain that is not attacking or helping and
// that keeps its ground need below its ground strength without the unit; the nearest to the post's home.
CUnit* spare_unit_for(int player, const AiGuard* g) {
    CUnit*  best      = nullptr;
    int32_t best_dist = 0;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        const AiSoldier* s = soldier_of(u);
        if (u->unit_type != g->type || s == nullptr || unit_is_dead(u)) {
            continue;
        }
        const AiCaptain* c = s->captain;
        if (c->state == kCaptainAttack || c->state == kCaptainHelp || c->state == kCaptainStage ||
            c->state == kCaptainAssault) {
            continue;
        }
        const int32_t left = static_cast<int32_t>(c->ground_total) - u->ground_strength;
        if (static_cast<int32_t>(c->need_ground) >= left) {
            continue;
        }
        const int32_t d = approx_distance(u->position_x, g->home_x, u->position_y, g->home_y);
        if (best == nullptr || d < best_dist) {
            best      = u;
            best_dist = d;
        }
    }
    return best;
}

void rebuild_empty_post(int player, AiGuard* g) {
    const uint32_t now = game_seconds();
    if (g->rebuild_stamp != 0 && g->rebuild_stamp + guard_rebuild_wait(g) >= now) {
        return;
    }
    if (!home_clear(player, g)) {
        return;
    }
    if (g->type == 37 || g->type == 47) {
        if (CUnit* spare = spare_unit_for(player, g)) {
            ai_forget_unit(spare);
            attach_guard_unit(g, spare);
            order_unit(spare, kOrderComputerIdle);
            return;
        }
    }
    ai_request_guard_unit(player, g, captain_at(player, region_at(g->home_x, g->home_y)), g->type);
    g->rebuild_stamp = now;
}

// --- the saved form ---

// index_in: the 1-based index of the record in the records, 0 for none.
uint32_t index_in(const std::vector<AiGuard>& records, const AiUnitRecord* link) {
    const AiGuard* g = reinterpret_cast<const AiGuard*>(link);
    if (g == nullptr || records.empty() || g < records.data() || g >= records.data() + records.size()) {
        return 0;
    }
    return static_cast<uint32_t>(g - records.data()) + 1;
}

AiGuard* record_in(std::vector<AiGuard>& records, uint32_t id) {
    return id >= 1 && id <= records.size() && id <= static_cast<uint32_t>(kGuardPoolRoom) ? &records[id - 1]
                                                                                          : nullptr;
}

// The 40 bytes: the links (0, 4), kind and losses (8, 9) and two zero bytes, the unit (12), the type (16) and
// two zero bytes, the post, home and rebuild stamp (20..39); a free record keeps only its links. Put together
// as five words, the pool's bounds read once for the whole pool.
void encode_guard(const AiGuard* first, const AiGuard* end, const UnitRecordIds& units, const AiGuard& g,
                  bool free, uint8_t* out) {
    const auto number = [first, end](const AiUnitRecord* link) -> uint64_t {
        return record_number_in(first, end, link);
    };
    plat::write_le64(out, number(g.link.next) | number(g.link.prev) << 32);
    if (free) {
        std::memset(out + 8, 0, kSavedGuardSize - 8);
        return;
    }
    const auto field = [](int32_t v) { return uint64_t{static_cast<uint32_t>(v)}; };
    plat::write_le64(out + 8, g.link.kind | uint64_t{g.lost_count} << 8 | uint64_t{units(g.unit)} << 32);
    plat::write_le64(out + 16, g.type | field(g.post_x) << 32);
    plat::write_le64(out + 24, field(g.post_y) | field(g.home_x) << 32);
    plat::write_le64(out + 32, field(g.home_y) | uint64_t{g.rebuild_stamp} << 32);
}

void decode_guard(const uint8_t* in, std::vector<AiGuard>& records, AiGuard* g) {
    AiGuard* next          = record_in(records, plat::read_le32(in + 0));
    AiGuard* prev          = record_in(records, plat::read_le32(in + 4));
    g->link.next           = link_of(next);
    g->link.prev           = link_of(prev);
    g->link.kind           = in[8];
    g->lost_count          = in[9];
    const uint32_t unit_id = plat::read_le32(in + 12);
    g->unit                = unit_id == 0 ? nullptr : unit_slot_from_id(unit_id);
    g->type                = plat::read_le16(in + 16);
    g->post_x              = static_cast<int32_t>(plat::read_le32(in + 20));
    g->post_y              = static_cast<int32_t>(plat::read_le32(in + 24));
    g->home_x              = static_cast<int32_t>(plat::read_le32(in + 28));
    g->home_y              = static_cast<int32_t>(plat::read_le32(in + 32));
    g->rebuild_stamp       = plat::read_le32(in + 36);
}

// A list a load rebuilt must be a chain whose back links agree, and no record may sit on two lists: a
// damaged save could otherwise tie the free list into a player's posts or loop for ever.
bool chain_sound(AiGuard* head, std::vector<uint8_t>& seen, const std::vector<AiGuard>& records, bool live) {
    const AiGuard* before = nullptr;
    for (AiGuard* g = head; g != nullptr; g = next_guard(g)) {
        const size_t i = static_cast<size_t>(g - records.data());
        if (seen[i] != 0 || prev_guard(g) != before || (live && g->link.kind != kAiLinkGuard)) {
            return false;
        }
        seen[i] = 1;
        before  = g;
    }
    return true;
}

int players_saved() {
    return extended_players_enabled ? kAiMaxPlayers : kAiClassicPlayers;
}

}  // namespace

// --- the pool and the lists ---

void init_guards() {
    reset_pool();
    for (AiGuard*& h : classic_heads) {
        h = nullptr;
    }
    for (AiGuard*& h : extended_heads) {
        h = nullptr;
    }
}

AiGuard* first_guard(int player) {
    return player_in_play(player) ? head_of(player) : nullptr;
}

int32_t guard_pool_capacity() {
    return static_cast<int32_t>(pool.size());
}

const AiGuard* guard_pool_records() {
    return pool.empty() ? nullptr : pool.data();
}

const AiGuard* const* guard_free_head_slot() {
    return &free_head;
}

int32_t guard_pool_free() {
    int32_t n = 0;
    for (const AiGuard* g = free_head; g != nullptr && n <= guard_pool_capacity(); g = next_guard(g)) {
        ++n;
    }
    return n;
}

AiGuard* guard_post_of(const CUnit* unit) {
    if (unit == nullptr || unit->ai == nullptr || unit->ai->kind != kAiLinkGuard || !in_pool(unit->ai)) {
        return nullptr;
    }
    return reinterpret_cast<AiGuard*>(unit->ai);
}

// --- posts and their units ---

void guard_unit_created(CUnit* unit) {
    if (unit == nullptr || ai_excluded_unit(unit) || !player_in_play(unit->owner) ||
        unit->owner == kNeutralPlayer) {
        return;
    }
    ai_track_type34_unit(unit);
    if ((units_dat.ai_internal[unit->unit_type] & kUnitsDatTownBuilding) != 0) {
        ai_add_to_first_town(unit);
    } else {
        create_guard_for_unit(unit);
    }
}

void create_guard_for_unit(CUnit* unit) {
    if (unit == nullptr || unit->ai != nullptr || !player_in_play(unit->owner) ||
        !ai_is_computer_slot(unit->owner) ||
        (units_dat.ai_internal[unit->unit_type] & kUnitsDatTownBuilding) != 0) {
        return;
    }
    AiGuard* post = nullptr;
    for (AiGuard* g = head_of(unit->owner); g != nullptr; g = next_guard(g)) {
        if (g->unit == nullptr && g->type == unit->unit_type && g->home_x == unit->position_x &&
            g->home_y == unit->position_y) {
            post = g;
            break;
        }
    }
    if (post == nullptr) {
        post = take_record(unit->owner, unit->unit_type, unit->position_x, unit->position_y);
        if (post == nullptr) {
            return;
        }
    }
    post->unit       = unit;
    post->post_x     = unit->position_x;
    post->post_y     = unit->position_y;
    post->home_x     = unit->position_x;
    post->home_y     = unit->position_y;
    post->lost_count = 0;
    unit->ai         = &post->link;
}

AiGuard* add_guard_post(int player, int type, int32_t x, int32_t y) {
    return take_record(player, type, x, y);
}

bool attach_guard_unit(void* post, CUnit* unit) {
    if (post == nullptr || unit == nullptr || !in_pool(post)) {
        return false;
    }
    AiGuard* g = static_cast<AiGuard*>(post);
    // A freed record, a post whose guard still lives or a unit that serves elsewhere would leave a link
    // pointing one way only.
    if (g->link.kind != kAiLinkGuard || (g->unit != nullptr && g->unit != unit) ||
        (unit->ai != nullptr && unit->ai != &g->link)) {
        return false;
    }
    g->post_x = g->home_x;
    g->post_y = g->home_y;
    g->unit   = unit;
    unit->ai  = &g->link;
    return true;
}

void guard_unit_lost(CUnit* unit) {
    AiGuard* g = guard_post_of(unit);
    if (g == nullptr) {
        return;
    }
    g->unit = nullptr;
    if (g->lost_count < kMostLosses) {
        ++g->lost_count;
    }
}

void set_guard_post(CUnit* unit, int32_t x, int32_t y) {
    if (AiGuard* g = guard_post_of(unit)) {
        g->post_x = x;
        g->post_y = y;
    }
}

bool guard_position(const CUnit* unit, int32_t* x, int32_t* y) {
    const AiGuard* g = guard_post_of(unit);
    if (g == nullptr) {
        return false;
    }
    *x = g->post_x;
    *y = g->post_y;
    return true;
}

// --- what the towns, scripts and producers ask ---

bool guard_post_near(int player, int32_t x, int32_t y) {
    for (const AiGuard* g = first_guard(player); g != nullptr; g = next_guard(g)) {
        if (approx_distance(g->post_x, x, g->post_y, y) <= kGuardPostNearRadius) {
            return true;
        }
    }
    return false;
}

bool empty_guard_post_ready(int player, int type) {
    for (const AiGuard* g = first_guard(player); g != nullptr; g = next_guard(g)) {
        if (g->unit == nullptr && g->type == type && home_clear(player, g)) {
            return true;
        }
    }
    return false;
}

void hurry_guard_rebuild(int player, int type) {
    const int wanted = normal_guard_type(type);
    for (AiGuard* g = first_guard(player); g != nullptr; g = next_guard(g)) {
        if (g->unit == nullptr && normal_guard_type(g->type) == wanted && g->rebuild_stamp != 0) {
            g->rebuild_stamp = 1;
        }
    }
}

void free_empty_guards(int player) {
    for (AiGuard* g = first_guard(player); g != nullptr;) {
        AiGuard* next = next_guard(g);
        if (g->unit == nullptr) {
            free_record(player, g);
        }
        g = next;
    }
}

uint32_t guard_rebuild_wait(const AiGuard* guard) {
    if (guard->lost_count != 0) {
        return kWaitAfterLoss;
    }
    return static_cast<uint32_t>(post_build_frames(guard->type) / kFramesPerSecond) + kWaitExtra;
}

void rebuild_guards(int player) {
    const bool script = ai_script_flag_set(player);
    for (AiGuard* g = first_guard(player); g != nullptr;) {
        AiGuard* next = next_guard(g);
        if (!script || g->lost_count < kGuardLostForScript) {
            if (g->unit == nullptr) {
                rebuild_empty_post(player, g);
                g = next;
                continue;
            }
            if (ai_excluded_unit(g->unit)) {
                ai_forget_unit(g->unit);
                g = next;
                continue;
            }
            if (!is_hallucination(g->unit)) {
                g = next;
                continue;
            }
        }
        free_record(player, g);
        g = next;
    }
}

// --- saved references and the saved form ---

uint32_t guard_to_id(const void* guard) {
    if (guard == nullptr || !in_pool(guard)) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<const AiGuard*>(guard) - pool.data()) + 1;
}

void* guard_from_id(uint32_t id) {
    return record_in(pool, id);
}

int save_guards(FILE* file) {
    // The state hash writes this part on worker threads: it reads the posts and changes nothing. A game saved
    // before its set-up made the pool saves the fresh pool it would have made.
    const std::vector<AiGuard>* records = &pool;
    const AiGuard*              head    = free_head;
    if (pool.empty()) {
        // The fresh pool's records are all free, each linked to its neighbours in index order (the free
        // list's head the first): their forms are the two links and zeros, written without making the pool.
        const size_t   count = fresh_record_count();
        AiPoolImageOut out(count * kSavedGuardSize, file);
        out.take_fresh(kSavedGuardSize, 0, count);
        if (out.finish(1) == 0) {
            return 0;
        }
    } else {
        // The records past the fresh ones are free and in the form fresh_records gives them: written without
        // reading them, and the free list followed only up to them (they end it, in index order).
        const size_t                      count = records->size();
        const size_t                      read  = fresh.read_count(count);
        thread_local std::vector<uint8_t> free_marks;
        free_marks.assign(read, 0);
        for (const AiGuard* g = head; g != nullptr; g = next_guard(g)) {
            const size_t i = static_cast<size_t>(g - records->data());
            if (i >= read || free_marks[i] != 0) {
                break;
            }
            free_marks[i] = 1;
        }
        AiPoolImageOut      out(count * kSavedGuardSize, file);
        const AiGuard*      first = records->data();
        const uint8_t*      marks = free_marks.data();
        const UnitRecordIds units = unit_record_ids(unit_generation_copy());
        out.take_records(kSavedGuardSize, read, [first, count, marks, units](size_t i, uint8_t* room) {
            encode_guard(first, first + count, units, first[i], marks[i] != 0, room);
        });
        out.take_fresh(kSavedGuardSize, read, count);
        if (out.finish(index_in(*records, head != nullptr ? &head->link : nullptr)) == 0) {
            return 0;
        }
    }
    for (int first = 0; first < players_saved();
         first += first == 0 ? kAiClassicPlayers : kAiExtendedPlayers) {
        const int            players = first == 0 ? kAiClassicPlayers : kAiExtendedPlayers;
        std::vector<uint8_t> heads(static_cast<size_t>(players) * kSavedGuardHeadSize, 0);
        for (int p = 0; p < players; ++p) {
            plat::write_le32(heads.data() + static_cast<size_t>(p) * kSavedGuardHeadSize + 4,
                             index_in(*records, link_of(head_of(first + p))));
        }
        if (write_compressed_block(heads.data(), heads.size(), file) == 0) {
            return 0;
        }
    }
    return 1;
}

int load_guards(uint32_t, FILE* file) {
    const size_t         room = static_cast<size_t>(std::clamp(ai_unit_pool_capacity(), 1, kGuardPoolRoom));
    std::vector<uint8_t> bytes(room * kSavedGuardSize + 4);
    uint8_t*             head_bytes = bytes.data() + room * kSavedGuardSize;
    size_t               kept       = 0;
    if (read_ai_pool_image(bytes.data(), room * kSavedGuardSize, file, &kept) == 0) {
        return 0;
    }
    const int            players = players_saved();
    std::vector<uint8_t> heads(static_cast<size_t>(players) * kSavedGuardHeadSize);
    if (read_compressed_block(heads.data(), kAiClassicPlayers * kSavedGuardHeadSize, file) == 0) {
        return 0;
    }
    if (players > kAiClassicPlayers &&
        read_compressed_block(heads.data() + kAiClassicPlayers * kSavedGuardHeadSize,
                              kAiExtendedPlayers * kSavedGuardHeadSize, file) == 0) {
        return 0;
    }

    // Everything is rebuilt aside and only then replaces the running posts, so a refused load loses nothing.
    std::vector<AiGuard> records(room);
    for (size_t i = 0; i < room; ++i) {
        decode_guard(bytes.data() + i * kSavedGuardSize, records, &records[i]);
    }
    std::vector<uint8_t> seen(room, 0);
    AiGuard*             loaded_free = record_in(records, plat::read_le32(head_bytes));
    if (!chain_sound(loaded_free, seen, records, false)) {
        return 0;
    }
    std::vector<AiGuard*> loaded_heads(static_cast<size_t>(players), nullptr);
    for (int p = 0; p < players; ++p) {
        AiGuard* head = record_in(
            records, plat::read_le32(heads.data() + static_cast<size_t>(p) * kSavedGuardHeadSize + 4));
        if (!chain_sound(head, seen, records, true)) {
            return 0;
        }
        loaded_heads[static_cast<size_t>(p)] = head;
    }
    if (std::find(seen.begin(), seen.end(), 0) != seen.end()) {
        return 0;  // a record on no list: it could never be taken again
    }

    pool      = std::move(records);
    free_head = loaded_free;
    fresh.loaded(kept / kSavedGuardSize);
    for (int p = 0; p < kAiMaxPlayers; ++p) {
        if (p < players) {
            head_of(p) = loaded_heads[static_cast<size_t>(p)];
        } else if (p < kAiClassicPlayers) {
            classic_heads[p] = nullptr;
        } else {
            extended_heads[p - kAiClassicPlayers] = nullptr;
        }
    }
    // The unit table's saved form keeps no AI link: each guard gets its link back from its post.
    for (int p = 0; p < players; ++p) {
        for (AiGuard* g = head_of(p); g != nullptr; g = next_guard(g)) {
            if (g->unit != nullptr) {
                g->unit->ai = &g->link;
            }
        }
    }
    return 1;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&classic_heads, sizeof classic_heads);

}  // namespace
