// The game's mutator set: the one set that holds for the current game, fixed at its start, and the hooks the
// engine asks it through.
//
// At every game start log_game_mutators fixes the set, whether mutators are in force (game_mutators_on) and
// the revision of the rules by which the set is applied. A new game takes the room match's set (in a
// multiplayer game that has one) or the set-up's set; a replay played back or a saved game loaded takes only
// the set it recorded, with its revision, so that it plays the game that was recorded hash for hash. The
// hooks run inside the deterministic simulation: nothing but the start's rule may change what they answer.
//
// Every hook is meaningful only while game_mutators_on; the engine's callers test that flag first, so that a
// game without mutators never consults a value of the set.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "port/data/port_mutators.h"

// --- the game's set ---------------------------------------------------------------------------------------
// game_mutators: the current game's set (classic in a game without mutators); after a game, its set until
// the next game's start.
const PortMutators& game_mutators();
// game_mutators_on: the game's set differs from the classic set.
bool game_mutators_on();
// mutators_revision: the rules revision the set is applied by: kMutatorsNewRevision for a new game, the
// recorded one (0 without a record) for a replay or a saved game.
int32_t mutators_revision();

// coming_game_has_mutators: for the rules decision of a new game: in a multiplayer game with a room match's
// set, whether that set is not classic; otherwise whether the set-up's set is chosen and not classic.
bool coming_game_has_mutators(bool multiplayer);

// log_game_mutators: fixes the game's set, the flag and the revision from the rules flags word of the game
// being set up, and logs "a game new: ..." or "a game played back or loaded: ..." when the word's mutators
// bit is set. The room match's set serves this one game.
void log_game_mutators(bool played_back_or_loaded, bool multiplayer, uint32_t rules_flags);

// write_game_mutators_record: the 64-byte record of the game's set and revision.
void write_game_mutators_record(uint8_t* out);

// --- the hooks --------------------------------------------------------------------------------------------
// mutator_start_resources: false when the start is the classic 50 minerals and no gas (or mutators are
// off); else true with the minerals and gas every player starts with.
bool mutator_start_resources(int32_t* minerals, int32_t* gas);
// mutator_start_workers: the workers placed for each player.
int mutator_start_workers();
// mutator_supply_cap: each race's supply maximum in halves; 16,777,216 for no cap.
int32_t mutator_supply_cap();
// boosted_supply: the supply, in halves, that a provider of `supply` halves gives under the boost. From
// revision 1 on a boosted provider gives whole supply (an even count, never less than unboosted).
int32_t boosted_supply(int32_t supply);
// mutator_resource_amount: what a new resource of `amount` holds under the minerals or gas percentage; an
// amount of 0 and the percentages 0 (endless) and 100 leave it as it is; others within 1..65,535.
uint16_t mutator_resource_amount(uint32_t amount, bool is_gas);
// resource_is_endless: the minerals (or gas) percentage is 0: a trip takes nothing from the field.
bool resource_is_endless(bool is_gas);
// mutator_tech: 0 normal, 1 everything researched, 2 no upgrades, 3 neither upgrades nor research.
int mutator_tech();

// scale_mutator_time: a build, research or upgrade time under the build percentage: 0 stays 0, the rest is
// held within 1..65,535.
uint16_t scale_mutator_time(uint16_t time, int32_t build);
