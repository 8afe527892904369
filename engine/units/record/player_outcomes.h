// Each player slot's settled outcome in a game (victory, defeat, a departure) and whether the game's results
// were reported: the game's own saved state, which the victory code sets and the players' results read. It
// sits beside the per-player tables because a kill counts for the killer's score only while the killer's
// game goes on, which the outcome decides.
#pragma once

#include <cstdint>

// The codes of a slot's outcome byte, which the victory code sets: 0 none, 1 left, 2 defeat, 3 victory, 4
// held, 5 draw.
enum : uint8_t {
    kOutcomeNone    = 0,
    kOutcomeLeft    = 1,
    kOutcomeDefeat  = 2,
    kOutcomeVictory = 3,
    kOutcomeHeld    = 4,
    kOutcomeDraw    = 5
};
// Where the game keeps each slot's settled outcome (a byte per slot, kMaxPlayerSlots) and whether this game's
// results were reported: the game's own saved state, which the players' results read and write in place.
// The game places it at start.
struct PlayerOutcomeStore {
    uint8_t* outcomes = nullptr;
    bool*    reported = nullptr;
};
extern PlayerOutcomeStore player_outcome_store;
// The outcome byte of a slot 0..64 (null for any other number); the bytes of slots 8..64 are used only
// while extended players are on.
uint8_t* player_outcome_entry(int slot);
// clear_player_outcomes: every slot's outcome 0 (still playing).
void clear_player_outcomes();
// player_no_longer_counts: the player's game is over for the score: a slot of type 10 or 11, or a human or
// computer whose outcome says dropped (1) or defeated (2). False outside the slots and for the neutral 11.
bool player_no_longer_counts(int player);
