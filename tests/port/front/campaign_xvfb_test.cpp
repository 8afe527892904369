// The real program under Xvfb on the demo install, walked by keys with the new front end on and the classic
// profile "Wren" as its profile: C on the home screen opens the campaign screen's cards; 2 asks before the
// second episode, C closes the box; 1 opens the first episode's panel, and Enter starts its first mission
// into the Velkar briefing room of the classic menus. S starts the mission, which its trigger wins at once;
// Enter answers the game's end box, the score screen shows, and O leaves it for the campaign screen again, on
// the first episode's panel with the progress raised and the second mission the one Enter starts. A
// cinematic chosen in the panel plays through the program's cinematic state, which hands back to the campaign
// screen with that cinematic chosen. On the cards, each episode's idle movie plays in its own colours (a
// disc whose spoke turns from one picture to a later one), and the pointer on the first card fades in that
// card's highlight movie alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_card_movies.h"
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
    // The cards' boxes, as the screen lays six cards out in a window of this size (the gap between two is
    // whole pixels).
    const float s      = std::min(w / 1920.0f, h / 1080.0f);
    const float margin = 58 * s, space = std::floor(18 * s);
    const float card_w = std::min(400 * s, (w - 2 * margin - 5 * space) / 6);
    const float card_h = std::max(200 * s, h - 242 * s - 150 * s);
    const float left   = margin + (w - 2 * margin - (6 * card_w + 5 * space)) / 2;
    struct Box {
        int x0, y0, x1, y1;
    };
    const auto card_box = [&](int row) {
        const int x0 = static_cast<int>(left + row * (card_w + space));
        const int y0 = static_cast<int>(242 * s);
        return Box{x0, y0, x0 + static_cast<int>(card_w), y0 + static_cast<int>(card_h)};
    };
    // The pixels of a card near a colour of the fixture's movies: the idle disc's fill, or the highlight's
    // ring (drawn at the fade's opacity, so a little way off until the fade is done).
    const auto pixels_near = [&](const test_support::Picture& p, int row, bool highlight) {
        const Box                    b = card_box(row);
        const std::array<uint8_t, 3> c = fixture::card_movie_colour(row, highlight);
        int                          n = 0;
        for (int y = b.y0; y < std::min(b.y1, p.h); ++y) {
            for (int x = b.x0; x < std::min(b.x1, p.w); ++x) {
                const uint8_t* at   = p.at(x, y);
                bool           near = true;
                for (int i = 0; i < 3; ++i) {
                    near = near && std::abs(at[i] - c[static_cast<size_t>(i)]) <= 22;
                }
                n += near ? 1 : 0;
            }
        }
        return n;
    };
    // Where the first card shows white: its spoke, which turns as the idle movie plays, and the still texts.
    const auto white_of_first_card = [&](const test_support::Picture& p) {
        const Box         b = card_box(0);
        std::vector<bool> white;
        for (int y = b.y0; y < std::min(b.y1, p.h); ++y) {
            for (int x = b.x0; x < std::min(b.x1, p.w); ++x) {
                const uint8_t* c = p.at(x, y);
                white.push_back(c[0] > 235 && c[1] > 235 && c[2] > 235);
            }
        }
        return white;
    };
    const auto every_disc_shows = [&](const test_support::Picture& p) {
        for (int row = 0; row < 6; ++row) {
            if (pixels_near(p, row, false) <= 500) {
                return false;
            }
        }
        return true;
    };
    xdotool("mousemove --window " + window_ + " " + std::to_string(w - 5) + " 5");
    test_support::Picture idle;
    ASSERT_TRUE(wait_for_capture(
        "the cards with their movies", test_support::test_output_path("campaign-card-movies.png"), 60,
        [&](const test_support::Picture& p) {
            idle = p;
            return p.w > 0 && every_disc_shows(p);
        },
        std::chrono::milliseconds(0), [this] { return said(); }))
        << "each card shows its own episode's idle movie";
    for (int row = 0; row < 6; ++row) {
        EXPECT_LT(pixels_near(idle, row, true), 100)
            << "no highlight on card " << row + 1 << " while the pointer is away";
    }
    EXPECT_EQ(front_log().find("campaign: no "), std::string::npos) << "the install holds all twelve movies";
    // The movie plays: a later picture of the first card has its spoke elsewhere.
    const std::vector<bool> first = white_of_first_card(idle);
    ASSERT_TRUE(wait_for_capture(
        "the idle movie's next frames", test_support::test_output_path("campaign-card-movies-later.png"), 60,
        [&](const test_support::Picture& p) {
            const std::vector<bool> now   = white_of_first_card(p);
            int                     moved = 0;
            for (size_t i = 0; i < std::min(now.size(), first.size()); ++i) {
                moved += now[i] != first[i] ? 1 : 0;
            }
            return now.size() == first.size() && moved > 40 && every_disc_shows(p);
        },
        std::chrono::milliseconds(0), [this] { return said(); }))
        << "the first card's spoke turns";
    const Box first_box = card_box(0);
    xdotool("mousemove --window " + window_ + " " + std::to_string((first_box.x0 + first_box.x1) / 2) + " " +
            std::to_string((first_box.y0 + first_box.y1) / 2));
    test_support::Picture hovered;
    ASSERT_TRUE(wait_for_capture(
        "the hovered card's highlight", test_support::test_output_path("campaign-card-highlight.png"), 60,
        [&](const test_support::Picture& p) {
            hovered = p;
            return p.w > 0 && pixels_near(p, 0, true) > 400 && pixels_near(p, 0, false) > 500;
        },
        std::chrono::milliseconds(0), [this] { return said(); }))
        << "the highlight fades in over the idle movie";
    for (int row = 1; row < 6; ++row) {
        EXPECT_GT(pixels_near(hovered, row, false), 500) << "card " << row + 1 << " plays on";
        EXPECT_LT(pixels_near(hovered, row, true), 100) << "card " << row + 1 << " is not highlighted";
    }
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
