// Command buffers, fences, the uniform ring, per-draw bindings and the render, compute and copy passes.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/gpu/gpu_vulkan.h"

namespace plat::gpu {

namespace {

// Uniform data of a command buffer is packed into chunks of this size; a frame of the scene passes pushes
// some tens of kilobytes, so one chunk usually holds a frame.
constexpr uint32_t kUniformChunkSize = 1u << 20;
// Sets taken from one pool before allocate_set moves on to the next.
constexpr uint32_t kPoolSets         = 256;

// Makes a pool whose sets are given back together by a reset; without the free-descriptor-set flag
// Vulkan doesn't let single sets be freed. It holds 256 sets, 1,024 sampler descriptors and 1,536
// storage buffer descriptors, so it can run out of descriptors before it runs out of sets.
VkDescriptorPool make_pool(Device* dev) {
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kPoolSets * 4},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kPoolSets * 4 + kPoolSets * 2},  // the uniform slots among them
    };
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.maxSets          = kPoolSets;
    info.poolSizeCount    = 2;
    info.pPoolSizes       = sizes;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (vkCreateDescriptorPool(dev->device, &info, nullptr, &pool) != VK_SUCCESS) {
        return VK_NULL_HANDLE;
    }
    return pool;
}

// Takes one set from the command buffer's current pool. pool_index walks the list of pools: when
// one refuses, the next is tried, and at the end of the list a new one is made. Null comes back
// only when a pool can't be created. recycle resets the pools and puts pool_index back to 0, so a
// reused command buffer goes through the same pools again.
VkDescriptorSet allocate_set(CommandBuffer* cb, VkDescriptorSetLayout layout) {
    Device* dev = cb->device;
    while (true) {
        if (cb->pool_index == cb->pools.size()) {
            VkDescriptorPool pool = make_pool(dev);
            if (pool == VK_NULL_HANDLE) {
                return VK_NULL_HANDLE;
            }
            cb->pools.push_back(pool);
        }
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool     = cb->pools[cb->pool_index];
        info.descriptorSetCount = 1;
        info.pSetLayouts        = &layout;
        VkDescriptorSet set     = VK_NULL_HANDLE;
        if (vkAllocateDescriptorSets(dev->device, &info, &set) == VK_SUCCESS) {
            return set;
        }
        // A failed allocation is taken as a full pool; the next turn finds a later pool or makes
        // one.
        ++cb->pool_index;
    }
}

// The prologue is a second Vulkan command buffer that runs ahead of main. It is begun at first
// use, so submit_and_acquire_fence can leave it out when nothing needed it.
void begin_prologue(CommandBuffer* cb) {
    if (!cb->prologue_used) {
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cb->prologue, &begin);
        cb->prologue_used = true;
    }
}

// The stages cover all commands, so a caller needn't know what touched the image before or will
// touch it next. An undefined old layout lets the driver throw the texels away.
void layout_barrier(VkCommandBuffer vk, VkImage image, VkImageLayout from, VkImageLayout to) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask       = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask       = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout           = from;
    b.newLayout           = to;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image               = image;
    b.subresourceRange    = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(vk, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &b);
}

// A sampled copy that was never written is moved to its reading layout ahead of this command buffer.
bool ready_for_sampling(CommandBuffer* cb, Texture* t, ImageCopy* copy) {
    // The barrier goes into the prologue because bind_set may call this inside a render pass,
    // where main can't take a layout change. An undefined layout means no recorded command has
    // written the copy yet, so moving the barrier ahead of main can't overtake a write.
    if (copy->layout == VK_IMAGE_LAYOUT_UNDEFINED) {
        begin_prologue(cb);
        layout_barrier(cb->prologue, copy->image, VK_IMAGE_LAYOUT_UNDEFINED, resting_layout(t));
        copy->layout = resting_layout(t);
    }
    // False for a texture whose resting layout isn't the sampled one, and also for the render
    // target of the open pass, which keeps its attachment layout until end_render_pass.
    return copy->layout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

// stage is 0 for vertex, 1 for fragment and 2 for compute; an index past the last slot gives null.
UniformRef* uniform_slot(CommandBuffer* cb, uint32_t stage, uint32_t slot) {
    return slot < kMaxUniformSlots ? &cb->uniforms[stage][slot] : nullptr;
}

// Copies one block into the command buffer's newest chunk and points the slot at the copy. The
// offset is rounded up to the device's alignment and the length to 16 bytes. With an alignment of
// 64 and 80 bytes used, a block of 20 bytes takes 32 bytes at offset 128, and used becomes 160.
void push_uniform(CommandBuffer* cb, uint32_t stage, uint32_t slot, const void* data, uint32_t size) {
    UniformRef* ref = uniform_slot(cb, stage, slot);
    if (cb == nullptr || ref == nullptr || size == 0 || size > kMaxUniformSize) {
        if (cb != nullptr) {
            cb->device->error = "a uniform block outside the 4 slots of up to 4,096 bytes";
        }
        return;
    }
    Device*        dev   = cb->device;
    const uint32_t align = static_cast<uint32_t>(dev->props.limits.minStorageBufferOffsetAlignment);
    const uint32_t room  = (size + 15) / 16 * 16;
    UniformChunk*  chunk = cb->uniform_chunks.empty() ? nullptr : &cb->uniform_chunks.back();
    uint32_t       at    = chunk ? (chunk->used + align - 1) / align * align : 0;
    // A block isn't split: when the rest of the chunk is too small it stays unused. Chunks given
    // back by finished command buffers are taken before new memory is made.
    if (chunk == nullptr || at + room > kUniformChunkSize) {
        UniformChunk fresh;
        if (!dev->free_chunks.empty()) {
            fresh = dev->free_chunks.back();
            dev->free_chunks.pop_back();
        } else {
            fresh.copy =
                make_buffer_copy(dev, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, kUniformChunkSize, true, false);
            if (fresh.copy == nullptr) {
                return;
            }
        }
        // A chunk from the free list still carries the fill level of its last use.
        fresh.used = 0;
        cb->uniform_chunks.push_back(fresh);
        chunk = &cb->uniform_chunks.back();
        at    = 0;
    }
    uint8_t* base = chunk->copy->memory.mapped();
    std::memcpy(base + at, data, size);
    // The descriptor covers the rounded length, so the padding is cleared to keep a reused chunk's
    // old bytes from the shader.
    std::memset(base + at + size, 0, room - size);
    // A later push gets a new range instead of overwriting this one, so draws already recorded
    // keep the values they were bound with.
    chunk->used       = at + room;
    *ref              = UniformRef{chunk->copy->buffer, at, room};
    // The bound sets still name the old range, so they must be written again before the next draw
    // or dispatch. Both passes are marked, whichever stage was pushed.
    cb->render.dirty  = true;
    cb->compute.dirty = true;
}

// Collects the descriptor writes for one set. Each write points at an element of images or
// buffers, so those vectors mustn't reallocate while they fill; the constructor reserves room from
// the slot limits for that. The writer has to live until vkUpdateDescriptorSets has read it.
struct SetWriter {
    std::vector<VkDescriptorImageInfo>  images;
    std::vector<VkDescriptorBufferInfo> buffers;
    std::vector<VkWriteDescriptorSet>   writes;
    SetWriter() {
        images.reserve(kMaxSamplerSlots);
        buffers.reserve(kMaxStorageSlots * 2 + kMaxUniformSlots);
    }
    void add_image(VkDescriptorSet set, uint32_t binding, VkImageView view, VkSampler sampler) {
        images.push_back({sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet          = set;
        w.dstBinding      = binding;
        w.descriptorCount = 1;
        w.descriptorType  = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo      = &images.back();
        writes.push_back(w);
    }
    void add_buffer(VkDescriptorSet set, uint32_t binding, VkDescriptorType type, VkBuffer buffer,
                    VkDeviceSize offset, VkDeviceSize range) {
        buffers.push_back({buffer, offset, range});
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet          = set;
        w.dstBinding      = binding;
        w.descriptorCount = 1;
        w.descriptorType  = type;
        w.pBufferInfo     = &buffers.back();
        writes.push_back(w);
    }
};

// Writes and binds one set: its samplers, then its storage buffers, then its uniform slots of one stage.
bool bind_set(CommandBuffer* cb, VkPipelineBindPoint point, const PipelineLayout& layout, uint32_t index,
              const TextureSamplerBinding* samplers, BufferCopy* const* storage, uint32_t uniform_stage) {
    // samplers and storage may be null only when this shape has none of that kind, as the loops
    // below index them directly.
    const SetShape& shape = layout.shapes[index];
    if (shape.total() == 0) {
        return true;
    }
    Device*         dev = cb->device;
    // Takes a new set on each call, because a set that recorded commands use mustn't be rewritten
    // before they have run.
    VkDescriptorSet set = allocate_set(cb, layout.sets[index]);
    if (set == VK_NULL_HANDLE) {
        dev->error = "no descriptor sets left";
        return false;
    }
    SetWriter w;
    // One counter runs on across the kinds: with two samplers and one storage buffer, and no
    // storage textures, the first uniform slot is binding 3.
    uint32_t  binding = 0;
    for (uint32_t i = 0; i < shape.samplers; ++i, ++binding) {
        const TextureSamplerBinding& b = samplers[i];
        if (b.texture == nullptr || b.sampler == nullptr) {
            dev->error = "a draw with a sampler slot left empty";
            return false;
        }
        ImageCopy* copy = b.texture->current;
        // Holds the copy for this command buffer, so that it outlives the commands that read it
        // through the set.
        use_image(cb, copy);
        if (!ready_for_sampling(cb, b.texture, copy)) {
            dev->error = "a texture without sampler use bound to a sampler";
            return false;
        }
        w.add_image(set, binding, copy->view, b.sampler->sampler);
    }
    binding += shape.storage_textures;
    for (uint32_t i = 0; i < shape.storage_buffers; ++i, ++binding) {
        if (storage[i] == nullptr) {
            dev->error = "a draw with a storage slot left empty";
            return false;
        }
        use_buffer(cb, storage[i]);
        w.add_buffer(set, binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, storage[i]->buffer, 0, VK_WHOLE_SIZE);
    }
    for (uint32_t i = 0; i < shape.uniform_buffers; ++i, ++binding) {
        // A reference to the slot itself, so the range that push_uniform stores for an empty slot
        // is the one written below.
        UniformRef& u = cb->uniforms[uniform_stage][i];
        if (u.buffer == VK_NULL_HANDLE) {
            // A slot the caller never pushed reads zeros rather than a stale or missing buffer.
            static const uint8_t zeros[kMaxUniformSize] = {};
            push_uniform(cb, uniform_stage, i, zeros, kMaxUniformSize);
        }
        w.add_buffer(set, binding, kUniformDescriptor, u.buffer, u.offset, u.size);
    }
    vkUpdateDescriptorSets(dev->device, static_cast<uint32_t>(w.writes.size()), w.writes.data(), 0, nullptr);
    vkCmdBindDescriptorSets(cb->main, point, layout.layout, index, 1, &set, 0, nullptr);
    return true;
}

// Takes back what a command buffer gathered and puts it on the free list. It may run only when the
// GPU has finished with the buffer or never received it, since the copies are dropped, the uniform
// chunks go back to the device and the descriptor sets vanish at once.
void recycle(Device* dev, CommandBuffer* cb) {
    for (ImageCopy* c : cb->images) {
        drop_image(dev, c);
    }
    for (BufferCopy* c : cb->buffers) {
        drop_buffer(dev, c);
    }
    cb->images.clear();
    cb->buffers.clear();
    for (UniformChunk& c : cb->uniform_chunks) {
        dev->free_chunks.push_back(c);
    }
    cb->uniform_chunks.clear();
    for (VkDescriptorPool p : cb->pools) {
        vkResetDescriptorPool(dev->device, p, 0);
    }
    cb->pool_index = 0;
    vkResetCommandBuffer(cb->main, 0);
    vkResetCommandBuffer(cb->prologue, 0);
    cb->prologue_used = false;
    // Drops only the command buffer's own reference; a fence handed out by
    // submit_and_acquire_fence stays until release_fence.
    release_fence_ref(dev, cb->fence);
    cb->fence     = nullptr;
    cb->recording = false;
    cb->window    = nullptr;
    dev->free_commands.push_back(cb);
}

}  // namespace

// --- shared helpers -------------------------------------------------------------------------------------

void full_barrier(VkCommandBuffer vk) {
    // Makes earlier writes visible to all later commands and to the CPU. The host stage and host
    // read access are there for downloads: a signalled fence alone doesn't make GPU writes visible
    // through mapped memory.
    VkMemoryBarrier m{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    m.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    m.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT | VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(vk, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &m, 0,
                         nullptr, 0, nullptr);
}

// Records the layout change in main and updates copy->layout right away, while recording. The
// tracked layout therefore matches the GPU's only if command buffers run in the order they were
// recorded. discard names the old layout as undefined, so use it only when the old texels aren't
// needed.
void transition(CommandBuffer* cb, ImageCopy* copy, VkImageLayout to, bool discard) {
    const VkImageLayout from = discard ? VK_IMAGE_LAYOUT_UNDEFINED : copy->layout;
    layout_barrier(cb->main, copy->image, from, to);
    copy->layout = to;
}

// Lists a copy once per command buffer, however often it is used. Each acquire takes a new serial,
// so an equal last_command shows that the copy is already counted. The one entry here is matched
// by one drop_image in recycle.
void use_image(CommandBuffer* cb, ImageCopy* copy) {
    if (copy->last_command != cb->serial) {
        copy->last_command = cb->serial;
        ++copy->users;
        cb->images.push_back(copy);
    }
}

// The same count for buffers, matched by drop_buffer in recycle.
void use_buffer(CommandBuffer* cb, BufferCopy* copy) {
    if (copy->last_command != cb->serial) {
        copy->last_command = cb->serial;
        ++copy->users;
        cb->buffers.push_back(copy);
    }
}

// The last reference destroys the fence. The command buffer and a caller of
// submit_and_acquire_fence each hold one, so either may let go first.
void release_fence_ref(Device* dev, Fence* f) {
    if (f != nullptr && --f->refs == 0) {
        vkDestroyFence(dev->device, f->fence, nullptr);
        delete f;
    }
}

// Recycles submitted command buffers whose fences have signalled. With wait it blocks on each
// unfinished one in turn. An entry whose fence reports an error stays in the list and is passed
// over.
void retire_finished(Device* dev, bool wait) {
    for (size_t i = 0; i < dev->in_flight.size();) {
        CommandBuffer* cb = dev->in_flight[i];
        VkResult       r  = vkGetFenceStatus(dev->device, cb->fence->fence);
        if (r == VK_NOT_READY && wait) {
            r = vkWaitForFences(dev->device, 1, &cb->fence->fence, VK_TRUE, UINT64_MAX);
        }
        if (r != VK_SUCCESS) {
            // The index moves only past entries that stay, because an erase slides the next entry
            // into place i.
            ++i;
            continue;
        }
        cb->fence->signalled = true;
        dev->in_flight.erase(dev->in_flight.begin() + static_cast<std::ptrdiff_t>(i));
        recycle(dev, cb);
    }
}

// --- command buffers ------------------------------------------------------------------------------------

CommandBuffer* acquire_command_buffer(Device* dev) {
    if (dev == nullptr) {
        return nullptr;
    }
    // Comes first, so that command buffers which have just finished can be reused below.
    retire_finished(dev, false);
    CommandBuffer* cb = nullptr;
    if (!dev->free_commands.empty()) {
        cb = dev->free_commands.back();
        dev->free_commands.pop_back();
    } else {
        cb         = new CommandBuffer;
        cb->device = dev;
        VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        info.commandPool        = dev->command_pool;
        info.level              = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        info.commandBufferCount = 2;
        VkCommandBuffer two[2]  = {};
        const VkResult  r       = vkAllocateCommandBuffers(dev->device, &info, two);
        if (r != VK_SUCCESS) {
            fail(dev, "vkAllocateCommandBuffers", r);
            delete cb;
            return nullptr;
        }
        // The pair stays with this object through recycle, so a reused command buffer needs no new
        // allocation.
        cb->prologue = two[0];
        cb->main     = two[1];
    }
    // Each acquire gets a new fence, as a caller may still hold the one from the previous use.
    auto                    fence = new Fence;
    const VkFenceCreateInfo finfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(dev->device, &finfo, nullptr, &fence->fence) != VK_SUCCESS) {
        delete fence;
        dev->free_commands.push_back(cb);
        dev->error = "no fence for a command buffer";
        return nullptr;
    }
    cb->fence  = fence;
    cb->serial = dev->next_serial++;
    // The old ranges lie in chunks that went back to the device and may now belong to another
    // command buffer. An emptied slot makes bind_set push zeros instead.
    for (auto& stage : cb->uniforms) {
        for (UniformRef& u : stage) {
            u = UniformRef{};
        }
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cb->main, &begin);
    cb->recording = true;
    cb->in_pass   = false;
    return cb;
}

Fence* submit_and_acquire_fence(CommandBuffer* cb) {
    // Refuses a buffer that was already submitted or still has a pass open.
    if (cb == nullptr || !cb->recording || cb->in_pass) {
        return nullptr;
    }
    Device* dev = cb->device;
    if (cb->window != nullptr) {
        Texture*   t    = cb->window->images[cb->image_index];
        ImageCopy* copy = t->current;
        // Vulkan presents an image only from its present layout. If the layout is still undefined
        // there is no picture to keep, so the transition may discard.
        if (copy->layout != VK_IMAGE_LAYOUT_PRESENT_SRC_KHR) {
            transition(cb, copy, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, copy->layout == VK_IMAGE_LAYOUT_UNDEFINED);
        }
    }
    vkEndCommandBuffer(cb->main);
    VkCommandBuffer list[2];
    uint32_t        n = 0;
    // The prologue goes first in the list, so its layout changes come before the commands in main
    // that rely on them.
    if (cb->prologue_used) {
        vkEndCommandBuffer(cb->prologue);
        list[n++] = cb->prologue;
    }
    list[n++] = cb->main;
    VkSubmitInfo         submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    submit.commandBufferCount       = n;
    submit.pCommandBuffers          = list;
    // The work waits until the acquired image is ready and then signals that it may be presented.
    // The second semaphore is picked by image rather than by frame slot, because a present may
    // hold it until that image is acquired again.
    if (cb->window != nullptr) {
        submit.waitSemaphoreCount   = 1;
        submit.pWaitSemaphores      = &cb->window->acquired[cb->frame_slot];
        submit.pWaitDstStageMask    = &wait_stage;
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores    = &cb->window->present_ready[cb->image_index];
    }
    const uint64_t submit_start = perf_counter();
    const VkResult r            = vkQueueSubmit(dev->queue, 1, &submit, cb->fence->fence);
    dev->queue_times.submit += perf_counter() - submit_start;
    // Cleared even when the submit failed, so that neither submit nor cancel takes this buffer a
    // second time.
    cb->recording = false;
    if (r != VK_SUCCESS) {
        fail(dev, "vkQueueSubmit", r);
        // A refused submit never signals the fence, so retire_finished couldn't retire this
        // buffer; it is recycled here once the queue is idle.
        vkQueueWaitIdle(dev->queue);
        recycle(dev, cb);
        return nullptr;
    }
    // From here on retire_finished brings the buffer back to the free list.
    dev->in_flight.push_back(cb);
    if (cb->window != nullptr && !present_after_submit(cb)) {
        // The frame ran; only its present was refused (the window went away or changed), which the next
        // acquire mends by remaking the swapchain.
    }
    // The caller's own reference keeps the fence alive after recycle drops the command buffer's.
    ++cb->fence->refs;
    return cb->fence;
}

// Gives the caller's reference back at once; the command buffer's own still serves
// retire_finished.
bool submit(CommandBuffer* cb) {
    Fence* f = submit_and_acquire_fence(cb);
    if (f == nullptr) {
        return false;
    }
    release_fence_ref(cb->device, f);
    return true;
}

void cancel(CommandBuffer* cb) {
    if (cb == nullptr || !cb->recording) {
        return;
    }
    if (cb->window != nullptr) {
        // An acquired swapchain image can only go back through a present, and its frame slot waits for
        // this buffer's fence: the work is submitted instead of dropped, so that nothing waits forever.
        submit(cb);
        return;
    }
    vkEndCommandBuffer(cb->main);
    if (cb->prologue_used) {
        vkEndCommandBuffer(cb->prologue);
    }
    // Nothing was submitted, so there is no fence to wait for.
    recycle(cb->device, cb);
}

// Blocks without a time limit until all the fences have signalled, or any one of them when
// wait_all is false. Null entries are left out, and a count of 0 succeeds at once on a valid
// device.
bool wait_for_fences(Device* dev, bool wait_all, Fence* const* fences, uint32_t count) {
    if (dev == nullptr || count == 0) {
        return dev != nullptr;
    }
    std::vector<VkFence> list;
    for (uint32_t i = 0; i < count; ++i) {
        if (fences[i] != nullptr) {
            list.push_back(fences[i]->fence);
        }
    }
    const VkResult r = vkWaitForFences(dev->device, static_cast<uint32_t>(list.size()), list.data(),
                                       wait_all ? VK_TRUE : VK_FALSE, UINT64_MAX);
    // Recycles finished command buffers now rather than at the next acquire, which lets go of the
    // copies and chunks they held.
    retire_finished(dev, false);
    return r == VK_SUCCESS;
}

// Reading resets the totals, so two readers would split the counts between them.
QueueTimes take_queue_times(Device* dev) {
    if (dev == nullptr) {
        return {};
    }
    const QueueTimes times = dev->queue_times;
    dev->queue_times       = {};
    return times;
}

// Asks without waiting. A driver error reads as false, just like a fence that is still pending.
bool query_fence(Device* dev, Fence* f) {
    return dev != nullptr && f != nullptr && vkGetFenceStatus(dev->device, f->fence) == VK_SUCCESS;
}

void release_fence(Device* dev, Fence* f) {
    if (dev != nullptr) {
        release_fence_ref(dev, f);
    }
}

void push_vertex_uniform_data(CommandBuffer* cb, uint32_t slot, const void* data, uint32_t size) {
    push_uniform(cb, 0, slot, data, size);
}

void push_fragment_uniform_data(CommandBuffer* cb, uint32_t slot, const void* data, uint32_t size) {
    push_uniform(cb, 1, slot, data, size);
}

void push_compute_uniform_data(CommandBuffer* cb, uint32_t slot, const void* data, uint32_t size) {
    push_uniform(cb, 2, slot, data, size);
}

// --- render passes --------------------------------------------------------------------------------------

RenderPass* begin_render_pass(CommandBuffer* cb, const ColorTargetInfo& target) {
    if (cb == nullptr || cb->in_pass || target.texture == nullptr) {
        return nullptr;
    }
    Texture* t = target.texture;
    if ((t->usage & kTextureColorTarget) == 0) {
        cb->device->error = "a render pass on a texture that is no colour target";
        return nullptr;
    }
    // The pass must hold and draw to the copy returned here, which may differ from the one the
    // texture had before.
    ImageCopy* copy = cycle_texture(t, target.cycle);
    use_image(cb, copy);
    // Unless the old picture is loaded, the transition may drop it. The layout change has to be
    // recorded before vkCmdBeginRendering, since it isn't allowed once rendering is open.
    transition(cb, copy, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, target.load_op != LoadOp::kLoad);
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView   = copy->view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.loadOp      = target.load_op == LoadOp::kLoad    ? VK_ATTACHMENT_LOAD_OP_LOAD
                        : target.load_op == LoadOp::kClear ? VK_ATTACHMENT_LOAD_OP_CLEAR
                                                           : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color.storeOp =
        target.store_op == StoreOp::kStore ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    std::memcpy(color.clearValue.color.float32, target.clear, sizeof target.clear);
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea           = {{0, 0}, {t->width, t->height}};
    info.layerCount           = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments    = &color;
    vkCmdBeginRendering(cb->main, &info);
    // Forgets the bindings of the previous pass. Pushed uniforms live in the command buffer and
    // carry over.
    cb->render                = RenderPass{};
    cb->render.owner          = cb;
    cb->render.target         = copy;
    cb->render.target_texture = t;
    cb->in_pass               = true;
    // Vulkan gives dynamic viewports and scissors no default, so the whole target is set for
    // callers that set neither. Both calls go through cb->render.owner, which must be filled in by
    // now.
    set_viewport(&cb->render, Viewport{0, 0, float(t->width), float(t->height), 0, 1});
    set_scissor(&cb->render, Rect{0, 0, int32_t(t->width), int32_t(t->height)});
    return &cb->render;
}

void bind_graphics_pipeline(RenderPass* pass, GraphicsPipeline* pipeline) {
    if (pass != nullptr && pipeline != nullptr) {
        vkCmdBindPipeline(pass->owner->main, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
        pass->pipeline = pipeline;
        // Another pipeline may have other set layouts, so the next draw writes its sets again.
        pass->dirty    = true;
    }
}

// An 800 by 600 viewport at 0, 0 is passed as y 600 with height -600, so clip y 1 lands on row 0
// and clip y -1 on row 600.
void set_viewport(RenderPass* pass, const Viewport& v) {
    if (pass != nullptr) {
        // Flipped, so that clip-space y points up as the program's shaders were written for; pixel rows still
        // count from the top.
        const VkViewport vp{v.x, v.y + v.h, v.w, -v.h, v.min_depth, v.max_depth};
        vkCmdSetViewport(pass->owner->main, 0, 1, &vp);
    }
}

void set_scissor(RenderPass* pass, const Rect& r) {
    if (pass != nullptr) {
        const VkRect2D rect{{r.x > 0 ? r.x : 0, r.y > 0 ? r.y : 0},
                            {uint32_t(r.w > 0 ? r.w : 0), uint32_t(r.h > 0 ? r.h : 0)}};
        vkCmdSetScissor(pass->owner->main, 0, 1, &rect);
    }
}

namespace {

// Entries past the last slot are ignored: with first 14 and n 4, only slots 14 and 15 are set.
void put_samplers(TextureSamplerBinding* slots, uint32_t first, const TextureSamplerBinding* b, uint32_t n) {
    for (uint32_t i = 0; i < n && first + i < kMaxSamplerSlots; ++i) {
        slots[first + i] = b[i];
    }
}

// The same cut-off at 8 slots: first 6 with n 3 sets slots 6 and 7.
void put_buffers(Buffer** slots, uint32_t first, Buffer* const* b, uint32_t n) {
    for (uint32_t i = 0; i < n && first + i < kMaxStorageSlots; ++i) {
        slots[first + i] = b[i];
    }
}

// Looks up the current copies when a draw or dispatch needs them, not when the buffers are bound.
// It fills all entries of out, which must have room for kMaxStorageSlots. An empty slot becomes
// null, which bind_set refuses only if the pipeline's layout uses that slot.
BufferCopy* const* current_copies(Buffer* const* buffers, BufferCopy** out) {
    for (uint32_t i = 0; i < kMaxStorageSlots; ++i) {
        out[i] = buffers[i] != nullptr ? buffers[i]->current : nullptr;
    }
    return out;
}

}  // namespace

// Binding only stores the slots. The descriptor sets are written at the next draw, so several bind
// calls in a row cost one update.
void bind_vertex_samplers(RenderPass* pass, uint32_t first, const TextureSamplerBinding* b, uint32_t n) {
    if (pass != nullptr) {
        put_samplers(pass->vertex_samplers, first, b, n);
        pass->dirty = true;
    }
}

void bind_fragment_samplers(RenderPass* pass, uint32_t first, const TextureSamplerBinding* b, uint32_t n) {
    if (pass != nullptr) {
        put_samplers(pass->fragment_samplers, first, b, n);
        pass->dirty = true;
    }
}

void bind_vertex_storage_buffers(RenderPass* pass, uint32_t first, Buffer* const* b, uint32_t n) {
    if (pass != nullptr) {
        put_buffers(pass->vertex_storage, first, b, n);
        pass->dirty = true;
    }
}

void bind_fragment_storage_buffers(RenderPass* pass, uint32_t first, Buffer* const* b, uint32_t n) {
    if (pass != nullptr) {
        put_buffers(pass->fragment_storage, first, b, n);
        pass->dirty = true;
    }
}

void draw_primitives(RenderPass* pass, uint32_t vertices, uint32_t instances, uint32_t first_vertex,
                     uint32_t first_instance) {
    if (pass == nullptr || pass->pipeline == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    // Draws that follow without a change of pipeline, binding or uniform reuse the sets already
    // bound.
    if (pass->dirty) {
        const PipelineLayout&     l = pass->pipeline->layout;
        BufferCopy*               vs[kMaxStorageSlots];
        BufferCopy*               fs[kMaxStorageSlots];
        const VkPipelineBindPoint g = VK_PIPELINE_BIND_POINT_GRAPHICS;
        // Sets 0 and 2 carry samplers and storage buffers, sets 1 and 3 the uniforms; the last
        // argument is the uniform stage, 0 for vertex and 1 for fragment. If one set fails the
        // draw is skipped and dirty stays set, so the next draw tries again.
        if (!bind_set(cb, g, l, 0, pass->vertex_samplers, current_copies(pass->vertex_storage, vs), 0) ||
            !bind_set(cb, g, l, 1, nullptr, nullptr, 0) ||
            !bind_set(cb, g, l, 2, pass->fragment_samplers, current_copies(pass->fragment_storage, fs), 1) ||
            !bind_set(cb, g, l, 3, nullptr, nullptr, 1)) {
            return;
        }
        // Has to come after the bind_set calls, because filling an empty uniform slot there goes
        // through push_uniform, which sets dirty again.
        pass->dirty = false;
    }
    vkCmdDraw(cb->main, vertices, instances, first_vertex, first_instance);
    ++cb->device->queue_times.draws;
}

void end_render_pass(RenderPass* pass) {
    if (pass == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    // Rendering is closed first, as the layout change that follows isn't allowed inside it. The
    // target then returns to its resting layout, where a later bind_set expects to find a sampled
    // texture.
    vkCmdEndRendering(cb->main);
    transition(cb, pass->target, resting_layout(pass->target_texture), false);
    full_barrier(cb->main);
    cb->in_pass = false;
}

// --- compute passes -------------------------------------------------------------------------------------

ComputePass* begin_compute_pass(CommandBuffer* cb, const StorageBufferWrite* writes, uint32_t n) {
    if (cb == nullptr || cb->in_pass || n > kMaxStorageSlots) {
        return nullptr;
    }
    cb->compute       = ComputePass{};
    cb->compute.owner = cb;
    for (uint32_t i = 0; i < n; ++i) {
        Buffer* b = writes[i].buffer;
        if (b == nullptr) {
            cb->device->error = "a compute pass with an empty read-write slot";
            return nullptr;
        }
        // With cycle the buffer may move to another copy here. Read-only bindings are looked up
        // later, at the dispatch, so binding the same buffer there gives the new copy and not the
        // former contents.
        BufferCopy* copy =
            cycle_buffer(cb->device, b->copies, b->current, writes[i].cycle, false, false,
                         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                             VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                         b->size);
        use_buffer(cb, copy);
        cb->compute.readwrite[i] = copy;
    }
    cb->compute.readwrite_count = n;
    // Set only once the slots have passed, so a refused pass leaves the command buffer free for
    // another.
    cb->in_pass                 = true;
    return &cb->compute;
}

void bind_compute_pipeline(ComputePass* pass, ComputePipeline* pipeline) {
    if (pass != nullptr && pipeline != nullptr) {
        vkCmdBindPipeline(pass->owner->main, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->pipeline);
        pass->pipeline = pipeline;
        pass->dirty    = true;
    }
}

void bind_compute_samplers(ComputePass* pass, uint32_t first, const TextureSamplerBinding* b, uint32_t n) {
    if (pass != nullptr) {
        put_samplers(pass->samplers, first, b, n);
        pass->dirty = true;
    }
}

void bind_compute_storage_buffers(ComputePass* pass, uint32_t first, Buffer* const* b, uint32_t n) {
    if (pass != nullptr) {
        put_buffers(pass->readonly, first, b, n);
        pass->dirty = true;
    }
}

// x, y and z count workgroups, not invocations: with a local size of 8, an x of 4 runs 32
// invocations across.
void dispatch(ComputePass* pass, uint32_t x, uint32_t y, uint32_t z) {
    if (pass == nullptr || pass->pipeline == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    if (pass->dirty) {
        const PipelineLayout&     l = pass->pipeline->layout;
        BufferCopy*               ro[kMaxStorageSlots];
        const VkPipelineBindPoint c = VK_PIPELINE_BIND_POINT_COMPUTE;
        // Set 0 holds samplers and read-only buffers, set 1 the read-write copies chosen when the
        // pass began, and set 2 the uniforms. The final 2 is the compute uniform stage.
        if (!bind_set(cb, c, l, 0, pass->samplers, current_copies(pass->readonly, ro), 2) ||
            !bind_set(cb, c, l, 1, nullptr, pass->readwrite, 2) ||
            !bind_set(cb, c, l, 2, nullptr, nullptr, 2)) {
            return;
        }
        // Cleared last for the same reason as in draw_primitives.
        pass->dirty = false;
    }
    vkCmdDispatch(cb->main, x, y, z);
    ++cb->device->queue_times.dispatches;
    // Lets the next dispatch read what this one wrote. It also closes the pass, which is why
    // end_compute_pass records no barrier.
    full_barrier(cb->main);
}

void end_compute_pass(ComputePass* pass) {
    if (pass != nullptr) {
        pass->owner->in_pass = false;
    }
}

// --- copy passes ----------------------------------------------------------------------------------------

CopyPass* begin_copy_pass(CommandBuffer* cb) {
    if (cb == nullptr || cb->in_pass) {
        return nullptr;
    }
    // Nothing is recorded in Vulkan here; in_pass keeps passes from nesting and the buffer from
    // being submitted halfway.
    cb->copy.owner = cb;
    cb->in_pass    = true;
    return &cb->copy;
}

namespace {

// Serves both directions: the first argument is the buffer side and the second the texture side,
// so downloads pass their destination first. Vulkan also reads a row length or image height of 0
// as tightly packed, so the values go through unchanged.
VkBufferImageCopy image_copy(const TextureTransferInfo& t, const TextureRegion& r) {
    VkBufferImageCopy c{};
    c.bufferOffset      = t.offset;
    c.bufferRowLength   = t.pixels_per_row;
    c.bufferImageHeight = t.rows_per_layer;
    c.imageSubresource  = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageOffset       = {int32_t(r.x), int32_t(r.y), 0};
    c.imageExtent       = {r.w, r.h, 1};
    return c;
}

// Refuses empty regions as well as those past an edge: a texture 256 wide takes x 200 with w 56,
// but not with w 57. Callers simply return, so the device's error text is the only trace of a
// dropped copy.
bool region_fits(Device* dev, const TextureRegion& r) {
    if (r.texture == nullptr || r.w == 0 || r.h == 0 || r.x + r.w > r.texture->width ||
        r.y + r.h > r.texture->height) {
        dev->error = "a texture region outside its texture";
        return false;
    }
    return true;
}

}  // namespace

void upload_to_texture(CopyPass* pass, const TextureTransferInfo& src, const TextureRegion& dst, bool cycle) {
    if (pass == nullptr || src.transfer == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    if (!region_fits(cb->device, dst)) {
        return;
    }
    BufferCopy* from = src.transfer->current;
    // Holds the transfer copy until the GPU has read it, so that mapping with cycle in the
    // meantime can tell it is busy.
    use_buffer(cb, from);
    ImageCopy* to = cycle_texture(dst.texture, cycle);
    use_image(cb, to);
    // An upload over the whole texture lets the transition drop the old texels. A partial one must
    // keep them, unless the copy is still undefined and has none.
    const bool whole =
        dst.x == 0 && dst.y == 0 && dst.w == dst.texture->width && dst.h == dst.texture->height;
    transition(cb, to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
               whole || to->layout == VK_IMAGE_LAYOUT_UNDEFINED);
    const VkBufferImageCopy c = image_copy(src, dst);
    vkCmdCopyBufferToImage(cb->main, from->buffer, to->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
    // Returning to the resting layout here lets later draws sample the texture without a barrier
    // inside their render pass.
    transition(cb, to, resting_layout(dst.texture), false);
    full_barrier(cb->main);
}

void upload_to_buffer(CopyPass* pass, const TransferBufferLocation& src, const BufferRegion& dst,
                      bool cycle) {
    if (pass == nullptr || src.transfer == nullptr || dst.buffer == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    if (dst.size == 0 || dst.offset + dst.size > dst.buffer->size ||
        src.offset + dst.size > src.transfer->size) {
        cb->device->error = "a buffer upload outside its buffers";
        return;
    }
    BufferCopy* from = src.transfer->current;
    use_buffer(cb, from);
    Buffer*     b  = dst.buffer;
    // The usage flags match those in begin_compute_pass, so a copy made by either call serves both
    // uploads and shader access.
    BufferCopy* to = cycle_buffer(cb->device, b->copies, b->current, cycle, false, false,
                                  VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                                      VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                  b->size);
    use_buffer(cb, to);
    const VkBufferCopy c{src.offset, dst.offset, dst.size};
    vkCmdCopyBuffer(cb->main, from->buffer, to->buffer, 1, &c);
    // Orders this copy before the next one, so a later upload to the same bytes wins.
    full_barrier(cb->main);
}

void copy_buffer_to_texture(CopyPass* pass, const BufferRegion& src, uint32_t pixels_per_row,
                            const TextureRegion& dst, bool cycle) {
    if (pass == nullptr || src.buffer == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    if (!region_fits(cb->device, dst)) {
        return;
    }
    const uint64_t row   = pixels_per_row != 0 ? pixels_per_row : dst.w;
    // The last row needs only the region's width, not a full stride. With a row of 256, w 100 and
    // h 3 that is 612 texels, or 2,448 bytes at 4 bytes each. The sum is done in 64 bits, so large
    // strides don't wrap before the check.
    const uint64_t bytes = (row * (dst.h - 1) + dst.w) * texel_block_size(dst.texture->format);
    const uint64_t limit = src.size != 0 ? std::min<uint64_t>(src.size, src.buffer->size) : src.buffer->size;
    // A stride below the region's width would make rows overlap, and Vulkan doesn't accept it.
    if (row < dst.w || src.offset + bytes > limit) {
        cb->device->error = "a buffer to texture copy outside its buffer";
        return;
    }
    // Reads the copy that is current at this point of the recording, so a buffer cycled by an
    // earlier pass gives its new contents.
    BufferCopy* from = src.buffer->current;
    use_buffer(cb, from);
    ImageCopy* to = cycle_texture(dst.texture, cycle);
    use_image(cb, to);
    // The same choice as in upload_to_texture: only a full overwrite may drop the old texels.
    const bool whole =
        dst.x == 0 && dst.y == 0 && dst.w == dst.texture->width && dst.h == dst.texture->height;
    transition(cb, to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
               whole || to->layout == VK_IMAGE_LAYOUT_UNDEFINED);
    VkBufferImageCopy c{};
    c.bufferOffset     = src.offset;
    c.bufferRowLength  = uint32_t(row);
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageOffset      = {int32_t(dst.x), int32_t(dst.y), 0};
    c.imageExtent      = {dst.w, dst.h, 1};
    vkCmdCopyBufferToImage(cb->main, from->buffer, to->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
    transition(cb, to, resting_layout(dst.texture), false);
    full_barrier(cb->main);
}

void download_from_texture(CopyPass* pass, const TextureRegion& src, const TextureTransferInfo& dst) {
    if (pass == nullptr || dst.transfer == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    if (!region_fits(cb->device, src)) {
        return;
    }
    // Neither side is cycled: the texture's current copy is read, and the bytes land in the
    // transfer buffer's current copy.
    ImageCopy* from = src.texture->current;
    use_image(cb, from);
    BufferCopy* to = dst.transfer->current;
    use_buffer(cb, to);
    // The old layout is named, not discarded, because the texels are about to be read.
    transition(cb, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, false);
    const VkBufferImageCopy c = image_copy(dst, src);
    vkCmdCopyImageToBuffer(cb->main, from->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to->buffer, 1, &c);
    transition(cb, from, resting_layout(src.texture), false);
    // The host part of this barrier makes the bytes readable by the CPU, but only after this
    // command buffer's fence has signalled.
    full_barrier(cb->main);
}

void download_from_buffer(CopyPass* pass, const BufferRegion& src, const TransferBufferLocation& dst) {
    if (pass == nullptr || src.buffer == nullptr || dst.transfer == nullptr) {
        return;
    }
    CommandBuffer* cb = pass->owner;
    if (src.size == 0 || src.offset + src.size > src.buffer->size ||
        dst.offset + src.size > dst.transfer->size) {
        cb->device->error = "a buffer download outside its buffers";
        return;
    }
    BufferCopy* from = src.buffer->current;
    BufferCopy* to   = dst.transfer->current;
    // Both copies are held until the fence signals, the transfer side because the GPU is still
    // writing to it.
    use_buffer(cb, from);
    use_buffer(cb, to);
    const VkBufferCopy c{src.offset, dst.offset, src.size};
    vkCmdCopyBuffer(cb->main, from->buffer, to->buffer, 1, &c);
    full_barrier(cb->main);
}

void end_copy_pass(CopyPass* pass) {
    if (pass != nullptr) {
        pass->owner->in_pass = false;
    }
}

void blit_texture(CommandBuffer* cb, const BlitInfo& info) {
    // Layout changes and blits can't be recorded while rendering is open; in_pass turns the call
    // away inside compute and copy passes as well.
    if (cb == nullptr || cb->in_pass) {
        return;
    }
    if (!region_fits(cb->device, info.source) || !region_fits(cb->device, info.destination)) {
        return;
    }
    ++cb->device->queue_times.blits;
    Texture*   st   = info.source.texture;
    Texture*   dt   = info.destination.texture;
    ImageCopy* from = st->current;
    ImageCopy* to   = cycle_texture(dt, info.cycle);
    use_image(cb, from);
    use_image(cb, to);
    transition(cb, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, false);
    // With kClear or kDontCare the whole destination is given up, including texels outside the
    // region; only kLoad keeps those.
    transition(cb, to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, info.load_op != LoadOp::kLoad);
    // Clears the whole texture, not just the region. The clear and the blit both write the same
    // image, so the barrier between them keeps the blit on top.
    if (info.load_op == LoadOp::kClear) {
        VkClearColorValue             clear{};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        std::memcpy(clear.float32, info.clear, sizeof info.clear);
        vkCmdClearColorImage(cb->main, to->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
        full_barrier(cb->main);
    }
    VkImageBlit b{};
    b.srcSubresource       = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    b.dstSubresource       = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    const TextureRegion& s = info.source;
    const TextureRegion& d = info.destination;
    // Vulkan wants two corners, not a size: x 10 with w 64 gives 10 and 74. Scaling comes from
    // source and destination boxes of different sizes.
    b.srcOffsets[0]        = {int32_t(s.x), int32_t(s.y), 0};
    b.srcOffsets[1]        = {int32_t(s.x + s.w), int32_t(s.y + s.h), 1};
    b.dstOffsets[0]        = {int32_t(d.x), int32_t(d.y), 0};
    b.dstOffsets[1]        = {int32_t(d.x + d.w), int32_t(d.y + d.h), 1};
    vkCmdBlitImage(cb->main, from->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to->image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &b,
                   info.filter == Filter::kLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
    // Each texture returns to its own resting layout, since the two may differ in usage.
    transition(cb, from, resting_layout(st), false);
    transition(cb, to, resting_layout(dt), false);
    full_barrier(cb->main);
}

}  // namespace plat::gpu
