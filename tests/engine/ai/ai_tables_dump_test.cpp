// The live channel's "ai_tables" answer: the six pools' fill, and each computer player's completed units by
// kind with those the AI keeps no link for; refused outside a game.
#include <gtest/gtest.h>

#include <string>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiPools.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiTablesDump.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_json.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/unit_scene.h"

namespace {

using unit_scene::kHall;
using unit_scene::kSoldier;
using unit_scene::kWorker;

// Fixture for the ai_tables command: slot 0 is a human and slots 1 and 3 are computers, so a
// computer's slot number differs from its place in the answer's player list. The pools are set up
// anew before each test, because the tests compare exact fill counts.
class AiTablesDump : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        extended_players_enabled = false;
        test_support::seat_players({{0, kSlotHumanOccupied}, {1, kSlotComputerGame}, {3, kSlotComputerGame}});
        init_guards();
        init_captains(0);
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        // The command answers in this state. The refusal test overwrites it after SetUp, and
        // TearDown puts back the value kept in kept_state_.
        program_state = 3;
    }
    // Empties the guards, captains, script threads and towns again, so that no record taken by a
    // test stays in these global pools for the next one.
    void TearDown() override {
        program_state = kept_state_;
        init_guards();
        init_captains(0);
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
    }

    // The answer as one object, with the member order it came in.
    PortJson ask() {
        // The reply is a bare list of members without the outer braces, so they are added here
        // before parsing. EXPECT is used because gtest's ASSERT macros cannot return from a
        // function that has a result.
        std::string reply;
        EXPECT_TRUE(control_cmd_ai_tables(PortJson{}, reply)) << reply;
        PortJson    json;
        std::string error;
        EXPECT_TRUE(json_parse("{" + reply + "}", json, &error)) << error << ": " << reply;
        return json;
    }

    // Creates a unit and sets its completed flag directly, without any build time. On failure it
    // records the error and still returns null, so callers must check the pointer before they use
    // it.
    CUnit* completed(int type, int x, int y, int player) {
        CUnit* u = create_unit(type, x, y, player);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            u->status |= kUnitCompleted;
        }
        return u;
    }

    // Looks a member up by name. A missing one fails the test and gives -1, a value no count can
    // have, so a comparison with a real count fails too.
    static int64_t number(const PortJson& object, const char* name) {
        for (const PortJsonMember& m : object.members) {
            if (m.name == name) {
                return static_cast<int64_t>(m.value.number);
            }
        }
        ADD_FAILURE() << "no member " << name;
        return -1;
    }

    test_support::SeatTables seats_;
    unit_scene::Scene        scene_;
    // Initialised when the fixture is constructed, which is before SetUp changes program_state.
    const int16_t            kept_state_ = program_state;
};

TEST_F(AiTablesDump, OutsideAGameTheCommandIsRefused) {
    // Each state starts with an empty reply, so the text compared below was written by that very
    // call.
    for (int16_t state : {0, 1, 4, 5}) {
        program_state = state;
        std::string reply;
        EXPECT_FALSE(control_cmd_ai_tables(PortJson{}, reply)) << state;
        EXPECT_EQ(reply, "ai_tables needs a game");
    }
}

TEST_F(AiTablesDump, AGameWithoutComputerUnitsGivesFreshPoolsAndZeroSums) {
    // Seats only the human, replacing SetUp's seats. With no computer left the player list must be
    // empty, not filled with zero entries.
    test_support::seat_players({{0, kSlotHumanOccupied}});
    std::string reply;
    ASSERT_TRUE(control_cmd_ai_tables(PortJson{}, reply));
    EXPECT_EQ(reply,
              "\"pools\":["
              "{\"name\":\"soldiers\",\"size\":1000,\"used\":0,\"free\":1000},"
              "{\"name\":\"guards\",\"size\":1000,\"used\":0,\"free\":1000},"
              "{\"name\":\"workers\",\"size\":1000,\"used\":0,\"free\":1000},"
              "{\"name\":\"buildings\",\"size\":1000,\"used\":0,\"free\":1000},"
              "{\"name\":\"towns\",\"size\":100,\"used\":0,\"free\":100},"
              "{\"name\":\"scripts\",\"size\":100,\"used\":0,\"free\":100}],"
              "\"computers\":{\"army\":0,\"armyNoRecord\":0,\"workers\":0,\"workersNoRecord\":0,"
              "\"buildings\":0,\"buildingsNoRecord\":0},"
              "\"players\":[]");
}

TEST_F(AiTablesDump, TheComputersCompletedUnitsAreCountedByKindWithThoseWithoutALink) {
    CUnit* guard   = completed(kSoldier, 300, 300, 1);
    CUnit* forgot  = completed(kSoldier, 340, 300, 1);
    CUnit* worker  = completed(kWorker, 400, 400, 1);
    CUnit* hall    = completed(kHall, 600, 600, 1);
    CUnit* pending = create_unit(kSoldier, 380, 300, 1);  // not completed: not counted
    completed(kSoldier, 300, 500, 0);                     // the human's: no computer's
    completed(kSoldier, 300, 700, 3);
    ASSERT_TRUE(guard && forgot && worker && hall && pending);
    // The flag is cleared explicitly, so the test does not depend on what create_unit leaves set.
    pending->status &= ~kUnitCompleted;
    create_guard_for_unit(guard);
    // Dropping this soldier's link makes it the one armyNoRecord of slot 1, while it still counts
    // in army: two soldiers, one without a link.
    ai_forget_unit(forgot);
    ASSERT_EQ(forgot->ai, nullptr);
    ASSERT_NE(guard->ai, nullptr) << "a computer's new unit guards where it appeared";
    AiScriptThread* thread = start_ai_thread(1, 0, nullptr, 0);
    ASSERT_NE(thread, nullptr);

    const PortJson json = ask();
    // The size checks are ASSERTs because the lines after them index into the arrays.
    ASSERT_EQ(json.members.size(), 3u);
    EXPECT_EQ(json.members[0].name, "pools");
    EXPECT_EQ(json.members[1].name, "computers");
    EXPECT_EQ(json.members[2].name, "players");

    const PortJson& pools = json.members[0].value;
    ASSERT_EQ(pools.elements.size(), 6u);
    // The same index p is used for the answer's array and for kAiPools, so the pools must be
    // listed in the table's order.
    for (int p = 0; p < kAiPoolCount; ++p) {
        const PortJson& pool = pools.elements[p];
        SCOPED_TRACE(kAiPools[p].name);
        ASSERT_EQ(pool.members.size(), 4u);
        EXPECT_EQ(pool.members[0].value.text, kAiPools[p].name);
        EXPECT_EQ(number(pool, "used") + number(pool, "free"), number(pool, "size"));
        EXPECT_EQ(number(pool, "free"), ai_pool_free_count(p));
    }
    // Checks the used count by a second route, the guard pool's own capacity and free count.
    EXPECT_EQ(number(pools.elements[kAiPoolGuards], "used"), guard_pool_capacity() - guard_pool_free());
    EXPECT_GE(number(pools.elements[kAiPoolGuards], "used"), 1) << "the post of slot 1's guard";
    EXPECT_EQ(number(pools.elements[kAiPoolScripts], "used"), 1) << "the one thread started";

    const PortJson& players = json.members[2].value;
    ASSERT_EQ(players.elements.size(), 2u) << "slots 1 and 3, the computers";
    const PortJson& one = players.elements[0];
    EXPECT_EQ(number(one, "slot"), 1);
    EXPECT_EQ(number(one, "army"), 2);
    EXPECT_EQ(number(one, "armyNoRecord"), 1);
    EXPECT_EQ(number(one, "workers"), 1);
    // Whether the worker has a link is not fixed by this test, so the expected count is read from
    // the unit itself; the hall below is treated alike.
    EXPECT_EQ(number(one, "workersNoRecord"), worker->ai == nullptr ? 1 : 0);
    EXPECT_EQ(number(one, "buildings"), 1);
    EXPECT_EQ(number(one, "buildingsNoRecord"), hall->ai == nullptr ? 1 : 0);
    const PortJson& three = players.elements[1];
    EXPECT_EQ(number(three, "slot"), 3);
    EXPECT_EQ(number(three, "army"), 1);
    EXPECT_EQ(number(three, "buildings"), 0);

    const PortJson& sums = json.members[1].value;
    // The sums must equal the two computers' entries added up, for army 2 + 1 = 3. The human's
    // soldier would make it 4 if it were counted.
    for (const char* name :
         {"army", "armyNoRecord", "workers", "workersNoRecord", "buildings", "buildingsNoRecord"}) {
        EXPECT_EQ(number(sums, name), number(one, name) + number(three, name)) << name;
    }
}

}  // namespace
