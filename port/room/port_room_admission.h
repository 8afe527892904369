// The room's devices and how one gets in: the record of every connected device, the one dispatcher of the
// messages they send, and the hello that decides what a device is (the host's console, a match's host copy,
// or a player's copy or page) and whether the room takes it, with the texts a refused device is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "port/base/port_json.h"

// What a game copy must be to play in this room: the program's version text and its simulation revision.
inline constexpr int32_t kRoomSimRevision = 24;
// The version text the room announces and admits: the program's own unless a build of the program set
// another before the room started (the program the tests start does, for a room no copy of theirs can join).
const std::string& room_version();
void               set_room_version(std::string text);
// The longest player name, in bytes.
inline constexpr size_t kRoomNameBytes = 24;

// One connected device: a game copy, the console, a host or seat copy, a tab game, or a browser page.
struct PortRoomDevice {
    uint32_t    id         = 0;
    int32_t     connection = -1;  // a link connection, or a page connection when web; -1 once closed
    bool        web        = false;
    bool        admin      = false;  // the host's console
    std::string name;                // cleaned, at most kRoomNameBytes
    std::string machine, os, arch;
    std::string kind;   // "windows", "linux", "arm", "mac", "phone", "tablet" or "browser"
    std::string route;  // "install", "stream" or "tab": how it plays
    std::string version, fp, mod, rules;
    std::string ip;  // the peer's dotted address, from when the record was made
    std::string browser;
    std::string page;
    int32_t     sim = 0;
    // "" until a hello is answered; "joined", "refused", "answered" (an old refused attempt of someone let
    // in since), "lobby", "playing", "watching", "installing", "copy" or "stream".
    std::string state;
    uint32_t    match = 0;  // the match it is in, 0 for none
    // The match it last played, kept when that match let it go: a copy's link can carry its result in after
    // the relay its game left has emptied and ended the match.
    uint32_t    played = 0;
    std::string why, fix;     // a refusal's texts
    std::string files_token;  // a page's way to the game files on the page server
    std::string back_token;   // a page's way back to its hidden seat after a reconnect
    uint64_t    hello_at     = 0;
    int32_t     rtt          = 0;
    uint64_t    ping_sent_at = 0;
    bool        ready        = false;
    std::string race         = "random";
    int32_t     handicap     = 100;
    int32_t     frame        = 0;
    bool        gone         = false;
    bool        host_copy    = false;  // a match's own hidden copy, run by the room
    bool        stream_seat  = false;  // a hidden seat copy or a tab game the room runs for a page
    std::string map_sent;
};

// Every text message a device sends: a hello is admission, everything else goes to the device messages'
// handler. Text that is not JSON is dropped unanswered.
void room_dispatch_message(uint32_t device, std::string_view text);
// The hello of a device not yet admitted (or refused before): what it is, the checks, and the answer.
void room_admit_device(PortRoomDevice& device, const PortJson& hello);

// A player name as the room keeps it: control bytes, quotes, backslashes and DEL dropped, every byte that is
// not part of a well-formed UTF-8 character made U+FFFD, cut to 24 bytes without splitting a character;
// "Player" when nothing is left.
std::string room_device_name(std::string_view given);
// Any other text a device gives, as stored and shown: valid UTF-8 (each stray byte U+FFFD).
std::string room_device_text(std::string_view given);

// A fresh token of 32 lower-case hex digits from the system's random source (four "%08x" groups).
std::string room_make_token();

// The first failing admission check for a device whose hello is being answered (its fields stored from the
// hello, `password` the one it gave): whether one failed, and its two texts.
struct RoomRefusal {
    bool        refused = false;
    std::string why, fix;
};
RoomRefusal room_admission_check(const PortRoomDevice& device, std::string_view password);
