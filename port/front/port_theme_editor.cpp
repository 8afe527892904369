/*
 * Draws the theme chooser and, while Custom is chosen, the editor for its three colours, writing
 * each frame's clicks straight into the caller's chosen index and colour copy. One shared colour
 * picker serves three colours, so the hue, saturation and value of the chip being edited live in
 * the picker, and choose_chip swaps them with the stored ones when the chip changes. The
 * readability note and the "On screen" swatch share one cached theme_preview result, worked out
 * again only when the colours differ. Call picker_reset when the dialog opens, or the editor goes
 * on with the chip and hues of the last time.
 */
#include "port/front/port_theme_editor.h"

#include <cstdio>
#include <string>

#include "port/base/port_translation.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"

namespace {

// Boxes, gaps and radii go through both ui_scale and ui_px; paddings in this file take ui_scale
// alone, and text sizes are passed on in design units.
float units(float v) {
    return ui_px(ui_scale(v));
}

// The picker's colour state of each chip, kept while another chip is edited, so that a grey set through the
// field keeps the hue it was given.
struct ChipColour {
    float   hue = 0, saturation = 0, value = 0;
    // The RGB the three values were taken from. A colour of six hexadecimal digits is never
    // negative, so -1 matches none and makes the picker derive the values again.
    int32_t cached = -1;
};

// What the editor remembers between frames. chip and loaded differ only from a reset until the
// next choose_chip, which sets both.
struct Editor {
    int32_t          chip   = 1;
    int32_t          loaded = -1;  // the chip whose state the picker holds
    // Indexed by chip. The entry of the loaded chip is out of date while the picker holds it, so
    // read the picker for that one.
    ChipColour       chips[3];
    bool             checked = false;  // the readability result below belongs to `for_colours`
    PortThemeColours for_colours;
    PortThemePreview preview;
};
Editor editor;

// The light flag counts as well: the same three colours give another preview with it on than with
// it off.
bool same_colours(const PortThemeColours& a, const PortThemeColours& b) {
    return a.accent == b.accent && a.accent2 == b.accent2 && a.panel == b.panel && a.light == b.light;
}

// The one place that fixes the chip order: 0 panel, 1 accent, 2 second accent, which is not the
// order of the struct's members. The pointer leads into the caller's copy, so writing through it
// edits the theme.
uint32_t* chip_colour(PortThemeColours& custom, int32_t chip) {
    return chip == 0 ? &custom.panel : chip == 1 ? &custom.accent : &custom.accent2;
}

// The buffer holds exactly "#", six digits and the terminator. The mask keeps it to six:
// 0xFF123456 gives "#123456", where eight digits would be cut off.
std::string hex_text(uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

// Hands the picker over to another chip: the outgoing chip's state is saved first, since the lines
// after it overwrite the picker. Going from 1 to 0 stores the picker in chips[1] and then fills it
// from chips[0].
void choose_chip(int32_t chip) {
    ColourPickerState& picker = colour_picker_state();
    // After a reset the picker's values belong to no chip and must not be stored into one.
    if (editor.loaded >= 0) {
        editor.chips[editor.loaded] = {picker.hue, picker.saturation, picker.value, picker.cachedColour};
    }
    const ChipColour& c = editor.chips[chip];
    picker.hue          = c.hue;
    picker.saturation   = c.saturation;
    picker.value        = c.value;
    picker.cachedColour = c.cached;
    // Focus and half-typed text belong to the colour being left; kept, they would stand beside a
    // colour they were not typed for.
    picker.focus        = kColourFocusNone;
    picker.entryText.clear();
    editor.chip = editor.loaded = chip;
}

// The note asks twice a frame, once for the swatch and once for its text; the second call finds
// the first one's result. The reference is to the shared cache, so a later call with other colours
// changes what it shows.
const PortThemePreview& preview_of(const PortThemeColours& custom) {
    if (!editor.checked || !same_colours(editor.for_colours, custom)) {
        editor.preview     = theme_preview(custom);
        editor.for_colours = custom;
        editor.checked     = true;
    }
    return editor.preview;
}

// Must keep the chip order of chip_colour, or the "On screen" swatch would show another colour
// than the one picked.
uint32_t drawn_colour(const PortThemePreview& preview, int32_t chip) {
    return chip == 0 ? preview.panel : chip == 1 ? preview.accent : preview.accent2;
}

void text(const std::string& value, float size, const PortColour& colour) {
    ui_text(ui_frame_string(value), 0, size, 0, colour, -1, 0, kUiWrapWords);
}

// Takes the untranslated caption and translates it here, so callers must not pass a translated
// one.
void labelled_swatch(const char* caption, uint32_t colour) {
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.direction = kUiTopToBottom;
    column.layout.childGap  = static_cast<uint16_t>(units(3));
    column.layout.alignX    = kUiAlignCentre;
    ui_open(column);
    PortUiElement swatch    = ui_decl(nullptr, 0);
    swatch.layout.width     = ui_fixed(units(44));
    swatch.layout.height    = ui_fixed(units(30));
    const float radius      = units(3);
    swatch.cornerRadius     = {radius, radius, radius, radius};
    swatch.backgroundColour = ui_colour(rgb_colour(colour, 1));
    swatch.border           = ui_border({1, 1, 1, 0.3f}, 1, 1, 1, 1);
    ui_open(swatch);
    ui_close();
    text(translate(caption), 11, theme_palette().labelSmall);
    ui_close();
}

// Leaves the line open: whatever is declared next becomes its child, and the caller owes one
// ui_close.
void line_open(const char* name, uint32_t index, float gap) {
    PortUiElement line    = ui_decl(name, index);
    line.layout.width     = ui_grow();
    line.layout.direction = kUiLeftToRight;
    line.layout.alignY    = kUiAlignCentre;
    line.layout.childGap  = static_cast<uint16_t>(units(gap));
    ui_open(line);
}

// The swatch and its hex text show the colour as picked; what the theme makes of it appears only
// in the readability note. Without input the chips are still drawn, but neither light up nor
// answer clicks.
void picker_chips(PortThemeColours& custom, bool input) {
    static const char* const kLabels[3] = {"Panels", "Accent", "Second accent"};
    const PortThemePalette&  p          = theme_palette();
    line_open("cpchips", 0, 8);
    for (int32_t i = 0; i < 3; ++i) {
        PortUiElement chip    = ui_decl("cpchip", static_cast<uint32_t>(i));
        chip.layout.width     = ui_grow();
        chip.layout.direction = kUiTopToBottom;
        chip.layout.childGap  = static_cast<uint16_t>(units(4));
        chip.layout.padding   = ui_padding(ui_scale(6), ui_scale(6), ui_scale(6), ui_scale(6));
        const bool on         = editor.chip == i;
        const bool hovered    = input && ui_pointer_over(chip.id);
        chip.backgroundColour = ui_colour(on ? p.highlight : hovered ? p.itemHover : p.fieldFill);
        ui_open(chip);
        text(translate(kLabels[i]), 13, on || hovered ? p.labelHovered : p.labelPrimary);
        PortUiElement swatch    = ui_decl(nullptr, 0);
        swatch.layout.width     = ui_grow();
        swatch.layout.height    = ui_fixed(units(20));
        swatch.layout.alignX    = kUiAlignCentre;
        swatch.layout.alignY    = kUiAlignCentre;
        swatch.backgroundColour = ui_colour(rgb_colour(*chip_colour(custom, i), 1));
        ui_open(swatch);
        PortUiElement label    = ui_decl(nullptr, 0);
        label.layout.padding   = ui_padding(ui_scale(3), ui_scale(3), 0, 0);
        label.backgroundColour = ui_colour({0, 0, 0, 0.55f});
        ui_open(label);
        text(hex_text(*chip_colour(custom, i)), 11, {1, 1, 1, 1});
        ui_close();
        ui_close();
        ui_close();
        // A click takes effect in this frame for everything declared after the row, as
        // custom_theme_editor reads editor.chip again; the chip's own highlight was already
        // declared and follows on the next frame.
        if (input && ui_clicked(chip.id)) {
            if (!on) {
                choose_chip(i);
            }
            // Needed beside choose_chip, which also drops the focus but is not called when the
            // chip was already chosen.
            colour_picker_state().focus = kColourFocusNone;
        }
    }
    ui_close();
}

// The segments run opposite to the flag: "Mine" is segment 0 and stands for light 1, "The theme's"
// is segment 1 and stands for light 0. Both the value passed in and the click coming back are
// turned round; a result below 0 means no click.
void picker_lightness_switch(PortThemeColours& custom, bool input) {
    line_open("cplight", 0, 10);
    PortUiElement caption = ui_decl(nullptr, 0);
    caption.layout.width  = ui_fixed(units(86));
    ui_open(caption);
    text(translate("Lightness"), 13, theme_palette().labelPrimary);
    ui_close();
    const char* const labels[2] = {translate("Mine"), translate("The theme\xe2\x80\x99s")};
    const int32_t     clicked =
        ui_segmented_choice("cpseg", labels, 2, custom.light != 0 ? 0 : 1, input ? 0u : 3u, nullptr, 34);
    if (input && clicked >= 0) {
        custom.light = clicked == 0 ? 1 : 0;
    }
    ui_close();
}

void picker_readability_note(const PortThemeColours& custom) {
    const PortThemePreview& preview = preview_of(custom);
    line_open("cpnote", 0, 10);
    // The cast only lets chip_colour serve a const theme; the colour is read and nothing is
    // written through the pointer.
    labelled_swatch("You picked", *chip_colour(const_cast<PortThemeColours&>(custom), editor.chip));
    labelled_swatch("On screen", drawn_colour(preview, editor.chip));
    PortUiElement paragraph = ui_decl(nullptr, 0);
    paragraph.layout.width  = ui_grow();
    ui_open(paragraph);
    ui_text(ui_frame_string(picker_readability_text(custom, editor.chip)), 0, 13, 0,
            theme_palette().labelPrimary, -1, 1.35f, kUiWrapWords);
    ui_close();
    ui_close();
}

// Offers the presets as starting colours. Only the three colours are taken over; the lightness
// flag stays as the user set it.
void start_from(PortThemeColours& custom, bool input) {
    line_open("cpfromrow", 0, 8);
    text(translate("Start from"), 13, theme_palette().labelPrimary);
    for (int32_t i = 0; i < theme_preset_count(); ++i) {
        PortUiElement chip  = ui_decl("cpfrom", static_cast<uint32_t>(i));
        chip.layout.padding = ui_padding(ui_scale(3), ui_scale(3), ui_scale(3), ui_scale(3));
        if (input && ui_pointer_over(chip.id)) {
            chip.backgroundColour = ui_colour(theme_palette().itemHover);
        }
        ui_open(chip);
        theme_swatch(theme_preset(i), 30, 18);
        ui_close();
        if (input && ui_clicked(chip.id)) {
            const PortThemeColours preset = theme_preset(i);
            custom.accent                 = preset.accent;
            custom.accent2                = preset.accent2;
            custom.panel                  = preset.panel;
            // Every chip's colour is taken again from its new RGB.
            for (ChipColour& c : editor.chips) {
                // Invalidating also covers a preset colour equal to the old one, where a
                // comparison of RGB values would keep the former hue.
                c.cached = -1;
            }
            // The loaded chip's live state is in the picker, not in chips. Left alone, the next
            // choose_chip would store the old cached value over the -1 set above.
            colour_picker_state().cachedColour = -1;
            colour_picker_state().focus        = kColourFocusNone;
        }
    }
    ui_close();
}

}  // namespace

void theme_swatch(const PortThemeColours& colours, float width, float height) {
    PortUiElement swatch    = ui_decl(nullptr, 0);
    swatch.layout.width     = ui_fixed(units(width));
    swatch.layout.height    = ui_fixed(units(height));
    swatch.layout.direction = kUiLeftToRight;
    swatch.border           = ui_border({1, 1, 1, 0.25f}, 1, 1, 1, 1);
    ui_open(swatch);
    // Three growing parts without a gap share the width equally, in the same order as the editor's
    // chips.
    for (const uint32_t band : {colours.panel, colours.accent, colours.accent2}) {
        PortUiElement part    = ui_decl(nullptr, 0);
        part.layout.width     = ui_grow();
        part.layout.height    = ui_grow();
        part.backgroundColour = ui_colour(rgb_colour(band, 1));
        ui_open(part);
        ui_close();
    }
    ui_close();
}

void picker_reset() {
    editor.chip   = 1;
    // Keeps the next choose_chip from saving the picker's leftovers into a chip;
    // custom_theme_editor then sees that loaded differs from chip and loads the cleared Accent
    // state. The cached preview may stay, as it depends on the colours alone.
    editor.loaded = -1;
    for (ChipColour& c : editor.chips) {
        c = {};
    }
    colour_picker_reset();
}

bool picker_owns_keys() {
    return colour_picker_typing();
}

int32_t picker_chip() {
    return editor.chip;
}

// Builds the note from up to three sentences: the drawn colour, then either the contrast figures
// or the hint that lightness is the theme's, then the panel limit. The figures appear only with
// the light flag on, because contrast is enforced only then.
std::string picker_readability_text(const PortThemeColours& custom, int32_t chip) {
    const PortThemePreview& preview = preview_of(custom);
    std::string note = translate_format("On screen {0}.", {hex_text(drawn_colour(preview, chip))});
    note += " ";
    if (custom.light != 0) {
        char ratio[32];
        // One decimal is shown: a lowest contrast of 4.53 reads "4.5:1".
        std::snprintf(ratio, sizeof ratio, "%.1f:1", static_cast<double>(preview.lowest));
        if (preview.adjusted > 0) {
            note += translate_plural(
                "The weakest text on the panels reads at {0}; {1} colour was lifted to stay readable.",
                "The weakest text on the panels reads at {0}; {1} colours were lifted to stay readable.",
                preview.adjusted, {ratio, std::to_string(preview.adjusted)});
        } else {
            note += translate_format("The weakest text on the panels reads at {0}; nothing needed lifting.",
                                     {ratio});
        }
    } else {
        note +=
            translate("Lightness is the theme\xe2\x80\x99s: this pick gives the hue and how strong it is.");
    }
    // The limit is an OKLab lightness, so it is not a share of the RGB value: 0x202020 has about
    // 0.24 and adds nothing, 0x808080 has about 0.60 and gets the sentence.
    if (chip == 0 && custom.light != 0 && colour_lightness(custom.panel) > 0.28f) {
        note += " ";
        note += translate("Panels stay dark: this one is drawn at the lightest they allow.");
    }
    return note;
}

// The order of the rows matters. The chips come first because they may change which colour the
// rest edits; the picker and the lightness switch come before the note, so the note describes this
// frame's colours. A preset taken in the last row shows in the rows above on the next frame.
void custom_theme_editor(PortThemeColours& custom, bool input) {
    static const char* const kDescriptions[3] = {"Under every panel", "Rims, text, glows and controls",
                                                 "Start Game, Accept and Activate"};
    // True on the first frame after a reset: the picker must hold the chip's state before the
    // field is drawn from it.
    if (editor.loaded != editor.chip) {
        choose_chip(editor.chip);
    }
    const PortThemePalette& p     = theme_palette();
    PortUiElement           panel = ui_decl("cpeditor", 0);
    panel.layout.width            = ui_grow();
    panel.layout.direction        = kUiTopToBottom;
    panel.layout.padding          = ui_padding(ui_scale(12), ui_scale(12), ui_scale(12), ui_scale(12));
    panel.layout.childGap         = static_cast<uint16_t>(units(10));
    panel.border                  = ui_border(p.panelEdge, 1, 1, 1, 1);
    ui_open(panel);
    picker_chips(custom, input);
    text(translate(kDescriptions[editor.chip]), 13, p.labelSmall);
    // Taken only after picker_chips, which may have moved the chip; a reference from before would
    // let the picker write into the previous colour.
    uint32_t& colour = *chip_colour(custom, editor.chip);
    // A panel keeps its own lightness only up to what the theme allows: lighter colours show hatched.
    colour_picker_set_hatch(editor.chip == 0 && custom.light != 0);
    colour_picker_field(colour, input);
    colour_picker_entries(colour, input);
    picker_lightness_switch(custom, input);
    picker_readability_note(custom);
    start_from(custom, input);
    ui_close();
}

void theme_options(int32_t& chosen, PortThemeColours& custom, bool input) {
    const PortThemePalette& p     = theme_palette();
    // Custom follows the presets: five presets make six entries, and the last index, 5, is
    // kThemeCustom. Another number of presets needs that constant changed with it.
    const int32_t           count = theme_preset_count() + 1;
    PortUiElement           grid  = ui_decl("thoptgrid", 0);
    grid.layout.width             = ui_grow();
    grid.layout.direction         = kUiTopToBottom;
    grid.layout.childGap          = static_cast<uint16_t>(units(8));
    ui_open(grid);
    // Two entries to a line, so six entries give lines starting at 0, 2 and 4. The inner test
    // against count leaves the last line with one chip should the number be odd.
    for (int32_t first = 0; first < count; first += 2) {
        PortUiElement line    = ui_decl("thoptrow", static_cast<uint32_t>(first / 2));
        line.layout.width     = ui_grow();
        line.layout.direction = kUiLeftToRight;
        line.layout.childGap  = static_cast<uint16_t>(units(8));
        ui_open(line);
        for (int32_t i = first; i < first + 2 && i < count; ++i) {
            const bool        is_custom = i == kThemeCustom;
            const std::string name      = is_custom ? translate("Custom") : translate(theme_preset_name(i));
            PortUiElement     chip      = ui_decl("thopt", static_cast<uint32_t>(i));
            chip.layout.width           = ui_grow();
            chip.layout.height          = ui_fixed(units(44));
            chip.layout.direction       = kUiLeftToRight;
            chip.layout.alignY          = kUiAlignCentre;
            chip.layout.childGap        = static_cast<uint16_t>(units(10));
            chip.layout.padding         = ui_padding(ui_scale(8), ui_scale(8), 0, 0);
            const float radius          = units(5);
            chip.cornerRadius           = {radius, radius, radius, radius};
            const bool on               = chosen == i;
            const bool hovered          = input && ui_pointer_over(chip.id);
            chip.backgroundColour       = ui_colour(on ? p.highlight : hovered ? p.itemHover : p.fieldFill);
            // The name shrinks in 5 % steps, to about 0.6 of its size, to fit beside the swatch.
            const float size = ui_fit_text_size(chip, name.c_str(), 0, 16, 0, 0, units(58));
            ui_open(chip);
            // Custom's swatch is drawn from the edit copy, so it follows the picker while a colour
            // is being changed.
            theme_swatch(is_custom ? custom : theme_preset(i), 48, 26);
            ui_text(ui_frame_string(name), 0, size, 0, on || hovered ? p.labelHovered : p.labelDisabled, -1,
                    0, kUiWrapNever);
            ui_close();
            if (input && ui_clicked(chip.id)) {
                chosen                      = i;
                colour_picker_state().focus = kColourFocusNone;
            }
        }
        ui_close();
    }
    ui_close();
    // Tested after the chips, so a click on Custom opens the editor in the same frame and a click
    // on a preset closes it. The edited colours stay in custom either way.
    if (chosen == kThemeCustom) {
        custom_theme_editor(custom, input);
    }
}
