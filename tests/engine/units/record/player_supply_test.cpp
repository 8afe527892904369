// A new game's supply maxima: every player the one start's maximum, or in a team game each team's leader the
// maximum of all the team's starts of each race, as the teams hand them in.
#include <gtest/gtest.h>

#include "engine/units/record/PlayerTables.h"
#include "port/data/port_mutator_game.h"

namespace {

uint32_t supply_maximum(int race, int player) {
    return player_score(kScoreSupplyProvided + 3 * race + 2, player);
}

TEST(PlayerSupply, ANewGamesMaximaFollowTheTeams) {
    log_game_mutators(false, false, 0);  // the classic rules: 400 halves a start
    TeamSupplyStarts two_teams;
    two_teams.team_game         = true;
    two_teams.leaders[0]        = 3;
    two_teams.race_counts[0][0] = 2;
    two_teams.race_counts[0][1] = 1;
    two_teams.leaders[1]        = 6;
    two_teams.race_counts[1][2] = 4;
    struct Case {
        const char*      what;
        TeamSupplyStarts teams;
        int              player;
        uint32_t         maxima[3];
    };
    const Case cases[] = {
        {"no teams: a player", TeamSupplyStarts{}, 0, {400, 400, 400}},
        {"no teams: another player", TeamSupplyStarts{}, 7, {400, 400, 400}},
        {"a leader: two starts of one race, one of another, none of the third",
         two_teams,
         3,
         {800, 400, 400}},
        {"another team's leader", two_teams, 6, {400, 400, 1600}},
        {"a player who leads no team holds none", two_teams, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whatever the last game left.
        for (int race = 0; race < 3; ++race) {
            *player_stat_entry(score_row_ref(kScoreSupplyProvided + 3 * race + 2), c.player) = 12345;
        }
        reset_player_counts(c.teams);
        for (int race = 0; race < 3; ++race) {
            EXPECT_EQ(supply_maximum(race, c.player), c.maxima[race]) << "race " << race;
        }
    }
}

}  // namespace
