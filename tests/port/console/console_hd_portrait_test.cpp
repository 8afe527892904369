// The HD portrait on a loaded console with the fixture's classic clips (50 ms a frame) and HD videos of our
// own beside them in the Vividset storage (25 frames a second, frame n in colour n): the video's frame at
// the classic movie's time, never past the video's last; a new classic movie leaves the last video; a clip
// without a video, or with one that does not play, leaves the classic portrait; the portrait's item.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/console/statport.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/console/port_console.h"
#include "port/console/port_console_hd.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"
#include "tests/port/video/test_videos.h"
#include "tests/support/console_hd_art.h"
#include "tests/support/console_stage.h"

namespace {

using test_support::ConsoleHdArt;

constexpr int      kType        = unit_scene::kSoldier;
constexpr int      kOtherType   = unit_scene::kFlyer;
constexpr uint16_t kVanguard    = 5;     // a row with all its clips
constexpr uint16_t kLoneWolf    = 6;     // idle clip 0 and talking clip 1 only
constexpr uint64_t kVideoPeriod = 4000;  // 25 frames a second in tens of microseconds

uint64_t movie_clock() {
    return dialog_test::clock_now;
}

class ConsoleHdPortrait : public console_stage::ConsoleStage {
protected:
    void prepare() override {
        saved_dat_  = portrait_dat;
        saved_rows_ = {units_dat.portrait[kType], units_dat.portrait[kOtherType]};
        smacker_set_clock(movie_clock);
        set_unit_portraits_mode(kPortraitsAnimated);
        portrait_dat.idle[kVanguard]    = 1;
        portrait_dat.talking[kVanguard] = 2;
        portrait_dat.idle[kLoneWolf]    = 3;
        portrait_dat.talking[kLoneWolf] = 4;
        for (int i = 0; i < 4; ++i) {
            portrait_dat.chances[i][kVanguard] = 25;
        }
        units_dat.portrait[kType]      = kVanguard;
        units_dat.portrait[kOtherType] = kLoneWolf;
    }
    void SetUp() override {
        kept_state_ = program_state;
        ConsoleStage::SetUp();
        program_state = 3;
        art_.use();
    }
    void TearDown() override {
        set_console_shown_unit(nullptr);
        forget_hd_portrait();
        ConsoleStage::TearDown();
        kovel_video_destroy_all();
        smacker_set_clock(nullptr);
        set_unit_portraits_mode(kPortraitsAnimated);
        portrait_dat                   = saved_dat_;
        units_dat.portrait[kType]      = saved_rows_[0];
        units_dat.portrait[kOtherType] = saved_rows_[1];
        program_state                  = kept_state_;
    }

    // The HD videos of the vanguard's idle clips: `frames` frames each.
    void put_vanguard_videos(int frames) {
        test_videos::Recipe r = test_videos::recipe("-c:v libvpx-vp9 -b:v 0 -crf 20 -deadline realtime");
        r.frames              = frames;
        r.width = r.height               = 32;
        const std::vector<uint8_t> bytes = test_videos::encode(r);
        ASSERT_FALSE(bytes.empty());
        for (int clip = 0; clip < 4; ++clip) {
            art_.put("HD2/portrait/vanguard/vgidle" + std::to_string(clip) + ".webm", bytes);
        }
    }

    // The unit the console shows, its portrait refreshed as the console's update does.
    static void show(CUnit* unit) {
        set_console_shown_unit(unit);
        console_portrait_mark_dirty();
        console_portrait_refresh();
    }

    // The colour index of the HD portrait's middle pixel, -1 without a picture.
    static int shown_colour() {
        const HdPortraitFrame* frame = hd_portrait_frame();
        if (frame == nullptr || frame->picture.pixels.empty()) {
            return -1;
        }
        const PortHdUiPicture& p = frame->picture;
        const uint8_t*         c =
            p.pixels.data() + (size_t(p.height / 2) * size_t(p.width) + size_t(p.width / 2)) * 4;
        return test_videos::nearest_colour(c[0], c[1], c[2]);
    }

    ConsoleHdArt            art_;
    PortraitDat             saved_dat_{};
    std::array<uint16_t, 2> saved_rows_{};
    int16_t                 kept_state_ = 0;
};

TEST_F(ConsoleHdPortrait, TheVideosFrameAtTheClassicMoviesTimeNeverPastItsLast) {
    const struct { int frames; } cases[] = {{6}, {2}};
    for (const auto& c : cases) {
        forget_hd_portrait();
        put_vanguard_videos(c.frames);
        CUnit* u = unit_scene::seen_unit(kType, 600, 600, 0);
        ASSERT_NE(u, nullptr);
        show(u);
        std::set<uint32_t> classic_frames;
        uint32_t           changes = 0;
        std::string        last_path;
        for (int step = 0; step < 40; ++step) {
            run_timers(10, 10);
            const char* path   = nullptr;
            uint32_t    frame  = 0;
            uint64_t    period = 0;
            if (!portrait_movie_state(&path, &frame, &period)) {
                continue;
            }
            ASSERT_EQ(period, 5000u) << "the classic clip's 50 ms";
            const int expected =
                int(std::min<uint64_t>(frame * period / kVideoPeriod, uint64_t(c.frames - 1)));
            EXPECT_EQ(shown_colour(), expected) << c.frames << " frames, classic frame " << frame;
            classic_frames.insert(frame);
            const HdPortraitFrame* shown = hd_portrait_frame();
            ASSERT_NE(shown, nullptr);
            EXPECT_FALSE(shown->from_mod);
            if (path == last_path) {
                EXPECT_GE(shown->picture.changes, changes) << "the count only grows while one movie plays";
            }
            last_path = path;
            changes   = shown->picture.changes;
        }
        EXPECT_GE(classic_frames.size(), 3u) << "the classic clip played its frames";
        set_console_shown_unit(nullptr);
    }
}

TEST_F(ConsoleHdPortrait, ANewMovieLeavesTheLastVideoAndAClipWithoutOneKeepsTheClassicPortrait) {
    put_vanguard_videos(6);
    art_.put("HD2/portrait/lonewolf/lwidle0.webm", std::vector<uint8_t>(600, 0x5A));  // no video at all
    CUnit* vanguard = unit_scene::seen_unit(kType, 600, 600, 0);
    CUnit* lone     = unit_scene::seen_unit(kOtherType, 640, 600, 0);
    ASSERT_NE(vanguard, nullptr);
    ASSERT_NE(lone, nullptr);
    show(vanguard);
    run_timers(20, 10);
    ASSERT_NE(hd_portrait_frame(), nullptr);

    // The portrait's item stands over the video control, six rows taller with the race's pieces.
    std::vector<HdConsoleItem> items(kHdConsoleItemsMost);
    items.resize(size_t(hd_console_contents(items.data(), kHdConsoleItemsMost, true)));
    ASSERT_FALSE(items.empty());
    const PortraitView view = console_portrait_view();
    EXPECT_EQ(items[0].kind, kHdUiPortrait);
    EXPECT_EQ(items[0].box,
              (std::array<int32_t, 4>{view.dialog->rect.left + view.control->rect.left,
                                      view.dialog->rect.top + view.control->rect.top,
                                      rect_width(view.control->rect), rect_height(view.control->rect) + 6}));
    // Without them a classic movie's video gives no item: only a mod's would.
    items.assign(kHdConsoleItemsMost, HdConsoleItem{});
    items.resize(size_t(hd_console_contents(items.data(), kHdConsoleItemsMost, false)));
    EXPECT_TRUE(std::none_of(items.begin(), items.end(),
                             [](const HdConsoleItem& i) { return i.kind == kHdUiPortrait; }));

    show(lone);
    run_timers(20, 10);
    const char* path = nullptr;
    ASSERT_TRUE(portrait_movie_state(&path, nullptr, nullptr));
    EXPECT_NE(std::string(path).find("lonewolf"), std::string::npos) << path;
    EXPECT_EQ(hd_portrait_frame(), nullptr) << "the lone wolf's bytes are no video: the classic portrait";

    show(vanguard);
    run_timers(20, 10);
    EXPECT_NE(hd_portrait_frame(), nullptr) << "the vanguard's video opened again";
    program_state = 4;
    EXPECT_EQ(hd_portrait_frame(), nullptr) << "no game";
}

}  // namespace
