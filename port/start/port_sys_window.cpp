/*
 * Draws a small window of shapes, text and buttons through an SDL renderer, with its own font
 * rasterising. A PortSysWindow is either opened, which makes its window and renderer, or attached
 * to a renderer the caller has; both set the scale, theme and fonts that the drawing calls then
 * use. Callers give sizes and positions in logical units, and the scale turns them into pixels.
 * Text is decoded from UTF-8, rasterised once into a white texture, kept in the fonts' run cache
 * and tinted at each draw. Events update the pointer position that buttons read for their hot
 * state. Closing releases the cached textures ahead of the renderer they belong to.
 */
#include "port/start/port_sys_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/ascii.h"
#include "platform/desktop.h"
#include "platform/folders.h"
#include "port/front/port_locale_text.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

// The faces are built into the program (see port_sys_fonts.cpp).
extern "C" const unsigned char vantrell_font_text[], vantrell_font_text_end[];
extern "C" const unsigned char vantrell_font_bold[], vantrell_font_bold_end[];
extern "C" const unsigned char vantrell_font_mono[], vantrell_font_mono_end[];

// The colours are given by position, so this table and the dark one have to follow the field order
// of SysWindowTheme together.
const SysWindowTheme kSysThemeLight = {sys_rgb(240, 240, 240), sys_rgb(20, 20, 20),    sys_rgb(85, 85, 85),
                                       sys_rgb(255, 255, 255), sys_rgb(160, 160, 160), sys_rgb(0, 103, 192),
                                       sys_rgb(225, 225, 225), sys_rgb(229, 241, 251), sys_rgb(160, 160, 160),
                                       sys_rgb(0, 100, 0),     sys_rgb(139, 0, 0)};
const SysWindowTheme kSysThemeDark  = {sys_rgb(32, 32, 32),    sys_rgb(235, 235, 235), sys_rgb(170, 170, 170),
                                       sys_rgb(45, 45, 45),    sys_rgb(100, 100, 100), sys_rgb(96, 205, 255),
                                       sys_rgb(55, 55, 55),    sys_rgb(65, 78, 90),    sys_rgb(110, 110, 110),
                                       sys_rgb(110, 200, 110), sys_rgb(255, 110, 110)};

// A parsed face with its vertical metrics in font units; descent is negative below the baseline.
// stb_truetype keeps a pointer to the font's bytes rather than a copy, so they have to outlive the
// face, as the built-in ones do. Copying a face therefore shares the bytes.
struct SysFontFace {
    stbtt_fontinfo info{};
    bool           loaded = false;
    int            ascent = 0, descent = 0, line_gap = 0;
};

namespace {

bool load_face(SysFontFace& face, const unsigned char* begin, const unsigned char* end) {
    if (begin == nullptr || end <= begin) {
        return false;
    }
    if (stbtt_InitFont(&face.info, begin, stbtt_GetFontOffsetForIndex(begin, 0)) == 0) {
        return false;
    }
    stbtt_GetFontVMetrics(&face.info, &face.ascent, &face.descent, &face.line_gap);
    // A face without a positive height is refused, because face_scale divides by this difference.
    face.loaded = face.ascent - face.descent > 0;
    return face.loaded;
}

// Pixels per font unit, such that ascent to descent fills pixel_size: an ascent of 1900 and a
// descent of -500 at 24 pixels give 24 / 2400 = 0.01. The face has to be loaded, or the divisor
// may be zero.
float face_scale(const SysFontFace& face, float pixel_size) {
    return pixel_size / float(face.ascent - face.descent);
}

// Decodes one UTF-8 code point at i (advancing it); a broken sequence gives U+FFFD and skips one byte.
int next_code_point(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte announces, -1 for a byte that cannot
    // lead. 0xC3 >> 5 is 6, so n is 1.
    int           n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Catches a bad lead byte and a sequence cut off by the end of the text, so the loop below
    // never reads past it.
    if (n < 0 || i + size_t(n) >= s.size() + (n == 0 ? 1 : 0)) {
        ++i;
        return n == 0 ? c : 0xFFFD;
    }
    // The mask strips the length bits of the lead. For C3 A9 it leaves 3, and 3 << 6 | 0x29 gives
    // 233, U+00E9.
    int cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((d & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (d & 0x3F);
    }
    i += size_t(n) + 1;
    return cp;
}

// The font and glyph that draw a code point: the face's own, a fallback font's for characters beyond ASCII
// that the face lacks, or the face's missing-glyph box.
struct GlyphPick {
    const stbtt_fontinfo* font;
    int                   glyph;
    float                 scale;
    // False for a fallback font's glyph, whose index means nothing in the face's kerning table;
    // callers leave out kerning next to it.
    bool                  own;
};

// The face has to be loaded. ASCII characters never go to a fallback font, even when the face
// lacks them.
GlyphPick pick_glyph(const SysFontFace& face, int cp, float pixel_size) {
    float s     = face_scale(face, pixel_size);
    int   glyph = stbtt_FindGlyphIndex(&face.info, cp);
    if (glyph == 0 && cp >= 128) {
        int                   other = 0;
        const stbtt_fontinfo* font  = locale_font_for_char(uint32_t(cp), &other);
        if (font != nullptr && other != 0) {
            int a = 0, d = 0, g = 0;
            stbtt_GetFontVMetrics(font, &a, &d, &g);
            // The fallback is scaled by its own metrics, so its line height matches pixel_size
            // although its units may differ from the face's.
            return {font, other, a - d > 0 ? pixel_size / float(a - d) : s, false};
        }
    }
    return {&face.info, glyph, s, true};
}

int advance_of(const GlyphPick& p) {
    int advance = 0, lsb = 0;
    // stb_truetype gives glyphs beyond the metrics table the table's last advance.
    stbtt_GetGlyphHMetrics(p.font, p.glyph, &advance, &lsb);
    return advance;
}

// Null for a number outside 0 to 2 or a face that did not load; the text functions then measure 0
// and draw nothing.
const SysFontFace* face_of(const SysWindowFonts& fonts, int face) {
    if (face < 0 || face > 2 || !fonts.faces[face] || !fonts.faces[face]->loaded) {
        return nullptr;
    }
    return fonts.faces[face].get();
}

// At a scale of 1.25 a rectangle from 1 to 2 covers pixels 1 to 3, and its neighbour from 2 to 3
// starts exactly at 3; they come out 2 and 1 pixels wide.
SDL_Rect scaled(const PortSysWindow& w, SysRect r) {
    // Edges are rounded, not sizes, so that neighbouring rectangles meet without gaps at any scale.
    int x0 = int(std::lround(r.x * w.scale)), y0 = int(std::lround(r.y * w.scale));
    int x1 = int(std::lround((r.x + r.w) * w.scale)), y1 = int(std::lround((r.y + r.h) * w.scale));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// Red is in the lowest byte and alpha in the highest.
void set_colour(SDL_Renderer* r, SysColour c) {
    SDL_SetRenderDrawColor(r, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF);
}

// Has to run while the renderer that made the textures still exists.
void free_runs(SysWindowFonts& fonts) {
    for (auto& [key, run] : fonts.runs) {
        if (run.texture != nullptr) {
            SDL_DestroyTexture(run.texture);
        }
    }
    fonts.runs.clear();
}

}  // namespace

SysWindowFonts::SysWindowFonts() {
    for (auto& f : faces) {
        f = std::make_unique<SysFontFace>();
    }
    // The result is not tested here: when the text face fails, the copies below carry its unloaded
    // state too, and face_of refuses them.
    load_face(*faces[0], vantrell_font_text, vantrell_font_text_end);
    // A face that is missing or does not parse is drawn with the text face instead.
    if (!load_face(*faces[1], vantrell_font_bold, vantrell_font_bold_end)) {
        *faces[1] = *faces[0];
    }
    if (!load_face(*faces[2], vantrell_font_mono, vantrell_font_mono_end)) {
        *faces[2] = *faces[0];
    }
}

// Defined here because destroying the face pointers needs the complete SysFontFace. It does not
// destroy the runs' textures; sys_window_close does that first.
SysWindowFonts::~SysWindowFonts() = default;

//======================================================================================================
// Opening, placing, closing
//======================================================================================================
bool sys_window_open(PortSysWindow& w, const char* title, float width, std::string& failure) {
    // On failure the text names the part that could not be had. A failure at this first step
    // leaves nothing to undo; later ones go through sys_window_close, which copes with a
    // half-opened window.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure = "SDL's video";
        return false;
    }
    // Remembers that the video subsystem was started here, so that closing stops it once and only
    // then.
    w.video  = true;
    w.width  = width;
    w.theme  = plat::desktop_prefers_dark() ? &kSysThemeDark : &kSysThemeLight;
    w.fonts  = std::make_unique<SysWindowFonts>();
    // Made hidden and with a provisional height; sys_window_place sets the real size and position
    // before showing it.
    w.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                int(width), 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w.window == nullptr) {
        failure = "its window";
        sys_window_close(w);
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (w.renderer == nullptr) {
        // Without a renderer that offers vertical sync, whatever SDL can supply is taken.
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    }
    if (w.renderer == nullptr) {
        failure = "its renderer";
        sys_window_close(w);
        return false;
    }
    // SDL2 tells the display's density through the renderer's output size against the window's.
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(w.window, &ww, &wh);
    SDL_GetRendererOutputSize(w.renderer, &pw, &ph);
    // A window 480 points wide with 960 pixels of output gives a scale of 2.
    w.scale = ww > 0 && pw > 0 ? float(pw) / float(ww) : 1.0f;
    return true;
}

// The renderer stays the caller's. With no window in w, sys_window_place does nothing and
// sys_window_close leaves the renderer alone, but the cached textures belong to it, so close
// before destroying it. The theme is the light one whatever the desktop prefers.
void sys_window_attach_renderer(PortSysWindow& w, SDL_Renderer* renderer, float width, float scale) {
    w.renderer = renderer;
    w.width    = width;
    w.scale    = scale > 0 ? scale : 1;
    w.theme    = &kSysThemeLight;
    w.fonts    = std::make_unique<SysWindowFonts>();
}

// Turns a display setting into an index, or -1 for no valid choice. "left" and "right" pick by the
// displays' left edges; a number counts from 1, so "2" gives index 1 when there are at least two
// displays. left_edges needs count entries.
int sys_display_choice(std::string_view value, const int* left_edges, int count) {
    if (value.empty() || count <= 0) {
        return -1;
    }
    // The word ends at its first NUL, for the names as for the number.
    std::string v(value);
    if (plat::ascii_iequal(v.c_str(), "left") || plat::ascii_iequal(v.c_str(), "right")) {
        bool left = plat::ascii_iequal(v.c_str(), "left");
        int  best = 0;
        for (int i = 1; i < count; ++i) {
            // The strict comparison keeps the lowest index when displays share an edge.
            if (left ? left_edges[i] < left_edges[best] : left_edges[i] > left_edges[best]) {
                best = i;
            }
        }
        return best;
    }
    char* end = nullptr;
    long  n   = std::strtol(v.c_str(), &end, 10);
    // Refuses text without digits, trailing characters as in "2x", and numbers out of range,
    // including those strtol clamps on overflow.
    if (end == v.c_str() || *end != 0 || n < 1 || n > count) {
        return -1;
    }
    return int(n - 1);
}

void sys_window_place(PortSysWindow& w, float height) {
    if (w.window == nullptr) {
        return;
    }
    // With a high-density window SDL2 counts the window's size in points, the renderer's in pixels.
    float density = w.scale > 0 ? w.scale : 1;
    // The size in pixels is divided back into points: a width of 600 at scale 2 is 1200 pixels,
    // hence 600 points.
    int   width   = int(w.scale * w.width / density);
    // Rounded up so that a fractional height does not lose its last row: 333.2 becomes 334.
    int   tall    = int(std::ceil(w.scale * height / density));
    SDL_SetWindowSize(w.window, width, tall);

    // A negative count, SDL's error value, leaves the list empty, and the choice below is then -1.
    int              count = SDL_GetNumVideoDisplays();
    std::vector<int> lefts;
    for (int i = 0; i < count; ++i) {
        SDL_Rect b{};
        SDL_GetDisplayBounds(i, &b);
        // An entry is added even when the bounds cannot be read, so that positions in the list
        // stay equal to SDL's display numbers.
        lefts.push_back(b.x);
    }
    int display = sys_display_choice(plat::get_env("VANTRELL_DISPLAY").value_or(""), lefts.data(), count);
    if (display >= 0) {
        SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    } else {
        SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    // Shown last, so the window does not appear at its provisional size or place.
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
}

// Releases in the order of dependence: textures, renderer, window, video subsystem. Every step
// tests what is there and clears it, so a second call or one after a failed open does no harm.
void sys_window_close(PortSysWindow& w) {
    if (w.fonts) {
        // SDL destroys a renderer's textures along with it, so freeing them after the renderer
        // would touch dead pointers.
        free_runs(*w.fonts);
        w.fonts.reset();
    }
    if (w.window != nullptr) {
        // Only a renderer that came with a window is destroyed; an attached one is merely
        // forgotten.
        if (w.renderer != nullptr) {
            SDL_DestroyRenderer(w.renderer);
        }
        SDL_DestroyWindow(w.window);
    }
    w.renderer = nullptr;
    w.window   = nullptr;
    if (w.video) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        w.video = false;
    }
}

// Keeps the pointer in the same logical units as the rectangles that buttons test. Other events
// leave it unchanged, and the result is 1 for every event.
int sys_window_track_event(PortSysWindow& w, SDL_Event& event) {
    // SDL2's mouse events are in window points; the layout is in logical units of the renderer's pixels.
    float to_pixels = 1;
    if (w.window != nullptr && w.renderer != nullptr) {
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(w.window, &ww, &wh);
        SDL_GetRendererOutputSize(w.renderer, &pw, &ph);
        // With 800 points showing 1600 pixels the factor is 2, and at scale 2 an event at 100
        // stays at 100. Without a window the factor is 1, so the same event at scale 2 lands at
        // 50.
        to_pixels = ww > 0 && pw > 0 ? float(pw) / float(ww) : 1.0f;
    }
    if (event.type == SDL_MOUSEMOTION) {
        w.pointer_x = float(event.motion.x) * to_pixels / w.scale;
        w.pointer_y = float(event.motion.y) * to_pixels / w.scale;
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        // A press or release carries its own position, so a click is placed correctly even without
        // a motion event before it.
        w.pointer_x = float(event.button.x) * to_pixels / w.scale;
        w.pointer_y = float(event.button.y) * to_pixels / w.scale;
    }
    return 1;
}

//======================================================================================================
// Shapes
//======================================================================================================
void sys_window_set_clip(PortSysWindow& w, const SysRect* r) {
    // The clip stays on the renderer for all later drawing until it is replaced or, with null,
    // lifted.
    if (r == nullptr) {
        SDL_RenderSetClipRect(w.renderer, nullptr);
        return;
    }
    SDL_Rect c{int(r->x * w.scale), int(r->y * w.scale), int(std::ceil(r->w * w.scale)),
               int(std::ceil(r->h * w.scale))};
    SDL_RenderSetClipRect(w.renderer, &c);
}

void sys_window_fill_rect(PortSysWindow& w, SysRect rect, SysColour colour) {
    SDL_Rect r = scaled(w, rect);
    set_colour(w.renderer, colour);
    // Blending is set on each fill because the renderer's mode is shared state; without it the
    // colour's alpha would not take effect.
    SDL_SetRenderDrawBlendMode(w.renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderFillRect(w.renderer, &r);
}

// The four bars lie inside the rectangle, so a thicker frame takes room from the content, not from
// the neighbours.
void sys_window_frame_rect(PortSysWindow& w, SysRect r, SysColour colour, float t) {
    sys_window_fill_rect(w, {r.x, r.y, r.w, t}, colour);
    sys_window_fill_rect(w, {r.x, r.y + r.h - t, r.w, t}, colour);
    sys_window_fill_rect(w, {r.x, r.y, t, r.h}, colour);
    sys_window_fill_rect(w, {r.x + r.w - t, r.y, t, r.h}, colour);
}

// Filled with one horizontal line per pixel row. With a radius of 5 pixels, the row 3 above the
// centre reaches sqrt(25 - 9) = 4 to each side.
void sys_window_fill_circle(PortSysWindow& w, float cx, float cy, float radius, SysColour colour) {
    float R = radius * w.scale, x = cx * w.scale, y = cy * w.scale;
    set_colour(w.renderer, colour);
    SDL_SetRenderDrawBlendMode(w.renderer, SDL_BLENDMODE_BLEND);
    for (float d = -R; d <= R; d += 1) {
        // The lower bound of 0 keeps a rounding error at the rim from reaching the square root as
        // a negative number.
        float s = std::sqrt(std::max(0.0f, R * R - d * d));
        SDL_RenderDrawLineF(w.renderer, x - s, y + d, x + s, y + d);
    }
}

// The right and bottom edges are outside, so a point on the border of two touching rectangles
// belongs to just one.
bool sys_rect_contains(SysRect r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

//======================================================================================================
// Text
//======================================================================================================
float sys_font_text_width(const SysWindowFonts& fonts, int face_number, float pixel_size,
                          std::string_view text) {
    // Works in pixels, and adds up advances and kerning exactly as the rasteriser below moves its
    // pen; a change in one has to be made in the other, or runs are cut off or padded.
    const SysFontFace* face = face_of(fonts, face_number);
    if (face == nullptr || text.empty()) {
        return 0;
    }
    float width = 0;
    int   prev  = -1;
    for (size_t i = 0; i < text.size();) {
        int       cp = next_code_point(text, i);
        GlyphPick p  = pick_glyph(*face, cp, pixel_size);
        if (p.own && prev >= 0) {
            width += float(stbtt_GetGlyphKernAdvance(&face->info, prev, p.glyph)) * p.scale;
        }
        width += float(advance_of(p)) * p.scale;
        // A fallback glyph resets prev, so the next glyph of the face is not kerned against a
        // foreign index.
        prev = p.own ? p.glyph : -1;
    }
    return width;
}

// Measures at the real pixel size and scales the result back, so layout in logical units agrees
// with what is drawn.
float sys_window_text_width(PortSysWindow& w, int face, float size, std::string_view text) {
    if (!w.fonts) {
        return 0;
    }
    return sys_font_text_width(*w.fonts, face, size * w.scale, text) / w.scale;
}

// Returns the cached texture for a text, rasterising it on first use. Runs stay in the cache until
// the window is closed, so each distinct text, size and face costs a texture until then.
const SysTextRun& sys_window_text_run(PortSysWindow& w, int face_number, float pixel_size,
                                      std::string_view text) {
    static const SysTextRun none;
    if (!w.fonts) {
        return none;
    }
    // The size is keyed in tenths of a pixel, so 16.02 and 16.07 both give 160 and share a run.
    // Face and size stand before the text, so digits in the text cannot be mistaken for them.
    std::string key = std::to_string(face_number) + "/" + std::to_string(int(pixel_size * 10)) + "/";
    key.append(text);
    if (auto found = w.fonts->runs.find(key); found != w.fonts->runs.end()) {
        return found->second;
    }
    // The entry is made before rasterising, so a text that cannot be drawn is remembered without a
    // texture and is not tried again.
    SysTextRun&        run  = w.fonts->runs[key];
    const SysFontFace* face = face_of(*w.fonts, face_number);
    if (face == nullptr || text.empty()) {
        return run;
    }
    const float s        = face_scale(*face, pixel_size);
    const int   baseline = int(std::ceil(float(face->ascent) * s));
    const int   height   = baseline + int(std::ceil(float(-face->descent) * s)) + 1;
    // The spare pixels cover the pen's start at 1 and the antialiased edges.
    const int   width    = int(std::ceil(sys_font_text_width(*w.fonts, face_number, pixel_size, text))) + 3;
    std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);
    float                pen  = 1.0f;
    int                  prev = -1;
    for (size_t i = 0; i < text.size();) {
        int       cp = next_code_point(text, i);
        GlyphPick p  = pick_glyph(*face, cp, pixel_size);
        if (p.own && prev >= 0) {
            pen += float(stbtt_GetGlyphKernAdvance(&face->info, prev, p.glyph)) * s;
        }
        // The fraction of the pen goes to the rasteriser and the whole part to the column: a pen
        // at 5.25 draws at column 5 with a shift of 0.25, which keeps letter spacing even at small
        // sizes.
        float          shift = pen - std::floor(pen);
        int            gw = 0, gh = 0, ox = 0, oy = 0;
        unsigned char* bitmap =
            stbtt_GetGlyphBitmapSubpixel(p.font, p.scale, p.scale, shift, 0, p.glyph, &gw, &gh, &ox, &oy);
        if (bitmap != nullptr) {
            // ox and oy run from the pen and the baseline to the bitmap's corner; oy is usually
            // negative, as glyphs rise above the baseline.
            int left = int(std::floor(pen)) + ox, top = baseline + oy;
            for (int gy = 0; gy < gh; ++gy) {
                int y = top + gy;
                // Glyphs can reach beyond the box, a fallback font's above all, since the height
                // comes from the face's metrics; what lies outside is dropped.
                if (y < 0 || y >= height) {
                    continue;
                }
                for (int gx = 0; gx < gw; ++gx) {
                    int x = left + gx;
                    if (x < 0 || x >= width) {
                        continue;
                    }
                    uint8_t& to = coverage[size_t(y) * size_t(width) + size_t(x)];
                    // The larger coverage wins where neighbouring glyphs overlap, so the empty
                    // corner of one does not erase the edge of another.
                    to          = std::max(to, bitmap[gy * gw + gx]);
                }
            }
            stbtt_FreeBitmap(bitmap, nullptr);
        }
        pen += float(advance_of(p)) * p.scale;
        prev = p.own ? p.glyph : -1;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) {
        return run;
    }
    for (int y = 0; y < height; ++y) {
        // Rows are found through the pitch, which may be larger than width times 4.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < width; ++x) {
            // White with the coverage as alpha, so the colour modulation at drawing time can give
            // the same texture any colour.
            row[x] = 0x00FFFFFFu | uint32_t(coverage[size_t(y) * size_t(width) + size_t(x)]) << 24;
        }
    }
    run.texture = SDL_CreateTextureFromSurface(w.renderer, surface);
    SDL_FreeSurface(surface);
    if (run.texture != nullptr) {
        SDL_SetTextureBlendMode(run.texture, SDL_BLENDMODE_BLEND);
        run.width  = width;
        run.height = height;
    }
    return run;
}

// Returns the drawn width in logical units, 0 when there is no texture. Uncut, it includes the
// run's spare pixels and is thus a little more than sys_window_text_width gives. A largest_width
// of 0 means no limit.
float sys_window_draw_text(PortSysWindow& w, int face, float size, std::string_view text, float x, float y,
                           SysColour colour, float largest_width) {
    const SysTextRun& run = sys_window_text_run(w, face, size * w.scale, text);
    if (run.texture == nullptr) {
        return 0;
    }
    // Set on every draw, because the cached texture still holds the colour of its last use.
    SDL_SetTextureColorMod(run.texture, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    SDL_SetTextureAlphaMod(run.texture, (colour >> 24) & 0xFF);
    SDL_Rect source{0, 0, run.width, run.height};
    if (largest_width > 0 && float(run.width) > largest_width * w.scale) {
        // A long folder keeps its end in view: that is the part the player is typing.
        int keep = int(largest_width * w.scale);
        // A run of 300 pixels with a limit of 100 at scale 2 keeps 200, so the source starts at
        // pixel 100.
        source.x = run.width - keep;
        source.w = keep;
    }
    SDL_Rect to{int(std::lround(x * w.scale)), int(std::lround(y * w.scale)), source.w, source.h};
    SDL_RenderCopy(w.renderer, run.texture, &source, &to);
    return float(source.w) / w.scale;
}

// Returns the height used, in logical units. Paragraphs end at newlines and words at blanks. At
// size 10 a line is 14 high, so "a", an empty line and "b" take 14 + 8.4 + 14 = 36.4.
float sys_window_draw_wrapped(PortSysWindow& w, int face, float size, std::string_view text, float x,
                              float y0, float width, SysColour colour) {
    const float line = 1.4f * size;
    float       y    = y0;
    auto        draw = [&](std::string_view s) {
        sys_window_draw_text(w, face, size, s, x, y, colour, 0);
        y += line;
    };
    size_t start = 0;
    for (;;) {
        size_t           end = text.find('\n', start);
        std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        std::string current;
        size_t      at = 0;
        for (;;) {
            size_t      blank = paragraph.find(' ', at);
            std::string word(
                paragraph.substr(at, blank == std::string_view::npos ? paragraph.npos : blank - at));
            if (current.empty()) {
                // Each pass removes at least one byte from the word, so the loop ends even when
                // the width is zero or negative.
                while (word.size() > 1 && sys_window_text_width(w, face, size, word) > width) {
                    // The longest prefix that fits, ending on a character boundary; one byte at the least.
                    size_t cut = word.size() - 1;
                    // A cut that would land on a continuation byte moves back, so a character is
                    // not split between two lines.
                    while (cut > 1 && ((static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80 ||
                                       sys_window_text_width(w, face, size, word.substr(0, cut)) > width)) {
                        --cut;
                    }
                    if (cut == 1 && word.size() > 1 && (static_cast<unsigned char>(word[1]) & 0xC0) == 0x80) {
                        // Not even one whole character fits: keep the character together anyway.
                        size_t next = 1;
                        while (next < word.size() &&
                               (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) {
                            ++next;
                        }
                        cut = next;
                    }
                    draw(word.substr(0, cut));
                    word.erase(0, cut);
                }
                current = word;
            } else {
                // Joining with the blank put back keeps runs of blanks inside a line as they were,
                // since an empty word adds just its blank.
                std::string joined = current + " " + word;
                if (sys_window_text_width(w, face, size, joined) > width) {
                    draw(current);
                    current = word;
                } else {
                    current = joined;
                }
            }
            if (blank == std::string_view::npos) {
                break;
            }
            at = blank + 1;
        }
        if (!current.empty()) {
            draw(current);
        } else {
            // An empty paragraph takes 0.6 of a line, so a blank line separates text without a
            // full line's gap.
            y += 0.6f * line;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return y - y0;
}

// Only draws; the caller has to test clicks against the same rectangle. The hot look follows the
// pointer last stored by sys_window_track_event, so events have to be tracked before drawing.
void sys_window_button(PortSysWindow& w, SysRect r, const char* label, bool enabled, bool primary) {
    const SysWindowTheme& t   = *w.theme;
    bool                  hot = enabled && sys_rect_contains(r, w.pointer_x, w.pointer_y);
    sys_window_fill_rect(w, r, hot ? t.button_hot : t.button);
    // A disabled button gets the plain border even when it is the primary one, and it never turns
    // hot.
    if (primary && enabled) {
        sys_window_frame_rect(w, r, t.accent, 2);
    } else {
        sys_window_frame_rect(w, r, t.border, 1);
    }
    float lw = sys_window_text_width(w, kSysFaceText, 16, label ? label : "");
    // The measured width centres the label; one wider than the button runs over both sides
    // equally, since no limit is passed.
    sys_window_draw_text(w, kSysFaceText, 16, label ? label : "", r.x + (r.w - lw) / 2,
                         r.y + (r.h - 21.6f) / 2, enabled ? t.text : t.disabled, 0);
}
