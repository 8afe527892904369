/*
 * Feeds small JSON texts through the parser and the layout builder, then compares the fields of
 * the resulting layout, all in memory with no design file read. Each test builds its own layouts,
 * so the tests share no state and can run in any order. The inputs mix well-formed members with
 * ones of the wrong type, unknown names and out-of-range numbers, so the expectations record the
 * fallback values as well as the normal readings. Where a layout holds compiled text, the test
 * evaluates it against a small value table instead of looking at its compiled form.
 */
#include "port/hud/port_hud_design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hud/port_hud_json.h"
#include "port/hud/port_hud_vocab.h"
#include "port/hud/port_hud_words.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value, which a function returning a
// PortJson cannot do. A text that fails to parse marks the test failed, and the caller still goes
// on with whatever the value holds.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

// Returns the layout by value. A test that keeps references to its panels, layers or timelines
// must first store the layout in a named variable, as the tests below do.
PortHudLayout built(const std::string& text) {
    PortHudLayout layout;
    build_hud_layout(parsed(text), layout);
    return layout;
}

TEST(HudDesignLayout, TopLevelFieldsAndTheirDefaults) {
    struct Case {
        std::string text;
        std::string race;
        bool        classic;
        bool        replay_mode;
        std::string replay_layout;
        double      band;
    };
    // A member of the wrong type reads as if it were absent: race 3 gives "velkar" and band "wide"
    // gives 0. "classic" needs a real true, so 1 leaves it false. The third case also shows that a
    // layout whose mode is "replay" names no replay layout, though the same "r.json" is kept in
    // the second, and that a band of -5 becomes 0.
    const Case cases[] = {
        {"{}", "velkar", false, false, "", 0},
        {R"({"race":"skor","classic":true,"replay":"r.json","band":1440})", "skor", true, false, "r.json",
         1440},
        {R"({"race":3,"classic":1,"mode":"replay","replay":"r.json","band":-5})", "velkar", false, true, "",
         0},
        {R"({"band":"wide","mode":"play","replay":7})", "velkar", false, false, "", 0},
        {R"({"band":0.5})", "velkar", false, false, "", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortHudLayout layout = built(c.text);
        EXPECT_EQ(layout.race, c.race);
        EXPECT_EQ(layout.classic, c.classic);
        EXPECT_EQ(layout.replayMode, c.replay_mode);
        EXPECT_EQ(layout.replayLayout, c.replay_layout);
        EXPECT_EQ(layout.band, c.band);
    }
    EXPECT_EQ(built(R"({"name":"Warden deck"})").name, "Warden deck");
}

TEST(HudDesignLayout, PanelsReadTheirPlaceAndFlags) {
    PortHudLayout layout = built(R"({"panels":[
        {"id":"p","ax":"right","ay":"bottom","x":1,"y":"2","w":3,"h":4,"outside":"left","between":["a","b"],
         "overlap":[5,"x"],"clamp":1,"hover":"","z":2,"tip":"below","kind":"tooltip","opacity":0.5,"note":"n",
         "layers":[]},
        {"id":"q","ax":"center","ay":"center","between":["a",7],"overlap":[1,2],"tip":"sideways","kind":"music"},
        {"id":"r","between":["a","b","c"],"overlap":[1,2],"tip":"none","z":"1"},
        {"outside":"right","overlap":[3]}]})");
    // ASSERT, because the lines below index all four panels and a shorter list would be read past
    // its end.
    ASSERT_EQ(layout.panels.size(), 4u);
    const PortHudPanel& p = layout.panels[0];
    EXPECT_EQ(p.ax, 2);
    EXPECT_EQ(p.ay, 2);
    EXPECT_EQ(p.x, 1);
    // The string "2" is not converted to a number, so y reads 0. The value list checked further
    // down still holds the member as it was written.
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.w, 3);
    EXPECT_EQ(p.h, 4);
    EXPECT_EQ(p.outside, 1);
    // "outside" is given as well and wins: p's two names would otherwise make a valid "between".
    // Panel q, without "outside", has it set.
    EXPECT_FALSE(p.between);
    EXPECT_EQ(p.overlapA, 5);
    // An overlap entry that is no number counts as 0 without spoiling the entry beside it.
    EXPECT_EQ(p.overlapB, 0);
    // Flags go by truthiness here, unlike the top-level "classic": the number 1 sets clamp and the
    // empty string leaves hover off.
    EXPECT_TRUE(p.clamp);
    EXPECT_FALSE(p.hover);
    EXPECT_TRUE(p.hasZ);
    EXPECT_EQ(p.z, 2);
    EXPECT_EQ(p.tip, kHudTipBelow);
    EXPECT_TRUE(p.tooltipPanel);
    EXPECT_FALSE(p.musicPanel);
    // Every member that names a property, in order, but "id", "note" and "layers"; "outside" names none.
    std::vector<std::string> names;
    for (const PortHudPropValue& value : p.values) {
        names.emplace_back(hud_property_name(value.prop));
        // An expr of -1 marks a plain value with no compiled expression behind it.
        EXPECT_EQ(value.expr, -1);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ax", "ay", "x", "y", "w", "h", "between", "overlap", "clamp",
                                               "hover", "z", "tip", "kind", "opacity"}));
    // Index 3 is "y", after "ax", "ay" and "x". The quotes in the written JSON show that the
    // original string survived.
    EXPECT_EQ(json_write(p.values[3].value), R"("2")");

    const PortHudPanel& q = layout.panels[1];
    EXPECT_EQ(q.ax, 1);
    EXPECT_EQ(q.ay, 1);
    EXPECT_TRUE(q.between);
    EXPECT_EQ(q.betweenA, "a");
    // A second name that is no string becomes empty, but "between" still holds because the array
    // has two entries. Panel r's three entries turn it off.
    EXPECT_EQ(q.betweenB, "");
    EXPECT_EQ(q.overlapA, 1);
    EXPECT_EQ(q.overlapB, 2);
    // An unknown tip word falls back to automatic placement, while r's "none" is a choice of its
    // own.
    EXPECT_EQ(q.tip, kHudTipAuto);
    EXPECT_TRUE(q.musicPanel);

    const PortHudPanel& r = layout.panels[2];
    EXPECT_FALSE(r.between);
    EXPECT_EQ(r.overlapA, 0);  // read only beside "between" or "outside"
    EXPECT_EQ(r.tip, kHudTipNone);
    // A "z" given as a string is not taken, and hasZ tells that apart from a panel that really
    // asks for 0.
    EXPECT_FALSE(r.hasZ);
    EXPECT_EQ(r.z, 0);

    EXPECT_EQ(layout.panels[3].outside, 2);
    EXPECT_EQ(layout.panels[3].overlapA, 3);
    EXPECT_EQ(layout.panels[3].id, "");
}

TEST(HudDesignLayout, LayerKindsByTheFirstTestThatHolds) {
    struct Case {
        std::string layer;
        int32_t     kind;
    };
    // The members are not all tested alike. "image" and "text" count when present and not null, so
    // text 0 makes a text layer, while "run", "rect" and "shape" must be truthy, so run 0 lets
    // rect 1 decide. When no test holds, as with only a false rect, the layer is a slot.
    const Case cases[] = {
        {R"({"image":"a","text":"b"})", kHudLayerImage},
        {R"({"image":null,"run":true})", kHudLayerRun},
        {R"({"run":0,"rect":1})", kHudLayerRect},
        {R"({"rect":false})", kHudLayerSlot},
        {R"({"rect":false,"text":0})", kHudLayerText},
        {R"({"text":null,"shape":"yes"})", kHudLayerShape},
        {R"({"shape":false,"each":"units"})", kHudLayerEach},
        {R"({"icon":3})", kHudLayerIcon},
        {R"({"chart":{}})", kHudLayerChart},
        {R"({"slot":"minimap"})", kHudLayerSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        PortHudLayout layout = built(R"({"panels":[{"id":"p","layers":[)" + c.layer + "]}]}");
        ASSERT_EQ(layout.panels[0].layers.size(), 1u);
        EXPECT_EQ(layout.panels[0].layers[0].kind, c.kind);
    }
}

TEST(HudDesignLayout, LayersTakeIdsActionsRidesTextsAndPhases) {
    PortHudLayout                    layout = built(R"({"panels":[
        {"id":"a1","layers":[
            {"id":"base","rect":true,"action":"menu"},
            {"id":7,"slot":"minimap","action":"menu"},
            {"id":"base","rect":true,"action":"no such action"},
            {"text":"{minerals} left","ride":"base","color":"{gas}","size":12,"frobnicate":1},
            {"id":null,"text":5,"ride":"nobody"}]},
        {"id":"a","layers":[{},{},{},{},{},{},{},{},{},{},{"rect":true}]}]})");
    // Refers into the layout above, so that layout must stay alive and unchanged while l is in
    // use.
    const std::vector<PortHudLayer>& l      = layout.panels[0].layers;
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0].name, "a1.base");
    EXPECT_EQ(l[0].action, kHudActionMenu);
    EXPECT_EQ(l[0].slot, -1);
    // A numeric id is turned into text and then joined to the panel's id like any other, while a
    // null id counts as none.
    EXPECT_EQ(l[1].id, "7");
    EXPECT_EQ(l[1].name, "a1.7");
    EXPECT_EQ(l[1].slot, hud_slot_kind_by_name("minimap"));
    EXPECT_EQ(l[1].action, -1);  // a slot's action is its slot's
    // An action name that is not known gets a value of its own, distinct from the -1 of a layer
    // that has no action to report.
    EXPECT_EQ(l[2].action, kHudActionUnknown);
    EXPECT_EQ(l[2].actionArg, 0);
    EXPECT_EQ(l[3].ride, 2);  // the last layer built before it with that id
    EXPECT_EQ(l[3].id, "");
    EXPECT_EQ(l[3].name, "");
    EXPECT_EQ(l[4].ride, -1);
    EXPECT_EQ(l[4].id, "");

    // A text layer's text is compiled into the layout's store; a bound property value too, a plain one not.
    ASSERT_GE(l[3].text, 0);
    // The table needs room for the fixed names, since hud_name_slot gives the index at which an
    // expression looks its value up. The test fills only the names its templates use.
    std::vector<PortHudValue> table(kHudFixedSlots);
    table[hud_name_slot("minerals")] = PortHudValue{kHudNumber, 50, false, ""};
    EXPECT_EQ(eval_hud_template(layout.exprs, l[3].text, table).text, "50 left");
    ASSERT_EQ(l[3].values.size(), 3u);  // "text" skipped, "frobnicate" names no property
    EXPECT_EQ(l[3].values[0].prop, hud_property_index("ride"));
    EXPECT_EQ(l[3].values[1].prop, hud_property_index("color"));
    EXPECT_GE(l[3].values[1].expr, 0);
    table[hud_name_slot("gas")] = PortHudValue{kHudNumber, 7, false, ""};
    // A property that is nothing but a binding keeps its number, so "{gas}" gives 7 here, where
    // the mixed text above gives the string "50 left".
    EXPECT_EQ(eval_hud_template(layout.exprs, l[3].values[1].expr, table).number, 7);
    EXPECT_EQ(l[3].values[2].prop, hud_property_index("size"));
    EXPECT_EQ(l[3].values[2].expr, -1);
    EXPECT_EQ(json_write(l[3].values[2].value), "12");
    ASSERT_GE(l[4].text, 0);
    EXPECT_EQ(eval_hud_template(layout.exprs, l[4].text, table).text, "5");
    // The layer's source JSON is kept whole, including the member that names no property and was
    // left out of the values.
    EXPECT_EQ(json_write(l[3].json),
              R"({"text":"{minerals} left","ride":"base","color":"{gas}","size":12,"frobnicate":1})");

    // The phase depends on the panel's id and the position only: "a1" then 0 reads as "a" then 10.
    EXPECT_EQ(layout.panels[1].layers[10].phase, l[0].phase);
    EXPECT_NE(l[1].phase, l[0].phase);
    EXPECT_EQ(l[0].phase, hud_text_phase("a10"));
}

TEST(HudDesignLayout, BackdropBlurFromGlassAndLitLayers) {
    struct Case {
        std::string layers;
        bool        needs;
        int32_t     blur;
    };
    // A shape with a glass above 0 needs the backdrop, and its blur is cut to a whole number: 7.9
    // gives 7, -2.9 is held at 0 and 1e300 at the largest int32. A blur that is missing or no
    // number gives 4. An image or run layer with a non-null "lit", even 0, asks for 3. The largest
    // request wins, so 2 beside a lit image gives 3, and 12 beside a lit run stays 12.
    const Case cases[] = {
        {R"({"shape":true,"glass":0.5,"glassBlur":7.9})", true, 7},
        {R"({"shape":true,"glass":0.5,"glassBlur":-2.9})", true, 0},
        {R"({"shape":true,"glass":1,"glassBlur":"7"})", true, 4},
        {R"({"shape":true,"glass":1})", true, 4},
        {R"({"shape":true,"glass":1,"glassBlur":1e300})", true, 2147483647},
        {R"({"shape":true,"glass":0,"glassBlur":9})", false, 0},
        {R"({"rect":true,"glass":1,"glassBlur":9})", false, 0},
        {R"({"shape":true,"glass":1,"glassBlur":2},{"image":"a","lit":{}})", true, 3},
        {R"({"run":true,"lit":0},{"shape":true,"glass":1,"glassBlur":12})", true, 12},
        {R"({"image":"a","lit":null})", false, 0},
        {R"({"rect":true,"lit":1})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        PortHudLayout layout = built(R"({"panels":[{"id":"p","layers":[)" + c.layers + "]}]}");
        EXPECT_EQ(layout.needsBackdrop, c.needs);
        EXPECT_EQ(layout.backdropBlur, c.blur);
    }
}

TEST(HudDesignLayout, TooltipLookKeepsDefaultsForWhatIsNoNumber) {
    const PortHudTooltipLook defaults;
    EXPECT_FALSE(built("{}").hasTooltipLook);
    // A tooltip that is an array rather than an object does not count as a look.
    EXPECT_FALSE(built(R"({"tooltip":[1]})").hasTooltipLook);

    PortHudLayout kept = built(R"({"tooltip":{"frame":"4","pad":[1,2,3],"cornerStyle":"odd","strip":"left",)"
                               R"("rule":1,"keyPad":[1],"mark":"blue","short":"#00ff0080"}})");
    ASSERT_TRUE(kept.hasTooltipLook);
    const PortHudTooltipLook& k = kept.tooltip;
    EXPECT_EQ(k.frame, 4);
    // Three entries are neither a single pad nor a full set of four, so the whole list is dropped
    // and the four defaults stay. The one-entry keyPad below is dropped in the same way.
    EXPECT_EQ(k.pad[0], 12);
    EXPECT_EQ(k.pad[1], 9);
    EXPECT_EQ(k.pad[2], 12);
    EXPECT_EQ(k.pad[3], 10);
    EXPECT_EQ(k.cornerStyle, 1);
    EXPECT_EQ(k.strip, 1);
    EXPECT_TRUE(k.rule);
    EXPECT_EQ(k.keyPad[0], 6);
    EXPECT_EQ(k.mark.r, defaults.mark.r);
    EXPECT_EQ(k.shortColour.g, 1.0f);
    EXPECT_EQ(k.shortColour.r, 0.0f);
    // The eighth-digit form carries alpha last: 80 in hex is 128, hence 128 / 255.
    EXPECT_NEAR(k.shortColour.a, 128.0 / 255.0, 1e-6);

    // Each size gets a different number, so two members read into each other's fields would show
    // up.
    PortHudLayout set =
        built(R"({"tooltip":{"pad":3,"frame":1,"gap":2,"minWidth":3,"maxWidth":4,"corner":5,)"
              R"("tab":6.5,"tabWidth":7,"stripSize":8,"stripInset":9,"keyGap":10,"icon":11,)"
              R"("iconGap":12,"costGap":13,"markLine":14,"offset":15,"margin":16,)"
              R"("cornerStyle":"notch","strip":"none","rule":false,"keyPad":[3,"x"],"mark":"#fff"}})");
    const PortHudTooltipLook& s       = set.tooltip;
    // The order must match kHudTooltipSizes, because the loop below uses the same index to name
    // the size that failed.
    const double              sizes[] = {s.frame,    s.gap,       s.minWidth,   s.maxWidth, s.corner, s.tab,
                                         s.tabWidth, s.stripSize, s.stripInset, s.keyGap,   s.icon,   s.iconGap,
                                         s.costGap,  s.markLine,  s.offset,     s.margin};
    const double              expected[] = {1, 2, 3, 4, 5, 6.5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(sizes[i], expected[i]) << kHudTooltipSizes[i];
    }
    // A single number for "pad" fills all four sides.
    for (double pad : s.pad) {
        EXPECT_EQ(pad, 3);
    }
    EXPECT_EQ(s.cornerStyle, 2);
    EXPECT_EQ(s.strip, 2);
    EXPECT_FALSE(s.rule);
    EXPECT_EQ(s.keyPad[0], 3);
    // With the right number of entries the list is accepted, and an entry that is no number
    // becomes 0 rather than its default. The pad [1,"a",3,4] at the end behaves the same.
    EXPECT_EQ(s.keyPad[1], 0);
    EXPECT_EQ(s.mark.r, 1.0f);
    EXPECT_EQ(built(R"({"tooltip":{"cornerStyle":"round"}})").tooltip.cornerStyle, 0);
    EXPECT_EQ(built(R"({"tooltip":{"pad":[1,"a",3,4]}})").tooltip.pad[1], 0);
    EXPECT_EQ(built(R"({"tooltip":{"pad":[1,"a",3,4]}})").tooltip.pad[3], 4);
}

TEST(HudDesignLayout, StartStatesAndAssets) {
    PortHudLayout layout =
        built(R"({"start":{"stats.page":"army","replay.tv":true,"stats.side":1,)"
              R"("minimap.terrain":false,"stats.popup":"yes","other":true,"stats.page":"nope"},)"
              R"("assets":{"plate":{"file":"plate.png","slice":[1,1,1,1]},"tick":{"audio":"t.ogg",)"
              R"("art":5},"bad":3}})");
    // Three of the seven members survive. The number for "stats.side", the string for
    // "stats.popup", the name "other" and the second "stats.page" with its unknown word each add
    // nothing, and that second one does not disturb the first.
    ASSERT_EQ(layout.start.size(), 3u);
    EXPECT_EQ(layout.start[0].name, "stats.page");
    EXPECT_EQ(layout.start[0].value, 2);
    EXPECT_EQ(layout.start[1].name, "replay.tv");
    EXPECT_EQ(layout.start[1].value, 1);
    EXPECT_EQ(layout.start[2].name, "minimap.terrain");
    EXPECT_EQ(layout.start[2].value, 0);

    ASSERT_EQ(layout.assets.size(), 3u);
    EXPECT_EQ(layout.assets[0].name, "plate");
    EXPECT_EQ(layout.assets[0].file, "plate.png");
    EXPECT_EQ(json_write(layout.assets[0].json), R"({"file":"plate.png","slice":[1,1,1,1]})");
    EXPECT_EQ(layout.assets[1].audio, "t.ogg");
    EXPECT_EQ(layout.assets[1].art, "");
    // An asset whose value is no object still gets an entry under its name, so the list keeps one
    // entry for each member.
    EXPECT_EQ(layout.assets[2].name, "bad");
}

TEST(HudDesignTimelines, TimelinesInMemory) {
    PortHudLayout layout = built(R"({"timelines":[
        {"id":"a","on":"game.start","stops":["a","b","nobody",4],"panel":"p","slot":"minimap","group":2.9,
         "view":"popup","action":"menu","end":"loop",
         "tracks":[{"target":"p","prop":"opacity","delay":200,"keys":[[0,0],[500,1,"out"]]},
                   {"target":"p.l","prop":"frobnicate","keys":[[10,"#ff0000"],[20,"big"],[30,true],[40,null,"nope"],
                                                           ["x",false],[50]]},
                   {"target":"q","prop":"glow","delay":"5"}],
         "cues":[[900,"tick",0.5],["x",7,"loud"]]},
        {"id":"b","group":-1e300,"slot":null,"view":"side","action":"zzz","end":"hold"},
        {"id":"a","group":"2","slot":"nothing","cues":[[30,"s"]],"tracks":[{"keys":[[5,1]],"delay":10}]}]})");
    ASSERT_EQ(layout.timelines.size(), 3u);
    const PortHudTimeline& a = layout.timelines[0];
    EXPECT_EQ(a.id, "a");
    EXPECT_EQ(a.on, hud_trigger_index("game.start"));
    EXPECT_GE(a.on, 0);
    EXPECT_EQ(a.panel, "p");
    // Stops are stored as indexes into the timelines. Two timelines have the id "a" and the later
    // one is taken, so "a" gives 2 and not the timeline itself at 0; "nobody" and 4 match nothing
    // and are dropped.
    EXPECT_EQ(a.stops, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(a.slot, hud_slot_kind_by_name("minimap"));
    EXPECT_EQ(a.group, 2);
    EXPECT_EQ(a.view, 1);
    EXPECT_EQ(a.action, kHudActionMenu);
    EXPECT_EQ(a.end, kHudEndLoop);
    // The cue at 900 outlasts the first track, which ends at 200 + 500 = 700.
    EXPECT_EQ(a.duration, 900);
    ASSERT_EQ(a.tracks.size(), 3u);
    EXPECT_EQ(a.tracks[0].prop, hud_property_index("opacity"));
    EXPECT_EQ(a.tracks[0].target, "p");
    EXPECT_EQ(a.tracks[0].delay, 200);
    EXPECT_EQ(a.tracks[0].keys[1].easing, kHudEaseOut);
    EXPECT_EQ(a.tracks[1].prop, -1);
    // A property that is not known gets index -1, and its name is kept by joining it to the target
    // after a "#". The known "opacity" above leaves the target bare.
    EXPECT_EQ(a.tracks[1].target, "p.l#frobnicate");
    EXPECT_EQ(a.tracks[2].delay, 0);
    EXPECT_TRUE(a.tracks[2].keys.empty());

    const std::vector<PortHudKey>& k = a.tracks[1].keys;
    // All six keys are kept, even the one whose time is no number and the one with no value, so
    // the indexes below follow the order in the JSON.
    ASSERT_EQ(k.size(), 6u);
    EXPECT_TRUE(k[0].isColour);
    EXPECT_EQ(k[0].colour.r, 1.0f);
    EXPECT_EQ(k[0].colour.g, 0.0f);
    // A key read as a colour leaves its number at 0; a string that is no colour is kept as text,
    // and true becomes the number 1.
    EXPECT_EQ(k[0].number, 0);
    EXPECT_FALSE(k[1].isColour);
    EXPECT_EQ(k[1].text, "big");
    EXPECT_EQ(k[2].number, 1);
    EXPECT_EQ(k[3].text, "");
    EXPECT_EQ(k[3].number, 0);
    EXPECT_EQ(k[3].easing, kHudEaseLinear);
    EXPECT_EQ(k[3].colour.a, 1.0f);
    // A time that is no number reads as 0, so this key stands at 0 although the one before it is
    // at 40.
    EXPECT_EQ(k[4].time, 0);
    EXPECT_EQ(k[4].number, 0);
    EXPECT_EQ(k[5].easing, kHudEaseLinear);

    ASSERT_EQ(a.cues.size(), 2u);
    EXPECT_EQ(a.cues[0].sound, "tick");
    EXPECT_EQ(a.cues[0].volume, 0.5);
    EXPECT_EQ(a.cues[1].time, 0);
    EXPECT_EQ(a.cues[1].sound, "");
    // A volume that is no number plays at full 1, while a sound that is no string is left empty.
    EXPECT_EQ(a.cues[1].volume, 1);

    const PortHudTimeline& b = layout.timelines[1];
    // The group is held at the smallest int32. It is written as a subtraction because 2147483648
    // does not fit an int, so negating that literal would give a wider type.
    EXPECT_EQ(b.group, -2147483647 - 1);
    EXPECT_EQ(b.slot, -1);
    EXPECT_EQ(b.view, 0);
    // "zzz" is an action that was asked for but is not known; the last timeline asks for none and
    // gets -1.
    EXPECT_EQ(b.action, kHudActionUnknown);
    EXPECT_EQ(b.end, kHudEndHold);
    EXPECT_EQ(b.on, -1);
    EXPECT_EQ(b.duration, 0);

    const PortHudTimeline& last = layout.timelines[2];
    // The string "2" is not read as a number, so the group is -1, as if none had been given.
    EXPECT_EQ(last.group, -1);
    EXPECT_EQ(last.slot, -1);
    EXPECT_EQ(last.action, -1);
    EXPECT_EQ(last.end, kHudEndRelease);
    EXPECT_EQ(last.duration, 30);  // the cue's 30 beats the track's 10 + 5
    // With neither a target nor a property, both sides of the "#" are empty.
    EXPECT_EQ(last.tracks[0].target, "#");
}

TEST(HudDesignTimelines, DurationIsTheLatestOfTracksAndCues) {
    struct Case {
        std::string timeline;
        double      duration;
    };
    // A track ends at its delay plus the time of its last key, so 200 + 500 gives 700, and a later
    // cue at 900 takes over. A cue before 0 cannot pull the duration below 0, which is also the
    // result when there is nothing to play.
    const Case cases[] = {
        {R"({"tracks":[{"delay":200,"keys":[[0,0],[500,1]]}]})", 700},
        {R"({"tracks":[{"delay":200,"keys":[[0,0],[500,1]]}],"cues":[[900,"t"]]})", 900},
        {R"({"tracks":[{"keys":[[300,0],[100,1]]}]})", 100},  // the last key, not the latest
        {R"({"cues":[[-5,"t"]]})", 0},
        {R"({})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeline);
        PortHudLayout layout = built(R"({"timelines":[)" + c.timeline + "]}");
        ASSERT_EQ(layout.timelines.size(), 1u);
        EXPECT_EQ(layout.timelines[0].duration, c.duration);
    }
}

}  // namespace
