/*
 * Builds per-entry recolouring tables for the looks, chooses the look and auras of each unit, and
 * alters the engine's remap while a looked sprite is drawn. collect_look_draws walks the visible
 * units, packs each choice into a 32-bit word, lists the sprites and raises their light events.
 * begin_look_draw and end_look_draw bracket one draw and share the saved remap, the current word
 * and three aura slots, which the accessors read in between. The tables depend on target_palette
 * and the look list, and build_look_tables must have brought them up to date before
 * pack_looks_for_gpu will copy them into records.
 */
#include "port/looks/port_look_colouring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/engine_capacities.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidinimo.h"
#include "port/looks/port_looks_events.h"
#include "port/looks/port_player_colours.h"

namespace {

constexpr int kFirstCircleImage = 561;
constexpr int kLastCircleImage  = 580;
// The bit just above the look id in current_word. In the word from look_word_of_unit the same bit
// belongs to an aura id, so the two layouts must not be mixed.
constexpr int kPlumeFlag        = 256;
constexpr int kFirstPickable    = 16;   // the nearest-entry search leaves the system and player colours
constexpr int kLastPickable     = 247;  // and the cycling entries at the top alone

bool         tables_built = false;
// The palette the tables were made from, kept so that a change in target_palette can be noticed.
PaletteEntry built_palette[kPaletteSize];
float        palette_lab[kPaletteSize][3];

// Look id in the low byte plus kPlumeFlag. It is 0 after end_look_draw, and stays so through a
// draw that has auras but no recolouring.
uint32_t current_word = 0;
int      current_auras[3];
uint8_t  saved_remap[256];
bool     remap_saved   = false;  // a draw under a look took the remap aside, for end_look_draw to put back
// Set by begin_sprite_image_look alone and kept until its next call. begin_look_draw compares it
// with the image for auras marked main_only.
int      main_image_id = -1;

int look_count() {
    return static_cast<int>(look_list().size());
}

bool aura_shows(const PortLook& look) {
    return look.aura.numbers[kAuraReach] > 0 && look.aura.numbers[kAuraStrength] > 0;
}

// The list must be in ascending order, since a binary search in an unsorted one can miss a value
// that is there.
bool holds(const std::vector<int32_t>& sorted, int value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

bool is_circle(int image_id) {
    return image_id >= kFirstCircleImage && image_id <= kLastCircleImage;
}

void to_lab(uint32_t colour, float out[3]) {
    srgb_to_oklab(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                  out[0], out[1], out[2]);
}

// Compares squared distances in Oklab, as only their order matters. The strict test gives a tie to
// the lowest entry. The result is at least 16, so callers can use 0 for no colour.
uint8_t nearest_pickable(const float lab[3]) {
    float best  = 1e9f;
    int   index = kFirstPickable;
    for (int e = kFirstPickable; e <= kLastPickable; ++e) {
        const float dl = palette_lab[e][0] - lab[0];
        const float da = palette_lab[e][1] - lab[1];
        const float db = palette_lab[e][2] - lab[2];
        const float d  = dl * dl + da * da + db * db;
        if (d < best) {
            best  = d;
            index = e;
        }
    }
    return static_cast<uint8_t>(index);
}

// Halves away from zero, as every rounding of the looks.
int round_half_away(float v) {
    return static_cast<int>(std::round(v));
}

// Fills the tables of one look from built_palette and palette_lab, which must be current. Zones
// run in order and the first to take an entry keeps it. Entries no zone takes map to themselves,
// with level 0.
void build_one(PortLook& look) {
    std::memset(look.zone_of_entry, 0, sizeof look.zone_of_entry);
    std::memset(look.taken, 0, sizeof look.taken);
    std::memset(look.level, 0, sizeof look.level);
    for (int i = 0; i < 256; ++i) {
        look.remap[i] = static_cast<uint8_t>(i);
    }
    look.minimap_colour = 0;
    for (int z = 0; z < look.zone_count && z < kLookZones; ++z) {
        // Works on a copy, because zone 0 takes its rule, material and ramp from the look itself
        // while its exceptions, fit and mix still come from zones[0]. pack_one follows the same
        // split.
        PortLookZone zone = look.zones[z];
        if (z == 0) {
            zone.rule     = look.rule;
            zone.material = look.material;
            std::memcpy(zone.ramp, look.ramp, sizeof zone.ramp);
        }
        float ramp[kLookRampColours][3];
        for (int s = 0; s < kLookRampColours; ++s) {
            to_lab(zone.ramp[s], ramp[s]);
        }
        std::vector<int> selected;
        float            least    = 1;
        float            greatest = 0;
        for (int e = 1; e < 256; ++e) {
            // Entry 0 and the player colours 8 to 15 are never taken, so their remap stays the
            // identity.
            if ((e >= 8 && e <= 15) || look.taken[e]) {
                continue;
            }
            const PaletteEntry& p = built_palette[e];
            if (!zone_takes_entry(zone, e, p.red, p.green, p.blue, palette_lab[e][0], palette_lab[e][1],
                                  palette_lab[e][2])) {
                continue;
            }
            look.taken[e]         = 1;
            look.zone_of_entry[e] = static_cast<uint8_t>(z);
            selected.push_back(e);
            least    = std::min(least, palette_lab[e][0]);
            greatest = std::max(greatest, palette_lab[e][0]);
        }
        for (const int e : selected) {
            const float l = palette_lab[e][0];
            // The place on the ramp. A zone with fit uses the absolute lightness; the others
            // stretch their own darkest to lightest over 0 to 1. When the selected entries share
            // one lightness there is nothing to stretch, and 0.5 avoids a division by zero.
            float       t = 0.5f;
            if (zone.fit) {
                t = std::clamp(l, 0.0f, 1.0f);
            } else if (greatest > least) {
                t = (l - least) / (greatest - least);
            }
            // Six ramp colours make five segments. t = 0.5 gives k = 2 and f = 0.5, halfway
            // between ramp[2] and ramp[3]. The limit of 4 lets t = 1 end on ramp[5] instead of
            // reading past it.
            const int   k = std::min(4, static_cast<int>(5 * t));
            const float f = 5 * t - static_cast<float>(k);
            float       result[3];
            for (int c = 0; c < 3; ++c) {
                const float target = ramp[k][c] + (ramp[k + 1][c] - ramp[k][c]) * f;
                // mix 0 leaves the entry's own colour and 1 gives the full ramp colour; both steps
                // are linear in Oklab.
                result[c]          = palette_lab[e][c] + (target - palette_lab[e][c]) * zone.mix;
            }
            look.remap[e] = nearest_pickable(result);
            // Taken entries get 1 to 255, so 0 is left to mean untaken. The exponent lifts the
            // middle: t = 0.5 gives 142, where a straight line would give 128.
            look.level[e] = static_cast<uint8_t>(round_half_away(std::pow(t, 0.85f) * 254) + 1);
        }
        // The first zone that selects anything sets the minimap colour; later zones find it
        // nonzero and leave it.
        if (!selected.empty() && look.minimap_colour == 0) {
            look.minimap_colour = nearest_pickable(ramp[3]);
        }
    }
}

bool is_subunit_type(int type) {
    // The range test must come first, as it guards the index into the flags.
    return type < kLookTypes && (units_dat.flags[type] & kTypeSubunit) != 0;
}

int32_t masked(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) & engine_capacities.position_mask);
}

}  // namespace

// False for a look that has only an aura or light. look_word_of_unit then seeks the colours
// elsewhere but still uses that look's aura.
bool look_recolours(const PortLook& look) {
    for (int z = 0; z < look.zone_count && z < kLookZones; ++z) {
        if ((z == 0 ? look.rule : look.zones[z].rule) != kLookRuleNone) {
            return true;
        }
    }
    return false;
}

bool zone_takes_entry(const PortLookZone& zone, int entry, uint8_t red, uint8_t green, uint8_t blue, float l,
                      float a, float b) {
    // Exceptions come before the rule, so they hold even for kLookRuleAll and for a listed entry.
    if (holds(zone.except, entry)) {
        return false;
    }
    const int r = red, g = green, bl = blue;
    switch (zone.rule) {
        case kLookRuleBlues:
            // The first clause lets in teals whose green exceeds their blue, such as 50, 140, 90.
            // The second takes weaker blues, such as 100, 100, 130, which fail the first.
            return (bl > r + 24 && g + bl > 2 * r + 40) || (bl >= r + 12 && bl >= g + 4);
        case kLookRuleGreens:
            return g > r + 16 && g > bl + 6;
        case kLookRuleAll:
            return true;
        case kLookRuleNone:
            return false;
        case kLookRuleReds:
            return r > g + 40 && r > bl + 24;
        case kLookRuleGolds:
            // The last test parts golds from oranges: 200, 160, 60 passes, while 200, 140, 60
            // fails because 200 is not below 190.
            return r > bl + 40 && g > bl + 20 && r < g + 50;
        case kLookRuleGreys: {
            const int most  = std::max({r, g, bl});
            const int least = std::min({r, g, bl});
            // The floor keeps near-blacks out: 24, 24, 24 is refused and 25, 25, 25 is taken.
            return most - least < 20 && most > 24;
        }
        case kLookRuleSkins:
            return g < r && bl < g && r >= 97 && r - bl >= 41 && r - bl <= 139 && g - bl > 10;
        case kLookRuleHue: {
            const float chroma = std::sqrt(a * a + b * b);
            float       hue    = std::atan2(b, a) * 180.0f / 3.14159265f;
            // atan2 returns -180 to 180 degrees, while the zone's window is compared on a scale of
            // 0 to 360.
            if (hue < 0) {
                hue += 360;
            }
            // A window whose start exceeds its end wraps through 0: from 330 to 30 takes 350 and
            // 10 but not 180.
            const bool in_window = zone.hue_from <= zone.hue_to ? hue >= zone.hue_from && hue <= zone.hue_to
                                                                : hue >= zone.hue_from || hue <= zone.hue_to;
            return in_window && chroma >= zone.chroma && l >= zone.light_min && l <= zone.light_max;
        }
        case kLookRuleEntries:
            return holds(zone.entries, entry);
    }
    return false;
}

void build_look_tables() {
    register_look_commands();
    // Returns early while neither the looks nor the palette have changed, so repeated calls cost
    // little more than a comparison. The commands are registered before this test, on every call.
    if (!looks_stale() && tables_built &&
        std::memcmp(built_palette, target_palette, sizeof built_palette) == 0) {
        return;
    }
    std::memcpy(built_palette, target_palette, sizeof built_palette);
    // All Oklab values must be ready before the first build_one, which searches the whole pickable
    // range for each entry it recolours.
    for (int e = 0; e < kPaletteSize; ++e) {
        srgb_to_oklab(built_palette[e].red / 255.0f, built_palette[e].green / 255.0f,
                      built_palette[e].blue / 255.0f, palette_lab[e][0], palette_lab[e][1],
                      palette_lab[e][2]);
    }
    // Index 0 stands for no look, so it gets no tables.
    for (size_t i = 1; i < look_list().size(); ++i) {
        build_one(look_list()[i]);
    }
    tables_built = true;
    mark_looks_built();
}

// Packs the recolouring look in bits 0 to 7, the chief aura in bits 8 to 15 and up to two auras of
// the unit type above them. Chief aura 3, look 5 and type auras 7 and 3 give 0x00070305, the
// second 3 being dropped as a repeat of the chief one.
uint32_t look_word_of_unit(const CUnit* unit, bool use_player_looks) {
    if (unit == nullptr || unit_table_base() == nullptr) {
        return 0;
    }
    const int64_t index = unit - unit_table_base();
    if (index < 0 || index >= engine_capacities.units || index >= kLookUnitBytes) {
        return 0;
    }
    const int count = look_count();
    int       own   = unit_look_bytes()[index];
    // This mark refuses every source, the type's auras included, so it is tested before the byte
    // is treated as a look id.
    if (own == kNoLookAtAll) {
        return 0;
    }
    if (own >= count) {
        own = 0;
    }
    const std::vector<PortLook>& list = look_list();
    int                          r    = 0;
    // The unit's own look wins if it recolours; otherwise the hook, the owner's look and the
    // type's look are asked in that order until one is nonzero.
    if (own != 0 && look_recolours(list[static_cast<size_t>(own)])) {
        r = own;
    } else {
        if (look_hook() != nullptr) {
            r = look_hook()(static_cast<int>(index), unit);
        }
        if (r == 0 && use_player_looks && unit->owner < kLookPlayers) {
            r = player_look_bytes()[unit->owner];
        }
        if (r == 0 && unit->unit_type < kLookTypes) {
            r = type_look_bytes()[unit->unit_type];
        }
    }
    // A hook result out of range ends up as no recolouring. Being nonzero, it has already kept the
    // player and type looks from being asked.
    if (r < 0 || r >= count) {
        r = 0;
    }
    int a = 0;
    // The own look supplies the aura even when its colours came from another source. Only when it
    // shows none does the recolouring look's aura count.
    if (own != 0 && aura_shows(list[static_cast<size_t>(own)])) {
        a = own;
    } else if (r != 0 && aura_shows(list[static_cast<size_t>(r)])) {
        a = r;
    }
    uint32_t word = static_cast<uint32_t>(a) * 256 + static_cast<uint32_t>(r);
    if (unit->unit_type >= kLookTypes) {
        return word;
    }
    const uint8_t* pair  = &type_aura_looks()[unit->unit_type * 2];
    int            shift = 16;
    for (int i = 0; i < 2; ++i) {
        const int p = pair[i];
        if (p != 0 && p < count && p != a) {
            word |= static_cast<uint32_t>(p) << shift;
            // The shift moves only when a byte is used, so a skipped first aura leaves no gap.
            shift += 8;
        }
    }
    return word;
}

void collect_look_draws() {
    // The engine's record of the pass's looked sprites is written here, as its only writer.
    std::vector<LookedSprite>& draws = pass_looked_sprites;
    draws.clear();
    for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        // Subunits met in the list are passed over here because each is handled with its parent
        // below, where it can inherit the parent's word.
        if (unit->sprite == nullptr || (unit->unit_type < kLookTypes && is_subunit_type(unit->unit_type))) {
            continue;
        }
        uint32_t word = look_word_of_unit(unit, true);
        if (word != 0) {
            draws.push_back({unit->sprite, static_cast<int32_t>(word & 0xFF), masked(unit->position_x),
                             unit->position_y, unit->unit_type, 1, word >> 8, 0});
        }
        const CUnit* sub = unit->subunit;
        if (sub != nullptr && sub->sprite != nullptr && sub->unit_type < kLookTypes &&
            is_subunit_type(sub->unit_type)) {
            const int64_t index = sub - unit_table_base();
            // A nonzero byte of its own gives the subunit its own word, and kNoLookAtAll thus
            // takes the look off it alone. With 0 it keeps the parent's word, still held in the
            // variable.
            if (index >= 0 && index < kLookUnitBytes && unit_look_bytes()[index] != 0) {
                word = look_word_of_unit(sub, true);
            }
            if (word != 0) {
                draws.push_back({sub->sprite, static_cast<int32_t>(word & 0xFF), masked(sub->position_x),
                                 sub->position_y, sub->unit_type, 1, word >> 8, 0});
            }
        }
    }
    if (!draws.empty()) {
        // The count is fixed before fog sprites are appended, so these are matched against units
        // and not against each other.
        const size_t units = draws.size();
        for (FogThingy* fog = first_fog_thingy(); fog != nullptr; fog = fog->next) {
            if (fog->sprite == nullptr) {
                continue;
            }
            const int type = fog->hit_points & 0xFFFF;
            for (size_t i = 0; i < units; ++i) {
                const LookedSprite& d = draws[i];
                // A fog sprite has no link to its unit and is matched by place and type. Both x
                // values must be masked alike or a wrapped position would not compare equal.
                if (d.x == masked(fog->sprite->x) && d.y == fog->sprite->y && d.unit_type == type) {
                    // The fog copy takes the look but no auras, and its zero unit mark makes
                    // push_look_plumes pass it over. The break is needed as well: the push may
                    // move the vector's storage and leave d dangling.
                    draws.push_back({fog->sprite, d.look, d.x, d.y, type, 0, 0, 0});
                    break;
                }
            }
        }
    }
    // Must come before the lights are raised, since each light event carries the index of its
    // sprite in this order.
    std::sort(draws.begin(), draws.end(),
              [](const LookedSprite& l, const LookedSprite& r) { return l.sprite < r.sprite; });
    if (!draws.empty()) {
        // The minimap colours are a product of this build, so they can be filled in only after it.
        build_look_tables();
        for (LookedSprite& d : draws) {
            if (d.look > 0 && d.look < look_count()) {
                d.minimap_colour = look_list()[static_cast<size_t>(d.look)].minimap_colour;
            }
        }
        const LookTunables& t = look_tunables();
        if (t.looks != 0 && t.light > 0) {
            for (size_t i = 0; i < draws.size(); ++i) {
                const LookedSprite& d = draws[i];
                push_look_light(d, d.look, static_cast<int>(i));
                for (int shift = 0; shift < 24; shift += 8) {
                    const int aura = static_cast<int>((d.aura_bytes >> shift) & 0xFF);
                    // The chief aura is often the recolouring look itself, and this test keeps
                    // that look from giving two lights.
                    if (aura != 0 && aura != d.look) {
                        push_look_light(d, aura, static_cast<int>(i));
                    }
                }
            }
        }
    }
}

void clear_looked_sprites() {
    pass_looked_sprites.clear();
}

bool begin_sprite_image_look(const CSprite* sprite, uint32_t word, int image_id) {
    // Must be set before begin_look_draw, which reads it. A null sprite or one without a primary
    // image gives -1.
    main_image_id = sprite != nullptr && sprite->primary != nullptr ? sprite->primary->image_id : -1;
    return begin_look_draw(word, image_id);
}

// Takes a word as look_word_of_unit lays it out. When it returns true the remap has been saved,
// and end_look_draw must run before the next begin; otherwise that one would save the altered
// remap as the original.
bool begin_look_draw(uint32_t word, int image_id) {
    const std::vector<PortLook>& list  = look_list();
    const int                    count = look_count();
    int                          auras = 0;
    for (int i = 0; i < 3; ++i) {
        current_auras[i] = 0;
    }
    for (int shift = 8; shift <= 24; shift += 8) {
        const int id = static_cast<int>((word >> shift) & 0xFF);
        if (id == 0 || id >= count) {
            continue;
        }
        const PortLook& look = list[static_cast<size_t>(id)];
        // An empty image list means every image. Circle images need the look's consent as well,
        // even when the list names them.
        if ((look.images.empty() || holds(look.images, image_id)) && (!is_circle(image_id) || look.circle) &&
            (!look.aura.main_only || image_id == main_image_id)) {
            // Accepted auras are packed to the front, so slot 0 is filled first whichever bytes
            // were refused.
            current_auras[auras++] = id;
        }
    }
    const int r = static_cast<int>(word & 0xFF);
    if (r != 0 && r < count) {
        const PortLook& look = list[static_cast<size_t>(r)];
        if ((look.images.empty() || holds(look.images, image_id)) && (!is_circle(image_id) || look.circle)) {
            std::memcpy(saved_remap, draw_remap, sizeof saved_remap);
            remap_saved = true;
            for (int c = 0; c < 256; ++c) {
                if (c >= 8 && c <= 15) {
                    continue;
                }
                // The look is applied to the output of the remap already in force. If entry 40
                // maps to 90 and the look turns 90 into 120, entry 40 now maps to 120. Slots 8 to
                // 15 are left out to keep the player colours.
                const uint8_t p = draw_remap[c];
                if (look.taken[p]) {
                    draw_remap[c] = look.remap[p];
                }
            }
            // With the looks setting at 0 the remap still changes, but the word is not set, so
            // readers of current_look_word get no look to add effects for.
            if (look_tunables().looks != 0) {
                current_word =
                    static_cast<uint32_t>(r) + (holds(look.plume_replaces, image_id) ? kPlumeFlag : 0);
            }
            return true;
        }
    }
    if (auras > 0) {
        // Auras alone leave the remap as it is; the copy lets end_look_draw treat both cases
        // alike.
        std::memcpy(saved_remap, draw_remap, sizeof saved_remap);
        remap_saved = true;
        return true;
    }
    return false;
}

void end_look_draw() {
    // The flag keeps a stale copy from overwriting the remap when no look was begun, and clearing
    // it makes a second call harmless to the remap.
    if (remap_saved) {
        std::memcpy(draw_remap, saved_remap, sizeof saved_remap);
        remap_saved = false;
    }
    current_word = 0;
    for (int& a : current_auras) {
        a = 0;
    }
}

uint32_t current_look_word() {
    return current_word;
}

int look_minimap_colour_of_unit(const CUnit* unit, int colour) {
    // Player looks are left out here, so a unit that has only its owner's look keeps the given
    // colour.
    const int r = static_cast<int>(look_word_of_unit(unit, false) & 0xFF);
    if (r == 0) {
        return colour;
    }
    build_look_tables();
    const uint8_t c = look_list()[static_cast<size_t>(r)].minimap_colour;
    return c != 0 ? c : colour;
}

// --- the GPU scene's look inputs --------------------------------------------------------------------------

namespace {

constexpr uint32_t kGlowMargin = 6;
constexpr int      kEmberRows  = 12;

// Owns the bytes that pack_looks_for_gpu returns; its next successful call overwrites or moves
// them.
std::vector<uint8_t> gpu_records;

void put_float(uint8_t* record, size_t at, float value) {
    std::memcpy(record + at, &value, 4);
}

void put_int(uint8_t* record, size_t at, int32_t value) {
    std::memcpy(record + at, &value, 4);
}

// A colour as red, green and blue / 255 and one unused float.
void put_colour(uint8_t* record, size_t at, uint32_t colour) {
    // Only 12 bytes are written. pack_one puts other values in the last four, as at 396 after the
    // colour at 384.
    put_float(record, at, static_cast<float>((colour >> 16) & 0xFF) / 255.0f);
    put_float(record, at + 4, static_cast<float>((colour >> 8) & 0xFF) / 255.0f);
    put_float(record, at + 8, static_cast<float>(colour & 0xFF) / 255.0f);
}

void put_ramp(uint8_t* record, size_t at, const uint32_t ramp[kLookRampColours]) {
    for (int k = 0; k < kLookRampColours; ++k) {
        put_colour(record, at + static_cast<size_t>(k) * 16, ramp[k]);
    }
}

// Writes at fixed offsets that the reader of the record must share. The ramp's six colours of 16
// bytes fill 256 to 351, just before the first float at 352. Gaps such as 380 keep the zero from
// the caller's fill.
void pack_one(const PortLook& look, const LookTunables& t, uint8_t* r) {
    std::memcpy(r, look.level, 256);
    put_ramp(r, 256, look.ramp);
    put_float(r, 352, std::min(1.0f, t.clarity * look.clarity));
    put_float(r, 356, std::min(1.0f, t.shine * look.shine));
    put_float(r, 360, std::min(1.0f, t.glow * look.glow));
    put_float(r, 364, std::min(1.0f, t.sparkle * look.sparkle));
    put_float(r, 368, look.plume_height);
    put_float(r, 372, t.plume * look.plume_density);
    put_float(r, 376, look.plume_rise);
    put_colour(r, 384, look.light_colour);
    put_float(r, 396, t.light * 0.55f);
    put_int(r, 400, look.material == kLookGas ? 1 : 0);
    put_int(r, 404, t.steps != 0 ? 1 : 0);
    const PortLookAura& a = look.aura;
    put_colour(r, 416, a.colour);
    put_float(r, 428, t.aura * a.numbers[kAuraStrength]);
    put_colour(r, 432, a.core);
    put_float(r, 444, a.numbers[kAuraCrackle]);
    put_colour(r, 448, a.mid);
    put_float(r, 460, a.numbers[kAuraOpacity]);
    const float band[12] = {a.numbers[kAuraWidth],
                            a.numbers[kAuraGap],
                            a.numbers[kAuraFalloff],
                            a.numbers[kAuraInner],
                            t.aura_speed * a.numbers[kAuraSpeed],
                            a.numbers[kAuraPulse],
                            a.numbers[kAuraPulseRate],
                            a.numbers[kAuraFlicker],
                            a.numbers[kAuraSparks],
                            a.numbers[kAuraEmbers],
                            a.numbers[kAuraBands],
                            a.numbers[kAuraBandSpeed]};
    for (int i = 0; i < 12; ++i) {
        put_float(r, 464 + 4 * static_cast<size_t>(i), band[i]);
    }
    put_float(r, 512, static_cast<float>(a.mode));
    put_float(r, 516, static_cast<float>(a.blend));
    put_float(r, 520, a.numbers[kAuraSteps]);
    put_float(r, 524, a.dither ? 1.0f : 0.0f);
    put_float(r, 528, a.numbers[kAuraBlock]);
    put_float(r, 532, a.numbers[kAuraCrackleSize]);
    put_float(r, 536, a.over_units ? 1.0f : 0.0f);
    put_float(r, 540, a.numbers[kAuraReach]);
    std::memcpy(r + 544, look.zone_of_entry, 256);
    for (int z = 1; z < kLookZones; ++z) {
        // Ramps of the later zones start at 800 and take 96 bytes each, so three fit before the
        // materials at 1088. More zones would need those offsets moved.
        put_ramp(r, 800 + static_cast<size_t>(z - 1) * 96, look.zones[z].ramp);
    }
    for (int z = 0; z < kLookZones; ++z) {
        // Mirrors build_one: zone 0's material is the look's own, while its mix comes from
        // zones[0].
        const PortLookMaterial m = z == 0 ? look.material : look.zones[z].material;
        put_float(r, 1088 + 16 * static_cast<size_t>(z), static_cast<float>(m));
        put_float(r, 1092 + 16 * static_cast<size_t>(z), look.zones[z].mix);
    }
}

// The picture's top-left corner of an image on the screen.
void image_corner(const CSprite* sprite, const CImage* image, int* x, int* y) {
    *x = masked(sprite->x) - image->grp->width / 2 + image->x_offset - static_cast<int>(screen_position_x);
    *y = sprite->y - image->grp->height / 2 + image->y_offset - static_cast<int>(screen_position_y);
}

}  // namespace

uint32_t look_glow_margin(uint32_t word) {
    const int id = static_cast<int>(word & 0xFF);
    // Expects a word in the layout of current_look_word, where the flag bit marks a
    // plume-replacing image, which gets no margin.
    if (look_tunables().looks == 0 || (word & kPlumeFlag) != 0 || id == 0 || id >= look_count()) {
        return 0;
    }
    const PortLook& look = look_list()[static_cast<size_t>(id)];
    return look.material == kLookCrystal && look_tunables().glow * look.glow > 0 ? kGlowMargin : 0;
}

uint32_t look_aura_slot(int n) {
    if (n < 0 || n >= 3) {
        return 0;
    }
    const int           id = current_auras[n];
    const LookTunables& t  = look_tunables();
    if (t.looks == 0 || !(t.aura > 0) || (current_word & kPlumeFlag) != 0 || id < 1 || id >= look_count()) {
        return 0;
    }
    const PortLookAura& a     = look_list()[static_cast<size_t>(id)].aura;
    const int           reach = static_cast<int>(a.numbers[kAuraReach]);
    if (reach <= 0 || !(a.numbers[kAuraStrength] > 0)) {
        return 0;
    }
    // Id in bits 0 to 7, reach in 8 to 15 and the ember rows above. Id 3 with reach 10 and embers
    // gives 0x0C0A03.
    return static_cast<uint32_t>(id) + static_cast<uint32_t>(reach & 0xFF) * 256 +
           (a.numbers[kAuraEmbers] > 0 ? static_cast<uint32_t>(kEmberRows) << 16 : 0);
}

void push_look_plumes(const CSprite* sprite, uint32_t word) {
    const LookTunables& t  = look_tunables();
    const int           id = static_cast<int>(word & 0xFF);
    if (t.looks == 0 || !(t.plume > 0) || id == 0 || id >= look_count() || sprite == nullptr) {
        return;
    }
    const PortLook&     look = look_list()[static_cast<size_t>(id)];
    const LookedSprite* d    = looked_sprite(sprite);
    const CImage*       main = sprite->primary;
    // Only sprites listed for a unit pass, which shuts out the copies left in the fog.
    if (look.vents.empty() || d == nullptr || !d->is_unit || main == nullptr || main->grp == nullptr) {
        return;
    }
    int bx = 0;
    int by = 0;
    image_corner(sprite, main, &bx, &by);
    const int H     = static_cast<int>(look.plume_height);
    bool      exact = false;
    for (const PortLookVent& v : look.vents) {
        // If any vent names the current frame, only the vents of that frame are used. Otherwise
        // those with frame -1 serve as the general case.
        exact = exact || (v.image == main->image_id && v.frame == main->frame);
    }
    for (size_t index = 0; index < look.vents.size(); ++index) {
        const PortLookVent& v = look.vents[index];
        if (v.image != main->image_id || (exact ? v.frame != main->frame : v.frame != -1)) {
            continue;
        }
        const int vx = static_cast<int>(v.x) + bx;
        const int vy = static_cast<int>(v.y) + by;
        // The burn: the brightest plume-replacing image (its frame through the flare's rise and fall) whose
        // foot lies near the vent.
        float burn = 0;
        for (const CImage* image = sprite->first_image; image != nullptr; image = image->next) {
            if ((image->flags & kImageHidden) != 0 || image->grp == nullptr ||
                !holds(look.plume_replaces, image->image_id)) {
                continue;
            }
            int ix = 0;
            int iy = 0;
            image_corner(sprite, image, &ix, &iy);
            const int fx = masked(sprite->x) + image->x_offset - static_cast<int>(screen_position_x);
            const int fy = iy + image->grp->height;
            // 576 is 24 squared, so the foot, the middle of the image's bottom edge, must lie
            // within 24 pixels of the vent.
            if ((fx - vx) * (fx - vx) + (fy - vy) * (fy - vy) > 576) {
                continue;
            }
            const int frames = grp_frame_count(image->grp);
            float     u      = 0;
            // Fewer than two frames give no burn and avoid dividing by zero.
            if (frames >= 2) {
                const float p = static_cast<float>(image->frame) / static_cast<float>(frames - 1);
                // Rises over the first sixth of the frames, then falls to 0 at the last. With 13
                // frames, frame 0 gives 0, frame 6 gives 0.75 and frame 12 gives 0.
                u             = std::min(1.0f, (1 - p * p) * std::min(1.0f, 6 * p));
            }
            burn = std::max(burn, u);
        }
        const int b  = round_half_away(burn * 255);
        const int P  = H + 12;
        // A full burn lengthens the plume by almost half. With H = 40, P is 52 and b = 255 adds
        // 25, making 77.
        const int g  = b * P / 512;
        const int Ph = P + g;
        const int hw = static_cast<int>((static_cast<float>(Ph) * 0.075f + 1) * v.width *
                                        (static_cast<float>(b) * 0.001953125f + 1)) +
                       Ph / 4;
        // y goes in the high half and x in the low. The mask keeps a negative x from spilling into
        // y: x = -3, y = 10 gives 0x000AFFFD.
        const uint32_t anchor = static_cast<uint32_t>(vy) * 65536u + (static_cast<uint32_t>(vx) & 0xFFFF);
        // Fixed point in two halves: width 1.5 becomes 150 and strength 0.8 becomes 800.
        const uint32_t values = static_cast<uint32_t>(round_half_away(v.width * 100)) * 65536u +
                                (static_cast<uint32_t>(round_half_away(v.strength * 1000)) & 0xFFFF);
        // The burn sits in the top byte, the vent's index below it, and 512 plus the look id in
        // the low half. push_look_light uses 0x100 in place of 512, so the two kinds of event
        // differ there.
        const uint32_t param = (static_cast<uint32_t>(b) * 256 + static_cast<uint32_t>(index)) * 65536u +
                               512 + static_cast<uint32_t>(id);
        // The box is centred on vx, with 6 columns to spare on each side. Its height equals Ph +
        // 4, so it ends a few rows below the vent.
        look_effect_drawn.raise({vx - (hw + 6), vy - Ph, 2 * hw + 13, H + 16 + g, anchor, values, param});
    }
}

void push_look_light(const LookedSprite& entry, int look_id, int index) {
    // Every looked unit on the map is listed, but a light where the viewer sees no sprite would show
    // where a unit hides in the fog.
    if (look_id <= 0 || look_id >= look_count() || entry.sprite == nullptr ||
        entry.sprite->primary == nullptr || !sprite_seen_by_viewer(entry.sprite)) {
        return;
    }
    const PortLook& look = look_list()[static_cast<size_t>(look_id)];
    // The image list is tested against the primary image, whichever image is being drawn, and an
    // empty list admits all.
    if ((!look.images.empty() && !holds(look.images, entry.sprite->primary->image_id)) ||
        !(look.light_strength > 0)) {
        return;
    }
    const int x =
        masked(entry.sprite->x) + static_cast<int>(look.light_x) - static_cast<int>(screen_position_x);
    const int y = entry.sprite->y + static_cast<int>(look.light_y) - static_cast<int>(screen_position_y);
    const int r = static_cast<int>(look.light_radius);
    // The box is wider than high: a radius of 100 gives half sizes of 160 and 88.
    const int w = 8 * r / 5;
    const int h = 440 * r / 500;
    look_effect_drawn.raise(
        {x - w, y - h, 2 * w + 1, 2 * h + 1,
         static_cast<uint32_t>(y) * 65536u + (static_cast<uint32_t>(x) & 0xFFFF),
         static_cast<uint32_t>(round_half_away(look.light_strength * 1000)) * 65536u +
             (static_cast<uint32_t>(r) & 0xFFFF),
         (static_cast<uint32_t>(index) & 0xFF) * 65536u + 0x100 + static_cast<uint32_t>(look_id)});
}

const uint8_t* pack_looks_for_gpu(uint32_t* size) {
    *size                             = 0;
    const std::vector<PortLook>& list = look_list();
    // Tables that are missing or older than the look list would not match the looks being packed,
    // so nothing is returned and the size stays 0.
    if (look_tunables().looks == 0 || list.size() < 2 || !tables_built || looks_stale()) {
        return nullptr;
    }
    // Look 0 has no record, so look id n starts at (n - 1) x kLookGpuRecordBytes. The zero fill
    // also clears what an earlier call left behind.
    gpu_records.assign((list.size() - 1) * kLookGpuRecordBytes, 0);
    for (size_t i = 1; i < list.size(); ++i) {
        pack_one(list[i], look_tunables(), gpu_records.data() + (i - 1) * kLookGpuRecordBytes);
    }
    *size = static_cast<uint32_t>(gpu_records.size());
    return gpu_records.data();
}
