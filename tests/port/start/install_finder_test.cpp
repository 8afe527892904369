/*
 * Exercises how a start settles which kind of game data to use and where it lies: from launch
 * options, stored settings, a folder probe or the usual folders in a Wine prefix. The fixture
 * builds one Vividset storage and several classic installs with different files missing, and table
 * rows then name those folders with the expected answer. Settings are kept in a folder of the same
 * temporary tree, so stored choices can be read back by a second settings object. Cases that
 * change the environment either run in a child process or restore the variables afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/data/port_casc.h"
#include "port/start/port_install_finder.h"
#include "port/start/port_launch_options.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_install.h"

namespace {

// A folder tree with every kind of install the finder tells apart, made from scratch for each test.
class InstallFinder : public ::testing::Test {
protected:
    // Runs before each test body. googletest skips the body when a fatal failure is recorded here,
    // so a test does not go on with a half-built tree.
    void SetUp() override {
        std::string        error;
        fixture::CascBuild build;
        build.files      = {{"SD/rez/example.txt", {'x'}, {"enUS"}}};
        build.tags       = {{"enUS", 1}, {"deDE", 1}};
        // German is the installed language in these tags, though the one file above is tagged
        // enUS. The probe test expects "its text in German", so the wording there depends on this
        // string.
        build.build_tags = "Windows x86_64 EU? deDE text? deDE speech?";
        ASSERT_TRUE(fixture::write_casc_storage(tmp / "vivid", build, &error)) << error;
        // Folders below the storage root let tests pass a path inside the install: a probe of
        // vivid/x86_64 must come back as vivid, and vivid/x86_64/deep must still count as
        // Vividset.
        ASSERT_TRUE(plat::create_directories(tmp / "vivid/x86_64/deep"));
        // The two flags leave files out, in the order AshnDat.mpq, ridov_or.oza. So "one" is left
        // with MarrDat.mpq, "two" has AshnDat.mpq as well and "three" has all three, which is what
        // the probe's status texts list.
        classic(tmp / "one", true, true);
        classic(tmp / "two", false, true);
        classic(tmp / "three", false, false);
        ASSERT_TRUE(plat::create_directories(tmp / "nothing"));
        ASSERT_TRUE(plat::create_directories(tmp / "store"));
    }
    // A true flag leaves that file out. A failing ASSERT returns from this helper alone, not from
    // its caller; the failure is still recorded as fatal for the running test.
    void classic(const std::string& folder, bool skip_ashn, bool skip_ridov) {
        fixture::ClassicInstall install;
        install.skip_ashndat = skip_ashn;
        install.skip_ridov   = skip_ridov;
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(folder, install, &error)) << error;
    }
    // googletest makes a new fixture object for each test, so settings written to "store" or files
    // removed by one test do not reach the next.
    test_support::TempFolder tmp;
};

TEST_F(InstallFinder, CommandLineAsksForAKind) {
    struct Case {
        std::string install;
        std::string folder;
        InstallKind kind;
        std::string from_options;  // install_folder_from_options, "" for none
    };
    // The kind word is matched without regard to case, and a word that names neither kind, such as
    // "both", asks for nothing. The word goes before the folder: "vividset" with the classic
    // folder "one" still asks for Vividset. With no word, what the folder holds or lies inside
    // decides.
    const std::vector<Case> cases = {
        {"", "", kInstallNone, ""},
        {"MPQ", "", kInstallClassic, ""},
        {"Classic", "", kInstallClassic, ""},
        {"CINDERGATE", "", kInstallVividset, ""},
        {"vividset", "", kInstallVividset, ""},
        {"both", "", kInstallNone, ""},
        {"", tmp / "one", kInstallClassic, tmp / "one/"},
        {"", tmp / "three/", kInstallClassic, tmp / "three/"},
        {"mpq", tmp / "two", kInstallClassic, tmp / "two/"},
        {"", tmp / "vivid/x86_64/deep", kInstallVividset, ""},
        {"", tmp / "nothing", kInstallNone, ""},
        {"vividset", tmp / "one", kInstallVividset, ""},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        o.install        = c.install;
        o.install_folder = c.folder;
        EXPECT_EQ(install_kind_for_options(o), c.kind) << c.install << " " << c.folder;
        // A marker value: when no folder is given out, the call must return false and also leave
        // the caller's string as it was.
        std::string folder = "unchanged";
        // Only the rows that settle on classic with a folder get one back, ending in exactly one
        // slash: "one" becomes "one/" and "three/" stays as it is. A Vividset folder gives false
        // here, though its kind was recognised.
        EXPECT_EQ(install_folder_from_options_for(o, folder), !c.from_options.empty()) << c.folder;
        EXPECT_EQ(folder, c.from_options.empty() ? "unchanged" : c.from_options) << c.folder;
    }
}

TEST_F(InstallFinder, SettingsGiveTheKeptKindAndFolders) {
    struct Case {
        std::string data;
        std::string classic;
        std::string vividset;
        // The kind wanted for this start. It goes before the kept one: with "vividset" kept and
        // classic asked, "one/" is found, while with "mpq" kept and Vividset asked, no classic
        // install is given. With none asked, the kept kind decides.
        InstallKind asked;
        InstallKind kept;
        std::string classic_found;  // find_classic_install, "" for none
        std::string offer_classic;  // install_folder_setting(2) with the program folder "two"
    };
    const std::vector<Case> cases = {
        {"", "", "", kInstallNone, kInstallNone, "", tmp / "two/"},
        {"MPQ", tmp / "one", "", kInstallNone, kInstallClassic, tmp / "one/", tmp / "one"},
        {"mpq", tmp / "three/", "", kInstallNone, kInstallClassic, tmp / "three/", tmp / "three/"},
        {"VividSet", tmp / "one", tmp / "vivid", kInstallNone, kInstallVividset, "", tmp / "one"},
        {"vividset", tmp / "one", tmp / "vivid", kInstallClassic, kInstallVividset, tmp / "one/",
         tmp / "one"},
        {"mpq", tmp / "one", "", kInstallVividset, kInstallClassic, "", tmp / "one"},
        {"both", tmp / "nothing", "", kInstallNone, kInstallNone, "", tmp / "nothing"},
    };
    for (const Case& c : cases) {
        // The rows share one settings folder, so all three keys are written each time, blanks
        // included; a key left out would keep the previous row's value.
        PortSettings settings(tmp / "store");
        settings.set_text("vantrell", "data", c.data);
        settings.set_text("vantrell", "classic", c.classic);
        settings.set_text("vantrell", "vividset", c.vividset);
        EXPECT_EQ(saved_data_kind_in(settings), c.kept) << c.data;
        std::string folder;
        EXPECT_EQ(find_classic_install_in(settings, c.asked, folder), !c.classic_found.empty()) << c.classic;
        if (!c.classic_found.empty()) {
            EXPECT_EQ(folder, c.classic_found);
        }
        // The stored text is offered as it was typed, without an added slash and even when the
        // folder holds no install, as the "nothing" row shows. The program folder "two/" is
        // offered in the first row, where the setting is blank.
        EXPECT_EQ(install_folder_setting_in(settings, kInstallClassic, tmp / "two/"), c.offer_classic);
        if (!c.vividset.empty()) {
            EXPECT_EQ(install_folder_setting_in(settings, kInstallVividset, tmp / "two/"), c.vividset);
        }
    }
    // No settings are stored here and the program folder holds no game files either, so there is
    // nothing to offer and the answer is an empty string.
    PortSettings empty(tmp / "nothing");
    EXPECT_EQ(install_folder_setting_in(empty, kInstallClassic, tmp / "nothing/"), "");
}

// An empty path gives an empty status, not the message for missing files. A classic folder comes
// back as typed, slash or none, while a Vividset one is moved up to its storage root. A folder of
// the other kind is not accepted, but the status says which kind to put it under.
TEST_F(InstallFinder, ProbesWordWhatAFolderHolds) {
    struct Case {
        InstallKind kind;
        std::string folder;
        bool        found;
        std::string resolved;
        std::string status;
    };
    const std::string       missing = "Files not located. Are you sure you chose the correct folder?";
    const std::vector<Case> cases   = {
          {kInstallClassic, "", false, "", ""},
          {kInstallVividset, "", false, "", ""},
          {kInstallClassic, tmp / "one", true, tmp / "one", "Files located: MarrDat.mpq."},
          {kInstallClassic, tmp / "two", true, tmp / "two", "Files located: MarrDat.mpq, AshnDat.mpq."},
          {kInstallClassic, tmp / "three/", true, tmp / "three/",
           "Files located: MarrDat.mpq, AshnDat.mpq, ridov_or.oza."},
          {kInstallVividset, tmp / "vivid/x86_64", true, tmp / "vivid",
           "Files located: Dunmarrow: Vividset in " + tmp / "vivid" + ", its text in German."},
          {kInstallClassic, tmp / "vivid", false, "",
           missing + " This one is Dunmarrow: Vividset: put it under Dunmarrow: Vividset."},
          {kInstallVividset, tmp / "three", false, "",
           missing + " This one holds classic Dunmarrow's files: put it under Classic."},
          {kInstallVividset, tmp / "nothing", false, "", missing},
          {kInstallClassic, tmp / "no such folder", false, "", missing},
    };
    for (const Case& c : cases) {
        InstallProbe p = probe_install_folder(c.kind, c.folder);
        EXPECT_EQ(p.found, c.found) << c.folder;
        EXPECT_EQ(p.folder, c.resolved) << c.folder;
        EXPECT_EQ(p.status, c.status) << c.folder;
    }
}

// A folder the game cannot use whatever it holds is refused with its cause, not as a folder without files:
// one longer than the classic 259 characters (which classic buffers would cut into another folder's name),
// and one that cannot be listed.
TEST_F(InstallFinder, FoldersTooLongOrUnreadableAreRefusedWithTheirCause) {
    // The padding makes up what the temporary path lacks, so the whole comes to 300 characters,
    // past the limit of 259, however long that path is.
    const std::string long_folder = tmp.path() + std::string(300 - tmp.path().size(), 'd');
    ASSERT_TRUE(plat::create_directories(tmp / "loop"));
    // The two links point at each other, so following either one never ends and the system reports
    // too many levels of links. The first may be made before its target exists, since symlink does
    // not check the target.
    ASSERT_EQ(::symlink((tmp / "loop/a").c_str(), (tmp / "loop/b").c_str()), 0);
    ASSERT_EQ(::symlink((tmp / "loop/b").c_str(), (tmp / "loop/a").c_str()), 0);
    ASSERT_TRUE(plat::write_file_atomic(tmp / "plain.txt", std::string_view("x")));
    struct Case {
        std::string folder;
        std::string problem;
        std::string status;
    };
    const std::string       too_long = "Files not located: the folder's path is longer than 259 characters.";
    const std::string       unreadable = "Files not located: the folder cannot be read.";
    const std::vector<Case> cases      = {
             {long_folder, "its path is longer than 259 characters", too_long},
             {tmp / "loop/a", "it cannot be read (Too many levels of symbolic links)", unreadable},
             {tmp / "plain.txt", "it cannot be read (Not a directory)", unreadable},
             {tmp / "one", "", "Files located: MarrDat.mpq."},
             {tmp / "no such folder", "", "Files not located. Are you sure you chose the correct folder?"},
    };
    for (const Case& c : cases) {
        // The problem text carries the system's own reason in brackets, while the probe's status
        // says only that the folder cannot be read. A folder that does not exist has no problem
        // text: it is treated as one without files.
        EXPECT_EQ(install_folder_problem(c.folder), c.problem) << c.folder;
        const InstallProbe p = probe_install_folder(kInstallClassic, c.folder);
        EXPECT_EQ(p.status, c.status) << c.folder;
        // An empty problem is not enough to be found: "no such folder" has none either, so the row
        // for "one" is singled out.
        EXPECT_EQ(p.found, c.problem.empty() && c.folder == tmp / "one") << c.folder;
    }
    // A long folder that does hold the game's files is refused all the same, not cut to a shorter name.
    ASSERT_TRUE(plat::create_directories(long_folder));
    // With the file name added the path is 312 characters, which Linux itself accepts; the refusal
    // below therefore comes from the finder's own limit and not from the system.
    ASSERT_TRUE(plat::write_file_atomic(long_folder + "/MarrDat.mpq", std::string_view("x")));
    EXPECT_FALSE(probe_install_folder(kInstallClassic, long_folder).found);
    // Without the rights to list it (ignored for the superuser, who may list anything).
    if (::geteuid() != 0) {
        ASSERT_TRUE(plat::create_directories(tmp / "locked"));
        ::chmod((tmp / "locked").c_str(), 0);
        // An EXPECT and not an ASSERT, so that a mismatch still goes on to the line that gives the
        // folder its rights back.
        EXPECT_EQ(install_folder_problem(tmp / "locked"), "it cannot be read (Permission denied)");
        ::chmod((tmp / "locked").c_str(), 0700);
    }
}

// Sets HOME and WINEPREFIX for the life of the object and puts back what was there.
class FakeWinePrefixes {
public:
    // A null prefix means WINEPREFIX is unset for the object's life, which is different from
    // setting it to an empty text.
    FakeWinePrefixes(const std::string& home, const char* prefix) {
        for (const char* name : {"HOME", "WINEPREFIX"}) {
            // Both old values are read before either variable is changed.
            saved_.push_back(plat::get_env(name));
        }
        plat::set_env("HOME", home);
        if (prefix != nullptr) {
            plat::set_env("WINEPREFIX", prefix);
        } else {
            plat::unset_env("WINEPREFIX");
        }
    }
    ~FakeWinePrefixes() {
        const char* names[] = {"HOME", "WINEPREFIX"};
        for (size_t i = 0; i < 2; ++i) {
            // A variable that was not set before is unset again instead of being left behind
            // empty.
            if (saved_[i]) {
                plat::set_env(names[i], *saved_[i]);
            } else {
                plat::unset_env(names[i]);
            }
        }
    }

private:
    // Index 0 is HOME and index 1 is WINEPREFIX; the constructor's list and the destructor's array
    // must keep the same order, or the values would be put back under the wrong names.
    std::vector<std::optional<std::string>> saved_;
};

// On Linux the player's game sits in a Wine prefix: the usual folders are the ones under its drive C, in
// $WINEPREFIX first and then ~/.wine, and a folder typed with a drive letter is read inside the prefix.
TEST_F(InstallFinder, UsualFoldersAndDriveLettersLiveInTheWinePrefix) {
    const std::string home   = tmp / "home/";
    const std::string prefix = tmp / "prefix/";
    FakeWinePrefixes  fake(home, prefix.c_str());
    // None of these folders exists yet: the list names the places to look, in order, and does not
    // check them.
    EXPECT_EQ(usual_install_folders(),
              (std::vector<std::string>{prefix + "drive_c/Program Files (x86)/Dunmarrow",
                                        prefix + "drive_c/Program Files/Dunmarrow",
                                        home + ".wine/drive_c/Program Files (x86)/Dunmarrow",
                                        home + ".wine/drive_c/Program Files/Dunmarrow"}));
    // Null as long as no usual folder exists. Further down, merely creating an empty directory at
    // the first place makes it the answer, so no storage is looked for at this step.
    EXPECT_EQ(default_vividset_folder(), nullptr);
    PortSettings empty(tmp / "nothing");
    EXPECT_EQ(install_folder_setting_in(empty, kInstallClassic, tmp / "nothing/"), "");

    // A classic install in ~/.wine's "Program Files" and the edition in the prefix's "Program Files (x86)".
    classic(home + ".wine/drive_c/Program Files/Dunmarrow", false, false);
    // The install lies in the last of the four places, so the search has to go past the three
    // before it, which do not exist yet.
    EXPECT_EQ(install_folder_setting_in(empty, kInstallClassic, tmp / "nothing/"),
              home + ".wine/drive_c/Program Files/Dunmarrow");
    ASSERT_TRUE(plat::create_directories(prefix + "drive_c/Program Files (x86)/Dunmarrow"));
    ASSERT_NE(default_vividset_folder(), nullptr);
    EXPECT_EQ(std::string(default_vividset_folder()), prefix + "drive_c/Program Files (x86)/Dunmarrow");

    // Typed the Windows way: C: is the prefix's drive C.
    classic(prefix + "drive_c/Games/Dunmarrow", false, false);
    // The drive letter becomes the prefix's drive_c and the backslashes become slashes. The prefix
    // from WINEPREFIX is the one used, not the one under the home folder.
    const InstallProbe typed = probe_install_folder(kInstallClassic, "C:\\Games\\Dunmarrow");
    EXPECT_TRUE(typed.found) << typed.status;
    EXPECT_EQ(typed.folder, prefix + "drive_c/Games/Dunmarrow");
    // The same path under another letter must not fall back to drive C, where the install does
    // exist.
    EXPECT_FALSE(probe_install_folder(kInstallClassic, "D:\\Games\\Dunmarrow").found);
}

// The current kind stays when it works, and also when neither does. It changes only if the other
// one alone works: classic with just Vividset present becomes Vividset. With no current kind and
// nothing working, the result is Vividset.
TEST(InstallFinderRules, SettlingMovesOnlyWhenTheOtherKindWorks) {
    struct Case {
        InstallKind current;
        bool        vividset, classic;
        InstallKind settled;
    };
    const Case cases[] = {
        {kInstallVividset, true, true, kInstallVividset},   {kInstallVividset, false, true, kInstallClassic},
        {kInstallVividset, false, false, kInstallVividset}, {kInstallClassic, false, false, kInstallClassic},
        {kInstallClassic, true, false, kInstallVividset},   {kInstallClassic, true, true, kInstallClassic},
        {kInstallNone, false, true, kInstallClassic},       {kInstallNone, false, false, kInstallVividset},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settle_install_kind(c.current, c.vividset, c.classic), c.settled)
            << c.current << c.vividset << c.classic;
    }
}

TEST(InstallFinderRules, WindowStaysAwayForToolRunsAndChosenData) {
    struct Case {
        // Changes one field of otherwise default options, so a row that keeps the window away does
        // so for that one cause.
        std::function<void(LaunchOptions&)> option;
        const char*                         env;
        const char*                         value;
        bool                                shown;
    };
    const std::vector<Case> cases = {
        {[](LaunchOptions&) {}, nullptr, nullptr, true},
        {[](LaunchOptions& o) { o.replay = "a.rep"; }, nullptr, nullptr, false},
        {[](LaunchOptions& o) { o.map = "m"; }, nullptr, nullptr, false},
        {[](LaunchOptions& o) { o.bench = true; }, nullptr, nullptr, false},
        {[](LaunchOptions& o) { o.lan_tab = "1"; }, nullptr, nullptr, false},
        {[](LaunchOptions& o) { o.room = true; }, nullptr, nullptr, false},
        {[](LaunchOptions& o) { o.install = "mpq"; }, nullptr, nullptr, false},
        {[](LaunchOptions& o) { o.install_folder = "/x"; }, nullptr, nullptr, false},
        {[](LaunchOptions&) {}, "VANTRELL_WINDOW", "Background", false},
        {[](LaunchOptions&) {}, "VANTRELL_WINDOW", "hidden", false},
        {[](LaunchOptions&) {}, "VANTRELL_WINDOW", "shown", true},
        {[](LaunchOptions&) {}, "VANTRELL_GAME", "/games/dm", false},
        {[](LaunchOptions&) {}, "VANTRELL_GAME", "", true},
        {[](LaunchOptions&) {}, "VANTRELL_VIVIDSET", "/v", false},
        {[](LaunchOptions&) {}, "VANTRELL_DATA_SOURCE", "mpq", false},
    };
    // The environment belongs to the whole process, so the changes are made in a child and the
    // other tests keep theirs. The four variables are cleared first, since one inherited from the
    // shell could decide the rows that set none.
    test_support::run_in_child([&] {
        for (const char* name :
             {"VANTRELL_WINDOW", "VANTRELL_GAME", "VANTRELL_VIVIDSET", "VANTRELL_DATA_SOURCE"}) {
            plat::unset_env(name);
        }
        for (const Case& c : cases) {
            LaunchOptions o;
            c.option(o);
            if (c.env) {
                plat::set_env(c.env, c.value);
            }
            EXPECT_EQ(window_may_be_shown_for(o), c.shown)
                << (c.env ? c.env : "") << " " << (c.value ? c.value : "");
            // Without this a value would carry over: a VANTRELL_VIVIDSET still set from its row
            // would keep the window away in the VANTRELL_DATA_SOURCE row too, which would then
            // pass without testing its own variable.
            if (c.env) {
                plat::unset_env(c.env);
            }
        }
    });
}

TEST_F(InstallFinder, ChoosingTheClassicKindKeepsBothRows) {
    PortSettings settings(tmp / "store");
    std::string  error;
    // Probed one level below the root on purpose: the setting checked further down must be the
    // resolved root "vivid", not the folder given here.
    InstallProbe vivid   = probe_install_folder(kInstallVividset, tmp / "vivid/x86_64");
    InstallProbe classic = probe_install_folder(kInstallClassic, tmp / "two");
    ASSERT_TRUE(open_chosen_installs_in(settings, kInstallClassic, vivid, classic, error));
    PortSettings again(tmp / "store");  // read back from the file
    std::string  text;
    EXPECT_TRUE(again.get_text("vantrell", "data", text));
    EXPECT_EQ(text, "mpq");
    EXPECT_TRUE(again.get_text("vantrell", "classic", text));
    EXPECT_EQ(text, tmp / "two");
    EXPECT_TRUE(again.get_text("vantrell", "vividset", text));
    EXPECT_EQ(text, tmp / "vivid");

    // Kind 0 stores only the found row; an unfound row leaves its key alone.
    PortSettings none(tmp / "nothing");
    // A default probe stands for a row where nothing was found. With no kind chosen, the data key
    // must stay missing too, so that a later start does not take it for a choice.
    ASSERT_TRUE(open_chosen_installs_in(none, kInstallNone, InstallProbe{}, classic, error));
    EXPECT_EQ(none.value_kind("vantrell", "data"), kSettingMissing);
    EXPECT_EQ(none.value_kind("vantrell", "vividset"), kSettingMissing);

    save_install_choice_in(none, kInstallNone, "/x");
    EXPECT_EQ(none.value_kind("vantrell", "data"), kSettingMissing);
    // A null folder stores the kind alone and leaves the folder key missing.
    save_install_choice_in(none, kInstallVividset, nullptr);
    EXPECT_EQ(saved_data_kind_in(none), kInstallVividset);
    EXPECT_EQ(none.value_kind("vantrell", "vividset"), kSettingMissing);
}

TEST_F(InstallFinder, ChoosingTheVividsetKindOpensTheStorage) {
    // Opening the storage and setting the variable both act on the process, so a child keeps them
    // away from the tests that follow.
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "vivid");
        PortSettings settings(tmp / "store");
        std::string  error;
        InstallProbe vivid   = probe_install_folder(kInstallVividset, tmp / "vivid");
        InstallProbe classic = probe_install_folder(kInstallClassic, tmp / "one");
        EXPECT_TRUE(open_chosen_installs_in(settings, kInstallVividset, vivid, classic, error)) << error;
        EXPECT_TRUE(casc_available());
        EXPECT_EQ(saved_data_kind_in(settings), kInstallVividset);
    });
}

TEST_F(InstallFinder, AStorageThatDoesNotOpenLeavesTheChoiceStored) {
    test_support::run_in_child([&] {
        // The storage's index is gone: its root is still recognised, but it cannot be opened.
        for (const plat::DirEntry& e : plat::list_directory(tmp / "vivid/Data/data")) {
            std::remove((tmp / ("vivid/Data/data/" + e.name)).c_str());
        }
        plat::set_env("VANTRELL_VIVIDSET", tmp / "vivid");
        PortSettings settings(tmp / "store");
        std::string  error;
        InstallProbe vivid   = probe_install_folder(kInstallVividset, tmp / "vivid");
        InstallProbe classic = probe_install_folder(kInstallClassic, tmp / "one");
        // The case needs a folder that is still recognised; otherwise the refusal below could come
        // from the probe and say nothing about opening.
        ASSERT_TRUE(vivid.found);
        EXPECT_FALSE(open_chosen_installs_in(settings, kInstallVividset, vivid, classic, error));
        EXPECT_EQ(error,
                  "Files located, but Vantrell could not open them. Let the Cindergate app finish installing "
                  "or updating Dunmarrow, then try again.");
        // The failed opening does not undo the choice: the kind and the classic row's folder are
        // both stored, although the call returned false.
        std::string text;
        EXPECT_TRUE(settings.get_text("vantrell", "data", text));
        EXPECT_EQ(text, "vividset");
        EXPECT_TRUE(settings.get_text("vantrell", "classic", text));
        EXPECT_EQ(text, tmp / "one");
    });
}

}  // namespace
