#include "svc/svc_console.h"

#include "svc/svc_missing.h"

void end_portrait_transmission() {
    svc_not_built("the console's talking portrait");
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
void console_load_data_panel() {
    svc_not_built("the console's data panel");
}
void console_unload_data_panel() {}
void console_refresh_data_panel() {
    SVC_NOT_BUILT_ONCE("the console's data panel (its refresh)");
}
