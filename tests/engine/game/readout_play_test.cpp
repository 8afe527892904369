// The readout while a game runs, without a game: its clock in whole frames, the end and the cap of running
// effects, rolls, the reduced-motion styles, the cut of texts on whole characters, the turn of status
// lines, a script's effect calls that are refused, and what the effects draw through a recording painter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/console/readout_text.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/data/port_readout.h"
#include "tests/support/settings_store.h"

namespace {

// A readout in use (defined) with the given file's fields; no unit is shown, so the frames only count.
class ReadoutPlayTest : public ::testing::Test {
protected:
    // An empty object still counts as a defined readout, so the clock runs in every test that
    // doesn't replace it.
    void SetUp() override { use("{}"); }
    // The readout, its state and the shown unit are global, so a default PortReadout goes back in
    // and the state is emptied. Otherwise a running effect or a clock reading would reach the next
    // test.
    void TearDown() override {
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
        set_console_shown_unit(nullptr);
    }
    // Wraps the fields in the "readout" member the reader expects, installs the result and starts
    // again from clock 0. A failed ASSERT_TRUE here leaves only this helper: the calling test goes
    // on, with whatever readout was in use before.
    static void use(const char* readout_object) {
        PortReadout       r;
        const std::string text = std::string(R"({"readout": )") + readout_object + "}";
        ASSERT_TRUE(read_readout_json(text, r, nullptr, nullptr));
        use_readout(std::move(r));
        // The reset clears effects, turns and clock, so a test may call use() again partway and
        // count its frames from zero.
        reset_readout_state();
        set_console_shown_unit(nullptr);
    }
    // One call of readout_frame is 1/24 s of readout time, so frames(6) is 0.25 s and frames(24)
    // one second.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            readout_frame();
        }
    }
};

TEST_F(ReadoutPlayTest, TheClockCountsWholeFramesAndStaysStillWithoutAReadout) {
    frames(24);
    // Exact comparison of doubles is intended: the clock is the frame count divided by 24, and 24
    // / 24 has no rounding error.
    EXPECT_EQ(readout_clock(), 1.0);
    // A sum of 1/24 steps drifts from frames / 24 long before this; the count does not.
    for (int i = 0; i < 24 * 3600 - 24; ++i) {
        readout_frame();
    }
    // The 24 frames from above and the 86376 of the loop make 86400, which is exactly 3600 s.
    EXPECT_EQ(readout_frames(), 24 * 3600);
    EXPECT_EQ(readout_clock(), 3600.0);
    reset_readout_state();
    EXPECT_EQ(readout_clock(), 0.0);
    // A default PortReadout takes the readout out of use: active_readout() turns null and further
    // frames are not counted.
    PortReadout none;
    use_readout(std::move(none));
    frames(10);
    EXPECT_EQ(readout_clock(), 0.0) << "no readout defined: no clock";
    EXPECT_EQ(active_readout(), nullptr);
}

TEST_F(ReadoutPlayTest, AnEffectEndsWhenItsTimeAndHoldAreOverAndAFullListDropsTheOldest) {
    for (int i = 0; i < 30; ++i) {
        PortReadoutEffect e;
        // The value serves as the effect's number, so the checks below can tell which ones were
        // dropped and which one outlived the rest.
        e.value = i;
        e.time  = i < 29 ? 0.25 : 0.25;
        // Only the last effect holds: it runs 0.25 + 0.5 = 0.75 s, the other ones 0.25 s.
        e.hold  = i == 29 ? 0.5 : 0;
        add_readout_effect(e);
    }
    ASSERT_EQ(readout_effects().size(), kReadoutMaxEffects);
    // The list keeps the order of starting, oldest in front. With 30 started and room for 24,
    // numbers 0 to 5 are gone and 6 leads.
    EXPECT_EQ(readout_effects().front().value, 6) << "thirty started leave the last 24";
    EXPECT_EQ(readout_effects().back().value, 29);
    frames(5);
    EXPECT_EQ(readout_effects().size(), kReadoutMaxEffects) << "5/24 s: every effect still runs";
    // The sixth frame brings the clock to 6/24 = 0.25 s exactly. An effect is gone on the frame
    // that reaches its time plus hold, not on the one after.
    frames(1);
    ASSERT_EQ(readout_effects().size(), 1u) << "0.25 s: only the one with a hold is left";
    EXPECT_EQ(readout_effects()[0].value, 29);
    // 6 + 12 = 18 frames are 0.75 s, the end of the last effect's time and hold together.
    frames(12);
    EXPECT_TRUE(readout_effects().empty()) << "0.75 s: its hold is over too";
}

TEST_F(ReadoutPlayTest, ResetEmptiesEverythingTheReadoutRemembers) {
    // Each kind of remembered state is filled first, so that the checks after the reset don't pass
    // merely because nothing was ever set.
    add_readout_effect(PortReadoutEffect{});
    frames(3);
    note_status_event("burn", true);
    // readout_rotation() hands out a reference to the live state, so this assignment changes what
    // the readout itself uses.
    readout_rotation() = ReadoutRotation{2, 3, "burn"};
    reset_readout_state();
    EXPECT_TRUE(readout_effects().empty());
    EXPECT_EQ(readout_clock(), 0.0);
    // With no event noted, the time lies far before clock 0, so no status line can still be
    // leading because of it.
    EXPECT_EQ(readout_event_memory().time, -1e9);
    EXPECT_EQ(readout_event_memory().status, "");
    EXPECT_FALSE(readout_event_memory().kill);
    EXPECT_EQ(readout_effects_unit(), 0u);
    EXPECT_FALSE(readout_watch().watching);
    EXPECT_EQ(readout_rotation().count, 0);
    EXPECT_EQ(readout_rotation().status, "");
    for (int32_t part = 0; part < kReadoutParts; ++part) {
        EXPECT_EQ(readout_shown_text(part), "") << part;
    }
}

TEST_F(ReadoutPlayTest, RollsEaseOutAndTheNewestRollOfAPartCounts) {
    struct Case {
        int32_t from, to;
        double  t;
        int32_t want;
    };
    // The eased share is 1 - (1 - t)^3, which is 0.875 at t = 0.5. So 100 to 80 gives 82.5,
    // rounded to 83, and 40 to 100 gives 92.5, rounded to 93. A fraction past 1 stays at the
    // target, and a start of -1 gives the target at once instead of counting up from -1.
    for (const Case& c : std::vector<Case>{{100, 80, 0.5, 83},
                                           {40, 100, 0.5, 93},
                                           {40, 100, 0, 40},
                                           {40, 100, 1, 100},
                                           {40, 100, 7, 100},
                                           {-1, 100, 0.2, 100},
                                           {0, 0, 0.5, 0}}) {
        EXPECT_EQ(ease_out_cubic(c.from, c.to, c.t), c.want) << c.from << " " << c.to << " " << c.t;
    }
    EXPECT_EQ(ease_out_cubic(40, 100, std::nan("")), 100) << "a fraction that is no number ends the roll";
    double                   x = -1;
    const PortReadoutEffect* e = nullptr;
    // No effect has been added yet, so there is no roll to report for any part.
    EXPECT_FALSE(readout_roll_progress(5, &x, &e));
    PortReadoutEffect roll;
    roll.style     = 2;
    roll.part      = 5;
    roll.time      = 1;
    roll.roll_life = 40;
    add_readout_effect(roll);
    roll.roll_life = 60;
    add_readout_effect(roll);
    // This one is the newest of the three, but its roll_life of -1 marks it as having no figure.
    // The search must pass over it and settle on the roll to 60 rather than stop at the latest
    // entry.
    PortReadoutEffect unset = roll;
    unset.roll_life         = -1;
    add_readout_effect(unset);
    frames(6);
    ASSERT_TRUE(readout_roll_progress(5, &x, &e));
    EXPECT_EQ(e->roll_life, 60) << "the newest roll with figures";
    // Six frames of a one-second roll give 0.25. The progress is the plain share of time, before
    // any easing is applied.
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_FALSE(readout_roll_progress(6, &x, &e)) << "another part";
}

TEST_F(ReadoutPlayTest, ReducedMotionPlaysAMovingStyleAsAGlowOrALightOrNotAtAll) {
    test_support::TestSettingsStore settings;
    struct Case {
        double  reduce;
        int32_t style;
        bool    glow, glint;
        int32_t want;
    };
    // Without reduced motion a style comes back as it is. With it, styles 1, 3 and 10 are
    // replaced: a glow gives 9, a glint gives 4, and neither gives -1, meaning nothing is played.
    // Styles 0, 5 and 11 stay as they are; for style 0 even both flags change nothing.
    for (const Case& c : std::vector<Case>{{0, 3, false, false, 3},
                                           {1, 3, true, false, 9},
                                           {1, 3, false, true, 4},
                                           {1, 3, false, false, -1},
                                           {1, 1, false, false, -1},
                                           {1, 5, false, false, 5},
                                           {1, 0, true, true, 0},
                                           {1, 10, true, false, 9},
                                           {1, 11, false, false, 11}}) {
        settings_set_number("vantrell", "reduceMotion", c.reduce);
        EXPECT_EQ(readout_motion_style(c.style, c.glow, c.glint), c.want)
            << c.reduce << " " << c.style << " " << c.glow << c.glint;
    }
}

TEST_F(ReadoutPlayTest, TextsAreCutOnWholeCharacters) {
    struct Case {
        std::string text;
        size_t      size;
        std::string want;
    };
    const std::string three = "\xE2\x82\xAC";  // a three-byte character
    // The size counts the terminating zero, so size 4 leaves three bytes for text. The three-byte
    // character fits there alone, but after "a" it would need a fourth byte, so it is dropped
    // whole and no half character is left.
    for (const Case& c : std::vector<Case>{{"abc", 4, "abc"},
                                           {"abcd", 4, "abc"},
                                           {three, 3, ""},
                                           {three, 4, three},
                                           {"a" + three, 4, "a"},
                                           {"ab" + three, 6, "ab" + three},
                                           {"", 1, ""}}) {
        char buffer[16];
        // The buffer is filled with x so that a missing terminator shows: the string read back
        // would run on past the cut text.
        std::memset(buffer, 'x', sizeof buffer);
        copy_text_cut_utf8(buffer, c.size, c.text);
        EXPECT_EQ(std::string(buffer), c.want) << c.text << " in " << c.size;
    }
    char untouched[2] = {'x', 'y'};
    copy_text_cut_utf8(untouched, 0, "abc");
    EXPECT_EQ(untouched[0], 'x') << "size 0 writes nothing, not a byte before the buffer";
}

// The limit is 28 bytes, not characters. In the first case the comma before the space goes too, so
// the line doesn't end on punctuation. The last case has a late space but is exactly 28 bytes
// long, so it stays whole.
TEST_F(ReadoutPlayTest, ANarrowKillsLineIsCutAtALateSpaceOrOnAWholeCharacter) {
    const std::string three = "\xE2\x82\xAC";
    struct Case {
        std::string text, want;
    };
    for (const Case& c : std::vector<Case>{
             // The last space among the first 29 bytes at byte 20, after a comma: the first 19 bytes.
             {"Burning slowly left, burninglikeafire123", "Burning slowly left"},
             // Spaces only before byte 14: 28 bytes.
             {"Burn at xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "Burn at xxxxxxxxxxxxxxxxxxxx"},
             // A three-byte character at byte 27 would be split at 28: the cut moves to its start.
             {"Burn at xxxxxxxxxxxxxxxxxxx" + three + "yyyyyyyy", "Burn at xxxxxxxxxxxxxxxxxxx"},
             {"Short, fits", "Short, fits"},
             {"exactly twenty-eight bytes!!", "exactly twenty-eight bytes!!"},
         }) {
        EXPECT_EQ(cut_narrow_line(c.text), c.want) << c.text;
        EXPECT_LE(cut_narrow_line(c.text).size(), 28u);
    }
}

TEST_F(ReadoutPlayTest, ThePartTableAndTheLinesPart) {
    struct Case {
        int32_t        part, control;
        ReadoutPartBox box;
    };
    // Parts 0 to 6 exist. An index on either side of them gives control 0 and an empty box instead
    // of reading outside the table. Some boxes adjoin: part 2 starts at 16 and is 14 high, so part
    // 3 starts at 30.
    for (const Case& c : std::vector<Case>{{0, 1, {30, 0, 64, 64}},
                                           {1, -5, {102, 0, 152, 14}},
                                           {2, -20, {106, 16, 144, 14}},
                                           {3, -21, {106, 30, 144, 14}},
                                           {4, 9, {104, 51, 153, 36}},
                                           {5, -7, {22, 64, 80, 12}},
                                           {6, -8, {22, 76, 80, 12}},
                                           {7, 0, {}},
                                           {-1, 0, {}}}) {
        EXPECT_EQ(readout_part_control_id(c.part), c.control) << c.part;
        EXPECT_EQ(readout_part_box(c.part), c.box) << c.part;
    }
}

// With a rotate of 1 a turn lasts one second, or 24 frames, and the line shown is the number of
// whole turns passed modulo the number of lines. An event names its own line for one turn and
// becomes the new zero from which turns are counted.
TEST_F(ReadoutPlayTest, StatusLinesTakeTurnsAndAnEventLeadsForOneTurn) {
    use(R"({"parts": {"status": {"rotate": 1}}})");
    PortReadoutLine a, b, c;
    a.status                            = "a";
    b.status                            = "b";
    c.status                            = "c";
    const PortReadoutLine* lines[3]     = {&a, &b, &c};
    // The kills line has no PortReadoutLine of its own, so its place in the list is null. The last
    // argument of status_line_in_turn tells whether the first entry is to be taken as that line.
    const PortReadoutLine* with_kill[3] = {nullptr, &b, &c};
    std::vector<int32_t>   seen;
    for (int second = 0; second < 4; ++second) {
        // The line is asked for before the frames run, so the samples fall at 0, 1, 2 and 3 s, and
        // the clock stands at 4 s after the loop.
        seen.push_back(status_line_in_turn(3, lines, false));
        frames(24);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0}));
    EXPECT_EQ(status_line_in_turn(1, lines, false), 0) << "one line: no turns";
    frames(12);  // 4.5 s
    note_status_event("c", false);
    EXPECT_EQ(status_line_in_turn(3, lines, false), 2) << "the line of the status just added";
    frames(23);
    EXPECT_EQ(status_line_in_turn(3, lines, false), 2);
    frames(1);
    EXPECT_EQ(status_line_in_turn(3, lines, false), 1) << "the turns count again from the event";
    frames(24);
    EXPECT_EQ(status_line_in_turn(3, lines, false), 2);
    frames(24);
    EXPECT_EQ(status_line_in_turn(3, lines, false), 0);
    note_status_event("", true);
    EXPECT_EQ(status_line_in_turn(3, with_kill, true), 0) << "a kill leads with the kills line";
    // The event names no status, so no line matches it. The clock decides: seven whole turns at
    // 7.5 s, and 7 modulo 3 is 1.
    EXPECT_EQ(status_line_in_turn(3, with_kill, false), 1)
        << "without the kills rule: at the event's own moment the clock's turn (7.5 s)";
}

TEST_F(ReadoutPlayTest, AScriptsEffectCallRefusesAnUnknownEffectOrPart) {
    // No unit is shown in this fixture, so this blank record is never the one whose effects run.
    // The names are checked before that: an unknown effect or part is refused for it too, while a
    // valid call returns true and adds nothing.
    CUnit       unit{};
    PortJson    args;
    std::string error;
    ASSERT_TRUE(json_parse(R"({"part": "tail"})", args, &error));
    struct Case {
        const CUnit*    unit;
        const char*     name;
        const PortJson* args;
        bool            want;
        std::string     error;
    };
    for (const Case& c : std::vector<Case>{
             {nullptr, "flash", nullptr, false, ""},
             {&unit, nullptr, nullptr, false, ""},
             {&unit, "sparkle", nullptr, false, "vq.readout.fx: no effect is called sparkle"},
             {&unit, "Flash", nullptr, false, "vq.readout.fx: no effect is called Flash"},
             {&unit, "flash", &args, false, "vq.readout.fx: no part is called tail"},
             // A unit that is not the one whose effects run: true, nothing added.
             {&unit, "flash", nullptr, true, ""},
         }) {
        // Cleared for each case, because a missing unit or name is refused without a message and a
        // valid call sets none. Text left by the case before would otherwise fail the comparison.
        error.clear();
        EXPECT_EQ(readout_fx_apply(c.unit, c.name, c.args, &error), c.want) << (c.name ? c.name : "(none)");
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(readout_effects().empty());
}

// What the effects draw, recorded.
struct Drawn {
    // Tells the two kinds of record apart: a filled rectangle has no words, and a text has zero
    // width, height and radius.
    bool        text = false;
    double      x = 0, y = 0, w = 0, h = 0, alpha = 0, radius = 0;
    uint32_t    rgb = 0;
    std::string words;
};
class RecordingPainter : public ReadoutPainter {
public:
    void fill(double x, double y, double w, double h, uint32_t rgb, double alpha, double radius) override {
        // The values are placed by position in the order of Drawn's members, with alpha and radius
        // before rgb, unlike the parameters. A change in the order of either must be followed
        // here.
        drawn.push_back({false, x, y, w, h, alpha, radius, rgb, ""});
    }
    void text(double x, double y, std::string_view words, double, uint32_t rgb, double alpha, bool) override {
        // The words are copied into a string, since the view may point at text that is gone by the
        // time a test looks at it.
        drawn.push_back({true, x, y, 0, 0, alpha, 0, rgb, std::string(words)});
    }
    std::vector<Drawn> drawn;
};

// Builds an effect's state at a chosen progress without running frames. Elapsed and phase time
// follow from the default time, so a test that needs another phase sets it afterwards, as the
// blink test does.
PortReadoutEffectState state_of(int32_t style, double progress) {
    PortReadoutEffectState s;
    s.style      = style;
    s.progress   = progress;
    s.elapsed    = progress * s.time;
    s.phase_time = s.elapsed;
    return s;
}

TEST_F(ReadoutPlayTest, AFlashFadesFromItsStrengthAndIsFainterUnderReducedMotion) {
    test_support::TestSettingsStore settings;
    struct Case {
        double reduce, progress, alpha;
        size_t rects;
    };
    // Strength falls in a straight line: 0.45 * (1 - 0.5) = 0.225. At progress 0.995 only about
    // 0.002 would be left, and so faint a flash draws no rectangle at all.
    for (const Case& c : std::vector<Case>{
             {0, 0, 0.45, 1}, {0, 0.5, 0.225, 1}, {1, 0, 0.22, 1}, {0, 0.995, 0, 0}, {0, 1, 0, 0}}) {
        settings_set_number("vantrell", "reduceMotion", c.reduce);
        RecordingPainter painter;
        draw_effect(painter, state_of(0, c.progress), 30, 0, 64, 64, 0xE4EEF6, 0);
        ASSERT_EQ(painter.drawn.size(), c.rects) << c.reduce << " " << c.progress;
        // When nothing is drawn there is no first record to look at.
        if (c.rects > 0) {
            EXPECT_NEAR(painter.drawn[0].alpha, c.alpha, 1e-9);
            EXPECT_EQ(painter.drawn[0].rgb, 0xE4EEF6u);
            EXPECT_EQ(painter.drawn[0].w, 64);
            EXPECT_EQ(painter.drawn[0].radius, 1);
        }
    }
}

TEST_F(ReadoutPlayTest, EachStyleDrawsItsShapes) {
    RecordingPainter painter;
    // A float rises 16 units over its time and draws only in the pass over the readout.
    PortReadoutEffectState rise = state_of(1, 0.5);
    rise.text                   = "+12";
    // The last argument chooses the pass. Pass 0 must leave the float out, or its text would be
    // drawn twice.
    draw_effect(painter, rise, 0, 0, 80, 12, 0xFFFFFF, 0);
    EXPECT_TRUE(painter.drawn.empty());
    draw_effect(painter, rise, 0, 0, 80, 12, 0xFFFFFF, 1);
    ASSERT_EQ(painter.drawn.size(), 1u);
    EXPECT_TRUE(painter.drawn[0].text);
    EXPECT_EQ(painter.drawn[0].words, "+12");
    // The rise is eased: at half time 0.875 of the 16 units, or 14, are done. From 6, half the
    // box's height, the text gets to -8, above the box, as y grows downwards.
    EXPECT_DOUBLE_EQ(painter.drawn[0].y, 6 - 16 * (1 - 0.125));
    EXPECT_DOUBLE_EQ(painter.drawn[0].alpha, 0.75);
    // A glow of size 2 draws two rings of four strips.
    painter.drawn.clear();
    PortReadoutEffectState glow = state_of(9, 0);
    glow.steady                 = true;
    glow.size                   = 2;
    draw_effect(painter, glow, 10, 10, 20, 10, 0xFF0000, 0);
    EXPECT_EQ(painter.drawn.size(), 8u);
    // Size under 1: three rings; a slide: its band and its edge; a glint: three strips.
    painter.drawn.clear();
    // Each ring is four strips, so the 12 rectangles below are the three rings used for a size of
    // 0.
    draw_glow_rings(painter, 0, 0, 10, 10, 0xFF, 1, 0);
    EXPECT_EQ(painter.drawn.size(), 12u);
    painter.drawn.clear();
    PortReadoutEffectState slide = state_of(3, 0.5);
    slide.from_right             = false;
    draw_effect(painter, slide, 0, 0, 100, 10, 0xFF, 0);
    ASSERT_EQ(painter.drawn.size(), 2u);
    // At half time the band covers 87.5 of 100 units from the left, and its edge starts at 86.5,
    // one unit inside the band's end.
    EXPECT_DOUBLE_EQ(painter.drawn[0].w, 100 * (1 - 0.125));
    EXPECT_DOUBLE_EQ(painter.drawn[1].x, 100 * (1 - 0.125) - 1);
    painter.drawn.clear();
    draw_glint(painter, 0, 0, 88, 10, 0xFF, 1, 0.5);
    ASSERT_EQ(painter.drawn.size(), 3u);
    // The middle strip travels the box's width plus 12, from 6 units before its left side to 6
    // past its right one. For a width of 88 that is 100 units, so half way it stands at 44.
    EXPECT_DOUBLE_EQ(painter.drawn[1].x, -6 + 100 * 0.5);
    // A blink shows in the first half of each turn of its rate; a huge phase still takes turns.
    painter.drawn.clear();
    PortReadoutEffectState blink = state_of(5, 0);
    blink.steady                 = true;
    blink.rate                   = 1;
    blink.phase_time             = 0.75;
    draw_effect(painter, blink, 0, 0, 10, 10, 0xFF, 0);
    EXPECT_TRUE(painter.drawn.empty());
    // A phase this large fits no integer type, so the turn can't be found by converting it to one.
    // Either half of the blink is accepted; what counts is that at most one shape is drawn.
    blink.phase_time = 1e300;
    draw_effect(painter, blink, 0, 0, 10, 10, 0xFF, 0);
    EXPECT_LE(painter.drawn.size(), 1u);
}

}  // namespace
