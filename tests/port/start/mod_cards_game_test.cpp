// The demo mod's command cards in a game of the program's own process, on the demo install with the
// fixture's mods folder: the local player's Velkar hall shows the mod's button beside its classic ones, a
// click on it trains the mod's warden, and the replay of that game trains it again; the hall's worker button
// has the mod's hotkey; the program, started with the mod, plays that replay to the same hashes; a game
// without the mod has the classic card again. The mod's animation script is
// compiled behind the program with the same load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/statbtn.h"
#include "engine/console/status.h"
#include "engine/game/game_loop.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/mod_data.h"
#include "engine/sprites/iscript.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_replay_verdict.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mods_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

constexpr uint32_t kFrames     = 1600;
constexpr uint32_t kOrderFrame = 8;
constexpr uint16_t kVelkarHall = 106;
constexpr uint16_t kWorker     = 7;
constexpr uint16_t kWarden     = 256;

// The frames played on after the warden is out.
constexpr uint32_t kFramesAfterTraining = 24;

using test_support::NoDisplay;

// The button of a set that makes (or does) `value`; null for none.
const CommandButton* find_button(uint16_t set_number, uint16_t value) {
    const ButtonSet* set = button_set(set_number);
    for (uint32_t i = 0; set != nullptr && i < (set->count & 0xFFFF); ++i) {
        if (set->buttons[i].action_value == value && set->buttons[i].action != nullptr) {
            return &set->buttons[i];
        }
    }
    return nullptr;
}

std::string text_of(uint16_t id) {
    const char* text = stat_txt_string(id);
    return text != nullptr ? text : "(none)";
}

// What the local player's game saw of the hall's card and the warden.
struct Seen {
    bool        mining     = false;
    uint32_t    pressed_at = 0;  // 0: never
    uint32_t    trained_at = 0;  // the first frame the player has a warden; 0: never
    std::string warden_text, warden_disabled, worker_text, classic_worker_text;
};

class ModCardsGame : public ::testing::Test {
protected:
    void SetUp() override {
        reset_mod_tables();
        mod_rules_on = 0;
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }
    void TearDown() override {
        // The next test starts as a run that never loaded a mod, and its scripts never logged a line.
        mods_.use("");
        load_mod_data();
        reset_mod_tables();
        mod_rules_on = 0;
        set_mod_requirement_lists(false);
        scripts_close_states();
        scripts_on        = 0;
        scripts_log_state = log_before_;
    }

    void load(const std::string& id) {
        mods_.use(id);
        load_mod_data();
    }

    // The local player's melee game as Velkar against one computer: its workers mine from the order frame,
    // and once the player can pay for a warden the hall is selected and its card's button clicked.
    DemoGameResult play(Seen* seen) {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = "velkar";
        options.seed            = 5;
        options.frame_cap       = kFrames;
        options.hash_frames     = true;
        options.after_frame     = [seen](uint32_t frame) {
            const int me = local_player_slot;
            if (seen->trained_at == 0 && demo_placement::own_unit(me, kWarden) != nullptr) {
                seen->trained_at = frame;
            }
            // Once the warden is out the game has shown all it is played for: it ends a few frames on, as
            // the player leaving it, and its replay is as long.
            if (seen->trained_at != 0 && frame >= seen->trained_at + kFramesAfterTraining) {
                stop_game_loop(4);  // to the menus
                return;
            }
            CUnit* hall = demo_placement::own_unit(me, kVelkarHall);
            if (hall == nullptr) {
                return;
            }
            if (frame == kOrderFrame) {
                std::vector<CUnit*> workers = demo_placement::own_workers(me);
                const CUnit*        field =
                    workers.empty() ? nullptr : demo_placement::nearest_field(workers.front());
                seen->mining =
                    field != nullptr &&
                    send_selection_change(static_cast<int>(workers.size()), workers.data()) &&
                    send_cmd_right_click(field->position_x, field->position_y, field, kNoUnitType, false);
                return;
            }
            if (frame < kOrderFrame || seen->pressed_at != 0 ||
                *player_minerals_entry(player_minerals, me) < units_dat.minerals[kWarden]) {
                return;
            }
            // As the player's click on the hall and then on the card's button.
            select_units(1, &hall, false, true);
            console_update_selection();
            const CommandButton* warden = find_button(hall->button_set, kWarden);
            const CommandButton* worker = find_button(hall->button_set, kWorker);
            if (warden == nullptr || worker == nullptr ||
                warden->condition(warden->condition_value, static_cast<uint8_t>(me), hall) == 0) {
                return;
            }
            seen->warden_text         = text_of(warden->enabled_text);
            seen->warden_disabled     = text_of(warden->disabled_text);
            seen->worker_text         = text_of(worker->enabled_text);
            seen->classic_worker_text = text_of(592);
            warden->action(warden->action_value, 0);
            seen->pressed_at = frame;
        };
        return play_demo_game(options);
    }

    ScriptsLog                      log_before_ = scripts_log_state;
    NoDisplay                       no_display_;
    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    std::string                     install_ = tmp_ / "install";
    DemoInstallSession              session_;
};

TEST_F(ModCardsGame, TheHallsCardTrainsTheModsWardenAndItsReplayTrainsItAgain) {
    const uint32_t classic_program = iscript_program_length();
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    // The mod's animation script compiled behind the program and took the first of the mods' script ids.
    ASSERT_EQ(mod_tables().script_ids.count("DemoBeacon"), 1u);
    EXPECT_EQ(mod_tables().script_ids.at("DemoBeacon"), kFirstModScriptId);
    EXPECT_GT(iscript_program_length(), classic_program);

    Seen                 seen;
    const DemoGameResult game = play(&seen);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(seen.mining);
    ASSERT_NE(seen.pressed_at, 0u) << "the hall's card shows the warden's button, and it can be used";
    EXPECT_EQ(seen.warden_text,
              "W\x01Train \x03W\x01"
              "arden");
    EXPECT_EQ(seen.warden_disabled, "Wardens answer to a Velkar hall");
    ASSERT_GE(seen.classic_worker_text.size(), 2u);
    EXPECT_EQ(seen.worker_text, "Q" + seen.classic_worker_text.substr(1));
    ASSERT_NE(seen.trained_at, 0u) << "the click trained a warden";
    EXPECT_GT(seen.trained_at, seen.pressed_at);

    // The replay holds the click's order: played back, the player has its warden from the same frame.
    uint32_t             replayed_at = 0;
    const DemoGameResult replayed    = play_demo_replay(
           settings_.folder() + "maps/replays/LastReplay.rep", true, [&replayed_at](uint32_t frame) {
            if (replayed_at == 0) {
                for (int slot = 0; slot < 8; ++slot) {
                    if (demo_placement::own_unit(slot, kWarden)) {
                        replayed_at = frame;
                    }
                }
            }
        });
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, game.hashes);
    EXPECT_EQ(replayed_at, seen.trained_at);

    // The program itself plays that replay with the mod, frame for frame the game that trained the warden,
    // on the same install with the menus' files the program's screens need beside it.
    const std::string data    = tmp_ / "program/";
    const std::string program = tmp_ / "program-install";
    std::string       error;
    ASSERT_TRUE(fixture::write_mods_folder(data + "mods", &error)) << error;
    ASSERT_EQ(
        std::system(
            (std::string(VANTRELL_FIXTURE_TOOL) + " classic-numbered '" + program + "' > /dev/null").c_str()),
        0);
    const std::string output = tmp_ / "program.out";
    const std::string hashes = tmp_ / "program.hashes";
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_GAME VANTRELL_WINDOW=hidden '" +
        std::string(VANTRELL_PROGRAM) + "' --data '" + data + "' --install classic --install-folder '" +
        program + "/' --mod demo-mod --replay '" + settings_.folder() +
        "maps/replays/LastReplay.rep' --state-hashes '" + hashes + "' > '" + output + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(output, bytes, nullptr));
    const std::string out(bytes.begin(), bytes.end());
    EXPECT_TRUE(
        std::regex_search(out, std::regex("replay check: ([1-9][0-9]*) of \\1 frames' state hashes equal\n")))
        << out;
    ASSERT_TRUE(plat::read_file(hashes, bytes, nullptr));
    std::vector<uint64_t> program_hashes;
    ASSERT_TRUE(parse_state_hashes(std::string(bytes.begin(), bytes.end()), &program_hashes));
    EXPECT_EQ(program_hashes, game.hashes);

    // Without the mod the hall's card is the classic one: no warden's button, the worker's classic words.
    load("");
    Seen                 plain;
    const DemoGameResult classic = play(&plain);
    ASSERT_TRUE(classic.ready) << classic.error;
    EXPECT_EQ(plain.pressed_at, 0u);
    EXPECT_EQ(find_button(kVelkarHall, kWarden), nullptr);
    const CommandButton* worker = find_button(kVelkarHall, kWorker);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->enabled_text, 592);
    EXPECT_EQ(iscript_program_length(), classic_program);
}

}  // namespace

// A mod whose card names a row it does not have does not load: the log says which card and why, no card of
// it stays behind, and the next game's hall has the classic card.
TEST_F(ModCardsGame, AModWithABadCardDoesNotLoadAndItsGameKeepsTheClassicCard) {
    const std::string folder =
        mods_.add("bad-cards", R"({"id": "bad-cards", "name": "Bad Cards", "data": "./"})");
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "types.json", R"({
  "units": {"stray": {"base": 0}},
  "cards": {"velkar_text_107": [{"position": 3, "train": "stray"}, {"position": 4, "train": "missing"}]}
})",
                                        &error))
        << error;
    rescan_mods();
    load("bad-cards");
    EXPECT_EQ(active_mod_id(), "");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(settings_.folder() + "vantrell_mods.log", bytes, nullptr));
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("mods: cards velkar_text_107.train names no units missing\n"), std::string::npos)
        << log;
    EXPECT_NE(
        log.find("mods: bad-cards's data does not load: cards velkar_text_107: a button trains one of the "
                 "mod's units, casts one of its orders, or researches or upgrades one of its techs or "
                 "upgrades\n"),
        std::string::npos)
        << log;
    EXPECT_TRUE(mod_tables().cards.cards.empty());
    EXPECT_TRUE(mod_tables().strings.empty());

    Seen                 seen;
    const DemoGameResult game = play(&seen);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(seen.pressed_at, 0u);
    const ButtonSet* hall = button_set(kVelkarHall);
    ASSERT_NE(hall, nullptr);
    for (uint32_t i = 0; i < (hall->count & 0xFFFF); ++i) {
        EXPECT_LT(hall->buttons[i].enabled_text, 0xF000) << "no mod text on the classic card";
        EXPECT_NE(hall->buttons[i].action_value, 256);
    }
}
