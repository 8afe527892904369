#include "shell/mod_data.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "base/engine_capacities.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "console/statbtn.h"
#include "game/script_api.h"
#include "game/script_areas.h"
#include "game/script_commands.h"
#include "game/sound_command.h"
#include "game/unit_readout.h"
#include "motion/CFlingy.h"
#include "platform/message_box.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_log.h"
#include "port/base/port_rules.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_data_links.h"
#include "port/data/port_mode_hud.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modemap.h"
#include "port/data/port_modes.h"
#include "port/data/port_modimages.h"
#include "port/data/port_modlang.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modreqs.h"
#include "port/data/port_modtileset.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "port/data/port_script_trace.h"
#include "port/data/port_scripts.h"
#include "port/formats/port_kovelsha.h"
#include "port/hd/port_modart.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/looks/port_looks.h"
#include "port/start/port_start_events.h"
#include "port/svc/svc_control.h"
#include "port/window/port_video.h"
#include "shell/mod_push.h"
#include "shell/mod_read.h"
#include "shell/mode_run.h"
#include "sound/snd.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "units/core/CUnitRequirements.h"
#include "units/events/unit_events.h"
#include "units/mods/ModRaces.h"
#include "units/mods/RaceRules.h"
#include "units/mods/UnitStatuses.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// --- the engine's columns ---------------------------------------------------------------------------------

using ColumnList                              = const WideDatColumn* (*)(size_t*);
const ColumnList kColumnLists[kModTableCount] = {
    &units_dat_columns,   &weapons_dat_columns,  &flingy_dat_columns,   &sprites_dat_columns,
    &images_dat_columns,  &orders_dat_columns,   &techdata_dat_columns, &upgrades_dat_columns,
    &sfxdata_dat_columns, &portdata_dat_columns,
};

// The rows each table's engine arrays hold: the widened tables have room for mod rows, the others hold the
// classic rows only.
const int32_t kTableRoom[kModTableCount] = {
    kUnitTypeRoom, kWeaponRoom,  kFlingyRoom,
    kSpriteRoom,   kImageRoom,   kOrderRoom,
    kTechRoom,     kUpgradeRoom, static_cast<int32_t>(kSfxRoom),
    kPortraits,
};

bool is_widened(int table) {
    return kTableRoom[table] > mod_table_info(table).classic_rows;
}

// --- the fingerprint's sink --------------------------------------------------------------------------------

void add_to_sha1(void* context, const void* bytes, size_t size) {
    sha1_update(static_cast<Sha1Context*>(context), bytes, size);
}

std::string load_summary() {
    const PortModTables& store = mod_tables();
    unsigned             n[kModTableCount];
    unsigned             edits = 0;
    for (int t = 0; t < kModTableCount; ++t) {
        n[t] = static_cast<unsigned>(store.tables[t].new_rows.size());
        edits += static_cast<unsigned>(store.tables[t].edited_rows.size());
    }
    char text[400];
    std::snprintf(text, sizeof text,
                  "%u units, %u weapons, %u flingy, %u sprites, %u images, %u orders, %u techs, %u upgrades, "
                  "%u sounds, %u portraits, %u scripts, %u races, %u edits",
                  n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9],
                  static_cast<unsigned>(hook_table().files.size()), static_cast<unsigned>(mod_race_count()),
                  edits);
    return text;
}

// The scripts' state is game state: snapshots and rewinds copy it with the engine's tables.
[[maybe_unused]] const bool script_state_kept = [] {
    for (const ScriptStateArea& area : script_state_areas()) {
        if (area.count != nullptr) {
            register_state_array(area.start, area.room, area.element, area.count);
        } else {
            register_state_region(area.start, area.room);
        }
    }
    return true;
}();

// register_script_commands: the scripts' commands, known from the first load of the mod data on, so that a
// tool asking before any game is told why the command cannot act rather than that it does not exist.
void register_script_commands() {
    static bool registered = false;
    if (!registered) {
        register_control_command("scripts", control_cmd_scripts);
        register_control_command("script_trace", control_cmd_script_trace);
        register_control_command("script_call", control_cmd_script_call);
        registered = true;
    }
}

// scripts_game_made: a new game's scripts start from nothing: the block cleared for the game's units, the
// HUD values and the mode HUD's items, the scripts' log and the trace's records of the last game gone, the
// last game's states closed, and the scripts on with fresh states only when the game plays by the mod's rules
// and the mod declares something to run.
void scripts_game_made() {
    register_script_commands();
    scripts_clear_state(std::min(engine_capacities.units, kScriptUnitRoom));
    clear_scripts_hud_values();
    clear_mode_hud_items();
    scripts_log_new_game();
    scripts_log_state.frame = 0;
    scripts_clear_decisions();
    scripts_clear_trace_rows();
    areas_clear();
    scripts_set_trace(get_launch_options().mode_trace);
    scripts_close_states();
    scripts_on = 0;
    clear_hook_lookups();
    if (mod_rules_on != 0 && hook_table_holds_anything()) {
        install_script_api();
        scripts_load_states();
    }
}

// Whether the last game had the mod's rows written, so that a game without them puts the classic ones back.
bool rows_in_engine = false;

void set_classic_counts() {
    unit_type_count_value = kClassicUnitTypes;
    weapon_count_value    = kClassicWeapons;
    flingy_dat.count      = kClassicFlingyCount;
    sprite_count          = kClassicSpriteCount;
    image_count           = kClassicImageCount;
    order_count_value     = kClassicOrders;
    tech_count_value      = kClassicTechs;
    upgrade_count_value   = kClassicUpgrades;
}

}  // namespace

bool write_row_to_engine(int table, const PortModRow& row) {
    if (table < 0 || table >= kModTableCount || !read_classic_descriptors(table)) {
        return false;
    }
    const PortModTableInfo& info          = mod_table_info(table);
    const PortModTable&     shape         = mod_tables().tables[table];
    const int32_t           classic       = info.classic_rows;
    size_t                  count         = 0;
    const WideDatColumn*    columns       = kColumnLists[table](&count);
    const bool              widened_table = is_widened(table);
    for (size_t c = 0; c < count && c < shape.layouts.size(); ++c) {
        const PortModColumnLayout& layout = shape.layouts[c];
        const int64_t              first  = layout.first_row;
        const int64_t              rows   = layout.rows;
        const int64_t              id     = row.id;
        // Only a column over every classic row of a table with room for more holds new rows: a column over
        // part of the rows (the buildings' infestation, the selected sprites) keeps the classic rows only.
        const bool widened = widened_table && first + rows == classic;
        if (!(first + rows == classic || id < classic || widened)) {
            continue;
        }
        if (table == kModPortraits && c < 2 && id < classic) {
            continue;
        }
        if (id < first || (id >= classic && !widened) || (id < classic && id - first >= rows)) {
            continue;
        }
        // The engine's array holds the column's rows from its own first index on.
        const int64_t element = id - first + columns[c].first;
        const int64_t room    = widened ? kTableRoom[table] : columns[c].first + rows;
        if (element >= room) {
            mod_tables().error = std::string(info.name) + " " + row.name + "." + info.columns[c].key +
                                 " is past the rows the build holds";
            return false;
        }
        const std::span<const uint8_t> value = mod_row_column(table, row, static_cast<int>(c));
        uint8_t*   at = static_cast<uint8_t*>(columns[c].destination) + element * layout.stored_bytes;
        const bool new_file =
            table == kModSounds && c == 0 && std::memcmp(at, value.data(), value.size()) != 0;
        std::memcpy(at, value.data(), std::min<size_t>(value.size(), layout.stored_bytes));
        if (new_file) {
            unload_sound(static_cast<uint32_t>(id));
        }
    }
    return true;
}

void restore_classic_rows() {
    for (int t = 0; t < kModTableCount; ++t) {
        for (const PortModRow& edit : mod_tables().tables[t].edited_rows) {
            PortModRow classic;
            classic.name   = edit.name;
            classic.id     = edit.id;
            classic.values = classic_row_values(t, edit.id);
            write_row_to_engine(t, classic);
        }
    }
}

uint8_t     pushes_live      = 0;
uint8_t     mode_data_loaded = 0;
std::string last_push_name;

namespace {
// A mod's new techs and upgrades go into the engine before the edits, which may name them; its other new rows
// after, over whatever the edits left. Portraits have no new rows the engine holds.
constexpr int kRowsBeforeEdits[] = {kModTechs, kModUpgrades};
constexpr int kRowsAfterEdits[]  = {kModUnits,  kModWeapons, kModFlingy, kModSprites,
                                    kModImages, kModOrders,  kModSounds};

// write_new_rows: the mod's new rows of those tables into the engine; false when one does not fit.
bool write_new_rows(std::span<const int> tables) {
    bool written = true;
    for (const int t : tables) {
        for (const PortModRow& row : mod_tables().tables[t].new_rows) {
            written = write_row_to_engine(t, row) && written;
        }
    }
    return written;
}

// The mod data before the first push or mode since the last put-away; holds nothing until one is kept.
PortModTablesSnapshot data_before_pushes;
}  // namespace

void keep_data_before_pushes() {
    if (!data_before_pushes.holds) {
        save_mod_tables(data_before_pushes);
    }
}

void forget_data_before_pushes_unless_live() {
    if (pushes_live == 0) {
        data_before_pushes = PortModTablesSnapshot{};
    }
}

void put_away_pushed_data() {
    // The map analysis a mode asked for goes too, its mode's data loaded or not: the next game's mode reads
    // its own map afresh.
    reset_mode_map();
    if (pushes_live == 0) {
        return;
    }
    // The pushed edits leave the engine's tables first, while the store still names every row they touched;
    // the rows the store had before come back into the engine with it.
    restore_classic_rows();
    restore_mod_tables(data_before_pushes);
    write_new_rows(kRowsAfterEdits);
    data_before_pushes = PortModTablesSnapshot{};
    pushes_live        = 0;
    mode_data_loaded   = 0;
    clear_mod_submissions();
    scripts_mode_run_text.clear();
    set_mode_looks_file(std::string());
    set_mode_looks_text(std::string());
    // The mode's HUD items go with its data: nothing drawn after the game names a mode that is put away.
    clear_mode_hud_items();
    log_printf(kModsLog, "mods: what the game's pushes and its mode brought is put away (%s)",
               last_push_name.c_str());
    // The name was the put-away game's pushes': a later game's put-away names only its own.
    last_push_name.clear();
}

void put_away_after_game() {
    put_away_pushed_data();
}

void load_mod_data() {
    // The tools' commands on the mods answer from the program's start, a game or not.
    register_mod_push_commands();
    register_script_commands();
    // A second load (a tool loading the tables anew) starts from the store as the first found it.
    static PortModTablesSnapshot before_any_load;
    if (!before_any_load.holds) {
        save_mod_tables(before_any_load);
    } else {
        restore_mod_tables(before_any_load);
    }
    // What pushes brought is gone with the data they were read over.
    data_before_pushes = PortModTablesSnapshot{};
    pushes_live        = 0;
    last_push_name.clear();
    clear_mod_submissions();
    mode_data_loaded = 0;
    clear_mod_images();
    clear_mod_tilesets();
    clear_mod_image_jobs();
    set_mod_art_enabled(false);
    draw_mod_console_art(false);
    set_loaded_mod(std::string(), std::string(), std::string(), nullptr);
    mod_rules_on = 0;
    set_mod_requirement_lists(false);
    drop_mod_scripts();
    const PortModList& list = mod_list();
    // The installed modes are read with the mods they come from, so that each listed mode and each one left
    // out is told in the mods' log once per run, before any game asks for one.
    installed_modes();
    int               index = active_mod_index();
    const std::string asked = data_links::mod_option();
    if (!asked.empty()) {
        index = -1;
        for (size_t i = 0; i < list.mods.size(); ++i) {
            if (list.mods[i].id == asked) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index < 0) {
            log_printf(kModsLog, "mods: --mod %s names no mod in %s", asked.c_str(), mods_folder().c_str());
            // The game must not silently be another than the one asked for: the start ends, saying why.
            show_start_failure("mods", "--mod %s names no mod in %s", asked.c_str(), mods_folder().c_str());
            return;
        }
    }
    std::vector<int> order;
    std::string      order_error;
    const bool       ordered = mod_load_order_by_index(index, order, order_error);
    mod_tables().error       = order_error;
    {
        std::vector<std::string> ids;
        for (const int m : order) {
            ids.push_back(list.mods[static_cast<size_t>(m)].id);
        }
        set_translation_load_order(ids);
    }
    if (ordered && std::none_of(order.begin(), order.end(),
                                [&](int m) { return !list.mods[static_cast<size_t>(m)].data.empty(); })) {
        return;
    }
    const PortMod& active = list.mods[static_cast<size_t>(index)];
    Sha1Context    sha;
    sha1_init(&sha);
    PortModHash hash{&add_to_sha1, &sha};

    PortModTablesSnapshot backup;
    save_mod_tables(backup);
    std::string dependencies;
    bool        loaded = ordered;
    for (size_t k = 0; loaded && k < order.size(); ++k) {
        const PortMod& mod = list.mods[static_cast<size_t>(order[k])];
        if (mod.data.empty()) {
            continue;
        }
        // The tilesets' changes are read from the same types.json once its rows are in.
        bool        read = read_mod_types(mod.id, mod_data_folder(mod), nullptr, nullptr, &hash);
        std::string tileset_error;
        if (read &&
            !read_mod_tilesets(mod_tables().roots.back()->json, mod_data_folder(mod), &tileset_error)) {
            mod_tables().error = tileset_error;
            read               = false;
        }
        if (!read) {
            if (order[k] != index) {
                mod_tables().error = "in " + mod.name + ", which it depends on: " + mod_error_text();
            }
            loaded = false;
            break;
        }
        if (order[k] != index) {
            dependencies += (dependencies.empty() ? "" : ", ") + mod.id + " " + mod.version;
        }
    }
    uint8_t fingerprint[20];
    sha1_finish(fingerprint, &sha);
    if (loaded) {
        set_loaded_mod(active.id, active.name, dependencies, fingerprint);
        set_mod_art_enabled(true);
        mod_rules_on = 1;
        set_mod_requirement_lists(true);
        log_printf(kModsLog, "mods: %s's data%s%s: %s", active.id.c_str(),
                   dependencies.empty() ? "" : ", with ", dependencies.c_str(), load_summary().c_str());
        return;
    }
    const std::string error = mod_error_text();
    log_printf(kModsLog, "mods: %s's data does not load: %s", active.id.c_str(), error.c_str());
    if (!asked.empty() && !is_check_run()) {
        // Named on the command line, the mod is what the run is for: without it the run ends. The mod
        // checker goes on to report why.
        show_start_failure("mods", "--mod %s: the mod's data does not load: %s", asked.c_str(),
                           error.c_str());
    }
    // A hidden run, or one without a display, never waits on a box: the line above has said it all.
    if (!is_check_run() && !video_hidden()) {
        plat::show_message_box(plat::BoxKind::warning, "Vantrell",
                               "The mod " + active.name + "'s data does not load:\n\n" + error +
                                   "\n\nVantrell goes on without it.",
                               {plat::BoxButton{1, "OK", true, true}});
    }
    restore_mod_tables(backup);
    clear_mod_images();
    clear_mod_tilesets();
    clear_mod_image_jobs();
    drop_mod_scripts();
    mod_tables().error = error;
    set_loaded_mod(std::string(), std::string(), std::string(), nullptr);
}

namespace {

// A demo install's image tables read, the active mod's data follows them into the tables, as at the
// program's start.
[[maybe_unused]] const bool kModDataFollowsADemosImages =
    (demo_images_read.listen(DemoImagesReadPlace::shell,
                             [](const DemoImagesRead&, void*) { load_mod_data(); }),
     true);

}  // namespace

bool write_mod_rows_to_engine() {
    const PortModTables& store   = mod_tables();
    bool                 written = write_new_rows(kRowsBeforeEdits);
    for (int t = 0; t < kModTableCount; ++t) {
        for (const PortModRow& row : store.tables[t].edited_rows) {
            written = write_row_to_engine(t, row) && written;
        }
    }
    written               = write_new_rows(kRowsAfterEdits) && written;
    unit_type_count_value = store.row_counts[kModUnits];
    weapon_count_value    = store.row_counts[kModWeapons];
    flingy_dat.count      = store.row_counts[kModFlingy];
    sprite_count          = store.row_counts[kModSprites];
    image_count           = store.row_counts[kModImages];
    order_count_value     = store.row_counts[kModOrders];
    tech_count_value      = store.row_counts[kModTechs];
    upgrade_count_value   = store.row_counts[kModUpgrades];
    rows_in_engine        = true;
    return written;
}

void put_mod_rows_back() {
    if (!rows_in_engine) {
        return;
    }
    // The classic files loaded for this game hold the classic rows of units and orders again; the counts go
    // back with them, the mod's lists stop answering and the console's button sets are the classic ones
    // again.
    set_classic_counts();
    // The tables loaded once at start (flingy, sprites, images, sounds) still hold the mod's edits.
    restore_classic_rows();
    set_mod_requirement_lists(false);
    draw_mod_console_art(false);
    apply_mod_command_cards(false);
    rows_in_engine = false;
}

void mod_data_for_game() {
    // What the last game's pushes and mode brought goes before this game is made of the mod data.
    put_away_pushed_data();
    // The coming game's mode reads its data and rolls its run over the mod data, before any row is written.
    mode_run_setup();
    PortModTables& store = mod_tables();
    // Tools may play a sound and read the channels in any game.
    register_sounds_command();
    // Tools push mod data into a game started directly, and list what they pushed.
    register_mod_push_commands();
    if (mod_rules_on != 0 && (!active_mod_id().empty() || mode_data_loaded != 0)) {
        if (!write_mod_rows_to_engine()) {
            log_printf(kModsLog, "mods: %s's rows do not all fit this build: %s", active_mod_id().c_str(),
                       mod_error_text().c_str());
        }
        if (!saved_game_restoring) {
            const int slots = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
            const int max   = mod_column_by_key(kModUpgrades, "max_level");
            for (const PortModRow& row : store.tables[kModUpgrades].new_rows) {
                const uint8_t level = mod_row_column(kModUpgrades, row, max)[0];
                for (int player = 0; player < slots; ++player) {
                    set_upgrade_max(player, row.id, level);
                }
            }
        }
        set_mod_requirement_lists(true);
        // The console's pictures with the mod's icons and wireframes, before the cards take their icons.
        draw_mod_console_art(true);
        // Applied anew each game: the sets the last game's cards changed go back first.
        apply_mod_command_cards(true);
        rows_in_engine = true;
    } else {
        put_mod_rows_back();
    }
    // The scripts see the mode whose data this game loaded, with its settings and run.
    if (mode_data_loaded != 0) {
        const std::string run = scripts_mode_run_text;
        scripts_set_mode(game_mode_id(), game_mode_settings_text(), run);
    } else {
        scripts_set_mode("", "", "");
    }
    statuses_game_setup();
    scripts_game_made();
    // The readout of the coming game, once its scripts are in: readout(unit) lives in their state.
    load_readout();
    reset_readout_state();
}

namespace {

[[maybe_unused]] const bool unit_files_heard = [] {
    unit_files_read.listen(UnitFilesReadPlace::mod_data,
                           [](const UnitFilesRead&, void*) { mod_data_for_game(); });
    return true;
}();

}  // namespace
