// The chat room of a host over the lobby of a single-machine game: the rows it shows for the slots and what
// the host may do with them, the message list's limit and wrapping, the countdown, pending changes that the
// lobby does not confirm, and the ways the room closes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/minimap_panel.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/Gamemap.h"
#include "engine/map/mapload.h"
#include "engine/map/minimap.h"
#include "engine/menus/gluChat.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiMulti.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_latency.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_local_provider.h"
#include "engine/net/net_slots.h"
#include "engine/net/net_start.h"
#include "engine/net/netapi.h"
#include "platform/clock.h"
#include "port/front/port_chat_filter.h"
#include "tests/engine/menus/glue_stage.h"
#include "tests/support/chat_words.h"
#include "tests/support/child_process.h"
#include "tests/support/preview_tileset.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_map.h"

namespace {

using namespace glue_stage;

// No latency reported for any player, as before a provider's first report.
void forget_latencies() {
    for (int id = 0; id < kNetSlots; ++id) {
        set_net_player_latency(id, 0);
    }
}

void seat(int slot, uint8_t type, const char* name, int network_id, uint8_t race = 0) {
    PlayerSlot& p = player_slots[slot];
    p             = {};
    p.slot_id     = slot;
    p.network_id  = network_id;
    p.type        = type;
    p.race        = race;
    p.force       = 1;
    std::snprintf(p.name, sizeof p.name, "%s", name);
}

std::string text_of(int id) {
    DialogControl* c = find(id);
    return c != nullptr && c->text != nullptr ? std::string(c->text) : std::string();
}

bool shown(int id) {
    DialogControl* c = find(id);
    return c != nullptr && (c->flags & kCtrlVisible) != 0;
}

bool enabled(int id) {
    DialogControl* c = find(id);
    return c != nullptr && (c->flags & kCtrlDisabled) == 0;
}

std::vector<std::string> lines() {
    std::vector<std::string> out;
    DialogControl*           list = find(11);
    for (int i = 0; list != nullptr && i < list_box_get_count(list); ++i) {
        out.emplace_back(list_box_get_item_text(list, i));
    }
    return out;
}

std::vector<std::string> menu_items(int row) {
    std::vector<std::string> out;
    DialogControl*           menu = find(31 + 4 * row);
    for (int i = 0; menu != nullptr && i < list_box_get_count(menu); ++i) {
        out.emplace_back(list_box_get_item_text(menu, i));
    }
    return out;
}

// The lobby takes its turns on the real clock: a step that waits on it rests a little on each pass that finds
// it not there yet (the stage's pass limit is the deadline).
Step once_lobby(std::function<bool()> done) {
    return [done](DialogControl*) {
        if (done()) {
            return true;
        }
        plat::sleep_ms(2);
        return false;
    };
}

// A step that waits for the room with the host seated by its own join request on the lobby's first turns;
// then Tobin, another copy's player, sits in slot 1 as his join would seat him.
Step in_room(bool with_tobin = true) {
    return once_lobby([with_tobin] {
        if (!on_screen(3, 11)(nullptr) || player_slots[0].type != kSlotHumanOccupied) {
            return false;
        }
        if (with_tobin) {
            seat(1, kSlotHumanOccupied, "Tobin", 1, 2);
        }
        chat_room_fill_rows();
        return true;
    });
}

// A step for the end of a script that lets the lobby run until the room closes.
Step until_closed() {
    return once_lobby([] { return false; });
}

bool ends_with(const std::string& line, const std::string& tail) {
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

class ChatRoom : public GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        saved_settings_ = game_settings;
        saved_local_    = local_network_id;
        saved_slot_     = local_player_slot;
        saved_turn_     = turn_counter;
        forget_latencies();
        game_settings            = {};
        game_settings.places     = 4;
        game_settings.map_width  = 96;
        game_settings.map_height = 64;
        game_settings.speed      = 4;
        std::snprintf(game_settings.game_name, sizeof game_settings.game_name, "Ember Cup");
        std::snprintf(game_settings.map_title, sizeof game_settings.map_title, "Ashen Ford");
        current_game_template()->victory_condition = 1;
        current_game_template()->starting_units    = 1;  // races may be chosen
        std::memset(player_slots, 0, sizeof player_slots);
        seat(0, kSlotHumanOccupied, "Mirelle", 0, 1);
        seat(1, kSlotHumanOccupied, "Tobin", 1, 2);
        seat(2, kSlotHuman, "", -1);
        seat(3, kSlotClosed, "", -1);
        local_player_slot = 0;
        local_network_id  = 0;
        turn_counter      = 100;
        fixture::ScenarioPlan plan;
        plan.width  = 16;
        plan.height = 16;
        plan.era    = 1;
        plan.tiles.assign(16 * 16, 0);
        std::string error;
        room_map_ = tmp_.path() + "/fordmeet.kxm";
        ASSERT_TRUE(fixture::write_map_archive(room_map_, fixture::write_scenario(plan), {}, &error))
            << error;
        std::snprintf(saved_map_, sizeof saved_map_, "%s", get_map_path(1));
        set_map_path(room_map_.c_str(), false);
        std::memcpy(saved_setup_, setup_player_slots, sizeof saved_setup_);
        std::memset(setup_player_slots, 0, sizeof setup_player_slots);
        for (int s = 0; s < 3; ++s) {
            setup_player_slots[s].type = kSlotHuman;
        }
        setup_player_slots[0].race = 1;
        setup_player_slots[3].type = kSlotClosed;
        saved_name_                = network_player_name;
        set_local_player_name("Mirelle");
        ASSERT_EQ(create_network_game(&game_settings), 1);
        dialog_idle_hook = &glue_idle_check_return;
        glue_screen      = 3;
    }
    void TearDown() override {
        forget_latencies();
        stop_game_countdown();
        shutdown_network(0);
        reset_lobby();
        set_local_player_name(saved_name_.c_str());
        set_game_creator(false);
        set_map_path(saved_map_, false);
        std::memcpy(setup_player_slots, saved_setup_, sizeof saved_setup_);
        free_lobby_queues();
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        game_settings     = saved_settings_;
        local_network_id  = saved_local_;
        local_player_slot = saved_slot_;
        turn_counter      = saved_turn_;
        GlueStage::TearDown();
    }

    PlayerSlot   saved_slots_[kClassicPlayerSlots];
    PlayerSlot   saved_setup_[kClassicPlayerSlots];
    std::string  room_map_;
    std::string  saved_name_;
    char         saved_map_[kMapPathRoom] = {};
    GameSettings saved_settings_{};
    uint32_t     saved_local_ = 0;
    int32_t      saved_slot_  = 0;
    int32_t      saved_turn_  = 0;
};

// The map size line takes the map size text as the map list does: a text of the two sizes is formatted with
// them; a caption gets the sizes after it; a text asking for other arguments is never formatted with them.
TEST(ChatRoomMapSize, TheSizeTextIsFormattedWhenItAsksForTheSizesAndACaptionOtherwise) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"%d x %d", "96 x 64"},
        {"Size: %dx%d tiles", "Size: 96x64 tiles"},
        {"%d wide", "96 wide"},
        {"Map Size:", "Map Size: 96x64"},
        {"", " 96x64"},
        {"100%% %d", "100% 96"},
        {"%s by %s", "%s by %s 96x64"},
        {"%d %n", "%d %n 96x64"},
        {"%d %d %d", "%d %d %d 96x64"},
    };
    for (const auto& c : cases) {
        char out[64];
        chat_map_size_text(out, sizeof out, c.text, 96, 64);
        EXPECT_STREQ(out, c.shown) << c.text;
    }
    char small[6];
    chat_map_size_text(small, sizeof small, "%d x %d", 1234, 5678);
    EXPECT_STREQ(small, "1234 ") << "cut to its room";
    chat_map_size_text(small, sizeof small, nullptr, 8, 8);
    EXPECT_STREQ(small, " 8x8");
}

TEST_F(ChatRoom, RowsFollowTheSlotsAndOnlyTheHostsMenusTakeChoices) {
    script = {
        in_room(),
        check([] {
            ASSERT_EQ(chat_room_row_count(), 4);
            const uint8_t kinds[4] = {kRowOwn, kRowHuman, kRowOpen, kRowClosed};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(chat_room_row(i).kind, kinds[i]) << "row " << i;
            }
            EXPECT_STREQ(chat_room_row(0).name, "Mirelle");
            EXPECT_STREQ(chat_room_row(1).name, "Tobin");
            EXPECT_FALSE(shown(30 + 4 * 4 + 1)) << "rows past the slots stay hidden";
            // The own row offers the occupant and the own action; another's row the occupant, open,
            // closed and ban (the game type takes no computers); an open row open and closed.
            EXPECT_EQ(menu_items(0), (std::vector<std::string>{"Mirelle", fixture::glue_text(198)}));
            EXPECT_EQ(menu_items(1),
                      (std::vector<std::string>{"Tobin", fixture::glue_text(133), fixture::glue_text(134),
                                                fixture::glue_text(135)}));
            EXPECT_EQ(menu_items(2),
                      (std::vector<std::string>{fixture::glue_text(133), fixture::glue_text(134)}));
            EXPECT_TRUE(enabled(31 + 4)) << "the host's menus take choices";
            EXPECT_TRUE(shown(32)) << "a race list for the own row";
            EXPECT_TRUE(shown(33 + 4)) << "a latency mark for another human";
            EXPECT_FALSE(shown(33)) << "none for the own row";
            EXPECT_TRUE(shown(7)) << "the host has Start";
            EXPECT_EQ(text_of(17), "Ember Cup");
            EXPECT_EQ(text_of(20), "Ashen Ford");
            EXPECT_EQ(text_of(21), fixture::glue_text(32) + " 96x64");
            EXPECT_EQ(text_of(22), fixture::glue_text(89));
            // Tobin leaves his seat: the next change report rebuilds the rows.
            seat(1, kSlotHuman, "", -1);
            chat_room_rows_changed();
        }),
        [](DialogControl*) { return chat_room_row(1).kind == kRowOpen; },
        check([] {
            EXPECT_STREQ(chat_room_row(1).name, "");
            EXPECT_FALSE(shown(33 + 4)) << "an open row shows no latency";
            // A joiner's copy: the slot menus are the host's alone.
            set_game_creator(false);
            chat_room_fill_rows();
            EXPECT_FALSE(enabled(31 + 4));
        }),
        press(8),
    };
    glue_chat();
    EXPECT_FALSE(local_provider_in_game()) << "Leave leaves the network game";
    EXPECT_EQ(glue_screen, 10) << "the local network's way back is the join screen";
}

// Another player's line shows in the list with the Vividset edition's listed words masked; the own line, as
// the network layer hands it back, stays as typed. A copy of the program: the filter's list stays for the
// run.
TEST_F(ChatRoom, AnotherPlayersListedWordsAreMaskedAndTheOwnLineIsNot) {
    test_support::TempFolder tmp;
    test_support::run_in_child([&] {
        std::string error;
        ASSERT_TRUE(test_support::use_chat_word_storage(tmp / "edition", &error)) << error;
        start_badnames_loader(true);
        ASSERT_TRUE(test_support::wait_for_badnames());
        script = {
            in_room(),
            check([] {
                list_box_clear(find(11));
                chat_room_add_message(1, "hold the Blorf ford");
                chat_room_add_message(0, "a blorf of my own");
                chat_room_add_message(1, "nothing to hide");
                const std::vector<std::string> all = lines();
                ASSERT_EQ(all.size(), 3u);
                EXPECT_TRUE(ends_with(all[0], ": hold the ***** ford")) << all[0];
                EXPECT_TRUE(ends_with(all[1], ": a blorf of my own")) << all[1];
                EXPECT_TRUE(ends_with(all[2], ": nothing to hide")) << all[2];
            }),
            press(8),
        };
        glue_chat();
    });
}

TEST_F(ChatRoom, TheMessageListKeepsSixtyFourLinesAndWrapsLongOnesWithIndents) {
    script = {
        in_room(),
        check([] {
            for (int i = 1; i <= 65; ++i) {
                chat_room_add_line(("line " + std::to_string(i)).c_str(), 2);
            }
            const std::vector<std::string> all = lines();
            ASSERT_EQ(all.size(), 64u);
            EXPECT_EQ(all.front(), "line 2") << "the 65th removed the first";
            EXPECT_EQ(all.back(), "line 65");
            EXPECT_EQ(list_box_get_selection(find(11)), 63) << "the newest line is selected";
            // A line wider than the list breaks at its last blank and goes on indented by three blanks.
            list_box_clear(find(11));
            std::string words;
            for (int i = 0; i < 40; ++i) {
                words += "ember" + std::to_string(i) + " ";
            }
            chat_room_add_line(words.c_str(), 1);
            const std::vector<std::string> wrapped = lines();
            ASSERT_GE(wrapped.size(), 2u);
            EXPECT_EQ(wrapped[0].rfind("ember0 ", 0), 0u);
            std::string joined = wrapped[0];
            for (size_t i = 1; i < wrapped.size(); ++i) {
                EXPECT_EQ(wrapped[i].substr(0, 3), "   ") << "line " << i;
                EXPECT_NE(wrapped[i][3], ' ');
                joined += " " + wrapped[i].substr(3);
            }
            EXPECT_EQ(joined, words) << "nothing lost at the breaks";
            // A word without blanks breaks where the width ends.
            list_box_clear(find(11));
            chat_room_add_line(std::string(300, 'x').c_str(), 2);
            const std::vector<std::string> cut = lines();
            ASSERT_GE(cut.size(), 2u);
            EXPECT_EQ(cut[1].substr(0, 3), "   ");
            // Senders: another player's line under the name, a system line alone, and senders out of range
            // ignored; styles give the line colours.
            list_box_clear(find(11));
            chat_room_add_message(8, "a system line");
            chat_room_add_message(-1, "another system line");
            chat_room_add_message(9, "dropped");
            chat_room_add_message(-2, "dropped");
            EXPECT_EQ(lines(), (std::vector<std::string>{"a system line", "another system line"}));
            EXPECT_EQ(list_box_get_item_data(find(11), 0), 20u);
        }),
        // Send: the typed text goes out and the box is emptied; an empty box sends nothing. The lobby hands
        // every line back to its sender, in the order sent: the line after them shows that the empty box
        // sent nothing between.
        [](DialogControl*) {
            dialog_set_focus(find(10));
            return true;
        },
        type(" Well met"),
        press(9),
        check([] { EXPECT_EQ(text_of(10), ""); }),
        press(9),
        type("Ford held"),
        press(9),
        once_lobby([] { return !lines().empty() && lines().back() == "Mirelle: Ford held"; }),
        check([] {
            const std::vector<std::string> all = lines();
            ASSERT_GE(all.size(), 2u);
            EXPECT_EQ(all[all.size() - 2], "Mirelle: Well met") << "a leading blank is refused";
            EXPECT_EQ(text_of(10), "");
        }),
        press(8),
    };
    glue_chat();
}

TEST_F(ChatRoom, TheCountdownShowsItsSecondsAndLocksTheRoomAsItRuns) {
    script = {
        in_room(),
        check([] {
            EXPECT_FALSE(shown(23));
            EXPECT_FALSE(shown(24));
            chat_room_countdown(5);
            EXPECT_TRUE(shown(23));
            EXPECT_EQ(text_of(24), "5 " + fixture::glue_text(130));
            EXPECT_FALSE(enabled(31)) << "the first call disables the slot menus";
            EXPECT_TRUE(enabled(8)) << "Leave until 3 seconds";
            chat_room_countdown(3);
            EXPECT_FALSE(enabled(8));
            chat_room_countdown(1);
            EXPECT_EQ(text_of(24), "1 " + fixture::glue_text(202));
            // The network layer's hooks reach the room only while the menus show it.
            chat_room_hide_countdown();
            EXPECT_FALSE(shown(24));
            lobby_countdown_tick(4);
            EXPECT_EQ(text_of(24), "4 " + fixture::glue_text(130));
            lobby_countdown_stop();
            EXPECT_FALSE(shown(24));
        }),
        // The host starts the game: the lobby's answer that it starts closes the room.
        press(7),
        until_closed(),
    };
    glue_chat();
    EXPECT_EQ(program_state, 1) << "the state the lobby poll set stands";
    EXPECT_EQ(glue_screen, 3);
}

TEST_F(ChatRoom, ARaceChangeShowsAtOnceAndRevertsWhenTheLobbyDoesNotConfirmIt) {
    script = {
        in_room(),
        check([] {
            const int before = pending_lobby_messages();
            list_box_select(find(32), 2);  // Aurelic for the own row
            EXPECT_EQ(pending_lobby_messages(), before + 1) << "the race change is queued";
            EXPECT_TRUE(chat_room_row(0).race_pending);
            EXPECT_FALSE(enabled(32)) << "no second choice until the rows are rebuilt";
            chat_room_fill_rows();
            EXPECT_EQ(list_box_get_selection(find(32)), 2) << "shown as chosen while pending";
            EXPECT_EQ(player_slots[0].race, 1) << "the slot itself waits for the lobby's turn";
            // The deadline passes before the lobby's answer: the row shows the slot again.
            turn_counter = chat_room_row(0).deadline;
            chat_room_fill_rows();
            EXPECT_FALSE(chat_room_row(0).race_pending);
            EXPECT_EQ(list_box_get_selection(find(32)), 1);
            // A confirmed change ends the pending state at once.
            list_box_select(find(32), 0);
            player_slots[0].race = 0;
            chat_room_fill_rows();
            EXPECT_FALSE(chat_room_row(0).race_pending);
            EXPECT_EQ(list_box_get_selection(find(32)), 0);
        }),
        press(8),
    };
    glue_chat();
}

TEST_F(ChatRoom, AHostAloneCannotStartAndALeaveReasonClosesTheRoomWithItsText) {
    script = {
        in_room(false),
        press(7),
        in_popup(2),
        check([] { EXPECT_EQ(text_of(2), fixture::glue_text(114)); }),
        press(1),
        on_screen(3, 11),
        check([] {
            EXPECT_TRUE(enabled(7)) << "a refused start changes nothing";
            chat_room_set_leave_reason(2);  // kicked
        }),
        in_popup(2),
        check([] { EXPECT_EQ(text_of(2), fixture::glue_text(118)); }),
        press(1),
    };
    glue_chat();
    EXPECT_FALSE(local_provider_in_game());
    EXPECT_EQ(glue_screen, 10);
}

TEST_F(ChatRoom, ALobbyThatCannotBeginClosesAtOnce) {
    // A joiner's copy that has no id of its own in the game cannot open its lobby.
    set_game_creator(false);
    local_network_id = 0;
    glue_chat();
    EXPECT_EQ(glue_screen, 10);
    EXPECT_EQ(get_lobby_state(), 0) << "no lobby opened";
}

TEST_F(ChatRoom, LatencyMarksGrowWithTheProvidersLatency) {
    struct Case {
        uint32_t latency;
        int      copies;
        int      frame;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{199, 0, 0}, Case{200, 1, 5}, Case{399, 1, 5}, Case{600, 3, 6},
                          Case{800, 4, 7}, Case{1400, 6, 7}, Case{90000, 6, 7}}) {
        int copies = -1, frame = -1;
        latency_mark(c.latency, &copies, &frame);
        EXPECT_EQ(copies, c.copies) << c.latency;
        EXPECT_EQ(frame, c.frame) << c.latency;
    }
    // Once Tobin sits in the room, his copy is 600 ms away, as the provider reports it to the network layer.
    const Step tobin_far = [](DialogControl*) {
        set_net_player_latency(1, 600);
        return true;
    };
    script = {in_room(), tobin_far, [](DialogControl*) { return chat_room_row(1).latency == 600; },
              check([] { EXPECT_EQ(chat_room_row(1).latency_bars, 3); }), press(8)};
    glue_chat();
}

TEST_F(ChatRoom, LeaveReasonsStartCountsAndTeamMoves) {
    const int texts[][2] = {{1, 117}, {2, 118}, {3, 119}, {4, 120}, {5, 122},  {6, 125},
                            {7, 121}, {8, 123}, {9, 124}, {0, 116}, {10, 116}, {-1, 116}};
    for (const auto& t : texts) {
        EXPECT_EQ(leave_reason_text(t[0]), t[1]) << t[0];
    }
    // Counting players for a start: two humans; the host alone; a host and a computer; no human at all.
    EXPECT_EQ(chat_room_start_count(), 2);
    seat(1, kSlotHuman, "", -1);
    EXPECT_EQ(chat_room_start_count(), 1);
    seat(2, kSlotComputer, "", -1);
    EXPECT_EQ(chat_room_start_count(), 2);
    seat(0, kSlotHuman, "", -1);
    EXPECT_EQ(chat_room_start_count(), 0);
    // No league is ever set: both fields answer none.
    EXPECT_EQ(league_name(), nullptr);
    EXPECT_EQ(league_result_text(), nullptr);
    EXPECT_TRUE(slot_change_allowed(3));
    EXPECT_TRUE(team_move_allowed(0, 1)) << "outside a team game's lobby";
}

// The room with a map on this computer: 40 x 24 tiles of three megatiles (tile (x, y) shows megatile
// (x + y) % 3), each mini-tile picture of megatile m all colour 10 + m of the tileset's palette.
class ChatRoomPreview : public ChatRoom {
protected:
    void SetUp() override {
        ChatRoom::SetUp();
        std::snprintf(saved_path_, sizeof saved_path_, "%s", get_map_path(1));
        fixture::ScenarioPlan plan;
        plan.width  = 40;
        plan.height = 24;
        plan.era    = 1;
        for (int y = 0; y < plan.height; ++y) {
            for (int x = 0; x < plan.width; ++x) {
                plan.tiles.push_back(static_cast<uint16_t>(((x + y) % 3) << 4));
            }
        }
        std::string error;
        map_ = tmp_.path() + "/heathgate.kxm";
        ASSERT_TRUE(fixture::write_map_archive(map_, fixture::write_scenario(plan), {}, &error)) << error;
        set_map_path(map_.c_str(), false);
    }
    void TearDown() override {
        free_minimap();
        free_minimap_preview();
        minimap_preview = false;
        set_map_path(saved_path_, false);
        ChatRoom::TearDown();
    }
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files = test_support::preview_tileset_files(kTilesetNames[1]);
        const BuiltinDialog*              row   = find_builtin_dialog_row("rez\\minimappreview.bin");
        EXPECT_NE(row, nullptr);
        if (row != nullptr) {
            files.push_back({"rez\\minimappreview.bin", builtin_dialog_bytes(*row)});
        }
        return files;
    }
    // The pointer moved to a point of the room (relative to its top-left corner).
    static void point_at(DialogControl* room, int x, int y) {
        DialogEvent e{};
        e.type = kEventMouseMove;
        e.x    = static_cast<int16_t>(room->rect.left + x);
        e.y    = static_cast<int16_t>(room->rect.top + y);
        dialog_send_event(room, &e);
    }
    // The fixture tileset's colour c (red c, green 255 - c, blue c / 2) as the nearest of the menus' colours.
    static uint8_t menus_colour(int c) {
        int best = 0, dist = -1;
        for (int j = 0; j < 256; ++j) {
            const PaletteEntry& o = target_palette[j];
            const int d = (o.red - c) * (o.red - c) + (o.green - (255 - c)) * (o.green - (255 - c)) +
                          (o.blue - c / 2) * (o.blue - c / 2);
            if (dist < 0 || d < dist) {
                best = j;
                dist = d;
            }
        }
        return static_cast<uint8_t>(best);
    }

    std::string map_;
    char        saved_path_[kMapPathRoom] = {};
};

TEST_F(ChatRoomPreview, PointingAtThePreviewShowsTheMapsTerrainInsteadOfTheSettingsUntilTheCountdown) {
    static DialogControl* room      = nullptr;
    static const int      covered[] = {13, 14, 15, 18, 19, 20};
    script                          = {
                                 in_room(),
                                 // Timer 1 loads the map once it is on this computer.
                                 [](DialogControl*) { return minimap_preview_loaded(); },
                                 check([] {
            room                = glue_current_dialog;
            DialogControl* area = find(6);
            ASSERT_NE(area, nullptr);
            ASSERT_TRUE(shown(6));
            for (int id : covered) {
                EXPECT_TRUE(shown(id)) << id;
            }
            point_at(room, area->rect.left + 2, area->rect.top + 2);
            for (int id : covered) {
                EXPECT_FALSE(shown(id)) << id << " is covered by the preview";
            }
            ASSERT_NE(minimap_panel, nullptr);
            ASSERT_EQ(minimap_scale.width, 80);
            ASSERT_EQ(minimap_scale.height, 48);
            const uint8_t colours[3] = {menus_colour(10), menus_colour(11), menus_colour(12)};
            int           wrong      = 0;
            for (int py = 0; py < 48; ++py) {
                for (int px = 0; px < 80; ++px) {
                    wrong += minimap_composite[static_cast<size_t>(py) * 80 + px] !=
                             colours[((px >> 1) + (py >> 1)) % 3];
                }
            }
            EXPECT_EQ(wrong, 0) << "every pixel shows its tile's megatile";
            // Leaving the area gives the settings back; coming back shows the map again.
            point_at(room, area->rect.right + 5, area->rect.bottom + 5);
            for (int id : covered) {
                EXPECT_TRUE(shown(id)) << id;
            }
            EXPECT_EQ(minimap_panel, nullptr);
            point_at(room, area->rect.left + 2, area->rect.top + 2);
            EXPECT_NE(minimap_panel, nullptr);
            // The countdown closes the preview: the settings show and pointing at the area shows nothing.
            chat_room_countdown(5);
            EXPECT_EQ(minimap_panel, nullptr);
            EXPECT_FALSE(minimap_preview_loaded());
            for (int id : covered) {
                EXPECT_TRUE(shown(id)) << id;
            }
            point_at(room, area->rect.left + 2, area->rect.top + 2);
            EXPECT_EQ(minimap_panel, nullptr);
        }),
                                 press(7),
                                 until_closed(),
    };
    glue_chat();
    EXPECT_EQ(program_state, 1);
}

TEST_F(ChatRoomPreview, LeavingTheRoomClosesTheShownPreview) {
    script = {
        in_room(false),
        [](DialogControl*) { return minimap_preview_loaded(); },
        check([] {
            DialogControl* area = find(6);
            ASSERT_NE(area, nullptr);
            point_at(glue_current_dialog, area->rect.left + 2, area->rect.top + 2);
            EXPECT_NE(minimap_panel, nullptr);
        }),
        press(8),
    };
    glue_chat();
    EXPECT_FALSE(local_provider_in_game());
    EXPECT_EQ(minimap_panel, nullptr);
    EXPECT_FALSE(minimap_preview_loaded());
}

}  // namespace
