// What the modern layer adds to the classic minimap: script shapes drawn into its 8-bit composite, the
// chain of colour hooks every unit mark passes through (the built-in one reads a HUD design's "dots"), and
// the minimap's geometry for scripts.
//
// The composite has no alpha, so translucency is an ordered dither: a pixel is painted with alpha a when
// a >= 1, or when 16 a exceeds its place in a 4 x 4 matrix. Shapes come in map pixels and are divided by the
// map pixels per minimap pixel; outline widths and dash lengths are already minimap pixels. This is
// presentation only: floating point here never reaches the simulation.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KovelPaletteEntry;
struct PortJson;

enum MinimapShapeKind : int32_t {
    kShapeCircle    = 0,  // filled and outlined
    kShapeRing      = 1,  // outline only
    kShapeRectangle = 2,
    kShapePolygon   = 3,
    kShapeLine      = 4,
};

struct MinimapShape {
    int32_t                                kind = kShapeCircle;
    double                                 x = 0, y = 0, w = 0, h = 0, r = 0, x2 = 0, y2 = 0;
    std::vector<std::pair<double, double>> points;
    int32_t                                colour        = 0;  // a player, or -1 - 0xRRGGBB
    double                                 outline_width = 1;
    double                                 dash          = 0;
    double                                 fill_alpha    = 0;
    double                                 outline_alpha = 1;
};

// The scripts' current list of shapes (the scripting layer replaces it; empty until it does).
void                             set_minimap_shapes(std::vector<MinimapShape> shapes);
const std::vector<MinimapShape>& minimap_shapes();

// minimap_draw_shapes: every shape of the list in order onto the bitmap; nothing for an empty bitmap.
void minimap_draw_shapes(uint8_t* pixels, int width, int height, int map_pixels_per_pixel);
// draw_minimap_shape: one shape, already in minimap pixels, in palette colour `colour`.
void draw_minimap_shape(uint8_t* pixels, int width, int height, const MinimapShape& shape, uint8_t colour);
// minimap_shape_colour: a player's minimap colour, or the colour of the screen's palette nearest the RGB
// value.
uint8_t minimap_shape_colour(int32_t colour);

// What the shapes ask of the screen above the world: the palette it shows, whose nearest colour an RGB shape
// takes. The screen fills it before main; until then there is no palette and an RGB shape takes colour 0.
struct MinimapScreenCalls {
    const KovelPaletteEntry* (*shown_palette)();  // 256 entries, or null
};
extern MinimapScreenCalls minimap_screen_calls;

// The colour hooks: at most 16, run in registration order, each given the previous answer.
using MinimapColourHook = int (*)(int player, int unit_type, int colour);
bool register_minimap_colour_hook(const char* name, MinimapColourHook hook);
void clear_minimap_colour_hooks();
int  minimap_dot_colour(int player, int unit_type, int colour);

// The "dots" colours of own, allied, enemy and neutral units (-1: not set), the hook that applies them
// ("hud.json", registered at start-up) and the reader of the "minimap" section's "dots".
struct MinimapDots {
    int own     = -1;
    int allied  = -1;
    int enemy   = -1;
    int neutral = -1;
};
extern MinimapDots minimap_dots;
int                hud_dot_colour(int player, int unit_type, int colour);
void               read_minimap_dots(const PortJson& minimap_section);
void               register_builtin_minimap_hooks();

// The minimap's geometry: width, height and map pixels per minimap pixel; false while any is 0 or less.
void set_minimap_geometry(int width, int height, int map_pixels_per_pixel);
bool minimap_geometry(int* width, int* height, int* map_pixels_per_pixel);
