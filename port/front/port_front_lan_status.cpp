/*
 * Turns single device and match objects of the room's JSON into display text, colours and draw
 * calls, keeping no state between calls. A device's status is picked by its "state" first and by
 * its route only when no state has claimed it; its match is looked up by number and may be absent.
 * Labels, colours and icon numbers come from plain functions, and the functions that open UI
 * elements call those, so a value has one source. The two painters are callbacks, so what they
 * draw from reaches them in the paint record: value, flags and border colour.
 */
#include "port/front/port_front_lan_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/game/game_loop.h"
#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"

namespace {

// The joiner between the parts of a detail line: a blank, a middle dot and a blank.

constexpr uint32_t kIconStroke   = 0xCCE7FF;
constexpr uint32_t kDimText      = 0x8DBFEA;
constexpr uint32_t kBrowserRoute = 0x66D5FE;
// Green marks both a route outside the browser and a latency under 25 ms; amber and red serve
// latency alone.
constexpr uint32_t kGreen        = 0x7BD88F;
constexpr uint32_t kAmber        = 0xFFD36B;
constexpr uint32_t kRed          = 0xFF8A65;
constexpr uint32_t kSparkFace    = 0x3980BC;

// Null when the room has no match of that number, so callers must test the result before reading a
// name from it.
const PortJson* match_of(const PortJson& device) {
    return lan_find_match(lan_int32_of(device, "match"));
}

// An unknown or empty route counts as not a browser, the same default as "Installed" in
// lan_route_label.
bool browser_route(const PortJson& device) {
    const std::string route = lan_text_of(device, "route");
    return route == "stream" || route == "tab";
}

// "Against {0} · " with the opponents folded pairwise, or nothing when nobody plays against the device.
std::string opponents_part(const PortJson& device, const PortJson& match) {
    const int32_t   self  = lan_int32_of(device, "id");
    const PortJson& seats = json_member(match, "seats");
    std::string     folded;
    bool            any = false;
    // The kind test stops the walk at once when "seats" is not an array, and the part then comes
    // out empty.
    for (size_t i = 0; i < json_count(seats) && seats.kind == kJsonArray; ++i) {
        const PortJson&   seat  = json_element(seats, i);
        const std::string owner = lan_text_of(seat, "owner");
        // Only seats held by a player or the computer are opponents, and the device's own seat is
        // left out by its id.
        if ((owner != "player" && owner != "computer") || lan_int32_of(seat, "dev") == self) {
            continue;
        }
        const std::string name = owner == "computer" ? translate("a computer") : lan_text_of(seat, "name");
        // Each further name wraps the text so far: Ann, Ben and Cy give "Ann", then "Ann and Ben",
        // then "Ann and Ben and Cy".
        folded                 = any ? translate_format("{0} and {1}", {folded, name}) : name;
        any                    = true;
    }
    // The flag decides, not whether the text is empty, so a lone opponent with an empty name still
    // yields the "Against" part.
    return any ? translate_format("Against {0}", {folded}) + kLanJoiner : std::string();
}

}  // namespace

std::vector<const PortJson*> lan_room_people() {
    std::vector<const PortJson*> people;
    const PortJson&              devices = json_member(lan_room_state(), "devices");
    if (devices.kind != kJsonArray) {
        return people;
    }
    // The loop variable has to stay a reference: its address is returned, and the address of a
    // copy would dangle after the step.
    for (const PortJson& device : devices.elements) {
        // An admin in another state, such as "lobby" or "playing", stays in the list.
        if (lan_flag_of(device, "admin") && lan_text_of(device, "state") == "joined") {
            continue;
        }
        people.push_back(&device);
    }
    return people;
}

// Each branch sets the main line and returns, so the order of the tests is the priority. The route
// is looked at after the states: a browser device that is watching a match reads as watching, not
// as being on the host's page.
void lan_device_status_text(const PortJson& device, std::string& main, std::string& detail) {
    detail.clear();
    const std::string state = lan_text_of(device, "state");
    const PortJson*   match = match_of(device);
    // A playing device whose match is not found fits none of the state tests below and ends with
    // the route or "In the room" texts.
    if (state == "playing" && match != nullptr) {
        main   = translate_format("Playing {0}", {lan_text_of(*match, "name")});
        // No joiner is written after the opponents because their part brings its own; without
        // opponents the line starts at the map name, as in "Map · 12:05".
        detail = opponents_part(device, *match) + lan_text_of(*match, "mapName") + kLanJoiner +
                 lan_format_clock(lan_match_seconds(*match));
        return;
    }
    if (state == "watching") {
        main = translate_format("Watching {0}", {match != nullptr ? lan_text_of(*match, "name")
                                                                  : std::string(translate("a match"))});
        return;
    }
    if (state == "lobby") {
        main = match != nullptr ? translate_format("In the lobby, {0}", {lan_text_of(*match, "name")})
                                : std::string(translate("In the lobby"));
        // The joiner is added only behind a map name, so the detail never starts with one.
        if (match != nullptr && !lan_text_of(*match, "mapName").empty()) {
            detail = lan_text_of(*match, "mapName") + kLanJoiner;
        }
        // The admin test comes first, so the host reads as "the host" whether or not its ready
        // flag is set.
        detail += lan_flag_of(device, "admin")   ? translate("the host")
                  : lan_flag_of(device, "ready") ? translate("ready")
                                                 : translate("not ready");
        return;
    }
    if (state == "installing") {
        main = translate("Getting the game from the host");
        return;
    }
    if (state == "refused") {
        main   = translate("Couldn\u2019t join");
        // The reason is shown as the room sent it, without translation, and stays empty when none
        // was given.
        detail = lan_text_of(device, "why");
        return;
    }
    if (browser_route(device)) {
        main                 = translate("On the host\u2019s page");
        const PortJson& page = json_member(device, "page");
        detail =
            translate_format("Looking at {0}",
                             {page.kind == kJsonString ? page.text : std::string(translate("the room"))}) +
            kLanJoiner + translate("not in a match");
        return;
    }
    main   = translate("In the room");
    detail = translate("Not in a match");
}

double lan_match_seconds(const PortJson& match) {
    // The speed truncated and taken as unsigned: negative values, values past the table and a missing speed
    // all read as the fastest.
    const PortJson& speed = json_member(match, "speedN");
    size_t          index = kGameSpeeds - 1;
    // The range is tested on the number itself, because casting a negative or too large
    // floating-point value to size_t is undefined. NaN fails the test as well and keeps the last
    // index.
    if (speed.kind == kJsonNumber && speed.number >= 0 && speed.number < kGameSpeeds) {
        index = static_cast<size_t>(speed.number);
    }
    // The table holds milliseconds per frame, hence the division: 1500 frames of 40 ms would make
    // 60 seconds.
    return lan_number_of(match, "frame") * kClassicFrameTimeMs[index] / 1000.0;
}

std::string lan_format_clock(double seconds) {
    // Past a century of seconds the clock stops growing rather than overflow.
    const int64_t whole = seconds > 0 ? static_cast<int64_t>(std::min(seconds, 3.0e9)) : 0;
    char          text[32];
    // Seconds are cut, not rounded: 125.9 gives 2:05, and 3725 gives 62:05. At the cap the text is
    // 50000000:00, well within the buffer.
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return text;
}

// Below 90 seconds, zero and negatives included, the text is "a minute". Up to an hour minutes
// round to the nearest: 149 gives 2 and 150 gives 3. From an hour on they are cut and padded to
// two digits, so 3900 gives "1 h 05 min" and 7199 gives "1 h 59 min".
std::string lan_duration_text(int64_t seconds) {
    if (seconds < 90) {
        return translate("a minute");
    }
    if (seconds < 3600) {
        return translate_format("{0} min", {std::to_string((seconds + 30) / 60)});
    }
    const int64_t hours = seconds / 3600;
    char          minutes[24];
    std::snprintf(minutes, sizeof minutes, "%02lld", static_cast<long long>(seconds / 60 - hours * 60));
    return translate_format("{0} h {1} min", {std::to_string(hours), minutes});
}

// Linux and Mac share the laptop; "windows" and any kind not named here get the desktop screen. A
// new number also needs a case in lan_paint_device_icon.
int32_t lan_device_icon_kind(const PortJson& device) {
    if (lan_flag_of(device, "admin")) {
        return 6;
    }
    const std::string kind = lan_text_of(device, "kind");
    if (kind == "linux" || kind == "mac") {
        return 1;
    }
    if (kind == "phone") {
        return 2;
    }
    if (kind == "tablet") {
        return 3;
    }
    if (kind == "arm") {
        return 4;
    }
    if (kind == "browser") {
        return 5;
    }
    return 0;
}

void lan_device_icon(const PortJson& device, float size) {
    PortUiStyle style;
    style.border       = rgb_colour(kIconStroke, 1);
    PortUiElement icon = ui_decl(nullptr, 0);
    icon.layout.width  = ui_fixed(ui_font_size(size));
    icon.layout.height = ui_fixed(ui_font_size(size));
    // The icon number travels as a float and is cast back by the painter; whole numbers this small
    // survive that exactly.
    icon.customData =
        ui_custom_paint(&lan_paint_device_icon, style, static_cast<float>(lan_device_icon_kind(device)), 0);
    ui_open(icon);
    ui_close();
}

// Shapes are given on a grid of 24 units across the element's width, and u is the size of one
// unit. At a width of 48, u is 2, so outline(5, 5, 14, 10) draws a 28 by 20 frame 10 in from the
// corner. The height is ignored, which relies on the element being square.
void lan_paint_device_icon(float x, float y, float w, float, const PortUiPaint& paint) {
    const float      u       = w / 24;
    // The stroke scales with the icon but never drops below 1: a width of 12 would give 0.8 and is
    // raised.
    const float      stroke  = std::max(1.0f, 1.6f * u);
    const PortColour c       = paint.style.border;
    auto             outline = [&](float ox, float oy, float ow, float oh, float radius) {
        draw_frame_rect(x + ox * u, y + oy * u, ow * u, oh * u, c, radius * u, stroke);
    };
    auto line = [&](float x0, float y0, float x1, float y1) {
        draw_line(x + x0 * u, y + y0 * u, x + x1 * u, y + y1 * u, c, stroke);
    };
    switch (static_cast<int32_t>(paint.value)) {
        case 1:
            outline(5, 5, 14, 10, 1.2f);
            line(2.5f, 18.5f, 21.5f, 18.5f);
            line(21.5f, 18.5f, 20, 15);
            line(2.5f, 18.5f, 4, 15);
            break;
        case 2:
            outline(7, 2.5f, 10, 19, 2);
            line(11, 18.5f, 13, 18.5f);
            break;
        case 3:
            outline(4, 3, 16, 18, 2);
            line(11, 18, 13, 18);
            break;
        case 4:
            outline(4, 4, 16, 16, 1.5f);
            outline(9, 9, 6, 6, 0);
            // Two pins on each of the four sides, at 9 and 15, which line up with the edges of the
            // inner square.
            for (const float p : {9.0f, 15.0f}) {
                line(p, 4, p, 2);
                line(p, 22, p, 20);
                line(4, p, 2, p);
                line(22, p, 20, p);
            }
            break;
        case 5:
            outline(2.5f, 4, 19, 13, 1.2f);
            line(8, 21, 12, 17);
            line(12, 17, 16, 21);
            break;
        case 6:
            outline(6, 2.5f, 12, 19, 1.5f);
            line(9, 6.5f, 15, 6.5f);
            line(9, 9.5f, 15, 9.5f);
            // A radius of half the side turns this small square into a dot, centred at 12 across
            // the grid.
            draw_fill_rect(x + 11.3f * u, y + 16.8f * u, 1.4f * u, 1.4f * u, c, 0.7f * u);
            break;
        // Draws number 0 and also any number without a case of its own.
        default:
            outline(3, 4, 18, 12, 1.5f);
            line(9, 20, 15, 20);
            line(12, 16, 12, 20);
            break;
    }
}

std::string lan_device_kind_label(const PortJson& device) {
    const PortJson& admin = json_member(device, "admin");
    if (admin.kind == kJsonBool && admin.flag) {
        return translate("This machine");
    }
    const std::string kind = lan_text_of(device, "kind");
    if (kind == "windows") {
        return "Windows";
    }
    if (kind == "linux") {
        return "Linux";
    }
    if (kind == "arm") {
        return "Linux ARM";
    }
    if (kind == "mac") {
        return "Mac";
    }
    if (kind == "phone") {
        return translate("Phone");
    }
    if (kind == "tablet") {
        return translate("Tablet");
    }
    // Every kind not named above is labelled a browser, whereas lan_device_icon_kind gives an
    // unknown kind the desktop screen.
    return translate("Browser");
}

std::string lan_route_label(const PortJson& device) {
    const std::string route = lan_text_of(device, "route");
    return translate(route == "stream" ? "Streamed" : route == "tab" ? "Browser" : "Installed");
}

PortColour lan_route_colour(const PortJson& device) {
    return rgb_colour(browser_route(device) ? kBrowserRoute : kGreen, 1);
}

void lan_route_chip(const PortJson& device, bool small) {
    const PortColour c    = lan_route_colour(device);
    PortUiElement    chip = ui_decl(nullptr, 0);
    chip.layout.height    = ui_fixed(ui_font_size(small ? 20 : 24));
    chip.layout.padding   = ui_padding(small ? 7 : 9, small ? 7 : 9, 0, 0);
    chip.layout.alignY    = kUiAlignCentre;
    // The radius is half the chip's height in both sizes, 10 of 20 and 12 of 24, which makes the
    // ends round.
    const float radius    = ui_font_size(small ? 10 : 12);
    chip.cornerRadius     = {radius, radius, radius, radius};
    chip.backgroundColour = ui_colour({c.r, c.g, c.b, 0.12f});
    chip.border           = ui_border({c.r, c.g, c.b, 0.45f}, 1, 1, 1, 1);
    ui_open(chip);
    ui_text(ui_frame_string(lan_route_label(device)), 2, small ? 12 : 13, 0.02f, c, -1, 0, kUiWrapNever);
    ui_close();
}

// A refused device with no measured latency gets a dim dash. In any other state a missing latency
// counts as 0 and reads "<1 ms" in green.
LanLatencyLook lan_latency_look(const PortJson& device) {
    const PortJson& rtt = json_member(device, "rtt");
    if (lan_text_of(device, "state") == "refused" && (rtt.kind != kJsonNumber || rtt.number == 0)) {
        return {"\u2014", rgb_colour(kDimText, 1)};
    }
    const double r = rtt.kind == kJsonNumber ? rtt.number : 0;
    std::string  text;
    if (r < 1) {
        text = "<1 ms";
    } else {
        char buffer[48];
        // The cap bounds the length of the text, since "%.0f" writes out every digit of a huge
        // number.
        std::snprintf(buffer, sizeof buffer, "%.0f ms", std::min(r, 1e9));
        text = buffer;
    }
    // The colour goes by the unrounded value: 24.6 is written "25 ms" yet stays green, exactly 25
    // is amber and 60 is red.
    return {text, rgb_colour(r < 25 ? kGreen : r < 60 ? kAmber : kRed, 1)};
}

void lan_latency_text(const PortJson& device, float size) {
    const LanLatencyLook look = lan_latency_look(device);
    ui_text(ui_frame_string(look.text), 0, size, 0, look.colour, -1, 0, kUiWrapNever);
}

void lan_paint_sparkline(float x, float y, float w, float h, const PortUiPaint& paint) {
    const std::deque<std::vector<float>>& samples = lan_frame_samples();
    // Read as signed, so flags with the top bit set become negative and are turned away by the
    // next test.
    const int64_t                         index   = static_cast<int32_t>(paint.flags);
    if (index < 0 || static_cast<size_t>(index) >= samples.size()) {
        return;
    }
    draw_fill_rect(x, y, w, h, rgb_colour(kSparkFace, 0.08f), ui_font_size(2));
    const std::vector<float>& list = samples[static_cast<size_t>(index)];
    const float               full = paint.value;
    // A line needs two samples, and with one the step width below would divide by zero. Writing
    // the test as !(full > 0) catches a NaN scale too. The face is already drawn and stays.
    if (list.size() < 2 || !(full > 0)) {
        return;
    }
    const float n       = static_cast<float>(list.size() - 1);
    // Screen y grows downwards, so 0 lies on the bottom edge and the full figure on the top one.
    // With h 20 and full 40, a sample of 10 lies 5 above the bottom; samples beyond the scale
    // stick to an edge.
    auto        point_y = [&](float sample) { return y + h - std::clamp(sample / full, 0.0f, 1.0f) * h; };
    // In a small window the scaled width falls under a pixel, and a flat stretch of the line then covers no
    // pixel's centre at all: the line would show in dashes. A pixel at least, as the device icon's strokes.
    const float thickness = std::max(1.0f, ui_font_size(1.5f));
    // The samples spread over the whole width: five of them at w 100 are 25 apart, the first at
    // the left edge and the last at the right.
    for (size_t i = 1; i < list.size(); ++i) {
        draw_line(x + static_cast<float>(i - 1) * w / n, point_y(list[i - 1]),
                  x + static_cast<float>(i) * w / n, point_y(list[i]), paint.style.border, thickness);
    }
}
