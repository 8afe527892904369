// The two settings the worker pool and the core choice read, kept apart so that the pool itself depends on
// nothing but the platform layer (its thread-sanitizer check builds it alone).
#pragma once

#include <optional>

// The number stored under `key` in the settings section "vantrell", or nothing when there is none.
std::optional<double> worker_setting_number(const char* key);
