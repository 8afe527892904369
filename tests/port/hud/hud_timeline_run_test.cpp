/*
 * Plays small JSON layouts through a painter and checks what their timelines do. The tests share
 * one path: the layout is loaded, optionally edited and handed to the painter, an event is
 * triggered by name, and the clock is stepped by hand. Results are then read from the painter's
 * shared state: the running entries in active, the cues of the last step in firedCues, and the
 * overrides that apply_hud_tracks writes. Key sampling is also tested on its own, without a
 * painter, and the final test goes on to the built paint items.
 */
#include "port/hud/port_hud_timeline_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_vocab.h"
#include "port/hud/port_hud_words.h"
#include "tests/port/hud/hud_painter_design.h"

namespace {

// A playable layout with a panel "p" of one text layer "t", the given timelines and a sound asset for cues.
std::string timeline_layout(const std::string& timelines) {
    // The order of the panels matters to the tests, which use bare indices: "bar" is panel 0 and
    // "p" is panel 1 with "t" as its layer 0, so panelOverrides[1] belongs to "p" and
    // layerOverrides[1][0] to "t".
    return R"({"version":3,"screen":1080,"assets":{"ping":{"audio":"ping.wav"}},"panels":[)"
           R"({"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":90,"h":30,"hover":true,)"
           R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"},)"
           R"({"id":"glow","rect":true,"action":"group.3"}]},)"
           R"({"id":"p","ax":"left","ay":"top","x":40,"y":20,"w":200,"h":100,)"
           R"("layers":[{"id":"t","text":"ready"}]}],"timelines":)" +
           timelines + "}";
}

// The painter is given the address of the layout inside the design. The design lives on the heap,
// so moving a Player keeps that address valid, and members are destroyed in reverse order, so the
// painter goes before the layout it was given.
struct Player {
    std::unique_ptr<HudTestDesign>  design;
    std::unique_ptr<PortHudPainter> painter;
};

Player play(const std::string& timelines, const std::function<void(PortHudLayout&)>& edit = nullptr) {
    Player player;
    player.design = load_test_design(timeline_layout(timelines));
    // Runs after loading and before the painter gets the layout, so a test can put in values that
    // the loader's check refuses and still have the painter start from them.
    if (edit) {
        edit(player.design->layout);
    }
    player.painter = std::make_unique<PortHudPainter>();
    hud_painter_set_layout(*player.painter, &player.design->layout);
    return player;
}

// Turns the event's name into its index and returns how many timelines started. The defaults
// describe an event without a panel, slot, group, view or action; a test passes just what its
// event carries.
int trigger(PortHudPainter& painter, const char* event, const char* panel = "", int slot = -1, int group = -1,
            int view = -1, int action = -1, int argument = 0) {
    return trigger_hud_timelines(painter, hud_trigger_index(event), panel, slot, group, view, action,
                                 argument);
}

std::vector<std::string> fired(const PortHudPainter& painter) {
    std::vector<std::string> names;
    for (const PortHudFiredCue& cue : painter.firedCues) {
        // The volume is cut to whole tenths to give short, exact names: 0.5 becomes "ping@5", and
        // a cue written without a volume plays at 1 and becomes "ping@10".
        names.push_back(cue.sound + "@" + std::to_string(static_cast<int>(cue.volume * 10)));
    }
    return names;
}

using Names = std::vector<std::string>;

TEST(HudTimelineRun, CuesFireWhenTheirTimeComes) {
    Player          player  = play(R"([{"id":"a","on":"unit.done","cues":[[0,"ping",0.5],[100,"ping"]],)"
                                             R"("tracks":[{"target":"p.t","prop":"opacity","keys":[[0,1],[100,0]]}]}])");
    PortHudPainter& painter = *player.painter;
    EXPECT_EQ(trigger(painter, "unit.done"), 1);
    step_hud_animations(painter, 40);
    EXPECT_EQ(fired(painter), (Names{"ping@5"}));  // the cue at 0 on the first step
    step_hud_animations(painter, 40);
    // The list holds the cues of the latest step, so the one fired by the first step is gone
    // again.
    EXPECT_TRUE(fired(painter).empty());
    step_hud_animations(painter, 20);  // reaches the length exactly
    EXPECT_EQ(fired(painter), (Names{"ping@10"}));
    EXPECT_TRUE(painter.active.empty());  // released at its end
    EXPECT_DOUBLE_EQ(painter.clock, 100);
}

// The length is 1000, where the last key stands. Steps of 950 and 100 reach 1050, which wraps to
// 50. The second step therefore passes the cues at 960 and 1000 in the old round and the one at 20
// in the new round, and they must be listed in that order.
TEST(HudTimelineRun, LoopsWrapAndFireAcrossTheWrap) {
    Player          player  = play(R"([{"id":"a","on":"unit.done","end":"loop",)"
                                             R"("cues":[[20,"ping",0.2],[960,"ping",0.9],[1000,"ping",1]],)"
                                             R"("tracks":[{"target":"p","prop":"opacity","keys":[[0,1],[1000,0]]}]}])");
    PortHudPainter& painter = *player.painter;
    trigger(painter, "unit.done");
    step_hud_animations(painter, 950);
    EXPECT_EQ(fired(painter), (Names{"ping@2"}));
    step_hud_animations(painter, 100);  // [950, 1051) and then [-1, 50)
    EXPECT_EQ(fired(painter), (Names{"ping@9", "ping@10", "ping@2"}));
    ASSERT_EQ(painter.active.size(), 1u);
    EXPECT_DOUBLE_EQ(painter.active[0].time, 50);
}

// One step of 500 runs past both ends. "h" holds, so its entry stays with its time kept at 100;
// "r" has no "end" and is removed after its 50.
TEST(HudTimelineRun, EndsHoldOrRelease) {
    Player player = play(
        R"([{"id":"h","on":"unit.done","end":"hold",)"
        R"("tracks":[{"target":"p","prop":"opacity","keys":[[0,1],[100,0.25]]}]},)"
        R"({"id":"r","on":"unit.done","tracks":[{"target":"p","prop":"scale","keys":[[0,1],[50,2]]}]}])");
    PortHudPainter& painter = *player.painter;
    EXPECT_EQ(trigger(painter, "unit.done"), 2);
    step_hud_animations(painter, 500);
    ASSERT_EQ(painter.active.size(), 1u);
    EXPECT_EQ(painter.active[0].timeline, 0);
    EXPECT_DOUBLE_EQ(painter.active[0].time, 100);
    // Writes the overrides read below; the held entry gives its last key's value, 0.25, to panel
    // 1.
    apply_hud_tracks(painter);
    ASSERT_EQ(painter.panelOverrides[1].size(), 1u);
    EXPECT_DOUBLE_EQ(painter.panelOverrides[1][0].value.number, 0.25);
}

TEST(HudTimelineRun, RestartsStopsAndTheLaterWins) {
    Player player = play(
        R"([{"id":"a","on":"unit.done","tracks":[{"target":"p.t","prop":"opacity","keys":[[0,0.2],[1000,0.2]]}]},)"
        R"({"id":"b","on":"research.done","tracks":[{"target":"p.t","prop":"opacity","keys":[[0,0.7],[1000,0.7]]}]},)"
        R"({"id":"c","on":"alert.gas","stops":["a"],"tracks":[{"target":"p.t","prop":"opacity","keys":[[0,1]]}]}])",
        // The check refuses a target that names nothing; the record may still hold one.
        [](PortHudLayout& layout) { layout.timelines[2].tracks[0].target = "p.nothing"; });
    PortHudPainter& painter = *player.painter;
    const int       opacity = hud_property_index("opacity");
    // The opacity that layer "t" is given at this moment. The tracks are applied again on each
    // call, and -1, which none of the keys hold, means that no running timeline sets it.
    auto            value   = [&painter, opacity] {
        apply_hud_tracks(painter);
        const std::vector<PortHudOverride>& list = painter.layerOverrides[1][0];
        for (const PortHudOverride& o : list) {
            if (o.prop == opacity) {
                return o.value.number;
            }
        }
        return -1.0;
    };
    trigger(painter, "unit.done");
    trigger(painter, "research.done");
    EXPECT_DOUBLE_EQ(value(), 0.7);
    trigger(painter, "unit.done");  // restarted: one entry, a new serial, and now the later
    ASSERT_EQ(painter.active.size(), 2u);
    EXPECT_EQ(painter.active[1].timeline, 0);
    // Serials count starts, not timelines: "a" took 0 and "b" took 1, so the second start of "a"
    // takes 2.
    EXPECT_EQ(painter.active[1].serial, 2);
    EXPECT_DOUBLE_EQ(value(), 0.2);
    // Both timelines set the same property of the same layer, yet one override is left: the later
    // start replaces the value and does not add a second entry.
    EXPECT_EQ(painter.layerOverrides[1][0].size(), 1u);
    trigger(painter, "alert.gas");  // stops "a"; its own track names no layer
    EXPECT_DOUBLE_EQ(value(), 0.7);
    // A target that cannot be found is kept as panel -1 and its track sets nothing, which is why
    // the value above fell back to the 0.7 of "b" and not to the 1 of "c".
    EXPECT_EQ(painter.trackTargets[2][0].panel, -1);
    // None of the three timelines listens to this event; it clears the running ones by itself.
    trigger(painter, "game.start");  // stops everything
    EXPECT_TRUE(painter.active.empty());
}

// A filter written in a timeline must match the event, and one left out matches any value. An
// action is compared in two parts: "group.3" needs both kHudActionGroup and the argument 3, so the
// argument 4 starts nothing.
TEST(HudTimelineRun, FiltersPickTheirEvents) {
    struct Filter {
        const char* name;
        std::string timeline;
        const char* event;
        const char* panel;
        int         slot, group, view, action, argument;
        int         started;
    };
    // Ends the timeline's fields; the cases put the event and its filters in front and the closing
    // brace behind.
    const std::string keys    = R"("tracks":[{"target":"p","prop":"opacity","keys":[[0,1]]}])";
    const Filter      cases[] = {
             {"a hover of its panel", R"({"on":"panel.hover","panel":"bar",)" + keys + "}", "panel.hover", "bar",
              -1, -1, -1, -1, 0, 1},
             {"a hover of another", R"({"on":"panel.hover","panel":"bar",)" + keys + "}", "panel.hover", "p", -1,
              -1, -1, -1, 0, 0},
             {"a press of its action", R"({"on":"panel.press","panel":"bar","action":"group.3",)" + keys + "}",
              "panel.press", "bar", -1, -1, -1, kHudActionGroup, 3, 1},
             {"a press of another group", R"({"on":"panel.press","panel":"bar","action":"group.3",)" + keys + "}",
              "panel.press", "bar", -1, -1, -1, kHudActionGroup, 4, 0},
             {"a press of its slot", R"({"on":"panel.press","panel":"bar","slot":"menu",)" + keys + "}",
              "panel.press", "bar", kHudSlotMenu, -1, -1, -1, 0, 1},
             {"a press of another slot", R"({"on":"panel.press","panel":"bar","slot":"menu",)" + keys + "}",
              "panel.press", "bar", kHudSlotDiplomacy, -1, -1, -1, 0, 0},
             {"its group", R"({"on":"group.recall","group":2,)" + keys + "}", "group.recall", "", -1, 2, -1, -1, 0,
              1},
             {"another group", R"({"on":"group.set","group":2,)" + keys + "}", "group.set", "", -1, 5, -1, -1, 0,
              0},
             {"any group", R"({"on":"group.set",)" + keys + "}", "group.set", "", -1, 5, -1, -1, 0, 1},
             {"its view", R"({"on":"stats.show","view":"popup",)" + keys + "}", "stats.show", "", -1, -1, 1, -1, 0,
              1},
             {"another view", R"({"on":"stats.hide","view":"side",)" + keys + "}", "stats.hide", "", -1, -1, 1, -1,
              0, 0},
             {"another event", R"({"on":"stats.hide",)" + keys + "}", "stats.show", "", -1, -1, 1, -1, 0, 0},
    };
    for (const Filter& c : cases) {
        Player player = play("[" + c.timeline + "]");
        EXPECT_EQ(trigger(*player.painter, c.event, c.panel, c.slot, c.group, c.view, c.action, c.argument),
                  c.started)
            << c.name;
    }
    // A painter that was never given a layout must take an event and start nothing.
    PortHudPainter none;
    EXPECT_EQ(trigger(none, "unit.done"), 0);
}

// A key's easing rules the stretch that leads up to it, not the one after it. Before the first key
// and after the last, the nearest key's value holds.
TEST(HudTimelineRun, TracksSampleBetweenKeys) {
    auto number = [](double t, double v, int easing = kHudEaseLinear) {
        PortHudKey k;
        k.time   = t;
        k.number = v;
        k.easing = easing;
        return k;
    };
    auto text = [](double t, const char* v, int easing) {
        PortHudKey k;
        k.time   = t;
        k.text   = v;
        k.easing = easing;
        return k;
    };
    // Halfway from 100 to 200 gives 15. The step key at 300 keeps 20 up to 299 and jumps to 0 at
    // its own time.
    const std::vector<PortHudKey> ramp = {number(100, 10), number(200, 20), number(300, 0, kHudEaseStep)};
    struct Sample {
        double time;
        double value;
    };
    for (const Sample& s : {Sample{0, 10}, Sample{100, 10}, Sample{150, 15}, Sample{250, 20}, Sample{299, 20},
                            Sample{300, 0}, Sample{900, 0}}) {
        EXPECT_DOUBLE_EQ(sample_hud_track(ramp, s.time).number, s.value) << s.time;
    }
    // "back" overshoots: its eased progress reaches 1 at about 0.37 of the way, where a text already flips.
    const std::vector<PortHudKey> words = {text(0, "one", 0), text(1000, "two", kHudEaseBack)};
    // Texts cannot blend, so they flip once the eased progress reaches 1. With "back" that lies
    // between 300 and 400 of 1000; with linear easing the first text is still there at 700.
    EXPECT_EQ(sample_hud_track(words, 300).text, "one");
    EXPECT_EQ(sample_hud_track(words, 400).text, "two");
    const std::vector<PortHudKey> linear = {text(0, "one", 0), text(1000, "two", kHudEaseLinear)};
    EXPECT_EQ(sample_hud_track(linear, 700).text, "one");
    PortHudKey red       = number(0, 0);
    red.isColour         = true;
    red.colour           = {1, 0, 0, 1};
    PortHudKey blue      = number(100, 0);
    blue.isColour        = true;
    blue.colour          = {0, 0, 1, 0};
    // Colours blend channel by channel, alpha included: red fading to a transparent blue is (0.5,
    // 0, 0.5, 0.5) at the middle.
    const PortHudKey mid = sample_hud_track({red, blue}, 50);
    EXPECT_TRUE(mid.isColour);
    EXPECT_FLOAT_EQ(mid.colour.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.colour.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.colour.a, 0.5f);
    const PortHudKey mixed = sample_hud_track({red, number(100, 7)}, 50);
    EXPECT_TRUE(mixed.isColour);  // a colour and a number do not blend
}

// An eased text track reaches the look through the build. The layout check lets tracks move only numbers
// and colours; the record holds any property, so the text key is put there by hand.
TEST(HudTimelineRun, TextKeysReachTheLook) {
    Player player =
        play(R"([{"id":"a","on":"unit.done","end":"hold","tracks":[{"target":"p.t","prop":"opacity",)"
             R"("keys":[[0,1],[1000,1,"back"]]}]}])",
             [](PortHudLayout& layout) {
                 PortHudTrack& track = layout.timelines[0].tracks[0];
                 track.prop          = hud_property_index("align");
                 track.keys[0].text  = "left";
                 track.keys[1].text  = "right";
             });
    PortHudPainter& painter = *player.painter;
    hud_painter_set_screen(painter, 1920, 1080);
    trigger(painter, "unit.done");
    // The alignment of the first item drawn for panel "p", whose one layer is "t", as its index: 0
    // for "left", 2 for "right". -1 means that nothing of the panel was drawn.
    auto drawn = [&painter] {
        for (const PortHudPaintItem& item : build_panel_items(painter, PortHudSnapshot{})) {
            if (item.panel == 1) {
                return item.look->align;
            }
        }
        return -1;
    };
    step_hud_animations(painter, 300);
    EXPECT_EQ(drawn(), 0);
    // The time is now 400, past the point near 370 where "back" first reaches 1, so the text has
    // flipped.
    step_hud_animations(painter, 100);
    EXPECT_EQ(drawn(), 2);
}

}  // namespace
