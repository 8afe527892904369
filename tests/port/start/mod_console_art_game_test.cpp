// A mod's own icons and wireframes in a game's console, on the demo install: the Velkar worker's icon, a PNG
// of the mod's, shows on its hall's command card where the classic icon was, in the shade the picture's
// brightness maps to; its raw GRP wireframe and the half-size group copy are the frames the console loaded;
// a new unit's icon is appended and its train button shows it; the icon atlas holds them at HD size; a GRP
// cut short is left out with its line; and a game without the mod draws the classic pictures again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/console/wirefram.h"
#include "engine/dialogs/dlg.h"
#include "engine/shell/mod_data.h"
#include "engine/sprites/grp.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/data/port_moddata.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_modart.h"
#include "port/hd/port_modart_consoleart.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_console_art.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr int kHall   = 106;
constexpr int kWorker = 7;

const char* const kTypes = R"({"units": {
  "worker_art": {"edit": 7, "icon": "art/icon.png", "wireframe": "art/wire.grp"},
  "hall_art": {"edit": 106, "icon": "art/cut.grp"},
  "icon_scout": {"base": 0, "icon": "art/icon.grp", "transport_wireframe": "art/tranwire.grp",
                 "requires": [{"at": 106}]}
},
"cards": {"velkar_text_107": [{"position": 5, "train": "icon_scout", "hotkey": "S", "text": "Train <S>cout"}]}
})";

// What the console showed on the game's second frame, the local player's hall selected.
struct Shown {
    bool    card        = false;  // the hall's card shows the worker's button
    uint8_t worker_icon = 0;      // the pixel at the middle of that button
    int     scout_icon  = -1;     // the icon of the mod's button in slot 5, and its middle pixel
    uint8_t scout_pixel = 0;
    int     icon_frames = 0;
    int     wire_pixels = 0;  // the pixels the worker's wireframe drew
    int     wire_width  = 0;  // the worker's frame in the wireframe picture
    int     group_width = 0;  // and in the group wireframe picture
    int     group_x     = 0;
};

// A control drawn alone into a picture of its size, as the console draws it.
std::vector<uint8_t> draw_alone(DialogControl* c) {
    const int            w = rect_width(c->rect);
    const int            h = rect_height(c->rect);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    CBitmap              target{static_cast<uint16_t>(w), static_cast<uint16_t>(h), pixels.data()};
    CBitmap* const       kept = dialog_target;
    const DlgRect        clip{0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)};
    dialog_target = &target;
    c->draw(c, -c->rect.left, -c->rect.top, &clip);
    dialog_target = kept;
    return pixels;
}

// The local player's first unit of the type selected alone, and the console brought up to date.
void select_first(int type) {
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == local_player_slot && u->unit_type == type) {
            select_units(1, &u, false, false);
            break;
        }
    }
    console_update();
}

class ModConsoleArtGame : public test_support::ModGameStage {
protected:
    void add_mod() {
        const std::string folder = mods_.add(
            "icon-mod", R"({"id": "icon-mod", "name": "Icon Mod", "version": "1.0", "data": "data"})");
        std::string error;
        const struct {
            const char*          name;
            std::vector<uint8_t> bytes;
        } files[] = {
            {"types.json", std::vector<uint8_t>(kTypes, kTypes + std::strlen(kTypes))},
            {"art/icon.png", fixture::mod_icon_png()},
            {"art/wire.grp", fixture::mod_wireframe_raw_grp()},
            {"art/cut.grp", fixture::mod_truncated_grp()},
            {"art/icon.grp", fixture::mod_icon_grp()},
            {"art/tranwire.grp", fixture::mod_transport_grp()},
        };
        ASSERT_TRUE(plat::create_directories(folder + "data/art/", &error)) << error;
        for (const auto& f : files) {
            ASSERT_TRUE(
                plat::write_file_atomic(folder + "data/" + f.name, f.bytes.data(), f.bytes.size(), &error))
                << error;
        }
    }

    DemoGameResult play(Shown* shown) {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = "velkar";
        options.seed            = 5;
        options.frame_cap       = 3;
        options.after_frame     = [shown](uint32_t frame) {
            if (frame != 2) {
                return;
            }
            select_first(kHall);
            // The worker's button and the mod's (slot 5), each drawn alone as the console draws it.
            DialogControl* card = command_card_dialog();
            for (int slot = 1; card != nullptr && slot <= 9; ++slot) {
                const CommandButton* b = command_card_slot_button(slot);
                DialogControl*       c = dialog_find_control(card, static_cast<int16_t>(slot));
                if (b == nullptr || c == nullptr || (b->icon != kWorker && slot != 5) || c->draw == nullptr) {
                    continue;
                }
                const std::vector<uint8_t> pixels = draw_alone(c);
                const int                  w      = rect_width(c->rect);
                const uint8_t              middle =
                    pixels[static_cast<size_t>(rect_height(c->rect) / 2) * static_cast<size_t>(w) + w / 2];
                if (slot == 5) {
                    shown->scout_icon  = b->icon;
                    shown->scout_pixel = middle;
                } else {
                    shown->card        = true;
                    shown->worker_icon = middle;
                }
            }
            // A worker selected: the data panel's wireframe of it.
            select_first(kWorker);
            if (DialogControl* wire = wireframe_control(); wire != nullptr && wire->draw != nullptr) {
                const std::vector<uint8_t> pixels = draw_alone(wire);
                shown->wire_pixels                = static_cast<int>(
                    std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; }));
            }
            shown->icon_frames = grp_frame_count(command_icons());
            GrpFrame record{};
            uint16_t w = 0, h = 0;
            if (grp_frame_info(wireframe_picture(), kWorker, &record, &w, &h)) {
                shown->wire_width = record.width;
            }
            if (grp_frame_info(group_wireframe_picture(), kWorker, &record, &w, &h)) {
                shown->group_width = record.width;
                shown->group_x     = record.x;
            }
        };
        return play_demo_game(options);
    }
};

TEST_F(ModConsoleArtGame, TheModsIconShowsWhereTheClassicOneWasAndWithoutTheModTheClassicOneAgain) {
    add_mod();
    mods_.use("icon-mod");
    load_mod_data();
    ASSERT_EQ(active_mod_id(), "icon-mod") << mod_error_text();

    Shown      with;
    const auto game = play(&with);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(with.card) << "the hall's card trains the worker";
    // The white PNG maps to the brightest icon shade, index 1, drawn through the card's colour row.
    EXPECT_EQ(with.worker_icon, fixture::command_icon_colour(1, 0));
    EXPECT_EQ(with.icon_frames, fixture::kCommandIconCount + 1) << "the new scout's icon appended";
    EXPECT_EQ(with.wire_width, fixture::kModWireWidth);
    EXPECT_EQ(with.wire_pixels, fixture::kModWireWidth * fixture::kModWireHeight)
        << "the mod's wireframe drawn";
    EXPECT_EQ(with.group_width, fixture::kModWireWidth / 2);
    EXPECT_EQ(with.group_x, (fixture::kWireframeSide - fixture::kModWireWidth / 2) / 2) << "centred";
    EXPECT_TRUE(console_art_frame_is_mod(kConsoleIcon, kWorker));
    EXPECT_FALSE(console_art_frame_is_mod(kConsoleIcon, kHall)) << "the cut GRP is left out";
    const int scout = row_id_by_name(kModUnits, "icon_scout");
    EXPECT_EQ(console_art_unit_frame(kConsoleIcon, scout), fixture::kCommandIconCount);
    EXPECT_EQ(console_art_unit_frame(kConsoleTransportFrame, scout), fixture::kWireframeFrames);
    // The icon atlas holds the mod's icons and wireframes at HD size; the picture that did not read is not in
    // it.
    EXPECT_TRUE(mod_ui_has(kConsoleIcon, kWorker));
    EXPECT_TRUE(mod_ui_has(kConsoleWireframe, kWorker));
    EXPECT_TRUE(mod_ui_has(kConsoleIcon, fixture::kCommandIconCount)) << "the scout's";
    EXPECT_FALSE(mod_ui_has(kConsoleIcon, kHall));
    const std::shared_ptr<const PortModUi> atlas = get_mod_ui();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->places.at(kWorker).width, fixture::kModPngIconSide * hd_art_scale());
    // The mod's train button gives no icon: it shows its unit's new frame, the GRP's shade as it stands.
    EXPECT_EQ(with.scout_icon, fixture::kCommandIconCount);
    EXPECT_EQ(with.scout_pixel, fixture::command_icon_colour(fixture::kModIconShade, 0));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(settings_.folder() + "vantrell_mods.log", bytes, nullptr));
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("mods: art\\cut.grp does not read as an icon\n"), std::string::npos) << log;
    EXPECT_NE(log.find("mods: 4 icons and wireframes of the mod's drawn in the console\n"), std::string::npos)
        << log;

    mods_.use("");
    load_mod_data();
    Shown      classic;
    const auto plain = play(&classic);
    ASSERT_TRUE(plain.ready) << plain.error;
    ASSERT_TRUE(classic.card);
    EXPECT_EQ(classic.worker_icon, fixture::command_icon_colour(kWorker, 0));
    EXPECT_EQ(classic.icon_frames, fixture::kCommandIconCount);
    EXPECT_EQ(classic.wire_width, fixture::kWireframeSide);
    EXPECT_EQ(classic.wire_pixels, fixture::kWireframeSide * fixture::kWireframeSide);
    EXPECT_FALSE(console_art_frame_is_mod(kConsoleIcon, kWorker));
    EXPECT_FALSE(mod_ui_has(kConsoleIcon, kWorker));
}

}  // namespace
