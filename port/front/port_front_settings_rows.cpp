// The controls of the Settings dialog's rows: check boxes, sliders (free or in steps, with a switch or
// without), radio buttons and drop-downs, fields, the disabled buttons and the headings. Only the dialog's
// pending values change here; Accept applies them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folder_dialog.h"
#include "port/base/port_cp949.h"
#include "port/base/port_translation.h"
#include "port/data/port_casc.h"
#include "port/data/port_install_kind.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_front_settings_state.h"
#include "port/front/port_function_keys.h"
#include "port/front/port_settings_table.h"
#include "port/front/port_theme.h"
#include "port/front/port_theme_editor.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

// The folder chooser's answer, handed from its thread to the dialog's frame; nothing else is done under the
// lock.
struct ChosenFolder {
    // Guards path and waiting together. folder_dialog_done writes them on the chooser's thread,
    // while settings_folder_result and settings_folder_forget take or drop them.
    std::mutex  lock;
    std::string path;
    // True from the moment a non-empty answer is stored until settings_folder_result picks it up
    // or settings_folder_forget drops it.
    bool        waiting = false;
};
ChosenFolder chosen_folder;

// Words an open drop-down shows at once. A longer list scrolls and gets a thumb at its side.
constexpr int32_t kListShown   = 12;
constexpr float   kOptionSize  = 27;
// Words the open list moves for one notch of the wheel.
constexpr int32_t kWheelWords  = 3;
// A choice is drawn as radio buttons when it has at most this many words and none is longer than
// kRadioLength characters. Otherwise it becomes a drop-down.
constexpr int32_t kRadioWords  = 3;
constexpr size_t  kRadioLength = 16;

// Turns a size written in the dialog's units into the number the layout takes. Paddings in this
// code go through ui_scale alone, so don't wrap those in units() as well.
float units(float v) {
    return ui_px(ui_scale(v));
}
// The cast drops the fraction, so a gap of 10 units that scales to 12.5 becomes 12.
uint16_t gap(float v) {
    return static_cast<uint16_t>(units(v));
}

// Returns a reference into the dialog's state, so assigning through it is the edit itself. The row
// isn't checked here; callers pass one that exists.
SettingValue& pending(int32_t row) {
    return settings_dialog_state().pending[row];
}

// Pending values are floats even where they stand for an index. Rounding rather than cutting keeps
// 1.9999 at 2 instead of dropping it to 1.
int32_t round_index(float value) {
    return static_cast<int32_t>(std::lround(value));
}

// Splits first and translates afterwards, so the translation is looked up word by word and not for
// the whole bar-separated list.
std::vector<std::string> translated_words(const SettingRow& row) {
    std::vector<std::string> words =
        split_bar_list(row.words != nullptr && row.words[0] != '\0' ? row.words : nullptr);
    for (std::string& word : words) {
        word = translate(word.c_str());
    }
    return words;
}

// An index outside the list gives an empty string, so a pending value that has no word draws as
// blank instead of reading past the end.
std::string word_at(const std::vector<std::string>& words, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < words.size() ? words[static_cast<size_t>(index)]
                                                                   : std::string();
}

// Counts the bytes that aren't UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3 counts, A9
// doesn't, so it is one character.
size_t utf8_characters(const std::string& text) {
    size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// Greyed wins over bright: a disabled row doesn't light up even when the caller asks for it.
PortColour text_colour(bool greyed, bool bright) {
    const PortThemePalette& p = theme_palette();
    return greyed ? p.labelDisabled : bright ? p.labelHovered : p.labelPrimary;
}

// Goes through ui_frame_string because many callers pass a temporary string that is gone as soon
// as this returns.
void text(const std::string& value, float size, const PortColour& colour) {
    ui_text(ui_frame_string(value), 0, size, 0, colour, -1, 0, kUiWrapWords);
}

// Decides the look alone. Whether a click counts is the separate editable flag from
// setting_editable, so the drawing methods below take both.
bool greyed_row(const SettingRow& row) {
    return setting_needs_text(row) != nullptr || setting_locked_in_game(row);
}

// Leaves the line open so that the caller can put elements into it. Each call needs its own
// ui_close, or what follows nests inside this line.
void line_open(const char* name, uint32_t index) {
    PortUiElement line    = ui_decl(name, index);
    line.layout.width     = ui_grow();
    line.layout.direction = kUiLeftToRight;
    line.layout.alignY    = kUiAlignCentre;
    line.layout.childGap  = gap(10);
    ui_open(line);
}

// Draws the round "?" beside a label and, while the pointer is on it, records the row in
// hovered_note. It doesn't draw the note or clear the record.
void note_marker(int32_t row) {
    const PortThemePalette& p      = theme_palette();
    PortUiElement           marker = ui_decl("setq", static_cast<uint32_t>(row));
    marker.layout.width            = ui_fixed(units(22));
    marker.layout.height           = ui_fixed(units(22));
    marker.layout.alignX           = kUiAlignCentre;
    marker.layout.alignY           = kUiAlignCentre;
    const float radius             = units(11);
    marker.cornerRadius            = {radius, radius, radius, radius};
    marker.border                  = ui_border(p.labelSmall, 1, 1, 1, 1);
    ui_open(marker);
    text("?", 13, p.labelSmall);
    ui_close();
    if (ui_pointer_over(marker.id)) {
        settings_record().hovered_note = row;
    }
}

// With a null value the line holds the label and its marker. Otherwise a spacer pushes the value's
// text to the right end.
void label_line(int32_t row, bool greyed, const std::string* value) {
    line_open("setline", static_cast<uint32_t>(row));
    text(setting_label(row), 18, text_colour(greyed, false));
    note_marker(row);
    if (value != nullptr) {
        ui_spacer();
        text(*value, 16, text_colour(greyed, true));
    }
    ui_close();
}

// Reports the click and leaves the value alone, because the caller decides what flips: a toggle's
// value or a slider's switch. Mark and label sit in one element, so a click on the words counts
// too.
bool check_box(int32_t row, bool checked, bool editable, bool greyed) {
    const PortThemePalette& p   = theme_palette();
    PortUiElement           box = ui_decl("setcheck", static_cast<uint32_t>(row));
    box.layout.direction        = kUiLeftToRight;
    box.layout.alignY           = kUiAlignCentre;
    box.layout.childGap         = gap(12);
    ui_open(box);
    const bool    hovered = editable && ui_pointer_over(box.id);
    PortUiElement mark    = ui_decl(nullptr, 0);
    mark.layout.width     = ui_fixed(units(31));
    mark.layout.height    = ui_fixed(units(30));
    mark.customData       = ui_custom_paint(
              &paint_check, {}, 0,
              (checked ? kPaintChecked : 0u) | (hovered ? kPaintHovered : 0u) | (editable ? 0u : kPaintDisabled));
    ui_open(mark);
    ui_close();
    text(setting_label(row), 18, greyed ? p.labelDisabled : p.labelCheck);
    ui_close();
    return editable && ui_clicked(box.id);
}

// Handles the drag first and paints afterwards, so the knob already shows the value set in this
// frame. The position comes from the bar's laid-out box; without one the value stays as it is.
void slider(int32_t row, bool enabled, bool greyed) {
    const SettingRow&       r     = *setting_row(row);
    const PortThemePalette& p     = theme_palette();
    SettingsDialogRecord&   d     = settings_record();
    const int32_t           steps = setting_slider_steps(row);
    PortUiElement           bar   = ui_decl("setslider", static_cast<uint32_t>(row));
    bar.layout.width              = ui_grow();
    bar.layout.height             = ui_fixed(units(32));
    // The press must land on the bar, but from then on dragged_slider holds the row, so the drag
    // goes on when the pointer slips off the bar.
    if (enabled && ui_frame_input().leftPressed && ui_pointer_over(bar.id)) {
        d.dragged_slider = row;
    }
    const bool dragged = d.dragged_slider == row;
    if (dragged && enabled) {
        const PortLayoutElementData box = ui_element_box(bar.id);
        // The knob's travel stops 9 short of either end, 18 in all. The width test keeps the
        // divisor below above zero.
        if (box.found && box.box.w > 18) {
            // With a bar 218 wide and the pointer 109 from its left edge, this is (109 - 9) / 200
            // = 0.5. Pointers beyond the ends are clamped to 0 or 1.
            float fraction = (ui_frame_input().pointerX - box.box.x - 9) / (box.box.w - 18);
            fraction       = std::clamp(fraction, 0.0f, 1.0f);
            // Snaps to the nearest step. With 7 steps, 0.4 becomes round(2.4) / 6 = 0.333. At
            // least two steps are needed, or the division would be by zero.
            if (steps > 1) {
                fraction =
                    std::round(fraction * static_cast<float>(steps - 1)) / static_cast<float>(steps - 1);
            }
            // The two kinds store different things: a steps row its index from 0 to steps - 1, a
            // plain slider the fraction from 0 to 1. With 5 steps, a fraction of 0.5 is stored as
            // 2.
            pending(row).value =
                r.kind == kSettingKindSteps ? static_cast<float>(steps - 1) * fraction : fraction;
        }
    }
    // The painter takes a fraction, so a steps row's index is turned back: index 2 of 5 steps
    // gives 2 / 4 = 0.5.
    const float shown = r.kind == kSettingKindSteps && steps > 1
                            ? pending(row).value / static_cast<float>(steps - 1)
                            : pending(row).value;
    const bool  lit   = ui_pointer_over(bar.id) || dragged;
    bar.customData    = ui_custom_paint(&paint_slider, {}, shown,
                                        (lit ? kPaintActive : 0u) | (greyed || !enabled ? kPaintSliderOff : 0u));
    ui_open(bar);
    ui_close();
    const std::vector<std::string> words = translated_words(r);
    // The first and last words label the two ends. With fewer than two words there is nothing to
    // tell the ends apart, so no line is drawn.
    if (words.size() >= 2) {
        line_open("setends", static_cast<uint32_t>(row));
        text(words.front(), 16, p.labelDisabled);
        ui_spacer();
        text(words.back(), 16, p.labelDisabled);
        ui_close();
    }
}

// Draws the open list as a floating element attached to the row's field. A pick writes the word's
// index to the row's pending value, where display_row looks for it straight after drop_down
// returns.
void drop_list(int32_t row, const std::vector<std::string>& words, int32_t current, bool editable) {
    const PortThemePalette& p     = theme_palette();
    SettingsDialogRecord&   d     = settings_record();
    const int32_t           count = static_cast<int32_t>(words.size());
    const PortUiId          field = ui_id("setdrop", static_cast<uint32_t>(row));
    // Must agree with what is laid out below: the shown options plus 10 units of padding at top
    // and bottom. Twelve or more words give 12 * 27 + 20 = 344 units.
    const float list_h = units(kOptionSize) * static_cast<float>(std::min(count, kListShown)) + units(10) * 2;
    // Under the field, or above it when the room under it is short and the room above is larger.
    const PortLayoutElementData box   = ui_element_box(field);
    // Without a laid-out box for the field there is nothing to measure, and the list opens below.
    bool                        above = false;
    if (box.found) {
        const float below = static_cast<float>(ui_screen_height()) - (box.box.y + box.box.h);
        above             = below < list_h + 4 && box.box.y > below;
    }
    // Opening above flips the sign of the 4-unit gap and swaps the two attachment values; the
    // three must change together.
    PortUiElement list =
        ui_floating_decl("setdroplist", 0, 0, above ? -units(4) : units(4), 80, above ? 2 : 0, above ? 0 : 2);
    list.floating.attachTo = kUiAttachById;
    list.floating.parentId = field.id;
    list.layout.width      = ui_fixed(units(420));
    list.layout.direction  = kUiLeftToRight;
    list.layout.padding    = ui_padding(ui_scale(10), ui_scale(10), ui_scale(10), ui_scale(10));
    list.backgroundColour  = ui_colour(p.listFace);
    list.border            = ui_border(p.listEdge, 1, 1, 1, 1);
    ui_open(list);
    // The wheel is read only while the pointer is over the list.
    if (ui_pointer_over(list.id)) {
        const int32_t notches = ui_wheel_steps(true, 1);
        if (notches != 0 && count > kListShown) {
            // The upper limit keeps the last page full: with 20 words drop_first runs from 0 to 8,
            // and at 8 the list shows words 8 to 19.
            d.drop_first = std::clamp(d.drop_first + notches * kWheelWords, 0, count - kListShown);
        }
    }
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    ui_open(column);
    // drop_first is shared by all drop-downs, as one is open at a time. drop_down sets it on
    // opening, which keeps this range inside the words.
    const int32_t last = std::min(count, d.drop_first + kListShown);
    for (int32_t i = d.drop_first; i < last; ++i) {
        PortUiElement option  = ui_decl("setdropopt", static_cast<uint32_t>(i));
        option.layout.width   = ui_grow();
        option.layout.height  = ui_fixed(units(kOptionSize));
        option.layout.alignY  = kUiAlignCentre;
        option.layout.padding = ui_padding(ui_scale(8), ui_scale(8), 0, 0);
        const bool hovered    = ui_pointer_over(option.id);
        if (i == current || hovered) {
            option.backgroundColour = ui_colour(i == current ? p.highlight : p.itemHover);
        }
        ui_open(option);
        text(words[static_cast<size_t>(i)], 16, text_colour(false, hovered || i == current));
        ui_close();
        // Picking a word also closes the list. The loop still runs on, so the remaining options
        // are drawn and every opened element is closed in this frame.
        if (editable && ui_clicked(option.id)) {
            pending(row).value = static_cast<float>(i);
            d.open_dropdown    = -1;
        }
    }
    ui_close();
    if (count > kListShown) {
        PortUiElement track = ui_decl(nullptr, 0);
        track.layout.width  = ui_fixed(units(4));
        track.layout.height = ui_fixed(units(kOptionSize * kListShown));
        // Offset and height are shares of the 324-unit track. With 24 words and drop_first 12, the
        // offset is 324 * 12 / 24 = 162 and the height 162, so the thumb ends exactly at the
        // bottom.
        PortUiElement thumb = ui_floating_decl(
            nullptr, 0, 0,
            units(kOptionSize * kListShown * static_cast<float>(d.drop_first) / static_cast<float>(count)),
            81, 0, 0);
        thumb.id                = ui_id("setthumb", 0);
        thumb.floating.attachTo = kUiAttachParent;
        thumb.layout.width      = ui_fixed(units(4));
        thumb.layout.height =
            ui_fixed(units(kOptionSize * kListShown * kListShown / static_cast<float>(count)));
        thumb.backgroundColour = ui_colour(p.labelSmall);
        ui_open(track);
        ui_open(thumb);
        ui_close();
        ui_close();
    }
    ui_close();
}

// Draws the closed field and, when this row is the open one, its list. open_dropdown holds a
// single row, so opening one list closes another.
void drop_down(int32_t row, const std::vector<std::string>& words, int32_t current, bool editable,
               bool greyed) {
    SettingsDialogRecord&   d     = settings_record();
    const PortThemePalette& p     = theme_palette();
    PortUiElement           field = ui_decl("setdrop", static_cast<uint32_t>(row));
    field.layout.width            = ui_fixed(units(420));
    field.layout.height           = ui_fixed(units(44));
    field.layout.alignY           = kUiAlignCentre;
    field.layout.padding          = ui_padding(ui_scale(14), ui_scale(14), 0, 0);
    const bool open               = d.open_dropdown == row;
    const bool lit                = open || (editable && ui_pointer_over(field.id));
    field.customData = ui_custom_paint(&paint_button, ui_style(lit ? p.dropdownHovered : p.dropdown, 5), 0,
                                       kPaintChevronsDown);
    ui_open(field);
    text(word_at(words, current), 16, text_colour(greyed, lit));
    ui_close();
    // A click on the field of an open list closes it; otherwise it opens the list, scrolled so
    // that the current word is in view.
    if (editable && ui_clicked(field.id)) {
        if (open) {
            d.open_dropdown = -1;
        } else {
            d.open_dropdown = row;
            d.drop_first    = setting_dropdown_first_shown(current, static_cast<int32_t>(words.size()));
        }
    }
    // Reads the record again instead of using open, which was taken before the click. A list
    // opened just now is drawn in this frame, and one just closed isn't.
    if (d.open_dropdown == row) {
        drop_list(row, words, current, editable);
    }
}

// Windows virtual-key codes: 16 to 18 are Shift, Ctrl and Alt, and 160 to 165 are their left and
// right versions.
bool modifier_key(int32_t key) {
    return (key >= 16 && key <= 18) || (key >= 160 && key <= 165);
}

// A click on the field only starts the wait for a key. key_capture then reads the keys, sets the
// value or leaves a message for this row.
void key_row(int32_t row, bool editable, bool greyed) {
    const SettingRow&     r = *setting_row(row);
    SettingsDialogRecord& d = settings_record();
    if (setting_key_action(r.special) < 0) {
        // A fixed key shows its words, never a field to click.
        line_open("setkeys", static_cast<uint32_t>(row));
        for (const std::string& word : translated_words(r)) {
            setting_field(word, false, greyed, -1);
        }
        ui_close();
        return;
    }
    setting_field(setting_value_text(row), false, greyed, row);
    // The id must match the one setting_field builds from the row, "setfield" plus its number.
    // Starting a new capture also hides the message of an earlier one.
    if (editable && ui_clicked(ui_id("setfield", static_cast<uint32_t>(row)))) {
        d.key_capture_row = row;
        d.key_message_row = -1;
    }
    if (d.key_message_row == row && !d.key_message.empty()) {
        text(d.key_message, 14, theme_palette().labelSmall);
    }
}

// The Browse button's rows: the classic folder, the install and the mods folder.
int32_t browse_slot(const SettingRow& row) {
    // Maps special 21, 22 and 23 to slots 0, 1 and 2 of pending_folder and folder_message; other
    // rows give -1. settings_folder_result does the same subtraction, so the two must stay in
    // step.
    return row.special >= 21 && row.special <= 23 ? row.special - 21 : -1;
}

// Call this only for a row with a slot, since the slot indexes arrays unchecked; folder_row sees
// to that. The answer doesn't come back here: folder_dialog_done stores it and
// settings_folder_result applies it.
void browse(const SettingRow& row) {
    SettingsDialogRecord& d    = settings_record();
    const int32_t         slot = browse_slot(row);
    // The answer carries only a path, so the row that asked is remembered here.
    d.browsed_folder           = row.special;
    copy_utf8_cut(d.folder_start, sizeof d.folder_start, settings_dialog_state().pending_folder[slot]);
    const std::string title = setting_label(setting_row_index(row));
    if (!plat::platform_pick_folder(d.folder_start, title.c_str(), &folder_dialog_done, nullptr)) {
        d.folder_message[slot] = translate("No folder dialog here: install zenity");
    }
}

void folder_row(int32_t index, bool editable, bool greyed) {
    const SettingRow&     row  = *setting_row(index);
    SettingsDialogRecord& d    = settings_record();
    const int32_t         slot = browse_slot(row);
    // The field takes what its column leaves beside Browse, worked out from the well, whose width is fixed:
    // a long path must not widen the column it is shortened to fit.
    const PortLayoutElementData well    = ui_element_box(ui_id("setwell", 0));
    const PortLayoutElementData browsed = ui_element_box(ui_id("setbrowse", static_cast<uint32_t>(index)));
    // Half the well after 60 and 40 units are taken off. At one pixel a unit, a well 974 wide
    // gives (974 - 100) / 2 = 437, the same as the fallback used until the well has a box.
    const float                 column  = well.found ? (well.box.w - units(60) - units(40)) / 2 : units(437);
    // What is left after Browse and the 10-unit gap: 437 - 100 - 10 = 327 with the fallback sizes.
    // The floor of 80 keeps a very narrow column from giving a tiny or negative width.
    const float                 width =
        std::max(units(80), column - (browsed.found ? browsed.box.w : units(100)) - units(10));
    line_open("setpath", static_cast<uint32_t>(index));
    setting_field(setting_value_text(index), true, greyed, index, width);
    PortUiElement button  = ui_decl("setbrowse", static_cast<uint32_t>(index));
    button.layout.height  = ui_fixed(units(42));
    // The slot test matters as much as editable: browse would index its arrays with -1 otherwise.
    const bool can_browse = slot >= 0 && editable;
    if (ui_small_button(button, translate("Browse"), 0, can_browse) && can_browse) {
        browse(row);
    }
    ui_close();
    if (slot >= 0 && !d.folder_message[slot].empty()) {
        text(d.folder_message[slot], 14, theme_palette().labelSmall);
    }
}

// The real choice is pending_display, a monitor and a size. The row's value is just its index in
// the list offered now, and that list changes with the row whose special is 4, so the index is
// worked out anew on each draw.
void display_row(int32_t row, bool editable, bool greyed) {
    const SettingsDisplayChoices choices = display_mode_choices();
    if (choices.current < 0) {
        setting_field(translate("No display found"), false, greyed, row);
        return;
    }
    pending(row).value = static_cast<float>(choices.current);
    drop_down(row, choices.words, choices.current, editable, greyed);
    // drop_down may have written a new index. It must be carried over to pending_display here,
    // because the next draw overwrites the index from pending_display and the pick would be lost.
    const int32_t chosen = round_index(pending(row).value);
    if (chosen != choices.current && chosen >= 0 && static_cast<size_t>(chosen) < choices.entries.size()) {
        settings_dialog_state().pending_display = choices.entries[static_cast<size_t>(chosen)];
    }
}

void choice(int32_t row, bool editable, bool greyed) {
    const SettingRow&              r       = *setting_row(row);
    const std::vector<std::string> words   = translated_words(r);
    const int32_t                  current = round_index(pending(row).value);
    if (setting_uses_radios(row)) {
        line_open("setradios", static_cast<uint32_t>(row));
        for (size_t i = 0; i < words.size(); ++i) {
            // Gives each row a block of 16 ids: word 2 of row 3 gets 3 * 16 + 2 = 50.
            // setting_uses_radios allows at most three words, so blocks don't overlap.
            const uint32_t index   = static_cast<uint32_t>(row) * 16 + static_cast<uint32_t>(i);
            PortUiElement  radio   = ui_decl("setradio", index);
            radio.layout.direction = kUiLeftToRight;
            radio.layout.alignY    = kUiAlignCentre;
            radio.layout.childGap  = gap(10);
            const bool hovered     = editable && ui_pointer_over(radio.id);
            const bool on          = static_cast<int32_t>(i) == current;
            ui_open(radio);
            PortUiElement mark = ui_decl(nullptr, 0);
            mark.layout.width  = ui_fixed(units(30));
            mark.layout.height = ui_fixed(units(30));
            mark.customData =
                ui_custom_paint(&paint_check, {}, 0,
                                kPaintRound | (on ? kPaintChecked : 0u) | (hovered ? kPaintHovered : 0u) |
                                    (editable ? 0u : kPaintDisabled));
            ui_open(mark);
            ui_close();
            text(words[i], 18, text_colour(greyed, on || hovered));
            ui_close();
            // The dot was painted from the value read at the top, so a new pick shows from the
            // next draw on.
            if (editable && ui_clicked(radio.id)) {
                pending(row).value = static_cast<float>(i);
            }
            if (i + 1 < words.size()) {
                PortUiElement space = ui_decl(nullptr, 0);
                space.layout.width  = ui_fixed(units(28));
                ui_open(space);
                ui_close();
            }
        }
        ui_close();
        return;
    }
    drop_down(row, words, current, editable, greyed);
}

}  // namespace

// Called with the chooser's answer. A null or empty folder means nothing was chosen and leaves
// everything as it was. It only stores the path, because the dialog's state belongs to the frame
// and isn't covered by the lock.
void folder_dialog_done(void*, const char* folder) {
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    const std::lock_guard<std::mutex> hold(chosen_folder.lock);
    chosen_folder.path    = folder;
    chosen_folder.waiting = true;
}

// Drops an answer that hasn't been picked up, so that settings_folder_result doesn't apply it
// later.
void settings_folder_forget() {
    const std::lock_guard<std::mutex> hold(chosen_folder.lock);
    chosen_folder.path.clear();
    chosen_folder.waiting = false;
}

// Takes a waiting answer, checks it for the row that asked and puts it in that row's pending
// folder. A refused folder leaves the pending one unchanged and sets a message under the row; an
// accepted one clears the message.
void settings_folder_result() {
    std::string path;
    {
        const std::lock_guard<std::mutex> hold(chosen_folder.lock);
        if (!chosen_folder.waiting) {
            return;
        }
        chosen_folder.waiting = false;
        // The path is moved out under the lock, and the disk checks run after it is released, so a
        // slow drive can't hold up the chooser's thread.
        path.swap(chosen_folder.path);
    }
    SettingsDialogRecord& d     = settings_record();
    SettingsDialogState&  state = settings_dialog_state();
    const int32_t         slot  = d.browsed_folder - 21;
    if (slot < 0 || slot > 2) {
        return;
    }
    // Only a folder that is there now is taken, whatever the chooser printed.
    if (!plat::directory_exists(path)) {
        d.folder_message[slot] = translate("That folder is not there any more.");
        return;
    }
    // The mods folder needs only to exist; the other two slots are checked for game files as well.
    if (slot == 2) {
        state.pending_folder[2] = path;
        d.folder_message[2].clear();
        return;
    }
    if (slot == 0) {
        if (!folder_has_main_archive(path.c_str())) {
            d.folder_message[0] =
                translate("No classic Dunmarrow files there: its folder holds MarrDat.mpq and AshnDat.mpq.");
            return;
        }
        state.pending_folder[0] = path;
        d.folder_message[0].clear();
        // Accepting a classic folder also switches the pending game-files row, found by its
        // special number and not by a fixed position in the table.
        for (int32_t i = 0; i < kSettingRowCount; ++i) {
            if (setting_row(i)->special == 20) {
                state.pending[i].value = 1;  // Game files: Classic
            }
        }
        return;
    }
    char root[260] = {};
    // What gets stored is the root this call writes, not the path the player picked. A result of 0
    // means no install was found.
    if (find_casc_root(path.c_str(), root, sizeof root) == 0) {
        d.folder_message[1] =
            translate("No Dunmarrow: Vividset install there: its folder holds .build.info.");
        return;
    }
    state.pending_folder[1] = root;
    d.folder_message[1].clear();
}

// Builds the display row's words and finds the entry that matches pending_display: an exact match
// first, then the closest area on the same monitor, then the first entry. It also writes the
// result back to pending_display, so calling it isn't a plain read.
SettingsDisplayChoices display_mode_choices() {
    SettingsDisplayChoices out;
    SettingsDialogState&   state = settings_dialog_state();
    // Which list is offered depends on the pending value of the row whose special is 4. Without
    // such a row it stays 0, and the clamp below keeps an odd value inside the three lists.
    int32_t                kind  = 0;
    for (int32_t i = 0; i < kSettingRowCount; ++i) {
        if (setting_row(i)->special == 4) {
            kind = round_index(state.pending[i].value);
        }
    }
    out.entries = settings_displays().offered[std::clamp(kind, 0, 2)];
    for (const SettingsDisplayPick& e : out.entries) {
        char size[48];
        // The two escaped bytes are the UTF-8 multiplication sign, giving for example ", 1920 ×
        // 1080" after the monitor's name.
        std::snprintf(size, sizeof size, ", %d \xc3\x97 %d", e.width, e.height);
        out.words.push_back((e.primary ? std::string(translate("Primary")) : e.name) + size);
    }
    const SettingsDisplayPick& want = state.pending_display;
    for (size_t i = 0; i < out.entries.size() && out.current < 0; ++i) {
        const SettingsDisplayPick& e = out.entries[i];
        if (e.monitor == want.monitor && e.width == want.width && e.height == want.height) {
            out.current = static_cast<int32_t>(i);
        }
    }
    if (out.current < 0) {
        // The closest area on the same monitor, the first of equal ones.
        const int64_t area = static_cast<int64_t>(want.width) * want.height;
        int64_t       best = -1;
        for (size_t i = 0; i < out.entries.size(); ++i) {
            const SettingsDisplayPick& e = out.entries[i];
            if (e.monitor != want.monitor) {
                continue;
            }
            const int64_t off = std::llabs(static_cast<int64_t>(e.width) * e.height - area);
            if (best < 0 || off < best) {
                best        = off;
                out.current = static_cast<int32_t>(i);
            }
        }
    }
    // Reached when the wanted monitor isn't in the list. With an empty list current stays -1,
    // which display_row shows as "No display found".
    if (out.current < 0 && !out.entries.empty()) {
        out.current = 0;
    }
    // From here on the pending choice is one that is really offered, even if the player never
    // opens the list.
    if (out.current >= 0) {
        state.pending_display = out.entries[static_cast<size_t>(out.current)];
    }
    return out;
}

// Goes through the frame's keys while a row waits for one. A refused key leaves a message and the
// wait goes on; an accepted key or Escape ends it.
void key_capture() {
    SettingsDialogRecord& d   = settings_record();
    const int32_t         row = d.key_capture_row;
    if (row < 0) {
        return;
    }
    for (const int32_t key : ui_frame_input().keys) {
        // 27 is Escape: it ends the wait and the row keeps the key it had.
        if (key == 27) {
            d.key_capture_row = -1;
            return;
        }
        // A modifier on its own isn't a choice, so it is passed over without a message.
        if (modifier_key(key)) {
            continue;
        }
        const uint32_t code = function_key_code(static_cast<uint32_t>(key) & 0xFF);
        d.key_message_row   = row;
        if (!function_key_code_valid(code)) {
            d.key_message = translate("The original uses that key. F5 to F9, F11, F12 and Tab are free.");
            continue;
        }
        // Compared with what the other rows hold now, so a key moved away in this dialog is free again.
        int32_t holder = -1;
        for (int32_t i = 0; i < kSettingRowCount; ++i) {
            const SettingRow& other = *setting_row(i);
            // The row itself is left out, so pressing the key it already has is accepted. Fixed
            // keys, whose action is negative, are left out as well because their value isn't a key
            // the player set.
            if (i != row && other.kind == kSettingKindKey && setting_key_action(other.special) >= 0 &&
                std::lround(pending(i).value) == static_cast<long>(code)) {
                holder = i;
            }
        }
        if (holder >= 0) {
            d.key_message = translate_format("{0} is {1}\xe2\x80\x99s key.",
                                             {function_key_label(code), setting_label(holder)});
            continue;
        }
        // The code is kept in the same float as other values, which is exact for whole numbers up
        // to 16777216. key_row and the search above round it back.
        pending(row).value = static_cast<float>(code);
        d.key_message.clear();
        d.key_capture_row = -1;
        return;
    }
}

// Draws a value box. A row of 0 or more gives it an id that can be clicked and measured; -1 makes
// it a plain box. path turns on a set or growing width and, with a row, shortening from the left.
void setting_field(const std::string& value, bool path, bool greyed, int32_t row, float width) {
    const PortThemePalette& p = theme_palette();
    PortUiElement field    = row >= 0 ? ui_decl("setfield", static_cast<uint32_t>(row)) : ui_decl(nullptr, 0);
    field.layout.width     = path ? (width > 0 ? ui_fixed(width) : ui_grow()) : PortUiSizing{};
    field.layout.height    = ui_fixed(units(44));
    field.layout.alignY    = kUiAlignCentre;
    field.layout.padding   = ui_padding(ui_scale(14), ui_scale(14), 0, 0);
    field.backgroundColour = ui_colour(p.fieldFill);
    const float radius     = units(5);
    field.cornerRadius     = {radius, radius, radius, radius};
    std::string shown      = value;
    if (path && row >= 0) {
        const PortLayoutElementData box  = ui_element_box(field.id);
        // A given width wins over the measured box. With neither, room is 0 and the value is shown
        // whole.
        const float                 room = width > 0 ? width : box.found ? box.box.w : 0;
        if (room > 0) {
            // The 28 units are the 14 of padding on either side, so change them together with the
            // padding above.
            shown = shorten_from_left(value, 0, 16, room - units(28));
        }
    }
    ui_open(field);
    text(shown, 16, greyed ? p.labelDisabled : p.fieldText);
    ui_close();
}

// Puts the current word seventh where it can. For 20 words, index 10 gives min(4, 8) = 4 and index
// 19 gives min(13, 8) = 8, the last full page. A short list goes negative and becomes 0.
int32_t setting_dropdown_first_shown(int32_t index, int32_t count) {
    return std::max(0, std::min(index - 6, count - kListShown));
}

// Measures the translated words, so the same row may be radio buttons in one language and a
// drop-down in another. The row with special 10 is a drop-down whatever its words.
bool setting_uses_radios(int32_t index) {
    const SettingRow* row = setting_row(index);
    if (row == nullptr || row->special == 10) {
        return false;
    }
    const std::vector<std::string> words = translated_words(*row);
    if (words.size() > static_cast<size_t>(kRadioWords)) {
        return false;
    }
    return std::none_of(words.begin(), words.end(),
                        [](const std::string& w) { return utf8_characters(w) > kRadioLength; });
}

// 0 means the slider moves freely. Special 1 and 2 are plain sliders that still snap to 7
// positions, 0, 1/6 and so on up to 1, while their value stays a fraction.
int32_t setting_slider_steps(int32_t index) {
    const SettingRow* row = setting_row(index);
    if (row == nullptr) {
        return 0;
    }
    if (row->kind == kSettingKindSteps) {
        return setting_word_count(*row);
    }
    return row->special == 1 || row->special == 2 ? 7 : 0;
}

std::string setting_label(int32_t index) {
    const SettingRow* row = setting_row(index);
    if (row == nullptr) {
        return {};
    }
    std::string label = translate(row->label);
    // This row shows the translated label followed by the untranslated one. Where the translation
    // is the same text, it isn't repeated.
    if (row->special == 25 && label != row->label) {
        label += " · ";
        label += row->label;
    }
    return label;
}

// Draws one row and applies this frame's clicks to its pending value. Each case must close what it
// opens, since the single ui_close at the end belongs to the row's box. An unknown index draws
// nothing.
void setting_row_draw(int32_t index) {
    const SettingRow* found = setting_row(index);
    if (found == nullptr) {
        return;
    }
    const SettingRow& row      = *found;
    const bool        editable = setting_editable(row);
    const bool        greyed   = greyed_row(row);
    SettingValue&     value    = pending(index);
    PortUiElement     box      = ui_decl("setrow", static_cast<uint32_t>(index));
    box.layout.width           = ui_grow();
    box.layout.direction       = kUiTopToBottom;
    box.layout.childGap        = gap(8);
    box.layout.padding         = ui_padding(0, 0, 0, ui_scale(26));
    ui_open(box);
    switch (row.kind) {
        case kSettingKindToggle: {
            line_open("setline", static_cast<uint32_t>(index));
            // A toggle is a float too: above 0.5 counts as on, and a click stores exactly 0 or 1.
            if (check_box(index, value.value > 0.5f, editable, greyed)) {
                value.value = value.value > 0.5f ? 0.0f : 1.0f;
            }
            note_marker(index);
            ui_close();
            break;
        }
        case kSettingKindSlider:
            if (row.has_switch) {
                line_open("setline", static_cast<uint32_t>(index));
                if (check_box(index, value.on, editable, greyed)) {
                    value.on = !value.on;
                }
                note_marker(index);
                ui_close();
                // With the switch off the slider is greyed and can't be dragged, but its value is
                // kept and comes back when the switch is turned on. The check box takes editable
                // alone, or it could not be turned on again.
                slider(index, editable && value.on, greyed || !value.on);
            } else {
                label_line(index, greyed, nullptr);
                slider(index, editable, greyed);
            }
            break;
        case kSettingKindSteps: {
            // Read before slider() handles the drag, so the word beside the label follows a new
            // step one draw later.
            const std::string word = word_at(translated_words(row), round_index(value.value));
            label_line(index, greyed, &word);
            slider(index, editable, greyed);
            break;
        }
        case kSettingKindChoice:
            label_line(index, greyed, nullptr);
            if (row.special == 5) {
                display_row(index, editable, greyed);
            } else {
                choice(index, editable, greyed);
            }
            break;
        case kSettingKindKey:
            label_line(index, greyed, nullptr);
            key_row(index, editable, greyed);
            break;
        case kSettingKindFolder:
            label_line(index, greyed, nullptr);
            folder_row(index, editable, greyed);
            break;
        case kSettingKindTheme: {
            label_line(index, greyed, nullptr);
            // theme_options works on a whole number, so the value is rounded into a local and
            // written back afterwards.
            int32_t theme = round_index(value.value);
            theme_options(theme, settings_record().pending_theme, editable);
            value.value = static_cast<float>(theme);
            break;
        }
        case kSettingKindButton: {
            label_line(index, greyed, nullptr);
            const std::vector<std::string> words = translated_words(row);
            PortUiElement                  open  = ui_decl("setbutton", static_cast<uint32_t>(index));
            open.layout.height                   = ui_fixed(units(42));
            // Never enabled: its editor is not in this program yet.
            ui_small_button(open, ui_frame_string(words.empty() ? translate("Open") : words.front()), 0,
                            false);
            break;
        }
        case kSettingKindHeading:
            // A heading is text alone: it has no note marker and no control, and it ignores
            // editable and greyed.
            ui_text(ui_frame_string(ui_upper(translate(row.label))), 0, 15, 0.04f, theme_palette().labelSmall,
                    -1, 0, kUiWrapWords);
            break;
        default:
            break;
    }
    ui_close();
}
