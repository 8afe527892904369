/*
 * Picks the font face of a look, measures text in layout units and breaks it into lines.
 * wrap_hud_text cuts at line feeds and hands each paragraph to wrap_paragraph, which asks
 * hud_text_width about each longer line it tries. The caller's measure works in pixels, and its
 * answer is scaled back to units.
 */
#include "port/hud/port_hud_measure.h"

#include <algorithm>
#include <limits>

namespace {

// The line feed is left out because wrap_hud_text has already cut there; bytes of multi-byte UTF-8
// characters never match.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void wrap_paragraph(const PortHudLook& look, std::string_view paragraph, double max_width, double scale,
                    PortHudMeasure measure, std::vector<std::string>& lines) {
    std::string line;
    size_t      at = 0;
    while (at < paragraph.size()) {
        while (at < paragraph.size() && is_blank(paragraph[at])) {
            ++at;
        }
        if (at == paragraph.size()) {
            break;
        }
        const size_t start = at;
        while (at < paragraph.size() && !is_blank(paragraph[at])) {
            ++at;
        }
        const std::string_view word = paragraph.substr(start, at - start);
        if (line.empty()) {
            // The first word goes in unmeasured, so a word that is too wide gets no empty line
            // before it.
            line = word;
            continue;
        }
        std::string candidate = line;
        candidate += ' ';
        candidate += word;
        // At 1 unit a character and a width of 5, "aa bb" stays whole and "aa bb cc" breaks before
        // "cc".
        if (hud_text_width(look, candidate, scale, measure) > max_width) {
            lines.push_back(std::move(line));
            line = word;
        } else {
            line = std::move(candidate);
        }
    }
    // Pushed even when empty, so a blank paragraph keeps its line.
    lines.push_back(std::move(line));
}

}  // namespace

// A weight of 600 gives the semi face for "chakra-petch" but the bold face for a font not named
// here.
int32_t hud_face_for(std::string_view font, double weight) {
    if (font == "chakra-petch") {
        return weight >= 650   ? kFontPetchBold
               : weight >= 550 ? kFontPetchSemi
               : weight >= 450 ? kFontPetchMedium
                               : kFontPetch;
    }
    if (font == "eurostile-ext" || font == "michroma") {
        return kFontWide;
    }
    return weight >= 550 ? kFontBold : kFontText;
}

double hud_text_width(const PortHudLook& look, std::string_view text, double scale, PortHudMeasure measure) {
    // A scale of 0 would divide by 0 and a negative one would turn widths around; the text then has no
    // width on this screen at all.
    if (text.empty() || !(scale > 0) || measure == nullptr) {
        return 0;
    }
    // Clamped before the cast, since the measure takes a 32-bit length.
    const size_t length = std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max());
    const float  size   = static_cast<float>(look.numbers[kLookSize] * scale);
    const float  track  = static_cast<float>(look.numbers[kLookTracking] * scale);
    const float pixels = measure(hud_face_for(look.font, look.numbers[kLookWeight]), size, track, text.data(),
                                 static_cast<int32_t>(length));
    // At scale 2 a size of 12 is measured at 24 pixels, and 90 pixels come back as 45 units.
    return static_cast<double>(pixels) / scale;
}

std::vector<std::string> wrap_hud_text(const PortHudLook& look, std::string_view text, double max_width,
                                       double scale, PortHudMeasure measure) {
    std::vector<std::string> lines;
    size_t                   start = 0;
    while (true) {
        const size_t feed = text.find('\n', start);
        const size_t end  = feed == std::string_view::npos ? text.size() : feed;
        wrap_paragraph(look, text.substr(start, end - start), max_width, scale, measure, lines);
        if (feed == std::string_view::npos) {
            break;
        }
        // A feed at the very end leaves an empty paragraph, hence an empty last line.
        start = feed + 1;
    }
    return lines;
}

std::string strip_hud_braces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '{' && c != '}') {
            out += c;
        }
    }
    return out;
}
