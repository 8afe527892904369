// The statuses, auras, weapon statuses and effect blocks of types.json, read through the types reader over a
// classic install the test writes: each faulty document gives its exact message and keeps nothing of its
// read; sound ones give the declarations with their conversions; a later read names the statuses of an
// earlier one, never the other way round; live tables follow a push and a drop by key.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/shell/mod_read.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_statuses.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// Each test starts from an opened classic archive of fixture tables in a temporary folder, and
// from mod tables that are reset before and after it. The declarations are reached through free
// functions and shared by the whole process, so without the resets one test's statuses would still
// be there for the next.
class Statuses : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before any assertion that can stop SetUp, so the tables are empty even when
        // writing or opening the archive fails.
        reset_mod_tables();
        std::string error;
        archive_path_ = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(archive_path_, fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path_.c_str(), 1000, 0, &archive_), 1);
    }
    // gtest runs this even after a fatal failure in SetUp, so archive_ can still be null here.
    void TearDown() override {
        kovel_archive_close(archive_);
        reset_mod_tables();
    }

    // read: one types.json with a script that gives "ended"; the message, "" on success. A failed read is
    // undone as the loader undoes it.
    std::string read(const std::string& types) {
        // The counter goes up before it is used, so the first read gets folder mod1/ and id m1 and
        // no two reads of a test share either. A test that reads twice is therefore seen as two
        // mods, not as one mod read again.
        const std::string data = folder_ / ("mod" + std::to_string(++reads_) + "/");
        std::string       error;
        EXPECT_TRUE(plat::create_directories(data + "scripts/", &error)) << error;
        // This is the one script function an on_end or a script block can name. The cases for
        // "nowhere" and "gone" fail because neither is in this file.
        EXPECT_TRUE(
            plat::write_file_atomic(data + "scripts/s.lua", "function ended(e)\n    return e\nend\n", &error))
            << error;
        // Taken before the read, because a read can have stored sound parts by the time it meets a
        // fault. Only a failed read goes back to it; a successful one stays, and the tests with
        // several reads build on that.
        PortModTablesSnapshot before;
        save_mod_tables(before);
        if (read_mod_types("m" + std::to_string(reads_), data, &types, nullptr, nullptr)) {
            return std::string();
        }
        // Copied into a string of its own before the restore, so the message does not depend on
        // what the restore puts back.
        const std::string message = mod_error_text();
        restore_mod_tables(before);
        return message;
    }
    // Wraps one status body under the name "s", which is why the messages for these cases begin
    // with "statuses s". A body of "{}" gives {"statuses": {"s": {}}}.
    static std::string status(const std::string& body) { return R"({"statuses": {"s": )" + body + "}}"; }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
    std::string                  archive_path_;
    KovelArchive*                archive_ = nullptr;
    int                          reads_   = 0;
};

// A list of n blocks: a wait holding the rest, nested `depth` deep.
std::string nested_waits(int depth) {
    // Depth counts lists, not waits: depth 1 is the bare teleport list and each turn of the loop
    // puts one wait around it. Depth 8 is thus seven waits around a teleport, and depth 9 has one
    // list too many.
    std::string text = R"([{"do": "teleport"}])";
    for (int d = 1; d < depth; ++d) {
        text = R"([{"do": "wait", "blocks": )" + text + "}]";
    }
    return text;
}

TEST_F(Statuses, EachFaultOfADeclarationGivesItsMessageAndTakesNothing) {
    // One block more than the 256 a list may hold, each of them sound, so the count is the only
    // fault.
    std::string blocks_257 = "[";
    for (int i = 0; i < 257; ++i) {
        blocks_257 += std::string(i ? ", " : "") + R"({"do": "teleport"})";
    }
    blocks_257 += "]";
    // The least a sound status needs. It stands without braces because the cases below close the
    // objects themselves.
    const std::string ok          = R"("duration": 1)";
    // The path the message gives for the ninth list. The first list is "orders o.blocks" and
    // levels 2 to 9 each add "[0].blocks", eight times in all, matching nested_waits(9).
    std::string       nine_levels = "orders o.blocks";
    for (int level = 2; level <= 9; ++level) {
        nine_levels += "[0].blocks";
    }
    // Each case has a single fault, so the message cannot depend on which fault is found first.
    // The duration range is in seconds, and its lower end, 0.0416667, is one frame at 24 frames a
    // second. In the case with auras "s" and "t" the message is about aura 2, so "s" was found
    // although "statuses" comes after "units" in the text: the order of the sections does not
    // matter within one read.
    const struct {
        std::string types;
        std::string message;
    } cases[] = {
        {R"({"statuses": []})", "statuses is an object, each status by its name"},
        {status("{}"), "statuses s needs a duration, in seconds"},
        {status(R"({"duration": 0.01})"), "statuses s.duration takes a number from 0.0416667 to 2700"},
        {status(R"({"duration": 2700.5})"), "statuses s.duration takes a number from 0.0416667 to 2700"},
        {status(R"({"duration": 1, "speed": 5})"), "statuses s has no field speed"},
        {status(R"({"duration": 1, "max_stacks": 0})"), "statuses s.max_stacks takes a number from 1 to 255"},
        {status(R"({"duration": 1, "stacking": "pile"})"),
         "statuses s.stacking is one of refresh, stack, ignore"},
        {status(R"({"duration": 1, "attack_cooldown": -91})"),
         "statuses s.attack_cooldown takes a number from -90 to 400"},
        {status(R"({"duration": 1, "cannot_move": 1})"), "statuses s.cannot_move takes true or false"},
        {status(R"({"duration": 1, "on_end": "nowhere"})"),
         "statuses s's on_end names nowhere, which no script of the mod gives (a function at a script's "
         "top)"},
        {status(R"({"duration": 1, "side": "neutral"})"), "statuses s.side is one of good, bad"},
        {status(R"({"duration": 1, "overlay": -1})"),
         "statuses s.overlay names no images -1 the mod or the original has"},
        {status(R"({"duration": 1, "end_image": "no_such_image"})"),
         "statuses s.end_image names no images no_such_image the mod or the original has"},
        {status(R"({"duration": 1, "look": 3})"), "statuses s's look is an object"},
        {status(R"({"duration": 1, "look": {"kind": "sleepy"}})"),
         "statuses s's look's kind is one of root, disarm, dot, heal, armor_down, armor_up, haste, jam, "
         "slow, "
         "swift, might, weak, frail, tough"},
        {status(R"({"duration": 1, "look": {"hue": "#12ab"}})"),
         "statuses s's look's hue is #rrggbb, or for or against to take its side's colour"},
        {status(R"({"duration": 1, "look": {"show": "wire"}})"),
         "statuses s's look's show is a list of readout, wire and group"},
        {status(R"({"duration": 1, "look": {"show": ["wire", "map"]}})"),
         "statuses s's look's show names map, which is not readout, wire or group"},
        {R"({"units": {"u": {"base": 0, "aura": []}}, "statuses": {"s": {)" + ok + "}}}",
         "units u.aura is one aura or a list of up to three"},
        {R"({"units": {"u": {"base": 0, "aura": [{"status": "s"}, {"status": "s"}, {"status": "s"},
            {"status": "s"}]}}, "statuses": {"s": {)" +
             ok + "}}}",
         "units u.aura is one aura or a list of up to three"},
        {R"({"units": {"u": {"base": 0, "aura": [{"status": "s"}, {"status": "t"}]}}, "statuses": {"s": {)" +
             ok + "}}}",
         "units u.aura 2.status names no status of the mod's (t)"},
        {R"({"units": {"u": {"base": 0, "aura": {"radius": 5}}}, "statuses": {"s": {)" + ok + "}}}",
         "units u.aura needs status, a status by name"},
        {R"({"weapons": {"w": {"base": 0, "status": 7}}})",
         "weapons w.status names no status of the mod's (7)"},
        {R"({"orders": {"o": {"edit": 3, "blocks": )" + blocks_257 + "}}}",
         "orders o.blocks has more than 256 blocks"},
        {R"({"orders": {"o": {"edit": 3, "blocks": )" + nested_waits(9) + "}}}",
         nine_levels + " nests blocks deeper than 8"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "repeat", "blocks": {}}]}}})",
         "orders o.blocks[0] needs blocks, the blocks it repeats"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "repeat", "blocks": []}]}}})",
         "orders o.blocks[0] needs blocks, the blocks it repeats"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "heal", "amount": 5, "weapon": 0}]}}})",
         "orders o.blocks[0] has no field weapon"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "heal"}]}}})", "orders o.blocks[0] needs amount"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "damage"}]}}})",
         "orders o.blocks[0] needs amount, the damage, or share, a share of the unit's most life in percent"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "dance"}]}}})",
         "orders o.blocks[0] does \"dance\", which is no block the engine runs; a block does one of fire, "
         "damage, "
         "heal, energy, status, remove_statuses, spawn, teleport, sound, show, wait, repeat, script"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [5]}}})",
         "orders o.blocks[0] is a block, an object with \"do\""},
        {R"({"orders": {"o": {"edit": 3, "blocks": {}}}})", "orders o.blocks is a list of blocks"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "script", "call": "gone"}]}}})",
         "orders o.blocks[0].call names gone, which no script of the mod gives (a function at a script's "
         "top)"},
        {R"({"orders": {"o": {"edit": 3, "blocks": [{"do": "status", "status": "later"}]}}})",
         "orders o.blocks[0].status names no status of the mod's (later)"},
    };
    // There is no reset between the cases. If a failed read left something behind, the emptiness
    // check would fail in that case and in those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types);
        EXPECT_EQ(read(c.types), c.message);
        const PortStatusDeclarations& d = status_declarations();
        // All four lists are checked because several cases put a sound status "s" beside a faulty
        // aura. The status must go as well, not only the part that was at fault.
        EXPECT_TRUE(d.statuses.empty() && d.auras.empty() && d.weapons.empty() && d.orders.empty());
    }
}

TEST_F(Statuses, SoundDeclarationsKeepTheirValuesAsTheGameUsesThem) {
    const struct {
        std::string body;
        PortStatus  want;  // only the fields a case sets are compared below
        // Picks the group of fields the loop compares. A name that matches no branch falls through
        // to the image checks, so a new group needs its own branch.
        std::string fields;
    } cases[] = {
        {R"({"duration": 0.0416667})", {.duration = 1}, "duration"},
        {R"({"duration": 2700})", {.duration = 64800}, "duration"},
        {R"({"duration": 1, "max_stacks": 9})", {.duration = 24, .max_stacks = 1}, "stacks"},
        {R"({"duration": 1, "stacking": "stack"})",
         {.duration = 24, .stacking = kStackingStack, .max_stacks = 5},
         "stacks"},
        {R"({"duration": 1, "move_speed": 12.9, "damage_per_second": 0.5})",
         {.duration = 24, .move_speed = 12, .damage_per_second = 128},
         "numbers"},
        {R"({"duration": 1, "move_speed": -12.9, "life_per_second": -1.5})",
         {.duration = 24, .move_speed = -12, .life_per_second = -384},
         "numbers"},
        {R"({"duration": 1, "look": {"colour": "#A0B0C0", "hue": "for"}})",
         {.hue = 0, .has_hue = false},
         "hue"},
        {R"({"duration": 1, "look": {"hue": "#A0b0C0"}})", {.hue = 0xA0B0C0, .has_hue = true}, "hue"},
        {R"({"duration": 1, "look": {"colour": "#a0b0c0"}})", {.hue = 0xA0B0C0, .has_hue = true}, "hue"},
        {R"({"duration": 1, "look": {"show": []}})",
         {.show_readout = false, .show_wire = false, .show_group = false},
         "show"},
        {R"({"duration": 1, "look": {"show": ["group"]}})",
         {.show_readout = false, .show_wire = false, .show_group = true},
         "show"},
        {R"({"duration": 1})", {.show_readout = true, .show_wire = true, .show_group = true}, "show"},
        {R"({"duration": 1, "overlay": 4000, "start_image": 2})",
         {.overlay = 4000, .start_image = 2},
         "images"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // A sound read stays in the tables, so without this the next case would add to the last
        // one's, and the count of one and the index 0 below could no longer be relied on.
        reset_mod_tables();
        ASSERT_EQ(read(status(c.body)), "");
        ASSERT_EQ(status_declarations().statuses.size(), 1u);
        const PortStatus& s = status_declarations().statuses[0];
        // Seconds become whole frames at 24 a second: 0.0416667 gives 1 and 2700 gives 64800.
        if (c.fields == "duration") {
            EXPECT_EQ(s.duration, c.want.duration);
        } else if (c.fields == "stacks") {
            // The limit only counts for the stacking kind "stack". A max_stacks of 9 without it is
            // kept as 1, and "stack" without a limit gets 5.
            EXPECT_EQ(s.stacking, c.want.stacking);
            EXPECT_EQ(s.max_stacks, c.want.max_stacks);
        } else if (c.fields == "numbers") {
            // Move speed loses its fraction towards zero, so 12.9 gives 12 and -12.9 gives -12.
            // The amounts per second are kept in 256ths: 0.5 gives 128 and -1.5 gives -384. Fields
            // a case does not name are compared with the defaults of PortStatus.
            EXPECT_EQ(s.move_speed, c.want.move_speed);
            EXPECT_EQ(s.damage_per_second, c.want.damage_per_second);
            EXPECT_EQ(s.life_per_second, c.want.life_per_second);
        } else if (c.fields == "hue") {
            // "colour" is read as a hue when no "hue" is given. When both are there "hue" wins, so
            // "for" leaves has_hue false in spite of the colour. Hex digits count in either case.
            EXPECT_EQ(s.hue, c.want.hue);
            EXPECT_EQ(s.has_hue, c.want.has_hue);
        } else if (c.fields == "show") {
            // An empty list and a missing one differ: [] turns all three off, while no "show" at
            // all leaves all three on.
            EXPECT_EQ(s.show_readout, c.want.show_readout);
            EXPECT_EQ(s.show_wire, c.want.show_wire);
            EXPECT_EQ(s.show_group, c.want.show_group);
        } else {
            EXPECT_EQ(s.overlay, c.want.overlay);
            EXPECT_EQ(s.start_image, c.want.start_image);
            // No case gives an end image, and -1 stands for none. 0 would not do as that mark if
            // it is a valid image number.
            EXPECT_EQ(s.end_image, -1);
        }
    }
}

TEST_F(Statuses, AurasWeaponsAndBlocksNameStatusesOfThisReadOrEarlierOnes) {
    ASSERT_EQ(read(R"({"statuses": {"first": {"duration": 1}},
                       "units": {"u": {"base": 0, "aura": {"status": "first"}}},
                       "weapons": {"w": {"base": 0, "status": "first"}},
                       "orders": {"empty": {"edit": 4, "blocks": []},
                                  "o": {"edit": 3, "blocks": [{"do": "wait", "seconds": 0.5, "blocks": [
                                           {"do": "status", "radius": 96, "status": "first"},
                                           {"do": "repeat", "times": 3, "blocks": [{"do": "script", "call": "ended"}]}]},
                                         {"do": "damage", "amount": 12.7}]}}})"),
              "");
    // A reference, not a copy: the reads further down add to the same declarations, and the counts
    // at the end of the test see them through d.
    const PortStatusDeclarations& d = status_declarations();
    ASSERT_EQ(d.auras.size(), 1u);
    // The aura gives only its status, so these are the defaults: radius 160, allies, renewed every
    // 24 frames, which is one second, with the carrier included and buildings left out.
    EXPECT_EQ(d.auras[0].radius, 160);
    EXPECT_EQ(d.auras[0].targets, kTargetsAllies);
    EXPECT_EQ(d.auras[0].every, 24);
    EXPECT_TRUE(d.auras[0].self);
    EXPECT_FALSE(d.auras[0].buildings);
    ASSERT_EQ(d.weapons.size(), 1u);
    EXPECT_EQ(d.weapons[0].status, "first");
    // An empty list declares nothing; the other is flat with each block's end past its nested ones.
    ASSERT_EQ(d.orders.size(), 1u);
    // The order number is the value of "edit". Order "empty", with edit 4, is the one that is
    // missing.
    EXPECT_EQ(d.orders[0].order, 3);
    // Refers into d.orders, which the read of "deep" below adds to. That can move the elements, so
    // b must not be used after that read.
    const std::vector<PortEffectBlock>& b = d.orders[0].blocks;
    ASSERT_EQ(b.size(), 5u);
    // Blocks lie in the order they are written, parents before their children, and end is the
    // index of the first block after everything nested in one. The wait at 0 holds blocks 1 to 3
    // and ends at 4; the repeat at 2 holds the script at 3 and also ends at 4. A block with
    // nothing inside ends at its own index plus one, as the status at 1 does with 2.
    const int32_t kinds[] = {kEffectWait, kEffectStatus, kEffectRepeat, kEffectScript, kEffectDamage};
    const int32_t ends[]  = {4, 2, 4, 4, 5};
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].kind, kinds[i]) << i;
        EXPECT_EQ(b[i].end, ends[i]) << i;
    }
    // Half a second at 24 frames a second.
    EXPECT_EQ(b[0].frames, 12);
    // The block names no targets, and here the default is enemies, unlike the allies of an aura.
    EXPECT_EQ(b[1].targets, kTargetsEnemies);
    EXPECT_EQ(b[1].radius, 96);
    // A repeat keeps its number of times in amount, the field in which a damage block keeps its
    // damage.
    EXPECT_EQ(b[2].amount, 3);
    // 12.7 loses its fraction and is not rounded up to 13.
    EXPECT_EQ(b[4].amount, 12);
    EXPECT_EQ(b[4].damage_type, 3);

    // Eight levels are fine; a later read names the earlier status, an earlier one cannot name a later one.
    EXPECT_EQ(read(R"({"orders": {"deep": {"edit": 5, "blocks": )" + nested_waits(8) + "}}}"), "");
    EXPECT_EQ(
        read(
            R"({"weapons": {"w2": {"base": 0, "status": "first"}}, "statuses": {"second": {"duration": 2}}})"),
        "");
    // The one weapon and one status of the first read, plus one of each from the last. The read of
    // "deep" added only an order.
    EXPECT_EQ(d.weapons.size(), 2u);
    EXPECT_EQ(d.statuses.size(), 2u);
}

TEST_F(Statuses, LiveTablesFollowARedefinitionByKeyAndADropFreesTheSlotsOfGoneKeys) {
    ASSERT_EQ(read(R"({"statuses": {"b": {"duration": 1, "move_speed": 10}, "a": {"duration": 1},
                                     "ab": {"duration": 1}},
                       "weapons": {"w": {"base": 0, "status": "b"}}})"),
              "");
    // The records are cleared before the tables are built, and record 0 is filled by hand only
    // after both steps, so neither can wipe the slots set below.
    clear_status_records(8);
    build_status_tables();
    // Also a reference: the push and the drops below are checked through it without fetching the
    // tables again.
    const PortStatusTables& t = status_tables();
    ASSERT_TRUE(t.live);
    // Sorted by key, a key that begins another first.
    ASSERT_EQ(t.statuses.size(), 3u);
    EXPECT_EQ(t.statuses[0].key, "a");
    EXPECT_EQ(t.statuses[1].key, "ab");
    EXPECT_EQ(t.statuses[2].key, "b");
    // The weapon table holds the position in t.statuses counted from 0, so "b" is 2. The slots of
    // a unit count from 1, where the same "b" is 3, because 0 marks a free slot. Mixing the two is
    // off by one status.
    EXPECT_EQ(t.weapons[static_cast<size_t>(status_declarations().weapons[0].weapon)], 2);
    // Marks the load that the first drop below goes back to, so it has to be taken before the
    // push.
    const uint32_t first_load = mod_tables().mod_load_index;

    // A unit carrying "b" and "ab": a push that redefines "b" and adds "aa" moves the slots to the new
    // indexes and changes "b" in place.
    PortUnitStatuses& r = status_unit_records()[0];
    r.owner             = 5;
    r.count             = 2;
    // The first number is the index counted from 1: 3 is "b" and, in the next slot, 2 is "ab".
    r.slots[0]          = PortStatusSlot{3, 10, 1, 0, 0};
    r.slots[1]          = PortStatusSlot{2, 10, 1, 0, 0};
    // No build call follows, since a read brings the tables up to date itself once they are live.
    // The order becomes a, aa, ab, b: four statuses and not five, because the new "b" takes the
    // place of the old one.
    ASSERT_EQ(read(R"({"statuses": {"b": {"duration": 1, "move_speed": 30}, "aa": {"duration": 1}}})"), "");
    ASSERT_EQ(t.statuses.size(), 4u);
    EXPECT_EQ(r.slots[0].index, 4);
    EXPECT_EQ(r.slots[1].index, 3);
    // "ab" has no move speed, so the sum is that of "b" alone, and it shows the new value without
    // the slot being set again.
    EXPECT_EQ(status_modifier_sum(r, kModifierMoveSpeed), 30);

    // Dropping the push brings the first "b" back; dropping everything frees both slots, end effects none.
    drop_statuses_after(first_load);
    EXPECT_EQ(t.statuses.size(), 3u);
    EXPECT_EQ(r.slots[0].index, 3);
    EXPECT_EQ(status_modifier_sum(r, kModifierMoveSpeed), 10);
    // Every load goes, yet the tables stay live with nothing in them. The unit keeps its record
    // and only loses its slots.
    drop_statuses_after(0);
    EXPECT_TRUE(t.live);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.slots[0].index, 0);
    EXPECT_EQ(r.slots[1].index, 0);
    // TearDown does not call this itself, so the test gives up its unit records here.
    clear_status_records(0);
}

// Amounts are in 256ths per second and a second has three ticks, so most amounts do not divide
// evenly. What is left over goes into the next tick. For 256: 256 gives 85 and leaves 1, 257 gives
// 85 and leaves 2, 258 gives 86 and leaves 0.
TEST(StatusTicks, TheThreeTicksOfASecondGiveTheAmountExactlyAndKeepTheSign) {
    const struct {
        int32_t amount, stacks;
        int32_t ticks[3];
    } cases[] = {
        {256, 1, {85, 85, 86}},
        {-256, 1, {-85, -85, -86}},
        {24 * 256, 1, {2048, 2048, 2048}},
        {-1000, 3, {-1000, -1000, -1000}},
        {1, 2, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        // One remainder per case, carried through its three ticks. Setting it to 0 inside the loop
        // would give 85 three times and lose 1 of 256 each second.
        uint16_t remainder = 0;
        int64_t  sum       = 0;
        for (int i = 0; i < 3; ++i) {
            const int32_t d = per_tick_amount(c.amount, c.stacks, &remainder);
            EXPECT_EQ(d, c.ticks[i]) << c.amount << " x" << c.stacks << " tick " << i;
            // What is left after dividing by three is at most 2. It is unsigned, so for negative
            // amounts it counts the size and the sign comes from the amount.
            EXPECT_LE(remainder, 2);
            sum += d;
        }
        // Widened before the multiplication, so that a large amount times its stacks does not
        // overflow 32 bits.
        EXPECT_EQ(sum, static_cast<int64_t>(c.amount) * c.stacks);
    }
}

// A side of -1 holds even over a move speed of 50, which by itself gives 1. Without a given side,
// more damage taken or being unable to move gives -1. Damage and life of equal size cancel out,
// and both that tie and a status without modifiers give 1.
TEST(StatusSides, AGivenSideHoldsAndOtherwiseTheModifiersDecide) {
    const struct {
        PortStatus status;
        int32_t    side;
    } cases[] = {
        {{.move_speed = 50, .side = -1}, -1},
        {{.move_speed = 50}, 1},
        {{.damage_taken = 10}, -1},
        {{.cannot_move = true}, -1},
        {{.damage_per_second = 256, .life_per_second = 256}, 1},
        {{}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_side(c.status), c.side);
    }
}

}  // namespace
