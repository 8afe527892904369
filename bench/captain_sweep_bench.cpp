// The captain sweep at 64 computer players on a 1,024 x 1,024 map: the AI time of each frame's sweep (the
// enemy recount falls into one frame per cycle), as mean, 99th percentile and worst frame, and the frames
// that spike above twice the median. Beside it the plain reference: one loop over every region of every
// computer player that steps each captain once and recounts the enemy, the work a whole sweep cycle spreads
// over its frames; time_vs_plain_pass is a whole cycle's time as a multiple of that loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_reference.h"
#include "bench/bench_unit_scene.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/svc/svc_modes.h"

namespace {

constexpr int kComputers        = 64;
constexpr int kUnitsPerPlayer   = 48;
constexpr int kIntrudersPerBase = 6;

// The seats and alliances the sweep's world takes, given back when its benchmark ends: a later benchmark's
// game of the run (the unit step's) must not find 64 computers at war, whose units a frame removes.
class SeatedComputers {
public:
    SeatedComputers() {
        for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
            if (const PlayerSlot* s = get_player_slot(player_slots, slot)) {
                slots_.push_back(*s);
            }
        }
        std::memcpy(alliances_, player_alliances, sizeof alliances_);
    }
    ~SeatedComputers() {
        free_captains();
        size_t next = 0;
        for (int slot = 0; slot < kMaxPlayerSlots && next < slots_.size(); ++slot) {
            if (PlayerSlot* s = get_player_slot(player_slots, slot)) {
                *s = slots_[next++];
            }
        }
        std::memcpy(player_alliances, alliances_, sizeof alliances_);
        extended_players_enabled = false;
        reset_ai_players();
    }
    SeatedComputers(const SeatedComputers&)            = delete;
    SeatedComputers& operator=(const SeatedComputers&) = delete;

private:
    std::vector<PlayerSlot> slots_;
    uint8_t                 alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
};

// Slots 0..64 but the map's neutral 11 are computers, every one at war with every other.
void seat_computers() {
    extended_players_enabled = true;
    int seated               = 0;
    for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
        PlayerSlot* s = get_player_slot(player_slots, slot);
        if (s == nullptr) {
            continue;
        }
        const bool computer = slot != kNeutralPlayer && seated < kComputers;
        s->type             = computer ? kSlotComputerGame : kSlotInactive;
        seated += computer ? 1 : 0;
    }
    for (int a = 0; a < kClassicPlayerSlots; ++a) {
        for (int b = 0; b < kClassicPlayerSlots; ++b) {
            player_alliances[a][b] = a == b ? 1 : 0;
        }
    }
}

// The players' bases on an 8 x 8 grid; each base holds the player's soldiers, half of them defending its
// region's captain, and a few soldiers of the next player, so that captains fight and threats are chosen.
bool build_world() {
    if (!bench_support::fill_bench_units(20000, 0, false)) {
        return false;
    }
    for (int type : {0, 7, 8, 106}) {
        units_dat.ai_idle_order[type] = kOrderComputerIdle;
    }
    unit_scene::arm_soldier_weapon();
    seat_computers();
    reset_ai_players();
    build_strength_tables();
    init_captains(0);
    init_captains(1);
    std::vector<int> computers;
    for (int slot = 0; slot < kMaxPlayerSlots && static_cast<int>(computers.size()) < kComputers; ++slot) {
        if (ai_is_computer_slot(slot)) {
            computers.push_back(slot);
        }
    }
    const int32_t cell = map_size.width_pixels / 8;
    for (size_t i = 0; i < computers.size(); ++i) {
        const int     player = computers[i];
        const int     next   = computers[(i + 1) % computers.size()];
        const int32_t bx     = cell * static_cast<int32_t>(i % 8) + cell / 2;
        const int32_t by     = cell * static_cast<int32_t>(i / 8) + cell / 2;
        for (int k = 0; k < kUnitsPerPlayer + kIntrudersPerBase; ++k) {
            const bool intruder = k >= kUnitsPerPlayer;
            CUnit*     u = create_unit(0, bx + (k % 8) * 40, by + (k / 8) * 40, intruder ? next : player);
            if (u == nullptr) {
                return false;
            }
            update_unit_strength(u);
            if (!intruder && k % 2 == 0) {
                AiCaptain* c = captain_of_unit(u);
                if (c != nullptr && c->state == kCaptainIdle) {
                    set_captain_state(c, kCaptainDefend);
                }
                assign_soldier(c, u, true);
            }
        }
    }
    return true;
}

// The plain pass: every captain of every computer player stepped once, then the enemy recount.
void plain_pass() {
    for (int p = 0; p < ai_players_in_play(); ++p) {
        if (!ai_is_computer_slot(p)) {
            continue;
        }
        for (int32_t r = 1; r < captain_count(); ++r) {
            step_captain(p, r);
        }
    }
    recount_enemy_strength();
}

void BM_CaptainSweep64Players(benchmark::State& state) {
    const SeatedComputers seated;
    if (!build_world()) {
        state.SkipWithError("the benchmark's world could not be made");
        return;
    }
    const int64_t            per_frame = int64_t{ai_players_in_play()} * 333 / 8;
    const int64_t            cycle     = int64_t{ai_players_in_play()} * (captain_sweep_length() - 1);
    const int                frames    = static_cast<int>((cycle + per_frame - 1) / per_frame);
    std::vector<double>      frame_us;
    bench_support::PairTimes times;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                for (int f = 0; f < frames; ++f) {
                    const auto start = Clock::now();
                    step_captains();
                    frame_us.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                }
            },
            [] { plain_pass(); });
    }
    std::vector<double> sorted = frame_us;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double t : frame_us) {
        sum += t;
    }
    const double median = sorted[sorted.size() / 2];
    int          spikes = 0;
    for (double t : frame_us) {
        spikes += t > 2 * median ? 1 : 0;
    }
    state.counters["regions"]          = captain_count();
    state.counters["frames_per_cycle"] = frames;
    state.counters["frame_mean_us"]    = sum / static_cast<double>(frame_us.size());
    state.counters["frame_p99_us"]     = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    state.counters["frame_worst_us"]   = sorted.back();
    state.counters["spike_frames"]     = spikes;
    state.counters["spike_share"]      = static_cast<double>(spikes) / static_cast<double>(frame_us.size());
    bench_support::report_time(state, times, "plain_pass");
}
BENCHMARK(BM_CaptainSweep64Players)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain recount: every unit against every player, the slot and alliance asked each time, into sums
// of its own.
void plain_recount(std::vector<uint32_t>& sums) {
    std::fill(sums.begin(), sums.end(), 0);
    const int32_t count = captain_count();
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        const uint32_t s = std::max(u->air_strength, u->ground_strength);
        if (s == 0 || unit_is_dying(u)) {
            continue;
        }
        const uint16_t region = unit_region(u);
        for (int j = 0; j < ai_players_in_play() && region < count; ++j) {
            if (j != u->owner && ai_is_computer_slot(j) && unit_is_enemy_of(j, u)) {
                sums[static_cast<size_t>(j) * static_cast<size_t>(count) + region] += s;
            }
        }
    }
}

// The enemy recount alone, the one spike of each cycle: every unit against every computer player.
void BM_EnemyRecount64Players(benchmark::State& state) {
    const SeatedComputers seated;
    if (!build_world()) {
        state.SkipWithError("the benchmark's world could not be made");
        return;
    }
    std::vector<uint32_t>    sums(static_cast<size_t>(ai_players_in_play()) *
                                  static_cast<size_t>(captain_count()));
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [] { recount_enemy_strength(); }, [&] { plain_recount(sums); });
    }
    state.counters["units"] = static_cast<double>(kComputers) * (kUnitsPerPlayer + kIntrudersPerBase);
    bench_support::report_time(state, times, "plain_recount");
}
BENCHMARK(BM_EnemyRecount64Players)->Unit(benchmark::kMillisecond);

}  // namespace
