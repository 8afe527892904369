/*
 * Turns the stored menu quality into one of three whole numbers and keeps it after the first read.
 */
#include "port/front/port_menu_quality.h"

#include <cmath>

#include "port/base/port_settings.h"

namespace {

int32_t kept = -1;  // -1: not read yet

}  // namespace

int32_t menu_quality_from(std::optional<double> stored) {
    // NaN fails the range test, and a fraction such as 1.5 differs from its floor; both give 0.
    if (!stored.has_value() || !(*stored >= 0 && *stored <= 2) || *stored != std::floor(*stored)) {
        return 0;
    }
    return static_cast<int32_t>(*stored);
}

int32_t menu_quality() {
    if (kept < 0) {
        double value = 0;
        kept = menu_quality_from(settings_get_number("vantrell", "menuQuality", value) ? std::optional(value)
                                                                                       : std::nullopt);
    }
    return kept;
}

void set_menu_quality(int32_t quality) {
    kept = quality >= 0 && quality <= 2 ? quality : 0;
}

void forget_menu_quality() {
    kept = -1;
}
