// The real program under Xvfb as the host console of its own room (VANTRELL_FRONT_OPEN=lanhost): its
// Settings tab's choices, made with the pointer where the program's own layout puts the controls, reach the
// running room. The name typed there names the room; the watchers' delay, who may watch and whether the
// room offers Dunmarrow's files to browsers change the room's state as its console (this test) reads it;
// each change rewrites the room's lanroom.json whole through a new file; and once the files are not offered,
// the room's web server answers a browser page's own files address with 404.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_laid_out.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/front/lan_shown.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/headless_browser.h"
#include "tests/port/room/web_client.h"
#include "tests/support/gpu_device.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::Laid;
using test_support::LaidElement;

// The host console's Settings tab over the room state at the window's size, as the program lays it out with
// its room server running, the drop-down `open` ("name#index") open; the console's own tab and settings
// copy are put back afterwards.
Laid settings_laid_out(int w, int h, const PortJson& state, const std::string& open,
                       const std::vector<LaidElement>& elements) {
    test_support::TempFolder server;
    const LanRoomSettings    kept = lan_room_settings();
    const int32_t            tab  = console_tab();
    const auto               show = [&] {
        test_support::lan_room.set_admin(true);
        EXPECT_TRUE(test_support::start_waiting_room_server(server.path()));
        lan_show_console();
        console_tab()                             = kConsoleSettingsTab;
        lan_screen().consoleFlags[kConsoleSynced] = true;
        front_open_dropdown()                     = open;
    };
    const Laid laid       = screen_laid_out(w, h, state, show, elements);
    front_open_dropdown() = "";
    lan_room_settings()   = kept;
    console_tab()         = tab;
    return laid;
}

// The HTTP status code curl reads for the address.
std::string http_code(const std::string& url) {
    return test_support::shell_line("curl -sS -o /dev/null -w '%{http_code}' '" + url + "' 2>/dev/null");
}

// The file's inode; 0 when it is not there. A file rewritten in place keeps its inode, one replaced by a
// whole new file renamed over it does not.
ino_t inode_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class LanSettingsShown : public test_support::LanShownTest {
protected:
    LanSettingsShown() : LanShownTest("1024x768x24") {}
    void SetUp() override {
        LanShownTest::SetUp();
        do {
            web_port_ = lan_test::free_port();
        } while (web_port_ == port_);
    }
    void TearDown() override {
        page_.reset();
        close_console();
        ShownProgramTest::TearDown();
        if (hosted_room_.pid > 0) {
            // The room is in a process group of its own, with whatever it started.
            test_support::signal_marked_group(hosted_room_, SIGKILL);
            test_support::signal_marked(hosted_room_, SIGKILL);
            ::waitpid(hosted_room_.pid, nullptr, WNOHANG);
        }
        end_network();
    }

    std::string settings_file() const { return data_ + "lanroom.json"; }
    // The room's lanroom.json as it stands; an empty object when it is missing or not whole JSON.
    PortJson stored_settings() const {
        PortJson json;
        if (!json_parse(test_support::read_text(settings_file()), json)) {
            json_parse("{}", json);
        }
        return json;
    }
    // Every name in the room's folder that starts as lanroom.json does but is not it: a temporary file left
    // behind by a write.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> left;
        for (const plat::DirEntry& entry : plat::list_directory(data_)) {
            if (entry.name.rfind("lanroom", 0) == 0 && entry.name != "lanroom.json") {
                left.push_back(entry.name);
            }
        }
        return left;
    }
    // The room's stored settings once they hold, read through the file's whole rewrites: true when the file
    // was replaced by a new one (not rewritten in place) since `before` and holds the check within the limit.
    bool stored_until(ino_t before, const std::function<bool(const PortJson&)>& holds) {
        return lan_test::poll_until(
            [&] { return inode_of(settings_file()) != before && holds(stored_settings()); },
            static_cast<int32_t>(kStepLimitMs));
    }

    // A capture of the window now, whatever it shows.
    test_support::Picture capture_now(const char* name) {
        wait_for_capture(
            name, test_support::test_output_path(name), 30, [](const test_support::Picture&) { return true; },
            std::chrono::milliseconds(0), [this] { return said() + hosted_log(); });
        return last_;
    }
    // Captures the window until one fits, kept in last_; false, with no failure of its own, when the limit
    // ran out or the program ended, so that the caller may make its step again.
    bool capture_until(const char* name, const std::function<bool(const test_support::Picture&)>& fits,
                       uint64_t limit_ms) {
        const uint64_t until = plat::tick_count_ms() + limit_ms;
        for (;;) {
            test_support::Picture p = capture(test_support::test_output_path(name));
            if (p.w != 0 && fits(p)) {
                last_ = std::move(p);
                return true;
            }
            if (ended() || plat::tick_count_ms() >= until) {
                return false;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
    }
    // The thousandths of the box's pixels that differ clearly between two captures.
    static int box_changed(const test_support::Picture& a, const test_support::Picture& b,
                           const PortLayoutBox& box) {
        return test_support::rect_changed_thousandths(a, b, static_cast<int>(box.x), static_cast<int>(box.y),
                                                      static_cast<int>(box.x + box.w),
                                                      static_cast<int>(box.y + box.h));
    }
    // The pointer at the window's corner, over none of the form's controls, so that no hovered look is
    // taken for a change.
    void pointer_aside() { xdotool("mousemove --window " + window_ + " 1 1"); }
    // The pointer moved onto the box and left there until a capture shows the box lit under it, then the
    // click: a press counts for the element that a drawn frame put under the pointer, so a press that comes
    // with its move may count for the place the pointer left. Whether the box lit.
    bool rest_then_click(const PortLayoutBox& box) {
        const char*                 keep   = "lan-settings-pointed.png";
        const test_support::Picture before = capture_now(keep);
        xdotool("mousemove --window " + window_ + " " + std::to_string(static_cast<int>(box.x + box.w / 2)) +
                " " + std::to_string(static_cast<int>(box.y + box.h / 2)));
        const bool lit = capture_until(
            keep, [&](const test_support::Picture& p) { return box_changed(p, before, box) > 30; }, 5000);
        click_box(box);
        return lit;
    }
    // A capture once the box has drawn the same in two captures in a row: a tooltip or a hovered look the
    // pointer left has gone by then.
    test_support::Picture settled_in(const PortLayoutBox& box, const char* keep) {
        test_support::Picture before = capture_now(keep);
        capture_until(
            keep,
            [&](const test_support::Picture& p) {
                const bool same = box_changed(p, before, box) == 0;
                before          = p;
                return same;
            },
            5000);
        return last_;
    }
    // A drop-down's item chosen with the pointer until the room's state holds: with the pointer aside, the
    // drop-down's button clicked unless a capture shows its list drawn, until one does (the list opens on a
    // frame the program draws after the click), then the item clicked, each with the pointer rested on it
    // first. The steps are made again, at most five times, when the room's state did not follow.
    bool choose(const PortLayoutBox& button, const PortLayoutBox& list, const PortLayoutBox& item,
                const std::function<bool(const PortJson&)>& holds) {
        const char* keep = "lan-settings-choosing.png";
        pointer_aside();
        const test_support::Picture closed     = settled_in(list, keep);
        const auto                  list_drawn = [&](const test_support::Picture& p) {
            return box_changed(p, closed, list) > 100;
        };
        tries_.clear();
        for (int i = 0; i < 5 && !ended(); ++i) {
            pointer_aside();
            if (!list_drawn(settled_in(list, keep))) {
                const bool lit = rest_then_click(button);
                if (!capture_until(keep, list_drawn, 10000)) {
                    tries_ += std::string(lit ? "the button lit" : "the button never lit") +
                              ", its list not drawn; ";
                    continue;
                }
            }
            const bool lit = rest_then_click(item);
            if (room_until(holds, 10000)) {
                // The list closes on a frame drawn after the room followed. The next choice takes its look of
                // a closed list from two captures in a row that are alike, which a program slowed by a busy
                // machine can give while this list still shows; that look taken for closed, the list closing
                // reads as its list drawn, and every item it points at is not there. So the choice ends once
                // the list shows closed again.
                pointer_aside();
                capture_until(
                    keep, [&](const test_support::Picture& p) { return !list_drawn(p); }, 10000);
                return true;
            }
            tries_ +=
                std::string(lit ? "the item lit" : "the item never lit") + ", the room did not follow; ";
        }
        return false;
    }
    std::string tries_;  // what each try of the last choose saw, for its failure

    std::unique_ptr<web_client::WebSocketClient> page_;  // a browser page in the room
};

// The host console's Settings tab changes the running room: "Friday" typed as its name with Enter names the
// room in its state and in lanroom.json; a delay of 30 s, nobody watching and Dunmarrow's files never
// offered each reach the room's state and its stored settings, the file each time a whole new one; the
// drop-downs show the choices; and the files a browser page in the room was given answer 200 before and
// 404 after, as does the files list without a page's token.
TEST_F(LanSettingsShown, TheSettingsTabsChoicesReachTheRunningRoomItsStoredSettingsAndItsWebServer) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("curl is not installed");
    }
    test_support::pin_lavapipe();
    std::string password;
    ASSERT_NO_FATAL_FAILURE(password = start_console_program(web_port_));
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    // A browser page joins the room and is given its own files address, which serves the files list.
    page_ = std::make_unique<web_client::WebSocketClient>(web_port_);
    ASSERT_TRUE(page_->connected());
    ASSERT_EQ(page_->upgrade("/ws"), 101);
    page_->send(web_client::client_frame(0x81, R"({"t":"hello","name":"Nia","password":)" +
                                                   json_quote(password) + R"(,"browser":"Firefox 128"})"));
    std::string files;
    ASSERT_TRUE(page_->frame_where([&](const web_client::Frame& f) {
        PortJson message;
        if (f.first == 0x81 && json_parse(f.payload, message) &&
            json_string_or(json_member(message, "t"), "") == "welcome") {
            files = json_string_or(json_member(message, "files"), "");
            return true;
        }
        return false;
    })) << hosted_log();
    ASSERT_TRUE(files.starts_with("/files/") && files.ends_with("/")) << files;
    const std::string base = "http://127.0.0.1:" + std::to_string(web_port_);
    ASSERT_EQ(http_code(base + files + "files.json"), "200") << hosted_log();
    EXPECT_EQ(http_code(base + "/files/files.json"), "404") << "a files address needs a page's token";

    // The room's state as the console first reads it: the stored settings this copy sent at its start.
    ASSERT_TRUE(room_until([](const PortJson& state) {
        return json_member(state, "settings").kind == kJsonObject && json_member(state, "files").flag;
    })) << json_write(state_);
    ASSERT_TRUE(lan_test::poll_until([&] { return inode_of(settings_file()) != 0; },
                                     static_cast<int32_t>(kStepLimitMs)))
        << hosted_log();

    // The Settings tab, drawn once its name field shows where the Room tab drew something else.
    const Laid laid =
        settings_laid_out(w, h, state_, "", {{"lnsetname", 0}, {"lnsetw", 0}, {"lnsetw", 1}, {"lnsetbf", 0}});
    for (size_t i = 0; i < laid.found.size(); ++i) {
        ASSERT_TRUE(laid.found[i]) << i << laid.all();
    }
    const PortLayoutBox name_field = laid.boxes[0], delay = laid.boxes[1], watch = laid.boxes[2],
                        offered = laid.boxes[3];
    ASSERT_NO_FATAL_FAILURE(key("1"));  // finds the window for the steps that name it
    ASSERT_NO_FATAL_FAILURE(pointer_aside());
    const test_support::Picture room_tab       = capture_now("lan-settings-room-tab.png");
    bool                        settings_shown = false;
    for (int i = 0; i < 3 && !settings_shown && !ended(); ++i) {
        ASSERT_NO_FATAL_FAILURE(key("4"));
        settings_shown = capture_until(
            "lan-settings-tab.png",
            [&](const test_support::Picture& p) { return box_changed(p, room_tab, name_field) > 50; }, 10000);
    }
    ASSERT_TRUE(settings_shown) << said();
    const test_support::Picture first = last_;

    // The name: a click starts the field from the room's name, which is taken away, and Enter takes
    // "Friday". The letters and Enter go at once, so that a frame may gather the last of them with the
    // Enter, and the name taken keeps them all.
    ino_t       stored = inode_of(settings_file());
    std::string erase;
    for (size_t k = 0; k < kLanRoomNameMost + 2; ++k) {
        erase += " BackSpace";
    }
    bool named = false;
    for (int i = 0; i < 3 && !named && !ended(); ++i) {
        ASSERT_NO_FATAL_FAILURE(click_box(name_field));
        ASSERT_NO_FATAL_FAILURE(xdotool("key --window " + window_ + erase));
        ASSERT_NO_FATAL_FAILURE(xdotool("type --window " + window_ + " Friday"));
        ASSERT_NO_FATAL_FAILURE(key("Return"));
        named = room_until(
            [](const PortJson& state) {
                return json_string_or(json_member(state, "name"), "") == "Friday" &&
                       json_string_or(json_member(json_member(state, "settings"), "name"), "") == "Friday";
            },
            5000);
    }
    ASSERT_TRUE(named) << json_write(state_) << said();
    EXPECT_TRUE(stored_until(stored, [](const PortJson& json) {
        return json_string_or(json_member(json, "name"), "") == "Friday";
    })) << test_support::read_text(settings_file());

    // Each drop-down's choice, opened from its button where the layout puts it, its list laid out open.
    struct Choice {
        const char*                          what;
        const char*                          open;  // the drop-down's key, "name#index"
        PortLayoutBox                        button;
        const char*                          list;  // its list's element, with the drop-down's index
        uint32_t                             list_index;
        const char*                          item;
        uint32_t                             item_index;
        std::function<bool(const PortJson&)> in_state;
        const char*                          stored_key;
        const char*                          stored_value;
    };
    const auto flag_off = [](const char* member) {
        return [member](const PortJson& state) {
            const PortJson& value = json_member(state, member);
            return value.kind == kJsonBool && !value.flag;
        };
    };
    const Choice choices[] = {
        {"the delay", "lnsetw#0", delay, "lnsetw_list", 0, "lnsetw_item", 2,
         [](const PortJson& state) { return json_number_or(json_member(state, "delay"), 0) == 30; }, "delay",
         "30 s"},
        {"who may watch", "lnsetw#1", watch, "lnsetw_list", 1, "lnsetw_item",
         static_cast<uint32_t>(1 + kDropdownItemStride), flag_off("watching"), "watch", "Nobody"},
        {"Dunmarrow's files", "lnsetbf#0", offered, "lnsetbf_list", 0, "lnsetbf_item", 1, flag_off("files"),
         "browserFiles", "Never"},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.what);
        const Laid open =
            settings_laid_out(w, h, state_, c.open, {{c.list, c.list_index}, {c.item, c.item_index}});
        ASSERT_TRUE(open.found[0] && open.found[1]) << open.all();
        stored = inode_of(settings_file());
        ASSERT_TRUE(choose(c.button, open.boxes[0], open.boxes[1], c.in_state))
            << tries_ << json_write(state_) << said();
        EXPECT_TRUE(stored_until(stored, [&](const PortJson& json) {
            return json_string_or(json_member(json, c.stored_key), "") == c.stored_value;
        })) << test_support::read_text(settings_file());
    }

    // The stored settings hold every change whole, with nothing left beside them.
    const PortJson kept = stored_settings();
    EXPECT_EQ(json_string_or(json_member(kept, "name"), ""), "Friday") << json_write(kept);
    EXPECT_EQ(json_string_or(json_member(kept, "delay"), ""), "30 s") << json_write(kept);
    EXPECT_EQ(json_string_or(json_member(kept, "watch"), ""), "Nobody") << json_write(kept);
    EXPECT_EQ(json_string_or(json_member(kept, "browserFiles"), ""), "Never") << json_write(kept);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();

    // The page's files are no longer served, each of them, nor the list.
    for (const char* name : {"files.json", "Local.dll", "MarrDat.mpq", "AshnDat.mpq", "ridov_or.oza"}) {
        EXPECT_EQ(http_code(base + files + name), "404") << name;
    }
    EXPECT_EQ(http_code(base + "/files/files.json"), "404");

    // The form shows the choices: the name field and each drop-down drew something new.
    ASSERT_NO_FATAL_FAILURE(pointer_aside());
    ASSERT_TRUE(wait_for_capture(
        "the changed settings", test_support::test_output_path("lan-settings-changed.png"), 30,
        [&](const test_support::Picture& p) {
            for (const PortLayoutBox& box : {name_field, delay, watch, offered}) {
                if (box_changed(p, first, box) == 0) {
                    return false;
                }
            }
            return true;
        },
        std::chrono::milliseconds(0), [this] { return said(); }))
        << "the form shows what was chosen";
}

}  // namespace
