// The device: which drivers it takes, what it reports, and the limits and formats the callers check.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/gpu/gpu.h"
#include "tests/support/gpu_device.h"
#include "tests/support/outside_tool.h"

namespace {

namespace gpu = plat::gpu;
using test_support::GpuDevice;

// The value of "name = value" in vulkaninfo's report, or empty.
std::string report_value(const std::string& report, const std::string& name) {
    // A hit counts only if the name starts a word and an equals sign follows it, with optional
    // spaces between. A name that is the tail of a longer word, or that stands inside a value, is
    // passed over and the search goes on.
    size_t at = 0;
    while ((at = report.find(name, at)) != std::string::npos) {
        const size_t end = at + name.size();
        // The test for position 0 comes first, so the character before the hit is not read when
        // the report begins with the name.
        const bool   starts_word =
            at == 0 || report[at - 1] == '\t' || report[at - 1] == ' ' || report[at - 1] == '\n';
        size_t p = end;
        while (p < report.size() && report[p] == ' ') {
            ++p;
        }
        if (starts_word && p < report.size() && report[p] == '=') {
            p += 1;
            while (p < report.size() && report[p] == ' ') {
                ++p;
            }
            // On a last line without a newline, find gives npos. The length npos - p is then far
            // larger than what is left, and substr stops at the end of the report.
            return report.substr(p, report.find('\n', p) - p);
        }
        // Going on from the end of the rejected hit keeps the loop moving; searching from the same
        // place would find it again forever.
        at = end;
    }
    return {};
}

TEST(GpuDevice, LimitsAgreeWithVulkaninfo) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    // The variable is set for this one command, so the report describes the lavapipe driver even
    // where others are installed. Error output is dropped to keep loader messages out of the text
    // that is searched.
    const std::vector<uint8_t> bytes = test_support::command_output(
        std::string("VK_ICD_FILENAMES=") + test_support::kLavapipeIcd + " vulkaninfo 2>/dev/null");
    const std::string           report(bytes.begin(), bytes.end());
    const gpu::DeviceProperties p = gpu::properties(kit.get());
    EXPECT_EQ(p.driver, "vulkan");
    EXPECT_STREQ(gpu::driver_name(kit.get()), "vulkan");
    EXPECT_EQ(p.device_name, report_value(report, "deviceName"));
    EXPECT_EQ(p.driver_name, report_value(report, "driverName"));
    EXPECT_EQ(p.driver_info, report_value(report, "driverInfo"));
    // vulkaninfo writes "0.0.1 (1)": the version and then the raw number.
    EXPECT_EQ(p.driver_version, report_value(report, "driverVersion").substr(0, p.driver_version.size()));
    // The comparison above cuts the report to the length of the version, so an empty version would
    // match anything. This check closes that gap.
    EXPECT_FALSE(p.driver_version.empty());
    // The limits are compared as decimal text, so a name missing from the report shows up as an
    // empty string and not as a zero that might match.
    EXPECT_EQ(std::to_string(p.max_texture_side), report_value(report, "maxImageDimension2D"));
    EXPECT_EQ(std::to_string(p.max_storage_buffer_range), report_value(report, "maxStorageBufferRange"));
    EXPECT_EQ(std::to_string(p.max_compute_storage_buffers),
              report_value(report, "maxPerStageDescriptorStorageBuffers"));
    EXPECT_GE(p.max_compute_storage_buffers, gpu::kComputeStorageNeeds);
    EXPECT_TRUE(p.software);
    EXPECT_EQ(gpu::shader_formats(kit.get()), gpu::kShaderFormatSpirv);
}

TEST(GpuDevice, OtherDriversFailAtOnceWithTheReason) {
    // This test makes its devices itself instead of through GpuDevice, so it selects the driver
    // before the first create_device call.
    test_support::pin_lavapipe();
    struct Case {
        const char* driver;
        uint32_t    formats;
        const char* reason;
    };
    // Each row isolates one reason. The direct3d12 and glide rows offer SPIR-V too, so the name
    // must be what fails. The metal row offers no SPIR-V and still expects the platform message,
    // so a bad driver is reported ahead of bad formats.
    const Case cases[] = {
        {"direct3d12", gpu::kShaderFormatSpirv | gpu::kShaderFormatDxil, "not on this platform"},
        {"metal", gpu::kShaderFormatMsl, "not on this platform"},
        {"glide", gpu::kShaderFormatSpirv, "no GPU driver is named \"glide\""},
        {"vulkan", gpu::kShaderFormatDxil, "the GPU takes only SPIR-V shaders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        std::string    error;
        const uint64_t start  = plat::tick_count_ms();
        gpu::Device*   device = gpu::create_device(c.formats, false, c.driver, &error);
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(error, c.reason);
        // A refusal never starts Vulkan, so no driver can hang it.
        EXPECT_LT(plat::tick_count_ms() - start, 1000u);
        // The pointer is null when the refusal worked. The call matters when a device came back
        // after all, because EXPECT_EQ lets the loop go on.
        gpu::destroy_device(device);
    }
    // The driver name is matched without regard to case, and none means the default.
    for (const char* driver : {"Vulkan", static_cast<const char*>(nullptr)}) {
        std::string  error;
        gpu::Device* device = gpu::create_device(gpu::kShaderFormatSpirv, false, driver, &error);
        EXPECT_NE(device, nullptr) << error;
        gpu::destroy_device(device);
    }
}

TEST(GpuDevice, FormatsTheDrawingCodeUses) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    // Both uses are asked for in one mask, so a format passes only if it can be drawn into and
    // sampled as the same texture.
    const uint32_t target = gpu::kTextureSampler | gpu::kTextureColorTarget;
    // For the plain formats block_bytes is the size of one texel; for BC1 and BC3 it is the size
    // of a 4 x 4 block.
    struct Case {
        gpu::TextureFormat format;
        uint32_t           usage;
        uint32_t           block_bytes;
    };
    const Case cases[] = {
        {gpu::TextureFormat::kR8Unorm, target, 1},
        {gpu::TextureFormat::kR8G8Unorm, target, 2},
        {gpu::TextureFormat::kR16Unorm, target, 2},
        {gpu::TextureFormat::kR16G16Unorm, target, 4},
        {gpu::TextureFormat::kR8G8B8A8Unorm, target, 4},
        {gpu::TextureFormat::kB8G8R8A8Unorm, target, 4},
        {gpu::TextureFormat::kR16G16B16A16Float, target, 8},
        {gpu::TextureFormat::kBc1RgbaUnorm, gpu::kTextureSampler, 8},
        {gpu::TextureFormat::kBc3RgbaUnorm, gpu::kTextureSampler, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_TRUE(gpu::texture_supports_format(kit.get(), c.format, c.usage));
        EXPECT_EQ(gpu::texel_block_size(c.format), c.block_bytes);
        // Both sides are multiples of 4, so the compressed formats get whole blocks, 16 x 8 of
        // them. The sides differ, so a swapped width and height would show.
        gpu::Texture* t = gpu::create_texture(kit.get(), c.format, c.usage, 64, 32);
        EXPECT_NE(t, nullptr) << gpu::last_error(kit.get());
        EXPECT_EQ(gpu::texture_width(t), 64u);
        EXPECT_EQ(gpu::texture_height(t), 32u);
        gpu::release_texture(kit.get(), t);
    }
    // Compressed textures cannot be drawn into; nor is the invalid format anything.
    EXPECT_FALSE(gpu::texture_supports_format(kit.get(), gpu::TextureFormat::kBc1RgbaUnorm, target));
    EXPECT_FALSE(gpu::texture_supports_format(kit.get(), gpu::TextureFormat::kInvalid, gpu::kTextureSampler));
}

TEST(GpuDevice, ObjectsOutsideTheLimitsAreRefusedWithTheReason) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*   dev  = kit.get();
    // The limit is read from the device, so the test holds on a driver with another maximum.
    const uint32_t side = gpu::properties(dev).max_texture_side;
    // One side is too large by one texel and the other is 1, so the side limit is the only thing
    // exceeded and not the amount of memory.
    EXPECT_EQ(gpu::create_texture(dev, gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, side + 1, 1),
              nullptr);
    EXPECT_NE(gpu::last_error(dev).find(std::to_string(side)), std::string::npos) << gpu::last_error(dev);
    EXPECT_EQ(gpu::create_texture(dev, gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, 0, 4), nullptr);
    EXPECT_EQ(gpu::create_buffer(dev, gpu::kBufferComputeStorageRead, 0), nullptr);
    EXPECT_EQ(gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, 0), nullptr);
    // The largest side still works: callers size their targets by the answer.
    gpu::Texture* widest =
        gpu::create_texture(dev, gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, side, 1);
    EXPECT_NE(widest, nullptr) << gpu::last_error(dev);
    gpu::release_texture(dev, widest);
    gpu::ShaderInfo info;
    info.stage           = gpu::ShaderStage::kFragment;
    info.code            = gpu::find_shader(kGpuTestShaders, "PSSample")->words;
    info.code_words      = gpu::find_shader(kGpuTestShaders, "PSSample")->count;
    // The code is real and the slot count is one past the maximum, so the count is what must be
    // refused.
    info.uniform_buffers = gpu::kMaxUniformSlots + 1;
    EXPECT_EQ(gpu::create_shader(dev, info), nullptr);
    // The count goes back to a valid value first; otherwise the refusal of the empty code below
    // could still come from the slots.
    info.uniform_buffers = 0;
    info.code_words      = 0;
    EXPECT_EQ(gpu::create_shader(dev, info), nullptr);
}

// A shader that declares a uniform block is refused by name, in every stage: the uniform slots are bound as
// read-only storage blocks, on which lavapipe does not compile the shader again for every new push.
TEST(GpuDevice, AShaderWithAUniformBlockIsRefusedWithTheReason) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device* dev = kit.get();
    // The last two rows are the control: they use uniform slots as well, one and four of them, but
    // must be accepted. That shows the refusal is for the declared block and not for having
    // uniforms.
    const struct {
        const char* name;
        bool        compute;
        bool        refused;
    } cases[] = {{"PSUniformBlock", false, true},
                 {"CSUniformBlock", true, true},
                 {"PSUniformColour", false, false},
                 {"CSAllSlots", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char*                name    = c.name;
        const bool                 refused = c.refused;
        const gpu::EmbeddedShader* code    = gpu::find_shader(kGpuTestShaders, name);
        ASSERT_NE(code, nullptr);
        bool made = false;
        if (c.compute) {
            gpu::ComputePipelineInfo info;
            info.code                      = code->words;
            info.code_words                = code->count;
            info.entry                     = name;
            // The counts follow the two compute shaders in the table: 0, 1 and 1 for
            // CSUniformBlock, and 8, 8 and 4 for CSAllSlots.
            info.readonly_storage_buffers  = refused ? 0 : 8;
            info.readwrite_storage_buffers = refused ? 1 : 8;
            info.uniform_buffers           = refused ? 1 : 4;
            gpu::ComputePipeline* p        = gpu::create_compute_pipeline(dev, info);
            made                           = p != nullptr;
            gpu::release_compute_pipeline(dev, p);
        } else {
            gpu::ShaderInfo info;
            info.stage           = gpu::ShaderStage::kFragment;
            info.code            = code->words;
            info.code_words      = code->count;
            info.entry           = name;
            info.uniform_buffers = 1;
            gpu::Shader* s       = gpu::create_shader(dev, info);
            made                 = s != nullptr;
            gpu::release_shader(dev, s);
        }
        EXPECT_EQ(made, !refused) << gpu::last_error(dev);
        if (refused) {
            // Being refused is not enough: an unrelated failure would also give null, so the
            // message has to name the uniform block.
            EXPECT_NE(gpu::last_error(dev).find("uniform block"), std::string::npos) << gpu::last_error(dev);
        }
    }
}

}  // namespace
