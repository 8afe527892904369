// Network games set up through the classic screens by two copies of the program: create, find, join, the
// chat room with its lines (another player's listed words masked) and the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/game/gametype.h"
#include "engine/map/mapload.h"
#include "engine/net/fd_user.h"
#include "engine/menus/gluChat.h"
#include "engine/menus/gluCreat.h"
#include "engine/menus/gluJoin.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/glue.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_slots.h"
#include "engine/net/net_start.h"
#include "engine/net/netapi.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/data/port_casc.h"
#include "port/front/port_chat_filter.h"
#include "port/start/port_launch_options.h"
#include "tests/engine/menus/glue_stage.h"
#include "tests/support/chat_words.h"
#include "tests/support/fight_game.h"
#include "tests/support/network_namespace.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using namespace glue_stage;

constexpr int32_t     kCopiesMs   = 120000;
constexpr const char* kMapFile    = "fen_skirmish.kxm";
constexpr uint8_t     kTobinRace  = 1;  // the joiner's choice in its row's race list (the map gives race 2)
constexpr int         kClosedSlot = 4;  // an open slot of the map that the host closes
constexpr uint8_t     kMenuClose  = 3;  // the slot menu's item that closes a slot
const char* const     kNames[]    = {"Mirelle", "Tobin"};
// The joiner's line holds a word of the fixture's chat word list: the host sees it masked, the joiner as
// typed.
const char* const kLines[]    = {"Well met at the ford", "Ready when the blorf is"};
const char* const kMaskedLine = "Ready when the ***** is";

std::vector<std::string> chat_lines() {
    std::vector<std::string> out;
    DialogControl*           list = find(11);
    for (int i = 0; list != nullptr && i < list_box_get_count(list); ++i) {
        out.emplace_back(list_box_get_item_text(list, i));
    }
    return out;
}

bool has_line(const std::string& line) {
    const std::vector<std::string> lines = chat_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The chat room's row of a slot, -1 when none shows it.
int row_of_slot(int slot) {
    for (int i = 0; i < chat_room_row_count(); ++i) {
        const ChatSlotRow& r = chat_room_row(i);
        if (r.kind != kRowTeamHeader && r.kind != kRowForceHeader && r.kind != kRowEmpty && r.slot == slot) {
            return i;
        }
    }
    return -1;
}

// The slot a network id sits on, -1 when none.
int slot_of_id(int id) {
    for (int s = 0; s < 8; ++s) {
        if (player_slots[s].network_id == id && player_slots[s].type == kSlotHumanOccupied) {
            return s;
        }
    }
    return -1;
}

int joiner_row() {
    const int slot = slot_of_id(1);
    return slot >= 0 ? row_of_slot(slot) : -1;
}

int human_rows() {
    int n = 0;
    for (int i = 0; i < chat_room_row_count(); ++i) {
        n += chat_room_row(i).kind == kRowHuman || chat_room_row(i).kind == kRowOwn;
    }
    return n;
}

// Selects the item of this text in list id, as a click on it would.
void choose_item(int id, const std::string& text) {
    DialogControl* list = find(id);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list_box_get_count(list); ++i) {
        if (text == list_box_get_item_text(list, i)) {
            list_box_select(list, i);
            return;
        }
    }
    ADD_FAILURE() << text << " is not in list " << id;
}

// A step that waits, resting a little on each pass: the other copy runs in real time.
Step wait_until(std::function<bool()> done) {
    return [done](DialogControl*) {
        if (done()) {
            return true;
        }
        plat::sleep_ms(2);
        return false;
    };
}

Step send_line(const char* line) {
    return [line](DialogControl*) {
        DialogControl* edit = find(10);
        if (edit == nullptr) {
            return false;
        }
        edit_box_set_text(edit, line);
        return true;
    };
}

// Two copies of this test program on the loopback device of a network namespace of the test's own, each
// driven through the classic set-up screens by scripted dialog events: the first creates a game on the
// four-player fight map from the create screen, the second finds it on the join screen and joins. Both meet
// in the chat room, see each other's rows, the joiner's race change and chat lines; the host's Start runs the
// countdown on both until the game starts. A joiner without the map gets it by the lobby's file
// transfer first. Every copy reports what it saw; the test compares the reports.
class MenuCopies : public fight_game::FightGameOn<GlueStage> {
protected:
    void TearDown() override {
        stop_game_countdown();
        clear_countdown_flags();
        reset_lobby();
        set_game_creator(false);
        netapi_reset();
        multiplayer_game = false;
        glue_multiplayer = 0;
        free_game_templates(0);
        map_select_free();
        set_recent_maps_store(nullptr);
        store_.reset();
        if (types_ != nullptr) {
            kovel_archive_close(types_);
        }
        if (own_data_) {
            set_data_folder(data_folder_.path());
        }
        fight_game::FightGameOn<GlueStage>::TearDown();
    }

    void load_types() {
        std::string       error;
        const std::string path = tmp_ / "Types.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, fixture::game_type_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 3000, 0, &types_), 1);
        ASSERT_TRUE(load_game_templates());
    }

    // The host: the create screen lists the expansion's maps folder; the four-player fight map is chosen and
    // OK creates the game, named after the player, and leads to the chat room.
    void create_from_the_screen() {
        const std::string maps = GlueStage::data_.path() + "maps/AshenRim";
        ASSERT_TRUE(plat::create_directories(maps));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::read_file(four_open_path_, bytes));
        ASSERT_TRUE(plat::write_file_atomic(maps + "/" + kMapFile, bytes.data(), bytes.size()));
        store_.emplace(tmp_.path());
        set_recent_maps_store(&*store_);
        glue_screen = 11;
        script      = {on_screen(11, kCreateMapList), check([] { choose_item(kCreateMapList, kMapFile); }),
                       wait_until([] {
                      const MapListEntry* e = map_list_selected();
                      return e != nullptr && e->loaded && !map_info_load_pending();
                  }),
                       press(kCreateGameOk)};
        script_at   = 0;
        glue_create_game(kCreateModeMaps);
        ASSERT_EQ(glue_screen, 3) << "the create screen did not create the game";
    }

    // The joiner: the join screen lists the game, under the host's name, once discovery hears it; Join
    // leads to the chat room.
    void join_from_the_screen() {
        glue_screen = 10;
        script    = {on_screen(10, 5), wait_until([] { return list_box_get_count(find(5)) > 0; }), check([] {
                      EXPECT_EQ(std::string(list_box_get_item_text(find(5), 0)).rfind(kNames[0], 0), 0u);
                      EXPECT_EQ(join_game_selected().record.map_width, 64);
                  }),
                     press(13)};
        script_at = 0;
        glue_join_game();
        ASSERT_EQ(glue_screen, 3) << "the joiner did not get into the game";
    }

    // The joiner's line as copy k shows it: masked for the host, as typed for its sender.
    static std::string joiner_line_on(int k) { return k == 0 ? kMaskedLine : kLines[1]; }

    // Each copy is a process of its own: it names a Vividset storage with the chat word list and loads the
    // list, as the window's set-up does; its game data stays the archives'.
    void load_chat_words() {
        std::string error;
        ASSERT_TRUE(test_support::use_chat_word_storage(tmp_ / "edition", &error)) << error;
        plat::set_env("VANTRELL_DATA_SOURCE", "mpq");
        casc_check_folder((tmp_ / "edition").c_str());
        start_badnames_loader(true);
        ASSERT_TRUE(test_support::wait_for_badnames());
    }

    // One copy's way through the screens; its report: what it saw and how its lobby ended.
    void play_copy(int k, bool joiner_lacks_map, std::string& report) {
        load_chat_words();
        if (k == 1 && joiner_lacks_map) {
            // A data folder of the joiner's own: no map of the host's is there to be found.
            own_data_.emplace();
            set_data_folder(own_data_->path());
        }
        load_types();
        ASSERT_FALSE(HasFailure());
        dialog_idle_hook = &glue_idle_check_return;
        expansion_mode   = 1;  // the fight map's edition (the menus' stage starts in the classic one)
        glue_multiplayer = 1;
        multiplayer_game = true;
        program_state    = 4;
        // The login screen names the player for the menus and for the network.
        std::snprintf(local_player_name, sizeof local_player_name, "%s", kNames[k]);
        set_local_player_name(kNames[k]);
        ASSERT_EQ(start_network_provider(kProviderLocalNetwork), 1);
        if (k == 0) {
            create_from_the_screen();
        } else {
            join_from_the_screen();
        }
        if (HasFailure()) {
            return;
        }
        bool countdown_seen = false;
        script              = {on_screen(3, 11), wait_until([] { return human_rows() == 2; })};
        if (k == 0) {
            // The host sees the joiner's race change and line, answers, and starts once the joiner has
            // the map.
            script.push_back(wait_until([] {
                const int row = joiner_row();
                return row >= 0 && chat_room_row(row).race == kTobinRace;
            }));
            // The host closes an open slot through its row's slot menu.
            script.push_back(check([] {
                const int row = row_of_slot(kClosedSlot);
                ASSERT_GE(row, 0);
                EXPECT_EQ(chat_room_row(row).kind, kRowOpen);
                const ChatSlotRow& r  = chat_room_row(row);
                const auto*        at = std::find(r.menu_items, r.menu_items + r.menu_count, kMenuClose);
                ASSERT_NE(at, r.menu_items + r.menu_count) << "no Close in the open slot's menu";
                list_box_select(find(31 + 4 * row), static_cast<int>(at - r.menu_items));
            }));
            script.push_back(
                wait_until([] { return has_line(std::string(kNames[1]) + ": " + kMaskedLine); }));
            script.push_back(send_line(kLines[0]));
            script.push_back(press(9));
            script.push_back(wait_until([] { return map_upload_finished(); }));
            script.push_back(press(7));
        } else {
            // The joiner picks a race in its own row's list; the row shows it pending until the host's
            // slot table confirms it.
            script.push_back(check([] {
                const int row = joiner_row();
                ASSERT_GE(row, 0);
                EXPECT_EQ(chat_room_row(row).kind, kRowOwn);
                DialogControl* races = find(32 + 4 * row);
                ASSERT_NE(races, nullptr);
                EXPECT_EQ(races->flags & kCtrlDisabled, 0u) << "the own race list is enabled";
                list_box_select(races, kTobinRace);
                EXPECT_TRUE(chat_room_row(row).race_pending);
            }));
            script.push_back(wait_until([] { return player_slots[slot_of_id(1)].race == kTobinRace; }));
            // The host's closing of a slot shows in the joiner's rows.
            script.push_back(wait_until([] {
                const int row = row_of_slot(kClosedSlot);
                return row >= 0 && chat_room_row(row).kind == kRowClosed;
            }));
            script.push_back(send_line(kLines[1]));
            script.push_back(press(9));
            script.push_back(wait_until([] { return has_line(std::string(kNames[0]) + ": " + kLines[0]); }));
        }
        bool lines_seen = false;
        script.push_back(wait_until([&countdown_seen, &lines_seen, k] {
            DialogControl* number = find(24);
            countdown_seen = countdown_seen || (number != nullptr && (number->flags & kCtrlVisible) != 0);
            lines_seen     = lines_seen || (has_line(std::string(kNames[0]) + ": " + kLines[0]) &&
                                        has_line(std::string(kNames[1]) + ": " + joiner_line_on(k)));
            return false;  // the poll closes the room when the game starts
        }));
        script_at = 0;
        passes    = 0;
        glue_chat();
        report = "state " + std::to_string(program_state) + "\n";
        report += "countdown " + std::to_string(countdown_seen) + "\n";
        report += "lines " + std::to_string(lines_seen) + "\n";
        report += "seed " + std::to_string(get_game_seed()) + "\n";
        for (int s = 0; s < 8; ++s) {
            report += "slot " + std::to_string(s) + " " + std::to_string(player_slots[s].type) + " " +
                      std::to_string(player_slots[s].race) + " " +
                      std::to_string(player_slots[s].network_id) + " " + player_slots[s].name + "\n";
        }
        report += "map " + std::string(game_map_name) + "\n";
        // The map the copy plays: the host's own file, the joiner's found or downloaded copy of it.
        std::vector<uint8_t> played, original;
        plat::read_file(get_map_path(1), played);
        plat::read_file(four_open_path_, original);
        report += "map bytes equal " + std::to_string(!played.empty() && played == original) + "\n";
        if (k == 1 && joiner_lacks_map) {
            EXPECT_NE(std::string(get_map_path(1)).find("download"), std::string::npos)
                << "the joiner plays " << get_map_path(1);
        }
        leave_network_game(3);
        program_state = 4;
    }

    void run_two_copies(bool joiner_lacks_map) {
        test_support::run_reporting_copies(
            2, kCopiesMs,
            [&](int k) {
                std::string report;
                play_copy(k, joiner_lacks_map, report);
                return report;
            },
            [](const std::vector<std::string>& reports) {
                ASSERT_FALSE(reports[0].empty());
                EXPECT_EQ(reports[1], reports[0]) << "both copies start the same game";
                for (const char* part : {"state 1\n", "countdown 1\n", "lines 1\n", "map bytes equal 1\n"}) {
                    EXPECT_NE(reports[0].find(part), std::string::npos) << part << " is not in\n"
                                                                        << reports[0];
                }
                EXPECT_NE(reports[0].find(" " + std::to_string(kTobinRace) + " 1 Tobin\n"), std::string::npos)
                    << "the joiner's race:\n"
                    << reports[0];
                EXPECT_NE(reports[0].find(" 0 Mirelle\n"), std::string::npos) << reports[0];
                EXPECT_NE(reports[0].find("\nslot " + std::to_string(kClosedSlot) + " " +
                                          std::to_string(kSlotClosed) + " "),
                          std::string::npos)
                    << "the closed slot:\n"
                    << reports[0];
            });
    }

    KovelArchive*                           types_ = nullptr;
    std::optional<PortSettings>             store_;
    std::optional<test_support::TempFolder> own_data_;
};

TEST_F(MenuCopies, OneCreatesTheOtherFindsAndJoinsAndBothStartFromTheChatRoom) {
    run_two_copies(false);
}

TEST_F(MenuCopies, AJoinerWithoutTheMapGetsItByTheLobbyTransferBeforeTheStart) {
    run_two_copies(true);
}

}  // namespace
