/*
 * Trigger actions store their choice in the shared leaderboard record and set a countdown in
 * victory_state; they never touch the ranking themselves. A later update_leaderboard call reads
 * that record, empties the table, refreshes unit counts where the kind ranks units, fills one
 * entry per ranked competitor and sorts. Plain kinds store a value, while goal kinds add up
 * shortfalls, so they depend on the table having been zeroed first.
 */
#include "game/leaderboard.h"

#include <algorithm>
#include <cstring>

#include "ai/Teams.h"
#include "base/player_slot.h"
#include "game/trigcond.h"
#include "game/victory_state.h"

Leaderboard leaderboard = {0, 0, 0, 0, 0, 1};

namespace {

LeaderboardEntry table[kMaxPlayerSlots];

int table_entries() {
    return trigger_player_count();
}

// What a competitor is ranked by, for one slot.
using SlotValue = uint32_t (*)(uint32_t slot_value, uint32_t what);

uint32_t unit_count_of(uint32_t slot_value, uint32_t unit) {
    return unit_count_for_player(slot_value, unit, true);
}

// The competitors ranked: humans always, computers while they are shown.
template <class Visit>
void for_each_ranked(Visit visit) {
    // The loop ends when the iterator gives an index at or past the table size, which also keeps
    // table[c] within the active entries.
    int32_t cursor = 0;
    for (int c = first_competitor(&cursor); c < table_entries(); c = next_competitor(&cursor)) {
        const PlayerSlot* slot = get_player_slot(player_slots, c);
        if (slot != nullptr && (slot->type == kSlotHumanOccupied || leaderboard.show_computers == 1)) {
            visit(c, static_cast<uint32_t>(c) | kConcreteSlotBit);
        }
    }
}

// Entries are overwritten, so a second call in the same update would replace the first result,
// unlike goal_collect.
void collect(SlotValue value_of, uint32_t what) {
    for_each_ranked([&](int c, uint32_t slot_value) { table[c] = {c, value_of(slot_value, what)}; });
}

// Goal-collect adds what each competitor still lacks of the goal, so several calls add up their remainders.
void goal_collect(SlotValue value_of, uint32_t what) {
    for_each_ranked([&](int c, uint32_t slot_value) {
        // A value at or above the goal adds 0, which keeps the unsigned subtraction from wrapping
        // and stops a surplus in one part from offsetting another. With goal 1000, 600 of one
        // resource and 1200 of the other give 400 + 0 = 400.
        const uint32_t value = value_of(slot_value, what);
        table[c].player      = c;
        table[c].value += value < leaderboard.goal ? leaderboard.goal - value : 0;
    });
}

// Kinds 0, 3 and 6 are composites, and each part is measured against the full goal rather than
// their sum. For kind 3 with goal 100, scores of 150 and 30 leave 0 + 70 = 70, although together
// they exceed 100.
void goal_collect_scores(uint32_t kind) {
    switch (kind) {
        case 0:
            for (uint32_t part : {7u, 1u, 2u, 4u, 5u}) {
                goal_collect(score_for_player, part);
            }
            break;
        case 3:
            goal_collect(score_for_player, 1);
            goal_collect(score_for_player, 2);
            break;
        case 6:
            goal_collect(score_for_player, 4);
            goal_collect(score_for_player, 5);
            break;
        default:
            goal_collect(score_for_player, kind);
            break;
    }
}

void goal_collect_greed() {
    goal_collect(resources_for_player, 0);
    goal_collect(resources_for_player, 1);
}

// Kinds 17..21 rank the largest value first, the goal kinds the nearest to the goal; empty entries last.
void sort_table(bool largest_first) {
    std::stable_sort(table, table + table_entries(),
                     [largest_first](const LeaderboardEntry& a, const LeaderboardEntry& b) {
                         // Occupancy is compared before value because an empty entry holds 0,
                         // which would otherwise rank first on a goal board as if the goal were
                         // reached.
                         if ((a.player < 0) != (b.player < 0)) {
                             return b.player < 0;
                         }
                         if (a.player < 0) {
                             return false;
                         }
                         return largest_first ? a.value > b.value : a.value < b.value;
                     });
}

// The fields every kind but 32 and 40 copies from its action.
int choose_kind(const TriggerAction* a) {
    leaderboard.kind = a->type;
    leaderboard.unit = a->unit;
    leaderboard.goal = a->number;
    leaderboard.text = a->text;
    return 1;
}

// A negative index leaves the whole previous choice in place, yet 1 is still returned, so the
// action finishes.
int choose_kind_at(const TriggerAction* a) {
    const int index = trigger_location_index(a->location);
    if (index < 0) {
        return 1;
    }
    leaderboard.location = static_cast<uint8_t>(index);
    return choose_kind(a);
}

}  // namespace

LeaderboardEntry* leaderboard_table() {
    return table;
}

size_t leaderboard_size() {
    return static_cast<size_t>(table_entries()) * sizeof(LeaderboardEntry);
}

// The 0xFF fill makes each player -1 but each value 0xFFFFFFFF, so this is no starting point for
// goal sums; update_leaderboard does its own fill with zeros.
void reset_leaderboard(bool restoring) {
    if (!restoring) {
        leaderboard.show_computers = 1;
        leaderboard.kind           = 0;
        leaderboard.goal           = 0;
    }
    std::memset(table, 0xFF, sizeof(table));
}

void request_leaderboard_update() {
    victory_state.leaderboard_countdown = 1;
}

void update_leaderboard() {
    // All slots are cleared, not just the active ones, so competitors no longer ranked, such as
    // computers just hidden, leave no old row behind.
    std::fill(table, table + kMaxPlayerSlots, LeaderboardEntry{-1, 0});
    const uint32_t unit = leaderboard.unit;
    switch (leaderboard.kind) {
        case 17:
            snapshot_unit_counts();
            collect(unit_count_of, unit);
            break;
        case 18:
            // Counting has to come before collect, since unit_count_of takes no location and can
            // only read the counts prepared here.
            count_units_in_location(leaderboard.location);
            collect(unit_count_of, unit);
            break;
        case 19:
            collect(resources_for_player, unit);
            break;
        case 20:
            collect(kills_for_player, unit);
            break;
        case 21:
            collect(score_for_player, unit);
            break;
        case 33:
            snapshot_unit_counts();
            goal_collect(unit_count_of, unit);
            break;
        case 34:
            count_units_in_location(leaderboard.location);
            goal_collect(unit_count_of, unit);
            break;
        case 35:
            if (unit == 2) {
                goal_collect_greed();
            } else {
                goal_collect(resources_for_player, unit);
            }
            break;
        case 36:
            goal_collect(kills_for_player, unit);
            break;
        case 37:
            goal_collect_scores(unit);
            break;
        case 40:
            goal_collect_greed();
            break;
        // Kind 0 and unknown kinds leave the table empty.
        default:
            return;
    }
    // Only 17..21 among the kinds reaching this point are at most 21, so 33..37 and 40 sort by
    // smallest shortfall.
    sort_table(leaderboard.kind <= 21);
}

int action_leaderboard_choose(TriggerAction* a) {
    request_leaderboard_update();
    return choose_kind(a);
}

int action_leaderboard_choose_at(TriggerAction* a) {
    request_leaderboard_update();
    return choose_kind_at(a);
}

// Modifier 4 shows computers, 5 hides them and 6 toggles; any other value keeps the setting but
// still requests an update.
int action_leaderboard_computer_players(TriggerAction* a) {
    request_leaderboard_update();
    switch (a->modifier) {
        case 4:
            leaderboard.show_computers = 1;
            break;
        case 5:
            leaderboard.show_computers = 0;
            break;
        case 6:
            leaderboard.show_computers = leaderboard.show_computers == 0 ? 1 : 0;
            break;
        default:
            break;
    }
    return 1;
}

int action_leaderboard_greed(TriggerAction* a) {
    request_leaderboard_update();
    leaderboard.kind = 40;
    // The goal applies to each of the two resources separately; the title text is left as it was.
    leaderboard.goal = a->number;
    leaderboard.unit = 2;
    return 1;
}
