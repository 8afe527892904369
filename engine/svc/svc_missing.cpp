#include "engine/svc/svc_missing.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

void svc_not_built(const char* service) {
    static std::mutex            lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex>  hold(lock);
    if (reported.insert(service).second) {
        std::fprintf(stderr, "%s: not built yet\n", service);
    }
}
