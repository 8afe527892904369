// The thread-sanitizer build of the worker pool links the pool alone, without the settings store: the pool
// then sizes itself from VANTRELL_WORKERS or the hardware, as it does when the setting is absent.
#include "port/base/port_workers_settings.h"

std::optional<double> worker_setting_number(const char*) {
    return std::nullopt;
}
