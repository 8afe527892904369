// The 8-bit frame, its palette and cover mask, and the one place where the frame reaches the window.
//
// The engine draws every picture into one frame of palette indexes. present_frame runs once per pass of every
// loop; it shows the frame only when a present was requested since the last one, so that any number of
// changes in a pass cost one present, and passes that changed nothing cost only the polls. The renderer path
// is SDL's 2-D renderer: SDL2 has no indexed textures, so the frame goes into an ARGB streaming texture
// through the 256 palette words, scaled with nearest pixels (pixel art) unless the art filter asks for
// linear, and letterboxed by SDL's logical size.
#pragma once

#include <cstdint>
#include <string>

#include "engine/video/window_frame.h"

struct SDL_Renderer;
struct SDL_Window;

// The process's frame: the screen's record (engine/video/window_frame.h's presented_frame, with its sizes and
// its colour FrameColour), in which the window keeps its pixels.
PalettedFrame& paletted_frame();

// --- the present step --------------------------------------------------------------------------------------
void present_frame();
void request_present();
bool present_requested();
// pause_presents: no present for the next 1,500 ms (the front end's screen changes).
void pause_presents();
void clear_present_pause();
// presents_paused: a pause is asked for and its 1,500 ms have not passed.
bool presents_paused();
void set_present_suppressed(bool on);
void set_remote_input(bool on);
bool remote_input_on();
// The number of presents made since the start (the frame statistics' running total).
uint64_t present_count();
// The clock the present pause is measured by; none restores SDL's ticks (tests give it back).
using PresentClock = uint64_t (*)();
void set_present_clock(PresentClock clock);

// --- the frame and its palette ----------------------------------------------------------------------------
// The palette: all black and opaque. Video set-up makes it; shut-down drops it.
void create_frame_palette();
void drop_frame_palette();
// set_frame_palette: count colours from first; ignored without a palette or outside 0..256.
void set_frame_palette(const FrameColour* colours, int first, int count);
void set_frame_palette_and_present(const FrameColour* colours, int first, int count);
// get_palette_rgb: zeroes the 768 bytes, then copies the palette's red, green, blue; none without one.
const uint8_t* get_palette_rgb(uint8_t* rgb);
int            frame_pixels(uint8_t** pixels, int* pitch);
int            frame_pixels_for_video(uint8_t** pixels, int* pitch);
void           frame_size(int* width, int* height);
// set_frame_width: the game view's width (a multiple of 16 from 640 to 1,712).
void    set_frame_width(int width);
int     frame_changed();
void    frame_changed_present();
int32_t frame_change_count();
void    clear_frame();

// --- the cover mask: a byte per pixel, non-zero where the GPU scene's picture shows ------------------------
void           clear_cover_mask();
void           fit_cover_mask();
bool           cover_from_bitmap(const uint8_t* bitmap, int rows, bool flag);
void           uncover_rect(int x, int y, int width, int height);
const uint8_t* cover_mask_bytes();
bool           cover_mask_dirty();
// composed_frame: the frame as shown; without the GPU scene, the pixels themselves.
const uint8_t* composed_frame();

// frame_thumbnail: columns x rows cells of RGB, the integer mean colour of each cell's part of the frame's
// top three quarters of the visible view, centred; false without a palette or with no cells.
bool frame_thumbnail(uint8_t* rgb, int columns, int rows);
// set_visible_view_height: the rows of the frame the game view shows (the thumbnail's base), 0 for all.
void set_visible_view_height(int rows);
// save_screenshot: the composed frame at its own size (through the GPU presenter the frame it resolves,
// without the window's bars) as a PNG through a temporary name; a bare name goes into the data
// folder. 1 on success.
int save_screenshot_file(const char* path);
// The PNG bytes of the composed frame (8-bit RGB); empty without a palette.
std::string frame_png();

// --- the renderer path ------------------------------------------------------------------------------------
// create_presenter: SDL's renderer on the window; false with the reason.
bool          create_presenter(SDL_Window* window, std::string* error);
void          destroy_presenter();
bool          presenter_exists();
bool          gpu_presenter_active();
SDL_Renderer* presenter_renderer();
SDL_Window*   video_window();
// create_frame_texture: remakes the frame texture when the frame's size changed.
void create_frame_texture();
// set_frame_scale_linear: linear scaling (the art filter on) or nearest pixels.
void set_frame_scale_linear(bool linear);
// screen_to_window: a game-screen point in window pixels.
void screen_to_window(float x, float y, float* out_x, float* out_y);
void client_size(int* width, int* height);
int  window_pixel_height();
void renderer_description(char* buffer, int size, int* a, int* b);
// read_window_pixels: the window's picture as the renderer holds it after the last present, 0xAARRGGBB.
bool read_window_pixels(std::string* argb, int* width, int* height);
// The render view on SDL's renderer: while the game view is zoomed its off-screen map picture is drawn
// scaled by the renderer under the frame, whose pixels show except where the cover mask gives the pixel to
// the map. The picture: its pixels (width x height), a version that changes with its content, its top-left
// on the map, the camera's top-left on the map, the zoom (map pixels per screen pixel) and the rows of the
// frame the view may take.
struct RenderViewImage {
    const uint8_t* pixels;
    int32_t        width;
    int32_t        height;
    uint64_t       version;
    double         origin_x;
    double         origin_y;
    double         camera_x;
    double         camera_y;
    double         zoom;
    int32_t        clip_height;
};
// draw_render_view_sdl: the picture and the frame over it into the renderer's target (cleared by the
// caller); false when nothing was drawn (no renderer, no picture, a texture that failed), and the caller
// draws the plain frame instead.
bool draw_render_view_sdl(const RenderViewImage& image);
// render_view_draw_count: how many presents the render view drew.
uint64_t render_view_draw_count();
// The window's sizing in hidden and background modes follows the frame; video set-up says which.
using FrameSizeListener = void (*)(int width, int height);
void set_frame_size_listener(FrameSizeListener listener);
// Told when the client area or the frame changed and the mouse confinement must follow.
using ConfineListener = void (*)();
void set_confine_listener(ConfineListener listener);

extern "C" {
// The frame for tools loaded into the program: its pixels and pitch, and its size. Both answer 1.
int32_t qm_screen(const uint8_t** pixels, int32_t* pitch);
int32_t qm_screen_size(int32_t* width, int32_t* height);
}
