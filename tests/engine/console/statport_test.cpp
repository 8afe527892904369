// The portrait panel on a loaded console with the fixture's clips: the idle clip chosen by the row's
// weights from the panel's own seeded generator, talking clips never twice alike, clips that do not open
// giving way to lower ones, the talk, transmission and static timers, the centring key, the player-coloured
// rows, the portrait option and the drawing with static and the overlay.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

#include "engine/console/statport.h"
#include "engine/map/map_events.h"
#include "engine/map/mapload.h"
#include "engine/map/view_services.h"
#include "engine/shell/mod_read.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"
#include "tests/support/console_stage.h"
#include "tests/support/event_watch.h"
#include "tests/support/plain_view.h"
#include "tools/fixture/fixture_dat.h"

namespace {

constexpr int      kType       = unit_scene::kSoldier;
constexpr int      kOtherType  = unit_scene::kFlyer;
constexpr uint16_t kVanguard   = 5;  // a row with all its clips
constexpr uint16_t kLoneWolf   = 6;  // idle clip 0 and talking clip 1 only
constexpr int      kVisibleBit = kCtrlVisible;

uint64_t movie_clock() {
    return dialog_test::clock_now;
}

// The view's moves, as asked of it (the view itself is the game's, 640 x 400 pixels).
using ViewMoveWatch = test_support::EventWatch<ViewMoveAsked, ViewMoveAskedPlace>;

class Portrait : public console_stage::ConsoleStage {
protected:
    void prepare() override {
        saved_dat_     = portrait_dat;
        saved_rows_    = {units_dat.portrait[kType], units_dat.portrait[kOtherType], units_dat.portrait[152],
                          units_dat.portrait[78]};
        saved_mission_ = current_mission_index;
        smacker_set_clock(movie_clock);
        plain_view::show(0, 0, 400);
        set_unit_portraits_mode(kPortraitsAnimated);
        portrait_dat.idle[kVanguard]    = 1;
        portrait_dat.talking[kVanguard] = 2;
        portrait_dat.idle[kLoneWolf]    = 3;
        portrait_dat.talking[kLoneWolf] = 4;
        set_weights(kVanguard, {25, 25, 25, 25});
        units_dat.portrait[kType]      = kVanguard;
        units_dat.portrait[kOtherType] = kLoneWolf;
    }
    void TearDown() override {
        console_stage::ConsoleStage::TearDown();
        EXPECT_EQ(open_video_count(), 0) << "the unload closes the video";
        kovel_video_destroy_all();
        smacker_set_clock(nullptr);
        plain_view::hide();
        set_unit_portraits_mode(kPortraitsAnimated);
        portrait_dat                   = saved_dat_;
        units_dat.portrait[kType]      = saved_rows_[0];
        units_dat.portrait[kOtherType] = saved_rows_[1];
        units_dat.portrait[152]        = saved_rows_[2];
        units_dat.portrait[78]         = saved_rows_[3];
        current_mission_index          = saved_mission_;
    }

    static void set_weights(uint16_t row, std::array<uint8_t, 4> w) {
        for (int i = 0; i < 4; ++i) {
            portrait_dat.chances[i][row] = w[static_cast<size_t>(i)];
        }
    }
    static PortraitView view() { return console_portrait_view(); }
    static bool         control_shown() { return (view().control->flags & kVisibleBit) != 0; }
    // The screen pixel in the middle of the portrait, and one of its border.
    uint8_t middle_pixel() {
        refresh_screen();
        const DialogControl* d = view().dialog;
        return pixel(d->rect.left + fixture::kPortraitSide / 2, d->rect.top + fixture::kPortraitSide / 2);
    }

    PortraitDat             saved_dat_{};
    std::array<uint16_t, 4> saved_rows_{};
    uint16_t                saved_mission_ = 0;
};

TEST_F(Portrait, TheGeneratorStepsAsDefinedFromItsSeeds) {
    portrait_noise_seed(0x2468ACE1, 0x13579BDF, 0x0F1E2D3C);
    const uint32_t expected[] = {0xC8D4B17F, 0x06CFBAE5, 0x88634944, 0xDA82A508};
    for (uint32_t e : expected) {
        EXPECT_EQ(portrait_noise_step(), e);
    }
}

TEST_F(Portrait, IdleClipsFollowTheRowsWeightsAndRepeatAfterAReload) {
    CUnit* u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    struct Case {
        std::array<uint8_t, 4> weights;
        std::set<int>          allowed;
        const char*            what;
    };
    // A draw of 0 stops at clip 0 whatever its weight, so clip 0 may come up once in a while.
    const Case cases[] = {
        {{100, 0, 0, 0}, {0}, "a first weight of 100 always plays clip 0"},
        {{0, 0, 0, 100}, {0, 3}, "all weight on the last"},
        {{0, 60, 40, 0}, {0, 1, 2}, "the weighted clips"},
    };
    for (const Case& c : cases) {
        set_weights(kVanguard, c.weights);
        std::map<int, int> seen;
        for (int i = 0; i < 300; ++i) {
            console_portrait_play(u, kVanguard, kPortraitIdle);
            ++seen[view().last_clip];
        }
        for (const auto& [clip, times] : seen) {
            EXPECT_EQ(c.allowed.count(clip), 1u) << c.what << ": clip " << clip;
        }
        for (int clip = 0; clip < 4; ++clip) {
            if (c.weights[static_cast<size_t>(clip)] != 0) {
                EXPECT_GT(seen[clip], 300 * c.weights[static_cast<size_t>(clip)] / 200)
                    << c.what << ": clip " << clip;
            }
        }
    }

    set_weights(kVanguard, {25, 25, 25, 25});
    auto sequence = [&] {
        std::vector<int> s;
        for (int i = 0; i < 40; ++i) {
            console_portrait_play(u, kVanguard, kPortraitIdle);
            s.push_back(view().last_clip);
        }
        return s;
    };
    console_unload();
    console_load();
    const std::vector<int> first = sequence();
    EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{0, 1, 2, 3}));
    console_unload();
    console_load();
    EXPECT_EQ(sequence(), first) << "the seeds are set again at each load";

    set_unit_portraits_mode(kPortraitsStill);
    console_portrait_play(u, kVanguard, kPortraitIdle);
    EXPECT_EQ(view().last_clip, 0) << "a still portrait plays clip 0";
    set_unit_portraits_mode(kPortraitsNone);
    console_portrait_play(u, kVanguard, kPortraitIdle);
    EXPECT_EQ(view().last_clip, -1);
    EXPECT_FALSE(view().video_open) << "no clip ever opens with the option off";
}

TEST_F(Portrait, TalkingClipsNeverRepeatAndMissingClipsGiveWayToLowerOnes) {
    CUnit* u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    int           previous = -2;
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        console_portrait_play(u, kVanguard, kPortraitTalking);
        const int clip = view().last_talking_clip;
        EXPECT_NE(clip, previous) << "talk " << i;
        previous = clip;
        seen.insert(clip);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));

    // The lone wolf has talking clip 1 alone: a choice of 2 plays 1, a choice of 0 plays none.
    CUnit* wolf = unit_scene::seen_unit(kOtherType, 700, 600, 0);
    ASSERT_NE(wolf, nullptr);
    std::set<int> wolf_clips;
    for (int i = 0; i < 40; ++i) {
        console_portrait_play(wolf, kLoneWolf, kPortraitTalking);
        wolf_clips.insert(view().last_clip);
        EXPECT_EQ(view().video_open, view().last_clip != -1);
    }
    EXPECT_EQ(wolf_clips, (std::set<int>{1, -1}));
    // Its idle clips 1 to 3 are missing: every choice ends at clip 0.
    set_weights(kLoneWolf, {0, 0, 0, 100});
    console_portrait_play(wolf, kLoneWolf, kPortraitIdle);
    EXPECT_EQ(view().last_clip, 0);
}

TEST_F(Portrait, ANewPortraitFadesInThroughStaticOverItsClip) {
    set_weights(kVanguard, {100, 0, 0, 0});
    CUnit* u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    set_console_shown_unit(u);
    console_portrait_mark_dirty();
    console_portrait_refresh();
    EXPECT_EQ(view().unit, u);
    EXPECT_EQ(view().row, kVanguard);
    EXPECT_TRUE(control_shown());
    EXPECT_TRUE(view().waiting_first_frame);
    EXPECT_EQ(view().static_level, 0);
    run_timers(130, 10);
    EXPECT_FALSE(view().waiting_first_frame)
        << "the first frame is shown (its clock starts at the first tick)";
    EXPECT_GE(view().static_level, 50);
    run_timers(300, 10);
    EXPECT_EQ(view().static_level, kPortraitStaticLevel) << "the static grows by 10 to 80";
    EXPECT_EQ(middle_pixel(), fixture::portrait_clip_colour(false, 0)) << "the clip without static";
    refresh_screen();
    const DialogControl* d = view().dialog;
    EXPECT_EQ(pixel(d->rect.left, d->rect.top + 5), fixture::kPortraitOverlayColour)
        << "the overlay's border";

    // A new unit starts again from full static: most pixels are then not the clip's colour.
    CUnit* other = unit_scene::seen_unit(kType, 650, 600, 0);
    ASSERT_NE(other, nullptr);
    set_console_shown_unit(other);
    console_portrait_mark_dirty();
    console_portrait_refresh();
    EXPECT_EQ(view().static_level, 0);
    refresh_screen();
    int clip_coloured = 0;
    for (int y = 1; y < fixture::kPortraitSide - 1; ++y) {
        for (int x = 1; x < fixture::kPortraitSide - 1; ++x) {
            clip_coloured +=
                pixel(d->rect.left + x, d->rect.top + y) == fixture::portrait_clip_colour(false, 0);
        }
    }
    EXPECT_LT(clip_coloured, 38 * 38 / 10);

    // The option changed while a unit is shown restarts its idle portrait at once.
    run_timers(400, 10);
    set_unit_portraits_mode(kPortraitsStill);
    EXPECT_TRUE(view().video_open);
    EXPECT_EQ(view().last_clip, 0);
    set_unit_portraits_mode(kPortraitsNone);
    EXPECT_FALSE(view().video_open);
    EXPECT_NE(middle_pixel(), fixture::portrait_clip_colour(false, 0)) << "no video: the background only";

    console_portrait_forget_unit(other);
    EXPECT_FALSE(control_shown());
    EXPECT_EQ(view().row, kNoPortrait);
    set_console_shown_unit(nullptr);
}

TEST_F(Portrait, TalksEndByTheirTimeAndTransmissionsHoldTheCentringKey) {
    ViewMoveWatch moves(view_move_asked);
    CUnit*        u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    set_console_shown_unit(u);
    console_portrait_talk(u, 500, false, 17, 10);
    EXPECT_TRUE(view().talking);
    run_timers(500, 10);
    EXPECT_TRUE(view().talking);
    run_timers(10, 10);
    EXPECT_FALSE(view().talking) << "ended after its 500 ms";
    EXPECT_EQ(view().unit, u) << "the idle portrait again";
    EXPECT_TRUE(view().video_open);

    // Without a duration a short sound talks for the first second; sounds past 1143 by the duration alone.
    console_portrait_talk(u, 0, false, 17, 10);
    run_timers(1000, 10);
    EXPECT_TRUE(view().talking);
    run_timers(10, 10);
    EXPECT_FALSE(view().talking);
    console_portrait_talk(u, 0, false, 17, 1200);
    run_timers(10, 10);
    EXPECT_FALSE(view().talking);

    // A transmission without a unit: unit talk waits, the centring key moves to its place.
    console_portrait_transmission(kOtherType, 2000, 1500, 800);
    EXPECT_TRUE(view().transmission);
    EXPECT_TRUE(view().talking);
    EXPECT_EQ(view().unit, nullptr);
    EXPECT_EQ(view().row, kLoneWolf);
    EXPECT_EQ(view().transmission_x, 2000 - 320);
    EXPECT_EQ(view().transmission_y, 1500 - 240);
    console_portrait_talk(u, 300, true, 17, 10);
    EXPECT_EQ(view().unit, nullptr) << "no unit talks over a transmission";
    run_timers(810, 10);
    EXPECT_FALSE(view().transmission);
    EXPECT_FALSE(view().talking);

    DialogEvent key = dialog_test::event(kEventChar, 0, 0, 'x');
    EXPECT_EQ(console_portrait_proc(view().dialog, &key), 1);
    ASSERT_EQ(moves.heard.size(), 1u);
    EXPECT_EQ(std::make_pair(moves.heard[0].event.x, moves.heard[0].event.y),
              std::make_pair(2000 - 320, 1500 - 240))
        << "also after the transmission ended";
    DialogEvent other = dialog_test::event(kEventChar, 0, 0, 'q');
    console_portrait_proc(view().dialog, &other);
    EXPECT_EQ(moves.heard.size(), 1u);

    // end_transmission stops one early; a unit's talk with the centre flag moves the key's place.
    console_portrait_transmission(kOtherType, -1, -1, 5000);
    end_transmission();
    EXPECT_FALSE(view().transmission);
    EXPECT_FALSE(view().talking);
    EXPECT_EQ(view().transmission_x, 2000 - 320) << "x of -1 keeps the place";
    u->position_x = 100;
    u->position_y = 900;
    console_portrait_talk(u, 300, true, 17, 10);
    EXPECT_EQ(view().transmission_x, 0) << "never left of the map";
    EXPECT_EQ(view().transmission_y, 900 - 240);
    set_console_shown_unit(nullptr);
}

TEST_F(Portrait, PortraitRowsOfTypesMissionsAndPlayerColours) {
    units_dat.portrait[152]        = 41;
    units_dat.portrait[78]         = 63;
    units_dat.portrait[kType]      = 38;
    units_dat.portrait[kOtherType] = 60;
    struct Case {
        int      type;
        uint16_t mission;
        uint16_t row;
    };
    const Case cases[] = {{kType, 31, 38},
                          {kType, 32, 41},
                          {kOtherType, 27, 60},
                          {kOtherType, 28, 63},
                          {kUnitTypeRoom, 0, kNoPortrait},
                          {-1, 0, kNoPortrait}};
    for (const Case& c : cases) {
        current_mission_index = c.mission;
        EXPECT_EQ(portrait_for_unit_type(c.type), c.row) << c.type << " in mission " << c.mission;
    }
    current_mission_index = 0;

    // The player-coloured portrait takes the row of the sprite's colour; colours past the table fall back.
    CUnit* u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    const uint8_t saved_order = player_colour_order[3];
    player_colour_order[3]    = 5;
    struct Colour {
        uint8_t  slot;
        uint16_t row;
    };
    const Colour colours[] = {{3, 82 + 5}, {9, 98 + 9}, {11, 98 + 11}, {12, 82 + 4}, {20, 82 + 4}};
    for (const Colour& c : colours) {
        u->sprite->player = c.slot;
        console_portrait_play(u, 82, kPortraitIdle);
        EXPECT_EQ(view().row, c.row) << "slot " << int{c.slot};
    }
    player_colour_order[3] = saved_order;
    u->sprite->player      = 0;
}

// The portrait panel with a mod that edits the vanguard's row: its "idle" names a video in the mod's own
// folder (a clip of the first talking clip's colour, so the screen tells which file opened).
class ModPortrait : public Portrait {
protected:
    std::vector<fixture::ArchiveFile> archive_files() const override {
        std::vector<fixture::ArchiveFile> files = Portrait::archive_files();
        files.push_back({"arr\\portdata.dat", fixture::portdata_dat_table().bytes()});
        return files;
    }
    void TearDown() override {
        Portrait::TearDown();
        mod_rules_on = 0;
        reset_mod_tables();
    }
};

TEST_F(ModPortrait, ARowAModEditedPlaysTheModsVideoWhileItsRulesAreOn) {
    const std::string folder = tmp_.path() + "/mod/";
    std::string       error;
    ASSERT_TRUE(plat::create_directories(folder + "faces", &error)) << error;
    for (const fixture::ArchiveFile& f : fixture::portrait_files()) {
        if (f.name == "portrait\\vanguard\\vgtalk0.smk") {
            ASSERT_TRUE(plat::write_file_atomic(folder + "faces/v0.smk", f.data.data(), f.data.size()));
        }
    }
    reset_mod_tables();
    const std::string types =
        R"({"portraits": {"vanguard": {"edit": 5, "idle": "faces/v", "talking": "faces/v"}}})";
    ASSERT_TRUE(read_mod_types("m", folder, &types, nullptr, nullptr)) << mod_error_text();
    set_weights(kVanguard, {100, 0, 0, 0});
    CUnit* u = unit_scene::seen_unit(kType, 600, 600, 0);
    ASSERT_NE(u, nullptr);

    struct Case {
        uint8_t     rules;
        const char* file;    // what the opened video's path holds
        uint8_t     colour;  // of the clip shown
    };
    const Case cases[] = {
        {1, "vqmod", fixture::portrait_clip_colour(true, 0)},
        {0, "vgidle0", fixture::portrait_clip_colour(false, 0)},
    };
    for (const Case& c : cases) {
        mod_rules_on = c.rules;
        // The panel takes the rows' names when the console loads, as a game's start loads it.
        console_unload();
        console_load();
        set_console_shown_unit(u);
        console_portrait_mark_dirty();
        console_portrait_refresh();
        ASSERT_TRUE(view().video_open) << "rules " << int{c.rules};
        EXPECT_EQ(view().last_clip, 0);
        const char* path   = nullptr;
        uint32_t    frame  = 0;
        uint64_t    period = 0;
        ASSERT_TRUE(portrait_movie_state(&path, &frame, &period));
        ASSERT_NE(path, nullptr);
        EXPECT_NE(std::string(path).find(c.file), std::string::npos) << path;
        run_timers(430, 10);
        EXPECT_EQ(middle_pixel(), c.colour) << "rules " << int{c.rules};
        set_console_shown_unit(nullptr);
    }
}

}  // namespace
