// Theme colours: the front end's one palette of designed colours (a blue and gold scheme) and the themes that
// recolour it in place. Recolouring works in OKLab and its polar form OKLCh: blues take the theme's first
// accent, golds its second, dark blues drift towards its panel tone; with the light flag (the custom theme)
// lightness follows the picked colours too and every readable colour is lightened until it keeps its WCAG 2
// contrast against the new panel tone.
//
// Every recolouring starts from a snapshot of the designed values taken at the first apply, so themes never
// compound and theme 0 gives the designed palette back exactly. Drawing code reads the palette every frame;
// a change shows on the next one. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "port/front/port_draw_list.h"

// The colours of one widget look, consecutive so that themes recolour them as any other entry: the glow is
// drawn only when its alpha is above 0.
struct PortThemeStyleColours {
    PortColour faceTop;
    PortColour faceBottom;
    PortColour border;
    PortColour baseLine;
    PortColour glow;
};

// The recolourable palette, each colour in its own named place that drawing code reads directly. Every
// member is a PortColour (theme_palette_colour_count counts them); the two status colours come last and keep
// their hue under every theme.
struct PortThemePalette {
    // Widget looks.
    PortThemeStyleColours buttonSecondary;
    PortThemeStyleColours buttonSecondaryHovered;
    PortThemeStyleColours buttonPrimary;
    PortThemeStyleColours buttonPrimaryHovered;
    PortThemeStyleColours smallButton;
    PortThemeStyleColours smallButtonHovered;
    PortThemeStyleColours disabled;
    // Widget texts.
    PortColour labelHovered;
    PortColour labelSecondary;
    PortColour labelPrimary;
    PortColour labelSmall;
    PortColour labelCheck;
    PortColour labelDisabled;  // also the placeholders
    PortColour fieldText;
    PortColour caret;
    // The kit's glow (and the text halo) and the highlight border of a wide small button.
    PortColour glow;
    PortColour highlight;
    // Buttons' inner line and chevrons.
    PortColour buttonInnerLine;
    PortColour chevron;
    // Check boxes.
    PortColour checkRing;
    PortColour checkFaceTop;
    PortColour checkFaceBottom;
    PortColour checkHoverFill;
    PortColour checkBorder;
    PortColour checkBorderHovered;
    PortColour checkMark;
    // Text fields.
    PortColour fieldFill;
    PortColour fieldBorder;
    PortColour fieldBorderFocused;
    // Pills.
    PortColour pillFill;
    PortColour pillBorder;
    PortColour pillBorderOn;
    // Sliders.
    PortColour sliderShadow;
    PortColour sliderTrack;
    PortColour sliderFill;
    PortColour sliderKnob;
    PortColour sliderEdge;
    PortColour sliderKnobActive;
    PortColour sliderEdgeActive;
    // Cards.
    PortColour cardGlow;
    PortColour cardRing;
    PortColour cardFace;
    PortColour cardInnerRing;
    PortColour cardInnerLine;
    PortColour cardBorder;
    PortColour cardGrip;
    // The shell: the message box's title and text.
    PortColour dialogTitle;
    PortColour dialogText;
    // The shared widgets of the set-up screens: placed panels and cards, the modal scrim, drop-downs and
    // their lists, tooltips, segmented choices, chips, titles with notes, seat rows and map markers.
    PortThemeStyleColours dropdown;
    PortThemeStyleColours dropdownHovered;
    PortColour            panelFace;
    PortColour            panelEdge;
    PortColour            cardShade;
    PortColour            lineDim;
    PortColour            scrim;
    PortColour            listFace;
    PortColour            listEdge;
    PortColour            itemHover;
    PortColour            swatchEdge;
    PortColour            chipText;
    PortColour            noteTitle;
    PortColour            noteText;
    PortColour            tooltipFace;
    PortColour            tooltipEdge;
    PortColour            tooltipGlow;
    PortColour            tooltipTitle;
    PortColour            tooltipText;
    PortColour            segmentEdge;
    PortColour            segmentTop;
    PortColour            segmentBottom;
    PortColour            segmentSelectedTop;
    PortColour            segmentSelectedBottom;
    PortColour            segmentBar;
    PortColour            choiceTop;
    PortColour            choiceBottom;
    PortColour            choiceEdge;
    PortColour            seatFill;
    PortColour            seatFillHovered;
    PortColour            seatEdge;
    PortColour            seatEdgeHovered;
    PortColour            markerRing;
    PortColour            markerInner;
    PortColour            badgeText;
    // The release notes: their labels, dim texts, the gold of a release and the blue of an announcement,
    // the group headings' line and colours, and the list rows' three looks.
    PortColour            notesLabel;
    PortColour            notesDim;
    PortColour            notesGold;
    PortColour            notesAnnouncement;
    PortColour            notesLine;
    PortColour            notesImproved;
    PortColour            notesChanged;
    PortColour            notesFixed;
    PortThemeStyleColours notesRow;
    PortThemeStyleColours notesRowHovered;
    PortThemeStyleColours notesRowSelected;
    // The home screen: the tabs' label and its lit white, the dim labels, the kicker and description blues,
    // the clock at rest, the planet plate's edge, the toasts' title and line, the drop menu's title, and the
    // navigation bar's face, line and light streaks.
    PortColour homeLabel;
    PortColour homeLit;
    PortColour homeDim;
    PortColour homeKicker;
    PortColour homeText;
    PortColour homeClock;
    PortColour homePlateEdge;
    PortColour homeNoteTitle;
    PortColour homeNoteLine;
    PortColour homeDropTitle;
    PortColour homeBarFace;
    PortColour homeBarLine;
    PortColour homeStreak;
    // The player-colour picker: the edges of its field, strip and entries (the focused one brighter), the
    // entries' face and their labels.
    PortColour pickerEdge;
    PortColour pickerEdgeFocused;
    PortColour pickerEntryFace;
    PortColour pickerLabel;
    // Status colours: recoloured by the contrast step only.
    PortColour statusGood;
    PortColour statusWarning;
};

// theme_palette_colour_count: every colour of the palette, the two status colours included.
inline constexpr int32_t kThemeStatusColours = 2;
int32_t                  theme_palette_colour_count();
// theme_palette: the palette drawing reads (the designed values until a theme is applied).
PortThemePalette& theme_palette();
// theme_designed_palette: the designed values, as drawn by theme 0.
const PortThemePalette& theme_designed_palette();
// theme_palette_colour: a colour of the designed palette (0xRRGGBB and alpha) as the current theme has
// recoloured it; a colour the palette does not hold is given back as it is.
PortColour theme_palette_colour(uint32_t rgb, float alpha);

// The three colours of a theme (0xRRGGBB) and the light flag (lightness moves and contrast is enforced).
struct PortThemeColours {
    uint32_t accent  = 0;
    uint32_t accent2 = 0;
    uint32_t panel   = 0;
    uint8_t  light   = 0;
};
inline constexpr int32_t kThemeCustom = 5;

// ui_load_theme: reads colourTheme and the custom colours from the settings and applies the theme.
void ui_load_theme();
// theme_apply: recolours the palette from the snapshot; the theme is clamped to 0..5 (above 5 or below 0:
// 0). Nothing happens when the same theme (for 5: with the same colours and flag) is already applied.
void theme_apply(int32_t theme, const PortThemeColours& custom);
// theme_applied: the index last applied, -1 before the first.
int32_t theme_applied();
// theme_read_custom: the custom colours of the settings; a colour text that is not "#" and six hexadecimal
// digits leaves its default.
PortThemeColours theme_read_custom();
// theme_save_custom: the three colours as "#%06x" and the flag as 1 or 0.
void theme_save_custom(const PortThemeColours& colours);
// theme_preset_count: 5. theme_preset, theme_preset_name: an index outside 0..4 gives preset 0's.
int32_t          theme_preset_count();
PortThemeColours theme_preset(int32_t index);
const char*      theme_preset_name(int32_t index);

// theme_preview: what the colours would make of the palette, for the theme editor, leaving it alone.
struct PortThemePreview {
    uint32_t accent   = 0;  // the designed accents and the reference background, recoloured
    uint32_t accent2  = 0;
    uint32_t panel    = 0;
    int32_t  adjusted = 0;  // colours whose contrast would be raised
    float    lowest   = 0;  // the lowest contrast of the colours that had 4.5 at least; 0 when none
};
PortThemePreview theme_preview(const PortThemeColours& colours);

// --- colour spaces
// -------------------------------------------------------------------------------------------
struct PortOklch {
    float l = 0, c = 0, h = 0;  // h in radians
};
PortOklch srgb_to_oklch(const PortColour& colour);
// oklch_to_srgb: the colour in sRGB with the alpha; chroma is lowered, L and h kept, until it fits the gamut.
PortColour oklch_to_srgb(const PortOklch& colour, float alpha);
// colour_lightness: the OKLab L of 0xRRGGBB.
float colour_lightness(uint32_t rgb);
// relative_luminance and contrast_ratio: WCAG 2's (1 for equal colours up to 21 for black and white).
float relative_luminance(const PortColour& colour);
float contrast_ratio(const PortColour& first, const PortColour& second);
// remap_lightness: moves L so that from goes to to (clamped to 0.02..0.98), 0 and 1 staying.
float remap_lightness(float l, float from, float to);
// theme_shade: 0xRRGGBB of an HSV colour (hue in degrees; every channel limited before it is rounded).
uint32_t theme_shade(float hue, float saturation, float value);
// rgb_to_hsv: hue in degrees 0..360 (0 for greys), saturation (0 for black), value.
void rgb_to_hsv(uint32_t rgb, float* hue, float* saturation, float* value);

// The mapping a theme makes of each colour: source and target colours in OKLCh, the flag and the mapped
// reference background.
struct PortThemeMapping {
    PortOklch  sourceAccent, sourceAccent2, sourcePanel;
    PortOklch  targetAccent, targetAccent2, targetPanel;
    bool       light = false;
    PortColour background;
};
PortThemeMapping theme_mapping(const PortThemeColours& target);
// theme_recolour: one snapshot colour under the mapping; a status colour gets the contrast step only.
// adjusted (may be null) tells whether the contrast step lightened it.
PortColour theme_recolour(const PortThemeMapping& mapping, const PortColour& colour, bool status,
                          bool* adjusted);
