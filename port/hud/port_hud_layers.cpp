/*
 * Draws one HUD layer item into textures held by its cache entry. render_item_layers sizes the
 * textures, draws the content into a scratch shared through hud_renderer(), and runs the effects
 * pass from that scratch into the entry's main texture; the glow is then blurred out of the main
 * texture, and a shape may get a shadow texture. Shapes go through a shader pass, images through
 * draw_layer_image, and the rest through the draw list. The scratch textures only grow, so passes
 * that read them must be told which part is in use. The fill functions turn a look into shader
 * constants and touch no GPU state.
 */
#include "port/hud/port_hud_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "engine/svc/svc_missing.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_ui_gpu.h"
#include "port/hud/port_hud_images.h"
#include "port/hud/port_hud_path.h"
#include "port/hud/port_hud_text_layers.h"
#include "port/window/port_gpu_presenter.h"

namespace gpu = plat::gpu;

namespace {

// Shared by both scratches and by the main, glow and shadow textures. A pipeline that renders into
// them has to be built for this target format, so changing it here alone would break the passes.
constexpr gpu::TextureFormat kRgba = gpu::TextureFormat::kR8G8B8A8Unorm;

float radians(double degrees) {
    return static_cast<float>(degrees * std::numbers::pi / 180.0);
}

void put(float* to, const PortHudColour& c) {
    to[0] = c.r;
    to[1] = c.g;
    to[2] = c.b;
    to[3] = c.a;
}

// Goes through colour_or_default, so an unset slot takes the default text, and a default that does
// not parse writes four zeros.
void put_colour(float* to, const PortHudLook& look, int32_t slot, const char* default_text) {
    PortHudColour c;
    colour_or_default(look.colours[slot], default_text, c);
    put(to, c);
}

// A colour that shows nothing unless the look sets it.
void put_given(float* to, const PortHudLook& look, int32_t slot) {
    put_colour(to, look, slot, "");
}

float number(const PortHudLook& look, int32_t n) {
    return static_cast<float>(look.numbers[n]);
}

// Zero counts as unset for these members, so a look cannot ask for a real zero: a wobble scale of
// 0 reaches the shader as 40, a bolt spacing of 0 as 100.
float or_when_zero(const PortHudLook& look, int32_t n, float instead) {
    return look.numbers[n] == 0 ? instead : static_cast<float>(look.numbers[n]);
}

// One side of a texture at a scale, clamped as a double first so that no size overflows the conversion.
bool texture_side(double units, double v, int32_t most, int32_t& side) {
    // The upper clamp is one above the limit, so an oversized side still compares as too large and
    // is refused instead of being cut to fit. With most at 4096, 161.2 pixels gives 162 and true,
    // while 5000 gives 4097 and false. NaN counts as 1.
    const double limit = std::max(most, 1);
    const double s     = std::ceil(units * v);
    side               = static_cast<int32_t>(std::clamp(std::isnan(s) ? 1.0 : s, 1.0, limit + 1));
    return side <= most;
}

// Without a device this is 0, and since texture_side yields at least 1, every size is then refused
// and render_item_layers stops before it draws.
int32_t most_texture_side() {
    return presenter_device() != nullptr
               ? static_cast<int32_t>(gpu::properties(presenter_device()).max_texture_side)
               : 0;
}

// The scratch grows to hold tw x th and never shrinks.
bool grow_scratch(PortHudTexture& scratch, int32_t tw, int32_t th) {
    if (scratch.texture != nullptr && scratch.width >= tw && scratch.height >= th) {
        return true;
    }
    // Each side keeps the larger of its old and new size, so alternating wide and tall items do
    // not force a new texture each time: a 200 x 50 scratch asked for 100 x 80 becomes 200 x 80.
    return ensure_hud_texture(scratch, std::max({scratch.width, tw, 1}), std::max({scratch.height, th, 1}),
                              kRgba);
}

PortColour draw_colour(const PortHudColour& c) {
    return PortColour{c.r, c.g, c.b, c.a};
}

PortColour byte_colour(int r, int g, int b) {
    return PortColour{float(r) / 255, float(g) / 255, float(b) / 255, 1};
}

// The first asset whose name matches wins. Null covers two cases callers cannot tell apart: the
// layer names no image, or the layout has no asset of that name.
const PortHudAsset* layer_asset(const PortHudLayout& layout, const PortHudLayer& layer) {
    if (!layer.members.hasImage) {
        return nullptr;
    }
    for (const PortHudAsset& asset : layout.assets) {
        if (asset.name == layer.members.image) {
            return &asset;
        }
    }
    return nullptr;
}

// The draw list's content of a rect, a text or an image without its picture, drawn into the scratch.
bool draw_listed_content(const PortHudLayerJob& job, int32_t tw, int32_t th) {
    const PortHudPaintItem& item = *job.item;
    const PortHudLook&      look = *item.look;
    const double            v    = job.scale;
    // Everything drawn between here and draw_items goes into one list in texture pixels, which is
    // why design sizes below are multiplied by the scale first.
    ui_draw_begin(tw, th);
    if (item.kind == kHudLayerText) {
        draw_text_layer(look, item.w, item.h, v);
    } else if (item.kind == kHudLayerRect) {
        const float w = float(item.w * v), h = float(item.h * v);
        const float radius = float(look.numbers[kLookRadius] * v);
        const int   stops  = std::clamp(look.fillCount, 0, kHudLookStops);
        if (stops == 1) {
            draw_fill_rect(0, 0, w, h, draw_colour(look.fill[0]), radius);
        } else if (stops >= 2) {
            // The draw list gradient takes two colours and one of two directions, so only the
            // first and last stops are used and the angle snaps to the nearer axis: 30 degrees has
            // a cosine of 0.866 and runs across, 60 degrees has 0.5 and does not.
            const bool across = std::fabs(std::cos(radians(look.numbers[kLookFillAngle]))) > 0.7071;
            draw_gradient_rect(0, 0, w, h, draw_colour(look.fill[0]), draw_colour(look.fill[stops - 1]),
                               across, radius);
        }
        // A frame is drawn only for exactly one stroke colour; fill_shape_params applies the same
        // rule to shapes.
        if (look.strokeCount == 1 && look.numbers[kLookLine] > 0) {
            draw_frame_rect(0, 0, w, h, draw_colour(look.stroke[0]), radius,
                            float(look.numbers[kLookLine] * v));
        }
    } else if (item.kind == kHudLayerImage && job.layout != nullptr) {
        draw_image_placeholder(*job.layout, *job.layer, item.w, item.h, v, item.margin);
    }
    int32_t             count = 0;
    const PortDrawItem* list  = draw_items(&count);
    return draw_ui_items_into(job.commands, hud_renderer().scratch.texture, uint32_t(tw), uint32_t(th), list,
                              count);
}

// The glow: the main texture's alpha blurred across into the glow scratch, then down into the glow texture
// in the glow's colour.
bool render_glow(const PortHudLayerJob& job, int32_t tw, int32_t th, int32_t most) {
    // Needs entry.main already filled by the effects pass, because the blur reads it. On false the
    // caller releases the glow texture and clears its pad, so nothing has to be undone here.
    PortHudRenderer&   r     = hud_renderer();
    PortHudLayerEntry& entry = *job.entry;
    const PortHudLook& look  = *job.item->look;
    int32_t            pad = 0, taps = 0;
    float              sigma = 0;
    if (!hud_glow_size(look.numbers[kLookGlowRadius], job.scale, tw, th, most, pad, sigma, taps)) {
        return false;
    }
    // The glow texture is larger than the main one by the pad on all four sides, leaving room for
    // the blur to spread past the layer's edges.
    const int32_t gw = tw + 2 * pad, gh = th + 2 * pad;
    if (!grow_scratch(r.glowScratch, gw, gh) || !ensure_hud_texture(entry.glow, gw, gh, kRgba)) {
        return false;
    }
    entry.glowPad         = pad;
    gpu::Sampler* nearest = gpu_presenter().nearestSampler;
    const float   ftw = float(tw), fth = float(th);
    HudBlurParams across  = {};
    // The colour stays zero in this pass; only the second pass sets one.
    across.gBlurStep[0]   = 1.0f / ftw;
    across.gBlurStep[2]   = sigma;
    across.gBlurStep[3]   = float(taps);
    // The source range reaches past 0 to 1 by the pad, so one target pixel covers exactly one
    // source pixel. With tw 100 and pad 20 the range -0.2 to 1.2 is spread over 140 pixels. The
    // valid range below marks the part that holds real content.
    const float spread[4] = {-float(pad) / ftw, -float(pad) / fth, 1 + float(pad) / ftw,
                             1 + float(pad) / fth};
    const float whole[4]  = {0, 0, 1, 1};
    std::copy(spread, spread + 4, across.gBlurUv);
    std::copy(whole, whole + 4, across.gBlurValid);
    run_hud_fullscreen_pass(job.commands, r.glowScratch.texture, uint32_t(gw), uint32_t(gh),
                            r.pipelines[kHudPipeBlur], entry.main.texture, nearest, &across, sizeof across);
    HudBlurParams down  = {};
    // The step is one texel of the scratch itself, whose height may exceed gh; using gh here would
    // stretch the blur.
    down.gBlurStep[1]   = 1.0f / float(r.glowScratch.height);
    down.gBlurStep[2]   = sigma;
    down.gBlurStep[3]   = float(taps);
    // Only the corner written by the first pass may be read, since the rest of a larger scratch
    // can hold an earlier item's pixels. With gw 140 in a scratch 200 wide, the range ends at 0.7.
    const float used[4] = {0, 0, float(gw) / float(r.glowScratch.width),
                           float(gh) / float(r.glowScratch.height)};
    std::copy(used, used + 4, down.gBlurUv);
    std::copy(used, used + 4, down.gBlurValid);
    put_colour(down.gBlurColor, look, kLookColourGlowColor, "#5fd0ff");
    run_hud_fullscreen_pass(job.commands, entry.glow.texture, uint32_t(gw), uint32_t(gh),
                            r.pipelines[kHudPipeBlur], r.glowScratch.texture, nearest, &down, sizeof down);
    return true;
}

}  // namespace

// A set slot always wins, even when its colour is fully transparent. A null default is read as
// empty text, and a default that fails to parse gives transparent black, so out is written on
// every path.
void colour_or_default(const PortHudColourSlot& slot, const char* default_text, PortHudColour& out) {
    if (slot.set) {
        out = slot.colour;
        return;
    }
    PortHudColour parsed;
    out = parse_hud_colour(default_text != nullptr ? default_text : "", parsed) ? parsed
                                                                                : PortHudColour{0, 0, 0, 0};
}

bool hud_layer_texture_size(double w, double h, double margin, double v, int32_t most, int32_t& width,
                            int32_t& height) {
    // Both sides are computed before the results are combined, so width and height are both set
    // even when the first is too large. A width of 100 with margin 4 at scale 1.5 gives 108 * 1.5
    // = 162 pixels.
    const bool across = texture_side(w + 2 * margin, v, most, width);
    const bool down   = texture_side(h + 2 * margin, v, most, height);
    return across && down;
}

bool hud_glow_size(double radius, double v, int32_t tw, int32_t th, int32_t most, int32_t& pad, float& sigma,
                   int32_t& taps) {
    // Held before it becomes pixels: any radius a design gives must not overflow the conversion.
    const double r = std::isnan(radius) ? 1.0 : std::clamp(radius, 1.0, kHudMostGlowRadius);
    // Radius 8 at scale 2 gives a pad of 32, a sigma of 8 and 24 taps, or the tap limit if that is
    // lower. The pad is thus four sigmas, wider than the three the taps reach. A radius below 1
    // counts as 1, so a zero radius does not turn the glow off.
    pad            = static_cast<int32_t>(std::ceil(2 * r * v));
    sigma          = static_cast<float>(r * v / 2);
    taps           = std::min(static_cast<int32_t>(std::ceil(3.0 * sigma)), kHudMostGlowTaps);
    // The sums are made in 64 bits so that a large pad cannot wrap around and pass the test.
    return int64_t(tw) + 2 * int64_t(pad) <= most && int64_t(th) + 2 * int64_t(pad) <= most;
}

void fill_shape_params(const PortHudLook& look, double w, double h, double v, double m,
                       const double screen[2], double screen_width, double seconds, HudShapeParams& out) {
    // The zeroes matter: members set only under a condition below, such as the stroke, the cutouts
    // and the path count, rely on them to mean absent.
    std::memset(&out, 0, sizeof out);
    out.uHalf[0]   = float(w / 2);
    out.uHalf[1]   = float(h / 2);
    out.uPx        = float(1 / v);
    out.uMargin    = float(m);
    out.uOrigin[0] = float(screen[0]);
    out.uOrigin[1] = float(screen[1]);
    out.uScreen[0] = float(screen_width);
    out.uScreen[1] = float(kHudDesignHeight);
    out.uTime      = float(seconds);
    for (int i = 0; i < 4; ++i) {
        out.uCorner[i] = float(look.corners[i]);
        out.uKind[i]   = float(look.cornerStyles[i]);
    }
    const int cuts = std::clamp(look.cutoutCount, 0, kHudLookStops);
    for (int i = 0; i < cuts; ++i) {
        const PortHudCutout& c = look.cutouts[i];
        // Cutouts come as a top left corner and a size, and leave as a centre measured from the
        // shape's centre plus half sizes. In a shape 200 wide, a cutout at x 10 with width 40 gets
        // centre 10 + 20 - 100 = -70 and half width 20.
        out.uCut[i][0]         = float(c.x + c.w / 2 - w / 2);
        out.uCut[i][1]         = float(c.y + c.h / 2 - h / 2);
        out.uCut[i][2]         = float(c.w / 2);
        out.uCut[i][3]         = float(c.h / 2);
        out.uCutR[i]           = float(c.radius);
    }
    out.uCutN       = float(cuts);
    const int stops = std::clamp(look.fillCount, 0, kHudLookStops);
    for (int i = 0; i < stops; ++i) {
        put(out.uFill[i], look.fill[i]);
    }
    // A surface without any fill gets one opaque white stop, as the zeroed stop would otherwise be
    // transparent.
    if (stops == 0 && look.surface > 0) {
        put(out.uFill[0], PortHudColour{1, 1, 1, 1});
    }
    // The count is at least 1, so a look without a fill or surface is sent as one transparent
    // stop.
    out.uFillN       = float(std::max(stops, 1));
    // Angles are sent as unit directions: 0 degrees is (1, 0) and 90 degrees is (0, 1).
    const float fill = radians(look.numbers[kLookFillAngle]);
    out.uFillDir[0]  = std::cos(fill);
    out.uFillDir[1]  = std::sin(fill);
    out.uGlass       = number(look, kLookGlass);
    put_given(out.uGlassTint, look, kLookColourGlassTint);
    out.uGlassNoise    = number(look, kLookGlassNoise);
    out.uGlassStreak   = number(look, kLookGlassStreak);
    out.uBevel         = number(look, kLookBevel);
    out.uBevelStrength = number(look, kLookBevelStrength);
    const float light  = radians(look.numbers[kLookLight]);
    out.uLightFrom[0]  = std::cos(light);
    out.uLightFrom[1]  = std::sin(light);
    put_colour(out.uHighlight, look, kLookColourHighlight, "#ffffff");
    out.uInnerShadow         = number(look, kLookInnerShadow);
    out.uInnerShadowStrength = number(look, kLookInnerShadowStrength);
    out.uRim                 = number(look, kLookRim);
    out.uRimWidth            = number(look, kLookRimWidth);
    put_colour(out.uRimColor, look, kLookColourRimColor, "#ffffff");
    put_given(out.uInnerGlow, look, kLookColourInnerGlow);
    out.uInnerGlowSize = number(look, kLookInnerGlowSize);
    out.uLines         = number(look, kLookLines);
    out.uLineSpacing   = number(look, kLookLineSpacing);
    out.uHolo          = number(look, kLookHolo);
    // With any other number of stroke colours the line width stays 0 from the memset, whatever the
    // look's line says.
    if (look.strokeCount == 1) {
        put(out.uStroke, look.stroke[0]);
        out.uLine = number(look, kLookLine);
    }
    out.uEnergy = number(look, kLookEnergy);
    put_colour(out.uEnergyColor, look, kLookColourEnergyColor, "#5fd0ff");
    out.uEnergyWidth = number(look, kLookEnergyWidth);
    put_given(out.uOuterGlow, look, kLookColourOuterGlow);
    out.uOuterGlowSize = number(look, kLookOuterGlowSize);
    out.uSurf          = float(look.surface);
    put_colour(out.uSurfA, look, kLookColourSurfaceA, "#808080");
    put_colour(out.uSurfB, look, kLookColourSurfaceB, "#404040");
    put_colour(out.uSurfC, look, kLookColourSurfaceC, "#ffffff");
    out.uSurfScale   = number(look, kLookSurfaceScale);
    out.uSurfP[0]    = number(look, kLookGloss);
    out.uSurfP[1]    = number(look, kLookWear);
    out.uSurfP[2]    = number(look, kLookDetail);
    out.uSurfP[3]    = number(look, kLookSurfaceSpeed);
    out.uMirror      = look.mirror ? 1.0f : 0.0f;
    out.uWobble[0]   = number(look, kLookWobble);
    out.uWobble[1]   = or_when_zero(look, kLookWobbleScale, 40);
    out.uWobble[2]   = number(look, kLookWobbleSpeed);
    out.uSpines[0]   = number(look, kLookSpines);
    out.uSpines[1]   = or_when_zero(look, kLookSpineSpacing, 40);
    out.uSpines[2]   = number(look, kLookSpineWidth);
    out.uSpines[3]   = number(look, kLookSpineLean);
    out.uBow         = number(look, kLookBow);
    out.uBlend       = number(look, kLookSmooth);
    out.uSegments[0] = number(look, kLookSegments);
    out.uSegments[1] = number(look, kLookSegmentGap);
    out.uSeams[0]    = number(look, kLookSeams);
    out.uSeams[1]    = number(look, kLookSeamWidth);
    out.uSeams[2]    = number(look, kLookSeamStrength);
    out.uSeams[3]    = number(look, kLookSeamAngle);
    out.uBolts[0]    = number(look, kLookBolts);
    out.uBolts[1]    = number(look, kLookBoltInset);
    out.uBolts[2]    = or_when_zero(look, kLookBoltSpacing, 100);
    out.uBolts[3]    = float(look.boltStyle);
    put_colour(out.uBoltColor, look, kLookColourBoltColor, "#9aa4ad");
    out.uInlay[0] = number(look, kLookInlay);
    out.uInlay[1] = number(look, kLookInlayDepth);
    out.uInlay[2] = number(look, kLookInlayGlow);
    put_colour(out.uInlayColor, look, kLookColourInlayColor, "#f4d273");
    out.uReveal     = number(look, kLookReveal);
    out.uRevealKind = look.revealStyle == 1 ? 1.0f : 0.0f;
    put_colour(out.uRevealColor, look, kLookColourRevealColor, "#ffffff00");
    if (look.path != nullptr && !look.path->empty()) {
        PortHudPathFit fit;
        fit.mode        = look.pathFit;
        fit.has_size    = look.pathSizeGiven;
        fit.w           = look.pathSizeW;
        fit.h           = look.pathSizeH;
        // A scale that was not given is passed to the fit as 0.
        fit.scale       = look.pathScale.given ? look.pathScale.value : 0;
        fit.slice_count = look.pathSliceCount;
        fit.x0          = look.pathSlice[0];
        fit.y0          = look.pathSlice[1];
        fit.x1          = look.pathSlice[2];
        fit.y1          = look.pathSlice[3];
        std::vector<float> edges;
        fit_path_edges(*look.path, fit, w, h, edges);
        // Each edge takes four floats. Edges beyond what uPath holds are dropped, which keeps the
        // copy inside the array; uPathN then counts the edges actually copied.
        const size_t n = std::min(edges.size() / 4, size_t(kHudShapePathEdges));
        std::memcpy(out.uPath, edges.data(), n * 4 * sizeof(float));
        out.uPathN = float(n);
    }
    out.uProfile[0]  = float(look.profile);
    out.uProfile[1]  = number(look, kLookProfileSteps);
    out.uProfile[2]  = number(look, kLookProfileAt);
    out.uProfile[3]  = number(look, kLookProfileWidth);
    out.uPanel[0]    = number(look, kLookPanelLines);
    out.uPanel[1]    = number(look, kLookPanelLineInset);
    out.uPanel[2]    = number(look, kLookPanelLineGap);
    out.uPanel[3]    = number(look, kLookPanelLineWidth);
    out.uPattern[0]  = float(look.pattern);
    out.uPattern[1]  = or_when_zero(look, kLookPatternScale, 8);
    out.uPattern[2]  = number(look, kLookPatternDepth);
    out.uPattern[3]  = number(look, kLookPatternInset);
    out.uPattern2[0] = number(look, kLookPatternAngle);
    out.uPattern2[1] = number(look, kLookPatternWall);
    out.uScratch[0]  = number(look, kLookScratches);
    out.uScratch[1]  = or_when_zero(look, kLookScratchScale, 30);
    out.uScratch[2]  = number(look, kLookScratchAngle);
    out.uScratch[3]  = number(look, kLookScratchWander);
    out.uShadow[0]   = number(look, kLookCastShadow);
    out.uShadow[1]   = number(look, kLookElevation);
    out.uShadow[2]   = number(look, kLookShadowSoft);
    out.uRelief[0]   = number(look, kLookRelief);
    out.uRelief[1]   = number(look, kLookCrest);
    out.uWear[0]     = number(look, kLookEdgeWear);
    out.uWear[1]     = number(look, kLookEdgeWearWidth);
    put_colour(out.uWearColor, look, kLookColourEdgeWearColor, "#8f9aa6");
    out.uSheen[0] = number(look, kLookSheen);
    put_colour(out.uSheenColor, look, kLookColourSheenColor, "#b8c6d4");
}

void fill_fx_params(const PortHudLook& look, double w, double h, double v, double m, int32_t tw, int32_t th,
                    int32_t sw, int32_t sh, HudFxParams& out) {
    std::memset(&out, 0, sizeof out);
    out.gFxBox[0] = float(w);
    out.gFxBox[1] = float(h);
    out.gFxBox[2] = float(m);
    out.gFxBox[3] = float(1 / v);
    // The effects pass reads only the corner of the scratch this item drew: tw 100 in a scratch
    // 400 wide gives 0.25. The offsets in the first two slots stay 0, and the floor of 1 avoids
    // dividing by zero.
    out.gFxUv[2]  = float(tw) / float(std::max(sw, 1));
    out.gFxUv[3]  = float(th) / float(std::max(sh, 1));
    put_colour(out.gTint, look, kLookColourTint, "#ffffff");
    put_colour(out.gAddColor, look, kLookColourAddColor, "#ffffff");
    put_colour(out.gScanColor, look, kLookColourScanColor, "#9fe8ff");
    const bool lines  = look.scanMode == 1;
    out.gAddScan[0]   = number(look, kLookAdd);
    // A missing scan is sent as -2, distinct from a given position of 0.
    out.gAddScan[1]   = look.scan.given ? float(look.scan.value) : -2.0f;
    out.gAddScan[2]   = number(look, kLookScanStrength);
    out.gAddScan[3]   = lines ? 1.0f : 0.0f;
    const double a    = look.numbers[kLookScanAngle] * std::numbers::pi / 180.0;
    out.gScanShape[0] = float(a);
    out.gScanShape[1] = number(look, kLookScanWidth);
    out.gScanShape[2] = number(look, kLookScanSpacing);
    if (look.scan.given && lines) {
        const double xs   = w * std::cos(a);
        const double ys   = h * std::sin(a);
        // This is the length of the box measured along the scan direction. The four corners
        // project to 0, xs, ys and xs + ys, and taking the extremes keeps it right for angles
        // where a cosine or sine is negative.
        const double span = std::max({0.0, xs, ys, xs + ys}) - std::min({0.0, xs, ys, xs + ys});
        // In line mode the scan position becomes a shift within one spacing, so the pattern
        // repeats as it moves. A box 200 wide at angle 0 with scan 0.75 and spacing 40 gives 150
        // mod 40 = 30. The floor of 2 keeps the divisor above zero.
        out.gScanShape[3] =
            float(std::fmod(span * look.scan.value, std::max(look.numbers[kLookScanSpacing], 2.0)));
    }
    out.gWipe[0]  = number(look, kLookWipe);
    out.gWipe[1]  = radians(look.numbers[kLookWipeAngle]);
    out.gWipe[2]  = number(look, kLookWipeSoft);
    out.gMeter[0] = number(look, kLookMeter);
    out.gMeter[1] = float(look.meterFrom);
}

void draw_image_placeholder(const PortHudLayout& layout, const PortHudLayer& layer, double w, double h,
                            double v, double m) {
    const PortHudAsset* asset = layer_asset(layout, layer);
    if (asset != nullptr) {
        // Only a found asset can suppress the placeholder; a layer whose image matches no asset
        // still gets one.
        if (asset->members.noPlaceholder) {
            return;
        }
    }
    const float x = float(m * v), y = float(m * v), pw = float(w * v), ph = float(h * v);
    draw_gradient_rect(x, y, pw, ph, byte_colour(35, 44, 54), byte_colour(20, 26, 33), false, 0);
    draw_frame_rect(x, y, pw, ph, byte_colour(59, 71, 85), 0, float(1.5 * v));
}

// False means the entry has no main texture to show, except when a required pointer is null: then
// the entry is left untouched. The layout may be null, in which case draw_listed_content skips the
// placeholder.
bool render_item_layers(const PortHudLayerJob& job) {
    if (job.commands == nullptr || job.item == nullptr || job.layer == nullptr || job.entry == nullptr ||
        job.item->look == nullptr) {
        return false;
    }
    PortHudRenderer&        r     = hud_renderer();
    PortHudLayerEntry&      entry = *job.entry;
    const PortHudPaintItem& item  = *job.item;
    const PortHudLook&      look  = *item.look;
    const double            v     = job.scale;
    const int32_t           most  = most_texture_side();
    int32_t                 tw = 0, th = 0;
    // Cleared before anything can fail, so an early return cannot leave flags from an earlier
    // render standing. Such a return may still leave old glow and shadow textures held, so readers
    // must go by the flags.
    entry.hasGlow   = false;
    entry.hasShadow = false;
    if (!hud_layer_texture_size(item.w, item.h, item.margin, v, most, tw, th) ||
        !grow_scratch(r.scratch, tw, th) || !ensure_hud_texture(entry.main, tw, th, kRgba)) {
        release_hud_texture(entry.main);
        return false;
    }
    const double   screen[2] = {item.screenX, item.screenY};
    // Filled only for shapes. The shadow pass below reuses it, which is sound because that pass
    // also requires the shape kind.
    HudShapeParams shape;
    bool           drawn = false;
    if (item.kind == kHudLayerShape) {
        fill_shape_params(look, item.w, item.h, v, item.margin, screen, job.width, job.seconds, shape);
        run_hud_fullscreen_pass(job.commands, r.scratch.texture, uint32_t(tw), uint32_t(th),
                                r.pipelines[kHudPipeShape], job.backdrop, gpu_presenter().linearSampler,
                                &shape, sizeof shape);
        drawn = true;
    } else if (item.kind == kHudLayerImage) {
        drawn = draw_layer_image(job, r.scratch.texture, tw, th);
    }
    // An image that draw_layer_image could not draw falls through to the draw list and its
    // placeholder, while texts and rects always arrive here.
    if (!drawn && !draw_listed_content(job, tw, th)) {
        release_hud_texture(entry.main);
        return false;
    }
    HudFxParams fx;
    // The scratch's real size is passed beside tw and th because it may be larger than this item.
    fill_fx_params(look, item.w, item.h, v, item.margin, tw, th, r.scratch.width, r.scratch.height, fx);
    run_hud_fullscreen_pass(job.commands, entry.main.texture, uint32_t(tw), uint32_t(th),
                            r.pipelines[kHudPipeFx], r.scratch.texture, gpu_presenter().nearestSampler, &fx,
                            sizeof fx);

    // Has to follow the effects pass, whose output in entry.main is what gets blurred.
    entry.hasGlow = look.numbers[kLookGlow] > 0 && render_glow(job, tw, th, most);
    if (!entry.hasGlow) {
        release_hud_texture(entry.glow);
        entry.glowPad = 0;
    }
    // A shadow that cannot get its texture is dropped, and so is a glow that fails, without
    // failing the layer: the main texture is already complete.
    entry.hasShadow = item.kind == kHudLayerShape && look.numbers[kLookCastShadow] > 0 &&
                      ensure_hud_texture(entry.shadow, tw, th, kRgba);
    if (entry.hasShadow) {
        run_hud_fullscreen_pass(job.commands, entry.shadow.texture, uint32_t(tw), uint32_t(th),
                                r.pipelines[kHudPipeShadow], job.backdrop, gpu_presenter().linearSampler,
                                &shape, sizeof shape);
    } else {
        release_hud_texture(entry.shadow);
    }
    return true;
}
