// The home screen's planet on lavapipe: the shader's own noise (hash, value noise, both fractal sums and the
// craters) read back against a C++ reference, the brightness factors that black the picture out, and the
// parameters that must not matter (land under an all-sea planet, ice colours without ice, a black second
// star's direction), with the sizes the planet texture takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_shader_table.h"
#include "port/front/port_planet.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/planet_scene.h"
#include "tests/support/presenter_texture.h"

extern const plat::gpu::ShaderTable kFrontTestShaders;

namespace {

namespace gpu = plat::gpu;

// --- the C++ reference of the noise ---------------------------------------------------------------------

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator+(V3 a, float b) {
    return {a.x + b, a.y + b, a.z + b};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float b) {
    return {a.x * b, a.y * b, a.z * b};
}
float fract(float v) {
    return v - std::floor(v);
}
float mixf(float a, float b, float t) {
    return a * (1 - t) + b * t;
}
float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Set when a hash came out next to its wrap from 1 to 0, where the last bit of the product decides between
// the two ends: a value built on such a hash may differ on another device by as much as the hash's weight.
bool hash_near_wrap = false;

float ref_hash(V3 c) {
    const float x       = fract(c.x * 0.3183099f + 0.1f) * 17.0f;
    const float y       = fract(c.y * 0.3183099f + 0.1f) * 17.0f;
    const float z       = fract(c.z * 0.3183099f + 0.1f) * 17.0f;
    const float product = x * y * z * (x + y + z);
    const float h       = fract(product);
    // A few units in the last place of the product: how far another order of rounding can move it.
    const float band = 4.0f * (std::nextafter(std::fabs(product), INFINITY) - std::fabs(product));
    if (h < band || h > 1.0f - band) {
        hash_near_wrap = true;
    }
    return h;
}

float ref_vn(V3 p) {
    const V3    i = {std::floor(p.x), std::floor(p.y), std::floor(p.z)};
    const V3    f = p - i;
    const V3    u = {f.x * f.x * (3 - 2 * f.x), f.y * f.y * (3 - 2 * f.y), f.z * f.z * (3 - 2 * f.z)};
    auto        h = [&](float dx, float dy, float dz) { return ref_hash(i + V3{dx, dy, dz}); };
    const float a = mixf(h(0, 0, 0), h(1, 0, 0), u.x), b = mixf(h(0, 1, 0), h(1, 1, 0), u.x);
    const float c = mixf(h(0, 0, 1), h(1, 0, 1), u.x), d = mixf(h(0, 1, 1), h(1, 1, 1), u.x);
    return mixf(mixf(a, b, u.y), mixf(c, d, u.y), u.z);
}

float ref_fbm(V3 p, int octaves, float lacunarity, float shift) {
    float sum = 0, amp = 0.5f;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ref_vn(p);
        p = p * lacunarity + shift;
        amp *= 0.5f;
    }
    return sum;
}

void ref_craters(V3 p, float out[2]) {
    const V3 base = {std::floor(p.x), std::floor(p.y), std::floor(p.z)};
    float    best = 1e9f, id = 0;
    for (int z = -1; z <= 1; ++z) {
        for (int y = -1; y <= 1; ++y) {
            for (int x = -1; x <= 1; ++x) {
                const V3    c = base + V3{float(x), float(y), float(z)};
                const V3    o = {ref_hash(c), ref_hash(c + 19.19f), ref_hash(c + 47.31f)};
                const V3    e = p - c - o;
                const float d = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) / (0.25f + 0.45f * ref_hash(c));
                if (d < best) {
                    best = d;
                    id   = ref_hash(c + 19.19f);
                }
            }
        }
    }
    const float on = id >= 0.45f ? 1.0f : 0.0f;
    out[0]         = (1 - smooth(0, 0.85f, best)) * on;
    out[1]         = smooth(0.7f, 0.92f, best) * (1 - smooth(0.92f, 1.15f, best)) * on;
}

// --- running the probe ----------------------------------------------------------------------------------

std::vector<float> probe(const std::vector<V3>& points) {
    gpu::Device*               dev  = presenter_device();
    const gpu::EmbeddedShader* code = gpu::find_shader(kFrontTestShaders, "CSPlanetNoise");
    EXPECT_NE(code, nullptr);
    if (code == nullptr) {
        return {};
    }
    gpu::ComputePipelineInfo info;
    info.code                      = code->words;
    info.code_words                = code->count;
    info.entry                     = "CSPlanetNoise";
    info.readonly_storage_buffers  = 1;
    info.readwrite_storage_buffers = 1;
    info.uniform_buffers           = 1;
    info.threads_x                 = 64;
    gpu::ComputePipeline* pipeline = gpu::create_compute_pipeline(dev, info);
    EXPECT_NE(pipeline, nullptr) << gpu::last_error(dev);
    const auto           n        = static_cast<uint32_t>(points.size());
    const uint32_t       in_size  = n * 16;
    const uint32_t       out_size = n * 32;
    gpu::Buffer*         in       = gpu::create_buffer(dev, gpu::kBufferComputeStorageRead, in_size);
    gpu::Buffer*         out      = gpu::create_buffer(dev, gpu::kBufferComputeStorageWrite, out_size);
    gpu::TransferBuffer* up       = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kUpload, in_size);
    gpu::TransferBuffer* down     = gpu::create_transfer_buffer(dev, gpu::TransferUsage::kDownload, out_size);
    auto*                to       = static_cast<float*>(gpu::map_transfer_buffer(dev, up, false));
    for (uint32_t i = 0; i < n; ++i) {
        to[i * 4]     = points[i].x;
        to[i * 4 + 1] = points[i].y;
        to[i * 4 + 2] = points[i].z;
        to[i * 4 + 3] = 0;
    }
    gpu::unmap_transfer_buffer(dev, up);
    gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_buffer(copy, {up, 0}, {in, 0, in_size}, false);
    gpu::end_copy_pass(copy);
    const uint32_t params[4] = {n, 0, 0, 0};
    gpu::push_compute_uniform_data(cb, 0, params, sizeof params);
    gpu::StorageBufferWrite write{out, false};
    gpu::ComputePass*       pass = gpu::begin_compute_pass(cb, &write, 1);
    gpu::bind_compute_pipeline(pass, pipeline);
    gpu::bind_compute_storage_buffers(pass, 0, &in, 1);
    gpu::dispatch(pass, (n + 63) / 64, 1, 1);
    gpu::end_compute_pass(pass);
    copy = gpu::begin_copy_pass(cb);
    gpu::download_from_buffer(copy, {out, 0, out_size}, {down, 0});
    gpu::end_copy_pass(copy);
    gpu::Fence* f = gpu::submit_and_acquire_fence(cb);
    EXPECT_TRUE(gpu::wait_for_fences(dev, true, &f, 1));
    gpu::release_fence(dev, f);
    const auto*        values = static_cast<const float*>(gpu::map_transfer_buffer(dev, down, false));
    std::vector<float> result(values, values + n * 8);
    gpu::unmap_transfer_buffer(dev, down);
    gpu::release_transfer_buffer(dev, up);
    gpu::release_transfer_buffer(dev, down);
    gpu::release_buffer(dev, in);
    gpu::release_buffer(dev, out);
    gpu::release_compute_pipeline(dev, pipeline);
    return result;
}

class Planet : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_support::start_presenter_for_test());
        bool no_vs = true, no_fs = true;
        pipeline_ = create_planet_pipeline(gpu::TextureFormat::kR8G8B8A8Unorm, &no_vs, &no_fs);
        ASSERT_NE(pipeline_, nullptr);
        EXPECT_FALSE(no_vs);
        EXPECT_FALSE(no_fs);
    }
    void TearDown() override {
        if (pipeline_ != nullptr) {
            gpu::release_graphics_pipeline(presenter_device(), pipeline_);
        }
        stop_gpu_presenter();
    }

    std::vector<uint8_t> render(const PlanetParams& params, uint32_t w, uint32_t h) {
        return test_support::draw_into_new_texture(w, h, [&](gpu::CommandBuffer* cb, gpu::Texture* target) {
            draw_planet(cb, pipeline_, target, params);
        });
    }

    gpu::GraphicsPipeline* pipeline_ = nullptr;

private:
    test_support::TestDataFolder data_;
};

TEST_F(Planet, NoiseReadBackAgreesWithTheReference) {
    std::vector<V3>            points = {{0, 0, 0},
                                         {1, 2, 3},
                                         {-1, -2, -3},
                                         {0.5f, 0.25f, 0.125f},
                                         {17.3f, -4.1f, 9.9f},
                                         {-33.7f, 12.2f, 0.01f},
                                         {100.5f, 200.25f, -50.75f}};
    const std::vector<uint8_t> r      = test_support::pattern_bytes(600 * 6, 11);
    for (int i = 0; i < 600; ++i) {
        // Points over the ranges the planet reaches (its sphere times the largest frequencies, the sky).
        auto coord = [&](int k) {
            const int v = r[i * 6 + k * 2] | (r[i * 6 + k * 2 + 1] << 8);
            return (static_cast<float>(v) / 65535.0f - 0.5f) * (i < 300 ? 12.0f : 160.0f);
        };
        points.push_back({coord(0), coord(1), coord(2)});
    }
    const std::vector<float> gpu_values = probe(points);
    ASSERT_EQ(gpu_values.size(), points.size() * 8);
    // The hash takes the fraction of a product up to about 250,000, so a last-bit difference in the device's
    // arithmetic (a fused multiply-add, say) moves it by a unit in the product's last place, up to 1/64;
    // values built on a hash that sits at its wrap from 1 to 0 are left out, as either end is right there.
    // The tolerances bound those differences, far below what a wrong constant or octave causes.
    float worst[6]    = {0, 0, 0, 0, 0, 0};
    int   compared[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < points.size(); ++i) {
        const V3 p = points[i];
        float    want[6];
        bool     near_wrap[6];
        for (int j = 0; j < 5; ++j) {
            hash_near_wrap = false;
            switch (j) {
                case 0:
                    want[0] = ref_hash(p);
                    break;
                case 1:
                    want[1] = ref_vn(p);
                    break;
                case 2:
                    want[2] = ref_fbm(p, 3, 2.07f, 1.3f);
                    break;
                case 3:
                    want[3] = ref_fbm(p, 5, 2.03f, 0.7f);
                    break;
                default:
                    ref_craters(p, &want[4]);
                    break;
            }
            near_wrap[j] = hash_near_wrap;
        }
        near_wrap[5]       = near_wrap[4];
        const float got[6] = {gpu_values[i * 8],     gpu_values[i * 8 + 1], gpu_values[i * 8 + 2],
                              gpu_values[i * 8 + 3], gpu_values[i * 8 + 4], gpu_values[i * 8 + 5]};
        // The hash's own difference is taken around the circle: 0.999 and 0 are neighbours.
        const float d = std::fabs(want[0] - got[0]);
        worst[0]      = std::max(worst[0], std::min(d, 1 - d));
        for (int j = 1; j < 6; ++j) {
            if (!near_wrap[j]) {
                worst[j] = std::max(worst[j], std::fabs(want[j] - got[j]));
                ++compared[j];
            }
        }
        EXPECT_GE(got[0], 0.0f);
        EXPECT_LT(got[0], 1.0f);
        EXPECT_GE(got[3], 0.0f);
        EXPECT_LE(got[3], 1.0f);
    }
    // Most points take part (the wrap is rare), so the check covers the whole range.
    for (int j = 1; j < 6; ++j) {
        EXPECT_GT(compared[j], static_cast<int>(points.size()) / 3) << j;
    }
    EXPECT_LT(worst[0], 0.05f) << "hash";
    EXPECT_LT(worst[1], 0.02f) << "value noise";
    EXPECT_LT(worst[2], 0.01f) << "fbm3";
    EXPECT_LT(worst[3], 0.01f) << "fbm5";
    // The rim is steep: a hash's last-bit difference in a crater's offset moves it most.
    EXPECT_LT(worst[4], 0.04f) << "crater floor";
    EXPECT_LT(worst[5], 0.04f) << "crater rim";
}

TEST_F(Planet, EitherBrightnessFactorAtZeroGivesBlack) {
    const PlanetParams base   = test_support::example_planet(64, 48);
    const auto         lit    = render(base, 64, 48);
    size_t             bright = 0;
    for (size_t i = 0; i < lit.size(); i += 4) {
        bright += lit[i] + lit[i + 1] + lit[i + 2] > 60 ? 1 : 0;
        EXPECT_EQ(lit[i + 3], 255);
    }
    EXPECT_GT(bright, 0u) << "the example planet shows something";
    // A larger picture kept for looking at.
    const std::string folder = std::string(VANTRELL_BINARY_DIR) + "/test-output";
    plat::create_directories(folder);
    const PlanetParams big = test_support::example_planet(320, 240);
    EXPECT_TRUE(save_rgba_image(render(big, 320, 240).data(), 320, 240, folder + "/planet.png", false));
    for (int which : {0, 1}) {
        PlanetParams p                         = base;
        (which == 0 ? p.gCamUp[3] : p.gRes[3]) = 0.0f;
        const auto dark                        = render(p, 64, 48);
        for (size_t i = 0; i < dark.size(); i += 4) {
            ASSERT_EQ(dark[i] | dark[i + 1] | dark[i + 2], 0)
                << (which == 0 ? "gCamUp.w" : "gRes.w") << " at " << i / 4;
            ASSERT_EQ(dark[i + 3], 255);
        }
    }
}

TEST_F(Planet, ParametersThatCannotShowChangeNothing) {
    struct Case {
        const char* name;
        void (*set_up)(PlanetParams&);  // the setting that hides the parameters
        void (*change)(PlanetParams&);  // the hidden parameters changed
    };
    const Case cases[] = {
        {"land colours under an all-sea planet", [](PlanetParams& p) { p.gSea[0] = 10.0f; },
         [](PlanetParams& p) {
             for (float* c :
                  {p.gL0, p.gL1, p.gL2, p.gL3, p.gA0, p.gA1, p.gCityDay, p.gScarCol, p.gCreepCol}) {
                 test_support::set4(c, 1.0f, 0.0f, 1.0f, 0.0f);
             }
         }},
        {"the ice colour without ice", [](PlanetParams& p) { p.gSea[2] = 0.0f; },
         [](PlanetParams& p) { test_support::set4(p.gIceCol, 1.0f, 0.0f, 0.0f, p.gIceCol[3]); }},
        {"a black second star's direction and glare",
         [](PlanetParams& p) { test_support::set4(p.gStar2, 0.0f, 0.0f, 0.0f, p.gStar2[3]); },
         [](PlanetParams& p) {
             test_support::set4(p.gSun2, 0.0f, 0.0f, 1.0f, p.gSun2[3]);
             p.gSun[3] = 5.0f;
         }},
        {"moons of radius 0", [](PlanetParams& p) { p.gMoon[0][3] = p.gMoon[1][3] = p.gMoon[2][3] = 0.0f; },
         [](PlanetParams& p) {
             test_support::set4(p.gMoonCol[0], 1.0f, 0.0f, 0.0f, 1.0f);
             test_support::set4(p.gMoonCol[1], 0.0f, 1.0f, 0.0f, 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanetParams hidden = test_support::example_planet(96, 72);
        PlanetParams shown  = hidden;
        c.change(shown);
        // The changed parameters do show without the hiding setting, so the comparison below means something.
        EXPECT_NE(render(hidden, 96, 72), render(shown, 96, 72));
        c.set_up(hidden);
        c.set_up(shown);
        EXPECT_EQ(render(hidden, 96, 72), render(shown, 96, 72));
    }
}

TEST(PlanetTexture, SizeFollowsTheScaleAndIsNeverEmpty) {
    struct Case {
        int32_t w, h;
        float   scale;
        int32_t pw, ph;
    };
    const Case cases[] = {{1280, 720, 0.5f, 640, 360}, {1, 1, 0.5f, 1, 1},
                          {1, 300, 0.25f, 1, 75},      {800, 600, 0.0f, 1, 1},
                          {800, 600, -1.0f, 1, 1},     {333, 333, 1.0f / 3, 111, 111},
                          {640, 480, NAN, 1, 1}};
    for (const Case& c : cases) {
        int32_t pw = 0, ph = 0;
        planet_texture_size(c.w, c.h, c.scale, &pw, &ph);
        EXPECT_EQ(pw, c.pw) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_EQ(ph, c.ph) << c.w << "x" << c.h << " at " << c.scale;
    }
    const PlanetParams in  = test_support::example_planet(1280, 720);
    const PlanetParams out = planet_params_for_texture(in, 640, 180, 1280, 720);
    EXPECT_EQ(out.gRes[0], 640.0f);
    EXPECT_EQ(out.gRes[1], 180.0f);
    EXPECT_EQ(out.gRes[2], in.gRes[2]);
    EXPECT_FLOAT_EQ(out.gSunScreen[0], in.gSunScreen[0] * 0.5f);
    EXPECT_FLOAT_EQ(out.gSunScreen[1], in.gSunScreen[1] * 0.25f);
    EXPECT_EQ(out.gSunScreen[2], in.gSunScreen[2]);
}

}  // namespace
