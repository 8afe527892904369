// The create game screen driven through its dialog events: a map chosen from the list with its information
// loaded after its delay, the game type and its sub-types, the opponent rows and races of the single-player
// form, the refusals as popups over a screen that stays, folders entered by OK and the folder and map
// remembered for the next opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/game/game_setup.h"
#include "engine/menus/gluCreat.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/gluPopup.h"
#include "engine/menus/glue.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_slots.h"
#include "engine/shell/wndproc.h"
#include "port/base/port_registry.h"
#include "tests/engine/menus/map_stage.h"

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
