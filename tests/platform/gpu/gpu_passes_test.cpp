// Copy, render and compute passes on the software driver, checked byte for byte against the same work done
// on the CPU.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/gpu.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = plat::gpu;
using test_support::GpuDevice;
using test_support::pattern_bytes;

// The palette resolve of the classic frame: an R8 index texture, a 256 x 1 palette, one full-screen triangle.
struct Resolver {
    // The device is borrowed. A Resolver must be declared after its GpuDevice, so that it is
    // destroyed first and its destructor still has a device to release to.
    const GpuDevice&       kit;
    gpu::GraphicsPipeline* pipeline = nullptr;
    gpu::Sampler*          nearest  = nullptr;

    // The three numbers after the stage count samplers, storage buffers and uniform buffers.
    // PSResolve takes two samplers, and VSMain takes nothing. A failed pipeline stays null here,
    // since a constructor cannot use ASSERT; the caller can check the field.
    explicit Resolver(const GpuDevice& k) : kit(k) {
        pipeline = kit.pipeline(kit.shader("VSMain", gpu::ShaderStage::kVertex, 0, 0, 0),
                                kit.shader("PSResolve", gpu::ShaderStage::kFragment, 2, 0, 0),
                                gpu::TextureFormat::kR8G8B8A8Unorm, gpu::Blend::kNone);
        // Indexes must be fetched without filtering: a blend of indexes 10 and 200 would be 105,
        // whose colour has nothing to do with either.
        nearest  = gpu::create_sampler(kit.get(), gpu::SamplerInfo{});
    }
    ~Resolver() {
        gpu::release_graphics_pipeline(kit.get(), pipeline);
        gpu::release_sampler(kit.get(), nearest);
    }
    // This only records into the caller's command buffer. Uploads to the index and palette have to
    // be recorded or finished before it, and the caller submits.
    void record(gpu::CommandBuffer* cb, gpu::Texture* index, gpu::Texture* palette,
                gpu::Texture* target) const {
        gpu::ColorTargetInfo color;
        color.texture         = target;
        // The old content need not be loaded or cleared, because the full-screen triangle
        // overwrites every pixel.
        color.load_op         = gpu::LoadOp::kDontCare;
        // Cycling lets a frame draw into another copy of the target while an earlier frame's
        // download may still be reading the current one. The old pixels are lost by that, which
        // suits a pass that rewrites them all.
        color.cycle           = true;
        gpu::RenderPass* pass = gpu::begin_render_pass(cb, color);
        // A failed ASSERT returns from this method only, not from the test that called it. The
        // failure is still recorded.
        ASSERT_NE(pass, nullptr);
        gpu::bind_graphics_pipeline(pass, pipeline);
        // The order is the slot order of the shader: the index texture in slot 0, the palette in
        // slot 1.
        const gpu::TextureSamplerBinding samplers[2] = {{index, nearest}, {palette, nearest}};
        gpu::bind_fragment_samplers(pass, 0, samplers, 2);
        // Three vertices are drawn with no vertex buffer bound, so the vertex shader has to make
        // the corners from the vertex number.
        gpu::draw_primitives(pass, 3, 1, 0, 0);
        gpu::end_render_pass(pass);
    }
};

std::vector<uint8_t> palette_rgba(uint32_t seed) {
    // 1024 bytes are 256 entries of 4 bytes, one for each value an index byte can have.
    std::vector<uint8_t> p = pattern_bytes(1024, seed);
    // The alpha bytes, at 3, 7, 11 and so on, are made opaque, because cpu_resolve writes 255
    // there whatever the palette holds.
    for (size_t i = 3; i < p.size(); i += 4) {
        p[i] = 255;
    }
    return p;
}

// This is the reference for the resolve shader: each index byte becomes one RGBA pixel. The
// palette must have all 256 entries, since an index of 255 reads bytes 1020 to 1022.
std::vector<uint8_t> cpu_resolve(const std::vector<uint8_t>& indexes, const std::vector<uint8_t>& palette) {
    std::vector<uint8_t> out(indexes.size() * 4);
    for (size_t i = 0; i < indexes.size(); ++i) {
        // Index 5, for example, copies palette bytes 20, 21 and 22.
        std::memcpy(&out[i * 4], &palette[indexes[i] * 4u], 3);
        out[i * 4 + 3] = 255;
    }
    return out;
}

// The first differing pixel, for a readable failure instead of a million-byte dump.
std::string first_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                             uint32_t width, uint32_t bytes_per_pixel) {
    // The sizes are compared first because the loop runs over the length of got and reads want at
    // the same places.
    if (got.size() != want.size()) {
        return "sizes differ: " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    }
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            // With a width of 37 and 4 bytes per pixel, byte 302 belongs to pixel 75, which is
            // reported as pixel (1, 2) byte 2.
            const size_t pixel = i / bytes_per_pixel;
            return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
                   ") byte " + std::to_string(i % bytes_per_pixel) + ": " + std::to_string(got[i]) + " vs " +
                   std::to_string(want[i]);
        }
    }
    // Empty means equal. The tests compare the result with an empty string, so a failure prints
    // the text built above.
    return {};
}

TEST(GpuPasses, ResolveMatchesTheCpuLookupAtEverySize) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    Resolver resolve(kit);
    // One pipeline serves all the sizes below, so nothing about the target's size may be fixed in
    // it.
    ASSERT_NE(resolve.pipeline, nullptr);
    struct Size {
        uint32_t w, h;
    };
    // The classic screen, the widest game view, and odd sizes whose rows are no multiple of 4 bytes.
    const Size sizes[] = {{640, 480}, {1712, 480}, {1, 1}, {37, 19}, {1023, 3}, {3, 1023}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        // The seed depends on both sides, 278 for 37 x 19, so each size gets its own pattern. The
        // product is formed in size_t.
        const std::vector<uint8_t> indexes = pattern_bytes(size_t(s.w) * s.h, s.w * 7 + s.h);
        const std::vector<uint8_t> palette = palette_rgba(s.w);
        gpu::Texture*              index =
            gpu::create_texture(kit.get(), gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, s.w, s.h);
        gpu::Texture* pal =
            gpu::create_texture(kit.get(), gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler, 256, 1);
        gpu::Texture* target = gpu::create_texture(kit.get(), gpu::TextureFormat::kR8G8B8A8Unorm,
                                                   gpu::kTextureSampler | gpu::kTextureColorTarget, s.w, s.h);
        ASSERT_TRUE(index && pal && target);
        // The rows are handed over tightly packed, so 37 x 19 is 703 bytes with 37 to a row. Any
        // row alignment the driver wants has to be dealt with below this call, which is why the
        // odd widths are in the table.
        kit.upload(index, indexes);
        kit.upload(pal, palette);
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(kit.get());
        resolve.record(cb, index, pal, target);
        // Until here the draw is only recorded. The target is read back after the command buffer
        // is finished.
        kit.finish(cb);
        EXPECT_EQ(first_difference(kit.download(target), cpu_resolve(indexes, palette), s.w, 4), "");
        gpu::release_texture(kit.get(), index);
        gpu::release_texture(kit.get(), pal);
        gpu::release_texture(kit.get(), target);
    }
}

TEST(GpuPasses, RowRangeUploadLeavesTheOtherRows) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    // Rows 5 to 8 are replaced; rows 0 to 4 and 9 to 19 must come back as they were.
    const uint32_t w = 33, h = 20, first = 5, rows = 4;
    gpu::Texture*  t =
        gpu::create_texture(kit.get(), gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, w, h);
    ASSERT_NE(t, nullptr);
    // The two patterns use different seeds, so a row that was wrongly kept or wrongly replaced
    // shows as a difference.
    const std::vector<uint8_t> before = pattern_bytes(w * h, 1);
    kit.upload(t, before);
    // The new rows sit at an offset inside a larger transfer buffer, as an atlas's changed rows do.
    const std::vector<uint8_t> rows_bytes = pattern_bytes(w * rows, 2);
    gpu::TransferBuffer*       up =
        gpu::create_transfer_buffer(kit.get(), gpu::TransferUsage::kUpload, 64 + w * rows);
    auto* p = static_cast<uint8_t*>(gpu::map_transfer_buffer(kit.get(), up, true));
    // The first 64 bytes of the buffer are left unwritten. A copy that ignored the offset would
    // bring those into the texture.
    std::memcpy(p + 64, rows_bytes.data(), rows_bytes.size());
    gpu::unmap_transfer_buffer(kit.get(), up);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(kit.get());
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    // The source is 4 rows of 33 texels from byte 64, and the target starts at column 0, row 5.
    // Cycling is off because the other rows must survive: another copy of the texture would not
    // hold them.
    gpu::upload_to_texture(copy, {up, 64, w, rows}, {t, 0, first, w, rows}, false);
    gpu::end_copy_pass(copy);
    kit.finish(cb);
    std::vector<uint8_t> want = before;
    // The new rows start at byte 5 * 33 = 165 and cover 132 bytes.
    std::memcpy(&want[first * w], rows_bytes.data(), rows_bytes.size());
    EXPECT_EQ(first_difference(kit.download(t), want, w, 1), "");
    gpu::release_transfer_buffer(kit.get(), up);
    gpu::release_texture(kit.get(), t);
}

// A GPU buffer's texels into a texture: a region at an offset of the texture from rows wider than it, in
// one byte and four byte formats, the other texels kept; a region past the buffer's end is refused whole.
TEST(GpuPasses, ABufferCopiedIntoATextureRegionTakesItsRowsAtTheirPitch) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    struct Case {
        gpu::TextureFormat format;
        uint32_t           bytes_per_texel;
    };
    for (const Case& c :
         {Case{gpu::TextureFormat::kR8Unorm, 1}, Case{gpu::TextureFormat::kR8G8B8A8Unorm, 4}}) {
        SCOPED_TRACE(c.bytes_per_texel);
        // The region spans columns 3 to 23 and rows 2 to 8, so it touches no edge of the texture.
        // A source row is 26 texels of which 21 are used, and the 5 left over must be skipped.
        const uint32_t w = 29, h = 11, x = 3, y = 2, rw = 21, rh = 7, pitch = 26;
        gpu::Texture*  t = gpu::create_texture(kit.get(), c.format, gpu::kTextureSampler, w, h);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> before = pattern_bytes(size_t(w) * h * c.bytes_per_texel, 3);
        kit.upload(t, before);
        // The buffer holds exactly 7 rows of 26 texels, 182 in all. That is what makes the 8-row
        // copy further down too long.
        const std::vector<uint8_t> rows = pattern_bytes(size_t(pitch) * rh * c.bytes_per_texel, 4);
        gpu::Buffer*               b    = test_support::storage_buffer(kit.get(), rows);
        ASSERT_NE(b, nullptr);
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(kit.get());
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        // The pitch is given in texels, so the same 26 serves both formats. Cycling is off to keep
        // the texels around the region.
        gpu::copy_buffer_to_texture(copy, {b, 0, uint32_t(rows.size())}, pitch, {t, x, y, rw, rh}, false);
        gpu::end_copy_pass(copy);
        kit.finish(cb);
        std::vector<uint8_t> want = before;
        for (uint32_t r = 0; r < rh; ++r) {
            // In texels, row 0 goes from source 0 to target 2 * 29 + 3 = 61, and row 1 from 26 to
            // 90.
            std::memcpy(&want[(size_t(y + r) * w + x) * c.bytes_per_texel],
                        &rows[size_t(r) * pitch * c.bytes_per_texel], size_t(rw) * c.bytes_per_texel);
        }
        EXPECT_EQ(first_difference(kit.download(t), want, w, c.bytes_per_texel), "");

        // One more row than the buffer holds: nothing is copied, and the device says why.
        cb   = gpu::acquire_command_buffer(kit.get());
        copy = gpu::begin_copy_pass(cb);
        // Eight rows from the corner fit the texture, so only the source is too short: it would
        // need 7 * 26 + 21 = 203 texels of the 182.
        gpu::copy_buffer_to_texture(copy, {b, 0, uint32_t(rows.size())}, pitch, {t, 0, 0, rw, rh + 1}, false);
        gpu::end_copy_pass(copy);
        kit.finish(cb);
        // The picture expected is still that of the first copy. The refused one aimed at the
        // corner, so even a partly done copy would change texels the first one left alone.
        EXPECT_EQ(first_difference(kit.download(t), want, w, c.bytes_per_texel), "");
        // The copy call gives no result to test, and the command buffer finishes as usual, so
        // last_error is where the refusal can be seen.
        EXPECT_NE(gpu::last_error(kit.get()).find("outside its buffer"), std::string::npos);
        gpu::release_buffer(kit.get(), b);
        gpu::release_texture(kit.get(), t);
    }
}

TEST(GpuPasses, ComputeWritesBytePackedWords) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    const gpu::EmbeddedShader* code = gpu::find_shader(kGpuTestShaders, "CSPack");
    ASSERT_NE(code, nullptr);
    gpu::ComputePipelineInfo info;
    info.code                      = code->words;
    info.code_words                = code->count;
    info.entry                     = "CSPack";
    info.readonly_storage_buffers  = 1;
    info.readwrite_storage_buffers = 1;
    info.uniform_buffers           = 1;
    // This is the group size by which the dispatch below divides its work, so the two must change
    // together.
    info.threads_x = info.threads_y = 8;
    gpu::ComputePipeline* pipeline  = gpu::create_compute_pipeline(kit.get(), info);
    ASSERT_NE(pipeline, nullptr) << gpu::last_error(kit.get());
    // 4 pixels a word, rows of 13 words: the groups of 8 x 8 overhang on both sides.
    const uint32_t             words = 13, rows = 21, size = words * rows * 4;
    // The size is 13 * 21 * 4 = 1092 bytes, in rows of 52 one-byte pixels.
    const std::vector<uint8_t> input = pattern_bytes(size, 3);
    gpu::Buffer*               in    = gpu::create_buffer(kit.get(), gpu::kBufferComputeStorageRead, size);
    gpu::Buffer*               out   = gpu::create_buffer(kit.get(), gpu::kBufferComputeStorageWrite, size);
    gpu::TransferBuffer*       up = gpu::create_transfer_buffer(kit.get(), gpu::TransferUsage::kUpload, size);
    gpu::TransferBuffer* down = gpu::create_transfer_buffer(kit.get(), gpu::TransferUsage::kDownload, size);
    ASSERT_TRUE(in && out && up && down);
    std::memcpy(gpu::map_transfer_buffer(kit.get(), up, true), input.data(), size);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(kit.get());
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_buffer(copy, {up, 0}, {in, 0, size}, true);
    gpu::end_copy_pass(copy);
    // The shader gets the extent in words and rows, then the factor 7 and the addend 100 that the
    // CPU loop below uses as well.
    const uint32_t params[4] = {words, rows, 7, 100};
    gpu::push_compute_uniform_data(cb, 0, params, sizeof params);
    // The buffers to be written are named when the pass begins, while the read-only ones are bound
    // inside it. Cycling is fine here because the whole buffer is written anew.
    const gpu::StorageBufferWrite write{out, true};
    gpu::ComputePass*             pass = gpu::begin_compute_pass(cb, &write, 1);
    ASSERT_NE(pass, nullptr);
    gpu::bind_compute_pipeline(pass, pipeline);
    gpu::bind_compute_storage_buffers(pass, 0, &in, 1);
    // The group counts are rounded up: (13 + 7) / 8 = 2 and (21 + 7) / 8 = 3. That starts 16 x 24
    // threads for 13 x 21 words; without the rounding the last 5 columns and 5 rows would be
    // missed.
    gpu::dispatch(pass, (words + 7) / 8, (rows + 7) / 8, 1);
    gpu::end_compute_pass(pass);
    // The download is recorded after the compute pass in the same command buffer, so it takes the
    // shader's results.
    copy = gpu::begin_copy_pass(cb);
    gpu::download_from_buffer(copy, {out, 0, size}, {down, 0});
    gpu::end_copy_pass(copy);
    kit.finish(cb);
    std::vector<uint8_t> want(size);
    for (uint32_t i = 0; i < size; ++i) {
        // The cast keeps the low 8 bits: an input of 50 gives 450, stored as 194. In the shader
        // four such bytes share a word, so this also catches a carry that spills into the
        // neighbouring byte.
        want[i] = static_cast<uint8_t>(input[i] * 7 + 100);
    }
    // The mapping must not cycle: it has to show the copy that the download filled, not another
    // one.
    const auto*          p = static_cast<const uint8_t*>(gpu::map_transfer_buffer(kit.get(), down, false));
    std::vector<uint8_t> got(p, p + size);
    EXPECT_EQ(first_difference(got, want, words * 4, 1), "");
    gpu::release_compute_pipeline(kit.get(), pipeline);
    gpu::release_buffer(kit.get(), in);
    gpu::release_buffer(kit.get(), out);
    gpu::release_transfer_buffer(kit.get(), up);
    gpu::release_transfer_buffer(kit.get(), down);
}

// Frame n+1's uploads are written while frame n may still run: with cycling, every frame's picture is its
// own, and three frames stay in flight.
TEST(GpuPasses, CyclingKeepsEveryFrameInFlightApart) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    Resolver       resolve(kit);
    const uint32_t w = 320, h = 200, frames = 12, in_flight = 3;
    gpu::Device*   dev   = kit.get();
    // All frames share one index texture, palette, target and pair of upload buffers. Only cycling
    // keeps them apart, which is what the test is about.
    gpu::Texture*  index = gpu::create_texture(dev, gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, w, h);
    gpu::Texture*  pal =
        gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler, 256, 1);
    gpu::Texture*        target   = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm,
                                                        gpu::kTextureSampler | gpu::kTextureColorTarget, w, h);
    gpu::TransferBuffer* index_up = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, w * h);
    gpu::TransferBuffer* pal_up   = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, 1024);
    // The download buffers are not shared: each slot has its own, because its bytes are read by
    // the CPU only several frames later.
    gpu::TransferBuffer* downs[in_flight];
    for (auto& d : downs) {
        d = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kDownload, w * h * 4);
    }
    gpu::Fence*                       fences[in_flight] = {};
    // The expected pictures are kept by frame number, as each is computed when its frame is
    // recorded and needed only when its fence is waited for.
    std::vector<std::vector<uint8_t>> wanted(frames);
    // This waits for a frame, frees its fence and compares its picture. The slot is the frame
    // number modulo 3, so it has to run before that slot is used again.
    auto                              check = [&](uint32_t frame) {
        const uint32_t slot = frame % in_flight;
        // The wait comes before the mapping, since until the fence is signalled the GPU may still
        // be writing the download buffer.
        ASSERT_TRUE(gpu::wait_for_fences(dev, true, &fences[slot], 1));
        gpu::release_fence(dev, fences[slot]);
        fences[slot] = nullptr;
        const auto* p = static_cast<const uint8_t*>(gpu::map_transfer_buffer(dev, downs[slot], false));
        std::vector<uint8_t> got(p, p + w * h * 4);
        EXPECT_EQ(first_difference(got, wanted[frame], w, 4), "") << "frame " << frame;
    };
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // Frame 3 first checks frame 0, which empties slot 0 for it. So no more than three frames
        // are unfinished at a time, and no fence is overwritten unreleased.
        if (frame >= in_flight) {
            check(frame - in_flight);
        }
        // The seeds change with the frame, for the indexes and the palette alike, so a picture
        // made from a neighbouring frame's data would not match.
        const std::vector<uint8_t> indexes = pattern_bytes(w * h, 100 + frame);
        const std::vector<uint8_t> palette = palette_rgba(200 + frame);
        wanted[frame]                      = cpu_resolve(indexes, palette);
        // Mapping with cycling gives a copy that no earlier frame still reads. Without it, these
        // bytes could replace the input of a frame in flight.
        std::memcpy(gpu::map_transfer_buffer(dev, index_up, true), indexes.data(), indexes.size());
        std::memcpy(gpu::map_transfer_buffer(dev, pal_up, true), palette.data(), palette.size());
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        // Leaving the row length and row count at 0 takes the source as tightly packed. The
        // textures are cycled too, which is allowed because each upload replaces all their texels.
        gpu::upload_to_texture(copy, {index_up, 0, 0, 0}, {index, 0, 0, w, h}, true);
        gpu::upload_to_texture(copy, {pal_up, 0, 0, 0}, {pal, 0, 0, 256, 1}, true);
        gpu::end_copy_pass(copy);
        resolve.record(cb, index, pal, target);
        copy = gpu::begin_copy_pass(cb);
        gpu::download_from_texture(copy, {target, 0, 0, w, h}, {downs[frame % in_flight], 0, 0, 0});
        gpu::end_copy_pass(copy);
        // The fence goes into the slot whose download buffer was just recorded, so check finds the
        // two together.
        fences[frame % in_flight] = gpu::submit_and_acquire_fence(cb);
        ASSERT_NE(fences[frame % in_flight], nullptr);
    }
    // The loop above has checked frames 0 to 8, so 9, 10 and 11 remain.
    for (uint32_t frame = frames - in_flight; frame < frames; ++frame) {
        check(frame);
    }
    // By now each fence has been waited for, so none of the frames still uses what is released
    // here.
    gpu::release_texture(dev, index);
    gpu::release_texture(dev, pal);
    gpu::release_texture(dev, target);
    gpu::release_transfer_buffer(dev, index_up);
    gpu::release_transfer_buffer(dev, pal_up);
    for (auto* d : downs) {
        gpu::release_transfer_buffer(dev, d);
    }
}

// Each draw pushes its own 4,096-byte uniform slot; the ring must keep every draw's copy, not the last one.
TEST(GpuPasses, EveryDrawReadsTheUniformsPushedForIt) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*           dev = kit.get();
    gpu::GraphicsPipeline* pipeline =
        kit.pipeline(kit.shader("VSMain", gpu::ShaderStage::kVertex, 0, 0, 0),
                     kit.shader("PSUniformColour", gpu::ShaderStage::kFragment, 0, 0, 1),
                     gpu::TextureFormat::kR8G8B8A8Unorm, gpu::Blend::kNone);
    ASSERT_NE(pipeline, nullptr);
    // Each strip is 512 / 8 = 64 columns wide and is painted by its own draw.
    const uint32_t w = 512, h = 8, strips = 8, strip = w / strips;
    gpu::Texture*  target =
        gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureColorTarget, w, h);
    // For each strip this keeps the 256 RGBA entries pushed for it, as bytes, for the comparison
    // at the end.
    std::vector<std::vector<uint8_t>> colours(strips, std::vector<uint8_t>(256 * 4));
    gpu::CommandBuffer*               cb = gpu::acquire_command_buffer(dev);
    gpu::ColorTargetInfo              color;
    color.texture         = target;
    color.load_op         = gpu::LoadOp::kClear;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, color);
    gpu::bind_graphics_pipeline(pass, pipeline);
    for (uint32_t k = 0; k < strips; ++k) {
        float block[256 * 4];
        for (uint32_t j = 0; j < 256; ++j) {
            for (uint32_t c = 0; c < 3; ++c) {
                // Entry 0 stays below 100 and the others below 120. The shader's sum of two
                // entries is thus at most 218, and no clamping at 255 can hide a wrong entry. For
                // k = 1, j = 2, c = 0 the value is 27 + 20 = 47.
                colours[k][j * 4 + c] =
                    static_cast<uint8_t>((j * 7 + k * 13 + c * 29) % 100 + (j == 0 ? 0 : 20));
                block[j * 4 + c] = colours[k][j * 4 + c] / 255.0f;
            }
            colours[k][j * 4 + 3] = 255;
            block[j * 4 + 3]      = 1.0f;
        }
        // The push is made inside the open pass and before its draw. The slot is the same each
        // time, so draws that are still only recorded must keep what was pushed for them.
        gpu::push_fragment_uniform_data(cb, 0, block, sizeof block);
        // The triangle covers the whole target, so the scissor confines each draw to its strip;
        // strip 3 is columns 192 to 255. Without it the last draw would paint over all the others.
        gpu::set_scissor(pass, {int32_t(k * strip), 0, int32_t(strip), int32_t(h)});
        gpu::draw_primitives(pass, 3, 1, 0, 0);
    }
    gpu::end_render_pass(pass);
    kit.finish(cb);
    const std::vector<uint8_t> got = kit.download(target);
    for (uint32_t x = 0; x < w; ++x) {
        // The column chooses the strip and the entry: column 300 lies in strip 4 and reads entry
        // 44. Over its 64 columns a strip reads a quarter of its block, and strips 4 to 7 go
        // through the same entries as 0 to 3.
        const uint32_t k = x / strip, j = x & 255;
        for (uint32_t c = 0; c < 4; ++c) {
            // The colour is entry j plus entry 0, with entry 0 counted once where j is 0 and alpha
            // left at 255. Column 65 has k = 1 and j = 65, so its red is 88 + 13 = 101.
            const int want = colours[k][j * 4 + c] + (j != 0 && c < 3 ? colours[k][c] : 0);
            // One row is enough because the colours depend on the column alone. The tolerance of 1
            // covers the rounding from float to 8 bits.
            ASSERT_NEAR(got[(3 * w + x) * 4 + c], want, 1) << "column " << x << " channel " << c;
        }
    }
    gpu::release_texture(dev, target);
    gpu::release_graphics_pipeline(dev, pipeline);
}

// Instanced quads from a storage buffer over a known background, in each of the four blends.
TEST(GpuPasses, InstancedQuadsBlendAsEachBlendSays) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*   dev = kit.get();
    const uint32_t w = 64, h = 16, quads = 4;
    // The background is partly transparent, so blends that read or change the target's alpha give
    // results that can be told apart.
    const float    background[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    // Each quad covers a 16 x 16 cell; the last one overlaps the third, so that instance order shows.
    const float          records[quads][8] = {{0, 0, 16, 16, 0.5f, 0.25f, 1.0f, 0.5f},
                                              {16, 0, 16, 16, 1.0f, 0.0f, 0.0f, 1.0f},
                                              {32, 0, 32, 16, 0.1f, 0.9f, 0.3f, 0.25f},
                                              {48, 0, 16, 16, 0.3f, 0.2f, 0.1f, 0.75f}};
    gpu::Buffer*         buffer = gpu::create_buffer(dev, gpu::kBufferGraphicsStorageRead, sizeof records);
    gpu::TransferBuffer* up = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, sizeof records);
    // The records are written once, before the loop; each blend uploads the same bytes again.
    std::memcpy(gpu::map_transfer_buffer(dev, up, true), records, sizeof records);
    struct Case {
        gpu::Blend  blend;
        const char* name;
    };
    const Case cases[] = {{gpu::Blend::kNone, "none"},
                          {gpu::Blend::kPremultiplied, "premultiplied"},
                          {gpu::Blend::kAlpha, "alpha"},
                          {gpu::Blend::kAdditive, "additive"},
                          {gpu::Blend::kInside, "inside"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blend is part of the pipeline, so each case has to build its own.
        gpu::GraphicsPipeline* pipeline =
            kit.pipeline(kit.shader("VSQuads", gpu::ShaderStage::kVertex, 0, 1, 1),
                         kit.shader("PSFlat", gpu::ShaderStage::kFragment, 0, 0, 0),
                         gpu::TextureFormat::kR8G8B8A8Unorm, c.blend);
        ASSERT_NE(pipeline, nullptr);
        gpu::Texture* target =
            gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureColorTarget, w, h);
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        gpu::upload_to_buffer(copy, {up, 0}, {buffer, 0, sizeof records}, false);
        gpu::end_copy_pass(copy);
        gpu::ColorTargetInfo color;
        color.texture = target;
        color.load_op = gpu::LoadOp::kClear;
        std::memcpy(color.clear, background, sizeof background);
        gpu::RenderPass* pass = gpu::begin_render_pass(cb, color);
        gpu::bind_graphics_pipeline(pass, pipeline);
        gpu::bind_vertex_storage_buffers(pass, 0, &buffer, 1);
        // The target's size is in pixels, the same unit as the rectangles in the records.
        const float size[4] = {float(w), float(h), 0, 0};
        gpu::push_vertex_uniform_data(cb, 0, size, sizeof size);
        // Six vertices make the two triangles of a quad, and each of the four instances is one
        // record.
        gpu::draw_primitives(pass, 6, quads, 0, 0);
        gpu::end_render_pass(pass);
        kit.finish(cb);
        const std::vector<uint8_t> got = kit.download(target);
        // The CPU plays the quads over one cell at a time, in instance order and starting from the
        // clear colour, and then compares a single pixel.
        for (uint32_t cell = 0; cell < 4; ++cell) {
            float dst[4];
            std::memcpy(dst, background, sizeof dst);
            for (uint32_t q = 0; q < quads; ++q) {
                const float* r = records[q];
                // A record is x, y, width and height, then a colour. The right edge is exclusive.
                // Cell 3 starts at 48 and lies in both the third quad (32 to 64) and the fourth
                // (48 to 64), so it is blended twice.
                if (cell * 16 < r[0] || cell * 16 >= r[0] + r[2]) {
                    continue;
                }
                const float* s = r + 4;
                for (int ch = 0; ch < 4; ++ch) {
                    const float sa = s[3];
                    switch (c.blend) {
                        case gpu::Blend::kNone:
                            dst[ch] = s[ch];
                            break;
                        // The source colour counts as already multiplied by its alpha. Red in cell
                        // 0 is 0.5 + 0.2 * 0.5 = 0.6.
                        case gpu::Blend::kPremultiplied:
                            dst[ch] = s[ch] + dst[ch] * (1 - sa);
                            break;
                        // Colour is scaled by the source alpha, but the alpha channel adds it
                        // unscaled. In cell 0 red is 0.25 + 0.1 = 0.35 and alpha is 0.5 + 0.8 *
                        // 0.5 = 0.9.
                        case gpu::Blend::kAlpha:
                            dst[ch] = ch < 3 ? s[ch] * sa + dst[ch] * (1 - sa) : sa + dst[ch] * (1 - sa);
                            break;
                        // Sums may pass 1: blue in cell 0 is 1.0 + 0.6 = 1.6, which the clamp
                        // below turns into 1.
                        case gpu::Blend::kAdditive:
                            dst[ch] = s[ch] + dst[ch];
                            break;
                        // Red in cell 0 is 0.5 * 0.8 + 0.2 * 0.5 = 0.5, and alpha stays 0.8.
                        case gpu::Blend::kInside:
                            // The target's alpha (channel 3, still unchanged here) scales the source and
                            // stays.
                            dst[ch] = ch < 3 ? s[ch] * dst[3] + dst[ch] * (1 - sa) : dst[ch];
                            break;
                    }
                    // The clamp follows each quad and not just the last, because the UNORM target
                    // cannot hold more than 1 between two blends. In cell 3 the fourth quad must
                    // start from the clamped value.
                    dst[ch] = dst[ch] > 1 ? 1 : dst[ch];
                }
            }
            // The pixel is taken from the middle of the cell, at x = 8, 24, 40 or 56, so the exact
            // edges of the quads play no part.
            const uint32_t x = cell * 16 + 8, y = 8;
            for (int ch = 0; ch < 4; ++ch) {
                // The limit is one 8-bit step, with a little added for float error in the product
                // with 255.
                EXPECT_NEAR(got[(y * w + x) * 4 + ch], dst[ch] * 255.0f, 1.01f)
                    << "cell " << cell << " channel " << ch;
            }
        }
        gpu::release_texture(dev, target);
        gpu::release_graphics_pipeline(dev, pipeline);
    }
    gpu::release_buffer(dev, buffer);
    gpu::release_transfer_buffer(dev, up);
}

// The fragment stage's slot order: samplers, then storage buffers, then the uniform block in its own set,
// as the presenter's compose pass binds them.
TEST(GpuPasses, ComposeReadsSamplersStorageAndUniformsInSlotOrder) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*           dev = kit.get();
    gpu::GraphicsPipeline* pipeline =
        kit.pipeline(kit.shader("VSMain", gpu::ShaderStage::kVertex, 0, 0, 0),
                     kit.shader("PSComposeOffset", gpu::ShaderStage::kFragment, 2, 2, 1),
                     gpu::TextureFormat::kR8G8B8A8Unorm, gpu::Blend::kNone);
    gpu::Sampler* nearest = gpu::create_sampler(dev, gpu::SamplerInfo{});
    ASSERT_TRUE(pipeline && nearest);
    // The storage buffers are made of whole 4-byte words, so the 407 pixels are rounded up to 408
    // bytes.
    const uint32_t             w = 37, h = 11, bytes = (w * h + 3) / 4 * 4;
    const std::vector<uint8_t> indexes = pattern_bytes(w * h, 21);
    const std::vector<uint8_t> palette = palette_rgba(22);
    std::vector<uint8_t>       shown   = pattern_bytes(bytes, 23);
    std::vector<uint8_t>       cover   = pattern_bytes(bytes, 24);
    for (uint8_t& c : cover) {
        c = c & 1;  // about half the pixels are the scene's
    }
    gpu::Texture* index = gpu::create_texture(dev, gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, w, h);
    gpu::Texture* pal =
        gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler, 256, 1);
    gpu::Texture* target =
        gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureColorTarget, w, h);
    gpu::Buffer*         storage[2] = {gpu::create_buffer(dev, gpu::kBufferGraphicsStorageRead, bytes),
                                       gpu::create_buffer(dev, gpu::kBufferGraphicsStorageRead, bytes)};
    // One upload buffer carries both inputs: shown from byte 0 and cover from byte 408.
    gpu::TransferBuffer* up = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, bytes * 2);
    ASSERT_TRUE(index && pal && target && storage[0] && storage[1] && up);
    kit.upload(index, indexes);
    kit.upload(pal, palette);
    auto* p = static_cast<uint8_t*>(gpu::map_transfer_buffer(dev, up, true));
    std::memcpy(p, shown.data(), bytes);
    std::memcpy(p + bytes, cover.data(), bytes);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_buffer(copy, {up, 0}, {storage[0], 0, bytes}, true);
    gpu::upload_to_buffer(copy, {up, bytes}, {storage[1], 0, bytes}, true);
    gpu::end_copy_pass(copy);
    // Only the first value is used by the check below; the rest fill the block up to 16 bytes.
    const uint32_t offset[4] = {5, 0, 0, 0};
    gpu::push_fragment_uniform_data(cb, 0, offset, sizeof offset);
    gpu::ColorTargetInfo color;
    color.texture         = target;
    color.load_op         = gpu::LoadOp::kDontCare;
    gpu::RenderPass* pass = gpu::begin_render_pass(cb, color);
    gpu::bind_graphics_pipeline(pass, pipeline);
    // The two samplers hold different textures and the two storage buffers different patterns, so
    // swapped slots would change the picture.
    const gpu::TextureSamplerBinding samplers[2] = {{index, nearest}, {pal, nearest}};
    gpu::bind_fragment_samplers(pass, 0, samplers, 2);
    // Storage slots are counted from 0 again and do not go on from the two samplers.
    gpu::bind_fragment_storage_buffers(pass, 0, storage, 2);
    gpu::draw_primitives(pass, 3, 1, 0, 0);
    gpu::end_render_pass(pass);
    kit.finish(cb);
    std::vector<uint8_t> want_indexes(w * h);
    for (uint32_t i = 0; i < w * h; ++i) {
        // Where cover is 1 the index comes from shown, elsewhere from the index texture. The
        // offset is added after that choice and wraps at 256, so 253 becomes 2.
        want_indexes[i] = static_cast<uint8_t>((cover[i] != 0 ? shown[i] : indexes[i]) + 5);
    }
    EXPECT_EQ(first_difference(kit.download(target), cpu_resolve(want_indexes, palette), w, 4), "");
    gpu::release_texture(dev, index);
    gpu::release_texture(dev, pal);
    gpu::release_texture(dev, target);
    gpu::release_buffer(dev, storage[0]);
    gpu::release_buffer(dev, storage[1]);
    gpu::release_transfer_buffer(dev, up);
    gpu::release_sampler(dev, nearest);
    gpu::release_graphics_pipeline(dev, pipeline);
}

// The largest compute layout the scene passes use: 8 read-only and 8 read-write buffers and 4 uniform blocks,
// each reaching its own slot.
TEST(GpuPasses, ComputeReachesEverySlotOfTheLargestLayout) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*               dev  = kit.get();
    const gpu::EmbeddedShader* code = gpu::find_shader(kGpuTestShaders, "CSAllSlots");
    ASSERT_NE(code, nullptr);
    gpu::ComputePipelineInfo info;
    info.code                      = code->words;
    info.code_words                = code->count;
    info.entry                     = "CSAllSlots";
    info.readonly_storage_buffers  = 8;
    info.readwrite_storage_buffers = 8;
    info.uniform_buffers           = 4;
    // A single group is dispatched below, which is enough because only the first word of each
    // buffer is filled and read back.
    info.threads_x = info.threads_y = 8;
    gpu::ComputePipeline* pipeline  = gpu::create_compute_pipeline(dev, info);
    ASSERT_NE(pipeline, nullptr) << gpu::last_error(dev);
    gpu::Buffer*            ro[8];
    gpu::StorageBufferWrite rw[8];
    gpu::TransferBuffer*    up    = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, 8 * 4);
    gpu::TransferBuffer*    down  = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kDownload, 8 * 4);
    // The pointer stays in use through the loop below, which fills in one word for each read-only
    // buffer as it records that buffer's copy.
    auto*                   words = static_cast<uint32_t*>(gpu::map_transfer_buffer(dev, up, true));
    gpu::CommandBuffer*     cb    = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*          copy  = gpu::begin_copy_pass(cb);
    for (uint32_t k = 0; k < 8; ++k) {
        ro[k]    = gpu::create_buffer(dev, gpu::kBufferComputeStorageRead, 256);
        rw[k]    = {gpu::create_buffer(dev, gpu::kBufferComputeStorageWrite, 256), true};
        // The words are 1000 to 8000, so the thousands in a result tell which read-only buffer was
        // read.
        words[k] = 1000 * (k + 1);
        gpu::upload_to_buffer(copy, {up, k * 4}, {ro[k], 0, 4}, false);
    }
    gpu::end_copy_pass(copy);
    for (uint32_t u = 0; u < 4; ++u) {
        // The four blocks start with 10, 11, 12 and 13, and each is pushed to its own slot.
        const uint32_t value[4] = {10 + u, 0, 0, 0};
        gpu::push_compute_uniform_data(cb, u, value, sizeof value);
    }
    // All eight writable buffers are passed at the start of the pass, and their place in the array
    // is their slot.
    gpu::ComputePass* pass = gpu::begin_compute_pass(cb, rw, 8);
    gpu::bind_compute_pipeline(pass, pipeline);
    gpu::bind_compute_storage_buffers(pass, 0, ro, 8);
    gpu::dispatch(pass, 1, 1, 1);
    gpu::end_compute_pass(pass);
    copy = gpu::begin_copy_pass(cb);
    for (uint32_t k = 0; k < 8; ++k) {
        gpu::download_from_buffer(copy, {rw[k].buffer, 0, 4}, {down, k * 4});
    }
    gpu::end_copy_pass(copy);
    kit.finish(cb);
    const auto* got = static_cast<const uint32_t*>(gpu::map_transfer_buffer(dev, down, false));
    for (uint32_t k = 0; k < 8; ++k) {
        // Output k combines read-only buffer k with uniform k % 4. Slot 5 gives 6000 + 11 * 6 =
        // 6066. Slots 0 and 4 share a uniform but give 1010 and 5050, so a mix-up of either kind
        // changes the number.
        EXPECT_EQ(got[k], 1000 * (k + 1) + (10 + k % 4) * (k + 1)) << "slot " << k;
        gpu::release_buffer(dev, ro[k]);
        gpu::release_buffer(dev, rw[k].buffer);
    }
    gpu::release_transfer_buffer(dev, up);
    gpu::release_transfer_buffer(dev, down);
    gpu::release_compute_pipeline(dev, pipeline);
}

// Cycling takes another copy exactly while a command buffer, recorded or in flight, may still read the
// current one; an idle buffer is written in place.
TEST(GpuPasses, CyclingHandsOutAnotherCopyOnlyWhileInUse) {
    GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*         dev   = kit.get();
    gpu::TransferBuffer* up    = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, 256);
    gpu::Buffer*         dst   = gpu::create_buffer(dev, gpu::kBufferComputeStorageRead, 256);
    // The mapped address stands for the copy: the same pointer means the same copy, and another
    // pointer means a cycle took place.
    void*                first = gpu::map_transfer_buffer(dev, up, true);
    EXPECT_EQ(gpu::map_transfer_buffer(dev, up, true), first);  // nothing uses it yet
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    // Recording this copy is enough to put the buffer in use, although nothing has been submitted
    // yet.
    gpu::upload_to_buffer(copy, {up, 0}, {dst, 0, 256}, false);
    gpu::end_copy_pass(copy);
    // The recorded copy will read the first copy: writing the next frame's bytes must not land there.
    void* second = gpu::map_transfer_buffer(dev, up, true);
    EXPECT_NE(second, first);
    // Without cycling the current copy is returned, and since the last mapping that is the second
    // one.
    EXPECT_EQ(gpu::map_transfer_buffer(dev, up, false), second);
    // Once the command buffer is finished, the copy it read from is no longer in use.
    kit.finish(cb);
    // Both copies are free again, so the current one is kept.
    EXPECT_EQ(gpu::map_transfer_buffer(dev, up, true), second);
    gpu::release_transfer_buffer(dev, up);
    gpu::release_buffer(dev, dst);
}

}  // namespace
