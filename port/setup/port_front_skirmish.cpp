/*
 * Holds the state behind the set-up screen and brings it into order each time the screen opens.
 * All of it lives in one SkirmishLive object that the accessors hand out and the other set-up code
 * shares. skirmish_open swaps the saved state when the context's name changes, then rebuilds the
 * game types, the sub-types and the mode in that order, since each step reads the index the one
 * before it set. Switches from the environment come last and may start a game at once. The
 * listeners at the end connect all this to the front end's events.
 */
#include "port/setup/port_front_skirmish.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/game/gametype.h"
#include "engine/menus/gluCreat.h"
#include "port/base/port_front_log.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modes.h"
#include "port/data/port_modraces.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_profiles.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_nav_events.h"

namespace {

constexpr int32_t kTypeMelee      = 2;
constexpr int32_t kTypeFreeForAll = 3;

// A number as the switches give it: the leading decimal digits (with a sign), 0 when none read.
int32_t leading_number(std::string_view text) {
    int32_t value = 0;
    // A failed read leaves value at 0, also when the number does not fit. "7:3,4" reads as 7 and
    // "-1:x" as -1, but a leading plus or blank is not accepted and gives 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

SkirmishLive& skirmish_live() {
    // Made on the first call, so code that runs while other globals are still being set up can use
    // it too.
    static SkirmishLive live;
    return live;
}

namespace {

// Bound once for the whole run; the object may be assigned over but never replaced, or this
// reference would go stale.
SkirmishLive& live = skirmish_live();

}  // namespace

namespace {

std::string context_name(const PortSetupContext* context) {
    return context != nullptr && context->name != nullptr ? context->name : "";
}

// Rebuilds the list from nothing, which makes any older index into live.types meaningless. Callers
// must choose a type again afterwards, as skirmish_open does.
void rebuild_game_types() {
    live.types.clear();
    for_each_template_with_subvalue_1(&add_game_type_entry, &live.types);
    // Team Match: a copy of the first Free For All, right after it.
    for (size_t i = 0; i < live.types.size(); ++i) {
        if (live.types[i].bytes[0] == kTypeFreeForAll) {
            // A copy is taken before the insert, which may move the vector's elements.
            PortGameTypeEntry team = live.types[i];
            team.name              = "Team Match";
            team.team_match        = 1;
            live.types.insert(live.types.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(team));
            // The inserted entry is itself a Free For All, so going on would copy the copies
            // without end.
            break;
        }
    }
    // A room offers plain Melee and Free For All only. The filter runs before the modes add their
    // entries, so those are not dropped by it.
    if (live.context != nullptr && live.context->room_role != 0) {
        std::erase_if(live.types, [](const PortGameTypeEntry& t) {
            return t.team_match != 0 || (t.bytes[0] != kTypeMelee && t.bytes[0] != kTypeFreeForAll);
        });
    }
    add_mode_game_types();
}

// Turns a type's name into an index and writes the name that was really chosen back into the
// state. An empty name asks for the default. Among entries of equal name the last wins, since the
// loop does not stop at a match.
void choose_game_type(const std::string& name) {
    live.type_index = -1;
    for (size_t i = 0; i < live.types.size(); ++i) {
        if (!name.empty() && live.types[i].name == name) {
            live.type_index = static_cast<int32_t>(i);
        }
    }
    if (live.type_index < 0 && name.empty()) {
        // A mode's entry on Melee is no default: it would choose the mode unasked.
        for (size_t i = 0; i < live.types.size(); ++i) {
            if (live.types[i].bytes[0] == kTypeMelee && live.types[i].mode_id.empty()) {
                live.type_index = static_cast<int32_t>(i);
            }
        }
    }
    if (live.type_index < 0 && !name.empty()) {
        // A remembered type that is gone falls back to the last Melee entry.
        choose_game_type("");
        return;
    }
    // With no Melee entry at all the first type is taken; with an empty list the index stays -1
    // and the name empty.
    if (live.type_index < 0 && !live.types.empty()) {
        live.type_index = 0;
    }
    live.state.game_type_name =
        live.type_index >= 0 ? live.types[static_cast<size_t>(live.type_index)].name : std::string();
}

// The returned text may lie in the caller's buffer, so it holds only until that buffer is used
// again.
const char* colour_word(const PortSetupSlot& slot, char* buffer, size_t size) {
    if (slot.colour < 0) {
        return "-";
    }
    if (slot.colour == 65) {
        // The mask keeps it to six digits: 0xFF102030 prints as "#102030".
        std::snprintf(buffer, size, "#%06X", slot.custom_colour & 0xFFFFFFu);
        return buffer;
    }
    return player_colour_name(slot.colour);
}

// The first of the switches after the map step: VANTRELL_FRONT_MODE, then _MUTATORS, then _WATCH, which asks
// for the start, so that the game it starts plays the mode and the mutators asked for too.
void read_switches() {
    // Called near the end of skirmish_open, since it needs the game types, the map list and the
    // page already settled. Without a map named here, none of the other switches is looked at.
    const char* map = std::getenv("VANTRELL_FRONT_MAP");
    if (map == nullptr || map[0] == '\0' || live.switches_read) {
        return;
    }
    // Set before anything else happens, so that coming back to the screen after the game does not
    // apply the switches a second time.
    live.switches_read = true;
    map_browser_choose_named(map);
    // The other switches act on a chosen map's set-up, so they are skipped unless choosing the map
    // led to that page.
    if (live.state.page != 1) {
        return;
    }
    if (const char* mode = std::getenv("VANTRELL_FRONT_MODE"); mode != nullptr && mode[0] != '\0') {
        const std::string_view text  = mode;
        const size_t           colon = text.find(':');
        // The text is a row and, after a colon, a mode's id: "2:abc" chooses abc and focuses row
        // 2. An unknown or unavailable id leaves the mode as it was.
        if (colon != std::string_view::npos) {
            const std::string       id(text.substr(colon + 1));
            const PortModeManifest* found = find_mode(id);
            if (found != nullptr && found->available) {
                choose_mode(live.mode, id);
            }
        }
        skirmish_sync_mode();
        set_mode_focus_row(leading_number(text));
        // Asked after skirmish_sync_mode, which may have dropped a mode that no game type offers;
        // the mode's tab opens only if one is left.
        const bool mode_playing = !live.mode.id.empty() && find_mode(live.mode.id) != nullptr;
        live.options_tab        = text[0] != '-' && mode_playing ? 2 : 0;
        log_mode();
        live.mode_taken = true;
    }
    if (const char* mutators = std::getenv("VANTRELL_FRONT_MUTATORS");
        mutators != nullptr && mutators[0] != '\0') {
        const std::string_view text = mutators;
        live.options_tab            = text[0] == '-' ? 0 : 1;
        const size_t colon          = text.find(':');
        if (colon != std::string_view::npos) {
            // Read into a copy, so a text that cannot be read leaves the chosen mutators as they
            // were.
            PortMutators set = live.state.mutators;
            if (read_mutators_text(text.substr(colon + 1), &set)) {
                live.state.mutators = set;
            }
        }
        mutators_panel_select_row(leading_number(text));
        log_mutators();
    }
    if (const char* watch = std::getenv("VANTRELL_FRONT_WATCH");
        watch != nullptr && watch[0] != '\0' && live.context == nullptr && !live.state.slots.empty()) {
        const std::string_view text = watch;
        const int32_t          n    = leading_number(text);
        // Slot 0 goes to a computer and is no longer the player's own, so the game runs without
        // the person playing in it.
        live.state.slots[0].kind    = kSetupSlotComputer;
        live.state.slots[0].is_you  = false;
        // Numbers 0 to 6 are plain speeds, and 7 to 10 are the top speed times 2, 4, 8 and 16. So
        // 3 gives speed 3 with factor 1, 9 gives speed 6 with factor 8, and anything outside 0 to
        // 10 gives speed 6 with factor 1.
        live.state.speed            = n > 6 || n < 0 ? 6 : n;
        live.watch_factor           = n == 7 ? 2 : n == 8 ? 4 : n == 9 ? 8 : n == 10 ? 16 : 1;
        const size_t colon          = text.find(':');
        if (colon != std::string_view::npos) {
            std::string_view levels = text.substr(colon + 1);
            // One level per slot, by position. "8:3,,7" sets slot 0 to 3, leaves slot 1 alone and
            // sets slot 2 to 7. A slot that is not a computer's still uses up its place, and
            // levels outside 0 to 10 are passed over.
            for (size_t slot = 0; slot < live.state.slots.size(); ++slot) {
                const size_t           comma = levels.find(',');
                const std::string_view level = levels.substr(0, comma);
                if (!level.empty()) {
                    const int32_t value = leading_number(level);
                    if (live.state.slots[slot].kind == kSetupSlotComputer && value >= 0 && value <= 10) {
                        live.state.slots[slot].level = value;
                    }
                }
                if (comma == std::string_view::npos) {
                    break;
                }
                levels = levels.substr(comma + 1);
            }
        }
        skirmish_log_slots("VANTRELL_FRONT_WATCH");
        skirmish_start();
    }
}

}  // namespace

void log_mode() {
    const PortModeSelection& mode = live.mode;
    front_log("skirmish: mode: %s%s%s, seed %u", mode.id.empty() ? "none" : mode.id.c_str(),
              mode.settings.empty() ? "" : " ", mode.settings.c_str(), mode.seed);
}

void log_mutators() {
    const bool classic = mutators_are_classic(live.state.mutators);
    front_log("skirmish: mutators: %s",
              classic ? "classic" : describe_mutators(live.state.mutators, false).c_str());
}

void skirmish_log_slots(const char* reason) {
    constexpr size_t kPieceMost = 63;
    std::string      text;
    char             piece[kPieceMost + 2];  // the byte past the cut tells whether the cut halves a character
    char             colour[16];
    for (size_t i = 0; i < live.state.slots.size(); ++i) {
        const PortSetupSlot& slot = live.state.slots[i];
        const char*          kind = slot.kind == kSetupSlotYou        ? "you"
                                    : slot.kind == kSetupSlotComputer ? "computer"
                                    : slot.kind == kSetupSlotOpen     ? "open"
                                    : slot.kind == kSetupSlotPerson   ? slot.name.c_str()
                                                                      : "closed";
        const int            written =
            std::snprintf(piece, sizeof piece, "%s%u %s %s race %d team %d handicap %d", i == 0 ? "" : ", ",
                          static_cast<unsigned>(i + 1), kind, colour_word(slot, colour, sizeof colour),
                          slot.race, slot.team, slot.handicap);
        // A piece cut at 63 bytes ends between characters: a name's character is never halved.
        size_t end = std::min<size_t>(written > 0 ? static_cast<size_t>(written) : 0, kPieceMost);
        if (end == kPieceMost && static_cast<size_t>(written) > kPieceMost) {
            // Looks at the first byte left out. If a two-byte character sits at bytes 62 and 63,
            // byte 63 is a continuation byte, so end steps back to 62 and the whole character is
            // dropped.
            while (end > 0 && (static_cast<unsigned char>(piece[end]) & 0xC0) == 0x80) {
                --end;
            }
        }
        text.append(piece, end);
    }
    front_log("skirmish: %s: %s", reason, text.c_str());
}

PortSkirmishSetup skirmish_setup_defaults() {
    return PortSkirmishSetup{};
}

PortSkirmishSetup skirmish_snapshot() {
    return live.state;
}

void skirmish_restore(const PortSkirmishSetup& state) {
    live.state = state;
    // The preview belongs to the map of the state just replaced; an empty path marks it as not
    // loaded.
    live.preview_path.clear();
    live.preview = PortMapPreview{};
}

void take_mode_choice_once() {
    if (live.mode_taken) {
        return;
    }
    // Set before the work, so each later open keeps the mode the player has chosen since.
    live.mode_taken = true;
    select_mode_from_options();
    PortModeChoice given = mode_options();
    // A mode named by the options wins over the saved choice, but only if it is known; otherwise
    // the saved choice is loaded.
    if (const PortModeManifest* mode = given.id.empty() ? nullptr : find_mode(given.id)) {
        // Only what differs from the mode's own is kept, as every choice of the set-up keeps it.
        given.settings = encode_mode_settings(*mode, mode_values_for_choice(*mode, given));
        live.mode      = given;
        return;
    }
    live.mode = load_mode_choice();
}

// Brings the chosen mode and the chosen game type into agreement. A mode that has its own entry
// moves the type to that entry. Otherwise the type decides: a plain one drops the mode, and one
// with a mode chooses it.
void skirmish_sync_mode() {
    const std::string& id       = live.mode.id;
    int32_t            named_at = -1;
    // An empty id must not be searched for, since plain types have an empty mode_id and would
    // match it.
    for (size_t i = 0; i < live.types.size() && !id.empty(); ++i) {
        if (live.types[i].mode_id == id) {
            named_at = static_cast<int32_t>(i);
            break;
        }
    }
    if (named_at >= 0) {
        // The sub-types are rebuilt only when the type really moves, which keeps the list steady
        // when nothing changed.
        if (named_at != live.type_index) {
            live.type_index           = named_at;
            live.state.game_type_name = live.types[static_cast<size_t>(named_at)].name;
            rebuild_subtypes();
        }
        return;
    }
    // Taken as a copy, because id refers into live.mode, which the branches below change.
    const std::string chosen_mode =
        live.type_index >= 0 && live.type_index < static_cast<int32_t>(live.types.size())
            ? live.types[static_cast<size_t>(live.type_index)].mode_id
            : std::string();
    if (chosen_mode.empty() && !id.empty()) {
        // The chosen mode is not offered (removed, or what it needs is missing): this run plays without it,
        // and the saved choice stays for a run that offers it again, since the player chose nothing.
        live.mode = PortModeChoice{};
        reset_mode_panel();
        log_mode();
    } else if (!chosen_mode.empty()) {
        // The game type chose another mode: the panel starts again at its first setting.
        choose_mode(live.mode, chosen_mode);
        log_mode();
    }
}

// Readies the screen for the given context, null for the set-up outside a room. The context is
// kept as a pointer and its name is read again at the next open, so it must outlive this visit and
// last until then.
void skirmish_open(int32_t default_speed, const PortSetupContext* context) {
    // A drop-down another screen left open would hold every drop-down of the page shut until a click landed
    // off it.
    front_open_dropdown().clear();
    // 1. the mode from outside, once a run
    take_mode_choice_once();
    // 2. a context of another name: the state saved and the new one's restored
    std::string       remembered_type = live.state.game_type_name;
    // Noted before the lists are rebuilt, since choosing a type overwrites the name in the state.
    int32_t           remembered_sub  = live.state.sub_type;
    const std::string old_name        = context_name(live.context);
    const std::string new_name        = context_name(context);
    if (old_name != new_name) {
        live.start_label.clear();
        // The state is stored under the old name before the new one is put in its place. Going
        // from no context, whose name is empty, to one named "a" and back therefore returns the
        // first state untouched. A name not seen before starts from the defaults.
        live.saved[old_name] = skirmish_snapshot();
        const auto found     = live.saved.find(new_name);
        skirmish_restore(found != live.saved.end() ? found->second : skirmish_setup_defaults());
        remembered_type = live.state.game_type_name;
        remembered_sub  = live.state.sub_type;
    }
    // 3.
    live.context = context;
    live.result  = kSkirmishStay;
    live.error_line.clear();
    live.open_dropdown.clear();
    map_browser_set_modal_open(false);
    live.big_preview    = false;
    live.options_scroll = 0;
    // 4.
    if (live.state.map.path.empty()) {
        live.state.speed = default_speed > 6 ? 6 : default_speed;
    }
    // 5. slot 0 takes a changed profile's race
    const std::string profile = current_profile_name();
    // The owner is remembered, so a race picked by hand survives further opens and is replaced
    // only when another profile is in use.
    if (!live.state.slots.empty() && live.state.slot_owner != profile) {
        live.state.slots[0].race = profile_race();
        live.state.slot_owner    = profile;
    }
    // 6.
    if (live.state.rules == -1) {
        live.state.rules = rules_are_classic() ? 0 : 1;
    }
    // 7. - 9.
    rebuild_game_types();
    choose_game_type(remembered_type);
    rebuild_subtypes();
    // The remembered index may be too large for the new list: 3 in a list of three entries falls
    // back to 0.
    live.state.sub_type = remembered_sub >= 0 && remembered_sub < static_cast<int32_t>(live.sub_types.size())
                              ? remembered_sub
                              : 0;
    // 10.
    skirmish_sync_mode();
    // 11.
    live.preview_path.clear();
    live.preview = PortMapPreview{};
    map_browser_rescan();
    // 12.
    const bool back = (live.state.started_here != 0 || context != nullptr) && !live.state.map.path.empty() &&
                      !live.state.slots.empty();
    // Page 1 is the set-up itself and page 0 the map list. Returning from a game started here, or
    // having a context, leads to the set-up, provided there is a map and slots to show.
    live.state.page         = back ? 1 : 0;
    // Used up by this open, so the next one without a new start or context begins at the map list.
    live.state.started_here = 0;
    // 13.
    if (!live.state.map.path.empty()) {
        map_browser_show_chosen();
    }
    // 14.
    read_switches();
    // 15.
    front_log("skirmish: %u maps and folders in %s, %u game types%s",
              static_cast<unsigned>(map_browser_entries().size()), live.state.browsed_folder.c_str(),
              static_cast<unsigned>(live.types.size()), live.state.page == 1 ? ", back on the set-up" : "");
}

int32_t skirmish_result() {
    return live.result;
}

// Any of the pointers may be null and is then skipped. The team names are given only for a team
// match with at least two names; otherwise the caller's list is left empty, not untouched.
void skirmish_describe_game(std::string* map_title, std::string* game_type, std::vector<std::string>* teams) {
    if (map_title != nullptr) {
        *map_title = live.state.map.title;
    }
    if (game_type != nullptr) {
        *game_type = live.type_index >= 0 && live.type_index < static_cast<int32_t>(live.types.size())
                         ? live.types[static_cast<size_t>(live.type_index)].name
                         : std::string();
    }
    if (teams != nullptr) {
        teams->clear();
        const bool in_use = live.type_index >= 0 &&
                            live.type_index < static_cast<int32_t>(live.types.size()) &&
                            live.types[static_cast<size_t>(live.type_index)].team_match != 0;
        if (in_use && live.state.team_names.size() >= 2) {
            *teams = live.state.team_names;
        }
    }
}

const PortSkirmishSetup& skirmish_state() {
    return live.state;
}
// Gives out the same object that skirmish_state reads, so a change shows at once. No rebuilding
// follows from it; the caller must see to that.
PortSkirmishSetup& skirmish_state_mutable() {
    return live.state;
}
const std::vector<PortGameTypeEntry>& skirmish_game_types() {
    return live.types;
}
int32_t skirmish_game_type_index() {
    return live.type_index;
}
const std::vector<PortGameTypeEntry>& skirmish_sub_types() {
    return live.sub_types;
}
const PortModeSelection& skirmish_mode() {
    return live.mode;
}
int32_t skirmish_watch_factor() {
    return live.watch_factor;
}
int32_t skirmish_options_tab() {
    return live.options_tab;
}
int32_t skirmish_mode_focus() {
    return mode_panel_state().focused_row;
}
const std::string& skirmish_error_line() {
    return live.error_line;
}
void skirmish_show_start_label(const std::string& label) {
    live.start_label = label;
}

const PortSetupContext* skirmish_context() {
    return live.context;
}
const std::map<std::string, PortSkirmishSetup>& skirmish_saved_copies() {
    return live.saved;
}

void skirmish_reset() {
    // Assigned in place, so references taken from skirmish_live() stay good, while pointers to the
    // old lists' elements do not. The saved copies of other contexts go as well.
    live = SkirmishLive{};
    forget_mode_settings_memory();
    map_browser_reset();
}

int32_t profile_race() {
    const std::string race = current_profile_last_race();
    if (race == "skor") {
        return 0;
    }
    if (race == "velkar") {
        return 1;
    }
    if (race == "aurelic") {
        return 2;
    }
    // Another race key is looked up only while a mod is active, so a race remembered from a mod
    // turns to random once that mod is off.
    if (!active_mod_id().empty() && !race.empty() && race != "random") {
        const int index = find_mod_race(race);
        // Only an index above 0 counts as found. It is moved up by the mod base so that it cannot
        // be taken for one of the three built-in races.
        return index > 0 ? kSetupRaceModBase + index : kSetupRaceRandom;
    }
    return kSetupRaceRandom;
}

namespace {

// Lives as long as the program, since the front end is given its address and not a copy.
constexpr PortFrontSkirmishScreen kScreen = {&skirmish_result};

}  // namespace

void use_skirmish_front_screen() {
    skirmish_screen_entered.listen(
        SkirmishScreenEnteredPlace::setup,
        [](const SkirmishScreenEntered& e, void*) { skirmish_open(e.speed, nullptr); });
    skirmish_frame_due.listen(SkirmishFrameDuePlace::setup, [](const SkirmishFrameDue&, void*) {
        // Keys are handled before the layout, so that a press already shows in the frame being
        // drawn.
        skirmish_keys();
        skirmish_layout();
    });
    set_front_skirmish_screen(&kScreen);
}
