// The minimap: the console's picture of the whole map, at most 128 x 128 pixels. The panel that shows it on
// the console and takes its clicks is the console's (console/minimap_panel.h); it hears of each repaint
// through the map's table of calls.
//
// Two bitmaps of the minimap's size: the terrain (each tile's colour as the viewer last saw it, one sample
// of its shown megatile) and the composite (the terrain through the fog's colour rows, then the marks of
// units and remembered buildings, script shapes and pings). Repaints run on the panel's timers, not every
// frame: the terrain only when marked dirty, the composite once a second (twice as slow in multiplayer).
// What the minimap counts down (pings, the blink phase) is presentation; the one unit field it counts,
// `last_event_timer`, is a display counter outside the synchronised state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KovelPaletteEntry;

// The scale: tiles per minimap pixel (step), the pixels-per-tile shift (1 when a tile is 2 x 2 pixels),
// map pixels per minimap pixel, and the minimap's size.
struct MinimapScale {
    int32_t step;
    int32_t shift;
    int32_t map_pixels;
    int32_t width;
    int32_t height;
};
extern MinimapScale minimap_scale;

// The two bitmaps (width x height, row by row) and the colour table: row 0 terrain colours, rows 1..4 the
// fog's (unexplored, explored, visible, visible and explored).
extern std::vector<uint8_t> minimap_terrain;
extern std::vector<uint8_t> minimap_composite;
extern uint8_t              minimap_colours[5][256];

inline constexpr int kMinimapPings = 16;
struct MinimapPing {
    uint8_t  active;
    int32_t  x;
    int32_t  y;
    uint16_t frame;
    uint8_t  kind;
};
extern MinimapPing minimap_pings[kMinimapPings];

// The panel's switches: terrain hidden, the alliance-colour mode (0..2), the blink phase.
extern bool minimap_terrain_hidden;
extern int  minimap_alliance_mode;
extern bool minimap_blink_on;

// Whether the minimap is the menus' preview (terrain only) rather than a game's.
extern bool minimap_preview;

// prepare_minimap: a panel opens: the preview flag, no pings, the unit statistics cleared; for a game the
// ping pictures ("game\blink.grp", "game\tblink.pcx"); colour row 0, for the preview from `shown_palette`.
void prepare_minimap(bool preview, const KovelPaletteEntry* shown_palette);
// load_minimap_preview: the terrain of the map at path and its tileset's pictures for the menus' preview,
// held apart from the game's map: no palette, light table, fog or pathing change. A broken map or tileset
// file answers false with the reason in error and keeps the preview loaded before. The preview panel shows
// it while loaded; free_minimap_preview drops it.
bool load_minimap_preview(const char* path, std::string* error);
// build_minimap: the preview of the current map (the chat room's), as load_minimap_preview.
bool build_minimap(std::string* error);
bool minimap_preview_loaded();
void free_minimap_preview();
// clear_minimap: the panel has closed: no pings, the switches off, the bitmaps and the ping pictures freed.
void clear_minimap();

void mark_minimap_dirty();
// setup_minimap_scale: the scale for the map's larger side and the bitmaps; the panel places its picture.
void setup_minimap_scale();
// build_minimap_colour_row: colour row 0. A game's cycling colour maps to the nearest colour that does not
// cycle; the preview's colours, of its map's tileset, map to the nearest of `shown_palette`, the colours the
// menus' screen shows once its fades end (null: the tileset's own). A game's row ignores the palette.
void build_minimap_colour_row(const KovelPaletteEntry* shown_palette);
void minimap_paint_terrain();
void minimap_paint_fog();
void minimap_draw_units();
void minimap_draw_pings();
// minimap_redraw_all: the composite now: fog layer, shapes, units, pings; the picture marked dirty.
void minimap_redraw_all();
// add_minimap_ping: the first free of the 16 pings at a map point; nothing when all are taken.
void add_minimap_ping(int32_t map_x, int32_t map_y, int kind);
// The unit statistics of the last unit drawing: the XOR of the visibility bytes and the marks drawn.
void get_minimap_unit_stats(uint8_t* visibility_xor, int32_t* marks);
void reset_minimap_unit_stats();
// The panel's timers' work, for the panel and tests: the full redraw, the blink and the pings.
void minimap_full_redraw_tick();
void minimap_blink_tick();
void minimap_ping_tick();
