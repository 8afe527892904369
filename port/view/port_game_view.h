// The game view: the part of the 8-bit frame in which the map is drawn, its width (the classic 640 or a wide
// view of up to 1,712 in steps of 16), its zoom (how many map pixels one screen pixel shows), and the
// conversions between screen pixels and map pixels.
//
// While zoomed the game view is drawn into a larger off-screen 8-bit buffer that stands in for the screen,
// and is then resampled into the frame by nearest neighbour at pixel centres. The buffers are reserved
// address space committed as they grow, never shrunk, so a zoom step never copies or clears a large block.
// Until the GPU presenter exists only this software path runs, zooming up to 4 within buffers of 8,192.
//
// Nothing here is game state: the zoom and the view width are per copy of the game and never touch
// game_random or what the state hash reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DialogControl;

// --- the screen geometry ---------------------------------------------------------------------------------
inline constexpr int kClassicViewWidth = 640;
inline constexpr int kWidestView       = 1712;

// ScreenGeometry: the engine's screen geometry record, in its order.
struct ScreenGeometry {
    int32_t screen_width;
    int32_t buffer_height;
    int32_t full_view_height;
    int32_t game_view_height;
    int32_t wide_shift;
    int32_t tile_columns_1;
    int32_t tile_rows_1;
    int32_t tile_stride;
    int32_t tile_cache_size;
    int32_t dirty_columns;
    int32_t dirty_rows;
    int32_t reserved;
};
// screen_geometry_for: the record of a screen `width` wide (snapped and clamped to 640..1,712); the full
// view is 480 lines when the console is hidden or the view is wider than 640, else 400.
ScreenGeometry screen_geometry_for(int width, bool console_hidden);
// snap16: (v + 8) / 16 x 16.
int snap16(int value);

// --- the view width --------------------------------------------------------------------------------------
// view_option_width: the width a `--view` text gives: W, or W:H as W x 480 / H (640 for a part that is not
// positive), snapped and clamped; 0 for an empty or unreadable text.
int view_option_width(const std::string& text);
int launch_view_width();
// display_view_width: snap16(display width x 480 / display height), 0 when the display is not known.
int display_view_width(int display_width, int display_height);
// view_width_for_setting: the width `view` gives with the display-derived width D: 0 gives 640, 2 gives 848,
// else D when 656..1,712, 1,712 above, 848 otherwise.
int view_width_for_setting(int view, int display_width);
// current_view_width: the run's width, fixed at the first call (the launch option first, else `view`).
int current_view_width();
// set_view_setting: stores `view` (and `viewWide`), and gives the run's width it now means.
int set_view_setting(int view);
int view_setting();
// toggle_wide_view: from 640 a wide width becomes pending (true), from a wide view 640 does (false).
bool toggle_wide_view();
// toggle_view_setting: keyView in a game: toggles and stores `view` (viewWide's 2 or 1 toward wide, 0 back).
void toggle_view_setting();
// qm_view_toggle: exported for tools inside the process: in a game (program state 3) toggles the wide view.
extern "C" void qm_view_toggle();
// pending_view_width: the width a toggle asked for, 0 when none; take_pending_view_width clears it.
int pending_view_width();
int take_pending_view_width();
// forget_view_width: the run's width chosen again at the next call (tests, and the settings screen's reset).
void forget_view_width();
// The display the width is derived from; a test or the window sets it.
void set_view_display_size(int width, int height);
// full_view_height: the rows of the screen the game view takes: 480 when the console is hidden or the view
// is wider than 640, else the 400 above the console.
int full_view_height();
// set_initial_view_width: the screen laid out `width` wide (snapped, 640..1,712): the screen's size, the
// terrain view's window, the layers over the whole screen (the start-up and each game's start).
void set_initial_view_width(int width);
// apply_view_width: a width change during a game: the layout as above, then the cursor, the open dialogs
// (the resource line anchored right, the status list left, the others centred) and the screen position moved
// so that the map under the classic 640 area stays, and the view drawn again.
void apply_view_width(int width);
// set_console_hidden: the console hidden (the game view takes all 480 rows) or shown; with relayout the
// screen is laid out again at once.
void set_console_hidden(bool hidden, bool relayout);
// view_under_console: the game view runs under the console (takes all 480 rows).
bool view_under_console();
// standard_console_shift: where the 640-wide console stands on the screen laid out now, (width - 640) / 2.
int standard_console_shift();
// laid_out_screen_width: the screen's width as laid out now (640 before any layout).
int laid_out_screen_width();
// view_width_changing_hook: told just before the screen is laid out for a new width, while everything still
// stands where the old width put it (the console puts a spread console back in one block); none by default.
extern void (*view_width_changing_hook)();
// scroll_x_after_width_change: the screen x that keeps the map under the classic 640 area when the wide
// shift changes from `old_shift` to `new_shift`.
int32_t scroll_x_after_width_change(int32_t screen_x, int old_shift, int new_shift);

// --- the zoom --------------------------------------------------------------------------------------------
double current_zoom();
double target_zoom();
void   set_zoom_target(double zoom);
void   set_zoom_now(double zoom);
// zoom_step: once per camera update: the zoom glides toward its target on a logarithmic scale.
double zoom_step();
bool   zoom_still_moving();
// zoom_by_steps: target x 2^(steps / 4), clamped, then stored.
void    zoom_by_steps(double steps);
void    load_zoom_setting(bool replay);
void    save_zoom_setting();
bool    smooth_camera_on();
bool    zoom_glide_slow();
void    set_zoom_glide_slow(bool slow);
bool    zoom_forced();
double  least_zoom();
double  max_zoom();
double  fit_zoom();
int32_t zoom_buffer_limit();
// The drawing paths: the full GPU path and the software path (neither the GPU presenter nor the GPU scene).
// full_gpu_path: the GPU scene in screen mode on the GPU presenter with its HUD pass (zoom past 4, the
// 32,752-pixel buffer).
bool full_gpu_path();
bool software_zoom_path();
bool zoom_available();
// The key and wheel handlers of the window procedure.
void zoom_key_step(int direction);
void zoom_reset();
void zoom_to_fit();
bool zoom_at_cursor(int wheel, int cursor_x, int cursor_y);
// forget_zoom: zoom 1, the environment read again and the run-only camera override dropped (tests).
void forget_zoom();
// register_view_tunables: "zoom" and "camera.smooth" in the live channel's table (once).
void register_view_tunables();

// view_size: the classic screen width and game-view height.
void view_size(double* width, double* height);
// view_point_over_dialog: the screen point lies on a visible open dialog.
bool view_point_over_dialog(int x, int y);
// classic_dialogs_json: the open classic dialogs, newest first, as JSON objects (name, text, rect) separated
// by commas, into the buffer; an entry that would not fit ends the list before it. The length written.
size_t classic_dialogs_json(char* buffer, size_t size);
// game_view_width: the view's width between the HUD's side insets.
int game_view_width();
// view_hud_side_insets: how far the shown HUD design's side panels cover the screen at the left and the
// right, in 1080ths of the screen height; the HUD designs above this folder fill it at start (none: 0).
extern void (*view_hud_side_insets)(double& left, double& right);
// view_hud_map_raise: how far the shown HUD design raises the map above its bottom panels, in 1080ths of the
// screen height (0 to 200); filled the same way (none: 0).
extern double (*view_hud_map_raise)();

// update_view_pass: each pass of the game loop: a pending width change, and the camera's update.
void update_view_pass();
// register_view_commands: the live commands of the view, the camera, the clock and the traces.
void register_view_commands();

// --- the zoomed render view ------------------------------------------------------------------------------
// What the zoom buffer is computed over: the classic screen and the map, in pixels.
struct ViewFrame {
    int32_t screen_width;
    int32_t buffer_height;
    int32_t full_view_height;
    int32_t game_view_height;
    int32_t map_width;
    int32_t map_height;
    int32_t limit;
};
struct ZoomBuffer {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
// compute_zoom_buffer: the off-screen buffer's map origin (multiples of 8) and size for a view at `scale`
// whose top-left map pixel is (origin_x, origin_y).
ZoomBuffer compute_zoom_buffer(double scale, double origin_x, double origin_y, const ViewFrame& frame);
// zoomed_screen_to_map: floor((s + 0.5) x scale + origin) on each axis.
void zoomed_screen_to_map(int sx, int sy, double scale, double origin_x, double origin_y, int32_t* mx,
                          int32_t* my);

// A block of reserved address space whose front part is committed as it is asked to grow.
class PortGrowingBuffer {
public:
    explicit PortGrowingBuffer(size_t reserve_bytes);
    ~PortGrowingBuffer();
    PortGrowingBuffer(const PortGrowingBuffer&)            = delete;
    PortGrowingBuffer& operator=(const PortGrowingBuffer&) = delete;

    // grow: at least `bytes` usable; false (and nothing changed) past the reservation or when refused.
    bool     grow(size_t bytes);
    uint8_t* data() const { return start_; }
    size_t   committed() const { return committed_; }

private:
    uint8_t* start_     = nullptr;
    size_t   reserved_  = 0;
    size_t   committed_ = 0;
};

// resample_zoom_buffer: the view at `scale` from the off-screen buffer (its map origin and size) into `out`
// (width x rows, `pitch` bytes a row), nearest neighbour at pixel centres; the column map is built once per
// call into `columns` (width entries).
void resample_zoom_buffer(const uint8_t* buffer, const ZoomBuffer& zoomed, double scale, double origin_x,
                          double origin_y, uint8_t* out, int width, int rows, int pitch, int32_t* columns);

// --- the render view: what the game view's drawing calls around its layers ------------------------------
// prepare_render_view: before the game view is drawn: while zoomed (or moved off the classic 8-pixel
// grid) on the software path, installs the off-screen buffer, its terrain cache and its geometry in place of
// the screen's, so that the drawing that follows draws the larger view; nothing otherwise.
void prepare_render_view();
// restore_render_view: after the game view is drawn: the classic screen back, and the off-screen view
// resampled into the screen's game view.
void restore_render_view();
// draw_placebox_into_zoom: after the sprites, while the zoomed geometry is installed: each shown layer of
// the building placement box is drawn into the off-screen view through its own hook, moved by the classic
// screen position less the buffer's origin, and marked drawn.
void draw_placebox_into_zoom();
// take_layer_drawn: whether the zoomed view already drew screen layer `layer` (0..7) this pass; the
// question clears it, and the compositor then passes the layer over.
bool take_layer_drawn(int layer);
// narrow_scene_mask_for_zoom: while a software zoom picture is valid in a game and its resampled copy has
// the screen's size, the GPU scene's mask (a byte per screen pixel, width x height) stays set only where
// the resampled copy still equals the screen (nothing was drawn over the view since), and that is written
// into the frame's cover mask for the rows of the full view; true when the cover mask changed.
bool narrow_scene_mask_for_zoom(const uint8_t* mask, int width, int height);
// zoom_cpu_active: the zoomed geometry is installed on the software path (the whole view is drawn).
bool zoom_cpu_active();
// zoom_view_on: the zoom view was on for the last drawing of the game view (screen points then map through
// the camera's origin and scale).
bool zoom_view_on();
// zoom_cpu_picture: the last software zoom picture (the off-screen buffer, its map origin and size, the
// count of resampled frames, the rows of the screen it was resampled into, and the view's origin on the map
// and scale it was resampled at) while it is valid and a game runs; false otherwise.
struct ZoomPicture {
    const uint8_t* pixels;
    ZoomBuffer     buffer;
    uint64_t       resampled;
    int32_t        rows;
    double         origin_x;
    double         origin_y;
    double         scale;
};
bool zoom_cpu_picture(ZoomPicture* picture);
// forget_render_view: the zoom view off and its picture dropped (a game's end; tests; the buffers stay
// reserved).
void forget_render_view();
