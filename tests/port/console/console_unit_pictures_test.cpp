// The data panel's unit pictures while a HUD design draws the console: which of the panel's pixels belong
// to the wireframe, the icons and the plain button frames (what the design's selection colour tints), and
// the wireframe's rim where the panel shows number 0, which the console picture puts back opaque. The
// console is loaded and drawn by its own code over real units and selections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/console/port_console.h"
#include "port/console/port_console_controls.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/units/port_big_selection.h"
#include "port/window/port_present.h"
#include "tests/support/console_stage.h"
#include "tools/fixture/fixture_console.h"

namespace {

using namespace unit_scene;

// A control's box in the panel's bitmap.
struct Box {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

class ConsoleUnitPictures : public console_stage::DesignConsoleStage {
protected:
    void TearDown() override {
        set_selection_maximum(12);
        DesignConsoleStage::TearDown();
    }
    static void select(std::vector<CUnit*> units) {
        select_units(static_cast<int>(units.size()), units.data(), false, false);
        console_update();
        refresh_screen();
    }
    static CBitmap& panel() { return data_panel_dialog()->dialog.back; }
    static uint8_t& pixel(int32_t x, int32_t y) {
        return panel().data[size_t(y) * panel().width + size_t(x)];
    }
    static Box box_of(int16_t id) {
        const DialogControl* c = dialog_find_control(data_panel_dialog(), id);
        EXPECT_NE(c, nullptr) << id;
        return c == nullptr ? Box{}
                            : Box{c->rect.left, c->rect.top, rect_width(c->rect), rect_height(c->rect)};
    }
    static bool shown(int16_t id) {
        const DialogControl* c = dialog_find_control(data_panel_dialog(), id);
        return c != nullptr && (c->flags & kCtrlVisible) != 0;
    }
    // The mask of the panel as it stands.
    static std::vector<uint8_t> mask(bool* any = nullptr) {
        std::vector<uint8_t> m(size_t(panel().width) * panel().height);
        const bool           marked = mark_unit_picture_pixels(m.data(), panel().width, panel().height);
        if (any != nullptr) {
            *any = marked;
        }
        return m;
    }
    // The pixels of a box of a given number, and how many of them the mask marks.
    struct Count {
        int pixels = 0, marked = 0;
    };
    static Count count(const std::vector<uint8_t>& m, const Box& b, int number) {
        Count c;
        for (int32_t y = b.top; y < b.top + b.height && y < panel().height; ++y) {
            for (int32_t x = b.left; x < b.left + b.width && x < panel().width; ++x) {
                if (pixel(x, y) == number) {
                    ++c.pixels;
                    c.marked += m[size_t(y) * panel().width + size_t(x)];
                }
            }
        }
        return c;
    }
    // The top-left corner of the wireframe as its control draws it (the fixture's frames fill their
    // picture's square).
    static void wireframe_corner(int32_t* x, int32_t* y) {
        const Box b = box_of(kDataWireframe);
        *x          = b.left + (b.width - fixture::kWireframeSide + 1) / 2;
        *y          = b.top + (b.height - fixture::kWireframeSide + 1) / 2;
    }
};

TEST_F(ConsoleUnitPictures, OneUnitMarksItsWireframeAndIconsWithTheirFramesButNotItsTexts) {
    CUnit* worker = seen_unit(kWorker, 100, 600);
    ASSERT_NE(worker, nullptr);
    select({worker});
    ASSERT_TRUE(hud_design_active());
    ASSERT_TRUE(shown(kDataWireframe));
    bool                       any = false;
    const std::vector<uint8_t> m   = mask(&any);
    ASSERT_TRUE(any);
    int32_t wx = 0, wy = 0;
    wireframe_corner(&wx, &wy);
    for (int32_t y = wy; y < wy + fixture::kWireframeSide; ++y) {
        for (int32_t x = wx; x < wx + fixture::kWireframeSide; ++x) {
            EXPECT_EQ(m[size_t(y) * panel().width + size_t(x)], 1) << "wireframe pixel " << x << ", " << y;
        }
    }
    // The icon row's displays sit on button frame 12, every pixel of its ring marked.
    int icons = 0;
    for (int16_t id = kDataIconFirst; id < kDataIconFirst + 4; ++id) {
        if (!shown(id)) {
            continue;
        }
        ++icons;
        const Count ring = count(m, box_of(id), fixture::button_frame_colour(12));
        EXPECT_GT(ring.pixels, 0) << "icon " << id;
        EXPECT_EQ(ring.marked, ring.pixels) << "icon " << id;
    }
    EXPECT_GT(icons, 0) << "a worker shows its armour";
    // Nothing marked is the panel's see-through number, and the name line's letters stay unmarked.
    int marked = 0;
    for (size_t k = 0; k < m.size(); ++k) {
        if (m[k] != 0) {
            ++marked;
            EXPECT_NE(panel().data[k], 0) << "pixel " << k % panel().width << ", " << k / panel().width;
        }
    }
    EXPECT_GE(marked, fixture::kWireframeSide * fixture::kWireframeSide);
    const Box name    = box_of(kDataNameLine);
    int       letters = 0;
    for (int32_t y = name.top; y < name.top + name.height; ++y) {
        for (int32_t x = name.left; x < name.left + name.width; ++x) {
            letters += pixel(x, y) != 0 ? 1 : 0;
            EXPECT_EQ(m[size_t(y) * panel().width + size_t(x)], 0) << "name pixel " << x << ", " << y;
        }
    }
    EXPECT_GT(letters, 0) << "the name line shows the unit's name";
    // A pixel the panel shows otherwise than the picture is not the picture's.
    pixel(wx + 3, wy + 3) = uint8_t(pixel(wx + 3, wy + 3) + 1);
    EXPECT_EQ(mask()[size_t(wy + 3) * panel().width + size_t(wx + 3)], 0);
}

TEST_F(ConsoleUnitPictures, TheWireframesRimWhereThePanelShowsZeroIsPutBackOpaqueInTheConsolePicture) {
    CUnit* worker = seen_unit(kWorker, 100, 600);
    ASSERT_NE(worker, nullptr);
    select({worker});
    int32_t wx = 0, wy = 0;
    wireframe_corner(&wx, &wy);
    std::vector<int32_t> image;
    int32_t              x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(wireframe_rim_outside(&image, &x, &y, &w, &h)) << "the panel shows the whole wireframe";
    // The panel showing 0 at a corner of the wireframe (its rim) and in its middle (not its rim).
    const int32_t corner_x = wx, corner_y = wy + 1;
    const int32_t middle_x = wx + 6, middle_y = wy + 6;
    const uint8_t drawn = pixel(corner_x, corner_y);
    ASSERT_NE(drawn, 0);
    pixel(corner_x, corner_y) = 0;
    pixel(middle_x, middle_y) = 0;
    ASSERT_TRUE(wireframe_rim_outside(&image, &x, &y, &w, &h));
    const Box control = box_of(kDataWireframe);
    EXPECT_EQ(x, control.left);
    EXPECT_EQ(y, control.top);
    ASSERT_EQ(w, control.width);
    ASSERT_EQ(h, control.height);
    ASSERT_EQ(image.size(), size_t(w) * size_t(h));
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
            const bool kept = x + j == corner_x && y + i == corner_y;
            EXPECT_EQ(image[size_t(i) * size_t(w) + size_t(j)], kept ? int32_t(drawn) : -1) << j << ", " << i;
        }
    }
    const std::vector<uint8_t> m = mask();
    EXPECT_EQ(m[size_t(corner_y) * panel().width + size_t(corner_x)], 1) << "the rim counts as the picture's";
    EXPECT_EQ(m[size_t(middle_y) * panel().width + size_t(middle_x)], 0);

    // In the console picture's selection region the rim pixel is opaque in the wireframe's colour; the
    // middle one, number 0, stays see-through.
    update_console_picture();
    const PortConsolePicture&     picture = console_picture();
    const PortConsoleRegionPlace& region  = picture.regions[kRegionSelection];
    ASSERT_TRUE(region.present);
    ASSERT_LT(corner_x, region.width);
    ASSERT_LT(middle_y, region.height);
    uint8_t rgb[768];
    get_palette_rgb(rgb);
    const auto at = [&](int32_t px, int32_t py) {
        return picture.pixels.data() +
               (size_t(region.y + py) * kConsolePictureSide + size_t(region.x + px)) * 4;
    };
    const uint8_t* rim = at(corner_x, corner_y);
    EXPECT_EQ(rim[0], rgb[drawn * 3]);
    EXPECT_EQ(rim[1], rgb[drawn * 3 + 1]);
    EXPECT_EQ(rim[2], rgb[drawn * 3 + 2]);
    EXPECT_EQ(rim[3], 255);
    EXPECT_EQ(at(middle_x, middle_y)[3], 0);
}

TEST_F(ConsoleUnitPictures, GroupBoxesMarkTheirPlainFramesAndNeitherOtherFramesNorTheirWireframes) {
    CUnit* a = seen_unit(kWorker, 100, 600);
    CUnit* b = seen_unit(kWorker, 140, 600);
    CUnit* c = seen_unit(kWorker, 180, 600);
    ASSERT_TRUE(a && b && c);
    c->status |= kUnitHallucination;
    select({a, b, c});
    const std::vector<uint8_t> m     = mask();
    int                        plain = 0, other = 0;
    for (int16_t id = kDataBoxFirst; id < kDataBoxFirst + 3; ++id) {
        ASSERT_TRUE(shown(id)) << id;
        const auto* record = static_cast<const DataBox*>(dialog_find_control(data_panel_dialog(), id)->user);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->unit, nullptr);
        const int   frame = unit_box_frame(record->unit);
        const Count ring  = count(m, box_of(id), fixture::button_frame_colour(frame));
        ASSERT_GT(ring.pixels, 0) << "box " << id << " shows frame " << frame;
        if (frame == 13) {
            ++plain;
            EXPECT_EQ(ring.marked, ring.pixels) << "box " << id;
        } else {
            ++other;
            EXPECT_EQ(ring.marked, 0) << "box " << id << " of frame " << frame;
        }
        // The group wireframe's columns in the wireframe colours are not marked.
        for (int n = 0; n < fixture::kWireColours; ++n) {
            EXPECT_EQ(count(m, box_of(id), fixture::wire_colour(n)).marked, 0) << "box " << id;
        }
    }
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(other, 1) << "the hallucination's frame";

    // In a selection of several pages the boxes of the shown type are drawn highlighted; their frames
    // still count.
    set_selection_maximum(250);
    std::vector<CUnit*> many;
    for (int i = 0; i < 13; ++i) {
        many.push_back(seen_unit(kWorker, 100 + 30 * i, 700));
        ASSERT_NE(many.back(), nullptr);
    }
    select(many);
    ASSERT_GT(selection_page_count(), 1);
    const std::vector<uint8_t> lit = mask();
    const Count ring = count(lit, box_of(kDataBoxFirst), highlight_remap()[fixture::button_frame_colour(13)]);
    EXPECT_GT(ring.pixels, 0);
    EXPECT_EQ(ring.marked, ring.pixels);
}

TEST_F(ConsoleUnitPictures, AnUnchangedConsoleIsPlacedInItsAtlasSlotOnceAndAChangedOneAgain) {
    CUnit* worker = seen_unit(kWorker, 100, 600);
    ASSERT_NE(worker, nullptr);
    select({worker});
    update_console_picture();
    const PortConsolePicture& picture = console_picture();
    EXPECT_TRUE(picture.regions[kRegionMinimap].present);
    EXPECT_TRUE(picture.regions[kRegionSelection].present);
    const uint32_t placed = picture.placements;
    update_console_picture();
    update_console_picture();
    EXPECT_EQ(picture.placements, placed) << "nothing changed";
    int32_t wx = 0, wy = 0;
    wireframe_corner(&wx, &wy);
    pixel(wx + 6, wy + 6) = 0;  // see-through now
    update_console_picture();
    EXPECT_EQ(picture.placements, placed + 1) << "a pixel of the panel changed";
    EXPECT_EQ(picture.placed, picture.pixels);
}

TEST_F(ConsoleUnitPictures, NothingIsMarkedWithoutTheDesignDrawingTheConsole) {
    CUnit* worker = seen_unit(kWorker, 100, 600);
    ASSERT_NE(worker, nullptr);
    select({worker});
    program_state = 0;
    std::vector<uint8_t> m(size_t(panel().width) * panel().height, 7);
    EXPECT_FALSE(mark_unit_picture_pixels(m.data(), panel().width, panel().height));
    EXPECT_EQ(m, std::vector<uint8_t>(m.size(), 0)) << "the mask is cleared";
    std::vector<int32_t> image;
    int32_t              x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(wireframe_rim_outside(&image, &x, &y, &w, &h));
}

}  // namespace
