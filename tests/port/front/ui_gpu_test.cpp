// The front end's drawing on lavapipe: draw items against a C++ model of PSUi and its blending (rounded
// corners clamped, borders, gradients, glyphs, pictures sampled and texel-exact, glows that only add light,
// empty clips), runs split by blending, the front end's frame (0 items give black and the planet, planet
// panes), only the atlases' changed rows uploaded, and atlases larger than the device takes refused with
// their error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/gpu/gpu.h"
#include "port/front/port_planet.h"
#include "port/front/port_ui_gpu.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/gpu_device.h"
#include "tests/support/planet_scene.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_item_model.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

namespace gpu = plat::gpu;

// Atlases of the test's own: glyph coverage and RGBA pictures from a seed, with change marks.
class TestAtlases final : public PortUiAtlasLayer {
public:
    // Glyphs take one byte a texel and pictures four. Both atlases start with first 0 and count
    // equal to their height, so all their rows are marked changed and the first draw uploads them
    // whole. Tests that change rows later set first and count themselves.
    TestAtlases(int gw, int gh, int pw, int ph) {
        atlases_[0] = {gw, gh, 1, test_support::pattern_bytes(size_t(gw) * gh, 5), 0, gh};
        atlases_[1] = {pw, ph, 4, test_support::pattern_bytes(size_t(pw) * ph * 4, 6), 0, ph};
    }
    // The view points into the atlas's own vector instead of a copy, so bytes a test writes there
    // are seen by the next draw without registering the layer again. The vector must not be
    // resized while a view is in use.
    PortUiAtlasView atlas(int32_t which) override {
        const Atlas& a = atlases_[which];
        return {a.w, a.h, a.bpp, a.pixels.data(), a.first, a.count};
    }
    // A count of 0 is the mark for "nothing changed". The first row keeps its old number, so a
    // test that marks rows again sets both fields.
    void clear_changes(int32_t which) override {
        atlases_[which].count = 0;
        ++clears;
    }
    using Atlas = test_support::UiModelAtlas;
    Atlas atlases_[2];
    int   clears = 0;
};

using Rgba = test_support::UiRgba;

// The items drawn in order over a target cleared to `clear`, as the shader and the pipelines' blending do.
std::vector<float> model(const std::vector<PortDrawItem>& items, const TestAtlases& atlases, int w, int h,
                         Rgba clear) {
    return test_support::ui_model(items, atlases.atlases_[0], atlases.atlases_[1], w, h, clear);
}

// Builds an item that shows plain colour and is not cut. Its second colour equals the first, so a
// gradient needs color2 changed as well as a direction in shape[3]. The uv fields and shape[3]
// stay zero until a test sets them.
PortDrawItem item(float x, float y, float w, float h, Rgba colour, float kind, float param = 0,
                  float radius = 0) {
    PortDrawItem it{};
    it.rect[0]       = x;
    it.rect[1]       = y;
    it.rect[2]       = w;
    it.rect[3]       = h;
    const float c[4] = {colour.r, colour.g, colour.b, colour.a};
    std::memcpy(it.color, c, sizeof c);
    std::memcpy(it.color2, c, sizeof c);
    // The clip holds left, top, right and bottom edges, not a width and height. A million pixels
    // either way encloses the targets these tests draw into.
    it.clip[0]  = -1e6f;
    it.clip[1]  = -1e6f;
    it.clip[2]  = 1e6f;
    it.clip[3]  = 1e6f;
    it.shape[0] = radius;
    it.shape[1] = param;
    it.shape[2] = kind;
    return it;
}

// Swaps the process-wide atlas layer for one the test owns and puts back the overlay source and
// preview functions afterwards, so a test may replace any of these without disturbing the next
// one.
class FrontDrawing : public test_support::FrontGpuStage {
protected:
    // The old values are read before the stage is set up. GoogleTest runs TearDown even when SetUp
    // fails, and it would otherwise restore null pointers over the program's own functions.
    void SetUp() override {
        kept_overlay_       = ui_overlay_source();
        kept_preview_split_ = hud_preview_split();
        kept_preview_draw_  = hud_preview_draw();
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        set_ui_atlas_layer(&atlases_);
    }
    void TearDown() override {
        // The layer is a member of this fixture, so its registration has to end before the fixture
        // is destroyed, or the front end would keep a dangling pointer.
        set_ui_atlas_layer(nullptr);
        // The program's own preview drawing, registered at its start, serves the next test.
        set_hud_preview(kept_preview_split_, kept_preview_draw_);
        set_ui_overlay_source(kept_overlay_);
        FrontGpuStage::TearDown();
        // Once the stage is down, the drawing must hold nothing built on the old device and must
        // report that there is none. A later test then builds from the start.
        EXPECT_FALSE(front_draw().built);
        EXPECT_STREQ(front_gpu_status(), "no GPU device");
    }

    static std::vector<uint8_t> draw(const std::vector<PortDrawItem>& items, uint32_t w, uint32_t h) {
        return test_support::draw_front_items(items, w, h);
    }

    // The texture coordinates in the tests are texel numbers divided by these sides: 64 and 32 for
    // glyphs, 16 and 16 for pictures. Changing a size here means changing those divisors too.
    TestAtlases         atlases_{64, 32, 16, 16};
    PortUiOverlaySource kept_overlay_       = nullptr;
    PortHudPreviewSplit kept_preview_split_ = nullptr;
    PortHudPreviewDraw  kept_preview_draw_  = nullptr;
};

using test_support::worst_against;

// Each case is drawn once by the GPU and once by the model onto a transparent black target of 48 x
// 40, and the largest difference over all channels decides the result.
TEST_F(FrontDrawing, ItemsMatchTheModelOfTheShader) {
    const Rgba blue{0.1f, 0.2f, 0.9f, 1.0f}, half{0.9f, 0.6f, 0.1f, 0.5f}, white{1, 1, 1, 1};
    struct Case {
        const char*               name;
        std::vector<PortDrawItem> items;
    };
    // Runs from blue to (1.0, 0.2, 0.9, 0.3), so alpha changes along the gradient as well as red.
    // The horizontal and mirrored items are copies that differ in direction alone.
    PortDrawItem vertical   = item(4, 4, 40, 30, blue, kUiFilled, 0, 6);
    vertical.shape[3]       = kUiVertical;
    vertical.color2[0]      = 1.0f;
    vertical.color2[3]      = 0.3f;
    PortDrawItem horizontal = vertical;
    horizontal.shape[3]     = kUiHorizontal;
    PortDrawItem mirrored   = vertical;
    mirrored.shape[3]       = kUiHorizMirror;
    // A glyph of the atlas at one texel a pixel, so that linear sampling lands on texel centres.
    PortDrawItem glyph   = item(5, 3, 20, 10, half, kUiGlyph);
    // Texels 8 to 28 across and 4 to 14 down cover the item's 20 x 10 pixels one to one. The pixel
    // centre at x 5.5 reads texel position 8.5, the centre of texel 8.
    glyph.uv[0]          = 8.0f / 64;
    glyph.uv[1]          = 4.0f / 32;
    glyph.uv[2]          = 28.0f / 64;
    glyph.uv[3]          = 14.0f / 32;
    PortDrawItem picture = item(10, 6, 8, 8, white, kUiPicture, 0, 2);
    picture.uv[0]        = 4.0f / 16;
    picture.uv[1]        = 4.0f / 16;
    picture.uv[2]        = 12.0f / 16;
    picture.uv[3]        = 12.0f / 16;
    // The parameter 1 selects texel-exact drawing. Four texels spread over 37 x 29 pixels give
    // uneven steps of 9.25 and 7.25 pixels a texel, and the tint below white checks that the
    // colour is still multiplied in.
    PortDrawItem exact   = item(2, 2, 37, 29, {1, 0.8f, 0.9f, 1}, kUiPicture, 1);
    exact.uv[0]          = 3.0f / 16;
    exact.uv[1]          = 5.0f / 16;
    exact.uv[2]          = 7.0f / 16;
    exact.uv[3]          = 9.0f / 16;
    PortDrawItem clipped = item(0, 0, 48, 40, white, kUiFilled);
    clipped.clip[0] = clipped.clip[2] = 20;  // an empty clip: nothing
    PortDrawItem partly               = item(0, 0, 48, 40, blue, kUiFilled);
    partly.clip[0]                    = 10;
    partly.clip[1]                    = 5;
    partly.clip[2]                    = 30;
    partly.clip[3]                    = 21;
    PortDrawItem turned               = item(10, 12, 28, 14, half, kUiFilled, 0, 5);
    // For a filled item uv carries the turn: the angle, then the centre it turns about. Here the
    // centre is 10 + 28 / 2 = 24 and 12 + 14 / 2 = 19.
    turned.uv[0]                      = 0.6f;  // radians, about the panel's centre
    turned.uv[1]                      = 24;
    turned.uv[2]                      = 19;
    // In the first case a radius of 100 on a 30 x 12 panel is held to half the smaller side, 6.
    // The last case puts a glow between two ordinary items, so the blending changes twice and the
    // drawing order must survive the split.
    const Case cases[]                = {
                       {"a corner radius above half the smaller side", {item(3, 5, 30, 12, blue, kUiFilled, 0, 100)}},
                       {"translucent and rounded", {item(3, 5, 30, 20, half, kUiFilled, 0, 7.5f)}},
                       {"a border of width 2", {item(6, 4, 34, 26, blue, kUiBorder, 2, 6)}},
                       {"a border of width 5 without corners", {item(2, 2, 40, 30, half, kUiBorder, 5, 0)}},
                       {"a vertical gradient", {vertical}},
                       {"a horizontal gradient", {horizontal}},
                       {"a mirrored gradient", {mirrored}},
                       {"a glyph", {glyph}},
                       {"a picture, sampled", {picture}},
                       {"a picture, texel-exact", {exact}},
                       {"an empty clip", {clipped}},
                       {"a clip", {partly}},
                       {"a turned panel", {turned}},
                       {"a glow between filled items",
                        {item(2, 2, 30, 30, half, kUiFilled, 0, 4),
                         item(10, 8, 30, 20, {0.5f, 0.3f, 0.2f, 0.8f}, kUiFilled, 1, 9),
                         item(14, 14, 12, 12, {0.2f, 0.9f, 0.3f, 0.7f}, kUiFilled)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> got  = draw(c.items, 48, 40);
        const std::vector<float>   want = model(c.items, atlases_, 48, 40, {0, 0, 0, 0});
        int                        at   = 0;
        const float                d    = worst_against(got, want, &at);
        // The limit is in steps of an 8-bit channel. The index counts bytes, so 1942 is pixel 485,
        // which is column 5 of row 10, channel 2.
        EXPECT_LE(d, 2.0f) << "at pixel " << (at / 4) % 48 << ", " << at / 4 / 48 << " channel " << at % 4
                           << ": " << int(got[at]) << " against " << want[at] * 255;
    }
}

TEST_F(FrontDrawing, TexelExactPicturesAreHardBlocksAtAnySize) {
    // The rectangle is four texels square, so the sizes cover uneven enlargement (37 x 29, 61 x
    // 13), an even doubling (8 x 8) and, at 3 pixels across, fewer pixels than texels.
    for (const auto& [w, h] : std::vector<std::pair<float, float>>{{37, 29}, {8, 8}, {61, 13}, {3, 5}}) {
        PortDrawItem it                = item(1, 2, w, h, {1, 1, 1, 1}, kUiPicture, 1);
        it.uv[0]                       = 2.0f / 16;
        it.uv[1]                       = 6.0f / 16;
        it.uv[2]                       = 6.0f / 16;
        it.uv[3]                       = 10.0f / 16;
        const std::vector<uint8_t> got = draw({it}, 64, 40);
        // Every drawn pixel is one texel of the rectangle exactly (the mapping reaches half a texel past its
        // edges, so texels 1..6 across and 5..10 down), never a blend of two.
        for (int y = 2; y < 2 + int(h); ++y) {
            for (int x = 1; x < 1 + int(w); ++x) {
                const uint8_t* p  = &got[(size_t(y) * 64 + x) * 4];
                bool           ok = false;
                for (int ty = 5; ty <= 10 && !ok; ++ty) {
                    for (int tx = 1; tx <= 6 && !ok; ++tx) {
                        const uint8_t* t = &atlases_.atlases_[1].pixels[(size_t(ty) * 16 + tx) * 4];
                        // The target starts as transparent black, so a texel shows as its colour
                        // times its alpha: 200 at alpha 128 becomes 100. One step either way
                        // allows for rounding.
                        const float    a = t[3] / 255.0f;
                        ok               = std::abs(p[0] - std::lround(t[0] * a)) <= 1 &&
                             std::abs(p[1] - std::lround(t[1] * a)) <= 1 &&
                             std::abs(p[2] - std::lround(t[2] * a)) <= 1;
                    }
                }
                EXPECT_TRUE(ok) << w << "x" << h << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(FrontDrawing, AGlowOnlyAddsLight) {
    std::vector<PortDrawItem>  under  = {item(0, 0, 40, 40, {0.3f, 0.5f, 0.7f, 0.6f}, kUiFilled)};
    const std::vector<uint8_t> before = draw(under, 40, 40);
    // Alpha 0 is the edge case: the glow is still in the list but must leave the picture exactly
    // as it was, so lit has to stay false. The other two must brighten at least one channel.
    for (float alpha : {0.0f, 0.4f, 1.0f}) {
        std::vector<PortDrawItem> items = under;
        items.push_back(item(5, 5, 30, 30, {0.9f, 0.2f, 0.1f, alpha}, kUiFilled, 1, 10));
        const std::vector<uint8_t> after = draw(items, 40, 40);
        bool                       lit   = false;
        for (size_t i = 0; i < after.size(); ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(after[i], before[i]) << "a glow leaves alpha alone";
            } else {
                EXPECT_GE(after[i], before[i]) << "at " << i;
                lit = lit || after[i] > before[i];
            }
        }
        EXPECT_EQ(lit, alpha > 0) << alpha;
    }
}

TEST_F(FrontDrawing, RunsOfEqualBlendingShareADrawCall) {
    const Rgba c{0.5f, 0.5f, 0.5f, 0.5f};
    struct Case {
        std::vector<float> glow;  // the kind parameter of each filled item; non-zero glows
        int                calls;
    };
    // The parameters 0, 1, 1, 0, 2 make four runs: the first item, the two glows together, the
    // next plain item and the last glow. Glows of strength 1 and 2 would share a run, since it is
    // the blending that counts.
    const Case cases[] = {{{0, 0, 0}, 1}, {{1, 1}, 1}, {{0, 1, 1, 0, 2}, 4}, {{0, 1, 0, 1}, 4}};
    for (const Case& k : cases) {
        std::vector<PortDrawItem> items;
        for (float g : k.glow) {
            items.push_back(item(1, 1, 10, 10, c, kUiFilled, g));
        }
        int runs = 0;
        // ui_next_run gives the index where the next run starts, or the item count after the last
        // one, which ends the loop. Walking the list this way must give the same number as the
        // real draw reports below.
        for (int32_t at = 0; at < int32_t(items.size());
             at         = ui_next_run(items.data(), at, int32_t(items.size()))) {
            ++runs;
        }
        EXPECT_EQ(runs, k.calls);
        draw(items, 16, 16);
        EXPECT_EQ(ui_last_draw_calls(), k.calls);
    }
    // Borders, glyphs and pictures never add, whatever their parameter.
    for (float kind : {kUiBorder, kUiGlyph, kUiPlanet, kUiPlanetBlur, kUiPicture}) {
        EXPECT_FALSE(ui_item_additive(item(0, 0, 1, 1, c, kind, 3))) << kind;
    }
    // A negative parameter adds light as well: the rule is "not zero", not "above zero".
    EXPECT_TRUE(ui_item_additive(item(0, 0, 1, 1, c, kUiFilled, -1)));
}

TEST_F(FrontDrawing, OnlyTheChangedAtlasRowsAreUploaded) {
    // Drawing no items is enough to create both textures and send the marked rows, so the uploads
    // can be checked without any picture in the way.
    draw({}, 4, 4);
    ASSERT_NE(front_draw().glyphAtlas, nullptr);
    EXPECT_EQ(atlases_.atlases_[0].count, 0) << "the change mark is cleared after the upload";
    EXPECT_EQ(test_support::read_presenter_texture(front_draw().glyphAtlas), atlases_.atlases_[0].pixels);
    EXPECT_EQ(test_support::read_presenter_texture(front_draw().pictureAtlas), atlases_.atlases_[1].pixels);

    // This is a copy of what the texture now holds, while glyphs refers to the live atlas. The two
    // drift apart as rows are changed, which shows what was sent and what was not.
    const std::vector<uint8_t> sent_glyphs = atlases_.atlases_[0].pixels;
    std::vector<uint8_t>&      glyphs      = atlases_.atlases_[0].pixels;
    for (int row : {5, 6, 7, 20}) {
        // The fill value depends on the row (0x38 for row 5, 0x39 for row 6), so a row uploaded to
        // the wrong place would not match.
        std::memset(&glyphs[size_t(row) * 64], 0x33 + row, 64);
    }
    atlases_.atlases_[0].first     = 5;
    atlases_.atlases_[0].count     = 3;  // row 20 changed without a mark
    std::vector<uint8_t>& pictures = atlases_.atlases_[1].pixels;
    // A picture row is 16 texels of 4 bytes, which is also 64 bytes.
    std::memset(&pictures[size_t(2) * 64], 0x77, 64);  // row 2, unmarked
    draw({}, 4, 4);
    // The expected texture is the old upload with rows 5 to 7 replaced. Row 20 keeps its old
    // bytes, which proves that the upload follows the mark and does not compare contents.
    std::vector<uint8_t> want = sent_glyphs;
    std::memcpy(&want[5 * 64], &glyphs[5 * 64], 3 * 64);
    EXPECT_EQ(test_support::read_presenter_texture(front_draw().glyphAtlas), want);
    EXPECT_NE(test_support::read_presenter_texture(front_draw().pictureAtlas), pictures)
        << "an unmarked change is not sent";
    EXPECT_EQ(atlases_.atlases_[0].count, 0);

    // A mark past the atlas's end is cut to it.
    atlases_.atlases_[0].first = 30;
    // Rows 30 to 129 are marked in an atlas of 32 rows, so two rows, 30 and 31, remain to be sent.
    // Row 20 lies outside them and still keeps its old bytes in the expected texture.
    atlases_.atlases_[0].count = 100;
    std::memset(&glyphs[size_t(31) * 64], 0x44, 64);
    draw({}, 4, 4);
    std::memcpy(&want[30 * 64], &glyphs[30 * 64], 2 * 64);
    EXPECT_EQ(test_support::read_presenter_texture(front_draw().glyphAtlas), want);
}

TEST_F(FrontDrawing, AtlasesTheDeviceCannotHoldFailTheBuildWithTheirReason) {
    const uint32_t largest = gpu::properties(presenter_device()).max_texture_side;
    // The glyph atlas fits, so the picture atlas, 8 rows too tall, is what stops the build. This
    // layer is local to the test and must be unregistered before it goes out of scope.
    TestAtlases    tall(16, 16, 16, int(largest) + 8);
    set_ui_atlas_layer(&tall);
    EXPECT_FALSE(ensure_ui_pipelines());
    const std::string status = front_gpu_status();
    EXPECT_NE(status.find("did not build: the atlases: a texture of 16 x " + std::to_string(largest + 8)),
              std::string::npos)
        << status;
    int32_t w = 0, h = 0;
    // Without its pipelines the front end refuses to begin a frame, and the refusal must not leave
    // one half open.
    EXPECT_FALSE(begin_front_frame(64, 48, &w, &h));
    EXPECT_FALSE(front_frame_open());
    // Later calls answer from the first build, and a layer that fits builds again.
    EXPECT_FALSE(ensure_ui_pipelines());
    set_ui_atlas_layer(&atlases_);
    EXPECT_TRUE(ensure_ui_pipelines()) << front_gpu_status();
    EXPECT_STREQ(front_gpu_status(), "none");
    // The front end's own picture atlas needs sides above 4,096.
    EXPECT_GT(kFrontPictureAtlasHeight, 4096);
}

// Loads a saved picture as RGB.
std::vector<uint8_t> load_rgb(const std::string& path, int* w, int* h) {
    // Receives the file's own channel count, which is not needed: asking for 3 makes stb convert,
    // so the result is always three bytes a pixel. A failed load returns an empty vector, and
    // callers should judge by its size, not by w and h.
    int   n   = 0;
    auto* rgb = stbi_load(path.c_str(), w, h, &n, 3);
    if (rgb == nullptr) {
        return {};
    }
    std::vector<uint8_t> out(rgb, rgb + size_t(*w) * *h * 3);
    stbi_image_free(rgb);
    return out;
}

TEST_F(FrontDrawing, AFrameOfNoItemsIsBlackOverAPlanetDrawnAtItsScale) {
    test_support::TempFolder tmp;
    int32_t                  w = 0, h = 0;
    ASSERT_TRUE(begin_front_frame(80, 60, &w, &h)) << front_gpu_status();
    EXPECT_TRUE(front_frame_open());
    EXPECT_FALSE(front_frame_has_swapchain());
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    const std::string shot = tmp / "front.png";
    // At scale 0.5 the 80 x 60 frame gets a planet texture of 40 x 30. The texture is drawn even
    // with no items, but without a pane to show it the saved picture stays black.
    ASSERT_TRUE(draw_front_frame(w, h, test_support::example_planet(80, 60), 0.5f, nullptr, 0, shot.c_str()));
    EXPECT_FALSE(front_frame_open());
    int                        sw = 0, sh = 0;
    const std::vector<uint8_t> rgb = load_rgb(shot, &sw, &sh);
    ASSERT_EQ(sw, 80);
    ASSERT_EQ(sh, 60);
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint8_t b) { return b == 0; }));
    ASSERT_NE(front_draw().planetTexture, nullptr);
    EXPECT_EQ(front_draw().planetWidth, 40);
    EXPECT_EQ(front_draw().planetHeight, 30);
    // Read back here for use as the source of the expected panes. The second frame draws the same
    // planet at the same scale, so these texels stand for what its panes sample.
    const std::vector<uint8_t> planet = test_support::read_presenter_texture(front_draw().planetTexture);
    EXPECT_TRUE(std::any_of(planet.begin(), planet.end(), [](uint8_t b) { return b > 40; }));

    // A sharp pane shows the planet magnified behind it; a blurred one a weighted mean around each pixel.
    PortDrawItem sharp = item(0, 0, 40, 60, {1, 1, 1, 1}, kUiPlanet);
    PortDrawItem blur  = item(40, 0, 40, 60, {1, 1, 1, 1}, kUiPlanetBlur, 6);
    ASSERT_TRUE(begin_front_frame(80, 60, &w, &h));
    const std::vector<PortDrawItem> panes = {sharp, blur};
    ASSERT_TRUE(
        draw_front_frame(w, h, test_support::example_planet(80, 60), 0.5f, panes.data(), 2, shot.c_str()));
    const std::vector<uint8_t> shown = load_rgb(shot, &sw, &sh);
    ASSERT_EQ(shown.size(), size_t(80) * 60 * 3);
    // Linear sampling by hand, with coordinates held at the edges. At pixel 0, u is 0.5 / 80 and x
    // is -0.25, so x0 is -1 and fx is 0.75, and both neighbours are held to column 0. Taking the
    // floor matters: a plain cast would turn -0.25 into 0 and spoil the weights.
    auto planet_at = [&](float u, float v, int c) {
        const float x = u * 40 - 0.5f, y = v * 30 - 0.5f;
        const int   x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        auto        at = [&](int i, int j) {
            return float(planet[(size_t(std::clamp(j, 0, 29)) * 40 + std::clamp(i, 0, 39)) * 4 + c]);
        };
        return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
               fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
    };
    float worst = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            const float u = (x + 0.5f) / 80, v = (y + 0.5f) / 60;
            for (int c = 0; c < 3; ++c) {
                float want = planet_at(u, v, c);
                if (x >= 40) {
                    // The first six directions lie 60 degrees apart and are taken at half the
                    // radius. The other six are turned by 30 degrees and taken at the full radius,
                    // so the samples fall between those of the inner ring.
                    const float dirs[12][2] = {{1, 0},  {0.5f, 0.866f},   {-0.5f, 0.866f},
                                               {-1, 0}, {-0.5f, -0.866f}, {0.5f, -0.866f},
                                               {0, -1}, {0.866f, -0.5f},  {0.866f, 0.5f},
                                               {0, 1},  {-0.866f, 0.5f},  {-0.866f, -0.5f}};
                    float       sum         = 2 * want;
                    for (int k = 0; k < 12; ++k) {
                        const float s = k < 6 ? 0.5f : 1.0f, wgt = k < 6 ? 1.0f : 0.75f;
                        // The radius of 6 is in frame pixels, so it is divided by 80 across and 60
                        // down to keep the rings round on screen.
                        sum += wgt *
                               planet_at(u + 6.0f / 80 * dirs[k][0] * s, v + 6.0f / 60 * dirs[k][1] * s, c);
                    }
                    // The weights add up to 2 + 6 x 1 + 6 x 0.75 = 12.5, and 1 / 12.5 = 0.08, so
                    // an even area keeps its brightness.
                    want = sum * 0.08f;
                }
                worst = std::max(worst, std::fabs(shown[(size_t(y) * 80 + x) * 3 + c] - want));
            }
        }
    }
    EXPECT_LE(worst, 3.0f);
}

TEST_F(FrontDrawing, TheHudPreviewSplitsTheListAndDrawsBetweenItsHalves) {
    // The preview functions are plain function pointers, and a lambda that captures cannot become
    // one, so the counter is static. It is set to 0 again because a static outlives one run of the
    // test.
    static int previews = 0;
    previews            = 0;
    // The split answers count - 1, here 1: the first item is drawn before the preview and the last
    // one after it.
    set_hud_preview([](int32_t count) { return count - 1; },
                    [](gpu::CommandBuffer*, gpu::Texture*, uint32_t, uint32_t) { ++previews; });
    test_support::TempFolder        tmp;
    const std::vector<PortDrawItem> items = {item(0, 0, 20, 20, {1, 0, 0, 1}, kUiFilled),
                                             item(10, 10, 20, 20, {0, 1, 0, 1}, kUiFilled)};
    int32_t                         w = 0, h = 0;
    ASSERT_TRUE(begin_front_frame(32, 32, &w, &h));
    const std::string shot = tmp / "preview.png";
    ASSERT_TRUE(
        draw_front_frame(w, h, test_support::example_planet(32, 32), 1.0f, items.data(), 2, shot.c_str()));
    EXPECT_EQ(previews, 1);
    int                        sw = 0, sh = 0;
    const std::vector<uint8_t> rgb = load_rgb(shot, &sw, &sh);
    ASSERT_EQ(rgb.size(), size_t(32) * 32 * 3);
    // Both halves show, the kept item over the first.
    EXPECT_EQ(rgb[(5 * 32 + 5) * 3 + 0], 255);
    // Pixel (15, 15) lies in both squares. Opaque green replacing red there shows that the second
    // half is drawn after the first.
    EXPECT_EQ(rgb[(15 * 32 + 15) * 3 + 1], 255);
    EXPECT_EQ(rgb[(15 * 32 + 15) * 3 + 0], 0);
}

}  // namespace

namespace {

// Chooses what red_corner reports. It is a global because the overlay source is a plain function
// and can carry no state of its own.
bool overlay_answer = true;

// Adds its item whatever it answers, so a false answer tests that the caller goes by the return
// value and not by what is in the list.
bool red_corner(PortUiList* list, float, float, const float game_rect[4]) {
    PortDrawItem it = item(game_rect[0] + 2, game_rect[1] + 2, 10, 10, {1, 0, 0, 1}, kUiFilled);
    ui_list_add(list, it);
    return overlay_answer;
}

TEST_F(FrontDrawing, TheLayersOverlaysDrawOverTheGamePictureWhenTheyDrewSomething) {
    std::vector<uint8_t> indexes(64 * 48, 7);
    std::vector<uint8_t> palette(1024, 0);
    // The palette has 256 entries of 4 bytes. Byte 30 belongs to index 7, which fills the whole
    // frame, and it comes back in channel 2 of the picture read below.
    palette[7 * 4 + 2] = 255;
    // Presenting first fills the frame texture that the view takes as its source further down.
    ASSERT_TRUE(gpu_present(indexes.data(), nullptr, 64, 48, palette.data(), true, false, false));
    PortGpuPresentView view;
    build_present_view(nullptr, 64, 48, &view);
    view.source      = gpu_presenter().frameTexture;
    view.width       = 64;
    view.height      = 48;
    const auto shown = [&] {
        return test_support::draw_into_new_texture(
            128, 128, [&](gpu::CommandBuffer* cb, gpu::Texture* target) {
                draw_window_picture(cb, target, 128, 128, 64, 48, view, false);
            });
    };
    const std::vector<uint8_t> plain = shown();
    // The game's rectangle is 128 x 96 at y 16: the corner item sits 2 pixels inside it.
    const size_t corner = (size_t(16 + 5) * 128 + 5) * 4;
    EXPECT_EQ(plain[corner + 2], 255);
    set_ui_overlay_source(&red_corner);
    overlay_answer                = true;
    const std::vector<uint8_t> on = shown();
    EXPECT_EQ(on[corner], 255);
    EXPECT_EQ(on[corner + 2], 0);
    // The item covers 10 pixels from 2 inside the corner, so a probe 5 in falls on it and one 20
    // in lies well past its end at 12.
    EXPECT_EQ(on[(size_t(16 + 20) * 128 + 20) * 4 + 2], 255) << "outside the item the game shows";
    overlay_answer = false;
    EXPECT_EQ(shown(), plain) << "a source that drew nothing leaves the picture alone";
    set_ui_overlay_source(nullptr);
    EXPECT_EQ(shown(), plain);
}

}  // namespace

namespace {

TEST_F(FrontDrawing, AFrontFrameThatCannotBeDrawnOrSavedEndsAndSaysSo) {
    const PlanetParams planet = test_support::example_planet(64, 48);
    // No frame open: nothing to draw into.
    EXPECT_FALSE(draw_front_frame(64, 48, planet, 0.5f, nullptr, 0, nullptr));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(begin_front_frame(64, 48, &w, &h));
    // A frame wider than the device's textures: the UI texture cannot be made.
    const auto largest = static_cast<int32_t>(gpu::properties(presenter_device()).max_texture_side);
    // A draw that fails must still end the frame, or the next begin would start with one open.
    EXPECT_FALSE(draw_front_frame(largest + 1, 48, planet, 0.5f, nullptr, 0, nullptr));
    EXPECT_FALSE(front_frame_open());
    // A screenshot that cannot be saved.
    test_support::TempFolder tmp;
    ASSERT_TRUE(begin_front_frame(64, 48, &w, &h));
    // The folder is never made, so writing the file fails after the drawing itself has succeeded.
    // The return value has to report the save as well as the drawing.
    const std::string nowhere = tmp / "missing-folder/front.png";
    EXPECT_FALSE(draw_front_frame(w, h, planet, 0.5f, nullptr, 0, nowhere.c_str()));
    EXPECT_FALSE(plat::file_exists(nowhere));
    // The next frame draws.
    ASSERT_TRUE(begin_front_frame(64, 48, &w, &h));
    const std::string saved = tmp / "front.png";
    EXPECT_TRUE(draw_front_frame(w, h, planet, 0.5f, nullptr, 0, saved.c_str()));
    EXPECT_TRUE(plat::file_exists(saved));
    // A frame of no size is refused at its start.
    EXPECT_FALSE(begin_front_frame(0, 48, &w, &h));
    EXPECT_FALSE(front_frame_open());
}

}  // namespace
