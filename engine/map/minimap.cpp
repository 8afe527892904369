/*
 * Draws the map as a small picture of palette indices. Sampled terrain is kept in one buffer; a
 * second is rebuilt from it at each redraw, with fog, shapes, unit marks and pings laid on in that
 * order. The scale fixes the size of both buffers and must be set up before painting, and the
 * colour row must be built before the terrain, which is stored already translated. Three ticks
 * drive the redraws, for full repaints, blinking units and moving pings. A preview map can be
 * loaded beside the game's own, and the same painting code then takes its sizes and tiles from
 * there.
 */
#include "map/minimap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/engine_capacities.h"
#include "base/local_player.h"
#include "base/screen.h"
#include "base/slot_looks.h"
#include "map/Gamemap.h"
#include "map/light.h"
#include "map/los.h"
#include "map/map_events.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "motion/CThingy.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/game/port_minimap.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "sprites/gamepics.h"
#include "sprites/grp.h"
#include "sprites/grpblit.h"
#include "sprites/looked_sprites.h"
#include "sprites/unit_links.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

// width and height are the pixel sizes both buffers must have; step is the number of tiles from
// one sample to the next, and a shift of 1 gives each tile two pixels a side.
MinimapScale         minimap_scale = {};
std::vector<uint8_t> minimap_terrain;
std::vector<uint8_t> minimap_composite;
// Row 0 translates picture colours while terrain is painted. The other rows are chosen by fog: 1
// unexplored, 2 explored, 3 and 4 visible.
uint8_t              minimap_colours[5][256];
MinimapPing          minimap_pings[kMinimapPings];
bool                 minimap_terrain_hidden = false;
// At 0 each player's units show in that player's colour; any other value shows allies and enemies
// in two interface colours.
int                  minimap_alliance_mode  = 0;
bool                 minimap_blink_on       = false;
bool                 minimap_preview        = false;

namespace {

constexpr char kTag[] = "minimap.cpp";

// Interface colours: the dialogs above the map keep their table, which the map reads through the sprites'
// table of console calls as the sprites' own drawing does.
constexpr int kColourUnexplored = 15;
constexpr int kColourAllied     = 17;
constexpr int kColourOwn        = 18;
constexpr int kColourEnemy      = 20;
constexpr int kColourResource   = 25;
// The game view's rows on the classic screen.
constexpr int kPingFrames     = 19;
constexpr int kPingRowColours = 8;
constexpr int kPingRows       = 19;

// Loaded once and owned here until clear_minimap frees it.
GrpHeader* ping_pictures                             = nullptr;
// One row of 8 colours for each ping kind.
uint8_t    ping_colours[kPingRows * kPingRowColours] = {};
// Set when the terrain buffer itself is out of date; fog and units are redrawn without it.
bool       dirty                                     = false;
// Found anew by each drawing of the units: true when a drawn local unit still had an event timer
// running.
bool       any_unit_blinking                         = false;
uint8_t    stats_xor                                 = 0;
int32_t    stats_marks                               = 0;

// The map the menus' preview shows: its size, shown megatiles and tileset pictures, read apart from the
// game's map and tileset (loading it must not touch anything a game start relies on).
struct PreviewMap {
    bool                  loaded = false;
    int                   width  = 0;
    int                   height = 0;
    int                   era    = 0;
    std::vector<uint16_t> tiles;
    std::vector<uint16_t> megatiles;
    TilesetPictureFiles   files;
};
PreviewMap preview_map;

constexpr size_t kTileGroupBytes = 52;  // one ".cv5" group: its 16 tiles' megatiles from byte 20

// Takes the smallest sum of squared red, green and blue differences. The test is strict, so the
// lowest index wins a tie.
uint8_t nearest_palette_colour(const KovelPaletteEntry* palette, const KovelPaletteEntry& c) {
    int best = 0;
    int dist = -1;
    for (int j = 0; j < 256; ++j) {
        const KovelPaletteEntry& o = palette[j];
        const int d = (c.red - o.red) * (c.red - o.red) + (c.green - o.green) * (c.green - o.green) +
                      (c.blue - o.blue) * (c.blue - o.blue);
        if (dist < 0 || d < dist) {
            best = j;
            dist = d;
        }
    }
    return static_cast<uint8_t>(best);
}

// When a preview is asked for but none is loaded, this is false and sizes and tiles come from the
// game's map.
bool showing_preview_map() {
    return minimap_preview && preview_map.loaded;
}

int map_width() {
    return showing_preview_map() ? preview_map.width : map_size.width_tiles;
}

int map_height() {
    return showing_preview_map() ? preview_map.height : map_size.height_tiles;
}

// Any size but 4 bytes, or a side outside 1 to kMapSideMax, is refused, so later code can rely on
// a map of at least one tile.
int read_preview_dimensions(const ScenarioSectionRef* section, uint32_t size, void* user) {
    uint8_t body[4];
    if (size != 4 || read_section_body(section, body) == 0) {
        return 0;
    }
    auto* map   = static_cast<PreviewMap*>(user);
    map->width  = plat::read_le16(body);
    map->height = plat::read_le16(body + 2);
    return map->width >= 1 && map->width <= kMapSideMax && map->height >= 1 && map->height <= kMapSideMax;
}

int read_preview_era(const ScenarioSectionRef* section, uint32_t size, void* user) {
    uint8_t body[2];
    if (size != 2 || read_section_body(section, body) == 0) {
        return 0;
    }
    // Just the low three bits count, so a stored 9 gives 1.
    static_cast<PreviewMap*>(user)->era = plat::read_le16(body) & 7;
    return 1;
}

int read_preview_tiles(const ScenarioSectionRef* section, uint32_t size, void* user) {
    // A body past the end is ruled out first, as the negative difference would turn into a huge
    // one in the cast.
    if (section->body > section->end || size > static_cast<uint64_t>(section->end - section->body)) {
        return 0;
    }
    // Tiles past the section's end are tile 0, as in a game; words past the map are not read.
    auto* map = static_cast<PreviewMap*>(user);
    map->tiles.assign(size / 2, 0);
    for (size_t i = 0; i < map->tiles.size(); ++i) {
        map->tiles[i] = plat::read_le16(section->body + 2 * i);
    }
    return 1;
}

// The shown megatile's mini-tile (row, column) picture's byte 55 (row 6, column 7).
uint8_t tile_sample(int tx, int ty, int row, int column) {
    const size_t i = static_cast<size_t>(ty) * map_width() + tx;
    if (showing_preview_map()) {
        const PreviewMap& m = preview_map;
        if (i >= m.megatiles.size()) {
            return 0;
        }
        // Loading has already refused any tile naming a megatile without its 16 references, so the
        // index is not tested here.
        const uint16_t ref     = m.files.picture_refs[16 * size_t{m.megatiles[i]} + 4 * row + column];
        // The reference's lowest bit is not part of the picture number. A picture is 8 rows of 8
        // bytes, so row 6, column 7 is byte 6 * 8 + 7 = 55; a reference of 7 means picture 3, read
        // at 3 * 64 + 55 = 247.
        const size_t   picture = static_cast<size_t>(ref >> 1) * 64 + 55;
        return picture < m.files.minitile_pictures.size() ? m.files.minitile_pictures[picture] : 0;
    }
    if (i >= map_megatile_grid.size() || tileset.picture_refs == nullptr) {
        return 0;
    }
    const uint32_t megatile = map_megatile_grid[i] & 0x7FFF;
    // The game's references are 32-bit, unlike the preview's 16-bit ones, so a megatile's 16 take
    // 64 bytes. One that would run past the block gives colour 0.
    if ((megatile + 1) * 64 > kovel_block_size(tileset.picture_refs)) {
        return 0;
    }
    const uint32_t ref = static_cast<const uint32_t*>(tileset.picture_refs)[16 * megatile + 4 * row + column];
    const size_t   picture = static_cast<size_t>(ref >> 1) * 64 + 55;
    return picture < tileset.minitile_pictures.size() ? tileset.minitile_pictures[picture] : 0;
}

// The tile a minimap pixel samples (every step-th tile; a tile's 2 x 2 pixels at the shift of 1).
void pixel_tile(int px, int py, int* tx, int* ty) {
    *tx = (px >> minimap_scale.shift) * minimap_scale.step;
    *ty = (py >> minimap_scale.shift) * minimap_scale.step;
}

// Clips to the picture on all four sides, so callers may pass marks that hang over an edge. The
// composite must already have the size given by the scale.
void fill_mark(int left, int top, int width, int height, uint8_t colour) {
    const int right  = std::min(left + width, minimap_scale.width);
    const int bottom = std::min(top + height, minimap_scale.height);
    for (int y = std::max(top, 0); y < bottom; ++y) {
        for (int x = std::max(left, 0); x < right; ++x) {
            minimap_composite[static_cast<size_t>(y) * minimap_scale.width + x] = colour;
        }
    }
}

// One mark for a unit of `type` at map point (x, y): its placement box scaled, 2..4 pixels a side for a
// building, 2 otherwise.
void draw_mark(int32_t x, int32_t y, int type, uint8_t colour) {
    const UnitPlacementBox box      = unit_placement_box(type);
    const int              w        = box.width & 0xFF;
    const int              h        = box.height & 0xFF;
    const bool             building = (units_dat.flags[type] & kTypeBuilding) != 0;
    const int              most     = building ? 4 : 2;
    const int              step     = minimap_scale.step;
    const int              shift    = minimap_scale.shift;
    // A building 128 wide gets 128 / 32 = 4 pixels at step 1 and 2 at step 2. At a shift of 1 it
    // would come to 8 and is cut to 4.
    const int              mark_w   = std::clamp(((w << shift) / step) / 32, 2, most);
    const int              mark_h   = std::clamp(((h << shift) / step) / 32, 2, most);
    // The point is the box's centre, so half the box is taken off, and the inner max keeps the
    // shifted value from being negative. With x = 1000, w = 128, step 2 and shift 0 this is 936 /
    // 2 / 32 = 14.
    const int              left = std::max(0, ((std::max<int32_t>(x, w / 2) - w / 2) << shift) / step / 32);
    const int              top  = std::max(0, ((std::max<int32_t>(y, h / 2) - h / 2) << shift) / step / 32);
    fill_mark(left, top, mark_w, mark_h, colour);
}

int slot_count() {
    return extended_players_enabled ? kVisionPlayerCount : 12;
}

// With a negative local slot nobody counts as allied, so the alliance colours show every player as
// an enemy.
bool local_allied_with(int player) {
    return local_player_slot >= 0 && players_allied(local_player_slot, player);
}

uint8_t player_colour(int player) {
    if (minimap_alliance_mode != 0) {
        return palette_table[local_allied_with(player) ? kColourAllied : kColourEnemy];
    }
    return static_cast<uint8_t>(player_color_index(player));
}

// Types that get no mark when the players' units are drawn. The type also indexes the unit table
// here.
bool skipped_type(int type) {
    return type == 105 || (type >= 202 && type <= 213) || (units_dat.flags[type] & kTypeSubunit) != 0;
}

bool resource_type(int type) {
    return (type >= 176 && type <= 178) || type == 188;
}

// A bit mask of players. While a cloak bit is set, a player must be in both the sprite's and the
// unit's mask: 0x0F and 0x05 leave 0x05. A unit without a sprite gives 0.
uint8_t unit_visibility(const CUnit* u) {
    uint8_t v = u->sprite != nullptr ? u->sprite->visibility : 0;
    if ((u->status & kUnitCloakBits) != 0) {
        v &= static_cast<uint8_t>(u->visibility);
    }
    return v;
}

// The viewer decides which mask applies: the local view's bits in ordinary play, the chosen
// viewers' when watching others, where revealing everything overrides both masks.
bool unit_drawn(const CUnit* u, uint8_t visibility) {
    if (minimap_preview) {
        return false;
    }
    if (!viewer_watches_others()) {
        return (visibility & view_unseen_bits) != 0;
    }
    return (visibility & replay_viewer_bits) != 0 || replay_reveal_all || unit_seen_by_viewers(u);
}

// The colour of a resource whose look gives none (or that has no look): the interface's.
uint8_t look_colour() {
    return palette_table[kColourResource];
}

void draw_player_units(int player) {
    const uint8_t base = player_colour(player);
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        const int type = u->unit_type;
        if (skipped_type(type) || u->sprite == nullptr) {
            continue;
        }
        const uint8_t v = unit_visibility(u);
        // Mixed in before the visibility test, so undrawn units count here too, whereas
        // stats_marks counts just the marks made.
        stats_xor ^= v;
        if (!unit_drawn(u, v)) {
            continue;
        }
        int colour = base;
        if (player >= 8 && resource_type(type)) {
            // A rich resource shows in its look's colour.
            colour = slot_looks.look_minimap_colour_of_unit(u, look_colour());
        }
        colour = minimap_dot_colour(player, type, colour);
        draw_mark(u->sprite->x, u->sprite->y, type, static_cast<uint8_t>(colour));
        ++stats_marks;
    }
}

// Kept apart from the other players' drawing because these units have their own colour and can
// blink.
void draw_local_units() {
    const int player = local_player_slot;
    // A negative slot means there is nobody to draw for, and one at or above the slot count is not
    // looked up.
    if (player < 0 || player >= slot_count()) {
        return;
    }
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        const int type = u->unit_type;
        if (skipped_type(type) || u->sprite == nullptr) {
            continue;
        }
        const uint8_t v = unit_visibility(u);
        stats_xor ^= v;
        if ((v & view_unseen_bits) == 0 || minimap_preview) {
            continue;
        }
        int colour = minimap_dot_colour(player, type, palette_table[kColourOwn]);
        // The timer counts redraws, not time: each drawing of the unit takes one off, and a unit
        // that is skipped above keeps its count.
        if (u->last_event_timer != 0) {
            --u->last_event_timer;
            any_unit_blinking = true;
            // In the other phase the ordinary colour stays, and the change between the two is the
            // blink.
            if (minimap_blink_on) {
                colour = u->last_event_colour;
            }
        }
        draw_mark(u->sprite->x, u->sprite->y, type, static_cast<uint8_t>(colour));
        ++stats_marks;
    }
}

bool landmark_remembered_sprite(int sprite_id) {
    return sprite_id == 275 || sprite_id == 279 || sprite_id == 280 || sprite_id == 281;
}

// Marks buildings from the fog list, which stands for what was seen earlier, not from the live
// units.
void draw_remembered_buildings() {
    for (FogThingy* fog = first_fog_thingy(); fog != nullptr; fog = fog->next) {
        const CSprite* sprite = fog->sprite;
        // For these entries the low 16 bits of hit_points serve as the unit type. It indexes the
        // unit table in draw_mark, hence the upper limit tested below.
        const int      type   = fog->hit_points & 0xFFFF;
        if (sprite == nullptr || (type >= 203 && type <= 213) || type >= kUnitTypeRoom) {
            continue;
        }
        if (replay_playing && fog_thingy_footprint_test(fog, true)) {
            continue;
        }
        const int player = sprite->player;
        int colour = landmark_remembered_sprite(sprite->sprite_id) ? look_colour() : player_colour(player);
        // Later choices win: a resource's look replaces the colour picked above, and
        // minimap_dot_colour is applied to the outcome.
        if (resource_type(type)) {
            colour = looked_unit_minimap_colour_at(
                static_cast<int32_t>(static_cast<uint32_t>(sprite->x) & engine_capacities.position_mask),
                sprite->y, type, colour);
        }
        colour = minimap_dot_colour(player, type, colour);
        draw_mark(sprite->x, sprite->y, type, static_cast<uint8_t>(colour));
    }
}

// The panel on the console draws the picture again; no panel, nothing.
void mark_picture_dirty() {
    // Tells listeners that the finished picture changed. This is not the dirty flag, which asks
    // for the terrain to be painted again.
    minimap_picture_changed.raise({});
}

void reset_minimap_state() {
    std::memset(minimap_pings, 0, sizeof minimap_pings);
    stats_xor         = 0;
    stats_marks       = 0;
    any_unit_blinking = false;
}

void load_ping_pictures() {
    // The frames stay loaded between calls, while the ping colours are read again each time.
    if (ping_pictures == nullptr) {
        ping_pictures = load_grp("game\\blink.grp", kTag, __LINE__);
    }
    load_pcx_fatal("game\\tblink.pcx", nullptr, ping_colours, sizeof ping_colours, nullptr, nullptr);
}

}  // namespace

// The preview flag is set first because building the colour row chooses its palettes by it. Scale
// and buffers are not touched here.
void prepare_minimap(bool preview, const KovelPaletteEntry* shown_palette) {
    minimap_preview = preview;
    reset_minimap_state();
    if (!preview) {
        load_ping_pictures();
    }
    build_minimap_colour_row(shown_palette);
}

// Everything is gathered in a local map and moved into place at the very end, so a failure leaves
// the previously loaded preview as it was. error is written on each failure and must not be null.
bool load_minimap_preview(const char* path, std::string* error) {
    uint32_t size = 0;
    uint8_t* chk  = path != nullptr ? read_scenario_chk(path, &size) : nullptr;
    if (chk == nullptr) {
        *error = std::string("the map \"") + (path != nullptr ? path : "") + "\" cannot be read";
        return false;
    }
    static const ScenarioSection kSections[] = {{section_tag("DIM "), &read_preview_dimensions, 1},
                                                {section_tag("ERA "), &read_preview_era, 1},
                                                {section_tag("MTXM"), &read_preview_tiles, 1}};
    PreviewMap                   map;
    const int                    read = run_section_list(chk, size, kSections, 3, &map);
    // Freed before the result is tested, so that both outcomes release it. The section readers
    // have copied what they need by now.
    free_scenario_chk(chk);
    if (read == 0) {
        *error = std::string("the map \"") + path + "\" has no readable terrain";
        return false;
    }
    // On failure error comes back holding the file's name, which the message then wraps.
    if (!load_tileset_picture_files(map.era, &map.files, error)) {
        *error = "the tileset file \"" + *error + "\" cannot be read";
        return false;
    }
    const size_t tiles     = static_cast<size_t>(map.width) * map.height;
    const size_t groups    = map.files.groups.size() / kTileGroupBytes;
    const size_t megatiles = map.files.picture_refs.size() / 16;
    map.megatiles.assign(tiles, 0);
    // Cells beyond a short tile list keep megatile 0, and surplus tiles are ignored.
    for (size_t i = 0; i < tiles && i < map.tiles.size(); ++i) {
        const uint16_t value = map.tiles[i];
        const size_t   group = (value >> 4) & 0x7FF;
        if (group >= groups) {
            *error = std::string("the map \"") + path + "\" names a tile its tileset lacks";
            return false;
        }
        // The low 4 bits pick the tile within its group, and the 11 above them the group. Value
        // 0x0123 is tile 3 of group 18, read at 18 * 52 + 20 + 2 * 3 = 962.
        const uint16_t megatile =
            plat::read_le16(&map.files.groups[group * kTileGroupBytes + 20 + 2 * size_t{value & 0xFu}]) &
            0x7FFF;
        if (megatile >= megatiles) {
            *error = std::string("the map \"") + path + "\" names a tile its tileset lacks";
            return false;
        }
        map.megatiles[i] = megatile;
    }
    map.tiles.clear();
    map.loaded  = true;
    preview_map = std::move(map);
    return true;
}

// Loads the preview data of the current map path and no more; scale, colours and painting need
// their own calls.
bool build_minimap(std::string* error) {
    return load_minimap_preview(get_map_path(1), error);
}

bool minimap_preview_loaded() {
    return preview_map.loaded;
}

// Assigning a fresh map releases the vectors and clears loaded, so sizes and tiles come from the
// game's map again.
void free_minimap_preview() {
    preview_map = PreviewMap{};
}

void clear_minimap() {
    // The pings and the switches live as long as the panel.
    std::memset(minimap_pings, 0, sizeof minimap_pings);
    minimap_terrain_hidden = false;
    minimap_alliance_mode  = 0;
    // The scale is kept, so the painters find a buffer of the wrong size and return until
    // setup_minimap_scale makes new ones. A loaded preview stays too.
    minimap_terrain.clear();
    minimap_composite.clear();
    if (ping_pictures != nullptr) {
        kovel_free(ping_pictures, kTag, __LINE__, 0);
        ping_pictures = nullptr;
    }
}

// Acts at the next full redraw tick; the blink and ping ticks neither read nor clear the flag.
void mark_minimap_dirty() {
    dirty = true;
}

void setup_minimap_scale() {
    const int w      = map_width();
    const int h      = map_height();
    const int larger = std::max(w, h);
    // The classic sides 64, 96, 128, 192 and 256 and every side above 256 have their scale; any other side
    // takes the scale of the next listed one above it, so that every map gets a minimap of at most 128.
    MinimapScale s{1, 0, 32, 0, 0};
    // A side of 64 tiles becomes 128 pixels at two a tile, and one of 96 becomes 96 pixels.
    if (larger <= 64) {
        s = {1, 1, 16, 0, 0};
    } else if (larger <= 128) {
        s = {1, 0, 32, 0, 0};
    } else if (larger <= 256) {
        s = {2, 0, 64, 0, 0};
    } else {
        // The step doubles until 128 samples cover the larger side: 300 tiles stay at 4, while 600
        // go to 8 and give 75 pixels.
        int c = 4;
        while (128 * c < larger) {
            c *= 2;
        }
        s = {c, 0, 32 * c, 0, 0};
    }
    // A narrow side could round down to nothing, such as 3 tiles at step 4, and still gets one
    // pixel.
    s.width       = std::max(1, (w << s.shift) / s.step);
    s.height      = std::max(1, (h << s.shift) / s.step);
    minimap_scale = s;
    set_minimap_geometry(s.width, s.height, s.map_pixels);
    // Both buffers start as colour 0, so the terrain has to be painted after every change of
    // scale.
    minimap_terrain.assign(static_cast<size_t>(s.width) * s.height, 0);
    minimap_composite.assign(minimap_terrain.size(), 0);
    // Raised last, when the scale and both buffers already agree.
    minimap_resized.raise({s.width, s.height});
}

// The terrain buffer holds colours already passed through this row, so a new row shows only after
// the terrain is painted again.
void build_minimap_colour_row(const KovelPaletteEntry* shown_palette) {
    if (minimap_preview) {
        // The menus keep their own palette: each colour of the map's tileset shows as the nearest of it.
        const KovelPaletteEntry* game  = preview_map.loaded ? preview_map.files.palette : tileset.palette;
        const KovelPaletteEntry* shown = shown_palette != nullptr ? shown_palette : tileset.palette;
        for (int i = 0; i < 256; ++i) {
            minimap_colours[0][i] = nearest_palette_colour(shown, game[i]);
        }
        return;
    }
    for (int i = 0; i < 256; ++i) {
        minimap_colours[0][i] = static_cast<uint8_t>(i);
        if (tileset_colour_cycles(i) == 0) {
            continue;
        }
        // A cycling colour would flicker on the minimap: the nearest colour that holds still stands in.
        const KovelPaletteEntry& c    = tileset.palette[i];
        int                      best = -1;
        int                      dist = 0;
        for (int j = 0; j < 256; ++j) {
            if (j == i || tileset_colour_cycles(j) != 0) {
                continue;
            }
            const KovelPaletteEntry& o = tileset.palette[j];
            const int d = (c.red - o.red) * (c.red - o.red) + (c.green - o.green) * (c.green - o.green) +
                          (c.blue - o.blue) * (c.blue - o.blue);
            if (best < 0 || d < dist) {
                best = j;
                dist = d;
            }
        }
        // With no steady colour to be found, the colour keeps standing for itself.
        if (best >= 0) {
            minimap_colours[0][i] = static_cast<uint8_t>(best);
        }
    }
}

// Needs nothing from fog or units, which is why its result is kept between redraws.
void minimap_paint_terrain() {
    const int w = minimap_scale.width;
    const int h = minimap_scale.height;
    if (minimap_terrain.size() != static_cast<size_t>(w) * h) {
        return;
    }
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            int tx = 0, ty = 0;
            pixel_tile(px, py, &tx, &ty);
            // 2 x 2 pixels a tile sample the mini-tiles of its top-left quarter; one pixel, mini-tile (0, 0).
            const int row                                     = minimap_scale.shift != 0 ? (py & 1) : 0;
            const int column                                  = minimap_scale.shift != 0 ? (px & 1) : 0;
            // The clamps keep the sample on the map even if its size is no longer the one the
            // scale was made for.
            minimap_terrain[static_cast<size_t>(py) * w + px] = minimap_colours[0][tile_sample(
                std::min(tx, map_width() - 1), std::min(ty, map_height() - 1), row, column)];
        }
    }
}

void minimap_paint_fog() {
    const int w = minimap_scale.width;
    const int h = minimap_scale.height;
    if (minimap_composite.size() != static_cast<size_t>(w) * h) {
        return;
    }
    // Just the ground goes blank; a redraw still lays shapes, marks and pings over it.
    if (minimap_terrain_hidden && !minimap_preview) {
        std::fill(minimap_composite.begin(), minimap_composite.end(), 0);
        return;
    }
    const uint8_t black = palette_table[kColourUnexplored];
    // Rows 1 to 4 are filled anew at each painting, so a changed palette or shading table shows at
    // the next redraw.
    for (int i = 0; i < 256; ++i) {
        minimap_colours[1][i] = black;
        minimap_colours[2][i] = shading_table[15 * 256 + i];
        minimap_colours[3][i] = static_cast<uint8_t>(i);
        minimap_colours[4][i] = static_cast<uint8_t>(i);
    }
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            int tx = 0, ty = 0;
            pixel_tile(px, py, &tx, &ty);
            const int tile = std::min(ty, map_height() - 1) * map_width() + std::min(tx, map_width() - 1);
            // A set bit means hidden from that player, so in ordinary play a tile without flags
            // shows as visible.
            const uint32_t flags =
                static_cast<size_t>(tile) < map_tile_flags.size() ? map_tile_flags[tile] : 0;
            int row = 1;
            if (minimap_preview) {
                row = 3;
            } else if (!viewer_watches_others()) {
                const bool visible  = (flags & view_unseen_bits) == 0;
                const bool explored = (flags & view_unexplored_bits) == 0;
                // Neither gives row 1, explored alone 2, visible alone 3 and both 4; the last two
                // leave the terrain colour as it is.
                row                 = 1 + (explored ? 1 : 0) + (visible ? 2 : 0);
            } else if (replay_reveal_all) {
                row = 3;
            } else {
                // Inverting turns hidden bits into seen ones, with sight in the low byte and
                // exploration in the next. One watching player who has seen the tile is enough.
                const bool explored =
                    ((~flags >> 8) & replay_viewer_bits) != 0 || tile_explored_by_viewers(tile);
                const bool visible =
                    explored && ((~flags & replay_viewer_bits) != 0 || tile_visible_to_viewers(tile));
                // Visible counts as not explored: the identity row 3.
                row = visible ? 3 : (explored ? 2 : 1);
            }
            const size_t at       = static_cast<size_t>(py) * w + px;
            minimap_composite[at] = minimap_colours[row][minimap_terrain[at]];
        }
    }
}

// Later marks cover earlier ones: slots run from the highest down, the local player's units follow
// on top of the other players', and remembered buildings come last. In a replay the local slot
// takes its ordinary turn.
void minimap_draw_units() {
    stats_xor         = 0;
    stats_marks       = 0;
    any_unit_blinking = false;
    if (minimap_composite.empty()) {
        return;
    }
    for (int player = slot_count() - 1; player >= 0; --player) {
        if (player == local_player_slot && !replay_playing) {
            continue;
        }
        draw_player_units(player);
    }
    if (!replay_playing) {
        draw_local_units();
    }
    if (!minimap_preview) {
        draw_remembered_buildings();
    }
}

void minimap_draw_pings() {
    if (ping_pictures == nullptr || minimap_composite.empty()) {
        return;
    }
    // The bitmap wraps the composite's own memory, so the frames are drawn straight into it.
    CBitmap  target{static_cast<uint16_t>(minimap_scale.width), static_cast<uint16_t>(minimap_scale.height),
                   minimap_composite.data()};
    CBitmap* saved  = current_surface;
    // The frame drawing works on this global surface, which must be put back before returning or
    // later drawing would land in the minimap.
    current_surface = &target;
    const int count = grp_frame_count(ping_pictures);
    for (const MinimapPing& ping : minimap_pings) {
        // A ping can still be active after its counter has passed the last picture; it then shows
        // nothing until its tick ends it.
        if (!ping.active || ping.frame >= count) {
            continue;
        }
        const GrpFrame& f = grp_frames(ping_pictures)[ping.frame];
        const int       x = ping.x + f.x;
        const int       y = ping.y + f.y;
        // Cuts the frame to the part inside the picture. At x = -10, a frame 128 wide on a picture
        // 128 wide skips 10 columns and draws min(128, 138) - 10 = 118.
        FrameRect       rect{std::max(0, -x), std::max(0, -y), 0, 0};
        rect.width  = std::min<int>(f.width, target.width - x) - rect.left;
        rect.height = std::min<int>(f.height, target.height - y) - rect.top;
        if (rect.width <= 0 || rect.height <= 0) {
            continue;
        }
        // A kind without a colour row of its own uses row 0.
        const int row = ping.kind < kPingRows ? ping.kind : 0;
        for (int i = 0; i < kPingRowColours; ++i) {
            // The frames' colours 8 to 15 are swapped for the kind's own, so one set of pictures
            // serves all kinds.
            draw_remap[8 + i] = ping_colours[row * kPingRowColours + i];
        }
        draw_grp_frame(x + rect.left, y + rect.top, &f, &rect);
    }
    // The remap table is shared with other drawing, so these entries go back to standing for
    // themselves.
    for (int i = 0; i < kPingRowColours; ++i) {
        draw_remap[8 + i] = static_cast<uint8_t>(8 + i);
    }
    current_surface = saved;
}

// The fog pass overwrites the whole composite, so all that lies above it must be drawn again each
// time. The terrain buffer is used as it stands.
void minimap_redraw_all() {
    minimap_paint_fog();
    if (!minimap_preview && !minimap_composite.empty()) {
        minimap_draw_shapes(minimap_composite.data(), minimap_scale.width, minimap_scale.height,
                            minimap_scale.map_pixels);
    }
    minimap_draw_units();
    minimap_draw_pings();
    mark_picture_dirty();
}

// Takes the first free slot; when all are active the new ping is dropped.
void add_minimap_ping(int32_t map_x, int32_t map_y, int kind) {
    for (MinimapPing& ping : minimap_pings) {
        if (ping.active) {
            continue;
        }
        // Before the scale is set up the step is 0, which would divide by zero.
        const int step = std::max(minimap_scale.step, 1);
        // Stores a corner 64 pixels left of and above the point, to which each frame adds its own
        // offset. With map_x = 2048, step 2 and shift 0 this is 32 - 64 = -32; negative values are
        // normal and are clipped when drawn.
        ping.x         = ((map_x / 32) << minimap_scale.shift) / step - 64;
        ping.y         = ((map_y / 32) << minimap_scale.shift) / step - 64;
        ping.frame     = 0;
        ping.kind      = static_cast<uint8_t>(kind);
        ping.active    = 1;
        return;
    }
}

void get_minimap_unit_stats(uint8_t* visibility_xor, int32_t* marks) {
    *visibility_xor = stats_xor;
    *marks          = stats_marks;
}

void reset_minimap_unit_stats() {
    stats_xor   = 0;
    stats_marks = 0;
}

// The terrain comes first because the redraw reads it.
void minimap_full_redraw_tick() {
    if (dirty) {
        minimap_paint_terrain();
    }
    minimap_redraw_all();
    dirty = false;
}

void minimap_blink_tick() {
    minimap_blink_on = !minimap_blink_on;
    bool ping        = false;
    for (const MinimapPing& p : minimap_pings) {
        ping |= p.active != 0;
    }
    // While a ping is active its own tick already redraws, and the new blink phase shows with
    // that.
    if (any_unit_blinking && !ping) {
        minimap_redraw_all();
    }
}

void minimap_ping_tick() {
    bool any = false;
    for (MinimapPing& p : minimap_pings) {
        if (!p.active) {
            continue;
        }
        // Also set for a ping that ends in this tick, so that one more redraw wipes its last
        // picture.
        any = true;
        // A new ping starts at frame 0, reaches 19 after 19 ticks and frees its slot on the 20th.
        if (p.frame >= kPingFrames) {
            p.active = 0;
        } else {
            ++p.frame;
        }
    }
    if (any) {
        minimap_redraw_all();
    }
}
