// The MUTATORS brief's illustrations: for the shown row a drawing that sets Classic beside this game, in the
// game's own art (a small icon atlas cut once from the install's .grp files) with plain shapes where the
// install has none, and the fog mask the fog drawing lays over the map.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sprites/grp.h"
#include "port/base/port_alloc.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modemap.h"
#include "port/formats/port_kovelbmp.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_widgets.h"

namespace {

// With a side of 384 and cells of 64 this is 6. It serves both to place texels and to find a
// cell's picture part when drawing, so the two stay in step.
constexpr int32_t kCellsAcross = kIconAtlasSide / kIconCellSide;
// Column 192, where the Explored mask begins. Each half is wider than the 148 columns draw_fog
// shows of it, which leaves a gap between the two masks.
constexpr int32_t kFogHalf     = kFogMaskWidth / 2;

// The cells the drawings use: the wireframes by unit type, three upgrades and three researches of the first
// race, and the resource icons.
struct CellSource {
    // The atlas cell that gets the frame. It must match the kCell constants below, since the
    // drawings find their art by those numbers alone.
    int32_t cell;
    int32_t frame;
};
// Pairs of {cell, frame}: {4, 65} cuts frame 65 into cell 4, which the drawings ask for as
// kCellWarrior. These cells are cut in the grey mode and so need no palette.
constexpr CellSource kWireframeCells[] = {{0, 0},   {1, 7},   {2, 39},  {3, 42},  {4, 65},   {5, 106},
                                          {6, 109}, {7, 131}, {8, 154}, {9, 156}, {10, 176}, {11, 188}};
// The order matters to draw_tech, which counts on from kCellUpgrade and kCellResearch: its
// upgrades must stay in cells 12, 13, 14 and its researches in 15, 16, 17.
constexpr CellSource kCommandCells[]   = {{12, 288}, {13, 292}, {14, 238}, {15, 237}, {16, 240}, {17, 245}};
constexpr CellSource kIconCellsUsed[]  = {{18, 0}, {19, 2}, {20, 5}};

// These must be kept equal to the cell numbers in the three tables above. kCellUpgrade and
// kCellResearch each name the first of three cells in a row.
constexpr int32_t kCellInfantry = 0, kCellWorker = 1, kCellHeavy = 2, kCellSupplyUnit = 3, kCellWarrior = 4,
                  kCellHumanHall = 5, kCellHumanSupply = 6, kCellSwarmHall = 7, kCellPsionicHall = 8,
                  kCellPsionicSupply = 9, kCellField = 10, kCellGeyser = 11, kCellUpgrade = 12,
                  kCellResearch = 15, kCellMinerals = 18, kCellGas = 19, kCellSupply = 20;

// Little-endian and without a bounds check: the caller must have made sure that at + 1 lies inside
// the bytes. le32 likewise needs at + 3.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}
// The bytes are widened to unsigned before the shifts, so a top byte of 128 or more does not shift
// into the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Writes one opaque texel at (x, y) counted from the cell's top left corner. Texels it is not
// called for keep the atlas's initial zero alpha and stay transparent. It checks nothing: the
// cell, the position and the tables the mode needs are the caller's to guarantee.
void put_texel(PortIconAtlas* atlas, int32_t cell, int32_t x, int32_t y, int32_t c, int32_t mode,
               const uint8_t* palette, const uint8_t* remap) {
    uint8_t rgb[3];
    if (mode == kCellGreys) {
        // Gives the four greys 255, 215, 175 and 135 for c mod 4 of 0, 1, 2 and 3. A light grey
        // lets the colour passed at drawing time tint the icon.
        rgb[0] = rgb[1] = rgb[2] = uint8_t(255 - (c % 4) * 40);
    } else {
        // The remap table has 16 entries, so indexes from 16 up go straight to the palette.
        // Palette entries are four bytes of which three are copied; index 255 reads bytes 1,020 to
        // 1,022, which is why 1,024 bytes are asked for.
        const int32_t index = mode == kCellRemap && c < 16 ? remap[c] : c;
        std::memcpy(rgb, palette + 4 * index, 3);
    }
    // Cell 13, for example, is column 1, row 2, so its texels start at (64, 128).
    const size_t px = size_t(cell % kCellsAcross) * kIconCellSide + size_t(x);
    const size_t py = size_t(cell / kCellsAcross) * kIconCellSide + size_t(y);
    uint8_t*     at = atlas->pixels.data() + (py * kIconAtlasSide + px) * 4;
    at[0]           = rgb[0];
    at[1]           = rgb[1];
    at[2]           = rgb[2];
    at[3]           = 255;
}

// What the last load made. It is empty before the first load and after a forget, and
// draw_atlas_icon then refuses, so that the drawings fall back to plain shapes.
PortIconAtlas atlas_state;
// Set as soon as a load starts, whatever comes of it, so missing files are not looked for again
// each time. fog_built does the same for the mask; mutator_icon_atlas_forget clears both.
bool          atlas_tried = false;
bool          fog_built   = false;
// Whether the last sketch drew the preview's answer rather than its sample.
bool sketch_answered = false;

std::vector<uint8_t> read_file(const char* name) {
    std::vector<uint8_t> bytes;
    // On failure whatever was read is dropped, so callers have one sign of a missing file: an
    // empty vector. The cutting code turns that into a refused frame.
    if (!kovel_file_read_whole(name, &bytes)) {
        bytes.clear();
    }
    return bytes;
}

// --- the fog mask ------------------------------------------------------------------------------------------
float segment_distance(float u, float v, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // t is the place along the segment nearest to the point, held to 0..1 so that beyond an end
    // the distance is to that end. The two ends must differ, or the division is by zero.
    const float t = std::clamp(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(u - (ax + t * dx), v - (ay + t * dy));
}

// The part of a sight circle's clearing at a distance: whole within 60 % of the radius, none outside it.
float clearing(float distance, float radius) {
    // Between the inner and the outer radius the clearing falls in a straight line. For a radius
    // of 0.3892 the inner one is about 0.2335, and at a distance of 0.3114 about half is cleared.
    const float inner = 0.6f * radius;
    if (distance <= inner) {
        return 1;
    }
    return distance >= radius ? 0 : (radius - distance) / (radius - inner);
}

// --- the drawing canvas ------------------------------------------------------------------------------------
const PortColour kGold{1, 0.8235f, 0.2902f, 1};
const PortColour kDarkGold{0.6588f, 0.4549f, 0.0471f, 1};
const PortColour kRed{0.8f, 0.2549f, 0.2118f, 1};
const PortColour kDarkRed{0.3686f, 0.0784f, 0.0627f, 1};
const PortColour kViolet{0.7725f, 0.5451f, 1, 1};
const PortColour kMineralBlue{0.3059f, 0.7843f, 1, 1};
const PortColour kGasGreen{0.2549f, 0.8275f, 0.4314f, 1};
const PortColour kGreyBlue{0.4157f, 0.5255f, 0.6588f, 1};

PortColour with_alpha(PortColour c, float a) {
    // Multiplies the alpha instead of replacing it, so fading a colour that is already faint makes
    // it fainter still. The colour is a copy; the shared constants stay as they are.
    c.a *= a;
    return c;
}

// The logical area every drawing works in: 240 high, as wide as the element allows, centred vertically.
struct Canvas {
    // ox and oy are the pixel position of the logical origin, s the pixels per logical unit and w
    // the logical width. Everything below takes logical units and converts them once, through X, Y
    // and s.
    float      ox = 0, oy = 0, s = 1, w = 340;
    bool       harder = false;
    // main is gold, or red for a row below Classic; soft is main at 16 % for card backgrounds.
    // dim, normal and bright come from the theme and do not depend on the row.
    PortColour main, deep, soft, dim, normal, bright;

    float X(float lx) const { return ox + lx * s; }
    float Y(float ly) const { return oy + ly * s; }
    void  fill(float x, float y, float w0, float h0, const PortColour& c, float r = 0) const {
         draw_fill_rect(X(x), Y(y), w0 * s, h0 * s, c, r * s);
    }
    void frame(float x, float y, float w0, float h0, const PortColour& c, float r = 0) const {
        // The edge is at least one pixel thick, so frames do not vanish when the element is small.
        // line keeps the same floor.
        draw_frame_rect(X(x), Y(y), w0 * s, h0 * s, c, r * s, std::max(1.0f, s));
    }
    void line(float x0, float y0, float x1, float y1, const PortColour& c, float t = 1) const {
        draw_line(X(x0), Y(y0), X(x1), Y(y1), c, std::max(1.0f, t * s));
    }
    float width_of(const std::string& words, float size, int32_t font = kFontText) const {
        // Measured at the size really drawn and then divided back, so the result can be compared
        // with logical widths such as a card's. s must not be zero.
        return text_width(font, size * s, 0, words.c_str(), -1) / s;
    }
    // align: 0 left of x, 1 centred on x, 2 right of x; y the baseline.
    void words(const std::string& words, float x, float y, float size, const PortColour& c, int32_t align = 0,
               int32_t font = kFontText) const {
        // With a width of 40 and x at 100, the words start at 100, 80 or 60 for align 0, 1 or 2.
        const float left = align == 0   ? x
                           : align == 1 ? x - width_of(words, size, font) / 2
                                        : x - width_of(words, size, font);
        draw_text(X(left), Y(y), font, size * s, 0, c, words.c_str(), -1, -1);
    }
    // An icon of the atlas or its plain shape; (x, bottom) and the box in logical units.
    void icon(int32_t cell, float x, float bottom, float bw, float bh, const PortColour& c,
              float fraction = 1) const {
        // The atlas is tried first; it answers false when it was not made or this cell got no
        // frame. Each cell falls back on its own, so a drawing may mix game art and plain shapes.
        if (draw_atlas_icon(cell, X(x), Y(bottom), bw * s, bh * s, c, fraction)) {
            return;
        }
        // The resource icons become filled rounded squares in a colour of their own, keeping just
        // the alpha of the colour passed in. The fraction is not shown here.
        if (cell == kCellMinerals || cell == kCellGas || cell == kCellSupply) {
            const float      side   = 0.6f * std::min(bw, bh);
            const PortColour colour = cell == kCellMinerals ? kMineralBlue
                                      : cell == kCellGas    ? kGasGreen
                                                            : dim;
            fill(x - side / 2, bottom - side, side, side, with_alpha(colour, c.a), side / 4);
            return;
        }
        // Other cells become an empty frame of 60 % of the box, centred and standing on bottom
        // like the real icon. A partial icon is shown as a half-faint frame, since there is no art
        // to cut.
        const float fw = 0.6f * bw, fh = 0.6f * bh;
        frame(x - fw / 2, bottom - fh, fw, fh, fraction < 1 ? with_alpha(c, 0.5f) : c, 2);
    }
};

Canvas canvas_for(float x, float y, float w, float h, bool harder) {
    Canvas cv;
    // The tighter side sets the scale, so w comes out at 340 or more and drawings may rely on
    // that. An element of 680 x 360 gives s = 1.5 and a logical width of about 453; one of 340 x
    // 300 gives s = 1 and 30 pixels of space above and below.
    cv.s      = std::min(w / 340, h / 240);
    cv.w      = w / cv.s;
    cv.ox     = x;
    cv.oy     = y + (h - 240 * cv.s) / 2;
    cv.harder = harder;
    cv.main   = harder ? kRed : kGold;
    cv.deep   = harder ? kDarkRed : kDarkGold;
    // Derived from main, so it has to come after main is chosen.
    cv.soft   = with_alpha(cv.main, 0.16f);
    cv.dim    = theme_palette().labelDisabled;
    cv.normal = theme_palette().labelSecondary;
    cv.bright = theme_palette().labelHovered;
    return cv;
}

std::string upper(const char* english) {
    return ui_upper(translate(english));
}

// Two cards side by side, Classic and this game ("Harder" when harder); the second lit when it differs.
struct Cards {
    float left[2] = {}, top = 14, width = 0, height = 212;
};
Cards two_cards(const Canvas& cv, bool differs) {
    Cards c;
    // Three gaps of 12 are taken off: at a logical width of 340 each card is 152 wide, at 12 and
    // 176, and the last gap ends the row. The cards cover heights 14 to 226.
    c.width   = (cv.w - 3 * 12) / 2;
    c.left[0] = 12;
    c.left[1] = 24 + c.width;
    for (int32_t k = 0; k < 2; ++k) {
        // The Classic card (k = 0) is not lit in any case. "Harder" can replace "This game"
        // because the canvas knows whether the row is below Classic.
        const bool lit = k == 1 && differs;
        cv.fill(c.left[k], c.top, c.width, c.height, lit ? cv.soft : with_alpha(cv.dim, 0.12f), 4);
        cv.frame(c.left[k], c.top, c.width, c.height, lit ? cv.main : with_alpha(cv.dim, 0.6f), 4);
        const char* label = k == 0 ? "Classic" : cv.harder ? "Harder" : "This game";
        cv.words(upper(label), c.left[k] + 10, c.top + 16, 10.5f, lit ? cv.main : cv.dim, 0, kFontWide);
    }
    return c;
}

// --- rows --------------------------------------------------------------------------------------------------
void resource_card(const Canvas& cv, float left, float top, float width, int32_t p, bool geyser, bool ours,
                   bool differs) {
    const PortColour colour = ours && differs ? cv.main : cv.normal;
    const auto       places = resource_icon_places(p);
    // The last icon is in the lowest row, so its row gives the number of rows.
    // resource_icon_places returns at least one icon, even for a factor of 0.
    const int32_t    rows   = places.empty() ? 1 : places.back().row + 1;
    int32_t          most   = 1;
    for (const PortResourceIcon& icon : places) {
        most = std::max(most, icon.in_row);
    }
    // Sized by the fuller row, so that both rows use the same box and fit the card. At 500 percent
    // the rows hold 2 and 3 icons; in a card 152 wide the box is min(34, 136 / 3) = 34.
    const float box = std::min(34.0f, (width - 16) / float(most));
    for (const PortResourceIcon& icon : places) {
        // Centres a row whatever its count: with three icons the offsets are -1, 0 and 1 boxes,
        // with two -0.5 and 0.5.
        const float x = left + width / 2 + (float(icon.column) - float(icon.in_row - 1) / 2) * box;
        const float y = top + 28 + box * float(icon.row + 1) - (rows == 1 ? 0 : 0);
        cv.icon(geyser ? kCellGeyser : kCellField, x, y, box - 2, box - 2, colour, icon.fraction);
    }
    const float at    = top + 28 + box * float(rows) + 30;
    const int   base  = geyser ? 5000 : 1500;
    const bool  never = p == 0;
    if (never) {
        cv.words(translate("Infinite"), left + width / 2, at, 22, colour, 1, kFontBold);
    } else {
        // Widened to 64 bits before the product. A geyser at 150 percent shows 5000 x 150 / 100 =
        // 7,500.
        cv.words(format_thousands(int64_t(p) * base / 100), left + width / 2, at, 24, colour, 1, kFontBold);
    }
    cv.words(translate(geyser ? "a geyser" : "a field"), left + width / 2, at + 18, 12, cv.normal, 1);
    std::string second;
    // The order of the cases matters: an unlimited resource has no duration to state, so it is
    // taken first. The duration is for a changed value on this game's card; otherwise both cards
    // show the same plain facts for their own amounts.
    if (never) {
        second = translate("never runs dry");
    } else if (ours && differs) {
        second = translate_format("lasts {0}", {duration_words(p)});
    } else if (!geyser) {
        second = translate_format("the small ones {0}", {format_thousands(int64_t(p) * 750 / 100)});
    } else {
        second = translate("then 2 a trip");
    }
    cv.words(second, left + width / 2, at + 32, 12, cv.normal, 1);
}

void draw_resources(const Canvas& cv, int32_t p, bool geyser) {
    // 100 percent is Classic. The left card is always given 100, whatever the set holds, and the
    // right one the set's own factor.
    const Cards c = two_cards(cv, p != 100);
    resource_card(cv, c.left[0], c.top, c.width, 100, geyser, false, false);
    resource_card(cv, c.left[1], c.top, c.width, p, geyser, true, p != 100);
}

void draw_start(const Canvas& cv, const PortMutators& set) {
    const bool  differs = set.start_minerals != 50 || set.start_gas != 0;
    const Cards c       = two_cards(cv, differs);
    for (int32_t k = 0; k < 2; ++k) {
        // The Classic amounts, 50 minerals and no gas, are written out here and again in the test
        // above; the two must agree.
        const int32_t    amounts[2] = {k == 0 ? 50 : set.start_minerals, k == 0 ? 0 : set.start_gas};
        const PortColour colour     = k == 1 && differs ? cv.main : cv.normal;
        for (int32_t r = 0; r < 2; ++r) {
            const float y = c.top + 70 + 80 * float(r);
            cv.icon(r == 0 ? kCellMinerals : kCellGas, c.left[k] + 24, y, 26, 26, cv.bright);
            cv.words(format_thousands(amounts[r]), c.left[k] + 44, y, 28, colour, 0, kFontBold);
            cv.words(translate(r == 0 ? "minerals" : "gas"), c.left[k] + 44, y + 18, 12, cv.normal);
        }
    }
}

void draw_supply(const Canvas& cv, int32_t cap) {
    // A cap of 0 means no cap, so here and below 0 has to be told apart from a small cap before
    // any comparison with 200.
    const PortColour  ours = cap == 200 ? cv.normal : cv.main;
    const std::string big  = cap == 0 ? std::string(translate("No cap")) : format_thousands(cap);
    cv.icon(kCellSupply, 30, 52, 26, 26, cv.bright);
    cv.words(big, 50, 52, 30, ours, 0, kFontBold);
    const std::string side  = cap > 0 ? translate(cv.harder ? "supply, less than Classic: harder"
                                                            : "supply, the most a player holds")
                                      : translate("supply has no limit");
    const float       after = 58 + cv.width_of(big, 30, kFontBold);
    // The explanation goes beside the big number when it fits; a long translation moves to a line
    // of its own below, a little smaller.
    if (after + cv.width_of(side, 12) < cv.w - 16) {
        cv.words(side, after, 50, 12, cv.normal);
    } else {
        cv.words(side, 20, 70, 11, cv.normal);
    }
    // The bar: the cap on a scale a little past it, the classic 200 marked.
    const double t  = supply_bar_scale(cap);
    const float  bx = 16, by = 82, bw = cv.w - 32, bh = 20;
    // No cap fills the whole bar; a tiny cap still shows 20 units. A cap of 400 has a scale of
    // 440, so the fill ends at 91 % of the bar and the classic mark sits at 45 %.
    const float  filled = cap == 0 ? bw : std::max(20.0f, float(std::min(1.0, cap / t)) * bw);
    const float  mark   = float(200 / t) * bw;
    cv.fill(bx, by, bw, bh, with_alpha(cv.dim, 0.2f), 3);
    // From 200 up, the part up to the classic mark is grey and the excess is drawn on in the row's
    // colour. At exactly 200 the fill ends on the mark, so no second piece is drawn.
    if (cap >= 200 || cap == 0) {
        cv.fill(bx, by, std::min(mark, filled), bh, kGreyBlue, 3);
        if (filled > mark) {
            cv.fill(bx + mark, by, filled - mark, bh, ours, 0);
        }
    } else {
        cv.fill(bx, by, filled, bh, cv.main, 3);
        // Below Classic, dashes 4 long every 7 units run from the cap to the classic mark and show
        // the supply that is missing. A dash that would cross the mark is left out.
        for (float at = filled; at + 4 <= mark; at += 7) {
            cv.line(bx + at, by + bh / 2, bx + at + 4, by + bh / 2, with_alpha(cv.main, 0.7f), 2);
        }
    }
    // A faint line for every 50 supply, laid over the fill so that it shows on both colours. The
    // scale is a finite number even with no cap (820), so the loop ends.
    for (double tick = 50; tick < t; tick += 50) {
        const float x = bx + float(tick / t) * bw;
        cv.line(x, by, x, by + bh, with_alpha(cv.dim, 0.35f), 1);
    }
    cv.line(bx + mark, by - 4, bx + mark, by + bh + 4, cv.bright, 2);
    const std::string classic = upper("Classic 200");
    const float       lw      = cv.width_of(classic, 10.5f, kFontWide);
    // The label is centred under the mark but pushed back inside when it would pass either end of
    // the bar.
    const float       lx      = bx + mark - lw / 2 < bx        ? bx
                                : bx + mark + lw / 2 > bx + bw ? bx + bw - lw
                                                               : bx + mark - lw / 2;
    cv.words(classic, lx, by + bh + 16, 10.5f, cv.dim, 0, kFontWide);
    // Three units with what they cost.
    struct Unit {
        // cost is the supply one unit takes. It is a divisor below and must not be 0.
        int32_t     cell, cost;
        const char* name;
    };
    constexpr Unit units[] = {
        {kCellInfantry, 1, "brannocks"}, {kCellWarrior, 2, "vossars"}, {kCellHeavy, 4, "grathmaws"}};
    for (int32_t i = 0; i < 3; ++i) {
        const float       x    = cv.w * float(2 * i + 1) / 6;
        const Unit&       u    = units[i];
        const std::string name = translate(u.name);
        cv.icon(u.cell, x, 172, 40, 40, cap == 200 ? cv.normal : cv.main);
        // Whole units only: a cap of 150 gives 37 for the unit that costs 4, against Classic's 50.
        // The last case must stay last, since with no cap the division would answer 0.
        std::string line = cap == 200 ? std::to_string(200 / u.cost) + " " + name
                           : cap > 0  ? format_thousands(cap / u.cost) + " " + name
                                      : translate_format("Any number of {0}", {name});
        cv.words(line, x, 190, 12, cap == 200 ? cv.normal : cv.main, 1);
        if (cap != 200) {
            cv.words(translate_format("Classic {0}", {std::to_string(200 / u.cost)}), x, 204, 11, cv.dim, 1);
        }
    }
}

void draw_workers(const Canvas& cv, int32_t workers) {
    const Cards c = two_cards(cv, workers != 4);
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t    n      = k == 0 ? 4 : workers;
        const PortColour colour = k == 1 && workers != 4 ? cv.main : cv.normal;
        const float      mid    = c.left[k] + c.width / 2;
        cv.words(std::to_string(n), c.left[k] + c.width - 10, c.top + 26, 24, colour, 2, kFontBold);
        for (int32_t f = 0; f < 4; ++f) {
            cv.icon(kCellField, mid + (float(f) - 1.5f) * 26, c.top + 56, 24, 20, cv.normal);
        }
        cv.icon(kCellHumanHall, mid, c.top + 110, 50, 48, cv.normal);
        // At least four places are drawn: with two workers, places 0 and 1 are lit and 2 and 3
        // faint, which shows what is missing against Classic. With more than four, all are lit.
        const int32_t places = std::max(4, n);
        // The box is sized for a full row of six, so the icons keep their size whatever the number
        // of workers.
        const float   box    = std::min(22.0f, (c.width - 12) / 6);
        for (int32_t i = 0; i < places; ++i) {
            const int32_t row = i / 6, col = i % 6;
            // Each row is centred on its own count: 8 workers make a row of six and a centred row
            // of two.
            const int32_t in_row = std::min(6, places - row * 6);
            const float   x      = mid + (float(col) - float(in_row - 1) / 2) * box;
            const float   y      = c.top + 136 + box * float(row + 1);
            cv.icon(kCellWorker, x, y, box - 2, box - 2, i < n ? colour : with_alpha(cv.dim, 0.35f));
        }
    }
}

void draw_boost(const Canvas& cv, int32_t b) {
    const float      half   = (cv.w - 36) / 2;
    const PortColour colour = b > 0 ? cv.main : cv.normal;
    // Unlike the other rows, the two cards here are supply buildings and town halls, not Classic
    // and this game. The comparison is in the numbers, written as old and new with an arrow.
    for (int32_t k = 0; k < 2; ++k) {
        const float left = 12 + float(k) * (half + 12);
        cv.fill(left, 14, half, 212, with_alpha(cv.dim, 0.12f), 4);
        cv.frame(left, 14, half, 212, with_alpha(cv.dim, 0.6f), 4);
        cv.words(upper(k == 0 ? "Supply" : "Town halls"), left + 10, 30, 10.5f, cv.dim, 0, kFontWide);
        const int32_t cells[2][3] = {{kCellHumanSupply, kCellPsionicSupply, kCellSupplyUnit},
                                     {kCellHumanHall, kCellPsionicHall, kCellSwarmHall}};
        for (int32_t i = 0; i < 3; ++i) {
            cv.icon(cells[k][i], left + half * float(2 * i + 1) / 6, 100, half / 3 - 6, 50, cv.normal);
        }
        // With no boost there is nothing to compare, so the old number stands alone. The caller's
        // second value is then ignored.
        auto value = [&](int32_t old, int32_t now, float x, float y) {
            if (b <= 0) {
                cv.words(std::to_string(old), x, y, 17, cv.normal, 1, kFontBold);
                return;
            }
            cv.words(std::to_string(old) + " \xe2\x86\x92 " + std::to_string(now), x, y, 17, colour, 1,
                     kFontBold);
        };
        if (k == 0) {
            // 8 raised by b percent and rounded down: a boost of 50 gives (400 + 800) / 100 = 12.
            value(8, (8 * b + 800) / 100, left + half / 2, 140);
            cv.words(translate("hollet, spirel, driftmaw"), left + half / 2, 166, 12, cv.normal, 1);
        } else {
            const int32_t     olds[3]  = {10, 9, 1};
            const char* const races[3] = {"Velkar", "Aurelic", "Skor"};
            for (int32_t i = 0; i < 3; ++i) {
                const float x = left + half * float(2 * i + 1) / 6;
                // Whole-number division drops the remainder: at a boost of 50, 10 becomes 15, 9
                // becomes 13 and 1 stays 1.
                value(olds[i], olds[i] * (b + 100) / 100, x, 140);
                cv.words(translate(races[i]), x, 166, 12, cv.normal, 1);
            }
        }
    }
}

void draw_fog(const Canvas& cv, int32_t f, const PortMapPreview* preview) {
    const Cards c = two_cards(cv, f != 0);
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t fog  = k == 0 ? 0 : f;
        const float   side = std::min(c.width - 16, 150.0f);
        const float   left = c.left[k] + (c.width - side) / 2, top = c.top + 24;
        // A slot is drawn only once its picture is made; before that, or with no map chosen, a
        // dark square stands in and the units and the mask are drawn all the same.
        const bool    pic = preview != nullptr && preview->picture_made && preview->picture_slot >= 0;
        if (pic) {
            draw_picture_slot(cv.X(left), cv.Y(top), side * cv.s, side * cv.s, preview->picture_slot,
                              PortColour{1, 1, 1, 1}, 0, false);
        } else {
            cv.fill(left, top, side, side, PortColour{0.08f, 0.1f, 0.12f, 1}, 3);
        }
        // The units stand where the mask's sight circles are.
        cv.icon(kCellHumanHall, left + 0.2854f * side, top + 0.82f * side + 10, 34, 30, cv.bright);
        cv.icon(kCellInfantry, left + 0.6746f * side, top + 0.56f * side + 8, 16, 16, cv.bright);
        // With the whole map revealed no mask is laid, and a second hall appears in a corner the
        // other masks would cover.
        if (fog == 2) {
            cv.icon(kCellHumanHall, left + 0.78f * side, top + 0.26f * side, 30, 26, cv.main);
        } else {
            // Normal fog reads the mask's left half and Explored its right. Only a square of 148 x
            // 148 is taken from either, so the mask is not stretched over the square map. Slot 42
            // has to be filled by fog_mask_build beforehand.
            const float u0 = fog == 0 ? 0 : float(kFogHalf);
            draw_picture_slot_part(cv.X(left), cv.Y(top), side * cv.s, side * cv.s, kFogMaskSlot, u0, 0,
                                   u0 + kFogMaskHeight, kFogMaskHeight, PortColour{1, 1, 1, 1}, false);
        }
        const char*       caption = fog == 0   ? "Black until scouted"
                                    : fog == 1 ? "Land known, units in sight"
                                               : "The whole map, all game";
        const std::string words   = translate(caption);
        const float       size    = cv.width_of(words, 12) <= c.width - 8 ? 12 : 10.5f;
        cv.words(words, c.left[k] + c.width / 2, top + side + 22, size,
                 k == 1 && f != 0 ? cv.main : cv.normal, 1);
    }
}

void draw_build(const Canvas& cv, int32_t t, const std::string& speed) {
    // The longer of the two bars fills the width and the other is in proportion: at 50 percent
    // this game's bar is half of Classic's, at 200 percent Classic's is half of this game's.
    const int32_t longest = std::max(100, t);
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t    percent = k == 0 ? 100 : t;
        const float      top     = 14 + 92 * float(k);
        const PortColour colour  = k == 1 && t != 100 ? cv.main : cv.normal;
        cv.icon(kCellWorker, 50, top + 78, 70, 70, colour);
        cv.words(upper(k == 0 ? "Classic" : "This game"), 96, top + 22, 10.5f, cv.dim, 0, kFontWide);
        // 3 frames per percent make Classic's 300 frames. At 42 milliseconds a frame that reads
        // 12.6 s, and 25.2 s at 200 percent.
        cv.words(translate_format("{0} s", {worker_train_seconds(3 * percent, speed.c_str())}), cv.w - 14,
                 top + 24, 17, colour, 2, kFontBold);
        const float bw = cv.w - 96 - 14;
        cv.fill(96, top + 34, bw, 16, with_alpha(cv.dim, 0.2f), 3);
        cv.fill(96, top + 34, bw * float(percent) / float(longest), 16, k == 1 ? colour : kGreyBlue, 3);
        const std::string under = k == 0     ? translate_format("an Obrel at {0}", {translate(speed.c_str())})
                                  : t == 100 ? std::string(translate("as Classic"))
                                             : duration_words(t);
        cv.words(under, 96, top + 66, 12, cv.normal);
    }
    cv.words(translate("Buildings, units, research and upgrades alike"), cv.w / 2, 230, 11, cv.dim, 1);
}

void draw_tech(const Canvas& cv, int32_t state) {
    const char* const kWords[4] = {"all to research", "all done at the start", "no upgrades",
                                   "nothing to research"};
    // Six icons in one row, at most 44 apart. At a width of 340 the step is 44 and the first
    // centre 60, which leaves equal space on both sides.
    const float       step      = std::min(44.0f, (cv.w - 40) / 6);
    const float       first     = (cv.w - 6 * step) / 2 + step / 2;
    // The headings are centred over icons 1 and 4, the middle ones of each group of three.
    cv.words(upper("Upgrades"), first + step, 26, 10.5f, cv.dim, 1, kFontWide);
    cv.words(upper("Research"), first + 4 * step, 26, 10.5f, cv.dim, 1, kFontWide);
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t s    = k == 0 ? 0 : state;
        const float   top  = 40 + 86 * float(k);
        // The clamp keeps an unexpected state inside the word table. An unchanged game says "as
        // Classic" and does not repeat the row above.
        const char*   what = k == 1 && s == 0 ? "as Classic" : kWords[std::clamp(s, 0, 3)];
        cv.words(ui_upper(translate_format(k == 0 ? "Classic \xc2\xb7 {0}" : "This game \xc2\xb7 {0}",
                                           {translate(what)})),
                 16, top + 12, 10.5f, k == 1 && s != 0 ? cv.main : cv.normal, 0, kFontWide);
        // The small squares put under each upgrade when all is done, in the order of the upgrade
        // cells. Researches get a check mark, so three entries are enough.
        const int32_t marks[3] = {3, 3, 1};
        for (int32_t i = 0; i < 6; ++i) {
            const bool       upgrade = i < 3;
            const bool       done    = s == 1;
            // State 3 takes away all six icons, state 2 only the three upgrades. Absent icons stay
            // in place, faint and struck through, so the two rows still line up.
            const bool       absent  = s == 3 || (s == 2 && upgrade);
            const float      x       = first + step * float(i);
            const float      bottom  = top + 20 + step;
            const PortColour colour  = absent ? with_alpha(cv.dim, 0.35f) : done ? cv.main : cv.normal;
            // Icons 3 to 5 map to the research cells: i = 4 gives 15 + 4 - 3 = 16.
            cv.icon(upgrade ? kCellUpgrade + i : kCellResearch + i - 3, x, bottom, step - 6, step - 6,
                    colour);
            if (absent) {
                cv.line(x - step / 2 + 4, bottom - 4, x + step / 2 - 4, bottom - step + 8, cv.dim, 2);
            } else if (done && upgrade) {
                for (int32_t m = 0; m < marks[i]; ++m) {
                    cv.fill(x - step / 2 + 4 + 6 * float(m), bottom + 4, 4, 4, cv.main, 1);
                }
            } else if (done) {
                cv.line(x - 6, bottom + 6, x - 2, bottom + 10, cv.main, 2);
                cv.line(x - 2, bottom + 10, x + 6, bottom + 2, cv.main, 2);
            }
        }
    }
    const std::string full =
        translate("Weapons, Armor, Ferrox Shells \xc2\xb7 Vexil Packs, Quellon, Breccan Tech");
    // The full list of names can grow in translation, so a short sentence replaces it when it
    // would not fit.
    cv.words(cv.width_of(full, 11) <= cv.w - 16
                 ? full
                 : std::string(translate("Three upgrades and three researches")),
             cv.w / 2, 230, 11, cv.dim, 1);
}

void draw_rich(const Canvas& cv, const PortMutators& set) {
    const float   side    = std::min(cv.w - 16, 0.52f * 240);
    // The sketch must come first: it asks for the preview's answer and sets sketch_answered, and
    // both rich_preview_reading below and the note at the bottom speak of that last request.
    const int32_t n       = rich_map_sketch(cv.X(10), cv.Y(14), side * cv.s, set);
    const bool    reading = rich_preview_reading();
    const float   right   = 10 + side + 18;
    cv.words(upper("A trip brings"), right, 30, 10.5f, cv.dim, 0, kFontWide);
    cv.words(upper("Classic"), right, 54, 10.5f, cv.normal, 0, kFontWide);
    cv.icon(kCellField, right + 14, 90, 26, 26, cv.normal);
    cv.words("8", right + 32, 86, 17, cv.normal, 0, kFontBold);
    cv.icon(kCellGeyser, right + 70, 90, 30, 26, cv.normal);
    cv.words("8", right + 90, 86, 17, cv.normal, 0, kFontBold);
    // Off and "every base" are settled before the count is used. A count of 0 with rich on means
    // that no base qualifies, and the singular has a text of its own so that it can be translated.
    const std::string label =
        set.rich == 0   ? std::string(translate("Rich \xc2\xb7 off"))
        : set.rich == 4 ? std::string(translate("Rich \xc2\xb7 every base"))
        : n > 0 ? translate_format(n == 1 ? "Rich \xc2\xb7 up to {0} base" : "Rich \xc2\xb7 up to {0} bases",
                                   {std::to_string(n)})
                : std::string(translate("Rich \xc2\xb7 none far enough"));
    // The rich numbers are lit only when some base can really turn rich; otherwise they stay
    // visible but faint.
    const bool  lit   = set.rich != 0 && n > 0;
    const float alpha = lit ? 1 : 0.35f;
    cv.words(ui_upper(label), right, 122, 10.5f, lit ? cv.main : cv.dim, 0, kFontWide);
    cv.icon(kCellField, right + 14, 158, 26, 26, with_alpha(kGold, alpha));
    cv.words("11", right + 32, 154, 17, with_alpha(kGold, alpha), 0, kFontBold);
    cv.icon(kCellGeyser, right + 70, 158, 30, 26, with_alpha(kViolet, alpha));
    cv.words("16", right + 90, 154, 17, with_alpha(kViolet, alpha), 0, kFontBold);
    // Without this note the sample would pass for the chosen map. It tells an answer still being
    // worked out from a sketch that simply is not this map.
    if (set.rich != 0 && !sketch_answered) {
        cv.words(translate(reading ? "Reading this map\xe2\x80\xa6" : "A sketch, not this map"), cv.w / 2,
                 230, 11, cv.dim, 1);
    }
}

void rich_mark(float x, float y, int32_t kind, bool rich, float s) {
    if (rich) {
        // A square turned by 45 degrees (pi / 4) about its centre makes the gold diamond. The
        // rotation is drawing state, so it is put back to 0 before the violet dot; left on, it
        // would turn what is drawn next.
        draw_set_rotation(0.7853982f, x, y);
        draw_fill_rect(x - 4.5f * s, y - 4.5f * s, 9 * s, 9 * s, kGold, 0);
        draw_set_rotation(0, 0, 0);
        draw_fill_rect(x + 2 * s, y + 2 * s, 5.2f * s, 5.2f * s, kViolet, 2.6f * s);
        // A rich base has one look whatever its kind, so the kind matters only from here on.
        return;
    }
    if (kind == 0) {
        draw_fill_rect(x - 4.5f * s, y - 4.5f * s, 9 * s, 9 * s, PortColour{0, 0, 0, 0.6f}, 0);
        draw_frame_rect(x - 4.5f * s, y - 4.5f * s, 9 * s, 9 * s, PortColour{0.85f, 0.88f, 0.92f, 1}, 0,
                        std::max(1.0f, s));
        return;
    }
    const float      d     = kind == 1 ? 8 : 7;
    const PortColour shade = kind == 1 ? PortColour{0.8f, 0.84f, 0.9f, 1} : PortColour{0.55f, 0.6f, 0.66f, 1};
    // A corner radius of half the side turns the squares into discs: 8 across for a natural, 7 and
    // darker for any other base.
    draw_fill_rect(x - d / 2 * s, y - d / 2 * s, d * s, d * s, PortColour{0, 0, 0, 0.55f}, d / 2 * s);
    draw_frame_rect(x - d / 2 * s, y - d / 2 * s, d * s, d * s, shade, d / 2 * s, std::max(1.0f, s));
}

}  // namespace

// --- the atlas
// -----------------------------------------------------------------------------------------------

bool grp_frame_to_atlas_cell(const std::vector<uint8_t>& file, int32_t frame, int32_t cell, int32_t mode,
                             const uint8_t* palette, const uint8_t* remap, PortIconAtlas* atlas) {
    // The tables are required only by the modes that read them. All tests come before the first
    // write to the atlas, so a refusal leaves the cell as it was.
    if (atlas == nullptr || cell < 0 || cell >= kIconCells || frame < 0 ||
        (mode != kCellGreys && palette == nullptr) || (mode == kCellRemap && remap == nullptr)) {
        return false;
    }
    const size_t  size  = file.size();
    // Too short for the 6 byte header counts as no frames, which also covers an empty, missing
    // file.
    const int32_t count = size < 6 ? 0 : le16(file, 0);
    // The header takes 6 bytes and each frame entry 8, so frame 0 needs 14 bytes and frame 2 needs
    // 30. Passing this makes the reads of the entry below stay inside the file.
    if (frame >= count || size < 14 + 8 * size_t(frame)) {
        return false;
    }
    const size_t   entry  = 6 + 8 * size_t(frame);
    const int32_t  width  = file[entry + 2];
    const int32_t  height = file[entry + 3];
    // The entry's top bit is not part of the offset and is masked off. The offset is held in 64
    // bits so that adding sizes to it cannot wrap round and pass the checks.
    const uint64_t data   = le32(file, entry + 4) & 0x7FFFFFFFu;
    // Frames larger than a cell are refused, as they would spill into the neighbours. Two bytes a
    // row is the least the data can take in either layout, and it covers the read of the first row
    // offset.
    if (width < 1 || width > kIconCellSide || height < 1 || height > kIconCellSide ||
        size < data + 2 * uint64_t(height)) {
        return false;
    }
    std::vector<int16_t> pixels;
    // The first row's offset tells the layouts apart: in a run-length frame the rows start right
    // behind a table of two bytes a row, so it equals 2 x height. A height of 40 means an offset
    // of 80.
    if (le16(file, size_t(data)) == 2 * height) {
        // Run-length rows behind a table of row offsets: the engine's decoder, over a widened copy whose
        // frames it checks; rows decoded before one that leaves the file stay.
        void* widened = widen_grp_bytes(file.data(), size);
        if (widened == nullptr) {
            return false;
        }
        const auto* grp = static_cast<const GrpHeader*>(widened);
        grp_decode_frame(grp, frame, &pixels);
        // Must be worked out before the widened copy is freed, because grp points into it. It
        // makes sure that the decoder saw the same frame size as the entry read here.
        const bool same = frame < grp_frame_count(grp) && grp_frames(grp)[frame].width == width &&
                          grp_frames(grp)[frame].height == height;
        kovel_free(widened, "port_front_mutators_art.cpp", __LINE__, 0);
        // The copy loop below indexes width x height pixels, so a decode of any other size is
        // refused.
        if (!same || pixels.size() != size_t(width) * size_t(height)) {
            return false;
        }
    } else {
        // The plain layout is one byte a pixel with no table, so the whole frame must lie inside
        // the file.
        if (size < data + uint64_t(width) * uint64_t(height)) {
            return false;
        }
        pixels.resize(size_t(width) * size_t(height));
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t c = file[size_t(data) + i];
            // Index 0 is the transparent one and becomes -1, the mark the loop below skips, so
            // both layouts arrive there in the same form.
            pixels[i]       = c == 0 ? int16_t(-1) : int16_t(c);
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int16_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
            if (c >= 0) {
                put_texel(atlas, cell, x, y, c, mode, palette, remap);
            }
        }
    }
    // Written last, and only on success: a width of 0 is how draw_atlas_icon knows that a cell has
    // no frame.
    atlas->width[cell]  = width;
    atlas->height[cell] = height;
    return true;
}

PortIconAtlas icon_atlas_cut(const PortIconFiles& files) {
    PortIconAtlas  atlas;
    const bool     has_palette = files.palette.size() >= size_t(kIconPaletteLen);
    const uint8_t* palette     = has_palette ? files.palette.data() : nullptr;
    uint8_t        remap[16];
    for (int32_t i = 0; i < 16; ++i) {
        // Starts as the identity, so a missing, broken or too small remap picture leaves the
        // indexes as they are and the command icons can still be cut.
        remap[i] = uint8_t(i);
    }
    uint8_t* decoded = nullptr;
    int32_t  pw = 0, ph = 0;
    if (!files.remap.empty() && decode_pcx(files.remap.data(), files.remap.size(), &decoded, &pw, &ph)) {
        // Only the first 16 pixels of the top row are used, so the picture must be at least that
        // wide. The decoded pixels are freed whether or not they were big enough.
        if (pw >= 16 && ph >= 1) {
            std::memcpy(remap, decoded, 16);
        }
        kovel_free(decoded, "port_front_mutators_art.cpp", __LINE__, 0);
    }
    bool any = false;
    for (const CellSource& c : kWireframeCells) {
        // The call stands before "|| any" on purpose: the other way round, the first success would
        // stop the remaining cells from being cut.
        any = grp_frame_to_atlas_cell(files.wireframes, c.frame, c.cell, kCellGreys, nullptr, nullptr,
                                      &atlas) ||
              any;
    }
    // Without a full palette cells 12 to 20 stay empty and the drawings use plain shapes for them,
    // while the wireframes still work.
    if (has_palette) {
        for (const CellSource& c : kCommandCells) {
            any = grp_frame_to_atlas_cell(files.command_icons, c.frame, c.cell, kCellRemap, palette, remap,
                                          &atlas) ||
                  any;
        }
        for (const CellSource& c : kIconCellsUsed) {
            any = grp_frame_to_atlas_cell(files.icons, c.frame, c.cell, kCellPalette, palette, nullptr,
                                          &atlas) ||
                  any;
        }
    }
    atlas.available = any;
    return atlas;
}

void mutator_icon_atlas_load() {
    if (atlas_tried) {
        return;
    }
    atlas_tried = true;
    PortIconFiles files;
    files.wireframes    = read_file("unit\\wirefram\\wirefram.grp");
    files.command_icons = read_file("unit\\cmdbtns\\cmdicons.grp");
    files.icons         = read_file("game\\icons.grp");
    files.palette       = read_file("tileset\\badlands.wpe");
    files.remap         = read_file("unit\\cmdbtns\\vicon.pcx");
    atlas_state         = icon_atlas_cut(files);
    // With nothing cut the slot is left alone; draw_atlas_icon checks the same flag and does not
    // draw from it.
    if (atlas_state.available) {
        picture_slot_set(kIconAtlasSlot, atlas_state.pixels.data(), kIconAtlasSide, kIconAtlasSide);
    }
}

const PortIconAtlas& mutator_icon_atlas() {
    return atlas_state;
}

void mutator_icon_atlas_forget() {
    // The fog mask is forgotten along with the atlas, so both are made and put in their slots
    // again by their next load or build. The slots themselves are not emptied here.
    atlas_tried = false;
    fog_built   = false;
    atlas_state = PortIconAtlas();
}

uint8_t fog_mask_alpha(int32_t j, int32_t i) {
    const bool  left = j < kFogHalf;
    // Both halves use the same coordinates, in units of the 148 rows, taken at the texel's centre.
    // The clearings therefore land on the same spot in either mask.
    const float u    = (float(left ? j : j - kFogHalf) + 0.5f) / 148.0f;
    const float v    = (float(i) + 0.5f) / 148.0f;
    float       a    = 0.45f;
    if (left) {
        // In Normal fog the land is black except for a half-dark strip along the line between the
        // two units, as if one had walked there. The Explored half starts from an even 0.45.
        a = segment_distance(u, v, 0.2854f, 0.82f, 0.6746f, 0.56f) <= 0.1557f ? 0.5f : 1.0f;
    }
    // The sight circles multiply the alpha down, so overlapping ones only clear more. A corner far
    // from both ends at 255 in the left half and 115 (0.45 x 255) in the right.
    a *= 1 - clearing(std::hypot(u - 0.2854f, v - 0.82f), 0.3892f);
    a *= 1 - clearing(std::hypot(u - 0.6746f, v - 0.56f), 0.2854f);
    return uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
}

void fog_mask_build() {
    if (fog_built) {
        return;
    }
    fog_built = true;
    std::vector<uint8_t> pixels(size_t(kFogMaskWidth) * kFogMaskHeight * 4, 0);
    for (int32_t i = 0; i < kFogMaskHeight; ++i) {
        for (int32_t j = 0; j < kFogMaskWidth; ++j) {
            // Only the alpha byte is set; the colour bytes keep their 0, which makes the mask
            // black.
            pixels[(size_t(i) * kFogMaskWidth + size_t(j)) * 4 + 3] = fog_mask_alpha(j, i);
        }
    }
    picture_slot_set(kFogMaskSlot, pixels.data(), kFogMaskWidth, kFogMaskHeight);
}

bool draw_atlas_icon(int32_t cell, float x, float bottom, float box_width, float box_height,
                     const PortColour& colour, float fraction) {
    if (!atlas_state.available || cell < 0 || cell >= kIconCells || atlas_state.width[cell] <= 0 ||
        atlas_state.height[cell] <= 0) {
        return false;
    }
    const float w     = float(atlas_state.width[cell]);
    const float h     = float(atlas_state.height[cell]);
    // One scale for both sides keeps the proportions: a frame of 64 x 32 in a box of 26 x 26 is
    // drawn 26 x 13, standing on bottom.
    const float scale = std::min(box_width / w, box_height / h);
    const float dw = w * scale, dh = h * scale;
    const float left = x - dw / 2, top = bottom - dh;
    const float u0 = float(cell % kCellsAcross * kIconCellSide),
                v0 = float(cell / kCellsAcross * kIconCellSide);
    if (fraction >= 1) {
        draw_picture_slot_part(left, top, dw, dh, kIconAtlasSlot, u0, v0, u0 + w, v0 + h, colour, false);
        return true;
    }
    const float part = std::clamp(fraction, 0.0f, 1.0f);
    // The faint whole is drawn first and the lit part over it. Width and picture part are cut by
    // the same fraction, so the lit part lies exactly on the faint one without being squeezed.
    draw_picture_slot_part(left, top, dw, dh, kIconAtlasSlot, u0, v0, u0 + w, v0 + h,
                           with_alpha(colour, 0.28f), false);
    if (part > 0) {
        draw_picture_slot_part(left, top, dw * part, dh, kIconAtlasSlot, u0, v0, u0 + w * part, v0 + h,
                               colour, false);
    }
    return true;
}

std::vector<PortResourceIcon> resource_icon_places(int32_t percent) {
    const int32_t                 p     = std::max(0, percent);
    // Rounded up, so a started hundred gets an icon: 150 gives two icons, the second half lit; 250
    // gives three, one above and two below, the last half lit. 0, and anything below it, gives one
    // whole icon.
    const int32_t                 count = p == 0 ? 1 : (p + 99) / 100;
    const int32_t                 upper = count >= 3 ? count / 2 : 0;
    std::vector<PortResourceIcon> icons;
    for (int32_t i = 0; i < count; ++i) {
        PortResourceIcon icon;
        const bool       in_upper = i < upper;
        icon.row                  = upper > 0 && !in_upper ? 1 : 0;
        icon.column               = in_upper || upper == 0 ? i : i - upper;
        icon.in_row               = upper == 0 ? count : in_upper ? upper : count - upper;
        // Only the last icon can be partial, and a whole number of hundreds leaves it at 1 rather
        // than at a fraction of 0.
        icon.fraction             = i == count - 1 && p % 100 != 0 ? float(p % 100) / 100 : 1;
        icons.push_back(icon);
    }
    return icons;
}

double supply_bar_scale(int32_t cap) {
    // The floor of 220 keeps the classic 200 mark inside the bar for small caps, and the extra
    // tenth leaves room behind a large one: a cap of 400 gives 440.
    return cap <= 0 ? 820.0 : std::max(220.0, 1.1 * double(cap));
}

void mutator_illustration(float x, float y, float w, float h, const PortUiPaint& paint) {
    const PortMutatorsPanelState& st  = mutators_panel_state();
    const int32_t                 row = int32_t(paint.flags);
    draw_gradient_rect(x, y, w, h, PortColour{0.07f, 0.09f, 0.11f, 1}, PortColour{0.03f, 0.04f, 0.05f, 1},
                       false, 4);
    draw_frame_rect(x, y, w, h, theme_palette().panelEdge, 4, 1);
    // Must come before canvas_for, whose scale would be 0 and then a divisor.
    if (w <= 0 || h <= 0) {
        return;
    }
    const PortMutators& set = st.shown_set;
    const Canvas        cv =
        canvas_for(x, y, w, h, mutator_row_differs(set, row) && mutator_row_is_below_classic(set, row));
    // Keeps long words and icons inside the element. It is undone at the end, so a new case has to
    // break, not return, or the clip would stay on.
    draw_push_clip(x, y, x + w, y + h);
    switch (row) {
        case kRowMinerals:
            draw_resources(cv, set.minerals, false);
            break;
        case kRowGas:
            draw_resources(cv, set.gas, true);
            break;
        case kRowStart:
            draw_start(cv, set);
            break;
        case kRowSupply:
            draw_supply(cv, set.supply);
            break;
        case kRowWorkers:
            draw_workers(cv, set.workers);
            break;
        case kRowBoost:
            draw_boost(cv, set.boost);
            break;
        case kRowFog:
            draw_fog(cv, set.fog, st.shown_map_preview);
            break;
        case kRowBuild:
            draw_build(cv, set.build, st.shown_speed_name);
            break;
        case kRowTech:
            draw_tech(cv, set.tech);
            break;
        case kRowRich:
            draw_rich(cv, set);
            break;
        default:
            break;
    }
    draw_pop_clip();
}

int32_t rich_map_sketch(float x, float y, float c, const PortMutators& set) {
    const PortMapPreview* preview = mutators_panel_state().shown_map_preview;
    // Marks are sized for a sketch of side 125, about the side draw_rich asks for at scale 1, and
    // grow with it.
    const float           s       = c / 125;
    draw_fill_rect(x - 2, y - 2, c + 4, c + 4, PortColour{0.05f, 0.06f, 0.08f, 1}, 4);
    draw_frame_rect(x - 2, y - 2, c + 4, c + 4, theme_palette().panelEdge, 4, 1);
    const bool  sized = preview != nullptr && preview->width > 0 && preview->height > 0;
    const float v     = sized ? float(preview->width) / float(preview->height) : 1;
    // Fits the map's shape into the square: a map of 128 x 96 has v = 1.33 and takes the full
    // width and three quarters of the height, centred. Without a known size it counts as square.
    const float mw = v >= 1 ? c : c * v, mh = v >= 1 ? c / v : c;
    const float mx = x + (c - mw) / 2, my = y + (c - mh) / 2;
    if (preview != nullptr && preview->picture_made && preview->picture_slot >= 0) {
        draw_picture_slot(mx, my, mw, mh, preview->picture_slot, PortColour{1, 1, 1, 1}, 0, false);
    } else {
        draw_fill_rect(mx, my, mw, mh, PortColour{0.1f, 0.12f, 0.14f, 1}, 0);
        for (int32_t i = 1; i < 8; ++i) {
            draw_line(mx + mw * float(i) / 8, my, mx + mw * float(i) / 8, my + mh, PortColour{1, 1, 1, 0.06f},
                      1);
            draw_line(mx, my + mh * float(i) / 8, mx + mw, my + mh * float(i) / 8, PortColour{1, 1, 1, 0.06f},
                      1);
        }
    }
    std::string                          message;
    const std::vector<PortRichBaseMark>* marks = rich_preview_result(preview, set, &message);
    int32_t                              rich  = 0;
    // An answer needs the map's size as well, since the marks are divided by it below. draw_rich
    // reads the flag right after this call.
    sketch_answered                            = marks != nullptr && sized;
    if (sketch_answered) {
        for (const PortRichBaseMark& m : *marks) {
            const bool is_rich = m.weight > 0;
            rich += is_rich ? 1 : 0;
            // Marks are in map pixels and the preview's size in tiles of 32 pixels: on a map 128
            // wide, x = 2048 falls in the middle.
            rich_mark(mx + mw * float(m.x) / float(preview->width * 32),
                      my + mh * float(m.y) / float(preview->height * 32), m.kind, is_rich, s);
        }
        return rich;
    }
    // The sample: four mains, their naturals, the farthest base and four others.
    struct Sample {
        float   x, y;
        int32_t kind;
        bool    farthest;
    };
    constexpr Sample kSample[13] = {
        {0.12f, 0.12f, 0, false}, {0.88f, 0.12f, 0, false}, {0.12f, 0.88f, 0, false},
        {0.88f, 0.88f, 0, false}, {0.3f, 0.16f, 1, false},  {0.84f, 0.3f, 1, false},
        {0.16f, 0.7f, 1, false},  {0.7f, 0.84f, 1, false},  {0.5f, 0.5f, 2, true},
        {0.5f, 0.12f, 2, false},  {0.88f, 0.5f, 2, false},  {0.12f, 0.5f, 2, false},
        {0.5f, 0.88f, 2, false}};
    for (const Sample& b : kSample) {
        // The sample follows the setting: 4 marks all thirteen, 3 the centre base alone, 1 and 2
        // the five that are neither main nor natural, and 0 none. The count returned goes into the
        // brief's label.
        const bool is_rich = set.rich == 4 || (set.rich == 3 && b.farthest) ||
                             ((set.rich == 1 || set.rich == 2) && b.kind == 2);
        rich += is_rich ? 1 : 0;
        rich_mark(mx + mw * b.x, my + mh * b.y, b.kind, is_rich, s);
    }
    return rich;
}
