// The demo mod's unit hooks in whole games of the demo install: a Velkar guard's hit heals it, never past its
// most life; a mod's own charged cast that a script gives a unit runs in the unit step, takes its charge and
// plays back to the same hashes; and the fight of the halving on_damaged lasts longer than the same fight
// without it, the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/game/script_units.h"
#include "engine/units/CUnit.h"
#include "engine/units/UnitsDat.h"
#include "engine/units/unit_links.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/data/port_scripts.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// The lines the scripts logged since the last call, without their frames.
struct LogReader {
    uint64_t                 seen = scripts_log_state.total;
    std::vector<std::string> next() {
        std::vector<std::string> found;
        for (; seen < scripts_log_state.total; ++seen) {
            const auto back = static_cast<size_t>(scripts_log_state.total - 1 - seen);
            if (back >= scripts_log_state.lines.size()) {
                continue;
            }
            const std::string& line = scripts_log_state.lines[scripts_log_state.lines.size() - 1 - back];
            const size_t       at   = line.find(": ");
            found.push_back(at == std::string::npos ? line : line.substr(at + 2));
        }
        return found;
    }
};

constexpr int    kGuard = 0;  // the Velkar soldier, whose hits heal it
constexpr double kDrink = 2;  // the life a guard's hit gives back
// Long enough for one army of the fight to fall with its soldiers' hits halved.
constexpr uint32_t kFightFrames = 720;

class ModUnitHooks : public test_support::ModScriptGameStage {
protected:
    void load(const std::string& id) {
        mods_.use(id);
        load_mod_data();
    }
};

TEST_F(ModUnitHooks, AGuardsHitGivesItBackItsLifeNeverPastItsMost) {
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    LogReader            reader;
    int                  rose = 0, capped = 0, lines = 0;
    const DemoGameResult result = play_demo_game(fight(240, [&](uint32_t frame) {
        if (frame == 1) {
            // Each guard a point short of its most, so that its first hit heals less than its amount.
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->unit_type == kGuard) {
                    u->hit_points = unit_max_hit_points(u) - 256;
                }
            }
        }
        // The guard's life after the frame: what its last hit of the frame left, healed.
        std::map<uint32_t, double> last;
        for (const std::string& line : reader.next()) {
            std::istringstream in(line);
            std::string        word;
            uint32_t           id     = 0;
            double             before = 0, healed = 0, most = 0;
            if (!(in >> word >> id >> before >> healed >> most) || word != "drink") {
                continue;
            }
            ++lines;
            EXPECT_DOUBLE_EQ(healed, std::min(kDrink, most - before)) << frame << ": " << line;
            rose += healed == kDrink ? 1 : 0;
            capped += healed > 0 && healed < kDrink && before + healed == most ? 1 : 0;
            last[id] = before + healed;
        }
        for (const auto& [id, life] : last) {
            if (const CUnit* u = unit_from_id(id); u != nullptr) {
                EXPECT_DOUBLE_EQ(u->hit_points / 256.0, life) << frame << ": the heal is the unit's own life";
                EXPECT_LE(u->hit_points, unit_max_hit_points(u));
            }
        }
    }));
    ASSERT_TRUE(result.ready) << result.error;
    EXPECT_GT(rose, 0) << lines << " hits: a hurt guard's hit heals it by its amount";
    EXPECT_GT(capped, 0) << lines << " hits: a guard a point short heals that point alone";
}

// A copy of the demo mod under another id, its types.json edited by `edit`, and scripts beside its own.
std::string copy_demo(test_support::TestModsFolder& mods, const std::string& id,
                      const std::function<void(std::string&)>& edit, const std::string& script) {
    const std::string folder =
        mods.add(id, "{\"id\": \"" + id + "\", \"name\": \"" + id + "\", \"data\": \"data\"}");
    std::error_code failed;
    std::filesystem::copy(mods.path() + "/demo-mod/data", folder + "data",
                          std::filesystem::copy_options::recursive, failed);
    EXPECT_FALSE(failed) << failed.message();
    std::string types = fixture::kDemoTypesJson;
    edit(types);
    std::string error;
    EXPECT_TRUE(plat::write_file_atomic(folder + "data/types.json", types, &error)) << error;
    if (!script.empty()) {
        EXPECT_TRUE(plat::write_file_atomic(folder + "data/scripts/muster.lua", script, &error)) << error;
    }
    return folder;
}

// A warden for the second computer beside its first unit, told at the next second to lash at its own place.
constexpr const char* kMuster = R"(
function muster(e)
    local warden = vq.game_get("warden")
    if not warden then
        local mine = vq.units({owner = 2, buildings = false})
        local x, y = vq.position(mine[1])
        warden = vq.make("demo_warden", 2, x, y + 32, 1)[1]
        vq.game_set("warden", warden)
    elseif not vq.game_get("lashed") then
        vq.game_set("lashed", 1)
        print("lash", vq.cast(warden, "tide_lash"))
    end
end
)";

TEST_F(ModUnitHooks, AModsChargedCastRunsInTheUnitStepAndItsReplayGivesEveryHashAgain) {
    copy_demo(
        mods_, "demo-muster",
        [](std::string& types) {
            const std::string tick = R"("tick": "tick")";
            ASSERT_NE(types.find(tick), std::string::npos);
            types.replace(types.find(tick), tick.size(), R"("tick": "muster")");
        },
        kMuster);
    load("demo-muster");
    ASSERT_EQ(active_mod_id(), "demo-muster") << mod_error_text();
    const int warden = type_id_by_name("units", "demo_warden");
    const int lash   = type_id_by_name("orders", "tide_lash");
    ASSERT_GE(lash, 190) << "a mod's own order";
    // The frame the lash reached its cast (order state 2), the charges and recharge then, and whether its
    // charge came back.
    int                  cast_frame = -1, charges = -1, next = -1;
    bool                 recharged = false;
    const DemoGameResult lashed    = play_demo_game(fight(240, [&](uint32_t frame) {
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->unit_type != warden) {
                continue;
            }
            const OrderState* state = scripts_order_state(u, lash, false);
            if (cast_frame < 0 && u->order_id == lash && u->order_state == 2 && state != nullptr) {
                cast_frame = static_cast<int>(frame);
                charges    = state->charges;
                next       = state->next_charge;
            } else if (cast_frame >= 0 && state != nullptr && state->charges == 2) {
                recharged = true;
            }
        }
    }));
    ASSERT_TRUE(lashed.ready) << lashed.error;
    ASSERT_GE(cast_frame, 0) << "the warden's lash is cast";
    EXPECT_EQ(charges, 1) << "the cast takes one of its two charges";
    EXPECT_GT(next, 0);
    EXPECT_LE(next, 48) << "its charge comes back in two seconds";
    EXPECT_TRUE(recharged);

    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, lashed.hashes);
}

// The frame from which one of the two armies has no soldier or flyer left: the end of the fight.
uint32_t fight_end(const DemoGameResult& result, const std::vector<uint32_t>& ends) {
    EXPECT_TRUE(result.ready) << result.error;
    EXPECT_FALSE(ends.empty()) << "one army falls within the frames";
    return ends.empty() ? 0 : ends.front();
}

TEST_F(ModUnitHooks, TheHalvingHookMakesTheSameFightLastLonger) {
    // The demo mod with every on_damaged taken out, the same data in every other respect.
    copy_demo(
        mods_, "demo-whole",
        [](std::string& types) {
            const std::string hook  = R"("on_damaged": "halve_damage")";
            int               taken = 0;
            for (size_t at = types.find(hook); at != std::string::npos; at = types.find(hook), ++taken) {
                types.replace(at, hook.size(), R"("comment": "whole")");
            }
            EXPECT_EQ(taken, 6);
        },
        "");
    std::vector<uint32_t> ends;
    auto                  army_fell = [&](uint32_t frame) {
        int fighters[3] = {0, 0, 0};
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            const int t = u->unit_type;
            if ((t == kGuard || t == 8 || t == 37 || t == 43) && u->owner >= 1 && u->owner <= 2) {
                ++fighters[u->owner];
            }
        }
        if (frame > 1 && (fighters[1] == 0 || fighters[2] == 0)) {
            ends.push_back(frame);
        }
    };
    load("demo-whole");
    ASSERT_EQ(active_mod_id(), "demo-whole") << mod_error_text();
    const uint32_t whole = fight_end(play_demo_game(fight(kFightFrames, army_fell)), ends);
    ends.clear();
    load("demo-mod");
    ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
    const uint32_t halved = fight_end(play_demo_game(fight(kFightFrames, army_fell)), ends);
    EXPECT_GT(halved, whole) << "half of each hit: the armies stand longer";
}

}  // namespace
