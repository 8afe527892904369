// Message boxes, in place of the Windows MessageBox call, on SDL's message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/fault_box.h"

namespace plat {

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

// Makes show_fault_box (platform/fault_box.h) show each fault in a box with one OK button as well, after its
// text went to standard error. The box is only tried when there is a display, so that a run in a terminal or
// in CI still says what happened and never waits. A program with a window calls it first thing at its start.
void show_faults_in_boxes();

}  // namespace plat
