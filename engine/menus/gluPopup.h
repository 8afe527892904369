// The menu popups: small modal dialogs the menu screens open over themselves (a message with OK, a
// question with OK and Cancel, a message in two parts, a text entry, the choice between the classic game
// and the expansion, and the campaign history). One popup is open at a time: opening one closes the one
// before with its stored result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/campaign_entry.h"

struct DialogControl;
struct DialogEvent;

inline constexpr int16_t kPopupOk          = 1;
inline constexpr int16_t kPopupCancel      = 3;
inline constexpr int16_t kPopupClassicGame = 6;
inline constexpr int16_t kPopupExpansion   = 7;
// Characters a text entry always refuses.
inline constexpr const char* kPopupRefusedCharacters = "*\\/:><|&+^?-";

int  glue_popup_ok(const char* text);
bool glue_popup_ok_cancel(const char* text);
bool glue_popup_ok_split(const char* text, const char* second);
bool glue_popup_edit(const char* prompt, char* text, size_t size, const char* disallowed);
int  glue_popup_game_mode();
// glue_popup_history: the table ends with an entry of mission 0; null when cancelled.
const CampaignEntry* glue_popup_history(const CampaignEntry* table, int furthest);

DialogControl* glue_current_popup();
void           glue_set_current_popup(DialogControl* dialog, int16_t result);
// glue_close_popup_now: closes the open popup with its stored result (3 when none is stored).
void glue_close_popup_now();
// glue_popup_centre: a popup not yet opened placed in the middle of the 640 x 480 screen.
void glue_popup_centre(DialogControl* dialog);

int  popup_callback(DialogControl* dialog, DialogEvent* event);
void fit_text_font(DialogControl* control);
int  edit_popup_callback(DialogControl* dialog, DialogEvent* event);
int  edit_popup_key_proc(DialogControl* control, DialogEvent* event);
int  history_popup_callback(DialogControl* dialog, DialogEvent* event);

// The font the last fit chose (its flag 0x4000, 0x800, 0 or 0x400), for tests.
uint32_t last_fitted_font_flags();
