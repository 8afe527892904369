#include "port/svc/svc_room.h"

#include "engine/svc/svc_missing.h"
#include "port/base/port_json.h"
#include "port/base/port_lan_logs.h"

void room_handle_message(uint32_t device, std::string_view type, const PortJson& message) {
    (void)message;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's device messages");
    // Quoted as JSON, so that a type holding a line break cannot forge a line of the log.
    log_printf(kRoomLog, "device %u sent %s; it is ignored: the device messages are not built yet", device,
               json_quote(type).c_str());  // NOT_BUILT(25)
}

void take_feed_block(uint32_t device, const std::vector<uint8_t>& block) {
    (void)device;
    (void)block;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's match feeds");
}

void room_feed_watchers(uint32_t match) {
    (void)match;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the watchers' feed of the room's matches");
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

std::string room_full_json(uint32_t device) {
    (void)device;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's state documents");
    return {};
}

void update_discovery_answer() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's discovery answer");
}
