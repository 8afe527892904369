// The two hosts of the readout's drawing: the "readout" layer, which draws its steps over the presented
// picture while the classic console shows the unit panel, and the HUD, which hands the drawing its own canvas
// when a design draws the console. Main thread only.
#pragma once

#include <cstdint>

#include "port/start/port_readout_draw.h"

struct LayerDescriptor;
struct ReadoutCanvas;

// The layer host's placement: the window origin of the game picture, window pixels per game pixel, and the
// unit panel's place on the game picture (its top-left corner px, py and its scale k).
struct ReadoutLayerHost {
    double x0 = 0, y0 = 0, s = 1;
    double px = 0, py = 0, k = 1;
};
// readout_layer_unit_scale: the window pixels per readout unit the layer host draws at, k s.
double readout_layer_unit_scale(const ReadoutLayerHost& host);
// The layer host's drawing of the four kinds of steps into the front end's draw list (a point maps to
// x0 + (k x + px) s; sizes multiply by k s).
void layer_fill_rect(const ReadoutLayerHost& host, double x, double y, double w, double h, uint32_t rgb,
                     double alpha, double radius);
void layer_stroke_line(const ReadoutLayerHost& host, double x1, double y1, double x2, double y2, uint32_t rgb,
                       double thickness, double alpha);
void layer_draw_icon(const ReadoutLayerHost& host, int32_t kind, double x, double y, double size,
                     uint32_t rgb, double alpha);
void layer_put_text(const ReadoutLayerHost& host, const char* text, double x, double y, double size,
                    uint32_t rgb, double alpha, int32_t align, bool bold);
// draw_readout_on_layer: a drawing's steps through the layer host, in order.
void draw_readout_on_layer(const ReadoutLayerHost& host, const PortReadoutDrawing& drawing);

// readout_layer_active: the readout shows and no HUD design draws the console (hook 0 of the layer).
bool readout_layer_active();
// readout_layer_draw: the layer's draw hook over a window of window_w x window_h with the game picture at
// x, y, w, h; true when it drew.
bool readout_layer_draw(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
// readout_layer_descriptor: the layer "readout" (order 270, no flags), which the registry's file registers.
const LayerDescriptor* readout_layer_descriptor();
// draw_readout_step_on_canvas: one step of a drawing through the HUD's readout calls at the canvas's
// placement.
void draw_readout_step_on_canvas(const ReadoutCanvas& canvas, const PortReadoutStep& step);
// draw_readout_on_canvas: the HUD's call of the drawing, its steps drawn on its canvas at the canvas's pixel
// scale (nothing at no pixel scale).
void draw_readout_on_canvas(const ReadoutCanvas& canvas);
