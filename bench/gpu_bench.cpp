// The GPU layer on Mesa's software driver: a classic frame uploaded, resolved through its palette and read
// back, beside the same lookup on the CPU; and presents a second to a window under Xvfb without vsync.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_shader_table.h"
#include "platform/window.h"
#include "tests/support/gpu_device.h"
#include "tests/support/virtual_display.h"

// Times one paletted frame's way through the GPU layer in two benchmarks that share FrameObjects.
// Its record() puts the uploads and the palette lookup into a command buffer that the caller
// acquires and submits. The first benchmark then copies the result back and waits for it, beside a
// CPU loop over the same bytes; the second blits it to a window's swapchain and lets frames queue.
// In both, the device has to outlive the objects made from it, so the order in which scopes and
// destructors end matters.
extern const plat::gpu::ShaderTable kGpuTestShaders;

namespace {

namespace gpu = plat::gpu;

// Pins the software driver before the device is made, so that the choice is already in place when
// Vulkan is asked for one. The caller tests for null and destroys the device.
gpu::Device* lavapipe_device() {
    test_support::pin_lavapipe();
    std::string error;
    return gpu::create_device(gpu::kShaderFormatSpirv, false, "vulkan", &error);
}

// The name serves twice, as the key into the table and as the shader's entry point, so it has to
// be the name of an entry in kGpuTestShaders. The sampler count must agree with what is bound at
// draw time: 0 for the vertex stage, 2 for the resolve.
gpu::Shader* shader(gpu::Device* dev, const char* name, gpu::ShaderStage stage, uint32_t samplers) {
    const gpu::EmbeddedShader* code = gpu::find_shader(kGpuTestShaders, name);
    gpu::ShaderInfo            info;
    info.code       = code->words;
    info.code_words = code->count;
    info.entry      = name;
    info.stage      = stage;
    info.samplers   = samplers;
    return gpu::create_shader(dev, info);
}

// The objects of one frame size: index texture, palette, resolved frame, upload and download buffers.
struct FrameObjects {
    gpu::Device*           dev;
    uint32_t               w, h;
    gpu::GraphicsPipeline* pipeline = nullptr;
    gpu::Sampler*          nearest  = nullptr;
    gpu::Texture*          index    = nullptr;
    gpu::Texture*          palette  = nullptr;
    gpu::Texture*          frame    = nullptr;
    gpu::TransferBuffer*   index_up = nullptr;
    gpu::TransferBuffer*   pal_up   = nullptr;
    gpu::TransferBuffer*   down     = nullptr;

    // Makes everything without stopping at a failure; the caller learns of one from ok(). The
    // device is borrowed, not owned.
    FrameObjects(gpu::Device* d, uint32_t width, uint32_t height) : dev(d), w(width), h(height) {
        gpu::GraphicsPipelineInfo info;
        info.vertex   = shader(dev, "VSMain", gpu::ShaderStage::kVertex, 0);
        info.fragment = shader(dev, "PSResolve", gpu::ShaderStage::kFragment, 2);
        pipeline      = gpu::create_graphics_pipeline(dev, info);
        // The shaders are needed only to build the pipeline, which stays usable after they are
        // released.
        gpu::release_shader(dev, info.vertex);
        gpu::release_shader(dev, info.fragment);
        // Indexes must be read unfiltered: a blend of indexes 10 and 20 would give 15, an
        // unrelated colour.
        nearest  = gpu::create_sampler(dev, gpu::SamplerInfo{});
        index    = gpu::create_texture(dev, gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, w, h);
        palette  = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler, 256, 1);
        // Both usages are needed: the resolve pass draws into this texture, and the present
        // benchmark's blit reads from it.
        frame    = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm,
                                       gpu::kTextureSampler | gpu::kTextureColorTarget, w, h);
        // One byte a pixel going up, four coming down: at 640 x 480 that is 307,200 bytes against
        // 1,228,800. The palette's 1,024 bytes are 256 entries of four.
        index_up = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, w * h);
        pal_up   = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, 1024);
        down     = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kDownload, w * h * 4);
    }
    // Needs a live device, so an instance must end before its device is destroyed.
    ~FrameObjects() {
        gpu::release_graphics_pipeline(dev, pipeline);
        gpu::release_sampler(dev, nearest);
        gpu::release_texture(dev, index);
        gpu::release_texture(dev, palette);
        gpu::release_texture(dev, frame);
        gpu::release_transfer_buffer(dev, index_up);
        gpu::release_transfer_buffer(dev, pal_up);
        gpu::release_transfer_buffer(dev, down);
    }
    bool ok() const { return pipeline && nearest && index && palette && frame && index_up && pal_up && down; }

    // Upload and resolve into the frame, as the presenter does each frame.
    void record(gpu::CommandBuffer* cb, const uint8_t* indexes, const uint8_t* colours) {
        // The caller's arrays must hold at least w * h indexes and 1,024 palette bytes, with no
        // padding between rows.
        std::memcpy(gpu::map_transfer_buffer(dev, index_up, true), indexes, size_t(w) * h);
        std::memcpy(gpu::map_transfer_buffer(dev, pal_up, true), colours, 1024);
        gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
        gpu::upload_to_texture(copy, {index_up, 0, 0, 0}, {index, 0, 0, w, h}, true);
        gpu::upload_to_texture(copy, {pal_up, 0, 0, 0}, {palette, 0, 0, 256, 1}, true);
        // The copy pass is closed before the render pass opens, as copies cannot be recorded
        // inside a render pass; the draw then samples the textures just filled.
        gpu::end_copy_pass(copy);
        gpu::ColorTargetInfo color;
        color.texture         = frame;
        // The old contents are not kept, so the draw has to cover the whole frame.
        color.load_op         = gpu::LoadOp::kDontCare;
        color.cycle           = true;
        gpu::RenderPass* pass = gpu::begin_render_pass(cb, color);
        gpu::bind_graphics_pipeline(pass, pipeline);
        // The order is the shader's slot order: indexes in slot 0, palette in slot 1.
        const gpu::TextureSamplerBinding s[2] = {{index, nearest}, {palette, nearest}};
        gpu::bind_fragment_samplers(pass, 0, s, 2);
        // Three vertices with no vertex buffer bound: the vertex shader has to derive the
        // positions from the vertex number.
        gpu::draw_primitives(pass, 3, 1, 0, 0);
        gpu::end_render_pass(pass);
    }
};

void BM_GpuUploadResolveDownload(benchmark::State& state) {
    gpu::Device* dev = lavapipe_device();
    if (dev == nullptr) {
        state.SkipWithError("no lavapipe device");
        return;
    }
    {
        // This inner block makes the frame's objects end before destroy_device below.
        const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
        FrameObjects   f(dev, w, h);
        if (!f.ok()) {
            // There is no return here, as it would pass over destroy_device; after a skip the
            // timed loop runs no iterations.
            state.SkipWithError("objects could not be made");
        }
        std::vector<uint8_t> indexes(size_t(w) * h), colours(1024), cpu(size_t(w) * h * 4),
            gpu_out(cpu.size());
        for (size_t i = 0; i < indexes.size(); ++i) {
            // The row number is added so that rows differ: at width 640 pixel 0 has index 0, and
            // the one below it 640 * 31 + 1 = 19,841, which wraps to 129.
            indexes[i] = uint8_t(i * 31 + i / w);
        }
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i] = uint8_t(i * 7);
        }
        bench_support::PairTimes times;
        for (auto _ : state) {
            bench_support::time_pair(
                state, times,
                [&] {
                    gpu::CommandBuffer* cb = gpu::acquire_command_buffer(dev);
                    f.record(cb, indexes.data(), colours.data());
                    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
                    gpu::download_from_texture(copy, {f.frame, 0, 0, w, h}, {f.down, 0, 0, 0});
                    gpu::end_copy_pass(copy);
                    // Submitting does not wait for the GPU. The download buffer holds this frame
                    // only once the fence has signalled, so the wait must come before the map and
                    // copy below.
                    gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
                    gpu::wait_for_fences(dev, true, &fence, 1);
                    gpu::release_fence(dev, fence);
                    std::memcpy(gpu_out.data(), gpu::map_transfer_buffer(dev, f.down, false), gpu_out.size());
                    benchmark::DoNotOptimize(gpu_out.data());
                },
                [&] {
                    // The same lookup on the CPU, as the software presenter does it.
                    for (size_t i = 0; i < indexes.size(); ++i) {
                        // Three colour bytes come from the palette and alpha is forced to 255.
                        // Pixel 1 has index 31, so it reads bytes 124 to 126, which are 100, 107
                        // and 114 after wrapping.
                        std::memcpy(&cpu[i * 4], &colours[indexes[i] * 4u], 3);
                        cpu[i * 4 + 3] = 255;
                    }
                    benchmark::DoNotOptimize(cpu.data());
                });
        }
        bench_support::report_speed(state, times, "cpu_lookup");
        state.SetItemsProcessed(int64_t(state.iterations()));
    }
    gpu::destroy_device(dev);
}
// Real time is used because the calling thread spends part of each frame waiting at the fence,
// which its processor time would not show.
BENCHMARK(BM_GpuUploadResolveDownload)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The display lives for the whole run: the benchmark's body runs several times, and SDL keeps its
// connection to the X server until the process ends. The device, window and swapchain are the body's own
// and released when it ends, while that connection is still open: released at the process's exit they
// were torn down after the X connection had closed.
const test_support::VirtualDisplay* bench_display() {
    static test_support::VirtualDisplay display;
    // Started once, at the first call; if that fails, later calls return null without another try.
    static const bool                   started = display.start();
    return started ? &display : nullptr;
}

// Owns the device and window of one run of the body. A failure at any step leaves ok false, and
// the destructor still clears up what was made.
struct PresentSetUp {
    gpu::Device* dev    = nullptr;
    void*        window = nullptr;
    bool         ok     = false;

    PresentSetUp() {
        const test_support::VirtualDisplay* display = bench_display();
        if (display == nullptr) {
            return;
        }
        // Has to be set before the window is created, since SDL picks its X server when video
        // starts.
        plat::set_env("DISPLAY", display->name());
        dev = lavapipe_device();
        std::string error;
        window = dev ? plat::create_window("VantrellGpuBench", 640, 480, &error, true) : nullptr;
        // The window must be claimed for the device before its swapchain can be set; the immediate
        // mode keeps presents from waiting for the display's refresh.
        ok     = window != nullptr && gpu::claim_window(dev, window) &&
             gpu::set_swapchain_parameters(dev, window, gpu::SwapchainComposition::kSdr,
                                           gpu::PresentMode::kImmediate);
    }
    ~PresentSetUp() {
        if (window != nullptr) {
            // The swapchain goes first, then the window it belongs to, and the device last.
            gpu::release_window(dev, window);
            plat::destroy_window(window);
            // Video goes with its window, its connection to the session bus too, as the other window
            // benchmarks leave it.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        gpu::destroy_device(dev);
    }
    // A copy would release the same window and device twice.
    PresentSetUp(const PresentSetUp&)            = delete;
    PresentSetUp& operator=(const PresentSetUp&) = delete;
};

void BM_GpuPresentUnderXvfb(benchmark::State& state) {
    PresentSetUp set_up;
    if (!set_up.ok) {
        state.SkipWithError("no window with an IMMEDIATE swapchain under Xvfb");
        return;
    }
    gpu::Device*         dev = set_up.dev;
    // Declared after set_up, so it is destroyed first, while the device still exists.
    FrameObjects         f(dev, 640, 480);
    std::vector<uint8_t> indexes(640 * 480, 7), colours(1024, 200);
    for (auto _ : state) {
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(dev);
        f.record(cb, indexes.data(), colours.data());
        gpu::Texture* target = nullptr;
        uint32_t      tw = 0, th = 0;
        // The call can succeed without giving a texture, so both are tested; the blit is then left
        // out, but the command buffer is still submitted.
        if (gpu::wait_and_acquire_swapchain_texture(cb, set_up.window, &target, &tw, &th) &&
            target != nullptr) {
            gpu::BlitInfo blit;
            blit.source      = {f.frame, 0, 0, 640, 480};
            blit.destination = {target, 0, 0, tw, th};
            gpu::blit_texture(cb, blit);
        }
        gpu::submit(cb);
    }
    // Nothing in the loop waits for a submitted frame to finish, so the last ones may still be
    // using f's textures; they must be done before f is destroyed.
    gpu::wait_for_idle(dev);
    state.counters["presents_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GpuPresentUnderXvfb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
