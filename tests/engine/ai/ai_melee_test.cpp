// A computer player in a melee game over the fixture's game types and our own melee scripts: the game type
// starts its race's melee script at its start location, and the AI frame runs it.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/game/gametype.h"
#include "engine/map/mapload.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/game_types.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trigger_scene.h"
#include "tools/fixture/fixture_aiscript.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

class AiMelee : public trigger_scene::TriggerScene {
protected:
    void SetUp() override {
        TriggerScene::SetUp();
        std::memcpy(kept_slots_, player_slots, sizeof kept_slots_);
        std::memcpy(kept_starts_, start_locations, sizeof kept_starts_);
        classic_   = fixture::assemble_ai_script(fixture::demo_ai_script_text(false), false);
        expansion_ = fixture::assemble_ai_script(fixture::demo_ai_script_text(true), true);
        ASSERT_TRUE(set_ai_script_file(kAiScriptFileClassic, classic_.bytes.data(),
                                       static_cast<uint32_t>(classic_.bytes.size())));
        ASSERT_TRUE(set_ai_script_file(kAiScriptFileExpansion, expansion_.bytes.data(),
                                       static_cast<uint32_t>(expansion_.bytes.size())));
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        ai_frame_state = {};
        ASSERT_TRUE(test_support::open_melee_game_type(tmp_ / "GameTypes.mpq", &archive_));
        init_victory_state(false);
    }
    void TearDown() override {
        free_game_templates(0);
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        game_settings = {};
        free_ai_scripts();
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        std::memcpy(player_slots, kept_slots_, sizeof kept_slots_);
        std::memcpy(start_locations, kept_starts_, sizeof kept_starts_);
        TriggerScene::TearDown();
    }

    test_support::TempFolder   tmp_;
    KovelArchive*              archive_ = nullptr;
    fixture::AssembledAiScript classic_;
    fixture::AssembledAiScript expansion_;
    PlayerSlot                 kept_slots_[kClassicPlayerSlots];
    MapPoint16                 kept_starts_[8];
};

TEST_F(AiMelee, AComputerSlotStartsItsRacesMeleeScriptAtItsStartLocation) {
    player_slots[1].type = kSlotComputerGame;
    player_slots[1].race = kRaceVelkar;
    start_locations[1]   = {1200, 800};
    ASSERT_TRUE(load_game_type_triggers());

    const AiScriptThread* thread = ai_thread_run_list.head;
    ASSERT_NE(thread, nullptr) << "the melee game type started a script";
    EXPECT_EQ(thread->next, nullptr) << "one script: the human in slot 0 gets none";
    EXPECT_EQ(thread->player, 1u);
    const AiScriptFound melee = find_ai_script(ai_script_id("VMCu"));
    ASSERT_NE(melee.position, 0u);
    EXPECT_EQ(thread->position, melee.position) << "the race's melee script of the classic file";
    EXPECT_EQ(thread->flags & kAiThreadExpansionFile, 0u);
    EXPECT_EQ(thread->centre_x, 1200);
    EXPECT_EQ(thread->centre_y, 800);
    EXPECT_EQ(thread->area_left, 1199);
    EXPECT_EQ(thread->area_bottom, 801);
    EXPECT_FALSE(ai_script_flag_set(1)) << "the melee game type leaves the script flag alone";

    // The first AI frame runs the thread. It starts the thread of its last stage, which drives no town, and
    // then founds a town; the player has no unit to found it with, and a town that cannot be founded ends
    // the thread. The last stage's thread is left, waiting for its time.
    ai_frame();
    const AiScriptThread* left = ai_thread_run_list.head;
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->next, nullptr) << "the melee script's own thread was not ended";
    EXPECT_EQ(left->player, 1u);
    EXPECT_EQ(left->town, nullptr);
    EXPECT_GE(left->position, classic_.label("r1_last"));
    EXPECT_LT(left->position, classic_.label("r1_final")) << "the last stage has begun";
    EXPECT_EQ(ai_players[1].flags & kAiHasTown, 0);
}

TEST_F(AiMelee, WithoutComputersStartedEveryClassicPlayerFollowsItsScriptsClosely) {
    // The "Use Map Settings" game type starts no melee script and sets the script flag of the 8 players.
    const TemplateEntry* map_settings = find_game_template(10, 0, 1);
    ASSERT_NE(map_settings, nullptr);
    std::memcpy(game_settings.game_template, &map_settings->game_template, sizeof(GameTemplate));
    player_slots[1].type = kSlotComputerGame;
    load_game_type_triggers();
    EXPECT_EQ(ai_thread_run_list.head, nullptr);
    for (int p = 0; p < kAiClassicPlayers; ++p) {
        EXPECT_TRUE(ai_script_flag_set(p)) << p;
    }
}

}  // namespace
