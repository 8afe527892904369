// The composite widgets every front-end screen shares, over the UI kit (port_ui_kit.h) and its widgets
// (port_ui_widgets.h): placed boxes and panels, the modal box over its scrim, tooltips, drop-downs of plain
// words or rich items, the segmented choice, badges, colour swatches and chips, rows and titles, the painters
// of cards, seat rows and map markers, and the word lists set-up screens show in drop-downs.
//
// Sizes are design sizes: "font-scaled" ones go through ui_font_size, paddings and gaps through ui_scale.
// The widgets keep no state of their own beyond two globals of the front end: the key of the one open
// drop-down and the frame's tooltip request. Every screen keeps one frame order, written once here as a
// pair of calls: front_layout_begin at the start of its layout and front_layout_end at its end, and its key
// handler asks ui_close_dropdown_on_escape first and ignores the key when it answers true. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_ui_kit.h"

// One item of a rich drop-down: an item with an unavailable reason cannot be chosen; the reason replaces the
// note and is its tooltip. The tooltip title falls back to the label.
struct PortDropdownItem {
    std::string label;
    std::string note;
    std::string unavailable;
    std::string tooltip;
    std::string tooltipTitle;
};

// An overlay over a map preview, in map pixels: kind 0 circle, 1 ring, 2 rectangle, 3 polygon (points as x,
// y pairs), 4 line (x, y to x2, y2); a dash of 0 or less draws solid edges.
struct PortPreviewShape {
    int32_t            kind = 0;
    float              x = 0, y = 0, w = 0, h = 0, r = 0, x2 = 0, y2 = 0;
    std::vector<float> points;
    uint32_t           colour     = 0;
    float              fillAlpha  = 0;
    float              edgeAlpha  = 0;
    float              edgeWidth  = 0;
    float              dashLength = 0;
};

// How one start marker of a preview looks; a number below 1 means the start's player number.
struct PortPreviewMark {
    uint8_t  coloured = 0;
    uint32_t colour   = 0;
    int32_t  number   = 0;
};

// Drop-down kinds: shown and opening, shown locked, shown with an amber border. Only kind 0 opens.
inline constexpr int32_t kDropdownNormal    = 0;
inline constexpr int32_t kDropdownLocked    = 1;
inline constexpr int32_t kDropdownAttention = 2;
// The element index of item i of drop-down d is i + kDropdownItemStride * d (in 64 bits, then cut to the
// kit's 32), so lists of up to 4,096 items never share an id.
inline constexpr int64_t kDropdownItemStride = 4096;
inline constexpr int32_t kEscapeKey          = 27;

// --- the front end's globals
// --------------------------------------------------------------------------------- The open drop-down's key
// (empty: none open).
std::string& front_open_dropdown();
struct PortTooltipRequest {
    bool        pending = false;
    uint32_t    id      = 0;
    uint64_t    pass    = 0;  // the layout pass that asked: a later pass's screen may not hold the element
    std::string title;
    std::string text;
};
PortTooltipRequest& front_tooltip_request();
// dropdown_key: the element name, "#" and the index in decimal.
std::string dropdown_key(const char* name, int32_t index);

// --- the frame order ---------------------------------------------------------------------------------------
// front_layout_begin: the start of a screen's layout (the map-preview queue is emptied by the caller's
// preview code, which hands it in as `clear_previews`, may be null). front_layout_end: the tooltip, then the
// close of an open drop-down on a click that no element took.
void front_layout_begin(void (*clear_previews)());
void front_layout_end();

// --- placement and looks -----------------------------------------------------------------------------------
void ui_place_box(PortUiElement& declaration, const char* name, float x, float y, float width, float height);
void ui_place_panel(PortUiElement& declaration, const char* name, float x, float y, float width, float height,
                    float gap);
void ui_panel_look(PortUiElement& declaration, float border_width);
void ui_card_look(PortUiElement& declaration);
void ui_corner_radius(PortUiElement& declaration, float radius);
void ui_row_decl(PortUiElement& declaration, float height);

// ui_scrim: the theme's scrim over the whole screen at depth `z`, under a box above it; true when it was
// clicked this frame.
bool ui_scrim(const char* name, int16_t z);
// ui_modal_box: the scrim and the open box (the caller declares the content and closes it); true when the
// scrim was clicked this frame.
bool ui_modal_box(const char* name, float width, float height, float top, int16_t z);

// --- tooltips ----------------------------------------------------------------------------------------------
void ui_request_tooltip(uint32_t element_id, const char* title, const char* text);
void ui_draw_tooltip();

// --- drop-downs --------------------------------------------------------------------------------------------
// The index chosen this frame or -1. swatches (may be null) hold one 0xRRGGBB per item; display text (may be
// null) replaces the selected label on the button.
int32_t ui_dropdown_items(const char* name, int32_t index, float width,
                          const std::vector<PortDropdownItem>& items, int32_t selected, int32_t kind,
                          const std::vector<uint32_t>* swatches, const char* display_text, float list_width);
int32_t ui_dropdown(const char* name, int32_t index, float width, const std::vector<std::string>& words,
                    int32_t selected, int32_t kind, const std::vector<uint32_t>* swatches,
                    const char* display_text, float list_width);
int32_t ui_dropdown_rich(const char* name, int32_t index, float width,
                         const std::vector<PortDropdownItem>& items, int32_t selected, int32_t kind,
                         float list_width);
void    ui_dropdown_with_tooltip(const char* name, int32_t index, float width, const char* text,
                                 const char* tooltip_title, const char* tooltip_text);
void    ui_close_dropdown_on_outside_click();
// ui_close_dropdown_on_escape: true while a drop-down is open (the key is the drop-down's); Escape this frame
// also closes it.
bool ui_close_dropdown_on_escape();

// --- the segmented choice ----------------------------------------------------------------------------------
// The segment clicked this frame or -1; bit i of the mask disables segment i.
int32_t ui_segmented_choice(const char* name, const char* const* labels, int32_t count, int32_t selected,
                            uint32_t disabled_mask, const char* tooltip_text, float height);

// --- small elements ----------------------------------------------------------------------------------------
void ui_colour_swatch(uint32_t colour, float size);
void ui_colour_chip(const char* name, int32_t index, uint32_t colour, const char* text, float width);
void ui_number_badge(const char* name, int32_t n, bool compact);
void ui_seat_row_decl(PortUiElement& declaration, const char* name, int32_t index, bool compact, bool filled);
void ui_title_with_note(const char* title, const char* note, float left_padding);
void ui_title_with_note_text(const char* title, const std::string& note, float left_padding);
void ui_text_sized(const char* text, float size, const PortColour& colour, int32_t font,
                   float letter_spacing);
void ui_text_fit(const char* text, float start_size, float smallest_size, float width,
                 const PortColour& colour);

// --- word lists --------------------------------------------------------------------------------------------
// The 11 computer levels' names, translated once on first use and kept for the run.
const std::vector<std::string>& ai_level_names_translated();
// The teams' names and "New team"; colour i is team colour i mod 16.
void     team_choices_with_new(const std::vector<std::string>& teams, std::vector<std::string>* words,
                               std::vector<uint32_t>* colours);
uint32_t team_colour(int32_t index);

// --- painters ----------------------------------------------------------------------------------------------
inline constexpr uint32_t kPaintChoiceDim  = 1;
inline constexpr uint32_t kSeatHovered     = 1;
inline constexpr uint32_t kSeatEmpty       = 2;
inline constexpr uint32_t kSeatCompact     = 4;
inline constexpr uint32_t kSegmentSelected = 1;
inline constexpr uint32_t kSegmentHovered  = 2;
inline constexpr uint32_t kSegmentFirst    = 4;
void                      paint_choice_card(float x, float y, float w, float h, const PortUiPaint& paint);
void                      paint_seat_row(float x, float y, float w, float h, const PortUiPaint& paint);
void                      paint_number_badge(float x, float y, float w, float h, const PortUiPaint& paint);
void                      paint_segment(float x, float y, float w, float h, const PortUiPaint& paint);
void                      paint_start_marker(float x, float y, float w, float h, const PortUiPaint& paint);
// The marker's colour is the paint style's face top.
void paint_start_marker_coloured(float x, float y, float w, float h, const PortUiPaint& paint);
