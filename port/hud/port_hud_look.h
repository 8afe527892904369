// A HUD look: one value for every drawable property of a layout's panels and layers (box, transform,
// opacity, glow, scan lines, wipe, meter, text, shape, glass, bevel, rim, surface, lights, lamps, tiling...).
//
// The painter keeps a base look per panel and layer (the defaults with the layout's fixed values laid on
// once) and rebuilds a current look from it for every build, laying on the values of bound expressions and
// of animation tracks. The renderer only reads looks. Every change of a look from a layout value goes
// through set_hud_look_property, so a fixed value, an expression and a track mean the same thing.
#pragma once

#include <cstdint>
#include <string>

#include "port/base/port_json.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_expr.h"

// A number a layout may leave out: the box edges, scan, lit and pathScale.
struct PortHudOptional {
    bool   given = false;
    double value = 0;
};

// A colour a layout may leave unset (an unset glow colour draws no glow).
struct PortHudColourSlot {
    bool          set = false;
    PortHudColour colour;
};

struct PortHudCutout {
    double x      = 0;
    double y      = 0;
    double w      = 0;
    double h      = 0;
    double radius = 0;
};

inline constexpr int kHudLookNumbers = 121;
inline constexpr int kHudLookColours = 25;
// A fill, a stroke, the cutouts and the corners hold at most four entries.
inline constexpr int kHudLookStops = 4;

// The plain numbers of a look, in record order; each is the property of the same name.
enum PortHudLookNumber : int32_t {
    kLookOpacity             = 0,
    kLookScale               = 1,
    kLookScaleX              = 2,
    kLookScaleY              = 3,
    kLookRotate              = 4,
    kLookAdd                 = 5,
    kLookGlow                = 6,
    kLookGlowRadius          = 7,
    kLookWipe                = 8,
    kLookWipeAngle           = 9,
    kLookWipeSoft            = 10,
    kLookScanAngle           = 11,
    kLookScanWidth           = 12,
    kLookScanSpacing         = 13,
    kLookScanStrength        = 14,
    kLookFlicker             = 15,
    kLookShake               = 16,
    kLookMeter               = 17,
    kLookLine                = 18,
    kLookRadius              = 19,
    kLookSize                = 20,
    kLookLineHeight          = 21,
    kLookOutlineWidth        = 22,
    kLookShadowBlur          = 23,
    kLookTracking            = 24,
    kLookFillAngle           = 25,
    kLookGlass               = 26,
    kLookGlassBlur           = 27,
    kLookGlassNoise          = 28,
    kLookGlassStreak         = 29,
    kLookBevel               = 30,
    kLookBevelStrength       = 31,
    kLookLight               = 32,
    kLookInnerShadow         = 33,
    kLookInnerShadowStrength = 34,
    kLookRim                 = 35,
    kLookRimWidth            = 36,
    kLookInnerGlowSize       = 37,
    kLookOuterGlowSize       = 38,
    kLookHolo                = 39,
    kLookLines               = 40,
    kLookLineSpacing         = 41,
    kLookEnergy              = 42,
    kLookEnergyWidth         = 43,
    kLookSurfaceScale        = 44,
    kLookGloss               = 45,
    kLookWear                = 46,
    kLookDetail              = 47,
    kLookSurfaceSpeed        = 48,
    kLookWobble              = 49,
    kLookWobbleScale         = 50,
    kLookWobbleSpeed         = 51,
    kLookSpines              = 52,
    kLookSpineSpacing        = 53,
    kLookSpineWidth          = 54,
    kLookSpineLean           = 55,
    kLookBow                 = 56,
    kLookSmooth              = 57,
    kLookSegments            = 58,
    kLookSegmentGap          = 59,
    kLookSeams               = 60,
    kLookSeamWidth           = 61,
    kLookSeamStrength        = 62,
    kLookBolts               = 63,
    kLookBoltInset           = 64,
    kLookBoltSpacing         = 65,
    kLookInlay               = 66,
    kLookInlayDepth          = 67,
    kLookInlayGlow           = 68,
    kLookReveal              = 69,
    kLookInsertEvery         = 70,
    kLookInsertY             = 71,
    kLookLightElevation      = 72,
    kLookLightStrength       = 73,
    kLookAmbient             = 74,
    kLookArtLight            = 75,
    kLookArtElevation        = 76,
    kLookSpecular            = 77,
    kLookRoughness           = 78,
    kLookReflect             = 79,
    kLookEmissive            = 80,
    kLookGrime               = 81,
    kLookGrimeScale          = 82,
    kLookContrast            = 83,
    kLookSaturation          = 84,
    kLookExposure            = 85,
    kLookLampGlow            = 86,
    kLookLampGlowStrength    = 87,
    kLookLampPulse           = 88,
    kLookLampRate            = 89,
    kLookLampFlicker         = 90,
    kLookGlassLines          = 91,
    kLookPower               = 92,
    kLookProfileSteps        = 93,
    kLookProfileAt           = 94,
    kLookProfileWidth        = 95,
    kLookPanelLines          = 96,
    kLookPanelLineInset      = 97,
    kLookPanelLineGap        = 98,
    kLookPanelLineWidth      = 99,
    kLookSeamAngle           = 100,
    kLookPatternScale        = 101,
    kLookPatternDepth        = 102,
    kLookPatternInset        = 103,
    kLookPatternAngle        = 104,
    kLookPatternWall         = 105,
    kLookScratches           = 106,
    kLookScratchScale        = 107,
    kLookScratchAngle        = 108,
    kLookScratchWander       = 109,
    kLookCastShadow          = 110,
    kLookElevation           = 111,
    kLookShadowSoft          = 112,
    kLookTileEvery           = 113,
    kLookTileEnd             = 114,
    kLookRelief              = 115,
    kLookCrest               = 116,
    kLookEdgeWear            = 117,
    kLookEdgeWearWidth       = 118,
    kLookSheen               = 119,
    kLookWeight              = 120,
};

// The colour slots of a look, in record order; each is set by the property of the same name.
enum PortHudLookColour : int32_t {
    kLookColourTint          = 0,
    kLookColourAddColor      = 1,
    kLookColourGlowColor     = 2,
    kLookColourScanColor     = 3,
    kLookColourColor         = 4,
    kLookColourOutline       = 5,
    kLookColourShadow        = 6,
    kLookColourGlassTint     = 7,
    kLookColourHighlight     = 8,
    kLookColourRimColor      = 9,
    kLookColourInnerGlow     = 10,
    kLookColourOuterGlow     = 11,
    kLookColourEnergyColor   = 12,
    kLookColourSurfaceA      = 13,
    kLookColourSurfaceB      = 14,
    kLookColourSurfaceC      = 15,
    kLookColourBoltColor     = 16,
    kLookColourInlayColor    = 17,
    kLookColourRevealColor   = 18,
    kLookColourLightColor    = 19,
    kLookColourGrade         = 20,
    kLookColourLampColor     = 21,
    kLookColourSweepColor    = 22,
    kLookColourEdgeWearColor = 23,
    kLookColourSheenColor    = 24,
};

inline constexpr int32_t kHudCornerRound   = 0;
inline constexpr int32_t kHudCornerChamfer = 1;
inline constexpr int32_t kHudCornerNotch   = 2;

// A look's fields are in the order the look key hashes them (hash_hud_look).
struct PortHudLook {
    PortHudLook();  // the defaults, every colour slot unset (as init_hud_look leaves it)

    bool              visible = true;
    PortHudOptional   x, y, w, h;   // the box within the parent, in units
    double            xOffset = 0;  // moved by animation tracks on x and y
    double            yOffset = 0;
    double            originX = 0.5;  // the point (fraction of the box) that scale and rotate turn about
    double            originY = 0.5;
    double            numbers[kHudLookNumbers];
    PortHudColourSlot colours[kHudLookColours];
    PortHudOptional   scan, lit, pathScale;
    int32_t           fillCount = 0;
    PortHudColour     fill[kHudLookStops];
    int32_t           strokeCount = 0;
    PortHudColour     stroke[kHudLookStops];
    double            corners[4]      = {0, 0, 0, 0};  // radius or cut of each corner, in units
    int32_t           cornerStyles[4] = {0, 0, 0, 0};  // kHudCornerRound, kHudCornerChamfer, kHudCornerNotch
    int32_t           cutoutCount     = 0;
    PortHudCutout     cutouts[kHudLookStops];
    bool              insetGiven = false;  // the last inset value was a list of four
    PortHudOptional   inset[4];            // left, top, right, bottom
    double            shadowDx    = 1;
    double            shadowDy    = 1.5;
    int32_t           glowMode    = 0;  // 1 "over"
    int32_t           scanMode    = 0;  // 1 "lines"
    int32_t           blend       = 0;  // 1 "add"
    int32_t           meterFrom   = 0;  // 0 left, 1 right, 2 top, 3 bottom
    int32_t           align       = 0;  // 0 left, 1 center, 2 right
    bool              alignGiven  = false;
    int32_t           valign      = 1;  // 0 top, 1 middle, 2 bottom
    double            wrap        = 0;  // 0 none, -1 at the box width, above 0 at that width
    int32_t           surface     = 0;  // index in the surface names
    bool              organic     = false;
    int32_t           profile     = 0;
    int32_t           pattern     = 0;
    int32_t           boltStyle   = 0;
    int32_t           revealStyle = 0;  // 0 peel, 1 "warp"
    bool              mirror      = false;
    int32_t           axis        = 0;  // 0 x, 1 "y"
    int32_t           tileFit     = 0;  // 0 center, 1 start, 2 round
    int32_t           pathFit     = 0;  // 0 slice, 1 stretch, 2 fit
    // The outline's text: the layout's own value (the layout outlives its looks) or the painter's plate
    // path, which the tooltip rewrites in place; null for none.
    const PortJsonText* path           = nullptr;
    bool                pathSizeGiven  = false;
    double              pathSizeW      = 0;
    double              pathSizeH      = 0;
    int32_t             pathSliceCount = 0;  // 0, 2 or 4
    double              pathSlice[4]   = {0, 0, 0, 0};
    std::string         font           = "eurostile";
    std::string         text;  // a layer's text as drawn
    bool                enabled = true;
    std::string         label;
};

// init_hud_look
// Every field back to its default, every colour slot unset.
void init_hud_look(PortHudLook& look);

// default_hud_look
// The shared default look: init_hud_look and the default colours. Made once on first use, safely against
// concurrent first calls, and never changed.
const PortHudLook& default_hud_look();

// set_hud_look_property
// Lays one property's value on the look, as a layout value means it. Property numbers outside 4 to 215 and
// the properties other code reads from the layout itself change nothing.
void set_hud_look_property(PortHudLook& look, int property, const PortJson& value);

// set_look_from_expr
// An expression's result as the JSON value of its kind, through set_hud_look_property. The path is never
// set from an expression.
void set_look_from_expr(PortHudLook& look, int property, const PortHudValue& value);

// set_look_from_track
// A sampled track value: a colour sets the property's colour slot, or the fill or stroke to that one
// colour, and leaves every other property; a text goes in as a text and anything else as a number. The
// path is never set from a track.
void set_look_from_track(PortHudLook& look, int property, const PortHudKey& value);

// hash_hud_look
// A key equal for equal looks within one run (the renderer's cache key starts from it). The path counts
// by its text. Without the transform, opacity, scale, rotation, shake and flicker count as 0 and the
// offsets and origin not at all, so that a moving or fading look keeps its cached drawing.
uint64_t hash_hud_look(const PortHudLook& look, bool with_transform);
