// A headless stage for the classic menu screens: the dialog stage of the dialog tests, an archive of the
// fixture's menu files (the program's built-in screen rows, art sets, tables and text pages) in the test's
// own folder, a data folder of the test's own for profiles and settings, and scripted input that plays one
// step per pass of the modal runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/screen.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/effects.h"
#include "engine/menus/gluLogin.h"
#include "engine/menus/gluPopup.h"
#include "engine/menus/glue.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/wndproc.h"
#include "engine/video/vidinimo.h"
#include "platform/window.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_menus.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace glue_stage {

// One step of a script: run at the start of a pass of the modal run; answers true when it is done (the
// script then moves to the next step on a later pass).
using Step = std::function<bool(DialogControl* dialog)>;
inline std::vector<Step> script;
inline size_t            script_at = 0;
inline int               passes    = 0;

inline void play(DialogControl* dialog) {
    dialog_test::clock_now += 20;
    ++passes;
    // The step moves the script on before it runs, so that a step that runs a modal run of its own (a popup)
    // lets that run's passes play the steps after it.
    if (script_at < script.size()) {
        const size_t at = script_at++;
        if (!script[at](dialog) && script_at == at + 1) {
            script_at = at;
        }
    }
    // A mouse move each pass, so that timers and queued clicks come due through the real message pump.
    plat::post_window_message({nullptr, plat::kMsgMouseMove, 0, plat::pack_position(1 + passes % 2, 1)});
    // A run that the script lost control of ends the program plainly instead of spinning.
    if (passes == 20000) {
        ADD_FAILURE() << "the script did not end the menus (step " << script_at << ")";
    }
    if (passes >= 20000) {
        program_state = 2;
        glue_screen   = kGlueReturnScreen;
        if (first_open_dialog() != nullptr) {
            dialog_close(first_open_dialog());
        }
    }
}

inline void no_wait(uint32_t ms) {
    dialog_test::clock_now += ms;
}

// The open dialog (the newest) that has a control of this id.
inline DialogControl* find(int id) {
    for (DialogControl* d = first_open_dialog(); d != nullptr; d = next_open_dialog(d)) {
        if (DialogControl* c = dialog_find_control(d, id)) {
            return c;
        }
    }
    return nullptr;
}

// A click on a control of the newest open dialog, as the player's mouse would make it.
inline void click(DialogControl* control) {
    const int x = (control->rect.left + control->rect.right) / 2 + dialog_of(control)->rect.left;
    const int y = (control->rect.top + control->rect.bottom) / 2 + dialog_of(control)->rect.top;
    plat::post_window_message({nullptr, plat::kMsgMouseMove, 0, plat::pack_position(x, y)});
    plat::post_window_message({nullptr, plat::kMsgLeftDown, 1, plat::pack_position(x, y)});
    plat::post_window_message({nullptr, plat::kMsgLeftUp, 0, plat::pack_position(x, y)});
}

// A step that clicks control id of the newest dialog once it is there, enabled and not sliding.
inline Step press(int id) {
    return [id](DialogControl*) {
        DialogControl* c =
            first_open_dialog() != nullptr ? dialog_find_control(first_open_dialog(), id) : nullptr;
        if (c == nullptr || (c->flags & kCtrlDisabled) != 0 || (c->flags & kCtrlVisible) == 0) {
            return false;
        }
        click(c);
        return true;
    };
}

// A step that types a text into the focused control.
inline Step type(const std::string& text) {
    return [text](DialogControl*) {
        for (char ch : text) {
            plat::post_window_message(
                {nullptr, plat::kMsgChar, static_cast<uint64_t>(static_cast<uint8_t>(ch)), 0});
        }
        return true;
    };
}

// A step that waits until the newest dialog has a control of this id.
inline Step wait_for(int id) {
    return [id](DialogControl*) {
        return first_open_dialog() != nullptr && dialog_find_control(first_open_dialog(), id) != nullptr;
    };
}

inline bool sliding() {
    for (int i = 0; i < glue_slide_count(); ++i) {
        if (glue_slide_remaining(i) > 0) {
            return true;
        }
    }
    return false;
}

// A step that waits for screen n's dialog (no popup over it, its slide-in done) with a control of this id.
inline Step on_screen(int screen, int id) {
    return [screen, id](DialogControl*) {
        return glue_screen == screen && !sliding() && glue_current_popup() == nullptr &&
               glue_current_dialog != nullptr && first_open_dialog() == glue_current_dialog &&
               dialog_find_control(glue_current_dialog, id) != nullptr;
    };
}

// A step that waits for a popup with a control of this id.
inline Step in_popup(int id) {
    return [id](DialogControl*) {
        return glue_current_popup() != nullptr && dialog_find_control(glue_current_popup(), id) != nullptr;
    };
}

inline Step check(std::function<void()> what) {
    return [what](DialogControl*) {
        what();
        return true;
    };
}

class GlueStage : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        std::vector<fixture::ArchiveFile> dialogs;
        for (const std::string& name : fixture::glue_dialog_names()) {
            const BuiltinDialog* row = find_builtin_dialog_row(name.c_str());
            ASSERT_NE(row, nullptr) << name;
            dialogs.push_back({name, builtin_dialog_bytes(*row)});
        }
        std::string                       error;
        const std::string                 path  = tmp_.path() + "/Glue.mpq";
        std::vector<fixture::ArchiveFile> files = fixture::glue_files(dialogs);
        files.push_back({"dlgs\\tile.grp", fixture::write_tile_grp()});  // the tips' tiled look
        // The menus draw in their font set, which the shell loads again after a game.
        for (fixture::ArchiveFile& f : fixture::menu_font_files()) {
            files.push_back(std::move(f));
        }
        for (fixture::ArchiveFile& f : extra_files()) {
            files.push_back(std::move(f));
        }
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        char base[1024];
        kovel_get_base_path(base, sizeof base, 0);
        old_base_ = base;
        kovel_set_base_path(data_.path().c_str());
        set_glue_wait(&no_wait);
        set_glue_pass_hook(&play);
        script.clear();
        script_at        = 0;
        passes           = 0;
        program_state    = 4;
        glue_screen      = 0;
        glue_multiplayer = 0;
        expansion_mode   = 0;
        detect_expansion();
        login_forget_profiles();
        glue_screen_leave();  // no slide or menu dialog of an earlier test
    }
    void TearDown() override {
        set_glue_pass_hook(nullptr);
        set_glue_wait(nullptr);
        dialog_idle_hook = nullptr;
        program_state    = 4;
        glue_screen      = 0;
        glue_multiplayer = 0;
        kovel_set_base_path(old_base_.c_str());
        free_glue_texts(0);  // read from this test's archive
        if (screen_faded_out()) {
            palette_fade_in(0);  // the menus leave the screen faded out for whatever comes next
        }
        kovel_archive_close(archive_);
        detect_expansion();  // without this test's archive
        // A screen run without the menus' loop (a test of one screen or popup) makes the blend tables for
        // its background, and only the loop's exit frees them: left, the next test's translucent blits
        // would mix through this test's palette where its own stage has no tables.
        blend_tables_free();
        DialogStage::TearDown();
    }

    // Files of a stage built on this one, in the same archive.
    virtual std::vector<fixture::ArchiveFile> extra_files() { return {}; }

    test_support::TempFolder     tmp_;
    test_support::TestDataFolder data_;
    KovelArchive*                archive_ = nullptr;
    std::string                  old_base_;
};

}  // namespace glue_stage
