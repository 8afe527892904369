// The HUD tab's live preview hosted in front-end frames of the program's own process, as the Settings dialog
// hosts the tab, with the GPU presenter running headless on lavapipe over an install of the test's own: the
// sample map picked from the install's maps folder, the backdrop cut from its terrain and kept while its key
// stands, the sample values and hidden kinds the request carries, the animation clock, and the front end's
// frame that draws the HUD renderer's picture into the box between the items recorded before it and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/map/Gamemap.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/hud/port_front_hud.h"
#include "port/hud/port_hud_expr.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_settings.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/kit_input.h"
#include "tests/support/planet_scene.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_map.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

constexpr int kW = 960, kH = 540;  // UI scale 0.5

constexpr uint16_t kBandsTileset = 4;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A tileset of the test's own as tileset 4, since every tile of the demo's looks alike: group 0's even tiles
// show megatile 0, its odd ones megatile 1, each all of one mini-tile picture of one palette index.
std::vector<fixture::ArchiveFile> bands_tileset() {
    const std::string    stem = std::string("Tileset\\") + kTilesetNames[kBandsTileset];
    std::vector<uint8_t> palette, groups, refs, pictures;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(), {uint8_t(i), uint8_t(7 * i), uint8_t(255 - i), 0});
    }
    for (int w = 0; w < 10; ++w) {
        put16(groups, 0);
    }
    for (int j = 0; j < 16; ++j) {
        put16(groups, uint32_t(j % 2));
    }
    for (int m = 0; m < 2; ++m) {
        for (int i = 0; i < 16; ++i) {
            put16(refs, uint32_t(m) << 1);
        }
    }
    pictures.assign(64, 40);
    pictures.insert(pictures.end(), 64, 200);
    return {
        {stem + ".wpe", palette}, {stem + ".cv5", groups}, {stem + ".vx4", refs}, {stem + ".vr4", pictures}};
}

// A map of the test's own on that tileset: `starts` start locations, terrain in vertical bands of four tiles
// of the two megatiles by turns, so that a picture of it shows where it was cut.
std::vector<uint8_t> banded_map(uint16_t width, uint16_t height, int starts, const char* name,
                                uint16_t era = kBandsTileset) {
    fixture::ScenarioPlan plan;
    plan.version = 63;
    plan.era     = era;
    plan.width   = width;
    plan.height  = height;
    plan.strings = {name, "A map of the preview's test."};
    plan.tiles.resize(size_t{width} * height);
    for (size_t i = 0; i < plan.tiles.size(); ++i) {
        plan.tiles[i] = (i % width) / 4 % 2 == 0 ? 0 : 1;
    }
    for (int s = 0; s < starts; ++s) {
        fixture::MapUnitPlan start;
        start.serial = static_cast<uint32_t>(s + 1);
        start.x      = static_cast<uint16_t>(64 + 64 * s);
        start.y      = 64;
        start.type   = fixture::kDemoStartLocation;
        start.owner  = static_cast<uint8_t>(s);
        plan.units.push_back(start);
    }
    return fixture::write_scenario(plan);
}

uint64_t no_clock_ms() {
    return 0;
}

std::vector<uint8_t> load_rgb(const std::string& path, int* w, int* h) {
    int   n   = 0;
    auto* rgb = stbi_load(path.c_str(), w, h, &n, 3);
    if (rgb == nullptr) {
        return {};
    }
    std::vector<uint8_t> out(rgb, rgb + size_t(*w) * *h * 3);
    stbi_image_free(rgb);
    return out;
}

class HudLivePreview : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        settings_.emplace();
        kept_game_ = plat::get_env("VANTRELL_GAME");
        set_ui_click_clock(&no_clock_ms);
        ui_frame_input() = {};
        ui_layout_reset();
        theme_apply(0, {});
        hud_live_preview_forget();
    }
    void TearDown() override {
        hud_chooser_open();
        hud_live_preview_forget();
        forget_hud_settings();
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        if (kept_game_) {
            plat::set_env("VANTRELL_GAME", *kept_game_);
        } else {
            plat::unset_env("VANTRELL_GAME");
        }
        settings_.reset();
        FrontGpuStage::TearDown();
    }

    // The demo's archives with these maps in place of the demo's, opened as the game's data; the game
    // folder is the install.
    void install(const std::vector<fixture::InstallMap>& maps) {
        fixture::ClassicInstall plan = fixture::demo_install();
        plan.maps                    = maps;
        for (fixture::ArchiveFile& file : bands_tileset()) {
            plan.marrdat.push_back(std::move(file));
        }
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, plan, &error)) << error;
        ASSERT_EQ(kovel_archive_open((install_ + "/" + fixture::kMarrDatName).c_str(), 1000, 0, &archive_),
                  1);
        plat::set_env("VANTRELL_GAME", install_);
        hud_chooser_open();
    }
    // The two sample maps after a broken file and a three-player map that sort before them.
    void usual_install() {
        install({{"maps\\sample\\(2)A Broken.kxm", {}},
                 {"maps\\sample\\(3)Bog Three.kxm", banded_map(64, 64, 3, "Bog Three")},
                 {"maps\\sample\\(2)Reed Ford.kxm", banded_map(40, 12, 2, "Reed Ford")},
                 {"maps\\sample\\(4)Marsh Cross.kxm", banded_map(64, 64, 4, "Marsh Cross")}});
        // A file that is no map archive at all, where a listed map would be.
        hud_test::write_text(install_ + "/maps/sample/(2)A Broken.kxm", "not an archive");
    }

    // One layout of the tab as the dialog lays it out each frame; its draw items.
    std::vector<PortDrawItem> frame(int32_t w = kW, int32_t h = kH) {
        test_support::set_frame_input(0, 0, false, false, {});
        ui_frame_stores_reset();
        ui_draw_begin(w, h);
        ui_begin_frame(0, 0, false);
        hud_chooser_tab({}, nullptr);
        EXPECT_EQ(ui_open_count(), 0);
        ui_end_layout();
        int32_t             n     = 0;
        const PortDrawItem* first = draw_items(&n);
        return std::vector<PortDrawItem>(first, first + n);
    }
    void choose(const std::string& design) {
        hud_pending_set("design", design);
        frame();
        frame();
    }
    // The front end's frame of the items with its capture, as the program draws a front-end frame.
    std::vector<uint8_t> drawn(const std::vector<PortDrawItem>& items, const std::string& name) {
        int32_t w = 0, h = 0;
        EXPECT_TRUE(begin_front_frame(kW, kH, &w, &h)) << front_gpu_status();
        const std::string shot = tmp_ / name;
        EXPECT_TRUE(draw_front_frame(w, h, test_support::example_planet(float(w), float(h)), 1.0f,
                                     items.data(), int32_t(items.size()), shot.c_str()));
        int                  sw = 0, sh = 0;
        std::vector<uint8_t> rgb = load_rgb(shot, &sw, &sh);
        EXPECT_EQ(sw, kW);
        EXPECT_EQ(sh, kH);
        return rgb;
    }
    PortLayoutBox box(const char* name) {
        const PortLayoutElementData data = ui_element_box(ui_id(name, 0));
        EXPECT_TRUE(data.found) << name;
        return data.box;
    }

    std::optional<test_support::TestSettingsStore> settings_;
    test_support::TempFolder                       tmp_;
    std::string                                    install_ = tmp_ / "install";
    KovelArchive*                                  archive_ = nullptr;
    std::optional<std::string>                     kept_game_;
};

TEST_F(HudLivePreview, TheBoxFollowsTheScreensShapeAndTheBackdropItsDesignAndRaise) {
    struct Size {
        float   last;
        double  aspect;
        int32_t screen;
        double  width, height;
        int32_t screenWidth, screenHeight;
    } sizes[] = {
        {600, 16.0 / 9, 1080, 600, 337.5, 600, 338},      // under the cap of 345.6
        {600, 4.0 / 3, 1080, 460.8, 345.6, 461, 346},     // the cap, the width following
        {0, 16.0 / 9, 1080, 600, 337.5, 600, 338},        // no box yet: the default
        {NAN, 16.0 / 9, 1080, 600, 337.5, 600, 338},      // a width that is no number: the default
        {-40, 16.0 / 9, 1080, 600, 337.5, 600, 338},      // nor one below 0
        {600, 16.0 / 9, 0, 0, 0, 1, 1},                   // a screen without lines: at least 1 x 1
        {600, std::nan(""), 1080, 600, 337.5, 600, 338},  // an aspect that is no number: 16:9
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.last) + " at " + std::to_string(s.aspect) + ", " +
                     std::to_string(s.screen));
        const PortHudPreviewSize got = hud_preview_size(s.last, 600, s.aspect, s.screen);
        EXPECT_NEAR(got.width, s.width, 1e-6);
        EXPECT_NEAR(got.height, s.height, 1e-6);
        EXPECT_EQ(got.screenWidth, s.screenWidth);
        EXPECT_EQ(got.screenHeight, s.screenHeight);
    }

    struct Place {
        double  left, right;
        int32_t raise, mapHeight;
        int32_t x0, y0, width;
    } places[] = {
        {0, 0, 0, 64, 0, (64 - 18) * 32, 853},
        {0, 0, 200, 64, 0, (64 - 18) * 32 + 89, 853},  // round(200 x 0.4444)
        {420, 0, 200, 64, 187, (64 - 18) * 32, 853},   // a left column: shifted, the raise ignored
        {0, 420, 200, 64, 0, (64 - 18) * 32, 853},     // a right column ignores the raise too
        {0, 0, 0, 12, 0, 0, 853},                      // under 18 tiles: from the top
        {0, 0, 200, 12, 0, 89, 853},                   // ... moved by the raise
        {1e6, 0, 0, 64, 853, (64 - 18) * 32, 853},     // the shift held to the width
    };
    for (const Place& p : places) {
        SCOPED_TRACE(std::to_string(p.left) + " " + std::to_string(p.right) + " " + std::to_string(p.raise) +
                     " " + std::to_string(p.mapHeight));
        const PortHudBackdropPlace got = hud_backdrop_place(p.left, p.right, p.raise, 16.0 / 9, p.mapHeight);
        EXPECT_EQ(got.x0, p.x0);
        EXPECT_EQ(got.y0, p.y0);
        EXPECT_EQ(got.width, p.width);
        const uint64_t key =
            (((uint64_t(p.width) << 20) ^ (uint64_t(-int64_t(p.x0)) & 0xFFFFF)) << 20) ^ uint64_t(p.y0);
        EXPECT_EQ(got.key, key);
    }
    EXPECT_GT(hud_backdrop_place(0, 0, 0, 16.0 / 9, 64).key, uint64_t{1} << 32)
        << "the width sits above 32 bits";

    // In the tab: the box of the last layout sets the painter's screen, and the posted request is the box in
    // the screen's shape.
    usual_install();
    choose("mech");
    const PortLayoutBox                b       = box("hudpreviewbox");
    const PortHudPreviewRequest* const waiting = waiting_hud_preview();
    ASSERT_NE(waiting, nullptr);
    const PortHudPreviewSize want = hud_preview_size(b.w, 300, double(kW) / kH, kH);
    EXPECT_FLOAT_EQ(b.h, float(want.height));
    EXPECT_FLOAT_EQ(waiting->x, b.x);
    EXPECT_FLOAT_EQ(waiting->y, b.y);
    EXPECT_NEAR(waiting->width, want.width, 1e-3);
    EXPECT_NEAR(waiting->height, want.height, 1e-3);
    const PortHudPreview* mech = hud_preview_cached("mech");
    ASSERT_NE(mech, nullptr);
    EXPECT_EQ(mech->painterWidth, want.screenWidth);
    EXPECT_EQ(mech->painterHeight, want.screenHeight);
    EXPECT_EQ(waiting->loadCount, mech->generation);
}

TEST_F(HudLivePreview, TheSampleMapIsTheFirstTwoPlayerMapThatReadsAndTheBackdropIsItsTerrain) {
    usual_install();
    hud_pending_set("mapRaise", "200");
    choose("mech");
    const PortHudSampleMap& map = hud_preview_sample_map();
    ASSERT_TRUE(map.loaded) << "the broken file and the three-player map are passed over";
    EXPECT_EQ(map.name, "Reed Ford");
    EXPECT_EQ(map.width, 40);
    EXPECT_EQ(map.height, 12);
    EXPECT_TRUE(ui_element_box(ui_id("hudpreviewrow", 0)).found);

    // Twelve tiles: the backdrop starts at the map's top moved down 89 lines by the raise, black past its
    // right and bottom edges, exactly the terrain reader's picture of that rectangle.
    const PortHudBackdrop&     backdrop = hud_preview_backdrop();
    const PortHudBackdropPlace place    = hud_backdrop_place(0, 0, 200, double(kW) / kH, 12);
    EXPECT_EQ(backdrop.key, place.key);
    EXPECT_EQ(backdrop.width, 853);
    EXPECT_EQ(backdrop.height, 480);
    EXPECT_EQ(backdrop.renders, 1);
    std::vector<uint8_t> want;
    ASSERT_TRUE(map_region_pixels_from_chk(map.scenario.data(), map.scenario.size(), 0, 89, 853, 480, &want,
                                           nullptr, nullptr));
    EXPECT_EQ(backdrop.pixels, want);
    const auto rgb_at = [&](int x, int y) {
        const size_t i = (size_t(y) * backdrop.width + x) * 4;
        return uint32_t(backdrop.pixels[i]) << 16 | uint32_t(backdrop.pixels[i + 1]) << 8 |
               backdrop.pixels[i + 2];
    };
    EXPECT_NE(rgb_at(16, 8), rgb_at(16 + 128, 8)) << "the two bands";
    EXPECT_EQ(rgb_at(16, 12 * 32 - 89), 0u) << "below the map's bottom edge";
    const PortHudPreviewRequest* waiting = waiting_hud_preview();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->pixels, backdrop.pixels.data());
    EXPECT_EQ(waiting->pictureId, backdrop.key);

    // Another design with the same left inset keeps the picture; a left column cuts it again, shifted, the
    // raise ignored and black left of the map's edge.
    hud_test::write_text(user_hud_folder() + "bar/hud.json",
                         R"({"version":3,"screen":1080,"panels":[{"id":"bar","ax":"left","ay":"top","x":0,)"
                         R"("y":0,"w":300,"h":40,"layers":[{"slot":"menu"}]}]})");
    hud_chooser_open();
    hud_pending_set("mapRaise", "200");
    choose("user:bar");
    ASSERT_TRUE(hud_preview_cached("user:bar")->loaded);
    EXPECT_EQ(hud_preview_backdrop().renders, 1) << "the same key: no render";
    choose("mech");
    EXPECT_EQ(hud_preview_backdrop().renders, 1);
    hud_pending_set("layout", "flank");
    frame();
    frame();
    const PortHudPreview* flank = hud_preview_cached("mech");
    ASSERT_GT(flank->leftInset, 0);
    const PortHudBackdropPlace shifted = hud_backdrop_place(flank->leftInset, 0, 200, double(kW) / kH, 12);
    ASSERT_GT(shifted.x0, 0);
    EXPECT_EQ(shifted.y0, 0);
    EXPECT_EQ(hud_preview_backdrop().renders, 2);
    EXPECT_EQ(hud_preview_backdrop().key, shifted.key);
    ASSERT_TRUE(map_region_pixels_from_chk(map.scenario.data(), map.scenario.size(), -shifted.x0, 0, 853, 480,
                                           &want, nullptr, nullptr));
    EXPECT_EQ(hud_preview_backdrop().pixels, want);
    EXPECT_EQ(rgb_at(shifted.x0 - 1, 8), 0u) << "under the column, left of the map";
    EXPECT_NE(rgb_at(shifted.x0 + 16, 8), 0u);

    // The map is read once per run: an opening again, with the maps gone, keeps it and its picture.
    std::error_code ignored;
    std::filesystem::remove_all(install_ + "/maps", ignored);
    hud_chooser_open();
    hud_pending_set("layout", "flank");
    choose("mech");
    EXPECT_TRUE(hud_preview_sample_map().loaded);
    EXPECT_EQ(hud_preview_backdrop().renders, 2) << "kept across openings";
}

TEST_F(HudLivePreview,
       WithoutASampleMapThePreviewShowsNoTerrainAndAFailedTwoPlayerMapLeavesTheFourPlayerOne) {
    install({});
    choose("mech");
    EXPECT_TRUE(hud_preview_sample_map().tried);
    EXPECT_FALSE(hud_preview_sample_map().loaded);
    const PortHudPreviewRequest* waiting = waiting_hud_preview();
    ASSERT_NE(waiting, nullptr) << "the design still shows";
    EXPECT_EQ(waiting->pixels, nullptr);
    EXPECT_EQ(hud_preview_backdrop().renders, 0);

    // The first two-player map is the one candidate of its kind: when its terrain does not read (a tileset
    // the install lacks), the first four-player map serves, not the next two-player one.
    hud_live_preview_forget();
    kovel_archive_close(archive_);
    archive_ = nullptr;
    install({{"maps\\(2)Ash Flat.kxm", banded_map(40, 40, 2, "Ash Flat", 6)},
             {"maps\\(2)Reed Ford.kxm", banded_map(40, 12, 2, "Reed Ford")},
             {"maps\\(4)Marsh Cross.kxm", banded_map(64, 64, 4, "Marsh Cross")}});
    choose("mech");
    ASSERT_TRUE(hud_preview_sample_map().loaded);
    EXPECT_EQ(hud_preview_sample_map().name, "Marsh Cross");
    EXPECT_EQ(hud_preview_backdrop().key, hud_backdrop_place(0, 0, 0, double(kW) / kH, 64).key);
}

TEST_F(HudLivePreview, TheRequestCarriesTheSampleValuesTheHiddenKindsAndTheClockStepsAtMost100Ms) {
    usual_install();
    hud_pending_set("mech.hide.apm", "1");
    hud_pending_set("mech.hide.groups", "1");
    hud_pending_set("mech.hide.idle", "0");
    choose("mech");
    const PortHudPreviewRequest* waiting = waiting_hud_preview();
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(waiting->values, nullptr);
    ASSERT_NE(waiting->snapshot, nullptr);
    const std::vector<PortHudValue>& v = *waiting->values;
    ASSERT_GE(v.size(), 54u);
    struct Bound {
        size_t      slot;
        const char* text;
    } bound[] = {{4, "7:00"}, {0, "1250"}, {1, "640"},     {2, "74"},       {3, "134"}, {6, "186"},
                 {16, "2"},   {28, "38"},  {17, "velkar"}, {18, "#f40404"}, {23, "-1"}, {27, "yes"},
                 {45, "12"},  {46, "8"},   {47, "1"},      {44, "0"},       {48, "0"}};
    for (const Bound& b : bound) {
        EXPECT_EQ(hud_value_text(v[b.slot]), b.text) << "slot " << b.slot;
    }
    const PortHudSnapshot& s = *waiting->snapshot;
    EXPECT_EQ(s.in_game, 1);
    EXPECT_EQ(s.supply_used_by_race[1], 74);
    EXPECT_EQ(s.supply_max_by_race[1], 134);
    EXPECT_EQ(s.supply_used_by_race[0], 0);
    for (int k = 0; k < kHudButtonCount; ++k) {
        EXPECT_EQ(s.button_shown[k], 1) << k;
        EXPECT_EQ(s.button_grey[k], k == 3 ? 1 : 0) << "all enabled but messaging: " << k;
    }
    ASSERT_NE(waiting->hidden, nullptr);
    std::bitset<kHudSlotKindCount> hidden;
    hidden.set(6).set(7);  // "apm" and "groups"; "0" hides nothing
    EXPECT_EQ(*waiting->hidden, hidden);
    hud_pending_set("mech.hide.apm", "");
    frame();
    hidden.reset(6);
    ASSERT_NE(waiting_hud_preview(), nullptr);
    EXPECT_EQ(*waiting_hud_preview()->hidden, hidden) << "cleared and set again every frame";

    // The first frame after an opening steps by 0; a long pause by at most 100 ms.
    hud_chooser_open();
    choose("mech");
    const PortHudPainter* painter = hud_preview_cached("mech")->livePainter.get();
    ASSERT_NE(painter, nullptr);
    const double after_two = painter->clock;
    EXPECT_LE(after_two, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the pause itself, nothing waited for
    frame();
    EXPECT_DOUBLE_EQ(painter->clock, after_two + 100);
    hud_chooser_open();
    hud_pending_set("design", "mech");
    frame();
    ASSERT_NE(hud_preview_cached("mech")->livePainter, nullptr);
    EXPECT_EQ(hud_preview_cached("mech")->livePainter->clock, 0) << "a new painter, stepped by 0";
}

TEST_F(HudLivePreview, OverARunningGameTheTabShowsTheNoteInPlaceOfTheBox) {
    usual_install();
    choose("mech");
    ASSERT_NE(waiting_hud_preview(), nullptr);
    take_hud_preview();

    // The dialog opened over the game: the note alone, no box and no request; the options still show. The
    // design is chosen after each opening: where the program's hooks are in place (an earlier test of this
    // process may have put them there), opening the dialog starts the HUD tab afresh from the saved design.
    settings_open(true, "hud");
    hud_pending_set("design", "mech");
    frame();
    EXPECT_FALSE(ui_element_box(ui_id("hudpreviewbox", 0)).found);
    EXPECT_EQ(waiting_hud_preview(), nullptr);
    EXPECT_TRUE(ui_element_box(ui_id("hudpane", 0)).found);
    settings_close();

    // Opened over the menus again, the preview comes back.
    settings_open(false, "hud");
    hud_pending_set("design", "mech");
    frame();
    frame();
    EXPECT_TRUE(ui_element_box(ui_id("hudpreviewbox", 0)).found);
    EXPECT_NE(waiting_hud_preview(), nullptr);
    settings_dialog_reset();
}

TEST_F(HudLivePreview, TheFrameDrawsTheDesignInTheBoxOverTheTerrainUnderTheItemsAfterIt) {
    usual_install();
    choose("mech");
    const std::vector<PortDrawItem> items = frame();
    const PortLayoutBox             b     = box("hudpreviewbox");
    ASSERT_NE(waiting_hud_preview(), nullptr);
    const PortHudPreviewRequest request = *waiting_hud_preview();
    ASSERT_GT(request.drawPosition, 0);
    ASSERT_LT(request.drawPosition, int32_t(items.size())) << "the outline and the rest are recorded after";
    EXPECT_FLOAT_EQ(items[size_t(request.drawPosition - 1)].rect[0], b.x)
        << "the box's fill is the last before";

    const std::vector<uint8_t> with = drawn(items, "with.png");
    EXPECT_EQ(waiting_hud_preview(), nullptr) << "the frame took the request";
    // The same request over every item, as a frame that knew no position would draw it.
    PortHudPreviewRequest over_all = request;
    over_all.drawPosition          = -1;
    post_hud_preview(over_all);
    const std::vector<uint8_t> over = drawn(items, "over.png");
    const std::vector<uint8_t> none = drawn(items, "none.png");
    EXPECT_EQ(waiting_hud_preview(), nullptr);
    ASSERT_EQ(with.size(), size_t(kW) * kH * 3);
    ASSERT_EQ(over.size(), with.size());
    ASSERT_EQ(none.size(), with.size());

    const auto at = [&](const std::vector<uint8_t>& rgb, int x, int y) {
        return &rgb[(size_t(y) * kW + x) * 3];
    };
    const auto same = [](const uint8_t* p, const uint8_t* q) {
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    const int x0 = int(std::ceil(request.x)), y0 = int(std::ceil(request.y));
    const int w = int(std::floor(request.width)), h = int(std::floor(request.height));
    int       differing = 0, coloured = 0, black = 0;
    for (int y = y0 + 3; y < y0 + h - 3; ++y) {
        for (int x = x0 + 3; x < x0 + w - 3; ++x) {
            const uint8_t* p = at(with, x, y);
            const uint8_t* q = at(none, x, y);
            differing += !same(p, q);
            coloured += p[0] + p[1] + p[2] > 30;
            black += q[0] + q[1] + q[2] <= 3;
        }
    }
    const int inside = (w - 6) * (h - 6);
    EXPECT_EQ(black, inside) << "without a request the box is its black fill";
    EXPECT_GT(differing, inside / 2) << "the design and its backdrop fill the box";
    EXPECT_GT(coloured, inside / 2);

    // The backdrop shows where no panel of the design stands: near the box's top the terrain's bands, the
    // box's pixels there within a few 255ths of the backdrop's pixels under them.
    const PortHudBackdrop& backdrop     = hud_preview_backdrop();
    int                    near_terrain = 0;
    constexpr int          kBands       = 6;
    for (int band = 0; band < kBands; ++band) {
        const int      bx = band * 128 + 64, by = 80;  // the middle of a band of four tiles
        const int      x = x0 + int(double(bx) / backdrop.width * request.width);
        const int      y = y0 + int(double(by) / backdrop.height * request.height);
        const uint8_t* p = at(with, x, y);
        const size_t   i = (size_t(by) * size_t(backdrop.width) + size_t(bx)) * 4;
        near_terrain += std::abs(p[0] - backdrop.pixels[i]) <= 12 &&
                        std::abs(p[1] - backdrop.pixels[i + 1]) <= 12 &&
                        std::abs(p[2] - backdrop.pixels[i + 2]) <= 12;
    }
    EXPECT_GE(near_terrain, kBands - 1) << "the map's terrain under the design";

    // The outline, recorded after the box, stands over the design along the box's left edge; drawn over
    // every item the design covers it.
    int outline = 0, rows = 0;
    for (int y = y0 + 4; y < y0 + h - 4; ++y, ++rows) {
        outline += !same(at(with, x0, y), at(over, x0, y)) || !same(at(with, x0 - 1, y), at(over, x0 - 1, y));
    }
    EXPECT_GT(outline, rows / 2);
}

}  // namespace
