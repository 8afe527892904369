// Shaders, pipelines, samplers, textures and buffers, and the rings of copies behind cycling.
#include <cstring>

#include "platform/gpu/gpu_vulkan.h"

namespace plat::gpu {

namespace {

// Must stay in step with texture_supports_format: a usage bit added here without its format
// feature there would let vkCreateImage run with a format that does not support it.
VkImageUsageFlags image_usage(uint32_t usage) {
    VkImageUsageFlags u = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if ((usage & kTextureSampler) != 0) {
        u |= VK_IMAGE_USAGE_SAMPLED_BIT;
    }
    if ((usage & kTextureColorTarget) != 0) {
        u |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    return u;
}

// Makes one image with its memory and view from the texture's format, usage and size, so those
// fields must be filled in first. It does not add the copy to t->copies; the caller does. On
// failure it undoes its steps, leaves the reason in dev->error and returns null.
ImageCopy* make_image_copy(Texture* t) {
    Device*           dev = t->device;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType     = VK_IMAGE_TYPE_2D;
    info.format        = vk_format(t->format);
    info.extent        = {t->width, t->height, 1};
    info.mipLevels     = 1;
    info.arrayLayers   = 1;
    info.samples       = VK_SAMPLE_COUNT_1_BIT;
    info.tiling        = VK_IMAGE_TILING_OPTIMAL;
    info.usage         = image_usage(t->usage);
    info.sharingMode   = VK_SHARING_MODE_EXCLUSIVE;
    // The image starts without a usable layout or contents, so the first use has to move it into a
    // layout before reading or writing.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    auto     copy      = new ImageCopy;
    VkResult r         = vkCreateImage(dev->device, &info, nullptr, &copy->image);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateImage", r);
        delete copy;
        return nullptr;
    }
    VkMemoryRequirements needs{};
    vkGetImageMemoryRequirements(dev->device, copy->image, &needs);
    // The arguments ask for device-local memory from the image lists. The size comes from the
    // driver's requirements, not from width times height, as tiling may add padding.
    if (!dev->memory.allocate(needs, false, false, true, &copy->memory)) {
        dev->error = "no GPU memory for a texture";
        vkDestroyImage(dev->device, copy->image, nullptr);
        delete copy;
        return nullptr;
    }
    // Several images share one memory object, so the offset is what keeps them apart. The view may
    // only be created after this binding.
    vkBindImageMemory(dev->device, copy->image, copy->memory.block->memory, copy->memory.offset);
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image            = copy->image;
    view.viewType         = VK_IMAGE_VIEW_TYPE_2D;
    view.format           = info.format;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    r                     = vkCreateImageView(dev->device, &view, nullptr, &copy->view);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateImageView", r);
        // The image goes before its memory: once released, the range can be handed to another
        // resource.
        vkDestroyImage(dev->device, copy->image, nullptr);
        dev->memory.release(copy->memory);
        delete copy;
        return nullptr;
    }
    return copy;
}

// Numbers the bindings straight through the four kinds in a fixed order. A shape with 2 samplers
// and 3 storage buffers gives bindings 0 and 1 to the samplers and 2, 3 and 4 to the buffers. The
// shaders' binding numbers must follow the same order, so changing the order of the add calls
// breaks them.
bool make_set_layout(Device* dev, const SetShape& shape, VkShaderStageFlags stage,
                     VkDescriptorSetLayout* out) {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    auto                                      add = [&](uint32_t n, VkDescriptorType type) {
        for (uint32_t i = 0; i < n; ++i) {
            VkDescriptorSetLayoutBinding b{};
            b.binding         = static_cast<uint32_t>(bindings.size());
            b.descriptorType  = type;
            b.descriptorCount = 1;
            b.stageFlags      = stage;
            bindings.push_back(b);
        }
    };
    add(shape.samplers, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    add(shape.storage_textures, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE);
    add(shape.storage_buffers, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    add(shape.uniform_buffers, kUniformDescriptor);
    // Vulkan wants a layout for each set number up to the highest in use, even one without
    // bindings. The shared layout fills such gaps and is not owned by the pipeline.
    if (bindings.empty()) {
        *out = dev->empty_set;
        return true;
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<uint32_t>(bindings.size());
    info.pBindings    = bindings.data();
    const VkResult r  = vkCreateDescriptorSetLayout(dev->device, &info, nullptr, out);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateDescriptorSetLayout", r);
        return false;
    }
    return true;
}

// Works on a half-built layout, because sets not reached yet are null and are skipped, and so is
// the device's shared empty set. The reset at the end leaves no stale handles behind, so a second
// call does nothing.
void free_layout(Device* dev, PipelineLayout& layout) {
    for (uint32_t i = 0; i < layout.set_count; ++i) {
        if (layout.sets[i] != VK_NULL_HANDLE && layout.sets[i] != dev->empty_set) {
            vkDestroyDescriptorSetLayout(dev->device, layout.sets[i], nullptr);
        }
    }
    if (layout.layout != VK_NULL_HANDLE) {
        vkDestroyPipelineLayout(dev->device, layout.layout, nullptr);
    }
    layout = PipelineLayout{};
}

bool make_layout(Device* dev, const SetShape* shapes, const VkShaderStageFlags* stages, uint32_t n,
                 PipelineLayout* out) {
    // Set before the loop so that, when set 2 fails, say, free_layout walks the whole range and
    // finds the finished sets 0 and 1 to destroy.
    out->set_count = n;
    for (uint32_t i = 0; i < n; ++i) {
        out->shapes[i] = shapes[i];
        if (!make_set_layout(dev, shapes[i], stages[i], &out->sets[i])) {
            free_layout(dev, *out);
            return false;
        }
    }
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = n;
    info.pSetLayouts    = out->sets;
    const VkResult r    = vkCreatePipelineLayout(dev->device, &info, nullptr, &out->layout);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreatePipelineLayout", r);
        free_layout(dev, *out);
        return false;
    }
    return true;
}

// Whether SPIR-V declares a variable in the Uniform storage class: a uniform block, which the uniform slots
// (bound as storage buffers, see kUniformDescriptor) do not take. A module too short for its header has none.
bool declares_uniform_block(const uint32_t* code, size_t words) {
    constexpr uint32_t kOpVariable     = 59;
    constexpr uint32_t kUniformStorage = 2;
    for (size_t at = 5; at < words;) {
        const uint32_t count = code[at] >> 16;
        // A length of 0 would keep the loop on the spot for ever, and one past the end would read
        // beyond the code.
        if (count == 0 || at + count > words) {
            return false;  // the driver refuses a malformed module itself
        }
        // In a variable declaration the words after the first are type, result id and storage
        // class, so the class is at offset 3 and needs a length of at least 4.
        if ((code[at] & 0xFFFF) == kOpVariable && count >= 4 && code[at + 3] == kUniformStorage) {
            return true;
        }
        at += count;
    }
    return false;
}

// The common gate for graphics and compute shaders. Null means failure, with the reason in
// dev->error; otherwise the caller owns the module and must destroy it.
VkShaderModule make_module(Device* dev, const uint32_t* code, size_t words) {
    if (code == nullptr || words == 0) {
        dev->error = "a shader without code";
        return VK_NULL_HANDLE;
    }
    if (declares_uniform_block(code, words)) {
        dev->error = "a shader with a uniform block: uniform slots are read-only storage blocks (std140)";
        return VK_NULL_HANDLE;
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan takes the size in bytes while the interface counts 32-bit words, hence the factor 4.
    info.codeSize         = words * 4;
    info.pCode            = code;
    VkShaderModule module = VK_NULL_HANDLE;
    const VkResult r      = vkCreateShaderModule(dev->device, &info, nullptr, &module);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateShaderModule", r);
        return VK_NULL_HANDLE;
    }
    return module;
}

VkBlendFactor one_minus_src_alpha = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;

// Translates a blend mode into source and destination factors; the result is always a sum, source
// * factor + destination * factor. Colour and alpha have separate factors, which is where the
// modes differ most subtly.
VkPipelineColorBlendAttachmentState blend_state(Blend blend) {
    VkPipelineColorBlendAttachmentState s{};
    // The struct starts zeroed, and a zero mask would write no channel at all. It is therefore set
    // before the switch, so that kNone, which returns early with blending off, still writes all
    // four.
    s.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                       VK_COLOR_COMPONENT_A_BIT;
    s.colorBlendOp = VK_BLEND_OP_ADD;
    s.alphaBlendOp = VK_BLEND_OP_ADD;
    switch (blend) {
        case Blend::kNone:
            return s;
        // The source colour is already multiplied by its alpha. A source of 0.5 with alpha 0.5
        // over a destination of 1.0 gives 0.5 + 1.0 * 0.5 = 1.0.
        case Blend::kPremultiplied:
            s.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstColorBlendFactor = one_minus_src_alpha;
            s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstAlphaBlendFactor = one_minus_src_alpha;
            break;
        // Here the source colour is still unmultiplied, so the blend multiplies it. Alpha keeps
        // the factor one, or it would be squared: a source alpha of 0.25 over 0.5 gives 0.25 + 0.5
        // * 0.75 = 0.625.
        case Blend::kAlpha:
            s.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
            s.dstColorBlendFactor = one_minus_src_alpha;
            s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstAlphaBlendFactor = one_minus_src_alpha;
            break;
        case Blend::kAdditive:
            s.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
            s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            break;
        // Draws only where the target already has coverage: the source counts by the target's
        // alpha, and that alpha stays as it was. The source colour is taken as premultiplied. With
        // target alpha 1, a source of 0.5 at alpha 0.5 over 0.8 gives 0.5 + 0.8 * 0.5 = 0.9; with
        // target alpha 0 the source adds nothing.
        case Blend::kInside:
            s.srcColorBlendFactor = VK_BLEND_FACTOR_DST_ALPHA;
            s.dstColorBlendFactor = one_minus_src_alpha;
            s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
            s.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            break;
    }
    s.blendEnable = VK_TRUE;
    return s;
}

}  // namespace

// --- copies ---------------------------------------------------------------------------------------------

VkImageLayout resting_layout(const Texture* t) {
    if (t->swapchain) {
        return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    }
    if ((t->usage & kTextureSampler) != 0) {
        return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    }
    if ((t->usage & kTextureColorTarget) != 0) {
        return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
    return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
}

// Gives up one share of the copy and destroys it only with the last one. This is how a texture can
// be released while the GPU still uses it: the release drops the texture's share, and whoever
// holds another destroys the copy later. Null is accepted.
void drop_image(Device* dev, ImageCopy* copy) {
    if (copy == nullptr || --copy->users > 0) {
        return;
    }
    // The view goes first, since it refers to the image, and it is destroyed for swapchain images
    // as well.
    vkDestroyImageView(dev->device, copy->view, nullptr);
    if (copy->owned) {  // the swapchain owns its images
        vkDestroyImage(dev->device, copy->image, nullptr);
        dev->memory.release(copy->memory);
    }
    delete copy;
}

// Same counting as drop_image, but without the ownership question. The buffer is destroyed before
// its range goes back to the allocator, where the next allocate may hand it out again.
void drop_buffer(Device* dev, BufferCopy* copy) {
    if (copy == nullptr || --copy->users > 0) {
        return;
    }
    vkDestroyBuffer(dev->device, copy->buffer, nullptr);
    dev->memory.release(copy->memory);
    delete copy;
}

// The buffer counterpart of make_image_copy, used for storage and transfer buffers. host asks for
// memory the CPU can map, cached for memory it can also read quickly. The caller takes over the
// copy, and gets null with dev->error set on failure.
BufferCopy* make_buffer_copy(Device* dev, VkBufferUsageFlags usage, uint32_t size, bool host, bool cached) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan does not allow a buffer of size 0, so an empty request gets the smallest useful one,
    // a single 32-bit word.
    info.size        = size > 0 ? size : 4;
    info.usage       = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    auto     copy    = new BufferCopy;
    VkResult r       = vkCreateBuffer(dev->device, &info, nullptr, &copy->buffer);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateBuffer", r);
        delete copy;
        return nullptr;
    }
    VkMemoryRequirements needs{};
    vkGetBufferMemoryRequirements(dev->device, copy->buffer, &needs);
    if (!dev->memory.allocate(needs, host, cached, false, &copy->memory)) {
        dev->error = "no GPU memory for a buffer";
        vkDestroyBuffer(dev->device, copy->buffer, nullptr);
        delete copy;
        return nullptr;
    }
    vkBindBufferMemory(dev->device, copy->buffer, copy->memory.block->memory, copy->memory.offset);
    return copy;
}

// Returns the copy the next write should go to. A count of 1 means that only the texture itself
// holds the copy, so it can be overwritten; if the current copy has more users and cycle is set,
// another idle one or a new one becomes current. Its old contents are not carried over, so cycling
// suits only callers that rewrite everything they need. A swapchain texture keeps its current
// image.
ImageCopy* cycle_texture(Texture* t, bool cycle) {
    if (!cycle || t->swapchain || t->current->users == 1) {
        return t->current;
    }
    for (ImageCopy* c : t->copies) {
        if (c->users == 1) {
            t->current = c;
            return c;
        }
    }
    // The ring grows only when each copy is busy. With copy A in use and B idle, B is taken; with
    // both in use a third is made. Copies stay until release_texture, so the ring settles at the
    // most ever needed at once.
    ImageCopy* fresh = make_image_copy(t);
    if (fresh == nullptr) {
        return t->current;  // the write then waits its turn behind the GPU's use instead of failing
    }
    t->copies.push_back(fresh);
    t->current = fresh;
    return fresh;
}

// Works like cycle_texture, but takes the list and the current pointer by reference, so buffers of
// different types can share it. host, cached, usage and size must match those the first copy was
// made with, as the caller treats all copies as interchangeable.
BufferCopy* cycle_buffer(Device* dev, std::vector<BufferCopy*>& copies, BufferCopy*& current, bool cycle,
                         bool host, bool cached, VkBufferUsageFlags usage, uint32_t size) {
    if (!cycle || current->users == 1) {
        return current;
    }
    for (BufferCopy* c : copies) {
        if (c->users == 1) {
            current = c;
            return c;
        }
    }
    BufferCopy* fresh = make_buffer_copy(dev, usage, size, host, cached);
    if (fresh == nullptr) {
        return current;
    }
    copies.push_back(fresh);
    current = fresh;
    return fresh;
}

// --- shaders and pipelines ------------------------------------------------------------------------------

Shader* create_shader(Device* dev, const ShaderInfo& info) {
    if (dev == nullptr) {
        return nullptr;
    }
    if (info.samplers > kMaxSamplerSlots || info.storage_buffers > kMaxStorageSlots ||
        info.uniform_buffers > kMaxUniformSlots) {
        dev->error = "a shader with more resources than a stage has slots";
        return nullptr;
    }
    if (info.storage_textures > 0) {
        dev->error = "storage textures are not offered";  // no pass of the program writes or reads one
        return nullptr;
    }
    VkShaderModule module = make_module(dev, info.code, info.code_words);
    if (module == VK_NULL_HANDLE) {
        return nullptr;
    }
    auto s              = new Shader;
    s->module           = module;
    s->entry            = info.entry ? info.entry : "main";
    s->stage            = info.stage;
    s->samplers         = info.samplers;
    s->storage_textures = info.storage_textures;
    s->storage_buffers  = info.storage_buffers;
    s->uniform_buffers  = info.uniform_buffers;
    return s;
}

// No wait for the GPU is needed, unlike for pipelines: Vulkan uses a module only while a pipeline
// is being created, so shaders can be released as soon as their pipelines exist.
void release_shader(Device* dev, Shader* shader) {
    if (dev != nullptr && shader != nullptr) {
        vkDestroyShaderModule(dev->device, shader->module, nullptr);
        delete shader;
    }
}

// Needs both shaders only during the call; the finished pipeline keeps no pointer to them. The
// state structs below are linked by address, so they all have to stay alive until
// vkCreateGraphicsPipelines returns.
GraphicsPipeline* create_graphics_pipeline(Device* dev, const GraphicsPipelineInfo& info) {
    if (dev == nullptr) {
        return nullptr;
    }
    if (info.vertex == nullptr || info.fragment == nullptr || info.vertex->stage != ShaderStage::kVertex ||
        info.fragment->stage != ShaderStage::kFragment) {
        dev->error = "a pipeline needs a vertex and a fragment shader";
        return nullptr;
    }
    const Shader*            v         = info.vertex;
    const Shader*            f         = info.fragment;
    // The position in this array is the set number: 0 and 1 serve the vertex shader, 2 and 3 the
    // fragment shader, resources first and uniforms second. A fragment shader with 1 sampler and 2
    // storage buffers finds them in set 2 at bindings 0, 1 and 2, and its first uniform slot in
    // set 3 at binding 0.
    const SetShape           shapes[4] = {{v->samplers, v->storage_textures, v->storage_buffers, 0},
                                          {0, 0, 0, v->uniform_buffers},
                                          {f->samplers, f->storage_textures, f->storage_buffers, 0},
                                          {0, 0, 0, f->uniform_buffers}};
    const VkShaderStageFlags stages[4] = {VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_VERTEX_BIT,
                                          VK_SHADER_STAGE_FRAGMENT_BIT, VK_SHADER_STAGE_FRAGMENT_BIT};
    auto                     p         = new GraphicsPipeline;
    if (!make_layout(dev, shapes, stages, 4, &p->layout)) {
        delete p;
        return nullptr;
    }
    VkPipelineShaderStageCreateInfo s[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                            {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    s[0].stage                           = VK_SHADER_STAGE_VERTEX_BIT;
    s[0].module                          = v->module;
    s[0].pName                           = v->entry.c_str();
    s[1].stage                           = VK_SHADER_STAGE_FRAGMENT_BIT;
    s[1].module                          = f->module;
    s[1].pName                           = f->entry.c_str();
    // Left empty on purpose: there are no vertex attributes, so the vertex shader has to work from
    // the vertex index and its bound resources.
    VkPipelineVertexInputStateCreateInfo vertex_input{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // The counts are fixed here, but the values are dynamic state, so a viewport and a scissor
    // must be set while recording before the first draw. One pipeline then serves targets of any
    // size.
    viewport.viewportCount = 1;
    viewport.scissorCount  = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // Without culling both windings are drawn, so mirrored geometry does not vanish, and frontFace
    // decides nothing about visibility.
    raster.cullMode    = VK_CULL_MODE_NONE;
    raster.frontFace   = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth   = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples                 = VK_SAMPLE_COUNT_1_BIT;
    const VkPipelineColorBlendAttachmentState attach = blend_state(info.blend);
    VkPipelineColorBlendStateCreateInfo       blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount                      = 1;
    blend.pAttachments                         = &attach;
    const VkDynamicState             dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dyn.dynamicStateCount                = 2;
    dyn.pDynamicStates                   = dynamic;
    // With dynamic rendering the pipeline is tied to the target's format instead of a render pass.
    // Drawing the same shaders into a target of another format needs a second pipeline.
    const VkFormat                format = vk_format(info.target);
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount    = 1;
    rendering.pColorAttachmentFormats = &format;
    VkGraphicsPipelineCreateInfo g{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
    g.stageCount          = 2;
    g.pStages             = s;
    g.pVertexInputState   = &vertex_input;
    g.pInputAssemblyState = &assembly;
    g.pViewportState      = &viewport;
    g.pRasterizationState = &raster;
    g.pMultisampleState   = &multisample;
    g.pColorBlendState    = &blend;
    g.pDynamicState       = &dyn;
    g.layout              = p->layout.layout;
    const VkResult r = vkCreateGraphicsPipelines(dev->device, VK_NULL_HANDLE, 1, &g, nullptr, &p->pipeline);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateGraphicsPipelines", r);
        // The layout was built before the pipeline and would be lost with p, as deleting the
        // struct does not destroy Vulkan objects.
        free_layout(dev, p->layout);
        delete p;
        return nullptr;
    }
    return p;
}

void release_graphics_pipeline(Device* dev, GraphicsPipeline* p) {
    if (dev != nullptr && p != nullptr) {
        // A pipeline may still be in a command buffer in flight; pipelines are few and made at start, so
        // waiting here costs nothing in a frame.
        vkDeviceWaitIdle(dev->device);
        vkDestroyPipeline(dev->device, p->pipeline, nullptr);
        free_layout(dev, p->layout);
        delete p;
    }
}

// Unlike the graphics path it takes the SPIR-V directly and has no Shader object, so the module
// lives only within this function and each exit after make_module has to destroy it.
ComputePipeline* create_compute_pipeline(Device* dev, const ComputePipelineInfo& info) {
    if (dev == nullptr) {
        return nullptr;
    }
    if (info.samplers > kMaxSamplerSlots || info.readonly_storage_buffers > kMaxStorageSlots ||
        info.readwrite_storage_buffers > kMaxStorageSlots || info.uniform_buffers > kMaxUniformSlots) {
        dev->error = "a compute shader with more resources than a stage has slots";
        return nullptr;
    }
    if (info.readonly_storage_textures > 0 || info.readwrite_storage_textures > 0) {
        dev->error = "storage textures are not offered";
        return nullptr;
    }
    VkShaderModule module = make_module(dev, info.code, info.code_words);
    if (module == VK_NULL_HANDLE) {
        return nullptr;
    }
    // Set 0 holds what the shader only reads, set 1 what it writes, set 2 the uniforms. Bindings
    // start at 0 in each: with 1 sampler, 2 read-only and 1 read-write buffer, the read-only ones
    // are bindings 1 and 2 of set 0 and the written one is binding 0 of set 1.
    const SetShape shapes[3] = {
        {info.samplers, info.readonly_storage_textures, info.readonly_storage_buffers, 0},
        {0, info.readwrite_storage_textures, info.readwrite_storage_buffers, 0},
        {0, 0, 0, info.uniform_buffers}};
    const VkShaderStageFlags stages[3] = {VK_SHADER_STAGE_COMPUTE_BIT, VK_SHADER_STAGE_COMPUTE_BIT,
                                          VK_SHADER_STAGE_COMPUTE_BIT};
    auto                     p         = new ComputePipeline;
    if (!make_layout(dev, shapes, stages, 3, &p->layout)) {
        vkDestroyShaderModule(dev->device, module, nullptr);
        delete p;
        return nullptr;
    }
    VkComputePipelineCreateInfo c{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    c.stage          = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    c.stage.stage    = VK_SHADER_STAGE_COMPUTE_BIT;
    c.stage.module   = module;
    c.stage.pName    = info.entry ? info.entry : "main";
    c.layout         = p->layout.layout;
    const VkResult r = vkCreateComputePipelines(dev->device, VK_NULL_HANDLE, 1, &c, nullptr, &p->pipeline);
    // Destroyed before the result is looked at, so success and failure are both covered by one
    // call.
    vkDestroyShaderModule(dev->device, module, nullptr);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateComputePipelines", r);
        free_layout(dev, p->layout);
        delete p;
        return nullptr;
    }
    return p;
}

void release_compute_pipeline(Device* dev, ComputePipeline* p) {
    if (dev != nullptr && p != nullptr) {
        // A command buffer in flight may still refer to the pipeline, so the device has to run dry
        // first. That stalls the GPU, which makes this unsuited to being called every frame.
        vkDeviceWaitIdle(dev->device);
        vkDestroyPipeline(dev->device, p->pipeline, nullptr);
        free_layout(dev, p->layout);
        delete p;
    }
}

// Turns the program's filter and address modes into Vulkan's. Fields left at zero mean no
// anisotropy, no comparison and no LOD bias.
Sampler* create_sampler(Device* dev, const SamplerInfo& info) {
    if (dev == nullptr) {
        return nullptr;
    }
    // Clamping is reached by leaving the switch, so a value outside the enumeration clamps too
    // instead of leaving the function without a result.
    auto address = [](AddressMode m) {
        switch (m) {
            case AddressMode::kRepeat:
                return VK_SAMPLER_ADDRESS_MODE_REPEAT;
            case AddressMode::kMirroredRepeat:
                return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
            case AddressMode::kClampToEdge:
                break;
        }
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    };
    auto filter = [](Filter f) { return f == Filter::kLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; };
    VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    s.magFilter    = filter(info.mag_filter);
    s.minFilter    = filter(info.min_filter);
    s.mipmapMode   = info.mipmap_mode == MipmapMode::kLinear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                             : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    s.addressModeU = address(info.address_mode_u);
    s.addressModeV = address(info.address_mode_v);
    s.addressModeW = address(info.address_mode_w);
    s.maxLod       = 0.25f;  // one level: the classic nearest lookups must never blend in a smaller one
    auto     out   = new Sampler;
    VkResult r     = vkCreateSampler(dev->device, &s, nullptr, &out->sampler);
    if (r != VK_SUCCESS) {
        fail(dev, "vkCreateSampler", r);
        delete out;
        return nullptr;
    }
    return out;
}

void release_sampler(Device* dev, Sampler* s) {
    if (dev != nullptr && s != nullptr) {
        // Samplers carry no user count as buffer and image copies do, so waiting is the only way
        // to know that no submitted work still reads through this one.
        vkDeviceWaitIdle(dev->device);
        vkDestroySampler(dev->device, s->sampler, nullptr);
        delete s;
    }
}

// --- textures and buffers -------------------------------------------------------------------------------

Texture* create_texture(Device* dev, TextureFormat format, uint32_t usage, uint32_t width, uint32_t height) {
    if (dev == nullptr) {
        return nullptr;
    }
    if (width == 0 || height == 0 || width > dev->public_props.max_texture_side ||
        height > dev->public_props.max_texture_side) {
        dev->error = "a texture of " + std::to_string(width) + " x " + std::to_string(height) +
                     " texels; the GPU takes 1 to " + std::to_string(dev->public_props.max_texture_side);
        return nullptr;
    }
    if (!texture_supports_format(dev, format, usage)) {
        dev->error = "a texture format the GPU cannot use that way";
        return nullptr;
    }
    auto t           = new Texture;
    // The fields are filled in before make_image_copy, which reads device, format, usage and size
    // from the texture.
    t->device        = dev;
    t->format        = format;
    t->usage         = usage;
    t->width         = width;
    t->height        = height;
    ImageCopy* first = make_image_copy(t);
    if (first == nullptr) {
        delete t;
        return nullptr;
    }
    t->copies.push_back(first);
    t->current = first;
    return t;
}

void release_texture(Device* dev, Texture* t) {
    // A swapchain texture is passed over, so releasing one by the usual path is harmless; its
    // images belong to the swapchain.
    if (dev == nullptr || t == nullptr || t->swapchain) {
        return;
    }
    // Drops the texture's own share of each copy, so no wait is needed: copies still in use live
    // on after the Texture is deleted.
    for (ImageCopy* c : t->copies) {
        drop_image(dev, c);
    }
    delete t;
}

uint32_t texture_width(const Texture* t) {
    return t != nullptr ? t->width : 0;
}

uint32_t texture_height(const Texture* t) {
    return t != nullptr ? t->height : 0;
}

TextureFormat texture_format(const Texture* t) {
    return t != nullptr ? t->format : TextureFormat::kInvalid;
}

namespace {

// There is no vertex, index or indirect bit, so buffers made with this can be bound as storage or
// copied, and nothing else.
constexpr VkBufferUsageFlags kStorageUsage =
    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
constexpr VkBufferUsageFlags kTransferUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;

}  // namespace

// The buffer lives in device-local memory and has no mapping of its own to offer, so data gets in
// and out through transfer buffers. The usage argument is only recorded; the Vulkan usage is the
// same for each.
Buffer* create_buffer(Device* dev, uint32_t usage, uint32_t size) {
    if (dev == nullptr) {
        return nullptr;
    }
    // A larger buffer could not be bound whole as one storage range. The limit comes from the GPU
    // chosen in create_device, so a size accepted on one machine can be refused on another.
    if (size == 0 || size > dev->public_props.max_storage_buffer_range) {
        dev->error = "a storage buffer of " + std::to_string(size) + " bytes";
        return nullptr;
    }
    BufferCopy* first = make_buffer_copy(dev, kStorageUsage, size, false, false);
    if (first == nullptr) {
        return nullptr;
    }
    auto b    = new Buffer;
    b->device = dev;
    b->usage  = usage;
    b->size   = size;
    b->copies.push_back(first);
    b->current = first;
    return b;
}

// As with textures, only the buffer's own shares are dropped, so this can be called while
// submitted work still uses a copy.
void release_buffer(Device* dev, Buffer* b) {
    if (dev == nullptr || b == nullptr) {
        return;
    }
    for (BufferCopy* c : b->copies) {
        drop_buffer(dev, c);
    }
    delete b;
}

TransferBuffer* create_transfer_buffer(Device* dev, TransferUsage usage, uint32_t size) {
    if (dev == nullptr) {
        return nullptr;
    }
    if (size == 0) {
        dev->error = "a transfer buffer of 0 bytes";
        return nullptr;
    }
    // Downloads ask for cached memory because the CPU reads them, and reading uncached memory is
    // slow. Uploads are only written by the CPU, so plain coherent memory will do.
    BufferCopy* first = make_buffer_copy(dev, kTransferUsage, size, true, usage == TransferUsage::kDownload);
    if (first == nullptr) {
        return nullptr;
    }
    auto t    = new TransferBuffer;
    t->device = dev;
    t->usage  = usage;
    t->size   = size;
    t->copies.push_back(first);
    t->current = first;
    return t;
}

void release_transfer_buffer(Device* dev, TransferBuffer* t) {
    if (dev == nullptr || t == nullptr) {
        return;
    }
    for (BufferCopy* c : t->copies) {
        drop_buffer(dev, c);
    }
    delete t;
}

// Returns the CPU address of the current copy. Without cycle that copy may still be in use by the
// GPU, so the caller must know that the work is finished. To read a download back, cycle must be
// false: another copy would not hold the downloaded data. The pointer should be fetched anew after
// each cycling call, as the current copy may have changed.
void* map_transfer_buffer(Device* dev, TransferBuffer* t, bool cycle) {
    if (dev == nullptr || t == nullptr) {
        return nullptr;
    }
    // Done before cycle_buffer looks at the user counts, so that finished work does not make a
    // copy seem busy and the ring grow without need.
    retire_finished(dev, false);
    // The same host, cached, usage and size values as in create_transfer_buffer, so a new copy is
    // equal to the first. If that cached rule changes in one place it must change in the other.
    BufferCopy* c = cycle_buffer(dev, t->copies, t->current, cycle, true,
                                 t->usage == TransferUsage::kDownload, kTransferUsage, t->size);
    return c->memory.mapped();
}

void unmap_transfer_buffer(Device*, TransferBuffer*) {
    // Transfer memory is coherent and stays mapped for the buffer's life.
}

}  // namespace plat::gpu
