// The set-up's game-wide choices: the game type list (the classic types, Team Match, the installed modes)
// and the chosen type's variants, why a set-up needs the program's own rules, and the GAME OPTIONS panel
// that shows and changes them, straight into the set-up state that the launch reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/game/gametype.h"
#include "engine/menus/gluCreat.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modes.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_front_mode_values.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"

namespace {

// These two limits are the last values that still need no reason from vantrell_rules_reason, which
// tests with a plain greater-than: 8 slots on a 256 by 256 map pass, while a ninth slot, or one
// side of 257, already calls for the program's own rules.
constexpr size_t  kMostClassicSlots = 8;
constexpr int32_t kMostClassicSide  = 256;
constexpr uint8_t kTypeTopVsBottom  = 15;
// The index of the last entry in kSpeedWords. The speed clamps, the range check on a pick and the
// start of the watch multiples all count from it, so it has to move together with the array.
constexpr int32_t kFastest          = 6;
constexpr int32_t kWatchSpeeds      = 4;  // Fastest x2, x4, x8, x16
constexpr float   kPanelWidth       = 438;
constexpr float   kRowHeight        = 54;
constexpr float   kDropdownWidth    = 188;
constexpr float   kTypeListWidth    = 330;
constexpr float   kWheelStep        = 90;

// The stored speed is an index into this table, so the order carries the meaning: 0 is Slowest and
// 6 is Fastest. The words stay untranslated here; speed_words translates them for the drop-down,
// and setup_mutators_input hands on the plain word.
constexpr const char* kSpeedWords[7] = {"Slowest", "Slower", "Slow", "Normal", "Fast", "Faster", "Fastest"};

// The rows below read and write this state directly, and the page's code binds its own reference
// through the same function, so a choice made in a row is already in force for whatever is drawn
// after it in the frame.
SkirmishLive& live = skirmish_live();

// The look for choices that belong to the host: a guest sees the value but gets a locked
// drop-down. Rows that pass a look of their own do not go through here.
int32_t dropdown_look() {
    return setup_is_guest() ? kDropdownLocked : kDropdownNormal;
}

// The local player's seat is slot 0, and the observer row turns it into a computer in order to
// watch, so that slot's kind is the whole test. A set-up with a context never counts as watched.
// The empty check has to come before slots[0] is read.
bool watching() {
    return live.context == nullptr && !live.state.slots.empty() &&
           live.state.slots[0].kind == kSetupSlotComputer;
}

// Carries the target list and the slot count through the untyped user pointer of
// for_each_subvalue. It borrows the list and lives on the stack of rebuild_subtypes, so a callback
// must not keep it.
struct SubtypeFill {
    std::vector<PortGameTypeEntry>* list;
    int32_t                         slots;
};

}  // namespace

// The checked way to read type_index: an index of -1 or one past the end gives null, which callers
// must test for. The pointer leads into live.types, so it must not be held while entries are being
// added to that list.
const PortGameTypeEntry* skirmish_chosen_type() {
    return live.type_index >= 0 && live.type_index < static_cast<int32_t>(live.types.size())
               ? &live.types[static_cast<size_t>(live.type_index)]
               : nullptr;
}

// Null is an ordinary answer here. rebuild_subtypes leaves sub_type at 0 even when the type has no
// variants, and 0 is then already past the end of the empty list.
const PortGameTypeEntry* skirmish_chosen_sub_type() {
    return live.state.sub_type >= 0 && live.state.sub_type < static_cast<int32_t>(live.sub_types.size())
               ? &live.sub_types[static_cast<size_t>(live.state.sub_type)]
               : nullptr;
}

// --- the game type and sub-type lists ---------------------------------------------------------------------

void add_game_type_entry(const TemplateEntry* entry, void* user) {
    auto* types = static_cast<std::vector<PortGameTypeEntry>*>(user);
    // Being offered is decided by create_game_offers; an entry it turns down never reaches the
    // list, so indexes into live.types do not match positions in the template source.
    if (entry == nullptr || !create_game_offers(entry)) {
        return;
    }
    PortGameTypeEntry type;
    type.name = entry->name;
    // Keeps the raw template, cut to the shorter of the two sizes so that neither side is overrun.
    // Later code reads it by position: bytes[0] is compared with game types, and bytes[2] and
    // bytes[3] are joined into one number.
    std::memcpy(type.bytes.data(), &entry->game_template, std::min(type.bytes.size(), sizeof(GameTemplate)));
    types->push_back(std::move(type));
}

// Appends an entry for each available mode by copying a classic type and laying the mode's names
// and texts over it. The classic types must already be in live.types, because the copy is looked
// up there.
void add_mode_game_types() {
    // Finds a plain classic entry to copy. Team Match is passed over, and so are the modes this
    // same loop has already appended, since those carry the same first byte as their base and
    // would pass on another mode's origin.
    auto base_of = [](int32_t type) {
        return std::find_if(live.types.begin(), live.types.end(), [&](const PortGameTypeEntry& t) {
            return t.team_match == 0 && t.mode_id.empty() && t.bytes[0] == type;
        });
    };
    for (const PortModeManifest& mode : installed_modes().modes) {
        if (!mode.available) {
            continue;
        }
        auto found = base_of(mode.game_type);
        // A mode whose own game type is not in the list is built on Melee instead. If Melee is not
        // there either, the mode is left out, as there would be no template bytes to give it.
        if (found == live.types.end()) {
            found = base_of(kGameTypeMelee);
        }
        if (found == live.types.end()) {
            continue;
        }
        // A full copy is taken before anything is appended: push_back may move the list's storage,
        // and the iterator would then no longer be valid.
        PortGameTypeEntry entry = *found;
        entry.name              = mode.game_type_name.empty() ? mode.name : mode.game_type_name;
        entry.team_match        = 0;
        entry.mode_id           = mode.id;
        entry.mode_tag          = mode.game_type_tag;
        entry.mode_line         = mode.line;
        entry.mode_about        = mode.about;
        live.types.push_back(std::move(entry));
    }
}

void add_subtype_entry(const TemplateEntry* entry, void* user) {
    auto*               fill = static_cast<SubtypeFill*>(user);
    const GameTemplate& t    = entry->game_template;
    // A parameter of 0 means there is no variant to choose. A type whose templates all carry 0
    // ends with an empty list, and the panel then leaves out the variant row.
    if (t.parameter == 0) {
        return;
    }
    // Top vs Bottom names how many play on top: a split that leaves nobody at the bottom is no game.
    if (t.game_type == kTypeTopVsBottom && static_cast<int64_t>(t.parameter) >= fill->slots) {
        // With 4 slots, a parameter of 3 is kept, leaving one player at the bottom, while 4 is
        // dropped. Comparing as 64-bit integers keeps the result right whatever the signedness of
        // the parameter.
        return;
    }
    // The slot count goes into the name as well as into the check above, so the finished list
    // holds only for the number of slots it was built with.
    char name[64] = {};
    format_template_subtype(name, static_cast<int>(sizeof name), &t, fill->slots);
    PortGameTypeEntry variant;
    variant.name = name;
    std::memcpy(variant.bytes.data(), &t, std::min(variant.bytes.size(), sizeof(GameTemplate)));
    fill->list->push_back(std::move(variant));
}

// Builds the variants anew from the chosen type and the present number of slots, so a change to
// either makes the old list stale. The choice returns to 0 first, because an index into the old
// list could name a different variant, or none, in the new one.
void rebuild_subtypes() {
    live.sub_types.clear();
    live.state.sub_type             = 0;
    const PortGameTypeEntry* chosen = skirmish_chosen_type();
    if (chosen == nullptr) {
        return;
    }
    SubtypeFill fill{&live.sub_types, static_cast<int32_t>(live.state.slots.size())};
    for_each_subvalue(chosen->bytes[0], chosen->bytes[1], &add_subtype_entry, &fill);
}

// A context with a room role other than 0 rules these options out, whatever the type. Otherwise
// the chosen template must count as melee; its last argument is put together low byte first, so
// bytes[2] of 0x01 and bytes[3] of 0x02 give 0x0201.
bool setup_per_player_options() {
    if (live.context != nullptr && live.context->room_role != 0) {
        return false;
    }
    const PortGameTypeEntry* chosen = skirmish_chosen_type();
    return chosen != nullptr &&
           is_melee_template(chosen->bytes[0], chosen->bytes[1], chosen->bytes[2] | chosen->bytes[3] << 8);
}

// Gives the index of the classic entry, or -1 when it is not offered. A mode built on Free For All
// has the same first byte, but add_mode_game_types appends it behind the entry it copies, so the
// first match is the classic one.
int32_t free_for_all_entry() {
    for (size_t i = 0; i < live.types.size(); ++i) {
        if (live.types[i].bytes[0] == kGameTypeFreeForAll && live.types[i].team_match == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// --- the rules reason -------------------------------------------------------------------------------------

std::string vantrell_rules_reason() {
    // The first cause found is the one reported: 12 players under an active mod name the mod, not
    // the number of players. An empty string means no rule change is forced. Each text is a
    // phrase, not a sentence, because callers set it into "Because of {0}." and "Required by {0}."
    const PortSkirmishSetup& s = live.state;
    if (!active_mod_id().empty()) {
        return translate_format("the mod {0}, which brings its own data", {active_mod_id()});
    }
    // Only a mode with its sim flag set is a reason by itself. With any other mode, or an id that
    // find_mode does not know, the checks below decide.
    if (const PortModeManifest* mode = live.mode.id.empty() ? nullptr : find_mode(live.mode.id);
        mode != nullptr && mode->sim) {
        return translate_format("the {0} game mode, which changes what the game does", {mode->name});
    }
    if (s.slots.size() > kMostClassicSlots) {
        return translate_format("{0} players (the original allows 8)", {std::to_string(s.slots.size())});
    }
    if (s.map.width > kMostClassicSide || s.map.height > kMostClassicSide) {
        return translate_format("a {0} \xc3\x97 {1} map (the original allows 256)",
                                {std::to_string(s.map.width), std::to_string(s.map.height)});
    }
    if (team_match_has_teams()) {
        return translate("Team Match (the original has no teams in a game against computers)");
    }
    // Under Use Map Settings the computers' levels are not looked at, so a level other than 0 left
    // in a slot forces nothing there.
    if (!is_use_map_settings()) {
        for (const PortSetupSlot& slot : s.slots) {
            if (slot.kind == kSetupSlotComputer && slot.level != 0) {
                return translate_format("a computer at {0} (the original has one computer, its own)",
                                        {translate(ai_level_name(slot.level))});
            }
        }
    }
    // A handicap counts only on a slot that plays. A value under 100 left behind on a seat that
    // has since been emptied does not force the rules.
    for (const PortSetupSlot& slot : s.slots) {
        if (setup_slot_plays(slot) && slot.handicap < 100) {
            return translate("a handicap (the original has none)");
        }
    }
    if (!mutators_are_classic(s.mutators)) {
        return translate_format("mutators ({0})", {describe_mutators(s.mutators, true)});
    }
    return {};
}

// Either the player's own choice or a forced reason is enough. state.rules may therefore still be
// 0 while this returns true, so code that needs the rules in force should ask here and not read
// the field.
bool vantrell_rules_needed() {
    return live.state.rules == 1 || !vantrell_rules_reason().empty();
}

// --- small services
// -----------------------------------------------------------------------------------------

int32_t setup_game_speed() {
    // The unsigned casts let one comparison catch both ends: -1 becomes 4294967295, which is above
    // 6, so a negative speed gives Fastest just as one that is too high does.
    return static_cast<uint32_t>(live.state.speed) <= static_cast<uint32_t>(kFastest) ? live.state.speed
                                                                                      : kFastest;
}

PortMutatorsPanelInput setup_mutators_input() {
    const PortSkirmishSetup& s = live.state;
    PortMutatorsPanelInput   input;
    // The panel edits the live mutators through this pointer, with no copy to write back. The map
    // title is borrowed from the state too, so the input is meant to be built where it is used and
    // not stored.
    input.set         = &live.state.mutators;
    input.may_change  = !setup_is_guest();
    // A preview is passed on only if it was loaded for the map now chosen. Between a change of map
    // and the next load the paths differ, and null goes out instead of the previous map's picture.
    input.map_preview = !s.map.path.empty() && live.preview_path == s.map.path ? &live.preview : nullptr;
    input.map_title   = s.map.title.c_str();
    input.speed_name  = kSpeedWords[std::clamp(s.speed, 0, kFastest)];
    const PortGameTypeEntry* chosen = skirmish_chosen_type();
    input.use_map_settings          = chosen != nullptr && chosen->bytes[0] == kGameTypeMapSettings;
    return input;
}

// --- the panel --------------------------------------------------------------------------------------------

namespace {

// A row's drop-down of words at the shown index, in the given look; the chosen index or -1. A room guest's
// hover names who chooses.
int32_t row_dropdown(const char* title, const char* element, const std::vector<std::string>& words,
                     int32_t shown, int32_t look, const char* note) {
    PortUiElement row;
    ui_row_decl(row, kRowHeight);
    ui_open(row);
    ui_title_with_note(title, note, 0);
    const int32_t picked = ui_dropdown(element, 0, kDropdownWidth, words, shown, look, nullptr, nullptr, 0);
    if (setup_is_guest()) {
        ui_request_tooltip(ui_id(element, 0).id, title, translate("The host chooses it."));
    }
    // The pick is carried past the close instead of being returned at once: an early return would
    // leave the row open, and whatever is declared next would land inside it.
    ui_close();
    return picked;
}

// The position in the list is the value. For a watched game, indexes 7 to 10 follow Fastest with 1
// << 1 to 1 << 4, that is 2, 4, 8 and 16. speed_row turns an index back into a speed and a factor,
// so the two must agree.
std::vector<std::string> speed_words(bool watch) {
    std::vector<std::string> words;
    for (const char* word : kSpeedWords) {
        words.emplace_back(translate(word));
    }
    for (int32_t i = 1; watch && i <= kWatchSpeeds; ++i) {
        words.push_back(translate_format("Fastest \xc3\x97{0}", {std::to_string(1 << i)}));
    }
    return words;
}

// Expects a valid index, which game_type_row checks before calling. type_index has to be stored
// before rebuild_subtypes runs, because that looks up the chosen type through it.
void change_game_type(int32_t index) {
    live.type_index           = index;
    live.state.game_type_name = live.types[static_cast<size_t>(index)].name;
    rebuild_subtypes();
    front_log("skirmish: an option: game type %s", live.state.game_type_name.c_str());
    take_mode_choice_once();
    // A classic type has an empty mode id. Going from a mode to a classic type is thus a change as
    // well and enters the branch, while switching between two classic types leaves the mode
    // settings alone.
    const std::string& id = live.types[static_cast<size_t>(index)].mode_id;
    if (id != live.mode.id) {
        // The settings left behind are remembered for the run, the new mode's come back, and the choice is
        // saved; the mode panel starts again at its first setting.
        choose_mode(live.mode, id);
        live.options_scroll = 0;
        // Tab 2 shows a mode's own settings. Choosing a mode opens it; leaving the last mode while
        // it is open falls back to tab 0, since there would be nothing to show on it. A different
        // open tab is kept when modes are left.
        if (mode_chosen(live.mode)) {
            live.options_tab = 2;
        } else if (live.options_tab == 2) {
            live.options_tab = 0;
        }
        log_mode();
    }
}

void game_type_row() {
    const PortGameTypeEntry* chosen = skirmish_chosen_type();
    PortUiElement            row;
    ui_row_decl(row, kRowHeight);
    ui_open(row);
    // The note needs a watched Melee game and a Free For All entry in the list. Without that entry
    // nothing is promised to the player.
    const bool watch_note = live.context == nullptr && watching() && chosen != nullptr &&
                            chosen->bytes[0] == kGameTypeMelee && free_for_all_entry() >= 0;
    ui_title_with_note(translate("Game type"),
                       watch_note ? translate("Free For All while you watch") : nullptr, 0);
    const int32_t                 playing = setup_playing_count();
    const bool                    enemy   = first_enemy_computer() >= 0;
    // One item is pushed for each entry of live.types, in the same order and with none skipped, so
    // the picked position can be used directly as the new type_index.
    std::vector<PortDropdownItem> items;
    for (const PortGameTypeEntry& entry : live.types) {
        PortDropdownItem item;
        item.label = entry.name;
        if (!entry.mode_id.empty()) {
            item.note        = entry.mode_tag.empty() ? std::string(translate("from a mod"))
                                                      : translate_format("from {0} mod", {entry.mode_tag});
            // An empty text means the mode can be played with the present players. Otherwise it
            // says what is lacking, and the check after the row refuses the pick because of it.
            item.unavailable = mode_requirement_text(entry.mode_id, playing, enemy);
            item.tooltip     = entry.mode_about.empty() ? entry.mode_line : entry.mode_about;
        }
        item.tooltipTitle = entry.name;
        items.push_back(std::move(item));
    }
    const int32_t  picked = ui_dropdown_items("sktype", 0, kDropdownWidth, items, live.type_index,
                                              dropdown_look(), nullptr, nullptr, kTypeListWidth);
    const uint32_t id     = ui_id("sktype", 0).id;
    if (setup_is_guest()) {
        ui_request_tooltip(id, translate("Game type"), translate("The host chooses it."));
    } else if (!installed_modes().modes.empty()) {
        ui_request_tooltip(
            id, translate("Game type"),
            translate("The classic types, then one for every mode a mod brings: a mode changes what the game "
                      "does, how it is won and what comes at you, and its own settings appear here under the "
                      "type."));
    }
    ui_close();
    // Picking the type already shown must do nothing: change_game_type would rebuild the variants
    // and put the player's chosen one back to 0. The change also waits until the row is closed.
    if (picked >= 0 && picked < static_cast<int32_t>(live.types.size()) && picked != live.type_index &&
        items[static_cast<size_t>(picked)].unavailable.empty()) {
        change_game_type(picked);
    }
}

void speed_row() {
    PortSkirmishSetup& s = live.state;
    if (!watching()) {
        const int32_t picked = row_dropdown(translate("Game speed"), "skspeed", speed_words(false),
                                            std::clamp(s.speed, 0, kFastest), dropdown_look(), nullptr);
        // The drop-down gives -1 on a frame without a pick, and the lower bound filters that out.
        if (picked >= 0 && picked <= kFastest) {
            s.speed = picked;
            front_log("skirmish: an option: speed %d", s.speed);
        }
        return;
    }
    // Watching a game of computers: past Fastest come its multiples, which only a watched game can run.
    int32_t shown = std::clamp(s.speed, 0, kFastest);
    // Finds the list index for the stored factor: 8 has a base-2 logarithm of 3, so index 6 + 3 =
    // 9 is shown. The floor of 1 keeps the logarithm away from zero and negative values. Below
    // Fastest the factor has no place in the list and is ignored.
    if (shown == kFastest) {
        shown += static_cast<int32_t>(std::lround(std::log2(std::max(1, live.watch_factor))));
    }
    const int32_t picked =
        row_dropdown(translate("Game speed"), "skspeed", speed_words(true), shown, dropdown_look(), nullptr);
    if (picked >= 0 && picked <= kFastest + kWatchSpeeds) {
        // The reverse step: index 9 stores speed 6 and factor 1 << 3 = 8, while index 4 stores
        // speed 4 and factor 1. Resetting the factor matters, or returning to plain Fastest would
        // keep the old multiple.
        s.speed           = std::min(picked, kFastest);
        live.watch_factor = picked <= kFastest ? 1 : 1 << (picked - kFastest);
        front_log("skirmish: an option: speed %d x%d", s.speed, live.watch_factor);
    }
}

void rules_row() {
    // Asked again on every frame, so the row locks as soon as a change elsewhere in the set-up
    // forces the rules, and opens again once the last cause is gone.
    const std::string reason = vantrell_rules_reason();
    PortUiElement     row;
    ui_row_decl(row, kRowHeight);
    ui_open(row);
    ui_title_with_note(translate("Rules"), nullptr, 0);
    const std::vector<std::string> words  = {translate("Classic"), "Vantrell"};
    const bool                     own    = live.state.rules == 1;
    const bool                     lock   = !reason.empty() || setup_is_guest();
    // A forced reason shows Vantrell even while the stored choice is Classic. Because the stored
    // value is left as it was, Classic reappears by itself when the reason goes away.
    const int32_t                  shown  = !reason.empty() || own ? 1 : 0;
    const int32_t                  picked = ui_dropdown("skrules", 0, kDropdownWidth, words, shown,
                                       lock ? kDropdownLocked : kDropdownNormal, nullptr, nullptr, 0);
    const uint32_t                 id     = ui_id("skrules", 0).id;
    if (setup_is_guest()) {
        ui_request_tooltip(id, translate("Rule set"),
                           translate("The host chooses the rules the room\xe2\x80\x99s match plays by."));
    } else if (!reason.empty()) {
        ui_request_tooltip(id, translate("Vantrell rules, required"),
                           ui_frame_string(translate_format(
                               "Because of {0}. The original never had such games, so there is nothing to "
                               "match.",
                               {reason})));
    } else {
        ui_request_tooltip(id, translate("Rule set"),
                           translate("Classic plays as the original does, to the frame. Vantrell has the "
                                     "improvements, starting with pathing. The replay keeps the choice."));
    }
    ui_close();
    // A locked row leaves the stored choice: the launch applies the reason itself.
    if (!lock && (picked == 0 || picked == 1)) {
        live.state.rules = picked;
        front_log("skirmish: an option: rules %s", picked == 1 ? "Vantrell" : "classic");
    }
}

void starts_row() {
    const bool    map_settings = is_use_map_settings();
    PortUiElement row;
    ui_row_decl(row, kRowHeight);
    ui_open(row);
    ui_title_with_note(translate("Start positions"), map_settings ? translate("The map sets them") : nullptr,
                       0);
    // All four conditions must hold before the starts can be chosen, among them that the type has
    // no variants. In the other case a fixed word is shown and state.starts is not touched, so an
    // earlier "By slot" comes back when the choice opens again.
    const bool choosable =
        setup_per_player_options() && live.sub_types.empty() && !map_settings && skirmish_map_usable();
    if (choosable) {
        const std::vector<std::string> words = {translate("Random"), translate("By slot")};
        const int32_t                  picked =
            ui_dropdown("skstarts", 0, kDropdownWidth, words, live.state.starts == 1 ? 1 : 0, kDropdownNormal,
                        nullptr, nullptr, 0);
        ui_request_tooltip(ui_id("skstarts", 0).id, translate("Start positions"),
                           translate("Random: the original draws each player a start. By slot: each player "
                                     "starts where the map\xe2\x80\x99s picture shows their number. Either "
                                     "plays by the original\xe2\x80\x99s rules."));
        if (picked == 0 || picked == 1) {
            live.state.starts = picked;
            front_log("skirmish: an option: starts %s", picked == 1 ? "by slot" : "random");
        }
    } else {
        ui_dropdown_with_tooltip(
            "skstarts", 0, kDropdownWidth,
            map_settings ? translate("The map\xe2\x80\x99s") : translate("Random"),
            translate("Start positions"),
            map_settings ? translate("The map places the players.")
                         : translate("This game type draws the starts at random. Choosing them is not "
                                     "available for it."));
    }
    ui_close();
}

void colours_row() {
    // The row vanishes without teams, but state.colours keeps its value and is shown again when
    // teams return.
    if (!teams_in_use()) {
        return;
    }
    const std::vector<std::string> words  = {translate("By player"), translate("By team")};
    const int32_t                  picked = row_dropdown(translate("Colours"), "skcolourby", words,
                                        live.state.colours == 1 ? 1 : 0, kDropdownNormal, nullptr);
    ui_request_tooltip(
        ui_id("skcolourby", 0).id, translate("Colours"),
        translate("By player: each player\xe2\x80\x99s own colour. By team: each team in shades "
                  "of one colour, so a team reads at a glance."));
    if (picked == 0 || picked == 1) {
        live.state.colours = picked;
    }
}

void lock_teams_row() {
    // Purely a drawing: the box is painted ticked and disabled, no press is read, and nothing in
    // the set-up state changes.
    const PortThemePalette& p   = theme_palette();
    PortUiElement           row = ui_decl("sklock", 0);
    row.layout.width            = ui_grow();
    row.layout.height           = ui_fixed(ui_font_size(kRowHeight));
    row.layout.padding          = ui_padding(ui_scale(10), 0, 0, 0);
    row.layout.childGap         = ui_scale(12);
    row.layout.alignY           = kUiAlignCentre;
    ui_open(row);
    PortUiElement box = ui_decl(nullptr, 0);
    box.layout.width  = ui_fixed(ui_font_size(26));
    box.layout.height = ui_fixed(ui_font_size(26));
    box.customData =
        ui_custom_paint(&paint_check, ui_style(p.disabled, 5), 0, kPaintChecked | kPaintDisabled);
    ui_open(box);
    ui_close();
    ui_text(translate("Lock teams"), kFontBold, ui_scale(17), 0, p.labelDisabled, -1, 0, kUiWrapNever);
    ui_close();
    ui_request_tooltip(
        row.id.id, translate("Lock teams"),
        translate("Keeps players from changing team in a multiplayer lobby. Not available yet."));
}

}  // namespace

// The index into words is the value stored, so the words must stand in value order. A null value
// shows no selection and drops any pick; otherwise the pick is written through the pointer at
// once.
void skirmish_option_row(const char* title, const char* element, const std::vector<std::string>& words,
                         int32_t* value, const char* note) {
    const int32_t picked =
        row_dropdown(title, element, words, value != nullptr ? *value : -1, dropdown_look(), note);
    if (picked >= 0 && value != nullptr) {
        *value = picked;
    }
}

PortModePanelInput skirmish_mode_panel_input() {
    PortModePanelInput input;
    // The mode panels receive the live choice itself, so an edit in them changes the set-up
    // directly. The preview follows the same rule as for the mutators: it is set only if it
    // belongs to the chosen map.
    input.choice            = &live.mode;
    input.editable          = !setup_is_guest();
    const PortSetupMap& map = live.state.map;
    if (!map.path.empty() && live.preview_path == map.path) {
        input.preview = &live.preview;
    }
    input.map_path     = map.path;
    input.map_name     = map.title;
    input.map_width    = map.width;
    input.map_height   = map.height;
    input.tileset      = map.tileset;
    input.players      = mode_player_count(live.mode, setup_playing_count(), first_enemy_computer() >= 0);
    // A "By slot" choice can still be stored from before Use Map Settings was chosen. It does not
    // count there, because the map places the players.
    input.fixed_starts = live.state.starts == 1 && !is_use_map_settings();
    return input;
}

// The rows are drawn in order and each applies its own pick as it goes. A type chosen in the first
// row therefore already governs the variants, rules, starts and colours rows beneath it in the
// same frame.
void skirmish_options_panel(float x, float y, float height, bool with_summary) {
    const PortThemePalette& p = theme_palette();
    // 1. - 2.
    PortUiElement panel;
    ui_place_box(panel, "skopts", x, y, kPanelWidth, height);
    panel.layout.direction = kUiTopToBottom;
    panel.layout.padding   = ui_padding(ui_scale(20), ui_scale(15), ui_scale(15), ui_scale(15));
    panel.layout.childGap  = ui_scale(4);
    ui_panel_look(panel, 2);
    ui_open(panel);
    PortUiElement heading = ui_decl(nullptr, 0);
    heading.layout.width  = ui_grow();
    heading.layout.height = ui_fixed(ui_font_size(36));
    heading.layout.alignY = kUiAlignCentre;
    ui_open(heading);
    ui_text(translate("GAME OPTIONS"), kFontWide, ui_scale(16), 0.04f, p.noteTitle, -1, 0, kUiWrapNever);
    ui_close();
    // 3. A mode's settings make the panel long: its rows scroll inside a clip.
    const bool scrolled = mode_chosen(live.mode);
    // The flag is read once, before the rows. game_type_row can choose or leave a mode halfway
    // through the frame, and the two closes after the rows must still match the two opens made
    // here.
    if (scrolled) {
        const bool over = ui_pointer_over(ui_id("skoptsclip", 0));
        // The upper bound is the limit stored by the previous pass through this panel, since the
        // height of the rows is measured only after they have been declared.
        live.options_scroll =
            std::clamp(live.options_scroll - ui_wheel_scroll(over, ui_font_size(kWheelStep)), 0.0f,
                       live.options_scroll_limit);
        PortUiElement clip     = ui_decl("skoptsclip", 0);
        clip.layout.width      = ui_grow();
        clip.layout.height     = ui_grow();
        clip.clip.vertical     = true;
        clip.clip.childOffsetY = -live.options_scroll;
        ui_open(clip);
        PortUiElement inner    = ui_decl("skoptsinner", 0);
        inner.layout.width     = ui_grow();
        inner.layout.direction = kUiTopToBottom;
        inner.layout.childGap  = ui_scale(4);
        ui_open(inner);
    }
    // 4. - 11.
    game_type_row();
    // Asks about the mode again instead of using the earlier flag, because the type row just above
    // may have changed it.
    if (mode_chosen(live.mode) && mode_card(skirmish_mode_panel_input())) {
        live.options_tab = 2;
    }
    if (teams_in_use()) {
        ui_request_tooltip(
            ui_id("sktype", 0).id, translate("Team Match"),
            translate("Players on teams: teammates are allied, share vision and win together, "
                      "and every other team is an enemy. Quick layout sets the teams from the "
                      "map\xe2\x80\x99s starts; New Team and each player\xe2\x80\x99s Team list "
                      "change them. Plays by Vantrell\xe2\x80\x99s rules."));
    }
    if (!live.sub_types.empty()) {
        const PortGameTypeEntry* chosen = skirmish_chosen_type();
        // Built in the order of live.sub_types, so the index that skirmish_option_row writes into
        // sub_type points at the same variant.
        std::vector<std::string> names;
        for (const PortGameTypeEntry& variant : live.sub_types) {
            names.push_back(variant.name);
        }
        skirmish_option_row(
            translate(chosen != nullptr && chosen->bytes[0] == kTypeTopVsBottom ? "Top vs Bottom" : "Teams"),
            "sksub", names, &live.state.sub_type, nullptr);
    }
    speed_row();
    rules_row();
    starts_row();
    colours_row();
    // 12.
    if (scrolled) {
        ui_close();
        ui_close();
        const PortLayoutElementData inner = ui_element_box(ui_id("skoptsinner", 0));
        const PortLayoutElementData clip  = ui_element_box(ui_id("skoptsclip", 0));
        // Rows 900 high in a clip of 600 give a limit of 300. Rows that fit, or a box not found
        // yet, give 0. The minimum after it pulls the position back when the content has become
        // shorter, so the panel cannot stay scrolled past its end.
        live.options_scroll_limit =
            inner.found && clip.found && inner.box.h > clip.box.h ? inner.box.h - clip.box.h : 0;
        live.options_scroll = std::min(live.options_scroll, live.options_scroll_limit);
    }
    // 13. - 15.
    lock_teams_row();
    if (with_summary) {
        // The mutators summary card closes the panel at its foot (a mode's clip already fills what is left).
        if (!scrolled) {
            PortUiElement push = ui_decl(nullptr, 0);
            push.layout.width  = ui_grow();
            push.layout.height = ui_grow();
            ui_open(push);
            ui_close();
        }
        if (mutators_summary_card(setup_mutators_input())) {
            live.options_tab = kOptionsTabMutators;
        }
    }
    ui_close();
}
