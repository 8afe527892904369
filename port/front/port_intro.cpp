/*
 * Plays a timed countdown over a new match and holds the game until a release frame. Its animation
 * is a keyframe table, built once on first use, that gives each track's position, scale, angle and
 * opacity for a frame number. intro_arm decides whether a match gets the countdown, intro_frame
 * starts the clock on its first pass, raises the ticks and lets the game go, and the layer
 * functions draw the current frame and take input meanwhile. They share the single `intro` state,
 * which goes from none to armed to running and back to none. Pictures are made on the first
 * running draw and made again if the atlas has lost them.
 */
#include "port/front/port_intro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/game/saveload.h"
#include "engine/net/PlayerResults.h"
#include "port/base/port_front_log.h"
#include "port/base/port_layer_record.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_intro_events.h"
#include "port/front/port_motion.h"
#include "port/lan/port_seat.h"
#include "port/replay/port_observe_mode.h"

namespace {

// --- the track table
// ----------------------------------------------------------------------------------------

// The design space the countdown is drawn in, fitted to the target's height.
constexpr float kDesignWidth  = 1920.0f;
constexpr float kDesignHeight = 1200.0f;

// The interface sound of each digit's tick.
constexpr uint32_t kTickSound = 170;

// A channel's keys as the table is built: eased segments are sampled every frame, which keeps the corner
// values exact and the in-between error far below a texel at any size the countdown is drawn.
class ChannelKeys {
public:
    // Keys must be added in rising frame order: just the last key is compared with the new one,
    // and the lookup scans forward and stops at the first key not before the frame.
    ChannelKeys& at(int frame, float value) {
        // A key at the frame of the last one replaces it: a segment that starts where the last one ended
        // begins from the same value, and the lookup would otherwise see two keys at one frame.
        if (!keys_.empty() && keys_.back().frame == frame) {
            keys_.back().value = value;
        } else {
            keys_.push_back({static_cast<int16_t>(frame), value});
        }
        return *this;
    }
    // value = from + (to − from) × u² over the segment.
    ChannelKeys& ease_in(int from_frame, int to_frame, float from, float to) {
        // Writes a key for every frame, both ends included, so to_frame must be greater than
        // from_frame or the division has a zero divisor. ease_in(11, 15, 0, 1) gives 0, 0.0625,
        // 0.25, 0.5625 and 1 at frames 11 to 15.
        for (int f = from_frame; f <= to_frame; ++f) {
            const float u = float(f - from_frame) / float(to_frame - from_frame);
            at(f, from + (to - from) * u * u);
        }
        return *this;
    }
    // value = from × (1 − u²) over the segment.
    ChannelKeys& fade_out(int from_frame, int to_frame, float from) {
        return ease_in(from_frame, to_frame, from, 0.0f);
    }
    const std::vector<IntroKey>& keys() const { return keys_; }

private:
    std::vector<IntroKey> keys_;
};

// One row as it is written by hand, each channel owning its keys, before build_table flattens it.
// Both frame limits are inclusive when drawn. A channel left empty reads as 0, which suits angle
// or spread but makes a row with an empty scale vanish.
struct TrackPlan {
    int32_t     kind;
    int16_t     first_frame;
    int16_t     last_frame;
    ChannelKeys channel[kIntroChannels];
};

// A single key is enough for a value that never changes, since the lookup returns the first key's
// value before it and the last key's value after it.
ChannelKeys constant(float value) {
    ChannelKeys c;
    c.at(0, value);
    return c;
}

// Opacity of a ring: eased in over each beat's first four frames, then faded out over the 25 after.
ChannelKeys ring_opacity_in_out() {
    // Each fade starts on the frame where the ease ended, with the same value, so at() merges the
    // two keys. The value is 0 at 40 and 41 and at 70 and 71, which hides the jumps in scale
    // between beats, and it stays 0 after 100 although the track runs on.
    ChannelKeys c;
    c.ease_in(11, 15, 0, 1).fade_out(15, 40, 1);
    c.ease_in(41, 45, 0, 1).fade_out(45, 70, 1);
    c.ease_in(71, 75, 0, 1).fade_out(75, 100, 1);
    return c;
}

// The outer rings' opacity: linear in over the first two beats, faded out after each; the last beat's
// fades in steps as its burst goes out.
ChannelKeys outer_ring_opacity() {
    // With just two keys the rise is a straight line: frame 12 gives 0.25, where the eased version
    // in ring_opacity_in_out gives 0.0625.
    ChannelKeys c;
    c.at(11, 0).at(15, 1).fade_out(15, 40, 1);
    c.at(41, 0).at(45, 1).fade_out(45, 70, 1);
    c.at(71, 0).at(75, 1).at(81, 0.969f).at(85, 0.91f).at(90, 0.797f).at(96, 0.613f).at(97, 0.539f);
    c.at(98, 0.41f).at(99, 0.231f).at(100, 0);
    return c;
}

// Copies one curve to both axes. The rings and the honeycomb's lines are drawn from the X scale
// alone, so their rows need the two to stay equal; the band instead sets X and Y separately in
// order to open sideways.
void set_scale(TrackPlan& t, const ChannelKeys& keys) {
    t.channel[kIntroScaleX] = keys;
    t.channel[kIntroScaleY] = keys;
}

void set_centre(TrackPlan& t, float x, float y) {
    t.channel[kIntroX] = constant(x);
    t.channel[kIntroY] = constant(y);
}

// The order of rows matters twice: intro_draw_tracks paints them by index, so later rows lie on
// top, and intro_frame takes the tick times from the first frames of rows 7, 8 and 9. Keys before
// a row's first frame have no visible effect.
std::vector<TrackPlan> plan_tracks() {
    std::vector<TrackPlan> rows(kIntroTracks);
    // 0: the veil darkens at each beat and clears as it ends.
    {
        TrackPlan& t             = rows[0];
        // The assignment replaces the whole row, channels included, so in every row it has to come
        // before any keys are added.
        t                        = {kIntroVeil, 0, 130, {}};
        // Opacity is all the veil needs, because intro_draw_tracks fills the whole target with it
        // before it reads a position or a scale.
        t.channel[kIntroOpacity] = ChannelKeys{};
        t.channel[kIntroOpacity].at(0, 0).at(1, 0).at(11, 1).at(15, 0.66f).at(40, 0.82f).at(45, 0.328f);
        t.channel[kIntroOpacity].at(70, 0.66f).at(75, 0.102f).at(100, 0);
    }
    // 1: the band flashes open at each beat and fades to the next.
    {
        TrackPlan& t = rows[1];
        t            = {kIntroBand, 11, 130, {}};
        set_centre(t, 960, 480);
        ChannelKeys& sx = t.channel[kIntroScaleX];
        // The doubled keys at 40 and 41 and at 70 and 71 hold the full width to the end of a beat
        // and then snap it shut within one frame. Without the key at 40 the band would narrow
        // slowly all the way from 14 to 41.
        sx.at(11, 0.043f).at(14, 1).at(40, 1).at(41, 0.043f).at(44, 1).at(70, 1).at(71, 0.043f).at(74, 1);
        t.channel[kIntroScaleY] = constant(1);
        ChannelKeys& a          = t.channel[kIntroOpacity];
        a.at(11, 1).at(14, 1).at(40, 0).at(41, 1).at(44, 1).at(70, 0).at(71, 1).at(74, 1).at(100, 0);
    }
    // 2: the inner ring pops in smaller at each beat and turns once after it.
    {
        TrackPlan& t = rows[2];
        t            = {kIntroRing, 11, 130, {}};
        set_centre(t, 960, 480);
        ChannelKeys s;
        s.ease_in(11, 15, 2.144f, 0.6f).at(40, 0.6f);
        s.ease_in(41, 45, 2.144f, 0.824f).at(70, 0.824f);
        s.ease_in(71, 75, 2.144f, 1.0f);
        set_scale(t, s);
        ChannelKeys& angle = t.channel[kIntroAngle];
        // Each turn begins at the angle where the last one ended. Starting again from 0 would make
        // the ring spin backwards between frames 40 and 45, where the lookup joins the two turns
        // with a straight line.
        angle.at(11, 0).ease_in(15, 40, 0, 360).ease_in(45, 70, 360, 720).ease_in(75, 100, 720, 1080);
        t.channel[kIntroOpacity] = ring_opacity_in_out();
    }
    // 3: the honeycomb lights up and dims with each beat.
    {
        TrackPlan& t = rows[3];
        t            = {kIntroHexGrid, 11, 130, {}};
        set_centre(t, 970, 496);
        ChannelKeys s;
        // The scale jumps between 40 and 41 and between 70 and 71, where the opacity below is 0 at
        // both keys, so the jump is not seen.
        s.at(11, 1).at(15, 0.53f).at(40, 0.53f).at(41, 0.778f).at(70, 0.778f).at(71, 1.0f);
        set_scale(t, s);
        ChannelKeys& a = t.channel[kIntroOpacity];
        a.at(11, 0).at(15, 1).at(40, 0).at(41, 0).at(45, 1).at(70, 0).at(71, 0).at(75, 1).at(100, 0);
    }
    // 4: the emblem drops in a little off centre and settles back for the last beat.
    {
        TrackPlan& t = rows[4];
        t            = {kIntroEmblem, 11, 130, {}};
        // Position, scale and opacity share the key frames 11, 15, 40, 41, 45 and 70, so the jump
        // back to the start of the next beat falls where the opacity is 0. After 71 both
        // coordinates hold their last value.
        t.channel[kIntroX].at(11, 970).at(15, 966).at(40, 966).at(41, 970).at(45, 968.5f).at(70, 968.5f);
        t.channel[kIntroX].at(71, 970);
        t.channel[kIntroY].at(11, 454).at(15, 464).at(40, 464).at(41, 454).at(45, 458).at(70, 458);
        t.channel[kIntroY].at(71, 454);
        ChannelKeys s;
        s.at(11, 0.209f).at(15, 0.602f).at(40, 0.602f).at(41, 0.209f).at(45, 0.814f).at(70, 0.814f);
        s.at(71, 0.209f).at(75, 1.0f);
        set_scale(t, s);
        ChannelKeys& a = t.channel[kIntroOpacity];
        a.at(11, 0).at(15, 1).at(20, 1).at(40, 0).at(41, 0).at(45, 1).at(50, 1).at(70, 0);
        a.at(71, 0).at(75, 1).at(80, 1).at(100, 0);
    }
    // 5: the middle ring turns back a half at each beat; the last one bursts outward at the release.
    {
        TrackPlan& t = rows[5];
        t            = {kIntroRing, 11, 130, {}};
        set_centre(t, 960, 480);
        ChannelKeys s;
        s.at(11, 0.628f).at(15, 0.523f).at(40, 0.523f).at(41, 0.628f).at(45, 0.712f).at(70, 0.712f);
        s.at(71, 0.628f).at(75, 0.874f).at(94, 0.874f).ease_in(95, 100, 0.873f, 2.292f);
        set_scale(t, s);
        ChannelKeys& angle = t.channel[kIntroAngle];
        // A quick full turn backwards in four frames, from 180 to -180, is followed by a slow
        // eased one forwards over 25. Each beat's first and last angles are the same place on the
        // circle.
        angle.at(11, 180).at(15, -180).ease_in(15, 40, -180, 180);
        angle.at(41, 180).at(45, -180).ease_in(45, 70, -180, 180);
        // The last turn runs past its goal to 374.3 at frame 95 and settles back to 360 by frame
        // 100, while the scale above bursts outward.
        angle.at(71, 180).at(75, -180).ease_in(75, 95, -180, 374.3f).at(97, 372).at(99, 365).at(100, 360);
        t.channel[kIntroOpacity] = outer_ring_opacity();
    }
    // 6: the outer ring sweeps in from larger at each beat and unwinds.
    {
        TrackPlan& t = rows[6];
        t            = {kIntroRing, 11, 130, {}};
        set_centre(t, 960, 480);
        ChannelKeys s;
        s.at(11, 1.246f).at(15, 0.6f).at(40, 0.6f).at(41, 1.857f).at(45, 0.825f).at(70, 0.825f);
        s.at(71, 3.134f).at(75, 1.0f).at(94, 1.0f).ease_in(95, 100, 1.0f, 1.548f);
        set_scale(t, s);
        ChannelKeys& angle = t.channel[kIntroAngle];
        angle.at(11, 0).at(15, 360).ease_in(15, 40, 360, 0);
        angle.at(41, 0).at(45, 360).ease_in(45, 70, 360, 0);
        // The mirror of the middle ring's ending: it unwinds past -180 to -194.3 at frame 95 and
        // comes back to -180 as the ring grows.
        angle.at(71, 0).at(75, 360).ease_in(75, 95, 360, -194.3f).at(97, -192).at(99, -185).at(100, -180);
        t.channel[kIntroOpacity] = outer_ring_opacity();
    }
    // 7 to 9: each digit drops in with a white flash, bounces, then swells, blurs sideways and fades.
    {
        TrackPlan& t = rows[7];
        t            = {kIntroDigit3, 11, 94, {}};
        set_centre(t, 960, 475);
        ChannelKeys s;
        s.ease_in(11, 15, 1.747f, 0.333f).at(16, 0.356f).at(17, 0.422f).at(18, 0.4f).at(19, 0.333f);
        s.at(30, 0.333f).ease_in(30, 45, 0.333f, 1.0f);
        set_scale(t, s);
        t.channel[kIntroOpacity].ease_in(11, 15, 0, 1).at(30, 1).fade_out(30, 45, 1);
        // Tint and flash work as a pair, joined in draw_digit as (tint * colour + flash) / 255. At
        // frame 17 the tint is 0 and the flash 255, so the digit is pure white; at frame 16 the
        // red part is (0.75 * 219 + 64) / 255, about 0.9; at 15 and 19 the plain colour shows.
        t.channel[kIntroTint].at(15, 1).at(16, 0.75f).at(17, 0).at(18, 0.25f).at(19, 1);
        t.channel[kIntroFlash].at(15, 0).at(16, 64).at(17, 255).at(18, 191).at(19, 0);
        t.channel[kIntroSpread].at(30, 0).ease_in(30, 45, 0, 100);
    }
    {
        TrackPlan& t = rows[8];
        // The digit comes in from frame 41 while digit 3 is still fading out until 45, so the two
        // overlap. Its opacity reaches 0 at 74, well before the row's last frame, and the draw
        // loop skips it from there.
        t            = {kIntroDigit2, 41, 94, {}};
        set_centre(t, 960, 475);
        ChannelKeys s;
        s.ease_in(41, 45, 1.747f, 0.616f).at(47, 0.708f).at(49, 0.616f).at(60, 0.616f);
        s.ease_in(60, 74, 0.616f, 1.336f);
        set_scale(t, s);
        t.channel[kIntroOpacity].ease_in(41, 45, 0, 1).at(60, 1).fade_out(60, 74, 1);
        t.channel[kIntroTint].at(45, 1).at(47, 0).at(49, 1);
        t.channel[kIntroFlash].at(45, 0).at(47, 255).at(49, 0);
        t.channel[kIntroSpread].at(60, 0).ease_in(60, 74, 0, 100);
    }
    {
        TrackPlan& t = rows[9];
        // This digit starts at 70, one frame ahead of the other tracks' third beat at 71, and so
        // does its tick, since intro_frame reads this first frame.
        t            = {kIntroDigit1, 70, 130, {}};
        set_centre(t, 960, 475);
        ChannelKeys s;
        s.ease_in(70, 74, 2.259f, 1.0f).at(76, 1.103f).at(78, 1.0f).at(95, 1.0f);
        s.ease_in(95, 100, 1.0f, 2.977f);
        set_scale(t, s);
        t.channel[kIntroOpacity].ease_in(70, 74, 0, 1).at(95, 1).fade_out(95, 100, 1);
        t.channel[kIntroTint].at(74, 1).at(76, 0).at(78, 1);
        t.channel[kIntroFlash].at(74, 0).at(76, 255).at(78, 0);
        t.channel[kIntroSpread].at(95, 0).ease_in(95, 100, 0, 100);
    }
    return rows;
}

// Tracks refer to their keys by start index and count in one shared array. Indices stay right
// while the vector grows during the build, where pointers would not.
struct TrackTable {
    std::array<IntroTrack, kIntroTracks> tracks{};
    std::vector<IntroKey>                keys;
};

// Flattens the plan row by row. Start and count are stored as 16-bit numbers, so the keys of all
// tracks together must stay within 65535.
TrackTable build_table() {
    TrackTable                   table;
    const std::vector<TrackPlan> rows = plan_tracks();
    for (int r = 0; r < kIntroTracks; ++r) {
        IntroTrack& track = table.tracks[r];
        track.kind        = rows[r].kind;
        track.first_frame = rows[r].first_frame;
        track.last_frame  = rows[r].last_frame;
        // The tenth slot carries no keys in any row.
        for (int c = 0; c < kIntroChannels - 1; ++c) {
            const std::vector<IntroKey>& keys = rows[r].channel[c].keys();
            // The start index is the size of the shared array before this channel's keys are
            // appended, so this line has to stay ahead of the insert.
            track.channel[c] = {static_cast<uint16_t>(table.keys.size()), static_cast<uint16_t>(keys.size())};
            table.keys.insert(table.keys.end(), keys.begin(), keys.end());
        }
    }
    return table;
}

// Built on the first call and unchanged after that, so the pointers that intro_tracks and
// intro_keys hand out stay valid for the rest of the run.
const TrackTable& table() {
    static const TrackTable built = build_table();
    return built;
}

// --- the pictures
// -------------------------------------------------------------------------------------------

struct Rgba {
    // Colour parts run 0..255 and alpha 0..1, not premultiplied; put() scales just the alpha when
    // it writes bytes.
    double r = 0, g = 0, b = 0, a = 0;
};

struct Stop {
    double position;
    Rgba   colour;
};

// A ramp linear between its stops; below the first the first stop, beyond the last the last.
Rgba ramp(const Stop* stops, int count, double u) {
    // Needs at least one stop and positions in rising order. Colour and alpha are blended
    // separately: with stops at 0.3 (alpha 0) and 0.48 (alpha 1), u = 0.39 lies halfway and gives
    // alpha 0.5.
    if (u <= stops[0].position) {
        return stops[0].colour;
    }
    for (int i = 1; i < count; ++i) {
        if (u <= stops[i].position) {
            const double t = (u - stops[i - 1].position) / (stops[i].position - stops[i - 1].position);
            const Rgba&  p = stops[i - 1].colour;
            const Rgba&  q = stops[i].colour;
            return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
                    p.a + (q.a - p.a) * t};
        }
    }
    return stops[count - 1].colour;
}

// The straight-alpha "over" rule: `top` laid over `under`.
Rgba over(const Rgba& under, const Rgba& top) {
    // With both layers at alpha 0.5 the result has alpha 0.75, and its colour is one third the
    // lower layer and two thirds the top one.
    const double a = under.a * (1 - top.a) + top.a;
    // Two fully clear layers would divide by zero below, so the top's colour is returned with
    // alpha 0.
    if (a <= 0) {
        return {top.r, top.g, top.b, 0};
    }
    const double k = under.a * (1 - top.a);
    return {(k * under.r + top.r * top.a) / a, (k * under.g + top.g * top.a) / a,
            (k * under.b + top.b * top.a) / a, a};
}

uint8_t to_byte(double v) {
    // Clamping comes before the half is added, so the largest value is floor(255.5) = 255 and
    // still fits the byte.
    return static_cast<uint8_t>(std::floor(std::clamp(v, 0.0, 255.0) + 0.5));
}

// Writes one RGBA texel, i being the column and j the row from the first one stored. There is no
// bounds check; the caller keeps both inside the picture and has sized the pixels already.
void put(IntroPicture& p, int32_t i, int32_t j, const Rgba& c) {
    uint8_t* t = &p.pixels[(size_t(j) * size_t(p.width) + size_t(i)) * 4];
    t[0]       = to_byte(c.r);
    t[1]       = to_byte(c.g);
    t[2]       = to_byte(c.b);
    t[3]       = to_byte(c.a * 255);
}

// Fills a picture of the size over a box of design units, each texel from its centre's box point.
template <typename Shade>
IntroPicture make_picture(int32_t width, int32_t height, double box_w, double box_h, Shade shade) {
    // A size of zero or less gives back the default picture, without pixels.
    IntroPicture p;
    if (width <= 0 || height <= 0) {
        return p;
    }
    p.width  = width;
    p.height = height;
    p.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    for (int32_t j = 0; j < height; ++j) {
        // The half moves the sample to the texel's centre, which keeps the picture symmetric in
        // its box. For a height of 97 over 424 units, row 48 falls on 48.5 / 97 * 424 = 212, the
        // exact middle.
        const double y = (j + 0.5) / height * box_h;
        for (int32_t i = 0; i < width; ++i) {
            const double x = (i + 0.5) / width * box_w;
            put(p, i, j, shade(x, y));
        }
    }
    return p;
}

// Strength of the honeycomb at a point of its 1187 x 764 box. The vertical distance is stretched
// by 1187 / 764, so the box's inscribed ellipse becomes a circle on which d is 1. The middle is
// empty up to d = 0.3, the peak is at 0.48 and nothing remains from 1 outward: at py = 382, px =
// 878.38 gives d = 0.48 and a mask of 1.
double hex_mask(double px, double py) {
    const double dy = (py - 382) * 1187.0 / 764.0;
    const double d  = std::sqrt((px - 593.5) * (px - 593.5) + dy * dy) / 593.5;
    if (d <= 0 || d > 1) {
        return 0;
    }
    static const Stop kStops[] = {{0, {0, 0, 0, 0}},
                                  {0.3, {0, 0, 0, 0}},
                                  {0.48, {0, 0, 0, 1}},
                                  {0.72, {0, 0, 0, 0.55}},
                                  {1, {0, 0, 0, 0}}};
    return ramp(kStops, 5, d).a;
}

// The digit halo's box filter: 19 taps (radius 9), edges clamped, along rows or columns.
void box_pass(std::vector<float>& v, int32_t w, int32_t h, bool across) {
    // Results go to a second buffer, swapped in at the end, so that no tap reads a value this pass
    // has already blurred. At an edge the nearest sample is repeated, which keeps the divisor at
    // 19 everywhere.
    constexpr int      kRadius = 9;
    std::vector<float> out(v.size());
    const int32_t      n     = across ? w : h;
    const int32_t      lines = across ? h : w;
    const auto         index = [&](int32_t line, int32_t at) {
        return across ? size_t(line) * size_t(w) + size_t(at) : size_t(at) * size_t(w) + size_t(line);
    };
    for (int32_t line = 0; line < lines; ++line) {
        for (int32_t at = 0; at < n; ++at) {
            float sum = 0;
            for (int k = -kRadius; k <= kRadius; ++k) {
                sum += v[index(line, std::clamp(at + k, 0, n - 1))];
            }
            out[index(line, at)] = sum / float(2 * kRadius + 1);
        }
    }
    v.swap(out);
}

// --- the countdown's state
// ----------------------------------------------------------------------------------

enum : int32_t { kStateNone = 0, kStateArmed = 1, kStateRunning = 2 };

// All that changes while the countdown runs. `holding` is true from the first running pass until
// the release, so a running countdown that no longer holds is just playing out its last frames
// over a live game.
struct IntroState {
    int32_t  state          = kStateNone;
    bool     holding        = false;
    bool     pictures_made  = false;
    // How many of the three digits have had their tick, 0 to 3; it can rise by more than one in a
    // slow pass.
    int32_t  digits_sounded = 0;
    // Two starts are kept because two clocks are used: the ticks measure the real time to take off
    // the results, the motion clock drives the animation and may be slowed.
    uint64_t start_ticks    = 0;
    double   start_clock    = 0;
    // Size in texels of each digit's picture in the order 3, 2, 1. A width of 0 means there is
    // none, and draw_digit then returns at once.
    int32_t  digit_w[3]     = {0, 0, 0};
    int32_t  digit_h[3]     = {0, 0, 0};
    float    digit_scale    = 0;
    // The atlas's write numbers of the six pictures: a slot written since (only a reset atlas does) has
    // lost its picture, which is then made again.
    uint64_t written[6] = {0, 0, 0, 0, 0, 0};
};

IntroState intro;

// Texels per design unit of the digit pictures. A glyph 220 texels high drawn at scale 1 comes out
// 138 design units high, since draw_digit divides by this.
constexpr float kDigitScale = 220.0f / 138.0f;

// The slot must be one of the six that start at kIntroBandSlot, as it indexes `written`. The write
// number is read after the picture is set, so it is the number of this very write.
void store_picture(int32_t slot, const IntroPicture& p) {
    picture_slot_set(slot, p.pixels.data(), p.width, p.height);
    intro.written[slot - kIntroBandSlot] = picture_slot_write(slot);
}

void make_pictures() {
    constexpr int32_t kSide = kPictureSlotSide;
    store_picture(kIntroBandSlot, intro_make_band_picture(kSide, 97));
    store_picture(kIntroEmblemSlot, intro_make_emblem_picture(kSide, 304));
    store_picture(kIntroHexGlowSlot, intro_make_hex_glow_picture(kSide, 247));
    const float size      = intro_digit_glyph_size();
    const char  digits[3] = {'3', '2', '1'};
    bool        any       = false;
    for (int d = 0; d < 3; ++d) {
        std::vector<uint8_t> coverage;
        int32_t              gw = 0, gh = 0;
        // Cleared before the glyph is tried, so that a digit that fails when the pictures are made
        // again does not keep its old size and get drawn.
        intro.digit_w[d] = intro.digit_h[d] = 0;
        IntroPicture p;
        if (glyph_bitmap(kFontWide, size, uint32_t(digits[d]), &coverage, &gw, &gh)) {
            p = intro_make_digit_picture(coverage, gw, gh);
        }
        // A digit whose glyph cannot be made keeps no picture and draws nothing.
        if (p.width > 0) {
            store_picture(kIntroDigitSlot + d, p);
            intro.digit_w[d] = p.width;
            intro.digit_h[d] = p.height;
            any              = true;
        }
    }
    intro.digit_scale   = any ? kDigitScale : 0;
    // Set even when a digit failed: the missing glyph is accepted, not tried again because of this
    // flag on every drawn frame.
    intro.pictures_made = true;
}

bool pictures_still_there() {
    if (!intro.pictures_made) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        // A write number of 0 marks a slot that never received a picture. It is passed over, as
        // otherwise a digit without a glyph would have all the pictures made again each frame.
        if (intro.written[i] != 0 && picture_slot_write(kIntroBandSlot + i) != intro.written[i]) {
            return false;
        }
    }
    return true;
}

// The countdown's frame: 30 a second of the motion clock from 1.7 s after its first running pass.
float frame_now() {
    // The result is negative during the lead, so no track is drawn and no digit is due. With a
    // lead of 1.7 s and 30 frames a second, frame 11 comes about 2.07 s after the start.
    const double t = motion_clock() - intro.start_clock;
    return static_cast<float>((t - kIntroLeadSeconds) * kIntroFramesPerSecond);
}

// --- drawing
// ------------------------------------------------------------------------------------------------

struct Fit {
    float s      = 1;
    float offset = 0;
    float sx(float x) const { return x * s + offset; }
    float sy(float y) const { return y * s; }
};

// Height decides the scale and the width is centred. A 1920 x 1080 target gives s = 0.9 and an
// offset of 96, so design x 960 lands on 960. On a target narrower than 8:5 the offset is negative
// and the sides of the design fall outside.
Fit fit_for(float target_w, float target_h) {
    Fit f;
    f.s      = target_h / kDesignHeight;
    f.offset = (target_w - kDesignWidth * f.s) / 2;
    return f;
}

float radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// Draws an arc from 100 to 360 degrees, turned by `angle`, as 72 short straight lines. The open
// 100 degrees and the colour change along the arc are what make the turning visible.
void draw_ring(const Fit& fit, float x, float y, float scale, float angle, float alpha) {
    static const Stop kStops[] = {
        {0, {10, 20, 40, 0}},          {0.12, {18, 48, 86, 0.6}}, {0.3, {22, 198, 214, 1}},
        {0.62, {222, 216, 232, 0.92}}, {0.9, {64, 202, 216, 1}},  {1, {34, 190, 204, 1}},
    };
    constexpr int   kSegments = 72;
    constexpr float kSweep    = 260.0f;
    const float     r         = 132.0f * scale * fit.s;
    const float     cx        = fit.sx(x);
    const float     cy        = fit.sy(y);
    // The wide glow of the whole arc goes down first and the bright core second; in a single pass
    // each segment's glow would lie over the core of the one before.
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < kSegments; ++j) {
            const float from = 100.0f + float(j) * kSweep / kSegments;
            // The small overlap closes the gaps between segments.
            const float to  = std::min(360.0f, 100.0f + (float(j) + 1.08f) * kSweep / kSegments);
            const float mid = (from + to) / 2;
            // The divisor is a full circle while the arc covers 260 degrees, so u stays below
            // about 0.73 and the arc ends in a colour between the stops at 0.62 and 0.9.
            const Rgba  c   = ramp(kStops, 6, (mid - 100.0f) / 360.0f);
            const float a0  = radians(from + angle);
            const float a1  = radians(to + angle);
            const float x0 = cx + std::cos(a0) * r, y0 = cy + std::sin(a0) * r;
            const float x1 = cx + std::cos(a1) * r, y1 = cy + std::sin(a1) * r;
            if (pass == 0) {
                draw_glow_line(x0, y0, x1, y1, rgb_colour(0x28C8DC, float(0.16 * c.a) * alpha),
                               19.0f * scale * fit.s);
            } else {
                const PortColour colour = {float(c.r / 255), float(c.g / 255), float(c.b / 255),
                                           float(c.a) * alpha};
                draw_line(x0, y0, x1, y1, colour, 9.0f * scale * fit.s);
            }
        }
    }
    // Rotation is set back to zero so that what is drawn next starts unturned.
    draw_set_rotation(0, 0, 0);
}

void draw_hex_grid(const Fit& fit, float x, float y, float scale, float alpha) {
    // The pitches are those of hexagons with a radius of 34 (1.5 * 34 = 51 and the root of 3 times
    // 34 = 58.89). Drawing them with a radius of 32 leaves a narrow gap between cells, so
    // neighbours share no edge and each cell draws all six of its own.
    constexpr float kColumn  = 51.0f;
    constexpr float kRow     = 58.889725f;
    constexpr float kRadius  = 32.0f;
    // Corner of the 1187 x 764 box after scaling about its centre. The glow picture covers the
    // same box, which is why lines and glow stay in register at any scale.
    const float     origin_x = x - 593.5f * scale;
    const float     origin_y = y - 382.0f * scale;
    float           corner_x[6], corner_y[6];
    for (int k = 0; k < 6; ++k) {
        corner_x[k] = std::cos(radians(60.0f * float(k))) * kRadius;
        corner_y[k] = std::sin(radians(60.0f * float(k))) * kRadius;
    }
    const float thickness = 2.2f * scale * fit.s;
    for (int c = -1; kColumn * float(c) < 1221.0f; ++c) {
        for (int r = -1; kRow * float(r) < 798.0f; ++r) {
            const float px = kColumn * float(c);
            // Odd columns sit half a row lower, which makes the cells interlock. The test holds
            // for column -1 too, as its lowest bit is set.
            const float py = kRow * float(r) + ((c & 1) != 0 ? kRow / 2 : 0.0f);
            // The mask is taken once, at the cell's centre, so a cell has one even opacity. Cells
            // too faint to notice are left out, which saves their six lines.
            const float m  = intro_hex_mask(px, py) * alpha;
            if (m < 0.02f) {
                continue;
            }
            const PortColour colour = rgb_colour(0x0E1434, m * 0.5f);
            for (int k = 0; k < 6; ++k) {
                const int   n  = (k + 1) % 6;
                const float x0 = origin_x + (px + corner_x[k]) * scale;
                const float y0 = origin_y + (py + corner_y[k]) * scale;
                const float x1 = origin_x + (px + corner_x[n]) * scale;
                const float y1 = origin_y + (py + corner_y[n]) * scale;
                draw_line(fit.sx(x0), fit.sy(y0), fit.sx(x1), fit.sy(y1), colour, thickness);
            }
        }
    }
    draw_set_rotation(0, 0, 0);
}

// `digit` is 0 for the 3, 1 for the 2 and 2 for the 1, the order in which make_pictures fills the
// slots.
void draw_digit(const Fit& fit, int digit, const IntroTrack& track, float frame) {
    const float k = intro_channel_value(track, kIntroScaleX, frame);
    const float a = intro_channel_value(track, kIntroOpacity, frame);
    // The test on digit_scale also guards the divisions by it further down, as it is 0 when no
    // digit could be made.
    if (intro.digit_scale == 0 || a <= 0.002f || k <= 0.001f || intro.digit_w[digit] == 0) {
        return;
    }
    const float tint  = intro_channel_value(track, kIntroTint, frame);
    const float flash = intro_channel_value(track, kIntroFlash, frame);
    const auto  mix   = [&](float full) { return std::clamp((tint * full + flash) / 255.0f, 0.0f, 1.0f); };
    PortColour  colour{mix(219), mix(252), mix(249), 0};
    const float w      = float(intro.digit_w[digit]) * k / intro.digit_scale * fit.s;
    const float h      = float(intro.digit_h[digit]) * k / intro.digit_scale * fit.s;
    const float x      = intro_channel_value(track, kIntroX, frame);
    const float y      = intro_channel_value(track, kIntroY, frame);
    const float spread = intro_channel_value(track, kIntroSpread, frame);
    const int   slot   = kIntroDigitSlot + digit;
    // The sideways blur is nine copies spread evenly from -0.5 to 0.5 of the spread, so a spread
    // of 100 reaches 50 design units to each side. Each copy carries 1.6 / 9 of the opacity, about
    // 0.18 at full, so that they build up where they overlap.
    if (spread > 0.5f) {
        colour.a = std::min(1.0f, a) / 9.0f * 1.6f;
        for (int i = 0; i < 9; ++i) {
            const float move = (float(i) * 0.125f - 0.5f) * spread;
            draw_picture_slot(fit.sx(x + move) - w / 2, fit.sy(y) - h / 2, w, h, slot, colour, 0, false);
        }
    } else {
        colour.a = std::min(1.0f, a);
        draw_picture_slot(fit.sx(x) - w / 2, fit.sy(y) - h / 2, w, h, slot, colour, 0, false);
    }
}

const LayerDescriptor kIntroLayer = {
    "intro", 700,     0,      &layer_intro_active, nullptr, &layer_intro_draw, &layer_intro_message, nullptr,
    nullptr, nullptr, nullptr};
// Registration happens as a side effect of initialising this constant at start-up; nothing reads
// the value itself.
[[maybe_unused]] const bool kIntroLayerRegistered = register_layer(&kIntroLayer);

}  // namespace

// --- the table
// ----------------------------------------------------------------------------------------------

const IntroTrack* intro_tracks() {
    return table().tracks.data();
}

// The count may be left out by passing null. The keys of all tracks lie one after another, and a
// track's channel gives the start and length of its own run.
const IntroKey* intro_keys(int32_t* count) {
    const TrackTable& t = table();
    if (count != nullptr) {
        *count = static_cast<int32_t>(t.keys.size());
    }
    return t.keys.data();
}

float intro_channel_value(const IntroTrack& track, int32_t channel, float frame) {
    // A bad channel number and a channel without keys both answer 0, so callers can ask for any
    // channel of any track.
    if (channel < 0 || channel >= kIntroChannels || track.channel[channel].count == 0) {
        return 0;
    }
    // The key index is relative to this file's table, so the track has to be one of those
    // intro_tracks returns or a copy of one.
    const IntroKey* keys = table().keys.data() + track.channel[channel].first;
    const int       n    = track.channel[channel].count;
    if (frame <= float(keys[0].frame)) {
        return keys[0].value;
    }
    for (int k = 1; k < n; ++k) {
        if (frame <= float(keys[k].frame)) {
            // Never zero, because ChannelKeys::at keeps a single key per frame. For the band's
            // width, frame 12.5 lies halfway between the keys at 11 (0.043) and 14 (1) and gives
            // 0.5215.
            const float span = float(keys[k].frame - keys[k - 1].frame);
            const float u    = (frame - float(keys[k - 1].frame)) / span;
            return keys[k - 1].value + (keys[k].value - keys[k - 1].value) * u;
        }
    }
    return keys[n - 1].value;
}

// --- the pictures
// -------------------------------------------------------------------------------------------

float intro_hex_mask(float px, float py) {
    return static_cast<float>(hex_mask(px, py));
}

// Two soft ellipses in a 1670 x 424 box: a broad one whose flattening of 0.254 makes it just reach
// the box's edges, and a brighter core laid over it. At the very centre the alpha is 0.22 * 0.8 +
// 0.2 = 0.376.
IntroPicture intro_make_band_picture(int32_t width, int32_t height) {
    static const Stop kBase[] = {{0, {72, 148, 224, 0.22}},
                                 {0.25, {56, 116, 204, 0.14}},
                                 {0.6, {36, 72, 164, 0.06}},
                                 {1, {20, 40, 120, 0}}};
    return make_picture(width, height, 1670, 424, [](double bx, double by) {
        const double x = bx - 835, y = by - 212;
        Rgba         c = ramp(kBase, 4, std::sqrt(x * x + (y / 0.254) * (y / 0.254)) / 835);
        // The core's half height is 640 * 0.1 = 64, so rows beyond that cannot touch it and skip
        // the second square root.
        if (std::fabs(y) <= 64) {
            const double b = std::sqrt(x * x + (y / 0.1) * (y / 0.1)) / 640;
            if (b <= 1) {
                c = over(c, {130, 196, 255, 0.2 * (1 - b)});
            }
        }
        return c;
    });
}

IntroPicture intro_make_emblem_picture(int32_t width, int32_t height) {
    static const Stop kBase[] = {
        {0, {44, 112, 232, 0.7}}, {0.42, {32, 84, 206, 0.36}}, {1, {20, 40, 160, 0}}};
    static const Stop kDisc[] = {
        {0, {23, 79, 156, 0.92}}, {0.7, {15, 54, 112, 0.92}}, {1, {10, 37, 82, 0.92}}};
    // The disc's edge and its rim are smoothed over this many design units (about a texel and a half).
    constexpr double kEdge = 1.6666666;
    return make_picture(width, height, 640, 507, [](double x, double y) {
        const double dx = x - 320, dy = y - 253.5;
        // Stretches the height so that the outer glow fades to nothing on the ellipse that touches
        // all four sides of the box; the disc and its rim use the unstretched distance and stay
        // round.
        const double ey       = dy * 320 / 253.5;
        Rgba         c        = ramp(kBase, 3, std::sqrt(dx * dx + ey * ey) / 320);
        const double w        = std::sqrt(dx * dx + dy * dy);
        // Coverage is 0.5 exactly on the disc's radius of 112 and runs from 1 to 0 across kEdge
        // units, about 111.17 to 112.83, which smooths the edge.
        const double coverage = std::clamp((112 - w) / kEdge + 0.5, 0.0, 1.0);
        if (coverage > 0) {
            // The shading is centred 10 right of and 14.5 below the disc's own centre, so the
            // lightest part sits off the middle.
            const double cx = x - 330, cy = y - 268;
            Rgba         d = ramp(kDisc, 3, std::sqrt(cx * cx + cy * cy) / 125);
            // Replaces the ramp's alpha, which is 0.92 at every stop, with the same value times
            // the coverage.
            d.a            = 0.92 * coverage;
            c              = over(c, d);
        }
        // Full strength within one unit either side of the radius, then down to 0 at about 2.67
        // units away.
        const double rim = std::clamp(1 - (std::fabs(w - 112) - 1) / kEdge, 0.0, 1.0);
        if (rim > 0) {
            c = over(c, {70, 150, 255, 0.35 * rim});
        }
        return c;
    });
}

IntroPicture intro_make_hex_glow_picture(int32_t width, int32_t height) {
    return make_picture(width, height, 1187, 764, [](double x, double y) {
        // The colour is the same in every texel, clear ones included, and just the alpha follows
        // the mask, up to 0.1. Smoothing between texels then cannot bring in a dark fringe.
        return Rgba{92, 108, 196, std::min(1.0, 0.1 * hex_mask(x, y))};
    });
}

// Makes a white picture whose alpha holds the glyph and its halo; the colour is given at draw
// time, which is how one picture serves both the tint and the flash. Coverage too short for the
// stated size gives the default picture, which make_pictures treats as no digit.
IntroPicture intro_make_digit_picture(const std::vector<uint8_t>& coverage, int32_t gw, int32_t gh) {
    IntroPicture p;
    if (gw <= 0 || gh <= 0 || coverage.size() < size_t(gw) * size_t(gh)) {
        return p;
    }
    // Leaves 48 texels on each side when the slot has room. The halo reaches 3 * 9 = 27 texels
    // out, so it ends before the picture does.
    constexpr int32_t kMargin = 96;
    p.width                   = std::min(gw + kMargin, kPictureSlotSide);
    p.height                  = std::min(gh + kMargin, kPictureSlotSide);
    // Centred; a glyph larger than the picture (any font may be named the wide one) is cut at its edges.
    const int32_t      left = (p.width - gw) / 2;
    const int32_t      top  = (p.height - gh) / 2;
    std::vector<float> cover(size_t(p.width) * size_t(p.height), 0.0f);
    for (int32_t j = 0; j < p.height; ++j) {
        const int32_t gy = j - top;
        if (gy < 0 || gy >= gh) {
            continue;
        }
        for (int32_t i = 0; i < p.width; ++i) {
            const int32_t gx = i - left;
            if (gx >= 0 && gx < gw) {
                cover[size_t(j) * size_t(p.width) + size_t(i)] =
                    coverage[size_t(gy) * size_t(gw) + size_t(gx)] / 255.0f;
            }
        }
    }
    std::vector<float> halo = cover;
    // Three rounds of a box filter in both directions come close to a Gaussian, which hides the
    // square shape a single round would leave.
    for (int pass = 0; pass < 3; ++pass) {
        box_pass(halo, p.width, p.height, true);
        box_pass(halo, p.width, p.height, false);
    }
    p.pixels.assign(size_t(p.width) * size_t(p.height) * 4, 255);
    for (size_t t = 0; t < cover.size(); ++t) {
        // Taking the larger of the two keeps the glyph's own edge crisp, with the halo showing
        // just outside it. The halo is raised by 1.3 and capped at 1.
        const float a       = std::clamp(std::max(cover[t], std::min(1.0f, 1.3f * halo[t])), 0.0f, 1.0f);
        p.pixels[t * 4 + 3] = to_byte(double(a) * 255);
    }
    return p;
}

// Measures a 3 at a trial size and scales in proportion so that it comes out 220 texels high: a
// height of 200 at size 300 gives 330. The other digits use the same size. If the 3 cannot be
// measured, the trial size is used as it is.
float intro_digit_glyph_size() {
    constexpr float      kMeasure = 300.0f;
    std::vector<uint8_t> coverage;
    int32_t              w = 0, h = 0;
    if (!glyph_bitmap(kFontWide, kMeasure, uint32_t('3'), &coverage, &w, &h) || h <= 0) {
        return kMeasure;
    }
    return 220.0f / float(h) * kMeasure;
}

// --- the countdown
// ------------------------------------------------------------------------------------------

IntroLaunch intro_launch;

// Called for each match before its first pass. A countdown is given to a skirmish started from the
// front or to a match made in a room, but never to a replay or a restored game. Pictures from an
// earlier match are kept.
void intro_arm() {
    intro.holding        = false;
    intro.digits_sounded = 0;
    const bool skirmish  = intro_launch.skirmish_from_front && !multiplayer_game && !is_observe_making();
    const bool room      = seat_match_made() && multiplayer_game;
    if ((!skirmish && !room) || replay_playing || is_restoring_saved_game()) {
        // The game's set-up has already put the picture's transition values at rest, or prepared the reveal
        // a tool asked for (motion_prepare_intro at the placed view); doing it again would cut that reveal.
        intro.state = kStateNone;
        return;
    }
    // Armed but not yet running: the clock starts with the first intro_frame, so time spent
    // between here and there does not eat into the countdown.
    intro.state = kStateArmed;
    motion_clear();
    motion_hold();
    front_log("intro: %s, held for its countdown", room ? "a room's match" : "a skirmish");
}

// One step of the countdown, with the answer whether the game must still be held. It returns true
// from the first pass up to the release and false afterwards, even while the last frames are still
// being drawn.
bool intro_frame() {
    if (intro.state == kStateNone) {
        return false;
    }
    // Falls through on purpose: the pass that starts the countdown also runs the checks below,
    // with t close to 0.
    if (intro.state == kStateArmed) {
        intro.state       = kStateRunning;
        intro.start_ticks = motion_ticks_now();
        intro.start_clock = motion_clock();
        intro.holding     = true;
        motion_intro_start();
    }
    if (motion_present_request != nullptr) {
        motion_present_request();
    }
    const double t     = motion_clock() - intro.start_clock;
    const float  frame = frame_now();
    // Raised on every pass from the first second until the end, so whoever listens must accept it
    // repeatedly.
    if (t >= 1.0) {
        countdown_past_its_first_second.raise({});
    }
    const IntroTrack* tracks = intro_tracks();
    // Counts the digits whose first frame has come, testing the latest first. If one pass goes
    // from frame 10 to frame 45, due goes from 0 to 2 and a single tick is raised.
    const int32_t     due    = frame >= float(tracks[9].first_frame)   ? 3
                               : frame >= float(tracks[8].first_frame) ? 2
                               : frame >= float(tracks[7].first_frame) ? 1
                                                                       : 0;
    // One tick per digit, however many thresholds a slow pass crossed.
    if (due > intro.digits_sounded) {
        intro.digits_sounded = due;
        countdown_ticked.raise({kTickSound});
    }
    // Stands before the end test, so even a pass slow enough to jump beyond both frames releases
    // the game and corrects the results' time.
    if (intro.holding && frame >= kIntroReleaseFrame) {
        intro.holding       = false;
        const uint64_t now  = motion_ticks_now();
        // Ticks are unsigned nanoseconds; the comparison keeps a start later than now from
        // wrapping round to a huge pause. A hold of 5.4 s is taken off as 5 and one of 5.5 s as 6.
        const uint64_t held = now > intro.start_ticks ? now - intro.start_ticks : 0;
        // Real seconds, rounded half up: the slow factor stretches the countdown, and the results' clock
        // counts real time.
        subtract_paused_seconds(static_cast<uint32_t>((held + 500'000'000u) / 1'000'000'000u));
        front_log("intro: the game goes after %.2f s", t);
    }
    if (frame >= kIntroEndFrame) {
        intro.state = kStateNone;
    }
    return intro.holding;
}

bool layer_intro_active() {
    return intro.state != kStateNone;
}

bool layer_intro_draw(uint32_t window_w, uint32_t window_h, float, float, float, float) {
    if (intro.state == kStateNone) {
        return false;
    }
    // While armed there is no start time yet, so a frame number would mean nothing and nothing is
    // painted.
    if (intro.state == kStateArmed) {
        return true;
    }
    // Checked before the frame number, so the pictures are made during the lead, while no track is
    // visible yet.
    if (!pictures_still_there()) {
        make_pictures();
    }
    const float frame = frame_now();
    if (frame >= 0 && frame < kIntroEndFrame) {
        intro_draw_tracks(frame, float(window_w), float(window_h));
    }
    return true;
}

// Answers true for input messages while the countdown is armed or holding the game. After the
// release it answers false, so input goes through while the last frames still play.
bool layer_intro_message(uint32_t message, uint64_t, int64_t lparam) {
    if (intro.state == kStateNone || (intro.state == kStateRunning && !intro.holding)) {
        return false;
    }
    return is_input_message(message, lparam);
}

// Paints one moment of the table for any target size. It makes no pictures itself, so those must
// already be in their slots.
void intro_draw_tracks(float frame, float target_w, float target_h) {
    const Fit         fit    = fit_for(target_w, target_h);
    const IntroTrack* tracks = intro_tracks();
    for (int r = 0; r < kIntroTracks; ++r) {
        const IntroTrack& track = tracks[r];
        if (frame < float(track.first_frame) || frame > float(track.last_frame)) {
            continue;
        }
        const float a = std::min(1.0f, intro_channel_value(track, kIntroOpacity, frame));
        if (a <= 0.002f) {
            continue;
        }
        if (track.kind == kIntroVeil) {
            draw_fill_rect(0, 0, target_w, target_h, {0, 0, 0, a}, 0);
            continue;
        }
        const float x  = intro_channel_value(track, kIntroX, frame);
        const float y  = intro_channel_value(track, kIntroY, frame);
        const float sx = intro_channel_value(track, kIntroScaleX, frame);
        const float sy = intro_channel_value(track, kIntroScaleY, frame);
        if (std::fabs(sx) < 0.001f || std::fabs(sy) < 0.001f) {
            continue;
        }
        switch (track.kind) {
            case kIntroBand:
            case kIntroHexGrid:
            case kIntroEmblem: {
                const int32_t slot   = track.kind == kIntroBand      ? kIntroBandSlot
                                       : track.kind == kIntroHexGrid ? kIntroHexGlowSlot
                                                                     : kIntroEmblemSlot;
                const float   base_w = track.kind == kIntroBand      ? 1670.0f
                                       : track.kind == kIntroHexGrid ? 1187.0f
                                                                     : 640.0f;
                const float   base_h = track.kind == kIntroBand      ? 424.0f
                                       : track.kind == kIntroHexGrid ? 764.0f
                                                                     : 507.0f;
                // Sizes are in design units and the scale works about the centre, hence the half
                // width and half height taken off below.
                const float   w      = fit.s * sx * base_w;
                const float   h      = fit.s * sy * base_h;
                draw_picture_slot(fit.sx(x) - w / 2, fit.sy(y) - h / 2, w, h, slot, {1, 1, 1, a}, 0, false);
                // The lines go over the glow just drawn and take the same centre, scale and
                // opacity.
                if (track.kind == kIntroHexGrid) {
                    draw_hex_grid(fit, x, y, sx, a);
                }
                break;
            }
            case kIntroRing:
                draw_ring(fit, x, y, sx, intro_channel_value(track, kIntroAngle, frame), a);
                break;
            case kIntroDigit3:
            case kIntroDigit2:
            case kIntroDigit1:
                // Relies on the three digit kinds being numbered in a row, 3 first, to turn the
                // kind into the index 0 to 2.
                draw_digit(fit, track.kind - kIntroDigit3, track, frame);
                break;
            default:
                break;
        }
    }
}

int32_t intro_state() {
    return intro.state;
}
int32_t intro_digits_sounded() {
    return intro.digits_sounded;
}
bool intro_holding() {
    return intro.holding;
}
bool intro_pictures_made() {
    return intro.pictures_made;
}
float intro_digit_scale() {
    return intro.digit_scale;
}

// Drops the write numbers and sizes together with the state, so the next running draw makes the
// pictures again; the track table is kept.
void intro_reset() {
    intro = IntroState{};
}
