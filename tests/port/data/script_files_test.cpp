// A mod's script files: which names are scripts, the folder walk (case-blind "scripts", four folders deep,
// a folder's files before its folders, what is passed over and noted), the order the tops run in, a top that
// fails or runs past its budget, and the files a push carries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "luau/VM.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_files.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_scripts.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives each test a folder to build a mod in and a separate data folder that receives the log. The
// pushed scripts and the hook table outlive a test, so TearDown clears both; otherwise one test's
// files would show up in the next.
class ScriptFiles : public ::testing::Test {
protected:
    void TearDown() override {
        set_pushed_scripts(nullptr);
        reset_hook_table();
    }

    // Makes the parent folders first, so a test can name a deep path directly. A failed ASSERT
    // returns only from this helper, not from the test.
    void write(const std::string& path, const std::string& text) {
        std::string error;
        ASSERT_TRUE(plat::create_directories(plat::parent_folder(folder_ / path), &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder_ / path, text, &error)) << error;
    }
    std::string log() const {
        // A log that was never written reads as an empty text.
        std::ifstream      in(data_ / "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The tops' trace: the global `seen` that the test's scripts append to, read from a state of the files.
    std::string seen_after(const std::vector<ScriptFile>& files, std::string* error) {
        int64_t          counter = 0;
        Luau::lua_State* L       = open_script_state(&counter, files, error);
        // A state that did not open gives a marker that differs from the empty text of a missing
        // `seen`.
        if (L == nullptr) {
            return "(none)";
        }
        Luau::lua_getglobal(L, "seen");
        // The text belongs to the Lua state, so it is copied before the state is closed.
        const char*       text = Luau::lua_tostring(L, -1);
        const std::string out  = text != nullptr ? text : "";
        Luau::lua_close(L);
        return out;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
};

TEST_F(ScriptFiles, OnlyNamesEndingExactlyInLuaOrLuauWithSomethingBeforeAreScripts) {
    const struct {
        const char* name;
        bool        script;
    } cases[] = {
        {"a.lua", true},     {"a.luau", true},  {".lua", false},      {".luau", false},
        {"Main.LUA", false}, {"x.Luau", false}, {"a.lua.txt", false}, {"a.lu", false},
        {"lua", false},      {"b.c.lua", true}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_script_file_name(c.name), c.script) << c.name;
    }
}

TEST_F(ScriptFiles, TheWalkFindsTheFolderWithoutCaseAndGoesFourFoldersDeep) {
    write("mod/Scripts/b.lua", "-- b");
    write("mod/Scripts/a.lua", "-- a");
    write("mod/Scripts/a/c.lua", "-- c");
    write("mod/Scripts/Main.LUA", "-- not a script");
    write("mod/Scripts/.lua", "-- nor this");
    write("mod/Scripts/notes.txt", "text");
    write("mod/Scripts/d1/d2/d3/d4/four.luau", "-- four folders down");
    write("mod/Scripts/d1/d2/d3/d4/d5/five.lua", "-- five folders down");
    std::vector<ScriptFile> files;
    load_script_files(folder_ / "mod/", "", 0, files);
    std::vector<std::string> names;
    for (const ScriptFile& f : files) {
        names.push_back(f.name);
        EXPECT_EQ(f.source, 0);
    }
    // The files were written b first, so the order comes from the walk. Within a folder files
    // precede subfolders, which puts b.lua before a/c.lua. The file under d5 is a fifth folder
    // down and is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"a.lua", "b.lua", "a/c.lua", "d1/d2/d3/d4/four.luau"}));
    ASSERT_EQ(files.size(), 4u);
    // The walk keeps the source text as it is; nothing is compiled at this stage.
    EXPECT_EQ(files[2].code, "-- c");

    std::vector<ScriptFile> none;
    load_script_files(folder_ / "elsewhere/", "", 0, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ScriptFiles, AFileThatIsNoRegularFileOrTooLargeIsPassedOverWithANote) {
    write("mod/scripts/fine.lua", "-- fine");
    const std::string pipe = folder_ / "mod/scripts/pipe.lua";
    // Opening a pipe to read normally waits for a writer, and there is none here, so a walk that
    // simply opened it would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Sparse: one byte past the cap costs no disk.
    const std::string big = folder_ / "mod/scripts/big.lua";
    { std::ofstream(big).put('x'); }
    std::filesystem::resize_file(big, kScriptFileCap + 1);
    std::vector<ScriptFile> files;
    load_script_files(folder_ / "mod/", "", 0, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "fine.lua");
    EXPECT_NE(log().find("mods: scripts/big.lua is larger than 64 MiB and is passed over"), std::string::npos)
        << log();
    EXPECT_NE(log().find("mods: scripts/pipe.lua does not read and is passed over"), std::string::npos)
        << log();
}

TEST_F(ScriptFiles, TopsRunInTheByteOrderOfTheFilesNamesAndAFailingTopStopsTheState) {
    const std::string pushed_text = R"({"b.lua": "seen = seen .. \" b\"",
                                        "a/c.lua": "seen = seen .. \" c\"",
                                        "a.lua": "seen = \"a\""})";
    PortJson          pushed;
    ASSERT_TRUE(json_parse(std::string_view(pushed_text), pushed));
    set_pushed_scripts(&pushed);
    std::string error;
    ASSERT_TRUE(read_script_hooks(json_absent(), folder_ / "mod/", 1, {}, nullptr, &error)) << error;
    const std::vector<ScriptFile>& files = hook_table().files;
    // The whole names are now sorted by bytes: the dot (0x2E) comes before the slash (0x2F), so
    // a.lua precedes a/c.lua, and b.lua is last. The other two scripts append to `seen`, so a.lua
    // must run first to set it.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "a.lua");
    EXPECT_EQ(files[1].name, "a/c.lua");
    EXPECT_EQ(files[2].name, "b.lua");
    EXPECT_EQ(seen_after(files, &error), "a c b") << error;

    // A copy, so the hook table keeps its files. The second top fails and the third would raise
    // another message, so the error also shows that nothing ran after the failure.
    std::vector<ScriptFile> failing = files;
    std::string             bytecode;
    ASSERT_TRUE(compile_script("scripts/b.lua", "error(\"stop here\")", &bytecode, &error)) << error;
    failing[1] = ScriptFile{"b.lua", bytecode, 1};
    ASSERT_TRUE(compile_script("scripts/c.lua", "error(\"not reached\")", &bytecode, &error)) << error;
    failing[2] = ScriptFile{"c.lua", bytecode, 1};
    EXPECT_EQ(seen_after(failing, &error), "(none)");
    EXPECT_EQ(error, "scripts/b.lua:1: stop here");
    EXPECT_FALSE(check_scripts_load(failing, &error));
    EXPECT_EQ(error, "scripts/b.lua:1: stop here");
    EXPECT_EQ(scripts_no_game_yet, 0) << "the flag of a running top is put back";

    // An endless loop has to end through the step budget, or this test would never return.
    ASSERT_TRUE(compile_script("scripts/spin.lua", "while true do end", &bytecode, &error)) << error;
    EXPECT_FALSE(check_scripts_load({ScriptFile{"spin.lua", bytecode, 1}}, &error));
    EXPECT_EQ(error, "scripts/spin.lua:1: ran past its budget of steps");
    // Bytes that are no compiled script are refused by name. Only the start of the message is
    // compared.
    EXPECT_FALSE(check_scripts_load({ScriptFile{"junk.lua", std::string("\x7f garbage", 9), 1}}, &error));
    EXPECT_EQ(error.rfind("scripts/junk.lua", 0), 0u) << error;
    EXPECT_TRUE(check_scripts_load({}, &error));
}

TEST_F(ScriptFiles, APushsFilesAreTextsByNamesThatStayInsideTheScriptsFolder) {
    const std::string kNames =
        "a push's scripts name files of scripts/ or a folder in it, .lua or .luau, each "
        "with its text";
    const struct {
        const char* object;
        std::string message;
    } cases[] = {
        {R"(["a.lua"])", "a push's scripts are an object, each file's text by its name"},
        {R"({"a.txt": "x = 1"})", kNames},
        {R"({"../a.lua": "x = 1"})", kNames},
        {R"({"a\\b.lua": "x = 1"})", kNames},
        {R"({"c:a.lua": "x = 1"})", kNames},
        {R"({"a.lua": 5})", kNames},
        {R"({"ok.lua": "function f() end", "sub/ok.luau": "function g() end"})", ""},
    };
    for (const auto& c : cases) {
        PortJson pushed;
        ASSERT_TRUE(json_parse(std::string_view(c.object), pushed)) << c.object;
        set_pushed_scripts(&pushed);
        std::string error;
        // No mod folder is written in this test, so the files can only come from the push.
        EXPECT_EQ(read_script_hooks(json_absent(), folder_ / "mod/", 2, {}, nullptr, &error),
                  c.message.empty())
            << c.object;
        EXPECT_EQ(error, c.message) << c.object;
        // Withdrawn while the parsed object is still alive, as it ends with this round of the
        // loop.
        set_pushed_scripts(nullptr);
    }
    // The accepted push ran last and its files stay in the table after the push is withdrawn. The
    // function g comes from the file in the subfolder, so that one was read too.
    EXPECT_EQ(hook_table().files.size(), 2u);
    EXPECT_TRUE(scripts_has_function("g"));
}

}  // namespace
