/*
 * Turns SVG path text into closed polylines and then into edges in a layer's box. The text is
 * split into tokens, a walker applies them command by command while tracking the open polyline,
 * the current point and the start point, and curves and arcs become runs of straight pieces.
 * Polylines that enclose nothing are dropped at the end, and the result is kept in a cache keyed
 * by the text. The cached points stay in the path's own units, so one entry serves every box size;
 * fitting them to a box happens afresh on each call.
 */
#include "port/hud/port_hud_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numbers>

#include "platform/numbers.h"

namespace {

// The NUL test is needed because strchr also finds the string's terminator, which would turn a
// zero byte in the text into a command.
bool is_command(char c) {
    return c != '\0' && std::strchr("MLHVQCAZmlhvqcaz", c) != nullptr;
}

// A number such as "7" is one character long too, so the letter has to be tested as well as the
// length.
bool is_command_token(const std::string& token) {
    return token.size() == 1 && is_command(token[0]);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A piece count from a length or angle measure: ceil'd first by the caller, then kept within [lo, hi] while
// still a double, so that an infinite coordinate ("1e999") or a NaN never reaches the integer conversion.
int piece_count(double measure, int lo, int hi) {
    // Written as a negated comparison so that a NaN, for which every comparison is false, ends up
    // at `lo`; infinity is caught by the next test.
    if (!(measure >= lo)) {
        return lo;
    }
    if (measure >= hi) {
        return hi;
    }
    return static_cast<int>(measure);
}

// A box coordinate as the renderer's float: a finite double beyond the float range becomes the infinity of
// its sign, as the conversion would give on every machine, instead of a conversion the language leaves open.
float to_float(double v) {
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(v);
}

double distance(PortHudPathPoint a, PortHudPathPoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The walk over a path's tokens.
class Flattener {
public:
    explicit Flattener(std::string_view text) : tokens_(split_svg_path(text)) {}

    // The command stays in force between rounds, so further arguments repeat it without a new
    // letter. After a close it is 0, and numbers are skipped until the next letter.
    PortHudFlatPath run() {
        char command = 0;
        while (at_ < tokens_.size()) {
            if (is_command_token(tokens_[at_])) {
                command = tokens_[at_][0];
                ++at_;
                if (command == 'Z' || command == 'z') {
                    close();
                    command = 0;
                    continue;
                }
                if (at_ >= tokens_.size()) {
                    break;
                }
                if (is_command_token(tokens_[at_])) {
                    // In "H L 5 5" the H is dropped here and the next round reads L with its two
                    // numbers.
                    command = 0;  // a command with no argument is dropped; the letter is read next
                    continue;
                }
            } else if (command == 0) {
                ++at_;
                continue;
            }
            // The token at `at_` is known not to be a letter here, so apply consumes at least one
            // token and the loop must end.
            apply(command);
        }
        // One or two points enclose no area. They are removed only after the walk, because `open_`
        // is an index into `lines_` that an earlier removal would shift.
        std::erase_if(lines_, [](const PortHudPolyline& line) { return line.size() < 3; });
        return std::move(lines_);
    }

private:
    // Always yields a value: past the end it gives 0 without moving, and a letter in a number's
    // place is used up as 0. "M0 0 L5" therefore draws to (5, 0).
    double next_number() {
        if (at_ >= tokens_.size()) {
            return 0;
        }
        const std::string& token = tokens_[at_++];
        if (is_command_token(token)) {
            return 0;
        }
        return plat::strtod_classic(token.c_str(), nullptr);
    }

    PortHudPathPoint next_point(bool relative, PortHudPathPoint base) {
        double x = next_number();
        double y = next_number();
        return relative ? PortHudPathPoint{base.x + x, base.y + y} : PortHudPathPoint{x, y};
    }

    void add(PortHudPathPoint point) { add_path_point(lines_, open_, current_, point); }

    // The start point is not appended, since the last point joins the first anyway. With no
    // polyline open, the next drawing command begins a new one at the current point: in "M0 0 L10
    // 0 L10 10 Z L5 5" the second outline starts at (0, 0).
    void close() {
        if (open_ >= 0 && lines_[static_cast<size_t>(open_)].size() >= 2) {
            current_ = start_;
        }
        open_ = -1;
    }

    // `p0` is the position before the command and stays fixed while add moves `current_`, so all
    // relative points of one curve are measured from the same place. The command is a reference
    // because a move changes it for the pairs that follow.
    void apply(char& command) {
        bool             relative = command >= 'a' && command <= 'z';
        PortHudPathPoint p0       = current_;
        switch (command) {
            case 'M':
            case 'm': {
                PortHudPathPoint p = next_point(relative, p0);
                current_ = start_ = p;
                lines_.push_back({p});
                open_   = static_cast<int>(lines_.size()) - 1;
                // Further pairs after a move are lines: "m 1 1 2 2" moves to (1, 1) and then draws
                // to (3, 3).
                command = relative ? 'l' : 'L';
                break;
            }
            case 'L':
            case 'l':
                add(next_point(relative, p0));
                break;
            case 'H':
            case 'h': {
                double x = next_number();
                add({relative ? p0.x + x : x, p0.y});
                break;
            }
            case 'V':
            case 'v': {
                double y = next_number();
                add({p0.x, relative ? p0.y + y : y});
                break;
            }
            case 'Q':
            case 'q': {
                PortHudPathPoint p1 = next_point(relative, p0);
                PortHudPathPoint p2 = next_point(relative, p0);
                // Two control legs totalling 60 units give 10 pieces; a total of 10 gives the
                // minimum of 2 and one of 200 is held at 24. The legs are never shorter than the
                // curve, so the count errs on the fine side.
                int              n = piece_count(std::ceil((distance(p0, p1) + distance(p1, p2)) / 6), 2, 24);
                // Starts at 1 because `p0` is already in the polyline, or is put there by add when
                // it opens one. At k = n, t is exactly 1 and the curve ends on its last control
                // point.
                for (int k = 1; k <= n; ++k) {
                    double t = static_cast<double>(k) / n;
                    double u = 1 - t;
                    add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                         u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
                }
                break;
            }
            case 'C':
            case 'c': {
                PortHudPathPoint p1     = next_point(relative, p0);
                PortHudPathPoint p2     = next_point(relative, p0);
                PortHudPathPoint p3     = next_point(relative, p0);
                double           length = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
                // Same rule as for the quadratic curve, measured over three legs instead of two.
                int              n      = piece_count(std::ceil(length / 6), 2, 24);
                for (int k = 1; k <= n; ++k) {
                    double t = static_cast<double>(k) / n;
                    double u = 1 - t;
                    double a = u * u * u;
                    double b = 3 * u * u * t;
                    double c = 3 * u * t * t;
                    double d = t * t * t;
                    add({a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                         a * p0.y + b * p1.y + c * p2.y + d * p3.y});
                }
                break;
            }
            case 'A':
            case 'a': {
                double           rx       = next_number();
                double           ry       = next_number();
                double           rotation = next_number();
                double           large    = next_number();
                double           sweep    = next_number();
                PortHudPathPoint to       = next_point(relative, p0);
                // The last arc point is the given end point itself, so the next command starts
                // there without rounding drift.
                for (PortHudPathPoint point : flatten_svg_arc(p0, rx, ry, rotation, large, sweep, to)) {
                    add(point);
                }
                break;
            }
            default:
                ++at_;
                break;
        }
    }

    std::vector<std::string> tokens_;
    size_t                   at_ = 0;
    PortHudFlatPath          lines_;
    int                      open_ = -1;
    PortHudPathPoint         current_;
    PortHudPathPoint         start_;
};

// The transparent comparator lets find take a string_view, so a hit builds no string.
std::map<std::string, std::shared_ptr<const PortHudFlatPath>, std::less<>>& path_cache() {
    static std::map<std::string, std::shared_ptr<const PortHudFlatPath>, std::less<>> cache;
    return cache;
}

// One axis of the slice mapping: the bands before a0 and after a1 keep their size (scaled by s) while the
// middle band takes what is left of the box; when the box is too small for the two outer bands, they shrink
// together and the middle vanishes.
struct SliceAxis {
    double frame = 0, box = 0, a0 = 0, a1 = 0, before = 0, after = 0, middle = 0;

    // Frame 100 in a box of 300 with s = 1 and lines at 20 and 80 gives bands of 20, 260 and 20.
    // In a box of 30 the middle would be -10, so it becomes 0 and both outer bands are scaled by
    // 30 / 40 to 15 each.
    SliceAxis(double frame_size, double box_size, double s, double line0, double line1)
        : frame(frame_size), box(box_size), a0(line0), a1(line1) {
        before = s * a0;
        after  = s * (frame - a1);
        middle = box - before - after;
        if (middle < 0) {
            middle   = 0;
            double k = box / std::max(1e-6, before + after);
            before *= k;
            after *= k;
        }
    }

    // With the bands 20, 260 and 20 of a 300 box, 50 maps to 20 + 30 / 60 * 260 = 150, and 90 maps
    // to 300 - 10 / 20 * 20 = 290. The right band is measured back from the box's far edge, so the
    // frame's end lands on it. The small floors keep a band without width from dividing by zero.
    double map(double v) const {
        if (v <= a0) {
            return a0 > 0 ? v / a0 * before : 0;
        }
        if (v >= a1) {
            return box - (frame - v) / std::max(1e-6, frame - a1) * after;
        }
        return before + (v - a0) / std::max(1e-6, a1 - a0) * middle;
    }
};

}  // namespace

// No separators are needed: "10-5" gives "10" and "-5", and "1.5.5" gives "1.5" and ".5". A plus
// sign is only accepted inside an exponent; elsewhere it is skipped like any other unknown byte.
std::vector<std::string> split_svg_path(std::string_view text) {
    std::vector<std::string> tokens;
    size_t                   i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (is_command(c)) {
            tokens.emplace_back(1, c);
            ++i;
            continue;
        }
        size_t j = i;
        if (text[j] == '-') {
            ++j;
        }
        size_t digits = j;
        while (j < text.size() && is_digit(text[j])) {
            ++j;
        }
        bool number = false;
        if (j > digits) {
            number = true;
            if (j < text.size() && text[j] == '.') {
                ++j;
                while (j < text.size() && is_digit(text[j])) {
                    ++j;
                }
            }
        } else if (j + 1 < text.size() && text[j] == '.' && is_digit(text[j + 1])) {
            number = true;
            ++j;
            while (j < text.size() && is_digit(text[j])) {
                ++j;
            }
        }
        if (!number) {
            // Only one byte is skipped, even when a minus sign was looked past, so "--5" still
            // yields "-5".
            ++i;
            continue;
        }
        if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
            size_t k = j + 1;
            if (k < text.size() && (text[k] == '-' || text[k] == '+')) {
                ++k;
            }
            // The exponent is taken only when a digit follows. In "1em5" the number is "1", the e
            // is skipped and m is read as a command.
            if (k < text.size() && is_digit(text[k])) {
                while (k < text.size() && is_digit(text[k])) {
                    ++k;
                }
                j = k;
            }
        }
        tokens.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

// `open` is an index and not a pointer, since appending a polyline may move the others in memory.
void add_path_point(PortHudFlatPath& lines, int& open, PortHudPathPoint& current, PortHudPathPoint point) {
    if (open < 0) {
        lines.push_back({current});
        open = static_cast<int>(lines.size()) - 1;
    }
    lines[static_cast<size_t>(open)].push_back(point);
    current = point;
}

// Converts the end points to a centre, a start angle and a signed turn, then samples the ellipse.
// The radii's signs are ignored. The flags only matter as zero or not zero, though the two are
// compared with each other directly when the centre is chosen.
std::vector<PortHudPathPoint> flatten_svg_arc(PortHudPathPoint from, double rx, double ry, double rotation,
                                              double large_arc, double sweep, PortHudPathPoint to) {
    if (rx == 0 || ry == 0) {
        return {to};
    }
    rx                  = std::fabs(rx);
    ry                  = std::fabs(ry);
    const double pi     = std::numbers::pi;
    double       phi    = rotation * pi / 180;
    double       cs     = std::cos(phi);
    double       sn     = std::sin(phi);
    // Half the chord, then turned by -phi, gives the start point in the ellipse's own axes with
    // the chord's middle as origin; the end point is its negative.
    double       dx     = (from.x - to.x) / 2;
    double       dy     = (from.y - to.y) / 2;
    double       x1p    = cs * dx + sn * dy;
    double       y1p    = -sn * dx + cs * dy;
    double       lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // Above 1 the ellipse is too small to reach both ends, so it grows until it just does. From
    // (0, 0) to (10, 0) with both radii 1, lambda is 25 and the radii become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double a      = ry * ry * x1p * x1p;
    double b      = rx * rx * y1p * y1p;
    // Equal end points make a + b zero, which must not be divided by. Rounding can leave the
    // quotient slightly negative after the radii were enlarged, hence the max before the square
    // root below.
    double c      = a + b == 0 ? 0 : (rx * rx * ry * ry - a - b) / (a + b);
    // Two ellipses pass through both ends; the sign picks the centre that fits the pair of flags.
    double s      = large_arc != sweep ? 1 : -1;
    double f      = std::sqrt(std::max(0.0, c));
    double cxp    = s * f * rx * y1p / ry;
    double cyp    = -s * f * ry * x1p / rx;
    double cx     = cs * cxp - sn * cyp + (from.x + to.x) / 2;
    double cy     = sn * cxp + cs * cyp + (from.y + to.y) / 2;
    double ux     = (x1p - cxp) / rx;
    double uy     = (y1p - cyp) / ry;
    double vx     = (-x1p - cxp) / rx;
    double vy     = (-y1p - cyp) / ry;
    double theta1 = std::atan2(uy, ux);
    double delta  = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    // atan2 gives the shorter turn, at most half a circle. Here it is made to run the way `sweep`
    // asks: -90 degrees with sweep set becomes 270.
    if (sweep != 0 && delta < 0) {
        delta += 2 * pi;
    } else if (sweep == 0 && delta > 0) {
        delta -= 2 * pi;
    }
    // Aims at pieces of about 5 units along the larger radius. A half circle of radius 50 is about
    // 157 long and gets 32 pieces, while the angle rule alone would give about 8; that rule keeps
    // small arcs round.
    int by_length = piece_count(std::ceil(std::max(rx, ry) * std::fabs(delta) / 5), 2, 32);
    // |delta| is at most 2 pi, so the angle count stays near 16; the bound only keeps a NaN out.
    int by_angle = piece_count(std::ceil(std::fabs(delta) / (pi / 8)), 0, 32);
    int n        = std::max(by_length, by_angle);

    std::vector<PortHudPathPoint> points;
    points.reserve(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
        double theta = theta1 + k * delta / n;
        double ct    = std::cos(theta);
        double st    = std::sin(theta);
        points.push_back({rx * cs * ct - ry * sn * st + cx, rx * sn * ct + ry * cs * st + cy});
    }
    if (!points.empty()) {
        // The computed end is off by rounding, so it is replaced by the exact point.
        points.back() = to;
    }
    return points;
}

std::shared_ptr<const PortHudFlatPath> flatten_svg_path(std::string_view text) {
    auto& cache = path_cache();
    auto  found = cache.find(text);
    if (found != cache.end()) {
        return found->second;
    }
    // Checked only on a miss and before inserting, so the cache never exceeds its limit. Texts
    // that draw nothing are cached as empty lists too.
    if (cache.size() > kHudPathCacheSize - 1) {
        cache.clear();
    }
    auto made = std::make_shared<const PortHudFlatPath>(Flattener(text).run());
    cache.emplace(std::string(text), made);
    return made;
}

size_t hud_path_cache_size() {
    return path_cache().size();
}

// Only end points are mapped, so an edge that crosses a slice line stays one straight edge.
void fit_path_edges(std::string_view text, const PortHudPathFit& fit, double box_w, double box_h,
                    std::vector<float>& edges) {
    edges.clear();
    std::shared_ptr<const PortHudFlatPath> lines = flatten_svg_path(text);
    // Without a given size the frame equals the box, and the stretch and fit modes then leave the
    // points unchanged.
    double                                 fw    = fit.has_size ? fit.w : box_w;
    double                                 fh    = fit.has_size ? fit.h : box_h;
    // Every mapping divides by the frame, and a box of nothing shows nothing.
    if (!(fw > 0) || !(fh > 0) || !(box_w > 0) || !(box_h > 0)) {
        return;
    }
    double s  = fit.scale != 0 ? fit.scale : box_h / fh;
    // With no slice values both lines lie at the frame's middle: each half keeps its scaled size
    // at its end of the box, and edges crossing the middle bridge the rest. Two values likewise
    // give one line per axis.
    double x0 = fw / 2, y0 = fh / 2, x1 = fw / 2, y1 = fh / 2;
    if (fit.slice_count == 4) {
        x0 = fit.x0;
        y0 = fit.y0;
        x1 = fit.x1;
        y1 = fit.y1;
    } else if (fit.slice_count >= 2) {
        x0 = x1 = fit.x0;
        y0 = y1 = fit.y0;
    }
    const SliceAxis across(fw, box_w, s, x0, x1);
    const SliceAxis down(fh, box_h, s, y0, y1);
    // Frame 100 by 50 in a box of 300 by 100 gives k = 2; the drawing is 200 wide and is moved
    // right by 50 to centre it.
    const double    k      = std::min(box_w / fw, box_h / fh);
    auto            to_box = [&](PortHudPathPoint p) -> PortHudPathPoint {
        switch (fit.mode) {
            case kHudPathStretch:
                return {p.x * box_w / fw, p.y * box_h / fh};
            case kHudPathFit:
                return {p.x * k + (box_w - k * fw) / 2, p.y * k + (box_h - k * fh) / 2};
            default:
                return {across.map(p.x), down.map(p.y)};
        }
    };
    for (const PortHudPolyline& line : *lines) {
        for (size_t i = 0; i < line.size(); ++i) {
            PortHudPathPoint a = line[i];
            PortHudPathPoint b = line[(i + 1) % line.size()];
            // An outline that returns to its start before closing has equal first and last points,
            // which would give an edge without length. "M0 0 L10 0 L10 10 L0 0 Z" has four points
            // but three edges.
            if (a.x == b.x && a.y == b.y) {
                continue;
            }
            PortHudPathPoint ma = to_box(a);
            PortHudPathPoint mb = to_box(b);
            edges.push_back(to_float(ma.x - box_w / 2));
            edges.push_back(to_float(ma.y - box_h / 2));
            edges.push_back(to_float(mb.x - box_w / 2));
            edges.push_back(to_float(mb.y - box_h / 2));
        }
    }
}
