// Text layers: a layer's text broken into lines, placed by its look's alignment and drawn line by line, each
// with its shadow, its outline and then itself, through the front end's text calls into the pixels of the
// layer's texture. The front end's fonts measure and draw it: the same faces the rest of the interface uses.
//
// Wrapping measures every candidate line whole, so its cost grows with the square of a paragraph's length.
// Texts of layers are labels and tooltips, but a mode script's text reaches a layer through the value table
// unbounded: only a layer's first kHudTextLayerMostBytes are drawn. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/hud/port_hud_look.h"

// The most bytes of a layer's text that are drawn; the cut falls before a character, never inside one.
inline constexpr size_t kHudTextLayerMostBytes = 4096;

// One line of a text layer with its left end and baseline in the layer texture's pixels.
struct PortHudTextLine {
    std::string text;
    double      x        = 0;
    double      baseline = 0;
};

// hud_text_layer_source
// The part of a layer's text that is drawn: its first kHudTextLayerMostBytes, cut before a character.
std::string_view hud_text_layer_source(std::string_view text);

// hud_text_layer_lines
// The lines of the look's text in a box `box_width` units wide at `scale` pixels per unit: the whole text
// as one line (its line feeds kept) when the look does not wrap, else its paragraphs wrapped at the look's
// wrap width (the box's width when negative). No lines for an empty text.
std::vector<std::string> hud_text_layer_lines(const PortHudLook& look, double box_width, double scale);

// place_hud_text_layer
// The lines placed in a box of W x H units at scale c: each line's middle one line height below the one
// before, the block at the top, middle or bottom of the box (above its top when it does not fit), and each
// line at the left, centre or right. No lines for a scale that is not above 0.
std::vector<PortHudTextLine> place_hud_text_layer(const PortHudLook& look, double w, double h, double c);

// draw_text_layer
// Adds the look's text to the front end's draw list for a box of W x H units at c pixels per unit: every
// line's shadow when the look has a shadow colour, its eight outline copies when it has an outline colour
// and a width above 0, then the line in the text colour. Nothing for an empty text.
void draw_text_layer(const PortHudLook& look, double w, double h, double c);
