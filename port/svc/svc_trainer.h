// What the game's set-up uses of the trainer.
#pragma once

#include <cstdint>

// trainer_fixed_seed: true with the seed when the trainer's session fixes the seed of its games.
bool trainer_fixed_seed(uint32_t* seed);
