#include "game/gametype.h"

#include <cstring>

#include "game/game_setup.h"

namespace {

const GameTemplate* template_of(const GameSettings* settings) {
    const GameSettings* record = settings != nullptr ? settings : &game_settings;
    return reinterpret_cast<const GameTemplate*>(record->game_template);
}

uint8_t victory_condition() {
    return template_of(nullptr)->victory_condition;
}

}  // namespace

GameTemplate* current_game_template() {
    return reinterpret_cast<GameTemplate*>(game_settings.game_template);
}

bool uses_map_settings(const GameSettings* settings) {
    const GameTemplate* t = template_of(settings);
    return t->victory_condition == 0 && t->starting_units == 0 && t->locked == 0;
}

bool is_one_on_one_game(const GameSettings* settings) {
    return template_of(settings)->victory_condition == kVictoryOneOnOne;
}

bool is_capture_game() {
    return victory_condition() == kVictoryCapture;
}

bool is_greed_game() {
    return victory_condition() == kVictoryGreed;
}

bool is_melee_game() {
    return victory_condition() == kVictoryMelee;
}

bool is_slaughter_game() {
    return victory_condition() == kVictorySlaughter;
}

bool is_sudden_death_game() {
    return victory_condition() == kVictorySuddenDeath;
}

bool is_two_team_split_game() {
    return template_of(nullptr)->game_type == 15;
}

bool is_service_subtype(int type, int sub_type) {
    return type == 128 && sub_type != 0;
}

bool is_service_subtype_game() {
    const GameTemplate* t = template_of(nullptr);
    return is_service_subtype(t->game_type, t->sub_type);
}

bool is_game_type_17_to_22() {
    const uint8_t type = template_of(nullptr)->game_type;
    return type >= 17 && type <= 22;
}

bool game_forbids_saving() {
    return template_of(nullptr)->locked != 0;
}

bool alliances_allowed() {
    const GameTemplate* t = template_of(nullptr);
    return t->alliances_changeable == 1 && t->locked == 0;
}

bool cheats_allowed() {
    return template_of(nullptr)->cheats_allowed == 1;
}

bool computer_mode_1_or_3() {
    const uint8_t mode = template_of(nullptr)->computer_players;
    return mode == 1 || mode == 3;
}

bool game_category_is(int n) {
    return game_settings.service_category == n;
}

uint32_t template_parameter() {
    return template_of(nullptr)->parameter;
}

uint16_t template_subvalue() {
    return template_of(nullptr)->sub_value;
}
