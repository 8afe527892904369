/*
 * Draws a scene list in full colour on the CPU and prepares what that drawing needs.
 * FullColourPrep turns the palette, the remap tables and the fog tables into packed colours,
 * matrices and a small record for each primitive. The layout and fill functions append those
 * records, the looks and the area values to the scene's frame buffer. run_reference_full_scene
 * ties the steps together and hands the planned passes to a sink that picks the full-colour or the
 * 8-bit routine. A sample carries its 8-bit index beside its RGB colour throughout, because the
 * index rule decides whether most primitives touched the pixel.
 */
#include "port/scene/port_full_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/base/port_settings.h"
#include "port/looks/port_colour_fit.h"
#include "port/looks/port_player_colours.h"
#include "port/scene/port_scene_bytes.h"
#include "port/svc/svc_control.h"

// Red goes to the low byte and the top byte is always 255. Adding a half before the cast rounds to
// the nearest step: 0.5 gives 127.5 + 0.5 = 128. The clamp has to come first, as a value above 1
// would spill into the next channel and a negative one can't be cast to unsigned.
uint32_t pack_full_colour(float red, float green, float blue) {
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return channel(red) | channel(green) << 8 | channel(blue) << 16 | 0xFFu << 24;
}

// Fits one multiplier to each channel by least squares through the origin: the sum of before times
// after, divided by the sum of before squared. A table that sends each colour to one half as
// bright gives 0.5 in all three channels. Index 0 takes no part in the fit.
void remap_channel_factors(const uint8_t* palette, const uint8_t table[256], float out[3]) {
    for (int c = 0; c < 3; ++c) {
        double xy = 0;
        double xx = 0;
        for (int i = 1; i < 256; ++i) {
            const double x = palette[4 * i + c] / 255.0;
            const double y = palette[4 * table[i] + c] / 255.0;
            xy += x * y;
            xx += x * x;
        }
        // A channel that is zero in the whole palette has nothing to fit, so it gets 1 and stays
        // unchanged instead of dividing by zero.
        out[c] = xx <= 1e-9 ? 1.0f : static_cast<float>(std::max(0.0, xy / xx));
    }
}

namespace {

void fog_rows_into(const ColourMatrixRows rows[kFogLevels], float out[32][3][4]) {
    for (int level = 0; level < kFogLevels; ++level) {
        std::memcpy(out[level], rows[level].row, sizeof out[level]);
    }
}

// Fills all levels with the same identity rows, so that mixing two neighbouring levels leaves a
// colour as it was until a real fit replaces them.
void identity_fog(float out[32][3][4]) {
    ColourMatrixRows rows[kFogLevels];
    for (ColourMatrixRows& r : rows) {
        r = matrix_rows_with_strength(identity_colour_matrix(), 1.0f);
    }
    fog_rows_into(rows, out);
}

// A table lies inside the blob with `bytes` after its offset.
bool table_inside(const PortSceneList& list, int32_t table, int64_t bytes) {
    // The sum is made in 64 bits, since an offset near the top of int32_t plus 8192 would
    // overflow. A negative offset or a list without tables fails here, so callers can use the
    // table at once when this returns true.
    return table >= 0 && list.tables != nullptr && int64_t{table} + bytes <= int64_t{list.tablesSize};
}

}  // namespace

// Starts usable before any list has been seen: the fog matrices change nothing, and the colours
// other than index 0 weigh the same until a tileset's mini-tiles are counted.
FullColourPrep::FullColourPrep() {
    identity_fog(fog_.gFogSprite);
    identity_fog(fog_.gFogTerrain);
    for (int i = 0; i < 256; ++i) {
        terrain_weights_[i] = i == 0 ? 0.0 : 1.0;
    }
}

// Has to run before the parameters, the fog and the extras are used for this list. `palette` must
// hold 1024 bytes, four to an entry. The caches are keyed by table offsets, which mean something
// only within one blob, hence the comparison with the list's ring serial. The palette is compared
// by content, so one rewritten in place is noticed too.
void FullColourPrep::prepare(const PortSceneList& list, const uint8_t* palette) {
    // 1. A new palette (a fade, say) or a new table blob makes every cached answer and the fog fit stale.
    if (palette_.size() != 1024 || std::memcmp(palette_.data(), palette, 1024) != 0 ||
        ring_serial_ != list.ringSerial) {
        palette_.assign(palette, palette + 1024);
        ring_serial_ = list.ringSerial;
        remap_flags_.clear();
        factors_.clear();
        // No offset accepted by table_inside is negative, so -1 can't match and the next fog
        // primitive is fitted again.
        fog_table_ = -1;
    }
    // 2. The palette and each slot's team colours through it.
    for (int i = 0; i < 256; ++i) {
        // The palette's fourth byte is dropped and replaced with 255. Bytes 16, 32, 48 become
        // 0xFF302010.
        params_.gPal[i] = palette[4 * i] | palette[4 * i + 1] << 8 | palette[4 * i + 2] << 16 | 0xFFu << 24;
    }
    // The smaller of the two counts keeps the writes inside gShade. Each slot owns eight words, so
    // slot 3 fills words 24 to 31.
    const int slots = std::min(player_colour_slot_count(), kFullShadeSlots);
    for (int slot = 0; slot < slots; ++slot) {
        float team[8][3];
        slot_team_colours(slot, palette, team);
        for (int k = 0; k < 8; ++k) {
            params_.gShade[slot * 8 + k] = pack_full_colour(team[k][0], team[k][1], team[k][2]);
        }
    }
    // 3. The terrain's fog weighs each colour by how often the tileset's mini-tiles show it.
    if (list.tilesetSerial != tileset_serial_ && list.minitiles != nullptr && list.minitileCount > 0) {
        // The serial is stored only when mini-tiles came with the list. A list without them leaves
        // it alone, and the count is made as soon as they appear.
        tileset_serial_ = list.tilesetSerial;
        terrain_fog_weights(list.minitiles, list.minitileCount, terrain_weights_);
        // The terrain matrices depend on these weights, so even an unchanged fog table must be
        // fitted again.
        fog_table_ = -1;
    }
    // 4. The fog's colour matrices, fitted to the first fog's 32 tables.
    const PortScenePrim* prims = list.prims;
    // Looks for the first fog primitive whose 32 tables of 256 bytes (8192 in all) lie inside the
    // blob. Fogs with an unusable table are passed over, and if none is usable the earlier
    // matrices stay.
    for (uint32_t i = 0; prims != nullptr && i < list.primCount; ++i) {
        if ((prims[i].kind & 0xFF) != kScenePrimFog || !table_inside(list, prims[i].table, 8192)) {
            continue;
        }
        // The fit is kept for as long as the offset stays the same. That is sound only because a
        // new palette, blob or tileset resets fog_table_ above.
        if (prims[i].table != fog_table_) {
            fog_table_ = prims[i].table;
            ++fog_fits_;
            double sprite_weights[256];
            sprite_fog_weights(sprite_weights);
            ColourMatrixRows rows[kFogLevels];
            const uint8_t*   shading = list.tables + prims[i].table;
            // The same tables are fitted twice with different weights, since sprites and terrain
            // use the palette in different proportions. fogged picks between the two results by
            // the sample's sprite flag.
            fit_fog_matrices(palette, shading, sprite_weights, true, 1.0f, rows);
            fog_rows_into(rows, fog_.gFogSprite);
            fit_fog_matrices(palette, shading, terrain_weights_, true, 1.0f, rows);
            fog_rows_into(rows, fog_.gFogTerrain);
        }
        // fog_ holds a single pair of matrix sets, so one fit serves every fog primitive of the
        // list.
        break;
    }
    // 5. The extras of each primitive.
    extras_.assign(list.primCount, FullPrimExtra{});
    // Extras run parallel to the primitives, one for each index, and full_prim finds them by
    // primitive number. A primitive of another kind, or with a table outside the blob, keeps the
    // default values.
    for (uint32_t i = 0; prims != nullptr && i < list.primCount; ++i) {
        const PortScenePrim& p    = prims[i];
        const uint32_t       kind = p.kind & 0xFF;
        FullPrimExtra&       e    = extras_[i];
        if ((kind == kScenePrimFrame || kind == kScenePrimCloak) && table_inside(list, p.table, 256)) {
            // Without a slot list every primitive counts as slot 0.
            const int slot = list.colourSlots != nullptr ? list.colourSlots[i] : 0;
            auto      key  = std::make_pair(p.table, slot);
            auto      it   = remap_flags_.find(key);
            if (it == remap_flags_.end()) {
                uint8_t ramp[8];
                get_slot_colour_ramp(slot, ramp);
                // Entries 8 to 15 of the table are where a player's colours go. If they equal the
                // slot's own ramp, the table recolours in the standard way, and full_prim may take
                // exact team colours from gShade instead of their palette neighbours.
                it = remap_flags_.emplace(key, std::memcmp(list.tables + p.table + 8, ramp, 8) == 0).first;
            }
            // The slot shares a word with the flag and is read back with & 0xFF, so a slot must
            // fit in the low byte.
            e.slot = static_cast<uint32_t>(slot) | (it->second ? kFullStandardRemap : 0);
            if (kind == kScenePrimFrame && list.lookWords != nullptr) {
                e.look_word = list.lookWords[i];
            }
        } else if ((kind == kScenePrimShadow || kind == kScenePrimRecolour) &&
                   table_inside(list, p.table, 256)) {
            // The factors depend on the table and the palette alone. The offset is therefore key
            // enough, and a palette change empties the map.
            auto it = factors_.find(p.table);
            if (it == factors_.end()) {
                std::array<float, 3> f{};
                remap_channel_factors(palette, list.tables + p.table, f.data());
                it = factors_.emplace(p.table, f).first;
            }
            std::copy(it->second.begin(), it->second.end(), e.factor);
        }
    }
}

// --- the switch ----------------------------------------------------------------------------------------

namespace {

float full_colour_switch = -1;  // -1 until the setting is read

// Reads the setting at first use and returns a reference, so the setter and the tunable change the
// same variable. Only a setting that is found and equals 0 switches full colour off; a missing one
// leaves it on. The stored value must not go below 0, since that means "not read yet" and the
// setting would be read over it.
float& switch_value() {
    if (full_colour_switch < 0) {
        double setting = 1;
        full_colour_switch =
            settings_get_number("vantrell", "fullColour", setting) && setting == 0 ? 0.0f : 1.0f;
    }
    return full_colour_switch;
}

}  // namespace

float full_colour_value() {
    return switch_value();
}

bool full_colour_on() {
    // The value is a float that a tunable can place between the ends, so it is cut at the middle:
    // 0.3 counts as off, 0.5 as on.
    return switch_value() >= 0.5f;
}

void set_full_colour(bool on) {
    switch_value() = on ? 1.0f : 0.0f;
}

// Later calls do nothing. The tunable receives the address of the switch, which has static storage
// and so stays valid, and asking for that address reads the setting first.
void register_full_colour_tunable() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    register_tunable(
        {"colour.full", 0, 1, 1,
         "the map in full colour (1): the players' colours in RGB, the fog, shadows and translucency blended "
         "as colours; 0 draws it as the original does, to the pixel. GPU scene only",
         &switch_value()});
}

// --- the full-colour run
// ---------------------------------------------------------------------------------------

namespace {

// One look's record, with look n at (n - 1) * 1152 and look 0 meaning none. As read below, it
// starts with 256 level bytes, then zone 0's ramp at 256 (six colours of 16 bytes) and single
// values from 352. The zone bytes lie at 544, three more ramps of 96 bytes at 800, and four zone
// entries of 16 bytes at 1088, which end at 1152. An offset changed here has to change wherever
// the records are written.
constexpr uint64_t kLookRecordBytes = 1152;

// Gives the next multiple of 16: 32 stays 32 and 33 becomes 48.
uint32_t round_up16(uint32_t value) {
    return (value + 15) & ~15u;
}

struct Rgb {
    float r, g, b;
};

// The inverse of the packing for the three colours only. The top byte is ignored, so this serves
// palette words and map words alike, though they keep different things there.
Rgb unpack(uint32_t word) {
    return Rgb{static_cast<float>(word & 0xFF) / 255.0f, static_cast<float>((word >> 8) & 0xFF) / 255.0f,
               static_cast<float>((word >> 16) & 0xFF) / 255.0f};
}

float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

Rgb clamped(Rgb c) {
    return Rgb{clamp01(c.r), clamp01(c.g), clamp01(c.b)};
}

// Unlike pack_full_colour, the top byte holds the sample's sprite flag, which cs_scene_full takes
// back with a shift by 24 in a later pass. Colours are therefore rounded to 8 bits between passes.
uint32_t pack_sample(Rgb c, uint32_t sprite) {
    auto channel = [](float v) { return static_cast<uint32_t>(clamp01(v) * 255.0f + 0.5f); };
    return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16 | sprite << 24;
}

Rgb palette_colour(const FullParams& f, uint32_t index) {
    return unpack(f.gPal[index & 0xFF]);
}

// A slot beyond the shade table gives black instead of reading past it, and k wraps within the
// slot's eight shades.
Rgb team_colour(const FullParams& f, uint32_t slot, uint32_t k) {
    return slot < static_cast<uint32_t>(kFullShadeSlots) ? unpack(f.gShade[slot * 8 + (k & 7)])
                                                         : Rgb{0, 0, 0};
}

// Copies the 32 bytes of primitive n out of the buffer. A number past the end gives an all-zero
// primitive. The offset is made in 64 bits so that a large n can't wrap back into range.
PortScenePrim prim_of(const SceneBuffers& b, uint32_t n) {
    PortScenePrim p{};
    if (uint64_t{n} * 32 + 32 <= b.prims.size()) {
        std::memcpy(&p, b.prims.data() + uint64_t{n} * 32, 32);
    }
    return p;
}

// The fog over a colour: the level interpolated from the cell's four corners as floats, the colour put
// through the matrices of the two levels around it, mixed.
Rgb fogged(const SceneParams& s, const SceneBuffers& b, const FogParams& fog, const PortScenePrim& p,
           int32_t sx, int32_t sy, Rgb c, uint32_t sprite) {
    // For a fog primitive x and y aren't a position: x is the offset of its level grid behind
    // gBytesAt, and y is the grid's pitch. One grid byte stands for a corner of an 8 by 8 pixel
    // cell. Pixel (20, 9) lies in column 2 of row 1, so it reads at x + pitch + 2.
    const uint64_t pitch = static_cast<uint32_t>(p.y);
    const uint64_t at    = uint64_t{s.gBytesAt} + static_cast<uint32_t>(p.x) +
                        static_cast<uint64_t>(sy / 8) * pitch + static_cast<uint64_t>(sx / 8);
    const float A     = static_cast<float>(byte_at(b.frame, at));
    const float B     = static_cast<float>(byte_at(b.frame, at + 1));
    const float C     = static_cast<float>(byte_at(b.frame, at + pitch));
    const float D     = static_cast<float>(byte_at(b.frame, at + pitch + 1));
    // Down the cell the weight runs from 0 to 7/8, but across it from 1/8 to 1. With 10 at both
    // left corners and 18 at both right ones, the fourth pixel has tx 4/8 and gets level 14.
    const float ty    = static_cast<float>(sy % 8) / 8.0f;
    const float tx    = static_cast<float>(sx % 8 + 1) / 8.0f;
    const float left  = A + (C - A) * ty;
    const float right = B + (D - B) * ty;
    const float level = left + (right - left) * tx;
    // Full light returns the colour untouched, which also skips the small error a fitted matrix
    // would bring in. Level 0 and below is plain black.
    if (level >= 31.0f) {
        return c;
    }
    if (level <= 0.0f) {
        return Rgb{0, 0, 0};
    }
    // The cap at 30 keeps i + 1 inside the 32 matrices. Level 14.25 gives i = 14 and f = 0.25, so
    // three quarters of matrix 14 and one quarter of matrix 15.
    const int   i         = std::min(static_cast<int>(std::floor(level)), 30);
    const float f         = level - static_cast<float>(i);
    const float(*m)[3][4] = sprite != 0 ? fog.gFogSprite : fog.gFogTerrain;
    float out[3];
    for (int r = 0; r < 3; ++r) {
        float row[3];
        for (int k = 0; k < 3; ++k) {
            row[k] = m[i][r][k] + (m[i + 1][r][k] - m[i][r][k]) * f;
        }
        // Only the first three columns of a matrix row are used; the fourth is not read here.
        out[r] = clamp01(c.r * row[0] + c.g * row[1] + c.b * row[2]);
    }
    return Rgb{out[0], out[1], out[2]};
}

// --- the look effects and script areas of the full-colour pass
// ----------------------------------------------

constexpr float kPi = 3.14159265358979f;

// The 4 x 4 ordered dither's threshold at a map pixel.
float bayer_threshold(uint32_t x, uint32_t y) {
    static const int kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    // The half step puts the thresholds between 1/32 and 31/32. With floor(v * steps + threshold),
    // 0 then stays 0 and 1 stays the top step, and only values between are dithered. Callers pass
    // map coordinates, so the pattern moves with the map when it scrolls.
    return (static_cast<float>(kBayer[(x & 3) + (y & 3) * 4]) + 0.5f) / 16.0f;
}

float clampf(float v, float lo = 0.0f, float hi = 1.0f) {
    return std::min(std::max(v, lo), hi);
}

struct V2 {
    float x, y;
};
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
V2 operator*(V2 a, float k) {
    return {a.x * k, a.y * k};
}
float dot2(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
float len2(V2 a) {
    return std::sqrt(dot2(a, a));
}

// Takes red from bits 16 to 23, the opposite order to unpack, so the two can't be exchanged:
// 0xFF8000 is orange here.
Rgb hex_colour(uint32_t rgb) {
    return Rgb{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
               static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f};
}

Rgb mix_rgb(Rgb a, Rgb b, float t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The area values of one area: floats, and integers kept as their bits.
struct AreaValues {
    const std::vector<uint8_t>& frame;
    uint64_t                    at;
    float                       f(uint32_t offset) const { return float_at(frame, at + offset); }
    int32_t  i(uint32_t offset) const { return static_cast<int32_t>(word_at(frame, at + offset)); }
    uint32_t u(uint32_t offset) const { return word_at(frame, at + offset); }
};

// Gives 1 at a reveal's centre and 0 from its radius outwards, with d the distance as a share of
// the radius. Kind 1 falls in a straight line, kind 2 stays full to 0.55 and then drops as a
// square, and other kinds follow a smooth step. At d = 0.775 they give 0.225, 0.25 and about 0.13.
float reveal_falloff(float d, int32_t kind) {
    if (d >= 1.0f) {
        return 0.0f;
    }
    if (d <= 0.0f) {
        return 1.0f;
    }
    if (kind == 1) {
        return 1.0f - d;
    }
    if (kind == 2) {
        if (d < 0.55f) {
            return 1.0f;
        }
        const float k = 1.0f - (d - 0.55f) / 0.45f;
        return k * k;
    }
    const float u = 1.0f - d;
    return u * u * (3.0f - 2.0f * u);
}

// A script area over one sample at map pixel p (kind 14).
Rgb area_colour(const AreaValues& v, V2 p, float step, Rgb c) {
    // Each shape yields two measures: sd, the distance to its outline (negative inside), and
    // along, the position on that outline in pixels. Reveals, ripples and the pulse then set the
    // opacity A, while fill and edge set the strength from sd. The two multiplied are the final
    // mix.
    const int32_t shape  = v.i(0);
    const Rgb     colour = hex_colour(v.u(4));
    const float   fill   = v.f(8);
    const V2      a{v.f(28), v.f(32)};
    const float   radius = v.f(36);
    // This shape is only a disc that fades in a straight line from `fill` at the centre to nothing
    // at the radius. It leaves before the reveals, ripples and edge. The floor of 1 on the radius
    // avoids dividing by zero.
    if (shape == 5) {
        const float k = fill * clampf(1.0f - len2(p - a) / std::max(radius, 1.0f));
        return k > 0.004f ? mix_rgb(c, colour, k) : c;
    }
    // Negative counts become 0, since the counts also place the arrays below and a negative one
    // would move them backwards.
    const int32_t  reveals   = std::max(v.i(60), 0);
    const int32_t  points    = std::max(v.i(64), 0);
    const int32_t  ripples   = std::max(v.i(84), 0);
    // Three arrays follow the 132 bytes of fixed values: reveals and points of 8 bytes each, then
    // ripples of 16. With 2 reveals and 4 points, the points start at 148 and the ripples at 180.
    const uint32_t reveal_at = 132;
    const uint32_t poly_at   = reveal_at + 8 * static_cast<uint32_t>(reveals);
    const uint32_t ripple_at = poly_at + 8 * static_cast<uint32_t>(points);
    float          sd        = 0;
    float          along     = 0;
    if (shape == 0 || shape == 1) {
        const V2 d = p - a;
        // Adding pi makes the angle run from 0 to a full turn, and multiplying by the radius turns
        // it into arc length, so that dashes and ripples are measured in pixels as on the other
        // shapes.
        along      = (std::atan2(d.y, d.x) + kPi) * std::max(radius, 1.0f);
        sd         = len2(d) - radius;
    } else if (shape == 2) {
        // For this shape `a` is a corner, with width and height after it. q tells how far the
        // point lies beyond the half size on each axis, negative while inside.
        const V2 half{radius / 2, v.f(40) / 2};
        const V2 centre = a + half;
        const V2 q{std::fabs(p.x - centre.x) - half.x, std::fabs(p.y - centre.y) - half.y};
        along = p.x + p.y;
        // Outside, the first term is the distance to the nearest side or corner; inside, the
        // second is the distance to the nearest side, negated. With half sizes 10 and 5 and a
        // point 3 and 1 from the centre, q is (-7, -4) and sd is -4.
        sd    = len2(V2{std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) + std::min(std::max(q.x, q.y), 0.0f);
    } else if (shape == 4) {
        const V2    b{v.f(40), v.f(44)};
        const V2    ab = b - a;
        // The nearest point on the segment, held between its ends by the clamp. The small floor
        // covers a segment whose two ends coincide.
        const float u  = clampf(dot2(p - a, ab) / std::max(dot2(ab, ab), 1e-6f));
        along          = u * len2(ab);
        sd             = len2(p - (a + ab * u));
    } else if (shape == 3 && points >= 2) {
        bool  inside = false;
        float best   = 1e30f;
        float around = 0;
        for (int32_t k = 0; k < points; ++k) {
            const V2      e0{v.f(poly_at + 8 * static_cast<uint32_t>(k)),
                        v.f(poly_at + 8 * static_cast<uint32_t>(k) + 4)};
            const int32_t next = (k + 1) % points;
            const V2      e1{v.f(poly_at + 8 * static_cast<uint32_t>(next)),
                        v.f(poly_at + 8 * static_cast<uint32_t>(next) + 4)};
            // Even-odd test: each edge crossed by a ray to the right flips `inside`. The first
            // comparison must stay in front, as it passes only edges with two different y values
            // and so keeps the division from meeting zero.
            if ((e0.y > p.y) != (e1.y > p.y) && p.x < (e1.x - e0.x) * (p.y - e0.y) / (e1.y - e0.y) + e0.x) {
                inside = !inside;
            }
            const V2    edge = e1 - e0;
            const float l    = len2(edge);
            const float u    = clampf(dot2(p - e0, edge) / std::max(dot2(edge, edge), 1e-6f));
            const float d    = len2(p - (e0 + edge * u));
            if (d < best) {
                best  = d;
                // The lengths of the earlier edges are added, so dashes and ripples run on around
                // the corners instead of starting again at each point.
                along = around + u * l;
            }
            around += l;
        }
        sd = inside ? -best : best;
    } else {
        // An unknown shape, or a polygon of fewer than two points, leaves the sample as it was.
        return c;
    }
    // Without a positive reveal radius the area counts as wholly revealed. With one it starts
    // hidden, so an area that has a radius but no reveals shows only its base opacity and its
    // ripples.
    float r = 1;
    if (v.f(48) > 0) {
        r = 0;
        for (int32_t k = 0; k < reveals; ++k) {
            const V2 q{v.f(reveal_at + 8 * static_cast<uint32_t>(k)),
                       v.f(reveal_at + 8 * static_cast<uint32_t>(k) + 4)};
            // The strongest reveal counts, not the sum, so overlapping reveals don't brighten each
            // other.
            r = std::max(r, reveal_falloff(len2(p - q) / v.f(48), v.i(68)));
        }
    }
    float level = 0;
    float hot   = 0;
    for (int32_t k = 0; k < ripples; ++k) {
        const uint32_t at   = ripple_at + 16 * static_cast<uint32_t>(k);
        float          dlt  = along - v.f(at);
        const float    wrap = v.f(88);
        if (v.i(92) != 0 && wrap > 0) {
            // On a closed outline the distance is taken the shorter way round: with a length of
            // 100, a distance of 70 becomes -30.
            dlt = dlt - wrap * std::floor(dlt / wrap + 0.5f);
        }
        const float age   = v.f(at + 4);
        const float ad    = std::fabs(dlt);
        // A ripple has two parts. The front is a bell curve that travels both ways from the start
        // as the age grows, and the trail is one that stays at the start. Each fades in a straight
        // line over its own lifetime, and the trail can be stronger on one side, by the sign of
        // the distance.
        const float front = (ad - age * v.f(108)) / std::max(v.f(112), 0.001f);
        const float trail = ad / std::max(v.f(120), 0.001f);
        const float sign  = dlt > 0 ? 1.0f : dlt < 0 ? -1.0f : 0.0f;
        const float ring =
            std::exp(-front * front) * std::max(0.0f, 1.0f - age / std::max(v.f(116), 0.001f)) +
            std::exp(-trail * trail) * std::max(0.0f, 1.0f - age / std::max(v.f(124), 0.001f)) *
                std::max(0.0f, 1.0f + v.f(128) * v.f(at + 12) * sign);
        level = std::max(level, ring);
        if (v.f(at + 8) != 0) {
            // Ripples with their flag set also raise `hot`, which pulls the colour towards the
            // area's second colour in the last line.
            hot = std::max(hot, ring);
        }
    }
    level   = clampf(level);
    hot     = clampf(hot);
    // Opacity goes from the base value to the revealed value by whichever is stronger, the reveal
    // or a ripple.
    float A = v.f(56) + (v.f(52) - v.f(56)) * std::max(r, level);
    if (v.f(72) > 0 && v.f(76) > 0) {
        // The factor swings between 1 - v.f(76) and 1. Subtracting `along` from the phase makes
        // the wave travel along the outline instead of the whole area blinking at once.
        A *= 1.0f - v.f(76) / 2 * (1.0f + std::sin(v.f(80) * 2 * kPi / v.f(72) - along / 90));
    }
    if (A <= 0.004f) {
        return c;
    }
    // Edges are softened over one sample's width, so a coarse step gets a wider ramp. At step 2, a
    // point 1 pixel inside gets half the fill. Shapes 1 and 4 are outlines only and take no fill.
    const float px       = std::max(1.0f, step);
    float       strength = shape != 1 && shape != 4 ? fill * clampf(-sd / px) : 0.0f;
    float       edge     = v.f(12);
    const float width    = v.f(16);
    const float dash     = v.f(20);
    if (dash > 0 && std::fmod(std::fabs(along), 2 * dash) >= dash) {
        edge = 0;  // a dash's gap
    }
    if (edge > 0) {
        // e is the distance beyond the line's half width, so it is negative on the line itself,
        // where the clamp gives full strength. The branches below add a wider, weaker halo around
        // the line, of one sort or the other and never both.
        const float e = std::fabs(sd) - width / 2;
        strength      = std::max(strength, edge * clampf(1.0f - e / px));
        if (v.f(96) > 0) {
            strength = std::max(strength, edge * v.f(100) * clampf(1.0f - e / (width * v.f(96))));
        } else if (v.f(24) > 0) {
            strength = std::max(strength, 0.3f * edge * clampf(1.0f - e / (width * v.f(24) + px)));
        }
    }
    const float k = clampf(strength * A);
    return k > 0.004f ? mix_rgb(c, mix_rgb(colour, hex_colour(v.u(104)), hot), k) : c;
}

// A look's ground light over a terrain sample (kind 13, variant 1).
Rgb ground_light(const SceneParams& s, const SceneBuffers& b, const PortScenePrim& p, int32_t sx, int32_t sy,
                 Rgb c) {
    const uint32_t look = p.param & 0xFF;
    // Both tests guard the record offset: look 0 would put it one record before the table.
    if (s.gLooksAt == 0 || look == 0) {
        return c;
    }
    const uint64_t record = uint64_t{s.gLooksAt} + uint64_t{look - 1} * kLookRecordBytes;
    // This variant packs its numbers its own way: the reach in the low half of entry, the strength
    // in thousandths in the high half, and the centre in clip0. The light is an ellipse 0.55 as
    // high as it is wide. With a reach of 100, points 100 to the side or 55 below are both at
    // distance 1 and get exp(-2), about 0.14.
    const float    a      = static_cast<float>(p.entry & 0xFFFF);
    const V2       d{(static_cast<float>(sx) - static_cast<float>(p.clip0 & 0xFFFF)) / a,
               (static_cast<float>(sy) - static_cast<float>(p.clip0 >> 16)) / (0.55f * a)};
    const float    t     = static_cast<float>(s.gTimeMs);
    const float    phase = static_cast<float>((p.param >> 16) & 0xFF);
    const float    k     = std::exp(-2 * dot2(d, d)) * static_cast<float>(p.entry >> 16) / 1000.0f *
                    float_at(b.frame, record + 396) * (0.88f + 0.12f * std::sin(t * 0.0022f + phase * 1.3f));
    Rgb         g{float_at(b.frame, record + 384) * k, float_at(b.frame, record + 388) * k,
          float_at(b.frame, record + 392) * k};
    const float top = std::max(g.r, std::max(g.g, g.b));
    // Only the strongest channel is dithered to eighths, and the others are scaled by the same
    // ratio, which keeps the hue. A top of 0.3 becomes 0.25 or 0.375 depending on the pixel. The
    // test for top above 0 protects the division.
    if (word_at(b.frame, record + 404) != 0 && top > 0) {
        const float theta =
            bayer_threshold(s.gScrollX + static_cast<uint32_t>(sx), s.gScrollY + static_cast<uint32_t>(sy));
        const float q = std::floor(top * 8 + theta) / 8;
        g             = Rgb{g.r * q / top, g.g * q / top, g.b * q / top};
    }
    // Mostly multiplies the ground's own colour, so its texture stays visible. The small squared
    // term lets even black ground pick up some light.
    return clamped(Rgb{c.r * (1 + 1.3f * g.r) + 0.12f * g.r * g.r, c.g * (1 + 1.3f * g.g) + 0.12f * g.g * g.g,
                       c.b * (1 + 1.3f * g.b) + 0.12f * g.b * g.b});
}

float fract_of(float v) {
    return v - std::floor(v);
}

// The looks' hash of a 2-vector.
float look_hash(V2 v) {
    // Depends on its input alone and gives a value from 0 up to 1. The sparkles, the noise and the
    // flicker all rest on it, so changing a constant here moves every one of them.
    V2          f{fract_of(v.x * 123.34f), fract_of(v.y * 456.21f)};
    const float d = f.x * (f.x + 45.32f) + f.y * (f.y + 45.32f);
    f             = V2{f.x + d, f.y + d};
    return fract_of(f.x * f.y);
}

float round_away(float v) {
    // Halves go away from zero, so offsets stay symmetric: 1.5 becomes 2 and -1.5 becomes -2,
    // where a plain floor(v + 0.5) would give -1.
    return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
}

// The level of a look's palette entry: (b - 1) / 254 for its level byte b, or below 0 for none.
float look_level(const SceneBuffers& b, uint64_t record, uint32_t entry) {
    const uint32_t level = byte_at(b.frame, record + (entry & 0xFF));
    return level == 0 ? -1.0f : static_cast<float>(level - 1) / 254.0f;
}

// The star's taps as x, y and weight: a bright centre with four arms two pixels long that grow
// fainter outwards.
constexpr float kStar[9][3] = {{0, 0, 1},     {1, 0, 0.6f},   {-1, 0, 0.6f}, {0, 1, 0.6f},  {0, -1, 0.6f},
                               {2, 0, 0.25f}, {-2, 0, 0.25f}, {0, 2, 0.25f}, {0, -2, 0.25f}};

// The sparkle of a crystal's bright entries (level 0.55 and more) near frame position (fx, fy).
float sparkle_sum(const SceneBuffers& b, uint32_t n, const PortScenePrim& p, int32_t fx, int32_t fy,
                  uint64_t record, float sparkle, float t) {
    float sum = 0;
    for (const auto& tap : kStar) {
        // The offset is subtracted because the question is asked from the receiving pixel: which
        // sparkling pixel has an arm that reaches here? The arms can so fall on pixels that don't
        // sparkle themselves.
        const int32_t  tx    = fx - static_cast<int32_t>(tap[0]);
        const int32_t  ty    = fy - static_cast<int32_t>(tap[1]);
        const uint32_t pixel = reference_prim_pixel(b, n, tx, ty);
        if ((pixel & 0x100) == 0 || look_level(b, record, pixel) < 0.55f) {
            continue;
        }
        // Moves the hash's input by the frame's entry, so that different frames don't sparkle at
        // the same places.
        const float shift = static_cast<float>(p.entry & 0xFF) * 0.37f;
        const V2    v{static_cast<float>(tx) + 0.5f + shift, static_cast<float>(ty) + 0.5f + shift};
        // About 3 in 100 bright pixels pass at a sparkle of 1. A second hash gives each its own
        // phase, and the 28th power turns the slow sine into a short flash.
        if (look_hash(v) >= 1.0f - 0.03f * sparkle) {
            const float k =
                std::max(0.0f, std::sin(t * 0.0019f + look_hash(V2{v.x + 17, v.y + 17}) * 6.283f));
            sum += std::pow(k, 28.0f) * tap[2];
        }
    }
    return sum;
}

// Swings between 0.6 and 1, once in about 2.9 seconds.
float look_pulse(float t) {
    return 0.8f + 0.2f * std::sin(t * 0.0022f);
}

Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator-(Rgb a, Rgb b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Rgb operator*(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
float dot3(Rgb a, Rgb b) {
    return a.r * b.r + a.g * b.g + a.b * b.b;
}

float luminance(Rgb c) {
    return dot3(c, Rgb{0.299f, 0.587f, 0.114f});
}

Rgb look_colour(const SceneBuffers& b, uint64_t at) {
    return Rgb{float_at(b.frame, at), float_at(b.frame, at + 4), float_at(b.frame, at + 8)};
}

// A smooth step that may fall (edge0 above edge1).
float smooth_step(float edge0, float edge1, float v) {
    const float k = clampf((v - edge0) / (edge1 - edge0));
    return k * k * (3 - 2 * k);
}

// A zone's ramp of six colours at a level 0..1, the two colours around it mixed.
Rgb ramp_at(const SceneBuffers& b, uint64_t ramp, float level) {
    // Six colours make five spans. Level 0.5 gives 2.5, halfway between colours 2 and 3, and the
    // cap at 4 keeps i + 1 on the last colour at level 1.
    const float v = clampf(level) * 5;
    const int   i = std::min(static_cast<int>(std::floor(v)), 4);
    const Rgb   a = look_colour(b, ramp + static_cast<uint64_t>(i) * 16);
    const Rgb   c = look_colour(b, ramp + static_cast<uint64_t>(i + 1) * 16);
    return a + (c - a) * (v - static_cast<float>(i));
}

// The shading of a looked frame's pixel (frame byte px at rectangle position (fx, fy)) under look `look`:
// `base` the pixel's plain full colour, c the colour behind it.
Rgb look_shading(const SceneParams& s, const FullParams& full, const SceneBuffers& b, uint32_t n,
                 const PortScenePrim& p, int32_t fx, int32_t fy, uint32_t px, uint32_t look, Rgb base,
                 Rgb c) {
    const uint64_t   record      = uint64_t{s.gLooksAt} + uint64_t{look - 1} * kLookRecordBytes;
    // The record gives each palette index one of four zones. Zone 0 uses the ramp at 256 and the
    // others those from 800 on, so zone 2 reads at 896.
    const uint32_t   z           = byte_at(b.frame, record + 544 + px) & 3;
    const uint64_t   ramp        = z == 0 ? record + 256 : record + 800 + uint64_t{z - 1} * 96;
    // m selects the kind of shading and x how strongly it replaces the plain colour. m is stored
    // as a float, so the tests below cut halfway between whole numbers.
    const float      m           = float_at(b.frame, record + 1088 + 16 * z);
    const float      x           = float_at(b.frame, record + 1092 + 16 * z);
    const float      glow        = float_at(b.frame, record + 360);
    const float      t           = static_cast<float>(s.gTimeMs);
    const Rgb        G           = look_colour(b, ramp + 64);
    static const int kRing[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    int              opaque      = 0;
    int              looked      = 0;
    // Samples eight directions at the radii 2, 5 and 8, 24 pixels in all. The share that is opaque
    // tells how deep inside the picture this pixel lies.
    for (int r = 2; r <= 8; r += 3) {
        for (const auto& d : kRing) {
            const uint32_t pixel = reference_prim_pixel(b, n, fx + r * d[0], fy + r * d[1]);
            if ((pixel & 0x100) != 0) {
                ++opaque;
                looked += look_level(b, record, pixel) >= 0 ? 1 : 0;
            }
        }
    }
    // With 10 or fewer opaque samples the depth is 0, and with all 24 it is 0.99.
    const float depth = clampf((static_cast<float>(opaque) / 24.0f - 0.45f) * 1.8f);
    const float level = look_level(b, record, px);
    // A pixel without a level isn't part of the look, but it catches light from looked pixels near
    // it: with all 24 looked the amount is 1.3 times the glow.
    if (level < 0) {
        return clamped(base +
                       (base * G * 1.2f + G * 0.08f) * (static_cast<float>(looked) * 0.0541667f * glow));
    }
    const Rgb own = palette_colour(full, px);
    const Rgb R   = ramp_at(b, ramp, level);
    if (m > 1.5f) {
        // Above 2.5 the ramp is added as pulsing light over a dimmed own colour; between 1.5 and
        // 2.5 the ramp simply replaces the colour by the share x. Neither needs the surface
        // shading below.
        if (m > 2.5f) {
            return clamped(own * (1 - 0.5f * x) + R * (x * 1.2f * look_pulse(t)));
        }
        return clamped(mix_rgb(own, R, x));
    }
    const bool     gas  = m > 0.5f;
    const uint32_t size = word_at(b.entries, (uint64_t{p.entry} * 4 + 1) * 4);
    const float    w    = static_cast<float>(size & 0xFFFF);
    const float    h    = static_cast<float>(size >> 16);
    // Adds the clipped-off part from clip0, so the position is measured in the whole frame. The
    // shading then doesn't slide when the frame is cut by an edge.
    const V2       at{static_cast<float>(static_cast<int32_t>(p.clip0 & 0xFFFF) + fx),
                static_cast<float>(static_cast<int32_t>(p.clip0 >> 16) + fy)};
    V2             nxy{};
    if (gas) {
        // A rounded body, lit from its upper left, its lighter levels turned towards the light.
        const float scale = std::max(4.0f, 0.4f * std::min(w, h));
        V2          q{(at.x + 0.5f - w / 2) / scale, (at.y + 0.5f - h / 2) / scale};
        if (dot2(q, q) > 1) {
            q = q * (1.0f / len2(q));
        }
        const float k = clampf(((std::floor(level * 6) + 0.5f) / 6 - 0.5f) * 2, -1, 1);
        nxy = V2{(0.45f * q.x - 0.62f * k * 0.55f) * 0.875f, (0.45f * q.y - 0.78f * k * 0.55f) * 0.875f};
    } else {
        // Facets from the picture's own lightness: a transparent neighbour counts as the pixel itself.
        const float      own_l       = luminance(own);
        static const int kSide[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        float            l[4];
        for (int i = 0; i < 4; ++i) {
            const uint32_t pixel = reference_prim_pixel(b, n, fx + kSide[i][0], fy + kSide[i][1]);
            l[i]                 = (pixel & 0x100) != 0 ? luminance(palette_colour(full, pixel)) : own_l;
        }
        nxy = V2{-(l[0] - l[1]) * 0.5f * 2.8f, -(l[2] - l[3]) * 0.5f * 2.8f};
    }
    const float n2 = dot2(nxy, nxy);
    // Limits the sideways part of the normal, so the part towards the viewer is never below
    // sqrt(0.15), about 0.39, and the root below stays real.
    if (n2 > 0.85f) {
        nxy = nxy * std::sqrt(0.85f / n2);
    }
    const Rgb N{nxy.x, nxy.y, std::sqrt(std::max(1 - dot2(nxy, nxy), 0.0f))};
    const Rgb L{-0.55f, -0.62f, 0.5596f};
    // Just over half of the lighting is applied: a surface turned away keeps 0.67 of its ramp
    // colour and one facing the light gets about 1.26.
    const Rgb lit = R * (1 + (0.4f + std::max(dot3(N, L), 0.0f) * 1.0721945f - 1) * 0.55f);
    Rgb       colour;
    if (gas) {
        colour = lit;
    } else {
        const float clarity = float_at(b.frame, record + 352);
        const float shine   = float_at(b.frame, record + 356);
        const Rgb   T       = look_colour(b, ramp + 48);
        const Rgb   K1      = look_colour(b, ramp + 16);
        const Rgb   K5      = look_colour(b, ramp + 80);
        // What lies behind is darkened exponentially with depth. A channel where T is 1 passes
        // unchanged, and the others fade faster the further inside the pixel is, as sink goes from
        // 0.44 to 3.3.
        const float sink    = 1.1f * (0.4f + 2.6f * depth);
        const Rgb   under =
            c * Rgb{std::exp((T.r - 1) * sink), std::exp((T.g - 1) * sink), std::exp((T.b - 1) * sink)} *
            mix_rgb(Rgb{1, 1, 1}, T * 1.25f, 0.3f);
        const float a  = clampf(clarity * (1 - std::pow(1 - clampf(N.b), 1.5f) * 0.45f));
        const float hl = std::sqrt(0.45f * 0.45f + 1);
        const Rgb   H{0, 0.45f / hl, 1 / hl};
        // The view direction mirrored at the normal. It chooses the colour of the surroundings
        // just below and the place of the highlight.
        const Rgb   r = H * -1.0f - N * (2 * dot3(N, H * -1.0f));
        const Rgb   env =
            mix_rgb(K1 * 0.6f, mix_rgb(K5, Rgb{1, 1, 1}, 0.5f), clampf(-0.5f * r.g + 0.55f + 0.25f * r.b));
        // A bright diagonal band that repeats every 150 pixels and moves through one repeat in
        // 6.25 seconds.
        const float band =
            smooth_step(0.06f, 0, std::fabs(fract_of((at.x + 0.6f * at.y) / 150 - t * 0.00016f) - 0.5f));
        const float fresnel = clampf(shine * (0.04f + 0.96f * std::pow(1 - clampf(dot3(N, H)), 5.0f)) * 0.9f);
        const float specular = (std::pow(std::max(dot3(r, L), 0.0f), 70.0f) * 2 + 0.55f * band) * shine;
        colour               = mix_rgb(mix_rgb(lit, under + lit * 0.3f, a), env, fresnel) +
                 mix_rgb(K5, Rgb{1, 1, 1}, 0.6f) * specular;
    }
    colour = colour + G * ((0.25f + 0.75f * depth) * glow * (gas ? 0.6f : 0.45f) * look_pulse(t));
    if (!gas) {
        const float sparkle = float_at(b.frame, record + 364);
        colour              = colour +
                 Rgb{1, 0.97f, 0.86f} * (sparkle_sum(b, n, p, fx, fy, record, sparkle, t) * sparkle * 1.6f);
    }
    // The inner clamp comes before the mix. Otherwise highlights above 1 would outweigh the plain
    // colour at a small x, and x = 0 must give exactly the palette colour.
    return clamped(mix_rgb(own, clamped(colour), x));
}

// A glowing crystal's glow around its frame (look effect variant 3): outside the frame only.
Rgb crystal_glow(const SceneParams& s, const SceneBuffers& b, uint32_t n, const PortScenePrim& p, int32_t sx,
                 int32_t sy, Rgb c) {
    const uint32_t look = p.param & 0xFF;
    if (s.gLooksAt == 0 || look == 0) {
        return c;
    }
    const uint64_t record = uint64_t{s.gLooksAt} + uint64_t{look - 1} * kLookRecordBytes;
    // The rectangle is larger than the frame by this margin on each side, so taking it off gives
    // positions in the frame, which may be negative out in the margin.
    const int32_t  m      = static_cast<int32_t>((p.param >> 16) & 0xFF);
    const int32_t  fx     = sx - p.x - m;
    const int32_t  fy     = sy - p.y - m;
    // The frame itself is shaded by look_shading, so this adds light only where the frame is
    // transparent.
    if ((reference_prim_pixel(b, n, fx, fy) & 0x100) != 0) {
        return c;
    }
    float glowing = 0;
    float all     = 0;
    // Takes 49 samples spaced by one and a half pixels, so they reach 5 pixels out, with nearer
    // ones weighing more. The glow is the weighted share of them that has a level.
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const float    w = 1.0f / static_cast<float>(1 + dx * dx + dy * dy);
            const uint32_t pixel =
                reference_prim_pixel(b, n, fx + static_cast<int32_t>(round_away(1.5f * dx)),
                                     fy + static_cast<int32_t>(round_away(1.5f * dy)));
            all += w;
            if ((pixel & 0x100) != 0 && look_level(b, record, pixel) >= 0) {
                glowing += w;
            }
        }
    }
    const float t    = static_cast<float>(s.gTimeMs);
    float       glow = glowing / all * float_at(b.frame, record + 360) * 1.5f * look_pulse(t);
    if (word_at(b.frame, record + 404) != 0) {
        glow = std::floor(glow * 6 + bayer_threshold(s.gScrollX + static_cast<uint32_t>(sx),
                                                     s.gScrollY + static_cast<uint32_t>(sy))) /
               6;
    }
    const float sparkle = float_at(b.frame, record + 364);
    const float sum     = sparkle_sum(b, n, p, fx, fy, record, sparkle, t);
    const Rgb   k4{float_at(b.frame, record + 256 + 64), float_at(b.frame, record + 256 + 68),
                 float_at(b.frame, record + 256 + 72)};
    const Rgb   g{k4.r * glow, k4.g * glow, k4.b * glow};
    const float spark = sum * sparkle * 1.2f;
    return clamped(Rgb{c.r * (1 + 0.9f * g.r) + 0.1f * g.r + spark,
                       c.g * (1 + 0.9f * g.g) + 0.1f * g.g + 0.97f * spark,
                       c.b * (1 + 0.9f * g.b) + 0.1f * g.b + 0.86f * spark});
}

// The looks' value noise: the hash at the four corners of the cell, mixed smoothly.
float value_noise(V2 v) {
    const V2    i{std::floor(v.x), std::floor(v.y)};
    const V2    f = v - i;
    // Smooths the position inside the cell, so the slope is zero at cell borders and the grid
    // doesn't show.
    const V2    u{f.x * f.x * (3 - 2 * f.x), f.y * f.y * (3 - 2 * f.y)};
    const float a      = look_hash(i);
    const float b      = look_hash(V2{i.x + 1, i.y});
    const float c      = look_hash(V2{i.x, i.y + 1});
    const float d      = look_hash(V2{i.x + 1, i.y + 1});
    const float top    = a + (b - a) * u.x;
    const float bottom = c + (d - c) * u.x;
    return top + (bottom - top) * u.y;
}

// A vent's plume over a sample (look effect variant 2).
Rgb plume(const SceneParams& s, const SceneBuffers& b, const PortScenePrim& p, int32_t sx, int32_t sy,
          Rgb c) {
    const uint32_t look = p.param & 0xFF;
    if (s.gLooksAt == 0 || look == 0) {
        return c;
    }
    const uint64_t record = uint64_t{s.gLooksAt} + uint64_t{look - 1} * kLookRecordBytes;
    // Both halves of clip0 are signed here, unlike in ground_light, so a vent may lie left of or
    // above the view and still send smoke into it: 0xFFF6 means -10.
    const float    ax     = static_cast<float>(static_cast<int16_t>(p.clip0 & 0xFFFF));
    const float    ay     = static_cast<float>(static_cast<int32_t>(p.clip0) >> 16);
    const float    x      = static_cast<float>(sx);
    const float    y      = static_cast<float>(sy);
    const float    h      = ay - y;
    const float    w      = static_cast<float>(p.entry >> 16) / 100.0f;
    // h is the height above the vent. Nothing is drawn more than two pixels below it, and a width
    // of 0 has to leave here because it divides further down.
    if (h < -2 || w <= 0) {
        return c;
    }
    const float sigma  = static_cast<float>(p.entry & 0xFFFF);
    const float v      = static_cast<float>((p.param >> 16) & 0xFF);
    const float burn   = static_cast<float>(p.param >> 24);
    const float k      = 1 + burn / 510.0f;
    const float t      = static_cast<float>(s.gTimeMs);
    // Both the swing and the steady lean are multiplied by the height, so the plume stays fixed at
    // its mouth and drifts more the higher it gets.
    const float sway   = std::sin(0.055f * h - 0.0012f * t + 1.9f * v) * h * 0.09f + 0.16f * h;
    const float across = (x - ax - sway) / (w * (1 + 0.075f * h) * k);
    V2          at{(x - sway) * 0.12f + 7.3f * v, (y + t / 1000.0f * float_at(b.frame, record + 376)) * 0.1f};
    float       turbulence = 0;
    float       amplitude  = 0.5f;
    // Four layers of noise, each about twice as fine and half as strong. Their weights add up to
    // 0.9375.
    for (int o = 0; o < 4; ++o) {
        turbulence += amplitude * value_noise(at);
        amplitude *= 0.5f;
        at = V2{2.03f * at.x + 1.7f, 2.03f * at.y + 9.2f};
    }
    const float fade =
        1 - clampf(h / (std::max(8.0f, float_at(b.frame, record + 368) * (0.45f + 0.00055f * sigma)) * k));
    const float body = std::max(0.0f, std::exp(-1.4f * across * across) - 0.1f) * fade * fade *
                       smooth_step(-2, 2.5f, h) * (0.5f + turbulence);
    // Subtracting 0.06 cuts off the faint fringe, so the plume ends instead of leaving a haze over
    // its whole rectangle.
    float density = clampf(
        (body * float_at(b.frame, record + 372) * (0.5f + 0.0005f * sigma) * (1 + burn / 425.0f) - 0.06f) *
        1.15f);
    if (word_at(b.frame, record + 404) != 0) {
        density = std::floor(density * 4 + bayer_threshold(s.gScrollX + static_cast<uint32_t>(sx),
                                                           s.gScrollY + static_cast<uint32_t>(sy))) /
                  4;
    }
    const float heat =
        clampf(body * std::exp(-0.07f * std::max(h, 0.0f)) * sigma / 1000.0f * k * 0.8f + 0.35f * density);
    const Rgb smoke = mix_rgb(look_colour(b, record + 256 + 32), look_colour(b, record + 256 + 64), heat);
    // Cover stops at 0.9, so the ground shows through even the thickest smoke.
    return mix_rgb(c, smoke, std::min(density, 0.9f));
}

// A colour turned about the grey axis (Rodrigues' rotation about (1, 1, 1) / sqrt 3).
Rgb turned(Rgb v, float angle) {
    const float k  = 0.57735027f;
    const float co = std::cos(angle);
    const float si = std::sin(angle);
    // The cross product of the axis and the colour. Greys lie on the axis and don't change, and a
    // third of a turn takes pure red to pure green. Other angles can leave the range 0 to 1, so
    // the result needs clamping later.
    const Rgb   cross{k * v.b - k * v.g, k * v.r - k * v.b, k * v.g - k * v.r};
    const float along = k * v.r + k * v.g + k * v.b;
    return v * co + cross * si + Rgb{k, k, k} * (along * (1 - co));
}

// An aura around a looked frame (look effect variant 4).
Rgb aura(const SceneParams& s, const FullParams& full, const SceneBuffers& b, uint32_t n,
         const PortScenePrim& p, int32_t sx, int32_t sy, uint32_t sprite, Rgb c) {
    const uint32_t look = p.param & 0xFF;
    if (s.gLooksAt == 0 || look == 0) {
        return c;
    }
    const uint64_t record = uint64_t{s.gLooksAt} + uint64_t{look - 1} * kLookRecordBytes;
    const auto     value  = [&](uint32_t at) { return float_at(b.frame, record + at); };
    const auto opaque = [&](int32_t x, int32_t y) { return (reference_prim_pixel(b, n, x, y) & 0x100) != 0; };
    // param holds, from the low end, the look, the variant, the margin d, the extra height e and
    // the player slot. The rectangle has d on every side and 2 * e more on top, which the next
    // lines take off to get frame positions.
    const int32_t  d  = static_cast<int32_t>((p.param >> 16) & 0xF);
    const int32_t  e  = static_cast<int32_t>((p.param >> 20) & 0xF);
    const uint32_t slot    = p.param >> 24;
    int32_t        fx      = sx - p.x - d;
    int32_t        fy      = sy - p.y - d - 2 * e;
    int32_t        mx      = static_cast<int32_t>(s.gScrollX) + sx;
    int32_t        my      = static_cast<int32_t>(s.gScrollY) + sy;
    const float    t       = static_cast<float>(s.gTimeMs);
    const float    width   = value(464);
    const float    gap     = value(468);
    const float    falloff = value(472);
    const float    inner_k = value(476);
    const float    speed   = value(480);
    const float    pulse   = value(484);
    const float    rate    = value(488);
    const float    flicker = value(492);
    const float    sparks  = value(496);
    const float    embers  = value(500);
    const float    bands   = value(504);
    const float    band_sp = value(508);
    const float    mode    = value(512);
    const bool     over    = value(516) > 0.5f;
    const Rgb      colour  = look_colour(b, record + 416);
    const Rgb      core    = look_colour(b, record + 432);
    const Rgb      mid     = look_colour(b, record + 448);
    // Time advances in whole steps, 84 ms each at speed 1. Everything that uses f, such as the
    // noise and the flicker, holds still within a step.
    const float    f       = std::floor(t / 1000.0f * speed * 11.904762f);
    const float    S =
        value(428) * ((1 - pulse / 2) + pulse / 2 * std::sin(f / 2 * rate)) *
        (1 - 0.7f * flicker * look_hash(V2{0.731f * f, 0.013f * static_cast<float>(p.entry & 0xFFFF)}));
    const bool team = mode > 1.5f && mode < 2.5f;
    Rgb        T{0, 0, 0};
    Rgb        other{0, 0, 0};
    if (team) {
        const Rgb a = team_colour(full, slot, 0);
        const Rgb z = team_colour(full, slot, 7);
        // Takes the lighter end of the slot's ramp as the main colour, so the aura stays visible
        // whichever way the ramp runs.
        T           = luminance(a) >= luminance(z) ? a : z;
        other       = luminance(a) >= luminance(z) ? z : a;
    }
    const float angle = 0.1008f * f;
    if (opaque(fx, fy)) {
        // On the frame itself only the outermost pixels are lit: one with opaque neighbours on all
        // four sides stays as it is.
        if (!(inner_k > 0) ||
            (opaque(fx + 1, fy) && opaque(fx - 1, fy) && opaque(fx, fy + 1) && opaque(fx, fy - 1))) {
            return c;
        }
        const Rgb K = team ? T : mode > 2.5f ? turned(colour, angle) : colour;
        return over ? mix_rgb(c, core, clampf(S * inner_k)) : clamped(c + K * (S * inner_k));
    }
    // Unless the look allows it, the aura is drawn over terrain only and doesn't cover other
    // sprites.
    if (sprite != 0 && value(536) < 0.5f) {
        return c;
    }
    // Works in blocks of 2 by 2 pixels. The frame position is shifted by the map position's odd
    // part, so the blocks stay fixed to the map and not to the screen.
    if (value(528) > 1.5f) {
        fx -= mx & 1;
        fy -= my & 1;
        mx &= ~1;
        my &= ~1;
    }
    const float eta = look_hash(
        V2{0.37f * static_cast<float>(mx) + 1.618f * f, 0.37f * static_cast<float>(my) + 1.618f * f});
    // The nearest opaque pixel of the frame, ring by ring.
    int32_t best = opaque(fx, fy) ? 1 : 0x7FFFFFFF;
    // Ring r holds no pixel nearer than r, so the search may stop once r * r reaches the best
    // squared distance. A corner found on ring 3 has 18, so ring 4 is still searched, because a
    // straight hit there has only 16.
    for (int32_t r = 1; r <= d && r * r < best; ++r) {
        for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r || dx * dx + dy * dy >= best) {
                    continue;
                }
                if (opaque(fx + dx, fy + dy)) {
                    best = dx * dx + dy * dy;
                }
            }
        }
    }
    const bool  found  = best != 0x7FFFFFFF;
    const float dist   = found ? std::max(std::sqrt(static_cast<float>(best)), 1.0f) : 1e9f;
    const float W      = std::max(width, 0.5f);
    // Runs from 0 where the solid rim ends to 1 at the outer margin, and drives both the fall of
    // the glow and the change of colour.
    const float g      = clampf((dist - gap - W) / std::max(static_cast<float>(d) - gap - W + 0.5f, 0.5f));
    const bool  band   = found && dist - gap >= 0.5f && dist <= static_cast<float>(d) + 0.5f;
    float       glow   = 0;
    float       rim    = 0;
    bool        rimmed = false;
    if (band) {
        float rays = 1;
        if (bands >= 1) {
            const float w    = static_cast<float>(static_cast<int32_t>(p.clip1 & 0xFFFF) - 2 * d);
            const float h    = static_cast<float>(static_cast<int32_t>(p.clip1 >> 16) - 2 * d - 2 * e);
            const float ox   = static_cast<float>(fx) + 0.5f - w / 2;
            const float oy   = static_cast<float>(fy) + 0.5f - h / 2;
            const float wave = 0.5f + 0.5f * std::cos(std::atan2(oy, ox) * bands - 2 * 0.084f * f * band_sp);
            // The fourth power narrows the wave into rays, with a factor from 0.35 between them to
            // 1.65 at their middle.
            rays             = 0.35f + 1.3f * wave * wave * wave * wave;
        }
        glow = std::pow(1 - g, 1.5f * falloff) * S * rays * (0.75f + 0.25f * eta);
        if (dist - gap <= W + 0.5f) {
            rimmed            = true;
            const float size  = std::max(value(532), 0.25f);
            const float scale = 0.45f / size;
            const float noise = value_noise(
                V2{static_cast<float>(mx) * scale + 0.9f * f, static_cast<float>(my) * scale - 0.6f * f});
            const float crack = noise > 0.7f * value(444) ? 1.0f : 0.3f;
            rim               = clampf(S * rays * crack * (0.8f + 0.2f * eta));
        }
    }
    float ember = 0;
    if (embers > 0) {
        int32_t k = 0;
        // Looks straight down for the frame's first opaque pixel, so k is this pixel's height
        // above it. Without one within d + 12 there is no ember here.
        for (int32_t r = 1; r <= d + 12; ++r) {
            if (opaque(fx, fy + r)) {
                k = r;
                break;
            }
        }
        if (k > 0) {
            const float column = static_cast<float>(fx);
            // Each column has its own speed and start. The fraction of the phase is how far the
            // ember has risen, and its whole part draws a new chance for each rise, about 35 in
            // 100 at an ember value of 1.
            const float phase =
                0.084f * f * (0.3f + 0.4f * look_hash(V2{column, 3.1f})) + look_hash(V2{column, 7.7f});
            if (look_hash(V2{column, 1.37f * std::floor(phase)}) < 0.35f * embers &&
                std::fabs(static_cast<float>(k) - 1 - fract_of(phase) * static_cast<float>(d + 10)) < 0.5f) {
                ember = 1 - fract_of(phase);
            }
        }
    }
    Rgb inner;
    Rgb outer;
    if (mode > 0.5f && mode < 1.5f) {
        inner = core;
        outer = g < 0.5f ? mix_rgb(core, mid, 2 * g) : mix_rgb(mid, colour, 2 * g - 1);
    } else if (team) {
        inner = mix_rgb(T, Rgb{1, 1, 1}, 0.45f);
        outer = mix_rgb(T, other, 0.3f + 0.4f * g);
    } else if (mode > 2.5f) {
        inner = turned(core, angle);
        outer = turned(colour, angle + 1.2f * g);
    } else {
        inner = core;
        outer = colour;
    }
    if (word_at(b.frame, record + 404) != 0) {
        // At least two levels, because the rim divides by N - 1.
        const float N = std::max(value(520), 2.0f);
        const float theta =
            value(524) > 0.5f ? bayer_threshold(static_cast<uint32_t>(mx), static_cast<uint32_t>(my)) : 0.5f;
        glow  = std::floor(glow * N + theta) / N;
        rim   = std::floor(rim * (N - 1) + theta) / (N - 1);
        ember = std::floor(3 * ember + theta) / 3;
    }
    const Rgb c1 = over ? mix_rgb(c, outer, clampf(glow)) : c + outer * glow;
    Rgb       c2 = mix_rgb(c1, inner, clampf(rim));
    if (band && !rimmed && eta > 1 - 0.06f * sparks) {
        c2 = mix_rgb(c2, inner, 0.85f);
    }
    if (ember > 0) {
        c2 = over ? mix_rgb(c2, inner, ember) : c2 + mix_rgb(inner, outer, 0.5f) * ember;
    }
    return clamped(mix_rgb(c, c2, value(460)));
}

bool inside_rect(const PortScenePrim& p, int32_t sx, int32_t sy) {
    const int32_t fx = sx - p.x;
    const int32_t fy = sy - p.y;
    return fx >= 0 && fy >= 0 && fx < static_cast<int32_t>(p.clip1 & 0xFFFF) &&
           fy < static_cast<int32_t>(p.clip1 >> 16);
}

// The running state of one sample as the primitives pass over it. sprite becomes nonzero once
// something other than the ground has been drawn, and the fog, the areas and the ground light ask
// for it. marks and index are stored between passes together with the colour.
struct Sample {
    uint32_t index;
    Rgb      rgb;
    uint32_t sprite;
    uint32_t marks;
    uint32_t rank;  // kept with the under planes only
};

// One primitive over one sample: the index by the 8-bit rule, the colour by the full-colour rule.
void full_prim(const SceneParams& s, const FullParams& full, const FogParams& fog, const SceneBuffers& b,
               uint32_t n, int32_t sx, int32_t sy, Sample* x) {
    const PortScenePrim p      = prim_of(b, n);
    const uint32_t      kind   = p.kind & 0xFF;
    const uint32_t      before = x->index;
    // The index is updated first for every kind, and `before` keeps the old value. Blends need
    // both to see the change, and the marks are set only if the index really changed.
    const bool          drew   = reference_apply_prim(s, b, n, sx, sy, &x->index);
    if (kind == kScenePrimFog) {
        x->rgb = fogged(s, b, fog, p, sx, sy, x->rgb, x->sprite);
        return;
    }
    if (kind == kScenePrimArea) {
        // Areas lie on the ground, so samples already covered by a sprite are left out. entry is
        // the byte offset of this area's values.
        if (x->sprite == 0 && s.gMarksAt != 0 && inside_rect(p, sx, sy)) {
            const AreaValues v{b.frame, uint64_t{s.gMarksAt} + p.entry};
            const V2         at{static_cast<float>(s.gScrollX) + static_cast<float>(sx) + 0.5f,
                        static_cast<float>(s.gScrollY) + static_cast<float>(sy) + 0.5f};
            x->rgb = area_colour(v, at, static_cast<float>(s.gStep), x->rgb);
        }
        return;
    }
    if (kind == kScenePrimLook) {
        const uint32_t variant = (p.param >> 8) & 0xFF;
        if (variant == 1 && x->sprite == 0 && inside_rect(p, sx, sy)) {
            x->rgb = ground_light(s, b, p, sx, sy, x->rgb);
        } else if (variant == 2 && inside_rect(p, sx, sy)) {
            x->rgb = plume(s, b, p, sx, sy, x->rgb);
        } else if (variant == 3 && inside_rect(p, sx, sy)) {
            x->rgb = crystal_glow(s, b, n, p, sx, sy, x->rgb);
        } else if (variant == 4 && inside_rect(p, sx, sy)) {
            x->rgb = aura(s, full, b, n, p, sx, sy, x->sprite, x->rgb);
        }
        return;
    }
    if (kind == kScenePrimStar) {
        const int32_t fx = sx - p.x;
        const int32_t fy = sy - p.y;
        // A star shows only where the index was still 0, and it sets no sprite flag and no mark.
        if (before == 0 && fx >= 0 && fy >= 0 && fx < static_cast<int32_t>(p.clip1 & 0xFFFF) &&
            fy < static_cast<int32_t>(p.clip1 >> 16)) {
            x->rgb = palette_colour(full, x->index);
        }
        return;
    }
    if (!drew) {
        return;
    }
    if (x->index != before) {
        // Primitives before gOverFrom set bit 0; those from it on set bits 0 and 1.
        x->marks |= n < s.gOverFrom ? 1u : 3u;
        if (s.gUnderAt != 0 && ranked_prim(p.kind, p.param)) {
            x->rank = p.kind >> 16;
        }
    }
    // An extra is 32 bytes: the slot word at 0, the look word at 4 and the three factors from 16.
    // These offsets have to agree with FullPrimExtra, which is copied into the buffer as raw
    // bytes.
    const uint64_t extra = uint64_t{s.gExtraAt} + uint64_t{n} * 32;
    switch (kind) {
        case kScenePrimShadow:
        case kScenePrimRecolour:
            x->rgb = clamped(Rgb{x->rgb.r * float_at(b.frame, extra + 16),
                                 x->rgb.g * float_at(b.frame, extra + 20),
                                 x->rgb.b * float_at(b.frame, extra + 24)});
            return;
        case kScenePrimBlend: {
            // The 8-bit rule gives only an index, so the blend is carried over as a difference: if
            // the palette's red went from 0.4 to 0.5, a sample at 0.45 goes to 0.55. Detail finer
            // than the palette survives.
            const Rgb now = palette_colour(full, x->index);
            const Rgb was = palette_colour(full, before);
            x->rgb =
                clamped(Rgb{x->rgb.r + now.r - was.r, x->rgb.g + now.g - was.g, x->rgb.b + now.b - was.b});
            x->sprite = 1;
            return;
        }
        case kScenePrimFrame:
        case kScenePrimCloak: {
            const uint32_t slot = word_at(b.frame, extra);
            const uint32_t look = kind == kScenePrimFrame ? word_at(b.frame, extra + 4) : 0;
            x->sprite           = 1;
            if ((look & 0x100) != 0) {
                return;  // a plume stands in for the image: only the index changes
            }
            // Reads the frame's own byte again, before any remap, because only there do 8 to 15
            // mark team colours: byte 10 takes shade 2 of the slot.
            const uint32_t pixel = reference_prim_pixel(b, n, sx - p.x, sy - p.y) & 0xFF;
            const Rgb      base  = (slot & kFullStandardRemap) != 0 && pixel >= 8 && pixel <= 15
                                       ? team_colour(full, slot & 0xFF, pixel - 8)
                                       : palette_colour(full, x->index);
            x->rgb =
                (look & 0xFF) != 0 && s.gLooksAt != 0
                    ? look_shading(s, full, b, n, p, sx - p.x, sy - p.y, pixel, look & 0xFF, base, x->rgb)
                    : base;
            return;
        }
        default:  // spans, blits, pictures, glyphs
            x->rgb    = palette_colour(full, x->index);
            x->sprite = 1;
            return;
    }
}

void cs_scene_full(const SceneParams& s, const FullParams& full, const FogParams& fog, uint32_t gx,
                   uint32_t gy, SceneBuffers* b, uint32_t* misses) {
    // One call handles four samples side by side. gOrigin packs the first column in its low half
    // and the first row in its high half.
    const uint32_t col0 = 4 * gx + (s.gOrigin & 0xFFFF);
    const uint32_t row  = gy + (s.gOrigin >> 16);
    if (row >= s.gRows || col0 >= s.gWidth) {
        return;
    }
    // Bins are 32 by 32 samples. The frame buffer starts with each bin's first position in the
    // list, and the next bin's first is this one's end.
    const uint32_t bin   = (row / 32) * s.gBinsX + col0 / 32;
    const uint32_t first = word_at(b->frame, uint64_t{bin} * 4);
    const uint32_t end   = word_at(b->frame, uint64_t{bin + 1} * 4);
    for (uint32_t k = 0; k < 4; ++k) {
        const uint64_t index = uint64_t{row} * s.gWidth + col0 + k;
        // Samples are taken at the middle of their step: column 5 at step 2 is screen pixel 11.
        const int32_t  sx    = static_cast<int32_t>((col0 + k) * s.gStep + s.gStep / 2);
        const int32_t  sy    = static_cast<int32_t>(row * s.gStep + s.gStep / 2);
        Sample         x{};
        // Either the sample starts from the terrain, or it takes up what an earlier pass stored.
        // Everything written at the end of the loop must therefore be read back here.
        if (s.gFromTerrain != 0) {
            x.index = reference_terrain_at(s, *b, s.gScrollX + static_cast<uint32_t>(sx),
                                           s.gScrollY + static_cast<uint32_t>(sy), misses);
            x.rgb   = palette_colour(full, x.index);
        } else {
            const uint32_t word = word_at(b->map_rgb, index * 4);
            x.index             = byte_at(b->map, index);
            x.marks             = byte_at(b->touched, index);
            if (s.gUnderAt != 0) {
                // The ranks are 16-bit values kept in the same buffer behind the marks. The write
                // below uses the same offset and has to change with it.
                const uint64_t at = uint64_t{s.gUnderAt} * 3 + index * 2;
                x.rank            = half_at(b->touched, at);
            }
            x.rgb    = unpack(word);
            x.sprite = word >> 24;
        }
        for (uint32_t i = first; i < end; ++i) {
            const uint32_t n = word_at(b->frame, (uint64_t{s.gBinListAt} + i) * 4);
            if (n < s.gFirst) {
                continue;
            }
            // Leaving the loop is right only because a bin lists its primitives in rising order.
            // That order is also the drawing order.
            if (n >= s.gLast) {
                break;
            }
            full_prim(s, full, fog, *b, n, sx, sy, &x);
        }
        put_byte(&b->map, index, x.index);
        put_byte(&b->touched, index, x.marks);
        if (s.gUnderAt != 0) {
            put_half(&b->touched, uint64_t{s.gUnderAt} * 3 + index * 2, x.rank);
        }
        put_word(&b->map_rgb, index * 4, pack_sample(x.rgb, x.sprite));
    }
}

// CSHudFull's RGB words after CSHud's indexes and marks: where the view mask is set, the map's RGB word at
// the pixel the resample takes, or the palette colour (its sprite byte 1) where the screen's own drawing
// changed the pixel; outside the drawn area the palette colour of its index.
void hud_full_colour(const SceneParams& s, const HudParams& h, const FullParams& full, SceneBuffers* b) {
    if (h.gHudFull == 0) {
        return;
    }
    for (uint32_t y = 0; y < s.gRows; ++y) {
        const uint32_t my = word_at(b->frame, (uint64_t{h.gSourceAt} + s.gWidth + y) * 4);
        for (uint32_t x = 0; x < s.gWidth; ++x) {
            const uint64_t index = uint64_t{y} * s.gWidth + x;
            if (byte_at(b->frame, uint64_t{s.gBytesAt} + s.gCopiedAt + index) == 0) {
                continue;
            }
            const uint32_t mx     = word_at(b->frame, (uint64_t{h.gSourceAt} + x) * 4);
            const bool     hud    = byte_at(b->hud, index) != 0;
            // The test for gMapStep above 0 is part of `inside`, so the divisions below never meet
            // a zero step.
            const bool     inside = mx < h.gMapW && my < h.gMapH && h.gMapStep > 0;
            const uint32_t p      = full.gPal[byte_at(b->shown, index)];
            put_word(
                &b->shown_rgb, index * 4,
                hud || !inside
                    ? (p & 0xFFFFFF) | (hud ? 0x1000000u : 0u)
                    : word_at(b->map_rgb, (uint64_t{my / h.gMapStep} * h.gMapStride + mx / h.gMapStep) * 4));
        }
    }
}

class FullReferenceSink : public ScenePassSink {
public:
    FullReferenceSink(SceneBuffers* buffers, const FullParams& full, const FogParams& fog)
        : buffers_(buffers), full_(full), fog_(fog) {}
    void copy_prev(uint32_t offset, uint32_t size) override {
        SceneBuffers& b   = *buffers_;
        // offset and size count samples: one byte each in map and four in map_rgb. Offset 100 with
        // size 50 copies bytes 100 to 149 and 400 to 599. Both copies are cut to the smaller
        // buffer, and an offset past the end copies nothing.
        const size_t  end = std::min<size_t>(size_t{offset} + size, std::min(b.map.size(), b.prev.size()));
        if (offset < end) {
            std::memcpy(b.prev.data() + offset, b.map.data() + offset, end - offset);
        }
        const size_t rgb_end = std::min<size_t>(end * 4, std::min(b.map_rgb.size(), b.prev_rgb.size()));
        if (size_t{offset} * 4 < rgb_end) {
            std::memcpy(b.prev_rgb.data() + size_t{offset} * 4, b.map_rgb.data() + size_t{offset} * 4,
                        rgb_end - size_t{offset} * 4);
        }
    }
    void dispatch(SceneEntry entry, const SceneParams& params, const HudParams& hud, uint32_t groups_x,
                  uint32_t groups_y) override {
        if (entry == SceneEntry::kScene || entry == SceneEntry::kDistort || entry == SceneEntry::kShow) {
            reference_full_dispatch(entry, params, full_, fog_, groups_x, groups_y, buffers_);
        } else if (entry == SceneEntry::kHud) {
            HudParams full_hud = hud;
            // The 8-bit pass runs first, since hud_full_colour reads the indexes and marks it
            // writes, and returns at once unless this flag is set.
            full_hud.gHudFull  = 1;
            reference_dispatch(entry, params, full_hud, groups_x, groups_y, buffers_);
            hud_full_colour(params, full_hud, full_, buffers_);
        } else {
            reference_dispatch(entry, params, hud, groups_x, groups_y, buffers_);
        }
    }

private:
    // The sink owns none of these; the buffers, the parameters and the fog must outlive it.
    SceneBuffers*     buffers_;
    const FullParams& full_;
    const FogParams&  fog_;
};

}  // namespace

// Tells whether the list has no look primitive, no area and no frame with a look number in the low
// byte of its look word. An empty list counts as plain.
bool full_list_plain(const PortSceneList& list) {
    for (uint32_t i = 0; list.prims != nullptr && i < list.primCount; ++i) {
        const uint32_t kind = list.prims[i].kind & 0xFF;
        if (kind == kScenePrimLook || kind == kScenePrimArea) {
            return false;
        }
        if (kind == kScenePrimFrame && list.lookWords != nullptr && (list.lookWords[i] & 0xFF) != 0) {
            return false;
        }
    }
    return true;
}

// Call it after scene_buffer_layout and once per layout, because it adds to frame_size and a
// second call would append the parts again. A frame of 1000 bytes with 10 primitives puts the
// extras at 1008 and the looks at 1328. Parts that the list lacks keep their default offset.
FullLayout full_scene_layout(const PortSceneList& list, SceneLayout* layout) {
    FullLayout f;
    f.extra_at   = round_up16(layout->frame_size);
    uint32_t end = f.extra_at + list.primCount * 32;
    if (list.looks != nullptr && list.looksSize > 0) {
        f.looks_at = end;
        end += static_cast<uint32_t>(list.looksSize);
    }
    if (list.areaValues != nullptr && list.areaSize > 0) {
        // The looks can have any size, so the area values are aligned again; the looks need no
        // rounding, as they follow 32-byte extras.
        f.marks_at = round_up16(end);
        end        = f.marks_at + static_cast<uint32_t>(list.areaSize);
    }
    layout->frame_size = end;
    return f;
}

void fill_full_buffers(const PortSceneList& list, const SceneLayout& layout, const FullLayout& full,
                       const FullColourPrep& prep, SceneBuffers* b, ScenePictures pictures) {
    // Only ever grows the buffer and keeps its contents, so what fill_scene_buffers wrote before
    // stays in place.
    b->frame.resize(std::max<size_t>(layout.frame_size, b->frame.size()), 0);
    const std::vector<FullPrimExtra>& extras = prep.extras();
    if (!extras.empty() && full.extra_at + extras.size() * 32 <= b->frame.size()) {
        std::memcpy(b->frame.data() + full.extra_at, extras.data(), extras.size() * 32);
    }
    if (full.looks_at != 0) {
        std::memcpy(b->frame.data() + full.looks_at, list.looks, static_cast<size_t>(list.looksSize));
    }
    if (full.marks_at != 0) {
        std::memcpy(b->frame.data() + full.marks_at, list.areaValues, static_cast<size_t>(list.areaSize));
    }
    const size_t map_bytes   = std::max<size_t>(size_t{layout.map_size} * 4, 16);
    const size_t shown_bytes = std::max<size_t>(size_t{layout.shown_size} * 4, 16);
    // Here resize clears only bytes it adds, so the caller answers for the old ones being zero.
    // The other branch clears everything.
    if (pictures == ScenePictures::kZeroAlready) {
        b->map_rgb.resize(map_bytes);
        b->prev_rgb.resize(map_bytes);
        b->shown_rgb.resize(shown_bytes);
    } else {
        b->map_rgb.assign(map_bytes, 0);
        b->prev_rgb.assign(map_bytes, 0);
        b->shown_rgb.assign(shown_bytes, 0);
    }
}

SceneParams full_scene_params(const SceneParams& base, const FullLayout& full, uint64_t ticks_ms) {
    SceneParams s = base;
    s.gExtraAt    = full.extra_at;
    s.gLooksAt    = full.looks_at;
    s.gMarksAt    = full.marks_at;
    // Time starts again each hour. Below 3600000 a float still holds every whole millisecond
    // exactly, which the shading needs; the animations may jump once at the turn.
    s.gTimeMs     = static_cast<uint32_t>(ticks_ms % 3600000);
    return s;
}

void reference_full_dispatch(SceneEntry entry, const SceneParams& params, const FullParams& full,
                             const FogParams& fog, uint32_t groups_x, uint32_t groups_y,
                             SceneBuffers* buffers) {
    uint32_t misses = 0;
    // A group is 8 by 8 calls, as in a compute dispatch. Terrain misses are added to word 0 of the
    // statistics, so the count grows over all passes.
    for (uint32_t gy = 0; gy < groups_y * 8; ++gy) {
        for (uint32_t gx = 0; gx < groups_x * 8; ++gx) {
            if (entry == SceneEntry::kScene) {
                cs_scene_full(params, full, fog, gx, gy, buffers, &misses);
            } else if (entry == SceneEntry::kDistort) {
                reference_distort_sample(params, gx, gy, buffers, true);
            } else if (entry == SceneEntry::kShow) {
                reference_show_sample(params, gx, gy, buffers, true);
            }
        }
    }
    put_word(&buffers->stats, 0, word_at(buffers->stats, 0) + misses);
}

bool run_reference_full_scene(const PortSceneList& list, const uint8_t* palette, uint64_t ticks_ms,
                              FullColourPrep* prep, SceneBuffers* buffers, SceneLayout* layout,
                              const SceneMarks& marks) {
    // On failure nothing has been filled or drawn.
    if (!scene_buffer_layout(list, layout)) {
        return false;
    }
    fill_scene_buffers(list, *layout, buffers);
    // Enlarges the layout that the passes are planned with. The 8-bit buffers are filled before it
    // with the smaller layout, and fill_full_buffers grows the frame afterwards.
    const FullLayout full = full_scene_layout(list, layout);
    // Has to come before fill_full_buffers, which copies the extras made here.
    prep->prepare(list, palette);
    fill_full_buffers(list, *layout, full, *prep, buffers);
    FogLightParams f{};
    uint32_t       gx = 0;
    uint32_t       gy = 0;
    if (scene_fog_light_params(list, *layout, &f, &gx, &gy)) {
        reference_fog_light(f, gx, gy, buffers);
    }
    FullReferenceSink sink(buffers, prep->params(), prep->fog());
    plan_scene_passes(list, *layout,
                      full_scene_params(scene_base_params(list, *layout, marks), full, ticks_ms), &sink);
    return true;
}
