/*
 * Writes the game's mutator set into the engine's tables after a map has loaded: scaled times,
 * finished research and lifted fog. apply_mutators picks the rich bases, stops if mutators are
 * off, then scales the times, and only for a new game goes on to research and fog. Times are
 * rewritten in place, so a second pass over the same rows would scale them twice; the saved-game
 * flag prevents that for the classic rows. apply_fog_mutator can also be called alone and tests
 * its own conditions.
 */
#include "game/apply_mutators.h"

#include "game/game_rich_bases.h"

#include <algorithm>
#include <cstdint>

#include "port/base/port_log.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_players.h"
#include "port/game/port_vision.h"
#include "units/economy/CUnitResearch.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

// The ids the classic tables reserve and no row of theirs uses; a mod's rows start past them.
constexpr int kReservedUnitFirst = 228;
// Unit ids 228..255 are skipped as a block, while upgrades and techs have a single reserved id, so
// their added rows start at 62 and 45.
constexpr int kModUnitFirst      = 256;
constexpr int kReservedUpgrade   = 61;
constexpr int kReservedTech      = 44;

constexpr int kClassicPlayers = 12;

// Works on [first, end) in place; a range with end at or below first does nothing.
void scale_column(uint16_t* column, int first, int end, int32_t build) {
    for (int i = first; i < end; ++i) {
        column[i] = scale_mutator_time(column[i], build);
    }
}

// The build, research and upgrade times: the classic rows (unless a save brought them back scaled) and a
// mod's rows, never the reserved ids between them.
void scale_times(bool saved_game, int32_t build) {
    // The counts are cut to the room of the tables, so no loop below runs past a column.
    const int units    = std::min(unit_type_count_value, kUnitTypeRoom);
    const int upgrades = std::min(upgrade_count_value, kUpgradeRoom);
    const int techs    = std::min(tech_count_value, kTechRoom);
    if (!saved_game) {
        scale_column(units_dat.build_time, 0, std::min(units, kReservedUnitFirst), build);
        scale_column(upgrades_dat.time_base, 0, std::min(upgrades, kReservedUpgrade), build);
        scale_column(upgrades_dat.time_factor, 0, std::min(upgrades, kReservedUpgrade), build);
        scale_column(tech_dat.research_time, 0, std::min(techs, kReservedTech), build);
    }
    // With 228 unit types the range 256..228 is empty, so a game without added rows needs no test
    // here.
    scale_column(units_dat.build_time, kModUnitFirst, units, build);
    scale_column(upgrades_dat.time_base, kReservedUpgrade + 1, upgrades, build);
    scale_column(upgrades_dat.time_factor, kReservedUpgrade + 1, upgrades, build);
    scale_column(tech_dat.research_time, kReservedTech + 1, techs, build);
}

int players_in_use() {
    return extended_players_enabled ? extended_slot_count() : kClassicPlayers;
}

// Everything researched: each tech the player may research, each upgrade at the player's maximum, and the
// player's units given what the raised upgrades change of them.
void research_everything() {
    const int techs    = std::min(tech_count_value, kTechRoom);
    const int upgrades = std::min(upgrade_count_value, kUpgradeRoom);
    for (int player = 0; player < players_in_use(); ++player) {
        for (int tech = 0; tech < techs; ++tech) {
            if (tech != kReservedTech && get_tech_available(player, tech) != 0) {
                set_tech_researched(player, tech, 1);
            }
        }
        for (int upgrade = 0; upgrade < upgrades; ++upgrade) {
            if (upgrade == kReservedUpgrade) {
                continue;
            }
            // A level already at or above the maximum is left alone, so nothing is lowered.
            const uint8_t most = get_upgrade_max(player, upgrade);
            if (get_upgrade_level(player, upgrade) < most) {
                set_upgrade_level(player, upgrade, most);
                // Units are updated only when the level rose; a player without units still gets
                // the level.
                if (CUnit* head = first_player_unit(player)) {
                    apply_upgrade_to_units(head, upgrade);
                }
            }
        }
    }
}

}  // namespace

void apply_mutators(bool saved_game) {
    // The rich bases first: their flags are reset at every map load, with mutators or without.
    choose_rich_bases(saved_game);
    if (!game_mutators_on()) {
        return;
    }
    const PortMutators& set = game_mutators();
    // 100 percent means unchanged times, so the tables are not touched.
    if (set.build != 100) {
        scale_times(saved_game, set.build);
    }
    if (!saved_game) {
        if (set.tech == 1) {
            research_everything();
        }
        apply_fog_mutator();
    }
    log_printf(mutators_log(), "the map loaded%s: times at %d%%, tech %d, fog %d",
               saved_game ? " for a saved game" : "", set.build, set.tech, set.fog);
}

void apply_fog_mutator() {
    if (!game_mutators_on() || map_tile_flags.empty()) {
        return;
    }
    const int32_t fog = game_mutators().fog;
    if (fog != 1 && fog != 2) {
        return;
    }
    // The flags say "not explored" and "not visible", so lifting the fog means clearing bits. Fog
    // 1 leaves the visibility bits as they are.
    const uint32_t clear = fog == 1 ? kTileNotExploredMask : (kTileNotExploredMask | kTileNotVisibleMask);
    // The smaller of the array and the map's area, so neither bound is overrun.
    const size_t   tiles = std::min(map_tile_flags.size(), static_cast<size_t>(map_size.width_tiles) *
                                                               static_cast<size_t>(map_size.height_tiles));
    for (size_t t = 0; t < tiles; ++t) {
        map_tile_flags[t] &= ~clear;
    }
    VisionMask128* unexplored = extended_unexplored_grid();
    VisionMask128* unseen     = extended_fog_grid();
    // Without extended players the tile flags were all there was to clear.
    if (!extended_players_enabled || unexplored == nullptr || unseen == nullptr) {
        return;
    }
    VisionMask128 players{};
    // Collects the players from 8 up: with 12 slots in use, 8..11.
    for (int player = 8; player < players_in_use(); ++player) {
        players = players | vision_bit(player);
    }
    // ANDing with the inverse clears just those players' bits and keeps the others in each cell.
    const VisionMask128 keep  = ~players;
    // The grids have their own fixed size, so a larger tile count is cut to it.
    const size_t        cells = std::min(tiles, static_cast<size_t>(kVisionGridTiles));
    for (size_t t = 0; t < cells; ++t) {
        unexplored[t] = unexplored[t] & keep;
        if (fog == 2) {
            unseen[t] = unseen[t] & keep;
        }
    }
    note_extended_grid_change(0, cells);
}
