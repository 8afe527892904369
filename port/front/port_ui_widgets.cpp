/*
 * Builds the front end's basic controls as layout elements, paints their looks, and shortens,
 * searches and splits the texts around them. A widget works in two stages: during the layout pass
 * it reads hover and click from the previous layout, opens its element with a painter and a paint
 * record attached, adds its text and closes it. The painter runs later with the pixel box the
 * layout found, so whatever it needs must already be in that record or in the theme palette.
 * Nothing is kept here between frames: checked states, edited strings and focus belong to the
 * caller.
 */
#include "port/front/port_ui_widgets.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>

#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"

namespace {

const char* const kEllipsis = "\xE2\x80\xA6";

// Turns a design size into pixels, for painters and fixed element sizes. Sizes handed to
// ui_padding, ui_border or ui_text stay in design units, because those scale by themselves and a
// second scaling would distort them.
float s(float design) {
    return ui_scaled(design);
}

// Multiplies the alpha instead of replacing it, so a colour the theme makes fully transparent
// stays so. It works on a copy and leaves the palette untouched.
PortColour with_alpha(PortColour c, float alpha) {
    c.a *= alpha;
    return c;
}

bool is_continuation(char c) {
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// The code point of the character at i (a stray byte stands for itself) and the byte after it.
uint32_t next_code_point(std::string_view text, size_t* i) {
    // *i must be below the text's size, as the first byte is read unchecked. Example: the bytes C3
    // A9 give 0x03 from the lead, then 3 << 6 | 0x29 = 233, and *i moves on by 2.
    const uint8_t lead = static_cast<uint8_t>(text[*i]);
    int32_t       more = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t      cp = more == 3 ? lead & 0x07u : more == 2 ? lead & 0x0Fu : more == 1 ? lead & 0x1Fu : lead;
    size_t        at = *i + 1;
    for (; more > 0 && at < text.size() && is_continuation(text[at]); --more, ++at) {
        cp = cp << 6 | (static_cast<uint8_t>(text[at]) & 0x3Fu);
    }
    // The sequence broke off before all its continuation bytes came. Falling back to the single
    // lead byte still moves on by one, so loops over damaged text come to an end.
    if (more > 0) {
        cp = lead;
        at = *i + 1;
    }
    *i = at;
    return cp;
}

// Zero, negative values and the space all mean that the widget has no hotkey.
bool has_hotkey(int32_t hotkey) {
    return hotkey > 0 && hotkey != ' ';
}

// The label's text element: the hotkey underlined only when the widget is enabled.
void label(const std::string& text, int32_t font, float size, float letter_spacing, const PortColour& colour,
           int32_t hotkey, bool enabled) {
    // The index counts characters, not bytes; -1 underlines nothing, which is also the result when
    // the letter isn't in the text.
    const int32_t underline = enabled && has_hotkey(hotkey) ? hotkey_index(text, hotkey) : -1;
    // The layout keeps only a pointer until the frame is drawn, while callers pass strings that
    // die when the widget returns; hence the frame's own copy.
    ui_text(ui_frame_string(text), font, size, letter_spacing, colour, underline, 0, kUiWrapNever);
}

// Disabled is tested first, so a disabled primary button looks the same as a disabled secondary
// one.
const PortThemeStyleColours& button_look(bool primary, bool hovered, bool enabled) {
    const PortThemePalette& p = theme_palette();
    if (!enabled) {
        return p.disabled;
    }
    if (primary) {
        return hovered ? p.buttonPrimaryHovered : p.buttonPrimary;
    }
    return hovered ? p.buttonSecondaryHovered : p.buttonSecondary;
}

// The small buttons' shared body; the wide one sets its size and border before.
bool small_button(PortUiElement declaration, const char* text, int32_t hotkey, bool enabled) {
    const PortThemePalette& p         = theme_palette();
    // Both questions are answered from the last finished layout, so they can be asked before the
    // element is opened. A disabled button skips the click test altogether and so never takes the
    // frame's press.
    const bool              hovered   = enabled && ui_pointer_over(declaration.id);
    const bool              clicked   = enabled && ui_clicked(declaration.id);
    const float             pad       = 19.8f;
    declaration.layout.alignX         = kUiAlignCentre;
    declaration.layout.alignY         = kUiAlignCentre;
    declaration.layout.padding        = ui_padding(pad, pad, 0, 0);
    const PortThemeStyleColours& look = !enabled  ? p.disabled
                                        : hovered ? p.smallButtonHovered
                                                  : p.smallButton;
    declaration.customData            = ui_custom_paint(&paint_button, ui_style(look, enabled ? 3 : 6), 0, 0);
    ui_open(declaration);
    const std::string shown = text != nullptr ? text : "";
    // The same pad goes to the layout padding and to the fit, so the measured room is the room the
    // text really gets. The size may shrink from 14.4 to 60 %, which is 8.64; in the first frame,
    // without a fixed width, there is no box to measure against and it stays at 14.4.
    const float       size  = ui_fit_text_size(declaration, shown.c_str(), kFontText, 14.4f, 0, pad, 0);
    label(shown, kFontText, size, 0,
          !enabled  ? p.labelDisabled
          : hovered ? p.labelHovered
                    : p.labelSmall,
          hotkey, enabled);
    ui_close();
    return clicked;
}

void bar(float x, float y, float w, float h, const PortColour& colour, float radius) {
    draw_fill_rect(x, y, w, h, colour, radius);
}

// Two strokes meeting at a tip on the side the sign of depth gives: positive points down, negative
// up. The glow goes first at twice the mark's thickness, so it shows as a rim around the mark.
void chevron(float cx, float cy, float depth, const PortColour& glow, const PortColour& mark) {
    const float dx = s(5.4f);
    for (int pass = 0; pass < 2; ++pass) {
        const PortColour& c = pass == 0 ? glow : mark;
        const float       t = pass == 0 ? s(5.4f) : s(2.7f);
        draw_line(cx - dx, cy - depth, cx, cy + depth, c, t);
        draw_line(cx, cy + depth, cx + dx, cy - depth, c, t);
    }
}

void grip(float centre, float edge, const PortThemePalette& p) {
    bar(centre - s(59.4f), edge - s(2.7f), s(118.8f), s(9.9f), with_alpha(p.glow, 0.35f), s(4.5f));
    bar(centre - s(52.2f), edge, s(104.4f), s(4.5f), p.cardGrip, s(0.9f));
}

}  // namespace

// The values must stand in the order of PortUiStyle's fields: five of them have the same type, so
// a swap would compile and merely show the wrong colours.
PortUiStyle ui_style(const PortThemeStyleColours& colours, float radius) {
    return {colours.faceTop, colours.faceBottom, colours.border, colours.baseLine, colours.glow, radius};
}

// --- widgets
// -------------------------------------------------------------------------------------------------

bool ui_button(PortUiElement declaration, const char* text, int32_t hotkey, bool primary, bool enabled) {
    // Returns true in the frame the click completes. The hotkey is only underlined here; acting on
    // the key is left to the caller.
    const PortThemePalette& p       = theme_palette();
    const bool              hovered = enabled && ui_pointer_over(declaration.id);
    const bool              clicked = enabled && ui_clicked(declaration.id);
    const float             pad     = 21.6f;
    declaration.layout.alignX       = kUiAlignCentre;
    declaration.layout.alignY       = kUiAlignCentre;
    declaration.layout.padding      = ui_padding(pad, pad, 0, 0);
    declaration.customData =
        ui_custom_paint(&paint_button, ui_style(button_look(primary, hovered, enabled), 6), 0, 0);
    ui_open(declaration);
    // The capitals are made before measuring, since they are usually wider than the text as given.
    // Font, letter spacing and string must be the same in the fit and in the label, or the chosen
    // size would not match what is drawn.
    const std::string upper  = utf8_upper(text != nullptr ? text : "");
    const float       size   = ui_fit_text_size(declaration, upper.c_str(), kFontWide, 15.3f, 0.04f, pad, 0);
    const PortColour& colour = !enabled  ? p.labelDisabled
                               : hovered ? p.labelHovered
                               : primary ? p.labelPrimary
                                         : p.labelSecondary;
    label(upper, kFontWide, size, 0.04f, colour, hotkey, enabled);
    ui_close();
    return clicked;
}

bool ui_small_button(PortUiElement declaration, const char* text, int32_t hotkey, bool enabled) {
    return small_button(declaration, text, hotkey, enabled);
}

// Overrides the caller's width and height, and its border too when highlighted. It has no disabled
// state: the shared body is always called as enabled.
bool ui_small_button_wide(PortUiElement declaration, const char* text, int32_t hotkey, bool highlighted) {
    declaration.layout.width  = {ui_px(153), 0, kUiSizeFit};
    declaration.layout.height = ui_fixed(s(37.8f));
    if (highlighted) {
        declaration.border = ui_border(theme_palette().highlight, 1.8f, 1.8f, 1.8f, 1.8f);
    }
    return small_button(declaration, text, hotkey, true);
}

// The hit test uses the row's id, so a click on the label counts as much as one on the box. The
// return value only reports the click; the caller flips its own state and passes it back as
// checked.
bool ui_checkbox(PortUiElement declaration, const char* text, int32_t hotkey, bool checked, bool enabled) {
    const PortThemePalette& p       = theme_palette();
    const bool              hovered = enabled && ui_pointer_over(declaration.id);
    const bool              clicked = enabled && ui_clicked(declaration.id);
    declaration.layout.height       = ui_fixed(ui_px(36));
    declaration.layout.alignY       = kUiAlignCentre;
    declaration.layout.childGap     = uint16_t(ui_px(10.8f));
    ui_open(declaration);
    PortUiElement box = ui_decl(nullptr, 0);
    box.layout.width  = ui_fixed(s(23.4f));
    box.layout.height = ui_fixed(s(23.4f));
    const uint32_t flags =
        (checked ? kPaintChecked : 0) | (hovered ? kPaintHovered : 0) | (enabled ? 0 : kPaintDisabled);
    // paint_check reads nothing but the flags and takes its colours and corner radius from the
    // theme and its own constants, so the style given here has no effect on the look.
    box.customData = ui_custom_paint(&paint_check, ui_style(p.disabled, 5.4f), 0, flags);
    // Opened and closed at once because the box has no children. It must happen while the row is
    // open, and before the label, to stand to the label's left.
    ui_open(box);
    ui_close();
    label(text != nullptr ? text : "", kFontBold, 14.4f, 0, enabled ? p.labelCheck : p.labelDisabled, hotkey,
          enabled);
    ui_close();
    return clicked;
}

// Edits the caller's string in place and returns true when this field took the frame's Enter. The
// limit counts bytes, not characters. Without focus the field only shows the text and leaves the
// typed input alone.
bool ui_text_field(PortUiElement declaration, std::string& text, size_t max_bytes, const char* placeholder,
                   bool focused) {
    const PortThemePalette& p = theme_palette();
    if (focused) {
        PortUiInput&     in           = ui_frame_input();
        // A view into the frame's input, so in.typed must not be cleared until the last
        // append_typed below has run.
        std::string_view typed        = in.typed;
        // Both ends must lie on character boundaries, as next_code_point may read beyond `to`. A
        // character that doesn't fit is skipped and the rest still tried: with a maximum of 4 and
        // 3 bytes held, a two-byte character is dropped but a following "d" goes in.
        const auto       append_typed = [&](size_t from, size_t to) {
            for (size_t i = from; i < to;) {
                const size_t start = i;
                next_code_point(typed, &i);
                // Whole characters only, so the field never holds half of one and never passes its maximum.
                if (text.size() + (i - start) <= max_bytes) {
                    text.append(typed.substr(start, i - start));
                }
            }
        };
        // Example: the bytes 61 C3 A9 step back from 3 to 2 over the continuation byte, and the
        // resize to 1 drops the lead too. An empty text stays empty.
        const auto take_back = [&text] {
            size_t end = text.size();
            while (end > 0 && is_continuation(text[end - 1])) {
                --end;
            }
            // A lead byte with its continuation bytes goes as one; a lone continuation run goes whole.
            text.resize(end > 0 ? end - 1 : 0);
        };
        // Each Backspace of the frame takes one character where it fell among the typed ones: a slow frame
        // that gathers two presses must not lose one, nor take back a character typed after it.
        const auto presses = static_cast<size_t>(std::count(in.keys.begin(), in.keys.end(), kUiKeyBackspace));
        // Presses whose places were not kept (keys put in by another path) count after the typed text.
        const bool placed = in.backspaceAt.size() == presses;
        size_t     done   = 0;
        for (size_t i = 0; i < presses; ++i) {
            // The lower bound keeps places from running backwards, so nothing is appended twice;
            // the upper one keeps them within the typed bytes. Example: the field holds "x", "abc"
            // was typed and both Backspaces fell at 1. "a" is appended, two characters are taken
            // back, and then "bc" is appended, leaving "bc".
            const size_t at = std::clamp(placed ? in.backspaceAt[i] : typed.size(), done, typed.size());
            append_typed(done, at);
            done = at;
            take_back();
        }
        append_typed(done, typed.size());
        // The input is used up here, so another focused field later in the same pass doesn't get
        // the same characters. Only Backspace leaves the keys; the others stay for later readers.
        in.typed.clear();
        in.backspaceAt.clear();
        in.keys.erase(std::remove(in.keys.begin(), in.keys.end(), kUiKeyBackspace), in.keys.end());
    }
    // Asked after the typed text is applied, so a frame holding both characters and Enter reports
    // a complete text. Without focus the Enter isn't asked for and stays available to others.
    const bool entered         = focused && ui_take_enter();
    declaration.layout.alignY  = kUiAlignCentre;
    declaration.layout.padding = ui_padding(14.4f, 14.4f, 0, 0);
    declaration.customData =
        ui_custom_paint(&paint_text_field, ui_style(p.disabled, 3.6f), 0, focused ? kPaintFocused : 0);
    ui_open(declaration);
    if (text.empty()) {
        ui_text(ui_frame_string(placeholder != nullptr ? placeholder : ""), kFontText, 16.2f, 0,
                p.labelDisabled, -1, 0, kUiWrapNever);
    } else {
        ui_text(ui_frame_string(text), kFontText, 16.2f, 0, p.fieldText, -1, 0, kUiWrapNever);
    }
    // Shown for 530 ms and hidden for 530 ms: at 1000 ms the quotient is 1 and the caret is off,
    // at 1100 ms it is 2 and on. As the element after the text, it stands at the text's end, or
    // after the placeholder while the field is empty.
    if (focused && (ui_clock_ms() / 530) % 2 == 0) {
        PortUiElement caret    = ui_decl(nullptr, 0);
        // The floor of one pixel keeps the caret visible in small windows.
        caret.layout.width     = ui_fixed(std::max(1.0f, s(1.8f)));
        caret.layout.height    = ui_fixed(s(21.6f));
        caret.backgroundColour = ui_colour(p.caret);
        ui_open(caret);
        ui_close();
    }
    ui_close();
    return entered;
}

// --- painters
// ------------------------------------------------------------------------------------------------

void paint_button(float x, float y, float w, float h, const PortUiPaint& paint) {
    // Layers go from back to front: glow, face, base line, inner line, border, chevrons. Later
    // ones cover earlier ones, so the order is part of the look.
    const PortUiStyle& st = paint.style;
    const float        r  = s(st.radius * 0.9f);
    if (st.glow.a > 0) {
        const float g = s(2.7f);
        // The ring lies outside the box, and its radius grows by the same amount so that its
        // corners run parallel to the button's.
        draw_frame_rect(x - g, y - g, w + 2 * g, h + 2 * g, st.glow, r + g, g);
    }
    draw_gradient_rect(x, y, w, h, st.faceTop, st.faceBottom, false, r);
    // The line's lower edge ends 5.4 - 3.6 = 1.8 design units above the bottom, exactly where the
    // border's inner edge will be.
    bar(x + s(1.8f), y + h - s(5.4f), w - s(3.6f), s(3.6f), st.baseLine, s(0.9f));
    const float in = s(1.8f);
    // Set in by the border's thickness. A style radius of 1 would give 0.9 - 1.8, a negative
    // corner, so it is held at 0.
    draw_frame_rect(x + in, y + in, w - 2 * in, h - 2 * in, theme_palette().buttonInnerLine,
                    std::max(0.0f, r - in), in);
    draw_frame_rect(x, y, w, h, st.border, r, s(1.8f));
    if ((paint.flags & (kPaintChevronsDown | kPaintChevronsUp)) != 0) {
        // With both chevron flags set, down wins.
        const bool        up     = (paint.flags & kPaintChevronsDown) == 0;
        const float       sign   = up ? -1.0f : 1.0f;
        const float       cx     = x + w - s(22.05f);
        const float       middle = y + h / 2;
        const PortColour  glow   = with_alpha(theme_palette().glow, 0.5f);
        const PortColour& mark   = theme_palette().chevron;
        // For down, the centres lie 4.5 above and 2.7 below the middle, 7.2 apart. For up, the
        // sign mirrors both the offsets and the depth, so one pair of calls serves both
        // directions.
        chevron(cx, middle - sign * s(4.5f), sign * s(2.7f), glow, mark);
        chevron(cx, middle + sign * s(2.7f), sign * s(2.7f), glow, mark);
    }
}

// Uses the style's face, border, glow and radius; the base line colour, the value and the flags
// are ignored.
void paint_panel(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortUiStyle& st = paint.style;
    const float        r  = s(st.radius * 0.9f);
    const float        t  = s(1.8f);
    if (st.glow.a > 0) {
        draw_frame_rect(x - t, y - t, w + 2 * t, h + 2 * t, st.glow, r + t, t);
    }
    draw_gradient_rect(x, y, w, h, st.faceTop, st.faceBottom, false, r);
    draw_frame_rect(x, y, w, h, st.border, r, t);
}

void paint_check(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p        = theme_palette();
    const bool              checked  = (paint.flags & kPaintChecked) != 0;
    const bool              hovered  = (paint.flags & kPaintHovered) != 0;
    const bool              round    = (paint.flags & kPaintRound) != 0;
    const bool              disabled = (paint.flags & kPaintDisabled) != 0;
    // Half the shorter side makes a square box a full circle.
    const float             r        = round ? std::min(w, h) / 2 : s(5.4f);
    const float             t        = s(1.8f);
    draw_frame_rect(x - t, y - t, w + 2 * t, h + 2 * t, p.checkRing, r + t, t);
    // Hover changes the fill only while unchecked; on a checked box it shows in the border alone,
    // so the mark keeps its usual ground.
    if (hovered && !checked) {
        draw_fill_rect(x, y, w, h, p.checkHoverFill, r);
    } else {
        draw_gradient_rect(x, y, w, h, p.checkFaceTop, p.checkFaceBottom, false, r);
    }
    draw_frame_rect(x, y, w, h,
                    disabled  ? p.labelDisabled
                    : hovered ? p.checkBorderHovered
                              : p.checkBorder,
                    r, t);
    if (!checked) {
        return;
    }
    const PortColour& mark = disabled ? p.labelDisabled : p.checkMark;
    if (round) {
        const float cx = x + w / 2, cy = y + h / 2;
        if (!disabled) {
            // Sizes are shares of the box's width: in a 20 pixel box the glow is 13.6 across and
            // the dot 8, both about the centre.
            const float g = 0.68f * w;
            draw_fill_rect(cx - g / 2, cy - g / 2, g, g, with_alpha(p.glow, 0.8f), g / 2);
        }
        const float d = 0.4f * w;
        draw_fill_rect(cx - d / 2, cy - d / 2, d, d, mark, d / 2);
        return;
    }
    // The tick's three points as shares of the box. For 20 x 20 pixels they are (4.8, 10.4), (8.6,
    // 14.4) and (15.2, 5.2): down to the low corner, then up to the right.
    const float xs[3] = {x + 0.24f * w, x + 0.43f * w, x + 0.76f * w};
    const float ys[3] = {y + 0.52f * h, y + 0.72f * h, y + 0.26f * h};
    // Pass 0 is the wide glow and pass 1 the mark over it; a disabled box starts at 1 and gets no
    // glow.
    for (int pass = disabled ? 1 : 0; pass < 2; ++pass) {
        const PortColour colour    = pass == 0 ? with_alpha(p.glow, 0.55f) : mark;
        const float      thickness = pass == 0 ? s(7.2f) : s(2.7f);
        draw_line(xs[0], ys[0], xs[1], ys[1], colour, thickness);
        draw_line(xs[1], ys[1], xs[2], ys[2], colour, thickness);
    }
}

// Only the focus flag is read from the paint record; colours come from the theme. The focus ring's
// radius of 6.3 is the field's 3.6 plus the ring's 2.7, so the corners stay parallel.
void paint_text_field(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p       = theme_palette();
    const bool              focused = (paint.flags & kPaintFocused) != 0;
    draw_fill_rect(x, y, w, h, p.fieldFill, s(3.6f));
    if (focused) {
        const float g = s(2.7f);
        draw_frame_rect(x - g, y - g, w + 2 * g, h + 2 * g, with_alpha(p.glow, 0.35f), s(6.3f), g);
    }
    draw_frame_rect(x, y, w, h, focused ? p.fieldBorderFocused : p.fieldBorder, s(3.6f), s(1.8f));
}

// The radius is half the width, which gives round ends to a box at least as tall as it is wide.
// Any flag at all selects the "on" border.
void paint_pill(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    draw_fill_rect(x, y, w, h, p.pillFill, w / 2);
    draw_frame_rect(x, y, w, h, paint.flags != 0 ? p.pillBorderOn : p.pillBorder, w / 2, s(1.8f));
}

// All heights are fixed offsets from y, and h is not used: the knob ends 8.1 + 20.7 = 28.8 design
// units below y, so the element should be given at least that height.
void paint_slider(float x, float y, float w, float h, const PortUiPaint& paint) {
    (void)h;
    const PortThemePalette& p        = theme_palette();
    const bool              active   = (paint.flags & kPaintActive) != 0;
    const bool              disabled = (paint.flags & kPaintSliderOff) != 0;
    // Clamping would let a NaN through and spoil every position derived from it, so values that
    // aren't finite count as 0.
    const float             value = std::isfinite(paint.value) ? std::clamp(paint.value, 0.0f, 1.0f) : 0.0f;
    const float             track = y + s(10.8f);
    if (!disabled) {
        bar(x - s(0.9f), track - s(0.9f), w + s(1.8f), s(8.1f), p.sliderShadow, s(1.8f));
    }
    bar(x, track, w, s(6.3f), p.sliderTrack, 0);
    // The knob's centre keeps 8.1, half its width, from both ends, so it never sticks out of the
    // box. With a width of 100 at scale 1, a value of 0.5 gives 8.1 + 83.8 * 0.5 = 50.
    const float knob = x + s(8.1f) + (w - s(16.2f)) * value;
    if (!disabled) {
        bar(x + s(1.8f), track + s(1.8f), knob - x - s(1.8f), s(2.7f), p.sliderFill, 0);
    }
    const PortColour& body = disabled ? p.labelDisabled : active ? p.sliderKnobActive : p.sliderKnob;
    const PortColour& edge = disabled ? p.labelDisabled : active ? p.sliderEdgeActive : p.sliderEdge;
    // Turned by 45 degrees, a square of side 11.52 is about 16.3 across, which matches the body's
    // 16.2; its upper half becomes the knob's point and the body covers the lower half.
    const float       side = s(11.52f);
    const float       cy   = y + s(8.1f);
    draw_set_rotation(float(std::numbers::pi / 4), knob, cy);
    bar(knob - side / 2, cy - side / 2, side, side, body, 0);
    // The rotation is state of the draw list and must be undone here, or the body and everything
    // drawn after it would be turned too.
    draw_set_rotation(0, 0, 0);
    const float half = s(8.1f);
    bar(knob - half, cy, 2 * half, s(20.7f), body, 0);
    bar(knob - half, cy, s(1.8f), s(20.7f), edge, 0);
    bar(knob + half - s(1.8f), cy, s(1.8f), s(20.7f), edge, 0);
}

void paint_card(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortThemePalette& p = theme_palette();
    const float             g = s(5.4f), t = s(1.8f);
    draw_frame_rect(x - g, y - g, w + 2 * g, h + 2 * g, p.cardGlow, s(9), g);
    draw_frame_rect(x - t, y - t, w + 2 * t, h + 2 * t, p.cardRing, s(5.4f), s(2.7f));
    // A style whose top face colour has alpha 0 means the theme's card face; nothing else of the
    // style is used.
    draw_fill_rect(x, y, w, h, paint.style.faceTop.a > 0 ? paint.style.faceTop : p.cardFace, s(3.6f));
    draw_frame_rect(x + t, y + t, w - 2 * t, h - 2 * t, p.cardInnerRing, s(2.7f), s(4.5f));
    draw_frame_rect(x + t, y + t, w - 2 * t, h - 2 * t, p.cardInnerLine, s(2.7f), std::max(1.0f, s(0.9f)));
    draw_frame_rect(x, y, w, h, p.cardBorder, s(3.6f), t);
    const float centre = x + w / 2;
    // The grips come last, to lie over the border. Each bar is 4.5 high, with 1.8 outside the card
    // and 2.7 inside it, at the top and at the bottom alike.
    grip(centre, y - t, p);
    grip(centre, y + h - s(2.7f), p);
}

// --- text utilities
// ------------------------------------------------------------------------------------------

int32_t hotkey_index(std::string_view text, int32_t letter) {
    // Returns the place of the first match in characters, as ui_text's underline wants it, not in
    // bytes: in a text starting with a two-byte letter, the second letter has index 1 although it
    // begins at byte 2.
    if (letter <= 0) {
        return -1;
    }
    int32_t index = 0;
    for (size_t i = 0; i < text.size(); ++index) {
        const uint32_t cp = next_code_point(text, &i);
        // The letter is expected as a capital; adding 32 finds its small ASCII form, as 65 for "A"
        // also matches 97 for "a".
        if (cp == uint32_t(letter) || cp == uint32_t(letter) + 32) {
            return index;
        }
    }
    return -1;
}

// Returns how many bytes of the text to keep before the ellipsis, or -1 when not even the ellipsis
// alone fits. The whole text is never a candidate, so callers test that first.
int32_t ellipsis_cut(std::string_view text, const std::function<bool(const std::string&)>& fits) {
    // Every character boundary short of the whole text: 0 and the start of each later character.
    std::vector<size_t> cuts{0};
    for (size_t i = 1; i < text.size(); ++i) {
        if (!is_continuation(text[i])) {
            cuts.push_back(i);
        }
    }
    const auto fits_at = [&](size_t cut) { return fits(std::string(text.substr(0, cut)) + kEllipsis); };
    if (!fits_at(0)) {
        return -1;
    }
    // The longest start that fits: widths only grow with the length, so the boundaries that fit come first.
    size_t lo = 0, hi = cuts.size() - 1;
    while (lo < hi) {
        // cuts[lo] always fits, which the test of cut 0 above made true at the start. Rounding up
        // is needed: with lo 0 and hi 1, rounding down would give mid 0 and the loop would never
        // end. Example: "abcd" with room for two letters tries 2, which fits, then 3, which
        // doesn't, and returns 2.
        const size_t mid = (lo + hi + 1) / 2;
        if (fits_at(cuts[mid])) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return int32_t(cuts[lo]);
}

// The size is in design units but the width is in pixels. A text that fits comes back unchanged;
// otherwise its start is kept.
std::string ui_ellipsize(std::string_view text, int32_t font, float size, float width) {
    const float pixels = std::round(ui_scaled(size));
    const auto  fits   = [&](const std::string& t) {
        return text_width(font, pixels, 0, t.c_str(), int32_t(t.size())) <= width;
    };
    std::string whole(text);
    if (fits(whole)) {
        return whole;
    }
    const int32_t cut = ellipsis_cut(text, fits);
    // A cut of 0 still gives the ellipsis alone; only a negative one gives an empty string.
    return cut < 0 ? std::string() : std::string(text.substr(0, size_t(cut))) + kEllipsis;
}

// Keeps the end of the text and puts the ellipsis in front. Cuts are tried from the shortest loss
// upwards, so the first that fits keeps the most.
std::string shorten_from_left(std::string_view text, int32_t font, float size, float width) {
    const float pixels = std::round(ui_scaled(size));
    const auto  fits   = [&](const std::string& t) {
        return text_width(font, pixels, 0, t.c_str(), int32_t(t.size())) <= width;
    };
    if (fits(std::string(text))) {
        return std::string(text);
    }
    // Whole characters only: a cut never lands on a continuation byte.
    for (size_t at = 1; at <= text.size(); ++at) {
        if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            continue;
        }
        const std::string shortened = kEllipsis + std::string(text.substr(at));
        if (fits(shortened)) {
            return shortened;
        }
    }
    return std::string();
}

std::string ui_upper(const std::string& text) {
    return utf8_upper(text);
}

std::string format_file_time(int64_t seconds) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t        when        = std::time_t(seconds);
    std::tm                  local{};
    // A time the system can't convert is shown as 1 Jan 1970, 00:00. The day must be set by hand,
    // since a zeroed record has day 0.
    if (localtime_r(&when, &local) == nullptr) {
        local         = {};
        local.tm_mday = 1;
        local.tm_year = 70;
    }
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02u:%02u", unsigned(local.tm_hour), unsigned(local.tm_min));
    // The order of day, month, year and clock comes from the translated pattern, so a language can
    // rearrange it. The year is widened before 1900 is added, so an extreme value can't overflow
    // an int.
    return translate_format("{0} {1} {2}, {3}",
                            {std::to_string(local.tm_mday),
                             translate_in_context("month", kMonths[std::clamp(local.tm_mon, 0, 11)]),
                             std::to_string(int64_t(local.tm_year) + 1900), clock});
}

// A null text gives no parts, but an empty one gives a single empty part. Empty parts are kept:
// "a||b" yields "a", "" and "b", and a bar at the end adds an empty last part, so positions in the
// list stay meaningful.
std::vector<std::string> split_bar_list(const char* text) {
    std::vector<std::string> parts;
    if (text == nullptr) {
        return parts;
    }
    std::string_view rest(text);
    for (;;) {
        const size_t bar_at = rest.find('|');
        // Without a further bar the position is npos, and substr then takes all that is left, so
        // the last part needs no case of its own.
        parts.emplace_back(rest.substr(0, bar_at));
        if (bar_at == std::string_view::npos) {
            return parts;
        }
        rest.remove_prefix(bar_at + 1);
    }
}
