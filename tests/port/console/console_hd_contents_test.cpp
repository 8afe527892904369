// The classic console's HD contents on a loaded console with a selection: the command card's button frames
// and icons with their colour rows, with and without the race's HD pieces; a mod's own pictures; the
// replay's extras; the resource icons that are left out; the capacity; the masks of what the classic code
// painted over the selection buttons; the wireframe's layers and the cached shade-slot answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/wirefram.h"
#include "engine/dialogs/dlg.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console.h"
#include "port/console/port_console_hd.h"
#include "port/console/port_console_spread.h"
#include "port/hd/port_hd_console_feed.h"
#include "port/hd/port_modart.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/svc/svc_moddata.h"
#include "tests/support/console_hd_art.h"
#include "tests/support/console_stage.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

using test_support::ConsoleHdArt;

// A frame set of `count` opaque BC1 frames of side x side, enough for the overlay to place them.
std::vector<uint8_t> frames(int count, int side) {
    const std::vector<uint8_t>        block = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // All frames are the same picture, so the tests tell items apart by their kind, index and box
    // and not by how they look.
    std::vector<std::vector<uint8_t>> each(size_t(count), fixture::dds_filled("DXT1", side, side, block));
    return fixture::dds_frame_set(each, uint16_t(count));
}

// The shared starting point is a loaded console in program state 3 with one soldier selected and
// HD art in use. A test changes the art, the mod's pictures or the controls and then asks for the
// list again through contents().
class ConsoleHdContents : public console_stage::ConsoleStage {
protected:
    // The order matters: the art is put in place and taken into use first, the selection then
    // fills the card and the data panel, and update_game_console comes last because it works out
    // the HD flag from what is ready by then.
    void SetUp() override {
        kept_state_ = program_state;
        ConsoleStage::SetUp();
        program_state = 3;
        art_.put("HD2/unit/cmdicons/cmdicons.dds.grp", frames(8, 36));
        art_.put("HD2/game/consoles/velkar/cmdbtns.dds.grp", frames(4, 72));
        art_.put("HD2/game/icons.dds.grp", frames(3, 28));
        art_.use();
        // Two units are placed but only the soldier is selected, so the console shows a single
        // unit with its wireframe and command card.
        CUnit* a = unit_scene::seen_unit(unit_scene::kSoldier, 600, 600, 0);
        CUnit* b = unit_scene::seen_unit(unit_scene::kWorker, 640, 600, 0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        CUnit* units[] = {a};
        select_units(1, units, false, false);
        console_update_selection();
        console_update();
        // The flag is not worked out again by contents(), so a test that changes art_.ready has to
        // call this again before the change shows.
        update_game_console();  // the HD console flag from the art's readiness
    }
    // Everything set here is global to the process, so it is undone even for tests that did not
    // touch it: the mod's atlas and art, the HD access and the replay flag go before the stage is
    // taken down, and the program state is put back last.
    void TearDown() override {
        build_mod_icon_atlas({});
        set_mod_art_enabled(false);
        use_console_art({});
        set_console_hd_access(nullptr);
        replay_playing = false;
        ConsoleStage::TearDown();
        program_state = kept_state_;
    }

    // The vector is sized to the capacity, filled, then cut to the count the call returned. The
    // flag `full` says whether the race's HD pieces are there; without them the classic frames and
    // icons are left out.
    std::vector<HdConsoleItem> contents(bool full, int capacity = kHdConsoleItemsMost) {
        std::vector<HdConsoleItem> items(size_t(std::max(capacity, 0)));
        items.resize(size_t(hd_console_contents(items.data(), capacity, full)));
        return items;
    }

    // The command card's visible buttons that show an icon, in the card's order.
    static std::vector<DialogControl*> icon_buttons() {
        // The ids are walked from 1 to 9 so that the result can be matched by position with the
        // icon items. A frame_base of 0xFFFF means the button has no icon.
        std::vector<DialogControl*> out;
        for (int id = 1; id <= 9; ++id) {
            DialogControl* c = dialog_find_control(command_card_dialog(), int16_t(id));
            if (c != nullptr && (c->flags & kCtrlVisible) != 0 && c->frame_base != 0xFFFF) {
                out.push_back(c);
            }
        }
        return out;
    }

    // Copying keeps the list's order, which the tests rely on when they compare items by position.
    static std::vector<HdConsoleItem> of_kind(const std::vector<HdConsoleItem>& items, int kind) {
        std::vector<HdConsoleItem> out;
        std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                     [&](const HdConsoleItem& i) { return i.kind == kind; });
        return out;
    }

    ConsoleHdArt art_;
    int16_t      kept_state_ = 0;
};

TEST_F(ConsoleHdContents, TheCommandCardGivesFramesAndIconsOnlyWithTheRacesPieces) {
    const std::vector<DialogControl*> buttons = icon_buttons();
    ASSERT_FALSE(buttons.empty()) << "the soldier's card shows buttons";
    ASSERT_TRUE(hd_console_flag());

    const std::vector<HdConsoleItem> full = contents(true);
    // Local race 1: the button frames of kind 2, one per visible button, each followed by its icon (the
    // data panel's icons follow the card's).
    DialogControl* card    = command_card_dialog();
    // The data panel gives items of kinds 0 and 2 as well, so the card's own are picked by where
    // their top-left corner lies. The card's edges are inclusive.
    auto           on_card = [&](const HdConsoleItem& i) {
        return i.box[0] >= card->rect.left && i.box[0] <= card->rect.right && i.box[1] >= card->rect.top &&
               i.box[1] <= card->rect.bottom;
    };
    std::vector<HdConsoleItem> frames_of, icons;
    for (const HdConsoleItem& i : full) {
        if (on_card(i) && i.kind == 2) {
            frames_of.push_back(i);
        }
        if (on_card(i) && i.kind == 0) {
            icons.push_back(i);
        }
    }
    // The counts must be equal here, because the loop below pairs icon i with button i.
    ASSERT_EQ(icons.size(), buttons.size());
    EXPECT_GE(frames_of.size(), buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        const DialogControl* c = buttons[i];
        EXPECT_EQ(icons[i].index, c->frame_base);
        EXPECT_EQ(icons[i].value, -1);
        // A control's rectangle is relative to its dialog, while an item's box is in screen
        // points, so the card's corner is added; the box then holds left, top, width and height.
        EXPECT_EQ(icons[i].box,
                  (std::array<int32_t, 4>{card->rect.left + c->rect.left, card->rect.top + c->rect.top,
                                          rect_width(c->rect), rect_height(c->rect)}));
        EXPECT_EQ(icons[i].tint_count, 16);
        // Disabled comes first, so a button both disabled and pressed takes row 1. Pressed, or
        // showing the highlighted icon, gives row 2, and a plain button row 0.
        const int      row     = (c->flags & kCtrlDisabled) != 0 ? 1
                                 : ((c->flags & kCtrlPressed) != 0 || c->frame_base == command_card_highlighted_icon())
                                     ? 2
                                     : 0;
        // The row is sixteen colour numbers, copied whole into the item's tints, which is why
        // tint_count is 16.
        const uint8_t* colours = command_icon_colour_row(row);
        ASSERT_NE(colours, nullptr);
        EXPECT_TRUE(std::equal(colours, colours + 16, icons[i].tints.begin())) << "colour row " << row;
        EXPECT_EQ(icons[i].offset, (std::array<int32_t, 2>{0, 0})) << "a button not pressed";
    }
    // Without the pieces the classic icons give nothing, and out of the HD console nothing at all.
    EXPECT_TRUE(of_kind(contents(false), 0).empty());
    EXPECT_TRUE(of_kind(contents(false), 2).empty());
    // Clearing the readiness alone changes nothing; the update after it turns the HD console off,
    // and then the list is empty even for what needs no race pieces.
    art_.ready = false;
    update_game_console();
    EXPECT_TRUE(contents(false).empty());
    // With the pieces asked for, the program state by itself is enough to empty the list.
    program_state = 4;
    EXPECT_TRUE(contents(true).empty()) << "no game";
}

TEST_F(ConsoleHdContents, AModsOwnPictureIsAnItemOfOneColourWithoutThePiecesAndReplacesTheClassicOne) {
    const std::vector<DialogControl*> buttons = icon_buttons();
    ASSERT_GE(buttons.size(), 2u);
    const int drawn     = buttons[0]->frame_base;
    const int not_drawn = buttons[1]->frame_base;
    // Both frames hold the mod's art in the console's pictures; only the first has its HD picture.
    ModConsoleArtResult art;
    // `written` names the console frames that now hold the mod's art. Both are listed, but just
    // the first gets a picture below, which separates "the mod changed it" from "there is an HD
    // picture for it".
    art.art[kConsoleIcon].written = {uint16_t(drawn), uint16_t(not_drawn)};
    use_console_art(art);
    PortModUiInput picture;
    // The key is the plain frame number here, and the check below finds the picture under kind 0.
    // The pixels are 4 x 4 with four bytes each, 64 bytes in all.
    picture.key    = uint32_t(drawn);
    picture.width  = 4;
    picture.height = 4;
    picture.pixels.assign(4 * 4 * 4, 0xFF);
    set_mod_art_enabled(true);
    build_mod_icon_atlas({picture});
    ASSERT_TRUE(mod_ui_has(0, drawn));
    // The classic icon gives way only if the mod has a picture for that very kind and frame.
    // Without one the classic console must go on drawing the frame, or the button would be left
    // without an icon.
    EXPECT_TRUE(mod_picture_replaces_classic(0, drawn));
    EXPECT_FALSE(mod_picture_replaces_classic(0, not_drawn)) << "a row without its picture";
    EXPECT_FALSE(mod_picture_replaces_classic(1, drawn)) << "another kind";

    const std::vector<HdConsoleItem> items = contents(false);
    const std::vector<HdConsoleItem> mods  = of_kind(items, kHdConsoleModPicture);
    // Unlike the classic icons, the mod's picture is listed without the race's pieces. It then
    // carries one colour, and the full sixteen once the pieces are there.
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_EQ(mods[0].index, drawn);
    EXPECT_EQ(mods[0].value, 0);
    EXPECT_EQ(mods[0].tint_count, 1);
    const std::vector<HdConsoleItem> full = of_kind(contents(true), kHdConsoleModPicture);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].tint_count, 16);
    // The frame without a picture is missing from the list altogether: its classic HD icon would
    // show the game's art in place of the mod's.
    EXPECT_TRUE(std::none_of(items.begin(), items.end(), [&](const HdConsoleItem& i) {
        return i.kind == 0 && (i.index == drawn || i.index == not_drawn);
    })) << "a mod's icon is never drawn as a classic one";

    // Out of the HD console the classic console draws the mod's picture itself.
    art_.ready = false;
    // The atlas still holds the picture at this point; the answer turns false because the HD
    // console is off.
    update_game_console();
    EXPECT_FALSE(mod_picture_replaces_classic(0, drawn));
}

TEST_F(ConsoleHdContents, AFrameHoldingTheModsArtIsNeverDrawnWithItsClassicHdArt) {
    const std::vector<DialogControl*> buttons = icon_buttons();
    ASSERT_GE(buttons.size(), 1u);
    const CUnit* shown = console_shown_unit();
    ASSERT_NE(shown, nullptr);
    const int           icon = buttons[0]->frame_base;
    ModConsoleArtResult art;
    art.art[kConsoleIcon].written      = {uint16_t(icon)};
    // The wireframe is named by its frame number, which wireframe_frame gives for the unit type,
    // and not by the type itself.
    art.art[kConsoleWireframe].written = {uint16_t(wireframe_frame(shown->unit_type))};
    use_console_art(art);

    const std::vector<HdConsoleItem> items = contents(true);
    EXPECT_TRUE(of_kind(items, 4).empty()) << "no classic wireframe layers over the mod's";
    EXPECT_TRUE(std::none_of(items.begin(), items.end(),
                             [&](const HdConsoleItem& i) { return i.kind == 0 && i.index == icon; }));
    EXPECT_FALSE(mod_picture_replaces_classic(0, icon)) << "the classic console draws the mod's frame itself";

    // Clearing the record of the mod's frames is enough to bring the six layers back, so the list
    // must look it up on each call and not remember an earlier answer.
    use_console_art({});
    EXPECT_EQ(of_kind(contents(true), 4).size(), 6u) << "the classic art again";
}

TEST_F(ConsoleHdContents, TheReplaysIconsCarryTheirExtras) {
    const std::vector<DialogControl*> buttons = icon_buttons();
    ASSERT_GE(buttons.size(), 1u);
    DialogControl* c = buttons[0];
    replay_playing   = true;
    const struct {
        int  icon;
        bool pressed;
        int  extra_a, extra_b;
    } cases[] = {{386, false, 254, 3}, {387, true, 255, 4}, {389, false, 253, 3},
                 {388, true, 253, 4},  {100, true, 1, 1},   {5, false, 0, 0}};
    // The control is changed directly and the console is not updated in between, so the list has
    // to read the icon and the pressed flag from the control at the time of the call. Icon 5 not
    // pressed gives 0 and 0, and icon 100 pressed gives 1 and 1; icons 386 to 389 bring larger
    // numbers of their own.
    for (const auto& k : cases) {
        c->frame_base = uint16_t(k.icon);
        c->flags      = k.pressed ? c->flags | kCtrlPressed : c->flags & ~kCtrlPressed;
        const std::vector<HdConsoleItem> items  = contents(true);
        // The button's box in screen points serves to tell this button's frame from kind 2 items
        // elsewhere on the console.
        const std::array<int32_t, 4>     button = {command_card_dialog()->rect.left + c->rect.left,
                                                   command_card_dialog()->rect.top + c->rect.top,
                                                   rect_width(c->rect), rect_height(c->rect)};
        EXPECT_TRUE(std::none_of(items.begin(), items.end(), [&](const HdConsoleItem& i) {
            return i.kind == 2 && i.box == button;
        })) << "no card frames in a replay";
        const auto at = std::find_if(items.begin(), items.end(), [&](const HdConsoleItem& i) {
            return i.kind == 0 && i.index == k.icon;
        });
        ASSERT_NE(at, items.end()) << k.icon;
        EXPECT_EQ(at->offset, (std::array<int32_t, 2>{k.extra_a, k.extra_b})) << k.icon;
    }
}

TEST_F(ConsoleHdContents, ResourceIconsOfKindElevenOrTypeSixAreLeftOutAndTheListStopsAtItsCapacity) {
    DialogControl* panel = resources_dialog();
    ASSERT_NE(panel, nullptr);
    std::vector<DialogControl*> labels;
    for (DialogControl* c = panel->dialog.first_child; c != nullptr; c = c->next) {
        // Resource labels are recognised by their draw function, since the panel may have other
        // children that show no icon.
        if (c->draw == &draw_resource_label && (c->flags & kCtrlVisible) != 0) {
            labels.push_back(c);
        }
    }
    // Two labels are spoiled below, so at least three are needed for one item to be left to
    // compare.
    ASSERT_GE(labels.size(), 3u);
    labels[0]->frame_base                  = 11;
    labels[1]->type                        = 6;
    const std::vector<HdConsoleItem> items = of_kind(contents(true), 8);
    EXPECT_EQ(items.size(), labels.size() - 2);
    std::array<std::array<int32_t, 4>, kHdConsoleIconsMost> boxes{};
    const int n = hd_console_icon_boxes(boxes.data(), kHdConsoleIconsMost);
    ASSERT_EQ(size_t(n), items.size());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(items[size_t(i)].box, boxes[size_t(i)]);
        EXPECT_EQ(boxes[size_t(i)][2], 14);
        EXPECT_EQ(boxes[size_t(i)][3], 14);
        // The first two labels are the ones left out and the boxes follow the labels' order, so
        // box i belongs to label i + 2.
        const DialogControl* c = labels[size_t(i) + 2];
        // The 14-pixel icon is centred in the label's height: a label 20 high puts it (20 - 14) /
        // 2 = 3 pixels below its top.
        EXPECT_EQ(boxes[size_t(i)][1], panel->rect.top + c->rect.top + (rect_height(c->rect) - 14) / 2);
    }
    const std::vector<std::array<int32_t, 4>> listed(boxes.begin(), boxes.begin() + n);
    EXPECT_EQ(hd_console_frame().icon_boxes, listed)
        << "the HD frame draws the boxes the list left in its record";

    const std::vector<HdConsoleItem> all = contents(true);
    // More than three items are needed, or a capacity of 3 would cut nothing.
    ASSERT_GT(all.size(), 3u);
    // At capacity 0 the vector is empty and its data pointer may be null, so the call must return
    // 0 without writing.
    for (int capacity : {0, 1, 3}) {
        const std::vector<HdConsoleItem> some = contents(true, capacity);
        ASSERT_EQ(some.size(), size_t(capacity));
        for (size_t i = 0; i < some.size(); ++i) {
            EXPECT_EQ(some[i].kind, all[i].kind) << "the same items in the same order, cut at " << capacity;
        }
    }
}

TEST_F(ConsoleHdContents, ASelectionButtonsMaskHoldsTheBottomRowsOfWhatChanged) {
    // A plain 64 x 64 surface filled with 7 takes the place of the dialogs' target, so the test
    // decides exactly which pixels change between saving and recording.
    std::vector<uint8_t> pixels(size_t(64) * 64, 7);
    CBitmap              surface{64, 64, pixels.data()};
    CBitmap*             kept = dialog_target;
    dialog_target             = &surface;
    DialogControl button{};
    button.rect = {0, 0, 39, 39};  // 40 x 40

    // Unchanged: an empty mask.
    save_button_pixels(&button, 10, 10);
    record_button_changes(&button, 10, 10);
    std::array<int32_t, 4>  box{};
    std::array<uint32_t, 8> bits{};
    ASSERT_TRUE(hd_console_change_mask_of(&button, &box, &bits));
    EXPECT_EQ(box, (std::array<int32_t, 4>{0, 0, 0, 0}));

    // A change over columns 12 to 31 (20 wide) and rows 20 to 39: 256 / 20 = 12 rows kept, the bottom ones.
    save_button_pixels(&button, 10, 10);
    for (int y = 20; y < 40; ++y) {
        for (int x = 12; x < 32; ++x) {
            if ((x + y) % 3 == 0) {
                pixels[size_t(y) * 64 + size_t(x)] = 9;
            }
        }
    }
    // These two pixels hold the changed area to columns 12 to 31 and rows 20 to 39, whatever the
    // pattern above leaves at its edges.
    pixels[size_t(39) * 64 + 12] = 9;
    pixels[size_t(20) * 64 + 31] = 9;
    record_button_changes(&button, 10, 10);
    ASSERT_TRUE(hd_console_change_mask_of(&button, &box, &bits));
    // The mask has 8 words of 32 bits, 256 in all, and 12 rows of 20 use 240 of them. Rows 28 to
    // 39 are kept, so the top is 28 - 10 = 18 and the left 12 - 10 = 2.
    EXPECT_EQ(box, (std::array<int32_t, 4>{2, 18, 20, 12}));
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 20; ++j) {
            // Bits run row by row without padding, lowest bit of a word first. Row 2, column 5 is
            // bit 45, which is bit 13 of word 1.
            const int  bit = j + i * 20;
            const bool set = (bits[size_t(bit / 32)] >> (bit % 32) & 1u) != 0;
            EXPECT_EQ(set, pixels[size_t(28 + i) * 64 + size_t(12 + j)] == 9) << i << "," << j;
        }
    }
    // The surface is a local variable, so the target has to be put back before it goes out of
    // scope.
    dialog_target = kept;
}

TEST_F(ConsoleHdContents, TheWireframeGivesSixLayersAndTheShadeAnswerIsCachedPerFrame) {
    const std::vector<HdConsoleItem> layers = of_kind(contents(true), 4);
    ASSERT_EQ(layers.size(), 6u);
    const CUnit* shown = console_shown_unit();
    ASSERT_NE(shown, nullptr);
    const int frame = wireframe_frame(shown->unit_type);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(layers[size_t(k)].index, frame);
        EXPECT_EQ(layers[size_t(k)].value, k);
        EXPECT_EQ(layers[size_t(k)].tint_count, 1);
    }
    // The colours are the wireframe code's for this unit, read from its slots and put back afterwards.
    uint8_t before[256];
    // set_wireframe_colours writes its colours into this shared table, so the table is saved whole
    // and copied back after the comparison.
    std::memcpy(before, draw_remap, sizeof before);
    set_wireframe_colours(shown);
    // Which four slots the first layers take depends on the frame: the fill slots if its pixels
    // use the shade numbers, otherwise the damage slots. The last two layers use the two shield
    // slots either way.
    const int first = wireframe_uses_shade_slots(frame) ? kWireFillSlot : kWireDamageSlot;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(layers[size_t(k)].tints[0], draw_remap[first + k]) << k;
    }
    EXPECT_EQ(layers[4].tints[0], draw_remap[kWireShieldSlot]);
    EXPECT_EQ(layers[5].tints[0], draw_remap[kWireShieldSlot + 1]);
    std::memcpy(draw_remap, before, sizeof before);

    // The answer: decoded once per frame; what it says is whether the frame holds 216 to 219.
    forget_wireframe_shades();
    std::vector<int16_t> pixels;
    // The test decodes the frame itself and looks for numbers 216 to 219, so the expected answer
    // does not come from the cached function it checks.
    ASSERT_TRUE(grp_decode_frame(wireframe_picture(), frame, &pixels));
    const bool expected =
        std::any_of(pixels.begin(), pixels.end(), [](int16_t p) { return p >= 216 && p <= 219; });
    EXPECT_EQ(wireframe_uses_shade_slots(frame), expected);
    EXPECT_EQ(wireframe_uses_shade_slots(frame), expected);
    EXPECT_EQ(wireframe_shade_decodes(), 1);
    // Frame numbers outside the cache's range give false before anything is decoded, as the
    // unchanged count shows; 256 and -1 lie just past either end of 0 to 255.
    EXPECT_FALSE(wireframe_uses_shade_slots(256));
    EXPECT_FALSE(wireframe_uses_shade_slots(-1));
    EXPECT_EQ(wireframe_shade_decodes(), 1);
}

}  // namespace
