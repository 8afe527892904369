/*
 * Holds the program's single presenter record and the state around it: the scene's outputs, the
 * present settings and the timing totals. GPU work is recorded into one shared command buffer,
 * acquired on first use; submitting it puts a fence into a small ring, which limits how many
 * submits may be unfinished. Changes to vsync or ring length made while the front end's frame is
 * open are parked and applied later. All of this is plain file-level state without locks.
 */
#include "port/device/port_gpu_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpu/gpu_queue_times.h"
#include "platform/gpu/gpu_shader_table.h"
#include "port/device/port_present_steps.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// The device's own shaders, compiled into the program from port/device/shaders.
extern const plat::gpu::ShaderTable kDeviceShaders;

namespace gpu = plat::gpu;

namespace {

PortGpuPresenter    presenter;
PortGpuSceneOutputs scene_outputs;
// Each set of the scene's outputs is numbered: the presenter keeps a composed picture only for the outputs
// it was made with.
uint64_t scene_serial = 0;

// The number of ring slots in use, kept from 1 to 3 by set_frames_in_flight because the presenter
// has three fence slots.
int  frames_ahead  = 2;
// -1 means no change is waiting; 0 and 1 are a parked off and on.
int  pending_vsync = -1;
bool vsync_on      = true;
bool front_open    = false;

uint64_t step_ticks[int(PresentStep::kCount)] = {};
uint32_t step_presents                        = 0;

double ticks_to_ms(uint64_t ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(plat::perf_frequency());
}

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold.
bool ends_with_png(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail == ".png";
}

// The PNG writer's output callback. It appends, so the result is right however many pieces the
// data comes in.
void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

// Turning vsync off tries immediate mode, then mailbox, and stops at the first that the window
// supports and the swapchain accepts. With neither, it falls through to vsync mode and vsync_on
// stays true, so presenter_has_vsync can answer true after a request for off.
void apply_present_vsync(bool on) {
    if (presenter.device == nullptr || !presenter.claimed) {
        return;
    }
    if (!on) {
        for (gpu::PresentMode mode : {gpu::PresentMode::kImmediate, gpu::PresentMode::kMailbox}) {
            if (gpu::window_supports_present_mode(presenter.device, presenter.window, mode) &&
                gpu::set_swapchain_parameters(presenter.device, presenter.window,
                                              gpu::SwapchainComposition::kSdr, mode)) {
                vsync_on = false;
                return;
            }
        }
    }
    gpu::set_swapchain_parameters(presenter.device, presenter.window, gpu::SwapchainComposition::kSdr,
                                  gpu::PresentMode::kVsync);
    vsync_on = true;
}

// Walks all three slots, not just the first frames_ahead, and restarts the index at 0.
// set_frames_in_flight relies on both: a shorter ring would otherwise leave fences in slots it no
// longer visits.
void wait_presenter_fences() {
    for (gpu::Fence*& fence : presenter.fences) {
        if (fence != nullptr) {
            gpu::wait_for_fences(presenter.device, true, &fence, 1);
            gpu::release_fence(presenter.device, fence);
            fence = nullptr;
        }
    }
    presenter.fenceIndex = 0;
}

PortGpuPresenter& gpu_presenter() {
    return presenter;
}

gpu::Device* presenter_device() {
    return presenter.device;
}

gpu::Shader* create_gpu_shader(const uint32_t* spirv, size_t spirv_words, const char* entry,
                               gpu::ShaderStage stage, uint32_t samplers, uint32_t storage_buffers,
                               uint32_t uniform_buffers) {
    if (presenter.device == nullptr || spirv == nullptr || spirv_words == 0) {
        return nullptr;
    }
    gpu::ShaderInfo info;
    info.code            = spirv;
    info.code_words      = spirv_words;
    info.entry           = entry;
    info.stage           = stage;
    info.samplers        = samplers;
    info.storage_buffers = storage_buffers;
    info.uniform_buffers = uniform_buffers;
    return gpu::create_shader(presenter.device, info);
}

gpu::Texture* create_gpu_texture(gpu::TextureFormat format, uint32_t usage, uint32_t width, uint32_t height) {
    if (presenter.device == nullptr) {
        return nullptr;
    }
    return gpu::create_texture(presenter.device, format, usage, width, height);
}

gpu::TransferBuffer* create_transfer_buffer(gpu::TransferUsage usage, uint32_t size) {
    if (presenter.device == nullptr) {
        return nullptr;
    }
    return gpu::create_transfer_buffer(presenter.device, usage, size);
}

gpu::GraphicsPipeline* create_fullscreen_pipeline(gpu::Shader* vertex, gpu::Shader* fragment,
                                                  gpu::TextureFormat target, bool premultiplied) {
    if (presenter.device == nullptr || vertex == nullptr || fragment == nullptr) {
        return nullptr;
    }
    gpu::GraphicsPipelineInfo info;
    info.vertex   = vertex;
    info.fragment = fragment;
    info.target   = target;
    info.blend    = premultiplied ? gpu::Blend::kPremultiplied : gpu::Blend::kNone;
    return gpu::create_graphics_pipeline(presenter.device, info);
}

void set_gpu_scene_outputs(const PortGpuSceneOutputs& outputs) {
    scene_outputs = outputs;
    // The number moves on even when the new outputs equal the old ones.
    ++scene_serial;
}

// Leaves the serial alone: the remaining outputs are still the same set.
void forget_gpu_scene_framed() {
    scene_outputs.framed       = nullptr;
    scene_outputs.framedWidth  = 0;
    scene_outputs.framedHeight = 0;
}

const PortGpuSceneOutputs& gpu_scene_outputs() {
    return scene_outputs;
}

// If acquiring fails, the stored pointer stays null and the next call tries again.
gpu::CommandBuffer* presenter_command_buffer() {
    if (presenter.pendingCommandBuffer == nullptr && presenter.device != nullptr) {
        presenter.pendingCommandBuffer = gpu::acquire_command_buffer(presenter.device);
    }
    return presenter.pendingCommandBuffer;
}

// Passes the buffer to the caller, who must submit it. Clearing the stored pointer makes the next
// presenter_command_buffer call start a new one.
gpu::CommandBuffer* take_presenter_command_buffer() {
    gpu::CommandBuffer* cb         = presenter_command_buffer();
    presenter.pendingCommandBuffer = nullptr;
    return cb;
}

void flush_presenter_command_buffer() {
    // Tested first because taking would acquire a buffer when none is pending, and an empty one
    // would be submitted.
    if (presenter.pendingCommandBuffer != nullptr) {
        submit_with_fence_ring(take_presenter_command_buffer());
    }
}

// Submits, then stores the fence in the current slot, waiting first for the fence already there.
// With frames_ahead 2, submits one and two fill slots 0 and 1 without waiting; the third comes
// back to slot 0 and returns only when the first has finished.
void submit_with_fence_ring(gpu::CommandBuffer* command_buffer) {
    if (command_buffer == nullptr) {
        return;
    }
    gpu::Fence* fence = gpu::submit_and_acquire_fence(command_buffer);
    // Without a fence there is nothing to store, so the slot and the index stay as they were.
    if (fence == nullptr) {
        return;
    }
    gpu::Fence*& slot = presenter.fences[presenter.fenceIndex];
    if (slot != nullptr) {
        // The frame framesAhead submits ago must be done before another one is queued behind it.
        const uint64_t start = plat::perf_counter();
        gpu::wait_for_fences(presenter.device, true, &slot, 1);
        // The same wait goes into two totals, because take_gpu_wait_ms and take_present_step_times
        // each empty their own.
        presenter.gpuWaitTicks += plat::perf_counter() - start;
        add_present_step_ticks(PresentStep::kWait, plat::perf_counter() - start);
        gpu::release_fence(presenter.device, slot);
    }
    slot                 = fence;
    presenter.fenceIndex = (presenter.fenceIndex + 1) % frames_ahead;
}

void add_present_step_ticks(PresentStep step, uint64_t ticks) {
    step_ticks[int(step)] += ticks;
}

// Reading resets the step totals and the present count, so each call reports the time since the
// previous one and two callers would split the figures between them.
PresentStepTimes take_present_step_times() {
    PresentStepTimes times;
    for (int i = 0; i < int(PresentStep::kCount); ++i) {
        times.ms[i]   = ticks_to_ms(step_ticks[i]);
        step_ticks[i] = 0;
    }
    const plat::gpu::QueueTimes queue = plat::gpu::take_queue_times(presenter.device);
    times.acquire_ms                  = ticks_to_ms(queue.acquire);
    times.submit_ms                   = ticks_to_ms(queue.submit);
    times.queue_present_ms            = ticks_to_ms(queue.present);
    times.presents                    = step_presents;
    step_presents                     = 0;
    times.draws                       = queue.draws;
    times.dispatches                  = queue.dispatches;
    times.blits                       = queue.blits;
    return times;
}

double take_gpu_wait_ms() {
    const double ms =
        static_cast<double>(presenter.gpuWaitTicks) * 1000.0 / static_cast<double>(plat::perf_frequency());
    presenter.gpuWaitTicks = 0;
    return ms;
}

// Without a device only the number is stored. With an open front frame the value is parked; parked
// values run from 1 to 3, which leaves 0 free to mean none.
void set_frames_in_flight(int frames) {
    const int n = std::clamp(frames, 1, 3);
    if (presenter.device == nullptr) {
        frames_ahead = n;
        return;
    }
    if (front_open) {
        presenter.pendingFramesAhead = n;
        return;
    }
    // The order matters: pending work is submitted under the old length, then every fence is
    // waited for, and only an empty ring gets its new length.
    flush_presenter_command_buffer();
    wait_presenter_fences();
    frames_ahead = n;
    if (presenter.claimed) {
        gpu::set_allowed_frames_in_flight(presenter.device, static_cast<uint32_t>(n));
    }
}

int frames_in_flight() {
    return frames_ahead;
}

void set_vsync(bool on) {
    if (front_open) {
        // Only the last request made during an open frame survives.
        pending_vsync = on ? 1 : 0;
        return;
    }
    apply_present_vsync(on);
}

bool presenter_has_vsync() {
    return presenter.device != nullptr && presenter.claimed && vsync_on;
}

void apply_pending_present_settings() {
    const bool was_open = front_open;
    // The flag is lowered for the length of this call, since set_frames_in_flight would otherwise
    // park the value again instead of applying it. It is put back at the end.
    front_open          = false;
    if (pending_vsync >= 0) {
        apply_present_vsync(pending_vsync != 0);
        pending_vsync = -1;
    }
    if (presenter.pendingFramesAhead > 0) {
        const int n                  = presenter.pendingFramesAhead;
        presenter.pendingFramesAhead = 0;
        set_frames_in_flight(n);
    }
    front_open = was_open;
}

void set_front_frame_open(bool open) {
    front_open = open;
}

uint64_t gpu_scene_outputs_serial() {
    return scene_serial;
}

gpu::Shader* create_fullscreen_vertex_shader() {
    const gpu::EmbeddedShader* code = gpu::find_shader(kDeviceShaders, "VSMain");
    if (code == nullptr) {
        return nullptr;
    }
    // The zeros declare that this shader binds no samplers, storage buffers or uniform buffers.
    return create_gpu_shader(code->words, code->count, "VSMain", gpu::ShaderStage::kVertex, 0, 0, 0);
}

void count_window_present() {
    ++step_presents;
}

bool save_rgba_image(const uint8_t* pixels, uint32_t width, uint32_t height, const std::string& path,
                     bool bgra) {
    if (pixels == nullptr || width == 0 || height == 0 || path.empty()) {
        return false;
    }
    // Widened to size_t before multiplying, so large pictures do not overflow 32 bits.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        // Four bytes in, three out: alpha is dropped. With bgra, the source bytes 10, 20, 30, 255
        // become 30, 20, 10.
        const uint8_t* from = pixels + i * 4;
        rgb[i * 3]          = bgra ? from[2] : from[0];
        rgb[i * 3 + 1]      = from[1];
        rgb[i * 3 + 2]      = bgra ? from[0] : from[2];
    }
    std::string error;
    if (ends_with_png(path)) {
        std::string png;
        if (stbi_write_png_to_func(&append_bytes, &png, int(width), int(height), 3, rgb.data(),
                                   int(width) * 3) == 0) {
            return false;
        }
        return plat::write_file_atomic(path, png.data(), png.size(), &error);
    }
    // The surface borrows the pixels of rgb without copying them, so the vector must outlive it.
    // The row pitch is exactly width * 3, matching the tightly packed rows.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), int(width), int(height), 24,
                                                              int(width) * 3, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        return false;
    }
    // SDL writes the file itself: a name beside the target takes it, and only a whole file is renamed over.
    const std::string temporary = path + ".writing";
    const bool        written   = SDL_SaveBMP(surface, temporary.c_str()) == 0;
    SDL_FreeSurface(surface);
    // A failed write skips the rename. Either failure removes the temporary file.
    if (!written || !plat::rename_file(temporary, path, &error)) {
        plat::remove_file(temporary);
        return false;
    }
    return true;
}
