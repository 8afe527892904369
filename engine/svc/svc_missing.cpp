#include "svc/svc_missing.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"

namespace {

// Every service a run reached that is not built, once each: the file a player or a developer reads to see
// what a run could not do.
const PortLogChannel kNotBuiltLog = {"vantrell_not_built.log", kLogFresh, ""};

}  // namespace

// Once per service: a start-up log line and a line of the not-built log, so that a log read later shows what
// a run could not do. Nothing goes to standard error: the player cannot act on it, and the README lists
// what is not built.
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
    // Only a program run has its data folder to write to; a test of one part writes into its own folders.
    if (startup_log_opened()) {
        log_write_line(kNotBuiltLog, text);
    }
}

void svc_not_built_asked(NotBuilt subsystem, const char* service) {
    svc_not_built(subsystem, service);
    std::fprintf(stderr, "vantrell: %s: not built yet (subsystem %d)\n", service, subsystem.subsystem);
}
