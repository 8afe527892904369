// A fatal network error asks the menus to go back to the main menu (screen 25), and the menu loop takes that
// request before the next game. Tests run games without the menus: the request of one test is taken here,
// as the menus would, before the next test starts, so that it never ends that test's game. An error that
// waited for a dialog to show in is likewise the menus' to show: it never pops up in the next test's screen.
// The campaign screen starts each test closed, over the program's own ties. The profile store starts each
// test as the menus leave it: the classic record calls in place (a test's fakes
// of the last test gone), no list, no error and no change pending, and its dialogs closed. The HUD tab's live
// preview starts without the sample map, backdrop or request an earlier test left, and the Settings dialog
// closed on its first tab with no box showing. The map previews read each test's own tileset files: what an
// earlier test's install gave the same tileset is forgotten.
#include <gtest/gtest.h>

#include "engine/menus/gluLogin.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/net_glue.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_profiles.h"
#include "port/hud/port_front_hud.h"
#include "port/replay/port_game_record.h"
#include "port/start/port_campaign_hooks.h"

namespace {

class MenuReturnListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        if (glue_screen == kGlueReturnScreen) {
            glue_screen = kGlueMainMenuScreen;
        }
        forget_kept_network_error();
        install_campaign_hooks();
        campaign_reset();
        profile_store_reset();
        profile_dialogs_reset();
        hud_live_preview_forget();
        settings_dialog_reset();
        map_preview_forget_caches();
        set_skirmish_names({});
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new MenuReturnListener);
    return true;
}();

}  // namespace
