// A script's timed reveal in a whole game of the demo install: at its second tick (frame 47) the mode shows
// player 5, a slot nobody plays (the computers see the whole map), the ground round the Velkar computer's
// first building for ten seconds and says so on the message lines. The tile words of the map, which the
// state dumps hold, lose player 5's fog bits there at the next vision frame, keep them off while the reveal
// lasts and take them back at the first vision frame after it; the game's replay gives every per-frame hash
// again.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/local_player.h"
#include "engine/console/msglines.h"
#include "engine/map/minimap.h"
#include "engine/shell/mod_data.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"

namespace {

constexpr uint32_t kFrames = 420;

// Player 2 of the fight map is the Velkar computer, player 1 the Skor one. The game's tick runs every
// second, at the scripts' frames 23, 47 and so on.
constexpr const char* kScript = R"(
function scout(e)
    if vq.game_get("done") or vq.frame() < 47 then
        return
    end
    vq.game_set("done", true)
    local base = vq.units({owner = 2, buildings = true})[1]
    local x, y = vq.position(base)
    vq.game_set("x", x)
    vq.game_set("y", y)
    print("reveal", x, y, vq.reveal(x, y, 96, 10, {5}))
    vq.message("scouting %s at %s", {values = {"player 2", x}})
    vq.ping(x, y)
end
)";

class ModScriptReveal : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        const std::string folder = mods_.add(
            "script-reveal",
            R"({"id": "script-reveal", "name": "Script Reveal", "data": "data", "depends": ["demo-mod"]})");
        std::string error;
        ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json",
                                            R"({"game": {"tick": "scout", "every": 1}})", &error))
            << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/scout.lua", kScript, &error)) << error;
        mods_.use("script-reveal");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "script-reveal") << mod_error_text();
    }
};

TEST_F(ModScriptReveal, TheRevealedGroundLosesItsFogForTenSecondsAndTheReplayAgrees) {
    // Player 5's bits of the reveal's centre tile, frame by frame once the place is known.
    std::string said;
    bool        shown_line = false;  // the message on the local seat's message lines
    bool        pinged     = false;  // a ping on the minimap in the local seat's colour
    uint64_t    seen       = 0;
    int32_t     tile       = -1;
    uint32_t    revealed =
        0;  // frames on which the tile's not-visible and not-explored bits of player 5 are off
    uint32_t             fogged_after  = 0;
    uint32_t             first_clear   = 0;
    uint32_t             fogged_before = 0;
    uint32_t             last_clear    = 0;
    const DemoGameResult game          = play_demo_game(fight(kFrames, [&](uint32_t frame) {
        for (; seen < scripts_log_state.total; ++seen) {
            const auto back = static_cast<size_t>(scripts_log_state.total - 1 - seen);
            if (back < scripts_log_state.lines.size()) {
                const std::string& line = scripts_log_state.lines[scripts_log_state.lines.size() - 1 - back];
                said += line.substr(line.find(": ") + 2) + "\n";
            }
        }
        if (tile < 0 && said.find("reveal ") != std::string::npos) {
            const size_t at = said.find("reveal ") + 7;
            const int    x  = std::stoi(said.substr(at));
            const int    y  = std::stoi(said.substr(said.find(' ', at) + 1));
            tile            = (y / 32) * map_size.width_tiles + x / 32;
        }
        if (tile < 0 || static_cast<size_t>(tile) >= map_tile_flags.size()) {
            return;
        }
        for (const char* line : message_lines.text) {
            shown_line = shown_line || std::string(line).rfind("scouting player 2 at ", 0) == 0;
        }
        for (const MinimapPing& ping : minimap_pings) {
            pinged = pinged || (ping.active != 0 && ping.kind == static_cast<uint8_t>(local_player_slot));
        }
        const uint32_t word = map_tile_flags[static_cast<size_t>(tile)];
        if ((word & ((1u << 5) | (1u << 13))) == 0) {
            ++revealed;
            first_clear = first_clear == 0 ? frame : first_clear;
            last_clear  = frame;
        } else if (revealed != 0) {
            ++fogged_after;
        } else {
            ++fogged_before;
        }
    }));
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_EQ(scripts_log_state.game_errors, 0) << said;
    ASSERT_GE(tile, 0) << said;
    EXPECT_NE(said.find(" true\n"), std::string::npos) << said;
    EXPECT_NE(said.find("the mode says: scouting player 2 at "), std::string::npos) << said;
    EXPECT_TRUE(shown_line) << "a message for every player shows on the watching seat's lines";
    EXPECT_TRUE(pinged);
    EXPECT_GT(fogged_before, 0u)
        << "the ground lies in player 5's fog until the vision frame after the reveal";
    // The reveal runs 240 frames from frame 47; the vision frames come every 100 frames.
    EXPECT_GT(revealed, 100u) << "first " << first_clear << ", last " << last_clear;
    EXPECT_GE(first_clear, 47u);
    EXPECT_LE(last_clear, 47u + 240u + 100u);
    EXPECT_GT(fogged_after, 0u) << "the fog comes back after the reveal; last clear " << last_clear;

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, game.hashes);
}

}  // namespace
