/*
 * Converts colour texts to channel values or hue, saturation and lightness and back, and shifts a
 * style's lights with them. The hex helpers check nothing themselves, so each reader first tests
 * the length and the digits and then takes pairs by position. recolour_style_lights joins the two
 * directions: it reads a light into HSL, moves it relative to the first light and writes it back
 * as hex. Nothing is shared between calls; that function alone changes a document, and only its
 * palette.
 */
#include "port/hud/port_hud_colour.h"

#include <algorithm>
#include <cmath>

#include "platform/ascii.h"
#include "port/hud/port_hud_json.h"

namespace {

// An empty text passes, so callers must also test the length.
bool all_hex(std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return plat::hex_digit_value(static_cast<unsigned char>(c)) >= 0; });
}

// Both characters must exist and be hex digits already; "ff" gives 15 * 16 + 15 = 255.
int hex_pair(std::string_view text, size_t at) {
    return plat::hex_digit_value(static_cast<unsigned char>(text[at])) * 16 +
           plat::hex_digit_value(static_cast<unsigned char>(text[at + 1]));
}

// A channel from 0 to 1 as two lower-case hex digits, held within the byte's range.
void append_channel(std::string& out, double channel) {
    static const char kDigits[] = "0123456789abcdef";
    // Rounds to the nearest byte: 0.5 becomes 127.5, then 128, written "80". The limits are
    // applied before the cast, because converting a double outside int's range is undefined; a NaN
    // fails both comparisons and becomes 0.
    double            scaled    = std::floor(channel * 255.0 + 0.5);
    int               byte      = scaled >= 255.0 ? 255 : (scaled > 0.0 ? static_cast<int>(scaled) : 0);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

// Only ASCII letters change, whatever the process locale.
std::string lower_case(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

}  // namespace

bool parse_hud_colour(std::string_view text, PortHudColour& colour) {
    if (text.empty() || text[0] != '#' || !all_hex(text.substr(1))) {
        return false;
    }
    // The short form is widened first, "#1af" to "11aaff", so one set of positions serves all
    // forms.
    std::string digits;
    if (text.size() == 4) {
        for (char c : text.substr(1)) {
            digits += c;
            digits += c;
        }
    } else if (text.size() == 7 || text.size() == 9) {
        digits = text.substr(1);
    } else {
        return false;
    }
    colour.r = static_cast<float>(hex_pair(digits, 0)) / 255.0f;
    colour.g = static_cast<float>(hex_pair(digits, 2)) / 255.0f;
    colour.b = static_cast<float>(hex_pair(digits, 4)) / 255.0f;
    colour.a = digits.size() == 8 ? static_cast<float>(hex_pair(digits, 6)) / 255.0f : 1.0f;
    return true;
}

bool is_hud_hex_colour(std::string_view text) {
    return (text.size() == 7 || text.size() == 9) && text[0] == '#' && all_hex(text.substr(1));
}

PortHudHsl hud_colour_to_hsl(std::string_view text) {
    PortHudHsl hsl;
    if (!is_hud_hex_colour(text)) {
        return hsl;
    }
    // The positions 1, 3 and 5 step over the '#', which parse_hud_colour has already removed from
    // its digits.
    double r      = hex_pair(text, 1) / 255.0;
    double g      = hex_pair(text, 3) / 255.0;
    double b      = hex_pair(text, 5) / 255.0;
    double high   = std::max({r, g, b});
    double low    = std::min({r, g, b});
    double range  = high - low;
    hsl.lightness = (high + low) / 2.0;
    hsl.alpha     = text.size() == 9 ? std::string(text.substr(7, 2)) : std::string();
    // A grey has no hue. Leaving here also avoids the divisions below, which for black and white
    // would be by zero.
    if (range == 0.0) {
        return hsl;
    }
    hsl.saturation = std::min(range / (1.0 - std::fabs(2.0 * hsl.lightness - 1.0)), 1.0);
    double sector;
    if (high == r) {
        // The sector is negative when green is below blue. For "#ff0080" it is about -0.5, so 60
        // times it is -30, and adding 360 before the last fmod gives a hue of about 330.
        sector = std::fmod((g - b) / range, 6.0);
    } else if (high == g) {
        sector = (b - r) / range + 2.0;
    } else {
        sector = (r - g) / range + 4.0;
    }
    hsl.hue = std::fmod(60.0 * sector + 360.0, 360.0);
    return hsl;
}

std::string mix_hud_colour(const PortHudColour& colour, double mix, std::string_view suffix) {
    std::string text = "#";
    for (float channel : {colour.r, colour.g, colour.b}) {
        // A channel of 0.2 mixed by 0.5 becomes 0.8 * 0.5 + 0.2 = 0.6.
        append_channel(text, (1.0 - channel) * mix + channel);
    }
    // The text holds seven characters here, so at most eight of the suffix are kept.
    text += suffix.substr(0, 15 - text.size());
    return text;
}

std::string hsl_hud_colour(double hue, double saturation, double lightness, std::string_view suffix) {
    // For hue 120, saturation 1 and lightness 0.5 the chroma is 1 and both x and m are 0; the
    // third branch sets green to 1, which gives "#00ff00". The hue is expected from 0 up to 360.
    double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    double x      = chroma * (1.0 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1.0));
    double m      = lightness - chroma / 2.0;
    double r = 0.0, g = 0.0, b = 0.0;
    if (hue < 60.0) {
        r = chroma, g = x;
    } else if (hue < 120.0) {
        r = x, g = chroma;
    } else if (hue < 180.0) {
        g = chroma, b = x;
    } else if (hue < 240.0) {
        g = x, b = chroma;
    } else if (hue < 300.0) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    std::string text = "#";
    for (double channel : {r + m, g + m, b + m}) {
        append_channel(text, std::clamp(channel, 0.0, 1.0));
    }
    text += suffix;
    return text;
}

void recolour_style_lights(PortJson& style, std::string_view light_colour) {
    const PortJson& lights  = json_member(style, "lights");
    PortJson*       palette = json_member_ptr(style, "palette");
    if (lights.kind != kJsonArray || lights.elements.empty() || light_colour.size() != 7 ||
        light_colour[0] != '#' || !all_hex(light_colour.substr(1)) || palette == nullptr) {
        return;
    }
    auto            light_name = [&](size_t j) { return json_string_or(json_element(lights, j), ""); };
    const PortJson& first      = json_member(*palette, light_name(0));
    if (first.kind != kJsonString || !is_hud_hex_colour(first.text)) {
        return;
    }
    // Every colour is read from this copy, so a light changed early never feeds a later one.
    const PortJson    before      = json_copy(*palette);
    const PortHudHsl  chosen      = hud_colour_to_hsl(light_colour);
    const PortHudHsl  base        = hud_colour_to_hsl(first.text);
    const std::string chosen_text = lower_case(light_colour);
    for (size_t j = 0; j < lights.elements.size(); ++j) {
        std::string     name   = light_name(j);
        const PortJson& colour = json_member(before, name);
        // A name without a hex colour in the palette is passed over; the remaining lights still
        // move.
        if (colour.kind != kJsonString || !is_hud_hex_colour(colour.text)) {
            continue;
        }
        PortHudHsl light = hud_colour_to_hsl(colour.text);
        double     lightness;
        // With a base lightness of 0.5 and a chosen one of 0.4, a light at 0.25 goes to 0.4 * 0.25
        // / 0.5 = 0.2. One at 0.75, halfway from the base to white, goes to 0.4 + 0.25 * 0.6 / 0.5
        // = 0.7, again halfway.
        if (light.lightness <= base.lightness) {
            lightness =
                base.lightness > 0.0 ? chosen.lightness * light.lightness / base.lightness : chosen.lightness;
        } else {
            lightness = chosen.lightness + (light.lightness - base.lightness) * (1.0 - chosen.lightness) /
                                               std::max(1.0 - base.lightness, 0.000001);
        }
        // A grey base has no saturation to form a ratio with, so the chosen saturation is used as
        // it is.
        double      saturation = base.saturation > 0.0
                                     ? std::min(chosen.saturation * light.saturation / base.saturation, 1.0)
                                     : chosen.saturation;
        // The first light takes the chosen text itself, so no rounding on the way through HSL can
        // alter it.
        std::string text       = j == 0 ? chosen_text + light.alpha
                                        : hsl_hud_colour(chosen.hue, saturation, lightness, light.alpha);
        json_set_member(*palette, name, json_make_string(text));
    }
}
