/*
 * Draws the marked map areas in two passes over the list that map_areas holds. As the frame's
 * sprites begin to be drawn, areas_frame packs the shown ground-layer areas into one block of
 * 32-bit words and records a scene box for each with its byte offset there. Later the marks layer
 * calls areas_draw, which draws the over-layer areas from lines and rectangles. The two meet in
 * ground_painted: when the ground pass recorded something, areas_draw adds just the standing parts
 * and over-layer tints of ground areas, otherwise it draws them whole. So areas_frame has to run
 * before areas_draw in a frame.
 */
#include "port/start/port_map_areas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/game/game_loop.h"
#include "engine/map/tile_cache.h"
#include "engine/sprites/sprite_draw_events.h"
#include "port/front/port_draw_list.h"
#include "port/game/port_minimap.h"
#include "port/hud/port_hud_queries.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_layers.h"
#include "port/view/port_camera.h"
#include "port/view/port_game_view.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Alphas at or below this draw nothing that shows.
constexpr double kUnseen = 0.004;

// The frame's ground records end to end, floats kept by bit pattern beside plain integers. Offsets
// given to the scene count bytes, four to a word.
std::vector<uint32_t> ground_block;
// Reset by each areas_frame and set once an area is recorded; areas_draw reads it to avoid
// painting a ground area's fill and edge twice.
bool                  ground_painted = false;

uint32_t word(float value) {
    return std::bit_cast<uint32_t>(value);
}
uint32_t word(double value) {
    return word(static_cast<float>(value));
}
// The argument's type picks the encoding: word(1) stores the integer 1, word(1.0) the bits
// 0x3F800000. Changing a literal's type therefore changes what the record's reader gets.
uint32_t word(int32_t value) {
    return static_cast<uint32_t>(value);
}

PortColour colour_of(uint32_t rgb, double alpha) {
    return rgb_colour(rgb, static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

// Mixes channel by channel, from a at t = 0 to w at t = 1; the top byte comes out zero. A channel
// of 64 mixed halfway to 255 is 159.5, rounded to 160. t has to stay within 0 to 1, since a
// channel past 255 would spill into its neighbour.
uint32_t mix_colour(uint32_t a, uint32_t w, double t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double ca = (a >> shift) & 0xFF, cw = (w >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cw - ca) * t)) << shift;
    }
    return out;
}

// An edge piece of the over pass, on the screen.
struct Piece {
    float  x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // s is the place along the edge. The unit tangent t, the outward normal n and atx, the
    // tangent's absolute x, are filled only when the look has a field, cells or tear; otherwise
    // they stay zero.
    double s = 0, alpha = 0, warm = 0, tx = 0, ty = 0, nx = 0, ny = 0, atx = 0;
};

// Tells whether the edge's strength or colour can differ from place to place, which a single
// outline of one alpha cannot show. Crossings count because their ripples travel along the edge.
bool any_glow_or_pulse(const PortArea& area) {
    return (area.fade_on && area.glow) || (area.pulse > 0 && area.pulse_depth > 0) || !area.crossings.empty();
}

}  // namespace

// Answers left and top relative to the origin, then width and height, grown by a margin for the
// edge and its glow. A circle at (100, 100) with radius 50, edge width 2, no soft and no foot gets
// a margin of 2: left 48, right 152, and a width of 152 - 48 + 1 = 105, both end pixels included.
void area_bounds(const PortArea& area, double origin_x, double origin_y, int32_t out[4]) {
    double x0 = area.x, y0 = area.y, x1 = area.x, y1 = area.y;
    switch (area.shape) {
        case kAreaCircle:
        case kAreaRing:
            x0 = area.x - area.radius, y0 = area.y - area.radius;
            x1 = area.x + area.radius, y1 = area.y + area.radius;
            break;
        case kAreaRect:
            x1 = area.x + area.w, y1 = area.y + area.h;
            break;
        case kAreaPolygon:
            // The box starts from the first corner, because x and y need not lie in the polygon;
            // with no corners it shrinks to the point x, y.
            if (!area.points.empty()) {
                x0 = x1 = area.points[0].first, y0 = y1 = area.points[0].second;
            }
            for (const auto& [px, py] : area.points) {
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
            }
            break;
        default:
            // The two ends may come in either order, so they are sorted before the margin is
            // added.
            x0 = std::min(area.x, area.x2), x1 = std::max(area.x, area.x2);
            y0 = std::min(area.y, area.y2), y1 = std::max(area.y, area.y2);
            break;
    }
    // For a soft edge this is the factor area_draw uses for the glow's full width, half of which
    // falls outside the edge, so the margin leaves room to spare.
    const double k = area.look.foot.on ? area.look.foot.glow + 0.5 : 2 * area.soft + 1;
    const double g = std::max(2.0, area.edge_width * k);
    const double l = std::floor(x0 - g), t = std::floor(y0 - g);
    out[0] = static_cast<int32_t>(l - origin_x);
    out[1] = static_cast<int32_t>(t - origin_y);
    out[2] = static_cast<int32_t>(std::ceil(x1 + g) - l + 1);
    out[3] = static_cast<int32_t>(std::ceil(y1 + g) - t + 1);
}

// Lists a mark for each of the local player's units standing outside the area. A line has no
// inside, and a negative player means nobody to warn, so both give an empty list.
std::vector<AreaTintMark> area_outside_marks(const PortArea& area, const std::vector<AreaUnit>& scan,
                                             int local_player, uint64_t now) {
    std::vector<AreaTintMark> marks;
    const PortMarkOutside&    o = area.look.outside;
    if (o.style != kMarkOutsideTint || local_player < 0 || area.shape == kAreaLine) {
        return marks;
    }
    for (const AreaUnit& unit : scan) {
        if (unit.owner != local_player) {
            continue;
        }
        const double d = area_signed_distance(area, unit.x, unit.y);
        // The signed distance is positive outside; a unit exactly on the edge counts as inside.
        if (d <= 0) {
            continue;
        }
        // Up to and including the band's distance a unit gets the near colour and beat, past it
        // the far ones. With a band of 40, a unit 40 out is near and one 41 out is far.
        const bool   within = d <= o.band;
        const double speed  = within ? o.beat : o.past;
        AreaTintMark mark;
        mark.x      = unit.x;
        mark.y      = unit.y;
        mark.radius = o.radius;
        mark.colour = within ? o.colour : o.far_colour;
        // The alpha swings between (base - swing) and (base + swing) times o.alpha: base 0.6,
        // swing 0.4 and alpha 0.5 give 0.1 to 0.5. The phase depends on the time alone, so marks
        // of the same distance class beat together.
        mark.alpha  = (std::sin(static_cast<double>(now) / 1000 * speed) * o.swing + o.base) * o.alpha;
        marks.push_back(mark);
    }
    return marks;
}

// Appends one record: a head of 33 words in fixed order, then two words per unit, two per corner
// and four per ripple, as counted in the head. A polygon with 4 corners and one ripple, without
// glow, takes 33 + 8 + 4 = 45 words, or 180 bytes. Any change of order or length must be matched
// by the reader of the block.
void area_ground_record(const PortArea& area, const std::vector<AreaUnit>& fade_units, double origin_x,
                        double origin_y, uint64_t now, std::vector<uint32_t>& block) {
    const double                   removal  = area_removal_factor(area, now);
    const std::vector<AreaSegment> segments = area_edge_segments(area, 1);
    const bool                     glows    = area.fade_on && area.glow;
    const double                   opacity  = area_opacity(area, area_whole_fade(area, fade_units, segments));
    const bool                     rect     = area.shape == kAreaRect;
    // The capped number goes both into the head and into the loop below, so the lists after it
    // stay in step however many units there are.
    const size_t                   units    = glows ? std::min<size_t>(fade_units.size(), 24) : 0;
    const size_t                   corners  = area.shape == kAreaPolygon ? area.points.size() : 0;
    const size_t                   ripples = area.crossing == kMarkCrossingRipple ? area.crossings.size() : 0;
    const PortMark&                look    = area.look;
    block.push_back(word(area.shape));
    block.push_back(area_colour(area));
    // Removal is multiplied into fill and edge here, so an area fades out the same way with or
    // without a glow.
    block.push_back(word(area.fill * removal));
    block.push_back(word(area.edge * removal));
    block.push_back(word(area.edge_width));
    block.push_back(word(area.dash));
    block.push_back(word(area.soft));
    block.push_back(word(area.x - origin_x));
    block.push_back(word(area.y - origin_y));
    // These two words are shared: a rectangle keeps its width and height, other shapes their
    // radius and x2. Only x2 is a position, so only it is moved by the origin.
    block.push_back(word(rect ? area.w : area.radius));
    block.push_back(word(rect ? area.h : area.x2 - origin_x));
    block.push_back(word(area.y2 - origin_y));
    block.push_back(word(glows ? area.near : 0.0));
    // Without a glow both ends of the fade hold the same opacity, so blending between them gives
    // that opacity at any distance.
    block.push_back(word(glows ? area.most : opacity));
    block.push_back(word(glows ? area.least : opacity));
    block.push_back(word(static_cast<int32_t>(units)));
    block.push_back(word(static_cast<int32_t>(corners)));
    block.push_back(word(area.curve));
    block.push_back(word(area.pulse));
    block.push_back(word(area.pulse_depth));
    // The unsigned difference is read as signed, so an area made at 1500 and drawn at 1000 has an
    // age of -0.5 seconds instead of a huge one.
    block.push_back(word(static_cast<double>(static_cast<int64_t>(now - area.made)) / 1000));
    block.push_back(word(static_cast<int32_t>(ripples)));
    block.push_back(word(area_edge_length(segments)));
    block.push_back(word(area_closed(area) ? 1 : 0));
    block.push_back(word(look.foot.on ? look.foot.glow : 0.0));
    block.push_back(word(look.foot.alpha));
    block.push_back(look.warn);
    for (const double value : {look.ripple.speed, look.ripple.width, look.ripple.life, look.ripple.flash,
                               look.ripple.flash_life, look.ripple.side}) {
        block.push_back(word(value));
    }
    for (size_t i = 0; i < units; ++i) {
        block.push_back(word(fade_units[i].x - origin_x));
        block.push_back(word(fade_units[i].y - origin_y));
    }
    for (size_t i = 0; i < corners; ++i) {
        block.push_back(word(area.points[i].first - origin_x));
        block.push_back(word(area.points[i].second - origin_y));
    }
    for (size_t i = 0; i < ripples; ++i) {
        const AreaCrossing& c = area.crossings[i];
        block.push_back(word(c.s));
        // A crossing stamped later than now gets age zero, as the unsigned subtraction would
        // otherwise wrap round.
        block.push_back(word(static_cast<double>(now > c.time ? now - c.time : 0) / 1000));
        // This flag is stored as a float, unlike the closed flag in the head, which is an integer
        // word.
        block.push_back(word(c.leaving ? 1.0 : 0.0));
        block.push_back(word(c.cosine));
    }
}

// A ten-word record marked by kind 5 in the word where an area keeps its shape. The four zeros
// stand in for edge, edge width, dash and soft, so that x, y and radius fall on the same words as
// in an area's record.
void area_tint_record(const AreaTintMark& mark, double origin_x, double origin_y,
                      std::vector<uint32_t>& block) {
    block.push_back(5);
    block.push_back(mark.colour);
    block.push_back(word(mark.alpha));
    for (int i = 0; i < 4; ++i) {
        block.push_back(0);
    }
    block.push_back(word(mark.x - origin_x));
    block.push_back(word(mark.y - origin_y));
    block.push_back(word(mark.radius));
}

void areas_frame() {
    std::vector<PortArea>& areas = map_areas();
    const uint64_t         now   = areas_now();
    const int              local = areas_local_player();
    if (game_running && !areas.empty()) {
        const bool crossing = std::any_of(areas.begin(), areas.end(), [](const PortArea& a) {
            // An area already being removed does not by itself call for a unit scan.
            return a.crossing != kMarkCrossingNone && a.removing_since == 0;
        });
        if (crossing) {
            area_crossings(areas_scan_units(local, now), local, now);
        }
    }
    // Cleared before the test below, so that a frame without a running game or GPU recording
    // leaves no old records and lets areas_draw draw ground areas whole.
    ground_block.clear();
    ground_painted = false;
    if (game_running && scene_recording_on_gpu()) {
        // Only the fade and the outside look need unit positions here, so without them the scan is
        // skipped and an empty list is passed on.
        const bool needs_scan = std::any_of(areas.begin(), areas.end(), [](const PortArea& a) {
            return a.layer == kMarkLayerGround && (a.fade_on || a.look.outside.style != kMarkOutsideNone);
        });
        static const std::vector<AreaUnit> none;
        const std::vector<AreaUnit>&       scan = needs_scan ? areas_scan_units(local, now) : none;
        const double                       ox = screen_position_x, oy = screen_position_y;
        for (const PortArea& area : areas) {
            if (area.layer != kMarkLayerGround || !area_shown(area, local) || area_removed(area, now)) {
                continue;
            }
            int32_t box[4];
            area_bounds(area, ox, oy, box);
            // The offset is taken before the record is appended: after a first record of 45 words
            // the next one starts at byte 180.
            const uint32_t at = static_cast<uint32_t>(ground_block.size() * 4);
            // The ground shader samples at map pixels, so the record keeps map coordinates; only the
            // primitive's box is on the screen.
            area_ground_record(area, area_fade_units(area, scan, local), 0, 0, now, ground_block);
            record_scene_area(box[0], box[1], box[2], box[3], at);
            ground_painted = true;
            if (area.look.outside.style == kMarkOutsideTint && area.look.outside.layer == kMarkLayerGround) {
                for (const AreaTintMark& mark : area_outside_marks(area, scan, local, now)) {
                    const uint32_t mark_at = static_cast<uint32_t>(ground_block.size() * 4);
                    area_tint_record(mark, 0, 0, ground_block);
                    // One pixel is added for the rim: a radius of 20 gives a half of 21 and a box
                    // of 42 by 42.
                    const int half = static_cast<int>(mark.radius + 1);
                    record_scene_area(static_cast<int>(mark.x - ox) - half,
                                      static_cast<int>(mark.y - oy) - half, 2 * half, 2 * half, mark_at);
                }
            }
        }
        // Handed over after the last record, because appending may move the block's memory, and
        // also when empty, so the scene is told that there are no values this frame.
        set_scene_area_values(
            ground_block.empty() ? nullptr : reinterpret_cast<const float*>(ground_block.data()),
            static_cast<uint32_t>(ground_block.size() * 4));
    }
    // The minimap's shapes are the areas' while they list any, and emptied once when they stop, so that a
    // list another part set is left alone.
    static bool               listed = false;
    std::vector<MinimapShape> shapes;
    areas_minimap_list(shapes);
    if (!shapes.empty() || listed) {
        listed = !shapes.empty();
        set_minimap_shapes(std::move(shapes));
    }
}

bool areas_ground_painted() {
    return ground_painted;
}

const std::vector<uint32_t>& areas_ground_block() {
    return ground_block;
}

bool areas_layer_active() {
    return game_running && !map_areas().empty();
}

// Draws one area from back to front: field, cells, tears, outside tints, then fill and edge. With
// whole false it stops before the fill, since the ground pass has painted that part. Answers
// whether anything was drawn.
bool area_draw(const AreaView& view, const PortArea& area, uint64_t now, int local_player, bool whole) {
    const double scale = view.scale;
    // From map to screen: with origin 1000, scale 2 and view.x 0, map x 1010 lands at 20.
    const auto   sx    = [&](double x) { return static_cast<float>(view.x + (x - view.origin_x) * scale); };
    const auto   sy    = [&](double y) { return static_cast<float>(view.y + (y - view.origin_y) * scale); };
    static const std::vector<AreaUnit> none;
    const std::vector<AreaUnit>&       scan = area.fade_on || area.look.outside.style == kMarkOutsideTint
                                                  ? areas_scan_units(local_player, now)
                                                  : none;
    const std::vector<AreaUnit>        fade_units = area_fade_units(area, scan, local_player);
    const std::vector<AreaSegment>     segments   = area_edge_segments(area, scale);
    const double                       length     = area_edge_length(segments);
    const double                       whole_fade = area_whole_fade(area, fade_units, segments);
    const double                       removal    = area_removal_factor(area, now);
    const double                       opacity    = area_opacity(area, whole_fade);
    const uint32_t                     colour     = area_colour(area);
    const PortMark&                    look       = area.look;
    const bool                         standing   = look.field.on || look.cells.on || look.tear.on;
    bool                               drawn      = false;

    std::vector<Piece> pieces;
    pieces.reserve(segments.size());
    for (const AreaSegment& segment : segments) {
        Piece p;
        p.x1 = sx(segment.x1), p.y1 = sy(segment.y1), p.x2 = sx(segment.x2), p.y2 = sy(segment.y2);
        p.s = segment.s;
        if (standing) {
            // The floor keeps a segment of no length from dividing by zero; its tangent comes out
            // as zero.
            const double l = std::max(std::hypot(segment.x2 - segment.x1, segment.y2 - segment.y1), 1e-9);
            p.tx = (segment.x2 - segment.x1) / l, p.ty = (segment.y2 - segment.y1) / l;
            // This is 1 where the edge runs across the screen and 0 where it runs up and down,
            // where the standing field is seen end on.
            p.atx           = std::fabs(p.tx);
            const double mx = (segment.x1 + segment.x2) / 2, my = (segment.y1 + segment.y2) / 2;
            // The outward normal is the one on whose side the distance grows.
            p.nx = -p.ty, p.ny = p.tx;
            // On a rectangle's top edge running right the first normal is (0, 1), pointing inside.
            // The distance is greater two units above than two below, so it is flipped to (0, -1).
            if (area_signed_distance(area, mx - p.nx * 2, my - p.ny * 2) >
                area_signed_distance(area, mx + p.nx * 2, my + p.ny * 2)) {
                p.nx = -p.nx, p.ny = -p.ny;
            }
        }
        const double ripple = area_ripple(area, segment.s, length, now, &p.warm);
        const double fade   = area.fade_on && area.glow
                                  ? area_fade_factor(area, fade_units, (segment.x1 + segment.x2) / 2,
                                                     (segment.y1 + segment.y2) / 2)
                                  : whole_fade;
        // The stronger of fade and ripple picks a point between least and most: with 0.2 and 0.8,
        // a fade of 0.5 gives 0.5 and a full ripple 0.8. Without a fade the piece is fully lit,
        // and a ripple shows through its warm colour alone.
        const double lit = area.fade_on ? area.least + (area.most - area.least) * std::max(fade, ripple) : 1;
        p.alpha          = lit * removal * area_pulse(area, now, segment.s);
        pieces.push_back(p);
    }

    if (look.field.on) {
        const PortMarkField& f = look.field;
        const double         c = f.height * scale;
        // The field is the edge drawn again at rising heights, weaker each time. With 4 bands, a
        // height of 40, scale 1 and fade 1, the copies lie 5, 15, 25 and 35 up at 1, 0.75, 0.5 and
        // 0.25 of the alpha.
        for (int i = 0; i < f.bands; ++i) {
            const double g = std::max(0.0, 1 - i * f.fade / f.bands) * f.alpha;
            const double h = (i + 0.5) / f.bands;
            for (const Piece& p : pieces) {
                if (p.alpha < 0.02) {
                    continue;
                }
                // edge_on is the share kept by a piece seen end on: at 0.3, a vertical piece keeps
                // 0.3 of its strength and a horizontal one all of it.
                const double o = ((1 - f.edge_on) * p.atx + f.edge_on) * p.alpha * g;
                if (o <= kUnseen) {
                    continue;
                }
                const float  dx = static_cast<float>(f.lean * p.nx * c * h);
                const float  dy = static_cast<float>(-c * h);
                // The field's slanted height measured square to the piece, divided among the
                // bands, so that neighbouring bands meet without gaps on sloping pieces too.
                const double thickness =
                    std::max(1.0, std::fabs(c * p.tx + f.lean * p.nx * c * p.ty) / f.bands);
                draw_line_ex(p.x1 + dx, p.y1 + dy, p.x2 + dx, p.y2 + dy, colour_of(colour, o),
                             static_cast<float>(thickness), f.add);
                drawn = true;
            }
        }
    }

    if (look.cells.on && look.cells.spacing > 0 && !pieces.empty() && length > 0) {
        const PortMarkCells& cells = look.cells;
        // Long edges widen the step to hold the number of places near 256: a length of 5120 with a
        // spacing of 10 steps by 20.
        const double         step  = std::max(cells.spacing, length / 256);
        const double         R     = cells.radius * scale;
        const double         secs  = static_cast<double>(now) / 1000;
        for (double place = 0; place < length; place += step) {
            // Takes the pieces as equally long: place 250 of a length of 500 falls on piece 50 of
            // 100. The minimum guards the last index against rounding.
            const size_t index =
                std::min(pieces.size() - 1, static_cast<size_t>(place / length * pieces.size()));
            const Piece& p = pieces[index];
            if (p.alpha < cells.least) {
                continue;
            }
            for (size_t i = 0; i < cells.rows.size(); ++i) {
                // A wave running along the edge and over time, shifted per row. It may go
                // negative, and the test below drops those cells. The field's edge_on and height
                // are used here even when the field itself is off.
                const double a =
                    (std::sin(place * cells.along + secs * cells.rate + i * cells.row) * cells.swing +
                     cells.base) *
                    p.alpha * cells.alpha * ((1 - look.field.edge_on) * p.atx + look.field.edge_on);
                if (a <= kUnseen) {
                    continue;
                }
                const double W  = look.field.height * scale * cells.rows[i];
                const double mx = (p.x1 + p.x2) / 2.0 + p.tx * step * scale * cells.stagger * i +
                                  W * look.field.lean * p.nx;
                const double   my = (p.y1 + p.y2) / 2.0 + p.ty * step * scale * cells.stagger * i - W;
                // The tangent and this leaning upward vector span the field's plane, so the cell's
                // outline tilts with the field.
                const double   ux = look.field.lean * p.nx, uy = -1.0;
                const uint32_t tone = p.warm > cells.warm ? look.warn : colour;
                double         lx = 0, ly = 0;
                for (int j = 0; j <= cells.sides; ++j) {
                    // Starts half a corner round, at 30 degrees for six sides. The loop runs one
                    // step past the last corner to close the outline, and the first step just sets
                    // the starting point.
                    const double theta = 2 * kPi * j / cells.sides + kPi / cells.sides;
                    const double cx =
                        mx + std::cos(theta) * R * p.tx + std::sin(theta) * R * cells.squash * ux;
                    const double cy =
                        my + std::cos(theta) * R * p.ty + std::sin(theta) * R * cells.squash * uy;
                    if (j > 0) {
                        draw_line(static_cast<float>(lx), static_cast<float>(ly), static_cast<float>(cx),
                                  static_cast<float>(cy), colour_of(tone, a),
                                  static_cast<float>(std::max(1.0, cells.width * scale)));
                    }
                    lx = cx, ly = cy;
                }
                drawn = true;
            }
        }
    }

    if (look.tear.on && look.tear.life > 0 && !pieces.empty()) {
        const PortMarkTear& tear = look.tear;
        for (const AreaCrossing& c : area.crossings) {
            const double age = static_cast<double>(now > c.time ? now - c.time : 0) / 1000;
            if (age >= tear.life) {
                continue;
            }
            const double B  = look.field.height * scale * tear.height;
            // The tear's top, relative to its foot: B pixels up and shifted along the crossing's
            // dx and dy by the lean.
            const double rx = B * c.dx * tear.lean, ry = B * c.dy * tear.lean - B;
            // The piece at the crossing's place gives the tangent.
            const Piece* at = &pieces[0];
            for (const Piece& p : pieces) {
                if (std::fabs(p.s - c.s) < std::fabs(at->s - c.s)) {
                    at = &p;
                }
            }
            // The tear widens with age: width 4 and grow 10 give (5 + 4) / 2 = 4.5 to each side
            // after half a second at scale 1.
            const double half      = (age * tear.grow + tear.width) * scale / 2;
            const double across    = std::fabs(rx * -at->ty + ry * at->tx);
            const double thickness = std::max(1.0, across / 8);
            for (int i = 0; i < 8; ++i) {
                // Fades with both height and age: the fifth strip at half the life has 0.5 * 0.5,
                // a quarter of the tear's alpha.
                const double a = (1 - i / 8.0) * (1 - age / tear.life) * tear.alpha;
                if (a <= kUnseen) {
                    continue;
                }
                const double k  = (i + 0.5) / 8;
                const double cx = sx(c.x) + rx * k, cy = sy(c.y) + ry * k;
                draw_line(static_cast<float>(cx - at->tx * half), static_cast<float>(cy - at->ty * half),
                          static_cast<float>(cx + at->tx * half), static_cast<float>(cy + at->ty * half),
                          colour_of(c.leaving ? look.warn : colour, a), static_cast<float>(thickness));
                drawn = true;
            }
        }
    }

    // On a partial draw, tints of the ground layer are left out because areas_frame has recorded
    // them already.
    if (look.outside.style == kMarkOutsideTint && (whole || look.outside.layer == kMarkLayerOver)) {
        for (const AreaTintMark& mark : area_outside_marks(area, scan, local_player, now)) {
            const double R = mark.radius * scale;
            const double a = mark.alpha / 5;
            if (a <= kUnseen) {
                continue;
            }
            // Five discs, each with a fifth of the alpha, lie on one another: the centre is
            // covered five times and the rim once, which gives a soft falloff. A square whose
            // corner radius is half its side draws as a disc.
            for (int i = 5; i >= 1; --i) {
                const double r = R * i / 5;
                draw_fill_rect(static_cast<float>(sx(mark.x) - r), static_cast<float>(sy(mark.y) - r),
                               static_cast<float>(2 * r), static_cast<float>(2 * r),
                               colour_of(mark.colour, a), static_cast<float>(r));
            }
            drawn = true;
        }
    }

    if (!whole) {
        return drawn;
    }

    // A fill has no place along the edge, so it takes the pulse at place 0.
    const double fill = opacity * area.fill * removal * area_pulse(area, now, 0);
    if (fill > kUnseen) {
        const PortColour tone = colour_of(colour, fill);
        if (area.shape == kAreaCircle && area.radius > 0) {
            const float r = static_cast<float>(area.radius * scale);
            draw_fill_rect(sx(area.x) - r, sy(area.y) - r, 2 * r, 2 * r, tone, r);
            drawn = true;
        } else if (area.shape == kAreaRect && area.w > 0 && area.h > 0) {
            draw_fill_rect(sx(area.x), sy(area.y), static_cast<float>(area.w * scale),
                           static_cast<float>(area.h * scale), tone, 0);
            drawn = true;
        } else if (area.shape == kAreaPolygon && area.points.size() >= 3) {
            double top = 1e300, bottom = -1e300;
            for (const auto& point : area.points) {
                top    = std::min(top, static_cast<double>(sy(point.second)));
                bottom = std::max(bottom, static_cast<double>(sy(point.second)));
            }
            // Rows outside the view are cut off first, so a polygon far larger than the screen
            // costs no more than the visible rows.
            top              = std::max(top, static_cast<double>(view.y));
            bottom           = std::min(bottom, static_cast<double>(view.y + view.h));
            // At least two pixels a row, and about 480 rows for taller views: a height of 1080
            // gives rows of 2.25.
            const double row = std::max(2.0, view.h / 480.0);
            for (double y = top; y < bottom; y += row) {
                const double        mid = y + row / 2;
                std::vector<double> xs;
                for (size_t i = 0, j = area.points.size() - 1; i < area.points.size(); j = i++) {
                    const double ax = sx(area.points[j].first), ay = sy(area.points[j].second);
                    const double bx = sx(area.points[i].first), by = sy(area.points[i].second);
                    // Comparing one end strictly and the other not counts a shared corner once. It
                    // also skips level sides, so the division below never meets a zero height.
                    if ((ay > mid) != (by > mid)) {
                        xs.push_back(ax + (bx - ax) * (mid - ay) / (by - ay));
                    }
                }
                // Crossings are found in corner order, so they are sorted before being paired from
                // left to right; a concave polygon can give several spans in a row.
                std::sort(xs.begin(), xs.end());
                for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                    draw_fill_rect(static_cast<float>(xs[k]), static_cast<float>(y),
                                   static_cast<float>(xs[k + 1] - xs[k]), static_cast<float>(row), tone, 0);
                    drawn = true;
                }
            }
        }
    }

    if (area.edge <= 0 || pieces.empty()) {
        return drawn;
    }
    // Kept to at least one pixel, so a thin edge does not vanish at a small scale.
    const double P         = std::max(1.0, area.edge_width * scale);
    double       glow_w    = 0;
    double       glow_part = 0;
    if (look.foot.on) {
        glow_w = look.foot.glow * P, glow_part = look.foot.alpha;
    } else if (area.soft > 0) {
        glow_w = (2 * area.soft + 1) * P, glow_part = 0.3;
    }
    const bool plain_shape = area.shape == kAreaCircle || area.shape == kAreaRing || area.shape == kAreaRect;
    // A solid edge of even strength goes out as one outline; dashes, glows, pulses and crossings
    // need the piece-by-piece path below.
    if (area.dash == 0 && !any_glow_or_pulse(area) && plain_shape) {
        const double t = area.edge * opacity * removal;
        if (t <= kUnseen) {
            return drawn;
        }
        const auto outline = [&](double width, double alpha) {
            if (area.shape == kAreaRect) {
                draw_frame_rect(sx(area.x), sy(area.y), static_cast<float>(area.w * scale),
                                static_cast<float>(area.h * scale), colour_of(colour, alpha), 0,
                                static_cast<float>(width));
            } else {
                const float r = static_cast<float>(area.radius * scale);
                draw_frame_rect(sx(area.x) - r, sy(area.y) - r, 2 * r, 2 * r, colour_of(colour, alpha), r,
                                static_cast<float>(width));
            }
        };
        if (glow_w > 0 && t * glow_part > kUnseen) {
            outline(glow_w, t * glow_part);
        }
        outline(P, t);
        return true;
    }
    for (const Piece& p : pieces) {
        // Drawn and empty stretches alternate: with a dash of 8, places from 0 up to 8 are drawn
        // and those from 8 up to 16 left out.
        if (area.dash > 0 && std::fmod(p.s, 2 * area.dash) >= area.dash) {
            continue;
        }
        // The piece's alpha already holds fade, removal and pulse, so opacity is not applied
        // again.
        const double u = p.alpha * area.edge;
        if (u <= kUnseen) {
            continue;
        }
        const uint32_t tone = p.warm > kUnseen ? mix_colour(colour, look.warn, p.warm) : colour;
        if (glow_w > 0 && u * glow_part > kUnseen) {
            draw_line(p.x1, p.y1, p.x2, p.y2, colour_of(tone, u * glow_part), static_cast<float>(glow_w));
        }
        draw_line(p.x1, p.y1, p.x2, p.y2, colour_of(tone, u), static_cast<float>(P));
        drawn = true;
    }
    return drawn;
}

// Runs the over pass within a clip rectangle and answers whether anything was drawn. No return may
// be added between the push and the pop of the clip, as they have to pair.
bool areas_draw(float x, float y, float w, float h) {
    std::vector<PortArea>& areas = map_areas();
    if (!game_running || areas.empty() || w <= 0 || h <= 0) {
        return false;
    }
    AreaView view;
    view.x = x, view.y = y, view.w = w, view.h = h;
    // camera_view's answer says whether the camera still moves; its values hold either way.
    camera_view(&view.origin_x, &view.origin_y, &view.scale);
    // Written as a negated test so that a NaN scale also falls back to the unscaled view at the
    // screen position.
    if (!(view.scale > 0)) {
        view.origin_x = screen_position_x, view.origin_y = screen_position_y, view.scale = 1;
    }
    double left = 0, right = 0;
    hud_side_insets(left, right);
    // The side insets are in units of a screen 1080 high: at a height of 2160 an inset of 100
    // becomes 200 pixels.
    const double per_unit = static_cast<double>(ui_screen_height()) / 1080;
    // The target rectangle holds the screen's 480 rows; with the classic console shown the view ends at the
    // console's top, and a mark drawn past it would lie over the console.
    const double rows   = std::clamp(full_view_height(), 0, 480);
    // With 400 of the 480 rows in view and h at 1080, the clip ends 900 pixels below y.
    const double bottom = y + h * rows / 480;
    draw_push_clip(static_cast<float>(x + left * per_unit), y, static_cast<float>(x + w - right * per_unit),
                   static_cast<float>(bottom));
    const uint64_t now   = areas_now();
    const int      local = areas_local_player();
    bool           drawn = false;
    for (const PortArea& area : areas) {
        if (!area_shown(area, local) || area_removed(area, now)) {
            continue;
        }
        if (area.layer == kMarkLayerOver || !ground_painted) {
            // The call stands left of the || so that it is made even when an earlier area has
            // already set drawn.
            drawn = area_draw(view, area, now, local, true) || drawn;
        } else if (area.look.field.on || area.look.cells.on || area.look.tear.on ||
                   (area.look.outside.style == kMarkOutsideTint &&
                    area.look.outside.layer == kMarkLayerOver)) {
            drawn = area_draw(view, area, now, local, false) || drawn;
        }
    }
    draw_pop_clip();
    // Erasing waits until the loop is over, because the loop walks the same list.
    areas_erase_removed(now);
    return drawn;
}

namespace {

bool draw_marks_layer(uint32_t, uint32_t, float x, float y, float w, float h) {
    return areas_draw(x, y, w, h);
}

const LayerDescriptor kMarksLayer = {
    "marks", 150,     0,      areas_layer_active, nullptr, draw_marks_layer, nullptr, nullptr,
    nullptr, nullptr, nullptr};
// Registers during static initialisation, by address, so the descriptor is a constant that lives
// as long as the program.
[[maybe_unused]] const bool kMarksLayerRegistered = register_layer(&kMarksLayer);

// The ground pass runs as the frame's sprites begin to be drawn, so that it paints under them.
[[maybe_unused]] const bool kGroundPassPlaced = [] {
    sprite_draw_pass.listen(SpriteDrawPassPlace::areas, [](const SpriteDrawPass& pass, void*) {
        // Other stages are ignored, since a second areas_frame in the same frame would clear the
        // block and rebuild it.
        if (pass.stage == SpriteDrawPass::Stage::begins) {
            areas_frame();
        }
    });
    return true;
}();

}  // namespace
