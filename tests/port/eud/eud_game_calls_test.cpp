// The game's side of the memory-address mode: the one question it asks through its table, and the events
// through which the mode hears the game's start and end, its triggers read, freed and run, its set-deaths
// writes and its images drawn past their frames.
#include "engine/game/game_eud_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/game/game_eud.h"
#include "engine/game/victory.h"
#include "engine/sprites/sprite_draw_events.h"
#include "platform/little_endian.h"
#include "port/eud/port_eud.h"
#include "tests/support/eud_scene.h"
#include "tests/support/event_watch.h"
#include "tests/support/trigger_scene.h"

namespace {

using test_support::EventWatch;
using trigger_scene::action;
using trigger_scene::condition;

// The table is defined by name, so a missing one fails the link; an entry given another routine of the same
// type would not, and a memory-address map's deaths conditions would then count something else. Every event
// the game raises for the mode must have the mode's listener in place before the first game: an empty place
// would leave a memory-address map's triggers running against the engine's own tables.
TEST(GameEudCalls, TheQuestionIsTheModesRoutineAndTheModeHearsEveryEvent) {
    EXPECT_EQ(game_eud_calls.eud_condition_deaths, &eud_condition_deaths);
    EXPECT_TRUE((EventWatch<GameTablesLoading, GameTablesLoadingPlace>(game_tables_loading)
                     .filled(GameTablesLoadingPlace::memory_map)));
    EXPECT_TRUE((EventWatch<EndedGameTriggersFreed, EndedGameTriggersFreedPlace>(ended_game_triggers_freed)
                     .filled(EndedGameTriggersFreedPlace::memory_map)));
    EXPECT_TRUE(
        (EventWatch<TriggersRead, TriggersReadPlace>(triggers_read).filled(TriggersReadPlace::memory_map)));
    EXPECT_TRUE((EventWatch<TriggerListFreeing, TriggerListFreeingPlace>(trigger_list_freeing)
                     .filled(TriggerListFreeingPlace::memory_map)));
    EXPECT_TRUE((EventWatch<EudTriggerPass, EudTriggerPassPlace>(eud_trigger_pass)
                     .filled(EudTriggerPassPlace::memory_map)));
    EXPECT_TRUE(
        (EventWatch<EudDeathsSet, EudDeathsSetPlace>(eud_deaths_set).filled(EudDeathsSetPlace::memory_map)));
    EXPECT_TRUE((EventWatch<BadFrameReached, BadFrameReachedPlace>(bad_frame_reached)
                     .filled(BadFrameReachedPlace::memory_map)));
}

class GameEudEvents : public eud_scene::EudScene {};

// The game reads a map's trigger section and tells the mode of each trigger and then of the section: the
// mode is decided from the triggers alone, and a map that writes memory cannot be saved. A restored game's
// lists decide it the same way.
TEST_F(GameEudEvents, ATriggerSectionReadThroughTheGameDecidesTheModeAndTheSaves) {
    struct Case {
        const char*      what;
        TriggerCondition c;
        TriggerAction    a;
        bool             mode;
        bool             blocks_saving;
    };
    const Case cases[] = {
        {"set deaths for player 12", {}, action(45, 12, 0, 7), true, true},
        {"deaths for player 27", condition(15, 27, 5), {}, true, false},
        {"deaths for player 1 of unit 7", condition(15, 1, 7), action(45, 1, 7, 7), false, false},
    };
    for (const Case& c : cases) {
        free_trigger_lists();
        eud_reset_game_state();
        Trigger t{};
        t.conditions[0]   = c.c;
        t.actions[0]      = c.a;
        t.player_bytes[0] = 1;
        std::vector<uint8_t> section(2 * sizeof(Trigger));
        std::memcpy(section.data(), &t, sizeof t);
        std::memcpy(section.data() + sizeof t, &t, sizeof t);
        {
            EventWatch<TriggersRead, TriggersReadPlace> read(triggers_read);
            ASSERT_TRUE(read_triggers_section(section.data(), static_cast<uint32_t>(section.size())));
            ASSERT_EQ(read.heard.size(), 3u) << c.what;
            EXPECT_EQ(read.heard[0].event.stage, TriggersRead::Stage::read) << c.what;
            EXPECT_EQ(read.heard[1].event.stage, TriggersRead::Stage::read) << c.what;
            EXPECT_EQ(read.heard[2].event.stage, TriggersRead::Stage::section_read) << c.what;
        }
        EXPECT_EQ(eud_mode(), c.mode) << c.what;
        EXPECT_EQ(eud_blocks_saving(), c.blocks_saving) << c.what;
        // The restored game: the same lists, scanned once they are back.
        eud_reset_game_state();
        triggers_read.raise({TriggersRead::Stage::restored});
        EXPECT_EQ(eud_mode(), c.mode) << c.what << ", restored";
        EXPECT_EQ(eud_blocks_saving(), c.blocks_saving) << c.what << ", restored";
    }
}

// A pass of a memory-address game tells the mode it began, each competitor's list in order (the scene's two
// humans), and its end; the set-deaths action of a node writes through the memory map as the mode hears it,
// and freeing a list empties the map's own list too.
TEST_F(GameEudEvents, APassTellsTheModeOfItsListsInOrderAndItsWritesGoThroughTheMap) {
    const uint32_t address = kEudDeathsBase + 7 * 48 + 1 * 4;
    const uint32_t before  = eud_scene::read(address);
    add({condition(15, 1, 7, 10, before)}, {action(45, 1, 7, 8, 3)}, 0);
    add({}, {action(45, 1, 7, 8, 1)}, 1);
    {
        EventWatch<EudTriggerPass, EudTriggerPassPlace> pass(eud_trigger_pass);
        EventWatch<EudDeathsSet, EudDeathsSetPlace>     deaths(eud_deaths_set);
        run_pass();
        EXPECT_EQ(pass.heard.size(), 4u) << "the start, the lists of the competitors 0 and 1, the end";
        EXPECT_EQ(pass.heard.front().event.stage, EudTriggerPass::Stage::began);
        EXPECT_EQ(pass.heard.back().event.stage, EudTriggerPass::Stage::ended);
        std::vector<uint32_t> lists;
        for (size_t i = 1; i + 1 < pass.heard.size(); ++i) {
            EXPECT_EQ(pass.heard[i].event.stage, EudTriggerPass::Stage::list_due);
            lists.push_back(pass.heard[i].event.list);
        }
        EXPECT_EQ(lists, (std::vector<uint32_t>{0, 1}));
        ASSERT_EQ(deaths.heard.size(), 2u);
        EXPECT_EQ(deaths.heard[0].event.modifier, 1) << "8 adds";
        EXPECT_EQ(deaths.heard[1].event.modifier, 1);
    }
    EXPECT_EQ(eud_game_record.trigger_nodes, 2u);
    EXPECT_EQ(eud_scene::read(address), before + 4) << "player 1's deaths of unit 7: 3 and 1 added";
    // An emptied head's first link is the complement of its own last field.
    auto first_link = [](uint32_t list) { return plat::read_le32(eud_trigger_list_heads() + 12 * list + 8); };
    ASSERT_NE(first_link(0), ~(kEudTriggerLists + 4));
    free_trigger_list(0);
    EXPECT_EQ(first_link(0), ~(kEudTriggerLists + 4)) << "the map's own list of player 0 is empty";
    EXPECT_NE(first_link(1), ~(kEudTriggerLists + 4 + 12)) << "player 1's is not";
}

}  // namespace
