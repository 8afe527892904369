// A mod's picture sheets cut into one HD image: the level the HD scale picks and how its cells are rescaled,
// the crops, the packing and its limits, the team layer, and sheets of every picture kind written by outside
// tools compared with the tools' own crops of the same cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/hd/port_modart.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_zip.h"

namespace {

using test_support::command_output;

// A picture of `w` x `h` whose pixel (x, y) is `at(x, y)` as red, green, blue, alpha.
template <typename F>
std::vector<uint8_t> picture(int32_t w, int32_t h, F at) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const std::array<uint8_t, 4> c = at(x, y);
            std::copy(c.begin(), c.end(), px.begin() + (static_cast<size_t>(y) * w + x) * 4);
        }
    }
    return px;
}

class SheetCut : public ::testing::Test {
protected:
    void write(const std::string& name, int32_t w, int32_t h, const std::vector<uint8_t>& rgba) {
        const std::vector<uint8_t> png = fixture::png_rgba_picture(w, h, rgba);
        std::string                error;
        ASSERT_TRUE(plat::write_file_atomic(tmp_ / name, png.data(), png.size(), &error)) << error;
    }
    // A job of `frames` cells of K x J game pixels whose canvas is one cell.
    PortModSheetJob job(int32_t k, int32_t j, int32_t frames) const {
        PortModSheetJob made;
        made.data_folder   = tmp_.path();
        made.cell_width    = k;
        made.cell_height   = j;
        made.frames        = frames;
        made.canvas_width  = k;
        made.canvas_height = j;
        return made;
    }
    static const uint8_t* pixel(const PortHdAnim& anim, int32_t f, int32_t x, int32_t y) {
        const PortHdFrame&   fr = anim.frames[static_cast<size_t>(f)];
        const PortHdTexture& d  = anim.layers[kHdLayerDiffuse];
        return d.blocks.data() + (static_cast<size_t>(fr.y + y) * d.width + fr.x + x) * 4;
    }

    test_support::TestDataFolder data_;  // the cut's log lines
    test_support::TempFolder     tmp_;
};

// Each level's picture: 2 cells across of 4 x 4 game pixels, opaque, red telling the level's scale and green
// the cell.
TEST_F(SheetCut, TheScaleTakesTheFirstLevelAtLeastAsFineAndRescalesItsCells) {
    for (int32_t s : {1, 2, 4}) {
        write("l" + std::to_string(s) + ".png", 8 * s, 4 * s, picture(8 * s, 4 * s, [&](int32_t x, int32_t) {
                  return std::array<uint8_t, 4>{uint8_t(40 * s), uint8_t(x < 4 * s ? 10 : 20), 0, 255};
              }));
    }
    // Only a 4x level whose 2 x 2 blocks hold two opaque red and two clear blue pixels.
    write(
        "shrink.png", 32, 16, picture(32, 16, [](int32_t x, int32_t) {
            return x % 2 == 0 ? std::array<uint8_t, 4>{200, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 200, 0};
        }));
    struct Case {
        std::vector<int32_t> levels;
        int32_t              scale;
        int32_t              used;  // the level whose picture shows
    };
    const Case cases[] = {
        {{1, 2, 4}, 2, 2},
        {{1, 2, 4}, 4, 4},
        {{1, 2}, 4, 2},
        {{1}, 4, 1},
    };
    for (const Case& c : cases) {
        PortModSheetJob j = job(4, 4, 2);
        for (int32_t s : c.levels) {
            j.levels.push_back({s, {"l" + std::to_string(s) + ".png"}, {}});
        }
        std::string error;
        const auto  anim = cut_mod_sheet(j, 1200, error, c.scale);
        ASSERT_NE(anim, nullptr) << error;
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " from " + std::to_string(c.levels.size()) +
                     " levels");
        EXPECT_EQ(anim->art_id, 1200);
        EXPECT_EQ(anim->scale, c.scale);
        EXPECT_EQ(anim->canvas_width, 4 * c.scale);
        ASSERT_EQ(anim->frames.size(), 2u);
        EXPECT_EQ(anim->frames[1].width, 4 * c.scale) << "a cell at the HD scale";
        EXPECT_EQ(pixel(*anim, 0, 0, 0)[0], 40 * c.used) << "the level used";
        EXPECT_EQ(pixel(*anim, 1, 4 * c.scale - 1, 4 * c.scale - 1)[1], 20) << "the second cell's pixels";
        EXPECT_EQ(anim->layers[kHdLayerDiffuse].kind, kHdTextureRgba8);
        EXPECT_EQ(anim->layers[kHdLayerTeamcolor].kind, kHdTextureNone) << "no team parts";
    }
    PortModSheetJob j = job(4, 4, 2);
    j.levels.push_back({4, {"shrink.png"}, {}});
    std::string error;
    const auto  anim = cut_mod_sheet(j, 1200, error, 2);
    ASSERT_NE(anim, nullptr) << error;
    ASSERT_EQ(anim->frames[0].width, 8);
    const uint8_t* p = pixel(*anim, 0, 3, 3);
    EXPECT_EQ(p[0], 200) << "colour weighted by alpha, not the blue of clear pixels";
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 127) << "alpha is the block's mean";
}

TEST_F(SheetCut, CropsPackInFrameOrderAndEmptyCellsStillTakeTheirPlace) {
    // 6 x 5 cells of 2 x 2 game pixels: cell 0 clear, every other one pixel at (1, 0).
    write("cells.png", 12, 10, picture(12, 10, [](int32_t x, int32_t y) {
              const bool first = x < 2 && y < 2;
              return std::array<uint8_t, 4>{uint8_t(x / 2 + 6 * (y / 2)), 0, 0,
                                            uint8_t(!first && x % 2 == 1 && y % 2 == 0 ? 255 : 0)};
          }));
    PortModSheetJob j = job(2, 2, 17);
    j.levels.push_back({1, {"cells.png", "never-read.png"}, {}});
    std::string error;
    const auto  anim = cut_mod_sheet(j, 1000, error, 2);
    ASSERT_NE(anim, nullptr) << error << ": the part after the seventeenth frame is not read";
    ASSERT_EQ(anim->frames.size(), 17u) << "30 cells give 17 frames";
    const PortHdFrame& empty = anim->frames[0];
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(empty.x, 1);
    EXPECT_EQ(anim->frames[1].x, 3) << "the empty frame took a 2 x 2 place";
    EXPECT_EQ(anim->frames[2].x, 7);
    EXPECT_EQ(anim->frames[1].width, 2);
    EXPECT_EQ(anim->frames[1].x_offset, 2) << "the crop's corner in the frame box";
    EXPECT_EQ(anim->frames[1].y_offset, 0);
    EXPECT_EQ(pixel(*anim, 16, 0, 0)[0], 16) << "frame 16 is cell 16";
    EXPECT_EQ(anim->layers[kHdLayerDiffuse].width, 4096);
    EXPECT_EQ(anim->layers[kHdLayerDiffuse].height, 4);
}

TEST_F(SheetCut, EachRefusalNamesWhatFailed) {
    write("twelve.png", 8, 6, picture(8, 6, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{9, 9, 9, 255};
          }));
    write("small.png", 8, 8, picture(8, 8, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{9, 9, 9, 255};
          }));
    write("pixel.png", 1, 1, picture(1, 1, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{9, 9, 9, 255};
          }));
    write("clear.png", 1, 1, picture(1, 1, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{0, 0, 0, 0};
          }));
    write("outside.png", 1, 1, picture(1, 1, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{9, 9, 9, 255};
          }));
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(tmp_ / "broken.png", std::string_view("not a picture"), &error))
        << error;
    ASSERT_TRUE(plat::create_directories(tmp_ / "inner", &error)) << error;
    std::vector<uint8_t> one;
    ASSERT_TRUE(plat::read_file(tmp_ / "pixel.png", one));
    ASSERT_TRUE(plat::write_file_atomic(tmp_ / "inner/pixel.png", one.data(), one.size(), &error)) << error;
    struct Case {
        const char*                           what;
        std::function<void(PortModSheetJob&)> shape;
        int32_t                               scale;
        std::string                           error;  // empty: the image is made
    };
    const Case cases[] = {
        {"12 cells for 17 frames at 2x",
         [](PortModSheetJob& j) {
             j.levels = {{2, {"twelve.png"}, {}}};
             j.frames = 17;
         },
         2, "has 12 cells at 2x, not 17"},
        {"a canvas of 32,767 at 1x", [](PortModSheetJob& j) { j.canvas_width = 32767; }, 1, ""},
        {"a canvas of 32,768 at 1x", [](PortModSheetJob& j) { j.canvas_width = 32768; }, 1,
         "its canvas is past 32,767 pixels a side at 1x"},
        {"a canvas of 16,384 at 2x", [](PortModSheetJob& j) { j.canvas_height = 16384; }, 2,
         "its canvas is past 32,767 pixels a side at 2x"},
        {"a team part of another size",
         [](PortModSheetJob& j) {
             j.levels = {{2, {"twelve.png"}, {"small.png"}}};
         },
         2, "small.png does not read, or is not its part's size"},
        {"a missing part",
         [](PortModSheetJob& j) {
             j.levels = {{1, {"gone.png"}, {}}};
         },
         2, "gone.png does not read"},
        {"a part outside the folder",
         [&](PortModSheetJob& j) {
             j.data_folder = tmp_ / "inner/";
             j.levels      = {{1, {"../outside.png"}, {}}};
         },
         2, "../outside.png does not read"},
        {"a part inside the folder", [&](PortModSheetJob& j) { j.data_folder = tmp_ / "inner/"; }, 2, ""},
        {"a broken part",
         [](PortModSheetJob& j) {
             j.levels = {{1, {"broken.png"}, {}}};
         },
         2, "broken.png "},
        {"an empty frame far left of its canvas",
         [](PortModSheetJob& j) {
             j.levels      = {{1, {"clear.png"}, {}}};
             j.canvas_left = -9000;
         },
         4, "places frame 0 at -36000, 0 at 4x, past what a frame record holds"},
    };
    for (const Case& c : cases) {
        PortModSheetJob j = job(1, 1, 1);
        j.levels          = {{1, {"pixel.png"}, {}}};
        c.shape(j);
        const auto anim = cut_mod_sheet(j, 1001, error, c.scale);
        if (c.error.empty()) {
            EXPECT_NE(anim, nullptr) << c.what << ": " << error;
        } else {
            EXPECT_EQ(anim, nullptr) << c.what;
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what;
        }
    }
}

TEST_F(SheetCut, OnePictureHoldsAtMost16384RowsAtAnyWidth) {
    // A cell of 1 x 8191 game pixels at its 2x level: one crop of 2 x 16,382, which with its clear border
    // is exactly 16,384 rows of the 4,096 pixels the picture starts with.
    write("tall.png", 2, 16382, picture(2, 16382, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{1, 2, 3, 255};
          }));
    write("taller.png", 1, 8192, picture(1, 8192, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{1, 2, 3, 255};
          }));
    std::string     error;
    PortModSheetJob j = job(1, 8191, 1);
    j.levels          = {{2, {"tall.png"}, {}}};
    const auto anim   = cut_mod_sheet(j, 1002, error, 2);
    ASSERT_NE(anim, nullptr) << error;
    EXPECT_EQ(anim->layers[kHdLayerDiffuse].width, 4096);
    EXPECT_EQ(anim->layers[kHdLayerDiffuse].height, 16384);
    // 16,384 rows of crop: its row is 16,386 high, more than widening to 16,384 can help.
    j        = job(1, 8192, 1);
    j.levels = {{1, {"taller.png"}, {}}};
    EXPECT_EQ(cut_mod_sheet(j, 1002, error, 2), nullptr);
    EXPECT_EQ(error, "makes a picture of 16384 x 16388 at 2x, past what one texture takes");
}

TEST_F(SheetCut, TheTeamLayerTakesTeamColourOutIntoItsMask) {
    // A 2x level of two cells of 4 x 4 game pixels: cell 0's left half team red at full team strength, the
    // rest plain grey without team; and a 4x level without team parts.
    write(
        "unit.png", 16, 8, picture(16, 8, [](int32_t x, int32_t) {
            return x < 4 ? std::array<uint8_t, 4>{220, 50, 50, 255} : std::array<uint8_t, 4>{90, 90, 90, 255};
        }));
    write("unit_team.png", 16, 8, picture(16, 8, [](int32_t x, int32_t) {
              return x < 4 ? std::array<uint8_t, 4>{255, 255, 255, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
          }));
    write("l4.png", 32, 16, picture(32, 16, [](int32_t, int32_t) {
              return std::array<uint8_t, 4>{1, 1, 1, 255};
          }));
    PortModSheetJob j = job(4, 4, 2);
    j.palette_peak    = 255;
    j.levels          = {{2, {"unit.png"}, {"unit_team.png"}}, {4, {"l4.png"}, {}}};
    std::string error;
    const auto  team = cut_mod_sheet(j, 1003, error, 2);
    ASSERT_NE(team, nullptr) << error;
    ASSERT_EQ(team->layers[kHdLayerTeamcolor].kind, kHdTextureR8) << "the 2x level's team parts";
    const PortHdTexture& mask = team->layers[kHdLayerTeamcolor];
    const PortHdFrame&   f0   = team->frames[0];
    EXPECT_EQ(mask.width, team->layers[kHdLayerDiffuse].width);
    EXPECT_EQ(mask.blocks[static_cast<size_t>(f0.y) * mask.width + f0.x], 255) << "full team strength";
    EXPECT_EQ(mask.blocks[static_cast<size_t>(f0.y) * mask.width + f0.x + 6], 0) << "no team on the right";
    const uint8_t* red = pixel(*team, 0, 0, 0);
    EXPECT_EQ(red[0], 220) << "team colour became grey of its strength";
    EXPECT_EQ(red[1], 220);
    EXPECT_EQ(red[2], 220);
    EXPECT_EQ(pixel(*team, 0, 6, 0)[0], 90) << "a pixel without team keeps its colour";
    // At 4x the 4x level is chosen, and its empty team list gives no team layer.
    const auto plain = cut_mod_sheet(j, 1003, error, 4);
    ASSERT_NE(plain, nullptr) << error;
    EXPECT_EQ(plain->layers[kHdLayerTeamcolor].kind, kHdTextureNone);
    // A shadow never takes a team layer.
    j.shadow          = 1;
    const auto shadow = cut_mod_sheet(j, 1003, error, 2);
    ASSERT_NE(shadow, nullptr) << error;
    EXPECT_EQ(shadow->layers[kHdLayerTeamcolor].kind, kHdTextureNone);
}

TEST(SheetTeamHue, StrongTeamPixelsGiveTheHueAndNoneTheDefault) {
    auto crop = [](std::array<uint8_t, 4> colour, std::array<uint8_t, 4> team) {
        PortModSheetCrop c;
        c.width = c.height = 1;
        c.colour.assign(colour.begin(), colour.end());
        c.team.assign(team.begin(), team.end());
        return c;
    };
    struct Case {
        std::vector<PortModSheetCrop> crops;
        std::array<float, 3>          hue;
    };
    const Case cases[] = {
        {{crop({200, 100, 0, 255}, {255, 255, 255, 255})}, {1.0f, 0.5f, 0.0f}},
        // Team strength 229 (255 x 229 / 255) is too weak; a dark colour (d below 32) does not count.
        {{crop({200, 100, 0, 255}, {229, 0, 0, 255}), crop({20, 30, 10, 255}, {255, 255, 255, 255})},
         {1.0f, 3.0f / 13.0f, 3.0f / 13.0f}},
        {{}, {1.0f, 3.0f / 13.0f, 3.0f / 13.0f}},
        {{crop({0, 0, 100, 255}, {255, 255, 255, 255}), crop({0, 100, 100, 255}, {255, 255, 255, 255})},
         {0.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        const std::array<float, 3> hue = estimate_team_hue(c.crops);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(hue[k], c.hue[k], 1e-6) << "channel " << k << " of " << c.crops.size() << " crops";
        }
    }
}

TEST(SheetTeamHue, SplittingLeavesPixelsWithoutTeamAndGreysTeamColourByThePeak) {
    const std::array<float, 3> red = {1.0f, 0.0f, 0.0f};
    struct Case {
        std::array<uint8_t, 4> colour, team;
        int32_t                peak;
        std::array<uint8_t, 4> after;
        uint8_t                mask;
    };
    const Case cases[] = {
        {{200, 10, 10, 255}, {0, 0, 0, 0}, 255, {200, 10, 10, 255}, 0},            // no team: unchanged
        {{255, 0, 0, 255}, {255, 255, 255, 255}, 255, {255, 255, 255, 255}, 255},  // full red becomes white
        {{255, 0, 0, 200}, {255, 255, 255, 255}, 128, {255, 255, 255, 200}, 255},  // a low peak: still white
        {{128, 0, 0, 255}, {255, 255, 255, 255}, 255, {128, 128, 128, 255}, 255},  // half red: mid grey
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 4> px   = c.colour;
        uint8_t                mask = 99;
        split_team_layer(px.data(), c.team.data(), &mask, 1, red, c.peak);
        EXPECT_EQ(px, c.after) << int(c.colour[0]) << " at peak " << c.peak;
        EXPECT_EQ(mask, c.mask);
    }
}

// A sheet written by ImageMagick as PNG and TGA and by cwebp as lossless WebP, cut at its own 2x level: each
// frame is the tool's crop of that cell, pixel for pixel.
TEST_F(SheetCut, SheetsOfEveryKindCutAsTheToolsCropTheirCells) {
    command_output(
        "convert -size 48x32 -seed 7 plasma:fractal -alpha set -channel A -evaluate set 100% +channel -depth "
        "8 " +
        tmp_ / "sheet.png");
    // Rows from the top, as the header then says (ImageMagick's own default writes them so but says
    // otherwise).
    command_output("convert " + tmp_ / "sheet.png" + " -orient TopLeft " + tmp_ / "sheet.tga");
    command_output("cwebp -quiet -lossless " + tmp_ / "sheet.png" + " -o " + tmp_ / "sheet.webp");
    for (const char* kind : {"png", "tga", "webp"}) {
        ASSERT_TRUE(plat::file_exists(tmp_ / (std::string("sheet.") + kind))) << kind << " was not written";
        PortModSheetJob j = job(8, 8, 6);
        j.levels          = {{2, {std::string("sheet.") + kind}, {}}};
        std::string error;
        const auto  anim = cut_mod_sheet(j, 1004, error, 2);
        ASSERT_NE(anim, nullptr) << kind << ": " << error;
        for (int32_t f = 0; f < 6; ++f) {
            const std::vector<uint8_t> want = command_output(
                "convert " + tmp_ / "sheet.png" + " -crop 16x16+" + std::to_string(16 * (f % 3)) + "+" +
                std::to_string(16 * (f / 3)) + " -depth 8 rgba:-");
            ASSERT_EQ(want.size(), 16u * 16u * 4u);
            ASSERT_EQ(anim->frames[static_cast<size_t>(f)].width, 16) << kind << " frame " << f;
            std::vector<uint8_t> got;
            for (int32_t y = 0; y < 16; ++y) {
                const uint8_t* row = pixel(*anim, f, 0, y);
                got.insert(got.end(), row, row + 16 * 4);
            }
            EXPECT_EQ(got, want) << kind << " frame " << f;
        }
    }
}

}  // namespace
