// What the stand-ins of subsystems not built yet (the benchmark runs, the AI lab worker, the trainer) need of
// the program's start: whether the launch asked for their subsystem, which they read in the launch record
// (port/base/port_launch_record.h), and the refusal of a start that cannot go on without it, which they tell
// the start through an event, since the start sits at the top of the tree.
#pragma once

#include "port/base/port_event_list.h"

bool launch_asks_bench();         // --bench
bool launch_asks_bench_replay();  // --bench-replay
bool launch_asks_lab_worker();    // --lab-worker
bool launch_asks_trainer();       // --trainer

// A start asked for a subsystem not built yet and cannot go on: the step that asked and the text to show.
struct SvcStartRefused {
    const char* step = "";
    const char* text = "";
};
enum class SvcStartRefusedPlace {
    start_failure,  // the start's failure window and log line for the step; it ends the program
    count
};
extern EventList<SvcStartRefused, SvcStartRefusedPlace> svc_start_refused;

// refuse_svc_start: raises the refusal of `step` with `text`; ends the program with 1 even while no start
// listens.
[[noreturn]] void refuse_svc_start(const char* step, const char* text);
