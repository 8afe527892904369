/*
 * Keeps the standard player ramps and a map's 32-byte colour section, then turns the section into
 * entries of the engine's player ramp and minimap tables. Saving the standard colours has to come
 * first, because it copies the live tables and clears the mark that a section sets. Applying
 * overwrites those same live tables, while matching reads only the saved copies, so a slot already
 * changed does not affect the next one.
 */
#include "port/looks/port_map_colours.h"

#include <algorithm>
#include <cstring>

#include "engine/base/player_slot.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidinimo.h"
#include "port/looks/port_player_colours.h"

namespace {

constexpr int kStandardColours = 12;
constexpr int kMapPlayers      = 8;
constexpr int kKindCustom      = 2;
constexpr int kKindStandard    = 3;

// Bytes 0 to 23 hold three bytes for each of eight players, and bytes 24 to 31 hold one kind for
// each.
uint8_t section_bytes[kMapColourSectionBytes];
bool    section_marked = false;
uint8_t standard_ramps[kStandardColours][8];
uint8_t standard_minimap[kStandardColours];

// The classic weighting of the three channels: green counts most, red least.
int32_t colour_distance(const PaletteEntry& entry, int red, int green, int blue) {
    // The squares make the sign of a difference irrelevant; the largest sum, 9 * 255 * 255 =
    // 585,225, fits easily in 32 bits.
    const int32_t dr = entry.red - red;
    const int32_t dg = entry.green - green;
    const int32_t db = entry.blue - blue;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// The weights add up to 1000, so white gives 255,000 and no division is needed before two values
// are compared as a ratio.
int32_t brightness(const PaletteEntry& entry) {
    return 299 * entry.red + 587 * entry.green + 114 * entry.blue;
}

}  // namespace

void save_default_player_colours() {
    std::memcpy(standard_ramps, player_color_ramps, sizeof standard_ramps);
    std::memcpy(standard_minimap, player_minimap_colors, sizeof standard_minimap);
    section_marked = false;
}

void read_crgb_section(const uint8_t section[kMapColourSectionBytes]) {
    std::memcpy(section_bytes, section, sizeof section_bytes);
    section_marked = true;
}

bool map_colour_section_marked() {
    return section_marked;
}

// Only entries of the standard colours are candidates, which keeps the result within the colours
// the classic players use.
uint8_t nearest_default_player_colour(uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t best          = standard_minimap[0];
    int32_t best_distance = colour_distance(target_palette[best], red, green, blue);
    for (const auto& ramp : standard_ramps) {
        for (const uint8_t entry : ramp) {
            const int32_t d = colour_distance(target_palette[entry], red, green, blue);
            if (d < best_distance) {
                best_distance = d;
                best          = entry;
            }
        }
    }
    return best;
}

// Compares only the first entry of each standard ramp to choose one, then scales the wanted colour
// by that ramp's brightness steps.
uint8_t build_map_colour_ramp(int slot, uint8_t red, uint8_t green, uint8_t blue) {
    int     nearest       = 0;
    int32_t best_distance = colour_distance(target_palette[standard_ramps[0][0]], red, green, blue);
    for (int r = 1; r < kStandardColours; ++r) {
        const int32_t d = colour_distance(target_palette[standard_ramps[r][0]], red, green, blue);
        if (d < best_distance) {
            best_distance = d;
            nearest       = r;
        }
    }
    int32_t head = brightness(target_palette[standard_ramps[nearest][0]]);
    // A black head would otherwise divide by zero below.
    if (head == 0) {
        head = 1;
    }
    uint8_t* ramp = player_color_ramp_entry(player_color_ramps, slot);
    for (int k = 0; k < 8; ++k) {
        const int32_t y     = brightness(target_palette[standard_ramps[nearest][k]]);
        // With a head brightness of 100,000 and a shade of 50,000, a channel of 200 becomes 100; a
        // shade brighter than the head can pass 255 and is limited.
        const auto    scale = [&](int c) {
            return static_cast<uint8_t>(std::min<int64_t>(255, int64_t{c} * y / head));
        };
        ramp[k] = nearest_default_player_colour(scale(red), scale(green), scale(blue));
    }
    const uint8_t minimap                            = nearest_default_player_colour(red, green, blue);
    *player_color_entry(player_minimap_colors, slot) = minimap;
    return minimap;
}

void apply_map_colours() {
    if (!section_marked) {
        return;
    }
    for (int p = 0; p < kMapPlayers; ++p) {
        // Player 2, for example, has its kind in byte 26 and its colour in bytes 6 to 8.
        const uint8_t  kind = section_bytes[24 + p];
        const uint8_t* rgb  = &section_bytes[3 * p];
        if (kind == kKindCustom) {
            build_map_colour_ramp(p, rgb[0], rgb[1], rgb[2]);
            // The last argument must stay false: a rebuild would replace the ramp just written
            // with one matched by the other method.
            set_slot_custom_colour(p, rgb[0], rgb[1], rgb[2], false);
        } else if (kind >= kKindStandard && rgb[2] < kStandardColours) {
            // For this kind the third colour byte is an index from 0 to 11 into the standard
            // colours; a larger index leaves the player's colours alone.
            std::memcpy(player_color_ramps[p], standard_ramps[rgb[2]], 8);
            player_minimap_colors[p] = standard_minimap[rgb[2]];
        }
    }
}
