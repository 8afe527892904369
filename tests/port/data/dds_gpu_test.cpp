// Compressed art sampled on the GPU gives the texels our own DDS reader decodes, so that HD art looks the
// same whichever of the two unpacks it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/data/port_dds.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = plat::gpu;
using test_support::GpuDevice;

// A DDS of the given four-character code whose blocks are the given bytes.
std::vector<uint8_t> dds_file(const char* four_cc, uint32_t width, uint32_t height,
                              const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> f(128, 0);
    auto                 put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            f[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    std::memcpy(f.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007);  // caps, height, width, pixel format
    put(12, height);
    put(16, width);
    put(76, 32);
    put(80, 4);  // the pixel format is a four-character code
    std::memcpy(&f[84], four_cc, 4);
    f.insert(f.end(), blocks.begin(), blocks.end());
    return f;
}

TEST(GpuDds, CompressedTexturesSampleAsTheReaderDecodesThem) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*           dev = kit.get();
    gpu::GraphicsPipeline* pipeline =
        kit.pipeline(kit.shader("VSMain", gpu::ShaderStage::kVertex, 0, 0, 0),
                     kit.shader("PSSample", gpu::ShaderStage::kFragment, 1, 0, 0),
                     gpu::TextureFormat::kR8G8B8A8Unorm, gpu::Blend::kNone);
    gpu::Sampler* nearest = gpu::create_sampler(dev, gpu::SamplerInfo{});
    ASSERT_TRUE(pipeline && nearest);
    const uint32_t w = 16, h = 12, blocks = (w / 4) * (h / 4);
    struct Case {
        const char*        four_cc;
        gpu::TextureFormat format;
        uint32_t           block_bytes;
    };
    const Case cases[] = {{"DXT1", gpu::TextureFormat::kBc1RgbaUnorm, 8},
                          {"DXT5", gpu::TextureFormat::kBc3RgbaUnorm, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.four_cc);
        std::vector<uint8_t> data = test_support::pattern_bytes(blocks * c.block_bytes, c.block_bytes);
        // Both colour modes of a block: the first endpoint above the second gives four colours, at or
        // below it three and transparent black; the first two blocks are made one of each on purpose.
        const size_t colour = c.block_bytes == 16 ? 8 : 0;
        data[colour + 0] = 0x00, data[colour + 1] = 0xF8, data[colour + 2] = 0x1F, data[colour + 3] = 0x00;
        const size_t next = c.block_bytes + colour;
        data[next + 0] = 0x1F, data[next + 1] = 0x00, data[next + 2] = 0xE0, data[next + 3] = 0x07;
        const std::vector<uint8_t> file = dds_file(c.four_cc, w, h, data);
        RgbaPicture                want;
        ASSERT_TRUE(decode_dds(file.data(), file.size(), &want));
        gpu::Texture* art = gpu::create_texture(dev, c.format, gpu::kTextureSampler, w, h);
        gpu::Texture* target =
            gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureColorTarget, w, h);
        ASSERT_TRUE(art && target) << gpu::last_error(dev);
        kit.upload(art, data);
        gpu::CommandBuffer*  cb = gpu::acquire_command_buffer(dev);
        gpu::ColorTargetInfo color;
        color.texture         = target;
        color.load_op         = gpu::LoadOp::kDontCare;
        gpu::RenderPass* pass = gpu::begin_render_pass(cb, color);
        gpu::bind_graphics_pipeline(pass, pipeline);
        const gpu::TextureSamplerBinding source{art, nearest};
        gpu::bind_fragment_samplers(pass, 0, &source, 1);
        gpu::draw_primitives(pass, 3, 1, 0, 0);
        gpu::end_render_pass(pass);
        kit.finish(cb);
        const std::vector<uint8_t> got = kit.download(target);
        ASSERT_EQ(got.size(), want.pixels.size());
        // The in-between colours of a block may round differently (the formats leave it to the driver: ours
        // widens 5 and 6 bits and divides with truncation, a GPU works at higher precision), two steps apart
        // at most. A wrong block order, row pitch or format shows as far larger differences.
        size_t exact = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_LE(std::abs(int(got[i]) - int(want.pixels[i])), 2)
                << "texel (" << (i / 4) % w << ", " << (i / 4) / w << ") channel " << i % 4;
            exact += got[i] == want.pixels[i];
        }
        EXPECT_GT(exact, got.size() / 2);
        gpu::release_texture(dev, art);
        gpu::release_texture(dev, target);
    }
    gpu::release_sampler(dev, nearest);
    gpu::release_graphics_pipeline(dev, pipeline);
}

}  // namespace
