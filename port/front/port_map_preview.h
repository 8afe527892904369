// Map previews: a map shown before it is played. The record is read straight from the map's scenario
// (engine/map/map_preview.h reads its data, this adds the name and the picture); its terrain becomes a small
// picture of tile colours averaged over each megatile; the preview box is declared in a screen's layout with
// its numbered start markers and queues a draw record for its painter, which draws the picture, the
// resources, the neutral units and a game mode's overlay shapes. Beside them: thumbnails of raw scenario
// bytes, full-resolution terrain pixels of a rectangle, and a previewed map's team set-ups with the words
// that offer them.
//
// Map bytes are anyone's (a LAN joiner previews maps it never chose): every size and index is checked before
// it is used, a map side past the engine's largest gives no picture, and a shape is scanned only over the
// rows its box shows. One tileset's colours are held at a time, made again when another tileset or another
// active mod is asked for. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_modemap.h"
#include "port/data/port_teams.h"
#include "port/front/port_frontlobby.h"

// The longest side in pixels of a preview's picture: maps up to 384 tiles a side get one pixel per tile.
inline constexpr int32_t kPreviewPictureLimit = 384;

// map_preview_from_chk: the record filled again from the scenario bytes under the map's name; the picture
// slot stays, and when it is not negative the terrain picture is made and put there (picture_made tells).
// A map stating a side past the engine's largest logs "preview: <name> is W x H tiles, larger than a map may
// be" to the front log and keeps no size; one with more unit entries than any unit table logs one line and
// keeps the entries before.
void map_preview_from_chk(PortMapPreview& preview, const std::string& name, const uint8_t* bytes,
                          size_t size);

// The tileset colour cache.
// load_tileset_colours: whether the cache now holds tileset 0..7 as the active mod shows it; the files are
// read again when another tileset or another mod is asked for.
bool load_tileset_colours(int32_t tileset);
// megatile_colour: the mean 0xRRGGBB of the megatile's 1,024 pixels (mini-tile references whose picture is
// missing are left out); 0 for an id outside the held tileset's megatiles. Worked out once per load.
uint32_t megatile_colour(int32_t megatile);
// tileset_colour_loads: how many times the tileset files were read into the cache (for its users' tests).
int64_t tileset_colour_loads();

// Terrain pictures, RGBA rows with every alpha 255.
// map_picture_from_tiles: block = ceil(max(width, height) / limit) tiles per pixel; each pixel the mean of
// its block's tiles inside the map (tile 0 past the list's end; a tile whose group entry the tileset lacks is
// black). False for a side below 1 or past 1,024, a tileset outside 0..7, a limit below 1 or colours that do
// not load.
bool map_picture_from_tiles(int32_t tileset, int32_t width, int32_t height, const uint16_t* tiles,
                            size_t tile_count, int32_t limit, std::vector<uint8_t>* pixels,
                            int32_t* out_width, int32_t* out_height);
// map_thumbnail_from_chk: the same picture of raw scenario bytes; false for at most 7 bytes, a missing or
// refused "ERA ", "DIM " or "MTXM", or what map_picture_from_tiles refuses.
bool map_thumbnail_from_chk(const uint8_t* bytes, size_t size, int32_t limit, std::vector<uint8_t>* pixels,
                            int32_t* out_width, int32_t* out_height);
// map_region_pixels_from_chk: the map's terrain one pixel per map pixel over the rectangle (x, y, width,
// height) in map pixels, black outside the map and where a table lacks an entry; the map's size in tiles
// through the optional outputs. False as the thumbnail, and for a side below 1 or above 16,384.
bool map_region_pixels_from_chk(const uint8_t* bytes, size_t size, int32_t x, int32_t y, int32_t width,
                                int32_t height, std::vector<uint8_t>* pixels, int32_t* map_width,
                                int32_t* map_height);

// The preview box.
// One box's draw record, the paint record of its custom data: it lives until the next
// clear_map_preview_queue. The picture's rectangle is in fractions of the box; scale is box pixels per map
// pixel and the offsets place the map inside the box.
struct PortPreviewDraw : PortUiPaint {
    PortColour                    tint;
    bool                          has_picture = false;
    float                         left = 0, top = 0, right = 0, bottom = 0;
    float                         map_width = 0, map_height = 0;
    bool                          show_all_units = false;
    const PortMapPreview*         preview        = nullptr;
    std::vector<PortPreviewShape> shapes;
    float                         scale = 0, offset_x = 0, offset_y = 0;
};
// map_preview_box: declares the box (name, 0) of box_width x box_height (font-scaled design sizes) and, with
// a title, a valid size and a preview, one marker per start location (large ones, 26 below 17 starts, else
// 17) labelled with the mark's number or the start's player + 1. Width and height are the map's in tiles;
// marks, shapes and the preview may be null. Without a title it shows "No map"; with a title but no valid
// size, the title.
void map_preview_box(const char* name, const PortMapPreview* preview, int32_t tileset, const char* title,
                     int32_t width, int32_t height, float box_width, float box_height, int16_t marker_z,
                     bool large_markers, bool show_all_units, const std::vector<PortPreviewMark>* marks,
                     const std::vector<PortPreviewShape>* shapes);
// map_preview_forget_caches: the tileset's colours and the team set-ups read again at their next use, as
// when another install's files stand behind the same tileset (the count of tileset loads goes on).
void map_preview_forget_caches();
// clear_map_preview_queue: every queued draw record destroyed; each screen showing previews calls it at the
// start of its layout.
void clear_map_preview_queue();
// map_preview_queue_size, map_preview_queued: the queue as it stands (null past its end).
size_t                 map_preview_queue_size();
const PortPreviewDraw* map_preview_queued(size_t index);

// The painters.
// paint_map_preview: the tint, the picture with its resources and shown units (or a faint grid without a
// picture), the overlay shapes and the frame; `paint` is the box's PortPreviewDraw.
void paint_map_preview(float x, float y, float w, float h, const PortUiPaint& paint);
// paint_preview_shapes: the record's shapes over the box whose corner is (box_x, box_y) and whose rows run
// from box_y to box_y + box_height (a polygon is filled only there).
void paint_preview_shapes(const PortPreviewDraw& draw, float box_x, float box_y, float box_height);
// draw_dashed_line: dashes of `dash` pixels with gaps as long (a dash below 1 counts as 1); solid for a dash
// not above 0 or more than 96 periods; nothing for a dashed line of no length.
void draw_dashed_line(float x1, float y1, float x2, float y2, const PortColour& colour, float thickness,
                      float dash);
// fill_polygon: the even-odd fill of the points as one-pixel rows, scanned from the shape's top only over the
// rows that overlap row_top..row_bottom; fewer than 3 points, or any coordinate not finite, draw nothing.
void fill_polygon(const std::vector<std::pair<double, double>>& points, const PortColour& colour,
                  double row_top, double row_bottom);
// circle_chord_count: how many chords a dashed circle of radius r is drawn with.
int32_t circle_chord_count(float r, float dash);

// Team set-ups of a previewed map.
// team_setups_for_preview: the set-ups of the preview's first `count` starts, kept for the map name and
// count they were made for; *changed (may be null) is true only when the key changed and the list is not
// empty. A map with fewer starts than the count gets none.
const std::vector<PortTeamSetup>& team_setups_for_preview(const PortMapPreview* preview, int32_t count,
                                                          bool* changed);
// team_setup_choices: the drop-down words ("<translated name> · <sizes>") and set-up indexes of every set-up
// but the free-for-all one; "None for this map" and no index when there are none.
void team_setup_choices(const std::vector<PortTeamSetup>& setups, std::vector<std::string>* words,
                        std::vector<int32_t>* indexes);
