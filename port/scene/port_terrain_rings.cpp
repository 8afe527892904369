/*
 * Turns the terrain tiles in view into cells the GPU can read, held in two rings, one for the
 * normal view and one for the render view. Writes go through scene_ring_cell, which picks the ring
 * by whether the render view is being recorded, grows it and widens its changed range. Both rings
 * share one pair of address tables, so the tables must be set to a ring's size before its cells
 * are looked up. The render view needs its size set first, and its refresh works only between the
 * begin and end calls. Remembered inputs let an unchanged view be skipped, and a tileset load
 * raises serials that make them stale.
 */
#include "port/scene/port_terrain_rings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/local_player.h"
#include "engine/base/pass_keep_check.h"
#include "engine/base/scene_marks.h"
#include "engine/game/game_loop.h"
#include "engine/map/Creep.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/map/terrain_view.h"
#include "engine/sprites/grp.h"
#include "engine/video/cacheblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"
#include "port/base/port_log.h"
#include "port/scene/port_scene_recorder.h"

namespace {

constexpr int kTableSize = 4096;

// The inputs of the last refill of the render view's ring. The valid flag is separate because -1
// can also be a real tile position.
struct RenderViewKept {
    uint32_t ring_serial   = 0;
    uint32_t frame         = 0;
    uint32_t vision_serial = 0;
    int32_t  tile_x        = -1;
    int32_t  tile_y        = -1;
    int32_t  width         = -1;
    int32_t  height        = -1;
    bool     valid         = false;
};

// What decides whether the terrain view is unchanged; compared as bytes, so every field is set each time.
struct ViewState {
    uint32_t frame;
    uint32_t vision_serial;
    int32_t  tile_x;
    int32_t  tile_y;
    int32_t  width;
    int32_t  height;
    uint32_t cache_pitch;
    uint32_t map_width;
    uint32_t map_height;
    uint32_t replay;
    uint32_t vision_switch;
    uint32_t shown_player;
    uint64_t shown_players;
    uint64_t tile_grid;
    uint64_t megatile_grid;
    uint64_t tile_words;
};
// Twelve 4-byte fields and four 8-byte fields make exactly 80 bytes, so there is no padding whose
// stray bytes could upset the byte comparison.
static_assert(sizeof(ViewState) == 80);

struct Rings {
    PortSceneRing rings[2];
    int           width                 = 0;
    int           height                = 0;
    // The column table holds column % width and the row table holds width * (row % height), so a
    // cell's index is the sum of two lookups.
    uint32_t      col_table[kTableSize] = {};
    uint32_t      row_table[kTableSize] = {};
    bool          tables_made           = false;

    uint32_t tileset_serial = 0;
    uint32_t ring_serial    = 0;
    int32_t  megatiles      = -1;
    int32_t  minitiles      = 0;

    bool           render_active  = false;
    // Set when a tile is recorded straight into the render view's ring; the next refresh may then
    // not trust what it kept.
    bool           render_touched = false;
    int32_t        render_x       = 0;  // the render view's origin in map pixels and size in tiles
    int32_t        render_y       = 0;
    int32_t        render_w       = 0;
    int32_t        render_h       = 0;
    double         camera_x       = 0;  // the render view's exact origin on the map and its scale
    double         camera_y       = 0;
    double         camera_scale   = 1;
    RenderViewKept render_kept;

    ViewState kept_view = {};

    // The normal ring starts wholly changed. The end of ~0ull is a mark beyond every real cell,
    // not a cell count.
    Rings() { rings[0].dirty_first = 0, rings[0].dirty_end = ~0ull; }
};

Rings r;

// With a view of 20 x 15, column 23 gives 3 and row 17 gives 20 * 2 = 40, so that tile lies in
// cell 43. A zero size fills the tables with zeros instead of dividing by it.
void make_tables(int width, int height) {
    r.width  = width;
    r.height = height;
    for (int i = 0; i < kTableSize; ++i) {
        r.col_table[i] = width > 0 ? static_cast<uint32_t>(i % width) : 0;
        r.row_table[i] = height > 0 ? static_cast<uint32_t>(width * (i % height)) : 0;
    }
    r.tables_made = true;
}

// The view's size in tiles: the tile cache window's (the render view's while it is drawn).
void view_size(int* width, int* height) {
    if (r.render_active) {
        *width  = r.render_w;
        *height = r.render_h;
    } else {
        *width  = cache_columns;
        *height = cache_rows;
    }
}

// Coordinates past the tables are worked out by the same formula. Only the upper end is tested
// here, so neither coordinate may be negative.
uint32_t cell_index(int column, int row) {
    const uint32_t c =
        column < kTableSize ? r.col_table[column] : static_cast<uint32_t>(r.width > 0 ? column % r.width : 0);
    const uint32_t w = row < kTableSize
                           ? r.row_table[row]
                           : static_cast<uint32_t>(r.height > 0 ? r.width * (row % r.height) : 0);
    return c + w;
}

// The recorders store their cell before they ask this, so a ring stays current even while the
// answer is false.
bool drawing_answer() {
    return gpu_drawing_on() && scene_presenter_active();
}

// The top bit tells a real edge with zero offsets and index 0 from a cell without one. Offsets y 3
// and x 5 with index 2 give 0x80030502; each part keeps only its low eight bits.
uint32_t edge_frame_word(const GrpFrame* frame, int edge_index) {
    return 0x80000000u | (static_cast<uint32_t>(frame->y) & 0xFF) << 16 |
           (static_cast<uint32_t>(frame->x) & 0xFF) << 8 | (static_cast<uint32_t>(edge_index) & 0xFF);
}

}  // namespace

// Replaces the whole cell, any earlier edge included, so a tile's edge has to be recorded after
// the tile itself.
bool record_scene_tile(uint32_t tile_word, int column, int row) {
    if (gpu_scene_mode() <= 0 || column < 0 || row < 0) {
        return false;
    }
    PortSceneSlot* cell = scene_ring_cell(column, row);
    if (cell == nullptr) {
        return false;
    }
    *cell = PortSceneSlot{tile_word, static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column), -1, 0};
    if (r.render_active) {
        r.render_touched = true;
    }
    return drawing_answer();
}

// Fills in only the two edge fields and leaves the tile word and position as record_scene_tile set
// them.
bool record_scene_tile_edge(int column, int row, const GrpFrame* frame, int edge_index) {
    if (gpu_scene_mode() <= 0 || column < 0 || row < 0 || frame == nullptr) {
        return false;
    }
    PortSceneSlot* cell = scene_ring_cell(column, row);
    if (cell == nullptr) {
        return false;
    }
    cell->edge      = scene_frame_image(frame);
    cell->edgeFrame = edge_frame_word(frame, edge_index);
    return drawing_answer();
}

// Asking for a cell already marks it as changed, so call this only to write. The pointer lasts
// until the ring next grows, as the resize may move the cells.
PortSceneSlot* scene_ring_cell(int column, int row) {
    if (column < 0 || row < 0) {
        return nullptr;
    }
    int width  = 0;
    int height = 0;
    view_size(&width, &height);
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    PortSceneRing& ring  = r.rings[current_scene_ring()];
    const size_t   cells = static_cast<size_t>(width) * height;
    // The ring only grows. After the view shrinks, the cells past the new size stay allocated but
    // are no longer addressed.
    if (ring.cells.size() < cells) {
        ring.cells.resize(cells, kEmptySceneSlot);
        ring.dirty_first = 0;
        ring.dirty_end   = ~0ull;
    }
    // The tables must match this view before the lookup: that keeps the index below width *
    // height, and so inside the cells just ensured.
    set_ring_size(width, height);
    const uint32_t i = cell_index(column, row);
    // The range is half open: writing cell 7 and then cell 3 to a ring without changes gives 3 to
    // 8.
    ring.dirty_first = std::min<uint64_t>(ring.dirty_first, i);
    ring.dirty_end   = std::max<uint64_t>(ring.dirty_end, uint64_t{i} + 1);
    return &ring.cells[i];
}

// A new size moves tiles to other cells. Since the rings share the tables, switching between views
// of different sizes rebuilds them.
void set_ring_size(int width, int height) {
    if (!r.tables_made || width != r.width || height != r.height) {
        make_tables(width, height);
    }
}

int scene_ring_width() {
    int width  = 0;
    int height = 0;
    view_size(&width, &height);
    return width;
}

int scene_ring_height() {
    int width  = 0;
    int height = 0;
    view_size(&width, &height);
    return height;
}

PortSceneRing& scene_ring(int index) {
    return r.rings[index == 1 ? 1 : 0];
}

int current_scene_ring() {
    return r.render_active ? 1 : 0;
}

// A false answer also stores the new state, so the next call with the same inputs returns true.
// The caller must act on the false it gets.
bool scene_view_unchanged() {
    ViewState s;
    std::memset(&s, 0, sizeof s);
    s.frame         = game_frame_count();
    s.vision_serial = view_vision_serial;
    s.tile_x        = view_tile_x;
    s.tile_y        = view_tile_y;
    view_size(&s.width, &s.height);
    s.cache_pitch   = tile_cache.pitch;
    s.map_width     = map_size.width_tiles;
    s.map_height    = map_size.height_tiles;
    s.replay        = replay_playing ? 1 : 0;
    s.vision_switch = replay_reveal_all ? 1 : 0;
    s.shown_player  = replay_viewer_bits;
    s.shown_players = static_cast<uint64_t>(view_unseen_bits) | static_cast<uint64_t>(view_unexplored_bits)
                                                                    << 32;
    // Only the addresses of the grids are compared, so a change written into the same grid shows
    // here only through the frame count or the vision serial.
    s.tile_grid     = reinterpret_cast<uintptr_t>(map_tile_grid.data());
    s.megatile_grid = reinterpret_cast<uintptr_t>(map_megatile_grid.data());
    s.tile_words    = reinterpret_cast<uintptr_t>(map_tile_flags.data());
    if (std::memcmp(&s, &r.kept_view, sizeof s) == 0) {
        return true;
    }
    r.kept_view = s;
    return false;
}

// A negative size becomes 0, for which scene_ring_cell gives no cell.
void set_render_view_tiles(int origin_x, int origin_y, int width, int height) {
    r.render_x = origin_x;
    r.render_y = origin_y;
    r.render_w = std::max(width, 0);
    r.render_h = std::max(height, 0);
}

void set_render_view_camera(double origin_x, double origin_y, double scale) {
    r.camera_x     = origin_x;
    r.camera_y     = origin_y;
    r.camera_scale = scale;
}

void render_view_placement(int* buffer_x, int* buffer_y, double* camera_x, double* camera_y, double* scale) {
    *buffer_x = r.render_x;
    *buffer_y = r.render_y;
    *camera_x = r.camera_x;
    *camera_y = r.camera_y;
    *scale    = r.camera_scale;
}

// Half a pixel is added to sample at the pixel's centre. For i = 2, scale 1.5, camera 100 and
// buffer origin 96, 103.75 floors to 103 and gives 7. Flooring, unlike a plain cast, also rounds
// negative positions down. A size of 0 gives 0.
int32_t render_view_source(int i, double scale, double camera, int32_t buffer_origin, int32_t size) {
    const auto source = static_cast<int32_t>(std::floor((i + 0.5) * scale + camera)) - buffer_origin;
    return std::clamp(source, 0, std::max(size - 1, 0));
}

// From here until end_render_view_scene, the view size, the current ring and the record calls all
// mean the render view.
void begin_render_view_scene() {
    r.render_active                  = true;
    scene_marks.render_view_recorded = true;
}

void end_render_view_scene() {
    r.render_active                  = false;
    scene_marks.render_view_recorded = false;
    end_render_view_recording(r.render_w, r.render_h, r.render_h * 32);
}

bool render_view_scene_active() {
    return r.render_active;
}

bool refresh_render_view_ring() {
    if (gpu_scene_mode() <= 0 || !drawing_answer() || !r.render_active || map_megatile_grid.empty()) {
        return false;
    }
    // Shifting by 5 divides map pixels by 32: an origin of 70 lies in tile 2.
    const int32_t   tile_x    = r.render_x >> 5;
    const int32_t   tile_y    = r.render_y >> 5;
    const int       width     = r.render_w;
    const int       height    = r.render_h;
    RenderViewKept& k         = r.render_kept;
    const bool      unchanged = k.valid && k.ring_serial == r.ring_serial && k.frame == game_frame_count() &&
                           k.vision_serial == view_vision_serial && k.tile_x == tile_x &&
                           k.tile_y == tile_y && k.width == width && k.height == height && !r.render_touched;
    // With the check on, an unchanged view is still walked, so that cells which differ after all
    // are rewritten and counted for the log.
    const bool checking = unchanged && pass_keep_check_on();
    if (unchanged && !checking) {
        return true;
    }
    // Must be read before the kept record is overwritten below. After a tileset load it is false,
    // and the cells walked are rewritten without comparison.
    const bool same_serial = k.valid && k.ring_serial == r.ring_serial;
    k = RenderViewKept{r.ring_serial, game_frame_count(), view_vision_serial, tile_x, tile_y, width, height,
                       true};
    r.render_touched = false;
    // The loop calls cell_index before scene_ring_cell, so the tables must already have the render
    // view's size.
    set_ring_size(width, height);

    size_t         edge_count = 0;
    const uint8_t* edges      = get_creep_flag_grid(&edge_count);
    const int      map_w      = map_size.width_tiles;
    const int      map_h      = map_size.height_tiles;
    uint32_t       written    = 0;
    for (int row = tile_y; row < tile_y + height; ++row) {
        const bool inside = row >= 0 && row < map_h;
        // A row inside the map stops at the map's right edge: 40 tiles from column 100 of a
        // 128-wide map leave 28. Cells beyond it are not written. A row below the map runs the
        // full width with tile word 0.
        const int  count  = inside ? std::min(width, map_w - tile_x) : width;
        for (int i = 0; i < count; ++i) {
            const int column = tile_x + i;
            if (column < 0) {
                continue;
            }
            uint32_t word = 0;
            int      edge = 0;
            if (inside) {
                const size_t at = static_cast<size_t>(row) * map_w + column;
                word            = at < map_megatile_grid.size() ? map_megatile_grid[at] : 0;
                // The edge grid is read only where bit 15 of the tile word is set. Its entries
                // count from 1, with 0 for no edge, hence the edge - 1 below.
                if ((word & 0x8000) != 0 && edges != nullptr && at < edge_count) {
                    edge = edges[at];
                }
            }
            const uint32_t  tile  = static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column);
            const GrpFrame* frame = edge > 0 ? creep_edge_picture(edge - 1) : nullptr;
            PortSceneRing&  ring  = r.rings[1];
            const uint32_t  index = cell_index(column, row);
            if (same_serial && index < ring.cells.size()) {
                const PortSceneSlot& c         = ring.cells[index];
                // Only the edge index is compared, not the image or offsets; this relies on an
                // index meaning the same frame while the ring serial stands.
                const bool           edge_same = frame != nullptr
                                                     ? (c.edgeFrame & 0x80000000u) != 0 &&
                                                 (c.edgeFrame & 0xFF) == static_cast<uint32_t>(edge - 1)
                                                     : c.edge == -1;
                if (c.tile == tile && c.mtx == word && edge_same) {
                    continue;
                }
            }
            // Fetched only for a cell that differs, because fetching widens the range marked as
            // changed.
            PortSceneSlot* cell = scene_ring_cell(column, row);
            if (cell == nullptr) {
                continue;
            }
            *cell = PortSceneSlot{word, tile, -1, 0};
            if (frame != nullptr) {
                cell->edge      = scene_frame_image(frame);
                cell->edgeFrame = edge_frame_word(frame, edge - 1);
            }
            ++written;
        }
    }
    if (checking) {
        log_pass_keep_check("the render view's ring", written);
    }
    return true;
}

void reset_scene_tileset() {
    if (gpu_scene_mode() <= 0) {
        return;
    }
    const size_t refs_bytes = tileset.picture_refs != nullptr ? kovel_block_size(tileset.picture_refs) : 0;
    int32_t      largest    = -1;
    for (int g = 0; g < tileset.group_count; ++g) {
        for (int t = 0; t < 16; ++t) {
            largest = std::max<int32_t>(largest, tile_group_megatile(g, t));
        }
    }
    // One megatile has 16 references of 4 bytes, 64 bytes in all, so the count is held to what the
    // reference block can contain.
    r.megatiles = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(largest + 1), refs_bytes / 64));
    const auto* refs     = static_cast<const uint32_t*>(tileset.picture_refs);
    uint32_t    mini_max = 0;
    bool        any      = false;
    for (size_t i = 0; refs != nullptr && i < static_cast<size_t>(r.megatiles) * 16; ++i) {
        // The lowest bit is not part of the mini-tile's number: a reference of 9 names mini-tile
        // 4.
        mini_max = std::max(mini_max, refs[i] >> 1);
        any      = true;
    }
    // The flag separates no references at all, which counts 0, from a highest number of 0, which
    // counts 1.
    r.minitiles =
        static_cast<int32_t>(std::min<size_t>(any ? mini_max + 1 : 0, tileset.minitile_pictures.size() / 64));
    ++r.tileset_serial;
    // The ring serial forces the next render view refresh to rewrite its cells, which is why only
    // the normal ring is emptied below. The vision serial makes scene_view_unchanged answer false.
    ++r.ring_serial;
    ++view_vision_serial;
    clear_scene_images();
    std::fill(r.rings[0].cells.begin(), r.rings[0].cells.end(), kEmptySceneSlot);
    r.rings[0].dirty_first = 0;
    r.rings[0].dirty_end   = ~0ull;
    clear_scene_published();
}

int32_t scene_megatile_count() {
    return r.megatiles;
}

// Starts at 0, so unlike the megatile count it cannot show whether a tileset was counted yet.
int32_t scene_minitile_count() {
    return r.minitiles;
}

uint32_t scene_tileset_serial() {
    return r.tileset_serial;
}

// Rises only in reset_scene_tileset, in step with the tileset serial.
uint32_t scene_ring_serial() {
    return r.ring_serial;
}
