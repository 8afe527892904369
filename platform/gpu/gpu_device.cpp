// The Vulkan instance and device, the choice of GPU, its limits and formats, and the memory blocks.
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/gpu/gpu_vulkan.h"

namespace plat::gpu {

namespace {

// The hook and its context are process-wide rather than per device, because on_debug_message also
// runs while vkCreateInstance is still at work, before there is a finished Device to hang them on.
// A hook set before create_device therefore sees the messages of instance creation too.
DebugMessageHook debug_hook    = nullptr;
void*            debug_context = nullptr;

// Large enough that a frame's objects fit in a handful of blocks, small enough for a software driver.
constexpr VkDeviceSize kBlockSize = VkDeviceSize(32) << 20;

// The one callback behind every messenger create_device sets up. It boils severity and type down
// to a single error flag, then hands the message to the hook or, without a hook, prints it to
// stderr if the flag is set.
VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT      severity,
                                                VkDebugUtilsMessageTypeFlagsEXT             type,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    // Both halves must hold: the severity is warning or error, and the type is validation or
    // performance. A message of the general type alone, such as a loader complaint, reaches a hook
    // with error false and is not printed, even at error severity.
    const bool error = (severity & (VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT |
                                    VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)) != 0 &&
                       (type & (VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT)) != 0;
    const char* message = data && data->pMessage ? data->pMessage : "";
    if (debug_hook != nullptr) {
        debug_hook(debug_context, error, message);
    } else if (error) {
        std::fprintf(stderr, "vulkan: %s\n", message);
    }
    // VK_FALSE lets the Vulkan call that raised the message go on. VK_TRUE would ask the layer to
    // abort that call, so behaviour would differ between debug and normal runs.
    return VK_FALSE;
}

// Uses Vulkan's two-call pattern: the first call with a null array yields the count, the second
// fills an array of that size. With no layers installed the vector stays empty, the loop does not
// run and the answer is false.
bool has_layer(const char* name) {
    uint32_t n = 0;
    vkEnumerateInstanceLayerProperties(&n, nullptr);
    std::vector<VkLayerProperties> layers(n);
    vkEnumerateInstanceLayerProperties(&n, layers.data());
    for (const VkLayerProperties& l : layers) {
        if (std::strcmp(l.layerName, name) == 0) {
            return true;
        }
    }
    return false;
}

// The names are copied into std::string because the VkExtensionProperties array they sit in dies
// at return. create_device compares against them by content.
std::vector<std::string> instance_extensions() {
    uint32_t n = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> found(n);
    vkEnumerateInstanceExtensionProperties(nullptr, &n, found.data());
    std::vector<std::string> names;
    for (const VkExtensionProperties& e : found) {
        names.emplace_back(e.extensionName);
    }
    return names;
}

// Asks the physical device, so it can be called before the logical device exists. create_device
// needs that order, since extensions can only be enabled in vkCreateDevice.
bool device_has_extension(VkPhysicalDevice physical, const char* name) {
    uint32_t n = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> found(n);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &n, found.data());
    for (const VkExtensionProperties& e : found) {
        if (std::strcmp(e.extensionName, name) == 0) {
            return true;
        }
    }
    return false;
}

// why_unfit: the reason a GPU cannot run the program's passes, or empty when it can.
std::string why_unfit(VkPhysicalDevice physical, uint32_t* family) {
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(physical, &props);
    char text[512];
    if (props.apiVersion < VK_API_VERSION_1_3) {
        std::snprintf(text, sizeof text, "the GPU \"%s\" offers Vulkan %u.%u, 1.3 is needed",
                      props.deviceName, VK_API_VERSION_MAJOR(props.apiVersion),
                      VK_API_VERSION_MINOR(props.apiVersion));
        return text;
    }
    if (props.limits.maxPerStageDescriptorStorageBuffers < kComputeStorageNeeds) {
        std::snprintf(
            text, sizeof text, "the GPU \"%s\" has %u storage buffers per compute stage, %u are needed",
            props.deviceName, props.limits.maxPerStageDescriptorStorageBuffers, kComputeStorageNeeds);
        return text;
    }
    // f2 is chained to f13 through pNext, so one query fills both. Only dynamicRendering is read
    // from the result, because the pipelines are created with a rendering info struct instead of a
    // render pass.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2        f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f13};
    vkGetPhysicalDeviceFeatures2(physical, &f2);
    if (!f13.dynamicRendering) {
        std::snprintf(text, sizeof text, "the GPU \"%s\" has no dynamic rendering", props.deviceName);
        return text;
    }
    uint32_t n = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &n, nullptr);
    std::vector<VkQueueFamilyProperties> families(n);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &n, families.data());
    for (uint32_t i = 0; i < n; ++i) {
        // One family must offer both bits, as the device gets a single queue for drawing and
        // compute alike. The comparison with need matters: a compute-only family gives a nonzero
        // mask but not an equal one, and is passed over. The first family that fits wins.
        const VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
        if ((families[i].queueFlags & need) == need) {
            *family = i;
            return {};
        }
    }
    std::snprintf(text, sizeof text, "the GPU \"%s\" has no queue for both drawing and compute",
                  props.deviceName);
    return text;
}

// A higher number is preferred. An unlisted type ranks 0, which still beats the starting rank of
// -1 in create_device, so a GPU of unknown type is used when nothing better fits.
int device_rank(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return 4;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return 3;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// Passing null returns to the stderr output. The context is handed back to the hook untouched, so
// it has to stay valid for as long as the hook is set.
void set_debug_message_hook(DebugMessageHook hook, void* context) {
    debug_hook    = hook;
    debug_context = context;
}

// Records the failed call and its numeric VkResult in device->error, where last_error finds it; a
// later failure replaces the text. Running out of device memory in vkCreateImage, for instance,
// reads "vkCreateImage failed (-2)". Text beyond 255 characters is cut off.
void fail(Device* device, const char* what, VkResult result) {
    char text[256];
    std::snprintf(text, sizeof text, "%s failed (%d)", what, static_cast<int>(result));
    device->error = text;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a format is added. kInvalid falls out to VK_FORMAT_UNDEFINED, which texture_supports_format
// takes as a refusal. A new format also needs its size in texel_block_size and, if compressed, an
// entry in is_block_compressed.
VkFormat vk_format(TextureFormat format) {
    switch (format) {
        case TextureFormat::kR8Unorm:
            return VK_FORMAT_R8_UNORM;
        case TextureFormat::kR8G8Unorm:
            return VK_FORMAT_R8G8_UNORM;
        case TextureFormat::kR16Unorm:
            return VK_FORMAT_R16_UNORM;
        case TextureFormat::kR16G16Unorm:
            return VK_FORMAT_R16G16_UNORM;
        case TextureFormat::kR8G8B8A8Unorm:
            return VK_FORMAT_R8G8B8A8_UNORM;
        case TextureFormat::kB8G8R8A8Unorm:
            return VK_FORMAT_B8G8R8A8_UNORM;
        case TextureFormat::kB8G8R8A8UnormSrgb:
            return VK_FORMAT_B8G8R8A8_SRGB;
        case TextureFormat::kR16G16B16A16Float:
            return VK_FORMAT_R16G16B16A16_SFLOAT;
        case TextureFormat::kBc1RgbaUnorm:
            return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
        case TextureFormat::kBc3RgbaUnorm:
            return VK_FORMAT_BC3_UNORM_BLOCK;
        case TextureFormat::kInvalid:
            break;
    }
    return VK_FORMAT_UNDEFINED;
}

// Bytes per texel for plain formats, but bytes per block of 4 x 4 texels for the BC formats. A 64
// x 64 image thus takes 64 * 64 * 4 = 16384 bytes as kR8G8B8A8Unorm and 16 * 16 * 8 = 2048 as
// kBc1RgbaUnorm. kInvalid gives 0, so a caller that divides by the result must rule it out first.
uint32_t texel_block_size(TextureFormat format) {
    switch (format) {
        case TextureFormat::kR8Unorm:
            return 1;
        case TextureFormat::kR8G8Unorm:
        case TextureFormat::kR16Unorm:
            return 2;
        case TextureFormat::kR16G16Unorm:
        case TextureFormat::kR8G8B8A8Unorm:
        case TextureFormat::kB8G8R8A8Unorm:
        case TextureFormat::kB8G8R8A8UnormSrgb:
            return 4;
        case TextureFormat::kR16G16B16A16Float:
        case TextureFormat::kBc1RgbaUnorm:
            return 8;
        case TextureFormat::kBc3RgbaUnorm:
            return 16;
        case TextureFormat::kInvalid:
            break;
    }
    return 0;
}

// Tells a caller whether texel_block_size counts texels or blocks of 4 x 4, and so whether widths
// and heights must be turned into blocks before sizes are computed.
bool is_block_compressed(TextureFormat format) {
    return format == TextureFormat::kBc1RgbaUnorm || format == TextureFormat::kBc3RgbaUnorm;
}

// --- memory ---------------------------------------------------------------------------------------------

void MemoryAllocator::init(VkPhysicalDevice physical, VkDevice device) {
    device_ = device;
    vkGetPhysicalDeviceMemoryProperties(physical, &props_);
}

// Frees each block, including shared ones that still have ranges handed out. Buffers and images
// bound to this memory must be gone by then, and the device must still exist, which is why
// destroy_device calls this right before vkDestroyDevice. Freeing mapped memory also unmaps it.
void MemoryAllocator::shutdown() {
    for (auto& per_type : blocks_) {
        for (auto& list : per_type) {
            for (auto& block : list) {
                vkFreeMemory(device_, block->memory, nullptr);
            }
            list.clear();
        }
    }
}

// Counts shared and dedicated blocks alike, that is, the live vkAllocateMemory allocations held
// here. Vulkan caps their number per device, which is the reason to carve small objects out of
// shared blocks.
size_t MemoryAllocator::block_count() const {
    size_t n = 0;
    for (const auto& per_type : blocks_) {
        for (const auto& list : per_type) {
            n += list.size();
        }
    }
    return n;
}

// Bit i of type_bits says that memory type i suits the resource. With type_bits 0b1010 only types
// 1 and 3 are looked at, and the first whose flags contain all of wanted is returned. A wanted of
// 0 accepts any suitable type. -1 means none fits.
int MemoryAllocator::find_type(uint32_t type_bits, VkMemoryPropertyFlags wanted) const {
    for (uint32_t i = 0; i < props_.memoryTypeCount; ++i) {
        if ((type_bits & (1u << i)) != 0 && (props_.memoryTypes[i].propertyFlags & wanted) == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Picks a memory type, then tries the free ranges of the shared blocks of that type, first fit,
// and only then asks the driver for a new block. On false, out is left unwritten and no memory is
// kept. On success out holds a raw pointer to the block, which the list owns.
bool MemoryAllocator::allocate(const VkMemoryRequirements& needs, bool host, bool cached, bool image,
                               Allocation* out) {
    int type = -1;
    if (host) {
        const VkMemoryPropertyFlags base =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // Cached memory makes CPU reads fast but is a wish, not a demand: if no coherent type is
        // also cached, the plain coherent one is used. Coherence is not given up, because mapped
        // memory is used without explicit flushes.
        if (cached) {
            type = find_type(needs.memoryTypeBits, base | VK_MEMORY_PROPERTY_HOST_CACHED_BIT);
        }
        if (type < 0) {
            type = find_type(needs.memoryTypeBits, base);
        }
    } else {
        type = find_type(needs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        // Falls back to any type the resource allows, so that a missing device-local match costs
        // speed rather than the allocation.
        if (type < 0) {
            type = find_type(needs.memoryTypeBits, 0);
        }
    }
    if (type < 0) {
        return false;
    }
    // Images and buffers get separate block lists. Vulkan's bufferImageGranularity demands extra
    // distance between linear and optimally tiled resources in the same memory; keeping them in
    // different blocks means the offset arithmetic below needs only the alignment.
    auto&              list  = blocks_[type][image ? 1 : 0];
    const VkDeviceSize align = needs.alignment > 0 ? needs.alignment : 1;
    for (auto& block : list) {
        if (block->dedicated) {
            continue;
        }
        for (auto it = block->free_ranges.begin(); it != block->free_ranges.end(); ++it) {
            // Rounds the start up to the alignment. Take a free range of 1000 bytes at 100, with a
            // request of 300 bytes aligned to 256: start is 355 / 256 * 256 = 256 and end is 1100.
            // The request fits and leaves two free ranges, 156 bytes at 100 and 544 bytes at 556.
            const VkDeviceSize start = (it->first + align - 1) / align * align;
            const VkDeviceSize end   = it->first + it->second;
            if (start + needs.size > end) {
                continue;
            }
            // The key is saved first because erase invalidates the iterator. The old entry must
            // also go before the leading rest is stored, as both have the same key.
            const VkDeviceSize range_start = it->first;
            block->free_ranges.erase(it);
            if (start > range_start) {
                block->free_ranges[range_start] = start - range_start;
            }
            if (start + needs.size < end) {
                block->free_ranges[start + needs.size] = end - (start + needs.size);
            }
            *out = Allocation{block.get(), start, needs.size};
            return true;
        }
    }
    // Requests above half a block, 16 MiB, get memory of their own, since they would leave most of
    // a shared block hard to use. This also guarantees that a request on the shared path fits into
    // a fresh block: it is at most half its size.
    const bool           dedicated = needs.size > kBlockSize / 2;
    auto                 block     = std::make_unique<MemoryBlock>();
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize  = dedicated ? needs.size : kBlockSize;
    info.memoryTypeIndex = static_cast<uint32_t>(type);
    if (vkAllocateMemory(device_, &info, nullptr, &block->memory) != VK_SUCCESS) {
        return false;
    }
    block->size      = info.allocationSize;
    block->dedicated = dedicated;
    // Tested on the type actually chosen, not on the host argument: device-local memory can be
    // host-visible too, as on many integrated GPUs. The whole block is mapped once and stays so,
    // because Vulkan forbids mapping the same memory object twice while several allocations share
    // it.
    if ((props_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0) {
        void* p = nullptr;
        if (vkMapMemory(device_, block->memory, 0, VK_WHOLE_SIZE, 0, &p) != VK_SUCCESS) {
            vkFreeMemory(device_, block->memory, nullptr);
            return false;
        }
        block->mapped = static_cast<uint8_t*>(p);
    }
    // The new allocation sits at offset 0, which satisfies any alignment, and the rest becomes one
    // free range. A dedicated block gets no free range, and the search above skips it besides.
    if (!dedicated && needs.size < block->size) {
        block->free_ranges[needs.size] = block->size - needs.size;
    }
    *out = Allocation{block.get(), 0, needs.size};
    // Moving the unique_ptr into the list does not move the MemoryBlock itself, so the pointer
    // already stored in out stays valid, also when the vector grows later.
    list.push_back(std::move(block));
    return true;
}

// Gives a range back to its block, or frees the block if it is dedicated. A shared block stays
// allocated even when it is entirely free, ready for the next request, until shutdown. The caller
// must have destroyed the resource bound to the range first.
void MemoryAllocator::release(Allocation& a) {
    if (a.block == nullptr) {
        return;
    }
    MemoryBlock* block = a.block;
    // Cleared at once, so a second release of the same Allocation does nothing. A copy of the
    // Allocation is not covered by this: releasing both would enter the range twice.
    a.block            = nullptr;
    if (block->dedicated) {
        for (auto& per_type : blocks_) {
            for (auto& list : per_type) {
                for (auto it = list.begin(); it != list.end(); ++it) {
                    if (it->get() == block) {
                        vkFreeMemory(device_, block->memory, nullptr);
                        list.erase(it);
                        return;
                    }
                }
            }
        }
        return;
    }
    // Merge with the free neighbours, so that the block does not crumble into unusable scraps.
    VkDeviceSize start = a.offset, size = a.size;
    // Ranges are keyed by offset, so the neighbours are next to each other in the map. With 256
    // free bytes at 0 and 256 at 512, releasing 256 bytes at 256 first joins the range before it,
    // giving 512 bytes at 0, then the one that begins at 512, giving a single range of 768 at 0.
    auto         next = block->free_ranges.lower_bound(start);
    if (next != block->free_ranges.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            size += prev->second;
            block->free_ranges.erase(prev);
        }
    }
    next = block->free_ranges.lower_bound(start + size);
    if (next != block->free_ranges.end() && next->first == start + size) {
        size += next->second;
        block->free_ranges.erase(next);
    }
    block->free_ranges[start] = size;
}

// --- device ---------------------------------------------------------------------------------------------

Device* create_device(uint32_t formats, bool debug, const char* driver, std::string* error) {
    auto refuse = [&](const std::string& why) -> Device* {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    // A null or empty name leaves the choice open and goes on to Vulkan. Names are compared
    // without regard to case, and known drivers of other platforms get their own message, apart
    // from a misspelled name.
    if (driver != nullptr && driver[0] != '\0' && !ascii_iequal(driver, "vulkan")) {
        if (ascii_iequal(driver, "direct3d12") || ascii_iequal(driver, "metal")) {
            return refuse("not on this platform");
        }
        return refuse(std::string("no GPU driver is named \"") + driver + "\"");
    }
    if ((formats & kShaderFormatSpirv) == 0) {
        return refuse("the GPU takes only SPIR-V shaders");
    }
    auto dev   = std::make_unique<Device>();
    // Asking for debug without the validation layer installed is not an error: the flag goes false
    // and the device runs without checks. Later steps test dev->debug, not the argument.
    dev->debug = debug && has_layer("VK_LAYER_KHRONOS_validation");

    std::vector<const char*>       extensions;
    const std::vector<std::string> offered = instance_extensions();
    // Only what the loader offers is requested, since vkCreateInstance fails on any unknown
    // extension. That lets the same code start under X11, Wayland or with no display at all. The
    // debug extension is left out unless validation is on.
    for (const char* want : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                             "VK_KHR_wayland_surface", "VK_EXT_debug_utils"}) {
        for (const std::string& have : offered) {
            if (have == want && (dev->debug || std::strcmp(want, "VK_EXT_debug_utils") != 0)) {
                extensions.push_back(want);
            }
        }
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Vantrell";
    app.pEngineName      = "Vantrell";
    app.apiVersion       = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo                  = &app;
    info.enabledExtensionCount             = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames           = extensions.data();
    const char*                  layer     = "VK_LAYER_KHRONOS_validation";
    VkValidationFeatureEnableEXT enables[] = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
    VkValidationFeaturesEXT      features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messenger.pfnUserCallback = on_debug_message;
    if (dev->debug) {
        info.enabledLayerCount                 = 1;
        info.ppEnabledLayerNames               = &layer;
        features.enabledValidationFeatureCount = 1;
        features.pEnabledValidationFeatures    = enables;
        // Chaining the messenger description into the instance info covers messages raised inside
        // vkCreateInstance and vkDestroyInstance, when no messenger object can exist. The
        // messenger created below covers the time in between.
        features.pNext                         = &messenger;
        info.pNext                             = &features;
    }
    VkResult r = vkCreateInstance(&info, nullptr, &dev->instance);
    if (r != VK_SUCCESS) {
        return refuse("Vulkan cannot start (" + std::to_string(static_cast<int>(r)) + ")");
    }
    if (dev->debug) {
        // Extension functions are not exported by the loader in general, so this one is looked up
        // by name on the instance. If it is absent, the messenger handle stays null and
        // destroy_device skips it.
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(dev->instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create != nullptr) {
            create(dev->instance, &messenger, nullptr, &dev->messenger);
        }
    }
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(dev->instance, &count, nullptr);
    std::vector<VkPhysicalDevice> physicals(count);
    vkEnumeratePhysicalDevices(dev->instance, &count, physicals.data());
    // Keeps the first reason for refusal, so that if no GPU fits, the error names a concrete
    // shortcoming of the first GPU listed.
    std::string first_reason = count == 0 ? "no Vulkan GPU is present" : "";
    int         best_rank    = -1;
    for (VkPhysicalDevice p : physicals) {
        uint32_t          family = 0;
        const std::string why    = why_unfit(p, &family);
        if (!why.empty()) {
            if (first_reason.empty()) {
                first_reason = why;
            }
            continue;
        }
        VkPhysicalDeviceProperties props{};
        vkGetPhysicalDeviceProperties(p, &props);
        // Strictly greater, so among equals the first one listed stays. For an integrated GPU (3)
        // followed by two discrete ones (4, 4) the second entry is chosen. The queue family is
        // stored along with the GPU, as its index means nothing on another one.
        if (device_rank(props.deviceType) > best_rank) {
            best_rank         = device_rank(props.deviceType);
            dev->physical     = p;
            dev->queue_family = family;
        }
    }
    // Tears down the half-built device through destroy_device, which skips handles that are still
    // null. The device is gone before refuse copies the reason, so why must not refer to a string
    // inside dev; the callers pass separate strings.
    auto give_up = [&](const std::string& why) -> Device* {
        destroy_device(dev.release());
        return refuse(why);
    };
    if (dev->physical == VK_NULL_HANDLE) {
        return give_up(first_reason);
    }
    vkGetPhysicalDeviceProperties(dev->physical, &dev->props);
    // Optional features must be queried before they are requested: asking for an unsupported one
    // makes vkCreateDevice fail. Block compression is simply copied over, on or off.
    VkPhysicalDeviceFeatures2 supported{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    vkGetPhysicalDeviceFeatures2(dev->physical, &supported);

    const float             priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = dev->queue_family;
    queue.queueCount       = 1;
    queue.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    f13.dynamicRendering = VK_TRUE;
    // One vertex shader serves fragment shaders that read different outputs of it.
    f13.maintenance4 = VK_TRUE;
    VkPhysicalDeviceFeatures2 enabled{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f13};
    // Compressed textures are optional: texture_supports_format answers for them.
    enabled.features.textureCompressionBC = supported.features.textureCompressionBC;
    const char*        swapchain          = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
    VkDeviceCreateInfo dinfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &enabled};
    dinfo.queueCreateInfoCount = 1;
    dinfo.pQueueCreateInfos    = &queue;
    // Without swapchains the device still runs every pass; only claiming a window fails.
    dev->can_present              = device_has_extension(dev->physical, swapchain);
    dinfo.enabledExtensionCount   = dev->can_present ? 1 : 0;
    dinfo.ppEnabledExtensionNames = &swapchain;
    r                             = vkCreateDevice(dev->physical, &dinfo, nullptr, &dev->device);
    if (r != VK_SUCCESS) {
        return give_up("the GPU \"" + std::string(dev->props.deviceName) + "\" cannot start (" +
                       std::to_string(static_cast<int>(r)) + ")");
    }
    vkGetDeviceQueue(dev->device, dev->queue_family, 0, &dev->queue);
    // Has to follow vkCreateDevice and precede anything that creates a buffer or texture, since
    // those draw their memory from here.
    dev->memory.init(dev->physical, dev->device);
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags            = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = dev->queue_family;
    // A set layout without bindings. make_set_layout hands it out for each empty set of a
    // pipeline, so this one object is shared, owned by the device and spared by free_layout.
    VkDescriptorSetLayoutCreateInfo empty{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    if (vkCreateCommandPool(dev->device, &pool, nullptr, &dev->command_pool) != VK_SUCCESS ||
        vkCreateDescriptorSetLayout(dev->device, &empty, nullptr, &dev->empty_set) != VK_SUCCESS) {
        return give_up("the GPU's command pool cannot be made");
    }
    DeviceProperties& pp           = dev->public_props;
    pp.driver                      = "vulkan";
    pp.device_name                 = dev->props.deviceName;
    pp.max_texture_side            = dev->props.limits.maxImageDimension2D;
    pp.max_storage_buffer_range    = dev->props.limits.maxStorageBufferRange;
    pp.max_compute_storage_buffers = dev->props.limits.maxPerStageDescriptorStorageBuffers;
    pp.software                    = dev->props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    VkPhysicalDeviceDriverProperties driver_props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
    VkPhysicalDeviceProperties2      props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &driver_props};
    vkGetPhysicalDeviceProperties2(dev->physical, &props2);
    pp.driver_name    = driver_props.driverName;
    pp.driver_info    = driver_props.driverInfo;
    const uint32_t v  = dev->props.driverVersion;
    pp.driver_version = std::to_string(VK_VERSION_MAJOR(v)) + "." + std::to_string(VK_VERSION_MINOR(v)) +
                        "." + std::to_string(VK_VERSION_PATCH(v));
    return dev.release();
}

// Accepts null and a device that create_device gave up on halfway, hence the null tests. Shaders,
// pipelines, textures and buffers made by the caller must be released beforehand: their release
// functions need a living device, and the memory behind them is freed here.
void destroy_device(Device* dev) {
    if (dev == nullptr) {
        return;
    }
    if (dev->device != VK_NULL_HANDLE) {
        // Nothing may be destroyed while the GPU still uses it, so the wait comes before all else.
        vkDeviceWaitIdle(dev->device);
        retire_finished(dev, true);
        // The loop ends only because release_window takes the window out of the list; it must not
        // return with the entry still there.
        while (!dev->windows.empty()) {
            release_window(dev, dev->windows.back()->sdl_window);
        }
        for (CommandBuffer* cb : dev->free_commands) {
            for (VkDescriptorPool p : cb->pools) {
                vkDestroyDescriptorPool(dev->device, p, nullptr);
            }
            release_fence_ref(dev, cb->fence);
            delete cb;
        }
        // The chunks go back through drop_buffer, which returns their ranges to dev->memory, so
        // this has to happen before the allocator is shut down.
        for (UniformChunk& c : dev->free_chunks) {
            drop_buffer(dev, c.copy);
        }
        if (dev->empty_set != VK_NULL_HANDLE) {
            vkDestroyDescriptorSetLayout(dev->device, dev->empty_set, nullptr);
        }
        if (dev->command_pool != VK_NULL_HANDLE) {
            vkDestroyCommandPool(dev->device, dev->command_pool, nullptr);
        }
        dev->memory.shutdown();
        vkDestroyDevice(dev->device, nullptr);
    }
    // The messenger belongs to the instance, not the device, so it outlives vkDestroyDevice and
    // still reports what that call complains about. It must go before the instance does.
    if (dev->messenger != VK_NULL_HANDLE) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(dev->instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy != nullptr) {
            destroy(dev->instance, dev->messenger, nullptr);
        }
    }
    if (dev->instance != VK_NULL_HANDLE) {
        vkDestroyInstance(dev->instance, nullptr);
    }
    delete dev;
}

uint32_t shader_formats(Device* device) {
    return device != nullptr ? kShaderFormatSpirv : 0;
}

const char* driver_name(Device* device) {
    return device != nullptr ? "vulkan" : "none";
}

DeviceProperties properties(Device* device) {
    return device != nullptr ? device->public_props : DeviceProperties{};
}

std::string last_error(Device* device) {
    return device != nullptr ? device->error : std::string("no device");
}

// Answers for the given usage as a whole. Both transfer bits are required whatever the usage,
// because image_usage gives them to each texture. A colour target must also support blending, as
// any pipeline drawing into it may blend. Only optimal tiling is looked at, the one
// make_image_copy uses.
bool texture_supports_format(Device* device, TextureFormat format, uint32_t usage) {
    const VkFormat f = vk_format(format);
    if (device == nullptr || f == VK_FORMAT_UNDEFINED) {
        return false;
    }
    VkFormatProperties props{};
    vkGetPhysicalDeviceFormatProperties(device->physical, f, &props);
    VkFormatFeatureFlags need = VK_FORMAT_FEATURE_TRANSFER_SRC_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    if ((usage & kTextureSampler) != 0) {
        need |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    }
    if ((usage & kTextureColorTarget) != 0) {
        need |= VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
    }
    return (props.optimalTilingFeatures & need) == need;
}

// After the wait the submitted work is done, so retire_finished can then clean up behind it; the
// other way round it could miss work still running.
void wait_for_idle(Device* device) {
    if (device != nullptr) {
        vkDeviceWaitIdle(device->device);
        retire_finished(device, false);
    }
}

}  // namespace plat::gpu
