// The multiplayer screen laid out in the test over a room state at a window's size, as the program lays it
// out, over a fake seat holding that state: the boxes of the elements asked for and the texts drawn, for
// the tests that compare a shown program's captures with where its elements lie.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace test_support {

// What the program's screen shows over a room state at the window's size, laid out here as the program lays
// it out, over a seat of the test's holding that state: the boxes of elements and the texts drawn.
struct Laid {
    std::vector<test_support::DrawnText> texts;
    std::vector<PortLayoutBox>           boxes;
    std::vector<bool>                    found;
    bool                                 drew(const std::string& text) const {
                                        return std::any_of(texts.begin(), texts.end(),
                                                           [&](const test_support::DrawnText& d) { return d.text == text; });
    }
    bool drew_part(const std::string& part) const {
        return std::any_of(texts.begin(), texts.end(), [&](const test_support::DrawnText& d) {
            return d.text.find(part) != std::string::npos;
        });
    }
    std::string all() const {
        std::string out;
        for (const test_support::DrawnText& d : texts) {
            out += "[" + d.text + "] ";
        }
        return out;
    }
};
struct LaidElement {
    const char* name;
    uint32_t    index;
};

// The screen laid out over the state through its own layout, on the view `show` puts it in over the
// test's seat, which holds that state.
inline Laid screen_laid_out(int w, int h, const PortJson& state, const std::function<void()>& show,
                            const std::vector<LaidElement>& elements) {
    test_support::TestDataFolder data;
    test_support::start_lan_screen();
    test_support::lan_room.set_connected(true);
    test_support::lan_room.set_state(state);
    show();
    test_support::lay_out_twice(w, h, [] { lan_layout(); });
    Laid laid;
    laid.texts = test_support::frame_texts();
    for (const LaidElement& e : elements) {
        const PortLayoutElementData found = ui_element_box(ui_id(e.name, e.index));
        laid.boxes.push_back(found.box);
        laid.found.push_back(found.found);
    }
    test_support::put_away_lan_screen();
    return laid;
}

}  // namespace test_support
