// The post effects on lavapipe without a window: the bloom's passes and the light map against C++ models of
// them, the chain's sizes, and the post pass against the scale pass: equal with every tunable neutral, and
// the classic HUD panels never lit or graded.
#include "port/effects/port_post_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/gpu/gpu.h"
#include "port/svc/svc_control.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"
#include "port/window/port_presenter_events.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_watch.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"

namespace {

namespace gpu = plat::gpu;

// Decodes the 16-bit float of IEEE 754: one sign bit, five exponent bits, ten mantissa bits. For
// 0x3c00 the exponent is 15 and the mantissa 0, so 1024 * 2^(15 - 25) = 1. The sign is applied
// last and so also covers zero and infinity.
float half_to_float(uint16_t h) {
    const uint32_t sign     = (h >> 15) & 1u;
    const int32_t  exponent = (h >> 10) & 0x1f;
    const uint32_t mantissa = h & 0x3ffu;
    float          value    = 0;
    if (exponent == 0) {
        // Subnormal values have no hidden leading bit; the smallest, 0x0001, is 2^-24.
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa != 0 ? NAN : INFINITY;
    } else {
        // 0x400 is the hidden leading bit. The 25 is the exponent bias of 15 plus the ten mantissa
        // bits, which are taken as an integer here.
        value = std::ldexp(static_cast<float>(mantissa | 0x400u), exponent - 25);
    }
    return sign != 0 ? -value : value;
}

// A picture of RGB floats, row by row.
struct Picture {
    int                w = 0, h = 0;
    std::vector<float> rgb;
    // No bounds check: a caller has to clamp the coordinates first, as bilinear does.
    const float*       at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
    float*             at(int x, int y) { return &rgb[(size_t(y) * w + x) * 3]; }
};

// Expects four bytes a pixel and drops the fourth. Value 7, for instance, is pixel 2, channel 1,
// so it comes from byte 9. When the bytes run out early the rest of the picture stays black.
Picture picture_of(const std::vector<uint8_t>& bytes, uint32_t w, uint32_t h) {
    Picture pic;
    pic.w = static_cast<int>(w);
    pic.h = static_cast<int>(h);
    pic.rgb.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < pic.rgb.size() && i / 3 * 4 < bytes.size(); ++i) {
        pic.rgb[i] = bytes[i / 3 * 4 + i % 3] / 255.0f;
    }
    return pic;
}

// Reads whichever format the texture has: eight bytes a texel for half floats, which may exceed 1,
// otherwise four bytes scaled to 0 to 1. Alpha is left out in both.
Picture read_picture(gpu::Texture* texture) {
    Picture pic;
    pic.w                            = static_cast<int>(gpu::texture_width(texture));
    pic.h                            = static_cast<int>(gpu::texture_height(texture));
    const std::vector<uint8_t> bytes = test_support::read_presenter_texture(texture);
    pic.rgb.resize(size_t(pic.w) * pic.h * 3);
    const bool half = gpu::texture_format(texture) == gpu::TextureFormat::kR16G16B16A16Float;
    for (size_t i = 0; i < size_t(pic.w) * pic.h; ++i) {
        for (int c = 0; c < 3; ++c) {
            if (half) {
                uint16_t v = 0;
                // memcpy, because a byte buffer may not be read through a uint16_t pointer.
                std::memcpy(&v, &bytes[i * 8 + c * 2], 2);
                pic.rgb[i * 3 + c] = half_to_float(v);
            } else {
                pic.rgb[i * 3 + c] = bytes[i * 4 + c] / 255.0f;
            }
        }
    }
    return pic;
}

// The linear sampler with clamp to edge, as the GPU samples.
void bilinear(const Picture& p, double u, double v, double out[3]) {
    // Texel centres lie at half positions, so 0.5 is taken off before the neighbours are found.
    // With a width of 4, u = 0.5 gives x = 1.5, an equal mix of texels 1 and 2.
    const double x = u * p.w - 0.5, y = v * p.h - 0.5;
    // floor before the cast, which by itself cuts towards zero: -0.25 must give texel -1 with a
    // fraction of 0.75, and the cast alone would give 0 with a negative fraction.
    const int    x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    for (int c = 0; c < 3; ++c) {
        auto t = [&](int xi, int yi) {
            return static_cast<double>(p.at(std::clamp(xi, 0, p.w - 1), std::clamp(yi, 0, p.h - 1))[c]);
        };
        out[c] = (t(x0, y0) * (1 - fx) + t(x0 + 1, y0) * fx) * (1 - fy) +
                 (t(x0, y0 + 1) * (1 - fx) + t(x0 + 1, y0 + 1) * fx) * fy;
    }
}

// Models the first pass, which halves the frame and keeps its bright parts. Each output texel
// averages a 2 x 2 block in linear light, then is scaled by how far its brightness lies above a
// threshold with a soft knee. A null cover means that all pixels count.
Picture model_bright(const Picture& frame, const std::vector<uint8_t>* cover, int w, int h, double threshold,
                     double knee) {
    Picture out;
    out.w = bloom_level_size(frame.w, 0);
    out.h = bloom_level_size(frame.h, 0);
    out.rgb.resize(size_t(out.w) * out.h * 3);
    (void)w;
    (void)h;
    for (int y = 0; y < out.h; ++y) {
        for (int x = 0; x < out.w; ++x) {
            double c[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Clamped for frames one pixel wide or high, where the same texel is then read
                    // more than once and the weights still add up to 1.
                    const int tx = std::min(2 * x + dx, frame.w - 1), ty = std::min(2 * y + dy, frame.h - 1);
                    // A pixel outside the cover adds nothing, but the division stays by 4. A block
                    // with one such pixel among four equal ones therefore comes out at three
                    // quarters of its brightness.
                    if (cover != nullptr && (*cover)[size_t(ty) * frame.w + tx] == 0) {
                        continue;
                    }
                    for (int k = 0; k < 3; ++k) {
                        c[k] += std::pow(std::max<double>(frame.at(tx, ty)[k], 0), 2.2) / 4;
                    }
                }
            }
            // The larger of the weighted luminance and 0.6 of the strongest channel. Pure blue
            // would count as just 0.0722 by luminance, and the second term raises it to 0.6.
            const double b =
                std::max(0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2], 0.6 * std::max({c[0], c[1], c[2]}));
            // The curve starts at threshold - knee and meets the straight line at threshold +
            // knee. With 0.6 and 0.25, a brightness of 0.6 gives 0.25 squared, about 0.0625, and
            // 0.85 gives 0.25, just what b - threshold is there. The small constant keeps the
            // divisor above zero.
            double s = std::clamp(b - threshold + knee, 0.0, 2 * knee);
            s        = s * s / (4 * knee + 0.00001);
            for (int k = 0; k < 3; ++k) {
                // All three channels get the same factor, so the hue stays. The lower limit under
                // the division covers black, where b is 0, and s is never negative, so neither is
                // the result.
                out.at(x, y)[k] =
                    static_cast<float>(c[k] * std::max(s, b - threshold) / std::max(b, 0.00001));
            }
        }
    }
    return out;
}

// Models a step to the next smaller level: the centre sample with weight 4 and four diagonal ones
// with weight 1, divided by their sum of 8. An evenly coloured picture thus keeps its brightness.
Picture model_down(const Picture& src, int w, int h, double radius) {
    Picture      out{w, h, std::vector<float>(size_t(w) * h * 3)};
    // Offsets are in texels of the source, not of the output: for a source 16 wide and a radius of
    // 1, dx is 1/16.
    const double dx = radius / src.w, dy = radius / src.h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            double       s[5][3];
            bilinear(src, u, v, s[0]);
            bilinear(src, u - dx, v - dy, s[1]);
            bilinear(src, u + dx, v + dy, s[2]);
            bilinear(src, u + dx, v - dy, s[3]);
            bilinear(src, u - dx, v + dy, s[4]);
            for (int k = 0; k < 3; ++k) {
                out.at(x, y)[k] =
                    static_cast<float>((4 * s[0][k] + s[1][k] + s[2][k] + s[3][k] + s[4][k]) / 8);
            }
        }
    }
    return out;
}

// Models a step back up: a blur of the smaller picture added to the level's own content. The
// result has the level's size, and since it is a sum it can be brighter than either input.
Picture model_up(const Picture& src, const Picture& level, double radius) {
    Picture      out{level.w, level.h, std::vector<float>(level.rgb.size())};
    const double dx = 0.5 * radius / src.w, dy = 0.5 * radius / src.h;
    // Four samples a full radius away along the axes weigh 1, four at half a radius on the
    // diagonals weigh 2. Together that is 12, the divisor used below.
    const double taps[8][3] = {{2 * dx, 0, 1}, {-2 * dx, 0, 1}, {0, 2 * dy, 1}, {0, -2 * dy, 1},
                               {-dx, dy, 2},   {dx, dy, 2},     {dx, -dy, 2},   {-dx, -dy, 2}};
    for (int y = 0; y < level.h; ++y) {
        for (int x = 0; x < level.w; ++x) {
            const double u = (x + 0.5) / level.w, v = (y + 0.5) / level.h;
            double       sum[3] = {0, 0, 0}, own[3];
            for (const auto& t : taps) {
                double s[3];
                bilinear(src, u + t[0], v + t[1], s);
                for (int k = 0; k < 3; ++k) {
                    sum[k] += t[2] * s[k];
                }
            }
            // The picture is sampled at its own size, at texel centres, so this returns the texel
            // itself.
            bilinear(level, u, v, own);
            for (int k = 0; k < 3; ++k) {
                out.at(x, y)[k] = static_cast<float>(sum[k] / 12 + own[k]);
            }
        }
    }
    return out;
}

// Every channel within tol; the first miss is named.
void expect_near(const Picture& got, const Picture& want, double tol, const char* what) {
    // A failed ASSERT leaves this function, not the test that called it. The sizes have to match
    // before the loops use one set of coordinates for both pictures.
    ASSERT_EQ(got.w, want.w) << what;
    ASSERT_EQ(got.h, want.h) << what;
    int misses = 0;
    for (int y = 0; y < got.h; ++y) {
        for (int x = 0; x < got.w; ++x) {
            for (int k = 0; k < 3; ++k) {
                const double d = std::fabs(double(got.at(x, y)[k]) - want.at(x, y)[k]);
                // Written as a negated "within" so that a NaN counts as a miss; d > tol would be
                // false for it. The counter goes up just for misses, and the detailed message
                // appears for the first.
                if (!(d <= tol) && misses++ == 0) {
                    ADD_FAILURE() << what << " (" << x << ", " << y << ") channel " << k << ": "
                                  << got.at(x, y)[k] << " against " << want.at(x, y)[k];
                }
            }
        }
    }
    EXPECT_EQ(misses, 0) << what;
}

// A palette of bright and dark colours: entry i is (i, 255 - i, (i * 7) & 255).
std::vector<uint8_t> test_palette() {
    // Four bytes for each of 256 entries, the fourth left at 0. Entry 200 becomes (200, 55, 120),
    // since 1400 & 255 is 120.
    std::vector<uint8_t> p(1024);
    for (int i = 0; i < 256; ++i) {
        p[i * 4]     = static_cast<uint8_t>(i);
        p[i * 4 + 1] = static_cast<uint8_t>(255 - i);
        p[i * 4 + 2] = static_cast<uint8_t>((i * 7) & 255);
    }
    return p;
}

// Neighbours differ strongly and the two axes have different steps, so a shifted or swapped axis
// shows up in the comparison. At (2, 1) the index is 106 + 97 + 2 = 205.
std::vector<uint8_t> test_indexes(int w, int h) {
    std::vector<uint8_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out[size_t(y) * w + x] = static_cast<uint8_t>((x * 53 + y * 97 + (x * y) % 13) & 255);
        }
    }
    return out;
}

// Runs each test against a presenter started for it alone, with the effects switched on. The
// tunables are global and are changed freely by the tests, so they are copied first and restored
// at the end.
class GpuPostEffects : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before anything that can fail: TearDown runs even after a failed start and writes
        // this copy back.
        kept_ = effect_tunables();
        // The listeners must be in place before the presenter starts, or the effects would not
        // hear the event of that start.
        place_effects_listeners();
        ASSERT_TRUE(test_support::start_presenter_for_test());
        set_art_softness(0);
        effect_tunables().effects = 1;
    }
    void TearDown() override {
        // The buffers belong to the presenter's device, so they are released while it is still
        // running. No present comes between this and the clearing of the scene outputs, which hold
        // a pointer to one of them.
        for (gpu::Buffer* b : buffers_) {
            gpu::release_buffer(presenter_device(), b);
        }
        set_gpu_scene_outputs({});
        stop_gpu_presenter();
        effect_tunables() = kept_;
        set_art_softness(0);
    }
    // Hands the buffer over to the fixture, which releases it in TearDown. It returns the same
    // pointer so that the call can wrap the creation.
    gpu::Buffer* keep(gpu::Buffer* b) {
        buffers_.push_back(b);
        return b;
    }
    // The GPU scene's shown buffer holding the frame's own indexes, so that the next present's cover mask
    // is sent and counts (the composed frame stays the same).
    void scene_shows(const std::vector<uint8_t>& indexes) {
        PortGpuSceneOutputs scene;
        scene.shown     = keep(test_support::presenter_storage_with(indexes));
        scene.shownSize = static_cast<uint32_t>(indexes.size());
        set_gpu_scene_outputs(scene);
        mark_cover_dirty();
    }
    // The frame presented without a window (its bloom and light map made on the way) and waited for.
    void present(const std::vector<uint8_t>& indexes, const uint8_t* cover, int w, int h) {
        const std::vector<uint8_t> palette = test_palette();
        ASSERT_TRUE(gpu_present(indexes.data(), cover, w, h, palette.data(), true, false, false));
        // The GPU works on after the present has returned. Waiting here lets a test read the
        // textures or change the light records without meeting a pass still in flight.
        gpu::wait_for_idle(presenter_device());
    }
    // Call it after a present of the same size. It stores the frame texture's pointer as it is
    // now, so a view kept across a change of size could point to a texture that has been replaced.
    PortGpuPresentView view_of(int w, int h, bool cover) {
        PortGpuPresentView view;
        view.hasCover = cover;
        build_present_view(nullptr, w, h, &view);
        view.source = gpu_presenter().frameTexture;
        view.width  = w;
        view.height = h;
        return view;
    }
    // The game picture into a w x h texture of its own, with or without the effects.
    Picture picture(const PortGpuPresentView& view, uint32_t w, uint32_t h, bool effects) {
        // The effects flag alone chooses the pass, so two calls with one view give the treated and
        // the plain picture of the same frame.
        const std::vector<uint8_t> bytes =
            test_support::draw_into_new_texture(w, h, [&](gpu::CommandBuffer* cb, gpu::Texture* target) {
                EXPECT_TRUE(draw_game_picture(cb, target, w, h, view, effects));
            });
        return picture_of(bytes, w, h);
    }
    // Offsets rest at 0 and factors at 1. The effects themselves stay on, so the post pass still
    // runs; what it draws is then expected to equal the scale pass.
    static void set_neutral() {
        PortEffectTunables& t = effect_tunables();
        t.bloom_strength      = 0;
        t.exposure            = 0;
        t.contrast            = 1;
        t.saturation          = 1;
        t.temperature         = 0;
        t.tint                = 0;
        t.vignette            = 0;
        t.lights_ambient      = 1;
    }

    test_support::TestDataFolder data_;
    PortEffectTunables           kept_;
    std::vector<gpu::Buffer*>    buffers_;
};

// The effects hear each of the presenter's events at their place; a present runs the bloom and the light map
// once only while the effects are on, with the frame's size.
TEST_F(GpuPostEffects, TheEffectsHearThePresentersEvents) {
    // The watches record from here on, so the start made in SetUp is not among the events they
    // hear. What is checked for it is that the effects' place is filled.
    test_support::EventWatch<GpuPresenterStarted, GpuPresenterStartedPlace> started(gpu_presenter_started);
    test_support::EventWatch<PresenterSizeReleased, PresenterSizeReleasedPlace> released(
        presenter_size_released);
    test_support::EventWatch<GpuPresenterStopping, GpuPresenterStoppingPlace> stopping(
        gpu_presenter_stopping);
    test_support::EventWatch<PresentFrameSized, PresentFrameSizedPlace> sized(present_frame_sized);
    test_support::EventWatch<PostEffectsDue, PostEffectsDuePlace>       due(post_effects_due);
    test_support::EventWatch<PostFrameDue, PostFrameDuePlace>           frame(post_frame_due);
    test_support::EventWatch<PostShotDue, PostShotDuePlace>             shot(post_shot_due);
    EXPECT_TRUE(started.filled(GpuPresenterStartedPlace::effects));
    EXPECT_TRUE(sized.filled(PresentFrameSizedPlace::effects));
    EXPECT_TRUE(shot.filled(PostShotDuePlace::effects));
    EXPECT_TRUE(released.filled(PresenterSizeReleasedPlace::effects));
    EXPECT_TRUE(stopping.filled(GpuPresenterStoppingPlace::effects));
    EXPECT_TRUE(due.filled(PostEffectsDuePlace::effects));
    EXPECT_TRUE(frame.filled(PostFrameDuePlace::effects));
    // Off for the first present, which gives the counts below their meaning: the size event is
    // heard for both presents, the effects event for the second alone.
    effect_tunables().effects = 0;
    present(test_indexes(16, 8), nullptr, 16, 8);
    EXPECT_TRUE(due.heard.empty()) << "the effects are off";
    EXPECT_FALSE(presenter_post_effects().on) << "the effects are off";
    effect_tunables().effects = 1;
    present(test_indexes(16, 8), nullptr, 16, 8);
    ASSERT_EQ(due.heard.size(), 1u);
    EXPECT_EQ(due.heard[0].event.width, 16);
    EXPECT_EQ(due.heard[0].event.height, 8);
    ASSERT_EQ(sized.heard.size(), 2u) << "every present has its frame sized";
    EXPECT_EQ(sized.heard[1].event.width, 16);
    EXPECT_EQ(sized.heard[1].event.height, 8);
    EXPECT_NE(post_effects().postOutput, nullptr) << "the bloom's targets were made for the frame";
    EXPECT_TRUE(presenter_post_effects().on);
    // The same texture under two owners' structures: a screenshot would be drawn into the target
    // that the bloom already made for this frame.
    EXPECT_EQ(presenter_post_effects().shotTarget, post_effects().postOutput);
    EXPECT_TRUE(shot.heard.empty()) << "no screenshot was asked";
    effect_tunables().effects = 0;
    present(test_indexes(16, 8), nullptr, 16, 8);
    EXPECT_FALSE(presenter_post_effects().on) << "turned off, the next present draws without them";
}

TEST_F(GpuPostEffects, TheChainHalvesDownToOneTexelAndExistsWithThePipelines) {
    // Nothing is made while the effects are off.
    effect_tunables().effects = 0;
    // A present is needed to show this, since the pipelines and targets are made on the way
    // through one and not when the tunable is set.
    present(test_indexes(8, 8), nullptr, 8, 8);
    EXPECT_EQ(post_effects().postPipeline, nullptr);
    EXPECT_EQ(post_effects().bloomDown[0], nullptr);
    effect_tunables().effects = 1;
    present(test_indexes(8, 8), nullptr, 8, 8);
    ASSERT_NE(post_effects().postPipeline, nullptr);
    // One pipeline serves the window's format and one RGBA8 targets. Without a window they share a
    // format and the same pointer is used.
    EXPECT_EQ(post_effects().postPipeline, post_effects().postPipelineRgba) << "no swapchain: RGBA8 for both";
    struct Case {
        int w, h;
        int widths[kBloomLevels], heights[kBloomLevels];
    };
    // Each level is half of the one before, rounded down and never below 1: a width of 37 gives
    // 18, 9, 4, 2, 1, while a height of 1 stays 1. The sizes follow one another in a single
    // presenter, so the targets also have to be remade at each change.
    const Case cases[] = {
        {640, 480, {320, 160, 80, 40, 20}, {240, 120, 60, 30, 15}},
        {16, 16, {8, 4, 2, 1, 1}, {8, 4, 2, 1, 1}},
        {1, 1, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {37, 1, {18, 9, 4, 2, 1}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        present(test_indexes(c.w, c.h), nullptr, c.w, c.h);
        ASSERT_TRUE(effects_active()) << c.w;
        for (int i = 0; i < kBloomLevels; ++i) {
            EXPECT_EQ(post_effects().levelWidth[i], c.widths[i]) << c.w << " level " << i;
            EXPECT_EQ(post_effects().levelHeight[i], c.heights[i]) << c.w << " level " << i;
            EXPECT_EQ(gpu::texture_width(post_effects().bloomDown[i]), uint32_t(c.widths[i]));
            EXPECT_EQ(gpu::texture_height(post_effects().bloomDown[i]), uint32_t(c.heights[i]));
        }
        // The light map has the size of the first bloom level, half the frame; the post output has
        // the full size.
        EXPECT_EQ(gpu::texture_width(post_effects().lightMap), uint32_t(c.widths[0]));
        EXPECT_EQ(gpu::texture_width(post_effects().postOutput), uint32_t(c.w));
    }
    effect_tunables().effects = 0;
    // Follows the tunable at once, without another present, although the textures from the last
    // one still exist.
    EXPECT_FALSE(effects_active());
}

TEST_F(GpuPostEffects, BrightDownAndUpFollowTheirModels) {
    struct Case {
        int   w, h;
        float threshold, knee, radius;
        bool  cover;
    };
    // The odd values each reach a branch: a knee of 0 the lower limit, a radius that is not whole
    // the mixing between texels, and a frame of 1 x 1 the clamping at every edge.
    const Case cases[] = {
        {16, 16, 0.6f, 0.25f, 1.0f, false},
        {16, 16, 0.3f, 0.0f, 1.7f, false},  // a knee of 0 counts as 0.001
        {16, 16, 0.2f, 0.5f, 0.25f, true},
        {1, 1, 0.1f, 0.25f, 1.0f, false},
    };
    for (const Case& c : cases) {
        // A number that tells the cases apart in a failure message: the third gives 16000 + 50 + 7
        // = 16057.
        SCOPED_TRACE(c.w * 1000 + int(c.knee * 100) + (c.cover ? 7 : 0));
        effect_tunables().bloom_threshold  = c.threshold;
        effect_tunables().bloom_knee       = c.knee;
        effect_tunables().bloom_radius     = c.radius;
        const std::vector<uint8_t> indexes = test_indexes(c.w, c.h);
        std::vector<uint8_t>       cover(size_t(c.w) * c.h, 1);
        // Every third pixel is left out. As 16 is not a multiple of 3 the pattern shifts from row
        // to row, so the 2 x 2 blocks lose different pixels.
        for (size_t i = 0; i < cover.size(); i += 3) {
            cover[i] = 0;
        }
        // The mask counts only while the GPU scene has a shown buffer, so without this call the
        // cover would have no effect on the bright pass.
        if (c.cover) {
            scene_shows(indexes);
        }
        present(indexes, c.cover ? cover.data() : nullptr, c.w, c.h);
        const Picture frame  = read_picture(gpu_presenter().frameTexture);
        // The same lower limit the pass uses. The model gets the limited value, because with 0 its
        // curve would differ from the shader's.
        const double  knee   = std::max(c.knee, 0.001f);
        const double  tol    = 2.0 / 255.0;
        Picture       bright = model_bright(frame, c.cover ? &cover : nullptr, c.w, c.h, c.threshold, knee);
        const Picture down0  = read_picture(post_effects().bloomDown[0]);
        expect_near(down0, bright, tol, "bright");
        std::vector<Picture> down = {down0};
        for (int k = 1; k < kBloomLevels; ++k) {
            down.push_back(read_picture(post_effects().bloomDown[k]));
            // Each pass against its model over the level the GPU made, so that one pass's rounding is
            // never charged to the next.
            expect_near(down[k], model_down(down[k - 1], down[k].w, down[k].h, c.radius), tol, "down");
        }
        // The way up starts from the smallest level and takes each result as the source of the
        // next step. Five levels down therefore give four steps up, ending at level 0.
        Picture above = down[kBloomLevels - 1];
        for (int i = kBloomLevels - 2; i >= 0; --i) {
            const Picture up = read_picture(post_effects().bloomUp[i]);
            expect_near(up, model_up(above, down[i], c.radius), tol, "up");
            above = up;
        }
        for (float v : above.rgb) {
            EXPECT_TRUE(std::isfinite(v));
        }
        // Withdraws the scene buffer so that a later case without a cover is not drawn with the
        // mask of this one.
        set_gpu_scene_outputs({});
    }
}

TEST_F(GpuPostEffects, TheLightMapSumsTheLightsAndIsBlackWithoutThem) {
    const int w = 32, h = 16;
    // Makes the light map's texture for this size; the draw calls below need it to exist.
    present(test_indexes(w, h), nullptr, w, h);
    PortPostEffects& e         = post_effects();
    const HdLight    lights[2] = {{6, 5, 10, 1.5f, {1.0f, 0.5f, 0.25f}, 0}, {20, 12, 7, 0.75f, {0, 1, 1}, 0}};
    // Two lights first, then none. The records of the first round are still in the array in the
    // second, so a black map shows that the count decides and that the old content is cleared.
    for (int n : {2, 0}) {
        std::copy(lights, lights + n, e.lights);
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
        draw_light_records(cb, w, h, n);
        test_support::finish_on_presenter(cb);
        const Picture map = read_picture(e.lightMap);
        Picture       want{map.w, map.h, std::vector<float>(map.rgb.size(), 0.0f)};
        for (int y = 0; y < map.h; ++y) {
            for (int x = 0; x < map.w; ++x) {
                // The centre of a map texel in frame pixels. The map is half as large, so its
                // first texel, from 0 to 2, has its centre at 1.
                const double px = (x + 0.5) * w / map.w, py = (y + 0.5) * h / map.h;
                for (int i = 0; i < n; ++i) {
                    const double q =
                        (px - lights[i].x) * (px - lights[i].x) + (py - lights[i].y) * (py - lights[i].y);
                    // Falls from 1 at the light to 0 at its radius and is squared below: at half
                    // the radius it is 0.75, which leaves 0.5625 of the light. The clamp keeps
                    // pixels beyond the radius at zero, where the square would otherwise grow
                    // again.
                    const double f = std::clamp(1 - q / (lights[i].radius * lights[i].radius), 0.0, 1.0);
                    for (int k = 0; k < 3; ++k) {
                        want.at(x, y)[k] +=
                            static_cast<float>(lights[i].color[k] * lights[i].intensity * f * f);
                    }
                }
            }
        }
        expect_near(map, want, 2.0 / 255.0, n > 0 ? "two lights" : "no light");
    }
}

TEST_F(GpuPostEffects, TheZoomedViewMovesTheLightsIntoTheScreen) {
    HdLight lights[1] = {{100, 60, 32, 1, {1, 1, 1}, 0}};
    // The values agree with shifting by the difference of the two origins and then dividing by the
    // zoom: (100 + 200 - 250) / 2 = 25 and (60 + 120 - 150) / 2 = 15. The radius is divided by the
    // zoom too.
    place_frame_lights(lights, 1, 200, 120, 250, 150, 2.0);
    EXPECT_FLOAT_EQ(lights[0].x, 25);
    EXPECT_FLOAT_EQ(lights[0].y, 15);
    EXPECT_FLOAT_EQ(lights[0].radius, 16);
}

TEST_F(GpuPostEffects, WithEveryTunableNeutralThePostPassIsTheScalePass) {
    set_neutral();
    struct Case {
        int      w, h;
        uint32_t out_w, out_h;
        bool     cover;
    };
    // The same size, an enlargement with a cover mask, and a single pixel stretched to nine, where
    // each sample meets the edge.
    const Case cases[] = {{16, 16, 16, 16, false}, {40, 24, 80, 48, true}, {1, 1, 3, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const std::vector<uint8_t> indexes = test_indexes(c.w, c.h);
        std::vector<uint8_t>       cover(size_t(c.w) * c.h, 1);
        // Leaves out the top third, which is 8 of 24 rows in the case that uses the mask, so both
        // kinds of pixels are compared.
        for (int y = 0; y < c.h / 3; ++y) {
            std::memset(&cover[size_t(y) * c.w], 0, size_t(c.w));
        }
        if (c.cover) {
            scene_shows(indexes);
        }
        present(indexes, c.cover ? cover.data() : nullptr, c.w, c.h);
        const PortGpuPresentView view = view_of(c.w, c.h, c.cover);
        // One step of an 8-bit channel is allowed, for rounding on the two different ways to the
        // same colour.
        expect_near(picture(view, c.out_w, c.out_h, true), picture(view, c.out_w, c.out_h, false),
                    1.0 / 255.0, "neutral");
        set_gpu_scene_outputs({});
    }
}

TEST_F(GpuPostEffects, HudPixelsAreNeverLitOrGraded) {
    // Strong grading and a light over everything, no bloom or vignette: only the map may change.
    PortEffectTunables& t = effect_tunables();
    // Also sets bloom and vignette to 0. Bloom spreads light across the edge of the panels, and a
    // change there could then not be blamed on lighting or grading.
    set_neutral();
    t.exposure                   = 1.5f;
    t.contrast                   = 1.4f;
    t.saturation                 = 0.2f;
    t.temperature                = 0.8f;
    t.tint                       = -0.6f;
    t.lights_strength            = 3;
    t.lights_add                 = 0.5f;
    const int                  w = 32, h = 24;
    const std::vector<uint8_t> indexes = test_indexes(w, h);
    std::vector<uint8_t>       cover(size_t(w) * h, 1);
    for (int y = 16; y < h; ++y) {
        std::memset(&cover[size_t(y) * w], 0, size_t(w));  // the panels along the bottom
    }
    scene_shows(indexes);
    present(indexes, cover.data(), w, h);
    // Set after the present, which makes a light map of its own, so this record is drawn over that
    // one. From (16, 12) the far corner is 20 pixels away and the radius is 64, so the panels lie
    // in the light and just the cover can keep them unchanged.
    post_effects().lights[0] = {16, 12, 64, 4, {1, 0.9f, 0.7f}, 0};
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(presenter_device());
    draw_light_records(cb, w, h, 1);
    test_support::finish_on_presenter(cb);

    const PortGpuPresentView view    = view_of(w, h, true);
    const Picture            effects = picture(view, w, h, true);
    const Picture            plain   = picture(view, w, h, false);
    int                      changed = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < 3; ++k) {
                const float d = std::fabs(effects.at(x, y)[k] - plain.at(x, y)[k]);
                if (y >= 16) {
                    EXPECT_LE(d, 1.0f / 255.0f) << "HUD pixel (" << x << ", " << y << ")";
                } else {
                    // Counts channels, not pixels, that moved by more than 8 steps. The map part
                    // has 32 * 16 pixels with three channels each, so the check at the end asks
                    // for more than a third of them.
                    changed += d > 8.0f / 255.0f ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(changed, w * 16) << "the map is lit and graded";
}

TEST_F(GpuPostEffects, AFrameScreenshotWithTheEffectsIsThePostPassAtTheFramesSize) {
    set_neutral();
    // The one effect left on. It makes the post pass differ from the plain frame, so a screenshot
    // taken from the wrong texture would be noticed.
    effect_tunables().vignette      = 1;
    effect_tunables().vignette_soft = 1;
    const int                  w = 24, h = 16;
    const std::vector<uint8_t> indexes = test_indexes(w, h);
    present(indexes, nullptr, w, h);
    const PortGpuPresentView view = view_of(w, h, false);
    gpu::CommandBuffer*      cb   = gpu::acquire_command_buffer(presenter_device());
    gpu::Texture*            shot = draw_post_screenshot(cb, view);
    ASSERT_EQ(shot, post_effects().postOutput);
    test_support::finish_on_presenter(cb);
    // No tolerance: both are the same pass over the same view at the same size, so the bytes must
    // be equal.
    expect_near(read_picture(shot), picture(view, w, h, true), 0.0, "the shot is the post pass");

    const std::string path = data_ / "shot.bmp";
    // The request is only noted here; the present that follows takes the picture, and the poll
    // then gives its outcome and size.
    request_frame_screenshot(path.c_str());
    present(indexes, nullptr, w, h);
    bool     ok = false;
    uint32_t sw = 0, sh = 0;
    ASSERT_TRUE(poll_frame_screenshot(&ok, &sw, &sh));
    ASSERT_TRUE(ok);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(plat::read_file(path, bmp));
    // 54 is the length of the two headers of a plain BMP, 14 and 40 bytes, so anything longer also
    // holds pixels.
    ASSERT_GT(bmp.size(), 54u);
    // Bytes 10 to 13 give the start of the pixels, lowest byte first. The top byte is widened to
    // unsigned before its shift, which could otherwise run into the sign bit of an int.
    const uint32_t at = bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (uint32_t(bmp[13]) << 24);
    // The first stored row is the picture's last; its first pixel a corner, darkened by the vignette.
    const Picture frame = read_picture(gpu_presenter().frameTexture);
    const Picture post  = picture(view, w, h, true);
    for (int k = 0; k < 3; ++k) {
        // BMP stores blue, green, red, so channel k lies at 2 - k.
        EXPECT_NEAR(bmp[at + 2 - k] / 255.0, post.at(0, h - 1)[k], 1.0 / 255.0) << k;
    }
    EXPECT_LT(post.at(0, h - 1)[0] + post.at(0, h - 1)[1] + post.at(0, h - 1)[2],
              0.5f * (frame.at(0, h - 1)[0] + frame.at(0, h - 1)[1] + frame.at(0, h - 1)[2]));
    effect_tunables().effects = 0;
    cb                        = gpu::acquire_command_buffer(presenter_device());
    // A null result tells the caller that there is no post picture to copy. The command buffer
    // still has to be finished, though nothing was drawn into it.
    EXPECT_EQ(draw_post_screenshot(cb, view), nullptr) << "no effects, no post shot";
    test_support::finish_on_presenter(cb);
}

TEST_F(GpuPostEffects, TheTunablesAreRegisteredOnceWithTheirRanges) {
    struct Case {
        const char* name;
        double      least, most, step;
    };
    // Switches and whole numbers move in steps of 1, the others have a step of 0. The limits are
    // compared exactly, so values such as 0.05 must be kept as doubles: the float nearest to it is
    // a different number.
    const Case cases[] = {
        {"effects", 0, 1, 1},
        {"bloom.strength", 0, 3, 0},
        {"bloom.threshold", 0, 1, 0},
        {"bloom.knee", 0, 0.5, 0},
        {"bloom.radius", 0.25, 3, 0},
        {"grade.exposure", -2, 2, 0},
        {"grade.contrast", 0.5, 1.5, 0},
        {"grade.saturation", 0, 2, 0},
        {"grade.temperature", -1, 1, 0},
        {"grade.tint", -1, 1, 0},
        {"vignette.strength", 0, 1, 0},
        {"vignette.softness", 0.05, 1, 0},
        {"lights", 0, 1, 1},
        {"lights.strength", 0, 4, 0},
        {"lights.ambient", 0.1, 1.5, 0},
        {"lights.add", 0, 1, 0},
        {"hd", 0, 1, 1},
        {"hd.kinds", 0, 63, 1},
    };
    for (const Case& c : cases) {
        const ControlTunable* found = find_tunable(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->least, c.least) << c.name;
        EXPECT_EQ(found->most, c.most) << c.name;
        EXPECT_EQ(found->step, c.step) << c.name;
        EXPECT_NE(std::string(found->help), "") << c.name;
    }
    // A value beyond the range is accepted and limited, not refused: 5 succeeds and becomes 2, the
    // upper end for the exposure.
    ASSERT_TRUE(set_tunable("grade.exposure", 5));
    EXPECT_EQ(effect_tunables().exposure, 2.0f) << "clamped to its range";
    double value = 0;
    ASSERT_TRUE(tunable_value("bloom.knee", &value));
    EXPECT_FLOAT_EQ(value, effect_tunables().bloom_knee);
    // A restarted presenter keeps what a tool set.
    stop_gpu_presenter();
    ASSERT_TRUE(test_support::start_presenter_for_test());
    EXPECT_EQ(effect_tunables().exposure, 2.0f);
}

}  // namespace
