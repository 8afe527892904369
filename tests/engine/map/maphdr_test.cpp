// The section walk, the handler lists of every format version, and the version probe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/map/maphdr.h"
#include "engine/shell/engine_main.h"
#include "tools/fixture/fixture_map.h"

namespace {

// The log that record_call reaches through its user pointer. Each handler call adds one "TAG:size"
// entry, with a "!" at the end when the body could not be copied, so order, size and copy result
// are compared as plain strings.
struct Seen {
    std::vector<std::string> calls;
};

// Copies the tag's four bytes in memory order, without swapping any.
std::string tag_text(uint32_t tag) {
    std::string text(4, ' ');
    std::memcpy(text.data(), &tag, 4);
    return text;
}

int record_call(const ScenarioSectionRef* section, uint32_t size, void* user) {
    auto*   seen = static_cast<Seen*>(user);
    uint8_t copy[64];
    // The size test must come first: it keeps a body of more than 64 bytes from being copied over
    // the end of the buffer.
    bool    ok = size <= sizeof(copy) && read_section_body(section, copy) == 1;
    seen->calls.push_back(tag_text(section->tag) + ":" + std::to_string(size) + (ok ? "" : "!"));
    // A body of 63 bytes still fits the buffer and is logged without "!", so this failure comes
    // from the return value alone.
    return ok && size != 63 ? 1 : 0;  // a body of 63 bytes fails its handler
}

// Lays the sections end to end in the order given. A size of 0 gives a section that is a header
// only.
std::vector<uint8_t> sections(const std::vector<std::pair<std::string, size_t>>& list) {
    std::vector<uint8_t> out;
    for (const auto& [tag, size] : list) {
        auto one = fixture::scenario_section(tag, std::vector<uint8_t>(size, 0x5A));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

}  // namespace

TEST(ScenarioWalk, ListOrderDecidesAndEveryOccurrenceIsHandled) {
    // The third field marks a section as required. BBBB stands before AAAA here but after it in
    // the first case's file, and NONE is in no file, so each run also shows that an optional
    // section may be absent.
    const ScenarioSection list[] = {
        {section_tag("BBBB"), record_call, 1},
        {section_tag("AAAA"), record_call, 0},
        {section_tag("NONE"), record_call, 0},
    };
    struct Case {
        const char*                                 what;
        std::vector<std::pair<std::string, size_t>> file;
        int                                         result;
        std::vector<std::string>                    calls;
    };
    const Case cases[] = {
        {"list order, not file order, and every occurrence",
         {{"AAAA", 1}, {"BBBB", 2}, {"ZZZZ", 3}, {"AAAA", 4}},
         1,
         {"BBBB:2", "AAAA:1", "AAAA:4"}},
        {"a missing required section runs no handler", {{"AAAA", 1}}, 0, {}},
        {"a failing handler ends the walk; what ran stays", {{"BBBB", 63}, {"AAAA", 1}}, 0, {"BBBB:63"}},
        {"unknown tags only", {{"QQQQ", 5}, {"BBBB", 0}}, 1, {"BBBB:0"}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = sections(c.file);
        // A fresh log for each case, since calls is compared as a whole.
        Seen                 seen;
        EXPECT_EQ(run_section_list(data.data(), static_cast<uint32_t>(data.size()), list, 3, &seen), c.result)
            << c.what;
        EXPECT_EQ(seen.calls, c.calls) << c.what;
    }
}

TEST(ScenarioWalk, SizesThatLieNeverReadPastTheData) {
    const ScenarioSection list[] = {{section_tag("BBBB"), record_call, 1}};
    // A last section that declares more than remains is listed, and its copy fails.
    std::vector<uint8_t> data = sections({{"BBBB", 10}});
    // Leaves 6 of the 10 body bytes while the header still says 10. The handler is therefore
    // called with size 10, which fits its buffer, and it is read_section_body that refuses.
    data.resize(data.size() - 4);
    Seen seen;
    EXPECT_EQ(run_section_list(data.data(), static_cast<uint32_t>(data.size()), list, 1, &seen), 0);
    EXPECT_EQ(seen.calls, std::vector<std::string>{"BBBB:10!"});

    // A size near 4 GB must end the walk, never wrap around to a header inside the file.
    std::vector<uint8_t> wrap = sections({{"AAAA", 0}, {"BBBB", 4}});
    // Bytes 4 to 7 hold the first section's size. In 32-bit arithmetic the next header would be at
    // 8 + 0xFFFFFFFF = 7, back inside the file, and a walk going on from there could still come
    // upon BBBB.
    wrap[4] = wrap[5] = wrap[6] = wrap[7] = 0xFF;  // AAAA declares 0xFFFFFFFF bytes
    // The log still holds "BBBB:10!" from the first part, which would spoil the check for no calls
    // below.
    seen.calls.clear();
    EXPECT_EQ(run_section_list(wrap.data(), static_cast<uint32_t>(wrap.size()), list, 1, &seen), 0)
        << "the BBBB header lies inside AAAA's declared body";
    EXPECT_TRUE(seen.calls.empty());

    // Fewer than 8 bytes hold no section at all; a required one is then missing.
    uint8_t tiny[7] = {'B', 'B', 'B', 'B', 0, 0, 0};
    // The tag is complete but the size field is one byte short, so BBBB does not count as present.
    EXPECT_EQ(run_section_list(tiny, sizeof(tiny), list, 1, &seen), 0);
    const ScenarioSection optional[] = {{section_tag("BBBB"), record_call, 0}};
    EXPECT_EQ(run_section_list(tiny, sizeof(tiny), optional, 1, &seen), 1);
    // A null pointer is accepted together with size 0: with nothing required, an empty file
    // succeeds.
    EXPECT_EQ(run_section_list(nullptr, 0, optional, 1, &seen), 1);
}

TEST(ScenarioLists, SevenVersionsWithTheProgramsOwnSections) {
    const ScenarioVersion* records = build_section_tables();
    ASSERT_EQ(records, build_section_tables()) << "built once";
    // Both arrays run parallel to the records, so a version's place matters: the checks below use
    // r >= 3 for 64, 206, 1064 and 1206.
    const uint32_t versions[]  = {59, 63, 205, 64, 206, 1064, 1206};
    const uint32_t expansion[] = {0, 0, 1, 0, 1, 0, 1};
    uint32_t       largest     = 0;
    for (int r = 0; r < kScenarioVersionCount; ++r) {
        const ScenarioVersion& record = records[r];
        EXPECT_EQ(record.version, versions[r]);
        EXPECT_EQ(record.needs_expansion, expansion[r]);
        for (int l = 0; l < 4; ++l) {
            const ScenarioSectionList& list = record.lists[l];
            largest                         = std::max(largest, list.count);
            // Stops the test before entries[2] and entries[count - 1] are read from a list too
            // short for them.
            ASSERT_GE(list.count, 4u);
            EXPECT_EQ(list.entries[0].tag, section_tag("VQPL"));
            EXPECT_EQ(list.entries[2].tag, section_tag("VQTE"));
            // The melee and map-settings lists end with CRGB, the other two with UNIT.
            bool data_list = l == kMeleeList || l == kMapSettingsList;
            EXPECT_EQ(list.entries[list.count - 1].tag, section_tag(data_list ? "CRGB" : "UNIT"))
                << r << "/" << l;
            for (uint32_t i = 0; i < list.count; ++i) {
                if (list.entries[i].tag != section_tag("STR ")) {
                    continue;
                }
                // The first three versions must have "STR ". From 64 on it is optional, and STRx
                // has to be the very next entry.
                EXPECT_EQ(list.entries[i].required, r >= 3 ? 0 : 1) << r << "/" << l;
                // The bound is tested first because "STR " may be the last entry of a list.
                bool next_is_strx = i + 1 < list.count && list.entries[i + 1].tag == section_tag("STRx");
                EXPECT_EQ(next_is_strx, r >= 3);
            }
        }
    }
    EXPECT_EQ(largest, 24u) << "the map-settings lists of versions 64 and 1064";
    EXPECT_EQ(records[3].lists[kMapSettingsList].count, 24u);
    // Version 59 takes 64 locations, the others 255: their "MRGN" handlers differ.
    auto mrgn = [&](int r) {
        // Looks the handler up by tag, so the check does not depend on where MRGN stands. A list
        // without it gives an empty handler.
        const ScenarioSectionList& list = records[r].lists[kMapSettingsList];
        for (uint32_t i = 0; i < list.count; ++i) {
            if (list.entries[i].tag == section_tag("MRGN")) {
                return list.entries[i].handler;
            }
        }
        return ScenarioSectionHandler{};
    };
    EXPECT_NE(mrgn(0), mrgn(1));
    EXPECT_EQ(mrgn(1), mrgn(2));
}

TEST(ScenarioLists, TheProbeFindsTheVersionAndHonoursTheExpansion) {
    // expansion_mode is a global that the probe reads, so it is put back at the end for the tests
    // that follow.
    uint8_t saved = expansion_mode;
    auto    probe = [](uint16_t version) {
        // The version is stored low byte first: 1064 is 0x0428 and becomes 0x28, 0x04.
        std::vector<uint8_t> body = {static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8)};
        // A TYPE section goes in front, so the probe has to step over a section to reach "VER ".
        std::vector<uint8_t> data = fixture::scenario_section("TYPE", {1, 2, 3});
        auto                 ver  = fixture::scenario_section("VER ", body);
        data.insert(data.end(), ver.begin(), ver.end());
        ScenarioHeader         header{};
        const ScenarioVersion* found =
            find_scenario_version(data.data(), static_cast<uint32_t>(data.size()), &header);
        // 0 stands for no match, which is unambiguous because no record has version 0.
        return found != nullptr ? found->version : 0u;
    };
    expansion_mode = 0;
    EXPECT_EQ(probe(59), 59u);
    EXPECT_EQ(probe(1064), 1064u);
    EXPECT_EQ(probe(206), 0u) << "an expansion format while the expansion is off";
    EXPECT_EQ(probe(60), 0u) << "unknown version";
    expansion_mode = 1;
    EXPECT_EQ(probe(206), 206u);
    EXPECT_EQ(probe(1206), 1206u);
    expansion_mode = saved;
}

TEST(ConditionFiles, TriedFromTheHighestKindAndTheLastEntryFirst) {
    std::vector<std::string> order;
    for_each_condition_file(
        [](const char* name, uint32_t kind, void* context) {
            // The lambda captures nothing; the vector arrives through the context pointer.
            // Returning 1 asks for the next file.
            static_cast<std::vector<std::string>*>(context)->push_back(std::string(name) + "/" +
                                                                       std::to_string(kind));
            return 1;
        },
        &order);
    // Has to stop the test on a wrong count, as the lines below index up to order[4].
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(order[1], "Tourn_1.cnd/5");
    // Entries 6 and 2 of condition_files are both of kind 3, and the one with the higher index is
    // offered first.
    EXPECT_EQ(order[3], std::string(condition_files[6].name) + "/3") << "the later kind-3 entry first";
    EXPECT_EQ(order[4], std::string(condition_files[2].name) + "/3");
    EXPECT_EQ(order.back(), "Orlenvik_2.cnd/1");
    int stops = 0;
    // The counter goes to 1, which is below 2 and returns 1, then to 2, which returns 0. A third
    // call would leave 3.
    for_each_condition_file(
        [](const char*, uint32_t, void* context) { return ++*static_cast<int*>(context) < 2 ? 1 : 0; },
        &stops);
    EXPECT_EQ(stops, 2) << "a callback that returns 0 stops the offers";
}
