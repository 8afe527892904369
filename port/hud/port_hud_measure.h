// Text of a HUD look: the font face it draws with, its width and its wrapping into lines.
//
// Measuring goes through the same face choice the renderer draws with, at the pixel size the text has on
// this screen, so that a tooltip laid out here fits the text drawn there. The measure itself is a
// parameter (the front end's text_width by default) so that a layout can be worked out without fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/front/port_fonts.h"
#include "port/hud/port_hud_look.h"

// The front end's measure: font slot, pixel size, letter spacing, UTF-8 bytes and their length.
using PortHudMeasure = float (*)(int32_t font, float size, float letter_spacing, const char* text,
                                 int32_t length);

// hud_face_for
// The front end's font slot for a HUD font name and weight: the Petch faces by weight for "chakra-petch",
// the wide face for "eurostile-ext" and "michroma", else the bold face from 550 and the text face below.
int32_t hud_face_for(std::string_view font, double weight);

// hud_text_width
// The text's width in units in the look's face, size and tracking at `scale` pixels per unit. 0 for an
// empty text (the measure is not asked) and for a scale that is not above 0.
double hud_text_width(const PortHudLook& look, std::string_view text, double scale,
                      PortHudMeasure measure = text_width);

// wrap_hud_text
// The lines of the text: line feeds end lines, and words (runs without white space) join with one space
// while the line is no wider than `max_width`. A word is never split, so a word wider than the width
// stands alone; a scale that is not above 0 measures nothing and so wraps nothing.
std::vector<std::string> wrap_hud_text(const PortHudLook& look, std::string_view text, double max_width,
                                       double scale, PortHudMeasure measure = text_width);

// strip_hud_braces
// The text without its '{' and '}' (tooltip texts mark key letters with braces).
std::string strip_hud_braces(std::string_view text);
