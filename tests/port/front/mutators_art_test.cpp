// The MUTATORS brief's illustrations: the icon atlas cut from the install's .grp files (its texels against
// the fixture's known pixels, its checks of damaged frames), the fog mask against a direct computation, and
// the drawings the panel paints for each row, with the game's icons and without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_pcx.h"

namespace {

std::vector<uint8_t> console_file(const std::string& name) {
    for (const fixture::ArchiveFile& f : fixture::console_files()) {
        if (f.name == name) {
            return f.data;
        }
    }
    ADD_FAILURE() << "the fixture writes no " << name;
    return {};
}

PortIconFiles fixture_files() {
    PortIconFiles files;
    files.wireframes    = console_file("unit\\wirefram\\wirefram.grp");
    files.command_icons = console_file("unit\\cmdbtns\\cmdicons.grp");
    files.icons         = console_file("game\\icons.grp");
    files.remap         = console_file("unit\\cmdbtns\\vicon.pcx");
    files.palette       = fixture::demo_palette();
    return files;
}

struct Texel {
    uint8_t r, g, b, a;
};
Texel texel(const PortIconAtlas& atlas, int32_t cell, int32_t x, int32_t y) {
    const size_t   px = size_t(cell % 6) * 64 + size_t(x), py = size_t(cell / 6) * 64 + size_t(y);
    const uint8_t* at = atlas.pixels.data() + (py * kIconAtlasSide + px) * 4;
    return {at[0], at[1], at[2], at[3]};
}
Texel palette_texel(const std::vector<uint8_t>& palette, int32_t index) {
    return {palette[size_t(4 * index)], palette[size_t(4 * index + 1)], palette[size_t(4 * index + 2)], 255};
}
void expect_texel(const Texel& got, const Texel& want) {
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.a, want.a);
}

// The cells hold the fixture's pixels: the wireframes in greys by their index, the command icons through
// vicon.pcx's first row and the palette, the resource icons through the palette; each cell keeps its size.
TEST(MutatorsArt, TheAtlasCellsHoldTheInstallsPixels) {
    const PortIconFiles files = fixture_files();
    const PortIconAtlas atlas = icon_atlas_cut(files);
    ASSERT_TRUE(atlas.available);
    // Cell 1 is the worker's wireframe, frame 7: columns 0..9 in the wireframe slots, the rest 1 + 7.
    EXPECT_EQ(atlas.width[1], fixture::kWireframeSide);
    EXPECT_EQ(atlas.height[1], fixture::kWireframeSide);
    for (int32_t x = 0; x < fixture::kWireframeSide; ++x) {
        const int32_t c    = x < fixture::kWireframeSlots ? fixture::wireframe_slot(x) : 8;
        const uint8_t grey = uint8_t(255 - (c % 4) * 40);
        expect_texel(texel(atlas, 1, x, 3), {grey, grey, grey, 255});
    }
    EXPECT_EQ(texel(atlas, 1, fixture::kWireframeSide, 3).a, 0) << "nothing past the frame's width";
    // Cells 12 and 13: frames 288 and 292, of colours 0 and 4, through the remap.
    const struct { int32_t cell, frame; } command[] = {{12, 288}, {13, 292}, {14, 238}, {17, 245}};
    for (const auto& c : command) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(atlas.width[c.cell], fixture::kCommandIconSide);
        expect_texel(texel(atlas, c.cell, 5, 20),
                     palette_texel(files.palette, fixture::command_icon_colour(c.frame % 16, 0)));
    }
    // Cells 18..20: icons.grp frames 0, 2 and 5.
    const int32_t icon_frames[] = {0, 2, 5};
    for (int32_t i = 0; i < 3; ++i) {
        expect_texel(texel(atlas, 18 + i, 9, 9),
                     palette_texel(files.palette, fixture::resource_icon_colour(icon_frames[i])));
    }
    EXPECT_EQ(atlas.width[21], 0) << "only the 21 cells used are cut";
}

// Without a palette only the wireframes are cut; without any file nothing is, and the atlas is not available.
// A short vicon.pcx leaves the remap the identity.
TEST(MutatorsArt, MissingFilesLeaveTheirCellsEmpty) {
    PortIconFiles files = fixture_files();
    files.palette.resize(1023);
    const PortIconAtlas no_palette = icon_atlas_cut(files);
    EXPECT_TRUE(no_palette.available);
    EXPECT_GT(no_palette.width[0], 0);
    for (int32_t cell = 12; cell <= 20; ++cell) {
        EXPECT_EQ(no_palette.width[cell], 0) << cell;
    }
    EXPECT_FALSE(icon_atlas_cut(PortIconFiles()).available);
    files          = fixture_files();
    files.remap    = fixture::write_pcx(15, 1, std::vector<uint8_t>(15, 3));
    const auto own = icon_atlas_cut(files);
    expect_texel(texel(own, 13, 0, 0), palette_texel(files.palette, 292 % 16));
}

// Every read of a frame is checked: the count, the entry, the sizes 1..64 and the data's end; raw frames are
// read when the file holds them, 0 transparent; a row table pointing past the file ends the frame.
TEST(MutatorsArt, DamagedFramesAreRefusedAndRawFramesRead) {
    auto raw = [](int32_t w, int32_t h, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> b = {1, 0,          uint8_t(w), 0,  uint8_t(h), 0, 0,
                                  0, uint8_t(w), uint8_t(h), 14, 0,          0, 0};
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    const std::vector<uint8_t> good = raw(2, 2, {5, 0, 6, 7});
    const std::vector<uint8_t> wide = raw(65, 1, std::vector<uint8_t>(65, 5));
    std::vector<uint8_t>       past = raw(2, 2, {5, 0, 6});
    std::vector<uint8_t>       far  = good;
    far[10]                         = 200;  // the data offset past the end
    fixture::GrpFrameImage big;
    big.width  = 64;
    big.height = 64;
    big.pixels.assign(64 * 64, 9);
    const std::vector<uint8_t> whole   = fixture::write_grp(64, 64, {big});
    const std::vector<uint8_t> icons   = console_file("unit\\cmdbtns\\cmdicons.grp");
    const std::vector<uint8_t> palette = fixture::demo_palette();
    uint8_t                    remap[16];
    for (int32_t i = 0; i < 16; ++i) {
        remap[i] = uint8_t(i);
    }
    const struct Case {
        const char*                 what;
        const std::vector<uint8_t>* file;
        int32_t                     frame;
        bool                        taken;
    } cases[] = {
        {"a raw frame", &good, 0, true},
        {"the frame past the count", &good, 1, false},
        {"a file of five bytes", nullptr, 0, false},
        {"a width of 65", &wide, 0, false},
        {"raw pixels past the end", &past, 0, false},
        {"a data offset past the end", &far, 0, false},
        {"a run-length frame of 64 x 64", &whole, 0, true},
        {"run-length rows past the end", &icons, fixture::kTruncatedCommandIcon, false},
    };
    const std::vector<uint8_t> five = {1, 0, 2, 0, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortIconAtlas atlas;
        EXPECT_EQ(grp_frame_to_atlas_cell(c.file != nullptr ? *c.file : five, c.frame, 7, kCellPalette,
                                          palette.data(), remap, &atlas),
                  c.taken);
        EXPECT_EQ(atlas.width[7] > 0, c.taken);
        if (!c.taken) {
            EXPECT_TRUE(
                std::all_of(atlas.pixels.begin(), atlas.pixels.end(), [](uint8_t v) { return v == 0; }));
        }
    }
    PortIconAtlas atlas;
    ASSERT_TRUE(grp_frame_to_atlas_cell(good, 0, 7, kCellGreys, nullptr, nullptr, &atlas));
    EXPECT_EQ(texel(atlas, 7, 0, 0).r, 255 - 1 * 40) << "colour 5 in greys";
    EXPECT_EQ(texel(atlas, 7, 1, 0).a, 0) << "colour 0 of a raw frame is transparent";
    EXPECT_EQ(texel(atlas, 7, 1, 1).r, 255 - 3 * 40);
    ASSERT_TRUE(grp_frame_to_atlas_cell(whole, 0, 35, kCellGreys, nullptr, nullptr, &atlas));
    EXPECT_EQ(texel(atlas, 35, 63, 63).a, 255) << "the last cell's last texel";
}

// The mask's alpha where the sight circles, the trail and the open fog meet, against the mask's formula
// worked out here in doubles; the program's slot 42 holds the same mask.
TEST(MutatorsArt, TheFogMaskClearsTheSightCirclesAndTheTrail) {
    auto expected = [](int32_t j, int32_t i) {
        const bool   left = j < 192;
        const double u = ((left ? j : j - 192) + 0.5) / 148, v = (i + 0.5) / 148;
        double       a = 0.45;
        if (left) {
            const double ax = 0.2854, ay = 0.82, bx = 0.6746, by = 0.56;
            const double t = std::clamp(((u - ax) * (bx - ax) + (v - ay) * (by - ay)) /
                                            ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
                                        0.0, 1.0);
            a              = std::hypot(u - ax - t * (bx - ax), v - ay - t * (by - ay)) <= 0.1557 ? 0.5 : 1.0;
        }
        for (const auto& [cx, cy, r] : {std::tuple{0.2854, 0.82, 0.3892}, std::tuple{0.6746, 0.56, 0.2854}}) {
            const double d = std::hypot(u - cx, v - cy);
            const double m = d <= 0.6 * r ? 1 : d >= r ? 0 : (r - d) / (0.4 * r);
            a *= 1 - m;
        }
        return int(std::lround(a * 255));
    };
    const struct {
        int32_t j, i;
        int     alpha;  // -1: only against the formula
    } points[] = {{42, 121, 0},    {99, 82, 0},         {0, 0, 255},       {190, 2, 255},
                  {150, 40, -1},   {70, 60, -1},        {192 + 0, 0, 115}, {192 + 42, 121, 0},
                  {383, 147, 115}, {192 + 150, 40, -1}, {130, 95, -1}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.j) + ", " + std::to_string(p.i));
        EXPECT_NEAR(fog_mask_alpha(p.j, p.i), expected(p.j, p.i), 1);
        if (p.alpha >= 0) {
            EXPECT_EQ(fog_mask_alpha(p.j, p.i), p.alpha);
        }
    }
    // Partly cleared somewhere between the circles' 60 % and their edge, and the trail at half.
    EXPECT_EQ(fog_mask_alpha(160, 20), 255);
    mutator_icon_atlas_forget();
    fog_mask_build();
    int32_t w = 0, h = 0;
    picture_slot_size(kFogMaskSlot, &w, &h);
    EXPECT_EQ(w, kFogMaskWidth);
    EXPECT_EQ(h, kFogMaskHeight);
    int32_t        aw = 0, ah = 0;
    const uint8_t* pixels = picture_atlas_pixels(&aw, &ah);
    const size_t   ox     = size_t(kFogMaskSlot % kPictureSlotsAcross) * kPictureSlotSide;
    const size_t   oy     = size_t(kFogMaskSlot / kPictureSlotsAcross) * kPictureSlotSide;
    for (const auto& p : points) {
        const uint8_t* at = pixels + ((oy + size_t(p.i)) * size_t(aw) + ox + size_t(p.j)) * 4;
        EXPECT_EQ(at[3], fog_mask_alpha(p.j, p.i));
        EXPECT_EQ(at[0] + at[1] + at[2], 0) << "black";
    }
}

// The resource drawings' icons and the supply bar's scale.
TEST(MutatorsArt, ResourceIconsAndTheSupplyScaleFollowTheValue) {
    const struct {
        int32_t          percent;
        std::vector<int> rows;  // icons per row
        float            last;
    } cases[] = {{0, {1}, 1},         {100, {1}, 1},    {150, {2}, 0.5f},
                 {250, {1, 2}, 0.5f}, {800, {4, 4}, 1}, {25, {1}, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const std::vector<PortResourceIcon> icons = resource_icon_places(c.percent);
        std::vector<int>                    rows(c.rows.size(), 0);
        for (const PortResourceIcon& icon : icons) {
            ASSERT_LT(size_t(icon.row), rows.size());
            EXPECT_EQ(icon.column, rows[size_t(icon.row)]);
            EXPECT_EQ(icon.in_row, c.rows[size_t(icon.row)]);
            ++rows[size_t(icon.row)];
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_FLOAT_EQ(icons.back().fraction, c.last);
        for (size_t i = 0; i + 1 < icons.size(); ++i) {
            EXPECT_FLOAT_EQ(icons[i].fraction, 1);
        }
    }
    EXPECT_DOUBLE_EQ(supply_bar_scale(100000), 110000);
    EXPECT_DOUBLE_EQ(supply_bar_scale(200), 220);
    EXPECT_DOUBLE_EQ(supply_bar_scale(50), 220);
    EXPECT_DOUBLE_EQ(supply_bar_scale(0), 820);
}

// --- the drawings in the panel
// -------------------------------------------------------------------------------

// The items drawn inside the illustration this frame, and those of them that are icons of the atlas's cell.
struct Drawn {
    int32_t                   items = 0, borders = 0, icons = 0;
    std::vector<PortDrawItem> cell_items;
};
Drawn drawn_in_art(int32_t cell) {
    Drawn                       d;
    const PortLayoutElementData art = ui_element_box(ui_id("skmutart", 0));
    if (!art.found) {
        return d;
    }
    int32_t aw = 0, ah = 0;
    picture_atlas_pixels(&aw, &ah);
    const float sx    = float(kIconAtlasSlot % kPictureSlotsAcross * kPictureSlotSide);
    const float sy    = float(kIconAtlasSlot / kPictureSlotsAcross * kPictureSlotSide);
    int32_t     count = 0;
    const auto* items = draw_items(&count);
    for (int32_t i = 0; i < count; ++i) {
        const PortDrawItem& it = items[i];
        if (it.rect[0] < art.box.x || it.rect[1] < art.box.y || it.rect[0] > art.box.x + art.box.w ||
            it.rect[1] > art.box.y + art.box.h) {
            continue;
        }
        ++d.items;
        d.borders += it.shape[2] == kUiBorder ? 1 : 0;
        if (it.shape[2] != kUiPicture) {
            continue;
        }
        const float u = it.uv[0] * float(aw) - sx, v = it.uv[1] * float(ah) - sy;
        if (u < -0.5f || v < -0.5f || u >= kIconAtlasSide || v >= kIconAtlasSide) {
            continue;
        }
        ++d.icons;
        if (int32_t(std::floor((u + 0.5f) / 64)) + 6 * int32_t(std::floor((v + 0.5f) / 64)) == cell) {
            d.cell_items.push_back(it);
        }
    }
    return d;
}

template <typename Base>
class ArtPanel : public Base, protected test_support::KitFrames {
protected:
    void SetUp() override {
        Base::SetUp();
        mutator_icon_atlas_forget();
        rich_preview_join();
        ui_frame_input() = {};
        ui_layout_reset();
        font_load_all();
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
        front_open_dropdown().clear();
        root_direction_ = kUiTopToBottom;
        input_.set      = &set_;
    }
    void TearDown() override {
        rich_preview_join();
        mutator_icon_atlas_forget();
        mutators_panel_select_row(0);
        ui_frame_input() = {};
        ui_layout_reset();
        Base::TearDown();
    }
    bool offer_keys() override { return false; }
    void lay_out() override {
        front_layout_begin(nullptr);
        mutators_panel(100, 100, 873, 900, input_);
    }
    // The row shown, laid out and painted twice.
    Drawn show(int32_t row, int32_t cell) {
        int32_t position = 0;
        while (kMutatorDisplayOrder[position] != row) {
            ++position;
        }
        mutators_panel_select_row(position);
        frame(5, 5);
        frame(5, 5);
        return drawn_in_art(cell);
    }
    PortMutators           set_;
    PortMutatorsPanelInput input_;
};

class PlainStage : public ::testing::Test {
protected:
    test_support::TestDataFolder data_;
};
using MutatorsArtWithoutIcons = ArtPanel<PlainStage>;
using MutatorsArtDrawn        = ArtPanel<test_support::ModGameStage>;

// A data folder without the icon files: every row still draws, with frame outlines and plain squares in
// place of the icons.
TEST_F(MutatorsArtWithoutIcons, EveryRowDrawsWithPlainShapes) {
    set_.rich = 1;
    for (int32_t row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        const Drawn d = show(row, 0);
        EXPECT_FALSE(mutator_icon_atlas().available);
        EXPECT_GT(d.items, 10);
        EXPECT_EQ(d.icons, 0);
        if (row != kRowRich && row != kRowStart) {
            EXPECT_GT(d.borders, 2) << "the icons' outlines";
        }
    }
}

// With the install's icons: ×1.5 fields are two icons, the second drawn faint with its left half lit; ×8 are
// eight in two rows of four; a cap of 100,000 draws its ticks every 50 supply.
TEST_F(MutatorsArtDrawn, TheResourceAndSupplyDrawingsCountTheirIcons) {
    set_.minerals = 150;
    Drawn d       = show(kRowMinerals, 10);
    ASSERT_TRUE(mutator_icon_atlas().available);
    const PortLayoutElementData art = ui_element_box(ui_id("skmutart", 0));
    const float                 mid = art.box.x + art.box.w / 2;
    std::vector<PortDrawItem>   ours;
    for (const PortDrawItem& it : d.cell_items) {
        if (it.rect[0] > mid) {
            ours.push_back(it);
        }
    }
    ASSERT_EQ(d.cell_items.size() - ours.size(), 1u) << "Classic's one field";
    ASSERT_EQ(ours.size(), 3u) << "a whole field, then a faint one and its lit half";
    EXPECT_FLOAT_EQ(ours[2].rect[2], ours[1].rect[2] / 2);
    EXPECT_FLOAT_EQ(ours[2].rect[0], ours[1].rect[0]);
    EXPECT_LT(ours[1].color[3], ours[2].color[3]);
    EXPECT_FLOAT_EQ(ours[0].color[3], ours[2].color[3]);

    set_.minerals = 800;
    d             = show(kRowMinerals, 10);
    std::set<float> bottoms;
    int32_t         right = 0;
    for (const PortDrawItem& it : d.cell_items) {
        if (it.rect[0] > mid) {
            ++right;
            bottoms.insert(it.rect[1] + it.rect[3]);
        }
    }
    EXPECT_EQ(right, 8);
    EXPECT_EQ(bottoms.size(), 2u) << "two rows";

    set_.supply         = 200;
    const Drawn classic = show(kRowSupply, 20);
    set_.supply         = 100000;
    const Drawn most    = show(kRowSupply, 20);
    EXPECT_EQ(most.cell_items.size(), 1u) << "the supply icon";
    EXPECT_GE(most.items - classic.items, 2199 - 4) << "a tick every 50 of 110,000";
}

// Every row draws the game's icons it names: the wireframes, the upgrades and researches, the resources.
TEST_F(MutatorsArtDrawn, EachRowDrawsItsIcons) {
    const struct {
        int32_t row, cell;
        size_t  least;
    } cases[] = {{kRowGas, 11, 2},  {kRowStart, 18, 2}, {kRowSupply, 4, 1}, {kRowWorkers, 1, 8},
                 {kRowBoost, 9, 1}, {kRowFog, 5, 2},    {kRowBuild, 1, 2},  {kRowTech, 12, 2},
                 {kRowTech, 17, 2}, {kRowRich, 10, 2},  {kRowWorkers, 5, 2}};
    set_.rich = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " cell " + std::to_string(c.cell));
        EXPECT_GE(show(c.row, c.cell).cell_items.size(), c.least);
    }
}

}  // namespace
