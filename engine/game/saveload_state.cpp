// The game-state block of a saved game: the game's plain state outside the object tables, in one fixed
// order. The classic engine kept these values in one region of its data image and saved the region whole;
// here they are separate globals, so the block is their concatenation in the order below. The order and
// the sizes are the file format: a field added, removed or resized changes the block's size, and a save of
// another size is refused whole instead of being read into the wrong fields.
#include <cstddef>
#include <cstring>

#include "ai/AiLevel.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "ai/Teams.h"
#include "base/game_random.h"
#include "base/globals_map.h"
#include "base/program_state.h"
#include "game/cheats.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/leaderboard.h"
#include "game/pause_allowance.h"
#include "game/saveload_block.h"
#include "game/victory.h"
#include "game/victory_state.h"
#include "map/Gamemap.h"
#include "map/mapload.h"
#include "net/PlayerResults.h"
#include "net/net_chat.h"
#include "net/net_player.h"
#include "port/svc/svc_modes.h"
#include "svc/svc_missing.h"
#include "units/combat/CUnitDetection.h"
#include "units/orders/CUnitStep.h"
#include "units/record/PlayerTables.h"
#include "units/tech/TechState.h"
#include "units/tech/research_bits.h"
#include "world/map_state.h"

namespace {

// The map's size and tileset travel in the block: a restored game sets up its tileset and grids from them
// before its tables are read, without the map file.
struct MapShape {
    uint16_t width_tiles;
    uint16_t height_tiles;
    int32_t  tileset;
};
MapShape map_shape;

// The cheat word and the classic random seed are behind accessors; the block keeps copies. The synced
// generator's counts and seed wait until the restore ends: the set-up seeds the generator in between.
uint32_t        cheat_word;
uint8_t         pause_copy[8];
uint32_t        classic_seed;
GameRandomState random_copy;
GameRandomState random_restored;
// The game clock's real seconds up to the save, carried on by the restored game's clock.
uint32_t real_seconds;
uint32_t real_seconds_restored;
// The computer players' level words, which a restored game takes as its kept words, and the rules flags
// word the game was played by (its levels bit says whether they act).
uint16_t level_copy[kAiLevelSlots];
uint32_t rules_word;
// The revision of this program's own parts of a save (this block and the extension records beside the
// classic sections). A save of an earlier revision lacks some of them; it is refused by its number (or,
// from before the number was kept, by its block's size) instead of being restored into another game.
constexpr uint32_t kSavedFormRevision = 4;
uint32_t           form_revision;

template <typename T>
SavedStateField field(T& value) {
    return {&value, sizeof value};
}

// The bytes of the block that hold a bool: a file's other values there would be no bool at all.
std::vector<size_t> bool_bytes() {
    std::vector<size_t> out;
    size_t              at = 0;
    for (const SavedStateField& f : game_state_fields()) {
        if (f.data == &countdown_paused || f.data == &trigger_paused_game ||
            f.data == &ai_frame_state.target_mark_reset) {
            out.push_back(at);
        } else if (f.data == &victory_state) {
            for (size_t member :
                 {offsetof(VictoryState, dialog_open), offsetof(VictoryState, dialog_answered),
                  offsetof(VictoryState, results_reported), offsetof(VictoryState, timer_shown)}) {
                out.push_back(at + member);
            }
        } else if (f.data == net_dropped_bytes()) {
            for (size_t id = 0; id < f.size; ++id) {
                out.push_back(at + id);
            }
        } else if (f.data == &unit_step_state) {
            out.push_back(at + offsetof(UnitStepState, frame_alert));
            out.push_back(at + offsetof(UnitStepState, vision_frame));
        }
        at += f.size;
    }
    return out;
}

}  // namespace

std::vector<SavedStateField> game_state_fields() {
    return {
        field(map_shape),
        field(slot_colour_order),
        field(frame_counter),
        field(periodic_countdown),
        field(elapsed_game_seconds),
        field(local_race),
        field(victory_check_kind),
        field(current_map_path),
        field(game_map_name),
        field(current_mission_index),
        field(expansion_mode),
        field(game_speed),
        field(force_table),
        field(team_leaders),
        field(pause_copy),
        field(player_unit_counts),
        field(player_score_rows),
        field(unit_availability),
        field(player_minerals),
        field(player_gas),
        field(player_minerals_total),
        field(player_gas_total),
        field(player_alliances),
        field(player_relations),
        // Who shares vision with whom and where the players started: a new game sets them from its map and
        // alliances, which a restored game does not run again, so without them a save loaded in a fresh
        // process would see and plan with other values than the game that was saved.
        {player_vision_entry(0), sizeof(uint32_t) * kClassicPlayerSlots},
        field(start_locations),
        field(player_color_ramps),
        field(player_minimap_colors),
        field(player_colour_order),
        field(ally_colour_mode),
        field(tech_available),
        field(tech_available_ex),
        field(tech_researched),
        field(tech_researched_ex),
        field(upgrade_level),
        field(upgrade_level_ex),
        field(upgrade_max),
        field(upgrade_max_ex),
        field(tech_research_bits),
        field(upgrade_research_bits),
        field(trigger_switches),
        field(countdown_seconds),
        field(countdown_paused),
        field(trigger_paused_game),
        field(victory_state),
        field(leaderboard),
        field(unit_step_state),
        // The computer players' frame countdowns and step cursors: the set-up starts them afresh.
        field(ai_frame_state.town_step_countdown),
        field(ai_frame_state.countdown_300),
        field(ai_frame_state.six_count),
        field(ai_frame_state.target_mark_reset),
        field(ai_frame_state.town_step_cursor),
        field(ai_frame_state.worker_step_cursor),
        field(ai_frame_state.founding_level),
        // Where the captain sweep stands: a loaded game that restarted it would step other captains than the
        // game that was saved.
        field(captain_sweep.player),
        field(captain_sweep.region),
        field(cheat_word),
        field(classic_seed),
        field(random_copy),
        // The network players' drop decision and whose chat is shown, so a restored network game judges
        // its departures and results as the saved one would have.
        {net_dropped_bytes(), kNetPlayers},
        {net_drop_vote_byte(), 1},
        {heard_chat_mask_word(), sizeof(uint16_t)},
        field(real_seconds),
        field(level_copy),
        field(rules_word),
        field(form_revision),
    };
}

size_t game_state_block_size() {
    size_t total = 0;
    for (const SavedStateField& f : game_state_fields()) {
        total += f.size;
    }
    return total;
}

std::vector<uint8_t> capture_game_state_block() {
    map_shape     = {map_size.width_tiles, map_size.height_tiles, map_tileset_index};
    cheat_word    = cheat_flags();
    classic_seed  = *game_rand_seed();
    random_copy   = game_random_state;
    real_seconds  = elapsed_seconds_now();
    form_revision = kSavedFormRevision;
    rules_word    = rules_flags();
    std::memcpy(level_copy, ai_level_words, sizeof level_copy);
    for (int p = 0; p < 8; ++p) {
        pause_copy[p] = static_cast<uint8_t>(pauses_left(p));
    }
    std::vector<uint8_t> block;
    block.reserve(game_state_block_size());
    for (const SavedStateField& f : game_state_fields()) {
        const auto* bytes = static_cast<const uint8_t*>(f.data);
        block.insert(block.end(), bytes, bytes + f.size);
    }
    return block;
}

bool check_game_state_block(const std::vector<uint8_t>& block, std::string* error) {
    if (block.size() != game_state_block_size()) {
        *error = "the game-state block has the wrong size";
        return false;
    }
    MapShape shape{};
    std::memcpy(&shape, block.data(), sizeof shape);
    if (shape.width_tiles < 1 || shape.width_tiles > kMapSideMax || shape.height_tiles < 1 ||
        shape.height_tiles > kMapSideMax || shape.tileset < 0 || shape.tileset > 7) {
        *error = "the game-state block names an impossible map size or tileset";
        return false;
    }
    size_t vote_at = 0;
    for (const SavedStateField& f : game_state_fields()) {
        if (f.data == net_drop_vote_byte()) {
            break;
        }
        vote_at += f.size;
    }
    if (block[vote_at] > kNetDropVoteMost) {
        *error = "the game-state block's drop vote is none of its values";
        return false;
    }
    for (size_t at : bool_bytes()) {
        if (block[at] > 1) {
            *error = "a yes/no value of the game-state block is neither";
            return false;
        }
    }
    // The expansion flag lies at its field's place; a save of the other edition cannot be restored here.
    size_t at = 0;
    for (const SavedStateField& f : game_state_fields()) {
        if (f.data == &expansion_mode) {
            if (block[at] != expansion_mode) {
                *error = "the save was made with the expansion switched " +
                         std::string(block[at] != 0 ? "on" : "off") + ", and it is not so now";
                return false;
            }
        }
        if (f.data == &current_map_path && std::memchr(block.data() + at, 0, f.size) == nullptr) {
            *error = "the game-state block's map path has no end";
            return false;
        }
        if (f.data == &form_revision) {
            uint32_t revision = 0;
            std::memcpy(&revision, block.data() + at, sizeof revision);
            if (revision != kSavedFormRevision) {
                *error = "the save was written by another revision of this program's saved form (" +
                         std::to_string(revision) + ", this one reads " + std::to_string(kSavedFormRevision) +
                         ")";
                return false;
            }
        }
        at += f.size;
    }
    return true;
}

void apply_game_state_block(const std::vector<uint8_t>& block) {
    size_t at = 0;
    for (const SavedStateField& f : game_state_fields()) {
        std::memcpy(f.data, block.data() + at, f.size);
        at += f.size;
    }
    set_map_size(map_shape.width_tiles, map_shape.height_tiles);
    map_tileset_index = map_shape.tileset;
    set_cheat_flags(cheat_word);
    for (int p = 0; p < 8; ++p) {
        set_pauses_left(p, pause_copy[p]);
    }
    *game_rand_seed()     = classic_seed;
    random_restored       = random_copy;
    real_seconds_restored = real_seconds;
    set_game_seed(random_copy.game_seed);
    std::memcpy(ai_kept_level_words, level_copy, sizeof ai_kept_level_words);
    // The game goes on under the rules it was saved with: the rules decision of the restore takes this word,
    // whatever the environment of this run or the word of the game it replaces.
    set_recorded_rules(recorded_own_rules(), rules_word, recorded_mod_content());
    // Names and texts end inside their fields whatever the file held.
    current_map_path[sizeof current_map_path - 1] = '\0';
    game_map_name[sizeof game_map_name - 1]       = '\0';
}

const GameRandomState& restored_random_counts() {
    return random_restored;
}

uint32_t restored_real_seconds() {
    return real_seconds_restored;
}
