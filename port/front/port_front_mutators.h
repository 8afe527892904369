// The MUTATORS panel: the one mutator set of a coming game, seen and changed in ten rows under four group
// headers, five presets, and a brief of the selected (or hovered) row with its choices as chips or, for the
// rich resources, drop-downs and the announcement check box. Beside it the two small pieces that put the set
// in front of the player elsewhere: the summary card of the game options and the bar of option tabs.
//
// Every screen that shows the panel (the skirmish set-up, the benchmark screen) hands it a
// PortMutatorsPanelInput each frame; the set is changed in place, only through the choice model of
// port_mutators.h, so its clamps always hold. The panel's state (the selected row, the shown set) is one
// copy for the whole run, shared by those screens. Hover previews read the last layout. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_mutators.h"
#include "port/front/port_ui_kit.h"

struct PortMapPreview;

// What a screen hands the panel. The summary card and the keys read only the set and may_change.
struct PortMutatorsPanelInput {
    PortMutators*         set              = nullptr;  // shown and changed in place
    bool                  may_change       = true;     // false: everything read-only
    const PortMapPreview* map_preview      = nullptr;  // the chosen map's, or none
    const char*           map_title        = nullptr;  // none or empty: "this map"
    const char*           speed_name       = nullptr;  // English; none: "Fastest"
    bool                  use_map_settings = false;
};

// The panel's state, kept between frames and between the screens that show the panel. The shown set is the
// set with the hovered choice (if any) applied, as the brief reads it this frame.
struct PortMutatorsPanelState {
    int32_t      selected_row = kRowMinerals;  // a row kind 0..9
    int32_t      shown_row    = kRowMinerals;
    PortMutators shown_set;
    bool         previewing_row    = false;  // the shown row is a hovered one, not the selected
    bool         previewing_choice = false;  // a hovered choice is applied to the shown set
    // Published with the shown set each frame for the effect texts and the rich-base preview.
    const PortMapPreview* shown_map_preview = nullptr;
    std::string           shown_map_title;                     // empty when none
    std::string           shown_speed_name       = "Fastest";  // English
    bool                  shown_use_map_settings = false;
    // The effect card's height floor: the row, width and map it was measured for and the tallest height
    // seen. Another map's texts may be shorter: its card starts from its own.
    int32_t     card_row   = -1;
    float       card_width = -1;
    std::string card_map;
    float       card_floor = 0;
    // Set only while the effect card's height is measured: the rich-base preview then answers with its
    // placeholder and starts nothing.
    bool measuring = false;
    // The effect card's text as this frame shows it.
    std::string effect_text;
};
PortMutatorsPanelState& mutators_panel_state();

// The rows in display order (four groups: resources 0, 1, 9; the start 2, 4; supply 3, 5; fog, time and tech
// 6, 7, 8).
inline constexpr int32_t kMutatorDisplayOrder[10] = {kRowMinerals, kRowGas,    kRowRich,  kRowStart,
                                                     kRowWorkers,  kRowSupply, kRowBoost, kRowFog,
                                                     kRowBuild,    kRowTech};

// mutators_panel: lays the panel out in the rectangle (UI units) for this frame and applies this frame's
// clicks to the input's set; true when the set changed. Called inside a screen's layout pass.
bool mutators_panel(float x, float y, float width, float height, const PortMutatorsPanelInput& input);
// mutators_panel_keys: the arrow keys while the panel is shown. Up and Down move the selected row (always);
// Left and Right step the selected row's choice from the nearest one (only when the set may change). True
// when an arrow key was pressed this frame, with *changed set when the set changed.
bool mutators_panel_keys(const PortMutatorsPanelInput& input, bool* changed);
// mutators_panel_select_row: the row at display position ((position mod 10) + 10) mod 10 becomes selected.
void mutators_panel_select_row(int32_t position);
// mutators_panel_row_height: the rows' height in UI units for a panel of that height, 30..42.
float mutators_panel_row_height(float height);

// mutator_choice_chips: one chip per word, 38 high, flowing into rows at the wrap width (UI units); chip i is
// the element (id, index_base + i). Current and Classic may be -1; bit i of harder marks choice i. Hover and
// clicks only when clickable. The index clicked this frame, or -1.
int32_t mutator_choice_chips(const char* id, int32_t index_base, const std::vector<std::string>& words,
                             int32_t current, int32_t classic, uint32_t harder, bool clickable,
                             float wrap_width);
// mutator_dropdown_row: a label row (id + "l") and a drop-down (id) of the row kind's choice words, each cut
// at its first blank when short_words; disabled unless the set may change and open holds. The index chosen
// this frame, or -1.
int32_t mutator_dropdown_row(const char* id, const char* label, const char* tooltip, float width, int32_t row,
                             bool open, bool short_words, const PortMutatorsPanelInput& input);
// new_badge: the small yellow "NEW" label.
void new_badge();

// --- the effect texts
// mutator_effect_text: the effect card's sentences for row kind 0..9 of the set, read with the map title,
// speed name, Use Map Settings flag and map preview the panel published this frame; empty for other rows.
std::string mutator_effect_text(const PortMutators& set, int32_t row);
// duration_words: how long a resource or a build lasts against Classic, from its factor in percent.
std::string duration_words(int32_t percent);
// speed_frame_millis: a game frame's length at the speed of that English name; 42 for any other name.
int32_t speed_frame_millis(const char* speed_name);
// worker_train_seconds: frames at that speed in seconds, one decimal.
std::string worker_train_seconds(int32_t frames, const char* speed_name);
// text_line_count: the lines the words take wrapped at the width (pixels) in the font at the pixel size:
// split at blanks, each line filled while the next word and its blank fit.
int32_t text_line_count(const std::string& words, int32_t font, float pixel_size, float width);
// effect_card_min_height: the effect card's least height (pixels) for the shown set's row, enough for the
// longest text any of the row's choices gives, never below the tallest height seen at this row and width;
// 0 before the card is first laid out.
float effect_card_min_height(const PortMutators& shown, int32_t row);

// --- the rich-base preview
// One base of an answer: its place in pixels, kind (0 a start's main, 1 a natural, 2 any other) and rich
// weight (above 0 when it may turn rich).
struct PortRichBaseMark {
    int32_t x = 0, y = 0;
    int32_t kind   = 2;
    int32_t weight = 0;
};
// rich_preview_result: the marks of the map's rich bases under the set, from the cache; none when rich is
// off, there is no map, no start or no ground, or the answer is still being worked out (a job then runs on
// the worker thread). *message gets the answer's reason when no base can turn rich. While the effect card
// is measured the answer is a placeholder of 99 possible bases. Main thread only.
const std::vector<PortRichBaseMark>* rich_preview_result(const PortMapPreview* preview,
                                                         const PortMutators& set, std::string* message);
// rich_preview_reading: whether the last rich_preview_result found no answer while a job was reading.
bool rich_preview_reading();
// rich_preview_settings_key: the cache key of a set's rich settings ("2/100/50/3/48"; "4/100/").
std::string rich_preview_settings_key(const PortMutators& set);
// rich_preview_join: waits for a job still running and empties the cache; the program calls it once its
// frame loop has stopped, so that no job outlives the records it writes into.
void rich_preview_join();
// rich_preview_jobs_started: jobs started this run, for the tests.
int32_t rich_preview_jobs_started();

// --- the illustrations and their art
// The icon atlas: 36 cells of 64 x 64 in one 384 x 384 RGBA picture (cell k at column k mod 6, row k div 6),
// picture slot 41, each cell's frame size kept; the fog mask: 384 x 148, black, two masks in its alpha
// (Normal fog left, Explored right), picture slot 42.
inline constexpr int32_t kIconAtlasSlot  = 41;
inline constexpr int32_t kFogMaskSlot    = 42;
inline constexpr int32_t kIconAtlasSide  = 384;
inline constexpr int32_t kIconCellSide   = 64;
inline constexpr int32_t kIconCells      = 36;
inline constexpr int32_t kFogMaskWidth   = 384;
inline constexpr int32_t kFogMaskHeight  = 148;
inline constexpr int32_t kIconPaletteLen = 1024;
// How a .grp frame's colour indexes become a cell's texels.
inline constexpr int32_t kCellGreys   = 0;  // 255 - (c mod 4) x 40
inline constexpr int32_t kCellRemap   = 1;  // c below 16 through the icon remap, then the palette
inline constexpr int32_t kCellPalette = 2;
struct PortIconAtlas {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kIconAtlasSide) * kIconAtlasSide * 4, 0);
    int32_t              width[kIconCells]  = {};
    int32_t              height[kIconCells] = {};
    bool                 available          = false;
};
// The files the atlas is cut from, whole (empty when missing).
struct PortIconFiles {
    std::vector<uint8_t> wireframes;     // "unit\wirefram\wirefram.grp"
    std::vector<uint8_t> command_icons;  // "unit\cmdbtns\cmdicons.grp"
    std::vector<uint8_t> icons;          // "game\icons.grp"
    std::vector<uint8_t> palette;        // "tileset\badlands.wpe"
    std::vector<uint8_t> remap;          // "unit\cmdbtns\vicon.pcx"
};
// grp_frame_to_atlas_cell: the frame of the .grp file's bytes cut into the cell in the mode; palette is 1,024
// bytes of RGBx (needed by the remap and palette modes), remap 16 indexes. False, the cell untouched, when
// the frame count, its entry, a width or height outside 1..64 or the data's end refuse it; a run-length row
// that leaves the file ends the frame there.
bool grp_frame_to_atlas_cell(const std::vector<uint8_t>& file, int32_t frame, int32_t cell, int32_t mode,
                             const uint8_t* palette, const uint8_t* remap, PortIconAtlas* atlas);
// icon_atlas_cut: the 21 cells the illustrations use, cut from the files; available when any cell got a
// frame. Cells 12..20 only with a palette of at least 1,024 bytes.
PortIconAtlas icon_atlas_cut(const PortIconFiles& files);
// mutator_icon_atlas_load: once a run, the files read through the file layer, cut and (when available) put
// in slot 41. mutator_icon_atlas: what it made. mutator_icon_atlas_forget: the next load reads again.
void                 mutator_icon_atlas_load();
const PortIconAtlas& mutator_icon_atlas();
void                 mutator_icon_atlas_forget();
// fog_mask_alpha: the mask's alpha at column j (0..383), row i; fog_mask_build: once a run, the mask into
// slot 42.
uint8_t fog_mask_alpha(int32_t j, int32_t i);
void    fog_mask_build();
// draw_atlas_icon: the cell's frame fitted into the box (pixels), centred on x, standing on bottom; below a
// fraction of 1 the whole icon is faint and only its left fraction in the colour. False when the atlas is
// not available or the cell is empty.
bool draw_atlas_icon(int32_t cell, float x, float bottom, float box_width, float box_height,
                     const PortColour& colour, float fraction);
// One icon of a mineral field or geyser drawing: its row (0 the upper), place in the row, the row's count
// and the part drawn lit (1 whole).
struct PortResourceIcon {
    int32_t row = 0, column = 0, in_row = 1;
    float   fraction = 1;
};
// resource_icon_places: the icons of a resource factor in percent: ceil(p / 100) (one for 0), from three in
// two rows whose upper holds half rounded down, the last one the fraction (p mod 100) / 100 when not whole.
std::vector<PortResourceIcon> resource_icon_places(int32_t percent);
// supply_bar_scale: the supply bar's length in supply: max(220, 1.1 x cap), 820 with no cap.
double supply_bar_scale(int32_t cap);
// mutator_illustration: the painter of the brief's illustration element; paint.flags holds the row kind.
// Reads the panel's shown set, map preview and speed name.
void mutator_illustration(float x, float y, float w, float h, const PortUiPaint& paint);
// rich_map_sketch: the map's sketch of side c (pixels) at (x, y) with the bases the set may turn rich
// marked (the preview's answer, else a sample of thirteen); the number drawn rich.
int32_t rich_map_sketch(float x, float y, float side, const PortMutators& set);

// mutator_changed_rows: how many of rows 0..9 differ from Classic.
int32_t mutator_changed_rows(const PortMutators& set);
// mutators_summary_status: the card's status chip ("NONE ON", the matching preset's name upper-cased, or
// "{0} ON"); mutators_summary_button: its button's label.
std::string mutators_summary_status(const PortMutators& set);
std::string mutators_summary_button(const PortMutators& set, bool may_change);
// mutators_summary_card: the game options' card of the mutators that are on; true when its button was used.
bool mutators_summary_card(const PortMutatorsPanelInput& input);

// The option tabs' ids: the game options, the mutators, the game mode.
inline constexpr int32_t kOptionsTabGame     = 0;
inline constexpr int32_t kOptionsTabMutators = 1;
inline constexpr int32_t kOptionsTabMode     = 2;
// options_tabs: the bar of tabs at (x, y), width in UI units; the mode tab only with a non-empty mode title.
// The first tab's title and tooltip, the mode's title and tag may be null. The id of a tab clicked this frame
// (never the current one), or -1.
int32_t options_tabs(float x, float y, float width, int32_t current, const PortMutators& set,
                     const char* title, const char* tooltip, const char* mode_title, const char* mode_tag,
                     int32_t mode_badge);
// options_tab_underline: the character (whole UTF-8 characters) of the label to underline for the letter:
// the first that begins a word, else the first anywhere, else -1.
int32_t options_tab_underline(const std::string& label, char letter);
// options_tabs_summary: the bar's summary text, before it is cut to the width left.
std::string options_tabs_summary(const PortMutators& set, const char* mode_title);
