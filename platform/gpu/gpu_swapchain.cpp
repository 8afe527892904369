// A claimed window's swapchain: present modes, frames in flight, acquiring and presenting, and remaking it
// when the window's size changes or the system reports it out of date.
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include "platform/clock.h"
#include "platform/gpu/gpu_vulkan.h"

namespace plat::gpu {

namespace {

// FIFO serves both kVsync and a value outside the cases: it is the one mode Vulkan requires of
// every surface that can be presented to.
VkPresentModeKHR vk_mode(PresentMode m) {
    switch (m) {
        case PresentMode::kImmediate:
            return VK_PRESENT_MODE_IMMEDIATE_KHR;
        case PresentMode::kMailbox:
            return VK_PRESENT_MODE_MAILBOX_KHR;
        case PresentMode::kVsync:
            break;
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

// A format without a counterpart here comes back as kInvalid rather than as a near match, so a
// caller can tell that the window's format is not one it can name.
TextureFormat our_format(VkFormat f) {
    switch (f) {
        case VK_FORMAT_B8G8R8A8_UNORM:
            return TextureFormat::kB8G8R8A8Unorm;
        case VK_FORMAT_R8G8B8A8_UNORM:
            return TextureFormat::kR8G8B8A8Unorm;
        case VK_FORMAT_B8G8R8A8_SRGB:
            return TextureFormat::kB8G8R8A8UnormSrgb;
        default:
            return TextureFormat::kInvalid;
    }
}

// The GPU must be done with the images and semaphores first; both callers wait for the device to
// go idle before coming here. The lists are cleared and the handle nulled, so a second call, or
// one for a window that never got a swapchain, does nothing.
void forget_swapchain(Device* dev, Window* w) {
    for (Texture* t : w->images) {
        for (ImageCopy* c : t->copies) {
            drop_image(dev, c);
        }
        delete t;
    }
    w->images.clear();
    for (VkSemaphore s : w->present_ready) {
        vkDestroySemaphore(dev->device, s, nullptr);
    }
    w->present_ready.clear();
    if (w->swapchain != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(dev->device, w->swapchain, nullptr);
        w->swapchain = VK_NULL_HANDLE;
    }
}

// Each slot holds its own reference to the fence of the last frame that used it. Giving the
// references back makes every slot count as free, which is right only once the device is idle.
void forget_slots(Device* dev, Window* w) {
    for (Fence*& f : w->slot_fence) {
        release_fence_ref(dev, f);
        f = nullptr;
    }
}

// make_swapchain: false with *zero set when the window has no area to show anything in.
bool make_swapchain(Device* dev, Window* w, bool* zero) {
    *zero     = false;
    int width = 0, height = 0;
    SDL_Vulkan_GetDrawableSize(static_cast<SDL_Window*>(w->sdl_window), &width, &height);
    VkSurfaceCapabilitiesKHR caps{};
    VkResult                 r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(dev->physical, w->surface, &caps);
    if (r != VK_SUCCESS) {
        fail(dev, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR", r);
        return false;
    }
    VkExtent2D extent = caps.currentExtent;
    // A width of 0xFFFFFFFF is Vulkan's way of saying that the surface has no size of its own and
    // takes the swapchain's. The drawable size in pixels is used then, with negatives brought up
    // to 0 so that they meet the zero-area test below.
    if (extent.width == 0xFFFFFFFFu) {
        extent = {uint32_t(width > 0 ? width : 0), uint32_t(height > 0 ? height : 0)};
    }
    // This test comes before anything is torn down: a window without area keeps the swapchain and
    // the slots it had.
    if (extent.width == 0 || extent.height == 0) {
        *zero = true;
        return false;
    }
    // Waiting here keeps the old images out of every frame in flight before they go; a resize is rare.
    vkDeviceWaitIdle(dev->device);
    retire_finished(dev, false);
    forget_swapchain(dev, w);
    forget_slots(dev, w);

    // One image more than the minimum gives the program one to draw into while the system holds
    // the others. A maxImageCount of 0 means no limit. With a minimum of 2 and a maximum of 3 this
    // asks for 3; with a maximum of 2 it is cut back to 2.
    uint32_t images = caps.minImageCount + 1;
    if (caps.maxImageCount > 0 && images > caps.maxImageCount) {
        images = caps.maxImageCount;
    }
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface          = w->surface;
    info.minImageCount    = images;
    info.imageFormat      = w->format.format;
    info.imageColorSpace  = w->format.colorSpace;
    info.imageExtent      = extent;
    info.imageArrayLayers = 1;
    // Transfer use: the presenter blits onto the window and reads it back for window screenshots.
    info.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
        (caps.supportedUsageFlags & (VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT));
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform     = caps.currentTransform;
    // Opaque is taken when offered. Otherwise x & -x keeps the lowest set bit, since exactly one
    // mode may be passed: a mask of binary 1100 gives 0100.
    info.compositeAlpha =
        (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) != 0
            ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
            : VkCompositeAlphaFlagBitsKHR(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
    info.presentMode = vk_mode(w->mode);
    info.clipped     = VK_TRUE;
    r                = vkCreateSwapchainKHR(dev->device, &info, nullptr, &w->swapchain);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateSwapchainKHR", r);
        return false;
    }
    w->extent  = extent;
    // The driver may make more images than were asked for, so the count is read back and the lists
    // below follow it, not `images`.
    uint32_t n = 0;
    vkGetSwapchainImagesKHR(dev->device, w->swapchain, &n, nullptr);
    std::vector<VkImage> list(n);
    vkGetSwapchainImagesKHR(dev->device, w->swapchain, &n, list.data());
    for (VkImage image : list) {
        // Every image is wrapped as a Texture with a single copy, so that an acquired picture is
        // handed out in the same type as other textures. Its place in w->images is the index that
        // vkAcquireNextImageKHR returns.
        auto t       = new Texture;
        t->device    = dev;
        t->format    = our_format(w->format.format);
        t->usage     = kTextureColorTarget;
        t->width     = extent.width;
        t->height    = extent.height;
        t->swapchain = true;
        auto copy    = new ImageCopy;
        copy->image  = image;
        // The swapchain owns the image and frees it when it is destroyed.
        copy->owned  = false;
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image            = image;
        view.viewType         = VK_IMAGE_VIEW_TYPE_2D;
        view.format           = w->format.format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCreateImageView(dev->device, &view, nullptr, &copy->view);
        t->copies.push_back(copy);
        t->current = copy;
        w->images.push_back(t);
        // One semaphore per image and not per frame slot: a present gives no sign of when it has
        // finished waiting on its semaphore, but once the same image is acquired again the
        // semaphore is free for reuse.
        VkSemaphore                 s = VK_NULL_HANDLE;
        const VkSemaphoreCreateInfo sinfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        vkCreateSemaphore(dev->device, &sinfo, nullptr, &s);
        w->present_ready.push_back(s);
    }
    w->stale = false;
    return true;
}

}  // namespace

// The pointer stays the property of dev->windows and is good until release_window erases the
// entry. Windows are held through unique_ptr, so claiming another one does not move it. A null
// device gives null, which the public calls below rely on.
Window* find_window(Device* dev, void* sdl_window) {
    if (dev == nullptr) {
        return nullptr;
    }
    for (auto& w : dev->windows) {
        if (w->sdl_window == sdl_window) {
            return w.get();
        }
    }
    return nullptr;
}

// The order matters: the GPU goes idle, then the swapchain goes, and the surface last, because
// Vulkan wants a surface to outlive its swapchains. The Window itself stays; release_window erases
// it, and claim_window uses this for one not yet in the list.
void destroy_window_objects(Device* dev, Window* w) {
    vkDeviceWaitIdle(dev->device);
    retire_finished(dev, false);
    forget_swapchain(dev, w);
    forget_slots(dev, w);
    for (VkSemaphore& s : w->acquired) {
        if (s != VK_NULL_HANDLE) {
            vkDestroySemaphore(dev->device, s, nullptr);
            s = VK_NULL_HANDLE;
        }
    }
    if (w->surface != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(dev->instance, w->surface, nullptr);
        w->surface = VK_NULL_HANDLE;
    }
}

// The Window joins dev->windows only at the end, so a failed claim leaves the device's list as it
// was, with the reason in dev->error on the early exits.
bool claim_window(Device* dev, void* window) {
    if (dev == nullptr || window == nullptr) {
        return false;
    }
    if (find_window(dev, window) != nullptr) {
        dev->error = "the window is claimed already";
        return false;
    }
    if (!dev->can_present) {
        dev->error = "the GPU cannot present to windows";
        return false;
    }
    auto* sdl = static_cast<SDL_Window*>(window);
    if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_VULKAN) == 0) {
        dev->error = "the window was not made for Vulkan";
        return false;
    }
    auto w        = std::make_unique<Window>();
    w->sdl_window = window;
    if (SDL_Vulkan_CreateSurface(sdl, dev->instance, &w->surface) != SDL_TRUE) {
        dev->error = std::string("no surface for the window: ") + SDL_GetError();
        return false;
    }
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(dev->physical, dev->queue_family, w->surface, &supported);
    uint32_t n = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(dev->physical, w->surface, &n, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(n);
    vkGetPhysicalDeviceSurfaceFormatsKHR(dev->physical, w->surface, &n, formats.data());
    bool found = false;
    // The frame is drawn in display values already, so the swapchain must not convert it again: UNORM only.
    for (VkFormat want : {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}) {
        for (const VkSurfaceFormatKHR& f : formats) {
            // The outer loop sets the preference and `found` keeps the first hit: a surface that
            // lists R8G8B8A8 before B8G8R8A8 still gets B8G8R8A8.
            if (!found && f.format == want && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
                w->format = f;
                found     = true;
            }
        }
    }
    if (!supported || !found) {
        dev->error = supported ? "the window offers no UNORM format" : "the GPU cannot present to the window";
        vkDestroySurfaceKHR(dev->instance, w->surface, nullptr);
        return false;
    }
    const VkSemaphoreCreateInfo sinfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    // These are signalled when a picture is acquired and are indexed by frame slot. They belong to
    // the window, not to the swapchain, so they live on when make_swapchain replaces it.
    for (VkSemaphore& s : w->acquired) {
        vkCreateSemaphore(dev->device, &sinfo, nullptr, &s);
    }
    bool zero = false;
    // A window with no area yet, such as one still minimised, is claimed all the same. It is
    // marked stale, and the first acquire that finds an area makes the swapchain.
    if (!make_swapchain(dev, w.get(), &zero) && !zero) {
        destroy_window_objects(dev, w.get());
        return false;
    }
    w->stale = zero;
    dev->windows.push_back(std::move(w));
    return true;
}

void release_window(Device* dev, void* window) {
    Window* w = find_window(dev, window);
    if (w == nullptr) {
        return;
    }
    destroy_window_objects(dev, w);
    // Erasing the entry deletes the Window and invalidates the iterator, so the loop must stop
    // there and w must not be used again.
    for (auto it = dev->windows.begin(); it != dev->windows.end(); ++it) {
        if (it->get() == w) {
            dev->windows.erase(it);
            break;
        }
    }
}

// Asks the surface afresh on every call, and compares after vk_mode, so what is tested is the mode
// that make_swapchain would request.
bool window_supports_present_mode(Device* dev, void* window, PresentMode mode) {
    Window* w = find_window(dev, window);
    if (w == nullptr) {
        return false;
    }
    uint32_t n = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(dev->physical, w->surface, &n, nullptr);
    std::vector<VkPresentModeKHR> modes(n);
    vkGetPhysicalDeviceSurfacePresentModesKHR(dev->physical, w->surface, &n, modes.data());
    for (VkPresentModeKHR m : modes) {
        if (m == vk_mode(mode)) {
            return true;
        }
    }
    return false;
}

// Nothing is rebuilt here: a changed mode only marks the window stale, and the next acquire
// remakes the swapchain with it. Setting the mode it already has costs no rebuild. The composition
// argument is ignored.
bool set_swapchain_parameters(Device* dev, void* window, SwapchainComposition, PresentMode mode) {
    Window* w = find_window(dev, window);
    if (w == nullptr || !window_supports_present_mode(dev, window, mode)) {
        if (dev != nullptr) {
            dev->error = "the window does not offer that present mode";
        }
        return false;
    }
    if (w->mode != mode) {
        w->mode  = mode;
        w->stale = true;
    }
    return true;
}

// At least 1, because acquire takes the frame number modulo this count; the upper bound limits the
// slot numbers that follow from it.
bool set_allowed_frames_in_flight(Device* dev, uint32_t frames) {
    if (dev == nullptr || frames < 1 || frames > kMaxFramesInFlight) {
        return false;
    }
    // A new count moves frames to other slots: frame 5 is slot 1 of 2 but slot 2 of 3. The old
    // fences would then guard the wrong slots, so the GPU is drained and all of them are dropped
    // before the count changes.
    vkDeviceWaitIdle(dev->device);
    retire_finished(dev, false);
    for (auto& w : dev->windows) {
        forget_slots(dev, w.get());
    }
    dev->frames_in_flight = frames;
    return true;
}

// Known from the claim on, even before a swapchain exists, because claim_window picks the format.
TextureFormat swapchain_texture_format(Device* dev, void* window) {
    Window* w = find_window(dev, window);
    return w != nullptr ? our_format(w->format.format) : TextureFormat::kInvalid;
}

namespace {

// There are three outcomes: true with a texture, true with a null texture when there is nothing to
// draw to this time (hidden, minimised, no area, or the slot still busy without `wait`), and false
// on an error. Callers must test the texture as well as the result.
bool acquire(CommandBuffer* cb, void* window, bool wait, Texture** texture, uint32_t* width,
             uint32_t* height) {
    *texture = nullptr;
    if (width != nullptr) {
        *width = 0;
    }
    if (height != nullptr) {
        *height = 0;
    }
    if (cb == nullptr || !cb->recording) {
        return false;
    }
    Device* dev = cb->device;
    Window* w   = find_window(dev, window);
    // A command buffer has room for one window, image index and frame slot, which
    // present_after_submit reads later, so a second acquire on it is refused.
    if (w == nullptr || cb->window != nullptr) {
        dev->error = w == nullptr ? "the window is not claimed" : "one swapchain texture per command buffer";
        return false;
    }
    const uint32_t flags = SDL_GetWindowFlags(static_cast<SDL_Window*>(window));
    if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
        return true;
    }
    int dw = 0, dh = 0;
    SDL_Vulkan_GetDrawableSize(static_cast<SDL_Window*>(window), &dw, &dh);
    if (dw <= 0 || dh <= 0) {
        return true;
    }
    bool zero = false;
    // Remade before acquiring when marked stale, never made, or when the drawable size no longer
    // matches.
    if ((w->stale || w->swapchain == VK_NULL_HANDLE || uint32_t(dw) != w->extent.width ||
         uint32_t(dh) != w->extent.height) &&
        !make_swapchain(dev, w, &zero)) {
        // No area counts as nothing to draw, so true; any other failure to make the swapchain
        // gives false.
        return zero;
    }
    // Slots are used in turn: with 2 frames in flight, frames 4, 5 and 6 get slots 0, 1 and 0.
    // Frame 6 must therefore wait for frame 4, whose acquire semaphore it is about to use again.
    const uint32_t slot = w->frame % dev->frames_in_flight;
    if (Fence* f = w->slot_fence[slot]; f != nullptr) {
        if (vkGetFenceStatus(dev->device, f->fence) != VK_SUCCESS) {
            if (!wait) {
                return true;
            }
            vkWaitForFences(dev->device, 1, &f->fence, VK_TRUE, UINT64_MAX);
        }
        // The frame is finished, so the slot gives up its reference and is empty until this
        // acquire fills it.
        release_fence_ref(dev, f);
        w->slot_fence[slot] = nullptr;
        retire_finished(dev, false);
    }
    uint32_t index = 0;
    VkResult r     = vkAcquireNextImageKHR(dev->device, w->swapchain, UINT64_MAX, w->acquired[slot],
                                           VK_NULL_HANDLE, &index);
    // Out of date means no picture was acquired and the semaphore was left alone, so it can serve
    // the second try. The slot number still holds too, as w->frame has not moved on.
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        if (!make_swapchain(dev, w, &zero)) {
            return zero;
        }
        r = vkAcquireNextImageKHR(dev->device, w->swapchain, UINT64_MAX, w->acquired[slot], VK_NULL_HANDLE,
                                  &index);
    }
    if (r == VK_SUBOPTIMAL_KHR) {
        // The picture was acquired and its semaphore will be signalled, so this frame must go on
        // and use it; the rebuild is left to the next acquire.
        w->stale = true;
    } else if (r != VK_SUCCESS) {
        fail(dev, "vkAcquireNextImageKHR", r);
        return false;
    }
    cb->window      = w;
    cb->image_index = index;
    cb->frame_slot  = slot;
    // The slot keeps its own reference, so the fence outlives the command buffer's use of it until
    // a later acquire or forget_slots lets it go.
    ++cb->fence->refs;
    w->slot_fence[slot] = cb->fence;
    ++w->frame;
    *texture = w->images[index];
    if (width != nullptr) {
        *width = w->extent.width;
    }
    if (height != nullptr) {
        *height = w->extent.height;
    }
    return true;
}

// Counts the whole call, including a swapchain rebuild and attempts that give no picture. With a
// null command buffer there is no device to charge the time to.
bool timed_acquire(CommandBuffer* cb, void* window, bool wait, Texture** texture, uint32_t* width,
                   uint32_t* height) {
    const uint64_t start = perf_counter();
    const bool     done  = acquire(cb, window, wait, texture, width, height);
    if (cb != nullptr) {
        cb->device->queue_times.acquire += perf_counter() - start;
    }
    return done;
}

}  // namespace

// Returns without a texture when the slot's earlier frame is still running, instead of waiting for
// its fence.
bool acquire_swapchain_texture(CommandBuffer* cb, void* window, Texture** texture, uint32_t* width,
                               uint32_t* height) {
    return timed_acquire(cb, window, false, texture, width, height);
}

bool wait_and_acquire_swapchain_texture(CommandBuffer* cb, void* window, Texture** texture, uint32_t* width,
                                        uint32_t* height) {
    return timed_acquire(cb, window, true, texture, width, height);
}

// Needs a command buffer that has acquired a picture, as cb->window is used unchecked, and comes
// after the submit that signals the image's present_ready semaphore, which the present waits on.
bool present_after_submit(CommandBuffer* cb) {
    Window*          w = cb->window;
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores    = &w->present_ready[cb->image_index];
    info.swapchainCount     = 1;
    info.pSwapchains        = &w->swapchain;
    info.pImageIndices      = &cb->image_index;
    const uint64_t start    = perf_counter();
    const VkResult r        = vkQueuePresentKHR(cb->device->queue, &info);
    cb->device->queue_times.present += perf_counter() - start;
    // Either result has the next acquire remake the swapchain. Suboptimal still counts as success
    // because the picture was queued for showing; out of date does not.
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
        w->stale = true;
    }
    return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
}

}  // namespace plat::gpu
