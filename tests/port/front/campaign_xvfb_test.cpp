// The real program under Xvfb on the demo install, walked by keys with the new front end on and the classic
// profile "Wren" as its profile: C on the home screen opens the campaign screen's cards; 2 asks before the
// second episode, C closes the box; 1 opens the first episode's panel, and Enter starts its first mission
// into the Velkar briefing room of the classic menus. S starts the mission, which its trigger wins at once;
// Enter answers the game's end box, the score screen shows, and O leaves it for the campaign screen again, on
// the first episode's panel with the progress raised and the second mission the one Enter starts. A
// cinematic chosen in the panel plays through the program's cinematic state, which hands back to the campaign
// screen with that cinematic chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_menus.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class CampaignShown : public test_support::ShownProgramTest {
protected:
    CampaignShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
    }

    bool logged(const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(front_log(), text) >= count; }, limit_ms);
    }
    // A capture taken once the window has shown the step's frames for a moment (a capture may lag the last
    // frame drawn).
    // The screen is shown, not a fade's black: a share of its pixels is lit.
    bool capture(const char* name, const char* file) {
        const uint64_t after = plat::tick_count_ms() + 1500;
        return wait_for_capture(
            name, test_support::test_output_path(file), 60,
            [&](const test_support::Picture& p) {
                return p.w > 0 && plat::tick_count_ms() >= after && lit_thousandths(p) > 30;
            },
            std::chrono::milliseconds(0), [this] { return said(); });
    }
    static int lit_thousandths(const test_support::Picture& p, uint8_t above = 40) {
        size_t lit = 0;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
            lit += p.rgb[i] > above || p.rgb[i + 1] > above || p.rgb[i + 2] > above ? 1 : 0;
        }
        return p.rgb.empty() ? 0 : static_cast<int>(lit * 3000 / p.rgb.size());
    }

    // A key whose answer is the front log's line `text` for the `count`th time; a press left unanswered (a
    // release still queued reads as a held key's repeat) is sent again, at most twice more.
    void press(const char* name, const std::string& text, size_t count) {
        for (int i = 0; i < 3 && !ended(); ++i) {
            key(name);
            if (logged(text, count, 15000)) {
                return;
            }
        }
        FAIL() << name << " was not answered by \"" << text << "\"\n" << said();
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(CampaignShown, CardsAskBoxPanelTheFirstMissionWonAndBackOnItsEpisode) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    start_program({});
    ASSERT_TRUE(logged("front: frame 1: presented", 1, kShowLimitMs)) << said();
    key("c");
    ASSERT_TRUE(logged("front: profile Wren, the screen passed", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(logged("campaign: 6 episodes for Wren; furthest ", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(logged("front: frame 1: presented", 2, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(capture("the episode cards", "campaign-cards.png"));
    key("2");
    ASSERT_TRUE(capture("the ask box", "campaign-ask.png"));
    // Each key after the frame that took the one before it: one frame handles one of the screen's keys.
    key("c");
    ASSERT_TRUE(capture("the cards again", "campaign-cards-again.png"));
    key("1");
    ASSERT_TRUE(capture("the first episode's panel", "campaign-panel.png"));
    key("Return");
    ASSERT_TRUE(logged("campaign: Episode I, Mission 1 (mission 1)", 1, kStepLimitMs)) << said();
    // The mission's opening text, then the briefing room, whose screen is another than the text's pages.
    test_support::Picture page;
    const uint64_t        after = plat::tick_count_ms() + 1500;
    ASSERT_TRUE(wait_for_capture(
        "the mission's opening text", test_support::test_output_path("campaign-opening.png"), 60,
        [&](const test_support::Picture& p) {
            page = p;
            return plat::tick_count_ms() >= after && lit_thousandths(p) > 30;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    ASSERT_TRUE(wait_for_capture(
        "the Velkar briefing room", test_support::test_output_path("campaign-briefing.png"), 90,
        [&](const test_support::Picture& p) {
            // the room's dark face, not a fade's black
            return lit_thousandths(p, 12) > 300 &&
                   test_support::area_changed_thousandths(page, p, {-960, 0, 960, 1080}) > 300;
        },
        std::chrono::milliseconds(500), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
    EXPECT_NE(front_log().find("campaign: 6 episodes for Wren; furthest 0 1 2, "), std::string::npos);

    // Start Mission: the mission's trigger wins it at once, the game's end box asks, and its OK (Enter)
    // ends the game on the score screen.
    ASSERT_NO_FATAL_FAILURE(press("s", "game menu: victory opened", 1));
    ASSERT_NO_FATAL_FAILURE(press("Return", "front: score: ", 1));
    const std::string log   = front_log();
    const size_t      at    = log.find("front: score: ");
    const std::string score = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(score.find("the local player's result 1"), std::string::npos) << score;
    window_.clear();
    ASSERT_TRUE(capture("the score screen", "campaign-score.png"));
    // Its OK hands the classic flow back to the campaign selection, which is the campaign screen again: the
    // mission done is the profile's, read at the screen's opening.
    ASSERT_NO_FATAL_FAILURE(press("o", "campaign: 6 episodes for Wren; furthest 0 2 2, ", 1));
    EXPECT_EQ(count_of(front_log(), "campaign: Episode I, "), 1u) << "no second mission set out on its own";
    window_.clear();
    ASSERT_TRUE(capture("the first episode's panel after the mission", "campaign-panel-after.png"));
    // The panel is open with the second mission chosen: Enter starts it, and the fixture has no map for it.
    ASSERT_NO_FATAL_FAILURE(press("Return", "campaign: mission 2 did not start", 1));
    EXPECT_FALSE(ended()) << said();
}

TEST_F(CampaignShown, ACinematicPlaysAndTheScreenComesBackOnIt) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    // Wren is past the first episode's fourth mission, so the cinematic before it has been seen.
    const std::vector<uint8_t> profile = fixture::profile_file("Wren", false, 5, 4, false);
    ASSERT_TRUE(plat::write_file_atomic(data_ + "characters/Wren.spc", profile.data(), profile.size()));
    ::setenv("VANTRELL_FRONT", "1", 1);
    start_program({});
    ASSERT_TRUE(logged("front: frame 1: presented", 1, kShowLimitMs)) << said();
    key("c");
    ASSERT_TRUE(logged("campaign: 6 episodes for Wren; furthest 4 5 6, ", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(logged("front: frame 1: presented", 2, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(capture("the episode cards", "campaign-cinematic-cards.png"));
    // The panel opens on the fifth mission, the next one; two entries up is the cinematic.
    key("1");
    ASSERT_TRUE(capture("the first episode's panel", "campaign-cinematic-panel.png"));
    key("Up");
    ASSERT_TRUE(capture("the fourth mission chosen", "campaign-cinematic-up.png"));
    key("Up");
    ASSERT_TRUE(capture("the cinematic chosen", "campaign-cinematic-chosen.png"));
    ASSERT_NO_FATAL_FAILURE(press("Return", "campaign: Episode I, cinematic ", 1));
    // The screen closes for the cinematic's state and comes back once it played, the cinematic chosen.
    ASSERT_TRUE(logged("campaign: 6 episodes for Wren; furthest 4 5 6, ", 2, kShowLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(capture("the panel after the cinematic", "campaign-cinematic-after.png"));
    ASSERT_NO_FATAL_FAILURE(press("Return", "campaign: Episode I, cinematic ", 2));
    EXPECT_FALSE(ended()) << said();
}

TEST_F(CampaignShown, TheCardsPlayTheirMoviesAndTheHoveredCardFadesItsHighlightIn) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    start_program({});
    ASSERT_TRUE(logged("front: frame 1: presented", 1, kShowLimitMs)) << said();
    key("c");
    ASSERT_TRUE(logged("campaign: 6 episodes for Wren; furthest ", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(logged("front: frame 1: presented", 2, kStepLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h));
    // The first card's box, as the screen lays six cards out in a window of this size.
    const float s      = std::min(w / 1920.0f, h / 1080.0f);
    const float margin = 58 * s, space = 18 * s;
    const float card_w = std::min(400 * s, (w - 2 * margin - 5 * space) / 6);
    const float card_h = std::max(200 * s, h - 242 * s - 150 * s);
    const int   x0     = static_cast<int>(margin + (w - 2 * margin - (6 * card_w + 5 * space)) / 2);
    const int   y0     = static_cast<int>(242 * s);
    const int   x1 = x0 + static_cast<int>(card_w), y1 = y0 + static_cast<int>(card_h);
    // The highlight's ring in the first episode's light colour; the idle disc has none of it.
    const auto ring_pixels = [&](const test_support::Picture& p) {
        int n = 0;
        for (int y = y0; y < std::min(y1, p.h); ++y) {
            for (int x = x0; x < std::min(x1, p.w); ++x) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 235 && c[1] > 140 && c[1] < 185 && c[2] > 125 && c[2] < 170 ? 1 : 0;
            }
        }
        return n;
    };
    // The idle disc in the first episode's colour.
    const auto disc_pixels = [&](const test_support::Picture& p) {
        int n = 0;
        for (int y = y0; y < std::min(y1, p.h); ++y) {
            for (int x = x0; x < std::min(x1, p.w); ++x) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 220 && c[1] > 45 && c[1] < 90 && c[2] > 30 && c[2] < 75 ? 1 : 0;
            }
        }
        return n;
    };
    xdotool("mousemove --window " + window_ + " " + std::to_string(w - 5) + " 5");
    test_support::Picture idle;
    ASSERT_TRUE(wait_for_capture(
        "the cards with their movies", test_support::test_output_path("campaign-card-movies.png"), 60,
        [&](const test_support::Picture& p) {
            idle = p;
            return p.w > 0 && disc_pixels(p) > 500;
        },
        std::chrono::milliseconds(0), [this] { return said(); }))
        << "the first card shows its idle movie";
    EXPECT_LT(ring_pixels(idle), 100) << "no highlight while the pointer is away";
    EXPECT_EQ(front_log().find("campaign: no "), std::string::npos) << "the install holds all twelve movies";
    xdotool("mousemove --window " + window_ + " " + std::to_string((x0 + x1) / 2) + " " +
            std::to_string((y0 + y1) / 2));
    ASSERT_TRUE(wait_for_capture(
        "the hovered card's highlight", test_support::test_output_path("campaign-card-highlight.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w > 0 && ring_pixels(p) > 400 && disc_pixels(p) > 500;
        },
        std::chrono::milliseconds(0), [this] { return said(); }))
        << "the highlight fades in over the idle movie";
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
