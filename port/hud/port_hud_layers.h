// An item's cached layers: its content (a shape shaded per pixel from its look, an image, a rectangle, a
// text) drawn into the renderer's scratch texture, the effects pass (meter, tint, added colour, scan, wipe)
// into the entry's main texture, and, when the look asks, a coloured Gaussian glow of it and the shape's
// cast shadow.
//
// The two large uniform blocks are filled here from the look. Their layout is one record shared with the
// shaders (port/hud/shaders/hud_shape.glsl and PSHudFx.frag declare every member at the same offset), so a
// member out of place fails the build on one side or the other. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_look.h"
#include "port/hud/port_hud_renderer.h"

// The most edges of a path outline, cutouts and fill stops the shape shader reads, whatever a look holds.
inline constexpr int32_t kHudShapePathEdges = 96;
// A glow's radius is held to this many units before it becomes pixels.
inline constexpr double kHudMostGlowRadius = 1024;
// The most taps on each side of a glow's blur.
inline constexpr int32_t kHudMostGlowTaps = 128;

// The effects pass's block (std140, each row a float4).
struct HudFxParams {
    float gFxBox[4];      // w, h, m (units), 1 / V
    float gFxUv[4];       // the scratch's used part: 0, 0, tw / scratch width, th / scratch height
    float gTint[4];       // straight RGBA
    float gAddColor[4];   // straight RGBA
    float gScanColor[4];  // straight RGBA
    float gAddScan[4];    // add, the scan's position (-2 without one), its strength, 1 for lines
    float gScanShape[4];  // the scan's angle (radians), width, spacing, the lines' phase
    float gWipe[4];       // wipe, its angle (radians), its softness
    float gMeter[4];      // meter, meterFrom (0 left, 1 right, 2 top, 3 bottom)
};
static_assert(sizeof(HudFxParams) == 144);
static_assert(offsetof(HudFxParams, gFxUv) == 16 && offsetof(HudFxParams, gTint) == 32);
static_assert(offsetof(HudFxParams, gAddColor) == 48 && offsetof(HudFxParams, gScanColor) == 64);
static_assert(offsetof(HudFxParams, gAddScan) == 80 && offsetof(HudFxParams, gScanShape) == 96);
static_assert(offsetof(HudFxParams, gWipe) == 112 && offsetof(HudFxParams, gMeter) == 128);

// The shape shaders' block (std140). Lengths are in units; colours straight RGBA.
struct HudShapeParams {
    float uHalf[2];
    float uPx;
    float uMargin;
    float uOrigin[2];
    float uScreen[2];
    float uTime;
    float _pad0, _pad1, _pad2;
    float uCorner[4];
    float uKind[4];
    float uCut[4][4];
    float uCutR[4];
    float uCutN;
    float _pad3, _pad4, _pad5;
    float uFill[4][4];
    float uFillN;
    float _pad6;
    float uFillDir[2];
    float uGlass;
    float _pad7, _pad8, _pad9;
    float uGlassTint[4];
    float uGlassNoise;
    float uGlassStreak;
    float uBevel;
    float uBevelStrength;
    float uLightFrom[2];
    float _pad10, _pad11;
    float uHighlight[4];
    float uInnerShadow;
    float uInnerShadowStrength;
    float uRim;
    float uRimWidth;
    float uRimColor[4];
    float uInnerGlow[4];
    float uInnerGlowSize;
    float uLines;
    float uLineSpacing;
    float uHolo;
    float uStroke[4];
    float uLine;
    float uEnergy;
    float _pad12, _pad13;
    float uEnergyColor[4];
    float uEnergyWidth;
    float _pad14, _pad15, _pad16;
    float uOuterGlow[4];
    float uOuterGlowSize;
    float uSurf;
    float _pad17, _pad18;
    float uSurfA[4];
    float uSurfB[4];
    float uSurfC[4];
    float uSurfScale;
    float _pad19, _pad20, _pad21;
    float uSurfP[4];  // gloss, wear, detail, surfaceSpeed
    float uMirror;
    float _pad22, _pad23, _pad24;
    float uWobble[4];  // wobble, wobbleScale, wobbleSpeed
    float uSpines[4];  // spines, spineSpacing, spineWidth, spineLean
    float uBow;
    float uBlend;        // smooth
    float uSegments[2];  // segments, segmentGap
    float uSeams[4];     // seams, seamWidth, seamStrength, seamAngle
    float uBolts[4];     // bolts, boltInset, boltSpacing, boltStyle
    float uBoltColor[4];
    float uInlay[4];  // inlay, inlayDepth, inlayGlow
    float uInlayColor[4];
    float uReveal;
    float uRevealKind;
    float _pad25, _pad26;
    float uRevealColor[4];
    float uPath[kHudShapePathEdges][4];  // edges (x0, y0, x1, y1) from the box's centre
    float uPathN;
    float _pad27, _pad28, _pad29;
    float uProfile[4];   // profile, profileSteps, profileAt, profileWidth
    float uPanel[4];     // panelLines, panelLineInset, panelLineGap, panelLineWidth
    float uPattern[4];   // pattern, patternScale, patternDepth, patternInset
    float uPattern2[4];  // patternAngle, patternWall
    float uScratch[4];   // scratches, scratchScale, scratchAngle, scratchWander
    float uShadow[4];    // castShadow, elevation, shadowSoft
    float uRelief[4];    // relief, crest
    float uWear[4];      // edgeWear, edgeWearWidth
    float uWearColor[4];
    float uSheen[4];
    float uSheenColor[4];
};
static_assert(sizeof(HudShapeParams) == 2480);
#define HUD_SHAPE_AT(member, offset) static_assert(offsetof(HudShapeParams, member) == (offset), #member)
HUD_SHAPE_AT(uPx, 8);
HUD_SHAPE_AT(uMargin, 12);
HUD_SHAPE_AT(uOrigin, 16);
HUD_SHAPE_AT(uScreen, 24);
HUD_SHAPE_AT(uTime, 32);
HUD_SHAPE_AT(uCorner, 48);
HUD_SHAPE_AT(uKind, 64);
HUD_SHAPE_AT(uCut, 80);
HUD_SHAPE_AT(uCutR, 144);
HUD_SHAPE_AT(uCutN, 160);
HUD_SHAPE_AT(uFill, 176);
HUD_SHAPE_AT(uFillN, 240);
HUD_SHAPE_AT(uFillDir, 248);
HUD_SHAPE_AT(uGlass, 256);
HUD_SHAPE_AT(uGlassTint, 272);
HUD_SHAPE_AT(uGlassNoise, 288);
HUD_SHAPE_AT(uGlassStreak, 292);
HUD_SHAPE_AT(uBevel, 296);
HUD_SHAPE_AT(uBevelStrength, 300);
HUD_SHAPE_AT(uLightFrom, 304);
HUD_SHAPE_AT(uHighlight, 320);
HUD_SHAPE_AT(uInnerShadow, 336);
HUD_SHAPE_AT(uInnerShadowStrength, 340);
HUD_SHAPE_AT(uRim, 344);
HUD_SHAPE_AT(uRimWidth, 348);
HUD_SHAPE_AT(uRimColor, 352);
HUD_SHAPE_AT(uInnerGlow, 368);
HUD_SHAPE_AT(uInnerGlowSize, 384);
HUD_SHAPE_AT(uLines, 388);
HUD_SHAPE_AT(uLineSpacing, 392);
HUD_SHAPE_AT(uHolo, 396);
HUD_SHAPE_AT(uStroke, 400);
HUD_SHAPE_AT(uLine, 416);
HUD_SHAPE_AT(uEnergy, 420);
HUD_SHAPE_AT(uEnergyColor, 432);
HUD_SHAPE_AT(uEnergyWidth, 448);
HUD_SHAPE_AT(uOuterGlow, 464);
HUD_SHAPE_AT(uOuterGlowSize, 480);
HUD_SHAPE_AT(uSurf, 484);
HUD_SHAPE_AT(uSurfA, 496);
HUD_SHAPE_AT(uSurfB, 512);
HUD_SHAPE_AT(uSurfC, 528);
HUD_SHAPE_AT(uSurfScale, 544);
HUD_SHAPE_AT(uSurfP, 560);
HUD_SHAPE_AT(uMirror, 576);
HUD_SHAPE_AT(uWobble, 592);
HUD_SHAPE_AT(uSpines, 608);
HUD_SHAPE_AT(uBow, 624);
HUD_SHAPE_AT(uBlend, 628);
HUD_SHAPE_AT(uSegments, 632);
HUD_SHAPE_AT(uSeams, 640);
HUD_SHAPE_AT(uBolts, 656);
HUD_SHAPE_AT(uBoltColor, 672);
HUD_SHAPE_AT(uInlay, 688);
HUD_SHAPE_AT(uInlayColor, 704);
HUD_SHAPE_AT(uReveal, 720);
HUD_SHAPE_AT(uRevealKind, 724);
HUD_SHAPE_AT(uRevealColor, 736);
HUD_SHAPE_AT(uPath, 752);
HUD_SHAPE_AT(uPathN, 2288);
HUD_SHAPE_AT(uProfile, 2304);
HUD_SHAPE_AT(uPanel, 2320);
HUD_SHAPE_AT(uPattern, 2336);
HUD_SHAPE_AT(uPattern2, 2352);
HUD_SHAPE_AT(uScratch, 2368);
HUD_SHAPE_AT(uShadow, 2384);
HUD_SHAPE_AT(uRelief, 2400);
HUD_SHAPE_AT(uWear, 2416);
HUD_SHAPE_AT(uWearColor, 2432);
HUD_SHAPE_AT(uSheen, 2448);
HUD_SHAPE_AT(uSheenColor, 2464);
#undef HUD_SHAPE_AT

// colour_or_default
// The look's colour slot when it is set, else the default text parsed (transparent black when it does not
// parse).
void colour_or_default(const PortHudColourSlot& slot, const char* default_text, PortHudColour& out);

// hud_layer_texture_size
// An item's layer texture at scale V: ceil((w + 2m) x V) by ceil((h + 2m) x V), at least 1; false when a
// side would pass `most` pixels.
bool hud_layer_texture_size(double w, double h, double margin, double v, int32_t most, int32_t& width,
                            int32_t& height);

// fill_shape_params
// The shape shaders' block of a look for an item of w x h units with margin m at scale V, its box's corner
// at `screen` on a screen W units wide, at T seconds.
void fill_shape_params(const PortHudLook& look, double w, double h, double v, double m,
                       const double screen[2], double screen_width, double seconds, HudShapeParams& out);

// fill_fx_params
// The effects pass's block of a look for an item of w x h units with margin m at scale V, its layer being
// tw x th pixels of a scratch texture of sw x sh.
void fill_fx_params(const PortHudLook& look, double w, double h, double v, double m, int32_t tw, int32_t th,
                    int32_t sw, int32_t sh, HudFxParams& out);

// hud_glow_size
// A glow of radius r (units; below 1 counts as 1, above kHudMostGlowRadius as that) at scale V: its pad on
// each side, sigma and taps; false when the glow texture, the layer's tw x th grown by the pad on each side,
// would pass `most` pixels.
bool hud_glow_size(double radius, double v, int32_t tw, int32_t th, int32_t most, int32_t& pad, float& sigma,
                   int32_t& taps);

// draw_image_placeholder
// An image layer's stand-in while its picture is not ready, added to the draw list over the item's box at
// (m x V, m x V): a dark slate gradient with a lighter frame; nothing when its asset says "placeholder":
// "none".
void draw_image_placeholder(const PortHudLayout& layout, const PortHudLayer& layer, double w, double h,
                            double v, double m);

// render_item_layers
// Renders the job's item into its entry: the main texture (content, then the effects pass), the glow and
// the cast shadow as the look asks. False when the main texture could not be made.
bool render_item_layers(const PortHudLayerJob& job);
