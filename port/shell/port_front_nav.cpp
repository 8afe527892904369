#include "port/shell/port_front_nav.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/game/game_direct.h"
#include "engine/net/net_glue.h"
#include "engine/svc/svc_missing.h"
#include "port/base/port_front_log.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_settings.h"
#include "port/data/port_modlist.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_front_replays.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_intro.h"
#include "port/front/port_motion.h"
#include "port/front/port_notes.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_world.h"
#include "port/replay/port_game_record.h"
#include "port/shell/port_front_score.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_loadsave.h"
#include "port/shell/port_mods_dialog.h"
#include "port/shell/port_nav_events.h"
#include "port/svc/svc_control.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_video.h"

namespace {

constexpr PortFrontNavItem kTabs[kFrontTabCount] = {
    {"menu", "Home", 'H'},         {"campaign", "Campaign", 'C'},
    {"skirmish", "Skirmish", 'S'}, {"multiplayer", "Multiplayer", 'M'},
    {"replays", "Replays", 'R'},   {"mods", "Mods", 'D'},
};
constexpr PortFrontNavItem kDropItems[kFrontDropItemCount] = {
    {"settings", "Settings", 'O'},    {"collections", "Collections", 'C'}, {"hotkeys", "Hotkeys", 'H'},
    {"credits", "Show Credits", 'R'}, {"intro", "View Intro", 'I'},        {"notes", "Patch Notes", 'P'},
    {"exit", "Exit Game", 'X'},
};
constexpr const char* kScreenOnlyNames[] = {"bench", "trainer", "lab", "score"};

struct FrontNav {
    bool            drop_menu     = false;
    bool            notifications = true;
    bool            single_player = false;
    bool            target_set    = false;
    std::string     target;  // empty: the campaign
    bool            replay_here     = false;
    bool            watch_here      = false;  // a room match the multiplayer screen watches plays
    bool            returned        = false;
    bool            quit            = false;
    bool            score_done      = false;
    bool            score_here      = false;
    bool            return_to_menus = false;
    std::string     remembered;
    int32_t         campaign_next     = 0;  // the campaign choice's next classic screen
    bool            cinematic_pending = false;
    std::string     prepared_canvas;
    std::string     prepared_map;
    bool            prepared_made = false;
    std::string     delayed;  // the delayed navigation's name
    double          delay  = -1;
    PortFrontResult result = nullptr;
    std::string     target_taken;  // what front_take_single_player_target last handed out
};
FrontNav nav;

bool is(const char* a, std::string_view b) {
    return a != nullptr && b == a;
}

bool in_tables(const char* name) {
    if (name == nullptr) {
        return false;
    }
    for (const PortFrontNavItem& item : kTabs) {
        if (is(name, item.name)) {
            return true;
        }
    }
    for (const PortFrontNavItem& item : kDropItems) {
        if (is(name, item.name)) {
            return true;
        }
    }
    for (const char* screen : kScreenOnlyNames) {
        if (is(name, screen)) {
            return true;
        }
    }
    return false;
}

// The screens this front end cannot show yet, so that navigating to them is refused and their tabs show
// disabled.
bool screen_not_built(const char* name) {
    if (is(name, "bench")) {
        return true;  // NOT_BUILT(28): the benchmark screen
    }
    if (is(name, "trainer")) {
        return true;  // NOT_BUILT(30): the trainer screen
    }
    if (is(name, "lab")) {
        return true;  // NOT_BUILT(29): the AI lab
    }
    return false;
}

uint32_t screen() {
    return front_current_screen();
}

void go_home() {
    front_set_screen(kFrontHome);
    front_world_mood("home", false);
}

// A preview of the score screen ends on the home screen, its content put away.
void leave_score_preview() {
    nav.score_here = false;
    score_close();
    set_front_content(nullptr);
    set_front_result(nullptr);
    go_home();
}

void open_settings() {
    nav.drop_menu = false;
    settings_open(false, nullptr);
}
void open_notes() {
    patch_notes_open(0);
}
void toggle_profile_manager() {
    profile_card_toggle();
}

// The front end runs for a classic screen only when it is on and the GPU presenter shows the frames.
bool front_available() {
    return front_menus_enabled() && gpu_presenter_running();
}

// The live channel's waiting request takes a failed start's reason; the front log keeps it too.
void answer_waiting_request(const std::string& error) {
    front_log("%s", error.c_str());
    control_answer_waiting_error(error);
}

int32_t start_canvas(const std::string& request) {
    svc_not_built(NOT_BUILT(27), "the canvas battles of a prepared start");
    answer_waiting_request("the map could not be made (" + request + "); vantrell_canvas.log says why");
    return 0;
}

}  // namespace

const PortFrontNavItem* front_tabs() {
    return kTabs;
}
const PortFrontNavItem* front_drop_items() {
    return kDropItems;
}
bool front_is_nav_name(const char* name) {
    return in_tables(name);
}

bool front_is_navigable(const char* name) {
    if (!in_tables(name) || is(name, "collections") || is(name, "hotkeys")) {
        return false;
    }
    if (screen() == kFrontScore) {
        return is(name, "menu") || is(name, "exit");
    }
    return !screen_not_built(name);
}

void front_navigate(const char* name) {
    const uint32_t s = screen();
    // 1. the score screen takes "menu" and "exit" only
    if (s == kFrontScore) {
        if (is(name, "exit") && nav.score_here) {
            score_close();
            front_set_exit(kFrontExitQuit);
        } else if (is(name, "menu") || is(name, "exit")) {
            nav.quit = is(name, "exit");
            if (nav.score_here) {
                leave_score_preview();
            } else {
                front_set_exit(kFrontExitScoreDone);
            }
        }
        return;
    }
    // 2. a name that cannot be navigated to does nothing; any other closes the drop menu first
    if (!front_is_navigable(name)) {
        return;
    }
    nav.drop_menu = false;
    // 3. the dialogs over any screen
    if (is(name, "settings")) {
        open_settings();
        return;
    }
    if (is(name, "notes")) {
        open_notes();
        return;
    }
    // 4. a screen's own name
    if (s != kFrontHome && std::strcmp(name, front_screen_name(s)) == 0) {
        return;
    }
    // 5. the single-player screens end, remembering where to go next
    if (s == kFrontSkirmish || s == kFrontCampaign || s == kFrontReplays) {
        if (is(name, "exit")) {
            nav.quit = true;
        } else if (!is(name, "menu")) {
            nav.remembered = name;
        }
        if (s == kFrontCampaign) {
            nav.campaign_next     = 0;
            nav.cinematic_pending = false;
        }
        front_set_exit(s == kFrontSkirmish   ? kFrontExitSkirmishLeave
                       : s == kFrontCampaign ? kFrontExitCampaignEnd
                                             : kFrontExitReplaysLeave);
        return;
    }
    // 6. the tool and multiplayer screens go home first
    if (s == kFrontBench || s == kFrontTrainer || s == kFrontMultiplayer || s == kFrontLab) {
        if (is(name, "exit")) {
            front_set_exit(kFrontExitQuit);
            return;
        }
        go_home();
        if (is(name, "menu")) {
            return;
        }
    }
    // 7. home
    if (is(name, "campaign") || is(name, "skirmish") || is(name, "replays")) {
        // Without a profile the first-start flow asks for one and hands this navigation back once made.
        if (!profile_require(name)) {
            return;
        }
        nav.target        = is(name, "campaign") ? "" : name;
        nav.target_set    = true;
        nav.single_player = true;
        front_set_exit(kFrontExitSinglePlayer);
    } else if (is(name, "multiplayer")) {
        front_set_screen(kFrontMultiplayer);
        lan_open();
    } else if (is(name, "intro")) {
        front_set_exit(kFrontExitIntro);
    } else if (is(name, "credits")) {
        front_set_exit(kFrontExitCredits);
    } else if (is(name, "exit")) {
        front_set_exit(kFrontExitQuit);
    } else if (is(name, "mods")) {
        mods_dialog_open();
    }
}

void front_navigate_animated(const char* name) {
    const bool eligible = is(name, "campaign") || is(name, "skirmish") || is(name, "replays") ||
                          is(name, "multiplayer") || is(name, "menu");
    const bool own      = name != nullptr && std::strcmp(name, front_screen_name(screen())) == 0;
    const bool profiled = is(name, "multiplayer") || is(name, "menu") || !current_profile_name().empty();
    if (eligible && front_is_navigable(name) && !own && screen() != kFrontScore && profiled &&
        !front_exit_fade_running() && !front_delay_running()) {
        nav.drop_menu = false;
        nav.delayed   = name;
        nav.delay     = 0;
        return;
    }
    if (!front_delay_running()) {
        front_navigate(name);
    }
}

bool front_delay_running() {
    return nav.delay >= 0;
}

double front_delay_time() {
    return nav.delay;
}

void front_delay_cancel() {
    nav.delayed.clear();
    nav.delay = -1;
}

bool front_delay_step(double dt) {
    if (nav.delay < 0) {
        return false;
    }
    nav.delay += std::min(dt, 1.0 / 30);
    if (nav.delay >= kFrontDelaySeconds) {
        const std::string name = nav.delayed;
        nav.delayed.clear();
        nav.delay = -1;
        front_navigate(name.c_str());
    }
    return true;
}

void front_keys() {
    const PortUiInput& in = ui_frame_input();
    if (in.keys.empty()) {
        return;
    }
    // The Settings dialog and its boxes take every key while they show.
    if (settings_is_open() || settings_confirmation_state() != kSettingsBoxNone) {
        settings_keys();
        return;
    }
    // 1. a confirmation box answers its own keys, and nothing else takes them while it shows; the profile
    // card and its dialogs take the keys while open
    if (mods_box_state() != kModsBoxNone || profile_keys()) {
        return;
    }
    // 2. the drop menu takes the keys while open
    if (nav.drop_menu) {
        if (ui_key_pressed(kFrontKeyEscape) || ui_key_pressed(kFrontKeyF10) || ui_key_pressed('B')) {
            nav.drop_menu = false;
            return;
        }
        for (const PortFrontNavItem& item : kDropItems) {
            if (ui_key_pressed(item.key)) {
                front_navigate(item.name);
                return;
            }
        }
        return;
    }
    // 3. the dialog over the screen takes the keys while open
    if (patch_notes_is_open()) {
        patch_notes_keys();
        return;
    }
    if (mods_dialog_is_open()) {
        mods_dialog_keys();
        return;
    }
    // 4. by screen: the single-player screens' handlers take every key
    const uint32_t s = screen();
    if (s == kFrontSkirmish || s == kFrontCampaign || s == kFrontReplays) {
        return;
    }
    if (s == kFrontBench || s == kFrontTrainer || s == kFrontMultiplayer || s == kFrontLab ||
        s == kFrontScore) {
        if (ui_key_pressed(kFrontKeyF10)) {
            nav.drop_menu = true;
            return;
        }
        if (s == kFrontMultiplayer && !nav.drop_menu) {
            lan_keys();
        }
        return;
    }
    if (ui_key_pressed(kFrontKeyF10)) {
        nav.drop_menu = true;
        return;
    }
    if (ui_key_pressed(kFrontKeyEscape) || ui_key_pressed('X')) {
        front_navigate("exit");
        return;
    }
    if (ui_key_pressed('N')) {
        nav.notifications = !nav.notifications;
        return;
    }
    if (ui_key_pressed('Y')) {
        nav.drop_menu = false;
        toggle_profile_manager();
        return;
    }
    for (const PortFrontNavItem& tab : kTabs) {
        if (!is(tab.name, "menu") && ui_key_pressed(tab.key)) {
            front_navigate_animated(tab.name);
            return;
        }
    }
}

void set_front_result(PortFrontResult result) {
    nav.result = result;
}
int32_t front_screen_result() {
    if (nav.result == nullptr) {
        return screen() == kFrontMultiplayer ? lan_result() : 0;
    }
    return nav.result();
}

void front_apply_result(int32_t answer) {
    if (answer == 0) {
        return;
    }
    switch (screen()) {
        case kFrontSkirmish:
            front_set_exit(answer);
            break;
        case kFrontCampaign:
            // 18 carries its next classic screen in its high bits: 18 + 256 × next, so a screen's getter
            // answers the choice with the screen it leads to
            if ((answer & 0xFF) == kFrontExitCampaignEnd) {
                nav.campaign_next     = answer >> 8;
                nav.cinematic_pending = campaign_cinematic_pending();
                front_set_exit(kFrontExitCampaignEnd);
            } else if (answer == kFrontExitLoadSave) {
                front_set_exit(answer);
            }
            break;
        case kFrontReplays:
            if (answer == kFrontExitReplayWatch || answer == kFrontExitReplaysLeave) {
                front_set_exit(answer);
            }
            break;
        case kFrontBench:
            answer == 22 ? front_set_exit(kFrontExitPrepared) : answer == 23 ? go_home() : void();
            break;
        case kFrontTrainer:
            answer == 24 ? front_set_exit(kFrontExitPrepared) : answer == 25 ? go_home() : void();
            break;
        case kFrontMultiplayer:
            if (answer == 26) {
                go_home();
            } else if (answer == 27) {
                nav.single_player = false;
                front_set_exit(kFrontExitMultiplayer);
            } else if (answer == 28) {
                front_set_exit(kFrontExitPrepared);
            }
            break;
        case kFrontLab:
            answer == 30 ? front_set_exit(kFrontExitPrepared) : answer == 29 ? go_home() : void();
            break;
        case kFrontScore:
            if (answer == kFrontExitScoreDone) {
                if (nav.score_here) {
                    leave_score_preview();
                } else {
                    front_set_exit(kFrontExitScoreDone);
                }
            }
            break;
        default:
            break;
    }
}

bool front_campaign_goes_on() {
    return (nav.campaign_next >= 7 && nav.campaign_next <= 9) || nav.cinematic_pending;
}

bool front_take_quit_request() {
    const bool was = nav.quit;
    nav.quit       = false;
    return was;
}
bool front_quit_requested() {
    return nav.quit;
}

std::string front_take_remembered() {
    std::string name = std::move(nav.remembered);
    nav.remembered.clear();
    return name;
}

bool front_drop_menu_open() {
    return nav.drop_menu;
}
void front_set_drop_menu(bool open) {
    nav.drop_menu = open;
}
bool front_notifications_shown() {
    return nav.notifications;
}
bool front_mods_dialog_open() {
    return mods_dialog_is_open();
}
bool front_settings_open() {
    return settings_is_open();
}
void front_nav_close_overlays() {
    nav.drop_menu = false;
    if (settings_is_open()) {
        settings_close();
    }
    if (mods_dialog_is_open()) {
        mods_dialog_close();
    }
}

void front_set_profile_setting(const char* name) {
    settings_set_text("vantrell", "profile", name != nullptr ? name : "");
}

namespace {
const PortFrontSkirmishScreen* skirmish_screen = nullptr;
}  // namespace

void set_front_skirmish_screen(const PortFrontSkirmishScreen* screen) {
    skirmish_screen = screen;
}

namespace {
void skirmish_frame() {
    skirmish_frame_due.raise({});
}

// One screen in the front end's frame loop, from its first frame to its answer: `closing` (when given) runs
// once the loop is over, before the screens after it start from an empty input with no pointer held or
// captured from this one.
int32_t run_front_screen(PortFrontContent content, PortFrontResult result, void (*closing)() = nullptr) {
    set_front_content(content);
    set_front_result(result);
    int   width = 0, height = 0;
    float refresh = 0;
    video_front_started(&width, &height, &refresh);
    const int32_t answer = front_frame_loop(width, height, refresh);
    video_front_ended();
    if (closing != nullptr) {
        closing();
    }
    ui_input_release();
    set_front_content(nullptr);
    set_front_result(nullptr);
    return answer;
}
}  // namespace

int32_t front_run_skirmish(int32_t speed) {
    if (!front_available() || skirmish_screen == nullptr) {
        return kFrontExitClassic;
    }
    front_set_screen(kFrontSkirmish);
    skirmish_screen_entered.raise({speed});
    const int32_t answer = run_front_screen(&skirmish_frame, skirmish_screen->result);
    front_set_screen(kFrontHome);
    if (answer == kFrontExitClassic) {
        return kFrontExitClassic;
    }
    // A skirmish prepared on the set-up page: the classic menus start it, and its end comes back here.
    if (answer == kFrontExitSkirmishStart) {
        intro_launch.skirmish_from_front = true;
        profile_count_game();
        return kFrontExitSkirmishStart;
    }
    // A quit waits for the main menu's entry, which answers it; every other end goes back there too.
    nav.quit = nav.quit || answer == kFrontExitQuit;
    return 0;
}

namespace {
// The replays screen's frame: its keys unless the drop menu over it takes them, then its layout.
void replays_frame() {
    if (!nav.drop_menu) {
        replays_keys();
    }
    replays_layout();
}
}  // namespace

int32_t front_run_replays(bool expansion_installed) {
    if (!front_available()) {
        return kFrontExitClassic;
    }
    front_set_screen(kFrontReplays);
    replays_open(expansion_installed);
    const int32_t answer = run_front_screen(&replays_frame, &replays_result, &replays_keep_selection);
    front_set_screen(kFrontHome);
    if (answer == kFrontExitClassic) {
        return kFrontExitClassic;
    }
    // The screen set the chosen replay up to play: the game starts from here, opening with the reveal of its
    // picture, and its end comes back to this screen.
    if (answer == kFrontExitReplayWatch) {
        nav.replay_here = true;
        motion_arm_intro();
        set_state_start();
        return kFrontExitReplayWatch;
    }
    // A quit waits for the main menu's entry, which answers it; every other end goes back there too.
    nav.quit = nav.quit || answer == kFrontExitQuit;
    return 0;
}

namespace {

// The campaign screen's frame: the Load Game dialog over it, and the profile dialogs, take the keys while
// they show. A profile chosen in the manager is the local player already, and the screen hears of it from
// the profile store.
void campaign_frame() {
    const PortProfileDialogs& dialogs = profile_dialog_state();
    if (!load_save_keys() && !dialogs.card_open && !dialogs.manager_open && !dialogs.import_open) {
        campaign_keys(was_save_loaded());
    }
    campaign_layout();
    load_save_dialog();
}

// A loaded saved game is 21; the screen's 18 carries its next classic screen above the low byte.
int32_t campaign_answer() {
    const int32_t result = campaign_result(was_save_loaded());
    return result == kFrontExitCampaignEnd ? result + 256 * campaign_next_classic_screen() : result;
}

// The campaign screen (screen 2) in the frame loop, in place of the classic campaign selection: the
// classic screen to go to next (0 the main menu, 6 this selection again after a cinematic, 7 to 9 a
// race's briefing room), or 0 after a loaded game or a quit, which the next main menu answers.
int32_t run_campaign_screen(const CampaignEntry* current) {
    front_nav_close_overlays();
    front_set_screen(kFrontCampaign);
    front_world_mood("campaign", false);
    nav.campaign_next     = 0;
    nav.cinematic_pending = false;
    campaign_open(current);
    const int32_t answer = run_front_screen(&campaign_frame, &campaign_answer);
    if (is_load_save_open()) {
        close_load_save_dialog();
    }
    int32_t next = 0;
    if (answer == kFrontExitCampaignEnd) {
        next = campaign_next_classic_screen();
        if (campaign_cinematic_pending()) {
            campaign_start_cinematic();
        }
    }
    // A mission on its way to its briefing room, or a loaded save, is one more game of the profile.
    if (answer == kFrontExitLoadSave || (answer == kFrontExitCampaignEnd && next >= 7 && next <= 9)) {
        profile_count_game();
    }
    campaign_close();
    front_set_screen(kFrontHome);
    nav.quit = nav.quit || answer == kFrontExitQuit;
    if (answer == kFrontExitClassic) {
        return kFrontExitClassic;
    }
    return answer == kFrontExitCampaignEnd ? next : 0;
}

}  // namespace

int32_t front_game_ended(const CampaignEntry* current) {
    if (!front_available()) {
        return kFrontExitClassic;
    }
    // A watched room match goes back to the main menu's entry, where the multiplayer screen opens again.
    if (nav.watch_here) {
        nav.watch_here = false;
        front_log("a game ended, back to the multiplayer screen");
        return 0;
    }
    const int32_t result = intro_launch.skirmish_from_front ? 11 : nav.replay_here ? 12 : 0;
    front_log("a game ended%s", result == 11   ? ", back to the skirmish"
                                : result == 12 ? ", back to the replays"
                                               : "");
    nav.returned                     = nav.returned || intro_launch.skirmish_from_front || nav.replay_here;
    intro_launch.skirmish_from_front = false;
    nav.replay_here                  = false;
    if (nav.quit || front_has_prepared()) {
        return 0;
    }
    if (result != 0) {
        return result;
    }
    return run_campaign_screen(current);
}

int32_t front_show_score(const GameEndInfo& end) {
    if (!front_available()) {
        return kFrontExitClassic;
    }
    PortGameRecord record;
    finish_game_record(record, end);
    if (skirmish_from_front()) {
        apply_skirmish_names(record, skirmish_names());
    }
    front_nav_close_overlays();
    front_set_screen(kFrontScore);
    front_world_mood("campaign", false);
    score_open(record, false);
    const int32_t answer = run_front_screen(&score_frame, &score_result, &score_close);
    front_set_screen(kFrontHome);
    nav.score_done = true;
    // A window closed over the screen is a quit the next main menu's entry answers.
    nav.quit = nav.quit || answer == kFrontExitQuit;
    return answer == kFrontExitScoreDone ? 7 : 0;
}

void front_open_score_preview(std::string_view shape) {
    PortGameRecord record;
    make_preview_record(record, shape);
    nav.drop_menu  = false;
    nav.score_here = true;
    front_set_screen(kFrontScore);
    score_open(record, true);
    set_front_content(&score_frame);
    set_front_result(&score_result);
}

bool front_login_passed() {
    const bool flag   = nav.single_player;
    nav.single_player = false;
    if (!flag || !front_menus_enabled()) {
        return false;
    }
    const std::string name = current_profile_name();
    if (name.empty()) {
        return false;
    }
    set_local_player_name(name.c_str());
    front_log("profile %s, the screen passed", name.c_str());
    return true;
}

const char* front_take_single_player_target() {
    if (!nav.target_set) {
        return nullptr;
    }
    nav.target_set   = false;
    nav.target_taken = std::move(nav.target);
    nav.target.clear();
    return nav.target_taken.empty() ? nullptr : nav.target_taken.c_str();
}
bool front_single_player_flag() {
    return nav.single_player;
}

bool front_take_return_to_menus() {
    const bool was      = campaign_cinematic_return() || nav.return_to_menus;
    nav.return_to_menus = false;
    return was;
}

void front_prepare_from_control(const char* canvas, const char* map, bool made) {
    nav.prepared_canvas = canvas != nullptr ? canvas : "";
    nav.prepared_map    = map != nullptr ? map : "";
    nav.prepared_made   = made;
}

bool front_has_prepared() {
    return !nav.prepared_canvas.empty() || !nav.prepared_map.empty();
}

namespace {

int32_t start_prepared() {
    if (!nav.prepared_map.empty()) {
        const std::string path = std::move(nav.prepared_map);
        nav.prepared_map.clear();
        const bool made   = nav.prepared_made;
        nav.prepared_made = false;
        LaunchOptions options;
        options.map = path;
        options.ums = made;
        if (start_game_from_options(options)) {
            return 1;
        }
        answer_waiting_request("the map could not be started (for an .vqm, vantrell_vqm.log says why): " +
                               path);
        return 0;
    }
    if (!nav.prepared_canvas.empty()) {
        const std::string request = std::move(nav.prepared_canvas);
        nav.prepared_canvas.clear();
        return start_canvas(request);
    }
    const PortModList& list = mod_list();
    const int          mod  = active_mod_index();
    if (mod < 0 || mod >= static_cast<int>(list.mods.size())) {
        return 0;
    }
    const std::string& kind = list.mods[mod].home;
    if (kind == "canvas") {
        return start_canvas(list.mods[mod].canvas_tileset);
    }
    if (kind == "bench") {
        svc_not_built(NOT_BUILT(28), "the benchmark run of the home entry");
    } else if (kind == "trainer") {
        svc_not_built(NOT_BUILT(30), "the trainer session of the home entry");
    } else if (kind == "lab") {
        svc_not_built(NOT_BUILT(29), "the AI lab game of the home entry");
    }
    return 0;
}

}  // namespace

int32_t front_start_prepared() {
    // A game the front end starts opens with the reveal of its picture; nothing started leaves none armed
    // for a later game.
    motion_arm_intro();
    // The multiplayer screen prepared a watched room match: its feed's game is no game of the player's, so
    // the profile counts none.
    if (lan_watch_feed_came()) {
        const bool watched = lan_start_watched_match();
        if (!watched) {
            motion_clear();
        }
        nav.watch_here = watched;
        return watched ? 1 : 0;
    }
    const int32_t started = start_prepared();
    if (started == 0) {
        motion_clear();
    } else {
        profile_count_game();
    }
    return started;
}

bool skirmish_from_front() {
    return intro_launch.skirmish_from_front && front_menus_enabled();
}
bool front_skirmish_game_pending() {
    return skirmish_from_front() && gpu_presenter_running();
}
bool front_score_keeps_music() {
    return nav.score_done && !nav.quit && (intro_launch.skirmish_from_front || nav.replay_here);
}
int32_t front_launched_mod_index() {
    const int mod = active_mod_index();
    return mod >= 0 && mod < static_cast<int>(mod_list().mods.size()) ? mod : -1;
}

void profile_card_clicked() {
    if (screen() == kFrontSkirmish) {
        return;
    }
    nav.drop_menu = false;
    toggle_profile_manager();
}

void front_nav_reset() {
    nav          = FrontNav{};
    intro_launch = IntroLaunch{};
    score_reset();
    mods_dialog_reset();
    settings_dialog_reset();
}
