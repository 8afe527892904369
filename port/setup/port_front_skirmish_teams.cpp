// The team rules of the set-up and the players strip that acts on many slots at once: when teams are in use,
// the team shades, resetting the teams and beginning a team match, the quick layouts worked out from the
// map's starts, Fill Empty, and the strip above the slot list with its counts, the all-computers choices,
// New Team, the quick layout drop-down and the rows' density.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_players.h"
#include "port/data/port_teams.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/looks/port_team_shades.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"

namespace {

// One live set-up is shared by everything here: the drawing functions read it and write picks
// straight back into it as they draw. A change made by one control is therefore already in place
// for whatever is drawn after it in the same pass, and no separate copy has to be synchronised.
SkirmishLive& live = skirmish_live();

void text(const std::string& words, int32_t font, float size, const PortColour& colour, float spacing = 0) {
    ui_words(words, font, size, colour, spacing, kUiWrapNever);
}

// Picks the wording by count and puts the number in it: 1 takes the singular, everything else the
// plural, so 0 gives "0 computers". Both forms are whole phrases, so each can be translated by
// itself.
std::string counted(int32_t n, const char* one, const char* many) {
    return translate_format(n == 1 ? one : many, {std::to_string(n)});
}

// Run after a change to slots or teams. It reads the team names and memberships through
// skirmish_team_shades, so callers must finish writing those first; in other colour modes it
// leaves the stored shades alone.
void shades_when_by_team() {
    if (live.state.colours == 1 && team_match_has_teams()) {
        skirmish_team_shades();
    }
}

// Tallies from one walk over the slots. The fields overlap: a computer can count in both seated
// and computers, and another person in persons, others and ready, so they don't add up to the slot
// count.
struct StripCounts {
    int32_t seated = 0, computers = 0, persons = 0, open = 0, closed = 0, others = 0, ready = 0;
};

// Recounts from the slots at each call, so nothing has to be kept in step when a seat changes.
// With you and two other people seated, one of them ready, persons is 3, others is 2 and ready is
// 1.
StripCounts strip_counts() {
    StripCounts c;
    for (const PortSetupSlot& slot : live.state.slots) {
        c.seated += setup_slot_plays(slot) ? 1 : 0;
        c.computers += slot.kind == kSetupSlotComputer ? 1 : 0;
        c.persons += slot.kind == kSetupSlotYou || slot.kind == kSetupSlotPerson ? 1 : 0;
        c.open += slot.kind == kSetupSlotOpen ? 1 : 0;
        c.closed += slot.kind == kSetupSlotClosed ? 1 : 0;
        // Both numbers of "{0} of {1} ready" count the other persons' seats only, so this copy's own ready
        // seat never makes the first number pass the second.
        if (slot.kind == kSetupSlotPerson && !slot.is_you) {
            ++c.others;
            c.ready += slot.ready ? 1 : 0;
        }
    }
    return c;
}

// Builds the look shared by the strip's rows but doesn't open it; the caller opens the element,
// adds its children and closes it. The gap is passed unscaled and is scaled here.
PortUiElement strip_row(const char* name, float gap) {
    PortUiElement row    = ui_decl(name, 0);
    row.layout.width     = ui_grow();
    row.layout.padding   = ui_padding(ui_scale(16), ui_scale(16), ui_scale(10), ui_scale(10));
    row.layout.childGap  = ui_scale(gap);
    row.layout.alignY    = kUiAlignCentre;
    row.backgroundColour = ui_colour(theme_palette_colour(0x041224, 0.45f));
    const float b        = ui_scale(2);
    row.border           = ui_border(theme_palette().lineDim, b, b, b, b);
    return row;
}

// Shared by the room strip and the ordinary strip. The enabled state is read once before drawing
// and tested again with the press, so a press reported while the button is disabled changes
// nothing.
void fill_button() {
    PortUiElement fill = ui_decl("skfill", 0);
    fill.layout.height = ui_fixed(ui_font_size(36));
    const bool enabled = fill_empty_enabled();
    const bool pressed = ui_small_button(fill, translate("Fill Empty"), 'F', enabled);
    ui_request_tooltip(
        fill.id.id, translate("Fill empty"),
        translate("A computer of a random race in each closed seat; open seats wait for people. "
                  "Hotkey: F"));
    if (pressed && enabled) {
        fill_empty();
    }
}

// The short strip for a room: counts, plus Fill Empty for those who aren't guests. Teams, layouts
// and density are not offered on it.
void room_strip() {
    const PortStripText words = skirmish_strip_text();
    PortUiElement       row   = strip_row("skstrip", 16);
    ui_open(row);
    text(words.seats, kFontBold, 19, setup_title_colour());
    text(words.counts, kFontText, 14, setup_body_colour());
    if (!setup_is_guest()) {
        fill_button();
    }
    ui_close();
}

// The common value of every computer slot's field, or -1 when they differ or there is no computer.
template <typename Field>
int32_t every_computer(Field field) {
    int32_t common = -1;
    bool    first  = true;
    // The first computer sets the value and later ones can only confirm it. Levels 2, 2, 2 give 2,
    // while 2, 3 stops at the second computer with -1. The separate flag is needed because a
    // field's own value could be -1 too.
    for (const PortSetupSlot& slot : live.state.slots) {
        if (slot.kind != kSetupSlotComputer) {
            continue;
        }
        const int32_t value = field(slot);
        if (first) {
            common = value;
            first  = false;
        } else if (value != common) {
            return -1;
        }
    }
    return common;
}

// Draws the choices that write one value into every computer slot. The counts come from the
// caller, taken before the row was drawn, so computers added by Fill Empty in this pass don't
// unlock the drop-downs until the next one.
void all_computers(const StripCounts& c) {
    text(translate("All computers:"), kFontText, 15, setup_body_colour());
    const bool               enabled = c.computers > 0 && !is_use_map_settings();
    const auto&              races   = race_choices(true, true);
    std::vector<std::string> race_words;
    int32_t                  race_shown = -1;
    // The slots hold race ids while the drop-down works in list positions, so the common id is
    // looked up in the list below. Mixed races, or no computers, normally match nothing and leave
    // race_shown at -1.
    const int32_t            race       = every_computer([](const PortSetupSlot& s) { return s.race; });
    for (size_t r = 0; r < races.size(); ++r) {
        race_words.push_back(races[r].word);
        race_shown = races[r].id == race ? static_cast<int32_t>(r) : race_shown;
    }
    // The selected position is clamped to 0 because -1 is no valid position; the "Race" caption
    // passed in that case keeps a mixed set from looking as if all had the first race.
    const int32_t race_picked = ui_dropdown("skallrace", 0, 130, race_words, std::max(0, race_shown),
                                            enabled ? kDropdownNormal : kDropdownLocked, nullptr,
                                            race_shown < 0 ? translate("Race") : nullptr, 0);
    // A result outside the list changes nothing, and a locked drop-down can't write even if it
    // returns a position.
    if (enabled && race_picked >= 0 && race_picked < static_cast<int32_t>(races.size())) {
        for (PortSetupSlot& slot : live.state.slots) {
            if (slot.kind == kSetupSlotComputer) {
                slot.race = races[static_cast<size_t>(race_picked)].id;
            }
        }
        skirmish_log_slots("every computer's race");
    }
    const std::vector<std::string>& levels = ai_level_names_translated();
    const int32_t                   level  = every_computer([](const PortSetupSlot& s) { return s.level; });
    // Unlike a race, a level is itself the position in the list. The range test covers both the -1
    // for mixed levels and a stored level the list doesn't have.
    const bool                      known  = level >= 0 && level < static_cast<int32_t>(levels.size());
    const int32_t level_picked             = ui_dropdown("skalllevel", 0, 200, levels, known ? level : 0,
                                             enabled ? kDropdownNormal : kDropdownLocked, nullptr,
                                             known ? nullptr : translate("Level"), 190);
    ui_request_tooltip(ui_id("skalllevel", 0).id, translate("Every computer\xe2\x80\x99s level"),
                       translate("Classic AI is the original\xe2\x80\x99s own computer, and plays by either "
                                 "rules."));
    if (enabled && level_picked >= 0 && level_picked < static_cast<int32_t>(levels.size())) {
        for (PortSetupSlot& slot : live.state.slots) {
            if (slot.kind == kSetupSlotComputer) {
                slot.level = level_picked;
            }
        }
        skirmish_log_slots("every computer's level");
    }
    // A placeholder for the personality choice: it is drawn disabled and its result is ignored.
    // Its width of 150 is also counted in distinct_colours_in_first_row, so the two must change
    // together.
    PortUiElement person = ui_decl("skallpers", 0);
    person.layout.width  = ui_fixed(ui_font_size(150));
    person.layout.height = ui_fixed(ui_font_size(36));
    ui_small_button(person, translate("Its own script"), 0, false);
    ui_request_tooltip(
        person.id.id, translate("Every computer\xe2\x80\x99s personality"),
        translate("How the computers play: turtle, rusher, expander and the like. Not available "
                  "yet."));
}

// New Team comes first, so when it is pressed the drop-down and the words after it already show
// that the layout has become one made by hand.
void team_controls() {
    PortSkirmishSetup& s   = live.state;
    PortUiElement      add = ui_decl("sknewteam", 0);
    add.layout.width       = ui_fixed(ui_font_size(150));
    add.layout.height      = ui_fixed(ui_font_size(36));
    // There can be at most as many teams as slots: with 8 slots the button stops at the eighth
    // team. skirmish_new_team makes the same test for its other callers.
    const bool room        = s.team_names.size() < s.slots.size();
    const bool pressed     = ui_small_button(add, translate("New Team"), 'N', room);
    ui_request_tooltip(
        add.id.id, translate("New team"),
        translate("Adds a team; choose it in a player\xe2\x80\x99s Team list to move them to it. "
                  "Hotkey: N"));
    if (pressed && room) {
        skirmish_new_team();
    }
    const std::vector<PortTeamSetup>& layouts = quick_team_layouts();
    std::vector<std::string>          words;
    for (const PortTeamSetup& layout : layouts) {
        words.push_back(std::string(translate(layout.name.c_str())) + " \xc2\xb7 " + layout.sizes);
    }
    const bool    any    = !layouts.empty();
    const int32_t picked = ui_dropdown("skquick", 0, 190, any ? words : std::vector<std::string>{""},
                                       std::max(0, s.quick_layout), any ? kDropdownNormal : kDropdownLocked,
                                       nullptr, translate("Quick layout"), 380);
    ui_request_tooltip(
        ui_id("skquick", 0).id, translate("Quick layout"),
        any ? translate(
                  "Sets the teams from where the map\xe2\x80\x99s starts are: halves of the map, or groups "
                  "of nearby starts. Each player starts in their team\xe2\x80\x99s part (Start positions: "
                  "By slot). Move anyone with their Team list after.")
            : translate("This map\xe2\x80\x99s starts could not be read, so no layout can be worked out from "
                        "them. New Team and each player\xe2\x80\x99s Team list make the teams."));
    // A quick_layout of -1 marks teams made by hand. The upper bound matters as well, since the
    // list is worked out from the map and slot count and a stored position may lie past its end.
    const bool chosen = s.quick_layout >= 0 && s.quick_layout < static_cast<int32_t>(layouts.size());
    text(chosen ? std::string(translate(layouts[static_cast<size_t>(s.quick_layout)].name.c_str()))
                : std::string(translate("Teams by hand")),
         kFontText, 14, setup_secondary_colour());
    if (any && picked >= 0 && picked < static_cast<int32_t>(layouts.size())) {
        apply_quick_layout(picked);
        skirmish_log_slots("a quick layout");
    }
}

void density_choice() {
    const char*   labels[4] = {translate("Auto"), translate("Rows"), translate("Compact"),
                               translate("Columns")};
    // Bit 3 of the mask stands for the fourth choice, Columns, the one the tooltip describes as
    // not available. The test below accepts only 0 to 2, so Columns can't be stored from here.
    const int32_t picked =
        ui_segmented_choice("skdensity", labels, 4, std::clamp(live.state.density, 0, 3), 1u << 3,
                            translate("Each team a column of chips, for games past 24 players. Not available "
                                      "yet."),
                            34);
    if (picked >= 0 && picked < 3) {
        live.state.density = picked;
    }
}

}  // namespace

uint32_t skirmish_team_base_colour(int32_t team) {
    return team_colour(team);
}

// Gives each team's members separate shades of the team's base colour, handed out in slot order.
// The number asked for depends on the team's size, so a join or a departure can change the shades
// of the whole team. Closed slots are skipped and keep the shade they had.
void skirmish_team_shades() {
    std::vector<PortSetupSlot>& slots = live.state.slots;
    for (size_t team = 0; team < live.state.team_names.size(); ++team) {
        std::vector<size_t> members;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].team == static_cast<int32_t>(team) && slots[i].kind != kSetupSlotClosed) {
                members.push_back(i);
            }
        }
        const std::vector<uint32_t> shades = team_shades(
            skirmish_team_base_colour(static_cast<int32_t>(team)), static_cast<int>(members.size()));
        // Bounded by both lists, so a shade list shorter than the team leaves the last members'
        // shades unchanged instead of reading past its end.
        for (size_t k = 0; k < members.size() && k < shades.size(); ++k) {
            slots[members[k]].team_shade = static_cast<int32_t>(shades[k]);
        }
    }
}

// Returns to one shared team, and takes colours out of the by-team mode too, so a following
// shades_when_by_team does nothing. Callers that want another quick_layout must set it afterwards.
void reset_teams() {
    for (PortSetupSlot& slot : live.state.slots) {
        slot.team = 0;
    }
    live.state.team_names   = {"Everyone"};
    live.state.quick_layout = 0;
    live.state.colours      = 0;
}

// Returns a reference to a list kept elsewhere, or to a lasting empty one when the map can't be
// used, so callers can treat "no map" and "no layouts" alike. The scores are logged only when the
// list is reported as changed, which keeps repeated calls while drawing from filling the log.
const std::vector<PortTeamSetup>& quick_team_layouts() {
    static const std::vector<PortTeamSetup> none;
    if (!skirmish_map_usable()) {
        return none;
    }
    bool                              changed = false;
    const std::vector<PortTeamSetup>& layouts =
        team_setups_for_preview(&live.preview, static_cast<int32_t>(live.state.slots.size()), &changed);
    if (changed) {
        for (const PortTeamSetup& layout : layouts) {
            front_log("skirmish: layout %s, %s, score %.3f", layout.name.c_str(), layout.description.c_str(),
                      layout.score);
        }
    }
    return layouts;
}

// Takes a position in the quick_team_layouts list and ignores one outside it. It is used both by
// the drop-down and by start_team_match.
void apply_quick_layout(int32_t index) {
    const std::vector<PortTeamSetup>& layouts = quick_team_layouts();
    if (index < 0 || index >= static_cast<int32_t>(layouts.size())) {
        return;
    }
    const PortTeamSetup& layout = layouts[static_cast<size_t>(index)];
    PortSkirmishSetup&   s      = live.state;
    if (layout.free_for_all) {
        reset_teams();
    } else {
        // Stops at the shorter of the two lists; slots beyond the layout's own keep the team they
        // had.
        for (size_t i = 0; i < s.slots.size() && i < layout.teams.size(); ++i) {
            s.slots[i].team = layout.teams[i];
        }
        s.team_names = layout.team_names;
        // Sets start positions to By slot, as the drop-down's tooltip promises, so that each
        // player begins in their team's part of the map.
        s.starts     = 1;
    }
    // Must follow reset_teams, which sets this to 0; otherwise a free-for-all layout at another
    // position would show the wrong entry as chosen.
    s.quick_layout = index;
    shades_when_by_team();
}

// Takes the first layout with real teams, and only when there is none splits the seats in two by
// slot order. The split counts open seats as well as taken ones, so people who join later already
// have a team.
void start_team_match() {
    PortSkirmishSetup& s                      = live.state;
    // Set before any layout is applied, because shades_when_by_team does nothing unless this is 1.
    s.colours                                 = 1;
    const std::vector<PortTeamSetup>& layouts = quick_team_layouts();
    for (size_t r = 0; r < layouts.size(); ++r) {
        if (!layouts[r].free_for_all) {
            apply_quick_layout(static_cast<int32_t>(r));
            return;
        }
    }
    const auto seated = std::count_if(s.slots.begin(), s.slots.end(), [](const PortSetupSlot& slot) {
        return slot.kind != kSetupSlotClosed;
    });
    // With 5 seats that aren't closed, first is (5 + 1) / 2 = 3: the first three go to team 0 and
    // the other two to team 1.
    const auto first  = (seated + 1) / 2;  // the larger half when the count is odd
    int64_t    placed = 0;
    for (PortSetupSlot& slot : s.slots) {
        if (slot.kind == kSetupSlotClosed) {
            // Closed slots are parked on team 0 and don't advance placed, so gaps in the list
            // can't unbalance the halves.
            slot.team = 0;
            continue;
        }
        slot.team = placed < first ? 0 : 1;
        ++placed;
    }
    s.team_names   = {translate_format("Team {0}", {"1"}), translate_format("Team {0}", {"2"})};
    s.quick_layout = -1;
    shades_when_by_team();
}

// Adds only a name: no slot is moved, so the new team stays empty until somebody chooses it. The
// layout is marked as made by hand because the teams no longer match a listed one.
void skirmish_new_team() {
    PortSkirmishSetup& s = live.state;
    if (s.team_names.size() >= s.slots.size()) {
        return;
    }
    add_team_name(s.team_names);
    s.quick_layout = -1;
    shades_when_by_team();
    skirmish_log_slots("New Team");
}

bool fill_empty_enabled() {
    const std::vector<PortSetupSlot>& slots = live.state.slots;
    // Slot 0 is left out, as it is in fill_empty. The offset is 0 for an empty list, because
    // stepping past the end of an empty vector is undefined.
    const bool closed = std::any_of(slots.begin() + (slots.empty() ? 0 : 1), slots.end(),
                                    [](const PortSetupSlot& slot) { return slot.kind == kSetupSlotClosed; });
    return closed && !is_use_map_settings();
}

// Turns each closed slot after the first into a computer and leaves open ones for people. It
// doesn't test for map settings itself, so callers should check fill_empty_enabled first, as
// fill_button does.
void fill_empty() {
    std::vector<PortSetupSlot>& slots = live.state.slots;
    for (size_t i = 1; i < slots.size(); ++i) {
        PortSetupSlot& slot = slots[i];
        if (slot.kind != kSetupSlotClosed) {
            continue;
        }
        // Every field set here replaces whatever the closed slot still held, so no old name, ready
        // mark or handicap passes to the computer. The team is not touched: the computer joins the
        // one the slot already had.
        slot.kind          = kSetupSlotComputer;
        slot.race          = kSetupRaceRandom;
        slot.level         = 0;
        slot.handicap      = 100;
        slot.team_shade    = 0;
        slot.custom_colour = 0;
        slot.name.clear();
        slot.id.clear();
        slot.note.clear();
        slot.ready  = false;
        slot.is_you = false;
        // Taken at once, so that the later slots see this one's colour as taken.
        slot.colour = free_colour_for_slot(static_cast<int32_t>(i));
    }
    // Waits until all slots are filled, because closed slots get no shade and the new computers
    // change the size of their teams.
    shades_when_by_team();
    skirmish_log_slots("Fill Empty");
}

// Words for both kinds of strip, and the source of the widths measured in
// distinct_colours_in_first_row. In a room they can read "2 computers · 3 people · 1 open · 1 of 2
// ready"; elsewhere "4 computers · 3 empty". Parts with a count of zero are dropped, except
// computers and people.
PortStripText skirmish_strip_text() {
    const StripCounts c = strip_counts();
    PortStripText     words;
    words.seats =
        translate_format("{0} of {1}", {std::to_string(c.seated), std::to_string(live.state.slots.size())});
    words.counts = counted(c.computers, "{0} computer", "{0} computers");
    // No context at all is treated as not being in a room; the null test has to come first.
    if (live.context != nullptr && live.context->room_role != 0) {
        words.counts += " \xc2\xb7 " + counted(c.persons, "{0} person", "{0} people");
        if (c.open > 0) {
            words.counts += " \xc2\xb7 " + translate_format("{0} open", {std::to_string(c.open)});
        }
        if (c.others > 0) {
            words.counts += " \xc2\xb7 " + translate_format("{0} of {1} ready", {std::to_string(c.ready),
                                                                                 std::to_string(c.others)});
        }
    } else if (c.closed > 0) {
        words.counts += " \xc2\xb7 " + translate_format("{0} empty", {std::to_string(c.closed)});
    }
    return words;
}

// The first row's own measure, in the strip's font-scaled units: its padding, the first block, Fill Empty,
// "All computers:", the three drop-downs and Distinct Colours with the gaps between them. When all fit, the
// button ends the first row; else it stands in the second.
bool distinct_colours_in_first_row(float width) {
    const PortStripText words = skirmish_strip_text();
    const float         block = std::max(ui_text_width(kFontBold, 19, words.seats.c_str(), 0),
                                         ui_text_width(kFontText, 14, words.counts.c_str(), 0));
    const float         pads  = 2 * 19.8f;  // a small button's padding either side of its label
    const float         fill  = ui_text_width(kFontText, 14.4f, translate("Fill Empty"), 0) + pads;
    const float         label = ui_text_width(kFontText, 15, translate("All computers:"), 0);
    // Measured with the total slot count as its number, so this part of the width follows the
    // map's slots and not who is seated.
    const std::string   most =
        translate_format("Distinct Colours ({0})", {std::to_string(live.state.slots.size())});
    const float distinct = ui_text_width(kFontText, 14.4f, most.c_str(), 0) + pads;
    const float children = block + fill + label + 130 + 200 + 150 + distinct;
    // Seven children have six gaps of 8, and the row has 16 of padding at each end. The fixed
    // parts come to 32 + 48 + 480 + 79.2 = 639.2, to which the measured words are added. A child
    // added to the first row needs its width and one more gap here.
    return 2 * 16 + children + 6 * 8 <= width;
}

// The entry point that draws the strip. The width is in font-scaled units, the same ones
// distinct_colours_in_first_row measures in; a room takes its own shorter strip and doesn't use
// it.
void skirmish_players_strip(float width) {
    const StripCounts c = strip_counts();
    if (live.context != nullptr && live.context->room_role != 0) {
        room_strip();
        return;
    }
    PortUiElement strip    = ui_decl("skstrips", 0);
    strip.layout.width     = ui_fixed(ui_font_size(width));
    strip.layout.direction = kUiTopToBottom;
    ui_open(strip);
    PortUiElement row = strip_row("skstrip", 8);
    ui_open(row);
    PortUiElement block    = ui_decl(nullptr, 0);
    block.layout.direction = kUiTopToBottom;
    ui_open(block);
    const PortStripText words = skirmish_strip_text();
    text(words.seats, kFontBold, 19, setup_title_colour());
    text(words.counts, kFontText, 14, setup_body_colour());
    ui_close();
    fill_button();
    all_computers(c);
    // Decided once and kept for both rows, so the button is drawn exactly once per pass even if a
    // control in between changes the counts and with them the measured width.
    const bool distinct_first = distinct_colours_in_first_row(width);
    if (distinct_first) {
        distinct_colours_button();
    }
    ui_close();
    PortUiElement second = strip_row("skstrip2", 8);
    ui_open(second);
    // Asked at this point in the pass, so the team controls are present only while teams are in
    // use; the density choice stays in the row either way.
    if (teams_in_use()) {
        team_controls();
    }
    if (!distinct_first) {
        distinct_colours_button();
    }
    density_choice();
    ui_close();
    ui_close();
}
