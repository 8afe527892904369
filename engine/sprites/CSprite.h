// Sprites: drawable things at a map position, each owning a list of images.
//
// Units, bullets, flingies and thingies each own one sprite. A sprite sits in the list of its map row (one
// row per 32 pixels of height) so that drawing and screen upkeep touch only the rows in view. The draw order
// is a key of elevation, row position, the subunit flag and finally the record's own table index: never an
// address, so every copy of a game draws (and hit-tests) in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sprites/CImage.h"
#include "world/map_state.h"

struct CUnit;

enum SpriteFlags : uint8_t {
    kSpriteSelectionCircle = 0x01,
    kSpriteTeamCircleMask  = 0x06,
    kSpriteBars            = 0x08,
    kSpriteSubunit         = 0x10,
    kSpriteHidden          = 0x20,
    kSpriteBurrowed        = 0x40,
    kSpriteUninterruptible = 0x80,
};

// A record is one cache line and starts on one, so a unit step's look at its sprite costs one fetch.
struct alignas(64) CSprite {
    CSprite* prev;
    CSprite* next;
    uint16_t sprite_id;
    uint8_t  player;
    uint8_t  selection_index;
    uint8_t  visibility;
    uint8_t  elevation;
    uint8_t  flags;
    uint8_t  selection_timer;
    int32_t  index;
    uint8_t  width;
    uint8_t  height;
    int32_t  x;
    int32_t  y;
    CImage*  primary;
    CImage*  first_image;
    CImage*  last_image;
};
static_assert(sizeof(CSprite) == 64);

inline constexpr int kClassicSpriteCount    = 517;
inline constexpr int kSpriteRoom            = 8192;  // rows mods may add, up to the sprite count
inline constexpr int kSpriteDatSelectedBase = 130;   // the selection columns start at this sprite id
inline constexpr int kSpriteSelectedRows    = kClassicSpriteCount - kSpriteDatSelectedBase;
inline constexpr int kMaxMapRows            = 1024;

// sprites.dat; the columns over every row have room for mods' rows, the selection columns hold the classic
// rows only.
struct SpritesDat {
    uint16_t image[kSpriteRoom];
    uint8_t  health_bar[kSpriteSelectedRows];
    uint8_t  unknown[kSpriteRoom];
    uint8_t  visible[kSpriteRoom];
    uint8_t  selection_circle[kSpriteSelectedRows];
    uint8_t  selection_offset[kSpriteSelectedRows];
};

inline constexpr size_t kSpritesDatSize = kClassicSpriteCount * (2 + 1 + 1) + kSpriteSelectedRows * 3;

extern SpritesDat sprites_dat;
extern int        sprite_count;  // 517 without mods

// sprite_rows: the rows of the table's columns over every row that hold values (a mod's rows included).
inline int sprite_rows() {
    return sprite_count < kSpriteRoom ? sprite_count : kSpriteRoom;
}

// read_sprites_dat: the columns of sprites.dat; false (and nothing changed) unless it has its exact size.
bool read_sprites_dat(const uint8_t* bytes, size_t size);
// The columns of sprites.dat in file order, and their count (WideDatColumn, units/record/UnitsDat.h); the
// three columns of selected sprites cover rows 130 to 516 and start at their arrays' first element.
struct WideDatColumn;
const WideDatColumn* sprites_dat_columns(size_t* count);

struct SpriteList {
    CSprite* head;
    CSprite* tail;
};

// reset_sprites: empties the sprite table (sized by engine_capacities.sprites) and the row lists, gives each
// record its index and builds the free list (records handed out as 0, n - 1, ..., 1).
void reset_sprites();
// load_sprites_dat: "arr\sprites.dat" read, then reset_sprites; false with "cannot load arr\sprites.dat" or
// "arr\sprites.dat is damaged" (the table is then not reset).
bool load_sprites_dat(GameFileReader read, void* context, std::string* error);

// sprite_row_of: the map row (0 .. the map's last, at most kMaxMapRows - 1) whose list holds a sprite at y.
// Inline: the state check asks it for every unit of every turn.
inline int sprite_row_of(int y) {
    int row  = y < 0 ? 0 : y / 32;
    int last = map_size.height_tiles - 1;
    if (last > kMaxMapRows - 1) {
        last = kMaxMapRows - 1;
    }
    if (row > last) {
        row = last;
    }
    return row < 0 ? 0 : row;
}

int        sprite_free_count();
CSprite*   create_sprite(int sprite_id, int x, int y, int player);
void       sprite_free(CSprite* sprite);
void       sprite_move(CSprite* sprite, int x, int y);
SpriteList sprite_row(int row);
CSprite*   sprite_from_index(int index);  // 1-based
int        sprite_index(const CSprite* sprite);

inline int sprite_index(const CSprite* sprite) {
    return sprite == nullptr ? 0 : sprite->index + 1;
}

// SpriteRecords: whether a sprite is the table's record of its own number (sprite_from_index of its
// sprite_index is itself), inline, for a walk that asks it of many while the table is neither grown nor
// released (sprite_records() takes the table as it stands).
struct SpriteRecords {
    const CSprite* first = nullptr;
    size_t         count = 0;

    bool holds(const CSprite* sprite) const {
        const int index = sprite_index(sprite);
        return index > 0 && static_cast<size_t>(index) <= count && first + (index - 1) == sprite;
    }
};
SpriteRecords sprite_records();

void sprite_set_player(CSprite* sprite, int player);
void sprite_set_visibility(CSprite* sprite, uint8_t bits);
void sprite_set_direction(CSprite* sprite, int direction);
void sprite_set_flip(CSprite* sprite, bool flipped);
void sprite_set_facing(CSprite* sprite, int facing);
void sprite_play_animation(CSprite* sprite, int animation, bool force);
// sprite_step_images: one frame of every image's update routine and script. Returns false when the sprite
// lost its last image and went back to the free list.
bool sprite_step_images(CSprite* sprite);
void sprite_return_to_idle(CSprite* sprite);
void sprite_set_image(CSprite* sprite, int image_id, int facing);
// sprite_copy: the copy a remembered building shows under the fog, made in the remembered room (its own
// sprite records, row lists and image pool), never in the game's tables.
CSprite* sprite_copy(const CSprite* sprite);
// sprite_is_remembered: the sprite is one of the remembered room's.
bool sprite_is_remembered(const CSprite* sprite);
// sprite_lend_to_table: for a save, whose tables name remembered buildings among the game's sprites: the
// copy moved whole into the game's tables, its records taken at the tails of their free lists (the end the
// game reaches last); null, and nothing moved, when they are short or it is no remembered sprite.
CSprite* sprite_lend_to_table(CSprite* copy);
// sprite_take_back_from_table: the reverse, after the save or a load: the sprite moved back into the
// remembered room and its records given back to the tails in the reverse order of the lending, so that
// lending buildings in table order and taking them back in the reverse order leaves the game's free lists
// as they were. Null when the room is short: the records still go back and the building is not remembered.
CSprite* sprite_take_back_from_table(CSprite* lent);

CImage* sprite_add_image(CSprite* sprite, int image_id, int x, int y, int direction);
CImage* sprite_add_image_above_primary(CSprite* sprite, int image_id, int x, int y, int direction);
CImage* sprite_add_image_below_primary(CSprite* sprite, int image_id, int x, int y, int direction);
CImage* sprite_find_image(const CSprite* sprite, int low, int high);

// Image list links; the first image (head) is drawn last, on top.
void sprite_link_image_head(CSprite* sprite, CImage* image);
void sprite_link_image_before(CSprite* sprite, CImage* image, CImage* before);  // towards the head
void sprite_link_image_after(CSprite* sprite, CImage* image, CImage* after);    // towards the tail
void sprite_unlink_image(CSprite* sprite, CImage* image);

bool sprite_hit_test(const CSprite* sprite, int x, int y);
bool sprite_rect_contains(const CSprite* sprite, int x, int y);
void sprite_redraw_all(CSprite* sprite);
// sprite_redraw_for_viewers: a sprite the viewer now sees has its images drawn again; one he no longer sees
// has the screen under its images redrawn.
void sprite_redraw_for_viewers(CSprite* sprite, bool seen);
void sprite_update_screen_positions(CSprite* sprite);
int  sprite_damage_point_count(const CSprite* sprite);

// Selection marks and feedback images from the fixed pools.
void sprite_show_selection_circle(CSprite* sprite, int colour);
void sprite_hide_selection_circle(CSprite* sprite);
void sprite_team_circle_add(CSprite* sprite, int colour);
void sprite_team_circle_remove(CSprite* sprite);
void sprite_team_circle_clear(CSprite* sprite);
void sprite_add_damage_fire(CSprite* sprite);
void sprite_remove_damage_fire(CSprite* sprite);
// Bars: a bar-pool image on top whose one-frame picture is the bar's size; its colouring is the unit.
void sprite_show_bars(CSprite* sprite, CUnit* unit, int selection_index, int circle_colour);
void sprite_hide_bars(CSprite* sprite);
// Placement feedback: a ghost image drawing another image's picture, and a box of the type's placement box.
void sprite_attach_ghost(CSprite* sprite, int image_id, int x, int y, int unit_type);
void sprite_detach_ghost(CSprite* sprite);
void release_ghost_pools();
void sprite_shield_flash(CSprite* sprite, int direction);
// Dust thingies at the primary image's landing or lift-off dust points.
void    sprite_landing_dust(CSprite* sprite);
void    sprite_liftoff_dust(CSprite* sprite);
CImage* sprite_hide_overlay_marker(CSprite* sprite);
CImage* sprite_show_overlay_marker(CSprite* sprite);
void    sprite_change_id(CSprite* sprite, int sprite_id);
// sprite_visibility_width / _height: the stored size, or the primary picture's own when that is 256 or more
// in extended games (the stored byte holds at most 255).
int  sprite_visibility_width(const CSprite* sprite);
int  sprite_visibility_height(const CSprite* sprite);
void sprite_update_rows_screen_positions(int first_row, int last_row);

// Cloak states of a sprite's images (draw functions 0 and 2..7).
void sprite_hide_uncloakable(CSprite* sprite);
void sprite_show_uncloakable(CSprite* sprite);
void sprite_begin_cloak(CSprite* sprite, int kind, uint16_t value_bytes);
void sprite_cloak_settle(CSprite* sprite);
void sprite_cloak_restart(CSprite* sprite);
void sprite_cloak_shift_off(CSprite* sprite);
void sprite_cloak_shift_on(CSprite* sprite);
void sprite_uncloak(CSprite* sprite);
void sprite_tint(CSprite* sprite, int colour);
void sprite_set_shadow_offset(CSprite* sprite, int y);
void sprite_freeze_shadow(CSprite* sprite);
void sprite_thaw_shadow(CSprite* sprite);

// The draw order.
uint64_t draw_order_key(const CSprite* sprite, bool extended);
void     draw_order_clear();
void     draw_order_push(CSprite* sprite);
// sprite_seen_by_viewer: the local player's vision sees the sprite (while a replay plays, the viewers' or,
// revealing all, any neutral one's).
bool sprite_seen_by_viewer(const CSprite* sprite);
// collect_visible_sprites: the sprites of the rows that the local player's vision sees (while a replay plays,
// the viewers'), into the heap.
void        collect_visible_sprites(int first_row, int last_row);
CSprite*    draw_order_sorted();
CSprite*    draw_order_next();
extern bool draw_order_extended;  // 64-bit keys (more than 8 players or a map over 256 tiles)

// The visibility digest that the network layer compares between players: sprites of marked ids XOR their
// visibility into the byte of their row (row AND 255) while they are collected for drawing.
void mark_digest_sprite(int sprite_id);
void clear_digest_marks();
void request_visibility_digest();
struct VisibilityDigest {
    uint8_t rows[256];
    uint8_t digest;  // the low byte of the 32-bit fold of the 14 rows from the first row
    int32_t first_row;
};
// read_visibility_digest: false until a requested digest has been computed by collect_visible_sprites.
bool read_visibility_digest(VisibilityDigest* out);

// remove_selection_marks: before a saved game is written: every sprite's bars, selection and team circles.
void remove_selection_marks();

// image_draw: the image's frame through its render routine; a frame past the picture's count is reported
// and not drawn.
void image_draw(CImage* image);
// sprite_draw: the images from the tail (bottom) to the head (top), skipping hidden ones, each drawn when it
// is marked for redraw and the image filter lets it. Bar images are handed to the deferred list instead.
void sprite_draw(CSprite* sprite);
// draw_all_sprites: every collected sprite in draw order, then the deferred bars (at most 255).
void draw_all_sprites();

// --- the sprite table in saved games (saved_objects.cpp)
// ----------------------------------------------------

int sprite_table_capacity();
// sprite_table_room, sprite_free_ends, sprite_table_add_free: as the image table's (CImage.h); a new record
// carries its own index.
int        sprite_table_room();
SpriteList sprite_free_ends();
CSprite*   sprite_table_add_free();
// sprite_table_clear: every record zeroed (keeping its index), the free list and every row list emptied.
void sprite_table_clear();
// sprite_rebuild_free_list: the free list in table order from the sprites without a first image.
void sprite_rebuild_free_list();
// note_sprite_written, sprite_untouched_span, sprite_as_reset, find_untouched_sprites: as the image table's
// (CImage.h).
void          note_sprite_written(const CSprite* sprite);
UntouchedSpan sprite_untouched_span();
bool          sprite_as_reset(int32_t i);
void          find_untouched_sprites();
// sprite_free_order / restore_sprite_free_order: the free list as 0-based table indexes from its head, and
// the free list relinked in such an order (saved games: the order decides which record a new sprite takes).
// The restore refuses, changing nothing, an index past the table, twice or of a record in use.
std::vector<uint32_t> sprite_free_order();
bool                  restore_sprite_free_order(const std::vector<uint32_t>& order);
// sprite_row_lists: the heads and tails of all kMaxMapRows row lists.
SpriteList* sprite_row_lists();
