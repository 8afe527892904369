// The texts a mod's readout gives the classic console's unit panel in place of its own: the name, the status
// line (status lines taking turns), the kills line, the life and the energy, with rolling figures while a
// roll runs. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "port/data/port_readout.h"

struct CUnit;
struct PortUnitReadout;

// readout_part_text: the readout's text for part 1 (name), 2 (status), 3 (kills), 5 (life) or 6 (energy)
// of the shown unit, given the panel's own (null for none): null keeps the panel's text, an empty text hides
// the box, else the text, maybe led by a colour code byte. The pointer stays valid until the next call for
// the same part.
const char* readout_part_text(int32_t part, const char* classic);
// readout_shown_text: the text last handed to a part's box, without colour codes; empty outside 0..6.
const std::string& readout_shown_text(int32_t part);
// reset_readout_texts: the answers, the shown texts and the kills box's rotation forgotten.
void reset_readout_texts();

// nearest_text_colour: the classic text colour code whose colour in the current palette is nearest to rgb.
int32_t nearest_text_colour(uint32_t rgb);
// readout_text_colour: the code a colour choice gives the unit's text; 0 keeps the panel's colour.
int32_t readout_text_colour(const PortReadoutColour& colour, const PortUnitReadout& readout,
                            const CUnit* unit);

// cut_narrow_line: a kills-box line for the classic 270-pixel panel, at most 28 bytes, cut at a space where
// one lies late enough and never inside a character.
std::string cut_narrow_line(const std::string& text);
