// The room's messages: one JSON object whose first member "t" names its type, carried as link frame type 32
// between the room and game copies and as one WebSocket text between the room and browser pages.
//
// The catalogue below is the one table of every type in both directions, with who sends it and whom the room
// takes it from; the hello's members with the room's defaults; and the writer every message of the room is
// made with, compact, "t" first and the other members in the order they are added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "port/base/port_json.h"

// The link frame types of a room message, of a map file the room sends and of a match feed block.
inline constexpr uint8_t kRoomMessageFrame = 32;
inline constexpr uint8_t kRoomMapFrame     = 33;
inline constexpr uint8_t kRoomFeedFrame    = 34;

enum class RoomMessageWay : uint8_t { to_room, from_room };

// Whom the room takes a device's message from.
enum class RoomMessageFrom : uint8_t {
    any_device,         // every device, admitted or not ("hello", "pong")
    admitted,           // any admitted device
    not_seat_copy,      // any admitted device but the copy of a seat process
    console,            // the console alone
    page,               // a page alone
    page_or_seat_copy,  // a page and the copy of its seat process ("rtc")
    seat_copy,          // the copy of a seat process alone ("streaming")
    none,               // a message of the room's: no device sends it
};

// What the room knows of a device when it decides whether to take a message from it.
struct RoomMessageSender {
    bool admitted  = false;
    bool console   = false;
    bool page      = false;
    bool seat_copy = false;  // a hidden seat copy or a tab game the room runs for a page
};

struct RoomMessageType {
    const char*     type;
    RoomMessageWay  way;
    RoomMessageFrom from;
    const char*     members;  // the members and their JSON kinds, as a reader of the table sees them
    const char*     senders;  // who sends it
};

// The entry of a type going that way, or null for a type the catalogue does not hold (ignored).
const RoomMessageType* room_message_type(std::string_view type, RoomMessageWay way);
// Every entry of the catalogue, in its order, and their count.
const RoomMessageType* room_message_types();
size_t                 room_message_type_count();

// The type of a message as the room reads it: "t" when it is a text, "" otherwise (a number is no type).
std::string room_message_type_of(const PortJson& message);

// Whether the room takes a message of that type from that sender; false for a type it does not know.
bool room_takes_message(std::string_view type, const RoomMessageSender& sender);

// The hello as the room reads it: every member optional, a member of the wrong kind taking the default.
struct RoomHello {
    std::string name = "Player";
    std::string machine, os, arch;
    std::string kind;   // "browser" from a page, "windows" from a copy
    std::string route;  // "stream" from a page, "install" from a copy
    std::string version;
    int32_t     sim = 0;
    std::string fp, mod, rules, browser, password, key, copy, stream, tab, back;
};
RoomHello read_room_hello(const PortJson& message, bool from_page);

// A game copy's hello, with its members in their fixed order: "t", "name", "machine", "os", "arch", "kind",
// "route", "version", "sim", "fp", "mod", "password", "key" and at most one of "copy", "stream" and "tab"
// (the first of them that is not empty).
std::string write_copy_hello(const RoomHello& hello);

// The writer of one message: {"t":<type>, then each member in the order added}.
class RoomMessageWriter {
public:
    explicit RoomMessageWriter(std::string_view type);
    RoomMessageWriter& text(std::string_view name, std::string_view value);
    RoomMessageWriter& number(std::string_view name, int64_t value);
    RoomMessageWriter& flag(std::string_view name, bool value);
    // A member whose value is JSON text already written (an object, an array).
    RoomMessageWriter& raw(std::string_view name, std::string_view json);
    // The finished text; the writer may not be added to after this.
    std::string finish();

private:
    void        name(std::string_view member);
    std::string out_;
};

// A message with no member but its type ({"t":"ping"}).
std::string room_bare_message(std::string_view type);
