#include "port/base/port_tunables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Filled at start-up and read on the main thread; a plain vector keeps the tunables in the order they were
// registered, which is the order a listing gives.
std::vector<ControlTunable>& tunable_table() {
    static std::vector<ControlTunable> table;
    return table;
}

}  // namespace

void register_tunable(const ControlTunable& tunable) {
    for (ControlTunable& known : tunable_table()) {
        if (std::strcmp(known.name, tunable.name) == 0) {
            known = tunable;
            return;
        }
    }
    tunable_table().push_back(tunable);
}

const ControlTunable* find_tunable(const char* name) {
    for (const ControlTunable& known : tunable_table()) {
        if (std::strcmp(known.name, name) == 0) {
            return &known;
        }
    }
    return nullptr;
}

bool tunable_value(const char* name, double* value) {
    const ControlTunable* tunable = find_tunable(name);
    if (tunable == nullptr) {
        return false;
    }
    *value = *tunable->value;
    return true;
}

bool set_tunable(const char* name, double value) {
    const ControlTunable* tunable = find_tunable(name);
    if (tunable == nullptr) {
        return false;
    }
    const double kept = std::clamp(value, tunable->least, tunable->most);
    *tunable->value   = static_cast<float>(kept);
    tunable_written().raise({*tunable, kept});
    return true;
}

EventList<TunableWritten, TunableWrittenPlace>& tunable_written() {
    static EventList<TunableWritten, TunableWrittenPlace> list;
    return list;
}
