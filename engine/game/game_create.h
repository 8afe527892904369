// The creation of a game of this copy from a map file, which the set-up screens' own start (the menus'
// start_created_game) and the direct starts (game_direct.h) both make: the description checked against the
// template of its type, the computers a start chose seated in the map's open slots, the game created. The
// slots and the description are the set-up's records below (base/player_slot.h, net/game_settings.h).
#pragma once

#include <cstdint>

#include "game/gametype.h"
#include "net/game_settings.h"

// The speed of the last game whose description took its template (the create screen offers it again).
extern int32_t last_game_speed;
// Whether the expansion's data is installed: the menus set it as they look for that data at start; without
// it an expansion-service template is refused.
extern bool expansion_installed;

/*
==========
game_desc_apply_template

Checks a game description (type, sub-type and sub-value, marker kind, tileset, players) against the
template of its type and copies the template in, with the speed the template allows (6 for the ladder and
expansion templates, else the given one). kGameDescStarted, or the code of the first rule broken; the
description is left as it was on a refusal.
==========
*/
uint32_t game_desc_apply_template(GameSettings* description, int32_t speed);

/*
==========
create_local_game_from_map

A game of this copy alone from a map file: the map's header read into the player set-up, the single-player
rules on its slots checked, the description made (the game name, the map's title, players, size, marker
kind and tileset) and checked by game_desc_apply_template, the own slot taken and the game created.
kGameDescStarted, or the refusal's code, with nothing created.
==========
*/
uint32_t create_local_game_from_map(const char* map_path, const char* game_name, uint32_t type_word,
                                    int32_t speed);

// place_computer_player: the highest open slot that may take a computer becomes one of that race; false
// when none may.
bool place_computer_player(int race);
