#include "svc/svc_console.h"

#include "svc/svc_missing.h"

void toggle_leaderboard_rows() {
    svc_not_built("the leaderboard");
}
void end_portrait_transmission() {
    svc_not_built("the console's talking portrait");
}
void draw_player_colour_box(DialogControl*, int, int, const DlgRect*) {
    SVC_NOT_BUILT_ONCE("the status list's colour boxes");
}
void draw_resource_icon(DialogControl*, int, int, const DlgRect*) {
    SVC_NOT_BUILT_ONCE("the status list's resource icons");
}
void draw_status_list_label(DialogControl*, int, int, const DlgRect*) {
    SVC_NOT_BUILT_ONCE("the status list's labels");
}
void refresh_status_list_box(DialogControl*, uint16_t) {
    SVC_NOT_BUILT_ONCE("the status list's refresh");
}
void console_portrait_transmission(int, int32_t, int32_t, uint32_t) {
    SVC_NOT_BUILT_ONCE("the console's talking portrait");
}
bool subtitles_enabled() {
    SVC_NOT_BUILT_ONCE("the subtitles option (read as on)");
    return true;
}

void console_load_portrait() {
    svc_not_built("the console's portrait");
}
void console_unload_portrait() {}
void console_refresh_portrait() {
    SVC_NOT_BUILT_ONCE("the console's portrait (its refresh)");
}
void console_load_status_list() {
    svc_not_built("the console's status list box");
}
void console_unload_status_list() {}
void console_load_resource_line() {
    svc_not_built("the console's resource line");
}
void console_unload_resource_line() {}
void console_load_data_panel() {
    svc_not_built("the console's data panel and wireframe");
}
void console_unload_data_panel() {}
void console_refresh_data_panel() {
    SVC_NOT_BUILT_ONCE("the console's data panel (its refresh)");
}
