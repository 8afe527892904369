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
#include "engine/units/mods/UnitStatuses.h"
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

// The test's own readout(unit): with no energy an empty answer (no name, no lines), else a name of 261
// bytes whose last character, three bytes long, starts at byte 258, and no lines.
constexpr const char* kPlainScript = R"(function readout(u)
    if u == nil or vq.is_building(u) then
        return nil
    end
    if vq.energy(u) < 1 then
        return {}
    end
    return {name = string.rep("a", 258) .. "\226\130\172", rank = "vet", lines = {}}
end
)";

void use_text(const char* readout_object) {
    PortReadout r;
    ASSERT_TRUE(read_readout_json(std::string(R"({"readout": )") + readout_object + "}", r, nullptr, nullptr))
        << readout_object;
    use_readout(std::move(r));
}

struct TextCase {
    const char* readout;
    int32_t     energy;
    int32_t     part;
    const char* classic;
    const char* want;  // null: the panel's own text stays
};

TEST_F(ReadoutPlayGame, ThePanelsTextsFollowTheReadoutsChoices) {
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(mods_ / "readout-mod/data/scripts/readout.lua",
                                        std::string(kPlainScript), &error))
        << error;
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
    const std::string long_name(258, 'a');
    const TextCase    cases[] = {
           // A readout that keeps the default texts and choices changes no text.
        {"{}", 0, 1, "Worker", nullptr},
        {"{}", 0, 2, "Idle", "Idle"},
        {"{}", 0, 3, "Kills", nullptr},
        {"{}", 0, 5, "40/40", nullptr},
        {"{}", 0, 6, "3/200", nullptr},
        {"{}", 0, 6, nullptr, nullptr},
        // Status lines: "mod" without lines hides the box; "classic" never shows lines.
        {R"({"parts": {"status": {"lines": "mod"}}})", 5, 2, "Idle", ""},
        {R"({"parts": {"status": {"lines": "classic"}}})", 5, 2, "Idle", "Idle"},
        // "classic then mod" with an empty classic text and no lines has nothing to show: hidden.
        {R"({"parts": {"status": {"lines": "classic then mod"}}})", 5, 2, "", ""},
        // Kills: "auto" shows no kills line for a unit without a weapon or kills, "always" does, "never"
        // hides
        // the box.
        {R"({"parts": {"kills": {"text": "K{kills} {title}"}}})", 5, 3, "Kills", ""},
        {R"({"parts": {"kills": {"show": "always", "text": "K{kills} {title}"}}})", 5, 3, "Kills",
            "K0 Kills"},
        {R"({"parts": {"kills": {"show": "never", "text": "K{kills}"}}})", 5, 3, "Kills", ""},
        // A name of more than 259 bytes is cut before the character that would not fit whole.
        {"{}", 5, 1, "Worker", long_name.c_str()},
        // Energy "never" hides the box, a caster's or not.
        {R"({"parts": {"energy": {"show": "never"}}})", 5, 6, "3/200", ""},
        {R"({"parts": {"energy": {"text": "E{energy}", "show": "every caster"}}})", 5, 6, nullptr,
            "\x04"
               "E5"},
        {R"({"parts": {"wire": {"tint": "rank"}}})", 5, 0, "wire", nullptr},
    };
    std::vector<std::string> answers;
    std::vector<std::string> shown;
    bool                     ready   = false;
    DemoGameOptions          options = demo(kSelectFrame + 1);
    options.after_frame              = [&](uint32_t frame) {
        if (frame != kSelectFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty()) {
            return;
        }
        CUnit* worker = workers[0];
        select_alone(worker);
        const uint16_t energy = worker->energy;
        for (const TextCase& c : cases) {
            use_text(c.readout);
            worker->energy   = uint16_t(c.energy << 8);
            const char* text = readout_part_text(c.part, c.classic);
            answers.push_back(text == nullptr ? "(kept)" : text);
            shown.push_back(readout_shown_text(c.part));
        }
        worker->energy = energy;
        ready          = true;
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(ready);
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TextCase& c = cases[i];
        SCOPED_TRACE(std::string(c.readout) + " part " + std::to_string(c.part));
        EXPECT_EQ(answers[i], c.want != nullptr ? c.want : "(kept)");
        std::string plain;
        for (const char ch :
             std::string(c.want != nullptr ? c.want : (c.classic != nullptr ? c.classic : ""))) {
            if (static_cast<unsigned char>(ch) >= 32) {
                plain += ch;
            }
        }
        EXPECT_EQ(shown[i], plain) << "the shown text, without colour codes";
    }
}

TEST_F(ReadoutPlayGame, EffectsOfTheShownUnitGiveTheStatesItsPartsDrawNow) {
    struct Seen {
        bool                                ready = false;
        std::vector<PortReadoutEffectState> life, armour, slots, status_lines, kill_lines, name, steady_life;
        std::vector<PortReadoutEffect>      quick;
    } seen;
    DemoGameOptions options = demo(kSelectFrame + 1);
    options.after_frame     = [&seen](uint32_t frame) {
        if (frame != kSelectFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty()) {
            return;
        }
        CUnit*     worker  = workers[0];
        const auto collect = [](int32_t part, const char* slot) {
            std::vector<PortReadoutEffectState> states(kReadoutStatesRoom);
            states.resize(size_t(collect_part_effects(part, slot, states.data(), kReadoutStatesRoom)));
            return states;
        };
        const auto apply = [worker](const char* name, const char* args) {
            PortJson json;
            json_parse(args, json);
            return readout_fx_apply(worker, name, &json, nullptr);
        };
        use_text(R"({"ranks": {"vet": "#ffcc00"},
            "fx": [{"do": "float", "part": "life", "on": "damaged", "text": "+{value}"},
                   {"do": "glow", "part": "name", "while": "rank >= vet", "size": 2},
                   {"do": "beat", "part": "life", "while": "life < 0.5"}]})");
        select_alone(worker);
        watch_readout_unit();
        const int32_t hit_points = worker->hit_points;
        worker->hit_points -= 12 << 8;
        watch_readout_unit();
        seen.life = collect(5, "");
        // Under half its life the steady beat holds too.
        worker->hit_points = hit_points / 4;
        seen.steady_life   = collect(5, "");
        worker->hit_points = hit_points;
        apply("light", R"({"part": "slots.armor"})");
        seen.armour = collect(4, "armor");
        seen.slots  = collect(4, "");
        apply("type", R"({"part": "lines"})");
        seen.status_lines = collect(2, "");
        seen.name         = collect(1, "");
        for (const char* time :
             {R"({"time": 0})", R"({"time": -3})", R"({"time": 1e308})", R"({"hold": 1e999})"}) {
            apply("flash", time);
            seen.quick.push_back(readout_effects().back());
        }
        use_text(R"({"add": {"lines": {}}})");
        select_alone(worker);
        apply("type", R"({"part": "lines"})");
        seen.kill_lines = collect(3, "");
        seen.ready      = true;
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(seen.ready);
    // The float on "damaged" of 12: "+12", rising from its start.
    ASSERT_EQ(seen.life.size(), 1u);
    EXPECT_EQ(seen.life[0].style, 1);
    EXPECT_EQ(seen.life[0].text, "+12");
    EXPECT_EQ(seen.life[0].event_value, 12);
    EXPECT_FALSE(seen.life[0].steady);
    EXPECT_DOUBLE_EQ(seen.life[0].progress, 0);
    // Below half its life the beat joins it, steady.
    ASSERT_EQ(seen.steady_life.size(), 2u);
    EXPECT_TRUE(seen.steady_life[1].steady);
    EXPECT_EQ(seen.steady_life[1].style, 8);
    EXPECT_DOUBLE_EQ(seen.steady_life[1].while_value, 0.5);
    // A slot's effect plays in that slot alone.
    ASSERT_EQ(seen.armour.size(), 1u);
    EXPECT_EQ(seen.armour[0].style, 4);
    EXPECT_TRUE(seen.slots.empty());
    // "lines": the status box without "add"."lines", the kills box with it.
    ASSERT_EQ(seen.status_lines.size(), 1u);
    EXPECT_EQ(seen.status_lines[0].style, 7);
    ASSERT_EQ(seen.kill_lines.size(), 1u);
    EXPECT_EQ(seen.kill_lines[0].style, 7);
    // The veteran's name glows while its rank holds, after the flashes the mod's script starts on each new
    // answer of readout(unit), newest first.
    ASSERT_GE(seen.name.size(), 2u);
    for (size_t i = 0; i + 1 < seen.name.size(); ++i) {
        EXPECT_EQ(seen.name[i].style, 0);
        EXPECT_FALSE(seen.name[i].steady);
        EXPECT_TRUE(seen.name[i].has_colour);
        EXPECT_EQ(seen.name[i].rgb, 0xFFCC00u) << "the script's colour";
    }
    EXPECT_TRUE(seen.name.back().steady);
    EXPECT_EQ(seen.name.back().style, 9);
    EXPECT_DOUBLE_EQ(seen.name.back().size, 2);
    // A script's times: held to 0.05 .. 4 s; numbers out of every range are the defaults, never kept.
    ASSERT_EQ(seen.quick.size(), 4u);
    EXPECT_DOUBLE_EQ(seen.quick[0].time, 0.05);
    EXPECT_DOUBLE_EQ(seen.quick[1].time, 0.05);
    EXPECT_DOUBLE_EQ(seen.quick[2].time, 4.0);
    EXPECT_DOUBLE_EQ(seen.quick[3].hold, 0.0) << "a hold that is no finite number takes its default";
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

// A status put on the shown worker: "status_added" slides the status's line in, and each stat the status
// changes raises "stat_changed", whose "{stat}" names that stat's slot.
TEST_F(ReadoutPlayGame, AStatusOnTheShownUnitRaisesStatusAddedAndStatChangedForItsStats) {
    struct Case {
        const char*              status;
        std::vector<std::string> slots;  // the slot stats of the started effects, in order
    };
    const std::vector<Case> cases = {
        // The slide, then the armour slot's blink (which any stat's change starts) and the flash on the
        // changed stat's slot.
        {"ward", {"", "armor", "armor"}},
        {"rush", {"", "armor", "speed"}},
        {"burn", {"", "armor", "life"}},  // its damage over time counts as the life's stat
    };
    struct Seen {
        bool                           ready = false;
        std::string                    noted;
        std::vector<PortReadoutEffect> started;
    };
    std::vector<Seen> seen(cases.size());
    DemoGameOptions   options = demo(kSelectFrame + 2);
    options.after_frame       = [&](uint32_t frame) {
        if (frame != kSelectFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.size() < cases.size() || data_panel_dialog() == nullptr) {
            return;
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            CUnit* worker = workers[i];
            select_alone(worker);
            watch_readout_unit();
            const size_t before = readout_effects().size();
            if (!apply_status_by_name(worker, cases[i].status, worker->owner)) {
                return;
            }
            watch_readout_unit();
            seen[i].noted                             = readout_event_memory().status;
            const std::vector<PortReadoutEffect>& now = readout_effects();
            for (size_t j = before; j < now.size(); ++j) {
                if (now[j].fx_index >= 0) {
                    seen[i].started.push_back(now[j]);
                }
            }
            seen[i].ready = true;
        }
    };
    ASSERT_TRUE(play_demo_game(options).ready);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].status);
        ASSERT_TRUE(seen[i].ready) << "the status put on a worker selected alone";
        EXPECT_EQ(seen[i].noted, cases[i].status) << "the last status event remembered";
        std::vector<std::string> slots;
        for (const PortReadoutEffect& e : seen[i].started) {
            slots.push_back(e.slot_stat);
        }
        EXPECT_EQ(slots, cases[i].slots);
        ASSERT_FALSE(seen[i].started.empty());
        EXPECT_EQ(seen[i].started[0].style, 3) << "a slide";
        EXPECT_EQ(seen[i].started[0].status, cases[i].status);
        EXPECT_FALSE(seen[i].started[0].from_right);
    }
}

}  // namespace
