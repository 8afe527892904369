// The Settings dialog's HUD tab: the player picks the design a game's console wears, sets its options and
// looks, leaves out some of its buttons and raises the map. Nothing reaches the settings store before the
// dialog's Accept: every control writes a pending edit, every reader goes through hud_setting_value, and
// the commit stores only the values that differ from the stored ones, then makes the running HUD pick its
// design again.
//
// The preview cache holds one entry per design shown: its loaded layouts, load errors, side insets and the
// rectangles of its panels, rebuilt only when the inputs the entry was built from (its signature) change.
//
// The live preview at the top of the tab's right column shows the chosen design as it will stand on the
// player's screen: in the screen's shape, over a picture of a sample map's terrain, animated and fed fixed
// sample values. The tab lays the box out; its painter posts the request that the front end's frame hands to
// the HUD renderer between the items recorded before the box and the rest.
//
// The dialog opens the tab with hud_chooser_open, lays it out every frame with hud_chooser_tab, and calls
// hud_chooser_restore_defaults and, inside its Accept, hud_chooser_commit. Main thread only.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/front/port_ui_kit.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_words.h"

// One shown panel of a design: x and width as shares of the design's width, y and height of 1080.
struct PortHudPanelShare {
    float x = 0, y = 0, w = 0, h = 0;
};

struct PortHudPreview {
    std::string                     signature;  // the inputs the entry was built from
    bool                            loaded     = false;
    std::unique_ptr<PortHudLayout>  gameLayout = std::make_unique<PortHudLayout>();
    std::unique_ptr<PortHudLayout>  replayLayout;  // none when the design names no replay layout
    std::vector<std::string>        errors;        // the game layout's load errors, as reported
    std::vector<PortHudPanelShare>  panels;
    double                          leftInset  = 0;  // 1080ths covered by full-height panels at each side
    double                          rightInset = 0;
    uint32_t                        generation = 0;
    std::unique_ptr<PortHudPainter> livePainter;  // made by the live preview, dropped at a rebuild
    int32_t                         painterWidth  = 0;
    int32_t                         painterHeight = 0;
};

// The seven slot kinds whose buttons or readouts the player may leave out, in the pane's order.
struct PortHudHideableKind {
    int32_t     kind;
    const char* name;
    const char* label;
};
inline constexpr PortHudHideableKind kHudHideableKinds[] = {
    {6, "apm", "Actions per minute"}, {8, "idle", "Idle workers"}, {11, "army", "Army"},
    {7, "groups", "Control groups"},  {15, "terrain", "Terrain"},  {19, "tv", "Replay TV"},
    {20, "follow", "Follow"},
};

// --- pending edits and stored values
// ------------------------------------------------------------------------- hud_pending: the edits of this
// opening, by key in byte order; an empty value stands for the default and is stored as an empty text.
std::map<std::string, std::string>& hud_pending();
// hud_stored_value: the stored text of section "hud" (cut to 511 bytes); empty when absent.
std::string hud_stored_value(std::string_view key);
// hud_setting_value: the pending value when there is one, else the stored one; the default when empty.
std::string hud_setting_value(std::string_view key, std::string_view fallback);
void        hud_pending_set(std::string_view key, std::string_view value);

// --- the dialog's calls ------------------------------------------------------------------------------------
// hud_chooser_open: empties the pending edits, the preview cache and the tab's state and makes the catalogue
// again. A stored "r9" (listed but not available) becomes a pending empty design, stored only on Accept.
void hud_chooser_open();
// hud_chooser_commit: stores each pending value that differs from the stored one, in key order, in one
// write of the store, and empties the pending edits. When anything was stored the running HUD picks and
// builds its design again on its next frame.
void hud_chooser_commit();
// hud_chooser_restore_defaults: pending empty values for every key the tab writes: the general ones, and
// each design's light, selection, the options of the layouts loaded since the opening and its hide keys.
void hud_chooser_restore_defaults();
// hud_chooser_catalogue: the designs listed since the last opening.
const std::vector<PortHudCatalogueEntry>& hud_chooser_catalogue();

// --- the preview cache -------------------------------------------------------------------------------------
// hud_preview_entry: the design's entry, made or rebuilt when its signature changed.
PortHudPreview& hud_preview_entry(const std::string& key);
// hud_preview_cached: the entry when the cache holds one, else null; builds nothing.
const PortHudPreview* hud_preview_cached(const std::string& key);
// hud_preview_generation: the rebuilds counted since the program started.
uint32_t hud_preview_generation();
// screen_aspect: width over height of the front end's drawing area; 16/9 without a height.
double screen_aspect();
// layout_shows_slot_kind: some panel of the layout has a slot of the kind, or a button for the same control.
bool layout_shows_slot_kind(const PortHudLayout& layout, int32_t kind);

// --- raise the map -----------------------------------------------------------------------------------------
// set_map_raise: pending "mapRaise": empty at 0 or below, else the value capped at 200.
void set_map_raise(int64_t value);
// map_raise_value: the setting read as a whole number (a text that is none reads 0), clamped to 0..200.
int32_t map_raise_value();

// --- the tab and its option pane ---------------------------------------------------------------------------
// The dialog's row drawer: draws one of its own settings rows, which the pane shows for the design "classic".
using PortHudRowDrawer = void (*)(int32_t row);

// hud_chooser_tab: lays the tab out for this frame: the design cards with their thumbnails and paging, the
// notes under them, and the option pane beside them, which shows the rows for "classic".
void hud_chooser_tab(const std::vector<int32_t>& rows, PortHudRowDrawer row_drawer);
// hud_option_pane: the chosen design's name, note and every setting of it, scrolled by the wheel.
void hud_option_pane(const std::vector<int32_t>& rows, PortHudRowDrawer row_drawer);
// hud_chooser_first_card: the catalogue index of the first card shown.
int32_t hud_chooser_first_card();
// hud_chooser_pane_scroll: the pane's scroll and the most it may scroll, in pixels.
float hud_chooser_pane_scroll();
float hud_chooser_pane_scroll_most();

void hud_section_heading(const char* text);
void hud_note_text(const char* text, const PortColour& colour);
// hud_radio_group: the index of the item clicked this frame, or -1.
int32_t hud_radio_group(const char* name, int32_t group, const std::vector<std::string>& labels,
                        int32_t selected, bool enabled);
// hud_check_row: true when the row was clicked this frame.
bool hud_check_row(const char* name, int32_t index, const char* label, bool checked, bool enabled);

// The light and the selection chips: a value and a label each.
struct PortHudChip {
    const char* value;
    const char* label;
};
inline constexpr PortHudChip kHudLightChips[] = {
    {"", "Its own"},      {"#3fa9ff", "Blue"}, {"#39e0c8", "Teal"},   {"#5be35b", "Green"},
    {"#ffb030", "Amber"}, {"#ff4a3d", "Red"},  {"#b07cff", "Violet"},
};
inline constexpr PortHudChip kHudSelectionChips[] = {
    {"", "Original"},     {"light", "Light"},   {"#3fa9ff", "Blue"}, {"#39e0c8", "Teal"},
    {"#5be35b", "Green"}, {"#ffb030", "Amber"}, {"#ff4a3d", "Red"},  {"#b07cff", "Violet"},
};
// hud_colour_chips: a labelled row of chips; a click on one sets the key to its value. selection picks the
// selection table, else the light table.
void hud_colour_chips(const char* label, const char* name, const std::string& key, bool selection);
// hud_raise_map_block: the map's raise: a slider, the keys over it and a Reset button, all dead when the
// design's columns stand at the screen's sides (usable false).
void hud_raise_map_block(bool usable);

// The painters of a card's thumbnail and of a colour chip (their paint records carry the index).
void paint_design_thumbnail(float x, float y, float w, float h, const PortUiPaint& paint);
void paint_colour_chip(float x, float y, float w, float h, const PortUiPaint& paint);

// --- the live preview --------------------------------------------------------------------------------------
// The box in the screen's shape: width and height in pixels and the painter's screen (each at least 1).
struct PortHudPreviewSize {
    double  width = 0, height = 0;
    int32_t screenWidth = 1, screenHeight = 1;
};
// hud_preview_size: last_width is the box's width in the last layout; one that is not above 0 (or NaN)
// takes default_width. The height follows the aspect and is held to 0.32 of the screen's height, the width
// then following it.
PortHudPreviewSize hud_preview_size(float last_width, float default_width, double aspect,
                                    int32_t screen_height);

// Where the backdrop's 480 lines lie on the sample map, in map pixels: x0 pixels left of the map's edge (the
// design's left column, at most the width), y0 below its top, and the key the picture is made for.
struct PortHudBackdropPlace {
    int32_t  x0 = 0, y0 = 0, width = 0;
    uint64_t key = 0;
};
// hud_backdrop_place: the side insets in 1080ths; a design with a column at either side ignores the raise.
PortHudBackdropPlace hud_backdrop_place(double left_inset, double right_inset, int32_t raise, double aspect,
                                        int32_t map_height);

// The sample map, read once per run: its scenario, size in tiles and the name the caption shows.
struct PortHudSampleMap {
    bool                 tried  = false;
    bool                 loaded = false;
    std::vector<uint8_t> scenario;
    int32_t              width = 0, height = 0;
    std::string          name;
};
// The terrain picture under the preview (RGBA, 480 lines), kept until its key changes; renders counts the
// pictures made.
struct PortHudBackdrop {
    std::vector<uint8_t> pixels;
    int32_t              width = 0, height = 0;
    uint64_t             key     = 0;
    int64_t              renders = 0;
};
const PortHudSampleMap& hud_preview_sample_map();
const PortHudBackdrop&  hud_preview_backdrop();

// hud_live_preview: lays out the preview for this frame (hud_chooser_tab calls it): the painter's screen, the
// animation step, the sample snapshot and its values, the hidden kinds, the backdrop, the box and caption.
void hud_live_preview();
// paint_live_preview: the box's painter; with flag 1 it posts the preview request for this frame.
void paint_live_preview(float x, float y, float w, float h, const PortUiPaint& paint);
// load_preview_backdrop_map: on its first call only, the first sample map that reads: the first two-player
// and the first four-player map the install's maps folder lists, each by its "maps\" path, then by its bare
// file name.
void load_preview_backdrop_map();
// hud_live_preview_forget: puts away what the preview keeps across openings (the sample map and its tried
// flag, the backdrop, the clock) and any request still waiting, as at the program's start.
void hud_live_preview_forget();
