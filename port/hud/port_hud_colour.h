// Colour texts of the HUD documents: reading "#rgb", "#rrggbb" and "#rrggbbaa", writing colours back as
// lower-case hex (mixed toward white, or from hue, saturation and lightness), and moving a style's lights to
// the hue the player chose.
#pragma once

#include <string>
#include <string_view>

#include "port/base/port_json.h"

// A colour, each channel from 0 to 1.
struct PortHudColour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// A colour as hue in degrees (0 up to 360), saturation and lightness (0 to 1), with the two alpha digits that
// followed its six colour digits (empty when there were none).
struct PortHudHsl {
    double      hue        = 0.0;
    double      saturation = 0.0;
    double      lightness  = 0.0;
    std::string alpha;
};

// parse_hud_colour
// "#" and 3, 6 or 8 hex digits; three digits stand for six, each doubled; alpha is 1 without the last pair.
// False leaves `colour` as it was.
bool parse_hud_colour(std::string_view text, PortHudColour& colour);

// is_hud_hex_colour
// True for "#" and exactly 6 or 8 hex digits, in either case.
bool is_hud_hex_colour(std::string_view text);

// hud_colour_to_hsl
// The HSL form of a text is_hud_hex_colour accepts; callers check first.
PortHudHsl hud_colour_to_hsl(std::string_view text);

// mix_hud_colour
// "#rrggbb" of the colour moved toward white by `mix` (0 keeps it, 1 is white), then the suffix; the whole
// text is cut to 15 characters.
std::string mix_hud_colour(const PortHudColour& colour, double mix, std::string_view suffix);

// hsl_hud_colour
// "#rrggbb" of a hue in degrees, a saturation and a lightness, then the whole suffix.
std::string hsl_hud_colour(double hue, double saturation, double lightness, std::string_view suffix);

// recolour_style_lights
// Moves every palette colour the style's "lights" name to the hue of `light_colour` ("#" and six hex digits):
// the first light becomes that colour exactly, lighter lights keep their place between it and white, darker
// ones their ratio to it, and each keeps its alpha digits. Anything else (no lights, another colour form, a
// first light that names no hex colour of the palette) leaves the style as it was.
void recolour_style_lights(PortJson& style, std::string_view light_colour);
