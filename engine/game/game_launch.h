// A game to start as a set-up screen describes it, and its hand-over to the coming game's set-up record.
//
// The launch holds whole numbers only, end to end: the set-up's team shades and custom colours are already
// RGB words here, so the record (and the replay made from it) holds exactly what the set-up chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_mutators.h"

// One player of the coming game, in player order (player 0 the local seat).
struct PortLaunchPlayer {
    int32_t race       = 6;    // 0 Skor, 1 Velkar, 2 Aurelic, 6 random; 256 + n a mod's race n (1-based)
    int32_t colour     = -1;   // player colour 0..64; -1 none
    int32_t colour_rgb = 0;    // 0xRRGGBB used instead of the colour; 0 none
    int32_t team       = 0;    // 1-based; 0 no team
    int32_t level      = -1;   // the computer's level 0..10; -1 the game's own
    int32_t start      = -1;   // the map's start location; -1 the game draws one
    int32_t handicap   = 100;  // percent
};

struct PortGameLaunch {
    std::string  map_path;
    std::string  map_title;
    std::string  title;
    uint32_t     game_type     = 0;  // type + sub-type × 256 + low byte of the sub-value × 65536
    uint8_t      melee         = 1;
    uint8_t      per_player    = 0;  // colours and starts apply per player
    uint32_t     speed         = 6;
    uint8_t      program_rules = 0;
    PortMutators mutators{};
    std::vector<PortLaunchPlayer> players;
    uint8_t                       watched      = 0;  // computers only, watched with the replay's controls
    uint32_t                      watch_factor = 1;
};

// game_launch_free: the launch's texts and players released; it reads as a new launch after.
void game_launch_free(PortGameLaunch* launch);

// race_byte: the engine's race of a launch race: the race itself below 256, a mod race's base race (random
// when the mod has no such race).
uint8_t race_byte(int32_t race);

// apply_launch: the launch written into the coming game's set-up record: per player its team (above 0),
// computer level (0 or above; player 0's only when watched), handicap (below 100), start (0 or above), and
// its RGB colour or else, past player 0 with per-player options, its colour; player 0's colour with
// per-player options; the local player's mod race; the mutators when not the classic ones; for a melee
// template the mod races of players 1 to 7 and the races of players 8 on; and the rules choice.
void apply_launch(const PortGameLaunch& launch);

// melee_computer_races: the engine's chosen races of a melee game marked as chosen: none for every
// opponent, then the local seat takes player 0's race and opponents 1 to 7 the races of players 1 to 7
// (a mod race by its base race); players 8 on are the extra computers the game's start seats in the
// extended slots.
void melee_computer_races(const PortGameLaunch& launch);
