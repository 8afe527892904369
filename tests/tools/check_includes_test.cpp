// tools/check-includes, which the test command runs, and tools/folder-cycles beside it. check-includes holds
// every include between folders to the folder's README line and to the tiers: an include into a higher tier
// fails unless the README's list of upward ties names it with a reason, and a listed tie nothing needs fails
// too. folder-cycles prints the include cycles between folders and the counts of ties. Each case is a small
// made-up tree of its own in a temporary folder; the last tests run the tools on this tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

// code stays -1 when the tool could not be started or did not end by exiting, so such a run can
// match neither the 0 nor the 1 that a case expects.
struct ToolRun {
    int         code = -1;
    std::string out;
};

// Runs a tool of the source tree through the shell and gathers what it prints. Only the tool's
// path is quoted here; `arguments` goes to the shell as it stands, so a caller quotes its own
// paths, as write_tree does. The error stream is folded into the output, so expectations find a
// message whichever stream it went to.
ToolRun run_tool(const std::string& tool, const std::string& arguments) {
    const std::string command =
        "'" + std::string(VANTRELL_SOURCE_DIR) + "/tools/" + tool + "' " + arguments + " 2>&1";
    ToolRun run;
    FILE*   pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    // Reads to the end of the output before the pipe is closed, so the tool is never cut off in
    // the middle of a write. A short read is appended by its own length, since the buffer is not
    // terminated by a zero.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: an exit with 1 has to be unpacked before it
    // compares equal to 1, and a death by signal becomes -1.
    run.code         = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The made-up engine: stones (tier 1), walls (tier 2), towers (tier 4). The modern layer: a lamp (tier 1)
// and a beacon (tier 4).
std::string engine_readme(const std::string& wall_includes, const std::string& stone_includes,
                          const std::string& upward = "") {
    return "# Engine\n\n| folder | tier | holds | includes |\n|---|---|---|---|\n"
           "| `stones/` | 1 | the stones | " +
           stone_includes +
           " |\n"
           "| `walls/` | 2 | the walls | " +
           wall_includes +
           " |\n"
           "| `towers/` | 4 | the towers | `walls`, `stones` |\n" +
           (upward.empty() ? "" : "\n## Ties that still run upward\n\n" + upward + "\n");
}

// A folder of the same library is listed by its bare name, one of the other library with its
// prefix, as in `engine/stones`. The text ends with a table row, so a row can be appended to it as
// well.
constexpr char kPortReadme[] =
    "# Port\n\n| folder | tier | holds | includes |\n|---|---|---|---|\n"
    "| `lamp/` | 1 | the lamp | `engine/stones` |\n"
    "| `beacon/` | 4 | the beacon | `lamp`, `engine/towers` |\n";

// The includes that the two default READMEs allow, one file to a folder. They make six ties
// between folders: walls to stones, towers to walls and to stones, lamp to stones, beacon to lamp
// and to towers. Headers such as walls/wall.h are included but never written, so a tie here rests
// on the path in the include line and not on a file being there. <vector> belongs to no folder and
// adds no tie.
const std::map<std::string, std::string> kSources = {
    {"engine/stones/stone.h", "#pragma once\nint stone();\n"},
    {"engine/walls/wall.cpp",
     "#include \"stones/stone.h\"\n#include <vector>\nint wall() { return stone(); }\n"},
    {"engine/towers/tower.cpp", "#include \"walls/wall.h\"\n#include \"stones/stone.h\"\n"},
    {"port/lamp/port_lamp.cpp", "#include \"engine/stones/stone.h\"\n"},
    {"port/beacon/port_beacon.cpp",
     "#include \"port/lamp/port_lamp.h\"\n#include \"engine/towers/tower.h\"\n"},
};

// A README's text with one folder's tier column set to `tier`.
std::string with_tier(std::string text, const std::string& folder, const std::string& tier) {
    // The opening bar and the closing slash make the match a whole folder name: "gates/inner"
    // finds its own row, while "inner" alone would find none.
    const std::string row = "| `" + folder + "/` | ";
    const size_t      at  = text.find(row);
    // A folder without a row leaves the text as it was, so a misspelt name would run the case with
    // the old tiers.
    if (at != std::string::npos) {
        const size_t start = at + row.size();
        // Replaces everything up to the next space, so tiers of different lengths work: "1"
        // followed by " | the stones" becomes "1.1" and the rest of the row keeps its place.
        text.replace(start, text.find(' ', start) - start, tier);
    }
    return text;
}

// One tree and what the tool must make of it. The cases are filled in by position, so the order of
// these members matters. `said` and `not_said` are pieces looked for anywhere in the output, not
// whole lines, and their order is not checked.
struct Case {
    const char*                        name;
    std::map<std::string, std::string> files;  // over the README lines and sources above
    int                                code;
    std::vector<std::string>           said;
    std::vector<std::string>           not_said;
};

// Each test gets a fixture of its own, and so a fresh temporary folder; within a test the trees
// lie side by side in it, one for each case name.
class CheckIncludes : public ::testing::Test {
protected:
    // Writes the default tree with the files of `over` put on top and returns its root, already
    // quoted for run_tool. Names must differ within a test: a second tree of the same name would
    // be written into the first one's folder and keep any file it did not overwrite itself.
    std::string write_tree(const char* name, const std::map<std::string, std::string>& over) {
        std::map<std::string, std::string> files = kSources;
        files["engine/README.md"]                = engine_readme("`stones`", "");
        files["port/README.md"]                  = kPortReadme;
        // A path that is already there has its whole text replaced, and a new path is added. A
        // case that wants one more include must therefore repeat the includes it still needs, or
        // the README's entry for them goes stale.
        for (const auto& [path, text] : over) {
            files[path] = text;
        }
        const fs::path root = fs::path(folder_.path()) / name;
        for (const auto& [path, text] : files) {
            fs::create_directories((root / path).parent_path());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the tool can read the tree. Binary mode keeps the line ends as
            // written.
            std::ofstream(root / path, std::ios::binary) << text;
        }
        return "'" + root.string() + "'";
    }

    // Uses EXPECT and not ASSERT, so one wrong message does not hide the others and the remaining
    // cases still run. The whole output goes with each failure, since the tree may be gone by the
    // time someone reads it.
    void expect_run(const ToolRun& run, const Case& c) {
        EXPECT_EQ(run.code, c.code) << run.out;
        for (const std::string& text : c.said) {
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << run.out;
        }
        for (const std::string& text : c.not_said) {
            EXPECT_EQ(run.out.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n"
                                                             << run.out;
        }
    }

    // Has to outlive the tool's run: write_tree hands out a path inside this folder, not the files
    // themselves.
    test_support::TempFolder folder_;
};

// The upward cases differ from each other only in the README's list of ties. Both use the same
// stones and both name walls and towers in the includes column, so the column is satisfied and the
// tier alone decides: without the list the run fails, with a reason for each tie it passes.
TEST_F(CheckIncludes, HoldsEachIncludeToItsTierAndTheListOfUpwardTies) {
    // Two ties up from tier 1, to tiers 2 and 4, so a case also shows that the tool reports the
    // second after finding the first.
    const std::string stone_up = "#include \"walls/wall.h\"\n#include \"towers/tower.h\"\nint stone();\n";
    // A passing case also forbids the text "check-includes:", so a run that exits with 0 but still
    // complains fails. In listed_without_reason the bare entry must be reported as lacking a
    // reason and yet not bring the tier message as well. In unlisted_and_stale_still_caught two
    // changed files give three messages: walls to towers is both missing from the column and
    // upward, 2 to 4, while towers no longer includes walls and its entry is stale. The luau cases
    // have no README row for luau/ itself; only its includes of port/ and engine/ are refused, not
    // its own header or platform/.
    const Case        cases[]  = {
                {"downward_only", {}, 0, {}, {"check-includes:"}},
                {"upward_unlisted",
                 {{"engine/stones/stone.h", stone_up},
                  {"engine/README.md", engine_readme("`stones`", "`walls`, `towers`")}},
                 1,
                 {"engine/stones/stone.h includes \"walls/wall.h\": engine/stones/ is of tier 1 and walls/ of tier 2",
                  "engine/stones/stone.h includes \"towers/tower.h\": engine/stones/ is of tier 1 and towers/ of "
                          "tier 4"},
                 {"does not list"}},
                {"upward_listed",
                 {{"engine/stones/stone.h", stone_up},
                  {"engine/README.md",
                   engine_readme("`stones`", "`walls`, `towers`",
                                 "- `stones/` → `walls/`: the wall count, until walls own a hook\n"
                                         "- `stones/` → `towers/`: the tower's height, until towers own a hook")}},
                 0,
                 {},
                 {"check-includes:"}},
                {"listed_tie_gone",
                 {{"engine/README.md", engine_readme("`stones`", "",
                                                     "- `stones/` → `walls/`: the wall count\n"
                                                             "- `walls/` → `stones/`: runs downward, needs no listing")}},
                 1,
                 {"engine/README.md:11 lists the upward tie of stones/ to walls/, which no include runs upward",
                  "engine/README.md:12 lists the upward tie of walls/ to stones/, which no include runs upward"},
                 {}},
                {"listed_without_reason",
                 {{"engine/stones/stone.h", "#include \"walls/wall.h\"\n"},
                  {"engine/README.md", engine_readme("`stones`", "`walls`",
                                                     "- `stones/` → `walls/`:\n- stones reach walls for the count")}},
                 1,
                 {"engine/README.md:11: the upward tie of stones/ to walls/ says no reason",
                  "engine/README.md:12: a line of \"## Ties that still run upward\" is not"},
                 {"of tier 1 and walls/"}},
                {"across_libraries",
                 {{"port/lamp/port_lamp.cpp",
                   "#include \"engine/towers/tower.h\"\n#include \"port/beacon/port_beacon.h\"\n"},
                  {"port/README.md",
                   "# Port\n\n| folder | tier | holds | includes |\n|---|---|---|---|\n"
                           "| `lamp/` | 1 | the lamp | `engine/towers`, `beacon` |\n"
                           "| `beacon/` | 4 | the beacon | `lamp`, `engine/towers` |\n"}},
                 1,
                 {"port/lamp/port_lamp.cpp includes \"engine/towers/tower.h\": port/lamp/ is of tier 1 and "
                          "engine/towers/ of tier 4",
                  "port/lamp/port_lamp.cpp includes \"port/beacon/port_beacon.h\": port/lamp/ is of tier 1 and "
                          "beacon/ "
                          "of tier 4"},
                 {}},
                {"bad_tier",
                 {{"engine/README.md",
                   "# Engine\n\n| folder | tier | holds | includes |\n|---|---|---|---|\n"
                           "| `stones/` | 0 | the stones |  |\n| `walls/` | low | the walls | `stones` |\n"
                           "| `towers/` | 4 | the towers | `walls`, `stones` |\n"}},
                 1,
                 {"engine/README.md gives stones/ the tier \"0\", not one of 1 to 5",
                  "engine/README.md gives walls/ the tier \"low\", not one of 1 to 5"},
                 {}},
                {"unlisted_and_stale_still_caught",
                 {{"engine/towers/tower.cpp", "#include \"stones/stone.h\"\n"},
                  {"engine/walls/wall.cpp", "#include \"stones/stone.h\"\n#include \"towers/tower.h\"\n"}},
                 1,
                 {"engine/walls/wall.cpp includes \"towers/tower.h\", but the line of engine/walls/ in "
                          "engine/README.md does not list `towers`",
                  "engine/walls/wall.cpp includes \"towers/tower.h\": engine/walls/ is of tier 2 and towers/ of tier "
                          "4",
                  "engine/README.md lists `walls` for towers/, which includes nothing of it"},
                 {}},
                {"stand_in_for_a_dependency",
                 {{"luau/Lexer.cpp", "#include \"luau/Lexer.h\"\n#include \"platform/files.h\"\n"},
                  {"port/lamp/port_lamp.cpp", "#include \"engine/stones/stone.h\"\n#include \"luau/Ast.h\"\n"},
                  {"port/README.md",
                   "# Port\n\n| folder | tier | holds | includes |\n|---|---|---|---|\n"
                           "| `lamp/` | 1 | the lamp | `engine/stones`, `luau` |\n"
                           "| `beacon/` | 4 | the beacon | `lamp`, `engine/towers` |\n"}},
                 0,
                 {},
                 {"check-includes:"}},
                {"stand_in_reaching_into_ours",
                 {{"luau/Parser.cpp",
                   "#include \"luau/Parser.h\"\n#include \"port/lamp/port_lamp.h\"\n"
                           "#include \"engine/stones/stone.h\"\n"}},
                 1,
                 {"luau/Parser.cpp includes \"port/lamp/port_lamp.h\": luau/ stands in for a dependency and "
                          "includes nothing of ours but platform/",
                  "luau/Parser.cpp includes \"engine/stones/stone.h\": luau/"},
                 {"luau/Parser.h\""}},
    };
    for (const Case& c : cases) {
        // The case's name goes with every failure below, which would otherwise all point at the
        // same lines of expect_run.
        SCOPED_TRACE(c.name);
        expect_run(run_tool("check-includes", write_tree(c.name, c.files)), c);
    }
}

// Inside a tier, levels after a dot order the folders: the lamp (port) includes the stones (engine), so the
// stones must sit at the lamp's level or below; a plain tier is its lowest level.
TEST_F(CheckIncludes, OrdersTheFoldersOfOneTierByTheirLevels) {
    // Every case sets its tiers on a copy of this text. The includes stay those of kSources, so
    // lamp to stones is the tie whose verdict changes.
    const std::string engine  = engine_readme("`stones`", "");
    // The tier is compared first and the level only within one tier. Stones at 1.2 are above a
    // lamp at 1.1, equal levels of 1.3 pass, and a plain 1 is below 1.1. In
    // levels_above_a_lower_tier walls at plain 2 may include stones at 1.9, since 2 is the higher
    // tier whatever the level; the lamp is raised to 1.9 there because a plain 1 would be below
    // the stones it includes. The last case refuses a level of zero, a dot with nothing after it,
    // and a tier past 5 even when it has a level.
    const Case        cases[] = {
               {"stones_below_the_lamp",
                {{"engine/README.md", with_tier(engine, "stones", "1.1")},
                 {"port/README.md", with_tier(kPortReadme, "lamp", "1.2")}},
                0,
                {},
                {"check-includes:"}},
               {"one_level",
                {{"engine/README.md", with_tier(engine, "stones", "1.3")},
                 {"port/README.md", with_tier(kPortReadme, "lamp", "1.3")}},
                0,
                {},
                {"check-includes:"}},
               {"stones_above_the_lamp",
                {{"engine/README.md", with_tier(engine, "stones", "1.2")},
                 {"port/README.md", with_tier(kPortReadme, "lamp", "1.1")}},
                1,
                {"port/lamp/port_lamp.cpp includes \"engine/stones/stone.h\": port/lamp/ is of tier 1.1 and "
                        "engine/stones/ of tier 1.2, above it"},
                {}},
               {"plain_tier_below_its_levels",
                {{"engine/README.md", with_tier(engine, "stones", "1.1")}},
                1,
                {"port/lamp/port_lamp.cpp includes \"engine/stones/stone.h\": port/lamp/ is of tier 1 and "
                        "engine/stones/ of tier 1.1, above it"},
                {}},
               {"levels_above_a_lower_tier",
                {{"engine/README.md", with_tier(engine, "stones", "1.9")},
                 {"port/README.md", with_tier(with_tier(kPortReadme, "lamp", "1.9"), "beacon", "4.1")}},
                0,
                {},
                {"check-includes:"}},
               {"bad_levels",
                {{"engine/README.md", with_tier(with_tier(engine, "stones", "1.0"), "walls", "2.")},
                 {"port/README.md", with_tier(kPortReadme, "lamp", "6.1")}},
                1,
                {"engine/README.md gives stones/ the tier \"1.0\", not one of 1 to 5",
                 "engine/README.md gives walls/ the tier \"2.\", not one of 1 to 5",
                 "port/README.md gives lamp/ the tier \"6.1\", not one of 1 to 5"},
                {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root is built and the tool run once for each case, so no tier set for one case
        // reaches the next.
        expect_run(run_tool("check-includes", write_tree(c.name, c.files)), c);
    }
}

// svc holds only stand-ins: a function a header there declares and a folder outside it defines is a tie
// made at link time, so it fails with the file and line of the definition; a call, a second declaration, a
// record's member of the same name or an entry of a table of calls is none.
TEST_F(CheckIncludes, FailsOnAFunctionOfSvcDefinedOutsideIt) {
    // The svc row can simply be appended because engine_readme was given no upward ties; after a
    // list of ties it would land outside the table.
    const std::string engine = engine_readme("`stones`", "") + "| `svc/` | 1 | the stand-ins |  |\n";
    const std::string port   = std::string(kPortReadme) + "| `svc/` | 1 | the stand-ins |  |\n";
    // Most of this header is there to be misread. gone_tray stands only in a comment, width is a
    // member and count_of a pointer in a record, so definitions of those names elsewhere are no
    // ties. The two real functions are tray_count and tray_open, the latter with an attribute, a
    // default argument and a declaration that runs over two lines.
    const std::string trays =
        "#pragma once\n// A comment naming int gone_tray(); is no declaration.\n"
        "struct Tray {\n    int width();\n    int (*count_of)(int);\n};\n"
        "int tray_count();\n[[nodiscard]] bool tray_open(int tray,\n                   const char** why = "
        "nullptr);\n";
    // The definition in its rightful place: the same function that fails in towers/ must pass
    // here.
    const std::string svc_source = "#include \"svc/svc_trays.h\"\nint tray_count() {\n    return 0;\n}\n";
    const Case        cases[]    = {
                  {"defined_in_svc",
                   {{"engine/svc/svc_trays.h", trays}, {"engine/svc/svc_trays.cpp", svc_source}},
                   0,
                   {},
                   {"check-includes:"}},
                  {"calls_and_namesakes_elsewhere",
                   {{"engine/svc/svc_trays.h", trays},
                    {"engine/svc/svc_trays.cpp", svc_source},
                    {"engine/towers/tower.cpp",
                     "#include \"walls/wall.h\"\n#include \"stones/stone.h\"\nint tray_count();\n"
                               "int Tray::width() { return tray_count(); }\nstruct Shelf {\n    int count_of(int n) { return n; "
                               "}\n};\n"
                               "int gone_tray() { return 1; }\n"}},
                   0,
                   {},
                   {"check-includes:"}},
                  {"defined_above",
                   {{"engine/svc/svc_trays.h", trays},
                    {"engine/towers/tower.cpp",
                     "#include \"walls/wall.h\"\n#include \"stones/stone.h\"\n\nint tray_count() {\n    return 3;\n}\n"
                               "bool tray_open(int tray,\n               const char** why) {\n    return tray > 0 && why;\n}\n"}},
                   1,
                   {"engine/towers/tower.cpp:4 defines tray_count, which engine/svc/svc_trays.h declares",
                    "engine/towers/tower.cpp:7 defines tray_open, which engine/svc/svc_trays.h declares"},
                   {}},
                  {"port_svc_defined_in_the_beacon",
                   {{"engine/README.md", engine},
                    {"port/README.md", port},
                    {"port/svc/svc_lamp.h", "#pragma once\nvoid lamp_lit(int* brightness);\n"},
                    {"port/beacon/port_beacon.cpp",
                     "#include \"port/lamp/port_lamp.h\"\n#include \"engine/towers/tower.h\"\nnamespace {\n"
                               "int helper() { return 1; }\n}  // namespace\nvoid lamp_lit(int* brightness) { *brightness = "
                               "helper(); }\n"}},
                   1,
                   {"port/beacon/port_beacon.cpp:6 defines lamp_lit, which port/svc/svc_lamp.h declares"},
                   {"helper"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the cases are const and the READMEs are still to be added.
        std::map<std::string, std::string> files = c.files;
        // emplace adds a README only where the case has none, so the case that brings a port
        // README with an svc row keeps it. What is added here then replaces write_tree's default,
        // which has no svc row.
        files.emplace("engine/README.md", engine);
        files.emplace("port/README.md", kPortReadme);
        expect_run(run_tool("check-includes", write_tree(c.name, files)), c);
    }
}

// A folder that holds only subfolders stands for them: each subfolder has its own line, tier and list, and an
// include names the subfolder, from its own library and from the other.
TEST_F(CheckIncludes, HoldsEachSubfolderOfASplitFolderToItsOwnLine) {
    const std::string engine = engine_readme("`stones`", "");
    // Two rows and no row for `gates/` itself. Both are tier 2, so outer may include inner as an
    // include within one tier.
    const std::string split  = engine +
                              "| `gates/inner/` | 2 | the inner gates | `stones` |\n"
                              "| `gates/outer/` | 2 | the outer gates | `gates/inner` |\n";
    // Stops before the row's closing bar, so that another folder can be added to the end of its
    // list.
    const std::string beacon = "| `beacon/` | 4 | the beacon | `lamp`, `engine/towers`";
    std::string       port   = kPortReadme;
    // The beacon's list becomes `lamp`, `engine/towers`, `engine/gates/outer`. The text searched
    // for must match kPortReadme exactly: on a miss find returns npos and replace throws
    // std::out_of_range.
    port.replace(port.find(beacon), beacon.size(), beacon + ", `engine/gates/outer`");
    // The sources the cases share. The beacon's file takes the place of the default one, so it
    // repeats the lamp and towers includes to keep those README entries in use.
    const std::map<std::string, std::string> gates = {
        {"engine/gates/inner/inner.h", "#include \"stones/stone.h\"\n"},
        {"engine/gates/outer/outer.cpp", "#include \"gates/inner/inner.h\"\n"},
        {"port/beacon/port_beacon.cpp",
         "#include \"port/lamp/port_lamp.h\"\n#include \"engine/towers/tower.h\"\n"
         "#include \"engine/gates/outer/outer.h\"\n"},
    };
    const auto with = [&](std::map<std::string, std::string> files) {
        // insert leaves a path that the case already holds, so a_subfolder_reaching_up keeps its
        // own inner.h and gets only the other two files from here.
        files.insert(gates.begin(), gates.end());
        return files;
    };
    // The first case is the one correct arrangement, and each later one breaks a single part of
    // it: one row for the parent folder, which covers neither subfolder; a port README that does
    // not list the outer gates; and inner gates lowered to tier 1 that include the outer ones at
    // tier 2. The stones are tier 1 too, so that include of the inner gates stays allowed.
    const Case cases[] = {
        {"each_subfolder_listed",
         with({{"engine/README.md", split}, {"port/README.md", port}}),
         0,
         {},
         {"check-includes:"}},
        {"one_line_for_the_whole_folder",
         with({{"engine/README.md", engine + "| `gates/` | 2 | the gates | `stones` |\n"},
               {"port/README.md", port}}),
         1,
         {"engine/gates/inner/ has no line in engine/README.md",
          "engine/gates/outer/ has no line in engine/README.md"},
         {}},
        {"the_other_library_lists_the_whole_folder",
         with({{"engine/README.md", split}, {"port/README.md", kPortReadme}}),
         1,
         {"port/beacon/port_beacon.cpp includes \"engine/gates/outer/outer.h\", but the line of port/beacon/ "
          "in port/README.md does not list `engine/gates/outer`"},
         {}},
        {"a_subfolder_reaching_up",
         with({{"engine/README.md", with_tier(split, "gates/inner", "1")},
               {"port/README.md", port},
               {"engine/gates/inner/inner.h",
                "#include \"gates/outer/outer.h\"\n#include \"stones/stone.h\"\n"}}),
         1,
         {"engine/gates/inner/inner.h includes \"gates/outer/outer.h\": engine/gates/inner/ is of tier 1 and "
          "gates/outer/ of tier 2, above it"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_run(run_tool("check-includes", write_tree(c.name, c.files)), c);
    }
}

// Here the exit code speaks of cycles: 0 for a tree without one, 1 as soon as there is any.
TEST_F(CheckIncludes, FolderCyclesPrintsEachCycleAndTheCounts) {
    // The counts follow from the sources. The default tree has the six ties of kSources. In
    // two_cycles stones gain a tie to walls, and the lamp's tie to stones is replaced by one to
    // the beacon, which makes seven; those two changed ties are the upward ones, 1 to 2 and 1 to
    // 4. The last case closes a ring through both libraries, stones to towers to beacon to lamp
    // and back to stones, and leaves walls alone because nothing includes it any more. The line
    // end in an expected cycle keeps a longer cycle from matching.
    const Case cases[] = {
        {"no_cycle",
         {},
         0,
         {"alone: engine/stones\n", "alone: engine/towers\n", "alone: port/beacon\n",
          "folder-cycles: 5 folders, 6 folder ties, 0 upward ties, 0 include cycles"},
         {"cycle of"}},
        {"two_cycles",
         {{"engine/stones/stone.h", "#include \"walls/wall.h\"\n"},
          {"port/lamp/port_lamp.cpp", "#include \"port/beacon/port_beacon.h\"\n"}},
         1,
         {"cycle of 2 folders: engine/stones engine/walls\n", "cycle of 2 folders: port/beacon port/lamp\n",
          "folder-cycles: 5 folders, 7 folder ties, 2 upward ties, 2 include cycles"},
         {"alone: engine/walls", "alone: port/lamp"}},
        {"one_cycle_through_both_libraries",
         {{"engine/stones/stone.h", "#include \"towers/tower.h\"\n"},
          {"engine/towers/tower.cpp", "#include \"stones/stone.h\"\n"},
          {"engine/walls/wall.cpp", "int wall();\n"},
          {"port/lamp/port_lamp.cpp", "#include \"engine/stones/stone.h\"\n"},
          {"engine/towers/tower.h", "#include \"port/beacon/port_beacon.h\"\n"}},
         1,
         {"cycle of 4 folders: engine/stones engine/towers port/beacon port/lamp\n", "alone: engine/walls\n"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The option goes before the quoted root, and both reach the shell as one string of
        // arguments.
        expect_run(run_tool("folder-cycles", "--all " + write_tree(c.name, c.files)), c);
    }
}

// The real tree: every include is listed and none runs upward unlisted, and folder-cycles reads it whole.
TEST(CheckIncludesOnTheTree, EveryIncludeIsListedAndKeepsItsDirection) {
    // No root is passed, so the tool works on the tree it finds for itself. The output is printed
    // on failure and names the include to mend.
    const ToolRun run = run_tool("check-includes", "");
    EXPECT_EQ(run.code, 0) << run.out;
    // The exit code is not checked here: folder-cycles ends with 1 when it finds a cycle, and this
    // test does not forbid cycles. It asks only that the run got as far as its closing line of
    // counts.
    const ToolRun cycles = run_tool("folder-cycles", "");
    EXPECT_NE(cycles.out.find("folder-cycles: "), std::string::npos) << cycles.out;
    EXPECT_NE(cycles.out.find(" upward ties, "), std::string::npos) << cycles.out;
}

}  // namespace
