// A small kit for plain windows that must work before, or without, the game's own window: one SDL window
// with SDL's 2D renderer, a light or dark theme taken from the desktop, three TrueType faces built into the
// program, and immediate-mode drawing in logical units. The caller runs its own event loop, keeps its own
// layout and hit rectangles and redraws everything whenever it likes; the kit keeps no widgets.
//
// Every logical coordinate is multiplied by the window's scale before it reaches the renderer, so a caller
// lays out once for every display density. Each distinct (face, pixel size, text) is rasterised once into a
// texture and drawn from the cache afterwards, so redrawing on every event costs only texture copies.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct stbtt_fontinfo;

// Colours travel as one value with red in the lowest byte, then green, blue and alpha.
using SysColour = uint32_t;

constexpr SysColour sys_rgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

struct SysWindowTheme {
    SysColour background, text, secondary, field, border, accent, button, button_hot, disabled, success,
        error;
};

extern const SysWindowTheme kSysThemeLight;
extern const SysWindowTheme kSysThemeDark;

enum SysFace : int { kSysFaceText = 0, kSysFaceBold = 1, kSysFaceMono = 2 };

struct SysRect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct SysTextRun {
    SDL_Texture* texture = nullptr;
    int          width   = 0;
    int          height  = 0;
};

struct SysFontFace;

struct SysWindowFonts {
    SysWindowFonts();
    ~SysWindowFonts();
    std::unique_ptr<SysFontFace>      faces[3];
    std::map<std::string, SysTextRun> runs;
};

struct PortSysWindow {
    SDL_Window*                     window   = nullptr;
    SDL_Renderer*                   renderer = nullptr;
    std::unique_ptr<SysWindowFonts> fonts;
    const SysWindowTheme*           theme     = &kSysThemeLight;
    float                           width     = 0;
    float                           scale     = 1;
    float                           pointer_x = -1;
    float                           pointer_y = -1;
    bool                            video     = false;  // SDL's video subsystem was started by the open
};

// Opens the hidden window; false with the failing part ("SDL's video", "its window", "its renderer").
bool sys_window_open(PortSysWindow& w, const char* title, float width, std::string& failure);
// Sizes the window for the content height, centres it on the display VANTRELL_DISPLAY names, shows it.
void sys_window_place(PortSysWindow& w, float height);
void sys_window_close(PortSysWindow& w);
// Keeps the pointer position in logical units; returns 1 like SDL's event calls.
int sys_window_track_event(PortSysWindow& w, SDL_Event& event);

// Gives a record the fonts and theme over a renderer the caller made (an off-screen one, for tests and
// pictures); the caller keeps the renderer. Closing still releases the fonts and cached runs.
void sys_window_attach_renderer(PortSysWindow& w, SDL_Renderer* renderer, float width, float scale);

void  sys_window_set_clip(PortSysWindow& w, const SysRect* rect);
void  sys_window_fill_rect(PortSysWindow& w, SysRect rect, SysColour colour);
void  sys_window_frame_rect(PortSysWindow& w, SysRect rect, SysColour colour, float thickness);
void  sys_window_fill_circle(PortSysWindow& w, float cx, float cy, float radius, SysColour colour);
float sys_window_draw_text(PortSysWindow& w, int face, float size, std::string_view text, float x, float y,
                           SysColour colour, float largest_width);
float sys_window_draw_wrapped(PortSysWindow& w, int face, float size, std::string_view text, float x, float y,
                              float width, SysColour colour);
float sys_window_text_width(PortSysWindow& w, int face, float size, std::string_view text);
void  sys_window_button(PortSysWindow& w, SysRect rect, const char* label, bool enabled, bool primary);
bool  sys_rect_contains(SysRect rect, float x, float y);

const SysTextRun& sys_window_text_run(PortSysWindow& w, int face, float pixel_size, std::string_view text);
float sys_font_text_width(const SysWindowFonts& fonts, int face, float pixel_size, std::string_view text);

// The display the window goes to from VANTRELL_DISPLAY's value, over the displays' left edges in SDL's
// order: an index, or -1 to leave the choice to SDL.
int sys_display_choice(std::string_view value, const int* left_edges, int count);
