// The light spots of a game's frame: the sprite drawing places one at every drawn image that has a light,
// hidden images excepted, and the frame's records sit where the view shows those images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/map/fog_shade.h"
#include "engine/map/terrain_view.h"
#include "engine/shell/engine_main.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/cacheblit.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "port/base/port_json.h"
#include "port/effects/port_lights.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_game_view.h"
#include "tests/support/fight_game.h"
#include "tests/support/screen_fade.h"

namespace {

PortJson parse(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

class FrameLights : public fight_game::FightGame {
protected:
    void SetUp() override {
        fight_game::FightGame::SetUp();
        test_support::start_faded_in();
        unload_lights();
        screen_.assign(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight, 0);
        set_screen_buffer(screen_.data());
        forget_zoom();
        reset_camera();
        forget_render_view();
    }
    void TearDown() override {
        if (started_) {
            stop_game_loop(4);
            set_game_clock(nullptr);
            end_game(1);
        }
        program_state = kept_state_;
        unload_lights();
        forget_render_view();
        forget_zoom();
        reset_camera();
        set_initial_view_width(640);
        set_screen_buffer(nullptr);
        clear_screen_dirty();
        fight_game::FightGame::TearDown();
    }

    void start() {
        set_initial_view_width(640);
        started_ = start_stepped_game();
        ASSERT_TRUE(started_);
        forget_view_fog_grid();
        set_screen_position(64, 32);
        refill_tile_cache();
    }

    // The game view's layer drawn whole, as the compositor draws it.
    static void draw() {
        invalidate_game_view();
        cell_refresh(nullptr, nullptr);
    }

    // The map positions of the units' images of the given id that are not hidden.
    static std::vector<std::pair<int32_t, int32_t>> shown_images(int image_id) {
        std::vector<std::pair<int32_t, int32_t>> found;
        for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
            if (unit->sprite == nullptr) {
                continue;
            }
            for (CImage* image = unit->sprite->first_image; image != nullptr; image = image->next) {
                if (image->image_id == image_id && (image->flags & kImageHidden) == 0) {
                    found.emplace_back(image->map_x, image->map_y);
                }
            }
        }
        return found;
    }

    std::vector<uint8_t> screen_;
    bool                 started_    = false;
    const int16_t        kept_state_ = program_state;
};

TEST_F(FrameLights, EveryDrawnImageWithALightPlacesASpotAndHiddenOnesNone) {
    start();
    program_state = 3;
    std::string error;
    // The fight's soldiers are drawn from image 0; give it a steady light.
    ASSERT_TRUE(edit_light(parse(R"({"image": 0, "radius": 40, "intensity": 2})"), error)) << error;
    draw();
    const auto shown = shown_images(0);
    ASSERT_GE(shown.size(), 2u) << "the fight's soldiers";
    const std::vector<PortLightSpot> drawn = port_light_table().drawn;
    ASSERT_EQ(drawn.size(), shown.size());
    for (const PortLightSpot& spot : drawn) {
        EXPECT_EQ(spot.light, port_light_table().index[0]);
        EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(spot.x, spot.y)), shown.end())
            << spot.x << ", " << spot.y;
    }

    // The records sit from the view's origin at the end of the drawing.
    ASSERT_EQ(port_light_table().origin_x, 64);
    ASSERT_EQ(port_light_table().origin_y, 32);
    HdLight records[kMostFrameLights];
    ASSERT_EQ(fill_frame_lights(records, kMostFrameLights), static_cast<int>(drawn.size()));
    for (size_t i = 0; i < drawn.size(); ++i) {
        const PortLightSpot& spot = port_light_table().drawn[i];
        EXPECT_EQ(records[i].x, static_cast<float>(spot.x - static_cast<int32_t>(screen_position_x)));
        EXPECT_EQ(records[i].y, static_cast<float>(spot.y - static_cast<int32_t>(screen_position_y)));
        EXPECT_EQ(records[i].intensity, 2.0f);
    }

    // A hidden image places no spot.
    CUnit* first = first_visible_unit();
    ASSERT_NE(first, nullptr);
    CImage* image = first->sprite->first_image;
    while (image != nullptr && image->image_id != 0) {
        image = image->next;
    }
    ASSERT_NE(image, nullptr);
    image->flags |= kImageHidden;
    draw();
    EXPECT_EQ(port_light_table().drawn.size(), shown.size() - 1);
    image->flags &= ~kImageHidden;

    // Back in the menus no light is handed out, though the spots of the game's last frame stay.
    program_state = 0;
    EXPECT_EQ(fill_frame_lights(records, kMostFrameLights), 0);
    EXPECT_FALSE(port_light_table().drawn.empty());
}

}  // namespace
