/*
 * Turns the elements and texts that screens declare into a laid-out frame and replays the result
 * as draw items. A frame runs ui_begin_frame, then paired ui_open and ui_close calls with texts
 * between them, then ui_end_layout, which draws the engine's commands in order and scales the
 * items of zoomed elements. Texts, paints and custom data travel through the engine by pointer, so
 * the frame stores that hold them may be rewound once the commands have been drawn, not before.
 * Clicks, keys and the wheel are answered from one shared input record and the engine's hit tests.
 * Everything works on a single unlocked Kit object, so the calls belong on one thread.
 */
#include "port/front/port_ui_kit.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>

#include "platform/clock.h"
#include "platform/code_place.h"
#include "port/base/port_front_log.h"
#include "port/front/port_fonts.h"

namespace {

// Two clicks on one element closer than this are a double click.
constexpr uint64_t kDoubleClickMs = 450;
// One whole wheel step in the units of the input's wheel value; smaller movements add up in
// wheelLeft.
constexpr int32_t  kWheelNotch    = 120;

// A zoom requested while elements are still being declared. Its box and found are filled in
// ui_end_layout, since the element has no final place before that.
struct ZoomRecord {
    uint32_t      id = 0;
    PortDrawZoom  zoom;
    PortLayoutBox box;
    bool          found = false;
};

// A frame store: entries in a deque, whose addresses hold while more are added; emptying only rewinds the
// count, so the next frame reuses the entries (and a string its capacity).
template <typename T>
struct FrameStore {
    std::deque<T> entries;
    size_t        used = 0;
    // Hands out the next entry with whatever an earlier frame left in it, so the caller must
    // overwrite all of it.
    T&            next() {
                   if (used == entries.size()) {
                       entries.emplace_back();
        }
                   return entries[used++];
    }
};

struct Kit {
    PortLayoutContext*       context    = nullptr;
    char*                    arena      = nullptr;  // allocated once, kept for the program's life
    bool                     failed     = false;
    // Elements opened and not yet closed. It cannot go below 0, because ui_close returns early
    // there; ui_layout_reset sets it back, a new frame does not.
    int32_t                  openCount  = 0;
    // The element the left button went down on, 0 for none. It outlives the frame of the press so
    // that a later release can be matched to it.
    uint32_t                 pressedId  = 0;
    // The last click that can still be the first half of a double click; 0 once a double click has
    // used it up.
    uint32_t                 clickId    = 0;
    uint64_t                 clickMs    = 0;
    // The part of a notch not yet paid out as a step, between -119 and 119.
    int32_t                  wheelLeft  = 0;
    bool                     held       = false;
    bool                     enterTaken = false;  // a field answered the frame's Enter in this pass
    uint64_t                 passes     = 0;      // layout passes begun, for what a pass asks to tie to it
    // Return addresses of surplus ui_close calls already logged, so that a fault repeated every
    // frame fills one log line, not thousands.
    std::vector<uintptr_t>   reportedPlaces;
    FrameStore<std::string>  strings;
    FrameStore<PortUiPaint>  paints;
    FrameStore<PortUiCustom> customs;
    std::vector<ZoomRecord>  zooms;
    PortLayoutCommands       lastCommands;
    PortColour               halo = {0, 0x78 / 255.0f, 1, 1};
    PortUiInput              input;
    PortUiLogListener        listener = nullptr;
    uint64_t (*clock)()               = nullptr;
};

Kit kit;

void kit_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Messages longer than the buffer are cut, and one that cannot be formatted is dropped. The
// listener gets a pointer to this local buffer, so it must copy the text to keep it.
void kit_log(const char* format, ...) {
    char    line[kFrontLogLineMost + 1];
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (n < 0) {
        return;
    }
    front_log("%s", line);
    if (kit.listener != nullptr) {
        kit.listener(line);
    }
}

// The engine's measuring callback. The settings already hold whole target pixels, the same font
// size and letter spacing that draw_text_command later draws with.
PortLayoutMeasured measure_with_fonts(const char* text, int32_t length, const PortUiTextSettings& settings,
                                      void*) {
    const PortTextSize size = ui_measure_text(text, length, settings.fontId, settings.fontSize,
                                              settings.letterSpacing, settings.lineHeight);
    return {size.width, size.height};
}

// Turns NaN, infinities and negative sizes into 0 before they reach any arithmetic.
float design(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

// Cuts off the fraction, so callers round first. The clamp to 65535 is needed because converting a
// larger float to uint16_t is undefined.
uint16_t pixels16(float v) {
    return std::isfinite(v) && v > 0 ? uint16_t(std::min(v, 65535.0f)) : 0;
}

// A border that was asked for stays visible at small scales: a width scaled to 0.4 rounds to 0 and
// is raised to 1 pixel. Zero, negative and non-finite widths give no border.
uint16_t border_width(float v) {
    if (!(v > 0) || !std::isfinite(v)) {
        return 0;
    }
    return pixels16(std::max(1.0f, std::round(ui_scaled(v))));
}

PortColour unit_colour(const PortUiColour& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void text_element(const char* text, int32_t font, float size, float letter_spacing, const PortColour& colour,
                  int32_t underline, float line_height, uint8_t wrap_mode, bool halo) {
    PortUiTextSettings s;
    // Packs two things into the one value that comes back with the draw command: the low 16 bits
    // hold the underline index plus one, with 0 for none, and bit 16 asks for the halo. Index 3
    // with a halo gives 0x10004. Index 0xFFFF is refused because adding one would spill into the
    // halo bit.
    s.userData = uint32_t(underline >= 0 && underline < 0xFFFF ? underline + 1 : 0) | (halo ? 1u << 16 : 0u);
    s.colour   = ui_colour(colour);
    s.fontId   = uint16_t(std::clamp(font, 0, 0xFFFF));
    size       = design(size);
    s.fontSize = pixels16(std::round(ui_scaled(size)));
    // Letter spacing is a fraction of the font size: size 20 with 0.05 is 1 unit before scaling. A
    // negative spacing ends as 0 in pixels16.
    s.letterSpacing =
        pixels16(std::round(ui_scaled(size * (std::isfinite(letter_spacing) ? letter_spacing : 0))));
    // The line height is a multiple of the font size, so 1.5 at size 20 asks for 30 units before
    // scaling; 0 is passed on when none was given.
    s.lineHeight = line_height > 0 && std::isfinite(line_height)
                       ? pixels16(std::round(ui_scaled(size * line_height)))
                       : 0;
    s.wrapMode   = wrap_mode;
    layout_text(text != nullptr ? text : "", -1, s);
}

// The top left radius serves for all four corners.
void draw_rectangle(const PortLayoutCommand& c) {
    const PortColour colour = unit_colour(c.colour);
    if (c.box.w > 0 && c.box.h > 0 && colour.a > 0) {
        draw_fill_rect(c.box.x, c.box.y, c.box.w, c.box.h, colour, c.radius.topLeft);
    }
}

// Equal widths with a radius become one rounded frame; any other border is built from up to four
// square-cornered strips.
void draw_border(const PortLayoutCommand& c) {
    const PortColour          colour = unit_colour(c.colour);
    const PortLayoutBox&      b      = c.box;
    const PortUiBorderWidths& w      = c.borderWidth;
    const float               r      = c.radius.topLeft;
    if (r > 0 && w.left == w.right && w.left == w.top && w.left == w.bottom) {
        if (b.w > 0 && b.h > 0 && colour.a > 0 && w.left > 0) {
            draw_frame_rect(b.x, b.y, b.w, b.h, colour, r, float(w.left));
        }
        return;
    }
    if (colour.a <= 0) {
        return;
    }
    const float L = w.left, R = w.right, T = w.top, B = w.bottom;
    // The side strips run between the top and bottom ones, so a translucent colour is not blended
    // twice in the corners. With height 100, top 2 and bottom 4 they are 94 high and start at y +
    // 2.
    const float side = b.h - T - B;
    if (b.w > 0 && T > 0) {
        draw_fill_rect(b.x, b.y, b.w, T, colour, 0);
    }
    if (b.w > 0 && B > 0) {
        draw_fill_rect(b.x, b.y + b.h - B, b.w, B, colour, 0);
    }
    if (L > 0 && side > 0) {
        draw_fill_rect(b.x, b.y + T, L, side, colour, 0);
    }
    if (R > 0 && side > 0) {
        draw_fill_rect(b.x + b.w - R, b.y + T, R, side, colour, 0);
    }
}

void draw_text_command(const PortLayoutCommand& c) {
    const PortUiTextSettings& s      = c.textSettings;
    const PortColour          colour = unit_colour(c.colour);
    const float               size   = float(s.fontSize);
    float                     ascent = 0, descent = 0, gap = 0;
    font_vmetrics(s.fontId, size, &ascent, &descent, &gap);
    // Centres the font's height in the box; descent is negative below the baseline. With box
    // height 30, ascent 16 and descent -4 the text is 20 high, 5 remain above it, and the baseline
    // lies at y + 21.
    const float baseline = c.box.y + (c.box.h - (ascent - descent)) / 2 + ascent;
    if ((s.userData >> 16) & 1) {
        // The halo: twelve copies around the text, the even ones at half the radius and stronger, so the
        // glow is dense near the letters and fades outwards.
        const float m = std::max(1.0f, 0.09f * size);
        // The copies sit 30 degrees apart and are drawn before the text, so the letters stay on
        // top. At size 20 the outer ones lie 1.8 pixels away and the inner ones 0.9; they carry no
        // underline.
        for (int i = 0; i < 12; ++i) {
            const float angle    = float(i) * 30.0f * float(M_PI) / 180.0f;
            const bool  even     = i % 2 == 0;
            const float distance = even ? m / 2 : m;
            PortColour  glow     = kit.halo;
            glow.a               = colour.a * kit.halo.a * (even ? 0.2f : 0.11f);
            draw_text(c.box.x + std::cos(angle) * distance, baseline + std::sin(angle) * distance, s.fontId,
                      size, float(s.letterSpacing), glow, c.text, c.textLength, -1);
        }
    }
    // Undoes the packing of text_element: a stored 0 becomes -1, no underline.
    const int32_t underline = int32_t(s.userData & 0xFFFF) - 1;
    draw_text(c.box.x, baseline, s.fontId, size, float(s.letterSpacing), colour, c.text, c.textLength,
              underline);
}

// The order matters: the frosted background goes down first, the colour tints it, and the painter
// draws over both. customData must point to a live PortUiCustom, such as one from ui_custom_paint.
void draw_custom(const PortLayoutCommand& c) {
    const auto*          custom = static_cast<const PortUiCustom*>(c.customData);
    const PortLayoutBox& b      = c.box;
    if (custom->frost > 0) {
        draw_frost_rect(b.x, b.y, b.w, b.h, c.radius.topLeft, custom->frost);
    }
    draw_rectangle(c);
    if (custom->painter != nullptr && custom->paint != nullptr) {
        custom->painter(b.x, b.y, b.w, b.h, *custom->paint);
    }
}

void draw_command(const PortLayoutCommand& c) {
    switch (c.kind) {
        case kLayoutRectangle:
            draw_rectangle(c);
            break;
        case kLayoutBorder:
            draw_border(c);
            break;
        case kLayoutText:
            draw_text_command(c);
            break;
        case kLayoutScissorStart:
            draw_push_clip(c.box.x, c.box.y, c.box.x + c.box.w, c.box.y + c.box.h);
            break;
        case kLayoutScissorEnd:
            draw_pop_clip();
            break;
        case kLayoutCustom:
            draw_custom(c);
            break;
        default:
            break;  // pictures are drawn by painters from the picture slots
    }
}

// The smallest found zoom box that holds the command's centre, edges included; the earlier on a tie.
const ZoomRecord* zoom_for(const PortLayoutCommand& c) {
    const float       cx = c.box.x + c.box.w / 2, cy = c.box.y + c.box.h / 2;
    const ZoomRecord* best = nullptr;
    for (const ZoomRecord& z : kit.zooms) {
        if (!z.found || cx < z.box.x || cy < z.box.y || cx > z.box.x + z.box.w || cy > z.box.y + z.box.h) {
            continue;
        }
        // Where zoomed elements are nested, the inner one wins and a command is scaled once, not
        // by both.
        if (best == nullptr || z.box.w * z.box.h < best->box.w * best->box.h) {
            best = &z;
        }
    }
    return best;
}

uint64_t click_time() {
    return kit.clock != nullptr ? kit.clock() : plat::tick_count_ms();
}

}  // namespace

// Rounds to a whole pixel, halves upwards: 3 at a factor of 1.5 is 4.5 and becomes 5.
float ui_px(float x) {
    return std::floor(x * ui_scale_factor() + 0.5f);
}

float ui_scale(float x) {
    return x * 0.9f;
}

float ui_font_size(float x) {
    return (x * 0.9f) * ui_scale_factor();
}

PortUiSizing ui_fixed(float v) {
    return {v, v, kUiSizeFixed};
}

PortUiSizing ui_fixed_units(float v) {
    return ui_fixed(ui_font_size(v));
}

// Gives 14 for 10 at a factor of 1.5, from 9 and then 13.5. There is no clamp as in pixels16, so v
// must not be negative and the result must fit 16 bits.
uint16_t ui_gap_px(float v) {
    return static_cast<uint16_t>(ui_px(ui_scale(v)));
}

PortUiSizing ui_grow() {
    return {0, 0, kUiSizeGrow};
}

PortUiSizing ui_fit_max(float v) {
    return {0, v, kUiSizeFit};
}

// The index tells apart elements that share a name, such as the rows of a list; a later lookup
// needs the same pair.
PortUiId ui_id(const char* name, uint32_t index) {
    return layout_hash_id(name != nullptr ? name : "", -1, index);
}

// A null name leaves the id unset, which suits elements that are not looked up afterwards.
PortUiElement ui_decl(const char* name, uint32_t index) {
    PortUiElement d{};
    if (name != nullptr) {
        d.id = ui_id(name, index);
    }
    return d;
}

// The offsets are passed on unscaled, so the caller supplies them in pixels.
PortUiElement ui_floating_decl(const char* name, uint32_t index, float offset_x, float offset_y,
                               int16_t z_index, uint8_t element_attach, uint8_t parent_attach) {
    PortUiElement d          = ui_decl(name, index);
    d.floating.offsetX       = offset_x;
    d.floating.offsetY       = offset_y;
    d.floating.zIndex        = z_index;
    d.floating.elementAttach = element_attach;
    d.floating.parentAttach  = parent_attach;
    d.floating.attachTo      = kUiAttachParent;
    return d;
}

// Takes design units, treats negative and non-finite values as 0 and rounds halves upwards.
PortUiPadding ui_padding(float left, float right, float top, float bottom) {
    auto px = [](float v) { return pixels16(std::floor(ui_scaled(design(v)) + 0.5f)); };
    return {px(left), px(right), px(top), px(bottom)};
}

PortUiBorder ui_border(const PortColour& colour, float left, float right, float top, float bottom) {
    PortUiBorder b;
    b.colour = ui_colour(colour);
    b.width  = {border_width(left), border_width(right), border_width(top), border_width(bottom), 0};
    return b;
}

// The layout side counts colours from 0 to 255 as floats. Nothing is rounded or clamped, so
// unit_colour can undo this: 0.5 becomes 127.5 and returns as 0.5.
PortUiColour ui_colour(const PortColour& colour) {
    return {colour.r * 255.0f, colour.g * 255.0f, colour.b * 255.0f, colour.a * 255.0f};
}

void ui_open(const PortUiElement& declaration) {
    ++kit.openCount;
    layout_open();
    layout_configure(declaration);
}

// Must stay out of line: inlined, the return address would no longer name the place of the surplus
// call. A close with nothing open is logged once per place and kept from the engine.
__attribute__((noinline)) void ui_close() {
    if (kit.openCount >= 1) {
        --kit.openCount;
        layout_close();
        return;
    }
    const auto place = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    if (std::find(kit.reportedPlaces.begin(), kit.reportedPlaces.end(), place) != kit.reportedPlaces.end()) {
        return;
    }
    kit.reportedPlaces.push_back(place);
    std::string file;
    uint64_t    offset = 0;
    if (plat::code_place(reinterpret_cast<const void*>(place), &file, &offset)) {
        kit_log("layout: a Close with nothing open, from %s+0x%llX", file.c_str(),
                static_cast<unsigned long long>(offset));
    } else {
        kit_log("layout: a Close with nothing open, from 0x%llX", static_cast<unsigned long long>(place));
    }
}

// Takes up the free width of its parent and so pushes the neighbours in a row apart.
void ui_spacer() {
    PortUiElement d{};
    d.layout.width = ui_grow();
    ui_open(d);
    ui_close();
}

// The text is not copied here, so a temporary string should go through ui_frame_string first, as
// ui_words does. The size is taken without the kit's 0.9 factor, which ui_words applies.
void ui_text(const char* text, int32_t font, float size, float letter_spacing, const PortColour& colour,
             int32_t underline, float line_height, uint8_t wrap_mode) {
    text_element(text, font, size, letter_spacing, colour, underline, line_height, wrap_mode, false);
}

void ui_words(const std::string& words, int32_t font, float size, const PortColour& colour,
              float letter_spacing, uint8_t wrap_mode, float line_height, int32_t underline) {
    ui_text(ui_frame_string(words), font, ui_scale(size), letter_spacing, colour, underline, line_height,
            wrap_mode);
}

// Returns the index of each row's first item. Widths 40, 50, 30 with a limit of 100 and a gap of
// 10: the second ends exactly at 100 and stays, the third would reach 140 and starts a row, giving
// 0 and 2. An item wider than the limit gets a row of its own, so no row is empty.
std::vector<int32_t> flow_into_rows(const std::vector<float>& widths, float greatest, float gap) {
    std::vector<int32_t> starts;
    float                running = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (starts.empty() || running + widths[i] > greatest) {
            starts.push_back(int32_t(i));
            running = 0;
        }
        running += gap + widths[i];
    }
    return starts;
}

// The widths, the limit and the gap must be in the same unit, since they are summed as they stand.
// chip is called once per index in ascending order and must close whatever it opens, or the next
// chip lands inside it.
void ui_chip_lines(const std::vector<float>& widths, float greatest, float gap,
                   const std::function<void(size_t)>& chip) {
    const std::vector<int32_t> starts  = flow_into_rows(widths, greatest, gap);
    const auto                 between = uint16_t(ui_px(ui_scale(gap)));
    PortUiElement              column  = ui_decl(nullptr, 0);
    column.layout.direction            = kUiTopToBottom;
    column.layout.childGap             = between;
    ui_open(column);
    for (size_t r = 0; r < starts.size(); ++r) {
        const size_t  end    = r + 1 < starts.size() ? size_t(starts[r + 1]) : widths.size();
        PortUiElement line   = ui_decl(nullptr, 0);
        line.layout.childGap = between;
        line.layout.alignY   = kUiAlignCentre;
        ui_open(line);
        for (size_t i = size_t(starts[r]); i < end; ++i) {
            chip(i);
        }
        ui_close();
    }
    ui_close();
}

void ui_text_halo(const char* text, int32_t font, float size, float letter_spacing, const PortColour& colour,
                  int32_t underline, float line_height, uint8_t wrap_mode) {
    text_element(text, font, size, letter_spacing, colour, underline, line_height, wrap_mode, true);
}

void ui_dialog_title(const char* text) {
    PortUiElement d{};
    d.layout.width  = ui_grow();
    d.layout.alignX = kUiAlignCentre;
    d.layout.alignY = kUiAlignCentre;
    ui_open(d);
    PortUiTextSettings s;
    s.colour        = {255, 255, 255, 255};
    s.fontId        = uint16_t(kFontWide);
    s.fontSize      = pixels16(std::round(ui_scaled(21.6f)));
    s.letterSpacing = pixels16(std::round(ui_scaled(0.864f)));
    layout_text(text != nullptr ? text : "", -1, s);
    ui_close();
}

// The copy keeps its address and content until ui_frame_stores_reset makes the entry available
// again, so the pointer may be used for the whole frame.
const char* ui_frame_string(std::string_view text) {
    std::string& s = kit.strings.next();
    s.assign(text.data(), text.size());
    return s.c_str();
}

// Both records are overwritten whole, so nothing of an earlier frame shows through. The result
// points to the paint in its own store, and both last until the stores are reset.
PortUiCustom* ui_custom_paint(PortUiPainter painter, const PortUiStyle& style, float value, uint32_t flags) {
    PortUiPaint& paint = kit.paints.next();
    paint              = {style, value, flags};
    PortUiCustom& data = kit.customs.next();
    data               = {0, 0, painter, &paint};
    return &data;
}

// An id of 0 means no element and is ignored. The zoom holds for this frame and must be requested
// again in the next.
void ui_zoom_element(PortUiId id, const PortDrawZoom& zoom) {
    if (id.id != 0) {
        kit.zooms.push_back({id.id, zoom, {}, false});
    }
}

// Counts calls of ui_begin_frame, including those where no layout could be created, so a caller
// can tell whether something belongs to the current pass.
uint64_t ui_layout_pass() {
    return kit.passes;
}

void ui_begin_frame(float pointer_x, float pointer_y, bool pointer_down) {
    ++kit.passes;
    kit.enterTaken   = false;
    kit.held         = pointer_down;
    kit.lastCommands = {};
    // The context is created on the first frame. After a failure this is not tried again: later
    // frames return early and pointer queries answer false.
    if (kit.context == nullptr && !kit.failed) {
        const size_t bytes = layout_memory_size();
        kit.arena          = new (std::nothrow) char[bytes];
        kit.context        = kit.arena != nullptr
                                 ? layout_create(kit.arena, bytes, float(ui_screen_width()),
                                                 float(ui_screen_height()), &ui_layout_error, nullptr)
                                 : nullptr;
        if (kit.context == nullptr) {
            kit.failed = true;
            kit_log("layout: no memory for the layout's %zu bytes: the front end lays nothing out", bytes);
            return;
        }
        layout_make_current(kit.context);
        layout_set_measurer(&measure_with_fonts, nullptr);
    }
    if (kit.context == nullptr) {
        return;
    }
    layout_make_current(kit.context);
    // Set again in each frame before the layout begins, so that a resized window takes effect at
    // once.
    layout_set_size(float(ui_screen_width()), float(ui_screen_height()));
    layout_set_pointer(pointer_x, pointer_y, pointer_down);
    // Screens scroll through their own child offsets (ui_wheel_scroll), so the engine's scrolling stays put.
    layout_update_scroll(0, 0);
    layout_begin();
}

void ui_end_layout() {
    if (kit.context == nullptr) {
        // Without this the requests would pile up, frame after frame, while there is no layout.
        kit.zooms.clear();
        return;
    }
    layout_make_current(kit.context);
    const PortLayoutCommands commands = layout_end();
    kit.lastCommands                  = commands;
    // Element boxes are settled once layout_end has run, and zoom_for needs them before the first
    // command is drawn.
    for (ZoomRecord& z : kit.zooms) {
        const PortLayoutElementData data = layout_element_data(z.id);
        z.found                          = data.found;
        z.box                            = data.box;
    }
    for (int32_t i = 0; i < commands.count; ++i) {
        const PortLayoutCommand& c     = commands.items[i];
        const ZoomRecord*        zoom  = zoom_for(c);
        int32_t                  first = 0;
        // Notes where the draw list stands before the command, so that draw_scale_items below
        // touches the items this command adds and none drawn earlier.
        draw_items(&first);
        draw_command(c);
        if (zoom != nullptr) {
            PortDrawZoom z = zoom->zoom;
            z.box[0]       = zoom->box.x;
            z.box[1]       = zoom->box.y;
            z.box[2]       = zoom->box.w;
            z.box[3]       = zoom->box.h;
            draw_scale_items(z, first);
        }
    }
    kit.zooms.clear();
}

// Empty from ui_begin_frame until ui_end_layout. The commands can point into the frame stores, so
// read them before the stores are reset.
PortLayoutCommands ui_last_commands() {
    return kit.lastCommands;
}

// Also forgets the reported places, so a surplus close is logged again after a reset.
void ui_layout_reset() {
    kit.openCount = 0;
    kit.reportedPlaces.clear();
}

void ui_layout_leak_check(const char* screen) {
    if (kit.openCount != 0) {
        kit_log("layout: %s left %d element%s open", screen != nullptr ? screen : "", kit.openCount,
                kit.openCount == 1 ? "" : "s");
    }
}

int32_t ui_open_count() {
    return kit.openCount;
}

// The length bounds the print, so the text need not end in a null character.
void ui_layout_error(const char* text, int32_t length, void*) {
    SDL_Log("clay: %.*s", length, text);
    kit_log("clay: %.*s", length, text);
}

// The colour is read when the text is drawn in ui_end_layout, not when it is declared, so the last
// one set before that applies to all halos of the frame.
void ui_set_halo_colour(const PortColour& colour) {
    kit.halo = colour;
}

// Call it after the last frame's commands are drawn and the new input is filled in, but before the
// first ui_clicked, because it reads leftPressed to drop the old press. The entries keep their
// memory for reuse.
void ui_frame_stores_reset() {
    kit.strings.used = 0;
    kit.paints.used  = 0;
    kit.customs.used = 0;
    // A new press forgets where the one before began, so a release can only finish this frame's press.
    if (kit.input.leftPressed) {
        kit.pressedId = 0;
    }
}

void set_ui_log_listener(PortUiLogListener listener) {
    kit.listener = listener;
}

PortUiInput& ui_frame_input() {
    return kit.input;
}

// Notes how much text had been typed before each backspace, so a field can replay both in order:
// typing ab, backspace, c records position 2.
void ui_press_key(int32_t key) {
    PortUiInput& in = ui_frame_input();
    in.keys.push_back(key);
    if (key == kUiKeyBackspace) {
        in.backspaceAt.push_back(in.typed.size());
    }
}

bool ui_pointer_over(PortUiId id) {
    if (kit.context == nullptr) {
        return false;
    }
    layout_make_current(kit.context);
    return layout_pointer_over(id.id);
}

// Must be asked in the frame of the press too, since that is where the press is remembered. A
// click needs press and release over the same element; dragging off and letting go gives none. Of
// overlapping elements, the one asked last holds the press for a release in a later frame.
bool ui_clicked(PortUiId id) {
    const bool over = ui_pointer_over(id);
    if (kit.input.leftPressed && over) {
        kit.pressedId = id.id;
    }
    return kit.input.leftReleased && id.id != 0 && kit.pressedId == id.id && over;
}

bool ui_pointer_held() {
    return kit.held;
}

// Keeps its value after the release, until the next press clears or replaces it.
uint32_t ui_pressed_id() {
    return kit.pressedId;
}

// Call it once per click, because each call records one. Clicks at 1000 and 1300 ms are a double
// click; a third at 1500 starts anew, as the id was cleared. Exactly 450 ms apart is too late.
bool ui_double_click(PortUiId id) {
    const uint64_t now    = click_time();
    const bool     second = id.id != 0 && id.id == kit.clickId && now - kit.clickMs < kDoubleClickMs;
    kit.clickMs           = now;
    kit.clickId           = second ? 0 : id.id;
    return second;
}

bool ui_key_pressed(int32_t key) {
    return std::find(kit.input.keys.begin(), kit.input.keys.end(), key) != kit.input.keys.end();
}

// Lets one field answer Enter in a pass. The key stays in the list, so ui_key_pressed still
// reports it, and the next ui_begin_frame allows it to be taken again.
bool ui_take_enter() {
    if (kit.enterTaken || !ui_key_pressed(kUiKeyEnter)) {
        return false;
    }
    kit.enterTaken = true;
    return true;
}

// A positive wheel gives a negative offset: 120 with a step of 40 yields -40, and half a notch
// -20.
float ui_wheel_scroll(bool hovered, float step) {
    return hovered ? -(float(kit.input.wheel) / float(kWheelNotch)) * step : 0;
}

int32_t ui_wheel_steps(bool hovered, int32_t sign) {
    if (!hovered || kit.input.wheel == 0) {
        return 0;
    }
    // Collects partial notches: with sign 1 and a wheel of -90 the first call gives 0 steps and
    // keeps 90, the second reaches 180, gives 1 and keeps 60. The 64-bit arithmetic prevents
    // overflow. One remainder is shared by all callers.
    const int64_t d     = int64_t(kit.wheelLeft) - int64_t(sign) * int64_t(kit.input.wheel);
    const int64_t steps = d / kWheelNotch;
    kit.wheelLeft       = int32_t(d - steps * kWheelNotch);
    return int32_t(steps);
}

float ui_fit_text_size(const PortUiElement& declaration, const char* text, int32_t font, float size,
                       float letter_spacing, float padding, float extra) {
    float width = 0;
    if (declaration.layout.width.kind == kUiSizeFixed) {
        width = declaration.layout.width.min;
    } else {
        // An element without a fixed width is judged by the box the layout knows for its id; until
        // there is one, the text keeps its full size.
        const PortLayoutElementData data = ui_element_box(declaration.id);
        if (!data.found) {
            return size;
        }
        width = data.box.w;
    }
    // padding is in design units and counts on both sides, whereas extra is already in pixels. The
    // widths below are measured with the rounding of text_element, so the test matches the size
    // drawn. Size 20 tries 19, then 18.05, and stops at 12 even if the text is still too wide.
    const float available = width - 2 * ui_scaled(padding) - extra;
    const float floor     = size * 0.6f;
    float       fitted    = size;
    // Steps of 5 %, the last one held at the floor so that a long label never drops below 60 %.
    while (fitted > floor &&
           text_width(font, std::round(ui_scaled(fitted)), std::round(ui_scaled(fitted * letter_spacing)),
                      text, -1) > available) {
        fitted = std::max(floor, fitted * 0.95f);
    }
    return fitted;
}

PortLayoutElementData ui_element_box(PortUiId id) {
    if (kit.context == nullptr) {
        return {};
    }
    layout_make_current(kit.context);
    return layout_element_data(id.id);
}

// The same clock that ui_double_click uses, including a replacement set below.
uint64_t ui_clock_ms() {
    return click_time();
}

// Null brings back the platform's tick count. The clock should not run backwards: the unsigned
// difference would become huge and no double click would be seen.
void set_ui_click_clock(uint64_t (*clock)()) {
    kit.clock = clock;
}
