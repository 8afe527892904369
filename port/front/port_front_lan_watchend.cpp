/*
 * Draws the Watch and End buttons of a match card and carries out what they ask for. Watch goes
 * straight to lan_watch_match, and one refusal text decides both whether the button is enabled and
 * what its tooltip says. End takes two steps: it puts a question whose tag carries the match
 * number, and when that tag comes back with the answer, the number is read out of it and the match
 * is looked up afresh before the room is told. Nothing is kept here between the two steps, so the
 * tag is their only link.
 */
#include "port/front/port_front_lan_watchend.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

constexpr const char* kEndTag = "end:";

int32_t match_number(const PortJson& match) {
    return json_int32_or(json_member(match, "id"), 0);
}

// The number of a tag "end:N" written by lan_ask_end_match; false for any other text.
bool tag_number(const std::string& tag, int32_t& number) {
    // 4 is the length of kEndTag. A bare "end:" is refused here, because strtol would read its
    // empty rest as 0 without reporting an error.
    if (tag.rfind(kEndTag, 0) != 0 || tag.size() == 4) {
        return false;
    }
    const char* digits = tag.c_str() + 4;
    char*       end    = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an older error
    // left there would refuse a good tag.
    errno              = 0;
    const long value   = std::strtol(digits, &end, 10);
    // The whole rest must be digits: "end:12" gives 12, while "end:12x" stops at the x and is
    // refused. The range test matters where long is wider than 32 bits.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    number = static_cast<int32_t>(value);
    return true;
}

}  // namespace

std::string lan_match_watch_tooltip(const PortJson& match) {
    const std::string refusal = lan_watch_refusal(match);
    if (!refusal.empty()) {
        return refusal;
    }
    return translate_format("From this machine, {0} behind the players, with the replay player’s camera.",
                            {translate(lan_room_settings().delay.c_str())});
}

void lan_ask_end_match(const PortJson& match) {
    lan_ask(
        kEndTag + std::to_string(match_number(match)),
        translate_format("End {0}?", {json_string_or(json_member(match, "name"), "")}),
        translate("The players go back to the room; each keeps the replay as it stands, and nobody wins."),
        {{'E', translate("End the Match"), ""}, {'C', translate("Cancel"), translate("It plays on.")}});
}

void lan_answer_end_match(const std::string& tag) {
    int32_t number = 0;
    if (!tag_number(tag, number)) {
        return;
    }
    // The room ignores an end for a match that is over or gone; the console sends none, so that what it
    // sent always matches what it showed.
    const PortJson* match = lan_find_match(number);
    if (match == nullptr || json_string_or(json_member(*match, "state"), "") == "ended") {
        return;
    }
    lan_room_send("{\"t\":\"end\",\"match\":" + std::to_string(number) + "}");
}

void lan_match_watch_end(const PortJson& match, uint32_t index) {
    const int32_t number = match_number(match);
    PortUiElement watch  = ui_decl("lnwatch", index);
    watch.layout.width   = {0, 0, kUiSizeFit};
    watch.layout.height  = ui_fixed(ui_font_size(34));
    const bool may       = lan_watch_refusal(match).empty();
    if (ui_pointer_over(watch.id)) {
        ui_request_tooltip(watch.id.id, translate("Watch this match"),
                           ui_frame_string(lan_match_watch_tooltip(match)));
    }
    if (ui_small_button(watch, translate("Watch"), 0, may) && may) {
        lan_watch_match(number);
    }
    PortUiElement end = ui_decl("lnend", index);
    end.layout.width  = {0, 0, kUiSizeFit};
    end.layout.height = ui_fixed(ui_font_size(34));
    if (ui_small_button(end, translate("End"), 0, true)) {
        lan_ask_end_match(match);
    }
}
