// The scripts' walk over the units in a whole game of the demo fight: the soldiers' tick hooks kill the unit
// after them in the list, kill themselves or make a unit of their kind, and a death hook kills another unit
// from inside the flush. The walk goes on past each of them, units made in it wait for the next frame, the
// deaths of the walk run in the frame's second flush and one raised inside that flush runs in it too; the
// game is the same in a second game of the process, in its replay and in two processes of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/shell/mod_data.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/data/port_scripts.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// The soldiers of both armies (types 37 and 0) tick every half second, so the first round is the scripts'
// frame 11. In that round the soldiers in turn kill the unit after them in the list of units, make one of
// their kind beside them, kill themselves or do nothing. The game hears every death and counts it; the first
// death of that round without a killer (the script's own kills have none) kills a worker from inside its
// hook. Each second the game's tick reports the counts as its error, which the mods log keeps.
constexpr const char* kTypes = R"({
  "units": {
    "walk_biter": {"edit": 37, "scripts": {"on_made": "soldier_made", "tick": "soldier_tick", "every": 0.5}},
    "walk_guard": {"edit": 0, "scripts": {"on_made": "soldier_made", "tick": "soldier_tick", "every": 0.5}}
  },
  "game": {"tick": "report", "on_death": "any_died"}
})";

constexpr const char* kScript = R"(
local function place_of(all, unit)
    for i = 1, #all do
        if all[i] == unit then
            return i
        end
    end
    return 0
end

function soldier_made(e)
    print("on_made", e.unit)
end

function soldier_tick(e)
    print("tick", e.unit)
    if vq.frame() ~= 11 then
        return
    end
    local all = vq.units({})
    local at = place_of(all, e.unit)
    local role = (vq.game_get("ticks") or 0) % 4
    vq.game_set("ticks", role + 1)
    if role == 0 and all[at + 1] ~= nil then
        print("kills next", all[at + 1], vq.kill(all[at + 1]))
    elseif role == 2 then
        print("kills itself", e.unit, vq.kill(e.unit))
    elseif role == 1 then
        local x, y = vq.position(e.unit)
        local made = vq.make(vq.type(e.unit), vq.owner(e.unit), x, y + 24, 1)
        for i = 1, #made do
            print("made", made[i])
        end
        vq.game_set("made", (vq.game_get("made") or 0) + #made)
    end
end

function any_died(e)
    print("died", e.unit)
    vq.game_set("deaths", (vq.game_get("deaths") or 0) + 1)
    if vq.frame() == 11 and e.killer == nil and not vq.game_get("chained") then
        vq.game_set("chained", true)
        local workers = vq.units({type = vq.owner(e.unit) == 1 and 7 or 41})
        print("chain", workers[1], vq.kill(workers[1]))
    end
end

function report(e)
    error("deaths " .. (vq.game_get("deaths") or 0) .. ", made " .. (vq.game_get("made") or 0))
end
)";

constexpr uint32_t kFrames = 120;

// write_walk_mod: the mod "walk-mod" in the mods folder (its path, ending with "/").
void write_walk_mod(const std::string& mods) {
    const std::string folder = mods + "walk-mod/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "mod.json",
                                        R"({"id": "walk-mod", "name": "Walk Mod", "data": "data"})", &error))
        << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json", kTypes, &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/walk.lua", kScript, &error)) << error;
}

// One line of the scripts' log: its frame and its text.
struct Line {
    uint32_t    frame = 0;
    std::string text;
};

std::vector<Line> parse(const std::vector<std::string>& lines) {
    std::vector<Line> parsed;
    const std::regex  shape("frame ([0-9]+): (.*)");
    for (const std::string& line : lines) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, shape)) << line;
        parsed.push_back({static_cast<uint32_t>(std::stoul(m[1].str())), m[2].str()});
    }
    return parsed;
}

// The place of the first line of this frame with this text from `from` on; -1 for none.
int find(const std::vector<Line>& lines, uint32_t frame, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        if (lines[static_cast<size_t>(i)].frame == frame && lines[static_cast<size_t>(i)].text == text) {
            return i;
        }
    }
    return -1;
}

// The second word of each line whose first words are `head`, in the log's order.
std::vector<std::string> units_after(const std::vector<Line>& lines, uint32_t frame,
                                     const std::string& head) {
    std::vector<std::string> units;
    for (const Line& line : lines) {
        if (line.frame == frame && line.text.rfind(head + " ", 0) == 0) {
            const std::string rest = line.text.substr(head.size() + 1);
            units.push_back(rest.substr(0, rest.find(' ')));
        }
    }
    return units;
}

class ModScriptWalk : public test_support::ModScriptGameStage {
protected:
    struct Played {
        DemoGameResult           result;
        std::vector<std::string> lines;
    };
    // play: the fight with every line of the scripts' log as the game wrote it.
    Played play() {
        Played   played;
        uint64_t seen = scripts_log_state.total;
        played.result = play_demo_game(fight(kFrames, [&](uint32_t) {
            const uint64_t total = scripts_log_state.total;
            const uint64_t kept  = scripts_log_state.lines.size();
            EXPECT_LE(total - seen, kept) << "lines of one frame past the log's room";
            for (; seen < total; ++seen) {
                played.lines.push_back(scripts_log_state.lines[static_cast<size_t>(kept - (total - seen))]);
            }
        }));
        return played;
    }
};

TEST_F(ModScriptWalk, TicksThatKillTheNextUnitThemselvesOrMakeUnitsLeaveTheWalkWholeAndTheGameTheSame) {
    write_walk_mod(mods_.path() + "/");
    rescan_mods();
    mods_.use("walk-mod");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "walk-mod") << mod_error_text();

    const Played first = play();
    ASSERT_TRUE(first.result.ready) << first.result.error;
    const std::vector<Line> lines = parse(first.lines);
    // The start soldiers are made on the first frame and tick first on frame 11.
    const std::vector<std::string> soldiers = units_after(lines, 0, "on_made");
    ASSERT_GE(soldiers.size(), 12u);
    const std::vector<std::string> ticked = units_after(lines, 11, "tick");
    ASSERT_FALSE(ticked.empty());

    // Every unit killed in the walk, by another or by itself, is heard in the same frame, after the walk:
    // the second flush of the frame runs them. A killed soldier later in the walk ticks no more.
    int last_walk_line = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string& text = lines[static_cast<size_t>(i)].text;
        if (lines[static_cast<size_t>(i)].frame == 11 &&
            (text.rfind("tick ", 0) == 0 || text.rfind("kills ", 0) == 0 || text.rfind("made ", 0) == 0)) {
            last_walk_line = i;
        }
    }
    // Only the kills that took (a unit the game keeps from harm is not killed) count.
    const auto took = [&](const std::string& head) {
        std::vector<std::string> kept;
        for (const std::string& unit : units_after(lines, 11, head)) {
            if (find(lines, 11, head + " " + unit + " true") >= 0) {
                kept.push_back(unit);
            }
        }
        return kept;
    };
    std::vector<std::string>       killed     = took("kills next");
    const std::vector<std::string> themselves = took("kills itself");
    ASSERT_FALSE(killed.empty());
    ASSERT_FALSE(themselves.empty());
    for (const std::string& unit : killed) {
        const int kill = find(lines, 11, "kills next " + unit + " true");
        EXPECT_EQ(find(lines, 11, "tick " + unit, kill), -1)
            << "a killed unit ticked after its kill: " << unit;
    }
    killed.insert(killed.end(), themselves.begin(), themselves.end());
    for (const std::string& unit : killed) {
        EXPECT_GT(find(lines, 11, "died " + unit), last_walk_line) << unit;
    }
    // The soldiers after those that went ticked on.
    EXPECT_GT(ticked.size(), themselves.size() * 2);

    // The first death's hook killed a worker; that death, raised inside the flush, ran in the same flush.
    const std::vector<std::string> chained = units_after(lines, 11, "chain");
    ASSERT_EQ(chained.size(), 1u);
    const int chain = find(lines, 11, "chain " + chained[0] + " true");
    ASSERT_GT(chain, last_walk_line);
    EXPECT_GT(find(lines, 11, "died " + chained[0], chain), chain);

    // Units made in the walk wait for the next frame: their on_made runs on frame 12, never on 11.
    const std::vector<std::string> made = units_after(lines, 11, "made");
    ASSERT_FALSE(made.empty());
    for (const std::string& unit : made) {
        EXPECT_EQ(find(lines, 11, "on_made " + unit), -1) << unit;
        EXPECT_GE(find(lines, 12, "on_made " + unit), 0) << unit;
    }
    // The game's tick reports once a second what the hooks counted: every death heard before it, and the
    // units made.
    int reports = 0, deaths = 0;
    for (const Line& line : lines) {
        deaths += line.text.rfind("died ", 0) == 0 ? 1 : 0;
        if (line.text.find("(game tick, report)") != std::string::npos) {
            ++reports;
            EXPECT_EQ(line.frame % 24, 23u);
            EXPECT_NE(line.text.find("deaths " + std::to_string(deaths) + ", made " +
                                     std::to_string(made.size()) + " (game tick, report)"),
                      std::string::npos)
                << line.text;
        }
    }
    EXPECT_EQ(reports, static_cast<int>(kFrames / 24));
    EXPECT_GT(deaths, static_cast<int>(killed.size()));

    // The same game again in the process writes the same lines and hashes, and its replay every hash again.
    const Played second = play();
    ASSERT_TRUE(second.result.ready) << second.result.error;
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(second.result.hashes, first.result.hashes);
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, second.result.hashes);
}

// What a made game's scripts start with, for mods that declare this or that: the scripts are on only in a
// game by the mod's rules with something declared to run, a game state only with script files, and a readout
// state only when the scripts give a global readout.
TEST_F(ModScriptWalk, AGameIsMadeWithTheStatesItsModDeclares) {
    const struct {
        const char* what;
        const char* types;
        const char* script;  // none: no scripts folder
        bool        rules;
        bool        on, game_state, readout;
    } cases[] = {
        {"tables alone", R"({"units": {"tough": {"edit": 0, "hit_points": 60}}})", nullptr, true, false,
         false, false},
        {"an order's cooldown and charges alone",
         R"({"orders": {"slow": {"edit": 10, "cooldown": 2, "charges": 2}}})", nullptr, true, true, false,
         false},
        {"a script and a game tick", R"({"game": {"tick": "ticks"}})",
         "function ticks(e) print('tick') end\n", true, true, true, false},
        {"a script that gives a readout", R"({"game": {"tick": "ticks"}})",
         "function ticks(e) print('tick') end\nfunction readout(u) return 'r' end\n", true, true, true, true},
        {"a script in a game not by the mod's rules", R"({"game": {"tick": "ticks"}})",
         "function ticks(e) print('tick') end\n", false, false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "states-" + std::to_string(n++);
        const std::string folder =
            mods_.add(id, R"({"id": ")" + id + R"(", "name": "States", "data": "data"})");
        std::string error;
        ASSERT_TRUE(plat::create_directories(folder + "data/", &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json", c.types, &error)) << error;
        if (c.script != nullptr) {
            ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
            ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/s.lua", c.script, &error)) << error;
        }
        mods_.use(id);
        load_mod_data();
        ASSERT_EQ(active_mod_id(), id) << mod_error_text();
        mod_rules_on = c.rules ? 1 : 0;
        ASSERT_TRUE(play_demo_game(fight(30)).ready);
        EXPECT_EQ(scripts_on != 0, c.on);
        EXPECT_EQ(scripts_have_game_state(), c.game_state);
        EXPECT_EQ(scripts_have_readout(), c.readout);
        // A game state's tick ran on frame 23; without one, nothing was logged.
        const std::vector<std::string> lines(scripts_log_state.lines.begin(), scripts_log_state.lines.end());
        EXPECT_EQ(lines,
                  c.game_state ? std::vector<std::string>{"frame 23: tick"} : std::vector<std::string>{});
        mod_rules_on = 1;
    }
}

class ModScriptWalkProgram : public test_support::ModProgramStage {};

TEST_F(ModScriptWalkProgram, TwoProcessesOfTheProgramWriteTheSameScriptLinesAndHashes) {
    const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
    for (const std::string name : {"one", "two"}) {
        std::string out;
        ASSERT_EQ(run_program(name,
                              "--mod walk-mod --map " + in_quotes(map) + " --ums --seed 3 --record " +
                                  std::to_string(kFrames) + "," + in_quotes(tmp_ / (name + ".rep")) +
                                  " --state-hashes " + in_quotes(tmp_ / (name + ".hashes")),
                              "", &out, write_walk_mod),
                  0)
            << out;
    }
    const std::vector<std::string> lines = script_lines(mods_log("one"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kFrames / 24)) << mods_log("one");
    EXPECT_TRUE(
        std::regex_search(lines.front(), std::regex("^scripts: frame 23: .*: deaths [1-9][0-9]*, made "
                                                    "[1-9][0-9]* \\(game tick, report\\)$")))
        << lines.front();
    EXPECT_EQ(script_lines(mods_log("two")), lines);
    ASSERT_FALSE(hashes("one").empty());
    EXPECT_EQ(hashes("two"), hashes("one"));
}

}  // namespace
