// What the window and presenter tests share: a window procedure that takes every message and answers 0,
// stb's PNG reader, compiled static into each test file that reads back a picture, the capture of a window
// on a real X server with ImageMagick's import, and the check that it shows the palette lookup of the frame.
#pragma once

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "engine/dialogs/dlg.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/window/port_present.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/outside_tool.h"
#include "tests/support/window_queue.h"
#include "tests/support/x_server_view.h"

namespace test_support {

inline int64_t no_window_procedure(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

// close_test_window: the window's queued messages go, then the window, video and the driver hint the
// window's creation set, so the next test opens video from the start.
inline void close_test_window(void* window) {
    drain_window_messages();
    plat::destroy_window(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

// How long the X server may take to settle a window or show a frame before the test fails: a bound for a
// server that never answers, far past what the slowest loaded machine needs, never a pause.
inline constexpr uint64_t kWindowSettleLimitMs = 60000;

// settle_window: returns once the X server has the game window mapped (when SDL shows it) at the size SDL
// holds for it, has handled every request the program sent it before (a resize, a frame SDL's renderer
// drew) and SDL has taken the events that came of them. A window of the offscreen driver is settled at once;
// one the server never settles fails the test at the limit.
inline void settle_window() {
    auto*          window = static_cast<SDL_Window*>(plat::main_window_handle());
    const uint64_t end    = plat::tick_count_ms() + kWindowSettleLimitMs;
    for (;;) {
        SDL_PumpEvents();
        const XServerView x = x_server_view(window);
        if (!x.on_x) {
            return;
        }
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        const bool shown = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
        if ((x.viewable || !shown) && x.width == width && x.height == height) {
            SDL_PumpEvents();
            return;
        }
        if (plat::tick_count_ms() >= end) {
            ADD_FAILURE() << "the X server did not settle the window: " << x.width << " x " << x.height
                          << (x.viewable ? "" : ", not viewable") << ", SDL holds " << width << " x "
                          << height;
            return;
        }
        plat::sleep_ms(5);  // the poll's interval, not a wait for the server
    }
}

// The pause the callers once named is not needed: they wait for the server as above.
inline void settle_window(int) {
    settle_window();
}

// GameScreen: the engine's screen buffer at 640 x 480 with the dialogs ready and the palette faded out, as
// the title and the menus leave it for a game that fades its own in; the buffer is let go when it goes.
// The screen's layers (the dialogs' among them) go back to what they were before it, so that a test after
// this one draws over the layers it set up itself.
class GameScreen {
public:
    GameScreen() : pixels_(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight) {
        std::copy(std::begin(screen_layers), std::end(screen_layers), layers_);
        set_screen_buffer(pixels_.data());
        set_screen_size(640, kScreenHeight);
        dialogs_init();
        palette_fade_out(0);
    }
    ~GameScreen() {
        // The next test meets the classic screen, whatever width this one laid it out at.
        set_screen_size(640, kScreenHeight);
        set_screen_buffer(nullptr);
        std::copy(std::begin(layers_), std::end(layers_), screen_layers);
    }
    GameScreen(const GameScreen&)            = delete;
    GameScreen& operator=(const GameScreen&) = delete;

private:
    std::vector<uint8_t> pixels_;
    ScreenLayer          layers_[kScreenLayerCount]{};
};

// paint_capture_frame: a palette of random colours and a frame of lines and blocks as well as noise, so that
// a shifted or smoothed picture shows in a capture; then a present is asked for.
inline void paint_capture_frame(uint32_t seed) {
    std::mt19937 random(seed);
    FrameColour  colours[256];
    for (FrameColour& c : colours) {
        c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
             0};
    }
    set_frame_palette(colours, 0, 256);
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    frame_pixels(&pixels, &pitch);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < pitch; ++x) {
            pixels[y * pitch + x] = static_cast<uint8_t>((x / 7 + y / 5) % 3 == 0 ? random() : (x ^ y));
        }
    }
    frame_changed();
}

// test_output_path: `name` in the build's test-output folder, made when missing (captures kept for looking
// at).
inline std::string test_output_path(const std::string& name) {
    const std::string folder = std::string(VANTRELL_BINARY_DIR) + "/test-output";
    plat::create_directories(folder);
    return folder + "/" + name;
}

// Picture: a picture's RGB bytes, rows top to bottom; w == 0 when nothing could be read.
struct Picture {
    int                  w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t*       at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
    // colour_at: the pixel as 0xRRGGBB.
    uint32_t colour_at(int x, int y) const {
        const uint8_t* p = at(x, y);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// load_picture: the picture file at `path` (PNG or another form stb reads) as RGB.
inline Picture load_picture(const std::string& path) {
    Picture p;
    int     n   = 0;
    auto*   rgb = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
    if (rgb == nullptr) {
        return {};
    }
    p.rgb.assign(rgb, rgb + size_t(p.w) * p.h * 3);
    stbi_image_free(rgb);
    return p;
}

// pixels_changed: the pixels of the box (any type with x, y, w and h; clipped to the pictures) whose colours
// differ between two captures of one size by more than `above`, summed over the three channels (0: any
// difference at all); -1 for captures of two sizes.
template <class Box>
int pixels_changed(const Picture& a, const Picture& b, const Box& box, int above = 60) {
    if (a.w != b.w || a.h != b.h) {
        return -1;
    }
    int       changed = 0;
    const int right   = std::min(a.w, static_cast<int>(box.x + box.w));
    const int bottom  = std::min(a.h, static_cast<int>(box.y + box.h));
    for (int y = std::max(0, static_cast<int>(box.y)); y < bottom; ++y) {
        for (int x = std::max(0, static_cast<int>(box.x)); x < right; ++x) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > above ? 1 : 0;
        }
    }
    return changed;
}

// import_window: the window named `title` on `display` captured by ImageMagick's import into the file
// `keep`; false when the capture failed.
inline bool import_window(const std::string& display, const std::string& title, const std::string& keep) {
    const std::string command = "DISPLAY=" + display + " import -window \"$(DISPLAY=" + display +
                                " xdotool search --sync --name " + title + " | head -1)\" " + keep;
    return std::system(command.c_str()) == 0;
}

// present_and_import: the frame presented again once the window has settled, so that the X server shows
// the last frame whole, then import_window's capture of it; false when the capture failed.
inline bool present_and_import(const std::string& display, const std::string& title,
                               const std::string& keep) {
    settle_window();
    request_present();
    present_frame();
    settle_window();
    return import_window(display, title, keep);
}

// capture_window: import_window's capture read back; empty when the capture failed.
inline Picture capture_window(const std::string& display, const std::string& title, const std::string& keep) {
    if (!import_window(display, title, keep)) {
        return {};
    }
    return load_picture(keep);
}

// present_and_capture: present_and_import's capture read back; empty when the capture failed.
inline Picture present_and_capture(const std::string& display, const std::string& title,
                                   const std::string& keep) {
    if (!present_and_import(display, title, keep)) {
        return {};
    }
    return load_picture(keep);
}

// capture_differences: where the capture `p` differs from the palette lookup of every frame pixel as a
// scale x scale block (its size first, then up to five pixels); empty when it shows the frame.
inline std::vector<std::string> capture_differences(const Picture& p, int scale) {
    std::vector<std::string> out;
    const PalettedFrame&     f = paletted_frame();
    if (p.w != f.width * scale || p.h != f.height * scale) {
        out.push_back("the capture is " + std::to_string(p.w) + " x " + std::to_string(p.h) + ", not " +
                      std::to_string(f.width * scale) + " x " + std::to_string(f.height * scale));
    }
    for (int y = 0; y < std::min(p.h, f.height * scale) && out.size() < 6; ++y) {
        for (int x = 0; x < std::min(p.w, f.width * scale) && out.size() < 6; ++x) {
            const uint8_t*     got = p.at(x, y);
            const FrameColour& c   = f.palette[f.pixels[(y / scale) * f.width + x / scale]];
            if (got[0] != c.red || got[1] != c.green || got[2] != c.blue) {
                out.push_back("window pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                              std::to_string(got[0]) + "," + std::to_string(got[1]) + "," +
                              std::to_string(got[2]) + ", the frame's " + std::to_string(c.red) + "," +
                              std::to_string(c.green) + "," + std::to_string(c.blue));
            }
        }
    }
    return out;
}

// expect_capture_shows_frame: the window named `title` on `display`, captured by ImageMagick's import into
// `keep`, shows the palette lookup of every frame pixel as a scale x scale block. The frame is presented
// again and captured anew until it shows or the limit passes (a presenter may hand its picture to the
// server from a thread of its own); the last capture's differences fail the test.
inline void expect_capture_shows_frame(const std::string& display, const std::string& title, int scale,
                                       const std::string& keep) {
    const uint64_t           end = plat::tick_count_ms() + kWindowSettleLimitMs;
    std::vector<std::string> wrong;
    for (;;) {
        if (!import_window(display, title, keep)) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        const Picture p = load_picture(keep);
        ASSERT_NE(p.w, 0) << keep;
        wrong = capture_differences(p, scale);
        if (wrong.empty() || plat::tick_count_ms() >= end) {
            break;
        }
        request_present();
        present_frame();
        settle_window();
    }
    for (const std::string& w : wrong) {
        ADD_FAILURE() << w;
    }
}

}  // namespace test_support
