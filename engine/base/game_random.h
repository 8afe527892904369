// The synced random generator: the only source of chance in game logic.
//
// Every copy of a lock-step game must draw the same numbers in the same order, so the generator's state is
// part of the game state (the state hash, replays and saved games carry it). Draws advance it only while the
// engine has switched it on around the simulation; anywhere else (drawing, menus, sound) a draw returns a
// fixed value and leaves the state alone, so nothing outside the lock-step can disturb it. Each call site
// passes its own id so that a desync can be traced to the caller whose draw count differs.
#pragma once

#include <cstdint>

// Number of call-site ids; ids are bytes.
inline constexpr int kGameRandomCallerCount = 256;

struct GameRandomState {
    int32_t  enabled;
    uint32_t state;
    int32_t  draw_count;
    int32_t  call_counts[kGameRandomCallerCount];
    int32_t  game_seed;
};

extern GameRandomState game_random_state;

// game_random: returns 0..32767 and counts the draw under the caller id; 0 and no change while switched off.
int game_random(uint8_t id);

// game_random_range: returns a number in low..high (low itself while switched off). The product is taken in
// 32-bit unsigned arithmetic as the classic code does; callers keep their spans small.
int game_random_range(int low, int high, uint8_t id);

// enable_game_random: sets the switch; returns the previous one so that callers can put it back.
bool enable_game_random(bool on);

// seed_game_random: starts a game's sequence; clears the draw counts.
void seed_game_random(uint32_t value);

uint32_t get_random_state();
int32_t  get_random_draw_count();
int32_t  get_random_call_count(uint8_t id);
int32_t  get_game_seed();
void     set_game_seed(int32_t value);
