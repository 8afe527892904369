/*
 * Checks how a look's JSON becomes an entry of look_list(), which source wins when several name
 * the same look, and how the control commands answer. Some tests call parse_look() on a look of
 * their own; others write looks files into the test's folder, call reload_looks() and read the
 * merged list, its source and the log. The list, the player and unit bytes and the mode sources
 * are global, so the fixture clears them before and after each test. A look's id is its place in
 * the list and the bytes hold such ids, so the two have to be changed together.
 */
#include "port/looks/port_looks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/looks/port_look_colouring.h"
#include "port/svc/svc_control.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/text_file.h"

namespace {

using test_support::read_text;

// A second write replaces the file, and binary mode puts the bytes down as given. The stream makes
// no folders, so the one in path has to exist already.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

using look_test::parse;

// Every test starts from the built-in looks with no mode looks and no player or unit looks, and leaves the
// same for the next one.
class Looks : public ::testing::Test {
protected:
    void        SetUp() override { reset(); }
    void        TearDown() override { reset(); }
    // The mode sources go first, then the list with the player bytes that hold ids into it. The
    // tests use find_look() and the built-in ids right after this without a reload, so the
    // built-in looks have to be found again once reset() has run.
    static void reset() {
        set_mode_looks_file("");
        set_mode_looks_text("");
        set_look_hook(nullptr);
        // Live looks survive a reload, so clearing the list is what drops those a test has made.
        look_list().clear();
        std::memset(player_look_bytes(), 0, kLookPlayers);
        register_look_commands();
        std::memset(unit_look_bytes(), 0, kLookUnitBytes);
        clear_looked_sprites();
    }
    // An unknown name fails the test but does not stop it: the id is then 0 and the reference is
    // to entry 0. The reference points into look_list(), so take it again after a reload or a
    // command that may change the list.
    const PortLook& look(const char* name) {
        const int id = find_look(name);
        EXPECT_NE(id, 0) << name;
        return look_list()[static_cast<size_t>(id)];
    }
    // The file is read afresh at each call, so call this after the reload whose lines are wanted.
    std::string log_text() const { return read_text(data_ / "vantrell_mods.log"); }

    // GoogleTest builds the fixture's members before SetUp() and destroys them after TearDown(),
    // so the folder is there during both calls of reset().
    test_support::TestDataFolder data_;
};

TEST_F(Looks, TheBuiltInLooksHoldTheFirstIds) {
    EXPECT_EQ(find_look("rich-gold"), 1);
    EXPECT_EQ(find_look("rich-violet"), 2);
    EXPECT_EQ(find_look("aura-green"), 3);
    EXPECT_EQ(find_look(""), 0) << "entry 0 is never found";
    EXPECT_EQ(find_look("Rich-gold"), 0) << "names compare exactly";
    // Three built-in looks and entry 0, which means no look: 3 + 1 = 4. Other tests rely on this
    // size and on the ids 1 to 3 as fixed numbers.
    EXPECT_EQ(look_list().size(), 4u);
    const PortLook& violet = look("rich-violet");
    EXPECT_EQ(violet.vents.size(), 19u);
    EXPECT_EQ(violet.vents[3].frame, 1);
    EXPECT_FLOAT_EQ(violet.vents[1].strength, 0.45f);
    EXPECT_EQ(violet.images.front(), 93);
    EXPECT_EQ(violet.images.back(), 439);
    // Ascending order is what makes front() and back() above the least and the greatest place;
    // equal neighbours would pass here too.
    EXPECT_TRUE(std::is_sorted(violet.images.begin(), violet.images.end()));
    EXPECT_EQ(look("aura-green").aura.numbers[kAuraReach], 4);
    EXPECT_EQ(looks_source(), "built in");
}

// A refused value makes parse_look() return false and put a message into error that names the key
// and says what it takes. The texts are compared whole, so a message that is reworded has to be
// changed here as well.
TEST_F(Looks, TheErrorTextsOfBadKeys) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Zones count from 0 in the messages: the bad ramp in the second zone is reported as "zone 1:
    // ...", while a bad ramp at the top level has no such prefix. Several cases are near misses: a
    // colour of seven digits, 256 as a palette entry, five zones where four are the most, and a
    // ramp whose last colour ends in g.
    const Case cases[] = {
        {R"({"rule":"purples"})",
         "rule is blues, greens, all, none, reds, golds, greys, skins, hue or entries"},
        {R"({"material":"wood"})", "material is crystal, gas, paint or glow"},
        {R"({"ramp":["#000000"]})", "ramp is six colours, \"#rrggbb\", dark to light"},
        {R"({"ramp":["#000000","#111111","#222222","#333333","#444444","#55555g"]})",
         "ramp is six colours, \"#rrggbb\", dark to light"},
        {R"({"color":"#12zzzz"})", "color is \"#rrggbb\", made into a ramp by lightness"},
        {R"({"color":"#1234567"})", "color is \"#rrggbb\", made into a ramp by lightness"},
        {R"({"entries":[3,256]})", "entries is a list of palette entries, 0 to 255"},
        {R"({"except":"all"})", "except is a list of palette entries, 0 to 255"},
        {R"({"fit":"stretch"})",
         "fit is \"spread\" (the zone's lightness over the ramp) or \"keep\" (each entry's own)"},
        {R"({"images":[16384]})", "images is a list of places in images.dat"},
        {R"({"units":[-1]})", "units is a list of places in units.dat"},
        {R"({"units":["some row"]})", "units is a list of places in units.dat"},
        {R"({"plume":{"replaces":[1.5, "x"]}})", "plume.replaces is a list of places in images.dat"},
        {R"({"plume":{"vents":[{"x":3}]}})",
         "a vent is {image, x, y, strength, width, frame}, x and y in the image's frame"},
        {R"({"plume":{"vents":[7]}})",
         "a vent is {image, x, y, strength, width, frame}, x and y in the image's frame"},
        {R"({"light":{"color":"red"}})", "light.color is \"#rrggbb\""},
        {R"({"zones":[]})", "zones is a list of one to four zones"},
        {R"({"zones":[{},{},{},{},{}]})", "zones is a list of one to four zones"},
        {R"({"zones":{}})", "zones is a list of one to four zones"},
        {R"({"zones":[{},{"ramp":[1,2,3,4,5,6]}]})",
         "zone 1: ramp is six colours, \"#rrggbb\", dark to light"},
        {R"({"circle":1})", "circle is true or false"},
        {R"({"aura":{"mid":"#00"}})", "aura.mid is \"#rrggbb\""},
        {R"({"aura":{"mode":"wild"}})", "aura.mode is fixed, ramp, team or cycle"},
        {R"({"aura":{"blend":"multiply"}})", "aura.blend is add or over"},
        {R"({"aura":{"images":"some"}})", "aura.images is \"all\" or \"main\""},
        {R"({"aura":{"overUnits":"yes"}})", "aura.dither and aura.overUnits are true or false"},
    };
    for (const Case& c : cases) {
        // A fresh look for each case, so that keys taken before a refusal cannot reach the next
        // one.
        PortLook    work = new_named_look("work");
        std::string error;
        EXPECT_FALSE(parse_look(parse(c.json), work, error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

// A number out of range is no error for these keys: parse_look() succeeds and takes the nearest
// bound, so clarity 3 becomes 1, glow -1 becomes 0 and a plume height of 300 becomes 256. Unknown
// words and places outside a list's range are refused instead, as the test above shows.
TEST_F(Looks, NumbersAreClampedAndNonNumbersKeepTheOldValue) {
    PortLook    work = new_named_look("work");
    std::string error;
    ASSERT_TRUE(parse_look(parse(R"({"clarity":3,"shine":"much","glow":-1,"light":{"radius":0,"x":-900},
        "plume":{"height":300,"vents":[{"image":344,"frame":70000,"width":100},{"image":5,"frame":2.9,"x":3.7}]},
        "aura":{"reach":2.5,"steps":9,"bandSpeed":-7,"gap":1.4}})"),
                           work, error))
        << error;
    EXPECT_EQ(work.clarity, 1.0f);
    EXPECT_FLOAT_EQ(work.shine, 0.55f) << "a string leaves the old value";
    EXPECT_EQ(work.glow, 0.0f);
    EXPECT_EQ(work.light_radius, 1.0f);
    EXPECT_EQ(work.light_x, -256.0f);
    EXPECT_EQ(work.plume_height, 256.0f);
    ASSERT_EQ(work.vents.size(), 2u);
    // The frame is not clamped as the width below is, where 100 becomes 32: out of range it turns
    // into -1.
    EXPECT_EQ(work.vents[0].frame, -1) << "a frame of 70,000 is any frame";
    EXPECT_EQ(work.vents[0].width, 32.0f);
    // The vent gives no strength, so this is the default.
    EXPECT_EQ(work.vents[0].strength, 1.0f);
    // A vent's frame drops its fraction, 2.9 to 2, while x keeps it. The aura's numbers below are
    // rounded instead: a reach of 2.5 becomes 3 and a gap of 1.4 becomes 1.
    EXPECT_EQ(work.vents[1].frame, 2);
    EXPECT_FLOAT_EQ(work.vents[1].x, 3.7f);
    EXPECT_EQ(work.aura.numbers[kAuraReach], 3.0f) << "rounded";
    EXPECT_EQ(work.aura.numbers[kAuraSteps], 8.0f);
    EXPECT_EQ(work.aura.numbers[kAuraBandSpeed], -4.0f);
    EXPECT_EQ(work.aura.numbers[kAuraGap], 1.0f);
    // A vents value that is no list or object leaves no vents.
    ASSERT_TRUE(parse_look(parse(R"({"plume":{"vents":3}})"), work, error));
    // work came here with two vents, so the odd value empties the list; it is neither refused nor
    // passed over.
    EXPECT_TRUE(work.vents.empty());
}

TEST_F(Looks, ColourRampsListsAndZones) {
    PortLook    work = new_named_look("work");
    std::string error;
    // At the top level "ramp" wins over "color"; inside a zone the colour's ramp wins.
    ASSERT_TRUE(
        parse_look(parse(R"({"color":"#ff0000","ramp":["#010101","#020202","#030303","#040404","#050505",
        "#060606"],"zones":[{},{"color":"#ff0000","ramp":["#010101","#020202","#030303","#040404","#050505",
        "#060606"]}]})"),
                   work, error))
        << error;
    EXPECT_EQ(work.ramp[0], 0x010101u);
    EXPECT_EQ(work.ramp[5], 0x060606u);
    // The first zone of the list is {} and still has the top-level ramp: colours given outside
    // "zones" reach zone 0.
    EXPECT_EQ(work.zones[0].ramp[5], 0x060606u);
    // One colour is spread into six steps with the colour itself at step 3. Below it red is scaled
    // down: 46, 115 and 191 are about 0.18, 0.45 and 0.75 of 255. Above it the colour moves
    // towards white: green and blue rise to 89 and 179, about 0.35 and 0.7 of the way.
    const uint32_t red_ramp[6] = {0x2e0000, 0x730000, 0xbf0000, 0xff0000, 0xff5959, 0xffb3b3};
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(work.zones[1].ramp[s], red_ramp[s]) << "step " << s;
    }
    EXPECT_EQ(work.zone_count, 2);
    // The second zone gives colours and no rule, and colours alone do not set one.
    EXPECT_EQ(work.zones[1].rule, kLookRuleNone) << "a new zone starts as none";

    // "entries" without "rule" makes the rule "entries"; beside "hue" the rule stays.
    PortLook a = new_named_look("a");
    // The fraction of 17.9 is dropped, the second 3 goes and the rest is sorted: 40, 3, 3, 17.9
    // becomes 3, 17, 40.
    ASSERT_TRUE(parse_look(parse(R"({"entries":[40,3,3,17.9]})"), a, error));
    EXPECT_EQ(a.rule, kLookRuleEntries);
    EXPECT_EQ(a.zones[0].entries, (std::vector<int32_t>{3, 17, 40}));
    PortLook b = new_named_look("b");
    ASSERT_TRUE(
        parse_look(parse(R"({"rule":"hue","entries":[9],"hue":{"from":300,"to":20,"chroma":2}})"), b, error));
    EXPECT_EQ(b.rule, kLookRuleHue);
    // The start of the hue range may be greater than its end: 300 stays 300 beside a "to" of 20.
    // The chroma has an upper bound, so 2 comes back as 0.4.
    EXPECT_EQ(b.zones[0].hue_from, 300.0f);
    EXPECT_FLOAT_EQ(b.zones[0].chroma, 0.4f);
    // A units list of numbers: sorted, repeats once.
    ASSERT_TRUE(parse_look(parse(R"({"units":[7,3,7]})"), b, error));
    EXPECT_EQ(b.units, (std::vector<int32_t>{3, 7}));
}

// Compares the texts of two looks, not their fields. A key that is written but not read back shows
// as a difference as long as its value here is not the default, so a new key belongs in this JSON
// with a value unlike its default.
TEST_F(Looks, TheWrittenFormReadsBackToTheSameLook) {
    PortLook    work = new_named_look("round \"trip\"");
    std::string error;
    ASSERT_TRUE(parse_look(parse(R"({"rule":"golds","material":"glow","images":[9,4],"units":[2],
        "zones":[{},{"rule":"entries","entries":[20,30],"except":[25],"mix":0.5,"fit":"keep"}],"circle":true,
        "plume":{"vents":[{"image":1,"x":2,"y":3,"strength":0.5,"width":2},{"image":4,"frame":6}]},
        "aura":{"reach":2,"mode":"team","blend":"over","images":"main","dither":false,"overUnits":true}})"),
                           work, error))
        << error;
    const std::string text = look_to_json(work);
    PortLook          back = new_named_look("other");
    PortJson          doc  = parse(text);
    ASSERT_TRUE(parse_look(doc, back, error)) << error;
    EXPECT_EQ(json_member(doc, "name").text, "round \"trip\"");
    // The name has been checked in the document just above; copying it leaves only the keys that
    // were read back to differ.
    back.name = work.name;
    EXPECT_EQ(look_to_json(back), text);
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 1) << "no blanks besides the name's";
    EXPECT_EQ(place_list_to_json({1, 20, 300}), "[1,20,300]");
    EXPECT_EQ(place_list_to_json({}), "[]");
    // The base form is the look without its zones. Without its last brace it has to be the
    // beginning of the full text, as {"a":1 begins both {"a":1} and {"a":1,"zones":[]}, so the
    // zones must be written after the base's keys.
    const std::string base = look_base_to_json(work);
    EXPECT_EQ(base.find("\"zones\""), std::string::npos);
    EXPECT_EQ(text.substr(0, base.size() - 1), base.substr(0, base.size() - 1));
    // The second vent gives frame 6; the first gives none, which is held as -1.
    EXPECT_NE(text.find("\"frame\":6"), std::string::npos);
    EXPECT_EQ(text.find("\"frame\":-1"), std::string::npos) << "any frame is left out";
}

// The looks file lies in the active mod's data folder, or in the mod's own folder when it names none; with
// no mod active (or a built-in entry) it is the data folder's. Each mod's file holds a look of its own, so
// the look that loads shows which file was read.
TEST_F(Looks, TheLooksFileIsTheActiveModsOne) {
    test_support::TestSettingsStore settings;  // its own data folder, in place of the fixture's
    test_support::TestModsFolder    mods;
    // Asked for after the settings store is made, because get_data_folder() then names the store's
    // folder and not that of data_.
    const std::string               data = get_data_folder() + "looks.json";
    const std::string with_data = mods.add("fens", R"({"id": "fens", "name": "Fens", "data": "data"})");
    const std::string own       = mods.add("reeds", R"({"id": "reeds", "name": "Reeds"})");
    std::string       error;
    // write_text() makes no folders, so the one the mod names as "data" has to be made before its
    // looks file is written.
    ASSERT_TRUE(plat::create_directories(with_data + "data", &error)) << error;
    write_text(data, R"({"looks":[{"name":"from-data","glow":0.1}]})");
    write_text(with_data + "data/looks.json", R"({"looks":[{"name":"from-fens","glow":0.1}]})");
    // A decoy: fens names a data folder, so the file beside that folder must not be read, and no
    // case below expects its look.
    write_text(with_data + "looks.json", R"({"looks":[{"name":"beside-fens-data","glow":0.1}]})");
    write_text(own + "looks.json", R"({"looks":[{"name":"from-reeds","glow":0.1}]})");
    struct Case {
        const char* mod;
        std::string file;
        const char* look;
    };
    // An id that matches no mod is treated like no mod at all and gives the data folder's file.
    const Case cases[] = {
        {"", data, "from-data"},
        {"fens", with_data + "data/looks.json", "from-fens"},
        {"reeds", own + "looks.json", "from-reeds"},
        {"no-such-mod", data, "from-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mod);
        mods.use(c.mod);
        // The mod has to be chosen before the reload, which is when the file is read.
        // looks_file_path() tells where the file belongs and looks_source() where the looks came
        // from; the two differ when there is no file that reads.
        reload_looks();
        EXPECT_EQ(looks_file_path(), c.file);
        EXPECT_EQ(looks_source(), c.file);
        // All four names are asked for in each case, so a look left over from the mod before fails
        // the test just as a missing one does.
        for (const char* name : {"from-data", "from-fens", "beside-fens-data", "from-reeds"}) {
            EXPECT_EQ(find_look(name) != 0, std::string(name) == c.look) << name;
        }
    }
    // No mod is active again before mods and settings are destroyed, so that reset() in TearDown()
    // does not run with one of these mods chosen.
    mods.use("");
}

TEST_F(Looks, ThePrecedenceOfTheSources) {
    // The looks file changes a built-in look's glow and adds "moss"; the mode's file and generated looks and
    // a live look each win over the source before them.
    write_text(
        data_ / "looks.json",
        R"({"looks":[{"name":"rich-gold","glow":0.1},{"name":"moss","shine":0.1,"glow":0.1,"clarity":0.1,
                  "sparkle":0.1},{"rule":"all"},{"name":"bad","rule":"x"}]})");
    // Each source sets fewer of moss's keys than the one before: the looks file four, at 0.1, the
    // mode's file three, at 0.2, the generated looks two, at 0.3, and the live look one, at 0.4. A
    // key's value therefore tells which source set it last.
    write_text(data_ / "mode_looks.json",
               R"({"looks":[{"name":"moss","shine":0.2,"glow":0.2,"clarity":0.2}]})");
    set_mode_looks_file(data_ / "mode_looks.json");
    set_mode_looks_text(R"({"looks":[{"name":"moss","glow":0.3,"clarity":0.3}]})");
    std::string reply;
    // There has been no reload since the looks file was written, so moss is still a new name here
    // and its other keys come from the defaults.
    ASSERT_TRUE(run_control_command("look", parse(R"({"name":"moss","clarity":0.4})"), reply)) << reply;
    player_look_bytes()[2] = static_cast<uint8_t>(find_look("moss"));
    // 3 is the id of aura-green, which is still in the list after the reload, so the 0 expected
    // below cannot come from a look that was lost.
    unit_look_bytes()[77]  = 3;

    reload_looks();
    EXPECT_FLOAT_EQ(look("rich-gold").glow, 0.1f) << "the file changes only the keys it gives";
    EXPECT_FLOAT_EQ(look("rich-gold").shine, 0.55f);
    const PortLook& moss = look("moss");
    EXPECT_FLOAT_EQ(moss.sparkle, 0.55f) << "the live look was made from the defaults and wins whole";
    EXPECT_FLOAT_EQ(moss.shine, 0.55f);
    EXPECT_FLOAT_EQ(moss.clarity, 0.4f) << "live";
    EXPECT_TRUE(moss.live);
    EXPECT_EQ(find_look("bad"), 0);
    EXPECT_EQ(player_look_bytes()[2], find_look("moss")) << "a player's look carries over by name";
    EXPECT_EQ(unit_look_bytes()[77], 0) << "unit looks last one game";
    EXPECT_EQ(looks_source(), data_ / "looks.json");
    const std::string log = log_text();
    // Looks are counted from 0 in this line, so the third of the file, {"rule":"all"}, is look 2.
    EXPECT_NE(log.find("looks: look 2 in " + (data_ / "looks.json") + " has no name, and is left out"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("looks: bad in " + (data_ / "looks.json") + " is left out: rule is blues"),
              std::string::npos);
    // The three built-in looks and moss: rich-gold was changed in its place, two looks were left
    // out, and entry 0 is not counted.
    EXPECT_NE(log.find("looks: 4 looks, from " + (data_ / "looks.json")), std::string::npos) << log;

    // Without the live look, the mode's generated looks win over its file, and its file over the looks file.
    look_list().clear();
    // Player 2's byte held moss's id in the list that was just emptied, so it is cleared along
    // with it.
    std::memset(player_look_bytes(), 0, kLookPlayers);
    reload_looks();
    EXPECT_FLOAT_EQ(look("moss").glow, 0.3f);
    EXPECT_FLOAT_EQ(look("moss").clarity, 0.3f);
    EXPECT_FLOAT_EQ(look("moss").shine, 0.2f);
    EXPECT_FLOAT_EQ(look("moss").sparkle, 0.1f);
    EXPECT_FALSE(look("moss").live);
}

// An empty "looks" list is a file that reads and adds nothing: the source is the file and the
// count is that of the built-in looks. A file without such a list, or one cut off in the middle,
// leaves the built-in looks in use, and the log says why.
TEST_F(Looks, AnUnreadableOrEmptyLooksFile) {
    write_text(data_ / "looks.json", R"({"looks":[]})");
    reload_looks();
    EXPECT_EQ(looks_source(), data_ / "looks.json");
    EXPECT_NE(log_text().find("looks: 3 looks, from "), std::string::npos);
    write_text(data_ / "looks.json", R"({"look":[]})");
    reload_looks();
    EXPECT_EQ(looks_source(), "built in");
    EXPECT_NE(log_text().find("does not read, the built-in looks are used: it has no \"looks\" list"),
              std::string::npos)
        << log_text();
    write_text(data_ / "looks.json", "{\"looks\":[");
    reload_looks();
    EXPECT_EQ(look_list().size(), 4u);
    // [1] is JSON but not an object, so it has no "looks" member. The second argument is the name
    // the log gives to the text's source.
    EXPECT_FALSE(merge_looks_text("[1]", "a tool"));
    EXPECT_NE(log_text().find("looks: a tool does not read: it has no \"looks\" list"), std::string::npos);
}

// type_aura_looks() has two places for each unit type, at 2 * type and 2 * type + 1: 60 and 61 for
// type 30, 62 and 63 for type 31. paint gives no rule and keeps the default, which recolours; the
// other three say "none" and have just an aura. The places go to the looks in the order they were
// made, so halo and glint fill type 30's pair before third comes.
TEST_F(Looks, ARecolouringLookWinsTheTypeAndAurasTakeThePair) {
    std::string error;
    for (const char* json : {R"({"name":"paint","units":[30]})", R"({"name":"halo","rule":"none","units":[30],
             "aura":{"reach":2}})",
                             R"({"name":"glint","rule":"none","units":[30,31],"aura":{"reach":1}})",
                             R"({"name":"third","rule":"none","units":[30],"aura":{"reach":1}})"}) {
        std::string reply;
        ASSERT_TRUE(run_control_command("look", parse(json), reply)) << reply;
    }
    const int paint = find_look("paint"), halo = find_look("halo"), glint = find_look("glint");
    EXPECT_EQ(type_look_bytes()[30], paint) << "the recolouring look keeps the type";
    EXPECT_EQ(type_aura_looks()[60], halo);
    EXPECT_EQ(type_aura_looks()[61], glint) << "the third aura look finds no room";
    EXPECT_EQ(type_look_bytes()[31], glint) << "a look that does not recolour, alone, is the type's";
    EXPECT_EQ(type_aura_looks()[62], 0) << "a type's own look is not its aura look too";
}

// A command that succeeds answers with JSON members without the braces around them; one that is
// refused returns false with a plain message in the same string. Naming a look that exists changes
// it in its place, so rich-gold keeps id 1.
TEST_F(Looks, TheLookCommandsAnswersAndRefusals) {
    std::string reply;
    ASSERT_TRUE(run_control_command("look", parse(R"({"name":"rich-gold","glow":0.9})"), reply)) << reply;
    EXPECT_EQ(reply, "\"look\":1");
    EXPECT_FLOAT_EQ(look("rich-gold").glow, 0.9f);
    EXPECT_TRUE(look("rich-gold").live);
    struct Refusal {
        const char* command;
        const char* request;
        const char* error;
    };
    // 12 is one past the last player, and a request with no player is refused as well, not taken
    // as player 0.
    const Refusal refusals[] = {
        {"look", R"({"glow":1})", "look needs name"},
        {"look", R"({"name":"x","rule":"mauves"})",
         "rule is blues, greens, all, none, reds, golds, greys, skins, hue or entries"},
        {"look_player", R"({"player":12,"look":""})", "look_player needs player, 0 to 11"},
        {"look_player", R"({"look":"rich-gold"})", "look_player needs player, 0 to 11"},
        {"look_player", R"({"player":1,"look":"gone"})", "no look is named gone"},
        {"look_unit", R"({"unit":-1,"look":"none"})", "look_unit needs unit, its id as units gives it"},
        {"look_unit", R"({"unit":262144,"look":"none"})", "look_unit needs unit, its id as units gives it"},
        {"look_unit", R"({"unit":4,"look":"gone"})", "no look is named gone"},
        {"look_takes", R"({"name":"gone"})", "look_takes needs name, a look's"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(run_control_command(r.command, parse(r.request), reply))
            << r.command << " " << r.request;
        EXPECT_EQ(reply, r.error) << r.command << " " << r.request;
    }
    EXPECT_EQ(find_look("x"), 0) << "a refused look changes nothing";

    // 2.7 counts as player 2. An empty look name then takes the look away again and leaves 0 in
    // the byte.
    ASSERT_TRUE(run_control_command("look_player", parse(R"({"player":2.7,"look":"rich-violet"})"), reply));
    EXPECT_EQ(reply, "");
    EXPECT_EQ(player_look_bytes()[2], 2);
    ASSERT_TRUE(run_control_command("look_player", parse(R"({"player":2,"look":""})"), reply));
    EXPECT_EQ(player_look_bytes()[2], 0);
    ASSERT_TRUE(run_control_command("look_unit", parse(R"({"unit":9,"look":"none"})"), reply));
    EXPECT_EQ(unit_look_bytes()[9], kNoLookAtAll);
    ASSERT_TRUE(run_control_command("look_unit", parse(R"({"unit":9,"look":"aura-green"})"), reply));
    EXPECT_EQ(unit_look_bytes()[9], 3);

    ASSERT_TRUE(run_control_command("look_takes", parse(R"({"name":"aura-green"})"), reply)) << reply;
    // Zones are numbered from 0, so -1 marks a palette entry that no zone takes. aura-green takes
    // none of the 256.
    std::string minus_ones = "[";
    for (int e = 0; e < 256; ++e) {
        minus_ones += (e > 0 ? ",-1" : "-1");
    }
    EXPECT_EQ(reply.substr(0, reply.find(",\"remap\"")), "\"zone\":" + minus_ones + "]");

    player_look_bytes()[4] = 1;
    ASSERT_TRUE(run_control_command("looks", parse("{}"), reply));
    // The braces turn the reply's members into a document that can be parsed.
    const PortJson answer = parse("{" + reply + "}");
    // The test has no looks file yet: "file" tells where it would be, and "source" that the looks
    // did not come from it. Entry 0 is not listed, so the four entries give three looks.
    EXPECT_EQ(json_member(answer, "source").text, "built in");
    EXPECT_EQ(json_member(answer, "file").text, data_ / "looks.json");
    EXPECT_EQ(json_member(answer, "looks").elements.size(), 3u);
    EXPECT_EQ(json_member(answer, "players").elements.size(), 12u);
    EXPECT_EQ(json_member(answer, "players").elements[4].text, "rich-gold");

    ASSERT_TRUE(run_control_command("looks_save", parse("{}"), reply)) << reply;
    EXPECT_EQ(reply, "\"path\":" + json_quote(data_ / "looks.json"));
    EXPECT_EQ(looks_source(), data_ / "looks.json");
    const std::string saved = read_text(data_ / "looks.json");
    EXPECT_EQ(saved.substr(0, 15), "{\n  \"looks\": [\n");
    EXPECT_EQ(saved.substr(saved.size() - 6), "  ]\n}\n");
    // Two line ends in the opening and two in the closing lines checked above, and one for each
    // look: 2 + 3 + 2 = 7.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 7) << "three look lines";
    // The saved file reads back to the same looks.
    const std::string before = look_to_json(look("rich-violet"));
    // Emptied so that the reload takes the looks from the saved file, with no live look kept over
    // them.
    look_list().clear();
    reload_looks();
    EXPECT_EQ(look_to_json(look("rich-violet")), before);
}

TEST_F(Looks, ALookWithANewNameWhileTheListIsFull) {
    std::string reply;
    // The list starts with 4 entries, so the loop makes the ids 4 to 253, and "last" gets 254.
    // With entry 0 the list then has 255 entries, and the highest id still fits the single byte in
    // which a player's look is kept.
    for (int i = static_cast<int>(look_list().size()); i < 254; ++i) {
        // The pieces join to {"name":"n4"} and so on. Each name has to be new, because a repeated
        // one would change a look and add none.
        ASSERT_TRUE(run_control_command("look", parse(R"({"name":"n)" + std::to_string(i) + "\"}"), reply));
    }
    ASSERT_TRUE(run_control_command("look", parse(R"({"name":"last"})"), reply)) << reply;
    EXPECT_EQ(reply, "\"look\":254");
    EXPECT_FALSE(run_control_command("look", parse(R"({"name":"one more"})"), reply));
    EXPECT_EQ(reply, "there are 254 looks already");
    ASSERT_TRUE(run_control_command("look", parse(R"({"name":"last","glow":0.2})"), reply))
        << "a change still is";
}

TEST_F(Looks, TheTunablesAreRegisteredWithTheirRanges) {
    struct Row {
        const char* name;
        double      most;
        double      step;
    };
    // Within 0 to 1 a step of 1 leaves two values, off and on. The others have step 0 and take
    // fractions, such as the 1.5 set below.
    const Row rows[] = {{"looks", 1, 1},           {"looks.steps", 1, 1}, {"looks.clarity", 2, 0},
                        {"looks.shine", 2, 0},     {"looks.glow", 2, 0},  {"looks.sparkle", 2, 0},
                        {"looks.plume", 2, 0},     {"looks.light", 2, 0}, {"looks.aura", 2, 0},
                        {"looks.aura.speed", 4, 0}};
    for (const Row& r : rows) {
        const ControlTunable* t = find_tunable(r.name);
        ASSERT_NE(t, nullptr) << r.name;
        EXPECT_EQ(t->least, 0) << r.name;
        EXPECT_EQ(t->most, r.most) << r.name;
        EXPECT_EQ(t->step, r.step) << r.name;
        double value = 0;
        ASSERT_TRUE(tunable_value(r.name, &value));
        EXPECT_EQ(value, 1) << r.name;
    }
    ASSERT_TRUE(set_tunable("looks.glow", 1.5));
    // A value set by name has to arrive in the struct that look_tunables() gives.
    EXPECT_EQ(look_tunables().glow, 1.5f);
    // reset() has no line that sets a tunable, and the loop above expects 1, so the value is put
    // back by hand.
    ASSERT_TRUE(set_tunable("looks.glow", 1));
}

}  // namespace
