// Player colours for the set-up screens: facts about the 65 numbered colours (their names, the swatch a list
// shows, the order lists offer them in, and how alike two colours look in the units and on the minimap), the
// same facts for an own RGB colour (number 65), and the picker with which a player makes one: a
// saturation/value field beside a hue strip, and entries for the hexadecimal value and the three components.
//
// Likeness is measured in OKLab, where distance follows what the eye sees. The numbered colours come from
// the first tileset's palette and the colour ramps of the player tables, read once; an own colour borrows
// the lightness ramp and hue spread of the nearest of the first 16 colours, so its 8 shades step as the
// classic rows do.
//
// The picker keeps one state for the program (one own colour is edited at a time) and draws its field
// and strip from two picture slots. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "port/front/port_ui_kit.h"

// The colours numbered 0 to 64; any other number is an own colour.
inline constexpr int32_t kNumberedPlayerColours = 65;
inline constexpr int32_t kOwnPlayerColour       = 65;

// One colour as the comparisons see it.
struct PlayerColourInfo {
    uint32_t unitShades[8]  = {};  // 0xRRGGBB, in the ramp's order
    uint32_t minimap        = 0;
    float    shadeLab[8][3] = {};
    float    minimapLab[3]  = {};
};

// load_picker_colour_table: builds the table of the 65 colours (records, swatches, list order) from the
// palette of "tileset\badlands.wpe", once; a missing or short palette gives the fallback colours, logged
// once and not tried again. Every operation below calls it first.
void load_picker_colour_table();
// make_own_colour_info: the record of an own RGB colour (0xRRGGBB), computed anew.
PlayerColourInfo make_own_colour_info(uint32_t rgb);
// mean_shade_distance: the mean OKLab distance of the two records' shades, shade by shade.
float mean_shade_distance(const PlayerColourInfo& a, const PlayerColourInfo& b);
// player_colour_info: the numbered colour's record for 0..64 (rgb unused), else that of rgb's low 24 bits
// from the own-colour cache. The cache is emptied when it holds more than 256 records and a new colour is
// asked for: a record handed out stays valid until then.
const PlayerColourInfo& player_colour_info(int32_t number, uint32_t rgb);
// player_colour_distance: the smaller of the minimap colours' distance and the mean shade distance.
float player_colour_distance(int32_t number_a, uint32_t rgb_a, int32_t number_b, uint32_t rgb_b);
// colour_clash_place: where two colours look most alike, translated: "on the minimap" when the minimap
// distance is at most the shade distance, else "in the units".
const char* colour_clash_place(int32_t number_a, uint32_t rgb_a, int32_t number_b, uint32_t rgb_b);
// player_colour_name: the translated name; "Own colour" for a number outside 0..64.
const char* player_colour_name(int32_t number);
// picker_colour_order: the 65 numbers in list order: the chromatic colours round the hue circle from 0.35
// radians (the lighter first at equal hue), then the greys light to dark, equal keys by number.
const std::array<int32_t, kNumberedPlayerColours>& picker_colour_order();
// player_colour_swatch: the colour's first unit shade; 0xB4B4B4 for a number outside 0..64.
uint32_t player_colour_swatch(int32_t number);
// own_colour_cache_count: the records the own-colour cache holds.
size_t own_colour_cache_count();

// --- the picker
// ---------------------------------------------------------------------------------------------
inline constexpr int32_t kColourFocusNone  = 0;
inline constexpr int32_t kColourFocusHex   = 1;
inline constexpr int32_t kColourFocusRed   = 2;
inline constexpr int32_t kColourFocusGreen = 3;
inline constexpr int32_t kColourFocusBlue  = 4;
inline constexpr int32_t kColourFocusField = 5;
inline constexpr int32_t kColourFocusStrip = 6;

// The picture slots of the field (shared: the release notes' wide strip frames run on into it) and of
// the hue strip.
inline constexpr int32_t kColourFieldSlot  = 25;
inline constexpr int32_t kColourStripSlot  = 43;
inline constexpr int32_t kColourFieldWidth = 192, kColourFieldHeight = 120;
inline constexpr int32_t kColourStripWidth = 4, kColourStripHeight = 256;

struct ColourPickerState {
    float       hue            = 0;  // degrees, below 360
    float       saturation     = 0;
    float       value          = 0;
    int32_t     cachedColour   = -1;  // the colour hue, saturation and value describe; -1: none yet
    float       pictureHue     = -1;  // the hue the field picture was made for
    uint64_t    pictureWrite   = 0;   // the atlas's number for that write of the field's slot
    bool        huePictureMade = false;
    int32_t     focus          = kColourFocusNone;
    int32_t     drag           = kColourFocusNone;  // none, field or strip
    bool        drawn          = false;             // laid out since the last colour_picker_typing
    std::string entryText;                          // what is typed into the focused entry
};
ColourPickerState& colour_picker_state();

// colour_picker_field: lays out the field and the hue strip on the colour (0xRRGGBB), taking presses,
// drags, arrow keys and the typing of a focused entry when interactive; true when the colour changed.
bool colour_picker_field(uint32_t& colour, bool interactive);
// colour_picker_entries: lays out the Hex, R, G and B entries on the colour; a click gives a box the focus.
void colour_picker_entries(uint32_t& colour, bool interactive);
// colour_picker_set_hatch: for the next colour_picker_field only: field colours lighter than OKLab L 0.28
// are dimmed under diagonal stripes (colours too light for a panel); the field picture is made again when
// the flag differs from the one it was made with.
void colour_picker_set_hatch(bool on);
// colour_picker_reset: no cached colour, no entry text, no drag or focus (the pictures stay).
void colour_picker_reset();
// colour_picker_typing: once per key pass: whether an entry has the keyboard (the caller then leaves its
// own key handling out). A picker not laid out since the last call gives the focus up.
bool colour_picker_typing();
// colour_entry_focused: an entry (Hex, R, G or B) has the focus.
bool colour_entry_focused();
// type_into_colour_entry: the frame's typed characters and Backspaces into the focused entry, and the
// colour following the text; Enter, Tab or Escape then leave the entry. True when the colour changed.
bool type_into_colour_entry(uint32_t& colour);
// format_colour_entry: the entry's text for the colour: "#RRGGBB" for Hex, the decimal byte for R, G, B.
std::string format_colour_entry(int32_t entry, uint32_t colour);
// colour_picker_put_away: the table, the own-colour cache and the picker as at the program's start, for a
// new install (the pictures are made again when next shown).
void colour_picker_put_away();

// The painters of the field, the strip and an entry's box (flag: focused).
void paint_colour_field(float x, float y, float w, float h, const PortUiPaint& paint);
void paint_hue_strip(float x, float y, float w, float h, const PortUiPaint& paint);
void paint_colour_entry_box(float x, float y, float w, float h, const PortUiPaint& paint);
