// Earlier (version 2) layouts: a list of panels, each of one kind (the minimap, the clock, the chat ...)
// with a place and a size, whose drawing the program chose. The current layout describes every layer
// itself, so a version 2 layout is converted into one: each panel becomes a dark frame holding the slots of
// its kind, and a kind without a slot becomes a frame with a title.
#pragma once

#include "port/base/port_json.h"
#include "port/hud/port_hud_json.h"

// is_v2_layout
// True when "version" is 2, or when there is no "version" and the first of a non-empty "panels" has a
// truthy "kind" and no "layers".
bool is_v2_layout(const PortJson& layout);

// convert_v2_layout
// The current layout that stands for a version 2 one; a warning for each panel kind drawn as a titled
// frame. Panels that are no objects, or whose "visible" is false, are dropped. A second and later panel of
// one kind is called the kind followed by "-2", "-3" ..., so that no two panels share a name.
PortJson convert_v2_layout(const PortJson& layout, PortHudReport& report);
