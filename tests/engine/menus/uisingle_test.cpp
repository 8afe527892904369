// The campaign tables, the single-player start and what follows a mission, over mission maps and a
// profile of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/Teams.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/game/trigaction_flow.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluLogin.h"
#include "engine/menus/gluRdy.h"
#include "engine/menus/gluScore.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiMulti.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_glue.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/PlayerTables.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/menus/glue_stage.h"
#include "tests/support/fight_game.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using namespace glue_stage;

// Mission n's map lies in "campaign\sorrel\m<n>" (n = 1..64; 41 in "keep41"), a folder of loose scenario
// data.
std::vector<std::string> mission_names() {
    std::vector<std::string> names(65);
    for (int n = 1; n < 65; ++n) {
        names[static_cast<size_t>(n)] =
            "campaign\\sorrel\\" + std::string(n == 41 ? "keep" : "m") + std::to_string(n);
    }
    return names;
}

// Every mission's briefing: a text for 2 s, the objectives, a portrait in frame 0, a wait of 1 s, then a
// transmission whose talk lasts 1,500 + 500 ms in frame 0.
fixture::TriggerPlan briefing_plan() {
    fixture::TriggerPlan t;
    t.players = {17};
    t.conditions.push_back({0, 0, 0, 0, 0, 13, 0, 0});
    t.actions.push_back({0, 3, 0, 2000, 0, 0, 0, 3, 0, 0});    // text
    t.actions.push_back({0, 4, 0, 0, 0, 0, 0, 4, 0, 0});       // objectives
    t.actions.push_back({0, 0, 0, 0, 0, 0, 12, 5, 0, 0});      // show portrait: unit 12 in frame 0
    t.actions.push_back({0, 0, 0, 1000, 0, 0, 0, 1, 0, 0});    // wait
    t.actions.push_back({0, 5, 0, 1500, 0, 500, 0, 8, 8, 0});  // transmission
    return t;
}

// A step that clicks through the mission's opening text pages (their viewer pages on a timer of its own)
// until screen n's dialog is up.
Step pages_then(int screen) {
    return [screen](DialogControl*) {
        if (glue_screen == screen && glue_current_dialog != nullptr &&
            first_open_dialog() == glue_current_dialog) {
            return true;
        }
        if (first_open_dialog() != nullptr && first_open_dialog() != glue_current_dialog &&
            glue_current_popup() == nullptr) {
            plat::post_window_message({nullptr, plat::kMsgLeftDown, 1, plat::pack_position(320, 240)});
            plat::post_window_message({nullptr, plat::kMsgLeftUp, 0, plat::pack_position(320, 240)});
        }
        return false;
    };
}

class CampaignFlow : public GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        std::vector<fixture::ArchiveFile> files = fixture::game_type_files();
        fixture::ScenarioPlan             plan;
        plan.version  = 63;
        plan.owners   = {6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 7};
        plan.sides    = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 4};
        plan.briefing = fixture::write_triggers({briefing_plan()});
        plan_mission(plan);
        names_ = mission_names();
        for (int n = 1; n < 65; ++n) {
            plan.strings = {"Sorrel " + std::to_string(n), "A mission of the test's own.", "Hold the ford",
                            "Keep the ford until dawn", "Riders come"};
            files.push_back(
                {names_[static_cast<size_t>(n)] + "\\dunmedit\\scenario.chk", fixture::write_scenario(plan)});
        }
        // One archive of the menus' files and the missions' in place of the stage's.
        std::vector<fixture::ArchiveFile> dialogs;
        for (const std::string& name : fixture::glue_dialog_names()) {
            dialogs.push_back({name, builtin_dialog_bytes(*find_builtin_dialog_row(name.c_str()))});
        }
        for (fixture::ArchiveFile& f : fixture::glue_files(dialogs)) {
            files.push_back(std::move(f));
        }
        // The opening pages of the first missions, which the ready rooms show before they open.
        const std::string page = "</SCREENCENTER>Sorrel</PAGE>";
        for (const char* name : {"rez\\EstV0t.txt", "rez\\EstV01.txt"}) {
            files.push_back({name, std::vector<uint8_t>(page.begin(), page.end())});
        }
        kovel_archive_close(archive_);
        std::string       error;
        const std::string path = tmp_.path() + "/Missions.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        for (int n = 0; n < 65; ++n) {
            paths_[n] = names_[static_cast<size_t>(n)].c_str();
        }
        old_paths_             = mission_map_paths;
        old_count_             = mission_map_path_count;
        mission_map_paths      = paths_;
        mission_map_path_count = 65;
        ASSERT_TRUE(load_game_templates());
        std::snprintf(local_player_name, sizeof local_player_name, "%s", "Wren");
        PlayerProfile p{};
        ASSERT_TRUE(create_player_profile("Wren", &p));
        saved_slots_ = std::vector<PlayerSlot>(player_slots, player_slots + kClassicPlayerSlots);
    }
    void TearDown() override {
        leave_network_game(0);
        std::copy(saved_slots_.begin(), saved_slots_.end(), player_slots);
        free_game_templates(0);
        mission_map_paths      = old_paths_;
        mission_map_path_count = old_count_;
        current_mission_index  = 0;
        campaign_mission       = 0;
        local_player_name[0]   = '\0';
        set_current_campaign_entry(nullptr);
        set_pending_campaign_cinematic(kNoCinematic);
        set_custom_single_game(false);
        clear_mission_ready_mark();
        reset_mission_texts();
        expansion_mode = 0;
        GlueStage::TearDown();
    }

    // Walks a table from its first entry by winning every mission: missions set up ("m<n>" with their
    // ready room's screen), cinematics played ("c<n>"), then where the table's end leads.
    std::string walk(int group, int campaign) {
        const CampaignEntry* first = campaign_table(group, campaign);
        expansion_mode             = static_cast<uint8_t>(group);
        // The closing page of mission 63 shows in its viewer, closed here as soon as it runs.
        dialog_idle_hook = [](DialogControl* viewer) { dialog_close(viewer); };
        set_current_campaign_entry(first);
        campaign_mission = first->mission;
        std::string steps;
        for (int guard = 0; guard < 40; ++guard) {
            if (!single_player_continue(true)) {
                return steps + "false";
            }
            if (program_state == 10) {
                steps += "c" + std::to_string(pending_campaign_cinematic()) + " ";
                set_pending_campaign_cinematic(kNoCinematic);
                continue;
            }
            if (program_state == 9) {
                return steps + "epilogue";
            }
            if (glue_screen == 6 || glue_screen == 22) {
                return steps + "screen " + std::to_string(glue_screen);
            }
            steps += "m" + std::to_string(campaign_mission) + "@" + std::to_string(glue_screen) + " ";
            leave_network_game(0);
        }
        return steps + "...";
    }

    // What a stage built on this one adds to every mission's map.
    virtual void plan_mission(fixture::ScenarioPlan&) {}

    PlayerProfile profile() {
        PlayerProfile p{};
        EXPECT_TRUE(load_player_profile("Wren", &p));
        return p;
    }

    std::vector<std::string> names_;
    const char*              paths_[65]{};
    const char* const*       old_paths_ = nullptr;
    int                      old_count_ = 0;
    std::vector<PlayerSlot>  saved_slots_;
};

// The campaign over the fight's game data: every mission a soldier of the player's and a trigger that
// gives the player the victory once the game runs.
class CampaignGame : public fight_game::FightGameOn<CampaignFlow> {
protected:
    void plan_mission(fixture::ScenarioPlan& plan) override {
        plan.units.push_back({1, 600, 400, static_cast<uint16_t>(fight_game::kSoldier), 0, 0, 0});
        fixture::TriggerPlan win;
        win.conditions = {{0, 0, 0, 0, 0, 22}};       // always
        win.actions    = {{0, 0, 0, 0, 0, 0, 0, 1}};  // victory
        win.players    = {0};
        plan.triggers  = fixture::write_triggers({win});
    }

    // The mission's game, as the engine runs it once the menus hand over, until its trigger decides; then
    // the game ends as the end of a mission ends it.
    void play_until_won() {
        const fight_game::PlayedGame game = fight_game::play_set_up_game(400);
        EXPECT_GT(game.frames, 0) << "the game ran before its trigger decided";
        EXPECT_EQ(game.outcome, kOutcomeVictory) << "the map's trigger gave the victory";
        EXPECT_EQ(game.next_state, 6) << "a won game goes on to the score screen";
    }
};

TEST_F(CampaignFlow, EverySixTablesWalkWholeToTheirNextCampaignOrTheEpilogue) {
    const struct {
        int         group;
        int         campaign;
        const char* steps;
    } cases[] = {
        {0, kCampaignVelkar, "m2@7 m3@7 c6 m4@7 m5@7 m6@7 c7 m7@7 m8@7 m9@7 c8 m10@7 m11@7 c9 screen 6"},
        {0, kCampaignSkor, "m13@8 m14@8 c13 m15@8 m16@8 c14 m17@8 m18@8 m19@8 c15 m20@8 m21@8 c16 screen 6"},
        {0, kCampaignAurelic,
         "m23@9 m24@9 c20 m25@9 m26@9 c21 m27@9 m28@9 c22 m29@9 m30@9 m31@9 c23 epilogue"},
        {1, kCampaignAurelic, "m33@9 m34@9 m35@9 m36@9 m37@9 m38@9 m39@9 c25 screen 22"},
        {1, kCampaignVelkar, "m41@7 m42@7 m43@7 m44@7 m45@7 m46@7 m47@7 m48@7 c26 screen 22"},
        {1, kCampaignSkor,
         "m50@8 m51@8 m52@8 m53@8 m54@8 m55@8 m56@8 m57@8 m58@8 m59@8 m60@8 m61@8 m62@8 m63@8 m64@8 c27 "
         "epilogue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.campaign));
        EXPECT_EQ(walk(c.group, c.campaign), c.steps);
        // The profile holds the furthest entry reached: the closing cinematic's mission number.
        const CampaignEntry* e = campaign_table(c.group, c.campaign);
        while (e[1].mission != 0) {
            ++e;
        }
        const PlayerProfile p = profile();
        EXPECT_EQ((c.group == 0 ? p.classic_progress : p.expansion_progress)[c.campaign], e->mission);
        EXPECT_EQ(e[1].campaign, c.campaign) << "the end entry keeps its campaign";
    }
}

TEST_F(CampaignFlow, ADefeatPlaysTheSameGameAgainAndAMissingMissionStopsTheWalk) {
    set_current_campaign_entry(find_campaign_entry(kClassicTables, 5));
    campaign_mission = 5;
    EXPECT_TRUE(single_player_continue(false));
    EXPECT_EQ(program_state, 5);
    EXPECT_EQ(profile().classic_progress[kCampaignVelkar], 0u) << "a defeat records nothing";
    // A mission whose map is gone: the walk answers false and the screen stays.
    paths_[6]     = "campaign\\sorrel\\gone";
    program_state = 4;
    glue_screen   = 1;
    EXPECT_FALSE(single_player_continue(true));
    EXPECT_EQ(glue_screen, 1);
    EXPECT_EQ(profile().classic_progress[kCampaignVelkar], 6u) << "the progress is recorded before the start";
    // No entry at all for the mission played.
    set_current_campaign_entry(nullptr);
    campaign_mission = 0;
    EXPECT_FALSE(single_player_continue(true));
}

TEST_F(CampaignFlow, ANextScenarioSearchesTheTablesItsExtensionNames) {
    const struct {
        const char* next;
        int         mission;  // the mission set up next
        int         screen;
    } cases[] = {
        {"KEEP41.KXX", 41, 7},  // the expansion's Velkar table
        {"keep41.kxm", 5, 7},   // not in the classic tables: the current entry stays
        {"m3.KXM", 3, 7},
        {"m22.kxm", 22, 9},  // another campaign's table of the group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        set_current_campaign_entry(find_campaign_entry(kClassicTables, 5));
        campaign_mission = 5;
        set_next_scenario_name(c.next);
        ASSERT_TRUE(single_player_continue(true));
        EXPECT_EQ(campaign_mission, c.mission);
        EXPECT_EQ(glue_screen, c.screen);
        EXPECT_STREQ(next_scenario_name(), "") << "the name is used once";
        leave_network_game(0);
    }
}

TEST_F(CampaignFlow, AMissionIsSetUpAsAOnePlayerGameOfThePlayersName) {
    game_speed = 5;
    ASSERT_TRUE(setup_single_player_mission(12));
    EXPECT_EQ(campaign_mission, 12);
    EXPECT_EQ(current_mission_index, 12);
    EXPECT_EQ(std::string(game_settings.game_name), "Wren");
    EXPECT_EQ(std::string(game_settings.map_title), "Sorrel 12");
    EXPECT_EQ(game_settings.players, 1);
    EXPECT_EQ(game_settings.places, 1);
    EXPECT_EQ(game_settings.speed, 5);
    EXPECT_TRUE(uses_map_settings(&game_settings)) << "a mission is played by its map's settings";
    EXPECT_EQ(local_player_slot, 0);
    EXPECT_EQ(player_slots[0].type, 2);
    EXPECT_STREQ(player_slots[0].name, "Wren");
    EXPECT_FALSE(multiplayer_game);
    EXPECT_FALSE(setup_single_player_mission(0));
}

TEST(CampaignLocks, HintsAndQuestionsFollowTheProgressOfTheOtherCampaigns) {
    // progress by campaign index: Skor, Velkar, Aurelic.
    const struct {
        bool     expansion;
        uint32_t progress[3];
        int      hints[3];
    } cases[] = {
        {false, {0, 0, 0}, {-10, 0, -11}},  {false, {21, 12, 0}, {0, 0, -12}},
        {false, {0, 12, 0}, {0, 0, -12}},   {false, {22, 12, 0}, {0, 0, 0}},
        {false, {0, 11, 0}, {-10, 0, -11}}, {false, {5, 0, 3}, {0, 0, 0}},
        {true, {0, 0, 0}, {-11, -10, 0}},   {true, {0, 0, 40}, {-12, 0, 0}},
        {true, {0, 48, 40}, {-12, 0, 0}},   {true, {0, 49, 40}, {0, 0, 0}},
        {true, {0, 0, 39}, {-11, -10, 0}},
    };
    for (const auto& c : cases) {
        for (int campaign = 0; campaign < 3; ++campaign) {
            SCOPED_TRACE(std::to_string(c.expansion) + " campaign " + std::to_string(campaign) + " from " +
                         std::to_string(c.progress[0]) + "/" + std::to_string(c.progress[1]) + "/" +
                         std::to_string(c.progress[2]));
            EXPECT_EQ(campaign_lock_hint(c.expansion, campaign, c.progress), c.hints[campaign]);
        }
    }
    EXPECT_EQ(campaign_lock_question(false, kCampaignSkor), 141);
    EXPECT_EQ(campaign_lock_question(false, kCampaignVelkar), 141);
    EXPECT_EQ(campaign_lock_question(false, kCampaignAurelic), 142);
    EXPECT_EQ(campaign_lock_question(true, kCampaignVelkar), 143);
    EXPECT_EQ(campaign_lock_question(true, kCampaignSkor), 144);
    EXPECT_EQ(campaign_lock_question(true, kCampaignAurelic), 144);
}

TEST(CampaignTables, EntriesAndLeadInsAreFoundAsTheMenusLookThemUp) {
    EXPECT_EQ(find_campaign_entry(kClassicTables, 4)->cinematic, 0) << "the mission, not its cinematic";
    EXPECT_EQ(find_campaign_entry(kClassicTables, 4)->history_text, 4);
    EXPECT_EQ(find_campaign_entry(kClassicTables, 32), nullptr) << "32 is only a cinematic's mission";
    EXPECT_EQ(find_campaign_entry(kExpansionTables, 32)->campaign, kCampaignAurelic);
    EXPECT_EQ(find_campaign_entry(kExpansionTables, 45)->flags, 1);
    EXPECT_EQ(find_campaign_entry(kExpansionTables, 53)->history_text, 0);
    EXPECT_EQ(find_campaign_entry(kExpansionTables, 0), nullptr);
    EXPECT_EQ(campaign_table(2, 0), nullptr);
    EXPECT_EQ(campaign_table(0, 3), nullptr);
    const int lead_ins[][2] = {{6, 2}, {9, 5}, {14, 10}, {16, 12}, {22, 19}, {23, 0}, {13, 0}, {2, 0}};
    for (const auto& l : lead_ins) {
        EXPECT_EQ(cinematic_lead_in(l[0]), l[1]) << l[0];
    }
}

TEST_F(CampaignGame, FromTheLoginThroughTheBriefingAndTheWonMissionToTheScoreAndTheNextRoom) {
    // The chosen profile is kept by the test, not in the program's settings.
    static std::string kept_profile;
    kept_profile.clear();
    set_profile_store([](const char* name) { kept_profile = name; });
    glue_screen       = 5;
    uint32_t talk_on  = 0;
    uint32_t talk_off = 0;
    script            = {
                   on_screen(5, 8),
                   check([] { EXPECT_EQ(glue_screen, 5); }),
                   press(4),  // the profile made for the test is chosen
                   on_screen(6, 7),
                   press(7),  // Velkar: the first mission at once, no history to choose from
                   on_screen(7, 13),
                   [](DialogControl*) { return std::string(briefing_text_shown()) == "Hold the ford"; },
                   check([] {
            EXPECT_TRUE(briefing_text_visible());
            EXPECT_EQ(campaign_mission, 1);
        }),
                   [](DialogControl*) { return std::string(briefing_objectives_shown()) == "Keep the ford until dawn"; },
                   [](DialogControl*) { return portrait_unit(0) == 12 && briefing_waiting(); },
                   [](DialogControl*) { return portrait_clip_playing(0); },  // its idle clip in the frame
                   [&](DialogControl*) {
            if (!portrait_talking(0)) {
                return false;
            }
            talk_on = dialog_test::clock_now;
            return std::string(briefing_text_shown()) == "Riders come";
        },
                   [&](DialogControl*) {
            if (portrait_talking(0)) {
                return false;
            }
            talk_off = dialog_test::clock_now;
            return true;
        },
                   check([] { EXPECT_FALSE(briefing_text_visible()) << "the text went after its 1,500 ms"; }),
                   press(13)};
    glue_menu_loop();
    set_profile_store(nullptr);
    EXPECT_EQ(kept_profile, "Wren");
    EXPECT_EQ(program_state, 1) << "Start starts the game";
    EXPECT_EQ(script_at, script.size());
    EXPECT_GE(talk_off - talk_on, 2000u) << "the talk lasts the transmission's time plus its number";
    EXPECT_LE(talk_off - talk_on, 2300u);
    EXPECT_EQ(current_mission_index, 1);

    // The mission is played and won by its trigger: the score screen counts up and Continue leads to the
    // next mission's room. The figures counted are the test's own: whatever score a game left goes first.
    play_until_won();
    reset_player_counts(team_supply_starts());
    *player_minerals_total_entry(player_minerals_total, local_player_slot) = 0;
    *player_gas_total_entry(player_gas_total, local_player_slot)           = 0;
    player_score_rows[kScoreUnitScore][local_player_slot]                  = 20;
    program_state                                                          = 4;
    glue_screen                                                            = 17;
    script                                                                 = {on_screen(17, 7),
                                                                              [](DialogControl*) {
                  const ScoreRow& r = score_rows()[0];
                  return r.active && r.values[0].shown_scaled == r.values[0].target_scaled;
              },
                                                                              check([] {
                  EXPECT_EQ(score_rows()[0].values[0].target, 20u);
                  EXPECT_STREQ(score_rows()[0].texts[0], "20");
              }),
                                                                              press(7),
                                                                              pages_then(7),
                                                                              on_screen(7, 13),
                                                                              check([] { EXPECT_EQ(campaign_mission, 2); }),
                                                                              press(13)};
    script_at                                                              = 0;
    glue_menu_loop();
    EXPECT_EQ(script_at, script.size());
    EXPECT_EQ(program_state, 1);
    EXPECT_EQ(profile().classic_progress[kCampaignVelkar], 2u) << "the progress is in the profile";
    clear_player_outcomes();
    reset_player_counts(team_supply_starts());
}

}  // namespace

namespace {

TEST_F(CampaignFlow, AMultiplayerRoomReportsReadyWaitsAndLetsThePlayerLeave) {
    ASSERT_TRUE(setup_single_player_mission(1));
    glue_multiplayer = 1;
    glue_screen      = 7;
    program_state    = 4;
    script           = {on_screen(7, 13), press(13), check([] {
                  // Ready: the start button is gone and the room says it waits for the others.
                  DialogControl* start = find(13);
                  EXPECT_TRUE(start != nullptr && (start->flags & kCtrlDisabled) != 0);
                  DialogControl* wait = find(-12);
                  EXPECT_TRUE(wait != nullptr && (wait->flags & kCtrlVisible) != 0);
                  EXPECT_EQ(dialog_idle_hook, &ready_room_poll_start) << "the room polls the start";
              }),
                        press(14),
                        // Leaving goes by the provider's screen (none here: the main menu), where the test ends
                        // the menus.
                        [](DialogControl*) {
                  if (glue_screen != 0 || glue_current_dialog == nullptr) {
                      return false;
                  }
                  program_state = 2;
                  glue_screen   = kGlueReturnScreen;
                  dialog_close(glue_current_dialog);
                  return true;
              }};
    glue_menu_loop();
    EXPECT_EQ(script_at, script.size()) << "the player left the start for the provider's screen";
    program_state = 4;
    EXPECT_NE(dialog_idle_hook, &ready_room_poll_start) << "the room's start poll is gone";
    glue_multiplayer = 0;
}

}  // namespace
