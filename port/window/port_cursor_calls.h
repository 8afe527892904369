// What the colour cursor asks of the engine's cursor above it: the shown frame on its own, the picture a
// system cursor is made of. The engine's cursor is chosen by the game under the mouse, so the window never
// names it: it calls this table, which the engine's cursor defines with its routine of the same name. The
// entry is constant from the start, and every call does exactly what the routine called by name did.
#pragma once

#include <cstdint>

// The shown frame's palette indexes (0 where nothing is drawn, row after row, room for kCursorPictureRoom
// bytes), its size and the hot spot inside it, and which cursor and frame it is.
inline constexpr int kCursorPictureRoom = 256 * 256;
struct CursorPicture {
    int width;
    int height;
    int hot_x;
    int hot_y;
    int cursor;
    int frame;
};

struct WindowCursorCalls {
    // False when no cursor shows.
    bool (*cursor_picture)(uint8_t* pixels, CursorPicture* picture);
};
extern const WindowCursorCalls window_cursor_calls;
