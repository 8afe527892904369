// The tips: numbered hints of "rez\tips.tbl" shown in an in-game dialog with previous and next buttons and
// the check box that switches the tips at the start of a game. The tip number lives in the classic options
// and moves with each showing; a campaign mission shows its own tip.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;
struct DlgRect;

inline constexpr const char* kTipsTable      = "rez\\tips.tbl";
inline constexpr const char* kTipsDialogFile = "rez\\tips_dlg.bin";
inline constexpr uint16_t    kNoMissionTip   = 65535;

// 80 tips, or 103 in expansion mode.
int tip_count();
// The tip of a campaign mission (kNoMissionTip for none, and for any number past the table's 64).
uint16_t mission_tip(int mission);

int         next_tip_index();
void        tips_prepare(bool in_game);
bool        tips_were_opened_in_game();
void        tips_step(int delta);
const char* current_tip_text();
void        tips_unload();
void        open_tips_dialog(bool in_game);

void tips_show(DialogControl* dialog, int delta);
int  tips_callback(DialogControl* dialog, DialogEvent* event);
int  tips_step_button_proc(DialogControl* control, DialogEvent* event);
int  tips_check_proc(DialogControl* control, DialogEvent* event);
void tip_text_draw(DialogControl* control, int x, int y, const DlgRect* clip);
