// The program's GPU layer: devices, shaders, pipelines, textures, buffers, command buffers and passes, on
// Vulkan.
//
// The drawing code above this layer was shaped by a small, explicit GPU interface: objects are made once and
// bound per pass without descriptor objects, uploads go through mapped transfer buffers, and "cycling" a
// resource that the GPU may still read hands out another copy of it instead of waiting. This header keeps
// that shape, so the callers stay free of Vulkan:
// - Handles are opaque; every object belongs to one device and is released on it. Releasing something the
//   GPU still uses is safe: it dies once the last command buffer that used it has finished.
// - Everything runs on one thread, the one that made the device. Command buffers run in the order they are
//   submitted; resource states are worked out while recording, so buffers must be submitted in the order
//   they were acquired.
// - Shaders are SPIR-V. Resources follow one fixed binding layout per stage, so a shader's resource counts
//   are all a pipeline needs:
//     vertex:   set 0 samplers, then storage textures, then storage buffers; set 1 uniform blocks
//     fragment: set 2 samplers, then storage textures, then storage buffers; set 3 uniform blocks
//     compute:  set 0 samplers, read-only storage textures, read-only storage buffers;
//               set 1 read-write storage textures, read-write storage buffers; set 2 uniform blocks
// - Uniform data is pushed per slot (up to kMaxUniformSize bytes) and stays bound until pushed again; it is
//   copied into a ring owned by the command buffer, so the caller's memory may change at once. A shader
//   declares a uniform slot as a read-only storage block in std140 layout
//   (`layout(std140, set = 3, binding = 0) readonly buffer Params { ... };`), never as a `uniform` block:
//   lavapipe compiles a shader again for every new push of a uniform block that steers its branches.
// - Every pass ends with a full barrier, and every dispatch and copy inside a pass is followed by one, so
//   the next command always sees what the last one wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::gpu {

struct Device;
struct Texture;
struct Buffer;
struct TransferBuffer;
struct Sampler;
struct Shader;
struct GraphicsPipeline;
struct ComputePipeline;
struct CommandBuffer;
struct RenderPass;
struct ComputePass;
struct CopyPass;
struct Fence;

inline constexpr uint32_t kMaxUniformSize      = 4096;  // one uniform slot
inline constexpr uint32_t kMaxUniformSlots     = 4;     // per stage
inline constexpr uint32_t kMaxSamplerSlots     = 16;    // per stage
inline constexpr uint32_t kMaxStorageSlots     = 8;     // per stage and kind (read-only, read-write)
inline constexpr uint32_t kMaxFramesInFlight   = 3;
inline constexpr uint32_t kShaderFormatSpirv   = 1u << 1;  // the one format this layer takes
inline constexpr uint32_t kShaderFormatDxil    = 1u << 3;  // named for callers that test for it
inline constexpr uint32_t kShaderFormatMsl     = 1u << 4;
inline constexpr uint32_t kComputeStorageNeeds = 16;  // read-only plus read-write buffers of the scene passes

enum class TextureFormat : uint32_t {
    kInvalid,
    kR8Unorm,
    kR8G8Unorm,
    kR16Unorm,
    kR16G16Unorm,
    kR8G8B8A8Unorm,
    kB8G8R8A8Unorm,
    kB8G8R8A8UnormSrgb,
    kR16G16B16A16Float,
    kBc1RgbaUnorm,
    kBc3RgbaUnorm,
};

// Texture usage bits.
inline constexpr uint32_t kTextureSampler     = 1u << 0;
inline constexpr uint32_t kTextureColorTarget = 1u << 1;

// Buffer usage bits.
inline constexpr uint32_t kBufferGraphicsStorageRead = 1u << 0;
inline constexpr uint32_t kBufferComputeStorageRead  = 1u << 1;
inline constexpr uint32_t kBufferComputeStorageWrite = 1u << 2;

enum class TransferUsage : uint32_t { kUpload, kDownload };
enum class ShaderStage : uint32_t { kVertex, kFragment };
enum class LoadOp : uint32_t { kLoad, kClear, kDontCare };
enum class StoreOp : uint32_t { kStore, kDontCare };
enum class Filter : uint32_t { kNearest, kLinear };
enum class MipmapMode : uint32_t { kNearest, kLinear };
enum class AddressMode : uint32_t { kRepeat, kMirroredRepeat, kClampToEdge };
enum class PresentMode : uint32_t { kVsync, kImmediate, kMailbox };
enum class SwapchainComposition : uint32_t { kSdr };

// The colour blends the drawing code uses. Premultiplied: colour and alpha ONE, ONE_MINUS_SRC_ALPHA.
// Alpha: colour SRC_ALPHA, ONE_MINUS_SRC_ALPHA, alpha ONE, ONE_MINUS_SRC_ALPHA. Additive: ONE, ONE for both.
// Inside (a premultiplied source drawn only where the target already has coverage, the target's alpha kept):
// colour DST_ALPHA, ONE_MINUS_SRC_ALPHA; alpha ZERO, ONE.
enum class Blend : uint32_t { kNone, kPremultiplied, kAlpha, kAdditive, kInside };

struct DeviceProperties {
    std::string driver;          // "vulkan"
    std::string device_name;     // the GPU's own name
    std::string driver_name;     // the Vulkan driver's name
    std::string driver_version;  // "major.minor.patch" of the driver
    std::string driver_info;     // the driver's own build text, empty when it gives none
    uint32_t    max_texture_side            = 0;
    uint64_t    max_storage_buffer_range    = 0;  // the largest storage binding, in bytes
    uint32_t    max_compute_storage_buffers = 0;
    bool        software                    = false;  // a CPU implementation
};

struct SamplerInfo {
    Filter      min_filter     = Filter::kNearest;
    Filter      mag_filter     = Filter::kNearest;
    MipmapMode  mipmap_mode    = MipmapMode::kNearest;
    AddressMode address_mode_u = AddressMode::kClampToEdge;
    AddressMode address_mode_v = AddressMode::kClampToEdge;
    AddressMode address_mode_w = AddressMode::kClampToEdge;
};

struct ShaderInfo {
    const uint32_t* code             = nullptr;  // SPIR-V words
    size_t          code_words       = 0;
    const char*     entry            = "main";
    ShaderStage     stage            = ShaderStage::kVertex;
    uint32_t        samplers         = 0;
    uint32_t        storage_textures = 0;
    uint32_t        storage_buffers  = 0;
    uint32_t        uniform_buffers  = 0;
};

struct GraphicsPipelineInfo {
    Shader*       vertex   = nullptr;
    Shader*       fragment = nullptr;
    TextureFormat target   = TextureFormat::kR8G8B8A8Unorm;
    Blend         blend    = Blend::kNone;
};

struct ComputePipelineInfo {
    const uint32_t* code                       = nullptr;
    size_t          code_words                 = 0;
    const char*     entry                      = "main";
    uint32_t        samplers                   = 0;
    uint32_t        readonly_storage_textures  = 0;
    uint32_t        readonly_storage_buffers   = 0;
    uint32_t        readwrite_storage_textures = 0;
    uint32_t        readwrite_storage_buffers  = 0;
    uint32_t        uniform_buffers            = 0;
    uint32_t        threads_x = 1, threads_y = 1, threads_z = 1;  // must match the shader's local size
};

struct ColorTargetInfo {
    Texture* texture  = nullptr;
    LoadOp   load_op  = LoadOp::kLoad;
    StoreOp  store_op = StoreOp::kStore;
    float    clear[4] = {0, 0, 0, 0};
    bool     cycle    = false;  // take a fresh copy when the GPU may still use this one
};

struct StorageBufferWrite {
    Buffer* buffer = nullptr;
    bool    cycle  = false;
};

struct TextureSamplerBinding {
    Texture* texture = nullptr;
    Sampler* sampler = nullptr;
};

struct Viewport {
    float x = 0, y = 0, w = 0, h = 0, min_depth = 0, max_depth = 1;
};

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Pixels in a transfer buffer: pixels_per_row 0 means tightly packed rows of the region's width; for
// block-compressed formats rows are rows of blocks.
struct TextureTransferInfo {
    TransferBuffer* transfer       = nullptr;
    uint32_t        offset         = 0;
    uint32_t        pixels_per_row = 0;
    uint32_t        rows_per_layer = 0;
};

struct TextureRegion {
    Texture* texture = nullptr;
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

struct TransferBufferLocation {
    TransferBuffer* transfer = nullptr;
    uint32_t        offset   = 0;
};

struct BufferRegion {
    Buffer*  buffer = nullptr;
    uint32_t offset = 0;
    uint32_t size   = 0;
};

struct BlitInfo {
    TextureRegion source;
    TextureRegion destination;
    LoadOp        load_op  = LoadOp::kDontCare;
    float         clear[4] = {0, 0, 0, 0};
    Filter        filter   = Filter::kNearest;
    bool          cycle    = false;
};

// Messages of the driver's validation, with debug devices only. The default writes them to stderr.
using DebugMessageHook = void (*)(void* context, bool error, const char* message);
void set_debug_message_hook(DebugMessageHook hook, void* context);

// --- device ---------------------------------------------------------------------------------------------
// create_device: driver "vulkan" or none for the default; formats must include kShaderFormatSpirv. A debug
// device turns on the driver's validation with its synchronisation checks when they are installed. Any other
// driver fails at once with the reason in *error.
Device*          create_device(uint32_t shader_formats, bool debug, const char* driver, std::string* error);
void             destroy_device(Device* device);
uint32_t         shader_formats(Device* device);
const char*      driver_name(Device* device);
DeviceProperties properties(Device* device);
bool             texture_supports_format(Device* device, TextureFormat format, uint32_t usage);
void             wait_for_idle(Device* device);
// The last failure of a call on this device, for the caller's error texts.
std::string last_error(Device* device);

// --- objects --------------------------------------------------------------------------------------------
Shader*           create_shader(Device* device, const ShaderInfo& info);
void              release_shader(Device* device, Shader* shader);
GraphicsPipeline* create_graphics_pipeline(Device* device, const GraphicsPipelineInfo& info);
void              release_graphics_pipeline(Device* device, GraphicsPipeline* pipeline);
ComputePipeline*  create_compute_pipeline(Device* device, const ComputePipelineInfo& info);
void              release_compute_pipeline(Device* device, ComputePipeline* pipeline);
Sampler*          create_sampler(Device* device, const SamplerInfo& info);
void              release_sampler(Device* device, Sampler* sampler);
// A 2-D texture of one layer, one level and one sample.
Texture*        create_texture(Device* device, TextureFormat format, uint32_t usage, uint32_t width,
                               uint32_t height);
void            release_texture(Device* device, Texture* texture);
Buffer*         create_buffer(Device* device, uint32_t usage, uint32_t size);
void            release_buffer(Device* device, Buffer* buffer);
TransferBuffer* create_transfer_buffer(Device* device, TransferUsage usage, uint32_t size);
void            release_transfer_buffer(Device* device, TransferBuffer* transfer);
// map_transfer_buffer: with cycle, a buffer the GPU may still read is swapped for a free copy first, so the
// caller never waits and never changes what a frame in flight reads. Without it the caller must know the GPU
// is done with the buffer (a download read after its fence, say).
void*         map_transfer_buffer(Device* device, TransferBuffer* transfer, bool cycle);
void          unmap_transfer_buffer(Device* device, TransferBuffer* transfer);
uint32_t      texture_width(const Texture* texture);
uint32_t      texture_height(const Texture* texture);
TextureFormat texture_format(const Texture* texture);

// --- command buffers ------------------------------------------------------------------------------------
CommandBuffer* acquire_command_buffer(Device* device);
bool           submit(CommandBuffer* command_buffer);
Fence*         submit_and_acquire_fence(CommandBuffer* command_buffer);
void           cancel(CommandBuffer* command_buffer);  // drops what was recorded (submits it once a
                                                       // swapchain texture was acquired)
bool wait_for_fences(Device* device, bool wait_all, Fence* const* fences, uint32_t count);
bool query_fence(Device* device, Fence* fence);
void release_fence(Device* device, Fence* fence);

void push_vertex_uniform_data(CommandBuffer* cb, uint32_t slot, const void* data, uint32_t size);
void push_fragment_uniform_data(CommandBuffer* cb, uint32_t slot, const void* data, uint32_t size);
void push_compute_uniform_data(CommandBuffer* cb, uint32_t slot, const void* data, uint32_t size);

// --- render passes --------------------------------------------------------------------------------------
RenderPass* begin_render_pass(CommandBuffer* cb, const ColorTargetInfo& target);
void        bind_graphics_pipeline(RenderPass* pass, GraphicsPipeline* pipeline);
void        set_viewport(RenderPass* pass, const Viewport& viewport);
void        set_scissor(RenderPass* pass, const Rect& scissor);
void        bind_vertex_samplers(RenderPass* pass, uint32_t first_slot, const TextureSamplerBinding* bindings,
                                 uint32_t n);
void bind_fragment_samplers(RenderPass* pass, uint32_t first_slot, const TextureSamplerBinding* bindings,
                            uint32_t n);
void bind_vertex_storage_buffers(RenderPass* pass, uint32_t first_slot, Buffer* const* buffers, uint32_t n);
void bind_fragment_storage_buffers(RenderPass* pass, uint32_t first_slot, Buffer* const* buffers, uint32_t n);
void draw_primitives(RenderPass* pass, uint32_t vertices, uint32_t instances, uint32_t first_vertex,
                     uint32_t first_instance);
void end_render_pass(RenderPass* pass);

// --- compute passes -------------------------------------------------------------------------------------
// The read-write buffers are given for the whole pass, in slot order.
ComputePass* begin_compute_pass(CommandBuffer* cb, const StorageBufferWrite* writes, uint32_t n);
void         bind_compute_pipeline(ComputePass* pass, ComputePipeline* pipeline);
void bind_compute_samplers(ComputePass* pass, uint32_t first_slot, const TextureSamplerBinding* bindings,
                           uint32_t n);
void bind_compute_storage_buffers(ComputePass* pass, uint32_t first_slot, Buffer* const* buffers, uint32_t n);
void dispatch(ComputePass* pass, uint32_t groups_x, uint32_t groups_y, uint32_t groups_z);
void end_compute_pass(ComputePass* pass);

// --- copy passes ----------------------------------------------------------------------------------------
CopyPass* begin_copy_pass(CommandBuffer* cb);
// upload_to_texture: with cycle, a texture in use is swapped for a fresh copy (whose other texels are then
// undefined); without it only the region changes.
void upload_to_texture(CopyPass* pass, const TextureTransferInfo& source, const TextureRegion& destination,
                       bool cycle);
void upload_to_buffer(CopyPass* pass, const TransferBufferLocation& source, const BufferRegion& destination,
                      bool cycle);
// copy_buffer_to_texture: a GPU buffer's texels (rows pixels_per_row apart, 0 for the region's width) into
// a texture region, cycled as upload_to_texture is; a region past the source's size (0: the buffer's end)
// copies nothing.
void copy_buffer_to_texture(CopyPass* pass, const BufferRegion& source, uint32_t pixels_per_row,
                            const TextureRegion& destination, bool cycle);
void download_from_texture(CopyPass* pass, const TextureRegion& source,
                           const TextureTransferInfo& destination);
void download_from_buffer(CopyPass* pass, const BufferRegion& source,
                          const TransferBufferLocation& destination);
void end_copy_pass(CopyPass* pass);

// A scaled copy between textures outside any pass; the destination may be a swapchain texture.
void blit_texture(CommandBuffer* cb, const BlitInfo& info);

// --- windows --------------------------------------------------------------------------------------------
// claim_window: the SDL window (made with Vulkan support, see plat::create_window) gets a swapchain on this
// device; its format is a UNORM one, never an sRGB one.
bool          claim_window(Device* device, void* window);
void          release_window(Device* device, void* window);
bool          window_supports_present_mode(Device* device, void* window, PresentMode mode);
bool          set_swapchain_parameters(Device* device, void* window, SwapchainComposition composition,
                                       PresentMode mode);
bool          set_allowed_frames_in_flight(Device* device, uint32_t frames);  // 1 to 3
TextureFormat swapchain_texture_format(Device* device, void* window);
// acquire_swapchain_texture: true with *texture none when no picture can be shown now (a minimised window,
// every frame slot in flight); false on failure. The wait form waits for a frame slot instead. The texture
// belongs to the command buffer and is presented when it is submitted.
bool acquire_swapchain_texture(CommandBuffer* cb, void* window, Texture** texture, uint32_t* width,
                               uint32_t* height);
bool wait_and_acquire_swapchain_texture(CommandBuffer* cb, void* window, Texture** texture, uint32_t* width,
                                        uint32_t* height);

// Bytes per texel, or per 4 x 4 block for the compressed formats.
uint32_t texel_block_size(TextureFormat format);
bool     is_block_compressed(TextureFormat format);

}  // namespace plat::gpu
