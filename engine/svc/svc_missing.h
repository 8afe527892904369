// The plain report of a neighbour service that is not built yet: one line on stderr the first time each
// service is asked, so that a missing behaviour is never mistaken for a result.
#pragma once

void svc_not_built(const char* service);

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
