/*
 * Manages the images that sprites are built from: a table and several small pools of records, each
 * with a free list, plus the tables from the game files that say how an image looks. A record is
 * taken with an alloc function, filled by image_init, started by image_setup, which runs its
 * script, and given back with image_free. Changes of direction, frame and offset set a redraw
 * flag, and image_update_screen_position works out the clipped screen rectangle. A reset to the
 * same size skips the records in an untouched span, so code that writes table records directly
 * must report it with note_image_written.
 */
#include "sprites/CImage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/engine_capacities.h"
#include "base/exit_callbacks.h"
#include "base/fatal_error.h"
#include "base/gamedata.h"
#include "base/screen.h"
#include "base/state_regions.h"
#include "platform/files.h"
#include "port/formats/port_kovelbmp.h"
#include "port/svc/svc_moddata.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "sprites/unit_links.h"

ImagesDat        images_dat                                            = {};
int              image_count                                           = kClassicImageCount;
const GrpHeader* image_grps[kClassicImageCount]                        = {};
OverlayFile      image_overlays[kOverlayKindCount][kClassicImageCount] = {};
uint8_t          image_damage_point_counts[kClassicImageCount]         = {};
ImageView        image_view                                            = {0, 0, 640, 480};

namespace {

// One-frame picture headers of the bar and box pools: each record draws a rectangle of its own size.
#pragma pack(push, 1)
struct OneFramePicture {
    // Packed so that the frame follows the header without a gap, since image->grp points at the
    // header and the frame is looked for behind it.
    GrpHeader header;
    GrpFrame  frame;
};
#pragma pack(pop)

// records and pictures share their indexes, and the free list points into records, so neither
// vector may change size outside reset_images.
struct Pool {
    std::vector<CImage>          records;
    std::vector<OneFramePicture> pictures;  // bars and boxes only
    ImageList                    free;
    // The remembered buildings' pool, sized for the largest game, keeps the table's span of records untouched
    // since its reset and its size then; the small pools are set whole.
    UntouchedSpan untouched  = {};
    int32_t       reset_size = -1;
};

constexpr int kBarImage       = 560;
constexpr int kBoxImage       = 583;
constexpr int kGhostImage     = 581;
constexpr int kWarpTexture    = 193;
// 560 is 2 * 256 + 48: the low byte is the fade value and the next byte the countdown, as
// fade_value and fade_countdown read them on a little-endian machine.
constexpr int kFlashColouring = 560;  // value 48, countdown 2

std::vector<CImage> image_table;
ImageList           image_free_list = {};
Pool                pools[kPoolCount];
// Records untouched.begin .. untouched.end - 1 of the table hold what reset_images left in them, untouched
// since: the free list hands out record 0, then from the top down, and the remembered buildings take theirs
// from the tail, 1 up; so a game writes a few records at the ends and the next reset sets again only those.
// Every list operation on the table's records and every record asked by number cut it (note_image_written).
UntouchedSpan image_untouched = {};
// The table's size at the last reset: a table grown since, or asked of another size, is set whole.
int32_t image_reset_size = -1;

// The list functions serve the table and the pools alike and do not know where a record lives, so
// the pointer is offered to both spans.
void note_table_image(const CImage* image) {
    note_span_pointer(image_untouched, image_table.data(), static_cast<int64_t>(image_table.size()), image);
    Pool& remembered = pools[kPoolRemembered];
    note_span_pointer(remembered.untouched, remembered.records.data(),
                      static_cast<int64_t>(remembered.records.size()), image);
}

// Puts the record second, so the head stays the next one handed out: A, B with X added becomes A,
// X, B. The head and its old follower are reported too, because their links change.
void list_push_behind_head(ImageList& list, CImage* image) {
    note_table_image(image);
    note_table_image(list.head);
    if (list.head != nullptr) {
        note_table_image(list.head->next);
    }
    if (list.head == nullptr) {
        image->prev = image->next = nullptr;
        list.head = list.tail = image;
        return;
    }
    image->prev = list.head;
    image->next = list.head->next;
    if (list.head->next != nullptr) {
        list.head->next->prev = image;
    } else {
        list.tail = image;
    }
    list.head->next = image;
}

CImage* list_take_head(ImageList& list) {
    CImage* image = list.head;
    if (image == nullptr) {
        return nullptr;
    }
    note_table_image(image);
    note_table_image(image->next);
    list.head = image->next;
    if (list.head != nullptr) {
        list.head->prev = nullptr;
    } else {
        list.tail = nullptr;
    }
    image->prev = image->next = nullptr;
    return image;
}

int list_length(const ImageList& list) {
    int count = 0;
    for (const CImage* image = list.head; image != nullptr; image = image->next) {
        ++count;
    }
    return count;
}

// Builds a free list by the engine-wide rule: record 0 first, then n - 1 down to 1.
void build_free_list(ImageList& list, CImage* records, int count) {
    list = {};
    for (int i = 0; i < count; ++i) {
        records[i] = CImage{};
        list_push_behind_head(list, &records[i]);
    }
}

// Finds the pool by address; null means the record belongs to the main table, which is how
// image_free tells the two apart.
Pool* pool_of(const CImage* image) {
    for (Pool& pool : pools) {
        if (!pool.records.empty() && image >= pool.records.data() &&
            image < pool.records.data() + pool.records.size()) {
            return &pool;
        }
    }
    return nullptr;
}

void set_one_frame(OneFramePicture& picture, int width, int height) {
    picture.header       = GrpHeader{1, static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    picture.frame        = GrpFrame{};
    picture.frame.width  = static_cast<uint16_t>(width);
    picture.frame.height = static_cast<uint16_t>(height);
}

// The two fades end by changing the draw function: cloaking goes from 2 to 3 or 5 to 6, uncloaking
// to 0, and those have no update routine.
uint8_t update_routine_for(int draw_function) {
    switch (draw_function) {
        case 2:
        case 5:
            return kUpdateCloaking;
        case 4:
        case 7:
            return kUpdateUncloaking;
        case 17:
            return kUpdateWarpFlash;
        default:
            return kUpdateNone;
    }
}

// Two routines for each draw function, plain and flipped: 5 gives 10 or 11. Functions 11, 13 and
// 15 use the even one in both cases, so 11 gives 22 even when flipped.
void choose_render_routine(CImage* image) {
    int  df               = image->draw_function;
    bool one_for_both     = df == 11 || df == 13 || df == 15;
    bool flipped          = (image->flags & kImageFlipped) != 0 && !one_for_both;
    image->render_routine = static_cast<uint8_t>(df * 2 + (flipped ? 1 : 0));
}

void follow_primary_overlay(CImage* image) {
    if ((image->flags & kImageFollowsOverlay) == 0 || image->sprite == nullptr ||
        image->sprite->primary == nullptr) {
        return;
    }
    OverlayPoint point = image_overlay_point(image->sprite->primary, kOverlaySpecial, 0);
    image_set_offset(image, point.x, point.y);
}

// Nothing happens when direction and flip are unchanged, so no needless redraw is asked. Otherwise
// the draw function is set again to itself, because the flip selects the render routine, and the
// frame is worked out from the new direction.
void store_direction(CImage* image, int direction, bool flipped) {
    bool was_flipped = (image->flags & kImageFlipped) != 0;
    if (image->direction == direction && was_flipped == flipped) {
        return;
    }
    image->direction = static_cast<uint8_t>(direction);
    if (flipped) {
        image->flags |= kImageFlipped;
    } else {
        image->flags &= ~kImageFlipped;
    }
    image_set_draw_function(image, image->draw_function);
    image_update_frame(image);
    follow_primary_overlay(image);
}

// The rule of a 0..32 direction: 32-direction images wrap, the others show 17..32 flipped.
void convert_direction(const CImage* image, int d, int* direction, bool* flipped) {
    // Direction 20 becomes 12 flipped on a 17-direction image and stays 20 on a 32-direction one,
    // where 32 becomes 0. 16 is the last one shown unflipped.
    if (image_is_32_direction(image)) {
        *direction = d & 31;
        *flipped   = false;
    } else if (d > 16) {
        *direction = 32 - d;
        *flipped   = true;
    } else {
        *direction = d;
        *flipped   = false;
    }
}

// The low byte of colouring, which other draw functions use for a player or a light table number,
// so it is a fade value just while a fading function is set.
uint8_t& fade_value(CImage* image) {
    return reinterpret_cast<uint8_t*>(&image->colouring)[0];
}

uint8_t& fade_countdown(CImage* image) {
    return reinterpret_cast<uint8_t*>(&image->colouring)[1];
}

}  // namespace

// Classic numbers come from the loaded table. A mod's number gives its own picture first, then
// that of the classic image it shares, else null, and callers must cope with null.
const GrpHeader* image_picture(int image_id) {
    if (image_id >= 0 && image_id < kClassicImageCount) {
        return image_grps[image_id];
    }
    if (const GrpHeader* own = mod_image_grp(image_id)) {
        return own;
    }
    const int base = mod_image_shared_base(image_id);
    return base >= 0 && base < kClassicImageCount ? image_grps[base] : nullptr;
}

bool read_images_dat(const uint8_t* bytes, size_t size) {
    // One exact size is accepted, because the copies below make no checks of their own: the
    // columns add up to 38 bytes an image.
    if (bytes == nullptr || size != kImagesDatSize) {
        return false;
    }
    // Read aside, then taken whole: the table is too large for the stack.
    static ImagesDat read;
    std::memset(&read, 0, sizeof read);
    size_t at     = 0;
    auto   column = [&](void* into, size_t width) {
        std::memcpy(into, bytes + at, width * kClassicImageCount);
        at += width * kClassicImageCount;
    };
    column(read.grp, 4);
    column(read.turns, 1);
    column(read.clickable, 1);
    column(read.use_full_iscript, 1);
    column(read.draw_if_cloaked, 1);
    column(read.draw_function, 1);
    column(read.remapping, 1);
    column(read.script, 4);
    column(read.shield_overlay, 4);
    column(read.attack_overlay, 4);
    column(read.damage_overlay, 4);
    column(read.special_overlay, 4);
    column(read.landing_dust_overlay, 4);
    column(read.liftoff_dust_overlay, 4);
    images_dat = read;
    return true;
}

const WideDatColumn* images_dat_columns(size_t* count) {
    constexpr uint32_t n = kClassicImageCount;
#define COL(array) \
    { images_dat.array, sizeof(images_dat.array[0]), sizeof(images_dat.array[0]), n, 0 }
    // Must list the columns in the same order as read_images_dat. The entries point into
    // images_dat itself, so they stay valid when it is loaded again.
    static const WideDatColumn columns[] = {
        COL(grp),
        COL(turns),
        COL(clickable),
        COL(use_full_iscript),
        COL(draw_if_cloaked),
        COL(draw_function),
        COL(remapping),
        COL(script),
        COL(shield_overlay),
        COL(attack_overlay),
        COL(damage_overlay),
        COL(special_overlay),
        COL(landing_dust_overlay),
        COL(liftoff_dust_overlay),
    };
#undef COL
    *count = sizeof columns / sizeof columns[0];
    return columns;
}

void reset_images(bool extended) {
    // The room is reserved at once, so that records added within the game never move the others.
    const int32_t n = std::max(engine_capacities.images, 0);
    image_table.reserve(static_cast<size_t>(n) * kTableRoomFactor);
    // Taken before the assign below: n records fit in the room just reserved, so the storage does
    // not move.
    CImage* const records = image_table.data();
    // Links are worked out from the record's place alone, so any record can be set again without
    // walking the list.
    auto          set_one = [records, n](int32_t i) {
        CImage& r = records[i];
        r         = CImage{};
        r.prev    = const_cast<CImage*>(reset_link_prev<CImage>(records, n, i));
        r.next    = const_cast<CImage*>(reset_link_next<CImage>(records, n, i));
    };
    // The same table again: inside its untouched span the records hold the reset's already.
    if (image_reset_size == n && static_cast<int32_t>(image_table.size()) == n) {
        set_outside_span(n, image_untouched, set_one);
    } else {
        image_table.assign(static_cast<size_t>(n), CImage{});
        set_outside_span(n, UntouchedSpan{}, set_one);
    }
    // With five records the order is 0 4 3 2 1, so the head is record 0 and the tail record 1; a
    // single record is both.
    image_free_list  = n > 0 ? ImageList{&records[0], &records[n > 1 ? 1 : 0]} : ImageList{};
    image_untouched  = {1, n};
    image_reset_size = n;

    const int remembered        = kRememberedImagesPerBuilding * std::max(engine_capacities.thingies, 0);
    const int sizes[kPoolCount] = {extended ? 255 : 12, extended ? 2120 : 80, 64, 64, remembered};
    for (int p = 0; p < kPoolCount; ++p) {
        Pool& pool = pools[p];
        if (p == kPoolRemembered) {
            // As the table: the same pool again sets only what the game wrote.
            const int32_t m    = sizes[p];
            const bool    same = pool.reset_size == m && static_cast<int32_t>(pool.records.size()) == m;
            if (!same) {
                pool.records.assign(static_cast<size_t>(m), CImage{});
            }
            CImage* const pr = pool.records.data();
            set_outside_span(m, same ? pool.untouched : UntouchedSpan{}, [pr, m](int32_t i) {
                CImage& r = pr[i];
                r         = CImage{};
                r.prev    = const_cast<CImage*>(reset_link_prev<CImage>(pr, m, i));
                r.next    = const_cast<CImage*>(reset_link_next<CImage>(pr, m, i));
            });
            pool.free       = m > 0 ? ImageList{&pr[0], &pr[m > 1 ? 1 : 0]} : ImageList{};
            pool.untouched  = {1, m};
            pool.reset_size = m;
        } else {
            pool.records.assign(static_cast<size_t>(sizes[p]), CImage{});
            build_free_list(pool.free, pool.records.data(), sizes[p]);
        }
        bool own_pictures = p == kPoolBars || p == kPoolBox;
        // An empty pictures vector marks a pool whose images use loaded pictures; image_free,
        // image_init and image_set_one_frame_size test for it.
        pool.pictures.assign(own_pictures ? static_cast<size_t>(sizes[p]) : 0, OneFramePicture{});
        for (size_t i = 0; i < pool.pictures.size(); ++i) {
            CImage& image = pool.records[i];
            set_one_frame(pool.pictures[i], 0, 0);
            image.image_id = static_cast<uint16_t>(p == kPoolBars ? kBarImage : kBoxImage);
            image.grp      = &pool.pictures[i].header;
            image_set_draw_function(&image, p == kPoolBars ? 11 : 15);
            // Clears the redraw flag that image_set_draw_function has just set, so a waiting
            // record starts without flags.
            image.flags = 0;
        }
    }
}

// Null when the list is empty. The links are cleared but other fields may still hold the last use,
// so image_init must follow.
CImage* alloc_image() {
    return list_take_head(image_free_list);
}

CImage* alloc_image_from_tail() {
    CImage* image = image_free_list.tail;
    if (image == nullptr) {
        return nullptr;
    }
    note_table_image(image);
    note_table_image(image->prev);
    image_free_list.tail = image->prev;
    if (image_free_list.tail != nullptr) {
        image_free_list.tail->next = nullptr;
    } else {
        image_free_list.head = nullptr;
    }
    image->prev = image->next = nullptr;
    return image;
}

// Meant for table records, as pool_of is not asked. The record becomes the last that alloc_image
// hands out and the first for alloc_image_from_tail; unlike image_free this marks no screen area
// dirty.
void free_image_to_tail(CImage* image) {
    note_table_image(image);
    note_table_image(image_free_list.tail);
    // Unlinking comes first, while the sprite and the links to its neighbours are still in the
    // record.
    if (image->sprite != nullptr) {
        sprite_unlink_image(image->sprite, image);
    }
    image->sprite = nullptr;
    image->grp    = nullptr;
    image->next   = nullptr;
    image->prev   = image_free_list.tail;
    if (image_free_list.tail != nullptr) {
        image_free_list.tail->next = image;
    } else {
        image_free_list.head = image;
    }
    image_free_list.tail = image;
}

CImage* alloc_pool_image(ImagePool pool) {
    return list_take_head(pools[pool].free);
}

int image_pool_free_count(ImagePool pool) {
    return list_length(pools[pool].free);
}

CImage* image_pool_record(ImagePool pool, int i) {
    if (i < 0 || i >= static_cast<int>(pools[pool].records.size())) {
        return nullptr;
    }
    // The caller may write the record: it no longer counts as the reset left it.
    note_table_image(&pools[pool].records[static_cast<size_t>(i)]);
    return &pools[pool].records[static_cast<size_t>(i)];
}

// False for an image of the table or of a pool without pictures, which has no picture of its own
// to resize.
bool image_set_one_frame_size(CImage* image, int width, int height) {
    Pool* pool = pool_of(image);
    if (pool == nullptr || pool->pictures.empty()) {
        return false;
    }
    OneFramePicture& picture = pool->pictures[static_cast<size_t>(image - pool->records.data())];
    set_one_frame(picture, width, height);
    image->grp = &picture.header;
    return true;
}

int image_free_count() {
    return list_length(image_free_list);
}

void free_pool_image(CImage* image) {
    image_free(image);
}

void image_free(CImage* image) {
    // Needs the picture and the last screen rectangle, so it runs before the record is cleared.
    image_invalidate(image);
    if (image->sprite != nullptr) {
        sprite_unlink_image(image->sprite, image);
    }
    image->sprite = nullptr;
    Pool* pool    = pool_of(image);
    if (pool == nullptr) {
        // image_in_use takes a record with neither picture nor sprite for a free one, so both must
        // be null here.
        image->grp = nullptr;
        list_push_behind_head(image_free_list, image);
        return;
    }
    // Bars and boxes keep their own one-frame pictures for the next use.
    if (pool->pictures.empty()) {
        image->grp = nullptr;
    }
    list_push_behind_head(pool->free, image);
}

void image_init(CImage* image, int image_id, CSprite* sprite, int x_offset, int y_offset) {
    // An unknown number falls back to image 0; mod numbers pass as long as they are below
    // image_count.
    if (image_id < 0 || (image_id >= kClassicImageCount && image_id >= image_count)) {
        image_id = 0;
    }
    // The links survive the clearing, so an image already linked into its sprite stays in place.
    CImage*          prev = image->prev;
    CImage*          next = image->next;
    // A bar or box keeps its own one-frame picture, which carries the size set for it, instead of
    // the picture of its image number.
    const GrpHeader* own =
        pool_of(image) != nullptr && !pool_of(image)->pictures.empty() ? image->grp : nullptr;
    *image          = CImage{};
    image->prev     = prev;
    image->next     = next;
    image->image_id = static_cast<uint16_t>(image_id);
    image->grp      = own != nullptr ? own : image_picture(image_id);
    if (image_id < image_rows()) {
        if (images_dat.turns[image_id] != 0) {
            image->flags |= kImageTurns;
        }
        if (images_dat.clickable[image_id] != 0) {
            image->flags |= kImageClickable;
        }
    }
    // Offsets are kept in a signed byte, -128 to 127: 200 would be stored as -56.
    image->x_offset = static_cast<int8_t>(x_offset);
    image->y_offset = static_cast<int8_t>(y_offset);
    image->sprite   = sprite;
    if (image_id < image_rows()) {
        int df = images_dat.draw_function[image_id];
        // Function 14 gets the owner's number and function 9 a light table from 1 to 7; otherwise
        // colouring stays as cleared. image_setup does not disturb them, as
        // image_set_draw_function writes colouring for 17 alone.
        if (df == 14 && sprite != nullptr) {
            image->colouring = sprite->player;
        } else if (df == 9 && images_dat.remapping[image_id] >= 1 && images_dat.remapping[image_id] <= 7) {
            // The light table's number; the renderer looks the table up, so no address enters game state.
            image->colouring = images_dat.remapping[image_id];
        }
    }
}

void image_setup(CImage* image) {
    int id = image->image_id;
    if (id < image_rows()) {
        image_set_draw_function(image, images_dat.draw_function[id]);
        if (images_dat.use_full_iscript[id] != 0) {
            image->flags |= kImageFullScript;
        }
        set_image_script(image, static_cast<int>(images_dat.script[id]));
    } else {
        image_set_draw_function(image, 0);
    }
    // The screen position is worked out after this, so that it uses the frame and offsets the
    // first animation leaves.
    image_play_animation(image, kAnimationInit);
    if (image->sprite != nullptr || image->grp != nullptr) {
        image_update_screen_position(image);
    }
}

// The update and render routines are derived from the draw function and the flip flag, so a change
// of draw_function should come through here. An unknown number falls back to function 0.
void image_set_draw_function(CImage* image, int draw_function) {
    if (draw_function < 0 || draw_function >= kDrawFunctionCount) {
        draw_function = 0;
    }
    image->draw_function  = static_cast<uint8_t>(draw_function);
    image->update_routine = update_routine_for(draw_function);
    choose_render_routine(image);
    // Function 17 starts its flash from a fixed value, so setting it again, as a change of flip
    // does, restarts the flash.
    if (draw_function == 17) {
        image->colouring = kFlashColouring;
    }
    image->flags |= kImageRedraw;
}

bool image_is_32_direction(const CImage* image) {
    return image->image_id >= kClassicImageCount && mod_image_has_32_directions(image->image_id);
}

void image_set_direction(CImage* image, int direction) {
    if ((image->flags & kImageTurns) == 0) {
        return;
    }
    int  shown   = 0;
    bool flipped = false;
    convert_direction(image, direction, &shown, &flipped);
    store_direction(image, shown, flipped);
}

void image_set_facing(CImage* image, int facing) {
    follow_primary_overlay(image);
    if ((image->flags & kImageTurns) == 0) {
        return;
    }
    facing &= 255;
    // A facing has 256 steps and is rounded to the nearest of 32 directions: 64 gives 68 / 8 = 8,
    // and 192 gives 24, shown as 8 flipped. From 132 up the result is 17 or more, so the mirrored
    // half begins there; 255 gives 32, shown as 0 flipped, or wrapped to 0 on a 32-direction
    // image.
    int  d       = (facing + 4) / 8;
    bool flipped = false;
    if (image_is_32_direction(image)) {
        d &= 31;
    } else if (facing >= 132) {
        flipped = true;
        d       = 32 - d;
    }
    store_direction(image, d, flipped);
}

void image_copy_direction(CImage* image, const CImage* other) {
    bool other_flipped = (other->flags & kImageFlipped) != 0;
    // When one image mirrors and the other does not, the stored direction is first turned back
    // into 0 to 32: 12 flipped becomes 20, which a 32-direction image shows as 20. Going the other
    // way, 20 becomes 12 flipped.
    if (image_is_32_direction(image) != image_is_32_direction(other)) {
        int  d       = other_flipped ? 32 - other->direction : other->direction;
        int  shown   = 0;
        bool flipped = false;
        convert_direction(image, d, &shown, &flipped);
        store_direction(image, shown, flipped);
        return;
    }
    store_direction(image, other->direction, other_flipped);
}

void image_set_flip(CImage* image, bool flipped) {
    if (((image->flags & kImageFlipped) != 0) == flipped) {
        return;
    }
    if (flipped) {
        image->flags |= kImageFlipped;
    } else {
        image->flags &= ~kImageFlipped;
    }
    // Setting the same draw function picks the render routine for the new flip. The frame number
    // does not depend on the flip, so it stays.
    image_set_draw_function(image, image->draw_function);
    follow_primary_overlay(image);
}

void image_set_follow_overlay(CImage* image, bool on) {
    if (on) {
        image->flags |= kImageFollowsOverlay;
        follow_primary_overlay(image);
    } else {
        image->flags &= ~kImageFollowsOverlay;
    }
}

void image_set_offset(CImage* image, int x, int y) {
    if (image->x_offset != static_cast<int8_t>(x) || image->y_offset != static_cast<int8_t>(y)) {
        image->x_offset = static_cast<int8_t>(x);
        image->y_offset = static_cast<int8_t>(y);
        image->flags |= kImageRedraw;
    }
}

void image_set_y_offset(CImage* image, int y) {
    image_set_offset(image, image->x_offset, y);
}

void image_set_frameset(CImage* image, int frameset) {
    image->frameset = static_cast<uint16_t>(frameset);
    image_update_frame(image);
}

void image_update_frame(CImage* image) {
    int frame = image->frameset + image->direction;
    if (image_is_32_direction(image)) {
        // Framesets count 17 frames a set and a 32-direction picture has 32, so 15 are added for
        // each whole set: frameset 34 becomes 34 + 30 = 64, the start of the third set.
        frame = image->frameset + image->frameset / 17 * 15 + image->direction;
    }
    if (image->frame != static_cast<uint16_t>(frame)) {
        image->frame = static_cast<uint16_t>(frame);
        image->flags |= kImageRedraw;
    }
}

void image_update_screen_position(CImage* image) {
    if (image->grp == nullptr || image->sprite == nullptr) {
        return;
    }
    GrpFrame record{};
    uint16_t W = 0, H = 0;
    if (!grp_frame_info(image->grp, image->frame, &record, &W, &H)) {
        // A frame the picture does not have is placed as an empty one, with the picture's own size
        // for centring.
        record = GrpFrame{};
        W      = image->grp->width;
        H      = image->grp->height;
    }
    const CSprite* sprite = image->sprite;
    int32_t        fx     = record.x;
    // x counts from the centre of the picture. With W 64, frame x 10 and width 20 the frame starts
    // at -22; mirrored it starts at 32 - 20 - 10 = 2.
    int32_t        fx_off = (image->flags & kImageFlipped) != 0 ? W / 2 - record.width - fx : fx - W / 2;
    image->map_x          = normalise_coordinate(image->x_offset + normalise_coordinate(sprite->x) + fx_off);
    // A frozen image keeps the map_y it had while x goes on following the sprite.
    if ((image->flags & kImageYFrozen) == 0) {
        image->map_y = normalise_coordinate(record.y + sprite->y + image->y_offset - H / 2);
    }
    // Cuts one axis to the view. Map 5 with the edge at 20 and size 40 gives screen 0, 15 skipped
    // and 25 visible. An image wholly outside gets a visible size of 0 or less, which
    // image_invalidate tests; the 16-bit limits keep far positions from wrapping.
    auto clip = [](int32_t map, int32_t edge, int32_t size, int32_t screen, int16_t* pos, int16_t* bound,
                   int16_t* visible) {
        int32_t at    = map - edge;
        int32_t start = 0;
        if (at < 0) {
            start = -at;
            size -= start;
            at = 0;
        }
        int32_t room = screen - at;
        *pos         = static_cast<int16_t>(at < 32767 ? at : 32767);
        *bound       = static_cast<int16_t>(start < 32767 ? start : 32767);
        int32_t vis  = size < room ? size : room;
        *visible     = static_cast<int16_t>(vis < -32768 ? -32768 : (vis > 32767 ? 32767 : vis));
    };
    clip(image->map_x, image_view.left, record.width, image_view.width, &image->screen_x, &image->bounds_left,
         &image->bounds_width);
    clip(image->map_y, image_view.top, record.height, image_view.height, &image->screen_y, &image->bounds_top,
         &image->bounds_height);
}

void image_invalidate(CImage* image) {
    if (image->grp != nullptr && image->bounds_width > 0 && image->bounds_height > 0) {
        mark_screen_dirty(image->screen_x, image->screen_y, image->screen_x + image->bounds_width - 1,
                          image->screen_y + image->bounds_height - 1);
    }
}

void image_reset_script(CImage* image) {
    if (image->image_id < image_rows()) {
        set_image_script(image, static_cast<int>(images_dat.script[image->image_id]));
    }
}

void image_start_warp_texture(CImage* image) {
    set_image_script(image, kWarpTexture);
    image_play_animation(image, kAnimationInit);
    if (image->grp == nullptr) {
        return;
    }
    // Resetting to the image's own script would lose the place in the warp script, so the position
    // is saved and put back: the image then runs the warp commands with its own script set.
    uint32_t pc = image->script.pc;
    image_reset_script(image);
    image->script.pc = pc;
    image_set_draw_function(image, 12);
    run_iscript(image, &image->script, false, nullptr);
}

void image_run_update(CImage* image) {
    switch (image->update_routine) {
        case kUpdateCloaking: {
            if (fade_countdown(image) != 0) {
                --fade_countdown(image);
                return;
            }
            // A step is taken on one call in four: the countdown 3, 2, 1 passes on the calls
            // between.
            fade_countdown(image) = 3;
            int8_t before         = static_cast<int8_t>(fade_value(image));
            ++fade_value(image);
            image->flags |= kImageRedraw;
            // The value before the step decides: from 0 it climbs to 8, and the eighth step, with
            // 7 before it, ends the fade by moving to the next draw function.
            if (before < -1 || before > 6) {
                uint64_t kept = image->colouring;
                image_set_draw_function(image, image->draw_function + 1);
                image->colouring = kept;
                if (iscript_context.unit != nullptr) {
                    unit_set_cloak_state(iscript_context.unit, 3);
                }
            }
            return;
        }
        case kUpdateUncloaking: {
            if (fade_countdown(image) != 0) {
                --fade_countdown(image);
                return;
            }
            fade_countdown(image) = 3;
            uint8_t before        = fade_value(image);
            --fade_value(image);
            image->flags |= kImageRedraw;
            // The value 0 still lasts a full step; the next one ends the fade, so a start from 8
            // takes nine steps.
            if (before == 0) {
                image_set_draw_function(image, 0);
                if (iscript_context.unit != nullptr) {
                    unit_set_cloak_state(iscript_context.unit, 0);
                }
            }
            return;
        }
        case kUpdateWarpFlash: {
            if (fade_countdown(image) != 0) {
                --fade_countdown(image);
                return;
            }
            fade_countdown(image) = 2;
            image->flags |= kImageRedraw;
            // One call in three takes a step. From 48 the value needs 15 steps to reach 63; the
            // step after that plays the death animation.
            if (fade_value(image) < 63) {
                ++fade_value(image);
                return;
            }
            if (image->script.animation != kAnimationDeath) {
                image_play_animation(image, kAnimationDeath);
            }
            if (iscript_context.order_signal != nullptr) {
                *iscript_context.order_signal |= 1;
            }
            return;
        }
        default:
            return;
    }
}

bool image_hit_test(const CImage* image, int x, int y) {
    if (image->grp == nullptr || image->frame >= grp_frame_count(image->grp)) {
        return false;
    }
    const GrpFrame& frame = grp_frames(image->grp)[image->frame];
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) {
        return false;
    }
    if ((image->flags & kImageFlipped) != 0) {
        // The rows are stored unflipped: in a frame 20 wide, point 3 of a mirrored image is stored
        // at 16.
        x = frame.width - 1 - x;
    }
    return grp_row_opaque_at(frame, x, y);
}

MapRect image_frame_rect(const CImage* image) {
    GrpFrame record{};
    uint16_t W = 0, H = 0;
    if (image->grp != nullptr) {
        grp_frame_info(image->grp, image->frame, &record, &W, &H);
    }
    return MapRect{image->map_x, image->map_y, image->map_x + record.width - 1,
                   image->map_y + record.height - 1};
}

// The file holds 8 bytes, then a 32-bit offset for each entry, then the lists of signed x, y byte
// pairs. Entry 3 has its offset at 8 + 12 = 20, and point 2 lies 4 bytes into its list. Anything
// that would read past the end gives the unused point.
OverlayPoint overlay_point_in(const OverlayFile& file, int entry, int index) {
    OverlayPoint unused{kUnusedOverlayPoint, kUnusedOverlayPoint};
    if (file.data == nullptr || entry < 0 || index < 0) {
        return unused;
    }
    uint64_t slot = 8 + 4ull * static_cast<uint64_t>(entry);
    if (slot + 4 > file.size) {
        return unused;
    }
    uint32_t list = 0;
    std::memcpy(&list, file.data + slot, 4);
    uint64_t at = static_cast<uint64_t>(list) + 2ull * static_cast<uint64_t>(index);
    if (at + 2 > file.size) {
        return unused;
    }
    return OverlayPoint{static_cast<int8_t>(file.data[at]), static_cast<int8_t>(file.data[at + 1])};
}

OverlayPoint overlay_point_of(int image_id, int kind, int frame, int index) {
    if (kind < 0 || kind >= kOverlayKindCount) {
        return OverlayPoint{kUnusedOverlayPoint, kUnusedOverlayPoint};
    }
    if (image_id >= 0 && image_id < kClassicImageCount) {
        return overlay_point_in(image_overlays[kind][image_id], frame, index);
    }
    return OverlayPoint{kUnusedOverlayPoint, kUnusedOverlayPoint};
}

OverlayPoint image_overlay_point(const CImage* image, int kind, int index) {
    OverlayPoint point = overlay_point_of(image->image_id, kind, image->frame, index);
    // Mirrored images mirror x about the centre. The unused mark must stay as it is, or callers
    // would take it for a real point.
    if ((image->flags & kImageFlipped) != 0 && point.x != kUnusedOverlayPoint) {
        point.x = static_cast<int8_t>(-point.x);
    }
    return point;
}

void count_damage_points() {
    for (int id = 0; id < kClassicImageCount; ++id) {
        int usable = 0;
        for (int i = 0; i < 22; ++i) {
            // Entry 0 alone is read, up to 22 points; points marked unused on both axes are left
            // out. The doubled count is at most 44, so it fits a byte.
            OverlayPoint p = overlay_point_in(image_overlays[kOverlayDamage][id], 0, i);
            if (image_overlays[kOverlayDamage][id].data != nullptr &&
                !(p.x == kUnusedOverlayPoint && p.y == kUnusedOverlayPoint)) {
                ++usable;
            }
        }
        image_damage_point_counts[id] = static_cast<uint8_t>(usable * 2);
    }
}

CImage* image_from_index(int index) {
    // Numbers start at 1, so 0 can stand for no image: 1 is the first record.
    if (index <= 0 || index > static_cast<int>(image_table.size())) {
        return nullptr;
    }
    // The caller may write the record, a free one too (a load): it no longer counts as the reset left it.
    note_table_image(&image_table[static_cast<size_t>(index - 1)]);
    return &image_table[static_cast<size_t>(index - 1)];
}

ImageNumbers image_numbers() {
    return ImageNumbers{image_table.data(), image_table.size()};
}

int image_index(const CImage* image) {
    return image_numbers()(image);
}

std::vector<uint8_t> selection_colour_rows;
uint8_t              image_shift_remap[256] = {};

namespace {

// An 8-bit picture's pixels, row after row; false when the bytes are not a PCX of that depth.
bool decode_8bit_pcx(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels, int32_t* width,
                     int32_t* height) {
    int32_t w = 0, h = 0, depth = 0;
    // The first call has no room for pixels and gives the size and depth; the second fills a
    // buffer made to that size.
    if (file.empty() || file.size() > UINT32_MAX ||
        kovel_bitmap_decode(0, file.data(), static_cast<uint32_t>(file.size()), nullptr, nullptr, 0, &w, &h,
                            &depth) == 0 ||
        depth != 8 || w <= 0 || h <= 0) {
        return false;
    }
    pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    if (kovel_bitmap_decode(0, file.data(), static_cast<uint32_t>(file.size()), nullptr, pixels->data(),
                            static_cast<uint32_t>(pixels->size()), &w, &h, &depth) == 0) {
        return false;
    }
    *width  = w;
    *height = h;
    return true;
}

void set_identity_shift_remap() {
    for (int i = 0; i < 256; ++i) {
        image_shift_remap[i] = static_cast<uint8_t>(i);
    }
}

bool refuse(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

}  // namespace

// The parts are loaded one by one, and a failure returns at once with its reason; what was loaded
// before it stays.
bool load_image_tables(GameFileReader read, void* context, int count, std::string* error,
                       void (*keep_alive)()) {
    std::vector<uint8_t> file;
    if (!read("scripts\\iscript.bin", &file, context)) {
        return refuse(error, "cannot load scripts\\iscript.bin");
    }
    if (!iscript_load(std::move(file))) {
        return refuse(error, "scripts\\iscript.bin is damaged");
    }
    // The vector was moved from, so it is brought back to a known empty state before the next
    // read.
    file.clear();
    if (!read("arr\\images.dat", &file, context)) {
        return refuse(error, "cannot load arr\\images.dat");
    }
    if (!read_images_dat(file.data(), file.size())) {
        return refuse(error, "arr\\images.dat is damaged");
    }
    if (!read("game\\tselect.pcx", &file, context)) {
        return refuse(error, "cannot load game\\tselect.pcx");
    }
    std::vector<uint8_t> pixels;
    int32_t              width = 0, height = 0;
    if (!decode_8bit_pcx(file, &pixels, &width, &height) || width < 8) {
        return refuse(error, "game\\tselect.pcx is damaged");
    }
    selection_colour_rows.clear();
    for (int32_t row = 0; row < height; ++row) {
        // Eight pixels are taken from each row, which is why a narrower picture is refused above.
        const uint8_t* at = pixels.data() + static_cast<size_t>(row) * width;
        selection_colour_rows.insert(selection_colour_rows.end(), at, at + 8);
    }
    set_identity_shift_remap();
    return load_image_pictures(read, context, count, error, keep_alive);
}

void start_image_tables(bool expansion) {
    std::string error;
    if (!load_image_tables(&load_game_file_bytes, nullptr,
                           expansion ? kImageIdsWithExpansion : kImageIdsWithoutExpansion, &error)) {
        fatal_errorf("%s", error.c_str());
    }
    static bool registered = false;
    if (!registered) {
        registered = true;
        add_exit_callback([](uint8_t) { free_image_tables(); });
    }
}

void free_image_tables() {
    iscript = Iscript{};
    free_image_pictures();
    selection_colour_rows.clear();
}

bool load_shift_remap(GameFileReader read, void* context, const char* tileset_name) {
    // Done before anything can fail, so a false result leaves the identity table and not the last
    // tileset's.
    set_identity_shift_remap();
    if (tileset_name == nullptr || !plat::is_contained_name(tileset_name)) {
        return false;
    }
    std::vector<uint8_t> file, pixels;
    int32_t              width = 0, height = 0;
    std::string          name = std::string("Tileset\\") + tileset_name + "\\shift.pcx";
    if (!read(name.c_str(), &file, context) || !decode_8bit_pcx(file, &pixels, &width, &height) ||
        pixels.size() < 256) {
        return false;
    }
    std::memcpy(image_shift_remap, pixels.data(), 256);
    return true;
}

// The number of records now in the table, free or used; image_table_room gives how many fit before
// the storage would move.
int image_table_capacity() {
    return static_cast<int>(image_table.size());
}

int image_table_room() {
    return static_cast<int>(image_table.capacity());
}

ImageList image_free_ends() {
    return image_free_list;
}

CImage* image_table_add_free() {
    // Growing past the reserved room would move the records, and links from sprites and lists
    // would point at old storage.
    if (image_table.size() >= image_table.capacity()) {
        return nullptr;
    }
    note_table_image(image_free_list.tail);
    CImage& record = image_table.emplace_back();
    record.prev    = image_free_list.tail;
    record.next    = nullptr;
    if (image_free_list.tail != nullptr) {
        image_free_list.tail->next = &record;
    } else {
        image_free_list.head = &record;
    }
    image_free_list.tail = &record;
    return &record;
}

void image_table_clear() {
    image_table.assign(image_table.size(), CImage{});
    image_free_list = {};
    // Until the load that follows puts the free list back in its saved order, every record counts as written.
    image_untouched = {};
}

bool image_in_use(const CImage* image) {
    return image->grp != nullptr || image->sprite != nullptr;
}

// Links the free records in rising order, which is not the order of a reset: with 0 and 2 in use
// of five, the list is 1 3 4. The untouched span is dropped, since the old links no longer hold.
void image_rebuild_free_list() {
    image_free_list = {};
    image_untouched = {};
    for (CImage& image : image_table) {
        if (image_in_use(&image)) {
            continue;
        }
        image.prev = image_free_list.tail;
        image.next = nullptr;
        if (image_free_list.tail != nullptr) {
            image_free_list.tail->next = &image;
        } else {
            image_free_list.head = &image;
        }
        image_free_list.tail = &image;
    }
}

// Works out both routines from draw_function and flags without the side effects of
// image_set_draw_function, which would ask for a redraw and could restart a flash.
void image_choose_routines(CImage* image) {
    image->update_routine = update_routine_for(image->draw_function);
    choose_render_routine(image);
}

std::vector<uint32_t> image_free_order() {
    std::vector<uint32_t> order;
    for (const CImage* r = image_free_list.head; r != nullptr; r = r->next) {
        order.push_back(static_cast<uint32_t>(r - image_table.data()));
    }
    return order;
}

bool restore_image_free_order(const std::vector<uint32_t>& order) {
    std::vector<uint8_t> seen(image_table.size(), 0);
    for (uint32_t index : order) {
        // The whole order is checked before any link changes, so a false result leaves the list as
        // it was. A number past the table, one given twice as in 2 2, or a record in use is
        // refused.
        if (index >= image_table.size() || seen[index] != 0 || image_in_use(&image_table[index])) {
            return false;
        }
        seen[index] = 1;
    }
    // A load names the free list twice (its classic section and its own list table): the second time it is
    // mostly the list already linked, whose records then keep their links and the table its untouched span.
    if (free_list_is(image_free_list, image_table.data(), order)) {
        return true;
    }
    image_free_list = {};
    for (uint32_t index : order) {
        CImage& r = image_table[index];
        r.prev    = image_free_list.tail;
        r.next    = nullptr;
        if (image_free_list.tail != nullptr) {
            image_free_list.tail->next = &r;
        } else {
            image_free_list.head = &r;
        }
        image_free_list.tail = &r;
    }
    find_untouched_images();
    return true;
}

bool image_as_reset(int32_t i) {
    const auto n = static_cast<int32_t>(image_table.size());
    // Record 0 does not count, and after a change of size the links no longer match those of a
    // reset, so no record counts.
    if (i < 1 || i >= n || image_reset_size != n) {
        return false;
    }
    // The links first: a written record mostly differs there, and the rest is one run of zero bytes.
    const CImage& image = image_table[static_cast<size_t>(i)];
    // Relies on image_id being the first member after the links and on a fresh CImage being all
    // zero bytes from there on.
    return image.prev == reset_link_prev<CImage>(image_table.data(), n, i) &&
           image.next == reset_link_next<CImage>(image_table.data(), n, i) &&
           bytes_are_zero(reinterpret_cast<const unsigned char*>(&image) + offsetof(CImage, image_id),
                          sizeof(CImage) - offsetof(CImage, image_id));
}

void find_untouched_images() {
    image_untouched = find_untouched_span(static_cast<int32_t>(image_table.size()), image_as_reset);
}

// For code elsewhere that writes a table record directly; without the call a later reset could
// leave the changes in place.
void note_image_written(const CImage* image) {
    note_table_image(image);
}

UntouchedSpan image_untouched_span() {
    return image_untouched;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
// The remembered buildings' images, whose records are sized at each reset.
void remembered_pool_span(void** start, uint64_t* bytes) {
    // A function and not a fixed region, because a reset may move the vector's storage or change
    // its size.
    std::vector<CImage>& records = pools[kPoolRemembered].records;
    *start                       = records.empty() ? nullptr : records.data();
    *bytes                       = records.size() * sizeof(CImage);
}

// Game state outside the engine's data image: rewinds copy it with the rest. The remembered buildings'
// pool goes with them: the remembered-building records it serves are copied too.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&image_free_list, sizeof image_free_list) &&
    register_state_region(&image_untouched, sizeof image_untouched) &&
    register_state_source(&remembered_pool_span) &&
    register_state_region(&pools[kPoolRemembered].free, sizeof pools[kPoolRemembered].free) &&
    register_state_region(&pools[kPoolRemembered].untouched, sizeof pools[kPoolRemembered].untouched);

}  // namespace
