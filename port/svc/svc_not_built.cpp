/*
 * Tells of each service once per process, keyed by the text of its name; the lock covers only the
 * set, so the log and stderr are written outside it.
 */
#include "port/svc/svc_not_built.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "port/port_startup_log.h"

void report_not_built(const char* service) {
    static std::mutex            mutex;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!told.insert(service).second) {
            return;
        }
    }
    std::string text = std::string(service) + " is not built yet";
    startup_log_line("not built", text);
    std::fprintf(stderr, "vantrell: %s\n", text.c_str());
}
