// A script's loads and unloads on the demo mod's barge in a whole game of the demo install: the Velkar
// soldiers it sends aboard fill the barge's four places and the fifth stays out, a flyer, a soldier sent
// into a unit that carries nothing and an enemy's worker stay out, and the barge's unload order lets every
// passenger out again; its game's replay gives every per-frame hash again, and another process playing the
// same game agrees with it frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/shell/mod_data.h"
#include "platform/files.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint32_t kFrames = 200;

// Player 2 of the fight map is the Velkar computer, player 1 the Skor one; the corner at (1536, 512) lies
// far from both armies. Type 0 is the Velkar soldier (one place aboard), 8 the Velkar flyer (no place
// aboard), 41 the Skor worker; order 92 enters a transport, 111 unloads it. Each second's findings go to
// the log: "in" aboard, "out" on the map.
constexpr const char* kScript = R"(
local function where(u)
    if not vq.alive(u) then
        return "dead"
    end
    for _, v in ipairs(vq.units({owner = vq.owner(u)})) do
        if v == u then
            return "out"
        end
    end
    return "in"
end

local function guards_aboard()
    local n = 0
    for i = 1, 5 do
        n = n + (where(vq.game_get("guard " .. i)) == "in" and 1 or 0)
    end
    return n
end

function cargo(e)
    local second = (vq.game_get("second") or 0) + 1
    vq.game_set("second", second)
    if second == 1 then
        local barge = vq.make("weir_barge", 2, 1536, 512)[1]
        local guards = vq.make(0, 2, 1536, 576, 5)
        local other = vq.make(0, 2, 1472, 512)[1]
        local wing = vq.make(8, 2, 1600, 512)[1]
        local worker = vq.make(41, 1, 1136, 512)[1]
        for i, g in ipairs(guards) do
            vq.game_set("guard " .. i, g)
        end
        vq.game_set("barge", barge)
        vq.game_set("other", other)
        vq.game_set("wing", wing)
        vq.game_set("worker", worker)
        vq.game_set("worker x", (vq.position(worker)))
        print("held", vq.own({barge, other, wing, worker}) + vq.own(guards))
        print("ordered", #guards, vq.order(guards, 92, barge), vq.order(wing, 92, barge),
              vq.order(other, 92, wing), vq.order(worker, 92, barge))
    elseif second == 4 then
        local barge = vq.game_get("barge")
        print("aboard", guards_aboard(), where(vq.game_get("wing")), where(vq.game_get("other")),
              where(vq.game_get("worker")), where(barge))
        local x = vq.position(vq.game_get("worker"))
        print("worker moved", math.abs(x - vq.game_get("worker x")))
        print("unload", vq.order(barge, 111))
    elseif second == 8 then
        print("after", guards_aboard(), where(vq.game_get("barge")))
    end
end
)";

// The stage with the cargo mod written beside the fixture's mods and in use; cargo_game plays its game and
// gives its hashes and the scripts' lines without their frames.
class ModScriptCargo : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        const std::string folder = mods_.add(
            "script-cargo",
            R"({"id": "script-cargo", "name": "Script Cargo", "data": "data", "depends": ["demo-mod"]})");
        std::string error;
        ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json",
                                            R"({"game": {"tick": "cargo", "every": 1}})", &error))
            << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/cargo.lua", kScript, &error)) << error;
        mods_.use("script-cargo");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "script-cargo") << mod_error_text();
    }
    DemoGameResult cargo_game(std::string* said, int* errors) {
        uint64_t seen = 0;
        return play_demo_game(fight(kFrames, [&](uint32_t) {
            for (; seen < scripts_log_state.total; ++seen) {
                const auto back = static_cast<size_t>(scripts_log_state.total - 1 - seen);
                if (back < scripts_log_state.lines.size()) {
                    const std::string& line =
                        scripts_log_state.lines[scripts_log_state.lines.size() - 1 - back];
                    *said += line.substr(line.find(": ") + 2) + "\n";
                }
            }
            *errors = scripts_log_state.game_errors;
        }));
    }
};

std::string program_path() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

TEST_F(ModScriptCargo, SoldiersBoardTheDemoBargeUntilItIsFullAndLeaveItOnItsUnloadAlikeInTwoProcesses) {
    std::string          all;
    int                  errors = 0;
    const DemoGameResult game   = cargo_game(&all, &errors);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(errors, 0) << all;
    // Every unit made is held from the computers; every order is taken, whether or not the unit can board.
    for (const char* line : {"held 9", "ordered 5 true true true true",
                             // Four soldiers fill the barge; the flyer, the soldier sent into the flyer and
                             // the enemy's worker stand where they were refused.
                             "aboard 4 out out out out",
                             // The enemy's worker, refused at once, stands where it was made.
                             "worker moved 0", "unload true",
                             // The unload lets the four out one at a time.
                             "after 0 out"}) {
        EXPECT_NE(all.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << all;
    }

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, game.hashes);

    // Another process plays the same game and must agree on every frame.
    test_support::TempFolder tmp;
    const std::string        out = tmp.path() + "cargo.bin";
    const std::string        command =
        "VANTRELL_CARGO_OUT='" + out + "' '" + program_path() +
        "' --gtest_filter=ModScriptCargo.WritesTheCargoGameForAnotherProcess > /dev/null "
        "2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> theirs;
    ASSERT_TRUE(plat::read_file(out, theirs));
    ASSERT_EQ(theirs.size(), game.hashes.size() * sizeof(uint64_t));
    std::vector<uint64_t> their_hashes(game.hashes.size());
    std::memcpy(their_hashes.data(), theirs.data(), theirs.size());
    for (size_t i = 0; i < game.hashes.size(); ++i) {
        if (their_hashes[i] != game.hashes[i]) {
            ADD_FAILURE() << "the processes part at frame " << i;
            break;
        }
    }
}

TEST_F(ModScriptCargo, WritesTheCargoGameForAnotherProcess) {
    const char* out = std::getenv("VANTRELL_CARGO_OUT");
    if (out == nullptr) {
        GTEST_SKIP() << "runs as the second process of "
                        "SoldiersBoardTheDemoBargeUntilItIsFullAndLeaveItOnItsUnloadAlikeInTwoProcesses";
    }
    std::string          said;
    int                  errors = 0;
    const DemoGameResult game   = cargo_game(&said, &errors);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(errors, 0) << said;
    ASSERT_TRUE(plat::write_file_atomic(out, game.hashes.data(), game.hashes.size() * sizeof(uint64_t)));
}

}  // namespace
