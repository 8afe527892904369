// The plain report of a neighbour service that is not built yet: one line in the start-up log and in
// "vantrell_not_built.log" the first time each service is asked, so that a missing behaviour is never
// mistaken for a result.
//
// Every stand-in names the subsystem it stands for, as NOT_BUILT(N) with N the subsystem's row in the table
// of engine/svc/README.md, written where the stand-in is: tools/check-stubs reads the number there and fails
// once that subsystem is built, so that no stand-in outlives the code it stands in for.
#pragma once

// The subsystem a stand-in stands for; made only through NOT_BUILT, so that each one is written out.
struct NotBuilt {
    int subsystem;
};

// not_built_subsystem: the checked value of NOT_BUILT; a number outside the table's 1 to 31 does not compile.
consteval NotBuilt not_built_subsystem(int subsystem) {
    if (subsystem < 1 || subsystem > 31) {
        throw "a stand-in names a subsystem the table does not have";
    }
    return NotBuilt{subsystem};
}
#define NOT_BUILT(subsystem) (not_built_subsystem(subsystem))

// svc_not_built: "<service>: not built yet (subsystem N)" once per service.
void svc_not_built(NotBuilt subsystem, const char* service);
// svc_not_built_asked: the same for a service the user asked for by name (a tool mode, an option), who must
// learn at once that it is not there: the line goes to standard error too.
void svc_not_built_asked(NotBuilt subsystem, const char* service);

// SVC_NOT_BUILT_ONCE: the report of a stub that may be called every frame; a flag of its own keeps such
// callers off the report's lock after the first call.
#define SVC_NOT_BUILT_ONCE(subsystem, name) \
    do {                                    \
        static bool noted = false;          \
        if (!noted) {                       \
            noted = true;                   \
            svc_not_built(subsystem, name); \
        }                                   \
    } while (0)
