// What the game's set-up uses of the trainer.
#pragma once

#include <cstdint>

// trainer_fixed_seed: true with the seed when the trainer's session fixes the seed of its games.
bool trainer_fixed_seed(uint32_t* seed);

// The trainer's screen layer: no session runs, so it is never active, keeps the view, draws nothing and
// takes no input.
bool layer_trainer_active();
void layer_trainer_view(float window_w, float window_h, float* x, float* y, float* w, float* h);
bool layer_trainer_draw(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
bool layer_trainer_message(uint32_t message, uint64_t wparam, int64_t lparam);
bool layer_trainer_key(uint32_t virtual_key, bool down, bool repeat);
bool layer_trainer_pointer(float x, float y);
