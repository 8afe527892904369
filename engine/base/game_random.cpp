#include "base/game_random.h"

#include <cstddef>

#include "base/state_regions.h"

GameRandomState game_random_state = {};

namespace {

// The classic linear congruential step; its constants are part of every recorded game and cannot change.
uint32_t step_state() {
    game_random_state.state = game_random_state.state * 22695477u + 1u;
    return (game_random_state.state >> 16) & 0x7FFFu;
}

void count_draw(uint8_t id) {
    ++game_random_state.draw_count;
    ++game_random_state.call_counts[id];
}

}  // namespace

int game_random(uint8_t id) {
    if (game_random_state.enabled == 0) {
        return 0;
    }
    count_draw(id);
    return static_cast<int>(step_state());
}

int game_random_range(int low, int high, uint8_t id) {
    if (game_random_state.enabled == 0) {
        return low;
    }
    count_draw(id);
    uint32_t r    = step_state();
    uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    return static_cast<int>(static_cast<uint32_t>(low) + ((r * span) >> 15));
}

bool enable_game_random(bool on) {
    bool previous             = game_random_state.enabled != 0;
    game_random_state.enabled = on ? 1 : 0;
    return previous;
}

void seed_game_random(uint32_t value) {
    game_random_state.state      = value;
    game_random_state.draw_count = 0;
    for (int32_t& count : game_random_state.call_counts) {
        count = 0;
    }
}

uint32_t get_random_state() {
    return game_random_state.state;
}

int32_t get_random_draw_count() {
    return game_random_state.draw_count;
}

int32_t get_random_call_count(uint8_t id) {
    return game_random_state.call_counts[id];
}

int32_t get_game_seed() {
    return game_random_state.game_seed;
}

void set_game_seed(int32_t value) {
    game_random_state.game_seed = value;
}

namespace {

// The generator's state and counts are game state; whether it may draw belongs to the code that runs now.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(
    &game_random_state.state, sizeof(GameRandomState) - offsetof(GameRandomState, state));

}  // namespace
