// A claimed window under a virtual X server: what is presented is what the screen shows, a resize remakes the
// swapchain, and a window that cannot be seen gives no texture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "platform/window.h"
#include "tests/support/child_process.h"
#include "tests/support/gpu_device.h"
#include "tests/support/virtual_display.h"

// Last: the X headers below it define words such as None and Bool as macros.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace {

namespace gpu = plat::gpu;
using test_support::GpuDevice;

unsigned long x_window_of(void* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return static_cast<unsigned long>(info.info.x11.window);
}

// The window's pixels as the X server holds them, red, green and blue.
std::vector<uint8_t> capture(const std::string& display, unsigned long window) {
    const std::string command =
        "DISPLAY=" + display + " import -window " + std::to_string(window) + " -depth 8 rgb:- 2>/dev/null";
    std::vector<uint8_t> out;
    FILE*                p = popen(command.c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    uint8_t buf[65536];
    size_t  n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        out.insert(out.end(), buf, buf + n);
    }
    pclose(p);
    return out;
}

// Blits the frame onto the window's next swapchain texture and presents it; the texture's size comes back.
bool present_frame(const GpuDevice& kit, void* window, gpu::Texture* frame, uint32_t* w, uint32_t* h) {
    gpu::CommandBuffer* cb        = gpu::acquire_command_buffer(kit.get());
    gpu::Texture*       swapchain = nullptr;
    if (!gpu::wait_and_acquire_swapchain_texture(cb, window, &swapchain, w, h) || swapchain == nullptr) {
        gpu::cancel(cb);
        return false;
    }
    gpu::BlitInfo blit;
    blit.source      = {frame, 0, 0, gpu::texture_width(frame), gpu::texture_height(frame)};
    blit.destination = {swapchain, 0, 0, *w, *h};
    blit.load_op     = gpu::LoadOp::kDontCare;
    gpu::blit_texture(cb, blit);
    kit.finish(cb);
    return true;
}

TEST(GpuSwapchainUnderXvfb, PresentsWhatTheDownloadHoldsAndFollowsTheWindow) {
    // SDL's video start loads the system's D-Bus library, which keeps its blocks until the process ends;
    // the copy that opens the window is not checked for leaks on that account.
    const char*       asan  = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    plat::set_env("ASAN_OPTIONS", saved + (saved.empty() ? "" : ":") + "detect_leaks=0");
    test_support::run_in_child([] {
        test_support::VirtualDisplay display;
        ASSERT_TRUE(display.start()) << "Xvfb could not start (xvfb; tools/install-deps)";
        plat::set_env("DISPLAY", display.name());
        GpuDevice kit;
        ASSERT_NE(kit.get(), nullptr);
        gpu::Device*   dev = kit.get();
        const uint32_t w = 320, h = 200;
        std::string    error;
        void*          window = plat::create_window("VantrellGpuTest", int(w), int(h), &error, true);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_TRUE(gpu::claim_window(dev, window)) << gpu::last_error(dev);
        // The frame is in display values already: the swapchain must take them as they are.
        const gpu::TextureFormat format = gpu::swapchain_texture_format(dev, window);
        EXPECT_TRUE(format == gpu::TextureFormat::kB8G8R8A8Unorm ||
                    format == gpu::TextureFormat::kR8G8B8A8Unorm);
        EXPECT_TRUE(gpu::window_supports_present_mode(dev, window, gpu::PresentMode::kVsync));
        if (gpu::window_supports_present_mode(dev, window, gpu::PresentMode::kImmediate)) {
            EXPECT_TRUE(gpu::set_swapchain_parameters(dev, window, gpu::SwapchainComposition::kSdr,
                                                      gpu::PresentMode::kImmediate));
        }
        EXPECT_TRUE(gpu::set_allowed_frames_in_flight(dev, 3));
        EXPECT_FALSE(gpu::set_allowed_frames_in_flight(dev, 4));

        std::vector<uint8_t> picture = test_support::pattern_bytes(w * h * 4, 9);
        for (size_t i = 3; i < picture.size(); i += 4) {
            picture[i] = 255;
        }
        gpu::Texture* frame = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm,
                                                  gpu::kTextureSampler | gpu::kTextureColorTarget, w, h);
        kit.upload(frame, picture);
        const std::vector<uint8_t> download = kit.download(frame);
        ASSERT_EQ(download, picture);
        std::vector<uint8_t> want;
        for (size_t i = 0; i < download.size(); i += 4) {
            want.insert(want.end(), {download[i], download[i + 1], download[i + 2]});
        }
        const unsigned long xid = x_window_of(window);
        ASSERT_NE(xid, 0u);
        std::vector<uint8_t> shown;
        uint32_t             sw = 0, sh = 0;
        // The X server takes the picture a moment after the present; a few frames give it the time.
        for (int attempt = 0; attempt < 30 && shown != want; ++attempt) {
            SDL_PumpEvents();
            ASSERT_TRUE(present_frame(kit, window, frame, &sw, &sh)) << gpu::last_error(dev);
            gpu::wait_for_idle(dev);
            shown = capture(display.name(), xid);
            if (shown != want) {
                plat::sleep_ms(50);
            }
        }
        EXPECT_EQ(sw, w);
        EXPECT_EQ(sh, h);
        EXPECT_TRUE(shown == want) << "the window shows " << shown.size() << " bytes unlike the download";

        // A resize: the next texture has the window's new size.
        SDL_SetWindowSize(static_cast<SDL_Window*>(window), 400, 300);
        for (int attempt = 0; attempt < 50 && sw != 400; ++attempt) {
            SDL_PumpEvents();
            ASSERT_TRUE(present_frame(kit, window, frame, &sw, &sh)) << gpu::last_error(dev);
            plat::sleep_ms(20);
        }
        EXPECT_EQ(sw, 400u);
        EXPECT_EQ(sh, 300u);

        // Every present mode the window offers can be switched to between frames; each switch remakes the
        // swapchain at the next acquire.
        for (gpu::PresentMode mode :
             {gpu::PresentMode::kMailbox, gpu::PresentMode::kVsync, gpu::PresentMode::kImmediate}) {
            if (gpu::window_supports_present_mode(dev, window, mode)) {
                EXPECT_TRUE(
                    gpu::set_swapchain_parameters(dev, window, gpu::SwapchainComposition::kSdr, mode));
                EXPECT_TRUE(present_frame(kit, window, frame, &sw, &sh))
                    << int(mode) << ": " << gpu::last_error(dev);
            }
        }

        // A window that cannot be seen (minimised; without a window manager, unmapped) gives no texture, and
        // that is no failure.
        SDL_MinimizeWindow(static_cast<SDL_Window*>(window));
        SDL_PumpEvents();
        if ((SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_MINIMIZED) == 0) {
            SDL_HideWindow(static_cast<SDL_Window*>(window));
        }
        gpu::CommandBuffer* cb      = gpu::acquire_command_buffer(dev);
        gpu::Texture*       texture = reinterpret_cast<gpu::Texture*>(1);
        EXPECT_TRUE(gpu::acquire_swapchain_texture(cb, window, &texture, &sw, &sh));
        EXPECT_EQ(texture, nullptr);
        EXPECT_TRUE(gpu::submit(cb));
        // Shown again, it presents again.
        SDL_ShowWindow(static_cast<SDL_Window*>(window));
        SDL_RestoreWindow(static_cast<SDL_Window*>(window));
        bool presented = false;
        for (int attempt = 0; attempt < 50 && !presented; ++attempt) {
            SDL_PumpEvents();
            presented = present_frame(kit, window, frame, &sw, &sh);
            plat::sleep_ms(20);
        }
        EXPECT_TRUE(presented);
        gpu::wait_for_idle(dev);
        gpu::release_texture(dev, frame);
        gpu::release_window(dev, window);
        plat::destroy_window(window);
    });
}

}  // namespace
