// What the game asks of the menus between games: the seats and creation of a game started without the set-up
// screens. Each answer comes from the menus' own tables (the set-up screens' slots) as the menus build it at
// that moment. The game and its in-game dialogs never name the menus; they call this table, which the menus
// define with their routines (engine/menus/game_menu_calls.cpp), so a missing entry fails the link. What the
// game tells the menus goes through its events (game_events.h, cheats.h's mission jump,
// dialogs/game_dialog_events.h); the campaign mission being played is the game's (game_setup.h); the front
// end's texts are read below (base/front_texts.h).
#pragma once

#include <cstdint>

struct GameMenuCalls {
    // The highest open slot that may take a computer becomes one of that race; false when none may.
    bool (*place_computer_player)(int race);
    // A game of this copy from a map file, created; the set-up's code (kGameDescStarted or the refusal).
    uint32_t (*start_created_game)(const char* map_path, const char* game_name, uint32_t type_word,
                                   int32_t speed);
};
extern const GameMenuCalls game_menu_calls;
