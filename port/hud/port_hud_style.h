// A HUD design's style: the document style.json beside hud.json that dresses a layout without moving
// anything in it (colours, easings, sounds, assets, looks, per-layer overrides, timeline changes, and the
// skins of the built-in tooltip and music player); its check, and its application to the joined layout.
#pragma once

#include "port/base/port_json.h"
#include "port/hud/port_hud_json.h"

// The parsed style document.
using PortHudStyle = PortJson;

// read_hud_style
// Checks a parsed style document, appending one message per mistake: errors in the order of the checks,
// whatever the order of the members, and within one check in document order. Changes nothing; the load
// treats any new error as a failed load and keeps the warnings.
void read_hud_style(PortHudReport& report, const PortHudStyle& style);

// apply_hud_style
// Writes a checked style (or, with none, an empty one) into the joined layout document in place: assets,
// the built-in tooltip and music panels, every layer merged from the style's shape, its material, its look,
// itself and the style's entry for it, the timelines' tracks, cues, easings and sounds, and every "$name"
// resolved. A name nothing resolves is an error. The layout meets the layout check next, and only when this
// step added no error.
//
// `budget` holds what the join has put in the layout so far, the layout itself included; this step spends
// what it adds. Once the budget is exceeded it reports the one error of the overrun and stops, the layout
// then half-dressed and meant to be discarded. The form without a budget spends the layout first.
void apply_hud_style(PortHudReport& report, PortJson& layout, const PortHudStyle* style,
                     PortHudJoinBudget& budget);
void apply_hud_style(PortHudReport& report, PortJson& layout, const PortHudStyle* style);
