// The functions of a mode's own scripts and the readout: what a mode function's result becomes (a text, a
// table's JSON, a truth), the store that compiles a folder's files once and again only after another folder,
// a file that does not compile left out with a line in the mods log, the game's functions refused; and the
// readout's answers for a table, nil, a number, an error and a missing function.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/game/script_api.h"
#include "platform/files.h"
#include "port/data/port_mode_scripts.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_scripts.h"
#include "tests/support/data_folder.h"
#include "tests/support/script_table.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mods.h"

namespace {

using test_support::ScriptTable;

// Script flags, the API table and the readout's function are process-wide, so the fixture takes a
// copy of them before each test and puts them back after it. Without that, a test that changes one
// would alter the tests that run later in the same process.
class ModeScripts : public ::testing::Test {
protected:
    // The initializer list runs before the body, so the copies hold what stood before
    // install_script_api() was called. Saving them inside the body after that call would lose the
    // values the destructor has to restore.
    ModeScripts() : was_no_game_(scripts_no_game_yet), api_(script_api_table()), fx_(script_readout_fx) {
        install_script_api();
    }
    ~ModeScripts() override {
        set_script_api_table(api_, fx_);
        scripts_no_game_yet = was_no_game_;
    }
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
    }
    std::string demo_mode() const { return mods_ / "demo-mode/data/"; }
    // A data folder of the test's own with these script files.
    std::string folder_with(const std::string&                                      name,
                            const std::vector<std::pair<std::string, std::string>>& files) const {
        const std::string folder = own_ / (name + "/");
        std::string       error;
        // The directory is asked for once per file, so with two files, as in the "half" folder
        // below, the second request meets a directory that is already there and must still
        // succeed.
        for (const auto& [file, text] : files) {
            EXPECT_TRUE(plat::create_directories(folder + "scripts/", &error)) << error;
            EXPECT_TRUE(plat::write_file_atomic(folder + "scripts/" + file, text, &error)) << error;
        }
        return folder;
    }
    // The whole file is read again at each call, so a test sees lines written since its last look.
    // A log that does not exist yet gives an empty string.
    std::string log() const {
        std::ifstream      in(data_ / "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The error starts as "untouched", so a test can tell an error that was never written from one
    // that was set to an empty text. In the same way truth starts false, so a true in the answer
    // was put there by the run.
    struct Answer {
        bool        ran   = false;
        bool        truth = false;
        std::string text;
        std::string error = "untouched";
    };
    // Arguments left out reach run_mode_script as null pointers, which stand for "not given". The
    // mode_preview rows show the effect: without the second value the result has no note, and
    // without the map its count of starts is 0.
    static Answer call(const std::string& folder, const std::string& function,
                       const PortJson* settings = nullptr, const PortJson* second = nullptr,
                       const GenerateMap* map = nullptr) {
        Answer out;
        out.ran = run_mode_script(folder, function, settings, second, map, &out.text, &out.truth, &out.error);
        return out;
    }

    test_support::TestDataFolder        data_;
    test_support::TempFolder            mods_;
    test_support::TempFolder            own_;
    // These three hold the process-wide values as they were before the test, for the destructor.
    uint8_t                             was_no_game_;
    std::span<const PortScriptFunction> api_;
    Luau::lua_CFunction                 fx_;
};

// A text that does not parse is recorded as a failure and the test goes on with whatever value
// resulted. EXPECT is used because gtest's ASSERT macros return without a value, which a function
// with a result cannot do.
PortJson parsed(const std::string& text) {
    PortJson value;
    EXPECT_TRUE(json_parse(std::string_view(text), value)) << text;
    return value;
}

TEST_F(ModeScripts, AModeFunctionsResultIsItsTextItsTablesJsonOrItsTruth) {
    const PortJson settings = parsed(R"({"waves": 2, "guards": false})");
    // The inner quotes belong to the JSON, so this parses to a text value and not to an object. It
    // is the note in the first row's expected result.
    const PortJson second   = parsed(R"("the set-up's own")");
    GenerateMap    map;
    // Two starts, which the script reports as "starts":2.
    map.starts = {{96, 160, 3, 5, 0}, {2000, 1800, 62, 56, 1}};
    // Whether a function ran and whether its result is true are separate answers. mode_is_off runs
    // and yields false with no text; an empty name counts as a run that succeeded with nothing to
    // do; a missing function fails, yet its truth comes back true.
    const struct {
        const char* function;
        bool        with_arguments;
        bool        ran;
        const char* text;
        bool        truth;
        const char* error;
    } cases[] = {
        {"mode_preview", true, true, R"({"guards":false,"note":"the set-up's own","starts":2,"waves":2})",
         true, "untouched"},
        // The arguments given come first, in order: the settings alone, and no map.
        {"mode_preview", false, true, R"({"guards":false,"starts":0,"waves":2})", true, "untouched"},
        {"mode_waves", true, true, "5", true, "untouched"},
        {"mode_is_off", true, true, "", false, "untouched"},
        {"mode_says_nothing", true, true, "", true, "untouched"},
        {"", true, true, "", true, "untouched"},
        {"no_such", true, false, "", true, "no_such is no function of the mod's scripts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        const Answer out = c.with_arguments ? call(demo_mode(), c.function, &settings, &second, &map)
                                            : call(demo_mode(), c.function, &settings);
        EXPECT_EQ(out.ran, c.ran);
        // A table's keys come out in alphabetical order, so "guards" stands before "waves"
        // although the settings above were written the other way round. The comparison is exact,
        // so it depends on that order.
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.truth, c.truth);
        EXPECT_EQ(out.error, c.error);
    }
}

TEST_F(ModeScripts, AFunctionThatReadsTheGameIsRefusedAndTheFlagsComeBack) {
    // The flag gets a known value first, so the check after the call has something definite to
    // compare with, whatever an earlier test left. The fixture's destructor puts the older value
    // back.
    scripts_no_game_yet        = 0;
    // Both budgets are noted because the call ends in an error: a failed run must leave them as it
    // found them, or the next script would start with the wrong allowance.
    const int64_t call_budget  = scripts_call_budget;
    const int64_t frame_budget = scripts_frame_budget;
    const Answer  out          = call(demo_mode(), "mode_counts_units");
    EXPECT_FALSE(out.ran);
    EXPECT_NE(out.error.find("vq.units is for hooks"), std::string::npos) << out.error;
    EXPECT_EQ(scripts_no_game_yet, 0);
    EXPECT_EQ(scripts_call_budget, call_budget);
    EXPECT_EQ(scripts_frame_budget, frame_budget);
    // A function that runs past its budget fails with the step hook's message; one that errors with no text
    // is named as failed.
    const std::string folder =
        folder_with("busy", {{"a.lua",
                              "function spin() local n = 0 while true do n = n + 1 end end\n"
                              "function quiet_fail() error() end\n"}});
    // The loop in spin has no exit of its own, so the step budget is what ends this call. Were the
    // budget not applied to mode functions, the test would hang here.
    EXPECT_NE(call(folder, "spin").error.find("ran past its budget of steps"), std::string::npos);
    // error() without an argument raises nil, which leaves no message to pass on, so the message
    // is made from the function's name.
    EXPECT_EQ(call(folder, "quiet_fail").error, "quiet_fail failed");
}

TEST_F(ModeScripts, AFoldersFilesAreCompiledOnceUntilAnotherFolderIsUsed) {
    const std::string other = folder_with("other", {{"a.lua", "function answer() return 'other' end\n"}});
    const size_t      start = mode_script_compiles();
    // The store may hold the demo mode's files from an earlier test: another folder first.
    ASSERT_EQ(call(other, "answer").text, "other");
    const size_t after_other = mode_script_compiles();
    // The folder holds one script and is new to this test, so its first use adds exactly one
    // compile.
    EXPECT_EQ(after_other - start, 1u);
    EXPECT_EQ(call(demo_mode(), "mode_waves").text, "5");
    const size_t demo_files = mode_script_compiles() - after_other;
    EXPECT_EQ(demo_files, 2u) << "functions.lua and generate.lua";
    EXPECT_EQ(call(demo_mode(), "mode_waves").text, "5");
    EXPECT_EQ(mode_script_compiles() - after_other, demo_files) << "the second call compiles nothing";
    EXPECT_EQ(call(other, "answer").text, "other");
    EXPECT_EQ(call(demo_mode(), "mode_waves").text, "5");
    // Counted from after_other: 2 for the first demo call, 0 for the repeat, 1 for going back to
    // the other folder and 2 for the demo again, which makes 5. The store keeps one folder at a
    // time, so returning to an earlier one compiles it anew.
    EXPECT_EQ(mode_script_compiles() - after_other, 1 + 2 * demo_files);
}

TEST_F(ModeScripts, AFileThatDoesNotCompileIsLoggedAndLeftOut) {
    // Mode files skip the lint: `^` is the VM's own power, the same on every machine.
    const std::string folder =
        folder_with("half", {{"a_bad.lua", "function lost() return 1\nfunction broken( return end\n"},
                             {"b.lua", "function kept() return 2 ^ 10 end\n"}});
    const Answer kept = call(folder, "kept");
    EXPECT_TRUE(kept.ran) << kept.error;
    // The power is computed as a floating-point number, yet a whole result is written without a
    // decimal point.
    EXPECT_EQ(kept.text, "1024");
    // A file counts as a whole: when it does not compile, none of its functions exist, while those
    // of b.lua beside it still do.
    EXPECT_EQ(call(folder, "lost").error, "lost is no function of the mod's scripts");
    const std::string text = log();
    EXPECT_NE(text.find("modes: a_bad.lua does not compile: scripts/a_bad.lua:"), std::string::npos) << text;
}

TEST_F(ModeScripts, ATableThatIsNoDataGivesAnEmptyTextAndALine) {
    const std::string folder =
        folder_with("odd", {{"a.lua", "function holds_a_function() return {f = function() end} end\n"}});
    const Answer out = call(folder, "holds_a_function");
    // The call itself succeeded, so ran and truth are both true. What is lost is the text, because
    // a function has no JSON form, and the log line is the one sign of it.
    EXPECT_TRUE(out.ran);
    EXPECT_EQ(out.text, "");
    EXPECT_TRUE(out.truth);
    const std::string text = log();
    EXPECT_NE(text.find("modes: holds_a_function's table does not read: "), std::string::npos) << text;
}

// --- the readout
// ----------------------------------------------------------------------------------------------

TEST(Readout, ItAnswersWithTheTableOrLeavesTheClassicPanel) {
    ScriptTable table;
    // The unit's number picks the branch, so one script gives each kind of result the table below
    // expects: nil, a number, an error with and without text, a table holding a function, an
    // endless loop and a proper table.
    table.file("r.lua", R"(function readout(u)
    if u == nil then return {title = "no id"} end
    if u == 1 then return nil end
    if u == 2 then return 7 end
    if u == 3 then error("the panel broke") end
    if u == 4 then error() end
    if u == 5 then return {f = print} end
    if u == 6 then local n = 0 while true do n = n + 1 end end
    return {title = "warden", unit = u, lines = {"a", "b"}}
end
)");
    table.load();
    ASSERT_TRUE(scripts_have_readout());
    const struct {
        // A unit of 0 reaches the script as nil and so gets the "no id" table. An empty optional
        // gives no answer at all, and no error either.
        std::optional<uint32_t> unit;
        bool                    answer;
        const char*             json;   // empty: absent
        const char*             error;  // a part of the error; "untouched" for none set
    } cases[] = {
        {9, true, R"({"lines":["a","b"],"title":"warden","unit":9})", "untouched"},
        {0, true, R"({"title":"no id"})", "untouched"},
        {std::nullopt, false, "", "untouched"},
        {1, false, "", "untouched"},
        {2, false, "", "readout(unit) gives a table, or nil for the classic panel"},
        {3, false, "", "the panel broke"},
        {4, false, "", "readout(unit): an error"},
        {5, false, "", "readout(unit): a function, which is not data"},
        {6, false, "", "ran past its budget of steps"},
    };
    // The budgets are compared after each case, the endless loop of unit 6 included, so one
    // failing readout cannot shorten the allowance of the next.
    const int64_t call_budget  = scripts_call_budget;
    const int64_t frame_budget = scripts_frame_budget;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit ? std::to_string(*c.unit) : "none");
        // The value starts as the number 1, so finding it absent afterwards proves that a readout
        // without an answer clears it and does not leave a stale one for the caller.
        PortJson    out   = parsed("1");
        std::string error = "untouched";
        EXPECT_EQ(run_readout_script(c.unit, out, &error), c.answer) << error;
        EXPECT_EQ(out.kind == kJsonAbsent ? std::string() : json_write(out), c.json);
        // This looks for a part of the text, since script errors carry more than the message
        // itself. For the "untouched" rows the starting text must still be there.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(scripts_call_budget, call_budget);
        EXPECT_EQ(scripts_frame_budget, frame_budget);
    }
}

TEST(Readout, ScriptsWithoutAReadoutLeaveTheErrorUntouched) {
    ScriptTable table;
    table.file("a.lua", "function other(u) return {} end\n");
    table.load();
    // Having no readout is a normal state and not a failure: the run answers false without setting
    // an error, so a caller that reports errors stays quiet.
    ASSERT_FALSE(scripts_have_readout());
    PortJson    out;
    std::string error = "untouched";
    EXPECT_FALSE(run_readout_script(5u, out, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(out.kind, kJsonAbsent);
}

}  // namespace
