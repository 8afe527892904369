// The host console's Devices tab and device card over a fake seat fed recorded room states on the seat's
// clock: the chips and their counts, the shown list's filters, search and sorts, the window of rows that
// keeps the selection in view with its group headers, the summary line, the keys and double clicks, the
// card's facts, actions and tonight's entries in the pane and as a modal box, and removing a device.
#include "port/front/port_front_lan_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_console_panel.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

// Key codes as ui_frame_input().keys carries them. Letter keys need no constant: they are passed
// as their upper-case character, such as 'R' or 'W'.
constexpr int32_t kEscape = 27;
constexpr int32_t kEnter  = 13;
constexpr int32_t kUp     = 38;
constexpr int32_t kDown   = 40;

// The console inside the screen's main panel, its keys offered first as the front end offers them.
class DevicesFrames : public test_support::KitFrames {
public:
    // The tooltip request left by the latest frame. It is empty when nothing under the pointer
    // asked for one in that frame, so it must be read before another frame is run.
    PortTooltipRequest tip;

protected:
    // lan_poll() is not called here: the room's state changes when a test calls room(), not as a
    // side effect of drawing a frame.
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override { test_support::lay_out_console_panel(); }
    // The request is copied first and cleared afterwards, so a tooltip asked for in one frame
    // cannot be taken for one asked for in the next.
    void frame_done() override {
        tip                     = front_tooltip_request();
        front_tooltip_request() = {};
    }
};

// The fixture behind these tests. Some tests draw whole frames and press elements by name; others
// call the tab's functions directly and draw nothing. Both kinds work on the same shared view,
// lan_devices_view(), so a test that writes to its fields changes what the next frame shows.
class LanDevicesTest : public ::testing::Test {
protected:
    // The seat is connected, is the admin and is device 1, the number that "Host" has in the rooms
    // below. That makes device 1 the console's own device, which the table leaves out while its
    // state is "joined" but lists when it is in the lobby. A failed ASSERT here skips the test's
    // body; TearDown still runs.
    void SetUp() override {
        test_support::start_lan_screen();
        front_open_dropdown().clear();
        lan_room.set_connected(true);
        lan_room.set_admin(true);
        lan_room.set_device(1);
        ASSERT_TRUE(test_support::start_waiting_room_server(temp_.path()));
        lan_show_console();
        console_tab() = kConsoleDevicesTab;
    }
    // The open list, the tooltip request and the click clock are shared by the whole process and
    // would outlive the fixture, so each is put back here for the next test.
    void TearDown() override {
        front_open_dropdown().clear();
        front_tooltip_request() = {};
        set_ui_click_clock(nullptr);
        test_support::put_away_lan_screen();
    }
    // Replaces the seat's whole room state and draws nothing. Functions that read the room
    // directly, such as lan_visible_devices(), see the new state at once; the selection, an open
    // card and the elements on screen follow with the next frame.
    void room(const std::string& text) { lan_room.set_state(room_json(text)); }
    // Two frames: the second places what the first measured.
    void settle() {
        frames_.frame();
        frames_.frame();
    }
    // Asks lan_visible_devices() afresh instead of reading view.shownIds, so a changed filter,
    // search or sort shows in the result without a frame in between. The ids come in the order of
    // the rows; a device without an id would appear as 0.
    std::vector<int32_t> shown_ids() {
        std::vector<int32_t> ids;
        for (const PortJson* device : lan_visible_devices()) {
            ids.push_back(json_int32_or(json_member(*device, "id"), 0));
        }
        return ids;
    }
    // The tab's keys alone, as the console hands them on; whether the key was taken.
    bool table_key(int32_t key) {
        // The key goes straight to the tab, past the modal card and the console's own keys, and no
        // frame is drawn. The list is emptied again so that a later frame does not act on the same
        // key a second time.
        ui_frame_input().keys = {key};
        const bool taken      = lan_devices_keys();
        ui_frame_input().keys.clear();
        return taken;
    }
    // A row's element index is the device's place in the whole shown list, not its place in the
    // window: with the list scrolled, row 12 can be drawn while row 0 is not. The count therefore
    // looks through 40 places, and a longer list would need a higher bound.
    int32_t rows_drawn() {
        int32_t n = 0;
        for (uint32_t i = 0; i < 40; ++i) {
            n += frames_.shown("lndrow", i) ? 1 : 0;
        }
        return n;
    }
    // The toasts go to the front log, which is written into a data folder of the test's own.
    test_support::TestDataFolder data_;
    test_support::TempFolder     temp_;
    DevicesFrames                frames_;
};

// A room of n guests beside the host, one state for all of them so that they form one group. Guest
// i has id i + 1 and name "p" + (100 + i): n = 20 gives ids 2 to 21 and names p101 to p120.
// Starting at 100 keeps the names three digits wide, so sorting by name gives the order of the
// ids; unpadded, p10 would come before p2.
std::string many_devices(int32_t n, const char* state = "playing") {
    std::string devices;
    for (int32_t i = 1; i <= n; ++i) {
        devices += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 1) + R"(,"name":"p)" +
                   std::to_string(100 + i) + R"(","state":")" + state + "\"}";
    }
    return R"({"devices":[{"id":1,"name":"Host","admin":true,"state":"joined"},)" + devices + "]}";
}

// --- the table

TEST_F(LanDevicesTest, AnEmptyRoomCountsNothingAndSaysHowToJoin) {
    // The host is the one device here and is "joined", so it counts for nothing: the table, the
    // chips and the summary treat the room as empty.
    room(R"({"devices":[{"id":1,"name":"Host","admin":true,"state":"joined"}]})");
    settle();
    for (uint32_t chip = 0; chip < 7; ++chip) {
        ASSERT_TRUE(frames_.shown("lndchip", chip)) << chip;
    }
    // A chip counting 0 ignores its click.
    frames_.click("lndchip", 1);
    // Chip 0 is All, and chip n stands for state filter n - 1. A click on chip 1 would set the
    // filter to 0; its count is 0, so the filter stays at -1, which means every state.
    EXPECT_EQ(lan_devices_view().stateFilter, -1);
    EXPECT_EQ(lan_devices_empty_text(), "Nobody has joined yet. The Room tab’s join card says how.");
    EXPECT_EQ(lan_devices_summary_text(), "0 devices: 0 streamed, 0 installed");
    // A selected device of 0 means none; the same value in cardDevice means no card is open.
    EXPECT_EQ(lan_devices_view().selectedDevice, 0);
    EXPECT_TRUE(frames_.shown("lndpane"));
    EXPECT_FALSE(frames_.shown("lnpanebtn", 0)) << "no card in the pane";
    EXPECT_EQ(rows_drawn(), 0);
}

TEST_F(LanDevicesTest, AChosenStateStaysWhenItsDevicesLeaveAndAnEmptySearchNamesTheFilter) {
    room(R"({"devices":[{"id":2,"name":"Ann","state":"playing"},{"id":3,"name":"Bo","state":"lobby"}]})");
    settle();
    frames_.click("lndchip", 1);
    EXPECT_EQ(lan_devices_view().stateFilter, 0);
    EXPECT_EQ(shown_ids(), (std::vector<int32_t>{2}));
    // The playing device leaves and chip 1 now counts 0. A count of 0 stops a click from choosing
    // the chip, but it does not undo a choice already made, so the table is empty with Bo still in
    // the room.
    room(R"({"devices":[{"id":3,"name":"Bo","state":"lobby"}]})");
    settle();
    EXPECT_EQ(lan_devices_view().stateFilter, 0) << "the filter keeps its place";
    EXPECT_EQ(lan_devices_empty_text(), "Nobody matches. Choose All to see everyone.");
    // A search that matches nothing is named first, though the filter leaves nobody either.
    lan_devices_view().search = "zz";
    EXPECT_EQ(lan_devices_empty_text(), "Nobody matches. Clear the search to see everyone.");
    lan_devices_view().search.clear();
    frames_.click("lndchip", 0);
    EXPECT_EQ(lan_devices_view().stateFilter, -1);
    EXPECT_EQ(shown_ids(), (std::vector<int32_t>{3}));
}

// Runs one room through each sort order and a range of filters and searches. The devices are
// picked for ties and gaps: three share an rtt of 30, two share match 2, and some lack an rtt, an
// "in" or a machine, so the order of equal and missing values is fixed as well.
TEST_F(LanDevicesTest, TheShownListFiltersSearchesAndSortsStably) {
    const char* devices = R"({"devices":[
        {"id":1,"name":"Host","admin":true,"state":"joined","kind":"linux"},
        {"id":2,"name":"bob","machine":"desk","kind":"windows","route":"install","state":"lobby","match":4,
         "rtt":30,"in":100},
        {"id":3,"name":"Alice","machine":"attic","kind":"linux","route":"install","state":"playing","match":9,
         "rtt":12,"in":400},
        {"id":4,"name":"alfred","kind":"phone","route":"tab","state":"playing","match":2,"rtt":30,"in":50},
        {"id":5,"name":"Zed","os":"Debian","kind":"arm","route":"stream","state":"refused","in":700},
        {"id":6,"name":"Éa","kind":"tablet","route":"stream","state":"watching","rtt":-3,"in":10},
        {"id":7,"name":"Al","route":"install","state":"playing","match":2,"rtt":30}
    ]})";
    // A state of -1 means every state, 0 playing and 1 the lobby. Route 0 means every route, 1 a
    // browser and 2 installed. Sort 0 is by state, 1 by name, 2 by latency and 3 by time in the
    // room.
    struct Case {
        const char*          name;
        int32_t              state;
        int32_t              route;
        int32_t              sort;
        const char*          search;
        std::vector<int32_t> ids;
    };
    // By state the order is playing, lobby, watching, refused. Al and alfred, both in match 2,
    // precede Alice in match 9, and Al precedes alfred as the start of that name. By latency the
    // missing rtt of device 5 counts as 0, so it comes after 12 but before the -3 of device 6. By
    // name "Éa" is last, because its first byte lies above the letter z.
    const Case cases[] = {
        {"by state, then match, then the name folded", -1, 0, 0, "", {7, 4, 3, 2, 6, 5}},
        {"by name, A to Z folded, a start first", -1, 0, 1, "", {7, 4, 3, 2, 5, 6}},
        {"by latency: the slowest first, no rtt after positive ones, equal ones in the room's order",
         -1,
         0,
         2,
         "",
         {2, 4, 7, 3, 5, 6}},
        {"by time in the room, the longest first", -1, 0, 3, "", {5, 3, 2, 4, 6, 7}},
        {"only the playing", 0, 0, 1, "", {7, 4, 3}},
        {"in a browser: a tab and the streamed", -1, 1, 0, "", {4, 6, 5}},
        {"installed only", -1, 2, 0, "", {7, 3, 2}},
        {"WIN finds the Windows kind", -1, 0, 0, "WIN", {2}},
        {"the machine, the os and the kind label are searched", -1, 0, 0, "debian", {5}},
        {"Linux ARM is the arm kind's label", -1, 0, 0, "linux arm", {5}},
        {"the console's own device is not in the table", -1, 0, 0, "this machine", {}},
        {"a letter outside A to Z matches only its own bytes", -1, 0, 0, "éa", {}},
        {"the same bytes match", -1, 0, 0, "Éa", {6}},
        {"a needle longer than any haystack", -1, 0, 0, "alfred  phone and more", {}},
        {"a state filter and a search together", 1, 0, 0, "bob", {2}},
    };
    room(devices);
    // Each case sets all four of the view's choices, so none carries over from the case before,
    // and the order of the cases does not matter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LanDevicesView& view = lan_devices_view();
        view.stateFilter     = c.state;
        view.routeFilter     = c.route;
        view.sortOrder       = c.sort;
        view.search          = c.search;
        EXPECT_EQ(shown_ids(), c.ids);
    }
}

TEST_F(LanDevicesTest, TheRouteChoiceAndTheSortListSetTheTable) {
    room(
        R"({"devices":[{"id":2,"name":"b","route":"install","rtt":5},{"id":3,"name":"a","route":"tab","rtt":9}]})");
    settle();
    frames_.click("lndroute", 1);
    EXPECT_EQ(lan_devices_view().routeFilter, 1);
    // A tab in a browser counts as the browser route, so "a" stays and the installed "b" goes.
    EXPECT_EQ(shown_ids(), (std::vector<int32_t>{3}));
    frames_.click("lndroute", 0);
    // Neither device has a state or a match, so the default sort falls through to the name: "a",
    // device 3, comes before "b", device 2, though the room lists them the other way round.
    EXPECT_EQ(shown_ids(), (std::vector<int32_t>{3, 2}));
    frames_.click("lndsort");
    // The open list is known by a key made of the element's name and index, and there is one such
    // key for the whole front end. An empty key means that no list is open.
    EXPECT_EQ(front_open_dropdown(), dropdown_key("lndsort", 0));
    // Opening a card closes any open list.
    lan_open_device_card(2);
    EXPECT_TRUE(front_open_dropdown().empty());
    EXPECT_EQ(lan_devices_view().cardDevice, 2);
}

// Two sets of devices are counted here: the streamed and installed figures include the refused
// ones, while the latency leaves them out. With every device refused the latency part is dropped
// from the line altogether.
TEST_F(LanDevicesTest, TheSummaryCountsEveryoneAndTheLatencyOfThoseNotRefused) {
    struct Case {
        const char* name;
        const char* devices;
        const char* summary;
    };
    // In the second case the mean is (40.9 + 40.9 + 0) / 3 = 27.27, shown as 27, while the slowest
    // is cut to 40. In the last case the one latency is -5.5, shown as -6 for the mean and -5 for
    // the slowest, so the two figures reach a whole number in different ways. A negative latency
    // can still be the slowest, and a name that is a number leaves a gap of two spaces.
    const Case cases[] = {
        {"one device, singular", R"([{"id":2,"name":"Ann","rtt":12.4}])",
         "1 device: 0 streamed, 1 installed · latency 12 ms on average, Ann the slowest at 12 ms"},
        {"a tab counts as installed, a missing rtt as 0 in the mean, the first slowest wins",
         R"([{"id":2,"name":"Ann","route":"tab","rtt":40.9},{"id":3,"name":"Bo","route":"stream","rtt":40.9},
             {"id":4,"name":"Cy","route":"stream"}])",
         "3 devices: 2 streamed, 1 installed · latency 27 ms on average, Ann the slowest at 40 ms"},
        {"every device refused: no latency, a refused stream still counted",
         R"([{"id":2,"state":"refused","route":"stream","rtt":90},{"id":3,"state":"refused"}])",
         "2 devices: 1 streamed, 1 installed"},
        {"a refused one left out of the latency, a name that is no text empty",
         R"([{"id":2,"state":"refused","rtt":900,"name":"Far"},{"id":3,"name":7,"rtt":-5.5}])",
         "2 devices: 0 streamed, 2 installed · latency -6 ms on average,  the slowest at -5 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room(std::string(R"({"devices":)") + c.devices + "}");
        EXPECT_EQ(lan_devices_summary_text(), c.summary);
    }
}

TEST_F(LanDevicesTest, RowsShownFollowTheHeightAndOnlyTheWindowIsDrawn) {
    struct Case {
        float   height;
        int32_t rows;
    };
    // A height of 0 still gives one row, so a window is never without a row to hold the selection.
    for (const Case& c : {Case{250, 1}, Case{292, 1}, Case{354, 2}, Case{0, 1}, Case{1000, 12}}) {
        EXPECT_EQ(lan_devices_rows_shown(c.height), c.rows) << c.height;
    }
    // Thirty guests are far more than the 12 rows that even a height of 1000 gives, so the number
    // drawn is set by the window and not by the length of the list.
    room(many_devices(30));
    settle();
    // The height is worked out here instead of being read from the view, so it has to agree with
    // what the console's panel and the tab leave for the table. A change to that layout needs the
    // same change on this line.
    const float height = std::min(990.0f, 1080 / ui_font_size(1) - 206) - 134;
    EXPECT_EQ(rows_drawn(), lan_devices_rows_shown(height));
    EXPECT_TRUE(frames_.shown("lndrow", 0));
    EXPECT_TRUE(frames_.shown("lndgroup", 0)) << "the window opens with its group's header";
}

TEST_F(LanDevicesTest, TheWindowKeepsTheSelectedRowInView) {
    room(many_devices(20));
    LanDevicesView& view = lan_devices_view();
    // No frame is drawn in this test, so the ids that a frame would leave in the view are filled
    // in by hand. The steps below also use them to turn a place in the list into a device id.
    for (const PortJson* device : lan_visible_devices()) {
        view.shownIds.push_back(json_int32_or(json_member(*device, "id"), 0));
    }
    const std::vector<const PortJson*> shown = lan_visible_devices();
    struct Step {
        const char* name;
        int32_t     selected;  // its place in the list
        int32_t     wheel;
        int32_t     first;
    };
    // The steps run in order, because firstRow carries over from one to the next. With 20 devices
    // and 5 rows the first row can be at most 15. Selecting place 9 needs a first row of at least
    // 9 - 4 = 5, so a wheel of -10 is pulled back to 5. With place 7 selected, a wheel of -2 gives
    // 3, and the window 3 to 7 still holds it. Here a positive wheel moves down the list.
    const Step steps[] = {
        {"the first selected: the wheel down stays", 0, 3, 0},
        {"the selection below the window pulls it down", 9, 0, 5},
        {"the wheel up as far as the selection allows", 9, -10, 5},
        {"the selection in the window lets the wheel move", 7, -2, 3},
        {"the end of the list holds the window", 19, 30, 15},
        {"nothing selected: the wheel alone, kept in the list", -1, 40, 15},
        {"nothing selected: back to the top", -1, -90, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        view.selectedDevice = s.selected < 0 ? 0 : view.shownIds[static_cast<size_t>(s.selected)];
        const std::vector<LanDevicesLine> lines = lan_devices_window(shown, s.wheel, 5);
        EXPECT_EQ(view.firstRow, s.first);
        // Five rows and one header make six lines: headers are not counted among the rows asked
        // for. The header gives the size of the whole group, 20, although 5 of its devices are in
        // the window.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_TRUE(lines[0].header);
        EXPECT_EQ(lines[0].count, 20);
        EXPECT_EQ(lines[1].index, s.first);
    }
}

TEST_F(LanDevicesTest, TheWheelOverTheBodyMovesTheDrawnRows) {
    room(many_devices(40));
    settle();
    EXPECT_EQ(lan_devices_view().selectedDevice, 2) << "the first shown is selected";
    const PortLayoutBox body = frames_.box("lndbody");
    // The wheel is set for one frame and put back to 0 for the second, so the same turn is not
    // applied twice. The pointer is held over the body in both.
    ui_frame_input().wheel   = -120 * 3;
    frames_.frame(body.x + body.w / 2, body.y + body.h / 2);
    ui_frame_input().wheel = 0;
    frames_.frame(body.x + body.w / 2, body.y + body.h / 2);
    EXPECT_EQ(lan_devices_view().firstRow, 0) << "the selected first row stays in view";
    // Down moves the selection; once it is the window's last row the wheel cannot leave it behind.
    for (int i = 0; i < 12; ++i) {
        frames_.key(kDown);
    }
    // The selection began on id 2 at place 0, so twelve presses of Down reach place 12, which is
    // id 14. Row 0 has then left the window, since row 12 has to be in it.
    EXPECT_EQ(lan_devices_view().selectedDevice, 14);
    EXPECT_TRUE(frames_.shown("lndrow", 12));
    EXPECT_FALSE(frames_.shown("lndrow", 0));
}

TEST_F(LanDevicesTest, GroupHeadersOpenTheWindowAndCountTheWholeGroup) {
    room(R"({"devices":[
        {"id":2,"state":"playing"},{"id":3,"state":"playing"},{"id":4,"state":"playing"},{"id":5,"state":"playing"},
        {"id":6,"state":"lobby"},{"id":7,"state":"lobby"},{"id":8},{"id":9}]})");
    // The list is taken once, in the order of the states: four playing, two in the lobby and two
    // without a state. The later case that sorts by name reuses this list as it stands, so it
    // tests whether headers are made and not how the devices are sorted.
    const std::vector<const PortJson*> shown = lan_visible_devices();
    LanDevicesView&                    view  = lan_devices_view();
    view.shownIds                            = {2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char*                 name;
        int32_t                     selected;
        int32_t                     sort;
        int32_t                     rows;
        std::vector<LanDevicesLine> lines;
    };
    // The expected lines are header, index, state and count. A header carries the index of the row
    // below it, and a plain row has a count of 0. In the first case device 7 is at place 5, so
    // four rows begin at place 2: inside the playing group, which still gets a header counting all
    // 4. In the third case two rows begin at place 6, and a window that opens on devices without a
    // state has no header.
    const Case cases[] = {
        {"a group begun above the window gets its header with the whole count",
         7,
         0,
         4,
         {{true, 2, "playing", 4},
          {false, 2, "playing", 0},
          {false, 3, "playing", 0},
          {true, 4, "lobby", 2},
          {false, 4, "lobby", 0},
          {false, 5, "lobby", 0}}},
        {"devices without a state get a header after a group",
         9,
         0,
         4,
         {{true, 4, "lobby", 2},
          {false, 4, "lobby", 0},
          {false, 5, "lobby", 0},
          {true, 6, "", 2},
          {false, 6, "", 0},
          {false, 7, "", 0}}},
        {"but none at the window's top", 9, 0, 2, {{false, 6, "", 0}, {false, 7, "", 0}}},
        {"sorted by name: no headers",
         2,
         1,
         4,
         {{false, 0, "playing", 0},
          {false, 1, "playing", 0},
          {false, 2, "playing", 0},
          {false, 3, "playing", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.selectedDevice                     = c.selected;
        view.sortOrder                          = c.sort;
        // lan_devices_window keeps its first row in the view, so it is set back to 0 to make each
        // case start from the top.
        view.firstRow                           = 0;
        const std::vector<LanDevicesLine> lines = lan_devices_window(shown, 0, c.rows);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].header, c.lines[i].header) << i;
            EXPECT_EQ(lines[i].index, c.lines[i].index) << i;
            EXPECT_EQ(lines[i].state, c.lines[i].state) << i;
            EXPECT_EQ(lines[i].count, c.lines[i].count) << i;
        }
    }
}

TEST_F(LanDevicesTest, ASelectedDeviceThatLeavesIsReplacedByTheFirstShown) {
    room(R"({"devices":[{"id":2,"name":"Ann","kind":"windows"},{"id":3,"name":"Bo","kind":"windows"},
                        {"id":4,"name":"Cy","kind":"windows"}]})");
    settle();
    // The row is pressed by its place, 2, while the selection is kept as the device's id, 4. That
    // is why the selection can be checked against a new list in which the places have moved.
    frames_.click("lndrow", 2);
    EXPECT_EQ(lan_devices_view().selectedDevice, 4);
    room(R"({"devices":[{"id":2,"name":"Ann","kind":"windows"},{"id":3,"name":"Bo","kind":"windows"}]})");
    // One frame is enough here: the selection is put right while the frame is built, and nothing
    // that has to be measured first is pressed.
    frames_.frame();
    EXPECT_EQ(lan_devices_view().selectedDevice, 2);
    // A search that hides it does the same, and an empty list selects nobody.
    lan_devices_view().search = "bo";
    frames_.frame();
    EXPECT_EQ(lan_devices_view().selectedDevice, 3);
    room(R"({"devices":[]})");
    frames_.frame();
    EXPECT_EQ(lan_devices_view().selectedDevice, 0);
}

// The limit is strict: two presses 449 ms apart open the card, and 450 ms apart they do not. Both
// presses have to be on the same row, however close together they come.
TEST_F(LanDevicesTest, TwoClicksOnOneRowUnder450MsOpenItsCard) {
    struct Case {
        const char* name;
        uint32_t    second_row;
        uint64_t    apart;
        bool        opens;
    };
    const Case cases[] = {
        {"449 ms on one row", 0, 449, true},
        {"450 ms on one row", 0, 450, false},
        {"different rows", 1, 10, false},
    };
    room(R"({"devices":[{"id":2,"name":"a"},{"id":3,"name":"b"}]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset makes the view forget the last press. Without it the first press of a case,
        // made at the same clock time as the last press of the case before, could be taken as the
        // second half of a double click.
        lan_devices_view_reset();
        settle();
        frames_.click("lndrow", 0);
        EXPECT_EQ(lan_devices_view().cardDevice, 0);
        // The gap is made on the fake seat's clock, so it is exact and does not depend on how long
        // the test takes to run.
        lan_seat.now += c.apart;
        frames_.click("lndrow", c.second_row);
        EXPECT_EQ(lan_devices_view().cardDevice != 0, c.opens);
        EXPECT_EQ(frames_.shown("lndev"), c.opens);
        lan_devices_view().cardDevice = 0;
    }
}

// The return value is the rule under test: true means the tab took the key, and false leaves it to
// the console. Up on the first row and Down on the last are handed back, while R is taken even
// when it can remove nobody.
TEST_F(LanDevicesTest, TheTablesKeysMoveOpenAndRemoveAndLeaveTheEndsToTheConsole) {
    room(R"({"devices":[{"id":1,"name":"Host","admin":true,"state":"lobby"},
                        {"id":2,"name":"Ann","state":"playing"},{"id":3,"name":"Bo","state":"playing"}]})");
    settle();
    LanDevicesView& view = lan_devices_view();
    // The host is in the lobby here instead of just "joined", so it has a row, after the two
    // playing devices. That puts a device that cannot be removed within reach of the selection.
    ASSERT_EQ(view.shownIds, (std::vector<int32_t>{2, 3, 1}));
    EXPECT_FALSE(table_key(kUp)) << "Up on the first";
    EXPECT_TRUE(table_key(kDown));
    EXPECT_TRUE(table_key(kDown));
    EXPECT_EQ(view.selectedDevice, 1);
    EXPECT_FALSE(table_key(kDown)) << "Down on the last";
    EXPECT_TRUE(table_key('R')) << "R on the admin is taken";
    EXPECT_TRUE(lan_room.sent().empty());
    EXPECT_TRUE(lan_screen().toasts.empty());
    EXPECT_TRUE(table_key(kUp));
    EXPECT_TRUE(table_key('R'));
    ASSERT_EQ(lan_room.sent(), (std::vector<std::string>{R"({"t":"remove","dev":3})"}));
    ASSERT_EQ(lan_screen().toasts.size(), 1u);
    EXPECT_EQ(lan_screen().toasts[0].title, "Bo left the room");
    EXPECT_EQ(lan_screen().toasts[0].text, "They can join again with the password.");
    EXPECT_EQ(view.cardDevice, 0) << "R in the table opens nothing";
    // The fake room does not act on the remove, so Bo is still listed and still selected, and
    // Enter opens his card.
    EXPECT_TRUE(table_key(kEnter));
    EXPECT_EQ(view.cardDevice, 3);
    view.cardDevice = 0;
    EXPECT_FALSE(table_key('X'));
    // A selection not in the list moves neither way.
    view.selectedDevice = 42;
    EXPECT_FALSE(table_key(kDown));
    EXPECT_FALSE(table_key(kUp));
    EXPECT_TRUE(table_key('R')) << "R on a device that is gone is taken and sends nothing";
    EXPECT_EQ(lan_room.sent().size(), 1u);
}

// Pressed keys and typed letters reach the field separately: key('4') is a press that would change
// the console's tab, and it adds nothing to the search text. While the field has the focus, such
// presses must act neither on the console nor on the table.
TEST_F(LanDevicesTest, TheSearchFieldTakesEveryKeyWhileTypedIn) {
    room(R"({"devices":[{"id":2,"name":"Ann","kind":"linux"},{"id":3,"name":"Bo","kind":"windows"},
                        {"id":4,"name":"Cy","kind":"arm"}]})");
    settle();
    frames_.click("lndsearch");
    ASSERT_TRUE(lan_devices_view().searchFocused);
    frames_.type("LIN");
    EXPECT_EQ(lan_devices_view().search, "LIN");
    frames_.key('4');
    EXPECT_EQ(console_tab(), kConsoleDevicesTab) << "the console's keys wait while typing";
    frames_.frame();
    // "LIN" is compared without regard to case and also against the label of the kind, so it finds
    // Linux for Ann and Linux ARM for Cy.
    EXPECT_EQ(shown_ids(), (std::vector<int32_t>{2, 4}));
    frames_.key(kEnter);
    EXPECT_FALSE(lan_devices_view().searchFocused);
    EXPECT_EQ(lan_devices_view().cardDevice, 0) << "the Enter that ends the typing opens nothing";
    // Letters typed in the frame of the Enter are the search's too.
    frames_.click("lndsearch");
    ui_frame_input().typed = "UX";
    frames_.key(kEnter);
    EXPECT_EQ(lan_devices_view().search, "LINUX");
    EXPECT_FALSE(lan_devices_view().searchFocused);
    EXPECT_EQ(lan_devices_view().cardDevice, 0);
    // The field keeps 40 bytes on whole characters: a two-byte letter past the 39th byte is left out.
    frames_.click("lndsearch");
    // The text is set directly while the field keeps its focus. From 36 bytes, two letters of two
    // bytes each fill it to exactly 40; a third would make 42, so it is refused whole and not cut
    // in the middle.
    lan_devices_view().search = std::string(36, 'a');
    frames_.type("\u00e9\u00e9");
    EXPECT_EQ(lan_devices_view().search, std::string(36, 'a') + "\u00e9\u00e9");
    frames_.type("\u00e9");
    EXPECT_EQ(lan_devices_view().search.size(), 40u);
    // A press anywhere else ends the typing.
    frames_.click("lndchip", 0);
    EXPECT_FALSE(lan_devices_view().searchFocused);
}

// --- the card

const char* kCardRoom = R"({
  "devices":[
    {"id":1,"name":"Host","admin":true,"state":"lobby","machine":"hearth","os":"Debian","arch":"x86_64",
     "version":"Vantrell-v0.7.3-beta","ip":"10.0.0.5","in":4000,"rtt":0},
    {"id":2,"name":"Ann","machine":"attic","os":"Windows","arch":"x86_64","kind":"windows","route":"install",
     "state":"playing","match":7,"ip":"10.0.0.9","in":300,"rtt":25,"version":"Vantrell-v0.7.3-beta",
     "mod":"Long Night"},
    {"id":3,"name":"Bo","kind":"linux","os":"Debian","arch":"aarch64","route":"install","state":"refused",
     "ip":"10.0.0.10","version":"Vantrell-v0.7.1","why":"Another version.","fix":"Update it.","rtt":0},
    {"id":4,"name":"Cy","kind":"phone","os":"Android","arch":"arm64","browser":"Firefox","route":"stream",
     "state":"watching","match":99,"ip":"10.0.0.11","in":30,"rtt":8},
    {"id":5,"name":"Di","os":"Linux","route":"install","state":"joined","version":"Vantrell-v0.7.2","rtt":3}
  ],
  "matches":[{"id":7,"name":"Evening","state":"live",
              "mapName":"Ash Fields",
              "seats":[{"owner":"player","dev":2,"race":"velkar"},{"owner":"computer"},
                       {"owner":"player","dev":2.7},{"owner":"player","dev":3,"race":"skor","name":"Bo"}]}],
  "log":[{"ago":59,"text":"Ann joined","devs":[2]},{"ago":60,"kind":"bad","text":"Ann lost a link","devs":[5,2]},
         {"ago":200,"text":"Bo tried","devs":[3]}]
})";

struct CardCase {
    const char*              name;
    int32_t                  device;
    std::vector<std::string> facts;    // label = value
    std::vector<std::string> actions;  // label, and " (off: reason)" when disabled
    std::string              line;
};

// Makes one string of each fact, so that a failed comparison prints the whole card and shows an
// order that has changed as well as a wrong value.
std::vector<std::string> facts_of(const PortJson& device) {
    std::vector<std::string> out;
    for (const LanCardFact& fact : lan_card_facts(device)) {
        out.push_back(fact.label + " = " + fact.value);
    }
    return out;
}
// The order of the actions matters as much as their labels, because the buttons are numbered by
// it: on Ann's card of four actions, button 0 is Watch Their Game and button 3 is Remove from
// Room.
std::vector<std::string> actions_of(const PortJson& device) {
    std::vector<std::string> out;
    for (const LanCardAction& action : lan_card_actions(device)) {
        out.push_back(action.label + (action.reason.empty() ? "" : " (off: " + action.reason + ")"));
    }
    return out;
}

TEST_F(LanDevicesTest, EachCardShowsItsFactsAndActions) {
    // These three samples give device 2 its figures: (10 + 40 + 25) / 3 = 25 on average and 40 at
    // worst. No samples are set for the other devices, whose cards repeat the current rtt in all
    // three places, as with the 8 ms of device 4.
    lan_screen().latencyHistory[2] = {10, 40, 25};
    // Time in the room is cut to whole minutes with a minimum of one: 4000 s is 1 h 06 min, while
    // 30 s and a missing time both read as a minute. A seat's device number is cut to a whole
    // number, so 2.7 is device 2, and Ann holds seats 1 and 3; the others, a computer and Bo, are
    // whom she plays against. Without a machine name the line opens with the label of the kind,
    // and a missing kind reads as Browser.
    const CardCase cases[]         = {
                {"the host's own device",
                 1,
                 {"Doing = In the lobby. the host",
                  "In the room = For 1 h 06 min · 10.0.0.5 · came in from Join a Room",
                  "Latency = 0 ms now · 0 ms on average · 0 ms at worst, the last half minute",
                  "Version = Vantrell 0.7.3-beta, the host’s own"},
                 {"Message (off: Not available yet.)", "Remove from Room (off: The host stays in its own room.)"},
                 "hearth · Debian x86_64"},
                {"a playing installed device, its seats by the truncated number, the history's figures",
                 2,
                 {"Doing = Playing Evening. Against a computer and Bo · Ash Fields · 0:00",
                  "In the room = For 5 min · 10.0.0.9 · came in from Join a Room",
                  "Seat = Velkar, player 1 of Evening", "Seat = Random, player 3 of Evening",
                  "Latency = 25 ms now · 25 ms on average · 40 ms at worst, the last half minute",
                  "Version = Vantrell 0.7.3-beta, the host’s own", "Mod = Long Night active",
                  "On their PC = At its own resolution. It costs the host next to nothing: the host passes its "
                          "commands "
                          "on."},
                 {"Watch Their Game",
                  "Move to Watching (off: Not available yet: a seat handed to a computer mid-game waits on the "
                          "mid-game "
                          "saves.)",
                  "Message (off: Not available yet.)", "Remove from Room"},
                 "attic · Windows x86_64"},
                {"a refused device",
                 3,
                 {"Doing = Couldn’t join", "In the room = For a minute · 10.0.0.10 · came in from Join a Room",
                  "Latency = —", "Version = Vantrell 0.7.1, which computes the game differently"},
                 {"Send the Update (off: Updating a copy from this host is not available yet.)",
                  "Message (off: Not available yet.)", "Remove from Room"},
                 "Linux · Debian aarch64"},
                {"a streamed watcher of a match that is gone",
                 4,
                 {"Doing = Watching a match", "In the room = For a minute · 10.0.0.11 · came in on the host’s page",
                  "Latency = 8 ms now · 8 ms on average · 8 ms at worst, the last half minute",
                  "On the host = Nothing yet: the page is the host’s own, and no game is sent until a match starts."},
                 {"Watch the Match (off: That match is not being played now.)", "Message (off: Not available yet.)",
                  "Remove from Room"},
                 "Phone · Android arm64 · Firefox"},
                {"no ip: the separators side by side",
                 5,
                 {"Doing = In the room. Not in a match", "In the room = For a minute ·  · came in from Join a Room",
                  "Latency = 3 ms now · 3 ms on average · 3 ms at worst, the last half minute",
                  "Version = Vantrell 0.7.2, which computes the game differently"},
                 {"Message (off: Not available yet.)", "Remove from Room"},
                 "Browser · Linux "},
    };
    room(kCardRoom);
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The card's functions take the device from the room's state, so no frame is needed to
        // check the texts, and the card need not be open.
        const PortJson* device = lan_find_device(c.device);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(facts_of(*device), c.facts);
        EXPECT_EQ(actions_of(*device), c.actions);
        EXPECT_EQ(lan_card_device_line(*device), c.line);
    }
}

// The card's Watch asks the room for the device's live match, by the pane's button, the modal card's button
// and W, and the card stays open; the console watches whatever the room's watching setting says.
TEST_F(LanDevicesTest, TheCardsWatchAsksForTheDevicesLiveMatchAndStaysOpen) {
    struct Case {
        const char* name;
        const char* way;  // "pane", "card" or "W"
        const char* watching;
    };
    const Case cases[] = {
        {"the pane's button", "pane", ""},
        {"the modal card's button", "card", ""},
        {"W in the modal card", "W", ""},
        {"W with watching off for the guests", "W", R"("watching":false,)"},
    };
    // The room's text without its opening brace, so that each case can put a "watching" member of
    // its own in front of the rest.
    const std::string rest = std::string(kCardRoom).substr(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room(std::string("{") + c.watching + rest);
        lan_room.sent().clear();
        // The case before left a request on its way, which turns the Watch action off. Without
        // this reset the later cases would send nothing.
        lan_watch_record().state = 0;
        lan_screen().toasts.clear();
        lan_devices_view().cardDevice = 0;
        const std::string way         = c.way;
        if (way != "pane") {
            // The modal card is opened before the frames are drawn, because its buttons can be
            // pressed only once they have been laid out.
            lan_open_device_card(2);
        }
        settle();
        if (way == "pane") {
            ASSERT_EQ(lan_devices_view().selectedDevice, 2);
            frames_.click("lnpanebtn", 0);
        } else if (way == "card") {
            frames_.click("lncardbtn", 0);
        } else {
            frames_.key('W');
        }
        // Exactly one request goes out, for match 7, which is the match number in Ann's device
        // entry. The room's "watching":false does not hold it back.
        EXPECT_EQ(lan_room.sent(), (std::vector<std::string>{R"({"t":"watch","match":7})"}));
        EXPECT_EQ(lan_seat.watched_name, "Evening");
        ASSERT_FALSE(lan_screen().toasts.empty());
        EXPECT_EQ(lan_screen().toasts.back().title, "Watching Evening");
        EXPECT_EQ(lan_devices_view().cardDevice, way == "pane" ? 0 : 2) << "the card stays as it was";
        // The request on its way turns the action off with the reason, and W asks nothing more.
        EXPECT_EQ(actions_of(*lan_find_device(2))[0], "Watch Their Game (off: A match is on its way.)");
        if (way != "pane") {
            frames_.key('W');
            EXPECT_EQ(lan_room.sent().size(), 1u);
            EXPECT_EQ(lan_devices_view().cardDevice, 2);
        }
    }
    lan_devices_view().cardDevice = 0;
    lan_watch_record().state      = 0;
    // A match that is no longer played: the action is off with the room lobby's reason.
    std::string starting = kCardRoom;
    // 14 is the length of "state":"live" with its quotes. The text occurs once in the room, in the
    // match, so no device's state is touched.
    starting.replace(starting.find(R"("state":"live")"), 14, R"("state":"ended")");
    room(starting);
    EXPECT_EQ(actions_of(*lan_find_device(2))[0],
              "Watch Their Game (off: Only a match being played can be watched.)");
    lan_room.sent().clear();
    lan_open_device_card(2);
    settle();
    // The key and the button are both tried on the disabled action, and neither may send a
    // request.
    frames_.key('W');
    frames_.click("lncardbtn", 0);
    EXPECT_TRUE(lan_room.sent().empty());
}

TEST_F(LanDevicesTest, TonightShowsTheDevicesFirstEightEntries) {
    std::string log;
    // Ten entries for device 2, 30 s apart: entry i is i * 30 seconds old, so e2 is 60 s old and
    // e6 is 180 s old. Another device's entry is put in front of them below, to show that the
    // limit of eight counts the device's own entries only.
    for (int i = 0; i < 10; ++i) {
        log += (i > 0 ? "," : "") + std::string(R"({"ago":)") + std::to_string(i * 30) + R"(,"text":"e)" +
               std::to_string(i) + R"(","devs":[2])" + (i == 3 ? R"(,"kind":"bad")" : "") + "}";
    }
    room(
        R"({"devices":[{"id":2,"name":"Ann"},{"id":3,"name":"Bo"}],"log":[{"ago":1,"text":"other","devs":[3]},)" +
        log + "]}");
    const std::vector<LanTonightEntry> entries = lan_card_tonight(*lan_find_device(2));
    // The entries keep the log's order, newest first here, and stop at the limit, so e8 and e9 are
    // left out.
    ASSERT_EQ(entries.size(), kLanTonightShown);
    EXPECT_EQ(entries[0].text, "e0");
    EXPECT_EQ(entries[7].text, "e7");
    EXPECT_EQ(entries[1].when, "just now") << "30 s";
    EXPECT_EQ(entries[2].when, "a minute ago") << "60 s";
    // Six steps of 30 s make 180 s, which is 3 min. Below 60 s an entry reads "just now", and at
    // exactly 60 s "a minute ago".
    EXPECT_EQ(entries[6].when, "3 min ago");
    EXPECT_TRUE(entries[3].bad);
    EXPECT_FALSE(entries[4].bad);
    room(kCardRoom);
    const std::vector<LanTonightEntry> ann = lan_card_tonight(*lan_find_device(2));
    // The second of these entries lists the devices 5 and 2, so a device is found at any place in
    // an entry's list.
    ASSERT_EQ(ann.size(), 2u);
    EXPECT_EQ(ann[0].when, "just now") << "59 s";
    EXPECT_EQ(ann[1].when, "a minute ago");
    EXPECT_TRUE(lan_card_tonight(*lan_find_device(4)).empty());
}

TEST_F(LanDevicesTest, TheCardInThePaneFollowsTheSelectionAndItsRemoveButtonToastsBySeat) {
    room(kCardRoom);
    settle();
    // Sorted by state the playing Ann is first and selected.
    EXPECT_EQ(lan_devices_view().selectedDevice, 2);
    // The playing Ann has four actions, so buttons 0 to 3 exist and there is no button 4.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(frames_.shown("lnpanebtn", i)) << i;
    }
    EXPECT_FALSE(frames_.shown("lnpanebtn", 4));
    EXPECT_FALSE(frames_.shown("lncardclose")) << "no Close in the pane";
    // A disabled button asks for its reason while the pointer is over it.
    const PortLayoutBox move = frames_.box("lnpanebtn", 1);
    // The pointer is moved over the button without a press, and the request is read from that very
    // frame. Button 1 is Move to Watching, which is disabled.
    frames_.frame(move.x + move.w / 2, move.y + move.h / 2);
    EXPECT_EQ(frames_.tip.title, "Move to Watching");
    // Every button stays inside the pane, the four on two lines.
    const PortLayoutBox pane = frames_.box("lndpane");
    for (uint32_t i = 0; i < 4; ++i) {
        const PortLayoutBox b = frames_.box("lnpanebtn", i);
        EXPECT_LE(b.x + b.w, pane.x + pane.w) << i;
    }
    // Button 3 is Remove from Room. Pressed for a device that is playing, it tells of the lost
    // seat; the key R on a playing device shows the text about joining again instead.
    frames_.click("lnpanebtn", 3);
    ASSERT_EQ(lan_room.sent(), (std::vector<std::string>{R"({"t":"remove","dev":2})"}));
    ASSERT_EQ(lan_screen().toasts.size(), 1u);
    EXPECT_EQ(lan_screen().toasts[0].title, "Ann left the room");
    EXPECT_EQ(lan_screen().toasts[0].text, "Their seat leaves the game.");
}

TEST_F(LanDevicesTest, TheModalCardClosesByScrimCloseEscapeAndCAndTakesEveryOtherKey) {
    room(kCardRoom);
    struct Case {
        const char* name;
        int32_t     key;    // 0: a click instead
        const char* click;  // the element clicked
        bool        closes;
    };
    // Device 4 watches match 99, which the room does not have, so W finds its action disabled. The
    // '4' and Down would act on the console or the table if the card let them through.
    const Case cases[] = {
        {"Escape", kEscape, nullptr, true},
        {"C", 'C', nullptr, true},
        {"the Close button", 0, "lncardclose", true},
        {"the scrim", 0, "lndev_scrim", true},
        {"a tab key stays behind the card", '4', nullptr, false},
        {"W on a match that is gone does nothing", 'W', nullptr, false},
        {"Down", kDown, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lan_open_device_card(4);
        settle();
        ASSERT_TRUE(frames_.shown("lndev"));
        // Device 4 has three actions, so button 2 is the last, Remove from Room.
        EXPECT_TRUE(frames_.shown("lncardbtn", 2));
        if (c.key != 0) {
            frames_.key(c.key);
        } else if (std::string(c.click) == "lndev_scrim") {
            // The scrim is pressed at a fixed point away from the card, because the card lies over
            // part of it and would take a press made there.
            frames_.click_at(10, 1060);
        } else {
            frames_.click(c.click);
        }
        // One more frame, so that what is on screen reflects a card closed during the frame
        // before.
        frames_.frame();
        EXPECT_EQ(lan_devices_view().cardDevice == 0, c.closes);
        EXPECT_EQ(frames_.shown("lndev"), !c.closes);
        EXPECT_EQ(console_tab(), kConsoleDevicesTab);
        EXPECT_TRUE(lan_room.sent().empty());
        // Some cases leave the card open on purpose, so it is closed here before the next one.
        lan_devices_view().cardDevice = 0;
    }
}

TEST_F(LanDevicesTest, RemovingFromTheModalCard) {
    room(kCardRoom);
    struct Case {
        const char* name;
        int32_t     device;
        bool        by_key;
        const char* sent;
        const char* detail;
    };
    // The same request goes out by key and by button, but the toast differs: for a playing device
    // the button says that the seat leaves the game, and the key says that they can join again. A
    // null "sent" marks the case in which nothing may happen.
    const Case cases[] = {
        {"R on a playing device", 2, true, R"({"t":"remove","dev":2})",
         "They can join again with the password."},
        {"the button on a playing device", 2, false, R"({"t":"remove","dev":2})",
         "Their seat leaves the game."},
        {"the button on a refused device", 3, false, R"({"t":"remove","dev":3})",
         "They can join again with the password."},
        {"R on the host does nothing", 1, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lan_room.sent().clear();
        lan_screen().toasts.clear();
        lan_open_device_card(c.device);
        settle();
        if (c.by_key) {
            frames_.key('R');
        } else {
            // Remove from Room is the last action on each of these cards, but its number depends
            // on the device: 3 for the playing Ann and 2 for the refused Bo.
            const size_t last = lan_card_actions(*lan_find_device(c.device)).size() - 1;
            frames_.click("lncardbtn", static_cast<uint32_t>(last));
        }
        if (c.sent == nullptr) {
            EXPECT_TRUE(lan_room.sent().empty());
            EXPECT_EQ(lan_devices_view().cardDevice, c.device) << "the card stays open";
            lan_devices_view().cardDevice = 0;
            continue;
        }
        EXPECT_EQ(lan_room.sent(), (std::vector<std::string>{c.sent}));
        ASSERT_EQ(lan_screen().toasts.size(), 1u);
        EXPECT_EQ(lan_screen().toasts[0].text, c.detail);
        // The fake room still lists the device after the request, so it is the remove itself that
        // closes the card, not the device's leaving.
        EXPECT_EQ(lan_devices_view().cardDevice, 0);
    }
}

TEST_F(LanDevicesTest, ACardWhoseDeviceLeftClosesBeforeAnyOfItsKeysAct) {
    room(kCardRoom);
    lan_open_device_card(2);
    settle();
    // The device leaves with no frame drawn, so the frame that brings the R is the first to see
    // the new state. It has to close the card before offering it the key; otherwise a remove would
    // go out for a device that is gone.
    room(R"({"devices":[{"id":1,"name":"Host","admin":true,"state":"joined"}]})");
    frames_.key('R');
    EXPECT_TRUE(lan_room.sent().empty());
    EXPECT_EQ(lan_devices_view().cardDevice, 0);
    EXPECT_FALSE(frames_.shown("lndev"));
}

TEST_F(LanDevicesTest, TheRowsSparklinesHandTheirHistoriesToThePainter) {
    room(R"({"devices":[{"id":2,"name":"a","rtt":5},{"id":3,"name":"b","rtt":9}]})");
    // lan_latency_history returns the stored list itself, so assigning to it sets the samples the
    // row will draw.
    lan_latency_history(2) = {1, 2, 3};
    EXPECT_TRUE(lan_latency_history(3).empty()) << "created empty on first use";
    settle();
    const auto& series = lan_frame_samples();
    // At least one list for each of the two rows. The exact number is left open, and device 2's
    // samples are looked for at any place among them; they have to arrive unchanged, so drawing a
    // frame must not add samples of its own.
    ASSERT_GE(series.size(), 2u);
    EXPECT_NE(std::find(series.begin(), series.end(), std::vector<float>{1, 2, 3}), series.end());
}

// Held outside the fixture because the log's listener is a plain function, which cannot carry a
// reference to the test. The lines would stay from one test to the next, so a test that uses them
// clears them first.
std::vector<std::string> logged;
void                     note_logged(const char* line) {
                        logged.emplace_back(line);
}
// Counts whole lines that are equal, not lines that contain the text, so a changed number of rows
// or samples is a different line.
size_t logged_count(const std::string& line) {
    return static_cast<size_t>(std::count(logged.begin(), logged.end(), line));
}

// The log tells what the table shows, where the search's keys go and how far each card's latency history
// has filled: one line for each change, none for a frame that changed nothing, and the pane's card and the
// modal one each remembered apart, so that two cards of different devices never take turns a frame each.
TEST_F(LanDevicesTest, TheLogTellsEachChangeOfTheRowsTheSearchAndACardsLatencyOnce) {
    logged.clear();
    set_front_log_listener(&note_logged);
    room(R"({"devices":[{"id":2,"name":"Ann","kind":"linux","state":"joined","rtt":20},
        {"id":3,"name":"Bo","kind":"windows","state":"joined","rtt":9},
        {"id":4,"name":"Cy","kind":"arm","state":"refused"}]})");
    lan_screen().latencyHistory[2] = {12, 20};
    settle();
    // Two more frames with nothing changed: a line written on every frame would be counted here
    // more than once.
    settle();
    EXPECT_EQ(logged_count("lan: the devices table shows 3 of 3 rows: Ann, Bo, Cy"), 1u);
    EXPECT_EQ(logged_count("lan: the pane's card of device 2 shows 2 latency samples, at worst 20 ms"), 1u);
    // A new sample changes both the count and the worst figure, from 2 samples at 20 ms to 3 at 45
    // ms, so the card is told again, once.
    lan_screen().latencyHistory[2].push_back(45);
    settle();
    EXPECT_EQ(logged_count("lan: the pane's card of device 2 shows 3 latency samples, at worst 45 ms"), 1u);

    // A modal card of another device beside the pane's: each told once.
    lan_open_device_card(3);
    // From here two cards are drawn in the same frames, device 2's in the pane and device 3's in
    // the box. With one shared memory of what was told last, each would look like a change after
    // the other and the log would grow with every frame.
    settle();
    settle();
    EXPECT_EQ(logged_count("lan: the modal card of device 3 shows 0 latency samples, at worst 0 ms"), 1u);
    EXPECT_EQ(logged_count("lan: the pane's card of device 2 shows 3 latency samples, at worst 45 ms"), 1u);
    frames_.key(kEscape);
    settle();

    // The search, clicked, takes the keys; typed, it leaves two rows, and Escape gives the keys back.
    frames_.click("lndsearch");
    EXPECT_EQ(logged_count("lan: the devices search takes the keys"), 1u);
    frames_.type("lin");
    settle();
    EXPECT_EQ(logged_count("lan: the devices table shows 2 of 3 rows: Ann, Cy"), 1u);
    // Escape gives up the focus but leaves the text, so the table stays at the two rows found. The
    // count of three sets of rows at the end depends on that.
    frames_.key(kEscape);
    settle();
    EXPECT_EQ(logged_count("lan: the devices search leaves the keys"), 1u);
    // A refused device's card has no latency to tell.
    lan_devices_view().selectedDevice = 4;
    settle();
    for (const std::string& line : logged) {
        EXPECT_EQ(line.find("card of device 4"), std::string::npos) << line;
    }
    // Many devices: the first eight are named.
    std::string many = R"({"devices":[)";
    for (int i = 0; i < 10; ++i) {
        many += std::string(i == 0 ? "" : ",") + R"({"id":)" + std::to_string(10 + i) + R"(,"name":"P)" +
                std::to_string(i) + R"(","state":"joined"})";
    }
    room(many + "]}");
    // The room and the search are both changed before a frame is drawn, so the table goes straight
    // from the two rows to the ten and no set in between is logged.
    lan_devices_view().search.clear();
    settle();
    EXPECT_EQ(logged_count(
                  "lan: the devices table shows 10 of 10 rows: P0, P1, P2, P3, P4, P5, P6, P7, and 2 more"),
              1u);
    // Counts by the start of the line, whatever rows it names, so an extra line about some other
    // set of rows is caught too.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& line) {
                                return line.rfind("lan: the devices table shows ", 0) == 0;
                            }),
              3)
        << "three sets of rows: all three, the searched two and the ten";
    // The listener belongs to the whole process and would go on collecting lines in later tests.
    // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
    // still reached; an ASSERT among them could skip it.
    set_front_log_listener(nullptr);
}

}  // namespace
