// The fixture of the walks of a room's match lobby: the program under Xvfb as the host console of its own
// room (Wren), a guest (Bo) joined from the command line on a second virtual screen, the set-up page laid out
// here as either copy shows it over the room's state, and the clicks on its drop-downs where that layout puts
// them.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/setup/port_front_lan_match.h"
#include "port/setup/port_front_skirmish.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_home.h"
#include "tests/port/front/lan_shown.h"
#include "tests/support/kit_frames.h"
#include "tests/support/process_signal.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_maps_folder.h"

namespace {

inline const PortJson* device_named_in(const PortJson& state, const std::string& name) {
    const PortJson& devices = json_member(state, "devices");
    for (size_t i = 0; i < json_count(devices); ++i) {
        if (json_string_or(json_member(json_element(devices, i), "name"), "") == name) {
            return &json_element(devices, i);
        }
    }
    return nullptr;
}

// The seat record of the room's first match at that index; a null record when there is none.
inline const PortJson& seat_of(const PortJson& state, size_t index) {
    return json_element(json_member(json_element(json_member(state, "matches"), 0), "seats"), index);
}

// A copy's set-up page of the room's match, laid out here at the window's size as the host's page (`host`)
// or a guest's, the slots made from the match's seats in the room's state and the copy named `me` seated in
// its own; a drop-down open when one is named, and the pointer at (px, py) when it is on the page (the
// tooltip it rests on drawn as the program's frame ends). `read` takes what it needs of the laid-out frame.
// The kit is deterministic, and the rows' places do not hang on the texts in them.
inline void lay_out_setup(int w, int h, bool host, const std::string& me, const PortJson& state,
                          const char* open, int32_t open_index, float px, float py,
                          const std::function<void()>& read) {
    test_support::TestSettingsStore settings;
    front_shell_reset();
    ui_layout_reset();
    skirmish_reset();
    theme_palette()         = theme_designed_palette();
    SkirmishLive&      live = skirmish_live();
    PortSkirmishSetup& s    = skirmish_state_mutable();
    live.context            = host ? &lan_host_context() : &lan_guest_context();
    s.page                  = 1;
    s.map.path              = "(2)Lobby.kxm";
    s.map.title             = "Lobby";
    const PortJson& match   = json_element(json_member(state, "matches"), 0);
    const PortJson& seats   = json_member(match, "seats");
    const size_t    shown   = static_cast<size_t>(json_int32_or(json_member(match, "mapPlayers"), 0));
    for (size_t i = 0; i < json_count(seats) && i < shown; ++i) {
        const PortJson&   seat  = json_element(seats, i);
        const std::string owner = json_string_or(json_member(seat, "owner"), "");
        const std::string who   = json_string_or(json_member(seat, "name"), "");
        PortSetupSlot     slot;
        slot.kind   = owner == "computer" ? kSetupSlotComputer
                      : owner == "open"   ? kSetupSlotOpen
                      : owner == "player" ? (host && who == me ? kSetupSlotYou : kSetupSlotPerson)
                                          : kSetupSlotClosed;
        slot.name   = slot.kind == kSetupSlotPerson ? who : std::string();
        slot.is_you = who == me;
        s.slots.push_back(slot);
    }
    live.types.assign(5, PortGameTypeEntry{});
    live.type_index       = 0;
    front_open_dropdown() = open != nullptr ? dropdown_key(open, open_index) : std::string();
    // The page lies below the shell's bar, as the multiplayer screen shows it: the bar's height as the shell
    // lays it out at this size.
    test_support::lay_out_twice(w, h, home_frame);
    const float bar = ui_element_box(ui_id("bar", 0)).box.h;
    // Passes as the program's frames make them: the element under the pointer is known from the pass
    // before, and its tooltip is asked for on the next.
    for (int pass = 0; pass < 3; ++pass) {
        ui_frame_input().pointerX = px;
        ui_frame_input().pointerY = py;
        ui_draw_begin(w, h);
        ui_frame_reset();
        ui_begin_frame(px, py, false);
        PortUiElement root    = ui_decl("root", 0);
        root.layout.width     = ui_grow();
        root.layout.height    = ui_grow();
        root.layout.direction = kUiTopToBottom;
        ui_open(root);
        PortUiElement above = ui_decl(nullptr, 0);
        above.layout.width  = ui_grow();
        above.layout.height = ui_fixed(bar);
        ui_open(above);
        ui_close();
        skirmish_setup_page();
        ui_draw_tooltip();
        ui_close();
        ui_end_layout();
        ui_input_clear();
    }
    read();
    front_open_dropdown().clear();
    front_tooltip_request() = {};
    skirmish_reset();
    ui_layout_reset();
}

// The box of an element of a copy's set-up page of the room's match (see lay_out_setup), with no pointer.
inline PortLayoutBox setup_box(int w, int h, bool host, const std::string& me, const PortJson& state,
                               const char* name, uint32_t index, const char* open = nullptr,
                               int32_t open_index = 0) {
    PortLayoutBox box;
    lay_out_setup(w, h, host, me, state, open, open_index, -1, -1, [&] {
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name << " " << index;
        box = data.box;
    });
    return box;
}

class LanLobbyShownTest : public test_support::LanShownTest {
protected:
    LanLobbyShownTest() : LanShownTest("1024x768x24") {}
    void TearDown() override {
        close_console();
        if (hosted_room_.pid > 0) {
            test_support::signal_marked(hosted_room_, SIGTERM);
        }
        if (guest_.pid > 0) {
            test_support::signal_child(guest_.pid, SIGKILL);
            ::waitpid(guest_.pid, nullptr, 0);
        }
        ShownProgramTest::TearDown();
        if (hosted_room_.pid > 0) {
            const uint64_t until = plat::tick_count_ms() + 15000;
            // An ended room counts as ended while a zombie: it is reaped (ours only when this process took
            // the orphan) after its group's SIGKILL, so that its id, and its group's, stay its own till then.
            while (test_support::is_running(hosted_room_) && plat::tick_count_ms() < until) {
                plat::sleep_ms(20);  // the poll's interval, not a wait for the room
            }
            test_support::signal_marked_group(hosted_room_, SIGKILL);
            test_support::signal_marked(hosted_room_, SIGKILL);
            if (test_support::signal_child(hosted_room_.pid, 0) == 0) {
                ::waitpid(hosted_room_.pid, nullptr, 0);
            }
        }
        // A copy the room started for the match from the test's folders goes too.
        const std::string mine = tmp_.path();
        for (const plat::DirEntry& entry : plat::list_directory("/proc")) {
            const pid_t pid = std::atoi(entry.name.c_str());
            // Marked before its command line is read: the kill reaches the process that line was read
            // from, never one that took its id over after it ended.
            const test_support::ProcessMark mark = test_support::mark_process(pid);
            if (pid > 0 && pid != ::getpid() &&
                test_support::read_text("/proc/" + entry.name + "/cmdline").find(mine) != std::string::npos &&
                test_support::signal_marked(mark, SIGKILL) == 0) {
                ::waitpid(pid, nullptr, WNOHANG);
            }
        }
        end_network();
    }

    // Runs the step with the guest's copy driven.
    template <typename Step>
    void as_guest(Step step) {
        use_copy(guest_);
        step();
        use_copy(guest_);
    }

    // The guest, Bo, on a second virtual screen in a data folder of its own, joined to the host's room.
    void start_guest() {
        ASSERT_TRUE(guest_display_.start("1024x768x24")) << "a second Xvfb";
        guest_.display = guest_display_.name();
        guest_.data    = tmp_ / "guest/";
        guest_.output  = tmp_ / "guest-output.txt";
        ASSERT_TRUE(plat::create_directories(guest_.data));
        as_guest([&] {
            keep_played_profile("Bo", R"({"vantrell": {"menus": 1, "profile": "Bo"}})");
            ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
            start_program({"--join", "127.0.0.1:" + std::to_string(port_), "--lan-name", "Bo"});
        });
    }

    // The opening both walks share: the host copy, console of its own room "Fen Night", with the map of
    // `seats` seats at `path` in a folder listed before the install's own, so that it is the host's first
    // map; the guest Bo joined; the host's N makes the room's match, which seats the guest, O into the maps'
    // folder and O on its first map give the match its map (Enter is the chat line's in a room's lobby); the
    // test's console says hello as "Watcher".
    void open_a_room_match_on(const std::string& path, const std::string& title, int seats) {
        std::ofstream(data_ + "lanroom.json") << R"({"name":"Fen Night","password":false})";
        std::string error;
        ASSERT_TRUE(fixture::write_maps_folder(data_, {{path, title, seats}}, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(start_hosting_program(0, true));
        ASSERT_NO_FATAL_FAILURE(wait_for_hosted_room(kShowLimitMs));
        ASSERT_NO_FATAL_FAILURE(start_guest());
        as_guest([&] {
            ASSERT_TRUE(wait_until(
                [&] { return front_log().find("lan: open, the room\n") != std::string::npos; }, kShowLimitMs))
                << said();
        });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(press("n", kSetUpOpened)) << logs();
        ASSERT_TRUE(taken("o")) << logs();
        ASSERT_TRUE(taken("o")) << logs();
        ASSERT_NO_FATAL_FAILURE(hello_as_console("Watcher"));
    }
    static constexpr const char* kSetUpOpened = " maps and folders in ";  // the front log: the set-up opened

    // The key, once the copy took it: its front log counts one key more.
    bool taken(const char* name) { return press(name, "front: key "); }

    // The capture a second after the step, kept under the name (the planet behind the screen turns, so no
    // capture holds still); false when none came in time.
    bool settled(const char* what, const std::string& name) {
        int w = 0, h = 0;
        window_size(&w, &h);
        const uint64_t at = plat::tick_count_ms() + 1000;
        return wait_for_capture(
            what, test_support::test_output_path(name), 60,
            [&](const test_support::Picture& p) { return plat::tick_count_ms() >= at && p.w == w; },
            std::chrono::milliseconds(0), [this] { return said() + hosted_log(); });
    }

    // Reads the room's states as its console until one holds.
    bool room_holds(const std::function<bool(const PortJson&)>& holds) {
        return room_until(holds, kStepLimitMs);
    }
    std::string logs() {
        std::string text = said() + "\n--- room\n" + hosted_log();
        as_guest([&] { text += "\n--- guest\n" + said(); });
        return text;
    }

    // The pointer moved to the box's middle and left to rest there first: a press counts for the element
    // that a drawn frame put under the pointer.
    void rest_then_click(const PortLayoutBox& box) {
        const std::string at = std::to_string(static_cast<int>(box.x + box.w / 2)) + " " +
                               std::to_string(static_cast<int>(box.y + box.h / 2));
        xdotool("mousemove --window " + window_ + " " + at);
        plat::sleep_ms(300);  // the pointer's place is taken on a frame the program draws after the move
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " + at + " click 1");
    }
    // Item `item` of the set-up page's drop-down (name, index) chosen by two clicks where the page lays them
    // out over the room's state: the front log's answer, the clicks made again (at most twice more) when a
    // click came before the screen could take it.
    bool choose(bool host, const std::string& me, const char* name, uint32_t index, uint32_t item,
                const std::string& answer) {
        int w = 0, h = 0;
        window_size(&w, &h);
        const std::string   items  = std::string(name) + "_item";
        const PortLayoutBox button = setup_box(w, h, host, me, state_, name, index);
        const PortLayoutBox entry  = setup_box(w, h, host, me, state_, items.c_str(),
                                               static_cast<uint32_t>(item + kDropdownItemStride * index), name,
                                               static_cast<int32_t>(index));
        const size_t        before = count_of(front_log(), answer);
        for (int i = 0; i < 3 && !ended(); ++i) {
            rest_then_click(button);
            plat::sleep_ms(300);  // the list opens on a frame the program draws after the click
            rest_then_click(entry);
            if (wait_until([&] { return count_of(front_log(), answer) > before; }, 10000)) {
                return true;
            }
        }
        return false;
    }

    ShownCopy                    guest_;
    test_support::VirtualDisplay guest_display_;
};

}  // namespace
