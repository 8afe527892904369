// The GPU presenter's video overlay on lavapipe: the colour conversion against a C++ model of it (levels,
// matrices, plane layouts, odd sizes), the cubic scaling and the dither on flat pictures, the letterbox, the
// overlay's life (no frame, a frame that cannot be shown, no pipelines), and decoded test clips against the
// video player's own conversion to RGBA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "port/video/port_video_overlay.h"
#include "port/video/port_webmplayer.h"
#include "port/video/port_yuv.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_gpu_video.h"
#include "tests/port/video/test_videos.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"

namespace {

namespace gpu = plat::gpu;

// Decodes an IEEE half by its fields: 1 sign bit, 5 exponent bits biased by 15, 10 fraction bits.
// 0x3C00 has exponent 15 and fraction 0, so it becomes 1024 * 2^-10 = 1.0.
float half_to_float(uint16_t h) {
    const int   exponent = (h >> 10) & 31;
    const int   mantissa = h & 1023;
    const float sign     = (h & 0x8000) != 0 ? -1.0f : 1.0f;
    // Exponent 0 holds zero and the subnormals, which have no implied leading 1: the fraction
    // counts steps of 2^-24.
    if (exponent == 0) {
        return sign * std::ldexp(static_cast<float>(mantissa), -24);
    }
    // The fraction is ignored here, so a NaN comes out as infinity too. That matters to
    // largest_difference: std::max would pass over a NaN, while an infinite difference exceeds any
    // tolerance.
    if (exponent == 31) {
        return sign * INFINITY;
    }
    // Adding 1024 restores the implied leading bit. The power is exponent - 15 for the bias, less
    // 10 because the fraction is taken as a whole number, hence exponent - 25.
    return sign * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

// The converted frame (rgbTexture) as floats, RGBA a pixel.
std::vector<float> converted() {
    // The conversion has to be recorded and finished before the texture is read back, since the
    // read fetches whatever the GPU has written by then.
    gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
    convert_video_frame(cb);
    test_support::finish_on_presenter(cb);
    std::vector<float> out;
    // With no converted texture the result is empty. Callers notice it through a size check, their
    // own or the one in largest_difference.
    if (gpu_video().rgbTexture == nullptr) {
        return out;
    }
    const std::vector<uint8_t> raw = test_support::read_presenter_texture(gpu_video().rgbTexture);
    // Two bytes make one channel and four channels one pixel, so a 4 x 2 frame gives 64 bytes and
    // 32 floats.
    out.resize(raw.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        uint16_t h = 0;
        std::memcpy(&h, &raw[i * 2], 2);
        out[i] = half_to_float(h);
    }
    return out;
}

// A frame whose planes the test owns; samples are stored little-endian in 2 bytes above 8 bits.
struct OwnedFrame {
    // Its plane pointers lead into `bytes`. A copy of this struct shares those pointers, so the
    // OwnedFrame must outlive such copies and its vectors must not be resized after construction.
    PortVideoFrame                    frame;
    std::vector<std::vector<uint8_t>> bytes;

    // planes of (width, height) samples (pairs for interleaved chroma), each row padded by `pad` bytes.
    OwnedFrame(int w, int h, int shift_x, int shift_y, int depth, bool one_plane, bool interleaved,
               int matrix, bool full, int pad = 3) {
        frame.width        = w;
        frame.height       = h;
        frame.chromaShiftX = shift_x;
        frame.chromaShiftY = shift_y;
        frame.bitDepth     = depth;
        frame.onePlane     = one_plane;
        frame.interleaved  = interleaved;
        frame.matrix       = matrix;
        frame.fullRange    = full;
        const int b        = depth <= 8 ? 1 : 2;
        // Chroma sizes round up, so an odd last column or row still has a chroma sample: width 7
        // with shift 1 gives (7 + 1) >> 1 = 4.
        const int cw       = (w + (1 << shift_x) - 1) >> shift_x;
        const int ch       = (h + (1 << shift_y) - 1) >> shift_y;
        const int count    = one_plane ? 1 : interleaved ? 2 : 3;
        bytes.resize(count);
        for (int i = 0; i < count; ++i) {
            // Widths are counted in samples, not texels: an interleaved chroma row holds two
            // samples for every chroma position.
            const int pw     = i == 0 ? w : cw * (interleaved ? 2 : 1);
            const int ph     = i == 0 ? h : ch;
            // The stride is in bytes and, with the default pad, longer than the row: 7 samples of
            // 8 bits give 10, and 6 samples of 16 bits give 15, which is not even a multiple of
            // the sample size. Code that assumes tight or aligned rows then reads the wrong
            // samples.
            frame.strides[i] = static_cast<int64_t>(pw) * b + pad;
            // The 0xEE filling stays in the padding, because set, fill and pattern write only real
            // samples. Padding taken for picture data therefore shows up as a wrong colour.
            bytes[i]         = std::vector<uint8_t>(static_cast<size_t>(frame.strides[i]) * ph, 0xEE);
            frame.planes[i]  = bytes[i].data();
        }
    }
    int samples_across(int plane) const {
        const int cw = (frame.width + (1 << frame.chromaShiftX) - 1) >> frame.chromaShiftX;
        return plane == 0 ? frame.width : cw * (frame.interleaved ? 2 : 1);
    }
    int rows(int plane) const {
        return plane == 0 ? frame.height
                          : (frame.height + (1 << frame.chromaShiftY) - 1) >> frame.chromaShiftY;
    }
    // x counts samples. In an interleaved plane the chroma position i has its first component at 2
    // * i and its second at 2 * i + 1.
    void set(int plane, int x, int y, int v) {
        uint8_t* p = bytes[plane].data() + y * frame.strides[plane];
        if (frame.bitDepth <= 8) {
            p[x] = static_cast<uint8_t>(v);
        } else {
            p[2 * x]     = static_cast<uint8_t>(v & 255);
            p[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    int get(int plane, int x, int y) const {
        const uint8_t* p = bytes[plane].data() + y * frame.strides[plane];
        return frame.bitDepth <= 8 ? p[x] : p[2 * x] | (p[2 * x + 1] << 8);
    }
    // On an interleaved plane this gives both chroma components the same value.
    void fill(int plane, int v) {
        for (int y = 0; y < rows(plane); ++y) {
            for (int x = 0; x < samples_across(plane); ++x) {
                set(plane, x, y, v);
            }
        }
    }
    // Every sample from a fixed seed within [low, high].
    void pattern(uint32_t seed, int low, int high) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Two random bytes are used for a sample, and a plane has no more samples than bytes,
            // so twice the plane's size is enough. The plane number is added to the seed to give
            // the planes different contents.
            const std::vector<uint8_t> r =
                test_support::pattern_bytes(bytes[i].size() * 2, seed + uint32_t(i));
            size_t k = 0;
            for (int y = 0; y < rows(int(i)); ++y) {
                for (int x = 0; x < samples_across(int(i)); ++x, ++k) {
                    // Both ends are included: 16 to 235 is a modulus of 220 plus 16. For full
                    // 16-bit samples the modulus is 65536, which fits an int and leaves the value
                    // as it is.
                    const int v = (r[2 * k] | (r[2 * k + 1] << 8)) % (high - low + 1) + low;
                    set(int(i), x, y, v);
                }
            }
        }
    }
};

// The C++ model of the conversion: luma exact, chroma sampled linearly (edges clamped) at the luma texel's
// centre, then levels and matrix as the colour block says.
std::vector<float> model(const OwnedFrame& f) {
    const PortVideoFrame&   fr     = f.frame;
    // The levels and matrix come from the same function the presenter's code offers, so the model
    // checks how the shader applies them. Their values are checked separately in the
    // GpuVideoColour test.
    const VideoColourParams cp     = video_colour_params(fr);
    // Samples are scaled by the range of their storage, not of their bit depth: a 10-bit 1023 is
    // 1023 / 65535, about 0.0156. The levels in the colour block must make up for that.
    const double            top    = fr.bitDepth <= 8 ? 255.0 : 65535.0;
    const int               cw     = (fr.width + (1 << fr.chromaShiftX) - 1) >> fr.chromaShiftX;
    const int               ch     = (fr.height + (1 << fr.chromaShiftY) - 1) >> fr.chromaShiftY;
    auto                    chroma = [&](int plane, int component, int x, int y) {
        // Carries the luma texel's centre into chroma texel coordinates. For width 7 and 4 chroma
        // columns, x = 0 gives 0.5 / 7 * 4 - 0.5 = -0.214.
        const double u = (x + 0.5) / fr.width * cw - 0.5;
        const double v = (y + 0.5) / fr.height * ch - 0.5;
        // floor, not a plain cast, because the coordinate can be negative at the left and top
        // edges. -0.214 must give u0 = -1 and fu = 0.786; truncation would give 0 and a negative
        // weight.
        const int    u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
        const double fu = u - u0, fv = v - v0;
        auto         at = [&](int i, int j) {
            // Clamping repeats the edge sample. In the example above, columns -1 and 0 both read
            // column 0, so the edge keeps its own chroma.
            i           = std::clamp(i, 0, cw - 1);
            j           = std::clamp(j, 0, ch - 1);
            const int k = fr.interleaved ? 2 * i + component : i;
            return f.get(plane, k, j) / top;
        };
        return (1 - fv) * ((1 - fu) * at(u0, v0) + fu * at(u0 + 1, v0)) +
               fv * ((1 - fu) * at(u0, v0 + 1) + fu * at(u0 + 1, v0 + 1));
    };
    std::vector<float> out(size_t(fr.width) * fr.height * 4);
    for (int y = 0; y < fr.height; ++y) {
        for (int x = 0; x < fr.width; ++x) {
            const double luma = f.get(0, x, y) / top;
            double       cb = 0, cr = 0;
            if (!fr.onePlane) {
                cb = chroma(1, 0, x, y);
                // Interleaved frames have both components in plane 1; planar ones have the second
                // in plane 2.
                cr = fr.interleaved ? chroma(1, 1, x, y) : chroma(2, 0, x, y);
            }
            double rgb[3];
            // Matrix 3 means the planes already hold colour, in the order green, blue, red. All
            // three take the luma levels, and no matrix is applied.
            if (fr.matrix == 3) {
                rgb[0] = cr * cp.gLevels[0] + cp.gLevels[1];
                rgb[1] = luma * cp.gLevels[0] + cp.gLevels[1];
                rgb[2] = cb * cp.gLevels[0] + cp.gLevels[1];
            } else {
                // A luma-only frame gets zero chroma after the levels, not before. Passing 0
                // through the limited 8-bit levels would give about -0.571 and tint the grey.
                const double v[3]    = {luma * cp.gLevels[0] + cp.gLevels[1],
                                     fr.onePlane ? 0.0 : cb * cp.gLevels[2] + cp.gLevels[3],
                                     fr.onePlane ? 0.0 : cr * cp.gLevels[2] + cp.gLevels[3]};
                   const float* rows[3] = {cp.gToR, cp.gToG, cp.gToB};
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = rows[c][0] * v[0] + rows[c][1] * v[1] + rows[c][2] * v[2];
                }
            }
            float* px = &out[(size_t(y) * fr.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                px[c] = static_cast<float>(std::clamp(rgb[c], 0.0, 1.0));
            }
            px[3] = 1.0f;
        }
    }
    return out;
}

// The largest difference between two RGBA float pictures.
float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    // A size mismatch is a failure but does not stop the function, so the loop is held to the
    // shorter picture to stay within both.
    EXPECT_EQ(a.size(), b.size());
    float d = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        d = std::max(d, std::fabs(a[i] - b[i]));
    }
    return d;
}

// Starts a presenter for each test and stops it afterwards. The data folder is a member, so it
// exists before SetUp and is removed only after TearDown has stopped the presenter.
class GpuVideo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_support::start_presenter_for_test());
        ASSERT_TRUE(video_overlay_ready());
    }
    // Stopping the presenter must also drop the video pipelines, so that the next test begins
    // without leftovers.
    void TearDown() override {
        stop_gpu_presenter();
        EXPECT_FALSE(video_overlay_ready());
    }

    // The overlay drawn into an RGBA8 target of w x h first filled with `under`; its pixels.
    std::vector<uint8_t> overlay(uint32_t w, uint32_t h, const uint8_t under[4]) {
        // Records three steps into one command buffer, in this order: clear, convert, draw.
        // Conversion comes before the draw so that the overlay shows the frame submitted last.
        return test_support::draw_into_new_texture(w, h, [&](gpu::CommandBuffer* cb, gpu::Texture* target) {
            gpu::ColorTargetInfo info;
            info.texture = target;
            info.load_op = gpu::LoadOp::kClear;
            for (int i = 0; i < 4; ++i) {
                info.clear[i] = under[i] / 255.0f;
            }
            // An empty pass is enough, as the clear is done by its load operation. It is separate
            // from the overlay's drawing, so pixels the overlay leaves alone keep exactly `under`.
            gpu::end_render_pass(gpu::begin_render_pass(cb, info));
            convert_video_frame(cb);
            draw_video_overlay(cb, target, w, h);
        });
    }

private:
    // The presenter writes its render log into the data folder.
    test_support::TestDataFolder data_;
};

// One step of an 8-bit channel, about 0.0039.
constexpr float kHalfTolerance = 1.0f / 255.0f;
// Random chroma is the worst case for the driver's linear filtering of 8-bit planes, which rounds its
// result to 8 bits before the matrix scales it by up to 1.9.
constexpr float kModelTolerance = 3.0f / 255.0f;

// The ends and the neutral chroma scale with the depth: limited black 16, white 235 and middle 128
// become 64, 940 and 512 at 10 bits, which is a factor of 4, and 256, 3760 and 2048 at 12 bits.
TEST_F(GpuVideo, LimitedAndFullRangeLevelsMapTheirEndsToBlackAndWhite) {
    struct Case {
        const char* name;
        int         depth;
        bool        full;
        int         black, white, chroma_mid;
    };
    const Case cases[] = {
        {"8-bit limited", 8, false, 16, 235, 128},   {"8-bit full", 8, true, 0, 255, 128},
        {"10-bit limited", 10, false, 64, 940, 512}, {"10-bit full", 10, true, 0, 1023, 512},
        {"16-bit full", 16, true, 0, 65535, 32768},  {"12-bit limited", 12, false, 256, 3760, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 0 is black and row 1 white, over a single row of neutral chroma, so the matrix adds
        // nothing and only the levels decide the result.
        OwnedFrame f(4, 2, 1, 1, c.depth, false, false, 1, c.full);
        for (int x = 0; x < 4; ++x) {
            f.set(0, x, 0, c.black);
            f.set(0, x, 1, c.white);
        }
        f.fill(1, c.chroma_mid);
        f.fill(2, c.chroma_mid);
        submit_video_frame(&f.frame, 0, 0);
        ASSERT_TRUE(gpu_video().active);
        const std::vector<float> rgb = converted();
        ASSERT_EQ(rgb.size(), 4u * 2 * 4);
        for (int x = 0; x < 4; ++x) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(rgb[x * 4 + k], 0.0f, kHalfTolerance) << "black at " << x;
                // The second row starts at pixel 4, the width of the frame.
                EXPECT_NEAR(rgb[(4 + x) * 4 + k], 1.0f, kHalfTolerance) << "white at " << x;
            }
            EXPECT_EQ(rgb[x * 4 + 3], 1.0f);
        }
    }
    // Codes outside the range clamp instead of wrapping.
    OwnedFrame f(2, 1, 0, 0, 8, false, false, 0, false);
    // In limited range, code 0 is (0 - 16) / 219 = -0.073 and code 255 is (255 - 16) / 219 =
    // 1.091. Exact equality is expected because both are clamped.
    f.set(0, 0, 0, 0);
    f.set(0, 1, 0, 255);
    f.fill(1, 128);
    f.fill(2, 128);
    submit_video_frame(&f.frame, 0, 0);
    const std::vector<float> rgb = converted();
    EXPECT_EQ(rgb[0], 0.0f);
    EXPECT_EQ(rgb[4], 1.0f);
}

TEST_F(GpuVideo, ConversionMatchesTheModelForEveryLayoutMatrixAndOddSize) {
    struct Case {
        const char* name;
        int         w, h, sx, sy, depth;
        bool        one, interleaved;
        int         matrix;
        bool        full;
    };
    const Case cases[] = {
        {"4:2:0 BT.601 limited", 16, 8, 1, 1, 8, false, false, 0, false},
        {"4:2:0 odd size", 7, 5, 1, 1, 8, false, false, 1, false},
        {"4:2:2 BT.709 full", 9, 4, 1, 0, 8, false, false, 1, true},
        {"4:4:4 BT.2020", 5, 3, 0, 0, 8, false, false, 2, false},
        {"NV12 odd size", 11, 7, 1, 1, 8, false, true, 1, false},
        {"P010-like 16-bit interleaved", 6, 4, 1, 1, 16, false, true, 2, false},
        {"10-bit planar 4:2:0", 13, 3, 1, 1, 10, false, false, 0, false},
        {"luma only", 5, 5, 1, 1, 8, true, false, 1, false},
        {"planar RGB", 6, 3, 0, 0, 8, false, false, 3, false},
        {"matrix 4 as BT.601", 8, 4, 1, 1, 8, false, false, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedFrame f(c.w, c.h, c.sx, c.sy, c.depth, c.one, c.interleaved, c.matrix, c.full);
        // The pattern covers every code of the depth, including those outside limited range, so
        // the comparison with the model exercises the clamp as well. The seed follows from the
        // case, so a failure can be repeated.
        f.pattern(static_cast<uint32_t>(c.w * 31 + c.matrix), 0, (1 << c.depth) - 1);
        submit_video_frame(&f.frame, 0, 0);
        ASSERT_TRUE(gpu_video().active);
        EXPECT_LT(largest_difference(converted(), model(f)), kModelTolerance);
    }
}

// Follows the rounding through to the textures: 9 with shift 2 gives (9 + 3) >> 2 = 3, and a 1 x 1
// frame still has a 1 x 1 chroma plane instead of an empty one.
TEST_F(GpuVideo, OddSizesHaveChromaPlanesOfHalfTheSizeRoundedUp) {
    struct Case {
        int  w, h, sx, sy;
        bool interleaved;
        int  cw, ch;
    };
    const Case cases[] = {{7, 5, 1, 1, false, 4, 3},
                          {7, 5, 1, 0, false, 4, 5},
                          {9, 9, 2, 2, true, 3, 3},
                          {1, 1, 1, 1, true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " shift " << c.sx << "," << c.sy);
        OwnedFrame f(c.w, c.h, c.sx, c.sy, 8, false, c.interleaved, 0, false);
        f.pattern(7, 16, 235);
        submit_video_frame(&f.frame, 0, 0);
        const PortGpuVideo& v = gpu_video();
        // Fatal on a mismatch, because the count is the bound of the loops below.
        ASSERT_EQ(v.planeCount, c.interleaved ? 2 : 3);
        for (int i = 1; i < v.planeCount; ++i) {
            EXPECT_EQ(v.planes[i].width, c.cw);
            EXPECT_EQ(v.planes[i].height, c.ch);
            ASSERT_NE(v.planes[i].texture, nullptr);
            EXPECT_EQ(gpu::texture_width(v.planes[i].texture), uint32_t(c.cw));
        }
        // An interleaved pair is one texel of two 8-bit channels, so the texture's width stays the
        // chroma width and is not doubled.
        EXPECT_EQ(v.planes[1].bytesPerTexel, c.interleaved ? 2 : 1);
        // The upload buffer's layout: 256-byte row pitches, planes at multiples of 512 bytes.
        for (int i = 0; i < v.planeCount; ++i) {
            EXPECT_EQ(v.planes[i].pitch % 256, 0u);
            EXPECT_EQ(v.planes[i].offset % 512, 0u);
            EXPECT_GE(v.planes[i].pitch, uint32_t(v.planes[i].width * v.planes[i].bytesPerTexel));
        }
        EXPECT_LT(largest_difference(converted(), model(f)), kModelTolerance);
    }
}

TEST(GpuVideoColour, MatrixFourAndAboveUseBt601AndEachMatrixItsOwnRow) {
    PortVideoFrame f;
    f.matrix                      = 0;
    const VideoColourParams bt601 = video_colour_params(f);
    // -1 is among the values so that a negative matrix is covered as well as one beyond the known
    // numbers.
    for (int m : {4, 5, 99, -1}) {
        f.matrix                  = m;
        const VideoColourParams p = video_colour_params(f);
        EXPECT_EQ(std::memcmp(&p, &bt601, sizeof p), 0) << "matrix " << m;
    }
    // BT.601's red from Cr and blue from Cb, and BT.709's and BT.2020's differ from them.
    EXPECT_NEAR(bt601.gToR[2], 1.402f, 1e-5f);
    // The entries of a row are the factors for luma, Cb and Cr. They follow from the luma weights:
    // 2 * (1 - 0.299) = 1.402 for red and 2 * (1 - 0.114) = 1.772 for blue. Green takes back both
    // shares, for example -0.114 * 1.772 / 0.587 = -0.344136.
    EXPECT_NEAR(bt601.gToB[1], 1.772f, 1e-5f);
    EXPECT_NEAR(bt601.gToG[1], -0.344136f, 1e-5f);
    EXPECT_NEAR(bt601.gToG[2], -0.714136f, 1e-5f);
    f.matrix = 1;
    EXPECT_NEAR(video_colour_params(f).gToR[2], 1.5748f, 1e-5f);
    f.matrix = 2;
    EXPECT_NEAR(video_colour_params(f).gToB[1], 1.8814f, 1e-5f);
    // Limited 8-bit: the offsets of 16 and 128 in their 219 and 224 steps.
    f.matrix                    = 0;
    // The frame is left at its defaults, so this also relies on PortVideoFrame starting as 8-bit
    // limited. The offsets are -16 / 219 = -0.0730594 for luma and -128 / 224 = -0.5714286 for
    // chroma.
    const VideoColourParams lim = video_colour_params(f);
    EXPECT_NEAR(lim.gLevels[0], 255.0f / 219.0f, 1e-6f);
    EXPECT_NEAR(lim.gLevels[1], -0.0730594f, 1e-6f);
    EXPECT_NEAR(lim.gLevels[2], 255.0f / 224.0f, 1e-6f);
    EXPECT_NEAR(lim.gLevels[3], -0.5714286f, 1e-6f);
}

// The expected rectangles round down and are centred. 64 x 48 in 200 x 100 is limited by the
// height: 100 * 64 / 48 = 133 wide, and (200 - 133) / 2 = 33 from the left.
TEST_F(GpuVideo, CubicScalingKeepsAFlatPictureFlatAndLetterboxes) {
    struct Case {
        int      fw, fh, dw, dh;
        uint32_t w, h;
        int      rx, ry, rw, rh;  // the letterbox expected
    };
    const Case cases[] = {
        {64, 48, 0, 0, 200, 100, 33, 0, 133, 100},   // enlarged, bars at the sides
        {64, 48, 0, 0, 30, 20, 2, 0, 26, 20},        // shrunk by more than two
        {40, 30, 0, 0, 400, 300, 0, 0, 400, 300},    // the same shape
        {32, 32, 64, 16, 100, 100, 0, 37, 100, 25},  // the display size's aspect, not the frame's
        {320, 240, 0, 0, 24, 18, 0, 0, 24, 18},      // shrink factor capped at 8
    };
    // Must differ from the drawn picture, since a pixel equal to it counts as a bar. The frame's
    // colour is about 160, 115, 62, well away from this one even with the dither added.
    const uint8_t under[4] = {10, 200, 90, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " into " << c.w << "x" << c.h);
        OwnedFrame f(c.fw, c.fh, 1, 1, 8, false, false, 1, false);
        f.fill(0, 120);
        f.fill(1, 100);
        f.fill(2, 150);
        submit_video_frame(&f.frame, c.dw, c.dh);
        // The unscaled conversion serves as the reference. The frame is flat, so its first pixel
        // stands for all of them in the comparison below.
        const std::vector<float>   flat    = converted();
        const std::vector<uint8_t> px      = overlay(c.w, c.h, under);
        int                        first_x = -1, first_y = -1, last_x = -1, last_y = -1;
        float                      worst = 0;
        for (uint32_t y = 0; y < c.h; ++y) {
            for (uint32_t x = 0; x < c.w; ++x) {
                const uint8_t* p = &px[(y * c.w + x) * 4];
                if (std::memcmp(p, under, 4) == 0) {
                    continue;
                }
                // Gathers the bounding box of the drawn pixels. Rows are visited from top to
                // bottom, so first_y is set once and last_y simply takes the latest row, while the
                // columns need min and max.
                first_x = first_x < 0 ? int(x) : std::min(first_x, int(x));
                first_y = first_y < 0 ? int(y) : first_y;
                last_x  = std::max(last_x, int(x));
                last_y  = int(y);
                for (int k = 0; k < 3; ++k) {
                    worst = std::max(worst, std::fabs(float(p[k]) - flat[k] * 255.0f));
                }
                EXPECT_EQ(p[3], 255);
            }
        }
        // If nothing was drawn the four values are still -1, and the expected positions and sizes
        // fail.
        EXPECT_EQ(first_x, c.rx);
        EXPECT_EQ(first_y, c.ry);
        EXPECT_EQ(last_x - first_x + 1, c.rw);
        EXPECT_EQ(last_y - first_y + 1, c.rh);
        // The filter keeps the flat colour; the dither then moves it by less than a step before rounding.
        EXPECT_LT(worst, 1.5f);
    }
}

TEST_F(GpuVideo, TheDitherLeavesPureBlackAndWhiteAlone) {
    // Alpha 0 marks the pixels outside the picture. Colour could not tell them apart here, because
    // the black picture has the same RGB as the background.
    const uint8_t under[4] = {0, 0, 0, 0};
    // The two ends of limited 8-bit range, which convert to exactly 0 and 1; noise added there
    // would show as specks in black or white areas.
    for (int luma : {16, 235}) {
        SCOPED_TRACE(luma);
        OwnedFrame f(48, 36, 1, 1, 8, false, false, 0, false);
        f.fill(0, luma);
        f.fill(1, 128);
        f.fill(2, 128);
        submit_video_frame(&f.frame, 0, 0);
        const uint8_t want = luma == 16 ? 0 : 255;
        // Several presents: each has its own seed.
        for (int present = 0; present < 3; ++present) {
            // 97 x 61 is no whole multiple of 48 x 36, so the picture is really resampled, with
            // bars at the sides.
            const std::vector<uint8_t> px  = overlay(97, 61, under);
            int                        off = 0;
            for (size_t i = 0; i < px.size(); i += 4) {
                if (px[i + 3] == 0) {
                    continue;  // outside the letterbox
                }
                for (int k = 0; k < 3; ++k) {
                    off += px[i + k] != want;
                }
            }
            EXPECT_EQ(off, 0) << "present " << present;
        }
    }
    // Mid-grey is dithered: some pixels differ from their neighbours somewhere in the picture.
    OwnedFrame f(48, 36, 1, 1, 8, false, false, 0, true);
    f.fill(0, 100);
    f.fill(1, 128);
    f.fill(2, 128);
    submit_video_frame(&f.frame, 0, 0);
    // 96 x 72 has the frame's own shape, so the picture fills the target. A bar would bring zeros
    // into the minimum.
    const std::vector<uint8_t> px = overlay(96, 72, under);
    int                        lo = 255, hi = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        lo = std::min<int>(lo, px[i]);
        hi = std::max<int>(hi, px[i]);
    }
    EXPECT_GE(lo, 99);
    EXPECT_LE(hi, 101);
    EXPECT_GE(hi - lo, 1);
}

TEST(GpuVideoDither, NoiseIsTheHashOfPixelAndSeedWithinMinusOneAndOne) {
    EXPECT_EQ(lowbias32(0), 0u);
    EXPECT_NE(lowbias32(1), lowbias32(2));
    // The limits start reversed so that the first sample replaces both.
    float lo = 1, hi = -1;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float n = video_dither_noise(x, y, 5);
            lo            = std::min(lo, n);
            hi            = std::max(hi, n);
        }
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LT(hi, 1.0f);
    // The noise must also spread over its range: among 4096 pixels some have to come near each
    // end, which a constant or very weak noise would not do.
    EXPECT_LT(lo, -0.7f);
    EXPECT_GT(hi, 0.7f);
    // The same pixel under another seed gives another value, so the pattern can change from one
    // present to the next.
    EXPECT_NE(video_dither_noise(3, 4, 1), video_dither_noise(3, 4, 2));
    // The cubic's weights: 1 at the centre, 0 at whole distances and past 2.
    EXPECT_EQ(video_cubic_weight(0), 1.0f);
    // Zero weight at whole distances means that a sample taken exactly on a texel gets that texel
    // alone.
    EXPECT_EQ(video_cubic_weight(1), 0.0f);
    EXPECT_EQ(video_cubic_weight(2), 0.0f);
    EXPECT_EQ(video_cubic_weight(3), 0.0f);
    // Halfway between texels the four taps lie at distances 0.5, 0.5, 1.5 and 1.5. Their weights
    // must add up to 1, or a flat picture would change brightness when enlarged.
    EXPECT_NEAR(video_cubic_weight(0.5f) * 2 + video_cubic_weight(1.5f) * 2, 1.0f, 1e-6f);
}

TEST_F(GpuVideo, NoFrameOrAFrameThatCannotBeShownEndsTheOverlay) {
    OwnedFrame good(8, 8, 1, 1, 8, false, false, 0, false);
    good.pattern(3, 16, 235);
    const uint8_t under[4] = {0, 0, 0, 0};
    struct Case {
        const char*    name;
        PortVideoFrame frame;
    };
    // The broken frames are copies that still point into the planes of `good`, with one field
    // spoilt in each, so a refusal can be put down to that field.
    PortVideoFrame missing_plane = good.frame;
    missing_plane.planes[2]      = nullptr;
    PortVideoFrame short_stride  = good.frame;
    // A row of this frame needs 8 bytes, one for each of 8 samples.
    short_stride.strides[0]      = 4;
    PortVideoFrame no_width      = good.frame;
    no_width.width               = 0;
    PortVideoFrame deep          = good.frame;
    deep.bitDepth                = 17;
    const Case cases[]           = {{"a plane missing", missing_plane},
                                    {"rows shorter than the picture", short_stride},
                                    {"no width", no_width},
                                    {"17 bits", deep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good frame goes first, so the case shows that a refused frame ends a running overlay
        // and does not leave the old picture up.
        submit_video_frame(&good.frame, 0, 0);
        ASSERT_TRUE(gpu_video().active);
        submit_video_frame(&c.frame, 0, 0);
        EXPECT_FALSE(gpu_video().active);
        EXPECT_FALSE(gpu_video().pending);
        EXPECT_EQ(gpu_video().rgbTexture, nullptr);
        const std::vector<uint8_t> px = overlay(16, 16, under);
        // With no active frame, converting and drawing must leave the target as cleared.
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t b) { return b == 0; }));
    }
    submit_video_frame(&good.frame, 0, 0);
    ASSERT_TRUE(gpu_video().active);
    submit_video_frame(nullptr, 0, 0);
    EXPECT_FALSE(gpu_video().active);
    EXPECT_EQ(gpu_video().upload, nullptr);

    // A frame of the same layout reuses the planes; another size makes them again.
    submit_video_frame(&good.frame, 0, 0);
    // The texture's address shows the reuse: the second submission must leave the same object in
    // place.
    gpu::Texture* first = gpu_video().rgbTexture;
    submit_video_frame(&good.frame, 0, 0);
    EXPECT_EQ(gpu_video().rgbTexture, first);
    OwnedFrame other(10, 8, 1, 1, 8, false, false, 0, false);
    submit_video_frame(&other.frame, 0, 0);
    // Checks the recorded width and not that the address changed, because a new texture may be
    // given the address of a released one.
    EXPECT_EQ(gpu_video().frameWidth, 10);

    // Without the pipelines nothing is taken.
    release_video_pipelines();
    EXPECT_FALSE(video_overlay_ready());
    // The frame is a good one, accepted earlier in this test, so only the missing pipelines can be
    // the reason it is not shown.
    submit_video_frame(&good.frame, 0, 0);
    EXPECT_FALSE(gpu_video().active);
}

// Takes real decoder output down two paths, picture_to_rgba on the CPU and show_video_picture on
// the GPU, and compares them channel by channel. The recipes vary codec, chroma layout and depth,
// including a grey clip without colour.
TEST_F(GpuVideo, DecodedClipsAgreeWithThePlayersOwnConversion) {
    using test_videos::recipe;
    // The player's conversion takes the nearest chroma sample and keeps 8 bits of deeper samples; the GPU
    // interpolates chroma and keeps every bit. On the clips' flat colours they agree within 2/255, and
    // within 3/255 for 10 bits, whose last two bits the player drops.
    struct Case {
        const char*         name;
        test_videos::Recipe r;
        float               tolerance;
    };
    const float       k8    = 2.0f / 255.0f;
    std::vector<Case> cases = {
        {"VP9 4:2:0", recipe("-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8"), k8},
        {"VP8", recipe("-c:v libvpx -b:v 2M -g 4 -auto-alt-ref 0 -deadline realtime -cpu-used 8"), k8},
        {"H.264 4:4:4", recipe("-c:v libx264 -pix_fmt yuv444p -g 4", "mkv"), k8},
        {"H.264 4:2:2 10-bit", recipe("-c:v libx264 -pix_fmt yuv422p10le -g 4", "mkv"), 3.0f / 255.0f},
        {"H.264 grey", recipe("-c:v libx264 -pix_fmt gray -g 4", "mkv"), k8},
    };
    cases[0].r.height = 48;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = test_videos::encode(c.r);
        ASSERT_FALSE(bytes.empty());
        // `bytes` is declared in the loop body ahead of the player, so the encoded clip stays in
        // memory until the player is closed.
        WebmPlayer* player = webm_player_open(bytes.data(), bytes.size());
        ASSERT_NE(player, nullptr);
        const int w = webm_player_width(player), h = webm_player_height(player);
        // A step of 5 is longer than the keyframe interval of 4 given to the encoders, so the
        // frames compared are not consecutive and fall at different places between keyframes.
        for (int n = 0; n < webm_player_frame_count(player); n += 5) {
            YuvPicture picture;
            ASSERT_TRUE(webm_player_decode_yuv(player, n, picture)) << "frame " << n;
            std::vector<uint8_t> cpu(size_t(w) * h * 4);
            // The rows are packed at w * 4 bytes, matching the layout of converted(), so one index
            // means the same channel in both pictures.
            picture_to_rgba(picture, cpu.data(), int64_t{w} * 4, w, h);
            show_video_picture(&picture, 0, 0);
            ASSERT_TRUE(gpu_video().active);
            const std::vector<float> gpu_rgb = converted();
            ASSERT_EQ(gpu_rgb.size(), cpu.size());
            float  worst = 0;
            size_t at    = 0;
            for (size_t i = 0; i < cpu.size(); ++i) {
                // Index 3 of each pixel is alpha and is left out. The position of the worst
                // channel is kept for the message: at / 4 is the pixel, whose remainder and
                // quotient by w are its column and row.
                if (i % 4 != 3 && std::fabs(gpu_rgb[i] - cpu[i] / 255.0f) > worst) {
                    worst = std::fabs(gpu_rgb[i] - cpu[i] / 255.0f);
                    at    = i;
                }
            }
            EXPECT_LE(worst, c.tolerance) << "frame " << n << " pixel " << (at / 4) % w << ", " << at / 4 / w
                                          << " GPU " << gpu_rgb[at] * 255 << " CPU " << int(cpu[at]);
        }
        webm_player_close(player);
    }
    // A null picture ends the overlay, as a null frame does in submit_video_frame.
    show_video_picture(nullptr, 0, 0);
    EXPECT_FALSE(gpu_video().active);
}

}  // namespace
