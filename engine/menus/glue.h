// The classic menus between games: one loop that runs one screen after another by the screen number, and
// the set-up every screen shares (its art set's background, palette, fonts, frames and cursor, the
// slide-in and slide-out of its controls, the control sounds and the texts of "rez\gluAll.tbl").
//
// Every screen is one modal dialog. A screen's handler calls glue_dialog_init when its dialog opens and
// glue_dialog_activate once it is set up; the screen's routine sets the next screen number after its modal
// run and calls glue_screen_leave. Everything here runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/front_texts.h"  // the front end's texts, which the menus show
#include "base/player_record.h"
#include "base/program_state.h"
#include "dialogs/dlg.h"
#include "dialogs/effects.h"

// set_glue_screen: the screen the loop runs next becomes `screen`.
void set_glue_screen(int32_t screen);
// The art set whose palette is on screen; -1 makes the next screen fade in.
extern int32_t glue_palette_art;
// How many menu dialogs are open on top of each other, and the top-level one.
extern int32_t        glue_dialog_depth;
extern DialogControl* glue_current_dialog;

inline constexpr int kGlueScreenCount    = 26;
inline constexpr int kGlueArtSetCount    = 12;
inline constexpr int kGlueReturnScreen   = 25;
inline constexpr int kGlueSlideCapacity  = 20;
inline constexpr int kGlueMainMenuScreen = 0;

struct GlueScreen {
    int32_t     number;
    int32_t     art_set;
    const char* folder;
};
// The row of a screen number; numbers outside 0 to 25 answer the closing row {0, 0, "glue\generic\"}.
const GlueScreen& glue_screen_row(int number);

struct GlueArtSetInfo {
    uint32_t    id;
    const char* folder;
    uint16_t    effect_slot;
    uint16_t    shades[3];
    bool        classic_data_only;
};
// The art sets 0 to 11, and the empty 13th row (the art set of screen 4) for 12.
const GlueArtSetInfo& glue_art_set(int index);

// The current screen's art set folder and its own folder, copied into the caller's buffer.
void glue_art_folder(char* buffer, size_t size);
void glue_screen_folder(char* buffer, size_t size);

void glue_menu_loop();
void glue_dialog_init(DialogControl* dialog, const ControlProc* handlers, int count,
                      const BlendConfig* effect);
void glue_dialog_activate(DialogControl* dialog);
void glue_screen_leave();
void glue_dialog_destroy(DialogControl* dialog);
void glue_forget_palette();
// glue_press_control: on the open menu dialog, ID becomes the chosen control (dialog_result) and the dialog
// receives the activate event, so the screen acts as if that control had been used. False, changing
// nothing, outside the menus.
bool glue_press_control(int id);

// --- slides
// -------------------------------------------------------------------------------------------------
struct GlueSlideItem {
    int16_t id;
    int16_t direction;  // 0 in from the left, 1 from the top, 2 from the right, 3 from the bottom
};
// glue_slide_in_begin: false (nothing slides) for more than 20 items or a missing control.
bool glue_slide_in_begin(DialogControl* dialog, const GlueSlideItem* items, int count, int delay_ms);
bool glue_slide_out_begin(DialogControl* dialog);
// The user code a screen's dialog receives once its slide-in has ended.
inline constexpr uint32_t kGlueSlideDone = 1029;
void                      glue_slide_restart(DialogControl* dialog, int index, bool slide_in);
// The slide state, for the screens and tests: the items' count and the distance item i has left.
int  glue_slide_count();
int  glue_slide_remaining(int index);
bool glue_slide_closing();
// One 20 ms step of the slide under way.
void glue_slide_tick(DialogControl* dialog, uint16_t timer_id);

// --- texts and files (the front end's texts themselves: base/front_texts.h)
// ----------------------------------------------------------------------------------------
void glue_set_control_text(DialogControl* dialog, int id, const char* text);
// glue_font_line_height: the line height of the font in slot 0 to 3 (0 when the slot holds none).
int glue_font_line_height(int slot);
// glue_load_patch_dialog: a dialog of the game data; null when the data do not hold it.
DialogControl* glue_load_patch_dialog(const char* name);
// glue_load_screen: a screen's dialog of the game data. Without it a screen has nothing to show and nothing
// to choose, and running it again would spin for ever: the program ends, naming WHAT and the file.
DialogControl* glue_load_screen(const char* name, const char* what);
// glue_run_screen: loads the screen as above and runs it modally with HANDLER; its answer.
int glue_run_screen(const char* name, const char* what, ControlProc handler);
// make_game_path: a POSIX path under the game folder; an absolute name stays as it is, and a drive
// letter or a leading backslash names the game folder's root.
void make_game_path(const char* name, char* out, size_t size);
// A four-character provider code, its first letter in the high byte ("MODM").
constexpr uint32_t provider_code(const char (&four)[5]) {
    return uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 |
           uint32_t(uint8_t(four[2])) << 8 | uint32_t(uint8_t(four[3]));
}
void glue_screen_for_provider();
void glue_return_to_main_menu();
void glue_idle_check_return(DialogControl* dialog);
void request_mission_start(int mission, int race, bool expansion);
void detect_expansion();
bool is_expansion_installed();

// The screens of the loop (each sets glue_screen and calls glue_screen_leave).
void glue_main_menu();
void glue_login();
void glue_load_game();

// --- waiting
// ------------------------------------------------------------------------------------------------
// The wait of the loop's entry and the slides' sounds use these; tests give their own.
using GlueWait = void (*)(uint32_t ms);
void set_glue_wait(GlueWait wait);
// glue_pause: the screens' short pauses (a closing modem screen, a cancelled dial), through that wait.
void glue_pause(uint32_t ms);
// A routine the loop calls at the start of each pass of a modal run (after the return check), for
// scripted input in tests; null for none.
void set_glue_pass_hook(void (*hook)(DialogControl* dialog));
