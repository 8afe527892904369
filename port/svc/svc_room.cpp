#include "port/svc/svc_room.h"

#include "engine/svc/svc_missing.h"
#include "port/base/port_json.h"
#include "port/base/port_lan_logs.h"

void take_feed_block(uint32_t device, const std::vector<uint8_t>& block) {
    (void)device;
    (void)block;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the room's match feeds");
}

void room_feed_watchers(uint32_t match) {
    (void)match;
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the watchers' feed of the room's matches");
}

bool page_server_can_play() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the page server's game for browsers");
    return false;
}
