/*
 * Builds the front end's shared widgets anew for each layout pass: a widget function fills a
 * PortUiElement, reads hover and clicks through its id, opens it, adds its children and closes it.
 * Clicks are reported as the return value of the same call, so a caller stores a new selection
 * itself. Two file-level variables link the widgets: the key of the open drop-down, which lasts
 * across frames, and one tooltip request, which lasts for a single pass. front_layout_begin must
 * run before a frame's widgets and front_layout_end after them, because the tooltip and the
 * outside-click test depend on what the widgets did. The paint functions at the end are handed
 * over as custom data and get their state as flag bits.
 */
#include "port/front/port_frontlobby.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/ai/AiLevel.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_widgets.h"

namespace {

// A text is tried at no more than this many sizes, so a careless range costs no more than a few measurements.
constexpr int32_t kMostFitSizes = 16;
// The list's height estimate stops here: the test only compares it with the room on screen.
constexpr double kMostEstimate = 1.0e9;

// Colours are 0xRRGGBB. A team's position picks its entry, both in team_colour and in
// team_choices_with_new, so reordering the table recolours teams everywhere at once; both wrap at
// 16 entries.
constexpr uint32_t kTeamColours[16] = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C, 0xF88C14, 0x088008,
                                       0xFCFC38, 0xCCE0D0, 0x00E4FC, 0xFC6854, 0x10FC18, 0x703014,
                                       0x7CACFC, 0xBCA45C, 0xECC4B0, 0x9090B8};

// Holds the dropdown_key of the one open list, or is empty when none is open. Because there is one
// string for all drop-downs, opening one closes whichever was open before.
std::string        open_dropdown;
// One slot for the whole pass: when several elements ask for a tip, the last request is the one
// drawn.
PortTooltipRequest tooltip_request;

PortUiPadding pad(float left, float right, float top, float bottom) {
    return ui_padding(ui_scale(left), ui_scale(right), ui_scale(top), ui_scale(bottom));
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with a factor
// of 0.3 ends at 0.15.
PortColour with_alpha(PortColour c, float alpha) {
    c.a *= alpha;
    return c;
}

PortColour black(float alpha) {
    return rgb_colour(0x000000, alpha);
}

// The pixel size the kit draws a design size at, as ui_text rounds it.
float pixel_size(float size) {
    return std::round(ui_scaled(ui_scale(size)));
}

// Takes a design size but returns screen pixels, so compare the result with ui_font_size values
// and not with design widths. It measures kFontText; bold text needs its own measurement.
float measured(const std::string& text, float size) {
    return text_width(kFontText, pixel_size(size), 0, text.c_str(), int32_t(text.size()));
}

// The line never wraps, so a caller with limited room has to shorten the string first, as the
// drop-down rows and ui_text_fit do with ui_ellipsize.
void text(const std::string& shown, int32_t font, float size, const PortColour& colour) {
    ui_words(shown, font, size, colour, 0, kUiWrapNever);
}

// Wraps a bare number for the calls that want a PortUiId; the other fields keep their defaults.
PortUiId id_of(uint32_t id) {
    PortUiId out;
    out.id = id;
    return out;
}

std::string suffixed(const char* name, const char* suffix) {
    return std::string(name != nullptr ? name : "") + suffix;
}

// The id of an element whose name is made this frame: the name must outlive the layout pass.
PortUiElement decl_of(const std::string& name, uint32_t index) {
    return ui_decl(ui_frame_string(name), index);
}

// Overwrites any request already waiting. The pass number is stored with it so that
// ui_draw_tooltip can tell a request of this pass from a stale one, and null texts become empty
// ones.
void store_request(uint32_t id, const char* title, const char* body) {
    tooltip_request.pending = true;
    tooltip_request.id      = id;
    tooltip_request.pass    = ui_layout_pass();
    tooltip_request.title   = title != nullptr ? title : "";
    tooltip_request.text    = body != nullptr ? body : "";
}

}  // namespace

// --- the front end's globals
// ---------------------------------------------------------------------------------

std::string& front_open_dropdown() {
    // The reference is writable: clearing it closes the open list, and assigning a dropdown_key
    // opens that drop-down the next time it is laid out.
    return open_dropdown;
}

PortTooltipRequest& front_tooltip_request() {
    return tooltip_request;
}

// Joins name and index so that drop-downs sharing a name stay apart: "team" with index 3 gives
// "team#3". Anything compared with the open drop-down's key must be built here, or it will not
// match.
std::string dropdown_key(const char* name, int32_t index) {
    return std::string(name != nullptr ? name : "") + "#" + std::to_string(index);
}

// Leaves open_dropdown alone, since an open list has to survive from one frame to the next.
void front_layout_begin(void (*clear_previews)()) {
    if (clear_previews != nullptr) {
        clear_previews();
    }
    // A request a screen left unconsumed belongs to a frame that is over.
    tooltip_request = {};
}

// Runs after the widgets for two reasons: the tooltip needs the request they stored, and the
// outside-click test needs them to have had their chance to take the press.
void front_layout_end() {
    ui_draw_tooltip();
    ui_close_dropdown_on_outside_click();
}

// --- placement and looks -----------------------------------------------------------------------------------

void ui_place_box(PortUiElement& declaration, const char* name, float x, float y, float width, float height) {
    // Resets the whole declaration first, so set further fields after this call, not before. The
    // box's top left corner is offset from its parent's top left corner. A height of 0 or less
    // keeps the default sizing instead of a fixed height. The name is handed on as it is and must
    // outlive the layout pass.
    declaration                        = ui_decl(name, 0);
    declaration.floating.attachTo      = kUiAttachParent;
    declaration.floating.elementAttach = 0;
    declaration.floating.parentAttach  = 0;
    declaration.floating.offsetX       = ui_font_size(x);
    declaration.floating.offsetY       = ui_font_size(y);
    declaration.floating.zIndex        = 21;
    declaration.layout.width           = ui_fixed(ui_font_size(width));
    declaration.layout.height          = height > 0 ? ui_fixed(ui_font_size(height)) : PortUiSizing{};
}

void ui_place_panel(PortUiElement& declaration, const char* name, float x, float y, float width, float height,
                    float child_gap) {
    // ui_place_box has to come first because it wipes the declaration; the direction, padding, gap
    // and look set below would otherwise be lost. A child_gap of 0 or less keeps the default gap.
    ui_place_box(declaration, name, x, y, width, height);
    declaration.layout.direction = kUiTopToBottom;
    declaration.layout.padding   = pad(18, 18, 15, 15);
    if (child_gap > 0) {
        declaration.layout.childGap = ui_gap_px(child_gap);
    }
    ui_panel_look(declaration, 2);
}

// Touches the background, border and corners only, so it can be applied to a declaration whose
// placement and layout are already set.
void ui_panel_look(PortUiElement& declaration, float border_width) {
    const PortThemePalette& p    = theme_palette();
    declaration.backgroundColour = ui_colour(p.panelFace);
    const float b                = ui_scale(border_width);
    declaration.border           = ui_border(p.panelEdge, b, b, b, b);
    ui_corner_radius(declaration, 4);
}

void ui_card_look(PortUiElement& declaration) {
    const PortThemePalette& p    = theme_palette();
    declaration.backgroundColour = ui_colour(p.cardShade);
    const float b                = ui_scale(2);
    declaration.border           = ui_border(p.lineDim, b, b, b, b);
    ui_corner_radius(declaration, 4);
}

void ui_corner_radius(PortUiElement& declaration, float radius) {
    const float r            = ui_font_size(radius);
    declaration.cornerRadius = {r, r, r, r};
}

// Replaces the whole declaration with an unnamed row, so a caller's own fields must be set
// afterwards. The row takes the width its parent has to spare and centres its children vertically.
void ui_row_decl(PortUiElement& declaration, float height) {
    declaration                 = ui_decl(nullptr, 0);
    declaration.layout.width    = ui_grow();
    declaration.layout.height   = ui_fixed(ui_font_size(height));
    declaration.layout.childGap = ui_gap_px(10);
    declaration.layout.alignY   = kUiAlignCentre;
}

// --- the modal box -----------------------------------------------------------------------------------------

bool ui_scrim(const char* name, int16_t z) {
    // Covers the whole screen and has no children, so it is closed at once; a box meant to stand
    // above it needs a higher z. The return value tells whether the scrim itself was clicked,
    // which a dialog can take as a wish to close.
    PortUiElement scrim     = ui_decl(name, 0);
    scrim.floating.attachTo = kUiAttachRoot;
    scrim.floating.zIndex   = z;
    scrim.layout.width      = ui_fixed(float(ui_screen_width()));
    scrim.layout.height     = ui_fixed(float(ui_screen_height()));
    scrim.backgroundColour  = ui_colour(theme_palette().scrim);
    const bool clicked      = ui_clicked(scrim.id);
    ui_open(scrim);
    ui_close();
    return clicked;
}

// Returns with the box still open: the caller adds the content and must then call ui_close() once,
// whatever the return value, or the elements that follow end up inside the box. The return value
// is true when the scrim beside the box was clicked. `name` is used directly for the box and must
// outlive the pass, while the scrim's made-up name is kept through ui_frame_string.
bool ui_modal_box(const char* name, float width, float height, float top, int16_t z) {
    const bool scrim_clicked = ui_scrim(ui_frame_string(suffixed(name, "_scrim")), z);

    // paint_card reads the palette's card face when the style's face is clear; the record is the same every
    // frame, so one fixed copy serves every box.
    static PortUiPaint  card_paint{};
    static PortUiCustom card_custom{0, 0, &paint_card, &card_paint};
    PortUiElement       box = ui_decl(name, 0);
    box.floating.attachTo   = kUiAttachRoot;
    // The box sits one layer above its scrim: z 40 puts the scrim at 40 and the box at 41. The sum
    // is done in 32 bits and capped, because 32767 + 1 would turn negative in an int16_t and drop
    // the box beneath the scrim.
    box.floating.zIndex     = int16_t(std::min<int32_t>(z + 1, INT16_MAX));
    // Centres the box horizontally by hand: on a screen 1920 wide, a box of 800 pixels starts at
    // (1920 - 800) / 2 = 560.
    box.floating.offsetX    = (float(ui_screen_width()) - ui_font_size(width)) / 2;
    box.floating.offsetY    = ui_font_size(top);
    box.layout.width        = ui_fixed(ui_font_size(width));
    box.layout.height       = ui_fixed(ui_font_size(height));
    box.layout.direction    = kUiTopToBottom;
    box.layout.padding      = pad(34, 34, 30, 24);
    box.layout.childGap     = ui_gap_px(12);
    box.customData          = &card_custom;
    ui_open(box);
    return scrim_clicked;
}

// --- tooltips ----------------------------------------------------------------------------------------------

void ui_request_tooltip(uint32_t element_id, const char* title, const char* body) {
    // While a list is open, ordinary elements get no tip, so nothing beneath the list can put one
    // over it. The list's own items go straight to store_request for that reason.
    if (!open_dropdown.empty() || !ui_pointer_over(id_of(element_id))) {
        return;
    }
    store_request(element_id, title, body);
}

// Takes the request and clears the slot before any other test, so a request is used at most once
// even when it is then dropped as stale or its element has no known box.
void ui_draw_tooltip() {
    if (!tooltip_request.pending) {
        return;
    }
    const PortTooltipRequest request = tooltip_request;
    tooltip_request                  = {};
    // A request left by a screen whose pass ended without drawing it names an element this pass may not
    // have: the tip would float loose over the next screen.
    if (request.pass != ui_layout_pass()) {
        return;
    }
    const PortLayoutElementData data = ui_element_box(id_of(request.id));
    if (!data.found) {
        return;
    }
    const PortLayoutBox& b     = data.box;
    // The tip grows towards the middle of the screen. On 1920 x 1080, an element at x 1500, y 800
    // and 200 wide has its centre at 1600, past 960, and lies below 756, so it is both right and
    // low: the tip's bottom right corner (8) is tied to the element's top right corner (6) and
    // moved up by the gap.
    const bool           right = b.x + b.w / 2 > float(ui_screen_width()) / 2;
    const bool           low   = b.y > float(ui_screen_height()) * 0.7f;
    // Attach points: left-top 0, left-bottom 2, right-top 6, right-bottom 8.
    const uint8_t top_corner    = right ? 6 : 0;
    const uint8_t bottom_corner = right ? 8 : 2;

    const PortThemePalette& p   = theme_palette();
    PortUiElement           tip = ui_decl(nullptr, 0);
    tip.floating.attachTo       = kUiAttachById;
    tip.floating.parentId       = request.id;
    // Above the drop-down list's 90, so that the tip of a list item shows over the list.
    tip.floating.zIndex         = 95;
    // The tip must not catch the pointer: it could otherwise take the hover from the element that
    // asked for it, and the tip would flicker.
    tip.floating.pointerCapture = kUiPointerPassThrough;
    tip.floating.elementAttach  = low ? bottom_corner : top_corner;
    tip.floating.parentAttach   = low ? top_corner : bottom_corner;
    tip.floating.offsetY        = low ? -ui_font_size(8) : ui_font_size(8);
    tip.layout.direction        = kUiTopToBottom;
    // As wide as its text needs up to 420 design units; beyond that the words wrap.
    tip.layout.width            = ui_fit_max(ui_font_size(420));
    tip.layout.padding          = pad(14, 14, 12, 12);
    tip.layout.childGap         = ui_gap_px(6);
    const PortUiStyle look{p.tooltipFace, p.tooltipFace, p.tooltipEdge, p.tooltipEdge, p.tooltipGlow, 3};
    tip.customData = ui_custom_paint(&paint_panel, look, 0, 0);
    ui_open(tip);
    ui_text(ui_frame_string(request.title), kFontBold, ui_scale(16), 0, p.tooltipTitle, -1, 0, kUiWrapWords);
    ui_text(ui_frame_string(request.text), kFontText, ui_scale(15), 0, p.tooltipText, -1, 1.3f, kUiWrapWords);
    ui_close();
}

// --- drop-downs --------------------------------------------------------------------------------------------

int32_t ui_dropdown_items(const char* name, int32_t index, float width,
                          const std::vector<PortDropdownItem>& items, int32_t selected, int32_t kind,
                          const std::vector<uint32_t>* swatches, const char* display_text, float list_width) {
    // Returns the index of the item clicked in this pass, or -1, and does not change the
    // selection, which the caller keeps. Only kDropdownNormal reacts to the pointer; the locked
    // and attention kinds never open. List and items are laid out inside this call while the list
    // is open.
    const PortThemePalette& p       = theme_palette();
    const std::string       key     = dropdown_key(name, index);
    const char*             own     = ui_frame_string(name != nullptr ? name : "");
    PortUiElement           button  = ui_decl(own, uint32_t(index));
    const bool              normal  = kind == kDropdownNormal;
    const bool              hovered = normal && ui_pointer_over(button.id);
    // A click on the button of the open list closes it; a click on another button replaces the key
    // and so closes the other list. `open` is read after this, so the list appears in the same
    // pass as the click.
    if (normal && ui_clicked(button.id)) {
        open_dropdown = open_dropdown == key ? std::string() : key;
    }
    const bool open = normal && open_dropdown == key;

    button.layout.width           = ui_fixed(ui_font_size(width));
    button.layout.height          = ui_fixed(ui_font_size(36));
    button.layout.padding         = pad(10, 34, 0, 0);
    button.layout.childGap        = ui_gap_px(8);
    button.layout.alignY          = kUiAlignCentre;
    PortThemeStyleColours look    = hovered || open ? p.dropdownHovered : p.dropdown;
    float                 radius  = 5;
    uint32_t              chevron = open ? kPaintChevronsUp : kPaintChevronsDown;
    if (kind == kDropdownLocked) {
        look    = p.disabled;
        radius  = 6;
        chevron = 0;
    } else if (kind == kDropdownAttention) {
        look        = p.dropdown;
        look.border = p.highlight;
    }
    button.customData = ui_custom_paint(&paint_button, ui_style(look, radius), 0, chevron);

    // `selected` may be -1 or point past a list that has become shorter; the button then shows no
    // label unless display_text is given. The swatches are tested separately because their vector
    // may be shorter than the items.
    const bool valid = selected >= 0 && size_t(selected) < items.size();
    ui_open(button);
    if (swatches != nullptr && valid && size_t(selected) < swatches->size()) {
        ui_colour_swatch((*swatches)[size_t(selected)], 18);
    }
    // A display_text that is not null wins over the selected label even when it is empty, and it
    // works without any items, which ui_dropdown_with_tooltip relies on.
    const std::string shown = display_text != nullptr ? std::string(display_text)
                              : valid                 ? items[size_t(selected)].label
                                                      : std::string();
    text(shown, kFontText, 15,
         kind == kDropdownLocked      ? p.labelDisabled
         : kind == kDropdownAttention ? p.labelPrimary
                                      : p.labelHovered);

    int32_t chosen = -1;
    if (open) {
        // The list is never narrower than its button or than 220: a button of 150 with list_width
        // 0 gets 220, a button of 300 gets 300, and list_width 400 widens either to 400.
        const float   design_width         = std::max(list_width, std::max(width, 220.0f));
        PortUiElement list                 = decl_of(suffixed(name, "_list"), uint32_t(index));
        // The list is opened before the button is closed, so the parent it attaches to is the
        // button.
        list.floating.attachTo             = kUiAttachParent;
        list.floating.zIndex               = 90;
        list.layout.direction              = kUiTopToBottom;
        list.layout.padding                = pad(0, 0, 4, 4);
        list.layout.width                  = ui_fixed(ui_font_size(design_width));
        list.backgroundColour              = ui_colour(p.listFace);
        const float one                    = ui_scale(1);
        list.border                        = ui_border(p.listEdge, one, one, one, one);
        bool                        upward = false;
        // This pass has not been placed yet, so the room is judged by the button's box from an
        // earlier layout. Without one the list opens downwards.
        const PortLayoutElementData last   = ui_element_box(button.id);
        if (last.found) {
            // 34 for each row, 8 for the list's padding and 2 for its border. At one pixel per
            // design unit, ten items need 350; with a button at y 800 and 36 high on a screen of
            // 1080 there are 244 below and 800 above, so the list goes up. If neither side has
            // enough room, the larger one is used, and a tie goes down.
            const double estimate = std::min(kMostEstimate, double(ui_font_size(34)) * double(items.size()) +
                                                                double(ui_font_size(8)) + 2.0);
            const double below    = double(ui_screen_height()) - double(last.box.y + last.box.h);
            upward                = estimate > below && double(last.box.y) > below;
        }
        // Attach points: left-top 0, left-bottom 2.
        list.floating.elementAttach = upward ? 2 : 0;
        list.floating.parentAttach  = upward ? 0 : 2;
        // The list takes every press on it, so a press on an unavailable item or between the rows is
        // nobody else's and the outside-click close leaves the list open.
        static_cast<void>(ui_clicked(list.id));
        ui_open(list);
        const std::string item_name = suffixed(name, "_item");
        const char*       item_own  = ui_frame_string(item_name);
        // The pixels a row's label and its note share. For a list 220 wide at one pixel per design
        // unit that is 188 - 10 = 178, so a label of 100 leaves 78 for the note. The 32 matches
        // the row's two paddings of 12 and one gap of 8.
        const float       right_cap = ui_font_size(design_width - 32) - ui_font_size(10);
        for (size_t i = 0; i < items.size(); ++i) {
            const PortDropdownItem& item       = items[i];
            const bool              available  = item.unavailable.empty();
            // Drop-downs with the same name share the item name too, so each index gets its own
            // block of numbers. Ids stay distinct as long as a list has no more than
            // kDropdownItemStride items. The 64-bit product avoids signed overflow before the
            // cast.
            const int64_t           item_index = int64_t(i) + kDropdownItemStride * int64_t(index);
            PortUiElement           row        = ui_decl(item_own, uint32_t(uint64_t(item_index)));
            const bool              over       = ui_pointer_over(row.id);
            const bool              lit        = available && over;
            // An unavailable row never asks for the click, so it cannot be chosen. Clearing the
            // key closes the list from the next pass on; `open` is already decided, so the
            // remaining rows are still laid out and the open and close calls stay paired.
            if (available && ui_clicked(row.id)) {
                chosen = int32_t(i);
                open_dropdown.clear();
            }
            row.layout.width    = ui_grow();
            row.layout.height   = ui_fixed(ui_font_size(34));
            row.layout.padding  = pad(12, 12, 0, 0);
            row.layout.childGap = ui_gap_px(8);
            row.layout.alignY   = kUiAlignCentre;
            if (lit || (available && int64_t(i) == int64_t(selected))) {
                row.backgroundColour = ui_colour(p.itemHover);
            }
            ui_open(row);
            if (swatches != nullptr && i < swatches->size()) {
                ui_colour_swatch((*swatches)[i], 18);
            }
            text(item.label, kFontText, 15,
                 !available ? p.labelDisabled
                 : lit      ? p.labelHovered
                            : p.labelSecondary);
            // An available item shows its note here, an unavailable one the reason it cannot be
            // picked.
            const std::string& right = available ? item.note : item.unavailable;
            if (!right.empty()) {
                ui_spacer();
                // The note is cut to what the label leaves, but it is given at least 30 design
                // units, so a long label cannot bring the width to zero or below.
                const float room =
                    std::max(ui_font_size(30), right_cap - std::round(measured(item.label, 15)));
                text(ui_ellipsize(right, kFontText, ui_scale(13), room), kFontText, 13,
                     available ? p.labelDisabled : p.statusWarning);
            }
            ui_close();
            const std::string& tip = available ? item.tooltip : item.unavailable;
            if (!tip.empty() && over) {
                // Bypasses ui_request_tooltip, which refuses while a list is open. For an
                // unavailable item the tip carries the whole reason, which the row itself may have
                // cut short; without a title of its own, the tip uses the label.
                store_request(row.id.id, (item.tooltipTitle.empty() ? item.label : item.tooltipTitle).c_str(),
                              tip.c_str());
            }
        }
        ui_close();
    }
    ui_close();
    return chosen;
}

// Turns plain words into items with nothing but a label. Their reason for being unavailable is
// empty, so every one of them can be chosen.
int32_t ui_dropdown(const char* name, int32_t index, float width, const std::vector<std::string>& words,
                    int32_t selected, int32_t kind, const std::vector<uint32_t>* swatches,
                    const char* display_text, float list_width) {
    std::vector<PortDropdownItem> items;
    items.reserve(words.size());
    for (const std::string& word : words) {
        items.push_back({word, {}, {}, {}, {}});
    }
    return ui_dropdown_items(name, index, width, items, selected, kind, swatches, display_text, list_width);
}

int32_t ui_dropdown_rich(const char* name, int32_t index, float width,
                         const std::vector<PortDropdownItem>& items, int32_t selected, int32_t kind,
                         float list_width) {
    return ui_dropdown_items(name, index, width, items, selected, kind, nullptr, nullptr, list_width);
}

void ui_dropdown_with_tooltip(const char* name, int32_t index, float width, const char* shown,
                              const char* tooltip_title, const char* tooltip_text) {
    // Draws a locked button with no items and no valid selection, so the text comes from `shown`
    // alone and the result can be ignored.
    ui_dropdown_items(name, index, width, {}, -1, kDropdownLocked, nullptr, shown != nullptr ? shown : "", 0);
    // The id is made again from the same name and index the button was declared with; if the two
    // ever differ, the hover test misses the button and no tip appears.
    const PortUiId id = ui_id(name, uint32_t(index));
    if (open_dropdown.empty() && ui_pointer_over(id)) {
        store_request(id.id, tooltip_title, tooltip_text);
    }
}

// Closes the list on the release of the left button when no element holds the press. It has to run
// after the widgets, since a press on the list counts as taken only once the list has asked for
// it.
void ui_close_dropdown_on_outside_click() {
    if (ui_frame_input().leftReleased && !open_dropdown.empty() && ui_pressed_id() == 0) {
        open_dropdown.clear();
    }
}

// Returns whether a list was open on entry, not whether Escape was pressed. A screen that stops
// handling its own Escape when this is true will not close together with the list on a single key
// press.
bool ui_close_dropdown_on_escape() {
    if (open_dropdown.empty()) {
        return false;
    }
    if (ui_key_pressed(kEscapeKey)) {
        open_dropdown.clear();
    }
    return true;
}

// --- the segmented choice ----------------------------------------------------------------------------------

int32_t ui_segmented_choice(const char* name, const char* const* labels, int32_t count, int32_t selected,
                            uint32_t disabled_mask, const char* tooltip_text, float height) {
    // Returns the index of the segment clicked in this pass, or -1; a click on the segment already
    // selected is reported too. Bit i of disabled_mask switches segment i off, so a mask of 5
    // disables segments 0 and 2.
    const PortThemePalette& p   = theme_palette();
    const char*             own = ui_frame_string(name != nullptr ? name : "");
    PortUiElement           box = ui_decl(own, 99);
    const float             two = ui_scale(2);
    box.border                  = ui_border(p.segmentEdge, two, two, two, two);
    box.layout.padding          = pad(2, 2, 2, 2);
    box.layout.direction        = kUiLeftToRight;
    ui_corner_radius(box, 4);
    ui_open(box);
    int32_t clicked = -1;
    for (int32_t i = 0; i < count; ++i) {
        // Bits past the mask's width are clear: such segments are enabled.
        const bool enabled = i >= 32 || (disabled_mask >> i & 1u) == 0;
        // The container holds index 99: a segment from there on steps past it, so that every one has its own.
        PortUiElement segment = ui_decl(own, uint32_t(i < 99 ? i : i + 1));
        const bool    hovered = enabled && ui_pointer_over(segment.id);
        if (enabled && ui_clicked(segment.id)) {
            clicked = i;
        }
        // Selection does not depend on being enabled: a disabled segment that is selected is still
        // drawn as chosen.
        const bool     chosen = i == selected;
        const uint32_t flags =
            (chosen ? kSegmentSelected : 0) | (hovered ? kSegmentHovered : 0) | (i == 0 ? kSegmentFirst : 0);
        segment.layout.height  = ui_fixed(ui_font_size(height));
        segment.layout.padding = pad(12, 12, 0, 0);
        segment.layout.alignY  = kUiAlignCentre;
        // The style stays empty because paint_segment takes its colours from the palette; only the
        // flags carry state.
        segment.customData     = ui_custom_paint(&paint_segment, {}, 0, flags);
        const char* label      = labels != nullptr && labels[i] != nullptr ? labels[i] : "";
        ui_open(segment);
        text(label, kFontText, 15,
             chosen || hovered ? p.labelHovered
             : enabled         ? p.labelSecondary
                               : p.labelDisabled);
        ui_close();
        // A disabled segment ignores clicks and hover colours, yet it still answers the pointer
        // with a tip, titled with its label, that can say why it is off.
        if (!enabled && tooltip_text != nullptr) {
            ui_request_tooltip(segment.id.id, label, tooltip_text);
        }
    }
    ui_close();
    return clicked;
}

// --- small elements ----------------------------------------------------------------------------------------

void ui_colour_swatch(uint32_t colour, float size) {
    // Only the low 24 bits of the colour count and it is drawn opaque: 0xFF0C48CC looks the same
    // as 0x0C48CC.
    PortUiElement swatch    = ui_decl(nullptr, 0);
    swatch.layout.width     = ui_fixed(ui_font_size(size));
    swatch.layout.height    = ui_fixed(ui_font_size(size));
    swatch.backgroundColour = ui_colour(rgb_colour(colour & 0xFFFFFF, 1));
    ui_corner_radius(swatch, 3);
    swatch.border = ui_border(theme_palette().swatchEdge, 1, 1, 1, 1);
    ui_open(swatch);
    ui_close();
}

void ui_colour_chip(const char* name, int32_t index, uint32_t colour, const char* label, float width) {
    const PortThemePalette& p    = theme_palette();
    PortUiElement           chip = ui_decl(ui_frame_string(name != nullptr ? name : ""), uint32_t(index));
    chip.layout.width            = ui_fixed(ui_font_size(width));
    chip.layout.height           = ui_fixed(ui_font_size(36));
    chip.layout.padding          = pad(8, 8, 0, 0);
    chip.layout.childGap         = ui_gap_px(8);
    chip.layout.alignY           = kUiAlignCentre;
    chip.border                  = ui_border(p.lineDim, 1, 1, 1, 1);
    ui_corner_radius(chip, 5);
    ui_open(chip);
    ui_colour_swatch(colour, 20);
    // The label gets what is left after two paddings and one gap of 8 and the swatch of 20: a chip
    // of 150 leaves 106. Sizes 14, 13 and 12 are tried before the text is cut.
    ui_text_fit(label != nullptr ? label : "", 14, 12, ui_font_size(width - 3 * 8 - 20), p.chipText);
    ui_close();
}

void ui_number_badge(const char* name, int32_t n, bool compact) {
    PortUiElement badge = ui_decl(ui_frame_string(name != nullptr ? name : ""), uint32_t(n));
    const float   side  = ui_font_size(compact ? 26 : 30);
    badge.layout.width  = ui_fixed(side);
    badge.layout.height = ui_fixed(side);
    badge.layout.alignX = kUiAlignCentre;
    badge.layout.alignY = kUiAlignCentre;
    badge.customData    = ui_custom_paint(&paint_number_badge, {}, 0, 0);
    ui_open(badge);
    // Numbers are shown from 1 while n counts from 0, so n 0 reads "1". The sum is done in 64 bits
    // so that the largest int32_t does not overflow.
    text(std::to_string(int64_t(n) + 1), kFontBold, compact ? 13 : 15, theme_palette().badgeText);
    ui_close();
}

// Only prepares the declaration: the caller opens it, adds the seat's content and closes it. The
// name is not kept for the pass here, so it must live that long itself. The hover state is read
// now and travels to paint_seat_row as a flag.
void ui_seat_row_decl(PortUiElement& declaration, const char* name, int32_t index, bool compact,
                      bool filled) {
    declaration                 = ui_decl(name, uint32_t(index));
    declaration.layout.width    = ui_grow();
    declaration.layout.height   = ui_fixed(ui_font_size(compact ? 40 : 69));
    declaration.layout.padding  = compact ? pad(8, 8, 2, 2) : pad(8, 8, 5, 5);
    declaration.layout.childGap = ui_gap_px(10);
    declaration.layout.alignY   = kUiAlignCentre;
    const uint32_t flags = (ui_pointer_over(declaration.id) ? kSeatHovered : 0) | (filled ? 0 : kSeatEmpty) |
                           (compact ? kSeatCompact : 0);
    declaration.customData = ui_custom_paint(&paint_seat_row, {}, 0, flags);
}

// A null or empty note leaves the title alone, with no blank line beneath it. Both texts wrap, so
// the block's height depends on the width it is given.
void ui_title_with_note(const char* title, const char* note, float left_padding) {
    const PortThemePalette& p = theme_palette();
    PortUiElement           d = ui_decl(nullptr, 0);
    d.layout.width            = ui_grow();
    d.layout.direction        = kUiTopToBottom;
    d.layout.padding          = pad(left_padding, 0, 0, 0);
    ui_open(d);
    ui_text(ui_frame_string(title != nullptr ? title : ""), kFontBold, ui_scale(17), 0, p.noteTitle, -1, 0,
            kUiWrapWords);
    if (note != nullptr && note[0] != '\0') {
        ui_text(ui_frame_string(note), kFontText, ui_scale(13), 0, p.noteText, -1, 0, kUiWrapWords);
    }
    ui_close();
}

void ui_title_with_note_text(const char* title, const std::string& note, float left_padding) {
    ui_title_with_note(title, note.c_str(), left_padding);
}

void ui_text_sized(const char* shown, float size, const PortColour& colour, int32_t font,
                   float letter_spacing) {
    ui_text(ui_frame_string(shown != nullptr ? shown : ""), font, ui_scale(size), letter_spacing, colour, -1,
            0, kUiWrapWords);
}

void ui_text_fit(const char* shown, float start_size, float smallest_size, float width,
                 const PortColour& colour) {
    const std::string whole = shown != nullptr ? shown : "";
    // Sizes are design units, while `width` is in screen pixels. From 14 with a smallest size of
    // 12, the loop tries 14, 13 and 12. From 40 with a smallest of 10, it stops after 16 sizes, at
    // 25, and the text is then cut at size 10. The min covers a smallest size above the start, so
    // that the start size is still tried once.
    const float       least = std::min(smallest_size, start_size);
    float             size  = start_size;
    for (int32_t tried = 0; tried < kMostFitSizes && size >= least; ++tried, size -= 1) {
        if (measured(whole, size) <= width) {
            text(whole, kFontText, size, colour);
            return;
        }
    }
    // Past the sizes tried the text goes at the smallest size, cut to the width.
    text(ui_ellipsize(whole, kFontText, ui_scale(least), width), kFontText, least, colour);
}

// --- word lists --------------------------------------------------------------------------------------------

const std::vector<std::string>& ai_level_names_translated() {
    // The names are translated once, on the first call, and keep the language in force then, so
    // the translation must be ready before anyone asks. call_once makes a second thread wait until
    // the list is filled.
    static std::once_flag           once;
    static std::vector<std::string> names;
    std::call_once(once, [] {
        for (int32_t level = 0; level < int32_t(kAiLevelCount); ++level) {
            names.emplace_back(translate(ai_level_name(level)));
        }
    });
    return names;
}

uint32_t team_colour(int32_t index) {
    // The remainder of a negative number is negative or zero in C++, hence the correction: -1
    // gives 15, and 17 gives 1.
    const int32_t at = index % 16;
    return kTeamColours[at < 0 ? at + 16 : at];
}

void team_choices_with_new(const std::vector<std::string>& teams, std::vector<std::string>* words,
                           std::vector<uint32_t>* colours) {
    // Works on a copy, so `words` may point to the same vector as `teams`. The new entry comes
    // last, at index teams.size(): with three teams there are four words, and "New team" gets the
    // fourth colour. Either output may be null.
    std::vector<std::string> made = teams;
    made.emplace_back(translate("New team"));
    // The colours come before the words because the move below empties `made`, whose size this
    // loop needs.
    if (colours != nullptr) {
        colours->clear();
        for (size_t i = 0; i < made.size(); ++i) {
            colours->push_back(kTeamColours[i % 16]);
        }
    }
    if (words != nullptr) {
        *words = std::move(made);
    }
}

// --- painters ----------------------------------------------------------------------------------------------

void paint_choice_card(float x, float y, float w, float h, const PortUiPaint& paint) {
    // The flags are compared as one whole value, not as a bit: kPaintChoiceDim combined with
    // anything else would draw the bright edge.
    const PortThemePalette& p = theme_palette();
    draw_gradient_rect(x, y, w, h, p.choiceTop, p.choiceBottom, false, ui_font_size(6));
    draw_frame_rect(x, y, w, h, paint.flags == kPaintChoiceDim ? p.lineDim : p.choiceEdge, ui_font_size(6),
                    ui_font_size(2));
}

void paint_seat_row(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p       = theme_palette();
    const bool              hovered = (paint.flags & kSeatHovered) != 0;
    // The inset leaves a gap between rows that touch in the layout: at one pixel per design unit,
    // a row of 69 draws a plate 59 high and a compact row of 40 one of 36.
    const float             inset   = ui_font_size((paint.flags & kSeatCompact) != 0 ? 2 : 5);
    const float             cy      = y + inset;
    const float             ch      = h - 2 * inset;
    const float             line    = std::max(1.0f, ui_font_size(1));
    // An empty seat is just a dim outline, with no fill and no change on hover.
    if ((paint.flags & kSeatEmpty) != 0) {
        draw_frame_rect(x, cy, w, ch, p.lineDim, ui_font_size(3), line);
        return;
    }
    draw_fill_rect(x, cy, w, ch, hovered ? p.seatFillHovered : p.seatFill, ui_font_size(3));
    draw_frame_rect(x, cy, w, ch, hovered ? p.seatEdgeHovered : p.seatEdge, ui_font_size(3), line);
}

void paint_number_badge(float x, float y, float w, float h, const PortUiPaint&) {
    // Both rings lie outside the badge's own box, so its neighbours need that room. Adding half
    // the width to the radius keeps them round: a badge of 30 gets an outer ring 36 wide with a
    // radius of 18.
    const float outer = ui_font_size(3);
    draw_frame_rect(x - outer, y - outer, w + 2 * outer, h + 2 * outer, theme_palette().lineDim,
                    outer + w / 2, std::max(1.0f, ui_font_size(1)));
    const float inner = ui_font_size(2);
    draw_frame_rect(x - inner, y - inner, w + 2 * inner, h + 2 * inner, black(0.85f), inner + w / 2,
                    ui_font_size(2));
}

void paint_segment(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p        = theme_palette();
    const bool              selected = (paint.flags & kSegmentSelected) != 0;
    // The face goes first, since the divider, glow and bar are drawn over it.
    draw_gradient_rect(x, y, w, h, selected ? p.segmentSelectedTop : p.segmentTop,
                       selected ? p.segmentSelectedBottom : p.segmentBottom, false, 0);
    // Each segment draws the divider on its own left edge, so the first one leaves it out.
    if ((paint.flags & kSegmentFirst) == 0) {
        draw_fill_rect(x, y, std::max(1.0f, ui_font_size(1)), h, p.lineDim, 0);
    }
    if (selected) {
        draw_frame_rect(x, y, w, h, with_alpha(p.glow, 0.3f), 0, ui_font_size(4));
        draw_fill_rect(x, y + h - ui_font_size(2), w, ui_font_size(2), p.segmentBar, 0);
    }
}

void paint_start_marker(float x, float y, float w, float h, const PortUiPaint&) {
    // Half the width as radius gives a circle only when w and h are equal.
    draw_fill_rect(x, y, w, h, black(0.6f), w / 2);
    draw_frame_rect(x, y, w, h, theme_palette().markerRing, w / 2, std::max(1.0f, ui_font_size(2)));
}

void paint_start_marker_coloured(float x, float y, float w, float h, const PortUiPaint& paint) {
    // The marker's colour arrives in the style's faceTop. Its alpha is forced to 1, so a
    // translucent colour still fills the marker fully.
    PortColour fill = paint.style.faceTop;
    fill.a          = 1;
    draw_fill_rect(x, y, w, h, fill, w / 2);
    draw_frame_rect(x, y, w, h, black(0.9f), w / 2, std::max(1.0f, ui_font_size(3)));
    // The inner ring is moved in by the same amount on all sides and its radius shrinks to match,
    // which keeps it concentric: with w 24 and an inset of 1 it is 22 wide with a radius of 11.
    const float in = ui_font_size(1);
    draw_frame_rect(x + in, y + in, w - 2 * in, h - 2 * in, theme_palette().markerInner, w / 2 - in,
                    std::max(1.0f, ui_font_size(1)));
}
