// The join game screen (screens 10 and 21 of the menu loop): the games the active provider advertises,
// refreshed once a second with the selection kept by the game's id, the selected game's settings, and
// joining it, going back, or creating a game instead.
#pragma once

#include <cstdint>

#include "net/net_glue.h"

struct DialogControl;
struct DialogEvent;

inline constexpr const char* kJoinGameFile = "rez\\gluJoin.bin";

void glue_join_game();
int  join_game_callback(DialogControl* dialog, DialogEvent* event);
int  join_game_list_callback(DialogControl* list, DialogEvent* event);

// join_game_list_refresh: rebuilds the list from the provider's listings, keeping the selected game.
void join_game_list_refresh(DialogControl* list);
// join_game_show: the selected game's settings in labels 6 to 12, and its listing copied as the game to join.
void join_game_show(DialogControl* dialog);
// join_game_find_id: the id of the listed game whose item has exactly this text; 0 when none.
uint32_t join_game_find_id(const char* text);
// The copy of the selected game's listing (zeros when nothing is selected).
const ListedGame& join_game_selected();

// set_join_game_lister: where the screen gets the advertised games (list_network_games by default; tests
// give a scripted network layer's listing, null restores the default).
using JoinGameLister = bool (*)(ListedGameCallback callback, void* user);
void set_join_game_lister(JoinGameLister lister);
