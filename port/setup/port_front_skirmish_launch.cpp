// The start of a skirmish: the set-up's checks, its launch description, the classic game created from the
// chosen map's entry, and what the launch hands to the coming game's set-up record.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/game/game_launch.h"
#include "engine/game/gametype.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/uiMulti.h"
#include "engine/net/game_settings.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modes.h"
#include "port/data/port_modraces.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_profiles.h"
#include "port/replay/port_game_record.h"
#include "port/replay/port_observe_mode.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"

namespace {

// Turns the set-up's shared live state into a started classic game. skirmish_start makes its
// checks, has skirmish_build_launch describe the game from the slots, creates it from the map's
// entry, and then hands the launch, mode and names on. The slots and the launch's players are
// numbered differently, and slot_player_index is the bridge between them. The small tests on the
// chosen type decide which options count, and the map page asks some of them too, so page and
// launch agree. A refusal leaves its text in live.error_line and returns before live.result is
// set.
constexpr size_t   kPathRoom  = 260;
constexpr uint32_t kTeamsGrey = 0xB4B4B4;
constexpr uint32_t kNearBlack = 0x010101;

SkirmishLive& live = skirmish_live();

// Copies the bytes instead of casting them, so alignment does not matter. The smaller of the two
// sizes bounds the copy, and whatever the 32 bytes do not reach stays zero.
GameTemplate template_of(const std::array<uint8_t, 32>& bytes) {
    GameTemplate t{};
    std::memcpy(&t, bytes.data(), std::min(sizeof t, bytes.size()));
    return t;
}

// Melee is told by the victory condition in the template and not by the type byte, so a sub-type's
// bytes or a replacement's get the same test.
bool melee_template(const std::array<uint8_t, 32>& bytes) {
    return template_of(bytes).victory_condition == 1;
}

// The template of the chosen sub-type, when the type has sub-types.
bool sub_type_template(std::array<uint8_t, 32>* bytes, std::string* name) {
    // With no sub-type chosen both outputs are left untouched, and the caller keeps the main
    // type's template and title.
    const PortGameTypeEntry* variant = skirmish_chosen_sub_type();
    if (variant == nullptr) {
        return false;
    }
    *bytes = variant->bytes;
    *name  = variant->name;
    return true;
}

bool human(const PortSetupSlot& slot) {
    return slot.kind == kSetupSlotYou || slot.kind == kSetupSlotPerson;
}

// The texts of the classic creation's refusals by their codes.
const char* creation_refusal(uint32_t code) {
    // The texts come back untranslated, and the caller passes them through translate. A code
    // without a case of its own gets the general text.
    switch (code) {
        case 0x80000001u:
            return "That map has more players than Vantrell holds.";
        case 0x80000007u:
            return "That map could not be read.";
        case 0x80000008u:
            return "That game type does not fit this map.";
        case 0x8000000Cu:
        case 0x8000000Du:
            return "That map has no room for a computer opponent in this game type.";
        default:
            return "The game could not be made.";
    }
}

}  // namespace

bool is_use_map_settings() {
    const PortGameTypeEntry* chosen = skirmish_chosen_type();
    return chosen != nullptr && chosen->bytes[0] == kGameTypeMapSettings;
}

// Sub-types and Use Map Settings both rule out the set-up's own teams, even when the type is
// marked as a team match.
bool teams_in_use() {
    const PortGameTypeEntry* chosen = skirmish_chosen_type();
    return chosen != nullptr && chosen->team_match != 0 && setup_per_player_options() &&
           live.sub_types.empty() && !is_use_map_settings();
}

// A single team has nobody to oppose, so at least two names are needed before teams count.
bool team_match_has_teams() {
    return teams_in_use() && live.state.team_names.size() >= 2;
}

// Gives a slot index, not a player number, or -1 when no computer opposes the player. With teams,
// a human on team 1 is held as 2, so a computer on team 1 is passed over as an ally and one on
// team 0 is returned.
int32_t first_enemy_computer() {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    int32_t                           team  = 0;
    for (const PortSetupSlot& slot : slots) {
        if (human(slot)) {
            // Held one higher than the slot's team so that 0 can mean no human was found. In that
            // case the first computer counts, whatever its team.
            team = slot.team + 1;
            break;
        }
    }
    const bool by_team = team_match_has_teams() && team != 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].kind == kSetupSlotComputer && !(by_team && slots[i].team + 1 == team)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The path comparison rejects a preview still held from an earlier map. The equal counts let
// callers index preview.starts by slot without a further range check.
bool skirmish_map_usable() {
    const PortMapPreview& preview = live.preview;
    return !live.state.map.path.empty() && live.preview_path == live.state.map.path &&
           !preview.starts.empty() && preview.starts.size() == live.state.slots.size();
}

// Slot 0 is player 0 whatever its kind, and computers follow from 1 in slot order without gaps.
// For you, closed, computer, computer the results are 0, -1, 1 and 2.
int32_t slot_player_index(int32_t slot) {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    if (slot < 0 || slot >= static_cast<int32_t>(slots.size())) {
        return -1;
    }
    if (slot == 0) {
        return 0;
    }
    if (slots[static_cast<size_t>(slot)].kind != kSetupSlotComputer) {
        return -1;
    }
    int32_t before = 0;
    for (int32_t i = 1; i < slot; ++i) {
        before += slots[static_cast<size_t>(i)].kind == kSetupSlotComputer ? 1 : 0;
    }
    return 1 + before;
}

// Numbers from kSetupRaceModBase up are a mod's races, looked up with the base taken off. A mod
// race without a name, and a number that fits none of the cases, both become "random".
std::string skirmish_race_word(int32_t race) {
    if (race >= kSetupRaceModBase) {
        const std::string name = mod_race_name(race - kSetupRaceModBase);
        return name.empty() ? std::string("random") : name;
    }
    return race == 0 ? "skor" : race == 1 ? "velkar" : race == 2 ? "aurelic" : "random";
}

// The count of computers must cover the computer slots from slot 1 up, because it sizes the player
// list; a slot whose player number lies beyond that list is dropped. Whatever the launch held
// before is freed first.
void skirmish_build_launch(PortGameLaunch* launch, int32_t computers) {
    game_launch_free(launch);
    const PortSkirmishSetup&          s      = live.state;
    const std::vector<PortSetupSlot>& slots  = s.slots;
    const PortGameTypeEntry*          chosen = skirmish_chosen_type();
    if (chosen == nullptr) {
        return;
    }
    // 1. - 2. the template: a watched Melee plays as the first plain Free For All
    std::array<uint8_t, 32> bytes = chosen->bytes;
    launch->title                 = chosen->name;
    // Watching means that a computer sits in slot 0 and no context is set, so a set-up opened with
    // a context is never treated as watched here.
    const bool    watching = live.context == nullptr && !slots.empty() && slots[0].kind == kSetupSlotComputer;
    const int32_t free_index = watching && chosen->bytes[0] == kGameTypeMelee ? free_for_all_entry() : -1;
    const PortGameTypeEntry* free_for_all =
        free_index >= 0 ? &live.types[static_cast<size_t>(free_index)] : nullptr;
    std::string sub_name;
    if (free_for_all != nullptr) {
        // The replacement is tested before the sub-type, so a watched Melee takes both template
        // and title from the Free For All entry.
        bytes         = free_for_all->bytes;
        launch->title = free_for_all->name;
    } else if (std::array<uint8_t, 32> sub{}; sub_type_template(&sub, &sub_name)) {
        bytes         = sub;
        launch->title = chosen->name + " " + sub_name;
    }
    launch->map_title = s.map.title;
    // 3.
    launch->game_type = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                        static_cast<uint32_t>(bytes[2]) << 16;
    // Judged on the bytes picked above, not on the chosen type, so the race step in skirmish_start
    // follows the template really played.
    launch->melee         = melee_template(bytes) ? 1 : 0;
    const bool per_player = setup_per_player_options();
    launch->per_player    = per_player ? 1 : 0;
    launch->speed         = static_cast<uint32_t>(setup_game_speed());
    launch->program_rules = vantrell_rules_needed() ? 1 : 0;
    launch->mutators      = s.mutators;
    // 4.
    if (watching) {
        launch->watched      = 1;
        // The watch factor counts only at speed 6; a game watched at any other speed runs with
        // factor 1.
        launch->watch_factor = launch->speed == 6 ? static_cast<uint32_t>(live.watch_factor) : 1;
    }
    // 5. - 6.
    const bool teams        = teams_in_use() && s.team_names.size() >= 2;
    const bool team_colours = per_player && s.colours == 1 && teams;
    // Player 0 has an entry even without computers, so three computers make four entries.
    launch->players.assign(static_cast<size_t>(std::max(0, computers) + 1), PortLaunchPlayer{});
    // 7.
    const bool map_settings = is_use_map_settings();
    // skirmish_map_usable has to be part of this test: it proves that there is one start for each
    // slot, which the loop's starts[i] relies on.
    const bool starts =
        s.starts == 1 && skirmish_map_usable() && per_player && live.sub_types.empty() && !map_settings;
    for (size_t i = 0; i < slots.size(); ++i) {
        const int32_t p = slot_player_index(static_cast<int32_t>(i));
        if (p < 0 || p >= static_cast<int32_t>(launch->players.size())) {
            continue;
        }
        const PortSetupSlot& slot   = slots[i];
        PortLaunchPlayer&    player = launch->players[static_cast<size_t>(p)];
        player.race                 = slot.race;
        // A custom colour has no index to send, so -1 goes out here and colour_rgb carries the
        // colour itself.
        player.colour               = !per_player || slot.colour == kSlotColourCustom ? -1 : slot.colour;
        // Teams go out one higher than the slot holds them, which leaves 0 to mean no team: slot
        // team 0 becomes 1.
        player.team                 = teams ? slot.team + 1 : 0;
        player.level                = slot.kind == kSetupSlotComputer && !map_settings ? slot.level : -1;
        player.handicap             = slot.handicap;
        player.start                = starts ? live.preview.starts[i].owner : -1;
        if (team_colours) {
            // The team's shade wins when there is one. Only without it does the slot's own colour
            // count, with grey standing in for a slot that has chosen none.
            player.colour_rgb = slot.team_shade != 0 ? slot.team_shade
                                : slot.colour < 0    ? static_cast<int32_t>(kTeamsGrey)
                                : slot.colour == kSlotColourCustom
                                    ? static_cast<int32_t>(slot.custom_colour)
                                    : static_cast<int32_t>(player_colour_swatch(slot.colour));
        } else if (per_player && slot.colour == kSlotColourCustom) {
            // A custom colour of 0 is sent as 0x010101, one step off black in each channel.
            player.colour_rgb = slot.custom_colour != 0 ? static_cast<int32_t>(slot.custom_colour & 0xFFFFFFu)
                                                        : static_cast<int32_t>(kNearBlack);
        }
    }
}

void skirmish_start() {
    const PortSkirmishSetup&          s     = live.state;
    const std::vector<PortSetupSlot>& slots = s.slots;
    auto                              fail  = [](const std::string& text) { live.error_line = text; };
    // 1.
    int32_t computers = 0;
    // Slot 0 is left out because player 0 has its own entry anyway. A watched game with computers
    // in slots 0, 1 and 2 counts 2 here and still gets three players.
    for (size_t i = 1; i < slots.size(); ++i) {
        computers += slots[i].kind == kSetupSlotComputer ? 1 : 0;
    }
    if (!is_use_map_settings() && computers == 0) {
        return fail(translate("A skirmish needs at least one computer."));
    }
    // 2.
    const PortMapListEntry* entry = find_chosen_map_entry();
    // Creation works from the classic entry, so a listed map without one is refused just like a
    // map that has gone.
    if (entry == nullptr || entry->classic == nullptr) {
        return fail(translate("That map is no longer there."));
    }
    // 3.
    if (const std::string needs =
            mode_start_refusal(live.mode, setup_playing_count(), first_enemy_computer() >= 0);
        !needs.empty()) {
        return fail(needs);
    }
    // 4.
    PortGameLaunch launch;
    skirmish_build_launch(&launch, computers);
    // 5.
    char folder[kPathRoom] = {};
    // snprintf ends the text within the buffer, so a folder longer than 259 characters is cut, not
    // overrun.
    std::snprintf(folder, sizeof folder, "%s", s.map.folder.c_str());
    // A copy of its own, so both log lines below can name the map without going back to the list
    // entry after the creation call.
    const std::string map_file = entry->classic->file_name;
    const uint32_t    code =
        start_game_from_map_entry(entry->classic, local_player_name, nullptr, launch.game_type,
                                  setup_game_speed(), folder, sizeof folder);
    if (code != kGameDescStarted) {
        front_log("skirmish: CreateNewGame %s gave %08x", map_file.c_str(), code);
        return fail(translate(creation_refusal(code)));
    }
    // 6.
    if (launch.watched != 0) {
        // In a watched game player 0 is a computer, so its race must not be remembered in the
        // profile as the player's last choice.
        observe_make_game(static_cast<int>(launch.speed), static_cast<int>(launch.watch_factor));
    } else {
        profile_set_last_race(skirmish_race_word(launch.players[0].race));
    }
    // 7. - 8. The refusal above holds the choice to what a game keeps, so the game takes it whole.
    if (!set_mode_choice(live.mode)) {
        return fail(translate("The mode's settings are too long for a game."));
    }
    apply_launch(launch);
    // 9.
    if (launch.melee != 0) {
        // Melee works from the whole launch, while the other types need only player 0's race set
        // here.
        melee_computer_races(launch);
    } else {
        set_own_race(race_byte(launch.players[0].race));
    }
    // 10.
    const bool teams        = teams_in_use() && s.team_names.size() >= 2;
    const bool team_colours = launch.per_player != 0 && s.colours == 1 && teams;
    front_log(
        "skirmish: %s, %s, speed %d, %d computers, race %d, %s rules, %d teams, starts %s, colours by "
        "%s%s, mode %s",
        map_file.c_str(), launch.title.c_str(), static_cast<int>(launch.speed), computers,
        launch.players[0].race, launch.program_rules != 0 ? "Vantrell" : "classic",
        teams ? static_cast<int>(s.team_names.size()) : 0, s.starts == 1 ? "by slot" : "random",
        team_colours ? "team" : "player", launch.watched != 0 ? ", watched" : "",
        live.mode.id.empty() ? "none" : live.mode.id.c_str());
    // 11. The score screen names the game as the set-up did.
    PortSkirmishNames names;
    skirmish_describe_game(&names.map_title, &names.mode_name, &names.team_names);
    set_skirmish_names(std::move(names));
    live.error_line.clear();
    live.state.started_here = 1;
    // Reached only when no step refused, so this result means that the game exists and has its
    // launch. The launch is freed last because the race step and the log still read it.
    live.result             = kSkirmishPrepared;
    game_launch_free(&launch);
}
