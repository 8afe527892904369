// The texts and small pictures every multiplayer view shows about the room's devices and matches: which
// devices are listed, a device's status and detail lines, a match's game time and clock, a duration for
// people, the device icons, the route chip, the latency text and the sparkline. Everything here only reads
// the seat's copy of the room state (lan_room_state) and the values it is given; nothing sends or changes
// anything. A member the room left out, or sent as another kind, reads as empty, 0 or false.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_ui_kit.h"

// The devices the screens list: the room's "devices" in order, less an admin that only sits in the room
// ("joined"). The pointers are into the room state and hold until it next changes.
std::vector<const PortJson*> lan_room_people();
// The device's status line and detail line (the detail cleared first; it may stay empty).
void lan_device_status_text(const PortJson& device, std::string& main, std::string& detail);
// The match's elapsed game time in seconds: its frame times the frame length of its speed.
double lan_match_seconds(const PortJson& match);
// "m:ss" of the whole seconds; 0 or less reads 0:00, and minutes never fold into hours.
std::string lan_format_clock(double seconds);
// A duration as people say it: "a minute", "N min", "H h MM min".
std::string lan_duration_text(int64_t seconds);

// Icon numbers: 0 a desktop screen, 1 a laptop, 2 a phone, 3 a tablet, 4 a chip, 5 a browser, 6 the room's
// own machine (the admin, whatever its kind).
int32_t lan_device_icon_kind(const PortJson& device);
// A square element of that side painted with the device's icon.
void lan_device_icon(const PortJson& device, float size);
// The icon's painter: the paint's value is the icon number, its style's border the stroke colour.
void lan_paint_device_icon(float x, float y, float w, float h, const PortUiPaint& paint);

// lan_device_kind_label: the platform the device runs, or "This machine" for the room's console.
std::string lan_device_kind_label(const PortJson& device);
// "Installed", "Streamed" or "Browser", translated.
std::string lan_route_label(const PortJson& device);
// The route colour: the browser routes' blue, every other route green.
PortColour lan_route_colour(const PortJson& device);
// The route chip, small or normal size.
void lan_route_chip(const PortJson& device, bool small);

// The latency text and its colour, and the element that shows them at a text size.
struct LanLatencyLook {
    std::string text;
    PortColour  colour;
};
LanLatencyLook lan_latency_look(const PortJson& device);
void           lan_latency_text(const PortJson& device, float size);

// The sparkline's painter: the paint's style border is the line colour, its value the full-scale figure and
// its flags the index of the sample list in the frame's samples (lan_frame_samples).
void lan_paint_sparkline(float x, float y, float w, float h, const PortUiPaint& paint);
