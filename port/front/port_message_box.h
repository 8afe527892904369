// The front end's modal message box, over whichever screen or dialog asks a question: laid out for one frame
// over the root of the current layout pass, its answer read in that frame. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// ui_frame_counter: the UI frame counter, one more at the end of each frame's input (ui_frame_counted,
// called by the frame loop that clears the input), so that a box tells its first frame from the next.
uint64_t ui_frame_counter();
void     ui_frame_counted();

// message_box: the modal box for one frame. `hotkeys` holds one letter a button (a blank: none). The chosen
// button's index, or -1 while none is chosen. A key counts only when the box was also shown in the previous
// UI frame, so the key that opened it never answers it; with `count` below 1 there are no buttons and the
// answer is -1.
int32_t message_box(const char* title, const char* text, const char* const* buttons, const char* hotkeys,
                    int32_t count);

// What the box showed the last time it was laid out: the UI frame (shown false: not since the reset), its
// title and its text.
struct MessageBoxShown {
    bool        shown = false;
    uint64_t    frame = 0;
    std::string title;
    std::string text;
};
const MessageBoxShown& message_box_shown();
// message_box_reset: not shown since (the front end's reset).
void message_box_reset();
