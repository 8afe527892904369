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

}  // namespace plat
