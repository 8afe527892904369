// One player slot summed up in 33 words: its resources, its 28 supply and score counters, and one hash of
// everything it owns and knows (its unit counts, techs and upgrades). The benchmark summary, the AI lab's
// results, the score screen's record, the trainer and the observation interface read it per player.
#pragma once

#include <cstdint>

inline constexpr int kPlayerDigestWords = 33;

// get_player_digest: fills out; all 33 words stay 0 for a slot below 0 or not below the slot count (65 with
// extended players, else 12).
void get_player_digest(int slot, uint32_t out[kPlayerDigestWords]);
