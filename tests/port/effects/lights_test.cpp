/*
 * Checks a table that gives sprite images a coloured light, from its loading to the records handed
 * over for a frame. A fixture gives each test an empty state and a data folder; the table then
 * comes from lights.json there or from the built-in rows, and an index leads from an image number
 * to its row. Sprite events between a begin and an end collect the drawn spots, and the records
 * are filled from those spots afterwards. Control commands edit, list and save the same shared
 * table, so a load has to come before them. Program state and view position are globals that
 * decide whether and where the lights appear.
 */
#include "port/effects/port_lights.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/shell/engine_main.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/video/cacheblit.h"
#include "port/base/port_json.h"
#include "port/svc/svc_control.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/text_file.h"

namespace {

using test_support::read_text;

// Replaces the file whole. The stream closes when the function returns, so the text can be read
// back at once, and binary mode keeps each newline a single byte.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failed parse
// the test therefore goes on with whatever the value holds.
PortJson parse(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// Each test starts with no table loaded, a data folder of its own, the menus' state and the view at the
// map's corner, and leaves the same.
class Lights : public ::testing::Test {
protected:
    // The kept_ members were filled when the fixture was constructed, which comes before this
    // call, so the zeros written here do not reach them.
    void SetUp() override {
        unload_lights();
        program_state     = 0;
        screen_position_x = 0;
        screen_position_y = 0;
    }
    void TearDown() override {
        unload_lights();
        program_state     = kept_state_;
        screen_position_x = kept_x_;
        screen_position_y = kept_y_;
    }
    void             write_lights(const std::string& text) { write_text(data_ / "lights.json", text); }
    // The index holds a row number, or a negative one for an image without a light. The image is
    // not checked here and must lie inside the index. The pointer leads into the table's vector,
    // so adding, removing or unloading lights can leave it dangling.
    const PortLight* light_of(int image) {
        const int16_t at = port_light_table().index[image];
        return at < 0 ? nullptr : &port_light_table().lights[static_cast<size_t>(at)];
    }
    // One frame's sprite drawing that shows the given images at the given map positions, told as the
    // sprites tell it: the lights hear it on the drawing's events.
    struct Drawn {
        int     image;
        int32_t x, y;
    };
    // The order carries meaning: the spots belong to the frame between the two stages, and the
    // view origin used for them is the one at the ending stage. Raising the images alone would
    // skip both steps.
    void draw_frame(std::initializer_list<Drawn> images) {
        sprite_draw_pass.raise({SpriteDrawPass::Stage::begins});
        for (const Drawn& d : images) {
            image_shown.raise({d.image, d.x, d.y});
        }
        sprite_draw_pass.raise({SpriteDrawPass::Stage::ends});
    }

    test_support::TestDataFolder data_;
    // Initialised in the declaration, hence taken before SetUp sets the globals to zero. TearDown
    // writes them back so that other tests in the process find what they had.
    const int16_t                kept_state_ = program_state;
    const uint32_t               kept_x_     = screen_position_x;
    const uint32_t               kept_y_     = screen_position_y;
};

TEST_F(Lights, TheBuiltInTableWithoutAFile) {
    load_lights();
    const PortLightTable& table = port_light_table();
    // ASSERT, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(table.lights.size(), static_cast<size_t>(kBuiltInLightCount));
    EXPECT_EQ(table.source, "built in");
    EXPECT_EQ(table.lights.front().image, 213);
    // The rows are not sorted by image: 977 has a light too, yet 942 is the last. Finding a light
    // therefore goes through the index and not through a search by order.
    EXPECT_EQ(table.lights.back().image, 942);
    // Rows of several images give each image its value, in order.
    struct Row {
        int   image;
        float radius, intensity, flicker;
        float red, green, blue;
    };
    // Colours are written as their byte over 255, the same scale the colour text uses; 0xa0 is
    // 160, which gives about 0.627.
    const Row rows[] = {
        {215, 128, 1.6f, 0.25f, 1.0f, 0xa0 / 255.0f, 0x40 / 255.0f},
        {318, 220, 2.0f, 0.15f, 1.0f, 0xf0 / 255.0f, 0xc8 / 255.0f},
        {120, 20, 0.8f, 0.1f, 0x7f / 255.0f, 0xb0 / 255.0f, 1.0f},
        {220, 28, 0.8f, 0.1f, 1.0f, 0xb0 / 255.0f, 0x70 / 255.0f},
        {977, 60, 1.2f, 0.1f, 1.0f, 1.0f, 1.0f},
        {493, 40, 1.0f, 0.45f, 1.0f, 0x7a / 255.0f, 0x28 / 255.0f},
    };
    for (const Row& row : rows) {
        const PortLight* light = light_of(row.image);
        // Stops the test on a missing light, because the next lines read through the pointer.
        ASSERT_NE(light, nullptr) << row.image;
        EXPECT_FLOAT_EQ(light->radius, row.radius) << row.image;
        EXPECT_FLOAT_EQ(light->intensity, row.intensity) << row.image;
        EXPECT_FLOAT_EQ(light->flicker, row.flicker) << row.image;
        EXPECT_FLOAT_EQ(light->red, row.red) << row.image;
        EXPECT_FLOAT_EQ(light->green, row.green) << row.image;
        EXPECT_FLOAT_EQ(light->blue, row.blue) << row.image;
    }
    int fires = 0;
    for (int image = 0; image < kLightImages; ++image) {
        // The comparison gives true or false, which adds 1 or 0. Exact equality is meant: a light
        // counts when its flicker is the very float 0.45f, as image 493 above has.
        fires += light_of(image) != nullptr && light_of(image)->flicker == 0.45f;
    }
    EXPECT_EQ(fires, 28) << "the building fires";
    EXPECT_EQ(light_of(458), nullptr);
    EXPECT_EQ(light_of(0), nullptr);
}

TEST_F(Lights, BuiltInNamesEndWithThePictureStemOnlyWhenTheInstallNamesIt) {
    // One entry per image, empty except for the two set below. The second call gets an empty list
    // instead, so the names must also come out when the list is shorter than the image numbers.
    std::vector<std::string> files(kLightImages);
    files[426]                         = "thingy\\ourdouble.grp";
    // A forward slash and a second dot: the folder ends at either kind of slash, and just the last
    // extension is cut, which leaves "small.blast".
    files[213]                         = "bullet/small.blast.grp";
    const std::vector<PortLight> named = builtin_lights(files);
    const std::vector<PortLight> bare  = builtin_lights({});
    // The loop indexes both lists with one counter, so unequal lengths must end the test here.
    ASSERT_EQ(named.size(), bare.size());
    for (size_t i = 0; i < named.size(); ++i) {
        EXPECT_FALSE(bare[i].name.empty());
        // No plain description contains a parenthesis, so one found in a name can only come from
        // the added picture stem.
        EXPECT_EQ(bare[i].name.find('('), std::string::npos) << bare[i].name;
        if (named[i].image == 426) {
            EXPECT_EQ(named[i].name, bare[i].name + " (ourdouble)");
        } else if (named[i].image == 213) {
            EXPECT_EQ(named[i].name, bare[i].name + " (small.blast)");
        } else {
            EXPECT_EQ(named[i].name, bare[i].name) << "an image without a file keeps its description";
        }
    }
    // Without a folder or an extension there is nothing to cut, and an empty path gives an empty
    // stem.
    EXPECT_EQ(light_picture_stem("unit\\thingy\\tbang.grp"), "tbang");
    EXPECT_EQ(light_picture_stem("plain"), "plain");
    EXPECT_EQ(light_picture_stem(""), "");
}

TEST_F(Lights, ColoursAreExactlySixHexDigitsAfterAHash) {
    struct Case {
        const char* text;
        bool        reads;
        // The defaults let the refused cases below leave the three channels out.
        float       red = 0, green = 0, blue = 0;
    };
    // Several refused texts have the right length of seven characters. "#-ffa04" and "#0xffaa"
    // would also pass a strtol-style reader, which takes a sign and a 0x prefix, so each of the
    // six characters has to be tested as a hex digit. Upper and lower case read alike.
    const Case cases[] = {
        {"#ffa040", true, 1.0f, 0xa0 / 255.0f, 0x40 / 255.0f},
        {"#FFA040", true, 1.0f, 0xa0 / 255.0f, 0x40 / 255.0f},
        {"#000000", true, 0, 0, 0},
        {"#fff", false},
        {"ffa040", false},
        {"#12zzzz", false},
        {"#ffa04", false},
        {"#ffa0400", false},
        {" #ffa04", false},
        {"#-ffa04", false},
        {"#0xffaa", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // No channel can be -1, so a value still at -1 after a refusal shows that the output was
        // not touched.
        float r = -1, g = -1, b = -1;
        EXPECT_EQ(parse_light_colour(c.text, &r, &g, &b), c.reads) << c.text;
        if (c.reads) {
            EXPECT_FLOAT_EQ(r, c.red) << c.text;
            EXPECT_FLOAT_EQ(g, c.green) << c.text;
            EXPECT_FLOAT_EQ(b, c.blue) << c.text;
        } else {
            EXPECT_EQ(r, -1) << c.text << ": a refused colour writes nothing";
        }
    }
}

TEST_F(Lights, AnEntryClampsItsNumbersAndRefusesABadColour) {
    struct Case {
        const char* entry;
        bool        reads;
        float       radius, intensity, flicker;
    };
    // The limits are 1 to 512 for the radius, 0 to 8 for the intensity and 0 to 1 for the flicker.
    // A member that is absent or of the wrong type keeps its default of 32, 1 or 0. In the first
    // refused entry the radius stays 32 although 100 was given: a bad colour stops the entry
    // before its numbers are stored.
    const Case cases[] = {
        {R"({"radius": 0.5})", true, 1, 1, 0},
        {R"({"radius": 1000})", true, 512, 1, 0},
        {R"({"radius": 100, "intensity": -2})", true, 100, 0, 0},
        {R"({"intensity": 9, "flicker": 3})", true, 32, 8, 1},
        {R"({"flicker": -0.5})", true, 32, 1, 0},
        {R"({"radius": "big", "intensity": true})", true, 32, 1, 0},
        {R"({"color": "#fff", "radius": 100})", false, 32, 1, 0},
        {R"({"color": "ffa040"})", false, 32, 1, 0},
        {R"({"color": "#12zzzz"})", false, 32, 1, 0},
    };
    for (const Case& c : cases) {
        // A new light for each case, so that the defaults of the type show and nothing is carried
        // over from the case before.
        PortLight   light;
        std::string error;
        EXPECT_EQ(read_light(parse(c.entry), light, error), c.reads) << c.entry;
        EXPECT_FLOAT_EQ(light.radius, c.radius) << c.entry;
        EXPECT_FLOAT_EQ(light.intensity, c.intensity) << c.entry;
        EXPECT_FLOAT_EQ(light.flicker, c.flicker) << c.entry;
        EXPECT_EQ(error, c.reads ? "" : "color is \"#rrggbb\"") << c.entry;
    }
}

TEST_F(Lights, TheFileReplacesTheWholeTableAndSkipsBadEntries) {
    // Of ten entries three stay: 213 and both for 426. Three fall to their colour, 999 and -1 to
    // the range, one has no image and one gives it as text. The fraction of 426.9 is cut off and
    // not rounded, which makes it 426.
    write_lights(R"({"lights": [
        {"image": 213, "radius": 0.5, "intensity": -2, "flicker": 3, "name": "ours"},
        {"image": 214, "color": "#fff"},
        {"image": 215, "color": "ffa040"},
        {"image": 216, "color": "#12zzzz"},
        {"image": 999},
        {"image": -1},
        {"name": "no image"},
        {"image": "300"},
        {"image": 426, "radius": 10},
        {"image": 426.9, "radius": 20, "color": "#00FF80"}
    ]})");
    load_lights();
    const PortLightTable& table = port_light_table();
    ASSERT_EQ(table.lights.size(), 3u);
    EXPECT_EQ(table.source, data_ / "lights.json");
    const PortLight* first = light_of(213);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "ours");
    EXPECT_FLOAT_EQ(first->radius, 1);
    EXPECT_FLOAT_EQ(first->intensity, 0);
    EXPECT_FLOAT_EQ(first->flicker, 1);
    // 318 is in the built-in table but not in the file, so its absence shows that the file
    // replaces the built-in rows and is not merged into them.
    for (int skipped : {214, 215, 216, 318}) {
        EXPECT_EQ(light_of(skipped), nullptr) << skipped;
    }
    // Both entries for 426 stay; the later one lights the image.
    EXPECT_EQ(table.lights[1].image, 426);
    EXPECT_EQ(table.lights[2].image, 426);
    // The index is filled in file order and the later entry overwrites the earlier one, so it
    // points at row 2 while row 1 stays in the list without lighting anything.
    EXPECT_EQ(table.index[426], 2);
    EXPECT_FLOAT_EQ(light_of(426)->radius, 20);
    EXPECT_FLOAT_EQ(light_of(426)->green, 1.0f);
    EXPECT_FLOAT_EQ(light_of(426)->blue, 128 / 255.0f);
    EXPECT_FLOAT_EQ(table.lights[1].red, 1.0f) << "an entry without a colour is white";
}

TEST_F(Lights, AnEmptyListLeavesNoLightAndABadFileTheBuiltInTable) {
    struct Case {
        const char* text;
        size_t      lights;
    };
    // An empty array is a valid table with no lights. An object in its place, text cut short, a
    // missing "lights" member and an empty file all count as unreadable and fall back to the
    // built-in rows.
    const Case cases[] = {
        {R"({"lights": []})", 0},
        {R"({"lights": {}})", kBuiltInLightCount},
        {R"({"lights": [)", kBuiltInLightCount},
        {R"({"other": []})", kBuiltInLightCount},
        {"", kBuiltInLightCount},
    };
    for (const Case& c : cases) {
        // Starting from no table keeps the count left by one case from passing for the result of
        // the next.
        unload_lights();
        write_lights(c.text);
        load_lights();
        EXPECT_EQ(port_light_table().lights.size(), c.lights) << c.text;
        // A count of zero occurs just for the file that was read, so it is enough to tell which
        // source to expect.
        EXPECT_EQ(port_light_table().source, c.lights == 0 ? data_ / "lights.json" : "built in") << c.text;
    }
}

// The log channel's file is emptied by the first line of a run, so each case runs in a process of its own.
TEST_F(Lights, TheLogSaysWhereTheTableCameFrom) {
    // The log must begin with first and contain second somewhere. The last case's first part stops
    // before the line's end, because there the parser's own message follows; for an object in
    // place of the array the JSON itself parsed, so nothing follows the colon.
    struct Case {
        const char* text;  // null: no file
        std::string first;
        std::string second;
    };
    const std::string path    = data_ / "lights.json";
    const Case        cases[] = {
               {nullptr, "lights: the table from built in\n", ""},
               {R"({"lights": [{"image": 5}]})", "lights: the table from " + path + "\n", ""},
               {R"({"lights": {}})", "lights: lights.json does not read, the built-in table is used: \n",
                "lights: the table from built in\n"},
               {R"({"lights": [)", "lights: lights.json does not read, the built-in table is used: ",
                "lights: the table from built in\n"},
    };
    for (const Case& c : cases) {
        // Clears the file of the case before, which matters for a case without a text. Removing a
        // file that does not exist is no error here.
        std::filesystem::remove(path);
        if (c.text != nullptr) {
            write_lights(c.text);
        }
        test_support::run_in_child([&] {
            load_lights();
            const std::string log = read_text(data_ / "vantrell_lights.log");
            // Searching backwards from position 0 can match at the very start only, so this is a
            // test for a prefix.
            EXPECT_EQ(log.rfind(c.first, 0), 0u) << log;
            // An empty string is found in any text, so this holds by itself for cases with no
            // second line.
            EXPECT_NE(log.find(c.second), std::string::npos) << log;
            if (c.text != nullptr && c.second.empty()) {
                EXPECT_EQ(log, c.first) << "one line";
            }
        });
    }
}

TEST_F(Lights, TheLightCommandChecksTheImageAndEditsOrAdds) {
    std::string reply;
    EXPECT_FALSE(run_control_command("light", parse(R"({"image": 999})"), reply)) << "registered on load";
    load_lights();
    const size_t before = port_light_table().lights.size();
    // Above the range, below it, left out, and given as text: all four get the same reply. With
    // 999 refused, 998 is the last image that can have a light.
    for (const char* bad :
         {R"({"image": 999})", R"({"image": -1})", R"({"radius": 3})", R"({"image": "426"})"}) {
        ASSERT_FALSE(run_control_command("light", parse(bad), reply)) << bad;
        EXPECT_EQ(reply, "light needs image, 0 to 998 (its place in images.dat)") << bad;
    }
    EXPECT_EQ(port_light_table().lights.size(), before);

    // The fraction is cut off here as it is in the file, so 426.9 edits the light of 426.
    ASSERT_TRUE(run_control_command("light", parse(R"({"image": 426.9, "radius": 33})"), reply)) << reply;
    EXPECT_FLOAT_EQ(light_of(426)->radius, 33);
    EXPECT_FLOAT_EQ(light_of(426)->intensity, 1.5f) << "members left out stay";
    EXPECT_EQ(port_light_table().lights.size(), before) << "edited in place";

    // The radius of 5 is valid by itself. It must not be stored, because the entry is refused as a
    // whole when its colour does not read.
    ASSERT_FALSE(
        run_control_command("light", parse(R"({"image": 426, "color": "#fff", "radius": 5})"), reply));
    EXPECT_EQ(reply, "color is \"#rrggbb\"");
    EXPECT_FLOAT_EQ(light_of(426)->radius, 33) << "a refused edit changes nothing";

    ASSERT_TRUE(run_control_command("light", parse(R"({"image": 700, "radius": 20})"), reply)) << reply;
    // Points into the table's vector, so the checks through it come before the next command adds
    // image 701, which may move the elements.
    const PortLight* added = light_of(700);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "image 700");
    EXPECT_FLOAT_EQ(added->radius, 20);
    EXPECT_FLOAT_EQ(added->intensity, 1);
    EXPECT_FLOAT_EQ(added->flicker, 0);
    // No channel goes above 1, so a sum of 3 means that all three are full: white.
    EXPECT_FLOAT_EQ(added->red + added->green + added->blue, 3);
    EXPECT_EQ(&port_light_table().lights.back(), added);

    ASSERT_TRUE(run_control_command("light", parse(R"({"image": 701})"), reply));
    // A light added by the command starts with a radius of 48, while an entry read into a plain
    // light starts from 32.
    EXPECT_FLOAT_EQ(light_of(701)->radius, 48) << "a new light's own radius";
}

TEST_F(Lights, RemovingALightMovesTheLaterOnesUpAndEmptiesTheDrawnList) {
    // In state 0 no records are given whatever was drawn, and the zero expected further down would
    // prove nothing about the removal.
    program_state = 3;
    load_lights();
    draw_frame({{213, 10, 10}, {942, 20, 20}});
    const size_t before = port_light_table().lights.size();
    std::string  error;
    ASSERT_TRUE(edit_light(parse(R"({"image": 213, "remove": true})"), error)) << error;
    EXPECT_EQ(port_light_table().lights.size(), before - 1);
    EXPECT_EQ(light_of(213), nullptr);
    // 213 was row 0 and 214 the row after it. Erasing a row shifts those behind it, so their index
    // entries have to follow or they would lead to the wrong light.
    EXPECT_EQ(port_light_table().index[214], 0);
    EXPECT_TRUE(port_light_table().drawn.empty());
    HdLight records[kMostFrameLights];
    EXPECT_EQ(fill_frame_lights(records, kMostFrameLights), 0);
    // Removing a light that is not there succeeds and leaves the table as it is.
    ASSERT_TRUE(edit_light(parse(R"({"image": 5, "remove": true})"), error)) << "no light to remove";
    EXPECT_EQ(port_light_table().lights.size(), before - 1);
}

TEST_F(Lights, TheFrameRecordsSitFromTheViewOriginWithTheirFlicker) {
    program_state = 3;
    write_lights(R"({"lights": [
        {"image": 10, "radius": 40, "intensity": 2, "color": "#ff8000"},
        {"image": 426, "radius": 96, "intensity": 1.5, "flicker": 0.25}
    ]})");
    load_lights();
    screen_position_x = 32;
    screen_position_y = 8;
    // 11 has no entry in the file, and 999 and 5000 lie outside the index. They are passed over,
    // so two of the five images leave a spot.
    draw_frame({{10, 100, 50}, {11, 0, 0}, {999, 1, 1}, {426, 40, 20}, {5000, 3, 3}});
    ASSERT_EQ(port_light_table().drawn.size(), 2u);
    screen_position_x = 640;  // the origin is the one at the end of the sprite drawing
    HdLight records[kMostFrameLights];
    // The time and the in-game flag are passed in here, which makes the flicker repeatable.
    // fill_frame_lights below takes no such arguments and follows program_state.
    ASSERT_EQ(fill_frame_lights_at(records, kMostFrameLights, 0.0, true), 2);
    // Map position minus view origin: 100 - 32 = 68 and 50 - 8 = 42.
    EXPECT_EQ(records[0].x, 68);
    EXPECT_EQ(records[0].y, 42);
    EXPECT_EQ(records[0].radius, 40);
    EXPECT_EQ(records[0].intensity, 2) << "a steady light keeps its intensity exactly";
    EXPECT_EQ(records[0].color[0], 1.0f);
    EXPECT_EQ(records[0].color[1], 128 / 255.0f);
    EXPECT_EQ(records[0].color[2], 0.0f);
    EXPECT_EQ(records[0].pad, 0.0f);
    EXPECT_EQ(records[1].x, 8);
    EXPECT_EQ(records[1].y, 12);
    // Cell (2, 1) of image 426 has the phase 661 / 1000 of the table's hash.
    EXPECT_NEAR(records[1].intensity, 1.5f * 0.884238f, 1e-5f);
    EXPECT_EQ(fill_frame_lights_at(records, 1, 0.0, true), 1) << "the caller's capacity";
    // The menus show no lights, even with the last game's spots still drawn.
    EXPECT_EQ(fill_frame_lights_at(records, kMostFrameLights, 0.0, false), 0);
    program_state = 0;
    EXPECT_EQ(fill_frame_lights(records, kMostFrameLights), 0);
    program_state = 3;
    // The menu state hides the spots without clearing them, so going back to state 3 gives the
    // same two again.
    EXPECT_EQ(fill_frame_lights(records, kMostFrameLights), 2);
}

TEST_F(Lights, FlickerZeroIsExactAndFlickerOneStaysWithinZeroAndOne) {
    // Its flicker keeps the default of 0. The lights below are copies that differ in the flicker,
    // so they share the image, which is part of the phase.
    PortLight steady;
    steady.image     = 426;
    steady.intensity = 1.3f;
    PortLight full   = steady;
    full.flicker     = 1.0f;
    PortLight some   = steady;
    some.flicker     = 0.25f;
    EXPECT_NEAR(light_flicker_factor(some, 40, 20, 0.0), 0.884238f, 1e-6f);
    // A shift by 4 rounds down: -20 falls in cell -2 and -1 in cell -1. Division would round
    // towards zero and give -1 and 0, merging the cells on both sides of the map's edge.
    EXPECT_NEAR(light_flicker_factor(full, -20, -1, 1.5), 0.329442f, 1e-6f) << "arithmetic shifts";
    PortLight other = some;
    other.image     = 213;
    EXPECT_NEAR(light_flicker_factor(other, 1000, 3000, 12.25), 0.847284f, 1e-6f);
    // 40 lies in cell 2 and 56 in cell 3.
    EXPECT_NE(light_flicker_factor(full, 40, 20, 0.0), light_flicker_factor(full, 56, 20, 0.0))
        << "the next 16-pixel cell has its own phase";
    // The steps run through negative and positive positions and about 27 seconds. A flicker of
    // 0.25 may take away a quarter at most, hence the lower bound of 0.75.
    for (int step = 0; step < 2000; ++step) {
        const double  t = step * 0.0137;
        const int32_t x = step * 37 - 20000, y = step * 53 - 40000;
        EXPECT_EQ(light_flicker_factor(steady, x, y, t), 1.0f);
        const float f = light_flicker_factor(full, x, y, t);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
        const float g = light_flicker_factor(some, x, y, t);
        EXPECT_GE(g, 0.75f);
        EXPECT_LE(g, 1.0f);
    }
}

TEST_F(Lights, AFrameKeepsAtMost512Spots) {
    program_state = 3;
    load_lights();
    // Calls the functions directly instead of raising the sprite events. Of the 600 spots the
    // first 512 stay, so the last one kept has x = 511.
    begin_frame_lights();
    for (int i = 0; i < 600; ++i) {
        queue_image_light(213, i, 0);
    }
    end_frame_lights();
    EXPECT_EQ(port_light_table().drawn.size(), static_cast<size_t>(kMostFrameLights));
    EXPECT_EQ(port_light_table().drawn.back().x, kMostFrameLights - 1) << "the later spots are dropped";
    begin_frame_lights();
    end_frame_lights();
    EXPECT_TRUE(port_light_table().drawn.empty()) << "an empty frame leaves no spots";
}

TEST_F(Lights, ASavedTableReadsBackTheSame) {
    load_lights();
    std::string error;
    // Quotes in the name test the escaping, and the mixed case of the colour comes back in lower
    // case. 20.5 and 0.125 are exact in binary, so they can be compared for equality later.
    ASSERT_TRUE(edit_light(parse(R"({"image": 700, "name": "a \"quoted\" glow", "radius": 20.5,
                                     "color": "#0a7fFe", "flicker": 0.125})"),
                           error));
    std::string reply;
    ASSERT_TRUE(run_control_command("lights_save", parse("{}"), reply)) << reply;
    EXPECT_EQ(reply, "\"path\":" + json_quote(data_ / "lights.json"));
    EXPECT_EQ(port_light_table().source, data_ / "lights.json");
    // A copy, since unloading below empties the table itself. The reference taken after the reload
    // is to the live table.
    const std::vector<PortLight> saved = port_light_table().lights;
    std::string                  listed;
    ASSERT_TRUE(run_control_command("lights", parse("{}"), listed));

    unload_lights();
    load_lights();
    const std::vector<PortLight>& read = port_light_table().lights;
    ASSERT_EQ(read.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(read[i].image, saved[i].image);
        EXPECT_EQ(read[i].name, saved[i].name);
        // Compared as text because the file holds the colour as "#rrggbb", which is all the
        // precision that survives a save.
        EXPECT_EQ(light_colour_text(read[i]), light_colour_text(saved[i]));
        // Exact equality: the numbers have to be written with enough digits to read back as the
        // same float.
        EXPECT_EQ(read[i].radius, saved[i].radius) << read[i].image;
        EXPECT_EQ(read[i].intensity, saved[i].intensity) << read[i].image;
        EXPECT_EQ(read[i].flicker, saved[i].flicker) << read[i].image;
    }
    std::string again;
    ASSERT_TRUE(run_control_command("lights", parse("{}"), again));
    EXPECT_EQ(again, listed) << "the listing of the read table is the one of the saved table";
    // A reply is a list of members without the outer braces, so they are added before it can be
    // parsed.
    const PortJson listing = parse("{" + again + "}");
    EXPECT_EQ(json_member(listing, "source").text, data_ / "lights.json");
    EXPECT_EQ(json_member(listing, "frame").number, 0);
    // New lights go to the end of the table, so the last element is the 700 added above.
    const PortJson& last = json_element(json_member(listing, "lights"), saved.size() - 1);
    EXPECT_EQ(json_member(last, "color").text, "#0a7ffe");
    EXPECT_EQ(json_member(last, "radius").number, 20.5);
    EXPECT_EQ(json_member(last, "name").text, "a \"quoted\" glow");
}

TEST_F(Lights, AnEmptyTableSavesTheOpeningAndTheClosingOnly) {
    write_lights(R"({"lights": []})");
    std::string path;
    ASSERT_TRUE(save_lights_json(path));
    EXPECT_EQ(path, data_ / "lights.json");
    EXPECT_EQ(read_text(path), "{\n  \"lights\": [\n  ]\n}\n");
    EXPECT_EQ(lights_to_json(), "\"source\":" + json_quote(path) + ",\"frame\":0,\"lights\":[]");
}

TEST_F(Lights, AFailedSaveKeepsTheSourceAndTheOldFile) {
    // Loaded before the folder is made, so the table is the built-in one and the source has a
    // known value to keep.
    load_lights();
    // A folder where the file should be: nothing can replace it.
    std::filesystem::create_directory(data_ / "lights.json");
    std::string reply;
    ASSERT_FALSE(run_control_command("lights_save", parse("{}"), reply));
    EXPECT_EQ(reply, "could not write " + data_ / "lights.json");
    EXPECT_EQ(port_light_table().source, "built in");
    // The folder itself and the log written on loading may be there. Any other name would be a
    // partly written file that the failed save had left behind.
    for (const std::string& left : test_support::entries_below(data_.path())) {
        EXPECT_TRUE(left == "lights.json" || left == "vantrell_lights.log")
            << "no temporary file left: " << left;
    }
}

}  // namespace
