// The scripts' effects and presentation in a game of units: timed reveals laid onto the tile flags (their
// circle, the map's edges, the players' bits, games of 12 and of 65 slots), vq.reveal's radius, seconds,
// players and room, vq.show's elevation, vq.overlay on a hidden unit, vq.minimap before its first picture,
// vq.readout.fx of a dead unit, and the mode's texts, HUD values, timers, banners and counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/console/msglines.h"
#include "engine/game/script_api.h"
#include "engine/game/script_effects.h"
#include "engine/game/script_frame.h"
#include "engine/map/minimap.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/data/port_mode_hud.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_files.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/game/port_vision.h"
#include "tests/support/script_table.h"
#include "tests/support/unit_scene.h"

using namespace Luau;

namespace {

using test_support::ScriptTable;

class InstalledApi {
public:
    InstalledApi() { install_script_api(); }
    ~InstalledApi() { set_script_api_table({}, nullptr); }
    InstalledApi(const InstalledApi&)            = delete;
    InstalledApi& operator=(const InstalledApi&) = delete;
};

// A line of the log without its frame, and an error line without its place and its hook.
std::string bare(std::string line) {
    line = line.substr(line.find(": ") + 2);
    if (line.rfind("scripts/", 0) == 0) {
        line = line.substr(line.find(": ") + 2);
    }
    const std::string hook = " (test, run)";
    if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0) {
        line.resize(line.size() - hook.size());
    }
    return line;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += (out.empty() ? "" : " | ") + bare(line);
    }
    return out;
}

constexpr uint32_t kAllFog = 0xFFFF;

struct ScriptEffects : ::testing::Test {
    unit_scene::Scene scene;
    InstalledApi      api;
    ScriptTable       table;
    void              SetUp() override {
        scene.start();
        clear_mode_hud_items();
        clear_scripts_hud_values();
        map_tile_flags.assign(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, kAllFog);
    }
    void TearDown() override {
        scripts_set_mode("", "", "");
        clear_mode_hud_items();
        clear_scripts_hud_values();
        map_tile_flags.clear();
        local_player_slot = 0;
    }
    // run: one hook call of `body` on a fresh block; the log's lines, bare.
    std::string run(const std::string& body) {
        table.file("t.lua", "function run(e)\n" + body + "\nend\n");
        table.load(unit_table.capacity);
        scripts_on = 1;
        scripts_call_hook("run", "test", {});
        return joined(ScriptTable::lines());
    }
    static uint32_t tile(int x, int y) {
        return map_tile_flags[static_cast<size_t>(y) * map_size.width_tiles + x];
    }
    static int cleared_tiles() {
        int count = 0;
        for (const uint32_t word : map_tile_flags) {
            count += word != kAllFog ? 1 : 0;
        }
        return count;
    }
    static const ScriptReveal& reveal(int i) { return script_state().reveals[i]; }
    static uint16_t            reveal_count() { return script_state().header_area->header.reveal_count; }
};

ScriptPlayerSet only(std::initializer_list<int> players) {
    ScriptPlayerSet set;
    for (const int p : players) {
        set.set(static_cast<size_t>(p));
    }
    return set;
}

// The circle of a reveal: its tiles by squared distance, cut at the map's edges, for the players it names.
TEST_F(ScriptEffects, ARevealClearsItsPlayersBitsInItsCircleOnly) {
    struct Case {
        const char*                      name;
        int32_t                          x, y;
        uint16_t                         radius;
        std::vector<int>                 players;
        std::vector<std::pair<int, int>> cleared;  // the tiles expected cleared, all others untouched
        uint32_t                         word;     // what each cleared tile holds after
    };
    const Case cases[] = {
        {"radius 1 at (100, 100): the centre and four neighbours",
         100,
         100,
         1,
         {0},
         {{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}},
         kAllFog & ~0x101u},
        {"at the left edge the circle is cut, not wrapped",
         10,
         100,
         1,
         {0},
         {{0, 3}, {1, 3}, {0, 2}, {0, 4}},
         kAllFog & ~0x101u},
        {"player 3 clears bits 3 and 11 alone",
         100,
         100,
         1,
         {3},
         {{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}},
         kAllFog & ~((1u << 3) | (1u << 11))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map_tile_flags.assign(map_tile_flags.size(), kAllFog);
        scripts_clear_state(unit_table.capacity);
        scripts_on = 1;
        ScriptPlayerSet players;
        for (const int p : c.players) {
            players.set(static_cast<size_t>(p));
        }
        ASSERT_TRUE(scripts_add_reveal(c.x, c.y, c.radius, 24, players));
        scripts_apply_reveals();
        for (const auto& [x, y] : c.cleared) {
            EXPECT_EQ(tile(x, y), c.word) << x << ", " << y;
        }
        EXPECT_EQ(cleared_tiles(), static_cast<int>(c.cleared.size()));
    }
    // The last map column never wraps to the next row's first.
    map_tile_flags.assign(map_tile_flags.size(), kAllFog);
    scripts_clear_state(unit_table.capacity);
    scripts_on          = 1;
    const int32_t right = map_size.width_tiles * 32 - 1;
    ASSERT_TRUE(scripts_add_reveal(right, 100, 1, 24, only({0})));
    scripts_apply_reveals();
    EXPECT_EQ(cleared_tiles(), 4);
    EXPECT_EQ(tile(0, 4), kAllFog);
}

// What touches nothing: a player the game does not have, no reveals, the scripts off.
TEST_F(ScriptEffects, RevealsOfNoneOrWithTheScriptsOffTouchNothing) {
    ASSERT_FALSE(extended_players_enabled);
    scripts_clear_state(unit_table.capacity);
    scripts_on = 1;
    scripts_apply_reveals();
    EXPECT_EQ(cleared_tiles(), 0) << "no reveals";
    ASSERT_TRUE(scripts_add_reveal(100, 100, 2, 24, only({9})));
    scripts_apply_reveals();
    EXPECT_EQ(cleared_tiles(), 0) << "player 9 of a 12-slot game has no fog bits";
    ASSERT_TRUE(scripts_add_reveal(100, 100, 2, 24, only({0})));
    scripts_on = 0;
    scripts_apply_reveals();
    EXPECT_EQ(cleared_tiles(), 0) << "the scripts off";
    scripts_on = 1;
    scripts_apply_reveals();
    EXPECT_GT(cleared_tiles(), 0);
}

// A players set is kept whole: player 33 of a 65-slot game is not player 1, and player 64 keeps its own word.
TEST_F(ScriptEffects, AWideGameKeepsEveryPlayerOfARevealApart) {
    scripts_clear_state(unit_table.capacity);
    ASSERT_TRUE(scripts_add_reveal(100, 100, 1, 24, only({1, 33, 64})));
    const ScriptPlayerSet back = scripts_reveal_players(0);
    EXPECT_EQ(back, only({1, 33, 64}));
    EXPECT_EQ(reveal(0).players, 1u << 1) << "the record's own word holds players 0 to 31 only";
    ASSERT_TRUE(scripts_add_reveal(100, 100, 1, 24, only({33})));
    EXPECT_EQ(reveal(1).players, 0u) << "player 33 never reaches player 1";
    EXPECT_EQ(scripts_reveal_players(1), only({33}));
}

// In a game of 65 slots the players from 8 on are cleared in the extended grids, each by its own bit.
TEST_F(ScriptEffects, AWideGameClearsTheExtendedGridsForItsPlayers) {
    extended_players_enabled = true;
    reset_extended_vision();
    VisionMask128* fog        = extended_fog_grid();
    VisionMask128* unexplored = extended_unexplored_grid();
    ASSERT_NE(fog, nullptr);
    ASSERT_NE(unexplored, nullptr);
    const size_t        centre = static_cast<size_t>(3 * map_size.width_tiles + 3);
    const size_t        away   = static_cast<size_t>(10 * map_size.width_tiles + 10);
    const VisionMask128 before = fog[centre];
    ASSERT_TRUE(before.has(33) && before.has(64) && before.has(9));
    scripts_clear_state(unit_table.capacity);
    scripts_on = 1;
    ASSERT_TRUE(scripts_add_reveal(100, 100, 1, 24, only({1, 33, 64})));
    scripts_apply_reveals();
    EXPECT_FALSE(fog[centre].has(33));
    EXPECT_FALSE(fog[centre].has(64));
    EXPECT_FALSE(unexplored[centre].has(33));
    EXPECT_TRUE(fog[centre].has(9)) << "player 9 is not in the list";
    EXPECT_EQ(tile(3, 3), kAllFog & ~0x202u) << "player 1 in the classic word";
    EXPECT_EQ(fog[away], before);
    extended_players_enabled = false;
    reset_extended_vision();
}

// vq.reveal's arguments: the radius kept between 32 and 4,096 pixels, the seconds as frames, the players list
// read first, and the room of 32.
TEST_F(ScriptEffects, VqRevealKeepsItsArgumentsInRange) {
    struct Case {
        const char* call;
        uint16_t    radius;
        uint16_t    frames;
    };
    const Case cases[] = {
        {"vq.reveal(100, 200, 10)", 1, 240},        {"vq.reveal(100, 200, 47, 1)", 1, 24},
        {"vq.reveal(100, 200, 10000, 2)", 128, 48}, {"vq.reveal(100, 200, 64, 99999)", 2, 2700 * 24},
        {"vq.reveal(100, 200, 64, 0.03)", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(run(std::string("print(") + c.call + ")"), "true");
        ASSERT_EQ(reveal_count(), 1);
        EXPECT_EQ(reveal(0).x, 100);
        EXPECT_EQ(reveal(0).y, 200);
        EXPECT_EQ(reveal(0).radius, c.radius);
        EXPECT_EQ(reveal(0).frames_left, c.frames);
        EXPECT_TRUE(scripts_reveal_players(0).all()) << "no players list reveals for every player";
    }
    EXPECT_EQ(run("print(vq.reveal(1, 2, 32, 0), vq.reveal(1, 2, 32, -3))"), "false false");
    EXPECT_EQ(reveal_count(), 0);
    EXPECT_EQ(run("vq.reveal(1, 2, 32, 0, {'x'})"),
              "a players list holds the players' numbers, and its 1st is not a number")
        << "the list is checked before the seconds are";
    EXPECT_EQ(run("vq.reveal(1, 2, 32, 1, {2, 5}) print(vq.reveal(1, 2, 32, 1, {12}))"),
              "a players list: 12 is no player of this game, which has 0 to 11 (vq.owner gives a unit's)");
    EXPECT_EQ(scripts_reveal_players(0), only({2, 5}));
    EXPECT_EQ(run("local n = 0 for i = 1, 33 do if vq.reveal(i, 2, 32) then n = n + 1 end end print(n, "
                  "vq.reveal(1, 1, 32))"),
              "32 false");
}

// The frames of a reveal run out: it clears the fog while it lasts and is gone after its last frame.
TEST_F(ScriptEffects, ARevealEndsAfterItsLastFrame) {
    EXPECT_EQ(run("print(vq.reveal(100, 100, 32, 0.1))"), "true");
    ASSERT_EQ(reveal(0).frames_left, 2);
    scripts_frame();
    EXPECT_EQ(reveal_count(), 1);
    scripts_frame();
    EXPECT_EQ(reveal_count(), 0);
    scripts_apply_reveals();
    EXPECT_EQ(cleared_tiles(), 0);
}

// The sprites' side: a shown sprite's elevation keeps 8 bits; an overlay on a hidden unit does nothing; the
// minimap answers false before its first picture; a dead unit's readout effect raises nothing.
TEST_F(ScriptEffects, SpritesOverlaysTheMinimapAndTheReadout) {
    EXPECT_EQ(run("vq.show(1, 320, 320, 300)"), "");
    int elevations = 0;
    for (CThingy* t = thingy_table.active_list.head; t != nullptr; t = t->next) {
        if (t->sprite != nullptr && t->sprite->x == 320 && t->sprite->y == 320) {
            EXPECT_EQ(t->sprite->elevation, 44);
            ++elevations;
        }
    }
    EXPECT_EQ(elevations, 1);
    CUnit* unit = unit_scene::seen_unit(0, 400, 400);
    ASSERT_NE(unit, nullptr);
    const std::string u      = std::to_string(unit_to_id(unit));
    auto              images = [&] {
        int n = 0;
        for (CImage* i = unit->sprite->first_image; i != nullptr; i = i->next) {
            ++n;
        }
        return n;
    };
    const int before = images();
    unit->sprite->flags |= kSpriteHidden;
    EXPECT_EQ(run("vq.overlay(" + u + ", 1)"), "");
    EXPECT_EQ(images(), before) << "a unit in a transport shows no overlay";
    unit->sprite->flags &= static_cast<uint8_t>(~kSpriteHidden);
    EXPECT_EQ(run("vq.overlay(" + u + ", 1)"), "");
    EXPECT_EQ(images(), before + 1);
    EXPECT_EQ(run("vq.overlay(" + u + ", 'no_such_image')"), "no images is named no_such_image");
    minimap_composite.clear();
    EXPECT_EQ(run("print(vq.minimap())"), "false");

    // vq.readout.fx lives in a readout state: its calls run in a function of the file, after the top.
    int64_t    counter = 0;
    lua_State* L       = scripts_new_state(&counter);
    ASSERT_NE(L, nullptr);
    ASSERT_TRUE(scripts_open_sandbox(L, true));
    std::string bytecode, error;
    ASSERT_TRUE(compile_script("scripts/r.lua", R"(
function dead() vq.readout.fx(99999, 'no_such_op', {1, 2}) end
function bad(u) vq.readout.fx(u, 'glow', {a = print}) end
function live(u) vq.readout.fx(u, 'glow') end
function not_unit() vq.readout.fx('x', 'glow') end
function unknown(u) vq.readout.fx(u, 'sparkle') end
function no_part(u) vq.readout.fx(u, 'glow', {part = 'tail'}) end
)",
                               &bytecode, &error))
        << error;
    ASSERT_TRUE(run_script_file_top(L, "scripts/r.lua", bytecode, &error)) << error;
    auto call = [&](const char* name, bool with_unit) -> std::string {
        lua_getglobal(L, name);
        if (with_unit) {
            lua_pushnumber(L, unit_to_id(unit));
        }
        if (lua_pcall(L, with_unit ? 1 : 0, 0, 0) == 0) {
            return "";
        }
        const std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text.substr(text.find(": ") + 2);
    };
    EXPECT_EQ(call("dead", false), "") << "a dead unit's effect does nothing, whatever the operation";
    EXPECT_EQ(call("bad", true), "vq.readout.fx: a function, which is not data");
    EXPECT_EQ(call("live", true), "") << "a known effect: no error, shown unit or not";
    EXPECT_EQ(call("unknown", true), "vq.readout.fx: no effect is called sparkle");
    EXPECT_EQ(call("no_part", true), "vq.readout.fx: no part is called tail");
    EXPECT_EQ(call("not_unit", false), "argument 1 is a unit, a number from a hook's e or vq.units");
    lua_close(L);
}

// The local seat's effects: a sound's row by name or number, a ping in the local seat's colour, and the
// minimap's size once it has a picture.
TEST_F(ScriptEffects, SoundsPingsAndTheMinimapReadTheirArguments) {
    EXPECT_EQ(run("vq.sound(0, 100, 100) vq.sound(1, -5, 1e300)"), "") << "sound 0 and a place off the map";
    EXPECT_EQ(run("vq.sound('no_such_sound', 1, 2)"), "no sounds is named no_such_sound");
    EXPECT_NE(run("vq.sound(1, 'here', 2)").find("number"), std::string::npos);
    for (MinimapPing& ping : minimap_pings) {
        ping.active = 0;
    }
    local_player_slot = 3;
    EXPECT_EQ(run("vq.ping(320, 320)"), "");
    int pings = 0;
    for (const MinimapPing& ping : minimap_pings) {
        pings += ping.active != 0 && ping.kind == 3 ? 1 : 0;
    }
    EXPECT_EQ(pings, 1);
    for (MinimapPing& ping : minimap_pings) {
        ping.active = 0;
    }
    const MinimapScale scale = minimap_scale;
    minimap_scale            = {1, 1, 16, 128, 96};
    minimap_composite.assign(128 * 96, 0);
    EXPECT_EQ(run("local m = vq.minimap() print(m.width, m.height, m.scale)"), "128 96 16");
    minimap_composite.clear();
    minimap_scale = scale;
}

// The texts of the mode: placeholders from values or the players list, searched from the front each time.
TEST_F(ScriptEffects, MessagesFillTheirPlaceholdersAndReachTheirPlayers) {
    struct Case {
        const char* call;
        const char* line;
    };
    const Case cases[] = {
        {"vq.message('wave %s of %s', {values = {3, 25}})", "the mode says: wave 3 of 25"},
        {"vq.message('%s', {1})", "the mode says: 1"},
        {"vq.message('hello', {1, 2})", "the mode says: hello"},
        {"vq.message('%s and %s', {values = {'%s!', 'x'}})", "the mode says: x! and %s"},
        {"vq.message('%d%', {values = {12.5, 7}})", "the mode says: 12.5%"},
        {"vq.message('a %s', {values = {true}})", "the mode says: a "},
        {"vq.message(42)", "the mode says: 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(run(c.call), c.line);
    }
    // The line shows only where the local seat is among its players; the log has it on every copy.
    auto on_lines = [](const std::string& text) {
        for (const char* line : message_lines.text) {
            if (text == line) {
                return true;
            }
        }
        return false;
    };
    local_player_slot = 0;
    EXPECT_EQ(run("vq.message('for three', {3}) vq.message('for zero', {players = {0, 4}})"),
              "the mode says: for three | the mode says: for zero");
    EXPECT_FALSE(on_lines("for three"));
    EXPECT_TRUE(on_lines("for zero"));
    // Each filled placeholder is charged by the text it searches: a "%s" that every value brings back in
    // costs little in a short text and runs past the hook's budget in a long one.
    EXPECT_EQ(run("local v = {} for i = 1, 2000 do v[i] = '%s' end vq.message('%s', {values = v})"),
              "the mode says: %s");
    EXPECT_NE(run("local v = {} for i = 1, 2000 do v[i] = '%s' end "
                  "vq.message('%s' .. string.rep('x', 64000), {values = v})")
                  .find("ran past its budget of steps"),
              std::string::npos);
    EXPECT_EQ(run("vq.message('x', {players = {'a'}})"),
              "a players list holds the players' numbers, and its 1st is not a number");
}

// HUD values: numbers as %.10g, booleans as 1 and 0, nil keeping the key, 64 keys at most in their order.
TEST_F(ScriptEffects, HudValuesKeepTheirKeys) {
    EXPECT_EQ(run("vq.hud('gold', 12.5) vq.hud('on', true) vq.hud('off', false) vq.hud('name', 'x') "
                  "vq.hud('third', 1/3)"),
              "");
    EXPECT_EQ(scripts_hud_value("gold"), "12.5");
    EXPECT_EQ(scripts_hud_value("on"), "1");
    EXPECT_EQ(scripts_hud_value("off"), "0");
    EXPECT_EQ(scripts_hud_value("name"), "x");
    EXPECT_EQ(scripts_hud_value("third"), "0.3333333333");
    EXPECT_EQ(run("vq.hud('gold', nil)"), "");
    EXPECT_EQ(scripts_hud_value("gold"), "");
    EXPECT_EQ(scripts_hud_value_count(), 5u) << "nil keeps the key";
    EXPECT_EQ(run("for i = 1, 70 do vq.hud('k' .. i, i) end"), "");
    EXPECT_EQ(scripts_hud_value_count(), 64u);
    EXPECT_EQ(scripts_hud_value("k59"), "59");
    EXPECT_EQ(scripts_hud_value("k60"), "") << "the 65th key is dropped";
    EXPECT_EQ(run("vq.hud('gold', 3)"), "");
    EXPECT_EQ(scripts_hud_value("gold"), "3") << "a held key is still set with 64 keys";
}

// Timers, banners and counters as the mode HUD holds them.
TEST_F(ScriptEffects, TimersBannersAndCountersReachTheModeHud) {
    struct Case {
        const char* call;
        int32_t     kind, anchor, style, frames, full, shows;
    };
    const Case cases[] = {
        {"vq.timer('t', {label = 'go', seconds = 10})", kModeHudTimer, 0, 1, 240, 240, 0},
        {"vq.timer('t', {ends = vq.frame() - 5})", kModeHudTimer, 0, 1, 0, 0, 0},
        {"vq.timer('t', {up = true, anchor = 'Top_Left', style = 'bar', shows = 2})", kModeHudTimer, 1, 2, -1,
         0, 48},
        {"vq.timer('t', {seconds = 1, full = 100})", kModeHudTimer, 0, 1, 24, 100, 0},
        {"vq.banner('b', {title = 'Hi'})", kModeHudBanner, 0, 0, 0, 0, 120},
        {"vq.banner('b', {title = 'Hi', seconds = 0})", kModeHudBanner, 0, 0, 0, 0, 0},
        {"vq.counter('c', {label = 'wave', value = 5, of = '25'})", kModeHudCounter, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        clear_mode_hud_items();
        EXPECT_EQ(run(c.call), "");
        ASSERT_EQ(mode_hud_items().size(), 1u);
        const PortModeHudItem& item = mode_hud_items()[0];
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.anchor, c.anchor);
        EXPECT_EQ(item.style, c.style);
        EXPECT_EQ(item.frames, c.frames);
        EXPECT_EQ(item.full, c.full);
        EXPECT_EQ(item.shows, c.shows);
    }
    EXPECT_EQ(mode_hud_items()[0].value, 5);
    EXPECT_EQ(mode_hud_items()[0].of, 25);
    clear_mode_hud_items();
    EXPECT_EQ(run("vq.banner('b', {title = 'wave %s', values = {4}, lines = {1, 2, 3, {text = '%s', values = "
                  "{'x'}}, 5, 6, 7, 8, 9}})"),
              "");
    ASSERT_EQ(mode_hud_items().size(), 1u);
    EXPECT_EQ(mode_hud_items()[0].label, "wave 4");
    EXPECT_EQ(mode_hud_items()[0].lines, (std::vector<std::string>{"1", "2", "3", "x", "5", "6", "7", "8"}));
    clear_mode_hud_items();
    EXPECT_EQ(run("vq.counter('c', 3) vq.counter('c', {value = 1}) vq.counter('c', '7')"), "");
    ASSERT_EQ(mode_hud_items().size(), 1u) << "a number before the counter's table does nothing";
    EXPECT_EQ(mode_hud_items()[0].value, 7);
    EXPECT_EQ(run("vq.counter('c')"), "");
    EXPECT_TRUE(mode_hud_items().empty());
    EXPECT_EQ(run("for i = 1, 20 do vq.timer('t' .. i, {seconds = i}) end"), "");
    EXPECT_EQ(mode_hud_items().size(), 16u) << "a 17th item is dropped";
    struct Fault {
        const char* call;
        const char* message;
    };
    const Fault faults[] = {
        {"vq.timer('t', {label = 'x'})",
         "vq.timer: a timer takes ends (the frame it ends at), seconds, or up = true"},
        {"vq.timer('t', {seconds = 1, anchor = 'bottom'})", "vq.timer: there is no anchor named \"bottom\""},
        {"vq.banner('b', {tone = 'loud'})", "vq.banner: there is no tone named \"loud\""},
        {"vq.counter('c', {style = 'fancy'})", "vq.counter: there is no style named \"fancy\""},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.call);
        EXPECT_EQ(run(f.call), f.message);
    }
    EXPECT_NE(run("vq.timer('t', true)").find("table expected"), std::string::npos);
}

// A timer set again to the same end goes on counting from when it was first set.
TEST_F(ScriptEffects, ATimerSetAgainWithTheSameEndKeepsItsStart) {
    PortModeHudItem item;
    item.id     = "t";
    item.frames = 100;
    item.full   = 100;
    upsert_hud_item(item, 10);
    item.frames = 90;
    item.full   = 90;
    item.label  = "new";
    upsert_hud_item(item, 20);
    ASSERT_EQ(mode_hud_items().size(), 1u);
    EXPECT_EQ(mode_hud_items()[0].frames, 100);
    EXPECT_EQ(mode_hud_items()[0].set_frame, 10u);
    EXPECT_EQ(mode_hud_items()[0].label, "new");
    item.frames = 50;
    upsert_hud_item(item, 20);
    EXPECT_EQ(mode_hud_items()[0].frames, 50);
    EXPECT_EQ(mode_hud_items()[0].set_frame, 20u);
    remove_hud_item("t", kModeHudBanner);
    EXPECT_EQ(mode_hud_items().size(), 1u) << "another kind's id is another item";
    remove_hud_item("t", kModeHudTimer);
    EXPECT_TRUE(mode_hud_items().empty());
    EXPECT_EQ(hud_anchor_from_name("MIDDLE"), 5);
    EXPECT_EQ(hud_style_from_name("Both"), 3);
    EXPECT_EQ(hud_tone_from_name("bad"), 3);
    EXPECT_EQ(hud_tone_from_name("worse"), -1);
}

}  // namespace
