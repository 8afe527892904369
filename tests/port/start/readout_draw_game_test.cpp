// The readout's drawing while a game of the demo install runs with the readout mod: a worker selected alone
// with the mod's statuses put on it shows rank pips by its rank, delta badges on its armour slot and life,
// the mark and time bar of the status the kills line shows, the turn counter and its veil (never under
// reduced motion), the status lines, plain lines and delta row of a design's readout area, and the
// wireframe's marks; the "readout" layer draws it over the classic console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/readout_text.h"
#include "engine/console/statdata.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/front/port_draw_list.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_readout_layer.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/readout_recorder.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using test_support::ReadoutRecorder;
using Calls = std::vector<std::string>;

constexpr uint32_t kSelectFrame = 24;

// Ten ranks, r0 to r9; the worker's rank is its life's last digit, so the test picks it by setting the life.
constexpr const char* kReadoutJson = R"({"readout": {
  "ranks": {"r0": "#101010", "r1": "#202020", "r2": "#303030", "r3": "#404040", "r4": "#505050",
            "r5": "#606060", "r6": "#707070", "r7": "#808080", "r8": "#909090", "r9": "#ffcc00"},
  "status_look": {"icon": "framed", "wire_mark": "corner"},
  "parts": {"status": {"lines": "classic then mod", "rotate": 1, "rank_pips": true},
            "kills": {"show": "always"},
            "slots": {"delta": "on the icon"}},
  "add": {"lines": {"each": "{name}", "bar": true, "in_huds": "a line each"}}}}
)";

constexpr const char* kReadoutScript = R"(function readout(u)
    if u == nil or vq.is_building(u) then
        return nil
    end
    return {
        name = "Marsh Guard",
        rank = "r" .. (vq.life(u) % 10),
        lines = {"Holds the ford", {status = "burn"}, {status = "ward"}, {status = "rush"}},
        deltas = {armor = 2, damage = 15, cooldown = -10, life = 5, speed = -3},
    }
end
)";

class ReadoutDrawGame : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        const std::string data = mods_.path() + "/readout-mod/data/";
        ASSERT_TRUE(plat::write_file_atomic(data + "readout.json", std::string(kReadoutJson)));
        ASSERT_TRUE(plat::write_file_atomic(data + "scripts/readout.lua", std::string(kReadoutScript)));
        mods_.use("readout-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
        kept_state_ = program_state;
    }
    void TearDown() override {
        program_state = kept_state_;
        set_console_shown_unit(nullptr);
        set_readout_area_size(270, 92);
        ui_draw_begin(1920, 1080);
        ModScriptGameStage::TearDown();
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
    }
    DemoGameOptions demo(std::function<void(uint32_t)> after) const {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.seed            = 5;
        options.frame_cap       = kSelectFrame + 2;
        options.after_frame     = std::move(after);
        return options;
    }
    int16_t kept_state_ = 0;
};

void select_alone(CUnit* unit) {
    select_units(1, &unit, false, false);
    console_update_selection();
    console_update();
}

void set_life(CUnit* unit, int32_t life) {
    unit->hit_points = life << 8;
    console_update();
}

// What one drawing of the readout put down, and what the test needs to reckon the expected calls.
struct Seen {
    bool        ready = false;
    Calls       rank0, rank9, area, counter, counter_still;
    std::string status_text;
    bool        layer_active = false, layer_drew = false;
    int32_t     layer_items = 0;
    double      burn_left = 0, phase = 0;
    int32_t     top_kind = -1, second_kind = -1;
};

bool has(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// joined: the calls but the fills, one a line, for a failure's message.
std::string joined(const Calls& calls) {
    std::string all;
    for (const std::string& c : calls) {
        if (c.compare(0, 5, "fill ") != 0) {
            all += c + "\n";
        }
    }
    return all;
}

size_t count_with(const Calls& calls, const std::string& part) {
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& c) { return c.find(part) != std::string::npos; }));
}

TEST_F(ReadoutDrawGame, TheShownWorkersReadoutDrawsItsPipsBadgesMarksCounterAreaAndLayer) {
    Seen seen;
    play_demo_game(demo([&](uint32_t frame) {
        if (frame != kSelectFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty() || data_panel_dialog() == nullptr) {
            return;
        }
        CUnit* worker = workers[0];
        select_alone(worker);
        for (const char* status : {"burn", "ward", "rush"}) {
            if (!apply_status_by_name(worker, status, worker->owner)) {
                return;
            }
        }
        console_update();
        const PortUnitReadout* record = cached_unit_readout(worker);
        if (record == nullptr || record->lines.size() != 4) {
            return;
        }
        // The marks go by priority, highest first.
        std::vector<const PortReadoutLine*> marked;
        for (const PortReadoutLine& l : record->lines) {
            if (!l.status.empty()) {
                marked.push_back(&l);
            }
            if (l.status == "burn") {
                seen.burn_left = l.left;
            }
        }
        std::stable_sort(
            marked.begin(), marked.end(),
            [](const PortReadoutLine* a, const PortReadoutLine* b) { return a->priority > b->priority; });
        seen.top_kind    = marked[0]->kind;
        seen.second_kind = marked[1]->kind;

        set_life(worker, 30);
        ReadoutRecorder none;
        draw_readout(none.painter_pointer());
        seen.rank0 = none.calls();

        set_life(worker, 39);
        seen.status_text = readout_shown_text(2);
        ReadoutRecorder nine;
        draw_readout(nine.painter_pointer());
        seen.rank9 = nine.calls();

        // A design's readout element 400 x 100 gives an area right of the panel.
        set_readout_area_size(400, 100);
        ReadoutRecorder area;
        draw_readout(area.painter_pointer());
        seen.area = area.calls();
        set_readout_area_size(270, 92);

        // The kills box shows the burn's line, first of three turns, at the very start of a turn.
        seen.phase           = std::fmod(readout_clock(), 1.0);
        ReadoutRotation kept = readout_rotation();
        readout_rotation()   = ReadoutRotation{0, 3, "burn"};
        ReadoutRecorder counter;
        draw_readout(counter.painter_pointer());
        seen.counter = counter.calls();
        settings_set_number("vantrell", "reduceMotion", 1);
        ReadoutRecorder still;
        draw_readout(still.painter_pointer());
        seen.counter_still = still.calls();
        settings_set_number("vantrell", "reduceMotion", 0);
        readout_rotation() = kept;

        seen.layer_active = readout_layer_active();
        ui_draw_begin(848, 480);
        seen.layer_drew = readout_layer_draw(848, 480, 104, 0, 640, 480);
        draw_items(&seen.layer_items);
        ui_draw_begin(1920, 1080);
        seen.ready = true;
    }));
    ASSERT_TRUE(seen.ready) << "a worker selected alone with three statuses and four readout lines";

    // Rank pips: none at rank index 0, six (the most) at index 9, each a black diamond under a rank-coloured
    // one, the first left of the status box's text.
    EXPECT_EQ(count_with(seen.rank0, "#000000 0.90"), 0u);
    EXPECT_EQ(count_with(seen.rank9, "#000000 0.90"), 6u * 6u);
    EXPECT_EQ(count_with(seen.rank9, "#FFCC00 1.00 r0.00"), 6u * 5u);
    {
        const ReadoutPartBox b  = readout_part_box(2);
        const double         L  = readout_measure_text(seen.status_text.c_str(), 8, false, 1);
        const double         cx = b.x + b.width / 2.0 - L / 2 - 6, cy = b.y + b.height / 2.0;
        char                 first[96];
        std::snprintf(first, sizeof first, "fill %.2f %.2f 1.00 1.00 #000000 0.90 r0.00", cx - 0.5,
                      cy - 3.25);
        EXPECT_TRUE(has(seen.rank9, first)) << first << " (status text \"" << seen.status_text << "\")";
    }

    // The worker's armour slot (the first) has its badge, without a percent sign, and the life its own at
    // the right of its box; the worker has no damage slot, so the damage and cooldown deltas show in no
    // badge.
    EXPECT_TRUE(has(seen.rank9, "text \"2\" 111.00 56.50 7.00 #6FE08A 1.00 a0 bold")) << joined(seen.rank9);
    EXPECT_EQ(count_with(seen.rank9, "\"5%\""), 1u);
    EXPECT_EQ(count_with(seen.rank9, "\"15%\""), 0u);

    // The wireframe: two marks of the three statuses, the highest priority's first, and "+1".
    const ReadoutPartBox wire = readout_part_box(0);
    char                 top[96], second[96], more[96];
    std::snprintf(top, sizeof top, "icon %d %.2f %.2f 8.40 ", seen.top_kind, wire.x + 1 + 3.3,
                  wire.y + 1 + 3.3);
    std::snprintf(second, sizeof second, "icon %d %.2f %.2f 6.16 ", seen.second_kind, wire.x + 3 + 2.42,
                  wire.y + 18 + 2.42);
    std::snprintf(more, sizeof more, "text \"+1\" %.2f %.2f 6.00 #B9BFD0 1.00 a1", wire.x + 8.5,
                  wire.y + 35.0);
    EXPECT_EQ(count_with(seen.rank9, top), 1u) << top;
    EXPECT_EQ(count_with(seen.rank9, second), 1u) << second;
    EXPECT_TRUE(has(seen.rank9, more));
    EXPECT_EQ(count_with(seen.rank9, " 8.40 "), 1u) << "no third mark";

    // Without a design there is no area; with 400 x 100 the three status lines, the plain line and the
    // delta row, wrapped at the area's right edge, fill it.
    EXPECT_EQ(count_with(seen.rank9, "\"Armour\""), 0u);
    EXPECT_EQ(count_with(seen.area, "\"Holds the ford\" 274.00 41.00 7.00 #E4EEF6 1.00 a0"), 1u);
    {
        // The delta row: each stat's name, its bold figure three units after it and eight units to the
        // next, a new row where an entry would pass the area's right edge; every text as wide as the front
        // end's faces measure it.
        set_readout_area_size(400, 100);
        double ax = 0, ay = 0, aw = 0, ah = 0;
        ASSERT_TRUE(readout_area(&ax, &ay, &aw, &ah));
        set_readout_area_size(270, 92);
        struct Entry {
            const char* name;
            const char* value;
            const char* colour;
        };
        double u = ax, row = 50;
        for (const Entry& e : {Entry{"Armour", "+2", "#6FE08A"}, Entry{"Damage", "+15%", "#6FE08A"},
                               Entry{"Cooldown", "-10%", "#6FE08A"}, Entry{"Life", "+5%", "#6FE08A"},
                               Entry{"Speed", "-3%", "#FF7A6A"}}) {
            const double N = readout_measure_text(e.name, 7, false, 1);
            const double V = readout_measure_text(e.value, 7, true, 1);
            ASSERT_GT(N, 0) << e.name;
            if (u > ax && u + N + V + 8 > ax + aw) {
                row += 9;
                u = ax;
            }
            char name[96], value[96];
            std::snprintf(name, sizeof name, "text \"%s\" %.2f %.2f 7.00 #A8B4C2", e.name, u, row);
            std::snprintf(value, sizeof value, "text \"%s\" %.2f %.2f 7.00 %s", e.value, u + N + 3, row,
                          e.colour);
            EXPECT_EQ(count_with(seen.area, name), 1u) << name << "\n" << joined(seen.area);
            EXPECT_EQ(count_with(seen.area, value), 1u) << value;
            u += N + V + 8;
        }
        EXPECT_GT(row, 50) << "the five entries wrap at the area's right edge";
    }
    for (const double r : {4.0, 15.0, 26.0}) {
        char line[64];
        std::snprintf(line, sizeof line, " 285.00 %.2f 7.00 ", r + 4);
        EXPECT_EQ(count_with(seen.area, line), 1u) << "a status line at " << r;
    }

    // The kills line's burn: its mark left of the box, its time bar, the counter "1/3" and, at a turn's
    // start, the veil, which reduced motion leaves out.
    const ReadoutPartBox kills = readout_part_box(3);
    char                 bar[96], counter[96], veil[96];
    std::snprintf(bar, sizeof bar, "fill 123.00 %.2f 110.00 1.20 #FFFFFF 0.12 r0.00", kills.y + 11.5);
    std::snprintf(counter, sizeof counter, "text \"1/3\" 254.00 %.2f 6.00 #B9BFD0 0.55 a2", kills.y + 8.0);
    std::snprintf(veil, sizeof veil, "fill %.2f %.2f %.2f %.2f #05080C", kills.x - 12.0, double(kills.y),
                  kills.width + 12.0, double(kills.height));
    for (const Calls* calls : {&seen.counter, &seen.counter_still}) {
        EXPECT_TRUE(has(*calls, bar));
        EXPECT_TRUE(has(*calls, counter));
        char filled[96];
        std::snprintf(filled, sizeof filled, "fill 123.00 %.2f %.2f 1.20 #FF7A6A 1.00", kills.y + 11.5,
                      std::min(seen.burn_left / 30, 1.0) * 110);
        EXPECT_EQ(count_with(*calls, filled), 1u) << filled;
    }
    // A turn of one second: the veil fades out over its first 0.22 s.
    ASSERT_LT(seen.phase, 0.2) << "the game's frame lies at a turn's start";
    char dimmed[32];
    std::snprintf(dimmed, sizeof dimmed, " %.2f r0.00", (1 - seen.phase / 0.22) * 0.7);
    EXPECT_EQ(count_with(seen.counter, std::string(veil) + dimmed), 1u) << veil << dimmed;
    EXPECT_EQ(count_with(seen.counter_still, veil), 0u) << "reduced motion never dims the kills line";

    EXPECT_TRUE(seen.layer_active);
    EXPECT_TRUE(seen.layer_drew);
    EXPECT_GT(seen.layer_items, 0);
}

}  // namespace
