// The scripts' state of a game: a reused unit record starts clean, the saved section gives the block back
// byte for byte (and its older versions with what they lack cleared), every damaged count, index and kind
// is refused with its reason before anything reaches the block, and the state hash sees one kept value.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_rules.h"
#include "port/data/port_script_state.h"
#include "port/formats/port_formats.h"
#include "port/replay/port_saved_scripts.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"
#include "tests/support/temp_folder.h"

namespace {

// SetUp makes this the unit table's capacity, and it sizes the per-unit arrays copied here, so the
// capacity a section carries must equal it: the case with 3400 is refused against 1700.
constexpr int32_t kUnits = 1700;

using Bytes = std::vector<uint8_t>;

// Every area of the block as bytes, for comparing one block with another.
Bytes block_bytes() {
    const ScriptStateBlock& b = script_state();
    Bytes                   out;
    // Raw bytes are appended, so two blocks compare equal when every byte of these areas agrees,
    // whatever the types of the fields.
    auto                    add = [&out](const void* p, size_t n) {
        const auto* bytes = static_cast<const uint8_t*>(p);
        out.insert(out.end(), bytes, bytes + n);
    };
    // Each array goes in at its full room and not at its count in use, so a stale entry past a
    // count still shows in the comparison.
    add(b.unit_records, sizeof(ScriptUnitRecord) * kUnits);
    add(b.events, sizeof(ScriptEvent) * kScriptEventRoom);
    add(b.channels, sizeof(ScriptChannel) * kScriptChannelRoom);
    add(b.reveals, sizeof(ScriptReveal) * kScriptRevealRoom);
    add(script_reveal_wides(), sizeof(ScriptRevealWide) * kScriptRevealRoom);
    add(b.last_attackers, sizeof(uint32_t) * kUnits);
    add(b.header_area, sizeof(ScriptHeaderArea));
    add(b.dead, sizeof(ScriptDeadArea));
    return out;
}

// Names count from 1: name 1 is names[0], "hits", and name 2 is names[1], "charged". Name 0 stands
// for no name, which is why a value that has a kind but name 0 is refused on load.
void keep(KeptValue& v, uint16_t name, uint8_t kind, double value) {
    v.name = name;
    v.kind = kind;
    set_kept_value_number(v, value);
}

// A game on frame 500 with running channels, queued events, kept values, a reveal and a dead unit's values.
void fill_block() {
    const ScriptStateBlock& b = script_state();
    ScriptStateHeader&      h = b.header_area->header;
    h.frame                   = 500;
    h.tick_countdown          = 7;
    h.started                 = 1;
    // Two names are set because name_count is 2 and the values below use names 1 and 2; a value
    // under a name past that count makes the section refused.
    h.name_count              = 2;
    std::strcpy(b.header_area->names[0], "hits");
    std::strcpy(b.header_area->names[1], "charged");
    keep(h.game_values[0], 1, kKeptNumber, 12.5);
    // The first argument is the table place, counted from 1. The second is the unit's own number,
    // with the place in its low 11 bits and a part above them that differs between units of one
    // place: 3 | (4 << 11) is 8195.
    ScriptUnitRecord* r = scripts_unit_record(3, 3 | (4u << 11));
    ASSERT_NE(r, nullptr);
    r->owned          = 1;
    r->tick_countdown = 9;
    r->orders[0]      = {141, 2, kScriptOrderHasCharges, 30, 5};
    keep(r->values[0], 1, kKeptNumber, 3);
    keep(r->values[1], 2, kKeptBoolean, 1);
    // The count must match the entries filled below, since parts_of_block copies just as many
    // events as it says; the same goes for the channels, the reveals and the dead.
    h.event_count            = 3;
    b.events[0]              = {kScriptEventHit, 1, 5, 3, 9, 4000, 0, 0, 100, 200, 256 * 12, 256 * 10};
    b.events[1]              = {kScriptEventDeath, 2, 0, 9, 3, 12, 0, 0, -4, 8, 0, 0};
    b.events[2]              = {kScriptEventChannelStop, 1, 1000, 3, 0, 0, 6, 0, 50, 60, 0, 11};
    h.channel_count          = 2;
    b.channels[0]            = {3, 9, 141, 4, 0, 2, 300, 400, 290, 410, 1, {0, 0, 0}};
    b.channels[1]            = {7, 0, 1023, 1, 48, 0, -1, -1, 0, 0, 2, {0, 0, 0}};
    h.reveal_count           = 1;
    // The last field is the mask of the low players: 0x5 has bits 0 and 2 set, so this reveal
    // names players 0 and 2.
    b.reveals[0]             = {640, 320, 4, 96, 0x5};
    // The wide words go on where the 32-bit mask ends: the first starts at player 32, so its bit 1
    // is player 33, and the second starts at 64, so its bit 0 is player 64. With the mask 0x5 the
    // reveal names four players.
    script_reveal_wides()[0] = {{0x2, 0x1}};  // players 33 and 64
    b.last_attackers[2]      = 9;
    b.dead->count            = 2;
    b.dead->entries[0].unit  = 11;
    keep(b.dead->entries[0].values[0], 1, kKeptNumber, -2);
    // This entry keeps no values, so the round trip also covers a dead unit with nothing but its
    // number.
    b.dead->entries[1].unit = 12;
}

// The parts of a section as a file may hold them, written with the program's framing.
struct SectionParts {
    // The defaults are those of this build, so a case that changes one field damages that field
    // alone.
    uint32_t                      version     = kScriptsSectionVersion;
    uint32_t                      capacity    = kUnits;
    uint32_t                      record_size = sizeof(ScriptUnitRecord);
    uint32_t                      header_size = sizeof(ScriptHeaderArea);
    std::vector<ScriptUnitRecord> records     = std::vector<ScriptUnitRecord>(kUnits);
    ScriptHeaderArea              header{};
    std::vector<ScriptEvent>      events;
    std::vector<ScriptChannel>    channels;
    std::vector<ScriptReveal>     reveals;
    std::vector<ScriptRevealWide> wides;
    std::vector<uint32_t>         attackers = std::vector<uint32_t>(kUnits);
    std::vector<ScriptDeadValues> dead;
    // Held apart from the size of dead, so that a case can write a count that disagrees with the
    // entries after it.
    uint32_t                      dead_count = 0;
};

// Copies the block into parts a test may change freely. The header's counts say how much of each
// array is taken, so they must lie within the arrays' rooms when this is called.
SectionParts parts_of_block() {
    const ScriptStateBlock& b = script_state();
    SectionParts            p;
    p.records.assign(b.unit_records, b.unit_records + kUnits);
    p.header = *b.header_area;
    p.events.assign(b.events, b.events + p.header.header.event_count);
    p.channels.assign(b.channels, b.channels + p.header.header.channel_count);
    p.reveals.assign(b.reveals, b.reveals + p.header.header.reveal_count);
    // The wides have no count of their own: there is one for each reveal, at the same index.
    p.wides.assign(script_reveal_wides(), script_reveal_wides() + p.header.header.reveal_count);
    p.attackers.assign(b.last_attackers, b.last_attackers + kUnits);
    p.dead.assign(b.dead->entries, b.dead->entries + b.dead->count);
    p.dead_count = b.dead->count;
    return p;
}

// The code under test reads global switches and the unit table's capacity, so each test runs with
// both switches on and room for kUnits units, starts from a cleared block, and has the old values
// put back afterwards.
class SavedScripts : public ::testing::Test {
protected:
    void SetUp() override {
        capacity_           = unit_table.capacity;
        rules_              = mod_rules_on;
        scripts_            = scripts_on;
        unit_table.capacity = kUnits;
        mod_rules_on        = 1;
        scripts_on          = 1;
        scripts_clear_state(kUnits);
    }
    void TearDown() override {
        scripts_clear_state(0);
        unit_table.capacity = capacity_;
        mod_rules_on        = rules_;
        scripts_on          = scripts_;
    }

    using File = std::unique_ptr<FILE, int (*)(FILE*)>;
    // The file closes when the File goes out of scope, so what save wrote is flushed before load
    // opens the same name. A failed open gives null, for which fclose is not called.
    File open(const std::string& name, const char* mode) {
        return File(std::fopen((tmp_ / name).c_str(), mode), std::fclose);
    }

    // save: the block's section, or the section the parts make, in a file of the program's framing.
    void save(const std::string& name, const SectionParts* parts) {
        File f = open(name, "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(write_save_format_tag(f.get()), 1);
        if (parts == nullptr) {
            // With the scripts off this still returns true but writes no section, and the file
            // then holds the framing alone.
            ASSERT_TRUE(write_scripts_section(f.get())) << scripts_section_error();
        } else {
            write_parts(f.get(), *parts);
        }
        ASSERT_EQ(end_save_section(f.get()), 1);
    }
    // Writes the section field by field without the program's checks, so that damaged parts reach
    // the reader. Lengths come from the vectors and not from the header's counts, which lets the
    // two disagree: a header may say 33 reveals while one is written.
    static void write_parts(FILE* f, const SectionParts& p) {
        auto raw = [f](const void* data, size_t n) {
            // An empty vector may give a null pointer, so nothing is written for a length of 0.
            // The lambda returns nothing because ASSERT macros need a void function.
            ASSERT_EQ(n == 0 || std::fwrite(data, 1, n, f) == n, true);
        };
        ASSERT_EQ(begin_save_section(f, save_section_tag("VQLU")), 1);
        const uint32_t head[4] = {p.version, p.capacity, p.record_size, p.header_size};
        raw(head, sizeof head);
        ASSERT_NE(write_compressed_block(p.records.data(), p.records.size() * sizeof(ScriptUnitRecord), f),
                  0u);
        raw(&p.header, sizeof p.header);
        raw(p.events.data(), p.events.size() * sizeof(ScriptEvent));
        raw(p.channels.data(), p.channels.size() * sizeof(ScriptChannel));
        // Each version adds its data after all that the one before it had, so an older section is
        // the same layout ended sooner. That is why the wides of version 4 follow the dead and do
        // not stand beside their reveals.
        if (p.version >= 2) {
            raw(p.reveals.data(), p.reveals.size() * sizeof(ScriptReveal));
            ASSERT_NE(write_compressed_block(p.attackers.data(), p.attackers.size() * 4, f), 0u);
        }
        if (p.version >= 3) {
            raw(&p.dead_count, 4);
            raw(p.dead.data(), p.dead.size() * sizeof(ScriptDeadValues));
        }
        if (p.version >= 4) {
            raw(p.wides.data(), p.wides.size() * sizeof(ScriptRevealWide));
        }
    }
    // load: the file's section read into the block; the reason when it is refused, else "".
    std::string load(const std::string& name) {
        // The checks here are EXPECT and not ASSERT because the function returns a string, and
        // ASSERT can leave only a void function.
        File f = open(name, "rb");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(read_save_format_tag(f.get()), 1);
        return scripts_read_saved(f.get()) ? std::string() : scripts_section_error();
    }

    test_support::TempFolder tmp_;
    int32_t                  capacity_ = 0;
    uint8_t                  rules_    = 0;
    uint8_t                  scripts_  = 0;
};

TEST_F(SavedScripts, AReusedTablePlaceStartsItsRecordClean) {
    // Both numbers have place 5 in their low 11 bits and differ above them: 5 | 2048 is 2053 and 5
    // | 4096 is 4101. They stand for two units that held one place in turn.
    const uint32_t    first = 5 | (1u << 11), second = 5 | (2u << 11);
    ScriptUnitRecord* r = scripts_unit_record(5, first);
    ASSERT_NE(r, nullptr);
    r->owned     = 1;
    r->orders[0] = {141, 3, kScriptOrderToggleOn, 0, 0};
    keep(r->values[0], 1, kKeptNumber, 4);
    EXPECT_TRUE(scripts_unit_owned(5, first));
    EXPECT_EQ(scripts_find_unit_record(5, first), r);
    EXPECT_EQ(scripts_find_unit_record(5, second), nullptr) << "reading never takes a record over";

    // The unit died and its place was taken: the new unit's first write finds nothing of the old one's.
    ScriptUnitRecord* again = scripts_unit_record(5, second);
    // The record is the same memory, wiped and given the new unit's number, so a pointer kept from
    // the first unit now sees the second one's record.
    ASSERT_EQ(again, r);
    EXPECT_EQ(again->unit, second);
    EXPECT_EQ(again->owned, 0);
    EXPECT_EQ(again->orders[0].order, 0);
    EXPECT_EQ(again->values[0].name, 0);
    EXPECT_FALSE(scripts_unit_owned(5, first));

    // Places run from 1 to kUnits, both included; 0 and kUnits + 1 get null, and the last place is
    // tried so that the bound is not one short.
    EXPECT_EQ(scripts_unit_record(0, 1), nullptr);
    EXPECT_EQ(scripts_unit_record(kUnits + 1, 1), nullptr);
    EXPECT_NE(scripts_unit_record(kUnits, 1), nullptr);
    // The record is marked owned first, so the switch is the one thing left that can make the
    // answer false.
    again->owned = 1;
    scripts_on   = 0;
    EXPECT_FALSE(scripts_unit_owned(5, second)) << "no unit is owned while the scripts are off";
}

TEST_F(SavedScripts, ASavedBlockLoadsBackByteForByteAndOlderVersionsWithWhatTheyLackCleared) {
    fill_block();
    const Bytes before = block_bytes();
    save("now.sav", nullptr);
    // Cleared between the save and the load, so that the bytes compared can only have come from
    // the file.
    scripts_clear_state(kUnits);
    ASSERT_EQ(load("now.sav"), "");
    EXPECT_EQ(block_bytes(), before);
    EXPECT_EQ(script_state().header_area->header.frame, 500u);
    EXPECT_EQ(script_state().header_area->header.started, 1);
    EXPECT_TRUE(scripts_reveal_players(0).test(64)) << "player 64 of the reveal came back";
    EXPECT_TRUE(scripts_reveal_players(0).test(33));
    // Player 33 is bit 1 of its word, the same bit that player 1 has in the low mask; this fails
    // if the two words were mixed up.
    EXPECT_FALSE(scripts_reveal_players(0).test(1)) << "player 33 is not player 1";

    SectionParts three = parts_of_block();
    three.version      = 3;
    save("three.sav", &three);
    ASSERT_EQ(load("three.sav"), "");
    EXPECT_EQ(script_state().dead->count, 2u);
    EXPECT_EQ(script_state().reveals[0].radius, 4);
    // The block still held the wide words of players 33 and 64 before this load. A count of 2, and
    // not 4, shows that the load cleared them.
    EXPECT_EQ(scripts_reveal_players(0).count(), 2u) << "a version 3 reveal names players 0 and 2 alone";

    SectionParts two = parts_of_block();
    two.version      = 2;
    save("two.sav", &two);
    ASSERT_EQ(load("two.sav"), "");
    // The load before this one left two dead units in the block, so 0 means they were cleared and
    // not merely missing from the file.
    EXPECT_EQ(script_state().dead->count, 0u);
    EXPECT_EQ(script_state().reveals[0].radius, 4);
    EXPECT_EQ(script_state().last_attackers[2], 9u);

    SectionParts one = parts_of_block();
    one.version      = 1;
    save("one.sav", &one);
    ASSERT_EQ(load("one.sav"), "");
    // The header written still says one reveal, but a version 1 section carries none, so the load
    // must set the count to 0 and not trust the header's.
    EXPECT_EQ(script_state().header_area->header.reveal_count, 0);
    EXPECT_EQ(script_state().reveals[0].radius, 0);
    EXPECT_EQ(script_state().last_attackers[2], 0u);
    // Channels are in every version. Order 1023 is the highest accepted, as 1024 is already
    // refused.
    EXPECT_EQ(script_state().channels[1].order, 1023);

    // A game saved while no scripts ran has no section: its block loads cleared.
    scripts_on = 0;
    // The block is filled so that the load has something to clear; a load that did nothing when it
    // found no section would fail the comparison below.
    fill_block();
    save("none.sav", nullptr);
    scripts_on = 1;
    ASSERT_EQ(load("none.sav"), "");
    EXPECT_EQ(block_bytes(), Bytes(before.size(), 0));
}

TEST_F(SavedScripts, EachDamagedSectionIsRefusedWithItsReasonAndLeavesTheBlockCleared) {
    fill_block();
    const SectionParts good = parts_of_block();
    // Each case makes one change to sound parts and gives the whole reason expected. In the last
    // two the count of dead stays 2 while one or three entries are written, so the reader runs out
    // of bytes or has some left over.
    const struct {
        const char*                        what;
        std::function<void(SectionParts&)> damage;
        const char*                        reason;
    } cases[] = {
        {"a later version", [](SectionParts& p) { p.version = 5; },
         "the saved game's scripts section is of version 5, which this build does not read"},
        {"another capacity", [](SectionParts& p) { p.capacity = 3400; },
         "the saved game's scripts were kept for 3400 units, and this game has room for 1700"},
        {"another record size", [](SectionParts& p) { p.record_size = 140; },
         "the saved game's scripts section is of another layout"},
        {"300 names", [](SectionParts& p) { p.header.header.name_count = 300; },
         "the saved game's scripts name 300 values, past the 256 names they have room for"},
        {"a name without its end", [](SectionParts& p) { std::memset(p.header.names[1], 'x', 32); },
         "the saved game's scripts' value name 2 is not 1 to 31 letters"},
        {"a value of name 0",
         [](SectionParts& p) { keep(p.header.header.game_values[5], 0, kKeptNumber, 1); },
         "the saved game's scripts keep a value of the game that names no name"},
        {"a value of name 257", [](SectionParts& p) { keep(p.records[2].values[3], 257, kKeptNumber, 1); },
         "the saved game's scripts keep a value of unit 3 under name 257 of 2"},
        {"a value of kind 3", [](SectionParts& p) { keep(p.records[2].values[3], 1, 3, 1); },
         "the saved game's scripts keep a value of unit 3 of kind 3"},
        {"an event of kind 9", [](SectionParts& p) { p.events[1].kind = 9; },
         "the saved game's scripts' event 2 is of kind 9, which no game queues"},
        {"an event of unit type 5,000", [](SectionParts& p) { p.events[0].unit_type = 5000; },
         "the saved game's scripts' event 1 names unit type 5000, past the 4096 scripts can hook"},
        {"an event of order 1,024", [](SectionParts& p) { p.events[2].weapon_or_order = 1024; },
         "the saved game's scripts' event 3 names order 1024, past the 1024 scripts can hook"},
        {"65 channels", [](SectionParts& p) { p.header.header.channel_count = 65; },
         "the saved game's scripts run 65 channels, past the 64"},
        {"a channel of order 2,000", [](SectionParts& p) { p.channels[0].order = 2000; },
         "the saved game's scripts' channel 1 names order 2000, past the 1024 scripts can hook"},
        {"1,025 events", [](SectionParts& p) { p.header.header.event_count = 1025; },
         "the saved game's scripts queue 1025 events, past the 1024"},
        {"33 reveals", [](SectionParts& p) { p.header.header.reveal_count = 33; },
         "the saved game's scripts time 33 reveals, past the 32"},
        {"300 dead units", [](SectionParts& p) { p.dead_count = 300; },
         "the saved game's scripts keep the values of 300 units that died, past the 256"},
        {"a dead unit's value of kind 7", [](SectionParts& p) { p.dead[0].values[0].kind = 7; },
         "the saved game's scripts keep a value of a unit that died of kind 7"},
        {"a cut section", [](SectionParts& p) { p.dead.pop_back(); },
         "the saved game's scripts section is cut short"},
        {"more than its contents", [](SectionParts& p) { p.dead.push_back(p.dead.back()); },
         "the saved game's scripts section holds other than its contents"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one case's damage does not carry into the next.
        SectionParts damaged = good;
        c.damage(damaged);
        save("damaged.sav", &damaged);
        // The block is filled again before each load, so a refusal that left the old state
        // standing would be caught: it must end all zero.
        fill_block();
        EXPECT_EQ(load("damaged.sav"), c.reason) << c.what;
        EXPECT_EQ(block_bytes(), Bytes(block_bytes().size(), 0)) << c.what;
    }
}

TEST_F(SavedScripts, TheStateHashSeesOneKeptValueWhileTheScriptsAreOn) {
    auto hash = [] {
        StateHasher hasher;
        // The hasher starts from the seed of the objects' domain, and a new one is made on each
        // call, so two results differ only when the state or the switches do.
        hasher.seed = state_domain_seed(kDomainObjects);
        hash_script_state(&hasher);
        return std::make_pair(hasher_finish(&hasher), hasher.count);
    };
    fill_block();
    const auto before = hash();
    EXPECT_GT(before.second, 0u);
    // The same name and kind with 12.75 in place of 12.5: the digest must change while the count
    // stays, since as much is hashed as before.
    keep(script_state().header_area->header.game_values[0], 1, kKeptNumber, 12.75);
    const auto after = hash();
    EXPECT_NE(after.first, before.first);
    EXPECT_EQ(after.second, before.second);
    // The scripts' own switch is still on here, so the mod rules' switch alone is enough to keep
    // their state out of the hash.
    mod_rules_on = 0;
    EXPECT_EQ(hash().second, 0u) << "a game of classic rules hashes no scripts' state";
}

}  // namespace
