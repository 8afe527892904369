// The game-mode panel of the skirmish set-up; see port_front_mode.h.
#include "port/front/port_front_mode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/base/port_translation.h"
#include "port/data/port_mode_functions.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_widgets.h"

namespace {

constexpr int32_t kUpKey    = 0x26;
constexpr int32_t kDownKey  = 0x28;
constexpr int32_t kLeftKey  = 0x25;
constexpr int32_t kRightKey = 0x27;
// More values than this make a number's control a slider.
constexpr double kMostDropdownValues = 48;
// A count past any slider's pixels: spans that large are a slider all the same, and no trunc of an
// infinite value is ever taken.
constexpr double  kCountCap     = 1e9;
// The width at which mode_card breaks its chips into a new line. It is in the unit ui_text_width
// returns, since the chips' widths are worked out with that.
constexpr float   kChipsWidest  = 371;
constexpr float   kRowMargin    = 8;
constexpr float   kWheelStep    = 90;
// Nine digits reach 999999999 at most, which fits in uint32_t. So std::stoul in seed_of cannot run
// out of range and its cast loses nothing; a tenth digit would end both.
constexpr size_t  kSeedDigits   = 9;
// The escapes are the UTF-8 bytes of a curly apostrophe. This text and the next are kept
// untranslated, and each use passes them through translate.
const char* const kTheModes     = "the mode\xe2\x80\x99s";
const char* const kDrawnAtStart = "Drawn at start";

// The state that outlives a frame, shared by the box, its keys and the map panel. focused_row,
// open_list, dragged and show_row hold indices into mode.settings, not positions on the screen; a
// negative open_list, dragged or show_row means none.
PortModePanelState panel;

// A store of one entry for mode_setting_texts: the texts last made, with the mode, context and map
// they were made for. made counts how often they were worked out.
struct ModeTextStore {
    std::string          mode_id, context, map_path;
    PortModeSettingTexts texts;
    int64_t              made = 0;
} text_store;

// The roles' colours, by the theme.
PortColour accent() {
    return theme_palette_colour(0xFFE490, 1);
}
PortColour cyan() {
    return theme_palette_colour(0x66D5FE, 1);
}
PortColour pale() {
    return theme_palette_colour(0xC6F0FF, 1);
}
PortColour body() {
    return theme_palette_colour(0xCCE7FF, 1);
}
PortColour secondary() {
    return theme_palette_colour(0x8DBFEA, 1);
}
PortColour muted() {
    return theme_palette_colour(0x39506D, 1);
}
PortColour warning() {
    return theme_palette_colour(0xFFB347, 1);
}
// The words and the effect box's stripe use the full strength; the borders of rows and chips pass
// 0.6.
PortColour hard_red(float alpha = 1) {
    return theme_palette_colour(0xCC4136, alpha);
}
PortColour gold_border() {
    return theme_palette_colour(0xDAA308, 0.7f);
}
PortColour plain_border() {
    return theme_palette_colour(0x3980BC, 0.35f);
}
PortColour hover_border() {
    return theme_palette_colour(0x9ED7FF, 1);
}
PortColour row_face() {
    return theme_palette_colour(0x081E38, 0.55f);
}
PortColour row_hovered() {
    return theme_palette_colour(0x124070, 0.6f);
}
PortColour focus_stripe() {
    return theme_palette_colour(0x9FEAFF, 1);
}
PortColour unchanged_stripe() {
    return theme_palette_colour(0x10344A, 1);
}
PortColour group_rule() {
    return theme_palette_colour(0x0F2A45, 1);
}

// A text of a design size; the text is copied for the frame.
void say(const std::string& text, int32_t font, float size, const PortColour& colour, float spacing = 0,
         float line_height = 0, uint8_t wrap = kUiWrapWords) {
    // ui_words takes the wrap before the line height, the other way round from this function, so
    // the last two arguments change places here.
    ui_words(text, font, size, colour, spacing, wrap, line_height);
}

PortUiElement column(const char* name, uint32_t index, float gap) {
    PortUiElement d    = ui_decl(name, index);
    d.layout.width     = ui_grow();
    d.layout.direction = kUiTopToBottom;
    // The clamp keeps a negative gap away from the cast, since converting a negative float to
    // uint16_t is undefined.
    d.layout.childGap  = uint16_t(std::max(0.0f, ui_scale(gap)));
    return d;
}

PortUiElement line_row(const char* name, uint32_t index, float gap) {
    PortUiElement d   = ui_decl(name, index);
    d.layout.width    = ui_grow();
    d.layout.alignY   = kUiAlignCentre;
    d.layout.childGap = uint16_t(std::max(0.0f, ui_scale(gap)));
    return d;
}

// Layout code hands on what ui_scale gives; the painters draw straight into the draw list and need
// ui_scaled applied as well.
float design_pixels(float v) {
    return ui_scaled(ui_scale(v));
}

// Never thinner than 1, so that the frames do not fade away when the interface is scaled down.
float hairline() {
    return std::max(1.0f, design_pixels(1));
}

double number_step(const PortModeSetting& s) {
    // A step that is zero, negative, infinite or not a number counts as 1, so the callers can
    // divide and multiply by the result without a check of their own.
    return s.step > 0 && std::isfinite(s.step) ? s.step : 1.0;
}

// The steps of a number's span: in double, capped, 0 without a span.
double number_steps(const PortModeSetting& s) {
    const double span = s.max - s.min;
    // Written as a negated test so that a span that is not a number ends here too, along with an
    // empty or reversed one.
    if (!(span > 0)) {
        return 0;
    }
    // The added half makes the later trunc round to the nearest count. For 0 to 0.3 in steps of
    // 0.1 the division gives 2.9999999999999996, which trunc alone would turn into 2 steps instead
    // of 3.
    const double steps = span / number_step(s) + 0.5;
    return std::isfinite(steps) && steps < kCountCap ? std::trunc(steps) : kCountCap;
}

bool hard_choice(const PortModeSetting& s, const std::vector<PortModeItem>& items, const PortModeValue& v) {
    if (s.kind != "choice") {
        return false;
    }
    const int32_t at = find_mode_item(items, v.text);
    // A value whose id is among none of the items gives a negative index and counts as not hard.
    return at >= 0 && items[size_t(at)].hard;
}

// Null when there is no choice, when no mode is chosen, or when find_mode does not know its id. A
// result that is not null therefore also promises that input.choice can be dereferenced, which the
// callers rely on.
const PortModeManifest* chosen_manifest(const PortModePanelInput& input) {
    if (input.choice == nullptr || !mode_chosen(*input.choice)) {
        return nullptr;
    }
    return find_mode(input.choice->id);
}

// What the box, the card and the map panel all work from in a frame.
struct ModeFrame {
    PortModeValues             values;
    std::string                context;
    PortModeShownFlags         shown;
    std::vector<PortModeGroup> groups;
    // The shown settings as the player sees them from top to bottom. Each entry is an index into
    // mode.settings, and the same index makes up the id of the setting's row.
    std::vector<int32_t>       order;
};

// The order of the steps matters: the context is made from the values, the shown flags from the
// context, and the groups and the order from the flags. Nothing is kept, so each caller sees the
// choice as it stands at that moment.
ModeFrame mode_frame(const PortModeManifest& mode, const PortModePanelInput& input) {
    ModeFrame f;
    f.values  = mode_values_for_choice(mode, *input.choice);
    f.context = mode_context_json(mode, f.values, input.players);
    f.shown   = mode_settings_shown(mode, f.context);
    f.groups  = group_mode_settings(mode, &f.shown);
    f.order   = mode_display_order(mode, &f.shown);
    return f;
}

// The seed field's typed text has to go together with the choice. With seed_owner empty, the field
// takes its text from the value again; otherwise the old digits still in it would be written back
// as a change on the next frame.
void clear_settings(PortModeChoice& choice) {
    choice.settings.clear();
    choice.seed = 0;
    panel.seed_text.clear();
    panel.seed_owner.clear();
}

// The seed the values hold: the first seed setting's digits, 0 when none has any.
uint32_t seed_of(const PortModeManifest& mode, const PortModeValues& values) {
    for (const PortModeSetting& s : mode.settings) {
        if (s.kind != "seed") {
            continue;
        }
        const auto found = values.find(s.id);
        // A seed setting with no text is passed over and the next one is looked at. The first that
        // has text settles the answer.
        if (found != values.end() && !found->second.text.empty()) {
            const std::string digits = mode_seed_digits(found->second.text);
            // std::stoul throws on an empty string, hence the test for text that holds no digit.
            return digits.empty() ? 0u : uint32_t(std::stoul(digits));
        }
    }
    return 0;
}

void flush_save(PortModeChoice& choice) {
    // While the pointer is held the save waits, so a slider that changes its value on many frames
    // of one drag is saved once, on release.
    if (panel.save_pending && !ui_pointer_held()) {
        panel.save_pending = false;
        save_mode_choice(choice);
    }
}

}  // namespace

void ui_gap(float height) {
    PortUiElement d = ui_decl(nullptr, 0);
    d.layout.height = ui_fixed(ui_font_size(height));
    ui_open(d);
    ui_close();
}

float ui_text_width(int32_t font, float size, const char* text, float letter_spacing) {
    const float unit = ui_font_size(1);
    // The negated test also catches a unit that is not a number, and it keeps the division at the
    // end from dividing by zero.
    if (text == nullptr || !(unit > 0) || !std::isfinite(size) || size <= 0) {
        return 0;
    }
    // Measured as ui_text lays out a text of ui_font_size(size), with its roundings, so that a width worked
    // out here is the laid-out one.
    const float design = ui_font_size(size);
    const float pixels = std::round(ui_scaled(design));
    // The letter spacing is a fraction of the text's size, not a length: at a size of 20 pixels,
    // 0.04 gives 0.8, which rounds to 1 pixel. A value that is not finite counts as none.
    const float spacing =
        std::round(ui_scaled(design * (std::isfinite(letter_spacing) ? letter_spacing : 0)));
    return text_width(font, pixels, spacing, text, int32_t(std::strlen(text))) / unit;
}

PortModePanelState& mode_panel_state() {
    // The live state rather than a copy: what a caller writes through the reference takes effect
    // the next time the panel is drawn.
    return panel;
}

// save_pending is left as it is, so a change still waiting to be written is not forgotten; the
// next mode_box takes care of it.
void reset_mode_panel() {
    panel.focused_row = 0;
    panel.scroll      = 0;
    panel.open_list   = -1;
    panel.seed_text.clear();
    panel.seed_owner.clear();
}

// Besides moving the focus this asks mode_box to scroll the row into view. A click on a row sets
// focused_row alone and so does not move the list.
void set_mode_focus_row(int32_t index) {
    panel.focused_row = index;
    panel.show_row    = index;
}

double mode_number_count(const PortModeSetting& setting) {
    // One more value than steps, as both ends count: 0 to 10 in steps of 2 has 5 steps and 6
    // values. A setting without a span has the single value min.
    return number_steps(setting) + 1;
}

// Keeps the first nine digits and drops everything else, so "a12b" becomes "12". Leading zeros
// stay and count towards the nine; the seed field strips them when it makes the value.
std::string mode_seed_digits(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9' && digits.size() < kSeedDigits) {
            digits += c;
        }
    }
    return digits;
}

// --- the heading
// ---------------------------------------------------------------------------------------------

void mode_heading(const PortModeManifest& mode, bool compact, int32_t players) {
    // The mode's own name stands in when it gives no name for its game type.
    const std::string title = mode.game_type_name.empty() ? mode.name : mode.game_type_name;
    ui_open(line_row(nullptr, 0, 8));
    std::string shown = title;
    if (!compact && !mode.version.empty()) {
        shown += " " + mode.version;
    }
    say(shown, kFontBold, compact ? 16 : 17, accent(), 0, 0, kUiWrapNever);
    // No chip when the tag would only repeat the title beside it.
    if (!mode.game_type_tag.empty() && mode.game_type_tag != title) {
        PortUiElement chip  = ui_decl(nullptr, 0);
        chip.layout.padding = ui_padding(ui_scale(9), ui_scale(9), ui_scale(3), ui_scale(3));
        chip.border         = ui_border(gold_border(), 1, 1, 1, 1);
        ui_corner_radius(chip, 3);
        ui_open(chip);
        say(ui_upper(translate_format("from {0} mod", {mode.game_type_tag})), kFontWide, 12, accent(), 0.04f,
            0, kUiWrapNever);
        ui_close();
    }
    ui_close();
    if (!compact && !mode.line.empty()) {
        say(mode.line, kFontText, 14, secondary(), 0, 1.35f);
    }
    const std::string requirement = mode_requirement(mode, players);
    if (!requirement.empty()) {
        say(requirement, kFontBold, 13, warning(), 0, 1.35f);
    }
}

// --- the controls
// --------------------------------------------------------------------------------------------

double mode_slider(const char* name, const PortModeSetting& setting, double current, bool editable,
                   int32_t row) {
    const double  step  = number_step(setting);
    const double  steps = number_steps(setting);
    const double  span  = setting.max - setting.min;
    PortUiElement track = ui_decl(name, uint32_t(row));
    // A drag begins only with a press on the track, but then lasts until mode_box sees the pointer
    // released. The pointer may leave the track meanwhile and the slider still follows it.
    if (editable && ui_frame_input().leftPressed && ui_pointer_over(track.id)) {
        panel.dragged = row;
    }
    const bool dragged = panel.dragged == row;
    double     number  = current;
    if (dragged && editable) {
        // The track is opened further down, so this is the box of an earlier layout; until one
        // exists, the number stays as it was. The knob's travel stops 9 short of each end, which
        // is why the width must exceed 18 before it is divided by.
        const PortLayoutElementData box = ui_element_box(track.id);
        if (box.found && box.box.w > 18 && steps >= 1) {
            const double fraction = std::clamp(
                double(ui_frame_input().pointerX - box.box.x - 9) / double(box.box.w - 18), 0.0, 1.0);
            // The pointer snaps to the nearest step, counted from min. For 10 to 110 in steps of 5
            // there are 20 steps; at a fraction of 0.52 that is 10.4, so step 10, which gives 60.
            number = std::trunc(steps * fraction + 0.5) * step + setting.min;
        }
    }
    ui_open(column(nullptr, 0, 2));
    track.layout.width  = ui_grow();
    track.layout.height = ui_fixed(ui_font_size(30));
    const bool  lit     = ui_pointer_over(track.id) || dragged;
    // Without a finite span there is nothing to divide by and the knob stands at the left. The
    // clamp below holds it on the track when the number lies outside min and max.
    const float knob    = span > 0 && std::isfinite(span) ? float((number - setting.min) / span) : 0.0f;
    track.customData =
        ui_custom_paint(&paint_slider, {}, std::clamp(knob, 0.0f, 1.0f),
                        (lit && editable ? kPaintActive : 0u) | (editable ? 0u : kPaintSliderOff));
    ui_open(track);
    ui_close();
    ui_open(line_row(nullptr, 0, 0));
    say(number_text(setting.min), kFontText, 13, muted(), 0, 0, kUiWrapNever);
    ui_spacer();
    say(number_text(setting.max), kFontText, 13, muted(), 0, 0, kUiWrapNever);
    ui_close();
    ui_close();
    // Without a drag this is current, untouched, so the caller can tell a change by comparing the
    // two.
    return number;
}

bool mode_list_picker(int32_t row, const std::vector<PortModeItem>& items, PortModeValue& value,
                      bool editable) {
    PortUiElement list   = column("skmodelist", uint32_t(row), 0);
    list.layout.padding  = ui_padding(ui_scale(22), ui_scale(10), ui_scale(2), ui_scale(6));
    list.layout.childGap = uint16_t(ui_px(3));
    ui_open(list);
    bool changed = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const PortModeItem& item  = items[i];
        // Row and item together make the id: item 5 of row 3 is 3 * 64 + 5 = 197. The ids of two
        // rows stay apart as long as a list has no more than 64 items.
        PortUiElement       entry = line_row("skmodeitem", uint32_t(row) * 64u + uint32_t(i), 8);
        entry.layout.padding      = ui_padding(0, 0, ui_scale(1), ui_scale(1));
        // value.ids names the items taken out, not those kept. An item is in play when its id is
        // missing there, and an empty list means that all are in play. The answer is taken before
        // the click below, so the check mark follows on the next frame.
        const bool in_play        = std::find(value.ids.begin(), value.ids.end(), item.id) == value.ids.end();
        const bool hovered        = editable && ui_pointer_over(entry.id);
        if (editable && ui_clicked(entry.id)) {
            if (in_play) {
                value.ids.push_back(item.id);
            } else {
                // Removes every copy of the id, so an id listed twice comes back into play with
                // one click.
                value.ids.erase(std::remove(value.ids.begin(), value.ids.end(), item.id), value.ids.end());
            }
            changed = true;
        }
        ui_open(entry);
        PortUiElement mark = ui_decl(nullptr, 0);
        mark.layout.width  = ui_fixed(ui_font_size(22));
        mark.layout.height = ui_fixed(ui_font_size(21));
        mark.customData    = ui_custom_paint(&paint_check, {}, 0,
                                             (in_play ? kPaintChecked : 0u) | (hovered ? kPaintHovered : 0u) |
                                                 (editable ? 0u : kPaintDisabled));
        ui_open(mark);
        ui_close();
        say(item.label, kFontBold, 14,
            in_play && hovered ? PortColour{1, 1, 1, 1} : (in_play ? cyan() : muted()), 0, 0, kUiWrapNever);
        ui_close();
        // The line is what makes a tooltip worth showing: an item with only a note gets none. With
        // both, the note comes first, parted by a middle dot.
        if (!item.line.empty()) {
            const std::string tip = item.note.empty() ? item.line : item.note + " \xc2\xb7 " + item.line;
            ui_request_tooltip(entry.id.id, ui_frame_string(item.label), ui_frame_string(tip));
        }
    }
    PortUiElement done = ui_decl("skmodedone", uint32_t(row));
    done.layout.width  = ui_fixed(ui_font_size(130));
    done.layout.height = ui_fixed(ui_font_size(30));
    // Enabled even when the settings are locked, since it only closes the list. Each click on an
    // item has already gone into value, so there is nothing to confirm or take back.
    if (ui_small_button(done, translate("Done"), 0, true)) {
        panel.open_list = -1;
    }
    ui_close();
    return changed;
}

// Draws the control that suits the setting's kind and returns true only when it altered value.
// Toggles are not handled here, as setting_row draws them itself; a toggle or an unknown kind
// draws nothing and returns false.
bool mode_setting_control(const std::string& owner, int32_t row, const PortModeSetting& setting,
                          const std::vector<PortModeItem>& items, PortModeValue& value, bool editable) {
    const int32_t look = editable ? kDropdownNormal : kDropdownLocked;
    if (setting.kind == "choice") {
        const PortModeValue           base = mode_setting_base_value(setting);
        // Negative when the mode's own value is none of the items; then no entry carries the note
        // that marks it.
        const int32_t                 own  = find_mode_item(items, base.text);
        std::vector<PortDropdownItem> entries;
        for (size_t i = 0; i < items.size(); ++i) {
            PortDropdownItem e;
            e.label        = items[i].label;
            e.note         = int32_t(i) == own ? translate(kTheModes) : "";
            e.tooltip      = items[i].line;
            e.tooltipTitle = items[i].label;
            entries.push_back(e);
        }
        const int32_t picked = ui_dropdown_items(
            "skmodepick", row, 188, entries, find_mode_item(items, value.text), look, nullptr, nullptr, 300);
        // A negative index means that nothing was picked on this frame. Picking the item already
        // set is no change, so it causes no save.
        if (picked >= 0 && size_t(picked) < items.size() && items[size_t(picked)].id != value.text) {
            value.text = items[size_t(picked)].id;
            return true;
        }
        return false;
    }
    if (setting.kind == "number") {
        const double step  = number_step(setting);
        const double count = mode_number_count(setting);
        // 0 to 47 in steps of 1 is 48 values and still a dropdown; 0 to 48 becomes a slider. The
        // test also bounds the loop below, which would otherwise make an entry for each of up to a
        // billion values.
        if (count > kMostDropdownValues) {
            const double number = mode_slider("skmodeslider", setting, value.number, editable, row);
            if (number != value.number) {
                value.number = number;
                return true;
            }
            return false;
        }
        const PortModeValue           base = mode_setting_base_value(setting);
        std::vector<PortDropdownItem> entries;
        int32_t                       selected = 0;
        for (int32_t i = 0; i < int32_t(count); ++i) {
            const double  n = setting.min + i * step;
            PortModeValue v;
            v.number = n;
            PortDropdownItem e;
            e.label        = mode_value_text(setting, v, items);
            // Compared within half a step because the entries are calculated: 3 * 0.1 is
            // 0.30000000000000004, which an exact test would not match with a stored 0.3.
            e.note         = std::fabs(n - base.number) <= step / 2 ? translate(kTheModes) : "";
            e.tooltipTitle = e.label;
            entries.push_back(e);
            if (std::fabs(n - value.number) <= step / 2) {
                selected = i;
            }
        }
        const int32_t picked =
            ui_dropdown_items("skmodepick", row, 188, entries, selected, look, nullptr, nullptr, 220);
        if (picked >= 0) {
            const double n = picked * step + setting.min;
            if (n != value.number) {
                value.number = n;
                return true;
            }
        }
        return false;
    }
    if (setting.kind == "list") {
        // The two entries are actions, not values: index 0 puts everything back in play and index
        // 1 opens the picker. Hence none is passed as selected, and the box shows the setting's
        // value text instead.
        const std::vector<std::string> words = {translate_format("All {0}", {std::to_string(items.size())}),
                                                translate("Choose\xe2\x80\xa6")};
        const std::string              shown = mode_value_text(setting, value, items);
        const int32_t                  picked =
            ui_dropdown("skmodepick", row, 188, words, -1, look, nullptr, ui_frame_string(shown), 200);
        if (picked == 0) {
            panel.open_list = -1;
            // Nothing taken out already means all, so only a list that was not empty counts as
            // changed.
            if (!value.ids.empty()) {
                value.ids.clear();
                return true;
            }
        } else if (picked == 1) {
            // Opening the picker changes no value. setting_row tests open_list after this call, so
            // the picker appears on the same frame.
            panel.open_list = row;
        }
        return false;
    }
    if (setting.kind == "seed") {
        PortUiElement field = ui_decl("skmodeseed", uint32_t(row));
        field.layout.width  = ui_fixed(ui_font_size(188));
        field.layout.height = ui_fixed(ui_font_size(34));
        bool changed        = false;
        if (editable) {
            // The field edits panel.seed_text, which is loaded from the value only when the owner
            // changes. Code that changes the seed from elsewhere must clear seed_owner, as
            // clear_settings does, or the old text wins over the new value.
            if (panel.seed_owner != owner) {
                panel.seed_owner = owner;
                panel.seed_text  = value.text;
            }
            ui_text_field(field, panel.seed_text, kSeedDigits, translate(kDrawnAtStart), true);
            // Only digits make a run's number: anything else typed is dropped again. The value is the number
            // the digits stand for, so that a typed "0" or "07" is not taken for a change in every frame.
            panel.seed_text         = mode_seed_digits(panel.seed_text);
            // Leading zeros are cut from the value but stay in the field: "007" gives "7". A field
            // of zeros alone gives an empty value, the same as no number at all.
            const size_t      first = panel.seed_text.find_first_not_of('0');
            const std::string number =
                first == std::string::npos ? std::string() : panel.seed_text.substr(first);
            if (number != value.text) {
                value.text = number;
                changed    = true;
            }
        } else {
            // Locked settings show the number as plain words, and panel.seed_text is left alone.
            field.layout.alignY = kUiAlignCentre;
            ui_open(field);
            say(value.text.empty() ? std::string(translate(kDrawnAtStart)) : value.text, kFontText, 14,
                muted(), 0, 0, kUiWrapNever);
            ui_close();
        }
        ui_request_tooltip(
            field.id.id, translate("The run"),
            translate("A number plays the same run again, so a wave comes as it came before. Left "
                      "empty, the run is drawn as the game starts and the score screen says its "
                      "number at the end."));
        return changed;
    }
    return false;
}

// --- the box
// -------------------------------------------------------------------------------------------------

namespace {

// One setting's row; true when its value changed.
bool setting_row(const PortModeManifest& mode, int32_t index, PortModeValues& values, bool editable) {
    const PortModeSetting&          s            = mode.settings[size_t(index)];
    const std::vector<PortModeItem> items        = mode_setting_items(s);
    PortModeValue&                  v            = values[s.id];
    // Taken before the control runs, like hard below, so the row's colours belong to the value the
    // frame began with.
    const bool                      changed_look = !mode_values_equal(s.kind, v, mode_setting_base_value(s));
    const bool                      hard         = hard_choice(s, items, v);
    PortUiElement                   row          = line_row("skmoderow", uint32_t(index), 8);
    row.layout.height                            = ui_fixed(ui_font_size(46));
    row.layout.padding                           = ui_padding(ui_scale(10), ui_scale(10), 0, 0);
    const bool hovered                           = ui_pointer_over(row.id);
    // Only an editable row counts as clicked. While the settings are locked, a click therefore
    // neither flips a toggle nor moves the focus.
    const bool clicked                           = editable && ui_clicked(row.id);
    row.customData                               = ui_custom_paint(
                                      &paint_mode_row, {}, 0,
                                      (panel.focused_row == index ? kModePaintFocused : 0u) | (hovered ? kModePaintHovered : 0u) |
                                          (changed_look ? kModePaintChanged : 0u) | (hard ? kModePaintHard : 0u));
    ui_open(row);
    say(s.name, kFontBold, 15, hard ? hard_red() : (changed_look ? accent() : cyan()), 0, 0, kUiWrapNever);
    ui_spacer();
    bool changed = false;
    if (s.kind == "toggle") {
        PortUiElement mark = ui_decl(nullptr, 0);
        mark.layout.width  = ui_fixed(ui_font_size(24));
        mark.layout.height = ui_fixed(ui_font_size(23));
        mark.customData =
            ui_custom_paint(&paint_check, {}, 0,
                            (v.on ? kPaintChecked : 0u) | (hovered && editable ? kPaintHovered : 0u) |
                                (editable ? 0u : kPaintDisabled));
        ui_open(mark);
        ui_close();
        // The check mark takes no clicks of its own: a click anywhere on the row flips the toggle.
        if (clicked) {
            v.on    = !v.on;
            changed = true;
        }
    } else {
        changed = mode_setting_control(mode.id, index, s, items, v, editable);
    }
    ui_close();
    if (!s.gist.empty()) {
        ui_request_tooltip(row.id.id, ui_frame_string(s.name), ui_frame_string(s.gist));
    }
    if (clicked) {
        panel.focused_row = index;
    }
    // The row is closed by now, so the picker is laid out as an element of its own after it. It is
    // called before the || so that it is drawn even when the control has already reported a
    // change.
    if (s.kind == "list" && panel.open_list == index) {
        changed = mode_list_picker(index, items, v, editable) || changed;
    }
    return changed;
}

// Entry 0 is Standard, the mode's own values, and entry i is mode.presets[i - 1].
// matching_mode_preset counts the same way and is negative when the values fit none. Returns the
// entry newly picked, or -1 when there is none or it is the one already in force.
int32_t mode_preset_dropdown(const PortModeManifest& mode, const PortModeValues& values, bool editable) {
    std::vector<PortDropdownItem> entries;
    PortDropdownItem              standard;
    standard.label        = translate("Standard");
    standard.note         = translate(kTheModes);
    standard.tooltip      = translate("The mode as its maker set it.");
    standard.tooltipTitle = standard.label;
    entries.push_back(standard);
    for (const PortModePreset& preset : mode.presets) {
        PortDropdownItem e;
        e.label        = translate(preset.name.c_str());
        e.tooltip      = translate(preset.line.c_str());
        e.tooltipTitle = e.label;
        entries.push_back(e);
    }
    const int32_t matched = matching_mode_preset(mode, values);
    PortUiElement row     = line_row(nullptr, 0, 8);
    row.layout.height     = ui_fixed(ui_font_size(44));
    ui_open(row);
    say(translate("Preset"), kFontBold, 15, cyan(), 0, 0, kUiWrapNever);
    ui_spacer();
    const int32_t picked = ui_dropdown_items("skmodepreset", 0, 188, entries, matched,
                                             editable ? kDropdownNormal : kDropdownLocked, nullptr,
                                             matched < 0 ? "" : nullptr, 300);
    ui_close();
    if (matched < 0) {
        ui_request_tooltip(
            ui_id("skmodepreset", 0).id, translate("Preset"),
            translate("Settings of your own: they are no preset\xe2\x80\x99s. Choosing one takes "
                      "its settings."));
    }
    return picked >= 0 && picked != matched ? picked : -1;
}

}  // namespace

bool mode_box(float x, float y, float width, float height, const PortModePanelInput& input) {
    // The box works on one copy of the values: the preset and the rows change f.values, and only
    // at the end is the result encoded into the choice, once, however many controls reported a
    // change. The return value says whether the choice changed on this frame.
    const PortModeManifest* found = chosen_manifest(input);
    if (found == nullptr) {
        return false;
    }
    const PortModeManifest& mode   = *found;
    PortModeChoice&         choice = *input.choice;
    // 2. - 4.
    if (!ui_pointer_held()) {
        // Ended here and not in the slider, so that a drag is over on release even if its row is
        // no longer drawn.
        panel.dragged = -1;
    }
    const int32_t count = int32_t(mode.settings.size());
    // The double remainder brings an index on either side into range: with 5 settings, -1 becomes
    // 4 and 7 becomes 2. Without settings the index is 0, which the users of focused_row still
    // have to check against the size.
    panel.focused_row   = count > 0 ? ((panel.focused_row % count) + count) % count : 0;
    ModeFrame f         = mode_frame(mode, input);
    // A focused setting may have been hidden by a change of another one; the focus then goes to
    // the first row that is shown.
    if (!f.order.empty() && std::find(f.order.begin(), f.order.end(), panel.focused_row) == f.order.end()) {
        panel.focused_row = f.order.front();
    }
    // 5. - 6.
    PortUiElement box;
    ui_place_box(box, "skmodebox", x, y, width, height);
    box.layout.direction = kUiTopToBottom;
    box.layout.padding   = ui_padding(ui_scale(20), ui_scale(20), ui_scale(16), ui_scale(18));
    box.layout.childGap  = ui_scale(6);
    ui_panel_look(box, 2);
    ui_open(box);
    const std::string title = chosen_mode_title(choice);
    ui_open(column("skmodehead", 0, 4));
    mode_heading(mode, false, input.players);
    ui_close();
    ui_request_tooltip(ui_id("skmodehead", 0).id, ui_frame_string(title),
                       ui_frame_string(mode.about.empty() ? mode.line : mode.about));
    bool encode  = false;  // a value changed: the settings text follows the values
    bool changed = false;
    // 7.
    if (!mode.presets.empty()) {
        ui_gap(6);
        const int32_t picked = mode_preset_dropdown(mode, f.values, input.editable);
        if (picked >= 0) {
            // Subtracts 1 because entry 0 of the dropdown is Standard and stands in no list of
            // presets.
            const PortModeValues taken = picked == 0
                                             ? mode_own_values(mode)
                                             : mode_preset_values(mode, mode.presets[size_t(picked - 1)]);
            for (const PortModeSetting& s : mode.settings) {
                const auto at = taken.find(s.id);
                // A preset leaves the run's number as the player set it. Which rows are shown was
                // settled before these values were taken, so rows that the preset shows or hides
                // follow on the next frame.
                if (s.kind != "seed" && at != taken.end()) {
                    f.values[s.id] = at->second;
                }
            }
            encode = true;
        }
    }
    if (f.order.empty()) {
        // 8.
        ui_gap(10);
        say(translate(mode.settings.empty() ? "This mode has no settings: its rules are fixed."
                                            : "This mode has nothing to set for this game."),
            kFontText, 14, muted(), 0, 1.35f);
    } else {
        // 9. - 10.
        ui_gap(6);
        const PortUiId clip_id = ui_id("skmodeclip", 0);
        // The limit is the one worked out on the previous frame, as the rows of this one are not
        // laid out yet. It is corrected after the list is closed.
        panel.scroll =
            std::clamp(panel.scroll - ui_wheel_scroll(ui_pointer_over(clip_id), ui_font_size(kWheelStep)),
                       0.0f, panel.scroll_limit);
        PortUiElement clip     = ui_decl("skmodeclip", 0);
        clip.layout.width      = ui_grow();
        clip.layout.height     = ui_grow();
        clip.clip.vertical     = true;
        // Negative because scrolling down moves the rows up.
        clip.clip.childOffsetY = -panel.scroll;
        ui_open(clip);
        ui_open(column("skmoderows", 0, 4));
        for (size_t g = 0; g < f.groups.size(); ++g) {
            PortUiElement heading = ui_decl(nullptr, 0);
            heading.layout.width  = ui_grow();
            heading.layout.padding =
                ui_padding(ui_scale(2), ui_scale(2), g == 0 ? 0 : ui_scale(10), ui_scale(4));
            heading.border = ui_border(group_rule(), 0, 0, 0, 1);
            ui_open(heading);
            say(ui_upper(f.groups[g].name), kFontWide, 12, pale(), 0.06f, 0, kUiWrapNever);
            ui_close();
            for (const int32_t index : f.groups[g].settings) {
                // setting_row stands before the || on purpose: the other way round, the first
                // change would keep the remaining rows from being drawn on that frame.
                encode = setting_row(mode, index, f.values, input.editable) || encode;
            }
        }
        ui_close();
        ui_close();
        // 11.
        const PortLayoutElementData rows = ui_element_box(ui_id("skmoderows", 0));
        const PortLayoutElementData area = ui_element_box(clip_id);
        // Rows 700 high in an area of 500 can scroll by 200. The limit is 0 while a box is unknown
        // or the rows fit, and the line after it pulls the scroll back when the list has grown
        // shorter.
        panel.scroll_limit =
            rows.found && area.found && rows.box.h > area.box.h ? rows.box.h - area.box.h : 0;
        panel.scroll = std::min(panel.scroll, panel.scroll_limit);
        // 12.
        ui_gap(6);
        // Counted from f.values after the rows have run, so a change made on this frame is
        // included. It takes the same shown flags that made f.order, so that the count and the
        // total speak of the same settings.
        const int32_t c = count_changed_mode_settings(mode, f.values, &f.shown);
        const int32_t n = int32_t(f.order.size());
        ui_open(line_row(nullptr, 0, 8));
        if (c < 1) {
            say(translate_plural("{0} setting, as the mode sets it", "{0} settings, as the mode sets them", n,
                                 {std::to_string(n)}),
                kFontText, 13, muted(), 0, 0, kUiWrapNever);
        } else {
            say(translate_format("{0} of {1} changed from the mode\xe2\x80\x99s own",
                                 {std::to_string(c), std::to_string(n)}),
                kFontText, 13, accent(), 0, 0, kUiWrapNever);
        }
        ui_spacer();
        PortUiElement reset = ui_decl("skmodereset", 0);
        reset.layout.width  = ui_fixed(ui_font_size(190));
        reset.layout.height = ui_fixed(ui_font_size(32));
        // The seed is tested apart from the count, so a run number alone is enough to enable the
        // reset.
        const bool enabled  = input.editable && (c >= 1 || choice.seed != 0);
        const bool used     = ui_small_button(reset, translate("Mode Defaults"), 'R', enabled) && enabled;
        ui_close();
        ui_request_tooltip(
            reset.id.id, translate("Mode Defaults"),
            translate("Puts every setting back to the mode\xe2\x80\x99s own, and the run back to one "
                      "drawn as the game starts."));
        // encode must be dropped along with the clearing. f.values still holds the old settings,
        // and encoding them below would undo the reset.
        if (used) {
            clear_settings(choice);
            changed = true;
            encode  = false;  // the next frame shows every setting at the mode's own
        }
    }
    ui_close();
    // 13.
    if (encode) {
        choice.settings = encode_mode_settings(mode, f.values);
        // The seed is kept in the choice as a number besides the settings text. Both are taken
        // from the same values here so that they cannot disagree.
        choice.seed     = seed_of(mode, f.values);
        changed         = true;
    }
    if (changed) {
        panel.save_pending = true;
    }
    // Called on every frame, changed or not: the save may have been put off by a held pointer, or
    // asked for by mode_box_keys, which does not write it itself.
    flush_save(choice);
    // 14.
    if (panel.show_row >= 0) {
        // The request stands until both boxes are known, so a row that is not laid out yet is
        // scrolled to on a later frame.
        const PortLayoutElementData row  = ui_element_box(ui_id("skmoderow", uint32_t(panel.show_row)));
        const PortLayoutElementData area = ui_element_box(ui_id("skmodeclip", 0));
        if (row.found && area.found) {
            const float margin = ui_font_size(kRowMargin);
            // Scrolls only as far as needed to leave the margin. With a margin of 8, a row
            // starting at 90 in an area starting at 100 scrolls back by 18; a row ending at 520
            // where the area ends at 500 scrolls on by 28.
            if (row.box.y < area.box.y + margin) {
                panel.scroll -= area.box.y + margin - row.box.y;
            } else if (row.box.y + row.box.h > area.box.y + area.box.h - margin) {
                panel.scroll += row.box.y + row.box.h - (area.box.y + area.box.h - margin);
            }
            panel.scroll   = std::clamp(panel.scroll, 0.0f, panel.scroll_limit);
            panel.show_row = -1;
        }
    }
    return changed;
}

// --- the keys
// ------------------------------------------------------------------------------------------------

bool mode_box_keys(const PortModePanelInput& input, bool* changed) {
    // The return value says whether the key was used up, which is not the same as a change.
    // *changed is only ever set to true, so the caller must set it to false first.
    const PortModeManifest* found = chosen_manifest(input);
    if (found == nullptr || found->settings.empty()) {
        return false;
    }
    const PortModeManifest& mode   = *found;
    PortModeChoice&         choice = *input.choice;
    // 2.
    if (ui_key_pressed('R')) {
        // The key counts as used even when the settings are locked or there is nothing to put
        // back.
        if (input.editable && (!choice.settings.empty() || choice.seed != 0)) {
            clear_settings(choice);
            panel.save_pending = true;
            *changed           = true;
        }
        return true;
    }
    // 3.
    const bool down = ui_key_pressed(kDownKey);
    // Moving the focus is allowed while the settings are locked, since it alters no value. When
    // both keys are pressed, Down wins.
    if (down || ui_key_pressed(kUpKey)) {
        const ModeFrame f = mode_frame(mode, input);
        if (f.order.empty()) {
            return false;
        }
        const int32_t n  = int32_t(f.order.size());
        auto          at = std::find(f.order.begin(), f.order.end(), panel.focused_row);
        // A focused row that is not among those shown counts as the last one, so that Down leads
        // to the first.
        const int32_t i  = at == f.order.end() ? n - 1 : int32_t(at - f.order.begin());
        // Wraps at both ends. With 4 rows, Up from position 0 gives -1, which the double remainder
        // turns into 3. The step is taken in display order and then turned back into an index of
        // mode.settings.
        set_mode_focus_row(f.order[size_t(((down ? i + 1 : i - 1) % n + n) % n)]);
        return true;
    }
    // 4.
    const bool right = ui_key_pressed(kRightKey);
    if (!right && !ui_key_pressed(kLeftKey)) {
        return false;
    }
    // The index is checked here as well, since mode_box brings it into range only when it is
    // drawn. The key is still used up, so it does nothing else while the settings are locked.
    if (!input.editable || panel.focused_row < 0 || size_t(panel.focused_row) >= mode.settings.size()) {
        return true;
    }
    const PortModeSetting& s      = mode.settings[size_t(panel.focused_row)];
    PortModeValues         values = mode_values_for_choice(mode, choice);
    PortModeValue&         v      = values[s.id];
    bool                   moved  = false;
    if (s.kind == "choice") {
        const std::vector<PortModeItem> items = mode_setting_items(s);
        if (!items.empty()) {
            const int32_t c    = find_mode_item(items, v.text);
            // Stops at the first and last item instead of wrapping. A value that is none of the
            // items has c = -1, and either key then leads to the first item.
            const int32_t next = std::clamp(right ? c + 1 : c - 1, 0, int32_t(items.size()) - 1);
            if (next != c) {
                v.text = items[size_t(next)].id;
                moved  = true;
            }
        }
    } else if (s.kind == "number") {
        // std::clamp needs its bounds in order, so a max below min is raised to min, and the
        // number can then only be min.
        const double next =
            std::clamp(v.number + (right ? 1 : -1) * number_step(s), s.min, std::max(s.min, s.max));
        if (next != v.number) {
            v.number = next;
            moved    = true;
        }
    } else if (s.kind == "toggle") {
        // Right switches on and Left switches off, whatever the state was; repeating the same key
        // changes nothing.
        if (v.on != right) {
            v.on  = right;
            moved = true;
        }
    }
    // List and seed settings have no branch above, so the arrow keys leave them alone. That is
    // also why choice.seed needs no update here.
    if (moved) {
        choice.settings    = encode_mode_settings(mode, values);
        panel.save_pending = true;
        *changed           = true;
    }
    return true;
}

// --- the card
// ------------------------------------------------------------------------------------------------

bool mode_card(const PortModePanelInput& input) {
    // A summary of the mode with one chip for each shown setting that differs from the mode's own.
    // Returns true when the button to the mode's tab was used; changing the tab is left to the
    // caller.
    const PortModeManifest* found = chosen_manifest(input);
    if (found == nullptr) {
        return false;
    }
    const PortModeManifest& mode = *found;
    const ModeFrame         f    = mode_frame(mode, input);
    struct Chip {
        std::string name, value;
        bool        hard = false;
    };
    std::vector<Chip>  chips;
    std::vector<float> widths;
    for (const int32_t index : f.order) {
        const PortModeSetting& s  = mode.settings[size_t(index)];
        const auto             at = f.values.find(s.id);
        if (at == f.values.end() || mode_values_equal(s.kind, at->second, mode_setting_base_value(s))) {
            continue;
        }
        const std::vector<PortModeItem> items = mode_setting_items(s);
        // The leading space parts the value from the name, since the chip itself sets no gap
        // between its two texts. The widths below are measured with that space included.
        Chip chip{s.name, " " + mode_value_text(s, at->second, items), hard_choice(s, items, at->second)};
        // 18 is the chip's padding of 9 on each side, so a name 60 wide with a value 30 wide gives
        // 110. Fonts and sizes must match those of the two texts drawn in the chip, and widths
        // must stay in step with chips, as one index serves both.
        widths.push_back(ui_text_width(kFontBold, 14, chip.name.c_str(), 0) + 18 +
                         ui_text_width(kFontText, 14, chip.value.c_str(), 0) + 2);
        chips.push_back(std::move(chip));
    }
    PortUiElement card  = column("skmodecard", 0, 8);
    card.layout.padding = ui_padding(ui_scale(16), ui_scale(16), ui_scale(14), ui_scale(14));
    card.customData     = ui_custom_paint(&paint_mode_card, {}, 0, chips.empty() ? 0u : kModePaintChanged);
    ui_open(card);
    mode_heading(mode, true, input.players);
    if (chips.empty()) {
        say(translate("As the mode sets it."), kFontText, 14, secondary(), 0, 1.4f);
    } else {
        const int32_t preset = matching_mode_preset(mode, f.values);
        // Leaves out both a negative result, where no preset fits, and 0, which is Standard and
        // has no entry in mode.presets.
        if (preset >= 1) {
            say(translate_format("Preset: {0}", {translate(mode.presets[size_t(preset - 1)].name.c_str())}),
                kFontText, 14, secondary(), 0, 0, kUiWrapNever);
        }
        ui_chip_lines(widths, kChipsWidest, 6, [&](size_t i) {
            PortUiElement chip  = ui_decl("skmodechip", uint32_t(i));
            chip.layout.padding = ui_padding(ui_scale(9), ui_scale(9), ui_scale(3), ui_scale(3));
            chip.layout.alignY  = kUiAlignCentre;
            chip.border         = ui_border(chips[i].hard ? hard_red(0.6f) : gold_border(), 1, 1, 1, 1);
            ui_corner_radius(chip, 3);
            ui_open(chip);
            say(chips[i].name, kFontBold, 14, chips[i].hard ? hard_red() : accent(), 0, 0, kUiWrapNever);
            say(chips[i].value, kFontText, 14, body(), 0, 0, kUiWrapNever);
            ui_close();
        });
    }
    const std::string title = chosen_mode_title(*input.choice);
    PortUiElement     go    = ui_decl("skmodego", 0);
    go.layout.height        = ui_fixed(ui_font_size(34));
    const bool used =
        ui_small_button(go, ui_frame_string(translate_format("The {0} tab", {title})), 'M', true);
    ui_request_tooltip(
        go.id.id, ui_frame_string(title),
        translate("The mode\xe2\x80\x99s own tab: its presets and every setting it offers, with what "
                  "each one does and what it works out to on this map. Hotkey: M"));
    ui_close();
    return used;
}

// --- the map panel
// -------------------------------------------------------------------------------------------

const PortModeSettingTexts& mode_setting_texts(const PortModeManifest& mode, const std::string& context,
                                               const std::string& map_path) {
    ModeTextStore& t = text_store;
    // Making the texts can run the mode's scripts, so they are made again only when the mode, its
    // context or the map differs. The sizes are compared too, because mode_map_panel indexes both
    // lists by setting. The returned reference shows other texts once a later call makes them
    // anew.
    if (t.mode_id == mode.id && t.context == context && t.map_path == map_path &&
        t.texts.effects.size() == mode.settings.size() && t.texts.map_texts.size() == mode.settings.size()) {
        return t.texts;
    }
    t.mode_id  = mode.id;
    t.context  = context;
    t.map_path = map_path;
    t.texts    = {};
    // Each setting adds exactly one text to each list, an empty one where it has no script or
    // there is no map. Skipping a setting would shift all later texts to the wrong one.
    for (const PortModeSetting& s : mode.settings) {
        // A script that fails gives an empty text; the mode logs it once.
        t.texts.effects.push_back(s.effect.empty() ? std::string() : mode_setting_effect(mode, s, context));
        t.texts.map_texts.push_back(map_path.empty() || s.read.empty()
                                        ? std::string()
                                        : mode_setting_read_map(mode, s, context, map_path));
    }
    ++t.made;
    return t.texts;
}

int64_t mode_setting_texts_made() {
    // Rises by one each time the texts are worked out; a call answered from the store leaves it as
    // it is.
    return text_store.made;
}

std::vector<PortPreviewShape> mode_map_shapes_for_preview(const PortModeManifest& mode,
                                                          const std::string&      context,
                                                          const std::string&      map_path) {
    std::vector<PortPreviewShape> out;
    std::vector<PortModeShape>    shapes;
    // No preview script, no map and a failed call all give an empty list, which mode_map_panel
    // takes as a map with nothing drawn on it.
    if (mode.preview.empty() || map_path.empty() || !mode_preview_shapes(mode, context, map_path, &shapes)) {
        return out;
    }
    // A name's position here is the number that goes into the shape's kind: "circle" is 0, "ring"
    // 1 and "line" 4. Changing the order changes what the preview is told to draw.
    static const char* const kKinds[] = {"circle", "ring", "rect", "polygon", "line"};
    for (const PortModeShape& s : shapes) {
        const auto kind =
            std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return s.kind == k; });
        // A kind not in the table is left out, and the other shapes are still drawn.
        if (kind == std::end(kKinds)) {
            continue;
        }
        PortPreviewShape p;
        p.kind = int32_t(kind - std::begin(kKinds));
        p.x    = float(s.x);
        p.y    = float(s.y);
        p.w    = float(s.w);
        p.h    = float(s.h);
        p.r    = float(s.r);
        p.x2   = float(s.x2);
        p.y2   = float(s.y2);
        for (const double v : s.points) {
            p.points.push_back(float(v));
        }
        p.colour     = s.colour;
        p.fillAlpha  = float(s.fill);
        p.edgeAlpha  = float(s.edge);
        p.edgeWidth  = float(s.width);
        p.dashLength = float(s.dash);
        out.push_back(std::move(p));
    }
    return out;
}

void mode_map_panel(float x, float y, float width, float height, const PortModePanelInput& input) {
    const PortModeManifest* found = chosen_manifest(input);
    if (found == nullptr) {
        return;
    }
    const PortModeManifest&     mode  = *found;
    // Worked out anew from the choice, not taken from mode_box, so settings encoded earlier on the
    // same frame already show here.
    const ModeFrame             f     = mode_frame(mode, input);
    const PortModeSettingTexts& texts = mode_setting_texts(mode, f.context, input.map_path);
    const std::string           title = chosen_mode_title(*input.choice);
    // 2. The row under the pointer, else the focused one.
    int32_t detail = panel.focused_row;
    // Only shown rows are tried. Pointing at a row changes what is described here without moving
    // the keyboard focus.
    for (const int32_t index : f.order) {
        if (ui_pointer_over(ui_id("skmoderow", uint32_t(index)))) {
            detail = index;
            break;
        }
    }
    // 3.
    PortUiElement box;
    ui_place_box(box, "skmodeinfo", x, y, width, height);
    box.layout.direction = kUiTopToBottom;
    box.layout.padding   = ui_padding(ui_scale(11), ui_scale(11), ui_scale(10), ui_scale(10));
    box.layout.childGap  = uint16_t(ui_px(3));
    ui_panel_look(box, 2);
    ui_open(box);
    // 4.
    const std::vector<PortPreviewShape> shapes = mode_map_shapes_for_preview(mode, f.context, input.map_path);
    // A square, at most 150 on a side and otherwise 26 narrower than the panel: a width of 160
    // gives 134, and 300 gives 150. The outer max keeps a very narrow panel from asking for a
    // negative size.
    const float                         side   = std::max(0.0f, std::min(width - 26, 150.0f));
    map_preview_box("skmodepic", input.preview, input.tileset,
                    input.map_name.empty() ? nullptr : ui_frame_string(input.map_name), input.map_width,
                    input.map_height, side, side, 22, false, false, nullptr,
                    shapes.empty() ? nullptr : &shapes);
    ui_gap(6);
    // 5. - 8.
    if (!shapes.empty()) {
        say(input.fixed_starts
                ? translate_format("Drawn as {0} reads this map", {title})
                : translate_format(
                      "Drawn as {0} reads this map. Starts are drawn at random, so a place here is "
                      "not a player\xe2\x80\x99s.",
                      {title}),
            kFontText, 13, muted(), 0, 1.35f);
    }
    say(input.map_name, kFontBold, 20, body(), 0, 0, kUiWrapNever);
    const int32_t starts = input.preview != nullptr ? int32_t(input.preview->starts.size()) : 0;
    say(translate_plural(
            "{0} start \xc2\xb7 {1} \xc3\x97 {2}", "{0} starts \xc2\xb7 {1} \xc3\x97 {2}", starts,
            {std::to_string(starts), std::to_string(input.map_width), std::to_string(input.map_height)}),
        kFontText, 14, muted(), 0, 0, kUiWrapNever);
    // With shapes on the map, the sentence above it already names the mode, so this line stands
    // only where that one is missing.
    if (shapes.empty()) {
        say(ui_upper(translate_format("played as {0}", {title})), kFontWide, 12, accent(), 0.04f, 0,
            kUiWrapNever);
    }
    // 9.
    if (detail >= 0 && size_t(detail) < mode.settings.size()) {
        const PortModeSetting&          s     = mode.settings[size_t(detail)];
        const std::vector<PortModeItem> items = mode_setting_items(s);
        const auto                      at    = f.values.find(s.id);
        // A setting without a stored value is described with the mode's own, and so counts as
        // unchanged.
        const PortModeValue             v = at != f.values.end() ? at->second : mode_setting_base_value(s);
        const bool                      unchanged = mode_values_equal(s.kind, v, mode_setting_base_value(s));
        const bool                      hard      = hard_choice(s, items, v);
        ui_gap(10);
        if (!s.group.empty()) {
            say(ui_upper(s.group), kFontWide, 11, pale(), 0.06f, 0, kUiWrapNever);
        }
        say(s.name, kFontBold, 18, cyan(), 0, 1.3f);
        if (!s.gist.empty()) {
            say(s.gist, kFontText, 13, muted(), 0, 1.35f);
        }
        ui_gap(6);
        const std::string value = mode_value_text(s, v, items);
        say(unchanged ? translate_format("{0}, the mode\xe2\x80\x99s own", {value}) : value, kFontBold, 16,
            hard ? hard_red() : (unchanged ? muted() : accent()), 0, 1.3f);
        // texts has an entry for each setting in the order of mode.settings, so the setting's
        // index serves here too.
        const std::string& effect = texts.effects[size_t(detail)];
        if (!effect.empty()) {
            PortUiElement eff  = ui_decl("skmodeeff", 0);
            eff.layout.width   = ui_grow();
            eff.layout.padding = ui_padding(ui_scale(10), ui_scale(10), ui_scale(7), ui_scale(7));
            eff.customData =
                ui_custom_paint(&paint_mode_effect_box, {}, 0,
                                (hard ? kModePaintHard : 0u) | (unchanged ? 0u : kModePaintChanged));
            ui_open(eff);
            say(effect, kFontText, 14, body(), 0, 1.4f);
            ui_close();
        }
        const std::string& map_text = texts.map_texts[size_t(detail)];
        if (!map_text.empty()) {
            ui_gap(6);
            say(translate_format("On this map: {0}", {map_text}), kFontText, 13, accent(), 0, 1.35f);
        }
    }
    // 10. The notes stand at the panel's foot.
    PortUiElement push = ui_decl(nullptr, 0);
    push.layout.width  = ui_grow();
    push.layout.height = ui_grow();
    ui_open(push);
    ui_close();
    for (const std::string& note : mode.notes) {
        ui_gap(6);
        say(note, kFontText, 12, muted(), 0, 1.35f);
    }
    ui_close();
}

// --- the painters
// --------------------------------------------------------------------------------------------

void paint_mode_row(float x, float y, float w, float h, const PortUiPaint& paint) {
    const bool  focused = (paint.flags & kModePaintFocused) != 0;
    // A focused row has the same face as one under the pointer, so moving by keys looks like
    // pointing; the stripe at the left tells the two apart.
    const bool  lit     = focused || (paint.flags & kModePaintHovered) != 0;
    const bool  changed = (paint.flags & kModePaintChanged) != 0;
    const bool  hard    = (paint.flags & kModePaintHard) != 0;
    const float radius  = design_pixels(3);
    draw_fill_rect(x, y, w, h, lit ? row_hovered() : row_face(), radius);
    // A changed row keeps its gold or red edge even when it is lit. A hard value colours the edge
    // only when it is also a change; if it is the mode's own, just its name is red.
    const PortColour edge =
        changed ? (hard ? hard_red(0.6f) : gold_border()) : (lit ? hover_border() : plain_border());
    draw_frame_rect(x, y, w, h, edge, radius, hairline());
    if (focused) {
        // Drawn last so that it lies over the frame's left edge.
        draw_fill_rect(x, y, design_pixels(3), h, focus_stripe(), 0);
    }
}

void paint_mode_card(float x, float y, float w, float h, const PortUiPaint& paint) {
    const bool  changed = (paint.flags & kModePaintChanged) != 0;
    const float radius  = design_pixels(4);
    draw_fill_rect(x, y, w, h, row_face(), radius);
    draw_frame_rect(x, y, w, h, changed ? gold_border() : plain_border(), radius, hairline());
    if (changed) {
        draw_fill_rect(x, y, design_pixels(3), h, accent(), 0);
    }
}

void paint_mode_effect_box(float x, float y, float w, float h, const PortUiPaint& paint) {
    draw_fill_rect(x, y, w, h, row_face(), design_pixels(3));
    // Hard comes before changed, so a hard value has the red stripe even when it is the mode's
    // own, unlike the edge of its row.
    const PortColour stripe = (paint.flags & kModePaintHard) != 0      ? hard_red()
                              : (paint.flags & kModePaintChanged) != 0 ? accent()
                                                                       : unchanged_stripe();
    draw_fill_rect(x, y, design_pixels(3), h, stripe, 0);
}
