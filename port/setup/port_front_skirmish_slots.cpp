// The player slots of the set-up: one slot row of the set-up page and the changes made in it, the races a
// slot offers, and the room's side of the slots: the match settings a room's host gives its room, and the
// room's seats mirrored back into the slots every frame.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/classic_files.h"
#include "engine/net/game_settings.h"
#include "port/base/port_translation.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modraces.h"
#include "port/data/port_players.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"

namespace {

// How long a race or handicap just picked on this machine outranks the value in the room's seat
// list. That list may still carry the earlier value, and without the wait the dropdown would jump
// back right after a pick.
constexpr uint64_t kEchoGuardMs    = 1500;
constexpr int32_t  kHandicaps[]    = {100, 90, 80, 70, 60, 50};
// Colour indexes 0 to 64 are the ones free_colour_for_slot searches. The index of an own colour,
// 65, lies just past them, so the search does not hand it out.
constexpr int32_t  kNumbered       = 65;
constexpr size_t   kClassicColours = 8;

// Everything below reads and writes this one object. A change made while one row is drawn is
// therefore seen by the rows drawn after it in the same frame.
SkirmishLive& live = skirmish_live();

void text(const std::string& words, int32_t font, float size, const PortColour& colour, float spacing = 0) {
    ui_words(words, font, size, colour, spacing, kUiWrapNever);
}

PortColour tint(uint32_t rgb) {
    return theme_palette_colour(rgb, 1);
}

// Your seat has two forms. Alone or as host it has the kind kSetupSlotYou; in somebody else's room
// skirmish_sync_room_seats makes it a person's seat and sets is_you from the room's list.
bool is_me(const PortSetupSlot& slot) {
    return slot.kind == kSetupSlotYou || (slot.kind == kSetupSlotPerson && slot.is_you);
}

// Open and closed slots hold nobody. Their colours do not count as taken in free_colour_for_slot,
// and their rows end after the OPEN or CLOSED box.
bool seated(const PortSetupSlot& slot) {
    return slot.kind == kSetupSlotYou || slot.kind == kSetupSlotComputer || slot.kind == kSetupSlotPerson;
}

// 1 for the host of a room, 2 for somebody in another person's room, and 0 otherwise. Because 0
// covers both a missing context and a context without a room, code that means playing alone tests
// live.context == nullptr as well.
int32_t room_role() {
    return live.context != nullptr ? live.context->room_role : 0;
}

// An empty name falls back to the local player's, so your own seat has a label even before a name
// was stored in the slot.
std::string shown_name(const PortSetupSlot& slot) {
    return slot.name.empty() ? std::string(local_player_name) : slot.name;
}

// Race, handicap, colour and team stay with the slot. is_you is dropped too, so a caller that
// seats you must set it again after this call.
void clear_person(PortSetupSlot& slot) {
    slot.name.clear();
    slot.note.clear();
    slot.id.clear();
    slot.ready  = false;
    slot.is_you = false;
}

// The default colour of slot i: i below 8, else the extended order's entry.
int32_t default_colour(size_t i) {
    // Slot 7 gets colour 7, while slot 8 asks the extended order for its entry 0.
    return i < kClassicColours ? static_cast<int32_t>(i) : default_extended_colour(static_cast<int>(i - 8));
}

struct KindChoice {
    std::string word;
    int32_t     kind;
};

// What slot i may become, by role: alone, the first slot switches between you and a computer;
// without hosting, the other slots are computer or closed; a host can also open a seat. Each path
// returns at least two rows, so row 0 exists as the fallback selection in kind_column.
std::vector<KindChoice> kind_choices(size_t i) {
    const PortSetupSlot& slot = live.state.slots[i];
    if (live.context == nullptr && i == 0) {
        return {{translate("You"), kSetupSlotYou}, {translate("Computer"), kSetupSlotComputer}};
    }
    if (room_role() != 1) {
        return {{translate("Computer"), kSetupSlotComputer}, {translate("Closed"), kSetupSlotClosed}};
    }
    std::vector<KindChoice> choices;
    const bool              host_seated = std::any_of(live.state.slots.begin(), live.state.slots.end(),
                                                      [](const PortSetupSlot& s) { return s.kind == kSetupSlotYou; });
    // The host's seat is offered on the slot the host already holds, or, once the host sits
    // nowhere, on slots without a person. That way a pick cannot seat the host twice or push out
    // somebody who joined.
    if (slot.kind == kSetupSlotYou || (!host_seated && slot.kind != kSetupSlotPerson)) {
        choices.push_back({translate_format("{0} (you)", {std::string(local_player_name)}), kSetupSlotYou});
    }
    choices.push_back({translate("Computer"), kSetupSlotComputer});
    choices.push_back({translate("Closed"), kSetupSlotClosed});
    choices.push_back({translate("Open"), kSetupSlotOpen});
    // The person's row is there so that the dropdown can show who sits in the slot. Picking it
    // gives the kind the slot already has, which kind_column treats as no change.
    if (slot.kind == kSetupSlotPerson) {
        choices.push_back({slot.name, kSetupSlotPerson});
    }
    return choices;
}

// Draws who holds the slot, as fixed text where this user may not change it and as a dropdown
// elsewhere. A pick is written into the slot at once, so skirmish_slot_row has to look at the kind
// again after this returns.
void kind_column(size_t i, bool compact) {
    PortSetupSlot& slot         = live.state.slots[i];
    const bool     map_settings = is_use_map_settings();
    const bool     own_label    = (slot.kind == kSetupSlotYou && room_role() != 1) ||
                           (slot.kind == kSetupSlotPerson && room_role() == 2);
    // When playing alone, the first slot keeps its dropdown although it is your own seat, because
    // there you can hand it to a computer and watch instead.
    if (own_label && !(i == 0 && live.context == nullptr)) {
        PortUiElement col    = ui_decl(nullptr, 0);
        col.layout.direction = kUiTopToBottom;
        col.layout.width     = ui_fixed(ui_font_size(150));
        ui_open(col);
        text(shown_name(slot), kFontBold, 17, setup_body_colour());
        const char* under = is_me(slot) && room_role() == 1 ? "You, the host"
                            : is_me(slot)                   ? "You"
                            : i == 0                        ? "The host"
                                                            : "";
        if (under[0] != '\0' && !compact) {
            text(translate(under), kFontText, 14, setup_secondary_colour());
        }
        ui_close();
        return;
    }
    // In another person's room the remaining seats are read-only. An open or closed one gets an
    // empty text here, since empty_box writes its word beside it.
    if (room_role() == 2) {
        text(slot.kind == kSetupSlotComputer ? translate("Computer") : "", kFontBold, 17,
             setup_body_colour());
        return;
    }
    const std::vector<KindChoice> choices = kind_choices(i);
    std::vector<std::string>      words;
    int32_t                       selected = 0;
    for (size_t c = 0; c < choices.size(); ++c) {
        words.push_back(choices[c].word);
        // A kind that is not among the choices leaves row 0 displayed; the slot itself keeps its
        // kind until a row is picked.
        selected = choices[c].kind == slot.kind ? static_cast<int32_t>(c) : selected;
    }
    const int32_t  picked = ui_dropdown("skkind", static_cast<int32_t>(i), 150, words, selected,
                                       map_settings ? kDropdownLocked : kDropdownNormal, nullptr, nullptr, 0);
    const uint32_t id     = ui_id("skkind", static_cast<uint32_t>(i)).id;
    if (map_settings) {
        ui_request_tooltip(
            id, translate("Use Map Settings"),
            i == 0 && live.context == nullptr
                ? translate("The map seats the players and runs the game, and expects you in your "
                            "seat. Watching a game of computers is for melee games.")
                : translate("The map seats the players and runs the game."));
    } else if (i == 0 && live.context == nullptr) {
        ui_request_tooltip(
            id, translate("Your seat"),
            translate("Play it yourself, or make it a computer and watch: every seat a computer, "
                      "the whole map shown, with the replay\xe2\x80\x99s controls and speeds up to "
                      "16 times Fastest."));
    } else if (room_role() != 0) {
        ui_request_tooltip(
            id, translate("The seat"),
            translate("Open: the next person in the room to join takes it. A person seated here "
                      "goes back to the room when the seat is made a computer, closed or open. "
                      "The host may give up their own seat to run the room, and take any seat "
                      "that is not a person's again."));
    }
    // The result is checked against the list before it is used as an index. Comparing kinds also
    // means that choosing the current row again does not wipe the name and ready mark of a person
    // seated here.
    if (picked >= 0 && picked < static_cast<int32_t>(choices.size()) &&
        choices[static_cast<size_t>(picked)].kind != slot.kind) {
        slot.kind = choices[static_cast<size_t>(picked)].kind;
        clear_person(slot);
        // This has to follow clear_person, which resets the mark.
        slot.is_you = slot.kind == kSetupSlotYou;
        // While the slot was open or closed its colour was not reserved, so another seat may have
        // taken it in the meantime. free_colour_for_slot keeps the old colour if it is still free
        // and finds another if not.
        if (slot.kind == kSetupSlotComputer && i != 0) {
            slot.colour = free_colour_for_slot(static_cast<int32_t>(i));
        }
        skirmish_log_slots("a slot");
    }
}

// Stands in for the colour, race, handicap and team cells of a slot without a player. It grows to
// fill the rest of the row, and compact rows drop the second line because they have no height for
// it.
void empty_box(const PortSetupSlot& slot, bool compact) {
    PortUiElement box    = ui_decl(nullptr, 0);
    box.layout.direction = kUiTopToBottom;
    box.layout.width     = ui_grow();
    ui_open(box);
    text(translate(slot.kind == kSetupSlotOpen ? "OPEN" : "CLOSED"), kFontBold, 16, setup_secondary_colour(),
         0.06f);
    if (slot.kind == kSetupSlotOpen && !compact) {
        text(translate("for the next person to join"), kFontText, 13, setup_secondary_colour());
    }
    ui_close();
}

void colour_cell(size_t i) {
    const PortSetupSlot& slot = live.state.slots[i];
    PortUiElement        cell = ui_decl("skcolour", static_cast<uint32_t>(i));
    cell.layout.width         = ui_fixed(ui_font_size(150));
    cell.layout.height        = ui_fixed(ui_font_size(36));
    cell.layout.alignY        = kUiAlignCentre;
    cell.layout.childGap      = ui_scale(8);
    ui_open(cell);
    // When colours follow teams, the cell names the team in the slot's shade instead of offering a
    // swatch to change.
    if (team_match_has_teams() && live.state.colours == 1) {
        const size_t team = static_cast<size_t>(std::max(0, slot.team));
        // A team below 0 reads as team 0, and one past the names gives an empty text: with two
        // names, team 2 shows nothing instead of reading beyond the list.
        text(team < live.state.team_names.size() ? live.state.team_names[team] : std::string(), kFontText, 15,
             tint(static_cast<uint32_t>(slot.team_shade)));
    } else if (slot.colour >= 0 && setup_per_player_options()) {
        skirmish_colour_swatch(static_cast<int32_t>(i));
    } else {
        // Reached when the slot has no colour (an index below 0) or when the options per player
        // are off.
        text(translate(is_use_map_settings() ? "The map\xe2\x80\x99s" : "By slot"), kFontText, 15,
             setup_secondary_colour());
    }
    ui_close();
}

// Offers the races the slot may take and stores a pick by race id, not by row, because the number
// of rows changes with the mod races.
void race_cell(size_t i) {
    PortSetupSlot& slot      = live.state.slots[i];
    int32_t        computers = 0;
    // Counts the computers in the rows before this one, leaving out the first slot. With computers
    // in slots 1 to 7, slot 7 counts six and is still offered the mod's races, while slot 8 counts
    // seven and is not.
    for (size_t k = 1; k < i; ++k) {
        computers += live.state.slots[k].kind == kSetupSlotComputer ? 1 : 0;
    }
    const std::vector<PortRaceChoice> races = race_choices(is_me(slot), computers < 7);
    std::vector<std::string>          words;
    // Starts on the last row, which race_choices keeps for Random. A race id that is not in this
    // slot's list therefore shows as Random, and slot.race is left as it was.
    int32_t                           selected = static_cast<int32_t>(races.size()) - 1;
    for (size_t r = 0; r < races.size(); ++r) {
        words.push_back(races[r].word);
        selected = races[r].id == slot.race ? static_cast<int32_t>(r) : selected;
    }
    // Your own race stays open to you in every role and under Use Map Settings. A computer's is
    // open when you play alone or host, except under Use Map Settings; another person's is locked.
    const bool enabled =
        is_me(slot) || (slot.kind == kSetupSlotComputer && !is_use_map_settings() && room_role() != 2);
    const int32_t picked = ui_dropdown("skrace", static_cast<int32_t>(i), 130, words, selected,
                                       enabled ? kDropdownNormal : kDropdownLocked, nullptr, nullptr, 0);
    if (!enabled) {
        const uint32_t id = ui_id("skrace", static_cast<uint32_t>(i)).id;
        if (slot.kind == kSetupSlotPerson) {
            ui_request_tooltip(id, translate("Their race"),
                               translate("Each person in the room chooses their own race."));
        } else if (is_use_map_settings()) {
            ui_request_tooltip(id, translate("Use Map Settings"),
                               translate("The map gives the computers their races."));
        } else {
            ui_request_tooltip(id, translate("The host\xe2\x80\x99s"),
                               translate("The host chooses the computers\xe2\x80\x99 races."));
        }
    }
    // A locked list's result is ignored here as well, so the lock does not rest on the widget
    // alone.
    if (enabled && picked >= 0 && picked < static_cast<int32_t>(races.size())) {
        slot.race = races[static_cast<size_t>(picked)].id;
        if (is_me(slot)) {
            // Starts the wait of kEchoGuardMs, during which skirmish_sync_room_seats leaves your
            // own race alone in another person's room.
            live.race_chosen_ms = ui_clock_ms();
        }
        skirmish_log_slots("a race");
    }
}

void handicap_cell(size_t i) {
    PortSetupSlot&           slot = live.state.slots[i];
    std::vector<std::string> words;
    // A handicap that is not in kHandicaps shows as row 0, which is 100%.
    int32_t                  selected = 0;
    for (size_t h = 0; h < std::size(kHandicaps); ++h) {
        words.push_back(std::to_string(kHandicaps[h]) + "%");
        selected = kHandicaps[h] == slot.handicap ? static_cast<int32_t>(h) : selected;
    }
    // Unlike the race, a computer's handicap is not locked by Use Map Settings, only by being in
    // another person's room.
    const bool     enabled = is_me(slot) || (slot.kind == kSetupSlotComputer && room_role() != 2);
    const int32_t  picked  = ui_dropdown("skhcap", static_cast<int32_t>(i), 92, words, selected,
                                       enabled ? kDropdownNormal : kDropdownLocked, nullptr, nullptr, 0);
    const uint32_t id      = ui_id("skhcap", static_cast<uint32_t>(i)).id;
    if (enabled) {
        ui_request_tooltip(
            id, translate("Handicap"),
            translate("The player\xe2\x80\x99s units and buildings at this share of their life and "
                      "shields, as in Dunmarrow II, to even a game between players of different "
                      "skill. Damage, energy and speed stay as they are. Below 100% the game plays "
                      "by Vantrell\xe2\x80\x99s rules."));
    } else if (slot.kind == kSetupSlotPerson) {
        ui_request_tooltip(id, translate("Their handicap"),
                           translate("Each person in the room chooses their own handicap."));
    } else {
        ui_request_tooltip(id, translate("The host\xe2\x80\x99s"),
                           translate("The host chooses the computers\xe2\x80\x99 handicaps."));
    }
    if (enabled && picked >= 0 && kHandicaps[picked] != slot.handicap) {
        slot.handicap = kHandicaps[picked];
        if (is_me(slot)) {
            // The handicap has its own time stamp, so a change of race does not hold back a
            // handicap arriving from the room, nor the other way round.
            live.handicap_chosen_ms = ui_clock_ms();
        }
        skirmish_log_slots("a handicap");
    }
}

// Fills the space between the handicap and the team list according to who sits here: the note and
// ready mark of another person, a blank for yourself, or the level and personality controls of a
// computer.
void kind_extras(size_t i) {
    PortSetupSlot& slot = live.state.slots[i];
    if (slot.kind == kSetupSlotPerson && !is_me(slot)) {
        PortUiElement chip   = ui_decl("skchip", static_cast<uint32_t>(i));
        chip.layout.width    = ui_fixed(ui_font_size(355));
        chip.layout.childGap = ui_scale(10);
        chip.layout.alignY   = kUiAlignCentre;
        ui_open(chip);
        text(slot.note, kFontText, 14, setup_body_colour());
        text(translate(slot.ready ? "READY" : "NOT READY"), kFontBold, 12,
             slot.ready ? setup_accent_colour() : setup_secondary_colour(), 0.04f);
        ui_close();
        return;
    }
    if (slot.kind != kSetupSlotComputer) {
        // An empty element as wide as the chip for a person, so that the team list starts at the
        // same place in both kinds of row.
        PortUiElement space = ui_decl(nullptr, 0);
        space.layout.width  = ui_fixed(ui_font_size(355));
        ui_open(space);
        ui_close();
        return;
    }
    // Locked levels show row 0, Classic AI, without touching slot.level. A level chosen earlier is
    // thus still there when the lock goes away. The clamp keeps a stored level outside 0 to 10
    // from selecting a row outside that range.
    const bool     locked = is_use_map_settings() || room_role() != 0;
    const int32_t  picked = ui_dropdown("sklevel", static_cast<int32_t>(i), 200, ai_level_names_translated(),
                                       locked ? 0 : std::clamp(slot.level, 0, 10),
                                       locked ? kDropdownLocked : kDropdownNormal, nullptr, nullptr, 0);
    const uint32_t id     = ui_id("sklevel", static_cast<uint32_t>(i)).id;
    ui_request_tooltip(
        id, translate("Computer level"),
        is_use_map_settings() ? translate("Use Map Settings: the map runs its computers.")
        : room_role() != 0
            ? translate("A room\xe2\x80\x99s computers are the original\xe2\x80\x99s own, Classic AI. "
                        "Other levels in a room are not available yet.")
            : translate("Classic AI is the original\xe2\x80\x99s own computer, and plays by either "
                        "rules."));
    if (!locked && picked >= 0 && picked != slot.level) {
        slot.level = picked;
        skirmish_log_slots("a computer level");
    }
    PortUiElement person = ui_decl("skpers", static_cast<uint32_t>(i));
    person.layout.width  = ui_fixed(ui_font_size(150));
    ui_small_button(person, translate("Its own script"), 0, false);
    ui_request_tooltip(
        person.id.id, translate("Personality"),
        translate("How the computer plays: turtle, rusher, expander and the like. Not available "
                  "yet."));
}

// Lets any row change its team, without a lock by role or kind, and creates a team when the row
// past the existing names is picked. It draws nothing when the match has no teams.
void team_cell(size_t i) {
    PortSetupSlot& slot = live.state.slots[i];
    if (!team_match_has_teams()) {
        return;
    }
    std::vector<std::string> words;
    std::vector<uint32_t>    colours;
    team_choices_with_new(live.state.team_names, &words, &colours);
    int32_t picked = ui_dropdown("skteam", static_cast<int32_t>(i), 140, words, slot.team, kDropdownNormal,
                                 &colours, nullptr, 0);
    if (picked < 0 || picked == slot.team) {
        return;
    }
    // A pick at or past the end of the names means a new team. With two teams, picking row 2 adds
    // "Team 3" and the slot joins index 2. The number in the name is taken before the list grows,
    // hence the + 1.
    if (picked >= static_cast<int32_t>(live.state.team_names.size())) {
        live.state.team_names.push_back(
            translate_format("Team {0}", {std::to_string(live.state.team_names.size() + 1)}));
        picked = static_cast<int32_t>(live.state.team_names.size()) - 1;
    }
    slot.team               = picked;
    live.state.quick_layout = -1;
    skirmish_log_slots("a team");
}

}  // namespace

// Builds the list anew on each call, so it follows the active mod and the language. Random must
// stay last, because race_cell uses the last row when it finds no match.
std::vector<PortRaceChoice> race_choices(bool is_you, bool fewer_than_seven) {
    std::vector<PortRaceChoice> races = {
        {translate("Skor"), 0}, {translate("Velkar"), 1}, {translate("Aurelic"), 2}};
    if (!active_mod_id().empty() && (is_you || fewer_than_seven)) {
        // Mod races are numbered from 1, and the first empty name ends the list, so races after a
        // gap in the numbering would not appear. Their ids are offset by kSetupRaceModBase, which
        // tells them apart from the three built-in ids.
        for (int index = 1; !mod_race_name(index).empty(); ++index) {
            races.push_back({mod_race_name(index), kSetupRaceModBase + index});
        }
    }
    races.push_back({translate("Random"), kSetupRaceRandom});
    return races;
}

// Density 2 asks for compact rows outright, and 0 lets the number of slots decide: 8 slots keep
// full rows, 9 switch to compact ones. Any other density gives full rows. The row drawing and the
// count of rows that fit both rely on this answer.
bool skirmish_compact_rows() {
    const int32_t density = live.state.density;
    return density == 2 || (density == 0 && live.state.slots.size() > 8);
}

// Looks for a colour in order of preference: the slot's own, the default for its position, then
// the lowest free index. It returns the result without storing it, and gives -1 for an index
// outside the slots or when nothing is free.
int32_t free_colour_for_slot(int32_t slot) {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    // The slot itself is skipped, otherwise its own colour would count as taken and could not be
    // kept.
    auto                              taken = [&](int32_t colour) {
        for (size_t k = 0; k < slots.size(); ++k) {
            if (static_cast<int32_t>(k) != slot && seated(slots[k]) && slots[k].colour == colour) {
                return true;
            }
        }
        return false;
    };
    if (slot < 0 || slot >= static_cast<int32_t>(slots.size())) {
        return -1;
    }
    // Only the index is compared: two own colours (65) clash whatever their RGB.
    const int32_t own = slots[static_cast<size_t>(slot)].colour;
    // If slot 2 holds colour 5 and a seated slot 4 holds 5 too, this test fails, the default
    // colour 2 is tried next, and after that 0, 1 and so on.
    if (own >= 0 && !taken(own)) {
        return own;
    }
    const int32_t fallback = default_colour(static_cast<size_t>(slot));
    if (fallback >= 0 && !taken(fallback)) {
        return fallback;
    }
    for (int32_t colour = 0; colour < kNumbered; ++colour) {
        if (!taken(colour)) {
            return colour;
        }
    }
    return -1;
}

// Gives the RGB to paint for a slot: the team shade when colours follow teams, then the own
// colour, then the swatch of the colour index. An index outside the slots gets the swatch for "no
// colour", -1.
uint32_t slot_shown_colour(int32_t slot) {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    if (slot < 0 || slot >= static_cast<int32_t>(slots.size())) {
        return player_colour_swatch(-1);
    }
    const PortSetupSlot& s = slots[static_cast<size_t>(slot)];
    // A shade of 0 counts as not assigned, so the slot falls back to its own colour instead of
    // turning black.
    if (live.state.colours == 1 && team_match_has_teams() && s.team_shade != 0) {
        // The mask keeps the three colour bytes: 0xFF3366CC becomes 0x3366CC.
        return static_cast<uint32_t>(s.team_shade) & 0xFFFFFFu;
    }
    return s.colour == kSlotColourCustom ? s.custom_colour & 0xFFFFFFu : player_colour_swatch(s.colour);
}

// Draws one row from left to right and applies whatever is changed in it straight to the slot. The
// index is checked on entry, so a position outside the slots draws nothing.
void skirmish_slot_row(int32_t slot_index) {
    const size_t i = static_cast<size_t>(slot_index);
    if (slot_index < 0 || i >= live.state.slots.size()) {
        return;
    }
    const bool     compact = skirmish_compact_rows();
    PortSetupSlot& slot    = live.state.slots[i];
    // 4. Use Map Settings seats you again
    if (i == 0 && live.context == nullptr && is_use_map_settings() && slot.kind == kSetupSlotComputer) {
        // This comes before the row is declared, so the seat is already drawn as yours in the
        // frame in which Use Map Settings takes effect.
        slot.kind   = kSetupSlotYou;
        slot.is_you = true;
        skirmish_log_slots("your seat, Use Map Settings");
    }
    PortUiElement row;
    ui_seat_row_decl(row, "skslot", slot_index, compact, seated(slot));
    ui_open(row);
    ui_number_badge("sknum", slot_index, compact);
    // Affects just the tooltip on the number. The promise that a number is a place on the map
    // holds when all of these do: starts by slot, options per player, no sub-types, and not Use
    // Map Settings.
    const bool by_slot = live.state.starts == 1 && setup_per_player_options() && live.sub_types.empty() &&
                         !is_use_map_settings();
    ui_request_tooltip(
        ui_id("sknum", static_cast<uint32_t>(slot_index)).id,
        translate_format("Player {0}", {std::to_string(i + 1)}).c_str(),
        by_slot
            ? translate_format(
                  "Starts by slot: player {0} starts where the map\xe2\x80\x99s picture shows {0}.",
                  {std::to_string(i + 1)})
                  .c_str()
            : translate("Starts are drawn at random in a melee game, so a slot is not a place on the map. "
                        "Choose Start positions: By slot to give each player a start."));
    if (seated(slot) && !compact) {
        PortUiElement badge = ui_decl("skava", static_cast<uint32_t>(slot_index));
        badge.layout.width  = ui_fixed(ui_font_size(50));
        badge.layout.height = ui_fixed(ui_font_size(50));
        badge.layout.alignX = kUiAlignCentre;
        badge.layout.alignY = kUiAlignCentre;
        ui_open(badge);
        const std::string name = shown_name(slot);
        text(slot.kind == kSetupSlotComputer ? std::string("AI")
             : name.empty()                  ? std::string("?")
                                             : ui_upper(name.substr(0, 1)),
             kFontBold, slot.kind == kSetupSlotComputer ? 15 : 20, setup_title_colour());
        ui_close();
    }
    kind_column(i, compact);
    // Tested after kind_column, which may have closed or opened the slot a moment ago. The
    // remaining cells are then left out in this same frame.
    if (!seated(slot)) {
        empty_box(slot, compact);
        // The row is open at this point, so leaving early has to close it too; otherwise the rows
        // that follow would be laid out inside this one.
        ui_close();
        return;
    }
    colour_cell(i);
    race_cell(i);
    handicap_cell(i);
    kind_extras(i);
    team_cell(i);
    ui_close();
}

// Packs the set-up into the form a room is given. *out is written at the very end, so it keeps its
// old content whenever this returns false: no room, no map, no valid game type, or a map path that
// does not resolve.
bool skirmish_room_settings(PortRoomSettings* out) {
    const PortGameTypeEntry* chosen =
        live.type_index >= 0 && live.type_index < static_cast<int32_t>(live.types.size())
            ? &live.types[static_cast<size_t>(live.type_index)]
            : nullptr;
    if (out == nullptr || live.context == nullptr || room_role() == 0 || live.state.map.path.empty() ||
        chosen == nullptr) {
        return false;
    }
    char resolved[260] = {};
    // The call serves as a test that the map can be found here. The resolved path is then dropped,
    // and the room is given the path as the set-up holds it.
    if (!resolve_map_path(live.state.map.path.c_str(), resolved, sizeof resolved)) {
        return false;
    }
    PortRoomSettings        room;
    std::array<uint8_t, 32> bytes = chosen->bytes;
    // A chosen sub-type replaces the four bytes sent as the game type, while the name sent stays
    // that of the main type.
    if (const PortGameTypeEntry* sub = skirmish_chosen_sub_type()) {
        bytes = sub->bytes;
    }
    room.map_path       = live.state.map.path;
    room.map_title      = live.state.map.title;
    room.game_type_name = chosen->name;
    // Puts the first byte lowest, whatever the machine's byte order: 02 00 01 00 becomes
    // 0x00010002.
    room.game_type      = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    room.speed         = live.state.speed;
    room.slot_count    = static_cast<int32_t>(live.state.slots.size());
    room.program_rules = vantrell_rules_needed() ? 1 : 0;
    room.mutators      = live.state.mutators;
    room.mode_id       = live.mode.id;
    room.mode_settings = live.mode.settings;
    room.mode_seed     = live.mode.seed;
    for (const PortSetupSlot& slot : live.state.slots) {
        PortLobbySeat seat;
        // Seats travel as words, which skirmish_sync_room_seats compares literally on the way
        // back, so both places must change together. Your seat and another person's both become
        // "player", and is_you tells them apart.
        seat.kind     = slot.kind == kSetupSlotComputer ? "computer"
                        : slot.kind == kSetupSlotClosed ? "closed"
                        : slot.kind == kSetupSlotOpen   ? "open"
                                                        : "player";
        seat.race     = slot.race;
        seat.handicap = slot.handicap;
        seat.name     = slot.name;
        seat.ready    = slot.ready;
        seat.is_you   = slot.kind == kSetupSlotYou || (slot.kind == kSetupSlotPerson && slot.is_you);
        room.seats.push_back(std::move(seat));
    }
    *out = std::move(room);
    return true;
}

// Brings the room's seats into the slots. In another person's room the list decides nearly
// everything; for the host the slots decide, and the list just adds, updates or removes people.
// With role 0 the loop does not run. The number of slots is not changed here, so seats beyond it
// are ignored.
void skirmish_sync_room_seats(const std::vector<PortLobbySeat>& seats) {
    const int32_t  role = room_role();
    const uint64_t now  = ui_clock_ms();
    for (size_t i = 0; i < live.state.slots.size() && role != 0; ++i) {
        PortSetupSlot&       slot = live.state.slots[i];
        const PortLobbySeat* seat = i < seats.size() ? &seats[i] : nullptr;
        if (role == 2) {
            // A seat missing from the list, or one with an unknown word, becomes closed, so a slot
            // does not keep a player the room no longer lists.
            slot.kind = seat == nullptr            ? kSetupSlotClosed
                        : seat->kind == "player"   ? kSetupSlotPerson
                        : seat->kind == "computer" ? kSetupSlotComputer
                        : seat->kind == "open"     ? kSetupSlotOpen
                                                   : kSetupSlotClosed;
            if (slot.kind == kSetupSlotPerson && seat != nullptr) {
                slot.name   = seat->name;
                slot.note   = seat->note;
                slot.ready  = seat->ready;
                slot.is_you = seat->is_you;
            } else {
                // Without this, the name and ready mark of someone who left would stay in the slot
                // and show up with its next holder.
                clear_person(slot);
            }
            if (seat == nullptr) {
                continue;
            }
            // Just your own seat is shielded from the list, since it is the one seat that can be
            // changed from this machine in this role.
            const bool own = slot.kind == kSetupSlotPerson && slot.is_you;
            // For a race picked at 10000 ms, the list's race is ignored up to 11499 and accepted
            // from 11500 on, so a pick the room did not take is eventually undone.
            if (!own || now - live.race_chosen_ms >= kEchoGuardMs) {
                slot.race = seat->race;
            }
            if (!own || now - live.handicap_chosen_ms >= kEchoGuardMs) {
                slot.handicap = seat->handicap;
            }
            continue;
        }
        // The host's seat stays under local control. The room supplies its name at most, and that
        // for the first slot alone.
        if (slot.kind == kSetupSlotYou) {
            if (i == 0 && seat != nullptr && seat->is_you) {
                slot.name = seat->name;
            }
            continue;
        }
        const bool person = seat != nullptr && seat->kind == "player";
        if (!person) {
            // The person has left, so the seat is opened for the next one. Slots the host set to
            // computer, closed or open are left as they are.
            if (slot.kind == kSetupSlotPerson) {
                slot.kind = kSetupSlotOpen;
                clear_person(slot);
            }
            continue;
        }
        // A person is seated only where the slot is open or already a person's. If the host has
        // just closed the slot or given it to a computer, a list that still names the old player
        // does not bring that player back. Colour and team stay as the host set them.
        if (!seat->is_you && (slot.kind == kSetupSlotOpen || slot.kind == kSetupSlotPerson)) {
            slot.kind     = kSetupSlotPerson;
            slot.name     = seat->name;
            slot.note     = seat->note;
            slot.ready    = seat->ready;
            slot.is_you   = seat->is_you;
            slot.race     = seat->race;
            slot.handicap = seat->handicap;
        } else {
            clear_person(slot);
        }
    }
}

namespace {

// The sizes below are in design units and feed the count of rows that fit in skirmish_slot_list.
// They must follow the real heights of the rows and headers, or rows would be cut off or space
// left empty.
constexpr float kRowHeight         = 69;
constexpr float kCompactRowHeight  = 40;
constexpr float kHeaderHeight      = 51;
constexpr float kCompactHeader     = 40;
// Used in place of the observers frame's measured height while no layout of it exists.
constexpr float kObserversUnlaid   = 86;
constexpr float kListTopAndBottom  = 26;
constexpr float kFramesToObservers = 10;

// One frame of the list: its team (-1 for the one frame without teams) and its slots, in slot order.
struct ListFrame {
    int32_t             team = -1;
    std::vector<size_t> slots;
};

// Groups the slots for drawing: a single frame without teams, otherwise one per team name, in the
// order of the names. A team without slots still gets its frame, so that it can be shown as empty.
// The order of frames and slots defines the positions the scrolling counts.
std::vector<ListFrame> list_frames() {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    std::vector<ListFrame>            frames;
    if (!team_match_has_teams()) {
        ListFrame all;
        for (size_t i = 0; i < slots.size(); ++i) {
            all.slots.push_back(i);
        }
        frames.push_back(std::move(all));
        return frames;
    }
    // A slot whose team is past the names shows in no frame.
    for (size_t t = 0; t < live.state.team_names.size(); ++t) {
        ListFrame frame;
        frame.team = static_cast<int32_t>(t);
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].team == frame.team) {
                frame.slots.push_back(i);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

void paint_fold(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortColour edge = setup_secondary_colour();
    draw_frame_rect(x, y, w, h, edge, 4, 1);
    // A bar for unfolded rows; a cross for rows folded into chips, which opens them again.
    const float t = std::max(2.0f, h / 10);
    // At a height of 28 the bar is 2.8 thick; below 20 it stays at 2. It takes the middle half of
    // the width and is centred vertically.
    draw_fill_rect(x + w / 4, y + (h - t) / 2, w / 2, t, setup_body_colour(), 0);
    if (paint.flags != 0) {
        draw_fill_rect(x + (w - t) / 2, y + h / 4, t, h / 2, setup_body_colour(), 0);
    }
}

// The folded form of the whole list: a small square for each slot of every team, regardless of
// scrolling. That is why skirmish_slot_list draws it once, in the first frame it shows.
void chip_row() {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    PortUiElement                     row   = ui_decl("skchips", 0);
    row.layout.childGap                     = ui_scale(6);
    row.layout.padding                      = ui_padding(ui_scale(8), ui_scale(8), 0, ui_scale(6));
    ui_open(row);
    for (size_t i = 0; i < slots.size(); ++i) {
        const PortSetupSlot& slot   = slots[i];
        const bool           closed = slot.kind == kSetupSlotClosed;
        PortUiElement        chip   = ui_decl("skchip1", static_cast<uint32_t>(i));
        chip.layout.width           = ui_fixed(ui_font_size(12));
        chip.layout.height          = ui_fixed(ui_font_size(12));
        const PortColour border     = closed ? theme_palette_colour(0x5A3030, 1) : setup_secondary_colour();
        chip.border                 = ui_border(border, 1, 1, 1, 1);
        // Closed slots keep an empty square with a border of another colour. A slot without a
        // colour index is filled as well when colours follow teams, because its shade may come
        // from the team.
        if (!closed && (slot.colour >= 0 || live.state.colours == 1)) {
            const uint32_t shown  = live.state.colours == 1 && team_match_has_teams() && slot.team_shade != 0
                                        ? static_cast<uint32_t>(slot.team_shade)
                                        : slot_shown_colour(static_cast<int32_t>(i));
            chip.backgroundColour = ui_colour(tint(shown));
        }
        ui_open(chip);
        ui_close();
    }
    ui_close();
}

void frame_header(const ListFrame& frame, bool first, bool compact) {
    // The + 1 gives the frame without teams, whose team is -1, the id 0, and team 0 the id 1.
    PortUiElement head   = ui_decl("skteamhead", static_cast<uint32_t>(frame.team + 1));
    head.layout.width    = ui_grow();
    head.layout.height   = ui_fixed(ui_font_size(compact ? kCompactHeader : kHeaderHeight));
    head.layout.padding  = ui_padding(ui_scale(8), ui_scale(8), 0, 0);
    head.layout.childGap = ui_scale(10);
    head.layout.alignY   = kUiAlignCentre;
    ui_open(head);
    // Folding applies to the whole list, so one button in the first frame drawn is enough.
    if (first) {
        PortUiElement fold = ui_decl("skfold", 0);
        fold.layout.width  = ui_fixed(ui_font_size(28));
        fold.layout.height = ui_fixed(ui_font_size(28));
        fold.customData    = ui_custom_paint(&paint_fold, {}, 0, live.folded ? 1 : 0);
        // The symbol was given the state from before the click and changes on the next frame. The
        // tooltip, and the rows that skirmish_slot_list draws after this header, already use the
        // new state.
        if (ui_clicked(fold.id)) {
            live.folded = !live.folded;
        }
        ui_open(fold);
        ui_close();
        ui_request_tooltip(fold.id.id, translate(live.folded ? "Unfold" : "Fold"),
                           translate("Folds the slot rows into colour chips, or shows them again."));
    }
    if (frame.team >= 0) {
        ui_colour_swatch(skirmish_team_base_colour(frame.team), 16);
        text(ui_upper(live.state.team_names[static_cast<size_t>(frame.team)]), kFontBold, 16,
             setup_title_colour(), 0.04f);
        // Counts all slots of the team, including those scrolled out of view, so the number does
        // not change with the wheel.
        const int32_t n = static_cast<int32_t>(frame.slots.size());
        text(n == 0 ? std::string(translate("empty: choose it in a player\xe2\x80\x99s Team list"))
                    : translate_format(n == 1 ? "{0} player" : "{0} players", {std::to_string(n)}),
             kFontText, 15, setup_secondary_colour());
    } else {
        int32_t computers = 0;
        for (const PortSetupSlot& slot : live.state.slots) {
            computers += slot.kind == kSetupSlotComputer ? 1 : 0;
        }
        text(translate("PLAYERS"), kFontBold, 16, setup_title_colour(), 0.04f);
        text(translate_format("{0} slots", {std::to_string(live.state.slots.size())}) + " \xc2\xb7 " +
                 translate_format(computers == 1 ? "{0} computer" : "{0} computers",
                                  {std::to_string(computers)}),
             kFontText, 15, setup_secondary_colour());
    }
    ui_close();
}

// Says who can watch the match. It comes after the team frames, and its measured height is taken
// off the space for rows in skirmish_slot_list, so a longer text here leaves room for fewer rows.
void observers_frame() {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    const bool                        room  = live.context != nullptr && live.context->room_role != 0;
    PortUiElement                     frame = ui_decl("skobsframe", 0);
    frame.layout.width                      = ui_grow();
    frame.layout.direction                  = kUiTopToBottom;
    frame.layout.padding                    = ui_padding(ui_scale(12), ui_scale(12), 0, ui_scale(10));
    ui_panel_look(frame, 1);
    ui_corner_radius(frame, 4);
    ui_open(frame);
    PortUiElement head   = ui_decl("skobshead", 0);
    head.layout.width    = ui_grow();
    head.layout.height   = ui_fixed(ui_font_size(46));
    head.layout.childGap = ui_scale(10);
    head.layout.alignY   = kUiAlignCentre;
    ui_open(head);
    text(translate("OBSERVERS"), kFontBold, 16, setup_title_colour(), 0.04f);
    // In a room this follows room_watching. When playing alone, a computer in the first slot means
    // that you are the one watching. What remains, a context without a room or an empty slot list,
    // reads "Multiplayer only".
    const char* who = room ? (live.room_watching ? "Anyone in the room" : "Nobody")
                      : live.context == nullptr && !slots.empty() && slots[0].kind == kSetupSlotComputer
                          ? "You"
                      : live.context == nullptr && !slots.empty() ? "Nobody"
                                                                  : "Multiplayer only";
    text(translate(who), kFontText, 15, setup_body_colour());
    ui_close();
    // Playing alone, watching is tied to the first slot, so the row is told whether a computer
    // holds it instead of reading a separate setting.
    if (live.context == nullptr && !slots.empty()) {
        skirmish_observer_row(slots[0].kind == kSetupSlotComputer);
    } else {
        const std::string why =
            !room
                ? std::string(translate("Observers watch a multiplayer game without playing. They come with "
                                        "multiplayer, which is not available yet."))
            : live.room_watching
                ? translate_format(
                      "The room\xe2\x80\x99s people who are not seated can watch the match once it "
                      "starts, {0} s behind the players.",
                      {std::to_string(live.room_delay)})
                : std::string(translate("The host has turned watching off."));
        ui_text(ui_frame_string(why), kFontText, ui_scale(14), 0, setup_secondary_colour(), -1,
                ui_font_size(14 * 1.35f), kUiWrapWords);
    }
    ui_close();
}

}  // namespace

// Draws the slot area and handles its scrolling. The rows that fit are measured at the end of one
// frame and used in the next, so a change of size takes a frame to show. The order inside is
// fixed: scroll position, frames, observers, then the measuring.
void skirmish_slot_list(float x, float y, float width, float height) {
    PortSkirmishSetup& s = live.state;
    PortUiElement      box;
    ui_place_box(box, "skslots", x, y, width, height);
    box.layout.direction = kUiTopToBottom;
    ui_panel_look(box, 2);
    ui_open(box);
    skirmish_players_strip(width);
    PortUiElement area    = ui_decl("skscroll", 0);
    area.layout.width     = ui_grow();
    area.layout.height    = ui_grow();
    area.layout.direction = kUiTopToBottom;
    area.layout.padding   = ui_padding(ui_scale(16), ui_scale(10), ui_scale(12), ui_scale(14));
    area.layout.childGap  = ui_scale(10);
    area.clip.vertical    = true;
    const bool    compact = skirmish_compact_rows();
    const int32_t count   = static_cast<int32_t>(s.slots.size());
    const int32_t visible = std::max(1, live.visible_rows);
    // With 12 slots and 5 visible rows the furthest scroll is 7, which shows positions 7 to 11. If
    // all rows fit, it is 0 and the wheel has no effect.
    const int32_t highest = std::max(0, count - visible);
    // Held to the list after every change, so that a shorter list or a larger window never leaves it past
    // the last row.
    s.slot_scroll = std::clamp(s.slot_scroll + ui_wheel_steps(ui_pointer_over(area.id), 1), 0, highest);
    const int32_t first_shown = s.slot_scroll;
    const int32_t end_shown   = std::min(count, first_shown + visible);
    ui_open(area);
    // The grouping is made once, before the rows are drawn. A slot moved to another team while its
    // row is drawn thus changes frame on the next pass, and no row is skipped or drawn twice in
    // this one.
    const std::vector<ListFrame> frames = list_frames();
    int32_t                      drawn  = 0;
    int32_t                      at     = 0;  // the position of the frame's first row in team order
    for (const ListFrame& frame : frames) {
        std::vector<size_t> rows;
        for (size_t k = 0; k < frame.slots.size(); ++k) {
            // Scrolling counts places in team order, not slot numbers. With teams holding slots 0,
            // 2 and 1, 3, the window from 1 up to 3 shows slot 2 in the first frame and slot 1 in
            // the second.
            const int32_t position = at + static_cast<int32_t>(k);
            if (position >= first_shown && position < end_shown) {
                rows.push_back(frame.slots[k]);
            }
        }
        // Advanced before the frame can be skipped, since the rows of a frame scrolled out of view
        // still take up positions.
        at += static_cast<int32_t>(frame.slots.size());
        // A frame with none of its rows in the window is left out. The exception is a team without
        // slots, which is shown while the list is unfolded, so that a new team is visible before
        // anyone joins it.
        if (rows.empty() && !(frame.slots.empty() && !live.folded)) {
            continue;
        }
        // Goes by the frames drawn, not by the team number, because the first team may be scrolled
        // away and the fold button and scroll hint must still appear.
        const bool    first  = drawn == 0;
        PortUiElement box    = ui_decl("skteamframe", static_cast<uint32_t>(frame.team + 1));
        box.layout.width     = ui_grow();
        box.layout.direction = kUiTopToBottom;
        box.layout.padding   = ui_padding(ui_scale(4), ui_scale(4), 0, ui_scale(10));
        box.layout.childGap  = ui_scale(6);
        ui_panel_look(box, 1);
        ui_open(box);
        frame_header(frame, first, compact);
        if (live.folded) {
            if (first) {
                chip_row();
            }
        } else {
            if (first && (first_shown > 0 || end_shown < count)) {
                text(translate_format("{0} to {1} shown, the wheel scrolls",
                                      {std::to_string(first_shown + 1), std::to_string(end_shown)}),
                     kFontText, 14, setup_secondary_colour());
            }
            if (is_use_map_settings()) {
                text(translate("Use Map Settings: the map seats the players and runs the game."), kFontText,
                     15, setup_secondary_colour());
            }
            for (size_t slot : rows) {
                skirmish_slot_row(static_cast<int32_t>(slot));
            }
        }
        ui_close();
        ++drawn;
    }
    // Kept for the measuring below, where each frame costs one header. At least one is assumed,
    // even if nothing was drawn.
    live.frames_shown = std::max(1, drawn);
    observers_frame();
    ui_close();
    ui_close();
    // The rows that fit, for the next frame, from the space the last layout gave the area. A layout made at
    // another scale (the first frame after the window changed, or another screen's) measures nothing: its
    // box in this scale's units would let one row through, and a click on that frame would miss its row.
    const PortLayoutElementData laid = ui_element_box(area.id);
    const float                 unit = ui_font_size(1) > 0 ? ui_font_size(1) : 1;  // pixels a design unit
    const bool                  same_scale = live.rows_unit == unit;
    // Stored even when this frame is not measured, so the next frame at the same scale passes the
    // test and the row count catches up.
    live.rows_unit                         = unit;
    if (laid.found && same_scale) {
        const float                 header    = compact ? kCompactHeader : kHeaderHeight;
        const PortLayoutElementData observers = ui_element_box(ui_id("skobsframe", 0));
        const float observers_height          = observers.found ? observers.box.h / unit : kObserversUnlaid;
        // For an area of 700 units, one frame of full rows and observers of 86, this leaves 700 -
        // 26 - 71 - 10 - 86 = 507, and 507 / 69 gives 7 rows. Compact rows leave 518, and 518 / 40
        // gives 12. Each further frame takes away another header and 20 units.
        const float space                     = laid.box.h / unit - kListTopAndBottom -
                            (header + 20) * static_cast<float>(live.frames_shown) - kFramesToObservers -
                            observers_height;
        const int32_t fit = static_cast<int32_t>(space / (compact ? kCompactRowHeight : kRowHeight));
        // One row is kept even when the space is too small or negative, so the list can still be
        // scrolled through row by row.
        live.visible_rows = fit < 2 ? 1 : fit;
    }
}
