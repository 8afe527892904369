/*
 * Keeps the resource and army statistics behind the HUD's stats views. Once per call,
 * sample_stats_frame drops whatever lies after the current frame, then adds resource totals to a
 * ring at fixed steps and, while a replay plays, a sample per player to a growing store. Rates per
 * minute come from comparing the live totals with an old ring entry, or with base_frame when none
 * is old enough. fill_snapshot_stats is the other path: it walks the units and fills the player
 * rows of a snapshot, but only when a view is shown. Both paths use the same test for what belongs
 * to an army.
 */
#include "port/hud/port_hud_stats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "port/hud/port_hud_stats_view.h"

namespace {

// Frames in a minute at 42 ms a frame, and the youngest a reference entry may be for a rate.
constexpr int64_t  kFramesPerMinute = 1429;
// The least distance in frames between two ring entries.
constexpr uint32_t kRingStep        = 48;
// A rate over fewer frames than this swings too wildly to show.
constexpr uint32_t kShortestRate = 240;

// Building, and the flags of helpers that never fight (0x8, 0x10, 0x20000000).
constexpr uint32_t kNotArmyFlags   = 0x20000019u;
// Types that the flags above do not exclude but that still must not count as army.
constexpr int      kNotArmyTypes[] = {13, 14, 35, 36, 42, 59, 85, 86, 97};
// Types whose losses and kills the views leave out: the spell remnants and the map's own markers.
constexpr int kUncountedTypes[] = {13, 14, 85};

// The ring and base_frame serve the rates in every game, while the store is filled only during
// replays. All three must be rewound together when the frame counter goes back, which drop_after
// does.
ResourceRing     ring;
StatsSampleStore store;
int32_t          base_frame = 0;

// Per owner: the army's supply half-units, its value and its count by type, refilled for each snapshot.
int64_t  army_supply[kStatsRingSlots];
// Value is minerals plus gas, without any weighting.
int64_t  army_value[kStatsRingSlots];
uint16_t army_mix[kStatsRingSlots][kStatsTypes];

bool counted_type(int type) {
    return std::find(std::begin(kUncountedTypes), std::end(kUncountedTypes), type) ==
           std::end(kUncountedTypes);
}

// Caps the upper end only; callers pass sums that start at zero and grow by counts and costs.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

int64_t type_cost(int type) {
    return static_cast<int64_t>(units_dat.minerals[type]) + units_dat.gas[type];
}

// The entry is signed but read as unsigned, so a total past 2147483647 still comes out positive
// once widened to 64 bits. A slot without an entry counts as 0.
uint32_t total_of(int32_t* classic, int slot, bool gas) {
    const int32_t* entry =
        gas ? player_gas_total_entry(classic, slot) : player_minerals_total_entry(classic, slot);
    return entry != nullptr ? static_cast<uint32_t>(*entry) : 0;
}

// Without extended players only the first 8 slots are read; the arrays here are sized for the
// larger number either way.
int ring_slots() {
    return extended_players_enabled ? kStatsRingSlots : 8;
}

int64_t value_lost_by(int slot) {
    int64_t sum = 0;
    for (int t = 0; t < kStatsTypes; ++t) {
        if (counted_type(t)) {
            const uint32_t* lost =
                player_row_entry(player_unit_count_row(count_table_ref(kCountLost), t), slot);
            sum += lost != nullptr ? *lost * type_cost(t) : 0;
        }
    }
    return sum;
}

// Steps back from the newest entry: 0 is the newest, and back must be below ring.count. Adding
// twice the ring size keeps the index from going negative: with next at 0 and back at 0 it gives
// the last place.
const ResourceRingEntry& ring_newest(int back) {
    return ring.entries[(ring.next - 1 - back + 2 * kStatsRingEntries) % kStatsRingEntries];
}

// Forgets everything recorded after the given frame, as needed when a replay jumps back. Ring
// entries are removed by moving next and count back, so their places are overwritten later.
void drop_after(uint32_t frame) {
    while (!store.samples.empty() && store.samples.back().frame > frame) {
        store.samples.pop_back();
    }
    while (ring.count > 0 && ring_newest(0).frame > frame) {
        --ring.count;
        ring.next = (ring.next + kStatsRingEntries - 1) % kStatsRingEntries;
    }
    // A base later than the current frame would make the elapsed time negative, so it is pulled
    // back as well.
    if (base_frame > static_cast<int64_t>(frame)) {
        base_frame = static_cast<int32_t>(frame);
    }
}

// Records one entry for each computer or human slot. The army's value is summed in a single walk
// over the units beforehand, which avoids walking the list again for each player.
void take_sample(uint32_t frame) {
    int64_t value[kStatsRingSlots] = {};
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner < kStatsRingSlots && counts_as_army(u)) {
            value[u->owner] += type_cost(u->unit_type);
        }
    }
    StatsSample sample;
    sample.frame = frame;
    for (int s = 0; s < ring_slots(); ++s) {
        const PlayerSlot* slot = get_player_slot(player_slots, s);
        if (s == 11 || slot == nullptr || (slot->type != 1 && slot->type != 2)) {
            continue;
        }
        int32_t minerals = 0;
        int32_t gas      = 0;
        player_income_per_minute(s, frame, &minerals, &gas);
        StatsSampleEntry e;
        e.slot      = s;
        // Supply is counted in half-units and rounded up, so 3 halves are shown as 2. A race above
        // 2 is looked up as 1.
        e.supply    = (player_supply_used(slot->race > 2 ? 1 : slot->race, s) + 1) / 2;
        e.income    = saturate(static_cast<int64_t>(minerals) + gas);
        e.armyValue = saturate(value[s]);
        e.valueLost = saturate(value_lost_by(s));
        sample.entries.push_back(e);
    }
    store.samples.push_back(std::move(sample));
    if (store.samples.size() > kStatsMaxSamples) {
        size_t kept = 0;
        for (size_t i = 0; i < store.samples.size(); i += 2) {
            store.samples[kept++] = std::move(store.samples[i]);
        }
        store.samples.resize(kept);
        // The wider interval, 96 after 48 and then 192, applies to all later samples. Dropping
        // samples does not narrow it again; only reset_stats_stores does.
        store.sampleInterval *= 2;
    }
}

// Reads the army arrays, so fill_snapshot_stats must have refilled them for this slot first. The
// slot must be within kStatsRingSlots, since it is used as an index unchecked.
void fill_player(PortHudPlayerRow& row, uint32_t frame) {
    const int s    = row.slot;
    row.armySupply = saturate((army_supply[s] + 1) / 2);
    row.armyValue  = saturate(army_value[s]);
    player_income_per_minute(s, frame, &row.mineralsPerMinute, &row.gasPerMinute);
    player_loss_and_kill_totals(s, &row.unitsLost, &row.valueLost, &row.unitsKilled, &row.valueKilled);
    std::pair<int, int> mix[kStatsTypes];
    int                 n = 0;
    for (int t = 0; t < kStatsTypes; ++t) {
        if (army_mix[s][t] != 0) {
            // The negated count makes an ascending sort put the largest count first, with ties
            // going to the lower type: 5 of type 3 and 12 of type 7 sort as (-12, 7), (-5, 3).
            mix[n++] = {-static_cast<int>(army_mix[s][t]), t};
        }
    }
    std::sort(mix, mix + n);
    // Only the most numerous kinds fit in the row; readers must stop at mixCount.
    row.mixCount = std::min(n, kHudMixKinds);
    for (int i = 0; i < row.mixCount; ++i) {
        row.mixTypes[i]  = static_cast<uint16_t>(mix[i].second);
        row.mixCounts[i] = static_cast<uint16_t>(-mix[i].first);
    }
}

}  // namespace

const ResourceRing& stats_resource_ring() {
    return ring;
}

const StatsSampleStore& stats_sample_store() {
    return store;
}

int32_t stats_base_frame() {
    return base_frame;
}

// The metric numbers follow the order of the cases; an unknown one reads as 0.
int32_t stats_entry_metric(const StatsSampleEntry& e, int metric) {
    switch (metric) {
        case 0:
            return e.supply;
        case 1:
            return e.income;
        case 2:
            return e.armyValue;
        case 3:
            return e.valueLost;
        default:
            return 0;
    }
}

bool counts_as_army(const CUnit* u) {
    const int type = u->unit_type;
    // The type is checked before it indexes the flags table. Comparing the two masked bits with
    // kUnitCompleted demands a finished unit that is not a hallucination.
    if (type >= kStatsTypes || unit_is_dead(u) ||
        (u->status & (kUnitHallucination | kUnitCompleted)) != kUnitCompleted) {
        return false;
    }
    if ((units_dat.flags[type] & kNotArmyFlags) != 0) {
        return false;
    }
    return std::find(std::begin(kNotArmyTypes), std::end(kNotArmyTypes), type) == std::end(kNotArmyTypes);
}

// Gives the average income since a reference point, scaled to a minute. The totals are those of
// this moment, so frame must be the current frame. Both results stay 0 for a slot out of range or
// too short a span.
void player_income_per_minute(int slot, uint32_t frame, int32_t* minerals, int32_t* gas) {
    *minerals = 0;
    *gas      = 0;
    if (slot < 0 || slot >= kStatsRingSlots) {
        return;
    }
    // Used when no entry is old enough: the rate then runs from base_frame, with totals taken as
    // zero.
    int64_t ref_frame    = base_frame;
    int64_t ref_minerals = 0;
    int64_t ref_gas      = 0;
    for (int k = 0; k < ring.count; ++k) {
        const ResourceRingEntry& e = ring_newest(k);
        // The search goes from newest to oldest and stops at the first entry at least 1429 frames
        // old. At frame 2000, an entry of frame 576 is 1424 old and passed over, and 528, at 1472,
        // is taken; a gain of 1472 minerals since then gives 1429 per minute. The first test keeps
        // the unsigned subtraction from wrapping.
        if (e.frame <= frame && frame - e.frame > kFramesPerMinute - 1) {
            ref_frame    = e.frame;
            ref_minerals = e.totals[slot][0];
            ref_gas      = e.totals[slot][1];
            break;
        }
    }
    const int64_t difference = static_cast<int64_t>(frame) - ref_frame;
    if (difference < kShortestRate) {
        return;
    }
    const int64_t now_minerals = total_of(player_minerals_total, slot, false);
    const int64_t now_gas      = total_of(player_gas_total, slot, true);
    *minerals = static_cast<int32_t>((now_minerals * kFramesPerMinute - ref_minerals * kFramesPerMinute) /
                                     difference);
    *gas      = static_cast<int32_t>((now_gas * kFramesPerMinute - ref_gas * kFramesPerMinute) / difference);
}

// Sums over all counted types in 64 bits and caps only at the end. Killed units are valued by
// their own type's cost, like lost ones.
void player_loss_and_kill_totals(int slot, int32_t* units_lost, int32_t* value_lost, int32_t* units_killed,
                                 int32_t* value_killed) {
    int64_t lost = 0, lost_value = 0, killed = 0, killed_value = 0;
    for (int t = 0; t < kStatsTypes; ++t) {
        if (!counted_type(t)) {
            continue;
        }
        const uint32_t* l  = player_row_entry(player_unit_count_row(count_table_ref(kCountLost), t), slot);
        const uint32_t* k  = player_row_entry(player_unit_count_row(count_table_ref(kCountKilled), t), slot);
        const int64_t   nl = l != nullptr ? *l : 0;
        const int64_t   nk = k != nullptr ? *k : 0;
        lost += nl;
        killed += nk;
        lost_value += nl * type_cost(t);
        killed_value += nk * type_cost(t);
    }
    *units_lost   = saturate(lost);
    *value_lost   = saturate(lost_value);
    *units_killed = saturate(killed);
    *value_killed = saturate(killed_value);
}

// Needs the player rows, frame and replay and observer flags already set in the snapshot. The
// views are reported as hidden to anyone who is neither watching a replay nor observing.
void fill_snapshot_stats(PortHudSnapshot* s) {
    s->sideShown  = 0;
    s->popupShown = 0;
    s->statsPage  = stats_page();
    if (s->replay == 0 && s->observer == 0) {
        return;
    }
    s->sideShown  = stats_view_shown(0);
    s->popupShown = stats_view_shown(1);
    if (s->sideShown == 0 && s->popupShown == 0) {
        return;
    }
    std::fill(std::begin(army_supply), std::end(army_supply), 0);
    std::fill(std::begin(army_value), std::end(army_value), 0);
    for (int i = 0; i < s->player_count; ++i) {
        if (s->players[i].slot >= 0 && s->players[i].slot < kStatsRingSlots) {
            // Only listed players are cleared, because only their mixes are read afterwards.
            // Counts of other owners may linger, but are cleared before use once that owner is
            // listed.
            std::memset(army_mix[s->players[i].slot], 0, sizeof army_mix[0]);
        }
    }
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner >= kStatsRingSlots || !counts_as_army(u)) {
            continue;
        }
        army_supply[u->owner] += units_dat.supply_required[u->unit_type];
        army_value[u->owner] += type_cost(u->unit_type);
        uint16_t& count = army_mix[u->owner][u->unit_type];
        // Stops at 65535 instead of wrapping to 0, which would make the type vanish from the mix.
        count           = count == 0xFFFF ? count : static_cast<uint16_t>(count + 1);
    }
    for (int i = 0; i < s->player_count; ++i) {
        if (s->players[i].slot >= 0 && s->players[i].slot < kStatsRingSlots) {
            fill_player(s->players[i], s->frame);
        }
    }
}

void trim_stats_samples(uint32_t frame) {
    drop_after(frame);
}

void sample_stats_frame() {
    if (program_state != 3) {
        return;
    }
    const uint32_t frame = frame_counter;
    // Must come before the age tests below: once nothing recorded is later than frame, their
    // unsigned subtractions cannot wrap.
    drop_after(frame);
    if (ring.count == 0 || frame - ring_newest(0).frame > kRingStep - 1) {
        ResourceRingEntry& e = ring.entries[ring.next];
        // The place may hold an older entry; clearing it zeroes the slots that the loop below does
        // not reach.
        e                    = ResourceRingEntry{};
        e.frame              = frame;
        for (int s = 0; s < ring_slots(); ++s) {
            e.totals[s][0] = total_of(player_minerals_total, s, false);
            e.totals[s][1] = total_of(player_gas_total, s, true);
        }
        ring.next  = (ring.next + 1) % kStatsRingEntries;
        // Once the ring is full the count stays put and each new entry replaces the oldest.
        ring.count = std::min(ring.count + 1, kStatsRingEntries);
    }
    if (!replay_playing) {
        return;
    }
    // The first sample is taken at once, later ones only after sampleInterval frames. Repeated
    // calls on the same frame add nothing.
    if (!store.samples.empty() && frame - store.samples.back().frame < store.sampleInterval) {
        return;
    }
    take_sample(frame);
}

// Takes the current frame_counter as the new base, so the counter must already hold the new game's
// starting frame. The army arrays need no reset here, as they are cleared before each use.
void reset_stats_stores() {
    ring = ResourceRing{};
    store.samples.clear();
    store.sampleInterval = 48;
    base_frame           = static_cast<int32_t>(frame_counter);
}
