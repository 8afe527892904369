// The host console's rack: every device of the room in one table, grouped by the match it takes part in,
// then those in the room but in no match, then those the room refused. Rebuilt every frame from the seat's
// copy of the room state; nothing is sent from it, and a click on a row opens that device's card.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_json.h"

// One group of the rack as it shows: its title and note, and its devices in the console's list order.
struct LanRackGroup {
    std::string                  title;
    std::string                  note;
    std::vector<const PortJson*> devices;
};
// lan_rack_groups: the groups in display order, leaving out those without a device: one per match of the
// room state that has a device in it that is not only "joined", then "In the room", then "Couldn’t join".
std::vector<LanRackGroup> lan_rack_groups();
// lan_rack_match_line: a match group's note: its map (or "choosing a map") and its state.
std::string lan_rack_match_line(const PortJson& match);

// lan_rack_view: the rack "lnrackwrap" in that rectangle; rows that do not fit are cut off.
void lan_rack_view(float x, float y, float width, float height);
// lan_rack_group: a group's head and its rows, numbered on from the counter.
void lan_rack_group(const std::string& title, const std::string& note,
                    const std::vector<const PortJson*>& devices, int32_t& rowCounter);
// lan_rack_row: the device's row "lnrack" of that number.
void lan_rack_row(const PortJson& device, int32_t row);
// lan_rack_cell: opens one cell of a row, that wide or growing when 0; the caller closes it.
void lan_rack_cell(float width);
