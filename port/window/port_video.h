// Video set-up once the game window exists: the window mode, the mouse and filter settings, the displays,
// the frame's palette and presenter, and the window shown in the chosen mode on the chosen display; the
// display choice of the settings screen, Alt+Enter, the new front end's window, the text input area and the
// shut-down.
//
// VANTRELL_WINDOW picks the mode: "hidden" never shows the window (headless runs and tests), "background"
// shows it bordered, unfocusable and placed by VANTRELL_DISPLAY without taking real mouse input (a copy
// watched beside another), "windowed" and "fullscreen" override the saved display settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "port/front/port_settings_table.h"

// Display modes and their names in the settings.
inline constexpr int kDisplayWindow     = 0;
inline constexpr int kDisplayFullscreen = 1;
inline constexpr int kDisplayBorderless = 2;

struct DisplayChoice {
    char    name[96];
    int32_t index;
    bool    primary;
    int32_t width;
    int32_t height;
};

// One display as video set-up sees it.
struct DisplayFacts {
    std::string                      name;
    bool                             primary = false;
    int                              x = 0, y = 0, width = 0, height = 0;  // bounds
    int                              usable_x = 0, usable_y = 0, usable_width = 0, usable_height = 0;
    float                            refresh = 0.0f;
    float                            scale   = 1.0f;
    std::vector<std::pair<int, int>> modes;  // fullscreen modes, largest first
};

// A choice as the Settings dialog holds it, and back (a name too long for the field is cut between
// characters).
SettingsDisplayPick display_pick(const DisplayChoice& choice);
DisplayChoice       display_choice_of(const SettingsDisplayPick& pick);

// The displays in SDL's order; tests give their own list (and give SDL's back with an empty one). Each
// new list is offered to the Settings dialog (settings_displays), as at set-up and whenever SDL tells of a
// display that came or went.
void                      set_display_list(const std::vector<DisplayFacts>& displays);
std::vector<DisplayFacts> current_displays();

// The window's mode flags, read at set-up.
bool video_hidden();
bool video_background();
bool video_test_mouse();
bool video_front_running();
bool video_fullscreen();
// read_window_mode: VANTRELL_WINDOW and VANTRELL_TEST_MOUSE into the flags (set-up does it first).
void read_window_mode();

void setup_video_window(void* window);
void stop_video_window();
// list_displays: display ids (indexes of the SDL list), the primary first; their count.
int  list_displays(int* ids, int maximum);
int  find_display(const DisplayChoice& choice);
int  list_display_modes(int mode, DisplayChoice* rows, int maximum);
void current_display_choice(int* mode, DisplayChoice* choice);
void load_display_choice(int* mode, DisplayChoice* choice);
void save_display_choice(int mode, const DisplayChoice& choice);
bool apply_display_choice(int mode, const DisplayChoice& choice);
void place_window(int mode, const DisplayChoice& choice);
void size_window_to_default();
void toggle_fullscreen();
int  display_aspect_width();
void set_art_filter(int value);
int  art_filter();
void video_front_started(int* width, int* height, float* refresh);
void video_front_ended();
void set_text_input_area(int left, int top, int right, int bottom, int cursor_offset);
// presenter_display_refresh_hz: the refresh rate of the window's display, 0 when unknown.
double presenter_display_refresh_hz();

// The display settings as stored (section "vantrell"); a missing key is none.
struct SavedDisplaySettings {
    std::optional<std::string> display;
    std::optional<std::string> monitor;
    std::optional<double>      monitor_index;
    std::optional<double>      width;
    std::optional<double>      height;
};
SavedDisplaySettings read_saved_display_settings();
// display_mode_named: "window", "fullscreen", "borderless" exactly; anything else is borderless.
int display_mode_named(const std::optional<std::string>& name);
// display_mode_name: the saved name of a kind 0..2 ("window", "fullscreen", "borderless"); others clamp.
const char* display_mode_name(int mode);
// find_display_in: the listed display at the choice's index when it has the choice's name, else the first
// with that name, else the primary.
int find_display_in(const DisplayChoice& choice, const std::vector<DisplayFacts>& displays);
// choose_display: the saved settings on a display list as the mode and the choice load_display_choice gives.
void choose_display(const SavedDisplaySettings& saved, const std::vector<DisplayFacts>& displays, int* mode,
                    DisplayChoice* choice);

// default_window_scale: the largest whole k with view x k and height x k inside the usable area, at least 1.
int default_window_scale(int view_width, int frame_height, int usable_width, int usable_height);
// default_window_size: the default window's client size on `display` (none when SDL cannot tell it) whose
// windows have borders of border_width x border_height: the run's view width (current_view_width) and the
// frame's height times default_window_scale over the display's usable area (twice the view when unknown)
// less the borders: a wide view's window is as wide as the view, not as the menus' 640 frame.
void default_window_size(const DisplayFacts* display, int border_width, int border_height, int* width,
                         int* height);
// background_display: the display VANTRELL_DISPLAY names ("left", "right", or 1 to the count), else the
// primary.
int background_display(const char* setting, const std::vector<DisplayFacts>& displays);
// parse_window_size: "WIDTHxHEIGHT", whole decimal numbers of 1 to kMostWindowSide each and nothing more.
inline constexpr int kMostWindowSide = 16384;
bool                 parse_window_size(const char* text, int* width, int* height);
