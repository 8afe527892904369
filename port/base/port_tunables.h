// The live tunables: float variables of the subsystems that a tool, the live channel or a test reads and
// writes by name.
#pragma once

#include "port/base/port_event_list.h"

// A float variable a tool reads and writes by name, registered once with its range, step and help text; its
// value at registration is its default. The registry reads the variable where its subsystem keeps it, and a
// write clamps to the range, stores into it and raises TunableWritten, so that a subsystem whose variable
// stands for a state of its own (the view's zoom) applies the value its own way.
struct ControlTunable {
    const char* name;
    double      least;
    double      most;
    double      step;
    const char* help;
    float*      value;
};
// register_tunable: adds the tunable (a second registration of the name replaces the first).
void register_tunable(const ControlTunable& tunable);
// tunable_value, set_tunable: false when no tunable has the name.
bool tunable_value(const char* name, double* value);
bool set_tunable(const char* name, double value);
// find_tunable: the registered tunable, or null.
const ControlTunable* find_tunable(const char* name);

// A tool or a caller wrote a tunable: its variable already holds the clamped value.
struct TunableWritten {
    const ControlTunable& tunable;
    double                value;
};
// The places that hear a write, in this order: the game view (its zoom and its camera's smoothing).
enum class TunableWrittenPlace { kView, count };
EventList<TunableWritten, TunableWrittenPlace>& tunable_written();
