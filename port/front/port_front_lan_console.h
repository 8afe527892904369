// The host console: the multiplayer screen's view for the copy that runs a room on this machine and is its
// admin. Its header (the room's name, status and address), the tab row with the server button, the stop
// question and the answers of the console's questions, its keys, and the frame that places each tab's
// sections: the Room tab's Floor, Rack or Wall (or the stopped state while the room does not serve), the
// Devices tab and the Settings form, with the join card and the machine load on the right.
//
// Everything shown comes from the seat's copy of the room state; everything changed goes to the room as a
// room message or to this copy's room server. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The three console flags of the screen (LanScreen::consoleFlags), all cleared on entering the view.
inline constexpr int32_t kConsolePasswordShown = 0;
inline constexpr int32_t kConsoleSynced        = 1;
inline constexpr int32_t kConsoleEditingName   = 2;

// The console's tabs.
inline constexpr int32_t kConsoleRoomTab       = 0;
inline constexpr int32_t kConsoleDevicesTab    = 1;
inline constexpr int32_t kConsoleTournamentTab = 2;
inline constexpr int32_t kConsoleSettingsTab   = 3;

// The chosen tab; it keeps its value for the whole run.
int32_t& console_tab();

// The device whose card is open (0 for none); cleared in the first frame the room no longer has it.
int32_t& lan_console_card_device();

// lan_console_start_server: Start Server's act: this copy's room server started, or one that runs taken
// back.
void lan_console_start_server();
// running: this copy's room server process is alive. live: running, and the seat was welcomed as the
// room's admin.
bool lan_console_running();
bool lan_console_live();

// lan_console_frame: the whole console inside the screen's main panel of that width and height.
void lan_console_frame(float width, float height);
// lan_console_header: the header, the tab row and the server button for that width.
void lan_console_header(float width);
// lan_console_status: the status line inside the open header.
void lan_console_status();
// The status line's text, the address line's (shown only when live) and a tab's label, from the room state.
std::string lan_console_status_text();
std::string lan_console_address_text();
std::string lan_console_tab_label(int32_t index);
// lan_ask_stop_server: "Stop the Server?", with the after-the-last-match choice while a match is live.
void lan_ask_stop_server();
// lan_console_answers: acts on the answer of a closed question of the console.
void lan_console_answers();
// lan_console_keys: this frame's keys for the console view; true (the screen's key handling ends).
bool lan_console_keys();
