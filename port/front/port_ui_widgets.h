// The widgets every front-end screen shares, over the UI kit: buttons and small buttons, the check box, the
// one-line text field, the painters that give buttons, panels, check boxes, fields, pills, sliders and cards
// their look, and the small text utilities of labels (hotkey letters, cutting to a width, thousands, file
// times, classic game type names, "|" lists).
//
// A widget declares its elements for this frame and says what happened to it; it keeps no state between
// frames (the pressed element lives in the kit, the caret's blink in the clock, a field's text with the
// screen). Its look is drawn by a painter when the pass is drawn, in the colours of the current theme. Sizes
// are design sizes, scaled by ui_scaled. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_translation.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"

// --- widgets
// ------------------------------------------------------------------------------------------------- Each
// takes a declaration made by the caller (ui_decl or ui_floating_decl; its id is hit-tested), fills in its
// alignment, padding and custom paint, and opens and closes its elements in balance. A hotkey letter of 0 or
// a space underlines nothing. A disabled widget shows no hover and is never clicked.
bool ui_button(PortUiElement declaration, const char* label, int32_t hotkey, bool primary, bool enabled);
bool ui_small_button(PortUiElement declaration, const char* label, int32_t hotkey, bool enabled);
// ui_small_button_wide: always enabled, at least 153 wide and 37.8 high, with a highlight border when asked.
bool ui_small_button_wide(PortUiElement declaration, const char* label, int32_t hotkey, bool highlighted);
// ui_checkbox: true when the row (box or label) was clicked; the caller toggles its value.
bool ui_checkbox(PortUiElement declaration, const char* label, int32_t hotkey, bool checked, bool enabled);
// ui_text_field: when focused, the frame's typed text is appended (whole characters that keep the text within
// max_bytes; longer ones are dropped) and consumed, and one Backspace of the frame removes one whole
// character (every Backspace is taken from the frame's keys). True when the field is focused and the frame
// holds an Enter no other field of the pass answered (ui_take_enter): the text then already has every letter
// of that frame, which a screen's key handler, run before the layout, cannot say. A screen's key handler
// leaves Enter to the field while the field has the focus and acts on this answer instead.
bool ui_text_field(PortUiElement declaration, std::string& text, size_t max_bytes, const char* placeholder,
                   bool focused);

// --- painters
// ------------------------------------------------------------------------------------------------ Installed
// with ui_custom_paint; called with the element's box in pixels.
inline constexpr uint32_t kPaintChevronsDown = 1;
inline constexpr uint32_t kPaintChevronsUp   = 2;
inline constexpr uint32_t kPaintChecked      = 1;
inline constexpr uint32_t kPaintHovered      = 2;
inline constexpr uint32_t kPaintRound        = 4;
inline constexpr uint32_t kPaintDisabled     = 8;
inline constexpr uint32_t kPaintFocused      = 1;
inline constexpr uint32_t kPaintActive       = 1;
inline constexpr uint32_t kPaintSliderOff    = 2;
// paint_button: buttons and small buttons; flags add a double chevron down or up.
void paint_button(float x, float y, float w, float h, const PortUiPaint& paint);
// paint_panel: glow, face gradient and border in the paint's style.
void paint_panel(float x, float y, float w, float h, const PortUiPaint& paint);
// paint_check: checked, hovered, round (a radio dot), disabled.
void paint_check(float x, float y, float w, float h, const PortUiPaint& paint);
// paint_text_field: flag focused.
void paint_text_field(float x, float y, float w, float h, const PortUiPaint& paint);
// paint_pill: any flag is on.
void paint_pill(float x, float y, float w, float h, const PortUiPaint& paint);
// paint_slider: the value is the fraction 0..1 (limited to it); flags active (held) and disabled.
void paint_slider(float x, float y, float w, float h, const PortUiPaint& paint);
// paint_card: the card frame with grips at top and bottom; the style's face top is the face (alpha 0: the
// palette's card face).
void paint_card(float x, float y, float w, float h, const PortUiPaint& paint);

// ui_style: a palette look with a corner radius in design pixels.
PortUiStyle ui_style(const PortThemeStyleColours& colours, float radius);

// --- text utilities
// ------------------------------------------------------------------------------------------ hotkey_index:
// the index in whole UTF-8 characters of the first character equal to the letter or to the letter plus 32; -1
// when none (or the letter is not above 0).
int32_t hotkey_index(std::string_view label, int32_t letter);
// ellipsis_cut: the byte length of the longest start of the text (whole characters, shorter than the text)
// that fits when followed by "…", found by a binary search over the character boundaries; -1 when not even
// "…" alone fits. fits must grow no wider as texts get shorter.
int32_t ellipsis_cut(std::string_view text, const std::function<bool(const std::string&)>& fits);
// ui_ellipsize: the text when it fits the width (pixels) at the pixel size round(ui_scaled(size)), else the
// longest start with "…" that fits, else the empty text.
std::string ui_ellipsize(std::string_view text, int32_t font, float size, float width);
// shorten_from_left: the text when it fits the width (pixels) at the pixel size round(ui_scaled(size)), else
// "…" and the longest end of it that fits after it (leading whole characters dropped; a path keeps its last
// folders), else the empty text.
std::string shorten_from_left(std::string_view text, int32_t font, float size, float width);
// ui_upper: utf8_upper.
std::string ui_upper(const std::string& text);
// format_thousands and game_type_name are the translations' (port/base/port_translation.h).
// format_file_time: a time in seconds since 1970 as the local "day month year, hh:mm", translated.
std::string format_file_time(int64_t seconds);
// split_bar_list: the parts between "|" characters, empty ones kept; null gives none, "" one empty part.
std::vector<std::string> split_bar_list(const char* text);
