// What the GPU layer's files share inside: the Vulkan objects behind the handles of gpu.h.
//
// Every texture and buffer is a ring of copies. A copy counts its users: the handle itself and every command
// buffer that has recorded a use of it and not yet finished. Cycling hands out a copy with no user but the
// handle, making one when all are busy, so a frame in flight never sees a later frame's writes.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_queue_times.h"

// Vulkan's records are written by naming their structure type and then setting the members that matter; the
// rest are meant to be zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace plat::gpu {

// The descriptor of a uniform slot: a read-only storage buffer, never a uniform buffer. Mesa's lavapipe (the
// GPU of every machine here) folds the values of a uniform buffer that steer a shader's branches or loops
// into the shader and compiles it again at every draw or dispatch whose uniform data is pushed anew, keeping
// each copy: the shown game spent its frames compiling and grew by tens of megabytes a second. Storage buffer
// reads are never folded; the blocks keep their std140 layout. They are not cheap there either: lavapipe
// reads a storage block lane by lane, bounds checked, so a fragment pass that reads its block for every
// pixel spends more on that than on its texture reads; such a pass takes the values from its vertex stage,
// flat (VSScaleFlat and PSScaleFlat are the model).
inline constexpr VkDescriptorType kUniformDescriptor = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;

// --- memory ---------------------------------------------------------------------------------------------
// Drivers allow only some thousands of memory objects, so resources are placed in large blocks, one list per
// memory type and kind (buffers apart from images, which keeps the buffer-image granularity out of the way).
struct MemoryBlock {
    VkDeviceMemory                       memory = VK_NULL_HANDLE;
    VkDeviceSize                         size   = 0;
    uint8_t*                             mapped = nullptr;
    std::map<VkDeviceSize, VkDeviceSize> free_ranges;  // offset -> size
    bool                                 dedicated = false;
};

struct Allocation {
    MemoryBlock* block  = nullptr;
    VkDeviceSize offset = 0;
    VkDeviceSize size   = 0;
    uint8_t*     mapped() const { return block && block->mapped ? block->mapped + offset : nullptr; }
};

class MemoryAllocator {
public:
    void init(VkPhysicalDevice physical, VkDevice device);
    void shutdown();
    // host: the memory must be mapped by the CPU; cached: prefer CPU-cached memory (downloads).
    bool   allocate(const VkMemoryRequirements& needs, bool host, bool cached, bool image, Allocation* out);
    void   release(Allocation& allocation);
    size_t block_count() const;

private:
    int find_type(uint32_t type_bits, VkMemoryPropertyFlags wanted) const;

    VkDevice                                  device_ = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties          props_{};
    std::vector<std::unique_ptr<MemoryBlock>> blocks_[VK_MAX_MEMORY_TYPES][2];
};

// --- resources ------------------------------------------------------------------------------------------
struct ImageCopy {
    VkImage       image = VK_NULL_HANDLE;
    VkImageView   view  = VK_NULL_HANDLE;
    Allocation    memory;
    VkImageLayout layout       = VK_IMAGE_LAYOUT_UNDEFINED;
    uint32_t      users        = 1;
    uint64_t      last_command = 0;     // the recording that last counted itself as a user
    bool          owned        = true;  // false for swapchain images
};

struct BufferCopy {
    VkBuffer   buffer = VK_NULL_HANDLE;
    Allocation memory;
    uint32_t   users        = 1;
    uint64_t   last_command = 0;
};

struct Texture {
    Device*                 device = nullptr;
    TextureFormat           format = TextureFormat::kInvalid;
    uint32_t                usage  = 0;
    uint32_t                width = 0, height = 0;
    std::vector<ImageCopy*> copies;
    ImageCopy*              current   = nullptr;
    bool                    swapchain = false;
};

struct Buffer {
    Device*                  device = nullptr;
    uint32_t                 usage  = 0;
    uint32_t                 size   = 0;
    std::vector<BufferCopy*> copies;
    BufferCopy*              current = nullptr;
};

struct TransferBuffer {
    Device*                  device = nullptr;
    TransferUsage            usage  = TransferUsage::kUpload;
    uint32_t                 size   = 0;
    std::vector<BufferCopy*> copies;
    BufferCopy*              current = nullptr;
};

struct Sampler {
    VkSampler sampler = VK_NULL_HANDLE;
};

struct Shader {
    VkShaderModule module = VK_NULL_HANDLE;
    std::string    entry;
    ShaderStage    stage    = ShaderStage::kVertex;
    uint32_t       samplers = 0, storage_textures = 0, storage_buffers = 0, uniform_buffers = 0;
};

// The resources of one descriptor set in slot order.
struct SetShape {
    uint32_t samplers = 0, storage_textures = 0, storage_buffers = 0, uniform_buffers = 0;
    uint32_t total() const { return samplers + storage_textures + storage_buffers + uniform_buffers; }
};

struct PipelineLayout {
    VkDescriptorSetLayout sets[4] = {};
    SetShape              shapes[4];
    uint32_t              set_count = 0;
    VkPipelineLayout      layout    = VK_NULL_HANDLE;
};

struct GraphicsPipeline {
    VkPipeline     pipeline = VK_NULL_HANDLE;
    PipelineLayout layout;
};

struct ComputePipeline {
    VkPipeline     pipeline = VK_NULL_HANDLE;
    PipelineLayout layout;
};

struct Fence {
    VkFence  fence     = VK_NULL_HANDLE;
    uint32_t refs      = 1;  // the command buffer's own, plus the caller's
    bool     signalled = false;
};

struct UniformChunk {
    BufferCopy* copy = nullptr;
    uint32_t    used = 0;
};

struct UniformRef {
    VkBuffer buffer = VK_NULL_HANDLE;
    uint32_t offset = 0, size = 0;
};

struct Window;

struct RenderPass {
    CommandBuffer*        owner                               = nullptr;
    GraphicsPipeline*     pipeline                            = nullptr;
    ImageCopy*            target                              = nullptr;
    Texture*              target_texture                      = nullptr;
    TextureSamplerBinding vertex_samplers[kMaxSamplerSlots]   = {};
    TextureSamplerBinding fragment_samplers[kMaxSamplerSlots] = {};
    Buffer*               vertex_storage[kMaxStorageSlots]    = {};
    Buffer*               fragment_storage[kMaxStorageSlots]  = {};
    bool                  dirty                               = true;
};

struct ComputePass {
    CommandBuffer*        owner                       = nullptr;
    ComputePipeline*      pipeline                    = nullptr;
    TextureSamplerBinding samplers[kMaxSamplerSlots]  = {};
    Buffer*               readonly[kMaxStorageSlots]  = {};
    BufferCopy*           readwrite[kMaxStorageSlots] = {};
    uint32_t              readwrite_count             = 0;
    bool                  dirty                       = true;
};

struct CopyPass {
    CommandBuffer* owner = nullptr;
};

struct CommandBuffer {
    Device*                       device   = nullptr;
    VkCommandBuffer               prologue = VK_NULL_HANDLE;  // first uses of new images, run before the rest
    VkCommandBuffer               main     = VK_NULL_HANDLE;
    bool                          prologue_used = false;
    Fence*                        fence         = nullptr;
    std::vector<VkDescriptorPool> pools;
    uint32_t                      pool_index = 0;
    std::vector<UniformChunk>     uniform_chunks;
    UniformRef                    uniforms[3][kMaxUniformSlots] = {};  // vertex, fragment, compute
    std::vector<ImageCopy*>       images;
    std::vector<BufferCopy*>      buffers;
    uint64_t                      serial    = 0;
    bool                          recording = false;
    RenderPass                    render;
    ComputePass                   compute;
    CopyPass                      copy;
    bool                          in_pass = false;
    // A swapchain image acquired into this command buffer, presented at submit.
    Window*  window      = nullptr;
    uint32_t image_index = 0;
    uint32_t frame_slot  = 0;
};

// --- windows --------------------------------------------------------------------------------------------
struct Window {
    void*                    sdl_window = nullptr;
    VkSurfaceKHR             surface    = VK_NULL_HANDLE;
    VkSwapchainKHR           swapchain  = VK_NULL_HANDLE;
    VkSurfaceFormatKHR       format{};
    PresentMode              mode = PresentMode::kVsync;
    VkExtent2D               extent{};
    std::vector<Texture*>    images;
    std::vector<VkSemaphore> present_ready;  // per image: rendering done, present may start
    VkSemaphore              acquired[kMaxFramesInFlight]   = {};
    Fence*                   slot_fence[kMaxFramesInFlight] = {};
    uint32_t                 frame                          = 0;
    bool                     stale = false;  // out of date or suboptimal: remade at the next acquire
};

// --- device ---------------------------------------------------------------------------------------------
struct Device {
    VkInstance                           instance     = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT             messenger    = VK_NULL_HANDLE;
    VkPhysicalDevice                     physical     = VK_NULL_HANDLE;
    VkDevice                             device       = VK_NULL_HANDLE;
    VkQueue                              queue        = VK_NULL_HANDLE;
    uint32_t                             queue_family = 0;
    VkCommandPool                        command_pool = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties           props{};
    DeviceProperties                     public_props;
    MemoryAllocator                      memory;
    bool                                 debug       = false;
    bool                                 can_present = false;  // the device offers swapchains
    std::string                          error;
    std::vector<CommandBuffer*>          free_commands;
    std::vector<CommandBuffer*>          in_flight;
    std::vector<UniformChunk>            free_chunks;
    VkDescriptorSetLayout                empty_set        = VK_NULL_HANDLE;
    uint64_t                             next_serial      = 1;
    uint32_t                             frames_in_flight = 2;
    std::vector<std::unique_ptr<Window>> windows;
    QueueTimes                           queue_times;
};

// Shared helpers of the layer's files.
void          fail(Device* device, const char* what, VkResult result);
VkFormat      vk_format(TextureFormat format);
VkImageLayout resting_layout(const Texture* texture);
void          transition(CommandBuffer* cb, ImageCopy* copy, VkImageLayout to, bool discard);
void          full_barrier(VkCommandBuffer cb);
void          use_image(CommandBuffer* cb, ImageCopy* copy);
void          use_buffer(CommandBuffer* cb, BufferCopy* copy);
void          drop_image(Device* device, ImageCopy* copy);
void          drop_buffer(Device* device, BufferCopy* copy);
void          retire_finished(Device* device, bool wait);
ImageCopy*    cycle_texture(Texture* texture, bool cycle);
BufferCopy*   cycle_buffer(Device* device, std::vector<BufferCopy*>& copies, BufferCopy*& current, bool cycle,
                           bool host, bool cached, VkBufferUsageFlags usage, uint32_t size);
BufferCopy* make_buffer_copy(Device* device, VkBufferUsageFlags usage, uint32_t size, bool host, bool cached);
Window*     find_window(Device* device, void* sdl_window);
void        destroy_window_objects(Device* device, Window* window);
bool        present_after_submit(CommandBuffer* cb);
void        release_fence_ref(Device* device, Fence* fence);

}  // namespace plat::gpu
