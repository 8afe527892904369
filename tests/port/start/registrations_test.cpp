// What static initialisation registers before the entry: the screen layers in their order, the console
// skin's draw filter of the selection marks and what its switches hide; and the one line a registration
// past a registry's room leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites/image_filter.h"
#include "port/base/port_json.h"
#include "port/start/port_layers.h"
#include "port/units/port_big_selection.h"
#include "tests/support/saved_layers.h"

namespace {

// Layers are found by name, not by a fixed index, so further layers may be registered without
// breaking the test. What is fixed is the order value, the flags and the sorting.
TEST(Registrations, TheLayersStandInTheirOrderBeforeTheEntry) {
    struct Want {
        const char* name;
        int32_t     order;
        uint32_t    flags;
    };
    const Want wanted[] = {{"subtitles", 250, kLayerOutsideGame}, {"trainer", 400, 0}, {"cursor", 900, 0}};
    // The layers of facilities still to run stand in their places, off.
    for (const Want& w : {Want{"marks", 150, 0}, Want{"labwatch", 450, kLayerHidesTimer},
                          Want{"lanwatch", 500, 0}, Want{"lanstart", 650, kLayerOverFrontEnd}}) {
        int found = 0;
        // The whole registry is walked without stopping at the first match, so a layer registered
        // twice gives 2 and fails the check below.
        for (int i = 0; i < layer_count(); ++i) {
            if (std::string(layer_at(i)->name) == w.name) {
                ++found;
                EXPECT_EQ(layer_at(i)->order, w.order) << w.name;
                EXPECT_EQ(layer_at(i)->flags, w.flags) << w.name;
                // The layer at order 150 is exempt: its active callback is not asked here.
                if (w.order != 150) {
                    EXPECT_FALSE(layer_at(i)->active()) << w.name;
                }
            }
        }
        EXPECT_EQ(found, 1) << w.name;
    }
    std::vector<int> at;
    for (const Want& w : wanted) {
        int found = -1;
        for (int i = 0; i < layer_count(); ++i) {
            if (std::string(layer_at(i)->name) == w.name) {
                found = i;
                EXPECT_EQ(layer_at(i)->order, w.order) << w.name;
                EXPECT_EQ(layer_at(i)->flags, w.flags) << w.name;
            }
        }
        // Must stop the test on a miss: the index is used below, and layer_at(-1) would be no
        // layer.
        ASSERT_GE(found, 0) << w.name << " is registered";
        at.push_back(found);
    }
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]) << "kept sorted by order";
    // Neighbours may share an order value, so this allows equality, while the three wanted layers
    // must stand strictly one after another.
    for (int i = 1; i < layer_count(); ++i) {
        EXPECT_LE(layer_at(i - 1)->order, layer_at(i)->order);
    }
    // With no session the callbacks must still be callable: each declines with false, and view
    // leaves its four values alone, so 1 + 2 + 3 + 4 still sums to 10.
    const LayerDescriptor* trainer = layer_at(at[1]);
    ASSERT_NE(trainer->active, nullptr);
    EXPECT_FALSE(trainer->active()) << "no trainer session runs";
    EXPECT_FALSE(trainer->draw(640, 480, 0, 0, 640, 480));
    EXPECT_FALSE(trainer->key(0x41, true, false));
    EXPECT_FALSE(trainer->pointer(10, 10));
    EXPECT_FALSE(trainer->message(0, 0, 0));
    float x = 1, y = 2, w = 3, h = 4;
    trainer->view(640, 480, &x, &y, &w, &h);
    EXPECT_EQ(x + y + w + h, 10) << "the view stays";
}

TEST(Registrations, TheConsoleSkinsSwitchesHideTheirSelectionMarks) {
    bool hud_json = false;
    for (int i = 0; i < image_draw_filter_count(); ++i) {
        hud_json = hud_json || std::string(image_draw_filter_at(i)->name) == "hud.json";
    }
    ASSERT_TRUE(hud_json) << "the console skin's filter is registered";
    struct Case {
        const char* options;
        int         image;
        int         draw_function;
        bool        drawn;
    };
    // The cases sit on the edges of the image ranges: "circles" hides 561 and 570 but not 571,
    // "teamCircles" hides 571 and 580 but not 581. "healthBars" goes by draw function 11 instead,
    // so image 561 with function 0 stays. The last case follows one with every switch off, and so
    // shows that a missing switch means drawn, not the value read before.
    const Case cases[] = {
        {R"({"healthBars": false})", 900, 11, false},
        {R"({"healthBars": false})", 561, 0, true},
        {R"({"circles": false})", 561, 0, false},
        {R"({"circles": false})", 570, 0, false},
        {R"({"circles": false})", 571, 0, true},
        {R"({"teamCircles": false})", 571, 0, false},
        {R"({"teamCircles": false})", 580, 0, false},
        {R"({"teamCircles": false})", 581, 0, true},
        {R"({"circles": false, "teamCircles": false, "healthBars": false})", 100, 0, true},
        {R"({})", 900, 11, true},
    };
    for (const Case& c : cases) {
        PortJson options;
        ASSERT_TRUE(json_parse(c.options, options));
        read_selection_display_settings(options, nullptr);
        EXPECT_EQ(image_draw_filter(c.image, c.draw_function, 2), c.drawn)
            << c.options << " image " << c.image << " function " << c.draw_function;
    }
    // The settings outlive the test, so they are read once more from empty options, lest later
    // tests inherit a hidden mark.
    read_selection_display_settings(PortJson{}, nullptr);
}

// The callbacks are all null: these layers serve only to take up room and must not be drawn or
// sent input.
const LayerDescriptor kFiller     = {"filler", 10,      0,       nullptr, nullptr, nullptr,
                                     nullptr,  nullptr, nullptr, nullptr, nullptr};
const LayerDescriptor kOneTooMany = {"one too many", 20,      0,       nullptr, nullptr, nullptr,
                                     nullptr,        nullptr, nullptr, nullptr, nullptr};

// Hands back the answer it was given, so a list full of these changes no drawing decision.
bool pass(int32_t, int, bool answer) {
    return answer;
}
const ImageDrawFilter kFillerFilter  = {"filler", &pass};
const ImageDrawFilter kFilterTooMany = {"one filter too many", &pass};

TEST(Registrations, ARegistryThatIsFullRefusesWithOneLine) {
    {
        test_support::SavedLayers empty;
        // The same descriptor goes in every time: a duplicate is not refused, and each
        // registration takes a place of its own.
        for (int i = 0; i < kMaxLayers; ++i) {
            ASSERT_TRUE(register_layer(&kFiller));
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(register_layer(&kOneTooMany));
        const std::string said = testing::internal::GetCapturedStderr();
        // The whole captured text is compared, so a second line would fail too. The limit is
        // spelled out in the text and must follow a change of kMaxLayers.
        EXPECT_EQ(said, "layers: the registry is full (32); \"one too many\" is left out\n");
        EXPECT_EQ(layer_count(), kMaxLayers);
    }

    // The filters registered at static initialisation would not come back by themselves after the
    // clear, so their pointers are kept in list order and added again at the end.
    std::vector<const ImageDrawFilter*> kept;
    for (int i = 0; i < image_draw_filter_count(); ++i) {
        kept.push_back(image_draw_filter_at(i));
    }
    clear_image_draw_filters();
    for (int i = 0; i < kMaxImageDrawFilters; ++i) {
        // EXPECT, not ASSERT: returning here would skip the restoring below and leave later tests
        // without the console skin's filter.
        EXPECT_TRUE(add_image_draw_filter(&kFillerFilter));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(add_image_draw_filter(&kFilterTooMany));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "image draw filters: the list is full (16); \"one filter too many\" is left out\n");
    clear_image_draw_filters();
    for (const ImageDrawFilter* f : kept) {
        add_image_draw_filter(f);
    }
    EXPECT_EQ(image_draw_filter_count(), int(kept.size()));
}

}  // namespace
