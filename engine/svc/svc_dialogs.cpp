#include "svc/svc_dialogs.h"

#include <cstdio>

#include "svc/svc_missing.h"

// --- the start-up's and the engine shell's block -------------------------------------------------------

void set_cursor(int cursor) {
    (void)cursor;
    svc_not_built("set_cursor");
}

bool point_over_console(int, int) {
    svc_not_built("point_over_console");
    return false;
}

int cursor_for_point() {
    svc_not_built("cursor_for_point");
    return 0;
}

void load_cursors() {
    svc_not_built("load_cursors");
}
void init_context_help() {
    svc_not_built("init_context_help");
}
void free_context_help(uint8_t) {}

void cursor_follow_mouse(int, int) {}
void show_system_message(const char* text, int) {
    svc_not_built("show_system_message");
    (void)text;
}

void show_chat_message(int, const char*, int) {
    svc_not_built("show_chat_message");
}

void show_beep_message(const char*, int) {
    svc_not_built("show_beep_message");
}

void show_ok_box(const char* text) {
    std::fprintf(stderr, "vantrell: %s\n", text != nullptr ? text : "");
    svc_not_built("the OK box");
}

void show_wait_box(const char* text) {
    std::fprintf(stderr, "vantrell: %s\n", text != nullptr ? text : "");
    svc_not_built("the wait box");
}

void show_typing_cursor(bool) {
    svc_not_built("show_typing_cursor");
}

void hide_cursor() {
    svc_not_built("hide_cursor");
}

void end_building_placement() {
    svc_not_built("end_building_placement");
}

void context_help_hide() {
    SVC_NOT_BUILT_ONCE("context_help_hide");
}

void show_context_help_box(const char*, int, int) {
    SVC_NOT_BUILT_ONCE("the context help box (tooltips)");
}

void show_context_help_text(int) {
    SVC_NOT_BUILT_ONCE("the context help");
}
