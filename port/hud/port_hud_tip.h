// The HUD tooltip of a design: its content (a title with the hotkey letter marked, a key box, costs with
// their icons and up to four lines of help), its show and hide timelines, and its layout into the boxes of
// the tooltip panel's layers. The layout also picks the side of the control the tooltip stands on, moves
// the tooltip panel there and writes the outline of its plate (a rounded, chamfered or notched rectangle
// with a pointer towards the control) as SVG path text, which the plate layer draws stretched over its
// box: the renderer needs no shape of its own for tooltips.
#pragma once

#include <string>
#include <string_view>

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_look.h"
#include "port/hud/port_hud_painter.h"

// show_hud_tooltip
// With content: shows it next to the anchor box (screen units) of the anchor panel (-1 none), starting the
// tip.show timelines unless a tooltip is shown already; false when the design has no tooltip panel or the
// content cannot be placed. Without content: hides the tooltip once its tip.hide timelines have played.
bool show_hud_tooltip(PortHudPainter& painter, const PortHudTipContent* content, const PortHudRect* anchor,
                      int anchor_panel);

// layout_hud_tooltip
// Lays the painter's tooltip content out into its layers, places the panel and writes the plate's outline.
// False when there is no tooltip to lay out or the anchor panel wants no tooltip (it is then not shown).
bool layout_hud_tooltip(PortHudPainter& painter);

// hud_layer_index
// The first layer of the panel with that id, -1 when none.
int hud_layer_index(const PortHudPanel& panel, std::string_view id);

// hud_tip_look
// The tooltip panel's base look of the layer with that id (defaults and the layout's fixed values, nothing
// bound or animated); the default look when there is no such layer.
const PortHudLook& hud_tip_look(const PortHudPainter& painter, std::string_view id);

// hud_tip_path_number
// A number of the plate's outline: rounded to two decimals and written in the shortest of fixed and
// exponent forms with six significant digits, the same in every locale.
std::string hud_tip_path_number(double value);
