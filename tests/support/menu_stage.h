// A headless stage for the in-game menus and boxes: the dialog stage of the dialog tests, an archive of the
// menus' files (the program's built-in rows and the fixture's tile picture) in the test's own folder, a
// single-player game marked running, and a recorder of the commands the menus send.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/ingame_dialogs.h"
#include "engine/dialogs/modeless.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/dialogs/tiled_dialog.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/pause.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/TurnBuffer.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_menus.h"
#include "tools/fixture/fixture_mpq.h"

namespace menu_stage {

// The options a fresh install starts with.
inline ClassicOptions default_options() {
    ClassicOptions o{};
    o.game_speed                     = 4;
    o.mouse_scroll_speed             = 3;
    o.key_scroll_speed               = 3;
    o.music_volume                   = 25;
    o.sound_volume                   = 50;
    o.flags                          = 0x1 | 0x2 | 0x4 | 0x100 | 0x1000;
    o.multiplayer_mouse_scroll_speed = 3;
    o.multiplayer_key_scroll_speed   = 3;
    return o;
}

class MenuStage : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        // Besides the default tiles, pieces of 32 pixels and pieces of no size for the tiling's tests.
        std::vector<fixture::ArchiveFile> files{{"dlgs\\tile.grp", fixture::write_tile_grp()},
                                                {"dlgs\\big.grp", fixture::write_tile_grp(32)},
                                                {"dlgs\\flat.grp", fixture::write_tile_grp(0)}};
        for (fixture::ArchiveFile& f : fixture::help_files()) {
            files.push_back(std::move(f));
        }
        for (const std::string& name : fixture::ingame_menu_dialog_names()) {
            const BuiltinDialog* row = find_builtin_dialog_row(name.c_str());
            ASSERT_NE(row, nullptr) << name;
            files.push_back({name, builtin_dialog_bytes(*row)});
        }
        std::string       error;
        const std::string path = tmp_.path() + "/Menus.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        multiplayer_game     = false;
        replay_playing       = false;
        game_paused          = false;
        game_running         = true;
        next_game_state      = 0;
        ingame_menu_depth    = 0;
        options_dialog_count = 0;
        classic_options      = default_options();
        empty_turn_buffer();
        clear_ingame_input_held();
        // What the menus offer follows the local player's result: an earlier game's draw or defeat is not
        // this test's.
        clear_player_outcomes();
    }
    void TearDown() override {
        modeless_dialog_close(true);
        dialogs_reset();
        empty_turn_buffer();
        free_tile_picture(0);
        if (game_paused) {
            resume_game(false);
        }
        game_running         = false;
        multiplayer_game     = false;
        replay_playing       = false;
        ingame_menu_depth    = 0;
        options_dialog_count = 0;
        clear_ingame_input_held();
        clear_player_outcomes();
        kovel_archive_close(archive_);
        DialogStage::TearDown();
    }

    // press: a button of the open modeless dialog activated as a click would.
    static void press(int id) {
        ASSERT_NE(open_modeless_dialog, nullptr);
        DialogControl* button = dialog_find_control(open_modeless_dialog, id);
        ASSERT_NE(button, nullptr) << "no control " << id;
        control_send_user_event(button, kUserActivate, 0);
    }
    static DialogControl* control(int id) {
        return open_modeless_dialog != nullptr ? dialog_find_control(open_modeless_dialog, id) : nullptr;
    }
    static bool shown(int id) {
        DialogControl* c = control(id);
        return c != nullptr && (c->flags & kCtrlVisible) != 0;
    }
    // The name the open modeless dialog was loaded from is not kept: a control's text tells, read without
    // its hotkey and highlight bytes.
    static bool open_has(int id, const char* text) {
        DialogControl* c = control(id);
        if (c == nullptr || c->text == nullptr) {
            return false;
        }
        std::string plain;
        for (const char* p = c->text; *p != '\0'; ++p) {
            if (static_cast<unsigned char>(*p) >= 0x20) {
                plain += *p;
            }
        }
        return plain.find(text) != std::string::npos;
    }
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            dialog_test::dispatch(kEventTimer);
        }
    }

    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
};

}  // namespace menu_stage
