// A mode's generate as the program loads it: the fixture's demo mode made the active mod, its types.json and
// scripts read at start, and its generate run with a context of the demo game's players, its rows looked up
// in the loaded data. The same context gives the same bytes in one process, after other work has moved the
// heap about, and in a fresh process.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/data/port_generate.h"
#include "port/data/port_scripts.h"
#include "tests/support/child_process.h"
#include "tests/support/mod_game_stage.h"

namespace {

class ModeGenerateGame : public test_support::ModGameStage {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        mods_.use("demo-mode");
        load_mod_data();
        ASSERT_EQ(mod_rules_on, 1) << mod_error_text();
    }
    // The context a two-player game of the mode gives: a human and one computer, the computer the enemy.
    static GenerateContext context(const std::string& settings) {
        GenerateContext c;
        c.seed    = 7;
        c.players = {{0, "velkar", "human", 96, 160}, {1, "skor", "computer", 2000, 1800}};
        c.enemy   = 1;
        PortJson parsed;
        EXPECT_TRUE(json_parse(settings, parsed)) << settings;
        c.settings = parsed;
        return c;
    }
    struct Rolled {
        bool        ok = false;
        std::string records, run, error;
    };
    static Rolled roll(const std::string& settings) {
        Rolled out;
        out.ok = run_generate(context(settings), &out.records, &out.run, &out.error);
        return out;
    }
};

TEST_F(ModeGenerateGame, TheModesGenerateMakesGuardsFromItsOwnRowAndARun) {
    ASSERT_TRUE(scripts_have_generate());
    const Rolled out = roll(R"({"extra_life": 10, "waves": 5})");
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.records, R"({"units":{"gen_guard_1":{"base":"mode_guard","hit_points":50}}})");
    EXPECT_EQ(
        out.run,
        R"({"enemy":1,"posts":[{"at":[2000,1800],"player":1,"race":"skor"}],"seed":7,"starts":0,"waves":5})");
}

TEST_F(ModeGenerateGame, ItsFailuresSayWhichPartOfGenerateFailed) {
    const struct {
        const char* settings;
        const char* error;  // a part of the error
    } cases[] = {
        {R"({"shape": "nothing"})", "demo_generate returns a table of records, in types.json's own shape"},
        {R"({"shape": "function run"})", "demo_generate's run holds a function, which is not data"},
        {R"({"shape": "missing row"})", "ctx.row: no units is named nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const Rolled out = roll(c.settings);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
        EXPECT_EQ(out.records + out.run, "");
    }
}

TEST_F(ModeGenerateGame, TheSameContextGivesTheSameBytesInEveryRunAndProcess) {
    const std::string settings = R"({"extra_life": 3})";
    const Rolled      first    = roll(settings);
    ASSERT_TRUE(first.ok) << first.error;
    // Blocks of many sizes held across the second run, so that its states lie elsewhere in the heap.
    std::vector<std::unique_ptr<char[]>> junk;
    for (size_t i = 0; i < 3000; ++i) {
        junk.emplace_back(new char[16 + (i * 7919) % 4099]);
    }
    const Rolled second = roll(settings);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.records, first.records);
    EXPECT_EQ(second.run, first.run);
    // A fresh process loads the mode and rolls again; it compares with this process's texts, which it
    // inherits (and keeps: the copy runs this test from its start too).
    ::setenv("VANTRELL_GENERATE_RECORDS", first.records.c_str(), 0);
    ::setenv("VANTRELL_GENERATE_RUN", first.run.c_str(), 0);
    test_support::run_in_child([&] {
        const Rolled again = roll(settings);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.records, std::getenv("VANTRELL_GENERATE_RECORDS"));
        EXPECT_EQ(again.run, std::getenv("VANTRELL_GENERATE_RUN"));
    });
    ::unsetenv("VANTRELL_GENERATE_RECORDS");
    ::unsetenv("VANTRELL_GENERATE_RUN");
}

}  // namespace
