/*
 * Checks the two things made from a style's music player: the panel element with its layers, from
 * build_music_element, and the settled colours, looks, fonts and sounds, from
 * read_music_player_style. Most tests parse a JSON text, run one of the two and compare the result
 * as written JSON, so the order of members counts as well as their values. kStyle is the shared
 * input, and its odd entries are there to be dropped or to fall back. The last test limits the
 * element's growth with a budget.
 */
#include "port/hud/port_hud_music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hud/port_hud_json.h"

namespace {

PortJson parsed(const char* text) {
    PortJson    value;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one. A text that fails to parse is reported and the test goes on with
    // whatever value holds.
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

// The text as json_write writes it, numbers with all their digits.
std::string written(const char* text) {
    // Expected text that goes through the same parser and writer as the result has fractions such
    // as 0.55 spelled the same way on both sides.
    return json_write(parsed(text));
}

// A style whose player dresses every piece but "lit" and "shade", which fall back to "button" and "title".
const char* const kStyle = R"({
 "kind":"hud-style","version":1,
 "palette":{"accent":"#12ab34","shortish":"#fff","notcolour":7},
 "shape":{"stroke":"#010203","cornerScale":3},
 "sounds":{"deploy":"click.ogg","hush":null},
 "looks":{
  "metal":{"material":"steel.brushed","fill":"$accent","corners":4},
  "bar":{"corners":[6,6,0,0],"fill":"#202020"},
  "key":{"fill":"#303030"},
  "list":{"fill":"#404040"},
  "lcdFace":{"font":"saira","weight":700},
  "plainFace":{"font":"saira"},
  "strange":{"font":"comic-serif","weight":300}
 },
 "musicPlayer":{"version":1,
  "colors":{"accent":"$accent","rim":"#fff","glow":"#abcdef80","ink":"$shortish","mark":"$nothere",
            "sparkle":"#123456","led":"#A1B2C3"},
  "materials":{"frame":"metal","title":{"look":"bar","set":{"id":"ignored","line":2}},"button":"key","menu":"list"},
  "fonts":{"lcd":"lcdFace","text":"strange","title":"plainFace"},
  "sounds":{"open":"$deploy","close":"$missing","shade":"direct.ogg","denied":null}
 }
})";

// The count is 3 × (frame + shade + title + 14 buttons + 6 lit) + 4 menu layers = 3 × 23 + 4 = 73.
TEST(HudMusicPlayer, TheElementHoldsSeventyThreeLayers) {
    const PortJson style = parsed(kStyle);
    const PortJson element =
        build_music_element(json_member(style, "musicPlayer"), json_member(style, "looks"));
    PortJson panel = json_copy(element);
    ASSERT_EQ(panel.members.back().name, "layers");
    // The layers are copied out before pop_back removes the member that holds them. What is left
    // of the panel can then be compared as one short text.
    const PortJson layers = json_copy(panel.members.back().value);
    panel.members.pop_back();
    EXPECT_EQ(json_write(panel),
              R"({"id":"music","kind":"music","ax":"left","ay":"top","x":0,"y":0,"w":1,"h":1,"z":99})");
    ASSERT_EQ(json_count(layers), 73u);

    std::vector<std::string> ids;
    for (const PortJson& layer : layers.elements) {
        ids.push_back(json_string_or(json_member(layer, "id"), "?"));
    }
    EXPECT_EQ(
        std::vector<std::string>(ids.begin(), ids.begin() + 5),
        (std::vector<std::string>{"w0-frame-0", "w0-shade-0", "w0-title-0", "w0-button-0", "w0-button-1"}));
    // Each window takes 23 layers, so w1 starts at 23. Its buttons run from 26 to 39 and its lit
    // ones from 40 to 45; w2 starts at 46 and ends with w2-lit-5 at 68, just before the four menu
    // layers.
    EXPECT_EQ(ids[23], "w1-frame-0");
    EXPECT_EQ(ids[39], "w1-button-13");
    EXPECT_EQ(ids[40], "w1-lit-0");
    EXPECT_EQ(ids[68], "w2-lit-5");
    EXPECT_EQ(std::vector<std::string>(ids.end() - 4, ids.end()),
              (std::vector<std::string>{"menu-0", "menu-1", "menu-2", "menu-3"}));

    // The set's own "id" is overwritten in its place; the shade takes the title's set and the first of the
    // title look's corners; the lit buttons wear the button's look.
    EXPECT_EQ(
        json_write(layers.elements[2]),
        R"({"id":"w0-title-0","line":2,"shape":true,"look":"bar","x":0,"y":0,"w":0,"h":0,"visible":false})");
    EXPECT_EQ(
        json_write(layers.elements[1]),
        R"({"id":"w0-shade-0","line":2,"corners":6,"shape":true,"look":"bar","x":0,"y":0,"w":0,"h":0,"visible":false})");
    EXPECT_EQ(json_write(layers.elements[40]),
              R"({"id":"w1-lit-0","shape":true,"look":"key","x":0,"y":0,"w":0,"h":0,"visible":false})");
}

TEST(HudMusicPlayer, PiecesWithoutALookAddNoLayers) {
    struct Case {
        const char* materials;
        size_t      layers;
    };
    // A missing "lit" or a null "shade" falls back to "button" or "title", but an empty "lit"
    // counts as given and adds nothing: 3 × 14 instead of 3 × 20. A piece that is a number, or an
    // object without "look", adds no layers.
    const Case cases[] = {
        {R"({"frame":"a"})", 3},
        {R"({"menu":{"look":"a"}})", 4},
        {R"({"button":"a"})", 3 * (14 + 6)},
        {R"({"button":"a","lit":"b"})", 3 * (14 + 6)},
        {R"({"button":"a","lit":""})", 3 * 14},
        {R"({"title":"a","shade":null})", 3 * 2},
        {R"({"title":{"set":{}},"frame":3})", 0},
        {R"({"frame":"a","shade":"b","title":"c","button":"d","lit":"e","menu":"f"})", 73},
    };
    for (const Case& c : cases) {
        PortJson music = json_make_object();
        json_set_member(music, "materials", parsed(c.materials));
        // No looks are handed in, so the count depends on the names under "materials" alone and
        // not on whether such a look exists.
        EXPECT_EQ(json_count(json_member(build_music_element(music, json_absent()), "layers")), c.layers)
            << c.materials;
    }
}

TEST(HudMusicPlayer, ShadeCornersComeFromTheSetOrTheTitleLook) {
    struct Case {
        const char* title;
        const char* looks;
        std::string corners;
    };
    // The set's corners come before the look's, and a list gives its first number: [2,9] in the
    // set gives 2 although the look says 6. A null in the set counts as not given, so the look's 7
    // is used. Text or nothing gives 0.
    const Case cases[] = {
        {R"("t")", R"({"t":{"corners":[6,6,0,0]}})", "6"},
        {R"("t")", R"({"t":{"corners":5}})", "5"},
        {R"("t")", R"({"t":{"corners":"big"}})", "0"},
        {R"("t")", R"({"t":{}})", "0"},
        {R"({"look":"t","set":{"corners":[2,9]}})", R"({"t":{"corners":[6,6,0,0]}})", "2"},
        {R"({"look":"t","set":{"corners":null}})", R"({"t":{"corners":[7]}})", "7"},
    };
    for (const Case& c : cases) {
        PortJson music     = json_make_object();
        PortJson materials = json_make_object();
        json_set_member(materials, "title", parsed(c.title));
        json_set_member(music, "materials", materials);
        const PortJson  element = build_music_element(music, parsed(c.looks));
        // Only "title" is dressed, so there is no frame layer and the shade, which comes before
        // the title, is layer 0.
        const PortJson& shade   = json_element(json_member(element, "layers"), 0);
        ASSERT_EQ(json_string_or(json_member(shade, "id"), ""), "w0-shade-0") << c.title;
        EXPECT_EQ(json_write(json_member(shade, "corners")), c.corners) << c.title << " " << c.looks;
    }
}

TEST(HudMusicPlayer, TheStyleSettlesColoursLooksFontsAndSounds) {
    PortHudMusicStyle music;
    read_music_player_style(parsed(kStyle), music);
    EXPECT_TRUE(music.styled);
    // Three-digit colours, unresolved names, no role and no colour are dropped; case is kept as given.
    EXPECT_EQ(music.colours, (std::map<std::string, std::string>{
                                 {"accent", "#12ab34"}, {"glow", "#abcdef80"}, {"led", "#A1B2C3"}}));

    std::vector<std::string> pieces;
    // The names are gathered before the looks are indexed below, because indexing a map with a
    // missing key adds that key.
    for (const auto& [piece, look] : music.looks) {
        pieces.push_back(piece);
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"button", "frame", "lit", "menu", "shade", "title"}));
    // The shape under the material under the look, palette resolved, "cornerScale" never passed on.
    EXPECT_EQ(
        json_write(music.looks["frame"]),
        written(
            R"({"stroke":"#010203","surface":"brushed","surfaceA":"#a9b3bd","surfaceB":"#5b646d","gloss":0.55,"detail":1,"fill":"#12ab34","bevel":8,"bevelStrength":0.7,"material":"steel.brushed","corners":4})"));
    // The set goes on last, over the look. Its "id" stays here, whereas in the element the layer's
    // own id replaces it.
    EXPECT_EQ(json_write(music.looks["title"]),
              R"({"stroke":"#010203","corners":[6,6,0,0],"fill":"#202020","id":"ignored","line":2})");
    // The shade is the title's look with the list of corners cut down to its first number, 6.
    EXPECT_EQ(json_write(music.looks["shade"]),
              R"({"stroke":"#010203","corners":6,"fill":"#202020","id":"ignored","line":2})");
    EXPECT_EQ(json_write(music.looks["lit"]), json_write(music.looks["button"]));
    EXPECT_EQ(json_write(music.looks["button"]), R"({"stroke":"#010203","fill":"#303030"})");

    // "text" names the look "strange", whose font is comic-serif, so only "lcd" and "title"
    // remain.
    ASSERT_EQ(music.fonts.size(), 2u) << "a font outside the six gets no entry";
    EXPECT_EQ(music.fonts["lcd"].font, "saira");
    EXPECT_EQ(music.fonts["lcd"].weight, 700);
    EXPECT_EQ(music.fonts["title"].font, "saira");
    // plainFace gives no weight, so 400 is filled in.
    EXPECT_EQ(music.fonts["title"].weight, 400);
    EXPECT_FALSE(music.fonts.contains("text"));

    // Unlike a colour, a sound that does not resolve keeps its entry with an empty name:
    // "$missing" and null both end as "".
    EXPECT_EQ(music.sounds,
              (std::map<std::string, std::string>{
                  {"open", "click.ogg"}, {"close", ""}, {"shade", "direct.ogg"}, {"denied", ""}}));
}

TEST(HudMusicPlayer, APlayerThatIsNoObjectIsUnstyled) {
    // A list, a null, no player at all, and a style that is itself a list.
    for (const char* style : {R"({"musicPlayer":[1]})", R"({"musicPlayer":null})", "{}", "[]"}) {
        PortHudMusicStyle music;
        read_music_player_style(parsed(style), music);
        EXPECT_FALSE(music.styled) << style;
        EXPECT_TRUE(music.colours.empty() && music.looks.empty() && music.fonts.empty() &&
                    music.sounds.empty())
            << style;
    }
}

TEST(HudMusicPlayer, TheBudgetStopsTheElementGrowing) {
    const PortJson    style = parsed(kStyle);
    PortHudJoinBudget budget;
    budget.value_limit = 200;
    const PortJson element =
        build_music_element(json_member(style, "musicPlayer"), json_member(style, "looks"), &budget);
    EXPECT_TRUE(budget.exceeded);
    EXPECT_LE(budget.values, 200u);
    // Fewer than 73 shows that the limit stopped the growth, and more than 0 that the layers made
    // before it are kept.
    EXPECT_LT(json_count(json_member(element, "layers")), 73u);
    EXPECT_GT(json_count(json_member(element, "layers")), 0u);
}

}  // namespace
