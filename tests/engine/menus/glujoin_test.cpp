// The join game screen over a scripted network layer: the games it lists change between refreshes, and the
// screen keeps the chosen game by its id, empties itself when none is left and leaves for the right screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/menus/gluJoin.h"
#include "engine/menus/glue.h"
#include "engine/net/NetTurns.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/netapi.h"
#include "port/base/port_error.h"
#include "tests/engine/menus/glue_stage.h"
#include "tools/fixture/fixture_menus.h"

namespace {

using namespace glue_stage;

struct Advertised {
    uint32_t    id;
    const char* name;
    uint8_t     players;
    uint8_t     places;
    bool        replay;
};
std::vector<Advertised> advertised;
int                     listings = 0;

// The scripted network layer: each listing hands the advertised games over as the provider would.
bool scripted_lister(ListedGameCallback callback, void* user) {
    ++listings;
    forget_listed_games();
    for (const Advertised& a : advertised) {
        GameSettings record{};
        record.map_width  = 96;
        record.map_height = 64;
        record.speed      = 4;
        record.game_type  = 2;
        record.unused_50  = a.replay ? 1 : 0;
        record.players    = a.players;
        record.places     = a.places;
        std::snprintf(reinterpret_cast<char*>(record.unused_52), sizeof record.unused_52, "Orsolya");
        std::snprintf(record.map_title, sizeof record.map_title, "Ember Fields");
        char stats[160];
        format_game_statistics(reinterpret_cast<const uint8_t*>(&record) + 28, stats, sizeof stats);
        NetGameListing listing{0, a.id, a.name, stats, 0, a.players, a.places};
        add_listed_game(&listing);
    }
    for (const Advertised& a : advertised) {
        if (const ListedGame* g = find_listed_game(a.id)) {
            callback(*g, user);
        }
    }
    return true;
}

std::vector<std::string> items() {
    std::vector<std::string> out;
    DialogControl*           list = find(5);
    for (int i = 0; list != nullptr && i < list_box_get_count(list); ++i) {
        out.emplace_back(list_box_get_item_text(list, i));
    }
    return out;
}

std::string selected_item() {
    DialogControl* list = find(5);
    const int      sel  = list != nullptr ? list_box_get_selection(list) : kNoItem;
    return sel == kNoItem ? std::string("(none)") : std::string(list_box_get_item_text(list, sel));
}

std::string label_text(int id) {
    DialogControl* c = find(id);
    return c != nullptr && c->text != nullptr ? std::string(c->text) : std::string();
}

bool join_enabled() {
    DialogControl* join = find(13);
    return join != nullptr && (join->flags & kCtrlDisabled) == 0;
}

std::string item(const char* name, unsigned players, unsigned most) {
    char text[80];
    std::snprintf(text, sizeof text, "%s%c%u/%u", name, 18, players, most);
    return text;
}

class JoinGame : public GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        // A failed join is shown unless an error was already shown or the last error is one the network
        // layer passes over: neither may be left by an earlier test.
        clear_network_error_shown();
        kovel_set_last_error(0);
        advertised.clear();
        listings = 0;
        set_join_game_lister(&scripted_lister);
        dialog_idle_hook = &glue_idle_check_return;
        glue_screen      = 10;
    }
    void TearDown() override {
        set_join_game_lister(nullptr);
        advertised.clear();
        forget_listed_games();
        GlueStage::TearDown();
    }
    // Refreshes now, as timer 45 would.
    static Step refresh() {
        return [](DialogControl*) {
            join_game_list_refresh(find(5));
            return true;
        };
    }
};

TEST_F(JoinGame, TheSelectionFollowsItsGameAcrossRefreshes) {
    advertised = {{11, "Aurelic Dawn", 2, 4, false}, {12, "Skor Night", 1, 8, false}};
    std::vector<std::string> seen;
    script = {
        on_screen(10, 5),
        check([] {
            EXPECT_EQ(items(),
                      (std::vector<std::string>{item("Aurelic Dawn", 2, 4), item("Skor Night", 1, 8)}));
            EXPECT_EQ(selected_item(), item("Aurelic Dawn", 2, 4)) << "nothing chosen: the first";
            EXPECT_TRUE(join_enabled());
            EXPECT_EQ(label_text(7), "Aurelic Dawn");
            EXPECT_EQ(label_text(10), "Ember Fields");
            EXPECT_EQ(label_text(11), "96x64");
            EXPECT_EQ(label_text(12), fixture::glue_text(89));
            list_box_select(find(5), 1);
            join_game_show(dialog_of(find(5)));
            EXPECT_EQ(join_game_selected().id(), 12u);
            // A new game sorts before the chosen one, which moves down and stays chosen.
            advertised.insert(advertised.begin(), {13, "Ashen Rim Cup", 3, 6, false});
        }),
        refresh(),
        check([] {
            EXPECT_EQ(items().size(), 3u);
            EXPECT_EQ(selected_item(), item("Skor Night", 1, 8));
            EXPECT_EQ(join_game_selected().id(), 12u);
            // The chosen game goes: the selection moves to the first item.
            advertised.pop_back();
        }),
        refresh(),
        check([] {
            EXPECT_EQ(items(),
                      (std::vector<std::string>{item("Ashen Rim Cup", 3, 6), item("Aurelic Dawn", 2, 4)}));
            EXPECT_EQ(selected_item(), item("Ashen Rim Cup", 3, 6));
            EXPECT_EQ(join_game_selected().id(), 13u);
            // A game that plays a replay shows 8 as its most and the replay text as its sub-type.
            advertised = {{14, "Velkar Replay", 1, 2, true}};
        }),
        refresh(),
        check([] {
            EXPECT_EQ(items(), (std::vector<std::string>{item("Velkar Replay", 1, 8)}));
            EXPECT_EQ(label_text(9), fixture::glue_text(178));
            EXPECT_EQ(label_text(6), "");
            advertised.clear();
        }),
        refresh(),
        check([] {
            EXPECT_TRUE(items().empty());
            EXPECT_EQ(selected_item(), "(none)");
            EXPECT_FALSE(join_enabled());
            EXPECT_EQ(label_text(7), "");
            EXPECT_EQ(join_game_selected().id(), 0u);
            advertised = {{15, "Late Game", 0, 0, false}};
        }),
        // The screen's own timer lists again once a second.
        [](DialogControl*) { return items().size() == 1; },
        check(
            [] { EXPECT_EQ(items(), std::vector<std::string>{"Late Game"}) << "no counts: the name alone"; }),
        press(14),
    };
    glue_join_game();
    EXPECT_EQ(glue_screen, 5) << "Back leads to the login screen for the local network";
    EXPECT_GE(listings, 6);
}

TEST_F(JoinGame, AFailedJoinKeepsTheScreenAndCreateLeadsToTheCreateScreen) {
    advertised = {{21, "Unreachable", 1, 4, false}};
    // The network layer shows the failed join in the menus' error box; once it is closed the screen is as
    // it was.
    script = {on_screen(10, 5),
              press(13),
              in_popup(1),
              press(1),
              on_screen(10, 5),
              check([] {
                  EXPECT_EQ(glue_screen, 10);
                  EXPECT_FALSE(join_enabled()) << "until the next refresh";
              }),
              refresh(),
              check([] { EXPECT_TRUE(join_enabled()); }),
              press(15)};
    glue_join_game();
    EXPECT_EQ(glue_screen, 11);
}

}  // namespace
