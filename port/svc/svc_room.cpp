#include "port/svc/svc_room.h"

#include "engine/svc/svc_missing.h"
#include "port/base/port_json.h"
#include "port/base/port_lan_logs.h"

void take_feed_block(uint32_t device, const std::vector<uint8_t>& block) {
    (void)device;
    (void)block;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's match feeds");
}

void room_tick_match(uint32_t match) {
    (void)match;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the launch steps of the room's tick");
}

void room_start_hidden_seat(uint32_t device, uint32_t match) {
    (void)device;
    (void)match;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's hidden seat copies");
}

void room_open_tab_game(uint32_t device, uint32_t match) {
    (void)device;
    (void)match;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's tab games");
}

void room_start_host_copy(uint32_t match) {
    (void)match;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "a room match's host copy");
}

void room_console_command_not_built(std::string_view type) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the console's launch and settings commands");
    log_printf(kRoomLog, "the console sent %s; it is not built yet",
               json_quote(type).c_str());  // NOT_BUILT(25)
}

bool page_server_can_play() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the page server's game for browsers");
    return false;
}
