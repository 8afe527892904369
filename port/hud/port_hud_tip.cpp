/*
 * Builds a tooltip from its content: it measures the texts, stacks named boxes for title, key,
 * costs and lines, chooses a side of the anchor, and writes the plate's outline with a tab towards
 * the anchor. Boxes are first laid out relative to the body's corner, then matched by name to the
 * layers of the tooltip panel and shifted past the tab. Showing needs a layout pass that succeeds
 * before the tooltip becomes visible, and hiding only schedules the moment at which the animation
 * step clears it. All results and the wanted and visible flags live in the painter.
 */
#include "port/hud/port_hud_tip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "port/hud/port_hud_measure.h"
#include "port/hud/port_hud_timeline_run.h"

namespace {

// Indexed like the content's costs, and joined to "icon" and "cost" to form the ids of the layers,
// so the spelling must match the design's ids.
constexpr std::string_view kCostNames[4] = {"Minerals", "Gas", "Supply", "Energy"};
// A race of 0, 1 or 2 picks its letter here as an icon id's suffix; any other race falls back to
// V.
constexpr std::string_view kRaceLetters  = "SVA";

enum TipSide { kSideAbove, kSideBelow, kSideLeft, kSideRight };

PortHudTipLayer plain_layer(double x, double y, double w, double h) {
    PortHudTipLayer layer;
    layer.x = x;
    layer.y = y;
    layer.w = w;
    layer.h = h;
    return layer;
}

struct TipBox {
    std::string     name;
    PortHudTipLayer layer;
};

// The boxes of one layout pass, keyed by layer name. A reference returned by set holds only until
// the next set, because adding a box may move the others.
struct TipBoxes {
    std::vector<TipBox> boxes;

    // Setting a name again replaces its position and size but keeps the text and colour it was
    // given.
    PortHudTipLayer& set(std::string_view name, double x, double y, double w, double h) {
        for (TipBox& box : boxes) {
            if (box.name == name) {
                box.layer.x = x;
                box.layer.y = y;
                box.layer.w = w;
                box.layer.h = h;
                return box.layer;
            }
        }
        boxes.push_back({std::string(name), plain_layer(x, y, w, h)});
        return boxes.back().layer;
    }
    // Null means that this pass made no box of that name, which the caller turns into a hidden
    // layer.
    const PortHudTipLayer* find(std::string_view name) const {
        for (const TipBox& box : boxes) {
            if (box.name == name) {
                return &box.layer;
            }
        }
        return nullptr;
    }
};

void give_text(PortHudTipLayer& layer, std::string text) {
    layer.hasText = true;
    layer.text    = std::move(text);
}

void give_colour(PortHudTipLayer& layer, const PortHudColour& colour) {
    layer.hasColour = true;
    layer.colour    = colour;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits tell them from the first
// byte of a character.
bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The outline's text: straight segments and corner arcs, a repeated point written once.
struct PlatePath {
    std::string text;
    // The last point is kept as written text, so points that differ by less than the rounding
    // count as the same point.
    std::string lastX;
    std::string lastY;

    void line(double x, double y) {
        std::string sx = hud_tip_path_number(x);
        std::string sy = hud_tip_path_number(y);
        if (!text.empty() && sx == lastX && sy == lastY) {
            return;
        }
        text += text.empty() ? "M " : " L ";
        text += sx + " " + sy;
        lastX = std::move(sx);
        lastY = std::move(sy);
    }
    // Goes from the current point to (x, y), the far end of the corner. A chamfer is the straight
    // line between the two, and with radius 0 both ends coincide, so the line is dropped as a
    // repeat.
    void corner(double r, int32_t style, double x, double y) {
        if (r <= 0 || style == kHudCornerChamfer) {
            line(x, y);
            return;
        }
        const std::string sr = hud_tip_path_number(r);
        lastX                = hud_tip_path_number(x);
        lastY                = hud_tip_path_number(y);
        // A notch is the round corner's arc swept the other way, cutting the corner inwards.
        text +=
            " A " + sr + " " + sr + " 0 0 " + (style == kHudCornerNotch ? "0 " : "1 ") + lastX + " " + lastY;
    }
};

// The preferred side, before any check of room. The panel's own setting comes first; without one,
// ay is tested before ax, so a panel with both at 0 gets its tooltip below. An anchor that names
// no valid panel gets it above.
TipSide first_side(const PortHudPainter& painter) {
    const std::vector<PortHudPanel>& panels = painter.layout->panels;
    const int                        a      = painter.tipAnchorPanel;
    if (a < 0 || static_cast<size_t>(a) >= panels.size()) {
        return kSideAbove;
    }
    const PortHudPanel& panel = panels[a];
    switch (panel.tip) {
        case kHudTipAbove:
            return kSideAbove;
        case kHudTipBelow:
            return kSideBelow;
        case kHudTipLeft:
            return kSideLeft;
        case kHudTipRight:
            return kSideRight;
        default:
            break;
    }
    if (panel.ay == 0) {
        return kSideBelow;
    }
    if (panel.ay == 2) {
        return kSideAbove;
    }
    return panel.ax == 0 ? kSideRight : panel.ax == 2 ? kSideLeft : kSideAbove;
}

// Places the plate next to the anchor and writes its outline; false when the anchor panel wants none.
bool place_tooltip(PortHudPainter& painter, double tw0, double th, double& body_x, double& body_y) {
    const std::vector<PortHudPanel>& panels = painter.layout->panels;
    const int                        a      = painter.tipAnchorPanel;
    // Tested before anything is written, so a refusal leaves the painter's boxes and path as they
    // were.
    if (a >= 0 && static_cast<size_t>(a) < panels.size() && panels[a].tip == kHudTipNone) {
        return false;
    }
    const PortHudTooltipLook& style  = painter.layout->tooltip;
    const PortHudRect&        anchor = painter.tipAnchor;
    const double              W      = painter.designWidth;
    const double              t      = std::max(0.0, style.tab);
    const double              margin = style.margin;
    const double              offset = style.offset;
    // One flip at most, without checking the other side: a tooltip that fits nowhere stands where the
    // flip put it.
    TipSide side = first_side(painter);
    // Each case asks whether offset, tab and body fit between the anchor and the margin. With the
    // anchor at y 100, offset 8, tab 6, height 90 and margin 4, the top would be at -4, so the
    // plate flips below.
    switch (side) {
        case kSideAbove:
            side = margin <= anchor.y - offset - t - th ? kSideAbove : kSideBelow;
            break;
        case kSideBelow:
            side =
                anchor.y + anchor.h + offset + t + th <= kHudDesignHeight - margin ? kSideBelow : kSideAbove;
            break;
        case kSideRight:
            side = anchor.x + anchor.w + offset + t + tw0 <= W - margin ? kSideRight : kSideLeft;
            break;
        case kSideLeft:
            side = margin <= anchor.x - offset - t - tw0 ? kSideLeft : kSideRight;
            break;
    }
    double px = 0, py = 0, pw = 0, ph = 0, c = 0;
    if (side == kSideAbove || side == kSideBelow) {
        const double lo = margin;
        const double hi = W - margin - tw0;
        const double cx = anchor.x + anchor.w / 2;
        // The plate is centred on the anchor and then held inside the margins. With a design width
        // of 960, margin 10, plate 200 and anchor middle 900, hi is 750, so px is 750 instead of
        // 800. A plate too wide for both margins is centred between them.
        px              = lo > hi ? (lo + hi) / 2 : std::max(lo, std::min(cx - tw0 / 2, hi));
        pw              = tw0;
        ph              = th + t;
        py              = side == kSideAbove ? anchor.y - offset - t - th : anchor.y + anchor.h + offset;
        // The anchor's middle measured along the plate, so the tab still points at it after the
        // plate was pushed aside: 900 - 750 = 150 in the same example.
        c               = cx - px;
    } else {
        const double lo = margin;
        const double hi = kHudDesignHeight - margin - th;
        const double cy = anchor.y + anchor.h / 2;
        py              = lo > hi ? (lo + hi) / 2 : std::max(lo, std::min(cy - th / 2, hi));
        pw              = tw0 + t;
        ph              = th;
        px              = side == kSideLeft ? anchor.x - offset - t - tw0 : anchor.x + anchor.w + offset;
        c               = cy - py;
    }
    // The panel's box is in design units on the screen, while the plate's box starts at the
    // panel's own corner. Both include the tab.
    painter.panelBoxes[painter.tooltipPanel] = {px, py, pw, ph};
    painter.plateBox                         = {0, 0, pw, ph};
    // Only a tab on the plate's left or top edge pushes the body away from the corner; on the
    // other two edges it lies beyond the body.
    body_x                                   = side == kSideRight ? t : 0;
    body_y                                   = side == kSideBelow ? t : 0;

    // The radius stays at least 1 below half of each side, which leaves a straight piece between
    // corners: a body 20 high with a corner of 12 gets 9. Very small bodies and negative settings
    // get 0.
    const double  r      = std::max(0.0, std::min({th / 2 - 1, tw0 / 2 - 1, style.corner}));
    const double  E      = side == kSideAbove || side == kSideBelow ? tw0 : th;
    const double  hw     = style.tabWidth / 2;
    // The tab's sides slope by k, at 45 degrees while the tab is no longer than half its width.
    // Beyond that k equals hw, the two tip points coincide, and the path writes them once, giving
    // a triangle.
    const double  k      = std::min(t, hw);
    const double  lo     = hw + r + 2;
    const double  hi     = E - r - hw - 2;
    // The tab's foot keeps 2 units clear of the rounded corners. With an edge of 200, half width 8
    // and radius 6, the centre may lie from 16 to 184. An edge too short for that puts the tab in
    // its middle.
    const double  centre = hi < lo ? E / 2 : std::max(lo, std::min(c, hi));
    const double  bx0    = body_x;
    const double  by0    = body_y;
    const double  bx1    = bx0 + tw0;
    const double  by1    = by0 + th;
    const int32_t cs     = style.cornerStyle;
    PlatePath     path;
    // The outline runs clockwise from the end of the top left corner. A tab's points must follow
    // the direction of the edge they interrupt, which is why the bottom and left tabs list theirs
    // from high to low.
    path.line(bx0 + r, by0);
    if (side == kSideBelow && t > 0) {
        const double m = bx0 + centre;
        path.line(m - hw, by0);
        path.line(m - hw + k, by0 - t);
        path.line(m + hw - k, by0 - t);
        path.line(m + hw, by0);
    }
    path.line(bx1 - r, by0);
    path.corner(r, cs, bx1, by0 + r);
    if (side == kSideLeft && t > 0) {
        const double m = by0 + centre;
        path.line(bx1, m - hw);
        path.line(bx1 + t, m - hw + k);
        path.line(bx1 + t, m + hw - k);
        path.line(bx1, m + hw);
    }
    path.line(bx1, by1 - r);
    path.corner(r, cs, bx1 - r, by1);
    if (side == kSideAbove && t > 0) {
        const double m = bx0 + centre;
        path.line(m + hw, by1);
        path.line(m + hw - k, by1 + t);
        path.line(m - hw + k, by1 + t);
        path.line(m - hw, by1);
    }
    path.line(bx0 + r, by1);
    path.corner(r, cs, bx0, by1 - r);
    if (side == kSideRight && t > 0) {
        const double m = by0 + centre;
        path.line(bx0, m + hw);
        path.line(bx0 - t, m + hw - k);
        path.line(bx0 - t, m - hw + k);
        path.line(bx0, m - hw);
    }
    path.line(bx0, by0 + r);
    // This arc returns to the starting point, so the closing command adds no visible edge.
    path.corner(r, cs, bx0 + r, by0);
    path.text += " Z";
    painter.platePath = std::move(path.text);
    return true;
}

}  // namespace

// Rounds to hundredths with halves going up, then writes at most six significant digits with no
// trailing zeros: 12.346 becomes 12.35, 12.0 becomes 12, and 12345.67 becomes 12345.7. The
// conversion ignores the locale, so the decimal mark is a point.
std::string hud_tip_path_number(double value) {
    const double rounded = std::floor(value * 100 + 0.5) / 100;
    char         buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

int hud_layer_index(const PortHudPanel& panel, std::string_view id) {
    for (size_t i = 0; i < panel.layers.size(); ++i) {
        if (panel.layers[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The base looks are indexed in step with the layout's panels and layers. A missing layer gives
// the default look, so the measuring code needs no check of its own. The result is a reference, so
// the looks must not be rebuilt while it is in use.
const PortHudLook& hud_tip_look(const PortHudPainter& painter, std::string_view id) {
    if (painter.layout == nullptr || painter.tooltipPanel < 0) {
        return default_hud_look();
    }
    const int i = hud_layer_index(painter.layout->panels[painter.tooltipPanel], id);
    return i < 0 ? default_hud_look() : painter.baseLayerLooks[painter.tooltipPanel][i];
}

// The early return leaves the painter untouched; a refusal by the anchor panel also clears the
// visible flag. Sizes are settled first, because the key cap is aligned to the content's final
// width and the plate's place depends on the full height.
bool layout_hud_tooltip(PortHudPainter& painter) {
    if (painter.layout == nullptr || painter.tooltipPanel < 0 || !painter.tooltipWanted) {
        return false;
    }
    const PortHudTooltipLook& style = painter.layout->tooltip;
    const PortHudPanel&       panel = painter.layout->panels[painter.tooltipPanel];
    const PortHudTipContent&  tip   = painter.tip;
    const double              f     = style.frame;
    const double              s     = painter.scale;
    const double       padL = style.pad[0], padT = style.pad[1], padR = style.pad[2], padB = style.pad[3];
    const PortHudLook& titleLook = hud_tip_look(painter, "title");
    const PortHudLook& keyLook   = hud_tip_look(painter, "keyText");
    // One look measures all four costs and one measures all the lines, so layers of the same kind
    // need matching fonts and sizes for their boxes to fit.
    const PortHudLook& costLook  = hud_tip_look(painter, "costMinerals");
    const PortHudLook& lineLook  = hud_tip_look(painter, "line1");
    auto               width     = [&](const PortHudLook& look, std::string_view text) {
        return hud_text_width(look, text, s, painter.measure);
    };

    // Stripping comes before measuring, and the mark counts bytes in the stripped title.
    const std::string T = strip_hud_braces(tip.title);
    const std::string K = strip_hud_braces(tip.key);
    // The mark names a byte; it takes the whole UTF-8 character that byte belongs to, so that no cut of
    // the title falls inside a character.
    size_t     mark     = 0;
    size_t     mark_len = 0;
    const bool marked   = tip.mark >= 0 && static_cast<size_t>(tip.mark) < T.size();
    if (marked) {
        mark = static_cast<size_t>(tip.mark);
        // For a two-byte character at bytes 3 and 4, a mark of 4 steps back to 3 and the length
        // grows to 2.
        while (mark > 0 && is_continuation(T[mark])) {
            --mark;
        }
        mark_len = 1;
        while (mark + mark_len < T.size() && is_continuation(T[mark + mark_len])) {
            ++mark_len;
        }
    }

    double lh = titleLook.numbers[kLookSize] * titleLook.numbers[kLookLineHeight];
    double kh = 0;
    double kw = 0;
    if (!K.empty()) {
        kh = 2 * style.keyPad[1] + keyLook.numbers[kLookSize];
        // The key cap is never narrower than it is high: a text 7 wide with pads of 4 and 2 and
        // size 12 gives a height of 16 and a width of 16 instead of 15.
        kw = std::max(width(keyLook, K) + 2 * style.keyPad[0], kh);
        lh = std::max(lh, kh);
    }
    const double tw = width(titleLook, T);

    std::string costs[4];
    double      costWidths[4] = {0, 0, 0, 0};
    double      row           = 0;
    bool        anyCost       = false;
    for (int c = 0; c < 4; ++c) {
        costs[c] = strip_hud_braces(tip.costs[c]);
        // Presence is judged on the text before stripping, here and in the placing loop, so both
        // agree on which costs exist. One that strips to nothing keeps its icon.
        if (tip.costs[c].empty()) {
            continue;
        }
        costWidths[c] = width(costLook, costs[c]);
        // The gap between costs comes only before the second and later ones. With icon 16, icon
        // gap 4, cost gap 10 and texts of 20 and 14, the row is 40 + 44 = 84.
        row += (anyCost ? style.costGap : 0) + style.icon + style.iconGap + costWidths[c];
        anyCost = true;
    }
    const double ch = anyCost ? std::max(costLook.numbers[kLookSize] * 1.2, style.icon) : 0;

    // The width left for wrapped lines: a maximum of 320 with frame 2 and pads of 10 leaves 296.
    // The floor of 40 keeps heavy padding from making it tiny or negative.
    const double             ww = std::max(40.0, style.maxWidth - 2 * f - padL - padR);
    std::vector<std::string> kept;
    std::vector<size_t>      wrappedCounts;
    double                   lw = 0;
    for (const std::string& line : tip.lines) {
        // At most four lines are kept. Lines that strip to nothing are skipped without using up a
        // place.
        if (kept.size() == 4) {
            break;
        }
        std::string stripped = strip_hud_braces(line);
        if (stripped.empty()) {
            continue;
        }
        const std::vector<std::string> wrapped = wrap_hud_text(lineLook, stripped, ww, s, painter.measure);
        for (const std::string& wrapped_line : wrapped) {
            lw = std::max(lw, width(lineLook, wrapped_line));
        }
        wrappedCounts.push_back(wrapped.size());
        kept.push_back(std::move(stripped));
    }

    // The content is as wide as its widest part, rounded up to a whole unit. The title and the
    // cost row are not wrapped, so they can push it past the wrapping width.
    const double cw = std::ceil(
        std::max({lw, style.minWidth - 2 * f - padL - padR, row, (K.empty() ? 0 : kw + style.keyGap) + tw}));

    TipBoxes     boxes;
    // Positions start inside the frame and padding, measured from the body's corner; the tab's
    // shift is added only at the end. The title row is centred on ym, which the key cap shares.
    const double x0 = padL + f;
    const double y0 = f + padT;
    const double ym = y0 + lh / 2;
    if (!marked) {
        give_text(boxes.set("title", x0, y0, tw + 2, lh), T);
    } else {
        const std::string before = T.substr(0, mark);
        const std::string letter = T.substr(mark, mark_len);
        const std::string after  = T.substr(mark + mark_len);
        // The title is split into three boxes that each start where the measured width of the
        // previous part ends. Those widths need not add up to the whole title's, so the last box
        // is held to at least 2.
        const double      w1     = width(titleLook, before);
        const double      wm     = width(titleLook, letter);
        give_text(boxes.set("title", x0, y0, w1 + 2, lh), before);
        PortHudTipLayer& m = boxes.set("mark", x0 + w1, y0, wm + 2, lh);
        give_text(m, letter);
        give_colour(m, style.mark);
        give_text(boxes.set("title2", x0 + w1 + wm, y0, std::max(2.0, tw - w1 - wm + 2), lh), after);
        if (style.markLine > 0) {
            // The underline lies 0.46 of the type size below the row's middle. The tracking is
            // taken off its width so that the line does not run on under the space after the
            // letter.
            boxes.set("markLine", x0 + w1, ym + 0.46 * titleLook.numbers[kLookSize],
                      std::max(1.0, wm - titleLook.numbers[kLookTracking]), style.markLine);
        }
    }
    if (!K.empty()) {
        // The cap sits flush right in the content. The content width already includes the title,
        // the key gap and the cap, so the two cannot overlap.
        boxes.set("key", x0 + cw - kw, ym - kh / 2, kw, kh);
        give_text(boxes.set("keyText", x0 + cw - kw, ym - kh / 2, kw, kh), K);
    }

    double y = y0 + lh;
    // The gap and the rule separate the title from what follows, so a tooltip with only a title
    // has neither.
    if (anyCost || !kept.empty()) {
        y += style.gap;
        if (style.rule) {
            boxes.set("rule", x0, y, cw, 1);
            y += style.gap + 1;
        }
    }
    if (anyCost) {
        const double yr = y + ch / 2;
        double       x  = x0;
        for (int c = 0; c < 4; ++c) {
            if (tip.costs[c].empty()) {
                continue;
            }
            const std::string name   = std::string(kCostNames[c]);
            std::string       iconId = "icon" + name;
            // A design may have one icon layer for a cost or one for each race. The plain id is
            // tried first; without it, race 0 turns iconMinerals into iconMineralsS. The other
            // races' layers get no box and stay hidden.
            if (hud_layer_index(panel, iconId) < 0) {
                const int32_t race = tip.races[c];
                iconId += race >= 0 && race <= 2 ? kRaceLetters[race] : 'V';
            }
            boxes.set(iconId, x, yr - style.icon / 2, style.icon, style.icon);
            PortHudTipLayer& cost =
                boxes.set("cost" + name, x + style.icon + style.iconGap, y, costWidths[c] + 2, ch);
            give_text(cost, costs[c]);
            if (tip.lacking[c]) {
                give_colour(cost, style.shortColour);
            }
            // The advance adds the same parts as the row width measured above, so the two sums
            // must be changed together.
            x += style.iconGap + style.icon + costWidths[c] + style.costGap;
        }
        y += ch;
        if (!kept.empty()) {
            y += style.gap;
        }
    }
    for (size_t n = 0; n < kept.size(); ++n) {
        // The height comes from the number of wrapped lines, while the box receives the unwrapped
        // text: three lines of size 12 at line height 1.25 take 45 units.
        const double hn = static_cast<double>(wrappedCounts[n]) * lineLook.numbers[kLookSize] *
                          lineLook.numbers[kLookLineHeight];
        give_text(boxes.set("line" + std::to_string(n + 1), x0, y, cw + 1, hn), kept[n]);
        y += hn;
        if (n + 1 < kept.size()) {
            // Lines are set apart by half the gap, rounded to a whole unit with halves going up,
            // so a gap of 5 gives 3. Nothing is added after the last one.
            y += std::floor(style.gap / 2 + 0.5);
        }
    }

    const double tw0 = cw + padL + padR + 2 * f;
    // y already includes the top frame and padding, so only the bottom ones are added before
    // rounding up.
    const double th  = std::ceil(f + padB + y);
    boxes.set("pane", f, f, tw0 - 2 * f, th - 2 * f);
    // Strip 0 runs along the top edge and 1 along the left. Any other value makes no box, and the
    // strip's layer is then hidden.
    if (style.strip == 0) {
        boxes.set("strip", f + style.stripInset, f + 1.5, std::max(0.0, tw0 - 2 * f - 2 * style.stripInset),
                  style.stripSize);
    } else if (style.strip == 1) {
        boxes.set("strip", f + 1.5, f + style.stripInset, style.stripSize,
                  std::max(0.0, th - 2 * f - 2 * style.stripInset));
    }

    double body_x = 0;
    double body_y = 0;
    if (!place_tooltip(painter, tw0, th, body_x, body_y)) {
        painter.tooltipVisible = false;
        return false;
    }
    for (size_t i = 0; i < panel.layers.size(); ++i) {
        // The layer boxes and shown flags run parallel to the panel's layers and must be at least
        // as long.
        PortHudTipLayer& layer = painter.tipLayers[i];
        if (static_cast<int32_t>(i) == painter.plateLayer) {
            // The plate covers the whole panel including the tab, so it is not shifted with the
            // body.
            layer                    = plain_layer(0, 0, painter.plateBox.w, painter.plateBox.h);
            painter.tipLayerShown[i] = true;
            continue;
        }
        const PortHudTipLayer* box = boxes.find(panel.layers[i].id);
        // A layer without a box is hidden and its old geometry stays in place, so readers must
        // check the flag first. A box that matches no layer is simply not used.
        painter.tipLayerShown[i]   = box != nullptr;
        if (box != nullptr) {
            layer = *box;
            layer.x += body_x;
            layer.y += body_y;
        }
    }
    return true;
}

// Content shows or updates the tooltip, and null content hides it. Hiding one that is not wanted
// changes nothing and still returns true.
bool show_hud_tooltip(PortHudPainter& painter, const PortHudTipContent* content, const PortHudRect* anchor,
                      int anchor_panel) {
    if (painter.layout == nullptr || painter.tooltipPanel < 0) {
        return false;
    }
    const std::vector<PortHudTimeline>& timelines = painter.layout->timelines;
    if (content != nullptr) {
        painter.tip = *content;
        // Without an anchor the previous one and its panel are kept, so the content can change in
        // place; anchor_panel is then ignored.
        if (anchor != nullptr) {
            painter.tipAnchor      = *anchor;
            painter.tipAnchorPanel = anchor_panel;
        }
        const bool was_wanted = painter.tooltipWanted;
        // The layout pass refuses to run unless this is set, so it is set first and taken back on
        // failure.
        painter.tooltipWanted = true;
        if (!layout_hud_tooltip(painter)) {
            painter.tooltipWanted = false;
            return false;
        }
        painter.tooltipVisible = true;
        // Only the change from unwanted to wanted starts the show timelines, so new content in an
        // open tooltip does not replay them.
        if (!was_wanted) {
            // Showing again during a hide cancels it. Without the reset, a later step would hide
            // the new tooltip when the old time came, and leftover hide timelines would go on
            // writing their values over it.
            painter.hideDoneAt = -1;
            std::erase_if(painter.active, [&](const PortHudActiveTimeline& entry) {
                return timelines[entry.timeline].on == kHudOnTipHide;
            });
            const int         a  = painter.tipAnchorPanel;
            const bool        ok = a >= 0 && static_cast<size_t>(a) < painter.layout->panels.size();
            const std::string id = ok ? painter.layout->panels[a].id : std::string();
            trigger_hud_timelines(painter, kHudOnTipShow, id, -1, -1, -1, -1, 0);
        }
        return true;
    }
    if (painter.tooltipWanted) {
        painter.tooltipWanted = false;
        // The hide lasts as long as the longest hide timeline, so shorter ones finish within it.
        // With none the time is 0, and the next step forward hides the tooltip.
        double longest        = 0;
        for (const PortHudTimeline& t : timelines) {
            if (t.on == kHudOnTipHide) {
                longest = std::max(longest, t.duration);
            }
        }
        trigger_hud_timelines(painter, kHudOnTipHide, "", -1, -1, -1, -1, 0);
        // The visible flag is left set here so that the hide animation can be seen;
        // step_hud_animations clears it when the clock reaches this time.
        painter.hideDoneAt = painter.clock + longest;
    }
    return true;
}
