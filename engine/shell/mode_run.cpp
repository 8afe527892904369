#include "shell/mode_run.h"

#include <cstdio>

#include "ai/Teams.h"
#include "base/player_slot.h"
#include "game/game_setup.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modraces.h"
#include "port/data/port_modtileset.h"
#include "port/data/port_script_files.h"
#include "port/data/port_scripts.h"
#include "port/formats/port_kovelsha.h"
#include "port/looks/port_looks.h"
#include "port/svc/svc_modes.h"
#include "shell/mod_data.h"
#include "shell/mod_read.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// One entry's text in the log line holds at most this many bytes.
constexpr size_t kEntryBytes = 95;

void add_to_sha1(void* context, const void* bytes, size_t size) {
    sha1_update(static_cast<Sha1Context*>(context), bytes, size);
}

// The slots the game walks: the classic 12, or the extended count while extended players are on.
int walked_slots() {
    return extended_players_enabled ? extended_slot_count() : kClassicPlayerSlots;
}

// The neutral slot is neither a human nor a computer here.
constexpr int kNeutralSlot = 11;

std::string slot_race(int slot, uint8_t classic_race) {
    const int race = player_mod_race(slot);
    if (race >= 1 && race <= 250) {
        const PortModRace* found = mod_race_at(race);
        return found != nullptr ? found->name : std::string();
    }
    switch (classic_race) {
        case kRaceSkor:
            return "skor";
        case kRaceVelkar:
            return "velkar";
        case kRaceAurelic:
            return "aurelic";
        default:
            return "random";
    }
}

size_t new_row_count() {
    size_t rows = 0;
    for (const PortModTable& table : mod_tables().tables) {
        rows += table.new_rows.size();
    }
    return rows;
}

// Steps 9.1 to 10 of the set-up: generate rolled and its records read as the run's layer; false with
// mod_error_text set.
bool roll_run(const std::string& id, const std::string& folder, PortModHash* hash, std::string* looks) {
    PortModTables& store = mod_tables();
    // 9.1
    GenerateContext context;
    context.seed = game_mode_seed();
    PortJson          settings;
    const std::string settings_text = game_mode_settings_text();
    if (!settings_text.empty() && json_parse(std::string_view(settings_text), settings) &&
        settings.kind == kJsonObject) {
        context.settings = std::move(settings);
    }
    GenerateMap       analysis;
    GenerateWalkGrid* grid     = nullptr;
    const bool        analysed = analyse_map_for_mode(nullptr, &analysis, &grid);
    if (analysed) {
        context.map  = analysis;
        context.grid = grid;
    }
    fill_generate_players(context, analysed ? &analysis : nullptr);
    // 9.2
    const std::string enemy =
        context.enemy < 0 ? std::string("none")
                          : std::to_string(context.players[static_cast<size_t>(context.enemy)].player);
    log_printf(kModsLog, "modes: the run is rolled for %s; the enemy base is %s",
               mode_players_text(context).c_str(), enemy.c_str());
    // 9.3
    std::string records, run;
    if (!run_generate(context, &records, &run, &store.error)) {
        return false;
    }
    scripts_mode_run_text = run;
    // A generate that gave only a run returns a table without records, which reads as an empty array.
    if (records.empty() || records == "[]") {
        return true;
    }
    // 10.1
    PortJson made;
    if (!json_parse(std::string_view(records), made) || made.kind != kJsonObject) {
        store.error = "generate returned text that is not an object";
        return false;
    }
    // 10.2 The looks are no table: they go to the game's looks, every one of them in order.
    PortJson looks_object, records_object;
    looks_object.kind   = kJsonObject;
    records_object.kind = kJsonObject;
    for (PortJsonMember& member : made.members) {
        (member.name == "looks" ? looks_object : records_object).members.push_back(std::move(member));
    }
    // 10.3
    if (!check_generated_records(records_object, &store.error)) {
        return false;
    }
    // 10.4
    if (!looks_object.members.empty()) {
        *looks = json_write(looks_object);
    }
    const std::string layer = json_write(records_object);
    // 10.5 The mode's scripts were read with its data; the run's layer reads none, nor an animation script.
    // Each read adds its cards after those before it, so the layer keeps the mode's cards as any read does.
    PortJson no_scripts;
    no_scripts.kind = kJsonObject;
    set_pushed_scripts(&no_scripts);
    const std::string none = std::string();
    const bool        read = read_mod_types(id + " run", folder, &layer, &none, hash);
    set_pushed_scripts(nullptr);
    return read;
}

}  // namespace

std::string mode_players_text(const GenerateContext& context) {
    std::string text;
    for (const GeneratePlayer& player : context.players) {
        char        entry[kEntryBytes + 1];
        const char* separator = text.empty() ? "" : ", ";
        const int   length =
            std::snprintf(entry, sizeof entry, "%s%d %s %s at %d,%d", separator, player.player,
                          player.kind.c_str(), player.race.c_str(), player.start_x, player.start_y);
        size_t kept = length < 0 ? 0 : static_cast<size_t>(length);
        if (kept > kEntryBytes) {
            // The cut falls before the character it would split: a race's name may be any UTF-8 text.
            std::string whole(static_cast<size_t>(length) + 1, '\0');
            std::snprintf(whole.data(), whole.size(), "%s%d %s %s at %d,%d", separator, player.player,
                          player.kind.c_str(), player.race.c_str(), player.start_x, player.start_y);
            kept = kEntryBytes;
            while (kept > 0 && (static_cast<unsigned char>(whole[kept]) & 0xC0) == 0x80) {
                --kept;
            }
        }
        text.append(entry, kept);
    }
    return text;
}

int32_t pick_enemy_entry(const ModeEnemyEntry* entries, int32_t count, bool teams_count) {
    uint8_t human_team = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].kind == 2) {
            human_team = entries[i].team;
            break;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].kind != 1) {
            continue;
        }
        if (teams_count && human_team != 0 && entries[i].team != 0 && entries[i].team == human_team) {
            continue;
        }
        return i;
    }
    return -1;
}

int32_t find_mode_enemy_slot() {
    ModeEnemyEntry entries[kMaxPlayerSlots];
    const int      slots = walked_slots();
    for (int slot = 0; slot < slots; ++slot) {
        const PlayerSlot* record = get_player_slot(player_slots, slot);
        entries[slot]            = ModeEnemyEntry{};
        if (record == nullptr || slot == kNeutralSlot) {
            continue;
        }
        entries[slot].kind = record->type == kSlotComputerGame    ? 1
                             : record->type == kSlotHumanOccupied ? 2
                                                                  : 0;
        entries[slot].team = record->force;
    }
    const bool teams = is_team_game() || (rules_flags() & 2u) != 0;
    return pick_enemy_entry(entries, slots, teams);
}

void fill_generate_players(GenerateContext& context, const GenerateMap* analysis) {
    const int slots = walked_slots();
    for (int slot = 0; slot < slots; ++slot) {
        const PlayerSlot* record = get_player_slot(player_slots, slot);
        if (record == nullptr || slot == kNeutralSlot ||
            (record->type != kSlotComputerGame && record->type != kSlotHumanOccupied)) {
            continue;
        }
        GeneratePlayer player;
        player.player = slot;
        player.kind   = record->type == kSlotComputerGame ? "computer" : "human";
        player.race   = slot_race(slot, record->race);
        if (analysis != nullptr) {
            for (const GenerateStart& start : analysis->starts) {
                if (start.slot == slot) {
                    player.start_x = start.x;
                    player.start_y = start.y;
                }
            }
        }
        context.players.push_back(std::move(player));
    }
    context.enemy    = -1;
    const int32_t of = find_mode_enemy_slot();
    for (size_t i = 0; i < context.players.size() && of >= 0; ++i) {
        if (context.players[i].player == of) {
            context.enemy = static_cast<int32_t>(i);
            break;
        }
    }
}

void mode_run_setup() {
    // 1.
    scripts_mode_run_text.clear();
    // 2.
    const std::string id = game_mode_id();
    if (id.empty()) {
        // A game without a mode is every classic game: nothing to tell, and no log file made for it.
        return;
    }
    // Modes do not apply to a campaign's missions.
    if (campaign_mission != 0) {
        return;
    }
    // 3.
    const std::string folder = game_mode_data_folder();
    if (folder.empty()) {
        log_printf(kModsLog, "modes: %s has no data folder, so the game is played without it", id.c_str());
        return;
    }
    // 4.
    keep_data_before_pushes();
    PortModTablesSnapshot before;
    save_mod_tables(before);
    // 5.
    Sha1Context sha;
    sha1_init(&sha);
    PortModHash hash{&add_to_sha1, &sha};
    // 6.
    PortModTables& store = mod_tables();
    store.error.clear();
    // 7. A mode that is the loaded mod has its data in already.
    bool ok = id == active_mod_id() || read_mod_types(id, folder, nullptr, nullptr, &hash);
    // 8.
    if (ok && !store.roots.empty()) {
        std::string tileset_error;
        if (!read_mod_tilesets(store.roots.back()->json, folder, &tileset_error)) {
            store.error = tileset_error;
            ok          = false;
        }
    }
    // 9. and 10.
    std::string looks;
    if (ok && scripts_have_generate()) {
        ok = roll_run(id, folder, &hash, &looks);
    }
    // 11.
    uint8_t digest[20];
    sha1_finish(digest, &sha);
    if (ok) {
        // 12.
        set_mode_fingerprint(digest);
        update_table_counts();
        pushes_live      = 1;
        mode_data_loaded = 1;
        mod_rules_on     = 1;
        log_printf(kModsLog, "modes: %s loaded, %u records in the tables, run %u bytes", id.c_str(),
                   static_cast<unsigned>(new_row_count()),
                   static_cast<unsigned>(scripts_mode_run_text.size()));
        if (!looks.empty()) {
            set_mode_looks_text(looks);
        }
        set_mode_looks_file(folder + "looks.json");
    } else {
        // 13. The run's text goes with the data it was rolled for.
        log_printf(kModsLog, "modes: %s's data does not load: %s", id.c_str(), store.error.c_str());
        restore_mod_tables(before);
        scripts_mode_run_text.clear();
        forget_data_before_pushes_unless_live();
    }
    // 14. The snapshot goes with this scope.
}

namespace {
[[maybe_unused]] const bool enemy_slot_served = [] {
    mode_enemy_slot_call = find_mode_enemy_slot;
    return true;
}();
}  // namespace
