// The game-state block of a saved game (saveload_state.cpp): the plain game state outside the object tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameRandomState;

struct SavedStateField {
    void*  data;
    size_t size;
};

// game_state_fields: the block's fields in file order.
std::vector<SavedStateField> game_state_fields();
size_t                       game_state_block_size();
// capture_game_state_block: the running game's block.
std::vector<uint8_t> capture_game_state_block();
// check_game_state_block: false, with the reason, for a block that may not be applied: of another size, an
// impossible map size or tileset, another expansion flag, a yes/no byte that is neither, a map path without
// its end.
bool check_game_state_block(const std::vector<uint8_t>& block, std::string* error);
// apply_game_state_block: a checked block into the globals, the map size and tileset set from it.
void apply_game_state_block(const std::vector<uint8_t>& block);
// restored_random_counts: the synced generator's counts and seed of the block last applied, which the
// restore's end puts back after the set-up has seeded the generator.
const GameRandomState& restored_random_counts();
// restored_real_seconds: the game clock's seconds the block last applied kept, which the restored game's
// clock carries on from.
uint32_t restored_real_seconds();
