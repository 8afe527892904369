// A mod's readout of the unit the panel shows: the readout in use for the game (its readout.json), what the
// scripts' readout(unit) answers for a unit (kept while the unit does not change), the displayed status lines
// and the tooltips built on them. Presentation only: nothing here enters the game's state, and the script
// runs in the readout's own state with its budgets put back. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_readout.h"

struct CUnit;
struct PortStatusView;
struct ReadoutPartBox;

// The readout in use: load_readout reads the coming game's file (the mode's folder first, then the active
// mod's data folder); reset_readout_state forgets what the last game's readout remembered.
void               load_readout();
void               reset_readout_state();
const PortReadout& readout_in_use();
// use_readout: this readout in use (a test's own, or the loaded file's).
void use_readout(PortReadout&& readout);

// What readout(unit) gave for a unit, with its displayed lines.
struct PortUnitReadout {
    bool                               valid = false;
    std::string                        name, rank, rank_title;
    int32_t                            rank_index  = -1;
    uint32_t                           rank_colour = 0xFFFFFF;
    std::vector<PortReadoutLine>       lines;
    std::array<bool, kReadoutStats>    delta_set = {};
    std::array<int32_t, kReadoutStats> delta     = {};
    struct Tooltip {
        std::string              key;
        std::vector<std::string> texts;
    };
    std::vector<Tooltip> tooltips;
};

// unit_readout_lines: the unit's readout, or null for the classic panel. The script runs again only when the
// unit or its figures and statuses change; the lines are rebuilt on every call. The record is shared: do not
// keep the pointer across a call for another unit.
const PortUnitReadout* unit_readout_lines(const CUnit* unit);
// find_readout_rank: the first rank of the readout in use with this id, -1 for none.
int32_t find_readout_rank(const std::string& id);

// build_status_lines: the raw lines with their statuses filled in; a line whose status the unit lacks, or
// whose look hides it, drops out.
std::vector<PortReadoutLine> build_status_lines(const std::vector<PortReadoutLine>& raw,
                                                const std::vector<PortStatusView>&  statuses);
// status_effect_text: "-60% speed, +1 armour, cannot move" and the like; empty for none.
std::string status_effect_text(const PortStatusView& status);
// readout_template_values: the twelve fields a template of the unit may name.
ReadoutValues readout_template_values(const CUnit* unit, const PortUnitReadout& readout,
                                      const std::string& title);
// unit_slot_stat: the stat slot 0..3 shows (armour, shields, damage, damage), -1 for an empty slot.
int32_t unit_slot_stat(const CUnit* unit, int slot);

// readout_colour_rgb: the colour a choice gives for the unit (0xRRGGBB); false to keep the classic one.
bool readout_colour_rgb(const PortReadoutColour& colour, const PortUnitReadout& readout, const CUnit* unit,
                        uint32_t* rgb);
// status_line_for_unit: a line's text for the unit the panel shows, cut at 259 bytes on a whole character;
// `short_form` takes the readout's each_short for a status's line. Empty without a readout or a shown unit.
std::string status_line_for_unit(const PortReadoutLine* line, bool short_form);

// readout_part_tooltip: part 0 the wireframe, 1 the name; true with the text when there is one to show.
bool readout_part_tooltip(const CUnit* unit, int part, std::string* text, bool* flag);
// readout_slot_tooltip: slot 0..3; `templated` set when the readout's own slot tooltip leads it (the classic
// tooltip is then left out).
bool readout_slot_tooltip(const CUnit* unit, int slot, std::string* text, bool* templated);

// What the console and the HUD read of the readout: the unit's own, built from the mod's script's answer.
struct ReadoutStatus {
    bool        shown  = true;  // shown on the unit at all
    bool        marked = true;  // marked on the unit's button
    std::string name;
    int32_t     icon       = 0;
    int32_t     colour     = 0xFFFFFF;  // 0xRRGGBB
    bool        own_colour = false;
    bool        good       = true;
    int32_t     priority   = 0;
    double      remaining  = 0;  // seconds left
    double      duration   = 0;  // 0: no duration
};

struct UnitReadout {
    bool                       valid = false;
    std::string                title;
    std::string                description;
    std::vector<ReadoutStatus> statuses;
    int32_t                    rank        = -1;  // -1 none
    int32_t                    rank_colour = 0xFFFFFF;
};

struct ReadoutSettings {
    bool    ranks = false;
    int32_t status_look =
        0;  // 1 small marks only, 2 one mark and an outline, 3 no marks, else the normal ones
};

// unit_readout_lines: the unit's readout for the console; false for none.
bool unit_readout_lines(const CUnit* unit, UnitReadout* readout);
// readout_settings: the mod's readout settings; false without a readout.
bool readout_settings(ReadoutSettings* settings);
// status_icon_strokes: the glyph of one of the 14 status kinds (a count byte, then that many points of two
// signed bytes, repeated; 0 ends); empty outside 0..13. The console's marks and the HUD's draw it.
std::vector<int8_t> status_icon_strokes(int icon);
// readout_area_tooltip_text: area 0 the wireframe, 1 the name; false for none.
bool readout_area_tooltip_text(const CUnit* unit, int area, std::string* text);
// readout_line_tooltip_text: the tooltip of stat slot 0 to 3, and whether it replaces the classic one.
bool readout_line_tooltip_text(const CUnit* unit, int line, std::string* text, bool* replace);
