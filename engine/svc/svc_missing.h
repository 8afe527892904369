// The plain report of a neighbour service that is not built yet: one line in the start-up log and in
// "vantrell_not_built.log" the first time each service is asked, so that a missing behaviour is never
// mistaken for a result.
#pragma once

void svc_not_built(const char* service);
// svc_not_built_asked: the same for a service the user asked for by name (a tool mode, an option), who must
// learn at once that it is not there: the line goes to standard error too.
void svc_not_built_asked(const char* service);

// SVC_NOT_BUILT_ONCE: the report of a stub that may be called every frame; a flag of its own keeps such
// callers off the report's lock after the first call.
#define SVC_NOT_BUILT_ONCE(name)   \
    do {                           \
        static bool noted = false; \
        if (!noted) {              \
            noted = true;          \
            svc_not_built(name);   \
        }                          \
    } while (0)
