// The map areas that scripts mark with vq.area: each refusal's message, the values a table leaves out or
// gives out of range, a removal fading over its 500 ms on a fake clock, the 32 areas that fit, the geometry
// against values worked out by hand, the fade curves, and a unit crossing a ripple area's edge (a fake clock
// and unit list) rippling along it and warming it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/game/script_api.h"
#include "engine/game/script_areas.h"
#include "engine/shell/mod_read.h"
#include "port/base/port_rules.h"
#include "port/data/port_marks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_calls.h"
#include "port/game/port_minimap.h"
#include "tests/support/script_table.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

using namespace Luau;

namespace {

using test_support::ScriptTable;

// Most tests run a one-function script through `call`, compare the log it leaves, then read the
// resulting areas straight from `map_areas()`. The geometry, fade and pulse tests skip the script
// and hand areas they built themselves to the functions under test. Time comes from `fake_now`,
// which the fixture installs as the areas' clock, or is passed as an argument, so no test waits.
// The area list, the clock, the script API and the mod tables are shared by the whole process,
// which is why the fixture sets them up and undoes them around each test.
uint64_t fake_now = 0;
uint64_t fake_clock() {
    return fake_now;
}

// An error line without its place and its hook.
std::string bare(std::string line) {
    line = line.substr(line.find(": ") + 2);
    if (line.rfind("scripts/", 0) == 0) {
        line = line.substr(line.find(": ") + 2);
    }
    const std::string hook = " (test, run)";
    // The hook is cut only from the very end, so the same words inside a message stay.
    if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0) {
        line.resize(line.size() - hook.size());
    }
    return line;
}

struct ScriptAreas : ::testing::Test {
    unit_scene::Scene scene;
    // The API has to be installed before `call` loads a script that uses vq.area. The clock starts
    // at 1000 and not 0, so a made time of 1000 shows that the clock was read.
    void              SetUp() override {
        install_script_api();
        scene.start();
        areas_clear();
        fake_now = 1000;
        set_areas_clock(fake_clock);
    }
    // `reset_mod_tables` drops the looks that one test reads from a types.json. Left in place,
    // they would change the "names none of its own" message that the faulty tables expect, and the
    // outcome would hang on the order of the tests.
    void TearDown() override {
        areas_clear();
        set_areas_clock(nullptr);
        set_script_api_table({}, nullptr);
        reset_mod_tables();
    }
    // call: the lines one hook call of `body` leaves in the log, each bare, joined by " | ".
    static std::string call(const std::string& body) {
        ScriptTable table;
        table.file("t.lua", "function run(e)\n" + body + "\nend\n");
        table.load(unit_table.capacity);
        scripts_call_hook("run", "test", {});
        std::string out;
        for (const std::string& line : ScriptTable::lines()) {
            out += (out.empty() ? "" : " | ") + bare(line);
        }
        return out;
    }
    // Gives a pointer into the list itself, or null for an unknown id. An erase moves the areas
    // behind it up, so look an area up again after a change to the list instead of keeping the
    // pointer.
    static const PortArea* area(const std::string& id) {
        for (const PortArea& a : map_areas()) {
            if (a.id == id) {
                return &a;
            }
        }
        return nullptr;
    }
};

TEST_F(ScriptAreas, FaultyTablesRaiseTheirMessageAndChangeNothing) {
    struct Case {
        const char* body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"(vq.area("a", {size = 3}))", "vq.area: there is no field \"size\""},
        {R"(vq.area("a", {shape = "square"}))",
         "vq.area: there is no shape named \"square\": \"circle\", \"ring\", \"rect\", \"polygon\" or "
         "\"line\""},
        {R"(vq.area("a", {layer = "top"}))",
         "vq.area: there is no layer named \"top\": \"ground\" or \"over\""},
        {R"(vq.area("a", {look = "zone"}))",
         "vq.area: there is no look named \"zone\": the mod's types.json names none of its own"},
        {R"(vq.area("a", {color = "red"}))",
         "vq.area: there is no colour \"red\": a player's number, or \"#rrggbb\""},
        {R"(vq.area("a", {players = "all"}))",
         "vq.area: players is a player's number or a list of them, not \"all\" (\"me\", \"allies\" and "
         "\"all\" are "
         "the fade's players, whose units light the mark)"},
        {R"(vq.area("a", {outside = "glow"}))",
         "vq.area: nothing is drawn outside in the way \"glow\": \"tint\", \"ring\", \"tether\" or \"none\""},
        {R"(vq.area("a", {outside = {width = 2}}))", "vq.area's outside: there is no field \"width\""},
        {R"(vq.area("a", {minimap = {size = 2}}))", "vq.area's minimap: there is no field \"size\""},
        {R"(vq.area("a", {minimap = {color = "blue"}}))",
         "vq.area's minimap colour is a player's number or \"#rrggbb\", not \"blue\""},
        {R"(vq.area("a", {crossing = "bounce"}))",
         "vq.area: nothing answers a crossing in the way \"bounce\": \"ripple\", \"flash\", \"stamp\", "
         "\"arc\" or "
         "\"none\""},
        {R"(vq.area("a", {fade = {far = 1}}))", "vq.area's fade: there is no field \"far\""},
        {R"(vq.area("a", {fade = {curve = "round"}}))",
         "vq.area: there is no curve named \"round\": \"smooth\", \"even\" or \"sharp\""},
        {R"(vq.area("a", {fade = {players = "list"}}))",
         "vq.area: there are no players named \"list\": \"me\", \"allies\", \"all\", or a list of player "
         "numbers"},
    };
    // The list is cleared before each case, so an area found afterwards can only come from the
    // refused call. This shows that a table is checked to its end before an area is put in the
    // list.
    for (const Case& c : cases) {
        areas_clear();
        EXPECT_EQ(call(c.body), c.error) << c.body;
        EXPECT_TRUE(map_areas().empty()) << c.body;
    }
    // An id that is no text nor number, and a second argument that is no table, are type errors.
    for (const char* body : {R"(vq.area(nil, {}))", R"(vq.area({}, {}))", R"(vq.area("a", 5))"}) {
        areas_clear();
        // Asks only that something was logged, not for its wording.
        EXPECT_NE(call(body), "") << body;
        EXPECT_TRUE(map_areas().empty()) << body;
    }
}

TEST_F(ScriptAreas, TablesAreReadWithDefaultsAndRanges) {
    // The names are given in mixed case ("RECT", "Ripple", "TINT") to show that case does not
    // matter, and one colour comes without its "#". The sizes go past both ends of their range: -5
    // becomes 0, while 2000000 and 3e6 become `kAreaSizeMost`.
    ASSERT_EQ(call(R"(
        vq.area("a", {})
        vq.area("r", {shape = "RECT", w = 64, h = 32})
        vq.area("small", {radius = -5})
        vq.area("big", {radius = 2000000, w = 3e6})
        vq.area("p", {shape = "polygon", points = {0, 0, 64, 0, 64}})
        vq.area("c", {color = 3, colour = "#ff0000"})
        vq.area("h", {colour = "00ff80", players = {1, 2}, fill = 7, fade = true, crossing = "Ripple"})
        vq.area(5, {minimap = {color = "#102030", on = false}, outside = {style = "TINT", band = 40}})
    )"),
              "");
    const PortArea* a = area("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shape, kAreaCircle);
    EXPECT_EQ(a->radius, 0);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(area_colour(*a), 0xFFFFFFu);
    EXPECT_EQ(a->made, 1000u);
    EXPECT_TRUE(area_edge_segments(*a, 1).empty()) << "a circle of radius 0 has no edge";
    EXPECT_EQ(area("r")->shape, kAreaRect);
    EXPECT_EQ(area("small")->radius, 0);
    EXPECT_EQ(area("big")->radius, kAreaSizeMost);
    EXPECT_EQ(area("big")->w, kAreaSizeMost);
    EXPECT_EQ(area("p")->points.size(), 2u) << "the odd number is dropped";
    // The point (32, 0) lies right on the line between the two corners, where a measured distance
    // would be 0. The fixed 1 means that no unit can be inside such a polygon or cross its edge.
    EXPECT_EQ(area_signed_distance(*area("p"), 32, 0), 1) << "two corners count as outside everywhere";
    EXPECT_EQ(area("c")->colour_player, 3) << "\"color\" is read before \"colour\"";
    EXPECT_EQ(area_colour(*area("c")), 0x88409Cu);
    const PortArea* h = area("h");
    EXPECT_EQ(h->colour, 0x00FF80u);
    // -1 marks a colour given as RGB; a player's number there would decide the colour instead.
    EXPECT_EQ(h->colour_player, -1);
    EXPECT_TRUE(h->players.test(1) && h->players.test(2) && !h->players.test(0));
    EXPECT_EQ(h->fill, 1);
    EXPECT_TRUE(h->fade_on);
    // `fade = true` names no distance, so the default of 192 is used.
    EXPECT_EQ(h->near, 192);
    EXPECT_EQ(h->crossing, kMarkCrossingRipple);
    const PortArea* n = area("5");
    ASSERT_NE(n, nullptr) << "a number id is taken as its text";
    // The minimap's colour is kept although the mark is switched off there; the two are read
    // independently.
    EXPECT_FALSE(n->look.minimap.on);
    EXPECT_TRUE(n->look.minimap.colour_given);
    EXPECT_EQ(n->look.outside.style, kMarkOutsideTint);
    EXPECT_EQ(n->look.outside.band, 40);
}

TEST_F(ScriptAreas, ALookIsCopiedAndTheScriptsValuesGoOverIt) {
    // The look sets the dash to 8 and the script sets it to 2, so the 2 read back shows which of
    // them wins; the fields that the script leaves out keep the look's values. The empty minimap
    // table is enough to turn the minimap mark on.
    std::string text = R"({"marks": {"zone": {"fill": 0.4, "dash": 8, "curve": "sharp", "crossing": "flash",
                        "minimap": {}}}})";
    test_support::TempFolder folder;
    ASSERT_TRUE(read_mod_types("m", folder / "", &text, nullptr, nullptr)) << mod_error_text();
    ASSERT_EQ(call(R"(vq.area("a", {look = "zone", dash = 2}))"), "");
    const PortArea* a = area("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fill, 0.4);
    EXPECT_EQ(a->dash, 2);
    EXPECT_EQ(a->curve, kMarkCurveSharp);
    EXPECT_EQ(a->crossing, kMarkCrossingFlash);
    EXPECT_TRUE(a->look.minimap.on);
    EXPECT_EQ(call(R"(vq.area("b", {look = "field"}))"),
              "vq.area: there is no look named \"field\": the mod's types.json names zone");
}

TEST_F(ScriptAreas, ARemovalFadesOverHalfASecondAndAnUpdateCancelsIt) {
    ASSERT_EQ(call(R"(vq.area("a", {radius = 10}) vq.area("b", {radius = 10}))"), "");
    fake_now = 2000;
    // Without a second argument vq.area removes the area, and an unknown id is passed over without
    // an error. The area stays in the list while it fades, so the size is still 2.
    ASSERT_EQ(call(R"(vq.area("a") vq.area("unknown"))"), "");
    EXPECT_EQ(area("a")->removing_since, 2000u);
    EXPECT_EQ(map_areas().size(), 2u);
    struct Case {
        uint64_t at;
        double   factor;
    };
    // The factor falls evenly from the removal at 2000: at 2100 it is 1 - 100 / 500 = 0.8, and at
    // 2499 it is 1 / 500 = 0.002. It reaches 0 at 2500, the same moment from which
    // `areas_erase_removed` takes the area out.
    for (const Case& c : std::vector<Case>{{2000, 1}, {2100, 0.8}, {2400, 0.2}, {2499, 0.002}, {2500, 0}}) {
        EXPECT_NEAR(area_removal_factor(*area("a"), c.at), c.factor, 1e-9) << c.at;
    }
    EXPECT_EQ(area_removal_factor(*area("b"), 2400), 1);
    areas_erase_removed(2499);
    EXPECT_NE(area("a"), nullptr);
    areas_erase_removed(2500);
    EXPECT_EQ(area("a"), nullptr);
    EXPECT_EQ(map_areas().front().id, "b") << "the areas behind move up";

    fake_now = 3000;
    ASSERT_EQ(call(R"(vq.area("b") vq.area("b", {radius = 20}))"), "");
    EXPECT_EQ(area("b")->removing_since, 0u);
    EXPECT_EQ(area("b")->made, 1000u) << "an update keeps the made time";
    EXPECT_EQ(area("b")->radius, 20);
    areas_remove("b");
    fake_now = 0;
    areas_put(*area("b"));
    areas_remove("b");
    // 0 in `removing_since` means that the area is not being removed, so a removal at clock 0 has
    // to be stored as 1.
    EXPECT_EQ(area("b")->removing_since, 1u) << "a removal at clock 0 still counts as one";
}

TEST_F(ScriptAreas, TheThirtyThirdAreaIsDroppedSilently) {
    // a7 is updated once the list is already full. The limit holds for new ids only: a7 takes its
    // new radius and keeps its place at index 6.
    ASSERT_EQ(call(R"(for i = 1, 33 do vq.area("a" .. i, {radius = i}) end
                      vq.area("a7", {radius = 70}))"),
              "");
    EXPECT_EQ(map_areas().size(), kMostAreas);
    EXPECT_EQ(area("a33"), nullptr);
    EXPECT_EQ(area("a7")->radius, 70);
    EXPECT_EQ(map_areas()[6].id, "a7");
}

TEST_F(ScriptAreas, SignedDistancesOfTheFiveShapes) {
    PortArea circle;
    circle.x = 100, circle.y = 100, circle.radius = 50;
    PortArea ring = circle;
    ring.shape    = kAreaRing;
    PortArea rect;
    // x and y are the rectangle's top left corner, not its centre: (50, 20) is 20 from the top
    // side and so gives -20. Past a corner the distance is the straight one: (103, 54) is 3 and 4
    // away, which makes 5.
    rect.shape = kAreaRect, rect.x = 0, rect.y = 0, rect.w = 100, rect.h = 50;
    PortArea poly;
    poly.shape  = kAreaPolygon;
    poly.points = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // A line has no inside, so the sign tells its two sides apart: y = 10 gives 10 and y = -20
    // gives -20. A line of no length has no sides and gives a fixed 1, as a polygon of two corners
    // does.
    PortArea line;
    line.shape = kAreaLine, line.x = 0, line.y = 0, line.x2 = 100, line.y2 = 0;
    PortArea dot_line = line;
    dot_line.x2       = 0;
    struct Case {
        const char*     name;
        const PortArea* area;
        double          px, py, distance;
    };
    const std::vector<Case> cases = {
        {"circle centre", &circle, 100, 100, -50}, {"circle outside", &circle, 100, 180, 30},
        {"circle on edge", &circle, 150, 100, 0},  {"ring inside", &ring, 120, 100, -30},
        {"rect inside", &rect, 50, 20, -20},       {"rect right", &rect, 110, 25, 10},
        {"rect corner", &rect, 103, 54, 5},        {"polygon inside", &poly, 50, 30, -30},
        {"polygon outside", &poly, 50, 130, 30},   {"polygon corner", &poly, 103, 104, 5},
        {"line left side", &line, 50, 10, 10},     {"line other side", &line, 50, -20, -20},
        {"line of no length", &dot_line, 5, 5, 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(area_signed_distance(*c.area, c.px, c.py), c.distance, 1e-9) << c.name;
    }
}

TEST_F(ScriptAreas, EdgeSegmentsAreAboutSixScreenPixels) {
    struct Case {
        const char* name;
        PortArea    area;
        double      zoom;
        size_t      count;
        double      length;
    };
    PortArea small;
    small.radius = 5;
    PortArea mid;
    mid.radius = 60;  // 2 pi 60 / 6 = 62.8
    PortArea huge;
    huge.radius = 1000;
    PortArea rect;
    rect.shape = kAreaRect, rect.w = 60, rect.h = 30;
    PortArea line;
    line.shape = kAreaLine, line.x2 = 3, line.y2 = 4;
    PortArea flat_rect            = rect;
    flat_rect.h                   = 0;
    // The count is the edge's length times the zoom, divided by 6 and rounded down. A circle is
    // held between 12 and 256 segments: radius 5 would get 5 and takes 12, while radius 1000 at
    // zoom 4 would get 4188. A side that has a length gets at least one segment. The summed length
    // is in map pixels and does not grow with the zoom.
    const std::vector<Case> cases = {
        {"small circle takes 12", small, 1, 12, 2 * M_PI * 5},
        {"circle at zoom 1", mid, 1, 62, 2 * M_PI * 60},
        {"circle at zoom 4", mid, 4, 251, 2 * M_PI * 60},
        {"huge circle takes 256", huge, 4, 256, 2 * M_PI * 1000},
        {"rect sides at zoom 1", rect, 1, 10 + 5 + 10 + 5, 180},
        {"rect sides at zoom 4", rect, 4, 40 + 20 + 40 + 20, 180},
        {"short line is one segment", line, 1, 1, 5},
        {"rect of no height", flat_rect, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<AreaSegment> segments = area_edge_segments(c.area, c.zoom);
        EXPECT_EQ(segments.size(), c.count) << c.name;
        // Chords: a circle's segments run a little inside its arc.
        EXPECT_NEAR(area_edge_length(segments), c.length, 0.012 * c.length + 1e-9) << c.name;
    }
    // s runs on from side to side: the right side's first segment is past the top's 60 pixels.
    const std::vector<AreaSegment> sides = area_edge_segments(rect, 1);
    // `s` is taken at a segment's middle: the first 6 pixel segment gives 3, and the eleventh
    // gives 60 + 3. On a circle it follows the arc, not the chord, so the first value is half of 2
    // pi 60 / 62.
    EXPECT_NEAR(sides[0].s, 3, 1e-9);
    EXPECT_NEAR(sides[10].s, 63, 1e-9);
    const std::vector<AreaSegment> round = area_edge_segments(mid, 1);
    EXPECT_NEAR(round[0].s, M_PI / 62 * 60, 1e-9);
}

TEST_F(ScriptAreas, FadeCurvesAtTheirMarks) {
    struct Case {
        int32_t curve;
        double  t, value;
    };
    // The smooth curve is (3 - 2u)u² with u = 1 - t. The sharp curve stays at 1 up to t = 0.55 and
    // then falls as the square of what remains: at 0.775 half of the way is left, which gives
    // 0.25. A t below 0 counts as 0.
    const std::vector<Case> cases = {
        {kMarkCurveSmooth, 0, 1},     {kMarkCurveSmooth, 0.55, (3 - 2 * 0.45) * 0.45 * 0.45},
        {kMarkCurveSmooth, 1, 0},     {kMarkCurveEven, 0, 1},
        {kMarkCurveEven, 0.55, 0.45}, {kMarkCurveEven, 1, 0},
        {kMarkCurveSharp, 0, 1},      {kMarkCurveSharp, 0.54, 1},
        {kMarkCurveSharp, 0.55, 1},   {kMarkCurveSharp, 0.775, 0.25},
        {kMarkCurveSharp, 1, 0},      {kMarkCurveEven, -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(area_curve(c.curve, c.t), c.value, 1e-12) << c.curve << " at " << c.t;
    }
    PortArea area;
    area.curve                        = kMarkCurveEven;
    area.near                         = 100;
    const std::vector<AreaUnit> units = {{0, 50, 1, 0, true, true}, {0, 80, 2, 0, true, true}};
    // The units are 50 and 80 away with a near of 100, so they give 0.5 and 0.2. The larger one
    // counts, not their sum.
    EXPECT_NEAR(area_fade_factor(area, units, 0, 0), 0.5, 1e-12) << "the nearest unit lights it most";
    EXPECT_EQ(area_fade_factor(area, {}, 0, 0), 0);
    area.near = 0;
    EXPECT_EQ(area_fade_factor(area, units, 5000, 0), 1) << "near 0: any unit lights it whole";
}

TEST_F(ScriptAreas, PulseRunsOnTheWallClock) {
    PortArea area;
    area.made        = 1000;
    area.pulse       = 2;
    area.pulse_depth = 0.5;
    // The pulse dims by depth * (1 + sine) / 2, with its phase counted from `made` and a period of
    // 2 seconds. At the start that is 1 - 0.5 * 0.5 = 0.75, at the sine's top 1 - 0.5 = 0.5, and
    // three quarters through nothing is taken off.
    EXPECT_NEAR(area_pulse(area, 1000, 0), 0.75, 1e-12);
    EXPECT_NEAR(area_pulse(area, 1500, 0), 0.5, 1e-12) << "a quarter of the period: the sine's top";
    EXPECT_NEAR(area_pulse(area, 2500, 0), 1, 1e-12);
    area.pulse = 0;
    EXPECT_EQ(area_pulse(area, 1500, 0), 1);
}

TEST_F(ScriptAreas, AUnitWalkingOutOfARippleAreaRipplesAndWarmsTheEdge) {
    ASSERT_EQ(call(R"(vq.area("zone", {x = 0, y = 0, radius = 100, crossing = "ripple"})
                      vq.area("quiet", {x = 0, y = 0, radius = 100}))"),
              "");
    const int local = 0;
    // A crossing needs a side to compare with, so the first call only notes that unit 7 is inside.
    // The second finds it outside, having passed the edge at x = 100 on its way from 50 to 150.
    area_crossings({{50, 0, 7, local, true, true}}, local, 1000);
    EXPECT_TRUE(area("zone")->crossings.empty()) << "a first sight is no crossing";
    area_crossings({{150, 0, 7, local, true, true}}, local, 1100);
    const PortArea* zone = area("zone");
    ASSERT_EQ(zone->crossings.size(), 1u);
    // `c` refers into the area's own list, so it is used only before the next `area_crossings`,
    // which drops old crossings.
    const AreaCrossing& c = zone->crossings[0];
    EXPECT_TRUE(c.leaving);
    EXPECT_NEAR(c.x, 100, 0.5);
    EXPECT_NEAR(c.dx, 1, 1e-12);
    EXPECT_NEAR(std::fabs(c.cosine), 0, 0.3) << "out through the edge, across its tangent";
    EXPECT_TRUE(area("quiet")->crossings.empty());
    // An area without a crossing answer does not even record which side the units are on.
    EXPECT_TRUE(area("quiet")->sides.empty());

    const std::vector<AreaSegment> segments = area_edge_segments(*zone, 1);
    const double                   length   = area_edge_length(segments);
    double                         warm     = 0;
    EXPECT_GT(area_ripple(*zone, c.s, length, 1100, &warm), 0.9) << "the flash at the crossing";
    EXPECT_GT(warm, 0.9);
    const double away = area_ripple(*zone, c.s + length / 2, length, 1100, &warm);
    EXPECT_LT(away, 0.01) << "the far side does not ripple yet";
    // Half a second later the ring has run 192 pixels along the edge either way, and faded by its life.
    for (const double g : {192.0, -192.0}) {
        // 192 pixels in half a second is a speed of 384 pixels a second. The ring fades evenly
        // over a life of 1.6 seconds, so 1 - 0.5 / 1.6 = 0.6875 is left.
        EXPECT_NEAR(area_ripple(*zone, c.s + g, length, 1600, nullptr), 1 - 0.5 / 1.6, 0.02) << g;
    }
    EXPECT_LT(area_ripple(*zone, c.s + 60, length, 1600, nullptr), 0.1) << "behind the ring";
    EXPECT_EQ(area_ripple(*area("quiet"), c.s, length, 1100, nullptr), 0);

    area_crossings({{150, 0, 7, local, true, true}}, local, 3100);
    EXPECT_TRUE(area("zone")->crossings.empty()) << "crossings two seconds old are dropped";
    // A unit of another player does not light a "me" area, and no crossing is made for it.
    area_crossings({{50, 0, 9, 3, true, false}}, local, 3200);
    // Unit 9 makes the same walk that gave a crossing for unit 7, so only its owner can account
    // for the empty list.
    area_crossings({{150, 0, 9, 3, true, false}}, local, 3300);
    EXPECT_TRUE(area("zone")->crossings.empty());
}

TEST_F(ScriptAreas, TheMinimapListTakesTheLooksSquare) {
    game_running = true;
    ASSERT_EQ(call(R"(vq.area("a", {x = 10, y = 20, radius = 5, colour = 2, minimap = true})
                      vq.area("b", {shape = "rect", w = 4, h = 4, minimap = {color = "#010203", fill = 0.5}})
                      vq.area("hidden", {radius = 5}))"),
              "");
    std::vector<MinimapShape> list;
    EXPECT_EQ(areas_minimap_list(list), 2);
    EXPECT_EQ(list[0].kind, kShapeCircle);
    EXPECT_EQ(list[0].r, 5);
    EXPECT_EQ(list[0].colour, 2);
    EXPECT_EQ(list[1].kind, kShapeRectangle);
    // A player's colour is passed as its number, and an RGB value as -1 minus the value, so that
    // the two cannot be mixed up: 0x010203 is 66051 and becomes -66052, and even black is
    // negative, at -1.
    EXPECT_EQ(list[1].colour, -1 - 0x010203);
    EXPECT_EQ(list[1].fill_alpha, 0.5);
    // The areas are all still in the list here; the game flag alone brings the count to 0.
    game_running = false;
    EXPECT_EQ(areas_minimap_list(list), 0) << "nothing outside a game";
}

}  // namespace
