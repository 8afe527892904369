// The check of a HUD design's layout document (hud.json), the design's main document: which panels stand
// where, what each panel draws in its layers, which game slots it places, what its buttons do, which
// timelines animate it and which choices it offers the player.
//
// The check never stops at the first mistake. It walks the whole document, applies every rule to every
// element, and appends one message per mistake to the load's report, in the order of its steps and, within
// a step, in file order, so that a designer sees every mistake of a file at once. An error keeps the layout
// from being built; a warning only tells. The document is left as it is, except that an earlier (version 2)
// layout is first replaced by its conversion (port_hud_v2_layout.h).
//
// Every number of a layout is in units of a screen 1080 units high.
#pragma once

#include "port/base/port_json.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_json.h"

// The span, in units, of the narrowest screen the panels' band should cover: a 4:3 screen 1080 high.
inline constexpr double kHudNarrowBand = 1440;
// The most edges of a shape's outline the shader draws; a longer outline is drawn cut short.
inline constexpr size_t kHudPathEdgeBudget = 96;

// read_hud_layout
// Checks the joined layout document, appending its errors and warnings to the report; every braced text is
// compiled into the store. The document changes only when it is a version 2 layout, which is replaced by
// its conversion before anything else is checked.
void read_hud_layout(PortHudReport& report, PortJson& layout, PortHudExpr& store);
