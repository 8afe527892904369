/*
 * Recolours the interface palette to a chosen theme and converts colours between sRGB, OKLCH, HSV
 * and settings text. The first theme_apply copies the live palette into a snapshot; later themes
 * are computed from that copy, so switching back and forth does not pile up changes. Each colour
 * is sorted by hue into a blue or gold family, moved towards the target's panel, accent or second
 * accent, and in a light-flagged theme raised in lightness where it lost contrast. ui_load_theme
 * runs this path from the saved settings, while theme_preview runs the same recolouring without
 * touching the live palette. The state is plain globals with no locking, so the calls must not
 * overlap across threads.
 */
#include "port/front/port_theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/looks/port_player_colours.h"

namespace {

// The palette is walked as a flat array of this many colours. A member of another type would break
// that walk, which the two checks below guard against.
constexpr int32_t kPaletteColours = int32_t(sizeof(PortThemePalette) / sizeof(PortColour));
static_assert(sizeof(PortThemePalette) % sizeof(PortColour) == 0, "the palette holds colours only");
static_assert(std::is_standard_layout_v<PortThemePalette>);

constexpr PortColour hex(uint32_t rgb, float alpha = 1) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

// The five-colour entries are filled by position, so reordering the members of their type would
// swap colours here without an error. The single colours are assigned by name and do not depend on
// order.
PortThemePalette designed_palette() {
    PortThemePalette p{};
    p.buttonSecondary = {hex(0x010910), hex(0x07437A), hex(0x4B95CF), hex(0x0479BB), hex(0x226AB4, 0.43f)};
    p.buttonSecondaryHovered = {hex(0x001934), hex(0x035AAA), hex(0x9ED7FF), hex(0x90D4F6),
                                hex(0x226AB4, 0.43f)};
    p.buttonPrimary = {hex(0x270E01), hex(0x7D3707), hex(0xDAA308), hex(0xC58301), hex(0x7A3F18, 0.76f)};
    p.buttonPrimaryHovered = {hex(0x391402), hex(0x9D450A), hex(0xFCDC6C), hex(0xF4B601),
                              hex(0x7A3F18, 0.76f)};
    p.smallButton        = {hex(0x000C16), hex(0x002B4F), hex(0x006AA5), hex(0x00122A, 0.9f), hex(0x000000)};
    p.smallButtonHovered = {hex(0x000C16), hex(0x002B4F), hex(0x00D4FF), hex(0x0480D5), hex(0x000000)};
    p.disabled           = {hex(0x010910), hex(0x010910), hex(0x39506D), hex(0x010910), hex(0x000000, 0)};
    p.labelHovered       = hex(0xFFFFFF);
    p.labelSecondary     = hex(0x9ECCF3);
    p.labelPrimary       = hex(0xFFE490);
    p.labelSmall         = hex(0x9FD1EB);
    p.labelCheck         = hex(0x66D5FE);
    p.labelDisabled      = hex(0x39506D);
    p.fieldText          = hex(0xFFFFFF);
    p.caret              = hex(0xFFFFFF);
    p.glow               = hex(0x0078FF);
    p.highlight          = hex(0xDAA308, 0.7f);
    p.buttonInnerLine    = hex(0x000000);
    p.chevron            = hex(0xFFFFFF);
    p.checkRing          = hex(0x000000, 0.3f);
    p.checkFaceTop       = hex(0x010814);
    p.checkFaceBottom    = hex(0x091D3A);
    p.checkHoverFill     = hex(0x001A41);
    p.checkBorder        = hex(0x1D69C0);
    p.checkBorderHovered = hex(0x6BBBFF);
    p.checkMark          = hex(0xFFFFFF);
    p.fieldFill          = hex(0x000000, 0.17f);
    p.fieldBorder        = hex(0x3780BC);
    p.fieldBorderFocused = hex(0x84C4F6);
    p.pillFill           = hex(0x001025, 0.8f);
    p.pillBorder         = hex(0x3780BC);
    p.pillBorderOn       = hex(0x9ED7FF);
    p.sliderShadow       = hex(0x0078FF, 0.23f);
    p.sliderTrack        = hex(0x000000, 0.83f);
    p.sliderFill         = hex(0x54E6FF);
    p.sliderKnob         = hex(0x007ECE);
    p.sliderEdge         = hex(0x0088DE);
    p.sliderKnobActive   = hex(0x99F4FF);
    p.sliderEdgeActive   = hex(0xBCF8FF);
    p.cardGlow           = hex(0x005CCE, 0.18f);
    p.cardRing           = hex(0x005CCE, 0.45f);
    p.cardFace           = hex(0x010918, 0.9f);
    p.cardInnerRing      = hex(0x012D66, 0.6f);
    p.cardInnerLine      = hex(0x000000);
    p.cardBorder         = hex(0x498FDA);
    p.cardGrip           = hex(0x7BDBFF);
    p.dialogTitle        = hex(0xFFFFFF);
    p.dialogText         = hex(0x3DABE6);
    p.dropdown           = {hex(0x010305), hex(0x09223C), hex(0x3780BC), hex(0x08375A), hex(0x000000)};
    p.dropdownHovered    = {hex(0x010305), hex(0x09223C), hex(0x9ED7FF), hex(0x08375A), hex(0x000000)};
    p.panelFace          = hex(0x041224, 0.62f);
    p.panelEdge          = hex(0x276096, 0.45f);
    p.cardShade          = hex(0x000000, 0.17f);
    p.lineDim            = hex(0x10344A);
    p.scrim              = hex(0x000000, 0.71f);
    p.listFace           = hex(0x020910);
    p.listEdge           = hex(0x3190E9);
    p.itemHover          = hex(0x0B1633);
    p.swatchEdge         = hex(0x000000);
    p.chipText           = hex(0x3A80BB);
    p.noteTitle          = hex(0x66D5FE);
    p.noteText           = hex(0x8DBFEA);
    p.tooltipFace        = hex(0x000918, 0.95f);
    p.tooltipEdge        = hex(0x2982CE);
    p.tooltipGlow        = hex(0x000000);
    p.tooltipTitle       = hex(0xC1FFFF);
    p.tooltipText        = hex(0x84D2FF);
    p.segmentEdge        = hex(0x3780BC);
    p.segmentTop         = hex(0x010407);
    p.segmentBottom      = hex(0x072B4F);
    p.segmentSelectedTop = hex(0x000306);
    p.segmentSelectedBottom = hex(0x00142D);
    p.segmentBar            = hex(0x9FEAFF);
    p.choiceTop             = hex(0x0B2C4F);
    p.choiceBottom          = hex(0x020A16);
    p.choiceEdge            = hex(0x2776B3);
    p.seatFill              = hex(0x081E38, 0.55f);
    p.seatFillHovered       = hex(0x124070, 0.6f);
    p.seatEdge              = hex(0x3980BC, 0.35f);
    p.seatEdgeHovered       = hex(0x9ED7FF);
    p.markerRing            = hex(0x9ECCF3);
    p.markerInner           = hex(0xFFFFFF);
    p.badgeText             = hex(0xFFFFFF);
    p.notesLabel            = hex(0x9ECCF3);
    p.notesDim              = hex(0x39506D);
    p.notesGold             = hex(0xFFE490);
    p.notesAnnouncement     = hex(0x7FB8FF);
    p.notesLine             = hex(0x0F2A45);
    p.notesImproved         = hex(0x4FD08A);
    p.notesChanged          = hex(0x66D5FE);
    p.notesFixed            = hex(0x9AEBFF);
    p.notesRow          = {hex(0x010407), hex(0x072B4F), hex(0x3780BC), hex(0x306FB0), hex(0x2F4B67, 0.52f)};
    p.notesRowHovered   = {hex(0x001227), hex(0x03407C), hex(0x84C4F6), hex(0x73BAF4), hex(0x2F4B67, 0.52f)};
    p.notesRowSelected  = {hex(0x000306), hex(0x00142D), hex(0xB3DAFF), hex(0x0046B0), hex(0x0078FF, 0.5f)};
    p.homeLabel         = hex(0x9AEBFF);
    p.homeLit           = hex(0xFFFFFF);
    p.homeDim           = hex(0x39506D);
    p.homeKicker        = hex(0x66D5FE);
    p.homeText          = hex(0x84D2FF);
    p.homeClock         = hex(0x538393);
    p.homePlateEdge     = hex(0x4198E9);
    p.homeNoteTitle     = hex(0xC1FFFF);
    p.homeNoteLine      = hex(0x9ECCF3);
    p.homeDropTitle     = hex(0xC6F0FF);
    p.homeBarFace       = hex(0x010814, 0.82f);
    p.homeBarLine       = hex(0x2C6FAE, 0.8f);
    p.homeStreak        = hex(0x9AEBFF);
    p.pickerEdge        = hex(0x3780BC);
    p.pickerEdgeFocused = hex(0xB3DAFF);
    p.pickerEntryFace   = hex(0x010918, 0.9f);
    p.pickerLabel       = hex(0x3DABE6);
    p.statusGood        = hex(0x4FD08A);
    p.statusWarning     = hex(0xFFB347);
    return p;
}

// Must stay above the live palette: globals in one source file are initialised in order, and the
// live palette starts as a copy of this one.
const PortThemePalette kDesigned = designed_palette();

PortThemePalette palette = kDesigned;
// Holds the unthemed palette once snapshot_taken is true; until then it is blank and theme_preview
// reads the live palette instead.
PortThemePalette snapshot{};
bool             snapshot_taken = false;
// -1 means no theme has been applied yet. theme_apply turns negative requests into 0 before
// comparing, so its first call can't be mistaken for a repeat.
int32_t          applied        = -1;
PortThemeColours applied_custom{};

PortColour* colours_of(PortThemePalette& p) {
    return reinterpret_cast<PortColour*>(&p);
}
const PortColour* colours_of(const PortThemePalette& p) {
    return reinterpret_cast<const PortColour*>(&p);
}

// The name is English text that theme_preset_name translates on each call, so a language change
// needs no refresh here. Entry 0 doubles as the source that theme_mapping measures the designed
// colours against.
struct Preset {
    PortThemeColours colours;
    const char*      name;
};
// The presets, read once: accent, second accent, panel, light flag.
constexpr Preset kPresets[] = {
    {{0x498FDA, 0xDAA308, 0x010918, 0}, "Blue and gold"},
    {{0xE0453A, 0xE2B36A, 0x0C0506, 0}, "Black and red"},
    {{0x9B6BFF, 0x4FDC84, 0x0C0718, 0}, "Purple and green"},
    {{0x9FB0C2, 0xF08C2A, 0x090B0E, 0}, "Steel and amber"},
    {{0xD9A83A, 0x3FD0E0, 0x0D0A04, 0}, "Gold and cyan"},
};
// Each field stands in on its own when its settings key is missing or malformed, so one bad colour
// does not discard the other two.
constexpr PortThemeColours kCustomDefaults{0x3FBFA0, 0xFF7AB8, 0x04100E, 1};
// The background the designed colours are judged on. It equals the panel of preset 0, so in a
// light-flagged theme its lightness lands on the target panel's, capped at 0.28.
constexpr uint32_t         kReferenceBackground = 0x010918;
constexpr std::string_view kSection             = "vantrell";

// Undoes the sRGB transfer curve. The clamp comes first because pow of a negative base with a
// fractional exponent gives NaN.
double linearise(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The inverse of linearise. Its clamp also absorbs the small overshoot that in_gamut tolerates.
double encode(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// The published OKLab inverse into linear sRGB.
void oklab_to_linear(double l, double a, double b, double out[3]) {
    const double lc = l + 0.3963377774 * a + 0.2158037573 * b;
    const double mc = l - 0.1055613458 * a - 0.0638541728 * b;
    const double sc = l - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing undoes the cube root taken on the way into OKLab; the rows below then mix the three
    // responses into linear red, green and blue.
    const double lx = lc * lc * lc, mx = mc * mc * mc, sx = sc * sc * sc;
    out[0] = 4.0767416621 * lx - 3.3077115913 * mx + 0.2309699292 * sx;
    out[1] = -1.2684380046 * lx + 2.6097574011 * mx - 0.3413193965 * sx;
    out[2] = -0.0041960863 * lx - 0.7034186147 * mx + 1.7076147010 * sx;
}

// A channel this far outside 0..1 is clearly out of gamut; within it the clamp below is invisible.
constexpr double kGamutSlack = 0.002;
// Hue is in radians here: chroma and hue are turned back into the a and b axes, and the colour
// passes only if all three linear channels stay within the slack.
bool             in_gamut(const PortOklch& c) {
                double lin[3];
                oklab_to_linear(c.l, c.c * std::cos(c.h), c.c * std::sin(c.h), lin);
                for (double v : lin) {
                    if (v < -kGamutSlack || v > 1 + kGamutSlack) {
                        return false;
        }
    }
                return true;
}

// atan2 yields angles from -180 to 180 degrees, while the hue families are written as 0 to 360. A
// blue at -100 degrees becomes 260 and so falls between 185 and 310.
float degrees_of(float radians) {
    float d = radians * float(180.0 / std::numbers::pi);
    return d < 0 ? d + 360 : d;
}

// Hue families of the designed palette.
constexpr float kBluesFrom = 185, kBluesTo = 310;
constexpr float kGoldsFrom = 35, kGoldsTo = 115;
// Below this chroma a colour reads as grey and has no hue worth moving.
constexpr float kGreyChroma = 0.02f;
// Chroma caps: the accent's keeps colours displayable, the panel's keeps panels from glowing.
constexpr float kMostAccentChroma = 0.37f;
constexpr float kMostPanelChroma  = 0.09f;
// Dark colours (L up to 0.24) become panel tones, light ones (from 0.42) accent tones.
constexpr float kPanelUpTo = 0.24f, kBlendWidth = 0.18f;
// The custom panel is held dark enough for light text to stay readable on it.
constexpr float kDarkestPanelLightness = 0.28f;

// Scales chroma in the ratio of target to source, so a colour half as vivid as the designed accent
// ends up half as vivid as the new one. A nearly grey source gives 0 rather than a division by
// almost nothing.
float chroma_scale(float c, float target, float source) {
    return source > 0.0001f ? c * target / source : 0.0f;
}

// Blends a panel tone and an accent tone according to the colour's own lightness. Unless the
// theme's light flag is set, that lightness is kept and only hue and chroma move.
PortOklch recolour_blue(const PortThemeMapping& m, const PortOklch& c) {
    const float ac = std::min(kMostAccentChroma, chroma_scale(c.c, m.targetAccent.c, m.sourceAccent.c));
    const float pc = std::min(kMostPanelChroma, chroma_scale(c.c, m.targetPanel.c, m.sourcePanel.c));
    // The accent's share. Lightness 0.24 or less gives 0, 0.33 gives (0.33 - 0.24) / 0.18 = 0.5,
    // and 0.42 or more gives 1.
    const float t  = std::clamp((c.l - kPanelUpTo) / kBlendWidth, 0.0f, 1.0f);
    // The two tones are mixed as a and b coordinates, not as angles. Averaging hues of 350 and 10
    // degrees directly would give 180, the opposite colour.
    const float a  = pc * std::cos(m.targetPanel.h) * (1 - t) + ac * std::cos(m.targetAccent.h) * t;
    const float b  = pc * std::sin(m.targetPanel.h) * (1 - t) + ac * std::sin(m.targetAccent.h) * t;
    PortOklch   out{c.l, std::sqrt(a * a + b * b), std::atan2(b, a)};
    if (m.light) {
        // Both lightness remaps are mixed with the same share as the hue, so tones between panel
        // and accent shift gradually instead of jumping at a threshold.
        const float la = remap_lightness(c.l, m.sourceAccent.l, m.targetAccent.l);
        const float lp =
            remap_lightness(c.l, m.sourcePanel.l, std::min(kDarkestPanelLightness, m.targetPanel.l));
        out.l = lp * (1 - t) + la * t;
    }
    return out;
}

// Golds take the second accent's hue outright, with no panel blend, so even dark golds keep the
// accent's hue.
PortOklch recolour_gold(const PortThemeMapping& m, const PortOklch& c) {
    PortOklch out{c.l, std::min(kMostAccentChroma, chroma_scale(c.c, m.targetAccent2.c, m.sourceAccent2.c)),
                  m.targetAccent2.h};
    if (m.light) {
        out.l = remap_lightness(c.l, m.sourceAccent2.l, m.targetAccent2.l);
    }
    return out;
}

// WCAG's readable text contrast; colours that had it keep it.
constexpr float kReadable = 4.5f;
// Below this a colour was never meant to stand out from the background (faces, shadows).
constexpr float kDecorative = 1.5f;
// A colour between the two limits must keep 85 percent of its designed contrast: 3.0 asks for
// 2.55, while 1.6 would ask for 1.36 and is held at 1.5.
constexpr float kKeptShare  = 0.85f;
// Accepts near misses, such as 4.49 against a goal of 4.5, so that rounding alone does not trigger
// a lightness search.
constexpr float kGoalSlack  = 0.01f;

// Gives back contrast that recolouring took away. It acts only in light-flagged themes and on
// opaque colours, since the contrast of a see-through colour depends on what lies beneath it. It
// sets adjusted to true but does not clear it, so the caller must.
PortColour contrast_step(const PortThemeMapping& m, const PortColour& designed, const PortColour& recoloured,
                         bool* adjusted) {
    if (!m.light || designed.a < 0.999f) {
        return recoloured;
    }
    const float f = contrast_ratio(designed, hex(kReferenceBackground));
    if (f < kDecorative) {
        return recoloured;
    }
    const float goal = f >= kReadable ? kReadable : std::max(kDecorative, kKeptShare * f);
    if (contrast_ratio(recoloured, m.background) >= goal - kGoalSlack) {
        return recoloured;
    }
    // Halving search for the lowest lightness that meets the goal, with hue and requested chroma
    // held. It only searches upwards, which suits a background held dark. hi is either 1 or a
    // value that passed, so an unreachable goal ends at full lightness.
    const PortOklch start = srgb_to_oklch(recoloured);
    float           lo = start.l, hi = 1;
    for (int i = 0; i < 20; ++i) {
        const float mid = (lo + hi) / 2;
        if (contrast_ratio(oklch_to_srgb({mid, start.c, start.h}, recoloured.a), m.background) >= goal) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    if (adjusted != nullptr) {
        *adjusted = true;
    }
    return oklch_to_srgb({hi, start.c, start.h}, recoloured.a);
}

PortColour recolour_as_blue(const PortThemeMapping& m, const PortColour& colour) {
    return oklch_to_srgb(recolour_blue(m, srgb_to_oklch(colour)), colour.a);
}

// The light field counts as a flag, so 1 and 2 compare equal.
bool same_colours(const PortThemeColours& a, const PortThemeColours& b) {
    return a.accent == b.accent && a.accent2 == b.accent2 && a.panel == b.panel &&
           (a.light != 0) == (b.light != 0);
}

// Rounds to the nearest step, so 0.5 becomes 128. The clamp matters because a channel above 255
// would spill into its neighbour's bits.
uint32_t to_rgb(const PortColour& c) {
    const auto byte = [](float v) { return uint32_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// A settings colour text: "#" and exactly six hexadecimal digits; anything else leaves the default (a
// typo must not turn a theme near-black).
void read_colour(std::string_view key, uint32_t* out) {
    std::string text;
    if (!settings_get_text(kSection, key, text) || text.size() != 7 || text[0] != '#') {
        return;
    }
    // Built up in a local, four bits per digit ('3' then 'f' gives 0x3F), and stored only after
    // the sixth digit passes, so a bad digit late in the text can't leave a half-read colour.
    uint32_t value = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char ch = text[i];
        int        digit;
        if (ch >= '0' && ch <= '9') {
            digit = ch - '0';
        } else if (ch >= 'a' && ch <= 'f') {
            digit = ch - 'a' + 10;
        } else if (ch >= 'A' && ch <= 'F') {
            digit = ch - 'A' + 10;
        } else {
            return;
        }
        value = value << 4 | uint32_t(digit);
    }
    *out = value;
}

// The mask and the zero padding guarantee the exact length read_colour insists on: 0x04100E is
// written as "#04100e".
std::string colour_text(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb & 0xFFFFFF));
    return text;
}

}  // namespace

int32_t theme_palette_colour_count() {
    return kPaletteColours;
}

// Hands out the live palette for writing. Edits made before the first theme_apply become part of
// the snapshot; later ones last only until a different theme is applied.
PortThemePalette& theme_palette() {
    return palette;
}

const PortThemePalette& theme_designed_palette() {
    return kDesigned;
}

// Hue comes out in radians and alpha is dropped, so callers pass the alpha to oklch_to_srgb again
// on the way back.
PortOklch srgb_to_oklch(const PortColour& colour) {
    float l = 0, a = 0, b = 0;
    rgb_to_oklab(std::clamp(colour.r, 0.0f, 1.0f), std::clamp(colour.g, 0.0f, 1.0f),
                 std::clamp(colour.b, 0.0f, 1.0f), l, a, b);
    return {l, std::sqrt(a * a + b * b), std::atan2(b, a)};
}

// Brings a colour that sRGB can't show into range by lowering chroma alone. Clipping the channels
// instead would shift its hue and lightness.
PortColour oklch_to_srgb(const PortOklch& colour, float alpha) {
    PortOklch c{std::clamp(colour.l, 0.0f, 1.0f), std::max(0.0f, colour.c), colour.h};
    // An infinite chroma would stay infinite through every halving below; it is treated as grey.
    if (!std::isfinite(c.c)) {
        c.c = 0;
    }
    if (!in_gamut(c)) {
        float lo = 0, hi = c.c;
        for (int i = 0; i < 18; ++i) {
            const float mid = (lo + hi) / 2;
            if (in_gamut({c.l, mid, c.h})) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        // lo is 0 or a chroma that passed the test, so the result is displayable; hi may still be
        // just outside.
        c.c = lo;
    }
    double lin[3];
    oklab_to_linear(c.l, c.c * std::cos(c.h), c.c * std::sin(c.h), lin);
    return {float(encode(lin[0])), float(encode(lin[1])), float(encode(lin[2])), alpha};
}

float colour_lightness(uint32_t rgb) {
    return srgb_to_oklch(hex(rgb)).l;
}

float relative_luminance(const PortColour& colour) {
    return float(0.2126 * linearise(colour.r) + 0.7152 * linearise(colour.g) + 0.0722 * linearise(colour.b));
}

// Runs from 1 to 21 and does not depend on argument order: white on black is 1.05 / 0.05 = 21.
// Alpha is ignored.
float contrast_ratio(const PortColour& first, const PortColour& second) {
    const float a = relative_luminance(first), b = relative_luminance(second);
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

// Two straight lines that keep 0 and 1 fixed and send from to to, so the order of light and dark
// survives. With from 0.6 and to 0.7, 0.3 becomes 0.35 and 0.8 becomes 0.85.
float remap_lightness(float l, float from, float to) {
    to = std::clamp(to, 0.02f, 0.98f);
    if (l <= from) {
        return from > 0 ? l * to / from : to;
    }
    return from < 1 ? (l - from) * (1 - to) / (1 - from) + to : 1.0f;
}

// HSV to packed RGB, with hue in degrees. Hue 0 at full saturation and value gives 0xFF0000, and
// non-finite input counts as 0.
uint32_t theme_shade(float hue, float saturation, float value) {
    if (!std::isfinite(hue)) {
        hue = 0;
    }
    saturation         = std::isfinite(saturation) ? std::clamp(saturation, 0.0f, 1.0f) : 0.0f;
    value              = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    const auto channel = [&](float n) {
        // The second fmod wraps negative hues, so -60 behaves like 300.
        const float k = std::fmod(std::fmod(n + hue / 60.0f, 6.0f) + 6.0f, 6.0f);
        const float c = value - value * saturation * std::max(0.0f, std::min({k, 4 - k, 1.0f}));
        return uint32_t(std::floor(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
    };
    return channel(5) << 16 | channel(3) << 8 | channel(1);
}

// The reverse of theme_shade. Greys have no hue and report 0, and black reports saturation 0, so a
// picker that must remember its hue has to keep it elsewhere.
void rgb_to_hsv(uint32_t rgb, float* hue, float* saturation, float* value) {
    const float r = float((rgb >> 16) & 0xFF) / 255.0f, g = float((rgb >> 8) & 0xFF) / 255.0f,
                b    = float(rgb & 0xFF) / 255.0f;
    const float most = std::max({r, g, b}), least = std::min({r, g, b}), span = most - least;
    float       h = 0;
    if (span > 0) {
        if (most == r) {
            // Adding 6 keeps reds that lean to blue positive: 0xFF0080 gives about 5.5 sectors, or
            // 330 degrees, instead of -30.
            h = 60 * std::fmod((g - b) / span + 6, 6.0f);
        } else if (most == g) {
            h = 60 * ((b - r) / span + 2);
        } else {
            h = 60 * ((r - g) / span + 4);
        }
    }
    *hue        = std::clamp(h, 0.0f, 360.0f);
    *saturation = most > 0 ? span / most : 0;
    *value      = most;
}

PortThemeMapping theme_mapping(const PortThemeColours& target) {
    const PortThemeColours& source = kPresets[0].colours;
    PortThemeMapping        m;
    m.sourceAccent  = srgb_to_oklch(hex(source.accent));
    m.sourceAccent2 = srgb_to_oklch(hex(source.accent2));
    m.sourcePanel   = srgb_to_oklch(hex(source.panel));
    m.targetAccent  = srgb_to_oklch(hex(target.accent));
    m.targetAccent2 = srgb_to_oklch(hex(target.accent2));
    m.targetPanel   = srgb_to_oklch(hex(target.panel));
    m.light         = target.light != 0;
    // Has to come last, because it reads the accents, panels and light flag set above. It skips
    // the contrast step, which itself needs this background.
    m.background    = recolour_as_blue(m, hex(kReferenceBackground));
    return m;
}

// Status colours and greys keep their hue and pass only through the contrast step, so a warning
// still looks like one in any theme. Hues outside both families, such as a green at 150 degrees,
// are treated the same way.
PortColour theme_recolour(const PortThemeMapping& mapping, const PortColour& colour, bool status,
                          bool* adjusted) {
    if (adjusted != nullptr) {
        *adjusted = false;
    }
    const PortOklch c = srgb_to_oklch(colour);
    if (status || c.c < kGreyChroma) {
        return contrast_step(mapping, colour, colour, adjusted);
    }
    const float degrees = degrees_of(c.h);
    PortColour  recoloured;
    if (degrees >= kBluesFrom && degrees <= kBluesTo) {
        recoloured = oklch_to_srgb(recolour_blue(mapping, c), colour.a);
    } else if (degrees >= kGoldsFrom && degrees <= kGoldsTo) {
        recoloured = oklch_to_srgb(recolour_gold(mapping, c), colour.a);
    } else {
        recoloured = colour;
    }
    return contrast_step(mapping, colour, recoloured, adjusted);
}

void theme_apply(int32_t theme, const PortThemeColours& custom) {
    if (!snapshot_taken) {
        snapshot       = palette;
        snapshot_taken = true;
    }
    if (theme < 0 || theme > kThemeCustom) {
        theme = 0;
    }
    // Repeat calls cost nothing. Custom colours are compared only while the custom theme is
    // chosen, so editing them under a preset does not rebuild the palette.
    if (theme == applied && (theme != kThemeCustom || same_colours(custom, applied_custom))) {
        return;
    }
    applied        = theme;
    applied_custom = custom;
    // Theme 0 is copied back exactly; a round trip through OKLCH could shift channels slightly.
    if (theme == 0) {
        palette = snapshot;
        return;
    }
    // Every theme number from 1 up to kThemeCustom - 1 needs an entry in kPresets, as the index is
    // not checked here.
    const PortThemeMapping mapping = theme_mapping(theme == kThemeCustom ? custom : kPresets[theme].colours);
    const PortColour*      from    = colours_of(snapshot);
    PortColour*            to      = colours_of(palette);
    for (int32_t i = 0; i < kPaletteColours; ++i) {
        // Status colours are recognised by position, as the last kThemeStatusColours members of
        // the palette. A new ordinary colour must therefore go before them.
        to[i] = theme_recolour(mapping, from[i], i >= kPaletteColours - kThemeStatusColours, nullptr);
    }
}

int32_t theme_applied() {
    return applied;
}

PortThemeColours theme_read_custom() {
    PortThemeColours colours = kCustomDefaults;
    read_colour("themeCustomAccent", &colours.accent);
    read_colour("themeCustomAccent2", &colours.accent2);
    read_colour("themeCustomPanel", &colours.panel);
    double light = 1;
    if (settings_get_number(kSection, "themeCustomLight", light)) {
        colours.light = light != 0 ? 1 : 0;
    }
    return colours;
}

// Only stores the values; the screen changes when theme_apply or ui_load_theme is called next.
void theme_save_custom(const PortThemeColours& colours) {
    settings_set_text(kSection, "themeCustomAccent", colour_text(colours.accent));
    settings_set_text(kSection, "themeCustomAccent2", colour_text(colours.accent2));
    settings_set_text(kSection, "themeCustomPanel", colour_text(colours.panel));
    settings_set_number(kSection, "themeCustomLight", colours.light != 0 ? 1 : 0);
}

void ui_load_theme() {
    double theme = 0;
    settings_get_number(kSection, "colourTheme", theme);
    // The range is checked before the cast, since converting an out-of-range double to an integer
    // is undefined. A fraction is cut off, so 2.7 selects theme 2.
    const int32_t index = std::isfinite(theme) && theme >= 0 && theme <= kThemeCustom ? int32_t(theme) : 0;
    theme_apply(index, theme_read_custom());
}

int32_t theme_preset_count() {
    return int32_t(std::size(kPresets));
}

// An index out of range yields preset 0, as in theme_preset_name, so colours and name stay
// matched.
PortThemeColours theme_preset(int32_t index) {
    return kPresets[index >= 0 && index < theme_preset_count() ? index : 0].colours;
}

const char* theme_preset_name(int32_t index) {
    return translate(kPresets[index >= 0 && index < theme_preset_count() ? index : 0].name);
}

PortThemePreview theme_preview(const PortThemeColours& colours) {
    const PortThemeMapping  mapping  = theme_mapping(colours);
    // Once a theme has been applied the live palette is already recoloured, and previewing from it
    // would recolour twice.
    const PortThemePalette& designed = snapshot_taken ? snapshot : palette;
    const PortColour*       from     = colours_of(designed);
    const PortColour        backdrop = hex(kReferenceBackground);
    PortThemePreview        preview;
    bool                    any_readable = false;
    for (int32_t i = 0; i < kPaletteColours; ++i) {
        if (from[i].a < 0.999f) {
            continue;
        }
        bool             adjusted = false;
        const PortColour out =
            theme_recolour(mapping, from[i], i >= kPaletteColours - kThemeStatusColours, &adjusted);
        preview.adjusted += adjusted ? 1 : 0;
        // The lowest contrast covers only colours that were readable as designed, each measured on
        // the new background. Faces and shadows would otherwise drag the figure down.
        if (contrast_ratio(from[i], backdrop) >= kReadable) {
            const float reached = contrast_ratio(out, mapping.background);
            preview.lowest      = any_readable ? std::min(preview.lowest, reached) : reached;
            any_readable        = true;
        }
    }
    // The swatches go through the same recolouring as the palette, so they show the colours after
    // chroma limits and contrast lifting, not the raw picks.
    preview.accent  = to_rgb(theme_recolour(mapping, hex(kPresets[0].colours.accent), false, nullptr));
    preview.accent2 = to_rgb(theme_recolour(mapping, hex(kPresets[0].colours.accent2), false, nullptr));
    preview.panel   = to_rgb(mapping.background);
    return preview;
}

// Lets code that names a designed colour follow the theme: it finds that colour in the designed
// palette and returns the live one in the same place. The first match in member order wins when
// several share a value.
PortColour theme_palette_colour(uint32_t rgb, float alpha) {
    const PortColour want = rgb_colour(rgb, alpha);
    static_assert(sizeof(PortThemePalette) % sizeof(PortColour) == 0);
    const int32_t     count    = int32_t(sizeof(PortThemePalette) / sizeof(PortColour));
    const PortColour* designed = reinterpret_cast<const PortColour*>(&theme_designed_palette());
    const PortColour* current  = reinterpret_cast<const PortColour*>(&theme_palette());
    for (int32_t i = 0; i < count; ++i) {
        const PortColour& d = designed[i];
        // The tolerance is half of one 8-bit step per channel, so neighbouring colour codes stay
        // distinct. Alpha must agree too: the same RGB at another opacity is a different entry.
        if (std::fabs(d.r - want.r) < 0.5f / 255 && std::fabs(d.g - want.g) < 0.5f / 255 &&
            std::fabs(d.b - want.b) < 0.5f / 255 && std::fabs(d.a - want.a) < 0.005f) {
            return current[i];
        }
    }
    // A colour the designed palette does not hold comes back as given and so ignores the theme.
    return want;
}
