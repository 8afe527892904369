// The data panel: the console part in the middle ("rez\statdata.bin") that shows what the selection is.
// For one unit: its name, hit points, shields and energy, its icon row of armour, shields, weapons and
// special counters with their upgrade levels, its kills and status, and whatever it is busy with (a queue,
// research, an upgrade, an add-on, construction, cargo, supply or a resource amount). For several: up to
// twelve unit boxes of the selection's page. A per-type row picks the change check and the refresh, so
// the panel is rebuilt only when something it shows changed.
//
// It only reads units and player tables; clicks send commands like the command card's buttons.
#pragma once

#include <cstdint>

struct CUnit;
struct DialogControl;
struct GrpHeader;
struct DialogEvent;

// The layouts of the panel (set_data_panel_mode).
enum : uint8_t {
    kDataName         = 0,
    kDataGroup        = 1,
    kDataUnit         = 2,
    kDataArmed        = 3,
    kDataBase         = 4,
    kDataQueue        = 5,
    kDataConstruction = 6,
    kDataResearch     = 7,
    kDataUpgrade      = 8,
    kDataMakes        = 9,
    kDataShell        = 10,
    kDataCargo        = 11,
    kDataSupply       = 12,
    kDataMissile      = 13,
    kDataPlain        = 14,
    kDataResource     = 15,
};
inline constexpr int kDataModes = 16;

// Control ids of the panel.
inline constexpr int16_t kDataWireframe    = 1;
inline constexpr int16_t kDataQueueFirst   = 2;  // 2..6
inline constexpr int16_t kDataQueueBar     = 7;
inline constexpr int16_t kDataDecoration   = 8;
inline constexpr int16_t kDataIconFirst    = 9;  // 9..12
inline constexpr int16_t kDataBuildBar     = 13;
inline constexpr int16_t kDataResearchBar  = 14;
inline constexpr int16_t kDataResearchIcon = 15;
inline constexpr int16_t kDataMakesBar     = 16;
inline constexpr int16_t kDataMakesIcon    = 17;
inline constexpr int16_t kDataCargoFirst   = 18;  // 18..32
inline constexpr int16_t kDataBoxFirst     = 33;  // 33..44
inline constexpr int16_t kDataNameLine     = -5;
inline constexpr int16_t kDataHitPoints    = -7;
inline constexpr int16_t kDataEnergy       = -8;
inline constexpr int16_t kDataSupplyFirst  = -10;  // -10..-13
inline constexpr int16_t kDataQueueText    = -15;
inline constexpr int16_t kDataStatus       = -20;
inline constexpr int16_t kDataKills        = -21;
inline constexpr int16_t kDataBuildText    = -30;
inline constexpr int16_t kDataResearchText = -35;
inline constexpr int16_t kDataMakesText    = -40;

// An icon's record: what it shows (kind 0 weapon, 1 armour, 2 shields, 3 unit, 4 tech, 5 upgrade, 6 an
// empty queue slot) and the weapon, upgrade, type or tech, with its label text.
struct DataIcon {
    uint16_t frame;
    uint16_t kind;
    uint16_t value;
    char     label[16];
};
// A unit box's or cargo control's record.
struct DataBox {
    CUnit*   unit;
    uint16_t frame;
};

// data_panel_load: the transport and group wireframes, mode 0, the dialog opened; data_panel_unload closes
// it and frees them.
void data_panel_load();
void data_panel_unload();
// data_panel_mark_dirty: the panel is rebuilt in its next update and the hovered control forgotten.
void data_panel_mark_dirty();
/*
==========
data_panel_update

The panel's step of the console update: no shown unit empties it (on a rebuild); one unit asks its type's
change check and runs its refresh; several show the page's boxes when a box's unit changed.
==========
*/
void data_panel_update();

uint8_t data_panel_mode();
// set_data_panel_mode: hides what the last layout showed and shows the new one's controls.
void set_data_panel_mode(uint8_t mode);
// set_control_value: a control's frame base (or a bar's percentage), shown and marked for drawing.
void set_control_value(int16_t id, uint16_t value);

// unit_box_frame: the button frame of a unit's box: 31 hallucination, 19 hero, 25 marked by a parasite,
// else 13; size 1 gives the cargo's medium boxes (+2), 2 the large ones (+4).
int unit_box_frame(const CUnit* unit, int size = 0);

// data_box_highlighted: whether a unit's group box is drawn through highlight_remap (a selection of
// several pages, the unit of the shown unit's type).
bool data_box_highlighted(const CUnit* unit);

// data_group_box_click: the selection a click on a group box makes (shift: all others, control: all of
// its type), handed to the selection.
void data_group_box_click(DialogControl* box, bool shift, bool control);
// select_status_unit: the same selection for a unit of the selection, wherever it was clicked.
void select_status_unit(CUnit* unit, bool shift, bool control);

// data_panel_tooltip: the tooltip text the mouse last showed over the panel (empty when none shows).
const char* data_panel_tooltip();

// highlight_remap: the palette brightened, each index to the nearest index of its brightened colour
// (3·Δr² + 4·Δg² + 2·Δb², the lowest on a tie; 0 stays 0), rebuilt only when the palette changed. The boxes
// of the shown type in a selection of several pages are drawn through it. brighten_colour: each component
// c below 133 becomes 17c/10 + 30, the others 255.
const uint8_t* highlight_remap();
void           brighten_colour(uint8_t* red, uint8_t* green, uint8_t* blue);

// The panel's dialog (null when not loaded).
DialogControl* data_panel_dialog();
// data_box_marks: draws a mod readout's marks over a unit's group box on the panel's bitmap; the console
// folder above fills it at start (no marks without it).
extern void (*data_box_marks)(const CUnit* unit, int x, int y, int width, int height);
// data_line_tooltip: a mod readout's tooltip for one of the panel's controls, made from the classic text
// (false leaves the classic one); data_area_tooltip: the tooltip of a readout area holding the panel point
// (x, y), with the id it is shown with. The console folder above fills both at start (none without it).
extern bool (*data_line_tooltip)(int control, const char* classic, char* buffer, int32_t size);
extern bool (*data_area_tooltip)(int x, int y, int32_t* id, char* buffer, int32_t size);
// data_unit_tip: a mod readout's title and lines for a unit, which lead a group box's tooltip; filled by the
// console folder above as the other two.
extern bool (*data_unit_tip)(const CUnit* unit, char* title, int32_t title_size, char* lines,
                             int32_t lines_size);
// The group boxes' small wireframes, "unit\wirefram\grpwire.grp" (null when not loaded).
const GrpHeader* group_wireframe_picture();

int data_panel_proc(DialogControl* dialog, DialogEvent* event);

// The panel's control handlers: progress bars, group boxes, the decoration, icons and cargo cells.
int data_bar_proc(DialogControl* control, DialogEvent* event);
int data_box_proc(DialogControl* control, DialogEvent* event);
int data_decoration_proc(DialogControl* control, DialogEvent* event);
int data_icon_proc(DialogControl* control, DialogEvent* event);
int data_cargo_proc(DialogControl* control, DialogEvent* event);

// The layouts' fillers and change tests by the names classic data gives them (the code address table):
// each fills, or tests for a change of, the console's shown unit in its layout; nothing without one.
void data_show_merging(DialogControl* panel);
void data_show_building(DialogControl* panel);
void data_show_hangar(DialogControl* panel);
void data_show_shell(DialogControl* panel);
void data_show_name(DialogControl* panel);
void data_show_supplier_or_cargo(DialogControl* panel);
void data_show_plain(DialogControl* panel);
void data_show_transport(DialogControl* panel);
void data_show_unit(DialogControl* panel);
int  data_changed_merging(DialogControl* panel);
int  data_changed_building(DialogControl* panel);
int  data_changed_hangar(DialogControl* panel);
int  data_changed_shell(DialogControl* panel);
int  data_changed_supplier(DialogControl* panel);
int  data_changed_life(DialogControl* panel);
int  data_changed_transport(DialogControl* panel);
int  data_changed_unit(DialogControl* panel);
