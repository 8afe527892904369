// A HUD frame reads the design's typed records, never its documents: drawing every design that ships with
// the program, and asking its hits what lies under points spread over the screen, makes no lookup of a
// document's member by name; nor does a game's frame as the program runs it, with the pointer moving and
// pressing over it and the tips it shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/input_events.h"
#include "engine/console/status.h"
#include "engine/net/TurnBuffer.h"
#include "engine/units/core/CUnitSelect.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_design.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_gpu.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_input_tip.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_selection.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_words.h"
#include "port/view/port_tv_mode.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"
#include "tests/port/hud/hud_active_stage.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene_data.h"
#include "tools/fixture/fixture_hud_design.h"

namespace gpu = plat::gpu;

namespace {

constexpr int32_t kWidth  = 960;
constexpr int32_t kHeight = 540;

std::string builtin(const std::string& name) {
    return std::string(VANTRELL_BINARY_DIR) + "/huds/" + name;
}

// A game in progress: resources, four players on two teams, a unit in the selection and a replay's controls,
// so that every slot kind has something to lay out.
// A selection of twelve units of a unit game, the console's copy taken, so that the selection slot lays
// out its grid; given back empty. The game keeps the data folder the stage chose, where its designs are.
class TwelveSelected {
public:
    TwelveSelected() : game_(tmp_.path()) {
        EXPECT_EQ(game_.error, "");
        game_.start(1700, 1, 0);
        selection_stage::start_selections();
        std::vector<CUnit*> units;
        for (int i = 0; i < 12; ++i) {
            units.push_back(selection_stage::seen_unit(unit_scene::kSoldier, 64 + 24 * i, 64));
        }
        select_units(static_cast<int>(units.size()), units.data(), false, false);
        console_update_selection();
        EXPECT_EQ(console_selection_count(), 12);
    }
    ~TwelveSelected() {
        select_units(0, nullptr, false, false);
        console_update_selection();
        selection_stage::end_selections();
    }
    TwelveSelected(const TwelveSelected&)            = delete;
    TwelveSelected& operator=(const TwelveSelected&) = delete;

private:
    test_support::TempFolder tmp_;
    unit_scene::UnitGame     game_;
};

PortHudSnapshot busy_snapshot() {
    PortHudSnapshot s;
    s.in_game         = 1;
    s.minerals        = 575;
    s.gas             = 210;
    s.supply_used     = 37;
    s.supply_max      = 46;
    s.selection_count = 12;
    s.unit_hp         = 61;
    s.unit_hp_max     = 80;
    s.player_count    = 4;
    s.team_count      = 2;
    for (int i = 0; i < 4; ++i) {
        s.players[i].team = i / 2;
    }
    return s;
}

// Every question the input asks of a hit, at points spread over the whole screen.
void ask_every_hit() {
    for (int y = 0; y < kHeight; y += 6) {
        for (int x = 0; x < kWidth; x += 6) {
            double            lx = 0, ly = 0;
            const PortHudHit* hit = hud_hit_at(x, y, &lx, &ly);
            if (hit == nullptr) {
                continue;
            }
            PortHudClassicPoint point;
            hud_slot_point(*hit, lx, ly, -1, false, &point);
            PortHudBox box;
            hud_slot_place(*hit, 0, &box);
            hud_slot_place_at(*hit, lx, ly);
            hud_group_box(*hit, lx, ly, &box);
            PortHudSelectionGrid grid;
            int                  first = 0;
            selection_slot_grid(*hit, &grid, &first);
        }
    }
    hud_design_has_stats_view("side");
}

// The members a layer's record holds, as its document gives them: a member of another kind than the one
// read keeps the default, as the frame's own reading of the document did.
TEST(HudFrameRecords, ALayersRecordHoldsItsMembersWithTheirDefaults) {
    const struct {
        const char* json;
        int32_t     align;
        bool        additive;
        const char* image;  // null: "image" is no string
        bool        crop;
        size_t      places;
        int32_t     view;
        double      backing;
    } cases[] = {
        {"{}", 1, false, nullptr, false, 0, 0, 0.38},
        {R"({"align":"left","blend":"add","image":"plate","crop":[1,2,3,4]})", 0, true, "plate", true, 0, 0,
         0.38},
        {R"({"align":"right","blend":"screen","image":7,"crop":[1,2,3]})", 2, false, nullptr, false, 0, 0,
         0.38},
        {R"({"align":3,"places":[[0,0,10,10],{"x":1,"y":2,"w":3,"h":4},[1,2,3],"x"]})", 1, false, nullptr,
         false, 2, 0, 0.38},
        {R"({"view":"popup","backing":2})", 1, false, nullptr, false, 0, 1, 1.0},
        {R"({"view":"side","backing":"x"})", 1, false, nullptr, false, 0, 0, 0.38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        PortHudLayer layer;
        ASSERT_TRUE(json_parse(c.json, layer.json));
        read_hud_layer_members(layer);
        const PortHudLayerMembers& m = layer.members;
        EXPECT_EQ(m.align, c.align);
        EXPECT_EQ(m.additive, c.additive);
        EXPECT_EQ(m.hasImage, c.image != nullptr);
        EXPECT_EQ(m.image, c.image != nullptr ? c.image : "");
        EXPECT_EQ(m.hasCrop, c.crop);
        EXPECT_EQ(m.places.size(), c.places);
        EXPECT_EQ(m.stats.view, c.view);
        EXPECT_EQ(m.stats.backing, c.backing);
    }
}

// A design as it is built from its joined document carries each layer's and asset's record.
TEST(HudFrameRecords, BuildingADesignFillsEveryLayersAndAssetsRecord) {
    PortJson document;
    ASSERT_TRUE(json_parse(
        R"({"assets":{"sheet":{"file":"s.png","frames":{"cols":4,"rows":0,"count":6,"fps":8,"loop":false},)"
        R"("slice":[1,2,3,4],"scale":2,"pixelated":true,"placeholder":"none"},"plain":{"file":"p.png"}},)"
        R"("panels":[{"id":"p","layers":[)"
        R"({"slot":"selection","grid":{"cell":[40,30],"tabs":"right","tabW":10,"cols":[2,6],"rows":4}},)"
        R"({"slot":"players","split":true,"rowH":[10,50],"align":"right"},)"
        R"({"slot":"stats","view":"popup","rowH":[30,20],"backing":0.5},)"
        R"({"image":"sheet","blend":"add","crop":[0,0,8,8]}]}]})",
        document));
    PortHudLayout layout;
    build_hud_layout(document, layout);
    ASSERT_EQ(layout.panels.size(), 1u);
    const std::vector<PortHudLayer>& l = layout.panels[0].layers;
    ASSERT_EQ(l.size(), 4u);
    const PortHudGridParams& grid = l[0].members.grid;
    EXPECT_TRUE(grid.usable);
    EXPECT_EQ(grid.cell_w, 40);
    EXPECT_EQ(grid.cell_h, 30);
    EXPECT_EQ(grid.tabs, 1);
    EXPECT_EQ(grid.tab_w, 10);
    EXPECT_EQ(grid.cols_lo, 2);
    EXPECT_EQ(grid.cols_hi, 6);
    EXPECT_EQ(grid.rows, 4);
    EXPECT_TRUE(l[1].members.rows.split);
    EXPECT_EQ(l[1].members.rows.row_min, 10);
    EXPECT_EQ(l[1].members.rows.row_max, 50);
    EXPECT_EQ(l[1].members.align, 2);
    EXPECT_EQ(l[1].members.alignText, "right");
    EXPECT_EQ(l[2].members.stats.view, 1);
    EXPECT_EQ(l[2].members.stats.limits.min, 30);
    EXPECT_EQ(l[2].members.stats.limits.max, 30) << "the most is never below the least";
    EXPECT_EQ(l[2].members.stats.backing, 0.5);
    EXPECT_TRUE(l[3].members.additive);
    EXPECT_EQ(l[3].members.image, "sheet");
    EXPECT_TRUE(l[3].members.hasCrop);
    EXPECT_EQ(l[3].members.crop[2], 8);

    ASSERT_EQ(layout.assets.size(), 2u);
    const PortHudAssetMembers& sheet = layout.assets[0].members;
    EXPECT_TRUE(sheet.sheet);
    EXPECT_EQ(sheet.cols, 4);
    EXPECT_EQ(sheet.rows, 1) << "a side below 1 counts as 1";
    EXPECT_TRUE(sheet.hasCount);
    EXPECT_EQ(sheet.count, 6);
    EXPECT_EQ(sheet.fps, 8);
    EXPECT_FALSE(sheet.loop);
    EXPECT_TRUE(sheet.hasSlice);
    EXPECT_EQ(sheet.slice[3], 4);
    EXPECT_EQ(sheet.scale, 2);
    EXPECT_TRUE(sheet.pixelated);
    EXPECT_TRUE(sheet.noPlaceholder);
    const PortHudAssetMembers& plain = layout.assets[1].members;
    EXPECT_FALSE(plain.sheet);
    EXPECT_FALSE(plain.hasSlice);
    EXPECT_TRUE(plain.loop);
    EXPECT_EQ(plain.scale, 1);
    EXPECT_FALSE(plain.pixelated);
    EXPECT_FALSE(plain.noPlaceholder);
}

TEST(HudFrameRecords, ADrawnFrameAndItsHitTestsLookUpNoMemberByName) {
    test_support::TestDataFolder data;
    test_support::run_in_child([] {
        ASSERT_TRUE(test_support::start_presenter_for_test());
        const TwelveSelected selection;
        const struct {
            const char* layout;
            const char* style;
        } designs[] = {
            {"mech-span.json", "styles/mech-gunmetal.json"},
            {"mech-span-min.json", "styles/mech-graphite.json"},
            {"mech-flank.json", "styles/mech-blackout.json"},
            {"mech-flank-right.json", "styles/mech-gunmetal.json"},
            {"velkar-r9.json", "styles/velkar-r8.json"},
        };
        const PortHudSnapshot snapshot = busy_snapshot();
        uint64_t              key      = 1;
        for (const auto& d : designs) {
            SCOPED_TRACE(d.layout);
            PortHudLayout layout;
            PortHudReport report;
            ASSERT_TRUE(
                load_hud_design_files(builtin(d.layout), builtin(d.style), "", {}, layout, report, ""));
            PortHudPainter painter;
            hud_painter_set_layout(painter, &layout);
            hud_painter_set_screen(painter, kWidth, kHeight);
            PortHudTexture target;
            ASSERT_TRUE(ensure_hud_texture(target, kWidth, kHeight, gpu::TextureFormat::kR8G8B8A8Unorm));
            const float picture[4] = {0, 0, float(kWidth), float(kHeight)};
            // The first frame makes every item's layers; the second finds them made; both count.
            for (int frame = 0; frame < 2; ++frame) {
                SCOPED_TRACE(frame);
                const uint64_t      before = json_member_calls();
                gpu::CommandBuffer* cb     = gpu::acquire_command_buffer(presenter_device());
                draw_hud(cb, target.texture, false, kWidth, kHeight, picture, painter, painter.values,
                         snapshot, key++, true, {});
                test_support::finish_on_presenter(cb);
                ASSERT_FALSE(hud_hits().empty());
                const uint64_t drawn = json_member_calls();
                ask_every_hit();
                const uint64_t asked = json_member_calls();
                std::cout << d.layout << " frame " << frame << ": " << drawn - before << " lookups drawing, "
                          << asked - drawn << " asking the hits\n";
                EXPECT_EQ(drawn - before, 0u) << "drawing";
                EXPECT_EQ(asked - drawn, 0u) << "asking the hits";
            }
            release_hud_texture(target);
            bind_hud_layout(nullptr);
            clear_hud_hits();
        }
        stop_gpu_presenter();
    });
}

}  // namespace

// A game's HUD frame as the program runs it: the design chosen in the settings and loaded when the console is
// set up, the presenter's HUD step picking the design, stepping its animations and filling its values before
// drawing, and then the pointer moving over every part of the screen, pressing and letting go with both
// buttons. None of it looks up a document's member by name, for the built-in designs and a user's own.
class HudFrameRecordsInGame : public hud_test::ActiveDesignStage {
protected:
    void SetUp() override {
        ActiveDesignStage::SetUp();
        selection_.emplace();
        empty_turn_buffer();
    }
    void TearDown() override {
        // The sweep's group presses sent hotkey commands of their own, and its presses of the HUD's buttons
        // may have left the view following a unit.
        empty_turn_buffer();
        follow_off();
        selection_.reset();
        reset_hud_input();
        hide_hud_tip();
        ActiveDesignStage::TearDown();
    }

    static bool send(int type, int x, int y) {
        DialogEvent event{};
        event.type = static_cast<uint16_t>(type);
        event.x    = static_cast<int16_t>(x);
        event.y    = static_cast<int16_t>(y);
        return hud_handle_input(&event);
    }

    // The pointer over the whole screen: moves on a fine grid, and on a coarser one each button pressed
    // and let go where it stands. It ends where the first tip showed, so that the next frame draws one.
    struct Swept {
        int over = 0;  // moves over the design's hits
        int tips = 0;  // moves that left a tip shown
    };
    static Swept sweep_the_screen() {
        int width = 0, height = 0;
        hud_screen_size(&width, &height);
        Swept swept;
        int   tip_x = -1, tip_y = -1;
        for (int y = 0; y < height; y += 4) {
            for (int x = 0; x < width; x += 4) {
                send(kEventMouseMove, x, y);
                double lx = 0, ly = 0;
                swept.over += hud_hit_at(x, y, &lx, &ly) != nullptr;
                if (hud_tip_shown_id() >= 0) {
                    ++swept.tips;
                    if (tip_x < 0) {
                        tip_x = x;
                        tip_y = y;
                    }
                }
            }
        }
        for (int y = 2; y < height; y += 16) {
            for (int x = 2; x < width; x += 16) {
                send(kEventMouseMove, x, y);
                send(kEventLeftDown, x, y);
                send(kEventLeftUp, x, y);
                send(kEventRightDown, x, y);
                send(kEventRightUp, x, y);
            }
        }
        if (tip_x >= 0) {
            send(kEventMouseMove, tip_x, tip_y);
        }
        return swept;
    }

    std::optional<TwelveSelected> selection_;
};

TEST_F(HudFrameRecordsInGame, AGamesHudFrameAndThePointerOverItLookUpNoMemberByName) {
    ASSERT_TRUE(fixture::write_hud_design_folder(design_folder("deck"), fixture::small_hud_design("deck")));
    // The small design again with a panel of buttons that show tips, a style that gives the tips their
    // panel, and slots that lay out from their members: the group keys, the players' rows and the scores.
    fixture::HudDesignFiles keys = fixture::small_hud_design("keys");
    keys.layout =
        R"({"version":3,"screen":1080,"name":"keys","panels":[{"id":"bar","ax":"left","ay":"top","x":0,)"
        R"("y":0,"w":900,"h":200,"hover":true,"layers":[{"rect":true,"fill":"$plate"},)"
        R"({"rect":true,"x":0,"y":0,"w":100,"h":60,"action":"idle"},)"
        R"({"rect":true,"x":100,"y":0,"w":100,"h":60,"action":"army"},)"
        R"({"rect":true,"x":200,"y":0,"w":100,"h":60,"action":"stats.popup"},)"
        R"({"slot":"idle","x":300,"y":0,"w":100,"h":60},{"slot":"army","x":400,"y":0,"w":100,"h":60},)"
        R"({"slot":"groups","x":0,"y":80,"w":500,"h":40},{"slot":"players","x":500,"y":0,"w":300,"h":120},)"
        R"({"slot":"stats","view":"side","x":0,"y":130,"w":800,"h":60}]}]})";
    keys.style =
        R"({"kind":"hud-style","version":1,"palette":{"plate":"#30363c","lamp":"#e0a040"},"lights":["lamp"],)"
        R"("tooltip":{}})";
    ASSERT_TRUE(fixture::write_hud_design_folder(design_folder("keys"), keys));
    const struct {
        std::vector<std::pair<std::string, std::string>> settings;
        bool                                             tips;  // the sweep shows tips of the design's own
    } choices[] = {
        {{{"design", "mech"}}, false},
        {{{"design", "mech"}, {"size", "min"}, {"material", "graphite"}}, false},
        {{{"design", "mech"}, {"layout", "flank"}, {"material", "blackout"}}, false},
        {{{"design", "mech"}, {"layout", "flank-right"}}, false},
        {{{"design", "user:deck"}}, false},
        {{{"design", "user:keys"}}, true},
    };
    struct Target {
        PortHudTexture texture;
        ~Target() { release_hud_texture(texture); }
    } held;
    PortHudTexture& target = held.texture;
    ASSERT_TRUE(ensure_hud_texture(target, 1920, 1080, gpu::TextureFormat::kR8G8B8A8Unorm));
    for (const auto& choice : choices) {
        std::string name;
        for (const auto& [key, value] : choice.settings) {
            settings_set_text("hud", key, value);
            name += key + "=" + value + " ";
        }
        SCOPED_TRACE(name);
        forget_hud_settings();
        ASSERT_TRUE(set_up_console()) << first_error();
        record_hud_game_start();
        // The first frame makes every item's layers and the first sweep shows the tips; the second finds
        // them made; both count.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            const uint64_t  before = json_member_calls();
            PresentHudFrame step;
            step.commands = gpu::acquire_command_buffer(presenter_device());
            step.target   = target.texture;
            step.width    = 1920;
            step.height   = 1080;
            step.picture  = {0, 0, 1920, 1080};
            present_hud_step(step);
            test_support::finish_on_presenter(step.commands);
            ASSERT_FALSE(hud_hits().empty());
            const uint64_t drawn   = json_member_calls();
            const Swept    swept   = sweep_the_screen();
            const uint64_t handled = json_member_calls();
            std::cout << name << "frame " << frame << ": " << drawn - before << " lookups drawing, "
                      << handled - drawn << " handling the pointer over " << swept.over << " points, "
                      << swept.tips << " of them with a tip\n";
            EXPECT_GT(swept.over, 0);
            if (choice.tips) {
                EXPECT_GT(swept.tips, 0);
            }
            EXPECT_EQ(drawn - before, 0u) << "drawing";
            EXPECT_EQ(handled - drawn, 0u) << "handling the pointer";
            clock_.advance_ms(16);
        }
        for (const auto& [key, value] : choice.settings) {
            settings_set_text("hud", key, "");
        }
    }
}
