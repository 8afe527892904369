// The UI kit: the thin layer between the front end's immediate-mode screens and the layout engine
// (port_layout.h). Every frame the screens open elements, declare their sizes, padding, colours and borders,
// add texts and close them again; the kit makes the ids, counts what is open and reports unbalanced code,
// turns design sizes (1920 x 1080) into pixels, answers the frame's input questions from the boxes of the
// previous layout, keeps the texts and paint records the layout points at alive until the frame is drawn,
// and at the end of the pass turns the render commands into items of the draw list.
//
// An element reacts from the frame after the one in which it is first laid out: hover and clicks read the
// last finished layout, hit-tested when the next pass begins. Unbalanced code is reported, never fatal.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_layout.h"

// --- sizes -------------------------------------------------------------------------------------------------
// ui_px: whole pixels of a design size; ui_scale: the kit's base size factor (0.9) before scaling;
// ui_font_size: a design font size in pixels. ui_scaled and ui_scale_factor are the draw list's.
float ui_px(float x);
float ui_scale(float x);
float ui_font_size(float x);

PortUiSizing ui_fixed(float v);
// ui_fixed_units: a fixed sizing of a design size in pixels (ui_font_size's); ui_gap_px: a design gap or
// padding in whole pixels (ui_px of ui_scale's), as a layout's child gap and paddings hold it.
PortUiSizing ui_fixed_units(float v);
uint16_t     ui_gap_px(float v);
PortUiSizing ui_grow();
PortUiSizing ui_fit_max(float v);

// --- declarations ------------------------------------------------------------------------------------------
// ui_id: the id of a name and an index (a missing name is the empty one).
PortUiId ui_id(const char* name, uint32_t index);
// ui_decl: a zeroed declaration with that id; no name: anonymous.
PortUiElement ui_decl(const char* name, uint32_t index);
// ui_floating_decl: the same, floating over its parent at the attach points with the offset.
PortUiElement ui_floating_decl(const char* name, uint32_t index, float offset_x, float offset_y,
                               int16_t z_index, uint8_t element_attach, uint8_t parent_attach);
// Design sizes into pixels: padding rounded; a border width of a design 0 or less is 0, any other at
// least 1; no width between children.
PortUiPadding ui_padding(float left, float right, float top, float bottom);
PortUiBorder  ui_border(const PortColour& colour, float left, float right, float top, float bottom);
// ui_colour: RGBA 0..1 into the layout's 0..255.
PortUiColour ui_colour(const PortColour& colour);

// --- the element tree --------------------------------------------------------------------------------------
void ui_open(const PortUiElement& declaration);
// ui_close: closes the innermost open element. With nothing open the layout is left alone and the calling
// place is logged, once per place.
void ui_close();
// ui_spacer: an anonymous element growing in width that pushes its siblings apart.
void ui_spacer();
// ui_text: a text element at a design size; letter spacing and line height are shares of the size (a line
// height of 0: the font's own). The text must live until the frame is drawn (ui_frame_string).
void ui_text(const char* text, int32_t font, float size, float letter_spacing, const PortColour& colour,
             int32_t underline, float line_height, uint8_t wrap_mode);
// ui_words: the screens' common text: the frame's own copy of `words` at a design size taken through
// ui_scale, as every size given to ui_text is (ui_text scales it to the window itself: a size already in
// pixels, ui_font_size's, would be scaled twice and shrink or grow with the window).
void ui_words(const std::string& words, int32_t font, float size, const PortColour& colour,
              float letter_spacing, uint8_t wrap_mode, float line_height = 0, int32_t underline = -1);
// flow_into_rows: the indexes at which rows of chips start when chips of these widths, `gap` apart, are
// laid out in lines no wider than `greatest`; a chip wider than that stands on a row of its own.
std::vector<int32_t> flow_into_rows(const std::vector<float>& widths, float greatest, float gap);

// ui_chip_lines: chips of these design widths in the lines flow_into_rows gives, under each other and `gap`
// design units apart both ways; `chip(i)` declares chip i inside its line.
void ui_chip_lines(const std::vector<float>& widths, float greatest, float gap,
                   const std::function<void(size_t)>& chip);
// ui_text_halo: the same over a soft glow of the halo colour.
void ui_text_halo(const char* text, int32_t font, float size, float letter_spacing, const PortColour& colour,
                  int32_t underline, float line_height, uint8_t wrap_mode);
// ui_dialog_title: a full-width element centring a title in the wide face.
void ui_dialog_title(const char* text);
// ui_frame_string: a copy valid until the frame stores are emptied at the next frame's start.
const char* ui_frame_string(std::string_view text);

// A widget's look: five colours and a corner radius in design pixels (the glow is drawn only when its
// alpha is above 0).
struct PortUiStyle {
    PortColour faceTop;
    PortColour faceBottom;
    PortColour border;
    PortColour baseLine;
    PortColour glow;
    float      radius = 0;
};
// The frame's copy of a style with one caller value (a progress fraction, say) and caller flags.
struct PortUiPaint {
    PortUiStyle style;
    float       value = 0;
    uint32_t    flags = 0;
};
// A painter draws an element's look into its box (pixels).
using PortUiPainter = void (*)(float x, float y, float w, float h, const PortUiPaint& paint);
// An element's custom data: a frosted backdrop (radius in pixels; 0 none), then the background, then
// the painter.
struct PortUiCustom {
    float         frost   = 0;
    float         spare   = 0;
    PortUiPainter painter = nullptr;
    PortUiPaint*  paint   = nullptr;
};
// ui_custom_paint: a paint record and the custom data that points at it, both living until the next frame
// starts; set the result as an element's custom data.
PortUiCustom* ui_custom_paint(PortUiPainter painter, const PortUiStyle& style, float value, uint32_t flags);
// ui_zoom_element: everything drawn for the element this frame is moved by the zoom about the element's
// centre.
void ui_zoom_element(PortUiId id, const PortDrawZoom& zoom);

// --- the pass ----------------------------------------------------------------------------------------------
// ui_begin_frame: a layout pass over the draw list's area; the pointer is hit-tested against the last one.
void ui_begin_frame(float pointer_x, float pointer_y, bool pointer_down);
// ui_layout_pass: the number of layout passes begun so far; what a pass asks for belongs to that pass.
uint64_t ui_layout_pass();
// ui_end_layout: lays the pass out and draws its commands into the draw list.
void ui_end_layout();
// ui_last_commands: the render commands of the last finished pass (what its draw list was made from), until
// the next pass begins; none before the first.
PortLayoutCommands ui_last_commands();
// ui_layout_reset: nothing open and no place reported yet, as at the program's start: the code places that
// closed with nothing open are logged again.
void ui_layout_reset();
// ui_layout_leak_check: logs a screen that left elements open.
void    ui_layout_leak_check(const char* screen);
int32_t ui_open_count();
// ui_layout_error: the layout engine's messages, as "clay: ..." lines into the SDL log and the front log.
void ui_layout_error(const char* text, int32_t length, void* user);
void ui_set_halo_colour(const PortColour& colour);
// ui_frame_stores_reset: the front-end frame reset's share: the frame strings, paint records and custom
// data of the frame before are freed.
void ui_frame_stores_reset();

// The kit's lines as the front log gets them, for a listener that shows them (tests, the debug tools).
using PortUiLogListener = void (*)(const char* line);
void set_ui_log_listener(PortUiLogListener listener);

// --- input -------------------------------------------------------------------------------------------------
// The frame's input, written by the front end's message handling and read here. The wheel is in Windows
// units (120 a notch, positive away from the user); keys are virtual-key codes (8 is Backspace, 13 Enter).
constexpr int32_t kUiKeyBackspace = 8;
constexpr int32_t kUiKeyEnter     = 13;

struct PortUiInput {
    float                pointerX     = 0;
    float                pointerY     = 0;
    bool                 leftPressed  = false;  // went down this frame
    bool                 leftReleased = false;  // went up this frame
    int32_t              wheel        = 0;
    std::vector<int32_t> keys;
    std::string          typed;  // UTF-8
    // Where each of the frame's Backspaces fell among its typed bytes: a slow frame that gathered "A",
    // Backspace and "B" must leave "B", not take the B back.
    std::vector<size_t> backspaceAt;
};
PortUiInput& ui_frame_input();
// ui_press_key: a key of the frame, Backspace with its place among the typed bytes.
void ui_press_key(int32_t key);

bool ui_pointer_over(PortUiId id);
// ui_clicked: this frame's release completes a press that began over the element, with the pointer over
// it now.
bool ui_clicked(PortUiId id);
// ui_double_click: called on a click; true when the same element was clicked less than 450 ms before. A
// third click starts over.
bool ui_double_click(PortUiId id);
// ui_pointer_held: the left button is down, as the pass was begun with (a drag goes on while it is).
bool ui_pointer_held();
// ui_pressed_id: the element whose click test took this frame's press (0: none did, or no press yet).
uint32_t ui_pressed_id();
bool     ui_key_pressed(int32_t key);
// ui_take_enter: the frame's Enter for the first that asks in this pass, false for every later asker: one
// Enter answers one field, not also the field of a box it opens further down the same pass. The Enter stays
// among the frame's keys for what reads them with ui_key_pressed.
bool ui_take_enter();
// ui_wheel_scroll: the scroll offset change in pixels of a hovered element, step pixels a notch.
float ui_wheel_scroll(bool hovered, float step);
// ui_wheel_steps: whole notches for a hovered list; part notches carry over (one remainder for all lists).
int32_t ui_wheel_steps(bool hovered, int32_t sign);
// ui_fit_text_size: the largest design size from `size` down to 60 % of it, in steps of 5 %, at which the
// text fits the element's width (its fixed width, else its width in the last layout, less the padding on
// both sides and the extra). An element the last layout lacks keeps the size.
float ui_fit_text_size(const PortUiElement& declaration, const char* text, int32_t font, float size,
                       float letter_spacing, float padding, float extra);
// ui_element_box: the element's box in the last layout and whether it was found.
PortLayoutElementData ui_element_box(PortUiId id);

// The millisecond clock the double click reads (tick_count_ms); a test may put its own in place (null:
// the system's again).
void set_ui_click_clock(uint64_t (*clock)());
// ui_clock_ms: that clock's time (the caret's blink reads it too).
uint64_t ui_clock_ms();
