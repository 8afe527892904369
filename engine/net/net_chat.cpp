/*
 * Carries chat between typed lines, network messages and the screen. A typed line passes through
 * the command handler first, and only what it does not consume is sent as chat. A received message
 * is checked for form, then filtered by the heard mask, and shown as a player message in a game or
 * as a chat room line in the lobby. Lines for the online service wait in a queue that
 * send_service_lines empties one at a time, so it has to be called repeatedly. Masks, queue and
 * room sink share one static record.
 */
#include "net/net_chat.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_messages.h"
#include "base/program_state.h"
#include "net/CommandExec.h"
#include "net/GameCommand.h"
#include "net/NetTurns.h"
#include "net/net_glue.h"
#include "net/net_player.h"
#include "net/net_record.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "port/base/port_log.h"

namespace {

const PortLogChannel kChatLog = {"vantrell_net.log", kLogFresh, ""};

constexpr int      kStateInGame      = 3;
constexpr int      kStateMenus       = 4;
constexpr int      kLobbyScreen      = 3;
constexpr int      kTextMuted        = 77;
constexpr int      kTextUnmuted      = 78;
constexpr int      kTextWhisperTo    = 79;
constexpr int      kTextWhisperFrom  = 80;
constexpr int      kSystemLineMs     = 7000;
constexpr int      kChatSlots        = 8;
// One past the last slot, so a search result below kChatSlots means a player was found.
constexpr int      kNoSeat           = 8;
constexpr size_t   kNameRoom         = 25;
constexpr size_t   kServiceLineMost  = 127;
constexpr uint64_t kServiceSpacingMs = 2000;
// A received in-game text ends within 80 bytes; a lobby text within 120.
constexpr int kGameTextBound  = 80;
constexpr int kLobbyTextBound = 120;

struct ChatState {
    // Bit n set means that network id n is heard; all 16 start out heard.
    uint16_t                heard                     = 0xFFFF;
    // Bit n selects network id n. It starts empty, so game chat goes to nobody until a mask is
    // set.
    uint32_t                recipients                = 0;
    char                    last_whisperer[kNameRoom] = {};
    // Null while no chat room is open; add_to_room then logs instead of calling it.
    ChatRoomSink            room                      = nullptr;
    std::deque<std::string> service_lines;
    uint64_t                service_sent_ms = 0;
};
ChatState chat;

bool in_game() {
    return program_state == kStateInGame;
}

bool on_lobby_screen() {
    return program_state == kStateMenus && glue_screen == kLobbyScreen;
}

void add_to_room(const char* name, const char* text) {
    // A null name marks a line that no player spoke, such as a notice or a whisper with its sender
    // already worked into the text.
    if (chat.room != nullptr) {
        chat.room(name, text);
    } else {
        // The chat room hears lines only while its screen is open, and it opens with an empty list.
        log_printf(kChatLog, "a lobby chat line came with no chat room open: nothing shows it");
    }
}

// A system line where the player looks now: the message lines in a game, the chat room on the lobby screen.
void show_notice(const char* text) {
    // A notice raised on any other screen is dropped.
    if (in_game()) {
        player_message_given.raise({.kind = PlayerMessageGiven::Kind::system,
                                    .text = text,
                                    .ms   = static_cast<uint32_t>(kSystemLineMs)});
    } else if (on_lobby_screen()) {
        add_to_room(nullptr, text);
    }
}

// Network text n with a player's name for its "%s", then a blank and the words: the words are never a format.
std::string named_line(int n, const char* name, const char* words, size_t room) {
    std::string line(room, '\0');
    format_named_line(line.data(), room, get_network_text(n), name);
    // The buffer was room bytes of NULs, so it is cut back to the formatted text before anything
    // is appended; otherwise the words would land behind the first NUL and c_str() would hide
    // them.
    line.resize(std::strlen(line.c_str()));
    if (words != nullptr) {
        line += ' ';
        line += words;
    }
    // The result keeps within room including its NUL: a room of 256 leaves at most 255 characters.
    if (line.size() >= room) {
        line.resize(room - 1);
    }
    return line;
}

bool starts_with_word(const char* text, const char* word, size_t length) {
    // The length test comes first because the view would otherwise reach past the end of a short
    // text.
    return std::strlen(text) >= length && plat::ascii_istarts_with(std::string_view(text, length), word);
}

bool human_slot(int slot) {
    return player_slots[slot].type == 2 && player_slots[slot].name[0] != 0;
}

std::string slot_name(int slot) {
    // The bound stops the read at 24 characters even if the name fills its field without a NUL.
    return std::string(player_slots[slot].name, strnlen(player_slots[slot].name, kNameRoom - 1));
}

bool heard_from(int id) {
    // The mask has 16 bits, so an id outside 0 to 15 counts as not heard.
    return id >= 0 && id < 16 && (chat.heard >> id & 1) != 0;
}

void send_to(int target, const std::string& bytes) {
    send_network_message(target, reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int>(bytes.size()));
}

// kind, then (for the in-game kinds) an unread byte, then the text and its NUL.
std::string chat_message(uint8_t kind, const char* text, size_t length) {
    std::string bytes(1, static_cast<char>(kind));
    // The receivers rely on this layout: "hi" takes 4 bytes as a lobby line with its text at
    // offset 1, and 5 bytes in a game with its text at offset 2.
    if (kind == kChatLine || kind == kChatWhisper) {
        bytes += '\0';
    }
    bytes.append(text, length);
    bytes += '\0';
    return bytes;
}

// The mute commands: the rest of the line only has to begin with the player's whole name.
bool mute_command(const char* line) {
    const char* words = line + 1;
    static const struct {
        const char* word;
        bool        heard;
    } kWords[] = {{"squelch ", false}, {"ignore ", false}, {"unsquelch ", true}, {"unignore ", true}};
    // Each word ends in a blank, so "/ignored" is no mute command.
    for (const auto& w : kWords) {
        int slot = kNoSeat;
        if (!starts_with_word(words, w.word, std::strlen(w.word))) {
            continue;
        }
        if (find_slot_by_name(words, w.word, std::strlen(w.word), &slot, false) != nullptr) {
            const int32_t id = player_slots[slot].network_id;
            if (id >= 0 && id < 16) {
                // For id 3 the bit is 0x0008: muting turns 0xFFFF into 0xFFF7, and unmuting sets
                // the bit again.
                const uint16_t bit = static_cast<uint16_t>(1u << id);
                chat.heard         = w.heard ? chat.heard | bit : chat.heard & ~bit;
            }
            show_notice(named_line(w.heard ? kTextUnmuted : kTextMuted, slot_name(slot).c_str(), nullptr, 256)
                            .c_str());
        }
        // The service gets the command as well, in addition to the local mask change.
        if (is_online_service_game()) {
            queue_service_line(line);
        }
        // The line is consumed even when no player matched, so a mistyped name is not sent out as
        // chat.
        return true;
    }
    return false;
}

}  // namespace

// --- masks -------------------------------------------------------------------------------------------------

void set_heard_chat_mask(uint16_t mask) {
    chat.heard = mask;
}

uint16_t* heard_chat_mask_word() {
    // Hands out the live word: a write through the pointer changes who is heard from the next
    // message on.
    return &chat.heard;
}

uint16_t heard_chat_mask() {
    return chat.heard;
}

uint32_t chat_recipient_mask() {
    return chat.recipients;
}

void set_chat_recipient_mask(uint32_t mask) {
    chat.recipients = mask;
}

void set_chat_room_sink(ChatRoomSink sink) {
    chat.room = sink;
}

void chat_room_system_line(const char* text) {
    add_to_room(nullptr, text);
}

// --- chat commands -----------------------------------------------------------------------------------------

const char* find_slot_by_name(const char* text, const char* word, size_t word_length, int* slot,
                              bool need_blank) {
    *slot = kNoSeat;
    if (text == nullptr || !starts_with_word(text, word, word_length)) {
        return nullptr;
    }
    // On success the result points behind the name and, with need_blank, behind the blank too: "w
    // Bob hi" with the word "w " gives "hi".
    const char* rest = text + word_length;
    for (int s = 0; s < kChatSlots; ++s) {
        if (!human_slot(s)) {
            continue;
        }
        const std::string name = slot_name(s);
        if (!plat::ascii_istarts_with(rest, name)) {
            continue;
        }
        const char* after = rest + name.size();
        if (need_blank) {
            // The blank keeps a short name from claiming a longer one: for "Bobby hi" the name Bob
            // is followed by "b", so the search goes on to Bobby.
            if (*after != ' ') {
                continue;
            }
            ++after;
        }
        *slot = s;
        return after;
    }
    return nullptr;
}

const char* find_last_whisperer(const char* text, const char* word, size_t word_length, int* slot) {
    *slot = kNoSeat;
    if (text == nullptr || !starts_with_word(text, word, word_length)) {
        return nullptr;
    }
    // The provider may know who whispered last; no provider of this program does, so reply finds nobody.
    char name[kNameRoom] = {};
    // The stored name changes only when the query succeeds; otherwise the previous one stays in
    // use.
    if (netapi_text_query(name, sizeof name)) {
        std::memcpy(chat.last_whisperer, name, sizeof name);
        chat.last_whisperer[kNameRoom - 1] = 0;
    }
    // An empty stored name skips the search and leaves the slot at kNoSeat.
    for (int s = 0; s < kChatSlots && chat.last_whisperer[0] != 0; ++s) {
        if (human_slot(s) && plat::ascii_iequal(slot_name(s), chat.last_whisperer)) {
            *slot = s;
            break;
        }
    }
    // Not null even when no slot was found, so the caller must test the slot and not this pointer.
    return text + word_length;
}

int handle_chat_command(const char* line) {
    // Returns 0 for ordinary text the caller should send, and 1 for any line starting with a
    // slash, known command or not.
    if (line == nullptr || line[0] != '/') {
        return 0;
    }
    const char* words = line + 1;
    // The order counts. Mutes must act on the local mask in every kind of game, and a reply needs
    // the whisperer's name put in, so both come before the service branch below, which takes all
    // remaining lines unparsed.
    if (mute_command(line)) {
        return 1;
    }
    for (const char* word : {"reply ", "r "}) {
        if (!starts_with_word(words, word, std::strlen(word))) {
            continue;
        }
        const char* rest = words + std::strlen(word);
        if (is_online_service_game()) {
            char text[256];
            // The service is given a plain whisper command: "/r hi" with Ann as the last whisperer
            // becomes "/w Ann hi".
            std::snprintf(text, sizeof text, "/w %s %s", chat.last_whisperer, rest);
            queue_service_line(text);
            return 1;
        }
        int slot = kNoSeat;
        find_last_whisperer(words, word, std::strlen(word), &slot);
        if (slot < kChatSlots) {
            whisper(rest, player_slots[slot].network_id);
        }
        return 1;
    }
    if (is_online_service_game()) {
        queue_service_line(line);
        return 1;
    }
    for (const char* word : {"whisper ", "msg ", "w ", "m "}) {
        int         slot = kNoSeat;
        // Reached only outside service games. The blank in each word keeps "w " from matching
        // "whisper ", and an unknown name matches no word, so nothing is sent.
        const char* rest = find_slot_by_name(words, word, std::strlen(word), &slot, true);
        if (rest != nullptr) {
            whisper(rest, player_slots[slot].network_id);
            break;
        }
    }
    return 1;
}

// --- sending -----------------------------------------------------------------------------------------------

void send_lobby_chat(const char* line) {
    if (line == nullptr || handle_chat_command(line) != 0) {
        return;
    }
    const size_t length = std::strlen(line);
    // A lobby line that is too long is dropped whole, while send_game_chat cuts its line to the
    // limit.
    if (length > kLobbyChatMost) {
        return;
    }
    send_to(-1, chat_message(kLobbyChatLine, line, length));
}

void send_lobby_whisper(const char* text, int network_id) {
    if (text == nullptr || !is_net_player_active(network_id)) {
        return;
    }
    const size_t length = std::strlen(text);
    if (length > kLobbyChatMost) {
        return;
    }
    send_to(network_id, chat_message(kLobbyChatWhisper, text, length));
    const char* name = net_player_name(network_id);
    // The message goes to the receiver alone, so the sender's own copy is put into the room here.
    add_to_room(nullptr, named_line(kTextWhisperTo, name != nullptr ? name : "", text, 256).c_str());
}

void send_game_chat(const char* line) {
    if (line == nullptr || handle_chat_command(line) != 0) {
        return;
    }
    // Cut rather than refused; the message builder adds the closing NUL after the cut text.
    const size_t length = std::min(std::strlen(line), kGameChatMost);
    if (chat.recipients == 0 || length == 0) {
        return;
    }
    const std::string bytes = chat_message(kChatLine, line, length);
    for (int id = 0; id < kChatSlots; ++id) {
        // A set bit is not enough, as the player may have gone since the mask was set. Mask 5
        // reaches ids 0 and 2 if both are active; bits from 8 up are ignored.
        if ((chat.recipients >> id & 1) != 0 && is_net_player_active(id)) {
            send_to(id, bytes);
        }
    }
}

void whisper(const char* text, int network_id) {
    if (text == nullptr || *text == 0 || !is_net_player_active(network_id)) {
        return;
    }
    // In the menus a whisper uses the lobby's message form, and only on the lobby screen; in every
    // other program state it takes the in-game form.
    if (program_state == kStateMenus) {
        if (glue_screen == kLobbyScreen) {
            send_lobby_whisper(text, network_id);
        }
        return;
    }
    const size_t length = std::strlen(text);
    if (length > kGameChatMost) {
        return;
    }
    send_to(network_id, chat_message(kChatWhisper, text, length));
    const char* name = net_player_name(network_id);
    // The formatted line is a temporary string that lives until raise has returned.
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::system,
         .text = named_line(kTextWhisperTo, name != nullptr ? name : "", text, 256).c_str(),
         .ms   = static_cast<uint32_t>(kSystemLineMs)});
}

// --- receiving ---------------------------------------------------------------------------------------------

int receive_chat_message(int sender, const uint8_t* data, int length, bool whisper_form) {
    // Returns the number of bytes used, or 0 for a refused message. The sender is checked first
    // because it indexes net_own_seat further down.
    if (!is_net_player_active(sender) || data == nullptr || length < 2) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data + 2);
    // The text is measured against both the bound and the bytes that arrived before it is used as
    // a C string.
    const int   n    = counted_string_length(text, kGameTextBound, length - 2, false, false);
    if (n == 0) {
        return 0;
    }
    const int seat = net_own_seat[sender];
    // A muted sender's message is still reported as used, so the caller can tell it from a
    // malformed one.
    if (!heard_from(sender) || seat >= kNoSeat) {
        return n + 2;
    }
    // Whispers return from this branch and never reach record_command; only open chat lines are
    // recorded.
    if (whisper_form) {
        const char* name = net_player_name(sender);
        player_message_given.raise(
            {.kind = PlayerMessageGiven::Kind::system,
             .text = named_line(kTextWhisperFrom, name != nullptr ? name : "", text, 256).c_str(),
             .ms   = static_cast<uint32_t>(kSystemLineMs)});
        return n + 2;
    }
    // The command has a fixed length and the rest of it is zero, so a short text is padded;
    // kChatCommandLength has to leave room for n bytes after the first two.
    uint8_t command[kChatCommandLength] = {kCmdChat, static_cast<uint8_t>(seat)};
    std::memcpy(command + 2, text, static_cast<size_t>(n));
    record_command(command, kChatCommandLength);
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::chat, .text = text, .player = seat, .show_in_replay = false});
    return n + 2;
}

bool receive_lobby_chat(int sender, const uint8_t* data, int length) {
    // False means the bytes are not a well-formed lobby chat message; true means they were taken,
    // even if nothing is shown.
    if (data == nullptr || length < 2 || (data[0] != kLobbyChatLine && data[0] != kLobbyChatWhisper)) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(data + 1);
    if (counted_string_length(text, kLobbyTextBound, length - 1, false, false) == 0) {
        return false;
    }
    // Comes after the form checks, so a muted or inactive sender's message counts as taken but
    // stays hidden.
    if (!is_net_player_active(sender) || !heard_from(sender)) {
        return true;
    }
    const char* name = net_player_name(sender);
    if (data[0] == kLobbyChatLine) {
        add_to_room(name != nullptr ? name : "", text);
    } else {
        // A whisper goes in without a speaker, because the formatted line already names the
        // sender.
        add_to_room(nullptr, named_line(kTextWhisperFrom, name != nullptr ? name : "", text, 256).c_str());
    }
    return true;
}

void show_service_text(const NetEvent* event) {
    if (event == nullptr || event->data == nullptr || event->length == 0) {
        return;
    }
    const auto*       text = reinterpret_cast<const char*>(event->data);
    // The event's text need not end in a NUL: the copy stops at the first NUL, at the event's
    // length or at 255 characters, whichever comes first.
    const std::string line(text, strnlen(text, std::min<size_t>(event->length, 255)));
    if (in_game()) {
        player_message_given.raise({.kind = PlayerMessageGiven::Kind::system,
                                    .text = line.c_str(),
                                    .ms   = static_cast<uint32_t>(kSystemLineMs)});
    } else if (on_lobby_screen()) {
        add_to_room(nullptr, line.c_str());
    }
}

// --- the online service's chat -----------------------------------------------------------------------------

void queue_service_line(const char* line) {
    const size_t length = line != nullptr ? std::strlen(line) : 0;
    // An empty line or one above 127 characters is dropped without a notice.
    if (length >= 1 && length <= kServiceLineMost) {
        chat.service_lines.emplace_back(line, length);
    }
}

void send_service_lines() {
    // Outside a service game the lines stay queued and are not discarded.
    if (chat.service_lines.empty() || !is_online_service_game()) {
        return;
    }
    const uint64_t now = plat::tick_count_ms();
    // After a line sent at 10000 ms, a call at 11500 sends nothing and one at 12000 sends the
    // next.
    if (now - chat.service_sent_ms < kServiceSpacingMs) {
        return;
    }
    chat.service_sent_ms = now;
    netapi_send_server_text(chat.service_lines.front().c_str());
    // Removed only after the send, since the pointer passed there belongs to this string.
    chat.service_lines.pop_front();
}

void free_service_lines() {
    // The time of the last send is kept, so the spacing also holds for the first line queued
    // afterwards.
    chat.service_lines.clear();
}

size_t queued_service_lines() {
    return chat.service_lines.size();
}
