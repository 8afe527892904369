/*
 * Turns the painter's layout into the frame's list of paint items. For each panel,
 * build_panel_items starts from a fresh copy of the base look, lays bound values and then
 * overrides over it, and does the same for the panel's layers in order. Each layer then gets a box
 * within the panel, a matrix and an alpha, and ends as one item, several tiled ones or none. Steps
 * write into the painter's shared vectors, so their order decides which value wins, and a layer
 * may depend only on layers before it.
 */
#include "port/hud/port_hud_items.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_timeline_run.h"
#include "port/hud/port_hud_values.h"

namespace {

// Property numbers that apply_overrides handles itself; they must match the numbering the
// overrides carry in prop.
constexpr int kPropX = 4;
constexpr int kPropY = 5;

// Taking the floor keeps negative input in 0 to 1 as well: -0.25 gives 0.75. The noise hash needs
// this, as its sine is negative half the time.
double frac(double v) {
    return v - std::floor(v);
}

// The product applies q first and p second, so a panel's matrix goes in p and its layer's own
// matrix in q. Swapping them would move and scale the layer wrongly.
PortHudMatrix multiply(const PortHudMatrix& p, const PortHudMatrix& q) {
    return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b,          p.a * q.c + p.c * q.d,
            p.b * q.c + p.d * q.d, p.a * q.tx + p.c * q.ty + p.tx, p.b * q.tx + p.d * q.ty + p.ty};
}

// Reads painter.values, so fill_hud_values must have run for this frame. A value with a negative
// expr leaves the look as it was.
void apply_bound_values(PortHudPainter& painter, PortHudLook& look,
                        const std::vector<PortHudPropValue>& values) {
    for (const PortHudPropValue& value : values) {
        if (value.expr >= 0) {
            set_look_from_expr(look, value.prop,
                               eval_hud_template(painter.layout->exprs, value.expr, painter.values));
        }
    }
}

// An animated x or y moves the look's offset, so that the layout's own box stays where it is.
void apply_overrides(PortHudLook& look, const std::vector<PortHudOverride>& overrides) {
    for (const PortHudOverride& entry : overrides) {
        if (entry.prop == kPropX) {
            look.xOffset = entry.value.number;
        } else if (entry.prop == kPropY) {
            look.yOffset = entry.value.number;
        } else {
            set_look_from_track(look, entry.prop, entry.value);
        }
    }
}

// Overwrites the design's placement with the tooltip's. tipLayerShown and tipLayers are indexed
// without a check, so both need an entry for every layer of the tooltip panel.
void apply_tip_layer(const PortHudPainter& painter, int i, PortHudLook& look) {
    look.visible = painter.tipLayerShown[i];
    if (!look.visible) {
        return;
    }
    const PortHudTipLayer& tip = painter.tipLayers[i];
    look.x                     = {true, tip.x};
    look.y                     = {true, tip.y};
    look.w                     = {true, tip.w};
    look.h                     = {true, tip.h};
    if (tip.hasText) {
        look.text = tip.text;
    }
    if (tip.hasColour) {
        look.colours[kLookColourColor] = {true, tip.colour};
    }
    const PortHudTooltipLook& style = painter.layout->tooltip;
    if (i == painter.plateLayer) {
        // The look borrows the painter's path by address, so the path must stay in place while the
        // items are in use.
        look.path          = &painter.platePath;
        look.pathSizeGiven = true;
        look.pathSizeW     = painter.plateBox.w;
        look.pathSizeH     = painter.plateBox.h;
        look.pathFit       = 1;
    }
    if (i == painter.paneLayer) {
        // The pane's corner shrinks with the frame's thickness: corner 10 and frame 5 give 10 - 3
        // = 7. A thick frame stops at 0, not below.
        const double corner = std::max(0.0, style.corner - 0.6 * style.frame);
        std::fill(std::begin(look.corners), std::end(look.corners), corner);
        std::fill(std::begin(look.cornerStyles), std::end(look.cornerStyles), style.cornerStyle);
    }
    if (i == painter.markLineLayer) {
        look.fillCount = 1;
        look.fill[0]   = style.mark;
    }
}

// Finds the layer's place by well, kind and number. A layer without an entry, or whose number is
// past the places there are now, is hidden, so a shrinking list needs no other clean-up.
void apply_music_layer(const PortHudPainter& painter, int i, PortHudLook& look) {
    if (static_cast<size_t>(i) >= painter.musicLayers.size()) {
        look.visible = false;
        return;
    }
    const PortHudMusicLayer& entry = painter.musicLayers[i];
    if (entry.kind < 0 || entry.well < 0 || entry.well >= kHudMusicWells) {
        look.visible = false;
        return;
    }
    const std::vector<PortHudMusicPlace>& places = painter.musicPlaces[entry.well][entry.kind];
    if (entry.number < 0 || static_cast<size_t>(entry.number) >= places.size()) {
        look.visible = false;
        return;
    }
    const PortHudMusicPlace& place = places[entry.number];
    look.visible                   = true;
    look.x                         = {true, place.x};
    look.y                         = {true, place.y};
    look.w                         = {true, place.w};
    look.h                         = {true, place.h};
    look.numbers[kLookOpacity]     = place.opacity;
}

// Starts from the whole parent, or from what the insets (left, top, right, bottom) leave of it,
// then lets a given x, y, w or h replace its own part.
PortHudRect layer_box(const PortHudLook& look, double W, double H) {
    PortHudRect box{0, 0, W, H};
    auto        side = [&look](int i) { return look.inset[i].given ? look.inset[i].value : 0.0; };
    if (look.insetGiven) {
        box = {side(0), side(1), W - side(0) - side(2), H - side(1) - side(3)};
    }
    if (look.x.given) {
        box.x = look.x.value;
    }
    if (look.y.given) {
        box.y = look.y.value;
    }
    if (look.w.given) {
        box.w = look.w.value;
    }
    if (look.h.given) {
        box.h = look.h.value;
    }
    if (look.insetGiven) {
        // With only a right inset and a width, the box hangs from the right edge: W 200, inset 10
        // and width 50 give x = 140. The next test does the same from the bottom.
        if (!look.inset[0].given && !look.x.given && look.inset[2].given && look.w.given) {
            box.x = W - look.inset[2].value - look.w.value;
        }
        if (!look.inset[1].given && !look.y.given && look.inset[3].given && look.h.given) {
            box.y = H - look.inset[3].value - look.h.value;
        }
    }
    box.w = std::max(0.0, box.w);
    box.h = std::max(0.0, box.h);
    return box;
}

// A rider is centred on the end of an earlier layer's meter.
void ride_on(PortHudRect& box, const PortHudRect& r, const PortHudLook& ridden) {
    // Meter 0.25 from side 0 on a box at x 10, 200 wide, puts the centre at 60, so a rider 20 wide
    // starts at 50. Sides 0 and 1 run along x, the others along y.
    const double f    = std::clamp(ridden.numbers[kLookMeter], 0.0, 1.0);
    const int    from = ridden.meterFrom;
    const double fx   = from == 0 ? f : from == 1 ? 1 - f : 0.5;
    const double fy   = from == 0 || from == 1 ? 0.5 : from == 2 ? f : 1 - f;
    box.x             = r.x + r.w * fx - box.w / 2 + ridden.xOffset;
    box.y             = r.y + r.h * fy - box.h / 2 + ridden.yOffset;
}

}  // namespace

// Glow and energy share one reach, the larger of the two, which adds to spines, bow and wobble;
// the cast shadow only raises the total if it reaches further.
double hud_shape_margin(const PortHudLook& look) {
    const double* n = look.numbers;
    double        g = look.colours[kLookColourOuterGlow].set ? std::max(0.0, 3 * n[kLookOuterGlowSize]) : 0.0;
    if (n[kLookEnergy] > 0) {
        g = std::max(g, 3 * n[kLookEnergyWidth]);
    }
    double m = 1.1 * n[kLookSpines] + n[kLookBow] + 1.2 * n[kLookWobble] + g;
    if (n[kLookCastShadow] > 0) {
        m = std::max(m, 2 * n[kLookShadowSoft] + n[kLookElevation]);
    }
    // Two units of slack are added only when there is some reach: a set glow of size 8 alone gives
    // 24 + 2 = 26.
    return m > 0 ? std::min(kHudMaxShapeMargin, std::ceil(m + 2)) : std::ceil(m);
}

// Uses no stored state: the same seed and clock give the same noise, so a repeated build of one
// moment matches.
PortHudNoise hud_look_noise(const PortHudLook& look, double seed, double clock) {
    auto r = [seed](double k, double n) { return frac(std::sin((seed + k) * 311.7 + n) * 43758.5453); };
    PortHudNoise noise;
    const double shake = look.numbers[kLookShake];
    if (shake != 0) {
        // The clock is cut into steps, and the offset holds within one: 66 to 98 ms all give step
        // 2.
        const double n = std::floor(clock / 33) * 127.1;
        noise.dx       = (2 * r(0, n) - 1) * shake;
        noise.dy       = (2 * r(9, n) - 1) * shake;
    }
    const double flicker = look.numbers[kLookFlicker];
    if (flicker != 0) {
        const double n = std::floor(clock / 45) * 127.1;
        // Roughly 45 in 100 draws dim the look, by 0.35 to 1 times the flicker. At flicker 0.4 the
        // fade lies between 0.6 and 0.86.
        if (r(3, n) < 0.45) {
            noise.fade = 1 - (0.65 * r(5, n) + 0.35) * flicker;
        }
    }
    return noise;
}

PortHudMatrix hud_look_matrix(const PortHudLook& look, double w, double h, double dx, double dy) {
    const double  ox    = w * look.originX;
    const double  oy    = h * look.originY;
    const double  sx    = look.numbers[kLookScale] * look.numbers[kLookScaleX];
    const double  sy    = look.numbers[kLookScale] * look.numbers[kLookScaleY];
    const double  theta = look.numbers[kLookRotate] * std::numbers::pi / 180;
    PortHudMatrix m;
    m.a  = sx * std::cos(theta);
    m.b  = sx * std::sin(theta);
    m.c  = -sy * std::sin(theta);
    m.d  = sy * std::cos(theta);
    // These translations keep the origin point fixed under scale and rotation. Width 100, origin
    // 0.5 and scale 2 give tx = 50 - 100 = -50, so the box spans -50 to 150.
    m.tx = ox - m.a * ox - m.c * oy + look.xOffset + dx;
    m.ty = oy - m.b * ox - m.d * oy + look.yOffset + dy;
    return m;
}

const std::vector<PortHudPaintItem>& build_panel_items(PortHudPainter&        painter,
                                                       const PortHudSnapshot& snapshot) {
    painter.items.clear();
    if (painter.layout == nullptr) {
        return painter.items;
    }
    const std::vector<PortHudPanel>& panels = painter.layout->panels;
    apply_hud_tracks(painter);
    fill_hud_values(painter.values, snapshot);
    // Resets every place first, so a panel skipped below is left with the default one and not last
    // frame's.
    painter.panelPlaces.assign(panels.size(), PortHudPanelPlace{});
    for (size_t u = 0; u < panels.size(); ++u) {
        const PortHudPanel& panel = panels[u];
        const int32_t       pu    = static_cast<int32_t>(u);
        PortHudLook&        look  = painter.panelLooks[u];
        // Starting from the base look each frame drops whatever the last frame's values and
        // overrides set.
        look                      = painter.basePanelLooks[u];
        apply_bound_values(painter, look, panel.values);
        if (pu == painter.tooltipPanel) {
            look.visible = painter.tooltipVisible;
        }
        apply_overrides(look, painter.panelOverrides[u]);
        const PortHudRect& box = painter.panelBoxes[u];
        // Skipping here also leaves the panel's layer looks and copies as an earlier build left
        // them; no item of this build points at them.
        if (!look.visible || (panel.outside != 0 && box.w <= 0)) {
            continue;
        }
        const double       seed  = hud_text_phase(panel.id);
        const PortHudNoise noise = hud_look_noise(look, seed, painter.clock);
        PortHudPanelPlace& place = painter.panelPlaces[u];
        place.drawn              = true;
        place.matrix             = hud_look_matrix(look, box.w, box.h, noise.dx, noise.dy);
        // The box position is added after the matrix is built, so the panel's scale and rotation
        // do not affect it.
        place.matrix.tx += box.x;
        place.matrix.ty += box.y;
        place.alpha = std::clamp(noise.fade * look.numbers[kLookOpacity], 0.0, 1.0);

        std::vector<PortHudLook>& copies = painter.copies[u];
        copies.clear();
        // Items name their tiled copy by index while the build appends copies, and get the copy's address
        // only once the panel's copies are complete: a list that grows moves the looks it holds.
        const size_t first_item = painter.items.size();
        // One vector serves all panels in turn and holds only the current panel's boxes.
        painter.layerBoxes.assign(panel.layers.size(), PortHudRect{});
        for (size_t i = 0; i < panel.layers.size(); ++i) {
            const PortHudLayer& layer = panel.layers[i];
            const int32_t       li    = static_cast<int32_t>(i);
            PortHudLook&        E     = painter.layerLooks[u][i];
            E                         = painter.baseLayerLooks[u][i];
            apply_bound_values(painter, E, layer.values);
            // The tooltip's or music list's placement comes after the bound values and before the
            // overrides, so an animation still wins over it.
            if (pu == painter.tooltipPanel) {
                apply_tip_layer(painter, li, E);
            } else if (pu == painter.musicPanel) {
                apply_music_layer(painter, li, E);
            }
            apply_overrides(E, painter.layerOverrides[u][i]);
            // Evaluated after the overrides, so the design's template decides the text. The
            // tooltip panel is left out because its template would replace the text
            // apply_tip_layer has just set.
            if (layer.text >= 0 && pu != painter.tooltipPanel) {
                E.text = hud_value_text(eval_hud_template(painter.layout->exprs, layer.text, painter.values));
            }
            PortHudRect lb = layer_box(E, box.w, box.h);
            // Only an earlier layer can be ridden, since its look and box are already final for
            // this frame. Any other index leaves the box unchanged.
            if (layer.ride >= 0 && layer.ride < li) {
                const PortHudLook& r = painter.layerLooks[u][layer.ride];
                ride_on(lb, painter.layerBoxes[layer.ride], r);
            }
            // Stored before the test below, so a layer can still ride on one that is hidden or
            // makes no item.
            painter.layerBoxes[i] = lb;
            // Written as a negated comparison so that a NaN opacity is skipped too.
            if (!E.visible || !(E.numbers[kLookOpacity] > 0) || layer.kind == kHudLayerEach ||
                layer.kind == kHudLayerIcon || layer.kind == kHudLayerChart) {
                continue;
            }
            const PortHudNoise n      = hud_look_noise(E, layer.phase, painter.clock);
            const double       margin = layer.kind == kHudLayerShape ? hud_shape_margin(E) : 0.0;
            auto               make   = [&](const PortHudLook& with, const PortHudRect& b, int32_t copy) {
                PortHudPaintItem item;
                item.panel   = pu;
                item.layer   = li;
                item.kind    = layer.kind;
                item.slot    = layer.kind == kHudLayerSlot ? layer.slot : -1;
                item.look    = copy < 0 ? &with : nullptr;
                item.x       = b.x;
                item.y       = b.y;
                item.w       = b.w;
                item.h       = b.h;
                item.margin  = margin;
                // The plain position without scale, rotation or shake, unlike the matrices below.
                item.screenX = box.x + look.xOffset + b.x + with.xOffset;
                item.screenY = box.y + look.yOffset + b.y + with.yOffset;
                item.own     = hud_look_matrix(with, b.w, b.h, n.dx, n.dy);
                item.own.tx += b.x;
                item.own.ty += b.y;
                item.matrix   = multiply(place.matrix, item.own);
                item.ownAlpha = std::clamp(n.fade * with.numbers[kLookOpacity], 0.0, 1.0);
                item.alpha    = place.alpha * item.ownAlpha;
                item.copy     = copy;
                painter.items.push_back(item);
            };
            const double p = E.numbers[kLookTileEvery];
            // A slot is never tiled, whatever its look says, and a zero, negative or NaN pitch
            // means a single item.
            if (!(p > 0) || layer.kind == kHudLayerSlot) {
                make(E, lb, -1);
                continue;
            }
            const bool   along_y = E.axis == 1;
            const double s       = along_y ? lb.y : lb.x;
            const double L       = along_y ? lb.h : lb.w;
            // Room from the layer's start to the panel's end, less the part kept free there.
            const double R       = (along_y ? box.h : box.w) - E.numbers[kLookTileEnd] - s;
            double       count   = 0;
            double       pitch   = p;
            double       offset  = 0;
            double       length  = L;
            if (E.tileFit == 2) {
                // Fits a whole number of copies by stretching pitch and length alike, so the gap
                // stays. Room 96, pitch 30 and length 24 give 3 copies, pitch 32 and length 26,
                // with the gap still 6.
                count  = std::max(1.0, std::floor(R / p + 0.5));
                pitch  = R / count;
                length = std::max(1.0, L + pitch - p);
            } else {
                // Counts only whole copies: room 100, length 24 and pitch 30 give 3, covering 84.
                // Fit 0 centres them with an offset of 8; other fits start at the layer's own
                // edge.
                count = L <= R ? std::floor((R - L) / p) + 1 : 0;
                if (E.tileFit == 0) {
                    offset = (R - ((count - 1) * p + L)) / 2;
                }
            }
            // The cap is applied while the count is still a double, because converting a huge
            // value to int is undefined. Copies past the cap are dropped from the end.
            const int copies_made =
                count > 0 ? static_cast<int>(std::min(count, double{kHudMaxTileCopies})) : 0;
            for (int j = 0; j < copies_made; ++j) {
                PortHudRect cb          = lb;
                (along_y ? cb.y : cb.x) = s + offset + j * pitch;
                (along_y ? cb.h : cb.w) = length;
                copies.push_back(E);
                make(copies.back(), cb, static_cast<int32_t>(copies.size() - 1));
            }
        }
        // Starts at this panel's first item, because copy indexes count within one panel's list
        // and earlier items already have their addresses.
        for (size_t k = first_item; k < painter.items.size(); ++k) {
            PortHudPaintItem& item = painter.items[k];
            if (item.copy >= 0) {
                item.look = &copies[item.copy];
            }
        }
    }
    return painter.items;
}
