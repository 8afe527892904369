// The music player a style may give a design: its style (colours, the look of each piece, fonts and
// sounds, all defaults and palette references settled) and the hidden panel "music" whose layers its
// pieces draw on.
#pragma once

#include <map>
#include <string>

#include "port/base/port_json.h"
#include "port/hud/port_hud_json.h"

// A font role's font: one of the fonts a design may name, with its weight.
struct PortHudMusicFont {
    std::string font;
    double      weight = 400;
};

// The music player's style, read from a style document's "musicPlayer".
struct PortHudMusicStyle {
    bool                                    styled = false;  // the style has a "musicPlayer" object
    std::map<std::string, std::string>      colours;         // colour role to "#rrggbb" or "#rrggbbaa"
    std::map<std::string, PortJson>         looks;           // piece to its look, an object
    std::map<std::string, PortHudMusicFont> fonts;           // font role to its font
    std::map<std::string, std::string>      sounds;          // moment to an audio asset's name, or ""
};

// read_music_player_style
// Fills `out` from the style's "musicPlayer" when that is an object; otherwise leaves it unstyled and empty.
// Colours that are no six- or eight-digit hex text once resolved, and fonts outside the six, are left out
// without a message: the style check has reported them already.
void read_music_player_style(const PortJson& style, PortHudMusicStyle& out);

// build_music_element
// The music panel for a style's "musicPlayer" object and the style's own "looks": three copies of the
// frame, shade, title, 14 buttons and 6 lit buttons (ids prefixed w0-, w1-, w2-), then the 4 menu layers,
// each hidden and without size; a piece without a look adds none. With a budget, each layer is spent before
// it is added and the element stops growing once the budget is exceeded.
PortJson build_music_element(const PortJson& music, const PortJson& looks,
                             PortHudJoinBudget* budget = nullptr);
