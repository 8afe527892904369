/*
 * Keeps the sprites of the running game: it hands out their records, files each one under its map
 * row, holds their image lists and draws them back to front. create_sprite takes a record from the
 * free list, gives it its first image and links it into a row; sprite_free and sprite_step_images
 * send it back. Each frame collect_visible_sprites must fill the draw heap before draw_all_sprites
 * empties it. Remembered sprites have a record room, free list and row lists of their own, and
 * rows_of and free_list_of choose between the two sets by the record's address. The order of both
 * free lists decides which record comes next, so it must be kept exactly.
 */
#include "sprites/CSprite.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/engine_capacities.h"
#include "base/game_random.h"
#include "base/gamedata.h"
#include "base/local_player.h"
#include "base/screen.h"
#include "base/state_regions.h"
#include "port/svc/svc_presenter.h"
#include "sprites/image_filter.h"
#include "sprites/iscript.h"
#include "sprites/iscript_events.h"
#include "sprites/looked_sprites.h"
#include "sprites/sprite_draw_calls.h"
#include "sprites/sprite_draw_events.h"
#include "sprites/sprite_vision_events.h"
#include "sprites/unit_links.h"
#include "world/map_state.h"

SpritesDat sprites_dat         = {};
int        sprite_count        = kClassicSpriteCount;
// Chooses the wide sort key of draw_order_key, the visibility mask events and the real picture
// size in sprite_visibility_width. Keys of the two widths do not compare with each other, so it
// must not change while the heap holds entries.
bool       draw_order_extended = false;

namespace {

// Circle ids are runs of ten: a row's selection_circle value is added to 561 or 571, and the
// searches look at 561..570 and 571..580. A value above 9 would attach a circle that the hide
// functions cannot find again.
constexpr int     kSelectionCircleImage = 561;
constexpr int     kTeamCircleImage      = 571;
// Small fire takes ids 450..471 and large fire 472..493, one per damage point. The offset in the
// run is the point itself, so small fire 455 is point 5 and grows into large fire 477.
constexpr int     kDamageFireImage      = 450;
constexpr int     kDamageFireLarge      = 472;
constexpr int     kDamagePoints         = 22;
constexpr uint8_t kRandomDamageFire     = 8;

std::vector<CSprite> sprite_table;
SpriteList           sprite_free_list = {};
// Records untouched.begin .. untouched.end - 1 of the table hold what reset_sprites left in them, untouched
// since: the free list hands out record 0, then from the top down, and the remembered buildings take theirs
// from the tail, 1 up; so a game writes a few records at the ends and the next reset sets again only those.
// Every list operation on the table's records and every record asked by number cut it (note_sprite_written).
UntouchedSpan sprite_untouched = {};
// The table's size at the last reset: a table grown since, or asked of another size, is set whole.
int32_t sprite_reset_size = -1;

// Live sprites of the game's table, one list per map row. A sprite has a single prev/next pair, so
// it is either in one of these lists or in the free list, never in both.
SpriteList rows[kMaxMapRows];

// Remembered buildings are one copy's view alone: what its player last saw of a building now under the fog.
// Their sprites live in a room of their own, one record per remembered-building record, with row lists of
// their own, so that making or dropping one never changes which record the game's next sprite takes, what
// the game's row lists hold, or whether the game's table runs short: every copy of a game hands out the
// same sprites whichever seat it shows. The room's indexes start past the most the game's table can grow
// to, so that no lookup by index takes a remembered sprite for one of the game's.
std::vector<CSprite> remembered_room;
SpriteList           remembered_free_list = {};
SpriteList           remembered_rows[kMaxMapRows];
int32_t              remembered_first_index = 0;
// The room's records untouched since reset_remembered_room, as the table's span; its size and first index at
// that reset (a room of another size, or numbered from elsewhere, is set whole).
UntouchedSpan remembered_untouched   = {};
int32_t       remembered_reset_size  = -1;
int32_t       remembered_reset_first = -1;

// The pointer is offered to both spans, so the list functions need not know which room a record
// lives in. They pass the neighbours as well, null ones included, because relinking rewrites a
// neighbour's prev or next and it then no longer holds the reset's bytes.
void note_table_sprite(const CSprite* sprite) {
    note_span_pointer(sprite_untouched, sprite_table.data(), static_cast<int64_t>(sprite_table.size()),
                      sprite);
    note_span_pointer(remembered_untouched, remembered_room.data(),
                      static_cast<int64_t>(remembered_room.size()), sprite);
}

// Membership is read from the record's address, not from its index, so it also holds for a free
// record. A room that has been assigned anew makes older pointers into it meaningless.
bool in_remembered_room(const CSprite* sprite) {
    return !remembered_room.empty() && sprite >= remembered_room.data() &&
           sprite < remembered_room.data() + remembered_room.size();
}

SpriteList* rows_of(const CSprite* sprite) {
    return in_remembered_room(sprite) ? remembered_rows : rows;
}

SpriteList& free_list_of(const CSprite* sprite) {
    return in_remembered_room(sprite) ? remembered_free_list : sprite_free_list;
}

// Puts the sprite second, not first: with A, B in the list, adding X gives A, X, B. On a free list
// the next two sprites taken are then A and X. An empty list gets X as both head and tail.
// Whatever prev and next the sprite held are overwritten, so it must be out of its old list before
// the call.
void list_push_behind_head(SpriteList& list, CSprite* sprite) {
    note_table_sprite(sprite);
    note_table_sprite(list.head);
    if (list.head != nullptr) {
        note_table_sprite(list.head->next);
    }
    if (list.head == nullptr) {
        sprite->prev = sprite->next = nullptr;
        list.head = list.tail = sprite;
        return;
    }
    sprite->prev = list.head;
    sprite->next = list.head->next;
    if (list.head->next != nullptr) {
        list.head->next->prev = sprite;
    } else {
        list.tail = sprite;
    }
    list.head->next = sprite;
}

// Appends at the end that list_take_head reaches last. Together with list_take_tail it undoes
// itself: a record taken from the tail and pushed back there leaves the list in its old order.
void list_push_tail(SpriteList& list, CSprite* sprite) {
    note_table_sprite(sprite);
    note_table_sprite(list.tail);
    sprite->next = nullptr;
    sprite->prev = list.tail;
    if (list.tail != nullptr) {
        list.tail->next = sprite;
    } else {
        list.head = sprite;
    }
    list.tail = sprite;
}

// The list must be the one that holds the sprite. For a first or last member its head or tail is
// rewritten, so naming another row's list would leave the true one pointing at a removed record.
void list_unlink(SpriteList& list, CSprite* sprite) {
    note_table_sprite(sprite);
    note_table_sprite(sprite->prev);
    note_table_sprite(sprite->next);
    if (sprite->prev != nullptr) {
        sprite->prev->next = sprite->next;
    } else {
        list.head = sprite->next;
    }
    if (sprite->next != nullptr) {
        sprite->next->prev = sprite->prev;
    } else {
        list.tail = sprite->prev;
    }
    // Cleared links matter to the code that follows: a sprite out of all lists has no neighbours
    // that a later unlink could write to.
    sprite->prev = sprite->next = nullptr;
}

CSprite* list_take_head(SpriteList& list) {
    CSprite* sprite = list.head;
    if (sprite != nullptr) {
        list_unlink(list, sprite);
    }
    return sprite;
}

CSprite* list_take_tail(SpriteList& list) {
    CSprite* sprite = list.tail;
    if (sprite != nullptr) {
        list_unlink(list, sprite);
    }
    return sprite;
}

// Must run after reset_sprites has reserved the table, because the indexes start at the table's
// capacity. With a capacity of 10000 the room's records carry 10000, 10001 and so on, and
// sprite_from_index can never reach them.
void reset_remembered_room() {
    const int32_t n     = std::max(engine_capacities.thingies, 0);
    const int32_t first = static_cast<int32_t>(sprite_table.capacity());
    // The same room again: inside its untouched span the records hold the reset's already.
    const bool same = remembered_reset_size == n && remembered_reset_first == first &&
                      static_cast<int32_t>(remembered_room.size()) == n;
    if (!same) {
        remembered_room.assign(static_cast<size_t>(n), CSprite{});
    }
    CSprite* const records = remembered_room.data();
    // Sets only the records outside the untouched span when the room is the same as at the last
    // reset, and all of them otherwise. The span is empty in the second case, so no record
    // escapes.
    set_outside_span(n, same ? remembered_untouched : UntouchedSpan{}, [records, n, first](int32_t i) {
        CSprite& r = records[i];
        r          = CSprite{};
        r.index    = first + i;
        r.prev     = const_cast<CSprite*>(reset_link_prev<CSprite>(records, n, i));
        r.next     = const_cast<CSprite*>(reset_link_next<CSprite>(records, n, i));
    });
    // The reset order is record 0, then n - 1 down to 1, so the tail is record 1: five records run
    // 0, 4, 3, 2, 1. A single record is head and tail at once, and an empty room has neither.
    remembered_free_list   = n > 0 ? SpriteList{&records[0], &records[n > 1 ? 1 : 0]} : SpriteList{};
    remembered_first_index = first;
    // Record 0 stays outside the span even right after a reset, so it is set again each time.
    remembered_untouched   = {1, n};
    remembered_reset_size  = n;
    remembered_reset_first = first;
    for (SpriteList& row : remembered_rows) {
        row = {};
    }
}

// The selection columns cover only the upper classic ids, counted from kSpriteDatSelectedBase,
// which is column 0. Ids below it and ids that mods add give -1, and callers then attach no circle
// or bars.
int selected_column(int sprite_id) {
    return sprite_id >= kSpriteDatSelectedBase && sprite_id < kClassicSpriteCount
               ? sprite_id - kSpriteDatSelectedBase
               : -1;
}

// Fills a record that has already been taken off the free list. False means the position is off
// the map or no image record was left. The caller must then give back the images and the record,
// and the sprite is not yet in any row.
bool sprite_init(CSprite* sprite, int sprite_id, int x, int y, int player) {
    uint32_t mask = engine_capacities.position_mask;
    // Both sides are cut to position_mask and compared unsigned. On a map 2048 pixels wide, under
    // a mask that keeps those bits, x = 2047 passes and x = 2048 is refused. The test runs before
    // the record is wiped or an image taken, so a refusal here leaves nothing to undo.
    if ((static_cast<uint32_t>(x) & mask) >= (static_cast<uint32_t>(map_size.width_pixels) & mask) ||
        (static_cast<uint32_t>(y) & mask) >= (static_cast<uint32_t>(map_size.height_pixels) & mask)) {
        return false;
    }
    // The index is the record's fixed place in its table and has to outlive the wipe, which clears
    // everything else, links included.
    int32_t index      = sprite->index;
    *sprite            = CSprite{};
    sprite->index      = index;
    sprite->player     = static_cast<uint8_t>(player);
    sprite->sprite_id  = static_cast<uint16_t>(sprite_id);
    sprite->elevation  = 4;
    sprite->x          = x;
    sprite->y          = y;
    sprite->visibility = 0xFF;
    bool visible       = sprite_id >= sprite_rows() || sprites_dat.visible[sprite_id] != 0;
    if (!visible) {
        sprite->flags |= kSpriteHidden;
        sprite->visibility = 0;
    }
    // Only extended games keep the 128-bit mask beside the classic 8 bits.
    if (draw_order_extended) {
        sprite_visibility_reset.raise({sprite, visible});
    }
    CImage* image = alloc_image();
    if (image == nullptr) {
        return false;
    }
    // Linked and named primary before its script runs: add_image_at makes an image primary when
    // the sprite has none, so one added during setup would otherwise take the role.
    sprite_link_image_head(sprite, image);
    sprite->primary = image;
    image_init(image, sprite_id < sprite_rows() ? sprites_dat.image[sprite_id] : 0, sprite, 0, 0);
    image_setup(image);
    // The "Init" script played by image_setup may already have removed the image, and
    // sprite_unlink_image then cleared primary. In that case the local pointer must not be used,
    // yet the sprite itself still counts as made.
    if (sprite->primary != nullptr) {
        image_set_direction(image, 0);
        if (image->grp != nullptr) {
            // The record keeps one byte per side, so a picture 300 pixels wide is stored as 255.
            // sprite_visibility_width goes back to the picture for the real size in extended
            // games.
            sprite->width  = static_cast<uint8_t>(image->grp->width < 255 ? image->grp->width : 255);
            sprite->height = static_cast<uint8_t>(image->grp->height < 255 ? image->grp->height : 255);
        }
    }
    return true;
}

// Ends because image_free takes the image out of the sprite's list, so first_image moves on with
// every turn. A free record's list is empty and passes straight through.
void free_all_images(CSprite* sprite) {
    while (sprite->first_image != nullptr) {
        image_free(sprite->first_image);
    }
}

// Attaches a selection-pool image at the tail, but in front of a shadow there.
CImage* attach_selection_image(CSprite* sprite, int image_id, int colour) {
    int column = selected_column(sprite->sprite_id);
    if (column < 0) {
        return nullptr;
    }
    CImage* image = alloc_pool_image(kPoolSelection);
    if (image == nullptr) {
        return nullptr;
    }
    CImage* tail = sprite->last_image;
    // Draw function 10 at the tail is the shadow. Images are drawn from tail to head, so the
    // circle goes over the shadow and under the sprite's other images, and the shadow stays last,
    // where sprite_set_shadow_offset expects it.
    if (tail != nullptr && tail->draw_function == 10) {
        sprite_link_image_before(sprite, image, tail);
    } else if (tail != nullptr) {
        sprite_link_image_after(sprite, image, tail);
    } else {
        sprite_link_image_head(sprite, image);
    }
    image_init(image, image_id, sprite, 0, sprites_dat.selection_offset[column]);
    image_set_draw_function(image, 13);
    // The colour is written after the draw function, since setting a draw function is not relied
    // on to leave colouring alone; set_draw_function_keeping guards against the same thing.
    image->colouring = static_cast<uint64_t>(colour);
    image_update_screen_position(image);
    image_reset_script(image);
    image_play_animation(image, kAnimationInit);
    return image;
}

// Searches an inclusive id range from the bottom of the sprite upwards. Circles are attached at
// the tail or just in front of the shadow, so they are met early.
CImage* find_from_tail(const CSprite* sprite, int low, int high) {
    for (CImage* image = sprite->last_image; image != nullptr; image = image->prev) {
        if (image->image_id >= low && image->image_id <= high) {
            return image;
        }
    }
    return nullptr;
}

bool point_unused(OverlayPoint p) {
    return p.x == kUnusedOverlayPoint && p.y == kUnusedOverlayPoint;
}

// For a change of draw function in the middle of an effect: the value in colouring carries over,
// so the new function goes on from where the old one stood.
void set_draw_function_keeping(CImage* image, int draw_function) {
    uint64_t colouring = image->colouring;
    image_set_draw_function(image, draw_function);
    image->colouring = colouring;
}

template <typename Change>
void for_each_image(CSprite* sprite, Change change) {
    for (CImage* image = sprite->first_image; image != nullptr;) {
        CImage* next = image->next;
        change(image);
        image = next;
    }
}

// The key is computed once, at the push. A sprite that moves or changes elevation before the draw
// keeps the place it had when it was collected.
struct HeapEntry {
    uint64_t key;
    CSprite* sprite;
};
// Slot 0 is never used, so a size of 1 means empty, the parent of slot i is i / 2 and its children
// are 2i and 2i + 1.
std::vector<HeapEntry> heap(1);  // 1-based

// One flag per sprite id that takes part in the digest. A request is answered by the next
// collect_visible_sprites, which turns digest_requested into digest_ready; until then
// read_visibility_digest returns false.
bool                   digest_marks[kClassicSpriteCount + 1024] = {};
bool                   digest_requested                         = false;
bool                   digest_ready                             = false;
VisibilityDigest       digest_result                            = {};
// Holds the drained heap, largest key first; sorted_at is how many entries are still to be handed
// out, counted down from the end.
std::vector<HeapEntry> sorted;
size_t                 sorted_at = 0;

}  // namespace

bool read_sprites_dat(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size != kSpritesDatSize) {
        return false;
    }
    // Read into a table of its own, zeroed first, and then copied over whole: the rows beyond the
    // classic ones become zero, so rows that a mod adds have to be put in after this call.
    SpritesDat read{};
    size_t     at     = 0;
    auto       column = [&](void* into, size_t bytes_wide) {
        std::memcpy(into, bytes + at, bytes_wide);
        at += bytes_wide;
    };
    // The columns follow one another without gaps, so their order and widths here are the file
    // format. Swapping two would still pass the size test and misread everything behind them.
    column(read.image, kClassicSpriteCount * sizeof read.image[0]);
    column(read.health_bar, sizeof read.health_bar);
    column(read.unknown, kClassicSpriteCount);
    column(read.visible, kClassicSpriteCount);
    column(read.selection_circle, sizeof read.selection_circle);
    column(read.selection_offset, sizeof read.selection_offset);
    sprites_dat = read;
    return true;
}

const WideDatColumn* sprites_dat_columns(size_t* count) {
    constexpr uint32_t         n         = kClassicSpriteCount;
    constexpr uint32_t         selected  = kSpriteSelectedRows;
    // The pointers lead into sprites_dat itself, which is assigned to but never moved, so the
    // static list stays valid after a reload. Its order has to match the one in read_sprites_dat.
    static const WideDatColumn columns[] = {
        {sprites_dat.image, 2, 2, n, 0},
        {sprites_dat.health_bar, 1, 1, selected, 0},
        {sprites_dat.unknown, 1, 1, n, 0},
        {sprites_dat.visible, 1, 1, n, 0},
        {sprites_dat.selection_circle, 1, 1, selected, 0},
        {sprites_dat.selection_offset, 1, 1, selected, 0},
    };
    *count = sizeof columns / sizeof columns[0];
    return columns;
}

bool load_sprites_dat(GameFileReader read, void* context, std::string* error) {
    std::vector<uint8_t> file;
    if (read == nullptr || !read("arr\\sprites.dat", &file, context)) {
        if (error != nullptr) {
            *error = "cannot load arr\\sprites.dat";
        }
        return false;
    }
    if (!read_sprites_dat(file.data(), file.size())) {
        if (error != nullptr) {
            *error = "arr\\sprites.dat is damaged";
        }
        return false;
    }
    // The sprite table is emptied as part of a successful load; on either failure both the data
    // and the table stay as they were.
    reset_sprites();
    return true;
}

// Empties the game's table, the remembered room, all rows and the draw heap. Images are not freed
// here, so sprites still alive lose theirs without their records going back; the image table needs
// its own reset beside this one.
void reset_sprites() {
    // The room is reserved at once, so that records added within the game never move the others.
    const int32_t n = std::max(engine_capacities.sprites, 0);
    // Reserving takes place before data() is read, since it can move the storage. The lambda below
    // and every link between records hold addresses in it.
    sprite_table.reserve(static_cast<size_t>(n) * kTableRoomFactor);
    CSprite* const records = sprite_table.data();
    auto           set_one = [records, n](int32_t i) {
        CSprite& r = records[i];
        r          = CSprite{};
        r.index    = i;
        r.prev     = const_cast<CSprite*>(reset_link_prev<CSprite>(records, n, i));
        r.next     = const_cast<CSprite*>(reset_link_next<CSprite>(records, n, i));
    };
    // The same table again: inside its untouched span the records hold the reset's already.
    if (sprite_reset_size == n && static_cast<int32_t>(sprite_table.size()) == n) {
        set_outside_span(n, sprite_untouched, set_one);
    } else {
        sprite_table.assign(static_cast<size_t>(n), CSprite{});
        set_outside_span(n, UntouchedSpan{}, set_one);
    }
    // Same order as in the room: record 0 at the head, record 1 at the tail. Games take from the
    // head, while sprite_lend_to_table borrows from the tail.
    sprite_free_list  = n > 0 ? SpriteList{&records[0], &records[n > 1 ? 1 : 0]} : SpriteList{};
    sprite_untouched  = {1, n};
    sprite_reset_size = n;
    for (SpriteList& row : rows) {
        row = {};
    }
    // Comes after the reserve above, because the room numbers its records from the table's
    // capacity.
    reset_remembered_room();
    draw_order_clear();
}

int sprite_free_count() {
    int count = 0;
    for (CSprite* s = sprite_free_list.head; s != nullptr; s = s->next) {
        ++count;
    }
    return count;
}

SpriteList sprite_row(int row) {
    return row >= 0 && row < kMaxMapRows ? rows[row] : SpriteList{};
}

// Returns null for an unknown id, an empty free list, a position off the map or a lack of image
// records. Classic ids are accepted whatever sprite_count says; higher ones must lie below it.
CSprite* create_sprite(int sprite_id, int x, int y, int player) {
    if (sprite_id < 0 || (sprite_id >= kClassicSpriteCount && sprite_id >= sprite_count)) {
        return nullptr;
    }
    CSprite* sprite = list_take_head(sprite_free_list);
    if (sprite == nullptr) {
        return nullptr;
    }
    int nx = normalise_coordinate(x);
    int ny = normalise_coordinate(y);
    if (!sprite_init(sprite, sprite_id, nx, ny, player)) {
        free_all_images(sprite);
        // A refused sprite still changes the order. With A, B, C free, A is taken and comes back
        // behind the new head, which gives B, A, C. Copies of a game that are to stay alike must
        // therefore make the same attempts, failed ones included.
        list_push_behind_head(sprite_free_list, sprite);
        return nullptr;
    }
    // The row comes from the normalised y, the same value that sprite_init stored, so that
    // sprite_free and sprite_move find the sprite in the same list later.
    list_push_behind_head(rows[sprite_row_of(ny)], sprite);
    return sprite;
}

// Works for both kinds of sprite. The row is worked out from the stored y, so y must not be
// changed except through sprite_move, or the unlink would hit the wrong list.
void sprite_free(CSprite* sprite) {
    free_all_images(sprite);
    list_unlink(rows_of(sprite)[sprite_row_of(normalise_coordinate(sprite->y))], sprite);
    list_push_behind_head(free_list_of(sprite), sprite);
}

// Compares normalised positions, so a call that names the same place marks nothing for redraw. The
// images keep their old screen positions for now; sprite_update_screen_positions moves them later
// and uses the redraw mark set here.
void sprite_move(CSprite* sprite, int x, int y) {
    int nx = normalise_coordinate(x);
    int ny = normalise_coordinate(y);
    if (nx == normalise_coordinate(sprite->x) && ny == normalise_coordinate(sprite->y)) {
        return;
    }
    // The old row has to be read before y is overwritten, since it is the only record of which
    // list holds the sprite.
    int old_row = sprite_row_of(normalise_coordinate(sprite->y));
    int new_row = sprite_row_of(ny);
    sprite->x   = nx;
    sprite->y   = ny;
    if (old_row != new_row) {
        SpriteList* lists = rows_of(sprite);
        list_unlink(lists[old_row], sprite);
        list_push_behind_head(lists[new_row], sprite);
    }
    sprite_redraw_all(sprite);
}

// Takes 1-based numbers: 1 is record 0, and 0 means no sprite. The answer may be a free record, as
// the free list is not looked at.
CSprite* sprite_from_index(int index) {
    if (index <= 0 || index > static_cast<int>(sprite_table.size())) {
        return nullptr;
    }
    // The caller may write the record, a free one too (a load): it no longer counts as the reset left it.
    note_table_sprite(&sprite_table[static_cast<size_t>(index - 1)]);
    return &sprite_table[static_cast<size_t>(index - 1)];
}

// The whole table at once, free records included. Unlike sprite_from_index it cuts nothing from
// the untouched span, so code that writes a record reached this way reports it with
// note_sprite_written.
SpriteRecords sprite_records() {
    return SpriteRecords{sprite_table.data(), sprite_table.size()};
}

void sprite_set_player(CSprite* sprite, int player) {
    sprite->player = static_cast<uint8_t>(player);
}

// Only a change of the local player's own bit asks for redrawing. With slot 3 that bit is 0x08, so
// going from 0x01 to 0x09 redraws the images, while going from 0x08 to 0x0C changes nothing on
// this screen.
void sprite_set_visibility(CSprite* sprite, uint8_t bits) {
    uint8_t local      = static_cast<uint8_t>(1u << (local_player_slot & 7));
    bool    was        = (sprite->visibility & local) != 0;
    bool    now        = (bits & local) != 0;
    sprite->visibility = bits;
    // A classic mask of zero also clears the wide mask of extended games, which is kept elsewhere
    // and reached through this event.
    if (bits == 0 && draw_order_extended) {
        sprite_visibility_reset.raise({sprite, false});
    }
    if (was != now) {
        sprite_redraw_for_viewers(sprite, now);
    }
}

void sprite_redraw_for_viewers(CSprite* sprite, bool seen) {
    // A sprite turning seen draws its images again; one turning unseen has the screen under them redrawn.
    for_each_image(sprite, [&](CImage* image) {
        if (seen) {
            image->flags |= kImageRedraw;
        } else {
            image_invalidate(image);
        }
    });
}

void sprite_set_direction(CSprite* sprite, int direction) {
    for_each_image(sprite, [&](CImage* image) { image_set_direction(image, direction); });
}

void sprite_set_flip(CSprite* sprite, bool flipped) {
    for_each_image(sprite, [&](CImage* image) { image_set_flip(image, flipped); });
}

void sprite_set_facing(CSprite* sprite, int facing) {
    for_each_image(sprite, [&](CImage* image) { image_set_facing(image, facing); });
}

// An uninterruptible sprite ignores the request unless force is set. The animation goes to every
// image, and each one's script decides what it does with it.
void sprite_play_animation(CSprite* sprite, int animation, bool force) {
    if (!force && (sprite->flags & kSpriteUninterruptible) != 0) {
        return;
    }
    for_each_image(sprite, [&](CImage* image) { image_play_animation(image, animation); });
}

// Runs one frame of every image. False means that the last image ended and the sprite record is
// already back on its free list, so the caller must drop its pointer at once.
bool sprite_step_images(CSprite* sprite) {
    for (CImage* image = sprite->first_image; image != nullptr;) {
        CImage* next = image->next;
        // The images are read once a frame and come from memory: the next one's two lines are asked for
        // while this one's update and script run, not once its link is followed.
        if (next != nullptr) {
            __builtin_prefetch(next, 1);
            __builtin_prefetch(&next->sprite);
        }
        image_run_update(image);
        // The update routine may have freed the image. Its sprite pointer then no longer names
        // this sprite, and running its script would work on a free record.
        if (image->sprite == sprite) {
            run_iscript(image, &image->script, false, nullptr);
        }
        image = next;
    }
    if (sprite->first_image != nullptr) {
        return true;
    }
    list_unlink(rows_of(sprite)[sprite_row_of(normalise_coordinate(sprite->y))], sprite);
    list_push_behind_head(free_list_of(sprite), sprite);
    return false;
}

// The primary image's current animation chooses the one that leads back to idle, and all images
// then play it. An animation without a case leaves next at -1, so the sprite goes on as it was.
void sprite_return_to_idle(CSprite* sprite) {
    if (sprite->primary == nullptr) {
        return;
    }
    int playing = sprite->primary->script.animation;
    int next    = -1;
    switch (playing) {
        case kAnimationGndAttkInit:
        case kAnimationGndAttkRpt:
            next = kAnimationGndAttkToIdle;
            break;
        case kAnimationAirAttkInit:
        case kAnimationAirAttkRpt:
            next = kAnimationAirAttkToIdle;
            break;
        case kAnimationCastSpell:
            next = kAnimationWalkingToIdle;
            break;
        case kAnimationSpecialState1:
            next = sprite->sprite_id == 489 ? kAnimationWalkingToIdle : -1;
            break;
        case kAnimationAlmostBuilt:
            next = sprite->sprite_id == 140 || sprite->sprite_id == 194 || sprite->sprite_id == 239
                       ? kAnimationGndAttkToIdle
                       : -1;
            break;
        default:
            break;
    }
    if (next >= 0) {
        for_each_image(sprite, [&](CImage* image) { image_play_animation(image, next); });
    }
}

// Replaces every image of the sprite. Circle colours and the team count are read first, because
// freeing the images loses them. The flags are cleared as well, otherwise
// sprite_show_selection_circle would take the circle as already shown and return.
void sprite_set_image(CSprite* sprite, int image_id, int facing) {
    bool circle = (sprite->flags & kSpriteSelectionCircle) != 0;
    int  teams  = (sprite->flags & kSpriteTeamCircleMask) >> 1;
    int  colour = 0;
    if (CImage* old = find_from_tail(sprite, kSelectionCircleImage, kSelectionCircleImage + 9)) {
        colour = static_cast<int>(old->colouring);
    }
    int team_colour = 0;
    if (CImage* old = find_from_tail(sprite, kTeamCircleImage, kTeamCircleImage + 9)) {
        team_colour = static_cast<int>(old->colouring);
    }
    free_all_images(sprite);
    sprite->flags &= static_cast<uint8_t>(~(kSpriteSelectionCircle | kSpriteTeamCircleMask));
    sprite_add_image(sprite, image_id, 0, 0, 0);
    if (circle) {
        sprite_show_selection_circle(sprite, colour);
    }
    if (teams > 0) {
        sprite_team_circle_add(sprite, team_colour);
        // sprite_team_circle_add counts up by one per call and starts from zero here, so the saved
        // count is written over it: three allies go from 1 back to 3 with a single circle image.
        sprite->flags = static_cast<uint8_t>((sprite->flags & ~kSpriteTeamCircleMask) | (teams << 1));
    }
    // Facing is set last so that the new picture and the reattached circles all receive it.
    sprite_set_facing(sprite, facing);
}

// Builds a remembered sprite from the room and pool that no game sprite draws from. Null when
// either runs short, with everything taken so far given back.
CSprite* sprite_copy(const CSprite* sprite) {
    CSprite* copy = list_take_head(remembered_free_list);
    if (copy == nullptr) {
        return nullptr;
    }
    int32_t index   = copy->index;
    *copy           = CSprite{};
    copy->index     = index;
    copy->sprite_id = sprite->sprite_id;
    copy->player    = sprite->player;
    copy->x         = sprite->x;
    copy->y         = sprite->y;
    copy->elevation = sprite->elevation;
    // Seen by everybody, as any new sprite: a remembered building is copied when its viewer has just lost
    // sight of the original, and it is the copy that he is to see under the fog.
    copy->visibility = 0xFF;
    copy->width      = sprite->width;
    copy->height     = sprite->height;
    if (draw_order_extended) {
        sprite_visibility_reset.raise({copy, true});
    }
    // The copy joins its row before any image is taken, because sprite_free, used on failure
    // below, always unlinks from a row.
    list_push_behind_head(remembered_rows[sprite_row_of(normalise_coordinate(copy->y))], copy);
    // Walking the original from its tail and linking each copy at the head keeps the order: C, B,
    // A are read and the result is A, B, C. Draw functions 11 and 13, the bars and the circles,
    // are skipped, so a copy never shows a selection.
    for (const CImage* from = sprite->last_image; from != nullptr; from = from->prev) {
        if (from->draw_function == 11 || from->draw_function == 13) {
            continue;
        }
        CImage* image = alloc_pool_image(kPoolRemembered);
        if (image == nullptr) {
            sprite_free(copy);
            return nullptr;
        }
        sprite_link_image_head(copy, image);
        image_init(image, from->image_id, copy, from->x_offset, from->y_offset);
        image_set_draw_function(
            image, from->image_id < kClassicImageCount ? images_dat.draw_function[from->image_id] : 0);
        if (from->image_id < kClassicImageCount && images_dat.use_full_iscript[from->image_id] != 0) {
            image->flags |= kImageFullScript;
        }
        // The script header is taken from the original but no script is started. The frame,
        // frameset and direction are copied instead, so the copy shows the picture as it stood.
        image->script.header = from->script.header;
        image->direction     = from->direction;
        image->frameset      = from->frameset;
        image->frame         = from->frame;
        image_set_flip(image, (from->flags & kImageFlipped) != 0);
        image_update_screen_position(image);
        if (from == sprite->primary) {
            copy->primary = image;
        }
    }
    return copy;
}

namespace {

// The sprite moved whole into the other room: its record and one image record per image, taken at the
// game's tails or from the remembered room and pool, the images copied in their order; the old records
// are given back. Null, and nothing moved, when the other side is short.
CSprite* move_sprite(CSprite* from, bool into_table) {
    CSprite* to = into_table ? list_take_tail(sprite_free_list) : list_take_head(remembered_free_list);
    if (to == nullptr) {
        return nullptr;
    }
    std::vector<CImage*> records;
    for (const CImage* image = from->first_image; image != nullptr; image = image->next) {
        CImage* record = into_table ? alloc_image_from_tail() : alloc_pool_image(kPoolRemembered);
        if (record == nullptr) {
            // Back in the reverse order, so that the table's free list is as it was.
            for (auto taken = records.rbegin(); taken != records.rend(); ++taken) {
                into_table ? free_image_to_tail(*taken) : image_free(*taken);
            }
            into_table ? list_push_tail(sprite_free_list, to)
                       : list_push_behind_head(remembered_free_list, to);
            return nullptr;
        }
        records.push_back(record);
    }
    const int32_t index = to->index;
    *to                 = *from;
    to->index           = index;
    to->first_image = to->last_image = to->primary = nullptr;
    list_push_behind_head(rows_of(to)[sprite_row_of(normalise_coordinate(to->y))], to);
    size_t k = 0;
    for (const CImage* image = from->first_image; image != nullptr; image = image->next, ++k) {
        CImage* record = records[k];
        *record        = *image;
        record->sprite = to;
        record->next   = nullptr;
        record->prev   = to->last_image;
        if (to->last_image != nullptr) {
            to->last_image->next = record;
        } else {
            to->first_image = record;
        }
        to->last_image = record;
        if (image == from->primary) {
            to->primary = record;
        }
    }
    if (into_table) {
        sprite_free(from);
        return to;
    }
    // The lent records go back to the tails in the reverse order of the lending: the last image first.
    while (from->last_image != nullptr) {
        free_image_to_tail(from->last_image);
    }
    list_unlink(rows[sprite_row_of(normalise_coordinate(from->y))], from);
    list_push_tail(sprite_free_list, from);
    return to;
}

}  // namespace

bool sprite_is_remembered(const CSprite* sprite) {
    return in_remembered_room(sprite);
}

// Null for a sprite that already belongs to the game's table, as well as when the table is short.
// On success the copy is gone and only the returned sprite remains.
CSprite* sprite_lend_to_table(CSprite* copy) {
    return in_remembered_room(copy) ? move_sprite(copy, true) : nullptr;
}

// The exact order of the table's free lists comes back only if sprites are returned in the reverse
// order of their lending. Null can mean that the building is lost, and the lent pointer is dead
// either way once a lent sprite was passed in.
CSprite* sprite_take_back_from_table(CSprite* lent) {
    if (lent == nullptr || in_remembered_room(lent)) {
        return nullptr;
    }
    CSprite* back = move_sprite(lent, false);
    if (back == nullptr) {
        // The room is short: the building is no longer remembered, but the table gets its records back.
        while (lent->last_image != nullptr) {
            free_image_to_tail(lent->last_image);
        }
        list_unlink(rows[sprite_row_of(normalise_coordinate(lent->y))], lent);
        list_push_tail(sprite_free_list, lent);
    }
    return back;
}

// The head is drawn last and so lies on top. The image must be in no list, as its old neighbours
// are not updated.
void sprite_link_image_head(CSprite* sprite, CImage* image) {
    image->sprite = sprite;
    image->prev   = nullptr;
    image->next   = sprite->first_image;
    if (sprite->first_image != nullptr) {
        sprite->first_image->prev = image;
    } else {
        sprite->last_image = image;
    }
    sprite->first_image = image;
}

void sprite_link_image_before(CSprite* sprite, CImage* image, CImage* before) {
    // A first image has no predecessor to rewrite, so that case becomes a head link, which also
    // moves first_image. A null neighbour is treated as a request for the head.
    if (before == nullptr || before->prev == nullptr) {
        sprite_link_image_head(sprite, image);
        return;
    }
    image->sprite      = sprite;
    image->prev        = before->prev;
    image->next        = before;
    before->prev->next = image;
    before->prev       = image;
}

void sprite_link_image_after(CSprite* sprite, CImage* image, CImage* after) {
    if (after == nullptr) {
        sprite_link_image_head(sprite, image);
        return;
    }
    image->sprite = sprite;
    image->prev   = after;
    image->next   = after->next;
    if (after->next != nullptr) {
        after->next->prev = image;
    } else {
        sprite->last_image = image;
    }
    after->next = image;
}

// Clears primary when the primary image itself leaves; the next image added by add_image_at then
// becomes the primary. The tests on first_image and last_image keep an image that is not in this
// list from emptying its ends.
void sprite_unlink_image(CSprite* sprite, CImage* image) {
    if (image->prev != nullptr) {
        image->prev->next = image->next;
    } else if (sprite->first_image == image) {
        sprite->first_image = image->next;
    }
    if (image->next != nullptr) {
        image->next->prev = image->prev;
    } else if (sprite->last_image == image) {
        sprite->last_image = image->prev;
    }
    if (sprite->primary == image) {
        sprite->primary = nullptr;
    }
    image->prev = image->next = nullptr;
}

namespace {

// The sign of where places the image against the primary: below zero in front of it, above zero
// behind it, zero at the head. Without a primary every choice means the head. Null means no record
// was left or the image ended during its own setup.
CImage* add_image_at(CSprite* sprite, int image_id, int x, int y, int direction, int where) {
    CImage* image = alloc_image();
    if (image == nullptr) {
        return nullptr;
    }
    if (sprite->first_image == nullptr || where == 0 || sprite->primary == nullptr) {
        sprite_link_image_head(sprite, image);
    } else if (where < 0) {
        sprite_link_image_before(sprite, image, sprite->primary);
    } else {
        sprite_link_image_after(sprite, image, sprite->primary);
    }
    if (sprite->primary == nullptr) {
        sprite->primary = image;
    }
    // image_init runs on an image that is already linked, so it has to leave prev and next as they
    // are.
    image_init(image, image_id, sprite, x, y);
    image_setup(image);
    // A script that ends in "Init" frees the image at once. Its sprite pointer tells, and the
    // record must not be handed to the caller.
    if (image->sprite != sprite) {
        return nullptr;
    }
    image_set_direction(image, direction);
    return image;
}

}  // namespace

CImage* sprite_add_image(CSprite* sprite, int image_id, int x, int y, int direction) {
    return add_image_at(sprite, image_id, x, y, direction, 0);
}

CImage* sprite_add_image_above_primary(CSprite* sprite, int image_id, int x, int y, int direction) {
    return add_image_at(sprite, image_id, x, y, direction, -1);
}

CImage* sprite_add_image_below_primary(CSprite* sprite, int image_id, int x, int y, int direction) {
    return add_image_at(sprite, image_id, x, y, direction, 1);
}

CImage* sprite_find_image(const CSprite* sprite, int low, int high) {
    for (CImage* image = sprite->first_image; image != nullptr; image = image->next) {
        if (image->image_id >= low && image->image_id <= high) {
            return image;
        }
    }
    return nullptr;
}

// Tests pixels of clickable images only. The point is given in map coordinates and made relative
// to each image, since images of one sprite may sit at different offsets.
bool sprite_hit_test(const CSprite* sprite, int x, int y) {
    for (const CImage* image = sprite->first_image; image != nullptr; image = image->next) {
        if ((image->flags & kImageClickable) != 0 &&
            image_hit_test(image, x - image->map_x, y - image->map_y)) {
            return true;
        }
    }
    return false;
}

// A coarser test than sprite_hit_test: the frame's rectangle with all four edges counted in,
// transparent pixels included.
bool sprite_rect_contains(const CSprite* sprite, int x, int y) {
    for (const CImage* image = sprite->first_image; image != nullptr; image = image->next) {
        if ((image->flags & kImageClickable) == 0) {
            continue;
        }
        MapRect r = image_frame_rect(image);
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
            return true;
        }
    }
    return false;
}

void sprite_redraw_all(CSprite* sprite) {
    for_each_image(sprite, [](CImage* image) { image->flags |= kImageRedraw; });
}

void sprite_update_screen_positions(CSprite* sprite) {
    for_each_image(sprite, [](CImage* image) {
        if ((image->flags & kImageRedraw) != 0) {
            // Invalidated twice on purpose: once where the image was, so that what lay beneath is
            // drawn again, and once where it now is. Images without the redraw flag only get their
            // new position.
            image_invalidate(image);
            image_update_screen_position(image);
            image_invalidate(image);
        } else {
            image_update_screen_position(image);
        }
    });
}

// Gives the doubled count that count_damage_points stores, so a picture with three usable points
// returns 6. Sprites without a classic primary image return 0.
int sprite_damage_point_count(const CSprite* sprite) {
    if (sprite->primary == nullptr || sprite->primary->image_id >= kClassicImageCount) {
        return 0;
    }
    return image_damage_point_counts[sprite->primary->image_id];
}

void sprite_show_selection_circle(CSprite* sprite, int colour) {
    if ((sprite->flags & kSpriteSelectionCircle) != 0) {
        return;
    }
    int column = selected_column(sprite->sprite_id);
    if (column < 0) {
        return;
    }
    if (attach_selection_image(sprite, kSelectionCircleImage + sprites_dat.selection_circle[column],
                               colour) != nullptr) {
        // The flag is set only once the image exists, so a call that finds the selection pool
        // empty can simply be repeated later.
        sprite->flags |= kSpriteSelectionCircle;
    }
}

void sprite_hide_selection_circle(CSprite* sprite) {
    sprite->flags &= static_cast<uint8_t>(~kSpriteSelectionCircle);
    if (CImage* circle = find_from_tail(sprite, kSelectionCircleImage, kSelectionCircleImage + 9)) {
        free_pool_image(circle);
    }
}

// The flags hold how many allies have the sprite selected, stored one bit up, and one image serves
// them all. In teams of two the first call counts 1 and the second returns, since the player
// himself is not counted; the limit is 3 in any case.
void sprite_team_circle_add(CSprite* sprite, int colour) {
    int count = (sprite->flags & kSpriteTeamCircleMask) >> 1;
    if (count + 1 == sprite_team_calls.players_per_team() || count >= 3) {
        return;
    }
    sprite->flags = static_cast<uint8_t>((sprite->flags & ~kSpriteTeamCircleMask) | ((count + 1) << 1));
    if (count == 0) {
        int column = selected_column(sprite->sprite_id);
        if (column < 0 ||
            attach_selection_image(sprite, kTeamCircleImage + sprites_dat.selection_circle[column], colour) ==
                nullptr) {
            // Without an image the count goes back to zero, so that a later call tries again
            // instead of counting on a circle that is not there.
            sprite->flags &= static_cast<uint8_t>(~kSpriteTeamCircleMask);
        }
    }
}

// Only the step from 1 to 0 removes the image; from 3 to 2 the circle stays and the count alone
// changes.
void sprite_team_circle_remove(CSprite* sprite) {
    int count = (sprite->flags & kSpriteTeamCircleMask) >> 1;
    if (count == 0) {
        return;
    }
    --count;
    sprite->flags = static_cast<uint8_t>((sprite->flags & ~kSpriteTeamCircleMask) | (count << 1));
    if (count == 0) {
        if (CImage* circle = find_from_tail(sprite, kTeamCircleImage, kTeamCircleImage + 9)) {
            free_pool_image(circle);
        }
    }
}

void sprite_team_circle_clear(CSprite* sprite) {
    sprite->flags &= static_cast<uint8_t>(~kSpriteTeamCircleMask);
    if (CImage* circle = find_from_tail(sprite, kTeamCircleImage, kTeamCircleImage + 9)) {
        free_pool_image(circle);
    }
}

// Growth comes before spread: while a small fire burns, a call turns the first one found into a
// large fire at the same spot. Only when there is none does a random free point catch fire.
void sprite_add_damage_fire(CSprite* sprite) {
    CImage* primary = sprite->primary;
    if (primary == nullptr || primary->image_id >= kClassicImageCount ||
        images_dat.damage_overlay[primary->image_id] == 0) {
        return;
    }
    if (CImage* small = sprite_find_image(sprite, kDamageFireImage, kDamageFireImage + kDamagePoints - 1)) {
        int point = small->image_id - kDamageFireImage;
        // The offsets are read before image_free, after which the record belongs to the free list
        // and may be the very one the large fire gets.
        int x = small->x_offset, y = small->y_offset;
        image_free(small);
        sprite_add_image(sprite, kDamageFireLarge + point, x, y, 0);
        return;
    }
    int count = image_damage_point_counts[primary->image_id];
    // No usable point, or every point already burning large: there is nowhere to add fire.
    if (count == 0) {
        return;
    }
    // The count is twice the usable points. With three usable points it is 6, and n = 4 starts at
    // the fifth point met, the second usable one on the second lap. The number is drawn only when
    // a point may really be needed.
    int n       = game_random(kRandomDamageFire) % count;
    int usable  = count / 2;
    int counted = 0;
    // Walk the circle of points until one past the n-th usable point is free of large fire; when every
    // usable point burns large already, one full turn past it ends the walk without adding anything.
    for (int point = 0; counted <= n + usable; point = (point + 1) % kDamagePoints) {
        OverlayPoint p = overlay_point_of(primary->image_id, kOverlayDamage, 0, point);
        if (point_unused(p)) {
            continue;
        }
        ++counted;
        if (counted < n + 1 ||
            sprite_find_image(sprite, kDamageFireLarge + point, kDamageFireLarge + point) != nullptr) {
            continue;
        }
        sprite_add_image(sprite, kDamageFireImage + point, p.x, p.y, 0);
        return;
    }
}

// The reverse of sprite_add_damage_fire: a large fire shrinks to a small one at the same point,
// and only without large fires does a small one go out.
void sprite_remove_damage_fire(CSprite* sprite) {
    if (CImage* large = sprite_find_image(sprite, kDamageFireLarge, kDamageFireLarge + kDamagePoints - 1)) {
        int point = large->image_id - kDamageFireLarge;
        int x = large->x_offset, y = large->y_offset;
        image_free(large);
        sprite_add_image(sprite, kDamageFireImage + point, x, y, 0);
        return;
    }
    if (CImage* small = sprite_find_image(sprite, kDamageFireImage, kDamageFireImage + kDamagePoints - 1)) {
        image_free(small);
    }
}

// Hides the images whose draw_if_cloaked entry is zero; images beyond the classic ids have no
// entry looked up here and are hidden too. The area is invalidated before the flag is set, so that
// what lies beneath is drawn again.
void sprite_hide_uncloakable(CSprite* sprite) {
    for_each_image(sprite, [](CImage* image) {
        bool keeps = image->image_id < kClassicImageCount && images_dat.draw_if_cloaked[image->image_id] != 0;
        if (!keeps && (image->flags & kImageHidden) == 0) {
            image_invalidate(image);
            image->flags |= kImageHidden;
        }
    });
}

void sprite_show_uncloakable(CSprite* sprite) {
    for_each_image(sprite, [](CImage* image) {
        bool keeps = image->image_id < kClassicImageCount && images_dat.draw_if_cloaked[image->image_id] != 0;
        if (!keeps && (image->flags & kImageHidden) != 0) {
            image->flags &= ~kImageHidden;
            image->flags |= kImageRedraw;
        }
    });
}

// Kinds 1 and 2 set draw function 2 or 4 with the given starting value; kind 3 moves images
// already in functions 0, 2 or 4 to function 3 and keeps their value. Any other kind only hides
// the uncloakable images.
void sprite_begin_cloak(CSprite* sprite, int kind, uint16_t value_bytes) {
    sprite_hide_uncloakable(sprite);
    for_each_image(sprite, [&](CImage* image) {
        if (kind == 1 || kind == 2) {
            image_set_draw_function(image, kind == 1 ? 2 : 4);
            image->colouring = value_bytes;
        } else if (kind == 3 &&
                   (image->draw_function == 0 || image->draw_function == 2 || image->draw_function == 4)) {
            set_draw_function_keeping(image, 3);
        }
    });
}

// Ends the transition: functions 2 and 3 become 4, functions 5 and 6 become 7. Other functions,
// such as the shadow's 10, are left alone, and the images hidden at the start are shown again.
void sprite_cloak_settle(CSprite* sprite) {
    for_each_image(sprite, [](CImage* image) {
        int df = image->draw_function;
        if (df == 2 || df == 3) {
            set_draw_function_keeping(image, 4);
        } else if (df == 5 || df == 6) {
            set_draw_function_keeping(image, 7);
        }
    });
    sprite_show_uncloakable(sprite);
}

void sprite_cloak_restart(CSprite* sprite) {
    sprite_hide_uncloakable(sprite);
    for_each_image(sprite, [](CImage* image) {
        int df = image->draw_function;
        if (df == 0 || df == 4 || df == 7) {
            image_set_draw_function(image, 2);
            image->colouring = 768;
        }
    });
}

// Functions 5..7 mirror 2..4 three places up, so 6 becomes 3 with its value kept. A burrowed
// sprite goes the other way round: its plain or cloaked images all enter function 3.
void sprite_cloak_shift_off(CSprite* sprite) {
    if ((sprite->flags & kSpriteBurrowed) != 0) {
        sprite_hide_uncloakable(sprite);
        for_each_image(sprite, [](CImage* image) {
            int df = image->draw_function;
            if (df == 0 || df == 2 || df == 4) {
                set_draw_function_keeping(image, 3);
            }
        });
        return;
    }
    for_each_image(sprite, [](CImage* image) {
        int df = image->draw_function;
        if (df >= 5 && df <= 7) {
            set_draw_function_keeping(image, df - 3);
        }
    });
}

// Counterpart of sprite_cloak_shift_off: 3 becomes 6, and a plain image joins at 6. On a burrowed
// sprite every cloak function drops back to 0.
void sprite_cloak_shift_on(CSprite* sprite) {
    bool burrowed = (sprite->flags & kSpriteBurrowed) != 0;
    for_each_image(sprite, [&](CImage* image) {
        int df = image->draw_function;
        if (burrowed) {
            if (df >= 2 && df <= 7) {
                set_draw_function_keeping(image, 0);
            }
        } else if (df >= 2 && df <= 4) {
            set_draw_function_keeping(image, df + 3);
        } else if (df == 0) {
            set_draw_function_keeping(image, 6);
        }
    });
}

void sprite_uncloak(CSprite* sprite) {
    for_each_image(sprite, [](CImage* image) {
        if (image->draw_function >= 2 && image->draw_function <= 7) {
            set_draw_function_keeping(image, 0);
        }
    });
}

// Only plain images and those already tinted take the colour, so shadows, cloak effects and
// circles keep their own drawing.
void sprite_tint(CSprite* sprite, int colour) {
    for_each_image(sprite, [&](CImage* image) {
        if (image->draw_function == 0 || image->draw_function == 16) {
            image_set_draw_function(image, 16);
            image->colouring = static_cast<uint64_t>(colour);
        }
    });
}

// The shadow is recognised by its place at the tail together with draw function 10. Anything
// linked behind it would hide it from this function and from the freeze and thaw below.
void sprite_set_shadow_offset(CSprite* sprite, int y) {
    if (sprite->last_image != nullptr && sprite->last_image->draw_function == 10) {
        image_set_y_offset(sprite->last_image, y);
    }
}

void sprite_freeze_shadow(CSprite* sprite) {
    if (sprite->last_image != nullptr && sprite->last_image->draw_function == 10) {
        sprite->last_image->flags |= kImageYFrozen;
    }
}

void sprite_thaw_shadow(CSprite* sprite) {
    if (sprite->last_image != nullptr && sprite->last_image->draw_function == 10) {
        sprite->last_image->flags &= ~kImageYFrozen;
    }
}

// Packs the drawing order into one number, most important part on top: elevation, map y, the
// subunit bit, then the record's place. Smaller keys are drawn first, so later sprites cover them.
uint64_t draw_order_key(const CSprite* sprite, bool extended) {
    int32_t  y   = normalise_coordinate(sprite->y);
    // Above elevation 4 the map y no longer counts, so such sprites are ordered by elevation,
    // subunit bit and record alone.
    uint32_t yp  = sprite->elevation <= 4 ? static_cast<uint32_t>(y) : 0u;
    uint32_t sub = sprite->flags & kSpriteSubunit;
    // A remembered sprite's last key is its place in its own room, as a game sprite's is in the table.
    uint32_t idx = static_cast<uint32_t>(in_remembered_room(sprite) ? sprite->index - remembered_first_index
                                                                    : sprite->index);
    if (!extended) {
        // Elevation 4, y 100, no subunit bit and index 7 give 4 × 8192 + 100 = 32868, times 32,
        // times 512, plus 7 = 538509319. The shifts leave 13 bits for y, 5 for the subunit part
        // and 9 for the index.
        uint32_t key = ((((static_cast<uint32_t>(sprite->elevation) << 13) | yp) << 5) | sub) << 9;
        return key | idx;
    }
    // The wide key adds 32768 to y, so that a negative y still sorts before zero: -1 becomes 32767
    // and 0 becomes 32768. The index has 16 bits here.
    uint64_t key =
        ((((static_cast<uint64_t>(sprite->elevation) << 24) | ((yp + 32768u) & 0xFFFFFFu)) << 5) | sub) << 16;
    return key | idx;
}

void draw_order_clear() {
    heap.resize(1);
    sorted.clear();
    sorted_at = 0;
}

// Sifts the new entry up until its parent's key is not smaller, which keeps the largest key in
// slot 1. For a marked sprite the visibility bits are first mixed into its row's digest byte; two
// equal masks in one row cancel out.
void draw_order_push(CSprite* sprite) {
    if (digest_requested && sprite->sprite_id < sizeof digest_marks && digest_marks[sprite->sprite_id]) {
        digest_result.rows[sprite_row_of(normalise_coordinate(sprite->y)) & 255] ^= sprite->visibility;
    }
    heap.push_back(HeapEntry{draw_order_key(sprite, draw_order_extended), sprite});
    size_t at = heap.size() - 1;
    while (at > 1 && heap[at / 2].key < heap[at].key) {
        std::swap(heap[at / 2], heap[at]);
        at /= 2;
    }
}

// A viewer who plays is tested against view_unseen_bits. One who watches others uses
// replay_viewer_bits, and replay_reveal_all also lets through the sprites of player 11 whatever
// their mask.
bool sprite_seen_by_viewer(const CSprite* sprite) {
    if (!viewer_watches_others()) {
        return (sprite->visibility & view_unseen_bits) != 0;
    }
    return (sprite->visibility & replay_viewer_bits) != 0 || (replay_reveal_all && sprite->player == 11);
}

// Refills the heap from the game's rows and the remembered rows, with the range clamped to the
// map's lists. Entries left from an earlier frame are dropped first, as they may point at sprites
// freed since.
void collect_visible_sprites(int first_row, int last_row) {
    draw_order_clear();
    if (digest_requested) {
        digest_result = VisibilityDigest{};
    }
    if (first_row < 0) {
        first_row = 0;
    }
    if (last_row >= kMaxMapRows) {
        last_row = kMaxMapRows - 1;
    }
    for (SpriteList* lists : {rows, remembered_rows}) {
        for (int row = first_row; row <= last_row; ++row) {
            for (CSprite* sprite = lists[row].head; sprite != nullptr; sprite = sprite->next) {
                if (sprite_seen_by_viewer(sprite)) {
                    draw_order_push(sprite);
                }
            }
        }
    }
    if (digest_requested) {
        uint32_t v = 0;
        // Fourteen rows are folded in order, with a rotation by one bit after each, so the same
        // masks in other rows give another result. The row index wraps at 256, the size that
        // draw_order_push uses too.
        for (int row = first_row; row < first_row + 14; ++row) {
            v ^= digest_result.rows[row & 255];
            v = (v << 1) | (v >> 31);
        }
        // Folds the four bytes into the lowest: 0x12345678 gives 0x12 ^ 0x34 ^ 0x56 ^ 0x78 = 0x08.
        v ^= (v >> 16) ^ (v >> 24) ^ (v >> 8);
        digest_result.digest    = static_cast<uint8_t>(v);
        digest_result.first_row = first_row;
        digest_requested        = false;
        digest_ready            = true;
    }
}

void mark_digest_sprite(int sprite_id) {
    if (sprite_id >= 0 && sprite_id < static_cast<int>(sizeof digest_marks)) {
        digest_marks[sprite_id] = true;
    }
}

void clear_digest_marks() {
    for (bool& mark : digest_marks) {
        mark = false;
    }
    digest_requested = digest_ready = false;
}

void request_visibility_digest() {
    digest_requested = true;
    digest_ready     = false;
}

bool read_visibility_digest(VisibilityDigest* out) {
    if (!digest_ready) {
        return false;
    }
    *out = digest_result;
    return true;
}

// Walks the game's table only; sprite_copy never copies bars or selection circles. Records without
// images are skipped as free. sprite_hide_bars takes the circle along, so the second test serves
// sprites that have a circle but no bars.
void remove_selection_marks() {
    for (CSprite& sprite : sprite_table) {
        if (sprite.first_image == nullptr) {
            continue;
        }
        if ((sprite.flags & kSpriteBars) != 0) {
            sprite_hide_bars(&sprite);
        }
        if ((sprite.flags & kSpriteSelectionCircle) != 0) {
            sprite_hide_selection_circle(&sprite);
        }
        sprite_team_circle_clear(&sprite);
    }
}

// Keys 5, 9 and 7 come off the heap as 9, 7, 5, and draw_order_next hands them out as 5, 7, 9. The
// heap is empty afterwards, so a second call without a new collection returns null.
CSprite* draw_order_sorted() {
    // The heap is emptied once, largest key first, and the result walked backwards: ascending key order.
    sorted.clear();
    while (heap.size() > 1) {
        sorted.push_back(heap[1]);
        // The last entry fills the gap at the top and sinks, always towards the larger child,
        // until no child's key is greater.
        heap[1] = heap.back();
        heap.pop_back();
        size_t at = 1;
        for (;;) {
            size_t child = at * 2;
            if (child >= heap.size()) {
                break;
            }
            if (child + 1 < heap.size() && heap[child + 1].key > heap[child].key) {
                ++child;
            }
            if (heap[at].key >= heap[child].key) {
                break;
            }
            std::swap(heap[at], heap[child]);
            at = child;
        }
    }
    sorted_at = sorted.size();
    return draw_order_next();
}

CSprite* draw_order_next() {
    if (sorted_at == 0) {
        return nullptr;
    }
    return sorted[--sorted_at].sprite;
}

namespace {

constexpr int kBarImage         = 560;
constexpr int kGhostImage       = 581;
constexpr int kBoxImage         = 583;
constexpr int kShieldFlashImage = 424;
constexpr int kLandingDust      = 323;
constexpr int kLiftoffDust      = 307;
constexpr int kMaxDeferredBars  = 255;

// Plain pointers gathered during one drawing pass and used at its end, so no bar may be freed in
// between.
CImage* deferred_bars[kMaxDeferredBars];
int     deferred_bar_count = 0;

// Plays a pool image's own script from images.dat, as every attached feedback image does.
void start_pool_image(CImage* image) {
    image_update_screen_position(image);
    image_reset_script(image);
    image_play_animation(image, kAnimationInit);
}

// Point 0..8 of the list gives the first run of dust ids and points 16..24 the second: i = 2 in
// the second run reads point 18 and raises id 309. Unused points are left out. The overlay column
// serves only to tell whether the image has dust at all.
void dust_from(CSprite* sprite, int kind, int first_sprite_id) {
    CImage* primary = sprite->primary;
    if (primary == nullptr || primary->image_id >= kClassicImageCount) {
        return;
    }
    uint32_t column = kind == kOverlayLandingDust ? images_dat.landing_dust_overlay[primary->image_id]
                                                  : images_dat.liftoff_dust_overlay[primary->image_id];
    if (column == 0) {
        return;
    }
    // The movers make the dust as thingies; images and sprites loaded alone make none.
    for (int range = 0; range < 2; ++range) {
        for (int i = 0; i < 9; ++i) {
            OverlayPoint p = image_overlay_point(primary, kind, range * 16 + i);
            if (point_unused(p)) {
                continue;
            }
            const int id = (range == 0 ? first_sprite_id : kLiftoffDust) + i;
            thingy_spawned.raise({id, normalise_coordinate(sprite->x) + p.x,
                                  normalise_coordinate(sprite->y) + p.y, sprite->elevation + 1, -1,
                                  range == 1});
        }
    }
}

}  // namespace

void sprite_show_bars(CSprite* sprite, CUnit* unit, int selection_index, int circle_colour) {
    if ((sprite->flags & kSpriteBars) != 0) {
        return;
    }
    int column = selected_column(sprite->sprite_id);
    if (column < 0) {
        return;
    }
    CImage* bar = alloc_pool_image(kPoolBars);
    if (bar == nullptr) {
        return;
    }
    sprite->selection_index = static_cast<uint8_t>(selection_index);
    sprite->flags |= kSpriteBars;
    sprite_link_image_head(sprite, bar);
    int width = sprites_dat.health_bar[column];
    // Rounds down to one more than a multiple of 3: 30 becomes 28, while 31 stays. The least
    // width, 19, fits the same pattern.
    width     = width - (width - 1) % 3;
    if (width < 19) {
        width = 19;
    }
    const int height = sprite_console_calls.status_bar_rows(unit);
    image_init(bar, kBarImage, sprite, 0, 0);
    image_set_one_frame_size(bar, width, height);
    image_set_draw_function(bar, 11);
    int              circle_id = kSelectionCircleImage + sprites_dat.selection_circle[column];
    const GrpHeader* circle    = circle_id < kClassicImageCount ? image_grps[circle_id] : nullptr;
    int circle_half = circle != nullptr && grp_frame_count(circle) > 0 ? grp_frames(circle)[0].height / 2 : 0;
    // Places the bar below the circle: half the height of the circle's first frame, the sprite's
    // own circle offset and 8 pixels more. A circle without a loaded picture counts as height 0.
    bar->y_offset   = static_cast<int8_t>(circle_half + sprites_dat.selection_offset[column] + 8);
    // A bar has no colour, so the field carries the unit's address. sprite_change_id reads it back
    // from here to show the bars again, and the unit must live as long as the bar does.
    bar->colouring  = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(unit));
    start_pool_image(bar);
    sprite_show_selection_circle(sprite, circle_colour);
}

void sprite_hide_bars(CSprite* sprite) {
    sprite->flags &= static_cast<uint8_t>(~kSpriteBars);
    for (CImage* image = sprite->first_image; image != nullptr; image = image->next) {
        if (image->draw_function == 11) {
            free_pool_image(image);
            // Leaving the loop at once is necessary: the freed image's next no longer leads
            // through this sprite.
            break;
        }
    }
    if ((sprite->flags & kSpriteSelectionCircle) != 0) {
        sprite_hide_selection_circle(sprite);
    }
}

// The ghost borrows image 581 for its script and then takes the picture of the building to place.
// The box is linked at the head after it and so is drawn on top. When the box pool is empty the
// ghost stays without one.
void sprite_attach_ghost(CSprite* sprite, int image_id, int x, int y, int unit_type) {
    CImage* ghost = alloc_pool_image(kPoolGhost);
    if (ghost == nullptr) {
        return;
    }
    sprite_link_image_head(sprite, ghost);
    image_init(ghost, kGhostImage, sprite, x, y);
    if (image_id >= 0 && image_id < kClassicImageCount) {
        // Set after image_init, which resets the record for id 581, and before the script starts
        // on the new picture.
        ghost->grp = image_grps[image_id];
    }
    start_pool_image(ghost);
    CImage* box = alloc_pool_image(kPoolBox);
    if (box == nullptr) {
        return;
    }
    sprite_link_image_head(sprite, box);
    image_init(box, kBoxImage, sprite, x, y);
    UnitPlacementBox size = unit_placement_box(unit_type);
    image_set_one_frame_size(box, size.width, size.height);
    image_set_draw_function(box, 15);
    start_pool_image(box);
}

void sprite_detach_ghost(CSprite* sprite) {
    for (CImage* image = sprite->first_image; image != nullptr;) {
        CImage* next = image->next;
        if (image->image_id == kGhostImage || image->image_id == kBoxImage) {
            free_pool_image(image);
        }
        image = next;
    }
}

// Frees ghosts and boxes wherever they are attached, by walking the pools instead of the sprites.
// A record with a sprite is one in use, and image_pool_record ends the walk with null.
void release_ghost_pools() {
    for (ImagePool pool : {kPoolGhost, kPoolBox}) {
        for (int i = 0; CImage* image = image_pool_record(pool, i); ++i) {
            if (image->sprite != nullptr) {
                free_pool_image(image);
            }
        }
    }
}

// The direction picks the entry of the shield overlay file and its first point places the flash.
// Without a usable point the flash appears at the sprite's centre offset, (0, 0).
void sprite_shield_flash(CSprite* sprite, int direction) {
    CImage* primary = sprite->primary;
    if (primary == nullptr || primary->image_id >= kClassicImageCount) {
        return;
    }
    OverlayPoint p = overlay_point_in(image_overlays[kOverlayShield][primary->image_id], direction, 0);
    if (point_unused(p)) {
        p = OverlayPoint{0, 0};
    }
    sprite_add_image(sprite, kShieldFlashImage, p.x, p.y, 0);
}

void sprite_landing_dust(CSprite* sprite) {
    dust_from(sprite, kOverlayLandingDust, kLandingDust);
}

void sprite_liftoff_dust(CSprite* sprite) {
    dust_from(sprite, kOverlayLiftoffDust, kLandingDust);
}

// Looks for ids 392..404 first and for 958..959 only when none is there. The marker is returned
// even if it was hidden already, so null means that the sprite has none.
CImage* sprite_hide_overlay_marker(CSprite* sprite) {
    CImage* marker = sprite_find_image(sprite, 392, 404);
    if (marker == nullptr) {
        marker = sprite_find_image(sprite, 958, 959);
    }
    if (marker != nullptr && (marker->flags & kImageHidden) == 0) {
        image_invalidate(marker);
        marker->flags |= kImageHidden;
    }
    return marker;
}

CImage* sprite_show_overlay_marker(CSprite* sprite) {
    CImage* marker = sprite_find_image(sprite, 392, 404);
    if (marker == nullptr) {
        marker = sprite_find_image(sprite, 958, 959);
    }
    if (marker != nullptr && (marker->flags & kImageHidden) != 0) {
        marker->flags &= ~kImageHidden;
        marker->flags |= kImageRedraw;
    }
    return marker;
}

// Selection marks depend on the sprite id through its circle and bar columns, so they are taken
// off under the old id and put on again under the new one. The unit and colours are saved first
// because they exist only in the images being removed.
void sprite_change_id(CSprite* sprite, int sprite_id) {
    bool   circle = (sprite->flags & kSpriteSelectionCircle) != 0;
    bool   bars   = (sprite->flags & kSpriteBars) != 0;
    int    teams  = (sprite->flags & kSpriteTeamCircleMask) >> 1;
    int    colour = 0, team_colour = 0;
    CUnit* unit = nullptr;
    if (CImage* old = find_from_tail(sprite, kSelectionCircleImage, kSelectionCircleImage + 9)) {
        colour = static_cast<int>(old->colouring);
    }
    if (CImage* old = find_from_tail(sprite, kTeamCircleImage, kTeamCircleImage + 9)) {
        team_colour = static_cast<int>(old->colouring);
    }
    for (CImage* image = sprite->first_image; image != nullptr; image = image->next) {
        if (image->draw_function == 11) {
            unit = reinterpret_cast<CUnit*>(static_cast<uintptr_t>(image->colouring));
        }
    }
    // Bars and circle go together: hiding the bars removes the circle, and sprite_show_bars below
    // adds it again. The circle is handled on its own only when there were no bars.
    if (bars) {
        sprite_hide_bars(sprite);
    } else if (circle) {
        sprite_hide_selection_circle(sprite);
    }
    sprite_team_circle_clear(sprite);
    sprite->sprite_id = static_cast<uint16_t>(sprite_id);
    if (bars) {
        sprite_show_bars(sprite, unit, sprite->selection_index, colour);
    } else if (circle) {
        sprite_show_selection_circle(sprite, colour);
    }
    if (teams > 0) {
        sprite_team_circle_add(sprite, team_colour);
        sprite->flags = static_cast<uint8_t>((sprite->flags & ~kSpriteTeamCircleMask) | (teams << 1));
    }
}

// 255 is both a true width and the mark of a larger one, so the picture is asked only at 255 and
// believed only from 256 up. A 300 pixel picture gives 300 in an extended game and 255 in a
// classic one.
int sprite_visibility_width(const CSprite* sprite) {
    if (sprite->width == 255 && draw_order_extended && sprite->primary != nullptr &&
        sprite->primary->grp != nullptr && sprite->primary->grp->width >= 256) {
        return sprite->primary->grp->width;
    }
    return sprite->width;
}

int sprite_visibility_height(const CSprite* sprite) {
    if (sprite->height == 255 && draw_order_extended && sprite->primary != nullptr &&
        sprite->primary->grp != nullptr && sprite->primary->grp->height >= 256) {
        return sprite->primary->grp->height;
    }
    return sprite->height;
}

void sprite_update_rows_screen_positions(int first_row, int last_row) {
    for (SpriteList* lists : {rows, remembered_rows}) {
        for (int row = first_row < 0 ? 0 : first_row; row <= last_row && row < kMaxMapRows; ++row) {
            for (CSprite* sprite = lists[row].head; sprite != nullptr; sprite = sprite->next) {
                sprite_update_screen_positions(sprite);
            }
        }
    }
}

// Draws nothing itself but raises the events that do. A frame past the picture's count is reported
// and skipped before grp_frames is indexed. Every begins stage is followed by its ends stage, as
// both checks come earlier.
void image_draw(CImage* image) {
    if (image->grp == nullptr) {
        return;
    }
    if (image->frame >= grp_frame_count(image->grp)) {
        bad_frame_reached.raise({image->image_id, image->frame, grp_frame_count(image->grp)});
        return;
    }
    image_frame_drawing.raise({ImageFrameDrawing::Stage::begins, image->image_id, image->frame,
                               image->grp->width, image->grp->height});
    image_frame_drawn.raise({image, &grp_frames(image->grp)[image->frame]});
    image_frame_drawing.raise({.stage = ImageFrameDrawing::Stage::ends});
}

void sprite_draw(CSprite* sprite) {
    const uint32_t look_word = looked_sprite_word(sprite);
    // From tail to head, so the shadow and circles come first and the head image ends on top.
    for (CImage* image = sprite->last_image; image != nullptr; image = image->prev) {
        if ((image->flags & kImageHidden) != 0) {
            continue;
        }
        image_shown.raise({image->image_id, image->map_x, image->map_y});
        if (image->draw_function == 11) {
            // Bars wait until all sprites are drawn, so that no other sprite covers them. The list
            // takes 255 per pass; a bar beyond that is not drawn in this pass and keeps its redraw
            // flag.
            if (deferred_bar_count < kMaxDeferredBars) {
                deferred_bars[deferred_bar_count++] = image;
            }
            continue;
        }
        // An image is drawn when it was marked itself or when something else dirtied the screen
        // under it. Without the second test a moving neighbour would leave holes in images that
        // stand still.
        bool due =
            (image->flags & kImageRedraw) != 0 ||
            screen_area_dirty(image->screen_x, image->screen_y, image->bounds_width, image->bounds_height);
        if (image->bounds_width > 0 && image->bounds_height > 0 && due &&
            image_draw_filter(image->image_id, image->draw_function, sprite->player)) {
            // A looked image draws through the look's recolour, and the remap is put back right after it.
            if (look_word != 0) {
                looked_image_drawing.raise({sprite, look_word, image->image_id});
            }
            image_draw(image);
            if (look_word != 0) {
                looked_image_drawn.raise({});
            }
        }
        // Cleared even when the image was filtered out or has an empty area, so the request lasts
        // for one pass only.
        image->flags &= ~kImageRedraw;
    }
    // The plumes rise over the sprite's pictures, from the vents of its main image.
    if (look_word != 0) {
        looked_sprite_drawn.raise({sprite, look_word});
    }
}

// Expects the heap filled by collect_visible_sprites and leaves it empty. The deferred bars follow
// in the order in which their sprites were drawn.
void draw_all_sprites() {
    deferred_bar_count = 0;
    sprite_draw_pass.raise({SpriteDrawPass::Stage::begins});
    for (CSprite* sprite = draw_order_sorted(); sprite != nullptr; sprite = draw_order_next()) {
        sprite_draw(sprite);
    }
    for (int i = 0; i < deferred_bar_count; ++i) {
        CImage* bar = deferred_bars[i];
        if (bar->bounds_width > 0 && bar->bounds_height > 0 &&
            image_draw_filter(bar->image_id, bar->draw_function,
                              bar->sprite != nullptr ? bar->sprite->player : 0)) {
            image_draw(bar);
        }
        bar->flags &= ~kImageRedraw;
    }
    sprite_draw_pass.raise({SpriteDrawPass::Stage::ends});
}

int sprite_table_capacity() {
    return static_cast<int>(sprite_table.size());
}

int sprite_table_room() {
    return static_cast<int>(sprite_table.capacity());
}

SpriteList sprite_free_ends() {
    return sprite_free_list;
}

CSprite* sprite_table_add_free() {
    // At full capacity the vector would move its records, and every sprite pointer in rows, images
    // and free list would be left dangling. Growth therefore stops at the room reserved by
    // reset_sprites.
    if (sprite_table.size() >= sprite_table.capacity()) {
        return nullptr;
    }
    note_table_sprite(sprite_free_list.tail);
    CSprite& record = sprite_table.emplace_back();
    record.index    = static_cast<int32_t>(sprite_table.size() - 1);
    record.prev     = sprite_free_list.tail;
    record.next     = nullptr;
    if (sprite_free_list.tail != nullptr) {
        // Appending at the tail leaves the order of the records already free unchanged; the new
        // one is taken after all of them.
        sprite_free_list.tail->next = &record;
    } else {
        sprite_free_list.head = &record;
    }
    sprite_free_list.tail = &record;
    return &record;
}

// Leaves the table with no free record, so create_sprite returns null until the free list is
// rebuilt or restored. Copies free their images first because those sit in the remembered pool,
// which would otherwise stay short.
void sprite_table_clear() {
    // The remembered buildings go with the table (their records' table is cleared beside it).
    for (CSprite& copy : remembered_room) {
        free_all_images(&copy);
    }
    reset_remembered_room();
    for (size_t i = 0; i < sprite_table.size(); ++i) {
        sprite_table[i]       = CSprite{};
        sprite_table[i].index = static_cast<int32_t>(i);
    }
    sprite_free_list = {};
    // Until the load that follows puts the free list back in its saved order, every record counts as written.
    sprite_untouched = {};
    for (SpriteList& row : rows) {
        row = {};
    }
    draw_order_clear();
}

// Rebuilds the list in table order from the records without images: with 0 and 2 of five in use it
// becomes 1, 3, 4. That differs from the order after a reset, so a load with a saved order uses
// restore_sprite_free_order.
void sprite_rebuild_free_list() {
    sprite_free_list = {};
    sprite_untouched = {};
    for (CSprite& sprite : sprite_table) {
        if (sprite.first_image != nullptr) {
            continue;
        }
        sprite.prev = sprite_free_list.tail;
        sprite.next = nullptr;
        if (sprite_free_list.tail != nullptr) {
            sprite_free_list.tail->next = &sprite;
        } else {
            sprite_free_list.head = &sprite;
        }
        sprite_free_list.tail = &sprite;
    }
}

SpriteList* sprite_row_lists() {
    return rows;
}

std::vector<uint32_t> sprite_free_order() {
    std::vector<uint32_t> order;
    for (const CSprite* r = sprite_free_list.head; r != nullptr; r = r->next) {
        order.push_back(static_cast<uint32_t>(r - sprite_table.data()));
    }
    return order;
}

bool restore_sprite_free_order(const std::vector<uint32_t>& order) {
    // The whole order is checked before anything is linked. An index past the table, named twice
    // or belonging to a sprite with images refuses it and leaves the present list as it stands.
    std::vector<uint8_t> seen(sprite_table.size(), 0);
    for (uint32_t index : order) {
        if (index >= sprite_table.size() || seen[index] != 0 || sprite_table[index].first_image != nullptr) {
            return false;
        }
        seen[index] = 1;
    }
    // A load names the free list twice (its classic section and its own list table): the second time it is
    // mostly the list already linked, whose records then keep their links and the table its untouched span.
    if (free_list_is(sprite_free_list, sprite_table.data(), order)) {
        return true;
    }
    sprite_free_list = {};
    for (uint32_t index : order) {
        CSprite& r = sprite_table[index];
        r.prev     = sprite_free_list.tail;
        r.next     = nullptr;
        if (sprite_free_list.tail != nullptr) {
            sprite_free_list.tail->next = &r;
        } else {
            sprite_free_list.head = &r;
        }
        sprite_free_list.tail = &r;
    }
    // Relinking has rewritten the links, so the span is measured again from the records
    // themselves.
    find_untouched_sprites();
    return true;
}

// Builds the record that a reset would leave at i and compares it byte by byte, links included.
// The links depend on the table's size, so a table that has grown since the reset matches nowhere;
// record 0 never counts.
bool sprite_as_reset(int32_t i) {
    const auto n = static_cast<int32_t>(sprite_table.size());
    if (i < 1 || i >= n || sprite_reset_size != n) {
        return false;
    }
    CSprite fresh = CSprite{};
    fresh.index   = i;
    fresh.prev    = const_cast<CSprite*>(reset_link_prev<CSprite>(sprite_table.data(), n, i));
    fresh.next    = const_cast<CSprite*>(reset_link_next<CSprite>(sprite_table.data(), n, i));
    return std::memcmp(static_cast<const void*>(&sprite_table[static_cast<size_t>(i)]),
                       static_cast<const void*>(&fresh), sizeof fresh) == 0;
}

void find_untouched_sprites() {
    sprite_untouched = find_untouched_span(static_cast<int32_t>(sprite_table.size()), sprite_as_reset);
}

void note_sprite_written(const CSprite* sprite) {
    note_table_sprite(sprite);
}

UntouchedSpan sprite_untouched_span() {
    return sprite_untouched;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
// The remembered buildings' room, sized at each reset.
void remembered_room_span(void** start, uint64_t* bytes) {
    *start = remembered_room.empty() ? nullptr : remembered_room.data();
    *bytes = remembered_room.size() * sizeof(CSprite);
}

// Game state outside the engine's data image: rewinds copy it with the rest. The remembered buildings'
// room goes with them: the remembered-building records that name its sprites are copied too.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&sprite_free_list, sizeof sprite_free_list) &&
    register_state_region(&sprite_untouched, sizeof sprite_untouched) &&
    register_state_region(&rows, sizeof rows) && register_state_source(&remembered_room_span) &&
    register_state_region(&remembered_free_list, sizeof remembered_free_list) &&
    register_state_region(&remembered_untouched, sizeof remembered_untouched) &&
    register_state_region(&remembered_rows, sizeof remembered_rows) &&
    register_state_region(&remembered_first_index, sizeof remembered_first_index);

}  // namespace
