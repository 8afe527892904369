// A test switch of the room's version text, linked only into the program the tests start
// (vantrell-switched), never into the shipped one: VANTRELL_TEST_ROOM_VERSION=TEXT makes a room started with
// --room announce and admit that version, so that a test shows a copy a real room it cannot join. Handed
// in before main, read when the room starts.
#include <cstdlib>

#include "port/room/port_room_admission.h"

namespace {

[[maybe_unused]] const bool room_version_set = [] {
    const char* text = std::getenv("VANTRELL_TEST_ROOM_VERSION");
    if (text == nullptr || *text == '\0') {
        return false;
    }
    set_room_version(text);
    return true;
}();

}  // namespace
