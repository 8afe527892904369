// An image layer rendered on lavapipe against the same picture placed on the CPU: with "pixelated" every
// output pixel is the source pixel its centre falls in, whole or in nine slices.
#include "port/hud/port_hud_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/hud/port_hud_layers.h"
#include "port/hud/port_hud_look.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/data_folder.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_zip.h"

namespace gpu = plat::gpu;

namespace {

// At 24 pixels a side the picture divides into 3 x 3 blocks of 8, which the sheet and slice cases
// rely on, and its largest channel value, 10 * 23 + 5 = 235, still fits a byte.
constexpr int kSide = 24;

// A picture whose every pixel has its own colour: red the column, green the row, blue the band of 8.
std::vector<uint8_t> picture_pixels() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The pixel in column 9 of row 2 becomes 95, 25, 120, 255. Full alpha makes
            // premultiplying change nothing, so these bytes can be compared directly with the ones
            // read back.
            rgba.insert(rgba.end(),
                        {uint8_t(10 * x + 5), uint8_t(10 * y + 5), uint8_t(60 * (x / 8 + 1)), 255});
        }
    }
    return rgba;
}

class GpuHudImages : public ::testing::Test {
protected:
    // These are ASSERTs because a fatal failure in SetUp keeps the test body from running without
    // a device or pipelines. GoogleTest still calls TearDown then.
    void SetUp() override {
        ASSERT_TRUE(test_support::start_presenter_for_test());
        ASSERT_TRUE(create_hud_pipelines());
        layout_.filesFolder = temp_.path() + "files/";
        hud_test::write_bytes(layout_.filesFolder + "grid.png",
                              fixture::png_rgba_picture(kSide, kSide, picture_pixels()));
    }
    void TearDown() override { stop_gpu_presenter(); }

    // The layer over an item of w x h units at one pixel a unit, read back.
    std::vector<uint8_t> render(const std::string& asset, double w, double h, int32_t& tw, int32_t& th) {
        // The layout is the fixture's and outlives the call, so the old asset has to go: the test
        // reads assets[0] afterwards and expects the asset of the latest render.
        layout_.assets.clear();
        PortHudAsset grid;
        grid.name = "grid";
        grid.file = "grid.png";
        EXPECT_TRUE(json_parse(asset, grid.json)) << asset;
        // The members are read out of grid.json, so this has to follow the parse. The layer finds
        // the asset by its name, "grid", and the asset finds the picture by its file.
        read_hud_asset_members(grid);
        layout_.assets.push_back(std::move(grid));
        PortHudLayer layer;
        layer.kind = kHudLayerImage;
        EXPECT_TRUE(json_parse(R"({"image":"grid"})", layer.json));
        read_hud_layer_members(layer);
        PortHudPaintItem item;
        item.kind = kHudLayerImage;
        item.look = &default_hud_look();
        item.w    = w;
        item.h    = h;
        PortHudLayerEntry entry;
        PortHudLayerJob   job;
        job.commands = gpu::acquire_command_buffer(presenter_device());
        job.item     = &item;
        job.layer    = &layer;
        job.entry    = &entry;
        job.scale    = 1;
        job.backdrop = hud_renderer().white.texture;
        job.layout   = &layout_;
        EXPECT_TRUE(render_item_layers(job));
        // Drawing has so far been recorded into the command buffer; the buffer must be finished
        // before the texture can be read back.
        test_support::finish_on_presenter(job.commands);
        std::vector<uint8_t> out;
        // Without a main texture the result stays empty, and the caller's size checks fail before
        // it indexes a pixel.
        if (entry.main.texture != nullptr) {
            out = test_support::read_presenter_texture(entry.main.texture);
        }
        // The size is copied out while the entry still holds its texture. The entry is local, so
        // its three textures are released here.
        tw = entry.main.width;
        th = entry.main.height;
        release_hud_texture(entry.main);
        release_hud_texture(entry.glow);
        release_hud_texture(entry.shadow);
        return out;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     temp_;
    PortHudLayout                layout_;
};

// The source pixel under an output pixel's centre, through the cells the layer is drawn in.
const uint8_t* reference_at(const std::vector<PortHudImageCell>& cells, const std::vector<uint8_t>& source,
                            int x, int y) {
    // Sampling happens at centres: in the 72 wide case output column 4 has its centre at 4.5, and
    // 4.5 / 72 * 24 = 1.5 falls in source column 1.
    const double cx = x + 0.5, cy = y + 0.5;
    for (const PortHudImageCell& c : cells) {
        // The ranges are half open, so two cells that share an edge do not both claim a point on
        // it.
        if (cx >= c.place.x && cx < c.place.x + c.place.w && cy >= c.place.y && cy < c.place.y + c.place.h) {
            const int sx = int(c.source.x + (cx - c.place.x) / c.place.w * c.source.w);
            const int sy = int(c.source.y + (cy - c.place.y) / c.place.h * c.source.h);
            // The pointer leads into the caller's source, four bytes a pixel in row order, and is
            // good as long as that vector is.
            return &source[(size_t(sy) * kSide + sx) * 4];
        }
    }
    return nullptr;
}

// The expected picture comes from the cells hud_image_cells gives, so this checks the GPU's
// placing and sampling of those cells. Here just their number is compared with a literal; their
// coordinates are checked against written tables in the CPU tests.
TEST_F(GpuHudImages, APixelatedLayerIsItsPicturePlacedAsTheCpuPlacesIt) {
    struct Case {
        const char* name;
        const char* asset;
        double      w, h;
        size_t      cells;
    };
    // Sizes whose scales never put a pixel centre on a texel's edge: nearest sampling has one answer.
    const Case cases[] = {
        {"whole, magnified", R"({"pixelated":true})", 72, 48, 1},
        {"cropped", R"({"pixelated":true,"crop":[4,8,8,8]})", 32, 24, 1},
        {"a frame of a sheet", R"({"pixelated":true,"frames":{"cols":3,"rows":3,"fps":0}})", 16, 16, 1},
        {"nine slices", R"({"pixelated":true,"slice":[8,8,8,8]})", 48, 40, 9},
        {"slices at scale 2", R"({"pixelated":true,"slice":[8,4,8,4],"scale":2})", 64, 48, 9},
    };
    const std::vector<uint8_t> source = picture_pixels();
    for (const Case& c : cases) {
        int32_t                    tw = 0, th = 0;
        const std::vector<uint8_t> got = render(c.asset, c.w, c.h, tw, th);
        ASSERT_EQ(tw, int32_t(c.w)) << c.name;
        ASSERT_EQ(th, int32_t(c.h)) << c.name;
        // Size mismatches stop the test here, because the loops below index got by tw and th
        // without a further check.
        ASSERT_EQ(got.size(), size_t(tw) * th * 4) << c.name;
        PortHudImage* image = nullptr;
        PortHudLayer  layer;
        ASSERT_TRUE(json_parse(R"({"image":"grid"})", layer.json));
        read_hud_layer_members(layer);
        read_hud_layer_members(layer);
        // Both results need checking: an asset can be found while its image is null, which is how
        // a picture that is not ready is reported.
        ASSERT_NE(find_layer_image(layout_, layer, image), nullptr);
        ASSERT_NE(image, nullptr);
        const std::vector<PortHudImageCell> cells =
            hud_image_cells(layout_.assets[0], layer, *image, 0, c.w, c.h);
        EXPECT_EQ(cells.size(), c.cells) << c.name;
        int misses = 0;
        for (int y = 0; y < th; ++y) {
            for (int x = 0; x < tw; ++x) {
                const uint8_t* want = reference_at(cells, source, x, y);
                ASSERT_NE(want, nullptr) << c.name << ": the cells cover the box at " << x << ", " << y;
                const uint8_t* pixel = &got[(size_t(y) * tw + x) * 4];
                // misses goes up just for a differing pixel, as && skips the right side otherwise.
                // The first four are printed and the rest merely counted, so a wholly wrong
                // picture does not flood the log.
                if (std::memcmp(pixel, want, 4) != 0 && misses++ < 4) {
                    ADD_FAILURE() << c.name << ": " << x << ", " << y << " is " << int(pixel[0]) << " "
                                  << int(pixel[1]) << " " << int(pixel[2]) << " " << int(pixel[3])
                                  << ", the picture's " << int(want[0]) << " " << int(want[1]) << " "
                                  << int(want[2]);
                }
            }
        }
        EXPECT_EQ(misses, 0) << c.name;
    }
    // The still picture went to the GPU once and its pixels were let go.
    PortHudImage* image = nullptr;
    PortHudLayer  layer;
    ASSERT_TRUE(json_parse(R"({"image":"grid"})", layer.json));
    read_hud_layer_members(layer);
    // The image is still found after five renders, each with a rebuilt asset list, since loaded
    // images are kept outside the layout.
    find_layer_image(layout_, layer, image);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->texture.texture, nullptr);
    EXPECT_TRUE(image->pixels.empty());
}

}  // namespace
