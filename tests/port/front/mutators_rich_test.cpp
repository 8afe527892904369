// The rich-base preview behind the MUTATORS panel's effect card, on maps of the demo install's tileset: the
// card says it is reading the map while the worker works the bases out, then gives the count the game's
// own rules give; answers are kept by map and settings, one job at a time, and measuring the card's height
// starts none.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/map/map_preview.h"
#include "port/base/port_front_log.h"
#include "port/data/port_modemap.h"
#include "port/data/port_rich_analysis.h"
#include "port/data/port_rich_bases.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/kit_frames.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

// A 64-tile map of open ground with two starts at opposite corners, a line of fields by each, each start's
// natural a few tiles out, and a line of fields at each of the far places given.
PortMapPreview map_with_far_bases(const std::string& name, const std::vector<std::pair<int, int>>& far) {
    fixture::ScenarioPlan plan;
    plan.version = 63;
    plan.width   = 64;
    plan.height  = 64;
    plan.tiles.assign(64 * 64, 0);
    uint32_t serial = 1;
    auto     unit   = [&](int type, int x, int y, uint8_t owner) {
        plan.units.push_back(
                  fixture::MapUnitPlan{serial++, uint16_t(x), uint16_t(y), uint16_t(type), 0, 0, owner});
    };
    unit(fixture::kDemoStartLocation, 200, 200, 0);
    unit(fixture::kDemoStartLocation, 1848, 1848, 1);
    auto fields = [&](int x, int y) {
        for (int i = 0; i < 5; ++i) {
            unit(fixture::kDemoMinerals, x + 32 * i, y, 11);
        }
    };
    fields(200, 300);
    fields(1700, 1748);
    fields(600, 650);
    fields(1250, 1400);
    for (const auto& [x, y] : far) {
        fields(x, y);
    }
    const std::vector<uint8_t> bytes   = fixture::write_scenario(plan);
    PortMapPreview             preview = map_preview_from_chk(bytes.data(), bytes.size());
    preview.name                       = name;
    return preview;
}

// How many bases the game's own rules let turn rich on the map under the set.
int32_t rules_count(const PortMapPreview& preview, const PortMutators& set, std::string* message) {
    std::vector<uint8_t> walk;
    EXPECT_TRUE(preview_walk_grid(preview, &walk));
    std::vector<RichStart> starts;
    for (const PortMapStart& s : preview.starts) {
        starts.push_back({s.x, s.y});
    }
    std::vector<RichPreviewResource> resources;
    for (const PortMapResource& r : preview.resources) {
        resources.push_back({r.x, r.y, r.geyser, int32_t(r.amount)});
    }
    std::vector<RichPreviewBase> bases;
    *message      = preview_rich_bases(preview.width, preview.height, walk, starts, resources, set, &bases);
    int32_t count = 0;
    for (const RichPreviewBase& b : bases) {
        count += b.chance > 0 ? 1 : 0;
    }
    return count;
}

// The rich marks the sketch drew this frame: gold squares turned by 45 degrees inside the illustration.
int32_t rich_marks_drawn() {
    const PortLayoutElementData art   = ui_element_box(ui_id("skmutart", 0));
    int32_t                     count = 0, found = 0;
    const PortDrawItem*         items = draw_items(&count);
    for (int32_t i = 0; art.found && i < count; ++i) {
        const PortDrawItem& it     = items[i];
        const bool          inside = it.rect[0] >= art.box.x && it.rect[0] <= art.box.x + art.box.w &&
                            it.rect[1] >= art.box.y && it.rect[1] <= art.box.y + art.box.h;
        found += inside && it.shape[2] == kUiFilled && std::abs(it.uv[0] - 0.7853982f) < 1e-4f &&
                         it.color[0] == 1 && std::abs(it.color[1] - 0.8235f) < 1e-4f
                     ? 1
                     : 0;
    }
    return found;
}

// The preview's lines of the front log, as written.
std::vector<std::string> preview_lines;

void keep_preview_line(const char* line) {
    if (std::string(line).rfind("mutators: ", 0) == 0) {
        preview_lines.push_back(line);
    }
}

class MutatorsRich : public test_support::ModGameStage, protected test_support::KitFrames {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        rich_preview_join();
        ui_frame_input() = {};
        ui_layout_reset();
        font_load_all();
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
        front_open_dropdown().clear();
        mutators_panel_select_row(2);
        root_direction_  = kUiTopToBottom;
        input_.set       = &set_;
        input_.map_title = "Alder";
        preview_lines.clear();
        set_front_log_listener(&keep_preview_line);
    }
    void TearDown() override {
        set_front_log_listener(nullptr);
        preview_lines.clear();
        rich_preview_join();
        mutators_panel_select_row(0);
        ui_frame_input() = {};
        ui_layout_reset();
        ModGameStage::TearDown();
    }
    bool offer_keys() override { return false; }
    void lay_out() override {
        front_layout_begin(nullptr);
        mutators_panel(100, 100, 873, 760, input_);
    }
    const std::string& text() const { return mutators_panel_state().effect_text; }
    bool               reading() const { return text().find("Reading this map") != std::string::npos; }
    // Frames until the card has its answer, within a deadline.
    void until_read() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (reading() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            frame();
        }
        ASSERT_FALSE(reading()) << "no answer within the deadline";
    }

    PortMutators           set_;
    PortMutatorsPanelInput input_;
};

TEST_F(MutatorsRich, TheCardReadsTheMapThenSaysHowManyBasesMayTurnRich) {
    const PortMapPreview one = map_with_far_bases("one far base", {{976, 1024}});
    const PortMapPreview two = map_with_far_bases("two far bases", {{250, 1700}, {1650, 300}});
    struct Case {
        const char*           what;
        const PortMapPreview* map;
        int32_t               rich;
        int32_t               radius;
        std::string           where;  // empty: no base may turn rich
    };
    const Case cases[] = {
        {"past the naturals, one base: singular", &one, 1, 48,
         "base that is no start\xe2\x80\x99s main or natural"},
        {"past the naturals, two bases: plural", &two, 1, 48,
         "bases that are no start\xe2\x80\x99s main or natural"},
        {"outside a radius of 32 tiles", &two, 2, 32, "bases 32 tiles or more from every start"},
        {"outside a radius of 80 tiles: none is far enough", &two, 2, 80, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_               = PortMutators();
        set_.rich          = c.rich;
        set_.rich_radius   = c.radius;
        input_.map_preview = c.map;
        preview_lines.clear();
        frame();
        EXPECT_TRUE(reading()) << text();
        until_read();
        std::string   message;
        const int32_t count = rules_count(*c.map, set_, &message);
        // The log tells the card's two states apart: the job started, then its answer picked up.
        const std::string key = rich_preview_settings_key(set_);
        ASSERT_EQ(preview_lines.size(), 2u) << testing::PrintToString(preview_lines);
        EXPECT_EQ(preview_lines[0], "mutators: reading the bases of " + c.map->name + " for " + key);
        EXPECT_EQ(preview_lines[1].rfind("mutators: the bases of " + c.map->name + " read for " + key + ": " +
                                             std::to_string(count) + " of ",
                                         0),
                  0u)
            << preview_lines[1];
        EXPECT_EQ(preview_lines[1].find("; " + message) != std::string::npos, !message.empty())
            << preview_lines[1];
        EXPECT_EQ(message.empty(), !c.where.empty()) << message;
        if (message.empty()) {
            ASSERT_GT(count, 0);
            EXPECT_EQ(text(),
                      "Up to " + std::to_string(count) + " " + c.where +
                          " on Alder may turn rich, each at 50%: a trip brings 11 minerals or 16 gas, "
                          "Classic 8.");
        } else {
            EXPECT_EQ(text(), message + " No base turns rich, so no player starts ahead.");
        }
    }
}

// Every base's answer does not hang on chance, rules or distance: changing them starts no job. Answers are
// kept for the map while the pointer goes back to a choice seen, the measuring of the card over every choice
// starts nothing, and another map's answer waits for its own job.
TEST_F(MutatorsRich, AnswersAreKeptByMapAndSettingsAndOneJobRunsAtATime) {
    const PortMapPreview one = map_with_far_bases("one far base", {{976, 1024}});
    const PortMapPreview two = map_with_far_bases("two far bases", {{250, 1700}, {1650, 300}});
    input_.map_preview       = &one;
    set_.rich                = 4;
    frame();
    until_read();
    EXPECT_EQ(
        text(),
        "Every mineral field and geyser on Alder is rich: a trip brings 11 minerals or 16 gas, Classic 8.");
    set_.rich = 1;
    frame();
    until_read();
    const int32_t jobs = rich_preview_jobs_started();
    for (const int32_t chance : {25, 75, 100}) {
        set_.rich        = 4;
        set_.rich_chance = chance;
        set_.rich_radius = chance;
        frame();
        frame();
    }
    set_      = PortMutators();
    set_.rich = 1;
    frame();
    EXPECT_FALSE(reading()) << "past the naturals at 50% is kept";
    EXPECT_EQ(rich_preview_jobs_started(), jobs) << "nothing new was asked, the card's measuring included";
    EXPECT_EQ(rich_preview_settings_key(set_), "1/100/50/3/48");
    PortMutators every = set_;
    every.rich         = 4;
    EXPECT_EQ(rich_preview_settings_key(every), "4/100/");
    // another map: its own job, whose count is its own
    input_.map_preview = &two;
    frame();
    EXPECT_TRUE(reading());
    input_.map_preview = &one;  // back while two's job may still run: its answer is dropped
    frame();
    until_read();
    // two's answer is picked up while two is shown (the sketch asks after the card, and its job may end
    // between the two) or dropped once one is shown again: never both, never neither.
    const auto logged = [](const std::string& start) {
        return std::count_if(preview_lines.begin(), preview_lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(logged("mutators: the bases of two far bases read for ") +
                  logged("mutators: the bases of two far bases are dropped: one far base is shown"),
              1)
        << testing::PrintToString(preview_lines);
    std::string message;
    EXPECT_EQ(text().rfind("Up to " + std::to_string(rules_count(one, set_, &message)) + " base ", 0), 0u)
        << text();
    input_.map_preview = &two;
    frame();
    until_read();
    EXPECT_EQ(text().rfind("Up to " + std::to_string(rules_count(two, set_, &message)) + " bases ", 0), 0u)
        << text();
}

// The brief's sketch marks the sample's bases by the rule while the worker reads the map (past the naturals:
// the farthest and the four others), then the bases the game's own rules let turn rich.
TEST_F(MutatorsRich, TheSketchMarksTheSampleWhileReadingThenTheMapsBases) {
    const PortMapPreview two = map_with_far_bases("two far bases", {{250, 1700}, {1650, 300}});
    const struct { int32_t rich, sample; } cases[] = {{1, 5}, {3, 1}, {2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rich);
        rich_preview_join();
        set_               = PortMutators();
        set_.rich          = c.rich;
        input_.map_preview = &two;
        frame();
        // Still reading when the sketch asked, after the card: the job may end between the two.
        if (rich_preview_reading()) {
            EXPECT_EQ(rich_marks_drawn(), c.sample);
        }
        until_read();
        frame();
        std::string message;
        EXPECT_EQ(rich_marks_drawn(), rules_count(two, set_, &message)) << message;
    }
    set_.rich = 0;
    frame();
    EXPECT_EQ(rich_marks_drawn(), 0) << "off: the sample without a rich base";
}

}  // namespace
