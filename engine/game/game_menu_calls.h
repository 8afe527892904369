// What the game asks of the menus between games: the front end's texts for its templates and dialogs, the
// campaign's next mission for the mission-jump code, the seats, names and creation of a game started without
// the set-up screens, the title screen's close, the tips dialog of the help menu and the screen the menus
// come back to. The game and its in-game dialogs never name the menus; they call this table, which the menus
// define with their routines (engine/menus/game_menu_calls.cpp), so a missing entry fails the link.
#pragma once

#include <cstdint>

struct GameMenuCalls {
    // Text n of the front end's string table ("" when the data hold none).
    const char* (*front_end_text)(int n);

    // The mission named "<number><letter>" of a race's campaign becomes the campaign's next one; the mission,
    // or 0 (nothing changed) for an unknown mission or the campaign's last.
    int (*choose_campaign_mission)(int race, bool expansion, const char* number);
    // The campaign mission being played, 0 outside campaigns.
    int (*current_campaign_mission)();
    // The mission becomes the current one-player game; false when a step fails.
    bool (*setup_single_player_mission)(int mission);

    // The expansion's data are installed.
    bool (*expansion_data_present)();
    // The highest open slot that may take a computer becomes one of that race; false when none may.
    bool (*place_computer_player)(int race);
    // The names of the computer players of the game being set up.
    void (*name_computer_players)();
    // A game of this copy from a map file, created; the set-up's code (kGameDescStarted or the refusal).
    uint32_t (*start_created_game)(const char* map_path, const char* game_name, uint32_t type_word,
                                   int32_t speed);
    // The title screen closes.
    void (*title_close)();

    // The tips dialog, opened in the game.
    void (*open_tips_dialog)(bool in_game);
    // The screen the menus' loop runs next.
    void (*set_glue_screen)(int32_t screen);
};
extern const GameMenuCalls game_menu_calls;
