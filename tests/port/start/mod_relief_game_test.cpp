// The relief mod's director in a whole game of the demo install (the game run-demo plays with `--mod
// weir-relief --seed 10`): each round gives the side whose armed units are the weaker two more units of its
// toughest armed kind, made in the frame of the round, every ten seconds, and after its sixth round the
// director gives nothing more while the game goes on.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// The sixth round of seed 10 comes at frame 6,000; the director runs twice more before the cap.
constexpr uint32_t kFrames = 6500;

// A round as the script logs it, and what the game held when its frame ended.
struct Round {
    uint32_t frame;  // the scripts' frame
    int      number;
    int      player;
    int      type;
    int      made;
    double   strength;
    double   against;
    int      more;  // the player's units of the type, less the frame before
};

using Counts = std::map<std::pair<int, int>, int>;  // (player, type) -> living units

Counts count_units() {
    Counts counts;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!unit_is_dead(u)) {
            ++counts[{u->owner, u->unit_type}];
        }
    }
    return counts;
}

class ModReliefGame : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        mods_.use("weir-relief");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "weir-relief") << mod_error_text();
    }
};

TEST_F(ModReliefGame, TheWeakerSideGetsTwoOfItsToughestArmedUnitsEachRoundAndSixRoundsAtMost) {
    DemoGameOptions options;
    options.map       = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.seed      = 10;
    options.frame_cap = kFrames;
    std::vector<Round> rounds;
    std::string        other_lines;
    Counts             before = count_units();
    uint64_t           seen   = 0;
    const std::regex   relief(
          "frame ([0-9]+): relief ([0-9]+) player ([0-9]+) unit ([0-9]+) made ([0-9]+) "
            "strength ([0-9.]+) against ([0-9.]+)");
    options.after_frame = [&](uint32_t) {
        const Counts now = count_units();
        for (; seen < scripts_log_state.total; ++seen) {
            const auto back = static_cast<size_t>(scripts_log_state.total - 1 - seen);
            if (back >= scripts_log_state.lines.size()) {
                continue;
            }
            const std::string& line = scripts_log_state.lines[scripts_log_state.lines.size() - 1 - back];
            std::smatch        m;
            if (!std::regex_match(line, m, relief)) {
                other_lines += line + "\n";
                continue;
            }
            Round      r{static_cast<uint32_t>(std::stoul(m[1].str())),
                    std::stoi(m[2].str()),
                    std::stoi(m[3].str()),
                    std::stoi(m[4].str()),
                    std::stoi(m[5].str()),
                    std::stod(m[6].str()),
                    std::stod(m[7].str()),
                    0};
            const auto key = std::make_pair(r.player, r.type);
            r.more         = (now.count(key) ? now.at(key) : 0) - (before.count(key) ? before.at(key) : 0);
            rounds.push_back(r);
        }
        before = now;
    };
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_FALSE(game.ended) << game.outcome;
    EXPECT_EQ(other_lines, "");
    EXPECT_EQ(scripts_log_state.game_errors, 0);

    // Six rounds, the director's every ten seconds once the first side has a unit that can hit the other's,
    // and none after the sixth though the game goes on.
    ASSERT_EQ(rounds.size(), 6u);
    const fixture::DemoRace& velkar   = fixture::demo_race(1);
    const fixture::DemoRace& aurelic  = fixture::demo_race(2);
    bool                     each_has = false;
    for (size_t i = 0; i < rounds.size(); ++i) {
        const Round& r = rounds[i];
        SCOPED_TRACE("round " + std::to_string(r.number) + " at frame " + std::to_string(r.frame));
        EXPECT_EQ(r.number, static_cast<int>(i + 1));
        EXPECT_EQ(r.frame % 240, 0u);
        if (i > 0) {
            EXPECT_EQ(r.frame, rounds[i - 1].frame + 240);
        }
        EXPECT_LT(r.strength, r.against);
        // Player 1 of the demo map is the Velkar computer, player 2 the Aurelic one; before any flyer the
        // toughest armed kind is the side's soldier.
        ASSERT_TRUE(r.player == 1 || r.player == 2);
        EXPECT_EQ(r.type, (r.player == 1 ? velkar : aurelic).soldier);
        // Both units are on the map when the round's frame ends.
        EXPECT_EQ(r.made, 2);
        EXPECT_GE(r.more, 2);
        each_has = each_has || r.player != rounds[0].player;
    }
    // The side that is weaker changes: both get some.
    EXPECT_TRUE(each_has);
    EXPECT_LT(rounds.back().frame + 480, kFrames);
}

}  // namespace
