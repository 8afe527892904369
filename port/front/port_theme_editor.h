// The Settings dialog's colour theme row: a chooser of the five preset themes and Custom, each a chip with a
// three-band swatch of its colours and its name. Immediate-mode, main thread: the dialog declares it every
// frame it shows the row.
#pragma once

#include <cstdint>

#include "port/front/port_theme.h"

// theme_options: the chooser over the chosen theme (0 to 4 a preset, 5 Custom) and the dialog's edit copy of
// the custom colours, which the Custom chip's swatch shows; with input a click chooses a chip.
void theme_options(int32_t& chosen, const PortThemeColours& custom, bool input);
// theme_swatch: the panel, accent and second accent side by side, each a third of the width, under a white
// frame at alpha 0.25 (design units).
void theme_swatch(const PortThemeColours& colours, float width, float height);
