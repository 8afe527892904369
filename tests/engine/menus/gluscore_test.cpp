// The score rows: the count-up's steps, the sort of winners, losers and computers, the duration text and
// the league record; the screen's pictures read back from the screen.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/Teams.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/dialogs/okcancel.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluScore.h"
#include "engine/menus/glue.h"
#include "engine/menus/uiSingle.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/PlayerTables.h"
#include "platform/files.h"
#include "tests/engine/menus/glue_stage.h"
#include "tools/fixture/fixture_menus.h"

namespace {

TEST(ScoreCount, SmallFiguresCountInFinerStepsAndStopAtTheirTarget) {
    const struct {
        uint32_t value;
        uint32_t multiplier;
    } multipliers[] = {{0, 1},   {1, 16},  {20, 16}, {28, 16}, {29, 8},        {128, 8},
                       {129, 1}, {256, 1}, {257, 1}, {300, 1}, {0xFFFFFFFF, 1}};
    for (const auto& m : multipliers) {
        EXPECT_EQ(score_multiplier(m.value), m.multiplier) << m.value;
    }
    // 20 climbs towards 320 by an eighth of the rest, at least 4, and shows divided by 16.
    ScoreValue v{};
    score_value_set(&v, 20);
    EXPECT_EQ(v.target_scaled, 320u);
    std::vector<uint64_t> shown;
    while (score_value_step(&v)) {
        shown.push_back(v.shown_scaled);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], 40u);
    EXPECT_EQ(shown[1], 75u);  // 40 + 280 / 8
    EXPECT_EQ(shown.back(), 320u) << "never past the target";
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i] - shown[i - 1], std::min<uint64_t>(4, 320 - shown[i - 1]));
    }
    EXPECT_EQ(v.shown_scaled / v.multiplier, 20u);
    // A huge figure counts in 64 bits without wrapping.
    score_value_set(&v, 0xFFFFFFFF);
    for (int i = 0; i < 400 && score_value_step(&v);) {
        ++i;
    }
    EXPECT_LE(v.shown_scaled, v.target_scaled);
}

TEST(ScoreCount, TheDurationShowsHoursFromTheFirstFullHour) {
    const struct {
        uint32_t    seconds;
        const char* text;
    } cases[] = {{0, "00:00"},      {59, "00:59"},     {61, "01:01"},      {3599, "59:59"},
                 {3600, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"}};
    for (const auto& c : cases) {
        char text[32];
        score_duration_text(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

TEST(ScoreLooks, RaceAndResultChooseScreenFolderAndMusic) {
    EXPECT_EQ(score_look(0, false, false).screen, 14);
    EXPECT_STREQ(score_look(1, true, false).folder, "glue\\scoreVv\\");
    EXPECT_EQ(score_look(2, true, false).music, 18);
    EXPECT_EQ(score_look(2, false, true).screen, 15) << "a watched replay always shows row 1";
}

class ScoreRows : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_, player_slots, sizeof saved_);
        std::memcpy(saved_resources_, player_minerals, sizeof player_minerals);
        std::memcpy(saved_resources_ + 12, player_gas, sizeof player_gas);
        std::memcpy(saved_resources_ + 24, player_minerals_total, sizeof player_minerals_total);
        std::memcpy(saved_resources_ + 36, player_gas_total, sizeof player_gas_total);
        std::memset(player_minerals_total, 0, sizeof player_minerals_total);
        std::memset(player_gas_total, 0, sizeof player_gas_total);
        std::memset(player_minerals, 0, sizeof player_minerals);
        std::memset(player_gas, 0, sizeof player_gas);
        std::memset(player_slots, 0, sizeof player_slots);
        reset_player_counts(team_supply_starts());
        saved_multi_     = glue_multiplayer;
        glue_multiplayer = 0;
    }
    void TearDown() override {
        std::memcpy(player_slots, saved_, sizeof saved_);
        std::memcpy(player_minerals, saved_resources_, sizeof player_minerals);
        std::memcpy(player_gas, saved_resources_ + 12, sizeof player_gas);
        std::memcpy(player_minerals_total, saved_resources_ + 24, sizeof player_minerals_total);
        std::memcpy(player_gas_total, saved_resources_ + 36, sizeof player_gas_total);
        reset_player_counts(team_supply_starts());
        forget_score_players();
        glue_multiplayer  = saved_multi_;
        local_player_slot = saved_local_;
    }
    void seat(int slot, uint8_t type, int id, const char* name, uint32_t unit_score) {
        player_slots[slot].type       = type;
        player_slots[slot].network_id = id;
        std::snprintf(player_slots[slot].name, sizeof player_slots[slot].name, "%s", name);
        player_score_rows[kScoreUnitScore][slot] = unit_score;
    }
    PlayerSlot saved_[kClassicPlayerSlots];
    int32_t    saved_resources_[48];
    uint8_t    saved_multi_ = 0;
    int32_t    saved_local_ = local_player_slot;
};

TEST_F(ScoreRows, AWinningHumanRanksAboveEveryComputerAndALoserBelowThem) {
    seat(0, 2, 0, "Wren", 0);          // won with nothing
    seat(1, 1, -1, "Bramble", 10000);  // a computer with much
    seat(2, 2, 1, "Teasel", 9000);     // lost
    seat(3, 11, -1, "Thistle", 50);    // a defeated computer
    seat(4, 2, 2, "Burdock", 60000);   // still playing at the end (no result)
    seat(5, 6, -1, "Open", 99999);     // an open slot gets no row
    seat(6, 1, -1, "", 99999);         // a computer without a name gets none in single player
    prepare_score_players();
    ASSERT_EQ(score_player_count(), 5);
    ScoreRow rows[kScoreRowCount];
    score_fill_rows(rows, 1);  // units: the total is unit score + kill score
    const uint32_t results[kResultPlayers] = {kResultCodeVictory, kResultCodeDefeat, 0};
    uint32_t       maxima[4];
    score_sort_rows(rows, kScoreRowCount, results, kResultCodeVictory, 0, maxima);
    std::vector<std::string> order;
    for (const ScoreRow& r : rows) {
        if (r.active) {
            order.push_back(score_player(r.player)->name);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Wren", "Burdock", "Bramble", "Thistle", "Teasel"}));
    EXPECT_EQ(maxima[0], 60000u);
    EXPECT_EQ(rows[kScoreRowCount - 1].key, kScoreInactiveKey);
}

TEST_F(ScoreRows, KeysOfHugeTotalsKeepTheirOrderInSixtyFourBits) {
    seat(0, 2, 0, "Wren", 0x10000000);
    seat(1, 2, 1, "Teasel", 0x0FFFFFFF);
    prepare_score_players();
    ScoreRow rows[kScoreRowCount];
    score_fill_rows(rows, 1);
    const uint32_t results[kResultPlayers] = {kResultCodeVictory, kResultCodeVictory};
    const int64_t  a                       = score_sort_key(rows[0], 0, results, 0, 5);
    const int64_t  b                       = score_sort_key(rows[1], 1, results, 0, 5);
    EXPECT_EQ(a, int64_t(0x10000000) * 8 + 0x40000007);
    EXPECT_GT(a, b);
    // Equal keys keep the earlier row first.
    seat(1, 2, 1, "Teasel", 0x10000000);
    prepare_score_players();
    score_fill_rows(rows, 1);
    const uint32_t none[kResultPlayers] = {};
    uint32_t       maxima[4];
    score_sort_rows(rows, 2, none, 0, 5, maxima);
    EXPECT_STREQ(score_player(rows[0].player)->name, "Wren") << "position breaks the tie";
}

TEST_F(ScoreRows, TheResourcesTabCountsWhatWasSpentNeverBelowZero) {
    seat(0, 2, 0, "Wren", 0);
    player_minerals_total[0] = 500;
    player_gas_total[0]      = 200;
    player_minerals[0]       = 100;
    player_gas[0]            = 50;
    uint32_t f[4];
    score_tab_figures(3, 0, f);
    EXPECT_EQ(std::vector<uint32_t>(f, f + 4), (std::vector<uint32_t>{700, 200, 500, 550}));
    player_minerals[0] = 5000;  // more held than gathered (a map's starting resources)
    score_tab_figures(3, 0, f);
    EXPECT_EQ(f[3], 0u);
    player_score_rows[kScoreUnitScore][0]     = 7;
    player_score_rows[kScoreKillScore][0]     = 3;
    player_score_rows[kScoreBuildingScore][0] = 11;
    score_tab_figures(0, 0, f);
    EXPECT_EQ(std::vector<uint32_t>(f, f + 4), (std::vector<uint32_t>{10 + 11 + 700, 10, 11, 700}));
}

TEST_F(ScoreRows, TheLeagueRecordNeedsItsBuffersAndThePreparedPlayers) {
    char map[64];
    char record[1024];
    EXPECT_FALSE(write_league_record(map, sizeof map, record, sizeof record)) << "not prepared";
    seat(0, 2, 0, "Wren", 42);
    local_player_slot = 0;
    prepare_score_players();
    EXPECT_FALSE(write_league_record(nullptr, 0, record, sizeof record));
    ASSERT_TRUE(write_league_record(map, sizeof map, record, sizeof record));
    const std::string r = record;
    EXPECT_EQ(r.rfind("<leagueid>0</leagueid>\n<gameid>0x", 0), 0u) << r;
    EXPECT_NE(r.find("<units score=\"42\" produced=\"0\" killed=\"0\" lost=\"0\"/>\n"), std::string::npos)
        << r;
    EXPECT_NE(r.find("\n  <score overall=\"42\" units=\"42\""), std::string::npos) << r;
    EXPECT_EQ(std::string(map).rfind("<map>", 0), 0u);
    // A record buffer too small is cut, never overrun.
    char small[40];
    EXPECT_TRUE(write_league_record(map, sizeof map, small, sizeof small));
    EXPECT_LT(std::strlen(small), sizeof small);
}

TEST(ScoreBars, ABarIsItsShareOfTheColumnsMaximumAndNeverVanishesForAFigure) {
    const struct {
        uint32_t value;
        uint32_t maximum;
        int      length;
    } cases[] = {{0, 0, 0},
                 {5, 0, 1},
                 {150, 300, 46},
                 {300, 300, 92},
                 {1, 100000, 1},
                 {0, 300, 0},
                 {500, 300, 92},
                 {0xFFFFFFFF, 0xFFFFFFFF, 92},
                 {0xFFFFFFFE, 0xFFFFFFFF, 91}};
    for (const auto& c : cases) {
        EXPECT_EQ(score_bar_length(c.value, c.maximum, 92), c.length) << c.value << " of " << c.maximum;
    }
}

// The score screen of a Velkar victory over a computer, read back from the screen once it counted up.
class ScoreScreenPictures : public glue_stage::GlueStage {
protected:
    // The save-replay dialog the screen's button opens, with its boxes.
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files;
        for (const char* name : {kSaveDialogFile, kOkCancelBoxFile, kOkBoxFile}) {
            if (const BuiltinDialog* row = find_builtin_dialog_row(name)) {
                files.push_back({name, builtin_dialog_bytes(*row)});
            }
        }
        return files;
    }
    void SetUp() override {
        GlueStage::SetUp();
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        saved_local_ = local_player_slot;
        std::memset(player_slots, 0, sizeof player_slots);
        reset_player_counts(team_supply_starts());
        clear_player_outcomes();
        std::memset(player_minerals_total, 0, sizeof player_minerals_total);
        std::memset(player_gas_total, 0, sizeof player_gas_total);
        seat(0, 2, 0, 1, "Wren", 300);
        seat(1, 1, -1, 0, "Bramble", 150);
        local_player_slot = 0;
        std::memcpy(saved_acting_, net_acting_slot, sizeof saved_acting_);
        saved_network_id_ = local_network_id;
        std::memset(net_acting_slot, 0xFF, sizeof net_acting_slot);
        net_acting_slot[0]       = 0;  // network id 0 acts for slot 0, the local player's
        local_network_id         = 0;
        *player_outcome_entry(0) = 3;  // the local player won
        set_score_colour_remap(1, 5);  // the map gave slot 1 colour 5
        reset_drop_vote();             // a drop vote of an earlier network game would turn the win to a drop
        // A replay or a saved game ended by an earlier test would make this a replay's screen, whose Save
        // Replay button is refused and whose art differs.
        saved_replay_         = {replay_playing, ended_game_was_replay};
        replay_playing        = false;
        ended_game_was_replay = false;
        set_score_saved_game_flag(false);
    }
    void TearDown() override {
        forget_score_players();
        reset_drop_vote();
        clear_player_outcomes();
        reset_player_counts(team_supply_starts());
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        local_player_slot = saved_local_;
        std::memcpy(net_acting_slot, saved_acting_, sizeof saved_acting_);
        local_network_id      = saved_network_id_;
        replay_playing        = saved_replay_[0];
        ended_game_was_replay = saved_replay_[1];
        GlueStage::TearDown();
    }
    static void seat(int slot, uint8_t type, int id, uint8_t race, const char* name, uint32_t unit_score) {
        player_slots[slot].type       = type;
        player_slots[slot].network_id = id;
        player_slots[slot].race       = race;
        std::snprintf(player_slots[slot].name, sizeof player_slots[slot].name, "%s", name);
        player_score_rows[kScoreUnitScore][slot] = unit_score;
    }
    static bool counted_up() {
        for (int r = 0; r < 2; ++r) {
            const ScoreRow& row = score_rows()[r];
            for (const ScoreValue& v : row.values) {
                if (!row.active || v.shown_scaled != v.target_scaled) {
                    return false;
                }
            }
        }
        return true;
    }
    PlayerSlot          saved_slots_[kClassicPlayerSlots];
    int32_t             saved_local_ = 0;
    uint8_t             saved_acting_[8]{};
    uint32_t            saved_network_id_ = 0;
    std::array<bool, 2> saved_replay_{};
};

TEST_F(ScoreScreenPictures, TheMainPictureBarsIconsBoxesAndTabsAreDrawn) {
    using namespace glue_stage;
    // Rows are 38 pixels apart from y 96; the player control starts at x 24, the figures at 260, 356 and
    // 452 (92 wide), the total at 548; the tabs are 148 wide from x 16, every 152.
    const int row_y[2] = {104, 142};
    auto      tab_x    = [](int tab) { return 16 + 152 * tab + 10; };
    struct Shown {
        int overview_tab = -1, units_tab = -1;
    } tabs_before, tabs_after;
    glue_screen = 17;
    script      = {on_screen(17, 7),
                   [](DialogControl*) { return counted_up(); },
                   [](DialogControl*) { return true; },  // one more pass draws the last step
                   check([&] {
                  EXPECT_EQ(pixel(2, 2), fixture::kScoreMainColour + 3) << "pMain of glue\\scoreVv\\";
                  EXPECT_EQ(pixel(18, 127), fixture::kScoreInsetColour) << "the row's background";
                  // Wren (colour 0) leads with the column's maximum: the bar runs the whole width.
                  EXPECT_EQ(pixel(261, row_y[0] + 14), fixture::kScoreBarColour + 0);
                  EXPECT_EQ(pixel(260 + 60, row_y[0] + 14), fixture::kScoreBarColour + 0);
                  // Bramble has half of it, in the colour the map gave slot 1: 46 of 92 pixels, then the
                  // track.
                  EXPECT_EQ(pixel(260 + 45, row_y[1] + 14), fixture::kScoreBarColour + 5);
                  EXPECT_EQ(pixel(260 + 46, row_y[1] + 14), fixture::kScoreTrackColour + 5);
                  // A column of zeros shows only its track.
                  EXPECT_EQ(pixel(357, row_y[0] + 14), fixture::kScoreTrackColour + 0);
                  // The race icons inside an outline of the player's minimap colour.
                  EXPECT_EQ(pixel(25 + 3, row_y[0] + 3), fixture::kScoreIconColour + 1) << "Velkar";
                  EXPECT_EQ(pixel(24, row_y[0]), fixture::kScoreMinimapColour + 0);
                  EXPECT_EQ(pixel(25 + 3, row_y[1] + 3), fixture::kScoreIconColour + 0) << "Skor";
                  EXPECT_EQ(pixel(24, row_y[1]), fixture::kScoreMinimapColour + 5);
                  EXPECT_EQ(pixel(549, row_y[0] + 1), fixture::kScoreBoxColour) << "the total's box";
                  tabs_before = {pixel(tab_x(0), 70), pixel(tab_x(1), 70)};
              }),
                   press(4),
                   [](DialogControl*) { return score_selected_tab() == 1 && counted_up(); },
                   [](DialogControl*) { return true; },
                   check([&] {
                  tabs_after = {pixel(tab_x(0), 70), pixel(tab_x(1), 70)};
                  // Units: Wren's figure 1 (units produced) is 0 now, its total still the unit score.
                  EXPECT_EQ(pixel(261, row_y[0] + 14), fixture::kScoreTrackColour + 0);
                  EXPECT_STREQ(score_rows()[0].texts[0], "300");
              }),
                   [](DialogControl*) {
                  program_state = 2;
                  glue_screen   = kGlueReturnScreen;
                  dialog_close(glue_current_dialog);
                  return true;
              }};
    // The screen straight from a game's end (the menu loop would leave the game that set the results).
    dialog_idle_hook = &glue_idle_check_return;
    glue_forget_palette();  // as after a game: the screen's art set is shown anew
    glue_score();
    EXPECT_EQ(script_at, script.size());
    // The chosen tab shows no picture under its caption; the others show untab.pcx 28 pixels down.
    EXPECT_NE(tabs_before.overview_tab, fixture::kScoreTabColour);
    EXPECT_EQ(tabs_before.units_tab, fixture::kScoreTabColour);
    EXPECT_EQ(tabs_after.overview_tab, fixture::kScoreTabColour);
    EXPECT_NE(tabs_after.units_tab, fixture::kScoreTabColour);
}

TEST_F(ScoreScreenPictures, SaveReplayCopiesTheLastReplayToTheTypedNameOnceAndSaysSo) {
    using namespace glue_stage;
    const std::string folder = data_.path() + "maps/replays/";
    ASSERT_TRUE(plat::create_directories(folder));
    ASSERT_TRUE(plat::write_file_atomic(folder + "LastReplay.rep", "the game"));
    const bool kept_custom = custom_single_game();
    set_custom_single_game(true);  // a custom game's replay may be saved
    std::string text_after;
    bool        disabled_after = false;
    glue_screen                = 17;
    script                     = {on_screen(17, 61),
                                  press(61),
                                  wait_for(2),
                                  type("Wren Wins"),
                                  press(kIdDefault),
                                  on_screen(17, 61),
                                  check([&] {
                  DialogControl* button = dialog_find_control(glue_current_dialog, 61);
                  text_after            = button->text != nullptr ? button->text : "";
                  disabled_after        = (button->flags & kCtrlDisabled) != 0;
              }),
                                  [](DialogControl*) {
                  program_state = 2;
                  glue_screen   = kGlueReturnScreen;
                  dialog_close(glue_current_dialog);
                  return true;
              }};
    dialog_idle_hook           = &glue_idle_check_return;
    glue_forget_palette();
    glue_score();
    set_custom_single_game(kept_custom);
    EXPECT_EQ(script_at, script.size());
    std::vector<uint8_t> copy;
    ASSERT_TRUE(plat::read_file(folder + "Wren Wins.rep", copy));
    EXPECT_EQ(std::string(copy.begin(), copy.end()), "the game");
    EXPECT_EQ(text_after, glue_string(177));
    EXPECT_TRUE(disabled_after) << "the replay is saved once from this screen";
}

}  // namespace
