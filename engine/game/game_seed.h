// The seed of a new game. Tools that run inside the process (test harnesses, recorders) may fix it for
// every following game, so that their runs repeat; a launch option may fix it too; otherwise the caller's
// default (the current time) makes each game different.
#pragma once

#include <cstdint>

/*
==========
choose_game_seed

In order: the seed a tool fixed through observe_set_seed; the trainer's session's seed; when "--seed" is
empty, a benchmark run's seed, else the default; otherwise "--seed" read as an unsigned number whose base
its prefix gives ("0x" hexadecimal, a leading "0" octal, else decimal).
==========
*/
uint32_t choose_game_seed(uint32_t default_seed);
// choose_game_seed_for: the same with the given "--seed" text in place of the launch option's.
uint32_t choose_game_seed_for(const char* seed_option, uint32_t default_seed);

// observe_set_seed: fixes the seed of every following game for the life of the process.
void observe_set_seed(uint32_t seed);
