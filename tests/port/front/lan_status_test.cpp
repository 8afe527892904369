// The multiplayer screens' status texts over recorded room states: the people listed, each device's two
// lines, match clocks and durations, the icons as the draw list's items, the route chip, the latency text
// and the sparkline.
#include "port/front/port_front_lan_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_ui_gpu.h"
#include "tests/port/front/lan_seat_fake.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

// The tests share global state: lan_room holds the recorded room, which the status functions read,
// and lan_screen() holds the sparkline's samples. SetUp and TearDown bracket each test because of
// that; the first test even counts on an empty people list before it sets any state.
class LanStatusTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::start_lan_screen(); }
    void TearDown() override { test_support::put_away_lan_screen(); }
};

// The records are built to contradict each other on purpose. Matches 99, 42 and 50 are named by
// devices but are not in the match list, device 20 sits in match 7 without being in the room, and
// device 11's page is a number. A changed id or seat here shifts the expected rows of the status
// test.
constexpr const char* kRoom = R"({
  "devices":[
    {"id":1,"name":"Host","admin":true,"state":"joined"},
    {"id":2,"name":"Ann","state":"playing","match":7},
    {"id":3,"name":"Bo","state":"lobby","match":8,"ready":true},
    {"id":4,"name":"Cy","state":"lobby","match":99},
    {"id":5,"name":"Di","state":"playing","match":42},
    {"id":6,"name":"Ed","state":"playing","match":42,"route":"tab","page":"the floor"},
    {"id":7,"name":"Fy","state":"watching","match":7},
    {"id":8,"name":"Gu","state":"watching","match":50},
    {"id":9,"name":"Ha","state":"installing"},
    {"id":10,"name":"Io","state":"refused","why":"Wrong password"},
    {"id":11,"name":"Jo","state":"joined","route":"stream","page":7},
    {"id":12,"name":"Ki","state":"lobby","match":8,"admin":true},
    {"id":13,"name":"Lu","state":"playing","match":9},
    {"id":14,"name":"Mo","state":"playing","match":10}
  ],
  "matches":[
    {"id":7,"name":"Evening","state":"playing","mapName":"Two Rivers","frame":12991,"speedN":4,
     "seats":[{"owner":"player","dev":2,"name":"Ann"},{"owner":"player","dev":20,"name":"Ann"},
              {"owner":"computer"},{"owner":"open","name":"x"},{"owner":"closed"}]},
    {"id":8,"name":"Late","state":"lobby","mapName":"Ash Fields"},
    {"id":9,"name":"Solo","state":"playing","mapName":"Reef","frame":0,
     "seats":[{"owner":"player","dev":13,"name":"Lu"}]},
    {"id":10,"name":"Three","state":"playing","mapName":"Dunes","frame":600,"speedN":0,
     "seats":[{"owner":"player","dev":3,"name":"A"},{"owner":"player","dev":4,"name":"B"},
              {"owner":"player","dev":5,"name":"C"},{"owner":"player","name":"D"}]}
  ]})";

TEST_F(LanStatusTest, ThePeopleListLeavesOutOnlyAnAdminSittingInTheRoom) {
    // No state has been set yet, so a missing device list must give an empty result.
    EXPECT_TRUE(lan_room_people().empty());
    // Here "devices" is an object instead of an array, which must also read as nobody.
    lan_room.set_state(room_json(R"({"devices":{"id":1}})"));
    EXPECT_TRUE(lan_room_people().empty());
    lan_room.set_state(
        room_json(R"({"devices":[{"id":1,"admin":true,"state":"joined"},{"id":2,"state":"joined"},
                                   {"id":3,"admin":true,"state":"lobby"},{"id":4,"admin":true,"state":"playing"},
                                   {"id":5,"admin":"yes","state":"joined"}]})"));
    std::vector<int32_t> ids;
    for (const PortJson* device : lan_room_people()) {
        // The fallback of -1 would show up in the comparison if a listed record had no readable
        // id.
        ids.push_back(json_int32_or(json_member(*device, "id"), -1));
    }
    // Only id 1 drops out, being both admin and "joined". Ids 3 and 4 are admins in a lobby or a
    // match and stay, and id 5 stays because the string "yes" is not a true flag. The comparison
    // also fixes the order to that of the room's records.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 5}));
}

// The order of the cases matters: state and match are tried before the route. Device 6 has route
// "tab" but is "playing", and reaches the page text only because its match 42 is not in the list.
TEST_F(LanStatusTest, EachDeviceReadsTheFirstCaseThatFitsIt) {
    lan_room.set_state(room_json(kRoom));
    struct Case {
        int32_t     id;
        const char* main;
        const char* detail;
    };
    // For device 2, the seat with dev 2 is its own and is skipped by number, not by name, so the
    // other Ann on dev 20 still counts. The computer seat counts too, while the open seat, though
    // named, and the closed one do not. The clock comes from frame 12991 at speed 4, about 56 ms a
    // frame, or 727 whole seconds: 12:07.
    const Case cases[] = {
        // a seat of the device's own never counts against it; the rest fold pairwise
        {2, "Playing Evening", "Against Ann and a computer \u00B7 Two Rivers \u00B7 12:07"},
        {3, "In the lobby, Late", "Ash Fields \u00B7 ready"},
        {4, "In the lobby", "not ready"},
        {12, "In the lobby, Late", "Ash Fields \u00B7 the host"},
        // a playing device of a match the room does not list falls to the last rows
        {5, "In the room", "Not in a match"},
        {6, "On the host\u2019s page", "Looking at the floor \u00B7 not in a match"},
        {11, "On the host\u2019s page", "Looking at the room \u00B7 not in a match"},
        {7, "Watching Evening", ""},
        {8, "Watching a match", ""},
        {9, "Getting the game from the host", ""},
        {10, "Couldn\u2019t join", "Wrong password"},
        {1, "In the room", "Not in a match"},
        {13, "Playing Solo", "Reef \u00B7 0:00"},
        // a seat without "dev" is device 0, never this one; frame 600 at speed 0 is 100.2 s
        {14, "Playing Three", "Against A and B and C and D \u00B7 Dunes \u00B7 1:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The lookup goes through the state set in lan_room, and the returned record is
        // dereferenced below, so a missing id has to end the test here.
        const PortJson* device = lan_find_device(c.id);
        ASSERT_NE(device, nullptr);
        std::string main;
        // Starting with text in the string proves that the rows with an empty detail get it
        // cleared, not just left untouched.
        std::string detail = "left over";
        lan_device_status_text(*device, main, detail);
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(detail, c.detail);
    }
}

TEST_F(LanStatusTest, MembersOfTheWrongKindReadAsTheirFallbacks) {
    lan_room.set_state(
        room_json(R"({"devices":[{"id":"1","state":3,"match":"7","ready":"yes","kind":6,"rtt":"30"}],
                                   "matches":{"id":7}})"));
    // This record is handed over directly, since the lookup by number cannot find a device whose
    // id is the string "1". Its match "7", ready "yes" and rtt "30" are strings as well, so none
    // of them may be converted to a number or a flag.
    const PortJson device = room_json(R"({"id":"1","state":"lobby","match":"7","ready":"yes","rtt":"30"})");
    std::string    main, detail;
    lan_device_status_text(device, main, detail);
    EXPECT_EQ(main, "In the lobby");
    EXPECT_EQ(detail, "not ready");
    EXPECT_EQ(lan_latency_look(device).text, "<1 ms");
    EXPECT_EQ(lan_device_icon_kind(device), 0);
    EXPECT_EQ(lan_route_label(device), "Installed");
    EXPECT_EQ(lan_find_device(1), nullptr);
    // A frame given as a string counts as frame 0, so the match time is 0 whatever the speed
    // member holds.
    const PortJson odd = room_json(R"({"frame":"600","speedN":"0","seats":{"owner":"player"}})");
    EXPECT_EQ(lan_match_seconds(odd), 0);
}

TEST_F(LanStatusTest, ClocksDurationsAndMatchTimes) {
    // Clocks cut off the fraction (59.9 gives 0:59), hold negative times at 0:00 and never turn
    // minutes into hours, so 4500 s reads 75:00.
    const std::pair<double, const char*> clocks[] = {{0, "0:00"},     {-3, "0:00"},    {59.9, "0:59"},
                                                     {3600, "60:00"}, {4500, "75:00"}, {727.5, "12:07"}};
    for (const auto& [seconds, text] : clocks) {
        EXPECT_EQ(lan_format_clock(seconds), text) << seconds;
    }
    // Under an hour the minutes are rounded to the nearest: 89 s is still one minute, 90 s is two,
    // 149 s is two and 150 s is three. That is how 3599 s becomes "60 min". From 3600 s on, the
    // minutes are cut off instead, so 7199 s is 1 h 59 min and not 2 h 00.
    const std::pair<int64_t, const char*> durations[] = {
        {0, "a minute"},  {89, "a minute"},     {90, "2 min"},        {149, "2 min"},      {150, "3 min"},
        {3599, "60 min"}, {3600, "1 h 00 min"}, {3660, "1 h 01 min"}, {7199, "1 h 59 min"}};
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(lan_duration_text(seconds), text) << seconds;
    }
    // The time is the frame number times the speed's frame length: 600 frames at 167 ms make 100.2
    // s. A speed that is missing, negative or too large falls back to 42 ms, and 3.9 is cut to
    // speed 3, giving 67 ms. Without a frame the result is 0.
    const std::pair<const char*, double> matches[] = {
        {R"({"frame":600,"speedN":0})", 100.2}, {R"({"frame":1000,"speedN":9})", 42},
        {R"({"frame":1000,"speedN":-1})", 42},  {R"({"frame":1000})", 42},
        {R"({"frame":1000,"speedN":3.9})", 67}, {R"({"speedN":2})", 0},
        {R"({"frame":1000,"speedN":6.5})", 42},
    };
    for (const auto& [text, seconds] : matches) {
        EXPECT_DOUBLE_EQ(lan_match_seconds(room_json(text)), seconds) << text;
    }
}

TEST_F(LanStatusTest, IconNumbersRouteLabelsAndLatencyTexts) {
    // The admin flag beats the kind, so an admin's phone gets 6 and not 2. Unknown and missing
    // kinds share 0 with "windows".
    const std::pair<const char*, int32_t> icons[] = {
        {R"({"kind":"windows"})", 0},
        {R"({})", 0},
        {R"({"kind":"linux"})", 1},
        {R"({"kind":"mac"})", 1},
        {R"({"kind":"phone"})", 2},
        {R"({"kind":"tablet"})", 3},
        {R"({"kind":"arm"})", 4},
        {R"({"kind":"browser"})", 5},
        {R"({"kind":"phone","admin":true})", 6},
        {R"({"kind":"toaster"})", 0},
    };
    for (const auto& [text, number] : icons) {
        EXPECT_EQ(lan_device_icon_kind(room_json(text)), number) << text;
    }
    const std::pair<const char*, const char*> routes[] = {{R"({"route":"stream"})", "Streamed"},
                                                          {R"({"route":"tab"})", "Browser"},
                                                          {R"({"route":"install"})", "Installed"},
                                                          {R"({})", "Installed"}};
    for (const auto& [text, label] : routes) {
        EXPECT_EQ(lan_route_label(room_json(text)), label) << text;
    }
    EXPECT_EQ(lan_route_colour(room_json(R"({"route":"tab"})")).b, rgb_colour(0x66D5FE, 1).b);
    struct Latency {
        const char* device;
        const char* text;
        uint32_t    rgb;
    };
    // A refused device shows a dash when its rtt is zero, missing or not a number, but a real
    // reading still shows. The text is rounded while the limits are tested on the raw value: 0.6
    // stays "<1 ms", and 24.6 reads "25 ms" yet keeps the first colour, which an exact 25 loses.
    // At 60 the third colour applies.
    const Latency latencies[] = {
        {R"({"state":"refused","rtt":0})", "\u2014", 0x8DBFEA},
        {R"({"state":"refused"})", "\u2014", 0x8DBFEA},
        {R"({"state":"refused","rtt":"12"})", "\u2014", 0x8DBFEA},
        {R"({"state":"refused","rtt":30})", "30 ms", 0xFFD36B},
        {R"({"state":"joined"})", "<1 ms", 0x7BD88F},
        {R"({"state":"joined","rtt":0.6})", "<1 ms", 0x7BD88F},
        {R"({"state":"joined","rtt":24.6})", "25 ms", 0x7BD88F},
        {R"({"state":"joined","rtt":25})", "25 ms", 0xFFD36B},
        {R"({"state":"joined","rtt":60})", "60 ms", 0xFF8A65},
    };
    for (const Latency& l : latencies) {
        SCOPED_TRACE(l.device);
        const LanLatencyLook look = lan_latency_look(room_json(l.device));
        const PortColour     want = rgb_colour(l.rgb, 1);
        EXPECT_EQ(look.text, l.text);
        EXPECT_FLOAT_EQ(look.colour.r, want.r);
        EXPECT_FLOAT_EQ(look.colour.g, want.g);
        EXPECT_FLOAT_EQ(look.colour.b, want.b);
    }
}

// The painter's items for one icon at size 24: outlines as (x, y, w, h), lines as their centre and length.
struct IconItems {
    // Each entry carries a fifth value after the rectangle, the corner radius, and x and y are
    // relative to the icon's own corner.
    std::vector<std::vector<float>> outlines;
    std::vector<std::vector<float>> lines;
    int32_t                         filled_squares = 0;
};
// The icon number travels to the painter in the paint's value field. Beginning a new draw list
// first means that the items read back belong to this icon alone.
IconItems paint_icon(int32_t number) {
    ui_draw_begin(1920, 1080);
    PortUiPaint paint;
    paint.style.border = rgb_colour(0xCCE7FF, 1);
    paint.value        = static_cast<float>(number);
    lan_paint_device_icon(100, 200, 24, 24, paint);
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    IconItems           out;
    for (int32_t i = 0; i < count; ++i) {
        const PortDrawItem& item = items[i];
        // Taking off the painting position (100, 200) leaves coordinates on the icon's 24 by 24
        // grid, as the expected tables give them.
        const float x = item.rect[0] - 100, y = item.rect[1] - 200, w = item.rect[2], h = item.rect[3];
        if (item.shape[2] == kUiBorder) {
            EXPECT_FLOAT_EQ(item.shape[1], 1.6f);
            out.outlines.push_back({x, y, w, h, item.shape[0]});
        } else if (w == 1.4f && h == 1.4f) {
            // The size test is exact, so a square even slightly off 1.4 would be taken for a line
            // and fail the thickness check there.
            ++out.filled_squares;
        } else {
            // a line is a rectangle of the stroke's thickness about its midpoint
            EXPECT_FLOAT_EQ(std::min(w, h), 1.6f);
            // The longer side is the length whether the line lies flat or stands up: a rectangle
            // at (9, 19.2) of 6 by 1.6 becomes centre (12, 20), length 6. The slope is not
            // recorded.
            out.lines.push_back({x + w / 2, y + h / 2, std::max(w, h)});
        }
    }
    return out;
}

TEST_F(LanStatusTest, EachIconDrawsItsOutlinesAndLinesOnTheGrid) {
    struct Case {
        int32_t                         number;
        std::vector<std::vector<float>> outlines;  // x, y, w, h, radius
        size_t                          lines;
        std::vector<float>              first_line;  // centre x, centre y, length
        int32_t                         squares;
    };
    // Only the first line of each icon is measured and the rest are just counted, so the order in
    // which the painter adds its lines matters. Icon 5's first length, 5.656854, is that of a
    // diagonal across 4 by 4 grid units.
    const Case cases[] = {
        {0, {{3, 4, 18, 12, 1.5f}}, 2, {12, 20, 6}, 0},
        {1, {{5, 5, 14, 10, 1.2f}}, 3, {12, 18.5f, 19}, 0},
        {2, {{7, 2.5f, 10, 19, 2}}, 1, {12, 18.5f, 2}, 0},
        {3, {{4, 3, 16, 18, 2}}, 1, {12, 18, 2}, 0},
        {4, {{4, 4, 16, 16, 1.5f}, {9, 9, 6, 6, 0}}, 8, {9, 3, 2}, 0},
        {5, {{2.5f, 4, 19, 13, 1.2f}}, 2, {10, 19, 5.656854f}, 0},
        {6, {{6, 2.5f, 12, 19, 1.5f}}, 2, {12, 6.5f, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const IconItems items = paint_icon(c.number);
        // The counts are asserted before the loops, which index both lists by the expected size.
        ASSERT_EQ(items.outlines.size(), c.outlines.size());
        for (size_t i = 0; i < c.outlines.size(); ++i) {
            for (size_t k = 0; k < 5; ++k) {
                EXPECT_NEAR(items.outlines[i][k], c.outlines[i][k], 1e-4)
                    << "outline " << i << " value " << k;
            }
        }
        ASSERT_EQ(items.lines.size(), c.lines);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(items.lines[0][k], c.first_line[k], 1e-4) << "value " << k;
        }
        EXPECT_EQ(items.filled_squares, c.squares);
    }
    // A small icon keeps its strokes a pixel thick.
    ui_draw_begin(1920, 1080);
    PortUiPaint paint;
    paint.style.border = rgb_colour(0xCCE7FF, 1);
    lan_paint_device_icon(0, 0, 12, 12, paint);
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    ASSERT_GT(count, 0);
    // At 12 units the icon is half the grid's size, which would make the 1.6 stroke 0.8 thick; the
    // lower limit raises it to 1.
    EXPECT_FLOAT_EQ(items[0].shape[1], 1.0f);
}

TEST_F(LanStatusTest, ASparklineNeedsTwoSamplesAndAFullScaleToDrawItsLine) {
    lan_screen().frameSamples = {{5}, {0, 10, 20}, {1, 2}};
    struct Case {
        uint32_t index;
        float    full;
        int32_t  items;
    };
    // A sparkline with a valid index has one background item plus one segment between neighbouring
    // samples, so three samples give three items. A single sample, or a full scale of zero or
    // less, leaves just the background. An index past the three series draws nothing, the largest
    // uint32_t included.
    const Case cases[] = {{0, 10, 1}, {1, 0, 1}, {1, 20, 3}, {2, -1, 1}, {3, 10, 0}, {0xFFFFFFFFu, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ui_draw_begin(1920, 1080);
        PortUiPaint paint;
        paint.style.border = rgb_colour(0x7BD88F, 1);
        paint.value        = c.full;
        // The flags field carries the index of the sample series, and the value field above it the
        // full scale.
        paint.flags        = c.index;
        lan_paint_sparkline(0, 0, 100, 40, paint);
        int32_t             count = 0;
        const PortDrawItem* items = draw_items(&count);
        ASSERT_EQ(count, c.items);
        if (count > 0) {
            EXPECT_FLOAT_EQ(items[0].color[3], 0.08f);
        }
        if (count == 3) {
            // 0, 10, 20 over a full scale of 20: from the bottom left corner up to the top right one
            EXPECT_NEAR(items[1].rect[0] + items[1].rect[2] / 2, 25, 0.5);
            // The samples sit at x 0, 50 and 100 and at y 40, 20 and 0, so the first segment is
            // centred on x 25 and the second on y 10.
            EXPECT_NEAR(items[2].rect[1] + items[2].rect[3] / 2, 10, 0.5);
        }
    }
}

// The line keeps its scaled width where that is a pixel or more, and a pixel in a window small enough to
// make it thinner (848 x 480, the shown walks' window: 1.5 scaled is 0.6 of a pixel there).
TEST_F(LanStatusTest, ASparklinesLineIsAPixelThickAtLeast) {
    lan_screen().frameSamples = {{10, 10, 30}};
    struct Case {
        int   w, h;
        float thickness;
    };
    // The thickness follows the window's height: 1.35 at 1080 doubles to 2.7 at 2160. At 480 it
    // would be 0.6 and at 360 it would be 0.45, and both are raised to 1.
    const Case cases[] = {{1920, 1080, 1.35f}, {3840, 2160, 2.7f}, {848, 480, 1.0f}, {640, 360, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        ui_draw_begin(c.w, c.h);
        PortUiPaint paint;
        paint.style.border = rgb_colour(0x66D5FE, 1);
        paint.value        = 60;
        paint.flags        = 0;
        lan_paint_sparkline(0, 0, 40, 10, paint);
        int32_t             count = 0;
        const PortDrawItem* items = draw_items(&count);
        ASSERT_EQ(count, 3);
        // Item 0 is the background, so the segments start at 1. The first is flat and the second
        // rises from 10 to 30, and both must have the same thickness as their rectangle's height.
        for (int32_t i = 1; i < count; ++i) {
            EXPECT_NEAR(items[i].rect[3], c.thickness, 1e-4) << "segment " << i;
        }
    }
}

}  // namespace
