// The in-game message lines and the text colour table.
//
// Texts over the upper game view: chat, trigger texts, system notices, and one status line just above the
// console for refusals. Eleven slots form a ring of scrolling lines whose next index is always the oldest
// line, so the newest is drawn at the bottom; slot 11 is a line at the top right that only the classic
// memory writes, slot 12 the status line. Every line carries its expiry on the dialogs' millisecond clock
// (dialog_ticks), which the frame loop compares each pass; the lines are presentation and never feed the
// game state.
//
// A line's colour is a text colour code (the bytes that switch colour inside a text), mapped to a row of the
// colour table as the fonts map it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMessageSlots     = 13;
inline constexpr int kMessageRingSlots = 11;
inline constexpr int kTopRightSlot     = 11;
inline constexpr int kStatusLineSlot   = 12;
inline constexpr int kMessageTextRoom  = 218;  // a NUL-ended text of at most 217 bytes
inline constexpr int kMessageWrapWidth = 620;
inline constexpr int kMessageLastMs    = 7000;

// A timed text line (trigger texts) that clear_text_lines removes early.
inline constexpr uint8_t kMessageTimedText = 0x01;

struct MessageLines {
    char     text[kMessageSlots][kMessageTextRoom];
    uint32_t expiry[kMessageSlots];
    uint8_t  colour[kMessageSlots];
    uint8_t  flags[kMessageSlots];
    uint8_t  next;  // the ring slot the next line is written to
    int32_t  line_height;
    int32_t  line_spacing;
};
extern MessageLines message_lines;

// init_message_lines: every slot empty, the next index 10, the line height and spacing of the message font.
void init_message_lines();

/*
==========
add_message_line

Wraps the text at 620 pixels of the message font into as many ring slots as it needs (a word wider than a
line is cut), each piece at most 217 bytes cut at a whole character; every piece gets the colour, expiry and
flags. More than 11 pieces overwrite the earliest. Null does nothing.
==========
*/
void add_message_line(const char* text, int colour, uint32_t expiry, uint8_t flags);

// show_system_message: colour 3 for the duration (7,000 ms for 0), with the message sound (23).
void show_system_message(const char* text, int milliseconds);
// show_text_line: a trigger or script text, colour 2, timed, no sound.
void show_text_line(const char* text, uint32_t milliseconds);
// show_beep_message: the given colour for 7,000 ms, with sound 2.
void show_beep_message(const char* text, int colour);
// show_error_line: the status line above the console (colour 4, 7,000 ms), replacing what it held.
void show_error_line(const char* text);
// show_player_error: show_error_line for the local player while the command being carried out is the
// local one; the number form takes game text n.
void show_player_error(const char* text, int player);
void show_player_error(int stat_txt, int player);
// show_status_text: status text `stat_txt` on the status line when `player` is the local player. The game
// logic's notices to a unit's owner come between commands, where show_player_error's test of the acting
// player would drop them.
void show_status_text(int player, int stat_txt);

/*
==========
show_chat_message

A chat line from player (-1: the status line; 0 to 64: named by its slot, a slot without a name showing
the text alone; any other number: the text alone). Named lines read "name:<code> text", with the team in
brackets in team games; the sender's name comes from the replay's record while a replay plays, unless
show_in_replay is set. Every line lasts 7,000 ms and plays sound 23.
==========
*/
void show_chat_message(const char* text, int player, bool show_in_replay = false);

// expire_message_lines: once per pass: empties every slot whose expiry has come and marks its rectangle.
void expire_message_lines();
// clear_text_lines: empties the timed text lines (flag kMessageTimedText) of the ring.
void clear_text_lines();
// draw_message_lines: the lines into the current surface, with the message font.
void draw_message_lines();
// get_message_lines: up to room texts of the non-empty slots in slot order; how many.
int get_message_lines(const char** out, int room);

// message_line_y: the top of ring row r (0 the oldest); message_slot_row: the row ring slot i is drawn in.
int message_line_y(int row);
int message_slot_row(int slot);

// The text colour table: from "game\tFontGam.pcx", another picture, or a 192-byte table.
void load_text_colours();
void load_text_colours_from(const char* file);
void set_text_colours(const uint8_t* table);
