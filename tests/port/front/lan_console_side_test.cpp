// The host console's join card, machine load panel and rack over a fake seat fed room states on the seat's
// clock: the card's code read back by a real decoder from what the frame painted, the password row and its
// buttons, the load's figures, meters and half-minute samples, and the rack's groups, rows and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_join.h"
#include "port/front/port_front_lan_load.h"
#include "port/front/port_front_lan_rack.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_console_panel.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_painted_code.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::drawn;
using test_support::drew;
using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

// The meters' and the refusal's colours as 0xRRGGBB, the form in which drawn_rgb's and drawn()'s
// results are compared with them below.
constexpr uint32_t kMeterBlue   = 0x66D5FE;
constexpr uint32_t kMeterOrange = 0xFF8A65;
constexpr uint32_t kRefusedRed  = 0xFF6B5B;

// Each frame runs the console's key handling through lan_keys and lays the panel out by the shared
// routine. offer_keys answers false whatever lan_keys did with the key.
class ConsoleFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { test_support::lay_out_console_panel(); }
};

// The console live over the fake seat: this copy's room server a waiting child, the seat its admin.
class LanConsoleSide : public ::testing::Test {
protected:
    // The tab, join card, load history and room settings live outside the fixture, so they are
    // reset before the console is entered. The seat is made connected, admin and device 1 first,
    // because the console's live state rests on it. If the waiting server does not start, the
    // fatal assertion leaves here, and gtest skips the test's body but still runs TearDown.
    void SetUp() override {
        test_support::start_lan_screen(PortLanCalls{});
        lan_join_card_reset();
        lan_load_history_reset();
        lan_room_settings_reset();
        console_tab() = kConsoleRoomTab;
        lan_room.set_connected(true);
        lan_room.set_admin(true);
        lan_room.set_device(1);
        ASSERT_TRUE(test_support::start_waiting_room_server(temp_.path())) << lan_seat.log;
        lan_show_console();
    }
    // Puts back what a test may have changed outside the fixture: an open device card (the last
    // test leaves device 4's open), the open dropdown, the tab, and the same three resets as in
    // SetUp. Without this a later test would start from this one's console.
    void TearDown() override {
        console_tab()             = kConsoleRoomTab;
        lan_console_card_device() = 0;
        front_open_dropdown().clear();
        lan_join_card_reset();
        lan_load_history_reset();
        lan_room_settings_reset();
        test_support::put_away_lan_screen();
    }
    // Draws two frames, so what a test checks after a new room state comes from the second frame
    // drawn with that state.
    void settle() {
        frames_.frame();
        frames_.frame();
    }
    // The code this frame painted in the card's box, as zbarimg reads it; how many squares it drew.
    std::string painted_code(int* squares) {
        // The counter goes up before it is used, so the pictures are code1.png, code2.png and so
        // on. Each reading has its own file and cannot pick up an earlier case's picture.
        const std::string png = temp_.path() + "code" + std::to_string(++pictures_) + ".png";
        test_support::write_painted_box(frames_.box("lnjoinqr"), png, squares);
        return test_support::zbar_read(png);
    }
    // The colour the element was drawn in this frame (0 when it drew nothing).
    static uint32_t drawn_colour(const char* name, uint32_t index) {
        // Searches the last frame's layout commands and takes the first match, so it must be
        // called before another frame is drawn.
        const PortLayoutCommands commands = ui_last_commands();
        const uint32_t           id       = ui_id(name, index).id;
        for (int32_t i = 0; i < commands.count; ++i) {
            // The kind is checked as well as the id, so a command of another kind under the same
            // id is passed over and the search goes on.
            if (commands.items[i].id == id && commands.items[i].kind == kLayoutRectangle) {
                return test_support::drawn_rgb(commands.items[i].colour);
            }
        }
        return 0;
    }

    test_support::TestDataFolder data_;
    // Holds both the waiting server's folder and the code pictures. TearDown runs before the
    // members are destroyed, so the screen is put away while the folder still exists.
    test_support::TempFolder     temp_;
    ConsoleFrames                frames_;
    int                          pictures_ = 0;
};

// --- the join card

TEST_F(LanConsoleSide, TheCardsCodeCarriesOnlyAnAddressOfThisNetworksPage) {
    if (!test_support::zbarimg_present()) {
        SKIP_OR_FAIL_WITHOUT_TOOL("zbarimg (zbar-tools) is not installed");
    }
    struct Case {
        const char* room;
        const char* written;  // the address box, without the scheme
        const char* code;     // what the painted code reads, empty for no code
    };
    // Without "web" the port is 7117. The code needs a dotted IPv4 address and a port from 1 to
    // 65535: 65535 still gets one, while 0 and 70000 are written out as they came but encode
    // nothing. The last case has no address at all, which leaves just ":7117" in the box.
    const Case cases[] = {
        {R"({"address":"192.168.1.20"})", "192.168.1.20:7117", "http://192.168.1.20:7117"},
        {R"({"address":"10.77.0.1","web":8080})", "10.77.0.1:8080", "http://10.77.0.1:8080"},
        {R"({"address":"255.255.255.254","web":65535})", "255.255.255.254:65535",
         "http://255.255.255.254:65535"},
        // A room state naming anything else gets its text shown and no code a phone would open.
        {R"({"address":"evil.example/x"})", "evil.example/x:7117", ""},
        {R"({"address":"10.0.0.5/../x"})", "10.0.0.5/../x:7117", ""},
        {R"({"address":"10.0.0.5","web":0})", "10.0.0.5:0", ""},
        {R"({"address":"10.0.0.5","web":70000})", "10.0.0.5:70000", ""},
        {R"({"web":7117})", ":7117", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        lan_room.set_state(room_json(c.room));
        settle();
        EXPECT_EQ(lan_room_address(), std::string("http://") + c.written);
        EXPECT_TRUE(drew(c.written));
        // The number of squares is checked beside the decoded text, because an empty reading alone
        // could also mean that a symbol was painted which the decoder could not read. With an
        // empty code, no square may be drawn.
        int               squares = 0;
        const std::string read    = painted_code(&squares);
        EXPECT_EQ(read, c.code);
        EXPECT_EQ(squares > 0, *c.code != '\0');
        EXPECT_EQ(lan_join_card_state().rows.empty(), *c.code == '\0');
    }
}

// Watches two things across room states: encodes, the running count of symbols made, and rows, the
// symbol's modules, which are compared with those of the first symbol.
TEST_F(LanConsoleSide, OnlyANewAddressMakesANewSymbolAndThePasswordNeverEntersIt) {
    lan_room.set_state(room_json(R"({"address":"192.168.1.20","password":true,"passwordText":"a-b-1"})"));
    settle();
    ASSERT_EQ(lan_join_card_state().encodes, 1);
    const std::vector<std::vector<bool>> first = lan_join_card_state().rows;
    ASSERT_EQ(first.size(), 25u);  // 24 bytes: version 2
    struct Step {
        const char* room;
        int32_t     encodes;
        bool        same_symbol;
    };
    // The first three steps change the password or spell out the default port 7117, so the address
    // stays the same and the count stays at 1. Port 7118 makes a second symbol, and repeating it
    // makes none. Going back to 7117 encodes a third time, so just the latest symbol is kept, but
    // the result equals the first one module for module.
    const Step steps[] = {
        {R"({"address":"192.168.1.20","password":true,"passwordText":"a-b-1"})", 1, true},
        {R"({"address":"192.168.1.20","password":true,"passwordText":"lantern-oak-77"})", 1, true},
        {R"({"address":"192.168.1.20","web":7117,"password":false})", 1, true},
        {R"({"address":"192.168.1.20","web":7118})", 2, false},
        {R"({"address":"192.168.1.20","web":7118})", 2, false},
        {R"({"address":"192.168.1.20","web":7117})", 3, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.room);
        lan_room.set_state(room_json(s.room));
        // Five frames are drawn for each state, so encoding on every frame would push the count
        // well past the expected number.
        for (int i = 0; i < 5; ++i) {
            frames_.frame();
        }
        EXPECT_EQ(lan_join_card_state().encodes, s.encodes);
        EXPECT_EQ(lan_join_card_state().rows == first, s.same_symbol);
    }
}

TEST_F(LanConsoleSide, ThePasswordRowHidesEveryPasswordBehindTenBullets) {
    struct Case {
        const char* room;
        bool        shown;
        const char* text;
        bool        buttons;
    };
    // The bullets number ten for a short password, a long one, and one whose text the room did not
    // send, so they tell nothing about its length. When "password" is false or absent, the Off
    // text wins even if a passwordText came along and the shown flag is set.
    const Case cases[] = {
        {R"({"password":true,"passwordText":"ox-1"})", false, "••••••••••", true},
        {R"({"password":true,"passwordText":"a-rather-long-password-of-many-words-93"})", false, "••••••••••",
         true},
        {R"({"password":true})", false, "••••••••••", true},
        {R"({"password":true,"passwordText":"ox-1"})", true, "ox-1", true},
        {R"({"password":true,"passwordText":"a-rather-long-password-of-many-words-93"})", true,
         "a-rather-long-password-of-many-words-93", true},
        {R"({"password":false,"passwordText":"ox-1"})", true, "Off: anyone on this network can join", false},
        {R"({"passwordText":"ox-1"})", false, "Off: anyone on this network can join", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        lan_room.set_state(room_json(c.room));
        // The flag is set directly because a click could not reach every case: with the password
        // off the Show button is disabled, yet one case needs the flag on.
        lan_screen().consoleFlags[kConsolePasswordShown] = c.shown;
        settle();
        EXPECT_EQ(lan_join_password_text(lan_room_state(), c.shown), c.text);
        EXPECT_TRUE(drew(c.text));
        EXPECT_TRUE(drew(c.shown ? "Hide" : "Show"));
        // Checked in every case, so the New button must stay inside the card's right edge even
        // with the long password written out in the row.
        const PortLayoutBox card  = frames_.box("lnjoincard");
        const PortLayoutBox renew = frames_.box("lnpwnew");
        EXPECT_LE(renew.x + renew.w, card.x + card.w);
        // A disabled button does nothing when clicked.
        frames_.click("lnpwshow");
        // The comparison works as an exclusive or. An enabled button flips the flag, so shown and
        // buttons both true give false; a disabled one leaves it, so shown true and buttons false
        // give true.
        EXPECT_EQ(lan_screen().consoleFlags[kConsolePasswordShown], c.shown != c.buttons);
        frames_.click("lnpwnew");
        EXPECT_EQ(lan_screen().askOpen, c.buttons);
        // Escape dismisses the question, and nothing is sent.
        frames_.key(27);
        // One more frame after the key, and the question must be gone before the next case, whose
        // own click on New is judged by askOpen.
        frames_.frame();
        EXPECT_FALSE(lan_screen().askOpen);
        EXPECT_TRUE(lan_room.sent().empty());
    }
}

// Follows one request from end to end: the click opens the question, N takes its first answer, the
// request goes to the room, and the new password is drawn once the room's next state brings it.
TEST_F(LanConsoleSide, NewAsksAndItsFirstAnswerAsksTheRoomAndShowsTheNewPassword) {
    lan_room.set_state(room_json(R"({"address":"10.0.0.5","password":true,"passwordText":"ox-1"})"));
    settle();
    frames_.click("lnpwnew");
    ASSERT_TRUE(lan_screen().askOpen);
    EXPECT_EQ(lan_screen().askId, "password");
    EXPECT_EQ(lan_screen().askTitle, "A New Password?");
    ASSERT_EQ(lan_screen().askButtons.size(), 2u);
    EXPECT_EQ(lan_screen().askButtons[0].label, "Make a New Password");
    EXPECT_EQ(lan_screen().askButtons[0].note, "Three words and a number, easy to read out across a room.");
    EXPECT_EQ(lan_screen().askButtons[1].label, "Cancel");
    frames_.key('N');
    frames_.frame();
    EXPECT_EQ(lan_room.sent(), std::vector<std::string>{R"({"t":"password"})"});
    // The flag is on as soon as the answer is given, before the room has replied, so the new
    // password appears in plain text when it arrives.
    EXPECT_TRUE(lan_screen().consoleFlags[kConsolePasswordShown]);
    lan_room.set_state(room_json(R"({"address":"10.0.0.5","password":true,"passwordText":"fern-mill-12"})"));
    frames_.frame();
    EXPECT_TRUE(drew("fern-mill-12"));
    // Still 1 from the first state: the address did not change, and a new password makes no new
    // symbol.
    EXPECT_EQ(lan_join_card_state().encodes, 1);
    // Not live (no welcome as admin): New is disabled, Show still works.
    lan_room.set_admin(false);
    settle();
    EXPECT_TRUE(drew("The server is stopped: this address answers again once it starts."));
    frames_.click("lnpwnew");
    EXPECT_FALSE(lan_screen().askOpen);
    // The answer to the question left the flag on, so this click turns it off and the bullets are
    // expected, not the password.
    frames_.click("lnpwshow");
    EXPECT_TRUE(drew("••••••••••"));
    // The one message is the password request sent by N. Neither the click on the disabled New nor
    // the click on Show added another.
    EXPECT_EQ(lan_room.sent().size(), 1u);
}

TEST_F(LanConsoleSide, EnteringTheConsoleHidesThePasswordAgain) {
    lan_room.set_state(room_json(R"({"password":true,"passwordText":"ox-1"})"));
    settle();
    frames_.click("lnpwshow");
    EXPECT_TRUE(drew("ox-1"));
    // Leaves for the page and comes straight back with no reset by the test, so the password can
    // be hidden again only by the screen's own change of view.
    lan_show_page();
    lan_show_console();
    settle();
    EXPECT_FALSE(drew("ox-1"));
    EXPECT_TRUE(drew("••••••••••"));
}

TEST_F(LanConsoleSide, ThePainterCentresTheSymbolInAQuietZoneWithoutGaps) {
    lan_room.set_state(room_json(R"({"address":"192.168.1.20"})"));
    settle();
    const PortLayoutBox box   = frames_.box("lnjoinqr");
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    // The extremes start far outside any coordinate, so the first square found sets all four. If
    // none were found, the checks after the loop would fail.
    float               left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (int32_t i = 0; i < count; ++i) {
        const PortDrawItem& item = items[i];
        // Picks opaque pure black items whose top left corner lies in the code's box. A QR symbol
        // has finder patterns in three corners, so its dark modules reach all four edges and these
        // items give its full extent.
        if (item.color[0] == 0 && item.color[1] == 0 && item.color[2] == 0 && item.color[3] == 1 &&
            item.rect[0] >= box.x && item.rect[1] >= box.y && item.rect[0] < box.x + box.w &&
            item.rect[1] < box.y + box.h) {
            left   = std::min(left, item.rect[0]);
            top    = std::min(top, item.rect[1]);
            right  = std::max(right, item.rect[0] + item.rect[2]);
            bottom = std::max(bottom, item.rect[1] + item.rect[3]);
            // Each side is a whole number of pixels, never short of a module.
            EXPECT_EQ(item.rect[2], std::ceil(box.w / 33));
        }
    }
    const float module = std::min(box.w, box.h) / 33;  // 25 modules and a quiet zone of 4 each side
    EXPECT_NEAR(left - box.x, 4 * module, 0.01f);
    EXPECT_NEAR(top - box.y, 4 * module, 0.01f);
    // The last module starts 4 + 24 = 28 modules in and is drawn rounded up to whole pixels, so
    // the edge lies at 28 modules plus the rounded side. With a box 100 wide a module is 3.03, a
    // square is 4, and the edge is at about 88.85 instead of 87.88.
    EXPECT_NEAR(right - box.x, 29 * module + (std::ceil(module) - module), 0.01f);
    EXPECT_NEAR(bottom - box.y, 29 * module + (std::ceil(module) - module), 0.01f);
}

// --- the machine load

TEST_F(LanConsoleSide, TheLoadPanelShowsTheRoomsFiguresAndClampsOnlyItsMeters) {
    struct Case {
        const char* room;
        const char* cpu;
        float       cpu_fill;
        uint32_t    cpu_colour;
        const char* memory;
        float       memory_fill;
    };
    // "cpu" counts tenths of a percent: 907 reads as 91% and fills 0.907 of the meter. Memory is
    // divided by 1024: 15000 reads as 14.6. Text and meter part at the limits: 1640 is written as
    // 164% over a full meter, and -30 as -3% over an empty one. A memTotal of 0 gives an empty
    // meter, and text in place of a number counts as 0. 85% is still blue, and 91% is orange.
    const Case cases[] = {
        {R"({"load":{"cpu":907,"mem":6144,"memTotal":16384}})", "91%", 0.907f, kMeterOrange, "6.0 of 16 GB",
         0.375f},
        {R"({"load":{"cpu":850,"mem":15000,"memTotal":16384}})", "85%", 0.85f, kMeterBlue, "14.6 of 16 GB",
         15000.0f / 16384},
        {R"({"load":{"cpu":1640,"mem":6144,"memTotal":0}})", "164%", 1, kMeterOrange, "6.0 of 0 GB", 0},
        {R"({"load":{"cpu":-30}})", "-3%", 0, kMeterBlue, "0.0 of 0 GB", 0},
        {R"({"load":{"cpu":"busy","mem":"x"}})", "0%", 0, kMeterBlue, "0.0 of 0 GB", 0},
        {R"({})", "0%", 0, kMeterBlue, "0.0 of 0 GB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        lan_room.set_state(room_json(c.room));
        settle();
        EXPECT_TRUE(drew(c.cpu));
        EXPECT_TRUE(drew(c.memory));
        // The fill is measured as a share of its own meter's width, so the check does not depend
        // on the interface's scale. Meter 0 is the processor's and meter 3 the memory's.
        EXPECT_NEAR(frames_.box("lnmeterfill", 0).w / frames_.box("lnmeter", 0).w, c.cpu_fill, 0.01f);
        EXPECT_NEAR(frames_.box("lnmeterfill", 3).w / frames_.box("lnmeter", 3).w, c.memory_fill, 0.01f);
        // An empty meter is not asked for its colour, since drawn_colour answers 0 for an element
        // that drew nothing.
        if (c.cpu_fill > 0) {
            EXPECT_EQ(drawn_colour("lnmeterfill", 0), c.cpu_colour);
        }
        // No case sends figures beyond processor and memory, so the traffic text stays at zero and
        // the dash stands in every one.
        EXPECT_TRUE(drew("0.0 Mbit/s"));
        EXPECT_TRUE(drew("—"));
    }
}

// A room's number past the range of a double reads as an infinity, of either sign.
TEST_F(LanConsoleSide, AFigureThatIsNoFiniteNumberReadsAsNothing) {
    const char* const rooms[] = {
        R"({"t":"room","load":{"cpu":1e999,"mem":-1e999,"memTotal":1e999}})",
        R"({"t":"room","load":{"cpu":-1e999,"mem":1e999,"memTotal":-1e999}})",
    };
    for (const char* room : rooms) {
        SCOPED_TRACE(room);
        lan_room.say(room);
        // Makes sure the infinity really reached the room's state. Otherwise the zeros below could
        // come from a missing figure, and the test would prove nothing.
        ASSERT_FALSE(std::isfinite(lan_number_of(json_member(lan_room_state(), "load"), "cpu")));
        settle();
        const LanLoadFigures figures = lan_load_figures();
        EXPECT_EQ(figures.cpuPercent, 0);
        EXPECT_EQ(figures.memory, 0);
        EXPECT_EQ(figures.memoryAll, 0);
        EXPECT_TRUE(drew("0%"));
        EXPECT_TRUE(drew("0.0 of 0 GB"));
        // Every text of the frame is searched, not just the load panel's. A new label containing
        // the letters "nan" or "inf" in lower case would fail here too.
        for (const test_support::DrawnText& text : test_support::frame_texts()) {
            EXPECT_EQ(text.text.find("nan"), std::string::npos) << text.text;
            EXPECT_EQ(text.text.find("inf"), std::string::npos) << text.text;
        }
    }
}

TEST_F(LanConsoleSide, TheChartSamplesOncePerSecondOfFramesOnlyWhileLive) {
    lan_room.set_state(room_json(R"({"load":{"cpu":400}})"));
    // Frames 300 ms apart: a sample in the first, then in every fourth.
    std::vector<size_t> sizes;
    // The clock moves on after each frame, so the frames stand at 0, 300, 600 ms and so on. The
    // second sample comes at 1200, the first frame a full second after the one at 0. The frame at
    // 2100 is only 900 ms later and adds nothing; the one at 2400 does. The second is therefore
    // counted from the last sample, not on a fixed grid.
    for (int i = 0; i < 9; ++i) {
        frames_.frame();
        sizes.push_back(lan_load_history().loads.size());
        lan_seat.now += 300;
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(lan_load_history().loads, (std::vector<float>{40, 40, 40}));
    // Not live: nothing added, the rows dimmed, the last figures still shown.
    lan_room.set_admin(false);
    // Five seconds pass in steps of one, so each of these frames would have added a sample had the
    // console been live.
    for (int i = 0; i < 5; ++i) {
        lan_seat.now += 1000;
        frames_.frame();
    }
    EXPECT_EQ(lan_load_history().loads.size(), 3u);
    EXPECT_TRUE(drew("40%"));
    EXPECT_EQ(drawn("40%").rgb, 0x39506Du);
    // Live again, a second apart: the chart keeps its last thirty, oldest dropped first.
    lan_room.set_admin(true);
    // The loads run from 0 to 39 percent behind the three samples of 40 already held, 43 in all.
    // Keeping thirty drops those three and 0 to 9, which leaves 10 in front and 39 at the back.
    for (int i = 0; i < 40; ++i) {
        lan_room.set_state(room_json(R"({"load":{"cpu":)" + std::to_string(i * 10) + "}}"));
        lan_seat.now += 1000;
        frames_.frame();
    }
    ASSERT_EQ(lan_load_history().loads.size(), kLanLoadSamplesKept);
    EXPECT_EQ(lan_load_history().loads.front(), 10);
    EXPECT_EQ(lan_load_history().loads.back(), 39);
    EXPECT_EQ(drawn("39%").rgb, 0xCCE7FFu);
}

// --- the rack

// The rack's rows as shown, in order: each "lnrack" row's device name, found by the row's own text.
std::vector<std::string> rack_groups_shown() {
    std::vector<std::string> out;
    // Built from the rack's grouping and not from painted text, as "title (note): names", for
    // example "Two (Cinder Gap · 2:05): Cy Ed". The devices are pointers, so they are read at once
    // and only the text is kept.
    for (const LanRackGroup& group : lan_rack_groups()) {
        std::string line = group.title + " (" + group.note + "):";
        for (const PortJson* device : group.devices) {
            line += " " + json_string_or(json_member(*device, "name"), "");
        }
        out.push_back(line);
    }
    return out;
}

TEST_F(LanConsoleSide, TheRackGroupsDevicesByMatchThenTheRoomThenTheRefused) {
    // The rack is laid out only in this direction, so it is chosen before any frame is drawn.
    lan_room_settings().dir = kConsoleRack;
    struct Case {
        const char*              name;
        std::string              room;
        std::vector<std::string> groups;
    };
    // Device 1 is the seat set in SetUp. It is in every case's list but in no expected group,
    // since the console does not list itself.
    const char* kSelf   = R"({"id":1,"name":"Host","state":"joined","admin":true})";
    // Matches come in the room's order, then the room, then the refused. Ada names match 4 but has
    // only joined, so she counts as in the room and the empty match is dropped. Hal names match 9,
    // which the room does not list, and lands there too. Fay is refused but names a listed match
    // and stays in its group, while Gus has none and goes under the last head. Within a group the
    // devices keep the room's order.
    const Case  cases[] = {
         {"a match of devices only joined is left out",
          R"({"matches":[{"id":4,"name":"Dusk","state":"lobby",
            "mapName":"Ash Fork"}],"devices":[)" +
              std::string(kSelf) + R"(,{"id":2,"name":"Ada","state":"joined","match":4}]})",
          {"In the room (not in a match): Ada"}},
         {"no map yet, a live clock, a state of the room's own words",
          R"({"matches":[{"id":1,"name":"One","state":"lobby","mapName":""},
            {"id":2,"name":"Two","state":"live","mapName":"Cinder Gap","speedN":0,"frame":749},
            {"id":3,"name":"Three","state":"starting","mapName":"Low Ford"}],"devices":[)" +
              std::string(kSelf) + R"(,{"id":2,"name":"Bo","state":"lobby","match":1},
            {"id":3,"name":"Cy","state":"playing","match":2},{"id":4,"name":"Di","state":"lobby","match":3},
            {"id":5,"name":"Ed","state":"playing","match":2}]})",
          {"One (choosing a map · in the lobby): Bo", "Two (Cinder Gap · 2:05): Cy Ed",
           "Three (Low Ford · starting): Di"}},
         {"refused in a match's group or under its own head, unknown matches in the room",
          R"({"matches":[{"id":7,"name":"Seven","state":"lobby","mapName":"Ash Fork"}],"devices":[)" +
              std::string(kSelf) + R"(,{"id":2,"name":"Fay","state":"refused","match":7,"why":"Too old"},
            {"id":3,"name":"Gus","state":"refused","why":"Wrong password"},
            {"id":4,"name":"Hal","state":"playing","match":9},{"id":5,"name":"Ivy","state":"lobby","match":7}]})",
          {"Seven (Ash Fork · in the lobby): Fay Ivy", "In the room (not in a match): Hal",
           "Couldn’t join (each with why, on its card): Gus"}},
         {"nobody but the console", R"({"devices":[)" + std::string(kSelf) + "]}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lan_room.set_state(room_json(c.room));
        settle();
        EXPECT_EQ(rack_groups_shown(), c.groups);
        ASSERT_TRUE(frames_.shown("lnrackwrap"));
        EXPECT_TRUE(frames_.shown("lnrackhead"));
        // Rows are numbered on across the groups, in display order.
        size_t rows = 0;
        for (const LanRackGroup& group : lan_rack_groups()) {
            rows += group.devices.size();
        }
        for (size_t i = 0; i < rows; ++i) {
            EXPECT_TRUE(frames_.shown("lnrack", static_cast<uint32_t>(i))) << i;
        }
        // One past the last row must be absent, which catches rows left over from a longer case.
        // The third case has four devices, so rows 0 to 3 are shown and row 4 is not.
        EXPECT_FALSE(frames_.shown("lnrack", static_cast<uint32_t>(rows)));
        EXPECT_EQ(drew("Nobody has joined yet. The join card on the right says how."), rows == 0);
    }
    // The refused device's reason is red in its row's Doing column.
    EXPECT_EQ(drawn("Too old").rgb, 0u);  // the last case has no refused device
    // The loop ended on the case without guests, so the one with the refused devices is fed again.
    // Its position in the table matters here.
    lan_room.set_state(room_json(cases[2].room));
    settle();
    EXPECT_EQ(drawn("Too old").rgb, kRefusedRed);
    EXPECT_EQ(drawn("Wrong password").rgb, kRefusedRed);
    const PortLayoutBox fay = frames_.box("lnrack", 0);
    // Finds the reason's own box among the text commands. The string is built with textLength
    // because the command carries its length separately. If nothing matches, the box is all zeros,
    // and the check against the row's top fails for a row below the window's top.
    const PortLayoutBox why = [] {
        const PortLayoutCommands commands = ui_last_commands();
        for (int32_t i = 0; i < commands.count; ++i) {
            if (commands.items[i].kind == kLayoutText &&
                std::string(commands.items[i].text, static_cast<size_t>(commands.items[i].textLength)) ==
                    "Too old") {
                return commands.items[i].box;
            }
        }
        return PortLayoutBox{};
    }();
    // Fay is the first device of the first group, hence row 0. The reason must lie within that
    // row's height, which ties it to her row and not to another's.
    EXPECT_GE(why.y, fay.y);
    EXPECT_LE(why.y + why.h, fay.y + fay.h);
}

TEST_F(LanConsoleSide, RowsThatDoNotFitAreCutAtTheRacksBottomAndAClickOpensACard) {
    lan_room_settings().dir = kConsoleRack;
    std::string devices     = R"({"id":1,"name":"Host","state":"joined","admin":true})";
    // Makes 39 guests, P2 to P40, beside the host. Row n holds device n + 2, so the last row is 38
    // and row 2 is device 4.
    for (int i = 2; i <= 40; ++i) {
        devices += R"(,{"id":)" + std::to_string(i) + R"(,"name":"P)" + std::to_string(i) +
                   R"(","state":"joined","route":"stream"})";
    }
    lan_room.set_state(room_json(R"({"devices":[)" + devices + "]}"));
    settle();
    const PortLayoutBox wrap     = frames_.box("lnrackwrap");
    const PortLayoutBox floor    = frames_.box("lnpanel");
    // Repeats the panel height from lay_out_console_panel and takes off 134 units for what
    // surrounds the rack, so the two must change together. At a factor of 1 this is min(990, 874)
    // - 134 = 740.
    const float         expected = (std::min(990.0f, 1080 / ui_font_size(1) - 206) - 134) * ui_font_size(1);
    EXPECT_NEAR(wrap.h, expected, 1.5f);
    EXPECT_GE(wrap.y, floor.y);
    // The last rows lie past the bottom edge: laid out, but not drawn.
    const PortLayoutBox last = frames_.box("lnrack", 38);
    EXPECT_GT(last.y, wrap.y + wrap.h);
    // Whatever is drawn below the rack's bottom edge within its width is clipped there.
    const float         bottom = wrap.y + wrap.h;
    int32_t             count  = 0;
    const PortDrawItem* items  = draw_items(&count);
    int32_t             below  = 0;
    for (int32_t i = 0; i < count; ++i) {
        const PortDrawItem& item = items[i];
        // Takes items that start at or below the rack's bottom edge with their left side within
        // its width. Their clip must end at that edge, with half a pixel left for rounding.
        if (item.rect[1] >= bottom && item.rect[0] >= wrap.x && item.rect[0] < wrap.x + wrap.w) {
            ++below;
            EXPECT_LE(item.clip[3], bottom + 0.5f) << "an item below the rack is drawn at " << item.rect[1];
        }
    }
    // Without this the loop would pass even if no item lay below the edge and nothing had been
    // checked.
    EXPECT_GT(below, 0);
    EXPECT_TRUE(drew("One stream"));
    // Row 2 is device 4. The click opens its card on this side alone, so nothing may have been
    // sent to the room.
    frames_.click("lnrack", 2);
    EXPECT_EQ(lan_console_card_device(), 4);
    EXPECT_TRUE(frames_.shown("lndev"));
    EXPECT_TRUE(lan_room.sent().empty());
}

}  // namespace
