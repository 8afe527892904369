#include "svc/svc_dialogs.h"

#include "svc/svc_missing.h"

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

void load_cursors() {
    svc_not_built("load_cursors");
}
void dialogs_init() {
    svc_not_built("dialogs_init");
}
void set_dialog_background(CBitmap*) {
    svc_not_built("set_dialog_background");
}
void init_context_help() {
    svc_not_built("init_context_help");
}
void free_context_help(uint8_t) {}

bool dialogs_handle_event(DialogEvent*) {
    return false;  // no classic dialog is ever open before the dialog framework exists
}
void run_dialog_timers() {}
bool take_pump_stop_request() {
    return false;
}
bool ingame_text_box_open() {
    return false;
}
void cursor_follow_mouse(int, int) {}
void show_system_message(const char* text, int) {
    svc_not_built("show_system_message");
    (void)text;
}
void clip_cursor_to_rect(const KovelRect*) {}
bool selection_box_dragging() {
    return false;
}

void show_beep_message(const char*, int) {
    svc_not_built("show_beep_message");
}
