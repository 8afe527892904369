// The .vqm compile cache and the compile tool: a map compiles once per change of its file (its last-write
// time to the nanosecond, an older copy included), other mods and folders differing in letter case get
// their own cache files, a map that fails keeps the older archive and says why in the vqm log, and the
// archive holds the scenario and the map's files by their names.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_error.h"
#include "port/data/port_data_links.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_mpq.h"
#include "port/data/port_vqm_cache.h"
#include "port/data/port_vqm_convert.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tools/fixture/fixture_vqm.h"

namespace {

std::vector<uint8_t> fixture_map(const std::string& name) {
    for (const fixture::VqmFixtureMap& map : fixture::vqm_fixture_maps()) {
        if (map.name == name) {
            return map.bytes;
        }
    }
    ADD_FAILURE() << "no fixture map " << name;
    return {};
}

using test_support::read_text;

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

void set_mtime(const std::string& path, time_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct timespec mtime_of(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
    return s.st_mtim;
}

std::string compiled(const std::string& map) {
    char out[PATH_MAX] = {};
    EXPECT_TRUE(vqm_compile_cached(map.c_str(), out, sizeof(out))) << map;
    return out;
}

class VqmCache : public ::testing::Test {
protected:
    test_support::TestDataFolder data_;
    test_support::TempFolder     maps_;

    std::string put_map(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = maps_.path() + name;
        plat::create_directories(plat::parent_folder(path));
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        return path;
    }
    std::string log() const { return read_text(data_ / "vantrell_vqm.log"); }
};

TEST_F(VqmCache, CompilesOncePerChangeOfTheMapsTime) {
    const std::string map = put_map("Duel.vqm", fixture_map("small.vqm"));
    set_mtime(map, 1700000000, 123456789);
    const std::string cache = compiled(map);
    EXPECT_EQ(cache.rfind(data_ / "cache/vqm/Duel-", 0), 0u) << cache;
    EXPECT_EQ(cache.substr(cache.size() - 4), ".kxx");
    EXPECT_EQ(mtime_of(cache).tv_sec, 1700000000);
    EXPECT_EQ(mtime_of(cache).tv_nsec, 123456789);
    EXPECT_EQ(compiled(map), cache);
    EXPECT_EQ(count_of(log(), " -> "), 1u) << log();
    EXPECT_NE(log().find("vqm: " + map + " -> " + cache + ", "), std::string::npos) << log();
    EXPECT_NE(log().find(" bytes of map, 1 other files\n"), std::string::npos) << log();

    // A later time (a touch) and an earlier one (an older copy put in place) each compile again.
    const struct {
        time_t seconds;
        long   nanoseconds;
    } changes[]     = {{1700000000, 123456790}, {1600000000, 0}};
    size_t compiles = 1;
    for (const auto& change : changes) {
        set_mtime(map, change.seconds, change.nanoseconds);
        EXPECT_EQ(compiled(map), cache);
        EXPECT_EQ(count_of(log(), " -> "), ++compiles) << log();
        EXPECT_EQ(mtime_of(cache).tv_nsec, change.nanoseconds);
    }
    // No temporary is left beside the cache file.
    EXPECT_EQ(test_support::entries_below(data_ / "cache/vqm").size(), 1u);
}

TEST_F(VqmCache, OtherFoldersAndModsGetTheirOwnCacheFiles) {
    const std::string upper = put_map("A/x.vqm", fixture_map("small.vqm"));
    const std::string lower = put_map("a/x.vqm", fixture_map("small.vqm"));
    EXPECT_NE(compiled(upper), compiled(lower));
    uint8_t           fingerprint[20] = {1, 2, 3};
    const std::string plain           = vqm_cache_file_name("/m/x.vqm", nullptr);
    EXPECT_EQ(plain.rfind("x-", 0), 0u);
    EXPECT_NE(vqm_cache_file_name("/m/x.vqm", fingerprint), plain);
    fingerprint[19] = 1;
    EXPECT_NE(vqm_cache_file_name("/m/x.vqm", fingerprint), vqm_cache_file_name("/m/x.vqm", nullptr));
    EXPECT_NE(vqm_cache_file_name("/M/x.vqm", nullptr), plain);
    // The hash is FNV-1a started from 0x060C5EB2 over the path's bytes: the empty path's is the start.
    EXPECT_EQ(vqm_cache_file_name("", nullptr), "-060c5eb2.kxx");
    EXPECT_EQ(vqm_cache_file_name("/m/x.vqm", nullptr), "x-59410d17.kxx");
}

TEST_F(VqmCache, AFailedConversionKeepsTheOlderArchiveAndSaysWhy) {
    const std::string map    = put_map("Duel.vqm", fixture_map("small.vqm"));
    const std::string cache  = compiled(map);
    const std::string before = read_text(cache);
    put_map("Duel.vqm", fixture_map("broken-not-a-zip.vqm"));
    set_mtime(map, 1800000000, 0);
    char out[PATH_MAX] = {'x'};
    EXPECT_FALSE(vqm_compile_cached(map.c_str(), out, sizeof(out)));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(read_text(cache), before);
    EXPECT_NE(log().find("vqm: " + map + ": not a zip\n"), std::string::npos) << log();

    put_map("Bad.vqm", std::vector<uint8_t>(fixture_map("small.vqm")));
    EXPECT_FALSE(vqm_compile_cached((maps_.path() + "missing.vqm").c_str(), out, sizeof(out)));
    // A cache path that does not fit the caller's buffer is refused, the archive still written.
    char small[8] = {};
    EXPECT_FALSE(vqm_compile_cached((maps_.path() + "Bad.vqm").c_str(), small, sizeof(small)));
    EXPECT_EQ(count_of(log(), "Bad.vqm -> "), 1u);
}

TEST_F(VqmCache, TheArchiveHoldsTheScenarioAndTheMapsFiles) {
    const std::string    map = put_map("Duel.vqm", fixture_map("small.vqm"));
    std::vector<uint8_t> scenario;
    PortVqmMap           opened;
    std::string          error;
    ASSERT_TRUE(vqm_convert_file(map, scenario, opened, error)) << error;
    ASSERT_EQ(opened.files.size(), 1u);
    uint32_t   code    = 0;
    MpqArchive archive = mpq_open_archive(compiled(map).c_str(), &code);
    ASSERT_NE(archive, nullptr) << code;
    const struct {
        const char*          name;
        std::vector<uint8_t> bytes;
    } entries[] = {{"dunmedit\\scenario.chk", scenario},
                   {opened.files[0].name.c_str(), *opened.files[0].bytes}};
    for (const auto& entry : entries) {
        MpqFile file = mpq_open_file(archive, entry.name, 0, &code);
        ASSERT_NE(file, nullptr) << entry.name;
        std::vector<uint8_t> read(mpq_file_size(file));
        uint32_t             got = 0;
        EXPECT_TRUE(mpq_read_file(file, read.data(), static_cast<uint32_t>(read.size()), &got, &code));
        EXPECT_EQ(read, entry.bytes) << entry.name;
        mpq_close_file(file);
    }
    mpq_close_archive(archive);
}

TEST_F(VqmCache, TheCompileToolWritesTheConvertersBytes) {
    const std::string    map = put_map("Duel.vqm", fixture_map("small.vqm"));
    std::vector<uint8_t> scenario;
    PortVqmMap           opened;
    std::string          error;
    ASSERT_TRUE(vqm_convert_file(map, scenario, opened, error)) << error;
    const std::string out = maps_.path() + "duel.chk";
    EXPECT_EQ(vqm_compile_command(map.c_str(), out.c_str()), 0);
    std::vector<uint8_t> written;
    ASSERT_TRUE(plat::read_file(out, written));
    EXPECT_EQ(written, scenario);

    const std::string broken = put_map("Broken.vqm", fixture_map("broken-no-map-json.vqm"));
    const struct {
        std::string map;
        std::string out;
    } failures[] = {{broken, maps_.path() + "broken.chk"},
                    {map, maps_.path() + "no/such/folder/duel.chk"},
                    {map, "/dev/full"}};
    for (const auto& failure : failures) {
        EXPECT_EQ(vqm_compile_command(failure.map.c_str(), failure.out.c_str()), 1) << failure.out;
    }
    EXPECT_FALSE(plat::file_exists(maps_.path() + "broken.chk"));
    // A device stays one: the output is written into it, not renamed over it.
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_NE(log().find("vqm: " + broken + ": no map.json\n"), std::string::npos) << log();
}

// Processes compiling one new map at once each open a whole archive: each writes its own temporary and
// renames it over, so no reader meets a half-written file.
TEST_F(VqmCache, ProcessesCompilingOneMapAtOnceEachReadAWholeArchive) {
    const std::string    map = put_map("Rush.vqm", fixture_map("small.vqm"));
    std::vector<uint8_t> scenario;
    PortVqmMap           opened;
    std::string          error;
    ASSERT_TRUE(vqm_convert_file(map, scenario, opened, error)) << error;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(60);  // a child that hangs ends, and the parent sees it fail
            ::close(start[1]);
            char go = 0;
            if (::read(start[0], &go, 1) < 0) {
                ::_exit(3);
            }
            char path[PATH_MAX] = {};
            if (!vqm_compile_cached(map.c_str(), path, sizeof(path))) {
                ::_exit(4);
            }
            uint32_t   code    = 0;
            MpqArchive archive = mpq_open_archive(path, &code);
            MpqFile    file = archive ? mpq_open_file(archive, "dunmedit\\scenario.chk", 0, &code) : nullptr;
            if (file == nullptr) {
                ::_exit(5);
            }
            std::vector<uint8_t> read(mpq_file_size(file));
            uint32_t             got = 0;
            mpq_read_file(file, read.data(), static_cast<uint32_t>(read.size()), &got, &code);
            ::_exit(read == scenario ? 0 : 6);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);  // the end of the pipe lets every child go at once
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(test_support::entries_below(data_ / "cache/vqm").size(), 1u) << "no temporary is left";
}

// A cache path longer than the file layer's 259 characters is refused with a line that says so, never cut
// to the name of another file; one that fits opens.
TEST_F(VqmCache, TheFileLayerRefusesACachePathItCannotHold) {
    const std::string folder  = data_ / "cache/vqm/";
    const size_t      fixed   = folder.size() + std::string("-00000000.kxx").size();
    const size_t      longest = 259 - fixed;  // the longest stem whose cache path fits
    const struct {
        size_t stem;
        bool   opens;
    } cases[] = {{longest, true}, {longest + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        ASSERT_LT(c.stem + 4, 256u) << "the data folder's path leaves no room for the test";
        const std::string map     = put_map(std::string(c.stem, 'm') + ".vqm", fixture_map("small.vqm"));
        KovelArchive*     archive = nullptr;
        EXPECT_EQ(kovel_archive_open(map.c_str(), 0, 0, &archive), c.opens ? 1 : 0);
        if (archive != nullptr) {
            kovel_archive_close(archive);
        }
        const std::string said =
            "vqm: " + map + ": the cache path " + folder + std::string(c.stem, 'm') + "-";
        EXPECT_EQ(log().find(said) != std::string::npos, !c.opens) << log();
        if (!c.opens) {
            EXPECT_EQ(data_links::last_error(), KOVEL_ERROR_NOT_ARCHIVE);
            EXPECT_NE(log().find(" is longer than the 259 characters its caller holds\n"), std::string::npos)
                << log();
        }
    }
    // Any archive path past the record's room is refused whole, and says why.
    const std::string long_path = maps_.path() + std::string(260 - maps_.path().size(), 'a') + ".mpq";
    KovelArchive*     archive   = nullptr;
    EXPECT_EQ(kovel_archive_open(long_path.c_str(), 0, 0, &archive), 0);
    EXPECT_EQ(archive, nullptr);
    EXPECT_STREQ(kovel_last_refusal(), "its path is longer than the 259 characters an archive's path holds");
}

// The file layer opens the compiled archive in place of a .vqm, and refuses one that does not compile as
// no archive.
TEST_F(VqmCache, TheFileLayerOpensTheCompiledArchiveInItsPlace) {
    const std::string good    = put_map("Good.vqm", fixture_map("small.vqm"));
    const std::string broken  = put_map("Broken.vqm", fixture_map("broken-map-json.vqm"));
    KovelArchive*     archive = nullptr;
    ASSERT_NE(kovel_archive_open(good.c_str(), 0, 0, &archive), 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(kovel_archive_close(archive), 1);
    EXPECT_NE(log().find("vqm: " + good + " -> "), std::string::npos) << log();
    archive = nullptr;
    EXPECT_EQ(kovel_archive_open(broken.c_str(), 0, 0, &archive), 0);
    EXPECT_EQ(archive, nullptr);
    EXPECT_EQ(data_links::last_error(), KOVEL_ERROR_NOT_ARCHIVE);
    EXPECT_NE(log().find("vqm: " + broken + ": map.json: "), std::string::npos) << log();
}

}  // namespace
