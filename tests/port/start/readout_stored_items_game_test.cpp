// The "readout" layer's draw list for a worker shown in a game of the demo install with the readout mod,
// against the list stored in tests/data/readout/worker-layer-items.txt: the check of the readout's drawing
// over the classic console that needs no GPU. The game runs in this process to the frame the worker is
// selected on; the layer draws into an 848 x 480 window with the game's picture at (104, 0), as the program
// shows it on a 4:3 screen. Glyphs are listed by their boxes and colours, never by their place in the glyph
// atlas (which depends on what was drawn before); the comparison lets each number be off by 0.15.
//
// To renew the stored list after a change that means to draw otherwise:
//   VANTRELL_RENEW_STORED=1 build/test/test_port --gtest_filter='ReadoutStoredItems*'
// writes it anew into the source tree; look at its diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/base/screen.h"
#include "engine/console/status.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/front/port_draw_list.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_readout_layer.h"
#include "port/view/port_game_view.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/readout_still_look.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr uint32_t    kSelectFrame = 24;
constexpr const char* kStoredName  = "worker-layer-items.txt";

std::string colour_text(const float c[4]) {
    char out[40];
    std::snprintf(out, sizeof out, "#%02X%02X%02X %.2f", unsigned(std::lround(c[0] * 255)),
                  unsigned(std::lround(c[1] * 255)), unsigned(std::lround(c[2] * 255)), c[3]);
    return out;
}

// One item a line: its kind, box, colour and what else of it is drawn (a corner radius, a border's width,
// a turn), the glyphs and pictures without their atlas rectangle.
std::string item_line(const PortDrawItem& d) {
    const int kind = int(d.shape[2]);
    char      box[96];
    std::snprintf(box, sizeof box, "%.2f %.2f %.2f %.2f", d.rect[0], d.rect[1], d.rect[2], d.rect[3]);
    std::string line = std::string(kind == int(kUiFilled)   ? "fill"
                                   : kind == int(kUiBorder) ? "border"
                                   : kind == int(kUiGlyph)  ? "glyph"
                                                            : "other") +
                       " " + box + " " + colour_text(d.color);
    char more[96];
    if (kind == int(kUiGlyph) || kind == int(kUiPicture)) {
        std::snprintf(more, sizeof more, " r%.2f", d.shape[0]);
    } else {
        std::snprintf(more, sizeof more, " r%.2f p%.2f t%.3f", d.shape[0], d.shape[1], d.uv[0]);
    }
    return line + more;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream       in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

// Two lines alike: the same words, numbers within 0.15 of each other.
bool alike(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string        wa, wb;
    while (true) {
        const bool more_a = static_cast<bool>(ia >> wa), more_b = static_cast<bool>(ib >> wb);
        if (more_a != more_b) {
            return false;
        }
        if (!more_a) {
            return true;
        }
        if (wa == wb) {
            continue;
        }
        size_t       skip  = wa.size() > 1 && wa[0] == wb[0] && std::isalpha(wa[0]) ? 1 : 0;
        char*        end_a = nullptr;
        char*        end_b = nullptr;
        const char*  sa    = wa.c_str() + skip;
        const char*  sb    = wb.c_str() + skip;
        const double va = std::strtod(sa, &end_a), vb = std::strtod(sb, &end_b);
        if (end_a == sa || end_b == sb || *end_a != 0 || *end_b != 0 || std::fabs(va - vb) > 0.15) {
            return false;
        }
    }
}

class ReadoutStoredItems : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        ASSERT_TRUE(test_support::write_still_readout(mods_.path()));
        mods_.use("readout-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
        kept_state_ = program_state;
    }
    void TearDown() override {
        program_state = kept_state_;
        set_console_shown_unit(nullptr);
        ui_draw_begin(1920, 1080);
        ModScriptGameStage::TearDown();
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
    }
    int16_t kept_state_ = 0;
};

TEST_F(ReadoutStoredItems, TheLayersItemsForAShownWorkerAreTheStoredList) {
    std::string     drawn;
    bool            layer_drew = false;
    DemoGameOptions options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.seed            = 4;
    options.frame_cap       = kSelectFrame + 2;
    options.after_frame     = [&](uint32_t frame) {
        if (frame != kSelectFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty()) {
            return;
        }
        CUnit* worker = workers[0];
        select_units(1, &worker, false, false);
        console_update_selection();
        console_update();
        // The stored items are those of the classic 640-wide screen; an earlier test of the process may have
        // left the run's view wider, so the screen is laid out classic for the draw and put back after it.
        const int kept_width = screen_bitmap.width;
        apply_view_width(640);
        console_update();
        ui_draw_begin(848, 480);
        layer_drew                = readout_layer_draw(848, 480, 104, 0, 640, 480);
        int32_t             count = 0;
        const PortDrawItem* items = draw_items(&count);
        for (int32_t i = 0; i < count; ++i) {
            drawn += item_line(items[i]) + "\n";
        }
        ui_draw_begin(1920, 1080);
        apply_view_width(kept_width);
    };
    play_demo_game(options);
    ASSERT_TRUE(layer_drew) << "the layer drew the shown worker's readout";

    const std::string stored = test_support::stored_path(kStoredName);
    if (test_support::renew_stored()) {
        ASSERT_TRUE(plat::write_file_atomic(stored, drawn)) << stored;
        std::printf("renewed %s\n", stored.c_str());
        return;
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(stored, bytes)) << stored << " (VANTRELL_RENEW_STORED=1 writes it)";
    const std::vector<std::string> want = lines_of(std::string(bytes.begin(), bytes.end()));
    const std::vector<std::string> got  = lines_of(drawn);
    EXPECT_EQ(got.size(), want.size()) << "items drawn:\n" << drawn;
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (!alike(got[i], want[i])) {
            ADD_FAILURE() << "item " << i << " is\n  " << got[i] << "\nstored\n  " << want[i]
                          << "\nitems drawn:\n"
                          << drawn;
            break;
        }
    }
}

}  // namespace
