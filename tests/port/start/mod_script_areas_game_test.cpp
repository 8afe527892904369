// A mod's script that marks map areas round a unit every frame of a whole game of the demo install: the areas
// are kept, their ground pass runs as the engine draws the sprites (crossings watched on the units the
// scan finds), the marks layer draws them over the game view and the minimap lists them, and the game's
// per-frame hashes equal those of the same game whose script makes no area: areas are presentation only.
#include <gtest/gtest.h>

#include <string>

#include "engine/game/game_loop.h"
#include "engine/game/script_areas.h"
#include "engine/shell/mod_data.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_state.h"
#include "port/front/port_draw_list.h"
#include "port/game/port_minimap.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_layers.h"
#include "port/start/port_map_areas.h"
#include "tests/support/mod_game_stage.h"

namespace {

constexpr uint32_t kFrames = 120;

// The areas' clock runs 42 ms a game frame, as at the fastest speed, however fast the test plays.
uint64_t game_ms = 1;
uint64_t game_clock() {
    return game_ms;
}

// The same script twice: with its areas, and with the calls left out, so that both run the same reads.
std::string script(bool areas) {
    const std::string calls = areas ? R"(
    vq.area("home", {x = x, y = y, radius = 96, crossing = "ripple", fill = 0.3, look = "zone",
                     fade = {players = "all", least = 0.3}, minimap = true})
    if e.frame < 60 then
        vq.area("box", {shape = "rect", x = x - 50, y = y - 50, w = 100, h = 100, layer = "over"})
    else
        vq.area("box")
    end)"
                                    : "";
    return R"(
function mark(e)
    local all = vq.units({buildings = false})
    if #all == 0 then
        return
    end
    local x, y = vq.position(all[1]))" +
           calls + R"(
    print("marked", x, y)
end
)";
}

using ModScriptAreas = test_support::ModScriptGameStage;

TEST_F(ModScriptAreas, AreasAreKeptDrawnAndListedAndTheGamesHashesStayTheSame) {
    std::string error;
    for (const bool areas : {false, true}) {
        const std::string id = areas ? "script-areas" : "script-no-areas";
        const std::string folder =
            mods_.add(id, R"({"id": ")" + id + R"(", "name": "Areas", "data": "data"})");
        ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(
            folder + "data/types.json",
            R"({"game": {"tick": "mark", "every": 1}, "marks": {"zone": {"edge": 0.8, "minimap": {"fill": 0.2}}}})",
            &error))
            << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/mark.lua", script(areas), &error))
            << error;
    }

    mods_.use("script-no-areas");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "script-no-areas") << mod_error_text();
    const DemoGameResult plain = play_demo_game(fight(kFrames));
    ASSERT_TRUE(plain.ready) << plain.error;

    mods_.use("script-areas");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "script-areas") << mod_error_text();
    set_areas_clock(game_clock);
    size_t               most_areas = 0, listed = 0;
    int                  drawn = 0, present = 0, errors = 0;
    bool                 box_gone = false, watched = false;
    int                  lit    = 0;
    const DemoGameResult marked = play_demo_game(fight(kFrames, [&](uint32_t frame) {
        game_ms    = 1 + uint64_t{frame} * 42;
        errors     = scripts_log_state.game_errors;
        most_areas = std::max(most_areas, map_areas().size());
        // The ground pass, as the view's drawing of the sprites runs it (this game draws no view), with the
        // ripple area's scan of the game's units; the local slot of this game sees none of them, so none
        // lights the area or is watched for crossings.
        areas_frame();
        const std::vector<AreaUnit>& scan = areas_scan_units(areas_local_player(), game_ms);
        watched                           = watched || !scan.empty();
        for (const AreaUnit& unit : scan) {
            lit += unit.seen ? 1 : 0;
        }
        std::vector<MinimapShape> shapes;
        listed = std::max(listed, static_cast<size_t>(areas_minimap_list(shapes)));
        // The marks layer's hook over a view of the game, as the frame's layers draw it.
        ui_draw_begin(1280, 720);
        present += areas_layer_active() ? 1 : 0;
        drawn += areas_layer_active() && areas_draw(0, 0, 1280, 720) ? 1 : 0;
        if (frame > 90) {
            box_gone = box_gone || map_areas().size() == 1;
        }
    }));
    set_areas_clock(nullptr);
    ASSERT_TRUE(marked.ready) << marked.error;
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(most_areas, 2u);
    EXPECT_EQ(listed, 1u) << "only the look's minimap square is listed";
    EXPECT_GT(present, 0);
    EXPECT_EQ(drawn, present) << "every frame with areas draws them";
    EXPECT_TRUE(watched);
    EXPECT_EQ(lit, 0);
    EXPECT_TRUE(map_areas().empty() || map_areas().front().sides.empty());
    EXPECT_TRUE(box_gone) << "the removed box faded and was erased";
    ASSERT_EQ(marked.hashes.size(), plain.hashes.size());
    EXPECT_EQ(marked.hashes, plain.hashes) << "areas change nothing of the game";
}

}  // namespace
