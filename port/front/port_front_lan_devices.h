// The host console's Devices tab: every device of the room in a table with state chips and their counts, a
// route choice, a sort order and a search, a window of rows that keeps the selected one in view, and a
// summary line; beside it the selected device's card. The same card opens as a modal box over any tab of the
// console, and from it (or the R key) the host removes a device from the room. Also the latency history
// of a device and the sparkline element that draws it, which other parts of the console show too.
//
// Everything is built every frame from the seat's copy of the room state; the only thing sent is the remove
// message. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/front/port_draw_list.h"

// The search keeps this many bytes, on whole UTF-8 characters.
inline constexpr size_t kLanDeviceSearchMost = 40;
// Two clicks on one row closer together than this open its card.
inline constexpr uint64_t kLanDoubleClickMs = 450;

// The room's device states in the order the table ranks them.
struct LanDeviceState {
    const char* key;
    const char* label;
    uint32_t    rgb;
};
const std::array<LanDeviceState, 6>& lan_device_states();

// The tab's own state: it lives as long as the program, across rooms and console visits.
struct LanDevicesView {
    int32_t              stateFilter = -1;  // -1 every state, else a rank of lan_device_states
    int32_t              routeFilter = 0;   // 0 both, 1 in a browser, 2 installed
    int32_t              sortOrder   = 0;   // 0 by state, 1 by name, 2 by latency, 3 by time in the room
    std::string          search;
    bool                 searchFocused  = false;
    int32_t              firstRow       = 0;
    int32_t              selectedDevice = 0;
    std::vector<int32_t> shownIds;
    int32_t              cardDevice      = 0;  // the device whose card is open as a modal box
    uint64_t             lastClickMs     = 0;
    int32_t              lastClickDevice = 0;
    // What the log was last told the table and each card (the pane's, the modal's) show: one line per
    // change, never one a frame.
    std::string                rowsLogged;
    std::array<std::string, 2> cardLatencyLogged;
};
LanDevicesView& lan_devices_view();
// lan_devices_view_reset: the state as at the program's start (tests).
void lan_devices_view_reset();

// --- the table
// lan_devices_table: the tab in this frame, the list box at (x, y) and the card's pane at paneX (kit units).
void lan_devices_table(float x, float y, float width, float height, float paneX, float paneWidth);
// lan_visible_devices: the devices the table shows, filtered, searched and sorted (pointers into the room
// state, good for this frame).
std::vector<const PortJson*> lan_visible_devices();
// lan_device_order: a goes before b in the chosen sort order.
bool       lan_device_order(const PortJson& a, const PortJson& b);
int32_t    lan_state_rank(const std::string& state);
PortColour lan_state_colour(const std::string& state);
void       lan_state_dot(const std::string& state);
// lan_table_cell: opens one cell of a row (the caller closes it): that width, or growing when 0.
void lan_table_cell(float width);
void lan_device_row(const PortJson& device, int32_t index);
// One line of the body's window: a group header (its state and the count of the whole group) before the
// row of that index in the shown list, or the row itself.
struct LanDevicesLine {
    bool        header;
    int32_t     index;
    std::string state;
    int32_t     count;
};
// lan_devices_window: the window moved by the wheel's steps and then to the selected row, kept inside the
// list; its lines in order.
std::vector<LanDevicesLine> lan_devices_window(const std::vector<const PortJson*>& shown, int32_t wheelSteps,
                                               int32_t rowsShown);
// lan_devices_rows_shown: how many rows a list box of that height shows.
int32_t lan_devices_rows_shown(float height);
// The body's text for an empty list, and the summary line under the table.
std::string lan_devices_empty_text();
std::string lan_devices_summary_text();
// lan_devices_keys: the tab's keys; true when one was taken.
bool lan_devices_keys();

// --- shared with the rest of the console
void                lan_open_device_card(int32_t device);
std::vector<float>& lan_latency_history(int32_t device);
// lan_sparkline: an element that draws the samples scaled to fullScale (width 0: growing), in that colour.
void lan_sparkline(const std::vector<float>& samples, float fullScale, float width, float height,
                   uint32_t rgb);

// --- the device card
enum LanCardActionKind : int32_t {
    kLanCardWatch   = 0,
    kLanCardUpdate  = 1,
    kLanCardMove    = 2,
    kLanCardMessage = 3,
    kLanCardRemove  = 4,
};
struct LanCardAction {
    LanCardActionKind kind;
    std::string       label;
    int32_t           hotkey;
    std::string       reason;  // empty: enabled
};
struct LanCardFact {
    std::string label;
    std::string value;
};
struct LanTonightEntry {
    std::string when;
    std::string text;
    bool        bad;
};
inline constexpr size_t kLanTonightShown = 8;

// The card's parts as it shows them: its device line, its facts, its actions and tonight's entries.
std::string                  lan_card_device_line(const PortJson& device);
std::vector<LanCardFact>     lan_card_facts(const PortJson& device);
std::vector<LanCardAction>   lan_card_actions(const PortJson& device);
std::vector<LanTonightEntry> lan_card_tonight(const PortJson& device);
// lan_device_card: the card in the open element (the pane) or as the modal box "lndev".
void lan_device_card(const PortJson& device, bool inPane);
void lan_card_field(const std::string& label, const std::string& value, const PortColour& colour);
// lan_device_card_keys: the keys while the card is open as a modal box; always taken.
bool lan_device_card_keys(const PortJson& device);
// lan_remove_device: the room asked to remove the device, and the host told so with that detail.
void lan_remove_device(const PortJson& device, const std::string& detail);
