// The Layout's game-mode panel: the mode's own tab of the skirmish set-up (its heading, presets, one row per
// setting with its control, the count of changes and Mode Defaults), the tab's keys, the mode card of the
// game options panel, and the small layout helpers the set-up's chip panels share. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// flow_into_rows: the indexes at which rows of chips start when chips of these widths, `gap` apart, are
// laid out in lines no wider than `greatest`; a chip wider than that stands on a row of its own.
std::vector<int32_t> flow_into_rows(const std::vector<float>& widths, float greatest, float gap);

// ui_gap: an empty element of a fixed height in the kit's font-scaled units (ui_font_size).
void ui_gap(float height);

// ui_text_width: the width a text of this font, size and letter spacing (a share of the size) takes when laid
// out by ui_text at ui_font_size(size), in the same font-scaled units: divided by the display scale.
float ui_text_width(int32_t font, float size, const char* text, float letter_spacing);
