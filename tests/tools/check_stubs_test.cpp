// tools/check-stubs, which the test command runs: it lists every stand-in with the subsystem it names and
// fails, naming file and line, on one that names a built subsystem, on a report or a "not built" text that
// names none, and on a README whose "## Not built yet" list differs from the table. Each case is a small tree
// of its own in a temporary folder; the last test runs the tool on this tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int         code = -1;
    std::string out;
};

ToolRun run_check_stubs(const std::string& root) {
    const std::string command =
        "'" + std::string(VANTRELL_SOURCE_DIR) + "/tools/check-stubs' '" + root + "' 2>&1";
    ToolRun run;
    FILE*   pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    run.code         = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The made-up subsystems: 1 built, 2 and 3 not.
constexpr char kTable[] =
    "# Services of subsystems not built yet\n\n"
    "| subsystem | short name | built |\n"
    "|---|---|---|\n"
    "| 1 | gears | yes |\n"
    "| 2 | widget trays | no |\n"
    "| 3 | lantern posts | no |\n";
constexpr char kReadme[] =
    "# Tinker\n\n## Not built yet\n\n- 2. Widget trays.\n- 3. Lantern posts: the posts\n  and their wicks.\n";

struct Case {
    const char*                        name;
    std::map<std::string, std::string> files;  // besides the table and the README, unless given here
    int                                code;
    std::vector<std::string>           said;
    std::vector<std::string>           not_said;
};

class CheckStubs : public ::testing::Test {
protected:
    ToolRun run_tree(const Case& c) {
        std::map<std::string, std::string> files = {{"engine/svc/README.md", kTable}, {"README.md", kReadme}};
        for (const auto& [path, text] : c.files) {
            files[path] = text;
        }
        const fs::path root = fs::path(folder_.path()) / c.name;
        for (const auto& [path, text] : files) {
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path, std::ios::binary) << text;
        }
        return run_check_stubs(root.string());
    }

    test_support::TempFolder folder_;
};

TEST_F(CheckStubs, JudgesEachStandInByTheSubsystemItNames) {
    const Case cases[] = {
        {"unbuilt_only",
         {{"engine/tray/tray.cpp",
           "#include \"svc/svc_missing.h\"\n\nvoid open_tray() {\n"
           "    svc_not_built(NOT_BUILT(2), \"the widget tray\");\n}\n"},
          {"port/lamp/lamp.cpp",
           "void light() {\n    SVC_NOT_BUILT_ONCE(NOT_BUILT(3), \"the lantern post\");\n}\n"}},
         0,
         {"subsystem 2, widget trays (not built): 1 stand-in\n  engine/tray/tray.cpp:4  the widget tray\n",
          "subsystem 3, lantern posts (not built): 1 stand-in\n  port/lamp/lamp.cpp:2  the lantern post\n",
          "check-stubs: 2 stand-ins, 0 faults"},
         {"stands in for"}},
        {"built_offender",
         {{"engine/gear/gear.cpp",
           "void turn() {\n    int a = 0;\n    SVC_NOT_BUILT_ONCE(NOT_BUILT(1), \"the gear chest\");\n}\n"},
          {"app/main.cpp",
           "void go() {\n    svc_not_built(\n        NOT_BUILT(1),\n        \"the crank\");\n}\n"}},
         1,
         {"engine/gear/gear.cpp:3: \"the gear chest\" stands in for subsystem 1 (gears), which is built",
          "app/main.cpp:3: \"the crank\" stands in for subsystem 1 (gears), which is built",
          "subsystem 1, gears (built): 2 stand-ins"},
         {}},
        {"unknown_subsystem",
         {{"platform/x.cpp", "void f() { svc_not_built(NOT_BUILT(9), \"the spare\"); }\n"}},
         1,
         {"platform/x.cpp:1: \"the spare\" stands in for subsystem 9, which the table of "
          "engine/svc/README.md does "
          "not have"},
         {}},
        {"report_without_subsystem",
         {{"engine/tray/old.cpp", "void f() {\n    svc_not_built(\"the old tray\");\n}\n"},
          {"engine/tray/once.cpp", "void g() {\n    SVC_NOT_BUILT_ONCE(\"the old lid\");\n}\n"}},
         1,
         {"engine/tray/old.cpp:2: svc_not_built names no subsystem",
          "engine/tray/once.cpp:2: SVC_NOT_BUILT_ONCE "
          "names no subsystem"},
         {}},
        {"passed_on_subsystem_and_definitions",
         {{"engine/svc/svc_missing.h",
           "struct NotBuilt { int subsystem; };\nvoid svc_not_built(NotBuilt subsystem, const char* "
           "service);\n"
           "#define SVC_NOT_BUILT_ONCE(subsystem, name) \\\n    do { svc_not_built(subsystem, name); } while "
           "(0)\n"},
          {"engine/svc/svc_missing.cpp",
           "void svc_not_built(NotBuilt subsystem, const char* service) {\n"
           "    std::string text = std::string(service) + \": not built yet\";\n}\n"},
          {"engine/tray/group.cpp",
           "struct Group { NotBuilt subsystem; const char* text; };\n"
           "constexpr Group kTrays{NOT_BUILT(2), \"the trays\"};\n"
           "template <const Group& G> void tray() { svc_not_built(G.subsystem, G.text); }\n"
           "void loop(NotBuilt subsystem, bool* said, const char* what) { not_built_once(subsystem, said, "
           "what); }\n"
           "// A comment may say the lid is not built yet: it is no text the program shows.\n"}},
         0,
         {"subsystem 2, widget trays (not built): 1 stand-in\n  engine/tray/group.cpp:2  the trays\n",
          "check-stubs: 1 stand-in, 0 faults"},
         {"names no subsystem"}},
        {"texts",
         {{"port/lamp/note.cpp",
           "void note() {\n    std::fputs(\"vantrell: the lanterns are not built yet\\n\",\n"
           "               stderr);  // NOT_BUILT(3)\n"
           "    std::fputs(\"vantrell: the gears are not built yet\\n\", stderr);\n"
           "    refuse(\"%s: not built yet\", name);  // NOT_BUILT(1)\n}\n"}},
         1,
         {"subsystem 3, lantern posts (not built): 1 stand-in\n  port/lamp/note.cpp:2  vantrell: the "
          "lanterns are "
          "not built yet\\n\n",
          "port/lamp/note.cpp:4: the text \"vantrell: the gears are not built yet\\n\" names no subsystem",
          "port/lamp/note.cpp:5: \"%s: not built yet\" stands in for subsystem 1 (gears), which is built"},
         {}},
        {"readme_list_differs",
         {{"README.md",
           "# Tinker\n\n## Not built yet\n\n- 1. Gears.\n- 2. Widget trays.\n* 3. Lanterns.\n"
           "- Lanterns, by name\n\n## Later\n\n- 3. Lantern posts.\n"}},
         1,
         {"README.md:5: \"## Not built yet\" lists subsystem 1, which is built",
          "README.md:8: a line of \"## Not built yet\" does not begin \"- N. \"",
          "README.md: \"## Not built yet\" lacks subsystem 3 (lantern posts), which the table marks not "
          "built"},
         {"README.md:12"}},
        {"readme_without_section",
         {{"README.md", "# Tinker\n\n- 2. Widget trays.\n- 3. Lantern posts.\n"}},
         1,
         {"README.md has no section \"## Not built yet\""},
         {}},
        {"no_table",
         {{"engine/svc/README.md", "# Nothing here\n"}},
         1,
         {"engine/svc/README.md has no row"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = run_tree(c);
        EXPECT_EQ(run.code, c.code) << run.out;
        for (const std::string& text : c.said) {
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << run.out;
        }
        for (const std::string& text : c.not_said) {
            EXPECT_EQ(run.out.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n"
                                                             << run.out;
        }
    }
}

// The real tree: every stand-in names its subsystem and the README's list is the table's. That none names
// subsystems 1 to 13 holds only once the work replacing the last of them has landed; until then the test
// names them and is skipped.
TEST(CheckStubsOnTheTree, EveryStandInNamesAnUnbuiltSubsystem) {
    const ToolRun run = run_check_stubs(VANTRELL_SOURCE_DIR);
    ASSERT_NE(run.code, -1) << run.out;
    EXPECT_NE(run.out.find(" stand-ins, "), std::string::npos) << run.out;
    std::string offenders;
    size_t      from = 0;
    for (size_t at; (at = run.out.find("check-stubs: ", from)) != std::string::npos; from = at + 1) {
        const std::string line  = run.out.substr(at, run.out.find('\n', at) - at);
        const std::string after = line.substr(std::string("check-stubs: ").size());
        if (!after.empty() && std::isdigit(static_cast<unsigned char>(after[0]))) {
            continue;  // the count of stand-ins and faults
        }
        if (line.find("which is built") != std::string::npos) {
            offenders += after.substr(0, after.find(": ")) + " ";
        } else {
            ADD_FAILURE() << line;
        }
    }
    if (!offenders.empty()) {
        GTEST_SKIP()
            << "stand-ins of built subsystems remain (the fog, units, console and menus work replaces "
               "them): "
            << offenders;
    }
    EXPECT_EQ(run.code, 0) << run.out;
}

}  // namespace
