// The readout mod while a game of the demo install runs: a mode's own readout.json wins over the mod's, the
// clock runs with the frames, the watcher turns what happens to the shown worker into events and their
// effects, a script's vq.readout.fx adds effects for the shown unit, the unit panel's boxes show the mod's
// texts with a rolling life, and none of it changes the game's state hashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/readout_text.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_mode_choice.h"
#include "port/start/port_demo_game.h"
#include "sprites/unit_links.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr uint32_t kSelectFrame = 12;

class ReadoutPlayGame : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        mods_.use("readout-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
        kept_state_ = program_state;
    }
    void TearDown() override {
        program_state = kept_state_;
        set_console_shown_unit(nullptr);
        reset_mode_choice();
        ModScriptGameStage::TearDown();
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
    }
    DemoGameOptions demo(uint32_t frames) const {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.seed            = 5;
        options.frame_cap       = frames;
        return options;
    }
    int16_t kept_state_ = 0;
};

// The worker selected alone, as a click would, and the console brought up to date.
void select_alone(CUnit* unit) {
    select_units(1, &unit, false, false);
    console_update_selection();
    console_update();
}

std::string box_text(int16_t id) {
    const DialogControl* c = dialog_find_control(data_panel_dialog(), id);
    if (c == nullptr || (c->flags & kCtrlVisible) == 0 || c->text == nullptr) {
        return "(hidden)";
    }
    return c->text;
}

TEST_F(ReadoutPlayGame, AModesOwnFileWinsAndAModeWithoutOneFallsBackToTheMods) {
    struct Case {
        const char* mode;
        const char* name_text;
    };
    for (const Case& c : std::vector<Case>{
             {"demo-mode", "Mode {name}"}, {"enemy-mode", "{rank} {name}"}, {"", "{rank} {name}"}}) {
        SCOPED_TRACE(c.mode);
        reset_mode_choice();
        if (c.mode[0] != 0) {
            set_pending_mode({c.mode, "", 7});
            ASSERT_TRUE(start_mode_for_game(false, kRulesModeBit, 99, nullptr));
            ASSERT_FALSE(mode_scripts_folder().empty());
        }
        load_readout();
        reset_readout_state();
        EXPECT_TRUE(readout_in_use().defined);
        EXPECT_EQ(readout_in_use().name_text, c.name_text);
    }
}

struct Watched {
    bool                           ready         = false;
    int64_t                        frames_before = 0, frames_after = 0;
    std::vector<PortReadoutEffect> after_select, after_damage, after_other;
    ReadoutWatch                   watch_damage, watch_other;
    bool                           kill_noted = false;
    std::string                    name, life_rolling, life_done, kills, status;
    std::string                    shown_name;
    bool                           shown = false;
    UnitId                         first = 0, second = 0;
    bool                           fx_added = false, fx_other = false;
    PortReadoutEffect              fx;
    int32_t                        first_life = 0;
};

TEST_F(ReadoutPlayGame, TheWatcherRaisesEventsTheirEffectsRunAndThePanelShowsTheMods) {
    Watched         seen;
    CUnit*          first   = nullptr;
    CUnit*          second  = nullptr;
    DemoGameOptions options = demo(kSelectFrame + 10);
    options.after_frame     = [&](uint32_t frame) {
        if (frame == kSelectFrame) {
            program_state               = 3;
            std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
            if (workers.size() < 2 || data_panel_dialog() == nullptr) {
                return;
            }
            first       = workers[0];
            second      = workers[1];
            seen.first  = unit_to_id(first);
            seen.second = unit_to_id(second);
            select_alone(first);
            seen.frames_before = readout_frames();
            watch_readout_unit();
            seen.after_select = readout_effects();
            seen.shown        = readout_is_shown();
            seen.first_life   = (first->hit_points + 255) >> 8;
            // 10 off the shields and 3 healed in one frame: one damage of 7.
            first->shields -= 10 << 8;
            first->hit_points += 3 << 8;
            watch_readout_unit();
            seen.watch_damage = readout_watch();
            seen.after_damage = readout_effects();
            first->shields += 10 << 8;
            first->hit_points -= 3 << 8;
            watch_readout_unit();
            // 20 life off: the frame's watcher starts the roll from the life before it.
            first->hit_points -= 20 << 8;
            return;
        }
        if (frame == kSelectFrame + 1 && first != nullptr) {
            seen.frames_after = readout_frames();
            console_update();
            seen.life_rolling = box_text(kDataHitPoints);
            seen.name         = box_text(kDataNameLine);
            seen.shown_name   = readout_shown_text(1);
            seen.kills        = readout_shown_text(3);
            seen.status       = readout_shown_text(2);
            // A script's call for the shown unit: the time is held to 4 s, the colour read, a roll's
            // figures taken.
            PortJson args;
            json_parse(R"({"part": "slots.armor", "time": 10, "colour": "#12ab3C", "from": "left"})", args);
            const size_t before = readout_effects().size();
            seen.fx_added =
                readout_fx_apply(first, "roll", &args, nullptr) && readout_effects().size() == before + 1;
            if (seen.fx_added) {
                seen.fx = readout_effects().back();
            }
            seen.fx_other =
                readout_fx_apply(second, "flash", nullptr, nullptr) && readout_effects().size() == before + 1;
            return;
        }
        if (frame == kSelectFrame + 8 && first != nullptr) {
            console_update();
            seen.life_done = box_text(kDataHitPoints);
            // Another worker with two kills more: "selected" only, the list emptied first.
            second->kill_count += 2;
            select_alone(second);
            watch_readout_unit();
            seen.after_other = readout_effects();
            seen.watch_other = readout_watch();
            second->kill_count += 1;
            watch_readout_unit();
            seen.kill_noted = readout_event_memory().kill;
            second->kill_count -= 3;
            seen.ready = true;
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(seen.ready) << "two workers and the data panel";
    EXPECT_TRUE(seen.shown) << "one unit selected with the mod's readout";
    EXPECT_EQ(seen.frames_after, seen.frames_before + 1) << "one frame, one tick of the clock";

    // Selected: none of the file's effects listens to it.
    for (const PortReadoutEffect& e : seen.after_select) {
        EXPECT_EQ(e.fx_index, -1) << "only the script's own effects";
    }
    // The one damage of 7: the flash on the wireframe and the roll on the life, with the life before it.
    size_t flashes = 0, rolls = 0;
    for (const PortReadoutEffect& e : seen.after_damage) {
        if (e.fx_index == 0) {
            ++flashes;
            EXPECT_EQ(e.value, 7);
            EXPECT_EQ(e.part, 0);
            EXPECT_EQ(e.colour.rgb, 0xFF5A4Au);
            EXPECT_DOUBLE_EQ(e.time, 0.3);
        }
        if (e.fx_index == 2) {
            ++rolls;
            EXPECT_EQ(e.value, 7);
            EXPECT_EQ(e.part, 5);
            EXPECT_EQ(e.roll_life, seen.first_life);
        }
    }
    EXPECT_EQ(flashes, 1u);
    EXPECT_EQ(rolls, 1u);
    EXPECT_EQ(seen.watch_damage.unit, seen.first);
    EXPECT_EQ(seen.watch_damage.life, seen.first_life + 3);

    // The panel: the mod's name led by the rank's colour code, its kills line, its life rolling from the
    // life before the hit to the life after it.
    EXPECT_EQ(seen.shown_name, "Veteran Marsh Guard");
    ASSERT_FALSE(seen.name.empty());
    EXPECT_LT(static_cast<unsigned char>(seen.name[0]), 32) << "a colour code leads";
    EXPECT_EQ(seen.name.substr(1), "Veteran Marsh Guard");
    EXPECT_NE(seen.kills.find(" 0"), std::string::npos) << seen.kills;
    EXPECT_FALSE(seen.status.empty()) << "the status box shows one of its entries";
    const std::string life_max = seen.life_rolling.substr(seen.life_rolling.find('/'));
    EXPECT_EQ(seen.life_rolling.substr(1), std::to_string(seen.first_life) + life_max)
        << "the roll starts from the old life";
    EXPECT_EQ(seen.life_done.substr(1), std::to_string(seen.first_life - 20) + life_max)
        << "and ends at the new one";

    // The script's call.
    ASSERT_TRUE(seen.fx_added);
    EXPECT_EQ(seen.fx.fx_index, -1);
    EXPECT_EQ(seen.fx.style, 2);
    EXPECT_EQ(seen.fx.part, 4);
    EXPECT_EQ(seen.fx.slot_stat, "armor");
    EXPECT_DOUBLE_EQ(seen.fx.time, 4.0);
    EXPECT_EQ(seen.fx.colour.kind, 3);
    EXPECT_EQ(seen.fx.colour.rgb, 0x12AB3Cu);
    EXPECT_FALSE(seen.fx.from_right);
    EXPECT_EQ(seen.fx.roll_life, seen.first_life - 20);
    EXPECT_TRUE(seen.fx_other) << "another unit: true, nothing added";

    // Another worker selected: the list emptied, its "selected" alone, its kills new from then on.
    for (const PortReadoutEffect& e : seen.after_other) {
        EXPECT_NE(e.fx_index, 0);
        EXPECT_NE(e.fx_index, 2);
    }
    EXPECT_EQ(seen.watch_other.unit, seen.second);
    EXPECT_TRUE(seen.kill_noted) << "a new kill";
}

TEST_F(ReadoutPlayGame, TheReadoutLeavesTheGamesStateWithAUnitSelectedEveryHundredFrames) {
    const auto play = [this](bool with_file) {
        if (!with_file) {
            std::error_code ec;
            std::filesystem::remove(mods_ / "readout-mod/data/readout.json", ec);
        }
        DemoGameOptions options = demo(600);
        options.hash_frames     = true;
        options.after_frame     = [](uint32_t frame) {
            if (frame % 100 != 0) {
                return;
            }
            program_state               = 3;
            std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
            if (!workers.empty()) {
                select_alone(workers[(frame / 100) % workers.size()]);
            }
        };
        return play_demo_game(options);
    };
    const DemoGameResult with_file = play(true);
    ASSERT_TRUE(with_file.ready) << with_file.error;
    const int64_t ticks = readout_frames();
    EXPECT_GT(ticks, 0) << "the readout ran";
    const DemoGameResult without = play(false);
    ASSERT_TRUE(without.ready) << without.error;
    EXPECT_FALSE(readout_in_use().defined);
    EXPECT_EQ(readout_frames(), 0) << "no readout: no clock";
    EXPECT_EQ(with_file.hashes, without.hashes);
    EXPECT_FALSE(with_file.hashes.empty());
}

}  // namespace
