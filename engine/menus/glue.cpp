// The menu loop, the screens' shared set-up, the slides, the loop's small services and the menus' listeners
// of the game's events.
#include "menus/glue.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/exit_callbacks.h"
#include "base/fatal_error.h"
#include "base/game_archives.h"
#include "base/game_flags.h"
#include "base/input_events.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "base/tbl.h"
#include "console/cur.h"
#include "dialogs/game_dialog_events.h"
#include "game/cheats.h"
#include "game/game_create.h"
#include "game/game_direct.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "menus/gluChat.h"
#include "menus/gluConn.h"
#include "menus/gluCreat.h"
#include "menus/gluJoin.h"
#include "menus/gluLogin.h"
#include "menus/gluMain.h"
#include "menus/gluModem.h"
#include "menus/gluPopup.h"
#include "menus/gluRdy.h"
#include "menus/gluScore.h"
#include "menus/tips.h"
#include "menus/title.h"
#include "menus/uiMulti.h"
#include "menus/uiSingle.h"
#include "net/NetTurns.h"
#include "net/net_glue.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_front_campaign.h"
#include "port/replay/port_observe_mode.h"
#include "port/svc/svc_bench.h"
#include "port/svc/svc_lab.h"
#include "sound/snd.h"
#include "sprites/gamepics.h"
#include "video/font.h"
#include "video/vidinimo.h"

// The art set whose palette is on the display; -1 means none, which makes the next
// glue_dialog_activate set the palette again and fade it in.
int32_t        glue_palette_art    = -1;
// Counts the menu dialogs that are open on top of each other: glue_dialog_init raises it and
// glue_dialog_destroy lowers it. Only the dialog that finds it at 0 sets up background, palette
// and skin.
int32_t        glue_dialog_depth   = 0;
// The outermost dialog of the screen, not the nested one on top. It is null between screens, so
// users test it first.
DialogControl* glue_current_dialog = nullptr;

namespace {

constexpr const char* kTag = "glue.cpp";

// Rows are looked up by index, so row n must describe screen n: number, art set, folder. The extra
// last row answers numbers outside the table, and row 25 has no folder, which glue_screen_folder
// has to allow for.
const GlueScreen kScreens[kGlueScreenCount + 1] = {
    {0, 0, "glue\\mainmenu\\"},    {1, 11, "glue\\simulate"},
    {2, 11, "glue\\selconn\\"},    {3, 11, "glue\\chatroom\\"},
    {4, 12, "glue\\cindergate\\"}, {5, 11, "glue\\login\\"},
    {6, 1, "glue\\campaign\\"},    {7, 2, "glue\\ReadyV\\"},
    {8, 3, "glue\\ReadyS\\"},      {9, 4, "glue\\ReadyA\\"},
    {10, 11, "glue\\gamesel\\"},   {11, 11, "glue\\create\\"},
    {12, 11, "glue\\create\\"},    {13, 11, "glue\\load\\"},
    {14, 7, "glue\\score\\"},      {15, 8, "glue\\score\\"},
    {16, 9, "glue\\score\\"},      {17, 10, "glue\\score\\"},
    {18, 5, "glue\\score\\"},      {19, 6, "glue\\score\\"},
    {20, 11, "glue\\modem\\"},     {21, 11, "glue\\direct\\"},
    {22, 1, "glue\\campaign\\"},   {23, 11, "glue\\gamemode\\"},
    {24, 11, "glue\\gamemode\\"},  {25, 0, nullptr},
    {0, 0, "glue\\generic\\"},
};

// Also looked up by index. The last row, with its empty folder, answers an index out of range. The
// flag at the end marks a set that load_art_sets passes over when the classic data is absent.
const GlueArtSetInfo kArtSets[kGlueArtSetCount + 1] = {
    {0, "glue\\PalMm", 1, {50, 75, 75}, false},
    {1, "glue\\PalCs", 1, {50, 75, 75}, true},
    {2, "glue\\PalRv", 1, {50, 75, 75}, false},
    {3, "glue\\PalRs", 1, {50, 75, 75}, false},
    {4, "glue\\PalRa", 1, {50, 75, 75}, false},
    {5, "glue\\PalAd", 1, {50, 75, 75}, false},
    {6, "glue\\PalAv", 1, {50, 75, 75}, false},
    {7, "glue\\PalSd", 1, {50, 75, 75}, false},
    {8, "glue\\PalSv", 1, {50, 75, 75}, false},
    {9, "glue\\PalVd", 1, {50, 75, 75}, false},
    {10, "glue\\PalVv", 1, {50, 75, 75}, false},
    {11, "glue\\PalNl", 1, {50, 75, 75}, false},
    {0, "", 0, {75, 75, 75}, false},
};

// What the loop loads per art set at its entry.
struct ArtSetData {
    // Set once the whole set is loaded; glue_dialog_init and free_art_sets leave a set alone while
    // it is false.
    bool        loaded;
    uint8_t     effects[16];
    uint8_t     fonts[kFontColourTableSize];
    GrpHeader*  cursor;
    DialogSkin* frames;
};
ArtSetData art_data[kGlueArtSetCount];

// The one background picture the screens share while their art set stays.
struct BackgroundCache {
    CBitmap      picture;
    PaletteEntry palette[kPaletteSize];
    int32_t      art_set;
};
// Owns the pixels. The dialogs' own picture fields only borrow them, so they must not free them. A
// null data pointer means that the next outermost dialog loads the picture.
BackgroundCache background{};
// The palette of the latest outermost dialog, kept apart from the cache so that
// glue_dialog_activate can put it on the display later.
PaletteEntry    shown_palette[kPaletteSize];

// A mission start asked for outside the loop: request_mission_start fills it and
// choose_first_screen takes it up at the loop's next entry, unless glue_multiplayer is set.
struct PendingStart {
    bool     pending;
    uint16_t mission;
    int      race;
    bool     expansion;
};
PendingStart pending_start{};

bool blend_tables_made = false;

// The state of the one slide that can run at a time. Beginning a slide-in resets all of it; a
// slide-out reuses the items the slide-in recorded.
struct Slide {
    GlueSlideItem  items[kGlueSlideCapacity];
    int            count;
    // Pixels each item still has to travel while sliding in; 0 means it has arrived.
    int16_t        remaining[kGlueSlideCapacity];
    // Pixels each item moves in the next slide-out tick; doubled after each move.
    int16_t        step[kGlueSlideCapacity];
    uint32_t       active[kGlueSlideCapacity];
    bool           closing;
    int            delay_ticks;
    // Whether the first moving tick has come, so that the start sound plays once and only after
    // the delay.
    bool           moved;
    // Controls hidden for the length of the slide-in, in the order in which slide_in_done shows
    // them again.
    DialogControl* hidden[64];
    int            hidden_count;
};
Slide slide{};

constexpr uint16_t kSlideTimer         = 7;
constexpr uint16_t kCursorTimer        = 24;
constexpr uint16_t kNetworkErrorTimer  = 46;
constexpr uint32_t kSlideTickMs        = 20;
constexpr int      kScreenRight        = 640;
constexpr int      kScreenBottom       = 480;
constexpr int      kSoundSlideStart    = 172;
constexpr int      kSoundSlideEnd      = 171;
constexpr int      kSoundSlideOut      = 173;
constexpr uint32_t kMenuDialogFlag     = 0x20000000;
constexpr uint32_t kNestedDialogFlag   = 0x8000000;
constexpr uint32_t kDrawsBackground    = 0x20;
constexpr uint32_t kFirstWaitMs        = 1500;
constexpr int      kFadeSteps          = 3;
// Ends with 0, which is where leave_menus stops when it unloads the sounds.
const uint16_t     kGlueSounds[]       = {165, 166, 167, 168, 169, 170, 171, 172, 173, 0};
uint32_t           last_hover_sound_ms = 0;
bool               hover_sound_played  = false;

void sleep_wait(uint32_t ms) {
    plat::sleep_ms(ms);
}
// The wait used by the loop and glue_pause, replaceable through set_glue_wait so that a caller can
// avoid real sleeping.
GlueWait glue_wait                = &sleep_wait;
void (*pass_hook)(DialogControl*) = nullptr;

int art_set_of(int screen) {
    return glue_screen_row(screen).art_set;
}

void art_path(int art_set, const char* file, char* out, size_t size) {
    std::snprintf(out, size, "%s%s", glue_art_set(art_set).folder, file);
}

// Resetting the record also clears the data pointer, so a second call does nothing and the next
// outermost dialog loads a picture again.
void free_background() {
    if (background.picture.data != nullptr) {
        kovel_free(background.picture.data, kTag, __LINE__, 0);
    }
    background.picture = {};
    background.art_set = -1;
}

// The control sounds: a button pressed down or entered plays the hover sound at most once in 200 ms.
void glue_control_sound(int code) {
    if (code == 0) {
        const uint32_t now = dialog_ticks();
        // The flag lets the first sound through even when the clock still stands below 200. The
        // unsigned difference stays right when the tick counter wraps around.
        if (!hover_sound_played || now - last_hover_sound_ms >= 200) {
            hover_sound_played  = true;
            last_hover_sound_ms = now;
            play_ui_sfx(166);
        }
    } else if (code == 1) {
        play_ui_sfx(165);
    }
}

void cursor_tick(DialogControl*, uint16_t) {
    cursor_animate();
}

void network_error_tick(DialogControl* control, uint16_t id) {
    // Stopped first, so that the timer acts once per activation and not every 100 ms.
    dialog_kill_timer(control, id);
    show_deferred_network_error();
}

// Loads the effect table, cursor, font colours and dialog frames of each art set up front, so that
// changing screens later reads only the background picture from this art.
void load_art_sets() {
    for (int i = 0; i < kGlueArtSetCount; ++i) {
        ArtSetData& a = art_data[i];
        if (glue_art_set(i).classic_data_only && classic_data_absent()) {
            // The set keeps loaded at false, and a screen that uses it goes on with the effects,
            // font colours and skin selected before.
            continue;
        }
        char    name[300];
        int32_t w = 0, h = 0;
        art_path(i, "\\tEffect.pcx", name, sizeof name);
        // Cleared first, so that bytes the picture does not fill are zero.
        std::memset(a.effects, 0, sizeof a.effects);
        load_pcx_fatal(name, nullptr, a.effects, sizeof a.effects, &w, &h);
        art_path(i, "\\arrow.grp", name, sizeof name);
        a.cursor = load_grp(name, kTag, __LINE__);
        art_path(i, "\\tFont.pcx", name, sizeof name);
        std::memset(a.fonts, 0, sizeof a.fonts);
        load_pcx_fatal(name, nullptr, a.fonts, sizeof a.fonts, &w, &h);
        art_path(i, "\\Dlg.grp", name, sizeof name);
        a.frames = dialog_skin_from_frames(name, load_grp(name, kTag, __LINE__));
        a.loaded = true;
    }
}

void free_art_sets() {
    for (ArtSetData& a : art_data) {
        if (!a.loaded) {
            continue;
        }
        kovel_free(a.cursor, kTag, __LINE__, 0);
        // If the skin in use draws from these frames, it is deselected before they go; otherwise
        // the dialogs would keep a pointer to freed memory.
        if (skin.frames == a.frames->frames) {
            dialog_skin_select(nullptr);
        }
        // The framework keeps the skin's record in its list until the program ends; only its frames go.
        dialog_skin_free_frames(a.frames);
        // Clears the pointers and loaded, so that a second call frees nothing twice and the next
        // entry to the menus loads afresh.
        a = {};
    }
}

// The loop's entry steps 1 to 4: art, sounds and the control sound hook.
void enter_menus() {
    blend_tables_init(nullptr, nullptr);
    blend_tables_made = true;
    load_art_sets();
    preload_sound_list(kGlueSounds);
    set_dialog_sound_hook(&glue_control_sound);
}

// Undoes enter_menus and the idle hook set by the loop. Sounds are stopped before they are
// unloaded, and the picture is faded out before the art sets go.
void leave_menus() {
    free_background();
    stop_all_sound();
    set_dialog_background(nullptr);
    palette_fade_out(kFadeSteps);
    cursor_hide();
    for (const uint16_t* s = kGlueSounds; *s != 0; ++s) {
        unload_sound(*s);
    }
    set_dialog_sound_hook(nullptr);
    if (blend_tables_made) {
        blend_tables_free();
        blend_tables_made = false;
    }
    free_art_sets();
    dialog_idle_hook = nullptr;
}

// Step 5 for a pending single-player start: the ready room of the race, or the main menu.
void take_pending_start() {
    // Cleared before anything can fail, so that a request which cannot be met is dropped and not
    // tried again at each entry to the menus.
    pending_start.pending = false;
    // A start that skips the login screens may find no player name; text 72 stands in for it, or
    // an empty name if that text is missing.
    if (local_player_name[0] == '\0') {
        set_local_player_name(get_network_text(72) != nullptr ? get_network_text(72) : "");
    }
    multiplayer_game = false;
    expansion_mode   = pending_start.expansion ? 1 : 0;
    // The answer for every failure below; only a mission that was set up and a race from 0 to 2
    // replace it.
    glue_screen      = kGlueMainMenuScreen;
    if ((!pending_start.expansion || is_expansion_installed()) && current_game_data_present() &&
        setup_single_player_mission(pending_start.mission)) {
        // Indexed by race, and not in the order of the screen numbers: race 1 gives screen 7,
        // which run_screen opens as glue_ready_room_velkar, while race 0 gives screen 8.
        static const int kReadyRooms[3] = {8, 7, 9};
        if (pending_start.race >= 0 && pending_start.race < 3) {
            glue_screen = kReadyRooms[pending_start.race];
            set_mission_ready_mark();
            if ((cheat_flags() & 0x20000000u) != 0) {
                // Any state but 4 keeps the loop in glue_menu_loop from running, so with this
                // cheat the ready room is never shown.
                program_state = 1;
            }
            return;
        }
    }
    // Reached when the request was not met; the expansion mode set above must not carry over into
    // the main menu.
    expansion_mode = 0;
}

void choose_first_screen() {
    // These two states lead to score screen 17. The state must become 4 here, or the menu loop
    // would end before showing it.
    if (program_state == 6 || program_state == 7) {
        glue_screen   = 17;
        program_state = 4;
    } else if (pending_start.pending && glue_multiplayer == 0) {
        take_pending_start();
    } else if (!bench_start_pending_replay() && !observe_start_watching() && !lab_next_game()) {
        start_direct_game_once();
    }
}

// Used both from the idle hook, while a dialog is running, and from run_screen, where none may be
// open. The screen number is replaced first, so that the idle hook does not find kGlueReturnScreen
// again and repeat the closing.
void close_current_and_return() {
    glue_screen   = kGlueMainMenuScreen;
    dialog_result = -1;
    glue_close_popup_now();
    glue_error_close();
    if (glue_current_dialog != nullptr) {
        dialog_close(glue_current_dialog);
    }
}

// Runs one screen. The loop calls it again while program_state stays 4, so whatever number
// glue_screen holds when a screen returns decides what comes next.
void run_screen() {
    switch (glue_screen) {
        case 0:
            clear_network_error_shown();
            glue_main_menu();
            break;
        case 2:
            glue_connection();
            break;
        case 3:
            glue_chat();
            break;
        case 5:
            glue_login();
            break;
        case 6:
            glue_campaign_select();
            break;
        case 22:
            glue_expansion_campaign_select();
            break;
        case 7:
            glue_ready_room_velkar();
            break;
        case 8:
            glue_ready_room_skor();
            break;
        case 9:
            glue_ready_room_aurelic();
            break;
        case 10:
        case 21:
            glue_join_game();
            break;
        case 11:
        case 12:
            // Screens 11 and 12 share one dialog and art folder; only the mode passed here tells
            // maps from replays.
            glue_create_game(glue_screen == 12 ? kCreateModeReplays : kCreateModeMaps);
            break;
        case 13:
            glue_load_game();
            break;
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
            glue_score();
            break;
        case 20:
            glue_modem();
            break;
        case kGlueReturnScreen:
            close_current_and_return();
            break;
        default:
            // A number without a case of its own shows nothing; the next pass of the loop opens
            // the main menu.
            glue_screen = kGlueMainMenuScreen;
            break;
    }
}

// Looks only at the dialog's direct children and returns the first match, or null.
DialogControl* control_by_id(DialogControl* dialog, int id) {
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (c->id == id) {
            return c;
        }
    }
    return nullptr;
}

void move_control(DialogControl* c, int dx, int dy) {
    // The old place must be marked before the rectangle changes, or the control would leave its
    // image behind; the invalidation at the end covers the new place.
    control_add_dirty_rect(c);
    c->rect.left   = static_cast<int16_t>(c->rect.left + dx);
    c->rect.right  = static_cast<int16_t>(c->rect.right + dx);
    c->rect.top    = static_cast<int16_t>(c->rect.top + dy);
    c->rect.bottom = static_cast<int16_t>(c->rect.bottom + dy);
    control_invalidate(c);
}

// How far a control must move, in its direction, to leave the screen; and whether it has left it.
int16_t distance_off(const DialogControl* c, int direction) {
    switch (direction) {
        case 0:
            return static_cast<int16_t>(c->rect.right + 1);
        case 1:
            return static_cast<int16_t>(c->rect.bottom + 1);
        case 2:
            return static_cast<int16_t>(kScreenRight - c->rect.left);
        default:
            return static_cast<int16_t>(kScreenBottom - c->rect.top);
    }
}

// Agrees with distance_off: a control moved away by that distance tests true here.
bool off_screen(const DialogControl* c, int direction) {
    switch (direction) {
        case 0:
            return c->rect.right <= 0;
        case 1:
            return c->rect.bottom <= 0;
        case 2:
            return c->rect.left >= kScreenRight;
        default:
            return c->rect.top >= kScreenBottom;
    }
}

// Moves a control by d pixels towards the screen (sliding in) or away from it.
void shift(DialogControl* c, int direction, int d, bool towards) {
    // Away from the screen is negative for the left and top edges and positive for the right and
    // bottom ones, hence the second change of sign in the last two cases.
    const int s = towards ? d : -d;
    switch (direction) {
        case 0:
            move_control(c, s, 0);
            break;
        case 1:
            move_control(c, 0, s);
            break;
        case 2:
            move_control(c, -s, 0);
            break;
        default:
            move_control(c, 0, -s);
            break;
    }
}

void slide_in_done(DialogControl* dialog) {
    play_ui_sfx(kSoundSlideEnd);
    for (int i = 0; i < slide.hidden_count; ++i) {
        // Each hidden control hears that the slide is done before it becomes visible, so that its
        // handler can prepare it first.
        control_send_user_event(slide.hidden[i], kGlueSlideDone, 0);
        control_show(slide.hidden[i]);
    }
    slide.hidden_count = 0;
    // Stopped before the dialog is told, so that a slide begun by the dialog's handler keeps its
    // own timer.
    dialog_kill_timer(dialog, kSlideTimer);
    control_send_user_event(dialog, kGlueSlideDone, 0);
}

void slide_in_tick(DialogControl* dialog) {
    if (slide.delay_ticks > 0) {
        --slide.delay_ticks;
        return;
    }
    if (!slide.moved) {
        slide.moved = true;
        play_ui_sfx(kSoundSlideStart);
    }
    bool left = false;
    for (int i = 0; i < slide.count; ++i) {
        if (slide.active[i] == 0 || slide.remaining[i] <= 0) {
            continue;
        }
        DialogControl* c = control_by_id(dialog, slide.items[i].id);
        const int      d = slide.remaining[i];
        // Moves a quarter of the remaining way, so the control slows down as it arrives: 100 left
        // gives steps of 25, 18 and 14. Below 4 the division would give 0 and the slide would
        // never end, so the rest is taken at once.
        const int      s = d < 4 ? d : d / 4;
        if (c != nullptr) {
            shift(c, slide.items[i].direction, s, true);
        }
        // Counted down even if the control is gone, so that a missing control cannot hold up the
        // end of the slide.
        slide.remaining[i] = static_cast<int16_t>(d - s);
        left |= slide.remaining[i] > 0;
    }
    if (!left) {
        slide_in_done(dialog);
    }
}

// Moves every item that is still visible and closes the dialog once none is. A missing control
// counts as gone, and with no items the first tick closes the dialog.
void slide_out_tick(DialogControl* dialog) {
    bool left = false;
    for (int i = 0; i < slide.count; ++i) {
        DialogControl* c = control_by_id(dialog, slide.items[i].id);
        if (c == nullptr || off_screen(c, slide.items[i].direction)) {
            continue;
        }
        shift(c, slide.items[i].direction, slide.step[i], false);
        // Doubling makes the items speed up: steps of 1, 2, 4 and so on, 255 pixels after eight
        // ticks. The step stops growing at 0x2000, which keeps it within its 16 bits.
        slide.step[i] = static_cast<int16_t>(slide.step[i] < 0x2000 ? slide.step[i] * 2 : slide.step[i]);
        left |= !off_screen(c, slide.items[i].direction);
    }
    if (!left) {
        dialog_kill_timer(dialog, kSlideTimer);
        dialog_close(dialog);
    }
}

}  // namespace

// --- the tables
// ---------------------------------------------------------------------------------------------
const GlueScreen& glue_screen_row(int number) {
    return number >= 0 && number < kGlueScreenCount ? kScreens[number] : kScreens[kGlueScreenCount];
}

const GlueArtSetInfo& glue_art_set(int index) {
    return index >= 0 && index < kGlueArtSetCount ? kArtSets[index] : kArtSets[kGlueArtSetCount];
}

void glue_art_folder(char* buffer, size_t size) {
    std::snprintf(buffer, size, "%s", glue_art_set(art_set_of(glue_screen)).folder);
}

void glue_screen_folder(char* buffer, size_t size) {
    const char* folder = glue_screen_row(glue_screen).folder;
    // A row may have no folder, and a null pointer must not reach the %s.
    std::snprintf(buffer, size, "%s", folder != nullptr ? folder : "");
}

void set_glue_wait(GlueWait wait) {
    // Null brings back the real sleep, so glue_wait can be called without a test.
    glue_wait = wait != nullptr ? wait : &sleep_wait;
}

void glue_pause(uint32_t ms) {
    glue_wait(ms);
}

void set_glue_pass_hook(void (*hook)(DialogControl*)) {
    pass_hook = hook;
}

// --- the loop
// -----------------------------------------------------------------------------------------------
void glue_menu_loop() {
    // Art and sounds must be loaded before any screen is chosen or run, since glue_dialog_init
    // takes its skin and tables from them.
    enter_menus();
    choose_first_screen();
    if (!is_lab_worker()) {
        glue_wait(kFirstWaitMs);
    }
    title_close();
    // No menu palette is on the display yet, so the first screen fades in whatever its art set.
    glue_palette_art = -1;
    palette_fade_out(kFadeSteps);
    cursor_hide();
    // From here on the hook runs while dialogs idle; it is how a return to the main menu reaches a
    // dialog that is still open. leave_menus removes it.
    dialog_idle_hook = &glue_idle_check_return;
    free_background();
    // Leaving the menus means giving program_state any value but 4; the screen that is running
    // still finishes first.
    while (program_state == 4) {
        run_screen();
    }
    leave_menus();
}

void glue_idle_check_return(DialogControl* dialog) {
    // SIGINT or SIGTERM in the menus: no game to wind up, so the program ends here, its exit callbacks
    // saving the settings and profiles as Quit does.
    if (plat::stop_signal() != 0) {
        run_exit_callbacks(static_cast<uint8_t>(plat::exit_code_after_stop(0)));
    }
    if (glue_screen == kGlueReturnScreen) {
        // Closes the open dialog on behalf of glue_return_to_main_menu, which only sets the
        // number.
        close_current_and_return();
    }
    if (pass_hook != nullptr) {
        pass_hook(dialog);
    }
}

// --- the screens' set-up
// ------------------------------------------------------------------------------------
void glue_dialog_init(DialogControl* dialog, const ControlProc* handlers, int count,
                      const BlendConfig* effect) {
    dialog_start_animations(dialog);
    dialog->flags |= kMenuDialogFlag;
    if (handlers != nullptr) {
        for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
            // Handlers are stored by control id, starting at 1: control 3 gets handlers[2]. A
            // control with an id of 0 or less, an id above count or a null entry keeps the handler
            // it has.
            if (c->id > 0 && c->id <= count && handlers[c->id - 1] != nullptr) {
                c->handler = handlers[c->id - 1];
            }
        }
    }
    // The first dialog finds 0 and goes on to the full set-up. A later one tells the screen
    // beneath that it is being left, is marked as nested and returns here, so the screen's
    // picture, palette and timers stay in place.
    if (glue_dialog_depth++ != 0) {
        if (glue_current_dialog != nullptr) {
            control_send_user_event(glue_current_dialog, kUserLeave, 0);
        }
        dialog->flags |= kNestedDialogFlag;
        return;
    }
    const int art = art_set_of(glue_screen);
    // The picture is reused while it is cached; glue_screen_leave drops it when the next screen
    // has another art set.
    if (background.picture.data == nullptr) {
        char name[300];
        art_path(art, "\\BackGnd.pcx", name, sizeof name);
        load_pcx_image(name, &background.picture, background.palette, kTag);
        background.art_set = art;
    }
    // Copies the record, not the pixels: the cache must outlive the dialog's drawing.
    dialog->picture = background.picture;
    std::memcpy(shown_palette, background.palette, sizeof shown_palette);
    dialog->flags |= kDrawsBackground;
    blend_tables_set_palette(shown_palette, effect);
    const GlueArtSetInfo& info = glue_art_set(art);
    const uint8_t levels[2]    = {static_cast<uint8_t>(info.shades[0]), static_cast<uint8_t>(info.shades[1])};
    set_dialog_blend_levels(levels);
    // A set that was skipped at loading has neither tables nor frames to select.
    if (art < kGlueArtSetCount && art_data[art].loaded) {
        set_blend_setting(80, art_data[art].effects[info.effect_slot & 15], 0);
        set_font_colour_tables(art_data[art].fonts);
        dialog_skin_select(art_data[art].frames);
    }
    dialog_set_timer(dialog, kCursorTimer, 50, &cursor_tick);
    // Points into the dialog's own record, which is why glue_dialog_destroy must take it back
    // before that record is gone.
    set_dialog_background(&dialog->picture);
    glue_current_dialog = dialog;
    window_messages_awaited.raise({.rest_while_inactive = false});
}

void glue_dialog_activate(DialogControl* dialog) {
    cursor_show();
    const int art = art_set_of(glue_screen);
    // Screens with the same art set follow each other without a fade. On a change the palette
    // entries are set and everything is marked for redrawing before the fade-in starts.
    if (art != glue_palette_art) {
        set_palette_entries(0, kPaletteSize, shown_palette);
        dialogs_invalidate_all();
        palette_fade_in(kFadeSteps);
        glue_palette_art = art;
    }
    dialog_set_timer(dialog, kNetworkErrorTimer, 100, &network_error_tick);
}

void glue_screen_leave() {
    slide.count        = 0;
    slide.hidden_count = 0;
    // Here glue_screen already names the next screen. Going from screen 10 to 11 keeps picture and
    // palette, since both use set 11; going from 14 to 0 changes from set 7 to set 0, so the
    // picture is freed and the display fades out.
    if (art_set_of(glue_screen) != glue_palette_art) {
        free_background();
        palette_fade_out(kFadeSteps);
        glue_palette_art = -1;
        cursor_hide();
    }
    refresh_screen();
    glue_dialog_depth   = 0;
    glue_current_dialog = nullptr;
    slide               = {};
}

// Acts as if the control with this id had been chosen on the outermost dialog: the result is
// stored first, then the dialog is told to activate. Returns false when no screen is open.
bool glue_press_control(int id) {
    if (glue_current_dialog == nullptr) {
        return false;
    }
    dialog_result = static_cast<int16_t>(id);
    control_send_user_event(glue_current_dialog, kUserActivate, 0);
    return true;
}

void glue_dialog_destroy(DialogControl* dialog) {
    // The depth never falls below 0, because glue_screen_leave may already have reset it. Only the
    // last dialog to go stops the cursor timer and clears the current dialog.
    if (glue_dialog_depth > 0 && --glue_dialog_depth == 0) {
        if (glue_current_dialog != nullptr) {
            dialog_kill_timer(glue_current_dialog, kCursorTimer);
        }
        glue_current_dialog = nullptr;
    }
    // The outermost screen made its own picture the dialogs' background, and the picture goes with the
    // dialog's block: what is drawn after it (a box the closed dialog's choice opens) lands on the screen.
    if (dialog != nullptr && dialog_background() == &dialog->picture) {
        set_dialog_background(nullptr);
    }
}

void glue_forget_palette() {
    // Makes the next glue_dialog_activate set the palette and fade in even if the art set is
    // unchanged.
    glue_palette_art = -1;
}

// --- slides
// -------------------------------------------------------------------------------------------------
bool glue_slide_in_begin(DialogControl* dialog, const GlueSlideItem* items, int count, int delay_ms) {
    slide = {};
    if (count < 0 || count > kGlueSlideCapacity) {
        return false;
    }
    int16_t highest = INT16_MIN;
    for (int i = 0; i < count; ++i) {
        if (control_by_id(dialog, items[i].id) == nullptr || items[i].direction < 0 ||
            items[i].direction > 3) {
            slide = {};
            return false;
        }
        highest = std::max(highest, items[i].id);
    }
    slide.count = count;
    for (int i = 0; i < count; ++i) {
        DialogControl* c = control_by_id(dialog, items[i].id);
        slide.items[i]   = items[i];
        c->flags |= kCtrlNoFrame;
        const int16_t d    = distance_off(c, items[i].direction);
        slide.remaining[i] = d;
        slide.active[i]    = 1;
        // Moves the control away by exactly the distance stored in remaining, so that it ends at
        // its original place when that count reaches 0.
        shift(c, items[i].direction, d, false);
    }
    // The controls after the last sliding one stay hidden until the slide-in ends.
    bool after = false;
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        // The test comes before the update of after, so the sliding control with the highest id is
        // not hidden itself. What counts is the order of the children, not their ids. Controls
        // that were already invisible are not recorded, so the end of the slide does not reveal
        // them.
        if (after && (c->flags & kCtrlVisible) != 0 && slide.hidden_count < 64) {
            control_hide(c);
            slide.hidden[slide.hidden_count++] = c;
        }
        after |= c->id == highest;
    }
    // The delay is counted in whole ticks: 500 ms gives 25, and anything below 20 ms gives none.
    slide.delay_ticks = delay_ms / static_cast<int>(kSlideTickMs);
    dialog_set_timer(dialog, kSlideTimer, kSlideTickMs, &glue_slide_tick);
    return true;
}

// Slides out the items recorded by glue_slide_in_begin; the dialog closes itself from the timer
// when the last one is gone, so this call returns before that.
bool glue_slide_out_begin(DialogControl* dialog) {
    cursor_hide();
    refresh_screen();
    slide.closing = true;
    for (int i = 0; i < slide.count; ++i) {
        slide.step[i]   = 1;
        slide.active[i] = 1;
    }
    // Controls still hidden by an unfinished slide-in stay hidden.
    slide.hidden_count = 0;
    if (slide.count > 0) {
        play_ui_sfx(kSoundSlideOut);
    }
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        // No control may react while the screen is leaving, or a second choice could be made
        // during the slide.
        c->flags &= ~kCtrlTakesInput;
    }
    // Started even without items, because it is the tick that closes the dialog.
    dialog_set_timer(dialog, kSlideTimer, kSlideTickMs, &glue_slide_tick);
    return true;
}

// Runs the slide again for one recorded item. When sliding in, the item jumps off the screen
// first, while items with nothing remaining are skipped by slide_in_tick and stay in place.
void glue_slide_restart(DialogControl* dialog, int index, bool slide_in) {
    if (index < 0 || index >= slide.count) {
        return;
    }
    DialogControl* c = control_by_id(dialog, slide.items[index].id);
    if (c == nullptr) {
        return;
    }
    slide.active[index] = 1;
    if (slide_in) {
        const int16_t d        = distance_off(c, slide.items[index].direction);
        slide.remaining[index] = d;
        shift(c, slide.items[index].direction, d, false);
        slide.closing = false;
    } else {
        slide.step[index] = 1;
        slide.closing     = true;
        play_ui_sfx(kSoundSlideOut);
    }
    dialog_set_timer(dialog, kSlideTimer, kSlideTickMs, &glue_slide_tick);
}

void glue_slide_tick(DialogControl* dialog, uint16_t) {
    // Both directions share one timer and one state, so the flag decides which way a tick moves
    // the items.
    if (slide.closing) {
        slide_out_tick(dialog);
    } else {
        slide_in_tick(dialog);
    }
}

int glue_slide_count() {
    return slide.count;
}
int glue_slide_remaining(int index) {
    return index >= 0 && index < slide.count ? slide.remaining[index] : 0;
}
bool glue_slide_closing() {
    return slide.closing;
}

// --- texts, files and small services
// ------------------------------------------------------------------------
void glue_set_control_text(DialogControl* dialog, int id, const char* text) {
    DialogControl* c = dialog_find_control(dialog, id);
    if (c == nullptr) {
        return;
    }
    // An edit box has its own routine for taking text; an id that the dialog lacks is ignored.
    if (c->type == kCtrlEditBox) {
        edit_box_set_text(c, text);
    } else {
        control_set_text(c, const_cast<char*>(text));
    }
}

int glue_font_line_height(int slot) {
    const ClassicFont* font = slot >= 0 && slot < kFontSlots ? font_slots[slot] : nullptr;
    // The line height is byte 7 of the font's data, so the font must be longer than 7 bytes. An
    // empty slot, a slot out of range or a shorter font gives 0.
    return font != nullptr && font->size > 7 ? font->bytes[7] : 0;
}

DialogControl* glue_load_patch_dialog(const char* name) {
    uint32_t size  = 0;
    void*    bytes = load_file_whole_opt(name, nullptr, &size, true, 0, kTag, __LINE__);
    // Null tells the caller that the file is absent, for dialogs the program can do without;
    // glue_load_screen turns the same null into a fatal error.
    return bytes != nullptr ? dialog_load_bytes(bytes, nullptr, kTag) : nullptr;
}

DialogControl* glue_load_screen(const char* name, const char* what) {
    DialogControl* dialog = glue_load_patch_dialog(name);
    if (dialog == nullptr) {
        fatal_errorf("the %s \"%s\" is not in the game data", what, name);
    }
    return dialog;
}

int glue_run_screen(const char* name, const char* what, ControlProc handler) {
    return dialog_run_modal(glue_load_screen(name, what), handler);
}

// Builds a path for this platform from a name written with backslashes: rez\a becomes the game
// folder followed by /rez/a. A null name counts as empty, and a result longer than the buffer is
// cut off.
void make_game_path(const char* name, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    char folder[260];
    get_game_folder(folder, sizeof folder, 0);
    std::string n = name != nullptr ? name : "";
    for (char& c : n) {
        c = c == '\\' ? '/' : c;
    }
    std::string path;
    if (!n.empty() && n[0] == '/') {
        // On POSIX the game folder's "drive" is the file system's root: a rooted name stays as it is.
        path = n;
    } else if (n.size() >= 2 && n[1] == ':') {
        // A drive letter is dropped and the rest is taken from the root: C:\maps\x becomes
        // /maps/x, and C:maps becomes /maps.
        path = n.substr(2);
        if (path.empty() || path[0] != '/') {
            path = "/" + path;
        }
    } else {
        path = std::string(folder) + "/" + n;
    }
    std::snprintf(out, size, "%s", path.c_str());
}

void glue_screen_for_provider() {
    const uint32_t code = get_network_provider();
    // The array reference accepts only literals of four characters plus the terminator, so a code
    // of the wrong length does not compile.
    auto           is   = [&](const char(&four)[5]) { return code == provider_code(four); };
    if (is("MODM") || is("MDMX")) {
        glue_screen = 20;
    } else if (is("SCBL")) {
        glue_screen = 21;
    } else if (is("UDPN") || is("ATLK") || is("IPXN") || is("IPXX")) {
        glue_screen = 10;
    } else if (is("ZOLO")) {
        glue_screen = 4;
    } else {
        // With no provider or an unknown one there is no game list to show, so the main menu
        // follows.
        glue_screen = 0;
    }
}

void glue_return_to_main_menu() {
    // The online service's windows of other programs do not exist here: only the screen number changes.
    glue_screen = kGlueReturnScreen;
}

void request_mission_start(int mission, int race, bool expansion) {
    // Only records the request, the mission cut to 16 bits; a later request replaces one not yet
    // taken up.
    pending_start = {true, static_cast<uint16_t>(mission), race, expansion};
}

void detect_expansion() {
    // The presence of this one file decides whether the expansion counts as installed; the
    // campaign code is given the same answer so that the two agree.
    expansion_installed = game_file_exists("rez\\epilogX.txt", nullptr);
    set_campaign_expansion_installed(expansion_installed);
}

bool is_expansion_installed() {
    return expansion_installed;
}

void set_glue_screen(int32_t screen) {
    glue_screen = screen;
}

// The menus' listeners of what the game and its dialogs tell them, the mission-jump code's jump among them:
// placed here, with the menu loop every program that shows the menus links.
namespace {

// The screen the menus come back to after a single-player game left through the game menu.
constexpr int32_t kExpansionReturnScreen = 22;

// The mission a mission-jump code names becomes its campaign's next one: a running game ends to the menus,
// which start it; the menus' own screen starts it at once.
void jump_to_mission(const MissionJumpTyped& typed, void*) {
    const int mission = choose_campaign_mission(typed.race, typed.expansion, typed.number);
    // 0 means that no mission fits what was typed, and nothing changes.
    if (mission == 0) {
        return;
    }
    if (game_running) {
        stop_game_loop(4);
    } else if (program_state == 4 && setup_single_player_mission(mission)) {
        program_state = 1;
    }
}

// The comma expression registers the listeners while the program's static data is initialised and
// yields true; the constant exists only to make that happen, hence the attribute against an unused
// warning.
[[maybe_unused]] const bool kMenusHear =
    (game_slots_settled.listen(GameSlotsSettledPlace::menus,
                               [](const GameSlotsSettled&, void*) { name_computer_players(); }),
     menus_passed_by.listen(MenusPassedByPlace::menus, [](const MenusPassedBy&, void*) { title_close(); }),
     tips_asked.listen(TipsAskedPlace::menus, [](const TipsAsked&, void*) { open_tips_dialog(true); }),
     mission_jump_typed.listen(MissionJumpTypedPlace::menus, &jump_to_mission),
     game_left_for_menus.listen(
         GameLeftForMenusPlace::menus,
         [](const GameLeftForMenus&, void*) { set_glue_screen(kExpansionReturnScreen); }),
     true);

}  // namespace
