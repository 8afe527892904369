// What the stand-ins of subsystems not built yet (the benchmark runs, the AI lab worker, the trainer) ask of
// the program's start: whether the launch asked for their subsystem, and the refusal of a start that cannot
// go on without it. The start sits at the top of the tree, so these stand-ins reach it through this table,
// which it fills before main; an empty table is a launch that asked for none of them.
#pragma once

struct SvcStartHooks {
    bool (*bench_asked)();         // --bench
    bool (*bench_replay_asked)();  // --bench-replay
    bool (*lab_worker_asked)();    // --lab-worker
    bool (*trainer_asked)();       // --trainer
    // The start's failure window and log line for `step`; it ends the program.
    void (*refuse_start)(const char* step, const char* text);
};
extern SvcStartHooks svc_start_hooks;

bool launch_asks_bench();
bool launch_asks_bench_replay();
bool launch_asks_lab_worker();
bool launch_asks_trainer();
// refuse_svc_start: the start's refusal of `step` with `text`; ends the program with 1 even while no start
// has filled the table.
[[noreturn]] void refuse_svc_start(const char* step, const char* text);
