#include "game/saveload.h"
#include "game/game_eud.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AiPools.h"
#include "ai/SAI_Banker.h"
#include "base/classic_files.h"
#include "base/compress.h"
#include "base/game_error.h"
#include "base/game_random.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "base/saved_values.h"
#include "game/ControlCommands.h"
#include "game/game_direct.h"
#include "game/game_events.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/saved_game_events.h"
#include "game/saveload_block.h"
#include "game/tool_acts.h"
#include "game/victory.h"
#include "map/CreepRecede.h"
#include "map/Gamemap.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "map/tile_cache.h"
#include "map/view_services.h"
#include "motion/COrder.h"
#include "motion/CThingy.h"
#include "motion/saved_objects.h"
#include "net/net_record.h"
#include "net/net_slots.h"
#include "pathing/sai_LoadSave.h"
#include "platform/files.h"
#include "port/base/port_version.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_formats.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "units/combat/Bullets.h"
#include "units/core/CUnitSelect.h"
#include "units/races/CUnitAurelic.h"
#include "units/save/CUnitSave.h"
#include "world/map_state.h"

namespace {

constexpr uint32_t kTagPlayers   = save_section_tag("PLYR");
constexpr uint32_t kTagGame      = save_section_tag("GAME");
constexpr uint32_t kTagImages    = save_section_tag("IMGS");
constexpr uint32_t kTagSprites   = save_section_tag("SPRT");
constexpr uint32_t kTagThingies  = save_section_tag("THNG");
constexpr uint32_t kTagFlingies  = save_section_tag("FLNG");
constexpr uint32_t kTagUnits     = save_section_tag("UNIT");
constexpr uint32_t kTagBullets   = save_section_tag("BULT");
constexpr uint32_t kTagOrders    = save_section_tag("ORDR");
constexpr uint32_t kTagCreep     = save_section_tag("CREP");
constexpr uint32_t kTagRecession = save_section_tag("DECY");
constexpr uint32_t kTagMap       = save_section_tag("MAPS");
constexpr uint32_t kTagTriggers  = save_section_tag("TRIG");
constexpr uint32_t kTagStrings   = save_section_tag("STRS");
constexpr uint32_t kTagSelection = save_section_tag("SELS");
constexpr uint32_t kTagPathing   = save_section_tag("PATH");
constexpr uint32_t kTagAi        = save_section_tag("AI  ");
constexpr uint32_t kTagDats      = save_section_tag("DATS");
constexpr uint32_t kTagView      = save_section_tag("VIEW");
constexpr uint32_t kTagCommands  = save_section_tag("RCMD");
// The program's own sections after the view (their readers are the replay checks').
constexpr uint32_t kTagOwnState    = save_section_tag("VQST");
constexpr uint32_t kTagOwnCounts   = save_section_tag("VQUM");
constexpr uint32_t kTagOwnWide     = save_section_tag("VQWI");
constexpr uint32_t kTagOwnModTechs = save_section_tag("VQMT");
constexpr uint32_t kTagOwnScripts  = save_section_tag("VQLU");
constexpr uint32_t kTagOwnStatuses = save_section_tag("VQSU");
// The game's pushes of mod data (tool_acts.h): a count, then each push's length and text. It follows the
// own sections of the game block, only in a game that took a push.
constexpr uint32_t kTagOwnPushes = save_section_tag("VQPS");
// A load reads at most as many pushes, each at most as long, as a game can take.
constexpr uint32_t kMostSavedPushes = 4096;

// The bit of the STRS length that marks the wide (extended) string form.
constexpr uint32_t kWideStringsBit = 0x80000000u;
// The classic selection rows: 8 players of 12 entries.
constexpr int kSelectionRows    = 8;
constexpr int kSelectionEntries = 12;
// Every map grid a save keeps has room for at least a classic 256 x 256 map.
constexpr size_t kMinimumGridTiles = 65536;

std::string error_text;
FILE*       open_file = nullptr;
std::string override_path;
int         restored_local_player = 0;
uint32_t    restored_random_state = 0;
// The header's block, applied again when the restore ends: the set-up between the two steps resets some
// of its values for a new game (the trigger waits, the pass and leaderboard counters, the unit step's
// staggers), and a restored game goes on with the saved ones.
std::vector<uint8_t> restored_block;
// The pushes the open save carried, taken again as its restore begins.
std::vector<std::string> restored_pushes;
// The recorded commands a save carried, checked whole, waiting for the restored game's new recording.
std::vector<uint8_t> restored_commands;

bool refuse(const std::string& text) {
    error_text = text;
    forget_units_load();
    return false;
}

// --- the text header
// ----------------------------------------------------------------------------------------

std::string save_header_text(const char* path) {
    const std::string stars(52, '*');
    std::string       text = stars + "\r\n";
    char              line[320];
    std::snprintf(line, sizeof line, "** Dunmarrow Version %d.%d.%d\r\n", kProgramVersion.major,
                  kProgramVersion.minor, kProgramVersion.build);
    text += line;
    std::snprintf(line, sizeof line, "** %s Save Format ver %d.%d \r\n",
                  multiplayer_game ? "Multi Player" : "Single Player", kSaveEngineMark, kSaveSubVersion);
    text += line;
    text += stars + "\r\n\r\n";
    text += std::string("  Filename:  ") + path + "\r\n";
    bool first = true;
    for (int s = 0; s < 8; ++s) {
        if (!is_human_type(player_slots[s].type)) {
            continue;
        }
        text += first ? "   Players:  " : std::string(13, ' ');
        text += std::string(player_slots[s].name, strnlen(player_slots[s].name, sizeof player_slots[s].name));
        text += "\r\n";
        first = false;
    }
    const char* label = template_label(current_game_template());
    text += std::string(" Game Type:  ") + (label != nullptr ? label : "Custom") + "\r\n";
    text += std::string(" KXM Title:  ") +
            std::string(game_settings.map_title,
                        strnlen(game_settings.map_title, sizeof game_settings.map_title)) +
            "\r\n";
    text += std::string("  KXM Path:  ") + get_map_path(0) + "\r\n\r\n";
    text += '\x1A';
    return text;
}

// --- writing
// -------------------------------------------------------------------------------------------------

bool write_block(FILE* file, const void* data, size_t size) {
    return write_compressed_block(data, size, file) != 0;
}

// Every map grid is kept at its room of max(width x height, 65,536) tiles.
size_t grid_tiles() {
    const size_t tiles = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
    return tiles < kMinimumGridTiles ? kMinimumGridTiles : tiles;
}

bool write_game_record(FILE* file, uint32_t identifier) {
    GameSettings settings       = game_settings;
    settings.cleared_when_saved = 0;
    settings.save_request       = identifier;
    int humans = 0, computers = 0;
    for (int s = 0; s < 8; ++s) {
        humans += is_human_type(player_slots[s].type);
        computers += player_slots[s].type == kSlotComputerGame;
    }
    settings.players                 = static_cast<uint8_t>(humans);
    settings.places                  = static_cast<uint8_t>(humans);
    settings.computer_players        = static_cast<uint8_t>(computers);
    uint8_t record[kSavedRecordSize] = {};
    record[0]                        = kSaveEngineMark & 0xFF;
    record[2]                        = kSaveSubVersion;
    const uint32_t state             = get_random_state();
    std::memcpy(record + 4, &state, 4);
    std::memcpy(record + 12, &settings, sizeof settings);
    return write_saved_u32(file, kSaveFormatWord) && write_block(file, record, sizeof record);
}

// The player a save belongs to: the local one, or while a replay plays (whose viewer has no seat) the
// first human of the recorded game, so that a save made again during playback loads as that player's.
int saving_player_slot() {
    if (local_player_slot >= 0 && local_player_slot < 8) {
        return local_player_slot;
    }
    for (int s = 0; s < 8; ++s) {
        if (is_human_type(player_slots[s].type)) {
            return s;
        }
    }
    return local_player_slot;
}

bool write_selection(FILE* file) {
    std::vector<uint64_t> ids(static_cast<size_t>(kSelectionRows) * kSelectionEntries, 0);
    const int room = selection_maximum() < kSelectionEntries ? selection_maximum() : kSelectionEntries;
    for (int row = 0; row < kSelectionRows; ++row) {
        for (int i = 0; i < room; ++i) {
            ids[static_cast<size_t>(row) * kSelectionEntries + i] = unit_to_id(player_selection_unit(row, i));
        }
    }
    return write_narrowed_u32_block(ids.data(), static_cast<uint32_t>(ids.size()), file) == 1;
}

bool write_sections(FILE* file, bool with_commands) {
    std::string why;
    auto        section = [&](uint32_t tag, const char* name) {
        if (begin_save_section(file, tag) != 1) {
            return refuse(std::string("the ") + name + " section could not be started");
        }
        return true;
    };
    if (!section(kTagPlayers, "player") || !write_block(file, player_slots, sizeof player_slots)) {
        return refuse("the player slots could not be written");
    }
    // Outside a campaign the block keeps the map path relative to the folders it lies in, so the save still
    // finds its map when the install moves; the running game keeps its whole path.
    char whole_path[sizeof current_map_path];
    std::memcpy(whole_path, current_map_path, sizeof whole_path);
    if (current_mission_index == 0) {
        // The field is saved whole: nothing of the longer path may stay behind the shorter one's end.
        const std::string relative = relative_map_path(whole_path);
        std::memset(current_map_path, 0, sizeof current_map_path);
        std::memcpy(current_map_path, relative.data(),
                    std::min(relative.size(), sizeof current_map_path - 1));
    }
    const std::vector<uint8_t> block = capture_game_state_block();
    std::memcpy(current_map_path, whole_path, sizeof whole_path);
    if (!section(kTagGame, "game") || !write_block(file, block.data(), block.size()) ||
        !write_saved_u32(file, static_cast<uint32_t>(saving_player_slot()))) {
        return refuse("the game-state block could not be written");
    }
    if (!raise_saved_game_step(SavedGameStep::Stage::game_block_written, file)) {
        return refuse(saved_sections_refusal.reason);
    }
    if (const std::vector<std::string>& pushes = game_pushes(); !pushes.empty()) {
        bool written = begin_save_section(file, kTagOwnPushes) == 1 &&
                       write_saved_u32(file, static_cast<uint32_t>(pushes.size()));
        for (size_t i = 0; written && i < pushes.size(); ++i) {
            written = write_saved_u32(file, static_cast<uint32_t>(pushes[i].size())) &&
                      std::fwrite(pushes[i].data(), 1, pushes[i].size(), file) == pushes[i].size();
        }
        if (!written) {
            return refuse("the game's pushes of mod data could not be written");
        }
    }
    struct TableWriter {
        uint32_t    tag;
        const char* name;
        bool (*write)(FILE*, std::string*);
    };
    const TableWriter tables[] = {
        {kTagImages, "image", save_images},
        {kTagSprites, "sprite", save_sprites},
        {kTagThingies, "thingy", save_thingies},
        {kTagFlingies, "flingy", save_flingies},
        {kTagUnits, "unit", nullptr},
        {kTagBullets, "bullet", save_bullets},
        {kTagOrders, "order", nullptr},
    };
    const uint32_t layout = written_save_layout_version();
    for (const TableWriter& t : tables) {
        if (!section(t.tag, t.name)) {
            return false;
        }
        bool ok = t.write != nullptr    ? t.write(file, &why)
                  : t.tag == kTagOrders ? save_orders(file, &why, layout)
                                        : save_units(file, &why) && save_unit_extras(file, &why, layout);
        if (t.tag == kTagImages) {
            ok = ok && save_image_order(file, &why, layout);
        } else if (t.tag == kTagSprites) {
            ok = ok && save_sprite_order(file, &why, layout);
        } else if (t.tag == kTagThingies) {
            ok = ok && save_thingy_order(file, &why);
        } else if (t.tag == kTagBullets) {
            ok = ok && save_bullet_order(file, &why) && save_bullet_memory(file) &&
                 save_free_bullet_fields(file, &why);
        }
        if (!ok) {
            return refuse(std::string("the ") + t.name + " table could not be saved: " + why);
        }
    }
    size_t          creep_bytes = 0, flag_bytes = 0;
    const uint16_t* creep = get_creep_tile_grid(&creep_bytes);
    const uint8_t*  flags = get_creep_flag_grid(&flag_bytes);
    if (!section(kTagCreep, "creep") || !write_saved_u32(file, static_cast<uint32_t>(creep_bytes)) ||
        !write_block(file, creep, creep_bytes) || !write_saved_u32(file, static_cast<uint32_t>(flag_bytes)) ||
        !write_block(file, flags, flag_bytes)) {
        return refuse("the creep grids could not be written");
    }
    if (!section(kTagRecession, "creep recession") || !save_creep_recession(file, &why)) {
        return refuse("the creep recession could not be saved: " + why);
    }
    const size_t tiles = grid_tiles();
    if (map_tile_grid.size() < tiles || map_megatile_grid.size() < tiles || map_tile_flags.size() < tiles) {
        return refuse("the map's grids are smaller than the map");
    }
    if (!section(kTagMap, "map") || !write_block(file, map_tile_grid.data(), tiles * 2) ||
        !write_block(file, map_megatile_grid.data(), tiles * 2) ||
        !write_block(file, map_tile_flags.data(), tiles * 4)) {
        return refuse("the map's grids could not be written");
    }
    if (!section(kTagTriggers, "trigger") || !save_triggers(file)) {
        return refuse("the triggers could not be saved");
    }
    const uint32_t strings_word =
        map_strings_size | (map_string_chunk_kind() == kMapStringsExtended ? kWideStringsBit : 0);
    if (map_strings_size >= kWideStringsBit || !section(kTagStrings, "string") ||
        !write_saved_u32(file, strings_word) || !write_block(file, map_strings, map_strings_size)) {
        return refuse("the map's strings could not be written");
    }
    if (!section(kTagSelection, "selection") || !write_selection(file)) {
        return refuse("the selections could not be written");
    }
    const uint32_t       path_size = pathing_save_size();
    std::vector<uint8_t> pathing(path_size);
    if (!section(kTagPathing, "pathing") || !write_saved_u32(file, path_size) ||
        (path_size != 0 && (!save_pathing(pathing.data(), pathing.size()) ||
                            !write_block(file, pathing.data(), pathing.size())))) {
        return refuse(std::string("the pathing data could not be saved: ") + pathing_save_error());
    }
    if (!section(kTagAi, "computer player")) {
        return refuse("the computer players could not be saved");
    }
    {
        const AiPoolSpans spans(layout >= kSaveLayoutSpans);
        if (save_ai(file) != 1) {
            return refuse("the computer players could not be saved");
        }
    }
    if (!section(kTagDats, "map settings") || save_map_settings_tables(file) != 1) {
        return refuse("the map settings could not be written");
    }
    if (!section(kTagView, "view") || !write_saved_u32(file, screen_position_x) ||
        !write_saved_u32(file, screen_position_y)) {
        return refuse("the view could not be written");
    }
    if (!raise_saved_game_step(SavedGameStep::Stage::view_written, file)) {
        return refuse(saved_sections_refusal.reason);
    }
    if (with_commands && (!section(kTagCommands, "recorded command") || write_recorded_commands(file) != 1)) {
        return refuse("the recorded commands could not be written");
    }
    if (end_save_section(file) != 1) {
        return refuse("the last section could not be closed");
    }
    return true;
}

// --- reading
// -------------------------------------------------------------------------------------------------

// No map a game can be set up on holds more string bytes than the largest map the lobby sends or a
// replay carries; the cap keeps a damaged save from making room for a claim no game could have written.
constexpr uint64_t kSavedStringsMaxBytes = 64u << 20;

// Whether the save being read kept the power list and the field sprites (its layout is 3 or later).
bool saved_power_list_kept() {
    return read_save_layout_version() >= 3;
}

bool enter(FILE* file, uint32_t tag, const char* name) {
    if (enter_save_section(file, tag) != 1) {
        return refuse(std::string("the ") + name + " section is missing or damaged");
    }
    return true;
}

bool skip_to_record(FILE* file) {
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            return refuse("the file has no end of its text header");
        }
        if (c == 0x1A) {
            return true;
        }
    }
}

// The record behind the header and format word: 0 usable, 1 unreadable, 2 another engine's.
int read_record(FILE* file, uint8_t* record) {
    uint32_t word = 0;
    if (!skip_to_record(file)) {
        return 1;
    }
    if (!read_saved_u32(file, &word) || (word >> 16) != (kSaveFormatWord >> 16)) {
        refuse("the file is not a saved game (its format word is wrong)");
        return 1;
    }
    if (read_compressed_block(record, kSavedRecordSize, file) != 1) {
        refuse("the game record is short or damaged");
        return 1;
    }
    if ((record[0] | (record[1] << 8)) != kSaveEngineMark) {
        refuse("the file is a save of another engine");
        return 2;
    }
    return 0;
}

bool read_selection(FILE* file) {
    std::vector<uint64_t> ids(static_cast<size_t>(kSelectionRows) * kSelectionEntries, 0);
    if (read_widened_u32_block(ids.data(), static_cast<uint32_t>(ids.size()), file) != 1) {
        return refuse("the selections are short or damaged");
    }
    const int room = selection_maximum() < kSelectionEntries ? selection_maximum() : kSelectionEntries;
    for (int row = 0; row < kSelectionRows; ++row) {
        std::vector<CUnit*> units(static_cast<size_t>(selection_maximum()), nullptr);
        for (int i = 0; i < room; ++i) {
            const UnitId id = static_cast<UnitId>(ids[static_cast<size_t>(row) * kSelectionEntries + i]);
            units[static_cast<size_t>(i)] = id != 0 ? unit_from_id(id) : nullptr;
            if (id != 0 && units[static_cast<size_t>(i)] == nullptr) {
                return refuse("a selection names a unit that does not exist");
            }
        }
        restore_player_selection_row(row, units.data());
    }
    return true;
}

// The map's grids, checked against the tileset before they replace the running ones: the pathfinder and
// the terrain drawing index the tileset's tables by them.
bool read_map_grids(FILE* file) {
    const size_t          tiles = grid_tiles();
    std::vector<uint16_t> tile_ids(tiles), shown(tiles);
    std::vector<uint32_t> flags(tiles);
    if (map_tile_grid.size() < tiles || map_megatile_grid.size() < tiles || map_tile_flags.size() < tiles) {
        return refuse("the map's grids were not set up for the saved map size");
    }
    if (read_compressed_block(tile_ids.data(), tiles * 2, file) != 1 ||
        read_compressed_block(shown.data(), tiles * 2, file) != 1 ||
        read_compressed_block(flags.data(), tiles * 4, file) != 1) {
        return refuse("the map's grids are short or damaged");
    }
    const size_t used = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
    for (size_t i = 0; i < used; ++i) {
        if (((tile_ids[i] >> 4) & 0x7FF) >= static_cast<uint32_t>(tileset.group_count) ||
            (shown[i] & 0x7FFF) >= static_cast<uint32_t>(tileset.megatile_count)) {
            return refuse("the map's grids name a tile the tileset does not have");
        }
    }
    std::copy(tile_ids.begin(), tile_ids.end(), map_tile_grid.begin());
    std::copy(shown.begin(), shown.end(), map_megatile_grid.begin());
    std::copy(flags.begin(), flags.end(), map_tile_flags.begin());
    note_map_grid_rewritten(kMapGridTiles);
    note_map_grid_rewritten(kMapGridFlags);
    publish_map_terrain();
    return true;
}

bool read_creep_grids(FILE* file) {
    size_t    creep_bytes = 0, flag_bytes = 0;
    uint16_t* creep  = get_creep_tile_grid(&creep_bytes);
    uint8_t*  flags  = get_creep_flag_grid(&flag_bytes);
    uint32_t  stored = 0;
    // Marked before the read: a damaged block may have written part of the grid.
    note_map_grid_rewritten(kMapGridCreep);
    if (!read_saved_u32(file, &stored) || stored != creep_bytes ||
        read_compressed_block(creep, creep_bytes, file) != 1 || !read_saved_u32(file, &stored) ||
        stored != flag_bytes || read_compressed_block(flags, flag_bytes, file) != 1) {
        return refuse("the creep grids are of another size, short or damaged");
    }
    return true;
}

bool read_strings(FILE* file) {
    uint32_t word = 0;
    if (!read_saved_u32(file, &word)) {
        return refuse("the map's strings are missing");
    }
    const uint32_t       size = word & ~kWideStringsBit;
    std::vector<uint8_t> strings;
    if (const char* reason = read_claimed_block(strings, size, kSavedStringsMaxBytes, file)) {
        return refuse(std::string("the map's strings are refused: ") + reason);
    }
    const int kind = (word & kWideStringsBit) != 0 ? kMapStringsExtended : kMapStringsClassic;
    if (!store_map_strings(strings.data(), size, kind)) {
        return refuse("the map's strings could not be kept");
    }
    set_map_string_chunk_kind(kind);
    return true;
}

bool read_pathing(FILE* file) {
    uint32_t size = 0;
    if (!read_saved_u32(file, &size)) {
        return refuse("the pathing data is missing");
    }
    if (size == 0) {
        return true;
    }
    std::vector<uint8_t> pathing;
    if (const char* reason = read_claimed_block(pathing, size, pathing_save_size_limit(), file)) {
        return refuse(std::string("the pathing data is refused: ") + reason);
    }
    if (!load_pathing(pathing.data(), pathing.size())) {
        return refuse(std::string("the pathing data was refused: ") + pathing_save_error());
    }
    return true;
}

bool read_view(FILE* file) {
    uint32_t x = 0, y = 0;
    if (!read_saved_u32(file, &x) || !read_saved_u32(file, &y)) {
        return refuse("the view is missing");
    }
    view_set_screen_position(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return true;
}

bool restore_sections(FILE* file) {
    std::string why;
    struct TableReader {
        uint32_t    tag;
        const char* name;
        bool (*read)(FILE*, std::string*);
    };
    const TableReader tables[] = {
        {kTagImages, "image", load_images},
        {kTagSprites, "sprite", load_sprites},
        {kTagThingies, "thingy", load_thingies},
        {kTagFlingies, "flingy", load_flingies},
        {kTagUnits, "unit", nullptr},
        {kTagBullets, "bullet", nullptr},
        {kTagOrders, "order", nullptr},
    };
    const uint32_t layout = read_save_layout_version();
    for (const TableReader& t : tables) {
        if (!enter(file, t.tag, t.name)) {
            return false;
        }
        bool ok = false;
        if (t.tag == kTagUnits) {
            ok = load_units(file, kSaveSubVersion, &why) && load_unit_extras(file, &why, layout);
        } else if (t.tag == kTagBullets) {
            ok = load_bullets(file, kSaveSubVersion, &why) && load_bullet_order(file, &why);
            if (ok && !load_bullet_memory(file)) {
                ok  = false;
                why = "the spin memory and splash ring are damaged";
            }
            ok = ok && load_free_bullet_fields(file, &why);
        } else if (t.tag == kTagOrders) {
            ok = load_orders(file, &why, layout);
        } else {
            ok = t.read(file, &why) && (t.tag != kTagThingies || load_thingy_order(file, &why)) &&
                 (t.tag != kTagImages || load_image_order(file, &why, layout)) &&
                 (t.tag != kTagSprites || load_sprite_order(file, &why, layout));
        }
        if (!ok) {
            return refuse(std::string("the ") + t.name + " table was refused: " + why);
        }
    }
    if (!enter(file, kTagCreep, "creep") || !read_creep_grids(file)) {
        return false;
    }
    if (!enter(file, kTagRecession, "creep recession")) {
        return false;
    }
    if (!load_creep_recession(file, &why)) {
        return refuse("the creep recession was refused: " + why);
    }
    if (!enter(file, kTagMap, "map") || !read_map_grids(file)) {
        return false;
    }
    if (!enter(file, kTagTriggers, "trigger")) {
        return false;
    }
    if (!load_triggers(file)) {
        return refuse("the triggers were refused");
    }
    if (!enter(file, kTagStrings, "string") || !read_strings(file)) {
        return false;
    }
    if (!enter(file, kTagSelection, "selection") || !read_selection(file)) {
        return false;
    }
    if (!enter(file, kTagPathing, "pathing") || !read_pathing(file)) {
        return false;
    }
    if (!enter(file, kTagAi, "computer player")) {
        return false;
    }
    {
        const AiPoolSpans spans(layout >= kSaveLayoutSpans);
        if (load_ai(kSaveSubVersion, file) != 1) {
            return refuse("the computer players were refused");
        }
    }
    if (!enter(file, kTagDats, "map settings")) {
        return false;
    }
    if (load_map_settings_tables(file, kSaveSubVersion) != 1) {
        return refuse("the map settings are short or damaged");
    }
    if (!enter(file, kTagView, "view") || !read_view(file)) {
        return false;
    }
    if (leave_save_section(file) != 1) {
        return refuse("the view section holds less than it claims");
    }
    if (!raise_saved_game_step(SavedGameStep::Stage::view_read, file)) {
        return refuse(saved_sections_refusal.reason);
    }
    // A save made with its commands carries them last; their frames are checked against the game's frame
    // once the block is applied.
    const int commands = open_save_section(file, kTagCommands);
    if (commands < 0) {
        return refuse("the recorded command section is damaged");
    }
    if (commands == 1) {
        const char* bad = nullptr;
        if (read_saved_recorded_commands(file, INT32_MAX, &restored_commands, &bad) != 1) {
            return refuse(std::string("the recorded commands are damaged: ") + bad);
        }
        if (leave_save_section(file) != 1) {
            return refuse("the recorded command section holds less than it claims");
        }
    }
    if (!finish_units_load(&why, true)) {
        return refuse("the units could not finish their restore: " + why);
    }
    const bool power_kept = saved_power_list_kept();
    if (!raise_saved_game_step(SavedGameStep::Stage::units_restored)) {
        if (!power_kept) {
            rebuild_power_sources();
        }
        return refuse(saved_sections_refusal.reason);
    }
    // The saved tables name the remembered buildings among the game's sprites; this program keeps them in
    // their own room.
    take_back_remembered_buildings();
    // A save of the older layout kept neither the power list nor the field sprites: its sources are linked
    // again, with new field sprites and their idle order, only now, as the game that wrote it did once it
    // had written its tables and taken back its remembered buildings, so the fields take the same sprites
    // from the same free lists and the orders the same order records.
    if (!power_kept) {
        rebuild_power_sources();
    }
    return true;
}

// What the header step reads, checked whole before any of it is applied.
struct SaveHeader {
    uint8_t                  record[kSavedRecordSize];
    PlayerSlot               slots[kClassicPlayerSlots];
    std::vector<uint8_t>     block;
    uint32_t                 local = 0;
    std::vector<std::string> pushes;
    bool                     own_sections = false;  // the program's own sections followed the game block
};

// The pushes' section, when there: read whole, each push within its room and the section's end.
bool read_saved_pushes(FILE* file, std::vector<std::string>* pushes) {
    pushes->clear();
    const int opened = open_save_section(file, kTagOwnPushes);
    if (opened < 0) {
        return refuse("the saved game's pushes of mod data are damaged");
    }
    if (opened == 0) {
        return true;
    }
    const long at   = std::ftell(file);
    const long end  = at < 0 ? -1 : at + static_cast<long>(save_section_length());
    auto       left = [&]() -> uint64_t {
        const long now = std::ftell(file);
        return now >= 0 && end >= now ? static_cast<uint64_t>(end - now) : 0;
    };
    uint32_t count = 0;
    if (save_section_version() != 1 || left() < 4 || !read_saved_u32(file, &count) || count == 0 ||
        count > kMostSavedPushes) {
        return refuse("the saved game's pushes of mod data are damaged");
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (left() < 4 || !read_saved_u32(file, &length) || length > kToolActMostBytes || length > left()) {
            pushes->clear();
            return refuse("the saved game's push " + std::to_string(i + 1) + " of mod data is cut short");
        }
        std::string text(length, '\0');
        if (length != 0 && std::fread(text.data(), 1, length, file) != length) {
            pushes->clear();
            return refuse("the saved game's push " + std::to_string(i + 1) + " of mod data is cut short");
        }
        pushes->push_back(std::move(text));
    }
    if (left() != 0) {
        pushes->clear();
        return refuse("the saved game's pushes of mod data hold more than their count");
    }
    return true;
}

bool parse_save_header(FILE* file, SaveHeader& header) {
    if (read_record(file, header.record) != 0) {
        return false;
    }
    const uint16_t sub_version = static_cast<uint16_t>(header.record[2] | (header.record[3] << 8));
    // Older sub-versions moved fields inside the classic data image, which this engine's block does not
    // keep: only its own sub-version is read.
    if (sub_version != kSaveSubVersion) {
        return refuse("the save's sub-version " + std::to_string(sub_version) +
                      " is not one this program wrote");
    }
    if (read_save_format_tag(file) != 1) {
        return refuse("the save's layout version is newer than this program's");
    }
    header.block.assign(game_state_block_size(), 0);
    if (!enter(file, kTagPlayers, "player") ||
        read_compressed_block(header.slots, sizeof header.slots, file) != 1) {
        return refuse("the player slots are missing, short or damaged");
    }
    if (!enter(file, kTagGame, "game") ||
        read_compressed_block(header.block.data(), header.block.size(), file) != 1 ||
        !read_saved_u32(file, &header.local)) {
        return refuse("the game-state block is missing, of another size or damaged");
    }
    if (header.local > 7 || !is_human_type(header.slots[header.local].type)) {
        return refuse("the saving player's slot is not a human player's");
    }
    for (PlayerSlot& slot : header.slots) {
        slot.name[sizeof slot.name - 1] = '\0';
    }
    if (!check_game_state_block(header.block, &error_text)) {
        return false;
    }
    // The program's own sections after the game block, read whole and checked before the game is touched.
    if (!raise_saved_game_step(SavedGameStep::Stage::game_block_checked, file)) {
        return refuse(saved_sections_refusal.reason);
    }
    header.own_sections = saved_sections_found.own_sections;
    return read_saved_pushes(file, &header.pushes);
}

// The sections after the game-state block, walked by their headers without reading them: each must come in
// its order, with its version, and end inside the file; the file must end with the last. A save cut short
// or with a damaged header is refused here, before the running game is stopped for it. A save whose own
// sections followed its game block (own_sections) holds the state they belong to after the view.
bool walk_save_sections(FILE* file, bool own_sections) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) {
        return refuse("the saved game's size cannot be read");
    }
    const uint32_t order[] = {kTagImages,   kTagSprites, kTagThingies,  kTagFlingies,  kTagUnits,
                              kTagBullets,  kTagOrders,  kTagCreep,     kTagRecession, kTagMap,
                              kTagTriggers, kTagStrings, kTagSelection, kTagPathing,   kTagAi,
                              kTagDats,     kTagView};
    if (leave_save_section(file) != 1) {
        return refuse("the game section holds more than it claims");
    }
    for (uint32_t tag : order) {
        const long at = std::ftell(file);
        uint8_t    bytes[kSaveSectionHeaderSize];
        if (at < 0 || !fread_all(bytes, sizeof bytes, file)) {
            return refuse("the saved game is cut short before its " +
                          std::string(reinterpret_cast<const char*>(&tag), 4) + " section");
        }
        uint32_t stored_tag = 0, length = 0;
        uint16_t version = 0;
        std::memcpy(&stored_tag, bytes, 4);
        std::memcpy(&version, bytes + 4, 2);
        std::memcpy(&length, bytes + 16, 4);
        const std::string name(reinterpret_cast<const char*>(&tag), 4);
        if (stored_tag != tag || version != 1) {
            return refuse("the saved game's " + name + " section is missing or out of order");
        }
        const uint64_t end = static_cast<uint64_t>(at) + kSaveSectionHeaderSize + length;
        if (end > static_cast<uint64_t>(st.st_size)) {
            return refuse("the saved game's " + name + " section runs past the end of the file");
        }
        if (std::fseek(file, static_cast<long>(end), SEEK_SET) != 0) {
            return refuse("the saved game cannot be read");
        }
    }
    // After the view: the program's own state sections, each only when written, then the recorded commands.
    const uint32_t optional[] = {kTagOwnState,    kTagOwnCounts,  kTagOwnWide, kTagOwnModTechs,
                                 kTagOwnStatuses, kTagOwnScripts, kTagCommands};
    size_t         next       = 0;
    for (;;) {
        const long at = std::ftell(file);
        if (own_sections && next == 0 && at == static_cast<long>(st.st_size)) {
            return refuse("the saved game is cut short before its VQST section");
        }
        if (at == static_cast<long>(st.st_size)) {
            return true;
        }
        uint8_t  bytes[kSaveSectionHeaderSize];
        uint32_t tag = 0, length = 0;
        uint16_t version = 0;
        if (at >= 0 && fread_all(bytes, sizeof bytes, file)) {
            std::memcpy(&tag, bytes, 4);
            std::memcpy(&version, bytes + 4, 2);
            std::memcpy(&length, bytes + 16, 4);
        }
        if (tag != kTagCommands && tag != 0 && version != 1) {
            return refuse("the saved game's " + std::string(reinterpret_cast<const char*>(&tag), 4) +
                          " section is of a version this program does not read");
        }
        if (own_sections && next == 0 && tag != kTagOwnState) {
            return refuse("the saved game's VQST section is missing or out of order");
        }
        while (next < std::size(optional) && optional[next] != tag) {
            ++next;
        }
        const uint64_t end = static_cast<uint64_t>(at) + kSaveSectionHeaderSize + length;
        if (at < 0 || next == std::size(optional) || end > static_cast<uint64_t>(st.st_size)) {
            return refuse("the saved game has bytes after its last section");
        }
        // The recorded commands end the file.
        if (tag == kTagCommands) {
            if (end != static_cast<uint64_t>(st.st_size)) {
                return refuse("the saved game has bytes after its last section");
            }
            return true;
        }
        ++next;
        if (std::fseek(file, static_cast<long>(end), SEEK_SET) != 0) {
            return refuse("the saved game cannot be read");
        }
    }
}

void close_open_file() {
    if (open_file != nullptr) {
        pfclose(open_file);
        open_file = nullptr;
    }
}

bool starts_with_dot_or_blank(const char* name) {
    return name[0] == '.' || name[0] == ' ';
}

}  // namespace

// --- names and folders
// -----------------------------------------------------------------------------------------------

const char* save_file_extension() {
    if (expansion_mode != 0) {
        return multiplayer_game ? ".mlx" : ".snx";
    }
    return multiplayer_game ? ".mlt" : ".sng";
}

int save_folder_path(const char* player_name, char* out, size_t out_length, bool replays) {
    if (out == nullptr || out_length == 0) {
        return 0;
    }
    out[0] = '\0';
    // Without a base folder the saves would land at the file system's root.
    char base[kMaxClassicPath];
    if (kovel_get_base_path(base, sizeof base, 0) == 0 || base[0] == '\0') {
        return 0;
    }
    std::string folder = std::string(base) + "\\";
    if (replays) {
        folder += "maps\\replays\\";
    } else if (multiplayer_game) {
        folder += "maps\\save\\";
    } else {
        if (player_name == nullptr || std::strlen(player_name) >= kSavePlayerNameLimit ||
            !save_name_is_acceptable(player_name)) {
            return 0;
        }
        folder += std::string("save\\") + player_name + "\\";
    }
    if (std::strlen(base) + 36 >= kMaxClassicPath || folder.size() >= out_length) {
        return 0;
    }
    std::snprintf(out, out_length, "%s", folder.c_str());
    return 1;
}

bool save_name_is_acceptable(const char* name) {
    // The classic check lets "." and ".." through, and either would leave the save folder; a leading dot
    // also makes a hidden file that no list shows.
    return name != nullptr && std::strlen(name) <= kSaveNameMaxLength && !is_invalid_file_name(name) &&
           !starts_with_dot_or_blank(name);
}

void set_save_path_override(const char* path) {
    override_path = path != nullptr ? path : "";
}

const char* saved_game_error() {
    return error_text.c_str();
}

// --- saving
// --------------------------------------------------------------------------------------------------------

namespace {

// The wait box a save put up comes down when the save ends, however it ends: the save is over when
// save_game returns, and a box left up would hold the game. A box that was already up is not this save's.
class SaveWaitBox {
public:
    void show(const std::string& text) {
        if (!wait_box_record.open) {
            long_save_waited.raise({LongSaveWaited::Stage::began, text.c_str()});
            shown_ = wait_box_record.open;
        }
    }
    ~SaveWaitBox() {
        if (shown_) {
            long_save_waited.raise({LongSaveWaited::Stage::ended});
        }
    }

private:
    bool shown_ = false;
};

}  // namespace

int save_game(uint32_t identifier, const char* name, int with_commands) {
    error_text.clear();
    if (with_commands == 0 && game_forbids_saving()) {
        refuse("this game type does not allow saving");
        return 0;
    }
    // A map that writes memory changes what no saved game keeps.
    if (eud_blocks_saving()) {
        refuse("a map that writes memory cannot be saved");
        return 0;
    }
    std::string path = override_path;
    SaveWaitBox wait_box;
    if (path.empty()) {
        char folder[kMaxClassicPath];
        if (!save_name_is_acceptable(name) ||
            save_folder_path(local_player_name, folder, sizeof folder, with_commands != 0) == 0) {
            refuse("the save name or the player's name cannot become a file in the save folder");
            return 0;
        }
        if (!create_folder_path(folder)) {
            refuse(std::string("the save folder \"") + folder + "\" could not be made");
            return 0;
        }
        path = std::string(folder) + name + (with_commands != 0 ? ".rep" : save_file_extension());
        const char* saving = get_network_text(109);
        wait_box.show(std::string(saving != nullptr ? saving : "Saving game...") + " \"" + name + "\"");
    }
    int humans = 0;
    for (int s = 0; s < 8; ++s) {
        humans += is_human_type(player_slots[s].type);
    }
    if (multiplayer_game ? humans < 1 : humans != 1) {
        refuse(multiplayer_game ? "a multiplayer save needs a human player"
                                : "a single-player save needs exactly one human player");
        return 0;
    }
    FILE* file = pfopen(path.c_str(), kPfopenReadWrite);
    if (file == nullptr) {
        refuse("the save file \"" + path + "\" could not be opened for writing");
        raise_game_error(101, error_text.c_str(), "saveload.cpp", 0, false);
        return 0;
    }
    const std::string header = save_header_text(path.c_str());
    bool ok = fwrite_all(header.data(), header.size(), file) && write_game_record(file, identifier) &&
              write_save_format_tag(file) == 1;
    if (!ok) {
        refuse("the save's header could not be written");
    }
    // The state hash the own sections keep is the game's as it runs.
    raise_saved_game_step(SavedGameStep::Stage::saving);
    // Saving reads the game and changes nothing of it: the power sources keep their field sprites, links and
    // orders (the tables hold them as they are), and the remembered buildings lent to the sprite table for
    // the writing go back to their own room, so the game goes on as if it had never been saved.
    lend_remembered_buildings();
    ok = ok && write_sections(file, with_commands != 0);
    take_back_remembered_buildings();
    // The old save of that name is replaced only by a whole new one: a failed write is dropped and the old
    // file stays as it was.
    if (!ok) {
        pfabandon(file);
        raise_game_error(101, error_text.c_str(), "saveload.cpp", 0, false);
        return 0;
    }
    if (!pfclose(file)) {
        refuse("the save file \"" + path + "\" could not be completed");
        raise_game_error(101, error_text.c_str(), "saveload.cpp", 0, false);
        return 0;
    }
    // A replay of the program's own form carries the frames at which its game was saved.
    raise_saved_game_step(SavedGameStep::Stage::saved);
    return 1;
}

// --- opening and loading
// -------------------------------------------------------------------------------------------

int open_saved_game_path(const char* path) {
    error_text.clear();
    if (path == nullptr || *path == '\0') {
        refuse("no saved game was named");
        return 0;
    }
    // A pipe or a device named like a save is never opened: its first read could wait for ever.
    struct stat st {};
    if (::stat(plat::classic_to_native(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        refuse(std::string("the saved game \"") + path + "\" is not a regular file");
        return 0;
    }
    FILE* file = pfopen(path, kPfopenRead);
    if (file == nullptr) {
        refuse(std::string("the saved game \"") + path + "\" cannot be opened");
        return 0;
    }
    SaveHeader header;
    if (!parse_save_header(file, header) || !walk_save_sections(file, header.own_sections)) {
        pfclose(file);
        raise_saved_game_step(SavedGameStep::Stage::opening_refused);
        return 0;
    }
    std::rewind(file);
    close_open_file();
    open_file            = file;
    saved_game_restoring = true;
    if (!multiplayer_game) {
        if (program_state == 4) {
            program_state = 1;
        } else if (game_running) {
            // A load from inside the game: the loaded game is started as the running one was.
            keep_direct_start();
            stop_game_loop(1);
        }
    }
    return 1;
}

int open_saved_game(uint32_t, const char* name) {
    error_text.clear();
    char folder[kMaxClassicPath];
    if (!save_name_is_acceptable(name) ||
        save_folder_path(local_player_name, folder, sizeof folder, false) == 0) {
        refuse("the save name cannot name a file in the save folder");
        return 0;
    }
    const std::string path = std::string(folder) + name + save_file_extension();
    return open_saved_game_path(path.c_str());
}

void close_saved_game() {
    close_open_file();
}

namespace {

// The block applied; it keeps the map path relative to its folders, and outside a campaign the path leads to
// the map again from this install (a map that is not found keeps the saved path: the restore reads no map).
void apply_restored_block(const std::vector<uint8_t>& block) {
    apply_game_state_block(block);
    char resolved[sizeof current_map_path] = {};
    if (current_mission_index == 0 && resolve_map_path(current_map_path, resolved, sizeof resolved)) {
        std::memcpy(current_map_path, resolved, sizeof resolved);
    }
}

// A failed header or restore ends the restoring state with the file.
int abandon_restore() {
    close_open_file();
    saved_game_restoring = false;
    return 0;
}

}  // namespace

int read_saved_game_header() {
    error_text.clear();
    SaveHeader header;
    if (open_file == nullptr) {
        refuse("no saved game is open");
        return abandon_restore();
    }
    std::rewind(open_file);
    if (!parse_save_header(open_file, header)) {
        raise_saved_game_step(SavedGameStep::Stage::restore_abandoned);
        return abandon_restore();
    }
    // The own sections' options first: the game-state block, applied next, is the saved game's own word.
    raise_saved_game_step(SavedGameStep::Stage::header_read);
    restored_pushes = std::move(header.pushes);
    std::memcpy(&game_settings, header.record + 12, sizeof game_settings);
    game_settings.map_title[sizeof game_settings.map_title - 1] = '\0';
    game_settings.game_name[sizeof game_settings.game_name - 1] = '\0';
    std::memcpy(&restored_random_state, header.record + 4, 4);
    restored_save_id      = game_settings.save_request;
    restored_local_player = static_cast<int>(header.local);
    std::memcpy(player_slots, header.slots, sizeof header.slots);
    apply_restored_block(header.block);
    restored_block = std::move(header.block);
    return 1;
}

int restore_saved_game() {
    error_text.clear();
    FILE* file = open_file;
    if (file == nullptr) {
        refuse("no saved game is open");
        return abandon_restore();
    }
    if (restored_block.size() != game_state_block_size()) {
        refuse("the saved game's header was not read before its restore");
        return abandon_restore();
    }
    restored_commands.clear();
    // The game's pushes first, in their order: the saved tables name the rows they made.
    const std::vector<std::string> pushes = std::move(restored_pushes);
    restored_pushes.clear();
    for (size_t i = 0; i < pushes.size(); ++i) {
        std::string why;
        if (tool_push_again == nullptr || !tool_push_again(pushes[i], &why)) {
            refuse("the saved game's push " + std::to_string(i + 1) + " of mod data does not load again: " +
                   (why.empty() ? std::string("no mod data in this build") : why));
            raise_saved_game_step(SavedGameStep::Stage::restore_abandoned);
            return abandon_restore();
        }
    }
    if (!restore_sections(file)) {
        free_map_strings();
        restored_commands.clear();
        raise_saved_game_step(SavedGameStep::Stage::restore_abandoned);
        return abandon_restore();
    }
    close_open_file();
    apply_restored_block(restored_block);
    restored_block.clear();
    if (const char* bad = check_recorded_stream(restored_commands.data(), restored_commands.size(),
                                                static_cast<int32_t>(frame_counter))) {
        restored_commands.clear();
        refuse(std::string("the recorded commands are damaged: ") + bad);
        return abandon_restore();
    }
    // The set-up seeded the synced generator; the saved one goes on where it was.
    const GameRandomState& counts = restored_random_counts();
    const int32_t          on     = game_random_state.enabled;
    game_random_state             = counts;
    game_random_state.enabled     = on;
    game_random_state.state       = restored_random_state;
    return 1;
}

int saved_game_local_player() {
    return restored_local_player;
}

uint32_t saved_game_id() {
    return restored_save_id;
}

void clear_saved_game_identifier() {
    restored_save_id = 0;
}

bool is_restoring_saved_game() {
    return saved_game_restoring;
}

void clear_restoring_flag() {
    saved_game_restoring = false;
}

int adopt_restored_commands() {
    if (restored_commands.empty()) {
        return 1;
    }
    const int adopted = adopt_recorded_commands(restored_commands);
    restored_commands.clear();
    return adopted;
}

int read_saved_game_record(const char* path, uint8_t* out_record) {
    FILE* file = pfopen(path, kPfopenRead);
    if (file == nullptr) {
        return 1;
    }
    const int result = read_record(file, out_record);
    pfclose(file);
    if (result != 0) {
        return result;
    }
    std::string  base  = path;
    const size_t slash = base.find_last_of("\\/");
    if (slash != std::string::npos) {
        base = base.substr(slash + 1);
    }
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) {
        base.resize(dot);
    }
    std::memset(out_record + kSavedRecordSize - 28, 0, 28);
    if (base.size() < 28) {
        std::memcpy(out_record + kSavedRecordSize - 28, base.data(), base.size());
    }
    return 0;
}
