// The effect runs of a mod's orders: an order that types.json gives a list of effect blocks does not fire
// its weapon; each shot of a unit carrying it out starts a run, which carries out the order's blocks in
// order over one or more frames for that caster, its target and its place.
//
// The runs live in a fixed list of 256 (port/data/port_statuses.h), game state like the statuses on units;
// the statuses' frame steps them first thing every frame. A run keeps its units as ids and looks them up
// again each time as living units, so it never touches a dead one. Main thread only, inside the game's frame.
#pragma once

#include <cstdint>
#include <vector>

#include "port/data/port_statuses.h"

struct CUnit;

// Set while a fire block fires its weapon: that shot is the block's own and starts no run.
extern bool effect_block_firing;

// The most iterations one run takes in a frame; a longer run goes on in the next.
inline constexpr int32_t kEffectRunSteps = 4096;

// effect_block_queue_cast: true when the unit's current order has an effect list, so the shot is not fired;
// a run starts for it unless 256 are in flight, when the shot is swallowed.
bool effect_block_queue_cast(CUnit* unit);
// step_effect_runs: every run in the list once, in order; the runs that end leave it.
void step_effect_runs();
// step_effect_run: the run's next blocks, up to its wait or kEffectRunSteps iterations; false when it ends.
bool step_effect_run(PortEffectRun& run);
// run_effect_block: one block that is no wait or repeat, carried out for the run.
void run_effect_block(const PortEffectRun& run, const PortEffectBlock& block);
// effect_damage: whole points of the damage type, through the statuses' sums, shields and armour.
void effect_damage(CUnit* unit, int32_t amount, int damage_type, CUnit* attacker, int player);
// block_targets: the units a block acts on.
void block_targets(const PortEffectRun& run, const PortEffectBlock& block, std::vector<CUnit*>& out);
