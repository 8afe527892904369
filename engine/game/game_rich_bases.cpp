/*
 * Chooses which mineral fields and geysers of a newly loaded game are rich and marks them.
 * choose_rich_bases clears the old choice, then takes the first source that applies: a replay's
 * recorded list, every resource, or a draw among the map's bases. For the draw, one
 * RichBaseAnalysis passes from step to step: the walk grid and the resources go in first, then the
 * bases are found, measured, grouped and drawn from it. The resulting text waits until
 * show_rich_announcement takes it.
 */
#include "game/game_rich_bases.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/engine_capacities.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "base/player_messages.h"
#include "map/mapload.h"
#include "platform/clock.h"
#include "port/base/port_log.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_players.h"
#include "port/data/port_rich_bases.h"
#include "port/svc/svc_control.h"
#include "units/economy/CUnitHarvest.h"
#include "units/record/CUnit.h"
#include "world/map_state.h"

namespace {

constexpr int      kClassicStarts = 8;
constexpr uint32_t kAnnounceMs    = 8000;

int32_t masked(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) & engine_capacities.position_mask);
}

// The one resource that is no mineral field: the geyser.
bool geyser_type(int type) {
    return is_resource_type(type) && !is_mineral_field_type(type);
}

// Every unit in the game's lists, in list order.
template <typename F>
void each_unit(F&& f) {
    // The link to the next unit is read after the callback returns, so a callback must not unlink
    // or free the unit it is given.
    for (CUnit* list : {unit_table.visible_list.head, unit_table.hidden_list.head}) {
        for (CUnit* u = list; u != nullptr; u = u->next) {
            f(u);
        }
    }
}

bool richbases_command(const ControlRequest&, std::string& reply) {
    reply = rich_bases_reply();
    return true;
}

// Every map load comes through here, and the static flag keeps the command from being registered a
// second time. The call stands before the saved-game return, so the command is there after a
// restore too.
void register_once() {
    static bool registered = false;
    if (!registered) {
        register_control_command("richbases", richbases_command);
        registered = true;
    }
}

}  // namespace

bool build_walk_grid(RichBaseAnalysis* analysis) {
    const MapTerrain* terrain = current_map_terrain();
    if (terrain == nullptr || terrain->width <= 0 || terrain->height <= 0 ||
        terrain->tile_entries == nullptr || terrain->minitile_flags == nullptr) {
        return false;
    }
    const auto width   = static_cast<size_t>(terrain->width);
    const auto height  = static_cast<size_t>(terrain->height);
    // Each tile gives four by four cells, stored row by row. On a map 128 tiles wide a row has 512
    // cells, so tile 130 (tx 2, ty 1) puts its mini-tile at r 1, c 3 in cell (1 * 4 + 1) * 512 + 2
    // * 4 + 3 = 2571.
    const auto columns = width * 4;
    analysis->width    = terrain->width;
    analysis->height   = terrain->height;
    analysis->walk.assign(columns * height * 4, 0);
    for (size_t t = 0; t < width * height; ++t) {
        // The top bit of a tile entry is not part of the megatile's index. An index at or past the
        // count is skipped, which keeps the flag read inside its table and leaves the tile's 16
        // cells at 0.
        const auto megatile = static_cast<size_t>(terrain->tile_entries[t] & 0x7FFF);
        if (megatile >= static_cast<size_t>(std::max(terrain->megatile_count, 0))) {
            continue;
        }
        const uint16_t* flags = terrain->minitile_flags + megatile * 16;
        const size_t    tx = t % width, ty = t / width;
        for (size_t r = 0; r < 4; ++r) {
            for (size_t c = 0; c < 4; ++c) {
                analysis->walk[(ty * 4 + r) * columns + tx * 4 + c] =
                    static_cast<uint8_t>(flags[r * 4 + c] & 1);
            }
        }
    }
    return true;
}

void collect_rich_resources(RichBaseAnalysis* analysis) {
    const int32_t threshold = rich_mineral_threshold(game_mutators().minerals);
    analysis->resources.clear();
    each_unit([&](CUnit* u) {
        const bool geyser = geyser_type(u->unit_type);
        if (geyser ||
            (is_mineral_field_type(u->unit_type) && u->variant2.resource.resource_amount >= threshold)) {
            analysis->resources.push_back(
                {masked(u->position_x), masked(u->position_y), static_cast<int32_t>(unit_index(u)), geyser});
        }
    });
    // The bases refer to resources by their place in this list, so the sort has to be done before
    // find_bases runs; a later one would make those places point at other resources.
    sort_rich_resources(&analysis->resources);
    analysis->starts.clear();
    const int slots = extended_players_enabled ? extended_slot_count() : kClassicStarts;
    for (int s = 0; s < slots; ++s) {
        // Slot 8 reads entry 0 of the extended starts. Slots at 0,0 are left out, so a place in
        // the starts list is not a slot number.
        const MapPoint16 p =
            s < kClassicStarts ? start_locations[s] : extended_start_locations()[s - kClassicStarts];
        if (p.x != 0 || p.y != 0) {
            analysis->starts.push_back({p.x, p.y});
        }
    }
}

void choose_rich_bases(bool saved_game) {
    register_once();
    // A restored game's flags and list came with its save.
    if (saved_game) {
        return;
    }
    // The reset stands before the test below, so it also runs for a game played without rich
    // bases.
    reset_rich_bases();
    if (!rich_bases_on()) {
        return;
    }
    const PortMutators&   set      = game_mutators();
    const int32_t         capacity = unit_table.capacity;
    std::vector<uint32_t> recorded;
    // A recorded list replaces the choice altogether: no analysis and no draw run. If the replay
    // gives no list, the choice goes on below as in a new game. Only the units mark_rich_resource
    // accepts are counted, so the announced number can be lower than the list's length.
    if (replay_playing && replay_rich_list(&recorded)) {
        int32_t marked = 0;
        for (const uint32_t unit : recorded) {
            marked += mark_rich_resource(unit, capacity) ? 1 : 0;
        }
        set_rich_announcement("Rich resources: " + std::to_string(marked) +
                              " mineral fields and geysers are rich.");
        log_printf(mutators_log(), "rich bases from the replay: %d resources", marked);
        return;
    }
    // This choice needs no bases, so it skips the analysis. Its test for a resource matches the
    // one in collect_rich_resources, and the two have to change together, or a field could count
    // here and be left out of the draw.
    if (set.rich == 4) {
        const int32_t threshold = rich_mineral_threshold(set.minerals);
        int32_t       marked    = 0;
        each_unit([&](CUnit* u) {
            if (geyser_type(u->unit_type) ||
                (is_mineral_field_type(u->unit_type) && u->variant2.resource.resource_amount >= threshold)) {
                marked += mark_rich_resource(unit_index(u), capacity) ? 1 : 0;
            }
        });
        sort_rich_list();
        set_rich_announcement("Rich resources: every mineral field and geyser is rich.");
        log_printf(mutators_log(), "rich bases, every one: %d resources", marked);
        return;
    }
    const uint64_t   began = plat::tick_count_ms();
    RichBaseAnalysis analysis;
    // Without usable terrain no resource is marked and no announcement is set.
    if (!build_walk_grid(&analysis)) {
        return;
    }
    collect_rich_resources(&analysis);
    find_bases(&analysis);
    measure_bases(&analysis);
    // With the seed bit set, the seed is worked out from the map's resources and not from the
    // game's seed, so the same resources give the same seed in another game. Otherwise the draw
    // follows the game's seed.
    const uint32_t             seed = (set.rich_rules & kRichSeedBit) != 0 ? rich_map_seed(analysis.resources)
                                                                           : static_cast<uint32_t>(get_game_seed());
    std::vector<RichBaseGroup> groups;
    const std::string          rules   = group_rich_candidates(&analysis, set, &groups);
    const std::string          message = draw_rich_bases(&analysis, groups, rules, seed, set);
    int32_t                    bases = 0, marked = 0;
    for (const RichBase& b : analysis.bases) {
        if (!b.rich) {
            continue;
        }
        ++bases;
        // A base holds places in analysis.resources, not unit indices; the unit's index comes from
        // the entry found there.
        for (const int32_t r : b.resources) {
            marked += mark_rich_resource(
                          static_cast<uint32_t>(analysis.resources[static_cast<size_t>(r)].unit), capacity)
                          ? 1
                          : 0;
        }
    }
    sort_rich_list();
    write_rich_report(analysis);
    const std::string text = rich_announcement_text(message, bases);
    set_rich_announcement(text);
    log_printf(
        mutators_log(),
        "rich bases on a %dx%d map, %d starts, %d bases, where %d, radius %d, chance %d%%, rules %d, seed "
        "%#lx: %s (%d resources, %lu ms)",
        analysis.width, analysis.height, static_cast<int>(analysis.starts.size()),
        static_cast<int>(analysis.bases.size()), set.rich, set.rich_radius, set.rich_chance, set.rich_rules,
        static_cast<unsigned long>(seed), text.c_str(), marked,
        static_cast<unsigned long>(plat::tick_count_ms() - began));
}

void show_rich_announcement() {
    std::string text;
    bool        show = false;
    if (take_rich_announcement(&text, &show) && show) {
        // The message points into the local string, which is gone when this function returns, so a
        // listener that needs the text for longer has to copy it.
        player_message_given.raise(
            {.kind = PlayerMessageGiven::Kind::text_line, .text = text.c_str(), .ms = kAnnounceMs});
    }
}
