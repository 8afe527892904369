// One running copy per data folder. A second copy started on the same data folder ends (code 0) and leaves
// the first one untouched; a copy that restarts itself starts its successor with `--after=<id>`, and the
// successor waits for it to end instead of giving up. Check runs, which write into a tool folder of their
// own, are exempt.
//
// The holder keeps a lock on "vantrell_instance.lock" in the data folder for its whole life; the kernel
// drops the lock however the holder ends, so a crashed copy never blocks the next start. The lock file's
// identity is the folder's own, so folders are told apart as the file system tells them apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_restart.h"  // the restart's command line, kept beside the restart

inline constexpr const char* kInstanceLockName = "vantrell_instance.lock";

// The check; returns when this copy may go on, ends the process with code 0 when it may not. Runs once.
void check_single_instance(const char* window_class);

// The outcome of the check, without ending the process (the check's own body, kept apart for tests).
struct InstanceCheck {
    bool     may_go_on     = false;
    uint32_t holder        = 0;      // the id read from the lock, 0 when none
    bool     waited_holder = false;  // the holder was awaited and ended
};
InstanceCheck check_instance_lock(const std::string& data_folder, uint32_t after_pid, bool wait_for_any);
