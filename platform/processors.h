// The logical processors' level-3 caches and thread affinity, in place of the Windows processor-information
// and affinity calls. Only processors 0 to 63 count, as in the first Windows processor group: every mask
// here is one bit per processor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct CacheGroup {
    uint64_t size_bytes = 0;  // the cache's size
    uint64_t cpu_mask   = 0;  // the processors that share it
};

// One entry per distinct level-3 cache, in the order of the lowest processor that uses it; empty when the
// system does not say. `cpu_root` is the sysfs folder of the processors (a parameter for tests).
std::vector<CacheGroup> level3_caches(const std::string& cpu_root = "/sys/devices/system/cpu/");

// Parses a sysfs processor list such as "0-3,8,10-11" into a mask (processors above 63 are left out).
// Returns false for text that is not such a list.
bool parse_cpu_list(const std::string& text, uint64_t* mask);

// The calling thread's affinity, and a new one for it. False when the system refuses.
bool get_thread_affinity(uint64_t* mask);
bool set_thread_affinity(uint64_t mask);

}  // namespace plat
