/*
 * Answers a constant false, with its report made once however often the room asks.
 */
#include "port/svc/svc_room.h"

#include "engine/svc/svc_missing.h"
#include "port/base/port_json.h"
#include "port/base/port_lan_logs.h"

bool page_server_can_play() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(25), "the page server's game for browsers");
    return false;
}
