#include "port/front/port_theme_editor.h"

#include <string>

#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_ui_kit.h"

namespace {

float units(float v) {
    return ui_px(ui_scale(v));
}

}  // namespace

void theme_swatch(const PortThemeColours& colours, float width, float height) {
    PortUiElement swatch    = ui_decl(nullptr, 0);
    swatch.layout.width     = ui_fixed(units(width));
    swatch.layout.height    = ui_fixed(units(height));
    swatch.layout.direction = kUiLeftToRight;
    swatch.border           = ui_border({1, 1, 1, 0.25f}, 1, 1, 1, 1);
    ui_open(swatch);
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

void theme_options(int32_t& chosen, const PortThemeColours& custom, bool input) {
    const PortThemePalette& p     = theme_palette();
    const int32_t           count = theme_preset_count() + 1;
    PortUiElement           grid  = ui_decl("thoptgrid", 0);
    grid.layout.width             = ui_grow();
    grid.layout.direction         = kUiTopToBottom;
    grid.layout.childGap          = static_cast<uint16_t>(units(8));
    ui_open(grid);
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
            theme_swatch(is_custom ? custom : theme_preset(i), 48, 26);
            ui_text(ui_frame_string(name), 0, size, 0, on || hovered ? p.labelHovered : p.labelDisabled, -1,
                    0, kUiWrapNever);
            ui_close();
            if (input && ui_clicked(chip.id) && !on) {
                chosen = i;
            }
        }
        ui_close();
    }
    ui_close();
}
