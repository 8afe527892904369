// A screen of the front end driven headless as the front end runs it, in 1920 x 1080 frames: the frame's
// keys offered first, then the layout inside the root; clicks, keys and typing scripted one frame at a time.
// A stage says what its frames offer the keys to and lay out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "port/front/port_profile_dialogs.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"

namespace test_support {

// lay_out_twice: `draw` laid out inside a root of w x h, twice over as the program's frames lay it out (the
// second pass places what the first measured), with no pointer: the walks of the program find the box of an
// element to click this way, at the window's size.
template <typename Draw>
void lay_out_twice(int w, int h, Draw&& draw, uint8_t direction = kUiTopToBottom) {
    for (int pass = 0; pass < 2; ++pass) {
        ui_draw_begin(w, h);
        ui_frame_reset();
        ui_begin_frame(-1, -1, false);
        PortUiElement root    = ui_decl("root", 0);
        root.layout.width     = ui_grow();
        root.layout.height    = ui_grow();
        root.layout.direction = direction;
        ui_open(root);
        draw();
        ui_close();
        ui_end_layout();
        ui_input_clear();
    }
}

class KitFrames {
public:
    virtual ~KitFrames() = default;

    // A frame with the pointer resting where the stage keeps it.
    void frame() { frame(rest_x_, rest_y_); }
    void frame(float px, float py, bool pressed = false, bool released = false) {
        PortUiInput& in = ui_frame_input();
        in.pointerX     = px;
        in.pointerY     = py;
        in.leftPressed  = pressed;
        in.leftReleased = released;
        keys_taken_     = offer_keys();
        ui_frame_stores_reset();
        ui_draw_begin(1920, 1080);
        ui_begin_frame(px, py, pressed || (!released && held_));
        PortUiElement root    = ui_decl("root", 0);
        root.layout.width     = ui_grow();
        root.layout.height    = ui_grow();
        root.layout.direction = root_direction_;
        ui_open(root);
        lay_out();
        ui_close();
        ui_end_layout();
        held_ = pressed || (held_ && !released);
        in.keys.clear();
        in.typed.clear();
        frame_done();
    }
    void key(int32_t k) {
        ui_frame_input().keys = {k};
        frame();
    }
    void type(const std::string& text) {
        ui_frame_input().typed = text;
        frame();
    }
    PortLayoutBox box(const char* name, uint32_t index = 0) {
        const PortLayoutElementData d = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(d.found) << name << " " << index;
        return d.box;
    }
    bool shown(const char* name, uint32_t index = 0) { return ui_element_box(ui_id(name, index)).found; }
    void click_at(float x, float y) {
        frame(x, y, true, false);
        frame(x, y, false, true);
        frame(x, y);
    }
    void click(const char* name, uint32_t index = 0) {
        const PortLayoutBox b = box(name, index);
        click_at(b.x + b.w / 2, b.y + b.h / 2);
    }

    bool keys_taken_ = false;  // whether the screen took the last frame's keys

protected:
    // What a frame offers its keys to before the layout (true: they were taken), and what it lays out.
    virtual bool offer_keys() = 0;
    virtual void lay_out()    = 0;
    // After each frame (a stage's own clock, say).
    virtual void frame_done() {}

    uint8_t root_direction_ = kUiLeftToRight;
    float   rest_x_         = 5;  // where the pointer rests between clicks
    float   rest_y_         = 1070;

private:
    bool held_ = false;
};

// The profile dialogs over the home screen's profile tab, as the front end lays them out.
class ProfileFrames : public KitFrames {
protected:
    bool offer_keys() override { return profile_keys(); }
    void lay_out() override {
        PortUiElement tab     = ui_floating_decl("cardtab", 0, -ui_px(11), ui_px(72), 20, 6, 6);
        tab.floating.attachTo = kUiAttachRoot;
        tab.layout.width      = ui_fixed(ui_px(355));
        tab.layout.height     = ui_fixed(ui_px(50));
        ui_open(tab);
        ui_close();
        profile_dialogs();
    }
};

}  // namespace test_support
