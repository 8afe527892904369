#include "svc/svc_console.h"

#include "svc/svc_missing.h"

bool subtitles_enabled() {
    SVC_NOT_BUILT_ONCE("the subtitles option (read as on)");
    return true;
}

void console_load_data_panel() {
    svc_not_built("the console's data panel");
}
void console_unload_data_panel() {}
void console_refresh_data_panel() {
    SVC_NOT_BUILT_ONCE("the console's data panel (its refresh)");
}
