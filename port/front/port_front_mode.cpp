// The game-mode panel of the skirmish set-up; see port_front_mode.h.
#include "port/front/port_front_mode.h"

#include <cmath>
#include <cstring>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_ui_kit.h"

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

void ui_gap(float height) {
    PortUiElement d = ui_decl(nullptr, 0);
    d.layout.height = ui_fixed(ui_font_size(height));
    ui_open(d);
    ui_close();
}

float ui_text_width(int32_t font, float size, const char* text, float letter_spacing) {
    const float unit = ui_font_size(1);
    if (text == nullptr || !(unit > 0) || !std::isfinite(size) || size <= 0) {
        return 0;
    }
    // Measured as ui_text lays out a text of ui_font_size(size), with its roundings, so that a width worked
    // out here is the laid-out one.
    const float design = ui_font_size(size);
    const float pixels = std::round(ui_scaled(design));
    const float spacing =
        std::round(ui_scaled(design * (std::isfinite(letter_spacing) ? letter_spacing : 0)));
    return text_width(font, pixels, spacing, text, int32_t(std::strlen(text))) / unit;
}
