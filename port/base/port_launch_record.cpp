#include "port/base/port_launch_record.h"

#include "port/base/port_start_calls.h"

const LaunchOptions& get_launch_options() {
    return start_calls.launch_options();
}

bool is_check_run() {
    const LaunchOptions& o = get_launch_options();
    return !o.mod_check.empty() || !o.mode_roll.empty();
}
