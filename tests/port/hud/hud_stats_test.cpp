// The stats views' figures and samples on a fixture game with its console loaded: income rates from the
// resource ring, the army mix, losses, the sample store's rewind and thinning, and which slots are sampled;
// the drawing kit and the graph read back as draw-list records; the popup's layout, hit test, unit icons
// cut from the fixture's command icons (one too wide, one cut short) and the side view's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/sprites/grp.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "port/front/port_draw_list.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats.h"
#include "port/hud/port_hud_stats_draw.h"
#include "port/hud/port_hud_stats_popup.h"
#include "port/hud/port_hud_stats_view.h"
#include "tests/support/console_stage.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_console.h"

namespace {

using namespace unit_scene;

// A snapshot of n players without a game: player i in slot i, on the team the list gives (0 none).
PortHudSnapshot players_snapshot(int n, const std::vector<int>& teams = {}) {
    // Colours differ by one from player to player, so a drawn item can be traced back to its
    // player. The eye is set for the first eight rows, and players past the end of the teams list
    // get team 0.
    PortHudSnapshot s;
    s.in_game      = 1;
    s.replay       = 1;
    s.player_count = n;
    for (int i = 0; i < n; ++i) {
        PortHudPlayerRow& p = s.players[i];
        p.slot              = i;
        p.team              = i < static_cast<int>(teams.size()) ? teams[static_cast<size_t>(i)] : 0;
        p.colour            = 0x102030 + i;
        std::snprintf(p.name, sizeof p.name, "Orrin %d", i);
        p.eye  = i < 8 ? 1 : 0;
        p.seen = 1;
    }
    return s;
}

// Copies the records, so they stay usable after the next draw begins; a null list gives an empty
// vector.
std::vector<PortDrawItem> items_drawn() {
    int32_t             n     = 0;
    const PortDrawItem* items = draw_items(&n);
    return items != nullptr ? std::vector<PortDrawItem>(items, items + n) : std::vector<PortDrawItem>{};
}

// Compares red, green and blue exactly and ignores alpha, so an item drawn faded still matches its
// player.
bool same_colour(const PortDrawItem& item, uint32_t rgb) {
    const PortColour c = rgb_colour(rgb, 1);
    return item.color[0] == c.r && item.color[1] == c.g && item.color[2] == c.b;
}

// Sets up a small replay in the engine's globals, from which the tests then read their figures.
// The program state, frame counter and slots are saved once the base stage is up and put back
// before it goes down. A test that changes unit data has to restore that itself.
class HudStats : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        ConsoleStage::SetUp();
        kept_state_ = program_state;
        kept_frame_ = frame_counter;
        std::memcpy(kept_slots_, player_slots, sizeof kept_slots_);
        program_state  = 3;
        replay_playing = true;
        // Slot 0 a human, 1 a computer, 2 open, 11 (the map's neutral slot) marked human: only 0 and 1 count.
        for (int i = 0; i < kClassicPlayerSlots; ++i) {
            player_slots[i] = PlayerSlot{};
        }
        player_slots[0].type  = 2;
        player_slots[1].type  = 1;
        player_slots[1].race  = 5;  // above 2: counted as race 1
        player_slots[2].type  = 3;
        player_slots[11].type = 2;
        frame_counter         = 0;
        // Icons, HUD state and stats views live outside the fixture, so whatever an earlier test
        // left is cleared after the slots and the counter are set.
        reset_unit_icons();
        reset_hud_state();
        reset_stats_views();
    }
    // Views and stores are emptied before the kept counter and slots return, so no sample of this
    // test outlives it. The base stage goes down last, since it came up first.
    void TearDown() override {
        reset_unit_icons();
        stats_view_state() = StatsViewState{};
        frame_counter      = 0;
        reset_stats_stores();
        frame_counter = kept_frame_;
        std::memcpy(player_slots, kept_slots_, sizeof kept_slots_);
        program_state = kept_state_;
        reset_hud_state();
        ConsoleStage::TearDown();
    }
    // Takes one stats step at the given frame without running those in between, so a test can jump
    // ahead or back.
    static void run_to(uint32_t frame) {
        frame_counter = frame;
        sample_stats_frame();
    }
    // Returns null when no unit could be made; a caller that goes on to use the unit must check.
    static CUnit* army_unit(int x, int owner) {
        CUnit* u = seen_unit(kSoldier, x, 600, owner);
        if (u != nullptr) {
            u->status |= kUnitCompleted;
        }
        return u;
    }

    int16_t    kept_state_ = 0;
    uint32_t   kept_frame_ = 0;
    PlayerSlot kept_slots_[kClassicPlayerSlots];
};

// --- figures ---------------------------------------------------------------------------------------------

TEST_F(HudStats, IncomeRatesFromTheRing) {
    // Slot 0 gathers 5 minerals and 2 gas a frame from frame 0; the ring is kept every frame's step.
    struct Case {
        uint32_t    frame;
        int32_t     minerals, gas;
        const char* why;
    };
    // Steady gathering makes the rate 5 × 1429 = 7145 minerals and 2 × 1429 = 2858 gas, whichever
    // entry is the base: the last case is 5 × 1464 × 1429 / 1464, which is 7145 again. Frame 1536
    // is 32 × 48, the last multiple of 48 not above 1571.
    const Case cases[] = {
        {239, 0, 0, "under 240 frames since the base: no rate"},
        {240, 5 * 1429, 2 * 1429, "the first minute: the average since the base frame"},
        {1400, 5 * 1429, 2 * 1429, "still no entry a minute old"},
        // At 3000 the newest entry at most 3000 - 1429 = 1571 old is the one of frame 1536.
        {3000, static_cast<int32_t>((5 * 3000LL - 5 * 1536LL) * 1429 / (3000 - 1536)),
         static_cast<int32_t>((2 * 3000LL - 2 * 1536LL) * 1429 / (3000 - 1536)),
         "from the entry a minute old"},
    };
    // f carries on from one case to the next, so the cases must stand in rising frame order. The
    // totals are written before the step that reads them.
    uint32_t f = 0;
    for (const Case& c : cases) {
        for (; f <= c.frame; ++f) {
            player_minerals_total[0] = static_cast<int32_t>(5 * f);
            player_gas_total[0]      = static_cast<int32_t>(2 * f);
            run_to(f);
        }
        // Starting from -1 proves that the call writes a 0 when there is no rate.
        int32_t minerals = -1, gas = -1;
        player_income_per_minute(0, c.frame, &minerals, &gas);
        EXPECT_EQ(minerals, c.minerals) << c.why;
        EXPECT_EQ(gas, c.gas) << c.why;
    }
    EXPECT_EQ(stats_resource_ring().count, kStatsRingEntries) << "the ring holds its 40 newest";
}

TEST_F(HudStats, TheArmyMixKeeps24TypesMostNumerousFirstTiesByLowerId) {
    // 29 units of 26 types, two types more than a row keeps: 133 and 134, with one unit each and
    // the highest ids among the singles, fall off. Unit types and table flags are changed in
    // place, so the old values are collected here for putting back.
    std::vector<CUnit*>   units;
    std::vector<int>      types;
    std::vector<uint32_t> kept_flags;
    // Types 110..135 once each, 130 twice more and 135 thrice more.
    for (int t = 110; t <= 135; ++t) {
        kept_flags.push_back(units_dat.flags[t]);
        units_dat.flags[t] = 0;
        const int copies   = t == 135 ? 3 : t == 130 ? 2 : 1;
        for (int k = 0; k < copies; ++k) {
            CUnit* u = army_unit(100 + 8 * static_cast<int>(units.size()), 0);
            ASSERT_NE(u, nullptr);
            types.push_back(u->unit_type);
            u->unit_type = static_cast<uint16_t>(t);
            units.push_back(u);
        }
    }
    stats_view_state().popupOn = true;
    PortHudSnapshot s;
    take_hud_snapshot(&s);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would pass
    // altered units on to the teardown.
    for (size_t i = 0; i < units.size(); ++i) {
        units[i]->unit_type = static_cast<uint16_t>(types[i]);
    }
    for (int t = 110; t <= 135; ++t) {
        units_dat.flags[t] = kept_flags[static_cast<size_t>(t - 110)];
    }
    ASSERT_GE(s.player_count, 1);
    const PortHudPlayerRow& p = s.players[0];
    ASSERT_EQ(p.mixCount, 24);
    std::vector<int> want = {135, 130};
    // After 135 and 130 come 110 to 129, then 131 and 132: 22 types with one unit each, lower ids
    // first.
    for (int t = 110; t <= 132; ++t) {
        if (t != 130 && want.size() < 24) {
            want.push_back(t);
        }
    }
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(p.mixTypes[i], want[static_cast<size_t>(i)]) << "position " << i;
    }
    EXPECT_EQ(p.mixCounts[0], 3);
    EXPECT_EQ(p.mixCounts[1], 2);
    EXPECT_EQ(p.mixCounts[2], 1);
    EXPECT_EQ(s.sideShown, 0);
    EXPECT_EQ(s.popupShown, 1);
}

TEST_F(HudStats, LostValueSaturatesAtTheLargestInt) {
    const int  t          = kSoldier;
    const auto kept_min   = units_dat.minerals[t];
    const auto kept_gas   = units_dat.gas[t];
    units_dat.minerals[t] = 65535;
    units_dat.gas[t]      = 65535;
    // Points straight into the count table, so the loss can be set without destroying units.
    // 40,000 × (65,535 + 65,535) is 5,242,800,000, more than twice what an int32_t holds.
    uint32_t* lost        = player_row_entry(player_unit_count_row(count_table_ref(kCountLost), t), 0);
    ASSERT_NE(lost, nullptr);
    *lost              = 40000;  // 40,000 x 131,070 passes 2^31
    int32_t units_lost = 0, value_lost = 0, killed = 0, value_killed = 0;
    player_loss_and_kill_totals(0, &units_lost, &value_lost, &killed, &value_killed);
    EXPECT_EQ(units_lost, 40000);
    EXPECT_EQ(value_lost, INT32_MAX);
    // The stored sample must be capped in the same way as the totals.
    run_to(0);
    ASSERT_EQ(stats_sample_store().samples.size(), 1u);
    EXPECT_EQ(stats_sample_store().samples[0].entries[0].valueLost, INT32_MAX);
    *lost                 = 0;
    units_dat.minerals[t] = kept_min;
    units_dat.gas[t]      = kept_gas;
}

TEST_F(HudStats, ARewindTrimsSamplesAndRingAndSamplesAgainAtOnce) {
    // Each gap is at least the 48 frames of the first interval, so all five frames are sampled.
    for (uint32_t f : {0u, 48u, 96u, 400u, 448u}) {
        run_to(f);
    }
    ASSERT_EQ(stats_sample_store().samples.size(), 5u);
    run_to(390);
    // Held by reference, so the size checks further down see the store as it changes. 390 is 294
    // frames after the newest sample left, 96, which is why it is sampled at once.
    const auto& samples = stats_sample_store().samples;
    ASSERT_EQ(samples.size(), 4u) << "400 and 448 dropped, a new sample at 390 at once";
    EXPECT_EQ(samples.back().frame, 390u);
    EXPECT_EQ(samples[2].frame, 96u);
    const ResourceRing& ring = stats_resource_ring();
    // Walks back from the newest entry. Adding twice the ring's size keeps the index from going
    // negative: next = 0 and k = 39 give 40 % 40 = 0.
    for (int k = 0; k < ring.count; ++k) {
        EXPECT_LE(ring.entries[(ring.next - 1 - k + 2 * kStatsRingEntries) % kStatsRingEntries].frame, 390u);
    }
    // Under the newest kept sample's interval: trimmed, but no new sample.
    run_to(100);
    // 390 is dropped and 100 is only 4 frames after 96, so 0, 48 and 96 remain.
    EXPECT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples.back().frame, 96u);
    // The seek's own trim does the same before any frame runs.
    trim_stats_samples(50);
    // 96 lies after frame 50 and goes; 0 and 48 stay.
    EXPECT_EQ(samples.size(), 2u);
}

TEST_F(HudStats, The2401stSampleHalvesTheStoreAndDoublesTheInterval) {
    for (uint32_t n = 0; n < 2400; ++n) {
        run_to(48 * n);
    }
    ASSERT_EQ(stats_sample_store().samples.size(), 2400u);
    EXPECT_EQ(stats_sample_store().sampleInterval, 48u);
    // Of the 2401 samples the even positions 0, 2 ... 2400 stay, which makes 1201. The newest is
    // among them, so the next step, 48 frames later, is measured against it and falls short of 96.
    run_to(48 * 2400);
    EXPECT_EQ(stats_sample_store().samples.size(), 1201u);
    EXPECT_EQ(stats_sample_store().sampleInterval, 96u);
    EXPECT_EQ(stats_sample_store().samples[1].frame, 96u) << "even positions kept";
    run_to(48 * 2401);
    EXPECT_EQ(stats_sample_store().samples.size(), 1201u) << "48 frames is now under the interval";
}

TEST_F(HudStats, OnlyComputerAndHumanSlotsButElevenAreSampled) {
    army_unit(200, 1);
    // A 65-slot game samples past the classic eight, where slot 11 (marked human here) lies.
    const bool kept_extended = extended_players_enabled;
    // Set only around the one step and put back before the ASSERT, which could leave the test
    // early.
    extended_players_enabled = true;
    run_to(0);
    extended_players_enabled = kept_extended;
    ASSERT_EQ(stats_sample_store().samples.size(), 1u);
    std::vector<int> slots;
    for (const StatsSampleEntry& e : stats_sample_store().samples[0].entries) {
        slots.push_back(e.slot);
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1}));
    // Slot 1 owns a single completed soldier, so that unit's price is its whole army value.
    EXPECT_EQ(stats_sample_store().samples[0].entries[1].armyValue,
              units_dat.minerals[kSoldier] + units_dat.gas[kSoldier]);
    // Outside a replay the ring runs but nothing is sampled.
    reset_stats_views();
    replay_playing = false;
    run_to(10);
    EXPECT_TRUE(stats_sample_store().samples.empty());
    EXPECT_EQ(stats_resource_ring().count, 1);
}

// --- the kit and the graph -------------------------------------------------------------------------------

TEST(StatsKit, FormatsAndTheGraphsScale) {
    // Halves round upwards: -1234.5 becomes -1234 and 999.5 becomes 1000. The comma is placed
    // after rounding, as 999.5 shows.
    EXPECT_EQ(format_stats_number(-1234.5), "-1,234");
    EXPECT_EQ(format_stats_number(999.5), "1,000");
    EXPECT_EQ(format_stats_number(123), "123");
    EXPECT_EQ(format_stats_number(1234567), "1,234,567");
    EXPECT_EQ(format_game_time(0), "0:00");
    // An hour is not 60 times 1429 frames, which would be 85,740: the time is worked out from the
    // whole frame count, and 85,715 is already enough.
    EXPECT_EQ(format_game_time(85715), "1:00:00");
    EXPECT_EQ(format_game_time(1429), "1:00");
    EXPECT_EQ(format_game_time(-50), "0:00") << "a negative difference is no time";
    struct Scale {
        double m, top;
        int    ticks;
    };
    // The top is a round number at or above the largest value, and top / ticks is whole in each
    // case: 2000 / 4 = 500, 10 / 5 = 2. A graph with nothing but zeros still gets a height of 1.
    const Scale scales[] = {{0, 1, 1},   {1, 1, 1},   {2, 2, 2},       {5, 5, 5},    {10, 10, 5},
                            {50, 50, 5}, {20, 20, 4}, {1234, 2000, 4}, {100, 100, 4}};
    for (const Scale& c : scales) {
        int ticks = 0;
        EXPECT_EQ(stats_graph_top(c.m, &ticks), c.top) << c.m;
        EXPECT_EQ(ticks, c.ticks) << c.m;
    }
}

TEST(StatsKit, FittingNeverSplitsACharacter) {
    // Characters of one, two and three bytes are mixed, so a cut made by counting bytes would
    // often land inside one.
    const std::string text = "\xC3\x84rik \xE2\x82\xAC\xE2\x82\xAC\xC3\x96\xC3\x96 Vel";
    const double      full = stats_text_width(0, 14, 0, text);
    ASSERT_GT(full, 0);
    const double ellipsis = stats_text_width(0, 14, 0, "\xE2\x80\xA6");
    EXPECT_EQ(fit_text_to_width(0, 14, 0, text, full), text);
    EXPECT_EQ(fit_text_to_width(0, 14, 0, text, ellipsis * 0.5), "") << "not even the ellipsis fits";
    // Small steps move the limit past many different cut points, from room for the ellipsis alone
    // up to nearly the whole text.
    for (double w = ellipsis; w < full; w += 0.7) {
        const std::string cut = fit_text_to_width(0, 14, 0, text, w);
        ASSERT_GE(cut.size(), 3u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
        const std::string prefix = cut.substr(0, cut.size() - 3);
        EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
        // The first byte left out must begin a character. In UTF-8 a continuation byte has 10 as
        // its top two bits, which is what the 0xC0 mask tests.
        EXPECT_TRUE(prefix.size() == text.size() ||
                    (static_cast<unsigned char>(text[prefix.size()]) & 0xC0) != 0x80)
            << "cut inside a character at width " << w;
        EXPECT_LE(stats_text_width(0, 14, 0, cut), w);
    }
}

TEST_F(HudStats, TheGraphDrawsTicksStrideAndTheLivePoint) {
    // One sample then the live point: the all-zero scale with its lines at 0 and 1.
    for (uint32_t n = 0; n < 2400; ++n) {
        player_minerals_total[0] = static_cast<int32_t>(n);
        run_to(48 * n);
    }
    PortHudSnapshot s        = players_snapshot(1);
    s.frame                  = 48 * 2400;
    s.players[0].supply_used = 1234;  // the live point sets the largest value
    StatsPopupLayout layout;
    layout.graphTop    = 300;
    layout.graphHeight = 280;
    StatsViewBox view;
    view.width  = 300;  // Wp = 272: t = 90, stride ceil(2400 / 90) = 27
    view.height = 600;
    ui_draw_begin(1920, 1080);
    draw_stats_graph(view, StatsColours{}, layout, s, 0);
    const std::vector<PortDrawItem> items    = items_drawn();
    int                             segments = 0, dots = 0;
    std::vector<float>              grid;
    for (const PortDrawItem& it : items) {
        // The line and the live point share the player's colour, so size tells them apart: 6 by 6
        // with a corner radius of 3 is a round dot, and anything else counts as a segment.
        if (it.shape[2] == kUiFilled && same_colour(it, 0x102030)) {
            const bool dot = it.rect[2] == 6 && it.rect[3] == 6 && it.shape[0] == 3;
            (dot ? dots : segments) += 1;
        }
        // Grid lines are known by their left end at 66 and their height of 1; half a pixel is
        // added to compare centres.
        if (it.shape[2] == kUiFilled && it.rect[0] == 66 && it.rect[3] == 1) {
            grid.push_back(it.rect[1] + 0.5f);
        }
    }
    EXPECT_EQ(segments, 89) << "samples 0, 27 ... 2376 and the live point: 90 points";
    EXPECT_EQ(dots, 1);
    // top 2000 with 4 ticks: lines at 0, 500, 1000, 1500, 2000 from the bottom of the plot.
    const double span = 280 - 31 - 30;
    ASSERT_EQ(grid.size(), 5u);
    for (int i = 0; i <= 4; ++i) {
        // The span is 219, so the lines lie at 552, 497.25, 442.5, 387.75 and 333, with the value
        // 0 lowest.
        EXPECT_NEAR(grid[static_cast<size_t>(i)], (1 - i / 4.0) * span + 300 + 33, 1e-3);
    }
    int                      ticks = 0;
    const double             top   = stats_graph_top(1234, &ticks);
    std::vector<std::string> labels;
    for (int i = 0; i <= ticks; ++i) {
        // Worked out from the scale and the number format, not read back from the drawn items.
        labels.push_back(format_stats_number(i * top / ticks));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "500", "1,000", "1,500", "2,000"}));
}

TEST_F(HudStats, AJustStartedReplayShowsOnlyTheMessage) {
    run_to(0);
    PortHudSnapshot s = players_snapshot(2);
    s.frame           = 0;  // the one sample is as new as the snapshot: one point
    StatsPopupLayout layout;
    layout.graphTop    = 300;
    layout.graphHeight = 280;
    StatsViewBox view;
    view.width = 900;
    ui_draw_begin(1920, 1080);
    draw_stats_graph(view, StatsColours{}, layout, s, 1);
    // Both a segment and the live dot are filled items in a player's colour, so neither may turn
    // up with a single point.
    for (const PortDrawItem& it : items_drawn()) {
        EXPECT_FALSE(it.shape[2] == kUiFilled && (same_colour(it, 0x102030) || same_colour(it, 0x102031)))
            << "no player line";
    }
}

// --- the popup ---------------------------------------------------------------------------------------------

TEST(StatsPopup, RowHeightsAndTheGraphBand) {
    const StatsRowLimits limits{22, 34};
    struct Case {
        int              players;
        std::vector<int> teams;
        double           row, graph;
        size_t           rows;
    };
    const std::vector<int> two_teams = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    const Case             cases[]   = {
                      {8, {}, 34, 280, 8},
                      {12, two_teams, 34, 0, 14},  // need 478.4: under 150 left, no graph, two header rows
                      {8, {1, 2, 3, 4, 5, 6, 7, 8}, 34, 280, 8},
    };
    // Teams of one get no header rows: eight players on eight teams lay out like eight without
    // teams. The graph band ends at the popup's bottom, so its top is 640 - 280 = 360, or 640 when
    // there is none.
    for (const Case& c : cases) {
        const PortHudSnapshot  s = players_snapshot(c.players, c.teams);
        const StatsPopupLayout L = layout_stats_popup(1000, 640, limits, s, 0);
        EXPECT_EQ(L.rowHeight, c.row) << c.players;
        EXPECT_EQ(L.graphHeight, c.graph) << c.players;
        EXPECT_EQ(L.rows.size(), c.rows) << c.players;
        EXPECT_EQ(L.graphTop, 640 - c.graph);
    }
    const StatsPopupLayout teams = layout_stats_popup(1000, 640, limits, players_snapshot(12, two_teams), 0);
    EXPECT_TRUE(teams.teamMode);
    EXPECT_EQ(teams.teamCount, 2);
    // Row 0 is the first header and rows 1 to 6 its players, so the second header has index 7. It
    // lies at 27.2 + 204 + 8 = 239.2, the 8 being the gap between teams.
    EXPECT_EQ(teams.rows[7].player, -1) << "the second team's header";
    EXPECT_EQ(teams.rows[7].y, 0.8 * 34 + 6 * 34 + 8);
    EXPECT_EQ(stats_players_summary(players_snapshot(12, two_teams), teams), "12 players \xC2\xB7 2 teams");
    const PortHudSnapshot eight = players_snapshot(8, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(stats_players_summary(eight, layout_stats_popup(1000, 640, limits, eight, 0)),
              "8 players \xC2\xB7 8 teams");
}

TEST(StatsPopup, ColumnsKeepTheirMinimaOnANarrowPopup) {
    const PortHudSnapshot s = players_snapshot(2);
    for (int page = 0; page < 4; ++page) {
        const StatsPopupLayout L = layout_stats_popup(300, 640, {22, 34}, s, page);
        EXPECT_EQ(L.nameWidth, 150) << page;
        double x = 14 + 150;
        for (const StatsPopupColumn& c : L.columns) {
            // At a width of 300 each column is at the minimum of its cell type. The name column
            // starts at 14, and each further column 16 after the one before it ends, so x is
            // carried along to check the chain.
            const double want = c.cellType == 0 ? 64 : c.cellType == 1 ? 150 : c.cellType == 3 ? 56 : 0;
            EXPECT_EQ(c.width, want) << "page " << page << " kind " << c.kind;
            EXPECT_EQ(c.x, x + 16);
            x = c.x + c.width;
        }
    }
    // Wide: the weights share the room.
    const StatsPopupLayout wide = layout_stats_popup(1000, 640, {22, 34}, s, 2);
    // 14 on each side and 16 before each of the three columns leave 924, which the name and the
    // columns share by weight.
    const double           room = 1000 - 28 - 16 * 3;
    EXPECT_NEAR(wide.nameWidth + wide.columns[0].width + wide.columns[1].width + wide.columns[2].width, room,
                1e-9);
    EXPECT_NEAR(wide.columns[2].width / wide.columns[1].width, 3.4 / 1.6, 1e-9);
}

TEST(StatsPopup, HitKinds) {
    const StatsRowLimits   limits{22, 34};
    const std::vector<int> teams = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
    PortHudSnapshot        s     = players_snapshot(10, teams);
    stats_view_state()           = StatsViewState{};
    const double           W     = 1500;  // room for the hint
    const StatsPopupLayout L     = layout_stats_popup(W, 640, limits, s, 0);
    ASSERT_TRUE(L.showHint);
    const StatsPopupColumn& vision = L.columns.back();
    ASSERT_EQ(vision.cellType, 3);
    const double eye_x = vision.x + vision.width / 2;
    // Rows: header, 0, 1, gap, header, 2 ... 9.
    ASSERT_EQ(L.rows[4].player, 2);
    // Row positions count from the top of the list, which lies 71 below the popup's top, so 71 is
    // added to get a pointer position.
    const double row2 = 71 + L.rows[4].y + L.rows[4].height / 2;
    const double row9 = 71 + L.rows.back().y + L.rowHeight / 2;
    struct Case {
        double      x, y;
        int         kind, value;
        const char* what;
    };
    const Case cases[] = {
        {-1, 10, kStatsHitOutside, 0, "left of the popup"},
        {L.closeX + 16, 20, kStatsHitClose, 0, "the close cross"},
        {L.tabX[2] + 3, 20, kStatsHitPage, 2, "the third tab"},
        {L.hintX + 4, 20, kStatsHitInside, 0, "the hint text"},
        {20, 58, kStatsHitInside, 0, "the column titles"},
        {20, 71 + L.rows[0].height / 2, kStatsHitInside, 0, "a team header"},
        {eye_x, row2, kStatsHitEye, 2, "the third player's eye"},
        {eye_x, row9, kStatsHitEyeLocked, 9, "the tenth player's switch"},
        {eye_x + 20, row2, kStatsHitInside, 0, "beside the switch"},
    };
    s.players[9].eye = 0;
    for (const Case& c : cases) {
        // The hit test lays out the popup again from the same size, limits and snapshot, and the
        // view state was reset to its first page, so the positions taken from L apply to it.
        const StatsHit hit = hit_test_stats_popup(W, 640, limits, c.x, c.y, s);
        EXPECT_EQ(hit.kind, c.kind) << c.what;
        // For the other kinds value carries nothing to check.
        if (c.kind == kStatsHitPage || c.kind == kStatsHitEye || c.kind == kStatsHitEyeLocked) {
            EXPECT_EQ(hit.value, c.value) << c.what;
        }
    }
}

TEST_F(HudStats, CommandIconsFromTheFixturesFile) {
    // The fixture's icons are solid frames of colour n % 16 (through the low remap), but for one frame too
    // wide for a cell and one whose rows run past the file's end.
    void*    block = nullptr;
    uint32_t size  = 0;
    // The loaded block and the widened picture are separate memory: each is released by its own
    // call further down, once both decoders are done with them.
    ASSERT_NE(kovel_file_load("unit\\cmdbtns\\cmdicons.grp", &block, &size, 0, nullptr), 0);
    GrpHeader* grp = static_cast<GrpHeader*>(widen_grp_bytes(static_cast<const uint8_t*>(block), size));
    ASSERT_NE(grp, nullptr);
    for (int frame : {0, 7, 100}) {
        // The engine's own decoder is the measure. The two fill different integer types, so the
        // pixels are compared by value with std::equal.
        std::vector<int32_t> ours;
        std::vector<int16_t> engine;
        ASSERT_TRUE(decode_grp_frame(grp, frame, &ours));
        ASSERT_TRUE(grp_decode_frame(grp, frame, &engine));
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), engine.begin(), engine.end()));
        EXPECT_EQ(ours.size(), static_cast<size_t>(fixture::kCommandIconSide * fixture::kCommandIconSide));
        EXPECT_EQ(ours[5], frame % 16);
    }
    // Rows past the file's end: the widened picture keeps no pixels of the frame, in either decoder.
    std::vector<int32_t> cut;
    std::vector<int16_t> engine_cut;
    EXPECT_EQ(decode_grp_frame(grp, fixture::kTruncatedCommandIcon, &cut),
              grp_decode_frame(grp, fixture::kTruncatedCommandIcon, &engine_cut));
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), engine_cut.begin(), engine_cut.end()));
    EXPECT_LT(cut.size(), static_cast<size_t>(fixture::kCommandIconSide * fixture::kCommandIconSide));
    kovel_free(grp, __FILE__, __LINE__, 0);
    kovel_file_unload(block);

    // A negative answer means no cell: -2 for a picture too wide, cut short or finding the atlas
    // full, -1 for type 228 and also when no icon file can be opened. Refused pictures use up no
    // cell, since the loop below still gets 0 to 99.
    EXPECT_EQ(command_icon_cell(fixture::kWideCommandIcon), -2);
    EXPECT_EQ(command_icon_cell(fixture::kTruncatedCommandIcon), -2);
    EXPECT_EQ(command_icon_cell(228), -1);
    for (int t = 0; t < 100; ++t) {
        EXPECT_EQ(command_icon_cell(t), t) << "cells in order of first use";
    }
    EXPECT_EQ(command_icon_cell(40), 40) << "a known answer";
    EXPECT_EQ(command_icon_cell(150), -2) << "the 101st type finds the atlas full";
    const UnitIconAtlas& atlas = unit_icon_atlas();
    ASSERT_TRUE(atlas.dirty);
    // Cell 13 lies in row 1, column 3; its pixels are palette entry draw_remap[13].
    const size_t at = ((36 + 2) * kUnitIconSide + 3 * 36 + 2) * 4;
    // Ten cells of 36 make a row, so cell 13 starts at (108, 36) and this is the alpha at (110,
    // 38). The next check reads the same cell 28 rows further down, where nothing was drawn.
    EXPECT_EQ(atlas.pixels[at + 3], 255);
    EXPECT_EQ(atlas.pixels[((36 + 30) * kUnitIconSide + 3 * 36 + 2) * 4 + 3], 0) << "past the 24 rows";
    upload_unit_icons();
    EXPECT_FALSE(unit_icon_atlas().dirty);
    int32_t w = 0, h = 0;
    picture_slot_size(kUnitIconSlot, &w, &h);
    EXPECT_EQ(w, 384);
    EXPECT_EQ(h, 384);
}

// The army page of one player with a mix of the given types: the pictures and initials squares drawn.
void draw_army_page(const std::vector<int>& types, int* pictures, int* squares) {
    // Counts items by shape kind, a picture for an icon and a border for an initials square. The
    // view state is reset first, so neither an old page nor a scroll position can change what is
    // drawn.
    PortHudSnapshot s     = players_snapshot(1);
    s.players[0].mixCount = static_cast<int32_t>(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        s.players[0].mixTypes[i]  = static_cast<uint16_t>(types[i]);
        s.players[0].mixCounts[i] = 1;
    }
    stats_view_state()           = StatsViewState{};
    stats_view_state().statsPage = 2;
    StatsViewBox view;
    view.width  = 3000;  // room for every icon of the list
    view.height = 640;
    ui_draw_begin(3000, 1080);
    draw_stats_popup(view, StatsColours{}, {22, 34}, s);
    *pictures = 0;
    *squares  = 0;
    for (const PortDrawItem& it : items_drawn()) {
        *pictures += it.shape[2] == kUiPicture ? 1 : 0;
        *squares += it.shape[2] == kUiBorder ? 1 : 0;
    }
}

TEST_F(HudStats, The101stTypeAndAMissingFileDrawInitials) {
    std::vector<int> types;
    for (int t = 0; t < 24; ++t) {
        types.push_back(t);
    }
    // These 76 types take cells first and the page's own 24 fill the rest, exactly 100. Type 150,
    // put in the place of type 23, then finds no room.
    for (int t = 24; t < 100; ++t) {
        command_icon_cell(t);
    }
    int pictures = 0, squares = 0;
    draw_army_page(types, &pictures, &squares);
    EXPECT_EQ(pictures, 24);
    EXPECT_EQ(squares, 0);
    types.back() = 150;  // the atlas is full
    draw_army_page(types, &pictures, &squares);
    EXPECT_EQ(pictures, 23);
    EXPECT_EQ(squares, 1);
}

// No archive open: no icon file, so every type shows its initials.
TEST(StatsPopupNoIcons, EveryTypeDrawsInitials) {
    // This test runs without the console stage. Clearing the icons first keeps an earlier test's
    // atlas from answering, and clearing them at the end leaves later tests a fresh start.
    reset_unit_icons();
    EXPECT_EQ(command_icon_cell(0), -1);
    int pictures = 0, squares = 0;
    draw_army_page({0, 7, 8}, &pictures, &squares);
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(squares, 3);
    reset_unit_icons();
    stats_view_state() = StatsViewState{};
}

// --- the side view and the views' state -------------------------------------------------------------------

TEST(StatsSide, CellsForEightAndFor24Players) {
    const StatsRowLimits  limits{24, 52};
    // Eight cells of 52 with seven gaps of 8 take 472 of the 540, so the largest height fits.
    const StatsSideLayout eight = layout_stats_side(540, limits, players_snapshot(8));
    EXPECT_EQ(eight.cellHeight, 52);
    EXPECT_TRUE(eight.big);
    EXPECT_EQ(eight.hidden, 0);
    ASSERT_EQ(eight.cells.size(), 8u);
    EXPECT_EQ(eight.cells[1].y, 52 + 8) << "eight groups of one, 8 apart";
    std::vector<int> teams(24, 1);
    std::fill(teams.begin() + 12, teams.end(), 2);
    const PortHudSnapshot many = players_snapshot(24, teams);
    const StatsSideLayout L    = layout_stats_side(540, limits, many);
    // The first team ends at 321. After the gap of 8 come seven cells of 24 with 3 between them,
    // down to 515, and an eighth would reach 542. One of the seven is the more cell, so 18 players
    // are shown and 6 hidden.
    EXPECT_EQ(L.cellHeight, 24);
    EXPECT_FALSE(L.big);
    EXPECT_EQ(L.hidden, 6);
    ASSERT_EQ(L.cells.size(), 19u) << "the first team's 12, the second's first 6, and the more cell";
    EXPECT_EQ(L.cells[12].y, 12 * 24 + 11 * 3 + 8) << "8 before the second group";
    EXPECT_EQ(L.cells.back().player, -1);
    EXPECT_EQ(layout_stats_side(540, limits, players_snapshot(0)).cells.size(), 0u) << "no player, no cell";
    const StatsHit more = hit_test_stats_side_view(540, limits, 10, L.cells.back().y + 5, many, 300);
    EXPECT_EQ(more.kind, kStatsHitOpenPopup);
    // A point on the first player's cell counts as outside, unlike the more cell just above.
    EXPECT_EQ(hit_test_stats_side_view(540, limits, 10, 5, many, 300).kind, kStatsHitOutside);
}

TEST(StatsSlot, DesignParameters) {
    struct Case {
        const char* json;
        int         view;
        double      min, max, backing;
    };
    // One number alone is ignored, a maximum below the minimum is raised to it, and an entry that
    // is no number keeps its default while the other is used. Backing is held between 0 and 1. The
    // popup has row limits of its own.
    const Case cases[] = {
        {"{}", 0, 24, 52, 0.38},
        {R"({"view":"popup"})", 1, 22, 34, 0.38},
        {R"({"rowH":[30]})", 0, 24, 52, 0.38},
        {R"({"rowH":[30,20]})", 0, 30, 30, 0.38},
        {R"({"rowH":["a",60],"backing":2})", 0, 24, 60, 1},
        {R"({"backing":-1})", 0, 24, 52, 0},
    };
    for (const Case& c : cases) {
        PortJson slot;
        ASSERT_TRUE(json_parse(c.json, slot));
        // -1 is no valid result for either value, so one that the call left unwritten would fail
        // the checks.
        int            view = -1;
        StatsRowLimits limits;
        double         backing = -1;
        read_stats_slot_params(slot, &view, &limits, &backing);
        EXPECT_EQ(view, c.view) << c.json;
        EXPECT_EQ(limits.min, c.min) << c.json;
        EXPECT_EQ(limits.max, c.max) << c.json;
        EXPECT_EQ(backing, c.backing) << c.json;
    }
}

TEST_F(HudStats, PagesWrapAndOpeningTwiceRecordsOneShow) {
    // Pages count round in fours: -1 is page 3 and 5 is page 1.
    set_stats_page(-1);
    EXPECT_EQ(stats_page(), 3);
    stats_view_state().scroll = 40;
    set_stats_page(5);
    EXPECT_EQ(stats_page(), 1);
    EXPECT_EQ(stats_view_state().scroll, 0) << "a page change puts the rows back at the top";
    // The counter runs on from earlier events, so the checks count from this base. The second
    // identical call changes nothing and records nothing, while hiding the view records one more
    // event.
    const uint32_t base = hud_event_counter();
    set_stats_view(1, true);
    set_stats_view(1, true);
    ASSERT_EQ(hud_event_counter(), base + 1);
    PortHudEvent e;
    ASSERT_EQ(copy_hud_events(base, &e, 1), 1u);
    EXPECT_EQ(e.kind, kHudStatsShow);
    EXPECT_EQ(e.view, 1);
    set_stats_view(1, false);
    EXPECT_EQ(hud_event_counter(), base + 2);
    // In a live game only `touched` changes.
    replay_playing = false;
    // Clears the touched mark, so that the one call after it is what sets it.
    reset_stats_views();
    EXPECT_FALSE(stats_views_touched());
    set_stats_view(0, true);
    EXPECT_TRUE(stats_views_touched());
    EXPECT_FALSE(stats_view_state().sideOn);
    EXPECT_EQ(hud_event_counter(), base + 2);
}

TEST_F(HudStats, ASlotDrawsAndClicksThePopup) {
    army_unit(300, 0);
    set_stats_view(1, true);
    PortHudSnapshot s;
    take_hud_snapshot(&s);
    ASSERT_EQ(s.popupShown, 1);
    ASSERT_GE(s.player_count, 2);
    StatsViewBox box;
    box.width             = 1000;
    box.height            = 640;
    const auto kept_clock = stats_view_clock;
    // A fixed clock makes drawnAt predictable. Only EXPECTs stand between here and the line that
    // puts the old clock back, so a failed check still reaches it.
    stats_view_clock      = [] { return uint64_t{5000}; };
    ui_draw_begin(1920, 1080);
    draw_stats_view_in_slot(1, box, StatsColours{}, 0.38, {22, 34}, s);
    EXPECT_EQ(stats_view_placement(1).drawnAt, 5000u);
    EXPECT_FALSE(stats_view_placement(1).drawnByLayer);
    EXPECT_GT(items_drawn().size(), 20u);
    EXPECT_TRUE(stats_slot_wants_point(1, 1000, 640, {22, 34}, 5, 5, s));
    // Laid out for page 0, yet the last click uses closeX after the page has changed to 3: the
    // header must keep its place from page to page.
    const StatsPopupLayout L = layout_stats_popup(1000, 640, {22, 34}, s, 0);
    std::string            text, key;
    StatsHit               hit;
    EXPECT_EQ(stats_slot_tooltip(1, 1000, 640, {22, 34}, L.closeX + 16, 20, s, &text, &key, &hit), 401);
    EXPECT_EQ(text, "Close");
    EXPECT_EQ(key, "F1");
    click_stats_slot(1, 1000, 640, {22, 34}, L.tabX[3] + 2, 20, s);
    EXPECT_EQ(stats_page(), 3);
    click_stats_slot(1, 1000, 640, {22, 34}, L.closeX + 16, 20, s);
    EXPECT_FALSE(stats_view_state().popupOn);
    stats_view_clock = kept_clock;
}

}  // namespace
