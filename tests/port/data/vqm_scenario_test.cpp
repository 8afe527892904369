// The .vqm converter's top level: which sections a map.json gives and in which order, the scenario's format
// version, the slot bytes, the numbered texts of sounds and switches, raw sections and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/mapstr.h"
#include "port/data/port_vqm_convert.h"

namespace {

// The tag is kept as its four raw bytes, so short ones carry their trailing space ("VER ", "DIM ")
// and must be looked up with it.
struct Section {
    std::string          tag;
    std::vector<uint8_t> body;
};

// The scenario's sections read back; a fault in the framing fails the test.
std::vector<Section> sections_of(const std::vector<uint8_t>& bytes) {
    std::vector<Section> out;
    size_t               at = 0;
    // Sections follow each other with no count and no end mark, so the walk is right only if it
    // lands exactly on the last byte.
    while (at < bytes.size()) {
        EXPECT_LE(at + 8, bytes.size());
        // EXPECT does not leave the function, so the break is what keeps a cut-off header from
        // being read.
        if (at + 8 > bytes.size()) {
            break;
        }
        Section s;
        s.tag.assign(bytes.begin() + at, bytes.begin() + at + 4);
        // The size counts the body alone, without the eight bytes of tag and size.
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        EXPECT_LE(at + 8 + size, bytes.size()) << s.tag;
        s.body.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + size);
        out.push_back(std::move(s));
        // A 4-byte body moves the position by 12, to the next section's tag.
        at += 8 + size;
    }
    return out;
}

// Keeps order and repeats, so comparing two of these lists checks which sections there are, how
// often and in which order.
std::vector<std::string> tags_of(const std::vector<Section>& sections) {
    std::vector<std::string> tags;
    for (const Section& s : sections) {
        tags.push_back(s.tag);
    }
    return tags;
}

// Gives the first section with the tag, or null. The pointer goes into the caller's list and lasts
// only as long as that list. Where a tag is repeated, a later one has to be reached by index.
const Section* find(const std::vector<Section>& sections, const std::string& tag) {
    for (const Section& s : sections) {
        if (s.tag == tag) {
            return &s;
        }
    }
    return nullptr;
}

// Reads `width` bytes, at most 4, lowest first: 44 and 1 give 44 + 256 = 300. at() throws if the
// body is too short.
uint32_t le(const std::vector<uint8_t>& body, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value |= uint32_t{body.at(at + i)} << (8 * i);
    }
    return value;
}

// Holds its own copies, so it outlives the converter and the map it came from.
struct Converted {
    bool                 ok = false;
    std::string          error;
    std::vector<Section> sections;
    std::vector<uint8_t> bytes;
};

// Only the parse is checked here. Whether the conversion succeeded is left in `ok`, which the
// tests assert before they look at any section.
Converted convert(const std::string& json, bool check_only = false) {
    PortVqmMap  map;
    std::string error;
    EXPECT_TRUE(json_parse(json, map.json, &error)) << json << ": " << error;
    PortVqmConverter context;
    // Must be set before the conversion, which reads it while it writes the sections.
    context.check_only = check_only;
    Converted result;
    result.ok       = vqm_to_scenario(context, map, result.bytes);
    result.error    = context.error;
    // A refused map leaves the bytes empty, which reads back as no sections.
    result.sections = sections_of(result.bytes);
    return result;
}

// A "players" list of `count` empty entries but entry `at`, which is `entry`.
std::string players(size_t count, size_t at, const std::string& entry) {
    // The entry is placed only if `at` is below `count`; otherwise the whole list is empty
    // entries.
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
        text += std::string(i ? "," : "") + (i == at ? entry : "{}");
    }
    return text + "]";
}

uint32_t version_of(const Converted& c) {
    const Section* ver = find(c.sections, "VER ");
    // A scenario without the section gives 0, so a comparison of versions fails instead of reading
    // through null.
    return ver ? le(ver->body, 0, 2) : 0;
}

TEST(VqmScenario, TheBareMapGivesEveryDefaultSectionInOrder) {
    const Converted c = convert(R"({"format": "vantrell-map"})");
    ASSERT_TRUE(c.ok) << c.error;
    // Fixes the full list, so a section that should appear only on demand, such as COLR, CRGB or
    // VQPL, fails the test if it slips into a bare map.
    EXPECT_EQ(tags_of(c.sections),
              (std::vector<std::string>{"TYPE", "VER ", "IVE2", "VCOD", "IOWN", "OWNR", "ERA ", "DIM ",
                                        "SIDE", "MTXM", "UNIT", "THG2", "STR ", "UPRP", "UPUS", "MRGN",
                                        "TRIG", "SPRP", "FORC"}));
    EXPECT_EQ(version_of(c), 205u);
    EXPECT_EQ(find(c.sections, "TYPE")->body, (std::vector<uint8_t>{'R', 'A', 'W', 'B'}));
    EXPECT_EQ(le(find(c.sections, "IVE2")->body, 0, 2), 11u);
    uint32_t       length = 0;
    // The call fills in the length as well, so it stands in a statement of its own before the
    // length is used. The expected bytes come from the engine, not from a copy kept here.
    const uint8_t* block  = get_map_vcod_block(&length);
    EXPECT_EQ(find(c.sections, "VCOD")->body, std::vector<uint8_t>(block, block + length));
    EXPECT_EQ(find(c.sections, "OWNR")->body, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(find(c.sections, "SIDE")->body, std::vector<uint8_t>(12, 0));
    // A map without a size is written as 0 by 0, which is why MTXM is present but empty.
    EXPECT_EQ(find(c.sections, "DIM ")->body, std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(find(c.sections, "MTXM")->body.empty());
    EXPECT_EQ(find(c.sections, "UPUS")->body.size(), 64u);
    // 255 regions of 20 bytes each; the old format version below has room for 64.
    EXPECT_EQ(find(c.sections, "MRGN")->body.size(), 5100u);
    EXPECT_EQ(find(c.sections, "SPRP")->body, std::vector<uint8_t>(4, 0));
}

TEST(VqmScenario, CheckOnlyLeavesOutTheBuiltInBlockAndNothingElse) {
    // A name and a size give the text and dimension sections some content, so that the comparison
    // covers more than defaults.
    const std::string json  = R"({"format": "vantrell-map", "name": "Fen", "size": [64, 64]})";
    const Converted   full  = convert(json);
    const Converted   check = convert(json, true);
    ASSERT_TRUE(full.ok && check.ok);
    // The expected result is the full conversion with that one section taken out.
    std::vector<Section> without;
    for (const Section& s : full.sections) {
        if (s.tag != "VCOD") {
            without.push_back(s);
        }
    }
    // Equal lists of tags also mean equal length, which the index in the loop relies on.
    ASSERT_EQ(tags_of(check.sections), tags_of(without));
    for (size_t i = 0; i < without.size(); ++i) {
        EXPECT_EQ(check.sections[i].body, without[i].body) << without[i].tag;
    }
}

// The format version the scenario is written with, and the sections its rules add or leave out.
TEST(VqmScenario, VersionsFollowTheMapsNeeds) {
    // `has` and `lacks` name only the sections that the case is about; others may be present
    // unmentioned.
    struct Case {
        const char*              name;
        std::string              json;
        uint32_t                 version;
        std::vector<std::string> has;
        std::vector<std::string> lacks;
    };
    // Only entry 9 is human and the other eleven are empty: one slot in use past the first eight
    // is enough to need the extended version.
    const std::string twelve_humans = players(12, 9, R"({"slot": "human"})");
    // The version starts at 205, or at 63 with the expansion off, and wide strings add one. A map
    // wider than 256 tiles, or with a used slot past the eighth, gets 1206 or, on the classic
    // side, 1064. A plain map that asks for 1206 falls back to 205, while an older version such as
    // 59 is kept.
    const Case        cases[]       = {
                     {"classic", R"({"format":"vantrell-map","expansion":false})", 63, {"TYPE", "STR "}, {"STRx"}},
                     {"classic wide strings",
                      R"({"format":"vantrell-map","expansion":false,"compat":{"strx":true}})",
                      64,
                      {"STRx"},
                      {"STR "}},
                     {"wide strings", R"({"format":"vantrell-map","compat":{"strx":true}})", 206, {"STRx"}, {}},
                     {"old version",
                      R"({"format":"vantrell-map","compat":{"chk_version":59}})",
                      59,
                      {"STR "},
                      {"TYPE", "IVE2", "VCOD"}},
                     {"extended version on a plain map",
                      R"({"format":"vantrell-map","size":[64,64],"compat":{"chk_version":1206}})",
                      205,
                      {},
                      {"TYPE"}},
                     {"wider than 256", R"({"format":"vantrell-map","size":[257,64]})", 1206, {}, {}},
                     {"wider than 256 classic",
                      R"({"format":"vantrell-map","expansion":false,"size":[257,64]})",
                      1064,
                      {},
                      {}},
                     {"twelve players",
                      R"({"format":"vantrell-map","players":)" + twelve_humans + "}",
                      1206,
                      {"VQPL"},
                      {}},
                     {"version 0 reads", R"({"format":"vantrell-map","version":0})", 205, {}, {}},
                     {"given type and vcod",
                      R"({"format":"vantrell-map","compat":{"chk_version":205,"type":"RAWS","vcod":"AAEC","iver":10}})",
                      205,
                      {"TYPE", "VCOD", "IVER"},
                      {"IVE2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Converted c = convert(k.json);
        ASSERT_TRUE(c.ok) << c.error;
        EXPECT_EQ(version_of(c), k.version);
        for (const std::string& tag : k.has) {
            EXPECT_NE(find(c.sections, tag), nullptr) << tag;
        }
        for (const std::string& tag : k.lacks) {
            EXPECT_EQ(find(c.sections, tag), nullptr) << tag;
        }
    }
    const Converted old = convert(R"({"format":"vantrell-map","compat":{"chk_version":59}})");
    // Version 59 holds 64 regions, so the section has 1280 bytes in place of 5100.
    EXPECT_EQ(find(old.sections, "MRGN")->body.size(), 64u * 20u);
    const Converted given = convert(
        R"({"format":"vantrell-map","compat":{"chk_version":205,"type":"RAWS","vcod":"AAEC","iver":10}})");
    // A block given by the map replaces the engine's own, and a given "iver" brings IVER in place
    // of IVE2.
    EXPECT_EQ(find(given.sections, "VCOD")->body, (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(le(find(given.sections, "IVER")->body, 0, 2), 10u);
    const Converted twelve = convert(R"({"format":"vantrell-map","players":)" + twelve_humans + "}");
    // The slot count stands after the first four bytes: twelve entries and the neutral slot make
    // 13. Only its low byte is compared.
    EXPECT_EQ(le(find(twelve.sections, "VQPL")->body, 4, 4) & 0xFF, 13u);
}

TEST(VqmScenario, RefusalsNameTheirReason) {
    // The texts are compared whole, so a change of wording in the converter has to be made here
    // too. Several cases sit just past a limit: 257 tiles under classic limits, 65 players where
    // 64 still fit, and 65536 tiles where the two header bytes end at 65535. Twelve entries pass
    // with a human at entry 9, but are refused if that entry is inactive or the limits are
    // classic.
    const struct {
        std::string json;
        std::string error;
    } cases[] = {
        {R"({})", "not a Vantrell map"},
        {R"({"format": "vantrell-map2"})", "not a Vantrell map"},
        {R"({"format": "vantrell-map", "version": 2})",
         "format version 2, where this Vantrell reads version 1"},
        {R"({"format": "vantrell-map", "limits": 3})", "unknown limits value"},
        {R"({"format": "vantrell-map", "limits": "huge"})", "unknown limits huge"},
        {R"({"format": "vantrell-map", "limits": "classic", "size": [257, 64]})",
         "the map's limits are classic, and it is more than 256 tiles a side"},
        {R"({"format": "vantrell-map", "limits": "classic", "players": )" +
             players(12, 9, R"({"slot": "human"})") + "}",
         "more player slots than a classic map holds"},
        {R"({"format": "vantrell-map", "players": )" + players(12, 9, R"({"slot": "inactive"})") + "}",
         "more player slots than a classic map holds"},
        {R"({"format": "vantrell-map", "players": )" + players(65, 9, R"({"slot": "computer"})") + "}",
         "more players than Vantrell holds"},
        {R"({"format": "vantrell-map", "size": [65536, 4]})",
         "the map is 65536 by 4 tiles, more than a map's header holds"},
        {R"({"format": "vantrell-map", "size": [4, -1]})",
         "the map is 4 by -1 tiles, more than a map's header holds"},
        {R"({"format": "vantrell-map", "sections": [{"tag": "MTX", "data": ""}]})",
         "a section's tag is not 4 characters"},
        {R"({"format": "vantrell-map", "compat": {"wav_bytes": -1}, "sounds": {}})",
         "compat's wav_bytes is past what a map holds"},
        {R"({"format": "vantrell-map", "players": [{"slot": "nobody"}]})", "unknown slot nobody"},
    };
    for (const auto& k : cases) {
        // Cut to 120 characters, since the list of 65 players would flood the message.
        SCOPED_TRACE(k.json.substr(0, 120));
        // Filled beforehand to show that a refusal leaves the caller's output as it was, neither
        // cleared nor half written. This is also why convert(), which starts with an empty output,
        // is not used here.
        std::vector<uint8_t> untouched = {1, 2, 3};
        PortVqmMap           map;
        ASSERT_TRUE(json_parse(k.json, map.json));
        PortVqmConverter context;
        EXPECT_FALSE(vqm_to_scenario(context, map, untouched));
        EXPECT_EQ(context.error, k.error);
        EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST(VqmScenario, SlotBytesComeFromPlayersAndTheNeutralEntry) {
    // The second player's editor_slot differs from its slot, so the two owner sections must
    // disagree for it: 5 in OWNR, 6 in IOWN. The neutral entry gives numbers in place of names,
    // which are written as they are.
    const Converted c = convert(R"({"format": "vantrell-map", "tileset": 3, "size": [300, 2],
        "players": [{"slot": "human", "race": "velkar", "color": "teal"}, {"slot": "computer", "editor_slot": "human"}],
        "neutral": {"slot": 7, "race": 2}})");
    ASSERT_TRUE(c.ok) << c.error;
    const std::vector<uint8_t>& owners = find(c.sections, "OWNR")->body;
    const std::vector<uint8_t>& editor = find(c.sections, "IOWN")->body;
    EXPECT_EQ(owners[0], 6);
    EXPECT_EQ(owners[1], 5);
    // The neutral entry fills index 11, the last of the twelve, though the player list has only
    // two entries.
    EXPECT_EQ(owners[11], 7);
    // Without an editor_slot the editor's byte follows the slot.
    EXPECT_EQ(editor[0], 6);
    EXPECT_EQ(editor[1], 6);
    EXPECT_EQ(editor[11], 7);
    EXPECT_EQ(find(c.sections, "SIDE")->body[11], 2);
    EXPECT_NE(find(c.sections, "SIDE")->body[0], 0);
    EXPECT_EQ(le(find(c.sections, "ERA ")->body, 0, 2), 3u);
    // 300 does not fit in one byte, so this checks the high byte as well.
    EXPECT_EQ(le(find(c.sections, "DIM ")->body, 0, 2), 300u);
    EXPECT_EQ(le(find(c.sections, "DIM ")->body, 2, 2), 2u);
    const std::vector<uint8_t>& colr = find(c.sections, "COLR")->body;
    ASSERT_EQ(colr.size(), 8u);
    EXPECT_NE(colr[0], 0);
    for (uint8_t slot = 1; slot < 8; ++slot) {
        // A slot without a colour gets its own number, whether its player gives none, as slot 1,
        // or is not in the list at all.
        EXPECT_EQ(colr[slot], slot);
    }
    EXPECT_EQ(find(c.sections, "CRGB"), nullptr);
}

TEST(VqmScenario, SoundsAndSwitchesFillTheirNumberedEntries) {
    const Converted c = convert(R"({"format": "vantrell-map",
        "sounds": {"0": "intro", "511": "end", "512": "x", "abc": "y"},
        "switches": {"0": "a", "1": "b"}, "compat": {"swnm_bytes": 8}})");
    ASSERT_TRUE(c.ok) << c.error;
    // 512 entries of four bytes. Key "512" is one past the last, so its text is skipped and takes
    // no number. Key "abc" reads as 0 and overwrites the entry of "intro" with 3, though "intro"
    // keeps number 1.
    const std::vector<uint8_t>& wav = find(c.sections, "WAV ")->body;
    ASSERT_EQ(wav.size(), 2048u);
    const std::vector<uint8_t>& swnm = find(c.sections, "SWNM")->body;
    // Eight bytes are room for two switches. Their keys count from 1, so "1" fills the first entry
    // and "0" has no place.
    ASSERT_EQ(swnm.size(), 8u);
    // Texts are numbered as they are met: intro 1, end 2, y 3 (x is skipped), b 4 (a is skipped).
    EXPECT_EQ(le(wav, 0, 4), 3u);
    EXPECT_EQ(le(wav, 511 * 4, 4), 2u);
    // Leaves out both filled ends, 0 and 511; everything between must stay zero.
    for (size_t i = 1; i < 511; ++i) {
        ASSERT_EQ(le(wav, i * 4, 4), 0u) << i;
    }
    EXPECT_EQ(le(swnm, 0, 4), 4u);
    EXPECT_EQ(le(swnm, 4, 4), 0u);
}

TEST(VqmScenario, RawSectionsComeLastAndMayRepeatATag) {
    // A tag is measured in characters, not in the bytes of its UTF-8 text, so the one with an
    // accented letter still counts as four. The last section has no data at all and is accepted.
    const Converted c = convert(R"({"format": "vantrell-map",
        "sections": [{"tag": "MTXM", "data": "AQID"}, {"tag": "ab\u00e9d", "data": ""}, {"tag": "\u4e00bcd"}]})");
    ASSERT_TRUE(c.ok) << c.error;
    // Guards the unsigned n - 3 below, which would wrap round with fewer than three sections.
    ASSERT_GE(c.sections.size(), 3u);
    const size_t n = c.sections.size();
    EXPECT_EQ(c.sections[n - 3].tag, "MTXM");
    EXPECT_EQ(c.sections[n - 3].body, (std::vector<uint8_t>{1, 2, 3}));
    // The literal is split because a hex escape runs on over every hex digit, and the d would
    // become part of it. The letter is written as its single byte, while a character too large for
    // one byte becomes a question mark.
    EXPECT_EQ(c.sections[n - 2].tag, std::string("ab\xe9") + "d");
    EXPECT_EQ(c.sections[n - 1].tag, "?bcd");
    size_t mtxm = 0;
    for (const Section& s : c.sections) {
        mtxm += s.tag == "MTXM";
    }
    // One is the section made from the map's tiles, the other the raw one; a raw section is added
    // and does not replace the one with its tag.
    EXPECT_EQ(mtxm, 2u);
}

TEST(VqmScenario, LayersFillTheTileSections) {
    PortVqmMap map;
    // The game's tiles are the tiles layer followed by tiles_extra, 4 + 3 = 7 bytes, and
    // mtxm_bytes holds the section to 6, so the last byte, 7, is left out.
    ASSERT_TRUE(json_parse(R"({"format": "vantrell-map", "compat": {"mtxm_bytes": 6},
        "editor": {"tiles_same_as_game": true}})",
                           map.json));
    map.layers.push_back({"tiles", std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4})});
    map.layers.push_back(
        {"tiles_extra", std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{5, 6, 7})});
    map.layers.push_back({"isom", std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{9})});
    map.layers.push_back({"fog", std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{8, 8})});
    PortVqmConverter     context;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(vqm_to_scenario(context, map, bytes)) << context.error;
    const std::vector<Section> s = sections_of(bytes);
    EXPECT_EQ(find(s, "MTXM")->body, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // No layer is given for the editor's tiles; tiles_same_as_game makes this a copy of MTXM, with
    // the extra bytes included.
    EXPECT_EQ(find(s, "TILE")->body, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(find(s, "ISOM")->body, (std::vector<uint8_t>{9}));
    EXPECT_EQ(find(s, "MASK")->body, (std::vector<uint8_t>{8, 8}));
    // Without a layer or an entry to fill it, the section is left out and not written empty.
    EXPECT_EQ(find(s, "DD2 "), nullptr);
}

}  // namespace
