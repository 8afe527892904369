// The main menu: the front end's answer, or the classic menu when the front end is off, becomes the next
// screen or a new program state; single player and multiplayer settle the classic game or the expansion.
#include "menus/gluMain.h"

#include <cstring>

#include "base/game_archives.h"
#include "base/input_events.h"
#include "base/program_state.h"
#include "base/tbl.h"
#include "dialogs/dlg.h"
#include "game/gametype.h"
#include "menus/gluLogin.h"
#include "menus/gluPopup.h"
#include "menus/glue.h"
#include "menus/room_match_menus.h"
#include "menus/uiSingle.h"
#include "port/base/port_alloc.h"
#include "port/base/port_survey_product.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "sound/snd_music.h"

namespace {

constexpr const char* kTag           = "gluMain.cpp";
constexpr int         kVersionLabel  = 10;
constexpr int         kMenuMusic     = 22;
constexpr const char* kClassicCode   = "MARR";
constexpr const char* kExpansionCode = "MEXP";

const ControlProc kHandlers[11] = {
    nullptr,                      // 1
    &animated_button_proc,        // 2 exit
    &animated_button_proc,        // 3 single player
    &animated_button_proc,        // 4 multiplayer
    &animated_button_proc,        // 5 the editor
    nullptr,                      // 6
    nullptr,                      // 7
    &animated_button_plain_proc,  // 8 intro
    &animated_button_plain_proc,  // 9 credits
    &label_proc,                  // 10 the version
    &animated_button_proc,        // 11
};

// Set before the data check in expansion_chosen and classic_chosen, so it names the game tried
// last even if that game's data were not found.
const char* product_code = kClassicCode;

void start_menu_music() {
    // A game prepared for the front end starts at once: the menu track would only be cut off.
    if (!music_playing() && !front_has_prepared()) {
        play_music_track(kMenuMusic);
    }
}

// The map editor is a Windows program of its own: it cannot start here, which the player reads as the
// popup of a failed start.
void start_map_editor() {
    glue_popup_ok(glue_string(1));
}

bool expansion_chosen() {
    product_code = kExpansionCode;
    set_survey_product_code(product_code);
    // expansion_mode changes only once the campaign file is found; on false the mode in force
    // before stays.
    if (!require_game_data(168, kExpansionCampaigns)) {
        return false;
    }
    expansion_mode = 1;
    return true;
}

// With check false the classic game is taken without looking for its campaign file, as the
// multiplayer choice does.
bool classic_chosen(bool check) {
    product_code = kClassicCode;
    set_survey_product_code(product_code);
    if (check && !require_game_data(167, kClassicCampaigns)) {
        return false;
    }
    expansion_mode = 0;
    return true;
}

// Step 2 of the main menu for answers 3 and 4: the game chosen, or the answer becomes "stay".
int settle_game(int answer, bool expansion) {
    // Without the expansion there is one game to choose, so the expansion argument is ignored and
    // just the classic data are required.
    if (!is_expansion_installed()) {
        if (!require_classic_data()) {
            return kAnswerStay;
        }
        expansion_mode = 0;
        return answer;
    }
    if (expansion) {
        return expansion_chosen() ? answer : kAnswerStay;
    }
    // The campaign file is required for single player only; kAnswerMulti passes with check false.
    return classic_chosen(answer == kAnswerSingle) ? answer : kAnswerStay;
}

void take_use_map_settings() {
    uint8_t bytes[sizeof(GameTemplate)];
    // The template is loaded into a local buffer first, so a failed load leaves the current
    // template unchanged.
    if (load_use_map_settings_template(bytes)) {
        std::memcpy(current_game_template(), bytes, sizeof bytes);
    }
}

}  // namespace

bool open_data_set(int kind, bool expansion) {
    (void)kind;
    if (expansion) {
        // The installed test stands first: expansion_chosen changes the product code as soon as it
        // is called.
        return is_expansion_installed() && expansion_chosen();
    }
    return classic_chosen(true);
}

const char* chosen_product_code() {
    return product_code;
}

bool classic_data_absent() {
    return main_archive() == nullptr && cd_archive() == nullptr;
}

bool require_game_data(int text_index, const char* file_name) {
    (void)text_index;
    // With neither archive open there is no CD archive to ask or search for, so the general lookup
    // decides alone.
    if (classic_data_absent()) {
        return game_file_exists(file_name, nullptr);
    }
    // The lookups run from near to far: the CD archive already open, then the general lookup, and
    // last a search for a CD archive that holds the file.
    if (cd_archive() != nullptr && game_file_exists(file_name, cd_archive())) {
        return true;
    }
    if (game_file_exists(file_name, nullptr)) {
        return true;
    }
    // cd_archive() is asked again after the search, because the null test made earlier says
    // nothing about the archive the search may have opened.
    return find_cd_archive(file_name) != 0 && cd_archive() != nullptr &&
           game_file_exists(file_name, cd_archive());
}

bool require_classic_data() {
    // dialog_result still holds the button the player pressed. It is put back afterwards, so
    // nothing done during the data check can replace that answer.
    const int16_t kept = dialog_result;
    const bool    ok   = require_game_data(167, kClassicCampaigns);
    dialog_result      = kept;
    return ok;
}

bool current_game_data_present() {
    return game_file_exists(expansion_mode != 0 ? kExpansionCampaigns : kClassicCampaigns, nullptr);
}

bool choose_game_mode(bool multiplayer) {
    // The popup is a dialog too and may leave its own answer in dialog_result, so the menu's
    // answer is saved around it.
    const int16_t kept   = dialog_result;
    const int     answer = glue_popup_game_mode();
    bool          taken  = false;
    if (answer == kPopupClassicGame) {
        // The campaign file is checked for single player only. An answer that is neither of the
        // two games leaves taken false and the mode unchanged.
        taken = classic_chosen(!multiplayer);
    } else if (answer == kPopupExpansion) {
        taken = expansion_chosen();
    }
    dialog_result = kept;
    return taken;
}

int choose_game_for_answer(int answer, bool expansion) {
    // The result is 1 when a game has been settled, and 0 when its data are missing or the answer
    // does not start a game.
    if (answer != kAnswerSingle && answer != kAnswerMulti) {
        return 0;
    }
    if (!is_expansion_installed()) {
        if (!require_classic_data()) {
            return 0;
        }
        expansion_mode = 0;
        return 1;
    }
    return settle_game(answer, expansion) == kAnswerStay ? 0 : 1;
}

void main_menu_set_version_label(DialogControl* dialog) {
    DialogControl* label = dialog_find_control(dialog, kVersionLabel);
    if (label == nullptr) {
        return;
    }
    const char*  format = glue_string(3);
    // Counting the whole format, its "%s" included, gives room to spare: a format of 12 characters
    // and a version of 20 reserve 33 bytes, while the result needs 12 - 2 + 20 + 1 = 31.
    const size_t room   = std::strlen(format) + std::strlen(kVersionText) + 1;
    auto*        text   = static_cast<char*>(kovel_alloc(static_cast<uint32_t>(room), kTag, __LINE__, 0));
    // A data text that asks for anything but one text is shown as it stands.
    format_data_text(text, room, format, "s", kVersionText);
    if (label->text != nullptr && (label->flags & kCtrlOwnsBlock) == 0) {
        label->text = nullptr;
    }
    label->text = text;
    // The block is remembered in user as well, because the destroy event frees it through that
    // field; it must not be given another value while the dialog lives.
    label->user = text;
    control_invalidate(label);
}

int glue_main_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                glue_dialog_init(dialog, kHandlers, 11, nullptr);
                break;
            case kUserInit: {
                main_menu_set_version_label(dialog);
                glue_dialog_activate(dialog);
                const int result = dialog_proc(dialog, event);
                start_menu_music();
                return result;
            }
            case kUserDestroy:
                if (DialogControl* label = dialog_find_control(dialog, kVersionLabel);
                    label != nullptr && label->user != nullptr) {
                    // Both pointers are cleared after the block is freed, since dialog_proc still
                    // handles the destroy event afterwards and must not meet the old address.
                    kovel_free(label->user, kTag, __LINE__, 0);
                    label->user = nullptr;
                    label->text = nullptr;
                }
                break;
            case kUserActivate:
                switch (dialog_result) {
                    case kAnswerSingle:
                    case kAnswerMulti: {
                        // The popups opened below may change dialog_result, so the pressed button
                        // is kept and restored before the slide out; glue_main_menu later switches
                        // on that answer.
                        const int16_t pressed = dialog_result;
                        if (!is_expansion_installed()) {
                            if (!require_classic_data()) {
                                return 1;
                            }
                            expansion_mode = 0;
                        } else if (!choose_game_mode(pressed == kAnswerMulti)) {
                            // No game was settled: the event counts as handled and the menu stays
                            // open for another choice.
                            return 1;
                        }
                        dialog_result = pressed;
                        glue_slide_out_begin(dialog);
                        return 1;
                    }
                    case kAnswerEditor:
                        start_map_editor();
                        return 1;
                    default:
                        glue_slide_out_begin(dialog);
                        return 1;
                }
            default:
                break;
        }
    } else if ((event->type == 0 || event->type == 15) && event->key == 32) {
        // Stops key 32 here, so dialog_proc does not get to act on it.
        return 1;
    }
    return dialog_proc(dialog, event);
}

void glue_main_menu() {
    if (room_match_menus.driven) {
        // A room's match was made or joined while another screen showed: its lobby comes before the menu.
        glue_multiplayer = 1;
        glue_screen      = 3;
        glue_screen_leave();
        return;
    }
    // Each pass through the menu starts as single player; the multiplayer and room match answers
    // set the flag again.
    glue_multiplayer = 0;
    start_menu_music();
    int expansion = 0;
    int answer    = front_main(&expansion);
    if (answer == kAnswerSingle || answer == kAnswerMulti) {
        answer = settle_game(answer, expansion != 0);
    }
    if (answer == kAnswerPrepared) {
        // A prepared game that starts becomes answer 0, which the default case turns into screen
        // 0. One that fails becomes kAnswerStay, which leaves glue_screen alone.
        answer = front_start_prepared() != 0 ? 0 : kAnswerStay;
    }
    if (answer == kAnswerRoomMatch) {
        glue_multiplayer = 1;
        glue_screen      = 3;
    }
    // A negative answer from the front end brings up the classic menu. kAnswerStay is 65520, a
    // positive number, so it does not open that menu.
    if (answer < 0) {
        answer = glue_run_screen(kMainMenuFile, "main menu", &glue_main_callback);
    }
    switch (answer) {
        case kAnswerQuit:
            program_state = 2;
            break;
        case kAnswerSingle:
            glue_multiplayer = 0;
            glue_screen      = 5;
            take_use_map_settings();
            break;
        case kAnswerMulti:
            glue_multiplayer = 1;
            glue_screen      = 2;
            take_use_map_settings();
            break;
        case kAnswerIntro:
            program_state = 0;
            break;
        case kAnswerCredits:
            program_state = 8;
            break;
        case kAnswerEditor:
        case kAnswerStay:
            // glue_screen and program_state keep their values for these two answers, so the menu
            // loop meets the same screen number again.
            break;
        case kAnswerRoomMatch:
            break;
        default:
            glue_screen = 0;
            break;
    }
    glue_screen_leave();
}
