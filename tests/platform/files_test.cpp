/*
 * Exercises plat's file functions on real files: lookup of backslash names in any letter case,
 * whole reads and writes, times, renames, listings and path text. Each test that touches the disk
 * builds its own temporary folder, so none depends on files another left behind. Files, links and
 * times are mostly set up through the standard library, which checks the plat functions against
 * something other than themselves. Expected failures show as false, an empty optional or an empty
 * list, in some cases with an error text.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

// Replaces whatever the file held. The stream closes on return, so the bytes are in the file
// before the caller's next step, and binary mode keeps the size equal to the text's length.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(Files, FindsClassicNamesWhateverTheirCase) {
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::create_directories(tmp / "Rez/Glue"));
    write_text(tmp / "Rez/Glue/PalMm.pcx", "x");

    // A doubled separator counts as one. A name with "..", a leading separator or a drive is not
    // found, even where, as in "rez\..\rez", it would resolve to a file inside the folder.
    struct Case {
        const char* name;
        bool        found;
    } cases[] = {
        {"rez\\glue\\palmm.pcx", true},
        {"REZ\\GLUE\\PALMM.PCX", true},
        {"Rez/Glue/PalMm.pcx", true},
        {"rez\\\\glue\\palmm.pcx", true},
        {"rez\\glue\\missing.pcx", false},
        {"rez\\..\\rez\\glue\\palmm.pcx", false},
        {"\\rez\\glue\\palmm.pcx", false},
        {"C:\\rez", false},
        {"", false},
    };
    for (const Case& c : cases) {
        auto found = plat::find_in_folder(tmp.path(), c.name);
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found) {
            // The result carries the spelling on disk, not the one asked for, so it can be opened
            // as it is on a case-sensitive file system.
            EXPECT_EQ(*found, tmp / "Rez/Glue/PalMm.pcx") << c.name;
        }
    }
}

TEST(Files, PrefersTheExactNameAndChoosesStablyAmongCaseTwins) {
    test_support::TempFolder tmp;
    write_text(tmp / "a.txt", "lower");
    write_text(tmp / "A.txt", "upper");
    // An exact name wins over its twin. A name that matches neither exactly must get the same twin
    // whatever order the file system hands out the entries.
    EXPECT_EQ(*plat::find_in_folder(tmp.path(), "a.txt"), tmp / "a.txt");
    EXPECT_EQ(*plat::find_in_folder(tmp.path(), "A.txt"), tmp / "A.txt");
    EXPECT_EQ(*plat::find_in_folder(tmp.path(), "a.TXT"), tmp / "A.txt");  // "A" sorts before "a"
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    test_support::TempFolder tmp;
    const std::string        path = tmp / "settings.json";
    std::string              error;
    ASSERT_TRUE(plat::write_file_atomic(path, std::string_view("old"), &error)) << error;
    // The second write goes over an existing file, so this covers replacing as well as creating.
    ASSERT_TRUE(plat::write_file_atomic(path, std::string_view("new contents"), &error)) << error;
    std::vector<uint8_t> data;
    ASSERT_TRUE(plat::read_file(path, data, &error)) << error;
    EXPECT_EQ(std::string(data.begin(), data.end()), "new contents");
    // The temporary is the target's own path with ".new" added; one left here would show up in the
    // folder's listings.
    EXPECT_FALSE(plat::file_exists(path + ".new"));
}

// A file holding a secret is its owner's alone, even over an open world-readable file of the same name and
// a temporary a killed write left behind with the ordinary mode.
TEST(Files, PrivateAtomicWriteLeavesOnlyTheOwnerAccess) {
    test_support::TempFolder tmp;
    const std::string        path = tmp / "claim.json";
    std::string              error;
    ASSERT_TRUE(plat::write_file_atomic(path, std::string_view("public"), &error)) << error;
    // The mode given to open applies only when it creates the file. Writing into this leftover
    // without resetting its mode would carry 0666 over to the finished file.
    ASSERT_TRUE(plat::write_file_atomic(path + ".new", std::string_view("stale temporary"), &error)) << error;
    ::chmod((path + ".new").c_str(), 0666);
    ASSERT_TRUE(plat::write_private_file_atomic(path, "secret", &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode; 0600 is read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<uint8_t> data;
    ASSERT_TRUE(plat::read_file(path, data, &error)) << error;
    EXPECT_EQ(std::string(data.begin(), data.end()), "secret");
    EXPECT_FALSE(plat::file_exists(path + ".new"));
}

// Times set through the standard library, a few nanoseconds apart, come back as they were set: two changes
// within one second must differ, or a design edited twice in a second would not reload.
TEST(Files, WriteTimeKeepsNanoseconds) {
    test_support::TempFolder tmp;
    const std::string        file = tmp / "hud.json";
    write_text(file, "{}");
    const auto base = std::filesystem::last_write_time(file);
    // The largest offset nearly always carries into the next second: a base at .5 s plus 999999999
    // ns ends at .499999999 of the following one. A time built from seconds and nanoseconds must
    // get both parts right.
    for (const long long nanoseconds : {0LL, 1LL, 250LL, 999999999LL}) {
        SCOPED_TRACE(nanoseconds);
        std::filesystem::last_write_time(file, base + std::chrono::nanoseconds(nanoseconds));
        const std::optional<uint64_t> time = plat::file_write_time(file);
        ASSERT_TRUE(time.has_value());
        // Going back to base and reading again gives a difference to compare, so the test needs no
        // knowledge of where either clock starts counting. The offsets are never negative, so the
        // unsigned subtraction does not wrap.
        std::filesystem::last_write_time(file, base);
        ASSERT_EQ(*time - *plat::file_write_time(file), static_cast<uint64_t>(nanoseconds));
    }
    EXPECT_TRUE(plat::file_write_time(tmp.path()).has_value());
    EXPECT_FALSE(plat::file_write_time(tmp / "missing.json").has_value());
}

TEST(Files, MovingWithoutReplacingNeverTakesAnotherFilesName) {
    test_support::TempFolder tmp;
    const struct {
        const char* what;
        const char* to;
        bool        there;  // a file already has the new name
        bool        moved;
    } cases[] = {
        {"to a free name", "free.rep", false, true},
        {"a change of letter case alone, the other name free", "OLD.rep", false, true},
        {"onto another file", "other.rep", true, false},
        {"onto a second file differing in case alone", "Old.rep", true, false},
    };
    for (const auto& c : cases) {
        // A file moved or planted by the previous case would otherwise still hold a name that this
        // case expects to be free.
        std::filesystem::remove_all(tmp / "f");
        ASSERT_TRUE(plat::create_directories(tmp / "f"));
        write_text(tmp / "f/old.rep", "old");
        if (c.there) {
            write_text(tmp / (std::string("f/") + c.to), "there");
        }
        std::string error;
        EXPECT_EQ(plat::rename_file_no_replace(tmp / "f/old.rep", tmp / (std::string("f/") + c.to), &error),
                  c.moved)
            << c.what;
        std::string old_text, new_text;
        // Reading a file that does not exist leaves the string empty, so "" for the old name means
        // the file is gone from there.
        std::getline(std::ifstream(tmp / "f/old.rep"), old_text);
        std::getline(std::ifstream(tmp / (std::string("f/") + c.to)), new_text);
        EXPECT_EQ(old_text, c.moved ? "" : "old") << c.what;
        EXPECT_EQ(new_text, c.moved ? "old" : "there") << c.what;
        // The text is filled exactly when the move fails; error is declared inside the loop, so
        // nothing carries over from an earlier case.
        EXPECT_EQ(error.empty(), c.moved) << c.what;
    }
    write_text(tmp / "a", "a");
    write_text(tmp / "b", "b");
    EXPECT_TRUE(plat::same_file(tmp / "a", tmp / "a"));
    EXPECT_FALSE(plat::same_file(tmp / "a", tmp / "b"));
    EXPECT_FALSE(plat::same_file(tmp / "a", tmp / "none"));
    // path_exists asks about the name itself, not what it leads to: a link to nothing still
    // occupies its name.
    std::filesystem::create_symlink(tmp / "none", tmp / "dangling");
    EXPECT_TRUE(plat::path_exists(tmp / "dangling"));
    EXPECT_FALSE(plat::path_exists(tmp / "none"));
}

TEST(Files, AtomicWriteIntoMissingFolderFailsWithText) {
    test_support::TempFolder tmp;
    std::string              error;
    // The write does not create missing parent folders; a caller has to call create_directories
    // first.
    EXPECT_FALSE(plat::write_file_atomic(tmp / "no/such/file", std::string_view("x"), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(Files, ReadFileHonoursItsCap) {
    test_support::TempFolder tmp;
    write_text(tmp / "big", std::string(100, 'x'));
    std::vector<uint8_t> data;
    std::string          error;
    // The cap is inclusive: 100 bytes are refused at 99 and read at 100.
    EXPECT_FALSE(plat::read_file(tmp / "big", data, &error, 99));
    EXPECT_TRUE(plat::read_file(tmp / "big", data, &error, 100));
    EXPECT_EQ(data.size(), 100u);
    EXPECT_FALSE(plat::read_file(tmp / "none", data, &error));
    EXPECT_FALSE(plat::read_file(tmp.path(), data, &error));  // a folder is not a file
}

TEST(Files, ListsKindsAloneFollowingLinksAsTheFullListingDoes) {
    // The kinds-only listing answers what the full one does for every kind of entry, a link to a folder
    // counting as a folder (and as a link) and a link to nothing as neither, and leaves the attributes out.
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::create_directories(tmp / "sub"));
    write_text(tmp / "file", "123");
    // Opening a pipe for reading normally waits for a writer, so a listing that opened its entries
    // could hang here.
    ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0644), 0);
    std::filesystem::create_directory_symlink(tmp / "sub", tmp / "to-sub");
    std::filesystem::create_symlink(tmp / "file", tmp / "to-file");
    std::filesystem::create_symlink(tmp / "nowhere", tmp / "to-nothing");
    const std::vector<plat::DirEntry> full  = plat::list_directory(tmp.path());
    const std::vector<plat::DirEntry> kinds = plat::list_directory_kinds(tmp.path());
    ASSERT_EQ(kinds.size(), 6u);
    // The loop below indexes both lists with one counter, so a difference in length has to end the
    // test here.
    ASSERT_EQ(full.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        EXPECT_EQ(kinds[i].name, full[i].name);
        EXPECT_EQ(kinds[i].is_directory, full[i].is_directory);
        EXPECT_EQ(kinds[i].is_regular, full[i].is_regular);
        // Both say which names are links, so that a walk can keep out of linked folders.
        EXPECT_EQ(kinds[i].is_link, kinds[i].name.rfind("to-", 0) == 0);
        EXPECT_EQ(full[i].is_link, kinds[i].is_link);
        // The file named "file" holds three bytes, so a zero here shows that the size was left
        // out, not that it happened to be zero.
        EXPECT_EQ(kinds[i].size, 0u);
        EXPECT_EQ(kinds[i].write_time, 0);
    }
    // file, pipe, sub, to-file, to-nothing, to-sub
    EXPECT_TRUE(kinds[0].is_regular);
    EXPECT_FALSE(kinds[1].is_regular || kinds[1].is_directory);
    EXPECT_TRUE(kinds[2].is_directory);
    EXPECT_TRUE(kinds[3].is_regular);
    EXPECT_FALSE(kinds[4].is_regular || kinds[4].is_directory);
    EXPECT_TRUE(kinds[5].is_directory);
    // A folder that cannot be found gives an empty list, the same answer as an empty folder.
    EXPECT_TRUE(plat::list_directory_kinds(tmp / "none").empty());
}

TEST(Files, ListsSortedAndCreatesNestedFolders) {
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::create_directories(tmp / "x/y/z"));
    write_text(tmp / "b", "12");
    write_text(tmp / "a", "1");
    // "b" was written before "a", so the order checked below comes from sorting and not from
    // creation.
    auto entries = plat::list_directory(tmp.path());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[0].size, 1u);
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[2].name, "x");
    EXPECT_TRUE(entries[2].is_directory);
    EXPECT_TRUE(entries[0].is_regular);
    EXPECT_FALSE(entries[2].is_regular);
    // With value_or(0), a missing time shows up as a failed comparison, where reading an empty
    // optional would be undefined.
    EXPECT_EQ(uint64_t(entries[1].write_time), plat::file_write_time(tmp / "b").value_or(0))
        << "the last write to the nanosecond";
    // A pipe and a link to nothing are listed, neither as a regular file; the link has no time.
    ASSERT_EQ(::mkfifo((tmp / "p").c_str(), 0644), 0);
    std::filesystem::create_symlink(tmp / "nowhere", tmp / "q");
    entries = plat::list_directory(tmp.path());
    // The two new names sort between "b" and "x", giving a, b, p, q, x.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2].name, "p");
    EXPECT_FALSE(entries[2].is_regular);
    EXPECT_FALSE(entries[2].is_directory);
    EXPECT_EQ(entries[3].name, "q");
    EXPECT_FALSE(entries[3].is_regular);
    EXPECT_EQ(entries[3].write_time, 0);
    // Removing acts on the link itself, so "q" goes although its target never existed.
    ASSERT_TRUE(std::filesystem::remove(tmp / "p"));
    ASSERT_TRUE(std::filesystem::remove(tmp / "q"));
    // A file where a folder must go is no folder made, at the end of the path or on the way.
    std::string error;
    EXPECT_FALSE(plat::create_directories(tmp / "b", &error));
    EXPECT_NE(error.find("cannot create folder"), std::string::npos) << error;
    // Here "a" is a file in the middle of the path. The error argument can be left out.
    EXPECT_FALSE(plat::create_directories(tmp / "a/deeper"));
    EXPECT_TRUE(plat::create_directories(tmp / "x/y")) << "an existing folder is fine";
}

TEST(Files, PathHelpers) {
    EXPECT_EQ(plat::classic_to_native("a\\b\\c.txt"), "a/b/c.txt");
    EXPECT_EQ(plat::join_path("a/", "b"), "a/b");
    // One separator joins the parts, whichever side brought it and in either style.
    EXPECT_EQ(plat::join_path("a", "\\b"), "a/b");
    // An empty folder adds no separator, since "/b" would turn a relative name into one at the
    // root.
    EXPECT_EQ(plat::join_path("", "b"), "b");
    // The parent keeps its trailing separator, so a file name can be appended directly; a bare
    // name has an empty parent.
    EXPECT_EQ(plat::parent_folder("a/b/c.txt"), "a/b/");
    EXPECT_EQ(plat::parent_folder("c.txt"), "");
    EXPECT_EQ(plat::with_trailing_separator("a//"), "a/");
    // Empty stays empty for the same reason: "/" would mean the root.
    EXPECT_EQ(plat::with_trailing_separator(""), "");
    EXPECT_EQ(plat::with_trailing_separator("/"), "/");
}

}  // namespace
