// The main menu (screen 0 of the menu loop) and the choice between the classic game and the expansion.
#pragma once

#include <cstdint>

#include "base/game_archives.h"  // kExpansionCampaigns, expansion_data_present

struct DialogControl;
struct DialogEvent;

inline constexpr const char* kMainMenuFile     = "rez\\gluMain.bin";
inline constexpr const char* kClassicCampaigns = "rez\\glucmpgn.bin";
inline constexpr const char* kVersionText      = "Vantrell-v0.7.3-beta";

// The main menu's answers.
enum MainMenuAnswer : int {
    kAnswerQuit      = 2,
    kAnswerSingle    = 3,
    kAnswerMulti     = 4,
    kAnswerEditor    = 5,
    kAnswerIntro     = 8,
    kAnswerCredits   = 9,
    kAnswerPrepared  = 256,
    kAnswerRoomMatch = 257,
    kAnswerStay      = 65520,
};

int  glue_main_callback(DialogControl* dialog, DialogEvent* event);
void main_menu_set_version_label(DialogControl* dialog);
int  choose_game_for_answer(int answer, bool expansion);
bool require_game_data(int text_index, const char* file_name);
bool require_classic_data();
bool current_game_data_present();
bool choose_game_mode(bool multiplayer);
// open_data_set: the data set of a kind of play (3: single play) switched to the base game's or the
// expansion's, with expansion_mode set to match; false when that set is not installed or cannot be found.
bool open_data_set(int kind, bool expansion);
// classic_data_absent: the game data come from the later edition's storage alone, without a classic
// data archive.
bool classic_data_absent();
// The product code handed to the survey for the game chosen last (the four letters of its locale folder).
const char* chosen_product_code();
