/*
 * Drives the classic file streams, the stored settings and the language library against real files
 * in temporary folders. The stream tests write through pfopen and then look at the folder through
 * plat, so they see what another reader would see before and after pfclose. The settings test
 * carries values from a PortSettings store into the global classic_options and back. The language
 * tests load resource files made by the fixture helpers. The loaded library is shared by the whole
 * process, so the test that loads one unloads it at its end, and the built-in files are tried in a
 * child process.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/classic_files.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/menus/library_resources.h"
#include "engine/net/net_glue.h"
#include "engine/shell/classic_registry.h"
#include "engine/shell/language_library.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/write_through.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "port/data/port_builtin.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_pe.h"

namespace {

TEST(ClassicFiles, WrittenStreamsReplaceTheirTargetOnlyWhenClosed) {
    test_support::TempFolder tmp;
    const std::string        path = tmp.path() + "save.snx";
    ASSERT_TRUE(plat::write_file_atomic(path, std::string_view("old")));
    FILE* out = pfopen(path.c_str(), kPfopenWrite);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(fwrite_all("new data", 8, out));
    std::vector<uint8_t> seen;
    ASSERT_TRUE(plat::read_file(path, seen));
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "old") << "the old file stays until the close";
    EXPECT_TRUE(pfclose(out));
    FILE* in = pfopen(path.c_str(), kPfopenRead);
    ASSERT_NE(in, nullptr);
    char got[9] = {};
    EXPECT_TRUE(fread_all(got, 8, in));
    EXPECT_STREQ(got, "new data");
    // The eight bytes are used up, so one more must fail. The seek to offset 4 makes the stream
    // readable again, at the 'd' of "new data".
    EXPECT_FALSE(fread_all(got, 1, in));
    EXPECT_EQ(pfseek(in, 4, SEEK_SET), 0);
    EXPECT_EQ(pfgetc(in), 'd');
    EXPECT_TRUE(pfclose(in));
    // The one entry is save.snx itself; a temporary left by the write would make it two.
    EXPECT_EQ(plat::list_directory(tmp.path()).size(), 1u) << "no temporary file is left";

    FILE* both = pfopen(path.c_str(), kPfopenReadWrite);
    ASSERT_NE(both, nullptr);
    ASSERT_TRUE(fwrite_all("xy", 2, both));
    // C requires a seek or flush between writing and reading on one stream; this one also goes
    // back to the 'x'.
    pfseek(both, 0, SEEK_SET);
    EXPECT_EQ(pfgetc(both), 'x');
    EXPECT_TRUE(pfclose(both));
    EXPECT_EQ(pfopen((tmp.path() + "missing").c_str(), kPfopenRead), nullptr);
}

// A write killed part-way leaves its temporary beside the untouched target; the next process to write into
// that folder removes it, and keeps the temporaries of a writer still running and every other file.
TEST(ClassicFiles, AKilledWriteLeavesTheOldFileAndItsTemporaryGoesAtTheNextWrite) {
    test_support::TempFolder tmp;
    const std::string        path = tmp.path() + "Fen.snx";
    ASSERT_TRUE(plat::write_file_atomic(path, std::string_view("old save")));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Empties the stdio buffers before the fork, so the child holds no copy of pending output that
    // could be printed twice.
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The flush matters: without it the 13 bytes could still sit in the child's stdio buffer
        // and be lost with the kill. The pipe byte is sent only once they have reached the file,
        // and pfclose is never called, so the target is not replaced.
        FILE* out = pfopen(path.c_str(), kPfopenReadWrite);
        if (out != nullptr && fwrite_all("half a new sa", 13, out) && std::fflush(out) == 0) {
            (void)!::write(ready[1], "w", 1);
        }
        // pause returns after a signal handler has run, so the loop keeps the child from falling
        // through into the parent's half of the test.
        for (;;) {
            ::pause();  // killed here, mid-write
        }
    }
    ::close(ready[1]);
    // If the child's write fails it still pauses, and the poll gives up after 30 seconds. If the
    // child dies early, the last write end of the pipe closes and the read returns 0. Both leave
    // wrote false instead of hanging the test.
    pollfd     wait_for{ready[0], POLLIN, 0};
    char       mark  = 0;
    const bool wrote = ::poll(&wait_for, 1, 30000) == 1 && ::read(ready[0], &mark, 1) == 1;
    test_support::signal_child(writer, SIGKILL);
    int status = 0;
    // Until it is waited for, a killed child keeps its process id and could still pass for a
    // running writer.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ::close(ready[0]);
    // Asserted after the kill, the wait and the close, so a failure here leaves no child or pipe
    // behind.
    ASSERT_TRUE(wrote) << "the writer never wrote";

    std::vector<uint8_t> seen;
    ASSERT_TRUE(plat::read_file(path, seen));
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "old save") << "a killed write leaves the old file";
    // The writer's temporary carries its process id; its serial follows this process's earlier writes.
    std::string left;
    // rfind from position 0 matches at the start of the name alone. For a writer with process id
    // 4321 the prefix is "Fen.snx.new4321-", and the serial after the dash may be anything.
    for (const plat::DirEntry& entry : plat::list_directory(tmp.path())) {
        if (entry.name.rfind("Fen.snx.new" + std::to_string(writer) + "-", 0) == 0) {
            left = tmp.path() + entry.name;
        }
    }
    ASSERT_FALSE(left.empty()) << "the killed write left no temporary";

    // Beside it: a running writer's temporary (this test's own parent runs) and files only like one.
    const std::vector<std::string> kept = {"Fen.snx.new" + std::to_string(::getppid()) + "-4",
                                           "notes.new.txt", "Fen.snx.new-1", "Fen.snx.newer", "a.new12x-3"};
    // Each near miss breaks the pattern in its own place: "Fen.snx.new-1" has no process id,
    // "a.new12x-3" has a letter in it, and "notes.new.txt" and "Fen.snx.newer" have no digits
    // after ".new".
    for (const std::string& name : kept) {
        ASSERT_TRUE(plat::write_file_atomic(tmp.path() + name, std::string_view("x")));
    }
    // The new target has another name than the killed one, so the clean-up must cover the whole
    // folder. The stale file is looked for before pfclose, so it has to be gone by the time the
    // stream is open.
    FILE* next = pfopen((tmp.path() + "Ash.snx").c_str(), kPfopenWrite);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(plat::file_exists(left)) << "the stale temporary is still there";
    EXPECT_TRUE(pfclose(next));
    for (const std::string& name : kept) {
        EXPECT_TRUE(plat::file_exists(tmp.path() + name)) << name;
    }
    // A direct sweep finds nothing more: the parent named in the first kept file still runs, and
    // the others do not have a temporary's form.
    EXPECT_EQ(plat::remove_stale_temporaries(tmp.path()), 0);
}

TEST(ClassicFiles, AnUnknownModeIsFatal) {
    test_support::TestDataFolder data;  // the fatal error writes its error file and start-up log there
    // Set in the parent because the death test's child inherits the environment; it is unset
    // afterwards for the tests that follow.
    plat::set_env("VANTRELL_QUIET", "1");
    EXPECT_EXIT(pfopen("anything", 2), ::testing::ExitedWithCode(1), "bad pfopen mode \\(is 2\\)");
    plat::unset_env("VANTRELL_QUIET");
}

TEST(ClassicFiles, FolderPathsAndForcedDeletion) {
    test_support::TempFolder tmp;
    const std::string        root = tmp.path();
    ASSERT_TRUE(plat::write_file_atomic(root + "afile", std::string_view("x")));
    const struct {
        std::string path;
        bool        ok;
    } cases[] = {
        {root + "a\\b\\c", true},    // the last part counts as a folder
        {root + "a\\b\\c\\", true},  // already there
        {root + "d/e/", true},
        {root + "afile\\sub", false},  // a part is a file
        {root + "afile", false},
        {"", true},
        {root + std::string(300, 'n'), false},
    };
    // The order counts: the second case finds the folders the first one made. The name of 300
    // letters is over the 255 bytes that common file systems allow for one part.
    for (const auto& c : cases) {
        EXPECT_EQ(create_folder_path(c.path.c_str()), c.ok) << c.path;
    }
    // Backslashes were taken as separators, so "a\b\c" is found as three nested folders.
    EXPECT_TRUE(plat::directory_exists(root + "a/b/c"));
    EXPECT_FALSE(create_folder_path(nullptr));

    ::chmod((root + "afile").c_str(), 0444);
    // The file is read-only by now and must go all the same. The second call reports false because
    // nothing is left to delete.
    EXPECT_TRUE(delete_file_forced((root + "afile").c_str(), true));
    EXPECT_FALSE(plat::file_exists(root + "afile"));
    EXPECT_FALSE(delete_file_forced((root + "afile").c_str(), false));
}

TEST(ClassicRegistry, DefaultsRangesBitsAndNoWriteAfterAFatalExit) {
    test_support::TempFolder tmp;
    PortSettings             store(tmp.path());
    // The values lie at or past the range edges: music 100 is kept, while sfx 101 loads as
    // 0xFFFFFFFF and speed 9 as 4. No scroll speed is stored, so it loads as 3.
    kovel_reg_save_value(store, "Dunmarrow", "speed", 0, 9);
    kovel_reg_save_value(store, "Dunmarrow", "music", 0, 100);
    kovel_reg_save_value(store, "Dunmarrow", "sfx", 0, 101);
    kovel_reg_save_value(store, "Dunmarrow", "tip", 0, 0);
    kovel_reg_save_value(store, "Dunmarrow", "trigtext", 0, 7);
    // The options are global; clearing them makes sure the values checked below come from this
    // load.
    classic_options = {};
    load_registry_settings(store);
    EXPECT_EQ(classic_options.game_speed, 4u);
    EXPECT_EQ(classic_options.music_volume, 100u);
    EXPECT_EQ(classic_options.sound_volume, 0xFFFFFFFFu);
    EXPECT_EQ(classic_options.mouse_scroll_speed, 3u);
    EXPECT_EQ(classic_options.flags & 0x100, 0u);  // "tip" stored as 0
    EXPECT_NE(classic_options.flags & 0x400, 0u);  // "trigtext" stored as non-zero
    EXPECT_NE(classic_options.flags & 0x200, 0u);  // "intro" missing: its default, set

    classic_options.game_speed = 2;
    // With exit code 1 nothing is written: the store still holds the 9 and not the 2 just set.
    save_registry_settings(store, 1);
    uint32_t stored = 0;
    ASSERT_TRUE(kovel_reg_load_value(store, "Dunmarrow", "speed", 0, &stored));
    EXPECT_EQ(stored, 9u);
    save_registry_settings(store, 0);
    ASSERT_TRUE(kovel_reg_load_value(store, "Dunmarrow", "speed", 0, &stored));
    EXPECT_EQ(stored, 2u);
    // A flag is stored as its own bit, so "intro" is written as 512 (0x200) and not as 1; a clear
    // flag is stored as 0.
    ASSERT_TRUE(kovel_reg_load_value(store, "Dunmarrow", "intro", 0, &stored));
    EXPECT_EQ(stored, 512u);
    ASSERT_TRUE(kovel_reg_load_value(store, "Dunmarrow", "tip", 0, &stored));
    EXPECT_EQ(stored, 0u);
}

TEST(LanguageLibrary, IdLocaleAndResourcesFromTheFile) {
    test_support::TempFolder         tmp;
    const std::string                path = tmp.path() + "local.dll";
    std::vector<fixture::PeResource> r;
    // String block 1 holds the strings with ids 0 to 15, so "40c" is string 3. Read as hexadecimal
    // it is 1036, the language id expected below.
    r.push_back(fixture::string_block(1, {"", "", "", "40c"}));
    r.push_back(fixture::accelerator_table(101, {{0x11, 'Q', 40045}}));
    fixture::PeResource art;
    art.type_text = "BIN";
    art.name_text = "GLUEOK";
    art.data      = {9, 8, 7};
    r.push_back(art);
    const auto bytes = fixture::write_pe_resources(r);
    ASSERT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));

    EXPECT_FALSE(load_language_library_file((tmp.path() + "none.dll").c_str()));
    EXPECT_EQ(language_library_error(), kLibraryNotFound);
    EXPECT_EQ(language_id(), 1033);
    ASSERT_TRUE(plat::write_file_atomic(tmp.path() + "bad.dll", std::string_view("MZ but nothing more")));
    EXPECT_FALSE(load_language_library_file((tmp.path() + "bad.dll").c_str()));
    EXPECT_EQ(language_library_error(), kLibraryBadFormat);

    ASSERT_TRUE(load_language_library_file(path.c_str()));
    EXPECT_EQ(language_id(), 1036);
    EXPECT_EQ(locale_code_of_language(language_id()), 0x66724652u);  // "frFR"
    // The network games name the library's language; a library that fails to load leaves the default.
    ProgramInfo info{};
    fill_program_info(&info);
    EXPECT_EQ(info.language, 1036u);
    // A good library is loaded at this point, so the failed load must also drop it: the next fill
    // gives 1033, not 1036. That is why path is loaded again before its resources are read.
    EXPECT_FALSE(load_language_library_file((tmp.path() + "bad.dll").c_str()));
    fill_program_info(&info);
    EXPECT_EQ(info.language, 1033u);
    ASSERT_TRUE(load_language_library_file(path.c_str()));
    uint32_t size = 0;
    // The file's table has one entry, and an accelerator entry takes 8 bytes in a resource.
    ASSERT_NE(load_accelerator_resource(101, &size), nullptr);
    EXPECT_EQ(size, 8u);
    ASSERT_NE(load_accelerator_resource(113, &size), nullptr);  // the program's own
    EXPECT_EQ(size, 80u);
    // A table that neither the file nor the program has gives null.
    EXPECT_EQ(load_accelerator_resource(102, &size), nullptr);
    // The resource was written as "GLUEOK" of type "BIN", so names and types are matched without
    // regard to case.
    const uint8_t* data = load_dialog_data("glueok", "bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data[0], 9);
    unload_language_library();
    EXPECT_EQ(language_id(), 1033);
    fill_program_info(&info);
    EXPECT_EQ(info.language, 1033u);
}

TEST(LanguageLibrary, LocaleCodes) {
    const struct {
        uint32_t    id;
        const char* code;
    } cases[] = {{7, "deDE"},  {1033, "enUS"}, {9, "enUS"},  {1034, "esES"},
                 {12, "frFR"}, {1040, "itIT"}, {22, "ptBR"}, {1042, nullptr}};
    // An id with or without its sublanguage gives the same locale: 1033 is 0x409, whose low ten
    // bits are 9, and both give "enUS". A language without a code gives 0.
    for (const auto& c : cases) {
        const uint32_t got = locale_code_of_language(c.id);
        if (c.code == nullptr) {
            EXPECT_EQ(got, 0u);
            continue;
        }
        // The first letter sits in the top byte: 0x66724652 unpacks to 'f', 'r', 'F', 'R'.
        const char text[5] = {char(got >> 24), char(got >> 16), char(got >> 8), char(got), 0};
        EXPECT_STREQ(text, c.code) << c.id;
    }
}

TEST(LanguageLibrary, DialogTemplatesGiveCaptionTextAndButtons) {
    const auto        d = fixture::dialog_template(108, "Dunmarrow", "Go on?", {{1, "Yes"}, {2, "No"}});
    ClassicDialogText shown;
    ASSERT_TRUE(read_dialog_template(d.data.data(), static_cast<uint32_t>(d.data.size()), &shown));
    EXPECT_EQ(shown.caption, "Dunmarrow");
    EXPECT_EQ(shown.text, "Go on?");
    ASSERT_EQ(shown.buttons.size(), 2u);
    EXPECT_EQ(shown.buttons[1], (std::pair<int, std::string>{2, "No"}));
    // Templates cut to 0, 3, 6 and so on bytes stay below the full size, and each must be refused
    // rather than read past its end.
    for (size_t cut = 0; cut < d.data.size(); cut += 3) {
        ClassicDialogText partial;
        EXPECT_FALSE(read_dialog_template(d.data.data(), static_cast<uint32_t>(cut), &partial)) << cut;
    }
}

TEST(LanguageLibrary, BuiltInFilesAnswerWithoutALibrary) {
    // The environment, the unloaded library and the enabled built-in files all last as long as the
    // process, so a child keeps them from the other tests.
    test_support::run_in_child([] {
        plat::set_env("VANTRELL_QUIET", "1");
        unload_language_library();
        enable_builtin_files();
        uint32_t size = 0;
        EXPECT_NE(load_accelerator_resource(101, &size), nullptr);
        EXPECT_GT(size, 0u);
        // "#10" is the Windows way of writing the numeric type 10, raw data, as text.
        EXPECT_NE(load_dialog_data("GLUEOK_PCX", "#10", &size), nullptr);
        EXPECT_EQ(run_classic_dialog(108, nullptr, 0), 1);  // a quiet run goes on
    });
}

}  // namespace
