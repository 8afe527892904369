#include "ai/TAI_Captain.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ai/AiLevel.h"
#include "ai/AiPools.h"
#include "ai/AiSoldierMoves.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "base/compress.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "pathing/PathingData.h"
#include "platform/little_endian.h"
#include "platform/threads.h"
#include "port/svc/svc_modes.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitQueries.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

CaptainSweep captain_sweep = {};

namespace {

// Orders a new soldier is sent to its captain's region with: the leader type walks with the army's own
// order, every other type with the plain soldier move.
constexpr int kLeaderType         = 34;
constexpr int kOrderLeaderToPost  = 177;
constexpr int kOrderSoldierToPost = 157;
constexpr int kOrderMorphing      = 106;
constexpr int kOrderBuildingMorph = 150;
constexpr int kOrderUnloadWait    = 96;

// The per-player references to the arrays: the classic 8, then the extended 57 that snapshots copy once
// extended players are on.
AiCaptain*                   classic_refs[kAiClassicPlayers]   = {};
AiCaptain*                   extended_refs[kAiExtendedPlayers] = {};
plat::InitOnce               extended_refs_once;
std::unique_ptr<AiCaptain[]> storage[kAiMaxPlayers];
int32_t                      array_length = 0;
uint32_t                     generation   = 0;

std::vector<AiSoldier> pool;
AiSoldier*             free_head = nullptr;
// From which record on every one is as reset_pool made it.
AiFreshBound fresh;

// The regions whose captain may hold a unit in one of its four slots, so that forgetting a unit visits
// those captains only. It is a cache of the arrays: valid while made for this array and generation.
struct UnitSlotsList {
    const AiCaptain*      array = nullptr;
    uint32_t              stamp = 0;
    int32_t               count = 0;
    std::vector<uint8_t>  listed;
    std::vector<uint16_t> regions;
};
UnitSlotsList slot_lists[kAiMaxPlayers];

// What the state hash keeps of each player's array between two reads (captain_form_runs): for record k (1
// on), whether it may continue a run of alike records begun before it, its memory past the region number
// equal to record k - 1's, with the same region number (`level`) or one up (`rising`): bit k % 64 of word
// k / 64. Made whole for one array, length and generation; afterwards only the blocks written since the
// last read are made again. The writers' marks, one byte per block of kCaptainBlockRecords, are kept beside
// it and cleared by the read; `whole` asks for the whole array.
struct CaptainLinks {
    const AiCaptain*      array      = nullptr;
    int32_t               length     = 0;
    uint32_t              generation = 0;
    bool                  made       = false;
    bool                  whole      = true;
    bool                  any_reread = true;  // some block is read again by this read
    std::vector<uint8_t>  written;
    std::vector<uint8_t>  reread;  // the blocks read again by this read (all of them when made whole)
    std::vector<uint64_t> level;
    std::vector<uint64_t> rising;
    // The last read's runs. A run whose first record lies in a block not read again keeps its step and form,
    // which that record's memory alone makes, unless the record holds a unit: a unit's number follows the
    // units' table, which the captains' writers do not mark.
    struct Run {
        int32_t first;
        int32_t count;
        int32_t step;
        bool    units;
        uint8_t form[kSavedCaptainSize];
    };
    std::vector<Run> runs;
    // The runs that hold a unit, by their place in `runs`; and the stamp of the runs as they stand.
    std::vector<size_t> unit_runs;
    uint64_t            stamp = 0;
};
CaptainLinks captain_links[kAiMaxPlayers];
// The hash reads from its pool's threads, a dump from the caller's.
std::mutex captain_links_lock;
// The last stamp given to a player's runs: each new list of runs takes the next, so a stamp names one list.
uint64_t captain_runs_stamps = 0;

AiCaptain*& ref_of(int player) {
    if (player < kAiClassicPlayers) {
        return classic_refs[player];
    }
    extended_refs_once.run([] { register_state_region(extended_refs, sizeof extended_refs); });
    return extended_refs[player - kAiClassicPlayers];
}

bool is_computer(int player) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr && slot->type == kSlotComputerGame;
}

bool in_air(const CUnit* unit) {
    return (unit->status & kUnitInAir) != 0;
}

bool type_is_building(int type) {
    return (units_dat.flags[type] & kTypeBuilding) != 0;
}

AiSoldier* next_of(const AiSoldier* s) {
    return reinterpret_cast<AiSoldier*>(s->link.next);
}

AiSoldier* prev_of(const AiSoldier* s) {
    return reinterpret_cast<AiSoldier*>(s->link.prev);
}

void reset_record(AiCaptain* c, int player, int index) {
    *c          = AiCaptain{};
    c->region   = static_cast<uint16_t>(index);
    c->player   = static_cast<uint8_t>(player);
    c->pool     = pool.empty() ? nullptr : pool.data();
    c->soldiers = nullptr;
}

// Every record free, in index order.
void reset_pool() {
    pool.assign(static_cast<size_t>(std::clamp(ai_unit_pool_capacity(), 1, kSoldierPoolRoom)), AiSoldier{});
    for (size_t i = 0; i < pool.size(); ++i) {
        pool[i].link.next = i + 1 < pool.size() ? &pool[i + 1].link : nullptr;
        pool[i].link.prev = i > 0 ? &pool[i - 1].link : nullptr;
    }
    free_head = pool.data();
    fresh.made();
}

void set_array(int player, std::unique_ptr<AiCaptain[]> array) {
    storage[player]             = std::move(array);
    ref_of(player)              = storage[player].get();
    captain_links[player].whole = true;
}

void drop_arrays() {
    for (int p = 0; p < kAiMaxPlayers; ++p) {
        storage[p].reset();
        if (p < kAiClassicPlayers) {
            classic_refs[p] = nullptr;
        } else {
            extended_refs[p - kAiClassicPlayers] = nullptr;
        }
    }
    array_length = 0;
}

bool holds_any_slot(const AiCaptain& c) {
    return c.air_threat != nullptr || c.ground_threat != nullptr || c.lead_soldier != nullptr ||
           c.detector != nullptr;
}

void forget_in_slots(AiCaptain& c, const CUnit* unit) {
    for (CUnit** slot : {&c.air_threat, &c.ground_threat, &c.lead_soldier, &c.detector}) {
        if (*slot == unit) {
            *slot = nullptr;
            note_captain_written(&c);
        }
    }
}

bool list_valid(const UnitSlotsList& l, int player) {
    return l.stamp == generation && l.array == captain_array_of(player) && l.count == array_length;
}

void rebuild_list(UnitSlotsList& l, int player) {
    AiCaptain* array = captain_array_of(player);
    l.array          = array;
    l.stamp          = generation;
    l.count          = array_length;
    l.listed.assign(static_cast<size_t>(array_length), 0);
    l.regions.clear();
    for (int32_t r = 1; array != nullptr && r < array_length; ++r) {
        if (holds_any_slot(array[r])) {
            l.listed[static_cast<size_t>(r)] = 1;
            l.regions.push_back(static_cast<uint16_t>(r));
        }
    }
}

void forget_in_unit_slots(int player, const CUnit* unit) {
    AiCaptain*     array = captain_array_of(player);
    UnitSlotsList& l     = slot_lists[player];
    if (array == nullptr) {
        return;
    }
    if (!list_valid(l, player)) {
        for (int32_t r = 1; r < array_length; ++r) {
            forget_in_slots(array[r], unit);
        }
        rebuild_list(l, player);
        return;
    }
    for (size_t k = l.regions.size(); k-- > 0;) {
        const uint16_t region = l.regions[k];
        forget_in_slots(array[region], unit);
        if (!holds_any_slot(array[region])) {
            l.listed[region] = 0;
            l.regions[k]     = l.regions.back();
            l.regions.pop_back();
        }
    }
}

uint8_t state_priority(const AiCaptain& c, int state, uint8_t old_flags) {
    const bool script = ai_script_flag_set(c.player);
    switch (state) {
        case kCaptainIdle:
            return (old_flags & kCaptainKeepNeed) && !script ? 40 : 10;
        case kCaptainAttack:
        case kCaptainAttackLarge:
            return script ? 70 : 160;
        case kCaptainDefend:
            return 40;
        case kCaptainWatch:
            return 50;
        case kCaptainFight:
            return player_has_base_unit_at(c.player, c.region) ? 110 : 100;
        case kCaptainHelp:
            if (c.target_region != 0 && player_has_base_unit_at(c.player, c.target_region)) {
                return 110;
            }
            return player_has_base_unit_at(c.player, c.region) ? 110 : 100;
        case kCaptainStage:
        case kCaptainAssault:
            return script ? 50 : 160;
        default:  // lost, and a state above 9 that nothing sets
            return 10;
    }
}

bool captain_clear(const AiCaptain* c) {
    return c != nullptr && c->state != kCaptainLost && c->air_threat == nullptr &&
           c->ground_threat == nullptr && (c->flags & kCaptainAttacked) == 0;
}

// --- the saved form ---

// Cursors over a saved record's bytes: numbers go little-endian whatever the host's order.
struct SavedOut {
    uint8_t* at;
    void     u8(uint8_t v) { *at++ = v; }
    void     u16(uint16_t v) {
            plat::write_le16(at, v);
            at += 2;
    }
    void u32(uint32_t v) {
        plat::write_le32(at, v);
        at += 4;
    }
};

struct SavedIn {
    const uint8_t* at;
    uint8_t        u8() { return *at++; }
    uint16_t       u16() {
              const uint16_t v = plat::read_le16(at);
              at += 2;
              return v;
    }
    uint32_t u32() {
        const uint32_t v = plat::read_le32(at);
        at += 4;
        return v;
    }
};

int32_t stride_for(int32_t length) {
    return length <= kClassicCaptainCount ? kClassicCaptainCount : length;
}

uint32_t captain_id_in(const AiCaptain* c, int32_t length) {
    if (c == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(c->player) * static_cast<uint32_t>(stride_for(length)) + c->region + 1;
}

AiCaptain* captain_from_id_in(uint32_t id, AiCaptain* const* arrays, int players, int32_t length) {
    if (id == 0 || length <= 0) {
        return nullptr;
    }
    const uint32_t stride = static_cast<uint32_t>(stride_for(length));
    const uint32_t player = (id - 1) / stride;
    const uint32_t index  = (id - 1) % stride;
    if (player >= static_cast<uint32_t>(players) || index >= static_cast<uint32_t>(length) ||
        arrays[player] == nullptr) {
        return nullptr;
    }
    return &arrays[player][index];
}

uint32_t index_id(const AiUnitRecord* link) {
    return link == nullptr ? 0 : soldier_to_id(reinterpret_cast<const AiSoldier*>(link));
}

// The soldier pool's records and the captains' stride, read once for a whole pool: every store into the
// saved form may alias them, and the state hash encodes the pool every frame.
struct SoldierNumbers {
    const AiSoldier* first;
    const AiSoldier* end;
    uint32_t         stride;
    UnitRecordIds    units;

    uint64_t link(const AiUnitRecord* record) const { return record_number_in(first, end, record); }
    uint32_t captain(const AiCaptain* c) const {
        return c == nullptr ? 0 : static_cast<uint32_t>(c->player) * stride + c->region + 1;
    }
};

// The 20 bytes: the links (0, 4), the kind (8) and three zero bytes, the unit (12) and the captain (16).
void encode_soldier(const AiSoldier& s, const SoldierNumbers& numbers, uint8_t* out) {
    plat::write_le64(out, numbers.link(s.link.next) | numbers.link(s.link.prev) << 32);
    plat::write_le64(out + 8, s.link.kind | static_cast<uint64_t>(numbers.units(s.unit)) << 32);
    plat::write_le32(out + 16, numbers.captain(s.captain));
}

static_assert(offsetof(AiCaptain, region) == 0 && sizeof(AiCaptain::region) == 2,
              "the saved form's leading region number is the record's first two bytes");

// A captain's 52 saved bytes as words: the region (0), the target region (2), player, state, priority, hold
// steps, flags and retries (4-9), the nine counts (10-27), the four units (28-43), the pool's reference (44:
// 0, the same pool in every run) and the first soldier's link (48). Made and written from registers: a form
// stored field by field and read back whole for the next captain waited on every one of its stores.
struct CaptainForm {
    uint64_t words[6];
    uint32_t soldiers;
};

CaptainForm captain_form(const AiCaptain& c, const SoldierNumbers& numbers) {
    const auto   w16 = [](uint16_t v, int at) { return static_cast<uint64_t>(v) << at; };
    const auto   w8  = [](uint8_t v, int at) { return static_cast<uint64_t>(v) << at; };
    const UnitId air = numbers.units(c.air_threat), ground = numbers.units(c.ground_threat);
    const UnitId lead = numbers.units(c.lead_soldier), detector = numbers.units(c.detector);
    CaptainForm  form;
    form.words[0] = w16(c.region, 0) | w16(c.target_region, 16) | w8(c.player, 32) | w8(c.state, 40) |
                    w8(c.priority, 48) | w8(c.hold_steps, 56);
    form.words[1] = w8(c.flags, 0) | w8(c.retry_count, 8) | w16(c.ground_soldiers, 16) |
                    w16(c.need_ground, 32) | w16(c.need_air, 48);
    form.words[2] =
        w16(c.ground_here, 0) | w16(c.air_here, 16) | w16(c.ground_total, 32) | w16(c.air_total, 48);
    form.words[3] = w16(c.enemy_air, 0) | w16(c.enemy_ground, 16) | static_cast<uint64_t>(air) << 32;
    form.words[4] = ground | static_cast<uint64_t>(lead) << 32;
    form.words[5] = detector;
    form.soldiers = static_cast<uint32_t>(numbers.link(c.soldiers != nullptr ? &c.soldiers->link : nullptr));
    return form;
}

// The form with another region number, which leads it.
void write_captain_form(const CaptainForm& form, uint16_t region, uint8_t* out) {
    plat::write_le64(out, (form.words[0] & ~uint64_t{0xFFFF}) | region);
    for (int i = 1; i < 6; ++i) {
        plat::write_le64(out + 8 * i, form.words[i]);
    }
    plat::write_le32(out + 48, form.soldiers);
}

// Whether two captains' memory is the same past their region numbers, the record's first two bytes; read in
// words, where a call to compare the 78 bytes cost more than the comparison.
bool same_past_region(const AiCaptain& a, const AiCaptain& b) {
    constexpr size_t kWords = sizeof(AiCaptain) / 8;
    static_assert(sizeof(AiCaptain) % 8 == 0);
    const auto* pa   = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb   = reinterpret_cast<const uint8_t*>(&b);
    uint64_t    x    = 0;
    uint64_t    y    = 0;
    uint64_t    diff = 0;
    std::memcpy(&x, pa, 8);
    std::memcpy(&y, pb, 8);
    diff = (x ^ y) & ~uint64_t{0xFFFF};
    for (size_t i = 1; i < kWords; ++i) {
        std::memcpy(&x, pa + 8 * i, 8);
        std::memcpy(&y, pb + 8 * i, 8);
        diff |= x ^ y;
    }
    return diff == 0;
}

// A loaded link index: outside the pool is none.
AiSoldier* soldier_in(std::vector<AiSoldier>& records, uint32_t id) {
    return id >= 1 && id <= records.size() && id <= static_cast<uint32_t>(kSoldierPoolRoom) ? &records[id - 1]
                                                                                            : nullptr;
}

CUnit* unit_in(uint32_t id) {
    return id == 0 ? nullptr : unit_slot_from_id(id);
}

// The lists a load rebuilt must each be a chain whose back links agree, and no record may sit on two of
// them: a damaged save could otherwise tie the free list into a captain's army or loop for ever.
bool chain_sound(AiSoldier* head, std::vector<uint8_t>& seen, const std::vector<AiSoldier>& records) {
    const AiSoldier* before = nullptr;
    for (AiSoldier* s = head; s != nullptr; s = next_of(s)) {
        const size_t i = static_cast<size_t>(s - records.data());
        if (seen[i] != 0 || prev_of(s) != before) {
            return false;
        }
        seen[i] = 1;
        before  = s;
    }
    return true;
}

int read_u32_block(FILE* file, uint32_t* value) {
    uint8_t bytes[4];
    if (read_compressed_block(bytes, sizeof bytes, file) == 0) {
        return 0;
    }
    *value = plat::read_le32(bytes);
    return 1;
}

}  // namespace

// --- allocation ---

void alloc_captains(int32_t count) {
    drop_arrays();
    const int players = ai_players_in_play();
    for (int p = 0; p < players; ++p) {
        auto array = std::make_unique<AiCaptain[]>(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            reset_record(&array[static_cast<size_t>(i)], p, i);
        }
        set_array(p, std::move(array));
    }
    array_length = count;
    ++generation;
}

void init_captains(int shrink) {
    const int players = ai_players_in_play();
    if (shrink == 0) {
        reset_pool();
        captain_sweep = {};
        alloc_captains(kClassicCaptainCount);
        for (int p = 0; p < players; ++p) {
            ai_player(p)->default_need = 100;
        }
        return;
    }
    // The map's regions exist now: exactly one captain per region, those already set up kept.
    const int32_t count = std::max(region_count(), 1);
    const int32_t kept  = std::min(count, array_length);
    for (int p = 0; p < players; ++p) {
        auto array = std::make_unique<AiCaptain[]>(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            if (i < kept && captain_array_of(p) != nullptr) {
                array[static_cast<size_t>(i)] = captain_array_of(p)[i];
            } else {
                reset_record(&array[static_cast<size_t>(i)], p, i);
            }
        }
        // Soldiers name their captain by address: they move with it.
        for (int32_t i = 0; i < kept; ++i) {
            for (AiSoldier* s = array[static_cast<size_t>(i)].soldiers; s != nullptr; s = next_of(s)) {
                s->captain = &array[static_cast<size_t>(i)];
            }
        }
        set_array(p, std::move(array));
    }
    array_length = count;
    ++generation;
}

void free_captains() {
    drop_arrays();
    ++generation;
}

int32_t captain_count() {
    return array_length;
}

AiCaptain* captain_array_of(int player) {
    if (player < 0 || player >= kAiMaxPlayers || (player >= kAiClassicPlayers && !extended_players_enabled)) {
        return nullptr;
    }
    return ref_of(player);
}

AiCaptain* captain_at(int player, int region) {
    AiCaptain* array = captain_array_of(player);
    if (array == nullptr || region < 0 || region >= array_length) {
        return nullptr;
    }
    return &array[region];
}

uint32_t captain_generation() {
    return generation;
}

void raise_captain_generation() {
    ++generation;
}

// --- states ---

void set_captain_state(AiCaptain* captain, int state) {
    note_captain_written(captain);
    if (captain == nullptr || captain->region == 0) {
        return;
    }
    const uint8_t old_flags = captain->flags;
    if (captain->state == kCaptainIdle) {
        captain->ground_here   = 0;
        captain->air_here      = 0;
        captain->ground_total  = 0;
        captain->air_total     = 0;
        captain->enemy_air     = 0;
        captain->enemy_ground  = 0;
        captain->air_threat    = nullptr;
        captain->ground_threat = nullptr;
        captain->lead_soldier  = nullptr;
        captain->detector      = nullptr;
        captain->need_ground   = 0;
        captain->need_air      = 0;
        const uint16_t need =
            ai_script_flag_set(captain->player) ? ai_player(captain->player)->default_need : 0;
        if (region_is_inaccessible(captain->region)) {
            captain->need_air = need;
        } else {
            captain->need_ground = need;
        }
        if (state != kCaptainHelp) {
            captain->target_region = 0;
        }
    }
    captain->state = static_cast<uint8_t>(state);
    captain->flags = static_cast<uint8_t>(captain->flags & ~kCaptainAttacked);
    if (state == kCaptainLost) {
        captain->flags = static_cast<uint8_t>(captain->flags & ~kCaptainBase);
    }
    if (state == kCaptainHelp) {
        captain->retry_count = 0;
    }
    captain->priority = state_priority(*captain, state, old_flags);
}

AiCaptain* captain_of_unit(const CUnit* unit) {
    return unit == nullptr ? nullptr : captain_at(unit->owner, unit_region(unit));
}

// --- saved references ---

uint32_t soldier_to_id(const AiSoldier* link) {
    if (link == nullptr || pool.empty() || link < pool.data() || link >= pool.data() + pool.size()) {
        return 0;
    }
    return static_cast<uint32_t>(link - pool.data()) + 1;
}

AiSoldier* soldier_from_id(uint32_t id) {
    return soldier_in(pool, id);
}

int32_t captain_id_stride() {
    return stride_for(array_length);
}

uint32_t captain_to_id(const AiCaptain* captain) {
    return captain_id_in(captain, array_length);
}

AiCaptain* captain_from_id(uint32_t id) {
    AiCaptain* arrays[kAiMaxPlayers] = {};
    const int  players               = ai_players_in_play();
    for (int p = 0; p < players; ++p) {
        arrays[p] = captain_array_of(p);
    }
    return captain_from_id_in(id, arrays, players, array_length);
}

// --- soldiers ---

AiSoldier* soldier_of(const CUnit* unit) {
    if (unit == nullptr || unit->ai == nullptr || unit->ai->kind != kAiLinkSoldier) {
        return nullptr;
    }
    AiSoldier* s = reinterpret_cast<AiSoldier*>(unit->ai);
    return s->unit == unit ? s : nullptr;
}

void release_soldier(AiCaptain* captain, AiSoldier* link) {
    if (captain == nullptr || link == nullptr) {
        return;
    }
    note_captain_written(captain);
    AiSoldier* next = next_of(link);
    AiSoldier* prev = prev_of(link);
    if (prev != nullptr) {
        prev->link.next = link->link.next;
    } else if (captain->soldiers == link) {
        captain->soldiers = next;
    }
    if (next != nullptr) {
        next->link.prev = link->link.prev;
    }
    if (link->unit != nullptr && !in_air(link->unit) && captain->ground_soldiers != 0) {
        --captain->ground_soldiers;
    }
    *link           = AiSoldier{};
    link->link.next = free_head != nullptr ? &free_head->link : nullptr;
    if (free_head != nullptr) {
        free_head->link.prev = &link->link;
    }
    free_head = link;
}

void assign_soldier(AiCaptain* captain, CUnit* unit, bool direct) {
    if (captain == nullptr || unit == nullptr || ai_excluded_unit(unit)) {
        return;
    }
    if (captain->state == kCaptainLost && !direct) {
        // The unit goes to the captain of the region it stands in, and only once: when that is this lost
        // captain again it stays here rather than being handed round for ever.
        captain = captain_of_unit(unit);
        if (captain == nullptr) {
            return;
        }
    }
    if (AiSoldier* old = soldier_of(unit)) {
        // A soldier that changes captains leaves the old army first, or its record would be lost to the pool.
        release_soldier(old->captain, old);
        unit->ai = nullptr;
    } else if (unit->ai != nullptr) {
        return;  // a worker, building or guard link: the unit serves elsewhere
    }
    AiSoldier* s = free_head;
    if (s == nullptr) {
        return;
    }
    fresh.taken(static_cast<size_t>(s - pool.data()));
    free_head = next_of(s);
    if (free_head != nullptr) {
        free_head->link.prev = nullptr;
    }
    s->link.kind = kAiLinkSoldier;
    s->link.prev = nullptr;
    s->link.next = captain->soldiers != nullptr ? &captain->soldiers->link : nullptr;
    if (captain->soldiers != nullptr) {
        captain->soldiers->link.prev = &s->link;
    }
    s->unit    = unit;
    s->captain = captain;
    note_captain_written(captain);
    captain->soldiers = s;
    if (!in_air(unit)) {
        ++captain->ground_soldiers;
    }
    unit->ai  = &s->link;
    int32_t x = 0;
    int32_t y = 0;
    region_center_xy(captain->region, &x, &y);
    order_soldier_to_region(unit, unit->unit_type == kLeaderType ? kOrderLeaderToPost : kOrderSoldierToPost,
                            x, y);
    if (captain->state == kCaptainAttack || captain->state == kCaptainAttackLarge ||
        captain->state == kCaptainStage || captain->state == kCaptainAssault) {
        choose_lead_soldier(captain);
    }
}

int32_t soldier_pool_capacity() {
    return static_cast<int32_t>(pool.size());
}

const AiSoldier* soldier_pool_records() {
    return pool.empty() ? nullptr : pool.data();
}

const AiSoldier* const* soldier_free_head_slot() {
    return &free_head;
}

int32_t soldier_pool_free() {
    int32_t n = 0;
    for (const AiSoldier* s = free_head; s != nullptr && n <= soldier_pool_capacity(); s = next_of(s)) {
        ++n;
    }
    return n;
}

void add_unit_slots_region(int player, int region) {
    if (captain_array_of(player) == nullptr || region <= 0 || region >= array_length) {
        return;
    }
    UnitSlotsList& l = slot_lists[player];
    if (!list_valid(l, player)) {
        rebuild_list(l, player);
    }
    if (l.listed[static_cast<size_t>(region)] == 0) {
        l.listed[static_cast<size_t>(region)] = 1;
        l.regions.push_back(static_cast<uint16_t>(region));
    }
}

void choose_lead_soldier(AiCaptain* captain) {
    if (captain == nullptr || !ai_script_flag_set(captain->player)) {
        return;
    }
    CUnit* ground = nullptr;
    CUnit* air    = nullptr;
    auto   weigh  = [&](CUnit* u) {
        CUnit*& best = in_air(u) ? air : ground;
        if (best == nullptr || u->top_speed < best->top_speed) {
            best = u;
        }
    };
    if (captain->lead_soldier != nullptr) {
        weigh(captain->lead_soldier);
    }
    for (AiSoldier* s = captain->soldiers; s != nullptr; s = next_of(s)) {
        if (s->unit != nullptr) {
            weigh(s->unit);
        }
    }
    captain->lead_soldier = ground != nullptr ? ground : air;
    note_captain_written(captain);
    add_unit_slots_region(captain->player, captain->region);
}

int captains_forget_unit(CUnit* unit, bool gone) {
    if (unit == nullptr) {
        return 0;
    }
    const int      players = ai_players_in_play();
    const uint16_t region  = unit_region(unit);
    for (int p = 0; p < players; ++p) {
        if (!is_computer(p)) {
            continue;
        }
        if (array_length > 1) {
            forget_in_unit_slots(p, unit);
        }
        if (unit_is_enemy_of(p, unit)) {
            if (AiCaptain* c = captain_at(p, region)) {
                const uint32_t air    = type_air_strength(unit->unit_type);
                const uint32_t ground = type_ground_strength(unit->unit_type);
                note_captain_written(c);
                c->need_air    = static_cast<uint16_t>(c->need_air > air ? c->need_air - air : 0);
                c->need_ground = static_cast<uint16_t>(c->need_ground > ground ? c->need_ground - ground : 0);
            }
        }
    }
    AiSoldier* s = soldier_of(unit);
    if (s == nullptr) {
        return 0;
    }
    AiCaptain* c = s->captain;
    if (c->state == kCaptainStage) {
        mark_attack_entry_lost(c->player, unit->unit_type);
    } else if (gone && c->state >= kCaptainLost && c->state != kCaptainAssault && region != c->region &&
               !player_has_base_unit_at(c->player, c->region)) {
        set_captain_state(c, kCaptainLost);
    }
    release_soldier(c, s);
    unit->ai = nullptr;
    return 1;
}

// --- queries ---

bool ai_region_is_clear(int player, uint16_t region) {
    return captain_clear(captain_at(player, region));
}

bool unit_region_is_clear(const CUnit* unit) {
    return unit != nullptr && !unit_is_dead(unit) && ai_region_is_clear(unit->owner, unit_region(unit));
}

bool region_neighbours_clear(int player, int region) {
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list_all(static_cast<uint16_t>(region), &list);
    for (int i = 0; i < count; ++i) {
        if (!captain_clear(captain_at(player, list[i]))) {
            return false;
        }
    }
    return true;
}

bool player_has_base_unit_at(int player, int region) {
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if ((units_dat.flags[u->unit_type] & (kTypeBuilding | kTypeWorker)) != 0 && !unit_is_dead(u) &&
            unit_region(u) == region) {
            return true;
        }
    }
    return false;
}

bool unit_is_mobile_soldier(const CUnit* unit) {
    return soldier_of(unit) != nullptr && !type_is_building(unit->unit_type);
}

CUnit* soldier_air_threat(const CUnit* unit) {
    return unit_is_mobile_soldier(unit) ? soldier_of(unit)->captain->air_threat : nullptr;
}

CUnit* soldier_ground_threat(const CUnit* unit) {
    return unit_is_mobile_soldier(unit) ? soldier_of(unit)->captain->ground_threat : nullptr;
}

CUnit* soldier_lead(const CUnit* unit) {
    return unit_is_mobile_soldier(unit) ? soldier_of(unit)->captain->lead_soldier : nullptr;
}

bool unit_in_attack(const CUnit* unit, bool moving_only) {
    const AiSoldier* s = soldier_of(unit);
    if (s == nullptr) {
        return false;
    }
    const uint8_t state = s->captain->state;
    return state == kCaptainAttack || state == kCaptainAttackLarge ||
           (!moving_only && (state == kCaptainStage || state == kCaptainAssault));
}

bool unit_in_idle_captain(const CUnit* unit) {
    const AiSoldier* s = soldier_of(unit);
    return s != nullptr && s->captain->state == kCaptainIdle;
}

bool soldier_settled(const CUnit* unit) {
    const AiSoldier* s = soldier_of(unit);
    return s == nullptr || s->captain->state != kCaptainHelp || unit_region(unit) != s->captain->region;
}

bool ai_allows_search(CUnit* unit) {
    return soldier_settled(unit);
}

bool army_has_unready_unit(const AiCaptain* captain) {
    for (const AiSoldier* s = captain->soldiers; s != nullptr; s = next_of(s)) {
        const CUnit* u = s->unit;
        if (u != nullptr && (!(u->status & kUnitCompleted) || u->order_id == kOrderMorphing ||
                             u->order_id == kOrderBuildingMorph)) {
            return true;
        }
    }
    return false;
}

bool army_has_order96_unit(const CUnit* unit) {
    if (!unit_is_mobile_soldier(unit)) {
        return false;
    }
    const AiCaptain* c = soldier_of(unit)->captain;
    if (c->state == kCaptainAttackLarge) {
        return false;
    }
    for (const AiSoldier* s = c->soldiers; s != nullptr; s = next_of(s)) {
        if (s->unit != nullptr && s->unit != unit && s->unit->order_id == kOrderUnloadWait &&
            !(s->unit->status & kUnitInTransport)) {
            return true;
        }
    }
    return false;
}

int ai_record_kind(const CUnit* unit) {
    return unit != nullptr ? ai_link_kind(unit->ai) : 0;
}

// --- the saved form ---

int save_soldier_pool(FILE* file) {
    if (pool.empty()) {
        reset_pool();  // a game saved before its set-up made the pool: the fresh pool it would have made
    }
    uint8_t count[4];
    plat::write_le32(count, static_cast<uint32_t>(array_length));
    if (write_compressed_block(count, sizeof count, file) == 0) {
        return 0;
    }
    // Record by record: the state hash takes this part every frame, and a large map's arrays are big.
    AiPoolImageOut       soldiers(pool.size() * kSavedSoldierSize, file);
    const SoldierNumbers numbers{pool.data(), pool.data() + pool.size(),
                                 static_cast<uint32_t>(stride_for(array_length)),
                                 unit_record_ids(unit_generation_copy())};
    // The records past the fresh ones are their links and zeros: written without reading them.
    const size_t     read    = fresh.read_count(pool.size());
    const AiSoldier* soldier = pool.data();
    soldiers.take_records(kSavedSoldierSize, read, [soldier, numbers](size_t i, uint8_t* out) {
        encode_soldier(soldier[i], numbers, out);
    });
    soldiers.take_fresh(kSavedSoldierSize, read, pool.size());
    return soldiers.finish(index_id(free_head != nullptr ? &free_head->link : nullptr)) == 0 ? 0 : 1;
}

int save_captains(FILE* file) {
    if (save_soldier_pool(file) == 0) {
        return 0;
    }
    const SoldierNumbers numbers{pool.data(), pool.data() + pool.size(),
                                 static_cast<uint32_t>(stride_for(array_length)),
                                 unit_record_ids(unit_generation_copy())};
    const size_t         records = static_cast<size_t>(array_length) * kSavedCaptainSize;
    for (int p = ai_players_in_play() - 1; p >= 0 && records != 0; --p) {
        const AiCaptain*   array = captain_array_of(p);
        CompressedBlockOut out(records, file);
        if (array == nullptr) {
            out.zeros(records);
        }
        // Most regions' captains differ only in their region number, which leads both forms: a captain whose
        // memory past it equals the last one encoded takes that form with its own region.
        CaptainForm      last{};
        const AiCaptain* kept = nullptr;
        for (int32_t i = 0; array != nullptr && i < array_length; ++i) {
            const AiCaptain& c = array[i];
            if (kept == nullptr || !same_past_region(c, *kept)) {
                last = captain_form(c, numbers);
                kept = &c;
            }
            write_captain_form(last, c.region, out.take(kSavedCaptainSize));
        }
        if (out.finish() == 0) {
            return 0;
        }
    }
    return 1;
}

namespace {

// Record k's two link bits from records k - 1 and k.
void make_links(CaptainLinks& l, const AiCaptain* array, int32_t k) {
    const uint64_t bit   = uint64_t{1} << (k % 64);
    const size_t   word  = static_cast<size_t>(k / 64);
    const bool     alike = same_past_region(array[k], array[k - 1]);
    const uint16_t prior = array[k - 1].region;
    l.level[word]        = (l.level[word] & ~bit) | (alike && array[k].region == prior ? bit : 0);
    l.rising[word] =
        (l.rising[word] & ~bit) | (alike && array[k].region == static_cast<uint16_t>(prior + 1) ? bit : 0);
}

// The links brought up to the array: whole when made for another array, or when asked; else the records
// of each block written and the one after it, whose link reads the block's last record.
void bring_links_up(int player, const AiCaptain* array) {
    CaptainLinks& l     = captain_links[player];
    const size_t  words = static_cast<size_t>(array_length + 63) / 64;
    const size_t blocks = static_cast<size_t>(array_length + kCaptainBlockRecords - 1) / kCaptainBlockRecords;
    if (!l.made || l.whole || l.array != array || l.length != array_length || l.generation != generation ||
        l.written.size() != blocks) {
        l.level.assign(words, 0);
        l.rising.assign(words, 0);
        for (int32_t k = 1; k < array_length; ++k) {
            make_links(l, array, k);
        }
        l.array      = array;
        l.length     = array_length;
        l.generation = generation;
        l.made       = true;
        l.whole      = false;
        l.written.assign(blocks, 0);
        l.reread.assign(blocks, 1);
        l.any_reread = true;
        l.runs.clear();
        return;
    }
    l.reread.swap(l.written);
    l.written.assign(blocks, 0);
    for (size_t b = 0; b < blocks; ++b) {
        if (l.reread[b] == 0) {
            continue;
        }
        l.any_reread      = true;
        const int32_t end = std::min(array_length, static_cast<int32_t>(b + 1) * kCaptainBlockRecords + 1);
        for (int32_t k = std::max(1, static_cast<int32_t>(b) * kCaptainBlockRecords); k < end; ++k) {
            make_links(l, array, k);
        }
    }
}

// The first record from `from` on (below count) whose bit is clear: the end of a run.
int32_t first_unlinked(const std::vector<uint64_t>& bits, int32_t from, int32_t count) {
    size_t   word = static_cast<size_t>(from / 64);
    uint64_t open = ~bits[word < bits.size() ? word : 0] & (~uint64_t{0} << (from % 64));
    while (word < bits.size()) {
        if (open != 0) {
            return std::min(count,
                            static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(open))));
        }
        if (++word < bits.size()) {
            open = ~bits[word];
        }
    }
    return count;
}

}  // namespace

void note_captain_written(const AiCaptain* captain) {
    if (captain == nullptr || array_length <= 0) {
        return;
    }
    // The record names its player; one loaded from a damaged save may not, and is looked for.
    int        player = captain->player;
    const auto holds  = [captain](int p) {
        const AiCaptain* a = storage[p].get();
        return a != nullptr && captain >= a && captain < a + array_length;
    };
    if (player >= kAiMaxPlayers || !holds(player)) {
        player = 0;
        while (player < kAiMaxPlayers && !holds(player)) {
            ++player;
        }
        if (player == kAiMaxPlayers) {
            return;
        }
    }
    CaptainLinks& l     = captain_links[player];
    const size_t  block = static_cast<size_t>(captain - storage[player].get()) / kCaptainBlockRecords;
    if (block < l.written.size()) {
        l.written[block] = 1;
    } else {
        l.whole = true;
    }
}

void note_captains_written(int player) {
    if (player >= 0 && player < kAiMaxPlayers) {
        captain_links[player].whole = true;
    }
}

namespace {

// The runs made again from the links: a run whose first record is where a kept run began, in a block not
// read again, is that run; any other first record is read.
void make_runs(CaptainLinks& l, const AiCaptain* array, const SoldierNumbers& numbers) {
    std::vector<CaptainLinks::Run> runs;
    runs.reserve(l.runs.size());
    size_t  j = 0;
    int32_t i = 0;
    while (i < array_length) {
        while (j < l.runs.size() && l.runs[j].first < i) {
            ++j;
        }
        CaptainLinks::Run r{};
        r.first = i;
        if (j < l.runs.size() && l.runs[j].first == i &&
            l.reread[static_cast<size_t>(i / kCaptainBlockRecords)] == 0) {
            r = l.runs[j];
        } else {
            const AiCaptain& first = array[i];
            r.step                 = first.region != 0 ? 1 : 0;
            r.units                = holds_any_slot(first);
            write_captain_form(captain_form(first, numbers), first.region, r.form);
        }
        const int32_t end = first_unlinked(r.step != 0 ? l.rising : l.level, i + 1, array_length);
        r.count           = end - i;
        runs.push_back(r);
        i = end;
    }
    const auto same = [](const CaptainLinks::Run& a, const CaptainLinks::Run& b) {
        return a.first == b.first && a.count == b.count && a.step == b.step &&
               std::memcmp(a.form, b.form, sizeof a.form) == 0;
    };
    if (runs.size() != l.runs.size() || !std::equal(runs.begin(), runs.end(), l.runs.begin(), same)) {
        l.stamp = ++captain_runs_stamps;
    }
    l.runs.swap(runs);
    l.unit_runs.clear();
    for (size_t k = 0; k < l.runs.size(); ++k) {
        if (l.runs[k].units) {
            l.unit_runs.push_back(k);
        }
    }
}

}  // namespace

bool captain_form_runs(int player, CaptainRunSink run, void* context, CaptainRunsAhead ahead) {
    const AiCaptain* array = captain_array_of(player);
    if (array == nullptr) {
        return false;
    }
    const SoldierNumbers        numbers{pool.data(), pool.data() + pool.size(),
                                 static_cast<uint32_t>(stride_for(array_length)),
                                 unit_record_ids(unit_generation_copy())};
    std::lock_guard<std::mutex> hold(captain_links_lock);
    CaptainLinks&               l = captain_links[player];
    l.any_reread                  = false;
    bring_links_up(player, array);
    if (l.any_reread) {
        make_runs(l, array, numbers);
        std::fill(l.reread.begin(), l.reread.end(), uint8_t{0});
    }
    // Whatever was read again, the forms of the runs that hold a unit are made afresh: a unit's number
    // follows the units' table, which the captains' writers do not mark.
    for (const size_t k : l.unit_runs) {
        CaptainLinks::Run& r = l.runs[k];
        uint8_t            form[kSavedCaptainSize];
        write_captain_form(captain_form(array[r.first], numbers), array[r.first].region, form);
        if (std::memcmp(form, r.form, sizeof form) != 0) {
            std::memcpy(r.form, form, sizeof form);
            l.stamp = ++captain_runs_stamps;
        }
    }
    if (ahead != nullptr && ahead(static_cast<int32_t>(l.runs.size()), l.stamp, context)) {
        return true;
    }
    for (const CaptainLinks::Run& r : l.runs) {
        run(r.first, r.count, r.step, r.form, context);
    }
    return true;
}

bool captain_form_runs_unkept(int player, CaptainRunSink run, void* context) {
    const AiCaptain* array = captain_array_of(player);
    if (array == nullptr) {
        return false;
    }
    const SoldierNumbers numbers{pool.data(), pool.data() + pool.size(),
                                 static_cast<uint32_t>(stride_for(array_length)),
                                 unit_record_ids(unit_generation_copy())};
    int32_t              i = 0;
    while (i < array_length) {
        const AiCaptain& first = array[i];
        const int32_t    step  = first.region != 0 ? 1 : 0;
        int32_t          end   = i + 1;
        // The saved form is made from the record's memory alone, so equal memory is an equal form.
        while (end < array_length && same_past_region(array[end], first) &&
               array[end].region == static_cast<uint16_t>(first.region + step * (end - i))) {
            ++end;
        }
        uint8_t form[kSavedCaptainSize];
        write_captain_form(captain_form(first, numbers), first.region, form);
        run(i, end - i, step, form, context);
        i = end;
    }
    return true;
}

int load_captains(uint32_t, FILE* file) {
    uint32_t count = 0;
    if (read_u32_block(file, &count) == 0 || count > static_cast<uint32_t>(kRegionRoom)) {
        return 0;
    }
    const int32_t length  = static_cast<int32_t>(count);
    const int     players = ai_players_in_play();
    const size_t  room    = static_cast<size_t>(std::clamp(ai_unit_pool_capacity(), 1, kSoldierPoolRoom));

    std::vector<uint8_t> pool_bytes(room * kSavedSoldierSize + 4);
    size_t               kept = 0;
    if (read_ai_pool_image(pool_bytes.data(), room * kSavedSoldierSize, file, &kept) == 0) {
        return 0;
    }
    std::vector<std::vector<uint8_t>> captain_bytes(static_cast<size_t>(players));
    for (int p = players - 1; p >= 0 && length > 0; --p) {
        captain_bytes[static_cast<size_t>(p)].resize(static_cast<size_t>(length) * kSavedCaptainSize);
        if (read_compressed_block(captain_bytes[static_cast<size_t>(p)].data(),
                                  captain_bytes[static_cast<size_t>(p)].size(), file) == 0) {
            return 0;
        }
    }

    // Everything is rebuilt aside and only then replaces the running state, so a refused load loses nothing.
    std::vector<AiSoldier>       records(room);
    std::unique_ptr<AiCaptain[]> arrays[kAiMaxPlayers];
    AiCaptain*                   refs[kAiMaxPlayers] = {};
    for (int p = 0; p < players && length > 0; ++p) {
        arrays[p] = std::make_unique<AiCaptain[]>(static_cast<size_t>(length));
        refs[p]   = arrays[p].get();
    }
    for (size_t i = 0; i < room; ++i) {
        SavedIn    r{pool_bytes.data() + i * kSavedSoldierSize};
        AiSoldier& s  = records[i];
        AiSoldier* nx = soldier_in(records, r.u32());
        AiSoldier* pv = soldier_in(records, r.u32());
        s.link.next   = nx != nullptr ? &nx->link : nullptr;
        s.link.prev   = pv != nullptr ? &pv->link : nullptr;
        s.link.kind   = r.u8();
        (void)r.u8();
        (void)r.u16();
        s.unit    = unit_in(r.u32());
        s.captain = captain_from_id_in(r.u32(), refs, players, length);
    }
    uint32_t head_id = 0;
    head_id          = plat::read_le32(pool_bytes.data() + room * kSavedSoldierSize);
    AiSoldier* head  = soldier_in(records, head_id);

    std::vector<uint8_t> seen(room, 0);
    if (!chain_sound(head, seen, records)) {
        return 0;
    }
    for (int p = 0; p < players && length > 0; ++p) {
        const uint8_t* bytes = captain_bytes[static_cast<size_t>(p)].data();
        for (int32_t i = 0; i < length; ++i) {
            SavedIn    r{bytes + static_cast<size_t>(i) * kSavedCaptainSize};
            AiCaptain& c    = arrays[p][static_cast<size_t>(i)];
            c.region        = r.u16();
            c.target_region = r.u16();
            c.player        = r.u8();
            c.state         = r.u8();
            c.priority      = r.u8();
            c.hold_steps    = r.u8();
            c.flags         = r.u8();
            c.retry_count   = r.u8();
            for (uint16_t* v : {&c.ground_soldiers, &c.need_ground, &c.need_air, &c.ground_here, &c.air_here,
                                &c.ground_total, &c.air_total, &c.enemy_air, &c.enemy_ground}) {
                *v = r.u16();
            }
            for (CUnit** slot : {&c.air_threat, &c.ground_threat, &c.lead_soldier, &c.detector}) {
                *slot = unit_in(r.u32());
            }
            (void)r.u32();
            c.pool     = records.data();
            c.soldiers = soldier_in(records, r.u32());
            if (c.player != p || c.region != i) {
                return 0;  // a record out of its place: the block is not this game's captains
            }
            if (!chain_sound(c.soldiers, seen, records)) {
                return 0;
            }
            for (AiSoldier* s = c.soldiers; s != nullptr; s = next_of(s)) {
                if (s->link.kind != kAiLinkSoldier || s->captain != &c) {
                    return 0;
                }
            }
        }
    }

    drop_arrays();
    pool      = std::move(records);
    free_head = head;
    fresh.loaded(kept / kSavedSoldierSize);
    for (int p = 0; p < players && length > 0; ++p) {
        set_array(p, std::move(arrays[p]));
    }
    array_length = length;
    // The unit table's saved form keeps no AI link: each soldier's unit gets its link back from the army.
    for (int p = 0; p < players && length > 0; ++p) {
        for (int32_t i = 0; i < length; ++i) {
            for (AiSoldier* s = captain_array_of(p)[i].soldiers; s != nullptr; s = next_of(s)) {
                if (s->unit != nullptr) {
                    s->unit->ai = &s->link;
                }
            }
        }
    }
    ++generation;
    captain_sweep = {};
    return 1;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest. Each player's array is made
// at the game's set-up, so its place is asked at every build of the span list.
template <int Player>
void captain_array_span(void** start, uint64_t* bytes) {
    *start = storage[Player].get();
    *bytes = storage[Player] != nullptr ? static_cast<uint64_t>(array_length) * sizeof(AiCaptain) : 0;
}

template <int... Players>
bool register_captain_arrays(std::integer_sequence<int, Players...>) {
    return (register_state_source(&captain_array_span<Players>) && ...);
}

[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&captain_sweep, sizeof captain_sweep) &&
    register_state_region(&classic_refs, sizeof classic_refs) &&
    register_state_region(&array_length, sizeof array_length) &&
    register_captain_arrays(std::make_integer_sequence<int, kAiMaxPlayers>{});

}  // namespace
