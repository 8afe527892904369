#include "svc/svc_missing.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "port/start/port_startup_log.h"

// Once per service: a start-up log line, so that a log read later shows what a run could not do, and the
// same text on standard error for whoever started the program.
void svc_not_built(NotBuilt subsystem, const char* service) {
    static std::mutex            lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!reported.insert(service).second) {
            return;
        }
    }
    std::string text =
        std::string(service) + ": not built yet (subsystem " + std::to_string(subsystem.subsystem) + ")";
    startup_log_line("not built", text);
    std::fprintf(stderr, "%s\n", text.c_str());
}
