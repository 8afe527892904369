// The Layout's game-mode panel: the mode's own tab of the skirmish set-up (its heading, presets, one row per
// setting with its control, the count of changes and Mode Defaults), the tab's keys, the mode card of the
// game options panel, the mode's map panel beside the box, and the small layout helpers the set-up's chip
// panels share.
//
// Everything is laid out anew each frame from a PortModePanelInput the set-up fills; the panel keeps one
// state for the program's run (the focused row, the scroll, the open list picker, the seed being typed, the
// dragged slider and a pending save). A change is saved when the left button is up, so a slider dragged over
// many values writes the settings once. The texts a mode's scripts give for the chosen map are made once per
// change of the mode, the scripts' context or the map. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_modemap.h"
#include "port/data/port_modes.h"
#include "port/front/port_front_mode_values.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"

// ui_gap: an empty element of a fixed height in the kit's font-scaled units (ui_font_size).
void ui_gap(float height);

// ui_text_width: the width a text of this font, size and letter spacing (a share of the size) takes when laid
// out by ui_text at ui_font_size(size), in the same font-scaled units: divided by the display scale.
float ui_text_width(int32_t font, float size, const char* text, float letter_spacing);

// What the set-up hands the panel each frame.
struct PortModePanelInput {
    PortModeChoice*       choice   = nullptr;  // read and written
    bool                  editable = true;     // false for a room's guest, whose host chooses
    const PortMapPreview* preview  = nullptr;  // the chosen map's, else none
    std::string           map_path;
    std::string           map_name;
    int32_t               map_width    = 0;
    int32_t               map_height   = 0;
    int32_t               tileset      = 0;
    int32_t               players      = 0;  // the taking-part slots as mode_player_count gives them
    bool                  fixed_starts = false;
};

// The panel's state, one for the program's run.
struct PortModePanelState {
    int32_t     focused_row  = 0;  // a setting's manifest index
    float       scroll       = 0;  // pixels
    float       scroll_limit = 0;
    int32_t     open_list    = -1;
    std::string seed_text;
    std::string seed_owner;  // the mode the seed text was loaded for
    int32_t     dragged      = -1;
    bool        save_pending = false;
    int32_t     show_row     = -1;
};
PortModePanelState& mode_panel_state();
// reset_mode_panel: a newly chosen mode's panel: the first row focused, no scroll, no list open, the seed
// field loaded again (choose_mode calls it).
void reset_mode_panel();

// mode_box: the tab's box at the place and size (font-scaled units); true when it changed the choice.
bool mode_box(float x, float y, float width, float height, const PortModePanelInput& input);
// mode_card: the card of the game options panel; true when its button asks for the mode's tab.
bool mode_card(const PortModePanelInput& input);
// mode_box_keys: the tab's keys (R, Up, Down, Left, Right); true when it took the key, `changed` set when
// the choice changed.
bool mode_box_keys(const PortModePanelInput& input, bool* changed);
// set_mode_focus_row: a setting (manifest index) becomes the focused row.
void set_mode_focus_row(int32_t index);
// mode_heading: the mode's title, its mod's chip, its line and what keeps it from being played.
void mode_heading(const PortModeManifest& mode, bool compact, int32_t players);

// The controls of a setting's row: true when the value changed this frame.
bool   mode_setting_control(const std::string& owner, int32_t row, const PortModeSetting& setting,
                            const std::vector<PortModeItem>& items, PortModeValue& value, bool editable);
double mode_slider(const char* name, const PortModeSetting& setting, double current, bool editable,
                   int32_t row);
bool   mode_list_picker(int32_t row, const std::vector<PortModeItem>& items, PortModeValue& value,
                        bool editable);
// mode_number_count: how many values a "number" setting offers, worked out in double and capped, with a
// step of 0 or NaN taken as 1; more than 48 makes it a slider.
double mode_number_count(const PortModeSetting& setting);
// mode_seed_digits: the ASCII digits of a text, at most nine.
std::string mode_seed_digits(const std::string& text);

// The map panel beside the box.
void mode_map_panel(float x, float y, float width, float height, const PortModePanelInput& input);
struct PortModeSettingTexts {
    std::vector<std::string> effects;
    std::vector<std::string> map_texts;
};
// mode_setting_texts: every setting's effect and map text, remembered for the last mode, context and map.
const PortModeSettingTexts&   mode_setting_texts(const PortModeManifest& mode, const std::string& context,
                                                 const std::string& map_path);
std::vector<PortPreviewShape> mode_map_shapes_for_preview(const PortModeManifest& mode,
                                                          const std::string&      context,
                                                          const std::string&      map_path);
// mode_setting_texts_made: how many times the texts were made (tests count the scripts' runs by it).
int64_t mode_setting_texts_made();

// The painters (flags: kModePaint*).
inline constexpr uint32_t kModePaintFocused = 1;
inline constexpr uint32_t kModePaintHovered = 2;
inline constexpr uint32_t kModePaintChanged = 4;
inline constexpr uint32_t kModePaintHard    = 8;
void                      paint_mode_row(float x, float y, float w, float h, const PortUiPaint& paint);
void                      paint_mode_card(float x, float y, float w, float h, const PortUiPaint& paint);
void                      paint_mode_effect_box(float x, float y, float w, float h, const PortUiPaint& paint);
