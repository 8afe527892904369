/*
 * Turns true-colour player colours into eight-shade ramps, kept both as floating-point colours and
 * as palette indexes for the engine's tables. Colours arrive from callers, the colour option or
 * the ally and colour-blind settings; each is matched in Oklab against rows read from two game
 * pictures. Slot colours are written into the engine's ramp and minimap tables, while the
 * settings' choices go into a separate override record. The functions that read a slot's shown
 * colours first bring that record up to date, which happens only during a game. Pictures, settings
 * and the parsed option are read on first need and then kept.
 */
#include "port/looks/port_player_colours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/fatal_error.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/game/gamedata.h"
#include "engine/sprites/gamepics.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "platform/ascii.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_settings.h"
#include "port/svc/svc_modes.h"

namespace {

constexpr int   kRows             = 16;
constexpr int   kMinimapRows      = 12;
constexpr int   kGameState        = 3;
constexpr float kFarAway          = 1e9f;
constexpr float kGreyHeadChroma   = 0.02f;  // below it a row's head has no hue worth following
// Half of one 8-bit step, since 1/510 is half of 1/255: an error this small disappears when a
// channel is rounded to a byte.
constexpr float kHalfStep         = 1.0f / 510.0f;
constexpr int   kOptionTextLength = 259;

// Sixteen rows of eight palette indexes; the first index of each row is its head, the shade that
// stands for the whole row in matching.
uint8_t player_colour_rows[kRows * 8];
uint8_t player_colour_minimap[kMinimapRows];
bool    rows_loaded = false;

PortSlotColour slot_colours[kPlayerColourSlots];
// The colours of the display's choices (engine/base/slot_colours.h), with their true colours for the GPU;
// their entries are written into the engine's record of the overrides.
PortSlotColourOverride choice_colours[kSlotColourChoices];
// While this is false the override record is out of date, and the next update during a game writes
// it again.
bool                   choices_written = false;

struct PendingColour {
    uint8_t marked;
    uint8_t rgb[3];
};
// Parsed colours stay marked after they are applied, so every later call of apply_colour_option
// sets them again.
PendingColour pending_option[kPlayerColourSlots];
bool          option_read = false;

bool settings_read = false;
bool ally_colours  = false;
int  blind_mode    = 0;

// The first index is the colour-blind mode less one, so mode 0 must never reach this table.
constexpr uint8_t kBlindPalettes[2][8][3] = {
    {{0, 114, 178},
     {230, 159, 0},
     {240, 228, 66},
     {204, 121, 167},
     {0, 158, 115},
     {213, 94, 0},
     {86, 180, 233},
     {240, 240, 240}},
    {{228, 0, 43},
     {0, 200, 215},
     {242, 242, 242},
     {255, 110, 180},
     {128, 0, 32},
     {140, 140, 140},
     {0, 110, 120},
     {255, 192, 203}},
};

// The classic rows that stand for each relation (self, ally, enemy) without a colour-blind mode, and the
// modes' colours.
constexpr int     kRelationRows[3]          = {1, 2, 0};
constexpr uint8_t kRelationColours[2][3][3] = {
    {{0, 114, 178}, {240, 228, 66}, {213, 94, 0}},
    {{0, 200, 215}, {242, 242, 242}, {228, 0, 43}},
};

// The cast turns a negative slot into a very large number, so one comparison rejects both ends of
// the range.
bool valid_slot(int slot) {
    return static_cast<unsigned>(slot) < static_cast<unsigned>(kPlayerColourSlots);
}

// The two pictures are as fatal as every game data file when missing or too small: the game cannot draw a
// player without them.
void load_picture(const char* name, uint8_t* out, size_t size) {
    int32_t width  = 0;
    int32_t height = 0;
    load_pcx_fatal(name, nullptr, out, static_cast<uint32_t>(size), &width, &height);
    // The row picture needs at least 16 * 8 = 128 pixels and the minimap picture at least 12; with
    // fewer, part of the table would stay zero.
    if (static_cast<size_t>(width) * static_cast<size_t>(height) < size) {
        fatal_error_code(name, kGameDataWrongLength);
    }
}

// Every function that reads the two tables calls this first; after the first load it costs one
// test.
void load_rows() {
    if (rows_loaded) {
        return;
    }
    load_picture("game\\tunit.pcx", player_colour_rows, sizeof player_colour_rows);
    load_picture("game\\tminimap.pcx", player_colour_minimap, sizeof player_colour_minimap);
    rows_loaded = true;
}

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float x) {
    return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

void palette_oklab(const PaletteEntry& entry, float& l, float& a, float& b) {
    srgb_to_oklab(entry.red / 255.0f, entry.green / 255.0f, entry.blue / 255.0f, l, a, b);
}

float distance2(float l0, float a0, float b0, float l1, float a1, float b1) {
    return (l0 - l1) * (l0 - l1) + (a0 - a1) * (a0 - a1) + (b0 - b1) * (b0 - b1);
}

// The values stay cached until invalidate_player_colours clears the flag. A missing setting counts
// as off, and a colour-blind mode other than 1 or 2 counts as 0, which keeps the table indexes
// derived from it in range.
void read_settings() {
    if (settings_read) {
        return;
    }
    double ally  = 0;
    double mode  = 0;
    ally_colours = settings_get_number("vantrell", "allyColours", ally) && ally != 0;
    blind_mode   = 0;
    if (settings_get_number("vantrell", "colourBlind", mode) && (mode == 1 || mode == 2)) {
        blind_mode = static_cast<int>(mode);
    }
    settings_read = true;
}

// A colour-blind mode supplies a true colour, which goes through the full ramp building. Without
// one, the classic row's indexes are copied unchanged; relation 0, for example, takes row 1, which
// is bytes 8 to 15.
void apply_relation(PortSlotColourOverride& o, int relation, int mode) {
    if (mode != 0) {
        const uint8_t* c = kRelationColours[mode - 1][relation];
        apply_colour_override(o, c[0], c[1], c[2]);
        return;
    }
    load_rows();
    const int row   = kRelationRows[relation];
    o.active        = 1;
    // Tells slot_team_colours that there is no true colour here, so it takes the shades from the
    // palette.
    o.from_colour   = 0;
    o.colour        = {};
    o.minimap_index = player_colour_minimap[row];
    std::memcpy(o.ramp_indexes, &player_colour_rows[row * 8], 8);
}

// Works out the colours of the choices the settings turn on, in the palette of this moment, and writes them
// into the engine's record; with both settings off nothing is read.
void write_choices() {
    read_settings();
    SlotColourOverrides& record = slot_colour_overrides;
    // Both copies are emptied first, so that a choice belonging to a setting since turned off does
    // not survive.
    record                      = {};
    for (PortSlotColourOverride& o : choice_colours) {
        o = {};
    }
    if (ally_colours) {
        for (int relation = kSlotSelfColour; relation <= kSlotEnemyColour; ++relation) {
            apply_relation(choice_colours[relation], relation, blind_mode);
        }
    }
    if (blind_mode != 0) {
        for (int i = 0; i < kSlotBlindColours; ++i) {
            const uint8_t* c = kBlindPalettes[blind_mode - 1][i];
            apply_colour_override(choice_colours[kSlotFirstBlindColour + i], c[0], c[1], c[2]);
        }
    }
    // Choices that were not filled in are copied too, as zeros; the two flags below tell which
    // groups are in use.
    for (int choice = 0; choice < kSlotColourChoices; ++choice) {
        std::memcpy(record.choices[choice].ramp, choice_colours[choice].ramp_indexes, 8);
        record.choices[choice].minimap = choice_colours[choice].minimap_index;
    }
    record.by_relation = ally_colours;
    record.blind       = blind_mode != 0;
    choices_written    = true;
}

// Builds the exact ramp first and then replaces each shade by its nearest entry from the rows. The
// minimap entry comes from the colour itself, not from a shade of the ramp. The slot must already
// be valid.
void rebuild_engine_colours(int slot) {
    PortSlotColour& c = slot_colours[slot];
    build_colour_ramp(c);
    uint8_t* remap = slot_colour_remap(slot);
    for (int k = 0; k < 8; ++k) {
        remap[k] = nearest_player_colour_index(c.ramp[k][0], c.ramp[k][1], c.ramp[k][2]);
    }
    *player_color_entry(player_minimap_colors, slot) =
        nearest_player_colour_index(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f);
}

// Reads the decimal slot number the way the option has always been read: blanks and a sign first, digits
// up to the first other character, none read as 0.
long read_slot_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    // Stopping once the value reaches 1000 keeps it below 10,000, so a long run of digits cannot
    // overflow: "12345" gives 1234.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return negative ? -value : value;
}

}  // namespace

// Takes channels from 0 to 1, makes them linear, mixes them into three cone-like responses, takes
// cube roots and mixes again into lightness and two colour axes. Distances in this space follow
// visible difference better than distances between RGB values.
void srgb_to_oklab(float red, float green, float blue, float& l, float& a, float& b) {
    const float r  = srgb_to_linear(red);
    const float g  = srgb_to_linear(green);
    const float bl = srgb_to_linear(blue);
    const float lc = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * bl);
    const float mc = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * bl);
    const float sc = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * bl);
    l              = 0.2104542553f * lc + 0.7936177850f * mc - 0.0040720468f * sc;
    a              = 1.9779984951f * lc - 2.4285922050f * mc + 0.4505937099f * sc;
    b              = 0.0259040371f * lc + 0.7827717662f * mc - 0.8086757660f * sc;
}

void rgb_to_oklab(float red, float green, float blue, float& l, float& a, float& b) {
    srgb_to_oklab(red, green, blue, l, a, b);
}

// Undoes srgb_to_oklab. The outputs are always limited to 0 to 1, and the result only tells
// whether limiting changed a channel by more than half an 8-bit step; an encoded 1.001 still
// counts as inside, 1.01 does not.
bool oklab_to_srgb(float l, float a, float b, float& red, float& green, float& blue) {
    const float lc        = l + 0.3963377774f * a + 0.2158037573f * b;
    const float mc        = l - 0.1055613458f * a - 0.0638541728f * b;
    const float sc        = l - 0.0894841775f * a - 1.2914855480f * b;
    const float lx        = lc * lc * lc;
    const float mx        = mc * mc * mc;
    const float sx        = sc * sc * sc;
    const float linear[3] = {
        4.0767416621f * lx - 3.3077115913f * mx + 0.2309699292f * sx,
        -1.2684380046f * lx + 2.6097574011f * mx - 0.3413193965f * sx,
        -0.0041960863f * lx - 0.7034186147f * mx + 1.7076147010f * sx,
    };
    float* out[3] = {&red, &green, &blue};
    bool   inside = true;
    for (int c = 0; c < 3; ++c) {
        const float x = linear[c];
        // The unclamped encoding tells how far outside the colour lies; a negative value stays linear.
        const float encoded = x <= 0.0031308f ? 12.92f * x : linear_to_srgb(x);
        if (encoded < -kHalfStep || encoded > 1.0f + kHalfStep) {
            inside = false;
        }
        *out[c] = linear_to_srgb(x < 0 ? 0.0f : (x > 1 ? 1.0f : x));
    }
    return inside;
}

// Searches all 128 row entries, using their colours in target_palette, so the answer depends on
// the palette loaded at the time. Only a strictly smaller distance replaces the best, so the
// earliest entry wins a tie.
uint8_t nearest_player_colour_index(float red, float green, float blue) {
    load_rows();
    float tl = 0, ta = 0, tb = 0;
    srgb_to_oklab(red, green, blue, tl, ta, tb);
    float   best  = kFarAway;
    uint8_t index = player_colour_rows[0];
    for (const uint8_t entry : player_colour_rows) {
        float l = 0, a = 0, b = 0;
        palette_oklab(target_palette[entry], l, a, b);
        const float d = distance2(tl, ta, tb, l, a, b);
        if (d < best) {
            best  = d;
            index = entry;
        }
    }
    return index;
}

// Finds the row whose head is nearest to the colour, then carries that row's shading over: each
// shade keeps its lightness and chroma relative to the head, and its hue offset from the head. The
// first shade therefore comes out as the colour itself, apart from rounding, when the head is
// neither black nor grey.
void build_colour_ramp(PortSlotColour& colour) {
    load_rows();
    float lc = 0, ac = 0, bc = 0;
    srgb_to_oklab(colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f, lc, ac, bc);
    const float cc   = std::sqrt(ac * ac + bc * bc);
    const float hc   = std::atan2(bc, ac);
    int         row  = 0;
    float       best = kFarAway;
    for (int r = 0; r < kRows; ++r) {
        float l = 0, a = 0, b = 0;
        palette_oklab(target_palette[player_colour_rows[r * 8]], l, a, b);
        const float d = distance2(lc, ac, bc, l, a, b);
        if (d < best) {
            best = d;
            row  = r;
        }
    }
    float shade[8][3];
    for (int k = 0; k < 8; ++k) {
        palette_oklab(target_palette[player_colour_rows[row * 8 + k]], shade[k][0], shade[k][1], shade[k][2]);
    }
    const float l0 = shade[0][0];
    const float c0 = std::sqrt(shade[0][1] * shade[0][1] + shade[0][2] * shade[0][2]);
    const float h0 = std::atan2(shade[0][2], shade[0][1]);
    for (int k = 0; k < 8; ++k) {
        const float lk        = shade[k][0];
        // With a colour lightness of 0.6, a head of 0.8 and a shade of 0.4, the result is 0.3. A
        // black head gives no ratio, so every shade then takes the colour's own lightness.
        const float lightness = l0 > 0 ? lc * lk / l0 : lc;
        float       chroma    = cc;
        float       hue       = hc;
        // A nearly grey head has an unstable hue angle and a chroma too small to divide by, so the
        // wanted colour's own chroma and hue serve for all eight shades.
        if (c0 >= kGreyHeadChroma) {
            const float ck = std::sqrt(shade[k][1] * shade[k][1] + shade[k][2] * shade[k][2]);
            chroma         = cc * ck / c0;
            hue            = hc + (std::atan2(shade[k][2], shade[k][1]) - h0);
        }
        // Whether the shade lies inside the displayable range is ignored, as the outputs are
        // already limited.
        oklab_to_srgb(lightness, chroma * std::cos(hue), chroma * std::sin(hue), colour.ramp[k][0],
                      colour.ramp[k][1], colour.ramp[k][2]);
    }
    colour.ramp_built = 1;
}

// Records the colour here and in the engine's record. Without a rebuild the 8-bit ramp and minimap
// entry stay as they are, which lets a caller supply its own.
void set_slot_custom_colour(int slot, int red, int green, int blue, bool rebuild) {
    if (!valid_slot(slot)) {
        return;
    }
    PortSlotColour& c         = slot_colours[slot];
    c.has_colour              = 1;
    c.red                     = static_cast<uint8_t>(red);
    c.green                   = static_cast<uint8_t>(green);
    c.blue                    = static_cast<uint8_t>(blue);
    // Marks the old shades as out of date; slot_team_colours builds the new ones on demand if no
    // rebuild does so here.
    c.ramp_built              = 0;
    slot_custom_colours[slot] = {true, c.red, c.green, c.blue};
    if (rebuild) {
        rebuild_engine_colours(slot);
    }
}

// Forgets the true colour only: the engine's 8-bit ramp and minimap entry for the slot keep their
// last values.
void clear_slot_custom_colour(int slot) {
    if (valid_slot(slot)) {
        slot_colours[slot]        = {};
        slot_custom_colours[slot] = {};
    }
}

void clear_slot_custom_colours() {
    for (PortSlotColour& c : slot_colours) {
        c = {};
    }
    for (SlotCustomColour& c : slot_custom_colours) {
        c = {};
    }
}

// The leading "#" is optional. "#1A2B3C" gives 26, 43 and 60, and on failure the output is left
// untouched.
bool parse_hex_colour(std::string_view text, uint8_t out[3]) {
    if (!text.empty() && text[0] == '#') {
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    if (!plat::read_six_hex_digits(text, &value)) {
        return false;
    }
    out[0] = static_cast<uint8_t>(value >> 16);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value);
    return true;
}

// Reads a comma-separated list of slot and colour pairs, replacing whatever was pending.
// "1:ff8000,3:#0040ff" marks slots 1 and 3. An item without a colon, with a slot out of range or
// with an unreadable colour is skipped without affecting the others, and a slot named twice takes
// the later colour.
void load_colour_option(std::string_view text) {
    std::memset(pending_option, 0, sizeof pending_option);
    option_read = true;
    // Text beyond this length is dropped before splitting, so an item cut there is judged by what
    // remains of it.
    text        = text.substr(0, kOptionTextLength);
    for (;;) {
        const size_t     comma = text.find(',');
        // Without a comma the position is npos, and the item is the whole remaining text.
        std::string_view item  = text.substr(0, comma);
        const size_t     colon = item.find(':');
        if (colon != std::string_view::npos) {
            const long slot = read_slot_number(item.substr(0, colon));
            uint8_t    rgb[3];
            if (slot >= 0 && slot < kPlayerColourSlots && parse_hex_colour(item.substr(colon + 1), rgb)) {
                pending_option[slot] = {1, {rgb[0], rgb[1], rgb[2]}};
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
}

// The launch option is parsed only if no option text has been loaded yet, so text passed to
// load_colour_option earlier takes its place.
void apply_colour_option() {
    if (!option_read) {
        load_colour_option(get_launch_options().colour);
    }
    for (int s = 0; s < kPlayerColourSlots; ++s) {
        if (pending_option[s].marked) {
            const uint8_t* c = pending_option[s].rgb;
            // The rebuild replaces the slot's 8-bit ramp and minimap entry, including any that a
            // map's colours put there.
            set_slot_custom_colour(s, c[0], c[1], c[2], true);
        }
    }
}

void update_player_colours() {
    // Outside a game no override shows, so the colour pictures wait for one.
    if (!choices_written && program_state == kGameState) {
        write_choices();
    }
}

// Empties the engine's overrides at once, so none remains in effect outside a game; during a game
// they are written again straight away from freshly read settings.
void invalidate_player_colours() {
    settings_read         = false;
    choices_written       = false;
    slot_colour_overrides = {};
    update_player_colours();
}

// Recomputes the choices against the current palette and, unlike invalidate_player_colours, keeps
// settings already read and does not test for a running game.
void rebuild_player_colours() {
    write_choices();
}

void apply_colour_override(PortSlotColourOverride& override_record, uint8_t red, uint8_t green,
                           uint8_t blue) {
    PortSlotColourOverride& o = override_record;
    o.active                  = 1;
    o.from_colour             = 1;
    // Clearing the colour drops any shades built for an earlier one before the new ramp is made.
    o.colour                  = {};
    o.colour.has_colour       = 1;
    o.colour.red              = red;
    o.colour.green            = green;
    o.colour.blue             = blue;
    // Has to come before the loop, which reads the shades it fills in.
    build_colour_ramp(o.colour);
    for (int k = 0; k < 8; ++k) {
        o.ramp_indexes[k] =
            nearest_player_colour_index(o.colour.ramp[k][0], o.colour.ramp[k][1], o.colour.ramp[k][2]);
    }
    o.minimap_index = nearest_player_colour_index(red / 255.0f, green / 255.0f, blue / 255.0f);
}

// An invalid slot gets slot 0's entry straight from the engine's table, without any override.
uint8_t slot_minimap_colour(int slot) {
    if (!valid_slot(slot)) {
        return *player_color_entry(player_minimap_colors, 0);
    }
    update_player_colours();
    return slot_shown_minimap_colour(slot);
}

// Copies the eight indexes, so the caller's array does not change when the colours are rebuilt
// later.
void get_slot_colour_ramp(int slot, uint8_t out[8]) {
    std::memcpy(out, slot_colour_ramp(slot), 8);
}

const uint8_t* slot_colour_ramp(int slot) {
    if (!valid_slot(slot)) {
        return slot_colour_remap(0);
    }
    update_player_colours();
    return slot_shown_ramp(slot);
}

// Gives eight colours from 0 to 1 as they should look under the palette passed in, which has four
// bytes per entry with the colour in the first three. Without a custom colour these are the
// palette's own colours; with one, its exact shades are brightened or dimmed as the palette passed
// in differs from target_palette.
void slot_team_colours(int slot, const uint8_t* palette, float out[8][3]) {
    if (!valid_slot(slot)) {
        slot = 0;
    }
    update_player_colours();
    const uint8_t*  ramp   = slot_shown_ramp(slot);
    const int       choice = slot_colour_choice(slot);
    PortSlotColour* custom = nullptr;
    // An override hides the slot's own custom colour, even when the override comes from a classic
    // row.
    if (choice != kSlotOwnColour) {
        // A choice made from a classic row has no custom colour: its true colours are the palette's.
        if (choice_colours[choice].from_colour) {
            custom = &choice_colours[choice].colour;
        }
    } else if (slot_colours[slot].has_colour) {
        custom = &slot_colours[slot];
    }
    // Covers a colour stored without a rebuild; the shades are kept, so later calls skip this
    // work.
    if (custom != nullptr && !custom->ramp_built) {
        build_colour_ramp(*custom);
    }
    for (int k = 0; k < 8; ++k) {
        const uint8_t* shown = palette + 4 * ramp[k];
        if (custom == nullptr) {
            for (int c = 0; c < 3; ++c) {
                out[k][c] = shown[c] / 255.0f;
            }
            continue;
        }
        const PaletteEntry& base  = target_palette[ramp[k]];
        const float         y0    = 0.2126f * base.red + 0.7152f * base.green + 0.0722f * base.blue;
        float               ratio = 1.0f;
        // An entry this close to black gives no usable ratio, so its shade is left at full
        // strength.
        if (y0 > 0.5f) {
            ratio = (0.2126f * shown[0] + 0.7152f * shown[1] + 0.0722f * shown[2]) / y0;
        }
        // If the entry's luminance falls from 100 to 50, the ratio of 0.5 halves the shade; a rise
        // to 300 is held at 2, which stops dark entries from magnifying small changes.
        ratio = std::min(ratio, 2.0f);
        for (int c = 0; c < 3; ++c) {
            out[k][c] = std::min(1.0f, ratio * custom->ramp[k][c]);
        }
    }
}

int player_colour_slot_count() {
    return kPlayerColourSlots;
}

// Returns the slot's place in the engine's own ramp table, so writing through it changes the ramp
// directly; overrides are not considered.
uint8_t* slot_colour_remap(int slot) {
    return player_color_ramp_entry(player_color_ramps, slot);
}
