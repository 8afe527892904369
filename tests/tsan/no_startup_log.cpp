// The thread-sanitizer build of the log channels links them without the start-up log and its not-built
// channel: a not-built report of the crash ring goes to standard error, once a service, as the program's
// own reporter words it. The crash reports' start-up services come along: the log channels reach them through
// the crash events.
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "engine/svc/svc_missing.h"

void svc_not_built(NotBuilt subsystem, const char* service) {
    static std::mutex            lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex>  hold(lock);
    if (reported.insert(service).second) {
        std::fprintf(stderr, "%s: not built yet (subsystem %d)\n", service, subsystem.subsystem);
    }
}

// A tool mode that needs a service not built (the crash report window) says so on standard error too.
void svc_not_built_asked(NotBuilt subsystem, const char* service) {
    svc_not_built(subsystem, service);
}
