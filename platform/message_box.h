// Message boxes, in place of the Windows MessageBox call, on SDL's message boxes.
#pragma once

#include <string>
#include <vector>

namespace plat {

enum class BoxKind { error, warning, information };

struct BoxButton {
    int         id = 0;
    std::string text;
    bool        enter_key  = false;  // the Enter key chooses it
    bool        escape_key = false;  // the Escape key chooses it
};

// Shows a modal box and returns the id of the chosen button, or -1 when no box could be shown (no display,
// for example); callers treat -1 as the safe answer of their question.
int show_message_box(BoxKind kind, const std::string& title, const std::string& text,
                     const std::vector<BoxButton>& buttons);

// Shows a box with one OK button, for a fault the program cannot go on from. The text always goes to
// standard error as well, and the box is only tried when there is a display, so that a run in a terminal or
// in CI still says what happened and never waits. Allocates nothing: it also reports running out of memory.
void show_fault_box(BoxKind kind, const char* title, const char* text);

}  // namespace plat
