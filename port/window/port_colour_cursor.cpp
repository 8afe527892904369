#include "port/window/port_colour_cursor.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"

namespace {

// One cached colour cursor: the frame it was made of, and the colours of the palette indexes it uses, so
// that a palette change (fades, colour cycling) rebuilds it only when it touches one of them.
struct CursorEntry {
    CursorFrameKey        key;
    SDL_Cursor*           cursor = nullptr;
    std::vector<uint8_t>  used;     // ascending
    std::vector<uint32_t> colours;  // 0xRRGGBB of each used index at creation
};

bool                     switched_on = false;
bool                     in_use      = false;
float                    last_scale  = 0;
std::vector<CursorEntry> cache;
// Cursors no longer wanted that may still be the one set: destroyed once they are not.
std::vector<SDL_Cursor*> retired;
uint8_t                  indexes[kCursorPictureRoom];

uint32_t rgb_of(const FrameColour& c) {
    return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

void destroy_retired_not_shown() {
    SDL_Cursor* shown = SDL_GetCursor();
    std::erase_if(retired, [&](SDL_Cursor* c) {
        if (c == shown) {
            return false;
        }
        SDL_FreeCursor(c);
        return true;
    });
}

bool colours_unchanged(const CursorEntry& entry, const FrameColour* palette) {
    for (size_t i = 0; i < entry.used.size(); ++i) {
        if (rgb_of(palette[entry.used[i]]) != entry.colours[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool operator==(const CursorFrameKey& a, const CursorFrameKey& b) {
    return a.cursor == b.cursor && a.frame == b.frame && a.width == b.width && a.height == b.height &&
           a.hot_x == b.hot_x && a.hot_y == b.hot_y;
}

CursorFrameKey cursor_frame_key(const CursorPicture& picture) {
    return {picture.cursor, picture.frame, picture.width, picture.height, picture.hot_x, picture.hot_y};
}

ColourCursorSurface colour_cursor_surface(const uint8_t* pixels, const CursorPicture& picture, float scale,
                                          const FrameColour* palette) {
    ColourCursorSurface out;
    const int           sx = picture.hot_x, sy = picture.hot_y;
    // The box holds the frame and the hot spot, wherever the frame's offset put it.
    const int            left  = sx < 1 ? sx : 0;
    const int            top   = sy < 1 ? sy : 0;
    const int            box_w = std::max(sx + 1, picture.width) - left;
    const int            box_h = std::max(sy + 1, picture.height) - top;
    std::vector<uint8_t> box(size_t(box_w) * size_t(box_h), 0);
    bool                 used[256] = {};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t index = pixels[size_t(y) * size_t(picture.width) + size_t(x)];
            box[size_t(y - top) * size_t(box_w) + size_t(x - left)] = index;
            used[index]                                             = used[index] || index != 0;
        }
    }
    // A large window scale is capped so that the system's cursor stays at most 256 pixels on its longer side.
    const float k = std::min(scale, 256.0f / float(std::max(box_w, box_h)));
    out.words     = colour_cursor_pixels(box.data(), box_w, box_h, k, palette, &out.width, &out.height);
    out.hot_x     = std::min(int((float(std::max(sx, 0)) + 0.5f) * k), out.width - 1);
    out.hot_y     = std::min(int((float(std::max(sy, 0)) + 0.5f) * k), out.height - 1);
    for (int i = 1; i < 256; ++i) {
        if (used[i]) {
            out.used.push_back(uint8_t(i));
        }
    }
    return out;
}

void set_hardware_cursor(bool on) {
    switched_on = on;
}

bool hardware_cursor_on() {
    return switched_on;
}

std::vector<uint32_t> colour_cursor_pixels(const uint8_t* source, int width, int height, float scale,
                                           const FrameColour* palette, int* scaled_width,
                                           int* scaled_height) {
    // Whole window pixels hold the scaled picture; a sliver of float error past a whole size is not a pixel
    // more, so that the 256-pixel cap holds.
    const auto scaled = [&](int n) {
        return std::max(1, static_cast<int>(std::ceil(double(n) * double(scale) - 1e-4)));
    };
    const int w    = scaled(width);
    const int h    = scaled(height);
    *scaled_width  = w;
    *scaled_height = h;
    std::vector<uint32_t> words(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const int from_y = std::min(height - 1, static_cast<int>(float(y) / scale));
        for (int x = 0; x < w; ++x) {
            const int     from_x = std::min(width - 1, static_cast<int>(float(x) / scale));
            const uint8_t index  = source[static_cast<size_t>(from_y) * width + from_x];
            if (index != 0) {
                const FrameColour& c = palette[index];
                words[static_cast<size_t>(y) * w + x] =
                    0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
            }
        }
    }
    return words;
}

static SDL_Cursor* make_colour_cursor(const CursorPicture& picture, float scale, const FrameColour* palette,
                                      CursorEntry* entry);

SDL_Cursor* build_hardware_cursor(float scale, const FrameColour* palette) {
    destroy_retired_not_shown();
    CursorPicture picture{};
    // A scale of 0 or less, or not a number, makes no cursor: the system would be asked for an empty one.
    if (palette == nullptr || !(scale > 0) || !window_cursor_calls.cursor_picture(indexes, &picture)) {
        return nullptr;
    }
    bool rescaled = false;
    if (std::fabs(scale - last_scale) > 0.001f) {
        for (const CursorEntry& e : cache) {
            if (e.cursor != nullptr) {
                retired.push_back(e.cursor);
            }
        }
        cache.clear();
        last_scale = scale;
        rescaled   = true;
    }
    const CursorFrameKey key = cursor_frame_key(picture);
    auto found = std::find_if(cache.begin(), cache.end(), [&](const CursorEntry& e) { return e.key == key; });
    if (found != cache.end() && found->cursor != nullptr && colours_unchanged(*found, palette)) {
        return found->cursor;
    }
    if (found == cache.end()) {
        cache.push_back({key, nullptr, {}, {}});
        found = cache.end() - 1;
    } else if (found->cursor != nullptr) {
        retired.push_back(found->cursor);
        found->cursor = nullptr;
    }
    SDL_Cursor* made = make_colour_cursor(picture, scale, palette, &*found);
    if (rescaled) {
        // The cursors of the old scale go once the new one is made, so that it can never take the address
        // of one the caller still holds; the one still set stays until it is not.
        destroy_retired_not_shown();
    }
    return made;
}

// make_colour_cursor: a new colour cursor of the picture, its used indexes and their colours kept in the
// entry.
static SDL_Cursor* make_colour_cursor(const CursorPicture& picture, float scale, const FrameColour* palette,
                                      CursorEntry* entry) {
    ColourCursorSurface surface = colour_cursor_surface(indexes, picture, scale, palette);
    entry->used                 = surface.used;
    entry->colours.clear();
    for (uint8_t index : surface.used) {
        entry->colours.push_back(rgb_of(palette[index]));
    }
    SDL_Surface* made_surface = SDL_CreateRGBSurfaceWithFormatFrom(
        surface.words.data(), surface.width, surface.height, 32, surface.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (made_surface == nullptr) {
        return nullptr;
    }
    entry->cursor = SDL_CreateColorCursor(made_surface, surface.hot_x, surface.hot_y);
    SDL_FreeSurface(made_surface);
    return entry->cursor;
}

void release_hardware_cursors() {
    for (const CursorEntry& e : cache) {
        if (e.cursor != nullptr) {
            SDL_FreeCursor(e.cursor);
        }
    }
    for (SDL_Cursor* c : retired) {
        SDL_FreeCursor(c);
    }
    cache.clear();
    retired.clear();
    last_scale = 0;
    in_use     = false;
}

int hardware_cursors_kept() {
    int n = static_cast<int>(retired.size());
    for (const CursorEntry& e : cache) {
        n += e.cursor != nullptr ? 1 : 0;
    }
    return n;
}

void set_hardware_cursor_in_use(bool on) {
    in_use = on;
}

bool hardware_cursor_in_use() {
    return in_use;
}

void choose_game_cursor() {
    if (video_background() || video_front_running() || system_arrow_shown()) {
        return;
    }
    SDL_Cursor* chosen = nullptr;
    if (hardware_cursor_on() && !remote_input_on()) {
        // The window's pixels per game pixel, as the letterbox scales the picture.
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        screen_to_window(0, 0, &x0, &y0);
        screen_to_window(100, 0, &x1, &y1);
        chosen = build_hardware_cursor((x1 - x0) / 100.0f, paletted_frame().palette);
    }
    set_game_cursor(chosen);
}
