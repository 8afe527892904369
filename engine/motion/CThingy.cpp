/*
 * Keeps two fixed tables of records, one for sprites without a unit and one for building sprites
 * remembered under the fog, and works out which players see each sprite. A record is always on its
 * table's free list or its active list: creation takes the free head, and the frame step gives the
 * record back once its sprite is gone. Both the frame step and the visibility code go from a pixel
 * box to a tile rectangle, cut it to the map and read the map's tile flag words. The tables must
 * be sized by a reset or clear before anything can be created. The target marker is an ordinary
 * record of the first table, with one extra pointer to it that has to be dropped whenever that
 * record goes.
 */
#include "motion/CThingy.h"

#include <cstring>

#include "base/engine_capacities.h"
#include "base/local_player.h"
#include "base/state_regions.h"
#include "motion/CFlingy.h"
#include "motion/motion_events.h"
#include "motion/mover_hooks.h"
#include "port/base/port_alloc.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "sprites/sprite_vision_events.h"
#include "sprites/unit_links.h"
#include "world/extended_fog.h"
#include "world/map_state.h"

ThingyTable  thingy_table     = {};
ThingyTable  fog_thingy_table = {};
TargetMarker target_marker    = {};

namespace {

// Storage is kept and zeroed when the capacity is unchanged, and replaced otherwise. Sprites the
// old records still point to are not freed here.
void size_table(ThingyTable& table, int32_t capacity) {
    // At least one record exists whatever the engine's setting, so the lists are never built over
    // an empty block.
    if (capacity < 1) {
        capacity = 1;
    }
    if (table.records == nullptr || table.capacity != capacity) {
        if (table.records != nullptr) {
            kovel_free(table.records, "CThingy.cpp", __LINE__, 0);
        }
        table.records = static_cast<CThingy*>(
            kovel_alloc(static_cast<uint32_t>(sizeof(CThingy) * static_cast<size_t>(capacity)), "CThingy.cpp",
                        __LINE__, 0));
        table.capacity = capacity;
    } else {
        std::memset(table.records, 0, sizeof(CThingy) * static_cast<size_t>(capacity));
    }
    table.free_list   = {};
    table.active_list = {};
    // The first record becomes the head and each later one goes right behind it, so four records
    // are handed out as 0, 3, 2, 1.
    for (int32_t i = 0; i < capacity; ++i) {
        list_link_behind_head(table.free_list, &table.records[i]);
    }
}

// The record has one pair of links for both lists, so it must leave the active list before it
// joins the free one. Callers have already nulled its sprite, which keeps free records
// recognisable in walks over the whole table.
void return_to_free(ThingyTable& table, CThingy* t) {
    list_unlink(table.active_list, t);
    list_link_behind_head(table.free_list, t);
}

int32_t sprite_pos_x(const CSprite* s) {
    return normalise_coordinate(s->x);
}

int32_t sprite_pos_y(const CSprite* s) {
    return normalise_coordinate(s->y);
}

// The box of width x height pixels centred on a point, in tiles. The divisions truncate as the classic
// code's did, so a box reaching past the left or top edge starts on the edge's tile.
TileRect box_in_tiles(int32_t x, int32_t y, int width, int height) {
    // The size is rounded up from the width and height alone, wherever the box starts. A box 64
    // wide at x 100 gives left (100 - 32) / 32 = 2 and 2 columns; at x 10 the left is -22 / 32 =
    // 0.
    return {(x - width / 2) / 32, (y - height / 2) / 32, (width + 31) / 32, (height + 31) / 32};
}

// The part of a rectangle that lies on the map; empty (columns or rows 0) when none does. Inline: as a call
// the rectangle went through memory, and its reading back waited on its writing.
[[gnu::always_inline]] inline TileRect clip_to_map(TileRect r) {
    const int width  = map_size.width_tiles;
    const int height = map_size.height_tiles;
    // A part past the left edge is taken off the width as well: left -2 with 5 columns becomes
    // left 0 with 3.
    if (r.left < 0) {
        r.columns += r.left;
        r.left = 0;
    }
    if (r.top < 0) {
        r.rows += r.top;
        r.top = 0;
    }
    // On a map 64 tiles wide, left 62 with 5 columns is cut to 2. A rectangle wholly past the edge
    // comes out zero or negative here and is emptied below.
    if (r.left + r.columns > width) {
        r.columns = width - r.left;
    }
    if (r.top + r.rows > height) {
        r.rows = height - r.top;
    }
    // The size check also empties the rectangle while the flag words do not cover the map, so a
    // rectangle that is not empty may be used to index them without further tests.
    if (r.columns < 0 || r.rows < 0 || r.left >= width || r.top >= height ||
        map_tile_flags.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        r.columns = 0;
        r.rows    = 0;
    }
    return r;
}

bool is_empty(const TileRect& r) {
    return r.columns <= 0 || r.rows <= 0;
}

// The flag word of a tile the caller's rectangle already keeps on the map: the vision walks read it
// unchecked.
uint32_t tile_word_on_map(int column, int row) {
    return map_tile_flags[static_cast<size_t>(row) * map_size.width_tiles + static_cast<size_t>(column)];
}

// Who sees a tile of the rectangle, from the loaded map's flag words.
uint8_t players_over(const TileRect& r, bool explored) {
    return rect_seen_players(map_tile_flags.data(), map_size.width_tiles, r.left, r.top, r.columns, r.rows,
                             explored);
}

// Sets the sprite's bits; true when the local player just lost sight of it.
bool refresh_box(CThingy* thingy, int width, int height, bool explored) {
    CSprite* sprite = thingy->sprite;
    if (sprite == nullptr) {
        return false;
    }
    const TileRect r = clip_to_map(box_in_tiles(sprite_pos_x(sprite), sprite_pos_y(sprite), width, height));
    // With no tile on the map the bits stay as they are, and the result only tells whether any of
    // them is still set.
    if (is_empty(r)) {
        return sprite->visibility != 0;
    }
    // A fully revealed replay gives explored-type sprites all eight bits without reading the
    // tiles. Sprites judged by present sight still go through the tile flags.
    if (explored && replay_playing && replay_reveal_all) {
        sprite_visibility_reset.raise({sprite, true});
        return sprite_take_visibility(sprite, 0xFF);
    }
    sprite_sight_measured.raise({sprite, r.left, r.top, r.columns, r.rows, explored});
    return sprite_take_visibility(sprite, players_over(r, explored));
}

// Sprite ids that show what is seen now rather than what has been explored.
bool sees_now(int sprite_id) {
    return (sprite_id >= 130 && sprite_id <= 385) || sprite_id > 480;
}

int visibility_width(const CSprite* s) {
    return sprite_visibility_width(s);
}

int visibility_height(const CSprite* s) {
    return sprite_visibility_height(s);
}

}  // namespace

// --- tables
// -------------------------------------------------------------------------------------------------

void clear_thingy_tables() {
    size_table(thingy_table, engine_capacities.thingies);
    size_table(fog_thingy_table, engine_capacities.thingies);
    // The marker points into the table just emptied, so it must be forgotten along with it.
    target_marker = {};
}

// The marker is made straight after the tables are emptied and so takes record 0, the first one
// handed out. If its sprite cannot be made the pointer stays null, and showing or drawing the
// marker does nothing.
void reset_thingies() {
    install_mover_script_hooks();
    clear_thingy_tables();
    target_marker.thingy = create_thingy(kTargetMarkerSprite, 0, 0, 0);
    if (target_marker.thingy != nullptr) {
        CSprite* sprite = target_marker.thingy->sprite;
        sprite->flags |= kSpriteHidden;
        sprite_set_visibility(sprite, 0);
    }
    hide_target_marker();
}

void release_thingies() {
    for (ThingyTable* table : {&thingy_table, &fog_thingy_table}) {
        if (table->records != nullptr) {
            kovel_free(table->records, "CThingy.cpp", __LINE__, 0);
        }
    }
    // Null records make a second release do nothing and make the next sizing allocate again.
    thingy_table     = {};
    fog_thingy_table = {};
    target_marker    = {};
}

CThingy* create_thingy(int sprite_id, int32_t x, int32_t y, int player) {
    CThingy* t = thingy_table.free_list.head;
    if (t == nullptr) {
        return nullptr;
    }
    list_unlink(thingy_table.free_list, t);
    t->hit_points = 1;
    t->sprite     = create_sprite(sprite_id, x, y, player);
    if (t->sprite == nullptr) {
        // Back behind the head, as the classic code did: the hand-out order is part of the game state.
        list_link_behind_head(thingy_table.free_list, t);
        return nullptr;
    }
    // Linking behind the head leaves the oldest head in place and puts the newest record second,
    // which is also the order the frame step visits them in.
    list_link_behind_head(thingy_table.active_list, t);
    return t;
}

FogThingy* create_fog_thingy(int unit_type, const CSprite* building_sprite) {
    FogThingy* t = fog_thingy_table.free_list.head;
    // Both refusals come before the unlink, so the lists are untouched by them.
    if (t == nullptr || building_sprite == nullptr) {
        return nullptr;
    }
    list_unlink(fog_thingy_table.free_list, t);
    t->sprite = sprite_copy(building_sprite);
    if (t->sprite == nullptr) {
        list_link_behind_head(fog_thingy_table.free_list, t);
        return nullptr;
    }
    // The unit type goes in the low 16 bits; the footprint and the searches read it back with the
    // same mask.
    t->hit_points = unit_type & 0xFFFF;
    list_link_behind_head(fog_thingy_table.active_list, t);
    return t;
}

FogThingy* first_fog_thingy() {
    return fog_thingy_table.active_list.head;
}

void lend_remembered_buildings() {
    if (fog_thingy_table.records == nullptr) {
        return;
    }
    // Walks the records by index, not along the active list, so the lending order depends only on
    // record positions and can be exactly reversed afterwards. Free records are passed over by
    // their null sprite.
    for (int32_t i = 0; i < fog_thingy_table.capacity; ++i) {
        FogThingy& fog = fog_thingy_table.records[i];
        if (fog.sprite != nullptr && sprite_is_remembered(fog.sprite)) {
            if (CSprite* lent = sprite_lend_to_table(fog.sprite); lent != nullptr) {
                fog.sprite = lent;
            }
        }
    }
}

void take_back_remembered_buildings() {
    if (fog_thingy_table.records == nullptr) {
        return;
    }
    for (int32_t i = fog_thingy_table.capacity - 1; i >= 0; --i) {
        FogThingy& fog = fog_thingy_table.records[i];
        // A sprite still in its own room was never lent, so there is nothing to take back.
        if (fog.sprite == nullptr || sprite_is_remembered(fog.sprite)) {
            continue;
        }
        fog.sprite = sprite_take_back_from_table(fog.sprite);
        if (fog.sprite == nullptr) {
            // Without a sprite the record has nothing to show and goes back to the free list.
            // Relinking it cannot disturb this loop, which goes by index.
            return_to_free(fog_thingy_table, &fog);
        }
    }
}

// With a capacity of 10, index 10 gives the last record and 11 gives null.
CThingy* thingy_by_index(const ThingyTable& table, uint32_t index) {
    if (index == 0 || table.records == nullptr || index > static_cast<uint32_t>(table.capacity)) {
        return nullptr;
    }
    return &table.records[index - 1];
}

// The inverse of thingy_by_index. The record must belong to the given table, since the index comes
// from pointer subtraction.
uint32_t thingy_index(const ThingyTable& table, const CThingy* thingy) {
    if (thingy == nullptr || table.records == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(thingy - table.records) + 1;
}

// --- the target marker
// --------------------------------------------------------------------------------------

void show_target_marker(int32_t x, int32_t y) {
    // Cleared first, so that the early return leaves the marker not shown.
    target_marker.shown = false;
    if (target_marker.thingy == nullptr || target_marker.thingy->sprite == nullptr) {
        return;
    }
    CSprite* sprite = target_marker.thingy->sprite;
    sprite_move(sprite, normalise_coordinate(x + 1), normalise_coordinate(y + 1));
    sprite_play_animation(sprite, kAnimationGndAttkInit, true);
    target_marker.shown = true;
}

void hide_target_marker() {
    target_marker.shown = false;
}

void draw_target_marker() {
    if (!target_marker.shown || target_marker.thingy == nullptr || target_marker.thingy->sprite == nullptr) {
        return;
    }
    CSprite* sprite = target_marker.thingy->sprite;
    // Hidden and unseen, the marker is never collected with the other sprites: the screen draws it itself.
    sprite_update_screen_positions(sprite);
    sprite_draw(sprite);
    sprite_redraw_all(sprite);
}

// --- the frame step
// -----------------------------------------------------------------------------------------

void step_record_sprite(CSprite*& sprite) {
    if (sprite != nullptr && !sprite_step_images(sprite)) {
        sprite = nullptr;
    }
}

void step_thingies() {
    CThingy* t = thingy_table.active_list.head;
    while (t != nullptr) {
        // Read before the record can be freed: return_to_free rewrites its links, and following
        // them afterwards would lead into the free list.
        CThingy* next = t->next;
        // Sight is taken before the images are stepped, because stepping may end the sprite.
        refresh_thingy_visibility(t);
        step_record_sprite(t->sprite);
        if (t->sprite == nullptr) {
            // The marker must let go before its record returns to the free list, where it could be
            // handed out again for some other thingy.
            if (t == target_marker.thingy) {
                target_marker = {};
            }
            return_to_free(thingy_table, t);
        }
        t = next;
    }

    FogThingy* fog = fog_thingy_table.active_list.head;
    while (fog != nullptr) {
        FogThingy* next = fog->next;
        if (fog->sprite != nullptr) {
            // Of the copy's animation only the selection blink runs here; its images are not
            // stepped, so it keeps the look it was remembered with.
            sprite_selection_blink(fog->sprite, player_color_index(fog->sprite->player));
            // One visible footprint tile is enough to end the memory. A footprint wholly off the
            // map counts as hidden, so such a copy stays.
            if (!fog_thingy_footprint_test(fog, false)) {
                sprite_hide_selection_circle(fog->sprite);
                sprite_free(fog->sprite);
                fog->sprite = nullptr;
            }
        }
        if (fog->sprite == nullptr) {
            return_to_free(fog_thingy_table, fog);
        }
        fog = next;
    }
}

// --- visibility
// ---------------------------------------------------------------------------------------------

bool sprite_take_visibility(CSprite* sprite, uint8_t bits) {
    const uint8_t old = sprite->visibility;
    if (old == bits) {
        return false;
    }
    sprite_set_visibility(sprite, bits);
    return (old & view_unseen_bits) != 0 && (bits & view_unseen_bits) == 0;
}

bool refresh_unit_visibility(CFlingy* mover) {
    if (mover == nullptr || mover->sprite == nullptr || (mover->sprite->flags & kSpriteHidden)) {
        return false;
    }
    CSprite*       sprite = mover->sprite;
    const TileRect r      = clip_to_map({sprite_pos_x(sprite) / 32, sprite_pos_y(sprite) / 32, 1, 1});
    // The sign is tested on the pixels because division truncates towards zero: x -5 gives tile 0,
    // which the clipping would accept.
    if (is_empty(r) || sprite_pos_x(sprite) < 0 || sprite_pos_y(sprite) < 0) {
        return false;
    }
    sprite_sight_measured.raise({sprite, r.left, r.top, 1, 1, false});
    return sprite_take_visibility(sprite, players_over(r, false));
}

bool refresh_thingy_visibility(CThingy* thingy) {
    if (thingy == nullptr || thingy->sprite == nullptr) {
        return false;
    }
    if (sees_now(thingy->sprite->sprite_id)) {
        return thingy_refresh_visibility_box(thingy, visibility_width(thingy->sprite),
                                             visibility_height(thingy->sprite));
    }
    return thingy_refresh_visibility(thingy);
}

// The thingy itself must not be null here; a null sprite gives false.
bool thingy_refresh_visibility_box(CThingy* thingy, int width, int height) {
    return refresh_box(thingy, width, height, false);
}

bool thingy_refresh_visibility(CThingy* thingy) {
    if (thingy == nullptr || thingy->sprite == nullptr) {
        return false;
    }
    return refresh_box(thingy, visibility_width(thingy->sprite), visibility_height(thingy->sprite), true);
}

// False for every unit while a replay plays, whoever owns it.
bool unit_is_local_players(const CUnit* unit) {
    return unit != nullptr && !replay_playing && unit_owner(unit) == local_player_slot;
}

uint8_t tile_rect_visible_players(int left, int top, int columns, int rows) {
    const TileRect r = clip_to_map({left, top, columns, rows});
    return is_empty(r) ? 0 : players_over(r, false);
}

uint8_t tile_rect_visible_players_on_map(int left, int top, int columns, int rows) {
    return players_over({left, top, columns, rows}, false);
}

// True only when no tile of the rectangle is seen, and also when none of it lies on the map.
bool tile_rect_hidden_from_local(int left, int top, int columns, int rows) {
    const TileRect r = clip_to_map({left, top, columns, rows});
    if (is_empty(r)) {
        return true;
    }
    if (replay_playing && replay_reveal_all) {
        return false;
    }
    const uint8_t mask =
        static_cast<uint8_t>(viewer_watches_others() ? replay_viewer_bits : view_unseen_bits);
    for (int row = r.top; row < r.top + r.rows; ++row) {
        for (int column = r.left; column < r.left + r.columns; ++column) {
            // A clear bit in the low byte means that player sees the tile. With mask 0x04 and low
            // byte 0xFB the inverted word has 0x04 set, so the tile is seen and the search ends.
            if ((~tile_word_on_map(column, row) & mask) != 0) {
                return false;
            }
            if (viewer_watches_others() && tile_visible_to_viewers(row * map_size.width_tiles + column)) {
                return false;
            }
        }
    }
    return true;
}

// True as soon as one tile is unexplored, unlike the hidden test, which needs all tiles to agree.
// A rectangle off the map gives false here.
bool tile_rect_unexplored_by_local(int left, int top, int columns, int rows) {
    const TileRect r = clip_to_map({left, top, columns, rows});
    if (is_empty(r)) {
        return false;
    }
    if (replay_playing && replay_reveal_all) {
        return false;
    }
    const uint8_t mask =
        static_cast<uint8_t>(viewer_watches_others() ? replay_viewer_bits : view_unseen_bits);
    for (int row = r.top; row < r.top + r.rows; ++row) {
        for (int column = r.left; column < r.left + r.columns; ++column) {
            // Exploration is in bits 8 to 15, again with a clear bit meaning yes. With mask 0x04,
            // a second byte of 0x04 leaves nothing after inverting and masking, so the tile counts
            // as unexplored unless the viewers' own test says otherwise.
            const uint8_t explored = static_cast<uint8_t>(~(tile_word_on_map(column, row) >> 8));
            if ((explored & mask) != 0) {
                continue;
            }
            if (viewer_watches_others() && tile_explored_by_viewers(row * map_size.width_tiles + column)) {
                continue;
            }
            return true;
        }
    }
    return false;
}

// The result is not cut to the map; the tile tests do that. A 128 x 96 box on a sprite at 320, 240
// gives left 8, top 6, 4 columns and 3 rows. The sprite must not be null.
TileRect fog_thingy_footprint(const FogThingy* fog) {
    const UnitPlacementBox box = unit_placement_box(fog->hit_points & 0xFFFF);
    return box_in_tiles(sprite_pos_x(fog->sprite), sprite_pos_y(fog->sprite), box.width, box.height);
}

bool fog_thingy_footprint_test(const FogThingy* fog, bool unexplored) {
    const TileRect r = fog_thingy_footprint(fog);
    return unexplored ? tile_rect_unexplored_by_local(r.left, r.top, r.columns, r.rows)
                      : tile_rect_hidden_from_local(r.left, r.top, r.columns, r.rows);
}

// --- searches
// -----------------------------------------------------------------------------------------------

FogThingy* find_fog_thingy_at(int32_t x, int32_t y) {
    for (FogThingy* fog = fog_thingy_table.active_list.head; fog != nullptr; fog = fog->next) {
        const int type = fog->hit_points & 0xFFFF;
        if (fog->sprite == nullptr || unit_type_not_remembered(type)) {
            continue;
        }
        const UnitPlacementBox box = unit_placement_box(type);
        // Distance back from the box's right edge. As an unsigned number, a point past that edge
        // wraps to a huge value, so one comparison checks both sides. For a sprite at 200 with
        // both widths 128, x from 137 to 264 matches. The placement box sets the edge and the
        // visibility size sets the reach.
        const uint32_t         dx  = static_cast<uint32_t>(box.width / 2 + sprite_pos_x(fog->sprite) - x);
        const uint32_t         dy  = static_cast<uint32_t>(box.height / 2 + sprite_pos_y(fog->sprite) - y);
        if (dx < static_cast<uint32_t>(visibility_width(fog->sprite)) &&
            dy < static_cast<uint32_t>(visibility_height(fog->sprite))) {
            return fog;
        }
    }
    return nullptr;
}

FogThingy* find_fog_thingy_of_sprite(int sprite_id, int32_t x, int32_t y, int width, int height) {
    for (FogThingy* fog = fog_thingy_table.active_list.head; fog != nullptr; fog = fog->next) {
        const int type = fog->hit_points & 0xFFFF;
        if (fog->sprite == nullptr || fog->sprite->sprite_id != sprite_id || unit_type_not_remembered(type)) {
            continue;
        }
        // The same one-comparison test, with the caller's size giving both edge and reach: width
        // 64 around a sprite at 100 accepts x from 69 to 132.
        const uint32_t dx = static_cast<uint32_t>(sprite_pos_x(fog->sprite) + width / 2 - x);
        const uint32_t dy = static_cast<uint32_t>(sprite_pos_y(fog->sprite) + height / 2 - y);
        if (dx < static_cast<uint32_t>(width) && dy < static_cast<uint32_t>(height)) {
            return fog;
        }
    }
    return nullptr;
}

// Returns the first match in active-list order, which need not be the nearest. The type is derived
// from the sprite id, not from the record's stored unit type, and is written out only on a match.
FogThingy* find_fog_resource_near_tile(int column, int row, int distance, int* unit_type) {
    for (FogThingy* fog = fog_thingy_table.active_list.head; fog != nullptr; fog = fog->next) {
        if (fog->sprite == nullptr) {
            continue;
        }
        const int id   = fog->sprite->sprite_id;
        int       type = -1;
        if (id == 178 || id == 204 || id == 263 || id == 275) {
            type = 188;
        } else if (id >= 279 && id <= 281) {
            // The three mineral sprites map in order, so 280 gives 177.
            type = 176 + (id - 279);
        } else {
            continue;
        }
        const UnitPlacementBox box = unit_placement_box(type);
        const TileRect         r =
            box_in_tiles(sprite_pos_x(fog->sprite), sprite_pos_y(fog->sprite), box.width, box.height);
        // The footprint is widened by the distance on every side, and the unsigned comparison
        // rejects both ends. With left 10, 4 columns and distance 3, columns 7 to 16 match: 16
        // gives 9, below 10, while 6 wraps round.
        if (static_cast<uint32_t>(column + distance - r.left) <
                static_cast<uint32_t>(2 * distance + r.columns) &&
            static_cast<uint32_t>(row + distance - r.top) < static_cast<uint32_t>(2 * distance + r.rows)) {
            if (unit_type != nullptr) {
                *unit_type = type;
            }
            return fog;
        }
    }
    return nullptr;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&thingy_table, sizeof thingy_table) &&
    register_state_region(&fog_thingy_table, sizeof fog_thingy_table);

}  // namespace
