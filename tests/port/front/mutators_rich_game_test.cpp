// The rich-base preview of the MUTATORS panel against the game itself: on "Twelve Fords" (two towns and ten
// fords of fields), the bases the panel's preview marks as possibly rich are the bases the game, started on
// that map with the same mutators, turns rich at its start. The draw is per group by chance, so the settings
// make it certain: a chance of 100 % (every eligible group turns rich) or 0 % without "at least one" (none
// does).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/gamedata.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/maphdr.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_mutators.h"
#include "port/data/port_rich_analysis.h"
#include "port/data/port_rich_bases.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "tests/support/kit_frames.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

constexpr const char* kMapFile = "/maps/demo/(2)Twelve Fords.kxm";

// One base as the game chose it at its start (the rich-bases report) or as the preview marked it.
struct Base {
    int32_t x = 0, y = 0, kind = 2;
    bool    rich                          = false;
    bool    operator==(const Base&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Base& b) {
    return out << "(" << b.x << ", " << b.y << " kind " << b.kind << (b.rich ? " rich)" : ")");
}

// What the game showed of its choice at its first frame.
struct GameChoice {
    std::string       report;   // the analysis' members, "starts" and "bases"
    std::string       message;  // the announcement the "richbases" command quotes
    size_t            rich_list      = 0;
    int32_t           resources      = 0;  // fields holding at least the threshold, and geysers
    int32_t           rich_resources = 0;
    std::vector<Base> bases;
};

class MutatorsRichGame : public test_support::ModGameStage, protected test_support::KitFrames {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        saved_state_ = program_state;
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
        input_.map_title = "Twelve Fords";
        std::string error;
        ASSERT_TRUE(
            fixture::write_map_archive(install_ + kMapFile, fixture::twelve_bases_scenario(), {}, &error))
            << error;
    }
    void TearDown() override {
        rich_preview_join();
        mutators_panel_select_row(0);
        ui_frame_input() = {};
        ui_layout_reset();
        if (game_running) {
            stop_game_loop(4);
        }
        program_state = saved_state_;
        reset_setup_record();
        read_mutators_record(nullptr, 0);
        reset_rich_bases();
        ModGameStage::TearDown();
    }
    bool offer_keys() override { return false; }
    void lay_out() override {
        front_layout_begin(nullptr);
        mutators_panel(100, 100, 873, 760, input_);
    }

    // The map's preview as the set-up screen reads it from the chosen map's archive.
    bool read_preview(PortMapPreview* preview) {
        uint32_t size  = 0;
        uint8_t* bytes = read_scenario_chk(map_path().c_str(), &size);
        if (bytes == nullptr) {
            return false;
        }
        map_preview_from_chk(*preview, "demo\\(2)Twelve Fords.kxm", bytes, size);
        free_block(bytes, "mutators_rich_game_test", 1);
        return true;
    }
    std::string map_path() const { return plat::classic_to_native(install_ + kMapFile); }

    // The preview's marks once the panel's worker has read the map, within a deadline.
    std::vector<Base> preview_marks(const PortMapPreview& preview, std::string* message) {
        input_.map_preview  = &preview;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const std::vector<PortRichBaseMark>* marks = nullptr;
        do {
            frame();
            std::this_thread::yield();
            marks = rich_preview_result(&preview, set_, message);
        } while (marks == nullptr && std::chrono::steady_clock::now() < deadline);
        std::vector<Base> out;
        EXPECT_NE(marks, nullptr) << "no answer within the deadline";
        for (size_t i = 0; marks != nullptr && i < marks->size(); ++i) {
            const PortRichBaseMark& m = (*marks)[i];
            out.push_back({m.x, m.y, m.kind, m.weight > 0});
        }
        return out;
    }

    // The game on the map under the panel's set, a melee of the local seat and one computer, as the game
    // saw its rich bases at its first frame.
    GameChoice play_game() {
        reset_setup_record();
        set_setup_mutators(set_);
        GameChoice      seen;
        DemoGameOptions options;
        options.map             = map_path();
        options.melee_computers = 1;
        options.race            = "skor";
        options.computer_race   = "skor";
        options.seed            = 7;
        options.frame_cap       = 2;
        options.after_frame     = [&](uint32_t frame) {
            if (frame != 1) {
                return;
            }
            seen.report             = rich_report();
            seen.rich_list          = copy_rich_list().size();
            const int32_t threshold = rich_mineral_threshold(set_.minerals);
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                const bool field = u->unit_type >= 176 && u->unit_type <= 178 &&
                                   int32_t(u->variant2.resource.resource_amount) >= threshold;
                if (field || u->unit_type == fixture::kDemoGeyser) {
                    ++seen.resources;
                    seen.rich_resources += is_rich_resource(unit_index(u)) ? 1 : 0;
                }
            }
            std::string reply;
            PortJson    parsed;
            if (run_control_command("richbases", PortJson(), reply) &&
                json_parse("{" + reply + "}", parsed)) {
                seen.message = json_string_or(json_member(parsed, "message"), "");
            }
        };
        const DemoGameResult game = play_demo_game(options);
        EXPECT_TRUE(game.ready) << game.error;
        PortJson report;
        EXPECT_TRUE(json_parse("{" + seen.report + "}", report)) << seen.report;
        const PortJson& bases = json_member(report, "bases");
        for (size_t i = 0; i < json_count(bases); ++i) {
            const PortJson&   b    = json_element(bases, i);
            const std::string kind = json_string_or(json_member(b, "kind"), "");
            seen.bases.push_back({json_int32_or(json_member(b, "x"), -1),
                                  json_int32_or(json_member(b, "y"), -1),
                                  kind == "main"      ? 0
                                  : kind == "natural" ? 1
                                                      : 2,
                                  json_member(b, "rich").flag});
        }
        return seen;
    }

    PortMutators           set_;
    PortMutatorsPanelInput input_;
    int16_t                saved_state_ = 0;
};

TEST_F(MutatorsRichGame, ThePreviewsMarksAreTheBasesTheGameTurnsRichAtItsStart) {
    PortMapPreview preview;
    ASSERT_TRUE(read_preview(&preview));
    ASSERT_EQ(preview.starts.size(), 2u);
    struct Case {
        const char* what;
        int32_t     rich, chance, radius, rules;
        bool        some;  // some base turns rich
    };
    const Case cases[] = {
        {"past the naturals, every one drawn", 1, 100, 48, kRichFairBit | kRichAtLeastBit, true},
        {"outside a radius of 32 tiles, every one drawn", 2, 100, 32, kRichFairBit | kRichAtLeastBit, true},
        {"outside a quarter of the map, not fair", 2, 100, -25, 0, true},
        {"the farthest, every one drawn", 3, 100, 48, kRichFairBit, true},
        {"past the naturals at 0 % without at least one: none", 1, 0, 48, kRichFairBit, false},
        {"outside a radius of 100 tiles: none is that far", 2, 100, 100, kRichFairBit | kRichAtLeastBit,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rich_preview_join();
        set_             = PortMutators();
        set_.rich        = c.rich;
        set_.rich_chance = c.chance;
        set_.rich_radius = c.radius;
        set_.rich_rules  = c.rules;
        std::string             message;
        const std::vector<Base> marks = preview_marks(preview, &message);
        const GameChoice        game  = play_game();
        ASSERT_EQ(game.bases.size(), 12u) << game.report;
        EXPECT_EQ(marks, game.bases) << game.report;
        int32_t rich = 0;
        for (const Base& b : game.bases) {
            rich += b.rich ? 1 : 0;
        }
        EXPECT_EQ(rich > 0, c.some) << game.report;
        EXPECT_EQ(game.rich_list > 0, c.some);
        // The preview's reason why none can turn rich is the game's announcement.
        if (!message.empty()) {
            EXPECT_EQ(game.message, "Rich resources: " + message);
        }
        EXPECT_EQ(message.empty(), c.some || c.chance == 0) << message;
    }
}

// Every base: the preview marks all twelve at full weight, and the game turns every counted field and
// geyser rich.
TEST_F(MutatorsRichGame, EveryBaseIsMarkedAndTheGameTurnsEveryResourceRich) {
    PortMapPreview preview;
    ASSERT_TRUE(read_preview(&preview));
    set_      = PortMutators();
    set_.rich = 4;
    std::string             message;
    const std::vector<Base> marks = preview_marks(preview, &message);
    EXPECT_EQ(marks.size(), 12u);
    for (const Base& b : marks) {
        EXPECT_TRUE(b.rich) << b;
    }
    const GameChoice game = play_game();
    EXPECT_GT(game.resources, 0);
    EXPECT_EQ(game.rich_resources, game.resources);
    EXPECT_EQ(game.rich_list, size_t(game.resources));
}

}  // namespace
