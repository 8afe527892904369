/*
 * Connects player colours and player-dependent capacities to the engine: a listener copies each
 * chosen slot colour into the drawing tables, a call table supplies the picture loader, and one
 * routine derives the engine's limits from the current game's settings.
 */
#include "game/game_players.h"

#include <cstring>

#include "base/engine_capacities.h"
#include "base/fatal_error.h"
#include "base/gamedata.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_players.h"
#include "sprites/gamepics.h"
#include "svc/svc_unit_parts.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "world/map_state.h"

namespace {

void load_picture(const char* name, uint8_t* out, size_t size) {
    int32_t width  = 0;
    int32_t height = 0;
    load_pcx_fatal(name, nullptr, out, static_cast<uint32_t>(size), &width, &height);
    // A picture with fewer pixels than the buffer is fatal, as part of the buffer would stay
    // unfilled.
    if (static_cast<size_t>(width) * static_cast<size_t>(height) < size) {
        fatal_error_code(name, kGameDataWrongLength);
    }
}

// The comma expression registers the listener during static initialisation; the constant itself is
// never read.
[[maybe_unused]] const bool kSlotColoursHeard =
    (slot_colour_chosen.listen(SlotColourChosenPlace::tables,
                               [](const SlotColourChosen& e, void*) {
                                   std::memcpy(player_color_ramp_entry(player_color_ramps, e.slot), e.ramp,
                                               8);
                                   *player_color_entry(player_minimap_colors, e.slot) = e.minimap;
                               }),
     true);

}  // namespace

const PlayerColourCalls player_colour_calls = {load_picture};

void size_engine_for_players() {
    UnitCapacityInputs in;
    in.extended_game = game_is_extended();
    in.own_rules     = program_rules_apply();
    // Restoring a save counts as playing back, just like a replay.
    in.playing_back  = replay_playing || saved_game_restoring;
    // Without mutators, both fields keep the struct's defaults.
    if (game_mutators_on()) {
        in.mutator_units  = game_mutators().units;
        in.mutator_supply = game_mutators().supply;
    }
    engine_capacities = extended_capacities(unit_capacity(in), in.extended_game);
}
