// Loading a HUD design's documents: its layout (hud.json), its optional style (style.json) and its parts
// files, joined with the player's choices for the design into one layout document, checked, and built into
// the in-memory layout. This is the one place that fixes the order of the HUD readers: parsing, the style
// check, the colour choices, the options, parts expansion, the style's application, the layout check and
// the building.
//
// A load writes no file and keeps nothing between calls; the same texts and choices give the same layout
// and the same messages in the same order.
#pragma once

#include <string>
#include <vector>

#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_option.h"

// What the player chose for a design.
struct PortHudChoices {
    std::vector<PortHudChoice> choices;    // the chosen value of each option the player set, in order
    std::string                light;      // the light colour, "#rrggbb"; empty when not set
    std::string                selection;  // the colour of selection boxes and tooltips; empty when not set
};

// The files the documents were read from, for messages that name where they stand. An empty name (or a
// parts file past the list) adds nothing to its messages.
struct PortHudDocumentFiles {
    std::string              layout;
    std::string              style;
    std::vector<std::string> parts;  // in the order of the parts texts
};

// load_hud_documents
// Joins and checks the documents and builds `out` from them: true when the layout was built and the design
// plays, false when it is refused, the report then holding at least one error. The style text is empty for
// a design without a style; a parts text's position, counted from 1, is its number in messages. `out` and
// the report come empty; what the load set in `out` before a failure stays there. Given `files`, every
// message begins with "<file>: ", the file of the document it is about: the style's check names the style,
// a parts file's own messages ("Parts file N ...") name that file, and the rest, judged on the layout the
// documents join into, name the layout.
bool load_hud_documents(const std::string& layout_text, const std::string& style_text,
                        const PortHudChoices& choices, PortHudLayout& out, PortHudReport& report,
                        const std::vector<std::string>& parts_texts,
                        const PortHudDocumentFiles*     files = nullptr);
