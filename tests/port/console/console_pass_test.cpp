// The in-game console each pass, on a loaded console: a HUD decision that flips in mid-game reloads the
// console once, a layer with flag 0x2 hides the console's panels and shows again only those it hid, a HUD
// design makes the console's surface see-through and lets input pass its panels, and the view's height
// follows each of them; the console set-up takes the skin of its slot. Then the demo game: its frames are
// the same with the console's pass running after every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/cur.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/shell/init.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/console/port_console.h"
#include "port/console/port_console_skin.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_layers.h"
#include "port/svc/svc_moddata.h"
#include "port/view/port_game_view.h"
#include "tests/support/console_stage.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_console_skin.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The HUD decision the tests give, and what the console state said while it was asked.
bool hud_on        = false;
int  asked         = 0;
int  asked_reloads = 0;
bool hud_decision() {
    ++asked;
    asked_reloads += console_reloading() ? 1 : 0;
    return hud_on;
}

// A layer that needs the console out of the way, active while the test says so.
bool layer_on = false;
bool cover_layer_active() {
    return layer_on;
}
const LayerDescriptor kCoverLayer = {"console cover (test)",
                                     900,
                                     kLayerConsole,
                                     &cover_layer_active,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

// Registered once; a test that empties the registry may have taken it away, so each test puts it back.
void register_cover_layer() {
    for (int i = 0; i < layer_count(); ++i) {
        if (layer_at(i) == &kCoverLayer) {
            return;
        }
    }
    ASSERT_TRUE(register_layer(&kCoverLayer));
}

std::array<DialogControl*, 7> seven_panels() {
    return {minimap_panel,         data_panel_dialog(),          console_portrait_view().dialog,
            command_card_dialog(), console_menu_button_dialog(), resources_dialog(),
            text_box_dialog()};
}

// Which of the seven a dialog is (for messages); -1 for none.
long panel_index(const DialogControl* d) {
    const std::array<DialogControl*, 7> panels = seven_panels();
    const auto                          at     = std::find(panels.begin(), panels.end(), d);
    return at == panels.end() ? -1 : at - panels.begin();
}

bool visible(const DialogControl* d) {
    return d != nullptr && (d->flags & kCtrlVisible) != 0;
}

bool all_zero(const CBitmap& b) {
    return b.data != nullptr &&
           std::all_of(b.data, b.data + b.width * b.height, [](uint8_t p) { return p == 0; });
}

// Presses the menu button's button with the left button and says whether the press reached it (the button
// shows pressed); the release follows off the button, so that nothing is activated.
bool press_reaches_menu_button() {
    DialogControl* dialog = console_menu_button_dialog();
    DialogControl* button = dialog != nullptr ? dialog_find_control(dialog, 1) : nullptr;
    EXPECT_NE(button, nullptr);
    if (button == nullptr) {
        return false;
    }
    const int x = dialog->rect.left + (button->rect.left + button->rect.right) / 2;
    const int y = dialog->rect.top + (button->rect.top + button->rect.bottom) / 2;
    dialog_test::dispatch(kEventMouseMove, x, y);
    dialog_test::dispatch(kEventLeftDown, x, y);
    const bool pressed = (button->flags & kCtrlPressed) != 0;
    dialog_test::dispatch(kEventMouseMove, 5, 5);
    dialog_test::dispatch(kEventLeftUp, 5, 5);
    return pressed;
}

class ConsolePass : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        kept_state_ = program_state;
        hud_on      = false;
        layer_on    = false;
        asked = asked_reloads    = 0;
        kept_decision_           = console_hud_design_plays;
        console_hud_design_plays = &hud_decision;
        register_cover_layer();
        ConsoleStage::SetUp();
        program_state = 3;
    }
    void TearDown() override {
        layer_on = false;
        ConsoleStage::TearDown();
        console_hud_design_plays = kept_decision_;
        program_state            = kept_state_;
        set_console_hidden(false, false);
    }

    int16_t kept_state_      = 0;
    bool (*kept_decision_)() = nullptr;
};

TEST_F(ConsolePass, AFlippedHudDecisionReloadsTheConsoleOnceAndTheSelectionSurvives) {
    CUnit* a = unit_scene::seen_unit(unit_scene::kSoldier, 600, 600, 0);
    CUnit* b = unit_scene::seen_unit(unit_scene::kWorker, 640, 600, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CUnit* units[] = {a, b};
    select_units(2, units, false, false);
    console_update_selection();
    CUnit* const shown = console_shown_unit();
    ASSERT_NE(shown, nullptr);

    update_game_console();
    EXPECT_EQ(asked_reloads, 0) << "an unchanged decision reloads nothing";
    const struct {
        bool decision;
        int  reloads;
        bool active;
    } steps[] = {{true, 1, true}, {true, 1, true}, {false, 2, false}, {false, 2, false}};
    for (const auto& s : steps) {
        hud_on = s.decision;
        update_game_console();
        EXPECT_EQ(asked_reloads, s.reloads) << "the decision asked inside the reload, once per flip";
        EXPECT_FALSE(console_reloading());
        EXPECT_TRUE(console_loaded());
        EXPECT_EQ(hud_design_active(), s.active);
        EXPECT_NE(stat_txt_string(1), nullptr) << "the text table is loaded again";
        EXPECT_EQ(local_selection_unit(0), a);
        EXPECT_EQ(local_selection_unit(1), b);
        EXPECT_EQ(console_shown_unit(), shown) << "the console shows the selection again";
        EXPECT_EQ(console_selection()[0], a);
    }
    // Out of a game nothing is asked and nothing reloads.
    program_state    = 4;
    hud_on           = true;
    const int before = asked;
    update_game_console();
    EXPECT_EQ(asked, before);
    EXPECT_FALSE(hud_design_active());
}

TEST_F(ConsolePass, ACoveringLayerHidesTheSevenPanelsAndShowsAgainOnlyThoseItHid) {
    std::vector<DialogControl*> shown_before;
    for (DialogControl* d : seven_panels()) {
        if (visible(d)) {
            shown_before.push_back(d);
        }
    }
    ASSERT_GE(shown_before.size(), 4u) << "the stage's console shows most of its panels";
    // The game hides one of them itself before the layer opens.
    DialogControl* game_hidden = shown_before.front();
    control_hide(game_hidden);
    ASSERT_FALSE(visible(game_hidden));
    EXPECT_EQ(full_view_height(), 400);
    EXPECT_TRUE(point_over_console(10, 470));

    const struct {
        bool layer;
        bool decision;  // flipping it while hidden must wait for the layer to close
        bool hidden;
        int  height;
        int  reloads;
    } passes[] = {{true, false, true, 480, 0},
                  {true, true, true, 480, 0},
                  {false, false, false, 400, 0},
                  {true, false, true, 480, 0},
                  {false, false, false, 400, 0}};
    for (size_t i = 0; i < std::size(passes); ++i) {
        const auto& p = passes[i];
        layer_on      = p.layer;
        hud_on        = p.decision;
        update_game_console();
        EXPECT_EQ(console_hidden(), p.hidden) << i;
        EXPECT_EQ(view_under_console(), p.hidden) << i;
        EXPECT_EQ(full_view_height(), p.height) << i;
        EXPECT_EQ(asked_reloads, p.reloads) << i;
        EXPECT_EQ(point_over_console(10, 470), !p.hidden) << i << ": a hidden console is under no point";
        EXPECT_EQ(console_surface_skipped(console_cover_shape()), p.hidden) << i;
        for (DialogControl* d : seven_panels()) {
            const bool was = std::find(shown_before.begin(), shown_before.end(), d) != shown_before.end();
            EXPECT_EQ(visible(d), !p.hidden && was && d != game_hidden) << i << ": " << panel_index(d);
        }
    }
}

TEST_F(ConsolePass, AHudDesignClearsTheSurfaceLetsInputPassAndRunsTheViewUnderTheConsole) {
    EXPECT_FALSE(all_zero(data_panel_dialog()->picture)) << "the classic console cuts its picture";
    for (DialogControl* d : seven_panels()) {
        EXPECT_FALSE(console_panel_skipped(d)) << "the classic console takes its input";
    }
    for (int list = 0; list < kConsoleLists; ++list) {
        for (const ConsoleDecorationRect* r = console_decoration_rects(list); r != nullptr && r->x != -1;
             ++r) {
            EXPECT_FALSE(r->dialog != nullptr && console_panel_skipped(r->dialog))
                << "the classic draws its pieces";
        }
    }
    EXPECT_FALSE(console_surface_skipped(console_cover_shape()));
    EXPECT_EQ(console_picture_copy().race, 1);
    EXPECT_TRUE(press_reaches_menu_button()) << "the classic console's menu button takes the press";

    hud_on = true;
    update_game_console();
    ASSERT_TRUE(hud_design_active());
    DialogControl* card = command_card_dialog();  // the reload made the console's dialogs anew
    ASSERT_NE(card, nullptr);
    for (DialogControl* d : {data_panel_dialog(), command_card_dialog(), resources_dialog()}) {
        EXPECT_TRUE(all_zero(d->picture)) << panel_index(d) << ": the console's surface is see-through";
    }
    const std::array<DialogControl*, 7> panels = seven_panels();
    for (size_t i = 0; i < panels.size(); ++i) {
        if (panels[i] != nullptr) {
            EXPECT_EQ(console_panel_skipped(panels[i]), i < 6) << panel_index(panels[i]);
        }
    }
    // The decoration pieces too: cut from the see-through surface, they would show black over the map.
    int pieces = 0;
    for (int list = 0; list < kConsoleLists; ++list) {
        for (const ConsoleDecorationRect* r = console_decoration_rects(list); r != nullptr && r->x != -1;
             ++r) {
            if (r->dialog != nullptr) {
                ++pieces;
                EXPECT_TRUE(console_panel_skipped(r->dialog))
                    << "decoration piece at " << r->x << "," << r->y;
            }
        }
    }
    EXPECT_GT(pieces, 0);
    EXPECT_FALSE(press_reaches_menu_button()) << "the press passes the menu button by";
    set_forwarded_console_dialog(console_menu_button_dialog());
    EXPECT_TRUE(press_reaches_menu_button()) << "the dialog the HUD feeds takes the press";
    set_forwarded_console_dialog(card);
    EXPECT_FALSE(console_panel_skipped(card)) << "the dialog the HUD feeds keeps its input";
    EXPECT_TRUE(console_panel_skipped(data_panel_dialog()));
    set_forwarded_console_dialog(nullptr);
    EXPECT_TRUE(console_panel_skipped(card));
    EXPECT_TRUE(console_surface_skipped(console_cover_shape()));
    EXPECT_FALSE(console_surface_skipped(0));
    EXPECT_TRUE(is_hidden_console_shape(console_cover_shape()));
    EXPECT_EQ(console_picture_copy().race, -1) << "no HD race console under a HUD design";
    EXPECT_TRUE(view_under_console());
    EXPECT_EQ(full_view_height(), 480);
    update_game_console();
    EXPECT_EQ(full_view_height(), 480) << "the next pass keeps it";

    console_unload();
    EXPECT_FALSE(hud_design_active());
    EXPECT_FALSE(view_under_console());
    EXPECT_EQ(full_view_height(), 400) << "after the game the view has its normal height";
    console_load();
    load_stat_txt();
}

TEST_F(ConsolePass, TheSetUpShowsTheChosenRaceAndTheSkinOfItsSlot) {
    test_support::TestSettingsStore settings;
    test_support::TestModsFolder    mods;
    std::string                     error;
    ASSERT_TRUE(fixture::write_console_mod(mods.add("skins", "{}"),
                                           R"({"console": {"art": {"aurelic": "a.pcx", "replay": "r.pcx"}}})",
                                           {{"a.pcx", fixture::console_skin_pcx(640, 480, 11)},
                                            {"r.pcx", fixture::console_skin_pcx(640, 480, 23)}},
                                           &error))
        << error;
    const struct {
        double skin_setting;
        bool   replay;
        bool   with_mod;
        int    race;  // the console's race
        int    picture_race;
        int    seed;  // the skin shown, -1: the classic picture of the race
    } cases[] = {
        {2, false, true, 2, -1, 11}, {2, false, false, 2, 2, -1}, {3, false, true, 0, 0, -1},
        {0, false, true, 1, 1, -1},  {2, true, true, 3, -1, 23},  {4, true, false, 3, 3, -1},
    };
    for (const auto& c : cases) {
        console_unload();
        settings_set_number("vantrell", "consoleSkin", c.skin_setting);
        replay_playing = c.replay;
        mods.use(c.with_mod ? "skins" : "");
        console_load();
        const std::string what = std::to_string(c.skin_setting) + (c.replay ? " replay" : "") +
                                 (c.with_mod ? " with the mod" : "");
        EXPECT_EQ(console_race(), c.race) << what;
        EXPECT_EQ(console_picture_copy().race, c.picture_race) << what;
        EXPECT_EQ(console_skin_active(), c.seed >= 0) << what;
        ASSERT_EQ(console_picture_copy().width, 640) << what;
        ASSERT_EQ(console_picture_copy().height, 480) << what;
        if (c.seed >= 0) {
            EXPECT_EQ(console_picture_copy().pixels, fixture::console_skin_pixels(640, 480, c.seed)) << what;
        }
    }
    replay_playing = false;
    console_unload();
    mods.use("");
    settings_set_number("vantrell", "consoleSkin", 0);
    console_load();
    load_stat_txt();
}

// --- the demo game ----------------------------------------------------------------------------------------

TEST(ConsolePassDemo, TheDemoGamesFramesAreTheSameWithTheConsolesPassAfterEveryFrame) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    register_cover_layer();
    const int16_t kept = program_state;

    DemoGameOptions options;
    options.map                = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    options.seed               = 3;
    options.frame_cap          = 150;
    options.hash_frames        = true;
    const DemoGameResult plain = play_demo_game(options);
    ASSERT_TRUE(plain.ready) << plain.error;
    ASSERT_EQ(plain.hashes.size(), 150u);

    // The pass in a game, with a covering layer open for a stretch of it.
    int hidden_passes   = 0;
    options.after_frame = [&](uint32_t frame) {
        program_state = 3;
        layer_on      = frame >= 40 && frame < 80;
        update_game_console();
        hidden_passes += console_hidden() ? 1 : 0;
    };
    const DemoGameResult bridged = play_demo_game(options);
    layer_on                     = false;
    program_state                = kept;
    set_console_hidden(false, false);
    ASSERT_TRUE(bridged.ready) << bridged.error;
    EXPECT_EQ(hidden_passes, 40);
    EXPECT_FALSE(console_hidden()) << "the game's end shows the console's state reset";
    EXPECT_TRUE(plain.hashes == bridged.hashes) << "the console's pass changed what the game did";
}

uint32_t line_clock_ms = 1000;
uint32_t line_clock() {
    return line_clock_ms;
}

// The pixels the demo font lights for a number's digits (its 3 x 5 shapes).
int lit_pixels(int32_t number) {
    static constexpr int kLit[10] = {12, 8, 11, 10, 9, 11, 12, 7, 13, 12};
    int                  lit      = 0;
    for (const char c : std::to_string(number)) {
        lit += kLit[c - '0'];
    }
    return lit;
}

// The pixels of a label of the resource line that the label itself draws: those that differ from the
// screen with the line hidden, less the icon's own colour.
int label_text_pixels(const DialogControl* label, const std::vector<uint8_t>& shown,
                      const std::vector<uint8_t>& hidden) {
    const DialogControl* line = resources_dialog();
    const uint8_t        icon = fixture::resource_icon_colour(label->frame_base);
    int                  n    = 0;
    for (int y = line->rect.top + label->rect.top; y <= line->rect.top + label->rect.bottom; ++y) {
        for (int x = line->rect.left + label->rect.left; x <= line->rect.left + label->rect.right; ++x) {
            const size_t k = static_cast<size_t>(y) * screen_bitmap.width + x;
            n += shown[k] != hidden[k] && shown[k] != icon ? 1 : 0;
        }
    }
    return n;
}

// The demo game drawn every frame with the console's timers running, the player's minerals rising now and
// then: the minerals label shows exactly the digits of the number it rolled to, at 640 and 848 wide (the wide
// view moves the line by twice the console's shift). Each number of a roll is drawn into the line's back
// buffer; with the line's picture laid there see-through, every number stood over the last and a few
// rolls piled their digits into solid blocks.
TEST(ConsolePassDemo, TheResourceLinesMineralsShowTheDigitsOfTheNumberTheyRolledTo) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    for (const int width : {640, 848}) {
        SCOPED_TRACE(width);
        test_support::GameScreen screen;
        set_initial_view_width(width);
        DemoInstallSession session;
        ASSERT_TRUE(session.open(install, &error)) << error;
        load_game_fonts();  // the numbers' font, as the program's game start has it
        set_dialog_clock(&line_clock);
        const int16_t kept = program_state;

        DemoGameOptions options;
        options.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
        options.seed            = 3;
        options.frame_cap       = 400;
        options.melee_computers = 1;
        struct Seen {
            int32_t number;
            int     text_pixels;
        };
        std::vector<Seen> seen;
        options.after_frame = [&](uint32_t frame) {
            program_state = 3;
            refresh_game_visuals();
            line_clock_ms += 42;
            dialog_poll_timers();
            refresh_screen();
            DialogControl* line = resources_dialog();
            if (line == nullptr) {
                return;
            }
            if (frame % 60 == 30) {  // a delivery's worth, as the town's workers bring
                *player_minerals_entry(player_minerals, local_player_slot) +=
                    8 + static_cast<int32_t>(frame % 7);
            }
            if (frame % 60 != 29) {
                return;
            }
            // The minerals' label: the last one shown (supply first, then gas).
            DialogControl* minerals = nullptr;
            for (DialogControl* c = line->dialog.first_child; c != nullptr; c = c->next) {
                if ((c->flags & kCtrlVisible) != 0 && c->id >= 1 && c->id < kResourceBar) {
                    minerals = c;
                }
            }
            ASSERT_NE(minerals, nullptr);
            const std::vector<uint8_t> shown(screen_bitmap.data,
                                             screen_bitmap.data + screen_bitmap.width * screen_bitmap.height);
            control_hide(line);
            invalidate_game_view();
            refresh_screen();
            const std::vector<uint8_t> hidden(
                screen_bitmap.data, screen_bitmap.data + screen_bitmap.width * screen_bitmap.height);
            control_show(line);
            invalidate_game_view();
            refresh_screen();
            seen.push_back({resources_shown_minerals(), label_text_pixels(minerals, shown, hidden)});
        };
        const DemoGameResult game = play_demo_game(options);
        program_state             = kept;
        set_dialog_clock(nullptr);
        free_fonts();
        set_initial_view_width(640);
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_GE(seen.size(), 5u);
        EXPECT_GT(seen.back().number, seen.front().number) << "the minerals never rose";
        for (const Seen& s : seen) {
            EXPECT_EQ(s.text_pixels, lit_pixels(s.number)) << "minerals " << s.number;
        }
    }
}

}  // namespace
