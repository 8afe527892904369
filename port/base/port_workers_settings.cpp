/*
 * Wraps the settings lookup in an optional, so a stored 0 stays distinct from no value.
 */
#include "port/base/port_workers_settings.h"

#include "port/base/port_settings.h"

std::optional<double> worker_setting_number(const char* key) {
    double value = 0;
    if (!settings_get_number("vantrell", key, value)) {
        return std::nullopt;
    }
    return value;
}
