// The Settings dialog's colour theme row: a chooser of the five preset themes and Custom, each a chip with a
// three-band swatch of its colours and its name, and under Custom the custom theme's editor: which of the
// three colours is edited, the program's colour picker (the saturation-value field, the hue strip and the
// Hex, R, G and B entries) on it, the lightness switch, a note on how the colour will really be drawn and
// how readable the panel text stays, and the presets to start from. Immediate-mode, main thread: the
// dialog declares it every frame it shows the row, and the editor answers that frame's clicks and keys.
#pragma once

#include <cstdint>
#include <string>

#include "port/front/port_theme.h"

// theme_options: the chooser over the chosen theme (0 to 4 a preset, 5 Custom) and the dialog's edit copy of
// the custom colours; with input a click chooses a chip, and Custom shows the editor on the copy.
void theme_options(int32_t& chosen, PortThemeColours& custom, bool input);
// custom_theme_editor: the editor on the custom colours (theme_options calls it).
void custom_theme_editor(PortThemeColours& custom, bool input);
// picker_reset: at each opening of the dialog: the Accent chip, no focus, drag or edit text.
void picker_reset();
// picker_owns_keys: once per key pass of the dialog: whether an entry of the editor has the keyboard (the
// dialog then leaves its own keys alone); an editor not shown since the last call gives the focus up.
bool picker_owns_keys();
// picker_chip: the colour being edited: 0 Panels, 1 Accent, 2 Second accent.
int32_t picker_chip();
// picker_readability_text: the note's paragraph for the colours with that chip chosen.
std::string picker_readability_text(const PortThemeColours& custom, int32_t chip);
// theme_swatch: the panel, accent and second accent side by side, each a third of the width, under a white
// frame at alpha 0.25 (design units).
void theme_swatch(const PortThemeColours& colours, float width, float height);
