// What the start-up uses of the HUD designs.
#pragma once

#include <string>
#include <vector>

// The `--hud-check` tool mode over the words after it; the exit code.
int run_hud_check(const std::vector<std::string>& words);

// prepare_game_hud: whether a HUD design plays in the game the console is set up for. Before the designs
// exist no design can be chosen, so the answer is the one the design "classic" gives: false, the classic
// console stays.
bool prepare_game_hud();
// set_hud_decision_for_test: tests give the decision through this (null: the program's own answer again).
void set_hud_decision_for_test(bool (*decision)());
