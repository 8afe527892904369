// Images: one animated frame set of a .grp picture, drawn as part of a sprite.
//
// Every image runs its own animation script (iscript.h), which picks its frames, moves its offset and spawns
// further images. Images live in one fixed table plus four small pools for the feedback images that sprites
// own (bars, selection circles, placement ghosts and boxes). Every table follows one free-list rule, which is
// part of the engine's determinism: a reset table hands out record 0, then n - 1 down to 1; a freed record
// goes right behind the list head. No order ever depends on an address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/record_list.h"
#include "base/record_number.h"
#include "sprites/group.h"
#include "sprites/grp.h"

struct CSprite;

// Where the next instruction of an image's script is, and how long it still waits.
struct IscriptState {
    uint32_t header;          // position of the script's header in the script buffer
    uint32_t pc;              // position of the next instruction
    uint32_t return_address;  // set by call
    uint8_t  animation;
    uint8_t  wait;  // frames left before the next instruction runs
};

enum ImageFlags : uint16_t {
    kImageRedraw         = 0x0001,
    kImageFlipped        = 0x0002,
    kImageYFrozen        = 0x0004,
    kImageTurns          = 0x0008,
    kImageFullScript     = 0x0010,
    kImageClickable      = 0x0020,
    kImageHidden         = 0x0040,
    kImageFollowsOverlay = 0x0080,
};

struct CImage {
    CImage*          prev;
    CImage*          next;
    uint16_t         image_id;
    uint8_t          draw_function;
    uint8_t          direction;
    uint16_t         flags;
    int8_t           x_offset;
    int8_t           y_offset;
    IscriptState     script;
    uint16_t         frameset;
    uint16_t         frame;
    int32_t          map_x;
    int32_t          map_y;
    int16_t          screen_x;
    int16_t          screen_y;
    int16_t          bounds_left;
    int16_t          bounds_top;
    int16_t          bounds_width;
    int16_t          bounds_height;
    const GrpHeader* grp;
    uint64_t         colouring;
    uint8_t          render_routine;  // render routine id: draw function × 2 + flipped
    uint8_t          update_routine;  // ImageUpdateRoutine
    CSprite*         sprite;
};

enum ImageUpdateRoutine : uint8_t {
    kUpdateNone       = 0,
    kUpdateCloaking   = 1,
    kUpdateUncloaking = 2,
    kUpdateWarpFlash  = 3,
};

inline constexpr int kDrawFunctionCount = 18;
inline constexpr int kClassicImageCount = 999;
inline constexpr int kImageRoom         = 16384;  // rows mods may add, up to the image count
inline constexpr int kOverlayKindCount  = 6;  // attack, damage, special, landing dust, lift-off dust, shield

// images.dat, one entry per image id; mods add rows up to image_count.
struct ImagesDat {
    uint32_t grp[kImageRoom];
    uint8_t  turns[kImageRoom];
    uint8_t  clickable[kImageRoom];
    uint8_t  use_full_iscript[kImageRoom];
    uint8_t  draw_if_cloaked[kImageRoom];
    uint8_t  draw_function[kImageRoom];
    uint8_t  remapping[kImageRoom];
    uint32_t script[kImageRoom];
    uint32_t shield_overlay[kImageRoom];
    uint32_t attack_overlay[kImageRoom];
    uint32_t damage_overlay[kImageRoom];
    uint32_t special_overlay[kImageRoom];
    uint32_t landing_dust_overlay[kImageRoom];
    uint32_t liftoff_dust_overlay[kImageRoom];
};

// The exact size of images.dat: its columns one after the other.
inline constexpr size_t kImagesDatSize = kClassicImageCount * (4 + 6 * 1 + 4 + 6 * 4);

extern ImagesDat images_dat;
extern int       image_count;  // 999 without mods

// image_rows: the rows of images_dat that hold values (a mod's rows included).
inline int image_rows() {
    return image_count < kImageRoom ? image_count : kImageRoom;
}

// read_images_dat: the columns of images.dat; false (and nothing changed) unless the bytes have its exact
// size.
bool read_images_dat(const uint8_t* bytes, size_t size);
// The columns of images.dat in file order, and their count (WideDatColumn, units/record/UnitsDat.h).
struct WideDatColumn;
const WideDatColumn* images_dat_columns(size_t* count);

// The loaded pictures and overlay point files of every image id (null when the id has none).
struct OverlayPoint {
    int8_t x;
    int8_t y;
};
inline constexpr int8_t kUnusedOverlayPoint = 127;

// An overlay point file as loaded: per frame, the position of its point list at byte 8 + 4 × frame.
struct OverlayFile {
    const uint8_t* data;
    uint32_t       size;
};
extern const GrpHeader* image_grps[kClassicImageCount];
extern OverlayFile      image_overlays[kOverlayKindCount][kClassicImageCount];
extern uint8_t          image_damage_point_counts[kClassicImageCount];

// image_picture: the frames an image id draws with: its loaded picture, a mod image's own frames or, for a
// mod image that shares them, its base's; null when it has none.
const GrpHeader* image_picture(int image_id);

inline constexpr int kOverlayAttack      = 0;
inline constexpr int kOverlayDamage      = 1;
inline constexpr int kOverlaySpecial     = 2;
inline constexpr int kOverlayLandingDust = 3;
inline constexpr int kOverlayLiftoffDust = 4;
inline constexpr int kOverlayShield      = 5;

// count_damage_points: for every classic image, twice the usable damage points (0..21) of frame 0.
void count_damage_points();
// overlay_point_in: point index of list entry (a frame, or a direction's column) of an overlay file.
OverlayPoint overlay_point_in(const OverlayFile& file, int entry, int index);

// The view the screen positions are computed against (the game view's top-left and the screen's size).
struct ImageView {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};
extern ImageView image_view;

// A list of records through prev/next with head and tail: free lists, pools, sprite image lists.
struct ImageList {
    CImage* head;
    CImage* tail;
};

// The fixed pools of feedback images that sprites own (sizes for classic and extended games), and the
// images of the remembered buildings' copies: like the feedback images they are one copy's view alone, so
// that making or dropping them never changes which record of the image table the game takes next.
enum ImagePool {
    kPoolBars       = 0,
    kPoolSelection  = 1,
    kPoolGhost      = 2,
    kPoolBox        = 3,
    kPoolRemembered = 4,
    kPoolCount      = 5
};
// Room in the remembered pool per remembered-building record: a building's picture, its shadow and its
// overlays. A copy that finds the pool short is not made (the building is simply not remembered).
inline constexpr int kRememberedImagesPerBuilding = 6;

// reset_images: empties the image table (sized by engine_capacities.images) and the four pools and builds
// their free lists; gives the bar images id 560 with draw function 11 and the box images id 583 with draw
// function 15, each with a one-frame picture header of its own. extended picks the larger pool sizes.
void reset_images(bool extended);

CImage* alloc_image();
// alloc_image_from_tail / free_image_to_tail: the table's free list taken and given back at its tail, the
// end the game reaches last: a remembered building lent to the tables for a save takes its records there
// and gives them back in the reverse order, which leaves the free list as it was.
CImage* alloc_image_from_tail();
void    free_image_to_tail(CImage* image);
CImage* alloc_pool_image(ImagePool pool);
void    free_pool_image(CImage* image);
int     image_pool_free_count(ImagePool pool);
// image_pool_record: record i of a pool (for walks over every pool image in use); null past its size.
CImage* image_pool_record(ImagePool pool, int i);
// image_set_one_frame_size: the one-frame picture of a bar or box image takes the size; false for others.
bool image_set_one_frame_size(CImage* image, int width, int height);
int  image_free_count();

// image_free: unlinks the image from its sprite and puts it back on its free list (the table's or its
// pool's).
void image_free(CImage* image);

// image_init: an id outside the table becomes 0. Resets the record for the id, sprite and offsets.
void image_init(CImage* image, int image_id, CSprite* sprite, int x_offset, int y_offset);
// image_setup: draw function and script from images.dat, then plays "Init" and places the image on screen.
void image_setup(CImage* image);

void image_set_draw_function(CImage* image, int draw_function);
void image_set_direction(CImage* image, int direction);
void image_set_facing(CImage* image, int facing);
void image_set_flip(CImage* image, bool flipped);
void image_copy_direction(CImage* image, const CImage* other);
void image_set_follow_overlay(CImage* image, bool on);
void image_set_offset(CImage* image, int x, int y);
void image_set_y_offset(CImage* image, int y);
void image_set_frameset(CImage* image, int frameset);
void image_update_frame(CImage* image);
void image_update_screen_position(CImage* image);
void image_invalidate(CImage* image);
void image_reset_script(CImage* image);
void image_start_warp_texture(CImage* image);

// image_run_update: the image's per-frame update routine (fades, warp flash).
void image_run_update(CImage* image);

// image_hit_test: true when (x, y), relative to the image's map position, is an opaque pixel of its frame.
bool image_hit_test(const CImage* image, int x, int y);

struct MapRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
MapRect image_frame_rect(const CImage* image);

// image_overlay_point: point index of kind for the image's frame ((127, 127) when there is none); x negated
// for flipped images.
OverlayPoint image_overlay_point(const CImage* image, int kind, int index);
// overlay_point_of: point index of frame's list of the overlay of kind for an image id, unflipped.
OverlayPoint overlay_point_of(int image_id, int kind, int frame, int index);

// image_is_32_direction: a mod image whose frame sets count in steps of 17 and show 32 directions.
bool image_is_32_direction(const CImage* image);

CImage* image_from_index(int index);  // 1-based; null for 0 and past the capacity
int     image_index(const CImage* image);

// ImageNumbers: image_index's answers, inline, for a walk that asks many of them while the table is neither
// grown nor released (image_numbers() takes the table as it stands).
struct ImageNumbers {
    const CImage* first = nullptr;
    size_t        count = 0;

    int operator()(const CImage* image) const;
};
ImageNumbers image_numbers();

// The state hash asks this of every image and of its neighbours each frame.
inline int ImageNumbers::operator()(const CImage* image) const {
    return static_cast<int>(record_number_in(first, first + count, image));
}

// The rows of "game\tselect.pcx": 8 colour indexes per row that selection circles put into remap entries
// 1..8; and the 256-byte shift remap that draw function 16 draws through (the identity until loaded).
extern std::vector<uint8_t> selection_colour_rows;
extern uint8_t              image_shift_remap[256];

// load_image_tables: at engine start: "scripts\iscript.bin", "arr\images.dat", "game\tselect.pcx", then the
// pictures and overlay files of ids 0..count - 1. False with "cannot load <name>" (or "<name> is damaged")
// when a file is missing or unusable; the engine's start turns that into its fatal error.
bool load_image_tables(GameFileReader read, void* context, int count, std::string* error,
                       void (*keep_alive)() = nullptr);
// start_image_tables: the engine start's call: the tables from the game's archives (all 999 ids with the
// expansion's data, else 755), free_image_tables registered as an exit callback; a failure is the engine's
// fatal error naming the file.
void start_image_tables(bool expansion);
// free_image_tables: the exit clean-up: the script buffer and every distinct picture and overlay block.
void free_image_tables();
// load_shift_remap: the first 256 pixels of "Tileset\<name>\shift.pcx" become the shift remap; false (the
// identity kept) when the file is missing or too small.
bool load_shift_remap(GameFileReader read, void* context, const char* tileset_name);

// --- the image table in saved games (saved_objects.cpp)
// -----------------------------------------------------

// image_table_capacity: the records of the image table (its pools not counted).
int image_table_capacity();
// image_table_room: the records the table may grow to within a game (kTableRoomFactor times its capacity);
// image_free_ends: the free list's head and tail; image_table_add_free: one more zeroed record at the table's
// end, appended behind the free list's tail, or null at the room. A memory-address map that rebuilds the
// free list over memory of its own gets records for its nodes this way; the next reset sizes the table anew.
int       image_table_room();
ImageList image_free_ends();
CImage*   image_table_add_free();
// image_table_clear: every record of the table zeroed and the free list emptied, ready to be loaded.
void image_table_clear();
// image_in_use: the record belongs to a sprite or shows a picture. An image whose id has no picture still
// lives in its sprite's list (a mod's images.dat may name a picture the install lacks), so a picture alone
// does not tell a record in use from a free one.
bool image_in_use(const CImage* image);
// image_rebuild_free_list: the free list in table order from the records not in use.
void image_rebuild_free_list();
// note_image_written: the table's record may no longer hold what the reset left in it (code that writes a
// record it did not take from a list or by number calls it); image_untouched_span: the records still as the
// reset left them; image_as_reset: whether record i (1 .. capacity - 1) holds the reset's bytes;
// find_untouched_images: the span found again from the records (a load calls it once its lists are back).
void          note_image_written(const CImage* image);
UntouchedSpan image_untouched_span();
bool          image_as_reset(int32_t i);
void          find_untouched_images();
// image_free_order / restore_image_free_order: the free list as 0-based table indexes from its head, and the
// free list relinked in such an order (saved games: the order decides which record a new image takes). The
// restore refuses, changing nothing, an index past the table, twice or of a record in use.
std::vector<uint32_t> image_free_order();
bool                  restore_image_free_order(const std::vector<uint32_t>& order);
// image_choose_routines: the update and render routines again from the draw function and the flip.
void image_choose_routines(CImage* image);
