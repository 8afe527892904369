// Leaderboards: the one ranking a map's triggers may show, of the competitors by a unit count, resources,
// kills or score, or by how far each is from a goal. The leaderboard actions choose what is ranked; the
// ranking is recomputed every 16 logic frames into a table of one entry per slot, which the console's
// status list draws.
//
// The sort is stable: entries with equal values keep slot order, so every peer and every reader of the
// table's memory sees the same rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/victory.h"

struct Leaderboard {
    uint32_t kind;  // the action id that chose it: 17..21, 33..37 or 40; 0 none
    uint16_t unit;  // unit type, resource kind or score kind
    uint32_t goal;
    uint32_t text;      // map string of the title
    uint8_t  location;  // 0-based location of kinds 18 and 34
    uint8_t  show_computers;
};

struct LeaderboardEntry {
    int32_t  player;  // -1 empty
    uint32_t value;
};
static_assert(sizeof(LeaderboardEntry) == 8);

extern Leaderboard leaderboard;

// leaderboard_table: the ranking, leaderboard_size bytes: 8 entries (64 bytes) in classic games, 65 (520)
// with extended players.
LeaderboardEntry* leaderboard_table();
size_t            leaderboard_size();

// reset_leaderboard: a new game's leaderboard: unless a saved game is being restored, computers shown and
// no kind or goal; the table always filled with bytes 0xFF.
void reset_leaderboard(bool restoring);
// request_leaderboard_update: the next recomputation comes at most two logic frames later.
void request_leaderboard_update();
// update_leaderboard: rebuilds the table from scratch for the current kind.
void update_leaderboard();

// The leaderboard actions. action_leaderboard_choose is every kind that copies its action's kind, unit, goal
// and text (17, 19..21, 33, 35..37); action_leaderboard_choose_at those with a location (18, 34), which
// change nothing for location 0. Each requests a recomputation and finishes.
int action_leaderboard_choose(TriggerAction* a);
int action_leaderboard_choose_at(TriggerAction* a);
int action_leaderboard_computer_players(TriggerAction* a);
int action_leaderboard_greed(TriggerAction* a);
