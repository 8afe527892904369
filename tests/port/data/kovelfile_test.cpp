/*
 * Runs the kovel archive calls against real archives and loose files on disk, and compares the
 * bytes, return values and last error they give. A fixture writes the demo install into a folder
 * of its own for each test; the test opens archives from it, which join a search list shared by
 * the whole process, and then reads names either through that list or from one archive directly.
 * Further tests write archives and read them back, feed in damaged ones and names that must be
 * refused, and check the folder calls and the log of opened names. What outlives a call, such as
 * open archives, descriptor 0 and environment variables, is put back by the test or changed in a
 * child process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/little_endian.h"
#include "platform/threads.h"
#include "port/data/port_data_links.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_mpq.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Read straight after the call under test, before another call can put its own code in place of
// the one being checked.
uint32_t last_error() {
    return data_links::last_error();
}

// Opens archives for one test and closes every one of them at its end, so tests never see each other's
// search list when the program runs them all in one process.
class Archives {
public:
    ~Archives() {
        for (KovelArchive* a : opened_) {
            kovel_archive_close(a);
        }
    }
    // A failed open is reported with its path but does not end the test, since ASSERT_ cannot be
    // used in a function that returns a value.
    KovelArchive* open(const std::string& path, uint32_t priority, uint32_t flags = 0) {
        KovelArchive* archive = nullptr;
        EXPECT_EQ(kovel_archive_open(path.c_str(), priority, flags, &archive), 1) << path;
        // Kept even when the open failed and the pointer is null: closing null succeeds, as
        // MissingArgumentsAreRefused checks, so the destructor needs no test for it.
        opened_.push_back(archive);
        return archive;
    }
    void close(KovelArchive* archive) {
        kovel_archive_close(archive);
        // Dropped from the list so that the destructor does not close the same handle a second
        // time.
        std::erase(opened_, archive);
    }

private:
    std::vector<KovelArchive*> opened_;
};

// Gives the whole content of a file as text. A null archive means the search list, anything else
// asks that archive alone. Every failure comes back as "<missing>", so a test that cares about the
// reason looks at last_error() next.
std::string read_whole(const char* name, KovelArchive* archive = nullptr, uint32_t flags = 0) {
    void*    block = nullptr;
    uint32_t size  = 0;
    if (!kovel_file_load_ex(archive, name, &block, &size, 0, flags, nullptr)) {
        return "<missing>";
    }
    // The length comes from size, not from a terminator, so zero bytes inside the file are kept
    // and compared too.
    std::string text(static_cast<const char*>(block), size);
    // The text has its own copy by now; the block belongs to the loader and has to go back through
    // its own call.
    kovel_file_unload(block);
    return text;
}

// Makes repeatable bytes with a linear congruential generator: the seed is fixed, so the same n
// gives the same data, and bytes read from a wrong offset show up as a mismatch.
std::vector<uint8_t> pattern_bytes(size_t n) {
    std::vector<uint8_t> out(n);
    uint32_t             seed = 7;
    for (auto& b : out) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The first step
        // gives 7 * 1664525 + 1013904223 = 1025555898.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a short run;
        // the first seed, 1025555898, gives 61.
        b    = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

class KovelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its install.
        ASSERT_TRUE(fixture::write_classic_install(tmp.path(), fixture::demo_install(), &error)) << error;
    }
    std::string              marrdat() const { return tmp / fixture::kMarrDatName; }
    std::string              ashndat() const { return tmp / fixture::kAshnDatName; }
    std::string              ridov() const { return tmp / fixture::kRidovName; }
    test_support::TempFolder tmp;
    // Declared after tmp and therefore destroyed before it: the archives are closed while the
    // folder that holds them still exists.
    Archives                 archives;
};

TEST_F(KovelFileTest, HighestPriorityServesAndNewestWinsATie) {
    KovelArchive* marr = archives.open(marrdat(), 2000);
    EXPECT_EQ(read_whole("fixture\\archive.txt"), "MarrDat\n");
    KovelArchive* ashn = archives.open(ashndat(), 7000);
    EXPECT_EQ(read_whole("fixture\\archive.txt"), "AshnDat\n");
    // Has the same priority as ashn, so being opened later is the one thing that can put it in
    // front.
    KovelArchive* rid = archives.open(ridov(), 7000);
    // The upper-case spelling also shows that names inside an archive are matched without regard
    // to case.
    EXPECT_EQ(read_whole("FIXTURE\\ARCHIVE.TXT"), "ridov_or\n");
    // Asking one archive directly bypasses the search order.
    EXPECT_EQ(read_whole("fixture\\archive.txt", marr), "MarrDat\n");
    // Each close uncovers the next archive in the order: first the other one at 7000, then the one
    // at 2000.
    archives.close(rid);
    EXPECT_EQ(read_whole("fixture\\archive.txt"), "AshnDat\n");
    archives.close(ashn);
    EXPECT_EQ(read_whole("fixture\\archive.txt"), "MarrDat\n");
    EXPECT_EQ(read_whole("fixture\\nosuch.txt"), "<missing>");
    EXPECT_EQ(last_error(), data_links::kErrorFileNotFound);
}

TEST_F(KovelFileTest, LooseFilesOnlyWhileNoArchiveIsOpen) {
    const std::string loose = tmp / "loose.txt";
    ASSERT_TRUE(plat::write_file_atomic(loose, std::string_view("on disk")));
    KovelFile* file = nullptr;
    ASSERT_EQ(kovel_file_open(loose.c_str(), &file), 1);
    EXPECT_EQ(kovel_file_size(file, nullptr), 7u);
    // Starts as a non-null junk pointer, so finding null afterwards proves that the call cleared
    // it, although it returns 0 for a file that came from no archive.
    KovelArchive* owner = reinterpret_cast<KovelArchive*>(1);
    EXPECT_EQ(kovel_file_archive(file, &owner), 0);
    EXPECT_EQ(owner, nullptr);
    kovel_file_close(file);

    // This archive does not hold the name; its being open is enough to stop the search from going
    // on to the disk.
    archives.open(marrdat(), 2000);
    file = nullptr;
    EXPECT_EQ(kovel_file_open(loose.c_str(), &file), 0);
    EXPECT_EQ(last_error(), data_links::kErrorFileNotFound);
    // The caller may still allow the loose file explicitly.
    EXPECT_EQ(read_whole(loose.c_str(), nullptr, KOVEL_OPEN_LOOSE), "on disk");
}

TEST_F(KovelFileTest, RelativeNamesResolveInTheProgramFolderIgnoringCase) {
    // The program folder is the test program's; the name is unique to this run.
    const std::string name = "kovelfile_test_" + std::to_string(::getpid()) + ".txt";
    // The name is appended directly, because program_folder() already ends in a separator.
    const std::string path = data_links::program_folder() + name;
    ASSERT_TRUE(plat::write_file_atomic(path, std::string_view("beside the program")));
    std::string upper = name;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The file on disk has a lower-case name, so on a file system that tells case apart the open
    // has to look for a match itself.
    EXPECT_EQ(read_whole(upper.c_str(), nullptr, KOVEL_OPEN_LOOSE), "beside the program");
    // Flag 2 takes the bare name, whatever folder the caller put in front of it.
    EXPECT_EQ(read_whole(("some\\folder\\" + name).c_str(), nullptr, KOVEL_OPEN_PROGRAM_FOLDER),
              "beside the program");
    // With the loose flag the folder part still counts, and there is no such folder to find the
    // file in.
    EXPECT_EQ(read_whole(("some\\folder\\" + name).c_str(), nullptr, KOVEL_OPEN_LOOSE), "<missing>");
    // The file lies beside the program and not in tmp, so it would stay there after the run if it
    // were not removed here.
    plat::remove_file(path);
}

TEST_F(KovelFileTest, OpenFileKeepsItsArchiveAlive) {
    KovelArchive* marr = archives.open(marrdat(), 2000);
    KovelFile*    file = nullptr;
    ASSERT_EQ(kovel_file_open("fixture\\archive.txt", &file), 1);
    KovelArchive* owner = nullptr;
    EXPECT_EQ(kovel_file_archive(file, &owner), 1);
    EXPECT_EQ(owner, marr);
    archives.close(marr);
    // Out of the search list, but the open file still reads.
    EXPECT_EQ(read_whole("fixture\\archive.txt"), "<missing>");
    char     text[16] = {};
    uint32_t read     = 0;
    // The content is exactly 8 bytes, so this read is filled completely and succeeds instead of
    // reporting the end of the file.
    EXPECT_EQ(kovel_file_read(file, text, 8, &read, nullptr), 1);
    EXPECT_EQ(std::string(text, read), "MarrDat\n");
    char name[8] = {};
    // A buffer of 8 takes 7 characters and the terminator, so "fixture\archive.txt" comes back as
    // "fixture", and the call still returns 1.
    EXPECT_EQ(kovel_file_name(file, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "fixture");  // cut to the buffer
    EXPECT_EQ(kovel_file_close(file), 1);
}

TEST_F(KovelFileTest, ReadsSequentiallyAtOffsetsAndStopsAtTheEnd) {
    const std::vector<uint8_t> data = pattern_bytes(10000);
    ASSERT_TRUE(fixture::write_mpq(tmp / "big.mpq", {{"data\\blob.bin", data}}, nullptr));
    archives.open(tmp / "big.mpq", 100);
    KovelFile* file = nullptr;
    ASSERT_EQ(kovel_file_open("data\\blob.bin", &file), 1);
    EXPECT_EQ(kovel_file_size(file, nullptr), 10000u);

    // The reads below walk through 10000 bytes in steps of 4000: from 0, from 4000, and then from
    // 8000, where too little is left.
    std::vector<uint8_t> part(4000);
    uint32_t             read = 0;
    ASSERT_EQ(kovel_file_read(file, part.data(), 4000, &read, nullptr), 1);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
    ASSERT_EQ(kovel_file_read(file, part.data(), 4000, &read, nullptr), 1);
    // No offset was passed, so matching the data from 4000 on shows that the first read moved the
    // file's position.
    EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin() + 4000));

    // A request reads at its offset and leaves the position alone; its event is set.
    plat::Event      done(true);
    KovelReadRequest request{9000, &done};
    ASSERT_EQ(kovel_file_read(file, part.data(), 500, &read, &request), 1);
    EXPECT_EQ(read, 500u);
    EXPECT_TRUE(done.wait(0));
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + 500, data.begin() + 9000));

    // Only 2000 bytes remain: a short read fails with ERROR_HANDLE_EOF but hands out what it got.
    ASSERT_EQ(kovel_file_read(file, part.data(), 4000, &read, nullptr), 0);
    EXPECT_EQ(last_error(), data_links::kErrorHandleEof);
    EXPECT_EQ(read, 2000u);
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + 2000, data.begin() + 8000));
    // At the end.
    read = 99;
    // The 99 put into read beforehand must turn into 0: the count is written even when no byte
    // could be read.
    EXPECT_EQ(kovel_file_read(file, part.data(), 10, &read, nullptr), 0);
    EXPECT_EQ(last_error(), data_links::kErrorHandleEof);
    EXPECT_EQ(read, 0u);
    // A count of 0 succeeds and sets the event.
    done.reset();
    // The event was reset just before, so finding it set shows that this call signalled it, though
    // no byte was asked for.
    EXPECT_EQ(kovel_file_read(file, part.data(), 0, &read, &request), 1);
    EXPECT_TRUE(done.wait(0));
    kovel_file_close(file);
}

TEST_F(KovelFileTest, AsynchronousArchiveReportsSuccessWithoutACount) {
    ASSERT_TRUE(fixture::write_mpq(tmp / "a.mpq", {{"x.bin", pattern_bytes(100)}}, nullptr));
    archives.open(tmp / "a.mpq", 100, KOVEL_ARCHIVE_ASYNC_READS);
    KovelFile* file = nullptr;
    ASSERT_EQ(kovel_file_open("x.bin", &file), 1);
    plat::Event          done(true);
    KovelReadRequest     request{90, &done};
    std::vector<uint8_t> out(50);
    // Starts at 7 so that the 0 expected below can be told from a count that was left untouched.
    uint32_t             read = 7;
    // Only 10 of the 50 bytes exist from offset 90 on. An archive opened without the flag would
    // return 0 with the end-of-file error; here the call returns 1 and gives a count of 0, so a
    // caller cannot learn from it how much arrived.
    EXPECT_EQ(kovel_file_read(file, out.data(), 50, &read, &request), 1);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(done.wait(0));
    kovel_file_close(file);
}

TEST_F(KovelFileTest, LoadAddsZeroedExtraBytesAndSignals) {
    archives.open(marrdat(), 2000);
    void*            block = nullptr;
    uint32_t         size  = 0;
    plat::Event      done(true);
    KovelReadRequest request{0, &done};
    ASSERT_EQ(kovel_file_load("fixture\\archive.txt", &block, &size, 4, &request), 1);
    // The size is that of the file alone: the block holds 8 + 4 = 12 bytes, and the 4 extra zeros
    // let a caller treat the content as a terminated string.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::memcmp(block, "MarrDat\n\0\0\0\0", 12), 0);
    EXPECT_TRUE(done.wait(0));
    EXPECT_EQ(kovel_file_unload(block), 1);

    // Starts as junk, so that null after the failed load shows the output was cleared and no
    // caller is left with a stale pointer to unload.
    block = reinterpret_cast<void*>(1);
    EXPECT_EQ(kovel_file_load("fixture\\none.txt", &block, &size, 4, nullptr), 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(last_error(), data_links::kErrorFileNotFound);
}

TEST_F(KovelFileTest, SystemHandleOnlyForFilesStoredWhole) {
    const std::vector<uint8_t> data = pattern_bytes(3000);
    ASSERT_TRUE(mpq_write_single_file((tmp / "stored.mpq").c_str(), "movie\\clip.smk", data.data(), 3000));
    archives.open(tmp / "stored.mpq", 10);
    archives.open(marrdat(), 5);
    void* handle = nullptr;
    // With this flag the result is a plat::SysFile and not a KovelFile, so it is read and closed
    // with the plat calls, and the kovel ones must not be given it.
    ASSERT_EQ(kovel_file_open_ex(nullptr, "movie\\clip.smk", KOVEL_OPEN_SYSTEM_HANDLE, &handle), 1);
    auto*                system = static_cast<plat::SysFile*>(handle);
    std::vector<uint8_t> out(3000);
    size_t               read = 0;
    // No offset is given: the handle already stands at the clip's first byte inside the archive,
    // and 3000 bytes from there equal the data because the file is stored uncompressed and in one
    // piece.
    ASSERT_TRUE(plat::read_file_at_position(system, out.data(), out.size(), &read));
    EXPECT_EQ(read, 3000u);
    EXPECT_EQ(out, data);
    plat::close_file(system);
    // The fixture's archives are compressed: no raw view of them.
    EXPECT_EQ(kovel_file_open_ex(nullptr, "fixture\\archive.txt", KOVEL_OPEN_SYSTEM_HANDLE, &handle), 0);
    EXPECT_EQ(last_error(), data_links::kErrorFileInvalid);
}

TEST_F(KovelFileTest, WrittenArchivesReadBack) {
    const std::vector<uint8_t> a       = pattern_bytes(5000);
    const std::string          b       = "second file";
    const char*                names[] = {"maps\\a.chk", "maps\\empty.txt", "maps\\b.txt"};
    const void*                data[]  = {a.data(), "", b.data()};
    // The three arrays run in parallel: entry i holds the name, the bytes and the length of file
    // i.
    const uint32_t             sizes[] = {5000, 0, static_cast<uint32_t>(b.size())};
    ASSERT_TRUE(mpq_write_files((tmp / "map.kxm").c_str(), 3, names, data, sizes));
    // A finished write leaves no .new file lying beside the archive.
    EXPECT_FALSE(plat::file_exists(tmp / "map.kxm.new"));
    KovelArchive* map = archives.open(tmp / "map.kxm", 1);
    EXPECT_EQ(read_whole("maps\\a.chk", map), std::string(a.begin(), a.end()));
    EXPECT_EQ(read_whole("maps\\b.txt", map), b);
    EXPECT_EQ(read_whole("maps\\empty.txt", map), "<missing>");  // files of size 0 are left out
    // A failed write leaves nothing at the path.
    EXPECT_FALSE(mpq_write_single_file((tmp / "no/such/folder/x.mpq").c_str(), "x", "x", 1));
    EXPECT_FALSE(plat::file_exists(tmp / "no/such/folder/x.mpq"));
}

TEST_F(KovelFileTest, MakingAnArchiveLeavesDescriptorZeroToItsOwner) {
    // An archive opened while descriptor 0 was free holds 0 (as after the standard input was closed);
    // writing another archive must not close it under the reader.
    const int stdin_copy = dup(0);
    ASSERT_GE(stdin_copy, 0);
    // POSIX hands out the lowest free descriptor, so the next file opened gets 0.
    close(0);
    KovelArchive* marr = archives.open(marrdat(), 2000);
    EXPECT_EQ(read_whole("fixture\\archive.txt"), "MarrDat\n");
    const char*    names[] = {"maps\\a.txt"};
    const void*    data[]  = {"a"};
    const uint32_t sizes[] = {1};
    EXPECT_TRUE(mpq_write_files((tmp / "fresh.kxm").c_str(), 1, names, data, sizes));
    KovelArchive* fresh = archives.open(tmp / "fresh.kxm", 1);
    EXPECT_EQ(read_whole("maps\\a.txt", fresh), "a");
    EXPECT_EQ(read_whole("fixture\\archive.txt", marr), "MarrDat\n") << "the first archive still reads";
    // Both archives are closed before descriptor 0 is put back: dup2 first closes whatever holds
    // 0, and an archive still using it would then be reading the standard input.
    archives.close(fresh);
    archives.close(marr);
    dup2(stdin_copy, 0);
    close(stdin_copy);
}

TEST_F(KovelFileTest, BrokenArchivesGiveAClearError) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(plat::read_file(marrdat(), good));
    // The damaged copies are made from this real archive, so each differs from a working one just
    // in the place its case is about.
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        bool                 refused = false;  // never opened: else it may open and read what it can
    };
    std::vector<Case> cases;
    cases.push_back({"not an archive", fixture::bytes_of("plain text, not an MPQ archive at all")});
    cases.push_back({"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
    // The header is 32 bytes long, so the tables it points to are gone.
    cases.push_back({"only the header", std::vector<uint8_t>(good.begin(), good.begin() + 32)});
    // Bytes 16 to 19 become F0 FF FF 7F, which read as little-endian is 0x7FFFFFF0, an offset of
    // almost 2 GB.
    std::vector<uint8_t> broken_table = good;
    // The header's hash-table offset points past the end of the file.
    broken_table[16] = 0xF0;
    broken_table[17] = 0xFF;
    broken_table[18] = 0xFF;
    broken_table[19] = 0x7F;
    cases.push_back({"hash table past the end", broken_table});
    std::vector<uint8_t> scrambled = good;
    // Starts behind the header, which stays intact, so the file is still recognised as an archive
    // and the damage is met later, in the tables and data.
    for (size_t i = 32; i < scrambled.size(); ++i) {
        scrambled[i] ^= 0x5A;
    }
    cases.push_back({"scrambled tables and data", scrambled});
    // Tables of more entries than any archive holds: refused before room is made for them (about 3 GB).
    for (const size_t word : {size_t{24}, size_t{28}}) {
        std::vector<uint8_t> huge = good;
        // Offset 24 holds the number of hash-table entries and 28 that of the block table.
        // 0x0B000000 is 184549376 entries, which at 16 bytes each come to 2952790016 bytes.
        plat::write_le32(huge.data() + word, 0x0B000000);
        cases.push_back(
            {word == 24 ? "a hash table of 184 million entries" : "a block table of 184 million entries",
             huge, true});
    }
    // A sector size of 512 << 23, which wraps to 0 and would be divided by.
    std::vector<uint8_t> no_sector = good;
    // Offset 14 holds the shift. 512 << 23 is 2 to the power of 32, one more than 32 bits can
    // hold, while a shift of 22 would still fit.
    plat::write_le16(no_sector.data() + 14, 23);
    cases.push_back({"a sector size that wraps to 0", no_sector, true});
    // The same behind a user-data header that points at the archive's header 512 bytes on.
    std::vector<uint8_t> shelled(512, 0);
    std::memcpy(shelled.data(), "MPQ\x1B", 4);
    // The word at offset 8 of the user-data header says how far on the real header lies.
    plat::write_le32(shelled.data() + 8, 512);
    shelled.insert(shelled.end(), good.begin(), good.end());
    // The real header now starts 512 bytes in, so its hash-table count is at 512 + 24 = 536. A
    // check of the file's first bytes alone would find a zero at 24 and miss it.
    plat::write_le32(shelled.data() + 512 + 24, 0x0B000000);
    cases.push_back({"a huge hash table behind a user-data header", shelled, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tmp / "broken.mpq";
        ASSERT_TRUE(plat::write_file_atomic(path, c.bytes.data(), c.bytes.size()));
        // Opened without the Archives helper, which would count a refusal as a failure.
        KovelArchive* archive = nullptr;
        const int     opened  = kovel_archive_open(path.c_str(), 1, 0, &archive);
        if (c.refused) {
            EXPECT_EQ(opened, 0);
        }
        // A case not marked as refused may go either way, but whenever the open fails it must be
        // with this one error code.
        if (opened == 0) {
            EXPECT_EQ(last_error(), KOVEL_ERROR_NOT_ARCHIVE);
            continue;
        }
        // StormLib may accept a damaged archive; then its files must fail cleanly or read some bytes.
        void*    block = nullptr;
        uint32_t size  = 0;
        // Both outcomes pass, since it depends on the damage whether the file can still be read; a
        // block that was handed out is given back.
        if (kovel_file_load_ex(archive, "fixture\\archive.txt", &block, &size, 0, 0, nullptr)) {
            kovel_file_unload(block);
        }
        // The next case writes to the same path, so this archive is closed first and also leaves
        // the search list.
        kovel_archive_close(archive);
    }
    KovelArchive* archive = nullptr;
    EXPECT_EQ(kovel_archive_open((tmp / "missing.mpq").c_str(), 1, 0, &archive), 0);
    EXPECT_EQ(archive, nullptr);
}

TEST_F(KovelFileTest, ModNamesNeverLeaveTheModFolder) {
    archives.open(marrdat(), 2000);
    // The names cover a climb with ".." from a mod's folder, the same with vqmod further inside
    // the name, a climb from vqmod itself, and a rooted path placed after the mod's folder.
    const char* refused[] = {
        "vqmod\\mymod\\..\\..\\etc\\passwd",
        "maps\\vqmod\\mymod\\..\\secret.txt",
        "vqmod\\..\\x.txt",
        "vqmod\\mymod\\/etc/passwd",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        void* out = nullptr;
        // Loose files are allowed here, so the refusal comes from the name itself; the access
        // error tells it apart from a file that was merely not found.
        EXPECT_EQ(kovel_file_open_ex(nullptr, name, KOVEL_OPEN_LOOSE, &out), 0);
        EXPECT_EQ(last_error(), data_links::kErrorAccessDenied);
    }
}

TEST_F(KovelFileTest, MissingArgumentsAreRefused) {
    void*      out  = nullptr;
    KovelFile* file = nullptr;
    EXPECT_EQ(kovel_file_open_ex(nullptr, nullptr, 0, &out), 0);
    EXPECT_EQ(last_error(), data_links::kErrorInvalidParameter);
    EXPECT_EQ(kovel_file_open_ex(nullptr, "", 0, &out), 0);
    EXPECT_EQ(kovel_file_open_ex(nullptr, "x", 0, nullptr), 0);
    EXPECT_EQ(kovel_file_open(nullptr, &file), 0);
    KovelArchive* archive = nullptr;
    EXPECT_EQ(kovel_archive_open("", 1, 0, &archive), 0);
    EXPECT_EQ(kovel_archive_open("x", 1, 0, nullptr), 0);
    char buffer[4];
    EXPECT_EQ(kovel_file_read(nullptr, buffer, 4, nullptr, nullptr), 0);
    // All bits set is the size that means failure; a 0 would look like an empty file.
    EXPECT_EQ(kovel_file_size(nullptr, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(kovel_file_name(static_cast<KovelFile*>(nullptr), buffer, 4), 0);
    EXPECT_EQ(kovel_file_unload(nullptr), 0);
    // Closing nothing, or a handle whose magic is wrong, does nothing and succeeds.
    EXPECT_EQ(kovel_file_close(nullptr), 1);
    EXPECT_EQ(kovel_archive_close(nullptr), 1);
    // Zeros throughout, so no handle's magic is in it, and aligned and roomy enough to be looked
    // at as if it were a handle.
    alignas(16) uint8_t garbage[512] = {};
    EXPECT_EQ(kovel_file_close(reinterpret_cast<KovelFile*>(garbage)), 1);
    EXPECT_EQ(kovel_archive_close(reinterpret_cast<KovelArchive*>(garbage)), 1);
}

TEST(KovelFolders, GameFolderTakesVantrellGameWithOneSeparator) {
    // Kept as an optional, so that the end of the test can tell a variable that was unset from one
    // that had a value.
    const auto saved = plat::get_env("VANTRELL_GAME");
    plat::set_env("VANTRELL_GAME", "/games/dunmarrow\\\\");
    char buffer[260];
    // Both trailing backslashes are dropped and a single slash is put in their place: 16
    // characters and 1 make 17, the terminator not counted.
    EXPECT_EQ(get_game_folder(buffer, sizeof(buffer), 1), 17u);
    EXPECT_STREQ(buffer, "/games/dunmarrow/");
    EXPECT_EQ(get_game_folder(buffer, sizeof(buffer), 0), 16u);
    EXPECT_STREQ(buffer, "/games/dunmarrow");
    // 300 characters do not fit in the 260-byte buffer, and the program's folder is given instead
    // of a cut path.
    plat::set_env("VANTRELL_GAME", std::string(300, 'x'));
    get_game_folder(buffer, sizeof(buffer), 1);
    EXPECT_EQ(std::string(buffer), data_links::program_folder());
    // The checks above are all EXPECT_, so a failed one cannot return early and leave the variable
    // changed for later tests.
    if (saved) {
        plat::set_env("VANTRELL_GAME", *saved);
    } else {
        plat::unset_env("VANTRELL_GAME");
    }
}

TEST(KovelFolders, BasePathWithAndWithoutItsSeparator) {
    // One slash and 199 letters make 200 characters, so 201 with the separator.
    const std::string folder = "/" + std::string(199, 'd');
    ASSERT_EQ(kovel_set_base_path(folder.c_str()), 1);
    char buffer[260];
    EXPECT_EQ(kovel_get_base_path(buffer, sizeof(buffer), 1), 201u);
    EXPECT_EQ(std::string(buffer), folder + "/");
    EXPECT_EQ(kovel_get_base_path(buffer, sizeof(buffer), 0), 200u);
    // A separator that is already there is not doubled or counted: without it the length is again
    // 200.
    ASSERT_EQ(kovel_set_base_path((folder + "/").c_str()), 1);
    EXPECT_EQ(kovel_get_base_path(buffer, sizeof(buffer), 0), 200u);
    EXPECT_EQ(std::string(buffer), folder);
    // No room for the separator: the folder stays without it rather than being cut.
    char small[201];
    EXPECT_EQ(kovel_get_base_path(small, sizeof(small), 1), 200u);
    // The base path belongs to the process and outlives the test, so it is not left pointing at
    // this made-up folder.
    kovel_set_base_path("");
}

}  // namespace

namespace {

TEST(KovelFileLog, EachNameOnceWhateverItsCaseAndSlashes) {
    test_support::TestDataFolder data;
    // The run's id is part of the name, so a line logged by another run cannot be mistaken for
    // this one.
    const std::string            probe = "Probe\\" + test_support::run_id() + "\\Name.TXT";
    std::string                  other = probe;
    for (char& c : other) {
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The variable is set in a child process, so logging is not switched on for the other tests.
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_FILE_LOG", "1");
        void* out = nullptr;
        EXPECT_EQ(kovel_file_open_ex(nullptr, probe.c_str(), KOVEL_OPEN_LOOSE, &out), 0);
        // Differs in case, slashes and flags, yet must not add a line of its own, because the name
        // counts as already logged.
        EXPECT_EQ(kovel_file_open_ex(nullptr, other.c_str(), 0, &out), 0);
    });
    std::vector<uint8_t> log;
    ASSERT_TRUE(plat::read_file(data_links::data_file_path("vantrell_files.log"), log));
    const std::string all(log.begin(), log.end());
    // The line keeps the name as it was first spelled, even though the open itself failed.
    EXPECT_NE(all.find(probe + "\t1\t-\n"), std::string::npos);
    EXPECT_EQ(all.find(other), std::string::npos);
}

// Checked in a data folder made empty for the test, where the log's absence means it was never written.
TEST(KovelFileLog, OffUnlessAsked) {
    test_support::TestDataFolder data;
    for (const char* setting : {"0", ""}) {
        test_support::run_in_child([&] {
            // The empty entry stands for the variable not being set at all.
            if (*setting != '\0') {
                plat::set_env("VANTRELL_FILE_LOG", setting);
            } else {
                plat::unset_env("VANTRELL_FILE_LOG");
            }
            void* out = nullptr;
            kovel_file_open_ex(nullptr, "quiet\\probe.txt", 0, &out);
        });
        EXPECT_FALSE(plat::file_exists(data / "vantrell_files.log")) << "VANTRELL_FILE_LOG=" << setting;
        // Looks for any entry and not just the log, so a probe that creates some other file or
        // folder is noticed as well.
        EXPECT_EQ(test_support::entries_below(data.path()), std::vector<std::string>{});
    }
}

}  // namespace
