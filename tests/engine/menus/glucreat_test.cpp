// The create game screen driven through its dialog events: a map chosen from the list with its information
// loaded after its delay, the game type and its sub-types, the opponent rows and races of the single-player
// form, the refusals as popups over a screen that stays, folders entered by OK and the folder and map
// remembered for the next opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/Teams.h"
#include "engine/game/game_setup.h"
#include "engine/menus/gluCreat.h"
#include "engine/menus/gluLogin.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/gluPopup.h"
#include "engine/menus/gluScore.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_slots.h"
#include "engine/shell/wndproc.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/world/map_state.h"
#include "port/base/port_registry.h"
#include "tests/engine/menus/map_stage.h"
#include "tests/support/fight_game.h"

namespace {

using namespace glue_stage;

std::vector<std::string> items(int id) {
    std::vector<std::string> out;
    DialogControl*           list = find(id);
    for (int i = 0; list != nullptr && i < list_box_get_count(list); ++i) {
        out.emplace_back(list_box_get_item_text(list, i));
    }
    return out;
}

std::string selected_text(int id) {
    DialogControl* list = find(id);
    const int      sel  = list != nullptr ? list_box_get_selection(list) : kNoItem;
    return sel == kNoItem ? std::string("(none)") : std::string(list_box_get_item_text(list, sel));
}

std::string text_of(int id) {
    DialogControl* c = find(id);
    return c != nullptr && c->text != nullptr ? std::string(c->text) : std::string();
}

bool visible(int id) {
    DialogControl* c = find(id);
    return c != nullptr && (c->flags & kCtrlVisible) != 0;
}

bool enabled(int id) {
    DialogControl* c = find(id);
    return c != nullptr && (c->flags & kCtrlDisabled) == 0;
}

// Selects the item of this text in list id, as a click on it would.
void choose(int id, const std::string& text) {
    const std::vector<std::string> all = items(id);
    const auto                     at  = std::find(all.begin(), all.end(), text);
    ASSERT_NE(at, all.end()) << text << " is not in list " << id;
    list_box_select(find(id), static_cast<int>(at - all.begin()));
}

// A step that waits until the chosen map's information has been read (after its 100 ms).
Step info_loaded() {
    return [](DialogControl*) {
        const MapListEntry* e = map_list_selected();
        return e != nullptr && e->loaded && !map_info_load_pending();
    };
}

Step choose_map(const std::string& name) {
    return [name](DialogControl*) {
        choose(kCreateMapList, name);
        return true;
    };
}

std::string popup_text() {
    DialogControl* popup = glue_current_popup();
    DialogControl* text  = popup != nullptr ? dialog_find_control(popup, 2) : nullptr;
    return text != nullptr && text->text != nullptr ? std::string(text->text) : std::string("(no popup)");
}

std::string stored(const char* name, PortSettings& store) {
    char text[128] = {};
    kovel_reg_load_string(store, "Dunmarrow", name, 0, text, sizeof text);
    return text;
}

class CreateGame : public MapStage {
protected:
    void SetUp() override {
        MapStage::SetUp();
        dialog_idle_hook = &glue_idle_check_return;
        std::memcpy(saved_races_, chosen_races, sizeof saved_races_);
        saved_setup_ = multiplayer_setup;
        create_game_forget();
        load_templates();
        load_network_texts();
        maps_ = data_.path() + "/maps";
    }
    void TearDown() override {
        create_game_forget();
        set_custom_single_game(false);
        std::memcpy(chosen_races, saved_races_, sizeof saved_races_);
        multiplayer_setup = saved_setup_;
        replay_playing    = false;
        free_network_texts();
        MapStage::TearDown();
    }
    // One run of the screen in the single-player form.
    void run(int screen = 11) {
        glue_screen = screen;
        glue_create_game(screen == 12 ? kCreateModeReplays : kCreateModeMaps);
    }

    std::string maps_;
    uint8_t     saved_races_[8] = {};
    uint8_t     saved_setup_    = 0;
};

TEST_F(CreateGame, AMeleeGameStartsWithTheChosenOpponentsAndRaces) {
    put_map(maps_, "Four.kxm");
    put_map(maps_, "Alder.kxm", {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    script = {
        on_screen(11, kCreateMapList),
        info_loaded(),
        check([] {
            EXPECT_EQ(items(kCreateMapList), (std::vector<std::string>{"[replays]", "Alder.kxm", "Four.kxm"}))
                << "the replays folder is made at the first opening";
            EXPECT_EQ(text_of(kCreateFolderLabel), "maps");
            // Single player offers the types that start computers, not the league or the expansion's.
            EXPECT_EQ(items(kCreateTypeList),
                      (std::vector<std::string>{"Melee", "One on One", "Use Map Settings", "Teams", "Added",
                                                "Split"}));
            EXPECT_EQ(selected_text(kCreateTypeList), "Split") << "the last melee type";
            EXPECT_EQ(text_of(7), "Map Alder.kxm");
            EXPECT_EQ(create_game_state().speed, kDefaultGameSpeed);
        }),
        check([] { choose(kCreateTypeList, "Melee"); }),
        choose_map("Four.kxm"),
        info_loaded(),
        check([] {
            EXPECT_EQ(text_of(7), "Map Four.kxm");
            EXPECT_EQ(create_game_state().player_count, 4);
            // Four players: three opponent rows, each a computer of a random race.
            for (int id = kCreateFirstOpponent; id <= kCreateLastOpponent; ++id) {
                const bool row = id < kCreateFirstOpponent + 3;
                EXPECT_EQ(visible(id), row) << id;
                EXPECT_EQ(visible(id + kCreateRaceOffset), row) << id;
                if (row) {
                    EXPECT_TRUE(enabled(id));
                    EXPECT_EQ(selected_text(id), fixture::glue_text(132));
                    EXPECT_EQ(selected_text(id + kCreateRaceOffset), "network text 10");
                }
            }
            EXPECT_TRUE(visible(kCreateOwnRace));
            EXPECT_TRUE(visible(kCreateOwnName));
            EXPECT_EQ(text_of(kCreateOwnName), "Wren");
            // The second row is closed, the first plays Velkar, the player Aurelic.
            choose(kCreateFirstOpponent + 1, fixture::glue_text(134));
            EXPECT_FALSE(visible(kCreateFirstOpponent + 1 + kCreateRaceOffset));
            choose(kCreateFirstOpponent + kCreateRaceOffset, "network text 8");
            choose(kCreateOwnRace, "network text 9");
            control_send_user_event(find(kCreateSpeedSlider), kUserSetValue, 5);
            EXPECT_EQ(create_game_state().speed, 5);
        }),
        press(kCreateGameOk),
    };
    run();
    EXPECT_EQ(program_state, 1) << "a melee game starts at once";
    EXPECT_EQ(std::vector<int>(chosen_races, chosen_races + 8),
              (std::vector<int>{kRaceAurelic, kRaceVelkar, kRaceRandom, 7, 7, 7, 7, 7}));
    EXPECT_EQ(multiplayer_setup, 1);
    EXPECT_EQ(game_settings.game_type, 2);
    EXPECT_EQ(game_settings.speed, 5);
    EXPECT_STREQ(create_game_remembered_folder(), "maps");
    EXPECT_STREQ(create_game_remembered_map(), "Four.kxm");
    // The choices are stored for the next opening by their texts.
    EXPECT_EQ(stored(kCustomTypeValue, *store_), "Melee");
    EXPECT_EQ(stored(kGameSpeedValue, *store_), fixture::glue_text(90));
    leave_network_game(0);
}

TEST_F(CreateGame, RefusalsShowTheirPopupAndTheScreenStays) {
    put_map(maps_, "Four.kxm");
    put_map(maps_, "Lone.kxm", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    put_map(maps_, "Humans.kxm", {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    put_map(maps_, "Machines.kxm", {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    put_map(maps_, "Ice.kxm", {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 2);
    put_file(maps_ + "/Broken.kxm", "not a map archive");
    const struct {
        const char* map;
        const char* type;
        bool        close_rows;
        int         text;
    } cases[] = {
        {"Four.kxm", "Melee", true, 57},   // every opponent row closed
        {"Lone.kxm", "Melee", false, 57},  // a map of one player
        {"Humans.kxm", "Use Map Settings", false, 57},
        {"Machines.kxm", "Use Map Settings", false, 58},
        {"Ice.kxm", "Melee", false, 59},
        {"Broken.kxm", "Melee", false, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        const std::string map = c.map, type = c.type;
        const bool        close_rows = c.close_rows;
        std::string       shown;
        script = {
            on_screen(11, kCreateMapList),
            check([type] { choose(kCreateTypeList, type); }),
            choose_map(map),
            info_loaded(),
            check([close_rows] {
                for (int id = kCreateFirstOpponent; close_rows && id <= kCreateLastOpponent; ++id) {
                    if (visible(id)) {
                        choose(id, fixture::glue_text(134));
                    }
                }
            }),
            press(kCreateGameOk),
            in_popup(1),
            check([&shown] { shown = popup_text(); }),
            press(1),
            on_screen(11, kCreateMapList),
            check([map] { EXPECT_EQ(selected_text(kCreateMapList), map) << "the screen stays as it was"; }),
            press(kCreateGameCancel),
        };
        script_at = 0;
        run();
        EXPECT_EQ(shown, fixture::glue_text(c.text));
        EXPECT_EQ(glue_screen, 6) << "Cancel goes back to the campaign choice";
        EXPECT_NE(program_state, 1);
    }
}

TEST_F(CreateGame, FoldersAreEnteredByOkAndTheLastStartedMapIsRemembered) {
    expansion_mode = 1;
    put_map(maps_ + "/AshenRim", "Ridge.kxm");
    put_map(maps_ + "/AshenRim/Sub", "Deep.kxm");
    script = {
        on_screen(11, kCreateMapList),
        check([] {
            EXPECT_EQ(text_of(kCreateFolderLabel), "AshenRim") << "the expansion opens its own folder first";
            EXPECT_EQ(items(kCreateMapList),
                      (std::vector<std::string>{map_list_parent_name(), "[Sub]", "Ridge.kxm"}));
            EXPECT_EQ(selected_text(kCreateMapList), "Ridge.kxm");
        }),
        check([] { choose(kCreateMapList, map_list_parent_name()); }),
        press(kCreateGameOk),
        check([] {
            EXPECT_EQ(text_of(kCreateFolderLabel), "maps");
            EXPECT_EQ(items(kCreateMapList), (std::vector<std::string>{"[AshenRim]", "[replays]"}))
                << "the root has no parent entry";
        }),
        choose_map("[AshenRim]"),
        press(kCreateGameOk),
        choose_map("[Sub]"),
        press(kCreateGameOk),
        check([] {
            EXPECT_EQ(glue_screen, 11);
            EXPECT_EQ(text_of(kCreateFolderLabel), "Sub");
            EXPECT_EQ(items(kCreateMapList), (std::vector<std::string>{map_list_parent_name(), "Deep.kxm"}));
            choose(kCreateTypeList, "Melee");
        }),
        choose_map("Deep.kxm"),
        info_loaded(),
        press(kCreateGameOk),
    };
    run();
    EXPECT_EQ(program_state, 1);
    leave_network_game(0);
    program_state = 4;
    EXPECT_STREQ(create_game_remembered_folder(), "maps\\AshenRim\\Sub");
    script    = {on_screen(11, kCreateMapList), check([] {
                  EXPECT_EQ(text_of(kCreateFolderLabel), "Sub");
                  EXPECT_EQ(selected_text(kCreateMapList), "Deep.kxm");
                  EXPECT_EQ(selected_text(kCreateTypeList), "Melee") << "the stored type";
              }),
                 press(kCreateGameCancel)};
    script_at = 0;
    run();
    EXPECT_EQ(glue_screen, 22) << "Cancel goes back to the expansion's campaign choice";
}

// The folder the screen would open first (the expansion's own, or one remembered from an earlier game) is
// not there: the maps folder opens instead of an empty list, and its maps can be chosen.
TEST_F(CreateGame, AFolderThatIsNotThereOpensTheMapsFolder) {
    put_map(maps_, "Four.kxm");
    put_map(maps_ + "/Gone", "Old.kxm");
    const struct {
        const char* what;
        int         expansion;
        bool        remember_gone;
    } cases[] = {
        {"the expansion without its maps folder", 1, false},
        {"a remembered folder since removed", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        create_game_forget();
        expansion_mode = c.expansion;
        if (c.remember_gone) {
            // A game started from the folder remembers it; then the folder goes.
            script    = {on_screen(11, kCreateMapList), choose_map("[Gone]"),
                         press(kCreateGameOk),          check([] { choose(kCreateTypeList, "Melee"); }),
                         choose_map("Old.kxm"),         info_loaded(),
                         press(kCreateGameOk)};
            script_at = 0;
            run();
            ASSERT_STREQ(create_game_remembered_folder(), "maps\\Gone");
            leave_network_game(0);
            program_state = 4;
            ASSERT_TRUE(plat::remove_file(maps_ + "/Gone/Old.kxm"));
            ASSERT_TRUE(plat::remove_directory(maps_ + "/Gone"));
        }
        script = {
            on_screen(11, kCreateMapList),
            check([] {
                EXPECT_EQ(text_of(kCreateFolderLabel), "maps");
                const std::vector<std::string> shown = items(kCreateMapList);
                EXPECT_NE(std::find(shown.begin(), shown.end(), "Four.kxm"), shown.end())
                    << "the maps folder's map is listed";
            }),
            choose_map("Four.kxm"),
            press(kCreateGameCancel),
        };
        script_at = 0;
        run();
        EXPECT_STREQ(create_game_remembered_folder(), "maps");
    }
    expansion_mode = 0;
}

TEST_F(CreateGame, TheTwoTeamSplitOffersSubValuesBelowThePlayerCount) {
    put_map(maps_, "Four.kxm");
    put_map(maps_, "Pair.kxm", {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    put_map(maps_, "Lone.kxm", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    const struct {
        const char*      map;
        std::vector<int> values;
        int              chosen;
    } cases[] = {
        {"Four.kxm", {1, 2, 3}, 2},  // the middle item
        {"Pair.kxm", {1}, 1},
        {"Lone.kxm", {}, 1},  // none: the list hides and the sub-value is 1
    };
    std::vector<Step> steps = {on_screen(11, kCreateMapList), check([] {
                                   choose(kCreateTypeList, "Split");
                                   EXPECT_EQ(text_of(14), "Teams:");
                               })};
    for (const auto& c : cases) {
        const std::string      map    = c.map;
        const std::vector<int> values = c.values;
        const int              chosen = c.chosen;
        steps.push_back(choose_map(map));
        steps.push_back(info_loaded());
        steps.push_back(check([map, values, chosen] {
            SCOPED_TRACE(map);
            DialogControl*   list = find(kCreateSubtypeList);
            std::vector<int> listed;
            for (int i = 0; i < list_box_get_count(list); ++i) {
                listed.push_back(static_cast<int>(list_box_get_item_data(list, i)));
            }
            EXPECT_EQ(listed, values);
            EXPECT_EQ(visible(kCreateSubtypeList), !values.empty());
            EXPECT_EQ(create_game_state().sub_value, chosen);
        }));
    }
    steps.push_back(press(kCreateGameCancel));
    script = steps;
    run();
    EXPECT_EQ(glue_screen, 6);
}

TEST_F(CreateGame, AMapSettingsGameGoesToTheReadyRoomOfTheOwnRace) {
    // The map gives the first open slot to Velkar; its computer slot makes the game playable.
    put_map(maps_, "Story.kxm", {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    script = {
        on_screen(11, kCreateMapList),
        check([] { choose(kCreateTypeList, "Use Map Settings"); }),
        choose_map("Story.kxm"),
        info_loaded(),
        check([] {
            EXPECT_TRUE(visible(kCreateFirstOpponent)) << "one row per computer slot of the map";
            EXPECT_FALSE(enabled(kCreateFirstOpponent));
            EXPECT_FALSE(visible(kCreateFirstOpponent + 1));
            EXPECT_FALSE(visible(kCreateFirstOpponent + kCreateRaceOffset));
            EXPECT_TRUE(visible(36)) << "computer slots shown for map settings";
            EXPECT_FALSE(visible(9)) << "the players count is not";
        }),
        press(kCreateGameOk),
    };
    run();
    EXPECT_NE(program_state, 1);
    const int race = player_slots[local_player_slot].race;
    const int room = race == kRaceSkor ? 8 : race == kRaceVelkar ? 7 : 9;
    EXPECT_EQ(glue_screen, room);
    EXPECT_EQ(multiplayer_setup, saved_setup_) << "map settings keep the map's races";
    leave_network_game(0);
}

}  // namespace

namespace {

using namespace glue_stage;

// The create screen over the fight's game data: a custom game chosen by the player's own clicks, played
// by the map's melee rules and followed by the score screen.
class CustomGame : public fight_game::FightGameOn<CreateGame> {
protected:
    void SetUp() override {
        fight_game::FightGameOn<CreateGame>::SetUp();
        // The player plays under a profile of the test's own, as after the login.
        PlayerProfile profile{};
        ASSERT_TRUE(create_player_profile("Wren", &profile));
    }
    // The melee type starts every player with the workers and the main building of its race, and the
    // network texts' row 17 holds the characters no player's name may have (the stage's stand-in text
    // would refuse the player's profile).
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files = CreateGame::extra_files();
        std::array<uint8_t, 32>           melee = fixture::melee_template();
        melee[12]                               = 2;
        // Rows up to 168 hold the computers' names by race and colour, which the game's set-up gives them.
        std::vector<std::string> texts(168);
        for (size_t i = 0; i < texts.size(); ++i) {
            texts[i] = "network text " + std::to_string(i + 1);
        }
        texts[16] = "<>|?*";
        for (fixture::ArchiveFile& f : files) {
            if (f.name == "Templates\\Melee(1).got") {
                f.data = fixture::write_got("Melee", "", melee);
            } else if (f.name == "rez\\network.tbl") {
                f.data = fixture::write_tbl(texts);
            }
        }
        return files;
    }
    void TearDown() override {
        clear_player_outcomes();
        reset_player_counts(team_supply_starts());
        // The melee game's start units would leave later map loads placing only neutral units.
        game_start_units_choice = 0;
        fight_game::FightGameOn<CreateGame>::TearDown();
    }

    // A melee map of three open slots with their start locations in three corners.
    void put_town_map(const std::string& name, const std::vector<int>& towns) {
        fixture::ScenarioPlan plan;
        plan.version = 63;
        plan.width   = 64;
        plan.height  = 64;
        plan.owners  = {6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 7};
        plan.strings = {"Map " + name, "Towns of the test's own."};
        // Starts in three corners of the map, far out of each other's sight.
        const uint16_t starts[3][2] = {{320, 320}, {1700, 320}, {320, 1700}};
        uint32_t       serial       = 1;
        for (const int slot : towns) {
            plan.units.push_back({serial++, starts[slot][0], starts[slot][1],
                                  static_cast<uint16_t>(unit_scene::kStartLocation), 0, 0,
                                  static_cast<uint8_t>(slot)});
        }
        std::string error;
        ASSERT_TRUE(plat::create_directories(maps_));
        ASSERT_TRUE(fixture::write_map_archive(maps_ + "/" + name, fixture::write_scenario(plan), {}, &error))
            << error;
    }
};

// The player's rows on the score screen from the top, by name, with their totals.
std::vector<std::string> score_order() {
    std::vector<std::string> order;
    for (int i = 0; i < 8; ++i) {
        const ScoreRow& row = score_rows()[i];
        if (row.active) {
            order.push_back(std::string(score_player(row.player)->name) + " " + row.texts[0]);
        }
    }
    return order;
}

TEST_F(CustomGame, ACustomGameFromTheCreateScreenEndsInTheScoreScreenSortedByResultAndTotal) {
    // Whatever the computers' slots and totals, the player who won heads the screen, above computers of
    // far higher totals, and the computers follow by total.
    const struct {
        const char*           map;
        const char*           race;             // the player's, as the race list names it
        std::vector<uint32_t> computer_totals;  // by slot after the player's
    } cases[] = {
        {"Lone Town.kxm", "network text 8", {10000, 300}},
        {"Far Town.kxm", "network text 9", {300, 10000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        put_town_map(c.map, {0, 1, 2});
        const std::string map  = c.map;
        const std::string race = c.race;
        script                 = {
                            on_screen(11, kCreateMapList),
                            check([] { choose(kCreateTypeList, "Melee"); }),
                            ::choose_map(map),
                            info_loaded(),
                            check([race] {
                // Two computer rows, and the player's race.
                EXPECT_TRUE(visible(kCreateFirstOpponent));
                EXPECT_TRUE(visible(kCreateFirstOpponent + 1));
                EXPECT_FALSE(visible(kCreateFirstOpponent + 2));
                choose(kCreateOwnRace, race);
            }),
                            press(kCreateGameOk),
        };
        // The menus' loop of the case before took its idle check away as it ended.
        dialog_idle_hook = &glue_idle_check_return;
        script_at        = 0;
        run();
        ASSERT_EQ(program_state, 1) << "OK starts a melee game at once";

        // The computers' towns are gone as the game begins: the melee rule (a side without buildings is
        // beaten) beats both computers and the player wins.
        const fight_game::PlayedGame game = fight_game::play_set_up_game(400, [] {
            std::vector<CUnit*> theirs;
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->owner != local_player_slot && u->owner < 8) {
                    theirs.push_back(u);
                }
            }
            for (CUnit* u : theirs) {
                kill_unit(u);
            }
        });
        ASSERT_EQ(game.outcome, kOutcomeVictory) << "after " << game.frames << " frames";
        EXPECT_GT(game.frames, 0) << "the melee rule decides once the game runs";

        // The figures counted are the test's own, by slot: the player's total is the lowest.
        reset_player_counts(team_supply_starts());
        size_t                   computer = 0;
        std::vector<std::string> computer_names;
        for (int slot = 0; slot < 8; ++slot) {
            *player_minerals_total_entry(player_minerals_total, slot) = 0;
            *player_gas_total_entry(player_gas_total, slot)           = 0;
            const uint8_t type                                        = player_slots[slot].type;
            if (slot == local_player_slot) {
                player_score_rows[kScoreUnitScore][slot] = 20;
            } else if ((type == kSlotComputerGame || type == kSlotComputerOut) &&
                       computer < c.computer_totals.size()) {
                player_score_rows[kScoreUnitScore][slot] = c.computer_totals[computer++];
                computer_names.push_back(player_slots[slot].name);
            }
        }
        EXPECT_EQ(computer, c.computer_totals.size()) << "both computers took part";
        // The game's end answered as its end dialog would: the score screen follows.
        program_state = game.next_state;
        std::vector<std::string> shown;
        script = {
            [](DialogControl*) {
                return glue_screen >= 14 && glue_screen <= 19 && glue_current_dialog != nullptr &&
                       first_open_dialog() == glue_current_dialog;
            },
            [](DialogControl*) {
                for (int i = 0; i < 8; ++i) {
                    const ScoreRow& r = score_rows()[i];
                    if (r.active && r.values[0].shown_scaled != r.values[0].target_scaled) {
                        return false;
                    }
                }
                return true;
            },
            check([&shown] {
                shown = score_order();
                EXPECT_TRUE(enabled(61)) << "a custom game's replay may be saved";
            }),
            press(7),
            // Continue after a custom game leads to the campaign choice, where the test ends the menus.
            [](DialogControl*) {
                if (glue_screen != 6 || glue_current_dialog == nullptr) {
                    return false;
                }
                program_state = 2;
                glue_screen   = kGlueReturnScreen;
                dialog_close(glue_current_dialog);
                return true;
            },
        };
        script_at = 0;
        glue_menu_loop();
        EXPECT_EQ(script_at, script.size());
        // The computers carry the names the set-up gave them by race and colour (rows 29 to 52, or 145 to
        // 168 in the expansion), listed by total under the player's lower one.
        ASSERT_EQ(computer_names.size(), 2u);
        for (const std::string& name : computer_names) {
            EXPECT_EQ(name.rfind("network text ", 0), 0u) << name;
            const int row = std::atoi(name.c_str() + 13);
            EXPECT_TRUE((row >= 29 && row <= 52) || (row >= 145 && row <= 168)) << name;
        }
        const size_t high = c.computer_totals[0] > c.computer_totals[1] ? 0 : 1;
        EXPECT_EQ(shown, (std::vector<std::string>{"Wren 20", computer_names[high] + " 10000",
                                                   computer_names[1 - high] + " 300"}));
        program_state = 4;
        clear_player_outcomes();
        leave_network_game(0);
    }
}

}  // namespace
