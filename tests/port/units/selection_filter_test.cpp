// The console skin's selection switches as the sprite drawing asks them: through the list of image draw
// filters, with the "hud.json" filter among others before and after it, for every player, and left out of a
// list that is full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites/image_filter.h"
#include "port/base/port_json.h"
#include "port/units/port_big_selection.h"

namespace {

int  asked = 0;
bool refuse(int32_t, int, bool) {
    return false;
}
bool count(int32_t, int, bool answer) {
    ++asked;
    return answer;
}
const ImageDrawFilter kRefuse = {"refuses everything", &refuse};
const ImageDrawFilter kCount  = {"counts", &count};

// The list as the program's start left it, put back at the end; the switches all on again.
class SelectionFilter : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < image_draw_filter_count(); ++i) {
            kept_.push_back(image_draw_filter_at(i));
            if (std::string(image_draw_filter_at(i)->name) == "hud.json") {
                hud_ = image_draw_filter_at(i);
            }
        }
        ASSERT_NE(hud_, nullptr) << "the console skin's filter is registered at the start";
        asked = 0;
    }
    void TearDown() override {
        clear_image_draw_filters();
        for (const ImageDrawFilter* f : kept_) {
            add_image_draw_filter(f);
        }
        read_selection_display_settings(PortJson{}, nullptr);
    }
    static void use(const char* json) {
        PortJson object;
        ASSERT_TRUE(json_parse(json, object)) << json;
        read_selection_display_settings(object, nullptr);
    }
    // Whether a selection circle, a team circle and a health bar are drawn for the player.
    static std::vector<bool> drawn(int player) {
        return {image_draw_filter(565, 0, player), image_draw_filter(575, 0, player),
                image_draw_filter(900, 11, player)};
    }

    std::vector<const ImageDrawFilter*> kept_;
    const ImageDrawFilter*              hud_ = nullptr;
};

TEST_F(SelectionFilter, TheSwitchesDecideForEveryPlayerAndOtherImagesNeverAsk) {
    clear_image_draw_filters();
    ASSERT_TRUE(add_image_draw_filter(hud_));
    ASSERT_TRUE(add_image_draw_filter(&kCount));
    const struct {
        const char*       json;
        std::vector<bool> shown;  // circles, team circles, health bars
    } cases[] = {
        {R"({"healthBars": false})", {true, true, false}},
        {R"({"circles": false, "teamCircles": true})", {false, true, true}},
        {R"({"teamCircles": false})", {true, false, true}},
        {R"({})", {true, true, true}},
    };
    for (const auto& c : cases) {
        use(c.json);
        for (const int player : {0, 1, 7, 11, 255}) {
            EXPECT_EQ(drawn(player), c.shown) << c.json << " player " << player;
        }
        // A bar is a bar by its draw function, even with a circle's image id.
        EXPECT_EQ(image_draw_filter(565, 11, 0), c.shown[2]) << c.json;
        asked = 0;
        for (const int image : {560, 581, 0, 100}) {
            EXPECT_TRUE(image_draw_filter(image, 0, 0)) << image;
        }
        EXPECT_EQ(asked, 0) << "an image of none of the three kinds asks no filter";
    }
}

TEST_F(SelectionFilter, AnEarlierRefusalStandsAndAFullListLeavesTheSwitchOut) {
    use(R"({})");
    clear_image_draw_filters();
    ASSERT_TRUE(add_image_draw_filter(&kRefuse));
    ASSERT_TRUE(add_image_draw_filter(hud_));
    EXPECT_EQ(drawn(3), (std::vector<bool>{false, false, false})) << "the switches on give no second chance";
    EXPECT_FALSE(hud_->test(kImageFilterHealthBar, 3, false));
    EXPECT_TRUE(hud_->test(kImageFilterHealthBar, 3, true));

    // Sixteen filters before it: the switch test is never entered, and everything is drawn.
    use(R"({"circles": false, "teamCircles": false, "healthBars": false})");
    clear_image_draw_filters();
    for (int i = 0; i < kMaxImageDrawFilters; ++i) {
        ASSERT_TRUE(add_image_draw_filter(&kCount));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(add_image_draw_filter(hud_));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "image draw filters: the list is full (16); \"hud.json\" is left out\n");
    EXPECT_EQ(drawn(0), (std::vector<bool>{true, true, true}));
}

TEST_F(SelectionFilter, MembersThatAreNoBooleansKeepTheirKindShownAndSaySo) {
    const struct {
        const char*       json;  // the skin's "selection" member; null: none at all
        std::vector<bool> shown;
        std::string       log;
    } cases[] = {
        {nullptr, {true, true, true}, ""},
        {R"({"circles": false})", {false, true, true}, ""},
        {R"({"teamCircles": null, "circles": false})",
         {false, true, true},
         "selection: teamCircles is true or false\n"},
        {R"({"healthBars": "no"})", {true, true, true}, "selection: healthBars is true or false\n"},
        {R"({"circles": 0, "healthBars": [false]})",
         {true, true, true},
         "selection: circles is true or false\nselection: healthBars is true or false\n"},
        {R"([false])", {true, true, true}, ""},
    };
    for (const auto& c : cases) {
        // Every reading starts from all three shown.
        use(R"({"circles": false, "teamCircles": false, "healthBars": false})");
        PortJson object;
        if (c.json != nullptr) {
            ASSERT_TRUE(json_parse(c.json, object)) << c.json;
        }
        std::string log;
        read_selection_display_settings(object, &log);
        const SelectionDisplay d = selection_display();
        EXPECT_EQ((std::vector<bool>{d.circles, d.team_circles, d.health_bars}), c.shown)
            << (c.json ? c.json : "none");
        EXPECT_EQ(log, c.log) << (c.json ? c.json : "none");
    }
}

}  // namespace
