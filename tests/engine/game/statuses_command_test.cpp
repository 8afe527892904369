// The live channel's "statuses" on units of a unit scene, through the channel's own command table: whether
// the statuses are on, their keys, the runs in flight and the units that carry statuses, filtered by owner;
// every reply is read by jq, keys of any bytes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/effect_runs.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_statuses.h"
#include "port/svc/svc_control.h"
#include "tests/support/fight_scene.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using fight_scene::place;

// The fixture turns the mods' rules on for each test and off again afterwards, since that switch
// and the declarations outlive a test. A test calls setup before it applies a status by name,
// places its units in the scene, then lets ask send the request and judge the reply.
struct StatusesCommand : ::testing::Test {
    Scene                    scene;
    test_support::TempFolder tmp;

    void SetUp() override {
        scene.start();
        reset_statuses();
        mod_rules_on = 1;
    }
    void TearDown() override {
        reset_statuses();
        mod_rules_on = 0;
    }
    // Declares one status per key, each lasting 48, which is the "left" a reply shows right after
    // the status is applied. The declarations have to be in place before statuses_game_setup runs.
    static void setup(const std::vector<std::string>& keys) {
        std::vector<PortStatus> statuses;
        for (const std::string& key : keys) {
            PortStatus s;
            s.key      = key;
            s.name     = key;
            s.duration = 48;
            statuses.push_back(s);
        }
        // Only the list of statuses is replaced, so order blocks declared before setup stay.
        status_declarations().statuses = statuses;
        statuses_game_setup();
    }
    // ask: the command's reply to the request, which jq must find true of the reply's object.
    std::string ask(const char* request, const std::string& check) {
        PortJson parsed;
        EXPECT_TRUE(json_parse(request, parsed)) << request;
        std::string reply;
        EXPECT_TRUE(run_control_command("statuses", parsed, reply)) << reply;
        // This also binds the tests: a key with a blank in it would fail here.
        EXPECT_EQ(reply.find(' '), std::string::npos) << "written without blanks: " << reply;
        const std::string path = tmp / "reply.json";
        // The command writes bare members, so the braces are added here to make one JSON object.
        EXPECT_TRUE(plat::write_file_atomic(path, "{" + reply + "}"));
        const std::vector<uint8_t> out = test_support::command_output("jq -e '" + check + "' " + path);
        // The whole output is compared: a false result, a reply jq cannot parse or more than one
        // result all fail.
        EXPECT_EQ(std::string(out.begin(), out.end()), "true\n") << check << "\n" << reply;
        return reply;
    }
};

TEST_F(StatusesCommand, TheKeysAreListedBeforeAnyUnitCarriesAStatus) {
    setup({"slow", "burn"});
    place(kSoldier, 300, 300, 0);
    // Declared as slow, burn but listed as burn, slow: the reply sorts the keys.
    ask("{}", R"(.on == true and .statuses == ["burn", "slow"] and .runs == 0 and .units == [])");
}

TEST_F(StatusesCommand, AGameWithoutTheModsRulesHasNoStatuses) {
    setup({"slow"});
    apply_status_by_name(place(kSoldier, 300, 300, 0), "slow", 0);
    mod_rules_on = 0;
    // Setting up again with the rules off empties the list, though a unit was given the status
    // before.
    statuses_game_setup();
    ask("{}", R"(.on == false and .statuses == [] and .units == [])");
}

TEST_F(StatusesCommand, APlayerNumberFiltersTheOwnersAndATextDoesNot) {
    setup({"slow"});
    CUnit* mine   = place(kSoldier, 300, 300, 3);
    CUnit* theirs = place(kSoldier, 400, 300, 1);
    apply_status_by_name(mine, "slow", 0);
    apply_status_by_name(theirs, "slow", 0);
    place(kSoldier, 500, 300, 3);  // no status: never listed
    // The reply's id is one less than unit_index.
    const std::string one = std::to_string(unit_index(mine) - 1);
    // 3.7 is cut to player 3. In jq the pipe binds loosest, so every test after it reads from
    // .units.
    ask(R"({"player": 3.7})", ".units | length == 1 and .[0].player == 3 and .[0].id == " + one +
                                  R"( and .[0].type == 0 and .[0].hp == 40 and .[0].statuses == )" +
                                  R"([{"name": "slow", "left": 48, "stacks": 1}])");
    // Sorted because the order of the units is not what is tested.
    ask(R"({"player": "3"})", R"([.units[].player] | sort == [1, 3])");
}

TEST_F(StatusesCommand, ATurretsStatusesAreListedUnderItsCarrier) {
    setup({"slow"});
    CUnit* tank = place(kTank, 300, 300, 0);
    ASSERT_NE(tank->subunit, nullptr);
    // The status sits on the subunit, yet the entry carries the tank's type.
    apply_status_by_name(tank->subunit, "slow", 0);
    ask("{}", ".units | length == 1 and .[0].type == " + std::to_string(kTank));
}

TEST_F(StatusesCommand, AKeyOfAnyBytesIsWrittenAsValidText) {
    setup({"mire\xff\x01"});
    apply_status_by_name(place(kSoldier, 300, 300, 0), "mire\xff\x01", 0);
    ask("{}", R"(.statuses == ["mire\u00ff\u0001"] and .units[0].statuses[0].name == "mire\u00ff\u0001")");
}

TEST_F(StatusesCommand, TheRunsInFlightAreCounted) {
    status_declarations().orders = {PortOrderBlocks{119, 0, {}}};
    PortEffectBlock wait;
    wait.kind   = kEffectWait;
    wait.frames = 48;
    wait.end    = 1;
    status_declarations().orders[0].blocks.push_back(wait);
    setup({"slow"});
    CUnit* caster    = place(kSoldier, 300, 300, 0);
    // Matches the order the blocks were declared for, so each firing starts a run of its own. No
    // frame passes before the request, so both are still waiting.
    caster->order_id = 119;
    unit_fire_weapon(caster, 0);
    unit_fire_weapon(caster, 0);
    ask("{}", ".runs == 2");
}

}  // namespace
