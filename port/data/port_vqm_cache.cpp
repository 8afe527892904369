/*
 * Turns a .vqm map into an archive the engine can open, and keeps that archive for later calls. A
 * call builds the cache path from the map's absolute path and the active mod, compares the two
 * files' last-write times, and converts and writes the archive only when they differ. The write
 * goes through a temporary file, so the final name appears only once contents and time are in
 * place. The command-line tool shares the conversion but bypasses the cache and writes the
 * scenario alone.
 */
#include "port/data/port_vqm_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/write_through.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_mpq.h"
#include "port/data/port_tool_output.h"
#include "port/data/port_vqm_convert.h"

namespace {

// Appended across runs, so that a map refused in an earlier run still shows why.
const PortLogChannel kVqmLog = {"vantrell_vqm.log", kLogAppend, ""};

// The start value and prime shape every cache file's name. Changing either leaves existing cache
// files unfound, and each map compiles again.
constexpr uint32_t    kHashStart     = 0x060C5EB2u;
constexpr uint32_t    kHashPrime     = 16777619u;
constexpr const char* kScenarioEntry = "dunmedit\\scenario.chk";

// Takes the running hash and returns it updated, so calls chain over several buffers as if they
// were one. The product wraps modulo 2^32.
uint32_t fnv1a(uint32_t hash, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * kHashPrime;
    }
    return hash;
}

// Tests equality, not order, so a map file that became older counts as changed too.
bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Writes the archive under a temporary name beside the cache file, gives it the map's last-write time,
// forces it to the disk and renames it over the cache file.
bool write_cache(const std::string& cache_path, const std::vector<uint8_t>& scenario, const PortVqmMap& map,
                 const struct timespec& map_time) {
    // Three parallel arrays, one element per archive entry, with the scenario first. They only
    // borrow pointers into `scenario` and `map`, which must stay unchanged until mpq_write_files
    // returns.
    std::vector<const char*> names{kScenarioEntry};
    std::vector<const void*> data{scenario.data()};
    std::vector<uint32_t>    sizes{static_cast<uint32_t>(scenario.size())};
    for (const PortVqmFile& file : map.files) {
        // Entry sizes are handed over as 32-bit values, so a larger file is refused here instead
        // of having its size cut.
        if (file.bytes->size() > UINT32_MAX) {
            return false;
        }
        names.push_back(file.name.c_str());
        data.push_back(file.bytes->data());
        sizes.push_back(static_cast<uint32_t>(file.bytes->size()));
    }
    const std::string temporary = plat::stream_temporary_name(cache_path);
    if (!mpq_write_files(temporary.c_str(), static_cast<uint32_t>(names.size()), names.data(), data.data(),
                         sizes.data())) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The first element is the access time, left alone; the second is the last-write time that
    // vqm_compile_cached later compares. It is set before the rename, so the cache file never
    // shows under its final name with another time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, map_time};
    const int             fd       = ::open(temporary.c_str(), O_RDWR | O_CLOEXEC);
    // The steps run in order and stop at the first failure; any failure removes the temporary
    // file, leaving an earlier cache file as it was.
    const bool            written  = fd >= 0 && ::futimens(fd, times) == 0 && plat::sync_file_data(fd);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    return plat::replace_with_temporary(temporary, cache_path);
}

}  // namespace

bool is_vqm_path(const char* path) {
    // The length test excludes a path that is just ".vqm", which would leave no stem.
    return path != nullptr && std::strlen(path) > 4 && plat::ascii_iends_with(path, ".vqm");
}

std::string vqm_cache_file_name(const std::string& full_path, const uint8_t* mod_fingerprint) {
    uint32_t hash = kHashStart;
    if (mod_fingerprint != nullptr) {
        // Exactly 20 bytes are read, so a non-null fingerprint must be at least that long.
        hash = fnv1a(hash, mod_fingerprint, 20);
    }
    hash               = fnv1a(hash, reinterpret_cast<const uint8_t*>(full_path.data()), full_path.size());
    const size_t slash = full_path.find_last_of("/\\");
    std::string  name  = slash == std::string::npos ? full_path : full_path.substr(slash + 1);
    // Cuts the last four characters whatever they are, as the caller is expected to pass a .vqm
    // path: "maps/Lake.vqm" gives "Lake". A shorter name becomes empty.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    char tail[32];
    std::snprintf(tail, sizeof(tail), "-%08x.kxx", hash);
    return name + tail;
}

bool vqm_compile_cached(const char* vqm_path, char* out_path, size_t out_size) {
    // The buffer is emptied first, so every later failure leaves an empty string in it.
    if (out_path != nullptr && out_size > 0) {
        out_path[0] = 0;
    }
    // Without a data folder there is no cache to write: the root folder is no place for one.
    if (vqm_path == nullptr || *vqm_path == 0 || get_data_folder().empty()) {
        return false;
    }
    std::error_code   failed;
    // Made absolute before hashing, so that one relative path used from two working folders does
    // not share a cache file.
    const std::string full = std::filesystem::absolute(vqm_path, failed).string();
    if (failed || full.size() >= PATH_MAX) {
        return false;
    }
    uint8_t        fingerprint[20] = {};
    const uint8_t* mod             = nullptr;
    // With no mod the pointer stays null and nothing is hashed for it, so a map has one archive
    // without mods and another for each mod fingerprint.
    if (!active_mod_id().empty()) {
        mod_data_fingerprint(fingerprint);
        mod = fingerprint;
    }
    const std::string folder = plat::with_trailing_separator(get_data_folder()) + "cache/vqm/";
    plat::create_directories(folder);
    const std::string cache_path = folder + vqm_cache_file_name(full, mod);

    // The time is taken before the map is read. If the file changes during conversion, the cache
    // carries the earlier time and the next call compiles again.
    struct stat map_stat {};
    if (::stat(full.c_str(), &map_stat) != 0) {
        return false;
    }
    struct stat cache_stat {};
    const bool  fresh = ::stat(cache_path.c_str(), &cache_stat) == 0 && S_ISREG(cache_stat.st_mode) &&
                       same_time(cache_stat.st_mtim, map_stat.st_mtim);
    if (!fresh) {
        std::vector<uint8_t> scenario;
        PortVqmMap           map;
        std::string          error;
        if (!vqm_convert_file(full, scenario, map, error)) {
            log_printf(kVqmLog, "vqm: %s: %s", full.c_str(), error.c_str());
            std::fprintf(stderr, "vantrell: %s: %s\n", full.c_str(), error.c_str());
            return false;
        }
        if (!write_cache(cache_path, scenario, map, map_stat.st_mtim)) {
            log_printf(kVqmLog, "vqm: %s: cannot write %s", full.c_str(), cache_path.c_str());
            std::fprintf(stderr, "vantrell: %s: cannot write %s\n", full.c_str(), cache_path.c_str());
            return false;
        }
        log_printf(kVqmLog, "vqm: %s -> %s, %u bytes of map, %u other files", full.c_str(),
                   cache_path.c_str(), static_cast<unsigned>(scenario.size()),
                   static_cast<unsigned>(map.files.size()));
    }
    // Checked after compiling, so the archive stays in the cache even when its path does not fit.
    // The + 1 is for the terminating NUL.
    if (out_path == nullptr || cache_path.size() + 1 > out_size) {
        // Said, never cut: a shorter path would name another file.
        const size_t room = out_size > 0 ? out_size - 1 : 0;
        log_printf(kVqmLog, "vqm: %s: the cache path %s is longer than the %zu characters its caller holds",
                   full.c_str(), cache_path.c_str(), room);
        std::fprintf(stderr,
                     "vantrell: %s: the cache path %s is longer than the %zu characters its caller holds\n",
                     full.c_str(), cache_path.c_str(), room);
        return false;
    }
    std::memcpy(out_path, cache_path.c_str(), cache_path.size() + 1);
    return true;
}

int vqm_compile_command(const char* map_path, const char* output_path) {
    std::vector<uint8_t> scenario;
    PortVqmMap           map;
    std::string          error;
    // The extra files gathered in `map` are not written by this command; only the scenario bytes
    // go to the output.
    if (!vqm_convert_file(map_path, scenario, map, error)) {
        log_printf(kVqmLog, "vqm: %s: %s", map_path, error.c_str());
        std::fprintf(stderr, "%s: %s\n", map_path, error.c_str());
        return 1;
    }
    const bool written = write_tool_output(output_path, scenario.data(), scenario.size(), error);
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", output_path, error.c_str());
    }
    return written ? 0 : 1;
}
