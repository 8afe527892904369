// Pushes of mod data into the demo game started directly, through the program's command table: what a push
// answers and lists, a push that does not read leaving everything as it was, two pushes of one unit name
// and the retyping of the older one's units, the refusal in a game not started directly, and the replay of a
// game with a push giving every frame's state hash again.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/game/tool_acts.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/game_settings.h"
#include "engine/shell/mod_data.h"
#include "engine/shell/mod_push.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/mods_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

using test_support::NoDisplay;

// Every weapon's damage raised and every unit made at once and nearly blind: the demo game goes otherwise
// than without the push.
std::string hard_and_quick() {
    std::string types = "{\"weapons\":{";
    for (int w = 0; w < 130; ++w) {
        types += (w == 0 ? "" : ",") + std::string("\"hard_") + std::to_string(w) +
                 "\":{\"edit\":" + std::to_string(w) + ",\"damage\":500}";
    }
    types += "},\"units\":{";
    for (int u = 0; u < 228; ++u) {
        types += (u == 0 ? "" : ",") + std::string("\"quick_") + std::to_string(u) +
                 "\":{\"edit\":" + std::to_string(u) + ",\"build_time\":1,\"sight_range\":1}";
    }
    return types + "}}";
}

class ModPush : public ::testing::Test {
protected:
    void SetUp() override {
        reset_mod_tables();
        mod_rules_on = 0;
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
        mods_.use("");
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        ASSERT_TRUE(plat::create_directories(folder_, &error)) << error;
    }
    void TearDown() override {
        mods_.use("");
        load_mod_data();
        reset_mod_tables();
        mod_rules_on = 0;
    }

    DemoGameResult play(uint32_t frames, const std::function<void(uint32_t)>& after_frame) {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.seed        = 3;
        options.frame_cap   = frames;
        options.hash_frames = true;
        options.after_frame = after_frame;
        return play_demo_game(options);
    }

    // run: the command through the table; the reply as the channel sends it, read back by jq (which must
    // take it) and parsed; ok_ its answer, keys_ its members in order.
    PortJson run(const char* command, const std::string& request_text) {
        PortJson request;
        EXPECT_TRUE(json_parse(request_text, request)) << request_text;
        std::string members;
        ok_                     = run_control_command(command, request, members);
        const std::string reply = ok_ ? "{\"id\":1,\"ok\":true" + (members.empty() ? "" : "," + members) + "}"
                                      : "{\"id\":1,\"ok\":false,\"error\":" + json_quote(members) + "}";
        const std::string path  = tmp_ / "reply.json";
        std::string       error;
        EXPECT_TRUE(plat::write_file_atomic(path, reply, &error)) << error;
        const std::vector<uint8_t> keys =
            test_support::command_output("jq -e -c keys_unsorted '" + path + "'");
        keys_ = std::string(keys.begin(), keys.end());
        PortJson parsed;
        EXPECT_TRUE(json_parse(reply, parsed)) << reply;
        return parsed;
    }

    NoDisplay                       no_display_;
    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    std::string                     install_ = tmp_ / "install";
    std::string                     folder_  = tmp_ / "pushed/";
    DemoInstallSession              session_;
    bool                            ok_ = false;
    std::string                     keys_;
};

TEST_F(ModPush, PushesAnswerListAndRetypeWhileBadOnesChangeNothing) {
    bool ran = false;
    play(40, [&](uint32_t frame) {
        if (frame != 20) {
            return;
        }
        ran = true;
        // Before any push: nothing live, no submissions, the start's mod (none).
        PortJson listed = run("mod_submissions", "{}");
        EXPECT_TRUE(ok_);
        EXPECT_EQ(keys_, "[\"id\",\"ok\",\"live\",\"mod\",\"submissions\"]\n");
        EXPECT_FALSE(json_member(listed, "live").flag);
        EXPECT_EQ(json_member(listed, "mod").text, "");
        EXPECT_EQ(json_count(json_member(listed, "submissions")), 0u);

        // Refusals: neither a mod with data nor a folder; types that do not read.
        const uint32_t index   = mod_tables().mod_load_index;
        PortJson       refused = run("mod_push", "{\"mod\":\"no-such-mod\"}");
        EXPECT_FALSE(ok_);
        EXPECT_EQ(json_member(refused, "error").text,
                  "mod_push needs mod, one of the mods that bring data (mods lists them), or a folder");
        refused = run("mod_push",
                      "{\"folder\":\"" + folder_ + "\",\"types\":" + json_quote(fixture::kPushBroken) + "}");
        EXPECT_FALSE(ok_);
        EXPECT_FALSE(json_member(refused, "error").text.empty());
        EXPECT_EQ(mod_tables().mod_load_index, index) << "a push that does not read leaves the tables";
        EXPECT_EQ(pushes_live, 0);
        EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), 0u);

        // A push without a name is "pushed"; its new unit is listed with its id.
        PortJson first =
            run("mod_push", "{\"folder\":\"" + folder_ + "\",\"types\":" + fixture::kPushSkimmerFirst + "}");
        ASSERT_TRUE(ok_) << json_member(first, "error").text;
        EXPECT_EQ(keys_, "[\"id\",\"ok\",\"submission\",\"mod\",\"units\",\"records\",\"replaced\"]\n");
        EXPECT_EQ(json_member(first, "mod").text, "pushed");
        EXPECT_EQ(json_member(first, "submission").number, index + 1);
        const PortJson& units = json_member(first, "units");
        ASSERT_EQ(json_count(units), 1u);
        EXPECT_EQ(json_member(json_element(units, 0), "name").text, "skimmer");
        const int first_type = json_int32_or(json_member(json_element(units, 0), "id"), -1);
        EXPECT_GE(first_type, 256);
        EXPECT_EQ(json_member(json_member(first, "records"), "units").number, 1);
        EXPECT_EQ(json_member(json_member(first, "records"), "weapons").number, 0);

        // A unit of the first push's type on the map, then a second push of the same name with "last".
        CUnit* made = create_unit(first_type, 200, 200, 0);
        ASSERT_NE(made, nullptr);
        PortJson second = run("mod_push", "{\"mod\":\"again\",\"folder\":\"" + folder_ +
                                              "\",\"replace\":\"last\",\"types\":" +
                                              json_quote(fixture::kPushSkimmerSecond) + "}");
        ASSERT_TRUE(ok_) << json_member(second, "error").text;
        const int second_type =
            json_int32_or(json_member(json_element(json_member(second, "units"), 0), "id"), -1);
        EXPECT_NE(second_type, first_type);
        EXPECT_EQ(json_member(second, "replaced").number, 1);
        EXPECT_EQ(made->unit_type, second_type) << "the older push's unit takes the newest row of its name";
        EXPECT_EQ(newest_unit_type_of_name(first_type), second_type);
        // The first push's card trains the newest skimmer.
        bool card_found = false;
        for (const PortModCard& card : mod_tables().cards.cards) {
            if (card.owner == first_type) {
                card_found = true;
                EXPECT_EQ(card.unit, second_type);
            }
        }
        EXPECT_TRUE(card_found);
        EXPECT_EQ(load_index_of_unit_type(second_type), last_mod_load_index());
        EXPECT_EQ(load_index_of_unit_type(3), 0) << "a classic type is no push's";

        // A mod of the folder by its id: its data folder's types, listed under its id.
        const PortJson third = run("mod_push", "{\"mod\":\"edits-mod\"}");
        ASSERT_TRUE(ok_) << json_member(third, "error").text;
        EXPECT_EQ(json_member(third, "mod").text, "edits-mod");
        EXPECT_EQ(json_member(json_member(third, "records"), "weapons").number, 1);
        EXPECT_EQ(json_member(third, "replaced").number, 0) << "no replace asked";

        listed = run("mod_submissions", "{}");
        EXPECT_TRUE(json_member(listed, "live").flag);
        const PortJson& list = json_member(listed, "submissions");
        ASSERT_EQ(json_count(list), 3u);
        EXPECT_EQ(json_member(json_element(list, 0), "mod").text, "pushed");
        EXPECT_EQ(json_member(json_element(list, 1), "mod").text, "again");
        EXPECT_EQ(json_member(json_element(list, 1), "at").text.size(), 8u) << "hh:mm:ss";
        EXPECT_EQ(json_count(json_member(json_element(list, 1), "units")), 1u);
    });
    EXPECT_TRUE(ran);
    // The next game's set-up puts the pushes away with their submissions.
    play(2, {});
    PortJson listed = run("mod_submissions", "{}");
    EXPECT_FALSE(json_member(listed, "live").flag);
    EXPECT_EQ(json_count(json_member(listed, "submissions")), 0u);
}

// What a frame's recorded commands cannot carry is refused before it changes anything: one push too large,
// or a second that the frame has no room left for, which the next frame takes.
TEST_F(ModPush, APushTheReplayCannotCarryIsRefused) {
    const auto with_comment = [&](size_t bytes) {
        return "{\"folder\":\"" + folder_ + "\",\"types\":{\"comment\":\"" + std::string(bytes, 'c') +
               "\",\"units\":{\"skimmer\":{\"base\":0}}}}";
    };
    int asked = 0;
    play(12, [&](uint32_t frame) {
        if (frame == 5) {
            ++asked;
            PortJson answer = run("mod_push", with_comment(100000));
            EXPECT_FALSE(ok_);
            EXPECT_EQ(json_member(answer, "error")
                          .text.rfind("the push is more than this frame's replay can carry", 0),
                      0u)
                << json_member(answer, "error").text;
            EXPECT_EQ(pushes_live, 0);
            EXPECT_TRUE(mod_tables().tables[kModUnits].new_rows.empty());
            answer = run("mod_push", with_comment(50000));
            EXPECT_TRUE(ok_) << json_member(answer, "error").text;
            answer = run("mod_push", with_comment(50000));
            EXPECT_FALSE(ok_) << "the frame's room is taken";
            EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), 1u);
        }
        if (frame == 6) {
            ++asked;
            const PortJson answer = run("mod_push", with_comment(50000));
            EXPECT_TRUE(ok_) << json_member(answer, "error").text;
            EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), 2u);
        }
    });
    EXPECT_EQ(asked, 2);
}

TEST_F(ModPush, AGameNotStartedDirectlyTakesNoPush) {
    // No game at all.
    PortJson refused = run("mod_push", "{\"folder\":\"" + folder_ + "\",\"types\":{}}");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(json_member(refused, "error").text, "mod_push needs Debug Tools' canvas game");
    DemoGameOptions options;
    options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.watcher     = false;  // seated as the set-up screens seat a game
    options.frame_cap   = 5;
    bool asked          = false;
    options.after_frame = [&](uint32_t) {
        if (asked) {
            return;
        }
        asked = true;
        EXPECT_FALSE(game_started_directly());
        const PortJson answer = run(
            "mod_push", "{\"folder\":\"" + folder_ + "\",\"types\":{\"units\":{\"skimmer\":{\"base\":0}}}}");
        EXPECT_FALSE(ok_);
        EXPECT_EQ(json_member(answer, "error").text, "mod_push needs Debug Tools' canvas game");
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(asked);
    EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), 0u);
}

int32_t still_clock() {
    return 1000;
}

// A save loaded from inside a game started directly hands the direct start on: the loaded game takes
// pushes, and so does the game a restart asked from inside it begins. A save loaded once the game is over,
// as the menus load one, starts a game that was not started directly.
TEST_F(ModPush, TheGameADirectGameHandsOnToTakesPushes) {
    const int16_t state_was = program_state;
    // The saves' folders are below the data folder, as the program's start makes it the base path; the
    // base path is put back however the test ends.
    struct BaseKept {
        char was[1024] = {};
        BaseKept() { kovel_get_base_path(was, sizeof was, 0); }
        ~BaseKept() { kovel_set_base_path(was); }
    } base_kept;
    ASSERT_EQ(kovel_set_base_path(settings_.folder().c_str()), 1);
    const struct Case {
        const char*           what;
        std::function<bool()> at_frame_30;  // sent from inside the direct game; null: nothing
        bool                  load_after;   // the save loaded once the direct game is over
        bool                  restores;     // the next game is the save's
        bool                  direct;
    } cases[] = {
        {"a save loaded from inside the game", [] { return send_cmd_load_game(1, "Handed"); }, false, true,
         true},
        {"a save loaded once the game is over", nullptr, true, true, false},
        {"a restart asked from inside the game", [] { return send_cmd_restart(); }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string save_error = "not saved";
        bool        sent       = false;
        // The direct game stops itself when the load runs; the cap is the deadline. The state loop plays
        // every game in state 3.
        program_state              = 3;
        const DemoGameResult first = play(400, [&](uint32_t frame) {
            if (frame == 20) {
                // The saves' folder is the player's, whom the set-up screens name.
                std::snprintf(local_player_name, sizeof local_player_name, "Tamsin");
                save_error = save_game(1, "Handed", 0) == 1 ? "" : saved_game_error();
            }
            if (frame == 30 && c.at_frame_30) {
                sent = c.at_frame_30();
            }
            if (frame == 60 && !c.at_frame_30) {
                stop_game_loop(4);
            }
        });
        ASSERT_TRUE(first.ready) << first.error;
        ASSERT_EQ(save_error, "");
        ASSERT_EQ(sent, c.at_frame_30 != nullptr);
        ASSERT_LT(first.frames, 400u) << "the game did not stop for what was sent: " << saved_game_error();
        if (c.load_after) {
            // As the menus load it: no game is running.
            program_state = 4;
            ASSERT_EQ(open_saved_game(0, "Handed"), 1) << saved_game_error();
        }
        ASSERT_EQ(saved_game_restoring, c.restores);
        if (!c.restores) {
            ASSERT_EQ(next_game_state, 5) << "the game stopped for a restart";
        }

        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        ASSERT_EQ(ready, 1) << saved_game_error();
        close_saved_game();
        set_game_clock(&still_clock);
        begin_game_run();
        EXPECT_EQ(game_started_directly(), c.direct);
        ASSERT_EQ(run_headless_frames(1), 1);
        const PortJson answer = run(
            "mod_push", "{\"folder\":\"" + folder_ + "\",\"types\":{\"units\":{\"skimmer\":{\"base\":0}}}}");
        EXPECT_EQ(ok_, c.direct) << json_member(answer, "error").text;
        EXPECT_EQ(mod_tables().tables[kModUnits].new_rows.size(), c.direct ? 1u : 0u);
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
        clear_restoring_flag();
        program_state        = state_was;
        local_player_name[0] = '\0';
        reset_mod_tables();
    }
}

// The push is carried in the recorded commands: the replay pushes it on its frame, and every frame's hash
// comes again, while the game without the push is another game.
TEST_F(ModPush, AReplayOfAGameWithAPushPlaysItBack) {
    constexpr uint32_t   kFrames = 1500;
    const std::string    types   = hard_and_quick();
    const DemoGameResult plain   = play(kFrames, {});
    ASSERT_TRUE(plain.ready) << plain.error;
    const DemoGameResult pushed = play(kFrames, [&](uint32_t frame) {
        if (frame == 30) {
            const PortJson answer =
                run("mod_push", "{\"folder\":\"" + folder_ + "\",\"types\":" + types + "}");
            EXPECT_TRUE(ok_) << json_member(answer, "error").text;
            EXPECT_EQ(weapons_dat.damage[0], 500);
        }
    });
    ASSERT_TRUE(pushed.ready) << pushed.error;
    ASSERT_EQ(pushed.hashes.size(), plain.hashes.size());
    EXPECT_NE(pushed.hashes, plain.hashes) << "the push changes the game";
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, pushed.hashes);
}

// A replay's push reads the folder's image files again: with the bytes the game pushed it plays the pushed
// game back; with an image changed since, the push is refused and the replay is the game without it.
TEST_F(ModPush, AReplayedPushTakesOnlyTheFilesItWasMadeOf) {
    constexpr uint32_t kFrames = 1500;
    const auto         grp     = [](int16_t colour) {
        const std::vector<uint8_t> bytes =
            fixture::write_grp(2, 2, {fixture::GrpFrameImage{0, 0, 2, 2, std::vector<int16_t>(4, colour)}});
        return std::string(bytes.begin(), bytes.end());
    };
    std::string error;
    ASSERT_TRUE(plat::write_file_atomic(folder_ + "look.grp", grp(20), &error)) << error;
    std::string types = hard_and_quick();
    types.back()      = ',';
    types += "\"images\":{\"look\":{\"base\":0,\"grp\":\"look.grp\"}}}";
    const DemoGameResult plain = play(kFrames, {});
    ASSERT_TRUE(plain.ready) << plain.error;
    const DemoGameResult pushed = play(kFrames, [&](uint32_t frame) {
        if (frame == 30) {
            const PortJson answer =
                run("mod_push", "{\"folder\":\"" + folder_ + "\",\"types\":" + types + "}");
            EXPECT_TRUE(ok_) << json_member(answer, "error").text;
            EXPECT_EQ(json_member(json_member(answer, "records"), "images").number, 1);
        }
    });
    ASSERT_TRUE(pushed.ready) << pushed.error;
    ASSERT_NE(pushed.hashes, plain.hashes) << "the push changes the game";
    const std::string replay = settings_.folder() + "maps/replays/LastReplay.rep";
    const struct Case {
        const char* what;
        int16_t     colour;  // of the image in the folder as the replay plays
        bool        pushed_again;
    } cases[] = {
        {"the folder as the game pushed it", 20, true},
        {"the image changed since the push", 21, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::write_file_atomic(folder_ + "look.grp", grp(c.colour), &error)) << error;
        const DemoGameResult replayed = play_demo_replay(replay, true);
        ASSERT_TRUE(replayed.ready) << replayed.error;
        EXPECT_EQ(replayed.hashes, c.pushed_again ? pushed.hashes : plain.hashes);
    }
}

// A saved game carries its pushes: the load pushes them again before the saved units, some of a pushed type,
// are read, and the loaded game's own save would carry them on. A push whose image changed in the folder
// since is not the game that was saved: the load is refused with the push's number.
TEST_F(ModPush, ASavedGameCarriesItsPushes) {
    const int16_t state_was = program_state;
    struct BaseKept {
        char was[1024] = {};
        BaseKept() { kovel_get_base_path(was, sizeof was, 0); }
        ~BaseKept() { kovel_set_base_path(was); }
    } base_kept;
    ASSERT_EQ(kovel_set_base_path(settings_.folder().c_str()), 1);
    const auto grp = [](int16_t colour) {
        const std::vector<uint8_t> bytes =
            fixture::write_grp(2, 2, {fixture::GrpFrameImage{0, 0, 2, 2, std::vector<int16_t>(4, colour)}});
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string types =
        "{\"units\":{\"skimmer\":{\"base\":0}},\"images\":{\"look\":{\"base\":0,\"grp\":\"look.grp\"}}}";
    const struct Case {
        const char* what;
        int16_t     colour;   // of the image in the folder as the save loads
        const char* refusal;  // null: loaded
    } cases[] = {
        {"the folder as the game pushed it", 20, nullptr},
        {"the image changed since the push", 21, "the saved game's push 1 of mod data does not load again: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(plat::write_file_atomic(folder_ + "look.grp", grp(20), &error)) << error;
        std::string save_error     = "not saved";
        int         pushed_type    = -1;
        program_state              = 3;
        const DemoGameResult first = play(400, [&](uint32_t frame) {
            if (frame == 10) {
                const PortJson answer =
                    run("mod_push", "{\"folder\":\"" + folder_ + "\",\"types\":" + types + "}");
                ASSERT_TRUE(ok_) << json_member(answer, "error").text;
                pushed_type =
                    json_int32_or(json_member(json_element(json_member(answer, "units"), 0), "id"), -1);
                ASSERT_NE(create_unit(pushed_type, 200, 200, 0), nullptr);
            }
            if (frame == 20) {
                std::snprintf(local_player_name, sizeof local_player_name, "Tamsin");
                save_error = save_game(1, "Pushed", 0) == 1 ? "" : saved_game_error();
            }
            if (frame == 30) {
                stop_game_loop(4);
            }
        });
        ASSERT_TRUE(first.ready) << first.error;
        ASSERT_EQ(save_error, "");
        ASSERT_GE(pushed_type, 256);
        // The next game's set-up puts the pushes away: only the save can bring them back.
        ASSERT_TRUE(plat::write_file_atomic(folder_ + "look.grp", grp(c.colour), &error)) << error;
        program_state = 4;
        ASSERT_EQ(open_saved_game(0, "Pushed"), 1) << saved_game_error();
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        if (c.refusal != nullptr) {
            EXPECT_EQ(ready, 0);
            EXPECT_EQ(std::string(saved_game_error()).rfind(c.refusal, 0), 0u) << saved_game_error();
            end_game(0);
        } else {
            ASSERT_EQ(ready, 1) << saved_game_error();
            close_saved_game();
            int of_pushed_type = 0;
            for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
                of_pushed_type += unit->unit_type == pushed_type ? 1 : 0;
            }
            EXPECT_EQ(of_pushed_type, 1) << "the saved unit of the pushed type";
            EXPECT_EQ(row_id_by_name(kModUnits, "skimmer"), pushed_type);
            EXPECT_EQ(game_pushes().size(), 1u) << "a save of the loaded game carries the push on";
            set_game_clock(nullptr);
            end_game(0);
        }
        clear_restoring_flag();
        program_state        = state_was;
        local_player_name[0] = '\0';
        reset_mod_tables();
    }
}

}  // namespace

namespace {

const char* const kProbeScript = R"(-- Functions a tool calls by hand.
function pair(e)
    vq.log("pair for", e.unit or 0, e.test)
    return 1.5, 2
end

function odd(e)
    vq.log("odd \255 byte")
    vq.game_set("flag", true)
    vq.game_set("broken", 0/0)
    vq.game_set("count", 3)
    return 7
end

function mark(e)
    vq.set(e.unit, "marks", 2)
end

function grow(e)
    vq.make(0, 0, e.x, e.y, 2)
end
)";

// The scripts' commands on a game of a mod whose scripts are only functions to call.
class ScriptCommands : public ModPush {
protected:
    void SetUp() override {
        ModPush::SetUp();
        mods_.add("probe", R"({"id": "probe", "name": "Probe", "data": "./"})");
        std::string error;
        ASSERT_TRUE(plat::write_file_atomic(mods_ / "probe/types.json", "{}", &error)) << error;
        ASSERT_TRUE(plat::create_directories(mods_ / "probe/scripts", &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(mods_ / "probe/scripts/probe.lua", kProbeScript, &error))
            << error;
        rescan_mods();
        mods_.use("probe");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "probe") << mod_error_text();
    }
};

TEST_F(ScriptCommands, ScriptsAndCallsAnswerWhatTheScriptsHoldAndDid) {
    bool ran = false;
    play(30, [&](uint32_t frame) {
        if (frame != 10) {
            return;
        }
        ran            = true;
        PortJson state = run("scripts", "{}");
        EXPECT_TRUE(ok_);
        EXPECT_EQ(keys_,
                  "[\"id\",\"ok\",\"on\",\"files\",\"functions\",\"frame\",\"errors\",\"heap\",\"channels\","
                  "\"game\",\"units\",\"logged\",\"log\"]\n");
        EXPECT_TRUE(json_member(state, "on").flag);
        ASSERT_EQ(json_count(json_member(state, "files")), 1u);
        EXPECT_EQ(json_element(json_member(state, "files"), 0).text, "probe.lua");
        EXPECT_EQ(json_count(json_member(state, "functions")), 4u);
        EXPECT_EQ(json_member(json_element(json_member(state, "functions"), 1), "name").text, "odd");
        EXPECT_GT(json_member(state, "heap").number, 0);
        const double logged = json_member(state, "logged").number;

        // "selected" with nothing selected: no unit; both results.
        PortJson called = run("script_call", "{\"function\":\"pair\",\"unit\":\"selected\"}");
        ASSERT_TRUE(ok_) << json_member(called, "error").text;
        EXPECT_EQ(keys_, "[\"id\",\"ok\",\"called\",\"unit\",\"result\",\"result2\",\"log\"]\n");
        EXPECT_TRUE(json_member(called, "called").flag);
        EXPECT_EQ(json_member(called, "unit").number, 0);
        EXPECT_EQ(json_member(called, "result").number, 1.5);
        EXPECT_EQ(json_member(called, "result2").number, 2);
        ASSERT_EQ(json_count(json_member(called, "log")), 1u);
        EXPECT_NE(json_element(json_member(called, "log"), 0).text.find("pair for 0 1"), std::string::npos);

        // Invalid UTF-8 in a line and a kept NaN still make JSON that jq reads.
        called = run("script_call", "{\"function\":\"odd\"}");
        ASSERT_TRUE(ok_);
        EXPECT_EQ(json_member(called, "result").number, 7);
        EXPECT_FALSE(json_member(called, "result2").kind == kJsonNumber) << "one result only";
        state                = run("scripts", "{}");
        const PortJson& game = json_member(state, "game");
        EXPECT_TRUE(json_member(game, "flag").flag);
        EXPECT_EQ(json_member(game, "count").number, 3);
        const PortJson& broken = json_member(game, "broken");
        EXPECT_TRUE(broken.kind == kJsonNull || broken.kind == kJsonAbsent) << json_write(game);

        // A unit by its table place: the unit's kept value under "units".
        const CUnit* first = first_visible_unit();
        ASSERT_NE(first, nullptr);
        const uint32_t place = unit_index(first) - 1;
        called = run("script_call", "{\"function\":\"mark\",\"unit\":" + std::to_string(place) + "}");
        ASSERT_TRUE(json_member(called, "called").flag) << json_write(called);
        EXPECT_EQ(json_member(called, "unit").number, unit_to_id(first));
        EXPECT_FALSE(json_member(called, "result").kind == kJsonNumber) << "no result given";
        state            = run("scripts", "{}");
        bool unit_listed = false;
        for (const PortJson& unit : json_member(state, "units").elements) {
            if (json_member(unit, "id").number == place) {
                unit_listed = true;
                EXPECT_EQ(json_member(unit, "type").number, first->unit_type);
                EXPECT_EQ(json_member(json_member(unit, "values"), "marks").number, 2);
                EXPECT_EQ(json_member(unit, "orders").kind, kJsonArray);
            }
        }
        EXPECT_TRUE(unit_listed) << json_write(json_member(state, "units"));

        // A name that is no function: called false, its error in the log, no failure.
        called = run("script_call", "{\"function\":\"absent\"}");
        ASSERT_TRUE(ok_);
        EXPECT_FALSE(json_member(called, "called").flag);
        EXPECT_EQ(json_count(json_member(called, "log")), 1u);
        called = run("script_call", "{}");
        ASSERT_TRUE(ok_);
        EXPECT_FALSE(json_member(called, "called").flag);
        EXPECT_EQ(json_count(json_member(called, "log")), 0u) << "an empty name writes no line";

        // "since" past the lines written gives none; at the first of the call's lines, those.
        state = run("scripts", "{\"since\":" + std::to_string(static_cast<uint64_t>(logged) + 100) + "}");
        EXPECT_EQ(json_count(json_member(state, "log")), 0u);
        state = run("scripts", "{\"since\":" + std::to_string(static_cast<uint64_t>(logged)) + "}");
        EXPECT_GE(json_count(json_member(state, "log")), 3u);
    });
    EXPECT_TRUE(ran);
}

TEST_F(ScriptCommands, CallsAreRefusedOutsideADirectGameWithScripts) {
    PortJson refused = run("script_call", "{\"function\":\"pair\"}");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(
        json_member(refused, "error").text,
        "script_call is for Debug Tools' canvas game, as a call outside the game's frame is no replay's");
    // A game without scripts: the classic data.
    mods_.use("");
    load_mod_data();
    bool asked = false;
    play(3, [&](uint32_t) {
        if (asked) {
            return;
        }
        asked                 = true;
        const PortJson answer = run("script_call", "{\"function\":\"pair\"}");
        EXPECT_FALSE(ok_);
        EXPECT_EQ(json_member(answer, "error").text, "the game has no scripts");
        const PortJson state = run("scripts", "{}");
        EXPECT_TRUE(ok_);
        EXPECT_EQ(keys_,
                  "[\"id\",\"ok\",\"on\",\"files\",\"functions\",\"frame\",\"errors\",\"heap\",\"channels\","
                  "\"game\",\"logged\",\"log\"]\n")
            << "no units while the scripts are off";
        EXPECT_FALSE(json_member(state, "on").flag);
    });
    EXPECT_TRUE(asked);
}

// A call that makes units is carried in the recorded commands: the replay makes them on the same frame.
TEST_F(ScriptCommands, AReplayOfAGameWithACallPlaysItBack) {
    constexpr uint32_t   kFrames = 400;
    const DemoGameResult plain   = play(kFrames, {});
    ASSERT_TRUE(plain.ready) << plain.error;
    const DemoGameResult called = play(kFrames, [&](uint32_t frame) {
        if (frame == 25) {
            const CUnit* first = first_visible_unit();
            ASSERT_NE(first, nullptr);
            const PortJson answer =
                run("script_call", "{\"function\":\"grow\",\"x\":" + std::to_string(first->position_x) +
                                       ",\"y\":" + std::to_string(first->position_y) + "}");
            EXPECT_TRUE(json_member(answer, "called").flag) << json_write(answer);
        }
    });
    ASSERT_TRUE(called.ready) << called.error;
    EXPECT_NE(called.hashes, plain.hashes) << "the call changes the game";
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, called.hashes);
}

}  // namespace
