/*
 * Decides which messages the room accepts, reads a hello into a struct, and builds messages as
 * JSON text. One constant table drives the accepting: a message's type is taken from its "t" and
 * looked up among the entries going to the room, and the entry's sender rule is then checked
 * against what is known of the device. Writing goes through a writer that opens the object in its
 * constructor, appends members and closes it in finish. Apart from such a writer, nothing here
 * keeps state between calls.
 */
#include "port/room/port_room_messages.h"

#include <array>

namespace {

using Way  = RoomMessageWay;
using From = RoomMessageFrom;

// Every type in both directions. A device's message of a type not listed, or listed only as the room's, is
// ignored; so is everything but "hello" and "pong" from a device not admitted.
constexpr RoomMessageType kTypes[] = {
    // --- device to room
    {"hello", Way::to_room, From::any_device, "see the hello's members", "every device, first"},
    {"pong", Way::to_room, From::any_device, "none", "a game copy, at once for each ping"},
    {"leave", Way::to_room, From::admitted, "none", "a game copy before it disconnects"},
    {"status", Way::to_room, From::admitted,
     "frame (number), page (text), state (text); from a page also kind (text), route (text)",
     "a game copy with its frame, at most every 2000 ms; pages"},
    {"result", Way::to_room, From::admitted, "text (text)", "a copy whose match's game ended"},
    {"watch", Way::to_room, From::admitted, "match (number); from a page also big (bool)",
     "a copy that asks to watch; pages"},
    {"unwatch", Way::to_room, From::admitted, "none", "a watching copy"},
    {"rtc", Way::to_room, From::page_or_seat_copy, "type (text), sdp (text), want (bool)",
     "the hidden seat copy that streams to a page; the page"},
    {"streaming", Way::to_room, From::seat_copy,
     "encoder (text), w, h, fps, kbps, encMs (numbers), peer (text), score (bool)",
     "a hidden seat copy, at least 2 s apart"},
    {"note", Way::to_room, From::page, "text (text)", "pages"},
    {"chat", Way::to_room, From::not_seat_copy, "match (number), text (text)",
     "the multiplayer screens; pages"},
    {"race", Way::to_room, From::not_seat_copy, "race (text)", "the multiplayer screens; pages"},
    {"handicap", Way::to_room, From::not_seat_copy, "handicap (number)", "the multiplayer screens; pages"},
    {"ready", Way::to_room, From::not_seat_copy, "on (bool)", "the multiplayer screens; pages"},
    {"sit", Way::to_room, From::not_seat_copy, "match (number), slot (number)",
     "the multiplayer screens; pages"},
    {"stand", Way::to_room, From::not_seat_copy, "none", "the multiplayer screens; pages"},
    {"newmatch", Way::to_room, From::console, "play (bool) and the match settings", "the console's screens"},
    {"match", Way::to_room, From::console,
     "match (number), map, mapName (texts), players (number), type (text), key (number), speed (text), "
     "speedN "
     "(number), name, rules (texts), mutators (object), mode, modeName, modeSettings (texts), modeSeed "
     "(number)",
     "the console's screens"},
    {"mappic", Way::to_room, From::console, "match (number), map (text), png (Base64 text), starts (array)",
     "the console's screens"},
    {"slot", Way::to_room, From::console,
     "match, slot (numbers), owner (text), dev (number), race (text), handicap, team, colour (numbers)",
     "the console's screens"},
    {"start", Way::to_room, From::console, "match (number), force (bool)", "the console's screens"},
    {"end", Way::to_room, From::console, "match (number)", "the console's screens"},
    {"drop", Way::to_room, From::console, "match (number)", "the console's screens"},
    {"remove", Way::to_room, From::console, "dev (number)", "the console's screens"},
    {"password", Way::to_room, From::console, "none", "the console's screens"},
    {"settings", Way::to_room, From::console, "raw (text: the whole room settings as JSON text)",
     "the console's screens"},
    {"stop", Way::to_room, From::console, "when (text: \"after\", or absent)", "the console's screens"},
    {"run", Way::to_room, From::console, "none", "no screen of this program"},
    // --- room to device
    {"welcome", Way::from_room, From::none, "you (number); admin (true); files, back (texts)",
     "the room, to a device after its hello"},
    {"refused", Way::from_room, From::none, "why (text), fix (text)",
     "the room, to a device after its hello"},
    {"tabrefused", Way::from_room, From::none, "why (text), fix (text)",
     "the room, to a page whose tab game was refused"},
    {"room", Way::from_room, From::none, "the room's state, public or full",
     "the room, to every device not gone or refused"},
    {"ping", Way::from_room, From::none, "none", "the room, every 2000 ms"},
    {"made", Way::from_room, From::none, "match (number)", "the room, to the console after newmatch"},
    {"error", Way::from_room, From::none, "text (text)", "the room, to a device whose request failed"},
    {"removed", Way::from_room, From::none, "none", "the room, to a device the console removes"},
    {"closed", Way::from_room, From::none, "none", "the room, to every device when it stops"},
    {"launch", Way::from_room, From::none, "the match to play and its seats",
     "the room, to the playing copies"},
    {"follow", Way::from_room, From::none, "match (number)", "the room, to a seat process's watching copy"},
    {"end", Way::from_room, From::none, "match (number), why (text)", "the room, to the copies of a match"},
    {"rtc", Way::from_room, From::none, "type (text), sdp (text), want (true)",
     "the room, to the other side of a page and its seat copy"},
    {"tab", Way::from_room, From::none, "token (text), port (number)",
     "the room, to a page whose route is tab"},
};

}  // namespace

// The table has no closing entry, so a caller must stop at room_message_type_count().
const RoomMessageType* room_message_types() {
    return kTypes;
}

size_t room_message_type_count() {
    return std::size(kTypes);
}

// Compares the whole text, case included. The way has to match too, because "end" and "rtc" are
// each listed once per direction: "end" to the room is the console's request, while from the room
// it tells the copies of a match. The pointer returned is into the constant table, so nobody frees
// it.
const RoomMessageType* room_message_type(std::string_view type, RoomMessageWay way) {
    for (const RoomMessageType& entry : kTypes) {
        if (entry.way == way && type == entry.type) {
            return &entry;
        }
    }
    return nullptr;
}

// No entry has an empty type, so room_takes_message refuses what comes back as "". A message
// {"t":5} is such a case.
std::string room_message_type_of(const PortJson& message) {
    const PortJson& t = json_member(message, "t");
    return t.kind == kJsonString ? t.text : std::string();
}

// The tests go from the type to admission to the sender's role, and the first that fails refuses.
// An admitted page that is not the console gets true for "note" and false for "start"; before
// admission it gets false for both, but still true for "hello".
bool room_takes_message(std::string_view type, const RoomMessageSender& sender) {
    const RoomMessageType* entry = room_message_type(type, RoomMessageWay::to_room);
    if (entry == nullptr) {
        return false;
    }
    // Has to come before the admission test: a device says hello while it is not yet admitted, so
    // testing admission first would leave it no way in.
    if (entry->from == From::any_device) {
        return true;
    }
    if (!sender.admitted) {
        return false;
    }
    switch (entry->from) {
        case From::admitted:
            return true;
        case From::not_seat_copy:
            return !sender.seat_copy;
        case From::console:
            return sender.console;
        case From::page:
            return sender.page;
        case From::page_or_seat_copy:
            return sender.page || sender.seat_copy;
        case From::seat_copy:
            return sender.seat_copy;
        // Catches From::none, which no entry towards the room uses; a rule added to the enum
        // without a case here is refused rather than let through.
        default:
            return false;
    }
}

RoomHello read_room_hello(const PortJson& message, bool from_page) {
    RoomHello  hello;
    // Hands the field's present value in as the fallback, so a member that is absent or not a text
    // leaves the field as it was. That is why kind and route must be set before the reads: a
    // page's hello without "route" keeps "stream", and one without "name" keeps "Player".
    const auto text = [&](const char* member, std::string& out) {
        out = json_string_or(json_member(message, member), out);
    };
    hello.kind  = from_page ? "browser" : "windows";
    hello.route = from_page ? "stream" : "install";
    text("name", hello.name);
    text("machine", hello.machine);
    text("os", hello.os);
    text("arch", hello.arch);
    text("kind", hello.kind);
    text("route", hello.route);
    text("version", hello.version);
    hello.sim = json_int32_or(json_member(message, "sim"), 0);
    text("fp", hello.fp);
    text("mod", hello.mod);
    text("rules", hello.rules);
    text("browser", hello.browser);
    text("password", hello.password);
    text("key", hello.key);
    text("copy", hello.copy);
    text("stream", hello.stream);
    text("tab", hello.tab);
    text("back", hello.back);
    return hello;
}

// The members up to "key" are written even when empty, so a caller must fill kind and route
// itself; their defaults are set only in read_room_hello. The rules, browser and back fields are
// read there but not written here.
std::string write_copy_hello(const RoomHello& hello) {
    RoomMessageWriter w("hello");
    w.text("name", hello.name)
        .text("machine", hello.machine)
        .text("os", hello.os)
        .text("arch", hello.arch)
        .text("kind", hello.kind)
        .text("route", hello.route)
        .text("version", hello.version)
        .number("sim", hello.sim)
        .text("fp", hello.fp)
        .text("mod", hello.mod)
        .text("password", hello.password)
        .text("key", hello.key);
    // With both stream and tab set, only stream is written; with none of the three set, the hello
    // ends at "key".
    if (!hello.copy.empty()) {
        w.text("copy", hello.copy);
    } else if (!hello.stream.empty()) {
        w.text("stream", hello.stream);
    } else if (!hello.tab.empty()) {
        w.text("tab", hello.tab);
    }
    return w.finish();
}

// Leaves the object open for finish to close. With "t" already in place, every later member can
// start with a comma and needs no test for being the first.
RoomMessageWriter::RoomMessageWriter(std::string_view type) {
    out_ = "{\"t\":" + json_quote(type);
}

void RoomMessageWriter::name(std::string_view member) {
    out_ += ',';
    out_ += json_quote(member);
    out_ += ':';
}

RoomMessageWriter& RoomMessageWriter::text(std::string_view member, std::string_view value) {
    name(member);
    out_ += json_quote(value);
    return *this;
}

RoomMessageWriter& RoomMessageWriter::number(std::string_view member, int64_t value) {
    name(member);
    out_ += std::to_string(value);
    return *this;
}

RoomMessageWriter& RoomMessageWriter::flag(std::string_view member, bool value) {
    name(member);
    out_ += value ? "true" : "false";
    return *this;
}

// The value goes in as it stands, with no quoting or check, so a text that is not whole JSON
// spoils the entire message. Plain texts belong in text(), which quotes them.
RoomMessageWriter& RoomMessageWriter::raw(std::string_view member, std::string_view json) {
    name(member);
    out_ += json;
    return *this;
}

// The explicit move is needed because a plain return of a member copies it. A writer for "made"
// given number("match", 3) ends as {"t":"made","match":3}.
std::string RoomMessageWriter::finish() {
    out_ += '}';
    return std::move(out_);
}

std::string room_bare_message(std::string_view type) {
    return RoomMessageWriter(type).finish();
}
