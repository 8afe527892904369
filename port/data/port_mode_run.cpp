/*
 * Keeps the one record of the coming game's mode, answers questions about it, and rolls a mod's
 * generate for a map. run_map_generate is the long path: it gets the map's analysis through the
 * calls that set_game_mode_calls installed, builds the context from it, runs generate and has
 * check_generated_records look at the names that come back. While no calls are set that path stops
 * at the analysis, so set_game_mode_calls has to come first.
 */
#include "port/data/port_mode_run.h"

#include <cstring>

#include "port/base/port_json.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_modes.h"

namespace {

// Until the game modes fill these calls (port_mode_choice.cpp does at start) no map is analysed for a mode.
const GameModeCalls* mode_calls = nullptr;

}  // namespace

int32_t (*mode_enemy_slot_call)() = nullptr;

GameModeRecord& game_mode_record() {
    static GameModeRecord record;
    return record;
}

void set_game_mode_calls(const GameModeCalls* calls) {
    mode_calls = calls;
}

std::string game_mode_id() {
    return game_mode_record().mode.id;
}

std::string game_mode_data_folder() {
    return game_mode_record().data_folder;
}

uint32_t game_mode_seed() {
    return game_mode_record().mode.seed;
}

std::string game_mode_settings_text() {
    return game_mode_record().mode.settings;
}

bool game_mode_plays_a_player() {
    // The manifests are this folder's own records, so the mode's is read here whoever answers the id.
    const std::string       id   = game_mode_id();
    // An empty id means no mode and is not looked up; an id that find_mode does not know answers
    // false as well.
    const PortModeManifest* mode = id.empty() ? nullptr : find_mode(id);
    return mode != nullptr && mode->enemy_player;
}

// `grid` is null before anything can fail, so it is never left unset; `out` stays untouched when
// no calls are set.
bool analyse_map_for_mode(const std::string* map, GenerateMap* out, GenerateWalkGrid** grid) {
    *grid = nullptr;
    return mode_calls != nullptr && mode_calls->analyse_map_for_mode != nullptr &&
           mode_calls->analyse_map_for_mode(map, out, grid);
}

void set_mode_fingerprint(const uint8_t digest[20]) {
    // The size comes from the record's array: `digest` is a pointer here, and its own sizeof would
    // not be 20.
    std::memcpy(game_mode_record().digest, digest, sizeof game_mode_record().digest);
}

bool check_generated_records(const PortJson& records, std::string* error) {
    for (const PortJsonMember& table : records.members) {
        if (mod_table_index(table.name) < 0 || table.value.kind != kJsonObject) {
            continue;
        }
        for (const PortJsonMember& record : table.value.members) {
            // A name shorter than four, such as "gen", fails on its size, while "gen_" alone
            // passes.
            if (record.name.size() < 4 || record.name.compare(0, 4, "gen_") != 0) {
                *error = "generate returned the " + table.name + " " + record.name +
                         ", and a record it makes is named gen_<something>";
                return false;
            }
        }
    }
    return true;
}

bool run_map_generate(const std::string& map, const std::string& settings, uint32_t seed,
                      const std::string& race, std::string* records, std::string* run, std::string* error,
                      int32_t player_count) {
    records->clear();
    run->clear();
    error->clear();
    // 1. Nothing to roll: the map is not even read.
    if (!scripts_have_generate()) {
        *error = "it has no generate";
        return false;
    }
    // 2.
    GenerateMap       analysis;
    GenerateWalkGrid* grid = nullptr;
    if (!analyse_map_for_mode(&map, &analysis, &grid)) {
        *error = "the map " + map + " does not read";
        return false;
    }
    // 3.
    GenerateContext context;
    context.seed = seed;
    PortJson parsed;
    // Empty text, text that does not parse and JSON that is no object leave the context's settings
    // at their default and do not fail the run.
    if (!settings.empty() && json_parse(std::string_view(settings), parsed) && parsed.kind == kJsonObject) {
        context.settings = std::move(parsed);
    }
    // Four players asked for on a map of three starts give players 0 to 2 and enemy 2; with one
    // start there is player 0 alone and enemy -1. A count of zero or less gives no players. The
    // starts have to be read before the analysis is moved into the context below.
    for (int32_t i = 0; i < player_count && static_cast<size_t>(i) < analysis.starts.size(); ++i) {
        const GenerateStart& start = analysis.starts[static_cast<size_t>(i)];
        context.players.push_back({i, race, i == 0 ? "human" : "computer", start.x, start.y});
    }
    context.enemy = context.players.size() >= 2 ? static_cast<int32_t>(context.players.size()) - 1 : -1;
    context.map   = std::move(analysis);
    context.grid  = grid;
    // 4.
    if (!run_generate(context, records, run, error)) {
        return false;
    }
    // 5. A generate that gave only a run returns a table without records, which reads as an empty array.
    PortJson made;
    if (records->empty() || *records == "[]") {
        return true;
    }
    if (!json_parse(std::string_view(*records), made) || made.kind != kJsonObject) {
        *error = "generate returned text that is not an object";
        return false;
    }
    // 6.
    return check_generated_records(made, error);
}
