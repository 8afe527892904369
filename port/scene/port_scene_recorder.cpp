/*
 * Turns the engine's draws onto the screen into a list of primitives that a GPU presenter can
 * compose. Listeners registered while the program starts drive it: a view redraw starts a
 * recording, the draw hooks append primitives in drawing order, and the scene mode decides at
 * which point the list is published. State lives in the single object rec, whose settings are
 * mirrored into scene_marks for the engine's drawing to read. Draws of one recording are cleared
 * when the next begins, while decoded images and lookup tables persist and are shared by content
 * or address. A published list is taken once, and must be read before the next recording adds to
 * those persistent stores.
 */
#include "port/scene/port_scene_recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/base/scene_marks.h"
#include "engine/map/Gamemap.h"
#include "engine/map/map_events.h"
#include "engine/map/scroll.h"
#include "engine/map/terrain_view.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/cacheblit.h"
#include "engine/video/screen_events.h"
#include "engine/video/vidblit.h"
#include "engine/video/view_draw_events.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_kovelblit.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_looks_events.h"
#include "port/scene/port_scene_events.h"
#include "port/scene/port_scene_view_calls.h"
#include "port/scene/port_scene_window_calls.h"
#include "port/scene/port_terrain_rings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kGolden    = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kFnvPrime  = 0x100000001B3ull;
constexpr uint64_t kMixFactor = 0xFF51AFD7ED558CCDull;
// Stands in a primitive's entry where there is no image or table to name. It has the same bits as
// the -1 that scene_frame_image returns for a null frame.
constexpr uint32_t kNone      = 0xFFFFFFFFu;

// The hash is kept beside the id because the cache is keyed by address: when another frame comes
// to lie at the same address, the hashes differ and the frame is decoded again.
struct CachedFrame {
    uint64_t hash;
    int32_t  id;
};

// One slot of the cache in front of intern_scene_table. The default offset of -1 can never count
// as a hit, so a reset entry needs no separate flag.
struct TableCacheEntry {
    const uint8_t* address = nullptr;
    uint32_t       length  = 0;
    uint32_t       slot    = 0;
    uint32_t       serial  = 0;
    int32_t        offset  = -1;
};

// Where an interned table lies in the blob. The length is the table's own, without the zero bytes
// that pad the blob to the next multiple of 16.
struct BlobEntry {
    uint32_t offset;
    uint32_t length;
};

// The published copy: the list's pointers refer to these vectors, which the next recording leaves alone
// until the list was taken (a recording starts only after the present took it, or drops it).
struct Published {
    // Not all of the list's pointers lead into this struct: images, atlas, tables, minitiles and
    // ring cells are pointed at where they live, so their owners must not grow or clear them while
    // the list is being read.
    PortSceneList              list{};
    std::vector<uint8_t>       game_frame;
    std::vector<uint8_t>       mask;
    std::vector<uint32_t>      bin_starts;
    std::vector<uint32_t>      bin_list;
    std::vector<uint32_t>      over_starts;
    std::vector<uint32_t>      over_list;
    std::vector<PortScenePrim> prims;
    std::vector<int32_t>       source_ids;
    std::vector<int32_t>       grp_sizes;
    std::vector<uint8_t>       colour_slots;
    std::vector<uint16_t>      look_words;
    std::vector<uint8_t>       raw;
    std::vector<float>         area_values;
    std::vector<uint32_t>      megatiles;
    std::vector<uint8_t>       looks;
};

// The fields are grouped by lifetime: settings, flags of the current recording, stores that
// persist across frames, arrays emptied by begin_scene, and the published copy.
struct Recorder {
    int  mode        = -1;  // unread
    // Only the wish that the GPU draws. It takes effect while a presenter is active too, which is
    // why drawing_answer and note_scene_marks test both.
    bool gpu_drawing = false;
    // Set when the environment variable exists at all, even with a text that names no mode. It
    // then outranks default_gpu_scene and set_benchmark_gpu_scene, until set_scene_mode clears it.
    bool env_chose   = false;
    bool presenter   = false;

    bool recording          = false;
    // True from publish_scene until the list is taken, dropped by a new recording, or withdrawn.
    // It is the sole sign that out.list may be handed out.
    bool published          = false;
    bool render_view_ended  = false;
    bool looks_used         = false;
    bool fog_light_recorded = false;
    bool gpu_fog_light      = false;

    // Raised once per recording. Table cache entries carry it, so those of an earlier recording no
    // longer match and go through interning again.
    uint32_t scene_serial = 0;

    // Persist from one tileset load to the next.
    std::vector<PortSceneImage>                  images;
    // Texels of 16 bits: 0 is a pixel the image leaves uncovered, and 0x100 | c is a pixel of
    // colour index c. The extra bit tells a drawn pixel of colour 0 from a hole.
    std::vector<uint16_t>                        atlas;
    std::map<uintptr_t, CachedFrame>             frame_cache;  // by record address, ordered for range drops
    std::unordered_map<uintptr_t, int32_t>       glyph_cache;
    // Distinct tables end to end, each starting at a multiple of 16. Primitives refer to them by
    // byte offset, since the vector may move when it grows.
    std::vector<uint8_t>                         blob;
    std::unordered_multimap<uint64_t, BlobEntry> blob_index;
    TableCacheEntry                              table_cache[1024];

    // One recording.
    std::vector<PortScenePrim> prims;
    std::vector<int32_t>       source_ids;
    std::vector<int32_t>       grp_sizes;
    std::vector<uint8_t>       colour_slots;
    std::vector<uint16_t>      look_words;
    std::vector<uint8_t>       raw;
    std::vector<float>         area_values;
    // The source set by set_scene_source stays in force for each frame draw that follows, until it
    // is set again; -1 means no known source.
    int32_t                    source_id = -1;
    int32_t                    grp_size  = 0;

    // The fog primitive's light inputs.
    uint32_t fog_prim         = 0;
    // The light grid's position in the raw bytes is known only when the list is published, so the
    // first cell is kept here and added then.
    uint32_t fog_cell         = 0;
    int32_t  fog_ring_width   = 0;
    int32_t  fog_ring_height  = 0;
    int32_t  fog_coarse_pitch = 0;
    int32_t  fog_out_pitch    = 0;
    int32_t  fog_light_size   = 0;
    int32_t  fog_ramp_at      = 0;
    int32_t  fog_coarse_at    = 0;

    // The render view's end.
    uint32_t render_prims  = 0;
    int32_t  render_width  = 0;
    int32_t  render_height = 0;
    int32_t  render_rows   = 0;
    int32_t  render_ring_w = 0;  // the render view's size in tiles: its ring's
    int32_t  render_ring_h = 0;

    Clock::time_point start;
    double            last_ms  = 0;
    double            sum_ms   = 0;
    uint32_t          count_ms = 0;

    Published out;
};

Recorder rec;

// The marks the engine's drawing reads (base/scene_marks.h), noted after every change of what they follow.
void note_scene_marks() {
    // The marks are derived values, not state of their own: whoever changes mode, gpu_drawing,
    // presenter, recording or gpu_fog_light has to call this afterwards, or the engine's drawing
    // goes on with the old answer.
    const bool drawing           = rec.gpu_drawing && rec.presenter;
    scene_marks.scene_on_gpu     = rec.mode > 0 && drawing;
    scene_marks.recording_on_gpu = rec.recording && drawing;
    scene_marks.fog_light_on_gpu = rec.recording && rec.gpu_fog_light && drawing;
}

// Reads the environment the first time a mode is asked for, recognised by the negative mode.
// Setting a negative mode through set_scene_mode therefore makes the next query read the
// environment afresh.
void read_mode() {
    if (rec.mode >= 0) {
        return;
    }
    const char* value = std::getenv("VANTRELL_GPU_SCENE");
    rec.env_chose     = value != nullptr;
    bool gpu          = false;
    rec.mode          = value == nullptr ? kSceneModeNone : scene_mode_from_text(value, &gpu);
    // Without the variable gpu_drawing keeps its value; an unrecognised text, on the other hand,
    // switches it off, since scene_mode_from_text clears the flag first.
    if (value != nullptr) {
        rec.gpu_drawing = gpu;
    }
    note_scene_marks();
}

bool drawing_answer() {
    return rec.gpu_drawing && rec.presenter;
}

// The hooks take draws onto the screen only: a draw into another bitmap (a dialog's own picture) does not
// belong of the frame the GPU composes.
bool accepting() {
    return rec.recording && drawing_onto_screen();
}

// Puts two 16-bit halves into one word, low half first. The low value is masked so that a negative
// one cannot spill into the upper half: pack(-2, 3) gives 0x0003FFFE.
uint32_t pack(int low, int high) {
    return (static_cast<uint32_t>(low) & 0xFFFF) | (static_cast<uint32_t>(high) << 16);
}

// Every per-primitive array holds one value per primitive; hooks that set none leave the default.
void append_prim(const PortScenePrim& prim, bool frame_draw) {
    // The index the new primitive gets. Primitives that are not frame draws do not touch the side
    // arrays, so those may lag behind; the resizes fill the gap with defaults before a frame's own
    // values are pushed. After three glyphs, a frame draw grows source_ids to 3 entries of -1 and
    // then adds its own as the fourth.
    const size_t before = rec.prims.size();
    rec.prims.push_back(prim);
    rec.source_ids.resize(before, -1);
    rec.grp_sizes.resize(before, 0);
    rec.colour_slots.resize(before, 0);
    if (frame_draw) {
        rec.source_ids.push_back(rec.source_id);
        rec.grp_sizes.push_back(rec.source_id == -1 ? 0 : rec.grp_size);
        rec.colour_slots.push_back(static_cast<uint8_t>(current_draw_player()));
        // The look in force; the array stays empty until the first frame drawn under a look.
        const uint32_t word = current_look_word();
        // Once a first word is stored, later frames must store theirs even when it is 0, or the
        // words would shift against the primitives.
        if (word != 0 || !rec.look_words.empty()) {
            rec.look_words.resize(before, 0);
            rec.look_words.push_back(static_cast<uint16_t>(word));
            rec.looks_used = true;
        }
    }
    // Here the look words are brought level for primitives that are not frame draws as well, so a
    // non-empty array matches prims in length after each append.
    if (!rec.look_words.empty()) {
        rec.look_words.resize(rec.prims.size(), 0);
    }
}

// Copies bytes to the end of the recording's raw data and returns their offset. The space is
// rounded up to 16 and zero filled, so 20 bytes take 32 and the next block starts aligned. The
// result is an offset because a later append may move the vector; bytes may be null only when size
// is 0.
int32_t append_raw(const void* bytes, size_t size) {
    const size_t at = rec.raw.size();
    rec.raw.resize(at + ((size + 15) & ~size_t{15}), 0);
    if (size != 0) {
        std::memcpy(rec.raw.data() + at, bytes, size);
    }
    return static_cast<int32_t>(at);
}

uint32_t row_offset(const GrpFrame* frame, int row) {
    return grp_row_offset(*frame, row);
}

// Fingerprint that tells whether a cached frame record still describes the same picture. It mixes
// the size, the data address and the packets of the first row, so a check costs one row rather
// than a full decode. A frame without data or rows is hashed by its header values alone.
uint64_t frame_hash(const GrpFrame* frame) {
    uint64_t h = (static_cast<uint64_t>(frame->width) << 8) ^
                 (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(frame->data)) * kGolden) ^ frame->height;
    if (frame->data == nullptr || frame->height == 0) {
        return h;
    }
    const uint8_t* code = frame->data + row_offset(frame, 0);
    const auto     mix  = [&h](uint8_t b) { h = (h ^ b) * kFnvPrime; };
    // Walks packets until they cover the width. With the top bit set a packet skips pixels, with
    // 0x40 it repeats the one colour that follows, and otherwise that many colours follow. For
    // width 10 the codes 0x83, then 0x45 with a colour, then 0x02 with two colours cover 3, 8 and
    // 10 pixels, which ends the loop.
    for (int covered = 0; covered < frame->width;) {
        const uint8_t b = *code++;
        mix(b);
        if ((b & 0x80) != 0) {
            covered += b & 0x7F;
        } else if ((b & 0x40) != 0) {
            mix(*code++);
            covered += b & 0x3F;
        } else {
            for (int k = 0; k < b; ++k) {
                mix(*code++);
            }
            covered += b;
        }
        if (b == 0 || b == 0x80 || b == 0x40) {
            break;  // an empty packet never advances: a damaged row ends the hash rather than the loop
        }
    }
    return h;
}

// Appends the texels to the atlas and returns the image's index in images. The caller gives
// exactly width times height texels and the highest colour index used as pad.
int32_t add_image(uint32_t width, uint32_t height, uint32_t origin, const std::vector<uint16_t>& pixels,
                  uint32_t pad) {
    PortSceneImage image;
    image.offset = static_cast<uint32_t>(rec.atlas.size());
    image.size   = width | height << 16;
    image.origin = origin;
    image.pad    = pad;
    rec.atlas.insert(rec.atlas.end(), pixels.begin(), pixels.end());
    // Keeps the atlas length even, so that each image starts at an even texel. A 3 by 3 image has
    // 9 texels and gets a tenth, zero one.
    if ((rec.atlas.size() & 1) != 0) {
        rec.atlas.push_back(0);
    }
    rec.images.push_back(image);
    return static_cast<int32_t>(rec.images.size() - 1);
}

// Expands a packed frame into texels and adds it as a new image. The vector starts out zero, so
// skipped pixels and the remainder of a row cut short stay uncovered; a frame with null data
// becomes an image with no covered pixel.
int32_t decode_frame(const GrpFrame* frame) {
    const int             width  = frame->width;
    const int             height = frame->height;
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height, 0);
    uint32_t              pad = 0;
    for (int row = 0; row < height && frame->data != nullptr; ++row) {
        const uint8_t* code = frame->data + row_offset(frame, row);
        uint16_t*      out  = pixels.data() + static_cast<size_t>(row) * width;
        for (int x = 0; x < width;) {
            const uint8_t b = *code++;
            if ((b & 0x80) != 0) {
                x += b & 0x7F;
                // A packet of length zero does not move x, so it has to end the row or the loop
                // would never finish. The same holds for the zero count tested below.
                if ((b & 0x7F) == 0) {
                    break;
                }
                continue;
            }
            const bool repeat = (b & 0x40) != 0;
            const int  n      = repeat ? b & 0x3F : b;
            if (n == 0) {
                break;
            }
            const uint8_t value = repeat ? *code++ : 0;
            for (int k = 0; k < n; ++k) {
                // A literal packet's byte is consumed even if its pixel falls beyond the width;
                // only the write is skipped, which keeps a packet that runs past the edge from
                // writing into the next row.
                const uint8_t c = repeat ? value : *code++;
                if (x + k < width) {
                    out[x + k] = static_cast<uint16_t>(0x100 | c);
                    // The highest colour index among the written pixels. record_scene_draw uses it
                    // to cut a blend table down to the rows this frame can look up.
                    pad        = std::max<uint32_t>(pad, c);
                }
            }
            x += n;
        }
    }
    return add_image(static_cast<uint32_t>(width), static_cast<uint32_t>(height), pack(frame->x, frame->y),
                     pixels, pad);
}

// Decodes a font glyph once and returns its image id, found again by the address of its runs until
// clear_scene_images. The texels hold indexes 0 to 7 and no final colours, so one image serves
// whatever colour table a draw passes.
int32_t glyph_image(const uint8_t* runs, uint32_t run_bytes, int width, int rows) {
    const auto key   = reinterpret_cast<uintptr_t>(runs);
    const auto found = rec.glyph_cache.find(key);
    if (found != rec.glyph_cache.end()) {
        return found->second;
    }
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * rows, 0);
    const size_t          total = pixels.size();
    size_t                at    = 0;
    for (uint32_t i = 0; i < run_bytes && at < total; ++i) {
        // The upper five bits are pixels to skip, the lower three a colour index. 0x13 skips 2
        // pixels and writes one of index 3; 0x10 skips 2 and writes nothing; a byte up to 7 writes
        // one pixel without skipping. Skips run on across row ends, as the position counts through
        // the whole picture.
        const uint8_t c = runs[i];
        if (c > 7) {
            at += c >> 3;
            if (at >= total) {
                break;
            }
        }
        if (c <= 7 || (c & 7) != 0) {
            pixels[at++] = static_cast<uint16_t>((c & 7) | 0x100);
        }
    }
    const int32_t id = add_image(static_cast<uint32_t>(width), static_cast<uint32_t>(rows), 0, pixels, 7);
    rec.glyph_cache.emplace(key, id);
    return id;
}

// Hash for finding equal tables, eight bytes at a time and then the remaining ones singly. The
// copy into word allows any alignment. Collisions do no harm, since intern_scene_table compares
// the bytes themselves.
uint64_t bytes_hash(const uint8_t* bytes, uint32_t length) {
    uint64_t h = length ^ kGolden;
    uint32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * kMixFactor;
        h ^= h >> 29;
    }
    for (; i < length; ++i) {
        h = (h ^ bytes[i]) * kFnvPrime;
    }
    return h;
}

// Returns the blob offset of a table with exactly these bytes, adding it if there is none.
// Equality needs the same length as well: a table that is the beginning of a longer one is stored
// separately.
int32_t intern_scene_table(const uint8_t* table, uint32_t length) {
    const uint64_t h     = bytes_hash(table, length);
    const auto     range = rec.blob_index.equal_range(h);
    // The first entry stored with these bytes wins, so that a table keeps one offset for its whole life.
    int32_t best = -1;
    for (auto it = range.first; it != range.second; ++it) {
        const BlobEntry& e = it->second;
        if (e.length == length && std::memcmp(rec.blob.data() + e.offset, table, length) == 0 &&
            (best < 0 || e.offset < static_cast<uint32_t>(best))) {
            best = static_cast<int32_t>(e.offset);
        }
    }
    if (best >= 0) {
        return best;
    }
    const uint32_t offset = static_cast<uint32_t>(rec.blob.size());
    rec.blob.insert(rec.blob.end(), table, table + length);
    // The zero padding puts the next table at a multiple of 16; it is not part of the entry's
    // length and so is never compared.
    rec.blob.resize((rec.blob.size() + 15) & ~size_t{15}, 0);
    rec.blob_index.emplace(h, BlobEntry{offset, length});
    return static_cast<int32_t>(offset);
}

// Division rounding towards minus infinity, where the language rounds towards zero. A line
// starting 5 pixels before a buffer of width 640 lies in row -1: -5 / 640 gives 0 with a
// remainder, the signs differ, and q drops to -1. The divisor must not be zero.
int32_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return static_cast<int32_t>(q);
}

// Adds the time since begin_scene to the totals. Each path that ends a recording calls it once,
// before recording is cleared; a recording dropped because the presenter went away is not counted.
void stop_scene_timer() {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - rec.start).count();
    rec.last_ms     = ms;
    rec.sum_ms += ms;
    ++rec.count_ms;
}

// Builds the list from what has been recorded so far. The arrays of this recording are copied into
// rec.out, while images, atlas and tables are only pointed at. The mask may be null, in which case
// viewMask keeps its default; otherwise it must have the size of the screen bitmap.
void publish_scene(const uint8_t* mask) {
    Published&     out       = rec.out;
    PortSceneList& l         = out.list;
    const int      mode      = gpu_scene_mode();
    // Resetting the whole list matters because several fields below are set only under a
    // condition; values of the last published frame would otherwise remain in them.
    l                        = PortSceneList{};
    const bool     render    = rec.render_view_ended && mode == kSceneModeScreen;
    // In a mode below sprites the list carries no primitives, although the hooks have recorded
    // them.
    const uint32_t all       = mode >= kSceneModeSprites ? static_cast<uint32_t>(rec.prims.size()) : 0;
    uint32_t       map_count = all;
    // Splits the primitives at the point where the render view ended. With 500 recorded and 420 of
    // them before that point, 0 to 419 belong to the view's own buffer and 420 to 499 were drawn
    // over it on the screen.
    if (render && rec.render_prims < map_count) {
        map_count = rec.render_prims;
    }
    const int frame_width  = screen_bitmap.width;
    const int frame_height = screen_bitmap.height;
    const int view_rows    = std::min<int>(game_view_height, frame_height);
    const int copied_rows  = mode == kSceneModeScreen ? frame_height : view_rows;
    // The pixels of the engine's own frame are copied only while the GPU does not draw the scene.
    // Screen mode takes the full height, the other modes just the rows of the view.
    if (!drawing_answer() && screen_bitmap.data != nullptr) {
        out.game_frame.assign(screen_bitmap.data,
                              screen_bitmap.data + static_cast<size_t>(frame_width) * copied_rows);
        l.gameFrame = out.game_frame.data();
    }
    if (mask != nullptr) {
        out.mask.assign(mask, mask + static_cast<size_t>(frame_width) * frame_height);
        l.viewMask = out.mask.data();
    }
    l.mode          = mode;
    l.width         = render ? rec.render_width : frame_width;
    l.rows          = render ? rec.render_rows : view_rows;
    l.height        = render ? rec.render_height : frame_height;
    l.originX       = static_cast<int32_t>(screen_position_x);
    l.originY       = static_cast<int32_t>(screen_position_y);
    l.screenOriginX = l.originX;
    l.screenOriginY = l.originY;
    l.viewX         = l.originX;
    l.viewY         = l.originY;
    l.viewScale     = 1.0;
    if (render) {
        // The render view's buffer starts at its own origin; the screen samples it from the camera's.
        int buffer_x = 0;
        int buffer_y = 0;
        render_view_placement(&buffer_x, &buffer_y, &l.viewX, &l.viewY, &l.viewScale);
        l.originX = buffer_x;
        l.originY = buffer_y;
    }
    l.renderView   = render ? 1 : 0;
    l.screenWidth  = frame_width;
    l.screenHeight = frame_height;
    l.screenRows   = view_rows;

    // The ring of the view the list shows.
    l.ringIndex = render ? 1 : 0;
    // The render view's ring is addressed by its own size, which the view's no longer is once it has ended.
    l.ringWidth          = std::max(render ? rec.render_ring_w : scene_ring_width(), 0);
    l.ringHeight         = std::max(render ? rec.render_ring_h : scene_ring_height(), 0);
    PortSceneRing& ring  = scene_ring(l.ringIndex);
    const size_t   cells = static_cast<size_t>(l.ringWidth) * l.ringHeight;
    // A ring that has to grow is marked dirty as a whole: the end of ~0 is cut to the number of
    // cells below, so the range becomes 0 to cells.
    if (ring.cells.size() < cells) {
        ring.cells.resize(cells, kEmptySceneSlot);
        ring.dirty_first = 0;
        ring.dirty_end   = ~0ull;
    }
    l.ringCells  = ring.cells.data();
    // Brings the range into the ring. take_scene_list leaves first at the largest value and end at
    // 0; with 4096 cells that becomes 4096 and 0, and raising the end to the first makes an empty
    // range. Publishing does not clear the range, so the changes of a list nobody took are still
    // in the next one.
    l.dirtyFirst = static_cast<int32_t>(std::min<uint64_t>(ring.dirty_first, cells));
    l.dirtyEnd   = static_cast<int32_t>(std::min<uint64_t>(ring.dirty_end, cells));
    if (l.dirtyEnd < l.dirtyFirst) {
        l.dirtyEnd = l.dirtyFirst;
    }

    l.tilesetSerial = static_cast<int32_t>(scene_tileset_serial());
    l.ringSerial    = static_cast<int32_t>(scene_ring_serial());
    l.tileset       = map_tileset_index & 7;
    for (int i = 0; i < kStarLayers; ++i) {
        // The horizontal offsets of all layers come first, then the vertical ones, so layer i has
        // its pair at i and kStarLayers + i.
        l.parallax[i]               = star_layer_offsets[i].x >> 8;
        l.parallax[kStarLayers + i] = star_layer_offsets[i].y >> 8;
    }
    out.megatiles.clear();
    if (tileset.picture_refs != nullptr && scene_megatile_count() > 0) {
        const auto* refs = static_cast<const uint32_t*>(tileset.picture_refs);
        // Sixteen references per megatile. They are copied, unlike the minitile pictures, which
        // the list points at in the tileset.
        out.megatiles.assign(refs, refs + static_cast<size_t>(scene_megatile_count()) * 16);
    }
    l.megatiles     = out.megatiles.empty() ? nullptr : out.megatiles.data();
    l.megatileCount = std::max(scene_megatile_count(), 0);
    l.minitiles     = tileset.minitile_pictures.empty() ? nullptr : tileset.minitile_pictures.data();
    l.minitileCount = std::max(scene_minitile_count(), 0);

    l.images     = rec.images.empty() ? nullptr : rec.images.data();
    l.imageCount = static_cast<int32_t>(rec.images.size());
    l.atlas      = rec.atlas.data();
    l.atlasCount = static_cast<int32_t>(rec.atlas.size());
    l.tables     = rec.blob.data();
    l.tablesSize = static_cast<int32_t>(rec.blob.size());

    out.prims.assign(rec.prims.begin(), rec.prims.begin() + all);
    out.source_ids = rec.source_ids;
    // Levels the side arrays with prims: trailing primitives that were not frame draws get the
    // defaults, and a mode without primitives empties the arrays.
    out.source_ids.resize(all, -1);
    out.grp_sizes = rec.grp_sizes;
    out.grp_sizes.resize(all, 0);
    out.colour_slots = rec.colour_slots;
    out.colour_slots.resize(all, 0);
    out.look_words = rec.look_words;
    if (!out.look_words.empty()) {
        // An empty array stays empty, which gives a null lookWords and so tells the reader that no
        // frame was drawn under a look.
        out.look_words.resize(all, 0);
    }
    l.prims         = out.prims.data();
    l.primCount     = all;
    l.mapPrimCount  = static_cast<int32_t>(map_count);
    l.sourceIds     = out.source_ids.data();
    l.grpSizes      = out.grp_sizes.data();
    l.colourSlots   = out.colour_slots.data();
    l.lookWords     = out.look_words.empty() ? nullptr : out.look_words.data();
    out.area_values = rec.area_values;
    l.areaValues    = out.area_values.empty() ? nullptr : out.area_values.data();
    l.areaSize      = static_cast<int32_t>(out.area_values.size() * sizeof(float));

    // The looks' GPU records, for a frame that drew under a look or recorded a look effect.
    uint32_t       looks_size = 0;
    // Looks are packed only if this recording used one. Otherwise pointer and size are null and 0,
    // and the assign below simply empties the copy.
    const uint8_t* looks      = rec.looks_used ? pack_looks_for_gpu(&looks_size) : nullptr;
    out.looks.assign(looks, looks + (looks != nullptr ? looks_size : 0));
    l.looks     = out.looks.empty() ? nullptr : out.looks.data();
    l.looksSize = static_cast<int32_t>(out.looks.size());

    l.step     = 1;
    // Output width after dividing by the step, rounding up, then raised to a multiple of 4: a
    // width of 641 at step 1 gives 644. The bins must be built from this same width.
    l.outWidth = ((l.width + l.step - 1) / l.step + 3) & ~3;
    l.outRows  = (l.rows + l.step - 1) / l.step;
    bin_scene_prims(out.prims.data(), 0, map_count, l.width, l.rows, l.step, l.outWidth, l.outRows, &l.binsX,
                    &l.binsY, &out.bin_starts, &out.bin_list);
    l.binStarts     = out.bin_starts.data();
    l.binList       = out.bin_list.data();
    // The last start is the true number of entries. The list vector itself holds at least one
    // element even when no primitive falls into a bin, so its size cannot be used here.
    l.binListLength = static_cast<int32_t>(out.bin_starts.back());
    if (render) {
        // What was drawn after the render view ended lies in screen coordinates, so it is binned
        // against the screen's own size and always at step 1, apart from the view's primitives.
        bin_scene_prims(out.prims.data(), map_count, all, frame_width, view_rows, 1, (frame_width + 3) & ~3,
                        view_rows, &l.overBinsX, &l.overBinsY, &out.over_starts, &out.over_list);
        l.overBinStarts     = out.over_starts.data();
        l.overBinList       = out.over_list.data();
        l.overBinListLength = static_cast<int32_t>(out.over_starts.back());
    }

    out.raw = rec.raw;
    // Places the light grid directly behind the raw bytes, without enlarging them: rawSize does
    // not include it. With 8192 raw bytes and first cell 10, lightAt is 8192 and the fog
    // primitive's x becomes 8202. The index test covers a mode that publishes no primitives.
    if (rec.fog_light_recorded && rec.fog_prim < out.prims.size()) {
        l.lightAt                 = static_cast<int32_t>((out.raw.size() + 15) & ~size_t{15});
        l.lightSize               = (rec.fog_light_size + 15) & ~15;
        l.lightParams[0]          = rec.fog_coarse_at;
        l.lightParams[1]          = rec.fog_coarse_pitch;
        l.lightParams[2]          = rec.fog_ramp_at;
        l.lightParams[3]          = rec.fog_ring_width;
        l.lightParams[4]          = rec.fog_ring_height;
        l.lightParams[5]          = rec.fog_out_pitch;
        out.prims[rec.fog_prim].x = l.lightAt + static_cast<int32_t>(rec.fog_cell);
    }
    l.raw         = out.raw.data();
    l.rawSize     = static_cast<int32_t>(out.raw.size());
    rec.published = true;
}

// Where a pointer lands on the screen, refused when it lies outside the buffer.

}  // namespace

// --- modes and switches -------------------------------------------------------------------------------

int scene_mode_from_text(const char* text, bool* gpu_drawing) {
    *gpu_drawing = false;
    // Null, empty, overlong and unknown texts all mean no scene mode. Names are compared without
    // regard to ASCII case; "screen" and "gpu" choose the same mode, and only "gpu" also asks for
    // drawing on the GPU.
    if (text == nullptr) {
        return kSceneModeNone;
    }
    const size_t length = std::strlen(text);
    // At most 31 characters fit the zero-filled buffer of 32 with its terminator intact, which
    // strcmp below relies on.
    if (length == 0 || length > 31) {
        return kSceneModeNone;
    }
    char lower[32] = {};
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        lower[i]     = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const struct {
        const char* name;
        int         mode;
    } kNames[] = {{"terrain", kSceneModeTerrain},
                  {"sprites", kSceneModeSprites},
                  {"map", kSceneModeMap},
                  {"screen", kSceneModeScreen},
                  {"gpu", kSceneModeScreen}};
    for (const auto& n : kNames) {
        if (std::strcmp(lower, n.name) == 0) {
            *gpu_drawing = std::strcmp(n.name, "gpu") == 0;
            return n.mode;
        }
    }
    return kSceneModeNone;
}

int gpu_scene_mode() {
    read_mode();
    return rec.mode;
}

bool gpu_drawing_on() {
    read_mode();
    return rec.gpu_drawing;
}

// Chooses the full screen scene drawn by the GPU unless the environment variable was present.
// read_mode has to come first, or env_chose would not be known yet.
void default_gpu_scene() {
    read_mode();
    if (!rec.env_chose) {
        rec.mode        = kSceneModeScreen;
        rec.gpu_drawing = true;
        note_scene_marks();
    }
}

void set_benchmark_gpu_scene(bool with_scene) {
    read_mode();
    if (!rec.env_chose) {
        rec.mode        = with_scene ? kSceneModeScreen : kSceneModeNone;
        rec.gpu_drawing = with_scene;
        note_scene_marks();
    }
}

// Overrides whatever was chosen before, the environment included. Clearing env_chose lets a later
// default_gpu_scene or benchmark setting take effect again.
void set_scene_mode(int mode, bool gpu_drawing) {
    rec.mode        = mode;
    rec.gpu_drawing = mode < 0 ? false : gpu_drawing;
    rec.env_chose   = false;
    note_scene_marks();
}

void set_scene_presenter_active(bool active) {
    rec.presenter = active;
    // Without a presenter nobody takes the list, so a recording under way and an untaken list are
    // both dropped rather than shown when a presenter returns.
    if (!active) {
        rec.recording = false;
        rec.published = false;
    }
    note_scene_marks();
}

bool scene_presenter_active() {
    return rec.presenter;
}

bool scene_on_gpu() {
    // The mark is worked out from the mode, so the environment must have been read before it is
    // looked at. The recording mark needs no such step, because begin_scene asks for the mode
    // before it starts a recording.
    read_mode();
    return scene_marks.scene_on_gpu;
}

bool scene_recording_on_gpu() {
    return scene_marks.recording_on_gpu;
}

bool scene_recording() {
    return rec.recording;
}

// --- the hooks ------------------------------------------------------------------------------------------

namespace {

// The answer to a draw the recorder took: the GPU draws it where it lies on the screen
// (engine/video/vidblit.h screen_area_drawn_on_gpu, which the engine's own drawing reads too).
bool drawn_on_gpu(const PortScenePrim& prim) {
    PortScenePrim placed = prim;
    // scene_prim_rect gives no rectangle for a distortion, so without this substitution on the
    // copy the draw would be answered as one lying off the screen.
    if ((placed.kind & 0xFF) == kScenePrimDistort) {
        // A distortion covers its frame's rectangle, as a plain frame does.
        placed.kind = kScenePrimFrame;
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!scene_prim_rect(placed, screen_bitmap.width, screen_bitmap.height, &left, &top, &right, &bottom)) {
        return drawing_answer();  // nothing of it lies on the screen
    }
    return screen_area_drawn_on_gpu(left, top, right, bottom);
}

// A frame drawn under a look that glows gets its glow around it, and each aura look of the draw its aura,
// both right after the frame and with its mirrored bit.
void record_look_dressing(const PortScenePrim& frame) {
    const uint32_t word   = current_look_word();
    const int      w      = static_cast<int>(frame.clip1 & 0xFFFF);
    const int      h      = static_cast<int>(frame.clip1 >> 16);
    const uint32_t mirror = frame.kind & kScenePrimMirrored;
    const uint32_t margin = word != 0 ? look_glow_margin(word) : 0;
    if (margin > 0) {
        // The glow's rectangle is the frame's, widened by the margin on all four sides: a 40 by 30
        // frame at (100, 50) with margin 3 gives 46 by 36 at (97, 47).
        const int     m = static_cast<int>(margin);
        PortScenePrim glow{kScenePrimLook | mirror,
                           frame.x - m,
                           frame.y - m,
                           frame.entry,
                           frame.clip0,
                           pack(w + 2 * m, h + 2 * m),
                           -1,
                           margin << 16 | (word & 0xFF) | 0x300};
        append_prim(glow, false);
        rec.looks_used = true;
    }
    for (int n = 0; n < 3; ++n) {
        const uint32_t aura = look_aura_slot(n);
        if (aura == 0) {
            continue;
        }
        // d widens the rectangle on all sides and e adds height at the top only. A 40 by 30 frame
        // at (100, 50) with d 6 and e 10 gives 52 by 52 at (94, 34).
        const int      d    = static_cast<int>((aura >> 8) & 0xFF);
        const int      e    = static_cast<int>((aura >> 16) & 0xFF);
        const uint32_t slot = static_cast<uint32_t>(current_draw_player()) & 0xFF;
        const uint32_t bits = static_cast<uint32_t>(d) | ((((aura >> 17) & 0x7F) | slot << 4) << 4);
        PortScenePrim  prim{kScenePrimLook | mirror,
                           frame.x - d,
                           frame.y - d - e,
                           frame.entry,
                           frame.clip0,
                           pack(w + 2 * d, h + 2 * d + e),
                           -1,
                           bits << 16 | (aura & 0xFF) | 0x400};
        append_prim(prim, false);
        rec.looks_used = true;
    }
}

}  // namespace

// Records one sprite frame draw, with rect naming the part of the frame that is shown. False means
// that nothing was recorded or that the GPU does not draw that area. Image and table are resolved
// first, then the primitive is appended, and its glow and auras follow it, since the order of the
// list is the drawing order.
bool record_scene_draw(int kind, int x, int y, const GrpFrame* frame, const FrameRect* rect,
                       const uint8_t* table, uint32_t table_length, uint32_t param) {
    if (!accepting() || frame == nullptr || rect == nullptr || rect->width <= 0 || rect->height <= 0) {
        return false;
    }
    PortScenePrim prim;
    prim.kind        = static_cast<uint32_t>(kind);
    prim.x           = x;
    prim.y           = y;
    const int32_t id = scene_frame_image(frame);
    prim.entry       = static_cast<uint32_t>(id);
    prim.clip0       = pack(rect->left, rect->top);
    prim.clip1       = pack(rect->width, rect->height);
    prim.param       = param;
    // The image's pad is its highest colour index, and each colour has a row of 256 bytes. A frame
    // whose highest colour is 15 needs 16 rows, so 4096 bytes are stored. A shorter table is left
    // at its own length.
    if ((kind & 0xFF) == static_cast<int>(kScenePrimBlend) && id >= 0) {
        // Only the rows of the colours the frame uses: the rest of a 64 KB blend table is never read.
        table_length = std::min<uint32_t>(table_length, (rec.images[static_cast<size_t>(id)].pad + 1) * 256);
    }
    prim.table = table != nullptr && table_length != 0 ? scene_table_id(table, table_length) : -1;
    append_prim(prim, true);
    // The comparison looks at the low byte alone, so flags such as the mirrored bit do not matter.
    // Other kinds get no glow or aura.
    if ((kind & 0xFF) == static_cast<int>(kScenePrimFrame)) {
        record_look_dressing(prim);
    }
    return drawn_on_gpu(prim);
}

bool record_scene_cloak(int x, int y, const GrpFrame* frame, const FrameRect* rect, const uint8_t* remap,
                        const uint8_t* brightness, int level, bool mirrored) {
    if (!accepting() || brightness == nullptr) {
        return false;
    }
    // A primitive has one table field, which the remap table takes, so the brightness table's blob
    // offset travels in param above the 8-bit level: offset 0x1000 with level 5 gives 0x100005.
    // The frame and its rectangle are checked by record_scene_draw.
    const uint32_t levels = static_cast<uint32_t>(scene_table_id(brightness, 256));
    return record_scene_draw(static_cast<int>(kScenePrimCloak + (mirrored ? kScenePrimMirrored : 0)), x, y,
                             frame, rect, remap, 256, (static_cast<uint32_t>(level) & 0xFF) | levels << 8);
}

namespace {

// The blits of port/formats, below this folder, are recorded through its hook; filled before main, as the
// recorder's other callers find it by name.
[[maybe_unused]] const bool kKovelBlitRecorderSet = (kovel_blit_recorder = record_scene_bitmap, true);

}  // namespace

bool record_scene_bitmap(uint8_t* destination, const uint8_t* source, int width, int height,
                         int destination_pitch, int source_pitch, const uint8_t* table, int mode) {
    int x = 0;
    int y = 0;
    // Takes a copy only if it lies wholly inside the screen bitmap and uses its pitch; a part
    // reaching outside would wrap into other rows. Modes 2 and 3 need a table, modes 0 and 1 must
    // come without one, and a mismatch is refused.
    if (!accepting() || width <= 0 || height <= 0 || source == nullptr || mode < 0 || mode > 3 ||
        destination_pitch != screen_bitmap.width || !screen_bitmap_point(destination, &x, &y) ||
        x + width > destination_pitch || y + height > screen_bitmap.height ||
        ((mode >= 2) != (table != nullptr))) {
        return false;
    }
    const int32_t at = static_cast<int32_t>(rec.raw.size());
    rec.raw.resize(at + ((static_cast<size_t>(width) * height + 15) & ~size_t{15}), 0);
    for (int r = 0; r < height; ++r) {
        // The rows are stored tightly, width bytes each, whatever the source's pitch. The signed
        // row offset also permits a negative pitch, for a source whose rows run upwards in memory.
        std::memcpy(rec.raw.data() + at + static_cast<size_t>(r) * width,
                    source + static_cast<ptrdiff_t>(r) * source_pitch, static_cast<size_t>(width));
    }
    PortScenePrim prim;
    prim.kind  = kScenePrimBlit;
    prim.x     = x;
    prim.y     = y;
    // A blit uses the fields differently from a frame: entry holds the offset of its 64 KB table
    // in the blob, and table holds the offset of its pixels in the raw data.
    prim.entry = table != nullptr ? static_cast<uint32_t>(scene_table_id(table, 65536)) : kNone;
    prim.clip0 = 0;
    prim.clip1 = pack(width, height);
    prim.table = at;
    prim.param = static_cast<uint32_t>(mode);
    append_prim(prim, false);
    return drawn_on_gpu(prim);
}

bool record_scene_line(uint8_t* first, int count, int step, uint8_t colour) {
    int x = 0;
    int y = 0;
    if (!accepting() || count <= 0 || step <= 0 || !screen_bitmap_point(first, &x, &y)) {
        return false;
    }
    PortScenePrim prim;
    prim.kind  = kScenePrimLine;
    // A line is kept as positions in the bitmap, not as coordinates: x is the index of the first
    // pixel, y the count, clip0 the distance between pixels and table the colour itself. On a
    // screen 640 wide, the pixel at column 10 of row 2 has x 1290, and a step of 640 draws
    // downwards.
    prim.x     = static_cast<int32_t>(first - screen_bitmap.data);
    prim.y     = count;
    prim.entry = kNone;
    prim.clip0 = static_cast<uint32_t>(step);
    prim.clip1 = 0;
    prim.table = colour;
    prim.param = 0;
    append_prim(prim, false);
    return drawn_on_gpu(prim);
}

bool record_scene_glyph(uint8_t* destination, const uint8_t* runs, int width, int height, int row_skip,
                        const uint8_t* colours) {
    int x = 0;
    int y = 0;
    if (!accepting() || !glyph_on_screen(destination, runs, width, height, row_skip, colours, &x, &y)) {
        return false;
    }
    PortScenePrim prim;
    prim.kind  = kScenePrimGlyph;
    prim.x     = x;
    prim.y     = y;
    // The length of the runs is not among the arguments; it is read from font_glyph_state, which
    // must still describe this glyph when the hook runs.
    prim.entry = static_cast<uint32_t>(glyph_image(runs, font_glyph_state.run_bytes, width, height));
    prim.clip0 = 0;
    prim.clip1 = pack(width, height);
    prim.table = scene_table_id(colours, 8);
    prim.param = 0;
    append_prim(prim, false);
    return drawn_on_gpu(prim);
}

void record_scene_star_picture(const uint8_t* pixels, int x, int y, int width, int height) {
    if (!accepting() || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    PortScenePrim prim;
    prim.kind  = kScenePrimStar;
    prim.x     = x;
    prim.y     = y;
    prim.entry = kNone;
    prim.clip0 = 0;
    prim.clip1 = pack(width, height);
    // The picture goes into the table store rather than the raw data, so one drawn frame after
    // frame is kept once. One byte per pixel, rows without gaps.
    prim.table = scene_table_id(pixels, static_cast<uint32_t>(width * height));
    prim.param = 0;
    append_prim(prim, false);
}

// Records the fog over the view, with its light in one of two forms: the finished light grid
// copied into the raw data, or the inputs from which the GPU works it out. A null light grid is
// accepted only with size 0, and fog_tables must hold 8192 bytes.
void record_scene_fog(const uint8_t* light_grid, int pitch, uint32_t size, uint32_t first_cell,
                      const uint8_t* fog_tables, const uint8_t* coarse, int coarse_pitch, int ring_width,
                      int ring_height, const uint8_t* light_ramp) {
    if (!accepting() || fog_tables == nullptr || pitch <= 0 || (light_grid == nullptr && size != 0)) {
        return;
    }
    PortScenePrim prim;
    prim.kind  = kScenePrimFog;
    prim.entry = kNone;
    prim.clip0 = 0;
    prim.clip1 = 0;
    prim.table = scene_table_id(fog_tables, 8192);
    prim.param = 0;
    prim.y     = pitch;
    // The GPU's way needs the mark, both inputs and a usable pitch; if one is absent the light
    // grid itself is stored instead.
    const bool gpu_light =
        gpu_fog_light_on() && coarse != nullptr && light_ramp != nullptr && coarse_pitch > 0;
    if (gpu_light) {
        rec.fog_ramp_at        = append_raw(light_ramp, 4096);
        // The coarse grid is read for three rows more than the ring's height, so the caller must
        // supply that many rows of coarse_pitch bytes.
        rec.fog_coarse_at      = append_raw(coarse, static_cast<size_t>(coarse_pitch) * (ring_height + 3));
        // The index the append at the end will give this primitive. It is noted so that
        // publish_scene can find it and fill in x, so no other primitive may be appended in
        // between.
        rec.fog_prim           = static_cast<uint32_t>(rec.prims.size());
        rec.fog_cell           = first_cell;
        rec.fog_ring_width     = ring_width;
        rec.fog_ring_height    = ring_height;
        rec.fog_coarse_pitch   = coarse_pitch;
        rec.fog_out_pitch      = pitch;
        rec.fog_light_size     = static_cast<int32_t>(size);
        rec.fog_light_recorded = true;
        prim.x                 = static_cast<int32_t>(first_cell);  // moved onto the light grid at publish
    } else {
        prim.x = append_raw(light_grid, size) + static_cast<int32_t>(first_cell);
    }
    append_prim(prim, false);
}

void set_scene_source(int image_id, int frame, int grp_width, int grp_height) {
    // A negative id ends the source. Frames drawn afterwards then carry -1 and size 0 and are not
    // credited to the image drawn before them.
    if (image_id < 0) {
        rec.source_id = -1;
        rec.grp_size  = 0;
        return;
    }
    rec.source_id = static_cast<int32_t>(pack(image_id, frame));
    rec.grp_size  = static_cast<int32_t>(pack(grp_width, grp_height));
}

// Replaces the values for the whole recording; the size is in bytes, and an incomplete last float
// is dropped. begin_scene empties them, so they have to be set after the recording has begun.
void set_scene_area_values(const float* values, uint32_t bytes) {
    rec.area_values.clear();
    if (values != nullptr) {
        rec.area_values.assign(values, values + bytes / sizeof(float));
    }
}

void record_scene_look_effect(int x, int y, int width, int height, uint32_t anchor, uint32_t values,
                              uint32_t param) {
    if (!accepting() || width <= 0 || height <= 0) {
        return;
    }
    // A look effect has no image, so the fields are reused: entry holds values and clip0 the
    // anchor. It is appended without source or colour slot, but it still needs the packed looks,
    // hence the flag below.
    PortScenePrim prim{kScenePrimLook, x, y, values, anchor, pack(width, height), -1, param};
    append_prim(prim, false);
    rec.looks_used = true;
}

namespace {

// The initialiser exists for its side effect: it registers the listener while the program's static
// objects are set up, and the comma expression then yields true.
[[maybe_unused]] const bool kLookEffectsHeard =
    (look_effect_drawn.listen(LookEffectDrawnPlace::scene,
                              [](const LookEffectDrawn& e, void*) {
                                  record_scene_look_effect(e.x, e.y, e.width, e.height, e.anchor, e.values,
                                                           e.param);
                              }),
     true);

}  // namespace

void record_scene_area(int x, int y, int width, int height, uint32_t values_at) {
    if (!accepting() || width <= 0 || height <= 0) {
        return;
    }
    PortScenePrim prim{kScenePrimArea, x, y, values_at, 0, pack(width, height), -1, 0};
    append_prim(prim, false);
}

bool gpu_fog_light_on() {
    return scene_marks.fog_light_on_gpu;
}

void set_gpu_fog_light(bool available) {
    // Merely says that the GPU is able to do it. gpu_fog_light_on answers true only during a
    // recording that the GPU also draws.
    rec.gpu_fog_light = available;
    note_scene_marks();
}

void forget_scene_picture(const void* grp_block) {
    if (grp_block == nullptr) {
        return;
    }
    const auto     begin = reinterpret_cast<uintptr_t>(grp_block);
    const uint64_t size  = kovel_block_size(grp_block);
    const auto     end   = begin + std::max<uint64_t>(size, 1);
    // Drops the cached frames whose records lie inside the block, since other data may come to lie
    // at those addresses. The ordered map makes this one range; a size of 0 counts as 1, so a
    // record at the very start still goes. The decoded images stay in the atlas, and ids already
    // recorded remain valid.
    rec.frame_cache.erase(rec.frame_cache.lower_bound(begin), rec.frame_cache.lower_bound(end));
}

// --- frame control --------------------------------------------------------------------------------------

bool begin_scene() {
    // No recording starts without a mode and a presenter, or while the megatile count is negative.
    // False leaves an untaken list and the previous recording's arrays as they were.
    if (gpu_scene_mode() <= 0 || !rec.presenter || scene_megatile_count() < 0) {
        return false;
    }
    int frame_width  = 0;
    int frame_height = 0;
    scene_window_calls.frame_size(&frame_width, &frame_height);
    // A list nobody took is about to be dropped. Its mask is announced first, but only if the
    // frame still has the size the mask was made for. This has to happen before published is
    // cleared.
    if (rec.published && rec.out.list.viewMask != nullptr && frame_width == rec.out.list.screenWidth &&
        frame_height == rec.out.list.screenHeight) {
        untaken_scene_dropped.raise({rec.out.list.viewMask, rec.out.list.screenRows});
    }
    rec.start = Clock::now();
    ++rec.scene_serial;
    rec.recording = true;
    note_scene_marks();
    rec.published          = false;
    rec.render_view_ended  = false;
    rec.fog_light_recorded = false;
    rec.looks_used         = false;
    // Only what belongs to one recording is emptied. Images, atlas and tables stay, so pictures
    // seen in earlier frames need not be decoded again.
    rec.prims.clear();
    rec.source_ids.clear();
    rec.grp_sizes.clear();
    rec.colour_slots.clear();
    rec.look_words.clear();
    rec.area_values.clear();
    rec.raw.clear();
    return true;
}

namespace {

// A list published before the view's end points into the recorder's own images, atlas and tables: the
// recording ends with it, or the rest of the view's draws would grow those under the list (the presenter
// reads it after the frame) and what they record would belong to no list anyway.
void publish_scene_early() {
    publish_scene(nullptr);
    stop_scene_timer();
    rec.recording = false;
    note_scene_marks();
}

}  // namespace

void scene_after_terrain() {
    // In terrain mode the list is complete here, before the sprites are drawn. The other modes
    // record on.
    if (rec.recording && gpu_scene_mode() == kSceneModeTerrain) {
        publish_scene_early();
    }
}

void scene_after_sprites() {
    if (rec.recording && gpu_scene_mode() == kSceneModeSprites) {
        publish_scene_early();
    }
}

void end_scene_view() {
    // The screen mode records past the view's end, up to finish_scene_frame. Map mode publishes
    // here, and a lesser mode that is still recording ends without a list.
    if (!rec.recording || gpu_scene_mode() > kSceneModeMap) {
        return;
    }
    if (gpu_scene_mode() == kSceneModeMap) {
        publish_scene(nullptr);
    }
    stop_scene_timer();
    rec.recording = false;
    note_scene_marks();
}

void finish_scene_frame(const uint8_t* mask, int width, int height) {
    if (!rec.presenter && !rec.recording) {
        return;  // SDL's renderer shows the frame: no cover mask to keep
    }
    // The frame takes the screen's width when this pass copies the screen into it, which comes right after;
    // it takes it now, so that the first pass after a width change (often the view's only redraw while
    // nothing moves) is published instead of being passed over as a mask of another size.
    if (mask != nullptr && width == screen_bitmap.width && height == screen_bitmap.height) {
        screen_mask_arrived.raise({width});
    }
    int frame_width  = 0;
    int frame_height = 0;
    scene_window_calls.frame_size(&frame_width, &frame_height);
    // The mask covers the frame pixel for pixel; one of another size says nothing about this frame.
    if (mask != nullptr && (width != frame_width || height != frame_height || width != screen_bitmap.width ||
                            height != screen_bitmap.height)) {
        scene_mask_refused.raise({});
        mask = nullptr;
    }
    const bool was_recording = rec.recording;
    // The full screen list is published only with a mask that fits. If the mask was absent or
    // refused, the recording still ends below, but no list comes of it and the frame has no scene
    // to take.
    if (was_recording && gpu_scene_mode() == kSceneModeScreen && mask != nullptr) {
        publish_scene(mask);
    }
    if (was_recording) {
        stop_scene_timer();
    }
    rec.recording = false;
    note_scene_marks();
    if (mask != nullptr) {
        // Listeners learn through the last value whether a list exists for this frame, so the
        // event must come after publish_scene and not before.
        scene_frame_masked.raise({mask, std::min<int>(game_view_height, height), rec.published});
        // A zoomed view's cover keeps only the pixels that still show the resampled view: what was drawn over
        // it afterwards and not recorded is the frame's own.
        if (rec.published && rec.out.list.renderView != 0) {
            scene_view_calls.narrow_scene_mask_for_zoom(mask, width, height);
        }
    }
}

const PortSceneList* take_scene_list() {
    if (!rec.published) {
        return nullptr;
    }
    // Hands the list out once and marks the ring as unchanged: first at the largest value and end
    // at 0 make an empty range for later tile changes to widen. The returned pointer refers to
    // rec.out and is overwritten by the next publish.
    rec.published       = false;
    PortSceneRing& ring = scene_ring(rec.out.list.ringIndex);
    ring.dirty_first    = ~0ull;
    ring.dirty_end      = 0;
    return &rec.out.list;
}

double last_scene_record_ms() {
    return rec.last_ms;
}

// Returns the total and the number of recordings since the last call and starts both afresh. The
// count can be 0, so a caller forming an average has to check it.
void take_scene_record_time(double* sum_ms, uint32_t* count) {
    *sum_ms      = rec.sum_ms;
    *count       = rec.count_ms;
    rec.sum_ms   = 0;
    rec.count_ms = 0;
}

// --- images, tables and bins ----------------------------------------------------------------------------

int32_t scene_frame_image(const GrpFrame* frame) {
    if (frame == nullptr) {
        return -1;
    }
    const uint64_t h     = frame_hash(frame);
    const auto     key   = reinterpret_cast<uintptr_t>(frame);
    const auto     found = rec.frame_cache.find(key);
    // The address alone is not enough, as another frame may lie there by now. On a different hash
    // the frame is decoded into a new image and the entry replaced; the old image is kept, so
    // primitives recorded earlier still show what they were drawn with.
    if (found != rec.frame_cache.end() && found->second.hash == h) {
        return found->second.id;
    }
    const int32_t id     = decode_frame(frame);
    rec.frame_cache[key] = CachedFrame{h, id};
    return id;
}

// Returns the blob offset for a table, or -1 for none. A small cache, one entry per index, saves
// hashing the table on repeated draws; a miss goes to intern_scene_table, which still returns the
// old offset if the bytes are known.
int32_t scene_table_id(const uint8_t* table, uint32_t length) {
    if (table == nullptr || length == 0) {
        return -1;
    }
    const uint32_t slot  = static_cast<uint32_t>(current_draw_player());
    // The drawing player is part of the index and of the match, so a buffer refilled at one
    // address for different players need not push out its own entry on each change. The mask keeps
    // the index within the 1024 entries.
    const uint32_t index = (((slot * 0x9E3779B1u) >> 22) ^
                            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(table) >> 4) ^ length) &
                           0x3FF;
    TableCacheEntry& e = rec.table_cache[index];
    // A hit within one recording is the same table unless its bytes changed since, which the compare catches.
    if (e.address == table && e.length == length && e.slot == slot && e.serial == rec.scene_serial &&
        e.offset >= 0 && static_cast<size_t>(e.offset) + length <= rec.blob.size() &&
        std::memcmp(rec.blob.data() + e.offset, table, length) == 0) {
        return e.offset;
    }
    const int32_t offset = intern_scene_table(table, length);
    e                    = TableCacheEntry{table, length, slot, rec.scene_serial, offset};
    return offset;
}

void clear_scene_images() {
    // These stores refer to one another by index and offset and must be emptied together: a cached
    // id or offset left behind would name a picture or table that is gone. A list published
    // earlier points into them too; clear_scene_published withdraws it.
    rec.images.clear();
    rec.atlas.clear();
    rec.frame_cache.clear();
    rec.glyph_cache.clear();
    rec.blob.clear();
    rec.blob_index.clear();
    for (TableCacheEntry& e : rec.table_cache) {
        e = TableCacheEntry{};
    }
}

void clear_scene_published() {
    rec.published = false;
}

void end_render_view_recording(int ring_width, int ring_height, int view_height) {
    if (!rec.recording) {
        return;
    }
    // Marks where the render view's primitives end. Width and rows are read from the screen
    // bitmap, so the call must come while that still describes the render view's buffer, and
    // before anything is recorded over the view.
    rec.render_ring_w     = ring_width;
    rec.render_ring_h     = ring_height;
    rec.render_prims      = static_cast<uint32_t>(rec.prims.size());
    rec.render_width      = screen_bitmap.width;
    rec.render_rows       = std::min<int>(game_view_height, screen_bitmap.height);
    rec.render_height     = view_height;
    rec.render_view_ended = true;
}

// Gives the pixels a primitive may touch, cut to width by rows, with right and bottom inclusive.
// False means none, and the outputs are then left unset. Both drawn_on_gpu and bin_scene_prims
// depend on it, so too small a rectangle would lose parts of a draw.
bool scene_prim_rect(const PortScenePrim& prim, int width, int rows, int* left, int* top, int* right,
                     int* bottom) {
    const uint32_t kind = prim.kind & 0xFF;
    int64_t        l = 0, t = 0, r = 0, b = 0;
    if (kind == kScenePrimDistort) {
        return false;
    }
    if (kind == kScenePrimFog) {
        l = 0;
        t = 0;
        r = width - 1;
        b = rows - 1;
    } else if (kind == kScenePrimLine) {
        const int64_t start = prim.x;
        const int64_t step  = prim.clip0;
        const int64_t last  = start + step * (static_cast<int64_t>(prim.y) - 1);
        // The whole line lies before the buffer. With a usable width and the last pixel at 0 or
        // later, the row divisions below are meaningful.
        if (last < 0 || width <= 0) {
            return false;
        }
        const int64_t row0 = floor_div(start, width);
        const int64_t row1 = floor_div(last, width);
        t                  = row0;
        b                  = row1;
        // Within one row the ends give the columns, and a step of exactly one row keeps the
        // column. At width 640, start 1290, count 5 and step 640 the last pixel is 3850, so rows 2
        // to 6 and column 10. Any other step across rows may touch any column, so the full width
        // is taken.
        if (row0 == row1) {
            l = start - row0 * width;
            r = last - row1 * width;
        } else if (step == width) {
            l = start - row0 * width;
            r = l;
        } else {
            l = 0;
            r = width - 1;
        }
    } else {
        const int64_t w = prim.clip1 & 0xFFFF;
        const int64_t h = prim.clip1 >> 16;
        if (w == 0 || h == 0) {
            return false;
        }
        l = prim.x;
        t = prim.y;
        r = l + w - 1;
        b = t + h - 1;
        // The sums are made in 64 bits, so a position near the top of the int range is seen here
        // instead of wrapping to a negative edge.
        if (r > INT32_MAX || b > INT32_MAX) {
            return false;
        }
    }
    if (l >= width || t >= rows || r < 0 || b < 0) {
        return false;
    }
    *left   = static_cast<int>(std::max<int64_t>(l, 0));
    *top    = static_cast<int>(std::max<int64_t>(t, 0));
    *right  = static_cast<int>(std::min<int64_t>(r, width - 1));
    *bottom = static_cast<int>(std::min<int64_t>(b, rows - 1));
    return true;
}

// Sorts primitives first to end - 1 into squares of 32 by 32 output pixels. Bin b owns the list
// entries from starts[b] up to starts[b + 1], and a primitive appears in each bin its rectangle
// touches.
void bin_scene_prims(const PortScenePrim* prims, uint32_t first, uint32_t end, int width, int rows, int step,
                     int out_width, int out_rows, int* bins_x, int* bins_y, std::vector<uint32_t>* starts,
                     std::vector<uint32_t>* list) {
    const int bx      = (std::max(out_width, 0) + 31) / 32;
    const int by      = (std::max(out_rows, 0) + 31) / 32;
    *bins_x           = bx;
    *bins_y           = by;
    const size_t bins = static_cast<size_t>(bx) * by;
    starts->assign(bins + 1, 0);
    // Rectangles are in view pixels and the bins in output pixels, so one bin spans 32 times the
    // step in view pixels. At step 2 a primitive reaching from column 60 to 130 lies in bins 0 to
    // 2.
    const int span = 32 * std::max(step, 1);
    // Two passes over the same rectangles: counts, then the indexes in drawing order.
    const auto each = [&](auto&& visit) {
        for (uint32_t i = first; i < end; ++i) {
            int l, t, r, b;
            if (!scene_prim_rect(prims[i], width, rows, &l, &t, &r, &b)) {
                continue;
            }
            const int c1 = std::min(r / span, bx - 1);
            const int r1 = std::min(b / span, by - 1);
            for (int y = t / span; y <= r1; ++y) {
                for (int x = l / span; x <= c1; ++x) {
                    visit(static_cast<size_t>(y) * bx + x, i);
                }
            }
        }
    };
    // Counts go one place to the right, so the running sum below turns them into starts: counts of
    // 2, 0 and 3 become 0, 2, 2, 5.
    each([&](size_t bin, uint32_t) { ++(*starts)[bin + 1]; });
    for (size_t i = 0; i < bins; ++i) {
        (*starts)[i + 1] += (*starts)[i];
    }
    list->assign(std::max<size_t>((*starts)[bins], 1), 0);
    // A write position for each bin, taken from its start. The starts themselves must stay
    // unchanged for the reader, and the last one is left out because it is the total.
    std::vector<uint32_t> fill(starts->begin(), starts->end() - 1);
    // The same walk as the counting pass, so each bin fills exactly its own stretch. Indexes rise
    // within a bin, which keeps later draws on top of earlier ones.
    each([&](size_t bin, uint32_t index) { (*list)[fill[bin]++] = index; });
}

// --- the recorder hears the engine's drawing

namespace {

// Follows the stages of one view redraw. The begun stage starts the recording and leaves its
// answer in scene_marks for the engine to read; the terrain and sprite stages matter only in the
// modes that publish there.
void follow_view_drawing(const GameViewDrawStep& drawing, void*) {
    switch (drawing.stage) {
        case GameViewDrawStep::Stage::terrain_copied:
            scene_after_terrain();
            break;
        case GameViewDrawStep::Stage::sprites_drawn:
            scene_after_sprites();
            break;
        case GameViewDrawStep::Stage::begun:
            // The view's redraw reads both marks as it goes on: it draws the whole view into a recording
            // begun, and keeps the recorder's terrain while the view is as it was drawn from.
            scene_marks.view_recording_begun = begin_scene();
            scene_marks.view_as_kept_terrain = scene_marks.scene_on_gpu && scene_view_unchanged();
            break;
        case GameViewDrawStep::Stage::fog_drawn:
            break;
    }
}

// Placed as the program starts: this file is linked wherever the recorder is used, and the drawing's events
// are its only way in from the engine.
[[maybe_unused]] const bool kRecorderHearsTheDrawing =
    (grp_frame_blitting.listen(GrpFrameBlittingPlace::scene,
                               [](const GrpFrameBlitting& blit, void*) {
                                   // A cloaked frame takes its own path because it brings a
                                   // brightness table and a level. The event has no way back for
                                   // the hook's answer, which is dropped here.
                                   if ((blit.kind & 0xFF) == kSceneCloak) {
                                       record_scene_cloak(blit.x, blit.y, blit.frame, blit.rect, blit.table,
                                                          blit.brightness, blit.level,
                                                          (blit.kind & kSceneMirrored) != 0);
                                   } else {
                                       record_scene_draw(blit.kind, blit.x, blit.y, blit.frame, blit.rect,
                                                         blit.table, blit.table_length, 0);
                                   }
                               }),
     game_view_draw_step.listen(GameViewDrawStepPlace::scene, follow_view_drawing),
     game_view_drawn.listen(GameViewDrawnPlace::scene, [](const GameViewDrawn&, void*) { end_scene_view(); }),
     screen_layers_drawn.listen(ScreenLayersDrawnPlace::scene,
                                [](const ScreenLayersDrawn& drawn, void*) {
                                    finish_scene_frame(drawn.mask, drawn.width, drawn.height);
                                }),
     tileset_palette_loaded.listen(TilesetPaletteLoadedPlace::scene,
                                   [](const TilesetPaletteLoaded&, void*) { reset_scene_tileset(); }),
     image_frame_drawing.listen(ImageFrameDrawingPlace::scene,
                                [](const ImageFrameDrawing& drawing, void*) {
                                    // The source is set for the duration of one image's drawing
                                    // and taken back at its end, so frames drawn outside such a
                                    // pair carry no source.
                                    if (drawing.stage == ImageFrameDrawing::Stage::begins) {
                                        set_scene_source(drawing.image_id, drawing.frame, drawing.grp_width,
                                                         drawing.grp_height);
                                    } else {
                                        set_scene_source(-1, 0, 0, 0);
                                    }
                                }),
     view_tile_drawn.listen(ViewTileDrawnPlace::scene,
                            [](const ViewTileDrawn& drawn, void*) {
                                record_scene_tile(drawn.tile_word, drawn.column, drawn.row);
                            }),
     star_picture_drawn.listen(StarPictureDrawnPlace::scene,
                               [](const StarPictureDrawn& drawn, void*) {
                                   record_scene_star_picture(drawn.pixels, drawn.x, drawn.y, drawn.width,
                                                             drawn.height);
                               }),
     bitmap_copied.listen(BitmapCopiedPlace::scene,
                          [](const BitmapCopied& copied, void*) {
                              // The same hook that kovel_blit_recorder points to, so copies from
                              // both routes are tested and stored alike.
                              record_scene_bitmap(copied.destination, copied.source, copied.width,
                                                  copied.height, copied.destination_pitch,
                                                  copied.source_pitch, copied.table, copied.mode);
                          }),
     line_filled.listen(LineFilledPlace::scene,
                        [](const LineFilled& line, void*) {
                            record_scene_line(line.first, line.count, line.step, line.colour);
                        }),
     font_glyph_drawn.listen(FontGlyphDrawnPlace::scene,
                             [](const FontGlyphDrawn& glyph, void*) {
                                 record_scene_glyph(glyph.destination, glyph.runs, glyph.width, glyph.height,
                                                    glyph.row_skip, glyph.colours);
                             }),
     view_fog_shaded.listen(ViewFogShadedPlace::scene,
                            [](const ViewFogShaded& fog, void*) {
                                record_scene_fog(fog.light_grid, fog.pitch, fog.size, fog.first_cell,
                                                 fog.fog_tables, fog.coarse, fog.coarse_pitch, fog.ring_width,
                                                 fog.ring_height, fog.light_ramp);
                            }),
     creep_edge_drawn.listen(CreepEdgeDrawnPlace::scene,
                             [](const CreepEdgeDrawn& drawn, void*) {
                                 record_scene_tile_edge(drawn.column, drawn.row, drawn.frame,
                                                        drawn.edge_index);
                             }),
     picture_block_freed.listen(
         PictureBlockFreedPlace::scene,
         [](const PictureBlockFreed& freed, void*) { forget_scene_picture(freed.block); }),
     true);

}  // namespace
