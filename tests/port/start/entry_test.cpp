/*
 * Calls the start-up helpers directly, inside the test process: the library list, the game folder,
 * the command tail, a restart's arguments and the instance lock. The parsing tests compare plain
 * strings and lists, while the folder and lock tests work on temporary folders. The VANTRELL_GAME
 * variable and the instance lock belong to the whole process, so the order of calls within those
 * two tests matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/start/port_main.h"
#include "port/start/port_single_instance.h"
#include "port/start/port_startup_log.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(Entry, DevelopmentLibrariesSplitIntoPathsAndEntryPoints) {
    // The doubled and the trailing semicolon give no entries, and a path without an @ part gets
    // the entry point qm_init.
    auto libs = parse_development_dlls("/a/one.so;;/b/two.so@start_here;");
    ASSERT_EQ(libs.size(), 2u);
    EXPECT_EQ(libs[0].path, "/a/one.so");
    EXPECT_EQ(libs[0].entry, "qm_init");
    EXPECT_EQ(libs[1].path, "/b/two.so");
    EXPECT_EQ(libs[1].entry, "start_here");
    EXPECT_TRUE(parse_development_dlls("").empty());
}

TEST(Entry, TheGameFolderFromTheEnvironment) {
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::write_file_atomic(tmp / "MarrDat.mpq", std::string_view("x")));
    auto saved = plat::get_env("VANTRELL_GAME");
    struct Case {
        std::string value;
        std::string folder;
    } cases[] = {
        {tmp / "MarrDat.mpq", tmp.path()},
        {tmp.path().substr(0, tmp.path().size() - 1), tmp.path()},
        {tmp.path(), tmp.path()},
        {"/no/such/place", "/no/such/place/"},
    };
    // Each result ends in a slash: the archive's path is cut back to its folder, a folder without
    // the slash gains one, and a missing place is still returned instead of the default.
    for (const Case& c : cases) {
        plat::set_env("VANTRELL_GAME", c.value);
        EXPECT_EQ(find_game_folder("/default/"), c.folder) << c.value;
    }
    plat::unset_env("VANTRELL_GAME");
    EXPECT_EQ(find_game_folder("/default/"), "/default/");
    EXPECT_TRUE(has_game_files(tmp.path()));
    EXPECT_FALSE(has_game_files("/no/such/place/"));
    // A failed EXPECT does not leave the test, so this restore is reached after the checks above
    // fail too.
    if (saved) {
        plat::set_env("VANTRELL_GAME", *saved);
    }
}

TEST(Entry, TheCommandTailSkipsTheProgramsName) {
    EXPECT_EQ(command_tail("\"/a b/vantrell\"   -x y"), "-x y");
    EXPECT_EQ(command_tail("vantrell\t -x"), "-x");
    EXPECT_EQ(command_tail("vantrell"), "");
}

TEST(SingleInstance, RestartsDropAnOldAfterAndTheNamedOption) {
    using Args = std::vector<std::string>;
    struct Case {
        // An option's value may be the next word or follow an equals sign, and names match whole:
        // dropping --mod takes "--mod m1" and "--mod=m1" but keeps --mode and --modes.
        Args        in;
        const char* drop;
        Args        out;
    } cases[] = {
        {{"vantrell", "--data", "d", "--after=12", "--map", "m"},
         nullptr,
         {"vantrell", "--data", "d", "--after=99"}},
        {{"vantrell", "--mod", "m1", "--mode", "x"}, "--mod", {"vantrell", "--mode", "x", "--after=99"}},
        {{"vantrell", "--mod=m1", "--modes", "y"}, "--mod", {"vantrell", "--modes", "y", "--after=99"}},
        {{"vantrell"}, "", {"vantrell", "--after=99"}},
        // The parser matches options without regard to case, so the restart drops them the same way.
        {{"vantrell", "--MOD", "m1", "--Mod=m2", "--mode", "x"},
         "--mod",
         {"vantrell", "--mode", "x", "--after=99"}},
        {{"vantrell", "--data", "d", "--AFTER=12", "--map", "m"},
         nullptr,
         {"vantrell", "--data", "d", "--after=99"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(restart_arguments(c.in, c.drop, 99), c.out) << c.in.size();
    }
}

TEST(SingleInstance, ASecondHolderOfTheSameFolderIsRefused) {
    test_support::TempFolder tmp;
    InstanceCheck            first = check_instance_lock(tmp.path(), 0, false);
    EXPECT_TRUE(first.may_go_on);
    test_support::TempFolder other;
    EXPECT_TRUE(check_instance_lock(other.path(), 0, false).may_go_on);
    // The process-wide lock moved to the other folder, so the first folder is free again.
    EXPECT_TRUE(check_instance_lock(tmp.path(), 0, false).may_go_on);
    // The lock is already on this folder from the call before, so even its own process is refused
    // and finds itself named as holder.
    InstanceCheck second = check_instance_lock(tmp.path(), 0, false);
    EXPECT_FALSE(second.may_go_on);
    EXPECT_EQ(second.holder, static_cast<uint32_t>(::getpid()));
}

}  // namespace
