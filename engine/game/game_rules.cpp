/*
 * Collects what the engine knows of the coming game into plain records and hands them to the rules
 * and handicap decisions. apply_rules has to run before fix_game_handicaps, because handicap_view
 * copies the rules flags that the first one decides.
 */
#include "game/game_rules.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ai/AiLevel.h"
#include "ai/Teams.h"
#include "base/game_flags.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "map/mapload.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_mutator_game.h"
#include "port/svc/svc_modes.h"
#include "units/record/PlayerTables.h"
#include "world/map_state.h"

RulesQuestions rules_questions() {
    RulesQuestions q;
    // This field and the multiplayer one are filled first because the handicaps, mutators and mode
    // answers below read them back from the record.
    q.playing_back       = replay_playing || saved_game_restoring;
    q.multiplayer        = multiplayer_game;
    q.mod_loaded         = mod_rules_on != 0;
    q.campaign_mission   = current_mission_index;
    q.team_plan          = team_plan_in_force();
    q.levels_chosen      = computer_levels_chosen();
    q.bench_unit_options = bench_sets_unit_options();
    // During playback the set-up is not asked at all, so the answer is false even if the set-up
    // still holds handicaps.
    q.handicaps          = !q.playing_back && handicaps_chosen(q.multiplayer);
    q.mutators           = coming_game_has_mutators(q.multiplayer);
    q.mode               = setup_mode_chosen() || mode_chosen(q.playing_back);
    q.rules_text         = rules_text();
    return q;
}

void apply_rules() {
    const RulesQuestions q = rules_questions();
    // The log line below reads the outcome back through the rules' own queries, so it can only be
    // put together after this call.
    decide_rules(q);
    char line[160];
    std::snprintf(line, sizeof line, "%s rules%s, flags word 0x%03X, %s",
                  program_rules_apply() ? "own" : "classic", q.playing_back ? " as recorded" : "",
                  static_cast<unsigned>(rules_flags()),
                  mod_content_applies() ? "mod content" : "no mod content");
    startup_log_line("game rules", line);
}

HandicapGameView handicap_view() {
    HandicapGameView v;
    v.playing_back = replay_playing || saved_game_restoring;
    v.multiplayer  = multiplayer_game;
    v.rules_flags  = rules_flags();
    v.local_slot   = local_player_slot;
    // Only the slots the game has: asking for one past the classic table is a fault the table reports.
    const int slots = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    for (int s = 0; s < slots; ++s) {
        const PlayerSlot* slot = get_player_slot(player_slots, s);
        if (slot == nullptr) {
            // A slot the table does not give keeps the view's default entry.
            continue;
        }
        v.slots[s].type   = slot->type;
        // The length stops at the end of the array, so a name that fills it without a closing zero
        // is copied whole and nothing past it is read.
        v.slots[s].name   = std::string(slot->name, strnlen(slot->name, sizeof slot->name));
        v.slots[s].colour = player_color_of_slot(s);
        v.slots[s].row    = player_colour_row(s, is_team_game());
    }
    return v;
}

void fix_game_handicaps() {
    compute_handicaps(handicap_view());
}
