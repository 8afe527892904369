/*
 * Reads the level-3 caches from sysfs text files and gets or sets the calling thread's affinity,
 * with processor sets held as 64-bit masks throughout. level3_caches walks the cache folders of
 * each processor, turning their size and sharing texts into numbers with parse_size and
 * parse_cpu_list. The masks it gives can go to set_thread_affinity as they are.
 */
#include "platform/processors.h"

#include <sched.h>

#include <cstdlib>
#include <fstream>

namespace plat {

namespace {

bool read_line(const std::string& path, std::string* line) {
    std::ifstream in(path);
    if (!in || !std::getline(in, *line)) {
        return false;
    }
    while (!line->empty() && (line->back() == '\n' || line->back() == ' ' || line->back() == '\r')) {
        line->pop_back();
    }
    return true;
}

// "36608K", "32M" or a plain byte count.
bool parse_size(const std::string& text, uint64_t* bytes) {
    char*              end   = nullptr;
    // "36608K" gives 36608 * 1024 = 37486592 bytes. The result is written only when the text is
    // accepted.
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        return false;
    }
    uint64_t scale = 1;
    if (*end == 'K') {
        scale = 1024;
    } else if (*end == 'M') {
        scale = 1024 * 1024;
    } else if (*end == 'G') {
        scale = 1024ull * 1024 * 1024;
    } else if (*end != '\0') {
        return false;
    }
    *bytes = value * scale;
    return true;
}

}  // namespace

bool parse_cpu_list(const std::string& text, uint64_t* mask) {
    uint64_t    result = 0;
    const char* p      = text.c_str();
    if (*p == '\0') {
        return false;
    }
    while (*p != '\0') {
        char*         end   = nullptr;
        unsigned long first = std::strtoul(p, &end, 10);
        if (end == p) {
            return false;
        }
        unsigned long last = first;
        p                  = end;
        if (*p == '-') {
            ++p;
            last = std::strtoul(p, &end, 10);
            if (end == p || last < first) {
                return false;
            }
            p = end;
        }
        // The bound of 64 keeps the shift within the mask's width and also ends a huge range
        // early. "0-3,8" gives 0x10F.
        for (unsigned long cpu = first; cpu <= last && cpu < 64; ++cpu) {
            result |= uint64_t{1} << cpu;
        }
        // A comma counts only with something after it, so "0-3," is refused. The caller's mask is
        // left untouched on every failure.
        if (*p == ',' && p[1] != '\0') {
            ++p;
        } else if (*p != '\0') {
            return false;
        }
    }
    *mask = result;
    return true;
}

std::vector<CacheGroup> level3_caches(const std::string& cpu_root) {
    std::vector<CacheGroup> caches;
    // A processor without a folder ends only the inner loop, at its first index, so gaps in the
    // numbering do not hide later processors.
    for (int cpu = 0; cpu < 64; ++cpu) {
        const std::string cache_root = cpu_root + "cpu" + std::to_string(cpu) + "/cache/";
        for (int index = 0; index < 16; ++index) {
            const std::string folder = cache_root + "index" + std::to_string(index) + "/";
            std::string       level;
            // The index folders are numbered without gaps, so the first one without a readable
            // level ends this processor's list.
            if (!read_line(folder + "level", &level)) {
                break;
            }
            std::string type;
            std::string size_text;
            std::string shared;
            uint64_t    size = 0;
            uint64_t    mask = 0;
            // An entry that lacks a readable part is skipped, not reported. The mask is 0 when
            // only processors above 63 share the cache.
            if (level != "3" || !read_line(folder + "type", &type) || type == "Instruction" ||
                !read_line(folder + "size", &size_text) || !parse_size(size_text, &size) ||
                !read_line(folder + "shared_cpu_list", &shared) || !parse_cpu_list(shared, &mask) ||
                mask == 0) {
                continue;
            }
            // Each processor that shares a cache lists it again. Eight processors with the list
            // "0-7" all give 0xFF, which is kept once.
            bool known = false;
            for (const CacheGroup& group : caches) {
                known = known || group.cpu_mask == mask;
            }
            if (!known) {
                caches.push_back({size, mask});
            }
        }
    }
    return caches;
}

bool get_thread_affinity(uint64_t* mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0) {
        return false;
    }
    uint64_t result = 0;
    // Processors above 63 are left out, so the mask is 0 for a thread bound to those alone, a
    // value that set_thread_affinity refuses.
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            result |= uint64_t{1} << cpu;
        }
    }
    *mask = result;
    return true;
}

bool set_thread_affinity(uint64_t mask) {
    if (mask == 0) {
        return false;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu) {
        if ((mask >> cpu) & 1) {
            CPU_SET(cpu, &set);
        }
    }
    // Pid 0 is the calling thread alone, as the Windows thread-affinity call.
    return ::sched_setaffinity(0, sizeof(set), &set) == 0;
}

}  // namespace plat
