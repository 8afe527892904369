/*
 * Reads game files out of a small edition install, built in a temporary folder, through three
 * layers: the storage under its own names, the mapping from classic names, and the file layer that
 * searches the storage beside classic archives. The fixture writes the install in the parent; the
 * test then sets the environment and does its reading in a child process, so that what one run has
 * opened or chosen does not reach the next. The environment has to be set before the first call
 * that reads it. Tests that need just names or folders call the functions directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/data/port_casc.h"
#include "port/data/port_data_links.h"
#include "port/data/port_datasource.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The bytes have no closing zero, so the sizes read back equal the number of letters.
std::vector<uint8_t> text(const std::string& t) {
    return std::vector<uint8_t>(t.begin(), t.end());
}

// An edition install with a file of each kind the mapping reaches, in English and German.
fixture::CascBuild edition_build() {
    fixture::CascBuild b;
    b.tags       = {{"enUS", 1}, {"deDE", 1}, {"Windows", 2}};
    // The word before "text?" is the language of the texts and the word before "speech?" that of
    // the voices. They differ here, so a mix-up of the two shows.
    b.build_tags = "Windows x86_64 EU? deDE text? frFR speech?";
    // The contents serve as labels: files that could be confused hold different words, so the text
    // read back tells which one answered. The list also has files that must be refused and names
    // stored with odd slashes or capitals.
    b.files      = {
             {"unit/cmdicons/cmdicons.grp", text("edition icons"), {"Windows"}},
             {"game/vicon.pcx", text("vicon"), {}},
             {"game/consoles/aurelic/cmdbtns.grp", text("aurelic buttons"), {}},
             {"game/consoles/velkar/cmdbtns.grp", text("velkar buttons"), {}},
             {"game/consoles/skor/cmdbtns.grp", text("skor buttons"), {}},
             {"game/consoles/aurelic/dlg.grp", text("aurelic frame"), {}},
             {"game/consoles/skor/dlg.grp", text("skor frame"), {}},
             {"SD/TileSet/platform.spk", text("stars"), {}},
             {"dlgs/tile.grp", text("edition tile"), {}},
             {"video/intro.webm", text("edition video"), {}},
             {"game/consoles/velkar/dlg.grp", text("velkar frame"), {"Windows"}},
             {"cursor/arrow.grp", text("edition arrow"), {"Windows"}},
             {"SD/rez/example.txt", text("english example"), {"enUS"}},
             {"locales/deDE/Assets/SD/rez/only_german.txt", text("nur deutsch"), {"deDE"}},
             {"locales/deDE/Assets/rez/stat_txt.json", text("{}"), {"deDE"}},
             {"SD/tileset/jungle.vx4ex", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {"Windows"}},
             {"SD/font/font8.fnt", text("edition font"), {"Windows"}},
             {"sound/misc/click.wav", text("never read"), {"enUS"}},
             {"locales/deDE/Assets/sound/x.wav", text("never read either"), {"deDE"}},
             {"game\\consoles\\velkar\\dlg.dds", text("refused picture"), {"Windows"}},
             {"HD2/anim/main_000.anim", text("refused animation"), {"Windows"}},
             {"SD/mainSD.anim", text("served animation"), {"Windows"}},
             {"mixed/Path\\Stored.txt", text("stored with mixed slashes"), {}},
             {"SD/glue/error/glueok.pcx", text("edition's error picture"), {"Windows"}},
    };
    return b;
}

std::string read_storage(const char* name) {
    uint64_t size   = 0;
    void*    buffer = casc_load_file(name, &size);
    if (buffer == nullptr) {
        return "<none>";
    }
    // Copied by size, since the content may hold zero bytes, and before the buffer is given back.
    // The caller owns the buffer and frees it with casc_free.
    std::string out(static_cast<const char*>(buffer), size);
    casc_free(buffer);
    return out;
}

// The same for a classic name that goes through the mapping. The size is 32 bits wide here, but
// the buffer is released by the same casc_free.
std::string read_mapped(const char* name) {
    uint32_t size   = 0;
    void*    buffer = load_mapped_file(name, &size);
    if (buffer == nullptr) {
        return "<none>";
    }
    std::string out(static_cast<const char*>(buffer), size);
    casc_free(buffer);
    return out;
}

// SetUp writes a new storage for each test, so a test may damage its copy. The game folder starts
// empty and gets classic archives just when use_install is asked for them.
class VividsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_casc_storage(tmp / "edition", edition_build(), &error)) << error;
        ASSERT_TRUE(plat::create_directories(tmp / "game"));
    }
    // The environment a child sees: the storage and a game folder, without the parent's own settings.
    void use_install(bool with_classic_archives) {
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        plat::set_env("VANTRELL_GAME", tmp / "game");
        // These are cleared so that values set in the parent's shell do not leak in. A test that
        // wants one of them has to set it after use_install.
        plat::unset_env("VANTRELL_DATA_SOURCE");
        plat::unset_env("VANTRELL_TEST_TEXT_LOCALE");
        plat::unset_env("VANTRELL_VIVIDSET_DUMP");
        if (with_classic_archives) {
            std::string error;
            // A failed ASSERT leaves this helper alone; the body that called it goes on.
            ASSERT_TRUE(fixture::write_classic_install(tmp / "game", fixture::demo_install(), &error))
                << error;
        }
    }
    test_support::TempFolder tmp;
};

TEST_F(VividsetTest, StorageServesWholeFilesAndKeepsRefusedNamesOut) {
    test_support::run_in_child([&] {
        use_install(false);
        ASSERT_TRUE(casc_available());
        EXPECT_EQ(casc_install_folder(), tmp / "edition");
        EXPECT_EQ(casc_install_text_locale(), "deDE");
        EXPECT_EQ(casc_speech_locale(), "frFR");
        // Names match without regard to case or to the kind of slash, in the name asked for as
        // well as in the stored one.
        EXPECT_EQ(read_storage("SD\\rez\\example.txt"), "english example");
        EXPECT_EQ(read_storage("sd/REZ/EXAMPLE.TXT"), "english example");
        EXPECT_EQ(read_storage("mixed\\Path/Stored.txt"), "stored with mixed slashes");
        EXPECT_EQ(read_storage("game\\consoles\\velkar\\dlg.grp"), "velkar frame");
        EXPECT_EQ(read_storage("SD/mainSD.anim"), "served animation");
        for (const char* refused : {"sound\\misc\\click.wav", "locales\\deDE\\Assets\\sound\\x.wav",
                                    "game\\consoles\\velkar\\dlg.dds", "HD2/anim/main_000.anim"}) {
            EXPECT_EQ(read_storage(refused), "<none>") << refused;
        }
        EXPECT_EQ(read_storage("SD\\rez\\nosuch.txt"), "<none>");
        // The answer is 1 for the folder of the install in use and 2 for a different folder; with
        // no storage open it is 0, as a later test checks.
        EXPECT_EQ(casc_check_folder((tmp / "edition").c_str()), 1);
        EXPECT_EQ(casc_check_folder("/elsewhere"), 2);
    });
}

TEST_F(VividsetTest, TestLocaleLeavesOtherLanguagesOut) {
    test_support::run_in_child([&] {
        use_install(false);
        // Set after use_install, which clears it, and before the first call to the storage.
        plat::set_env("VANTRELL_TEST_TEXT_LOCALE", "deDE");
        ASSERT_TRUE(casc_available());
        EXPECT_EQ(casc_install_text_locale(), "deDE");
        // The test locale also replaces the speech language, which would be frFR by the install's
        // own tags.
        EXPECT_EQ(casc_speech_locale(), "deDE");
        // English-tagged files are absent; German and untagged ones stay.
        EXPECT_TRUE(casc_test_lacks_file("SD/REZ/example.txt"));
        EXPECT_EQ(read_storage("SD\\rez\\example.txt"), "<none>");
        EXPECT_FALSE(casc_test_lacks_file("locales\\deDE\\Assets\\SD\\rez\\only_german.txt"));
        EXPECT_EQ(read_storage("locales\\deDE\\Assets\\SD\\rez\\only_german.txt"), "nur deutsch");
        // This file is tagged for Windows but for no language, so the filter leaves it in.
        EXPECT_EQ(read_storage("game\\consoles\\velkar\\dlg.grp"), "velkar frame");
    });
}

TEST_F(VividsetTest, TestLocaleFilesComeFromDiskInsideTheirFolder) {
    ASSERT_TRUE(plat::create_directories(tmp / "texts/locales/deDE/Assets/rez"));
    // The storage holds "{}" under the same name, so the "[1]" read back proves that the disk copy
    // wins.
    ASSERT_TRUE(plat::write_file_atomic(tmp / "texts/locales/deDE/Assets/rez/stat_txt.json",
                                        std::string_view("[1]")));
    // Lies one level above the "texts" folder, exactly where "locales\\..\\..\\secret.txt" would
    // lead if the dots were followed.
    ASSERT_TRUE(plat::write_file_atomic(tmp / "secret.txt", std::string_view("outside")));
    test_support::run_in_child([&] {
        use_install(false);
        plat::set_env("VANTRELL_TEST_LOCALE_FILES", tmp / "texts");
        EXPECT_EQ(read_storage("locales\\deDE\\Assets\\rez\\stat_txt.json"), "[1]");
        // The capitals differ from those on disk, so the file has to be found without regard to
        // case.
        EXPECT_EQ(read_storage("LOCALES/deDE/Assets/rez/STAT_TXT.json"), "[1]");
        EXPECT_EQ(read_storage("locales\\..\\..\\secret.txt"), "<none>");
        // Names outside "locales" still come from the storage.
        EXPECT_EQ(read_storage("SD\\rez\\example.txt"), "english example");
    });
}

TEST_F(VividsetTest, MissingOrBrokenStorageStaysClosed) {
    test_support::run_in_child([&] {
        use_install(false);
        // A folder that does not exist: reads answer nothing and the text language falls back to
        // enUS.
        plat::set_env("VANTRELL_VIVIDSET", tmp / "nowhere");
        EXPECT_FALSE(casc_available());
        EXPECT_EQ(read_storage("SD\\rez\\example.txt"), "<none>");
        EXPECT_EQ(casc_install_text_locale(), "enUS");
        EXPECT_EQ(casc_check_folder("/x"), 0);
    });
    // A second child, so that the failed opening above has no part in this one.
    test_support::run_in_child([&] {
        use_install(false);
        // An index cut in the middle: the storage must not open, and nothing crashes.
        for (const plat::DirEntry& e : plat::list_directory(tmp / "edition/Data/data")) {
            // Index files in this storage have names of 14 characters, ten digits and ".idx". The
            // size test picks those that a cut to 40 bytes really shortens.
            if (e.name.size() == 14 && e.size > 48) {
                ASSERT_EQ(::truncate((tmp / ("edition/Data/data/" + e.name)).c_str(), 40), 0);
            }
        }
        EXPECT_FALSE(casc_available());
        // The install folder is still reported, although its storage did not open.
        EXPECT_EQ(casc_install_folder(), tmp / "edition");
    });
}

TEST_F(VividsetTest, FileLogWritesEachNameOnce) {
    test_support::TestDataFolder data;
    // The run's id makes the name new, so a line left by another run cannot be taken for this one.
    const std::string            unique = "SD\\rez\\log_probe_" + test_support::run_id() + ".txt";
    test_support::run_in_child([&] {
        use_install(false);
        plat::set_env("VANTRELL_FILE_LOG", "1");
        // Asked for twice on purpose: the second read must not add a second line.
        read_storage(unique.c_str());
        read_storage(unique.c_str());
        read_storage("SD\\rez\\example.txt");
    });
    std::vector<uint8_t> log;
    // The child has finished by now, so the parent reads the complete log.
    ASSERT_TRUE(plat::read_file(data_links::data_file_path("vantrell_casc.log"), log));
    const std::string all(log.begin(), log.end());
    // A line is the name as it was asked for, a tab and the outcome.
    const std::string line = unique + "\tmissing\n";
    const size_t      at   = all.find(line);
    ASSERT_NE(at, std::string::npos);
    // Searching on from one past the first match finds a repeat if there is one.
    EXPECT_EQ(all.find(line, at + 1), std::string::npos);
}

// Checked in a data folder made empty for the test, where the log's absence means it was never written.
TEST_F(VividsetTest, FileLogIsOffUnlessAsked) {
    test_support::TestDataFolder data;
    test_support::run_in_child([&] {
        use_install(false);
        // A set variable is not enough to turn the log on: "0" means off. One name that exists and
        // one that does not are read, so neither outcome may create the file.
        plat::set_env("VANTRELL_FILE_LOG", "0");
        read_storage("SD\\rez\\example.txt");
        read_storage("SD\\rez\\not_there.txt");
    });
    EXPECT_FALSE(plat::file_exists(data / "vantrell_casc.log"));
}

TEST(VividsetNames, RefusedNames) {
    struct Case {
        const char* name;
        bool        refused;
    };
    // The decision rests on the name alone. A "sound" folder directly under a locale's Assets is
    // refused, but not one below its SD folder. ".dds" is refused in the middle of a name as well
    // as at its end, and a .webm under "smk" is refused where the .smk is let through.
    const Case cases[] = {
        {"locales\\deDE\\Assets\\sound\\x.wav", true},
        {"locales\\deDE\\Assets\\SD\\sound\\x.wav", false},
        {"HD2/anim/main_000.anim", true},
        {"SD/mainSD.anim", false},
        {"game\\consoles\\velkar\\dlg.grp", false},
        {"game\\consoles\\velkar\\dlg.dds", true},
        {"smk\\intro.webm", true},
        {"smk\\intro.smk", false},
        {"unit\\x.dds.grp", true},
        {"tileset\\x.dds.vr4", true},
        {"Cartoon\\a.txt", true},
        {"effect/b", true},
        {"parallax\\star.spk", true},
        {"portrait\\p.smk", true},
        {"unit\\mask.tmsk", true},
        {"rez\\stat_txt.json", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(casc_refuses_file(c.name), c.refused) << c.name;
    }
}

TEST(VividsetNames, LocaleOfAnInstallFolder) {
    struct Case {
        const char* what;
        const char* build_info;
        const char* want;
    };
    // The first line of the text names the columns, parted by bars. The language is the four
    // letters before " text?" in the tags of an active line. Where none is found the answer is
    // enUS, and without an Active column the lines count as active. The last case also has Windows
    // line ends.
    const Case cases[] = {
        {"the active line's text tag",
         "Active!DEC:1|Tags!STRING:0\n1|Windows deDE? deDE text? esES speech?\n", "deDE"},
        {"only build inactive", "Active!DEC:1|Tags!STRING:0\n0|Windows frFR text?\n", "enUS"},
        {"a line starting with the marker is passed over",
         "Active!DEC:1|Tags!STRING:0\n1| text? x\n1|Windows:itIT text?\n", "itIT"},
        {"a token of another length ends the search",
         "Active!DEC:1|Tags!STRING:0\n1|Windows deD text?\n1|koKR text?\n", "enUS"},
        {"no tags column", "Active!DEC:1|Branch!STRING:0\n1|frFR text?\n", "enUS"},
        {"no active column", "Tags!STRING:0\r\nx plPL text?\r\n", "plPL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempFolder tmp;
        ASSERT_TRUE(plat::write_file_atomic(tmp / ".build.info", std::string_view(c.build_info)));
        char out[16];
        casc_folder_text_locale(tmp.path().c_str(), out, sizeof(out));
        // The comparison also needs the closing zero, which must be written within the 16 bytes
        // passed.
        EXPECT_STREQ(out, c.want);
    }
    EXPECT_EQ(casc_locale_name("zhTW"), "Chinese (traditional)");
    // A code without a known name is handed back unchanged.
    EXPECT_EQ(casc_locale_name("xxYY"), "xxYY");
}

TEST(VividsetNames, InstallRootIsFoundFromAFolderInside) {
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::create_directories(tmp / "install/x/y"));
    // The wanted root is told by what its .build.info says, here the path in the "CDN Path"
    // column, not by the file being there.
    ASSERT_TRUE(plat::write_file_atomic(tmp / "install/.build.info",
                                        std::string_view("CDN Path!STRING:0\ntpr/kx1\n")));
    // This file is nearer to the starting folder but belongs to something else, so the walk
    // upwards has to pass it and go on to "install".
    ASSERT_TRUE(
        plat::write_file_atomic(tmp / "install/x/.build.info", std::string_view("another product\n")));
    char out[260];
    // The two slashes at the end must not upset the walk, and the root comes back without one.
    ASSERT_EQ(find_casc_root((tmp / "install/x/y//").c_str(), out, sizeof(out)), 1);
    EXPECT_EQ(std::string(out), tmp / "install");
    EXPECT_EQ(find_casc_root((tmp / "elsewhere").c_str(), out, sizeof(out)), 0);
}

// --- the data source and the mapping of classic names ------------------------------------------------

TEST_F(VividsetTest, DataSourceOverClassicVividsetAndBoth) {
    struct Case {
        const char* what;
        bool        classic_archives;
        bool        storage;
        const char* choice;  // VANTRELL_DATA_SOURCE, or none
        DataSource  want;
    };
    // The choice is read without regard to case. Asking for the edition or for both falls back on
    // the classic data when no storage opens, while asking for MPQ gives the classic source even
    // with no archives in the game folder.
    const Case cases[] = {
        {"classic install only, automatic", true, false, nullptr, kDataClassic},
        {"Vividset only, automatic", false, true, nullptr, kDataVividset},
        {"both installs, automatic prefers the classic one", true, true, nullptr, kDataClassic},
        {"both installs, asked for both", true, true, "both", kDataBoth},
        {"asked for MPQ in upper case", false, true, "MPQ", kDataClassic},
        {"asked for vividset", true, true, "Vividset", kDataVividset},
        {"asked for vividset without a storage", true, false, "vividset", kDataClassic},
        {"asked for both without a storage", true, false, "both", kDataClassic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game folder for each case, since archives written for one would change the
        // automatic choice of the next.
        test_support::TempFolder game;
        // The source is settled once in a process, so each case needs a child of its own.
        test_support::run_in_child([&] {
            use_install(false);
            plat::set_env("VANTRELL_GAME", game.path());
            if (c.classic_archives) {
                ASSERT_TRUE(fixture::write_classic_install(game.path(), fixture::demo_install(), nullptr));
            }
            if (!c.storage) {
                plat::set_env("VANTRELL_VIVIDSET", tmp / "nowhere");
            }
            // A null choice leaves the variable unset, as use_install made it, and so tests the
            // automatic choice.
            if (c.choice) {
                plat::set_env("VANTRELL_DATA_SOURCE", c.choice);
            }
            EXPECT_EQ(get_data_source(), c.want);
            EXPECT_EQ(get_data_source(), c.want);  // kept for the run
        });
    }
}

TEST_F(VividsetTest, ClassicNamesMapOntoTheEditionsFiles) {
    test_support::run_in_child([&] {
        use_install(false);
        // Set before the first read, because the end of this test looks for the copies that the
        // reads leave there.
        plat::set_env("VANTRELL_VIVIDSET_DUMP", tmp.path());
        ASSERT_EQ(get_data_source(), kDataVividset);
        // Classic names on the left, and on the right the content of the edition file that has to
        // answer. The three button files and the three frames each hold their own word, so an
        // alias that leads to the wrong one fails.
        const std::pair<const char*, const char*> aliases[] = {
            {"unit\\cmdbtns\\cmdicons.grp", "edition icons"},
            {"UNIT/CMDBTNS/CMDICONS.GRP", "edition icons"},
            {"unit\\cmdbtns\\vicon.pcx", "vicon"},
            {"unit\\cmdbtns\\acmdbtns.grp", "aurelic buttons"},
            {"unit\\cmdbtns\\vcmdbtns.grp", "velkar buttons"},
            {"unit\\cmdbtns\\scmdbtns.grp", "skor buttons"},
            {"dlgs\\aurelic.grp", "aurelic frame"},
            {"dlgs\\velkar.grp", "velkar frame"},
            {"dlgs\\skor.grp", "skor frame"},
            {"parallax\\star.spk", "stars"},
            {"glue\\PalNl\\Dlg.grp", "velkar frame"},
            {"glue\\PalNl\\tile.grp", "edition tile"},
        };
        for (const auto& [classic, want] : aliases) {
            EXPECT_EQ(read_mapped(classic), want) << classic;
        }
        // A glue palette folder's frame falls back on the edition's file when no remapper answers.
        EXPECT_EQ(read_mapped("glue\\PalMm\\arrow.grp"), "edition arrow");
        EXPECT_EQ(read_mapped("glue\\PalMmm\\arrow.grp"), "<none>");  // not a palette folder's frame
        // The build has no such file; the mapping supplies this text itself.
        EXPECT_EQ(read_mapped("rez\\DataVersion.txt"), "0x11\r\n");
        // Found under the edition's SD folder, though the classic name has no such prefix.
        EXPECT_EQ(read_mapped("rez\\example.txt"), "english example");
        // The install's text locale is the second language of the search.
        EXPECT_EQ(read_mapped("rez\\only_german.txt"), "nur deutsch");
        // The edition's entries are four bytes wide and the classic ones two, so the low two bytes
        // of each are kept: 1 2 3 4 gives 1 2, and 5 6 7 8 gives 5 6. The last two bytes, 9 and
        // 10, make no whole entry and are dropped.
        EXPECT_EQ(read_mapped("tileset\\jungle.vx4"), std::string("\x01\x02\x05\x06", 4));
        EXPECT_EQ(read_mapped("tileset\\badlands.vx4"), "<none>");
        EXPECT_EQ(read_mapped("font\\font8.fnt"), "edition font");
        // The file is in the storage, but its folder is refused, and going through the mapping
        // does not change that.
        EXPECT_EQ(read_mapped("sound\\misc\\click.wav"), "<none>");
        // Videos: the HD2 folder is never served, so both window sizes end at the plain name.
        uint32_t size  = 0;
        void*    video = load_hd_video_file("video\\intro.webm", 480, &size);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(std::string(static_cast<char*>(video), size), "edition video");
        // Each loaded video is a buffer of its own, so the first is freed before the pointer is
        // used again.
        casc_free(video);
        video = load_hd_video_file("video\\intro.webm", 1080, &size);
        EXPECT_NE(video, nullptr);
        casc_free(video);
        EXPECT_EQ(load_hd_video_file("video\\none.webm", 1080, &size), nullptr);
        // A built-in template stands in for one the storage lacks.
        EXPECT_EQ(read_mapped("Templates\\Melee(1).got").size(), 97u);
        // What was read is also in the dump folder, its separators flattened.
        std::vector<uint8_t> dumped;
        ASSERT_TRUE(plat::read_file(tmp / "rez#DataVersion.txt", dumped));
        EXPECT_EQ(std::string(dumped.begin(), dumped.end()), "0x11\r\n");
        // The dump goes by the classic name that was asked for, not by the storage's
        // "unit/cmdicons/cmdicons.grp".
        EXPECT_TRUE(plat::file_exists(tmp / "unit#cmdbtns#cmdicons.grp"));
    });
}

TEST_F(VividsetTest, WithBothSourcesFontsComeFromTheClassicArchives) {
    test_support::run_in_child([&] {
        use_install(true);
        plat::set_env("VANTRELL_DATA_SOURCE", "both");
        ASSERT_EQ(get_data_source(), kDataBoth);
        // The storage does hold this font. The mapping declines it when both sources are in use,
        // which leaves the name to the classic archives, while the icons below still come from the
        // edition.
        EXPECT_EQ(read_mapped("font\\font8.fnt"), "<none>");
        EXPECT_EQ(read_mapped("unit\\cmdbtns\\cmdicons.grp"), "edition icons");
        // The glue-frame aliases belong to the edition-only run.
        EXPECT_EQ(read_mapped("glue\\PalMm\\arrow.grp"), "<none>");
    });
}

TEST_F(VividsetTest, FileLayerSearchesTheStorageAsOneArchive) {
    test_support::run_in_child([&] {
        use_install(true);
        plat::set_env("VANTRELL_DATA_SOURCE", "both");
        ASSERT_EQ(get_data_source(), kDataBoth);
        KovelArchive* storage = nullptr;
        KovelArchive* marr    = nullptr;
        // The storage is opened under a reserved name like one more archive. Its 8000 stands above
        // the 2000 of the classic archive, so it is asked first.
        ASSERT_EQ(kovel_archive_open(kVividsetArchiveName, 8000, 0, &storage), 1);
        ASSERT_EQ(kovel_archive_open((tmp / "game/MarrDat.mpq").c_str(), 2000, 0, &marr), 1);
        KovelFile* file = nullptr;
        ASSERT_EQ(kovel_file_open("rez\\DataVersion.txt", &file), 1);
        char     bytes[8] = {};
        uint32_t read     = 0;
        // "0x11" and the line end make six bytes.
        EXPECT_EQ(kovel_file_size(file, nullptr), 6u);
        EXPECT_EQ(kovel_file_read(file, bytes, 6, &read, nullptr), 1);
        EXPECT_EQ(std::string(bytes, read), "0x11\r\n");
        kovel_file_close(file);
        // A storage file read in parts: at the position, then at a request's offset.
        ASSERT_EQ(kovel_file_open("rez\\example.txt", &file), 1);
        char part[16] = {};
        // The two reads take 7 and 8 bytes, together the 15 of "english example", and leave the
        // position at the end of the file.
        EXPECT_EQ(kovel_file_read(file, part, 7, &read, nullptr), 1);
        EXPECT_EQ(std::string(part, read), "english");
        EXPECT_EQ(kovel_file_read(file, part, 8, &read, nullptr), 1);
        EXPECT_EQ(std::string(part, read), " example");
        // Four bytes from offset 3 of "english example" are "lish".
        KovelReadRequest at_offset{3, nullptr};
        EXPECT_EQ(kovel_file_read(file, part, 4, &read, &at_offset), 1);
        EXPECT_EQ(std::string(part, read), "lish");
        // Nothing is left to read, so the read at an offset did not move the file's own position:
        // from 3 + 4 = 7 there would still have been a byte to give. The end of the file is
        // reported as 0 with no bytes read.
        EXPECT_EQ(kovel_file_read(file, part, 1, &read, nullptr), 0);
        EXPECT_EQ(read, 0u);
        kovel_file_close(file);
        // Names the storage does not answer come from the classic archive behind it.
        void*    block = nullptr;
        uint32_t size  = 0;
        // Loads the whole file in one call; the block belongs to the caller until
        // kovel_file_unload.
        ASSERT_EQ(kovel_file_load("fixture\\archive.txt", &block, &size, 0, nullptr), 1);
        EXPECT_EQ(std::string(static_cast<char*>(block), size), "MarrDat\n");
        kovel_file_unload(block);
        // A file held in memory cannot become a system handle.
        void* handle = nullptr;
        EXPECT_EQ(kovel_file_open_ex(nullptr, "rez\\DataVersion.txt", KOVEL_OPEN_SYSTEM_HANDLE, &handle), 0);
        // The reason for a refused open is left in the last error, so it is read before another
        // call can change it.
        EXPECT_EQ(data_links::last_error(), data_links::kErrorFileInvalid);
        // The archives are closed after the files opened from them.
        kovel_archive_close(marr);
        kovel_archive_close(storage);
    });
}

TEST_F(VividsetTest, LanguageLibraryOfTheInstall) {
    test_support::run_in_child([&] {
        use_install(false);
        ASSERT_TRUE(plat::create_directories(tmp / "edition/locales/deDE"));
        ASSERT_TRUE(
            plat::write_file_atomic(tmp / "edition/locales/deDE/Local.dll", std::string_view("library")));
        // The buffer is both input and output: it starts empty, so the first call looks for the
        // library, and that call's result is what the second one finds in it.
        char path[260] = {};
        // The folder searched is that of the install's text language, deDE, not the frFR of its
        // speech.
        ASSERT_TRUE(find_vividset_local_library(path, sizeof(path)));
        EXPECT_EQ(std::string(path), tmp / "edition/locales/deDE/Local.dll");
        // A path that already names a file is left alone.
        EXPECT_FALSE(find_vividset_local_library(path, sizeof(path)));
    });
}

}  // namespace
