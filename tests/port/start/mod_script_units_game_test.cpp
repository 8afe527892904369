// A mod's script that makes, orders and kills units in a whole game of the demo install: it plays another
// game than the install without the mod, without a script error, and the game's replay gives every per-frame
// hash again, since the script's changes happen inside the simulation frame on every copy alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/shell/mod_data.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/formats/port_modsheet.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/no_display.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr uint32_t kFrames = 240;

// Every second: the owner of the first unit gets two of that unit's type beside it for five seconds, sent at
// an enemy's unit; every third second an enemy unit is killed; and each second's work goes to the log.
constexpr const char* kScript = R"(
function reinforce(e)
    local all = vq.units({buildings = false})
    if #all == 0 then
        return
    end
    local owner = vq.owner(all[1])
    local mine = vq.units({owner = owner, buildings = false})
    local theirs = vq.units({enemies_of = owner, buildings = false})
    if #theirs == 0 then
        return
    end
    local x, y = vq.position(mine[1])
    local made = vq.make(vq.type(mine[1]), owner, x, y + 32, 2, 5)
    local tx, ty = vq.position(theirs[1])
    local ordered = vq.order(made, "attack", tx, ty)
    local killed = false
    if e.frame % 72 == 71 then
        killed = vq.kill(theirs[#theirs])
    end
    print("made", #made, ordered, killed)
end
)";

using ModScriptUnits = test_support::ModScriptGameStage;

TEST_F(ModScriptUnits, AScriptThatMakesOrdersAndKillsPlaysBackToTheSameHashes) {
    const std::string folder =
        mods_.add("script-units", R"({"id": "script-units", "name": "Script Units", "data": "data"})");
    std::string error;
    ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json",
                                        R"({"game": {"tick": "reinforce", "every": 1}})", &error))
        << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/reinforce.lua", kScript, &error)) << error;
    const DemoGameResult plain = play_demo_game(fight(kFrames));
    ASSERT_TRUE(plain.ready) << plain.error;

    mods_.use("script-units");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "script-units") << mod_error_text();

    // What the script's lines say, as the game goes.
    int                  reinforced = 0, killed = 0, errors = 0;
    std::string          last;
    uint64_t             seen     = 0;
    const DemoGameResult scripted = play_demo_game(fight(kFrames, [&](uint32_t) {
        for (; seen < scripts_log_state.total; ++seen) {
            const auto back = static_cast<size_t>(scripts_log_state.total - 1 - seen);
            if (back >= scripts_log_state.lines.size()) {
                continue;
            }
            last = scripts_log_state.lines[scripts_log_state.lines.size() - 1 - back];
            reinforced += last.find("made 2 true") != std::string::npos ? 1 : 0;
            killed += last.find("true true") != std::string::npos ? 1 : 0;
        }
        errors = scripts_log_state.game_errors;
    }));
    ASSERT_TRUE(scripted.ready) << scripted.error;
    EXPECT_EQ(errors, 0) << last;
    EXPECT_GE(reinforced, static_cast<int>(kFrames / 24) - 1) << last;
    EXPECT_GE(killed, 2) << last;
    ASSERT_EQ(scripted.hashes.size(), plain.hashes.size());
    EXPECT_NE(scripted.hashes, plain.hashes);

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, scripted.hashes);
}

}  // namespace
