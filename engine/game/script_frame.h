// The mod's scripts in a running game: once a simulation frame, after the units, bullets, flingies and
// thingies have stepped, the game's start, tick and director hooks, the units' own hooks and the events the
// engine queued run in a fixed order, so that every copy of the game runs the same hooks on the same frame.
#pragma once

#include <cstdint>
#include <string>

#include "port/data/port_script_state.h"

// scripts_frame: the scripts' work of one simulation frame; nothing while the scripts are off.
void scripts_frame();
// scripts_flush_events
// Runs the queued events in order, reading the count anew after each, so events queued by their hooks run
// in the same flush; then the queue and the table of the dead units' values are emptied.
void scripts_flush_events();
// scripts_dispatch_event: the hook of one event, by its kind.
void scripts_dispatch_event(const ScriptEvent& event);
// scripts_game_director: the director hook with the counts of the mode's own player (zeros without one).
void scripts_game_director();
// scripts_block_script: an effect block's script function, called with its caster, target and place.
void scripts_block_script(const char* function, uint32_t caster, uint32_t target, int32_t x, int32_t y,
                          int32_t order, int32_t player);
// scripts_status_on_end: a status's on_end function, called with the unit it left and the status's key when
// it ends; what the function gives back is not read. Nothing while the scripts are off or without a unit.
struct CUnit;
void scripts_status_on_end(CUnit* unit, const std::string& hook, const std::string& status);
// scripts_unit_tick: a living unit's hooks of the frame: on_made once, its tick every period, its toggles'
// drains and charges' recharges, autocast, and for a computer's or the mode's unit its brain and casts.
void scripts_unit_tick(CUnit* unit);
