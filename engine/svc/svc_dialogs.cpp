#include "engine/svc/svc_dialogs.h"

#include "engine/svc/svc_missing.h"

void refresh_screen() {
    svc_not_built("refresh_screen");
}
void mark_dialogs_dirty() {
    svc_not_built("mark_dialogs_dirty");
}

// --- the start-up's and the engine shell's block -------------------------------------------------------
// Filled from the registry-style settings by the dialog layer; zero (nothing pending) until it is built.
ClassicOptions classic_options = {};

void set_cursor(int cursor) {
    (void)cursor;
    svc_not_built("set_cursor");
}

// No classic code path has a counterpart yet: every classic code pointer goes to PortOriginalCodeReached.
const std::vector<ClassicFunction>& get_classic_function_table() {
    static const std::vector<ClassicFunction> table;
    return table;
}
