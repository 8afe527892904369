// Generate: its state of its own, the ctx table with its rows and map, what it returns written as records and
// a run, every way it fails, its budget with the work of the walks charged, and the flags it puts back.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <queue>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/game/script_api.h"
#include "port/data/port_generate.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_scripts.h"
#include "tests/support/script_table.h"

namespace {

using test_support::ScriptTable;

// A map of 32-pixel tiles drawn as rows of text, '#' walkable: the walk is the fewest tile steps, and each
// first walk from a tile reports `cells_per_map` visited cells (a kept distance map answers later walks).
class TileGrid : public GenerateWalkGrid {
public:
    // Without a cell count the walks report 0 cells and so cost the script nothing for distance
    // maps.
    explicit TileGrid(std::vector<std::string> rows, int64_t cells_per_map = 0)
        : rows_(std::move(rows)), cells_per_map_(cells_per_map) {}
    // A breadth-first search between the tiles that hold the two pixel positions. Gives the number
    // of steps, 0 within one tile, or -1 when an end is blocked or out of reach; the cells are set
    // on every path.
    int32_t walk_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t* cells) override {
        *cells       = 0;
        // Division drops the fraction towards zero, so -40 falls in tile -1, off the map, while
        // -31 would still count as tile 0.
        const int sx = x1 / 32, sy = y1 / 32, ex = x2 / 32, ey = y2 / 32;
        if (!tile_walkable(sx, sy) || !tile_walkable(ex, ey)) {
            return -1;
        }
        // Just the start tile is the key: a second walk from the same tile is free even to another
        // target. A walk with a blocked end has returned by now, so it neither reports cells nor
        // marks its start.
        if (kept_.insert({sx, sy}).second) {
            *cells = cells_per_map_;
        }
        // Holds the steps to each tile reached and doubles as the visited set.
        std::map<std::pair<int, int>, int> seen;
        std::queue<std::pair<int, int>>    work;
        seen[{sx, sy}] = 0;
        work.push({sx, sy});
        while (!work.empty()) {
            const auto [x, y] = work.front();
            work.pop();
            const int steps = seen[{x, y}];
            // Tiles leave the queue in order of their steps, so the first time the target comes up
            // its count is the smallest.
            if (x == ex && y == ey) {
                return steps;
            }
            // The four sides and no diagonals: from tile (0, 0) to (2, 2) takes four steps. The
            // first entry names its type so that the rest of the list can follow it.
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                // The tile is tested before it is entered in seen, and emplace refuses one already
                // there, so a tile is queued at most once.
                if (tile_walkable(x + dx, y + dy) &&
                    seen.emplace(std::pair{x + dx, y + dy}, steps + 1).second) {
                    work.push({x + dx, y + dy});
                }
            }
        }
        return -1;
    }
    bool tile_walkable(int32_t tx, int32_t ty) override {
        // The row number is checked before the row is read, and the column against that row's own
        // length, so rows may differ in length.
        return ty >= 0 && ty < static_cast<int32_t>(rows_.size()) && tx >= 0 &&
               tx < static_cast<int32_t>(rows_[ty].size()) && rows_[ty][tx] == '#';
    }

private:
    std::vector<std::string>      rows_;
    int64_t                       cells_per_map_;
    // Lives as long as the grid, which is why the budget tests below use a new grid for each case.
    std::set<std::pair<int, int>> kept_;
};

// What one run gave back. On failure the tests expect records and run to be empty and the reason
// in error.
struct Outcome {
    bool        ok = false;
    std::string records, run, error;
};

// Installs the script API for one test and puts back what it changed. The old flag, table and
// readout function are saved by the initialisers, which run before the constructor's body;
// installing any earlier would save the new table in place of the old.
class Generate : public ::testing::Test {
protected:
    Generate() : was_no_game_(scripts_no_game_yet), api_(script_api_table()), fx_(script_readout_fx) {
        install_script_api();
    }
    ~Generate() override {
        // The table and its readout function go back together, in the pair they were saved as.
        set_script_api_table(api_, fx_);
        scripts_no_game_yet = was_no_game_;
    }
    // run: generate named "gen" in scripts/gen.lua, run with the context.
    Outcome run(const std::string& source, const GenerateContext& context = GenerateContext()) {
        table_.file("gen.lua", source);
        // The name is set whatever the source defines, so a script in which gen is missing or is
        // no function still reaches run_generate.
        hook_table().generate = "gen";
        Outcome out;
        out.ok = run_generate(context, &out.records, &out.run, &out.error);
        return out;
    }
    // A context with players and an enemy but no map, grid, settings or row lookup; tests add what
    // they are about.
    static GenerateContext two_players() {
        GenerateContext context;
        context.seed    = 41;
        context.players = {{0, "velkar", "human", 96, 160}, {1, "skor", "computer", 2000, 1800}};
        context.enemy   = 1;
        return context;
    }
    ScriptTable                         table_;
    uint8_t                             was_no_game_;
    // A view of the earlier table, not a copy of its entries.
    std::span<const PortScriptFunction> api_;
    Luau::lua_CFunction                 fx_;
};

TEST_F(Generate, NoneNamedSucceedsWithNothingAndOpensNoState) {
    // The file's top would fail in any state that ran it.
    table_.file("top.lua", "error('a state was opened')\n");
    // Filled beforehand, so that empty strings afterwards show that the call cleared all three.
    std::string records = "left", run = "left", error = "left";
    EXPECT_FALSE(scripts_have_generate());
    EXPECT_TRUE(run_generate(GenerateContext(), &records, &run, &error)) << error;
    EXPECT_EQ(records + run + error, "");
}

// The returned table is split in two: the value under run is taken out and written by itself, and
// what remains becomes the records. That is why a list with a run beside it still comes out as a
// plain list, and a table with nothing but a run leaves "[]", the text of an empty table.
TEST_F(Generate, WhatItReturnsBecomesRecordsAndARunOrAReason) {
    const struct {
        const char* what;
        const char* body;  // of function gen(ctx)
        bool        ok;
        const char* records;
        // Empty text means that the script gave no run. A run of false is still a run and is
        // written as "false".
        const char* run;
        // Errors raised by the script or by a function it calls start with the script's position,
        // which "..." leaves out of the comparison. error(7, 0) asks for no position, so its text
        // is exactly "7".
        const char* error;  // the whole error, or a part of it after "..."
    } cases[] = {
        {"a run and records", "return {units = {gen_a = {hit_points = 5}}, run = {waves = 3}}", true,
         R"({"units":{"gen_a":{"hit_points":5}}})", R"({"waves":3})", ""},
        {"no run", "return {units = {gen_b = {base = 'x'}}}", true, R"({"units":{"gen_b":{"base":"x"}}})", "",
         ""},
        {"a run alone", "return {run = 'plain'}", true, "[]", R"("plain")", ""},
        {"a frozen table", "return table.freeze({units = {}, run = {waves = 1}})", true, "{\"units\":[]}",
         R"({"waves":1})", ""},
        {"a list once the run is gone", "return {{n = 1}, {n = 2}, run = false}", true,
         R"([{"n":1},{"n":2}])", "false", ""},
        {"nil", "return nil", false, "", "", "gen returns a table of records, in types.json's own shape"},
        {"a number", "return 4", false, "", "", "gen returns a table of records, in types.json's own shape"},
        {"a run holding a function", "return {units = {}, run = {go = function() end}}", false, "", "",
         "gen's run holds a function, which is not data"},
        {"records holding NaN", "return {units = {gen_c = {hit_points = 0/0}}}", false, "", "",
         "gen returned a number that is not a number"},
        {"records too deep", "local t = {} for i = 1, 17 do t = {t} end return {deep = t}", false, "", "",
         "gen returned a table inside a table more than sixteen deep"},
        {"an error text", "error('no room for the guards')", false, "", "", "...: no room for the guards"},
        {"an error number", "error(7, 0)", false, "", "", "7"},
        {"an error that is no text", "error({})", false, "", "", "gen failed"},
        {"a row that does not exist", "return ctx.row('units', 'nothing')", false, "", "",
         "...ctx.row: no units is named nothing"},
        {"ctx.row with no text", "return ctx.row('units')", false, "", "", "...string expected"},
        {"a game function", "vq.kill(1) return {}", false, "", "",
         "...vq.kill is for hooks: a script's top runs as the game is made, before there is a game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case registered, so that every case starts from its own script
        // alone.
        reset_hook_table();
        const Outcome out = run(std::string("function gen(ctx) ") + c.body + " end\n");
        EXPECT_EQ(out.ok, c.ok) << out.error;
        EXPECT_EQ(out.records, c.records);
        EXPECT_EQ(out.run, c.run);
        const std::string wanted = c.error;
        // True just when the text starts with the three dots, as the search may match at position
        // 0 only; the rest is then looked for anywhere in the error.
        if (wanted.rfind("...", 0) == 0) {
            EXPECT_NE(out.error.find(wanted.substr(3)), std::string::npos) << out.error;
        } else {
            EXPECT_EQ(out.error, wanted);
        }
        // Checked after failures as well as successes, because an error in the script must not
        // leave the flag changed.
        EXPECT_EQ(scripts_no_game_yet, was_no_game_) << "the no-game flag is put back";
    }
}

TEST_F(Generate, ANameThatIsNoFunctionAndScriptsThatDoNotLoadFail) {
    Outcome out = run("gen = 5\n");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "gen is no function of the mod's scripts");
    reset_hook_table();
    // This file stays beside gen.lua, which is in order this time: one file that fails to load is
    // enough to fail the run, and the error names that file.
    table_.file("a.lua", "error('the first file stops')\n");
    out = run("function gen(ctx) return {} end\n");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "scripts/a.lua:1: the first file stops");
}

TEST_F(Generate, TheStepsBeforeTheBudgetRunOut) {
    // 10,000,000 steps, counted as the frame driver counts them: a loop's jump back is one.
    const Outcome under = run("function gen(ctx) for i = 1, 9990000 do end return {} end\n");
    // The loop leaves 10,000 of the steps for everything else the run does, so small costs around
    // it do not tip the result.
    EXPECT_TRUE(under.ok) << under.error;
    EXPECT_EQ(under.records, "[]");
    reset_hook_table();
    const Outcome over = run("function gen(ctx) for i = 1, 10000001 do end return {} end\n");
    EXPECT_FALSE(over.ok);
    // The position is that of the loop, which is on the script's first line.
    EXPECT_EQ(over.error, "scripts/gen.lua:1: ran past its budget of steps");
}

TEST_F(Generate, TheContextReachesTheScriptAsCtx) {
    // Hands back all of ctx as data, so one comparison covers every field. A nil field would
    // simply be absent from the returned table, hence the word 'none' for a missing enemy.
    const std::string seen =
        "function gen(ctx) return {seen = {seed = ctx.seed, players = ctx.players, enemy = ctx.enemy or "
        "'none',"
        " settings = ctx.settings, starts = ctx.map.starts, bases = ctx.map.bases, w = ctx.map.w, h = "
        "ctx.map.h,"
        " walk = ctx.map.walk(0, 0, 64, 64), walkable = ctx.map.walkable(0, 0)}} end\n";
    const std::string players =
        R"("players":[{"kind":"human","player":0,"race":"velkar","start":{"x":96,"y":160}},)"
        R"({"kind":"computer","player":1,"race":"skor","start":{"x":2000,"y":1800}}])";
    // Each case's whole text, made once here, so that a fault in any field names its case.
    const std::string no_map   = R"("bases":[],)";
    // The base is given below as x, y, tx, ty, fields and spread, and comes out with its names in
    // alphabetical order.
    const std::string with_map = R"("bases":[{"fields":8,"spread":3,"tx":5,"ty":6,"x":160,"y":192}],)";
    // Puts the names in alphabetical order, the order in which the records are written, so the
    // parameters follow it too. A new field in the script has to go in at its place in that order.
    auto              text     = [&](const std::string& bases, const std::string& enemy, const std::string& h,
                    const std::string& settings, const std::string& starts, const std::string& w,
                    const std::string& walk, const std::string& walkable) {
        return R"({"seen":{)" + bases + R"("enemy":)" + enemy + R"(,"h":)" + h + "," + players +
               R"(,"seed":41,"settings":)" + settings + R"(,"starts":)" + starts + R"(,"w":)" + w +
               R"(,"walk":)" + walk + R"(,"walkable":)" + walkable + "}}";
    };
    // 4 x 3 tiles of 32 pixels, which matches the 128 x 96 given with the map. The walk from (0,
    // 0) to (64, 64) ends in tile (2, 2) and takes 4 steps.
    TileGrid grid({"###.", "###.", "..##"});
    struct Case {
        const char* what;
        int32_t     enemy;
        bool        with_map;
        std::string json;
    };
    // Without a map the lists are empty and the sizes 0, and without a grid a walk gives -1 and no
    // tile is walkable. An enemy of 2 has no entry among two players and is left out just as -1
    // is.
    const Case all[] = {
        {"no enemy, settings, map or grid", -1, false,
         text(no_map, R"("none")", "0", "[]", "[]", "0", "-1", "false")},
        {"the enemy, settings and a map with its grid", 1, true,
         text(with_map, R"({"player":1,"race":"skor","x":2000,"y":1800})", "96", R"({"waves":[1,2]})",
              R"([{"slot":0,"tx":3,"ty":5,"x":96,"y":160}])", "128", "4", "true")},
        {"an enemy past the players", 2, false,
         text(no_map, R"("none")", "0", "[]", "[]", "0", "-1", "false")},
    };
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        reset_hook_table();
        // Made anew for each case, so the map and settings of the second do not carry over to the
        // third.
        GenerateContext context = two_players();
        context.enemy           = c.enemy;
        if (c.with_map) {
            PortJson settings;
            ASSERT_TRUE(json_parse(R"({"waves":[1,2]})", settings));
            context.settings = settings;
            context.map      = GenerateMap{{{96, 160, 3, 5, 0}}, {{160, 192, 5, 6, 8, 3}}, 128, 96};
            // The context holds a plain pointer, so the grid must outlive the run.
            context.grid     = &grid;
        }
        const Outcome out = run(seen, context);
        EXPECT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.records, c.json);
    }
}

TEST_F(Generate, TheMapsWalksAnswerFromTheGridAndChargeTheCellsTheyVisit) {
    // Two islands: the left one of six tiles and the right one of two.
    TileGrid        grid({"###.", "###.", "...##"});
    GenerateContext context = two_players();
    context.grid            = &grid;
    const Outcome out =
        run("function gen(ctx) local m = ctx.map return {m.walk(0, 0, 70, 40), m.walk(10, 10, 100, 70), "
            "m.walk(100, 70, 140, 70), m.walk(-40, 0, 0, 0), m.walk(0.9, 0.9, 33.7, 0), m.walkable(2, 1), "
            "m.walkable(3, 0), m.walkable(-1, 0), m.walkable(0, 99), m.walkable(2.9, 1.9)} end\n",
            context);
    // Walks take pixels and walkable takes tiles, and both drop fractions: (70, 40) is tile (2,
    // 1), three steps away, and 33.7 is tile 1.
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.records, "[3,-1,1,-1,1,true,false,false,false,true]");

    // A distance map over 16 million cells is more than the budget holds; a kept one costs nothing again.
    reset_hook_table();
    // The cell count is just a number the grid reports; the search itself covers four tiles, so
    // the test stays quick and small.
    TileGrid huge({"##", "##"}, 16 * 1024 * 1024);
    context.grid             = &huge;
    const Outcome too_costly = run("function gen(ctx) return {ctx.map.walk(0, 0, 40, 40)} end\n", context);
    EXPECT_FALSE(too_costly.ok);
    EXPECT_EQ(too_costly.error, "scripts/gen.lua:1: ran past its budget of steps");
    reset_hook_table();
    TileGrid large({"##", "##"}, 4 * 1000 * 1000);
    context.grid = &large;
    const Outcome twice =
        run("function gen(ctx) local n = 0 for i = 1, 50 do n = n + ctx.map.walk(0, 0, 40, 40) end return "
            "{n} end\n",
            context);
    // Fifty walks of two steps add up to 100. The 4 million cells are charged for the first walk;
    // charged every time, they would come to 200 million and far exceed the budget.
    EXPECT_TRUE(twice.ok) << twice.error;
    EXPECT_EQ(twice.records, "[100]");
    reset_hook_table();
    TileGrid two_starts({"##", "##"}, 4 * 1000 * 1000);
    context.grid = &two_starts;
    // Three different start tiles mean three new maps, 12 million cells against 10,000,000 steps,
    // though any one of them would fit.
    const Outcome three_distance_maps =
        run("function gen(ctx) local m = ctx.map return {m.walk(0, 0, 40, 40), m.walk(40, 0, 0, 0), "
            "m.walk(0, 40, 0, 0)} end\n",
            context);
    EXPECT_FALSE(three_distance_maps.ok) << "three new distance maps of 4 million cells each";
    EXPECT_EQ(three_distance_maps.error, "scripts/gen.lua:1: ran past its budget of steps");
}

TEST_F(Generate, RowsComeFromTheLookupAndTheBudgetsAreAsTheyWere) {
    GenerateContext context = two_players();
    // Stands in for the data tables: it knows a single row and fills it from JSON. Returning false
    // is what the script sees as the error that no such row is named.
    context.row_lookup      = [](const std::string& table, const std::string& name, PortJson* row) {
        if (table != "units" || name != "gen_base") {
            return false;
        }
        return json_parse(R"({"hit_points":40,"name":"gen_base"})", *row);
    };
    // Values unlike generate's own budget, so that finding them again afterwards shows they were
    // put back.
    scripts_call_budget  = 123;
    scripts_frame_budget = 456;
    Outcome out =
        run("function gen(ctx) local r = ctx.row('units', 'gen_base') return {units = {gen_copy = "
            "{hit_points = r.hit_points * 2}}} end\n",
            context);
    EXPECT_TRUE(out.ok) << out.error;
    // Twice the 40 from the lookup, so the row reached the script as a table with numbers it can
    // calculate with.
    EXPECT_EQ(out.records, R"({"units":{"gen_copy":{"hit_points":80}}})");
    EXPECT_EQ(scripts_call_budget, 123);
    EXPECT_EQ(scripts_frame_budget, 456);
    // An empty lookup finds nothing.
    reset_hook_table();
    // The context is used again, so the lookup has to be taken out by hand. The script then gets
    // the ordinary error for a missing row.
    context.row_lookup = nullptr;
    out                = run("function gen(ctx) return ctx.row('units', 'gen_base') end\n", context);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find("ctx.row: no units is named gen_base"), std::string::npos) << out.error;
}

// ctx is made inside the call's protection and under generate's budget: settings large enough to charge
// steps while a spent budget of an earlier run is still set neither end the program nor fail.
TEST_F(Generate, LargeSettingsAreMadeUnderGeneratesOwnBudget) {
    std::string text = "{";
    // Five hundred entries, s0 to s499, of 40 characters each; every one but the first is preceded
    // by a comma.
    for (int i = 0; i < 500; ++i) {
        text += (i > 0 ? ",\"s" : "\"s") + std::to_string(i) + "\":\"" + std::string(40, 'v') + "\"";
    }
    text += "}";
    GenerateContext context = two_players();
    PortJson        settings;
    ASSERT_TRUE(json_parse(text, settings));
    context.settings     = settings;
    // Below zero means spent: work charged to these old budgets would be stopped at once.
    scripts_call_budget  = -1;
    scripts_frame_budget = -1;
    // s499 is the last entry written, so its length of 40 shows that the settings arrived through
    // to the end.
    const Outcome out    = run("function gen(ctx) return {n = #ctx.settings.s499} end\n", context);
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.records, R"({"n":40})");
    // The spent value is put back as it was, and not replaced by what generate had left.
    EXPECT_EQ(scripts_call_budget, -1);
}

}  // namespace
