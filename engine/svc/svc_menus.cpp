// The classic menus are not built yet. Without them the program has nowhere to go, so their loop ends the
// program with a plain error instead of spinning.
#include "svc/svc_menus.h"

#include "shell/error.h"
#include "svc/svc_missing.h"

int32_t glue_screen = 0;

void glue_menu_loop() {
    svc_not_built("the classic menus");
    fatal_errorf("the classic menus are not built yet");
}

void credits_run() {
    svc_not_built("the credits");
}

void epilog_run() {
    svc_not_built("the epilogue");
}

bool is_expansion_installed() {
    svc_not_built("the expansion check of the menus");
    return false;
}

void play_campaign_cinematic() {
    svc_not_built("the campaign cinematics");
}

void continue_campaign(int how) {
    (void)how;
    svc_not_built("the single-player campaign");
}

void title_screen() {
    svc_not_built("the title screen");
}

void close_title_dialog() {}

void detect_expansion() {
    svc_not_built("detect_expansion");
}
bool title_dialog_up() {
    return false;
}
void glue_return_to_main_menu() {
    svc_not_built("glue_return_to_main_menu");
}

int add_briefing_trigger(const uint8_t*) {
    svc_not_built("add_briefing_trigger");
    return 0;
}

const char* front_end_text(int) {
    svc_not_built("the front end's texts (rez\\gluAll.tbl)");
    return "";
}
