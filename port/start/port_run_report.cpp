#include "port/start/port_run_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluScore.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/replay/port_state_hash.h"

namespace {

// Often enough that a watcher sees the run move, rarely enough that the lines stay readable.
constexpr uint64_t kReportEveryMs = 3000;

uint64_t last_report_ms     = 0;
uint32_t last_report_frames = 0;

// The slots a game's lines walk: the classic eight, or with extended players every slot but the neutral 11.
int last_reported_slot() {
    return extended_players_enabled ? kMaxPlayerSlots : 8;
}

const PlayerSlot& slot_record(int slot) {
    static const PlayerSlot kNone{};
    const PlayerSlot*       record = get_player_slot(player_slots, slot);
    return record != nullptr ? *record : kNone;
}

bool plays(int slot) {
    if (slot == 11) {
        return false;
    }
    const uint8_t type = slot_record(slot).type;
    return type == kSlotComputerGame || type == kSlotHumanOccupied || type == kSlotHumanOut ||
           type == kSlotComputerOut;
}

// A human seat with no start location on the map: it commands nothing and only watches, so it has no
// outcome of its own, whatever the map's rules tell its copy at the end.
bool watches(int slot) {
    return slot >= 0 && slot < 8 && player_slots[slot].type == kSlotHumanOccupied &&
           start_locations[slot].x == 0 && start_locations[slot].y == 0;
}

// Who plays the seat, and for the seat of this copy how it takes part here: a person at a seat with a start
// location plays it, one without only watches; a computer seat is the computer's wherever it is shown.
const char* seat_words(int slot) {
    const uint8_t type = slot_record(slot).type;
    if (type == kSlotComputerGame || type == kSlotComputerOut) {
        return "computer";
    }
    if (slot != local_player_slot) {
        return "human";
    }
    return watches(slot) ? "human, watching here" : "human, playing here";
}

const char* race_word(uint8_t race) {
    switch (race) {
        case kRaceSkor:
            return "Skor";
        case kRaceVelkar:
            return "Velkar";
        case kRaceAurelic:
            return "Aurelic";
        default:
            return "no race";
    }
}

// The game time of the frames run, in the frame length of the game's speed.
void game_time(uint32_t frames, char* out, size_t size) {
    const int      speed = game_speed >= 0 && game_speed < kGameSpeeds ? game_speed : kGameSpeeds - 1;
    const uint64_t seconds =
        static_cast<uint64_t>(frames) * static_cast<uint64_t>(frame_time_ms[speed]) / 1000;
    std::snprintf(out, size, "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
}

// What the player has: its bank, its race's supply in whole units (the tables count halves) and how many of
// its units are workers and buildings.
std::string player_progress(int slot) {
    int workers   = 0;
    int units     = 0;
    int buildings = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner != slot || unit_is_dead(u)) {
            continue;
        }
        ++units;
        const uint32_t flags = units_dat.flags[u->unit_type];
        workers += (flags & kTypeWorker) != 0 ? 1 : 0;
        buildings += (flags & kTypeBuilding) != 0 ? 1 : 0;
    }
    const int race = slot_record(slot).race;
    char      line[160];
    std::snprintf(line, sizeof line, "%d minerals, %d gas, supply %d/%d, %d workers, %d units, %d buildings",
                  *player_minerals_entry(player_minerals, slot), *player_gas_entry(player_gas, slot),
                  (player_supply_used(race, slot) + 1) / 2, player_supply_available(race, slot) / 2, workers,
                  units, buildings);
    return line;
}

}  // namespace

const char* outcome_word(uint8_t outcome) {
    switch (outcome) {
        case kOutcomeVictory:
            return "victory";
        case kOutcomeDefeat:
            return "defeat";
        case kOutcomeDraw:
            return "draw";
        case kOutcomeLeft:
            return "left";
        case kOutcomeHeld:
            return "held";
        default:
            return "playing";
    }
}

int units_of(int player) {
    int n = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        n += u->owner == player && !unit_is_dead(u) ? 1 : 0;
    }
    return n;
}

void units_by_owner(std::span<int> counts) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner < counts.size() && !unit_is_dead(u)) {
            ++counts[u->owner];
        }
    }
}

int victorious_slot() {
    for (int slot = 0; slot < last_reported_slot(); ++slot) {
        if (plays(slot) && !watches(slot) && get_game_outcome(slot) == kOutcomeVictory) {
            return slot;
        }
    }
    return -1;
}

bool write_state_hashes(const std::string& path, const std::vector<uint64_t>& hashes, std::string* error) {
    std::string text;
    text.reserve(hashes.size() * 17);
    char line[24];
    for (const uint64_t h : hashes) {
        std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(h));
        text += line;
    }
    return plat::write_file_atomic(path, text, error);
}

void run_report_frame() {
    const uint64_t now = plat::tick_count_ms();
    if (last_report_ms == 0 || frame_counter < last_report_frames) {
        last_report_ms     = now;
        last_report_frames = frame_counter;
        return;
    }
    if (now - last_report_ms < kReportEveryMs) {
        return;
    }
    char time[16];
    game_time(frame_counter, time, sizeof time);
    const double per_second = static_cast<double>(frame_counter - last_report_frames) * 1000.0 /
                              static_cast<double>(now - last_report_ms);
    std::printf("%s\n", run_progress_text(time, per_second).c_str());
    std::fflush(stdout);
    last_report_ms     = now;
    last_report_frames = frame_counter;
}

std::string run_progress_text(const char* time, double frames_per_second) {
    char head[96];
    std::snprintf(head, sizeof head, "game time %s, frame %u, %.0f frames/s", time, frame_counter,
                  frames_per_second);
    std::string text = head;
    for (int slot = 0; slot < last_reported_slot(); ++slot) {
        if (!plays(slot)) {
            continue;
        }
        text += "; player " + std::to_string(slot + 1) + ": ";
        text += watches(slot) ? std::string("watching") : player_progress(slot);
    }
    return text;
}

std::string run_outcome_text(bool cap_reached) {
    char time[16];
    game_time(frame_counter, time, sizeof time);
    char line[160];
    if (cap_reached) {
        std::snprintf(line, sizeof line,
                      "the frame cap was reached at frame %u (game time %s) before the game ended\n",
                      frame_counter, time);
    } else {
        std::snprintf(line, sizeof line, "the game ended at frame %u (game time %s)\n", frame_counter, time);
    }
    std::string text = line;
    for (int slot = 0; slot < last_reported_slot(); ++slot) {
        if (!plays(slot)) {
            continue;
        }
        if (watches(slot)) {
            std::snprintf(line, sizeof line, "player %d (%s, %s): watching\n", slot + 1,
                          race_word(slot_record(slot).race), seat_words(slot));
        } else {
            std::snprintf(line, sizeof line, "player %d (%s, %s): %s, %d units\n", slot + 1,
                          race_word(slot_record(slot).race), seat_words(slot),
                          outcome_word(get_game_outcome(slot)), units_of(slot));
        }
        text += line;
    }
    return text;
}

std::string run_score_table_text() {
    // The score screen's tabs: the totals (0), units (1), buildings (2) and resources (3), each its three
    // figures after its total, read from the one routine the screen reads them from.
    std::string text;
    char        line[192];
    for (int slot = 0; slot < 8; ++slot) {
        if (!plays(slot) || watches(slot)) {
            continue;
        }
        if (text.empty()) {
            text =
                "the score screen's table:\n"
                "  player  minerals       gas     spent  units made  killed    lost  buildings made   razed  "
                "  lost"
                "     score\n";
        }
        uint32_t total[4], units[4], buildings[4], resources[4];
        score_tab_figures(0, slot, total);
        score_tab_figures(1, slot, units);
        score_tab_figures(2, slot, buildings);
        score_tab_figures(3, slot, resources);
        std::snprintf(line, sizeof line, "  %6d  %8u  %8u  %8u  %10u  %6u  %6u  %14u  %6u  %6u  %8u\n",
                      slot + 1, resources[2], resources[1], resources[3], units[1], units[2], units[3],
                      buildings[1], buildings[2], buildings[3], total[0]);
        text += line;
    }
    return text;
}

void run_report_end(bool cap_reached) {
    std::fputs(run_outcome_text(cap_reached).c_str(), stdout);
    std::fputs(run_score_table_text().c_str(), stdout);
    std::fflush(stdout);
    last_report_ms = 0;
}
