#include "game/game_launch.h"

#include <algorithm>
#include <cstring>

#include "ai/AiLevel.h"
#include "base/player_slot.h"
#include "game/game_direct.h"
#include "net/game_settings.h"
#include "port/base/port_rules.h"
#include "port/data/port_modraces.h"
#include "port/data/port_team_plan.h"

namespace {

// The mod race index of a launch race; 0 for a classic one.
int mod_race_index(int32_t race) {
    return race >= 256 ? race - 256 : 0;
}

constexpr size_t kClassicPlayers = 8;
constexpr size_t kMostPlayers    = 64;

}  // namespace

void game_launch_free(PortGameLaunch* launch) {
    if (launch != nullptr) {
        *launch = PortGameLaunch{};
    }
}

uint8_t race_byte(int32_t race) {
    if (race >= 0 && race < 256) {
        return static_cast<uint8_t>(race);
    }
    const int base = race > 256 ? mod_race_base(race - 256) : -1;
    return base >= 0 ? static_cast<uint8_t>(base) : static_cast<uint8_t>(kRaceRandom);
}

void apply_launch(const PortGameLaunch& launch) {
    bool levels = false;
    for (size_t p = 0; p < launch.players.size() && p < kSetupEntries; ++p) {
        const PortLaunchPlayer& player = launch.players[p];
        const int               entry  = static_cast<int>(p);
        if (player.team > 0) {
            set_planned_team(entry, player.team);
        }
        if (player.level >= 0 && (p != 0 || launch.watched != 0)) {
            set_setup_level(entry, player.level);
            levels = true;
        }
        if (player.handicap < 100) {
            set_setup_handicap(entry, player.handicap);
        }
        if (player.start >= 0) {
            set_planned_start(entry, player.start);
        }
        if (player.colour_rgb != 0) {
            const auto rgb = static_cast<uint32_t>(player.colour_rgb);
            set_slot_colour_rgb(entry, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                static_cast<uint8_t>(rgb));
        } else if (launch.per_player != 0 && player.colour >= 0) {
            set_setup_colour(entry, player.colour);
        }
    }
    if (!launch.players.empty()) {
        set_local_mod_race(mod_race_index(launch.players[0].race));
    }
    if (!mutators_are_classic(launch.mutators)) {
        set_setup_mutators(launch.mutators);
    }
    if (launch.melee != 0) {
        for (size_t p = 1; p < launch.players.size() && p < kClassicPlayers; ++p) {
            set_computer_mod_race(static_cast<int>(p - 1), mod_race_index(launch.players[p].race));
        }
        // Players past the classic eight are the extended players, each with its own race.
        if (launch.players.size() > kClassicPlayers) {
            const size_t count = std::min(launch.players.size(), kMostPlayers + 1) - kClassicPlayers;
            set_setup_extended_players(static_cast<int>(count), race_byte(launch.players[1].race));
            for (size_t p = kClassicPlayers; p < kClassicPlayers + count; ++p) {
                set_setup_slot_race(static_cast<int>(p), race_byte(launch.players[p].race));
            }
        }
    }
    if (levels) {
        number_seating_rows();
    }
    set_setup_rules(launch.program_rules != 0 ? 1 : 0);
}

void melee_computer_races(const PortGameLaunch& launch) {
    multiplayer_setup = 1;
    std::memset(chosen_races, kNoRace, sizeof chosen_races);
    for (size_t p = 0; p < launch.players.size() && p < kClassicPlayers; ++p) {
        chosen_races[p] = race_byte(launch.players[p].race);
    }
    // The players past the classic eight are seated as the extended slots' computers when the game starts,
    // which fills those slots from the highest down: the last player goes first, so that the players keep
    // their order in the slots, the order the set-up record's entries, the levels and handicaps, follow.
    uint8_t extra[kMostPlayers] = {};
    int     count               = 0;
    for (size_t p = std::min(launch.players.size(), kMostPlayers + 1); p > kClassicPlayers; --p) {
        extra[count++] = race_byte(launch.players[p - 1].race);
    }
    choose_extra_computers(extra, count);
}
