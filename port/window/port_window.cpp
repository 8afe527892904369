/*
 * Makes the one game window through the platform layer, draws its icon pixel by pixel, and later
 * minimises it or takes it out of fullscreen. No window pointer is kept here: the routines that
 * act on the game window ask the platform layer for its handle each time, so they do nothing or
 * answer false before it is made. At video shut-down fullscreen is left first and the window
 * minimised after.
 */
#include "port/window/port_window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "engine/game/game_loop.h"
#include "platform/window.h"
#include "port/base/port_start_hooks.h"
#include "port/window/port_video.h"

namespace {

constexpr int kIconSize = 32;

// Reads the environment itself because the window is made before video set-up reads the mode
// flags. Case is ignored.
bool hidden_mode_asked() {
    const char* mode = std::getenv("VANTRELL_WINDOW");
    return mode != nullptr && std::string(mode).size() == 6 && SDL_strcasecmp(mode, "hidden") == 0;
}

// The icon's pixel at (x, y): a dark disc with a light chevron, opaque inside the disc.
uint32_t icon_pixel(int x, int y) {
    // Doubled coordinates put the centre between pixels 15 and 16 without fractions: x 0 gives -31
    // and x 31 gives 31, so a corner's 1922 exceeds 1024 and stays transparent.
    const int cx = 2 * x + 1 - kIconSize, cy = 2 * y + 1 - kIconSize;
    if (cx * cx + cy * cy > kIconSize * kIconSize) {
        return 0;
    }
    // Distance from the nearer side, which mirrors the chevron. Its stroke covers rows 11 to 16 at
    // across 6 and rows 24 to 29 at across 15, so it points down.
    const int  across  = x < kIconSize / 2 ? x : kIconSize - 1 - x;
    const int  stroke  = y - 6 - across * 3 / 2;
    const bool chevron = across >= 6 && stroke >= -4 && stroke <= 1;
    return chevron ? 0xFFE8D8A0u : 0xFF20304Au;
}

}  // namespace

void* create_game_window(plat::WindowProc procedure, const char* title) {
    // A repeated call returns the existing window and ignores its arguments.
    if (void* made = plat::main_window_handle()) {
        return made;
    }
    const bool  hidden = hidden_mode_asked();
    std::string error;
    void*       window = plat::create_game_window(procedure, title, hidden, &error);
    if (window == nullptr) {
        log_startup_step("window", "SDL_CreateWindow: %s", error.c_str());
        return nullptr;
    }
    log_startup_step("window", "%s, 640x480%s", hidden ? "hidden" : "made, shown at video set-up",
                     plat::windows_offscreen() ? ", on the offscreen video driver" : "");
    if (plat::display_not_opened()) {
        const char* x11 = std::getenv("DISPLAY");
        log_startup_step("window", "the display %s did not answer; the window is shown nowhere",
                         x11 != nullptr && *x11 != '\0' ? x11 : std::getenv("WAYLAND_DISPLAY"));
    }
    if (hidden) {
        frame_pacing = false;
    }
    return window;
}

void set_window_icons(void* window) {
    if (window == nullptr) {
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kIconSize, kIconSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) {
        return;  // a window without its icon works as well
    }
    for (int y = 0; y < kIconSize; ++y) {
        // The pitch counts bytes, so the row is found before the cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < kIconSize; ++x) {
            row[x] = icon_pixel(x, y);
        }
    }
    SDL_SetWindowIcon(static_cast<SDL_Window*>(window), icon);
    // SDL keeps its own copy of the icon, so the surface can go.
    SDL_FreeSurface(icon);
}

bool game_window_exists() {
    return plat::main_window_handle() != nullptr;
}

bool game_window_minimised() {
    return plat::window_minimised(plat::main_window_handle());
}

void minimise_window() {
    auto* w = static_cast<SDL_Window*>(plat::main_window_handle());
    if (w != nullptr && !video_hidden() && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0) {
        SDL_MinimizeWindow(w);
    }
}

void release_presenter_display() {
    auto* w = static_cast<SDL_Window*>(plat::main_window_handle());
    if (w != nullptr && video_fullscreen()) {
        SDL_SetWindowFullscreen(w, 0);
    }
}
