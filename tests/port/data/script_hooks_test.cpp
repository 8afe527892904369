// The script hooks of types.json, read through the types reader over a classic install the test writes:
// each document with the scripts beside it gives the exact message or the records; a read that fails takes
// no hook and no script; a later load names the functions of an earlier one; the scripts join the
// fingerprint.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_hooks.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using Scripts = std::map<std::string, std::string>;

const Scripts kHitAndTick = {{"a.lua", "function hit(e)\n    return e\nend\n"},
                             {"b.lua", "function tick()\nend\nfunction pick(u)\n    return u\nend\n"}};

// Tables, hook records and errors live outside the fixture, in state the whole process shares. The
// fixture therefore resets them on both sides of a test, and a test sees only the loads it makes
// itself.
class ScriptHooks : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the archive is opened, so records left by an earlier test cannot
        // stand in for the classic rows or shift the load numbers.
        reset_mod_tables();
        std::string error;
        archive_path_ = folder_ / "tables.mpq";
        // A fatal check, because each base and edit number in the documents points at a row of
        // these tables. Without them a read would be refused for a reason the test does not mean.
        ASSERT_TRUE(fixture::write_mpq(archive_path_, fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path_.c_str(), 1000, 0, &archive_), 1);
    }
    void TearDown() override {
        kovel_archive_close(archive_);
        reset_mod_tables();
    }

    // read: one mod's types.json with its scripts in a data folder of its own; the message, "" on success.
    std::string read(const std::string& types, const Scripts& scripts, PortModHash* hash = nullptr) {
        // The counter is raised before use, so the first read gets mod1/ and the id m1, the second
        // mod2/ and m2. A later read in the same test thus never finds the scripts of an earlier
        // one on disk.
        const std::string data = folder_ / ("mod" + std::to_string(++reads_) + "/");
        std::string       error;
        // The scripts folder is made even for an empty map, so a mod without scripts is read with
        // an empty folder, not a missing one.
        EXPECT_TRUE(plat::create_directories(data + "scripts/", &error)) << error;
        for (const auto& [name, text] : scripts) {
            const std::string path = data + "scripts/" + name;
            // A script's name may hold a folder of its own, such as z/bad.lua, and that folder
            // must exist before the file is written.
            EXPECT_TRUE(plat::create_directories(plat::parent_folder(path), &error)) << error;
            EXPECT_TRUE(plat::write_file_atomic(path, text, &error)) << error;
        }
        const std::string id = "m" + std::to_string(reads_);
        // The document goes in by pointer as text, so no types.json is written to disk. The error
        // text is asked for only after a refusal; a success gives the empty string whatever an
        // earlier read left behind.
        return read_mod_types(id, data, &types, nullptr, hash) ? std::string() : mod_error_text();
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
    std::string                  archive_path_;
    KovelArchive*                archive_ = nullptr;
    int                          reads_   = 0;
};

TEST_F(ScriptHooks, EachFaultOfADeclarationGivesItsMessageAndTakesNothing) {
    std::string many_locals = "local v0";
    for (int i = 1; i < 210; ++i) {
        many_locals += ", v" + std::to_string(i);
    }
    // The lower bound 0.0416667 is 1/24 of a second, one frame at the 24 frames a second the
    // periods are counted in. Most rows break the document and leave the scripts sound. The last
    // three do the reverse: a sound document beside a script that fails to compile, breaks a lint
    // rule, or raises an error while its top runs.
    const struct {
        const char* types;
        Scripts     scripts;
        const char* message;  // ending in '*': the message begins with the rest
    } cases[] = {
        {R"({"units": {"w": {"base": 0, "scripts": {"on_hit": "missing"}}}})", kHitAndTick,
         "units w.scripts.on_hit names missing, which no script of the mod gives (a function at a script's "
         "top)"},
        {R"({"units": {"w": {"base": 0, "scripts": {"on_hit": 5}}}})", kHitAndTick,
         "units w.scripts.on_hit names a function of the mod's scripts"},
        {R"({"units": {"w": {"base": 0, "scripts": {"tick": ""}}}})", kHitAndTick,
         "units w.scripts.tick names a function of the mod's scripts"},
        {R"({"units": {"w": {"base": 0, "scripts": {"tick": "tick", "every": 0.01}}}})", kHitAndTick,
         "units w.scripts.every takes a number from 0.0416667 to 600"},
        {R"({"units": {"w": {"base": 0, "scripts": {"tick": "tick", "every": 601}}}})", kHitAndTick,
         "units w.scripts.every takes a number from 0.0416667 to 600"},
        {R"({"units": {"w": {"base": 0, "scripts": {"on_hot": "hit"}}}})", kHitAndTick,
         "units w.scripts has no field on_hot"},
        {R"({"units": {"w": {"base": 0, "scripts": 5}}})", kHitAndTick, "units w.scripts is an object"},
        {R"({"orders": {"o": {"base": 0, "toggle": {}, "channel": {}}}})", kHitAndTick,
         "orders o is a toggle or a channel, not both"},
        {R"({"orders": {"o": {"base": 0, "charges": 2}}})", kHitAndTick,
         "orders o.charges come back one each cooldown: give cooldown too, in seconds"},
        {R"({"orders": {"o": {"base": 0, "cooldown": 10, "charges": 256}}})", kHitAndTick,
         "orders o.charges takes a number from 1 to 255"},
        {R"({"orders": {"o": {"base": 0, "toggle": {"drain": -1}}}})", kHitAndTick,
         "orders o.toggle.drain takes a number from 0 to 255"},
        {R"({"orders": {"o": {"base": 0, "channel": {"seconds": 2701}}}})", kHitAndTick,
         "orders o.channel.seconds takes a number from 0 to 2700"},
        {R"({"orders": {"o": {"base": 0, "autocast": {"every": 1}}}})", kHitAndTick,
         "orders o.autocast needs choose, a function of the mod's scripts"},
        {R"({"orders": {"o": {"base": 0, "autocast": {"choose": "pick", "every": 61}}}})", kHitAndTick,
         "orders o.autocast.every takes a number from 0.0416667 to 60"},
        {R"({"game": {"director": {"every": 2}}})", kHitAndTick,
         "game's director needs call, a function of the mod's scripts"},
        {R"({"game": {"tick": "tick", "start": "begin"}})", kHitAndTick,
         "game.start names begin, which no script of the mod gives (a function at a script's top)"},
        {R"({"game": {"tick": "tick", "pace": 1}})", kHitAndTick, "game has no field pace"},
        {R"({"generate": "roll"})", kHitAndTick,
         "types.json.generate names roll, which no script of the mod gives (a function at a script's top)"},
        // A local function is no hook: only a script's top-level globals are.
        {R"({"units": {"w": {"base": 0, "scripts": {"tick": "helper"}}}})",
         {{"a.lua", "local function helper()\nend\nfunction tick()\n    return helper()\nend\n"}},
         "units w.scripts.tick names helper, which no script of the mod gives (a function at a script's "
         "top)"},
        {R"({"units": {"w": {"base": 0, "scripts": {"tick": "tick"}}}})",
         {{"a.lua", "function tick()\nend\n"}, {"z/bad.lua", "-- one\n" + many_locals + "\n"}},
         "scripts/z/bad.lua:2: Out of local registers when trying to allocate v200: exceeded limit 200"},
        {R"({"units": {"w": {"base": 0, "scripts": {"tick": "tick"}}}})",
         {{"a.lua", "function tick()\n    total = 1\nend\n"}},
         "scripts/a.lua:2: *"},
        {R"({"units": {"w": {"base": 0, "scripts": {"tick": "tick"}}}})",
         {{"a.lua", "function tick()\nend\nerror(\"the top stops here\")\n"}},
         "scripts/a.lua:3: the top stops here"},
    };
    for (const auto& c : cases) {
        const std::string message  = read(c.types, c.scripts);
        const std::string expected = c.message;
        if (expected.back() == '*') {
            // The lint's report is worded by the lint; the read puts the file and the line before it.
            EXPECT_EQ(message.rfind(expected.substr(0, expected.size() - 1), 0), 0u)
                << c.types << ": " << message;
            // The expected text still carries its star, so the message must be at least two
            // characters longer than the prefix. For "scripts/a.lua:2: *", 18 characters long, a
            // message of 19 passes and a bare file and line does not.
            EXPECT_GT(message.size(), expected.size()) << message;
        } else {
            EXPECT_EQ(message, expected) << c.types;
        }
        const PortHookTable& table = hook_table();
        // Files and functions are checked along with the records: even where only the document is
        // wrong and both scripts are sound, the refused read may not leave the scripts' functions
        // behind for a later load to name.
        EXPECT_TRUE(table.files.empty() && table.functions.empty() && table.units.empty() &&
                    table.orders.empty() && table.games.empty() && table.generate.empty())
            << c.types;
        // Each row starts from empty tables, so a failure in one row cannot spill into the
        // emptiness check of the next.
        reset_mod_tables();
    }
}

TEST_F(ScriptHooks, DeclarationsBecomeRecordsWithTheirPeriodsInFrames) {
    // The document mixes given and omitted periods to pin the defaults, and puts a comment member
    // beside real ones to show that it is accepted where an unknown field would be refused.
    ASSERT_EQ(read(R"({
      "units": {
        "fast": {"base": 0, "scripts": {"tick": "tick", "every": 0.05, "comment": "one frame"}},
        "plain": {"base": 1, "scripts": {"on_hit": "hit", "brain": "tick"}},
        "slow": {"edit": 2, "scripts": {"on_made": "hit", "every": 600}}
      },
      "orders": {
        "burst": {"base": 0, "cooldown": 10},
        "drainer": {"base": 0, "toggle": {"on": "hit", "drain": 1.5}},
        "held": {"base": 0, "channel": {"tick": "tick", "every": 0.5, "seconds": 3}, "cooldown": 1,
                 "charges": 3.9},
        "picky": {"base": 0, "autocast": {"choose": "pick"}},
        "still": {"base": 0}
      },
      "game": {"start": "hit", "every": 2, "director": {"call": "pick", "every": 5, "comment": "ok"}},
      "generate": "pick"
    })",
                   kHitAndTick),
              "");
    const PortHookTable& table = hook_table();
    ASSERT_EQ(table.files.size(), 2u);
    EXPECT_EQ(table.files[0].name, "a.lua");
    EXPECT_EQ(table.files[1].name, "b.lua");
    // The functions follow the files' order and then their place in the file: hit from a.lua, then
    // tick and pick from b.lua.
    ASSERT_EQ(table.functions.size(), 3u);
    EXPECT_EQ(table.functions[0].name, "hit");
    EXPECT_EQ(table.functions[0].params, "e");
    EXPECT_EQ(table.functions[2].name, "pick");
    EXPECT_EQ(table.functions[2].file, "b.lua");
    EXPECT_EQ(table.functions[2].line, 3);
    EXPECT_TRUE(scripts_has_function("tick"));
    // Names are matched by exact case, so a hook that says Tick does not find tick.
    EXPECT_FALSE(scripts_has_function("Tick"));

    ASSERT_EQ(table.units.size(), 3u);
    // The number given to a new type is taken from the record, not written into the test. What is
    // fixed is that the next new type gets the next number.
    const int32_t first = table.units[0].unit_type;
    EXPECT_EQ(table.units[0].tick, "tick");
    EXPECT_EQ(table.units[0].tick_frames, 1);  // 0.05 s is 1.2 frames
    EXPECT_EQ(table.units[1].unit_type, first + 1);
    EXPECT_EQ(table.units[1].on_hit, "hit");
    EXPECT_EQ(table.units[1].brain, "tick");
    // No period was given, so one second applies: 24 frames. Both the tick and the brain period
    // take it, though this unit declares no tick function.
    EXPECT_EQ(table.units[1].tick_frames, 24);
    EXPECT_EQ(table.units[1].brain_frames, 24);
    EXPECT_EQ(table.units[2].unit_type, 2);  // the edit of a classic row
    // The longest period allowed: 600 seconds times 24 frames.
    EXPECT_EQ(table.units[2].tick_frames, 14400);

    // Only the orders that declare something get a record, in id order.
    ASSERT_EQ(table.orders.size(), 4u);
    const PortOrderHooks& burst = table.orders[0];
    // Ten seconds times 24 frames. A cooldown without charges counts as a single charge, while the
    // drainer below, which has no cooldown, gets 0.
    EXPECT_EQ(burst.cooldown, 240);
    EXPECT_EQ(burst.charges, 1);
    EXPECT_EQ(burst.is_toggle, 0);
    const PortOrderHooks& drainer = table.orders[1];
    EXPECT_EQ(drainer.is_toggle, 1);
    EXPECT_EQ(drainer.toggle_on, "hit");
    // The drain is held in 256ths, so 1.5 becomes 1.5 * 256 = 384 and keeps its fraction in an
    // integer.
    EXPECT_EQ(drainer.drain, 384);
    EXPECT_EQ(drainer.charges, 0);
    const PortOrderHooks& held = table.orders[2];
    EXPECT_EQ(held.is_channel, 1);
    // The two times of a channel convert separately: a tick each 0.5 s is 12 frames, and the 3 s
    // it lasts are 72.
    EXPECT_EQ(held.channel_frames, 12);
    EXPECT_EQ(held.channel_duration, 72);
    EXPECT_EQ(held.cooldown, 24);
    // A fractional count is cut, not rounded: 3.9 gives 3.
    EXPECT_EQ(held.charges, 3);
    const PortOrderHooks& picky = table.orders[3];
    EXPECT_EQ(picky.autocast_choose, "pick");
    // An autocast without a period is asked every half second, 12 frames, not the full second that
    // a unit's tick defaults to.
    EXPECT_EQ(picky.autocast_frames, 12);

    ASSERT_EQ(table.games.size(), 1u);
    EXPECT_EQ(table.games[0].start, "hit");
    EXPECT_EQ(table.games[0].tick_frames, 48);
    EXPECT_EQ(table.games[0].director, "pick");
    EXPECT_EQ(table.games[0].director_frames, 120);
    EXPECT_EQ(table.generate, "pick");
    EXPECT_EQ(table.generate_source, 1);

    // The lookups follow the records; a type or order without one has none.
    build_hook_lookups();
    ASSERT_NE(scripts_unit_hooks(first), nullptr);
    EXPECT_EQ(scripts_unit_hooks(first)->tick, "tick");
    EXPECT_EQ(scripts_unit_hooks(3), nullptr);
    // The bound itself and -1 give null as well, so a caller need not check the range of a type
    // number before asking.
    EXPECT_EQ(scripts_unit_hooks(kHookUnitLookup), nullptr);
    EXPECT_EQ(scripts_unit_hooks(-1), nullptr);
    ASSERT_NE(scripts_order_hooks(burst.order), nullptr);
    EXPECT_EQ(scripts_order_hooks(burst.order)->cooldown, 240);
    EXPECT_EQ(scripts_order_hooks(kHookOrderLookup), nullptr);
    EXPECT_EQ(scripts_game_hooks().director, "pick");
}

TEST_F(ScriptHooks, ALaterLoadNamesAnEarlierOnesFunctionsAndReplacesItsTypesHooksWhole) {
    ASSERT_EQ(
        read(R"({"units": {"w": {"edit": 5, "scripts": {"on_hit": "hit", "tick": "tick"}}}})", kHitAndTick),
        "");
    // No scripts of its own: its hooks name the first load's functions.
    ASSERT_EQ(read(R"({"units": {"w": {"edit": 5, "scripts": {"on_death": "hit"}}}})", {}), "");
    const PortHookTable& table = hook_table();
    // The later load adds a record for type 5 and leaves the earlier one in place. Which of them
    // counts is settled when the lookups are built, and that is what lets a load be put away
    // again.
    ASSERT_EQ(table.units.size(), 2u);
    EXPECT_EQ(table.units[0].source, 1);
    EXPECT_EQ(table.units[1].source, 2);
    build_hook_lookups();
    ASSERT_NE(scripts_unit_hooks(5), nullptr);
    EXPECT_EQ(scripts_unit_hooks(5)->on_death, "hit");
    EXPECT_EQ(scripts_unit_hooks(5)->on_hit, "") << "the later record is used whole, its empty hooks too";

    // Putting the later load away brings the first one's hooks back.
    drop_script_loads_after(1);
    // The lookups are built again after each change to the records; the checks below ask the
    // lookup, not the table.
    build_hook_lookups();
    ASSERT_EQ(table.units.size(), 1u);
    EXPECT_EQ(scripts_unit_hooks(5)->on_hit, "hit");
    // The load put away had no scripts of its own, so both files of the first one must still be
    // there.
    EXPECT_EQ(table.files.size(), 2u);
    drop_script_loads_after(0);
    EXPECT_TRUE(table.files.empty() && table.functions.empty() && table.units.empty());
}

TEST_F(ScriptHooks, TheScriptsReadJoinTheFingerprintByPathAndText) {
    std::string seen;
    // In place of a digest, this hash collects the raw bytes it is fed, which lets the test search
    // them for paths and texts. The lambda captures nothing and reaches the string through the
    // context pointer.
    PortModHash hash{[](void* context, const void* bytes, size_t size) {
                         static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
                     },
                     &seen};
    ASSERT_EQ(read(R"({"units": {"w": {"base": 0, "scripts": {"tick": "tick"}}}})", kHitAndTick, &hash), "");
    const size_t a = seen.find("scripts/a.lua");
    const size_t b = seen.find("scripts/b.lua");
    ASSERT_NE(a, std::string::npos) << seen;
    ASSERT_NE(b, std::string::npos) << seen;
    // The order is part of the fingerprint: the same scripts fed in another order would give other
    // bytes, so the paths must come sorted.
    EXPECT_LT(a, b);
    EXPECT_NE(seen.find(kHitAndTick.at("b.lua")), std::string::npos);
}

}  // namespace
