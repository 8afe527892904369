#include "port/window/port_colour_cursor.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/console/cur.h"
#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"

namespace {

// A palette fade makes a new cursor every step; more than this many kept at one scale are let go oldest
// first (never the one shown).
constexpr size_t kMostKept = 64;

struct KeptCursor {
    SDL_Cursor* cursor;
    int         cursor_number;
    int         frame;
    uint64_t    colours;  // a digest of the picture's words, so that a new palette makes a new cursor
};

bool                    switched_on = false;
bool                    in_use      = false;
int                     kept_scale  = 0;  // the scale of the kept cursors, in hundredths
std::vector<KeptCursor> kept;
uint8_t                 indexes[kCursorPictureRoom];

uint64_t digest(const std::vector<uint32_t>& words, int width, int height, int hot_x, int hot_y) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint64_t v : {uint64_t(width), uint64_t(height), uint64_t(hot_x), uint64_t(hot_y)}) {
        h = (h ^ v) * 0x100000001B3ull;
    }
    for (uint32_t w : words) {
        h = (h ^ w) * 0x100000001B3ull;
    }
    return h;
}

SDL_Cursor* make_cursor(const CursorPicture& picture, float scale, const FrameColour* palette);

void destroy_kept() {
    for (const KeptCursor& k : kept) {
        SDL_FreeCursor(k.cursor);
    }
    kept.clear();
}

}  // namespace

void set_hardware_cursor(bool on) {
    switched_on = on;
}

bool hardware_cursor_on() {
    return switched_on;
}

std::vector<uint32_t> colour_cursor_pixels(const uint8_t* source, int width, int height, float scale,
                                           const FrameColour* palette, int* scaled_width,
                                           int* scaled_height) {
    const int w    = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int h    = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    *scaled_width  = w;
    *scaled_height = h;
    std::vector<uint32_t> words(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const int from_y = std::min(height - 1, static_cast<int>(int64_t(y) * height / h));
        for (int x = 0; x < w; ++x) {
            const int     from_x = std::min(width - 1, static_cast<int>(int64_t(x) * width / w));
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

SDL_Cursor* build_hardware_cursor(float scale, const FrameColour* palette) {
    CursorPicture picture{};
    if (palette == nullptr || !(scale > 0) || !cursor_picture(indexes, &picture)) {
        return nullptr;
    }
    // The cursors of another scale are no longer shown once the caller shows this one. They go only after
    // the new one is made, so that it can never take the address of one the caller still holds.
    std::vector<KeptCursor> stale;
    const int               hundredths = static_cast<int>(std::lround(scale * 100.0f));
    if (hundredths != kept_scale) {
        stale.swap(kept);
        kept_scale = hundredths;
    }
    SDL_Cursor* made = make_cursor(picture, scale, palette);
    for (const KeptCursor& k : stale) {
        SDL_FreeCursor(k.cursor);
    }
    return made;
}

namespace {

SDL_Cursor* make_cursor(const CursorPicture& picture, float scale, const FrameColour* palette) {
    int       w = 0, h = 0;
    auto      words = colour_cursor_pixels(indexes, picture.width, picture.height, scale, palette, &w, &h);
    const int hot_x =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(picture.hot_x) * scale)), 0, w - 1);
    const int hot_y =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(picture.hot_y) * scale)), 0, h - 1);
    const uint64_t colours = digest(words, w, h, hot_x, hot_y);
    for (const KeptCursor& k : kept) {
        if (k.cursor_number == picture.cursor && k.frame == picture.frame && k.colours == colours) {
            return k.cursor;
        }
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(words.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Cursor* const made = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_FreeSurface(surface);
    if (made == nullptr) {
        return nullptr;
    }
    if (kept.size() >= kMostKept) {
        SDL_Cursor* shown = SDL_GetCursor();
        auto        old =
            std::find_if(kept.begin(), kept.end(), [&](const KeptCursor& k) { return k.cursor != shown; });
        if (old != kept.end()) {
            SDL_FreeCursor(old->cursor);
            kept.erase(old);
        }
    }
    kept.push_back({made, picture.cursor, picture.frame, colours});
    return made;
}

}  // namespace

void release_hardware_cursors() {
    destroy_kept();
    kept_scale = 0;
}

int hardware_cursors_kept() {
    return static_cast<int>(kept.size());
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
