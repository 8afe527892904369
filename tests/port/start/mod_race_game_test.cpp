// A mod race in a whole game, on the demo install with the fixture's demo mod: the player who starts a melee
// game as the mod's Marshfolk gets the race's start units in place of its base's, goes without the race's
// left-out unit and alone of the players may make the race's own runner, whose console card is that of the
// soldier it is built on; a computer of a mod race trains, researches and upgrades the rows its race's "ai"
// map gives for those its scripts name; the built-in names the race's data uses are the install's own, once
// each; and the game's replay gives the slot its race again, frame for frame.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/ai/AiScript.h"
#include "engine/ai/AiScriptOpcodes.h"
#include "engine/base/local_player.h"
#include "engine/console/statbtn.h"
#include "engine/console/status.h"
#include "engine/game/game_loop.h"
#include "engine/net/net_slots.h"
#include "engine/shell/mod_data.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/mods/ModRaces.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modnames.h"
#include "port/data/port_modraces.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

constexpr uint32_t kFrames  = 240;
constexpr int      kHall    = 106;
constexpr int      kWorker  = 7;
constexpr int      kLeftOut = 8;
constexpr int      kRunner  = 257;  // the demo mod's second new unit, after its warden
constexpr int      kSoldier = 0;    // the runner's base

using Counts = std::map<int, int>;

// The units of a slot by type, as the game's first frame has them.
Counts units_of(int slot) {
    Counts counts;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == slot && !unit_is_dead(u)) {
            ++counts[u->unit_type];
        }
    }
    return counts;
}

const CUnit* hall_of(int slot) {
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == slot && u->unit_type == kHall) {
            return u;
        }
    }
    return nullptr;
}

// What the local player starts with and may do, seen on the first frame.
struct Start {
    Counts units;
    int    race                     = -1;
    bool   may_make_runner          = false;
    bool   computer_may_make_runner = true;
    bool   left_out_available       = true;
    int    console                  = -1;
    // The buttons of the runner's card, and whether they are those of the soldier it is built on.
    uint32_t runner_buttons          = 0;
    bool     runner_card_is_soldiers = false;
};

// Whether two cards hold the same buttons in the same places.
bool same_card(const ButtonSet* a, const ButtonSet* b) {
    if (a == nullptr || b == nullptr || (a->count & 0xFFFF) != (b->count & 0xFFFF)) {
        return false;
    }
    for (uint32_t i = 0; i < (a->count & 0xFFFF); ++i) {
        const CommandButton &x = a->buttons[i], &y = b->buttons[i];
        if (x.position != y.position || x.icon != y.icon || x.action != y.action ||
            x.action_value != y.action_value || x.condition != y.condition) {
            return false;
        }
    }
    return true;
}

class ModRaceGame : public test_support::ModGameStage {
protected:
    DemoGameResult play(const std::string& race, Start* start) {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = race;
        options.seed            = 5;
        options.frame_cap       = kFrames;
        options.hash_frames     = true;
        options.after_frame     = [start](uint32_t frame) {
            if (frame != 1) {
                return;
            }
            const int me              = local_player_slot;
            start->units              = units_of(me);
            start->race               = player_mod_race(me);
            const CUnit* hall         = hall_of(me);
            start->may_make_runner    = hall != nullptr && can_make_unit_type(kRunner, me, hall) == 1;
            start->left_out_available = unit_type_available(kLeftOut, me);
            start->console            = console_race();
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->owner == me && u->unit_type == kRunner) {
                    const ButtonSet* card          = button_set(u->button_set);
                    start->runner_buttons          = card != nullptr ? card->count & 0xFFFF : 0;
                    start->runner_card_is_soldiers = same_card(card, button_set(kSoldier));
                    break;
                }
            }
            for (int slot = 0; slot < 8; ++slot) {
                if (slot != me && player_slots[slot].type == kSlotComputerGame) {
                    start->computer_may_make_runner = race_may_make_unit(kRunner, slot);
                }
            }
        };
        return play_demo_game(options);
    }
};

TEST_F(ModRaceGame, AMeleePlayerOfTheModsRaceStartsWithItsUnitsAndItsReplayAgrees) {
    mods_.use("demo-mod");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    ASSERT_EQ(mod_race_count(), 2) << "the Marshfolk and the Tidewright";

    Start      classic;
    const auto velkar = play("velkar", &classic);
    ASSERT_TRUE(velkar.ready) << velkar.error;
    EXPECT_EQ(classic.race, 0);
    EXPECT_EQ(classic.units, (Counts{{kHall, 1}, {kWorker, 4}}));
    EXPECT_FALSE(classic.may_make_runner) << "the runner is the Marshfolk's own";
    EXPECT_TRUE(classic.left_out_available);
    EXPECT_EQ(classic.console, 1) << "the Velkar console";

    Start      marsh;
    const auto game = play("marshfolk", &marsh);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(marsh.race, find_mod_race("marshfolk"));
    EXPECT_EQ(marsh.units, (Counts{{kHall, 1}, {kWorker, 3}, {kRunner, 2}}));
    EXPECT_TRUE(marsh.may_make_runner);
    EXPECT_EQ(marsh.console, 2) << "the race's console look is the Aurelic's";
    EXPECT_FALSE(marsh.left_out_available) << "the race goes without it";
    EXPECT_FALSE(marsh.computer_may_make_runner);
    // The runner has no cards of its own: the console shows it the card of the soldier it is built on.
    EXPECT_GT(marsh.runner_buttons, 0u);
    EXPECT_TRUE(marsh.runner_card_is_soldiers);
    EXPECT_NE(game.hashes, velkar.hashes);
    EXPECT_EQ(unit_type_name(kRunner), "Fen Runner") << "the mod's name of its type";

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, game.hashes) << "the replay gives the slot its race again";
}

// A computer of a race whose "ai" map gives its own worker for the Velkar one: where the computer's town asks
// for workers it trains the race's own, and no Velkar worker past those it started with.
TEST_F(ModRaceGame, AComputerOfAModRaceTrainsTheUnitItsAiMapGivesForTheOneItWouldTrain) {
    const std::string folder = mods_.add("hands", R"({"id": "hands", "name": "Hands", "data": "data"})");
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder + "data/", &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json", R"({
  "units": {"marsh_hand": {"base": 7, "name": "Marsh Hand", "requires": [{"at": 106}]}},
  "races": {"hands": {"name": "Hands", "base": "velkar", "units": ["marsh_hand"],
                      "ai": {"velkar_text_8": "marsh_hand"}}}
})",
                                        &error))
        << error;
    mods_.use("hands");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "hands") << mod_error_text();
    constexpr int      kHand    = 256;
    constexpr uint32_t kCap     = 3000;
    int                computer = -1, hands = 0, workers = 0;
    uint32_t           trained_at = 0;
    DemoGameOptions    options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.race            = "velkar";
    options.computer_race   = "hands";
    options.seed            = 5;
    options.frame_cap       = kCap;
    options.after_frame     = [&](uint32_t frame) {
        if (computer < 0) {
            for (int slot = 0; slot < 8; ++slot) {
                if (slot != local_player_slot && player_slots[slot].type == kSlotComputerGame) {
                    computer = slot;
                }
            }
        }
        const Counts units = units_of(computer);
        hands              = units.count(kHand) != 0 ? units.at(kHand) : 0;
        workers            = units.count(kWorker) != 0 ? units.at(kWorker) : 0;
        // One trained worker of either kind is enough.
        if (trained_at == 0 && (hands > 0 || workers > 4)) {
            trained_at = frame;
            stop_game_loop(4);
        }
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_GE(computer, 0);
    EXPECT_EQ(player_mod_race(computer), find_mod_race("hands"));
    ASSERT_NE(trained_at, 0u) << "the computer trained no worker in " << kCap << " frames";
    EXPECT_EQ(hands, 1) << "at frame " << trained_at;
    EXPECT_EQ(workers, 4) << "at frame " << trained_at;
}

// The computer's script operands of a player of a mod race: a type the script names for its player is the
// race's own where its "ai" map gives one (a type taken as given stays), and so are its techs and upgrades;
// another player's stay the classic ones.
TEST_F(ModRaceGame, AComputersScriptOperandsAreItsRacesOwnUnitsTechsAndUpgrades) {
    // A classic tech and upgrade whose names no unit and (for the upgrade) no tech has: the map's member says
    // its kind by its name.
    const auto only_in = [](const char* list, int limit, std::vector<const char*> others) {
        for (int id = 0; id < limit; ++id) {
            const char* name = builtin_type_name_by_id(list, id);
            bool        own  = name != nullptr;
            for (const char* other : others) {
                own = own && builtin_type_id_by_name(other, name) < 0;
            }
            if (own) {
                return id;
            }
        }
        return -1;
    };
    const int tech_id    = only_in("techs", 44, {"units"});
    const int upgrade_id = only_in("upgrades", 61, {"units", "techs"});
    ASSERT_GE(tech_id, 0);
    ASSERT_GE(upgrade_id, 0);
    const std::string worker = builtin_type_name_by_id("units", kWorker);
    const std::string tech   = builtin_type_name_by_id("techs", tech_id);
    const std::string plate  = builtin_type_name_by_id("upgrades", upgrade_id);
    const std::string folder = mods_.add("ops", R"({"id": "ops", "name": "Ops", "data": "data"})");
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder + "data/", &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json",
                                        R"({
  "units": {"marsh_hand": {"base": 7, "requires": [{"at": 106}]}},
  "techs": {"marsh_lore": {"base": 0}},
  "upgrades": {"marsh_plate": {"base": 0}},
  "races": {"ops": {"name": "Ops", "base": "velkar", "units": ["marsh_hand"],
                    "ai": {")" + worker + R"(": "marsh_hand", ")" +
                                            tech + R"(": "marsh_lore", ")" + plate +
                                            R"(": "marsh_plate"}}}
})",
                                        &error))
        << error;
    mods_.use("ops");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "ops") << mod_error_text();
    // A game puts the mod's rows in force; the slot's race is given after it.
    DemoGameOptions options;
    options.map       = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.frame_cap = 2;
    ASSERT_TRUE(play_demo_game(options).ready);
    set_slot_mod_race(2, find_mod_race("ops"));
    AiScriptThread thread{};
    AiOpcodeCall   call{&thread, 0, 0, {}, nullptr};
    const int      other_tech = tech_id == 0 ? 1 : 0;
    const struct {
        uint32_t player;
        int      unit, unit_as_given, tech, other_tech, upgrade;
    } cases[] = {
        {2, type_id_by_name("units", "marsh_hand"), kWorker, type_id_by_name("techs", "marsh_lore"),
         other_tech, type_id_by_name("upgrades", "marsh_plate")},
        {3, kWorker, kWorker, tech_id, other_tech, upgrade_id},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        thread.player = c.player;
        uint16_t got  = 0;
        ASSERT_TRUE(ai_script_unit_type(call, kWorker, true, &got));
        EXPECT_EQ(got, c.unit);
        ASSERT_TRUE(ai_script_unit_type(call, kWorker, false, &got));
        EXPECT_EQ(got, c.unit_as_given);
        ASSERT_TRUE(ai_script_tech(call, static_cast<uint32_t>(tech_id), &got));
        EXPECT_EQ(got, c.tech);
        ASSERT_TRUE(ai_script_tech(call, static_cast<uint32_t>(other_tech), &got));
        EXPECT_EQ(got, c.other_tech);
        ASSERT_TRUE(ai_script_upgrade(call, static_cast<uint32_t>(upgrade_id), &got));
        EXPECT_EQ(got, c.upgrade);
        EXPECT_FALSE(ai_script_tech(call, 44, &got)) << "a script names classic techs only";
    }
}

TEST_F(ModRaceGame, TheInstallsBuiltInNamesAreOnceEachAndTheSameOnEveryMaking) {
    std::vector<std::vector<PortBuiltinName>> first;
    for (int t = 0; t < kModTableCount; ++t) {
        const std::vector<PortBuiltinName>& list = builtin_names(t);
        ASSERT_GE(list.size(), static_cast<size_t>(mod_table_info(t).classic_rows)) << mod_table_info(t).name;
        std::set<std::string> names;
        for (const PortBuiltinName& entry : list) {
            EXPECT_TRUE(names.insert(entry.name).second) << mod_table_info(t).name << " " << entry.name;
        }
        first.push_back(list);
    }
    // The demo mod's race names the Velkar soldier by its built-in name.
    EXPECT_EQ(type_id_by_name("units", "velkar_text_1"), 0);
    reset_builtin_names();
    for (int t = 0; t < kModTableCount; ++t) {
        const std::vector<PortBuiltinName>& again = builtin_names(t);
        ASSERT_EQ(again.size(), first[t].size());
        for (size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].name, first[t][i].name) << mod_table_info(t).name << " " << i;
        }
    }
}

}  // namespace
