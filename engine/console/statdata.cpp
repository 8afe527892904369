/*
 * Fills the console's data panel for the selected unit or group and answers the mouse over it.
 * Loading the dialog binds its controls to icon and box records kept in one panel object, and from
 * then on data_panel_update drives everything. For one unit it looks up the type's row, which
 * names a change test and a layout filler; the filler runs when the panel is marked dirty or the
 * test finds a difference from the remembered values. A filler first switches the mode, which
 * hides and shows controls, and then writes texts, icon records and frame values. Drawing,
 * tooltips and clicks read those records later, and clicks end in commands or a new selection.
 */
#include "console/statdata.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "base/input_events.h"
#include "base/local_player.h"
#include "base/tbl.h"
#include "console/console_events.h"
#include "console/console_state_calls.h"
#include "console/console_state_record.h"
#include "console/readout_text.h"
#include "console/statbtn.h"
#include "console/statcmd.h"
#include "console/statres.h"
#include "console/status.h"
#include "console/wirefram.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/dlg.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "game/readout_play.h"
#include "net/TurnBuffer.h"
#include "port/base/port_alloc.h"
#include "port/data/port_mutator_game.h"
#include "port/game/port_vision.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/units/port_big_selection.h"
#include "sprites/gamepics.h"
#include "sprites/grp.h"
#include "sprites/grpblit.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitProduction.h"
#include "units/economy/CUnitResearch.h"
#include "units/orders/CUnitCargo.h"
#include "units/races/CUnitAurelic.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"

namespace {

constexpr const char* kTag             = "statdata.cpp";
constexpr uint32_t    kPartDialogFlags = 0x30002000;
// One page of a selection. page_units copies this many entries, and a selection capacity above it
// turns on the behaviour for several pages.
constexpr int         kBoxes           = 12;
constexpr int         kCargoControls   = 15;
constexpr int         kIconControls    = 4;
constexpr int         kIconRecords     = 11;  // 2..6, 9..12, 15, 17
// Marks an empty box in the remembered group and an empty slot in a production queue.
constexpr uint16_t    kNoType          = 228;
constexpr int         kRows            = 228;
constexpr uint16_t    kNoWeapon        = 130;
constexpr uint16_t    kNoArmourUpgrade = 60;
// Room for a line with its ending zero: snprintf cuts longer text to 63 characters.
constexpr int         kLineLength      = 64;

// Room for a tooltip with a mod readout's text: the classic text, a line break and the readout's.
constexpr int32_t kReadoutTooltipRoom = 1024;

// The change test and the layout are separate choices, because types with the same layout may need
// different tests: types 85 and 158 both show a name, but one is tested as a unit and the other as
// a building.
enum class Check : uint8_t { None, Unit, Building, Life, Transport, Shell, Supplier, Merging, Hangar };
enum class Show : uint8_t { Unit, Name, Building, Plain, Transport, Shell, SupplierOrCargo, Merging, Hangar };

struct Row {
    Check check;
    Show  show;
};

// Both ends are inclusive. row_of takes the first range that fits; the ranges do not overlap now,
// and an overlapping one added later would lose to the earlier entry.
struct Range {
    int   first;
    int   last;
    Check check;
    Show  show;
};

// The type rows by ranges; a type in none shows its name only and never changes.
constexpr Range kRanges[] = {
    {0, 3, Check::Unit, Show::Unit},
    {5, 10, Check::Unit, Show::Unit},
    {12, 12, Check::Unit, Show::Unit},
    {15, 17, Check::Unit, Show::Unit},
    {19, 32, Check::Unit, Show::Unit},
    {34, 35, Check::Unit, Show::Unit},
    {37, 41, Check::Unit, Show::Unit},
    {43, 56, Check::Unit, Show::Unit},
    {58, 58, Check::Unit, Show::Unit},
    {60, 62, Check::Unit, Show::Unit},
    {64, 67, Check::Unit, Show::Unit},
    {70, 71, Check::Unit, Show::Unit},
    {73, 80, Check::Unit, Show::Unit},
    {84, 84, Check::Unit, Show::Unit},
    {86, 90, Check::Unit, Show::Unit},
    {93, 96, Check::Unit, Show::Unit},
    {98, 100, Check::Unit, Show::Unit},
    {102, 104, Check::Unit, Show::Unit},
    {85, 85, Check::Unit, Show::Name},
    {101, 101, Check::Unit, Show::Name},
    {119, 119, Check::Unit, Show::Name},
    {153, 153, Check::Unit, Show::Name},
    {158, 158, Check::Building, Show::Name},
    {106, 118, Check::Building, Show::Building},
    {120, 124, Check::Building, Show::Building},
    {126, 127, Check::Building, Show::Building},
    {130, 152, Check::Building, Show::Building},
    {154, 157, Check::Building, Show::Building},
    {159, 190, Check::Building, Show::Building},
    {194, 202, Check::Building, Show::Building},
    {214, 214, Check::Building, Show::Building},
    {13, 13, Check::Life, Show::Plain},
    {128, 129, Check::Life, Show::Plain},
    {203, 203, Check::Life, Show::Plain},
    {209, 213, Check::Life, Show::Plain},
    {215, 227, Check::Life, Show::Plain},
    {11, 11, Check::Transport, Show::Transport},
    {69, 69, Check::Transport, Show::Transport},
    {125, 125, Check::Transport, Show::Transport},
    {36, 36, Check::Shell, Show::Shell},
    {59, 59, Check::Shell, Show::Shell},
    {97, 97, Check::Shell, Show::Shell},
    {42, 42, Check::Supplier, Show::SupplierOrCargo},
    {57, 57, Check::Supplier, Show::SupplierOrCargo},
    {63, 63, Check::Merging, Show::Merging},
    {68, 68, Check::Merging, Show::Merging},
    {72, 72, Check::Hangar, Show::Hangar},
    {81, 83, Check::Hangar, Show::Hangar},
};

// Type 75 falls in 73 to 80 and gets the unit row, type 4 falls in no range and gets the name
// alone, and a mod type or one from 228 up gets the plain layout with the hit-point test.
Row row_of(int type) {
    if (type >= kFirstModUnitType) {
        // No range starts below 0, so -1 slips through the loop and reaches the plain row.
        type = -1;  // no mod layer yet: a mod type has no classic row to borrow
    }
    for (const Range& r : kRanges) {
        if (type >= r.first && type <= r.last) {
            return {r.check, r.show};
        }
    }
    // Types 228 to 255 have no row: they show the plain layout rather than reading past the table.
    if (type >= kRows || type < 0) {
        return {Check::Life, Show::Plain};
    }
    return {Check::None, Show::Name};
}

// What the panel showed at its last refill, as raw unit values. The unit itself is not recorded,
// so a different unit with equal values looks unchanged; data_panel_mark_dirty is what forces a
// refill in that case. Entry 0 of hit_points serves both a single unit and the first slot of a
// group.
struct Remembered {
    int32_t  hit_points[kBoxes];
    uint16_t types[kBoxes];
    int32_t  shields;
    int32_t  energy;
    bool     busy;
    // Its meaning depends on the type: a resource amount, a hangar count or a timer in tenths.
    // remember() picks which, and unit_changed has to read it in the same way.
    int32_t  special;
    int32_t  supply_used;
    int32_t  supply_available;
    int32_t  life;
    uint32_t cargo[8];
    int32_t  cargo_hit_points[8];
};

// Controls point into icons and boxes through their user field, so this object must stay where it
// is; loading and unloading overwrite it in place. It also owns the two wireframe pictures, which
// data_panel_unload frees.
struct DataPanel {
    DialogControl* dialog    = nullptr;
    GrpHeader*     transport = nullptr;
    GrpHeader*     group     = nullptr;
    uint8_t        mode      = kDataName;
    bool           dirty     = true;
    Remembered     seen{};
    DataIcon       icons[kIconRecords]{};
    // Two groups in one array: 0 to 11 are the group boxes, 12 to 26 the cargo cells. The cell
    // with id kDataCargoFirst + 3 uses index 15.
    DataBox        boxes[kBoxes + kCargoControls]{};
    CBitmap        bar_empty{};
    CBitmap        bar_full{};
    // The hovered control and the value its tooltip was made for, so it is shown again only on a change.
    DialogControl* hovered       = nullptr;
    // -1 stands for no value, the same as hover_value gives for a control without a unit or icon.
    int            hovered_value = -1;
    std::string    tooltip;
    // Whether a readout area's tooltip shows (the mouse is over it, not a control), and its id: any value,
    // a control's id among them, so it never stands for none.
    bool    area_shown = false;
    int32_t area_id    = 0;
};

DataPanel panel;

// Answers null without a dialog, so the fillers below become harmless before loading and after a
// failed load.
DialogControl* find(int16_t id) {
    return panel.dialog != nullptr ? dialog_find_control(panel.dialog, id) : nullptr;
}

DialogControl* children() {
    return panel.dialog != nullptr ? panel.dialog->dialog.first_child : nullptr;
}

void hide_all() {
    for (DialogControl* c = children(); c != nullptr; c = c->next) {
        control_hide(c);
    }
}

// Works by position in the dialog's control list, not by id: what follows the hit-point line goes,
// that line and what precedes it stay. Without a hit-point control nothing is hidden.
void hide_after_hit_points() {
    DialogControl* c = find(kDataHitPoints);
    for (c = c != nullptr ? c->next : nullptr; c != nullptr; c = c->next) {
        control_hide(c);
    }
}

// Follows the control list from first to last, both included. Ids are compared just for the end,
// since label ids are negative and a run such as the supply one ends at -13. If last does not
// follow first, the run reaches the end of the list.
void show_run(int16_t first, int16_t last) {
    DialogControl* c = find(first);
    for (; c != nullptr; c = c->next) {
        control_show(c);
        if (c->id == last) {
            break;
        }
    }
}

void hide_one(int16_t id) {
    if (DialogControl* c = find(id)) {
        control_hide(c);
    }
}

void show_one(int16_t id) {
    if (DialogControl* c = find(id)) {
        control_show(c);
    }
}

// The first, last control of each layout's run (0, 0: none).
struct ModeRun {
    int16_t first;
    int16_t last;
};
// Indexed by the mode's number, so a new mode needs its entry at the same position.
constexpr ModeRun kRuns[kDataModes] = {
    {kDataNameLine, kDataNameLine},
    {0, 0},  // the group shows its boxes itself
    {kDataStatus, 12},
    {kDataStatus, 12},
    {0, 0},
    {kDataQueueText, kDataDecoration},
    {kDataBuildText, kDataBuildBar},
    {kDataResearchText, kDataResearchIcon},
    {kDataResearchText, kDataResearchIcon},
    {kDataMakesText, kDataMakesIcon},
    {kDataMakesText, kDataMakesIcon},
    {0, 0},  // cargo shows the controls that hold a unit
    {kDataSupplyFirst, -13},
    {0, 0},
    {kDataStatus, 12},
    {kDataSupplyFirst, -13},
};

// Line texts are kept in the panel (a dialog control points at its text, it does not own it).
constexpr int16_t kLineIds[] = {kDataNameLine,
                                kDataHitPoints,
                                kDataEnergy,
                                -10,
                                -11,
                                -12,
                                -13,
                                kDataQueueText,
                                kDataStatus,
                                kDataKills,
                                kDataBuildText,
                                kDataResearchText,
                                kDataMakesText};
// One buffer per entry of kLineIds, at the same index. They are static because a control keeps
// pointing at its text long after the filler has returned.
char              line_texts[std::size(kLineIds)][kLineLength];

char* text_slot(int16_t id) {
    for (size_t i = 0; i < std::size(kLineIds); ++i) {
        if (kLineIds[i] == id) {
            return line_texts[i];
        }
    }
    return nullptr;
}

void put_line(int16_t id, const char* text) {
    DialogControl* c    = find(id);
    char*          slot = text_slot(id);
    if (c == nullptr || slot == nullptr) {
        return;
    }
    // Copies into the panel's own buffer before the control gets the pointer, so callers may pass
    // a local array. Null becomes an empty text. The control is shown either way, so a caller that
    // wants it gone hides it afterwards.
    std::snprintf(slot, kLineLength, "%s", text != nullptr ? text : "");
    control_set_text(c, slot);
    control_show(c);
}

// The unit panel's boxes a mod's readout may fill in its place: the part each stands for, and the text the
// panel built for it at its last refresh (absent: the panel showed nothing there), asked again every pass
// while the readout shows so that its lines take turns and its figures roll.
struct ReadoutBoxText {
    int16_t     id;
    int32_t     part;
    // `built` tells that the current layout has set this box, which is the condition for asking
    // the readout again between refills. `present` tells that the panel had a text of its own for
    // it, an empty one included.
    bool        built = false, present = false;
    std::string classic, title, last;  // title: what the readout's templates call the panel's text
};
std::array<ReadoutBoxText, 5> readout_boxes = {{{kDataNameLine, 1, false, false, {}, {}, {}},
                                                {kDataStatus, 2, false, false, {}, {}, {}},
                                                {kDataKills, 3, false, false, {}, {}, {}},
                                                {kDataHitPoints, 5, false, false, {}, {}, {}},
                                                {kDataEnergy, 6, false, false, {}, {}, {}}}};

ReadoutBoxText* readout_box(int16_t id) {
    for (ReadoutBoxText& box : readout_boxes) {
        if (box.id == id) {
            return &box;
        }
    }
    return nullptr;
}

// The readout has three answers: null leaves the panel's own text, an empty string hides the box,
// and anything else replaces the text. The readout is told the title, or null when the panel had
// nothing to show there.
void show_readout_box(ReadoutBoxText& box) {
    const char* text = readout_part_text(box.part, box.present ? box.title.c_str() : nullptr);
    if (text == nullptr) {
        box.last.clear();
        // The panel's own: its text, or an empty box hidden.
        put_line(box.id, box.classic.c_str());
        if (!box.present) {
            hide_one(box.id);
        }
        return;
    }
    DialogControl* c = find(box.id);
    if (c == nullptr) {
        return;
    }
    if (text[0] == 0) {
        // Forgetting the last text makes the next nonempty answer count as new, so it is set again
        // when the box comes back.
        box.last.clear();
        control_hide(c);
        return;
    }
    // The readout's buffer stays valid until its next answer for this part, which sets the text again; the
    // box is drawn again only when the text changed.
    if (c->text != text || box.last != text) {
        // The copy is needed because the readout may write new words into the same buffer: the
        // pointer would then be equal while the text differs.
        box.last = text;
        control_set_text(c, const_cast<char*>(text));
    }
    control_show(c);
}

// set_readout_box: the panel's own text for a box (null: none), shown or replaced by the readout's; the
// readout's templates see `title` (the kills box's label without its number), the text itself by default.
void set_readout_box(int16_t id, const char* classic, const char* title = nullptr) {
    ReadoutBoxText* box = readout_box(id);
    // Lines that no readout can fill, such as the supply and queue texts, have no entry and go
    // straight to put_line.
    if (box == nullptr) {
        put_line(id, classic);
        return;
    }
    box->built   = true;
    // A null text and an empty one differ: null hides the box, while "" leaves it shown and empty.
    // set_line turns null into "" and so always takes the second way.
    box->present = classic != nullptr;
    box->classic = classic != nullptr ? classic : "";
    box->title   = title != nullptr ? title : box->classic;
    show_readout_box(*box);
}

// Run before each refill. Without it data_panel_update would go on asking the readout about a box
// that the new layout does not use and would show it again.
void forget_readout_boxes() {
    for (ReadoutBoxText& box : readout_boxes) {
        box.built = false;
    }
}

// set_line: a line shown, empty for a null text (a string the tables lack).
void set_line(int16_t id, const char* text) {
    set_readout_box(id, text != nullptr ? text : "");
}

void set_stat_line(int16_t id, int n) {
    set_line(id, stat_txt_string(static_cast<uint16_t>(n)));
}

bool is_hallucination(const CUnit* u) {
    return (u->status & kUnitHallucination) != 0;
}

bool sees_as_owner(const CUnit* u) {
    // In a replay there is no private view, so each unit shows its full details; otherwise just
    // the local player's own units do.
    return replay_playing || u->owner == local_player_slot;
}

int race_of(const CUnit* u) {
    // The race is added to a text number to pick one of three neighbouring lines, for example 828
    // + r. Clamping to 0..2 keeps a unit with another race value inside the three.
    return std::clamp(unit_race(u), 0, 2);
}

int32_t whole_hit_points(int32_t v) {
    // Rounds up, so a unit with a fraction of a point left does not read 0: raw 1 gives 1, 256
    // gives 1, 257 gives 2.
    return (v + 255) / 256;
}

bool is_hangar_row(int type) {
    return type == 72 || type == 81 || type == 82 || type == 83;
}

bool is_shell_row(int type) {
    return type == 36 || type == 59 || type == 97;
}

// The hangar count the panel shows: the launchers count the children inside, the carriers inside and out.
int hangar_count(const CUnit* u) {
    const auto& h = u->variant1.hangar;
    return u->unit_type == 81 || u->unit_type == 83 ? h.inside_count : h.inside_count + h.outside_count;
}

// Busy: something the panel shows moves on by itself (a queue, an add-on, research or an upgrade).
bool unit_busy(const CUnit* u) {
    // The building fields share variant1 with the hangar and mine fields, so they are read after
    // the type's building flag has been tested. 44 and 61 mark no tech and no upgrade in research.
    const bool building = (units_dat.flags[u->unit_type] & kTypeBuilding) != 0;
    return unit_is_producing(u) || (building && (u->variant1.building.tech_in_research != 44 ||
                                                 u->variant1.building.upgrade_in_research != 61));
}

}  // namespace

// Decides which controls are visible for a layout; the filler calls it first, because setting a
// line or value afterwards shows its control again. A mode out of range, or a missing dialog,
// changes nothing, not even the stored mode.
void set_data_panel_mode(uint8_t mode) {
    if (mode >= kDataModes || panel.dialog == nullptr) {
        return;
    }
    const uint8_t old = panel.mode;
    panel.mode        = mode;
    const ModeRun run = kRuns[mode];
    if (mode == kDataConstruction) {
        // Construction shows its run first and hides the rest when it is new, so its first pass shows
        // only the bar and the caption set afterwards.
        show_run(run.first, run.last);
        // A refill that stays in construction hides nothing, so the bar and caption remain on
        // screen while the progress value changes.
        if (old != kDataConstruction) {
            hide_after_hit_points();
        }
        return;
    }
    // These three layouts start from an empty panel. The others keep the controls up to the
    // hit-point line and clear the rest.
    if (mode == kDataName || mode == kDataGroup || mode == kDataPlain) {
        hide_all();
    } else {
        hide_after_hit_points();
    }
    // A first id of 0 means that the layout has no run and its filler shows the controls one by
    // one.
    if (run.first != 0) {
        show_run(run.first, run.last);
    }
    // Done after the run is shown, so the two lines stay hidden even where the run includes them.
    // show_building also leaves the status line unset in this mode, since setting it would show it
    // again.
    if (mode == kDataArmed) {
        if (DialogControl* c = find(kDataStatus)) {
            control_hide(c);
        }
        if (DialogControl* c = find(kDataKills)) {
            control_hide(c);
        }
    }
    // This layout uses the first queue icon, the bar and the caption, without the other four
    // slots.
    if (mode == kDataMissile) {
        show_one(kDataQueueFirst);
        show_one(kDataQueueBar);
        show_one(kDataQueueText);
    }
    // hide_all has removed the lines that other layouts leave standing, so they are brought back
    // by hand.
    if (mode == kDataPlain) {
        show_one(kDataNameLine);
        show_one(kDataHitPoints);
        show_one(kDataEnergy);
    }
}

uint8_t data_panel_mode() {
    return panel.mode;
}

void set_control_value(int16_t id, uint16_t value) {
    if (DialogControl* c = find(id)) {
        // The same field means different things: for icons and cargo cells it is the base frame in
        // the button picture, for bars it is the progress in percent.
        c->frame_base = value;
        control_show(c);
        // Redrawn even when the number is the same, because the icon record behind the control may
        // have changed.
        control_invalidate(c);
    }
}

// The first matching state picks the base and later ones are ignored, so a hero with a parasite
// still gets the hero frame. Sizes lie two frames apart: a hero box of size 1 gets 19 + 2 = 21, a
// plain one of size 2 gets 13 + 4 = 17.
int unit_box_frame(const CUnit* unit, int size) {
    int frame = 13;
    if (is_hallucination(unit)) {
        frame = 31;
    } else if ((units_dat.flags[unit->unit_type] & kTypeHero) != 0) {
        frame = 19;
    } else if (get_unit_parasite_mask(unit).any()) {
        frame = 25;
    }
    return frame + 2 * std::clamp(size, 0, 2);
}

DialogControl* data_panel_dialog() {
    return panel.dialog;
}

// The four hooks start as null and each is tested before its call, so the panel works without
// them. This one draws on top of a finished group box.
void (*data_box_marks)(const CUnit* unit, int x, int y, int width, int height)          = nullptr;
bool (*data_line_tooltip)(int control, const char* classic, char* buffer, int32_t size) = nullptr;
bool (*data_area_tooltip)(int x, int y, int32_t* id, char* buffer, int32_t size)        = nullptr;
bool (*data_unit_tip)(const CUnit* unit, char* title, int32_t title_size, char* lines,
                      int32_t lines_size)                                               = nullptr;

const GrpHeader* group_wireframe_picture() {
    return panel.group;
}

namespace {

// The hit-point line's colour code: 6 heavily damaged (under 34 percent), 3 below 67, else 7.
char hit_point_colour(int32_t hp, int32_t max) {
    // Guards the division: a type without hit points gets the normal colour.
    if (max <= 0) {
        return 7;
    }
    // Widened to 64 bits before the multiplication by 100, which could overflow 32 bits for large
    // values. The division cuts down, so 66.9 percent still counts as 66 and gets code 3.
    const int64_t percent = static_cast<int64_t>(hp) * 100 / max;
    return percent < 34 ? 6 : percent < 67 ? 3 : 7;
}

// Writes the hit-point, energy and name lines that most layouts share. The unit and building
// fillers call it after the mode switch, which may have hidden the energy line.
void show_base_lines(const CUnit* u) {
    char          text[kLineLength];
    const int32_t hp     = whole_hit_points(u->hit_points);
    const int32_t max_hp = whole_hit_points(unit_max_hit_points(u));
    const int32_t max_sh = unit_max_shields(u);
    text[0]              = 0;
    // A maximum above 9999, or an invincible unit, leaves the figures out. The line is still set,
    // to an empty text, so the previous unit's figures do not remain.
    if (max_hp <= 9999 && max_sh <= 9999 && (u->status & kUnitInvincible) == 0) {
        // The colour travels inside the text as one control character placed before the hit
        // points; the shields before it keep the default colour.
        const char colour = hit_point_colour(hp, max_hp);
        if (units_dat.shields_enabled[u->unit_type] != 0) {
            // Shields are cut down to whole points while hit points are rounded up. The maximum
            // comes from unit_max_shields and is used undivided, so it is already in whole points.
            std::snprintf(text, sizeof text, "%d/%d %c%d/%d", u->shields / 256, max_sh, colour, hp, max_hp);
        } else {
            std::snprintf(text, sizeof text, "%c%d/%d", colour, hp, max_hp);
        }
    }
    set_line(kDataHitPoints, text);
    text[0] = 0;
    if (sees_as_owner(u)) {
        // Units that run out of time show the timer in place of energy, in tenths of its raw
        // value: a fresh hallucination reads 135/135 from 1350, type 40 reads 180/180 from 1800.
        if (is_hallucination(u) || u->unit_type == 40) {
            const int initial = is_hallucination(u) ? 1350 : 1800;
            std::snprintf(text, sizeof text, "%c%d/%d", 4, u->death_timer / 10, initial / 10);
        } else if ((units_dat.flags[u->unit_type] & kTypeSpellcaster) != 0) {
            std::snprintf(text, sizeof text, "%c%d/%d", 4, u->energy / 256, unit_max_energy(u) / 256);
        }
    }
    // Null instead of an empty text hides the box, so other players' units and units without
    // energy show no line.
    set_readout_box(kDataEnergy, text[0] != 0 ? text : nullptr);
    set_line(kDataNameLine, unit_display_name(u).c_str());
}

// The first matching state wins, so the order is a ranking: a recognised hallucination comes
// before a disabled building, then the armour debuff, blindness, parasite and idle worker. A
// blinded unit with a parasite shows the blindness text.
void show_status_line(const CUnit* u) {
    const bool building  = (units_dat.flags[u->unit_type] & kTypeBuilding) != 0;
    const bool completed = (u->status & kUnitCompleted) != 0;
    char       text[kLineLength];
    if (is_hallucination(u) && sees_as_owner(u)) {
        set_stat_line(kDataStatus, 832);
    } else if (building && unit_is_disabled(u) && completed && !unit_is_producing(u) &&
               u->variant1.building.tech_in_research == 44 &&
               u->variant1.building.upgrade_in_research == 61) {
        // Reached just for a finished building with no production, tech or upgrade running; while
        // it works, the layout's own caption reports the disabled state.
        set_stat_line(kDataStatus, 828 + race_of(u));
    } else if (completed && u->armour_debuff_count != 0) {
        const char* s = stat_txt_string(1300);
        std::snprintf(text, sizeof text, "%s (%d)", s != nullptr ? s : "", u->armour_debuff_count);
        set_line(kDataStatus, text);
    } else if (completed && u->blind != 0) {
        set_stat_line(kDataStatus, 1299);
    } else if (completed && get_unit_parasite_mask(u).any()) {
        set_stat_line(kDataStatus, 827);
    } else if (unit_is_idle_worker(u)) {
        set_stat_line(kDataStatus, 831);
    } else if (!building) {
        // A unit with no special state falls back to its rank.
        set_stat_line(kDataStatus, unit_rank_text(u));
    } else {
        // A building with nothing to report still sets the line, to clear what was there.
        set_line(kDataStatus, "");
    }
}

void show_kill_line(const CUnit* u) {
    DialogControl* kills = find(kDataKills);
    if (kills == nullptr) {
        return;
    }
    const bool armed = unit_ground_weapon(u) != kNoWeapon || unit_air_weapon(u) != kNoWeapon;
    // Three cases drop the line: the two listed types, the player's own hallucination, and an
    // unarmed unit without kills. An unarmed unit that has a kill keeps it.
    if (u->unit_type == 47 || u->unit_type == 50 ||
        (is_hallucination(u) && u->owner == local_player_slot && !replay_playing) ||
        (!armed && u->kill_count == 0)) {
        set_readout_box(kDataKills, nullptr);
        return;
    }
    char        text[kLineLength];
    const char* s = stat_txt_string(764);
    std::snprintf(text, sizeof text, "%s %d", s != nullptr ? s : "", u->kill_count);
    // The label without its number goes along as the title, so a readout can name the box without
    // repeating the count.
    set_readout_box(kDataKills, text, s != nullptr ? s : "");
}

DataIcon* icon_record(DialogControl* c) {
    // The user pointer is set at the control's init event and holds a DataIcon just for icon
    // controls; callers pass icon ids alone.
    return c != nullptr ? static_cast<DataIcon*>(c->user) : nullptr;
}

// Fills the record that drawing and tooltips read later, then enables and shows the control. The
// kind tells how value is read: 0 a weapon, 1 an armour upgrade, 2 shields, 3 a unit type, 4 a
// tech, 5 an upgrade in research and 6 an empty queue slot.
void put_icon(int16_t id, uint16_t frame, uint16_t kind, uint16_t value, uint16_t frame_base, bool enabled,
              const char* label) {
    DialogControl* c = find(id);
    DataIcon*      r = icon_record(c);
    if (r == nullptr) {
        return;
    }
    // A unit's icon (kind 3) is the frame the mod's art gives its type, when it gives one.
    const int drawn = kind == 3 ? console_art_unit_frame(kConsoleIcon, value) : -1;
    // Just the drawn frame changes for mod art. The value stays the unit type, so tooltips still
    // name the right unit.
    r->frame        = drawn >= 0 ? static_cast<uint16_t>(drawn) : frame;
    r->kind         = kind;
    r->value        = value;
    std::snprintf(r->label, sizeof r->label, "%s", label != nullptr ? label : "");
    // A disabled icon is a display: data_icon_proc swallows its presses but still lets it answer
    // the mouse for a tooltip.
    control_set_disabled(c, !enabled);
    set_control_value(id, frame_base);
}

// An icon of the row: a display (disabled) on frame base 12, its label the level or count.
void put_row_icon(int slot, uint16_t frame, uint16_t kind, uint16_t value, int number) {
    char label[16];
    std::snprintf(label, sizeof label, "%d ", number);
    put_icon(static_cast<int16_t>(kDataIconFirst + slot), frame, kind, value, 12, false, label);
}

constexpr uint16_t kShieldsUpgrade = 15;
constexpr uint16_t kShieldsIcon    = 310;

void put_shields_icon(int slot, const CUnit* u) {
    put_row_icon(slot, kShieldsIcon, 2, kShieldsUpgrade, get_upgrade_level(u->owner, kShieldsUpgrade));
}

void put_armour_icon(int slot, const CUnit* u) {
    const int armour = units_dat.armor_upgrade[u->unit_type];
    put_row_icon(slot, upgrades_dat.icon[armour], 1, static_cast<uint16_t>(armour),
                 unit_armor_upgrade_level(u));
}

// The supply and resource layouts show one icon: the shields for a type with shields, else the armour of
// the swarm's and the psionic race's suppliers when asked, else none.
void show_first_icon(const CUnit* u, bool armour) {
    if (units_dat.shields_enabled[u->unit_type] != 0) {
        put_shields_icon(0, u);
    } else if (armour && units_dat.armor_upgrade[u->unit_type] != kNoArmourUpgrade) {
        put_armour_icon(0, u);
    } else {
        hide_one(kDataIconFirst);
    }
}

// Fills up to four slots from the left in a fixed order: armour, shields, ground weapon, air
// weapon, then children, mines and missile. Whatever comes after the fourth is dropped. The first
// three need no room test, since they can reach slot 2 at the latest.
void show_icon_row(const CUnit* u) {
    int  slot = 0;
    auto add  = [&slot](uint16_t frame, uint16_t kind, uint16_t value, int number) {
        put_row_icon(slot++, frame, kind, value, number);
    };
    // A hallucination recognised by its owner gets no icons at all: slot stays 0 and the last loop
    // hides the row. To other players it shows the same icons as a real unit.
    if (!(is_hallucination(u) && sees_as_owner(u))) {
        const int type   = u->unit_type;
        const int ground = unit_ground_weapon(u);
        const int air    = unit_air_weapon(u);
        if (units_dat.armor_upgrade[type] != kNoArmourUpgrade) {
            put_armour_icon(slot++, u);
        }
        if (units_dat.shields_enabled[type] != 0) {
            put_shields_icon(slot++, u);
        }
        if (ground != kNoWeapon) {
            add(weapons_dat.icon[ground], 0, static_cast<uint16_t>(ground),
                get_upgrade_level(u->owner, weapons_dat.damage_upgrade[ground]));
        }
        // A weapon that serves against both ground and air would appear twice without the
        // comparison.
        if (air != kNoWeapon && air != ground && slot < kIconControls) {
            add(weapons_dat.icon[air], 0, static_cast<uint16_t>(air),
                get_upgrade_level(u->owner, weapons_dat.damage_upgrade[air]));
        }
        if (is_hangar_row(type) && slot < kIconControls) {
            const auto child = static_cast<uint16_t>(hangar_child_type(u));
            add(child, 3, child, hangar_count(u));
        }
        // The mine icon depends on the right to use the tech, not on the mines left, so a unit
        // that has used them up still shows 0.
        if ((type == 2 || type == 19) && slot < kIconControls && tech_use_allowed(3, u->owner, u) == 1) {
            add(13, 3, 13, u->variant1.mines.mine_count);
        }
        if (type == 108 && slot < kIconControls) {
            add(14, 3, 14, u->variant1.building.addon.get() != nullptr ? 1 : 0);
        }
    }
    // Hides the slots not used this time, which may still hold the last unit's icons.
    for (; slot < kIconControls; ++slot) {
        if (DialogControl* c = find(static_cast<int16_t>(kDataIconFirst + slot))) {
            control_hide(c);
        }
    }
}

void remember_cargo(const CUnit* u) {
    for (int n = 0; n < kCargoSlots; ++n) {
        const CUnit* c                 = transport_cargo_unit(u, n);
        // The stored id is replaced by 0 when the slot resolves to no unit, so a leftover id of a
        // unit that is gone does not count as cargo. cargo_changed applies the same rule, or the
        // two would differ on each pass.
        panel.seen.cargo[n]            = c != nullptr ? u->loaded_units[n] : 0;
        panel.seen.cargo_hit_points[n] = c != nullptr ? c->hit_points : 0;
    }
}

// Records the values that changed() compares. The fillers call it before drawing, so what is
// remembered matches what is shown; a value shown but not recorded here would not cause a refill
// by itself.
void remember(const CUnit* u) {
    panel.seen.hit_points[0]    = u->hit_points;
    panel.seen.shields          = u->shields;
    panel.seen.energy           = u->energy;
    panel.seen.busy             = unit_busy(u);
    panel.seen.supply_used      = player_supply_used(race_of(u), u->owner);
    panel.seen.supply_available = player_supply_available(race_of(u), u->owner);
    // Tested in this order: a resource container stores its amount, a hangar type its child count,
    // a timed unit its timer. A hallucinated hangar unit therefore stores the count here, and its
    // timer needs the separate field `life`.
    panel.seen.special          = (units_dat.flags[u->unit_type] & kTypeResourceContainer) != 0
                                      ? u->variant2.resource.resource_amount
                                  : is_hangar_row(u->unit_type)                 ? hangar_count(u)
                                  : (is_hallucination(u) || u->unit_type == 40) ? u->death_timer / 10
                                                                                : 0;
    panel.seen.life             = is_hallucination(u) || u->unit_type == 40 ? u->death_timer / 10 : 0;
    remember_cargo(u);
}

void show_name(const CUnit* u) {
    set_data_panel_mode(kDataName);
    set_line(kDataNameLine, unit_display_name(u).c_str());
}

// The mode comes first because it hides and shows whole runs. The icon row and lines set
// afterwards then correct single controls, for instance by hiding unused icons or the kill line.
void show_unit(const CUnit* u) {
    remember(u);
    set_data_panel_mode(kDataUnit);
    show_icon_row(u);
    show_status_line(u);
    show_kill_line(u);
    show_base_lines(u);
}

void show_plain(const CUnit* u) {
    remember(u);
    set_data_panel_mode(kDataPlain);
    show_icon_row(u);
    show_base_lines(u);
    show_status_line(u);
    // The layout's run includes the kill line: without its own text it would show the last unit's kills.
    show_kill_line(u);
}

void stat_number_line(int16_t id, int text, int value) {
    char        line[kLineLength];
    const char* s = stat_txt_string(static_cast<uint16_t>(text));
    std::snprintf(line, sizeof line, "%s %d", s != nullptr ? s : "", value);
    set_line(id, line);
}

void show_resource_amount(const CUnit* u) {
    set_data_panel_mode(kDataResource);
    // The layout's run shows four text lines and this one needs just -11, so the others are
    // emptied to remove the texts of an earlier supply display.
    set_line(-10, "");
    set_line(-12, "");
    set_line(-13, "");
    const int amount = u->variant2.resource.resource_amount;
    if (is_mineral_field(u)) {
        stat_number_line(-11, 796, amount);
    } else if (amount != 0) {
        // Minerals show their number even at 0, while a gas source that has run out shows a text
        // of its own without a number.
        stat_number_line(-11, 797, amount);
    } else {
        set_stat_line(-11, 798);
    }
    show_first_icon(u, false);
}

void show_supply(const CUnit* u) {
    const int r = race_of(u);
    set_data_panel_mode(kDataSupply);
    // Supply counts are stored doubled.
    stat_number_line(-10, 821 + r, (player_supply_used(r, u->owner) + 1) / 2);
    const int32_t provided = units_dat.supply_provided[u->unit_type];
    // The boost goes on the doubled amount, before halving.
    stat_number_line(-11, 815 + r, ((game_mutators_on() ? boosted_supply(provided) : provided) + 1) / 2);
    stat_number_line(-12, 818 + r, (player_supply_available(r, u->owner) + 1) / 2);
    stat_number_line(-13, 824 + r, (player_supply_max_for_type(u->unit_type, u->owner) + 1) / 2);
    show_first_icon(u, u->unit_type == 42 || u->unit_type == 57);
}

void show_queue(const CUnit* u) {
    set_data_panel_mode(kDataQueue);
    const CUnit* made = u->current_build_unit.get();
    // Between two units nothing is being built yet and the bar shows 0.
    set_control_value(kDataQueueBar, static_cast<uint16_t>(made != nullptr ? unit_build_progress(made) : 0));
    for (int slot = 0; slot < 5; ++slot) {
        const int16_t id    = static_cast<int16_t>(kDataQueueFirst + slot);
        const int     entry = unit_queue_entry(u, slot);
        if (entry == kNoType) {
            // An empty slot has no picture, just a frame that depends on its position, 6 for the
            // first up to 10 for the fifth. Kind 6 makes draw_icon_picture skip it, and as a
            // disabled control it takes no click.
            put_icon(id, static_cast<uint16_t>(6 + slot), 6, 0, static_cast<uint16_t>(6 + slot), false, "");
            continue;
        }
        char label[16];
        if (slot == 0) {
            std::snprintf(label, sizeof label, "%d ", slot + 1);
        } else {
            // The waiting slots wrap their number in control characters 3 and 1, so it is coloured
            // apart from the plain number of the first slot.
            std::snprintf(label, sizeof label, "%c%d%c ", 3, slot + 1, 1);
        }
        // Enabled, because a click on a filled slot cancels that entry through icon_click.
        put_icon(id, static_cast<uint16_t>(entry), 3, static_cast<uint16_t>(entry),
                 slot == 0 || slot == 4 ? 2 : 4, true, label);
    }
    const int r = race_of(u);
    if ((u->status & kUnitGroundedBuilding) != 0 && unit_is_disabled(u)) {
        set_stat_line(kDataQueueText, 828 + r);
    } else {
        set_stat_line(kDataQueueText, (u->unit_type == 160 || u->unit_type == 167 ? 771 : 774) + r);
    }
}

int percent_done(int total, int left) {
    // A time of 0 is done.
    return total <= 0 ? 100 : std::clamp((total - left) * 100 / total, 0, 100);
}

// The chain picks one layout and its order is the ranking: resources, foreign view, construction,
// then what the building is doing, and last what it offers when idle. A supply building under
// construction therefore shows its bar, not its supply.
void show_building(const CUnit* u) {
    remember(u);
    const int   r    = race_of(u);
    const int   type = u->unit_type;
    const auto& b    = u->variant1.building;
    if (is_mineral_field(u) || type == 188) {
        // Comes before the ownership test, so the amount is visible to each player whoever owns
        // the field.
        show_resource_amount(u);
    } else if (!sees_as_owner(u)) {
        // Other players get the bare layout, with no hint of production or research.
        set_data_panel_mode(kDataBase);
    } else if ((u->status & kUnitCompleted) == 0) {
        set_data_panel_mode(kDataConstruction);
        set_control_value(kDataBuildBar, static_cast<uint16_t>(unit_build_progress(u)));
        set_stat_line(kDataBuildText, 799 + r);
    } else if (type == 108) {
        // A missile being made shows one queue slot with its bar; otherwise the icon row appears,
        // whose last icon tells whether one is ready.
        const int entry = unit_queue_entry(u, 0);
        if (entry < 106) {
            set_data_panel_mode(kDataMissile);
            const CUnit* made = u->current_build_unit.get();
            set_control_value(kDataQueueBar,
                              static_cast<uint16_t>(made != nullptr ? unit_build_progress(made) : 0));
            put_icon(kDataQueueFirst, static_cast<uint16_t>(entry), 3, static_cast<uint16_t>(entry), 2, true,
                     "1 ");
            set_stat_line(kDataQueueText, 771 + r);
        } else {
            set_data_panel_mode(kDataArmed);
            show_icon_row(u);
        }
    } else if (unit_is_transport(u)) {
        set_data_panel_mode(kDataBase);
    } else if (unit_queue_entry(u, 0) < 106) {
        show_queue(u);
    } else if (const CUnit* made = unit_work_target(u); made != nullptr) {
        // An add-on under construction. Its own race picks the caption, and its progress fills the
        // bar.
        set_data_panel_mode(kDataMakes);
        set_control_value(kDataMakesBar, static_cast<uint16_t>(unit_build_progress(made)));
        put_icon(kDataMakesIcon, made->unit_type, 3, made->unit_type, 2, true, "");
        set_stat_line(kDataMakesText, 787 + race_of(made));
    } else if (b.tech_in_research != 44) {
        set_data_panel_mode(kDataResearch);
        set_control_value(kDataResearchBar,
                          static_cast<uint16_t>(percent_done(tech_dat.research_time[b.tech_in_research],
                                                             b.research_time_left)));
        put_icon(kDataResearchIcon, tech_dat.icon[b.tech_in_research], 4, b.tech_in_research, 2, true, "");
        // The research goes on being displayed while the building is disabled; just the caption
        // changes from 768 to 828, plus the race.
        set_stat_line(kDataResearchText, (unit_is_disabled(u) ? 828 : 768) + r);
    } else if (b.upgrade_in_research != 61) {
        set_data_panel_mode(kDataUpgrade);
        // The total depends on the owner, so the percentage needs this call; tech research above
        // reads its time from the table.
        const int total = upgrade_time_for_player(u->owner, b.upgrade_in_research);
        set_control_value(kDataResearchBar, static_cast<uint16_t>(percent_done(total, b.research_time_left)));
        put_icon(kDataResearchIcon, upgrades_dat.icon[b.upgrade_in_research], 5, b.upgrade_in_research, 2,
                 true, "");
        set_stat_line(kDataResearchText, (unit_is_disabled(u) ? 828 : 765) + r);
    } else if (units_dat.supply_provided[type] != 0) {
        show_supply(u);
    } else if (unit_is_gas_building(u)) {
        show_resource_amount(u);
    } else if (unit_air_weapon(u) != kNoWeapon || unit_ground_weapon(u) != kNoWeapon ||
               units_dat.shields_enabled[type] != 0) {
        set_data_panel_mode(kDataArmed);
        show_icon_row(u);
    } else {
        set_data_panel_mode(kDataBase);
    }
    show_base_lines(u);
    // The armed layout has hidden its status line, and setting the text would bring it back.
    if (panel.mode != kDataArmed) {
        show_status_line(u);
    }
}

bool supply_changed(const CUnit* u) {
    const int r = race_of(u);
    return player_supply_used(r, u->owner) != panel.seen.supply_used ||
           player_supply_available(r, u->owner) != panel.seen.supply_available;
}

bool unit_changed(const CUnit* u) {
    // Hit points and shields are visible to everyone, so they are compared for each unit. What
    // follows is shown to the owner alone, and a foreign unit's changes there need no redraw.
    if (u->hit_points != panel.seen.hit_points[0] || u->shields != panel.seen.shields) {
        return true;
    }
    if (!sees_as_owner(u)) {
        return false;
    }
    if (u->energy != panel.seen.energy) {
        return true;
    }
    const int type = u->unit_type;
    if (is_hallucination(u) || type == 40) {
        // Compared in tenths, the same step as the displayed figure, so ten raw ticks cause one
        // redraw instead of ten.
        if (u->death_timer / 10 != panel.seen.life) {
            return true;
        }
        if (is_hallucination(u) && is_hangar_row(type) && hangar_count(u) != panel.seen.special) {
            return true;
        }
    }
    if (units_dat.supply_provided[type] != 0 && supply_changed(u)) {
        return true;
    }
    if ((units_dat.flags[type] & kTypeResourceContainer) != 0) {
        // Ends the test here, because for a container `special` holds the amount and cannot be
        // read as a hangar count.
        return u->variant2.resource.resource_amount != panel.seen.special;
    }
    // A hangar's children come and go without a mark: the panel is redrawn while it had any.
    return is_hangar_row(type) && !is_hallucination(u) && panel.seen.special != 0;
}

bool cargo_changed(const CUnit* u) {
    for (int n = 0; n < kCargoSlots; ++n) {
        const CUnit*   c  = transport_cargo_unit(u, n);
        const uint32_t id = c != nullptr ? u->loaded_units[n] : 0;
        // Both the passenger and its hit points count: one unit replaced by another, or a
        // passenger being healed, changes the cells.
        if (id != panel.seen.cargo[n] ||
            (c != nullptr ? c->hit_points : 0) != panel.seen.cargo_hit_points[n]) {
            return true;
        }
    }
    return false;
}

bool had_cargo() {
    return std::any_of(std::begin(panel.seen.cargo), std::end(panel.seen.cargo),
                       [](uint32_t id) { return id != 0; });
}

// A true answer makes data_panel_update refill the layout. Tests for things that move by
// themselves, such as a progress bar, answer true on each pass while the work lasts.
bool changed(Check check, const CUnit* u) {
    switch (check) {
        case Check::None:
            return false;
        case Check::Life:
            return u->hit_points != panel.seen.hit_points[0];
        case Check::Building: {
            // The remembered flag forces one more refill after the work has ended; without it the
            // finished bar and icon would stay on screen.
            const bool was_busy = panel.seen.busy;
            return unit_changed(u) || unit_busy(u) || was_busy;
        }
        case Check::Shell:
            // The owner sees the progress bar, which moves each pass. Others see the ordinary unit
            // layout, where just unit changes matter.
            return sees_as_owner(u) || unit_changed(u);
        case Check::Merging:
            return u->order_id == 106 || unit_changed(u);
        case Check::Hangar:
            // The queue's bar needs a refill on each pass while the local player's unit builds a
            // child.
            return (u->owner == local_player_slot && unit_queue_entry(u, 0) < 106) || unit_changed(u);
        case Check::Supplier:
            // Cargo now or at the last refill sends the test on to the transport case. The second
            // half matters when the last passenger leaves, because the panel must then switch back
            // from cargo cells to supply.
            if (!transport_has_cargo(u) && !had_cargo()) {
                return supply_changed(u) || unit_changed(u);
            }
            [[fallthrough]];
        case Check::Transport:
            return cargo_changed(u) || panel.seen.busy || unit_changed(u);
        case Check::Unit:
            return unit_changed(u);
    }
    return true;
}

// The cargo cells: large ones from 18 (20 for a transport of less than 7 spaces, centred), medium ones from
// 21 (22) and small ones from 25 (27). A large passenger takes the room of two medium cells and four small
// ones, a medium one that of two small ones, so each size's index moves on past what the larger took.
void show_cargo(const CUnit* u) {
    // Cleared first, so a null unit after the loops means an unused cell, which the last loop then
    // hides.
    for (int i = 0; i < kCargoControls; ++i) {
        panel.boxes[kBoxes + i].unit = nullptr;
    }
    const bool wide   = units_dat.space_provided[u->unit_type] >= 7;
    int        large  = wide ? 18 : 20;
    int        medium = wide ? 21 : 22;
    int        small  = wide ? 25 : 27;
    // Big passengers go first because they decide where smaller ones may start. With 7 or more
    // spaces, a passenger of size 4 takes id 18 and moves medium from 21 to 23 and small from 25
    // to 29; one of size 2 then takes 23 and moves small to 31, the id of a size 1 passenger.
    for (const int size : {4, 2, 1}) {
        for (int n = 0; n < kCargoSlots; ++n) {
            CUnit* c = transport_cargo_unit(u, n);
            if (c == nullptr || units_dat.space_required[c->unit_type] != size) {
                continue;
            }
            const int id = size == 4 ? large : size == 2 ? medium : small;
            // Keeps the record index inside the 15 cargo cells. A passenger past the last cell is
            // not shown, though the indexes still move on.
            if (id >= kDataCargoFirst && id < kDataCargoFirst + kCargoControls) {
                DataBox& record = panel.boxes[kBoxes + id - kDataCargoFirst];
                record.unit     = c;
                record.frame    = c->unit_type;
                set_control_value(static_cast<int16_t>(id),
                                  static_cast<uint16_t>(unit_box_frame(c, size == 4   ? 2
                                                                          : size == 2 ? 1
                                                                                      : 0)));
            }
            large += size / 4;
            small += size;
            medium += size / 2;
        }
    }
    for (int i = 0; i < kCargoControls; ++i) {
        if (panel.boxes[kBoxes + i].unit == nullptr) {
            hide_one(static_cast<int16_t>(kDataCargoFirst + i));
        }
    }
}

void show_transport(const CUnit* u) {
    // Passengers are private: another player's transport, and a hallucination, show the ordinary
    // layout.
    if (sees_as_owner(u) && !is_hallucination(u)) {
        remember(u);
        if (transport_has_cargo(u)) {
            set_data_panel_mode(kDataCargo);
            show_cargo(u);
            show_base_lines(u);
            return;
        }
    }
    // An empty or foreign transport falls back by its state: grounded buildings use the building
    // layout, the rest the unit one. Both remember the unit themselves.
    if ((u->status & kUnitGroundedBuilding) != 0) {
        show_building(u);
    } else {
        show_unit(u);
    }
}

void refresh(Show show, const CUnit* u) {
    // Comes before the fillers, which mark the boxes they set as built again.
    forget_readout_boxes();
    switch (show) {
        case Show::Name:
            show_name(u);
            return;
        case Show::Plain:
            show_plain(u);
            return;
        case Show::Building:
            show_building(u);
            return;
        case Show::Shell:
            // The contents of a shell are shown to its owner alone; others see a plain unit and
            // cannot tell what will hatch.
            if (!sees_as_owner(u) || is_hallucination(u)) {
                show_unit(u);
                return;
            }
            remember(u);
            set_data_panel_mode(kDataShell);
            set_control_value(kDataMakesBar, static_cast<uint16_t>(unit_build_progress(u)));
            put_icon(kDataMakesIcon, static_cast<uint16_t>(unit_queue_entry(u, 0)), 3,
                     static_cast<uint16_t>(unit_queue_entry(u, 0)), 2, true, "");
            set_stat_line(kDataMakesText, 771 + race_of(u));
            show_base_lines(u);
            return;
        case Show::Merging:
            // The merge bar belongs to order 106. Once the order has ended, the same type shows as
            // an ordinary unit.
            if (!sees_as_owner(u) || u->order_id != 106) {
                show_unit(u);
                return;
            }
            remember(u);
            set_data_panel_mode(kDataConstruction);
            set_control_value(kDataBuildBar, static_cast<uint16_t>(unit_build_progress(u)));
            set_stat_line(kDataBuildText, 790);
            show_base_lines(u);
            return;
        case Show::Hangar:
            // The queue layout appears while a child is being built; with an empty queue the unit
            // layout returns, whose icon row shows the count.
            if (sees_as_owner(u) && unit_queue_entry(u, 0) < 106) {
                remember(u);
                show_queue(u);
                show_base_lines(u);
                return;
            }
            show_unit(u);
            return;
        case Show::SupplierOrCargo:
            if (!sees_as_owner(u) || is_hallucination(u)) {
                show_unit(u);
            } else if (!transport_has_cargo(u)) {
                remember(u);
                show_supply(u);
                show_base_lines(u);
                show_status_line(u);
            } else {
                show_transport(u);
            }
            return;
        case Show::Transport:
            show_transport(u);
            return;
        case Show::Unit:
            show_unit(u);
            return;
    }
}

// The page of the selection the boxes show.
void page_units(CUnit** out) {
    CUnit**   selection = console_selection();
    // Keeps the whole page inside the selection array: the last slot read is start + 11, so start
    // may be at most kSelectionRoom - 12.
    const int start     = std::clamp(selection_page_start(), 0, kSelectionRoom - kBoxes);
    for (int i = 0; i < kBoxes; ++i) {
        out[i] = selection[start + i];
    }
}

bool group_changed() {
    CUnit* units[kBoxes];
    page_units(units);
    for (int i = 0; i < kBoxes; ++i) {
        // Empty slots compare as kNoType with 0 hit points, the same values show_group stores for
        // them, so a unit leaving or joining the page is noticed.
        const uint16_t type = units[i] != nullptr ? units[i]->unit_type : kNoType;
        const int32_t  hp   = units[i] != nullptr ? units[i]->hit_points : 0;
        if (type != panel.seen.types[i] || hp != panel.seen.hit_points[i]) {
            return true;
        }
    }
    return false;
}

void show_group() {
    set_data_panel_mode(kDataGroup);
    CUnit* units[kBoxes];
    page_units(units);
    // Counted apart from i so that gaps close up: units in slots 0 and 2 fill boxes 0 and 1. The
    // remembered values stay by slot, which is how group_changed compares them.
    int box = 0;
    for (int i = 0; i < kBoxes; ++i) {
        panel.seen.types[i]      = units[i] != nullptr ? units[i]->unit_type : kNoType;
        panel.seen.hit_points[i] = units[i] != nullptr ? units[i]->hit_points : 0;
        if (units[i] == nullptr) {
            continue;
        }
        DialogControl* c = find(static_cast<int16_t>(kDataBoxFirst + box));
        if (c != nullptr && c->user != nullptr) {
            auto* record  = static_cast<DataBox*>(c->user);
            record->unit  = units[i];
            record->frame = units[i]->unit_type;
            // The mode switch has hidden all the boxes, so just the filled ones come back. A
            // hidden box keeps the unit of an earlier selection in its record.
            control_show(c);
            control_invalidate(c);
        }
        ++box;
    }
}

bool is_box(int id) {
    return id >= kDataBoxFirst && id < kDataBoxFirst + kBoxes;
}

bool is_cargo(int id) {
    return id >= kDataCargoFirst && id < kDataCargoFirst + kCargoControls;
}

bool is_icon_row(int id) {
    return id >= kDataIconFirst && id < kDataIconFirst + kIconControls;
}

bool is_icon(int id) {
    return (id >= kDataQueueFirst && id <= kDataQueueFirst + 4) || is_icon_row(id) ||
           id == kDataResearchIcon || id == kDataMakesIcon;
}

// The icon records in the order of the controls: 2..6, 9..12, 15, 17.
DataIcon* icon_slot(int id) {
    // Maps the scattered control ids onto eleven records without gaps: the queue takes 0 to 4, the
    // icon row 5 to 8, research 9 and the add-on icon 10. Other ids get null, and the functions
    // that read the record accept that.
    if (id >= kDataQueueFirst && id <= kDataQueueFirst + 4) {
        return &panel.icons[id - kDataQueueFirst];
    }
    if (is_icon_row(id)) {
        return &panel.icons[5 + id - kDataIconFirst];
    }
    return id == kDataResearchIcon ? &panel.icons[9] : id == kDataMakesIcon ? &panel.icons[10] : nullptr;
}

// --- drawing

// A frame of the button frames centred in the control.
void draw_button_frame(DialogControl* c, int frame, int x, int y, const DlgRect* clip) {
    const GrpHeader* frames = command_button_frames();
    if (frames == nullptr) {
        return;
    }
    // Half of the spare width and height on each side: a 32 wide frame in a 36 wide control starts
    // 2 to the right.
    draw_frame_into_target(frames, frame, x + (rect_width(c->rect) - frames->width) / 2,
                           y + (rect_height(c->rect) - frames->height) / 2, clip);
}

// The command icon of the record centred in the control, its first 16 colours from colour row 3 while the
// control is an enabled button, else row 4, and put back afterwards.
void draw_icon_picture(DialogControl* c, const DataIcon* r, int x, int y, const DlgRect* clip) {
    const GrpHeader* icons = command_icons();
    if (icons == nullptr || r->kind == 6 || console_state_calls.mod_picture_replaces_classic(0, r->frame)) {
        return;  // a mod's own picture of the icon is drawn by the HD console
    }
    const bool     enabled = (c->flags & kCtrlDisabled) == 0 && c->type == kCtrlButton;
    const uint8_t* row     = command_icon_colour_row(enabled ? 3 : 4);
    uint8_t        saved[16];
    // draw_remap is shared by the drawing code, so its first 16 entries are kept and put back once
    // the frame is drawn; otherwise later pictures would take on the icon's colours. Without a
    // colour row the table is used as it is.
    std::memcpy(saved, draw_remap, sizeof saved);
    if (row != nullptr) {
        std::memcpy(draw_remap, row, sizeof saved);
    }
    draw_frame_into_target(icons, r->frame, x + (rect_width(c->rect) - icons->width + 1) / 2,
                           y + (rect_height(c->rect) - icons->height + 1) / 2, clip);
    std::memcpy(draw_remap, saved, sizeof saved);
}

// The label's look: font 0, text flags 68, white (colour code 4; the queue's numbers bring their own codes).
constexpr int     kLabelFont   = 0;
constexpr uint8_t kLabelFlags  = 68;
constexpr int     kLabelColour = 4;

void draw_data_icon(DialogControl* c, int x_offset, int y_offset, const DlgRect* clip) {
    const DataIcon* r = icon_record(c);
    if (r == nullptr) {
        return;
    }
    const int x     = c->rect.left + x_offset;
    const int y     = c->rect.top + y_offset;
    // The pressed look is the frame after the base, so each base needs its neighbour free: 2 and 3
    // for the current item, 4 and 5 for those waiting.
    const int frame = c->frame_base + ((c->flags & kCtrlPressed) != 0 ? 1 : 0);
    // The icon row lays its frame over the icon; the other icons sit on theirs.
    if (is_icon_row(c->id)) {
        draw_icon_picture(c, r, x, y, clip);
        draw_button_frame(c, frame, x, y, clip);
    } else {
        draw_button_frame(c, frame, x, y, clip);
        draw_icon_picture(c, r, x, y, clip);
    }
    draw_console_text(c, r->label, kLabelFont, kLabelFlags, kLabelColour, x, y, x_offset, y_offset);
}

constexpr int kDecorationFrame = 11;

void draw_decoration(DialogControl* c, int x_offset, int y_offset, const DlgRect* clip) {
    const GrpHeader* frames = command_button_frames();
    if (frames == nullptr) {
        return;
    }
    draw_frame_into_target(frames, kDecorationFrame,
                           c->rect.left + x_offset + (rect_width(c->rect) - frames->width - 1) / 2,
                           c->rect.top + y_offset, clip);
}

void draw_data_bar(DialogControl* c, int x_offset, int y_offset, const DlgRect* clip) {
    draw_progress_bar(&panel.bar_empty, &panel.bar_full, c, x_offset, y_offset, clip);
}

// The box's frame (through the highlight table when it stands out) and its unit's group wireframe.
void draw_group_box_parts(DialogControl* c, const DataBox* record, int x, int y, int x_offset, int y_offset,
                          const DlgRect* clip) {
    if (data_box_highlighted(record->unit)) {
        // The highlight replaces the whole table and not just 16 entries, so all 256 bytes are
        // kept. They go back before the wireframe is drawn, which leaves the unit's own colours
        // alone.
        uint8_t saved[256];
        std::memcpy(saved, draw_remap, sizeof saved);
        std::memcpy(draw_remap, highlight_remap(), sizeof saved);
        draw_button_frame(c, unit_box_frame(record->unit), x, y, clip);
        std::memcpy(draw_remap, saved, sizeof saved);
    } else {
        // The frame is worked out from the unit at each drawing, so a parasite or similar state
        // shows with the next redraw. Cargo cells use the frame_base that show_cargo stored.
        draw_button_frame(c, unit_box_frame(record->unit), x, y, clip);
    }
    draw_unit_wireframe(panel.group, kConsoleGroupFrame, record->unit, c, x_offset, y_offset, clip);
    if (data_box_marks != nullptr) {
        data_box_marks(record->unit, c->rect.left + x_offset, c->rect.top + y_offset, rect_width(c->rect),
                       rect_height(c->rect));
    }
}

void draw_group_box(DialogControl* c, int x_offset, int y_offset, const DlgRect* clip) {
    const auto* record = static_cast<const DataBox*>(c->user);
    if (record == nullptr || record->unit == nullptr) {
        return;
    }
    const int x = c->rect.left + x_offset;
    const int y = c->rect.top + y_offset;
    // What the drawing changes over the button is kept for the HD console, which draws its own frame.
    console_button_drawing.raise({ConsoleButtonDrawing::Stage::starting, c, x, y});
    draw_group_box_parts(c, record, x, y, x_offset, y_offset, clip);
    console_button_drawing.raise({ConsoleButtonDrawing::Stage::drawn, c, x, y});
}

void draw_cargo_cell(DialogControl* c, int x_offset, int y_offset, const DlgRect* clip) {
    const auto* record = static_cast<const DataBox*>(c->user);
    if (record == nullptr || record->unit == nullptr) {
        return;
    }
    draw_button_frame(c, c->frame_base, c->rect.left + x_offset, c->rect.top + y_offset, clip);
    draw_unit_wireframe(panel.transport, kConsoleTransportFrame, record->unit, c, x_offset, y_offset, clip);
}

// --- tooltips

std::string stat_text(int n) {
    const char* s = stat_txt_string(static_cast<uint16_t>(n));
    return s != nullptr ? s : "";
}

// "%s\n%s %d", with "+%d" for a bonus and " %s" for an extra line end.
std::string value_tooltip(const std::string& title, int line, int value, int bonus,
                          const char* extra = nullptr) {
    char        text[256];
    std::string second = stat_text(line);
    if (bonus != 0) {
        std::snprintf(text, sizeof text, "%s\n%s %d+%d", title.c_str(), second.c_str(), value, bonus);
    } else {
        std::snprintf(text, sizeof text, "%s\n%s %d", title.c_str(), second.c_str(), value);
    }
    std::string out = text;
    if (extra != nullptr) {
        out += " ";
        out += extra;
    }
    return out;
}

constexpr uint16_t kSpiderMineWeapon  = 6;
constexpr uint16_t kInterceptorWeapon = 79;
constexpr uint16_t kScarabWeapon      = 82;

std::string weapon_tooltip(const CUnit* u, int weapon, const std::string& title) {
    // Weapon 103 gets an extra text after its figures; other weapons pass null and get none.
    const std::string extra = weapon == 103 ? stat_text(1301) : std::string();
    return value_tooltip(title, 777, unit_weapon_damage(u, weapon), unit_weapon_upgrade_bonus(u, weapon),
                         weapon == 103 ? extra.c_str() : nullptr);
}

// Reads the kind and value that put_row_icon stored, with the shown unit for the figures. The
// table indexes are tested first, and a value out of range gives an empty text, which means no
// tooltip.
std::string icon_row_tooltip(const CUnit* u, const DataIcon* r) {
    switch (r->kind) {
        case 0:
            return r->value < kWeaponRoom
                       ? weapon_tooltip(u, r->value, stat_text(weapons_dat.label[r->value]))
                       : std::string();
        case 1:
            return r->value < kUpgradeRoom
                       ? value_tooltip(stat_text(upgrades_dat.label[r->value]), 778,
                                       units_dat.armor[u->unit_type], unit_armor_upgrade_level(u))
                       : std::string();
        case 2:
            // Shields have no base value, so the level appears as the bonus: level 2 reads 0+2,
            // level 0 reads 0.
            return value_tooltip(stat_text(upgrades_dat.label[15]), 779, 0, get_upgrade_level(u->owner, 15));
        case 3:
            // The icon holds a child's unit type, but the tooltip wants the weapon that child
            // brings, so each type is mapped to its weapon and text. A type not listed has no
            // tooltip.
            switch (r->value) {
                case 13:
                    return weapon_tooltip(u, kSpiderMineWeapon, stat_text(794));
                case 73:
                    return weapon_tooltip(u, kInterceptorWeapon, stat_text(791));
                case 85:
                    return weapon_tooltip(u, kScarabWeapon, stat_text(792));
                case 14:
                    return stat_text(793);
                default:
                    return {};
            }
        default:
            return {};
    }
}

// A text of the game's table with one name put in its "%s" (a text asking for more is shown as it is).
std::string with_name(int text, const std::string& name) {
    char out[256];
    format_data_text(out, sizeof out, stat_txt_string(static_cast<uint16_t>(text)), "s", name.c_str());
    return out;
}

// An empty result means no tooltip. The text depends on the shown unit as well as on the control,
// so without a shown unit there is none.
std::string tooltip_of(DialogControl* c) {
    const CUnit* shown = console_shown_unit();
    if (c == nullptr || shown == nullptr) {
        return {};
    }
    const int id = c->id;
    if (is_box(id)) {
        // A mod readout's title and lines lead a box's text.
        const auto* record = static_cast<const DataBox*>(c->user);
        char        title[64], lines[256];
        // The buffers are read just when the hook answers true; otherwise the plain box text
        // follows and their contents do not matter.
        if (data_unit_tip != nullptr && record != nullptr && record->unit != nullptr &&
            data_unit_tip(record->unit, title, sizeof title, lines, sizeof lines)) {
            return std::string(title) + "\n" + lines + "\n" + stat_text(809);
        }
        return stat_text(809);
    }
    if (is_cargo(id)) {
        const auto* record = static_cast<const DataBox*>(c->user);
        return record != nullptr && record->unit != nullptr ? with_name(808, unit_display_name(record->unit))
                                                            : std::string();
    }
    const DataIcon* r = icon_record(c);
    if (r == nullptr) {
        return {};
    }
    if (is_icon_row(id)) {
        return icon_row_tooltip(shown, r);
    }
    if (id == kDataResearchIcon) {
        char        text[256];
        // One control serves techs and upgrades. The kind that show_building stored picks the
        // table and the text number.
        const bool  tech = r->kind == 4;
        std::string label =
            tech ? (r->value < kTechRoom ? stat_text(tech_dat.label[r->value]) : std::string())
                 : (r->value < kUpgradeRoom ? stat_text(upgrades_dat.label[r->value]) : std::string());
        std::snprintf(text, sizeof text, "%s\n(%s)", stat_text(tech ? 806 : 805).c_str(), label.c_str());
        return text;
    }
    // Kind 3 alone has a unit name to show, which leaves out empty queue slots of kind 6. A
    // disabled icon on a shell type has no text either.
    if (r->kind != 3 || (is_shell_row(shown->unit_type) && (c->flags & kCtrlDisabled) != 0)) {
        return {};
    }
    return with_name(802 + race_of(shown), unit_type_name(r->value));
}

// The value a tooltip was made for: the icon's kind and value, or the box's unit.
int hover_value(DialogControl* c) {
    if (c == nullptr) {
        return -1;
    }
    if (is_box(c->id) || is_cargo(c->id)) {
        const auto* record = static_cast<const DataBox*>(c->user);
        // Packs the type above the low 16 bits of the hit points, so either change makes the
        // tooltip new: type 7 with raw hit points 10240 gives 7 * 65536 + 10240 = 468992.
        return record != nullptr && record->unit != nullptr
                   ? static_cast<int>(record->unit->unit_type) << 16 | (record->unit->hit_points & 0xFFFF)
                   : -1;
    }
    const DataIcon* r = icon_record(c);
    return r != nullptr ? r->kind << 16 | r->value : -1;
}

void hide_tooltip() {
    // Only the panel's own box: the context help may be showing another console part's tooltip.
    if (!panel.tooltip.empty()) {
        panel.tooltip.clear();
        context_help_hide();
    }
}

void show_tooltip(DialogControl* c) {
    std::string text = tooltip_of(c);
    // A mod's readout may add to the classic text or replace it.
    char readout[kReadoutTooltipRoom];
    // Asked even when the panel's own text is empty, so a readout can give a tooltip to a control
    // that had none.
    if (data_line_tooltip != nullptr && data_line_tooltip(c->id, text.c_str(), readout, sizeof readout)) {
        text = readout;
    }
    if (text.empty()) {
        hide_tooltip();
        return;
    }
    // Stored before it is shown, so the pointer handed on belongs to the panel and outlives this
    // call. A nonempty text here is also the sign for hide_tooltip that the box on screen is the
    // panel's.
    panel.tooltip = std::move(text);
    show_context_help(panel.dialog->rect.left + c->rect.left, panel.dialog->rect.top + c->rect.top,
                      panel.tooltip.c_str());
}

bool has_tooltip(const DialogControl* c) {
    return c != nullptr && (c->flags & kCtrlVisible) != 0 &&
           (is_icon(c->id) || is_box(c->id) || is_cargo(c->id));
}

void hover(DialogControl* over) {
    // Called when no area claims the mouse, so the next entry into an area counts as new.
    panel.area_shown = false;
    if (!has_tooltip(over)) {
        // Also after a rebuild forgot the hovered control: its box must not stay behind.
        panel.hovered       = nullptr;
        panel.hovered_value = -1;
        hide_tooltip();
        return;
    }
    const int value = hover_value(over);
    // Mouse moves arrive constantly; the same control with the same value leaves the box as it is.
    if (over == panel.hovered && value == panel.hovered_value) {
        return;
    }
    panel.hovered       = over;
    panel.hovered_value = value;
    show_tooltip(over);
}

// A readout area under the mouse shows its own tooltip before any control's, at the mouse; shown again
// only when its id or its text changed.
bool hover_area(const DialogControl* dialog, const DialogEvent* event) {
    // Turns the mouse position into one relative to the panel, the form the area hook takes. The
    // tooltip itself is placed with the event's own coordinates.
    const int x = event->x - dialog->rect.left, y = event->y - dialog->rect.top;
    char      text[kReadoutTooltipRoom];
    int32_t   id = -1;
    // Position and hook are tested before the call, and text and id are used just after a true
    // answer, since otherwise nothing has filled them.
    if (data_area_tooltip == nullptr || x < 0 || y < 0 || x >= rect_width(dialog->rect) ||
        y >= rect_height(dialog->rect) || !data_area_tooltip(x, y, &id, text, sizeof text)) {
        return false;
    }
    // Forgetting the control makes hover() show its tooltip afresh when the mouse leaves the area,
    // even if it returns to the same control.
    panel.hovered       = nullptr;
    panel.hovered_value = -1;
    if (panel.area_shown && panel.area_id == id && panel.tooltip == text) {
        return true;
    }
    panel.area_shown = true;
    panel.area_id    = id;
    panel.tooltip    = text;
    show_context_help(event->x, event->y, panel.tooltip.c_str());
    return true;
}

// After a rebuild: the hovered control's tooltip anew; a readout area's stays until the mouse moves.
void rehover() {
    if (!panel.area_shown) {
        hover(panel.hovered);
    }
}

// --- clicks

void icon_click(DialogControl* c) {
    // A replay has no player to give orders for, so clicks on the icons send nothing.
    if (replay_playing) {
        return;
    }
    const int id = c->id;
    if (id >= kDataQueueFirst && id <= kDataQueueFirst + 4) {
        // The distance from the first queue id is the queue slot: a click on the third icon
        // cancels slot 2.
        act_cancel_train(static_cast<uint16_t>(id - kDataQueueFirst), 0);
    } else if (id == kDataResearchIcon) {
        // Techs and upgrades share this icon, so the panel's mode tells which of the two to
        // cancel.
        if (panel.mode == kDataResearch) {
            act_cancel_research(0, 0);
        } else if (panel.mode == kDataUpgrade) {
            act_cancel_upgrade(0, 0);
        }
    } else if (id == kDataMakesIcon) {
        const CUnit* shown = console_shown_unit();
        // The icon also serves the shell layout, where cancelling means giving up the unfinished
        // shell itself. For other types it stands for the add-on being built.
        if (shown != nullptr && is_shell_row(shown->unit_type)) {
            if ((shown->status & kUnitCompleted) == 0) {
                act_cancel_construction(0, 0);
            }
        } else {
            act_cancel_addon(0, 0);
        }
    }
}

}  // namespace

// --- the controls' handlers (classic data names them by their classic addresses)

int data_icon_proc(DialogControl* control, DialogEvent* event) {
    switch (event->type) {
        case kEventLeftDown:
        case kEventLeftDouble:
            if ((control->flags & kCtrlDisabled) != 0) {
                // Returning here keeps the press from the control type's own handler, so a display
                // icon neither looks pressed nor activates.
                return 0;  // a display, not a button
            }
            break;
        case kEventUser:
            if (event->user_code == kUserInit) {
                // Links the control to its record. The user field is set here, so fillers that
                // meet a control before its init event skip it on a null record.
                control->user = icon_slot(control->id);
                control->draw = draw_data_icon;
            } else if (event->user_code == kUserActivate) {
                icon_click(control);
                return 1;
            } else if (event->user_code == kUserQuery) {
                // Disabled icons still answer the mouse, for their tooltips.
                return (control->flags & kCtrlVisible) != 0 ? 1 : 0;
            }
            break;
        default:
            break;
    }
    // Events not answered above go on to the standard behaviour of the control's type, which also
    // sees the init event.
    return control_type_proc(control->type)(control, event);
}

int data_bar_proc(DialogControl* control, DialogEvent* event) {
    progress_bar_event(control, event, draw_data_bar, &panel.bar_empty, &panel.bar_full);
    return control_type_proc(control->type)(control, event);
}

int data_decoration_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        control->draw = draw_decoration;
    }
    return control_type_proc(control->type)(control, event);
}

int data_cargo_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserInit) {
            // Cargo records start behind the 12 group boxes, the same offset show_cargo uses.
            control->user = &panel.boxes[kBoxes + control->id - kDataCargoFirst];
            control->draw = draw_cargo_cell;
        } else if (event->user_code == kUserActivate) {
            const auto* record = static_cast<const DataBox*>(control->user);
            if (record != nullptr && record->unit != nullptr) {
                send_cmd_unload(record->unit);
            }
            // The activation counts as handled even for a cell without a unit, which sends no
            // command.
            return 1;
        }
    }
    return control_type_proc(control->type)(control, event);
}

int data_box_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserInit) {
            control->user = &panel.boxes[control->id - kDataBoxFirst];
            control->draw = draw_group_box;
        } else if (event->user_code == kUserActivate) {
            data_group_box_click(control, shift_held(), ctrl_held());
            return 1;
        }
    }
    return control_type_proc(control->type)(control, event);
}

// In a selection of several pages the boxes of the shown unit's type stand out.
bool data_box_highlighted(const CUnit* unit) {
    const CUnit* shown = console_shown_unit();
    return unit != nullptr && selection_maximum() > kBoxes && selection_page_count() > 1 &&
           shown != nullptr && unit->unit_type == shown->unit_type;
}

// --- the layouts' fillers and change tests, as classic data names them: each acts on the shown unit

namespace {

void show_shown(Show show) {
    // Goes through refresh() and so fills the panel at once, without asking the change test and
    // without touching the dirty mark.
    if (const CUnit* u = console_shown_unit(); u != nullptr) {
        refresh(show, u);
    }
}

int shown_changed(Check check) {
    const CUnit* u = console_shown_unit();
    return u != nullptr && changed(check, u) ? 1 : 0;
}

}  // namespace

void data_show_merging(DialogControl*) {
    show_shown(Show::Merging);
}
void data_show_building(DialogControl*) {
    show_shown(Show::Building);
}
void data_show_hangar(DialogControl*) {
    show_shown(Show::Hangar);
}
void data_show_shell(DialogControl*) {
    show_shown(Show::Shell);
}
void data_show_name(DialogControl*) {
    show_shown(Show::Name);
}
void data_show_supplier_or_cargo(DialogControl*) {
    show_shown(Show::SupplierOrCargo);
}
void data_show_plain(DialogControl*) {
    show_shown(Show::Plain);
}
void data_show_transport(DialogControl*) {
    show_shown(Show::Transport);
}
void data_show_unit(DialogControl*) {
    show_shown(Show::Unit);
}
int data_changed_merging(DialogControl*) {
    return shown_changed(Check::Merging);
}
int data_changed_building(DialogControl*) {
    return shown_changed(Check::Building);
}
int data_changed_hangar(DialogControl*) {
    return shown_changed(Check::Hangar);
}
int data_changed_shell(DialogControl*) {
    return shown_changed(Check::Shell);
}
int data_changed_supplier(DialogControl*) {
    return shown_changed(Check::Supplier);
}
int data_changed_life(DialogControl*) {
    return shown_changed(Check::Life);
}
int data_changed_transport(DialogControl*) {
    return shown_changed(Check::Transport);
}
int data_changed_unit(DialogControl*) {
    return shown_changed(Check::Unit);
}

void data_group_box_click(DialogControl* box, bool shift, bool control) {
    const auto* record = static_cast<const DataBox*>(box->user);
    if (record == nullptr || record->unit == nullptr) {
        return;
    }
    select_status_unit(record->unit, shift, control);
}

// A plain click selects the unit alone, shift selects the others without it, and control selects
// those of its type. With both keys held shift wins. Of units A, A, B, shift on B leaves both A,
// and control on the first A gives the same two.
void select_status_unit(CUnit* clicked, bool shift, bool control) {
    if (clicked == nullptr) {
        return;
    }
    // Room for the whole selection array, and each source below adds a unit at most once per slot,
    // so the list cannot run over.
    CUnit* chosen[kSelectionRoom];
    int    n = 0;
    if (!shift && !control) {
        chosen[n++] = clicked;
    } else if (selection_maximum() > kBoxes) {
        // With several pages the whole selection is searched, not just the page on view, so units
        // on other pages are kept or picked too.
        CUnit** selection = console_selection();
        for (int i = 0; i < kSelectionRoom; ++i) {
            CUnit* u = selection[i];
            if (u != nullptr && (shift ? u != clicked : u->unit_type == clicked->unit_type)) {
                chosen[n++] = u;
            }
        }
    } else {
        for (int i = 0; i < kBoxes; ++i) {
            DialogControl* c = find(static_cast<int16_t>(kDataBoxFirst + i));
            // Visibility has to be tested because a hidden box still carries the unit of an
            // earlier display.
            CUnit*         u = c != nullptr && c->user != nullptr && (c->flags & kCtrlVisible) != 0
                                   ? static_cast<DataBox*>(c->user)->unit
                                   : nullptr;
            if (u != nullptr && (shift ? u != clicked : u->unit_type == clicked->unit_type)) {
                chosen[n++] = u;
            }
        }
    }
    // With shift on the one unit selected nothing is left, and the call is made with n at 0.
    select_units_or_recent_group(n, chosen, false, true);
}

// Needed whenever the selection or the unit shown changes in a way the remembered values cannot
// tell. The hover is forgotten as well, so the next refill takes the old tooltip down until the
// mouse moves again.
void data_panel_mark_dirty() {
    panel.dirty         = true;
    panel.hovered       = nullptr;
    panel.hovered_value = -1;
    panel.area_shown    = false;
}

const char* data_panel_tooltip() {
    return panel.tooltip.c_str();
}

void brighten_colour(uint8_t* red, uint8_t* green, uint8_t* blue) {
    // Multiplies by 1.7 and adds 30: 0 gives 30, 100 gives 200, and 132 gives 254. From 133 on the
    // sum would pass 255 and wrap in eight bits, so those values become 255 directly.
    for (uint8_t* c : {red, green, blue}) {
        *c = *c < 133 ? static_cast<uint8_t>(17 * *c / 10 + 30) : 255;
    }
}

// Maps each palette index to the index whose colour is nearest to a brightened version of it. The
// table lives in static storage and the same pointer comes back each time, with new contents after
// a palette change.
const uint8_t* highlight_remap() {
    static uint8_t table[kPaletteSize];
    static uint8_t built_from[kPaletteSize * 3];
    static bool    built = false;
    uint8_t        now[kPaletteSize * 3];
    for (int i = 0; i < kPaletteSize; ++i) {
        now[3 * i]     = current_palette[i].red;
        now[3 * i + 1] = current_palette[i].green;
        now[3 * i + 2] = current_palette[i].blue;
    }
    // Building compares each of 255 colours with 255 others, so the table is kept until the
    // palette differs from the copy it was made from.
    if (built && std::memcmp(now, built_from, sizeof now) == 0) {
        return table;
    }
    std::memcpy(built_from, now, sizeof now);
    built    = true;
    // Index 0 maps to itself and is not offered as a match, since both loops begin at 1.
    table[0] = 0;
    for (int i = 1; i < kPaletteSize; ++i) {
        uint8_t r = now[3 * i], g = now[3 * i + 1], b = now[3 * i + 2];
        brighten_colour(&r, &g, &b);
        int  best      = 1;
        long best_dist = -1;
        for (int j = 1; j < kPaletteSize; ++j) {
            const long dr   = r - now[3 * j];
            const long dg   = g - now[3 * j + 1];
            const long db   = b - now[3 * j + 2];
            // A squared distance with weights 3, 4 and 2, so a difference in green counts most. At
            // most 9 * 255 * 255 = 585225, well within a long.
            const long dist = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // The first colour is accepted through the negative start value. Afterwards just a
            // smaller distance replaces the best, so on a tie the lower index stays.
            if (best_dist < 0 || dist < best_dist) {
                best      = j;
                best_dist = dist;
            }
        }
        table[i] = static_cast<uint8_t>(best);
    }
    return table;
}

void data_panel_update() {
    if (panel.dialog == nullptr) {
        return;
    }
    CUnit*    shown = console_shown_unit();
    const int count = console_selection_count();
    if (shown == nullptr || count == 0) {
        // Hiding once is enough: the dirty mark is cleared below, and later passes with nothing
        // selected do no work.
        if (panel.dirty) {
            hide_all();
            panel.mode = kDataName;
        }
    } else if (count == 1) {
        const Row row = row_of(shown->unit_type);
        // The dirty mark is asked first, so a new selection is not compared with values remembered
        // from the old one.
        if (panel.dirty || changed(row.check, shown)) {
            refresh(row.show, shown);
            // The wireframe follows the panel: it is renewed with each refill of a single unit,
            // and rehover then rebuilds the tooltip from the new records.
            wireframe_refresh();
            rehover();
        } else if (readout_is_shown()) {
            for (ReadoutBoxText& box : readout_boxes) {
                // Between refills just the boxes that the current layout has set are asked again,
                // so the readout's text moves on while the rest of the panel is left alone.
                if (box.built) {
                    show_readout_box(box);
                }
            }
        }
    } else if (panel.dirty || group_changed()) {
        show_group();
        rehover();
    }
    // Cleared last, after the branches above have read it.
    panel.dirty = false;
}

int data_panel_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventMouseMove) {
        // Areas come before controls, and hover() runs just when no area answers. While the game
        // is paused neither is asked, and hover(nullptr) takes an open tooltip down.
        if (game_paused || !hover_area(dialog, event)) {
            hover(game_paused ? nullptr : dialog_control_at(dialog, event));
        }
    } else if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                dialog->flags |= kPartDialogFlags;
                ControlProc handlers[44];
                // Controls 1 to 44 get their handlers by position, control 1 at index 0. The bar
                // handler is the fallback for ids that match no other test, so a new control of
                // another sort needs its own line here.
                for (int id = 1; id <= 44; ++id) {
                    handlers[id - 1] = id == kDataWireframe    ? wireframe_control_proc
                                       : is_icon(id)           ? data_icon_proc
                                       : id == kDataDecoration ? data_decoration_proc
                                       : is_box(id)            ? data_box_proc
                                       : is_cargo(id)          ? data_cargo_proc
                                                               : data_bar_proc;
                }
                dialog_set_control_handlers(dialog, handlers, 44);
                console_part_copy_background(dialog);
                panel.dirty = true;
                break;
            }
            default:
                break;
        }
    }
    // The dialog's standard handler sees each event too, the ones used above included.
    return dialog_proc(dialog, event);
}

void data_panel_load() {
    // Starts from defaults, so no record, hover or tooltip of an earlier load survives. It does
    // not free pictures, which data_panel_unload does before.
    panel           = DataPanel{};
    panel.transport = static_cast<GrpHeader*>(
        console_art_frames(kConsoleTransportFrame, load_grp("unit\\wirefram\\tranwire.grp", kTag, __LINE__)));
    panel.group = static_cast<GrpHeader*>(
        console_art_frames(kConsoleGroupFrame, load_grp("unit\\wirefram\\grpwire.grp", kTag, __LINE__)));
    panel.dialog = dialog_load("rez\\statdata.bin", &load_file_whole, nullptr, kTag, __LINE__);
    // Opening the dialog comes after the pictures are loaded. If the dialog is missing, the panel
    // stays idle: updates return at once and lookups give null.
    if (panel.dialog != nullptr) {
        mark_console_panel(panel.dialog, true);
        dialog_open(panel.dialog, data_panel_proc);
    }
    panel.mode  = kDataName;
    panel.dirty = true;
}

void data_panel_unload() {
    if (panel.dialog != nullptr) {
        // The dialog closes first, because its controls draw from the pictures freed below and
        // point into the records reset at the end.
        dialog_close(panel.dialog);
    }
    for (GrpHeader* g : {panel.transport, panel.group}) {
        if (g != nullptr) {
            kovel_free(g, kTag, __LINE__, 0);
        }
    }
    // Leaves null pointers behind, so a second unload frees nothing and a late data_panel_update
    // returns early.
    panel = DataPanel{};
}
