// The player colours and their picker: the list order, own colours (on a grey base too, and many in turn
// through the cache), distances and clash places, the table against an install's palette and without one;
// the picker's entries (what they take, "999", a full Hex entry, a character typed with Enter), its field
// and strip under presses and drags (past the edges, the strip's bottom, a grey keeping its hue), the arrow
// keys, the keyboard given up by a picker no longer laid out, and a field picture overwritten by a wider
// picture made again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_players.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/looks/port_player_colours.h"
#include "port/start/port_demo_game.h"
#include "tests/port/front/colour_picker_stage.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// A colour in OKLab: l is its lightness, hypot(a, b) its chroma and atan2(b, a) its hue in
// radians. The install tests work in those polar terms.
struct Lab {
    float l = 0, a = 0, b = 0;
};
// Splits 0xRRGGBB into channels of 0 to 1; bits above the low 24 are masked off. Some tests
// compare the result with the table's stored values by exact float equality, so the scaling has to
// stay this same division by 255.0f: another rounding would fail them without any change in the
// colours.
Lab lab_of(uint32_t rgb) {
    Lab o;
    rgb_to_oklab(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                 float(rgb & 0xFF) / 255.0f, o.l, o.a, o.b);
    return o;
}

// A click clock that stands still at 0, so no result depends on how fast the test runs.
uint64_t clock_ms() {
    return 0;
}

// Held outside the fixture because the listener is a bare function pointer and carries no object.
// SetUp empties it, so each test counts only its own lines.
std::vector<std::string> log_lines;
void                     keep_log_line(const char* line) {
                        log_lines.emplace_back(line);
}

// The set-up screens' own-colour panel as the picker's caller lays it out: the field and strip over the
// entries, in a fixed-width column at the screen's top left.
void picker_panel(uint32_t& colour, bool interactive) {
    // The root grows to the whole screen and the panel inside it is fixed. The names matter only
    // within the layout; the tests find the parts by the picker's own "colfield", "colhue" and
    // "colentry".
    PortUiElement root    = ui_decl("root", 0);
    root.layout.width     = ui_grow();
    root.layout.height    = ui_grow();
    root.layout.direction = kUiTopToBottom;
    ui_open(root);
    PortUiElement panel    = ui_decl("colpanel", 0);
    // Given in pixels without ui_scaled, as these tests lay out at one screen size only. Less the
    // padding of 20 on each side, the content is 560 wide.
    panel.layout.width     = ui_fixed(600);
    panel.layout.padding   = ui_padding(20, 20, 20, 20);
    panel.layout.childGap  = 12;
    panel.layout.direction = kUiTopToBottom;
    ui_open(panel);
    // Both calls work on the same colour, and the field comes first, so the entries are given the
    // colour as the field has left it in this frame.
    colour_picker_field(colour, interactive);
    colour_picker_entries(colour, interactive);
    // One close for each of the two opens: end_frame expects no element to be left open.
    ui_close();
    ui_close();
}

// Drives the picker through whole frames. The colour lives here and outlasts each frame, as it
// would with a caller, while focus, drag and hue stay in the picker's shared state, which SetUp
// and TearDown put away so that no test inherits another's.
class ColourPicker : public ::testing::Test {
protected:
    void SetUp() override {
        colour_picker_stage::start(&clock_ms);
        log_lines.clear();
        // Set after the lines are cleared, so the count starts with what the test itself causes.
        set_front_log_listener(&keep_log_line);
    }
    void TearDown() override {
        // The listener goes first, so nothing logged while the picker is put away reaches the
        // list.
        set_front_log_listener(nullptr);
        colour_picker_stage::put_away();
    }

    // One front-end frame of the panel at 1920 x 1080 with this input, then the key pass's question.
    bool frame(float px, float py, bool pressed, bool down, bool released, std::vector<int32_t> keys = {},
               std::string typed = {}, bool interactive = true) {
        // `pressed` and `released` are the edges of one frame and `down` is the held state, so a
        // drag takes at least three calls: pressed and down, then down alone at the new place,
        // then released.
        colour_picker_stage::begin_frame(px, py, pressed, down, released, std::move(keys), std::move(typed),
                                         1920, 1080);
        // Laid out between the begin and the end, since end_frame closes the layout and then asks
        // whether the picker still holds the keyboard.
        picker_panel(colour_, interactive);
        return colour_picker_stage::end_frame();
    }
    // Shift as the window's key messages leave it, their queue emptied again.
    static void hold_shift(bool down) {
        // Injecting a key sets its held state and also queues a message. Only the held state is
        // wanted here, so the loop below takes the messages out again.
        plat::inject_key(plat::kKeyShift, down, 0);
        plat::PortWindowMessage message;
        while (plat::peek_window_message(&message)) {
        }
    }
    // Gives the box of the last layout, so a frame must have been run before the first call. An
    // unknown name is recorded as a failure, but the test goes on with whatever box came back.
    PortLayoutBox box(const char* name, uint32_t index) {
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name;
        return data.box;
    }
    // Two frames at the box's centre, one with the press and one with the release: an entry takes
    // the focus on the release, so the press alone would not do.
    void click(const PortLayoutBox& b) {
        const float x = b.x + b.w / 2, y = b.y + b.h / 2;
        frame(x, y, true, true, false);
        frame(x, y, false, false, true);
    }

    // Red 32, green 160, blue 64: three different components, so an entry that shows the wrong one
    // is noticed.
    uint32_t                     colour_ = 0x20A040;
    test_support::TestDataFolder data_;
};

// No install is opened here, so the table is built from the fallbacks alone.
TEST_F(ColourPicker, WithoutThePaletteEveryColourHasItsFallbackAndTheListOrderFollowsTheirHues) {
    for (int32_t n = 0; n < kNumberedPlayerColours; ++n) {
        // The list is indexed only for n below 11, so it is never read past its end; 11 to 64
        // share the one grey.
        const uint32_t want =
            n < 11 ? std::vector<uint32_t>{0xF40404, 0x0C48CC, 0x2CB494, 0x88409C, 0xF88C14, 0x703014,
                                           0xCCE0D0, 0xFCFC38, 0x088008, 0xFCFC7C, 0xECC4B0}[size_t(n)]
                   : 0x808080u;
        const PlayerColourInfo& info = player_colour_info(n, 0);
        // A fallback is a single colour, so all the shades of the unit ramp must equal it.
        for (uint32_t shade : info.unitShades) {
            EXPECT_EQ(shade, want) << n;
        }
        EXPECT_EQ(info.minimap, want) << n;
        EXPECT_EQ(player_colour_swatch(n), want) << n;
    }
    // 65 and -1 are the first numbers outside the table on either side. The swatch takes no colour
    // value, so it can only answer them with a neutral grey.
    EXPECT_EQ(player_colour_swatch(65), 0xB4B4B4u);
    EXPECT_EQ(player_colour_swatch(-1), 0xB4B4B4u);
    // Worked out apart from the program in Python's OKLab: red from 0.51 radians round to purple at
    // 5.56, then the near-white grey (chroma 0.03) and the 54 equal greys by number.
    std::vector<int32_t> want = {0, 5, 10, 4, 9, 7, 8, 2, 1, 3, 6};
    // The greys from 11 on tie in hue and lightness, so their number alone decides their order.
    for (int32_t n = 11; n < kNumberedPlayerColours; ++n) {
        want.push_back(n);
    }
    const auto& order = picker_colour_order();
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), want);
    // The missing palette is told once and not looked for again.
    load_picker_colour_table();
    // The loop above has already needed the table and so logged the line. The load just asked for
    // must not log it again, which is why the count is exactly one.
    int told = 0;
    for (const std::string& line : log_lines) {
        told += line.find("badlands.wpe") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
    // The equal greys are the same colour: no distance between them.
    EXPECT_EQ(player_colour_distance(11, 0, 64, 0), 0.0f);
}

TEST_F(ColourPicker, NamesAreTheColoursOwnAndEveryOtherNumberIsAnOwnColour) {
    // 64 is the last number with a name of its own. 65, -1 and 1000 stand for just above, below
    // and far above the range, and all three read as an own colour.
    const struct {
        int32_t     number;
        const char* name;
    } cases[] = {{0, "Red"},       {13, "Blueish Grey"}, {22, "Black"},      {41, "Pale Dusty Aqua"},
                 {64, "Yellow 6"}, {65, "Own colour"},   {-1, "Own colour"}, {1000, "Own colour"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(player_colour_name(c.number), c.name) << c.number;
    }
}

TEST_F(ColourPicker, AColourIsNoDistanceFromItselfAndIdenticalColoursClashOnTheMinimap) {
    const struct {
        int32_t  number;
        uint32_t rgb;
    } cases[] = {{0, 0}, {7, 0}, {40, 0}, {65, 0x3FA9FF}, {65, 0x010101}, {65, 0x808080}, {99, 0xFF00FF}};
    // The numbers 65 and 99 both lie outside the table, so their rgb value is what describes them.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + std::to_string(c.rgb));
        // Exactly 0, not nearly: both sides are looked up the same way, so no rounding can come
        // between them.
        EXPECT_EQ(player_colour_distance(c.number, c.rgb, c.number, c.rgb), 0.0f);
        EXPECT_STREQ(colour_clash_place(c.number, c.rgb, c.number, c.rgb), "on the minimap");
    }
    // Only the low 24 bits name an own colour.
    EXPECT_EQ(player_colour_distance(65, 0xFF3FA9FF, 65, 0x3FA9FF), 0.0f);
    // Red against an own colour of its minimap shade but darker units: the minimap is where they clash.
    const float d = player_colour_distance(0, 0, 65, 0xF40404);
    EXPECT_GE(d, 0.0f);
    EXPECT_LT(d, 0.01f);
}

TEST_F(ColourPicker, ManyOwnColoursInTurnEmptyTheCacheAndKeepWorking) {
    // Taken by value. The loop below empties the cache, and a reference into it would then no
    // longer point at this record.
    const PlayerColourInfo first = make_own_colour_info(0x000100);
    // 300 passes are more than the 257 records the cache may hold, so it has to be emptied at
    // least once on the way.
    for (uint32_t i = 0; i < 300; ++i) {
        // Each pass gives a new colour: i = 1 is 0x000110 and i = 299 is 0x012B10. The last byte
        // is always 0x10, so 0x000100 is not fetched again before the end.
        const uint32_t          rgb  = 0x000100 * i + 0x10;
        // A reference into the cache, good only until another own colour is fetched. It is
        // therefore compared before the distance calls below, which fetch a second colour and may
        // empty the cache.
        const PlayerColourInfo& info = player_colour_info(65, rgb);
        const PlayerColourInfo  made = make_own_colour_info(rgb);
        // Compares the shade array alone. It holds plain 32-bit values with no padding between
        // them, so a byte comparison is exact.
        ASSERT_EQ(std::memcmp(info.unitShades, made.unitShades, sizeof made.unitShades), 0) << i;
        ASSERT_EQ(info.minimap, made.minimap) << i;
        ASSERT_LE(own_colour_cache_count(), 257u) << i;
        // A's record is copied before B's is fetched: comparing with a new colour when the cache is full
        // empties it under A and still measures the two.
        EXPECT_EQ(player_colour_distance(65, rgb, 65, rgb + 0x800000),
                  player_colour_distance(65, rgb + 0x800000, 65, rgb))
            << i;
    }
    // More than 300 different colours went through, so a count below 300 means that old records
    // were dropped.
    EXPECT_LT(own_colour_cache_count(), 300u);
    // Its first record is gone by now or was never cached; either way, the colour must come out
    // with the same shades as at the start.
    const PlayerColourInfo again = player_colour_info(65, 0x000100);
    EXPECT_EQ(std::memcmp(again.unitShades, first.unitShades, sizeof first.unitShades), 0);
}

TEST_F(ColourPicker, EntriesTakeTheirOwnCharactersAndTheColourFollowsEveryKeystroke) {
    // One frame of typing for each row: the entry's focus and text before, the typed characters
    // and keys, and what must stand afterwards. The keys are 8 Backspace, 9 Tab, 13 Enter and 27
    // Escape. A component is cut to 255 only in the colour: "999" stays in the entry while red
    // becomes 0xFF. "123" makes green 0x7B and "42" makes red 0x2A. Hex changes the colour only at
    // six digits.
    const struct {
        const char*          what;
        int32_t              focus;
        const char*          text;
        uint32_t             colour;
        std::string          typed;
        std::vector<int32_t> keys;
        const char*          textAfter;
        uint32_t             colourAfter;
        bool                 changed;
        int32_t              focusAfter;
    } cases[] = {
        {"999 saturates", kColourFocusRed, "", 0x102030, "999", {}, "999", 0xFF2030, true, kColourFocusRed},
        {"a fourth digit is dropped",
         kColourFocusGreen,
         "12",
         0x102030,
         "345",
         {},
         "123",
         0x107B30,
         true,
         kColourFocusGreen},
        {"letters never reach a component",
         kColourFocusBlue,
         "",
         0x102030,
         "a-5x",
         {},
         "5",
         0x102005,
         true,
         kColourFocusBlue},
        {"a full Hex entry takes nothing",
         kColourFocusHex,
         "#102030",
         0x102030,
         "f",
         {},
         "#102030",
         0x102030,
         false,
         kColourFocusHex},
        {"Backspace then makes room",
         kColourFocusHex,
         "#102030",
         0x102030,
         "",
         {8},
         "#10203",
         0x102030,
         false,
         kColourFocusHex},
        {"six digits after a Backspace",
         kColourFocusHex,
         "#10203",
         0x102030,
         "f",
         {},
         "#10203f",
         0x10203F,
         true,
         kColourFocusHex},
        {"a character typed with Enter applies, then the focus goes",
         kColourFocusHex,
         "#10203",
         0x102030,
         "e",
         {13},
         "#10203e",
         0x10203E,
         true,
         kColourFocusNone},
        {"with Tab", kColourFocusRed, "4", 0x102030, "2", {9}, "42", 0x2A2030, true, kColourFocusNone},
        {"with Escape", kColourFocusBlue, "", 0x102030, "7", {27}, "7", 0x102007, true, kColourFocusNone},
        {"a # only first",
         kColourFocusHex,
         "",
         0x102030,
         "##3fa9ff",
         {},
         "#3fa9ff",
         0x3FA9FF,
         true,
         kColourFocusHex},
        {"six digits without the #",
         kColourFocusHex,
         "",
         0x102030,
         "abcdef",
         {},
         "abcdef",
         0xABCDEF,
         true,
         kColourFocusHex},
        {"five digits leave the colour",
         kColourFocusHex,
         "",
         0x102030,
         "#abcde",
         {},
         "#abcde",
         0x102030,
         false,
         kColourFocusHex},
        {"every Backspace of the frame",
         kColourFocusRed,
         "255",
         0x102030,
         "",
         {8, 8},
         "2",
         0x022030,
         true,
         kColourFocusRed},
        {"an emptied component leaves the colour",
         kColourFocusRed,
         "9",
         0x102030,
         "",
         {8},
         "",
         0x102030,
         false,
         kColourFocusRed},
        {"nothing without an entry's focus",
         kColourFocusField,
         "",
         0x102030,
         "12",
         {8},
         "",
         0x102030,
         false,
         kColourFocusField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The picker's one shared state, by reference. Each row sets focus and text itself, so the
        // rows do not depend on their order.
        ColourPickerState& st  = colour_picker_state();
        st.focus               = c.focus;
        st.entryText           = c.text;
        // The typing step is called directly, without a frame around it, so nothing clears the
        // input between rows. Both parts are overwritten each time, or one row's keys would act in
        // the next.
        ui_frame_input().typed = c.typed;
        ui_frame_input().keys  = c.keys;
        uint32_t colour        = c.colour;
        EXPECT_EQ(type_into_colour_entry(colour), c.changed);
        EXPECT_EQ(st.entryText, c.textAfter);
        EXPECT_EQ(colour, c.colourAfter);
        EXPECT_EQ(st.focus, c.focusAfter);
        // Only a changed colour rewrites hue, saturation and value. In the other rows they still
        // hold what an earlier row left, so there is nothing to compare.
        if (c.changed) {
            float h = 0, s = 0, v = 0;
            rgb_to_hsv(colour, &h, &s, &v);
            EXPECT_EQ(st.hue, h);
            EXPECT_EQ(st.saturation, s);
            EXPECT_EQ(st.value, v);
            // The remembered colour has to move along with the typed one. If it lagged behind, the
            // next layout would take the typing for a change made by the caller.
            EXPECT_EQ(st.cachedColour, int32_t(colour));
        }
    }
    // The top byte is dropped and the digits come out in capitals, whatever the case they were
    // typed in.
    EXPECT_EQ(format_colour_entry(kColourFocusHex, 0xFF3fa9ff), "#3FA9FF");
    // The bytes 0x3F, 0xA9 and 0xFF in decimal, without leading zeros.
    EXPECT_EQ(format_colour_entry(kColourFocusRed, 0x3fa9ff), "63");
    EXPECT_EQ(format_colour_entry(kColourFocusGreen, 0x3fa9ff), "169");
    EXPECT_EQ(format_colour_entry(kColourFocusBlue, 0x3fa9ff), "255");
}

TEST_F(ColourPicker, DragsClampAtTheEdgesAndTheStripStopsShortOf360) {
    // An idle frame first: the boxes exist only once the picker has been laid out.
    frame(0, 0, false, false, false);
    const PortLayoutBox field = box("colfield", 0);
    const PortLayoutBox strip = box("colhue", 0);
    ASSERT_GT(field.w, 0);
    ASSERT_GT(strip.h, 0);
    ColourPickerState& st = colour_picker_state();
    // Pressed in the field, dragged past its right edge and above its top: full saturation and value.
    EXPECT_FALSE(frame(field.x + field.w / 4, field.y + field.h / 2, true, true, false));
    EXPECT_EQ(st.focus, kColourFocusField);
    EXPECT_EQ(st.drag, kColourFocusField);
    // A quarter across is saturation 0.25. Value runs from 1 at the top to 0 at the bottom, so
    // half way down is 0.5.
    EXPECT_NEAR(st.saturation, 0.25f, 1e-5f);
    EXPECT_NEAR(st.value, 0.5f, 1e-5f);
    // The pointer has left the field, but the button is still down, so the drag goes on and each
    // axis is clamped by itself.
    frame(field.x + field.w + 300, field.y - 40, false, true, false);
    EXPECT_EQ(st.saturation, 1.0f);
    EXPECT_EQ(st.value, 1.0f);
    EXPECT_EQ(colour_, theme_shade(st.hue, 1, 1));
    frame(field.x + field.w + 300, field.y - 40, false, false, true);
    // The release ends the drag but not the focus, which the arrow keys need afterwards.
    EXPECT_EQ(st.drag, kColourFocusNone);
    EXPECT_EQ(st.focus, kColourFocusField);
    // The strip dragged below its bottom: 359.9, never 360.
    frame(strip.x + strip.w / 2, strip.y + strip.h / 2, true, true, false);
    EXPECT_EQ(st.focus, kColourFocusStrip);
    // The strip runs from 0 at its top to 360 at its bottom, so the middle is 180.
    EXPECT_NEAR(st.hue, 180.0f, 0.01f);
    // Also 200 to the right of the strip: during a drag only the height counts, and x may be
    // anywhere.
    frame(strip.x + 200, strip.y + strip.h + 500, false, true, false);
    // A hue of 360 would be the same red as 0 and would throw the marker back to the top, so the
    // bottom stops just short.
    EXPECT_EQ(st.hue, 359.9f);
    EXPECT_EQ(colour_, theme_shade(359.9f, 1, 1));
    frame(strip.x + 200, strip.y + strip.h + 500, false, false, true);
    // A press on neither takes the focus away.
    frame(1800, 1000, true, true, false);
    EXPECT_EQ(st.focus, kColourFocusNone);
    frame(1800, 1000, false, false, true);
    // Not interactive: a press on the field takes no focus and moves nothing.
    const uint32_t before = colour_;
    // The last argument lays the panel out as not interactive; the pointer is well inside the
    // field, so only that flag can hold the press off.
    frame(field.x + 5, field.y + 5, true, true, false, {}, {}, false);
    EXPECT_EQ(st.focus, kColourFocusNone);
    EXPECT_EQ(colour_, before);
}

TEST_F(ColourPicker, AGreyKeepsTheHueChosenOnTheStripUntilTheColourChangesFromOutside) {
    frame(0, 0, false, false, false);
    const PortLayoutBox field = box("colfield", 0);
    const PortLayoutBox strip = box("colhue", 0);
    ColourPickerState&  st    = colour_picker_state();
    // A third of the way down is hue 120.
    frame(strip.x + 2, strip.y + strip.h / 3, true, true, false);
    frame(strip.x + 2, strip.y + strip.h / 3, false, false, true);
    EXPECT_NEAR(st.hue, 120.0f, 0.01f);
    // Saturation 0 at the field's left edge: a grey, whose own hue would read 0.
    frame(field.x + 2, field.y + field.h / 2, true, true, false);
    // The drag has to begin inside the field; only then does a place 50 left of it count, clamped
    // to saturation 0.
    frame(field.x - 50, field.y + field.h / 2, false, true, false);
    frame(field.x - 50, field.y + field.h / 2, false, false, true);
    float h = 0, s = 0, v = 0;
    rgb_to_hsv(colour_, &h, &s, &v);
    EXPECT_EQ(s, 0.0f);
    // Several idle frames, because the loss would come from a later layout that reads the hue back
    // from the grey, where it is 0.
    for (int i = 0; i < 3; ++i) {
        frame(0, 0, false, false, false);
        EXPECT_NEAR(st.hue, 120.0f, 0.01f);
    }
    // The field's picture is made for a hue, so it too must still be the one for 120 and not the
    // red of hue 0.
    EXPECT_NEAR(st.pictureHue, 120.0f, 0.01f);
    // The caller's colour changed: the values come from it.
    colour_ = 0x3FA9FF;
    // The picker notices the caller's change only when it is laid out, so a frame has to pass
    // before the state is read.
    frame(0, 0, false, false, false);
    rgb_to_hsv(0x3FA9FF, &h, &s, &v);
    EXPECT_EQ(st.hue, h);
    EXPECT_EQ(st.saturation, s);
    EXPECT_EQ(st.value, v);
    // A reset forgets the colour: a grey shown next takes its own hue.
    frame(field.x + 2, field.y + field.h / 2, true, true, false);
    frame(field.x - 50, field.y + field.h / 2, false, true, false);
    frame(field.x - 50, field.y + field.h / 2, false, false, true);
    // Without this call the hue would stay as it was, as in the idle frames above; the reset makes
    // the same grey count as a colour not seen before.
    colour_picker_reset();
    frame(0, 0, false, false, false);
    EXPECT_EQ(st.hue, 0.0f);
}

TEST_F(ColourPicker, ArrowKeysStepTheFocusedFieldOrStripAndAddUp) {
    frame(0, 0, false, false, false);
    const PortLayoutBox field = box("colfield", 0);
    const PortLayoutBox strip = box("colhue", 0);
    ColourPickerState&  st    = colour_picker_state();
    // Starting from the middle leaves room on both sides, so none of the steps below is clamped.
    frame(field.x + field.w / 2, field.y + field.h / 2, true, true, false);
    frame(field.x + field.w / 2, field.y + field.h / 2, false, false, true);
    const float s0 = st.saturation, v0 = st.value;
    // Two keys in one frame each take effect: Right adds 0.01 to the saturation and Up adds 0.01
    // to the value.
    frame(0, 0, false, false, false, {int32_t(plat::kKeyRight), int32_t(plat::kKeyUp)});
    EXPECT_NEAR(st.saturation, s0 + 0.01f, 1e-5f);
    EXPECT_NEAR(st.value, v0 + 0.01f, 1e-5f);
    frame(0, 0, false, false, false,
          {int32_t(plat::kKeyLeft), int32_t(plat::kKeyRight), int32_t(plat::kKeyDown)});
    // Left and Right cancel out, so the saturation keeps the step from before, while Down takes
    // the value back to where it began.
    EXPECT_NEAR(st.saturation, s0 + 0.01f, 1e-5f);
    EXPECT_NEAR(st.value, v0, 1e-5f);
    EXPECT_EQ(colour_, theme_shade(st.hue, st.saturation, st.value));
    // The strip wraps round: one step up from 0 is 359.
    frame(strip.x + 2, strip.y + 2, true, true, false);
    // Dragged above the top, so the hue is clamped to exactly 0 and the steps below can be
    // compared exactly.
    frame(strip.x + 2, strip.y - 30, false, true, false);
    frame(strip.x + 2, strip.y - 30, false, false, true);
    EXPECT_EQ(st.hue, 0.0f);
    frame(0, 0, false, false, false, {int32_t(plat::kKeyUp)});
    EXPECT_EQ(st.hue, 359.0f);
    frame(0, 0, false, false, false, {int32_t(plat::kKeyRight)});
    // Right counts as a step down the strip here: 359 + 1 wraps to 0.
    EXPECT_EQ(st.hue, 0.0f);
    EXPECT_EQ(colour_, theme_shade(0, st.saturation, st.value));
    // Shift held makes the steps ten times larger: 10 degrees on the strip, 0.1 in the field.
    hold_shift(true);
    frame(0, 0, false, false, false, {int32_t(plat::kKeyDown)});
    // From 0, Down with Shift is one step of 10, not ten steps; there is a single key in the
    // frame.
    EXPECT_EQ(st.hue, 10.0f);
    frame(field.x + field.w / 2, field.y + field.h / 2, true, true, false);
    frame(field.x + field.w / 2, field.y + field.h / 2, false, false, true);
    const float s1 = st.saturation;
    frame(0, 0, false, false, false, {int32_t(plat::kKeyLeft)});
    EXPECT_NEAR(st.saturation, s1 - 0.1f, 1e-5f);
    // Let go before the last step, which is then 0.01 again: 0.1 and 0.01 make the 0.11 checked
    // below.
    hold_shift(false);
    frame(0, 0, false, false, false, {int32_t(plat::kKeyLeft)});
    EXPECT_NEAR(st.saturation, s1 - 0.11f, 1e-5f);
}

TEST_F(ColourPicker, AClickedEntryHoldsTheWholeValueAndTheKeyboardUntilThePickerIsGone) {
    frame(0, 0, false, false, false);
    ColourPickerState& st = colour_picker_state();
    colour_               = 0x20A040;
    // The box is measured before the click's two frames run, from the idle frame above.
    click(box("colentry", kColourFocusGreen));
    EXPECT_EQ(st.focus, kColourFocusGreen);
    // 160 is the green byte 0xA0 of the colour. The text is filled in when the entry takes the
    // focus.
    EXPECT_EQ(st.entryText, "160");
    EXPECT_TRUE(colour_entry_focused());
    EXPECT_TRUE(frame(0, 0, false, false, false, {}, "9"));
    EXPECT_EQ(st.entryText, "160") << "three digits take no fourth";
    EXPECT_TRUE(frame(0, 0, false, false, false, {8, 8}, ""));
    EXPECT_TRUE(frame(0, 0, false, false, false, {}, "77"));
    // Two Backspaces leave "1" of "160", and "77" after it makes "177", which is 0xB1.
    EXPECT_EQ(colour_, 0x20B140u) << "\"1\" and \"77\"";
    // A press outside the focused entry takes the focus away.
    const PortLayoutBox hex = box("colentry", kColourFocusHex);
    // The focus changes hands in two steps: the press takes it from the green entry and the
    // release gives it to Hex, so there is a frame in between with no focus at all.
    frame(hex.x + 2, hex.y + 2, true, true, false);
    EXPECT_EQ(st.focus, kColourFocusNone);
    frame(hex.x + 2, hex.y + 2, false, false, true);
    EXPECT_EQ(st.focus, kColourFocusHex);
    EXPECT_EQ(st.entryText, "#20B140");
    // The key pass with no layout since the last: the keyboard is given up.
    EXPECT_FALSE(colour_picker_typing());
    EXPECT_EQ(st.focus, kColourFocusNone);
}

TEST_F(ColourPicker, AFieldPictureAWiderPictureRanOverIsMadeAgain) {
    frame(0, 0, false, false, false);
    // Samples the field's picture: saturation rises by column as i / 191 and value falls by row
    // from 1 as r / 119. At column 5, row 7 the shade has saturation 0.026 and value 0.94. Steps
    // of 5 and 7 keep it quick and still reach all over the picture.
    const auto field_texels_follow_hue = [](float hue) {
        int32_t        aw = 0, ah = 0;
        const uint8_t* atlas = picture_atlas_pixels(&aw, &ah);
        // Slots are numbered row by row, so the remainder gives the slot's column and the quotient
        // its row, each times the slot's side in texels.
        const int32_t  x0    = (kColourFieldSlot % kPictureSlotsAcross) * kPictureSlotSide;
        const int32_t  y0    = (kColourFieldSlot / kPictureSlotsAcross) * kPictureSlotSide;
        for (int32_t r = 0; r < kColourFieldHeight; r += 7) {
            for (int32_t i = 0; i < kColourFieldWidth; i += 5) {
                // Four bytes a texel in the order red, green, blue, alpha; rows are as long as the
                // whole atlas is wide, not as one slot.
                const uint8_t* p = atlas + (size_t(y0 + r) * size_t(aw) + size_t(x0 + i)) * 4;
                const uint32_t c = theme_shade(hue, float(i) / 191.0f, 1.0f - float(r) / 119.0f);
                if (uint32_t(p[0]) << 16 != (c & 0xFF0000) || uint32_t(p[1]) << 8 != (c & 0xFF00) ||
                    p[2] != (c & 0xFF) || p[3] != 255) {
                    return false;
                }
            }
        }
        return true;
    };
    // Copied now, because the picture must later be compared with the same hue as before.
    const float hue = colour_picker_state().hue;
    EXPECT_TRUE(field_texels_follow_hue(hue));
    // A strip frame 700 wide into the slot beside: it runs on over the field's slot.
    std::vector<uint8_t> frame_pixels(size_t(700) * 50 * 4, 0x55);
    picture_slot_set(kColourFieldSlot - 1, frame_pixels.data(), 700, 50);
    // The bytes written are 0x55 in alpha too, where the field's picture has 255, so an
    // overwritten sample cannot match by chance.
    EXPECT_FALSE(field_texels_follow_hue(hue));
    // Neither the hue nor the colour has changed, so comparing the hue alone would not make the
    // picture again; the picker has to notice that its slot was written over.
    frame(0, 0, false, false, false);
    EXPECT_TRUE(field_texels_follow_hue(hue));
    // A picture of the slot beside that stays inside its own slot leaves the field alone.
    const uint64_t written = picture_slot_write(kColourFieldSlot);
    picture_slot_set(kColourFieldSlot - 1, frame_pixels.data(), 300, 50);
    // The slot's write mark moves only when its own texels are touched. Were it to move for any
    // neighbour, the field would be made again for nothing.
    EXPECT_EQ(picture_slot_write(kColourFieldSlot), written);
}

// The colours that come from an install: the fixture's palette, its unit rows and minimap entries.
class ColourPickerInstall : public ColourPicker {
protected:
    void SetUp() override {
        // The base comes first: it empties the picker's state and the log before the install is
        // opened.
        ColourPicker::SetUp();
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        ASSERT_TRUE(kovel_file_read_whole("tileset\\badlands.wpe", &palette_));
        // 256 entries of 4 bytes. entry() reads without a check of its own and relies on this one.
        ASSERT_GE(palette_.size(), 1024u);
    }
    // Packs an entry's first three bytes as 0xRRGGBB and leaves the fourth out. The index is one
    // byte, so the furthest read is byte 1022.
    uint32_t entry(uint8_t index) const {
        return uint32_t(palette_[size_t(index) * 4]) << 16 | uint32_t(palette_[size_t(index) * 4 + 1]) << 8 |
               palette_[size_t(index) * 4 + 2];
    }

    test_support::TempFolder tmp_;
    // Built from tmp_, so it must be declared after it. The session is destroyed before the folder
    // in turn, as members go in reverse order.
    std::string              install_ = tmp_ / "install";
    DemoInstallSession       session_;
    std::vector<uint8_t>     palette_;
};

TEST_F(ColourPickerInstall, EachColoursShadesAreThePaletteEntriesOfItsRamp) {
    for (int32_t n = 0; n < kNumberedPlayerColours; ++n) {
        uint8_t ramp[8];
        uint8_t minimap = 0;
        // The ramp and the minimap entry are indices into the palette, not colours, so both sides
        // are compared only after entry() has looked them up.
        ASSERT_TRUE(get_colour_ramp(n, ramp, &minimap));
        const PlayerColourInfo& info = player_colour_info(n, 0);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(info.unitShades[k], entry(ramp[k])) << n << " shade " << k;
            const Lab lab = lab_of(info.unitShades[k]);
            // Exactly equal, since the table's values come from the same conversion of the same
            // 24-bit shade.
            EXPECT_EQ(info.shadeLab[k][0], lab.l);
            EXPECT_EQ(info.shadeLab[k][2], lab.b);
        }
        EXPECT_EQ(info.minimap, entry(minimap)) << n;
        EXPECT_EQ(player_colour_swatch(n), entry(ramp[0])) << n;
    }
    EXPECT_TRUE(log_lines.empty() || log_lines.back().find("badlands.wpe") == std::string::npos);
    // The distances of a colour to the 65 are symmetric, and 0 to itself only.
    for (int32_t a : {0, 6, 10, 30}) {
        for (int32_t b = 0; b < kNumberedPlayerColours; ++b) {
            // Compared for equality without a tolerance: the order of the two colours must not
            // even change the rounding.
            EXPECT_EQ(player_colour_distance(a, 0, b, 0), player_colour_distance(b, 0, a, 0))
                << a << " " << b;
            EXPECT_STREQ(colour_clash_place(a, 0, b, 0), colour_clash_place(b, 0, a, 0)) << a << " " << b;
        }
    }
    EXPECT_GT(player_colour_distance(0, 0, 1, 0), 0.04f) << "the fixture's red and blue are far apart";
}

TEST_F(ColourPickerInstall, TheListOrderGoesRoundTheHuesThenTheGreysLightToDark) {
    const auto&       order = picker_colour_order();
    // With every number in range and none seen twice, the list repeats no colour.
    std::vector<bool> seen(kNumberedPlayerColours, false);
    for (int32_t n : order) {
        ASSERT_GE(n, 0);
        ASSERT_LT(n, kNumberedPlayerColours);
        EXPECT_FALSE(seen[size_t(n)]) << n;
        seen[size_t(n)] = true;
    }
    struct Key {
        bool  grey;
        float hue, l;
    };
    // Works out the sort key again from the minimap colour. A chroma below 0.045 counts as grey.
    // The circle is cut at 0.35 radians: a hue of 0.5 stays, while 0.2 becomes 6.48 and -1 becomes
    // 5.28, so both list after it.
    const auto key = [](int32_t n) {
        const Lab lab = lab_of(player_colour_info(n, 0).minimap);
        float     h   = std::atan2(lab.b, lab.a);
        return Key{std::hypot(lab.a, lab.b) < 0.045f, h < 0.35f ? h + 2 * float(M_PI) : h, lab.l};
    };
    int greys = 0;
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        const Key a = key(order[i]), b = key(order[i + 1]);
        SCOPED_TRACE(std::to_string(order[i]) + " before " + std::to_string(order[i + 1]));
        // Once a grey has come, no coloured entry may follow.
        ASSERT_FALSE(a.grey && !b.grey);
        if (!a.grey && !b.grey) {
            ASSERT_LE(a.hue, b.hue);
            // Equal hues fall back on lightness, lighter first, and equal lightness on the number,
            // so the order is the same on each run.
            if (a.hue == b.hue) {
                ASSERT_GE(a.l, b.l);
                if (a.l == b.l) {
                    ASSERT_LT(order[i], order[i + 1]);
                }
            }
        } else if (a.grey && b.grey) {
            // Counts neighbouring pairs of greys, so anything above 0 means there are at least two
            // of them and the lightness order was really tested.
            ++greys;
            ASSERT_GE(a.l, b.l);
            if (a.l == b.l) {
                ASSERT_LT(order[i], order[i + 1]);
            }
        }
    }
    EXPECT_GT(greys, 0) << "the fixture's white and grey rows list last";
    EXPECT_GE(key(order[0]).hue, 0.35f);
}

TEST_F(ColourPickerInstall, AnOwnColourOnAGreyBaseKeepsItsHueOverTheBasesLightnessRamp) {
    // The fixture's colour 10 is a grey row from 130 % of 150 down: a dusty mauve lies nearest its head.
    const uint32_t          rgb = 0xC4B0C0;
    const Lab               own = lab_of(rgb);
    const float             c = std::hypot(own.a, own.b), h = std::atan2(own.b, own.a);
    const PlayerColourInfo& base = player_colour_info(10, 0);
    // A condition of the test: the base must be nearly colourless at its head, or the hue found
    // below might be the base's and not the own colour's.
    ASSERT_LT(std::hypot(base.shadeLab[0][1], base.shadeLab[0][2]), 0.02f);
    const PlayerColourInfo info = make_own_colour_info(rgb);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const Lab shade = lab_of(info.unitShades[k]);
        // The base lends only its relative lightness. At k = 0 the ratio is 1 and the shade has
        // the own colour's lightness; where the base has half its head's lightness, the shade has
        // half of the own colour's.
        EXPECT_NEAR(shade.l, own.l * base.shadeLab[k][0] / base.shadeLab[0][0], 0.01f);
        EXPECT_NEAR(std::hypot(shade.a, shade.b), c, 0.01f);
        // The tolerance is wide because the colour lies close to grey: there, rounding to 8 bits a
        // channel turns the angle a good deal while it barely moves the colour.
        EXPECT_NEAR(std::atan2(shade.b, shade.a), h, 0.25f);
        // Exact, because the stored value belongs to the rounded shade, not to the lightness aimed
        // at before rounding.
        EXPECT_EQ(info.shadeLab[k][0], shade.l);
    }
    // Its minimap colour is one of the first 16 colours' shades.
    bool found = false;
    for (int32_t n = 0; n < 16; ++n) {
        for (uint32_t s : player_colour_info(n, 0).unitShades) {
            found = found || s == info.minimap;
        }
    }
    EXPECT_TRUE(found);
    // Measured from the minimap colour that was picked, not from the own colour it stands for.
    EXPECT_EQ(info.minimapLab[0], lab_of(info.minimap).l);
}

}  // namespace

// An install whose palette is one byte short counts as having none: every colour shows its fallback, and
// the front log says so once.
class ColourPickerShortPalette : public ColourPicker {
protected:
    void SetUp() override {
        ColourPicker::SetUp();
        fixture::ClassicInstall install = fixture::demo_install();
        int                     cut     = 0;
        // Goes through the four file lists by address, so the cut is made in this copy of the
        // install before it is written.
        for (auto* files : {&install.marrdat, &install.ashndat, &install.ridov, &install.loose}) {
            for (fixture::ArchiveFile& f : *files) {
                if (f.name == "Tileset\\badlands.wpe") {
                    // The missing byte is the fourth of the last entry, which carries no colour.
                    // All 256 colours are still there, so only the length can have the palette
                    // turned down.
                    f.data.resize(1023);
                    ++cut;
                }
            }
        }
        // Guards the test itself: if the fixture's file were renamed or present twice, the install
        // would not be the one meant here.
        ASSERT_EQ(cut, 1);
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, install, &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    test_support::TempFolder tmp_;
    std::string              install_ = tmp_ / "install";
    DemoInstallSession       session_;
};

TEST_F(ColourPickerShortPalette, EveryColourShowsItsFallback) {
    std::vector<uint8_t> palette;
    ASSERT_TRUE(kovel_file_read_whole("tileset\\badlands.wpe", &palette));
    // The file is found and can be read, so the fallbacks below come from its size and not from a
    // failed lookup.
    ASSERT_EQ(palette.size(), 1023u);
    for (int32_t n = 0; n < kNumberedPlayerColours; ++n) {
        // 0 marks the colours 1 to 9, which are passed over here; the test without a palette has
        // their values.
        const uint32_t want = n == 0 ? 0xF40404u : n == 10 ? 0xECC4B0u : n > 10 ? 0x808080u : 0;
        if (want != 0) {
            // The last shade of the ramp. A ramp taken from the palette would be darker or lighter
            // there than at its head, while a fallback is the same throughout.
            EXPECT_EQ(player_colour_info(n, 0).unitShades[7], want) << n;
            EXPECT_EQ(player_colour_info(n, 0).minimap, want) << n;
        }
    }
    load_picker_colour_table();
    int told = 0;
    for (const std::string& line : log_lines) {
        told += line.find("badlands.wpe") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
}
