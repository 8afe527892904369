/*
 * Takes a copy of the global options record for an option dialog and later frees that copy,
 * passing one tag to both allocator calls.
 */
#include "dialogs/opt_dlgs.h"

#include "port/base/port_alloc.h"

uint8_t options_dialog_count = 0;

namespace {
constexpr const char* kTag = "opt_dlgs.cpp";
}

OptionsSnapshot* options_snapshot() {
    auto* snapshot  = static_cast<OptionsSnapshot*>(kovel_alloc(sizeof(OptionsSnapshot), kTag, __LINE__, 0));
    snapshot->saved = classic_options;
    snapshot->delay = kOptionsApplyDelay;
    return snapshot;
}

void options_snapshot_free(OptionsSnapshot* snapshot) {
    if (snapshot != nullptr) {
        kovel_free(snapshot, kTag, __LINE__, 0);
    }
}
