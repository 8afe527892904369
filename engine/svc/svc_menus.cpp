// The campaign screens and the multiplayer glue are not built yet: their services say so plainly.
#include "svc/svc_menus.h"

#include "svc/svc_missing.h"

void play_campaign_cinematic() {
    svc_not_built("the campaign cinematics");
}

void continue_campaign(int how) {
    (void)how;
    svc_not_built("the single-player campaign");
}

int add_briefing_trigger(const uint8_t*) {
    svc_not_built("add_briefing_trigger");
    return 0;
}

bool setup_single_player_mission(int, int, bool) {
    svc_not_built("the single-player mission set-up of the campaign screens");
    return false;
}

void set_mission_ready_mark() {
    svc_not_built("the campaign's mission-ready mark");
}

int campaign_mission = 0;

void close_error_popup() {}
