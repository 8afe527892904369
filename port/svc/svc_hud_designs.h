// What the start-up uses of the HUD designs.
#pragma once

#include <string>
#include <vector>

// The `--hud-check` tool mode over the words after it; the exit code.
int run_hud_check(const std::vector<std::string>& words);
