// The readout's rank pips beside the status line of the classic console's unit panel, while a game of the
// demo install runs with the readout mod: the pips stand left of the status text, which the panel centres in
// its line, so for no length of text does a pip cover a letter. The text's place is what the panel's own
// control drew (its drawn extent), the pips' boxes are what the readout drew through the "readout" layer's
// text measure; a text that fills the whole line leaves no room and so no pips.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/base/screen.h"
#include "engine/console/readout_text.h"
#include "engine/console/statdata.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/font.h"
#include "platform/files.h"
#include "port/front/port_draw_list.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_readout_layer.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr uint32_t kSelectFrame = 24;
constexpr int      kStatusLine  = -20;

// The status texts by length, the shortest first; the script picks one by the worker's life, so the test
// picks it by setting the life. The last is made at run time to fill the panel's line.
const std::vector<std::string> kTexts = {"A", "Holds the ford", "Holds the ford at the mill",
                                         "Holds the ford at the mill with the guard"};

constexpr const char* kReadoutJson = R"({"readout": {
  "ranks": {"r0": "#101010", "r1": "#202020", "r2": "#303030", "r3": "#404040", "r4": "#505050",
            "r5": "#606060", "r6": "#707070", "r7": "#808080", "r8": "#909090", "r9": "#ffcc00"},
  "parts": {"status": {"lines": "mod", "rank_pips": true}}}}
)";

std::string readout_script(const std::vector<std::string>& texts) {
    std::string list;
    for (const std::string& t : texts) {
        list += "\"" + t + "\", ";
    }
    return "local texts = {" + list +
           "}\n"
           "function readout(u)\n"
           "    if u == nil or vq.is_building(u) then\n"
           "        return nil\n"
           "    end\n"
           "    return {rank = \"r9\", lines = {texts[vq.life(u) % 10 + 1]}}\n"
           "end\n";
}

// The boxes of the pips' black diamonds (one box per pip, from its rows) in a drawing at one pixel a unit:
// the drawing measures its texts as over the classic console at its own size.
struct PipPainter {
    struct Box {
        double left = 1e9, right = -1e9;
    };
    std::vector<Box> pips;

    explicit PipPainter(const PortReadoutDrawing& drawing) {
        double last_row_y = -1e9;
        for (const PortReadoutStep& s : drawing.steps) {
            if (s.kind != ReadoutStepKind::fill || s.rgb != 0 || s.alpha < 0.89 || s.alpha > 0.91) {
                continue;
            }
            // A diamond's rows run down one by one; a row above the last starts the next pip.
            if (pips.empty() || s.y < last_row_y) {
                pips.emplace_back();
            }
            last_row_y        = s.y;
            pips.back().left  = std::min(pips.back().left, s.x);
            pips.back().right = std::max(pips.back().right, s.x + s.width);
        }
    }
};

// The letters' columns, from the first to the last (right exclusive); left above right when none.
struct Extent {
    int left = 1 << 20, right = -1;
};

// What the panel drew of one status text, and the pips drawn beside it.
struct Case {
    std::string                  text, shown;
    bool                         visible = false;
    Extent                       extent;
    std::vector<PipPainter::Box> pips;
};

// The status line's control draws into an empty scratch picture of the panel's size; the columns its letters
// coloured are the text's place in the panel, in the same units as the readout's.
Extent drawn_status_extent(DialogControl* panel, bool* visible) {
    DialogControl* line = dialog_find_control(panel, kStatusLine);
    *visible            = line != nullptr && (line->flags & kCtrlVisible) != 0 && line->draw != nullptr;
    Extent e;
    if (!*visible) {
        return e;
    }
    const int w = panel->rect.right - panel->rect.left + 1, h = panel->rect.bottom - panel->rect.top + 1;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);
    CBitmap              scratch{uint16_t(w), uint16_t(h), pixels.data()};
    CBitmap*             kept = dialog_target;
    dialog_target             = &scratch;
    line->draw(line, 0, 0, nullptr);
    dialog_target = kept;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (pixels[size_t(y) * size_t(w) + size_t(x)] != 0) {
                e.left  = std::min(e.left, x);
                e.right = std::max(e.right, x + 1);
            }
        }
    }
    return e;
}

class ReadoutPipsGame : public test_support::ModScriptGameStage {
protected:
    void TearDown() override {
        program_state = kept_state_;
        set_console_shown_unit(nullptr);
        ui_draw_begin(1920, 1080);
        ModScriptGameStage::TearDown();
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
    }
    void use_texts(const std::vector<std::string>& texts) {
        const std::string data = mods_.path() + "/readout-mod/data/";
        ASSERT_TRUE(plat::write_file_atomic(data + "readout.json", std::string(kReadoutJson)));
        ASSERT_TRUE(plat::write_file_atomic(data + "scripts/readout.lua", readout_script(texts)));
        mods_.use("readout-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
        kept_state_ = program_state;
    }
    int16_t kept_state_ = 0;
    int     line_left_ = 0, line_right_ = 0;
};

TEST_F(ReadoutPipsGame, RankPipsNeverCoverTheCentredStatusTextWhateverItsLength) {
    // The longest text: words added while the panel's default font still fits them on its 200-pixel line, so
    // that the text spans the line from end to end.
    std::vector<std::string> texts = kTexts;
    texts.push_back("Holds the ford at the mill with the guard of the old town hall");
    ASSERT_NO_FATAL_FAILURE(use_texts(texts));

    std::vector<Case> cases;
    bool              ready = false;
    DemoGameOptions   options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.seed            = 5;
    options.frame_cap       = kSelectFrame + 2;
    options.after_frame     = [&](uint32_t frame) {
        if (frame != kSelectFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty() || data_panel_dialog() == nullptr) {
            return;
        }
        CUnit* worker = workers[0];
        select_units(1, &worker, false, false);
        console_update_selection();
        console_update();
        if (DialogControl* line = dialog_find_control(data_panel_dialog(), kStatusLine)) {
            line_left_  = line->rect.left;
            line_right_ = line->rect.right + 1;
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            worker->hit_points = int32_t(30 + i) << 8;
            console_update();
            Case c;
            c.text   = texts[i];
            c.shown  = readout_shown_text(2);
            c.extent = drawn_status_extent(data_panel_dialog(), &c.visible);
            PortReadoutDrawing drawing;
            drawing.unit_scale = 1;
            draw_readout(&drawing);
            c.pips = PipPainter(drawing).pips;
            cases.push_back(c);
        }
        ready = true;
    };
    play_demo_game(options);
    ASSERT_TRUE(ready) << "a worker selected alone";
    ASSERT_EQ(cases.size(), texts.size());

    for (const Case& c : cases) {
        SCOPED_TRACE("status text \"" + c.text + "\"");
        EXPECT_EQ(c.shown, c.text);
        ASSERT_TRUE(c.visible) << "the panel shows its status line";
        for (const PipPainter::Box& pip : c.pips) {
            EXPECT_TRUE(pip.right <= double(c.extent.left) || pip.left >= double(c.extent.right))
                << "a pip spans " << pip.left << " to " << pip.right << ", the text " << c.extent.left
                << " to " << c.extent.right;
        }
    }
    // The short texts leave room for all six pips; the text over the whole line none.
    EXPECT_EQ(cases[0].pips.size(), 6u);
    EXPECT_EQ(cases[1].pips.size(), 6u);
    const Extent whole = cases.back().extent;
    EXPECT_EQ(whole.left, line_left_) << "the longest text starts at the line's left end";
    EXPECT_GE(whole.right, line_right_ - 2) << "and reaches its right end, but for a letter's gap";
    EXPECT_TRUE(cases.back().pips.empty())
        << "a text from " << cases.back().extent.left << " to " << cases.back().extent.right;
}

}  // namespace
