/*
 * Checks the launch command line from its raw text to the finished setup. The parse tests feed one
 * line to `parse_launch_options` and look at both results: the options record and the classic
 * line, which keeps the words the parse did not take. The setup tests run `make_launch_setup` in a
 * temporary folder and check how paths become full, how the data folder is chosen and created, and
 * how secrets leave the environment. The remaining tests cover the maps folder lookups, first with
 * folders passed in and then through the shared records, and hold the options table against the
 * parse and the help text. State of the whole process (environment variables, launch record, maps
 * folders) is cleared, restored or kept in a child process, so no test depends on another.
 */
#include "port/start/port_launch_options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "platform/folders.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// Binary mode keeps the bytes exactly as given, which the byte comparisons below rely on. The
// stream creates the file but not its folder, so callers make the folder first; the file is
// flushed and closed when `out` goes out of scope.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Keeps both outputs of one parse together, so a case can check that a word was taken and also
// that it left the classic line.
struct Parsed {
    LaunchOptions options;
    std::string   classic;
};

// Each call starts from a fresh record, so an option set by one line cannot show up in the next
// case.
Parsed parse(const std::string& line) {
    Parsed p;
    parse_launch_options(line, p.classic, p.options);
    return p;
}

// Each case names the field it checks by pointer to member. An option's value is the next word
// whatever it looks like: in `--map --seed 12` the map becomes "--seed" and 12 stays in the
// classic line. Names match without regard to case but only as whole words, so `--datax` is not
// `--data`. Quotes are dropped from a value that is taken but kept, with the spacing, around words
// that are not. A repeated option keeps its last value.
TEST(LaunchOptions, ParsesCommandLinesIntoTheRecordAndTheClassicLine) {
    struct Case {
        const char* line;
        std::string LaunchOptions::*field;
        const char*                 value;
        const char*                 classic;
    } cases[] = {
        {"vantrell --data=/x/y stray plain", &LaunchOptions::data, "/x/y", "vantrell stray plain"},
        {"vantrell  --DATA /x/y", &LaunchOptions::data, "/x/y", "vantrell"},
        {"vantrell --datax foo", &LaunchOptions::data, "", "vantrell --datax foo"},
        {"vantrell --map", &LaunchOptions::map, "", "vantrell"},
        {"vantrell --map --seed 12", &LaunchOptions::map, "--seed", "vantrell 12"},
        {"vantrell --map \"a b/c.kxm\"", &LaunchOptions::map, "a b/c.kxm", "vantrell"},
        {"vantrell \"un taken\"\tnext", &LaunchOptions::map, "", "vantrell \"un taken\"\tnext"},
        {"vantrell --canvas", &LaunchOptions::canvas, "jungle", "vantrell"},
        {"vantrell --canvas=", &LaunchOptions::canvas, "", "vantrell"},
        {"vantrell --Canvas=desert", &LaunchOptions::canvas, "desert", "vantrell"},
        {"vantrell --control", &LaunchOptions::control, "0", "vantrell"},
        {"vantrell --control=27200", &LaunchOptions::control, "27200", "vantrell"},
        {"vantrell --seed 1 --seed 2", &LaunchOptions::seed, "2", "vantrell"},
        {"vantrell --mode-settings=\"{a: 1}\"", &LaunchOptions::mode_settings, "{a: 1}", "vantrell"},
        {"vantrell --after=4242 -x", &LaunchOptions::after, "4242", "vantrell -x"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.line);
        // The left side is a `std::string`, so the text is compared and not the pointers. The
        // streamed line tells which case failed.
        EXPECT_EQ(p.options.*c.field, c.value) << c.line;
        EXPECT_EQ(p.classic, c.classic) << c.line;
    }
}

// A flag has to be the bare word, in any case: `--UMS` sets `ums`, while `--bench=1` is not the
// flag and stays in the classic line. `bench` is true here because of the separate `--bench`
// before it.
TEST(LaunchOptions, FlagsAreWholeWordsAndLimitsCutValues) {
    Parsed p = parse("vantrell --bench --UMS --room --lan-ready --bench=1");
    EXPECT_TRUE(p.options.bench);
    EXPECT_TRUE(p.options.ums);
    EXPECT_TRUE(p.options.room);
    EXPECT_TRUE(p.options.lan_ready);
    EXPECT_FALSE(p.options.lan_watch);
    EXPECT_EQ(p.classic, "vantrell --bench=1");

    // A value that is too long is cut to its limit, not refused, and `mode_settings` has a limit
    // of its own.
    std::string long_value(600, 'v');
    p = parse("vantrell --mode-settings " + long_value + " --seed " + long_value);
    EXPECT_EQ(p.options.mode_settings.size(), kModeSettingsLimit);
    EXPECT_EQ(p.options.seed.size(), kOptionTextLimit);
    // With "=" the word's own limit bounds name and value together.
    p = parse("vantrell --seed=" + long_value);
    // Seven is the length of "--seed=", so an option with a longer name would keep less of its
    // value in this form.
    EXPECT_EQ(p.options.seed.size(), kOptionTextLimit - 7);
}

// The first value of a tool run also fills the fields a normal run would use: `--mod-check` sets
// `mod`, and `--mode-roll` sets both `mode` and `mod`.
TEST(LaunchOptions, ToolRunsTakeAnOptionalSecondValue) {
    Parsed p = parse("vantrell --mod-check mymod report.txt");
    EXPECT_EQ(p.options.mod_check, "mymod");
    EXPECT_EQ(p.options.mod_check_out, "report.txt");
    EXPECT_EQ(p.options.mod, "mymod");

    // Unlike a first value, the optional second one is not taken from a word that is itself an
    // option. `--seed` therefore ends the tool's values and still receives its 5.
    p = parse("vantrell --mod-check mymod --seed 5");
    EXPECT_EQ(p.options.mod_check_out, "");
    EXPECT_EQ(p.options.seed, "5");

    p = parse("vantrell --mode-roll chaos");
    EXPECT_EQ(p.options.mode_roll, "chaos");
    EXPECT_EQ(p.options.mode, "chaos");
    EXPECT_EQ(p.options.mod, "chaos");
}

// The ninth folder is dropped, but its words are still consumed. If they were not, the classic
// line would hold more than "vantrell rest".
TEST(LaunchOptions, NineMapsFoldersKeepTheFirstEight) {
    std::string line = "vantrell";
    for (int i = 1; i <= 9; ++i) {
        line += " --maps /m" + std::to_string(i);
    }
    Parsed p = parse(line + " rest");
    EXPECT_EQ(p.options.maps_count, 8);
    EXPECT_EQ(p.options.maps[7], "/m8");
    EXPECT_EQ(p.classic, "vantrell rest");
}

// The temporary folder is new for each test. Its `path()` ends with a separator, which is why
// names are appended to it directly, and `tmp / name` gives a string that can be extended with
// `+`.
class LaunchSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `make_launch_setup` reads these variables, so values inherited from the shell that
        // started the tests would change the results.
        for (const char* name : {"VANTRELL_ROOM_KEY", "VANTRELL_ROOM_PASSWORD", "VANTRELL_CHILD_TOKEN"}) {
            plat::unset_env(name);
        }
    }
    test_support::TempFolder tmp;
};

TEST_F(LaunchSetupTest, DataFolderIsFullWithATrailingSeparatorAndCreated) {
    // The "a/.." part has to fold away and a separator has to be added, because `data_path` is
    // expected to be the folder with the name right behind it.
    LaunchSetup s = make_launch_setup("vantrell --data=" + tmp.path() + "a/../d/e", tmp.path() + "prog/");
    EXPECT_EQ(s.data_folder, tmp.path() + "d/e/");
    EXPECT_TRUE(plat::directory_exists(s.data_folder));
    EXPECT_EQ(s.data_path("settings.json"), tmp.path() + "d/e/settings.json");

    // Without --data: "Data/" beside the program, or "Vantrell/" inside a Vividset install.
    ASSERT_TRUE(plat::create_directories(tmp / "prog"));
    s = make_launch_setup("vantrell", tmp / "prog/");
    EXPECT_EQ(s.data_folder, tmp / "prog/Data/");
    // The presence of this file is enough to switch the default folder from Data/ to Vantrell/;
    // its content here is arbitrary.
    write_text(tmp / "prog/.build.info", "x");
    s = make_launch_setup("vantrell", tmp / "prog/");
    EXPECT_EQ(s.data_folder, tmp / "prog/Vantrell/");

    // A --data too long to be a data folder falls back to the default one.
    s = make_launch_setup("vantrell --data /" + std::string(300, 'x'), tmp / "prog/");
    // The .build.info file is still in place, so the default at this point is Vantrell/ and not
    // Data/.
    EXPECT_EQ(s.data_folder, tmp / "prog/Vantrell/");
}

// A folder given the Windows way is read inside the Wine prefix before it is made full.
TEST_F(LaunchSetupTest, AnInstallFolderWithADriveLetterIsReadInsideTheWinePrefix) {
    // The fixture does not look after WINEPREFIX, so the test keeps the old value itself and puts
    // it back at the end.
    const auto old_prefix = plat::get_env("WINEPREFIX");
    plat::set_env("WINEPREFIX", tmp / "prefix");
    LaunchSetup s = make_launch_setup(
        "vantrell --data " + tmp.path() + " --install-folder \"C:\\Games\\Dunmarrow\"", tmp.path());
    // The drive letter C: becomes the prefix's drive_c folder and the backslashes become slashes.
    EXPECT_EQ(s.options.install_folder, tmp / "prefix/drive_c/Games/Dunmarrow");
    // `/` binds tighter than `+`, so `tmp / "plain"` is built before it joins the line. A path
    // without a drive letter does not go through the prefix, although WINEPREFIX is still set.
    s = make_launch_setup("vantrell --data " + tmp.path() + " --install-folder " + tmp / "plain", tmp.path());
    EXPECT_EQ(s.options.install_folder, tmp / "plain");
    // A variable that did not exist has to be removed again, since setting it to an empty text
    // would leave it defined. The optional tells the two cases apart.
    if (old_prefix) {
        plat::set_env("WINEPREFIX", *old_prefix);
    } else {
        plat::unset_env("WINEPREFIX");
    }
}

// For a tool run `data_path` points into a folder named after the tool, below the data folder, and
// the setup creates that folder. Files such as the start-up log therefore stay apart from those of
// a normal run.
TEST_F(LaunchSetupTest, CheckRunsWriteIntoTheirToolFolder) {
    LaunchSetup s = make_launch_setup("vantrell --data " + tmp.path() + " --mode-roll chaos", tmp.path());
    EXPECT_EQ(s.data_path("vantrell_startup.log"), tmp / "mode-roll/vantrell_startup.log");
    EXPECT_TRUE(plat::directory_exists(tmp / "mode-roll"));
    s = make_launch_setup("vantrell --data " + tmp.path() + " --mod-check m", tmp.path());
    EXPECT_EQ(s.data_path("x.log"), tmp / "mod-check/x.log");
    // A name this long comes back unchanged, without the folder in front, so a caller cannot take
    // a result of `data_path` to be a full path in every case.
    EXPECT_EQ(s.data_path(std::string(300, 'n')), std::string(300, 'n'));
}

// Relative paths are completed from the process's current folder, not from the program folder,
// which is `tmp.path()` here. A maps folder also gains a trailing separator, while `bench_replay`
// does not.
TEST_F(LaunchSetupTest, PathsBecomeFullAndBenchReplayFillsReplay) {
    std::string here = plat::current_folder();
    LaunchSetup s    = make_launch_setup(
           "vantrell --data " + tmp.path() + " --bench-replay runs/one --map m.kxm --maps mapsdir", tmp.path());
    EXPECT_EQ(s.options.bench_replay, here + "runs/one");
    EXPECT_EQ(s.options.replay, here + "runs/one/run.rep");
    EXPECT_EQ(s.options.map, here + "m.kxm");
    EXPECT_EQ(s.options.maps[0], here + "mapsdir/");

    // A replay given on the command line wins over the run.rep that `--bench-replay` would
    // otherwise fill in.
    s = make_launch_setup("vantrell --data " + tmp.path() + " --bench-replay /r --replay /given.rep",
                          tmp.path());
    EXPECT_EQ(s.options.replay, "/given.rep");
}

// The command line beats the environment for the room key, while the password, which is not on the
// line, comes from its variable. In the other options a part between colons that is exactly "env"
// is replaced by the child token: "a:env:b" becomes "a:tok:b", but "x:envy" is left alone.
TEST_F(LaunchSetupTest, SecretsComeFromTheEnvironmentAndLeaveIt) {
    plat::set_env("VANTRELL_ROOM_KEY", "envkey");
    plat::set_env("VANTRELL_ROOM_PASSWORD", "envpass");
    plat::set_env("VANTRELL_CHILD_TOKEN", "tok");
    LaunchSetup s = make_launch_setup("vantrell --data " + tmp.path() +
                                          " --room-key cmdkey --lan-copy host:env --lab-worker a:env:b"
                                          " --lan-stream x:envy",
                                      tmp.path());
    EXPECT_EQ(s.options.room_key, "cmdkey");
    EXPECT_EQ(s.options.room_password, "envpass");
    EXPECT_EQ(s.options.lan_copy, "host:tok");
    EXPECT_EQ(s.options.lab_worker, "a:tok:b");
    EXPECT_EQ(s.options.lan_stream, "x:envy");
    // All three variables have to be gone, even the room key's, whose value was not used.
    // Otherwise a process started later would inherit them.
    for (const char* name : {"VANTRELL_ROOM_KEY", "VANTRELL_ROOM_PASSWORD", "VANTRELL_CHILD_TOKEN"}) {
        EXPECT_FALSE(plat::get_env(name).has_value()) << name;
    }
}

// The move decides file by file. A file found only in the old folder moves over, also from
// subfolders; one with an identical copy in Data/ is deleted from the old folder; one that differs
// stays where it is, so neither content is lost. The old folder remains as long as such a file is
// in it.
TEST_F(LaunchSetupTest, AnOlderDataFolderBesideTheProgramMovesIntoData) {
    std::string prog = tmp / "prog/";
    ASSERT_TRUE(plat::create_directories(prog + "Vantrell/sub"));
    ASSERT_TRUE(plat::create_directories(prog + "Data"));
    write_text(prog + "Vantrell/only_old.txt", "old");
    write_text(prog + "Vantrell/same.txt", "same");
    write_text(prog + "Data/same.txt", "same");
    write_text(prog + "Vantrell/differs.txt", "one");
    write_text(prog + "Data/differs.txt", "two");
    write_text(prog + "Vantrell/sub/inner.txt", "in");

    // No .build.info was written, so Data/ is the default folder and Vantrell/ counts as the old
    // one.
    LaunchSetup s = make_launch_setup("vantrell", prog);
    EXPECT_EQ(s.data_folder, prog + "Data/");
    EXPECT_TRUE(plat::file_exists(prog + "Data/only_old.txt"));
    EXPECT_TRUE(plat::file_exists(prog + "Data/sub/inner.txt"));
    EXPECT_FALSE(plat::file_exists(prog + "Vantrell/same.txt"));
    EXPECT_TRUE(plat::file_exists(prog + "Vantrell/differs.txt"));
    EXPECT_TRUE(plat::directory_exists(prog + "Vantrell"));

    // With the conflicting file gone, the next start finds nothing left to keep and removes the
    // old folder.
    plat::remove_file(prog + "Vantrell/differs.txt");
    make_launch_setup("vantrell", prog);
    EXPECT_FALSE(plat::directory_exists(prog + "Vantrell"));
}

TEST_F(LaunchSetupTest, FilesIdenticalComparesBytes) {
    write_text(tmp / "a", std::string(70000, 'a'));
    write_text(tmp / "b", std::string(70000, 'a'));
    // This file has the same size as the others and differs only in its last byte, so neither the
    // sizes nor the opening bytes can give the answer.
    write_text(tmp / "c", std::string(69999, 'a') + "b");
    EXPECT_TRUE(files_identical(tmp / "a", tmp / "b"));
    EXPECT_FALSE(files_identical(tmp / "a", tmp / "c"));
    EXPECT_FALSE(files_identical(tmp / "a", tmp / "missing"));
    EXPECT_TRUE(write_text_file(tmp / "t.txt", "hello"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(tmp / "t.txt", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
}

}  // namespace

namespace {

TEST_F(LaunchSetupTest, MapsPathsResolveInsideTheirFolders) {
    ASSERT_TRUE(plat::create_directories(tmp / "one/ladder"));
    ASSERT_TRUE(plat::create_directories(tmp / "two/ladder"));
    write_text(tmp / "two/ladder/duel.kxm", "m");
    const std::string folders[] = {tmp / "one/", tmp / "two/"};

    // The index picks the folder, here the second one. The leading "Maps" matches in any case and
    // is replaced by that folder, and backslashes become slashes.
    EXPECT_EQ(maps_folder_path_in(folders, 2, 1, "Maps\\ladder\\duel.kxm"), tmp / "two/ladder/duel.kxm");
    EXPECT_EQ(maps_folder_path_in(folders, 2, 0, "maps"), tmp / "one/");
    // Three refusals: index 2 is past the two folders, "mapsx" is not the whole word "maps", and a
    // path with ".." parts could leave the maps folder.
    EXPECT_FALSE(maps_folder_path_in(folders, 2, 2, "maps\\a.kxm"));
    EXPECT_FALSE(maps_folder_path_in(folders, 2, 0, "mapsx\\a.kxm"));
    EXPECT_FALSE(maps_folder_path_in(folders, 2, 0, "maps\\..\\..\\etc\\passwd"));

    // The first folder also has a ladder folder but no duel.kxm in it, so the search has to go on
    // to the second.
    EXPECT_EQ(find_maps_file_in(folders, 2, "maps/ladder/duel.kxm"), tmp / "two/ladder/duel.kxm");
    EXPECT_FALSE(find_maps_file_in(folders, 2, "maps\\ladder"));  // a folder is no map file
    EXPECT_FALSE(find_maps_file_in(folders, 2, "maps\\ladder\\missing.kxm"));

    std::string path = tmp / "two/ladder/duel.kxm";
    // The path is rewritten in place on success and left untouched on failure. Only the folder in
    // front is replaced, by "maps\", so the slash further in stays as it was.
    EXPECT_TRUE(make_maps_relative_path_in(folders, 2, path));
    EXPECT_EQ(path, "maps\\ladder/duel.kxm");
    std::string elsewhere = "/elsewhere/duel.kxm";
    EXPECT_FALSE(make_maps_relative_path_in(folders, 2, elsewhere));
    EXPECT_EQ(elsewhere, "/elsewhere/duel.kxm");
}

// The folders below read the launch record and its maps folders in port/base's records: the record the
// start-up set, its `--maps` folders in order, then the install's "Maps" folder the data layer set while
// there is room. Each case runs in a copy of its own, whose records are its own to set.
TEST_F(LaunchSetupTest, TheRecordsBelowHoldTheLaunchRecordThenItsMapsFoldersThenTheInstalls) {
    struct Case {
        int         given;    // `--maps` folders on the command line
        bool        install;  // the data layer found the install's maps folder
        int         count;    // the maps folders in use
        const char* last;     // the last of them, below the test's folder
    };
    // In the last case eight `--maps` folders already fill the list, so the install's folder finds
    // no room and the count stays at eight.
    const Case cases[] = {{0, false, 0, ""},
                          {2, false, 2, "m2/"},
                          {2, true, 3, "install/"},
                          {0, true, 1, "install/"},
                          {8, true, 8, "m8/"}};
    for (const Case& c : cases) {
        test_support::run_in_child([&] {
            std::string line = "vantrell --data " + tmp.path() + "data --race velkar";
            for (int i = 1; i <= c.given; ++i) {
                ASSERT_TRUE(plat::create_directories(tmp / ("m" + std::to_string(i))));
                line += " --maps " + tmp / ("m" + std::to_string(i) + "/");
            }
            ASSERT_TRUE(plat::create_directories(tmp / "install"));
            write_text(tmp / "install/only.kxm", "m");
            // `set_launch_options` keeps the address of the record, not a copy, as the pointer
            // check below shows. `setup` therefore has to live as long as anything reads the
            // launch options.
            const LaunchSetup setup = make_launch_setup(line, tmp.path());
            set_launch_options(setup.options);
            set_option_maps_folders(setup.options);
            // An empty text means that no install folder was found, and it adds no entry.
            set_install_maps_folder(c.install ? tmp / "install/" : std::string());
            EXPECT_EQ(&get_launch_options(), &setup.options);
            EXPECT_EQ(get_launch_options().race, "velkar");
            ASSERT_EQ(maps_folder_count(), c.count) << c.given << (c.install ? " and the install's" : "");
            if (c.count > 0) {
                EXPECT_EQ(maps_folders()[static_cast<size_t>(c.count - 1)], tmp / c.last);
                EXPECT_EQ(maps_folder_path(c.count - 1, "maps\\x.kxm"), tmp / c.last + "x.kxm");
            }
            // The install's folder is in use only if the count went past the folders given: 3 > 2
            // holds, 8 > 8 does not. Since only.kxm exists in that folder alone, finding it and
            // making its path relative both depend on this.
            const bool reached = c.install && c.count > c.given;
            EXPECT_EQ(find_maps_file("maps\\only.kxm"),
                      reached ? std::optional(tmp / "install/only.kxm") : std::nullopt);
            std::string path = tmp / "install/only.kxm";
            EXPECT_EQ(make_maps_relative_path(path), reached);
            EXPECT_EQ(path, reached ? "maps\\only.kxm" : tmp / "install/only.kxm");
        });
    }
}

}  // namespace

namespace {

// The options table is the parser's and the help's: each option it lists is taken by the parse, and each
// one a user may type is shown by --help.
TEST(LaunchOptionsTable, EveryOptionIsTakenByTheParseAndShownByTheHelp) {
    const std::string help = launch_options_help();
    for (const LaunchOptionSpec& entry : launch_option_table()) {
        const std::string name = entry.name;
        Parsed            p;
        // The kind tells which member pointer of the entry applies, `text` or `flag`, and which
        // way of writing the option to try.
        switch (entry.kind) {
            case LaunchOptionKind::kValued:
            case LaunchOptionKind::kSecondValue:
                p = parse("vantrell " + name + " some-value");
                EXPECT_EQ(p.options.*entry.text, "some-value") << name;
                break;
            case LaunchOptionKind::kFlag:
                p = parse("vantrell " + name);
                EXPECT_TRUE(p.options.*entry.flag) << name;
                break;
            case LaunchOptionKind::kFixed:
                // The "=" form is needed here, since an option of this kind written without it
                // gets its own default text instead of one the test chose.
                p = parse("vantrell " + name + "=x");
                EXPECT_EQ(p.options.*entry.text, "x") << name;
                break;
            case LaunchOptionKind::kMaps:
                p = parse("vantrell " + name + " /m");
                EXPECT_EQ(p.options.maps_count, 1) << name;
                break;
            case LaunchOptionKind::kTool:
                // A tool option fills more than one field, so only the shared checks below apply:
                // its words are taken and nothing counts as unknown.
                p = parse("vantrell " + name + " a");
                break;
        }
        EXPECT_EQ(p.options.unknown, "") << name;
        EXPECT_EQ(p.classic, "vantrell") << name;
        if (entry.group != LaunchOptionGroup::kHidden) {
            // A blank is expected after the name only when a plain value hint follows. With no
            // hint, or with an optional one that opens with "[", the name alone is looked for.
            EXPECT_NE(
                help.find("  " + name + (*entry.value_hint == '\0' || entry.value_hint[0] == '[' ? "" : " ")),
                std::string::npos)
                << name;
            EXPECT_NE(*entry.help, '\0') << name;
        }
    }
}

// Only the first unknown word is recorded: in "-x --y" it is "-x". Such words stay in the classic
// line too. A word without a leading dash is never unknown, and neither is one that an option took
// as its value.
TEST(LaunchOptionsTable, AWordThatLooksLikeAnOptionButIsNoneIsKeptAsUnknown) {
    struct Case {
        const char* line;
        const char* unknown;
        const char* classic;
    } cases[] = {
        {"vantrell --frobnicate --map x", "--frobnicate", "vantrell --frobnicate"},
        {"vantrell --bench=5", "--bench=5", "vantrell --bench=5"},
        {"vantrell nosound -x --y", "-x", "vantrell nosound -x --y"},
        {"vantrell --map -x", "", "vantrell"},  // a value, whatever it looks like
        {"vantrell nosound", "", "vantrell nosound"},
        {"vantrell -h", "", "vantrell"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.line);
        EXPECT_EQ(p.options.unknown, c.unknown) << c.line;
        EXPECT_EQ(p.classic, c.classic) << c.line;
    }
}

}  // namespace
