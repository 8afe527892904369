// The extension block of the program's own replays, read as untrusted input: the rules record and its
// check, the chunks the loader applies (checkpoints, save frames, slots, colours), the ones it skips, and the
// damaged blocks it refuses with their reason, never reading or sizing beyond the file. Both readers (the
// loader before playback and the replay list's information read) judge each file alike.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ai/AiLevel.h"
#include "engine/base/player_slot.h"
#include "engine/game/saveload.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/process.h"
#include "port/base/port_handicaps.h"
#include "port/data/port_mutators.h"
#include "port/data/port_rich_bases.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_replay_extension.h"
#include "port/svc/svc_modes.h"
#include "tests/support/fight_game.h"
#include "tests/support/outside_tool.h"
#include "tests/support/rules_kept.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes go out lowest first whatever the host's byte order: 262145 (0x00040001) becomes 01 00
// 04 00.
void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// A chunk header as a file may hold it, whatever its sizes say, and the payload bytes that follow.
Bytes raw_chunk(uint32_t tag, uint16_t version, uint32_t count, uint32_t element, uint32_t payload_size,
                const Bytes& payload) {
    // The header comes to 20 bytes: tag at 0, version at 4, two zero bytes at 6, count at 8,
    // element size at 12 and payload size at 16. Neither the product of count and element nor the
    // payload's real length is compared with payload_size, which lets a case announce 100 bytes
    // and supply 10.
    Bytes out;
    put32(out, tag);
    out.push_back(static_cast<uint8_t>(version));
    out.push_back(static_cast<uint8_t>(version >> 8));
    out.push_back(0);
    out.push_back(0);
    put32(out, count);
    put32(out, element);
    put32(out, payload_size);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A chunk as the writer makes it.
Bytes chunk(uint32_t tag, uint16_t version, const Bytes& payload, uint32_t count, uint32_t element) {
    // The chunk goes through write_extension_chunk itself, so the well-formed cases keep the
    // writer's layout if that changes. The writer takes a FILE*, hence the temporary file, which
    // is gone once closed.
    FILE* f = std::tmpfile();
    // EXPECT and not ASSERT, here and in own_replay: a fatal gtest assertion returns without a
    // value and does not compile in a function that returns one. An empty payload goes in as null
    // with a count of 0.
    EXPECT_TRUE(
        write_extension_chunk(f, tag, version, payload.empty() ? nullptr : payload.data(), count, element));
    // The position after the write is the chunk's length, so it has to be taken before the rewind.
    Bytes out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

// Twelve bytes of magic and version, then the chunks end to end in the order given, with no count
// and no end mark. The order matters to the cases, since a refused rules record placed before a
// damaged chunk decides the reason. A version other than the default makes a block that both
// readers turn down.
Bytes block(const std::vector<Bytes>& chunks, uint32_t version = kExtensionVersion) {
    Bytes out = {'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L'};
    put32(out, version);
    for (const Bytes& c : chunks) {
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// Each test starts from a rules record made by the program's own build_rule_record, builds chunks
// and files around it and loads them. Loading and applying a replay writes to globals that other
// tests in the process share, so the fixture copies them in SetUp and puts them back in TearDown.
class ReplayExtension : public fight_game::FightGame {
protected:
    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
    // both.
    test_support::ClassicRules classic_;

    // The order counts: the base fixture first, then the old map size and extended flag are saved
    // before they are overwritten, and the rules record is built once the classic settings are in
    // place.
    void SetUp() override {
        FightGame::SetUp();
        // The records are those of a classic game: an earlier test may have left extended players or a
        // map past 256 tiles, which name the own rules instead.
        map_size_was_            = map_size;
        extended_was_            = extended_players_enabled;
        extended_players_enabled = false;
        set_map_size(128, 128);
        set_current_rules(false, 0, false);
        // Built after the map size and rules are set, because the record describes the settings in
        // force at this moment. Built earlier, it could name other rules, and the cases that
        // expect the classic record would start from a different one.
        build_rule_record(rules_.data());
        // These four copies hold the colours, extended slots and AI level words from before the
        // test. The colour copies also serve as the expected values of slot 11, which a replay
        // must leave alone.
        std::memcpy(ramps_, player_color_ramps, sizeof ramps_);
        std::memcpy(minimap_, player_minimap_colors, sizeof minimap_);
        std::memcpy(extended_, extended_player_slots(), sizeof extended_);
        std::memcpy(levels_, ai_kept_level_words, sizeof levels_);
    }
    // The fixture's own state is put back first and the base fixture is torn down last, the
    // reverse of SetUp.
    void TearDown() override {
        std::memcpy(player_color_ramps, ramps_, sizeof ramps_);
        std::memcpy(player_minimap_colors, minimap_, sizeof minimap_);
        std::memcpy(extended_player_slots(), extended_, sizeof extended_);
        extended_players_enabled = extended_was_;
        map_size                 = map_size_was_;
        // Cleared before reset_replay_checks below, which chooses its state from this flag and the
        // checkpoints held at the time of the call.
        replay_playing           = false;
        free_replay_map_data();
        clear_replay_extension_state();
        reset_replay_checks();
        std::memcpy(ai_kept_level_words, levels_, sizeof levels_);
        FightGame::TearDown();
    }

    // The first `size` bytes of the record as a single element, so a shorter size gives a record
    // that stops early but is otherwise consistent: 68 yields count 1, element 68, payload 68. The
    // size may not exceed kRuleRecordSize, or the end iterator would lie past the array.
    Bytes rule_chunk(size_t size = kRuleRecordSize) const {
        return chunk(chunk_tag("RULE"), 1, Bytes(rules_.begin(), rules_.begin() + size), 1,
                     static_cast<uint32_t>(size));
    }

    // An own-form replay of an empty command log and a small map, followed by the block.
    std::string own_replay(const std::string& name, const Bytes& extension) {
        // Of the data set this run has open, so that the replay list checks the record whole.
        ReplayHeader header{};
        // The header starts as zeros, and its mark is set through its byte offset.
        reinterpret_cast<uint8_t*>(&header)[kReplayMarkOffset] = 1;
        header.expansion                                       = expansion_mode;
        const Bytes       map                                  = {'M', 'A', 'P', '!'};
        const std::string path                                 = tmp_ / name;
        // The null pointer with length 0 is the empty command log. The map's four bytes are enough
        // here, as these tests load the replay but do not start a game on it.
        EXPECT_EQ(write_replay_from_parts(path.c_str(), kReplayMagicOwn, header, nullptr, 0, map.data(),
                                          static_cast<uint32_t>(map.size()), extension.data(),
                                          static_cast<uint32_t>(extension.size())),
                  1);
        return path;
    }

    // The log gathers entries over the loads of a test, so a search can find a refusal from an
    // earlier load, not just the latest.
    std::string replay_log() const {
        Bytes bytes;
        plat::read_file(data_folder_ / "vantrell_replay.log", bytes);
        return std::string(bytes.begin(), bytes.end());
    }

    // The unchanged record of this build. The tests alter copies of it, so one case cannot affect
    // the next and the digest inside stays good for comparison.
    std::array<uint8_t, kRuleRecordSize> rules_{};
    uint8_t                              ramps_[kClassicPlayerSlots][8]{};
    uint8_t                              minimap_[kClassicPlayerSlots]{};
    PlayerSlot                           extended_[kMaxPlayerSlots - kClassicPlayerSlots]{};
    bool                                 extended_was_ = false;
    MapSize                              map_size_was_{};
    uint16_t                             levels_[kAiLevelSlots]{};
};

// Each case alters one thing in a fresh copy of a good record, and the check has to answer with
// exactly that case's reason.
TEST_F(ReplayExtension, TheRulesRecordIsRefusedForTheFirstThingThisBuildCannotReplay) {
    // Points into the unchanged record and not into the copy a case alters, so flipping a digest
    // bit in the copy makes the two differ.
    const uint8_t* digest = rules_.data() + kRuleDigestAt;
    // The untouched record must pass first; otherwise a refusal below could come from something
    // other than the case's change.
    ASSERT_EQ(check_rule_record(rules_.data(), rules_.size(), digest), nullptr);
    // The array stays 224 bytes long while `length` is what the check is told it may read. That is
    // why the 72-byte case passes although "fenwick" was written into the array: the mod id lies
    // past the length. The flag cases change the second flag byte, so 0x04 is bit 8 + 2 = 10 and
    // 0x02 is bit 8 + 1 = 9.
    struct Case {
        const char*                                    what;
        std::function<void(std::array<uint8_t, 224>&)> change;
        size_t                                         length;
        const char*                                    refusal;  // null: accepted
    } cases[] = {
        {"rules of another name", [](auto& r) { std::memcpy(r.data(), "2.0\0", 4); }, 224,
         "rules this build does not have"},
        {"a name that runs into the digest", [](auto& r) { std::memset(r.data(), 'v', 16); }, 224,
         "rules this build does not have"},
        {"the digest of other game data", [](auto& r) { r[kRuleDigestAt + 7] ^= 1; }, 224,
         "game data other than this build's"},
        {"revision 23", [](auto& r) { plat::write_le32(r.data() + kRuleRevisionAt, 23); }, 224,
         "another revision of Vantrell's simulation"},
        {"rules flag bit 10", [](auto& r) { r[kRuleFlagsAt + 1] |= 0x04; }, 224,
         "options this build does not have"},
        {"rules flag bit 9 (a game mode)", [](auto& r) { r[kRuleFlagsAt + 1] |= 0x02; }, 224, nullptr},
        {"a mod this run did not load", [](auto& r) { std::memcpy(r.data() + kRuleModIdAt, "fenwick", 7); },
         224, "the mod fenwick's data, which this run did not load (--mod fenwick)"},
        {"a mod id without its terminator", [](auto& r) { std::memset(r.data() + kRuleModIdAt, 'q', 40); },
         224,
         "the mod qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq's data, which this run did not load (--mod "
         "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq)"},
        {"a record of 72 bytes (its mod fields empty)",
         [](auto& r) { std::memcpy(r.data() + kRuleModIdAt, "fenwick", 7); }, 72, nullptr},
        {"a record of 68 bytes (its revision reads 0)", [](auto&) {}, 68,
         "another revision of Vantrell's simulation"},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 224> record = rules_;
        c.change(record);
        const char* said = check_rule_record(record.data(), c.length, digest);
        if (c.refusal == nullptr) {
            // The message is evaluated only when the check fails, and then `said` is not null, so
            // streaming it is fine.
            EXPECT_EQ(said, nullptr) << c.what << ": " << said;
        } else {
            ASSERT_NE(said, nullptr) << c.what;
            EXPECT_STREQ(said, c.refusal) << c.what;
        }
    }
    // Without a digest given, this build's is computed: the record the writer makes passes.
    EXPECT_EQ(check_rule_record(rules_.data(), rules_.size(), nullptr), nullptr);
    // These sizes are a separate question from the record's content: 68 fails here, yet
    // check_rule_record still answers a 68-byte record with a reason of its own, since the
    // revision it cannot reach reads as 0.
    EXPECT_TRUE(rule_record_size_ok(72) && rule_record_size_ok(128) && rule_record_size_ok(224));
    EXPECT_FALSE(rule_record_size_ok(68) || rule_record_size_ok(256) || rule_record_size_ok(0));
}

// Writes each block into a replay file, loads it as a playback would, then reads it again as the
// replay list does, and expects the same reason from both. Unknown or oddly sized chunks are
// passed over, whereas inconsistent sizes refuse the whole replay.
TEST_F(ReplayExtension, EachBlockIsAcceptedOrRefusedWithItsReasonByBothReaders) {
    const uint32_t           rule = chunk_tag("RULE");
    // A single checkpoint's worth of payload, for the case whose header claims four thousand
    // million of them. A reader that sized its memory by the count would ask for 256,000,000,000
    // bytes.
    const Bytes              one_state(sizeof(PortStateHash), 0);
    std::array<uint8_t, 224> revision_23 = rules_;
    plat::write_le32(revision_23.data() + kRuleRevisionAt, 23);
    // The case beyond 32 bits has a count of 0x80000000 and elements of 2 bytes: the product is
    // 0x100000000, which is 0 when kept in 32 bits and would then agree with the payload size of
    // 0. It is found damaged only if the product is taken in a wider type. The SLOT case is
    // plainer: 2 times 36 is 72, but the header says 36.
    const struct Case {
        const char* what;
        Bytes       extension;
        const char* refusal;  // empty: accepted
    } cases[] = {
        {"the writer's record", block({rule_chunk()}), ""},
        {"a record of 72 bytes", block({rule_chunk(72)}), ""},
        {"a record of 68 bytes", block({rule_chunk(68)}), "another revision of Vantrell's simulation"},
        {"a record of 67 bytes is skipped", block({rule_chunk(67)}), "no rule record"},
        {"no rules record", block({chunk(chunk_tag("COLR"), 1, Bytes(9 * 12, 0), 12, 9)}), "no rule record"},
        {"block version 3", block({rule_chunk()}, 3), "not a Vantrell replay this build reads"},
        {"another magic", Bytes{'V', 'A', 'N', 'T', 'R', 'E', 'L', 'X', 2, 0, 0, 0},
         "not a Vantrell replay this build reads"},
        {"a block cut in its magic", Bytes{'V', 'A', 'N'}, "not a Vantrell replay this build reads"},
        {"revision 23", block({chunk(rule, 1, Bytes(revision_23.begin(), revision_23.end()), 1, 224)}),
         "another revision of Vantrell's simulation"},
        {"a tag this build does not read is skipped",
         block({raw_chunk(chunk_tag("ZZZZ"), 7, 3, 5, 15, Bytes(15, 0xAB)), rule_chunk()}), ""},
        {"a slot chunk of 54 records is ignored",
         block({rule_chunk(), chunk(chunk_tag("SLOT"), 1, Bytes(54 * 36, 1), 54, 36)}), ""},
        {"the benchmark's pools above their bound are clipped",
         block({rule_chunk(), chunk(chunk_tag("STRS"), 1, Bytes{0, 1, 0, 0, 200, 0, 0, 0}, 1, 8)}), ""},
        {"a payload past the end of the file",
         block({rule_chunk(), raw_chunk(chunk_tag("COLR"), 1, 100, 1, 100, Bytes(10, 0))}),
         "the replay's extension block is damaged"},
        {"a payload that is not the count times the size",
         block({rule_chunk(), raw_chunk(chunk_tag("SLOT"), 1, 2, 36, 36, Bytes(36, 0))}),
         "the replay's extension block is damaged"},
        {"a count times size beyond 32 bits",
         block({rule_chunk(), raw_chunk(chunk_tag("SLOT"), 1, 0x80000000u, 2, 0, {})}),
         "the replay's extension block is damaged"},
        {"four thousand million checkpoints",
         block({rule_chunk(), raw_chunk(chunk_tag("SYNC"), 13, 4000000000u, 64, 64, one_state)}),
         "the replay's extension block is damaged"},
        {"a chunk header cut short", block({rule_chunk(), Bytes{'S', 'Y', 'N', 'C', 13, 0, 0}}),
         "the replay's extension block is damaged"},
        {"a refusal before a damaged chunk wins",
         block({chunk(rule, 1, Bytes(revision_23.begin(), revision_23.end()), 1, 224),
                raw_chunk(chunk_tag("SLOT"), 1, 2, 36, 36, {})}),
         "another revision of Vantrell's simulation"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file, so no case can read the block of the one
        // before it.
        const std::string path = own_replay("case" + std::to_string(++n) + ".rep", c.extension);
        const bool        ok   = *c.refusal == '\0';
        // Accepted cases also follow refused ones in the table, so the empty reason expected on
        // the next line shows that a load clears the reason of the load before.
        EXPECT_EQ(load_replay(path.c_str(), nullptr), ok ? 1 : 0) << c.what;
        EXPECT_EQ(last_replay_refusal(), c.refusal) << c.what;
        if (ok) {
            EXPECT_NE(replay_scenario_data, nullptr) << c.what;
        } else {
            // This holds only because the map data of the previous case was freed at the end of
            // its load check; data left from an accepted replay would look like a refused one
            // taken by the engine.
            EXPECT_EQ(replay_scenario_data, nullptr) << c.what << ": the engine took a refused replay";
            EXPECT_EQ(replay_check_record().state, kChecksRefused) << c.what;
            EXPECT_STREQ(replay_check_record().text, c.refusal) << c.what;
            EXPECT_NE(replay_log().find(std::string("refused: ") + c.refusal), std::string::npos) << c.what;
        }
        // Freed before the second reader runs, so that the information read and the next case
        // start with no map data held.
        free_replay_map_data();
        PortReplayInfo info;
        // The read succeeds even for a refused block: its result says that the file could be read
        // as a replay, and the refusal is carried in info.text. `own` is true as well, even where
        // the block's magic is wrong, because the file itself has the program's form.
        EXPECT_TRUE(read_replay_info(path.c_str(), info, nullptr)) << c.what;
        EXPECT_TRUE(info.own) << c.what;
        EXPECT_EQ(info.text, c.refusal) << c.what << " (the replay list)";
    }
    // A refusal longer than the check record's room is kept whole for the user and cut only there.
    std::array<uint8_t, 224> modded = rules_;
    // 31 characters, which the message repeats twice. That makes it 115 characters long, well past
    // the 63 the check record shows.
    std::memset(modded.data() + kRuleModIdAt, 'q', 31);
    const std::string long_mod = own_replay(
        "long_mod.rep", block({chunk(chunk_tag("RULE"), 1, Bytes(modded.begin(), modded.end()), 1, 224)}));
    const std::string whole = "the mod " + std::string(31, 'q') +
                              "'s data, which this run did not load (--mod " + std::string(31, 'q') + ")";
    EXPECT_EQ(load_replay(long_mod.c_str(), nullptr), 0);
    EXPECT_EQ(last_replay_refusal(), whole);
    // The record's fixed text keeps the first 63 characters, while last_replay_refusal and the
    // replay list give the message whole.
    EXPECT_EQ(std::string(replay_check_record().text), whole.substr(0, 63));
    PortReplayInfo long_info;
    EXPECT_TRUE(read_replay_info(long_mod.c_str(), long_info, nullptr));
    EXPECT_EQ(long_info.text, whole);
    // A refused rules record is logged with the record's own fields beside this build's revision.
    EXPECT_NE(replay_log().find("refused: another revision of Vantrell's simulation (rule 1.17, revision 23, "
                                "build Vantrell-v0.7.3-beta; this build has revision 24)"),
              std::string::npos)
        << replay_log();
}

// A RICH chunk of the right element size and within the bound is kept, in its order. One of
// another form counts as absent, and so does a missing one.
TEST_F(ReplayExtension, ARichListOfItsOwnFormIsKeptAndAnyOtherIsIgnored) {
    // Packs the list as the chunk's payload, four bytes to a number, lowest first: 1700 (0x6A4)
    // becomes A4 06 00 00.
    auto units = [](std::vector<uint32_t> list) {
        Bytes bytes(list.size() * 4);
        for (size_t i = 0; i < list.size(); ++i) {
            plat::write_le32(bytes.data() + 4 * i, list[i]);
        }
        return bytes;
    };
    // An empty list and no list are different results. A chunk with no elements still has its 20
    // header bytes, so `rich` is not empty, the chunk is written and the list is kept with nothing
    // in it; an empty `rich` leaves the chunk out and nothing is kept.
    struct Case {
        const char*           what;
        Bytes                 rich;  // empty: no chunk
        bool                  kept;
        std::vector<uint32_t> list;
    };
    // The case of 262,145 elements is one over the bound and otherwise consistent, with its
    // 1,048,580 bytes of payload present. It is therefore the bound that turns it away and not a
    // mismatch of sizes.
    const Case cases[] = {
        {"a list of three", chunk(chunk_tag("RICH"), 1, units({9, 4, 1700}), 3, 4), true, {9, 4, 1700}},
        {"an empty list", chunk(chunk_tag("RICH"), 1, {}, 0, 4), true, {}},
        {"elements of two bytes", chunk(chunk_tag("RICH"), 1, Bytes(6, 1), 3, 2), false, {}},
        {"more than 262,144 elements",
         raw_chunk(chunk_tag("RICH"), 1, 262145, 4, 262145 * 4, Bytes(262145 * 4, 0)),
         false,
         {}},
        {"no chunk", {}, false, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> chunks = {rule_chunk()};
        if (!c.rich.empty()) {
            chunks.push_back(c.rich);
        }
        const std::string path = own_replay("rich" + std::to_string(++n) + ".rep", block(chunks));
        // Each case starts from the same state, so a list found afterwards comes from this load.
        set_replay_rich_list(nullptr, 0);
        load_replay(path.c_str(), nullptr);
        free_replay_map_data();
        // The 77 stands for something the caller already held. The list has to come back empty
        // even where the answer is false, so replay_rich_list must clear it in both cases.
        std::vector<uint32_t> list = {77};
        EXPECT_EQ(replay_rich_list(&list), c.kept);
        EXPECT_EQ(list, c.list);
    }
}

// Checks what the replay list can show without loading the replay, and that the digest counts only
// when the replay's data set is the one this run has open.
TEST_F(ReplayExtension, TheInformationReadShowsTheRulesRecordSlotsAndCheckpoints) {
    std::array<uint8_t, 224> record = rules_;
    // Overwrites the start of the record's name. This name is accepted too, as the empty info.text
    // below shows, unlike the "2.0" of the earlier test.
    std::memcpy(record.data(), "vantrell", 8);
    Bytes slots(3 * 36, 0);
    // A slot record is 36 bytes with its name at byte 11, so this is the name in the second
    // record, at byte 47 of the payload.
    std::memcpy(slots.data() + 36 + 11, "Tamsin", 6);
    const std::string path = own_replay(
        "info.rep", block({chunk(chunk_tag("RULE"), 1, Bytes(record.begin(), record.end()), 1, 224),
                           chunk(chunk_tag("SLOT"), 1, slots, 3, 36),
                           chunk(chunk_tag("SYNC"), 13, Bytes(5 * 64, 0), 5, 64)}));
    PortReplayInfo info;
    ASSERT_TRUE(read_replay_info(path.c_str(), info, nullptr));
    EXPECT_EQ(info.text, "");
    EXPECT_TRUE(info.has_rules_record);
    EXPECT_EQ(info.rules_name, "vantrell");
    EXPECT_EQ(info.build_name, "Vantrell-v0.7.3-beta");
    EXPECT_EQ(info.revision, kSimulationRevision);
    // The slot payload is handed over byte for byte, unparsed.
    EXPECT_EQ(info.slots, slots);
    EXPECT_EQ(info.sync_count, 5u);
    // A replay of the other data set cannot have its digest checked: only its name and revision are.
    ReplayHeader header{};
    reinterpret_cast<uint8_t*>(&header)[kReplayMarkOffset] = 1;
    // Chooses whichever data set is not open, so the test works with either one: 0 becomes 1, and
    // a value other than 0 becomes 0.
    header.expansion                                       = expansion_mode != 0 ? 0 : 1;
    // Inverting the byte's bits changes it whatever it held, so the digest is certain not to
    // match.
    record[kRuleDigestAt] ^= 0xFF;
    const Bytes       ext = block({chunk(chunk_tag("RULE"), 1, Bytes(record.begin(), record.end()), 1, 224)});
    const Bytes       map = {'M'};
    const std::string other = tmp_ / "other_set.rep";
    ASSERT_EQ(write_replay_from_parts(other.c_str(), kReplayMagicOwn, header, nullptr, 0, map.data(), 1,
                                      ext.data(), static_cast<uint32_t>(ext.size())),
              1);
    ASSERT_TRUE(read_replay_info(other.c_str(), info, nullptr));
    EXPECT_EQ(info.text, "");
    // The record and block stay the same and only the header's data set changes. The refusal that
    // now appears therefore comes from the digest check being made, not from different content.
    header.expansion = expansion_mode;
    ASSERT_EQ(write_replay_from_parts(other.c_str(), kReplayMagicOwn, header, nullptr, 0, map.data(), 1,
                                      ext.data(), static_cast<uint32_t>(ext.size())),
              1);
    ASSERT_TRUE(read_replay_info(other.c_str(), info, nullptr));
    EXPECT_EQ(info.text, "game data other than this build's");
}

// Follows the chunks of an accepted block to where a playback uses them, then loads further
// replays to show that nothing carries over from one to the next.
TEST_F(ReplayExtension, AnAcceptedBlockGivesThePlaybackItsCheckpointsSlotsAndColoursButNeverSlotEleven) {
    extended_players_enabled = true;
    // Nine bytes to a slot: eight for the ramp and one for the minimap. The values differ between
    // slots as well as within them, from 0x10 to 0x18 in slot 0 and 0xC0 to 0xC8 in slot 11, so a
    // row or byte out of place shows up.
    Bytes colours(12 * 9, 0);
    for (int s = 0; s < 12; ++s) {
        for (int i = 0; i < 9; ++i) {
            colours[static_cast<size_t>(s * 9 + i)] = static_cast<uint8_t>(0x10 * (s + 1) + i);
        }
    }
    // The full 53 records, with names in the first and the last. The last name begins at 52 * 36 +
    // 11 = 1883, so a table filled one record short would miss it.
    Bytes slots(53 * 36, 0);
    std::memcpy(slots.data() + 11, "Orrin", 5);
    std::memcpy(slots.data() + 52 * 36 + 11, "Maud", 4);
    Bytes sync(2 * 64, 0);
    sync[0]                = 24;
    sync[64]               = 48;
    const std::string path = own_replay(
        "applied.rep",
        block({rule_chunk(), chunk(chunk_tag("SLOT"), 1, slots, 53, 36),
               chunk(chunk_tag("COLR"), 1, colours, 12, 9), chunk(chunk_tag("SYNC"), 13, sync, 2, 64),
               chunk(chunk_tag("SAVE"), 1, Bytes{30, 0, 0, 0}, 1, 4)}));
    ASSERT_EQ(load_replay(path.c_str(), nullptr), 1) << last_replay_refusal();
    // Set after the load and before the reset, because the reset decides between playing,
    // recording and none at the moment it is called.
    replay_playing = true;
    reset_replay_checks();
    EXPECT_EQ(replay_check_record().state, kChecksPlaying);
    EXPECT_EQ(replay_check_record().checkpoints, 2u);
    // Loading keeps the chunks, and these two calls copy them into the tables the game uses, so
    // they have to come after the load.
    apply_replay_slots();
    apply_replay_colours();
    EXPECT_STREQ(extended_player_slots()[0].name, "Orrin");
    EXPECT_STREQ(extended_player_slots()[52].name, "Maud");
    for (int s = 0; s < 12; ++s) {
        // The replay does offer colours for slot 11, but the values from before the test are
        // expected there. For the other slots the comparison covers the eight ramp bytes.
        const uint8_t* want = s == 11 ? ramps_[11] : colours.data() + s * 9;
        EXPECT_EQ(std::memcmp(player_color_ramps[s], want, 8), 0) << "slot " << s;
        // The ninth byte of a slot's row is its minimap colour: for slot 2 that is byte 26, value
        // 0x38.
        EXPECT_EQ(player_minimap_colors[s], s == 11 ? minimap_[11] : colours[static_cast<size_t>(s * 9 + 8)])
            << "slot " << s;
    }
    free_replay_map_data();

    // Slots beyond the 53 the table holds are ignored whole: the extended slots keep what they held.
    std::memset(extended_player_slots(), 0, 53 * sizeof(PlayerSlot));
    // The payload is filled with 'x', so a name taken from even part of this chunk would begin
    // with a letter and not with the 0 checked below.
    const std::string too_many = own_replay(
        "too_many.rep", block({rule_chunk(), chunk(chunk_tag("SLOT"), 1, Bytes(54 * 36, 'x'), 54, 36)}));
    ASSERT_EQ(load_replay(too_many.c_str(), nullptr), 1) << last_replay_refusal();
    apply_replay_slots();
    EXPECT_EQ(extended_player_slots()[0].name[0], 0);
    free_replay_map_data();

    // The AI levels of an own replay are kept for its game; a classic replay after it keeps neither them nor
    // the checkpoints.
    Bytes levels(2 * kAiLevelSlots, 0);
    // The levels are 16-bit words with the low byte first, so byte 0 belongs to word 0 and byte 8
    // to word 4.
    levels[0] = 3;
    levels[8] = 7;
    const std::string with_levels =
        own_replay("levels.rep", block({rule_chunk(), chunk(chunk_tag("AILV"), 1, levels, kAiLevelSlots, 2),
                                        chunk(chunk_tag("SYNC"), 13, sync, 2, 64)}));
    ASSERT_EQ(load_replay(with_levels.c_str(), nullptr), 1) << last_replay_refusal();
    EXPECT_EQ(ai_kept_level_words[0], 3u);
    EXPECT_EQ(ai_kept_level_words[4], 7u);
    free_replay_map_data();
    ReplayHeader header{};
    reinterpret_cast<uint8_t*>(&header)[kReplayMarkOffset] = 1;
    const Bytes       map                                  = {'M'};
    const std::string classic                              = tmp_ / "classic.rep";
    // Classic magic and no extension at all, so this load has nothing with which to replace the
    // levels and checkpoints of the replay before it; it has to clear them.
    ASSERT_EQ(write_replay_from_parts(classic.c_str(), kReplayMagicClassic, header, nullptr, 0, map.data(), 1,
                                      nullptr, 0),
              1);
    ASSERT_EQ(load_replay(classic.c_str(), nullptr), 1) << last_replay_refusal();
    EXPECT_EQ(ai_kept_level_words[0], 0u);
    EXPECT_EQ(ai_kept_level_words[4], 0u);
    // replay_playing is still true from above, so the state of none shows that the two checkpoints
    // of levels.rep are gone; had they remained, the state would be playing.
    reset_replay_checks();
    EXPECT_EQ(replay_check_record().state, kChecksNone);
}

// A replay's mutators record of any size every version wrote is kept as the recorded set with its
// revision; a replay without one, or with one of another size (skipped as unknown), leaves none behind.
TEST_F(ReplayExtension, TheMutatorsRecordOfEachVersionIsKeptWithItsRevision) {
    // The values looked at below differ from what a replay without a record gives: minerals 300
    // against 100, workers 8 against 4, build 50 against 100 and rich 3 against 0. A field that
    // was read can thus be told from one left at its default.
    PortMutators set;
    set.minerals    = 300;
    set.workers     = 8;
    set.build       = 50;
    set.rich        = 3;
    set.rich_chance = 75;
    uint8_t record[kMutatorRecordBytes];
    write_mutators_record(record, set, 2);
    struct Case {
        uint32_t size;
        bool     kept;
        int32_t  revision;
        int32_t  build;
        int32_t  rich;
    };
    // One full record is cut to each size, and the fields past the cut fall back: 44 bytes lose
    // rich (0), 40 also lose the revision (0), 28 also lose build (100). 48 bytes would hold more
    // than 44 do, but no version wrote that size, so the record is skipped whole.
    const Case cases[] = {{64, true, 2, 50, 3},  {44, true, 2, 50, 0},   {40, true, 0, 50, 0},
                          {28, true, 0, 100, 0}, {48, false, 0, 100, 0}, {0, false, 0, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<Bytes> chunks = {rule_chunk()};
        if (c.size != 0) {
            chunks.push_back(chunk(chunk_tag("MUTS"), 1, Bytes(record, record + c.size), 1, c.size));
        }
        const std::string path = own_replay("mutators.rep", block(chunks));
        // An unknown size is still a successful load: the record is left out, the replay is not
        // refused.
        ASSERT_EQ(load_replay(path.c_str(), nullptr), 1) << last_replay_refusal();
        const RecordedMutators& r = recorded_mutators();
        EXPECT_EQ(r.read, c.kept);
        EXPECT_EQ(r.revision, c.revision);
        EXPECT_EQ(r.set.minerals, c.kept ? 300 : 100);
        EXPECT_EQ(r.set.workers, c.kept ? 8 : 4);
        EXPECT_EQ(r.set.build, c.build);
        EXPECT_EQ(r.set.rich, c.rich);
        free_replay_map_data();
    }
}

// A replay's handicap record of up to 65 bytes is kept snapped, the slots past it at 100; a longer one is
// skipped and a replay without one leaves no record of an earlier replay behind.
TEST_F(ReplayExtension, TheHandicapRecordIsKeptUpToItsSixtyFiveSlots) {
    struct Case {
        const char* what;
        uint32_t    count;  // 0: no chunk
        bool        kept;
        uint8_t     slot_0;
        uint8_t     slot_63;
        uint8_t     slot_64;
    };
    const Case cases[] = {
        {"65 slots", 65, true, 50, 70, 70},
        {"64 slots: slot 64 at 100", 64, true, 50, 70, 100},
        {"66 slots: skipped", 66, false, 100, 100, 100},
        {"none", 0, false, 100, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A record of an earlier replay, which every replay read clears.
        read_handicap_record(Bytes(65, 60).data(), 65);
        // 70 comes back unchanged, so the slots other than the first show whether the record was
        // read at all. With a count of 0 the vector is empty, and the guard below keeps its first
        // element from being touched.
        Bytes record(c.count, 70);
        if (!record.empty()) {
            record[0] = 0;  // a 0 in a record snaps to 50
        }
        std::vector<Bytes> chunks = {rule_chunk()};
        if (c.count != 0) {
            chunks.push_back(chunk(chunk_tag("HCAP"), 1, record, c.count, 1));
        }
        const std::string path = own_replay("handicaps.rep", block(chunks));
        ASSERT_EQ(load_replay(path.c_str(), nullptr), 1) << last_replay_refusal();
        const RecordedHandicaps& r = recorded_handicaps();
        EXPECT_EQ(r.read, c.kept);
        // The first slot shows the snapping, slot 63 is the last that a 64-byte record reaches and
        // slot 64 the last in the table. Values left from the record read before the load would
        // not be the 100 expected of an absent one.
        EXPECT_EQ(r.table[0], c.slot_0);
        EXPECT_EQ(r.table[63], c.slot_63);
        EXPECT_EQ(r.table[64], c.slot_64);
        free_replay_map_data();
    }
    read_handicap_record(nullptr, 0);
}

// Builds the digest's input by hand and has the system's sha1sum hash it, so the program's SHA-1
// is compared with an independent one.
TEST_F(ReplayExtension, TheGameDataDigestIsTheSha1OfTheNamesSizesAndBytesOfTheSimulationsFiles) {
    // The digest covers one run of bytes, so the order of the names here is part of the result:
    // swapping two files would change it.
    Bytes sequence;
    for (const char* name : {"arr\\units.dat", "arr\\weapons.dat", "arr\\flingy.dat", "arr\\sprites.dat",
                             "arr\\images.dat", "arr\\upgrades.dat", "arr\\techdata.dat", "arr\\orders.dat",
                             "scripts\\iscript.bin", "scripts\\aiscript.bin", "scripts\\zrscript.bin"}) {
        // The name goes in without its terminator, and also when the file is missing or empty; in
        // that case neither a size nor data follows it.
        sequence.insert(sequence.end(), name, name + std::strlen(name));
        for (const fixture::ArchiveFile& f : fight_game::game_data_files()) {
            if (f.name == name && !f.data.empty()) {
                put32(sequence, static_cast<uint32_t>(f.data.size()));
                sequence.insert(sequence.end(), f.data.begin(), f.data.end());
            }
        }
    }
    const std::string file = tmp_ / "digest.bin";
    ASSERT_TRUE(plat::write_file_atomic(file, sequence.data(), sequence.size()));
    const std::vector<uint8_t> out = test_support::command_output("sha1sum '" + file + "'");
    const std::string          said(out.begin(), out.end());
    uint8_t                    digest[kDigestSize];
    game_data_digest(digest);
    // Two digits for each of the 20 bytes and one terminator. Each snprintf writes its terminator
    // where the next pair begins, and the last one lands at index 40. The digits are lower case,
    // as sha1sum prints them.
    char hex[41];
    for (size_t i = 0; i < kDigestSize; ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    // sha1sum prints the file's name after the digest, so just the first 40 characters are
    // compared.
    EXPECT_EQ(said.substr(0, 40), hex);
    // The record the writer makes carries it.
    EXPECT_EQ(std::memcmp(rules_.data() + kRuleDigestAt, digest, kDigestSize), 0);
}

TEST_F(ReplayExtension, AGameSavedAgainDuringItsReplayGoesToAFileOfThisProcessInTheTemporaryFolder) {
    // Two copies replaying at once each write their own file: its name carries the process id.
    const std::string folder = tmp_ / "temporary/";
    // The folder's name ends in a slash because file names are appended to it directly further
    // down.
    ASSERT_TRUE(plat::create_directories(folder));
    // One human and a computer: a single-player game, which can be saved.
    choose_map(reserves_path_);
    player_slots[1].type = 1;
    enable_game_random(true);
    const int ready = start_game();
    // Switched off before the check on the next line, which can leave the test at once and would
    // otherwise leave it on for later tests.
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    const char*       before = std::getenv("TMPDIR");
    // Copied at once, since the pointer from getenv may no longer hold the old text after setenv.
    // From here on `before` is used only to tell whether the variable was set.
    const std::string kept   = before != nullptr ? before : "";
    ::setenv("TMPDIR", folder.c_str(), 1);
    const bool        saved = remake_save();
    // The reason is copied right after the save and before end_game runs, so the message printed
    // later belongs to this save.
    const std::string why   = saved_game_error() != nullptr ? saved_game_error() : "";
    // An unset variable and an empty one are not the same, so TMPDIR is removed again if it was
    // not there before. This and end_game come ahead of the checks, so both are done whatever the
    // checks find.
    if (before != nullptr) {
        ::setenv("TMPDIR", kept.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    end_game(ready);
    EXPECT_TRUE(saved) << why;
    const std::string name = "vantrell-replayed-save-" + std::to_string(plat::current_process_id()) + ".tmp";
    EXPECT_TRUE(plat::file_exists(folder + name)) << name;
    // The name without a process id must not appear: two copies of the program would share it and
    // overwrite each other's save.
    EXPECT_FALSE(plat::file_exists(folder + "vantrell-replayed-save.tmp"));
}

}  // namespace
