// Staging and launching attacks: a computer player attacks with the army its scripts list in its attack
// force (SAI_Banker.h). Before it attacks it stages: it marks the map's regions by who holds them, picks an
// enemy frontier region as the target and a region of its own territory a few region steps away as the
// staging region, whose captain gathers the army (state 8). The captain sweep (TAI_Captain.h) launches the
// army once it is complete or the attack timer runs out.
//
// This file also holds the tests the scripts make about attacks and enemy rushes, the all-out attack that
// follows the periodic comparison of army strengths, and the charge of every unit at its nearest enemy.
//
// The search marks one byte per region slot of the pathing's region capacity, and every walk over regions
// covers the whole region count of the map, so a map with more regions than the classic 2,500 is searched
// whole. Random draws: use id 40 picks among staging candidates, id 54 picks the list a charge starts in.
#pragma once

#include <cstdint>
#include <vector>

#include "ai/SAI_Banker.h"

struct AiCaptain;
struct CUnit;

// Region marks of one staging search.
enum AttackMark : uint8_t {
    kMarkNone          = 0,  // not reached yet
    kMarkEnemy         = 1,  // holds an enemy building or armed enemy unit, not yet met by the territory
    kMarkEnemyReached  = 2,  // an enemy region just reached (only inside one growth step)
    kMarkFrontier      = 3,  // an enemy region next to the player's territory: the attack targets
    kMarkNearFrontier  = 4,  // a free region next to the frontier (not grown from)
    kMarkOwn           = 5,  // holds one of the player's units (its buildings only, when it has any)
    kMarkReachableFree = 6,  // a free region reached from the player's territory
};

// The end of the list missing_attack_units fills, and the type a matched (or lost) entry becomes.
inline constexpr uint16_t kAttackListEnd      = 0xFFFF;
inline constexpr uint16_t kAttackEntryMatched = 228;

/*
==========
prepare_attack

Stages an attack for the player from (x, y), the point the script or the first unit stands for. Returns 0
when an attack is staged or still being staged, 1 when none could be. With a second pass an army that is
not all air tries the air-only rings too, and a failure then blocks staging until the player's next town
step (the attack pause).
==========
*/
int prepare_attack(int player, int32_t x, int32_t y, int restamp, int second_pass);

// mark_attack_regions: the marks of a staging search for the player (sized by the region capacity).
std::vector<uint8_t> mark_attack_regions(int player);

// rate_attack_region: for a frontier region T, its staging region + 1 by the rings of region steps around
// it (pass 0 keeps 3 steps away at least), or 0.
int rate_attack_region(int player, int region, const std::vector<uint8_t>& marks, int32_t x, int32_t y,
                       int pass, bool air_only);

// choose_attack_region: picks one of the rated targets, makes its staging captain gather (state 8) and
// returns 1; 0 when no region rates.
int choose_attack_region(int player, const std::vector<uint8_t>& marks, int32_t x, int32_t y, int pass,
                         bool air_only, bool restamp);

// attack_force_stronger: an attack could be staged and the listed army outweighs, against air or against
// ground, the enemies within 1,024 pixels of its target.
bool attack_force_stronger(int player, int32_t x, int32_t y);

// check_enemy_rush: stages a test attack to find the enemy nearest its target, clears it again, and answers
// whether that enemy's completed army matches the pattern (0..13; any other is false).
bool check_enemy_rush(int player, int pattern, int32_t x, int32_t y);

/*
==========
missing_attack_units

Copies the player's attack force as unit types into out (kAttackListEnd after the last entry) and strikes
off, by setting it to kAttackEntryMatched, one equal entry per unit that fills it: a completed soldier of the
captain, or (unless completed only) a unit still in production, an egg counting as what it makes. Entries
lost in battle read as matched. Returns the number of entries left below kAttackEntryMatched.
==========
*/
int missing_attack_units(const AiCaptain* captain, bool completed_only, uint16_t out[kAiAttackForceSize]);

// has_transport_means: the player has completed transports (types 69 or 11, or type 42 with upgrade 24).
bool has_transport_means(int player);

// attack_under_way: some captain of the player attacks, stages or assaults (states 1, 2, 8, 9).
bool attack_under_way(int player);

// clear_staging_captains: every staging captain of the player becomes idle at once (its counts kept).
void clear_staging_captains(int player);

// send_army_to_attack: all, every unit of the player charges its nearest enemy; else every free unit joins
// a newly staged attack (not while the army countdown runs).
void send_army_to_attack(int player, int all);

// charge_nearest_enemy: a unit that reacts to attacks (or is burrowed) leaves the AI and attacks the nearest
// enemy it can hit: of its target's list from the target on when it has one, else of every hostile player's
// list, the draw naming the list the search starts in (moves to it when it has no weapon).
void charge_nearest_enemy(CUnit* unit);

// compare_army_strengths: after 360 game seconds, in games where no player follows its scripts closely,
// marks the computer players stronger than every hostile group and starts the all-out attack of those
// whose allied army outweighs twice everything hostile to them.
void compare_army_strengths();
