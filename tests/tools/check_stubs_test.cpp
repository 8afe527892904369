// tools/check-stubs, which the test command runs: it lists every stand-in with the subsystem it names and
// fails, naming file and line, on one that names a built subsystem, on a report or a "not built" text that
// names none, on a silent stand-in (a comment telling of something not built, a function of svc without a
// report) that names none, and on a README whose "## Not built yet" list differs from the table. The first
// cases are small trees of their own in a temporary folder; then stand-ins are planted in a copy of this
// tree, and the last test runs the tool on this tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Small source trees are written to a temporary folder, the checking tool is run over each as a
// child process, and its exit code and printed text are compared with what the case expects. Two
// fixtures supply the trees: one builds them whole from strings, the other copies parts of the
// real source tree and plants files in it. Both feed run_check_stubs, whose ToolRun is what the
// tests judge. Files must be written and closed before the tool runs, and since the copy is shared
// within a test, a change has to be undone before the next run that should not see it.
struct ToolRun {
    int         code = -1;
    std::string out;
};

// Runs the tool through the shell and waits for it to end. The root stands between single quotes,
// so it may hold spaces but no single quote. The tool itself is taken from the source tree even
// when the root is a copy elsewhere. Error output is joined to standard output, so out holds both.
ToolRun run_check_stubs(const std::string& root) {
    const std::string command =
        "'" + std::string(VANTRELL_SOURCE_DIR) + "/tools/check-stubs' '" + root + "' 2>&1";
    ToolRun run;
    FILE*   pipe = ::popen(command.c_str(), "r");
    // Without a pipe the code stays -1, which no case expects, so the caller's check on the code
    // fails instead of reading an empty output as a pass.
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    // A read of 0 bytes ends the loop, at end of output or on an error. The count is passed to
    // append because the buffer has no closing null.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    // The output is read to its end first: pclose closes the reading side, and a tool still
    // writing then could die of SIGPIPE and lose its real code.
    const int status = ::pclose(pipe);
    // The exit status is only meaningful after a normal exit, so an end by a signal gives -1. A
    // tool the shell cannot find gives the shell's 127, not -1.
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
// Lists exactly the rows kTable marks "no", so a case that brings neither file gets no fault from
// the list. Entry 3 runs over two lines on purpose: an indented second line has to count as part
// of its entry.
constexpr char kReadme[] =
    "# Tinker\n\n## Not built yet\n\n- 2. Widget trays.\n- 3. Lantern posts: the posts\n  and their wicks.\n";

// One tree and the verdict on it. The texts in said must each occur somewhere in the output, those
// in not_said nowhere; their order is not checked.
struct Case {
    const char*                        name;
    std::map<std::string, std::string> files;  // besides the table and the README, unless given here
    int                                code;
    std::vector<std::string>           said;
    std::vector<std::string>           not_said;
};

// Each case gets a folder named after it inside folder_, so names must be unique within a test and
// usable as folder names. Two cases of one name would share a tree, and files of the first would
// be judged with the second.
class CheckStubs : public ::testing::Test {
protected:
    ToolRun run_tree(const Case& c) {
        // The defaults go in first and the case's files after them, so a case replaces a default
        // by giving the same path: "no_table" swaps the table for a text without rows, yet keeps
        // kReadme.
        std::map<std::string, std::string> files = {{"engine/svc/README.md", kTable}, {"README.md", kReadme}};
        for (const auto& [path, text] : c.files) {
            files[path] = text;
        }
        const fs::path root = fs::path(folder_.path()) / c.name;
        for (const auto& [path, text] : files) {
            // For README.md the parent is the root itself, so this also makes the case's folder.
            // Folders that already exist are no error.
            fs::create_directories((root / path).parent_path());
            // The unnamed stream closes at the end of the statement, so the text is on disk before
            // the tool starts.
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
           "// A comment may say the lid is not built yet when the code after it reports.\n"
           "void lid() { svc_not_built(NOT_BUILT(3), \"the lid\"); }\n"}},
         0,
         {"subsystem 2, widget trays (not built): 1 stand-in\n  engine/tray/group.cpp:2  the trays\n",
          "check-stubs: 2 stand-ins, 0 faults"},
         {"names no subsystem", "tells of something"}},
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
    // The checks are EXPECTs, so one failing case does not hide the others; the trace adds the
    // case's name to each failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = run_tree(c);
        EXPECT_EQ(run.code, c.code) << run.out;
        for (const std::string& text : c.said) {
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << run.out;
        }
        // Guards against false alarms: in "passed_on_subsystem_and_definitions" the definitions
        // and the calls that hand on a subsystem they were given must not be faulted, though they
        // contain the same names as real reports.
        for (const std::string& text : c.not_said) {
            EXPECT_EQ(run.out.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n"
                                                             << run.out;
        }
    }
}

// Each kind of stand-in planted in a scratch copy of this tree (engine/, port/ and luau/ alike) makes the
// tool fail and name the planted file and line; the copy unchanged passes. The copy is made once, each case
// adds its files and takes them away again.
struct Planted {
    // The path must not exist in the copy already: writing would overwrite the real file there,
    // and the clean-up would then delete it.
    const char*              name;
    std::string              path;  // a new file of the copy
    std::string              text;
    std::vector<std::string> said;  // each a line of the tool's output
};

// GoogleTest makes a new fixture object for every test, so each test below has a copy of its own
// and cannot see another's edits.
class CheckStubsOnACopy : public ::testing::Test {
protected:
    void SetUp() override {
        copy_ = fs::path(folder_.path()) / "tree";
        // fs::copy creates the last folder of its target but not missing parents, so the root of
        // the copy must exist before the loop.
        fs::create_directories(copy_);
        for (const char* part : {"engine", "port", "platform", "app", "luau"}) {
            fs::copy(fs::path(VANTRELL_SOURCE_DIR) / part, copy_ / part, fs::copy_options::recursive);
        }
        // The README is needed beside the code because the tool compares its list with the table
        // in engine/svc.
        fs::copy_file(fs::path(VANTRELL_SOURCE_DIR) / "README.md", copy_ / "README.md");
    }

    // Returns the whole file byte for byte. A file that cannot be opened gives an empty string,
    // not an error, so callers must check for the text they rely on.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Replaces the whole content and creates missing folders, such as engine/tray for the planted
    // files.
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    test_support::TempFolder folder_;
    fs::path                 copy_;
};

TEST_F(CheckStubsOnACopy, EveryKindOfStandInIsFoundWithItsFileAndLine) {
    // The baseline has to pass before anything is planted; otherwise the code 1 expected below
    // could come from a fault that was there already. ASSERT stops the test in that case.
    const ToolRun clean = run_check_stubs(copy_.string());
    ASSERT_EQ(clean.code, 0) << clean.out;

    const Planted cases[] = {
        {"a text worded otherwise",
         "engine/tray/tray_text.cpp",
         "#include <cstdio>\n\nvoid open_tray() {\n    std::fputs(\"vantrell: the tray is not yet "
         "written\\n\", "
         "stderr);\n}\n",
         {"engine/tray/tray_text.cpp:4: the text \"vantrell: the tray is not yet written\\n\" names no "
          "subsystem"}},
        {"a text split over two literals",
         "port/tray/port_tray.cpp",
         "#include <cstdio>\n\nvoid show_tray() {\n    std::puts(\"the tray's lid is not \"\n              "
         "\"built yet\");\n}\n",
         {"port/tray/port_tray.cpp:4: the text \"the tray's lid is not built yet\" names no subsystem"}},
        {"a report in luau/",
         "luau/Tray.cpp",
         "void tray_step() {\n    svc_not_built(\"the coroutine trays\");\n}\n",
         {"luau/Tray.cpp:2: svc_not_built names no subsystem"}},
        {"an unimplemented text in luau/",
         "luau/TrayLib.cpp",
         "const char* tray_error() {\n    return \"tray.open is unimplemented\";\n}\n",
         {"luau/TrayLib.cpp:2: the text \"tray.open is unimplemented\" names no subsystem"}},
        {"the record written out, naming a built subsystem",
         "engine/tray/tray_record.cpp",
         "void tray_record() {\n    svc_not_built(NotBuilt{5}, \"the tray's fog\");\n}\n",
         {"engine/tray/tray_record.cpp:2: \"the tray's fog\" stands in for subsystem 5 (map, terrain, fog "
          "and minimap), which is built"}},
        {"the record made of a number the call does not show",
         "engine/tray/tray_number.cpp",
         "void tray_number(int n) {\n    svc_not_built(NotBuilt{n}, \"the trays\");\n}\n",
         {"engine/tray/tray_number.cpp:2: svc_not_built names no subsystem"}},
        {"a silent constant explained by a comment",
         "engine/tray/tray_silent.cpp",
         "// How many trays a unit carries.\n// Trays are not built: no unit carries any.\nint "
         "tray_count(int) {\n"
         "    return 0;\n}\n",
         {"engine/tray/tray_silent.cpp:1: the comment \"How many trays a unit carries. Trays are not built: "
          "no "
          "unit carries any.\" tells of something not built but names no subsystem"}},
        {"a silent stand-in marked for a built subsystem",
         "port/tray/port_tray_mark.cpp",
         "// NOT_BUILT(13): the trays' looks; every tray is grey.\nint tray_colour() {\n    return 0;\n}\n",
         {"port/tray/port_tray_mark.cpp:1: \"NOT_BUILT(13): the trays' looks; every tray is grey.\" stands "
          "in "
          "for subsystem 13 (HD art, looks, lights and colours), which is built"}},
        {"a silent function in svc",
         "port/svc/svc_tray.cpp",
         "#include \"port/svc/svc_tray.h\"\n\nint tray_depth() {\n    return 0;\n}\n",
         {"port/svc/svc_tray.cpp:3: tray_depth answers without a report"}},
        {"a silent function in engine/svc beside a reporting one",
         "engine/svc/svc_tray.cpp",
         "#include \"svc/svc_missing.h\"\n\nvoid tray_open() {\n    svc_not_built(NOT_BUILT(28), \"the "
         "trays\");\n}\n\nbool tray_shown() { return false; }\n",
         {"engine/svc/svc_tray.cpp:7: tray_shown answers without a report"}},
    };
    // All are planted at once: each is found at its own file and line.
    for (const Planted& c : cases) {
        write(copy_ / c.path, c.text);
    }
    // One run serves all the cases, so its code 1 only shows that something was faulted; the texts
    // looked for below prove that each case was.
    const ToolRun run = run_check_stubs(copy_.string());
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.name);
        // The output is already held in run, so the files can go now. They must be gone before the
        // second run, which expects code 0.
        fs::remove(copy_ / c.path);
        EXPECT_EQ(run.code, 1) << run.out;
        for (const std::string& text : c.said) {
            // With the prefix in front, the path has to follow directly, so it is checked to be
            // relative to the root given to the tool.
            EXPECT_NE(run.out.find("check-stubs: " + text), std::string::npos)
                << "missing: " << text << "\nin:\n"
                << run.out;
        }
    }

    // What the same kinds look like once they name an unbuilt subsystem, or report: none is a fault, and
    // each is listed under its subsystem with its file and line.
    write(
        copy_ / "engine/tray/tray_named.cpp",
        "// NOT_BUILT(28): the trays' screen; no tray is shown.\nbool tray_on_screen() {\n    return "
        "false;\n}\n"
        "// The trays' lids are not built: the call reports.\nvoid lid() {\n    svc_not_built(NOT_BUILT(29), "
        "\"the lids\");\n}\n");
    write(copy_ / "port/svc/svc_tray.cpp", "// NOT_BUILT(25)\nbool tray_seat() {\n    return false;\n}\n");
    const ToolRun named = run_check_stubs(copy_.string());
    EXPECT_EQ(named.code, 0) << named.out;
    // The two leading spaces are those of the listing under a subsystem's heading, which tells
    // these lines from faults, which begin "check-stubs: ".
    EXPECT_NE(
        named.out.find("  engine/tray/tray_named.cpp:1  NOT_BUILT(28): the trays' screen; no tray is shown."),
        std::string::npos)
        << named.out;
    EXPECT_NE(named.out.find("  engine/tray/tray_named.cpp:7  the lids"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("  port/svc/svc_tray.cpp:1  NOT_BUILT(25)"), std::string::npos) << named.out;
    fs::remove(copy_ / "engine/tray/tray_named.cpp");
    fs::remove(copy_ / "port/svc/svc_tray.cpp");
}

// The table decides which subsystems are built, and the README's list follows it: a subsystem marked built
// while its stand-ins remain fails at each of them, and svc's list of code still waiting to leave it only
// shrinks.
TEST_F(CheckStubsOnACopy, TheTableAndTheListsHoldTheTree) {
    const fs::path    table  = copy_ / "engine/svc/README.md";
    const fs::path    readme = copy_ / "README.md";
    // Both originals are kept in memory so that each edit starts from the unchanged text and can
    // be taken back.
    const std::string kept   = read(table);
    const std::string shown  = read(readme);

    std::string       built = kept;
    const std::string row   = "| 30 | trainer | no |";
    ASSERT_NE(built.find(row), std::string::npos);
    built.replace(built.find(row), row.size(), "| 30 | trainer | yes |");
    std::string  listed = shown;
    const size_t line   = listed.find("- 30. ");
    ASSERT_NE(line, std::string::npos);
    // Removes the line with its newline: with the entry at 100 and the newline at 120, the count
    // is 120 + 1 - 100 = 21. If no newline follows, npos + 1 wraps to 0 and the count becomes
    // huge, so erase stops at the end of the text.
    listed.erase(line, listed.find('\n', line) + 1 - line);
    write(table, built);
    write(readme, listed);
    const ToolRun run = run_check_stubs(copy_.string());
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("port/svc/svc_trainer.cpp:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stands in for subsystem 30 (trainer), which is built"), std::string::npos)
        << run.out;

    // The added line has the form of an entry for code still in svc, but names a function the tree
    // does not have. It is put at the very end, so the table's file must end with a newline for it
    // to stand on a line of its own.
    std::string stale = kept + "- `port/svc/svc_none.cpp` `gone`: nothing answers to this line\n";
    write(table, stale);
    // The table is back to its original rows here, so the README must be too, or the missing entry
    // 30 would be a second fault.
    write(readme, shown);
    const ToolRun shrunk = run_check_stubs(copy_.string());
    EXPECT_EQ(shrunk.code, 1) << shrunk.out;
    EXPECT_NE(shrunk.out.find("gone in port/svc/svc_none.cpp is listed as code still in svc"),
              std::string::npos)
        << shrunk.out;
    write(table, kept);
}

// The real tree: every stand-in names an unbuilt subsystem, every silent one is marked, and the README's list
// is the table's.
TEST(CheckStubsOnTheTree, EveryStandInNamesAnUnbuiltSubsystem) {
    const ToolRun run = run_check_stubs(VANTRELL_SOURCE_DIR);
    // A code of -1 means that the tool gave no verdict, so the checks on its output would only
    // mislead.
    ASSERT_NE(run.code, -1) << run.out;
    EXPECT_NE(run.out.find(" stand-ins, 0 faults"), std::string::npos) << run.out;
    EXPECT_EQ(run.code, 0) << run.out;
}

}  // namespace
