/*
 * Keeps the text lines shown over the game screen and draws them in the message font. Chat, system
 * and timed lines are wrapped into a ring of slots in which each new line replaces the oldest,
 * while errors go to a status slot of their own. Each slot carries its text, colour, flags and
 * expiry time in message_lines, and an empty text marks a free slot. Writers mark the affected
 * screen area dirty, and expire_message_lines empties slots whose time has come.
 * init_message_lines has to run first, because the line height and spacing it measures place
 * everything else.
 */
#include "console/msglines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/Teams.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "console/console_state_record.h"
#include "console/status.h"
#include "dialogs/dlg.h"
#include "dialogs/opt_dlgs.h"
#include "game/UnitSounds.h"
#include "net/CommandExec.h"
#include "net/net_slots.h"
#include "port/base/port_alloc.h"
#include "port/base/port_cp949.h"
#include "port/front/port_chat_filter.h"
#include "port/looks/port_player_colours.h"
#include "port/replay/port_replay.h"
#include "sound/sound_events.h"
#include "sprites/gamepics.h"
#include "units/core/CUnitSelect.h"
#include "units/record/PlayerTables.h"
#include "video/font.h"
#include "video/vidblit.h"

MessageLines message_lines;

namespace {

constexpr char     kTag[]            = "msglines.cpp";
constexpr int      kMessageFontSlot  = 1;
constexpr int      kSystemColour     = 3;
constexpr int      kTextLineColour   = 2;
constexpr int      kErrorColour      = 4;
constexpr int      kOwnChatColour    = 7;
constexpr int      kOtherChatColour  = 2;
constexpr int      kMessageSound     = 23;
constexpr int      kBeepSound        = 2;
constexpr int      kChatRoom         = 256;  // a formatted chat line holds at most 255 bytes
constexpr int      kNameRoom         = 81;   // at most 80 bytes of a sender's name
constexpr int      kRingLeft         = 10;
constexpr int      kRingRight        = 630;
constexpr int      kRingTop          = 112;
constexpr int      kStatusTop        = 295;
constexpr int      kTopRightLeft     = 420;
constexpr int      kTopRightRight    = 620;
constexpr int      kTopRightTop      = 24;
constexpr int      kObserverSlotType = 9;
constexpr int      kObserverText     = 27;  // the bracketed part of an observer's chat line
constexpr uint32_t kChatColourOption = 0x1000;
constexpr char     kTextColourFile[] = "game\\tFontGam.pcx";

// The message font becomes current for the caller's block and the one before comes back after it.
class MessageFont {
public:
    MessageFont() : kept_(current_font) { set_classic_font(font_slots[kMessageFontSlot]); }
    ~MessageFont() { set_classic_font(kept_); }
    // Not copyable, since a copy would put the earlier font back a second time, at the end of its
    // own life.
    MessageFont(const MessageFont&)            = delete;
    MessageFont& operator=(const MessageFont&) = delete;

private:
    const ClassicFont* kept_;
};

// The left edge of the classic 640-pixel layout inside a wider frame.
int layout_left() {
    return console_panel_shift(nullptr);
}

struct SlotBox {
    int left;
    int top;
    int right;  // exclusive
};

// A ring slot has no fixed place: its height on the screen follows from its row, which changes
// whenever message_lines.next advances. The status and top right slots stay where they are.
SlotBox slot_box(int slot) {
    const int shift = layout_left();
    if (slot == kStatusLineSlot) {
        return {kRingLeft + shift, kStatusTop, kRingRight + shift};
    }
    if (slot == kTopRightSlot) {
        return {kTopRightLeft + shift, kTopRightTop, kTopRightRight + shift};
    }
    return {kRingLeft + shift, message_line_y(message_slot_row(slot)), kRingRight + shift};
}

// Marks the full width of the slot, not that of its text, so a shorter or empty text also wipes
// the longer one before it. The box's right edge is exclusive and the dirty area's inclusive,
// hence the - 1.
void mark_slot_dirty(int slot) {
    const SlotBox box = slot_box(slot);
    mark_screen_dirty(box.left, box.top, box.right - 1, box.top + message_lines.line_height - 1);
}

// Copies at most 217 bytes of [text, end) into the slot, cut after the last whole character.
void write_slot_text(int slot, const char* text, const char* end) {
    // One byte of the room is kept for the terminator. The cut point may lie before the limit, so
    // a character of several bytes is never split.
    const char* limit = text + std::min<ptrdiff_t>(end - text, kMessageTextRoom - 1);
    const char* cut   = text_cut_point(text, limit);
    const auto  bytes = static_cast<size_t>(cut - text);
    std::memcpy(message_lines.text[slot], text, bytes);
    message_lines.text[slot][bytes] = '\0';
}

// A zero first byte is the only sign of a free slot; the colour, flags and expiry may keep old
// values.
void empty_slot(int slot) {
    message_lines.text[slot][0] = '\0';
    mark_slot_dirty(slot);
}

// A sender's name without control characters, at most 80 bytes.
void clean_name(const char* name, size_t room, char* out) {
    // Reading stops at the field's size, so a name that fills its field without a terminator is
    // handled. Bytes are compared unsigned, which keeps those above 127. Control bytes are dropped
    // because the chat line itself carries one after the name.
    size_t n = 0;
    for (size_t i = 0; i < room && name[i] != '\0' && n + 1 < kNameRoom; ++i) {
        if (static_cast<uint8_t>(name[i]) >= 32) {
            out[n++] = name[i];
        }
    }
    out[n] = '\0';
}

// The chat text colour for a minimap colour; 2 for a colour that has none.
int chat_colour_of_minimap_colour(int colour) {
    static constexpr uint8_t kPairs[][2] = {{19, 21},  {51, 28},  {77, 29},  {84, 22},  {111, 8},
                                            {128, 31}, {134, 27}, {135, 23}, {136, 25}, {154, 30},
                                            {156, 17}, {159, 15}, {164, 16}, {165, 14}, {185, 24}};
    for (const auto& pair : kPairs) {
        if (pair[0] == colour) {
            return pair[1];
        }
    }
    return kOtherChatColour;
}

uint32_t expiry_after(uint32_t milliseconds) {
    return dialog_ticks() + milliseconds;
}

}  // namespace

int message_line_y(int row) {
    return kRingTop + row * message_lines.line_spacing;
}

// The slot to be written next holds the oldest line and is row 0, at the top. In a ring of 11 with
// next at 3, slot 3 is row 0 and slot 2 is (2 - 3 + 11) % 11 = 10, the bottom row.
int message_slot_row(int slot) {
    return (slot - message_lines.next + kMessageRingSlots) % kMessageRingSlots;
}

void init_message_lines() {
    std::memset(&message_lines, 0, sizeof message_lines);
    // Starts at the last slot, so the first line lands there and the second wraps round to slot 0.
    message_lines.next         = kMessageRingSlots - 1;
    const ClassicFont* font    = font_slots[kMessageFontSlot];
    // The font's height is its byte 7, read only when the font has at least 8 bytes. Without one
    // the height is the spacing alone.
    const int          height  = (font != nullptr && font->size >= 8 ? font->bytes[7] : 0) + kLineSpacing;
    message_lines.line_height  = height;
    message_lines.line_spacing = height;
    // Lines are spread over the band above the console when 11 of them would leave room to spare.
    if (kMessageRingSlots * height < 187) {
        message_lines.line_spacing = height + (183 - kMessageRingSlots * height) / kMessageRingSlots;
    }
}

// Wraps the text and gives each piece a slot of its own with the same colour, expiry and flags. An
// empty text adds nothing, and a text of more lines than the ring has slots keeps only its last
// ones.
void add_message_line(const char* text, int colour, uint32_t expiry, uint8_t flags) {
    if (text == nullptr) {
        return;
    }
    // Has to be current before the loop, as the wrapping measures with the current font.
    MessageFont font;
    const char* p   = text;
    const char* end = text + std::strlen(text);
    while (p < end) {
        const char* line_end = p;
        const char* next     = classic_text_wrap(p, kMessageWrapWidth, &line_end);
        // A wrap that does not advance would repeat this loop for ever, so both branches here
        // force the position past at least one byte.
        if (next <= p && current_font == nullptr) {
            // Without a font nothing can be measured: a line runs to its line feed.
            const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            line_end         = feed != nullptr ? feed : end;
            next             = feed != nullptr ? feed + 1 : end;
        } else if (next <= p) {
            // A byte that ends every line (a form feed) takes a line of its own.
            line_end = p + decode_text_char(p, end, nullptr);
            next     = line_end;
        }
        // This slot holds the oldest line, which is overwritten even if it has not yet expired.
        const int slot             = message_lines.next;
        message_lines.expiry[slot] = expiry;
        message_lines.flags[slot]  = flags;
        message_lines.colour[slot] = static_cast<uint8_t>(colour);
        write_slot_text(slot, p, line_end);
        message_lines.next = static_cast<uint8_t>(slot == kMessageRingSlots - 1 ? 0 : slot + 1);
        p                  = next;
    }
    // Every line moved up a row.
    for (int slot = 0; slot < kMessageRingSlots; ++slot) {
        if (message_lines.text[slot][0] != '\0') {
            mark_slot_dirty(slot);
        }
    }
}

void show_system_message(const char* text, int milliseconds) {
    if (text == nullptr) {
        return;
    }
    // A duration of 0 asks for the usual one.
    add_message_line(text, kSystemColour, expiry_after(milliseconds != 0 ? milliseconds : kMessageLastMs), 0);
    play_sound_at_unit(kMessageSound, nullptr);
}

void show_text_line(const char* text, uint32_t milliseconds) {
    // The flag lets clear_text_lines remove these lines ahead of time without touching chat or
    // system lines.
    add_message_line(text, kTextLineColour, expiry_after(milliseconds), kMessageTimedText);
}

void show_beep_message(const char* text, int colour) {
    if (text == nullptr) {
        return;
    }
    add_message_line(text, colour, expiry_after(kMessageLastMs), 0);
    play_sound_at_unit(kBeepSound, nullptr);
}

// Uses the one status slot, so a new error replaces the one before it and the ring's lines do not
// move. No sound is played.
void show_error_line(const char* text) {
    if (text == nullptr) {
        return;
    }
    write_slot_text(kStatusLineSlot, text, text + std::strlen(text));
    message_lines.colour[kStatusLineSlot] = kErrorColour;
    message_lines.expiry[kStatusLineSlot] = expiry_after(kMessageLastMs);
    message_lines.flags[kStatusLineSlot]  = 0;
    mark_slot_dirty(kStatusLineSlot);
}

void show_player_error(const char* text, int player) {
    // A refusal of another player's command is that player's to see, on that player's copy.
    if (text == nullptr || player != local_player_slot ||
        static_cast<uint32_t>(acting_network_id) != local_network_id) {
        return;
    }
    show_error_line(text);
}

void show_player_error(int stat_txt, int player) {
    show_player_error(stat_txt_string(static_cast<uint16_t>(stat_txt)), player);
}

// Tests the player slot only; unlike show_player_error it does not ask whose network id is acting.
void show_status_text(int player, int stat_txt) {
    if (player == local_player_slot) {
        show_error_line(stat_txt_string(static_cast<uint16_t>(stat_txt)));
    }
}

// Builds "name: text" and adds it to the ring with a sound. Player -1 goes to the status line
// instead, and a sender without a name gives the bare text. Observers and team games put a
// bracketed prefix before the name. Text too long for the line buffer is cut by snprintf.
void show_chat_message(const char* text, int player, bool show_in_replay) {
    if (text == nullptr) {
        return;
    }
    if (player == -1) {
        show_error_line(text);
        return;
    }
    char              line[kChatRoom];
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    char              name[kNameRoom];
    name[0] = '\0';
    // During a replay the names of the first eight players come from the recording, unless
    // show_in_replay asks for the present slots.
    if (player >= 0 && player <= 7 && replay_playing && !show_in_replay) {
        PlayerSlot recorded[kClassicPlayerSlots];
        copy_replay_slots(recorded);
        clean_name(recorded[player].name, sizeof recorded[player].name, name);
    } else if (slot != nullptr) {
        clean_name(slot->name, sizeof slot->name, name);
    }
    // Slots 8 to 64 are named like the first eight when a player sits there; a line from no one (the
    // music's notices, numbers past the slots) is the text alone.
    const bool named = player >= 0 && player <= 7 ? true : slot != nullptr && name[0] != '\0';
    if (!named) {
        std::snprintf(line, sizeof line, "%s", text);
        add_message_line(line, kOtherChatColour, expiry_after(kMessageLastMs), 0);
        play_sound_at_unit(kMessageSound, nullptr);
        return;
    }
    // The returned text may lie in this buffer, so it has to live until the line is formatted.
    char masked[kChatRoom];
    text = filter_profanity(text, masked, sizeof masked);
    if (replay_playing && !show_in_replay && player <= 7) {
        std::snprintf(line, sizeof line, "%s: %s", name, text);
        add_message_line(line, kOtherChatColour, expiry_after(kMessageLastMs), 0);
        play_sound_at_unit(kMessageSound, nullptr);
        return;
    }
    // Two colours are at work: code is written into the line as a raw byte after the colon, while
    // colour is stored as the slot's own. The chat colour option changes only the second.
    const int code   = player == local_player_slot ? kOwnChatColour : kOtherChatColour;
    int       colour = code;
    if ((classic_options.flags & kChatColourOption) != 0) {
        const int shown = display_player_for_color(player);
        // Checked before it is used as an index; a player without a classic slot keeps the default
        // colour.
        if (shown >= 0 && shown < kClassicPlayerSlots) {
            colour = chat_colour_of_minimap_colour(ally_colour_mode == 2 ? player_minimap_colors[shown]
                                                                         : slot_minimap_colour(player));
        }
    }
    // Tested before the team, so an observer in a team game gets the observers' prefix. A missing
    // text becomes an empty one, because a null must not reach %s.
    if (slot != nullptr && slot->type == kObserverSlotType) {
        const char* observers = get_network_text(kObserverText);
        std::snprintf(line, sizeof line, "[%s]%s:%c %s", observers != nullptr ? observers : "", name,
                      static_cast<char>(code), text);
    } else if (slot != nullptr && is_team_game()) {
        const char* team = team_name_text(slot->force);
        std::snprintf(line, sizeof line, "[%s]%s:%c %s", team != nullptr ? team : "", name,
                      static_cast<char>(code), text);
    } else {
        std::snprintf(line, sizeof line, "%s:%c %s", name, static_cast<char>(code), text);
    }
    play_sound_at_unit(kMessageSound, nullptr);
    add_message_line(line, colour, expiry_after(kMessageLastMs), 0);
}

void expire_message_lines() {
    const uint32_t now = dialog_ticks();
    for (int slot = 0; slot < kMessageSlots; ++slot) {
        // The signed difference survives the tick counter's wrap: an expiry of 0xFFFFFFF0 and a
        // present time of 0x10 differ by 32, so the line has expired. A line also goes at the
        // exact tick of its expiry.
        if (message_lines.text[slot][0] != '\0' &&
            static_cast<int32_t>(now - message_lines.expiry[slot]) >= 0) {
            empty_slot(slot);
        }
    }
}

void clear_text_lines() {
    for (int slot = 0; slot < kMessageRingSlots; ++slot) {
        if (message_lines.text[slot][0] != '\0' && (message_lines.flags[slot] & kMessageTimedText) != 0) {
            empty_slot(slot);
        }
    }
}

void draw_message_lines() {
    if (current_surface == nullptr) {
        return;
    }
    MessageFont font;
    // The text drawing takes its clip, flags and colour from globals, so all three are set anew
    // for every slot before its text is drawn.
    const auto  draw = [](int slot, uint8_t flags) {
        const SlotBox box = slot_box(slot);
        text_clip         = {static_cast<int16_t>(box.left), static_cast<int16_t>(box.top),
                             static_cast<int16_t>(box.right),
                             static_cast<int16_t>(box.top + message_lines.line_height)};
        text_flags        = flags;
        set_classic_text_colour(message_lines.colour[slot]);
        draw_classic_text(box.left, box.top, message_lines.text[slot]);
    };
    // Starting at next walks the ring from the oldest line to the newest, top to bottom.
    for (int n = 0; n < kMessageRingSlots; ++n) {
        const int slot = (message_lines.next + n) % kMessageRingSlots;
        if (message_lines.text[slot][0] != '\0') {
            draw(slot, 17);
        }
    }
    if (message_lines.text[kStatusLineSlot][0] != '\0') {
        draw(kStatusLineSlot, 18);
    }
    if (message_lines.text[kTopRightSlot][0] != '\0') {
        draw(kTopRightSlot, 20);
    }
}

// Returns the number of pointers written, at most room. They point into the slots themselves, so a
// later message can change the text behind them, and they come in slot order, not by age.
int get_message_lines(const char** out, int room) {
    int n = 0;
    for (int slot = 0; slot < kMessageSlots && n < room; ++slot) {
        if (message_lines.text[slot][0] != '\0') {
            out[n++] = message_lines.text[slot];
        }
    }
    return n;
}

// Copies a full table of kFontColourTableSize bytes, so the caller's must be at least that long.
// Null sets a table of zeros.
void set_text_colours(const uint8_t* table) {
    uint8_t colours[kFontColourTableSize] = {};
    if (table != nullptr) {
        std::memcpy(colours, table, sizeof colours);
    }
    set_font_colour_tables(colours);
}

void load_text_colours_from(const char* file) {
    CBitmap picture{};
    load_pcx_image(file, &picture, nullptr, kTag);
    uint8_t   colours[kFontColourTableSize] = {};
    const int pixels                        = picture.width * picture.height;
    if (picture.data != nullptr) {
        // The picture's pixels, row after row, are the table. A smaller picture leaves the rest at
        // 0, a larger one is cut, and one without data leaves the whole table at 0.
        std::memcpy(colours, picture.data, static_cast<size_t>(std::min(pixels, kFontColourTableSize)));
        kovel_free(picture.data, kTag, __LINE__, 0);
    }
    set_font_colour_tables(colours);
}

void load_text_colours() {
    load_text_colours_from(kTextColourFile);
}

namespace {

// The music below this folder says its notices in the message area.
[[maybe_unused]] const bool kMusicNoticeHeard =
    (music_notice_said.listen(
         MusicNoticeSaidPlace::message_lines,
         [](const MusicNoticeSaid& notice, void*) { show_chat_message(notice.text, notice.player); }),
     true);

}  // namespace
