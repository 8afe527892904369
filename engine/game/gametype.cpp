/*
 * Loads the game templates into game_templates and answers questions about a game's rules from
 * them. Lookups search that list by type, sub-type and sub-value, while the predicates on the
 * current game read settings_template(nullptr) and do not need the list. For a starting game,
 * load_game_type_triggers starts the computer players' scripts, places flag beacons and loads the
 * trigger file; the beacons need the players' units and start locations to exist by then. Mutator
 * resources overwrite what set_starting_resources wrote, so they must be applied after it.
 */
#include "game/gametype.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AiScript.h"
#include "ai/SAI_Banker.h"
#include "ai/Teams.h"
#include "base/fatal_error.h"
#include "base/front_texts.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "game/victory.h"
#include "map/mapload.h"
#include "port/data/port_mutator_game.h"
#include "port/svc/svc_modes.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitPlace.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/start/CUnitStartUnits.h"
#include "world/map_state.h"

namespace {

constexpr const char* kTag = "gametype";

// The flag beacons of capture-the-flag games, one type per race from this one.
constexpr int kFlagBeaconFirstType = 197;
constexpr int kBeaconSearchRadius  = 64;
// The classic start the mutators' resources are measured against.
constexpr int32_t kClassicStartMinerals = 50;

// A ".got" file: version 3, name, sub-type label, the template.
constexpr uint32_t kGotSize    = 97;
constexpr uint8_t  kGotVersion = 3;

// The name of a template file may not leave "Templates\": the list comes with the data, and mods replace
// it.
constexpr size_t kTemplateNameRoom = 200;

uint8_t victory_condition() {
    return settings_template(nullptr)->victory_condition;
}

// Accepts 1 to 200 bytes without control characters, separators, a colon or a double dot, so
// "a..b" is refused too. The loop reads unsigned chars because bytes from 0x80 up would be
// negative as signed ones and fail the control character test.
bool name_stays_inside(const std::string& name) {
    if (name.empty() || name.size() > kTemplateNameRoom) {
        return false;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == '\\' || c == '/' || c == ':') {
            return false;
        }
    }
    return name.find("..") == std::string::npos;
}

// The quoted names of the list, each without the part from its last "." on.
std::vector<std::string> quoted_names(const char* text, uint32_t size) {
    // Everything outside quotes is skipped, so separators and line ends do not matter. A quoted
    // "Some.Name.got" yields "Some.Name", since only the last dot cuts. An empty pair of quotes
    // yields an empty name, which name_stays_inside later refuses.
    std::vector<std::string> names;
    uint32_t                 at = 0;
    while (at < size) {
        if (text[at] != '"') {
            ++at;
            continue;
        }
        const uint32_t start = ++at;
        while (at < size && text[at] != '"') {
            ++at;
        }
        if (at >= size) {
            break;  // an unterminated name ends the list
        }
        std::string name(text + start, at - start);
        // Steps past the closing quote; otherwise it would be taken for the opening quote of
        // another name.
        ++at;
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            name.resize(dot);
        }
        names.push_back(std::move(name));
    }
    return names;
}

const TemplateEntry* find_entry(int type, int sub_type, int sub_value) {
    return find_game_template(type, sub_type, sub_value);
}

// Ignores the sub-value and returns the first match, so the order of templates.lst decides which
// entry speaks for a sub-type.
const TemplateEntry* find_entry_of_subtype(int type, int sub_type) {
    for (const TemplateEntry& entry : game_templates) {
        if (entry.game_template.game_type == type && entry.game_template.sub_type == sub_type) {
            return &entry;
        }
    }
    return nullptr;
}

// There are three outcomes: a path; null with known true, when the victory condition has no
// trigger file; and null with known false, when a greed or slaughter parameter matches none of the
// files. Greed with 5000 gives Greed5000.trg, while greed with 3000 clears known. A new amount
// therefore needs a case here as well as its file.
const char* trigger_file_of(const GameTemplate& t, bool* known) {
    *known = true;
    switch (t.victory_condition) {
        case kVictoryMelee:
        case kVictoryOneOnOne:
            return "triggers\\Melee.trg";
        case kVictoryGreed:
            switch (t.parameter) {
                case 2500:
                    return "triggers\\Greed2500.trg";
                case 5000:
                    return "triggers\\Greed5000.trg";
                case 7500:
                    return "triggers\\Greed7500.trg";
                case 10000:
                    return "triggers\\Greed10000.trg";
                default:
                    *known = false;
                    return nullptr;
            }
        case kVictoryCapture:
            return "triggers\\CTF.trg";
        case kVictorySuddenDeath:
            return "triggers\\SuddenDeath.trg";
        case kVictorySlaughter:
            switch (t.parameter) {
                case 15:
                    return "triggers\\Slaughter15.trg";
                case 30:
                    return "triggers\\Slaughter30.trg";
                case 45:
                    return "triggers\\Slaughter45.trg";
                case 60:
                    return "triggers\\Slaughter60.trg";
                default:
                    *known = false;
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

// Slots 0 to 7 use the classic array and later ones the extended array, which starts again at 0:
// slot 8 reads its entry 0. The slot is not checked, so callers must pass a valid one.
MapPoint16 start_location_of(int slot) {
    if (slot < 8) {
        return start_locations[slot];
    }
    return extended_start_locations()[slot - 8];
}

// Packs four characters with the first in the lowest byte: "ABCD" becomes 0x44434241. Going
// through uint8_t keeps a character above 0x7F from sign-extending over the other bytes.
uint32_t script_id(const char* four) {
    return static_cast<uint32_t>(static_cast<uint8_t>(four[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(four[3])) << 24;
}

void start_melee_ai_scripts() {
    const GameTemplate* t = settings_template(nullptr);
    // Without computer mode 1 or 3, or under map settings, no melee script is started; the first
    // eight players only get the flag.
    if (!computer_mode_1_or_3() || template_uses_map_settings(t->game_type, t->sub_type, t->sub_value)) {
        for (int player = 0; player < 8; ++player) {
            set_ai_player_flag(player, 0x20);
        }
        return;
    }
    static const char* const kExpansion[3] = {"SMCx", "VMCx", "AMCx"};
    static const char* const kClassic[3]   = {"SMCu", "VMCu", "AMCu"};
    const int                count         = extended_players_enabled ? kMaxPlayerSlots : 8;
    for (int slot = 0; slot < count; ++slot) {
        const PlayerSlot* record = get_player_slot(player_slots, slot);
        // The race check also guards the script tables below, which have three entries each.
        if (record == nullptr || record->type != kSlotComputerGame || record->race > 2) {
            continue;
        }
        const MapPoint16 at      = start_location_of(slot);
        // The script gets a box reaching one unit to each side of the start location: (100, 200)
        // gives 99, 199, 101, 201.
        const int32_t    area[4] = {at.x - 1, at.y - 1, at.x + 1, at.y + 1};
        start_ai_script(script_id((expansion_mode != 0 ? kExpansion : kClassic)[record->race]), slot, area);
    }
}

}  // namespace

// --- loading
// ------------------------------------------------------------------------------------------------

GameTemplate* load_game_template(const char* name, char* out_name, char* out_label) {
    // The caller owns the returned template and must delete it. Null means the file was missing or
    // failed a check, and then neither output buffer has been touched.
    const std::string path = std::string("Templates\\") + name + ".got";
    uint32_t          size = 0;
    auto*             bytes =
        static_cast<uint8_t*>(load_file_whole_opt(path.c_str(), nullptr, &size, true, 0, kTag, __LINE__));
    if (bytes == nullptr) {
        return nullptr;
    }
    GameTemplate* made = nullptr;
    // The exact size is checked before any field is read. Byte 0 is the version, 1 to 32 the name,
    // 33 to 64 the label, and the template starts at 65, which leaves it 32 bytes of the 97.
    // GameTemplate must not outgrow that, or the copy would read past the block.
    if (size == kGotSize && bytes[0] == kGotVersion) {
        GameTemplate t;
        std::memcpy(&t, bytes + 65, sizeof t);
        if (t.game_type <= 128 && t.sub_value < 8) {
            made = new GameTemplate(t);
            if (out_name != nullptr) {
                std::memcpy(out_name, bytes + 1, 32);
                // The file's text may fill all 32 bytes, so the last one is overwritten to end the
                // string. Callers must supply buffers of at least 32 bytes.
                out_name[31] = '\0';
            }
            if (out_label != nullptr) {
                std::memcpy(out_label, bytes + 33, 32);
                out_label[31] = '\0';
            }
        }
    }
    free_block(bytes, kTag, __LINE__);
    return made;
}

bool load_game_templates() {
    // Loading again replaces the list instead of adding to it. This invalidates pointers handed
    // out earlier by the lookups, as they point into the vector's entries.
    game_templates.clear();
    uint32_t size = 0;
    auto*    text = static_cast<char*>(
        load_file_whole_opt("Templates\\templates.lst", nullptr, &size, true, 0, kTag, __LINE__));
    if (text == nullptr) {
        fatal_errorf("Unable to read game templates.");
    }
    for (const std::string& name : quoted_names(text, size)) {
        if (!name_stays_inside(name)) {
            log_trigger_refusal("the template name \"%.40s\" does not stay inside Templates\\; skipped",
                                name.c_str());
            continue;
        }
        // Zeroed anew for each name, so nothing carries over from the template before.
        TemplateEntry entry{};
        GameTemplate* loaded = load_game_template(name.c_str(), entry.name, entry.label);
        // A template that is missing or malformed is left out without ending the load; only a
        // missing list is fatal.
        if (loaded == nullptr) {
            continue;
        }
        entry.game_template = *loaded;
        delete loaded;
        game_templates.push_back(entry);
    }
    free_block(text, kTag, __LINE__);
    return true;
}

bool load_use_map_settings_template(uint8_t* out) {
    // Reads the file directly, so it does not depend on load_game_templates having run. The output
    // must have room for a whole GameTemplate and is left alone on failure.
    GameTemplate* t = load_game_template("Use Map Settings(1)", nullptr, nullptr);
    if (t == nullptr) {
        return false;
    }
    std::memcpy(out, t, sizeof *t);
    delete t;
    return true;
}

void free_game_templates(uint8_t) {
    game_templates.clear();
    // clear() alone would keep the vector's capacity, so this asks for the memory back too.
    game_templates.shrink_to_fit();
}

int game_template_count() {
    return static_cast<int>(game_templates.size());
}

TemplateEntry* game_template_at(int index) {
    if (index < 0 || index >= game_template_count()) {
        return nullptr;
    }
    return &game_templates[static_cast<size_t>(index)];
}

bool load_trigger_file(const char* path) {
    // The old triggers go before the file is read, so a missing file leaves the game with none
    // rather than with those of an earlier load.
    free_trigger_lists();
    uint32_t size = 0;
    auto* bytes   = static_cast<uint8_t*>(load_file_whole_opt(path, nullptr, &size, true, 0, kTag, __LINE__));
    if (bytes == nullptr) {
        return false;
    }
    // Only whole records are read: a file of two records and five extra bytes gives two triggers,
    // and the rest is ignored.
    for (uint32_t at = 0; at + kTriggerSize <= size; at += kTriggerSize) {
        Trigger trigger;
        std::memcpy(&trigger, bytes + at, sizeof trigger);
        // The first trigger that cannot be added ends the loop. Those already added stay, and the
        // load still counts as successful.
        if (add_trigger_for_players(&trigger) == 0) {
            break;
        }
    }
    free_block(bytes, kTag, __LINE__);
    return true;
}

bool load_game_type_triggers() {
    // Runs before the trigger file is chosen, so the scripts have been started even when an
    // unknown parameter makes this return false.
    start_melee_ai_scripts();
    const GameTemplate* t     = settings_template(nullptr);
    bool                known = true;
    const char*         file  = trigger_file_of(*t, &known);
    if (!known) {
        return false;
    }
    if (file == nullptr) {
        return true;
    }
    if (t->victory_condition == kVictoryCapture) {
        if (is_team_game()) {
            // A team game gets one beacon per team that has a human or a computer, placed for the
            // team's leader. Both loops count down, so the highest team or slot gets its beacon
            // first; reversing them would change the order in which the units are created.
            for (int team = team_count(); team >= 1; --team) {
                if (force_has_human(team) || force_has_computer(team)) {
                    place_flag_beacon(team_leader_of(team));
                }
            }
        } else {
            // Stops at slot 7 because place_flag_beacon ignores later slots.
            for (int slot = 7; slot >= 0; --slot) {
                const uint8_t type = player_slots[slot].type;
                if (type == kSlotComputerGame || type == kSlotHumanOccupied) {
                    place_flag_beacon(slot);
                }
            }
        }
    }
    // A missing file is only logged and the result is still true; false is kept for a parameter
    // without a known file.
    if (!load_trigger_file(file)) {
        log_trigger_refusal("the game type's trigger file %s is missing; the game runs without it", file);
    }
    return true;
}

void set_starting_resources() {
    const GameTemplate* t        = settings_template(nullptr);
    // The template's amount counts only when starting_resources is 1; any other value starts the
    // players with no minerals. The running total is set to the same amount as the stock, so the
    // two agree from the start.
    const int32_t       minerals = t->starting_resources == 1 ? static_cast<int32_t>(t->starting_amount) : 0;
    const int           count    = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    for (int slot = 0; slot < count; ++slot) {
        *player_minerals_entry(player_minerals, slot)             = minerals;
        *player_minerals_total_entry(player_minerals_total, slot) = minerals;
        *player_gas_entry(player_gas, slot)                       = 0;
        *player_gas_total_entry(player_gas_total, slot)           = 0;
    }
}

void set_mutator_starting_resources(int32_t minerals, int32_t gas) {
    // The classic 50 and 0 means the mutators change nothing, so the template's own amounts stay
    // in place. With 50 and 100, minerals and gas are both written for every slot, replacing the
    // template's amount.
    if (minerals == kClassicStartMinerals && gas == 0) {
        return;
    }
    const int count = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    for (int slot = 0; slot < count; ++slot) {
        *player_minerals_entry(player_minerals, slot)             = minerals;
        *player_minerals_total_entry(player_minerals_total, slot) = minerals;
        *player_gas_entry(player_gas, slot)                       = gas;
        *player_gas_total_entry(player_gas_total, slot)           = gas;
    }
}

void apply_mutator_starting_resources() {
    int32_t minerals = 0, gas = 0;
    if (game_mutators_on() && mutator_start_resources(&minerals, &gas)) {
        set_mutator_starting_resources(minerals, gas);
    }
}

// --- lookups
// ------------------------------------------------------------------------------------------------

const char* template_label(const GameTemplate* game_template) {
    // Matches the whole template byte for byte, so a difference in any field, even one unrelated
    // to its type, gives null. The result is the entry's name; template_subtype_label is the one
    // that returns a label.
    for (const TemplateEntry& entry : game_templates) {
        if (std::memcmp(&entry.game_template, game_template, sizeof(GameTemplate)) == 0) {
            return entry.name;
        }
    }
    return nullptr;
}

const char* template_subtype_label(int type, int sub_type) {
    const TemplateEntry* entry = find_entry_of_subtype(type, sub_type);
    return entry != nullptr ? entry->label : nullptr;
}

const char* template_name(int type, int sub_type) {
    const TemplateEntry* entry = find_entry_of_subtype(type, sub_type);
    return entry != nullptr ? entry->name : nullptr;
}

// The area is storage inside the list entry itself, so what a caller writes there lasts until the
// list is loaded again or freed. The cast only drops the const added by the lookup.
uint8_t* template_work_area(int type, int sub_type, int sub_value) {
    const TemplateEntry* entry = find_entry(type, sub_type, sub_value);
    return entry != nullptr ? const_cast<TemplateEntry*>(entry)->work_area : nullptr;
}

// Visits matches in list order. The callback must not add or remove templates, since that would
// invalidate the loop's iterators.
void for_each_subvalue(int type, int sub_type, void (*callback)(const TemplateEntry*, void*), void* user) {
    for (const TemplateEntry& entry : game_templates) {
        if (entry.game_template.game_type == type && entry.game_template.sub_type == sub_type) {
            callback(&entry, user);
        }
    }
}

void for_each_template_with_subvalue_1(void (*callback)(const TemplateEntry*, void*), void* user) {
    for (const TemplateEntry& entry : game_templates) {
        if (entry.game_template.sub_value == 1) {
            callback(&entry, user);
        }
    }
}

// The meaning of the parameter depends on the type. For type 9 it picks a string, so 3 reads
// string 167. For type 15 it is the size of one side: 8 players with parameter 3 give 3 and 5. The
// subtraction is unsigned, so the parameter must not exceed the player total. Other types print
// the bare number.
void format_template_subtype(char* out, int length, const GameTemplate* t, int total_players) {
    if (out == nullptr || length <= 0) {
        return;
    }
    if (t->game_type == 9) {
        std::snprintf(out, static_cast<size_t>(length), "%s",
                      glue_string_if_present(164 + static_cast<int>(t->parameter)));
    } else if (t->game_type == 15) {
        format_text(out, static_cast<size_t>(length), glue_string_if_present(172), t->parameter,
                    static_cast<uint32_t>(total_players) - t->parameter);
    } else {
        std::snprintf(out, static_cast<size_t>(length), "%u", t->parameter);
    }
}

// Service category 0 counts as offline, where locked templates are hidden. The tests run in order:
// a type 128 template with a sub-type is decided by its category alone, so sub-type 3 is listed
// only for category 3, whatever the later tests would say. Of the rest, multiplayer lists
// everything, and single player needs a computer_players value of at least 2.
bool template_listed_for(const GameTemplate* t, int service_category) {
    const bool online = service_category != 0;
    if (!online && t->locked != 0) {
        return false;
    }
    if (t->game_type == 128 && t->sub_type != 0) {
        return online && t->sub_type == service_category;
    }
    if (multiplayer_game) {
        return true;
    }
    return t->computer_players >= 2;
}

bool game_meets_template_minimum(const GameSettings* game) {
    const TemplateEntry* entry = find_entry(game->game_type, game->sub_type, game->sub_value);
    // A template that is not in the list, or one with a team count of 0, sets no minimum. With a
    // team count of 2, a game with one player fails.
    if (entry == nullptr || entry->game_template.team_count == 0) {
        return true;
    }
    return game->players >= entry->game_template.team_count;
}

// The parts use separate bits, so adding them works like combining them with or. Type 128,
// sub-type 3 and sub-value 2 give 0x03800020, then 0x03800030 with the 16, and 0x038000B0 during a
// replay.
uint32_t template_network_flags(const GameTemplate* t) {
    uint32_t flags = 0;
    if (t->game_type == 9 && t->sub_value == 2) {
        flags = 16;
    } else if (t->game_type == 128 && t->sub_type != 0) {
        flags = 0x800020u | static_cast<uint32_t>(t->sub_type) << 24;
        if (t->sub_value == 2) {
            flags += 16;
        }
    }
    if (replay_playing) {
        flags += 0x80;
    }
    return flags;
}

uint32_t template_first_word(const GameTemplate* t) {
    uint32_t word = 0;
    // Copies the bytes instead of casting the pointer, which avoids alignment and aliasing
    // trouble.
    std::memcpy(&word, t, 4);
    return word;
}

// Recognised by what the template leaves unset: no victory condition, no starting units and no
// lock. A combination that is not in the list counts as false, so start_melee_ai_scripts then
// treats the game as one with its own rules.
bool template_uses_map_settings(int type, int sub_type, int sub_value) {
    const TemplateEntry* entry = find_entry(type, sub_type, sub_value);
    if (entry == nullptr) {
        return false;
    }
    const GameTemplate& t = entry->game_template;
    return t.victory_condition == 0 && t.starting_units == 0 && t.locked == 0;
}

// Asks the listed template for the given numbers, unlike is_melee_game, which asks the current
// game's settings.
bool is_melee_template(int type, int sub_type, int sub_value) {
    const TemplateEntry* entry = find_entry(type, sub_type, sub_value);
    return entry != nullptr && entry->game_template.victory_condition == kVictoryMelee;
}

// The order of the checks matters. A replay allows every change; then an open team slot as the
// source refuses, even if the target is one as well. An open team slot as the target is allowed
// even where alliances_allowed would say no.
bool alliance_change_allowed(int from, int to) {
    if (replay_playing) {
        return true;
    }
    const PlayerSlot* a = get_player_slot(player_slots, from);
    const PlayerSlot* b = get_player_slot(player_slots, to);
    if (a != nullptr && a->type == kSlotTeamOpen) {
        return false;
    }
    if (b != nullptr && b->type == kSlotTeamOpen) {
        return true;
    }
    return alliances_allowed();
}

// --- predicates -----------------------------------------------------------------------------------------

GameTemplate* current_game_template() {
    // A view onto the bytes inside game_settings, not a copy: writing through it changes the
    // current game's settings.
    return reinterpret_cast<GameTemplate*>(game_settings.game_template);
}

bool is_one_on_one_game(const GameSettings* settings) {
    return settings_template(settings)->victory_condition == kVictoryOneOnOne;
}

bool is_capture_game() {
    return victory_condition() == kVictoryCapture;
}

bool is_greed_game() {
    return victory_condition() == kVictoryGreed;
}

bool is_melee_game() {
    return victory_condition() == kVictoryMelee;
}

bool is_slaughter_game() {
    return victory_condition() == kVictorySlaughter;
}

bool is_sudden_death_game() {
    return victory_condition() == kVictorySuddenDeath;
}

bool is_two_team_split_game() {
    return settings_template(nullptr)->game_type == 15;
}

bool game_forbids_saving() {
    return settings_template(nullptr)->locked != 0;
}

bool alliances_allowed() {
    const GameTemplate* t = settings_template(nullptr);
    // A locked template forbids changes even when its own alliance field is 1.
    return t->alliances_changeable == 1 && t->locked == 0;
}

bool cheats_allowed() {
    return settings_template(nullptr)->cheats_allowed == 1;
}

bool computer_mode_1_or_3() {
    // Gates the melee scripts in start_melee_ai_scripts; other modes leave the computer players
    // without them.
    const uint8_t mode = settings_template(nullptr)->computer_players;
    return mode == 1 || mode == 3;
}

bool game_category_is(int n) {
    return game_settings.service_category == n;
}

uint32_t template_parameter() {
    return settings_template(nullptr)->parameter;
}

uint16_t template_subvalue() {
    return settings_template(nullptr)->sub_value;
}

// Gives the slot one beacon near its start location, or none, with a log line, when it has no
// worker or no free spot. Only slots 0 to 7 are served; others return without a word.
void place_flag_beacon(int slot) {
    const PlayerSlot* record = get_player_slot(player_slots, slot);
    if (record == nullptr || slot < 0 || slot >= 8) {
        return;
    }
    // The spot is the one the slot's first worker would take beside its start location: the beacon
    // stands where every copy puts it, whatever the beacon's own size.
    const CUnit* worker = first_player_unit(slot);
    // Walks the player's own unit list to the first unit whose type has the worker flag; the
    // list's order decides which worker that is.
    while (worker != nullptr && (units_dat.flags[worker->unit_type] & kTypeWorker) == 0) {
        worker = worker->player_next;
    }
    if (worker == nullptr) {
        log_trigger_refusal("slot %d has no worker to place its flag beacon by; it gets none", slot);
        return;
    }
    const MapPoint16 at     = start_location_of(slot);
    // The search may go 64 to each side of the start location: (1000, 500) allows x from 936 to
    // 1064 and y from 436 to 564.
    const FinderRect search = {at.x - kBeaconSearchRadius, at.y - kBeaconSearchRadius,
                               at.x + kBeaconSearchRadius, at.y + kBeaconSearchRadius};
    int32_t          x = 0, y = 0;
    if (!find_free_spot_for_unit(worker, at.x, at.y, &x, &y, &search, 1, 0)) {
        log_trigger_refusal("no free spot near slot %d's start location for its flag beacon; it gets none",
                            slot);
        return;
    }
    // The race is added to the first beacon type, so race 1 gives unit type 198. The three types
    // must stay consecutive and in race order.
    place_completed_unit(kFlagBeaconFirstType + record->race, x, y, slot);
}
