// The host console's wall and tonight's log over this process's seat, fed room states and pictures by the
// room's end: which matches get a panel, which picture each seat's tile shows, the picture cells'
// round-robin hand-out and their pages' uploads, the rest of the room's chips, and the log's entries, ages
// and colours.
#include "port/front/port_front_lan_wall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan_floor.h"
#include "tests/port/front/lan_console_stage.h"

namespace {

using test_support::drawn;
using test_support::drew;
using test_support::lan_room;
using test_support::lan_seat;

// The pixel bytes of the pictures the tests hand the screen; they live as long as the seat's would.
std::vector<std::vector<uint8_t>> picture_bytes;

// A picture of one colour, 192 x 108 unless said otherwise.
LanRoomPicture picture(uint32_t match, int32_t copy, const char* name, int64_t stamp, uint8_t shade,
                       int32_t width = kLanPictureWidth, int32_t height = kLanPictureHeight) {
    picture_bytes.emplace_back(size_t(width) * height * 3, shade);
    const std::vector<uint8_t>& bytes = picture_bytes.back();
    return {match, copy, name, width, height, bytes.data(), bytes.size(), stamp};
}

// The pictures sent by the room's end in their order, each kept by the seat as a room's picture is.
void show_pictures(const std::vector<LanRoomPicture>& pictures) {
    for (const LanRoomPicture& p : pictures) {
        lan_room.show_picture(p.match, static_cast<uint8_t>(p.copy), std::string(p.name),
                              static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height),
                              std::vector<uint8_t>(p.rgb, p.rgb + p.size));
    }
}

// The cache's page byte of a cell's first pixel, red channel.
uint8_t cell_red(const PictureCellCache& cache, int32_t cell) {
    const LanPictureCell place = lan_cell_place(cell);
    return cache.page(cell / kLanCellsPerPage)[(size_t(place.y0) * kLanPageWidth + size_t(place.x0)) * 4];
}

const std::string kDevices = R"("devices":[
    {"id":1,"name":"Host","admin":true,"state":"joined"},
    {"id":2,"name":"Ann","state":"playing","rtt":20,"machine":"ann-box"},
    {"id":3,"name":"Bob","state":"playing","rtt":30,"machine":"bob-box"},
    {"id":4,"name":"Cy","state":"lobby","rtt":5,"machine":"cy-box"},
    {"id":5,"name":"Dee","state":"joined","rtt":5,"machine":"dee-box"}])";

std::string room(const std::string& matches, const std::string& more = "") {
    return "{\"name\":\"Den\"," + kDevices + ",\"matches\":[" + matches + "]" + more + "}";
}

class LanWall : public test_support::ConsoleStage {
protected:
    void SetUp() override {
        ConsoleStage::SetUp();
        lan_picture_cache().reset();
        picture_bytes.clear();
    }
    void TearDown() override {
        lan_picture_cache().reset();
        ConsoleStage::TearDown();
        picture_bytes.clear();
    }
};

TEST_F(LanWall, OnlyLiveMatchesGetAPanelAndTheRestOfTheRoomIncludesTheLobby) {
    show(
        room(
            R"({"id":3,"name":"Soon","state":"starting","seats":[{"owner":"player","name":"Ann","dev":2}]})"),
        kConsoleWall);
    ASSERT_TRUE(frames_.shown("lnwall"));
    EXPECT_TRUE(drew("No match is being played. The wall shows each live match’s seats."));
    EXPECT_FALSE(frames_.shown("lnwmatch", 0));
    EXPECT_FALSE(frames_.shown("lnwtile", 0));
    // The lobby's Cy stands among the wall's chips, after nobody else; the admin does not.
    EXPECT_TRUE(frames_.shown("lnchip", 200));
    EXPECT_TRUE(frames_.shown("lnchip", 201));
    EXPECT_FALSE(frames_.shown("lnchip", 202));
    EXPECT_TRUE(drew("Cy"));
    EXPECT_TRUE(drew("Dee"));
    frames_.click("lnchip", 201);
    EXPECT_EQ(lan_console_card_device(), 5);

    // A live match after an ended one: its panel carries its index in the room's matches for its buttons.
    lan_console_card_device() = 0;
    show(room(R"({"id":1,"name":"Old","state":"ended"},
                 {"id":2,"name":"Eve","state":"live","mapName":"Two Rivers","frame":17310,"speedN":6,
                  "seats":[{"owner":"player","name":"Ann","dev":2},{"owner":"open"},
                           {"owner":"player","name":"Zed","dev":9}]})"),
         kConsoleWall);
    EXPECT_FALSE(drew("No match is being played. The wall shows each live match’s seats."));
    EXPECT_TRUE(frames_.shown("lnwmatch", 1));
    EXPECT_TRUE(frames_.shown("lnwatch", 101));
    EXPECT_TRUE(frames_.shown("lnend", 101));
    EXPECT_TRUE(drew("Two Rivers · 12:07"));
    EXPECT_TRUE(frames_.shown("lnwtile", 1));
    EXPECT_FALSE(frames_.shown("lnwtile", 2));
    // The player whose device left is drawn as a computer seat, and a click on it opens nothing.
    EXPECT_TRUE(drew("Computer"));
    EXPECT_FALSE(drew("Zed"));
    frames_.click("lnwtile", 1);
    EXPECT_EQ(lan_console_card_device(), 0);
    frames_.click("lnwtile", 0);
    EXPECT_EQ(lan_console_card_device(), 2);
}

TEST_F(LanWall, EachSeatTakesItsPictureByNameOrTheUnclaimedOnesByCopyNumber) {
    const PortJson match = test_support::room_json(R"({"id":7,"state":"live","seats":[
        {"owner":"player","name":"Ann","dev":2},{"owner":"computer"},{"owner":"computer"},{"owner":"computer"}]})");
    lan_room.set_state(test_support::room_json(room("")));
    const std::vector<LanRoomPicture> pictures = {
        picture(7, 5, "Computer 5", 1, 10), picture(8, 1, "Other match", 2, 20), picture(7, 0, "Ann", 3, 30),
        picture(7, 2, "Computer 2", 4, 40), picture(7, 9, "Ann", 5, 50),
    };
    const PortJson* ann = lan_find_device(2);
    const PortJson* bob = lan_find_device(3);
    struct SourceCase {
        const char*     name;
        const PortJson* device;
        int32_t         n;
        int32_t         copy;  // -1: none
    };
    const std::vector<SourceCase> cases = {
        {"a device's picture by its name, the first one listed", ann, 0, 0},
        {"a device without a picture of its name has none", bob, 0, -1},
        {"the first unclaimed by copy number", nullptr, 0, 2},
        {"the second unclaimed", nullptr, 1, 5},
        {"a third device-less seat finds none", nullptr, 2, -1},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LanRoomPicture* source = lan_seat_picture_source(pictures, match, c.device, c.n);
        if (c.copy < 0) {
            EXPECT_EQ(source, nullptr);
        } else {
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->copy, c.copy);
            EXPECT_EQ(source->match, 7u);
        }
    }

    // On the wall: two computers show their pictures, the third the host's copy's text as its "copy" says.
    for (const char* in : {"false", "true"}) {
        SCOPED_TRACE(in);
        show_pictures(pictures);
        show(
            room(
                R"({"id":7,"name":"Eve","state":"live","copy":{"in":)" + std::string(in) +
                R"(},"seats":[{"owner":"player","name":"Ann","dev":2},{"owner":"computer"},{"owner":"computer"},
                     {"owner":"computer"}]})"),
            kConsoleWall);
        EXPECT_TRUE(drew(std::string(in) == "true" ? "The host’s copy of the match finds their army."
                                                   : "The host’s copy of the match is starting."));
        EXPECT_GE(lan_picture_cache().cell_of(7, 0), 0);
        EXPECT_GE(lan_picture_cache().cell_of(7, 2), 0);
        EXPECT_GE(lan_picture_cache().cell_of(7, 5), 0);
        EXPECT_EQ(lan_picture_cache().cell_of(8, 1), -1);
        EXPECT_EQ(cell_red(lan_picture_cache(), lan_picture_cache().cell_of(7, 2)), 40);
    }
}

TEST(PictureCells, TheTwentyFifthKeyTakesCellZeroBackAndOnlyAChangedStampIsCopied) {
    picture_bytes.clear();
    PictureCellCache cache;
    for (int32_t k = 0; k < kLanPictureCells; ++k) {
        const LanPictureCell cell = cache.cell(picture(1, k, "P", k + 1, static_cast<uint8_t>(k + 1)));
        EXPECT_EQ(cell.cell, k);
        EXPECT_EQ(cell.slot, kLanPictureFirstSlot + k / 6);
    }
    // The places of a page's six cells, two across and three down.
    struct PlaceCase {
        int32_t cell;
        int32_t slot;
        float   x0, y0;
    };
    for (const PlaceCase& c : std::vector<PlaceCase>{{0, 28, 0, 0},
                                                     {1, 28, 192, 0},
                                                     {2, 28, 0, 108},
                                                     {5, 28, 192, 216},
                                                     {6, 29, 0, 0},
                                                     {23, 31, 192, 216}}) {
        const LanPictureCell place = lan_cell_place(c.cell);
        EXPECT_EQ(place.slot, c.slot) << c.cell;
        EXPECT_EQ(place.x0, c.x0) << c.cell;
        EXPECT_EQ(place.y0, c.y0) << c.cell;
        EXPECT_EQ(place.x1 - place.x0, 192) << c.cell;
        EXPECT_EQ(place.y1 - place.y0, 108) << c.cell;
    }
    EXPECT_EQ(cell_red(cache, 0), 1);
    // The 25th key takes cell 0 from its first holder, with its own pixels; the first gets the next cell.
    EXPECT_EQ(cache.cell(picture(2, 0, "P", 100, 200)).cell, 0);
    EXPECT_EQ(cache.cell_of(1, 0), -1);
    EXPECT_EQ(cell_red(cache, 0), 200);
    EXPECT_EQ(cache.cell(picture(1, 0, "P", 1, 7)).cell, 1);
    EXPECT_EQ(cache.cell_of(1, 1), -1);
    EXPECT_EQ(cell_red(cache, 1), 7);
    // The same stamp again copies nothing, whatever the bytes; a new stamp does.
    cache.upload();
    EXPECT_EQ(cache.cell(picture(2, 0, "P", 100, 9)).cell, 0);
    EXPECT_EQ(cell_red(cache, 0), 200);
    EXPECT_EQ(cache.upload(), 0);
    cache.cell(picture(2, 0, "P", 101, 9));
    EXPECT_EQ(cell_red(cache, 0), 9);
    // A picture of another size, or one whose bytes fall short of its size, leaves the cell as it was.
    cache.cell(picture(2, 0, "P", 102, 60, 191, 108));
    LanRoomPicture short_one = picture(2, 0, "P", 103, 61);
    short_one.size -= 3;
    cache.cell(short_one);
    EXPECT_EQ(cell_red(cache, 0), 9);
    EXPECT_EQ(cache.page(0)[3], 255);
    EXPECT_EQ(cache.upload(), 1);
    picture_bytes.clear();
}

TEST_F(LanWall, APageIsUploadedOnlyInAFrameInWhichOneOfItsCellsChanged) {
    const std::string live =
        room(R"({"id":7,"name":"Eve","state":"live","seats":[{"owner":"computer"},{"owner":"computer"}]},
                {"id":8,"name":"Fen","state":"live","seats":[{"owner":"computer"}]})");
    std::vector<LanRoomPicture> pictures = {picture(7, 0, "A", 1, 10), picture(7, 1, "B", 2, 20)};
    // Seven keys fill the first page and one cell of the second.
    for (int32_t k = 0; k < 5; ++k) {
        lan_picture_cache().cell(picture(9, k, "filler", 1, 1));
    }
    lan_picture_cache().upload();
    pictures.push_back(picture(8, 0, "C", 3, 30));
    show_pictures(pictures);
    const auto writes = [] {
        std::vector<uint64_t> out;
        for (int32_t k = 0; k < kLanPicturePages; ++k) {
            out.push_back(picture_slot_write(kLanPictureFirstSlot + k));
        }
        return out;
    };
    std::vector<uint64_t> before = writes();
    show(live, kConsoleWall);
    std::vector<uint64_t> after = writes();
    // Cells 5 (page 0), 6 and 7 (page 1) were copied: pages 0 and 1 once each, in the first frame only.
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
    int32_t w = 0, h = 0;
    picture_slot_size(kLanPictureFirstSlot + 1, &w, &h);
    EXPECT_EQ(w, kLanPageWidth);
    EXPECT_EQ(h, kLanPageHeight);
    // No stamp changed: the next frames upload nothing.
    before = writes();
    frames_.frame();
    frames_.frame();
    EXPECT_EQ(writes(), before);
    // One stamp changed: only its page goes up.
    show_pictures({picture(8, 0, "C", 4, 31)});
    frames_.frame();
    after = writes();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
}

TEST_F(LanWall, TonightsLogShowsTheNewestEntriesWithTheirAgesAndColours) {
    struct Entry {
        double      ago;
        const char* kind;
        const char* text;
        std::string age;
        uint32_t    colour;
    };
    const std::vector<Entry> entries = {
        {59, "start", "Eve started.", "just now", 0x7BD88F},
        {60, "bad", "Ann lost the room.", "a minute ago", kLanRedRgb},
        {150, "join", "Bob joined.", "3 min ago", kLanTextRgb},
        {3720, "", "Cy joined.", "1 h 02 min ago", kLanTextRgb},
        {4000, "join", "Dee joined.", "", kLanTextRgb},
        {4100, "join", "Eli joined.", "", kLanTextRgb},
        {4200, "join", "Fay joined.", "", kLanTextRgb},
        {4300, "join", "Gus joined.", "", kLanTextRgb},
    };
    std::string log;
    for (const Entry& e : entries) {
        log += (log.empty() ? "" : ",") + std::string("{\"ago\":") + std::to_string(e.ago) + ",\"kind\":\"" +
               e.kind + "\",\"text\":\"" + e.text + "\"}";
    }
    show(room("", ",\"log\":[" + log + "]"));
    EXPECT_TRUE(drew("TONIGHT"));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].text);
        // The floor shows the six newest.
        EXPECT_EQ(drew(entries[i].text), i < 6);
        if (i < 6) {
            EXPECT_EQ(drawn(entries[i].text).rgb, entries[i].colour);
        }
        if (!entries[i].age.empty()) {
            EXPECT_TRUE(drew(entries[i].age));
        }
    }
    for (const char* none : {R"(,"log":[])", R"(,"log":"lost")", ""}) {
        SCOPED_TRACE(none);
        show(room("", none));
        EXPECT_TRUE(drew("Nothing yet tonight."));
    }
}

}  // namespace
